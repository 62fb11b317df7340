// libNivora.so from outside, against the simulated PRX3366: the RS-422
// frame of every output on a pty, value scaling and the sensor's error
// codes, the model's command lines and refusals, the statistic table read
// again in automatic mode, and "DATA" packets over loopback TCP/IP. Only the
// public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The order of the words is the order of the values in a frame: DIST1 is the ninth of twelve, so
// it sits in slot 8 counted from 0. The blank that ends the first literal keeps the two joined
// literals from running two words together.
const char* const kP3366AllRs422 =
    "SHUTTER MEASRATE TIMESTAMP_HI TIMESTAMP_LO COUNTER STATE UNLIN INTENSITY DIST1 TRIGGEREVENTCOUNTER "
    "TRIGGERVALUECOUNTER TEMPERATURE";

// The buffer starts zeroed, so the result is an empty string if GetError writes nothing. Its
// return code is ignored because the text only feeds failure messages and text searches.
std::string P3366ApiError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The return code is dropped on purpose of the start value: if the read writes nothing, -12345
// comes back. Starting from 0 would hide a failed read, since 0 is the expected index of DIST1.
int32_t P3366ApiInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

// len goes in as the size of the buffer. A failed read gives "<missing>", which keeps it apart
// from a parameter that holds an empty text.
std::string P3366ApiText(int32_t handle, const char* name)
{
    char text[65536] = {};
    uint32_t len = sizeof text;
    if (GetParameterString(handle, name, text, &len) != 0) {
        return "<missing>";
    }
    return text;
}

}  // namespace

class PRX3366OverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX3366", &error)) << error;
    }
    // GoogleTest calls this even when SetUp or the test body stopped at a fatal failure, so
    // m_Handle may still be 0 and is checked first. The sensor is closed before it is released,
    // and both happen while the simulator is still there to talk to.
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Puts the same words behind the output selection and behind the GETOUTINFO query of that
    // interface, so the two answers agree. The tests call it before opening the sensor.
    void Select(const std::string& words, bool ethernet)
    {
        const char* key = ethernet ? "OUT_ETH" : "OUT_RS422";
        m_Sim.SetEntry("answer", key, words);
        m_Sim.SetEntry("answer", ethernet ? "GETOUTINFO_ETH" : "GETOUTINFO_RS422", words);
    }

    // Returns void because the ASSERT_ macros leave with a plain return. Such a failure ends this
    // helper, not the calling test. The parameters go in between creating the instance and opening
    // the port, and the large negative values expected for error codes are read with
    // IP_ScaleErrorValues set here.
    void OpenPty(int32_t automaticMode)
    {
        ASSERT_TRUE(m_Sim.StartPty());
        m_Handle = CreateSensorInstance(71);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", automaticMode), 0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << P3366ApiError(m_Handle);
    }

    // The next frame of per values whose value at slot is wanted (up to the wait limit).
    bool NextFrame(int32_t per, int32_t slot, int32_t wanted, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // Room for 64 whole frames. The raw and scaled buffers must have the same size, as one
        // count is passed for both.
        std::vector<int32_t> r(size_t(per) * 64);
        std::vector<double> s(r.size());
        for (const WaitDeadline deadline; !deadline.Passed();) {
            int32_t avail = 0;
            if (DataAvail(m_Handle, &avail) != 0) {
                // ADD_FAILURE records the error and lets the function return false; an ASSERT_
                // macro would not compile in a function that returns bool.
                ADD_FAILURE() << P3366ApiError(m_Handle);
                return false;
            }
            if (avail >= per) {
                int32_t read = 0;
                double ts = 0.0;
                // Takes whole frames only, so that slot keeps meaning the same output from one
                // read to the next. With per 12, 30 available values give 24, and 1000 give 996,
                // which the buffer cuts to 768, again a multiple of 12.
                const int32_t want = std::min<int32_t>(avail - avail % per, int32_t(r.size()));
                if (TransferDataTS(m_Handle, r.data(), s.data(), want, &read, &ts) != 0) {
                    ADD_FAILURE() << P3366ApiError(m_Handle);
                    return false;
                }
                for (int32_t f = 0; f + per <= read; f += per) {
                    // Frames with another value in the slot are passed over. A test can therefore
                    // change the simulated value and wait for it, although frames with the old
                    // value are still queued.
                    if (r[size_t(f + slot)] == wanted) {
                        raw.assign(r.begin() + f, r.begin() + f + per);
                        scaled.assign(s.begin() + f, s.begin() + f + per);
                        return true;
                    }
                }
                // After a block without a match the next read follows at once, so a backlog is
                // worked off without the pause below.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string LastLine(size_t before)
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return all.size() > before ? all.back() : std::string("<none>");
    }

    NivoraSim::AsciiSensorSim m_Sim;
    // 0 means that no instance was created; TearDown relies on it.
    int32_t m_Handle = 0;
};

TEST_F(PRX3366OverTheApi, EveryRs422OutputInTheSensorsOrder)
{
    Select(kP3366AllRs422, false);
    m_Sim.SetEntry("value", "DIST1", "98232");
    OpenPty(1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P3366ApiError(m_Handle);
    ASSERT_EQ(P3366ApiInt(m_Handle, "IA_ValuesPerFrame"), 12);
    // One index per word of kP3366AllRs422, in the same order: SHUTTER is 18, MEASRATE 20, and
    // DIST1, the ninth, is 0. The parameter names count from 1, hence n - 1 below.
    const int32_t kOrder[] = {18, 20, 23, 22, 19, 24, 14, 4, 0, 26, 27, 25};
    for (int32_t n = 1; n <= 12; ++n) {
        EXPECT_EQ(P3366ApiInt(m_Handle, ("IA_Index" + std::to_string(n)).c_str()), kOrder[n - 1]) << n;
    }
    EXPECT_EQ(P3366ApiText(m_Handle, "IA_Raw_Name9"), "Distance1 (raw)");
    EXPECT_EQ(P3366ApiText(m_Handle, "IA_Scaled_Name6"), "Additional State");
    EXPECT_EQ(P3366ApiText(m_Handle, "IA_Scaled_Unit9"), "mm");

    // 10 mm range: raw 98232 is 0 mm; the sensor's error codes replace
    // values beyond the range.
    struct Case {
        const char* raw;
        int32_t value;
        double scaled;
    };
    // Neighbouring raw values must stay distinct after scaling: 262080 gives -10000000008 and
    // 262079 gives -10000000000.
    const Case kCases[] = {{"98232", 98232, 0.0}, {"262080", 262080, -10000000008.0}, {"262079", 262079, -1e10}};
    for (const Case& c : kCases) {
        m_Sim.SetEntry("value", "DIST1", c.raw);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(NextFrame(12, 8, c.value, raw, scaled)) << c.raw;
        // Doubles near 1e10 lie about 2e-6 apart, so for the two error values this tolerance
        // amounts to an exact match.
        EXPECT_NEAR(scaled[8], c.scaled, 1e-9) << c.raw;
    }
}

TEST_F(PRX3366OverTheApi, StatisticValuesFollowTheTable)
{
    // Three words make three values per frame. DIST1_MIN is the second, which makes it IA_Index2
    // but slot 1 in NextFrame.
    Select("DIST1 DIST1_MIN DIST1_MAX", false);
    m_Sim.SetEntry("value", "DIST1_MIN", "98232");
    OpenPty(1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P3366ApiError(m_Handle);
    ASSERT_EQ(P3366ApiInt(m_Handle, "IA_ValuesPerFrame"), 3);
    EXPECT_EQ(P3366ApiInt(m_Handle, "IA_Index2"), 38);
    EXPECT_EQ(P3366ApiInt(m_Handle, "IA_Index3"), 40);
    // The number after Stat counts the statistic values by themselves, so the second value of the
    // frame is Stat1.
    EXPECT_EQ(P3366ApiText(m_Handle, "IA_Raw_Name2"), "Stat1 (DIST1_MIN) (raw)");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(NextFrame(3, 1, 98232, raw, scaled));
    // Raw 98232 gives 0 mm here as it does for DIST1, so the statistic value is scaled like the
    // distance it comes from.
    EXPECT_NEAR(scaled[1], 0.0, 1e-9);
}

TEST_F(PRX3366OverTheApi, ModelLinesAndRefusals)
{
    // With automatic mode 0 the Set command checked below adds exactly one line, and LastLine then
    // sees the command itself rather than a query that follows it.
    OpenPty(0);
    struct Case {
        const char* command;
        const char* param;
        double value;
        const char* line;
    };
    // The numbers lose their trailing zeros: 4.0 goes out as 4, and 25.04 is first cut to one
    // decimal, 25.0, and then goes out as 25.
    const Case kCases[] = {
        {"Set_Samplerate", "SP_Measrate", 2.5, "MEASRATE 2.5\r\n"},
        {"Set_Samplerate", "SP_Measrate", 4.0, "MEASRATE 4\r\n"},
        {"Set_ShutterTime", "SP_ShutterTime", 25.04, "SHUTTER 25\r\n"},
    };
    for (const Case& c : kCases) {
        const size_t before = m_Sim.Commands().size();
        EXPECT_EQ(SetDoubleExecSCmd(m_Handle, c.command, c.param, c.value), 0) << P3366ApiError(m_Handle);
        EXPECT_EQ(LastLine(before), c.line) << c.command << " " << c.value;
    }
    size_t before = m_Sim.Commands().size();
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_TriggerCount", "SP_TriggerCount", 16383), 0) << P3366ApiError(m_Handle);
    EXPECT_EQ(LastLine(before), "TRIGGERCOUNT INFINITE\r\n");

    before = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticDepth", 0), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_StatisticSignal"), 0) << P3366ApiError(m_Handle);
    EXPECT_EQ(LastLine(before), "STATISTICSIGNAL DIST1 NONE\r\n");
    // Automatic mode 0: nothing follows.
    EXPECT_EQ(m_Sim.Commands().size(), before + 1);

    // Refused before anything goes out.
    struct Refusal {
        const char* command;
        const char* param;
        int32_t value;
        int32_t code;
        const char* text;
    };
    // Code -18 is a value that was given but is not accepted, -25 a parameter that counts as
    // absent. A signal index of -1 falls in the second group, and the message then names
    // SP_StatisticSignalName, not the parameter that was set.
    const Refusal kRefusals[] = {
        {"Set_AnalogRange", "SP_AnalogRange", 3, -18, "Parameter 'SP_AnalogRange' (3) is invalid!"},
        {"Reset_StatisticSignal", "SP_StatisticSignal", -1, -25, "Parameter 'SP_StatisticSignalName' is missing!"},
        {"Set_SyncMode", "SP_SyncMode", 6, -18, "SP_SyncMode"},
    };
    for (const Refusal& r : kRefusals) {
        before = m_Sim.Commands().size();
        EXPECT_EQ(SetIntExecSCmd(m_Handle, r.command, r.param, r.value), r.code) << r.command;
        EXPECT_NE(P3366ApiError(m_Handle).find(r.text), std::string::npos) << P3366ApiError(m_Handle);
        // An unchanged command count shows that the refusal came before anything was sent.
        EXPECT_EQ(m_Sim.Commands().size(), before) << r.command;
    }
}

TEST_F(PRX3366OverTheApi, AutomaticModeReadsTheStatisticTableAgain)
{
    OpenPty(1);
    // Counted after opening, so the commands sent while the port was opened stay out of the
    // comparison.
    const size_t before = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticDepth", 16385), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_StatisticSignal"), 0) << P3366ApiError(m_Handle);
    const std::vector<std::string> all = m_Sim.Commands();
    // Must be fatal, because the next two checks index the vector. More lines than these two are
    // allowed to follow.
    ASSERT_GE(all.size(), before + 2);
    EXPECT_EQ(all[before], "STATISTICSIGNAL DIST1 INFINITE\r\n");
    EXPECT_EQ(all[before + 1], "STATISTICSIGNAL\r\n");
    // The table read again holds what the line set.
    EXPECT_NE(P3366ApiText(m_Handle, "SA_AutomaticSetupNivora").find("STATISTICSIGNAL DIST1 INFINITE"),
              std::string::npos)
        << P3366ApiText(m_Handle, "SA_AutomaticSetupNivora");
}

TEST_F(PRX3366OverTheApi, DataPacketsOverTcp)
{
    m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    Select("COUNTER DIST1", true);
    m_Sim.SetEntry("stream", "outputs", "OUT_ETH");
    m_Sim.SetEntry("stream", "enable", "OUTPUT ETHERNET");
    m_Sim.SetEntry("stream", "connection", "data");
    m_Sim.SetEntry("value", "DIST1", "1500000");
    ASSERT_TRUE(m_Sim.StartTcp());
    ASSERT_NE(m_Sim.DataTcpPort(), 0);
    // The answer has to name the data port, which is read from the simulator after StartTcp, so
    // this entry cannot be set with the others above.
    m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
    m_Handle = CreateSensorInstance(71);
    ASSERT_GT(m_Handle, 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", m_Sim.TcpPort()), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_DataPort", m_Sim.DataTcpPort()), 0);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << P3366ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P3366ApiError(m_Handle);
    ASSERT_EQ(P3366ApiInt(m_Handle, "IA_ValuesPerFrame"), 2);
    EXPECT_EQ(P3366ApiInt(m_Handle, "IA_Index1"), 19);
    EXPECT_EQ(P3366ApiInt(m_Handle, "IA_Index2"), 0);
    EXPECT_EQ(P3366ApiText(m_Handle, "IA_Raw_Unit2"), "nm");

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(NextFrame(2, 1, 1500000, raw, scaled));
    // The raw value is in nm and the scaled one in mm: 1500000 becomes 1.5. Over RS-422 the same
    // output uses another raw scale, where 98232 is 0 mm.
    EXPECT_NEAR(scaled[1], 1.5, 1e-12);
    // Consecutive counters: no frame lost on the way.
    ASSERT_TRUE(NextFrame(2, 1, 1500000, raw, scaled));
    // Still fits a signed 32-bit value, whose maximum is 2147483647. It scales to the same number
    // as raw 262080 does over RS-422.
    m_Sim.SetEntry("value", "DIST1", "2147483400");
    ASSERT_TRUE(NextFrame(2, 1, 2147483400, raw, scaled));
    EXPECT_EQ(scaled[1], -10000000008.0);
}

// What a Set sends the record then holds, and loading the record saved
// before the changes brings each of them back; the table lines it replays
// are answered with their echo.
TEST_F(PRX3366OverTheApi, SetupRecordHoldsWhatWasSetAndLoadsBack)
{
    OpenPty(0);
    // Clears the parameters first, so nothing left from the previous command goes along with this
    // one. A line that SetParameters rejects is returned as the error and never executed.
    const auto run = [this](const char* line) {
        ClearAllParameters(m_Handle);
        const int32_t r = SetParameters(m_Handle, line);
        return r != 0 ? r : SensorCommand(m_Handle);
    };
    const auto record = [this, &run] {
        // EXPECT_ rather than ASSERT_, since the lambda returns a string and has to reach its
        // return statement.
        EXPECT_EQ(run("S_Command=Get_Setup"), 0) << P3366ApiError(m_Handle);
        const std::string r = P3366ApiText(m_Handle, "SA_SetupRecord");
        EXPECT_EQ(r.find("!!ERROR!!"), std::string::npos) << r;
        return r;
    };
    // Each text serves twice, as the command to run and as the line looked for in the record, so
    // quotes, blanks and number format must match what the record writes.
    const char* const changes[] = {
        "S_Command=\"Set_SoftwareTrigger\" SP_SoftwareTriggerMode=1",
        "S_Command=\"Set_MultiFunctionInputLevel\" SP_MultiFunctionInputLevel=0",
        "S_Command=\"Set_ChartType\" SP_ChartType=1",
        "S_Command=\"Set_MeasurePeak\" SP_MeasurePeak=3",
        "S_Command=\"Set_ErrorHysteresis2\" SP_ErrorHysteresis2=0.25",
        "S_Command=\"Set_InitialMeasureSetting\" SP_Automatic=0 SP_InitialName=\"Fine\"",
    };
    const std::string saved = record();
    ASSERT_NE(saved.find("S_Command=\"Set_Computation\""), std::string::npos) << saved;
    for (const char* change : changes) {
        // The change must not be in the first record, or finding it later would prove nothing. The
        // line end in the search stops a longer value from matching, such as 0.255 for 0.25.
        EXPECT_EQ(saved.find(std::string(change) + "\r\n"), std::string::npos) << change;
        EXPECT_EQ(run(change), 0) << change << ": " << P3366ApiError(m_Handle);
    }
    const std::string changed = record();
    for (const char* change : changes) {
        EXPECT_NE(changed.find(std::string(change) + "\r\n"), std::string::npos) << change << "\n" << changed;
    }
    ClearAllParameters(m_Handle);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", saved.c_str()), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Setup"), 0) << P3366ApiError(m_Handle);
    const std::string loaded = record();
    // Compares everything from the first line break on, which leaves the first line of each record
    // out. A record without a line break makes substr throw, and the test fails.
    EXPECT_EQ(loaded.substr(loaded.find('\n')), saved.substr(saved.find('\n')));
}
