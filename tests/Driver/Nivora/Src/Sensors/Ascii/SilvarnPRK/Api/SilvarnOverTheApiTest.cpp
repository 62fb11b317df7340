// libNivora.so from outside, against the simulated PRK8836 and PRK1266
// (Silvarn module) on a pseudo-terminal: the opening's switch of an ASCII
// data output, command lines and refusals, answers, the automatic laser
// setting, the two models' differences, the firmware report, and the
// values of the 4-byte variable-format frames with their error codes.
// Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace silvarn_api {

using NivoraSim::AsciiSensorSim;

// Each test goes through Open, which loads a simulated model, lets the test change its script,
// starts the port, creates the driver instance and opens it over that port. The test then sets
// parameters, runs commands by name and compares three things: the return code with its error
// text, the parameters the driver fills, and the lines the simulator recorded. A mark, the number
// of recorded lines before a step, separates that step's lines from the earlier ones. ReadFrames
// does the same for measured data, waiting for frames whose raw values the script has set. The
// instance is released before the simulator stops, both in TearDown and in the tests that open
// several times.
class SilvarnOverTheApi : public ::testing::Test {
protected:
    // Runs after a failed fatal assertion too, so a test may return early without cleaning up. A
    // handle of 0 (nothing created, or already released by a loop) or below (creation failed) is
    // skipped.
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Opens the model of type 60 or 72; prepare changes the script first,
    // beforeOpen sets parameters of the opening.
    int32_t Open(int32_t type, const std::function<void(AsciiSensorSim&)>& prepare = {},
                 const std::function<void(int32_t)>& beforeOpen = {})
    {
        std::string error;
        // Any type other than 60 loads the PRK1266, while CreateSensorInstance gets the type as
        // given, so the two agree only for 60 and 72.
        if (!m_Sim.LoadModel(type == 60 ? "PRK8836" : "PRK1266", &error)) {
            // A fatal assertion does not compile in a function that returns a value, so the
            // failure is recorded here and -1 makes the caller's comparison with 0 fail.
            ADD_FAILURE() << error;
            return -1;
        }
        // An empty std::function tests as false; calling it would throw. The script is changed
        // before the port starts, so the opening already meets the changed answers.
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        // m_Sim lives for the whole test, so a loop of openings needs a fresh mark each time. It
        // is taken before the instance exists, which puts all lines of this opening behind it.
        m_OpenMark = m_Sim.Commands().size();
        m_Handle = CreateSensorInstance(type);
        if (m_Handle <= 0) {
            return -1;
        }
        // The error values expected in ValuesOfAllThreeOutputs, such as -10000000013, are read
        // with this setting in force.
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        // Called after the common parameters, so a test can override them, and before the opening,
        // so that its settings already apply there.
        if (beforeOpen) {
            beforeOpen(m_Handle);
        }
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    // The lines recorded from position mark on: with 7 recorded, a mark of 5 gives the last two. A
    // mark beyond the end is cut to the size and gives an empty list instead of an invalid
    // iterator.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Compares whole lines including the line end, so the query "OUTPUT\r\n" is not found in
    // "OUTPUT RS422\r\n". Position and repetition do not matter.
    bool WasSent(const std::vector<std::string>& lines, const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The return code is dropped; if the call leaves v alone, the odd start value shows up in the
    // failed comparison instead of a plausible 0.
    int32_t Int(const char* name)
    {
        int32_t v = -12345;
        GetParameterInt(m_Handle, name, &v);
        return v;
    }
    double Double(const char* name)
    {
        double v = -12345.0;
        GetParameterDouble(m_Handle, name, &v);
        return v;
    }
    // Gives "<missing>" when the call fails, which keeps a missing parameter apart from an empty
    // text. The length goes in as the size of the buffer, and the result ends at the first zero
    // byte.
    std::string Text(const char* name)
    {
        std::vector<char> text(8192);
        uint32_t length = uint32_t(text.size());
        if (GetParameterString(m_Handle, name, text.data(), &length) != 0) {
            return "<missing>";
        }
        return text.data();
    }

    // Frames (raw and scaled, perFrame values each) whose raw values are
    // wanted, read until count of them came or time ran out.
    void ReadFrames(size_t perFrame, const std::vector<int32_t>& wanted, size_t count, std::vector<double>& scaled)
    {
        // Room for 64 frames in one call. Raw and scaled values lie at the same index in their two
        // buffers, so a match in raw locates the scaled frame.
        std::vector<int32_t> raw(perFrame * 64);
        std::vector<double> values(raw.size());
        scaled.clear();
        size_t found = 0;
        // The limit covers the whole wait, not a single transfer, and the steady clock is not
        // moved by changes of the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (found < count && std::chrono::steady_clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t r = TransferDataTS(m_Handle, raw.data(), values.data(), int32_t(raw.size()), &read, &stamp);
            // A layout change may leave a warning about the bytes of the old one.
            ASSERT_TRUE(r == 0 || r == -26) << ApiError(m_Handle);
            // Only complete frames are compared: with 3 values per frame and 7 read, those at 0
            // and 3 are looked at and the seventh value is left out.
            for (int32_t k = 0; k + int32_t(perFrame) <= read; k += int32_t(perFrame)) {
                // Compares as many values as wanted holds, which must therefore not exceed
                // perFrame; the callers pass exactly one frame.
                if (std::equal(wanted.begin(), wanted.end(), raw.begin() + k)) {
                    // Later matches overwrite earlier ones, so scaled ends up as the last matching
                    // frame. The loop over a block does not stop at count, hence found may end
                    // above it.
                    scaled.assign(values.begin() + k, values.begin() + k + int32_t(perFrame));
                    ++found;
                }
            }
            // Waits only when nothing came, so that a filled buffer is drained without pauses.
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_GE(found, count) << "frames of the wanted raw values did not come";
    }

    AsciiSensorSim m_Sim;
    // 0 stands for no instance; the loops set it back after a release so that TearDown does not
    // release the same handle again.
    int32_t m_Handle = 0;
    // The commands of earlier openings in this test.
    size_t m_OpenMark = 0;
};

// Separates reading the output from switching it. A normal opening asks with "OUTPUT" and switches
// only if the answer is RS422_ASCII; an opening from the finder does not even ask, so the same
// answer leaves the module as it is.
TEST_F(SilvarnOverTheApi, OpeningSwitchesAnAsciiDataOutputToBinary)
{
    struct Case {
        const char* output;
        bool fromFinder;
        // Whether "OUTPUT RS422" must appear among the lines of the opening.
        bool switched;
    };
    const Case cases[] = {
        {"RS422_ASCII", false, true},
        {"RS422_ASCII", true, false},
        {"RS422", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.fromFinder ? " from the finder" : ""));
        ASSERT_EQ(Open(
                      60, [&](AsciiSensorSim& sim) { sim.SetEntry("answer", "OUTPUT", c.output); },
                      [&](int32_t handle) {
                          if (c.fromFinder) {
                              // As the finder opens: nothing set up.
                              SetParameterInt(handle, "CP_CallFromSensorFinder", 1);
                              SetParameterInt(handle, "IP_AutomaticMode", 0);
                          }
                      }),
                  0)
            << ApiError(m_Handle);
        const std::vector<std::string> sent = SentSince(m_OpenMark);
        EXPECT_EQ(WasSent(sent, "OUTPUT RS422\r\n"), c.switched);
        EXPECT_EQ(WasSent(sent, "OUTPUT\r\n"), !c.fromFinder);
        // The next case opens from scratch on the same simulator object, so the instance goes
        // first, then the port it was using.
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Sim.Stop();
    }
}

TEST_F(SilvarnOverTheApi, CommandLines)
{
    ASSERT_EQ(Open(60), 0) << ApiError(m_Handle);
    // A parameter is an integer unless it is given as a number (real).
    struct Param {
        const char* name;
        double value;
        bool real;
    };
    struct Row {
        const char* command;
        std::vector<Param> params;
        const char* wire;
    };
    // Reals keep a decimal point on the line even when whole: 20 goes out as 20.0 and 0 as 0.0.
    // Enumerations go out as words, and the trigger count does both: 250 stays a number, while
    // 2147483647, the largest int32, becomes INFINITE.
    const Row rows[] = {
        {"Set_ROI", {{"SP_ROIStart", 100.0, true}, {"SP_ROIEnd", 2500.5, true}}, "ROI 100.0 2500.5\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 2147483647, false}}, "TRIGGERCOUNT INFINITE\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 250, false}}, "TRIGGERCOUNT 250\r\n"},
        {"Set_TriggerMode", {{"SP_TriggerMode", 3, false}}, "TRIGGER SOFTWARE\r\n"},
        {"Set_LaserPower", {{"SP_LaserPower", 1, false}}, "LASER ON\r\n"},
        {"Set_MeasurePresetMode", {{"SP_PresetMode", 2, false}}, "MEASSETTINGS PRESETMODE ACCURATE\r\n"},
        {"Set_MultiFunctionInputMode", {{"SP_MultiFunctionInputMode", 2, false}}, "MFIFUNC TRIGGER\r\n"},
        {"Exec_Master", {{"SP_MasterAction", 1, false}}, "MASTER SET\r\n"},
        {"Set_MasterSignal", {{"SP_MasterValue", 12.5, true}}, "MASTERSIGNAL 12.5\r\n"},
        {"Set_ErrorOutput3", {{"SP_ErrorOutput3", 2, false}}, "ERROROUT3 LIMIT\r\n"},
        {"Set_ErrorLimitValues2",
         {{"SP_LowerLimit2", 1.5, true}, {"SP_UpperLimit2", 20, true}},
         "ERRORLIMITVALUES2 1.5 20.0\r\n"},
        {"Set_ErrorHysteresis1", {{"SP_ErrorHysteresis1", 0.5, true}}, "ERRORHYSTERESIS1 0.5\r\n"},
        {"Set_AnalogScaleRange",
         {{"SP_AnalogScaleRangeLowerLimit", 0, true}, {"SP_AnalogScaleRangeUpperLimit", 1500, true}},
         "ANALOGSCALERANGE 0.0 1500.0\r\n"},
        {"Reset_Counter", {{"SP_ResetTimestamp", 1, false}}, "RESETCNT TIMESTAMP\r\n"},
        {"Load_MeasureParameters", {}, "MEASSETTINGS READ\r\n"},
        {"Save_InterfaceParameters", {}, "BASICSETTINGS STORE\r\n"},
        {"Software_Trigger", {}, "TRIGGERSW\r\n"},
        {"Set_FactoryDefaults", {}, "SETDEFAULT ALL\r\n"},
    };
    for (const Row& row : rows) {
        for (const Param& p : row.params) {
            if (p.real) {
                SetParameterDouble(m_Handle, p.name, p.value);
            } else {
                // The table holds integers as double, which represents each int32 exactly, so the
                // cast gives 2147483647 back unchanged.
                SetParameterInt(m_Handle, p.name, int32_t(p.value));
            }
        }
        // Taken just before the command, so the first line behind the mark is the one the command
        // itself sent.
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(ExecSCmd(m_Handle, row.command), 0) << row.command << ": " << ApiError(m_Handle);
        // Loading settings re-reads the listing behind the command.
        const std::vector<std::string> sent = SentSince(mark);
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(sent.empty()) << row.command;
        EXPECT_EQ(sent.front(), row.wire) << row.command;
    }

    // Refused before anything goes out.
    struct Refusal {
        const char* command;
        // Null for a command that is run without setting a parameter.
        const char* param;
        int32_t value;
        int32_t code;
        const char* text;
    };
    // The codes differ by cause: -18 for a parameter value that is not accepted, -14 for a command
    // this model does not take. PRK1266Differences runs Get_RecoveryFirmwareVersion with success
    // on the other model.
    const Refusal refusals[] = {
        {"Reset_Counter", "SP_ResetTimestamp", 0, -18,
         "At least one parameter must be specified for command Reset_Counter"},
        {"Set_DataOutInterface", "SP_DataOutInterface", 2, -18, "SP_DataOutInterface"},
        {"Get_RecoveryFirmwareVersion", nullptr, 0, -14, ""},
    };
    for (const Refusal& r : refusals) {
        const size_t mark = m_Sim.Commands().size();
        const int32_t result =
            r.param ? SetIntExecSCmd(m_Handle, r.command, r.param, r.value) : ExecSCmd(m_Handle, r.command);
        EXPECT_EQ(result, r.code) << r.command;
        EXPECT_NE(ApiError(m_Handle).find(r.text), std::string::npos) << ApiError(m_Handle);
        EXPECT_TRUE(SentSince(mark).empty()) << r.command;
    }
}

TEST_F(SilvarnOverTheApi, AnswerValues)
{
    ASSERT_EQ(Open(60), 0) << ApiError(m_Handle);
    int32_t count = 0;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_TriggerCount", "SA_TriggerCount", &count), 0) << ApiError(m_Handle);
    // The unlimited count reads back as the same number that Set_TriggerCount turns into INFINITE.
    EXPECT_EQ(count, 2147483647);
    // The script can be changed while the sensor is open; the next query gets the new answer
    // without another opening.
    m_Sim.SetEntry("answer", "TRIGGERCOUNT", "37");
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_TriggerCount", "SA_TriggerCount", &count), 0) << ApiError(m_Handle);
    EXPECT_EQ(count, 37);

    m_Sim.SetEntry("answer", "ROI", "100.0 2500.5");
    // One answer line fills two parameters, in the order of the numbers in it.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_ROI"), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(Double("SA_ROIStart"), 100.0);
    EXPECT_DOUBLE_EQ(Double("SA_ROIEnd"), 2500.5);

    double temperature = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(m_Handle, "Get_Temperature", "SA_Temperature", &temperature), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(temperature, 23.5);
    m_Sim.SetEntry("answer", "GETTEMP", "warm");
    // An answer that is no number fails the command with -15, and the error text names the
    // parameter that could not be filled.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Temperature"), -15);
    EXPECT_NE(ApiError(m_Handle).find("Missing parameter SA_Temperature in sensor answer"), std::string::npos)
        << ApiError(m_Handle);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_OutputInfo_RS422"), 0) << ApiError(m_Handle);
    // All three outputs are on in the model as loaded, which is why ValuesOfAllThreeOutputs finds
    // three values per frame without setting any up.
    EXPECT_EQ(Int("SA_OutputDistance1_RS422"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalTimestamp_RS422"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalTemperature_RS422"), 1);

    // The ASCII data output has its number; the listing accepts only the
    // binary outputs.
    m_Sim.SetEntry("answer", "OUTPUT", "RS422_ASCII");
    int32_t output = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_DataOutInterface", "SA_DataOutInterface", &output), 0)
        << ApiError(m_Handle);
    EXPECT_EQ(output, 7);
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Get_AllParameters", "SP_Additional", 0), -18) << ApiError(m_Handle);
    EXPECT_NE(ApiError(m_Handle).find("SA_DataOutInterface"), std::string::npos) << ApiError(m_Handle);

    m_Sim.SetEntry("answer", "MASTER", "ACTIVE");
    int32_t master = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_Master", "SA_MasterAction", &master), 0) << ApiError(m_Handle);
    // ACTIVE in the answer has the same number as SET in the command that Exec_Master sends.
    EXPECT_EQ(master, 1);
}

// The laser state is queried in all three cases, but the setting goes out only if the answer is
// not already MEASURE. Both ON and OFF are replaced.
TEST_F(SilvarnOverTheApi, AutomaticSetupPutsTheLaserToMeasuring)
{
    struct Case {
        const char* laser;
        bool set;
    };
    const Case cases[] = {{"ON", true}, {"OFF", true}, {"MEASURE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laser);
        ASSERT_EQ(Open(
                      60, [&](AsciiSensorSim& sim) { sim.SetEntry("answer", "LASER", c.laser); },
                      [](int32_t handle) { SetParameterInt(handle, "IP_AutomaticMode", 3); }),
                  0)
            << ApiError(m_Handle);
        const std::vector<std::string> sent = SentSince(m_OpenMark);
        EXPECT_TRUE(WasSent(sent, "LASER\r\n"));
        EXPECT_EQ(WasSent(sent, "LASER MEASURE\r\n"), c.set);
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Sim.Stop();
    }
}

TEST_F(SilvarnOverTheApi, PRK1266Differences)
{
    ASSERT_EQ(Open(72), 0) << ApiError(m_Handle);
    size_t mark = m_Sim.Commands().size();
    // On the PRK8836 the value 1 sends LASER ON; this model refuses it before anything reaches the
    // port.
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_LaserPower", "SP_LaserPower", 1), -18);
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SP_LaserPower' (1) is invalid!"), std::string::npos)
        << ApiError(m_Handle);
    EXPECT_TRUE(SentSince(mark).empty());

    m_Sim.SetEntry("answer", "LASER", "ON");
    // The same word is refused in the other direction: the query goes out, but an answer of ON has
    // no number for this model and fails with -15.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_LaserPower"), -15);
    EXPECT_NE(ApiError(m_Handle).find("Value 'ON' for parameter 'SA_LaserPower' is unknown at Nivora"),
              std::string::npos)
        << ApiError(m_Handle);

    struct Row {
        const char* command;
        std::vector<std::pair<const char*, int32_t>> params;
        const char* wire;
    };
    // With both additional outputs at 0 the line carries the word NONE, not an empty list. Unlike
    // on the PRK8836, the temperature flag is part of this line.
    const Row rows[] = {
        {"Set_MeasurePresetMode", {{"SP_PresetMode", 4}}, "MEASSETTINGS PRESETMODE DYNAMIC\r\n"},
        {"Set_LaserPower", {{"SP_LaserPower", 2}}, "LASER MEASURE\r\n"},
        {"Set_OutputAdditional_RS422",
         {{"SP_OutputAdditionalTimestamp_RS422", 1}, {"SP_OutputAdditionalTemperature_RS422", 1}},
         "OUTADD_RS422 TIMESTAMP TEMPERATURE\r\n"},
        {"Set_OutputAdditional_RS422",
         {{"SP_OutputAdditionalTimestamp_RS422", 0}, {"SP_OutputAdditionalTemperature_RS422", 0}},
         "OUTADD_RS422 NONE\r\n"},
        {"Restore_RecoveryFirmware", {}, "RECOVERY LOAD\r\n"},
    };
    for (const Row& row : rows) {
        for (const auto& p : row.params) {
            SetParameterInt(m_Handle, p.first, p.second);
        }
        mark = m_Sim.Commands().size();
        EXPECT_EQ(ExecSCmd(m_Handle, row.command), 0) << row.command << ": " << ApiError(m_Handle);
        // Compares the complete list, so a command here must send exactly one line; CommandLines
        // looks at the first line only.
        EXPECT_EQ(SentSince(mark), std::vector<std::string>{row.wire}) << row.command;
    }

    int32_t preset = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_MeasurePresetMode", "SA_PresetMode", &preset), 0) << ApiError(m_Handle);
    // 4 is the number that Set_MeasurePresetMode sends as DYNAMIC above.
    EXPECT_EQ(preset, 4);

    char version[256] = {};
    // The length goes in as the capacity of the buffer.
    uint32_t length = sizeof version;
    ASSERT_EQ(
        ExecSCmdGetString(m_Handle, "Get_RecoveryFirmwareVersion", "CA_RecoveryFirmwareVersion", version, &length), 0)
        << ApiError(m_Handle);
    EXPECT_STREQ(version, "1.0.7");

    mark = m_Sim.Commands().size();
    // The PRK8836 accepts error output commands, as CommandLines shows with the third output; here
    // the command itself is refused, hence -14 and not -18.
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_ErrorOutput1", "SP_ErrorOutput1", 1), -14);
    EXPECT_TRUE(SentSince(mark).empty());
}

TEST_F(SilvarnOverTheApi, FirmwareReportDefaultsAndErrorTexts)
{
    // Opened at a rate other than 115200, since a return to the default rate could not be seen
    // otherwise.
    ASSERT_EQ(Open(60, {}, [](int32_t handle) { SetParameterInt(handle, "IP_Baudrate", 230400); }), 0)
        << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << ApiError(m_Handle);
    // Compared as a whole, tabs and padding included; the last line has no line end.
    EXPECT_EQ(Text("CA_VersionDescription"), "Sensor type:             \tPRK8836\r\n"
                                             "Firmware version :       \tV1.4.2\r\n"
                                             "Bootloader version:      \tV1.0.3\r\n"
                                             "Hardware revision:       \tC\r\n"
                                             "Article number:          \t4120836\r\n"
                                             "Serial number:           \t88360017\r\n"
                                             "Option:                  \t000");
    // The V of the reported V1.4.2 is dropped in both short forms, and this one puts FW in front.
    EXPECT_EQ(Text("CA_ShortVersion"), "FW1.4.2");
    EXPECT_EQ(Text("CA_FirmwareVersion"), "1.4.2");

    // Defaults of the interface settings bring the port to the module's
    // default rate; measurement defaults leave it.
    struct Default {
        int32_t type;
        const char* wire;
        int32_t baudrate;
    };
    // The order matters: the measurement defaults must still find 230400 on the port, which the
    // interface defaults then bring down to 115200.
    const Default defaults[] = {
        {1, "SETDEFAULT MEASSETTINGS\r\n", 230400},
        {2, "SETDEFAULT BASICSETTINGS\r\n", 115200},
    };
    ASSERT_EQ(m_Sim.PortBaudrate(), 230400);
    for (const Default& d : defaults) {
        const size_t mark = m_Sim.Commands().size();
        ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_Default", "SP_DefaultType", d.type), 0) << ApiError(m_Handle);
        const std::vector<std::string> sent = SentSince(mark);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), d.wire);
        EXPECT_EQ(m_Sim.PortBaudrate(), d.baudrate) << d.wire;
    }

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << ApiError(m_Handle);
    const std::string texts = Text("SA_SensorErrorValueText");
    // One line per error, as number, colon and text. The numbers are those subtracted from the
    // error value in ValuesOfAllThreeOutputs: -13 here belongs to kError - 13 there.
    const std::string head = "0: Unknown sensor error value\r\n-13: E111: Measurement result invalid\r\n";
    const std::string tail = "-31: E601: Temperature could not be computed\r\n";
    EXPECT_EQ(texts.substr(0, head.size()), head);
    // Keeps the subtraction in the next line from wrapping around, as sizes are unsigned.
    ASSERT_GE(texts.size(), tail.size());
    EXPECT_EQ(texts.substr(texts.size() - tail.size()), tail);
    // The text runs across a line end, so it also proves that -30 follows directly after -29.
    EXPECT_NE(texts.find("-29: E196: Temperature gradient too high\r\n-30: E600:"), std::string::npos);
}

TEST_F(SilvarnOverTheApi, ValuesOfAllThreeOutputs)
{
    ASSERT_EQ(Open(60), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Int("IA_ValuesPerFrame"), 3);
    EXPECT_EQ(Text("IA_Raw_Name1"), "Additional Timestamp (raw)");
    // The degree sign in UTF-8. The literal is split because C is a hexadecimal digit and would
    // otherwise become part of the escape before it.
    EXPECT_EQ(Text("IA_Scaled_Unit2"), "\xC2\xB0"
                                       "C");
    EXPECT_EQ(Text("IA_Scaled_Name3"), "Distance (scaled)");

    // The error numbers stay distinct under EXPECT_DOUBLE_EQ: near 1e10 neighbouring doubles are
    // only about 0.000002 apart.
    const double kError = -10000000000.0;
    struct Case {
        int32_t timestamp;
        int32_t temperature;
        int32_t distance;
        double timestampValue;
        double temperatureValue;
        double distanceValue;
    };
    // Timestamps are divided by 1000, temperatures and distances by 10. The latter two are signed
    // in 28 bits: 268435455 - 268435456 = -1 gives -0.1, and 268433456 gives -2000, so -200.0.
    // Distance error codes count up to E999 at 134217727, so E111 is 134217727 - 888 = 134216839
    // and reports kError - 13. A distance of -1500000 raw is still valid, while 1500001 is not.
    const Case cases[] = {
        {1000, 2000, 25000, 1.0, 200.0, 2500.0},
        {134217727, 2001, 268435455, 134217.727, kError, -0.1},
        {7, 268435451, 134216839, 0.007, -0.5, kError - 13},
        {8, 268433456, 134216924, 0.008, -200.0, kError - 29},
        {9, 262073, 134217329, 0.009, kError, kError - 31},
        // E999 and plain out-of-range values report the error value alone.
        {10, 262072, 134217727, 0.01, kError, kError},
        {11, 0, 1500001, 0.011, 0.0, kError},
        {12, 235, 266935456, 0.012, 23.5, -150000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The three values change one after the other while frames are streaming, so a frame may
        // mix old and new ones. ReadFrames counts only frames in which all three match.
        m_Sim.SetEntry("value", "TIMESTAMP", std::to_string(c.timestamp));
        m_Sim.SetEntry("value", "TEMPERATURE", std::to_string(c.temperature));
        m_Sim.SetEntry("value", "DIST1", std::to_string(c.distance));
        std::vector<double> scaled;
        ReadFrames(3, {c.timestamp, c.temperature, c.distance}, 2, scaled);
        // A fatal failure in ReadFrames returns from that function only, so the size is checked
        // before the elements are used.
        ASSERT_EQ(scaled.size(), 3u);
        EXPECT_DOUBLE_EQ(scaled[0], c.timestampValue);
        EXPECT_DOUBLE_EQ(scaled[1], c.temperatureValue);
        EXPECT_DOUBLE_EQ(scaled[2], c.distanceValue);
    }
}

TEST_F(SilvarnOverTheApi, FramesFollowTheOutputsTheModuleSends)
{
    // The distance alone: one value per frame.
    ASSERT_EQ(Open(60,
                   [](AsciiSensorSim& sim) {
                       // Both additional outputs are off before the opening, so it starts with the
                       // short frame rather than changing to it.
                       sim.SetEntry("answer", "OUTADD_TS", "NONE");
                       sim.SetEntry("answer", "TEMPOUT", "NONE");
                   }),
              0)
        << ApiError(m_Handle);
    std::vector<double> scaled;
    ReadFrames(1, {25000}, 20, scaled);
    EXPECT_DOUBLE_EQ(scaled[0], 2500.0);

    // The PRK8836 sends only the timestamp flag; its cached selection takes
    // the temperature flag as given, which describes the module's own.
    SetParameterInt(m_Handle, "SP_OutputAdditionalTimestamp_RS422", 1);
    SetParameterInt(m_Handle, "SP_OutputAdditionalTemperature_RS422", 1);
    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_OutputAdditional_RS422"), 0) << ApiError(m_Handle);
    EXPECT_EQ(SentSince(mark), std::vector<std::string>{"OUTADD_RS422 TIMESTAMP\r\n"});
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // Three values although the line named only the timestamp: the count comes from the selection
    // the driver keeps, not from the line sent.
    EXPECT_EQ(Int("IA_ValuesPerFrame"), 3);
    SetParameterInt(m_Handle, "SP_OutputAdditionalTimestamp_RS422", 1);
    // The same line goes out again and only the kept selection changes, from three values to two.
    // That matches the module, whose TEMPOUT answer is NONE, so the frames below can be read as
    // pairs.
    SetParameterInt(m_Handle, "SP_OutputAdditionalTemperature_RS422", 0);
    mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_OutputAdditional_RS422"), 0) << ApiError(m_Handle);
    EXPECT_EQ(SentSince(mark), std::vector<std::string>{"OUTADD_RS422 TIMESTAMP\r\n"});
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Int("IA_ValuesPerFrame"), 2);
    // A timestamp set only now marks frames sent after the change; 4321 raw scales to 4.321.
    m_Sim.SetEntry("value", "TIMESTAMP", "4321");
    ReadFrames(2, {4321, 25000}, 20, scaled);
    EXPECT_DOUBLE_EQ(scaled[0], 4.321);
    EXPECT_DOUBLE_EQ(scaled[1], 2500.0);
}

TEST_F(SilvarnOverTheApi, SetupRecordHoldsTheStoredSetup)
{
    ASSERT_EQ(Open(60), 0) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_IncludeSavedSetups", 1);
    SetParameterInt(m_Handle, "SP_IncludeAdditionalParameters", 1);
    SetParameterInt(m_Handle, "SP_IncludeInterfaceParameters", 1);
    const size_t mark = m_Sim.Commands().size();
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    // Settings the simulator does not answer leave a warning, not a failure.
    ASSERT_TRUE(r == 0 || r == -26) << r << " " << ApiError(m_Handle);
    // If the record cannot be read, Text gives "<missing>", which has no header and fails the
    // check below with that word in its message.
    const std::string record = Text("SA_SetupRecord");
    const size_t header = record.find("\r\n# Stored Setup\r\n");
    // Fatal, since the position serves as the start of a later search.
    ASSERT_NE(header, std::string::npos) << record;
    EXPECT_NE(record.find("Set_Baudrate"), std::string::npos) << record;
    // Searched from the header on, so the command must stand in the stored part; a hit in the
    // current settings before it would not count.
    EXPECT_NE(record.find("S_Command=\"Save_MeasureParameters\"", header), std::string::npos) << record;
    const std::vector<std::string> sent = SentSince(mark);
    // The line that Load_MeasureParameters sends as well: the stored settings are loaded in the
    // module to be recorded.
    EXPECT_TRUE(WasSent(sent, "MEASSETTINGS READ\r\n"));
    EXPECT_TRUE(WasSent(sent, "BAUDRATE\r\n"));
}

}  // namespace silvarn_api
