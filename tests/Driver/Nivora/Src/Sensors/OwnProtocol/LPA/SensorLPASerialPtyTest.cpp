// The LPA class on a pty against the simulated sensor's serial command line:
// the binary emitter and JSON samples, the command lines, the answers' status
// bytes and the stream abort.
#include "LPATestUtil.h"

#include "Support/LogCapture.h"
#include "Support/SimOpen.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using lpatest::IntParam;
using lpatest::SensorPtr;
using lpatest::TextParam;

// The values a -26 text names: each "<n> values" in it.
long long NamedValues(const std::string& text)
{
    // Built once and reused, since the drain loops call this for each warning. The counts of all
    // matches are added up: a text with "34 values" and "17 values" gives 51, and a text without a
    // match gives 0.
    static const std::regex count("([0-9]+) values");
    long long named = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), count), end; it != end; ++it) {
        named += std::stoll((*it)[1].str());
    }
    return named;
}

// Driver and simulator joined by a pty. Each test calls Start with the model it needs, then talks
// to the driver through m_Sensor and looks at the other end of the line through m_Sim.
class LPASerialPty : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros of googletest need that. The steps depend on each
    // other: the model state is loaded before the simulator starts, and the port path is read from
    // the running simulator.
    void Start(const char* model)
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(lpatest::ModelState(model), error)) << error;
        ASSERT_TRUE(m_Sim.StartSerial());
        // Set up on m_Logs before the sensor is given the same list, so the capture is already
        // there while the sensor is created and opened.
        m_Capture.reset(new LogCapture(m_Logs));
        m_Sensor.reset(ZKSensor::CreateSensor(53, &m_Logs));
        ParamExchange params;
        params.SetParameter("IP_Interface", XJStringA("RS232"), true);
        params.SetParameter("IP_Port", XJStringA(m_Sim.SerialPath().c_str()), true);
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, params), 0) << lpatest::ErrorText(*m_Sensor);
    }

    // Takes things down in the reverse order of Start: the sensor goes first, while its log list
    // and the other end of its line still exist, then the capture, then the simulator. Both resets
    // do nothing on an empty pointer, so this also works after a Start that stopped early.
    void TearDown() override
    {
        m_Sensor.reset();
        m_Capture.reset();
        m_Sim.StopSerial();
    }

    ERR_CODE Command(ParamExchange& params) { return m_Sensor->SensorCommand(params); }

    // What the driver sent for one command.
    std::string LineOf(ParamExchange& params, ERR_CODE* result = nullptr)
    {
        // Forgets what was sent earlier, such as the traffic of the open. The returned text is
        // therefore only what reached the simulator between here and the return of the command.
        m_Sim.ClearSerialReceived();
        const ERR_CODE r = Command(params);
        // Without a result pointer the command's code is dropped and the caller checks just the
        // line.
        if (result) {
            *result = r;
        }
        return m_Sim.SerialReceived();
    }

    // Polls the driver and collects doubles until at least count of them are there. It may return
    // more than asked for, as a poll adds everything it read, or fewer when the wait runs out.
    // Callers therefore check the size with ASSERT_GE before they index.
    std::vector<double> WaitForValues(size_t count)
    {
        std::vector<double> values;
        WaitUntil(
            [&] {
                std::vector<double> more(256);
                int32 read = 0;
                // The return code is not looked at here. Tests that must account for lost samples
                // use their own loop, which reads the warnings too.
                m_Sensor->TransferData(nullptr, more.data(), int32(more.size()), &read, nullptr);
                // Only the first read elements of the buffer were filled; the rest are still zeros
                // and must not be taken as samples.
                values.insert(values.end(), more.begin(), more.begin() + read);
                return values.size() >= count;
            },
            8000);
        return values;
    }

    // Declared first and so destroyed last: the capture and the sensor were both given this list
    // and must not outlive it.
    XJLogFileList m_Logs;
    std::unique_ptr<LogCapture> m_Capture;
    NivoraSim::LPASensorSim m_Sim;
    SensorPtr m_Sensor;
};

// No start command is given here: the model sends its frames by itself, and the values arrive as
// soon as the sensor is open.
TEST_F(LPASerialPty, BinaryEmitterSendsFrames)
{
    Start("lpa866-binary");
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 1);
    // Nothing was cleared since Start, so this is all the driver sent from the open on. The first
    // ten bytes are 03, LF, the seven letters of GETINFO and LF.
    const std::string sent = m_Sim.SerialReceived();
    EXPECT_EQ(sent.compare(0, 10, std::string("\x03\nGETINFO\n", 10)), 0) << sent;
    EXPECT_EQ(sent.find("set output-format json\n"), std::string::npos) << sent;
    // A frame gives 11 values, so 22 are two whole frames.
    const std::vector<double> values = WaitForValues(22);
    ASSERT_GE(values.size(), 22u);
    // The first eight values of a frame, the same in both frames: value i of the second is at 11 +
    // i. The time stamp follows at index 8, hence 8 and 19 below.
    const double expected[] = {1.0, 2.0, 0.0, 84.0, 1.0, 0.0, 2.5, 2.0};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(values[i], expected[i]) << "value " << i;
        EXPECT_DOUBLE_EQ(values[11 + i], expected[i]) << "value " << 11 + i;
    }
    // The simulator's clock in ms: the second frame is not older than the
    // first (no wrap so early), and both lie within the run.
    EXPECT_GE(values[19], values[8]);
    EXPECT_LT(values[19] - values[8], 60.0);
    EXPECT_LT(values[19], 262.143);
}

TEST_F(LPASerialPty, JsonSamplesAfterTheStreamStarts)
{
    Start("lpa866");
    // The counterpart of the binary test: this model is switched to JSON during the open, and the
    // driver then reports binary mode 0.
    EXPECT_NE(m_Sim.SerialReceived().find("set output-format json\n"), std::string::npos);
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0);
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 0);

    ParamExchange start{XJStringA("Start_SensorSampleStream")};
    start.SetParameter("SP_SensorSampleCount", int32_t(100), true);
    // No stream is running yet, so the line goes out without a 03 in front, unlike the Get_System
    // line at the end of this test.
    EXPECT_EQ(LineOf(start), "sample stream 100\n");
    // A JSON sample gives 17 values, so 34 are two samples.
    const std::vector<double> values = WaitForValues(34);
    ASSERT_GE(values.size(), 34u);
    // The model's two samples are told by their colours. Their time stamps
    // are the simulator's running clock, never stepping back.
    int seen = 0;
    // Below any stamp the clock can give, so a first stamp of 0 passes too.
    double previous = -1.0;
    // Steps over whole samples only. With 40 values it looks at those starting at 0 and 17 and
    // stops at 34, because 34 + 17 is more than 40.
    for (size_t at = 0; at + 17 <= values.size(); at += 17) {
        const double* v = values.data() + at;
        EXPECT_GE(v[11], previous) << "sample " << at / 17;
        EXPECT_LT(v[11], 600.0);
        previous = v[11];
        // The colour in v[0] picks the set of expectations. Anything other than 40 has to be 41,
        // or the first check of the other branch fails.
        if (v[0] == 40.0) {
            // "matcher" m-b is not in the (empty) list.
            EXPECT_DOUBLE_EQ(v[0], 40.0);
            EXPECT_DOUBLE_EQ(v[10], 0.0);
            EXPECT_DOUBLE_EQ(v[15], 64.0);
            EXPECT_DOUBLE_EQ(v[16], -1.0);
            seen |= 1;
        } else {
            EXPECT_DOUBLE_EQ(v[0], 41.0);
            EXPECT_DOUBLE_EQ(v[16], 0.75);
            EXPECT_DOUBLE_EQ(v[7], -1.0);
            seen |= 2;
        }
    }
    // Bit 1 stands for the sample with 40 and bit 2 for the one with 41. Only 1 | 2 = 3 shows that
    // both came; one of them twice would leave 1 or 2.
    EXPECT_EQ(seen, 3);

    // The next command stops the stream first.
    ParamExchange host{XJStringA("Get_System")};
    const std::string sent = LineOf(host);
    // The 03 stands directly before the command with no line feed between them, and both belong to
    // the one command.
    EXPECT_EQ(sent, "\x03system hostname show\n");
    EXPECT_EQ(TextParam(host, "SA_Hostname"), "lpa866");
}

// The rate the driver states for the serial stream is the frequency the
// stream was started with, and the simulator streams at it; a stream at the
// sensor's own rate, and a stopped one, have no rate the driver knows.
TEST_F(LPASerialPty, StatedRateIsTheStreamsFrequency)
{
    Start("lpa866");
    // The rows run in order on one open sensor with no abort between them, so each start also has
    // to replace the rate of the row before. "count alone" must bring the stated 12.5 back to 0,
    // and the last row must bring 12.5 back again.
    const struct {
        const char* what;
        bool count;
        bool frequency;
        double stated;
        double streamed;
    } cases[] = {
        {"count and frequency", true, true, 12.5, 12.5},
        {"count alone", true, false, 0.0, 20.0},
        {"a frequency goes out only behind a count", false, true, 0.0, 20.0},
        {"count and frequency again", true, true, 12.5, 12.5},
    };
    // Asks the driver anew each time. It uses EXPECT because a lambda that returns a value cannot
    // use ASSERT. The streamed rate is checked after this call, so asking for the settings must
    // leave the stream running.
    auto stated = [&] {
        ParamExchange settings{XJStringA("Get_DrvSetting")};
        EXPECT_EQ(Command(settings), 0) << lpatest::ErrorText(*m_Sensor);
        return lpatest::DblParam(settings, "IA_Samplerate");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParamExchange start{XJStringA("Start_SensorSampleStream")};
        if (c.count) {
            // A count of 0 is still a count: with it the frequency goes out, as the rows stating
            // 12.5 show. What matters is whether the parameter is present, not its value.
            start.SetParameter("SP_SensorSampleCount", int32_t(0), true);
        }
        if (c.frequency) {
            start.SetParameter("SP_SensorSampleFrequency", 12.5, true);
        }
        ASSERT_EQ(Command(start), 0) << lpatest::ErrorText(*m_Sensor);
        EXPECT_DOUBLE_EQ(stated(), c.stated);
        EXPECT_DOUBLE_EQ(m_Sim.SerialRate(), c.streamed);
    }
    ParamExchange abort{XJStringA("Abort_SensorSampleStream")};
    ASSERT_EQ(Command(abort), 0) << lpatest::ErrorText(*m_Sensor);
    // After the abort both sides must be at 0. The last row had left them at 12.5, so an old value
    // would show.
    EXPECT_DOUBLE_EQ(stated(), 0.0);
    EXPECT_DOUBLE_EQ(m_Sim.SerialRate(), 0.0);
}

TEST_F(LPASerialPty, CommandLines)
{
    Start("lpa866");
    // Parameters are kept in three lists because they are set with three types: int32, double and
    // string. The line is compared as a whole, while error only has to occur somewhere in the
    // driver's message.
    struct Case {
        const char* name;
        const char* command;
        std::vector<std::pair<const char*, int32>> numbers;
        std::vector<std::pair<const char*, double>> doubles;
        std::vector<std::pair<const char*, const char*>> texts;
        const char* line;  // "" when nothing may be sent
        ERR_CODE refused;  // 0: sent (the simulator may still refuse it)
        const char* error;
    };
    // The lines are compared byte for byte, so the two spaces in "system time show  now" count.
    // Whole doubles go out without a decimal point: the limits 1 and 2 give "1h/2r". Some rows
    // leave parameters out on purpose: Get_Time without its property sends the plain line, and a
    // level given alone does not appear in the autogain line.
    const Case cases[] = {
        {"time now", "Get_Time", {{"SP_TimeProperty", 1}}, {}, {}, "system time show  now\n", 0, ""},
        {"time", "Get_Time", {}, {}, {}, "system time show\n", 0, ""},
        {"sample colour", "Get_SensorSample", {{"SP_SampleProperty", 1}}, {}, {}, "sample show  color\n", 0, ""},
        {"defaults cylinder",
         "Set_Defaults",
         {{"SP_DefaultsProperty", 2}, {"SP_DefaultsToleranceShape", 2}},
         {{"SP_DefaultsToleranceShapeCylinderLimitHalfHeight", 1}, {"SP_DefaultsToleranceShapeCylinderLimitRadius", 2}},
         {},
         "matcher default set tolerance cylinder 1h/2r\n",
         0,
         ""},
        {"defaults hold time",
         "Set_Defaults",
         {{"SP_DefaultsProperty", 1}},
         {{"SP_DefaultsHoldTime", 0.25}},
         {},
         "matcher default set hold_time 0.25\n",
         0,
         ""},
        {"defaults property 0",
         "Set_Defaults",
         {{"SP_DefaultsProperty", 0}},
         {},
         {},
         "",
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_DefaultsProperty' (0) is out of range (1 - 2)!"},
        {"defaults shape 5",
         "Set_Defaults",
         {{"SP_DefaultsProperty", 2}, {"SP_DefaultsToleranceShape", 5}},
         {},
         {},
         "",
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_DefaultsToleranceShape' (5) is out of range (0 - 4)!"},
        {"matcher segment",
         "Set_SensorMatcher",
         {{"SP_MatcherProperty", 4}, {"SP_MatcherToleranceShape", 4}},
         {{"SP_MatcherToleranceShapeSegmentLimitHalfDistance", 1},
          {"SP_MatcherToleranceShapeSegmentLimitHalfAngle", 2},
          {"SP_MatcherToleranceShapeSegmentLimitHalfHeight", 3}},
         {{"SP_MatcherUUID", "m1"}},
         "matcher select m1 set tolerance segment 1d/2a/3h\n",
         0,
         ""},
        {"interface",
         "Get_NetworkInterface",
         {},
         {},
         {{"SP_NetworkInterfaceName", "eth0"}},
         "network select eth0 show\n",
         0,
         ""},
        {"ipv4 auto",
         "Set_NetworkInterface",
         {{"SP_NetworkInterfaceFamily", 0}, {"SP_NetworkInterfaceMethod", 3}},
         {},
         {{"SP_NetworkInterfaceName", "eth0"}},
         "",
         ERR_WRONG_PARAMETER,
         "(0 - 2)"},
        {"ipv6 static",
         "Set_NetworkInterface",
         {{"SP_NetworkInterfaceFamily", 1}, {"SP_NetworkInterfaceMethod", 1}},
         {},
         {{"SP_NetworkInterfaceName", "eth0"}, {"SP_NetworkInterfaceAddress", "fd00::5/64"}},
         "network select eth0 set ipv6 static fd00::5/64\n",
         0,
         ""},
        {"autogain level alone",
         "Exec_DetectionProfileAutoGain",
         {},
         {{"SP_DetectionProfileLevel", 0.5}},
         {},
         "sensor autogain\n",
         0,
         ""},
        {"detectable",
         "Set_SensorDetectable",
         {},
         {{"SP_SensorDetectableColor1", 1.5}, {"SP_SensorDetectableColor2", 2}, {"SP_SensorDetectableColor3", -3}},
         {{"SP_SensorDetectableMatcherID", "m1"}, {"SP_SensorDetectableUUID", "d1"}},
         "matcher select m1 detectable select d1 set position 1.5,2,-3\n",
         0,
         ""},
        {"keypad", "Set_Keypad", {{"SP_KeypadLocked", 1}}, {}, {}, "keypad lock true\n", 0, ""},
        {"echo", "Set_RS232Echo", {{"SP_RS232Echo", 0}}, {}, {}, "set echo off\n", 0, ""},
        // Control bytes would end the line or start another command.
        {"line feed in a name",
         "Set_System",
         {},
         {},
         {{"SP_Hostname", "a\nfirmware recovery restore"}},
         "",
         ERR_WRONG_PARAMETER,
         "SP_Hostname"},
        {"CR in a UUID",
         "Delete_SensorMatcher",
         {},
         {},
         {{"SP_MatcherUUID", "m1\r"}},
         "",
         ERR_WRONG_PARAMETER,
         "SP_MatcherUUID"},
        {"03 in the time", "Set_Time", {}, {}, {{"SP_Now", "2026\x03"}}, "", ERR_WRONG_PARAMETER, "SP_Now"},
    };
    for (const Case& c : cases) {
        // A new set for each row, so no parameter of an earlier row can slip into the next
        // command.
        ParamExchange params{XJStringA(c.command)};
        for (const auto& n : c.numbers) {
            params.SetParameter(n.first, n.second, true);
        }
        for (const auto& d : c.doubles) {
            params.SetParameter(d.first, d.second, true);
        }
        for (const auto& t : c.texts) {
            params.SetParameter(t.first, XJStringA(t.second), true);
        }
        ERR_CODE result = 0;
        // For a refused row the expected line is empty, which shows that the parameters are
        // checked before a single byte is sent.
        EXPECT_EQ(LineOf(params, &result), c.line) << c.name;
        // For rows that are sent the result is left unchecked, and their empty error text is never
        // searched for.
        if (c.refused != 0) {
            EXPECT_EQ(result, c.refused) << c.name;
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(c.error), std::string::npos)
                << c.name << ": " << lpatest::ErrorText(*m_Sensor);
        }
    }
}

TEST_F(LPASerialPty, LoginKeepsThePasswordOutOfTheLogs)
{
    Start("lpa866");
    // The answer is tied to the command without the extra blanks that the parameters below carry,
    // so it fits only if the driver trims the name and the password.
    m_Sim.SetSerialAnswer("access login u p4ss", "{\"session\":{\"time_created\":\"t0\",\"timeout\":\"600\","
                                                 "\"time_expires\":\"t1\"}}");
    ParamExchange login{XJStringA("Login")};
    login.SetParameter("SP_UserName", XJStringA(" u "), true);
    login.SetParameter("SP_UserPassword", XJStringA(" p4ss "), true);
    // Starts at a value other than 0, so the check below passes only if the command has set it.
    ERR_CODE result = -1;
    EXPECT_EQ(LineOf(login, &result), "access login u p4ss\n");
    EXPECT_EQ(result, 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(TextParam(login, "SA_TimeExpires"), "t1");
    // The password did go out on the line, as checked above; here it must be missing from
    // everything the capture holds since before the sensor was created.
    EXPECT_FALSE(m_Capture->Contains("p4ss")) << m_Capture->Text();
}

TEST_F(LPASerialPty, StatusBytesAndTheStreamAbort)
{
    Start("lpa866");
    // The status bytes end their answers by the time-out.
    SimAnswerMargin(*m_Sensor, false);
    // An answer is JSON text followed by a status byte and a NUL. The byte comes back as
    // SA_ErrorNumber: 0x07 gives 7 and 0x41 gives 65. A code in the JSON, such as E12, is added to
    // the message.
    struct Case {
        std::string answer;
        int32 errorNumber;
        const char* text;
    };
    // The length 2 is needed to keep the NUL: built from the literal alone, the string would end
    // in front of it.
    const Case cases[] = {
        {"{\"code\":\"E12\"}" + std::string("\x07\x00", 2), 7, "Sensor returned failure '0x07' via RS232, code: E12"},
        {"{}" + std::string("\x41\x00", 2), 65, "Sensor returned unknown code 0x41 via RS232"},
    };
    for (const Case& c : cases) {
        m_Sim.QueueSerialAnswer(c.answer);
        ParamExchange host{XJStringA("Get_System")};
        EXPECT_EQ(Command(host), ERR_SENSOR_ANSWER_ERROR);
        EXPECT_EQ(IntParam(host, "SA_ErrorNumber"), c.errorNumber);
        const std::string error = lpatest::ErrorText(*m_Sensor);
        // The message itself begins with the text.
        EXPECT_NE(error.find(std::string("OnReadAnswerError, ") + c.text), std::string::npos) << error;
    }

    // The same parameters serve for all three aborts below. The time-out matters for the last one,
    // which gets no answer and has to end with an error.
    ParamExchange abort{XJStringA("Abort_SensorSampleStream")};
    abort.SetParameter("CP_SensorAnswerTimeout", 2000.0, true);
    m_Sim.SetAbortAnswer("crlfcr");
    // An abort is the single byte 03 with no line feed. LineOf drops the result, so the abort is
    // sent a second time below to check its code.
    EXPECT_EQ(LineOf(abort), "\x03");
    EXPECT_EQ(Command(abort), 0) << lpatest::ErrorText(*m_Sensor);
    m_Sim.SetAbortAnswer("none");
    EXPECT_NE(Command(abort), 0);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Waiting for answer end '<LF>'"), std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
}

// Every other command first stops the stream (a byte 03 answered with
// "^C"), and every start's answer comes in one block with the first sample.
// Across such commands and starts each sample the simulator sent is taken
// once, in order, or named once by a -26: the line in front of "^C" was
// dropped untold, and the start's first sample was kept raw and later named
// as two samples of lost synchronisation.
TEST_F(LPASerialPty, EverySampleAcrossCommandsIsTakenOrNamedOnce)
{
    Start("lpa866");
    constexpr size_t kPerSample = 17;
    std::vector<double> values;
    long long named = 0;
    std::string told;
    // Reads until a call brings no more values. Each call can bring values, a warning or both, so
    // the values are stored after a warning too. The only code accepted besides 0 is ERR_WARNING;
    // the values its text names go into named, and the text is kept in told for the failure
    // messages.
    auto take = [&] {
        for (;;) {
            std::vector<double> more(kPerSample * 64);
            int32 read = 0;
            const ERR_CODE r = m_Sensor->TransferData(nullptr, more.data(), int32(more.size()), &read, nullptr);
            if (r != 0) {
                const std::string text = lpatest::ErrorText(*m_Sensor);
                EXPECT_EQ(r, ERR_WARNING) << text;
                told += text + "\n";
                named += NamedValues(text);
            }
            values.insert(values.end(), more.begin(), more.begin() + read);
            if (read == 0) {
                return;
            }
        }
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ParamExchange start{XJStringA("Start_SensorSampleStream")};
        // Far more samples than a round waits for, so it is the next command that ends the stream
        // and not the count.
        start.SetParameter("SP_SensorSampleCount", int32_t(100000), true);
        ASSERT_EQ(Command(start), 0) << lpatest::ErrorText(*m_Sensor);
        const size_t before = values.size();
        // Two more samples, 34 values, make sure the stream is really flowing when the next
        // command cuts into it.
        ASSERT_TRUE(WaitUntil([&] {
            take();
            return values.size() >= before + 2 * kPerSample;
        })) << told;
        ParamExchange host{XJStringA("Get_System")};
        ASSERT_EQ(Command(host), 0) << lpatest::ErrorText(*m_Sensor);
        EXPECT_EQ(TextParam(host, "SA_Hostname"), "lpa866");
        // Collects the samples that came between the end of the wait and the stop, and the
        // warnings about any that were dropped.
        take();
    }
    // The last command stopped the stream: everything it sent is in.
    take();
    // Only whole samples may be delivered. The division and the stamp check below rely on it.
    ASSERT_EQ(values.size() % kPerSample, 0u);
    const long long taken = (long long)(values.size() / kPerSample);
    EXPECT_EQ(named % (long long)kPerSample, 0) << told;
    // The balance has to be exact. With 45 samples taken and 34 values named, which is 2 samples,
    // the simulator must have sent 47. A sample lost untold makes the left side smaller, one
    // counted twice makes it larger.
    EXPECT_EQ(taken + named / (long long)kPerSample, m_Sim.SerialSamplesSent())
        << taken << " taken, " << named << " values named:\n"
        << told;
    // The stamps are the simulator's running clock: each sample once.
    for (size_t at = kPerSample; at < values.size(); at += kPerSample) {
        // Index 11 of a sample is its stamp, so the first comparison is value 28 with value 11. It
        // must be strictly greater, which a repeated or swapped sample would not be.
        ASSERT_GT(values[at + 11], values[at + 11 - kPerSample]) << "sample " << at / kPerSample;
    }
}

// The binary emitter sends between commands, and in front of the answer to
// GETINFO: the frames dropped there are named as that command's loss, and
// those that come while its clear waits for the line are taken, not cleared
// uncounted.
TEST_F(LPASerialPty, EveryEmitterFrameAcrossGetInfoIsTakenOrNamedOnce)
{
    Start("lpa866-binary");
    constexpr size_t kPerFrame = 11;
    std::vector<double> values;
    long long named = 0;
    std::string told;
    // The same loop as for the JSON samples, with 11 values to a frame.
    auto take = [&] {
        for (;;) {
            std::vector<double> more(kPerFrame * 64);
            int32 read = 0;
            const ERR_CODE r = m_Sensor->TransferData(nullptr, more.data(), int32(more.size()), &read, nullptr);
            if (r != 0) {
                const std::string text = lpatest::ErrorText(*m_Sensor);
                EXPECT_EQ(r, ERR_WARNING) << text;
                told += text + "\n";
                named += NamedValues(text);
            }
            values.insert(values.end(), more.begin(), more.begin() + read);
            if (read == 0) {
                return;
            }
        }
    };
    // The open clears what came before it ends.
    ASSERT_TRUE(WaitUntil([&] {
        take();
        return !values.empty();
    }));
    // The tally starts here: the frames so far are dropped and the simulator's counter is read as
    // the starting point, so that only the difference is compared later.
    values.clear();
    const int sentAtStart = m_Sim.SerialSamplesSent();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const size_t had = values.size();
        // Waits for two more frames, 22 values, so that the emitter is seen to be sending again
        // after the previous Get_Info.
        ASSERT_TRUE(WaitUntil([&] {
            take();
            return values.size() >= had + 2 * kPerFrame;
        })) << told;
        ParamExchange info{XJStringA("Get_Info")};
        ASSERT_EQ(Command(info), 0) << lpatest::ErrorText(*m_Sensor);
        take();
    }
    // The emitter stops.
    m_Sim.SetSerialStream("json");
    // Every frame sent since is taken or named, none twice.
    const bool all = WaitUntil([&] {
        take();
        return (long long)(values.size() / kPerFrame) + named / (long long)kPerFrame >=
               m_Sim.SerialSamplesSent() - sentAtStart;
    });
    EXPECT_TRUE(all) << told;
    ASSERT_EQ(values.size() % kPerFrame, 0u);
    EXPECT_EQ(named % (long long)kPerFrame, 0) << told;
    // The wait above only shows that the sum is not too small. This is the other half: it may not
    // be larger either, as it would be with a frame both taken and named.
    EXPECT_LE((long long)(values.size() / kPerFrame) + named / (long long)kPerFrame,
              m_Sim.SerialSamplesSent() - sentAtStart)
        << told;
    for (size_t at = kPerFrame; at < values.size(); at += kPerFrame) {
        // Index 8 of a frame is its stamp. Equal stamps are allowed here, but a step back is not.
        ASSERT_GE(values[at + 8], values[at + 8 - kPerFrame]) << "frame " << at / kPerFrame;
    }
}

// A line typed on a terminal ends with CR LF: the sensor answers it as the
// same line ended by LF alone.
TEST(LPASerialTerminal, ALineEndedByCrLfIsTheLine)
{
    NivoraSim::LPASensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadState(lpatest::ModelState("lpa866"), error)) << error;
    ASSERT_TRUE(sim.StartSerial());
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
    const int fd = ::open(sim.SerialPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // Raw mode passes the bytes through unchanged. Otherwise the terminal layer could turn LF into
    // CR LF on the way out, and the two line endings tested here would no longer differ.
    termios raw{};
    ASSERT_EQ(0, ::tcgetattr(fd, &raw));
    ::cfmakeraw(&raw);
    ASSERT_EQ(0, ::tcsetattr(fd, TCSANOW, &raw));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Both endings go over the same descriptor, one after the other. It was made non-blocking, so
    // a read without data returns at once and the loop gets to check its deadline.
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        const std::string line = std::string("device show") + end;
        ASSERT_EQ(ssize_t(line.size()), ::write(fd, line.data(), line.size()));
        std::string answer;
        // Each ending has its own 8 seconds. When they run out, the loop leaves with what has come
        // so far, and the check for the model name shows it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        // The answer ends with its status byte and a NUL.
        while (answer.find('\0') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            char buffer[256];
            // Nothing to read gives -1 here, and the loop then sleeps 2 ms before the next try. An
            // answer may come in several pieces, so they are appended until the NUL is found.
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                answer.append(buffer, size_t(got));
            else
                ::usleep(2000);
        }
        EXPECT_NE(answer.find("\"model_name\":\"LPA866\""), std::string::npos) << answer;
        EXPECT_EQ(answer.find("E01"), std::string::npos) << answer;
    }
    ::close(fd);
    sim.StopSerial();
}

}  // namespace
