// Driver logging switched through SensorInstance (fake driver).
#include "NivoraQtTestSupport.h"

#include "NivoraQt/SensorInfo.h"

using NivoraQt::SensorInstance;

namespace {

// Checks which driver calls SensorInstance makes to start, stop and fill the driver's log.
// Enabling goes through the EnableLogging function, whose arguments the fake records as one text,
// while disabling is sent as the command Enable_Logging, so the tests look in two different
// records. The text set with setLogSourceText belongs to the whole process and not to an instance,
// which is why the fixture clears it after each test.
class LoggingTest : public FakeDriverTest {
protected:
    void TearDown() override
    {
        // A name left behind would make the next test's enableLogging write an opening line, and
        // the check for no LogToFile call would then depend on the order of the tests.
        NivoraQt::setLogSourceText(QString());
        FakeDriverTest::TearDown();
    }
};

TEST_F(LoggingTest, NumberedSplitLogsStartFreshEveryOtherLogIsAppended)
{
    struct Row {
        const char* path;
        int split;
        const char* expected;
    } rows[] = {
        {"/tmp/log_%[3].txt", 100000, "enable=1 types=2147483647 levels=2147483647 append=0 flush=0 split=100000"},
        {"/tmp/log_%[3].txt", 0, "enable=1 types=2147483647 levels=2147483647 append=1 flush=0 split=0"},
        {"/tmp/log_%[x].txt", 100000, "enable=1 types=2147483647 levels=2147483647 append=1 flush=0 split=100000"},
        {"/tmp/plain.txt", 5000, "enable=1 types=2147483647 levels=2147483647 append=1 flush=0 split=5000"},
    };
    // Only the first row starts a fresh file (append=0), because it has both a numbered
    // placeholder and a split size. Taking away the split size, or using %[x] or a plain path,
    // gives append=1. The two-argument call passes 2147483647, the largest int, for types and
    // levels.
    for (const Row& row : rows) {
        FakeNivora::reset();
        SensorInstance instance(49, 0);
        ASSERT_EQ(0, instance.enableLogging(QString::fromUtf8(row.path), row.split));
        const auto calls = FakeNivora::calls("EnableLogging");
        ASSERT_EQ(1u, calls.size());
        // The fake keeps the path as the call's name and the remaining arguments as its value.
        EXPECT_EQ(row.path, calls[0].name);
        EXPECT_EQ(row.expected, calls[0].value) << row.path << " " << row.split;
        EXPECT_TRUE(instance.loggingEnabled());
    }
}

TEST_F(LoggingTest, TheProgramsNameOpensTheLogWhenItIsKnown)
{
    SensorInstance quiet(49, 0);
    quiet.enableLogging("/tmp/a.txt", 0);
    EXPECT_TRUE(FakeNivora::calls("LogToFile").empty());

    NivoraQt::setLogSourceText(QStringLiteral("Sorvex  (Rev. 1.2.3)"));
    SensorInstance named(49, 0);
    // The long form takes the levels before the types: 5 and 7 arrive as levels=5 and types=7. The
    // second argument is the split size only in the short form.
    named.enableLogging("/tmp/b.txt", 5, 7, false, true, 0);
    const auto logged = FakeNivora::calls("LogToFile");
    ASSERT_EQ(1u, logged.size());
    EXPECT_EQ("NivoraQt::SensorInstance::enableLogging", logged[0].name);
    EXPECT_EQ("Sorvex  (Rev. 1.2.3)", logged[0].value);
    EXPECT_EQ("enable=1 types=7 levels=5 append=0 flush=1 split=0", FakeNivora::calls("EnableLogging").back().value);
}

TEST_F(LoggingTest, SwitchingOffTwiceAsksTheDriverOnce)
{
    SensorInstance instance(49, 0);
    // The instance remembers whether logging is on and returns 0 without a command when it is not.
    EXPECT_EQ(0, instance.disableLogging()) << "not on: nothing to do";
    instance.enableLogging("/tmp/a.txt", 0);
    EXPECT_EQ(0, instance.disableLogging());
    EXPECT_EQ(0, instance.disableLogging());
    const auto names = FakeNivora::commandNames(instance.handle());
    // Three calls to disableLogging lead to one command: the first comes before logging is on and
    // the third after it is already off. The enabling in between is not counted, as it is no
    // command.
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Enable_Logging"));
    const FakeNivora::Command off = FakeNivora::commands(instance.handle()).back();
    EXPECT_EQ("Enable_Logging", off.name);
    EXPECT_EQ(0, off.intOf("IP_EnableLogging"));
    EXPECT_FALSE(instance.loggingEnabled());
}

TEST_F(LoggingTest, AFailedSwitchIsReportedAndTheFlagStays)
{
    FakeNivora::setEnableLoggingResult(-2, "-2 (ERR_CANNOT_OPEN): Enable_Logging, Log file '/x/y' could not be opened");
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    QString text;
    EXPECT_EQ(-2, instance.enableLogging("/x/y", 0, &text));
    // The flag follows the request and not the driver's result, so loggingEnabled() is no proof
    // that a log file is open.
    EXPECT_TRUE(instance.loggingEnabled());
    EXPECT_EQ(QStringLiteral("-2 (ERR_CANNOT_OPEN): Enable_Logging, Log file '/x/y' could not be opened"), text);
    // One failure reaches the caller by three ways: the returned code, the text parameter and a
    // single errorMessage signal.
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("Enable_Logging"), errors.reports()[0].command);
}

TEST_F(LoggingTest, MirroredLinesArriveAsWritten)
{
    SensorInstance instance(49, 0);
    instance.enableLogging("/tmp/a.txt", 0);
    // The text holds %s and %d to show that it is never used as a printf format, which would
    // replace them or read arguments that do not exist.
    instance.logToDriver(32, QStringLiteral("Sorvex"), QStringLiteral("50%s done %d µ"));
    const auto lines = FakeNivora::instance(instance.handle())->logLines();
    ASSERT_EQ(1u, lines.size());
    // The micro sign arrives as its two UTF-8 bytes C2 B5; a Latin-1 conversion would give the
    // single byte B5.
    EXPECT_EQ("32, Sorvex, 50%s done %d \xC2\xB5", lines[0]);
}

}  // namespace
