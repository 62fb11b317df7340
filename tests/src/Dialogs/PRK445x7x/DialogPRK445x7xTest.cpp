// The PRK445x7x settings page on both forms: which form a model gets, the
// hidden and disabled items, one changed parameter per update and the
// read-back after a refusal, shown values never sent back, the trigger
// direction with its remembered delay, the binary unit and the gain, the
// tracking mode, the scale-factor question, the factory reset, the main
// window's answers and the renders of both forms.
#include "RangefinderTestSupport.h"

#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "ui_DialogPRK4454.h"
#include "ui_DialogPRK4474.h"

#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <QGroupBox>
#include <QHoverEvent>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

using namespace rangefindertest;

namespace {

using Strings = std::vector<std::string>;

// Each call returns 1000000000 more than the one before, so no two readings are equal or close
// together and the result does not depend on how fast the test runs. The counter is shared by all
// tests of the program and is not set back between them.
qint64 spacedClock()
{
    static qint64 now = 0;
    return now += 1000000000;
}

// Hiding acts on the row of the popup's list view, not on the item: a hidden row keeps its index
// and still counts in count(). The combo's view has to be a QListView, as the cast is not checked.
bool rowHidden(QComboBox* combo, int row)
{
    return qobject_cast<QListView*>(combo->view())->isRowHidden(row);
}

// Builds a page over the scripted driver and records where its command log stood, so that a test
// sees only the commands sent after the mark. The fake, the clock and the status bar are shared by
// the whole program, so the constructor resets them before it creates the sensor. Members are
// destroyed in reverse order: the page goes before the managed instance and the widgets it was
// given, and the settings folder goes last.
struct PageFixture {
    explicit PageFixture(int type = 69, const QString& version = QStringLiteral("FW2.10"))
    {
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusScaleFactor);
        special = new NivoraQt::SpecialSensorInstancePRK445x7x(type, 0);
        managed = std::make_unique<PageManagedInstance>(special);
        // The version becomes part of the settings key for the remembered trigger delay. An empty
        // one is not stored at all, which leaves the key ending in its underscore.
        if (!version.isEmpty())
            special->storeInformationText(QStringLiteral("SA_Version=\"%1\"").arg(version), 1);
        answerInt("Get_Autostart", "SA_AutostartCommand", 2);
        FakeNivora::onCommand("Get_Temperature", [](FakeNivora::Instance& in) {
            in.setDouble("SA_Temperature", 27.25);
            return 0;
        });
        page = std::make_unique<DialogPRK445x7x>(managed.get(), special, &widgets);
        // Taken after the page is built, so commands sent during construction do not show up in
        // sent().
        mark = FakeNivora::commands().size();
    }
    // The clock is a function pointer held outside the fixture, so without this the next test of
    // the program would still run on it.
    ~PageFixture() { StatusBar::setClockForTesting(nullptr); }
    static void answerInt(const std::string& command, const std::string& name, int value)
    {
        FakeNivora::onCommand(command, [name, value](FakeNivora::Instance& in) {
            in.setInt(name, value);
            return 0;
        });
    }
    // Scripts the one command that reads all parameters. The handler runs later, during a resume,
    // so it keeps its own copy of the map. The kind of each value picks the setter: doubles go
    // through setDouble, anything else through setInt.
    static void answerAll(const std::map<std::string, FakeNivora::Value>& values)
    {
        FakeNivora::onCommand("Get_AllParameters", [values](FakeNivora::Instance& in) {
            for (const auto& [name, value] : values) {
                if (value.kind == FakeNivora::Value::Double)
                    in.setDouble(name, value.d);
                else
                    in.setInt(name, value.i);
            }
            return 0;
        });
    }
    // Lets a command fail with -2 until another handler is registered for the same name. Tests use
    // that to switch a command from refused to accepted and back.
    static void refuse(const std::string& command)
    {
        FakeNivora::onCommand(command, [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    }
    const DialogPRK445x7x::Widgets& w() const { return page->widgets(); }
    // Moves the mark past the commands of the first read. A test that wants to check the read
    // itself calls page->resume() directly, which leaves the mark where it was.
    void resume()
    {
        page->resume();
        mark = FakeNivora::commands().size();
    }
    // Acts like a user who types a value and leaves the box. setValue() alone does not emit
    // editingFinished, so it is emitted by hand. An integer box gets the value cut to an int, and
    // a value outside the box's range is clamped by Qt.
    void edit(QAbstractSpinBox* box, double value)
    {
        if (auto* d = qobject_cast<QDoubleSpinBox*>(box))
            d->setValue(value);
        else
            qobject_cast<QSpinBox*>(box)->setValue(int(value));
        emit box->editingFinished();
    }
    Strings sent() const { return namesSince(mark); }
    // The key is spelled out for type 69 with the default version, so the result means something
    // only for a fixture built that way. -1 says that nothing was remembered.
    int storedDelay() const
    {
        return QSettings().value(QStringLiteral("SensorType_69/triggerDelay_FW2.10"), -1).toInt();
    }

    sidebartest::ScopedSettingsFolder settingsFolder;
    SharedWidgetManager widgets;
    NivoraQt::SpecialSensorInstancePRK445x7x* special = nullptr;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogPRK445x7x> page;
    size_t mark = 0;
};

const FakeNivora::Value I(int v)
{
    return FakeNivora::Value::ofInt(v);
}
const FakeNivora::Value D(double v)
{
    return FakeNivora::Value::ofDouble(v);
}

}  // namespace

// The first fixture lives in its own scope because its destructor takes the shared test clock
// away. It has to be gone before the second fixture installs the clock again.
TEST(PRK445x7xPage, EachModelGetsItsFormWithItsHiddenItems)
{
    {
        PageFixture f(21);
        ASSERT_NE(nullptr, f.page->form4474());
        EXPECT_EQ(nullptr, f.page->form4454());
        EXPECT_EQ(QString("DialogPRK4474"), f.page->objectName());
        EXPECT_EQ(nullptr, f.w().triggerConfiguredForCombo);
        EXPECT_TRUE(rowHidden(f.w().autostartCommandCombo, 28));
        EXPECT_FALSE(rowHidden(f.w().autostartCommandCombo, 3));
        // Hidden rows are counted too, so the index of a row is the same on both forms: row 28
        // exists here although it is not listed.
        EXPECT_EQ(29, f.w().autostartCommandCombo->count());
        EXPECT_EQ(5, f.page->form4474()->scalingFactorBox->decimals());
        EXPECT_EQ(300.0, f.page->form4474()->triggerDelayBox->maximum());
        EXPECT_EQ(-5000.0, f.w().windowRangeBeginBox->minimum());
    }
    PageFixture f(69);
    ASSERT_NE(nullptr, f.page->form4454());
    EXPECT_EQ(QString("DialogPRK4454"), f.page->objectName());
    EXPECT_EQ(nullptr, f.w().measurementModeCombo);
    for (int row : {3, 4, 5, 10, 12, 22, 23, 24, 25, 26})
        EXPECT_TRUE(rowHidden(f.w().autostartCommandCombo, row)) << row;
    EXPECT_FALSE(rowHidden(f.w().autostartCommandCombo, 28));
    EXPECT_TRUE(rowHidden(f.w().dataFormatCombo, 1));
    EXPECT_TRUE(rowHidden(f.w().dataBinaryUnitCombo, 4));
    EXPECT_TRUE(f.w().dataBinaryUnitCombo->isHidden());
    // The page is never shown here, so isVisible() would be false for every control. isVisibleTo()
    // asks whether the control would appear if the page did, and it also turns false when a parent
    // between them is hidden. isHidden() looks at the control's own state only.
    EXPECT_FALSE(f.w().triggerOutputTypeCombo->isVisibleTo(f.page.get()));
    EXPECT_EQ(QString("0"), f.w().measurementGainCombobox->itemText(1));
    EXPECT_EQ(10, f.w().triggerInputDelaySpinBox->value());
    EXPECT_EQ(-290.0, f.w().windowRangeBeginBox->minimum());
    for (QComboBox* separators : {f.w().seperatorCombo}) {
        auto* model = qobject_cast<QStandardItemModel*>(separators->model());
        // The item stays in the list but is disabled in the model, so the row numbers after it do
        // not move.
        EXPECT_FALSE(model->item(6)->isEnabled()) << "Space cannot be chosen";
        EXPECT_TRUE(model->item(7)->isEnabled());
    }
    EXPECT_EQ(QString("$NoData$"), f.w().xjqtNumberLabelTemperature->getTextLabel()->text());
}

// The fake answers with values that differ from what the controls show at first. Filling the
// controls therefore changes them and fires their signals, and the list of sent commands proves
// that none of these changes goes back to the sensor as an Update_ command.
TEST(PRK445x7xPage, TheResumeReadsEverythingWithoutEchoAndOpensTheGate)
{
    PageFixture f(69);
    // Edits made before the first read must not reach the sensor, as the controls do not show its
    // values yet.
    f.edit(f.w().alarmWidthQ2Box, 1.5);
    EXPECT_EQ(Strings{}, f.sent()) << "nothing before the first read";
    PageFixture::answerAll({{"SA_OutputFormat", I(2)},
                            {"SA_UnitBinary", D(100.0)},
                            {"SA_Gain", I(2)},
                            {"SA_TriggerInDelay", I(250)},
                            {"SA_TerminationChar", I(3)},
                            {"SA_Q1Start", D(4.25)},
                            {"SA_AutostartCommand", I(27)}});
    // Called on the page and not through the fixture, so the mark stays before the read and sent()
    // lists it.
    f.page->resume();
    EXPECT_EQ((Strings{"StopTracking", "Get_AllParameters", "Get_Temperature"}), f.sent());
    EXPECT_EQ(1, f.managed->stream->stopCalls);
    EXPECT_TRUE(f.page->parametersRead());
    EXPECT_EQ(2, f.w().dataFormatCombo->currentIndex());
    EXPECT_FALSE(f.w().dataBinaryUnitCombo->isHidden()) << "binary output shows its precision";
    EXPECT_TRUE(f.w().seperatorCombo->isHidden());
    // The unit is matched by value: 100.0 is row 2. Since it is in the table, the Custom row 4
    // stays hidden.
    EXPECT_EQ(2, f.w().dataBinaryUnitCombo->currentIndex());
    EXPECT_TRUE(rowHidden(f.w().dataBinaryUnitCombo, 4));
    // The gain is compared by its text because its row is one higher: row 0 is automatic, row 1 is
    // "0", so a gain of 2 stands in row 3.
    EXPECT_EQ(QString("2"), f.w().measurementGainCombobox->currentText());
    // There is no separate answer for the direction. It follows from the delay: 250 is not zero,
    // so the pin is an input, and the delay is remembered for a later switch back.
    EXPECT_EQ(0, f.w().triggerConfiguredForCombo->currentIndex());
    EXPECT_EQ(250, f.w().triggerInputDelaySpinBox->value());
    EXPECT_EQ(250, f.storedDelay());
    EXPECT_TRUE(f.w().triggerInputTypeCombo->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.w().triggerOutputTypeCombo->isVisibleTo(f.page.get()));
    EXPECT_EQ(4.25, f.w().alarmStartQ1Box->value());
    EXPECT_EQ(27, f.w().autostartCommandCombo->currentIndex());
    // 27.25 is rounded to one decimal, which gives 27.3.
    EXPECT_EQ(27.3, f.w().xjqtNumberLabelTemperature->getValue()) << "one decimal";
}

TEST(PRK445x7xPage, ATriggerDelayOfZeroMakesThePinAnOutput)
{
    PageFixture f(69);
    // Stored before the resume, so the test can tell whether the zero read from the sensor
    // overwrites it. That would lose the delay to return to.
    QSettings().setValue("SensorType_69/triggerDelay_FW2.10", 400);
    PageFixture::answerAll({{"SA_TriggerInDelay", I(0)}});
    f.resume();
    EXPECT_EQ(1, f.w().triggerConfiguredForCombo->currentIndex());
    EXPECT_TRUE(f.w().triggerOutputTypeCombo->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.w().triggerInputDelaySpinBox->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.w().triggerInputTypeCombo->isVisibleTo(f.page.get()));
    EXPECT_EQ(400, f.storedDelay()) << "the remembered delay stays";
    // The zero is not put into the box either; it keeps its starting value of 10 while it is
    // hidden.
    EXPECT_EQ(10, f.w().triggerInputDelaySpinBox->value());

    // Back to input: the remembered delay is sent.
    f.w().triggerConfiguredForCombo->setCurrentIndex(0);
    auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Update_TriggerInput", sent[0].name);
    EXPECT_EQ(400, sent[0].intOf("SP_TriggerInDelay"));
    EXPECT_EQ(400, f.w().triggerInputDelaySpinBox->value());

    f.mark = FakeNivora::commands().size();
    // Choosing output sends the same command with a delay of 0, the value that the resume above
    // read as output.
    f.w().triggerConfiguredForCombo->setCurrentIndex(1);
    sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].intOf("SP_TriggerInDelay"));
    EXPECT_FALSE(f.w().triggerInputDelaySpinBox->isVisibleTo(f.page.get()));
}

// The empty version leaves no stored delay to find. Switching to input then falls back to the
// box's 10, since sending the sensor's own 0 would keep the pin an output. The delay that was sent
// is remembered.
TEST(PRK445x7xPage, InputWithoutARememberedDelayUsesTheShortestTheBoxShows)
{
    PageFixture f(69, QString());
    PageFixture::answerAll({{"SA_TriggerInDelay", I(0)}});
    f.resume();
    f.w().triggerConfiguredForCombo->setCurrentIndex(0);
    const auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(10, sent[0].intOf("SP_TriggerInDelay"));
    EXPECT_EQ(10, f.w().triggerInputDelaySpinBox->value());
    EXPECT_EQ(10, QSettings().value("SensorType_69/triggerDelay_").toInt()) << "no version: the bare key";
}

TEST(PRK445x7xPage, EditsSendOneParameterAndARefusalShowsTheSensorsValue)
{
    PageFixture f(69);
    f.resume();
    // An edit together with the one command and the exact parameters it has to send.
    struct Case {
        const char* name;
        std::function<void(PageFixture&)> edit;
        const char* command;
        std::map<std::string, std::string> parameters;
    };
    // The cases run one after another on the same page, so each edit has to change what the
    // control shows; choosing the current row again emits no signal. The gain rows are shifted by
    // one: row 4 sends 3 and row 0 sends -1 for automatic. Unit row 2 sends 100.0.
    const Case cases[] = {
        {"alarm width Q2",
         [](PageFixture& p) { p.edit(p.w().alarmWidthQ2Box, 1.5); },
         "Update_Out2Parameters",
         {{"SP_Q2Width", D(1.5).text()}}},
        {"1 dm",
         [](PageFixture& p) { p.w().dataBinaryUnitCombo->setCurrentIndex(2); },
         "Update_UnitBinary",
         {{"SP_UnitBinary", D(100.0).text()}}},
        {"gain 3",
         [](PageFixture& p) { p.w().measurementGainCombobox->setCurrentIndex(4); },
         "Update_Gain",
         {{"SP_Gain", "3"}}},
        {"automatic gain",
         [](PageFixture& p) { p.w().measurementGainCombobox->setCurrentIndex(0); },
         "Update_Gain",
         {{"SP_Gain", "-1"}}},
        {"window end",
         [](PageFixture& p) { p.edit(p.w().windowRangeEndBox, 12.0); },
         "Update_MeasureWindow",
         {{"SP_WindowMax", D(12.0).text()}}},
        {"rate",
         [](PageFixture& p) { p.edit(p.w().measurementRateBox, 250); },
         "Update_MeasFreq",
         {{"SP_MeasFrequency", "250"}}},
    };
    for (const Case& c : cases) {
        f.mark = FakeNivora::commands().size();
        c.edit(f);
        const auto sent = commandsSince(f.mark);
        ASSERT_EQ(1u, sent.size()) << c.name;
        EXPECT_EQ(c.command, sent[0].name) << c.name;
        // The whole map is compared, so a second parameter sent along with the edited one fails
        // the test as well. Doubles are turned into text by the fake's own Value, which keeps both
        // sides in the same format.
        EXPECT_EQ(c.parameters, sentParameters(sent[0])) << c.name;
    }

    // The box holds 1.5 from the first case. The write of 2.5 is refused, the page asks for the
    // group again and shows the 0.75 it gets, neither the old nor the typed value.
    PageFixture::refuse("Update_Out2Parameters");
    FakeNivora::onCommand("Get_Out2Parameters", [](FakeNivora::Instance& in) {
        in.setDouble("SA_Q2Width", 0.75);
        return 0;
    });
    f.mark = FakeNivora::commands().size();
    f.edit(f.w().alarmWidthQ2Box, 2.5);
    EXPECT_EQ((Strings{"Update_Out2Parameters", "Get_Out2Parameters"}), f.sent());
    EXPECT_EQ(0.75, f.w().alarmWidthQ2Box->value());
}

// Neither written nor read back: a control shows again what it last showed
// of the sensor, with the controls that follow it, and the value put back
// is no new edit. A write that went through is what a later refusal
// returns to.
TEST(PRK445x7xPage, AFailedWriteWithoutReadBackPutsBackTheSensorsValue)
{
    PageFixture f(69);
    // These are the values that the cases below must return to. They differ from what an unread
    // form shows, so falling back to a default would be noticed.
    PageFixture::answerAll(
        {{"SA_OutputFormat", I(2)}, {"SA_Gain", I(2)}, {"SA_TriggerInDelay", I(250)}, {"SA_Q1Start", D(4.25)}});
    f.resume();
    // Refusing the read-back too leaves the page with nothing but its own memory of the sensor's
    // values.
    for (const char* command : {"Out1Parameters", "OutputFormat", "Gain", "TriggerInput"}) {
        PageFixture::refuse(std::string("Update_") + command);
        PageFixture::refuse(std::string("Get_") + command);
    }
    struct Case {
        const char* name;
        std::function<void(PageFixture&)> edit;
        // Checks the edited control and, where others depend on it, those as well.
        std::function<bool(PageFixture&)> showsTheSensor;
    };
    const Case cases[] = {
        {"alarm start Q1", [](PageFixture& p) { p.edit(p.w().alarmStartQ1Box, 6.5); },
         [](PageFixture& p) { return p.w().alarmStartQ1Box->value() == 4.25; }},
        {"output format", [](PageFixture& p) { p.w().dataFormatCombo->setCurrentIndex(0); },
         [](PageFixture& p) {
             // Format 2 is binary and shows the unit combo. Going back to it has to bring that
             // combo back too, not just the row.
             return p.w().dataFormatCombo->currentIndex() == 2 && !p.w().dataBinaryUnitCombo->isHidden();
         }},
        {"gain", [](PageFixture& p) { p.w().measurementGainCombobox->setCurrentIndex(4); },
         [](PageFixture& p) { return p.w().measurementGainCombobox->currentText() == QString("2"); }},
        {"trigger delay", [](PageFixture& p) { p.edit(p.w().triggerInputDelaySpinBox, 300); },
         [](PageFixture& p) { return p.w().triggerInputDelaySpinBox->value() == 250; }},
        {"trigger as output", [](PageFixture& p) { p.w().triggerConfiguredForCombo->setCurrentIndex(1); },
         [](PageFixture& p) {
             // Switching to output hides the delay box. After the failed write the direction, the
             // delay of 250 and the box itself must all be back.
             return p.w().triggerConfiguredForCombo->currentIndex() == 0 &&
                    p.w().triggerInputDelaySpinBox->value() == 250 &&
                    p.w().triggerInputDelaySpinBox->isVisibleTo(p.page.get());
         }},
    };
    for (const Case& c : cases) {
        f.mark = FakeNivora::commands().size();
        c.edit(f);
        EXPECT_EQ(2u, f.sent().size()) << c.name << ": the write and its read-back";
        EXPECT_TRUE(c.showsTheSensor(f)) << c.name;
    }
    EXPECT_EQ(250, f.storedDelay()) << "the remembered delay is the sensor's";
    f.mark = FakeNivora::commands().size();
    // Leaving a box without typing emits editingFinished as well. If the page still compared with
    // the refused value, this would send a write.
    emit f.w().alarmStartQ1Box->editingFinished();
    emit f.w().triggerInputDelaySpinBox->editingFinished();
    EXPECT_EQ(Strings{}, f.sent()) << "the values put back are no new edits";

    // The write is accepted now while Get_Out1Parameters is still refused. 7.0 goes through, 8.0
    // is refused, and the box returns to 7.0 and not to the 4.25 of the resume: an accepted write
    // replaces the remembered value.
    FakeNivora::onCommand("Update_Out1Parameters", [](FakeNivora::Instance&) { return 0; });
    f.edit(f.w().alarmStartQ1Box, 7.0);
    PageFixture::refuse("Update_Out1Parameters");
    f.edit(f.w().alarmStartQ1Box, 8.0);
    EXPECT_EQ(7.0, f.w().alarmStartQ1Box->value());
}

TEST(PRK445x7xPage, AnEditFinishedTwiceWritesOnce)
{
    // Enter finishes an edit and the focus leaving finishes it again.
    PageFixture f(69);
    f.resume();
    QAbstractSpinBox* boxes[] = {f.w().measurementRateBox, f.w().windowRangeEndBox};
    for (QAbstractSpinBox* box : boxes) {
        f.mark = FakeNivora::commands().size();
        // edit() already emits editingFinished once; the line after it is the second finish with
        // the same value.
        f.edit(box, 250);
        emit box->editingFinished();
        EXPECT_EQ(1u, commandsSince(f.mark).size()) << box->objectName().toStdString();
        // A new value is a new write.
        f.edit(box, 300);
        // The mark has not moved, so the count covers both values: one write for 250 and one for
        // 300.
        EXPECT_EQ(2u, commandsSince(f.mark).size()) << box->objectName().toStdString();
    }
}

TEST(PRK445x7xPage, CustomUnitSendsNothingAndShowsTheSensorsValueAgain)
{
    PageFixture f(69);
    // 5.0 matches no row of the unit table, so the page selects row 4 and lists it.
    PageFixture::answerAll({{"SA_UnitBinary", D(5.0)}});
    f.resume();
    EXPECT_EQ(4, f.w().dataBinaryUnitCombo->currentIndex());
    EXPECT_FALSE(rowHidden(f.w().dataBinaryUnitCombo, 4)) << "a value outside the table lists Custom";

    // Leaves the Custom row first, because selecting row 4 again while it is current would emit
    // nothing. The mark is set afterwards to keep this change out of the count.
    f.w().dataBinaryUnitCombo->setCurrentIndex(0);
    f.mark = FakeNivora::commands().size();
    // Custom stands for no value that could be written, so the page asks the sensor instead. The
    // answer 1.0 is row 0, and with a known unit the Custom row disappears from the list again.
    FakeNivora::onCommand("Get_UnitBinary", [](FakeNivora::Instance& in) {
        in.setDouble("SA_UnitBinary", 1.0);
        return 0;
    });
    f.w().dataBinaryUnitCombo->setCurrentIndex(4);
    EXPECT_EQ(Strings{"Get_UnitBinary"}, f.sent()) << "Custom writes nothing";
    EXPECT_EQ(0, f.w().dataBinaryUnitCombo->currentIndex());
    EXPECT_TRUE(rowHidden(f.w().dataBinaryUnitCombo, 4));
}

TEST(PRK445x7xPage, TheWindowsAnswersAreReadAgainOnlyWhileShownAndNotEchoed)
{
    PageFixture f(69);
    PageFixture::answerAll({{"SA_TriggerInDelay", I(250)}});
    f.resume();
    // The answers change after the resume, so the controls can only show them if the page really
    // reads again. A delay of 0 also flips the direction to output, which would send
    // Update_TriggerInput if the re-read were taken for an edit.
    PageFixture::answerInt("Get_TriggerInput", "SA_TriggerInDelay", 0);
    PageFixture::answerInt("Get_TerminatingChar", "SA_TerminationChar", 0);
    // resume() alone does not make the page count as shown; that takes showPage().
    f.page->onInfoWarningAccepted("QtSorvex", "trigger");
    EXPECT_EQ(Strings{}, f.sent()) << "another tab is shown";
    f.page->showPage();
    // The first argument names the page that asked. An answer for another page is ignored, which
    // is why only one Get_TriggerInput is expected below.
    f.page->onInfoWarningAccepted("OtherPage", "trigger");
    f.page->onInfoWarningAccepted("QtSorvex", "trigger");
    f.page->onInfoWarningAccepted("QtSorvex", "changeSeparator");
    EXPECT_EQ((Strings{"Get_TriggerInput", "Get_TerminatingChar"}), f.sent()) << "no Update_ after a re-read";
    EXPECT_EQ(1, f.w().triggerConfiguredForCombo->currentIndex());
    EXPECT_EQ(0, f.w().seperatorCombo->currentIndex());
}

TEST(PRK445x7xPage, TheTrackingModeOfThePRK4474)
{
    // The mode stored in the driver wrapper, the autostart command the sensor reports, and the row
    // that has to be shown.
    struct Case {
        const char* name;
        int stored;
        int command;
        int shown;
    };
    // A stored mode wins over the command: with 2 stored, command 5 still shows row 0. With -1
    // nothing is stored and the command decides, 5 giving row 1 and 2 giving row 0. Command 29
    // fits neither, so the row stays as it was.
    const Case cases[] = {
        {"no mode, command 5", -1, 5, 1},
        {"distance chosen, command 5", 2, 5, 0},
        {"no mode, command 2", -1, 2, 0},
        {"out of range keeps", -1, 29, 1},
    };
    for (const Case& c : cases) {
        PageFixture f(21);
        {
            // Selects row 1 without signals, so that the page does not take it for the user's
            // choice. The last case needs this row to see that it is kept.
            const QSignalBlocker blocker(f.w().measurementModeCombo);
            f.w().measurementModeCombo->setCurrentIndex(1);
        }
        f.special->setAutostartMode(c.stored);
        PageFixture::answerAll({{"SA_AutostartCommand", I(c.command)}});
        f.page->resume();
        EXPECT_EQ(c.shown, f.w().measurementModeCombo->currentIndex()) << c.name;
        // Showing a mode must not store it, or the -1 for "nothing chosen" would be lost by the
        // first resume.
        EXPECT_EQ(c.stored, f.special->autostartMode()) << c.name;
    }
    PageFixture f(21);
    f.special->setAutostartMode(2);
    f.resume();
    // A choice by the user is stored in the wrapper, row 1 as mode 5. The sensor gets no write for
    // it, only a temperature read.
    f.w().measurementModeCombo->setCurrentIndex(1);
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent());
    EXPECT_EQ(5, f.special->autostartMode());
}

TEST(PRK445x7xPage, TheScaleFactorQuestionOfThePRK4474)
{
    PageFixture f(21);
    f.special->setAutostartMode(2);
    FakeNivora::onCommand("Get_ScaleFactor", [](FakeNivora::Instance& in) {
        in.setDouble("SA_ScaleFactor", 1.00002);
        return 0;
    });
    // The spy has to be connected before the check, as the question is a signal sent during that
    // call.
    QSignalSpy asked(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->onCheckScaleFactor();
    // Tracking is left for the read and started again afterwards, so the check does not end a
    // running measurement.
    EXPECT_EQ((Strings{"StopTracking", "Get_ScaleFactor", "DistanceTracking"}), f.sent());
    ASSERT_EQ(1, asked.count());
    EXPECT_EQ(QString("DialogPRK445x7x"), asked.at(0).at(0).toString());
    // Without a translation the text is the bare key and cannot contain the number, so either form
    // is accepted.
    EXPECT_TRUE(asked.at(0).at(3).toString().contains("1.00002") ||
                asked.at(0).at(3).toString() == QString("$ScalingFactorPRK$"));
    EXPECT_EQ(OverlayKombi::HighPriority, asked.at(0).at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_TRUE(StatusBar::instance()->toolStatus() & StatusBar::ToolStatusScaleFactor);

    // Accepted while another tab is shown: tracking is left first.
    f.mark = FakeNivora::commands().size();
    f.page->onInfoWarningAccepted("DialogPRK445x7x", "scaleFactorPRK");
    EXPECT_EQ((Strings{"StopTracking", "Set_ScaleFactor", "DistanceTracking"}), f.sent());
    EXPECT_EQ(QList<int>{1}, f.managed->stream->startModes);
    EXPECT_FALSE(StatusBar::instance()->toolStatus() & StatusBar::ToolStatusScaleFactor);

    // The same answer again, now with the page shown and the write refused. The page then neither
    // stops nor starts tracking, and it reports the failure as an overlay of its own.
    PageFixture::refuse("Set_ScaleFactor");
    f.page->showPage();
    f.mark = FakeNivora::commands().size();
    // Clears the earlier question, so that index 0 is the error overlay.
    asked.clear();
    f.page->onInfoWarningAccepted("DialogPRK445x7x", "scaleFactorPRK");
    EXPECT_EQ(Strings{"Set_ScaleFactor"}, f.sent()) << "shown: the tracking stays";
    ASSERT_EQ(1, asked.count());
    EXPECT_EQ(QString("$SensorError$"), asked.at(0).at(3).toString());
    EXPECT_EQ(QString("SensorError"), asked.at(0).at(4).toString());
    EXPECT_EQ(OverlayKombi::CriticalPriority, asked.at(0).at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_TRUE(asked.at(0).at(6).toString().isEmpty());

    // Building a second fixture resets the shared fake, so the first page is not used after this
    // line.
    PageFixture pk4454(69);
    pk4454.page->onCheckScaleFactor();
    EXPECT_EQ(Strings{}, pk4454.sent()) << "only the PRK447x is asked";
}

// Six attempts are one first try and five retries, and only the retries write the log line: hence
// 6 commands but 5 messages.
TEST(PRK445x7xPage, ARefusedResetTriesSixTimes)
{
    PageFixture f(69);
    f.resume();
    PageFixture::refuse("Reset_Parameters");
    MessageCapture log;
    f.page->doReset();
    const Strings sent = f.sent();
    // Counted by name, so other commands sent during the reset do not matter.
    EXPECT_EQ(6, std::count(sent.begin(), sent.end(), "Reset_Parameters"));
    int retries = 0;
    for (const QString& line : log.messages())
        retries += line.contains("Retry Counter sending Command: ") ? 1 : 0;
    EXPECT_EQ(5, retries);
    EXPECT_EQ(QString("$FailedReset$"), StatusBar::instance()->statusText());
    EXPECT_TRUE(f.page->parametersRead());
    // A failed reset must not leave the page locked: an edit is still written afterwards.
    f.mark = FakeNivora::commands().size();
    f.edit(f.w().offsetBox, 0.5);
    EXPECT_EQ(Strings{"Update_Offset"}, f.sent());
}

TEST(PRK445x7xPage, RetranslationRebuildsTheHelpAndReadsTheTemperature)
{
    PageFixture f(21);
    f.resume();
    // A row other than the first, so that a selection lost while the texts are renewed would be
    // noticed.
    f.w().errorModeCombo->setCurrentIndex(2);
    f.mark = FakeNivora::commands().size();
    f.page->retranslate();
    // The exact list also shows that no control writes its value while its texts are replaced.
    EXPECT_EQ(Strings{"Get_Temperature"}, f.sent());
    EXPECT_EQ(2, f.w().errorModeCombo->currentIndex());
    EXPECT_EQ(28, f.page->helpList().size());
    // The help line follows the mouse, so the event is sent straight to the control. No translator
    // is installed in this test, and the text is therefore the key itself.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.w().pilotLaserCombo, &enter);
    EXPECT_EQ(QString("pilotLaserCombo_HELP"), f.w().helpText->text());
}

TEST(PRK445x7xPage, BothFormsRenderTheirTextsInsideTheirWidgets)
{
    // The texts and the style sheet have to be in place before a page is built and must outlive
    // it, since both decide how wide the texts become.
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    for (int type : {21, 69}) {
        PageFixture f(type);
        f.page->retranslate();
        f.resume();
        for (const QSize& size : {QSize(1320, 800), QSize(1520, 900)}) {
            SCOPED_TRACE(size.width());
            // Rendering comes first because it gives the form its size; the checks below measure
            // the resulting layout.
            renderPage(f.page.get(), size,
                       QStringLiteral("%1-%2").arg(type == 21 ? "DialogPRK4474" : "DialogPRK4454").arg(size.width()));
            sidebartest::expectTextsInside(f.page.get());
            for (QGroupBox* box : f.page->findChildren<QGroupBox*>()) {
                if (!box->isVisibleTo(f.page.get()) || box->title().isEmpty())
                    continue;
                QFont bold = box->font();
                EXPECT_LE(QFontMetrics(bold).horizontalAdvance(box->title()) + 8, box->width())
                    << box->objectName().toStdString() << " \"" << box->title().toStdString() << "\"";
                // The title stands above the box's rows.
                const int titleBottom = QFontMetrics(bold).height();
                // Only direct children have positions relative to the box itself; y() of a deeper
                // widget counts from its own parent and could not be compared with the title's
                // height.
                for (QWidget* row : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (row->isVisibleTo(box))
                        EXPECT_GE(row->y(), titleBottom)
                            << box->objectName().toStdString() << " " << row->objectName().toStdString();
                }
            }
            auto* scroll = f.page->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
            ASSERT_NE(nullptr, scroll);
            // A visible scroll bar means that the form needs more height than the page has at this
            // size.
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the form fits: no scroll bar";
            EXPECT_GE(f.w().helpText->height(), 3 * f.w().helpText->fontMetrics().lineSpacing())
                << "room for the help line";
        }
    }
}

// In the window, with the program's font and style sheet, every combo box on
// its longest item: titles, labels and items keep their whole text.
TEST(PRK445x7xPage, InTheWindowEveryTextFitsItsWidget)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    ProgramFont font;
    const struct {
        int type;
        const char* name;
    } forms[] = {{21, "DialogPRK4474"}, {69, "DialogPRK4454"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // A new page for each form, read before it is measured, so that the controls are visible
        // or hidden as they are in use.
        PageFixture f(form.type);
        f.page->retranslate();
        f.resume();
        expectWholeTextsInTheWindow(f.page.get(), QString::fromLatin1(form.name));
    }
}
