// libNivora.so from outside, against the simulated PRX8166 on a pty: the
// frame its output information describes, the scaling of its values, the
// command lines of its own parameters and the material table. Only the
// public header is used.
#include "Nivora.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the library purely through its C interface, by integer handle and parameter name, while a
// simulator plays the sensor. The helpers turn results and error texts into plain values. The
// fixture scripts a three-value frame, opens the driver on the pty and closes it again after each
// test. Tests then either change a scripted answer or value and watch the driver's results, or run
// a command and compare the lines the simulator received. The video test builds its own TCP
// simulator and handle, because it needs a separate data port.
std::string P8166ApiError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

int32_t P8166ApiInt(int32_t handle, const char* name)
{
    // The return code is ignored, so a parameter that cannot be read shows up as -12345 in the
    // failing comparison rather than as a plausible 0.
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double P8166ApiDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

std::string P8166ApiText(int32_t handle, const char* name)
{
    char text[65536] = {};
    // The length goes in as the buffer size and is passed by address. The buffer is large because
    // whole setup records are read through this helper as well as short names.
    uint32_t len = sizeof text;
    if (GetParameterString(handle, name, text, &len) != 0) {
        return "<missing>";
    }
    return text;
}

class PRX8166OverTheApi : public ::testing::Test {
protected:
    // Shutter, distance 1 with its intensity, on RS-422.
    void SetUp() override
    {
        // The answers must be scripted before the sensor is opened, because opening in automatic
        // mode reads the sensor's settings. ASSERT stops the set-up at the first failure, and
        // TearDown copes with a handle that is still 0.
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX8166", &error)) << error;
        m_Sim.SetEntry("answer", "OUTADD_RS422", "SHUTTER INTENSITY");
        m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "SHUTTER INTENSITY1 DIST1");
        m_Sim.SetEntry("value", "DIST1", "0");
        m_Sim.SetEntry("answer", "MEASRATE", "1");
        ASSERT_TRUE(m_Sim.StartPty());
        m_Handle = CreateSensorInstance(29);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << P8166ApiError(m_Handle);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // The next frame whose distance raw value is wanted (up to the wait limit).
    bool NextFrame(int32_t wanted, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // A frame is shutter, intensity and distance, so the distance sits at offset 2. The
        // buffers hold 64 such frames, which is 192 values.
        const int32_t per = 3;
        raw.assign(per * 64, 0);
        scaled.assign(per * 64, 0.0);
        int32_t avail = 0;
        DataAvail(m_Handle, &avail);
        for (const WaitDeadline deadline; !deadline.Passed();) {
            if (DataAvail(m_Handle, &avail) != 0) {
                ADD_FAILURE() << P8166ApiError(m_Handle);
                return false;
            }
            if (avail >= per) {
                int32_t read = 0;
                double ts = 0.0;
                // Only whole frames are taken, so the next read starts on a frame boundary again.
                // With 200 values available, 200 - 2 = 198 is capped to 192, which is still a
                // multiple of 3.
                const int32_t want = std::min<int32_t>(avail - avail % per, int32_t(raw.size()));
                if (TransferDataTS(m_Handle, raw.data(), scaled.data(), want, &read, &ts) != 0) {
                    ADD_FAILURE() << P8166ApiError(m_Handle);
                    return false;
                }
                // Frames that still carry an earlier distance are passed over, so a test can
                // change the simulated value and wait for the new one without draining old data
                // first.
                for (int32_t f = 0; f + per <= read; f += per) {
                    if (raw[size_t(f + 2)] == wanted) {
                        raw.assign(raw.begin() + f, raw.begin() + f + per);
                        scaled.assign(scaled.begin() + f, scaled.begin() + f + per);
                        return true;
                    }
                }
                // Nothing matched in this block, so the loop looks for more data at once. The
                // sleep below is reached only when less than one frame is waiting.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The line the sensor received for a command.
    std::string LineOf(const std::vector<std::string>& before)
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // The last line is returned, which is the command itself only if the driver sends nothing
        // after it. Where a follow-up query is expected, the tests index the list at the old size
        // instead.
        return all.size() > before.size() ? all.back() : std::string("<none>");
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

}  // namespace

TEST_F(PRX8166OverTheApi, OutputInformationDescribesTheFrameAndValuesScale)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P8166ApiError(m_Handle);
    ASSERT_EQ(P8166ApiInt(m_Handle, "IA_ValuesPerFrame"), 3);
    // The indices are the driver's signal numbers in frame order: 14 for the shutter time, 4 for
    // intensity 1 and 0 for distance 1.
    EXPECT_EQ(P8166ApiInt(m_Handle, "IA_Index1"), 14);
    EXPECT_EQ(P8166ApiInt(m_Handle, "IA_Index2"), 4);
    EXPECT_EQ(P8166ApiInt(m_Handle, "IA_Index3"), 0);
    EXPECT_EQ(P8166ApiText(m_Handle, "IA_Raw_Name1"), "Additional ShutterTime (raw)");
    EXPECT_EQ(P8166ApiText(m_Handle, "IA_Raw_Name2"), "Intensity1 (raw)");
    EXPECT_EQ(P8166ApiText(m_Handle, "IA_Raw_Name3"), "Distance1 (raw)");
    EXPECT_EQ(P8166ApiText(m_Handle, "IA_Scaled_Unit1"), "\xC2\xB5s");

    // Range 10 mm: 0 to 65520 span -1 % to 101 %.
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(NextFrame(0, raw, scaled));
    // The scaling is (raw * 1.02 / 65520 - 0.01) * range. Raw 0 gives -0.01 * 10 = -0.1, and raw
    // 65520 gives (1.02 - 0.01) * 10 = 10.1.
    EXPECT_NEAR(scaled[2], -0.1, 1e-9);
    m_Sim.SetEntry("value", "DIST1", "65520");
    ASSERT_TRUE(NextFrame(65520, raw, scaled));
    EXPECT_NEAR(scaled[2], 10.1, 1e-9);
    // The sensor's own error codes: 262073 is error 1.
    m_Sim.SetEntry("value", "DIST1", "262073");
    ASSERT_TRUE(NextFrame(262073, raw, scaled));
    // With IP_ScaleErrorValues set to 3 in SetUp, an error code becomes a large negative number
    // that still contains the error: -(10000000000 + 1) for error 1. The comparison is exact
    // because a double holds this integer without rounding.
    EXPECT_EQ(scaled[2], -10000000001.0);

    // Mastered values are centred on 0.
    m_Sim.SetEntry("answer", "MASTERMV", "MASTER 0.000");
    m_Sim.SetEntry("value", "DIST1", "32760");
    // The driver learns of the mastering only by asking, so the settings are read again after the
    // answer has changed. Raw 32760 is the middle of the span: unmastered it would be (0.51 -
    // 0.01) * 10 = 5.0, mastered it is 0.0.
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Get_AllParameters", "SP_Additional", 0), 0) << P8166ApiError(m_Handle);
    ASSERT_TRUE(NextFrame(32760, raw, scaled));
    EXPECT_NEAR(scaled[2], 0.0, 1e-9);
}

TEST_F(PRX8166OverTheApi, ModelParametersGoOutAsTheirKeywords)
{
    struct Case {
        const char* command;
        const char* param;
        double value;
        const char* line;
    };
    // The rate goes out with at most one decimal and without a trailing zero, so 49.14 becomes
    // 49.1 and 30.0 becomes 30. For the value count, 0 and 4294967295 are sent as the words NONE
    // and ALL. The latter does not fit an int32, which is why the table holds doubles.
    const Case kCases[] = {
        {"Set_Samplerate", "SP_Measrate", 49.14, "MEASRATE 49.1\r\n"},
        {"Set_Samplerate", "SP_Measrate", 30.0, "MEASRATE 30\r\n"},
        {"Set_Samplerate", "SP_Measrate", 0.3, "MEASRATE 0.3\r\n"},
        {"Set_MeasureValueCnt", "SP_MeasureValueCnt", 0.0, "GETVALUE NONE\r\n"},
        {"Set_MeasureValueCnt", "SP_MeasureValueCnt", 4294967295.0, "GETVALUE ALL\r\n"},
        {"Set_MeasureValueCnt", "SP_MeasureValueCnt", 1000.0, "GETVALUE 1000\r\n"},
    };
    for (const Case& c : kCases) {
        const std::vector<std::string> before = m_Sim.Commands();
        EXPECT_EQ(SetDoubleExecSCmd(m_Handle, c.command, c.param, c.value), 0) << P8166ApiError(m_Handle);
        EXPECT_EQ(LineOf(before), c.line) << c.command << " " << c.value;
    }

    std::vector<std::string> before = m_Sim.Commands();
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_MeasureMode", "SP_MeasureMode", 2), 0) << P8166ApiError(m_Handle);
    // The output information is read after it (automatic mode).
    ASSERT_GT(m_Sim.Commands().size(), before.size());
    // The command is the first line after the old ones. LineOf would return the later query for
    // the output information instead.
    EXPECT_EQ(m_Sim.Commands()[before.size()], "MEASMODE THICKNESS\r\n");

    before = m_Sim.Commands();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputVideoRaw_ETH", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputVideoCorr_ETH", 0), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_OutputVideo_ETH"), 0) << P8166ApiError(m_Handle);
    EXPECT_EQ(LineOf(before), "OUTVIDEO NONE\r\n");

    // A reset without a counter named is refused before anything is sent.
    before = m_Sim.Commands();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ResetTimestamp", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ResetMeasCounter", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ResetTriggerCounter", 0), 0);
    // All three counters are set to 0 explicitly, so the refusal comes from the driver's own
    // check. The unchanged command count below proves that the sensor was not asked.
    EXPECT_EQ(ExecSCmd(m_Handle, "Reset_Counter"), -18);
    EXPECT_NE(P8166ApiError(m_Handle).find("At least one parameter must be specified for command Reset_Counter"),
              std::string::npos);
    EXPECT_EQ(m_Sim.Commands().size(), before.size());
}

TEST_F(PRX8166OverTheApi, FactoryResetMovesTheSerialPortOnlyForAll)
{
    // Reopened at 115200 Bd; after a reset of everything the sensor runs at 691200.
    ASSERT_EQ(CloseSensor(m_Handle), 0);
    // The rate is set while the sensor is closed, so it takes effect with the next open.
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_Baudrate", 115200), 0);
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << P8166ApiError(m_Handle);
    ASSERT_EQ(m_Sim.PortBaudrate(), 115200);
    // Type 1 resets only a part and must leave the port at 115200. Type 0 resets everything, so
    // the driver has to follow the sensor to its new rate or lose the connection.
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_Default", "SP_DefaultType", 1), 0) << P8166ApiError(m_Handle);
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_Default", "SP_DefaultType", 0), 0) << P8166ApiError(m_Handle);
    // 691200 Bd nominal: the port takes the sensor's real rate, 80 MHz / 116.
    EXPECT_EQ(m_Sim.PortBaudrate(), 80000000 / 116);
}

TEST_F(PRX8166OverTheApi, MaterialTableIsReadAndWrittenIntoTheSetup)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_MaterialTable"), 0) << P8166ApiError(m_Handle);
    EXPECT_EQ(P8166ApiInt(m_Handle, "SA_MaterialTableCount"), 1) << P8166ApiText(m_Handle, "SA_MaterialTable");
    EXPECT_EQ(P8166ApiInt(m_Handle, "SA_Pos1"), 1);
    EXPECT_EQ(P8166ApiText(m_Handle, "SA_MaterialName1"), "Air");
    EXPECT_EQ(P8166ApiDouble(m_Handle, "SA_RefractiveIndex_nF1"), 1.0);
    EXPECT_EQ(P8166ApiDouble(m_Handle, "SA_RefracticeIndex_nF1"), 1.0);
    EXPECT_EQ(P8166ApiText(m_Handle, "SA_Description1"), "Default");
    EXPECT_EQ(P8166ApiDouble(m_Handle, "SA_WaveLength"), 670.0);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_MaterialInfo"), 0) << P8166ApiError(m_Handle);
    EXPECT_EQ(P8166ApiText(m_Handle, "SA_MaterialName"), "Air");
    EXPECT_EQ(P8166ApiDouble(m_Handle, "SA_RefractiveIndex_nF"), 1.0);

    std::vector<std::string> before = m_Sim.Commands();
    ASSERT_EQ(SetParameterString(m_Handle, "SP_MaterialName", " Glass "), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "Window"), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_RefracticeIndex_nF", 1.33), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Edit_Material"), 0) << P8166ApiError(m_Handle);
    // The name is trimmed before it is quoted, and the index is written with six decimals, so 1.33
    // goes out as 1.330000.
    EXPECT_EQ(LineOf(before), "MATERIALEDIT \"Glass\" \"Window\" 1.330000\r\n");

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_IncludeAdditionalParameters", 1), 0);
    // Settings the simulator does not answer leave a warning (-26), not a failure.
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    ASSERT_TRUE(r == 0 || r == -26) << P8166ApiError(m_Handle);
    const std::string text = P8166ApiText(m_Handle, "SA_SetupRecord");
    const size_t at = text.find("\r\n# Material Table\r\n");
    ASSERT_NE(at, std::string::npos) << text;
    // Both searches start at the heading, so a match elsewhere in the record does not count. The
    // section clears the table and then holds exactly one Edit_Material, as the second search from
    // edit + 1 must find nothing.
    EXPECT_NE(text.find("Clear_MaterialTable", at), std::string::npos);
    const size_t edit = text.find("Edit_Material", at);
    ASSERT_NE(edit, std::string::npos) << text;
    EXPECT_EQ(text.find("Edit_Material", edit + 1), std::string::npos);
}

TEST_F(PRX8166OverTheApi, MeasureModeChangeReadsTheOutputsAgain)
{
    // Thickness: the output information of the data interface follows.
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "SHUTTER DIST1 DIST2");
    size_t before = m_Sim.Commands().size();
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_MeasureMode", "SP_MeasureMode", 2), 0) << P8166ApiError(m_Handle);
    std::vector<std::string> all = m_Sim.Commands();
    // The exact count matters: one line for the command and one for the query. Any extra query in
    // automatic mode would fail here.
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], "MEASMODE THICKNESS\r\n");
    EXPECT_EQ(all[before + 1], "GETOUTINFO_RS422\r\n");
    // The frame had three values before as well, so the count alone would not show that the
    // outputs were read again. The text of the automatic setup does.
    EXPECT_NE(P8166ApiText(m_Handle, "SA_AutomaticSetupNivora").find("SHUTTER DIST1 DIST2"), std::string::npos)
        << P8166ApiText(m_Handle, "SA_AutomaticSetupNivora");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P8166ApiError(m_Handle);
    EXPECT_EQ(P8166ApiInt(m_Handle, "IA_ValuesPerFrame"), 3);

    // Video: the video output is read as well.
    m_Sim.SetEntry("answer", "OUTVIDEO", "RAW");
    before = m_Sim.Commands().size();
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_MeasureMode", "SP_MeasureMode", 3), 0) << P8166ApiError(m_Handle);
    all = m_Sim.Commands();
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(all[before], "MEASMODE VIDEO\r\n");
    EXPECT_EQ(all[before + 1], "GETOUTINFO_RS422\r\n");
    EXPECT_EQ(all[before + 2], "OUTVIDEO\r\n");
    const std::string automatic = P8166ApiText(m_Handle, "SA_AutomaticSetupNivora");
    EXPECT_NE(automatic.find("RAW"), std::string::npos) << automatic;
}

// Over TCP/IP: video packets on the data port, whose header turns the raw
// video signal and the video mode on, are read back with Get_Video.
TEST(PRX8166VideoOverTcp, VideoPacketsAreReadWithGetVideo)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX8166", &error)) << error;
    sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    sim.SetEntry("answer", "GETOUTINFO_ETH", "DIST1");
    sim.SetEntry("answer", "GETVIDEO", "");
    sim.SetEntry("stream", "connection", "data");
    sim.SetEntry("stream", "start", "off");
    sim.SetEntry("stream", "rate", "0");
    ASSERT_TRUE(sim.StartTcp());
    // The data port is known only once the simulator runs, so this answer is added after StartTcp
    // and before the open that reads it.
    sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    const int32_t handle = CreateSensorInstance(29);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(SetParameterDouble(handle, "CP_BaseLevelTimeout", 2000.0), 0);
    ASSERT_EQ(SetParameterInt(handle, "IP_RemotePort", sim.TcpPort()), 0);
    ASSERT_EQ(SetParameterInt(handle, "IP_DataPort", sim.DataTcpPort()), 0);
    ASSERT_EQ(OpenSensorTCPIP(handle, "127.0.0.1"), 0) << P8166ApiError(handle);
    // The driver connects to the data port as a client. Packets are sent only after that
    // connection stands.
    ASSERT_TRUE(WaitUntil([&] { return sim.DataPeer(); }));

    // 512 pixels of 2 bytes (measuring rate below 49 kHz), two per word.
    auto packet = [](uint32_t counter, uint16_t first) {
        std::vector<int32_t> words;
        for (int j = 0; j < 512; j += 2) {
            // The earlier pixel goes into the low half of the word: 100 and 101 become 100 + 101 *
            // 65536 = 6619236. On a little-endian host the bytes then lie in pixel order, which
            // the memcpy further down relies on.
            words.push_back(int32_t(uint32_t(uint16_t(first + j)) | uint32_t(uint16_t(first + j + 1)) << 16));
        }
        std::string p = NivoraSim::EthernetPacket(2, counter, words, 256, {1u, 0u});
        // EthernetPacket builds a measurement packet. Replacing its first four bytes marks it as a
        // video packet.
        p.replace(0, 4, "EDIV");
        return p;
    };
    ASSERT_TRUE(sim.SendData(packet(1, 100)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(sim.SendData(packet(2, 300)));

    const size_t before = sim.Commands().size();
    ASSERT_EQ(ExecSCmd(handle, "Get_Video"), 0) << P8166ApiError(handle);
    ASSERT_GT(sim.Commands().size(), before);
    EXPECT_EQ(sim.Commands()[before], "GETVIDEO\r\n");
    std::vector<char> bytes(4096);
    uint32_t length = uint32_t(bytes.size());
    ASSERT_EQ(GetParameterBinary(handle, "SA_VideoRaw", bytes.data(), &length), 0) << P8166ApiError(handle);
    // 512 pixels of 2 bytes make 1024 bytes, so exactly one block is returned although two were
    // sent.
    ASSERT_EQ(length, 1024u);
    std::vector<uint16_t> pixels(512);
    std::memcpy(pixels.data(), bytes.data(), 1024);
    // The first stored block comes first; a packet with the header's
    // selection change is no measurement frame.
    const uint16_t first = pixels[0];
    // Either block is accepted, but the ramp must be unbroken: starting at 300, the last pixel is
    // 811. A mixture of both packets would fail.
    EXPECT_TRUE(first == 100 || first == 300) << first;
    for (int j = 0; j < 512; ++j) {
        ASSERT_EQ(pixels[size_t(j)], uint16_t(first + j)) << j;
    }
    ASSERT_EQ(ExecSCmd(handle, "Get_TransmittedDataInfo"), 0) << P8166ApiError(handle);
    // Video mode carries no measured values, so the frame is empty.
    EXPECT_EQ(P8166ApiInt(handle, "IA_ValuesPerFrame"), 0);
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
}
