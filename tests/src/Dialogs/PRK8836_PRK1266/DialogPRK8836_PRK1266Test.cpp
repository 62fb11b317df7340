// The PRK8836/PRK1266 settings page: its form, one changed parameter per
// update and the read-back after a refusal, the bulk read shown without
// echo, the hold-last-value pair, the enabling rules of the outputs and the
// trigger, the buttons that always send, the model and firmware variants,
// the temperature timer, the factory reset and the main window's trigger
// answer.
#include "RangefinderTestSupport.h"

#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "ui_DialogPRK8836_PRK1266.h"

#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace rangefindertest;

namespace {

using Strings = std::vector<std::string>;

// The value is static and outlives each fixture, so the clock runs on from test to test. The first
// call gives 1000000000, the second 2000000000, and two readings are never equal.
qint64 spacedClock()
{
    static qint64 now = 0;
    return now += 1000000000;
}

// Builds a settings page over the scripted sensor driver. The fake's command log and answers are
// shared by the whole program, so one fixture must be gone before the next is made; tests that
// loop over cases build a new one in each pass.
struct PageFixture {
    explicit PageFixture(int type = 60, const QString& firmware = QString())
    {
        // Reset comes before anything can send. Answers scripted by an earlier test would
        // otherwise still apply, and a test that reads the log from index 0 would find foreign
        // commands in it.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        auto* wrapper = new NivoraQt::SensorInstance(type);
        managed = std::make_unique<PageManagedInstance>(wrapper);
        // The version has to be stored before the page is built, because tests check the choice of
        // widgets straight after construction. An empty string stores nothing, which stands for a
        // sensor of unknown firmware.
        if (!firmware.isEmpty())
            wrapper->storeInformationText(QStringLiteral("SA_Softwareversion=\"%1\"").arg(firmware), 1);
        // Scripted ahead of the page, so that a temperature is there for the first read. Tests
        // replace this answer later by registering another one for the same command.
        answer("Get_Temperature", "SA_Temperature", 23.45678);
        page = std::make_unique<DialogPRK8836_PRK1266>(managed.get(), &widgets);
        // Taken last, so commands sent while the page is being built do not count in sent().
        mark = FakeNivora::commands().size();
    }
    // The body of the destructor runs before the members go, so the test clock is already taken
    // out when the page is destroyed.
    ~PageFixture() { StatusBar::setClockForTesting(nullptr); }
    // The handler runs long after this function has returned, so it holds copies of the name and
    // the value. Its result 0 reports success to the page.
    static void answer(const std::string& command, const std::string& name, double value)
    {
        FakeNivora::onCommand(command, [name, value](FakeNivora::Instance& in) {
            in.setDouble(name, value);
            return 0;
        });
    }
    static void answerInt(const std::string& command, const std::string& name, int value)
    {
        FakeNivora::onCommand(command, [name, value](FakeNivora::Instance& in) {
            in.setInt(name, value);
            return 0;
        });
    }
    // A refused command still enters the log, so tests can see the attempt as well as the read
    // that follows it.
    static void refuse(const std::string& command)
    {
        FakeNivora::onCommand(command, [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    }
    Ui_DialogPRK8836_PRK1266* ui() const { return page->form(); }
    // Shows the page and then moves the mark past the reads this causes, so a test sees just its
    // own commands. Tests about those reads call page->resume() themselves and leave the mark
    // alone.
    void resume()
    {
        page->resume();
        mark = FakeNivora::commands().size();
    }
    // Imitates an edit by the user. Qt emits editingFinished for Enter or a loss of focus, not for
    // setValue, so it is emitted by hand. The box must be a QDoubleSpinBox or a QSpinBox; for the
    // latter the value is cut to an integer, 12.5 becoming 12.
    void edit(QAbstractSpinBox* box, double value)
    {
        if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
            d->setValue(value);
        else
            qobject_cast<QSpinBox*>(box)->setValue(int(value));
        emit box->editingFinished();
    }
    // Reading does not move the mark, so a second call returns the earlier names again with the
    // new ones behind them.
    Strings sent() const { return namesSince(mark); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // page goes before the managed instance and the widget manager whose pointers it was given,
    // and the settings folder outlasts them all.
    sidebartest::ScopedSettingsFolder settingsFolder;
    SharedWidgetManager widgets;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogPRK8836_PRK1266> page;
    // Index into the fake's command log from which sent() counts. Tests set it again before each
    // step they want to look at alone.
    size_t mark = 0;
};

}  // namespace

// Works on the bare form without the page class, so what is checked here comes from the form alone
// and no sensor is involved.
TEST(PRK8836Form, SetupBuildsTheItemsRangesAndStartValues)
{
    QWidget page;
    Ui_DialogPRK8836_PRK1266 form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogPRK8836_PRK1266"), page.objectName());
    EXPECT_EQ(QSize(900, 518), page.size());
    EXPECT_EQ(QString("NONE"), form.measurementHoldLastValue_Combo->currentText());
    EXPECT_EQ(QString("HIGH"), form.triggerLevel_Combo->currentText());
    EXPECT_EQ(QString("INPUT"), form.triggerMoment_Combo->currentText());
    EXPECT_EQ(QString("NPN"), form.digOutLevel_Switch3_Combo->currentText());
    EXPECT_EQ(4, form.digOutLevel_Switch1_Combo->count());
    EXPECT_FALSE(form.measurementModeAuto_radio->isChecked());
    EXPECT_EQ(2147483645, form.measurementHoldLastValidValue_Spin->maximum());
    EXPECT_EQ(2147483647, form.triggerCount_Spin->maximum());
    EXPECT_EQ(10000, form.digOutErrorHold_Spin->maximum());
    EXPECT_EQ(1, form.digOutErrorHold_Spin->value());
    EXPECT_EQ(2, form.doubleSpinBoxMasterValue->decimals());
    EXPECT_EQ(1, form.measurementROImax_Spin->decimals());
    EXPECT_EQ(0.0, form.digOutHysteresis_Switch2_Spin->minimum());
    // A spin box clamps what it is given: -200000 lies below the minimum and becomes -150000.
    form.measurementROImin_Spin->setValue(-200000.0);
    EXPECT_EQ(-150000.0, form.measurementROImin_Spin->value());
    EXPECT_EQ(QString("Limit compare to  "), form.digOutCompareTo_Label->text());
    EXPECT_TRUE(form.storePersistent_Button->isDefault());

    // Retranslating the form puts the trigger level back on its first item and empties the help
    // text, while the MFI choice stays. A page that changes language must therefore restore the
    // level itself, which a later test checks.
    form.triggerLevel_Combo->setCurrentIndex(1);
    form.MFIFunc_Combo->setCurrentIndex(2);
    form.helpText->setText("help");
    form.retranslateUi(&page);
    EXPECT_EQ(0, form.triggerLevel_Combo->currentIndex());
    EXPECT_EQ(2, form.MFIFunc_Combo->currentIndex());
    EXPECT_TRUE(form.helpText->text().isEmpty());
}

TEST(PRK8836Page, TheBulkReadIsShownWithoutEchoAndEnablesByTheReadValues)
{
    PageFixture f;
    // Values are matched to controls by name, and SA_Unknown stands for one without a control,
    // which must not disturb the others. Mode 2 with compare 0 on output 3 means LIMIT against
    // LOWER, so just the lower limit can be edited.
    FakeNivora::onCommand("Get_AllParameters", [](FakeNivora::Instance& in) {
        in.setInt("SA_ErrorOutput3", 2);
        in.setInt("SA_ErrorLimitCompOp3", 0);
        in.setDouble("SA_ROIEnd", 100.0);
        in.setInt("SA_MultiFunctionInputMode", 2);
        in.setInt("SA_TriggerMode", 1);
        in.setInt("SA_TriggerLevel", 1);
        in.setInt("SA_Unknown", 4);
        return 0;
    });
    PageFixture::answerInt("Get_HoldLastValid", "SA_HoldLastValid", 5);
    // Preset 2 selects the accurate radio button, and master action 0 leaves the reset button
    // disabled.
    PageFixture::answerInt("Get_MeasurePresetMode", "SA_PresetMode", 2);
    PageFixture::answerInt("Get_Master", "SA_MasterAction", 0);
    f.page->resume();
    // Compares the whole list, so the order of the reads counts too, and a control that echoed its
    // new value to the sensor would show up as an extra entry.
    EXPECT_EQ(
        (Strings{"Get_AllParameters", "Get_MeasurePresetMode", "Get_Temperature", "Get_HoldLastValid", "Get_Master"}),
        f.sent())
        << "no Update_ and no Set_ on the first showing";
    EXPECT_EQ(1, commandsSince(f.mark).front().intOf("SP_Additional"));
    EXPECT_EQ(2, f.ui()->digOutSwitchingMode_Switch3_Combo->currentIndex());
    EXPECT_FALSE(f.ui()->digOutLimitMax_Switch3_Spin->isEnabled()) << "LIMIT against LOWER";
    EXPECT_TRUE(f.ui()->digOutLimitMin_Switch3_Spin->isEnabled());
    EXPECT_EQ(100.0, f.ui()->measurementROImax_Spin->value());
    EXPECT_EQ(1, f.ui()->triggerLevel_Combo->currentIndex());
    EXPECT_TRUE(f.ui()->triggerCount_Spin->isEnabled()) << "TRIGGER and EDGE";
    EXPECT_EQ(QString("COUNT"), f.ui()->measurementHoldLastValue_Combo->currentText());
    EXPECT_EQ(5, f.ui()->measurementHoldLastValidValue_Spin->value());
    EXPECT_TRUE(f.ui()->measurementHoldLastValidValue_Spin->isEnabled());
    EXPECT_TRUE(f.ui()->measurementModeAccurate_radio->isChecked());
    EXPECT_FALSE(f.ui()->pushButtonMasterReset->isEnabled());
    // The label rounds to three decimals: 23.45678 is shown as 23.457.
    EXPECT_EQ(QString("23.457"), f.ui()->temperatureDisplayLabel->text());
}

TEST(PRK8836Page, TheHoldPairFollowsTheSensorAndAFailedReadLeavesIt)
{
    struct Case {
        const char* name;
        int answer;
        bool answered;
        const char* shown;
        bool countEnabled;
    };
    // The sensor keeps the pair in one number: -1 is NONE, 0 is INFINITE and a positive number is
    // the count. In the last row the 0 is never sent; it just makes the check of the count below
    // expect the old value.
    const Case cases[] = {
        {"none", -1, true, "NONE", false},
        {"infinite", 0, true, "INFINITE", false},
        {"count", 5, true, "COUNT", true},
        {"failed read", 0, false, "INFINITE", false},
    };
    for (const Case& c : cases) {
        PageFixture f;
        {
            // What the page showed before.
            const QSignalBlocker blocker(f.ui()->measurementHoldLastValue_Combo);
            // Index 1 is INFINITE and 9 is a count no case answers, so a value left alone can be
            // told from one that was read. With the signals blocked, the page does not take this
            // preparation for a user's choice.
            f.ui()->measurementHoldLastValue_Combo->setCurrentIndex(1);
            f.ui()->measurementHoldLastValidValue_Spin->setEnabled(false);
            f.ui()->measurementHoldLastValidValue_Spin->setValue(9);
        }
        if (c.answered)
            PageFixture::answerInt("Get_HoldLastValid", "SA_HoldLastValid", c.answer);
        else
            PageFixture::refuse("Get_HoldLastValid");
        f.page->resume();
        for (const auto& name : f.sent())
            EXPECT_TRUE(name.rfind("Get_", 0) == 0) << c.name << ": " << name << " was sent";
        EXPECT_EQ(QString(c.shown), f.ui()->measurementHoldLastValue_Combo->currentText()) << c.name;
        EXPECT_EQ(c.countEnabled, f.ui()->measurementHoldLastValidValue_Spin->isEnabled()) << c.name;
        // Just a positive answer reaches the count box. For -1, for 0 and for the failed read it
        // keeps the 9, while the answer 5 replaces it.
        EXPECT_EQ(c.answer > 0 ? c.answer : 9, f.ui()->measurementHoldLastValidValue_Spin->value()) << c.name;
    }
}

TEST(PRK8836Page, HoldChoicesSendTheirValueAndACountEditSendsBothForms)
{
    PageFixture f;
    f.resume();
    // Prepares the count that the COUNT choice has to send. The mark is set anew in the loop, so
    // nothing caused here is counted.
    f.ui()->measurementHoldLastValidValue_Spin->setValue(7);
    // Each index differs from the one shown before it, since a combo box signals a change and not
    // a repeated choice. Index 1 sends 0, index 0 sends -1 and index 2 sends the 7 from the count
    // box.
    const struct {
        int index;
        int sent;
        bool countEnabled;
    } choices[] = {{1, 0, false}, {0, -1, false}, {2, 7, true}};
    for (const auto& choice : choices) {
        f.mark = FakeNivora::commands().size();
        f.ui()->measurementHoldLastValue_Combo->setCurrentIndex(choice.index);
        const auto sent = commandsSince(f.mark);
        ASSERT_EQ(1u, sent.size()) << choice.index;
        EXPECT_EQ("Set_HoldLastValid", sent[0].name);
        EXPECT_EQ(choice.sent, sent[0].intOf("SP_HoldLastValid"));
        EXPECT_EQ(choice.countEnabled, f.ui()->measurementHoldLastValidValue_Spin->isEnabled());
    }
    f.mark = FakeNivora::commands().size();
    // Editing the count sends the Set_ form first and the Update_ form second, both with the new
    // number.
    f.edit(f.ui()->measurementHoldLastValidValue_Spin, 5);
    const auto sent = commandsSince(f.mark);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("Set_HoldLastValid", sent[0].name);
    EXPECT_EQ("Update_HoldLastValid", sent[1].name);
    EXPECT_EQ(5, sent[0].intOf("SP_HoldLastValid"));
    EXPECT_EQ(5, sent[1].intOf("SP_HoldLastValid"));
}

TEST(PRK8836Page, TheTriggerCountShowsAndTakesInfiniteForItsMaximum)
{
    PageFixture f;
    FakeNivora::onCommand("Get_AllParameters", [](FakeNivora::Instance& in) {
        in.setInt("SA_TriggerCount", 2147483647);
        return 0;
    });
    f.resume();
    QSpinBox* count = f.ui()->triggerCount_Spin;
    EXPECT_EQ(QString("INFINITE"), count->text()) << "the sensor's answer INFINITE";
    EXPECT_EQ(Strings{}, f.sent());

    // Typed by the user, in any case; numbers stay numbers.
    const struct {
        // Each row changes the value, as an unchanged one would send nothing. The last row is one
        // below the maximum and must stay a number, so the word belongs to 2147483647 alone.
        const char* typed;
        int value;
        const char* shown;
    } cases[] = {{"500", 500, "500"}, {"infinite", 2147483647, "INFINITE"}, {"2147483646", 2147483646, "2147483646"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The trigger rules may have disabled the box, and a disabled widget takes no key presses.
        // Selecting all makes the typed text replace the old one instead of adding to it.
        count->setEnabled(true);
        count->selectAll();
        f.mark = FakeNivora::commands().size();
        QTest::keyClicks(count, c.typed);
        QTest::keyClick(count, Qt::Key_Return);
        EXPECT_EQ(c.value, count->value());
        EXPECT_EQ(QString(c.shown), count->text());
        const auto sent = commandsSince(f.mark);
        // One command for the whole entry: the single key presses send nothing, and Return does.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.value, sent[0].intOf("SP_TriggerCount"));
    }
}

TEST(PRK8836Page, AnEditSendsOneParameterAndARefusalShowsTheSensorsValue)
{
    PageFixture f;
    f.resume();
    f.edit(f.ui()->measurementROImin_Spin, 12.5);
    auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Update_ROI", sent[0].name);
    // The full parameter map is compared, which proves that the end of the ROI is not sent along.
    // The expected text comes from the fake's own formatting of 12.5.
    EXPECT_EQ((std::map<std::string, std::string>{{"SP_ROIStart", FakeNivora::Value::ofDouble(12.5).text()}}),
              sentParameters(sent[0]));

    f.mark = FakeNivora::commands().size();
    // The mode change sends a command of its own, so the comparison is the second entry.
    f.ui()->digOutSwitchingMode_Switch2_Combo->setCurrentIndex(2);
    f.ui()->digOutCompareTo_Switch2_Combo->setCurrentIndex(2);
    sent = commandsSince(f.mark);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("Update_ErrorLimitCompOp2", sent[1].name);
    EXPECT_EQ(2, sent[1].intOf("SP_ErrorLimitCompOp2"));

    // The write is refused and the page asks the sensor, which answers 80. The box then shows 80
    // and not the 95 that was typed.
    PageFixture::refuse("Update_ErrorLimitValues1");
    PageFixture::answer("Get_ErrorLimitValues1", "SA_UpperLimit1", 80.0);
    f.mark = FakeNivora::commands().size();
    f.edit(f.ui()->digOutLimitMax_Switch1_Spin, 95.0);
    EXPECT_EQ((Strings{"Update_ErrorLimitValues1", "Get_ErrorLimitValues1"}), f.sent());
    EXPECT_EQ(80.0, f.ui()->digOutLimitMax_Switch1_Spin->value());
    // Neither written nor read back: the control shows again what the
    // sensor last showed, not a value the sensor does not hold.
    PageFixture::refuse("Get_ErrorLimitValues1");
    f.edit(f.ui()->digOutLimitMax_Switch1_Spin, 96.0);
    EXPECT_EQ(80.0, f.ui()->digOutLimitMax_Switch1_Spin->value());
    // The box holds 80 again, equal to the last known value, so finishing the edit once more must
    // not write.
    f.mark = FakeNivora::commands().size();
    emit f.ui()->digOutLimitMax_Switch1_Spin->editingFinished();
    EXPECT_EQ(Strings{}, f.sent()) << "the value put back is no new edit";
}

// The switching output's type after a failed write: the type the sensor
// showed comes back, and with it the state of the dependent controls.
TEST(PRK8836Page, AFailedWriteWithoutReadBackPutsBackTheSensorsChoice)
{
    PageFixture f;
    // The read gives the page its known state: type PNP, and mode 0, in which the comparison is
    // disabled.
    FakeNivora::onCommand("Get_AllParameters", [](FakeNivora::Instance& in) {
        in.setInt("SA_ErrorLevelOut1", 1);
        in.setInt("SA_ErrorOutput1", 0);
        return 0;
    });
    f.resume();
    QComboBox* level = f.ui()->digOutLevel_Switch1_Combo;
    ASSERT_EQ(QString("PNP"), level->currentText());
    PageFixture::refuse("Update_ErrorLevelOut1");
    PageFixture::refuse("Get_ErrorLevelOut1");
    level->setCurrentIndex(0);
    // Exactly two commands: putting PNP back into the combo box must not count as a choice, or a
    // further write would follow.
    EXPECT_EQ((Strings{"Update_ErrorLevelOut1", "Get_ErrorLevelOut1"}), f.sent());
    EXPECT_EQ(QString("PNP"), level->currentText());

    // A write that went through is what a later refusal returns to.
    FakeNivora::onCommand("Update_ErrorLevelOut1", [](FakeNivora::Instance&) { return 0; });
    // This write succeeds while the read stays refused, so the page can know index 2 from its own
    // write alone. The refusal after it has to return there and not to the PNP of the first read.
    level->setCurrentIndex(2);
    PageFixture::refuse("Update_ErrorLevelOut1");
    level->setCurrentIndex(0);
    EXPECT_EQ(2, level->currentIndex());

    QComboBox* mode = f.ui()->digOutSwitchingMode_Switch1_Combo;
    PageFixture::refuse("Update_ErrorOutput1");
    PageFixture::refuse("Get_ErrorOutput1");
    // Mode 2 would enable the comparison. Putting mode 0 back must run the enabling rule again, or
    // the comparison would stay open for a mode that is not shown.
    mode->setCurrentIndex(2);
    EXPECT_EQ(0, mode->currentIndex());
    EXPECT_FALSE(f.ui()->digOutCompareTo_Switch1_Combo->isEnabled()) << "enabled by the mode shown";
}

TEST(PRK8836Page, AnEditFinishedTwiceWritesOnce)
{
    // Enter finishes an edit and the focus leaving finishes it again.
    PageFixture f;
    f.resume();
    // One box of each kind, double and integer. The value 20 differs from what they show at the
    // start, so the first edit really is a change.
    QAbstractSpinBox* boxes[] = {f.ui()->analogOutScaleUpper_Spin, f.ui()->digOutErrorHold_Spin};
    for (QAbstractSpinBox* box : boxes) {
        f.mark = FakeNivora::commands().size();
        f.edit(box, 20);
        emit box->editingFinished();
        EXPECT_EQ(1u, commandsSince(f.mark).size()) << box->objectName().toStdString();
        f.edit(box, 30);
        // The mark has not moved, so 2 is the total: one write for 20 and one for 30.
        EXPECT_EQ(2u, commandsSince(f.mark).size()) << box->objectName().toStdString();
    }
}

TEST(PRK8836Page, SwitchingOutputAndTriggerRules)
{
    PageFixture f;
    struct Output {
        int mode, compare;
        bool compareOn, hysteresisOn, maxOn, minOn;
    };
    // Mode 0 leaves just the output type open. Mode 1 adds comparison and hysteresis. Mode 2 adds
    // the limits as well: compare 0 opens the minimum, 1 the maximum and 2 both.
    const Output outputs[] = {
        {0, 2, false, false, false, false}, {1, 2, true, true, false, false}, {2, 0, true, true, false, true},
        {2, 1, true, true, true, false},    {2, 2, true, true, true, true},
    };
    for (const Output& o : outputs) {
        f.ui()->digOutSwitchingMode_Switch2_Combo->setCurrentIndex(o.mode);
        f.ui()->digOutCompareTo_Switch2_Combo->setCurrentIndex(o.compare);
        const std::string name = std::to_string(o.mode) + "/" + std::to_string(o.compare);
        EXPECT_EQ(o.compareOn, f.ui()->digOutCompareTo_Switch2_Combo->isEnabled()) << name;
        EXPECT_EQ(o.hysteresisOn, f.ui()->digOutHysteresis_Switch2_Spin->isEnabled()) << name;
        EXPECT_EQ(o.maxOn, f.ui()->digOutLimitMax_Switch2_Spin->isEnabled()) << name;
        EXPECT_EQ(o.minOn, f.ui()->digOutLimitMin_Switch2_Spin->isEnabled()) << name;
        EXPECT_TRUE(f.ui()->digOutLevel_Switch2_Combo->isEnabled()) << name;
    }
    struct Trigger {
        int mfi, mode;
        bool level, moment, count;
    };
    // Level and moment need MFI index 2 together with mode 1 or 2. The count needs MFI index 2
    // with mode 1, and is also open in mode 3 at MFI index 0. The last row shows that mode 1 alone
    // opens nothing.
    const Trigger triggers[] = {
        {2, 1, true, true, true},    {2, 2, true, true, false},   {0, 3, false, false, true},
        {2, 0, false, false, false}, {1, 1, false, false, false},
    };
    for (const Trigger& t : triggers) {
        f.ui()->MFIFunc_Combo->setCurrentIndex(t.mfi);
        f.ui()->triggerMode_Combo->setCurrentIndex(t.mode);
        const std::string name = std::to_string(t.mfi) + "/" + std::to_string(t.mode);
        EXPECT_EQ(t.level, f.ui()->triggerLevel_Combo->isEnabled()) << name;
        EXPECT_EQ(t.moment, f.ui()->triggerMoment_Combo->isEnabled()) << name;
        EXPECT_EQ(t.count, f.ui()->triggerCount_Spin->isEnabled()) << name;
    }
}

TEST(PRK8836Page, LaserStoreAndMasterButtonsSendAlsoWhileHidden)
{
    PageFixture f;
    f.resume();
    f.page->suspend();
    f.mark = FakeNivora::commands().size();
    // Parameter edits are held back by the suspended page, unlike the button clicks further down.
    f.ui()->triggerMode_Combo->setCurrentIndex(2);
    f.ui()->measurementModeFast_radio->click();
    EXPECT_EQ(Strings{}, f.sent()) << "edits wait while the page is hidden";

    f.ui()->laserOnButton->click();
    f.ui()->laserOffButton->click();
    f.ui()->storePersistent_Button->click();
    // Setting the master is followed by a read of the master state. With that read refused, the
    // page has no answer from which to disable the reset button.
    PageFixture::refuse("Get_Master");
    f.ui()->pushButtonMasterSet->click();
    const auto sent = commandsSince(f.mark);
    // One click on the store button sends two saves, first the measuring and then the interface
    // parameters.
    EXPECT_EQ((Strings{"Set_LaserPower", "Set_LaserPower", "Save_MeasureParameters", "Save_InterfaceParameters",
                       "Exec_Master", "Get_Master"}),
              namesSince(f.mark));
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ(2, sent[0].intOf("SP_LaserPower"));
    EXPECT_EQ(0, sent[1].intOf("SP_LaserPower"));
    EXPECT_EQ(1, sent[4].intOf("SP_MasterAction"));
    EXPECT_TRUE(f.ui()->pushButtonMasterReset->isEnabled()) << "a failed master read leaves it enabled";

    f.resume();
    f.ui()->measurementModeDynamic_radio->click();
    const auto preset = commandsSince(f.mark);
    ASSERT_EQ(1u, preset.size());
    EXPECT_EQ("Set_MeasurePresetMode", preset[0].name);
    EXPECT_EQ(4, preset[0].intOf("SP_PresetMode"));
}

TEST(PRK8836Page, ModelAndFirmwareChooseTheMasteringAndPresetWidgets)
{
    struct Case {
        int type;
        const char* firmware;
        bool mastering;
        bool dynamic;
    };
    // Versions compare number by number: 2.1.10 is newer than 2.1.7, though it sorts before it as
    // text. A missing part makes a version older, so 2.1 fails for mastering and 2.2 falls short
    // of 2.2.0 for the dynamic preset. An empty version counts as new enough for mastering on type
    // 60.
    const Case cases[] = {
        {60, "2.1.6", false, false}, {60, "2.1.7", true, false}, {60, "2.1.10", true, false},
        {60, "", true, false},       {60, "2.1", false, false},  {72, "2.2.0", true, true},
        {72, "3.0.1", true, true},   {72, "2.2", true, false},   {72, "2.1.9", true, false},
    };
    for (const Case& c : cases) {
        PageFixture f(c.type, c.firmware);
        const std::string name = std::to_string(c.type) + " " + c.firmware;
        EXPECT_EQ(c.mastering, f.page->masteringSupported()) << name;
        // The page is never shown here, so isVisible() would be false for every widget. isHidden()
        // asks for the widget's own flag instead. The casts give the list one common pointer type.
        for (QWidget* w :
             {static_cast<QWidget*>(f.ui()->labelMastering), static_cast<QWidget*>(f.ui()->doubleSpinBoxMasterValue),
              static_cast<QWidget*>(f.ui()->labelMasteringUnit), static_cast<QWidget*>(f.ui()->pushButtonMasterSet),
              static_cast<QWidget*>(f.ui()->pushButtonMasterReset)})
            EXPECT_EQ(c.mastering, !w->isHidden()) << name << " " << w->objectName().toStdString();
        EXPECT_EQ(c.dynamic, !f.ui()->measurementModeDynamic_radio->isHidden()) << name;
        EXPECT_EQ(c.type == 60, !f.ui()->digitalOutputBox->isHidden()) << name;
        f.page->resume();
        // Counts from the start of the log, so a master read sent during construction would be
        // found as well.
        const Strings sent = namesSince(0);
        EXPECT_EQ(c.mastering, std::find(sent.begin(), sent.end(), "Get_Master") != sent.end()) << name;
    }
}

TEST(PRK8836Page, TheTemperatureIsReadEveryTwoSecondsWhileShown)
{
    PageFixture f;
    f.resume();
    QTimer* timer = f.page->temperatureTimer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(2000, timer->interval());
    EXPECT_FALSE(timer->isSingleShot());
    // Changed after the first showing, so 41 can reach the label just through a later read by the
    // timer. The long limit is an upper bound; the wait ends as soon as the text matches.
    PageFixture::answer("Get_Temperature", "SA_Temperature", 41.0);
    QTRY_COMPARE_WITH_TIMEOUT(f.ui()->temperatureDisplayLabel->text(), QString("41.000"), 20000);
    f.page->suspend();
    EXPECT_FALSE(timer->isActive());
}

// After the link is lost the page reads nothing by itself: each failed read
// would put its error over the loss message in the status bar.
TEST(PRK8836Page, NoTemperatureIsReadAfterTheConnectionIsLost)
{
    PageFixture f;
    f.resume();
    f.managed->stream->loseConnection(QStringLiteral("-7 gone"));
    // Fires the timer by hand instead of waiting two seconds. The direct connection runs the
    // page's slot before the call returns.
    QMetaObject::invokeMethod(f.page->temperatureTimer(), "timeout", Qt::DirectConnection);
    // A language change normally reads the temperature once, so it is a second way by which a read
    // could slip out.
    f.page->retranslate();
    QCoreApplication::processEvents();
    EXPECT_EQ(Strings{}, f.sent());
}

TEST(PRK8836Page, RetranslationKeepsEveryChoiceAndSendsNothing)
{
    PageFixture f;
    f.resume();
    f.ui()->MFIFunc_Combo->setCurrentIndex(2);
    f.ui()->triggerMode_Combo->setCurrentIndex(1);
    // Index 1 is chosen on purpose for level and moment: a form that falls back to its first items
    // would go unnoticed at index 0.
    f.ui()->triggerLevel_Combo->setCurrentIndex(1);
    f.ui()->triggerMoment_Combo->setCurrentIndex(1);
    f.mark = FakeNivora::commands().size();
    f.page->retranslate();
    // The single read refreshes the temperature label. An Update_ in this list would mean that
    // restoring a choice was taken for an edit.
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent());
    EXPECT_EQ(QString("LOW"), f.ui()->triggerLevel_Combo->currentText());
    EXPECT_EQ(QString("OUTPUT"), f.ui()->triggerMoment_Combo->currentText());
    EXPECT_EQ(2, f.ui()->MFIFunc_Combo->currentIndex());
    EXPECT_EQ(42, f.page->helpList().size());
    f.mark = FakeNivora::commands().size();
    f.ui()->triggerLevel_Combo->setCurrentIndex(0);
    EXPECT_EQ(Strings{"Update_TriggerLevel"}, f.sent()) << "signals are back after the language change";
}

TEST(PRK8836Page, TheTriggerAnswerOfTheWindowIsFollowedOnlyWhileShown)
{
    PageFixture f;
    f.resume();
    f.ui()->MFIFunc_Combo->setCurrentIndex(2);
    f.ui()->triggerMode_Combo->setCurrentIndex(1);
    PageFixture::answerInt("Get_TriggerMode", "SA_TriggerMode", 0);
    f.mark = FakeNivora::commands().size();
    // The page is resumed but not the one in front, and that alone makes it ignore the answer.
    f.page->onInfoWarningAccepted("QtSorvex", "trigger");
    EXPECT_EQ(Strings{}, f.sent()) << "another tab is shown";
    f.page->showPage();
    // Another action must not cause a read, so the one Get_TriggerMode below belongs to the
    // trigger answer.
    f.page->onInfoWarningAccepted("QtSorvex", "changeSeparator");
    f.page->onInfoWarningAccepted("QtSorvex", "trigger");
    EXPECT_EQ(Strings{"Get_TriggerMode"}, f.sent()) << "the read mode is not sent back";
    // The mode goes from 1 to 0, and the three controls that MFI index 2 with mode 1 had enabled
    // are closed with it.
    EXPECT_EQ(0, f.ui()->triggerMode_Combo->currentIndex());
    EXPECT_FALSE(f.ui()->triggerLevel_Combo->isEnabled());
    EXPECT_FALSE(f.ui()->triggerMoment_Combo->isEnabled());
    EXPECT_FALSE(f.ui()->triggerCount_Spin->isEnabled());
}

TEST(PRK8836Page, TheFactoryResetRestoresDefaultsAndReportsAFailure)
{
    PageFixture f;
    // The reset has to reach the sensor although the page is suspended, and afterwards access must
    // be off again, as checked at the end of this block.
    f.page->suspend();
    {
        MessageCapture log;
        f.mark = FakeNivora::commands().size();
        f.page->doReset();
        const auto sent = commandsSince(f.mark);
        // Ends the test here if nothing was sent, before the first entry is used.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ("Set_Default", sent[0].name);
        EXPECT_EQ(1, sent[0].intOf("SP_DefaultType"));
        EXPECT_EQ("Get_AllParameters", sent.at(1).name) << "a full read follows";
        EXPECT_TRUE(log.contains("Restoring factory defaults...."));
        EXPECT_EQ(QString("$SuccessReset$"), StatusBar::instance()->statusText());
        EXPECT_FALSE(f.page->sensorAccessEnabled()) << "as before the reset";
    }
    PageFixture::refuse("Set_Default");
    MessageCapture log;
    f.mark = FakeNivora::commands().size();
    f.page->doReset();
    // After a refused reset there is no full read, so the page keeps the values it shows.
    EXPECT_EQ(Strings{"Set_Default"}, f.sent());
    EXPECT_TRUE(log.contains("Set_Defaults failed:"));
    EXPECT_EQ(QString("$FailedReset$"), StatusBar::instance()->statusText());
    EXPECT_EQ(3, StatusBar::instance()->currentMessageType());
}

TEST(PRK8836Page, HelpTextsAndTheRenderOfBothModels)
{
    // The texts must be loaded before the page is retranslated, and they have to live as long as
    // the pages that show them.
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    for (int type : {60, 72}) {
        // With these versions each model shows its optional widgets: mastering on both, and the
        // dynamic preset on type 72.
        PageFixture f(type, type == 72 ? "2.2.0" : "2.1.7");
        f.page->retranslate();
        f.resume();
        // The hover event goes straight to the label, so the result does not depend on a real
        // mouse pointer.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
        QCoreApplication::sendEvent(f.ui()->triggerCount_Label, &enter);
        EXPECT_TRUE(f.ui()->helpText->text().startsWith("At trigger output:"));
        QHoverEvent leave(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
        QCoreApplication::sendEvent(f.ui()->triggerCount_Label, &leave);
        const QString name = type == 60 ? "DialogPRK8836" : "DialogPRK1266";
        renderPage(f.page.get(), QSize(1260, 760), name);
        sidebartest::expectTextsInside(f.page.get());
        if (type == 72) {
            // The two remaining boxes stand at the top of the column.
            const int top = f.ui()->analogOutputBox->mapTo(f.page.get(), QPoint(0, 0)).y();
            EXPECT_LT(top, f.ui()->triggerBox->mapTo(f.page.get(), QPoint(0, 0)).y());
        }
    }
}

// In the window, with the program's font and style sheet, every combo box on
// its longest item: titles, labels and items keep their whole text.
TEST(PRK8836Page, InTheWindowEveryTextFitsItsWidget)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    // Style sheet and font stay in force for both models, since these objects live until the test
    // ends. Text widths depend on both.
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    ProgramFont font;
    for (int type : {60, 72}) {
        SCOPED_TRACE(type);
        PageFixture f(type, type == 72 ? "2.2.0" : "2.1.7");
        f.page->retranslate();
        f.resume();
        expectWholeTextsInTheWindow(f.page.get(),
                                    type == 60 ? QStringLiteral("DialogPRK8836") : QStringLiteral("DialogPRK1266"));
    }
}
