// The parameter lists (PA, PR) of the three rangefinders: every line a
// model knows gives its values, lines of the other models give none, and a
// line without its value is the missing-parameter error.
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"
#include "VeltraneTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every entry as "name=value": ints as they are, doubles with %g.
std::vector<std::string> Entries(const ParamExchange& params)
{
    // Turns the parsed parameters into plain text so that a whole result compares as one list and
    // a mismatch prints readably. The type of an entry is not part of the text: a whole number 10
    // and a double 10.0 both give "=10".
    std::vector<std::string> out;
    for (int i = 0; i < params.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = params.GetParameterAt(i);
        // The question mark stays for an entry that is neither INT32 nor DOUBLE, so an unexpected
        // type shows up as a mismatch instead of passing unnoticed.
        char value[64] = "?";
        if (e.m_Type == ParamExchange::INT32) {
            std::snprintf(value, sizeof(value), "%d", int(e.GetInt()));
        } else if (e.m_Type == ParamExchange::DOUBLE) {
            // %g drops trailing zeros, so the answer's "0.250000" is expected as "0.25" and
            // "100.000000" as "100".
            std::snprintf(value, sizeof(value), "%g", e.GetDouble());
        }
        out.push_back(VStr(e.m_Name) + "=" + value);
    }
    // Sorting removes the order in which the answer's lines came. The test sorts the expected
    // entries the same way, so the tables may list them in any order.
    std::sort(out.begin(), out.end());
    return out;
}

// One answer text, the model that reads it, and what must come out. The entries are compared for
// failing cases too, so they state what was already stored when the error occurred.
struct ListCase {
    const char* name;
    int32 type;
    const char* text;
    // 0 also demands that the text is read to its end; any other code demands the
    // missing-parameter message as well.
    ERR_CODE error;
    std::vector<std::string> entries;
};

// The case's name, not its bytes (which hold addresses), names the test.
void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// Lines of all three models; each model reads its own and passes over the rest.
const char* const kAllLines4454 = "reset parameter\r\n"
                                  "measure frequency [MF]...........2000 Hz\r\n"
                                  "average value [SA]..............4\r\n"
                                  "scale factor [SF]...............1.5\r\n"
                                  "measure window [MW].............0.250000 100.000000 1\r\n"
                                  "offset [OF].....................-0.125\r\n"
                                  "error mode [SE].................2\r\n"
                                  "output Q1 [Q1]..................1.000000 2.000000 0.100000 0\r\n"
                                  "output Q2 [Q2]..................3.000000 4.000000 0.200000 1\r\n"
                                  "analog output [QA]..............0.000000 10.000000\r\n"
                                  "baud rate [BR]..................115200\r\n"
                                  "output format [SD]..............format (2), content (3)\r\n"
                                  "terminator [TE].................index (4)\r\n"
                                  "autostart [AS]..................DT\r\n"
                                  "trigger input [TI]..............falling edge, delay 25\r\n"
                                  "trigger output [TO].............falling edge\r\n"
                                  "gain [GN].......................3\r\n"
                                  "unit binary [UB]................0.500000\r\n"
                                  "selected target [ST]............1\r\n"
                                  "recalibration timing [TC].......7\r\n"
                                  "alarm width [AW]................9\r\n"
                                  "pilot laser [PL]................1\r\n";

// The measure window has two values here, where type 69 has a third one for SA_OutputBehaviour,
// and the trigger delay line carries three: delay, edge and mode. The gain and alarm width lines
// at the end are foreign to this model and must leave no entry.
const char* const kAllLines4474 = "measure frequency [MF]..........1000 Hz\r\n"
                                  "trigger delay [TD]..............2.5 1 0\r\n"
                                  "average value [SA]..............5\r\n"
                                  "scale factor [SF]...............2\r\n"
                                  "measure window [MW].............1.000000 50.000000\r\n"
                                  "offset [OF].....................0.5\r\n"
                                  "error mode [SE].................1\r\n"
                                  "output Q1 [Q1]..................1.000000 2.000000 0.100000 0\r\n"
                                  "output Q2 [Q2]..................3.000000 4.000000 0.200000 1\r\n"
                                  "analog output [QA]..............-1.000000 9.000000\r\n"
                                  "baud rate [BR]..................57600\r\n"
                                  "output format [SD]..............format (1), content (2)\r\n"
                                  "terminator [TE].................index (3)\r\n"
                                  "SSI format [SC].................format (2)\r\n"
                                  "pilot laser [PL]................1\r\n"
                                  "autostart command [AS]..........VT\r\n"
                                  "heater threshold levels [HE]....10 20\r\n"
                                  "gain [GN].......................3\r\n"
                                  "alarm width [AW]................9\r\n";

// Some keywords mean something else on this model: ST is the measure time, not the selected
// target, and TD carries only delay and edge. The output format comes as a letter, "s" giving 3,
// and the measure time has a space between the dots and its value. The measure frequency and gain
// lines are foreign here and must leave no entry.
const char* const kAllLines442x = "average value [SA]................8\r\n"
                                  "output format [SD]................s\r\n"
                                  "measure time [ST]................. 5\r\n"
                                  "scale factor [SF]................1.25\r\n"
                                  "error mode [SE]..................0\r\n"
                                  "alarm center [AC]................1.5\r\n"
                                  "alarm hysteresis [AH]............0.1\r\n"
                                  "alarm width [AW].................0.5\r\n"
                                  "range begin [RB].................2\r\n"
                                  "range end [RE]...................20\r\n"
                                  "removal [RM].....................3 0.5 2\r\n"
                                  "trigger delay [TD]...............100 1\r\n"
                                  "trigger mode [TM]................1 0\r\n"
                                  "baud rate [BR]...................9600\r\n"
                                  "autostart [AS]...................DM\r\n"
                                  "distance offset [OF].............-1.5\r\n"
                                  "measure frequency [MF]...........2000 Hz\r\n"
                                  "gain [GN].......................3\r\n";

// Words in an answer become numbers: a falling edge gives 1 and a rising edge 0, while "internal
// trigger" gives 0 for both edge and delay although the line holds no number. The autostart value
// is an index into the model's own list, so "VT" on type 21 and "DM" on type 20 both give 5.
const ListCase kListCases[] = {
    {"PRK4454",
     69,
     kAllLines4454,
     0,
     {"SA_Average=4",          "SA_AutostartCommand=2",    "SA_ErrorMode=2",       "SA_Gain=3",
      "SA_MeasFrequency=2000", "SA_Offset=-0.125",         "SA_OutputBehaviour=1", "SA_OutputContent=3",
      "SA_OutputFormat=2",     "SA_Q1Hysteresis=0.1",      "SA_Q1Negation=0",      "SA_Q1Start=1",
      "SA_Q1Width=2",          "SA_Q2Hysteresis=0.2",      "SA_Q2Negation=1",      "SA_Q2Start=3",
      "SA_Q2Width=4",          "SA_RangeBegin=0",          "SA_RangeEnd=10",       "SA_ScaleFactor=1.5",
      "SA_SelectedTarget=1",   "SA_SensorBaudrate=115200", "SA_TerminationChar=4", "SA_TimeCalibration=7",
      "SA_TriggerInDelay=25",  "SA_TriggerInEdge=1",       "SA_TriggerOutEdge=1",  "SA_UnitBinary=0.5",
      "SA_WindowMax=100",      "SA_WindowMin=0.25"}},
    {"PRK4454InternalTrigger",
     69,
     "trigger input [TI]..............internal trigger\r\ntrigger output [TO].............rising edge\r\n",
     0,
     {"SA_TriggerInDelay=0", "SA_TriggerInEdge=0", "SA_TriggerOutEdge=0"}},
    {"PRK4474",
     21,
     kAllLines4474,
     0,
     {"SA_Average=5",
      "SA_AutostartCommand=5",
      "SA_ErrorMode=1",
      "SA_HeaterThresholdValueX=10",
      "SA_HeaterThresholdValueY=20",
      "SA_MeasFrequency=1000",
      "SA_Offset=0.5",
      "SA_OutputContent=2",
      "SA_OutputFormat=1",
      "SA_PilotLaser=1",
      "SA_Q1Hysteresis=0.1",
      "SA_Q1Negation=0",
      "SA_Q1Start=1",
      "SA_Q1Width=2",
      "SA_Q2Hysteresis=0.2",
      "SA_Q2Negation=1",
      "SA_Q2Start=3",
      "SA_Q2Width=4",
      "SA_RangeBegin=-1",
      "SA_RangeEnd=9",
      "SA_SSIFormat=2",
      "SA_ScaleFactor=2",
      "SA_SensorBaudrate=57600",
      "SA_TerminationChar=3",
      "SA_TriggerDelay=2.5",
      "SA_TriggerEdge=1",
      "SA_TriggerMode=0",
      "SA_WindowMax=50",
      "SA_WindowMin=1"}},
    {"PRK442x", 20, kAllLines442x, 0, {"SA_AlarmHysteresis=0.1", "SA_AlarmStart=1.5",      "SA_AlarmWidth=0.5",
                                       "SA_AutostartCommand=5",  "SA_AutostartEdge=0",     "SA_AutostartTrigger=1",
                                       "SA_Average=8",           "SA_ErrorMode=0",         "SA_InvalidValues=2",
                                       "SA_MeasureTime=5",       "SA_Offset=-1.5",         "SA_OutputFormat=3",
                                       "SA_PrecedingValues=3",   "SA_RangeBegin=2",        "SA_RangeEnd=20",
                                       "SA_ScaleFactor=1.25",    "SA_SensorBaudrate=9600", "SA_TriggerDelay=100",
                                       "SA_TriggerEdge=1",       "SA_ValidRange=0.5"}},
    // A value missing from the second of two values: the first one stays.
    {"PRK4454MissingValue",
     69,
     "measure window [MW].............0.5\r\n",
     ERR_UNKNOWN_SENSOR_ANSWER,
     {"SA_WindowMin=0.5"}},
    {"PRK4474MissingValue", 21, "average value [SA]..............\r\n", ERR_UNKNOWN_SENSOR_ANSWER, {}},
    {"PRK442xMissingValue",
     20,
     "trigger mode [TM]................1\r\n",
     ERR_UNKNOWN_SENSOR_ANSWER,
     {"SA_AutostartTrigger=1"}},
};

// The fixture holds no state; it only carries the ListCase. Each case thus runs as a test of its
// own, and a failed ASSERT in one does not stop the others.
class VeltraneParameterList : public ::testing::TestWithParam<ListCase> {};

// Feeds a complete answer to InterpretGetAllParameters and checks the return code, then the cursor
// or the error text, and finally the entries.
TEST_P(VeltraneParameterList, LinesGiveTheirValues)
{
    const ListCase& c = GetParam();
    VeltraneSensorPtr holder(ZKSensor::CreateSensor(c.type));
    // The cast reaches the family's own parsing method. It gives null both for a missing sensor
    // and for one of another class, so the single check below covers both.
    auto* sensor = dynamic_cast<SensorVeltranePRK*>(holder.get());
    ASSERT_NE(sensor, nullptr);
    ParamExchange out;
    // The call moves this pointer forward, so c.text itself must stay untouched as the start to
    // measure from.
    const char* cursor = c.text;
    const int32 length = int32(std::string(c.text).size());
    const ERR_CODE r = sensor->InterpretGetAllParameters(cursor, length, out);
    EXPECT_EQ(r, c.error) << VStr(sensor->m_SensorErrorMsg.GetText());
    if (c.error == 0) {
        // Success means that every line was consumed, foreign ones included. The texts for types
        // 21 and 20 end with foreign lines, so a parser that stopped at the first unknown keyword
        // would fail here.
        EXPECT_EQ(cursor, c.text + length);
    } else {
        // After an error the cursor position is left open; the message must name the cause
        // instead.
        EXPECT_NE(VStr(sensor->m_SensorErrorMsg.GetText()).find("Missing parameter"), std::string::npos);
    }
    std::vector<std::string> expected = c.entries;
    std::sort(expected.begin(), expected.end());
    // This runs after an error as well: "measure window" with only 0.5 must still leave
    // SA_WindowMin=0.5, and an average line without a value must leave nothing.
    EXPECT_EQ(Entries(out), expected);
}

// GoogleTest puts the returned name into the test's name and accepts only letters, digits and
// underscores there. A new case therefore needs a unique name without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Models, VeltraneParameterList, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace

// The autostart keyword of an answer: its index in the model's list and
// the characters it takes.
struct AutostartCase {
    int32 type;
    const char* text;
    // -1 stands for a text that matches no keyword of the model.
    int32 index;
    // An unknown text still moves the cursor, by two characters or by fewer if the text is
    // shorter: "GN" takes 2, "D" takes 1 and the empty text 0.
    int advance;
};

// The longer keyword has to win: on type 21 "ID?" gives 27 and takes three characters, while "id"
// gives 0 and takes two. Type 20 reads only two characters of "ID?" and leaves the question mark.
// Keywords are found in capitals and in small letters, as "DT" and "pr" show for type 69.
TEST(VeltraneAutostart, KeywordsByModel)
{
    const AutostartCase cases[] = {
        {69, "ID?", 27, 3}, {69, "DT\r\n", 2, 2}, {69, "pr", 28, 2}, {69, "GN", -1, 2}, {69, "D", -1, 1},
        {21, "ID?", 27, 3}, {21, "VT", 5, 2},     {21, "id", 0, 2},  {21, "AS", 26, 2}, {21, "", -1, 0},
        {20, "ID?", 7, 2},  {20, "lo", 8, 2},     {20, "DM", 5, 2},  {20, "x", -1, 1},  {20, "PA", -1, 2},
    };
    for (const AutostartCase& c : cases) {
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(c.type));
        auto* sensor = dynamic_cast<SensorVeltranePRK*>(holder.get());
        ASSERT_NE(sensor, nullptr);
        ParamExchange out;
        const char* cursor = c.text;
        // An unknown keyword is not an error: the call still returns 0, and only the index of -1
        // tells it apart.
        EXPECT_EQ(sensor->InterpretAutostart(cursor, out), 0);
        EXPECT_EQ(VInt(out, "SA_AutostartCommand"), c.index) << c.type << " " << c.text;
        // The cursor must stop right behind the keyword. For "DT\r\n" it advances by 2 and leaves
        // the line end unread.
        EXPECT_EQ(cursor - c.text, c.advance) << c.type << " " << c.text;
    }
}

// The error values of the module's error numbers and the text that lists them
// after the core's own line.
TEST(VeltraneErrorValues, NumbersAndTextByModel)
{
    // For one model, pairs of the module's error number and the value it turns into, followed by
    // the complete text that explains these values.
    struct Row {
        int32 type;
        std::vector<std::pair<int32, double>> values;
        const char* text;
    };
    // Each value is -10000000000 plus the number that begins its line in the text: error 2 gives
    // -10000000004 and is listed as "-4: DE02". A number the model does not know gives
    // -10000000000 itself, the "0:" line. Error 6 is known to type 69 but not to type 21, so the
    // same number gives different values.
    const Row rows[] = {
        {69,
         {{2, -10000000004.0}, {4, -10000000032.0}, {6, -10000000033.0}, {10, -10000000034.0}, {3, -10000000000.0}},
         "0: Unknown sensor error value\r\n"
         "-4: DE02: No distance/target identified\r\n"
         "-32: DE04: Device error (hardware)\r\n"
         "-33: DE06: Temperature out of range\r\n"
         "-34: DE10: Internal laser voltage lower than the defined minimum voltage\r\n"},
        {21,
         {{2, -10000000004.0}, {4, -10000000032.0}, {6, -10000000000.0}, {0, -10000000000.0}},
         "0: Unknown sensor error value\r\n-4: DE02: No distance/target identified\r\n-32: DE04: Laser defective\r\n"},
    };
    for (const Row& row : rows) {
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(row.type));
        ASSERT_NE(holder, nullptr);
        for (const auto& v : row.values) {
            // Doubles of this size still hold whole numbers exactly, and the comparison's
            // tolerance is far below 1, so neighbours such as -10000000032 and -10000000033 stay
            // distinct.
            EXPECT_DOUBLE_EQ(holder->ErrorValue(v.first, 0, 0), v.second) << row.type << " " << v.first;
        }
        ParamExchange out;
        holder->ErrorValueText(out);
        // The whole text is compared, so the order of the lines and the CR LF after each one, the
        // last included, are part of what is expected.
        EXPECT_EQ(VText(out, "SA_SensorErrorValueText"), row.text) << row.type;
    }
}
