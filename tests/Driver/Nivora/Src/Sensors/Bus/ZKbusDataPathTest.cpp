// The bus sensor's measurement path against a simulated bus sensor: measure
// blocks into ring-buffer frames, value decoding and scaling, continuous
// sending with and without acknowledgement.
#include "ZKbusTestSupport.h"

#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Src/Sensors/Bus/ZKbusTelegrams.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ZKbusTest;

// A bus sensor whose reader is held up once, after a Data_Exch poll went
// out and before its answer is read, as a program stopped by a signal.
class ReaderHeldUp : public SensorOnZKbus {
public:
    explicit ReaderHeldUp(XJLogFileList& logs) : SensorOnZKbus(logs) {}

    std::atomic<int> m_HoldMs{0};

    ERR_CODE ReadAnswer(ParamExchange& params) override
    {
        if (IsDataExchRunning()) {
            if (const int hold = m_HoldMs.exchange(0)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(hold));
            }
        }
        return SensorOnZKbus::ReadAnswer(params);
    }
};

class BusMeasuring : public BusOnPty {
protected:
    // The active value configuration replaced by one of the test's.
    void UseValueConf(const img::ValueConf& vc)
    {
        const img::Bytes image = img::ValueConfImage(vc);
        ValueConfBlock* block = dynamic_cast<ValueConfBlock*>(m_Sensor->FindBlock(0x70, 1, true));
        ASSERT_NE(block, nullptr);
        block->SetFixData(image.data(), 0, ValueConfBlock::kFixLength);
        block->SetEntries(image.data() + 8, image.size() - 8);
        m_Sensor->m_ValueConfBlock = block;
        m_Sensor->m_ValueReadSupported = true;
    }

    // Every value the driver hands out now.
    void Transfer(std::vector<int32>& raw, std::vector<double>& scaled)
    {
        raw.assign(1000, 0);
        scaled.assign(1000, 0.0);
        int32 read = 0;
        double stamp = 0.0;
        m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp);
        raw.resize(size_t(read));
        scaled.resize(size_t(read));
    }
};

TEST_F(BusMeasuring, MeasureBlocksBecomeFramesOnlyWhenTheirLengthIsExact)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);

    img::ValueConf vc;
    vc.stateBytes = 2;
    vc.counterType = 1;
    vc.valuesPerArray = 2;
    vc.entries = {img::ValueEntry{0x20, 3, 1, 0, 0, 0}, img::ValueEntry{0x21, 8, 1, 0, 0, 0}};
    UseValueConf(vc);
    EXPECT_EQ(18, m_Sensor->BytesPerFrameInRingBuffer());
    EXPECT_EQ(4, m_Sensor->ValsPerFrameInRingBuffer());

    // State 0102h, counter 255, int16 frames 7 and -2, float frames 1.5 and 2.5.
    img::Bytes block{0x02, 0x01, 0xFF, 0x07, 0x00, 0xFE, 0xFF};
    img::PutFloat(block, 1.5f);
    img::PutFloat(block, 2.5f);
    ASSERT_EQ(15u, block.size());
    std::vector<uint8> frames;
    m_Sensor->BuildRingBufferFrames(frames, block.data() + 3, 2, 0x0102, 255);
    ASSERT_EQ(36u, frames.size());
    img::Bytes first{0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00};
    img::PutFloat(first, 1.5f);
    img::Put32(first, 0x0102);
    img::Put32(first, 255);
    EXPECT_EQ(HexOf(first), HexOf(std::vector<uint8>(frames.begin(), frames.begin() + 18)));
    img::Bytes second{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF};
    img::PutFloat(second, 2.5f);
    img::Put32(second, 0x0102);
    img::Put32(second, 0);
    EXPECT_EQ(HexOf(second), HexOf(std::vector<uint8>(frames.begin() + 18, frames.end())));

    ParamExchange answer;
    ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(&answer, block.data(), int32(block.size()), 0.0));
    EXPECT_EQ(2, IntParam(answer, "SA_FrameCount"));
    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(raw, scaled);
    ASSERT_EQ(8u, raw.size());
    EXPECT_EQ((std::vector<int32>{7, 0, 0x0102, 255, -2, 0, 0x0102, 0}), raw);
    EXPECT_EQ(1.5, scaled[1]);
    EXPECT_EQ(2.5, scaled[5]);

    struct Refused {
        const char* name;
        img::ValueConf config;
        img::Bytes block;
    };
    img::ValueConf counted = vc;
    counted.countType = 1;
    img::ValueConf doubles;
    doubles.valuesPerArray = 1;
    doubles.entries = std::vector<img::ValueEntry>(32, img::ValueEntry{0x20, 9, 1, 0, 0, 0});
    img::Bytes sixteen = block;
    sixteen.push_back(0);
    const Refused refused[] = {
        {"one byte too many", vc, sixteen},
        // The count byte names 3 frames where at most 2 fit.
        {"more frames than the configuration allows", counted,
         img::Bytes{0x02, 0x01, 0x05, 0x03, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 32 doubles make 256 bytes a frame: a sum kept in 8 bits would be 0.
        {"a header without its frames", doubles, img::Bytes{}},
    };
    for (const Refused& r : refused) {
        UseValueConf(r.config);
        m_Sensor->m_SensorErrorMsg.Clear();
        EXPECT_EQ(ERR_WARNING, m_Sensor->ProcessDataExchBlock(nullptr, r.block.data(), int32(r.block.size()), 0.0))
            << r.name;
        EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("ZKbus::ProcessDataExchBlock, Invalid measure block "
                                                               "length"))
            << ErrorText(*m_Sensor);
        Transfer(raw, scaled);
        EXPECT_TRUE(raw.empty()) << r.name;
    }
}

TEST_F(BusMeasuring, ValuesDecodeByTheirTypeAndTheCounterIsOutput33)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    img::ValueConf vc;
    vc.counterType = 4;
    vc.valuesPerArray = 1;
    vc.entries = {img::ValueEntry{0x20, 4, 1, 0, 0, 0}, img::ValueEntry{0x20, 6, 1, 0, 0, 0},
                  img::ValueEntry{0x20, 7, 1, 0, 0, 0}, img::ValueEntry{0x21, 2, 1, 0, 0, 1000}};
    UseValueConf(vc);
    // Without state bytes the counter follows the values.
    EXPECT_EQ(33, m_Sensor->ValueOutputIndex(4));
    EXPECT_EQ(3, m_Sensor->ValueOutputIndex(3));

    img::Bytes block;
    img::Put32(block, 41);
    img::Put32(block, 3000000000u);
    img::Put32(block, 0x00000000u);
    img::Put32(block, 0x00000001u);  // uint64 2^32
    img::Put32(block, 0xFFFFFFFEu);
    img::Put32(block, 0xFFFFFFFFu);  // int64 -2
    block.push_back(0xF4);
    block.push_back(0x01);  // uint16 500
    ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), 0.0))
        << ErrorText(*m_Sensor);
    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(raw, scaled);
    ASSERT_EQ(5u, raw.size());
    EXPECT_EQ(3000000000.0, scaled[0]) << "unsigned 32 bits never scale as negative";
    EXPECT_EQ(4294967296.0, scaled[1]);
    EXPECT_EQ(-2.0, scaled[2]);
    EXPECT_EQ(-2, raw[2]);
    EXPECT_EQ(0.0, scaled[3]) << "500 of 0..1000 over 10 from -5";
    EXPECT_EQ(41.0, scaled[4]);
}

// A conversion of several frames scales by plan, of 32-bit values alone it
// reads the frames as words; either gives the bits of reading and scaling
// value by value, for every value kind, state and counter.
TEST_F(BusMeasuring, PlannedAndWordConversionsAreValueByValue)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    const img::ValueEntry int32Raw{0x20, 5, 1, 0, 0, 0};
    const img::ValueEntry int32Fixed{0x20, 5, 1, 4, 0, 0};
    const img::ValueEntry int32Ranged{0x21, 5, 1, 0, -70000, 90000};
    const img::ValueEntry uint32Raw{0x20, 4, 1, 0, 0, 0};
    const std::vector<img::ValueEntry> words{int32Raw, int32Fixed, int32Ranged, uint32Raw};
    std::vector<img::ValueEntry> mixed = words;
    mixed.push_back(img::ValueEntry{0x20, 3, 1, 3, 0, 0});     // int16, fixed point 10^-3
    mixed.push_back(img::ValueEntry{0x21, 2, 1, 0, 0, 1000});  // uint16 over the sensor's range
    mixed.push_back(img::ValueEntry{0x20, 8, 1, 0, 0, 0});     // float: by its companion
    mixed.push_back(img::ValueEntry{0x20, 0, 1, 2, 0, 0});     // uint8, fixed point 10^-2
    mixed.push_back(img::ValueEntry{0x20, 7, 1, 0, 0, 0});     // int64: by its companion
    struct Case {
        const char* name;
        std::vector<img::ValueEntry> entries;
        uint8 frames;
    };
    const Case cases[] = {
        {"words, planned", words, 6},
        {"words, one frame a transfer", words, 1},
        {"mixed, planned", mixed, 6},
        {"mixed, one frame a transfer", mixed, 1},
    };
    const uint32 patterns[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 123456789u, 0xFFF0EDBAu};
    const float floats[] = {0.0f, -1.5f, 3.25f, 1e30f, -0.0f, 7.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ValueConf vc;
        vc.stateBytes = 2;
        vc.counterType = 4;
        vc.valuesPerArray = c.frames;
        vc.entries = c.entries;
        UseValueConf(vc);
        const int32 values = m_Sensor->ValsPerFrameInRingBuffer();
        for (int32 round = 0; round < 6 / c.frames; ++round) {
            // Value-major: each value's frames together, state and counter in front.
            img::Bytes block{0xFE, 0xFF};
            img::Put32(block, 0xFFFFFFF0u + uint32(round));
            for (const img::ValueEntry& e : c.entries) {
                for (int32 k = 0; k < c.frames; ++k) {
                    const int32 at = (round * c.frames + k) % 6;
                    const int32 size = Block::MeasValueSize(e.format);
                    if (e.format == 8) {
                        img::PutFloat(block, floats[at]);
                        continue;
                    }
                    for (int32 b = 0; b < size; ++b) {
                        block.push_back(uint8((uint64(patterns[at]) * (b < 4 ? 1u : 0x9E3779B9u)) >> (8 * (b % 4))));
                    }
                }
            }
            ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), 0.0))
                << ErrorText(*m_Sensor);
            std::vector<uint8> frameBytes;
            m_Sensor->BuildRingBufferFrames(frameBytes, block.data() + 6, c.frames, 0xFFFE,
                                            0xFFFFFFF0u + uint32(round));
            std::vector<int32> raw;
            std::vector<double> scaled;
            Transfer(raw, scaled);
            ASSERT_EQ(size_t(c.frames * values), raw.size());
            int32 position = 0;
            for (int32 k = 0; k < c.frames; ++k) {
                position += m_Sensor->FrameHeaderBytes();
                for (int32 j = 0; j < values; ++j) {
                    double companion = 0.0;
                    const int32 r = m_Sensor->ExtractRawValue(frameBytes.data(), position, j, companion);
                    const double expected = m_Sensor->ScaleRawValue(r, j, companion);
                    const size_t at = size_t(k * values + j);
                    EXPECT_EQ(r, raw[at]) << "frame " << k << ", value " << j;
                    uint64 want = 0;
                    uint64 got = 0;
                    std::memcpy(&want, &expected, sizeof want);
                    std::memcpy(&got, &scaled[at], sizeof got);
                    EXPECT_EQ(want, got) << "frame " << k << ", value " << j << ": " << expected << " and "
                                         << scaled[at];
                }
            }
        }
    }
}

// A measure block: its counter of counterType bytes, then frames uint16 values.
img::Bytes CountedBlock(uint8 counterType, uint32 counter, int32 frames)
{
    img::Bytes block;
    for (uint8 b = 0; b < counterType; ++b) {
        block.push_back(uint8(counter >> (8 * b)));
    }
    for (int32 k = 0; k < frames; ++k) {
        block.push_back(uint8(k));
        block.push_back(0);
    }
    return block;
}

std::string LossText(int64 frames, int64 values)
{
    return "Packet counter does not match. Lost (" + std::to_string(frames) + " frames, " + std::to_string(values) +
           " values)";
}

// Blocks whose counter does not go on where the last block's frames ended
// lost frames at the sensor: the next data call names them, once, with the
// values they held; a command, GetError and the calls between take nothing.
// Counters wrap at their width; one that goes back (a sensor that started
// again) tells nothing, nor does a block without a counter.
TEST_F(BusMeasuring, APacketCounterThatSkipsIsToldOnceByTheNextDataCall)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    struct Case {
        const char* name;
        uint8 counterType;
        std::vector<uint32> counters;
        int64 lost;
    };
    const Case cases[] = {
        {"8 bits, on through the wrap", 1, {252, 254, 0, 2}, 0},
        {"8 bits, a gap across the wrap", 1, {254, 3}, 3},
        {"16 bits, a gap across the wrap", 2, {0xFFFE, 0x0001}, 1},
        {"32 bits, a gap across the wrap", 4, {0xFFFFFFFEu, 5}, 5},
        {"two gaps before one call", 2, {10, 20, 40}, 8 + 18},
        {"a counter that goes back", 2, {1000, 500, 502}, 0},
        {"half the range ahead is a counter that went back", 1, {0, 130}, 0},
        {"no counter", 0, {7, 99}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ValueConf vc;
        vc.counterType = c.counterType;
        vc.valuesPerArray = 2;
        vc.entries = {img::ValueEntry{0x20, 2, 1, 0, 0, 0}};
        UseValueConf(vc);
        // A clear starts each case: its first block counts from itself.
        ParamExchange clear = Command("Clear_Buffers");
        ASSERT_EQ(0, Run(clear)) << ErrorText(*m_Sensor);
        for (uint32 counter : c.counters) {
            const img::Bytes block = CountedBlock(c.counterType, counter, 2);
            ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), 0.0))
                << ErrorText(*m_Sensor);
        }
        ParamExchange status = Command("FDL_Status");
        status.SetParameter("SP_SensorAddress", int32_t(126), true);
        EXPECT_EQ(0, Run(status)) << ErrorText(*m_Sensor);
        XJStringA held;
        EXPECT_EQ(0, m_Sensor->GetError(held)) << Str(held);

        const int32 perFrame = m_Sensor->ValsPerFrameInRingBuffer();
        std::vector<int32> raw(1000);
        std::vector<double> scaled(1000);
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE told = m_Sensor->TransferData(raw.data(), scaled.data(), 1000, &read, &stamp);
        EXPECT_EQ(int32(2 * c.counters.size()) * perFrame, read) << "every frame that came";
        if (c.lost > 0) {
            EXPECT_EQ(ERR_WARNING, told);
            EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(LossText(c.lost, c.lost * perFrame)))
                << ErrorText(*m_Sensor);
        } else {
            EXPECT_EQ(0, told) << ErrorText(*m_Sensor);
        }
        m_Sensor->m_SensorErrorMsg.Clear();
        int32 available = -1;
        EXPECT_EQ(0, m_Sensor->DataAvail(available)) << "told once: " << ErrorText(*m_Sensor);
    }
}

// A poller late by the counter's range or more sees it wrap unseen: with a
// sensor that measures at its rate, the time between the blocks tells how
// often, within half the range. A counter that goes back still tells
// nothing; a triggered sensor or one without a rate keeps the counter's
// own rule (less than half its range ahead is a gap).
TEST_F(BusMeasuring, TheTimeBetweenBlocksTellsTheWrapsALatePollerMissed)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    struct Block {
        uint32 counter;
        // Receive time, ms.
        double at;
    };
    struct Case {
        const char* name;
        uint8 counterType;
        double rate;
        int32 trigger;
        std::vector<Block> blocks;
        int64 lost;
    };
    // Two frames a block at 1 frame/ms: the block after one ending at
    // counter n at time t starts at n + d when it comes at t + d + 2.
    const Case cases[] = {
        {"8 bits, three wraps missed", 1, 1000.0, 0, {{10, 1000.0}, {20, 1000.0 + 776 + 2}}, 776},
        {"8 bits, three wraps, the answer 90 ms late", 1, 1000.0, 0, {{10, 1000.0}, {20, 1868.0}}, 776},
        {"8 bits, polled on time through the wrap", 1, 1000.0, 0, {{254, 1000.0}, {0, 1002.0}, {2, 1004.0}}, 0},
        {"8 bits, a restarted sensor", 1, 1000.0, 0, {{100, 1000.0}, {40, 1002.0}}, 0},
        {"8 bits, half the range ahead a second later", 1, 250.0, 0, {{0, 1000.0}, {130, 2000.0}}, 128},
        {"16 bits, a wrap missed", 2, 1000.0, 0, {{0xFFF0, 1000.0}, {0xFFF0, 1000.0 + 65534 + 2}}, 65534},
        {"32 bits, a gap across the wrap", 4, 1000.0, 0, {{0xFFFFFFFEu, 1000.0}, {5, 1009.0}}, 5},
        {"triggered: the counter's own rule", 1, 1000.0, 1, {{10, 1000.0}, {20, 1778.0}}, 8},
        {"no rate: the counter's own rule", 1, 0.0, 0, {{10, 1000.0}, {20, 1778.0}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ValueConf vc;
        vc.counterType = c.counterType;
        vc.valuesPerArray = 2;
        vc.entries = {img::ValueEntry{0x20, 2, 1, 0, 0, 0}};
        UseValueConf(vc);
        m_Sensor->m_Samplerate.store(c.rate);
        m_Sensor->m_TriggerMode = c.trigger;
        ParamExchange clear = Command("Clear_Buffers");
        ASSERT_EQ(0, Run(clear)) << ErrorText(*m_Sensor);
        for (const Block& b : c.blocks) {
            const img::Bytes block = CountedBlock(c.counterType, b.counter, 2);
            ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), b.at))
                << ErrorText(*m_Sensor);
        }
        const int32 perFrame = m_Sensor->ValsPerFrameInRingBuffer();
        std::vector<int32> raw(1000);
        std::vector<double> scaled(1000);
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE told = m_Sensor->TransferData(raw.data(), scaled.data(), 1000, &read, &stamp);
        EXPECT_EQ(int32(2 * c.blocks.size()) * perFrame, read);
        if (c.lost > 0) {
            EXPECT_EQ(ERR_WARNING, told);
            EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(LossText(c.lost, c.lost * perFrame)))
                << ErrorText(*m_Sensor);
        } else {
            EXPECT_EQ(0, told) << ErrorText(*m_Sensor);
        }
        m_Sensor->m_SensorErrorMsg.Clear();
    }
    m_Sensor->m_TriggerMode = 0;
}

// A polled block was measured between its poll and its answer: which end
// counts is the counter's to tell. A reader held up after its poll went out
// (a program stopped by a signal) reads late what the sensor answered at
// once, and the next poll gets the sensor's newest block: the late block
// names nothing, the next one every frame between them. A sensor that
// answered late sent its newest block; a poller late between its polls
// leaves both clocks agreeing. At 250 Hz an 8-bit counter wraps in 1.024 s.
TEST_F(BusMeasuring, APolledBlockIsTimedByThePollOrTheAnswerAsItsCounterTells)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    struct Block {
        uint32 counter;
        // When the poll went out and its answer came, ms.
        double polled;
        double received;
        // Frames the data call after it names as lost.
        int64 lost;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
    };
    // Two frames a block, 4 ms a frame; the first block ends at counter 2.
    const Case cases[] = {
        {"the reader held up 1.5 s after its poll",
         {{0, 1000.0, 1002.0, 0}, {2, 1008.0, 2508.0, 0}, {120, 2510.0, 2512.0, 372}, {122, 2518.0, 2520.0, 0}}},
        // Handed out 90 ms after it was measured, before its poll went out.
        {"a block the sensor held, read 1.5 s late",
         {{0, 1000.0, 1002.0, 0}, {2, 1098.0, 2598.0, 0}, {144, 2600.0, 2602.0, 396}}},
        {"the sensor's newest block 600 ms late",
         {{0, 1000.0, 1002.0, 0}, {152, 1008.0, 1610.0, 150}, {154, 1612.0, 1614.0, 0}}},
        {"the sensor's newest block 1.5 s late",
         {{0, 1000.0, 1002.0, 0}, {120, 1008.0, 2510.0, 374}, {122, 2512.0, 2514.0, 0}}},
        {"a poller 1.5 s late between its polls", {{0, 1000.0, 1002.0, 0}, {119, 2500.0, 2502.0, 373}}},
        {"a sensor that started again", {{100, 1000.0, 1002.0, 0}, {40, 1008.0, 1010.0, 0}}},
    };
    img::ValueConf vc;
    vc.counterType = 1;
    vc.valuesPerArray = 2;
    vc.entries = {img::ValueEntry{0x20, 2, 1, 0, 0, 0}};
    m_Sensor->m_TriggerMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseValueConf(vc);
        m_Sensor->m_Samplerate.store(250.0);
        ParamExchange clear = Command("Clear_Buffers");
        ASSERT_EQ(0, Run(clear)) << ErrorText(*m_Sensor);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            SCOPED_TRACE("block " + std::to_string(i));
            const Block& b = c.blocks[i];
            const img::Bytes block = CountedBlock(1, b.counter, 2);
            ASSERT_EQ(0,
                      m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), b.received, b.polled))
                << ErrorText(*m_Sensor);
            int32 available = -1;
            const ERR_CODE told = m_Sensor->DataAvail(available);
            if (b.lost > 0) {
                EXPECT_EQ(ERR_WARNING, told);
                EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(LossText(b.lost, 2 * b.lost)))
                    << ErrorText(*m_Sensor);
            } else {
                EXPECT_EQ(0, told) << ErrorText(*m_Sensor);
            }
            m_Sensor->m_SensorErrorMsg.Clear();
        }
    }
}

// The same over EVT3561's map at its pace (250 Hz, 8-bit counter), polled
// as the program polls it: a stall of 1.5 s on either side of a poll, the
// reader's after it went out or the sensor's before it took it. Each data
// call names exactly the frames the simulator measured between the block
// it follows and the one before.
TEST_F(BusMeasuring, AStallOnEitherSideOfAPollNamesTheLossWhereItIs)
{
    enum class Stall { Reader, Sensor };
    for (const Stall stall : {Stall::Reader, Stall::Sensor}) {
        SCOPED_TRACE(stall == Stall::Reader ? "the reader held up after its poll" : "the sensor stalled before it");
        m_Sensor.reset();
        m_Sim.Kill();
        m_Sim.ClearFaults();
        std::string error;
        ASSERT_TRUE(m_Sim.LoadFile(std::string(NIVORA_ZKBUS_SIM_SENSORS) + "/EVT3561.txt", &error)) << error;
        ASSERT_TRUE(m_Sim.Start());
        ReaderHeldUp* reader = new ReaderHeldUp(m_Logs);
        m_Sensor.reset(reader);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("RS232"), true);
        open.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        open.SetParameter("IP_Baudrate", int32_t(m_Sim.LineRate()), true);
        open.SetParameter("IP_AutomaticMode", int32_t(1), true);
        ASSERT_EQ(0, OpenOnSimulator(*m_Sensor, open)) << ErrorText(*m_Sensor);
        ASSERT_EQ(250.0, m_Sensor->m_Samplerate.load());

        int32 frames = 0;
        uint64_t lastBlock = 0;
        // One poll and the data call after it: the frames named, -1 on failure.
        auto poll = [&]() -> int64 {
            ParamExchange measure = Command("Get_Measure");
            measure.SetParameter("CP_SleepBeforeSensorCommand", -1.0, true);
            measure.SetParameter("CP_MaxSleepTime", 40.0, true);
            if (Run(measure) != 0) {
                ADD_FAILURE() << "Get_Measure: " << ErrorText(*m_Sensor);
                return -1;
            }
            frames = IntParam(measure, "SA_FrameCount");
            int32 available = 0;
            const ERR_CODE told = m_Sensor->DataAvail(available);
            const std::string text = ErrorText(*m_Sensor);
            m_Sensor->m_SensorErrorMsg.Clear();
            if (told == 0) {
                return 0;
            }
            const size_t at = text.find("Lost (");
            if (told != ERR_WARNING || at == std::string::npos) {
                ADD_FAILURE() << "DataAvail: " << told << " " << text;
                return -1;
            }
            return std::stoll(text.substr(at + 6));
        };
        // The first block counts from itself.
        ASSERT_GE(poll(), 0);
        lastBlock = m_Sim.BlocksMeasured() - 1;
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("poll " + std::to_string(i));
            if (i == 3 && stall == Stall::Reader) {
                reader->m_HoldMs.store(1500);
            }
            if (i == 3 && stall == Stall::Sensor) {
                Sim::Fault late;
                late.kind = Sim::FaultKind::Stalled;
                late.service = Sim::Service::DataExch;
                late.stallMs = 1500.0;
                m_Sim.AddFault(late);
            }
            const int64 named = poll();
            ASSERT_GE(named, 0);
            const uint64_t block = m_Sim.BlocksMeasured() - 1;
            const int64 skipped = int64(block - lastBlock - 1) * frames;
            lastBlock = block;
            EXPECT_EQ(skipped, named);
            if (i == (stall == Stall::Reader ? 4 : 3)) {
                EXPECT_GT(skipped, 256) << "the counter wrapped unseen";
            }
        }
    }
}

// A block after an open, a clear or a new rate counts from itself, however
// far its counter lies from the last one's.
TEST_F(BusMeasuring, TheFirstBlockAfterAnOpenAClearOrANewRateCountsFromItself)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    struct Case {
        const char* name;
        std::function<ERR_CODE()> between;
        int64 lost;
    };
    const Case cases[] = {
        {"nothing", [] { return ERR_CODE(0); }, 98},
        {"Clear_Buffers",
         [this] {
             ParamExchange clear = Command("Clear_Buffers");
             return Run(clear);
         }},
        {"a new rate",
         [this] {
             ParamExchange rate = Command("Set_Samplerate");
             rate.SetParameter("SP_Measrate", 500.0, true);
             return Run(rate);
         }},
        {"a new open",
         [this] {
             m_Sensor->Close();
             return Open(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img::ValueConf vc;
        vc.counterType = 2;
        vc.valuesPerArray = 2;
        vc.entries = {img::ValueEntry{0x20, 2, 1, 0, 0, 0}};
        UseValueConf(vc);
        const img::Bytes before = CountedBlock(2, 100, 2);
        ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, before.data(), int32(before.size()), 0.0));
        ASSERT_EQ(0, c.between()) << ErrorText(*m_Sensor);
        UseValueConf(vc);
        const img::Bytes after = CountedBlock(2, 200, 2);
        ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, after.data(), int32(after.size()), 0.0));
        int32 available = -1;
        const ERR_CODE told = m_Sensor->DataAvail(available);
        if (c.lost > 0) {
            EXPECT_EQ(ERR_WARNING, told);
            EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(LossText(c.lost, 2 * c.lost)))
                << ErrorText(*m_Sensor);
        } else {
            EXPECT_EQ(0, told) << ErrorText(*m_Sensor);
        }
        m_Sensor->m_SensorErrorMsg.Clear();
        ParamExchange clear = Command("Clear_Buffers");
        ASSERT_EQ(0, Run(clear)) << ErrorText(*m_Sensor);
    }
}

// A streamed block the line damaged is dropped: the next block's counter
// shows its frames missing, and a data call names exactly those. The
// stream's start counts from its first block, wherever the polled blocks
// before it ended.
TEST_F(BusMeasuring, StreamedBlocksLostOnTheLineAreNamed)
{
    m_Sim.SetStreamPeriod(2.0);
    m_Sim.SetDamagedTelegramEvery(5);
    m_Sim.SetStreamLimit(120);
    // Unacknowledged: the sensor waits for no E5h, which a damaged telegram never gets.
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    img::Function function;
    function.possibleFunctions = 0x07;
    blocks[7].bytes = img::FunctionImage(function);
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    ParamExchange measure = Command("Get_Measure");
    ASSERT_EQ(0, Run(measure)) << ErrorText(*m_Sensor);
    const ParamExchange::Entry* polled = measure.FindParameter("SA_PacketCounter", ParamExchange::DOUBLE);
    ASSERT_NE(polled, nullptr);
    // A polled block that ended ten frames before the stream's first one.
    const int32 first = (int32(polled->GetDouble()) + 2) & 0xFF;
    img::Bytes block{0x00, 0x00, uint8((first - 12) & 0xFF)};
    block.resize(block.size() + 2 * (4 + 2 + 4), 0);
    ASSERT_EQ(0, m_Sensor->ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), 0.0))
        << ErrorText(*m_Sensor);
    ParamExchange on = Command("Set_ContinuousMode");
    ASSERT_EQ(0, Run(on)) << ErrorText(*m_Sensor);

    int64 frames = 0;
    int64 missing = 0;
    int64 named = 0;
    int32 last = -1;
    bool streamed = false;
    // Until the stream ended and a call found nothing more to give or tell.
    bool quiet = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !quiet) {
        const bool ended = !m_Sim.IsStreaming();
        std::vector<int32> raw(1000);
        std::vector<double> scaled(1000);
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), 1000, &read, &stamp);
        if (r == ERR_WARNING) {
            // The damaged telegram is also told as bytes that started none.
            const std::string text = ErrorText(*m_Sensor);
            for (size_t at = text.find("Lost ("); at != std::string::npos; at = text.find("Lost (", at + 1)) {
                named += std::stoll(text.substr(at + 6));
            }
            m_Sensor->m_SensorErrorMsg.Clear();
        } else {
            ASSERT_EQ(0, r) << ErrorText(*m_Sensor);
        }
        for (int32 at = 0; at + 5 <= read; at += 5) {
            const int32 counter = raw[size_t(at + 4)];
            // The polled blocks first, then the stream's.
            if (!streamed && counter == first) {
                streamed = true;
                last = -1;
            }
            if (streamed && last >= 0) {
                missing += (counter - last - 1) & 0xFF;
            }
            last = counter;
            frames += streamed ? 1 : 0;
        }
        quiet = ended && r == 0 && read == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(quiet);
    // A loaded machine may lose more on the way (an overflow): named all the same.
    EXPECT_GT(frames, 0);
    EXPECT_GT(missing, 0) << "every fifth block damaged";
    EXPECT_EQ(missing, named);
}

// A command ends the stream: every telegram that came before its answer,
// those waiting untaken and those still on the line behind its request,
// reaches the transfers.
TEST_F(BusMeasuring, ACommandThatEndsTheStreamKeepsWhatTheStreamBrought)
{
    // Two frames a telegram at the 1 kHz the map states: a stream faster
    // than its stated rate would make a reader held up for half the
    // counter's range look like a wrap.
    m_Sim.SetStreamPeriod(2.0);
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    img::Function function;
    function.possibleFunctions = 0x07;
    blocks[7].bytes = img::FunctionImage(function);
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ParamExchange clear = Command("Clear_Buffers");
        ASSERT_EQ(0, Run(clear)) << ErrorText(*m_Sensor);
        const uint64_t before = m_Sim.TelegramsStreamed();
        ParamExchange on = Command("Set_ContinuousMode");
        ASSERT_EQ(0, Run(on)) << ErrorText(*m_Sensor);
        // Untaken for a while: the telegrams wait in the line's buffer.
        ASSERT_TRUE(WaitUntil([&] { return m_Sim.TelegramsStreamed() >= before + 40; }));
        ParamExchange status = Command("FDL_Status");
        status.SetParameter("SP_SensorAddress", int32_t(126), true);
        ASSERT_EQ(0, Run(status)) << ErrorText(*m_Sensor);
        ASSERT_FALSE(m_Sim.IsStreaming());
        const uint64_t streamed = m_Sim.TelegramsStreamed() - before;

        std::vector<int32> raw(20000);
        std::vector<double> scaled(20000);
        int32 read = 0;
        double stamp = 0.0;
        ASSERT_EQ(0, m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp))
            << ErrorText(*m_Sensor);
        EXPECT_EQ(int32(streamed * 2 * 5), read) << "two frames of five values a telegram";
        int64 gaps = 0;
        for (int32 at = 9; at + 5 <= read; at += 5) {
            gaps += ((raw[size_t(at + 5)] - raw[size_t(at)]) & 0xFF) != 1 ? 1 : 0;
        }
        EXPECT_EQ(0, gaps);
    }
}

// The stream's first telegram acknowledged on the chunk that completes it;
// two completed together: the second on the next chunk.
TEST_F(BusMeasuring, OneAcknowledgementPerChunkAndTelegram)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    {
        std::lock_guard<std::mutex> lock(m_Sensor->m_StreamLock);
        ZKbus::BuildDataExchRequest(m_Sensor->m_Continuous.referenceRequest, 126, 1);
        m_Sensor->m_Continuous.pendingBytes = 0;
    }
    m_Sensor->m_Continuous.acknowledge.store(true);
    m_Sensor->m_Continuous.state.store(ZKbus::ContinuousRunning);

    const img::Bytes data = m_Sim.MeasureBlock(0);
    img::Bytes telegram{0x68, uint8(data.size() + 3), uint8(data.size() + 3), 0x68, 0x01, 0x7E, 0x08};
    for (uint8 b : data) {
        telegram.push_back(b);
    }
    uint8 sum = 0;
    for (size_t i = 4; i < telegram.size(); ++i) {
        sum = uint8(sum + telegram[i]);
    }
    telegram.push_back(sum);
    telegram.push_back(0x16);
    img::Bytes two = telegram;
    two.insert(two.end(), telegram.begin(), telegram.end());

    auto acknowledged = [&] {
        std::lock_guard<std::mutex> lock(m_Sensor->m_StreamLock);
        return m_Sensor->m_Continuous.pendingBytes;
    };
    ErrorMsg none;
    m_Sensor->DataReceived(two.data(), two.size(), 0.0, none);
    EXPECT_EQ(int32(telegram.size()), acknowledged()) << "only the first of the two";
    const img::Bytes stray{0x55};
    m_Sensor->DataReceived(stray.data(), stray.size(), 0.0, none);
    EXPECT_EQ(int32(2 * telegram.size()), acknowledged());
    EXPECT_TRUE(WaitUntil([&] { return m_Sim.AcknowledgementsReceived() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(2u, m_Sim.AcknowledgementsReceived());

    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(raw, scaled);
    EXPECT_EQ(20u, raw.size()) << "both telegrams, two frames of five values each";
}

// The E5h of a streamed telegram goes to the serial interface as its byte,
// without a command built for it, through the interface's own send (which
// logs it and pauses behind it); the same byte, once, reaches the sensor.
struct AckCase {
    const char* name;
    bool logged;
    int32 packetDelay;
};

void PrintTo(const AckCase& c, std::ostream* out)
{
    *out << c.name;
}

class BusAcknowledging : public BusMeasuring, public ::testing::WithParamInterface<AckCase> {};

TEST_P(BusAcknowledging, TheSameByteReachesTheSensorEitherWay)
{
    const AckCase& c = GetParam();
    ParamExchange command;
    ZKbus::StreamAcknowledgeCommand(command);
    XJBinaryBuffer sent;
    ErrorMsg missing;
    ASSERT_TRUE(command.ExtractParameter("SP_CmdStr", sent, missing, true));
    const std::vector<uint8> viaCommand(sent.c_str(), sent.c_str() + sent.GetLength());
    const std::vector<uint8> straight(std::begin(Telegram::StreamAck), std::end(Telegram::StreamAck));
    EXPECT_EQ("E5", HexOf(straight));
    EXPECT_EQ(HexOf(straight), HexOf(viaCommand));

    LogCapture* logs = c.logged ? &CaptureLogs() : nullptr;
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    HWInterface* cmd = m_Sensor->CmdHWDev();
    ASSERT_NE(cmd, nullptr);
    if (c.packetDelay > 0) {
        ParamExchange delay;
        delay.SetParameter("IP_PacketDelay", c.packetDelay, true);
        ASSERT_EQ(0, cmd->ApplyHWParams(delay));
    }
    {
        std::lock_guard<std::mutex> lock(m_Sensor->m_StreamLock);
        ZKbus::BuildDataExchRequest(m_Sensor->m_Continuous.referenceRequest, 126, 1);
        m_Sensor->m_Continuous.pendingBytes = 0;
    }
    m_Sensor->m_Continuous.acknowledge.store(true);
    m_Sensor->m_Continuous.state.store(ZKbus::ContinuousRunning);
    m_Sim.ClearRequests();
    const int logged = logs ? logs->Count("SP_CmdStr") : 0;

    {
        std::lock_guard<std::mutex> lock(m_Sensor->m_StreamAckLock);
        EXPECT_TRUE(m_Sensor->SendStreamAcknowledgeDirect(*cmd));
    }
    // A whole telegram arriving takes the way the sensor chooses.
    const img::Bytes data = m_Sim.MeasureBlock(0);
    img::Bytes telegram{0x68, uint8(data.size() + 3), uint8(data.size() + 3), 0x68, 0x01, 0x7E, 0x08};
    telegram.insert(telegram.end(), data.begin(), data.end());
    uint8 sum = 0;
    for (size_t i = 4; i < telegram.size(); ++i) {
        sum = uint8(sum + telegram[i]);
    }
    telegram.push_back(sum);
    telegram.push_back(0x16);
    ErrorMsg none;
    m_Sensor->DataReceived(telegram.data(), telegram.size(), 0.0, none);

    const uint64_t expected = 2u;
    EXPECT_TRUE(WaitUntil([&] { return m_Sim.AcknowledgementsReceived() == expected; }))
        << m_Sim.AcknowledgementsReceived();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(expected, m_Sim.AcknowledgementsReceived());
    EXPECT_TRUE(m_Sim.Requests().empty()) << "nothing but E5h on the line";
    EXPECT_TRUE(m_Sensor->m_SensorErrorMsgAsync.GetText().IsEmpty()) << Str(m_Sensor->m_SensorErrorMsgAsync.GetText());
    if (logs) {
        // The interface's send logs the byte as before, both times.
        EXPECT_EQ(logged + 2, logs->Count("SP_CmdStr")) << logs->Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, BusAcknowledging,
                         ::testing::Values(AckCase{"straight", false, 0}, AckCase{"logged", true, 0},
                                           AckCase{"delayed", false, 1}),
                         [](const ::testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

// The simulator streams measure blocks once continuous sending is enabled;
// counters run without a gap however telegrams and noise come.
TEST_F(BusMeasuring, ContinuousSendingReachesTheTransferWithoutAGap)
{
    struct Case {
        const char* name;
        bool acknowledge;
        int strayEvery;
        int busyEvery;
    };
    const Case cases[] = {
        {"acknowledged", true, 0, 0},
        {"unacknowledged", false, 0, 0},
        {"acknowledged with busy telegrams and stray bytes", true, 4, 3},
    };
    for (const Case& c : cases) {
        std::vector<img::MapBlock> blocks = MeasuringSensor();
        img::Function function;
        function.possibleFunctions = c.acknowledge ? 0x0F : 0x07;
        blocks[7].bytes = img::FunctionImage(function);
        m_Sim.Kill();
        m_Sim.ClearFaults();
        m_Sim.SetStreamPeriod(2.0);
        m_Sim.SetStrayByteEvery(c.strayEvery);
        m_Sim.SetBusyTelegramEvery(c.busyEvery);
        m_Sensor.reset();
        Start(blocks);
        ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
        m_Sim.ClearRequests();

        ParamExchange on = Command("Set_ContinuousMode");
        ASSERT_EQ(0, Run(on)) << c.name << ": " << ErrorText(*m_Sensor);
        EXPECT_EQ(2, IntParam(on, "SA_ContinuousSendMode"));
        const std::vector<Sim::Request> writes = m_Sim.RequestsOf(Sim::Service::Write);
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(0xB0, writes[0].block);
        EXPECT_EQ(6, writes[0].index);
        EXPECT_EQ((std::vector<uint8>{0x5A, 0xA5}), writes[0].data);
        ParamExchange again = Command("Set_ContinuousMode");
        ASSERT_EQ(0, Run(again)) << ErrorText(*m_Sensor);
        EXPECT_EQ(1u, m_Sim.RequestsOf(Sim::Service::Write).size()) << "running already: nothing written";

        int64 frames = 0;
        int64 gaps = 0;
        int32 next = -1;
        bool warned = false;
        // At least 600 ms and 51 frames (and the warning when strays come);
        // a loaded machine may need longer for them.
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline &&
               (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(600) || frames <= 50 ||
                (c.strayEvery > 0 && !warned))) {
            std::vector<int32> raw(1000);
            std::vector<double> scaled(1000);
            int32 read = 0;
            double stamp = 0.0;
            const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), 1000, &read, &stamp);
            if (r == ERR_WARNING) {
                warned = true;
                EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("started no telegram and were dropped"))
                    << ErrorText(*m_Sensor);
                m_Sensor->m_SensorErrorMsg.Clear();
            } else {
                ASSERT_EQ(0, r) << c.name << ": " << ErrorText(*m_Sensor);
            }
            for (int32 at = 0; at + 5 <= read; at += 5) {
                const int32 counter = raw[size_t(at + 4)];
                if (next >= 0 && counter != next) {
                    ++gaps;
                }
                next = (counter + 1) & 0xFF;
                ++frames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(frames, 50) << c.name;
        EXPECT_EQ(0, gaps) << c.name;
        EXPECT_EQ(c.strayEvery > 0, warned) << c.name;
        if (c.acknowledge) {
            // Every telegram streamed, busy ones included, got its E5h.
            EXPECT_TRUE(WaitUntil([&] { return m_Sim.AcknowledgementsReceived() + 1 >= m_Sim.TelegramsStreamed(); }))
                << m_Sim.AcknowledgementsReceived() << " of " << m_Sim.TelegramsStreamed();
        } else {
            EXPECT_EQ(0u, m_Sim.AcknowledgementsReceived());
        }

        // Any later command ends the stream on the driver's side.
        ParamExchange status = Command("FDL_Status");
        status.SetParameter("SP_SensorAddress", int32_t(126), true);
        ASSERT_EQ(0, Run(status)) << ErrorText(*m_Sensor);
        EXPECT_EQ(ZKbus::ContinuousIdle, m_Sensor->m_Continuous.state.load());
        EXPECT_FALSE(m_Sim.IsStreaming());
    }
}

}  // namespace
