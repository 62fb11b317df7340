// The LPA class against the simulated sensor on loopback: WebSocket samples,
// the matcher ID list, and the matcher, trigger, user and network bodies and
// answers.
#include "LPATestUtil.h"

#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lpatest::DblParam;
using lpatest::IntParam;
using lpatest::SensorPtr;
using lpatest::TextParam;

// The body starts behind the first blank line, and the 4 is the length of "\r\n\r\n". A request
// without a blank line gives an empty string, which looks the same as a request with an empty
// body.
std::string ResBody(const std::string& request)
{
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Builds one matcher as the sensor would list it, named "n" plus its uuid. The extra text goes in
// just before the closing brace, so it has to bring its own leading comma, as in ",\"alias\":7".
std::string ResMatcher(const char* uuid, const char* extra = "")
{
    return std::string("{\"uuid\":\"") + uuid + "\",\"name\":\"n" + uuid +
           "\",\"hold_time\":0.5,\"reset_output_after_hold_time_expired\":false,\"output_pattern\":{\"states\":"
           "[true,false,false,false]},\"tolerance\":{\"shape\":\"cylinder\",\"limits\":{\"half_height\":2,"
           "\"radius\":3}}" +
           extra + "}";
}

// The tests share one path: set the simulator's answers, open the sensor, send commands, then
// compare the request bodies and the SA_ parameters written back. m_Logs is declared first and so
// destroyed last, because the capture and the sensor are both built on it.
class LPAResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(lpatest::ModelState(), error)) << error;
        m_Address = lpatest::StartLoopback(m_Sim);
        // A skip in SetUp keeps the test body from running, but TearDown is still called. Both
        // pointers are then null, and resetting them does nothing.
        if (m_Address.empty()) {
            GTEST_SKIP() << "no loopback address for port 80: " << m_Sim.StartError();
        }
        // The capture is in place before the sensor exists, so that it can also see what is logged
        // while the sensor is created.
        m_Capture.reset(new LogCapture(m_Logs));
        m_Sensor.reset(ZKSensor::CreateSensor(53, &m_Logs));
        ASSERT_NE(m_Sensor, nullptr);
    }

    // Takes things down in the reverse order of SetUp, so the capture and the log list outlive the
    // sensor that was given a pointer to the list.
    void TearDown() override
    {
        m_Sensor.reset();
        m_Capture.reset();
    }

    // A negative mode leaves IP_AutomaticMode as OpenParams made it; 0 or more sets it explicitly.
    // Tests that open with 0 have to send the queries they depend on themselves, as
    // MatcherBodiesAndOutputPatterns does with Get_SensorCapabilities.
    ERR_CODE Open(int32 automaticMode = -1)
    {
        ParamExchange params = lpatest::OpenParams(m_Address);
        if (automaticMode >= 0) {
            params.SetParameter("IP_AutomaticMode", automaticMode, true);
        }
        return m_Sensor->Open(params);
    }

    ERR_CODE Command(ParamExchange& params) { return m_Sensor->SensorCommand(params); }

    // The requests sent since the last call.
    std::vector<std::string> Sent()
    {
        // The simulator's list is cumulative, so m_Seen marks how far it has been handed out: with
        // 5 seen and 7 in the list, the last two are returned. The std::min keeps the start
        // iterator in range should the list ever be shorter than the mark.
        std::vector<std::string> requests = m_Sim.Requests();
        std::vector<std::string> fresh(requests.begin() + std::min(m_Seen, requests.size()), requests.end());
        m_Seen = requests.size();
        return fresh;
    }

    // The body of the one request a command sent ("" when it sent none).
    std::string BodyOf(ParamExchange& params, ERR_CODE expected = 0)
    {
        // Throws away what the open and earlier commands sent, so that the next Sent() holds this
        // command's requests alone.
        Sent();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The body is therefore still returned, and compared, after a wrong code.
        EXPECT_EQ(Command(params), expected) << lpatest::ErrorText(*m_Sensor);
        const std::vector<std::string> sent = Sent();
        // Only the last request counts. If a command sent several, the earlier ones would go
        // unnoticed here.
        return sent.empty() ? std::string() : ResBody(sent.back());
    }

    // Reading takes the values out of the driver, so each poll's share is added to what came
    // before. After 8 seconds the values so far are returned, possibly too few, and a poll can
    // also bring more than count. Callers therefore check the size before they use an index.
    std::vector<double> WaitForValues(size_t count)
    {
        std::vector<double> values;
        WaitUntil(
            [&] {
                std::vector<double> more(256);
                int32 read = 0;
                m_Sensor->TransferData(nullptr, more.data(), int32(more.size()), &read, nullptr);
                values.insert(values.end(), more.begin(), more.begin() + read);
                return values.size() >= count;
            },
            8000);
        return values;
    }

    XJLogFileList m_Logs;
    std::unique_ptr<LogCapture> m_Capture;
    NivoraSim::LPASensorSim m_Sim;
    std::string m_Address;
    SensorPtr m_Sensor;
    // Number of the simulator's requests that Sent() has already returned.
    size_t m_Seen = 0;
};

TEST_F(LPAResources, WebSocketSamplesBecomeSeventeenValues)
{
    // The list has to be set before the open, because this test sends no Get_SensorMatcherList of
    // its own. The order gives the IDs: m-a is 1, m-b is 2 and m-c is 3, and the samples below are
    // expected to carry 2 and 3 at index 10.
    m_Sim.SetResource("GET", "/api/sensor/matchers",
                      "{\"matchers\":[" + ResMatcher("m-a") + "," + ResMatcher("m-b") + "," + ResMatcher("m-c") + "]}");
    ASSERT_EQ(Open(), 0) << lpatest::ErrorText(*m_Sensor);
    ASSERT_EQ(m_Sim.WebSocketConnections(), 1);
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(Command(info), 0);
    EXPECT_EQ(IntParam(info, "IA_ValuesPerFrame"), 17);

    ASSERT_EQ(m_Sim.PushSamples(), 2);
    const std::vector<double> values = WaitForValues(34);
    // One row per sample. Index 0 to 2 is the corrected colour, 3 to 5 the transformed colour, 6
    // to 8 the distances, 10 the matcher ID, 11 the time stamp in seconds, 12 to 14 the RGB values
    // and 16 the signal level. What a sample lacks, or gives as null, becomes -1, so the number of
    // values stays at 17.
    const std::vector<double> expected = {
        // no distances, matcher m-b by "matcher", trigger_1_level_high, no signal level
        40, 42, 44, 50.5, -2.25, 3.0, -1, -1, -1, 5, 2, 2.5, 0.5, 0.25, 0.125, 64, -1,
        // "chosen_matcher_id" m-c, a null distance
        41, 43, 45, 51.0, -2.0, 3.5, 1.5, -1, 3.5, 2, 3, 2.6, 0.5, 0.5, 0.5, 0, 0.75};
    // Fatal, because the loop below indexes values up to the expected size.
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], expected[i]) << "value " << i;
    }

    // Other sources are logged and skipped, so is a message that is no
    // object, and the next sample still comes.
    ASSERT_EQ(m_Sim.SendWebSocketText("{\"source\":\"events\",\"payload\":{}}"), 1);
    ASSERT_EQ(m_Sim.SendWebSocketText("not json"), 1);
    // Waits for the log line of the later message. The two arrive in the order they were sent, so
    // the line about the "events" source can be checked next without a wait of its own.
    ASSERT_TRUE(WaitUntil([&] { return m_Capture->Contains("Conversion failed"); }, 8000)) << m_Capture->Text();
    EXPECT_TRUE(m_Capture->Contains("Ignore source type events"));
    ASSERT_EQ(m_Sim.PushSamples(), 2);
    EXPECT_EQ(WaitForValues(34).size(), 34u);
}

TEST_F(LPAResources, RepeatedSamplesMoveTheirTimeStampsOn)
{
    // The simulator run by hand repeats its two samples (2.5 s, 2.6 s); each round follows the
    // last one, or all samples fell on one point of the time axis.
    ASSERT_EQ(Open(), 0) << lpatest::ErrorText(*m_Sensor);
    // The period is in microseconds while the values are in seconds: a shift of 200000 moves 2.5
    // to 2.7 and 2.6 to 2.8, so the second round carries on in the same steps of 0.1.
    const long long period = m_Sim.SamplePeriod();
    EXPECT_EQ(period, 200000);
    ASSERT_EQ(m_Sim.PushSamples(0), 2);
    ASSERT_EQ(m_Sim.PushSamples(period), 2);
    const std::vector<double> values = WaitForValues(4 * 17);
    ASSERT_EQ(values.size(), 4u * 17u);
    // The time stamp is at index 11 of each block of 17 values, so the four stand at 11, 28, 45
    // and 62.
    const double stamps[] = {values[11], values[17 + 11], values[34 + 11], values[51 + 11]};
    EXPECT_DOUBLE_EQ(stamps[0], 2.5);
    EXPECT_DOUBLE_EQ(stamps[1], 2.6);
    EXPECT_DOUBLE_EQ(stamps[2], 2.7);
    EXPECT_DOUBLE_EQ(stamps[3], 2.8);
}

TEST_F(LPAResources, MatcherIDListFollowsTheMatcherLists)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    struct Step {
        std::string matchers;
        const char* list;
    };
    // The steps build on each other in one open sensor. A gets 1 and B gets 2. B keeps 2 when A
    // goes, and C then gets 3, not the freed 1. An alias from the sensor is used as the ID, so D
    // is 7 and not 4. The last step repeats the one before it, since fetching an unchanged list
    // must not renumber anything.
    const Step steps[] = {
        {ResMatcher("A") + "," + ResMatcher("B"), "1: A\r\n2: B\r\n"},
        {ResMatcher("B"), "2: B\r\n"},
        {ResMatcher("B") + "," + ResMatcher("C"), "2: B\r\n3: C\r\n"},
        {ResMatcher("B") + "," + ResMatcher("C") + "," + ResMatcher("D", ",\"alias\":7"), "2: B\r\n3: C\r\n7: D\r\n"},
        {ResMatcher("B") + "," + ResMatcher("C") + "," + ResMatcher("D", ",\"alias\":7"), "2: B\r\n3: C\r\n7: D\r\n"},
    };
    for (const Step& step : steps) {
        m_Sim.SetResource("GET", "/api/sensor/matchers", "{\"matchers\":[" + step.matchers + "]}");
        ParamExchange list{XJStringA("Get_SensorMatcherList")};
        // The matcher list is fetched before the IDs are asked for, so the text is compared
        // against this step's matchers.
        ASSERT_EQ(Command(list), 0) << lpatest::ErrorText(*m_Sensor);
        ParamExchange ids{XJStringA("Get_SensorMatcherIDList")};
        ASSERT_EQ(Command(ids), 0);
        EXPECT_EQ(TextParam(ids, "SA_MatcherIDList"), step.list);
    }
    ParamExchange list{XJStringA("Get_SensorMatcherList")};
    ASSERT_EQ(Command(list), 0);
    // The last step left B, C and D, so Matcher1 is B and Matcher3 is D.
    EXPECT_EQ(IntParam(list, "SA_Matcher3Alias"), 7);
    // The states true, false, false, false read as 1: the first state is the lowest bit.
    EXPECT_EQ(IntParam(list, "SA_Matcher1OutputPattern"), 1);
    EXPECT_EQ(IntParam(list, "SA_Matcher1ToleranceShape"), 2);
    EXPECT_DOUBLE_EQ(DblParam(list, "SA_Matcher1ToleranceShapeCylinderLimitRadius"), 3.0);
    // B was listed without an alias, so no alias from the sensor is reported for it.
    EXPECT_EQ(IntParam(list, "SA_Matcher1Alias"), -12345);

    // A sample choosing C carries its ID.
    ASSERT_EQ(m_Sim.SendWebSocketText("{\"source\":\"samplings\",\"payload\":{\"data\":{\"detection\":{"
                                      "\"chosen_matcher_id\":\"C\",\"output_pattern\":{\"states\":[]}},\"inputs\":{},"
                                      "\"timestamp\":1,\"transformed_color\":{\"values\":[0,0,0]},\"representations\":"
                                      "{\"RGB\":[0,0,0]},\"corrected_color\":{\"values\":[0,0,0]}}}}"),
              1);
    // The sample names C by uuid only. The 3 at index 10 shows that the IDs handed out in the
    // steps above are the ones applied to samples.
    const std::vector<double> values = WaitForValues(17);
    ASSERT_EQ(values.size(), 17u);
    EXPECT_DOUBLE_EQ(values[10], 3.0);

    // An unknown shape ends the list with -15.
    m_Sim.SetResource(
        "GET", "/api/sensor/matchers",
        "{\"matchers\":[{\"uuid\":\"E\",\"name\":\"e\",\"hold_time\":0,\"reset_output_after_hold_time_"
        "expired\":true,\"output_pattern\":{\"states\":[]},\"tolerance\":{\"shape\":\"cube\",\"limits\":{}}}]}");
    // The shape is written as -1 before the command gives up, so a caller can see from the
    // parameters which matcher could not be read, even though the call failed.
    ParamExchange cube{XJStringA("Get_SensorMatcherList")};
    EXPECT_EQ(Command(cube), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(IntParam(cube, "SA_Matcher1ToleranceShape"), -1);
}

TEST_F(LPAResources, MatcherBodiesAndOutputPatterns)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    // The pin count is not known yet: refused, nothing sent.
    ParamExchange early{XJStringA("Add_SensorMatcher")};
    // A pattern is a bit number that has to be spread over one state per output pin. Before the
    // capabilities are read the driver has no pin count to do that with.
    early.SetParameter("SP_MatcherOutputPattern", int32_t(5), true);
    EXPECT_EQ(BodyOf(early, ERR_WRONG_PARAMETER), "");

    ParamExchange capabilities{XJStringA("Get_SensorCapabilities")};
    ASSERT_EQ(Command(capabilities), 0) << lpatest::ErrorText(*m_Sensor);
    // Adding goes by POST to the collection, changing by PUT to the matcher's own path. Each needs
    // an answer in place, as the command reads the matcher back from it; SA_MatcherUUID below
    // comes from there.
    m_Sim.SetResource("POST", "/api/sensor/matchers", ResMatcher("new"));
    m_Sim.SetResource("PUT", "/api/sensor/matchers/m1", ResMatcher("m1"));
    // The numbers are all kept as double here, and the loop below picks the parameter type. The
    // error text need only occur somewhere in the sensor's message, while the body must match in
    // full.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> numbers;
        ERR_CODE code;
        const char* body;  // the whole body, or "" for nothing sent
        const char* error;
    };
    // With four output pins a pattern runs from 0 to 15. The 5 is binary 0101 and goes out lowest
    // bit first, as true, false, true, false; 20 is refused. A body holds only the members whose
    // parameters were given, so the uuid, which is set in every case, shows in the path and not in
    // the body. A shape that lacks one of its limits is refused before anything is sent.
    const Case cases[] = {
        {"pattern 5",
         {{"SP_MatcherOutputPattern", 5}},
         0,
         "{\"output_pattern\":{\"states\":[true,false,true,false]}}",
         ""},
        {"pattern 20",
         {{"SP_MatcherOutputPattern", 20}},
         ERR_WRONG_PARAMETER,
         "",
         "Parameter 'SP_MatcherOutputPattern' (20) is out of range (0 - 15)!"},
        {"shape 5", {{"SP_MatcherToleranceShape", 5}}, ERR_WRONG_PARAMETER, "", "(0 - 4)"},
        {"infinite",
         {{"SP_MatcherToleranceShape", 0}},
         0,
         "{\"tolerance\":{\"shape\":\"infinite\",\"limits\":{}}}",
         ""},
        {"segment",
         {{"SP_MatcherToleranceShape", 4},
          {"SP_MatcherToleranceShapeSegmentLimitHalfDistance", 1},
          {"SP_MatcherToleranceShapeSegmentLimitHalfAngle", 2},
          {"SP_MatcherToleranceShapeSegmentLimitHalfHeight", 3}},
         0,
         "{\"tolerance\":{\"shape\":\"segment\",\"limits\":{\"half_distance\":1,\"half_angle\":2,\"half_height\":3}}}",
         ""},
        {"box without edge 2",
         {{"SP_MatcherToleranceShape", 3},
          {"SP_MatcherToleranceShapeBoxLimitHalfEdge1", 1},
          {"SP_MatcherToleranceShapeBoxLimitHalfEdge3", 3}},
         ERR_NOT_FOUND,
         "",
         "SP_MatcherToleranceShapeBoxLimitHalfEdge2"},
        {"hold time and reset",
         {{"SP_MatcherHoldTime", 0.25}, {"SP_MatcherResetOutputAfterHoldTimeExpired", 1}},
         0,
         "{\"hold_time\":0.25,\"reset_output_after_hold_time_expired\":true}",
         ""},
    };
    for (const Case& c : cases) {
        ParamExchange set{XJStringA("Set_SensorMatcher")};
        set.SetParameter("SP_MatcherUUID", XJStringA("m1"), true);
        for (const auto& n : c.numbers) {
            // Whole numbers become int32 parameters, except for the limits and the hold time,
            // which are doubles even when whole: a half distance of 1 is set as 1.0, a shape of 4
            // as the integer 4. The hold time is compared by its full name, so
            // SP_MatcherResetOutputAfterHoldTimeExpired, which contains "HoldTime", still goes as
            // an integer.
            if (n.second == double(int32(n.second)) && std::string(n.first).find("Limit") == std::string::npos &&
                std::string(n.first) != "SP_MatcherHoldTime") {
                set.SetParameter(n.first, int32_t(n.second), true);
            } else {
                set.SetParameter(n.first, n.second, true);
            }
        }
        // For a refused case BodyOf must return an empty string, which shows that the parameter
        // check comes before the request.
        EXPECT_EQ(BodyOf(set, c.code), c.body) << c.name;
        if (c.code != 0) {
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(c.error), std::string::npos)
                << c.name << ": " << lpatest::ErrorText(*m_Sensor);
        } else {
            EXPECT_EQ(TextParam(set, "SA_MatcherUUID"), "m1") << c.name;
        }
    }
    ParamExchange name{XJStringA("Add_SensorMatcher")};
    // A name alone is enough for an Add; nothing is filled in for the parameters that were not
    // given.
    name.SetParameter("SP_MatcherName", XJStringA("red"), true);
    EXPECT_EQ(BodyOf(name), "{\"name\":\"red\"}");

    // Detectables: the matcher always, the colour only when its first value is given.
    m_Sim.SetResource("POST", "/api/sensor/detectables",
                      "{\"uuid\":\"d1\",\"matcher_id\":\"m1\",\"color\":{\"values\":[1,2,3]},\"representations\":"
                      "{\"RGB\":[0.1,0.2,0.3]}}");
    ParamExchange detectable{XJStringA("Add_SensorDetectable")};
    detectable.SetParameter("SP_SensorDetectableMatcherID", XJStringA("m1"), true);
    detectable.SetParameter("SP_SensorDetectableColor1", 1.0, true);
    detectable.SetParameter("SP_SensorDetectableColor2", 2.0, true);
    detectable.SetParameter("SP_SensorDetectableColor3", 3.5, true);
    EXPECT_EQ(BodyOf(detectable), "{\"matcher_id\":\"m1\",\"color\":{\"values\":[1,2,3.5]}}");
    // The answer's colour and RGB lists are spread over parameters numbered from 1, so RGB3 is the
    // third entry, 0.3.
    EXPECT_DOUBLE_EQ(DblParam(detectable, "SA_SensorDetectableRepresentationsRGB3"), 0.3);
    EXPECT_DOUBLE_EQ(DblParam(detectable, "SA_SensorDetectableColor2"), 2.0);
}

TEST_F(LPAResources, ActionTriggerBodiesAndAnswers)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    // The simulator gives this same answer whatever is posted. It deliberately differs from the
    // requests, so values read from it cannot be mistaken for the parameters that went in.
    m_Sim.SetResource("POST", "/api/sensor/action-triggers",
                      "{\"uuid\":\"t1\",\"event\":\"trigger_12_edge_rising\",\"actions\":[{\"name\":\"keylock\","
                      "\"arguments\":{\"locked\":\"true\"}},{\"name\":\"teach_single\",\"arguments\":{\"matcher_id\":"
                      "null,\"remove_matcher_detectables_before\":false}}]}");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32>> flags;
        const char* text;  // "" for no text parameter
        const char* actions;
    };
    // "keylock alone" gives no lock state, which sends locked as false. An empty matcher ID goes
    // out as null, while a profile ID that was not given goes out as an empty string. In "flag
    // order" the parameters are set in one order and the actions are expected in the other: the
    // driver's own order decides, not the caller's.
    const Case cases[] = {
        {"keylock alone",
         {{"SP_ActionTriggerKeylock", 1}},
         "",
         "[{\"name\":\"keylock\",\"arguments\":{\"locked\":false}}]"},
        {"teach_single without a matcher",
         {{"SP_ActionTriggerTeachSingle", 1}},
         "SP_ActionTriggerMatcherID",
         "[{\"name\":\"teach_single\",\"arguments\":{\"matcher_id\":null}}]"},
        {"flag order",
         {{"SP_ActionTriggerSelectDetectionProfile", 1}, {"SP_ActionTriggerEnableSwitchingOutput", 1}},
         "",
         "[{\"name\":\"enable_switching_output\",\"arguments\":{}},{\"name\":\"select_detection_profile\","
         "\"arguments\":{\"profile_id\":\"\"}}]"},
        {"none", {}, "", "[]"},
    };
    for (const Case& c : cases) {
        ParamExchange add{XJStringA("Add_ActionTrigger")};
        // Source 1 and event 2 are joined into the one name "trigger_1_edge_rising" in the body.
        add.SetParameter("SP_ActionTriggerSource", int32_t(1), true);
        add.SetParameter("SP_ActionTriggerEvent", int32_t(2), true);
        for (const auto& f : c.flags) {
            add.SetParameter(f.first, f.second, true);
        }
        if (*c.text) {
            add.SetParameter(c.text, XJStringA(""), true);
        }
        EXPECT_EQ(BodyOf(add), std::string("{\"event\":\"trigger_1_edge_rising\",\"actions\":") + c.actions + "}")
            << c.name;
        // The answer is the same for each case, so it is checked once, with the case that sent no
        // actions. That way the flags found set can only stem from the answer.
        if (c.flags.empty()) {
            // The answer: the source and event split, every flag written.
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerSource"), 12);
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerEvent"), 2);
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerKeylock"), 1);
            // The answer has locked as the text "true" and not as a JSON boolean, and it still has
            // to read as 1.
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerLockState"), 1);
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerTeachSingle"), 1);
            // A null matcher ID in the answer becomes an empty text.
            EXPECT_EQ(TextParam(add, "SA_ActionTriggerMatcherID"), "");
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerAutogain"), 0);
            EXPECT_EQ(IntParam(add, "SA_ActionTriggerSelectDetectionProfile"), 0);
        }
    }

    m_Sim.SetResource("GET", "/api/sensor/action-triggers/t2",
                      "{\"uuid\":\"t2\",\"event\":\"trigger_1_edge\",\"actions\":[]}");
    ParamExchange get{XJStringA("Get_ActionTrigger")};
    get.SetParameter("SP_ActionTriggerUUID", XJStringA("t2"), true);
    // "trigger_1_edge" names a source but no known event. The source is still written as 1 and the
    // event as -1, then the command ends before the actions, so no keylock flag is reported.
    EXPECT_EQ(Command(get), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(IntParam(get, "SA_ActionTriggerSource"), 1);
    EXPECT_EQ(IntParam(get, "SA_ActionTriggerEvent"), -1);
    EXPECT_EQ(IntParam(get, "SA_ActionTriggerKeylock"), -12345);

    m_Sim.SetResource("GET", "/api/actions",
                      "{\"actions\":[{\"name\":\"keylock\",\"arguments\":{\"locked\":true}},{\"name\":\"run_autogain\","
                      "\"arguments\":{}}]}");
    ParamExchange catalogue{XJStringA("Get_ActionList")};
    ASSERT_EQ(Command(catalogue), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(catalogue, "SA_ActionEntries"), 2);
    // The arguments differ from action to action, so they are handed over as JSON text and not
    // split into parameters.
    EXPECT_EQ(TextParam(catalogue, "SA_Action1Arguments"), "{\"locked\":true}");
    EXPECT_EQ(TextParam(catalogue, "SA_Action2Name"), "run_autogain");
}

TEST_F(LPAResources, UserAndNetworkBodies)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    m_Sim.SetResource("POST", "/api/access/users",
                      "{\"name\":\"u1\",\"password_hash\":\"h\",\"roles\":[\"admin\",\"viewer\"]}");
    // Password and hash are both given, and the body must hold the password alone. The roles are
    // one text with a line each, sent as a JSON array and joined again with "\r\n" from the
    // answer.
    ParamExchange user{XJStringA("Add_User")};
    user.SetParameter("SP_UserName", XJStringA("u1"), true);
    user.SetParameter("SP_UserPassword", XJStringA("pw-7c1e"), true);
    user.SetParameter("SP_UserPasswordHash", XJStringA("h"), true);
    user.SetParameter("SP_UserRoles", XJStringA("admin\r\nviewer"), true);
    EXPECT_EQ(BodyOf(user), "{\"name\":\"u1\",\"password\":\"pw-7c1e\",\"roles\":[\"admin\",\"viewer\"]}");
    EXPECT_EQ(TextParam(user, "SA_UserRoles"), "admin\r\nviewer");
    // The password has to go out in the request body but must not turn up in the captured log.
    EXPECT_FALSE(m_Capture->Contains("pw-7c1e"));
    // Neither a password nor a hash is given, so the call is refused and the message names the
    // hash. The empty roles text counts as given.
    ParamExchange hash{XJStringA("Set_User")};
    hash.SetParameter("SP_UserName", XJStringA("u1"), true);
    hash.SetParameter("SP_UserRoles", XJStringA(""), true);
    EXPECT_EQ(BodyOf(hash, ERR_NOT_FOUND), "");
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("SP_UserPasswordHash"), std::string::npos);

    m_Sim.SetResource("PUT", "/api/network/interfaces/eth0", "{}");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32>> numbers;
        std::vector<std::pair<const char*, const char*>> texts;
        ERR_CODE code;
        const char* body;
        const char* error;
    };
    // The methods are 1 for static, 2 for dhcp and 3 for auto, and auto is allowed for IPv6 only.
    // The entry count has three meanings: not given leaves the protocol's object empty, -1 sends
    // an empty list, and 1 sends one configuration; more is refused. Static sends the address and
    // leaves out a gateway that was not given, while dhcp drops both even when they are set.
    const Case cases[] = {
        {"ipv4 auto",
         {{"SP_NetworkInterfaceIPv4ConfigEntries", 1}, {"SP_NetworkInterfaceIPv4Config1Method", 3}},
         {},
         ERR_WRONG_PARAMETER,
         "",
         "Parameter 'SP_NetworkInterfaceIPv4Config1Method' (3) is out of range (1 - 2)!"},
        {"ipv6 auto, ipv4 none",
         {{"SP_NetworkInterfaceIPv6ConfigEntries", 1}, {"SP_NetworkInterfaceIPv6Config1Method", 3}},
         {},
         0,
         "{\"ipv4\":{},\"ipv6\":{\"address_configurations\":[{\"method\":\"auto\"}]}}",
         ""},
        {"static without gateway, ipv6 emptied",
         {{"SP_NetworkInterfaceIPv4ConfigEntries", 1},
          {"SP_NetworkInterfaceIPv4Config1Method", 1},
          {"SP_NetworkInterfaceIPv6ConfigEntries", -1}},
         {{"SP_NetworkInterfaceIPv4Config1Address", "10.0.0.5/24"}},
         0,
         "{\"ipv4\":{\"address_configurations\":[{\"method\":\"static\",\"address\":\"10.0.0.5/24\"}]},"
         "\"ipv6\":{\"address_configurations\":[]}}",
         ""},
        {"dhcp sends no address",
         {{"SP_NetworkInterfaceIPv4ConfigEntries", 1}, {"SP_NetworkInterfaceIPv4Config1Method", 2}},
         {{"SP_NetworkInterfaceIPv4Config1Address", "10.0.0.5"}, {"SP_NetworkInterfaceIPv4Config1Gateway", "10.0.0.1"}},
         0,
         "{\"ipv4\":{\"address_configurations\":[{\"method\":\"dhcp\"}]},\"ipv6\":{}}",
         ""},
        {"two entries", {{"SP_NetworkInterfaceIPv6ConfigEntries", 2}}, {}, ERR_WRONG_PARAMETER, "", "(-1 - 1)"},
    };
    for (const Case& c : cases) {
        ParamExchange set{XJStringA("Set_NetworkInterface")};
        set.SetParameter("SP_NetworkInterfaceName", XJStringA("eth0"), true);
        set.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
        for (const auto& n : c.numbers) {
            set.SetParameter(n.first, n.second, true);
        }
        for (const auto& t : c.texts) {
            set.SetParameter(t.first, XJStringA(t.second), true);
        }
        EXPECT_EQ(BodyOf(set, c.code), c.body) << c.name;
        if (c.code != 0) {
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(c.error), std::string::npos)
                << c.name << ": " << lpatest::ErrorText(*m_Sensor);
        }
    }

    m_Sim.SetResource("GET", "/api/network/interfaces/eth0",
                      "{\"iface\":\"eth0\",\"hardware_address\":\"aa:bb\",\"has_link\":true,\"ipv4\":{\"current_"
                      "addresses\":[{\"address\":\"10.0.0.5\"}],\"address_configurations\":[]},\"ipv6\":{\"current_"
                      "addresses\":[{\"method\":\"\",\"address\":\"fe80::1\"}],\"address_configurations\":[{\"method\":"
                      "\"manual\"}]}}");
    ParamExchange get{XJStringA("Get_NetworkInterface")};
    get.SetParameter("SP_NetworkInterfaceName", XJStringA("eth0"), true);
    // "manual" is no known method, so the command fails in the IPv6 configurations. What was read
    // before that stays in the parameters, and the checks below tell how far it got.
    EXPECT_EQ(Command(get), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(TextParam(get, "SA_NetworkInterfaceIPv4Current1Address"), "10.0.0.5");
    // A current address without a method leaves the parameter unwritten, an empty method gives 0
    // and an unknown one gives -1.
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceIPv4Current1Method"), -12345);
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceIPv4ConfigEntries"), 0);
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceIPv6Current1Method"), 0);
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceIPv6Config1Method"), -1);
    // The count of entries is not written when one of them cannot be read, whereas the empty IPv4
    // list above reports 0.
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceIPv6ConfigEntries"), -12345);
    EXPECT_EQ(IntParam(get, "SA_NetworkInterfaceHasLink"), 1);
}

TEST_F(LPAResources, DataSocketNeedsAPortForUdp)
{
    ASSERT_EQ(Open(0), 0) << lpatest::ErrorText(*m_Sensor);
    ParamExchange socket{XJStringA("Open_DataSocket")};
    socket.SetParameter("IP_RemoteDataProtocol", int32_t(2), true);
    // With protocol 2 the data port has no default to fall back on: the call fails and names the
    // missing parameter.
    EXPECT_EQ(Command(socket), ERR_NOT_FOUND);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Parameter 'IP_DataPort' is missing!"), std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    // The refused call left the WebSocket in force.
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(Command(settings), 0);
    // 0 stands for the WebSocket here. The refused call must not have put its 2 in the settings.
    EXPECT_EQ(IntParam(settings, "IA_RemoteDataProtocol"), 0);
    EXPECT_EQ(IntParam(settings, "IA_BinaryMode"), 0);
    // Protocol 1 is refused for its value, with ERR_WRONG_PARAMETER, and not for the port, which
    // is missing here as well.
    ParamExchange one{XJStringA("Open_DataSocket")};
    one.SetParameter("IP_RemoteDataProtocol", int32_t(1), true);
    EXPECT_EQ(Command(one), ERR_WRONG_PARAMETER);
}

}  // namespace
