// The rules the program's utilities forward to, and the program logger's
// registration point.
#include "NivoraQtTestSupport.h"

#include "NivoraQt/ShellRules.h"

using namespace NivoraQt;

namespace {

// The earliest separator in the line wins, whatever its kind: "# A: 1; B: 2\t C: 3" gives "; "
// although a tab follows later. The blank after the character is part of the match, so "# A: 1,B:
// 2" yields an empty string.
TEST(ShellRules, TheSeparatorThatComesFirst)
{
    struct Row {
        const char* line;
        const char* separator;
    } rows[] = {
        {"# A: 1; B: 2\t C: 3", "; "}, {"# A: 1\t B: 2; C: 3", "\t "}, {"# A: 1, B: 2", ", "},
        {"# A: 1,B: 2", ""},           {"# A: 1; B: 2, C", "; "},      {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QString::fromUtf8(row.separator), detectCsvSeparator(QString::fromUtf8(row.line))) << row.line;
}

// The rows pin the order of precedence by giving competing keys: SA_ControllerName beats SA_Sensor
// (67, not 1), SA_Sensor beats IP_SensorType (1, not 49), and IP_SensorType beats SA_Name (49, not
// 1). Parameters decide where the information yields no type.
TEST(ShellRules, TheTypeOfASensorFromItsInformationThenItsParameters)
{
    struct Row {
        const char* name;
        QVariantMap information;
        QVariantMap parameters;
        int type;
    } rows[] = {
        {"nothing", {}, {}, 0},
        {"controller first", {{"SA_ControllerName", "QNW8940"}, {"SA_Sensor", "PRX4964"}}, {}, 67},
        {"sensor model", {{"SA_Sensor", "PRX4964"}, {"IP_SensorType", 49}}, {}, 1},
        {"type name", {{"IP_SensorTypeName", "KH1606"}}, {}, 80043},
        {"type number", {{"IP_SensorType", 49}, {"SA_Name", "PRX4964"}}, {}, 49},
        {"name last", {{"SA_Name", "PRX4964"}}, {}, 1},
        {"suffixed parameter", {}, {{"IP_SensorType#2", 30}, {"IP_SensorType", 31}}, 30},
        {"plain parameter", {{"SA_X", 1}}, {{"IP_SensorType", 31}}, 31},
        {"parameter name", {}, {{"IP_SensorTypeName#2", "QZ-SF"}}, 2100043},
        {"nothing fits", {{"SA_X", 1}}, {{"IP_SensorTypeName", "unknown"}}, 0},
    };
    // The suffix goes to every row: a key ending in "#2" wins over the plain one (30 over 31), and
    // without it the plain key counts (31).
    for (const Row& row : rows)
        EXPECT_EQ(row.type, getSensorType(row.information, row.parameters, "#2")) << row.name;
}

class ProgramLoggerTest : public FakeDriverTest {
protected:
    void TearDown() override
    {
        // The callbacks capture a local of the test body by reference, so they must not stay
        // registered once the body has ended, even after a failed check.
        registerProgramLogger({});
        FakeDriverTest::TearDown();
    }
};

TEST_F(ProgramLoggerTest, TheLoggerLearnsAndForgetsItsInstance)
{
    SensorInstance* current = nullptr;
    registerProgramLogger({[&](SensorInstance* instance) { current = instance; },
                           [&](SensorInstance* instance) {
                               // Withdrawing the second instance while the first is current must
                               // change nothing, and this comparison ensures it.
                               if (current == instance)
                                   current = nullptr;
                           }});
    // On the heap, so that the test can destroy it while the callbacks are still registered.
    auto* first = new SensorInstance(49, 0);
    SensorInstance second(49, 0);
    setProgramLoggerInstance(first);
    EXPECT_EQ(first, current);
    withdrawFromProgramLogger(&second);
    EXPECT_EQ(first, current) << "another instance withdraws nothing";
    delete first;
    EXPECT_EQ(nullptr, current) << "a destroyed instance is never mirrored into";

    registerProgramLogger({});
    setProgramLoggerInstance(&second);  // nobody registered: nothing happens
}

}  // namespace
