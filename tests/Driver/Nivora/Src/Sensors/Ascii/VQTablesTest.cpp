// Table answers of the ASCII command set: master, master-signal,
// statistic-signal, computation and sensor tables.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds literal answer texts to the sensor's table interpreters and compares the parameters they
// write. Parse builds a new sensor for each call, picks the interpreter by the Table value and
// returns code, error text and parameters together, so no state carries over from one case to the
// next. Val turns an entry into text, which lets one case table hold integer, floating-point and
// string expectations side by side. The first test covers bodies that are read to their end, the
// second bodies that stop at a bad line.
const char* const kTableSignals[] = {"DIST1", "DIST2", "THICK1"};
const char* const kTableQueues[] = {"Q1", "Q2"};

class VQTablesSensor : public VQTestSensor {
public:
    explicit VQTablesSensor(XJLogFileList& logs, bool queues) : VQTestSensor(logs, 71)
    {
        // The position in the array is the index the tests expect: DIST1 is 0, DIST2 is 1, THICK1
        // is 2. Reordering the names breaks those numbers.
        SetSignalNames(kTableSignals, 3);
        // Pointer and count are set together. Q1 is then expected as queue 0 and Q2 as queue 1,
        // while the unlisted Q9 comes out as -1.
        if (queues) {
            m_QueueNames = kTableQueues;
            m_QueueNameCount = 2;
        }
    }
};

// The stored type only selects the formatting and is not itself checked: an integer 3 and a double
// 3.0 both give "3".
std::string Val(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name);
    if (!e) {
        // A marker instead of an empty text, so that an absent parameter differs from one that
        // holds an empty string. The failure test relies on it.
        return "<missing>";
    }
    if (e->m_Type == ParamExchange::INT32) {
        return std::to_string(e->GetInt());
    }
    if (e->m_Type == ParamExchange::DOUBLE) {
        char text[32];
        // %g drops trailing zeros and keeps six significant digits, so 2.0 is compared as "2" and
        // 1.25 as "1.25".
        std::snprintf(text, sizeof text, "%g", e->GetDouble());
        return text;
    }
    return std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength()));
}

// Computation4 and Computation7 call the same interpreter and differ in its last argument.
// SensorTable passes channel 0 and gets plain names such as SA_Pos1, SensorTable2 passes channel 2
// and gets names ending in _Ch2.
enum class Table { Master, MasterSignal, Statistic, Computation4, Computation7, SensorTable, SensorTable2 };

// Holds copies of the results, because the sensor and its error message are gone once Parse
// returns.
struct Parsed {
    ERR_CODE code;
    std::string error;
    ParamExchange params;
};

Parsed Parse(Table table, const char* body, bool queues = false)
{
    XJLogFileList logs;
    // Declared after logs and therefore destroyed before it, so the list outlives the sensor built
    // with it.
    VQTablesSensor sensor(logs, queues);
    Parsed p;
    // The interpreters take the address of this pointer and can move it, while body keeps the
    // start of the text for the failure messages.
    const char* cursor = body;
    const int32 length = int32(std::strlen(body));
    switch (table) {
    case Table::Master:
        p.code = sensor.InterpretGetMaster(&cursor, length, p.params);
        break;
    case Table::MasterSignal:
        p.code = sensor.InterpretGetMasterSignal(&cursor, length, p.params);
        break;
    case Table::Statistic:
        p.code = sensor.InterpretGetStatisticSignal(&cursor, length, p.params);
        break;
    case Table::Computation4:
        p.code = sensor.InterpretComputation(&cursor, length, p.params, 4);
        break;
    case Table::Computation7:
        p.code = sensor.InterpretComputation(&cursor, length, p.params, 7);
        break;
    case Table::SensorTable:
        p.code = sensor.InterpretGetSensorTable(0, &cursor, length, p.params);
        break;
    case Table::SensorTable2:
        p.code = sensor.InterpretGetSensorTable(2, &cursor, length, p.params);
        break;
    }
    p.error = sensor.m_SensorErrorMsg.GetText().c_str();
    if (p.code == ERR_NOERROR) {
        // A successful parse must have used up the whole text, a closing prompt included. After an
        // error the position is not checked.
        EXPECT_STREQ(cursor, "") << body;
    }
    return p;
}

}  // namespace

TEST(VQTables, EntriesOfEachTable)
{
    struct Case {
        Table table;
        bool queues;
        const char* body;
        // Only the parameters listed are compared, extra ones pass unnoticed. In
        // SA_ComputationFactor2_2 the first number is the term within the CALC line and the last
        // one the table entry.
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // Lines with NONE make no entry: the three MASTER lines count 2, and the four COMP lines count
    // 3. An unknown signal such as DIST9 is still an entry, with index -1, and MASTER ALL has
    // index 3, equal to the number of signals. A statistic depth that is no number, "many", is
    // expected as 0 without an error.
    const Case cases[] = {
        {Table::Master,
         false,
         "MASTER NONE\r\nMASTER DIST9 ACTIVE\r\nMASTER ALL INACTIVE",
         {{"SA_MasterEntries", "2"},
          {"SA_MasterEntry1", "MASTER DIST9 ACTIVE"},
          {"SA_MasterName1", "DIST9"},
          {"SA_MasterIndex1", "-1"},
          {"SA_MasterAction1", "1"},
          {"SA_MasterIndex2", "3"},
          {"SA_MasterAction2", "0"},
          {"SA_MasterTable", "MASTER NONE\r\nMASTER DIST9 ACTIVE\r\nMASTER ALL INACTIVE\r\n"}}},
        {Table::MasterSignal,
         false,
         "MASTERSIGNAL DIST2 1.25\r\nMASTERSIGNAL NONE",
         {{"SA_MasterSignalTableEntries", "1"}, {"SA_MasterSignalIndex1", "1"}, {"SA_MasterValue1", "1.25"}}},
        {Table::Statistic,
         false,
         "STATISTICSIGNAL DIST1 INFINITE\r\nSTATISTICSIGNAL DIST2 many\r\n"
         "STATISTICSIGNAL THICK1 512",
         {{"SA_StatisticSignalEntries", "3"},
          {"SA_StatisticDepth1", "16385"},
          {"SA_StatisticDepth2", "0"},
          {"SA_StatisticDepth3", "512"},
          {"SA_StatisticSignalIndex3", "2"}}},
        {Table::Computation7,
         true,
         "COMP Q2 3:MEDIAN DIST1 5\r\nCOMP Q1 1:NONE\r\n"
         "COMP Q1 2:CALC 0.5;DIST1 -1.5;DIST2 2.0;DIFF\r\nCOMP Q9 4:COPY DIST2 COPY2",
         {{"SA_ComputationEntries", "3"},
          {"SA_ComputationQueue1", "1"},
          {"SA_ComputationID1", "3"},
          {"SA_ComputationOperation1", "1"},
          {"SA_ComputationMedianCount1", "5"},
          {"SA_ComputationFactor1_2", "0.5"},
          {"SA_ComputationSignalIndex1_2", "0"},
          {"SA_ComputationFactor2_2", "-1.5"},
          {"SA_ComputationSignalName2_2", "DIST2"},
          {"SA_ComputationOffset2", "2"},
          {"SA_ComputationName2", "DIFF"},
          {"SA_ComputationQueue3", "-1"},
          {"SA_ComputationSignalIndex3", "1"},
          {"SA_ComputationName3", "COPY2"}}},
        // Without a queue table the ID follows the keyword.
        {Table::Computation4,
         false,
         "COMP 1:MOVING DIST2 8",
         {{"SA_ComputationEntries", "1"}, {"SA_ComputationQueue1", "<missing>"}, {"SA_ComputationMovingCount1", "8"}}},
        // A header that is no channel column: every entry gets the command's channel.
        {Table::SensorTable,
         false,
         "Pos, Name, Range, Serial\r\n1, \"IFS2405-3\", 3.0 mm, 4711\r\n->",
         {{"SA_SensorTableCount", "1"},
          {"SA_Channel1", "1"},
          {"SA_Pos1", "1"},
          {"SA_Name1", "IFS2405-3"},
          {"SA_Range1", "3"},
          {"SA_Unit1", "mm"},
          {"SA_Serial1", "4711"},
          {"SA_SensorTable", "1, \"IFS2405-3\", 3.0 mm, 4711\r\n->"}}},
        {Table::SensorTable2,
         false,
         "Channel, Pos, Name, Range, Serial\r\n\r\n2, 4, Probe B, 10.0 mm, 9\r\n",
         {{"SA_SensorTableCount_Ch2", "1"},
          {"SA_Channel1_Ch2", "2"},
          {"SA_Pos1_Ch2", "4"},
          {"SA_Name1_Ch2", "Probe B"}}},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.table, c.body, c.queues);
        EXPECT_EQ(p.code, ERR_NOERROR) << c.body << ": " << p.error;
        for (const auto& e : c.expected) {
            EXPECT_EQ(Val(p.params, e.first), e.second) << c.body << ": " << e.first;
        }
    }
}

TEST(VQTables, BadLinesEndTheParse)
{
    // The error is searched for as a part of the message, and countName is the parameter that must
    // stay absent.
    struct Case {
        Table table;
        const char* body;
        const char* error;
        const char* countName;
    };
    // COPY is refused here with argument 4, although the test above accepts it with 7. MASTERX
    // shows that the keyword must match as a whole, not just by its beginning.
    const Case cases[] = {
        {Table::Master, "MASTER DIST1 ACTIVE\r\nMASTERX DIST2", "Error parsing master table: MASTER expected",
         "SA_MasterEntries"},
        {Table::MasterSignal, "MASTERSIGNAL DIST1", "Error parsing mastersignal table: MasterValue expected",
         "SA_MasterSignalTableEntries"},
        {Table::Statistic, "STAT DIST1 4", "Error parsing statisticsignal table: STATISTICSIGNAL expected",
         "SA_StatisticSignalEntries"},
        {Table::Computation4, "COMP 1:COPY DIST1 X", "Error parsing computation table: Unknown operation",
         "SA_ComputationEntries"},
        {Table::Computation4, "COMP x:MEDIAN DIST1 5", "Error parsing computation table: ComputationID expected",
         "SA_ComputationEntries"},
        {Table::Computation7, "COMP 1:MEDIAN DIST1", "Error parsing computation table: AveragingNumber expected",
         "SA_ComputationEntries"},
        {Table::SensorTable, "Pos, Name\r\nfirst, X", "Missing parameter SA_Pos1 in sensor answer",
         "SA_SensorTableCount"},
    };
    for (const Case& c : cases) {
        // The queue table is left out, so in the Computation7 case the 1 after COMP is read as the
        // ID and the parse gets as far as the missing averaging number.
        const Parsed p = Parse(c.table, c.body);
        EXPECT_EQ(p.code, ERR_UNKNOWN_SENSOR_ANSWER) << c.body;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        // Lines before the bad one stay; the count is not written.
        EXPECT_EQ(Val(p.params, c.countName), "<missing>") << c.body;
    }
    // Parsed once more to look at an entry instead of the count: the good first line must have
    // left its name behind.
    const Parsed master = Parse(Table::Master, "MASTER DIST1 ACTIVE\r\nMASTERX DIST2");
    EXPECT_EQ(Val(master.params, "SA_MasterName1"), "DIST1");
}
