// The LPA class against the simulated sensor on loopback: the open
// sequence, the bytes of the requests, the answers and the session cookie.
#include "LPATestUtil.h"

#include "Support/FreeUdpPort.h"
#include "Support/LogCapture.h"
#include "Support/TestShell.h"

#include "Src/Interfaces/HWInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lpatest::DblParam;
using lpatest::IntParam;
using lpatest::SensorPtr;
using lpatest::TextParam;

// Each test gets its own simulator and sensor, set up but not yet opened. A test first changes the
// simulator's resources where the open sequence depends on them, then calls Open, then sends
// commands and compares the answers with the raw requests the simulator recorded. Most tests call
// Forget after the open, so that Sent returns just the requests of the commands under test.
class LPALoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is loaded before the server starts, so the first request already finds the
        // model's resources.
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(lpatest::ModelState(), error)) << error;
        m_Address = lpatest::StartLoopback(m_Sim);
        if (m_Address.empty()) {
            // The driver connects to port 80, which may be taken or not permitted on the machine.
            // The tests are then skipped rather than failed, and a skip in SetUp keeps the test
            // body from running.
            GTEST_SKIP() << "no loopback address for port 80: " << m_Sim.StartError();
        }
        m_Sensor.reset(ZKSensor::CreateSensor(53, &m_Logs));
        ASSERT_NE(m_Sensor, nullptr);
    }

    // A negative automaticMode leaves IP_AutomaticMode out, so the driver's own default applies.
    // The parameters of extra are merged last, on top of the address and the mode. The set is
    // local, so tests read what the open found through Get_DrvSetting or the sensor's error text.
    ERR_CODE Open(int32 automaticMode = -1, ParamExchange* extra = nullptr)
    {
        ParamExchange params = lpatest::OpenParams(m_Address);
        if (automaticMode >= 0) {
            params.SetParameter("IP_AutomaticMode", automaticMode, true);
        }
        if (extra) {
            params.CopyParameters(*extra, true);
        }
        return m_Sensor->Open(params);
    }

    ERR_CODE Command(ParamExchange& params) { return m_Sensor->SensorCommand(params); }

    // The emitter's resource aimed at host on a free port: the data
    // interface binds that port, and a fixed one would clash with the
    // tests run beside this one.
    std::string EmitterOnUdp(const char* host, const char* period, int rising) const
    {
        // The period is passed as text and goes into the JSON as written: std::to_string would
        // turn 0.1 into 0.100000. Only the rising edge count varies; the other trigger counts stay
        // 0, so rising alone decides whether a trigger paces the frames.
        return std::string("{\"transport\":\"udp\",\"transport_details\":{\"port\":") + std::to_string(m_UdpPort) +
               ",\"host\":\"" + host + "\"},\"period\":" + period +
               ",\"while_trigger_levels_high\":0,\"while_trigger_levels_low\":0,\"on_trigger_edges_rising\":" +
               std::to_string(rising) + ",\"on_trigger_edges_falling\":0,\"wanted_edge_based_emission_count\":1}";
    }
    // Chosen once per fixture object, so repeated calls of EmitterOnUdp within a test name the
    // same port.
    const uint16_t m_UdpPort = testsupport::FreeUdpPort();

    // The raw requests sent since the last call.
    std::vector<std::string> Sent()
    {
        // Requests() returns the whole history, and m_Seen is the count already handed out. With 7
        // requests seen and 9 recorded, the last two are returned. The min keeps the start
        // iterator inside the vector should the history be shorter than m_Seen.
        std::vector<std::string> requests = m_Sim.Requests();
        std::vector<std::string> fresh(requests.begin() + std::min(m_Seen, requests.size()), requests.end());
        m_Seen = requests.size();
        return fresh;
    }

    // Moves m_Seen to the end of the history and drops the requests up to now.
    void Forget() { Sent(); }

    // Members are destroyed in reverse order: the sensor goes first, while the simulator it is
    // connected to and the log list it was given still exist. Moving m_Sensor above them would
    // break this.
    XJLogFileList m_Logs;
    NivoraSim::LPASensorSim m_Sim;
    std::string m_Address;
    SensorPtr m_Sensor;
    size_t m_Seen = 0;
};

// An answer with status 200 and the body, its length announced right.
std::string Answer200(const std::string& body)
{
    // The length is counted from the body, so a test of wrong content does not fail on a wrong
    // length instead. Tests of the length itself write the header by hand.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string FirstLine(const std::string& request)
{
    // Without a line end, find gives npos and the whole text is returned.
    return request.substr(0, request.find("\r\n"));
}

std::string Body(const std::string& request)
{
    // The header ends at the first empty line; the 4 skips its "\r\n\r\n". A request without that
    // mark gives an empty string.
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

TEST_F(LPALoopback, OpenRunsTheDetectionWebSocketAndSetupInOrder)
{
    ParamExchange extra;
    extra.SetParameter("IP_RemotePort", int32_t(8080), true);  // the command port is always 80
    ASSERT_EQ(Open(-1, &extra), 0) << lpatest::ErrorText(*m_Sensor);
    // The whole list is compared, so a missing, additional or swapped request fails. The emitter
    // is read first because it decides how the measuring data arrive; the WebSocket is connected
    // before the capabilities and the other setup data are read.
    const std::vector<std::string> expected = {
        "GET /api/peripherals/binary-emitter",
        "GET /api/device",
        "GET /websocket/notifications/websocket",
        "GET /api/sensor/capabilities",
        "GET /api/sensor/detection-profiles",
        "GET /api/firmware",
        "GET /api/sensor/matchers",
    };
    EXPECT_EQ(m_Sim.RequestLines(), expected);
    EXPECT_EQ(m_Sim.WebSocketConnections(), 1);

    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0) << lpatest::ErrorText(*m_Sensor);
    // With the model's emitter the data come over the WebSocket: protocol 0, not binary, no
    // trigger.
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 0);
    EXPECT_EQ(IntParam(settings, "IA_RemoteDataProtocol"), 0);
    EXPECT_EQ(IntParam(settings, "IA_TriggerActive"), 0);

    SensorLPA* lpa = lpatest::AsLPA(m_Sensor);
    // The setup answers end up in these members, which later commands rely on: the pin count, for
    // one, limits the output patterns in OutputPatternNeedsThePinCount.
    EXPECT_EQ(lpa->m_PinCount, 4);
    EXPECT_EQ(lpa->m_CurrentColorSpace, 0);
    EXPECT_EQ(lpa->m_ColorRanges[1][0], -128.0);
    EXPECT_STREQ(lpa->m_AxisLabels[0].c_str(), " (L*)");
    EXPECT_EQ(lpa->m_CurrentFirmware.patch, 22);
    EXPECT_TRUE(lpa->m_CurrentFirmware.newScaling);

    // A second open is refused and leaves the sensor open.
    EXPECT_EQ(Open(), ERR_ALREADY_OPEN);
    EXPECT_TRUE(m_Sensor->IsSensorOpen());
}

TEST_F(LPALoopback, ConnectionClosedAfterEveryAnswerCostsNothing)
{
    // The simulator drops the connection after each answer, so the driver has to connect again for
    // the next request. The open and all five commands must succeed without the caller noticing.
    m_Sim.SetCloseAfterAnswer(true);
    ASSERT_EQ(Open(), 0) << lpatest::ErrorText(*m_Sensor);
    for (int i = 0; i < 5; ++i) {
        ParamExchange system{XJStringA("Get_System")};
        ASSERT_EQ(Command(system), 0) << i << ": " << lpatest::ErrorText(*m_Sensor);
        EXPECT_EQ(TextParam(system, "SA_Hostname"), "lpa866");
    }
}

TEST_F(LPALoopback, WrongModelIsRefused)
{
    // The open reads /api/device to detect the model, so the resource must be replaced before
    // Open. The error has to quote the model name found, and the failed open must leave the sensor
    // closed.
    m_Sim.SetResource("GET", "/api/device", "{\"id\":\"1\",\"model_name\":\"XYZ1\",\"model_key\":\"x\"}");
    EXPECT_EQ(Open(), ERR_NOT_FOUND);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Error detecting 'LPA': Wrong sensor answer 'XYZ1'"),
              std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
}

TEST_F(LPALoopback, EmitterAimedAtThisHostGivesBinaryUdp)
{
    m_Sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"127.9.9.9\"}");
    m_Sim.SetResource("GET", "/api/peripherals/binary-emitter", EmitterOnUdp("127.9.9.9", "0.01", 1));
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0);
    // Protocol 2 is the emitter's UDP stream. The trigger is reported active because the emitter
    // has a rising edge count of 1.
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 1);
    EXPECT_EQ(IntParam(settings, "IA_RemoteDataProtocol"), 2);
    EXPECT_EQ(IntParam(settings, "IA_TriggerActive"), 1);
    // The UDP stream replaces the WebSocket, so no connection to it may be made.
    EXPECT_EQ(m_Sim.WebSocketConnections(), 0);
    ParamExchange trigger{XJStringA("Is_TriggerModeActive")};
    ASSERT_EQ(Command(trigger), 0);
    EXPECT_EQ(IntParam(trigger, "CA_TriggerModeActive"), 1);
    // The data interface listens on the emitter's port.
    HWInterface* data = m_Sensor->DataHWDev();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsOpen());
}

// The emitter's frames on UDP come every period: the rate the driver states
// is its inverse, after the open and after a set, unless a trigger paces
// the frames or they go elsewhere (the WebSocket's rate is the sensor's own).
TEST_F(LPALoopback, EmitterPeriodIsTheStatedRateOnUdp)
{
    m_Sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"127.9.9.9\"}");
    // Fixes the period at 0.1 s, so host and trigger are all that differ between the cases.
    auto emitter = [this](const char* host, int rising) { return EmitterOnUdp(host, "0.1", rising); };
    // Asks the driver anew on each call, so the same check serves after an open and after a set
    // command.
    auto stated = [&] {
        ParamExchange settings{XJStringA("Get_DrvSetting")};
        EXPECT_EQ(Command(settings), 0) << lpatest::ErrorText(*m_Sensor);
        return DblParam(settings, "IA_Samplerate");
    };
    const struct {
        const char* what;
        const char* host;
        int rising;
        // A period of 0.1 s gives 1 / 0.1 = 10 frames per second. A rate of 0 means that the
        // driver states none.
        double rate;
    } cases[] = {
        {"aimed here", "127.9.9.9", 0, 10.0},
        {"on a trigger", "127.9.9.9", 1, 0.0},
        {"aimed elsewhere", "127.8.8.8", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The open reads the emitter, so each case installs it first.
        m_Sim.SetResource("GET", "/api/peripherals/binary-emitter", emitter(c.host, c.rising));
        ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
        EXPECT_DOUBLE_EQ(stated(), c.rate);
        // An open sensor refuses a second Open with ERR_ALREADY_OPEN, so each case has to close
        // before the next one.
        m_Sensor->Close();
    }

    m_Sim.SetResource("GET", "/api/peripherals/binary-emitter", emitter("127.9.9.9", 0));
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange slower{XJStringA("Set_BinaryEmitter")};
    // The period rises from 0.1 to 0.25 s, so the stated rate must fall from 10 to 1 / 0.25 = 4
    // without a new open.
    slower.SetParameter("SP_PeriodTime", 0.25, true);
    for (const char* trigger :
         {"SP_TriggerLevelHigh", "SP_TriggerLevelLow", "SP_TriggerRisingEdge", "SP_TriggerFallingEdge"}) {
        slower.SetParameter(trigger, int32_t(0), true);
    }
    // The simulator answers with the body: the whole emitter goes in it.
    slower.SetParameter("SP_TriggerValueCount", int32_t(1), true);
    ASSERT_EQ(Command(slower), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_DOUBLE_EQ(stated(), 4.0);
    // The copy keeps the period of 0.25 s and changes just the rising edge count. The rate must
    // drop to 0 because frames now follow the trigger, even though a period is still set.
    ParamExchange triggered{slower};
    triggered.SetParameter("SP_TriggerRisingEdge", int32_t(1), true);
    ASSERT_EQ(Command(triggered), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_DOUBLE_EQ(stated(), 0.0);
}

TEST_F(LPALoopback, CallerDataProtocolOverridesTheDetection)
{
    // The same setup would lead to UDP if the caller gave no protocol, so any other result comes
    // from the caller's parameter.
    m_Sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"127.9.9.9\"}");
    m_Sim.SetResource("GET", "/api/peripherals/binary-emitter", EmitterOnUdp("127.9.9.9", "0.01", 0));
    ParamExchange one;
    one.SetParameter("IP_RemoteDataProtocol", int32_t(1), true);
    // Only -1, 0 and 2 are accepted, and 1 lies between them: a check of just the lowest and
    // highest value would let it pass. The refused open leaves the sensor closed, which is why the
    // next Open needs no Close.
    EXPECT_EQ(Open(0, &one), ERR_WRONG_PARAMETER);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Parameter 'IP_RemoteDataProtocol' (1) is out of range (-1, 0, 2)!"),
              std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    EXPECT_FALSE(m_Sensor->IsSensorOpen());

    ParamExchange zero;
    zero.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
    ASSERT_EQ(Open(0, &zero), 0) << lpatest::ErrorText(*m_Sensor);
    // Protocol 0 forces the WebSocket although the emitter is aimed at this host. IA_BinaryMode
    // stays 1 all the same, so the two settings must not be derived from each other.
    EXPECT_EQ(m_Sim.WebSocketConnections(), 1);
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0);
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 1);
    EXPECT_EQ(IntParam(settings, "IA_RemoteDataProtocol"), 0);
}

TEST_F(LPALoopback, RequestBytes)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    Forget();

    // Set_Keypad is sent without parameters, so the request is compared byte for byte: no body,
    // and no Content-Length or Content-Type either.
    ParamExchange keypad{XJStringA("Set_Keypad")};
    m_Sim.SetResource("PUT", "/api/peripherals/keypad", "{\"locked\":false}");
    ASSERT_EQ(Command(keypad), 0) << lpatest::ErrorText(*m_Sensor);
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              "PUT /api/peripherals/keypad HTTP/1.1\r\nHost: " + m_Address + "\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(IntParam(keypad, "SA_KeypadLocked"), 0);

    struct Case {
        const char* command;
        std::vector<std::pair<const char*, const char*>> texts;
        std::vector<std::pair<const char*, int32>> ints;
        const char* requestLine;
    };
    // An empty matcher UUID falls back to the alias, so the path ends in 3; a UUID that is set
    // goes into the path itself. Without a matcher UUID the detectable list leaves out the whole
    // query. Text from the caller is percent-encoded, so "press/long" remains one path segment.
    // Numbers are turned into the sensor's names: colour space 5 into LCh, source 2 with event 3
    // into trigger_2_edge_falling.
    const Case cases[] = {
        {"Get_SensorMatcher",
         {{"SP_MatcherUUID", ""}},
         {{"SP_MatcherAlias", 3}},
         "GET /api/sensor/matchers/3 HTTP/1.1"},
        {"Get_SensorMatcher", {{"SP_MatcherUUID", "5f0c-11aa"}}, {}, "GET /api/sensor/matchers/5f0c-11aa HTTP/1.1"},
        {"Get_SensorDetectableList",
         {{"SP_SensorDetectableMatcherUUID", "m1"}},
         {},
         "GET /api/sensor/detectables?matcher_id=m1 HTTP/1.1"},
        {"Get_SensorDetectableList",
         {{"SP_SensorDetectableMatcherUUID", "a b&c"}},
         {},
         "GET /api/sensor/detectables?matcher_id=a%20b%26c HTTP/1.1"},
        {"Get_SensorDetectableList", {}, {}, "GET /api/sensor/detectables HTTP/1.1"},
        {"Get_User", {{"SP_UserName", "../admin?x"}}, {}, "GET /api/access/users/..%2Fadmin%3Fx HTTP/1.1"},
        {"Exec_KeyPress",
         {{"SP_KeyName", "ok"}, {"SP_KeyAction", "press/long"}},
         {},
         "POST /api/peripherals/keypad/inputs/ok/press%2Flong HTTP/1.1"},
        {"Get_SensorColorSpace", {}, {{"SP_ColorSpaceID", 5}}, "GET /api/sensor/colorspaces/LCh HTTP/1.1"},
        {"Get_ActionTriggerList",
         {},
         {{"SP_ActionTriggerSource", 2}, {"SP_ActionTriggerEvent", 3}},
         "GET /api/sensor/action-triggers?event=trigger_2_edge_falling HTTP/1.1"},
    };
    for (const Case& c : cases) {
        ParamExchange params{XJStringA(c.command)};
        for (const auto& t : c.texts) {
            params.SetParameter(t.first, XJStringA(t.second), true);
        }
        for (const auto& i : c.ints) {
            params.SetParameter(i.first, i.second, true);
        }
        // The result is not checked, since the simulator need not hold a resource for these paths.
        // What counts is the request line.
        Command(params);
        sent = Sent();
        // Exactly one request is expected. The assertion also guards the access to sent[0] and
        // shows the driver's error if the command was refused before sending.
        ASSERT_EQ(sent.size(), 1u) << c.command << ": " << lpatest::ErrorText(*m_Sensor);
        EXPECT_EQ(FirstLine(sent[0]), c.requestLine);
    }

    // Refused while building: nothing is sent.
    struct Refused {
        const char* command;
        std::vector<std::pair<const char*, int32>> ints;
        std::vector<std::pair<const char*, const char*>> texts;
        ERR_CODE code;
        const char* text;
    };
    // 57600 is a common baud rate but not in the emitter's list. An alias of 0 counts as no alias,
    // so the error asks for the UUID. Output state 5 is refused here, while
    // OutputPatternNeedsThePinCount has it accepted after Get_SensorCapabilities.
    // Start_SensorSampleStream has no record for TCP/IP and is therefore unknown on this
    // connection.
    const Refused refused[] = {
        {"Set_BinaryEmitter",
         {{"SP_TransportMedium", 2}, {"SP_Baudrate", 57600}},
         {},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_Baudrate' (57600) is out of range (9600, 19200, 115200)!"},
        {"Get_SensorMatcher", {{"SP_MatcherAlias", 0}}, {}, ERR_NOT_FOUND, "SP_MatcherUUID"},
        {"Exec_Action",
         {},
         {{"SP_ActionName", "fly"}},
         ERR_WRONG_PARAMETER,
         "Value=fly not supported for parameter 'SP_ActionName'!"},
        {"Add_DetectionProfile",
         {{"SP_DetectionProfileNonMatchingOutputState", 5}},
         {},
         ERR_WRONG_PARAMETER,
         "SP_DetectionProfileNonMatchingOutputState"},
        {"Start_SensorSampleStream", {}, {}, ERR_UNKNOWN_SENSOR_COMMAND, "Start_SensorSampleStream"},
        {"Add_ActionTrigger",
         {{"SP_ActionTriggerSource", 1}, {"SP_ActionTriggerEvent", 7}},
         {},
         ERR_WRONG_PARAMETER,
         "SP_ActionTriggerEvent"},
    };
    for (const Refused& r : refused) {
        ParamExchange params{XJStringA(r.command)};
        for (const auto& i : r.ints) {
            params.SetParameter(i.first, i.second, true);
        }
        for (const auto& t : r.texts) {
            params.SetParameter(t.first, XJStringA(t.second), true);
        }
        EXPECT_EQ(Command(params), r.code) << r.command;
        EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(r.text), std::string::npos)
            << r.command << ": " << lpatest::ErrorText(*m_Sensor);
        // Checked inside the loop so that a request which slipped out is blamed on its own
        // command.
        EXPECT_TRUE(Sent().empty()) << r.command;
    }
}

TEST_F(LPALoopback, OutputPatternNeedsThePinCount)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    // This command gives the driver the pin count that Add_DetectionProfile needs below.
    ParamExchange capabilities{XJStringA("Get_SensorCapabilities")};
    ASSERT_EQ(Command(capabilities), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(capabilities, "SA_OutputPinCount"), 4);
    EXPECT_EQ(IntParam(capabilities, "SA_ColorSpaceToleranceMapEntries"), 0);
    EXPECT_EQ(DblParam(capabilities, "SA_Tolerance1LimitHalfEdge3"), 30.0);
    // Parameter names count the trigger sources from 1, while the sensor numbers them from 0:
    // Trigger1 is the sensor's trigger_0. Its events come as one text, separated by "\r\n".
    EXPECT_EQ(IntParam(capabilities, "SA_Trigger1Source"), 0);
    EXPECT_EQ(TextParam(capabilities, "SA_Trigger1Events"), "trigger_0_edge_rising\r\ntrigger_0_edge_falling");
    Forget();

    // Returns the result code and the body sent. The body is empty if the command was refused
    // before sending, so both outcomes can be checked through one helper.
    auto addProfile = [&](int32 state) {
        ParamExchange add{XJStringA("Add_DetectionProfile")};
        add.SetParameter("SP_DetectionProfileName", XJStringA("red"), true);
        add.SetParameter("SP_DetectionProfileNonMatchingOutputState", state, true);
        const ERR_CODE r = Command(add);
        std::vector<std::string> sent = Sent();
        return std::make_pair(r, sent.empty() ? std::string() : Body(sent[0]));
    };
    // 5 is 0101 in binary. Spread over four pins with the lowest bit first, it gives true, false,
    // true, false.
    auto ok = addProfile(5);
    EXPECT_NE(ok.second.find("\"states\":[true,false,true,false]"), std::string::npos) << ok.second;
    // 16 does not fit four pins: refused.
    EXPECT_EQ(addProfile(16).first, ERR_WRONG_PARAMETER);

    // A pin count outside 3..8 is refused and the old count kept.
    m_Sim.SetResource("GET", "/api/sensor/capabilities",
                      "{\"maximum_sample_rate\":1,\"output_pin_count\":9,\"tolerances\":[],\"trigger_sources\":[],"
                      "\"settings_categories\":[],\"output_drivers\":[],\"colorspaces\":[]}");
    ParamExchange again{XJStringA("Get_SensorCapabilities")};
    EXPECT_EQ(Command(again), ERR_WRONG_PARAMETER);
    // The answer with 9 pins must not replace the stored count, or later patterns would be built
    // with the wrong number of states.
    EXPECT_EQ(lpatest::AsLPA(m_Sensor)->m_PinCount, 4);
    Forget();
    // The array still has four entries, so the old count is also the one in use and not merely the
    // one stored.
    ok = addProfile(5);
    EXPECT_NE(ok.second.find("\"states\":[true,false,true,false]"), std::string::npos) << ok.second;
}

TEST_F(LPALoopback, LoginBodyAndSessionCookieStayOutOfTheLogs)
{
    // The capture starts before the open, so the log text covers the connection setup as well as
    // the login.
    LogCapture capture(m_Logs);
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    Forget();
    ParamExchange login{XJStringA("Login")};
    login.SetParameter("SP_UserName", XJStringA("admin"), true);
    login.SetParameter("SP_UserPassword", XJStringA("s3cr3t-pw"), true);
    ASSERT_EQ(Command(login), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(TextParam(login, "SA_UserName"), "admin");
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string body = Body(sent[0]);
    EXPECT_EQ(FirstLine(sent[0]), "POST /api/access/login HTTP/1.1");
    // The announced length must match the bytes really sent, since the receiver finds the end of
    // the body by it.
    EXPECT_NE(sent[0].find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(sent[0].find("Content-Type"), std::string::npos);
    EXPECT_LT(body.find("\"username\""), body.find("\"password\""));
    // The driver has no session cookie before the first login, so the login request must not carry
    // one.
    EXPECT_EQ(sent[0].find("Cookie:"), std::string::npos);

    // The body's own quote and semicolon do not end the cookie.
    const std::string cookieBody = "{\"data\":{\"hostname\":\"x\\\";\"},\"errors\":[],\"pad\":\"x\\\";\"}";
    // The queued text answers the next request, which is Get_System. The cookie is thus taken from
    // the answer of an ordinary command and not just from that of Login.
    m_Sim.QueueRawAnswer("HTTP/1.1 200 OK\r\nSet-Cookie: api-session-authentication=\"abc123\"; Path=/\r\n"
                         "Content-Length: " +
                         std::to_string(cookieBody.size()) + "\r\n\r\n" + cookieBody);
    ParamExchange system{XJStringA("Get_System")};
    ASSERT_EQ(Command(system), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange device{XJStringA("Get_Device")};
    ASSERT_EQ(Command(device), 0) << lpatest::ErrorText(*m_Sensor);
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The second request, Get_Device, is the first one after the cookie arrived. It must send the
    // value back in quotes, on a header line of its own.
    EXPECT_NE(sent[1].find("\r\nCookie: api-session-authentication=\"abc123\"\r\n"), std::string::npos) << sent[1];

    const std::string log = capture.Text();
    // An empty log would let the two searches below pass without proving anything.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("abc123"), std::string::npos);
    EXPECT_EQ(log.find("s3cr3t-pw"), std::string::npos);
}

TEST_F(LPALoopback, AnswersAndTheirErrors)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    struct Case {
        const char* command;
        std::string answer;
        ERR_CODE code;
        const char* text;
    };
    // The errors list is present and empty, so the missing data member is what has to be reported.
    const std::string missingData = "{\"errors\":[]}";
    // The order of the checks shows in these cases. A filled errors list wins over null data, and
    // an answer without errors fails on that member before data is looked at. Null data with no
    // errors is a code of its own, ERR_NO_ANSWER_RECEIVED. A length of 4000000000 exceeds the
    // 32-bit signed range and is refused like -5. Status 204 needs neither length nor body.
    const Case cases[] = {
        {"Get_System", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}", ERR_SENSOR_ANSWER_ERROR,
         "Wrong HTTP status code 404"},
        {"Get_System", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}", ERR_SENSOR_ANSWER_ERROR,
         "Missing 'Content-Length:'"},
        {"Get_System", "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\n{}", ERR_SENSOR_ANSWER_ERROR,
         "Extracting 'Content-Length:'"},
        {"Get_System", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n{}", ERR_SENSOR_ANSWER_ERROR,
         "Extracting 'Content-Length:'"},
        {"Get_System", Answer200("{\"data\":null,\"errors\":[{\"code\":\"x\"}]}"), ERR_SENSOR_ANSWER_ERROR,
         "Sensor returned errors: [{\"code\":\"x\"}]"},
        {"Get_SensorColorSpace", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ERR_UNKNOWN_SENSOR_ANSWER,
         "Missing content at Get_SensorColorSpace"},
        {"Get_SensorSample", Answer200("{\"data\":null,\"errors\":[]}"), ERR_NO_ANSWER_RECEIVED,
         "Command Get_SensorSample returned no data"},
        {"Get_System", Answer200(missingData), ERR_SENSOR_ANSWER_ERROR, "Object member not found: data"},
        {"Get_System", Answer200("[]"), ERR_SENSOR_ANSWER_ERROR, "Object member not found: errors"},
        {"Get_System", Answer200("{\"data\":[],\"errors\":[]}"), ERR_SENSOR_ANSWER_ERROR, "Bad cast"},
        {"Get_System", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ERR_SENSOR_ANSWER_ERROR, "json::Exception"},
        {"Get_System", "XTTP 200 OK\r\n\r\n", ERR_SENSOR_ANSWER_ERROR, "Missing 'HTTP/'"},
        {"Delete_Settings", "HTTP/1.1 204 No Content\r\n\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        m_Sim.QueueRawAnswer(c.answer);
        ParamExchange params{XJStringA(c.command)};
        // The request path of this command is built from the colour space. Without the ID nothing
        // might be sent, and the queued answer would be left for the following Get_System.
        if (std::strcmp(c.command, "Get_SensorColorSpace") == 0) {
            params.SetParameter("SP_ColorSpaceID", int32_t(0), true);
        }
        EXPECT_EQ(Command(params), c.code) << c.answer;
        if (c.code != 0) {
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(c.text), std::string::npos)
                << c.answer << " -> " << lpatest::ErrorText(*m_Sensor);
        }
        // Number and text of the status line are handed to the caller in the answer parameters
        // although the command fails.
        if (c.answer.find(" 404 ") != std::string::npos) {
            EXPECT_EQ(IntParam(params, "SA_ErrorNumber"), 404);
            EXPECT_EQ(TextParam(params, "SA_ErrorText"), "Not Found");
        }
        // The connection stays in step: the next command gets its own answer.
        ParamExchange next{XJStringA("Get_System")};
        // Bytes left over from a bad answer would be read here as the start of this one. The host
        // name shows that the command got the simulator's regular answer.
        ASSERT_EQ(Command(next), 0) << c.answer << " -> " << lpatest::ErrorText(*m_Sensor);
        EXPECT_EQ(TextParam(next, "SA_Hostname"), "lpa866");
    }

    // "not json!" is 9 bytes long. Get_Settings hands the body on as text, so content that is not
    // JSON is no error here, unlike with Get_System.
    m_Sim.QueueRawAnswer("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nnot json!");
    ParamExchange settings{XJStringA("Get_Settings")};
    ASSERT_EQ(Command(settings), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(TextParam(settings, "SA_Settings"), "not json!");
}

TEST_F(LPALoopback, BodyLongerThanWhatArrivesFailsWithoutAHugeBuffer)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    // The length is the highest 32-bit signed value, while just 9 bytes of body follow. It passes
    // the length check, so the command has to fail while reading the body.
    m_Sim.QueueRawAnswer("HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n{\"data\":1", true);
    ParamExchange params{XJStringA("Get_System")};
    // Limits the wait for bytes that do not come.
    params.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
    EXPECT_EQ(Command(params), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Reading body of sensor answer"), std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    // The caller gets what arrived, not a text of the announced size: the buffer has to grow with
    // the data received.
    EXPECT_LT(TextParam(params, "SA_CompleteAnswer").size(), 4096u);
}

TEST_F(LPALoopback, AutomaticAfterCommandRunsAfterOtherCommands)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange set{XJStringA("Set_AutoAfterSensorCommand")};
    // The automatic command is given as parameter text, in the same "S_Command=" form that is read
    // back below.
    set.SetParameter("SP_AutoAfterSensorCommand", XJStringA("S_Command=Get_System"), true);
    ASSERT_EQ(Command(set), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange get{XJStringA("Get_AutoAfterSensorCommand")};
    ASSERT_EQ(Command(get), 0);
    EXPECT_EQ(TextParam(get, "SA_AutoAfterSensorCommand"), "S_Command=Get_System");
    // Drops the requests sent by the open and by the commands so far, so that the count of two
    // belongs to Get_Device alone.
    Forget();

    ParamExchange device{XJStringA("Get_Device")};
    ASSERT_EQ(Command(device), 0) << lpatest::ErrorText(*m_Sensor);
    std::vector<std::string> sent = Sent();
    // One call of the caller leads to two requests, and the automatic one must come second.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(FirstLine(sent[0]), "GET /api/device HTTP/1.1");
    EXPECT_EQ(FirstLine(sent[1]), "GET /api/system HTTP/1.1");

    ParamExchange system{XJStringA("Get_System")};
    ASSERT_EQ(Command(system), 0);
    // Get_System is itself the automatic command and is not repeated after itself, so one request
    // is sent instead of two.
    EXPECT_EQ(Sent().size(), 1u);

    ParamExchange none{XJStringA("Set_AutoAfterSensorCommand")};
    // The text parameter is required: leaving it out is an error and not a way to clear the
    // setting.
    EXPECT_EQ(Command(none), ERR_NOT_FOUND);
    ParamExchange matchers{XJStringA("Get_SensorMatcherIDList")};
    ASSERT_EQ(Command(matchers), 0);
    EXPECT_EQ(TextParam(matchers, "SA_MatcherIDList"), "");
}

TEST_F(LPALoopback, BodiesOfSetCommands)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    Forget();
    const std::string emitter = "{\"transport\":null,\"period\":0.01,\"while_trigger_levels_high\":0,"
                                "\"while_trigger_levels_low\":0,\"on_trigger_edges_rising\":0,"
                                "\"on_trigger_edges_falling\":0,\"wanted_edge_based_emission_count\":1}";
    // The driver reads the answer to a PUT as well, so the simulator has to return a complete
    // object even where the request holds a single member.
    m_Sim.SetResource("PUT", "/api/peripherals/binary-emitter", emitter);
    m_Sim.SetResource("PUT", "/api/defaults/d1",
                      "{\"key\":\"k\",\"object_type\":\"t\",\"uuid\":\"d1\",\"value\":[1,2]}");
    struct Case {
        const char* command;
        std::vector<std::pair<const char*, const char*>> texts;
        std::vector<std::pair<const char*, int32>> ints;
        const char* body;
    };
    // Bodies hold just the members the caller set. Transport medium 0 becomes null and takes no
    // details, and 1 becomes "udp" with port and host. A slave ID of 0 is sent as null. The
    // default value is JSON text and goes in as an array, not as a quoted string. A null body
    // marks the case that is refused.
    const Case cases[] = {
        {"Set_BinaryEmitter", {}, {{"SP_TransportMedium", 0}}, "{\"transport\":null}"},
        {"Set_BinaryEmitter",
         {{"SP_UDPPeerAddress", "10.0.0.1"}},
         {{"SP_TransportMedium", 1}, {"SP_UDPPort", 5000}},
         "{\"transport\":\"udp\",\"transport_details\":{\"port\":5000,\"host\":\"10.0.0.1\"}}"},
        {"Set_RS232Settings",
         {},
         {{"SP_RS232Protocol", 2}, {"SP_RS232SlaveID", 0}, {"SP_RS232Baudrate", 19200}},
         "{\"protocol\":{\"type\":\"modbus\",\"slave_id\":null},\"baud_rate\":19200}"},
        {"Set_Defaults", {{"SP_DefaultUUID", "d1"}, {"SP_DefaultValue", "[1,2]"}}, {}, "{\"value\":[1,2]}"},
        {"Set_Time", {{"SP_NTPServer1", "a.ntp"}, {"SP_NTPServer3", "c.ntp"}}, {{"SP_NTPServerEntries", 3}}, nullptr},
    };
    for (const Case& c : cases) {
        ParamExchange params{XJStringA(c.command)};
        for (const auto& t : c.texts) {
            params.SetParameter(t.first, XJStringA(t.second), true);
        }
        for (const auto& i : c.ints) {
            params.SetParameter(i.first, i.second, true);
        }
        const ERR_CODE r = Command(params);
        const std::vector<std::string> sent = Sent();
        if (c.body) {
            EXPECT_EQ(r, 0) << c.command << ": " << lpatest::ErrorText(*m_Sensor);
            ASSERT_EQ(sent.size(), 1u) << c.command;
            // The exact text is compared, so the order of the members and the absence of spaces
            // are fixed too.
            EXPECT_EQ(Body(sent[0]), c.body) << c.command;
        } else {
            // The list stops at the first missing server: refused, nothing sent.
            EXPECT_EQ(r, ERR_NOT_FOUND) << c.command;
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("SP_NTPServer2"), std::string::npos);
            EXPECT_TRUE(sent.empty());
        }
    }

    ParamExchange upload{XJStringA("Update_Settings")};
    // The settings contain the text of the boundary the driver would otherwise use. A boundary
    // that occurs in the content would end the part too early, so another one must be chosen.
    upload.SetParameter("SP_Settings", XJStringA("line with NivoraLPA7b3e91c05d2 inside"), true);
    // The first category lacks the prefix "import_category_" and the second one has it. Both must
    // come out with the prefix exactly once.
    upload.SetParameter("SP_ImportCategories", XJStringA("matchers\r\nimport_category_profiles"), true);
    m_Sim.SetResource("POST", "/api/settings", "null");
    ASSERT_EQ(Command(upload), 0) << lpatest::ErrorText(*m_Sensor);
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string head = sent[0].substr(0, sent[0].find("\r\n\r\n"));
    const std::string marker = "Content-Type: multipart/form-data; boundary=";
    const size_t at = head.find(marker);
    ASSERT_NE(at, std::string::npos) << head;
    // The boundary is 20 characters long, like the one in the settings text. The search at
    // position 0 of the body confirms the length, because the line end has to follow directly.
    const std::string boundary = head.substr(at + marker.size(), 20);
    EXPECT_NE(boundary, "NivoraLPA7b3e91c05d2");
    const std::string body = Body(sent[0]);
    EXPECT_EQ(body.find("--" + boundary + "\r\n"), 0u);
    EXPECT_NE(body.find("name=\"import_category_matchers\"\r\n\r\n1\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"import_category_profiles\"\r\n\r\n1\r\n"), std::string::npos);
    // The closing delimiter carries two more dashes; without it a receiver cannot tell that the
    // last part is complete.
    EXPECT_NE(body.find("--" + boundary + "--\r\n"), std::string::npos);
}

// The sensor keeps what a PUT wrote: a later GET reads it back, also after
// a new connection.
TEST_F(LPALoopback, SettingsReadBackAfterAReconnect)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange before{XJStringA("Get_RS232Settings")};
    ASSERT_EQ(Command(before), 0) << lpatest::ErrorText(*m_Sensor);
    // If the rate were 19200 from the start, reading it back later would not show that the PUT had
    // any effect.
    ASSERT_NE(IntParam(before, "SA_RS232Baudrate"), 19200);

    ParamExchange set{XJStringA("Set_RS232Settings")};
    set.SetParameter("SP_RS232Protocol", int32(2), true);
    set.SetParameter("SP_RS232SlaveID", int32(0), true);
    set.SetParameter("SP_RS232Baudrate", int32(19200), true);
    ASSERT_EQ(Command(set), 0) << lpatest::ErrorText(*m_Sensor);
    // Closing and opening again gives a new connection, so the values below come from the
    // simulator and not from something kept for the old one.
    ASSERT_EQ(m_Sensor->Close(), 0);
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);

    ParamExchange after{XJStringA("Get_RS232Settings")};
    ASSERT_EQ(Command(after), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(after, "SA_RS232Baudrate"), 19200);
    EXPECT_EQ(IntParam(after, "SA_RS232Protocol"), 2);

    // A PUT of one member (as another client may send) keeps the others.
    int status = -1;
    // The request goes past the driver, as from a second client. The JSON stands in single quotes
    // for the shell, and the time limit keeps a hanging connection from blocking the test run.
    const std::string put = RunShell("curl -s --max-time 20 -X PUT -H 'Content-Type: application/json' -d "
                                     "'{\"baud_rate\":4800}' http://" +
                                         m_Address + "/api/peripherals/rs232",
                                     &status, true);
    // curl also ends with 0 on an HTTP error status, so this shows merely that an answer came. The
    // proof that the PUT worked is the new baud rate read below.
    ASSERT_EQ(status, 0) << put;
    ParamExchange merged{XJStringA("Get_RS232Settings")};
    ASSERT_EQ(Command(merged), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(merged, "SA_RS232Baudrate"), 4800);
    // The PUT named the baud rate alone. Protocol 2 from the earlier set command must survive,
    // which it would not if the body replaced the whole resource.
    EXPECT_EQ(IntParam(merged, "SA_RS232Protocol"), 2);
}

}  // namespace
