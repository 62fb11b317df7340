// Frames of the simulated sensors as the driver receives them: the layout
// of a full selection, the scaled and replaced values, the sensor's own
// time stamps, the video signal between RS-422 frames and in "DATA"
// packets, and a packet whose frame length disagrees with the selection.
#include "OTRSim.h"

#include "AsciiPromptHttpVideo.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/AsciiSimQuiet.h"
#include "Support/TestWait.h"

#include <cstring>

namespace {

const char* const kOtrdInfoRS422 =
    "01PEAK01 01PEAK03 01PEAK01AMOUNT 01PEAK03AMOUNT 01SHUTTER TIMESTAMP THICK1 01PEAK01_MIN";
const char* const kOtrdOutRS422 = "01PEAK01 01PEAK03 01AMOUNT 01SHUTTER TIMESTAMP THICK1 01PEAK01_MIN";

std::vector<uint16_t> OtrdWords(const std::string& bytes)
{
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

}  // namespace

class OTRDataOnLinks : public OTRSim {
protected:
    // Fixed raw values of the full selection.
    void FixValues()
    {
        m_Sim.SetEntry("value", "01PEAK01", "123456789");
        m_Sim.SetEntry("value", "01PEAK03", "0x7FFFFF05");
        m_Sim.SetEntry("value", "01PEAK01AMOUNT", "0xFFFFF");
        m_Sim.SetEntry("value", "01PEAK03AMOUNT", "0xFFF00800");
        m_Sim.SetEntry("value", "01SHUTTER", "1000");
        m_Sim.SetEntry("value", "THICK1", "0x7FFFFF0A");
        m_Sim.SetEntry("value", "01PEAK01_MIN", "-5");
    }
    void QuietLink() { QuietAsciiLink(m_Sim, *m_Sensor); }
    // The newest video record (bounded wait).
    ERR_CODE ReadVideo(ParamExchange& p)
    {
        p.SetParameter("SP_ReadMode", int32_t(1), true);
        p.SetParameter("SP_WaitVideoTimeout", 3000.0, true);
        return Run("Get_VideoStreamSignal", p);
    }
};

TEST_F(OTRDataOnLinks, FullSelectionOnRS422)
{
    Load("OTR3966");
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", kOtrdInfoRS422);
    m_Sim.SetEntry("answer", "OUT_RS422", kOtrdOutRS422);
    FixValues();
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();

    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    ASSERT_EQ(OtrSimInt(info, "IA_ValuesPerFrame"), 8);
    const int32 kinds[8] = {32, 16, 18, 37, 0, 2, 41, 50};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(OtrSimInt(info, ("IA_Index" + std::to_string(n)).c_str()), kinds[n - 1]) << n;
    }
    EXPECT_EQ(OtrText(info, "IA_Scaled_Name7"), "Calc_Ch1_2 (THICK1) (scaled)");
    EXPECT_EQ(OtrText(info, "IA_Scaled_Name8"), "Stat1 (01PEAK01_MIN) (scaled)");
    EXPECT_EQ(OtrDouble(info, "IA_Samplerate"), 2500.0);

    std::vector<int32> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(8, 20, raw, scaled));
    const size_t last = raw.size() - 8;
    EXPECT_DOUBLE_EQ(scaled[last + 0], 100.0);            // shutter, µs
    EXPECT_DOUBLE_EQ(scaled[last + 1], 51199.951171875);  // amount 1, %
    EXPECT_DOUBLE_EQ(scaled[last + 2], 100.0);            // amount 3: the upper 12 bits go
    EXPECT_DOUBLE_EQ(scaled[last + 4], 1.23456789);
    EXPECT_EQ(raw[last + 5], 0x7FFFFF05);
    EXPECT_EQ(scaled[last + 5], -10000000005.0);
    EXPECT_EQ(scaled[last + 6], -1e10);
    EXPECT_DOUBLE_EQ(scaled[last + 7], -5e-8);
    // The sensor's µs clock, a frame's 400 µs at 2500 Hz apart; µs to s.
    for (size_t f = 8; f < raw.size(); f += 8) {
        EXPECT_EQ(uint32(raw[f + 3]), uint32(raw[f + 3 - 8]) + 400u) << f;
        EXPECT_DOUBLE_EQ(scaled[f + 3], double(uint32(raw[f + 3])) / 1e6);
    }
}

TEST_F(OTRDataOnLinks, SensorTimestampsGiveTheFrameTimes)
{
    Load("OTR3866");
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "01PEAK01 TIMESTAMP");
    m_Sim.SetEntry("answer", "OUT_RS422", "01PEAK01 TIMESTAMP");
    m_Sim.SetEntry("value", "01PEAK01", "123456789");
    // 5 kHz: 200 µs of the sensor's clock per frame.
    m_Sim.SetEntry("stream", "stampstep", "200");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    ParamExchange stamps;
    stamps.SetParameter("IP_ReferenceTimestamp", int32_t(2), true);
    ASSERT_EQ(Run("Enable_ReferenceTimestamp", stamps), ERR_NOERROR) << Error();
    ASSERT_EQ(OtrSimInt(stamps, "IA_ReferenceTimestamp"), 2);

    std::vector<int32> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 200, raw, scaled));
    // Time stamp, peak 1, then the frame's time (ms): the sensor's clock
    // steps by 200 µs a frame and the frame times follow it, never later
    // than the frames' arrival.
    EXPECT_DOUBLE_EQ(scaled[1], 0.123456789);
    for (size_t f = 3; f + 3 <= raw.size(); f += 3) {
        ASSERT_EQ(uint32(raw[f]) - uint32(raw[f - 3]), 200u) << f;
        EXPECT_NEAR(scaled[f] - scaled[f - 3], 200e-6, 1e-12) << f;
        EXPECT_GE(scaled[f + 2], scaled[f + 2 - 3]) << f;
    }
}

TEST_F(OTRDataOnLinks, VideoBlocksBetweenRS422Frames)
{
    Load("OTR3066");
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "01PEAK01 01ABS");
    m_Sim.SetEntry("answer", "OUT_RS422", "01PEAK01 01ABS");
    m_Sim.SetEntry("video", "every", "4");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    // Version 6: 512 pixels, 2 bytes each and the block's flags byte.
    EXPECT_EQ(Otr().VideoSignalBytesPerFrame(), 1025);
    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(info, "IA_VideoSignalsPerFrame"), 1);
    EXPECT_EQ(OtrText(info, "IA_VideoSignalName1"), "SA_VideoAbs_Ch1");
    EXPECT_EQ(OtrSimInt(info, "IA_VideoSignalPixelCount1"), 512);
    EXPECT_EQ(OtrDouble(info, "IA_Samplerate"), 0.0);

    // The streamed blocks.
    ParamExchange streamed;
    ASSERT_EQ(ReadVideo(streamed), ERR_NOERROR) << Error();
    const std::vector<uint16_t> pixels = OtrdWords(OtrText(streamed, "SA_VideoAbs_Ch1"));
    ASSERT_EQ(pixels.size(), 512u);
    for (size_t j = 1; j < pixels.size(); ++j) {
        ASSERT_LE(pixels[j], 4095) << j;
        ASSERT_EQ((pixels[j] - pixels[j - 1]) & 0x0FFF, 3) << j;
    }

    // A frame, a block and a frame: the second frame waits for the block.
    ASSERT_NO_FATAL_FAILURE(QuietLink());
    int32 avail = 0;
    m_Sensor->DataAvail(avail);
    std::vector<uint16_t> sent;
    for (int j = 0; j < 512; ++j) {
        sent.push_back(uint16_t(j * 8));
    }
    std::string bytes;
    NivoraSim::AppendVariableValue(bytes, 250000000u, 5);
    bytes += '\0';
    bytes += NivoraSim::VariableVideoBlock(sent);
    NivoraSim::AppendVariableValue(bytes, uint32_t(-250000000), 5);
    bytes += '\0';
    ASSERT_TRUE(m_Sim.Send(bytes));
    ASSERT_TRUE(WaitUntil([&] {
        m_Sensor->DataAvail(avail);
        return avail >= 1;
    }));
    // With video signals the values are read a frame at a time, as many
    // as the data call counts.
    EXPECT_EQ(avail, 1);
    int32 raw[1] = {};
    double scaled[1] = {};
    int32 read = 0;
    double ts = 0.0;
    ASSERT_EQ(m_Sensor->TransferData(raw, scaled, 1, &read, &ts), ERR_NOERROR) << Error();
    ASSERT_EQ(read, 1);
    EXPECT_DOUBLE_EQ(scaled[0], 2.5);
    ASSERT_TRUE(WaitUntil([&] { return m_Sensor->TransferData(raw, scaled, 1, &read, &ts) == ERR_WARNING; }));
    EXPECT_NE(Error().find("First the video signal must be read"), std::string::npos) << Error();
    ParamExchange block;
    ASSERT_EQ(ReadVideo(block), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrdWords(OtrText(block, "SA_VideoAbs_Ch1")), sent);
    ASSERT_TRUE(
        WaitUntil([&] { return m_Sensor->TransferData(raw, scaled, 1, &read, &ts) == ERR_NOERROR && read == 1; }));
    EXPECT_DOUBLE_EQ(scaled[0], -2.5);
}

TEST_F(OTRDataOnLinks, ManyFramesAtOnceStopAtTheNextVideoBlock)
{
    // A caller that asks for more than the data call offers gets the
    // frames up to the next video block, none of the block's bytes and no
    // lost synchronisation; the frames behind it follow the block's read.
    Load("OTR3066");
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "01PEAK01 01ABS");
    m_Sim.SetEntry("answer", "OUT_RS422", "01PEAK01 01ABS");
    m_Sim.SetEntry("video", "every", "4");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    ParamExchange streamed;
    ASSERT_EQ(ReadVideo(streamed), ERR_NOERROR) << Error();
    ASSERT_NO_FATAL_FAILURE(QuietLink());
    int32 avail = 0;
    m_Sensor->DataAvail(avail);

    std::vector<uint16_t> sent;
    for (int j = 0; j < 512; ++j) {
        sent.push_back(uint16_t(4095 - j * 4));
    }
    // 1.0, 2.0, 3.0, the block, 4.0, 5.0 (100000000 raw per unit).
    auto frame = [](std::string& bytes, int32_t value) {
        NivoraSim::AppendVariableValue(bytes, uint32_t(value), 5);
        bytes += '\0';
    };
    std::string bytes;
    for (int v = 1; v <= 3; ++v) {
        frame(bytes, v * 100000000);
    }
    bytes += NivoraSim::VariableVideoBlock(sent);
    for (int v = 4; v <= 5; ++v) {
        frame(bytes, v * 100000000);
    }
    ASSERT_TRUE(m_Sim.Send(bytes));
    HWInterface* hw = m_Sensor->DataHWDev();
    ASSERT_NE(hw, nullptr);
    // Everything arrived: three frames, the record, two frames.
    const int32 recordBytes = 13 + 2 * 512;
    ASSERT_TRUE(WaitUntil([&] { return hw->m_RingBuffer.BufferFilled() >= 5 * 6 + recordBytes; }))
        << hw->m_RingBuffer.BufferFilled();

    int32 raw[16] = {};
    double scaled[16] = {};
    int32 read = 0;
    double ts = 0.0;
    ASSERT_EQ(m_Sensor->DataAvail(avail), ERR_NOERROR) << Error();
    EXPECT_EQ(avail, 1);
    ASSERT_EQ(m_Sensor->TransferData(raw, scaled, 16, &read, &ts), ERR_NOERROR) << Error();
    ASSERT_EQ(read, 3);
    EXPECT_DOUBLE_EQ(scaled[0], 1.0);
    EXPECT_DOUBLE_EQ(scaled[1], 2.0);
    EXPECT_DOUBLE_EQ(scaled[2], 3.0);
    EXPECT_EQ(m_Sensor->TransferData(raw, scaled, 16, &read, &ts), ERR_WARNING);
    EXPECT_NE(Error().find("First the video signal must be read"), std::string::npos) << Error();
    EXPECT_EQ(read, 0);
    ParamExchange block;
    ASSERT_EQ(ReadVideo(block), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrdWords(OtrText(block, "SA_VideoAbs_Ch1")), sent);
    ASSERT_EQ(m_Sensor->TransferData(raw, scaled, 16, &read, &ts), ERR_NOERROR) << Error();
    ASSERT_EQ(read, 2);
    EXPECT_DOUBLE_EQ(scaled[0], 4.0);
    EXPECT_DOUBLE_EQ(scaled[1], 5.0);
    EXPECT_EQ(m_Sensor->DataAvail(avail), ERR_NOERROR) << Error();
}

TEST_F(OTRDataOnLinks, DataPacketsWithVideoOverTcp)
{
    Load("OTR3866");
    m_Sim.SetEntry("answer", "GETOUTINFO_ETH", "01PEAK01 01PEAK02 COUNTER 01ABS");
    m_Sim.SetEntry("answer", "OUT_ETH", "01PEAK01 01PEAK02 COUNTER 01ABS");
    m_Sim.SetEntry("video", "every", "1");
    ASSERT_EQ(OpenTcp(), ERR_NOERROR) << Error();
    EXPECT_EQ(Otr().m_DataOutInterface.load(), 2);
    EXPECT_EQ(Otr().VideoSignalBytesPerFrame(), 4096);

    ParamExchange streamed;
    ASSERT_EQ(ReadVideo(streamed), ERR_NOERROR) << Error();
    const std::vector<uint16_t> pixels = OtrdWords(OtrText(streamed, "SA_VideoAbs_Ch1"));
    ASSERT_EQ(pixels.size(), 2048u);
    // The simulator's ramp within the detector's twelve bits.
    for (size_t j = 1; j < pixels.size(); ++j) {
        ASSERT_LE(pixels[j], 4095) << j;
        ASSERT_EQ((pixels[j] - pixels[j - 1]) & 0x0FFF, 3) << j;
    }

    // One packet: the video bytes, then the frame (counter, peak 1, peak 2).
    ASSERT_NO_FATAL_FAILURE(QuietLink());
    int32 avail = 0;
    m_Sensor->DataAvail(avail);
    std::string video;
    std::vector<uint16_t> sent;
    for (int j = 0; j < 2048; ++j) {
        sent.push_back(uint16_t(4095 - j % 4096));
        video += char(sent.back() & 0xFF);
        video += char(sent.back() >> 8);
    }
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetDataPacket(900, {77, 123456789, -123456789}, 3, video)));
    ParamExchange block;
    ASSERT_EQ(ReadVideo(block), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrdWords(OtrText(block, "SA_VideoAbs_Ch1")), sent);
    int32 raw[6] = {};
    double scaled[6] = {};
    int32 read = 0;
    double ts = 0.0;
    ASSERT_TRUE(WaitUntil([&] {
        return m_Sensor->TransferData(raw, scaled, 6, &read, &ts) == ERR_NOERROR && read == 3;
    })) << Error();
    EXPECT_EQ(scaled[0], 77.0);
    EXPECT_DOUBLE_EQ(scaled[1], 0.123456789);
    EXPECT_DOUBLE_EQ(scaled[2], -0.123456789);
}

TEST_F(OTRDataOnLinks, FrameLengthThatDisagreesIsReportedAndDropped)
{
    Load("OTR3966");
    m_Sim.SetEntry("video", "every", "1");
    ASSERT_EQ(OpenTcp(), ERR_NOERROR) << Error();
    std::vector<int32> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 10, raw, scaled));

    // The video signal switched on at the sensor, unknown to the driver.
    m_Sim.SetEntry("answer", "GETOUTINFO_ETH", "01PEAK01 01PEAK02 COUNTER 01ABS");
    ASSERT_TRUE(
        WaitUntil([&] { return m_Log->Contains("Sensor frame length (4108) does not match Nivora setup (12)"); }));
    std::string reports;
    ASSERT_TRUE(WaitUntil([&] {
        int32 values = 0;
        if (m_Sensor->DataAvail(values) != ERR_NOERROR) {
            reports += Error();
        }
        return reports.find("OutputData has changed") != std::string::npos;
    })) << reports;
    m_Sensor->ClearData(false);
    SleepMs(50);
    int32 avail = 0;
    m_Sensor->DataAvail(avail);
    EXPECT_EQ(avail, 0);

    // Reading the selection again brings the frames back (the command may
    // still carry the warning of a packet that came before its answer).
    const ERR_CODE again = Run("Get_OutputInfo_ETH");
    ASSERT_TRUE(again == ERR_NOERROR ||
                (again == ERR_WARNING && Error().find("OutputData has changed") != std::string::npos))
        << Error();
    EXPECT_TRUE(Otr().VideoSignalsSupported());
    ParamExchange block;
    ASSERT_EQ(ReadVideo(block), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(block, "SA_VideoAbs_Ch1").size(), 4096u);
}
