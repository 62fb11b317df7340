// libNivora.so from outside, against the simulated PRX4766 and PRX4536 on a
// pty: the lines the twins build differently, the frame order of their
// outputs, distance scaling and error codes, their error texts, baud rate
// and stored measure settings in a setup record. Only the public header.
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

// Reading the error takes it from the library, so one failure can be read once. In the assertions
// it mostly stands in the streamed message, which gtest evaluates only when the check fails.
std::string P47ApiError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The status of the call is dropped on purpose of the sentinel: if the library leaves v alone, the
// caller compares against -12345 and the check fails with a number that is easy to recognise.
int32_t P47ApiInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double P47ApiDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

// The buffer is static because 256 KB is much for a stack frame and a setup record is long; the
// returned string is a copy, so a later call does not change it. len carries the capacity into the
// call. A failed read gives "<missing>", which differs from an empty value.
std::string P47ApiText(int32_t handle, const char* name)
{
    static char text[262144];
    uint32_t len = sizeof text;
    if (GetParameterString(handle, name, text, &len) != 0) {
        return "<missing>";
    }
    return std::string(text);
}

// One twin as a test parameter: name selects the simulator's model and becomes the test's suffix,
// type is the number CreateSensorInstance takes (58 for the PRX4766, 51 for the PRX4536).
struct P47Model {
    const char* name;
    int32_t type;
};

// The model's name in the test list, not the struct's bytes (a pointer).
void PrintTo(const P47Model& m, std::ostream* os)
{
    *os << m.name;
}

}  // namespace

class PRX4766OverTheApi : public ::testing::TestWithParam<P47Model> {
protected:
    // Only the model is loaded here. The pty starts in OpenPty, so a test can still change the
    // simulator's answers before the driver connects.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(GetParam().name, &error)) << error;
    }
    // The driver closes its port while the simulator still runs, and the instance is closed before
    // it is released. A handle of 0 means that no instance was made, as in a skipped test.
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }
    bool Is4766() const { return GetParam().type == 58; }

    // Sets the selection in both answers that report it, so that they agree. In the information
    // answer the PRX4536 names the intensity INTENSITY1: "DIST1 INTENSITY TIMESTAMP_LO" becomes
    // "DIST1 INTENSITY1 TIMESTAMP_LO" there, while the PRX4766 gets the words unchanged.
    void Select(const std::string& words)
    {
        m_Sim.SetEntry("answer", "OUT_RS422", words);
        std::string info = words;
        if (!Is4766()) {
            const size_t at = info.find("INTENSITY");
            if (at != std::string::npos) {
                // 9 is the length of "INTENSITY", so the digit lands directly behind the word.
                info.insert(at + 9, "1");
            }
        }
        m_Sim.SetEntry("answer", "GETOUTINFO_RS422", info);
    }

    // Brings the link up in a fixed order: pty, instance, parameters, open. The port path is asked
    // for only after the pty has started, and the parameters are in place before the driver talks
    // to the sensor.
    void OpenPty(int32_t automaticMode)
    {
        ASSERT_TRUE(m_Sim.StartPty());
        m_Handle = CreateSensorInstance(GetParam().type);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        // The error values the frame test expects, such as -10000000003 for raw 262075, are read
        // under this setting.
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", automaticMode), 0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << P47ApiError(m_Handle);
    }

    // The next frame of per values whose value at slot is wanted (up to the wait limit).
    bool NextFrame(int32_t per, int32_t slot, int32_t wanted, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // Room for 64 frames; the scaled buffer has the same size because one transfer fills both
        // in parallel.
        std::vector<int32_t> r(size_t(per) * 64);
        std::vector<double> s(r.size());
        for (const WaitDeadline deadline; !deadline.Passed();) {
            int32_t avail = 0;
            if (DataAvail(m_Handle, &avail) != 0) {
                ADD_FAILURE() << P47ApiError(m_Handle);
                return false;
            }
            if (avail >= per) {
                int32_t read = 0;
                double ts = 0.0;
                // Asks for whole frames only, so the next read starts on a frame boundary again.
                // With 4 values per frame and 10 available, 8 are read and 2 stay queued. The cap
                // is itself a multiple of per.
                const int32_t want = std::min<int32_t>(avail - avail % per, int32_t(r.size()));
                if (TransferDataTS(m_Handle, r.data(), s.data(), want, &read, &ts) != 0) {
                    ADD_FAILURE() << P47ApiError(m_Handle);
                    return false;
                }
                for (int32_t f = 0; f + per <= read; f += per) {
                    // Frames sent before the simulator's value was changed may still be queued;
                    // they are passed over until the wanted raw value turns up. Frames behind the
                    // match in the same block are dropped.
                    if (r[size_t(f + slot)] == wanted) {
                        raw.assign(r.begin() + f, r.begin() + f + per);
                        scaled.assign(s.begin() + f, s.begin() + f + per);
                        return true;
                    }
                }
                // After a block without a match the queue is asked again at once; the pause below
                // is for the case that less than one frame is waiting.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Running out of time records no failure here, so the caller has to assert on the result.
        return false;
    }

    std::string LastLine(size_t before)
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return all.size() > before ? all.back() : std::string("<none>");
    }

    NivoraSim::AsciiSensorSim m_Sim;
    // 0 until OpenPty has made an instance; TearDown relies on it.
    int32_t m_Handle = 0;
};

INSTANTIATE_TEST_SUITE_P(Twins, PRX4766OverTheApi, ::testing::Values(P47Model{"PRX4766", 58}, P47Model{"PRX4536", 51}),
                         [](const ::testing::TestParamInfo<P47Model>& info) { return std::string(info.param.name); });

TEST_P(PRX4766OverTheApi, LinesTheTwinsBuildDifferently)
{
    OpenPty(0);
    struct Case {
        const char* command;
        const char* param;
        double value;
        bool isInt;
        const char* line4766;  // null: refused
        const char* line4536;
        int32_t refusal;
    };
    // The twins differ in number format and in the power levels they take: 2.5 is sent as "2.5" by
    // the PRX4766 and as "2.500" by the PRX4536, and power 3 is MEDIUM on the first but refused
    // with -18 on the second. The last three rows check lines that are the same on both.
    const Case kCases[] = {
        {"Set_Samplerate", "SP_Measrate", 2.5, false, "MEASRATE 2.5\r\n", "MEASRATE 2.500\r\n", 0},
        {"Set_ShutterTime", "SP_ShutterTime", 100.0, false, "SHUTTER 100\r\n", "SHUTTER 100.0\r\n", 0},
        {"Set_LaserPower", "SP_LaserPower", 3, true, "LASERPOW MEDIUM\r\n", nullptr, -18},
        {"Set_LaserPower", "SP_LaserPower", 1, true, "LASERPOW OFF\r\n", "LASERPOW OFF\r\n", 0},
        {"Set_TriggerCount", "SP_TriggerCount", 16383, true, "TRIGGERCOUNT INFINITE\r\n", "TRIGGERCOUNT INFINITE\r\n",
         0},
        {"Set_SyncMode", "SP_SyncMode", 5, true, "SYNC MASTER_ALT\r\n", "SYNC MASTER_ALT\r\n", 0},
    };
    for (const Case& c : kCases) {
        const char* line = Is4766() ? c.line4766 : c.line4536;
        const size_t before = m_Sim.Commands().size();
        // Integer parameters share the double column of the table; values such as 16383 are exact
        // in a double, so the cast back loses nothing.
        const int32_t r = c.isInt ? SetIntExecSCmd(m_Handle, c.command, c.param, int32_t(c.value))
                                  : SetDoubleExecSCmd(m_Handle, c.command, c.param, c.value);
        if (line) {
            EXPECT_EQ(r, 0) << c.command << ": " << P47ApiError(m_Handle);
            EXPECT_EQ(LastLine(before), line) << c.command << " " << c.value;
        } else {
            EXPECT_EQ(r, c.refusal) << c.command;
            // An unchanged command count shows that the refusal came from the driver and not from
            // an answer of the sensor.
            EXPECT_EQ(m_Sim.Commands().size(), before) << c.command << " reached the sensor";
        }
    }

    // Get_Master: the keyword alone on the PRX4766, a required target on the PRX4536.
    size_t before = m_Sim.Commands().size();
    const int32_t master = ExecSCmd(m_Handle, "Get_Master");
    if (Is4766()) {
        EXPECT_EQ(master, 0) << P47ApiError(m_Handle);
        EXPECT_EQ(LastLine(before), "MASTER\r\n");
    } else {
        EXPECT_EQ(master, -25);
        EXPECT_NE(P47ApiError(m_Handle).find("Parameter 'SP_Master' is missing!"), std::string::npos)
            << P47ApiError(m_Handle);
        EXPECT_EQ(m_Sim.Commands().size(), before);
    }
    before = m_Sim.Commands().size();
    // Signal 0 becomes DIST1 and action 1 becomes SET in the line. The command test covers the
    // opposite pair, signal 1 and action 0, which gives "MASTER ALL RESET".
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_MasterSignal", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_MasterAction", 1), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Exec_Master"), 0) << P47ApiError(m_Handle);
    EXPECT_EQ(LastLine(before), "MASTER DIST1 SET\r\n");

    // An output list with nothing selected never reaches the sensor.
    before = m_Sim.Commands().size();
    // With this check set to 0, one flag given as 0 is enough to reach the point where the list
    // turns out empty. The refusal is then -18, not the -25 of a missing parameter.
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_MultiParamObligatory", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputDistance1_RS422", 0), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_Output_RS422"), -18);
    EXPECT_NE(P47ApiError(m_Handle).find("At least one parameter must be specified for command Set_Output_RS422"),
              std::string::npos)
        << P47ApiError(m_Handle);
    EXPECT_EQ(m_Sim.Commands().size(), before);

    // The error numbers the twins know.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << P47ApiError(m_Handle);
    // The list has no entry for -1, -2 or -7. This matches the scaling, where raw 262079, number
    // 7, gives the plain -1e10.
    EXPECT_EQ(P47ApiText(m_Handle, "SA_SensorErrorValueText"),
              "0: Unknown sensor error value\r\n-3: Too much data for selected baudrate\r\n-4: No peak detected\r\n"
              "-5: Peak is located in front of the measuring range\r\n-6: Peak is located after the measuring "
              "range\r\n-8: Measurement cannot be evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is "
              "off\r\n");
}

TEST_P(PRX4766OverTheApi, FrameOrderScalingAndErrorCodes)
{
    // The selection and its values are set before the port opens, so the driver finds them from
    // its first question on.
    Select("DIST1 INTENSITY TIMESTAMP_LO TIMESTAMP_HI");
    m_Sim.SetEntry("value", "DIST1", "98232");
    m_Sim.SetEntry("value", "TIMESTAMP_LO", "500");
    m_Sim.SetEntry("value", "TIMESTAMP_HI", "1");
    OpenPty(1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << P47ApiError(m_Handle);
    ASSERT_EQ(P47ApiInt(m_Handle, "IA_ValuesPerFrame"), 4);
    // Signal numbers by frame position: 5 and 6 are the low and high time stamp, 1 is the
    // intensity, 0 the distance. The PRX4766 sends the distance last, the PRX4536 sends intensity
    // and distance first.
    const std::vector<int32_t> order = Is4766() ? std::vector<int32_t>{5, 6, 1, 0} : std::vector<int32_t>{1, 0, 5, 6};
    for (int32_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(P47ApiInt(m_Handle, ("IA_Index" + std::to_string(n)).c_str()), order[size_t(n - 1)]) << n;
    }
    // Slots count from 0 as in the data buffers, while the numbered parameter names count from 1,
    // hence the + 1 in the names below. Distance is slot 3 on the PRX4766 and therefore
    // IA_Raw_Name4.
    const int32_t dist = Is4766() ? 3 : 1;
    const int32_t lo = Is4766() ? 0 : 2;
    EXPECT_EQ(P47ApiText(m_Handle, ("IA_Raw_Name" + std::to_string(dist + 1)).c_str()), "Distance1 (raw)");
    EXPECT_EQ(P47ApiText(m_Handle, ("IA_Scaled_Unit" + std::to_string(lo + 1)).c_str()), "s");
    // The upper end of the range belongs to raw 262000: 163768 counts times 10 / 65536 is about
    // 24.99 mm, on both twins.
    EXPECT_EQ(P47ApiDouble(m_Handle, ("IA_Scaled_RangeMax" + std::to_string(dist + 1)).c_str()),
              (262000.0 - 98232.0) * 10.0 / 65536.0);

    // 10 mm range: raw 98232 is 0 mm, 65536 counts are the range; the
    // sensor's error numbers 3 and 7; a raw value above the PRX4766's
    // distance range and below its error codes is no measurement there.
    struct Case {
        int32_t raw;
        double scaled4766;
        double scaled4536;
    };
    // Raw 163768 lies 65536 counts above 98232 and so is 10 mm. Error numbers are the raw value
    // less 262072: 262075 is 3 and 262079 is 7. Raw 240000 is about 21.63 mm on the PRX4536 and no
    // measurement on the PRX4766.
    const Case kCases[] = {
        {98232, 0.0, 0.0},
        {163768, 10.0, 10.0},
        {262075, -10000000003.0, -10000000003.0},
        {262079, -1e10, -1e10},
        {240000, -1e10, (240000 - 98232) * 10.0 / 65536.0},
    };
    for (const Case& c : kCases) {
        // The value changes while frames are already streaming, which is why NextFrame searches
        // for it instead of taking the first frame.
        m_Sim.SetEntry("value", "DIST1", std::to_string(c.raw));
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(NextFrame(4, dist, c.raw, raw, scaled)) << c.raw;
        // Near 1e10 neighbouring doubles lie about 2e-6 apart, so for the error values this
        // tolerance demands the exact number.
        EXPECT_NEAR(scaled[size_t(dist)], Is4766() ? c.scaled4766 : c.scaled4536, 1e-9) << c.raw;
        // The two parts of the sensor's time stamp: 500 us and one unit of 65536 us.
        EXPECT_NEAR(scaled[size_t(lo)], 0.0005, 1e-12);
        EXPECT_NEAR(scaled[size_t(lo + 1)], 0.065536, 1e-12);
    }
}

TEST_P(PRX4766OverTheApi, StoredSettingsComeBeforeTheRamSetup)
{
    OpenPty(0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_IncludeAdditionalParameters", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_IncludeSavedSetups", 1), 0);
    // Settings the simulator does not answer leave a warning (-26), not a failure.
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    ASSERT_TRUE(r == 0 || r == -26) << P47ApiError(m_Handle);
    const std::string record = P47ApiText(m_Handle, "SA_SetupRecord");
    // The line ends on both sides make the search match a whole heading line, not the same words
    // inside another line.
    const size_t b = record.find("\r\n# Stored Setup B\r\n");
    const size_t a = record.find("\r\n# Stored Setup A\r\n");
    const size_t ram = record.find("\r\n# Current Setup (RAM)\r\n");
    const size_t initial = record.find("S_Command=\"Set_InitialMeasureSetting\"");
    ASSERT_NE(b, std::string::npos) << record;
    ASSERT_NE(a, std::string::npos) << record;
    ASSERT_NE(ram, std::string::npos) << record;
    ASSERT_NE(initial, std::string::npos) << record;
    // The order matters when the record is loaded: the stored sections work through the sensor's
    // settings, so the RAM section has to follow them, and the initial setting comes last of the
    // four.
    EXPECT_LT(b, a);
    EXPECT_LT(a, ram);
    EXPECT_LT(ram, initial);
    // Each stored section ends with the line that stores it back under its name.
    const size_t saveB = record.find("S_Command=\"Save_MeasureParameters\" SP_SettingName=\"B\"", b);
    // The search starts in section B, and the hit has to lie ahead of section A. A missing line
    // gives npos, the largest size_t, and fails here as well.
    EXPECT_LT(saveB, a) << record;
    EXPECT_NE(record.find("S_Command=\"Save_MeasureParameters\" SP_SettingName=\"A\"", a), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Reset_MasterSignal\"", ram), std::string::npos) << record;
}

TEST(PRX4766Open, TcpIpIsRefusedBeforeAnyInterfaceIsMade)
{
    const int32_t handle = CreateSensorInstance(58);
    ASSERT_GT(handle, 0);
    // A port nobody listens on: a made interface would fail otherwise.
    EXPECT_EQ(OpenSensorTCPIP(handle, "127.0.0.1"), -10);
    // Reading the error takes it.
    const std::string error = P47ApiError(handle);
    EXPECT_NE(error.find("Interface 'TCP/IP' is not supported for this sensor!"), std::string::npos) << error;
    // The PRX4766 names TCPIP among its interfaces in GetSensorProperties, so the refusal has to
    // come from its own Open, and the text must say so.
    EXPECT_NE(error.find("SensorPRX4766::Open"), std::string::npos) << error;
    ReleaseSensorInstance(handle);

    // The PRX4536 does not know the interface at all.
    const int32_t twin = CreateSensorInstance(51);
    ASSERT_GT(twin, 0);
    EXPECT_EQ(OpenSensorTCPIP(twin, "127.0.0.1"), -10);
    EXPECT_NE(P47ApiError(twin).find("Interface 'TCP/IP' is not supported for this sensor!"), std::string::npos);
    ReleaseSensorInstance(twin);
}

// A record with the stored settings loads back: each stored setting is
// stored again under its name, and the initial setting chosen after the
// save and a setting changed in RAM return to what the record holds.
TEST_P(PRX4766OverTheApi, SetupRecordWithStoredSettingsLoadsBack)
{
    // The twins share their code; a record with stored settings is long.
    if (!Is4766()) {
        GTEST_SKIP() << "the PRX4766's code";
    }
    OpenPty(0);
    // The RAM section and the lines behind it of a record written now.
    const auto current = [this](bool stored) {
        // Parameters of the previous command stay with the handle until they are cleared; left in
        // place they could take part in the next one.
        ClearAllParameters(m_Handle);
        EXPECT_EQ(SetParameterInt(m_Handle, "SP_IncludeSavedSetups", stored ? 1 : 0), 0);
        EXPECT_EQ(ExecSCmd(m_Handle, "Get_Setup"), 0) << P47ApiError(m_Handle);
        const std::string r = P47ApiText(m_Handle, "SA_SetupRecord");
        EXPECT_EQ(r.find("!!ERROR!!"), std::string::npos) << r;
        const size_t ram = r.find("\r\n# Current Setup (RAM)\r\n");
        EXPECT_NE(ram, std::string::npos) << r;
        // Returns the whole record for loading and its tail for comparing. The npos case is caught
        // because substr would throw on it, and the EXPECT above has already reported it.
        return std::make_pair(r, ram == std::string::npos ? std::string() : r.substr(ram));
    };
    // The state to come back to. The stored sections are included because this record is the one
    // loaded later.
    const auto saved = current(true);
    EXPECT_NE(saved.second.find("S_Command=\"Set_InitialMeasureSetting\" SP_Automatic=0 SP_InitialName=\"A\"\r\n"),
              std::string::npos)
        << saved.second;

    // These strings serve twice: as input for SetParameters and as the lines expected in the next
    // record, so they have to follow the record's spelling and parameter order.
    const char* const changes[] = {
        "S_Command=\"Set_InitialMeasureSetting\" SP_Automatic=0 SP_InitialName=\"B\"",
        "S_Command=\"Set_ErrorLimitValues2\" SP_LowerLimit2=1.5 SP_UpperLimit2=3.5",
    };
    for (const char* change : changes) {
        ClearAllParameters(m_Handle);
        ASSERT_EQ(SetParameters(m_Handle, change), 0);
        EXPECT_EQ(SensorCommand(m_Handle), 0) << change << ": " << P47ApiError(m_Handle);
    }
    // Proves that both changes took effect; without this the final comparison could pass although
    // nothing had to be restored.
    const std::string changed = current(false).second;
    for (const char* change : changes) {
        EXPECT_NE(changed.find(std::string(change) + "\r\n"), std::string::npos) << change << "\n" << changed;
    }

    // Counted after the changes, so that only lines sent by Set_Setup enter the count below.
    const size_t before = m_Sim.Commands().size();
    ClearAllParameters(m_Handle);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", saved.first.c_str()), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Setup"), 0) << P47ApiError(m_Handle);
    const std::vector<std::string> all = m_Sim.Commands();
    for (const char* name : {"A", "B"}) {
        const std::string store = std::string("MEASSETTINGS STORE \"") + name + "\"\r\n";
        // Exactly one store per name: none would mean a section was skipped, two that a setting
        // was written twice.
        EXPECT_EQ(std::count(all.begin() + long(before), all.end(), store), 1) << store;
    }
    // The two records were written with and without the stored settings, so the part from the RAM
    // heading on must not depend on that flag.
    EXPECT_EQ(current(false).second, saved.second);
}
