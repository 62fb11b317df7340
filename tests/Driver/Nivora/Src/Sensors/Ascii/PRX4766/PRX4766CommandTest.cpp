// The twins' keyword lists and their own choice, byte for byte and as
// read: the data outputs they have (two error outputs, no Ethernet), the
// resampling devices on both models, and the PRX4766's measure mode.
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4536.h"
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Type 58 gives the PRX4766 and any other number the PRX4536. The tests declare logs ahead of the
// sensor, so it is destroyed after it.
std::unique_ptr<SensorPRX4766Twin> MakeTwin(XJLogFileList& logs, int32 type)
{
    if (type == 58) {
        return std::unique_ptr<SensorPRX4766Twin>(new SensorPRX4766(logs));
    }
    return std::unique_ptr<SensorPRX4766Twin>(new SensorPRX4536(logs));
}

// A name may stand in the table more than once for different sensor types, so the search goes on
// when an entry has the name but not the type. 0 means not found, and the caller asserts against
// it before using the index.
SCmd_t IndexOf(const char* name, int32 type)
{
    for (const SensorCmdEntry& e : SensorVQ::kCommandTable) {
        if (std::strcmp(e.name, name) != 0) {
            continue;
        }
        for (int32 t : e.sensorTypes) {
            if (t == type) {
                return e.index;
            }
        }
    }
    return 0;
}

// Brings integers and strings into one text form, so a wrong value and an absent parameter
// ("<missing>") both show up in a plain string comparison.
std::string Value(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name);
    if (!e) {
        return "<missing>";
    }
    if (e->m_Type == ParamExchange::INT32) {
        return std::to_string(e->GetInt());
    }
    // The length is passed along, so a zero byte inside the value would not cut it short.
    return std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength()));
}

using Ints = std::vector<std::pair<const char*, int>>;

}  // namespace

TEST(PRX4766Commands, ListLinesOfTheOutputsTheTwinsHave)
{
    // One command with its parameters and the exact line expected; onlyPRX4766 leaves the row out
    // for type 51.
    struct Case {
        const char* command;
        Ints params;
        const char* line;
        bool onlyPRX4766 = false;
    };
    // SP_OutputEthernet is no flag of theirs: it never reaches the line.
    const std::vector<Case> cases = {
        {"Set_DataOutInterface",
         {{"SP_OutputRS422", 1},
          {"SP_OutputAnalog", 1},
          {"SP_OutputEthernet", 1},
          {"SP_OutputErrorOut1", 1},
          {"SP_OutputErrorOut2", 1}},
         "OUTPUT RS422 ANALOG ERROROUT1 ERROROUT2\r\n"},
        {"Set_DataOutInterface",
         {{"SP_OutputRS422", 0}, {"SP_OutputAnalog", 0}, {"SP_OutputErrorOut1", 0}, {"SP_OutputErrorOut2", 1}},
         "OUTPUT ERROROUT2\r\n"},
        {"Set_DataOutInterface",
         {{"SP_OutputRS422", 0}, {"SP_OutputAnalog", 0}, {"SP_OutputErrorOut1", 0}, {"SP_OutputErrorOut2", 0}},
         "OUTPUT NONE\r\n"},
        {"Set_ResamplingDevice",
         {{"SP_ResampleRS422", 0}, {"SP_ResampleAnalog", 1}, {"SP_ResampleEthernet", 1}, {"SP_ResampleChart", 1}},
         "OUTREDUCEDEVICE ANALOG CHART\r\n"},
        {"Set_MeasureMode", {{"SP_MeasureMode", 1}}, "MEASMODE DIRECT\r\n", true},
        {"Exec_Master", {{"SP_MasterSignal", 1}, {"SP_MasterAction", 0}}, "MASTER ALL RESET\r\n"},
    };
    // Sensor, parameters and buffer are made anew for each row, so no flag of one row can leak
    // into the next line.
    for (int32 type : {58, 51}) {
        for (const Case& c : cases) {
            if (c.onlyPRX4766 && type != 58) {
                continue;
            }
            XJLogFileList logs;
            auto sensor = MakeTwin(logs, type);
            ParamExchange params;
            params.SetParameter("S_Command", XJStringA(c.command), true);
            for (const auto& p : c.params) {
                params.SetParameter(p.first, int32_t(p.second), true);
            }
            XJBinaryBuffer out;
            // BuildCommand only fills the buffer; no port is open. A flag given as 0 leaves its
            // keyword out, and with all four outputs at 0 the line becomes "OUTPUT NONE" instead
            // of an error.
            ASSERT_EQ(sensor->BuildCommand(params, out), 0)
                << type << " " << c.command << ": " << sensor->m_SensorErrorMsg.GetText().c_str();
            // Built with the buffer's length, so the comparison covers the line end and any extra
            // byte behind it.
            EXPECT_EQ(std::string(out.c_str(), size_t(out.GetLength())), c.line) << type << " " << c.command;
        }
    }
}

// The reverse direction: the text behind the keyword is turned into SA_ parameters. Outputs the
// answer does not name must be written as 0, not left out: " ANALOG ERROROUT2" sets SA_OutputRS422
// and SA_OutputErrorOut1 to 0.
TEST(PRX4766Commands, ListAnswersSetEveryFlagOfTheTwins)
{
    struct Case {
        const char* command;
        const char* body;
        Ints expected;
        bool onlyPRX4766 = false;
    };
    // The two measure mode rows differ in the leading blank as well, so a body is read with and
    // without it.
    const std::vector<Case> cases = {
        {"Get_DataOutInterface",
         " ANALOG ERROROUT2",
         {{"SA_OutputRS422", 0}, {"SA_OutputAnalog", 1}, {"SA_OutputErrorOut1", 0}, {"SA_OutputErrorOut2", 1}}},
        {"Get_ResamplingDevice",
         " RS422 CHART",
         {{"SA_ResampleRS422", 1}, {"SA_ResampleAnalog", 0}, {"SA_ResampleChart", 1}}},
        {"Get_MeasureMode", " DIRECT", {{"SA_MeasureMode", 1}}, true},
        {"Get_MeasureMode", "DIFFUSE", {{"SA_MeasureMode", 0}}, true},
    };
    for (int32 type : {58, 51}) {
        for (const Case& c : cases) {
            if (c.onlyPRX4766 && type != 58) {
                continue;
            }
            XJLogFileList logs;
            auto sensor = MakeTwin(logs, type);
            ParamExchange params;
            params.SetParameter("S_Command", XJStringA(c.command), true);
            const SCmd_t index = IndexOf(c.command, type);
            ASSERT_NE(index, 0) << type << " " << c.command;
            // The call takes the address of the pointer, so it gets a local one and the table's
            // body pointer stays as it is.
            const char* cursor = c.body;
            EXPECT_EQ(sensor->InterpretGenericAnswer(params, &cursor, index), 0)
                << type << " " << c.command << ": " << sensor->m_SensorErrorMsg.GetText().c_str();
            for (const auto& e : c.expected) {
                EXPECT_EQ(Value(params, e.first), std::to_string(e.second))
                    << type << " " << c.command << " " << e.first;
            }
            // Not a flag of theirs.
            EXPECT_EQ(Value(params, "SA_OutputEthernet"), "<missing>") << type << " " << c.command;
        }
    }
}
