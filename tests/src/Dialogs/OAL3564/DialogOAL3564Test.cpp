// The OAL3564 settings page on the fake driver with the configuration
// description model: its own description installed once, parameters by
// name, the gate before the first reload, shown values that are never
// written back, the sensitivity display, the delay factor, the start-angle
// edit, the dynamic variants, the 500 ms poll with the angle wrap, teach-in,
// the factory reset and a held answer that leaves the window running.
#include "InclinationTestSupport.h"

#include "Dialogs/OAL3564/DialogOAL3564.h"
#include "ui_DialogOAL3564.h"

#include "General/SharedWidgetManager.h"
#include "Support/ConfigDescriptionModel.h"

#include "../../Support/TestWait.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace inclinationtest;
using fixtures::ConfigDescriptionModel;

namespace {

// The rows the sensor answers once the page's description is installed.
std::vector<ConfigDescriptionModel::Parameter> oal3564Rows(bool withGenerator = true)
{
    // Columns run number, name, unit, type, lower limit, upper limit, a column that is "1" in each
    // row, and the current value as text. The limits and values are the start state that the tests
    // below calculate with: FIR-Frequency starts at 1.5 in 0.3 to 4, the measuring range starts at
    // -45 with a width of 90, and the delays are raw counts, not the numbers shown on the page.
    // Changing a value here changes the expected results of several tests.
    std::vector<ConfigDescriptionModel::Parameter> rows = {
        {50100, "FIR-Frequency", "Hz", "float", "0.3", "4", "1", "1.5"},
        {50110, "Fusion-Weight", "%", "float", "0", "100", "1", "20"},
        {50120, "FixedPoint", "", "uint8", "0", "4", "1", "2"},
        {50000, "Mode-Type", "", "uint8", "0", "3", "1", "1"},
        {50030, "Trigger-Type", "", "uint8", "0", "1", "1", "0"},
        {50010, "High-Level", "\xc2\xb0", "float", "-180", "180", "1", "10"},
        {50020, "Low-Level", "\xc2\xb0", "float", "-180", "180", "1", "-10"},
        {50040, "High-Delay", "", "uint16", "0", "65535", "1", "10"},
        {50050, "Low-Delay", "", "uint16", "0", "65535", "1", "5"},
        {50060, "Measure-Range", "\xc2\xb0", "float", "0", "360", "1", "90"},
        {50070, "Measure-Offset", "\xc2\xb0", "float", "-180", "0", "1", "-45"},
        {50080, "TeachInAngle", "\xc2\xb0", "float", "-180", "180", "1", "0"},
        {50090, "Filter-Type", "", "uint16", "16", "32", "1", "16"},
        {2001, "FactoryDefault", "", "uint8", "0", "1", "1", "0"},
        {50130, "ClearDiagnose", "", "uint8", "0", "1", "1", "0"},
        {0, "alpha_korr", "", "float", "-1000", "1000", "1", "12.5"},
    };
    // The page takes this row as the sign that its own description is already in the sensor.
    // Without the row the first reload writes the description; with it nothing is installed.
    if (withGenerator)
        rows.push_back({65535, "Sorvexgen", "", "uint8", "0", "1", "1", "1"});
    return rows;
}

// Builds a page on a freshly reset fake driver. Members are destroyed in reverse order of
// declaration, so the settings folder, the model and the widget manager have to stay declared
// above the managed instance and the page that are built on them.
struct Fixture {
    explicit Fixture(const QString& controller = QStringLiteral("OAL3564S"), bool installed = true)
        : model(oal3564Rows(installed))
    {
        // The order matters: the fake is reset before the model installs itself, and the model
        // answers before an instance or a page exists to ask it.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(
            30043, QVariantMap{{QStringLiteral("SA_ControllerName"), controller}});
        // The page gets raw pointers to the managed instance and the widget manager, so both have
        // to outlive it. The mark is taken after construction, which keeps commands sent while the
        // page was being built out of writes().
        page = std::make_unique<DialogOAL3564>(managed.get(), &widgets);
        mark = commandMark();
    }
    ~Fixture()
    {
        // The page goes first, while the objects it points to still exist and the test clock is
        // still in place.
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    Ui_DialogOAL3564* ui() const { return page->form(); }
    // Shown once, without its poll (tests that poll start it themselves).
    void load()
    {
        // resume() does the reload and starts the poll, and suspend() stops the poll again. Moving
        // the mark afterwards means that a test's counts start at zero after the initial reload.
        page->resume();
        page->suspend();
        mark = commandMark();
    }
    // Name and value of each parameter write since the mark, in the order sent. Tests move the
    // mark forward to look at one step on its own.
    std::vector<std::pair<std::string, std::string>> writes() const { return parameterWritesSince(mark); }

    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model;
    SharedWidgetManager widgets;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<DialogOAL3564> page;
    size_t mark = 0;
};

using Writes = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Checks the text that the page would install, without a reload. Its column order differs from the
// rows the sensor answers: here the unit follows the limits, there it precedes the type.
TEST(OAL3564Description, HoldsTheSixteenLinesWithTheDegreeSignInUtf8)
{
    Fixture f;
    const QString text = f.page->parameterDescription();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Splitting a text that ends in CR LF leaves an empty piece after the last separator, so
    // sixteen lines give seventeen pieces.
    ASSERT_EQ(17, lines.size()) << "sixteen lines, each ended by CR LF";
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(QStringLiteral("50100\tFIR-Frequency\tfloat\t0.3\t4\tHz\t200\t1\t0\t1"), lines.first());
    EXPECT_EQ(QStringLiteral("0\talpha_korr\tfloat\t0\t0\t\t215\t1\t48\t1"), lines.at(15));
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(lines.at(i).isEmpty()) << i;
        // Empty fields count as well: the alpha_korr line has no unit, yet two tabs in a row keep
        // its ten columns in place.
        EXPECT_EQ(10, lines.at(i).split(QLatin1Char('\t')).size()) << lines.at(i).toStdString();
    }
    // The two bytes are the UTF-8 form of the degree sign. Had the source bytes been read as
    // Latin-1, toUtf8() would put further bytes between the tab and this pair, and the search
    // would fail.
    EXPECT_TRUE(text.toUtf8().contains("\t-180\t180\t\xc2\xb0\t201\t1\t4\t1\r\n"));
    // A second call has to give the same text, so building it may not append to or alter anything
    // kept from the first call.
    EXPECT_EQ(text, f.page->parameterDescription());
}

TEST(OAL3564Description, TheFirstReloadInstallsItOnceAndAnInstalledOneIsKept)
{
    Fixture fresh(QStringLiteral("OAL3564S"), false);
    fresh.page->resume();
    fresh.page->suspend();
    const auto written = fresh.model.writtenDescriptions();
    ASSERT_EQ(1u, written.size());
    // The generator row is not part of parameterDescription(); the page appends it on writing.
    // That row is what later reloads look for, so leaving it out would make them install the
    // description again.
    EXPECT_EQ(fresh.page->parameterDescription().toStdString() + "65535\tSorvexgen\tuint8\t0\t1\t\t80\t1\t1\t1\r\n",
              written[0]);
    // Searches from the start of the command log, not from the mark, because the installation
    // happened before load() moves the mark.
    for (const auto& command : commandsSince(0)) {
        if (command.name == "Set_ConfigDescription")
            EXPECT_EQ(1, command.intOf("CP_Persistant"));
    }
    fresh.load();
    fresh.page->resume();
    EXPECT_EQ(1u, fresh.model.writtenDescriptions().size()) << "the second reload finds the generator row";

    Fixture installed;
    installed.load();
    EXPECT_TRUE(installed.model.writtenDescriptions().empty());
    EXPECT_EQ(1.5, installed.ui()->filterSpin->value());
}

// Covers both directions of the gate: an edit made before the sensor's values are known must not
// reach the sensor, and a value that a reload puts into a widget must not be mistaken for an edit.
TEST(OAL3564Page, EditsBeforeTheFirstReloadWriteNothingAndReloadsWriteNothingBack)
{
    Fixture f;
    edit(f.ui()->filterSpin, 2.0);
    f.ui()->ausgangModeBox->setCurrentIndex(2);
    EXPECT_TRUE(f.writes().empty());

    const size_t before = commandMark();
    f.load();
    EXPECT_TRUE(f.page->parametersLoaded());
    const Strings sent = namesSince(before);
    ASSERT_GE(sent.size(), 2u);
    // The set-up comes before the description is read. Only the first two commands are compared,
    // so the reload may send more after them.
    EXPECT_EQ(Strings({"Automatic_Setup", "Get_ConfigDescription"}), Strings(sent.begin(), sent.begin() + 2));
    EXPECT_EQ(1, f.ui()->ausgangModeBox->currentIndex()) << "the sensor's value is shown";
    // A second reload that changes every shown value writes none of them.
    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // Each shown value differs from the one on the page: mode 1 becomes 2, filter 16 becomes
        // 32 and the frequency 1.5 becomes 3. A widget whose change signal still led to a write
        // would therefore show up in writes(). The generator row is included so that the page does
        // not install its description.
        in.setText("SA_ConfigDescription", "50000\tMode-Type\t\tuint8\t0\t3\t1\t2\r\n"
                                           "50090\tFilter-Type\t\tuint16\t16\t32\t1\t32\r\n"
                                           "50100\tFIR-Frequency\tHz\tfloat\t0.3\t4\t1\t3\r\n"
                                           "65535\tSorvexgen\t\tuint8\t0\t1\t1\t1\r\n");
        return 0;
    });
    f.page->resume();
    f.page->suspend();
    EXPECT_EQ(2, f.ui()->ausgangModeBox->currentIndex());
    EXPECT_EQ(1, f.ui()->ausgangFilterCombo->currentIndex());
    EXPECT_EQ(3.0, f.ui()->filterSpin->value());
    EXPECT_TRUE(f.writes().empty());
}

// Garbled texts are skipped: they neither show as 0 nor write anything.
TEST(OAL3564Page, AValueOrLimitThatDoesNotParseIsSkipped)
{
    Fixture f;
    f.load();
    // With the signals blocked, this selection cannot write Filter-Type, so the check for no
    // writes at the end concerns the reload alone.
    f.ui()->ausgangFilterCombo->blockSignals(true);
    f.ui()->ausgangFilterCombo->setCurrentIndex(0);
    f.ui()->ausgangFilterCombo->blockSignals(false);
    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // Three kinds of bad text: a word for a value, a number with an unfinished exponent, and a
        // word for a lower limit. In the last row the value 2.5 is good and is still shown, so a
        // bad limit does not discard the whole row.
        in.setText("SA_ConfigDescription", "50000\tMode-Type\t\tuint8\t0\t3\t1\tx\r\n"
                                           "50090\tFilter-Type\t\tuint16\t16\t32\t1\t1e\r\n"
                                           "50100\tFIR-Frequency\tHz\tfloat\tlow\t4\t1\t2.5\r\n"
                                           "65535\tSorvexgen\t\tuint8\t0\t1\t1\t1\r\n");
        return 0;
    });
    f.page->resume();
    f.page->suspend();
    EXPECT_EQ(1, f.ui()->ausgangModeBox->currentIndex()) << "not item 0";
    EXPECT_EQ(0, f.ui()->ausgangFilterCombo->currentIndex()) << "not the fused signal";
    EXPECT_EQ(2.5, f.ui()->filterSpin->value());
    EXPECT_EQ(0.3, f.ui()->filterSpin->minimum()) << "the range stays as it was";
    EXPECT_TRUE(f.writes().empty());
}

// The sensitivity is the output span divided by the angular width. From -45 to 45 the width is 90,
// so 4 to 20 mA gives 16 / 90 = 0.178 and 0.5 to 4.5 V gives 4 / 90 = 0.044.
TEST(OAL3564Page, TheSensitivityFollowsTheOutputTypeAndTheRange)
{
    Fixture f;
    f.load();
    EXPECT_EQ(-45.0, f.ui()->offsetSpin->value());
    // The sensor stores a start and a width, whereas this box shows the end angle: -45 + 90 = 45.
    EXPECT_EQ(45.0, f.ui()->messbereichSpin->value()) << "the end angle is start plus width";
    EXPECT_EQ(QString("Empfindlichkeit: 0.178 mA/Grad"), f.ui()->label_Empfindlichkeit->text());
    EXPECT_EQ(QString("4mA = -45 Grad"), f.ui()->label_AusgangStart->text());
    EXPECT_EQ(QString("20mA = 45 Grad"), f.ui()->label_AusgangEnde->text());
    EXPECT_FALSE(f.ui()->ausSchaltausgang->isEnabled());

    struct Case {
        int mode;
        const char* sensitivity;
        const char* start;
        const char* end;
        bool rangeEnabled;
        bool switchEnabled;
    };
    // Only mode 1 uses the current output; the other three show volts. The range can be edited in
    // modes 1 and 2, and the switching output in mode 3 only. The order matters: the page starts
    // in mode 1 and each case selects a different index from the one before, since a combo box
    // reports no change when its current index is set again. Ending on mode 1 also shows that
    // disabled fields come back.
    const Case cases[] = {
        {2, "Empfindlichkeit: 0.044 V/Grad", "0.5V = -45 Grad", "4.5V = 45 Grad", true, false},
        {3, "Empfindlichkeit: 0.044 V/Grad", "0.5V = -45 Grad", "4.5V = 45 Grad", false, true},
        {0, "Empfindlichkeit: 0.044 V/Grad", "0.5V = -45 Grad", "4.5V = 45 Grad", false, false},
        {1, "Empfindlichkeit: 0.178 mA/Grad", "4mA = -45 Grad", "20mA = 45 Grad", true, false},
    };
    for (const Case& c : cases) {
        f.ui()->ausgangModeBox->setCurrentIndex(c.mode);
        EXPECT_EQ(QString(c.sensitivity), f.ui()->label_Empfindlichkeit->text()) << c.mode;
        EXPECT_EQ(QString(c.start), f.ui()->label_AusgangStart->text()) << c.mode;
        EXPECT_EQ(QString(c.end), f.ui()->label_AusgangEnde->text()) << c.mode;
        EXPECT_EQ(c.rangeEnabled, f.ui()->offsetSpin->isEnabled()) << c.mode;
        EXPECT_EQ(c.rangeEnabled, f.ui()->label_AusgangEnde->isEnabled()) << c.mode;
        EXPECT_EQ(c.switchEnabled, f.ui()->ausSchaltausgang->isEnabled()) << c.mode;
    }
}

// The delay boxes show four times the raw count: 10 is shown as 40, one step is 4, and the upper
// limit 65535 becomes 262140.
TEST(OAL3564Page, WritesByNameWithTheirEncodings)
{
    Fixture f;
    f.load();
    EXPECT_EQ(40.0, f.ui()->ausVerzogerAnBox->value());
    EXPECT_EQ(4.0, f.ui()->ausVerzogerAnBox->singleStep());
    EXPECT_EQ(QString("High-Delay: [0..262140]"), f.ui()->ausVerzogerAnBox->toolTip());
    EXPECT_EQ(0, f.ui()->ausgangFilterCombo->currentIndex()) << "16 is the low-pass signal";

    // 10 / 4 = 2.5 lies between two counts and is sent as 3.
    edit(f.ui()->ausVerzogerAnBox, 10.0);
    EXPECT_EQ((Writes{{"High-Delay", "3"}}), f.writes()) << "2.5 rounds upwards";
    EXPECT_EQ(1, countSince(f.mark, "Get_ConfigDescription")) << "each write reloads";

    f.mark = commandMark();
    // The combo box index is not what is sent: index 0 stands for 16 and index 1 for 32.
    f.ui()->ausgangFilterCombo->setCurrentIndex(1);
    EXPECT_EQ((Writes{{"Filter-Type", "32"}}), f.writes());

    f.mark = commandMark();
    edit(f.ui()->filterSpin, 2.25);
    EXPECT_EQ((Writes{{"FIR-Frequency", "2.25"}}), f.writes());
    EXPECT_EQ("2.25", f.model.valueOf(50100));
}

// A spin box reports a finished edit on Enter and again on losing the focus, even if nothing was
// typed. The page therefore has to tell a changed value from a repeated report, or each confirmed
// value would be written and reloaded twice.
TEST(OAL3564Page, AValueConfirmedWithEnterIsNotWrittenAgainWhenTheFocusLeaves)
{
    Fixture f;
    f.load();
    QDoubleSpinBox* box = f.ui()->filterSpin;
    // The event is sent straight to the box, so the test does not depend on the window really
    // having the keyboard focus.
    const auto leave = [box]() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    box->selectAll();
    QTest::keyClicks(box, "3");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ((Writes{{"FIR-Frequency", "3"}}), f.writes());
    leave();
    EXPECT_EQ((Writes{{"FIR-Frequency", "3"}}), f.writes()) << "one write per change";
    EXPECT_EQ(1, countSince(f.mark, "Get_ConfigDescription"));

    // Passing through a box writes nothing; the next change is written once.
    f.mark = commandMark();
    leave();
    EXPECT_TRUE(f.writes().empty());
    box->selectAll();
    QTest::keyClicks(box, "2");
    // The reverse order: leaving the box writes the 2, and the Enter that follows must add
    // nothing.
    leave();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ((Writes{{"FIR-Frequency", "2"}}), f.writes());
}

TEST(OAL3564Page, AStartAngleEditWritesTheOffsetThenTheWidthAndReloadsOnce)
{
    Fixture f;
    f.load();
    // Because the sensor stores a width, moving the start alone would move the end as well. The
    // page keeps the end at 45 by also writing 45 - (-30) = 75. A reload between the two writes
    // would combine -30 with the old width of 90 and show an end of 60.
    edit(f.ui()->offsetSpin, -30.0);
    EXPECT_EQ((Writes{{"Measure-Offset", "-30"}, {"Measure-Range", "75"}}), f.writes())
        << "the end angle 45 stays where it was";
    EXPECT_EQ(1, countSince(f.mark, "Get_ConfigDescription"));
    EXPECT_EQ(-30.0, f.ui()->offsetSpin->value());
    EXPECT_EQ(45.0, f.ui()->messbereichSpin->value());
}

TEST(OAL3564Page, OnlyTheDynamicControllerNamesShowTheSecondSignal)
{
    const struct {
        const char* controller;
        // The lower-case name is there to show that the comparison is case-sensitive.
        bool dynamic;
    } cases[] = {{"OAL3564D", true}, {"EVTIS466_DYN_B", true}, {"oal3564d", false}, {"OAL3564S", false}};
    for (const auto& c : cases) {
        Fixture f(QString::fromLatin1(c.controller));
        // isVisible() is false for any widget whose parent is not shown, so without this call the
        // dynamic cases would fail and the others would prove nothing.
        f.page->show();
        f.load();
        EXPECT_EQ(c.dynamic, f.ui()->groupFilterConfig->isVisible()) << c.controller;
        EXPECT_EQ(c.dynamic, f.ui()->ausgangFilterCombo->isVisible()) << c.controller;
        EXPECT_EQ(c.dynamic, f.ui()->ausgangFilterLabel->isVisible()) << c.controller;
        EXPECT_FALSE(f.ui()->groupWerkseinstellungen->isVisible()) << c.controller;
    }
}

TEST(OAL3564Page, TheAngleWrapsIntoTheTeachInRangeByOneStep)
{
    const struct {
        double angle, minimum, maximum, shown;
    } cases[] = {
        {190, -180, 180, -170}, {-200, -180, 180, 160}, {540, -180, 180, 180}, {1e12, -180, 180, -80},
        {30, -180, 180, 30},    {250, 10, 10, 250},     {250, 20, 10, 250},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.shown, DialogOAL3564::wrapIntoRange(c.angle, c.minimum, c.maximum)) << c.angle;
}

TEST(OAL3564Page, ThePollShowsTheValueAndTheWrappedAngleWhileShown)
{
    Fixture f;
    f.page->resume();
    EXPECT_TRUE(f.page->isPolling());
    auto instance = FakeNivora::instance(f.managed->sensorInstance()->handle());
    // Only the first of the two values is displayed, with three decimals: 2.71828 becomes 2.718.
    instance->pushValues({2.71828, 9.0}, 1.0);
    // The angle the sensor reports on each read.
    std::string angle = "190";
    // Answers the angle only when it is asked for under this name, so a poll reading another
    // parameter would fail and the wait below would run out.
    FakeNivora::onCommand("Get_ConfigParameter", [&angle](FakeNivora::Instance& in) {
        if (in.value("SP_ParameterName").text() != "alpha_korr")
            return in.fail(-4, "Unknown parameter");
        in.setText("SA_Value", angle);
        return 0;
    });
    // The poll is driven by the event loop, so the wait has to process events itself. 190 lies
    // outside the TeachInAngle limits of -180 to 180 and is shown as 190 - 360 = -170.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return f.ui()->messwertValue->text() == QString("-170.000");
        },
        kWaitLimitMs, 5));
    EXPECT_EQ(QString("2.718"), f.ui()->messwertScaled->text());
    EXPECT_DOUBLE_EQ(-170.0, f.page->currentAngle());

    // Teach-in writes the angle as the zero, then reloads.
    f.page->suspend();
    EXPECT_FALSE(f.page->isPolling());
    f.mark = commandMark();
    // The wrapped angle is written, not the raw 190, which would lie above the parameter's upper
    // limit.
    f.ui()->takeAsGrundwinkel->click();
    EXPECT_EQ((Writes{{"TeachInAngle", "-170"}}), f.writes());
    EXPECT_EQ(1, countSince(f.mark, "Get_ConfigDescription"));
    EXPECT_EQ(QString("-170.000"), f.ui()->grundwinkelBox->text());

    f.mark = commandMark();
    // Long enough for two poll periods, so a timer that was still running would be noticed.
    QTest::qWait(1200);
    EXPECT_EQ(0, countSince(f.mark, "Get_ConfigParameter")) << "no poll after suspend";
}

TEST(OAL3564Page, WithEqualLimitsTheAngleIsShownUnwrapped)
{
    Fixture f;
    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // Limits of 0 and 0 leave no width to wrap by, so 725.5 has to appear as it is, apart from
        // the three decimals.
        in.setText("SA_ConfigDescription", "50080\tTeachInAngle\t\tfloat\t0\t0\t1\t0\r\n"
                                           "65535\tSorvexgen\t\tuint8\t0\t1\t1\t1\r\n");
        return 0;
    });
    FakeNivora::onCommand("Get_ConfigParameter", [](FakeNivora::Instance& in) {
        in.setText("SA_Value", "725.5");
        return 0;
    });
    f.page->resume();
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return f.ui()->messwertValue->text() == QString("725.500");
        },
        kWaitLimitMs, 5));
    f.page->suspend();
}

// After writing the flag, doReset() reads it back until it is 0 and gives up after fifteen reads.
// A refused read uses up one attempt just like a flag that is still 1, so a sensor that never
// answers cannot keep the loop going.
TEST(OAL3564Page, AResetThatKeepsItsFlagFailsAfterFifteenReads)
{
    struct Case {
        const char* name;
        std::vector<std::string> flags;  // "" refuses the read
        int reads;
        const char* status;
        int type;
    };
    const Case cases[] = {
        {"stays one", std::vector<std::string>(15, "1"), 15, "$FailedReset$", LogError},
        {"never read", std::vector<std::string>(15, ""), 15, "$FailedReset$", LogError},
        {"clears", {"1", "1", "0"}, 3, "$SuccessReset$", LogInfo},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.load();
        // The counter is shared and the flags are copied because the handler is stored in the fake
        // and must not refer to locals of this loop pass.
        auto reads = std::make_shared<int>(0);
        const auto flags = c.flags;
        FakeNivora::onCommand("Get_ConfigParameter", [reads, flags](FakeNivora::Instance& in) {
            const size_t at = size_t((*reads)++);
            // Reads beyond the list still answer 1, so a loop that went past its limit would raise
            // the count rather than end early on a cleared flag.
            const std::string flag = at < flags.size() ? flags[at] : "1";
            if (flag.empty())
                return in.fail(-4, "No answer");
            in.setText("SA_Value", flag);
            return 0;
        });
        f.page->doReset();
        EXPECT_EQ(c.reads, *reads) << c.name;
        EXPECT_EQ(QString(c.status), StatusBar::instance()->statusText()) << c.name;
        EXPECT_EQ(c.type, StatusBar::instance()->currentMessageType()) << c.name;
        EXPECT_EQ((Writes{{"FactoryDefault", "1"}}), f.writes()) << c.name;
        // Reload after the write, the description again, the final reload.
        EXPECT_EQ(3, countSince(f.mark, "Get_ConfigDescription")) << c.name;
        EXPECT_EQ(2, countSince(f.mark, "Automatic_Setup")) << c.name;
    }
}

TEST(OAL3564Page, AFailedAngleReadInstallsTheDescription)
{
    // The sensor starts without the generator row and refuses description writes, so the attempt
    // made by the reload leaves the description uninstalled.
    Fixture f(QStringLiteral("OAL3564S"), false);
    f.model.refuseDescriptionWrites(true);
    f.page->resume();
    FakeNivora::onCommand("Get_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "Unknown"); });
    // The mark is set after resume() so that the attempt made by the reload does not count. What
    // the wait sees is a new attempt, made after an angle read has failed.
    f.mark = commandMark();
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return countSince(f.mark, "Set_ConfigDescription") >= 1;
        },
        kWaitLimitMs, 5));
    f.page->suspend();
    EXPECT_TRUE(f.ui()->messwertValue->text().isEmpty());
}

// The sensor takes 2 s to answer the angle: a 50 ms timer of the window
// keeps ticking meanwhile.
TEST(OAL3564Page, AnAngleHeldTwoSecondsKeepsTheWindowTicking)
{
    Fixture f;
    f.load();
    HeldAnswer held;
    FakeNivora::onCommand("Get_ConfigParameter", [&held](FakeNivora::Instance& in) {
        // Only the first read is held, since a tick count below zero means that no hold has
        // happened yet. Later reads answer at once and let the wait below finish.
        if (held.ticksDuringHold < 0)
            held.hold();
        in.setText("SA_Value", "5");
        return 0;
    });
    // The timer has to run before the poll starts; otherwise the hold could begin with nothing
    // ticking. If the page waited for the answer on the window's own thread, the timer could not
    // fire during the hold.
    held.timer.start(50);
    f.page->resume();
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return f.ui()->messwertValue->text() == QString("5.000");
        },
        kWaitLimitMs, 5));
    f.page->suspend();
    held.timer.stop();
    // About 40 ticks on an idle machine; five leave room for a loaded one.
    EXPECT_GE(held.ticksDuringHold.load(), 5);
}

TEST(OAL3564Page, HelpShowsOnHoverAndRetranslationKeepsTheSelections)
{
    Fixture f;
    f.load();
    EXPECT_EQ(QString("FIR-Frequency: [0.3..4]"), f.ui()->filterSpin->toolTip());
    // The hover events are made by hand, so the result does not depend on where the real mouse
    // pointer is.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->filterSpin, &enter);
    EXPECT_EQ(QString("filterSpin_HELP"), f.ui()->helpText->text());
    EXPECT_EQ(QString("filterSpin_HELP"), f.ui()->filterSpin->toolTip()) << "the help replaces the range";
    QHoverEvent leave(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->filterSpin, &leave);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    EXPECT_EQ(13, f.page->helpList().size());

    // Blocking the signals changes the selection without a write or a reload, so the sensor still
    // has mode 1 and the sensitivity label still has its old text. The volts expected below can
    // then only come from retranslate() working from the selected index, and the empty command
    // list shows that it did not ask the sensor.
    f.ui()->ausgangModeBox->blockSignals(true);
    f.ui()->ausgangModeBox->setCurrentIndex(2);
    f.ui()->ausgangModeBox->blockSignals(false);
    f.mark = commandMark();
    f.page->retranslate();
    EXPECT_EQ(2, f.ui()->ausgangModeBox->currentIndex());
    EXPECT_EQ(QString("$VoltageOut$"), f.ui()->ausgangModeBox->itemText(2));
    EXPECT_EQ(QString("Empfindlichkeit: 0.044 V/Grad"), f.ui()->label_Empfindlichkeit->text());
    EXPECT_TRUE(namesSince(f.mark).empty());
}

TEST(OAL3564Page, ThePageRendersItsTextsInsideTheirWidgets)
{
    // The texts are loaded before the page is built and stay loaded until it is gone.
    rangefindertest::EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    // The dynamic variant shows the second-signal group as well, so its texts are part of the fit
    // check too.
    Fixture f(QStringLiteral("OAL3564D"));
    f.page->retranslate();
    f.load();
    const QImage image = rangefindertest::renderPage(f.page.get(), QSize(986, 700), "DialogOAL3564");
    EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << "white page background";
    sidebartest::expectTextsInside(f.page.get());
    EXPECT_EQ(QString("Settings"), f.page->title());
}
