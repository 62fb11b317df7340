// The open, close, command and data exports, called in process on instances
// of the scripted command sensor, whose device is a FakeHWInterface.
#include "Api/ApiCall.h"
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"
#include "Base/ParamExchange.h"
#include "Base/ProxyApi.h"

#include "CommandTestSensor.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Registers a scripted sensor without a parent and captures its log. The tests call the exports
// through its handle and look at the outcome from three sides: the returned code and error text,
// the bytes the fake device was sent, and the log lines, which carry the handle as text from h.
class CommandExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensor = new CommandTestSensor();
        handle = InstanceRegistry::Instance().AddSensor(sensor, 0);
        log = std::make_unique<LogCapture>(sensor->GetSensorLogs());
        h = std::to_string(handle);
    }
    void TearDown() override
    {
        // The interfaces write to the captured file too: they go first.
        CloseSensor(handle);
        log.reset();
        ReleaseSensorInstance(handle);
    }

    // The parameters a scripted sensor needs to open without asking the device.
    void SetOpenParameters(int32 on)
    {
        SetParameterInt(on, "IP_AutomaticMode", 0);
        SetParameterInt(on, "CP_CheckMatchingSensor", 0);
    }
    int32 Open(int32 on = 0)
    {
        // 0 is no valid handle, so it can stand for the fixture's own instance.
        on = on ? on : handle;
        // Needed before every open, since an open removes the IP_ entries whether it succeeds or
        // not.
        SetParameterString(on, "IP_Interface", "Generic");
        SetOpenParameters(on);
        return OpenSensor(on);
    }

    // Fetching an error also takes it out of the instance, so the tests call this simply to
    // discard one as well.
    std::string Error(int32 of = 0)
    {
        char text[512];
        GetError(of ? of : handle, text, sizeof text);
        return text;
    }
    // A failed read comes back as its code in angle brackets, so a missing entry can be compared
    // as "<-25>" with the same check as a value.
    std::string String(const char* name, int32* result = nullptr)
    {
        char text[256] = {};
        uint32 length = sizeof text - 1;
        // The length returned leaves the terminator out, so the text is built from it rather than
        // from a terminating 0.
        const int32 r = GetParameterString(handle, name, text, &length);
        if (result)
            *result = r;
        // Drops the error of a missed read, which would otherwise show up in the test's next look
        // at the error.
        Error();
        return r == 0 ? std::string(text, length) : std::string("<") + std::to_string(r) + ">";
    }
    size_t SentCount() { return FakeHWInterface::Last() ? FakeHWInterface::Last()->SentCommands().size() : 0; }
    bool Inject(const std::string& bytes) { return FakeHWInterface::Last()->Inject(bytes, 1000.0); }

    FakeInterfaces fakes;
    CommandTestSensor* sensor = nullptr;
    int32 handle = 0;
    std::string h;
    std::unique_ptr<LogCapture> log;
};

// Follows the entries through their life: a command takes the SP_ values and S_Command it was
// given, leaves SA_ answers behind, and the next command removes those before it runs. A call
// refused for a null text does none of this.
TEST_F(CommandExports, CommandsLeaveTheirAnswersAndTakeWhatTheySent)
{
    ASSERT_EQ(0, Open());
    // Answers are found by the exact bytes sent, quotes and line end included, so an answered
    // command also proves how its value was formatted.
    FakeHWInterface::AddAnswer("NAME \"abc\"\r\n", "NAME \"abc\"\r\n");
    FakeHWInterface::AddAnswer("GETINFO\r\n", "GETINFO v1.2\r\n");
    FakeHWInterface::AddAnswer("UNIT 3\r\n", "UNIT 3\r\n");
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");

    ASSERT_EQ(0, SetParameterString(handle, "SP_Name", "abc"));
    ASSERT_EQ(0, ExecSCmd(handle, "Set_Name"));
    EXPECT_EQ("<-25>", String("SP_Name"));
    EXPECT_EQ("<-25>", String("S_Command"));
    EXPECT_EQ("abc", String("SA_Name"));

    // The next command removes the previous answers before it runs.
    ASSERT_EQ(0, ExecSCmdU(handle, u"Get_Info"));
    EXPECT_EQ("<-25>", String("SA_Name"));
    EXPECT_EQ("v1.2", String("SA_Info"));

    ASSERT_EQ(0, SetIntExecSCmd(handle, "Set_Unit", "SP_Unit", 3));
    EXPECT_EQ("<-25>", String("SP_Unit"));
    int32 unit = 0;
    EXPECT_EQ(0, GetParameterInt(handle, "SA_Unit", &unit));
    EXPECT_EQ(3, unit);
    // The wide call stores into the same container, so the narrow read finds its answer; the
    // unit's answer of the command before is gone.
    ASSERT_EQ(0, SetStringExecSCmdU(handle, u"Set_Name", u"SP_Name", u"abc"));
    EXPECT_EQ("abc", String("SA_Name"));
    EXPECT_EQ("<-25>", String("SA_Unit"));

    // SensorCommand runs what the caller put in and tells the command its handle.
    ASSERT_EQ(0, SetParameterString(handle, "S_Command", "Get_Unit"));
    ASSERT_EQ(0, SensorCommand(handle));
    EXPECT_EQ(0, GetParameterInt(handle, "SA_Unit", &unit));
    EXPECT_EQ(2, unit);
    EXPECT_EQ("<-25>", String("S_Command"));
    EXPECT_EQ("<-25>", String("CP_InstanceHandle"));
    EXPECT_TRUE(log->Contains("CP_InstanceHandle=" + h)) << log->Text();
    EXPECT_EQ(0, log->Count("Never used parameter")) << "the driver's own entry draws no warning";

    // All five commands in their order and nothing else, so the open itself sent nothing to this
    // device.
    EXPECT_EQ(
        std::vector<std::string>({"NAME \"abc\"\r\n", "GETINFO\r\n", "UNIT 3\r\n", "NAME \"abc\"\r\n", "UNIT\r\n"}),
        FakeHWInterface::Last()->SentCommands());

    // A null text is refused before anything changes.
    const size_t sent = SentCount();
    EXPECT_EQ(-18, ExecSCmd(handle, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): ExecSCmd, Parameter sensorCommand must not be nullptr", Error());
    EXPECT_EQ(-18, SetStringExecSCmd(handle, "Set_Name", "SP_Name", nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): SetStringExecSCmd, Parameter paramValue must not be nullptr", Error());
    EXPECT_EQ(-18, SetIntExecSCmd(handle, "Set_Unit", nullptr, 1));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): SetIntExecSCmd, Parameter paramName must not be nullptr", Error());
    EXPECT_EQ(sent, SentCount());
    EXPECT_EQ(0, GetParameterInt(handle, "SA_Unit", &unit)) << "the last answers are still there";
}

// The command's own failure outranks trouble with reading: a busy sensor gives -16 whether the
// answer is missing or the value pointer null, while after a success the same two slips give -25
// and -18.
TEST_F(CommandExports, GetIntReadsTheAnswerOrKeepsTheCommandsError)
{
    ASSERT_EQ(0, Open());
    struct Case {
        const char* what;
        const char* answer;  // of "UNIT\r\n"
        const char* name;
        bool nullValue;
        int32 result;
        int32 value;
        const char* error;
    } const cases[] = {
        {"answered", "UNIT 2\r\n", "SA_Unit", false, 0, 2, ""},
        {"missing after success", "UNIT 2\r\n", "SA_Missing", false, -25, 77, "Parameter 'SA_Missing' is missing!"},
        {"missing after a failure", "ERR 7 busy\r\n", "SA_Unit", false, -16, 77, "Sensor answered with an error"},
        {"null value after success", "UNIT 2\r\n", "SA_Unit", true, -18, 77,
         "-18 (ERR_WRONG_PARAMETER): ExecSCmdGetInt, Parameter paramValue must not be nullptr"},
        {"null value after a failure", "ERR 7 busy\r\n", "SA_Unit", true, -16, 77, "Sensor answered with an error"},
        {"a sent entry is gone", "UNIT 2\r\n", "S_Command", false, -25, 77, "Parameter 'S_Command' is missing!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHWInterface::AddAnswer("UNIT\r\n", c.answer);
        const size_t sent = SentCount();
        // 77 has to survive each failing case, so the caller's value is written on success alone.
        int32 value = 77;
        EXPECT_EQ(c.result, ExecSCmdGetInt(handle, "Get_Unit", c.name, c.nullValue ? nullptr : &value));
        // Even a null value pointer does not stop the command, unlike a null command text: the
        // pointer is looked at once the answer is in.
        EXPECT_EQ(sent + 1, SentCount()) << "the command ran";
        EXPECT_EQ(c.value, value);
        const std::string text = Error();
        EXPECT_NE(std::string::npos, text.find(c.error)) << text;
    }

    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 5\r\n");
    int32 value = 0;
    EXPECT_EQ(0, ExecSCmdGetIntU(handle, u"Get_Unit", u"SA_Unit", &value));
    EXPECT_EQ(5, value);
    FakeHWInterface::AddAnswer("GAIN\r\n", "GAIN 1.25\r\n");
    double gain = 0.0;
    EXPECT_EQ(0, ExecSCmdGetDoubleU(handle, u"Get_Gain", u"SA_Gain", &gain));
    EXPECT_EQ(1.25, gain);
    // The command succeeds and its answer is stored as a double; the read as an int fails with
    // -18, no rounding takes place, and value keeps the 5 from before.
    EXPECT_EQ(-18, ExecSCmdGetInt(handle, "Get_Gain", "SA_Gain", &value)) << "a double is no int";
    EXPECT_EQ(5, value);
    Error();
}

// Runs the command, then copies one string answer out. Lengths count characters, or UTF-16 units
// in the wide calls: six characters fit a length of 6 without a terminator, 7 adds it, 4 copies
// "abcd" and gives -19, and a null buffer just returns the 6.
TEST_F(CommandExports, GetStringCopiesTheAnswerByTheBufferRules)
{
    ASSERT_EQ(0, Open());
    struct Case {
        const char* what;
        const char* answer;  // of "NAME\r\n"
        const char* name;
        bool wide;
        bool buffer;
        uint32 maxLenIn;
        int32 result;
        uint32 maxLenOut;
        std::string bytes;  // the first maxLenIn units
    } const cases[] = {
        {"cut", "NAME \"abcdef\"\r\n", "SA_Name", false, true, 4, -19, 4, "abcd"},
        {"exact, no terminator", "NAME \"abcdef\"\r\n", "SA_Name", false, true, 6, 0, 6, "abcdef"},
        {"terminated", "NAME \"abcdef\"\r\n", "SA_Name", false, true, 7, 0, 6, std::string("abcdef\0", 7)},
        {"size query", "NAME \"abcdef\"\r\n", "SA_Name", false, false, 0, 0, 6, ""},
        {"missing", "NAME \"abcdef\"\r\n", "SA_Other", false, true, 3, -25, 0, std::string(3, '\0')},
        // The command's error stands; the cut answer is copied all the same.
        {"cut after a failure", "ERR 3 too long\r\n", "SA_ErrorText", false, true, 4, -16, 4, "too "},
        {"wide cut", "NAME \"abcdef\"\r\n", "SA_Name", true, true, 4, -19, 4, std::string("a\0b\0c\0d\0", 8)},
        {"wide exact", "NAME \"abcdef\"\r\n", "SA_Name", true, true, 6, 0, 6, std::string("a\0b\0c\0d\0e\0f\0", 12)},
        {"wide size query", "NAME \"abcdef\"\r\n", "SA_Name", true, false, 0, 0, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHWInterface::AddAnswer("NAME\r\n", c.answer);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        char* b = c.buffer ? buffer : nullptr;
        uint32 maxLen = c.maxLenIn;
        const std::u16string name(c.name, c.name + std::strlen(c.name));
        const int32 result =
            c.wide ? ExecSCmdGetStringU(handle, u"Get_Name", name.c_str(), reinterpret_cast<NivoraWChar*>(b), &maxLen)
                   : ExecSCmdGetString(handle, "Get_Name", c.name, b, &maxLen);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.maxLenOut, maxLen);
        if (c.buffer) {
            // Two bytes per unit in the wide cases: a length of 4 covers bytes 0 to 7, and byte 8
            // has to keep its 'x'.
            const size_t bytes = c.maxLenIn * (c.wide ? 2 : 1);
            EXPECT_EQ(c.bytes, std::string(buffer, bytes));
            EXPECT_EQ('x', buffer[bytes]);
        }
        const std::string text = Error();
        // Wide or narrow, the message names the export without the U.
        if (c.result == -19) {
            EXPECT_EQ("-19 (ERR_NOMEMORY): ExecSCmdGetString, Parameter 'maxLen' is less than length of parameter!",
                      text);
        }
        if (c.result == -16) {
            EXPECT_NE(std::string::npos, text.find("Sensor answered with an error")) << text;
        }
    }

    // A null maxLen is again noticed after the command ran: -18 following a success, the command's
    // -16 following a failure, and both commands reached the device, hence sent + 2.
    char buffer[8];
    FakeHWInterface::AddAnswer("NAME\r\n", "NAME \"abc\"\r\n");
    const size_t sent = SentCount();
    EXPECT_EQ(-18, ExecSCmdGetString(handle, "Get_Name", "SA_Name", buffer, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): ExecSCmdGetString, Parameter maxLen must not be nullptr", Error());
    FakeHWInterface::AddAnswer("NAME\r\n", "ERR 1 no\r\n");
    EXPECT_EQ(-16, ExecSCmdGetString(handle, "Get_Name", "SA_Name", buffer, nullptr));
    EXPECT_EQ(sent + 2, SentCount());
    Error();
}

// Each open export puts its interface and settings in for the open, and
// every IP_ entry is gone afterwards, whatever the open returned.
TEST_F(CommandExports, OpenExportsSetTheirInterfaceParametersForTheOpenOnly)
{
    // %h in enter stands for the handle, which is known at run time only; strings and ints are the
    // entries the interface has to receive.
    struct Case {
        const char* what;
        std::function<int32(int32)> open;
        std::string enter;
        std::vector<std::pair<std::string, std::string>> strings;
        std::vector<std::pair<std::string, int32>> ints;
    };
    const std::vector<Case> cases = {
        {"RS232",
         [](int32 x) { return OpenSensorRS232(x, "/dev/ttyFake0"); },
         "OpenSensorRS232, Enter, instanceHandle= %h, port= '/dev/ttyFake0'",
         {{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyFake0"}},
         {}},
        {"RS232U",
         [](int32 x) { return OpenSensorRS232U(x, u"/dev/ttyFake\u00e41"); },
         "OpenSensorRS232, Enter, instanceHandle= %h, port= '/dev/ttyFake\xc3\xa4"
         "1'",
         {{"IP_Interface", "RS232"},
          {"IP_Port", "/dev/ttyFake\xc3\xa4"
                      "1"}},
         {}},
        {"TCPIP",
         [](int32 x) { return OpenSensorTCPIP(x, "127.0.0.1"); },
         "OpenSensorTCPIP, Enter, instanceHandle= %h, remoteAddr= '127.0.0.1'",
         {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}},
         {}},
        {"TCPIPU",
         [](int32 x) { return OpenSensorTCPIPU(x, u"::1"); },
         "OpenSensorTCPIP, Enter, instanceHandle= %h, remoteAddr= '::1'",
         {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "::1"}},
         {}},
        {"WinUSB",
         [](int32 x) { return OpenSensorWinUSB(x, 3); },
         "OpenSensorWinUSB, Enter, instanceHandle= %h, deviceInstance= 3",
         {{"IP_Interface", "WinUSB"}},
         {{"IP_DeviceInstance", 3}}},
        {"QJ8669",
         [](int32 x) { return OpenSensorQJ8669(x, 1, 2); },
         "OpenSensorQJ8669, Enter, instanceHandle= %h, cardInstance= 1, channelNumber= 2",
         {{"IP_Interface", "QJ8669"}},
         {{"IP_CardInstance", 1}, {"IP_ChannelNumber", 2}}},
        {"QJ8662",
         [](int32 x) { return OpenSensorQJ8662(x, 0, 3); },
         "OpenSensorQJ8662, Enter, instanceHandle= %h, cardInstance= 0, channelNumber= 3",
         {{"IP_Interface", "QJ8662"}},
         {{"IP_CardInstance", 0}, {"IP_ChannelNumber", 3}}},
        {"QJ8669_USB",
         [](int32 x) { return OpenSensorQJ8669_USB(x, 1, "SN7", "A", 2); },
         "OpenSensorQJ8669_USB, Enter, instanceHandle= %h, deviceInstance= 1, serialNumber= SN7, port= 'A', "
         "channelNumber= 2",
         {{"IP_Interface", "QJ8669_USB"}, {"IP_SerialNumber", "SN7"}, {"IP_Port", "A"}},
         {{"IP_DeviceInstance", 1}, {"IP_ChannelNumber", 2}}},
        {"QJ8669_USBU",
         [](int32 x) { return OpenSensorQJ8669_USBU(x, 4, u"SN8", u"B", 0); },
         "OpenSensorQJ8669_USB, Enter, instanceHandle= %h, deviceInstance= 4, serialNumber= SN8, port= 'B', "
         "channelNumber= 0",
         {{"IP_Interface", "QJ8669_USB"}, {"IP_SerialNumber", "SN8"}, {"IP_Port", "B"}},
         {{"IP_DeviceInstance", 4}, {"IP_ChannelNumber", 0}}},
        {"QJ8662_ETH",
         [](int32 x) { return OpenSensorQJ8662_ETH(x, "127.0.0.2", 1); },
         "OpenSensorQJ8662_ETH, Enter, instanceHandle= %h, remoteAddr= '127.0.0.2', channelNumber= 1",
         {{"IP_Interface", "QJ8662_ETH"}, {"IP_RemoteAddr", "127.0.0.2"}},
         {{"IP_ChannelNumber", 1}}},
        {"QJ8662_ETHU",
         [](int32 x) { return OpenSensorQJ8662_ETHU(x, u"127.0.0.3", 2); },
         "OpenSensorQJ8662_ETH, Enter, instanceHandle= %h, remoteAddr= '127.0.0.3', channelNumber= 2",
         {{"IP_Interface", "QJ8662_ETH"}, {"IP_RemoteAddr", "127.0.0.3"}},
         {{"IP_ChannelNumber", 2}}},
    };
    for (const Case& c : cases) {
        // Once with an open that works and once with the device's open failing with -2, since the
        // clean-up has to be the same in both.
        for (const int failure : {0, -2}) {
            SCOPED_TRACE(std::string(c.what) + (failure ? " failing" : ""));
            FakeHWInterface::FailNext(FakeHWInterface::kOpen, failure);
            // Has to be repeated per run, because the open before removed the IP_ entry among
            // them.
            SetOpenParameters(handle);
            const int made = FakeHWInterface::MadeCount();
            const int32 result = c.open(handle);
            // Without a new interface, Last() could still be the one of the run before, and the
            // parameters checked below would be its.
            ASSERT_LT(made, FakeHWInterface::MadeCount());
            EXPECT_EQ(failure == 0, result == 0) << result << " " << Error();
            EXPECT_EQ(failure == 0, sensor->IsSensorOpen());
            std::string enter = c.enter;
            enter.replace(enter.find("%h"), 2, h);
            EXPECT_TRUE(log->Contains(enter)) << enter;
            // The part up to the first comma is the export's name, for instance "OpenSensorRS232";
            // the returned code is left open because it differs between the two runs.
            EXPECT_TRUE(log->Contains(enter.substr(0, enter.find(',')) + ", Leave, returned "));
            // What the interface was opened with.
            if (FakeHWInterface* dev = FakeHWInterface::Last()) {
                const ParamExchange opened = dev->OpenParams();
                for (const auto& s : c.strings)
                    EXPECT_EQ(s.second, StringParam(opened, s.first.c_str())) << s.first;
                for (const auto& i : c.ints) {
                    const ParamExchange::Entry* e = opened.FindParameter(i.first.c_str(), ParamExchange::INT32);
                    ASSERT_NE(nullptr, e) << i.first;
                    EXPECT_EQ(i.second, e->GetInt()) << i.first;
                }
            }
            uint32 length = 0;
            char list[256] = {};
            length = sizeof list;
            EXPECT_EQ(0, GetParameters(handle, list, &length));
            EXPECT_EQ(std::string::npos, std::string(list).find("IP_")) << list;
            // The error and an open sensor would otherwise carry over into the next run.
            Error();
            CloseSensor(handle);
        }
    }
    // The last run asked for a failure of -2; 0 makes sure none stays armed.
    FakeHWInterface::FailNext(FakeHWInterface::kOpen, 0);

    // A null text is refused and leaves the caller's settings.
    SetParameterInt(handle, "IP_Baudrate", 115200);
    EXPECT_EQ(-18, OpenSensorTCPIP(handle, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): OpenSensorTCPIP, Parameter remoteAddr must not be nullptr", Error());
    EXPECT_EQ(-18, OpenSensorQJ8669_USBU(handle, 0, u"SN", nullptr, 0));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): OpenSensorQJ8669_USB, Parameter port must not be nullptr", Error());
    // The null checks come before the clean-up: a refused open has not used up IP_Baudrate, while
    // an open that ran and failed would have.
    int32 baudrate = 0;
    EXPECT_EQ(0, GetParameterInt(handle, "IP_Baudrate", &baudrate));
}

// Two things an open does before it touches an interface: it logs and drops an error that was left
// unread, and it sets up the logging asked for, whose failure ends the open.
TEST_F(CommandExports, OpenClearsAnUnreadErrorAndReportsLoggingFailures)
{
    // A command on the closed sensor leaves an error nobody fetched.
    EXPECT_NE(0, ExecSCmd(handle, "Get_Unit"));
    ASSERT_EQ(0, Open());
    const std::string text = log->Text();
    const size_t cleared = text.find("OpenSensor, Clear unread error: ");
    const size_t enter = text.find("OpenSensor, Enter, instanceHandle= " + h);
    ASSERT_NE(std::string::npos, cleared) << text;
    ASSERT_NE(std::string::npos, enter);
    // The old error is logged before the call's own Enter line, so it is not mistaken for a result
    // of this open.
    EXPECT_LT(cleared, enter);
    EXPECT_NE(std::string::npos, text.find("Get_Unit", cleared)) << "the unread text is in the line";
    char buffer[64];
    EXPECT_EQ(0, GetError(handle, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, CloseSensor(handle));

    // A log file in a place that cannot hold one: the open does not happen.
    const nivoratest::TempFolder dir("nivora-open");
    ASSERT_TRUE(dir.Ok());
    // A plain file used as a folder makes opening the log below it fail for any user, which a
    // folder without write permission would not do for root.
    const std::string notADirectory = dir.File("file");
    std::FILE* f = std::fopen(notADirectory.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    SetParameterInt(handle, "IP_EnableLogging", 1);
    SetParameterString(handle, "IP_LogFile", (notADirectory + "/sensor.log").c_str());
    const int made = FakeHWInterface::MadeCount();
    const int32 result = Open();
    EXPECT_NE(0, result);
    EXPECT_FALSE(sensor->IsSensorOpen());
    // No interface was made, so the logging failure stopped the open before the device was
    // involved.
    EXPECT_EQ(made, FakeHWInterface::MadeCount());
    EXPECT_EQ(result, GetError(handle, nullptr, 0));
    EXPECT_TRUE(log->Contains("OpenSensor, Leave, returned " + std::string(GetErrorCodeName(result))));
    char list[256] = {};
    uint32 length = sizeof list;
    EXPECT_EQ(0, GetParameters(handle, list, &length));
    EXPECT_EQ(std::string::npos, std::string(list).find("IP_")) << "the send parameters went all the same: " << list;
}

// An instance added with a parent cannot be opened or closed by itself; closing the parent
// releases it, so its handle gives -24 afterwards. The parent keeps its handle and can be opened
// again.
TEST_F(CommandExports, VirtualChildrenAreRefusedAndGoWithTheirParentsClose)
{
    // These live on the stack, so the registry has to let go of them, without deleting them,
    // before the test body ends; the CloseSensor on the parent does that.
    CommandTestSensor first;
    CommandTestSensor second;
    const int32 child = InstanceRegistry::Instance().AddSensor(&first, handle);
    const int32 other = InstanceRegistry::Instance().AddSensor(&second, handle);

    EXPECT_EQ(-1, OpenSensor(child));
    EXPECT_EQ("-1 (ERR_FUNCTION_NOT_SUPPORTED): OpenSensor, This function is not allowed for virtual instances",
              Error(child));
    EXPECT_EQ(-1, CloseSensor(child));
    EXPECT_EQ("-1 (ERR_FUNCTION_NOT_SUPPORTED): CloseSensor, This function is not allowed for virtual instances",
              Error(child));
    EXPECT_FALSE(first.IsSensorOpen());

    ASSERT_EQ(0, Open());
    EXPECT_EQ(0, CloseSensor(handle));
    EXPECT_FALSE(sensor->IsSensorOpen());
    int32 avail = 0;
    EXPECT_EQ(-24, DataAvail(child, &avail));
    EXPECT_EQ(-24, ExecSCmd(other, "Get_Unit"));
    EXPECT_EQ(-24, CloseSensor(other));
    // The parent stays, to be opened again.
    EXPECT_EQ(0, Open());
    EXPECT_TRUE(log->Contains("CloseSensor, Enter, instanceHandle= " + h));
    EXPECT_TRUE(log->Contains("CloseSensor, Leave, returned ERR_NOERROR"));
}

// Frames hold two values, raw counting up by one and scaled being half of raw. TransferDataTS
// takes values out of the buffer, Poll leaves them there, and the numbers below follow what is
// left after each call.
TEST_F(CommandExports, DataExportsMoveValuesAndDumpThem)
{
    // Starts at -1, so the 0 shows that a failing call still sets the output.
    int32 avail = -1;
    EXPECT_EQ(ERR_NOT_OPEN, DataAvail(handle, &avail));
    EXPECT_EQ(0, avail);
    EXPECT_TRUE(log->Contains("DataAvail, Leave, *avail= 0, returned ERR_NOT_OPEN"));
    Error();
    EXPECT_EQ(-18, DataAvail(handle, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): DataAvail, Parameter avail must not be nullptr", Error());
    // With a null pointer there is no value to print, so the Leave line goes without "*avail=".
    EXPECT_TRUE(log->Contains("DataAvail, Leave, returned ERR_WRONG_PARAMETER"));

    ASSERT_EQ(0, Open());
    ASSERT_TRUE(Inject(CommandTestFrames(3, 10)));
    EXPECT_EQ(0, DataAvail(handle, &avail));
    EXPECT_EQ(6, avail);

    // Without read and time stamp the values move all the same.
    std::vector<int32> raw(10, -1);
    std::vector<double> scaled(10, -1.0);
    EXPECT_EQ(0, TransferDataTS(handle, raw.data(), scaled.data(), 10, nullptr, nullptr));
    // Six of the ten slots are filled, and the -1 in the rest shows nothing was written past them;
    // 15 scales to 7.5.
    EXPECT_EQ((std::vector<int32>{10, 11, 12, 13, 14, 15, -1, -1, -1, -1}), raw);
    EXPECT_EQ(7.5, scaled[5]);
    // The dump states its size in bytes: six int32 are 24, six doubles 48.
    EXPECT_TRUE(log->Contains("TransferDataTS, rawData <i:24>"));
    EXPECT_TRUE(log->Contains("TransferDataTS, scaledData <d:48>"));
    EXPECT_TRUE(log->Contains("TransferDataTS, Leave, values read: 6, timestamp: 0.000, returned ERR_NOERROR"));
    EXPECT_EQ(0, DataAvail(handle, &avail));
    EXPECT_EQ(0, avail);

    ASSERT_TRUE(Inject(CommandTestFrames(2, 20)));
    int32 read = -1;
    double stamp = -1.0;
    // Room for three values takes one frame, 20 and 21. The frame with 22 and 23 waits for the
    // next call, where the second scaled value is 23 / 2 = 11.5.
    EXPECT_EQ(0, TransferDataTS(handle, raw.data(), nullptr, 3, &read, &stamp));
    EXPECT_EQ(2, read) << "whole frames only";
    EXPECT_EQ(0.0, stamp) << "triggered data carry no time stamp";
    EXPECT_EQ(20, raw[0]);
    EXPECT_EQ(0, TransferData(handle, nullptr, scaled.data(), 10, &read));
    EXPECT_EQ(2, read);
    EXPECT_EQ(11.5, scaled[1]);
    // TransferData logs under the name of TransferDataTS, and its null rawData is printed as a
    // zero pointer.
    EXPECT_TRUE(log->Contains("TransferDataTS, Enter, instanceHandle= " + h + ", rawData= 0x0000000000000000"));

    // Poll leaves the values; a count of 0 dumps nothing.
    ASSERT_TRUE(Inject(CommandTestFrames(2, 30)));
    const int dumps = log->Count("Poll, rawData <");
    EXPECT_EQ(ERR_NO_SENSORDATA_AVAILABLE, Poll(handle, raw.data(), scaled.data(), 0));
    EXPECT_EQ(dumps, log->Count("Poll, rawData <"));
    EXPECT_EQ(0, log->Count("Poll, scaledData <"));
    EXPECT_TRUE(log->Contains("Poll, Leave, returned ERR_NO_SENSORDATA_AVAILABLE"));
    Error();
    // The two frames are 30 to 33: four int32 make a dump of 16 bytes, and the null scaled buffer
    // gets none.
    EXPECT_EQ(0, Poll(handle, raw.data(), nullptr, 4));
    EXPECT_EQ(30, raw[0]);
    EXPECT_EQ(33, raw[3]);
    EXPECT_TRUE(log->Contains("Poll, rawData <i:16>"));
    EXPECT_EQ(0, log->Count("Poll, scaledData <"));
    EXPECT_TRUE(log->Contains("Poll, Enter, instanceHandle= " + h + ", rawData= 0x"));
    EXPECT_EQ(0, DataAvail(handle, &avail));
    EXPECT_EQ(4, avail);

    // Free-running data: the first frame's time stamp reaches caller and log.
    sensor->m_Samplerate.store(1000.0);
    sensor->SetDatarate(1000.0, false);
    sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    ASSERT_TRUE(Inject(CommandTestFrames(2, 40)));
    EXPECT_EQ(0, TransferDataTS(handle, raw.data(), scaled.data(), 10, &read, &stamp));
    // The four values Poll left behind plus the four new ones.
    EXPECT_EQ(8, read);
    EXPECT_NE(0.0, stamp);
    // Formatted from the value the caller got, so log and caller are held to the same stamp.
    char expected[64];
    std::snprintf(expected, sizeof expected, "values read: 8, timestamp: %.3f, returned ERR_NOERROR", stamp);
    EXPECT_TRUE(log->Contains(expected)) << expected;
}

// The proxy's entry works on the caller's ParamExchange instead of the instance's container:
// answers stay in params, and SP_Mine is untouched. After a failing command the sensor's error
// text and number are also found in the instance's container, where the usual reads reach them.
TEST_F(CommandExports, ProxyEntryKeepsTheSensorsErrorAnswerForTheCaller)
{
    // The library gives the HTTP proxy this entry when it loads.
    EXPECT_EQ(&NivoraApi::ExecSCmdWithParam, GetProxySensorApi().ExecSCmdWithParam);
    ASSERT_EQ(0, Open());
    SetParameterString(handle, "SP_Mine", "kept");

    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 4\r\n");
    ParamExchange params(XJStringA("Get_Unit"));
    EXPECT_EQ(0, GetProxySensorApi().ExecSCmdWithParam(handle, params));
    EXPECT_NE(nullptr, params.FindParameter("SA_Unit"));
    EXPECT_EQ("<-25>", String("SA_Unit")) << "answers stay with the caller";

    FakeHWInterface::AddAnswer("UNIT\r\n", "ERR 9 locked\r\n");
    ParamExchange failing(XJStringA("Get_Unit"));
    EXPECT_EQ(ERR_SENSOR_ANSWER_ERROR, NivoraApi::ExecSCmdWithParam(handle, failing));
    EXPECT_NE(std::string::npos, Error().find("Sensor answered with an error"));
    EXPECT_EQ("locked", String("SA_ErrorText"));
    int32 number = 0;
    EXPECT_EQ(0, GetParameterInt(handle, "SA_ErrorNumber", &number));
    EXPECT_EQ(9, number);
    EXPECT_EQ("kept", String("SP_Mine")) << "no clean-up of the instance's container";
    // S_Command also stays with the caller, where ExecSCmd would have removed it from its
    // container.
    EXPECT_EQ("Get_Unit", StringParam(failing, "S_Command"));
    EXPECT_EQ(2, log->Count("ExecSCmdWithParam, Enter, instanceHandle= " + h));
    EXPECT_TRUE(log->Contains("ExecSCmdWithParam, Leave, returned ERR_SENSOR_ANSWER_ERROR"));

    EXPECT_EQ(-24, NivoraApi::ExecSCmdWithParam(0, failing));
}

// The lines of the command exports, hidden values included.
TEST_F(CommandExports, LinesOfTheCommandCalls)
{
    ASSERT_EQ(0, Open());
    FakeHWInterface::AddAnswer("UNIT 3\r\n", "UNIT 3\r\n");
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 3\r\n");
    FakeHWInterface::AddAnswer("GAIN 1.5\r\n", "GAIN 1.5\r\n");
    FakeHWInterface::AddAnswer("GAIN\r\n", "GAIN 1.5\r\n");
    FakeHWInterface::AddAnswer("NAME\r\n", "NAME \"abcdef\"\r\n");
    FakeHWInterface::AddAnswer("LOGIN pw-s3cret\r\n", "LOGIN\r\n");

    // Results are not looked at from here on, apart from the kept XA_Code; what counts is the log
    // that these calls leave behind.
    SetIntExecSCmd(handle, "Set_Unit", "SP_Unit", 3);
    SetDoubleExecSCmd(handle, "Set_Gain", "SP_Gain", 1.5);
    // The name decides what is hidden: XP_Key, XP_Code, XA_Code and SP_Password appear in the log
    // without their value, SP_Unit and SP_Gain with it.
    SetStringExecSCmd(handle, "Set_Name", "XP_Key", "s3cret-a");
    SetIntExecSCmd(handle, "Set_Unit", "XP_Code", 9876);
    SetStringExecSCmd(handle, "Login", "SP_Password", "pw-s3cret");
    int32 unit = 0;
    ExecSCmdGetInt(handle, "Get_Unit", "SA_Unit", &unit);
    double gain = 0.0;
    ExecSCmdGetDouble(handle, "Get_Gain", "SA_Gain", &gain);
    // Kept from before the command, so that the read finds it.
    SetParameterInt(handle, "XA_Code", 4321);
    // 0 keeps the command from clearing old answers first, as it otherwise would, so XA_Code
    // outlives Get_Unit although the device did not send it.
    SetParameterInt(handle, "CP_ClearReceiveParameters", 0);
    ExecSCmdGetInt(handle, "Get_Unit", "XA_Code", &unit);
    EXPECT_EQ(4321, unit);
    ExecSCmdGetInt(handle, "Get_Unit", "SA_Unit", nullptr);
    char buffer[16];
    // The log shows the length twice: 16 as handed in on the Enter line, 6 on the Leave line.
    uint32 length = sizeof buffer;
    ExecSCmdGetString(handle, "Get_Name", "SA_Name", buffer, &length);
    ExecSCmdGetString(handle, "Get_Name", "SA_Name", buffer, nullptr);
    Error();

    const std::string text = log->Text();
    // Pieces are searched for anywhere in the log, not in order, and some end at "0x" where an
    // address follows that changes between runs.
    for (const std::string& line : std::vector<std::string>{
             "SetIntExecSCmd, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Set_Unit', paramName= 'SP_Unit', paramValue= 3",
             "SetIntExecSCmd, Leave, returned ERR_NOERROR",
             "SetDoubleExecSCmd, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Set_Gain', paramName= 'SP_Gain', paramValue= 1.500000",
             "SetStringExecSCmd, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Set_Name', paramName= 'XP_Key', paramValue (hidden)",
             "SetIntExecSCmd, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Set_Unit', paramName= 'XP_Code', paramValue (hidden)",
             "SetStringExecSCmd, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Login', paramName= 'SP_Password', paramValue (hidden)",
             "ExecSCmdGetInt, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Get_Unit', paramName= 'SA_Unit', paramValue= 0x",
             "ExecSCmdGetInt, Leave, *paramValue= 3, returned ERR_NOERROR",
             "ExecSCmdGetDouble, Leave, *paramValue= 1.500000, returned ERR_NOERROR",
             "ExecSCmdGetInt, Leave, *paramValue (hidden), returned ERR_NOERROR",
             "ExecSCmdGetInt, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Get_Unit', paramName= 'SA_Unit', paramValue= 0x0000000000000000",
             "ExecSCmdGetInt, Leave, returned ERR_WRONG_PARAMETER",
             "ExecSCmdGetString, Enter, instanceHandle= " + h +
                 ", sensorCommand= 'Get_Name', paramName= 'SA_Name', paramValue= 0x",
             ", maxLen= 0x",
             " (16)",
             "ExecSCmdGetString, paramValue <h:6>",
             "ExecSCmdGetString, Leave, maxLen= 6, returned ERR_NOERROR",
             "maxLen= 0x0000000000000000 (n.a.)",
             "ExecSCmdGetString, Leave, returned ERR_WRONG_PARAMETER",
         })
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    // The whole log is searched, so lines about the command as sent to the device must hide the
    // value as well.
    EXPECT_EQ(std::string::npos, text.find("s3cret")) << text;
    // The numbers are searched for behind an equals sign, with and without a space, because bare
    // digits could turn up by chance in an address or a time.
    for (const char* value : {"= 9876", "=9876", "= 4321", "=4321"})
        EXPECT_EQ(std::string::npos, text.find(value)) << value << "\n" << text;
}

}  // namespace
