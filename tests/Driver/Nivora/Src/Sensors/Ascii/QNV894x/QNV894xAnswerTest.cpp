// Answers of the QNV894x series read into SA_ parameters: keyword and
// selection answers, the output selections with their leftover names, the
// numbers, and the material tables.
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894xModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns one parameter into text so that each expectation can compare strings. An absent parameter
// gives "<missing>" instead of an empty string, which keeps "not written" apart from "written but
// empty".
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
        char text[64];
        // Six significant digits without trailing zeros: 1.522380 reads "1.52238", and an infinite
        // value reads "inf". Expected texts have to be written in this form.
        std::snprintf(text, sizeof text, "%.6g", e->GetDouble());
        return text;
    }
    default:
        return std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength()));
    }
}

// Each Read replaces the parameters, the error text and the rest, so the expectations on one
// answer have to stand before the next Read.
class QNV894xAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        SensorCreateFunction create = RegisteredSensorClass(67);
        ASSERT_NE(create, nullptr);
        // The cast gives null for an object of another class, and the assertion after it then ends
        // the test before anything uses the pointer.
        m_Sensor.reset(dynamic_cast<SensorQNV894x*>(create(m_Logs)));
        ASSERT_NE(m_Sensor, nullptr);
    }
    // Reads answer text for the command of that index into a fresh m_Params;
    // m_Rest is what the reading left behind.
    ERR_CODE Read(SCmd_t index, const char* answer)
    {
        // Without this, a message from an earlier failing answer could satisfy a check meant for
        // the current one.
        m_Sensor->m_SensorErrorMsg.Clear();
        m_Params = ParamExchange();
        // The cursor points into this member's buffer, so the text stays valid while it is read
        // and while the rest is copied from it.
        m_Text = answer;
        const char* cursor = m_Text.c_str();
        // The cursor goes in by address and comes back moved past what was consumed. For "3 4"
        // under command 889, the "4" is left.
        const ERR_CODE code = m_Sensor->InterpretGenericAnswer(m_Params, &cursor, index);
        m_Rest = cursor;
        return code;
    }
    std::string V(const char* name) const { return Value(m_Params, name); }
    std::string Error() const { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }
    // The flags a selection answer wrote (names that begin with prefix and
    // end with suffix, integer typed), and how many of them are 1.
    void CountFlags(const char* prefix, const char* suffix, int& flags, int& set) const
    {
        flags = set = 0;
        for (int i = 0; i < m_Params.GetParameterCount(); ++i) {
            const ParamExchange::Entry& e = m_Params.GetParameterAt(i);
            const std::string name = e.m_Name.c_str();
            // The size test keeps the start position of the suffix comparison from wrapping below
            // zero. The counts, such as SA_OutputStatisticEntries_RS422, are integers with the
            // same prefix and suffix, so they are left out by the word "Entries".
            if (e.m_Type == ParamExchange::INT32 && name.rfind(prefix, 0) == 0 && name.size() > std::strlen(suffix) &&
                name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0 &&
                name.find("Entries") == std::string::npos) {
                ++flags;
                set += e.GetInt() == 1 ? 1 : 0;
            }
        }
    }

    XJLogFileList m_Logs;
    std::unique_ptr<SensorQNV894x> m_Sensor;
    ParamExchange m_Params;
    std::string m_Text;
    std::string m_Rest;
};

// Runs single-word answers through one table. The keywords are matched with their case, so
// "master" fails where "MASTER" gives 1, and only the first word is taken.
TEST_F(QNV894xAnswers, KeywordAnswers)
{
    struct Case {
        SCmd_t index;
        const char* answer;
        const char* param;
        // An unknown keyword still writes its parameter, as -1, together with the error code.
        // Command 241 is milder: "THICK1" also gives -1, but the reading succeeds.
        int value;
        ERR_CODE code;
        // Null skips the check of the rest. The rows with an unknown keyword use it, so where the
        // cursor stops after a failure is left open.
        const char* rest;
    };
    const Case cases[] = {
        {4, "MASTER", "SA_SyncMode", 1, 0, ""},
        {4, "SLAVE_FIELDBUS", "SA_SyncMode", 5, 0, ""},
        {4, "BOTH", "SA_SyncMode", -1, ERR_UNKNOWN_SENSOR_ANSWER, nullptr},
        {4, "master", "SA_SyncMode", -1, ERR_UNKNOWN_SENSOR_ANSWER, nullptr},
        {4, "MASTER SLAVE", "SA_SyncMode", 1, 0, "SLAVE"},
        {115, "SEARCH_(INVALID)", "SA_ShutterMode", 0, 0, ""},
        {115, "2TIMES", "SA_ShutterMode", 4, 0, ""},
        {226, "ERRORLIMIT", "SA_ErrorOutput1", 7, 0, ""},
        {227, "ERRORLIMIT", "SA_ErrorOutput2", 7, 0, ""},
        {243, "4-20MA", "SA_AnalogRange", 5, 0, ""},
        {565, "ENCODER3", "SA_TriggerSource", 7, 0, ""},
        {887, "CH02", "SA_WebActiveChannel", -1, ERR_UNKNOWN_SENSOR_ANSWER, nullptr},
        {896, "RECOVERY", "SA_BootMode", 1, 0, ""},
        {889, "3", "SA_EncoderCount", 3, 0, ""},
        {889, "-2", "SA_EncoderCount", -2, 0, ""},
        {889, "3 4", "SA_EncoderCount", 3, 0, "4"},
        {890, "3", "SA_PossibleEncoderCount", 3, 0, ""},
        {241, "01DIST3", "SA_AnalogOutputSignalIndex", 2, 0, ""},
        {241, "THICK1", "SA_AnalogOutputSignalIndex", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " '" + c.answer + "'");
        EXPECT_EQ(Read(c.index, c.answer), c.code) << Error();
        EXPECT_EQ(V(c.param), std::to_string(c.value));
        if (c.rest) {
            std::string rest = m_Rest;
            // Blanks before the next word may or may not have been consumed, so they are dropped
            // before comparing. With nothing but blanks the search returns npos, and the erase
            // empties the string.
            rest.erase(0, rest.find_first_not_of(' '));
            EXPECT_EQ(rest, c.rest);
        }
    }
    // Read again because the later rows of the table have cleared this error text.
    EXPECT_EQ(Read(4, "BOTH"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("ERR_UNKNOWN_SENSOR_ANSWER"), std::string::npos) << Error();
    EXPECT_NE(Error().find("Value 'BOTH' for parameter 'SA_SyncMode' is unknown at Nivora"), std::string::npos)
        << Error();
    EXPECT_EQ(Read(889, "x"), ERR_UNKNOWN_SENSOR_ANSWER);
    // A numeric answer that does not parse writes nothing, unlike an unknown keyword, which leaves
    // -1 behind.
    EXPECT_EQ(V("SA_EncoderCount"), "<missing>");
    EXPECT_NE(Error().find("Missing parameter SA_EncoderCount in sensor answer"), std::string::npos) << Error();
    EXPECT_NE(Error().find("SensorQNV894x::InterpretGenericAnswer"), std::string::npos) << Error();
    // The material name is the line as it stands.
    EXPECT_EQ(Read(146, " My \"glass\" 1\r\nrest"), 0);
    // The leading blank and the quotes belong to the name. The line end does not, and the cursor
    // has moved past both of its characters.
    EXPECT_EQ(V("SA_ActiveMaterial"), " My \"glass\" 1");
    EXPECT_EQ(m_Rest, "rest");
    EXPECT_EQ(Read(241, "01DIST3"), 0);
    // One answer fills two parameters: the zero-based index, 2 for "01DIST3" in the table above,
    // and the name as it was sent.
    EXPECT_EQ(V("SA_AnalogOutputSignalName"), "01DIST3");
}

TEST_F(QNV894xAnswers, DataOutputAndMasterSelection)
{
    const char* const kFlags[] = {"SA_OutputRS422", "SA_OutputAnalog", "SA_OutputEthernet", "SA_OutputErrorOut",
                                  "SA_OutputIndustrialEthernet"};
    struct Case {
        const char* answer;
        const char* flags;  // the five flags in order
        ERR_CODE code;
    };
    // Two blanks do not make an empty word, and "NONE" means the same as an empty answer. In the
    // last case RS422 is still written as 1 although USB makes the reading fail.
    for (const Case& c : {Case{"RS422 ETHERNET", "10100", 0}, Case{"RS422  ETHERNET", "10100", 0},
                          Case{"NONE", "00000", 0}, Case{"", "00000", 0}, Case{"ERROROUT IE", "00011", 0},
                          Case{"RS422 USB", "10000", ERR_UNKNOWN_SENSOR_ANSWER}}) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Read(177, c.answer), c.code) << Error();
        std::string flags;
        for (const char* f : kFlags) {
            // A flag that was not written would add "<missing>" to the text, so the comparison
            // also proves that all five are present.
            flags += V(f);
        }
        EXPECT_EQ(flags, c.flags);
    }
    // This looks at the error of the last case in the list, since each Read clears the one before.
    // The USB case therefore has to stay last.
    EXPECT_NE(Error().find("Value 'USB' for actual command is unknown at Nivora"), std::string::npos) << Error();

    EXPECT_EQ(Read(892, "01DIST2"), 0) << Error();
    // The six distance flags are all written, and only the one that was named is 1.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(V(("SA_MasterDistance" + std::to_string(n) + "_Ch1").c_str()), n == 2 ? "1" : "0") << n;
    }
    EXPECT_EQ(V("SA_MasterSignalSelectEntries"), "0");
    EXPECT_EQ(V("SA_MasterSignalSelectNames"), "");
    EXPECT_EQ(Read(892, "01DIST1 THICK1"), 0) << Error();
    // A word that is no flag of this list is not an error. It is counted and stored under a
    // numbered name, while the known word 01DIST1 is not counted.
    EXPECT_EQ(V("SA_MasterSignalSelectEntries"), "1");
    EXPECT_EQ(V("SA_MasterSignalSelectName1"), "THICK1");
}

TEST_F(QNV894xAnswers, OutputSelectionsOfEachList)
{
    // Each answer knows its own list: an empty answer writes every flag of
    // it as 0, and only of it.
    struct List {
        SCmd_t index;
        const char* suffix;
        // How many flags the list has. In both pairs the RS-422 list is three longer than the
        // Ethernet list: 37 to 34 and 22 to 19.
        int pairs;
    };
    for (const List& l : {List{314, "_RS422", 37}, List{315, "_ETH", 34}, List{458, "_RS422", 22},
                          List{459, "_ETH", 19}, List{474, "_HTTP", 11}}) {
        SCOPED_TRACE(l.index);
        EXPECT_EQ(Read(l.index, ""), 0) << Error();
        int flags = 0;
        int set = 0;
        // The total shows a flag too many as well as one too few, so a change to a list has to
        // change its number here.
        CountFlags("SA_Output", l.suffix, flags, set);
        EXPECT_EQ(flags, l.pairs);
        EXPECT_EQ(set, 0);
    }

    EXPECT_EQ(Read(458, "01DIST1 01INTENSITY MEASRATE"), 0) << Error();
    int flags = 0;
    int set = 0;
    CountFlags("SA_Output", "_RS422", flags, set);
    EXPECT_EQ(flags, 22);
    // Three known words set three of the 22 flags, and the others are still written as 0. With
    // nothing left over, the entry counts are 0 and the joined texts are present but empty.
    EXPECT_EQ(set, 3);
    EXPECT_EQ(V("SA_OutputDistance1_Ch1_RS422"), "1");
    EXPECT_EQ(V("SA_OutputAdditionalIntensity_Ch1_RS422"), "1");
    EXPECT_EQ(V("SA_OutputAdditionalMeasrate_RS422"), "1");
    EXPECT_EQ(V("SA_OutputStatisticEntries_RS422"), "0");
    EXPECT_EQ(V("SA_OutputCalculationEntries_RS422"), "0");
    EXPECT_EQ(V("SA_OutputStatistic_RS422"), "");
    EXPECT_EQ(V("SA_OutputCalculation_RS422"), "");

    // Leftovers: statistic by the exact ending, everything else calculation.
    EXPECT_EQ(Read(459, "01DIST1 01DIST2_PEAK 01DIST2_Peak THICK1 01DIST1_MAX"), 0) << Error();
    // Leftovers are numbered within their own group in the order of the answer: 01DIST2_PEAK is
    // statistic 1 and 01DIST1_MAX is statistic 2, although two other words stand between them.
    EXPECT_EQ(V("SA_OutputStatistic1_ETH"), "01DIST2_PEAK");
    EXPECT_EQ(V("SA_OutputStatistic2_ETH"), "01DIST1_MAX");
    EXPECT_EQ(V("SA_OutputStatistic_ETH"), "01DIST2_PEAK 01DIST1_MAX");
    EXPECT_EQ(V("SA_OutputStatisticEntries_ETH"), "2");
    // The ending "_Peak" differs from "_PEAK" in case only, which is enough to make this a
    // calculation.
    EXPECT_EQ(V("SA_OutputCalculation1_ETH"), "01DIST2_Peak");
    EXPECT_EQ(V("SA_OutputCalculation_ETH"), "01DIST2_Peak THICK1");
    EXPECT_EQ(V("SA_OutputCalculationEntries_ETH"), "2");

    // The information answers name every peak; the output answers do not.
    EXPECT_EQ(Read(314, "01SYMM3 01INTENSITY6 01UNLIN2"), 0) << Error();
    EXPECT_EQ(V("SA_OutputPeakSymmetry3_Ch1_RS422"), "1");
    EXPECT_EQ(V("SA_OutputAdditionalIntensity6_Ch1_RS422"), "1");
    EXPECT_EQ(V("SA_OutputUnlinearizedDistance2_Ch1_RS422"), "1");
    EXPECT_EQ(V("SA_OutputCalculationEntries_RS422"), "0");
    EXPECT_EQ(Read(458, "01SYMM3 01INTENSITY6"), 0) << Error();
    // The same words that were flags under command 314 are leftovers here, and the reading still
    // succeeds.
    EXPECT_EQ(V("SA_OutputCalculation_RS422"), "01SYMM3 01INTENSITY6");
    EXPECT_EQ(Read(474, "01INTENSITY 01SYMM TIMESTAMP"), 0) << Error();
    EXPECT_EQ(V("SA_OutputPeakSymmetry_Ch1_HTTP"), "1");
    EXPECT_EQ(V("SA_OutputAdditionalTimestamp_HTTP"), "1");
    // Ethernet lists have no trigger time difference: a leftover there.
    EXPECT_EQ(Read(315, "TRIGTIMEDIFF"), 0) << Error();
    EXPECT_EQ(V("SA_OutputCalculation1_ETH"), "TRIGTIMEDIFF");
    // The flag is absent, not 0, because this list does not contain it.
    EXPECT_EQ(V("SA_OutputAdditionalTrgTimeDiff_ETH"), "<missing>");
}

TEST_F(QNV894xAnswers, MaterialInformation)
{
    // The text holds several traps: a second colon inside a value, a key in the wrong case before
    // the right one, an infinite index and a line with an empty key.
    const char* kInfo = "Name: BK7\r\n"
                        "Description: Borosilicate: crown glass\r\n"
                        "Refraction index nF at 486nm: 1.522380\r\n"
                        "Refraction index nd at 587nm: 1.516800\r\n"
                        "Refraction index nC at 656nm: inf\r\n"
                        "abbe value vd: 12\r\n"
                        "Abbe value vd: 64.17\r\n"
                        "Described by: nd and abbe value\r\n"
                        ": nothing\r\n";
    EXPECT_EQ(Read(147, kInfo), 0) << Error();
    EXPECT_EQ(V("SA_MaterialName"), "BK7");
    EXPECT_EQ(V("SA_Description"), "Borosilicate: crown glass");
    EXPECT_EQ(V("SA_RefractiveIndex_nF"), "1.52238");
    EXPECT_EQ(V("SA_RefractiveIndex_nd"), "1.5168");
    // Looked up with its type, so "inf" has to have been stored as a number and not as text.
    const ParamExchange::Entry* nC = m_Params.FindParameter("SA_RefractiveIndex_nC", ParamExchange::DOUBLE);
    ASSERT_NE(nC, nullptr);
    EXPECT_TRUE(std::isinf(nC->GetDouble()) && nC->GetDouble() > 0);
    EXPECT_EQ(V("SA_AbbeNumber_vd"), "64.17") << "the lower-case key is not the one";
    // The wording selects a number: "nd and abbe value" gives 1, and "nF, nd and nC" gives 0 in
    // the loop below.
    EXPECT_EQ(V("SA_Described_by"), "1");
    EXPECT_TRUE(m_Rest.empty());

    // The second text names the same three indices in another order. It is not recognised, and
    // then the parameter is left out while the reading still returns 0.
    for (const char* by : {"nF, nd and nC", "nd, nF and nC"}) {
        EXPECT_EQ(Read(147, (std::string("Described by: ") + by + "\r\n").c_str()), 0);
        EXPECT_EQ(V("SA_Described_by"), std::strcmp(by, "nF, nd and nC") == 0 ? "0" : "<missing>") << by;
    }

    // Lines are handled in order and the first unreadable number ends the reading. The name before
    // it stays, and the Abbe value after it is not reached.
    EXPECT_EQ(Read(147, "Name: X\r\nRefraction index nF at 486nm: n/a\r\nAbbe value vd: 3\r\n"),
              ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_RefractiveIndex_nF in sensor answer"), std::string::npos) << Error();
    EXPECT_NE(Error().find("SensorQNV894x::InterpretGetMaterialInfo"), std::string::npos) << Error();
    EXPECT_EQ(V("SA_MaterialName"), "X") << "written before the failure";
    EXPECT_EQ(V("SA_AbbeNumber_vd"), "<missing>");
}

TEST_F(QNV894xAnswers, MaterialTables)
{
    // The first two lines are skipped whatever they hold; the rows begin after the second line
    // end.
    const std::string kHead = "Pos, Name, nF, nd, nC, vd, Description\r\n---\r\n";
    // The rows cover an infinite Abbe number, an empty line between rows and a comma inside a
    // quoted name, which must not split the field.
    const std::string kRows = "0, \"Vacuum\", 1.000000, 1.000000, 1.000000, inf, \"Vacuum\"\r\n"
                              "\r\n"
                              "7, \"BK7, Schott\", 1.522380, 1.516800, 1.514320, 64.17, \"Crown glass\"\r\n";
    EXPECT_EQ(Read(144, (kHead + kRows + "->").c_str()), 0) << Error();
    // The table text is everything after the two header lines, including the empty line and the
    // closing "->", though neither counts as a row.
    EXPECT_EQ(V("SA_MaterialTable"), kRows + "->");
    EXPECT_EQ(V("SA_MaterialTableCount"), "2") << "the empty row does not count";
    EXPECT_EQ(V("SA_Pos1"), "0");
    EXPECT_EQ(V("SA_MaterialName1"), "Vacuum");
    EXPECT_EQ(V("SA_Pos2"), "7");
    EXPECT_EQ(V("SA_MaterialName2"), "BK7, Schott");
    EXPECT_EQ(V("SA_RefractiveIndex_nF2"), "1.52238");
    // The refractive indices are written under two spellings with the same value. Both are
    // checked, so both have to be kept when the names are touched.
    EXPECT_EQ(V("SA_RefracticeIndex_nF2"), "1.52238");
    EXPECT_EQ(V("SA_RefractiveIndex_nd2"), "1.5168");
    EXPECT_EQ(V("SA_RefracticeIndex_nC2"), "1.51432");
    EXPECT_EQ(V("SA_AbbeNumber_vd2"), "64.17");
    EXPECT_EQ(V("SA_AbbeNumber_vd1"), "inf");
    EXPECT_EQ(V("SA_Description2"), "Crown glass");
    EXPECT_EQ(V("SA_RefracticeIndex_vd2"), "<missing>") << "the Abbe number has one name";

    // Only the headers: no rows. Fewer than two line ends: no table at all.
    const std::string oneLine = "Pos, Name, nF, nd, nC, vd, Description\r\n";
    for (const std::string& answer : {kHead + "->", kHead, oneLine, std::string("")}) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(Read(144, answer.c_str()), 0) << Error();
        EXPECT_EQ(V("SA_MaterialTableCount"), "0");
    }
    // Belongs to the empty answer, the last one of the loop: the table parameter is written even
    // then, as an empty text.
    EXPECT_EQ(V("SA_MaterialTable"), "");

    // A short row misses its next field, named with the row number; the
    // rows before it stay.
    const std::string shortRow = kHead + kRows + "9, \"Water\", 1.337\r\n";
    EXPECT_EQ(Read(144, shortRow.c_str()), ERR_UNKNOWN_SENSOR_ANSWER);
    // Vacuum is row 1, BK7 is row 2 and Water is row 3, because the empty line takes no number.
    // Water has its nF of 1.337, so nd is the first field missing.
    EXPECT_NE(Error().find("Missing parameter SA_RefractiveIndex_nd3 in sensor answer"), std::string::npos) << Error();
    EXPECT_NE(Error().find("SensorQNV894x::InterpretGetMaterialTable"), std::string::npos) << Error();
    EXPECT_EQ(V("SA_MaterialName2"), "BK7, Schott");
    // The count is written only when all rows were read, so its absence marks a table that broke
    // off.
    EXPECT_EQ(V("SA_MaterialTableCount"), "<missing>");
    EXPECT_EQ(Read(144, (kHead + "x, \"A\", 1, 1, 1, 1, \"\"\r\n").c_str()), ERR_UNKNOWN_SENSOR_ANSWER);
    // A position that is no number fails as the first field of row 1.
    EXPECT_NE(Error().find("Missing parameter SA_Pos1 in sensor answer"), std::string::npos) << Error();
    // A description without its closing quote ends with the row.
    EXPECT_EQ(Read(144, (kHead + "1, \"A\", 1, 1, 1, 1, \"open end\r\n").c_str()), 0) << Error();
    // The line end is not part of the description, even without a closing quote.
    EXPECT_EQ(V("SA_Description1"), "open end");
}

}  // namespace
