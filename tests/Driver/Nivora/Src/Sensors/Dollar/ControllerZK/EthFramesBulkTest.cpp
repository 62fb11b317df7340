// The Ethernet controllers' ring-buffer frames (an FFFFFFFFh marker, one
// word a value, the packet's state word) converted in bulk give, bit for
// bit, the raw and scaled values of converting each value on its own: for
// signed, unsigned, float and empty channels, a channel without a span, a
// selection out of channel order, on clean and on damaged streams.
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace eth_frames_bulk {

// The class as it was before it converted in bulk: every frame searched for
// and every value extracted and scaled on its own.
class ValueByValueKH1606 : public SensorKH1606 {
public:
    using SensorKH1606::SensorKH1606;
    int32 FramesAt(const uint8*, int32, int32, int32) override { return 0; }
    bool ConvertFramesInBulk(const uint8*, int32, int32, const char*, int32*, double*) override { return false; }
};

struct Channel {
    int32 type;
    double range, offset, rawMin, rawMax;
};

// Value order in the frame: the selection, then the state word.
const Channel kChannels[] = {
    {1, 10.0, 0.0, 0.0, 65535.0},
    {2, 2.5, -1.25, 32768.0, 4294967295.0},
    {3, 1.0, 0.0, 0.0, 1.0},
    {1, 7.0, 3.0, 100.0, 100.0},
    {0, 4.0, 0.5, -2.0, 2.0},
    {2, 1e-3, 1e-7, 12345.0, 54321.0},
    {1, -4.0, 12.5, -8388608.0, 8388607.0},
};
constexpr int32 kCount = int32(sizeof kChannels / sizeof kChannels[0]);

void SetUpChannels(EthQJ4618& s)
{
    for (int32 i = 0; i < kCount; ++i) {
        ControllerChannel& c = s.m_Channels[i];
        c.m_DataType = kChannels[i].type;
        c.m_Range = kChannels[i].range;
        c.m_Offset = kChannels[i].offset;
        c.m_RawRangeMin = kChannels[i].rawMin;
        c.m_RawRangeMax = kChannels[i].rawMax;
        c.m_Transmitted = c.m_DataType != 0;
        // Reversed, so that a value index taken for its channel shows.
        s.m_SelectedData[i] = kCount - 1 - i;
    }
    s.m_TransmittedDataCnt = kCount;
}

uint32 Word(std::mt19937& rng)
{
    static const uint32 kEdges[] = {0u,          1u,          0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu,
                                    0x3F800000u, 0x7FC00000u, 0xFF800000u, 0x00000001u, 65535u};
    return rng() % 3 == 0 ? kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])] : uint32(rng());
}

std::vector<uint8> Frames(int32 frames, int32 vpf, uint32 seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8> bytes;
    for (int32 f = 0; f < frames; ++f) {
        bytes.insert(bytes.end(), 4, 0xFF);
        for (int32 j = 0; j < vpf; ++j) {
            const uint32 w = Word(rng);
            for (int b = 0; b < 4; ++b) {
                bytes.push_back(uint8(w >> (8 * b)));
            }
        }
    }
    return bytes;
}

struct Converted {
    int32 skipped = 0;
    int32 written = 0;
    std::vector<int32> raw;
    std::vector<double> scaled;
};

Converted Convert(ZKSensor& s, std::vector<uint8> bytes, int32 room, bool withRaw, bool withScaled)
{
    Converted out;
    const int32 count = int32(bytes.size());
    bytes.insert(bytes.end(), BulkScalingCheck::kPadding, 0);
    out.raw.assign(size_t(room), -7);
    out.scaled.assign(size_t(room), -7.0);
    XJReadTimestamps stamps;
    out.skipped = s.ConvertData(bytes.data(), count, stamps, withRaw ? out.raw.data() : nullptr,
                                withScaled ? out.scaled.data() : nullptr, room, &out.written);
    return out;
}

void ExpectSame(const Converted& bulk, const Converted& single)
{
    EXPECT_EQ(bulk.skipped, single.skipped);
    ASSERT_EQ(bulk.written, single.written);
    EXPECT_EQ(bulk.raw, single.raw);
    ASSERT_EQ(bulk.scaled.size(), single.scaled.size());
    int32 mismatches = 0;
    for (size_t i = 0; i < bulk.scaled.size(); ++i) {
        if (std::memcmp(&bulk.scaled[i], &single.scaled[i], sizeof(double)) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << "value " << i << ": " << bulk.scaled[i] << " instead of " << single.scaled[i];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(EthFramesBulk, FramesInARowConvertInBulkAsValueByValue)
{
    XJLogFileList logs;
    SensorKH1606 bulk(logs);
    ValueByValueKH1606 single(logs);
    for (int32 channels : {kCount, 3, 1}) {
        SCOPED_TRACE(channels);
        SetUpChannels(bulk);
        SetUpChannels(single);
        bulk.m_TransmittedDataCnt = channels;
        single.m_TransmittedDataCnt = channels;
        const int32 vpf = bulk.ValsPerFrameInRingBuffer();
        ASSERT_EQ(vpf, channels + 1);
        ASSERT_EQ(bulk.BytesPerFrameInRingBuffer(), 4 + 4 * vpf);
        const int32 frames = 1200;
        const std::vector<uint8> clean = Frames(frames, vpf, uint32(channels));
        const int32 bpf = 4 + 4 * vpf;
        ASSERT_EQ(bulk.FramesAt(clean.data(), int32(clean.size()), 0, bpf), frames);

        // A stray byte, broken markers, a frame cut short, a marker's word
        // among the values right behind a break, and a frame's start
        // missing at the end.
        std::vector<uint8> damaged = clean;
        damaged.insert(damaged.begin() + bpf * 40 + 1, 0x41);
        damaged[size_t(bpf * 300 + 2)] = 0xFE;
        std::memset(damaged.data() + bpf * 301 + 8, 0xFF, 4);
        damaged[size_t(bpf * 500)] = 0x00;
        damaged.erase(damaged.begin() + bpf * 600 + 4, damaged.begin() + bpf * 600 + 10);
        damaged.resize(damaged.size() - 5);

        // Every value, or a selection as the open makes it (no state word)
        // with one channel more left out.
        for (bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected" : "every value");
            for (ZKSensor* s : {static_cast<ZKSensor*>(&bulk), static_cast<ZKSensor*>(&single)}) {
                s->m_TransferMode.store(selected ? ZKSensor::Selected : ZKSensor::Any);
                s->m_TransferredSignal.assign(33, true);
                s->m_TransferredSignal[32] = false;
                s->m_TransferredSignal[size_t(kCount - 1)] = channels == 1;
            }
            const int32 out = selected ? std::max(channels - 1, 1) : vpf;
            for (const std::vector<uint8>* stream : {&clean, static_cast<const std::vector<uint8>*>(&damaged)}) {
                SCOPED_TRACE(stream == &clean ? "clean" : "damaged");
                // Room for every value, and a last frame that ends inside.
                for (int32 room : {frames * out, frames * out / 2 + 1}) {
                    SCOPED_TRACE(room);
                    ExpectSame(Convert(bulk, *stream, room, true, true), Convert(single, *stream, room, true, true));
                    ExpectSame(Convert(bulk, *stream, room, true, false), Convert(single, *stream, room, true, false));
                    ExpectSame(Convert(bulk, *stream, room, false, true), Convert(single, *stream, room, false, true));
                }
            }
            const Converted all = Convert(bulk, clean, frames * out, true, true);
            EXPECT_EQ(all.written, frames * out);
            EXPECT_EQ(all.skipped, 0);
        }
    }
}

TEST(EthFramesBulk, TheGroupControllerKeepsItsSearch)
{
    XJLogFileList logs;
    ControllerKH0366 kh0366(logs);
    const std::vector<uint8> bytes(64, 0xFF);
    EXPECT_EQ(kh0366.FramesAt(bytes.data(), int32(bytes.size()), 0, 16), 0);
}

}  // namespace eth_frames_bulk
