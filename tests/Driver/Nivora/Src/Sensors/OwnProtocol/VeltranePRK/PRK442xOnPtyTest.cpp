// The PRK442x against its simulated module on a pseudo-terminal: its own
// parameter texts, the tracking modes and their rates, the stop wait, the
// current distance as offset, and the parameter list.
#include "VeltraneTestSupport.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"
#include "Support/LogCapture.h"
#include "Support/SanitizerSkip.h"
#include "Support/TestWait.h"

#include <cstring>

namespace {

// Runs a SensorPRK442x against the simulated module m_Sim and checks both ends of the line. A test
// usually opens the sensor, notes how many commands the simulator has seen, sends one through Run
// and compares the bytes behind that mark with the expected text. Answers come back in the
// ParamExchange, and streamed values through Collect. Entries set in m_Sim change what the module
// replies, so they have to be in place before the command they are meant for. Tests that reach
// into the sensor's members check the state a command leaves behind, which the next command builds
// on.
class PRK442xOnPty : public VeltraneOnPty<SensorPRK442x> {
protected:
    // 20 is the type number that CreateSensor takes for this sensor; the log test below passes it
    // by hand.
    PRK442xOnPty() : VeltraneOnPty<SensorPRK442x>("PRK442x", 20) {}
};

TEST_F(PRK442xOnPty, CommandBytes)
{
    ASSERT_EQ(Open(), 0) << Error();
    EXPECT_EQ(m_Sim.PortBaudrate(), 9600);
    EXPECT_EQ(m_Sensor->m_MeasureTime, 5);
    EXPECT_EQ(m_Sensor->m_OutputFormat.load(), 0);
    struct Row {
        const char* command;
        std::vector<std::pair<const char*, double>> values;
        ERR_CODE result;
        // The commands expected at the module, in order and with their line ends. An empty list
        // means that the driver refuses the command before it writes a byte.
        std::vector<std::string> sent;
        const char* error;
    };
    // The rows share one open sensor, so their order matters. Format 3 goes out as the letter in
    // SDs, and the refused formats 2 and 4 behind it must leave the stored 3 alone. The measuring
    // time is read while it is still 5 and set to 12 at the end.
    const Row rows[] = {
        {"Set_OutputFormat", {{"SP_OutputFormat", 3}}, 0, {"SDs\r"}, ""},
        {"Set_OutputFormat",
         {{"SP_OutputFormat", 2}},
         ERR_WRONG_PARAMETER,
         {},
         "Parameter 'SP_OutputFormat' (2) is not supported!"},
        {"Set_OutputFormat", {{"SP_OutputFormat", 4}}, ERR_WRONG_PARAMETER, {}, "SP_OutputFormat"},
        {"Set_TriggerDelay", {{"SP_TriggerDelay", 250}, {"SP_TriggerEdge", 1}}, 0, {"TD250 1\r"}, ""},
        {"Set_RemovalMeasVal",
         {{"SP_PrecedingValues", 5}, {"SP_ValidRange", 0.5}, {"SP_InvalidValues", 2}},
         0,
         {"RM5 0.5 2\r"},
         ""},
        {"Set_ScaleFactor", {{"SP_ScaleFactor", 1.5}}, 0, {"SF1.500000\r"}, ""},
        {"Set_Autostart", {{"SP_AutostartCommand", 1}}, 0, {"ASDS\r"}, ""},
        {"Get_MeasureTime", {}, 0, {"ST\r"}, ""},
        {"Set_MeasureTime", {{"SP_MeasureTime", 12}}, 0, {"ST12\r"}, ""},
    };
    // These parameters go in as double, the others as int32. Without the distinction the cast
    // would cut a valid range of 0.5 to 0 and a scale factor of 1.5 to 1, and the sent text would
    // differ.
    const char* const doubles[] = {"SP_ValidRange", "SP_ScaleFactor"};
    for (const Row& row : rows) {
        ParamExchange p{XJStringA(row.command)};
        for (const auto& v : row.values) {
            bool isDouble = false;
            // The names are plain character pointers, so one side becomes a std::string; comparing
            // the pointers would compare addresses instead of text.
            for (const char* d : doubles) {
                isDouble = isDouble || std::string(d) == v.first;
            }
            if (isDouble) {
                p.SetParameter(v.first, v.second, true);
            } else {
                p.SetParameter(v.first, int32_t(v.second), true);
            }
        }
        // Taken right before Run, so that the commands of the open and of earlier rows do not
        // count.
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
    // The state after the whole table: 3 comes from the first row, and neither refused format has
    // replaced it.
    EXPECT_EQ(m_Sensor->m_OutputFormat.load(), 3);
    EXPECT_EQ(m_Sensor->m_OutputContent.load(), 1);
    EXPECT_DOUBLE_EQ(m_Sensor->m_ScalingFactor.load(), 1.5);
    EXPECT_EQ(m_Sensor->m_MeasureTime, 12);
}

TEST_F(PRK442xOnPty, ChangeLinesEndWithTheParameterName)
{
    XJLogFileList logs;
    LogCapture capture(logs);
    // The fixture's own sensor has no log list, so it is replaced before the open. The reset
    // destroys the object m_Sensor points to; that is why the pointer is fetched anew before its
    // next use.
    m_Holder.reset(ZKSensor::CreateSensor(20, &logs));
    m_Sensor = dynamic_cast<SensorPRK442x*>(m_Holder.get());
    ASSERT_NE(m_Sensor, nullptr);
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange format{XJStringA("Set_OutputFormat")};
    format.SetParameter("SP_OutputFormat", int32_t(3), true);
    ASSERT_EQ(Run(format), 0) << Error();
    ParamExchange scale{XJStringA("Set_ScaleFactor")};
    scale.SetParameter("SP_ScaleFactor", 1.5, true);
    ASSERT_EQ(Run(scale), 0) << Error();
    ParamExchange time{XJStringA("Set_MeasureTime")};
    time.SetParameter("SP_MeasureTime", int32_t(12), true);
    ASSERT_EQ(Run(time), 0) << Error();
    // The sensor was given the address of the local log list, while m_Holder lives longer than
    // this test body. Destroying the sensor here keeps it from outliving the list. m_Sensor only
    // borrows the object and is set to null with it.
    m_Holder.reset();
    m_Sensor = nullptr;

    const std::string text = capture.Text();
    // The name in brackets is the parameter the value was taken from: an answer value (SA_) for
    // the format and the measuring time, the caller's value (SP_) for the scale factor.
    for (const char* line : {"m_OutputFormat= 3 (from SA_OutputFormat)", "m_ScalingFactor= 1.5 (from SP_ScaleFactor)",
                             "m_MeasureTime= 12 (from SA_MeasureTime)"}) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        // The character right behind the expected text must be a line end, so anything appended
        // after the closing bracket fails. If the log stops there, c_str() yields the terminating
        // null, which fails the check too without a read past the end.
        const char next = text.c_str()[at + std::strlen(line)];
        EXPECT_TRUE(next == '\r' || next == '\n') << text.substr(at, 120);
    }
    EXPECT_EQ(text.find("set m_OutputChanged"), std::string::npos);
}

TEST_F(PRK442xOnPty, TrackingModesSetTheRateAndTheNextCommandStopsFirst)
{
    // One line instead of a stream: the temperature answer has no echo, and
    // a stream line still on its way would stand in for it.
    m_Sim.SetEntry("raw", "DX", "1.000\r\n");
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking50Hz"), 0) << Error();
    // 4 is also the command index of DistanceTracking50Hz in the command table.
    EXPECT_EQ(m_Sensor->m_MeasureMode, 4);
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(Run(info), 0) << Error();
    EXPECT_DOUBLE_EQ(VDouble(info, "IA_Samplerate"), 50.0);
    EXPECT_EQ(VText(info, "IA_Scaled_Unit1"), "m");

    // Taken after Get_TransmittedDataInfo. The escape expected behind this mark shows that asking
    // for the data info has left the tracking running.
    const size_t mark = m_Sim.Commands().size();
    ParamExchange t{XJStringA("Get_Temperature")};
    ASSERT_EQ(Run(t), 0) << Error();
    EXPECT_DOUBLE_EQ(VDouble(t, "SA_Temperature"), 21.5);
    // The escape has to go out ahead of TP. The stop also resets the mode and the rate to 0, so
    // that the driver no longer reports 50 Hz for a module that stands still.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "TP\r"}));
    EXPECT_EQ(m_Sensor->m_MeasureMode, 0);
    EXPECT_DOUBLE_EQ(m_Sensor->m_Samplerate.load(), 0.0);
}

// Needs no open port: the two members are written directly and CalcSamplerate works from them
// alone.
TEST_F(PRK442xOnPty, MeasureTimeSetsTheRatesOfTheFirstTwoModes)
{
    struct Mode {
        int32 mode;
        int32 measureTime;
        double rate;
    };
    // With a measuring time of 5, mode 1 gives 1000 / 1200 = 0.833 Hz and mode 2 gives 1000 / 750
    // = 1.333 Hz. A time of 0 or -1 gives rate 0 in these modes instead of a division by zero or a
    // negative rate. Modes 3 and 4 keep their fixed 10 and 50 Hz whatever the time is, and modes 0
    // and -1 have no rate.
    const Mode modes[] = {{1, 5, 1000.0 / 1200.0}, {2, 5, 1000.0 / 750.0}, {1, 0, 0.0}, {2, -1, 0.0},
                          {3, -1, 10.0},           {4, 0, 50.0},           {0, 5, 0.0}, {-1, 5, 0.0}};
    for (const Mode& m : modes) {
        m_Sensor->m_MeasureMode = m.mode;
        m_Sensor->m_MeasureTime = m.measureTime;
        EXPECT_NEAR(m_Sensor->CalcSamplerate(), m.rate, 1e-9) << m.mode << "/" << m.measureTime;
    }
}

TEST_F(PRK442xOnPty, StreamedLinesBecomeDistances)
{
    m_Sim.SetEntry("value", "distance", "12.345");
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking50Hz"), 0) << Error();
    std::vector<double> values = Collect(3);
    // Guards the call of back() below, which is undefined on an empty vector.
    ASSERT_GE(values.size(), 3u);
    EXPECT_NEAR(values.back(), 12.345, 1e-4);

    ParamExchange hex{XJStringA("Set_OutputFormat")};
    // Format 1 sends the distance as hexadecimal millimetres: 12.345 m is 12345 mm, or 3039 in
    // hexadecimal. The result has to be the same metres as from the decimal lines.
    hex.SetParameter("SP_OutputFormat", int32_t(1), true);
    ASSERT_EQ(Run(hex), 0) << Error();
    // Tracking is started again because a command sent while the module tracks stops it first.
    ASSERT_EQ(Run("DistanceTracking50Hz"), 0) << Error();
    values = Collect(3);
    ASSERT_GE(values.size(), 3u);
    EXPECT_NEAR(values.back(), 12.345, 1e-4) << "hexadecimal millimetres";
}

// Lines that came while a command ran stay text in the ring buffer: a
// clear or an answer's wait that drops them names one value per line, not
// their bytes over a record's length.
TEST_F(PRK442xOnPty, DroppedTextLinesAreOneFrameEach)
{
    ASSERT_EQ(Open(), 0) << Error();
    HWInterface* cmd = m_Sensor->CmdHWDev();
    ASSERT_NE(cmd, nullptr);
    const int32 frameLength = m_Sensor->BytesPerFrameInRingBuffer();
    // A record in the ring buffer takes 6 bytes: a tag, a four-byte float and the frame end. A
    // text line such as 1.234 with its line end takes 7, so bytes divided by the frame length do
    // not give the number of lines.
    ASSERT_EQ(frameLength, 6);
    XJBinaryBuffer records;
    for (int i = 0; i < 2; ++i) {
        VeltraneStream::AppendValue(records, 1.5, VeltraneStream::kTagDistance);
        VeltraneStream::AppendFrameEnd(records);
    }
    const std::string lines = "1.234\r\n1.234\r\n1.234\r\n1.234\r\n1.234\r\n";
    const std::string stream = VStr(records) + lines;

    struct Case {
        const char* name;
        std::string bytes;
        int32 values;
    };
    // The last case shows the difference best: its 10 bytes would make one record of 6, but they
    // are one whole line and one begun line, and both count.
    const Case cases[] = {
        {"five lines", lines, 5},
        {"two records, five lines", stream, 7},
        {"a line cut off", "1.234\r\n1.2", 2},
    };
    // Puts the given bytes into an empty ring buffer. The counter is set to 0 after the clear,
    // otherwise bytes dropped here would be added to those of the clear under test. A failing
    // ASSERT inside the lambda leaves only the lambda, not the test.
    auto fill = [&](const std::string& bytes) {
        cmd->ClearBuffers(false, false);
        cmd->m_LastClearedBytes.store(0);
        XJAutoLock lock(cmd->m_BufferWriteLock);
        ASSERT_EQ(cmd->m_RingBuffer.Write(bytes.data(), int32(bytes.size()), false), 0);
        ASSERT_EQ(cmd->m_RingBuffer.BufferFilled(), int32(bytes.size()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.bytes);
        ASSERT_EQ(cmd->ClearBuffers(false, false), 0);
        // The clear only counts what it drops. TakeClearedBytes hands that count to
        // NoteCommandClear, and the warning becomes visible once CollectErrors has run.
        m_Sensor->NoteCommandClear(m_Sensor->TakeClearedBytes(cmd), XJStringA("Get_Info"));
        EXPECT_EQ(m_Sensor->CollectErrors(true, false), ERR_WARNING);
        EXPECT_NE(Error().find(XJStringA::FormatS("complete: %d values.", int(c.values)).c_str()), std::string::npos)
            << Error();
        // Without this the text of one case would still be there when the next one searches for
        // its own count.
        m_Sensor->m_SensorErrorMsg.Clear();
    }
    // The wait for an answer's head drops the lines in front of it.
    fill(stream + "SA1\r\n");
    // Set by hand, because WaitForAnswerHead is called directly here and not through Run. It goes
    // back to false right after the wait.
    m_Sensor->m_CommandOnStream.store(true);
    ParamExchange params{XJStringA("Get_AverageValue")};
    double timeout = 1000.0;
    ASSERT_EQ(m_Sensor->WaitForAnswerHead(cmd, XJBinaryBuffer("SA", 2), &timeout, false, params), 0);
    m_Sensor->m_CommandOnStream.store(false);
    EXPECT_EQ(m_Sensor->CollectErrors(true, false), ERR_WARNING);
    // In front of SA1 lie 2 records (12 bytes) and 5 lines (35 bytes), 47 bytes together. The
    // message counts 7 values and gives their size as 7 times the frame length of 6, which is 42.
    EXPECT_NE(Error().find("'Get_AverageValue': 42 bytes, complete: 7 values."), std::string::npos) << Error();
    m_Sensor->m_SensorErrorMsg.Clear();
}

TEST_F(PRK442xOnPty, StopWaitsTwoFramePeriodsAtMost)
{
    NIVORA_SKIP_TIMING_UNDER_SANITIZER();
    ASSERT_EQ(Open(2, 0.0), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking10Hz"), 0) << Error();
    // The module goes quiet at the escape: nothing arrives during the wait.
    ParamExchange stop{XJStringA("StopTracking")};
    // A time-out far above the wait, so that a loaded machine stays below the bound.
    stop.SetParameter("CP_SensorAnswerTimeout", 10000.0, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(stop), 0) << Error();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // At 10 Hz a frame period is 100 ms, so the stop should take about 100 + 2 * 100 = 300 ms. The
    // bound of 5000 lies far above that and well below the 10000 ms time-out, so it fails only if
    // the whole time-out is waited for.
    EXPECT_LT(ms, 5000) << "100 ms pause and at most two frame periods, not the whole time-out";

    ASSERT_EQ(Run("DistanceTracking10Hz"), 0) << Error();
    ParamExchange short30{XJStringA("StopTracking")};
    short30.SetParameter("CP_SensorAnswerTimeout", 30.0, true);
    // Without a pause before the answer the 30 ms time-out is all the time there is.
    short30.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
    // No byte within the wait: the sleep used the caller's whole time-out.
    m_Sim.SetStreaming(false);
    EXPECT_EQ(Run(short30), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_NE(Error().find("Sleeping at"), std::string::npos) << Error();
}

TEST_F(PRK442xOnPty, CurrentDistanceBecomesTheOffset)
{
    m_Sim.SetEntry("value", "distance", "2.5");
    ASSERT_EQ(Open(), 0) << Error();
    ASSERT_EQ(Run("DistanceTracking50Hz"), 0) << Error();
    ParamExchange so{XJStringA("CurrentDistAsOffset")};
    ASSERT_EQ(Run(so), 0) << Error();
    // The offset is the measured distance with its sign turned, so that adding it brings the
    // present position to zero. 2.5 has an exact binary form, which allows the strict comparison.
    EXPECT_DOUBLE_EQ(VDouble(so, "SA_Offset"), -2.5);
    // The depth has to be back at 0 once the command has returned.
    EXPECT_EQ(m_Sensor->m_SensorCommandDepth.load(), 0);

    m_Sim.SetEntry("error", "SO", "E255");
    ParamExchange refused{XJStringA("CurrentDistAsOffset")};
    EXPECT_EQ(Run(refused), ERR_SENSOR_ANSWER_ERROR);
    // The message names the module's keyword SO, not the command name the caller used.
    EXPECT_NE(Error().find("Sensor command (SO) failed at sensor!"), std::string::npos) << Error();
    EXPECT_EQ(VText(refused, "SA_ErrorText"), "E255");
}

TEST_F(PRK442xOnPty, ParameterListAndIdentification)
{
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange all{XJStringA("Get_AllParameters")};
    ASSERT_EQ(Run(all), 0) << Error();
    EXPECT_EQ(VInt(all, "SA_MeasureTime"), 5);
    EXPECT_EQ(VInt(all, "SA_OutputFormat"), 0);
    EXPECT_EQ(VInt(all, "SA_AutostartCommand"), 0);
    EXPECT_DOUBLE_EQ(VDouble(all, "SA_AlarmWidth"), 0.5);
    EXPECT_EQ(VInt(all, "SA_SensorBaudrate"), 9600);

    // A bad letter is the range error of the format; nothing changes.
    m_Sim.SetEntry("answer", "SD", "b");
    ParamExchange get{XJStringA("Get_OutputFormat")};
    EXPECT_EQ(Run(get), ERR_WRONG_PARAMETER) << Error();
    EXPECT_EQ(m_Sensor->m_OutputFormat.load(), 0);

    // A time-out of the list gives the module's error answer.
    m_Sim.SetEntry("raw", "PA", "E63\r\n");
    ParamExchange overflow{XJStringA("Get_AllParameters")};
    // Keeps the wait for the rest of the list short, since E63 is all that the module sends.
    overflow.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
    // The command succeeds although the module sent an error; the caller finds it only in
    // SA_CompleteAnswer.
    EXPECT_EQ(Run(overflow), 0) << Error();
    EXPECT_EQ(VText(overflow, "SA_CompleteAnswer"), "E63\r\n");

    m_Sim.SetEntry("noise", "ID", "xx");
    ParamExchange info{XJStringA("Get_Info")};
    ASSERT_EQ(Run(info), 0) << Error();
    EXPECT_EQ(VText(info, "SA_Version"), "PRK4421 Veltrane rangefinder V3.4");
    // The complete answer begins with the module's name, so the noise xx does not stand in front
    // of it.
    EXPECT_EQ(VText(info, "SA_CompleteAnswer").substr(0, 6), "PRK442");
}

TEST_F(PRK442xOnPty, FollowUpIsNotRunAfterTheTriggeredMeasurement)
{
    ASSERT_EQ(Open(), 0) << Error();
    ParamExchange set{XJStringA("Set_AutoAfterSensorCommand")};
    set.SetParameter("SP_AutoAfterSensorCommand", XJStringA("S_Command=DistanceTracking"), true);
    ASSERT_EQ(Run(set), 0) << Error();
    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("DistanceTriggered"), 0) << Error();
    // The trigger has no answer: the module may not have read it yet. Then a
    // short look for a follow-up that must not come.
    WaitUntil([&] { return !SentSince(mark).empty(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // DF alone: the follow-up would have shown up as a DT behind it.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"DF\r"}));
    mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("Get_Temperature"), 0) << Error();
    WaitUntil([&] { return SentSince(mark).size() >= 2; });
    // No escape precedes TP, since a triggered measurement leaves no tracking to stop. After this
    // command the follow-up does run, and its DT puts the sensor into mode 1.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TP\r", "DT\r"}));
    EXPECT_EQ(m_Sensor->m_MeasureMode, 1);
}

}  // namespace
