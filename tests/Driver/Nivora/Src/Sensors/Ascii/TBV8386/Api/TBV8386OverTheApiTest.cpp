// libNivora.so from outside, against the simulated TBV8386: command lines
// and refused parameters, the baud rate the port follows, RS-422 frames with
// their scaling and error values, "3AEM" packets whose header words name the
// frame, and "3DIV" video packets. Only the public header is used.
#include "Nivora.h"

#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string T86Text(int32_t handle, const char* name)
{
    std::vector<char> text(8192);
    uint32_t len = uint32_t(text.size());
    GetParameterString(handle, name, text.data(), &len);
    return text.data();
}

}  // namespace

class TBV8386OverTheApi : public AsciiSimOverTheApi<> {
protected:
    void Create() { ASSERT_NO_FATAL_FAILURE(CreateOnSim("TBV8386", 37)); }

    // Frames of perFrame values until frames of them are read (up to the
    // wait limit). A
    // warning (-26) fails the read unless its text holds expected, which
    // then passes at most twice.
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled,
                    const char* expected = nullptr)
    {
        int32_t warnings = 0;
        const auto passes = [&](int32_t code) {
            return code == -26 && expected && ApiError(m_Handle).find(expected) != std::string::npos && ++warnings <= 2;
        };
        return ReadApiFrames(m_Handle, perFrame, frames, raw, scaled, passes, passes);
    }
};

TEST_F(TBV8386OverTheApi, CommandLinesRefusedValuesAndTheRateThePortFollows)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);

    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DataSource", 2), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_LowerLimit", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_UpperLimit", 10.0), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_ErrorLimit"), 0) << ApiError(m_Handle);
    ASSERT_EQ(SentSince(mark).size(), 1u);
    EXPECT_EQ(SentSince(mark)[0], "ERRORLIMIT DA 1.500000 10.000000\r\n");

    mark = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_MasterSignal", 42), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_MasterSignal"), -18);
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SP_MasterSignal' (42) is out of range (0 - 41)!"), std::string::npos)
        << ApiError(m_Handle);
    EXPECT_TRUE(SentSince(mark).empty());

    // The real rate of 921600 Bd at the sensor's 80 MHz clock: 80 MHz / 87.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SensorBaudrate", 921600), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Baudrate"), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.PortBaudrate(), 919540);

    // Keeping the device settings keeps the rate.
    mark = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 1), 0);
    // The simulated sensor restarts and answers late (200 ms in its model).
    // Behind a rate change the driver moves its port and clears what came
    // at the old rate some 65 ms after the line; a loaded machine can hold
    // its thread up longer than such a restart, and the clear then takes
    // the answer. A restart of 2 s leaves that margin; the prompt is waited
    // for generously.
    m_Sim.SetEntry("pause", "SETDEFAULT", "2000");
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 5000.0), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Default"), 0) << ApiError(m_Handle);
    ASSERT_FALSE(SentSince(mark).empty());
    EXPECT_EQ(SentSince(mark)[0], "SETDEFAULT ALL NODEVICE\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), 919540);

    // All defaults: the sensor is back at 115200 Bd, and so is the port.
    mark = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 5000.0), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Default"), 0) << ApiError(m_Handle);
    ASSERT_FALSE(SentSince(mark).empty());
    EXPECT_EQ(SentSince(mark)[0], "SETDEFAULT ALL\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
}

TEST_F(TBV8386OverTheApi, RS422FramesScaleAndErrorValues)
{
    Create();
    m_Sim.SetEntry("answer", "OUTPUT", "RS422");
    m_Sim.SetEntry("answer", "MEASMODE", "DIA");
    m_Sim.SetEntry("answer", "OUTDIA_RS422", "DA DC");
    m_Sim.SetEntry("answer", "OUTADD_RS422", "TIMESTAMP");
    m_Sim.SetEntry("value", "DA", "131500");
    m_Sim.SetEntry("value", "DC", "262072");
    ASSERT_NO_FATAL_FAILURE(OpenPty());

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{37, 0, 3}));
    EXPECT_EQ(T86Text(m_Handle, "IA_Scaled_Name2"), "Diameter, Edge A (scaled)");
    EXPECT_EQ(T86Text(m_Handle, "IA_Scaled_Unit3"), "mm");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 4, raw, scaled));
    const size_t last = raw.size() - 3;
    EXPECT_DOUBLE_EQ(scaled[last + 1], 0.5);
    EXPECT_DOUBLE_EQ(scaled[last + 2], 131.072);

    m_Sim.SetEntry("value", "DA", "262079");  // error 7
    m_Sim.SetEntry("value", "DC", "262077");  // error 5: no text, no number
    bool seen = false;
    for (const WaitDeadline deadline; !seen && !deadline.Passed();) {
        ASSERT_TRUE(ReadFrames(3, 1, raw, scaled));
        for (size_t i = 0; i + 2 < raw.size(); i += 3) {
            // The two values change one after the other: a frame between
            // them carries the new one beside the old one.
            if (raw[i + 1] == 262079 && raw[i + 2] == 262077) {
                EXPECT_EQ(scaled[i + 1], -10000000007.0);
                EXPECT_EQ(scaled[i + 2], -1e10);
                seen = true;
                break;
            }
        }
    }
    EXPECT_TRUE(seen);
}

// The model as it ships, on its serial line: the diameters it streams lie
// within its 46 mm and change from frame to frame; video signals are for
// Ethernet alone.
TEST_F(TBV8386OverTheApi, TheShippedModelStreamsDiametersWithinItsRangeOnRS422)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{0}));
    EXPECT_EQ(T86Text(m_Handle, "IA_Scaled_Name1"), "Diameter, Edge A (scaled)");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(1, 50, raw, scaled));
    for (double mm : scaled) {
        EXPECT_GE(mm, 0.0);
        EXPECT_LE(mm, 46.0);
    }
    EXPECT_NE(*std::min_element(scaled.begin(), scaled.end()), *std::max_element(scaled.begin(), scaled.end()));

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_PossibleVideoSignals"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "SA_PossibleVideoSignalsCnt"), 0);
}

// Over Ethernet a length is in nanometres: the shipped model's diameters
// reach millimetres there too, not hundredths.
TEST_F(TBV8386OverTheApi, TheShippedModelStreamsDiametersWithinItsRangeOverEthernet)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(1, 2000, raw, scaled));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{0}));
    for (double mm : scaled) {
        EXPECT_GE(mm, 0.0);
        EXPECT_LE(mm, 46.0);
    }
    EXPECT_GT(*std::max_element(scaled.begin(), scaled.end()), 1.0);
}

TEST_F(TBV8386OverTheApi, LargeRangeDoublesTheSerialScale)
{
    Create();
    m_Sim.SetEntry("answer", "GETINFO",
                   "Name:            TBV8386\r\nSerial:          2406013\r\nVersion:         1.024\r\n"
                   "Measuring range: 95.000 mm");
    m_Sim.SetEntry("answer", "OUTDIA_RS422", "DA");
    m_Sim.SetEntry("value", "DA", "262072");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(1, 3, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled.back(), 262.144);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Samplerate"), 2000.0);
}

TEST_F(TBV8386OverTheApi, EthernetHeaderWordsNameTheFrame)
{
    Create();
    m_Sim.SetEntry("answer", "OUTDIA_ETH", "DA");
    m_Sim.SetEntry("answer", "OUTADD_ETH", "TIMESTAMP");
    m_Sim.SetEntry("answer", "OUTSTATISTIC_ETH", "MIN");
    m_Sim.SetEntry("value", "DA", "1500000");
    m_Sim.SetEntry("value", "TIMESTAMP", "4294967295");
    ASSERT_NO_FATAL_FAILURE(OpenTcp());

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 3, raw, scaled));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{37, 0, 42}));
    EXPECT_EQ(T86Text(m_Handle, "IA_Raw_Unit1"), "\xC2\xB5s");
    // Without video signals the sensor's own rate.
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Samplerate"), 2500.0);
    EXPECT_EQ(T86Text(m_Handle, "IA_Scaled_Name2"), "Diameter, Edge A (scaled)");
    // The time stamp's raw range ends above int32: its 32 bits reach the
    // scaling unsigned, so the scaled range is not negative or cut.
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Raw_RangeMax1"), 4294967295.0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Scaled_RangeMin1"), 0.0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Scaled_RangeMax1"), 4294.967295);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Scaled_RangeMin2"), -2147.483648);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Scaled_RangeMax2"), 2147.483391);
    ASSERT_TRUE(ReadFrames(3, 3, raw, scaled));
    const size_t last = raw.size() - 3;
    EXPECT_DOUBLE_EQ(scaled[last], 4294.967295);
    EXPECT_DOUBLE_EQ(scaled[last + 1], 1.5);

    // The sensor switches to segments: the header says so before any answer.
    m_Sim.SetEntry("answer", "MEASMODE", "SEGMENT");
    m_Sim.SetEntry("answer", "OUTSEG_ETH", "S1A S2C");
    // The first header with them reports the changed selection.
    bool segments = false;
    for (const WaitDeadline deadline; !segments && !deadline.Passed();) {
        ReadFrames(4, 1, raw, scaled, "OutputData has changed");
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
        segments = ApiKinds(m_Handle) == std::vector<int32_t>{37, 4, 11, 42};
    }
    EXPECT_TRUE(segments) << ::testing::PrintToString(ApiKinds(m_Handle));
    EXPECT_EQ(T86Text(m_Handle, "IA_Scaled_Name3"), "Segment 2, Center axis (scaled)");
}

TEST_F(TBV8386OverTheApi, VideoSignalsFromInterleavedPackets)
{
    Create();
    m_Sim.SetEntry("answer", "OUTVID_ETH", "LIGHT THRES");
    m_Sim.SetEntry("video", "every", "4");
    ASSERT_NO_FATAL_FAILURE(OpenTcp());

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_PossibleVideoSignals"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "SA_PossibleVideoSignalsCnt"), 4);
    EXPECT_EQ(T86Text(m_Handle, "SA_PossibleVideoSignalName#1"), "Raw");
    EXPECT_EQ(T86Text(m_Handle, "SA_PossibleVideoSignalName#2"), "Light");
    EXPECT_EQ(T86Text(m_Handle, "SA_PossibleVideoSignalName#3"), "LightTable");
    EXPECT_EQ(T86Text(m_Handle, "SA_PossibleVideoSignalName#4"), "Threshold");
    EXPECT_EQ(T86Text(m_Handle, "SA_ActivateSignalCmd"), "S_Command=Update_OutputVideo_ETH");

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Samplerate"), 0.0);
    EXPECT_EQ(ApiInt(m_Handle, "IA_VideoSignalsPerFrame"), 2);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        int32_t code = -1;
        for (const WaitDeadline deadline; code != 0 && !deadline.Passed();) {
            code = ExecSCmd(m_Handle, "Get_VideoStreamSignal");
            if (code != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_EQ(code, 0) << ApiError(m_Handle);
        std::vector<char> light(4096);
        std::vector<char> thres(4096);
        uint32_t lightLen = uint32_t(light.size());
        uint32_t thresLen = uint32_t(thres.size());
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoLight", light.data(), &lightLen), 0);
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoThreshold", thres.data(), &thresLen), 0);
        ASSERT_EQ(lightLen, 1536u);
        ASSERT_EQ(thresLen, 1536u);
        // Find the record by its first pixel, then every pixel must match.
        uint16_t first = 0;
        std::memcpy(&first, light.data(), 2);
        uint64_t record = 0;
        bool found = false;
        for (uint64_t n = 0; n < 200000 && !found; ++n) {
            found = NivoraSim::InterleavedVideoPixel(n, 1, 0) == first &&
                    NivoraSim::InterleavedVideoPixel(n, 1, 1) == uint16_t(uint8_t(light[2]) | uint8_t(light[3]) << 8);
            record = n;
        }
        ASSERT_TRUE(found);
        for (int j = 0; j < 768; ++j) {
            uint16_t l = 0;
            uint16_t t = 0;
            std::memcpy(&l, light.data() + 2 * j, 2);
            std::memcpy(&t, thres.data() + 2 * j, 2);
            ASSERT_EQ(l, NivoraSim::InterleavedVideoPixel(record, 1, j)) << j;
            ASSERT_EQ(t, NivoraSim::InterleavedVideoPixel(record, 3, j)) << j;
        }
        // One frame per record is read: the record read drops the three
        // frames before the next record and reports them.
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(ReadFrames(1, 1, raw, scaled, "Synchronization lost"));
    }
}

TEST_F(TBV8386OverTheApi, AutomaticOpenInGapModeSelectsTheGapEdge)
{
    Create();
    m_Sim.SetEntry("answer", "MEASMODE", "GAP");
    m_Sim.SetEntry("answer", "OUTDIA_ETH", "NONE");
    m_Sim.SetEntry("answer", "OUTGAP_ETH", "NONE");
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", 3), 0);
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    const std::vector<std::string> sent = m_Sim.Commands();
    const auto get = std::find(sent.begin(), sent.end(), "OUTGAP_ETH\r\n");
    ASSERT_NE(get, sent.end());
    EXPECT_NE(std::find(get, sent.end(), "OUTGAP_ETH GA\r\n"), sent.end());
}
