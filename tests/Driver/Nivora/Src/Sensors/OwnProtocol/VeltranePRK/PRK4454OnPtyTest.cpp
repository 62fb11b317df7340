// The PRK4454 against its simulated LDM71 module on a pseudo-terminal: the
// bytes of its commands, the stop before every command while it tracks, the
// answers it checks, the follow-up command, the baud rate the port follows
// and the streamed distances.
#include "VeltraneTestSupport.h"

#include "Support/TestWait.h"

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"

#include <cmath>

namespace {

// Runs a SensorPRK4454 against the simulated module and compares the commands that arrive there
// with the values and states on the driver's side. Opening already talks to the module, so tests
// count from a mark taken afterwards. Tracking is a state that carries over: it decides whether
// the next command is preceded by an escape, and a follow-up command can switch it on again.
// Replies are changed through entries in m_Sim, which must be set before the exchange they affect.
// A few tests call members of the sensor directly, and the last one needs no port at all.
class PRK4454OnPty : public VeltraneOnPty<SensorPRK4454> {
protected:
    // 69 is the type number for this sensor; the PRK442x uses 20.
    PRK4454OnPty() : VeltraneOnPty<SensorPRK4454>("PRK4454", 69) {}
};

TEST_F(PRK4454OnPty, OpeningStopsTheModuleAndLearnsItsOutput)
{
    ASSERT_EQ(Open(), 0) << Error();
    const std::vector<std::string> sent = m_Sim.Commands();
    // Guards the three indexed reads below. The open may send more commands, but these three come
    // first, and the escape has to lead because a module that still tracks would mix its stream
    // into the answers.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], "\x1B");
    EXPECT_EQ(sent[1], "ID\r");
    EXPECT_EQ(sent[2], "PA\r");
    // From here on these are values learned from the module while opening. They decide how the
    // stream is decoded: format 2 with content 0 is a binary distance of 2 bytes per frame.
    EXPECT_EQ(m_Sensor->m_OutputFormat.load(), 2);
    EXPECT_EQ(m_Sensor->m_OutputContent.load(), 0);
    EXPECT_EQ(m_Sensor->m_Average.load(), 1);
    EXPECT_DOUBLE_EQ(m_Sensor->m_Samplerate.load(), 2000.0);
    EXPECT_FALSE(m_Sensor->m_DistanceTracking.load());
    // 0 means known and switched off. The value -1 stands for unknown and makes
    // IsTriggerModeActive ask the module.
    EXPECT_EQ(m_Sensor->m_TriggerInDelay, 0);
    EXPECT_EQ(m_Sensor->BytesPerFrameFromSensor(), 2);
}

TEST_F(PRK4454OnPty, CommandBytes)
{
    ASSERT_EQ(Open(), 0) << Error();
    struct Row {
        const char* command;
        std::vector<std::pair<const char*, int32>> ints;
        ERR_CODE result;
        std::vector<std::string> sent;
        const char* error;
    };
    // The autostart value is a command index that is turned into the keyword of that command: 27
    // becomes ID? behind AS, while 3 is refused before anything is sent. StopTracking sends its
    // escape although no row has started tracking. Get_Help does reach the module and fails only
    // on the reply.
    const Row rows[] = {
        {"Set_OutputFormat", {{"SP_OutputFormat", 0}, {"SP_OutputContent", 1}}, 0, {"SD0 1\r"}, ""},
        {"Set_Autostart", {{"SP_AutostartCommand", 2}}, 0, {"ASDT\r"}, ""},
        {"Set_Autostart", {{"SP_AutostartCommand", 27}}, 0, {"ASID?\r"}, ""},
        {"Set_Autostart",
         {{"SP_AutostartCommand", 3}},
         ERR_WRONG_PARAMETER,
         {},
         "Parameter 'SP_AutostartCommand' (3) is invalid!"},
        {"SpeedTracking", {}, ERR_UNKNOWN_SENSOR_COMMAND, {}, "SpeedTracking"},
        {"Get_OutputFormat", {}, 0, {"SD\r"}, ""},
        {"StopTracking", {}, 0, {"\x1B"}, ""},
        {"Get_Help", {}, ERR_FUNCTION_NOT_SUPPORTED, {"ID?\r"}, "Unknown command 100"},
    };
    for (const Row& row : rows) {
        ParamExchange p{XJStringA(row.command)};
        for (const auto& v : row.ints) {
            p.SetParameter(v.first, v.second, true);
        }
        // The mark moves with each row, so a row sees only its own commands.
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(Run(p), row.result) << row.command << ": " << Error();
        if (row.sent.empty()) {
            // Nothing may come: a short look.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            // A command without an answer returns before the device has read it.
            WaitUntil([&] { return SentSince(mark).size() >= row.sent.size(); });
        }
        EXPECT_EQ(SentSince(mark), row.sent) << row.command;
        EXPECT_NE(Error().find(row.error), std::string::npos) << row.command << ": " << Error();
    }
    EXPECT_EQ(m_Sensor->m_OutputContent.load(), 1) << "the answer of the set command is applied";
    // Both values come from the first row; none of the later ones changes the output format.
    EXPECT_EQ(m_Sensor->m_OutputFormat.load(), 0);
}

TEST_F(PRK4454OnPty, WhileTrackingEveryCommandStopsTheStreamFirst)
{
    ASSERT_EQ(Open(), 0) << Error();
    // Taken before the tracking starts, so that DT is part of the expected list.
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("DistanceTracking"), 0) << Error();
    EXPECT_TRUE(m_Sensor->m_DistanceTracking.load());
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
    ParamExchange t{XJStringA("Get_Temperature")};
    ASSERT_EQ(Run(t), 0) << Error();
    EXPECT_DOUBLE_EQ(VDouble(t, "SA_Temperature"), 21.5);
    // The escape has to lie between DT and TP. Without it the binary stream would run into the
    // temperature answer.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"DT\r", "\x1B", "TP\r"}));
    // The stop must also reach the timestamp helper, which would otherwise go on treating the data
    // as a continuous stream.
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Stopped);
}

TEST_F(PRK4454OnPty, StreamedBinaryDistancesCountUp)
{
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking"), 0) << Error();
    // 200 frames in a row, so that a lost or doubled frame shows as a wrong step.
    const std::vector<double> values = Collect(200);
    ASSERT_GE(values.size(), 200u);
    for (size_t i = 1; i < values.size(); ++i) {
        // The counter runs in whole millimetres, so neighbours differ by 0.001. At the upper end
        // it goes from 8.191 to -8.192, a step of -16.383, and that is the only other step
        // accepted.
        const double step = values[i] - values[i - 1];
        // 1 mm per frame; the 14-bit distance wraps from 8.191 to -8.192.
        ASSERT_TRUE(std::fabs(step - 0.001) < 1e-6 || std::fabs(step + 16.383) < 1e-6) << i << ": " << step;
    }
}

TEST_F(PRK4454OnPty, AsciiLinesAndErrorValues)
{
    struct Row {
        int32 scaleErrorValues;
        double errorValue;
    };
    // With setting 3 an error becomes a large negative number: DE02 has the code -4, and
    // -10000000000 - 4 gives -10000000004. With setting 1 the last good distance, 1.234, is
    // repeated.
    for (const Row& row : {Row{3, -10000000004.0}, Row{1, 1.234}}) {
        // Each row needs a new module and sensor, so the fixture's SetUp and TearDown are called
        // by hand in addition to the framework's own calls. Both must therefore bear being run
        // more than once per test.
        SetUp();
        m_Sim.SetEntry("answer", "SD", "0 0");
        m_Sim.SetEntry("raw", "DT", "D    1.234\r\nDE02\r\n");
        ASSERT_EQ(Open(row.scaleErrorValues), 0) << Error();
        ASSERT_EQ(Run("DistanceTracking"), 0) << Error();
        std::vector<int32> raws;
        const std::vector<double> values = Collect(2, &raws);
        // The raw entry supplies exactly one distance line and one error line, so two values are
        // all there can be.
        ASSERT_EQ(values.size(), 2u);
        // The raw value keeps the number of the error, 2 for DE02, whichever way the scaled value
        // is treated.
        EXPECT_EQ(raws, (std::vector<int32>{0, 2}));
        EXPECT_NEAR(values[0], 1.234, 1e-6);
        // Neighbouring doubles near 10000000000 lie about 0.000002 apart, so this tolerance asks
        // for the exact number. A value that had passed through a float would miss it by far.
        EXPECT_NEAR(values[1], row.errorValue, 1e-6) << "IP_ScaleErrorValues " << row.scaleErrorValues;
        TearDown();
    }
}

TEST_F(PRK4454OnPty, ModuleErrorInPlaceOfTheEcho)
{
    ASSERT_EQ(Open(), 0) << Error();
    m_Sim.SetEntry("raw", "SA", "E63\r\n");
    ParamExchange p{XJStringA("Set_AverageValue")};
    p.SetParameter("SP_Average", int32_t(4), true);
    // E63 stands where the echo SA is expected. It must be recognised as the module's own error
    // before the echo is compared, or the caller would get a mismatch instead of the error number
    // 63.
    EXPECT_EQ(Run(p), ERR_SENSOR_ANSWER_ERROR) << Error();
    EXPECT_EQ(VText(p, "SA_CompleteAnswer"), "E63\r\n");
    EXPECT_EQ(VInt(p, "SA_ErrorNumber"), 63);
    EXPECT_NE(Error().find("Sensor command (Set_AverageValue) failed at sensor!"), std::string::npos) << Error();
}

TEST_F(PRK4454OnPty, FollowUpCommandRunsAfterOthersOnly)
{
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange set{XJStringA("Set_AutoAfterSensorCommand")};
    set.SetParameter("SP_AutoAfterSensorCommand", XJStringA("S_Command=DistanceTracking"), true);
    ASSERT_EQ(Run(set), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking"), 0) << Error();

    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("Get_Temperature"), 0) << Error();
    // Three steps for one call: stop the running stream, ask for the temperature, then start
    // tracking again through the follow-up.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "TP\r", "DT\r"}));
    EXPECT_TRUE(m_Sensor->m_DistanceTracking.load());

    mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("StopTracking"), 0) << Error();
    // No DT may come here. If the follow-up ran after a stop as well, tracking could not be ended
    // while one is set.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B"}));

    // It survives a second open; a failing follow-up leaves the command successful.
    ASSERT_EQ(m_Sensor->Close(), 0);
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange get{XJStringA("Get_AutoAfterSensorCommand")};
    ASSERT_EQ(Run(get), 0) << Error();
    // The setting belongs to the sensor object and not to the connection, so closing the port does
    // not clear it.
    EXPECT_EQ(VText(get, "SA_AutoAfterSensorCommand"), "S_Command=DistanceTracking");
    ParamExchange failing{XJStringA("Set_AutoAfterSensorCommand")};
    failing.SetParameter("SP_AutoAfterSensorCommand", XJStringA("S_Command=Set_Gain"), true);
    ASSERT_EQ(Run(failing), 0) << Error();
    mark = m_Sim.Commands().size();
    // The result is that of Get_Temperature alone; the failure of Set_Gain does not change it.
    EXPECT_EQ(Run("Get_Temperature"), 0) << Error();
    // The follow-up ran after the commands of the open: the module tracks.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "TP\r"}))
        << "Set_Gain without its parameter is not sent";
}

TEST_F(PRK4454OnPty, BaudrateChangeMovesThePort)
{
    ASSERT_EQ(Open(), 0) << Error();
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
    ParamExchange set{XJStringA("Set_Baudrate")};
    set.SetParameter("SP_SensorBaudrate", int32_t(38400), true);
    ASSERT_EQ(Run(set), 0) << Error();
    // Both ends have to move together. Get_Info afterwards proves that they understand each other
    // at 38400.
    EXPECT_EQ(m_Sim.PortBaudrate(), 38400);
    EXPECT_EQ(m_Sim.DeviceBaudrate(), 38400);
    ParamExchange info{XJStringA("Get_Info")};
    ASSERT_EQ(Run(info), 0) << Error();
    EXPECT_NE(VText(info, "SA_Version").find("LDM71"), std::string::npos);

    // An answer out of range keeps the rate.
    m_Sim.SetEntry("raw", "BR", "BR1200\r\n");
    ParamExchange low{XJStringA("Set_Baudrate")};
    low.SetParameter("SP_SensorBaudrate", int32_t(1200), true);
    EXPECT_EQ(Run(low), ERR_WRONG_PARAMETER) << Error();
    // The refused command leaves the port at the 38400 set before, not at the 1200 it asked for.
    EXPECT_EQ(m_Sim.PortBaudrate(), 38400);
}

TEST_F(PRK4454OnPty, UnechoedBaudrateCountsOnlyWhenTheModuleAnswersThere)
{
    ASSERT_EQ(Open(), 0) << Error();
    // The module switches without an echo: the new rate stands.
    m_Sim.SetEntry("noecho", "BR", "");
    ParamExchange set{XJStringA("Set_Baudrate")};
    set.SetParameter("SP_SensorBaudrate", int32_t(230400), true);
    ASSERT_EQ(Run(set), 0) << Error();
    // The rate is reported to the caller although no echo carried it.
    EXPECT_EQ(VInt(set, "SA_SensorBaudrate"), 230400);
    EXPECT_EQ(m_Sim.PortBaudrate(), 230400);

    // A silent module stayed where it was: the old rate comes back.
    m_Sim.RemoveEntry("noecho", "BR");
    m_Sim.SetEntry("silent", "BR", "");
    ParamExchange silent{XJStringA("Set_Baudrate")};
    silent.SetParameter("SP_SensorBaudrate", int32_t(38400), true);
    EXPECT_EQ(Run(silent), ERR_TIMEOUT_READING_FROM_SENSOR) << Error();
    EXPECT_EQ(m_Sim.PortBaudrate(), 230400);
    // The proof that the way back worked: the port is at 230400 again and the module, which has
    // not moved, answers there.
    EXPECT_EQ(Run("Get_Temperature"), 0) << Error();
}

TEST_F(PRK4454OnPty, DatarateOfTheLineAndErrorValueTexts)
{
    m_Sim.SetEntry("answer", "MF", "40000");
    m_Sim.SetEntry("answer", "SD", "0 0");
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking"), 0) << Error();
    ASSERT_FALSE(Collect(5).empty());
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(Run(info), 0) << Error();
    // The serial line sets the limit, not the measuring frequency of 40000. At 115200 baud and 10
    // bits per byte it carries 11520 bytes a second, and an ASCII line such as D with a padded
    // 1.234 and its line end has 12 bytes: 11520 / 12 = 960.
    EXPECT_DOUBLE_EQ(VDouble(info, "IA_Datarate"), 960.0);
    EXPECT_EQ(VInt(info, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(VText(info, "IA_Scaled_Name1"), "Distance (scaled)");

    ParamExchange text{XJStringA("Get_SensorErrorValueText")};
    ASSERT_EQ(Run(text), 0) << Error();
    // The number in front of each text is the code within the scaled error value, so -4 belongs to
    // the -10000000004 of the ASCII test.
    EXPECT_EQ(VText(text, "SA_SensorErrorValueText"),
              "0: Unknown sensor error value\r\n-4: DE02: No distance/target identified\r\n-32: DE04: Device error "
              "(hardware)\r\n-33: DE06: Temperature out of range\r\n-34: DE10: Internal laser voltage lower than the "
              "defined minimum voltage\r\n");
}

TEST_F(PRK4454OnPty, TransmittedValuesByContent)
{
    m_Sim.SetEntry("answer", "SD", "2 3");
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(Run(info), 0) << Error();
    // Content 3 puts three values into a frame, the last one being the temperature.
    EXPECT_EQ(VInt(info, "IA_ValuesPerFrame"), 3);
    EXPECT_EQ(VInt(info, "IA_Index3"), 3);
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // the C would be read as one of them.
    EXPECT_EQ(VText(info, "IA_Scaled_Unit3"), "\xC2\xB0"
                                              "C");
    // The lower end of the 14-bit distance in millimetres, the same limit at which the counting
    // stream wraps.
    EXPECT_DOUBLE_EQ(VDouble(info, "IA_Scaled_RangeMin1"), -8.192);
    EXPECT_DOUBLE_EQ(VDouble(info, "IA_Scaled_RangeMax3"), 167.0);
    // The argument counts from 0 and the result from 1, so 1 gives 2. An argument behind the last
    // of the three values gives 0.
    EXPECT_EQ(m_Sensor->ValueOutputIndex(1), 2);
    EXPECT_EQ(m_Sensor->ValueOutputIndex(2), 3);
    EXPECT_EQ(m_Sensor->ValueOutputIndex(3), 0);
}

TEST_F(PRK4454OnPty, ParameterListAndColdStart)
{
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange all{XJStringA("Get_AllParameters")};
    ASSERT_EQ(Run(all), 0) << Error();
    EXPECT_EQ(VInt(all, "SA_MeasFrequency"), 2000);
    EXPECT_DOUBLE_EQ(VDouble(all, "SA_WindowMax"), 100.0);
    EXPECT_EQ(VInt(all, "SA_Q2Negation"), 1);
    EXPECT_EQ(VInt(all, "SA_OutputFormat"), 2);
    EXPECT_EQ(VInt(all, "SA_AutostartCommand"), 0);
    EXPECT_EQ(VInt(all, "SA_TriggerInDelay"), 0);
    EXPECT_EQ(VInt(all, "SA_TriggerOutEdge"), 0);

    ParamExchange cold{XJStringA("Trigger_ColdStart")};
    cold.SetParameter("CP_SleepBeforeSensorAnswer", 10.0, true);
    EXPECT_EQ(Run(cold), 0) << Error();
    // Shows that the module can be talked to again after the cold start.
    ParamExchange hw{XJStringA("Get_HWDiagnosis")};
    ASSERT_EQ(Run(hw), 0) << Error();
    EXPECT_NE(VText(hw, "SA_Diagnosis").find("receiver ok"), std::string::npos);
}

TEST_F(PRK4454OnPty, TriggerModeIsAskedOnlyWhileUnknown)
{
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(m_Sensor->m_TriggerInDelay, 0);
    // One mark serves both halves, because the first one must not send anything.
    size_t mark = m_Sim.Commands().size();
    ParamExchange known;
    ASSERT_EQ(m_Sensor->IsTriggerModeActive(known, nullptr), 0) << Error();
    EXPECT_EQ(VInt(known, "CA_TriggerModeActive"), 0);
    EXPECT_TRUE(SentSince(mark).empty());

    // Makes the mode unknown again, which forces the question to the module.
    m_Sensor->m_TriggerInDelay = -1;
    m_Sim.SetEntry("answer", "TI", "1 250");
    ParamExchange unknown;
    ASSERT_EQ(m_Sensor->IsTriggerModeActive(unknown, nullptr), 0) << Error();
    EXPECT_EQ(VInt(unknown, "CA_TriggerModeActive"), 1);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TI\r"}));
    // The answer 1 250 is stored as the delay 250. As this is no longer -1, the mode counts as
    // known from now on.
    EXPECT_EQ(m_Sensor->m_TriggerInDelay, 250);
}

TEST_F(PRK4454OnPty, LostSynchronisationIsAWarningOfTheStream)
{
    // The format is set by hand because no open has learned it; the converter chooses its way of
    // decoding by these two values.
    m_Sensor->m_OutputFormat.store(2);
    m_Sensor->m_OutputContent.store(0);
    XJBinaryBuffer rest;
    // The length is given because the last byte is zero and would otherwise end the string early.
    // Five bytes of text stand in front of one two-byte frame.
    const std::string bytes("abcde\x81\x00", 7);
    const XJBinaryBuffer& records =
        m_Sensor->ConvertASCII2Float(reinterpret_cast<const uint8*>(bytes.data()), int32(bytes.size()), rest);
    // One value record: a tag, four bytes of float and the frame end.
    EXPECT_EQ(records.GetLength(), 6) << "the frame behind the text";
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_EQ(m_Sensor->m_SensorErrorMsgAsync.GetErrorCode(), ERR_WARNING);
    EXPECT_NE(VStr(m_Sensor->m_SensorErrorMsgAsync.GetText()).find("Synchronization lost: 5 bytes."), std::string::npos)
        << VStr(m_Sensor->m_SensorErrorMsgAsync.GetText());

    // Another loss before a data call took the first joins it; after that
    // call the count starts again.
    const char* const told[] = {"Synchronization lost: 10 bytes.", "Synchronization lost: 5 bytes."};
    for (const char* text : told) {
        SCOPED_TRACE(text);
        // The records went to the ring buffer.
        m_Sensor->m_DriverData.Empty();
        m_Sensor->ConvertASCII2Float(reinterpret_cast<const uint8*>(bytes.data()), int32(bytes.size()), rest);
        EXPECT_EQ(m_Sensor->CollectErrors(true, true), ERR_WARNING);
        const std::string collected = Error();
        EXPECT_NE(collected.find(text), std::string::npos) << collected;
        // A line break would mean two messages one after the other instead of one with the sum.
        EXPECT_EQ(collected.find("\r\n"), std::string::npos) << collected;
        m_Sensor->m_SensorErrorMsg.Clear();
    }
}

}  // namespace
