// The answer rows that copy members of the data into SA_ parameters: each
// code's members, the optional ones left out, and a missing required one.
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const ParamExchange& params)
{
    std::vector<std::string> out;
    for (int i = 0; i < params.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = params.GetParameterAt(i);
        std::string value;
        if (e.m_Type == ParamExchange::INT32) {
            value = std::to_string(e.GetInt());
        } else if (e.m_Type == ParamExchange::DOUBLE) {
            char text[32];
            std::snprintf(text, sizeof(text), "%g", e.GetDouble());
            value = text;
        } else if (e.m_Type == ParamExchange::STRING) {
            value = std::string(e.m_StringValue.c_str(), size_t(e.m_StringValue.GetLength()));
        }
        out.push_back(std::string(e.m_Name.c_str()) + "=" + value);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct RowCase {
    SCmd_t code;
    std::string json;
    bool throws;
    std::vector<std::string> entries;
};

constexpr SCmd_t kSerial = SensorLPA::cSerialOffset;
const char* const kEmitterTriggers = "\"period\":0.5,\"while_trigger_levels_high\":1,\"while_trigger_levels_low\":0,"
                                     "\"on_trigger_edges_rising\":2,\"on_trigger_edges_falling\":3,"
                                     "\"wanted_edge_based_emission_count\":4";
const std::vector<std::string> kEmitterEntries = {"SA_PeriodTime=0.5",      "SA_TriggerFallingEdge=3",
                                                  "SA_TriggerLevelHigh=1",  "SA_TriggerLevelLow=0",
                                                  "SA_TriggerRisingEdge=2", "SA_TriggerValueCount=4"};

std::vector<std::string> With(std::vector<std::string> entries, std::initializer_list<const char*> more)
{
    entries.insert(entries.end(), more.begin(), more.end());
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(SensorLPAAnswerRows, MembersBecomeParameters)
{
    const RowCase cases[] = {
        {SensorLPA::cGetDeviceConnection, "{\"peer_address\":\"10.0.0.2\"}", false, {"SA_PeerAddress=10.0.0.2"}},
        {SensorLPA::cGetCurrentFirmware + kSerial, "{\"version\":\"1.2\"}", false, {"SA_CurrentFirmwareVersion=1.2"}},
        {50, "{\"release_channel\":\"stable\"}", false, {"SA_FirmwareReleaseChannel=stable"}},
        {59, "{\"release_channel\":\"beta\"}", false, {"SA_FirmwareReleaseChannel=beta"}},
        {51, "{\"build_id\":\"b7\",\"version\":\"2.0\"}", false, {"SA_FirmwareBuildID=b7", "SA_FirmwareVersion=2.0"}},
        {51,
         "{\"source_url\":\"http://x\",\"build_id\":\"b7\",\"version\":\"2.0\"}",
         false,
         {"SA_FirmwareBuildID=b7", "SA_FirmwareSourceURL=http://x", "SA_FirmwareVersion=2.0"}},
        {51, "{\"version\":\"2.0\"}", true, {}},
        {SensorLPA::cSetKeypad, "{\"locked\":true}", false, {"SA_KeypadLocked=1"}},
        {SensorLPA::cGetKeypad + kSerial,
         "{\"visualization_url\":\"v\",\"locked\":false}",
         false,
         {"SA_KeypadLocked=0", "SA_KeypadVisualizationURL=v"}},
        {4293, "{\"uuid\":\"m1\"}", false, {"SA_MatcherUUID=m1"}},
        {4262, "{\"uuid\":\"d1\"}", false, {"SA_SensorDetectableUUID=d1"}},
        {240, "{\"hostname\":\"lpa\"}", false, {"SA_Hostname=lpa"}},
        {4337, "\"lpa2\"", false, {"SA_Hostname=lpa2"}},
        {4340, "\"2026-01-01T00:00:00Z\"", false, {"SA_Now=2026-01-01T00:00:00Z"}},
        {4345, "\"UTC\"", false, {"SA_Timezone=UTC"}},
        {4345, "{}", true, {}},
        {SensorLPA::cGetBinaryEmitter + kSerial,
         std::string("{\"name\":\"e1\",\"details\":{") + kEmitterTriggers + "}}", false,
         With(kEmitterEntries, {"SA_Name=e1"})},
        {SensorLPA::cSetBinaryEmitter, std::string("{") + kEmitterTriggers + "}", false,
         With(kEmitterEntries, {"SA_TransportMedium=0"})},
        {SensorLPA::cGetDetectionProfileList,
         "{\"current_profile_id\":\"p1\",\"profiles\":[]}",
         false,
         {"SA_CurrentProfileUUID=p1", "SA_DetectionProfileEntries=0"}},
        {SensorLPA::cGetSensorMatcherList, "{\"matchers\":[]}", false, {"SA_MatcherEntries=0"}},
        {SensorLPA::cGetSensorMatcherList + kSerial, "[]", false, {"SA_MatcherEntries=0"}},
        {65, "{\"network_interfaces\":[]}", false, {"SA_NetworkInterfaceEntries=0"}},
        {4161, "[]", false, {"SA_NetworkInterfaceEntries=0"}},
        {256, "{\"action_triggers\":[]}", false, {"SA_ActionTriggerEntries=0"}},
        {1, "{\"users\":[]}", false, {"SA_UserEntries=0"}},
        {112, "{\"outputs\":[]}", false, {"SA_KeypadOutputEntries=0"}},
        {208, "{\"samples\":[]}", false, {"SA_SensorSampleEntries=0"}},
        {208, "{\"users\":[]}", true, {}},
        {48,
         "{\"name\":\"fw\",\"id\":\"i1\",\"version\":\"3.1\",\"channel\":\"stable\",\"created_on\":\"2026\"}",
         false,
         {"SA_RecoveryFirmwareChannel=stable", "SA_RecoveryFirmwareCreatedOn=2026", "SA_RecoveryFirmwareID=i1",
          "SA_RecoveryFirmwareName=fw", "SA_RecoveryFirmwareVersion=3.1"}},
        {48,
         "{\"name\":\"fw\",\"id\":\"i1\",\"version\":\"3.1\",\"channel\":\"stable\",\"created_on\":\"2026\","
         "\"notes\":\"n\",\"works_with\":[\"a\"]}",
         false,
         {"SA_RecoveryFirmwareChannel=stable", "SA_RecoveryFirmwareCreatedOn=2026", "SA_RecoveryFirmwareID=i1",
          "SA_RecoveryFirmwareName=fw", "SA_RecoveryFirmwareNotes=n", "SA_RecoveryFirmwareVersion=3.1",
          "SA_RecoveryFirmwareWorksWith=a"}},
        {48, "{\"name\":\"fw\",\"id\":\"i1\",\"version\":\"3.1\",\"channel\":\"stable\"}", true, {}},
        {56,
         "{\"uuid\":\"u\",\"build_id\":\"b\",\"status\":\"done\",\"uploaded_size\":10,\"expected_size\":20,"
         "\"max_chunk_size\":4}",
         false,
         {"SA_FirmwareBuildID=b", "SA_FirmwareExpectedSize=20", "SA_FirmwareMaxChunkSize=4", "SA_FirmwareStatus=done",
          "SA_FirmwareUUID=u", "SA_FirmwareUploadedSize=10"}},
        {182,
         "{\"compensation_settings\":{},\"sampling_settings\":{\"led_intensity\":0.5,\"base_sample_rate\":100,"
         "\"effective_sample_rate\":50,\"minimum_wanted_sample_rate\":10,\"sample_light_phase\":true,"
         "\"sample_dark_phase\":false,\"averages\":4,\"amplification\":2}}",
         false,
         {"SA_DetectionProfileCompensationSettings={}", "SA_DetectionProfileSamplingAmplificationLevel=2",
          "SA_DetectionProfileSamplingAverageCount=4", "SA_DetectionProfileSamplingBaseSR=100",
          "SA_DetectionProfileSamplingDarkPhase=0", "SA_DetectionProfileSamplingEffectiveSR=50",
          "SA_DetectionProfileSamplingLEDIntensity=0.5", "SA_DetectionProfileSamplingLightPhase=1",
          "SA_DetectionProfileSamplingMinDesiredSR=10"}},
    };
    XJLogFileList logs;
    SensorLPA sensor(logs);
    for (const RowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.json);
        const json::UnknownElement data = ParseJsonText(c.json.c_str(), int(c.json.size()));
        ParamExchange params;
        bool threw = false;
        try {
            EXPECT_EQ(InterpretLpaAnswer(sensor, params, c.code, data), 0);
        } catch (const json::Exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        if (!c.throws) {
            std::vector<std::string> expected = c.entries;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Entries(params), expected);
        }
    }
}

// Rows whose interpreter leaves its error on the sensor: the values under
// the row's prefix, and the error as the answer's result.
TEST(SensorLPAAnswerRows, CheckedInterpretersWriteUnderTheirPrefix)
{
    const std::string space = "{\"name\":\"Lab space\",\"space_id\":\"Luv\","
                              "\"axes\":[{\"label\":\"L\",\"minimum\":0,\"maximum\":100}]}";
    const struct {
        SCmd_t code;
        const char* prefix;
    } rows[] = {{SensorLPA::cGetSensorColorSpace, "SA_ColorSpace"},
                {SensorLPA::cGetSensorColorSpace + kSerial, "SA_ColorSpace"},
                {4275, "SA_DetectionProfileColorSpace"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        XJLogFileList logs;
        SensorLPA sensor(logs);
        ParamExchange params;
        ASSERT_EQ(InterpretLpaAnswer(sensor, params, row.code, ParseJsonText(space.c_str(), int(space.size()))), 0);
        const std::vector<std::string> entries = Entries(params);
        const std::string p = row.prefix;
        for (const std::string& expected : {p + "Name=Lab space", p + "ID=1", p + "Axis1Label=L", p + "Axis1Max=100"}) {
            EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
        }

        const std::string unknown = "{\"name\":\"x\",\"space_id\":\"RGB\",\"axes\":[]}";
        XJLogFileList otherLogs;
        SensorLPA other(otherLogs);
        ParamExchange refused;
        EXPECT_NE(InterpretLpaAnswer(other, refused, row.code, ParseJsonText(unknown.c_str(), int(unknown.size()))), 0);
        EXPECT_TRUE(other.m_SensorErrorMsg.HasError());
    }
}

}  // namespace
