// The answer bodies the models share, read into SA_ parameters.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Scans the command table from the top and returns the index of the first row that fits. Some
// names stand in more than one row: Get_Samplerate is looked up once with MEASRATE and once with
// DATARATE, so a keyword picks the row. With a null keyword the first row of that name wins, which
// is enough where the keyword makes no difference. A result of 0 means that no row fits, so
// callers have to check for it before they use the index.
SCmd_t IndexOf(const char* name, const char* keyword = nullptr)
{
    for (const SensorCmdEntry& e : SensorVQ::kCommandTable) {
        if (std::strcmp(e.name, name) == 0 && (!keyword || std::strcmp(e.keyword, keyword) == 0)) {
            return e.index;
        }
    }
    return 0;
}

// Turns a parameter of whatever type into text, so that one table of strings can state what
// integers, doubles and strings should be. An absent parameter gives "<missing>", which differs
// from one that is present but empty: SA_MaterialMultiPeak34 is expected as "", SA_KeylockTime
// after NONE as "<missing>".
std::string Value(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name);
    if (!e) {
        return "<missing>";
    }
    switch (e->m_Type) {
    case ParamExchange::INT32:
        return std::to_string(e->GetInt());
    case ParamExchange::DOUBLE: {
        const double d = e->GetDouble();
        // Infinity gets one fixed spelling here instead of the one printf would choose. The sign
        // is dropped, so minus infinity would also read "inf".
        if (std::isinf(d)) {
            return "inf";
        }
        char text[64];
        // %g keeps six significant digits and drops trailing zeros: 2.5 reads "2.5" and 10.0 reads
        // "10". An integer 10 and a double 10.0 therefore look the same in the table, and a case
        // cannot tell which of the two types was stored.
        std::snprintf(text, sizeof text, "%g", d);
        return text;
    }
    default:
        // Types other than INT32 and DOUBLE are read through their string value. The stored length
        // is passed along, so a zero byte inside the value does not cut the text short.
        return std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength()));
    }
}

}  // namespace

// The check is called on the class, so it needs no sensor and no answer body. It guards the link
// by name between the answer rows and the command table, which a renamed command would otherwise
// break unnoticed.
TEST(VQGenericAnswer, EveryRowNamesACommandOfTheTable)
{
    XJStringA unknown;
    EXPECT_TRUE(SensorVQ::GenericAnswerCommandsKnown(&unknown)) << unknown.c_str();
}

// Feeds each body straight to InterpretGenericAnswer, with no link opened, and compares the code,
// the parameters, the read position and the error text. To cover a new command or body, add a row;
// the loop below needs no change.
TEST(VQGenericAnswer, BodiesByCommand)
{
    struct Case {
        const char* command;
        // Null takes the first table row with the command's name; set it where the name alone does
        // not settle the row.
        const char* keyword;
        const char* body;
        ERR_CODE code;
        // name=value pairs that must be set ("<missing>" for absent).
        std::vector<std::pair<const char*, const char*>> expected;
        // What must be left unread at the cursor after the call. "" means that the body was used
        // up; null skips the check, as the rows that expect an error do.
        const char* rest;
        // A part of the sensor's error text, searched for and not compared as a whole. Null skips
        // the check.
        const char* error;
    };
    // The same word can stand for different numbers, depending on the command: NONE gives 0 for
    // SA_TriggerCount but -1 for SA_HoldLastValid, where "12" gives plain 12. A word that ends the
    // answer early leaves the later parameters unset, as OFF does with SA_NbrEvaluatedValues. An
    // unknown word is an error and still sets the parameter to -1, as MAYBE does for SA_Echo.
    const Case cases[] = {
        {"Get_Keylock",
         nullptr,
         "AUTO 30 (IS_ACTIVE)",
         ERR_NOERROR,
         {{"SA_Keylock", "2"}, {"SA_KeylockTime", "30"}, {"SA_KeylockState", "1"}},
         "",
         nullptr},
        {"Get_Keylock",
         nullptr,
         "NONE",
         ERR_NOERROR,
         {{"SA_Keylock", "0"}, {"SA_KeylockTime", "<missing>"}},
         "",
         nullptr},
        {"Get_TriggerCount", nullptr, "INFINITE", ERR_NOERROR, {{"SA_TriggerCount", "16383"}}, "", nullptr},
        {"Get_TriggerCount", nullptr, "NONE", ERR_NOERROR, {{"SA_TriggerCount", "0"}}, "", nullptr},
        {"Get_TriggerCount",
         nullptr,
         "NONE 5",
         ERR_UNKNOWN_SENSOR_ANSWER,
         {},
         nullptr,
         "Missing parameter SA_TriggerCount in sensor answer"},
        {"Get_HoldLastValid", nullptr, "NONE", ERR_NOERROR, {{"SA_HoldLastValid", "-1"}}, "", nullptr},
        {"Get_HoldLastValid", nullptr, "12", ERR_NOERROR, {{"SA_HoldLastValid", "12"}}, "", nullptr},
        {"Get_StatisticDepth", nullptr, "ALL", ERR_NOERROR, {{"SA_StatisticDepth", "2147483647"}}, "", nullptr},
        {"Get_UserLevel", nullptr, "GOD", ERR_NOERROR, {{"SA_UserLevel", "-1"}}, "", nullptr},
        {"Get_Echo",
         nullptr,
         "MAYBE",
         ERR_UNKNOWN_SENSOR_ANSWER,
         {{"SA_Echo", "-1"}},
         nullptr,
         "Value 'MAYBE' for parameter 'SA_Echo' is unknown at Nivora"},
        {"Get_IPConfiguration",
         nullptr,
         "STATIC 10.0.0.2 255.255.255.0 10.0.0.1",
         ERR_NOERROR,
         {{"SA_DHCPEnabled", "0"},
          {"SA_Address", "10.0.0.2"},
          {"SA_SubnetMask", "255.255.255.0"},
          {"SA_Gateway", "10.0.0.1"}},
         "",
         nullptr},
        {"Get_IPDataTransferMode",
         nullptr,
         "CLIENT/UDP 10.0.0.9 1024",
         ERR_NOERROR,
         {{"SA_Protocol", "2"}, {"SA_RemoteAddress", "10.0.0.9"}, {"SA_Port", "1024"}},
         "",
         nullptr},
        {"Get_IPDataTransferMode",
         nullptr,
         "SERVER/TCP 1024",
         ERR_NOERROR,
         {{"SA_Protocol", "0"}, {"SA_RemoteAddress", "<missing>"}, {"SA_Port", "1024"}},
         "",
         nullptr},
        {"Get_IPDataTransferMode",
         nullptr,
         "NONE",
         ERR_NOERROR,
         {{"SA_Protocol", "3"}, {"SA_Port", "<missing>"}},
         "",
         nullptr},
        {"Get_Averaging",
         "AVERAGE",
         "MEDIAN 7",
         ERR_NOERROR,
         {{"SA_AveragingType", "3"}, {"SA_MedianCount", "7"}},
         "",
         nullptr},
        {"Get_Averaging", "AVERAGE", "NONE", ERR_NOERROR, {{"SA_AveragingType", "0"}}, "", nullptr},
        {"Get_MasterValue",
         nullptr,
         "MASTER 1.5",
         ERR_NOERROR,
         {{"SA_Master", "1"}, {"SA_MasterValue", "1.5"}},
         "",
         nullptr},
        {"Get_MasterValue",
         nullptr,
         "NONE",
         ERR_NOERROR,
         {{"SA_Master", "0"}, {"SA_MasterValue", "<missing>"}},
         "",
         nullptr},
        {"Get_AnalogScale",
         nullptr,
         "TWOPOINT -1 2.5",
         ERR_NOERROR,
         {{"SA_AnalogScaleMode", "1"}, {"SA_MinValue", "-1"}, {"SA_MaxValue", "2.5"}},
         "",
         nullptr},
        {"Get_SpikeCorrection",
         nullptr,
         "ON 5 0.25 2",
         ERR_NOERROR,
         {{"SA_SpikeCorrection", "1"},
          {"SA_NbrEvaluatedValues", "5"},
          {"SA_ToleranceRange", "0.25"},
          {"SA_NbrCorrectedValues", "2"}},
         "",
         nullptr},
        {"Get_SpikeCorrection",
         nullptr,
         "OFF",
         ERR_NOERROR,
         {{"SA_SpikeCorrection", "0"}, {"SA_NbrEvaluatedValues", "<missing>"}},
         "",
         nullptr},
        {"Get_MaterialMultiPeak",
         nullptr,
         "\"Glass\" \"Air\" \"\" \"PMMA\" \"Water\"",
         ERR_NOERROR,
         {{"SA_MaterialMultiPeak12", "Glass"},
          {"SA_MaterialMultiPeak23", "Air"},
          {"SA_MaterialMultiPeak34", ""},
          {"SA_MaterialMultiPeak56", "Water"}},
         "",
         nullptr},
        {"Get_Temperature1", nullptr, "TEMP1 23.5", ERR_NOERROR, {{"SA_Temperature1", "23.5"}}, "", nullptr},
        {"Get_ShutterTime",
         nullptr,
         "12.5 inf",
         ERR_NOERROR,
         {{"SA_ShutterTime1", "12.5"}, {"SA_ShutterTime2", "inf"}},
         "",
         nullptr},
        {"Get_ROI", nullptr, "10 500", ERR_NOERROR, {{"SA_ROIStart", "10"}, {"SA_ROIEnd", "500"}}, "", nullptr},
        {"Get_Threshold",
         nullptr,
         "",
         ERR_UNKNOWN_SENSOR_ANSWER,
         {},
         nullptr,
         "Missing parameter SA_Threshold in sensor answer"},
        {"Get_Samplerate", "MEASRATE", "2.5", ERR_NOERROR, {{"SA_Measrate", "2.5"}}, "", nullptr},
        // The same name on another keyword is the model's to read.
        {"Get_Samplerate", "DATARATE", "2.5", ERR_NOERROR, {{"SA_Measrate", "<missing>"}}, "2.5", nullptr},
        {"Get_ActiveMaterial",
         nullptr,
         "\"BK7 glass\"",
         ERR_NOERROR,
         {{"SA_ActiveMaterial", "BK7 glass"}},
         "",
         nullptr},
        {"Get_MeasureSettingsList",
         nullptr,
         "\"Setting A\" B  \"C\"",
         ERR_NOERROR,
         {{"SA_SettingNames", "Setting A\r\nB\r\nC\r\n"}},
         "",
         nullptr},
        {"Get_InitialMeasureSetting", nullptr, "AUTO", ERR_NOERROR, {{"SA_Automatic", "1"}}, "", nullptr},
        {"Get_InitialMeasureSetting",
         nullptr,
         "\"Setting A\"",
         ERR_NOERROR,
         {{"SA_Automatic", "0"}, {"SA_InitialName", "Setting A"}},
         "",
         nullptr},
        {"Get_PossibleMaster",
         nullptr,
         "DIST1 \"DIST2\" ALL",
         ERR_NOERROR,
         {{"SA_PossibleMaster", "DIST1 \"DIST2\" ALL"},
          {"SA_PossibleMasterName1", "DIST2"},
          {"SA_PossibleMaster0", "0"},
          {"SA_PossibleMaster1", "1"},
          {"SA_PossibleMaster2", "-1"},
          {"SA_PossibleMasterCount", "3"}},
         "",
         nullptr},
        {"Get_ErrorLimitSignal1",
         nullptr,
         "DIST2",
         ERR_NOERROR,
         {{"SA_ErrorLimitSignalName1", "DIST2"}, {"SA_ErrorLimitSignalIndex1", "1"}},
         "",
         nullptr},
        {"Get_PCBNumber", nullptr, "PCB 4711 rev B", ERR_NOERROR, {{"SA_PCBNO", "PCB 4711 rev B"}}, "", nullptr},
        {"Get_TriggerMode", "TRIGGERMODE", "PULSE", ERR_NOERROR, {{"SA_TriggerMode", "1"}}, "", nullptr},
        {"Get_LEDControl", "LED", "ON", ERR_NOERROR, {{"SA_LEDControl", "1"}}, "", nullptr},
        {"Get_SensorInfo",
         nullptr,
         "Position: 3\r\nSensor name: IFS2405\r\nMeasurement range: 10 mm\r\nColour: blue",
         ERR_NOERROR,
         {{"SA_Pos", "3"}, {"SA_Name", "IFS2405"}, {"SA_Range", "10"}, {"SA_Unit", "mm"}},
         "",
         nullptr},
    };
    // The position in this list is the index that the signal cases expect: DIST1 gives 0 and DIST2
    // gives 1. ALL is not in the list and gives -1, yet it counts, so "DIST1 "DIST2" ALL" has an
    // SA_PossibleMasterCount of 3.
    static const char* const kSignals[] = {"DIST1", "DIST2"};
    for (const Case& c : cases) {
        // Logs, sensor and parameters are new for each case, so a value left by one body cannot
        // satisfy the next. The logs are declared before the sensor and so outlive it.
        XJLogFileList logs;
        VQTestSensor sensor(logs, 71);
        sensor.SetSignalNames(kSignals, 2);
        ParamExchange params;
        params.SetParameter("S_Command", XJStringA(c.command), true);
        const SCmd_t index = IndexOf(c.command, c.keyword);
        // 0 is IndexOf's sign for no match. The assertion leaves the whole test, so a misspelt
        // command in one row also keeps the rows after it from running.
        ASSERT_NE(index, 0) << c.command;
        // The interpreter moves this copy of the pointer; c.body keeps the start of the text for
        // the failure messages.
        const char* cursor = c.body;
        EXPECT_EQ(sensor.InterpretGenericAnswer(params, &cursor, index), c.code) << c.command << " " << c.body;
        // An empty list checks nothing, so a row that expects no parameters does not prove that
        // none were set.
        for (const auto& e : c.expected) {
            EXPECT_EQ(Value(params, e.first), e.second) << c.command << " " << c.body << ": " << e.first;
        }
        if (c.rest) {
            EXPECT_STREQ(cursor, c.rest) << c.command << " " << c.body;
        }
        if (c.error) {
            EXPECT_NE(std::string(sensor.m_SensorErrorMsg.GetText().c_str()).find(c.error), std::string::npos)
                << sensor.m_SensorErrorMsg.GetText().c_str();
        }
    }
}

TEST(VQGenericAnswer, NumberTablesAsWords)
{
    // The blank after the comma must make no difference: both spellings have to give the same
    // bytes.
    for (const char* body : {"1,2,3", "1, 2, 3"}) {
        XJLogFileList logs;
        VQTestSensor sensor(logs, 71);
        ParamExchange params;
        const char* cursor = body;
        EXPECT_EQ(sensor.InterpretGenericAnswer(params, &cursor, IndexOf("Get_DarkCorrTable")), ERR_NOERROR);
        const ParamExchange::Entry* e = params.FindParameter("SA_DarkCorrTable");
        // Has to stop the test here, because the next check reads through the pointer.
        ASSERT_NE(e, nullptr);
        // Each number is stored as two bytes, low byte first, so 1,2,3 becomes 01 00 02 00 03 00.
        // The length 6 is spelled out because the text would otherwise end at the first zero byte.
        EXPECT_EQ(std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())),
                  std::string("\x01\x00\x02\x00\x03\x00", 6))
            << body;
        EXPECT_STREQ(cursor, "") << body;
    }
}

TEST(VQGenericAnswer, AllParametersTakesBlocksOfLines)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 71);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Get_AllParameters"), true);
    // MEASSETTINGS LIST is a two-word keyword whose names follow on lines of their own.
    const char* body = "ECHO ON\r\nMEASSETTINGS LIST\r\n\"A\"\r\n\"B\"  \r\nTERMINATION OFF";
    // A single call has to work through the whole body, moving from one keyword to the next by
    // itself. The last line has no line end, so the end of the text must close a block as well.
    const char* cursor = body;
    EXPECT_EQ(sensor.InterpretGenericAnswer(params, &cursor, IndexOf("Get_AllParameters")), ERR_NOERROR)
        << sensor.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(Value(params, "SA_Echo"), "1");
    // The quotes and the two blanks behind "B" are gone, and each name is closed by its own line
    // end.
    EXPECT_EQ(Value(params, "SA_SettingNames"), "A\r\nB\r\n");
    // Shows that the list of names stopped in time: TERMINATION OFF is read as a setting of its
    // own and not as a third name.
    EXPECT_EQ(Value(params, "SA_Termination"), "0");
}
