// The pyrometer settings page: its four-page form, the controller models,
// the help list and its bindings, the read and write path with the value
// encodings and the dependent reads, typed values sent once, the resume with
// the data-time intervals, the view state per sensor and model, the
// loop-maintenance question, the firmware reset and the transfer filters.
#include "RangefinderTestSupport.h"

#include "Dialogs/BIJ/DialogBIJ.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "ui_DialogBIJ.h"

#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/ProgramTestSupport.h"

#include "Lumbrin/xjqtstatusled.h"

#include <QCommandLinkButton>
#include <QHoverEvent>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace rangefindertest;
using fixtures::ConfigDescriptionModel;

namespace {

using Strings = std::vector<std::string>;
using Writes = std::vector<std::pair<int, std::string>>;

// The page's view state is stored under this number plus the controller model, for example
// "SensorType_2100043_2", so the settings keys checked further down must change with it.
constexpr int kQZType = 2100043;

// A line of the description: ID, minimum, maximum, value.
ConfigDescriptionModel::Parameter line(int id, const std::string& minimum, const std::string& maximum,
                                       const std::string& value)
{
    // The arguments stay text so that a test can pass a bound that is no number, such as "abc", or
    // leave one empty.
    return ConfigDescriptionModel::numeric(id, minimum, maximum, value);
}

// The parameters the fake sensor reports at every load. Some entries are odd on purpose: 50001 has
// a minimum that is no number, 50003 has an empty one, and 50099 has no control on the page. 50005
// is left out, and the averaging test adds it where it needs a reported mode.
std::vector<ConfigDescriptionModel::Parameter> pyrometerDescription()
{
    // The load tests quote these values directly, so a changed entry changes their expectations
    // too. 50009 needs its large maximum because a test enters 1234567 there, and the sample
    // counts of 10 turn into the expected intervals of 3330 and 2000 ms.
    return {
        line(50000, "0.1", "1", "0.95"),  line(50001, "abc", "1", "0.5"),  line(50002, "0", "1", "0"),
        line(50003, "", "200", "23.5"),   line(50004, "0", "3000", "800"), line(50008, "0", "4", "1"),
        line(50013, "0", "2", "1"),       line(50022, "0", "5", "0"),      line(50023, "0", "3", "2"),
        line(50030, "0", "5", "0"),       line(50031, "0", "3", "0"),      line(50038, "0", "1", "0"),
        line(50040, "0", "2000", "100"),  line(50041, "0", "10", "1"),     line(50042, "0", "100", "10"),
        line(50043, "0", "2000", "100"),  line(50085, "0", "20", "4"),     line(50051, "1", "1000", "10"),
        line(50052, "1", "1000", "10"),   line(50053, "1", "100", "10"),   line(50054, "1", "100", "10"),
        line(50055, "1", "100", "10"),    line(50056, "0", "1", "0"),      line(50065, "0", "15", "0"),
        line(50080, "0", "10", "0"),      line(754, "112", "116", "112"),  line(50099, "0", "1", "0"),
        line(50009, "0", "2000000", "0"),
    };
}

// Every status message is shown: 301 ms pass between any two.
qint64 spacedClock()
{
    // The counter is static and keeps its value from one fixture to the next, so the clock does
    // not jump back when a later fixture installs it again on the shared status bar.
    static qint64 now = 0;
    return now += 1000000000;
}

// One settings page over a fake driver that answers from a parameter description. Tests edit the
// controls and then compare the commands and writes that came after a mark. The constructor gets
// the fake ready before it builds the page; makePage() can build a second page over the same
// settings folder and shared widgets.
struct PageFixture {
    explicit PageFixture(const char* controller = "QZ-SF", int type = kQZType, bool create = true)
        : controllerName(controller), sensorType(type)
    {
        // The reset comes before the model and the sample rate register their answers, so each
        // fixture starts from its own set and not from what an earlier test registered.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        // At a rate of 3 one sample takes 1000 / 3 = 333 whole milliseconds, the factor behind the
        // interval values the tests expect.
        answerRate(3.0);
        // With create set to false a test can swap the description or ask for a reader first, and
        // then call makePage() itself.
        if (create)
            makePage();
    }
    ~PageFixture()
    {
        // The page goes first, while the test clock, the sensor instance and the settings folder
        // are still there for whatever its destructor does. The status bar is shared by all tests,
        // so the clock is taken out of it afterwards.
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    // Builds the page anew, also in the middle of a test. The old page is destroyed before the
    // reader and the sensor instance because it was given plain pointers to both. The settings
    // folder, the shared widgets and the description stay, which lets a test see what a second
    // page restores.
    void makePage(bool withReader = false)
    {
        page.reset();
        reader.reset();
        managed = std::make_unique<PageManagedInstance>(new NivoraQt::SensorInstance(sensorType));
        // The controller name has to be stored before the page is constructed: the page picks its
        // model from it, and the tests ask for controllerType() straight after construction,
        // before any load.
        managed->sensorInstance()->storeSensorInformation({{"SA_ControllerName", controllerName}}, 1);
        if (withReader)
            reader = std::make_unique<SensorViaQJ4618>(managed.get());
        page = std::make_unique<DialogBIJ>(managed.get(), &widgets, reader.get(), nullptr);
        mark = FakeNivora::commands().size();
    }
    // Static, so a test can register another rate later without touching the fixture's state. The
    // rate is captured by value because the answer is given long after this call has returned.
    static void answerRate(double rate)
    {
        FakeNivora::onCommand("Get_Samplerate", [rate](FakeNivora::Instance& in) {
            in.setDouble("SA_Measrate", rate);
            return 0;
        });
    }
    Ui_DialogBIJ* ui() const { return page->form(); }
    // Loads the page and then moves the marks, so that a test sees the traffic of its own edits
    // and not that of the load. Tests that examine the load itself call page->resume() directly
    // and keep the old mark.
    void resume()
    {
        page->resume();
        from();
    }
    // Marks the commands and writes sent so far as seen.
    void from()
    {
        // Commands and writes are recorded in two separate lists of different length, so each
        // needs its own mark and both have to move together.
        mark = FakeNivora::commands().size();
        writesMark = model.writes().size();
    }
    Strings sent() const { return namesSince(mark); }
    Writes written() const
    {
        // The named copy makes both iterators below belong to the same vector, whatever writes()
        // returns.
        const Writes all = model.writes();
        return Writes(all.begin() + long(writesMark), all.end());
    }
    // The IDs of the "Get_ConfigParameter" reads since the mark.
    std::vector<int> reads() const
    {
        std::vector<int> ids;
        // The order of the reads is kept and repeats are not merged, so a test can compare both
        // the sequence of the dependent reads and their number.
        for (const auto& command : commandsSince(mark)) {
            if (command.name == "Get_ConfigParameter")
                ids.push_back(command.intOf("SP_ParameterID"));
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the folder declared first outlives the page
    // declared last. That matters because the view state is found in the settings once the page
    // has been destroyed.
    sidebartest::ScopedSettingsFolder settingsFolder;
    SharedWidgetManager widgets;
    ConfigDescriptionModel model{pyrometerDescription()};
    QString controllerName;
    int sensorType = kQZType;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<SensorViaQJ4618> reader;
    std::unique_ptr<DialogBIJ> page;
    size_t mark = 0;
    size_t writesMark = 0;
};

// Replaces the text of a box as a user types it, then ends the edit.
void typeInto(QAbstractSpinBox* box, const QString& text)
{
    box->setFocus();
    // Selecting everything first makes the first typed key replace the old text. Without it "0.85"
    // would be inserted into the value already shown.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    // Return ends the edit and makes the box emit editingFinished(), the moment at which the tests
    // expect the single write.
    QTest::keyClick(box, Qt::Key_Return);
}

// Delivers a hover event without a real mouse. sendEvent() returns after the event has been
// handled, so the help label can be checked on the next line.
void hover(QWidget* widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &event);
}

// The search is not anchored, so "SpinBox" also finds the doubleSpinBox names. It is case
// sensitive and wants at least one more character, so Qt's inner "qt_spinbox_lineedit" is not
// counted as a control.
const QRegularExpression
    kControlNames(QStringLiteral("comboBox[^\\s]+|[s|S]pinBox[^\\s]+|checkBox[^\\s]+|radioButton[^\\s]+"));

}  // namespace

// Pins the bare form before the page class changes anything on it: names, counts, start values and
// groups. The exact totals are meant to fail when a control is added or removed, and then have to
// be adjusted together with the form.
TEST(BIJForm, NamesControlsSuffixesAndCheckableGroups)
{
    QWidget named;
    // A widget that already has a name keeps it, while the unnamed one further down receives the
    // form's own name.
    named.setObjectName("kept");
    Ui_DialogBIJ keptForm;
    keptForm.setupUi(&named);
    EXPECT_EQ(QString("kept"), named.objectName());

    QWidget page;
    Ui_DialogBIJ form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogBIJ"), page.objectName());
    EXPECT_EQ(QSize(861, 904), page.size());
    EXPECT_EQ(form.pageGeneral, form.stackedWidget->currentWidget());

    // Qt's own inner widgets carry "qt_" names.
    int widgets = 0;
    int layouts = 0;
    QSet<QString> names;
    // findChildren() searches the whole tree below the page but leaves out the page itself, so the
    // page is not part of the totals.
    for (QObject* object : page.findChildren<QObject*>()) {
        const QString name = object->objectName();
        if (name.isEmpty() || name.startsWith("qt_"))
            continue;
        // Names must be unique because findChild() returns just one match: with a duplicate, a
        // lookup by name could reach the wrong control.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        if (object->isWidgetType())
            ++widgets;
        else if (qobject_cast<QLayout*>(object))
            ++layouts;
    }
    EXPECT_EQ(244, widgets);
    EXPECT_EQ(37, layouts);

    int controls = 0;
    for (QWidget* w : form.stackedWidget->findChildren<QWidget*>()) {
        // Group boxes, labels and containers are passed over here. What remains has to be one of
        // the four input kinds tested below, so a misleading name fails the test as well.
        if (!kControlNames.match(w->objectName()).hasMatch())
            continue;
        ++controls;
        EXPECT_TRUE(qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                    qobject_cast<QRadioButton*>(w))
            << w->objectName().toStdString();
    }
    EXPECT_EQ(102, controls);

    int celsius = 0;
    for (QDoubleSpinBox* box : form.stackedWidget->findChildren<QDoubleSpinBox*>())
        celsius += box->suffix() == QString::fromUtf8("°C") ? 1 : 0;
    // The Fahrenheit test counts the same 31 boxes after a unit change. A new temperature box has
    // to be added to both totals.
    EXPECT_EQ(31, celsius);

    QStringList checked;
    int checkable = 0;
    for (QGroupBox* group : form.stackedWidget->findChildren<QGroupBox*>()) {
        if (!group->isCheckable())
            continue;
        ++checkable;
        if (group->isChecked())
            checked << group->objectName();
    }
    EXPECT_EQ(11, checkable);
    // The list follows the order of the object tree, so it is sorted to keep the comparison
    // independent of the layout.
    checked.sort();
    EXPECT_EQ((QStringList{"groupBoxCalibration", "groupBoxTargetValueSearch"}), checked);
    EXPECT_FALSE(form.groupBoxLCDDisplay->isCheckable());
    // Qt disables the children of a checkable group while it is unchecked. Many tests below
    // therefore check a group before they use the controls in it.
    EXPECT_FALSE(form.doubleSpinBoxAmbientTemperature->isEnabled()) << "inside an unchecked group";
    EXPECT_TRUE(form.doubleSpinBoxTweakGain->isEnabled()) << "inside a checked group";

    struct Items {
        QComboBox* combo;
        QStringList texts;
        int current;
    };
    // The item order is part of the contract, since the page works with indexes. TProc, TAvg,
    // TAct, TBox and THead are 0 to 4 in several lists, but comboBoxTemperatureSelection starts at
    // TAct, so there index 1 is TBox.
    const Items items[] = {
        {form.comboBoxFirstRow, {"TProc", "TAvg", "TAct", "TBox", "THead", "Emissivity"}, 0},
        {form.comboBoxHoldMode,
         {"Disabled", "Minimum Search", "Maximum Search", "Extended Minimum Search", "Extended Maximum Search"},
         0},
        {form.comboBoxIndex4, {"TProc", "TAvg", "TAct", "TBox", "THead"}, 3},
        {form.comboBoxTemperatureSelection, {"TAct", "TBox", "THead"}, 0},
        {form.comboBoxAlarmSource2, {"TProc", "TAvg", "TAct", "TBox", "THead", "Differential (TAct - THead)"}, 0},
        {form.comboBoxOutputMode, {"Disabled", "Voltage Output", "Current Output"}, 0},
    };
    for (const Items& i : items) {
        QStringList texts;
        for (int k = 0; k < i.combo->count(); ++k)
            texts << i.combo->itemText(k);
        EXPECT_EQ(i.texts, texts) << i.combo->objectName().toStdString();
        EXPECT_EQ(i.current, i.combo->currentIndex()) << i.combo->objectName().toStdString();
    }
    EXPECT_EQ(59, form.spinBoxNumberValuesBlock80->value());
    EXPECT_EQ(QString("n="), form.spinBoxNumberValuesBlock80->prefix());
    EXPECT_EQ(20, form.spinBoxDataTimeIntervalBlock81->singleStep());
    // This is the limit in the form file. The loaded page shows 3330 ms in the Block80 interval,
    // so limits of this size cannot stay in force once a sample rate is known.
    EXPECT_EQ(800, form.spinBoxDataTimeIntervalBlock81->maximum());
    EXPECT_EQ(1, form.spinBoxAutomaticSwitchOff->minimum());
    EXPECT_EQ(10, form.spinBoxAutomaticSwitchOff->maximum());
    EXPECT_EQ(3, form.doubleSpinBoxEmissivity->decimals());

    // Checking one block button leaves the other group alone.
    form.radioButtonSelBlock82->setChecked(true);
    form.radioButtonContSendBlock80->setChecked(true);
    form.radioButtonSelBlock83->setChecked(true);
    EXPECT_FALSE(form.radioButtonSelBlock82->isChecked());
    EXPECT_TRUE(form.radioButtonContSendBlock80->isChecked());
}

TEST(BIJForm, ASecondRetranslationKeepsStateAndEmptiesTheHelpLabels)
{
    QWidget page;
    Ui_DialogBIJ form;
    form.setupUi(&page);
    // The state set here differs from the form's defaults, so a retranslation that cleared and
    // refilled the lists would show up: the index would leave 3 or the count would grow beyond 5.
    form.comboBoxHoldMode->setCurrentIndex(3);
    form.comboBoxIndex2->setCurrentIndex(4);
    form.doubleSpinBoxEmissivity->setValue(0.5);
    form.spinBoxAutomaticSwitchOff->setValue(7);
    form.groupBoxFailsafe->setChecked(true);
    form.checkBoxTBox->setChecked(true);
    for (QLabel* help : {form.labelHelpTextGeneral, form.labelHelpTextSignalProcessing, form.labelHelpTextOutput,
                         form.labelHelpTextAlarmAndFailsafe})
        help->setText("help");
    // A changed label proves that the retranslation really ran; otherwise the checks on the kept
    // state would pass without it.
    form.labelUnit->setText("changed");
    form.retranslateUi(&page);
    EXPECT_EQ(3, form.comboBoxHoldMode->currentIndex());
    EXPECT_EQ(5, form.comboBoxHoldMode->count());
    EXPECT_EQ(4, form.comboBoxIndex2->currentIndex());
    EXPECT_EQ(0.5, form.doubleSpinBoxEmissivity->value());
    EXPECT_EQ(7, form.spinBoxAutomaticSwitchOff->value());
    EXPECT_TRUE(form.groupBoxFailsafe->isChecked());
    EXPECT_TRUE(form.checkBoxTBox->isChecked());
    EXPECT_EQ(QString("Unit"), form.labelUnit->text());
    for (QLabel* help : {form.labelHelpTextGeneral, form.labelHelpTextSignalProcessing, form.labelHelpTextOutput,
                         form.labelHelpTextAlarmAndFailsafe})
        EXPECT_TRUE(help->text().isEmpty()) << help->objectName().toStdString();
}

// Checks how the controller name selects a model and what the page removes for it. The expected
// result is the same type number, output modes and hidden controls for each name, with the rest of
// the watched controls still present.
TEST(BIJPage, TheControllerModelCutsTheFormDown)
{
    struct Case {
        const char* controller;
        int type;
        QStringList outputModes;
        QStringList hidden;
    };
    const QStringList all{"Disabled", "Voltage Output", "Current Output"};
    // The name is searched and not compared as a whole: "QZ and YV" contains two models and counts
    // as QZ, type 0. A name with no known model is handled like YV, type 2, and leaves a message.
    const Case cases[] = {
        {"QZ-SF",
         0,
         {"Disabled", "Voltage Output"},
         {"groupBoxAlarm2", "groupBoxDeviceSettingsExpert", "groupBoxLCDDisplay", "doubleSpinBoxCurrentValueAnalog",
          "doubleSpinBoxCurrentOutputValueTooLow"}},
        {"JW-SF",
         1,
         all,
         {"groupBoxAlarm2", "groupBoxDeviceSettingsExpert", "groupBoxLCDDisplay", "groupBoxStatusLED",
          "groupBoxTargetValueSearch"}},
        {"YV-SF", 2, all, {"groupBoxStatusLED"}},
        {"QZ and YV",
         0,
         {"Disabled", "Voltage Output"},
         {"groupBoxAlarm2", "groupBoxDeviceSettingsExpert", "groupBoxLCDDisplay", "doubleSpinBoxCurrentValueAnalog",
          "doubleSpinBoxCurrentOutputValueTooLow"}},
        {"unknown", 2, all, {"groupBoxStatusLED"}},
    };
    // The union of the hidden lists above. Going through all of it for each controller also proves
    // that a control hidden for one model stays available for the others. A new name in a hidden
    // list must be added here, or it is not checked.
    const QStringList watched{"groupBoxAlarm2",
                              "groupBoxDeviceSettingsExpert",
                              "groupBoxLCDDisplay",
                              "groupBoxStatusLED",
                              "groupBoxTargetValueSearch",
                              "doubleSpinBoxCurrentValueAnalog",
                              "doubleSpinBoxCurrentOutputValueTooLow"};
    for (const Case& c : cases) {
        // The capture starts before the fixture because the message about an unknown controller
        // comes while the page is being constructed.
        MessageCapture messages;
        PageFixture f(c.controller);
        EXPECT_EQ(c.type, f.page->controllerType()) << c.controller;
        QStringList modes;
        for (int k = 0; k < f.ui()->comboBoxOutputMode->count(); ++k)
            modes << f.ui()->comboBoxOutputMode->itemText(k);
        EXPECT_EQ(c.outputModes, modes) << c.controller;
        for (const QString& name : watched) {
            auto* w = f.page->findChild<QWidget*>(name);
            ASSERT_NE(nullptr, w) << name.toStdString();
            // isHidden() tells whether the control itself was hidden. isVisible() would be false
            // for all of them, since the page is not on screen.
            EXPECT_EQ(c.hidden.contains(name), w->isHidden()) << c.controller << " " << name.toStdString();
        }
        EXPECT_TRUE(f.ui()->groupBoxContinuousSending->isHidden()) << c.controller;
        EXPECT_EQ(QString(c.controller) == "unknown", messages.contains("Unknown pyrometer controller"))
            << c.controller;
        EXPECT_EQ(Strings{}, f.sent()) << "the constructor sends nothing";
    }
}

TEST(BIJPage, HelpEntriesBindingsHoverAndTheCalculateButton)
{
    PageFixture f("YV-SF");
    // Run once after construction and once after two language changes. Equal counts both times
    // show that a retranslation replaces the entries and does not append a second set.
    const auto check = [&](const char* when) {
        const auto& entries = f.page->helpList().entries();
        int help = 0;
        int bindings = 0;
        QSet<QString> ids;
        for (const WidgetHelpEntry& e : entries) {
            EXPECT_EQ(3, e.flags);
            EXPECT_TRUE(e.command.isEmpty());
            // The list holds two kinds of entry: one without a parameter carries a help text for a
            // group box, one with a parameter ties a control to a sensor value.
            if (e.parameter.isEmpty()) {
                ++help;
                EXPECT_TRUE(qobject_cast<QGroupBox*>(e.widget)) << when;
                // The pattern finds a tag other than the bold and line-break tags. An italic tag,
                // for example, would fail the check.
                EXPECT_FALSE(e.text.contains(QRegularExpression("<(?!/?b>|br>)"))) << e.text.toStdString();
            } else {
                ++bindings;
                ids.insert(e.parameter);
            }
        }
        EXPECT_EQ(15, help) << when;
        EXPECT_EQ(97, bindings) << when;
        // There are 17 more bindings than IDs because several controls can share one parameter:
        // the buttons for the blocks all belong to 754. Looking up such an ID gives one control,
        // the selection button of Block80, while the lookup by widget works for each of them.
        EXPECT_EQ(80, ids.size()) << when;
        EXPECT_EQ(f.ui()->radioButtonSelBlock80, f.page->helpList().entryOfParameter("754")->widget) << when;
        EXPECT_EQ(QString("754"), f.page->helpList().entryOfWidget(f.ui()->radioButtonContSendBlock83)->parameter)
            << when;
        EXPECT_EQ(f.ui()->checkBoxAutomaticSwitchOff, f.page->helpList().entryOfParameter("50080")->widget) << when;
    };
    check("after construction");
    EXPECT_EQ(QString("Setting the <b>Temperature Unit</b> to be displayed and output"),
              f.page->helpList().entryOfWidget(f.ui()->groupBoxTemperatureUnit)->text);

    hover(f.ui()->groupBoxInfrared, QEvent::HoverEnter);
    EXPECT_TRUE(f.ui()->labelHelpTextGeneral->text().startsWith("<b>Setting the Emissivity and Transmissivity:</b>"));
    // Moving onto a control inside the group leaves the group's text standing, because the
    // control's own entry has no text to put in its place. Leaving the group is what empties the
    // label.
    hover(f.ui()->doubleSpinBoxEmissivity, QEvent::HoverEnter);
    EXPECT_TRUE(f.ui()->labelHelpTextGeneral->text().startsWith("<b>Setting")) << "a binding has no text";
    hover(f.ui()->groupBoxInfrared, QEvent::HoverLeave);
    EXPECT_TRUE(f.ui()->labelHelpTextGeneral->text().isEmpty());

    f.page->retranslate();
    f.page->retranslate();
    check("after two language changes");

    f.resume();
    // An unchecked group disables its children, and click() does nothing on a disabled button, so
    // the group is opened first.
    f.ui()->groupBoxInfraredExpert->setChecked(true);
    f.ui()->doubleSpinBoxTrueTemperature->setValue(812.5);
    EXPECT_EQ(Writes{}, f.written()) << "the process temperature alone sends nothing";
    f.ui()->pushButtonAutomaticEmissivityCalculation->click();
    // The button writes the process temperature as 50004, and the sensor works out the emissivity.
    // That is why 50000 is read next, followed by the written parameter itself.
    EXPECT_EQ((Writes{{50004, "812.5"}}), f.written());
    EXPECT_EQ((std::vector<int>{50000, 50004}), f.reads());
}

TEST(BIJPage, TheFirstLoadShowsValuesAndRangesBeforeAnythingIsWritten)
{
    PageFixture f;
    // These values differ from the sensor's on purpose, so the load has to correct each of them:
    // hold mode 3 becomes 2, emissivity 0.5 becomes 0.95, TAct is unchecked and the count 20
    // becomes 10.
    f.ui()->comboBoxHoldMode->setCurrentIndex(3);
    f.ui()->doubleSpinBoxEmissivity->setValue(0.5);
    f.ui()->checkBoxTAct->setChecked(true);
    f.ui()->spinBoxNumberValuesBlock80->setValue(20);
    EXPECT_EQ(Strings{}, f.sent()) << "nothing before the first load";

    MessageCapture messages;
    size_t atStop = 0;
    // Records how many commands had gone out at the moment the acquisition stopped. Zero proves
    // the order, which a check after resume() could no longer show.
    QObject::connect(f.managed->stream, &SignalOutputStream::daqStopped, [&]() { atStop = namesSince(f.mark).size(); });
    f.page->resume();
    EXPECT_EQ(1, f.managed->stream->stopCalls);
    EXPECT_EQ(0u, atStop) << "acquisition stops first";
    const auto sent = commandsSince(f.mark);
    // The three entries below are read by index, so the test ends here if fewer commands were
    // sent.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ("Get_Samplerate", sent[0].name);
    EXPECT_EQ("Automatic_Setup", sent[1].name);
    EXPECT_EQ(1, sent[1].intOf("CP_AutomaticMode"));
    EXPECT_EQ("Get_ConfigDescription", sent[2].name);
    EXPECT_EQ(Writes{}, f.written()) << "showing values writes nothing";
    EXPECT_TRUE(f.page->valuesLoaded());
    EXPECT_EQ(3.0, f.page->measuringRate());
    EXPECT_EQ(QString(":icons/Tabbar_adjustment.svg"), f.page->icon());
    EXPECT_TRUE(f.page->clearBufferOnResume());

    QDoubleSpinBox* emissivity = f.ui()->doubleSpinBoxEmissivity;
    EXPECT_EQ(0.1, emissivity->minimum());
    EXPECT_EQ(1.0, emissivity->maximum());
    EXPECT_EQ(0.95, emissivity->value());
    EXPECT_EQ(QString("Value range: [0.1..1]"), emissivity->toolTip());
    // A minimum that is no number makes the page skip the whole entry: the reported 0.5 does not
    // appear and there is no tooltip. An empty minimum, as for the ambient temperature below,
    // still lets the maximum of 200 and the value of 23.5 through.
    EXPECT_EQ(0.0, f.ui()->doubleSpinBoxTransmittance->value()) << "a minimum \"abc\" changes nothing";
    EXPECT_TRUE(f.ui()->doubleSpinBoxTransmittance->toolTip().isEmpty());
    EXPECT_EQ(200.0, f.ui()->doubleSpinBoxAmbientTemperature->maximum()) << "an empty minimum keeps the rest";
    EXPECT_EQ(23.5, f.ui()->doubleSpinBoxAmbientTemperature->value());
    EXPECT_EQ(QString("Value range: [1..1000]"), f.ui()->spinBoxNumberValuesBlock80->toolTip());
    EXPECT_EQ(10, f.ui()->spinBoxNumberValuesBlock80->value());
    // A parameter without a control is reported and passed over; the load goes on with the entries
    // after it.
    EXPECT_TRUE(messages.contains("Sorvex.Configuration: Found no ui element for parameter 50099"));

    // The encodings on the way in.
    EXPECT_EQ(2, f.ui()->comboBoxHoldMode->currentIndex()) << "value 1 is Maximum Search";
    // The switching mode holds two facts in one number: 1 for an active alarm and 2 for normally
    // open. Alarm 1 reports 2, so it is inactive and open; alarm 2 reports 0, so it is inactive
    // and closed. An active, open alarm is 3.
    EXPECT_FALSE(f.ui()->checkBoxAlarmSwitchingMode1->isChecked());
    EXPECT_TRUE(f.ui()->radioButtonNormalOpen1->isChecked());
    EXPECT_TRUE(f.ui()->radioButtonNormalClosed2->isChecked());
    // The values 112 to 116 of parameter 754 select Block80 to Block84. One value drives both
    // groups, so the signal selection and the continuous sending show the same block.
    EXPECT_TRUE(f.ui()->radioButtonSelBlock80->isChecked());
    EXPECT_TRUE(f.ui()->radioButtonContSendBlock80->isChecked());
    EXPECT_EQ(QString("font-weight: bold;"), f.ui()->labelIndex1Block80->styleSheet());
    EXPECT_FALSE(f.ui()->checkBoxTAct->isChecked());
    // A reported 0 means no automatic switch-off. It is outside the box's range of 1 to 10 and is
    // therefore shown by the unchecked box and a disabled number.
    EXPECT_FALSE(f.ui()->checkBoxAutomaticSwitchOff->isChecked());
    EXPECT_FALSE(f.ui()->spinBoxAutomaticSwitchOff->isEnabled());
    EXPECT_EQ(3330, f.ui()->spinBoxDataTimeIntervalBlock80->value()) << "10 values at 333 ms";

    // A count the sensor changed meanwhile is shown unblocked and so sent
    // back once; its read-back finds it unchanged.
    f.managed->sensorInstance()->sendCommandSetParameters("Set_ConfigParameter",
                                                          {{"SP_ParameterID", 50051}, {"SP_Value", "20"}});
    // The change above went through the driver and not through the page, but it counts as a write
    // all the same. The marks move past it so that just the page's own write remains.
    f.from();
    f.page->resume();
    EXPECT_EQ((Writes{{50051, "20"}}), f.written());
    EXPECT_EQ(20, f.ui()->spinBoxNumberValuesBlock80->value());
}

TEST(BIJPage, EncodedValuesAreWrittenAsTheSensorExpectsThem)
{
    struct Case {
        const char* name;
        std::function<void(Ui_DialogBIJ*)> edit;
        std::pair<int, std::string> write;
    };
    // The last two cases fix the number format: six significant digits without trailing zeros. 0.5
    // is sent as "0.5" although the box shows three decimals, and 1234567 becomes "1.23457e+06".
    // The hold-mode list is ordered differently from the sensor's values, so index 1 is sent as 2
    // and index 4 as 3.
    const Case cases[] = {
        {"minimum search", [](Ui_DialogBIJ* ui) { ui->comboBoxHoldMode->setCurrentIndex(1); }, {50008, "2"}},
        {"extended maximum search", [](Ui_DialogBIJ* ui) { ui->comboBoxHoldMode->setCurrentIndex(4); }, {50008, "3"}},
        {"alarm 2 active, normal open",
         [](Ui_DialogBIJ* ui) {
             // The first control is set silently so that one edit remains to trigger a write. The
             // value sent then has to include both controls: 2 for normally open plus 1 for active
             // gives 3.
             const QSignalBlocker blocker(ui->radioButtonNormalOpen2);
             ui->radioButtonNormalOpen2->setChecked(true);
             ui->checkBoxAlarmSwitchingMode2->setChecked(true);
         },
         {50031, "3"}},
        {"surveillance of TAct and TBox",
         [](Ui_DialogBIJ* ui) {
             // The surveillance boxes share one number. Setting TAct silently shows that a click
             // on TBox sends the state of both boxes, 10, and not just its own part.
             const QSignalBlocker blocker(ui->checkBoxTAct);
             ui->checkBoxTAct->setChecked(true);
             ui->checkBoxTBox->setChecked(true);
         },
         {50065, "10"}},
        {"three types in the signal selection",
         [](Ui_DialogBIJ* ui) {
             // setChecked() does not emit released(), which a real click would, so the case emits
             // it by hand. Block82 is two above Block80, hence 112 + 2 = 114.
             ui->radioButtonSelBlock82->setChecked(true);
             emit ui->radioButtonSelBlock82->released();
         },
         {754, "114"}},
        {"three types in continuous sending",
         [](Ui_DialogBIJ* ui) {
             ui->radioButtonContSendBlock82->setChecked(true);
             emit ui->radioButtonContSendBlock82->released();
         },
         {754, "114"}},
        {"automatic switch-off after 4 minutes",
         [](Ui_DialogBIJ* ui) {
             // The minutes are set without a signal, so the single write comes from the check box
             // and has to pick up the 4 from the number beside it.
             const QSignalBlocker blocker(ui->spinBoxAutomaticSwitchOff);
             ui->spinBoxAutomaticSwitchOff->setValue(4);
             ui->checkBoxAutomaticSwitchOff->setChecked(true);
         },
         {50080, "4"}},
        {"no automatic switch-off",
         [](Ui_DialogBIJ* ui) {
             {
                 // The box starts unchecked, and unchecking it again would emit nothing. It is
                 // therefore checked silently first, which makes the next line a real change.
                 const QSignalBlocker blocker(ui->checkBoxAutomaticSwitchOff);
                 ui->checkBoxAutomaticSwitchOff->setChecked(true);
             }
             ui->checkBoxAutomaticSwitchOff->setChecked(false);
         },
         {50080, "0"}},
        {"no trailing zeros", [](Ui_DialogBIJ* ui) { ui->doubleSpinBoxEmissivity->setValue(0.5); }, {50000, "0.5"}},
        {"six significant digits",
         [](Ui_DialogBIJ* ui) { ui->doubleSpinBoxMinTime->setValue(1234567); },
         {50009, "1.23457e+06"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own page and sensor, so values left behind by one edit cannot add
        // writes to the next.
        PageFixture f;
        f.resume();
        c.edit(f.ui());
        const Writes writes = f.written();
        // front() must not be called on an empty list, so a case without a write ends the test
        // here with its name. The size is checked last, so that a wrong value is reported as well
        // as an additional write.
        ASSERT_FALSE(writes.empty()) << c.name;
        EXPECT_EQ(c.write, writes.front()) << c.name;
        EXPECT_EQ(1u, writes.size()) << c.name;
    }
}

TEST(BIJPage, AWriteReadsItsDependantsAndThenItself)
{
    struct Case {
        const char* controller;
        std::function<void(Ui_DialogBIJ*)> edit;
        int id;
        std::vector<int> reads;
    };
    // The order of the IDs matters: first the values the sensor may have changed as a result, then
    // the written one. 50085 is read for JW but not for QZ, whose page hides its controls for the
    // current output.
    const Case cases[] = {
        {"QZ-SF",
         [](Ui_DialogBIJ* ui) { ui->comboBoxLoopMaintenanceStatus->setCurrentIndex(1); },
         50038,
         {50040, 50041, 50042, 50043, 50038}},
        {"JW-SF",
         [](Ui_DialogBIJ* ui) { ui->comboBoxLoopMaintenanceStatus->setCurrentIndex(1); },
         50038,
         {50040, 50041, 50042, 50043, 50085, 50038}},
        {"JW-SF",
         [](Ui_DialogBIJ* ui) { ui->doubleSpinBoxPercentageValueAnalog->setValue(20); },
         50042,
         {50043, 50041, 50085, 50042}},
        {"QZ-SF", [](Ui_DialogBIJ* ui) { ui->comboBoxOutputMode->setCurrentIndex(0); }, 50013, {50041, 50013}},
        {"YV-SF", [](Ui_DialogBIJ* ui) { ui->comboBoxAlarmSource1->setCurrentIndex(2); }, 50022, {50023, 50022}},
    };
    for (const Case& c : cases) {
        PageFixture f(c.controller);
        f.resume();
        c.edit(f.ui());
        ASSERT_EQ(1u, f.written().size()) << c.controller << " " << c.id;
        EXPECT_EQ(c.id, f.written().front().first) << c.controller;
        EXPECT_EQ(c.reads, f.reads()) << c.controller << " " << c.id;
    }

    // The unit changes every temperature: one write, then the whole page.
    PageFixture f;
    f.resume();
    // No list of dependants would be enough for the unit, so the description is fetched again as a
    // whole. This reload leaves out the sample rate that resume() asks for first.
    f.ui()->comboBoxUnit->setCurrentIndex(1);
    EXPECT_EQ((Writes{{50056, "1"}}), f.written());
    EXPECT_EQ((Strings{"Set_ConfigParameter", "Automatic_Setup", "Get_ConfigDescription"}), f.sent());
    EXPECT_EQ(1, f.ui()->comboBoxUnit->currentIndex()) << "shown from the reload";

    // A refused write still shows the sensor's value again.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
    f.from();
    f.ui()->doubleSpinBoxEmissivity->setValue(0.5);
    // The read-back follows a failed write too. Without it the box would keep showing 0.5 while
    // the sensor still holds 0.95.
    EXPECT_EQ((Strings{"Set_ConfigParameter", "Get_ConfigParameter"}), f.sent());
    EXPECT_EQ(0.95, f.ui()->doubleSpinBoxEmissivity->value());
}

TEST(BIJPage, TypedValuesAreWrittenOnceWhenEditingFinishes)
{
    PageFixture f;
    QWidget window;
    // The page gets a shown window as its parent so that its boxes can take the focus and keys as
    // they do in the program.
    f.page->setParent(&window);
    window.show();
    f.resume();
    // The sample boxes lie in this group, and while it is unchecked they are disabled and take no
    // keys.
    f.ui()->groupBoxContinuousSending->setChecked(true);

    typeInto(f.ui()->doubleSpinBoxEmissivity, "0.85");
    EXPECT_EQ((Writes{{50000, "0.85"}}), f.written());
    EXPECT_EQ(0.85, f.ui()->doubleSpinBoxEmissivity->value());

    f.from();
    typeInto(f.ui()->spinBoxNumberValuesBlock80, "850");
    EXPECT_EQ((Writes{{50051, "850"}}), f.written()) << "not 8, 85 and 850";
    // 850 values at 333 ms each make 283050 ms, so the page must have raised the limit of the
    // interval box as well.
    EXPECT_EQ(850 * 333, f.ui()->spinBoxDataTimeIntervalBlock80->value());

    // The interval is typed, the count is sent once, the read-back snaps
    // the interval to whole milliseconds per sample.
    f.from();
    // 1000 / 333 gives 3 whole values, and 3 * 333 gives the 999 ms shown afterwards.
    typeInto(f.ui()->spinBoxDataTimeIntervalBlock82, "1000");
    EXPECT_EQ((Writes{{50053, "3"}}), f.written());
    EXPECT_EQ(3, f.ui()->spinBoxNumberValuesBlock82->value());
    EXPECT_EQ(999, f.ui()->spinBoxDataTimeIntervalBlock82->value());
    // Leaving the box again keeps the count: 999 ms are still 3 values.
    f.from();
    // The conversion back has to use the same 333 ms: 999 / 333 is exactly 3. With 333.33 ms the
    // result would be just below 3, and cutting it off would lose one value each time the box is
    // left.
    emit f.ui()->spinBoxDataTimeIntervalBlock82->editingFinished();
    EXPECT_EQ(Writes{}, f.written());
    EXPECT_EQ(3, f.ui()->spinBoxNumberValuesBlock82->value());

    // An arrow step is sent at once.
    f.from();
    f.ui()->spinBoxNumberValuesBlock83->setFocus();
    // The step needs no Return: the arrow key changes the value from 10 to 11, and the write is
    // already there on the next line.
    QTest::keyClick(f.ui()->spinBoxNumberValuesBlock83, Qt::Key_Up);
    EXPECT_EQ((Writes{{50054, "11"}}), f.written());
    // The window is declared after the fixture and so is destroyed first. It would delete the page
    // as its child, and the fixture would then delete it a second time, so the page is detached
    // here.
    f.page->setParent(nullptr);
}

TEST(BIJPage, ARefusedSampleRateDisablesTheIntervalsAndTheSetupStillRuns)
{
    PageFixture f;
    // Takes the place of the answer the fixture registered, and does so before the load, which is
    // when the rate is asked for.
    FakeNivora::onCommand("Get_Samplerate", [](FakeNivora::Instance& in) { return in.fail(-1, "no rate"); });
    f.resume();
    // A failed query counts as rate 0, from which no sample time can be worked out. The intervals
    // are therefore disabled and left at 0, while the rest of the page loads as usual.
    EXPECT_EQ(0.0, f.page->measuringRate());
    for (QSpinBox* box : {f.ui()->spinBoxDataTimeIntervalBlock80, f.ui()->spinBoxDataTimeIntervalBlock84})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_TRUE(f.page->valuesLoaded());
    EXPECT_EQ(0, f.ui()->spinBoxDataTimeIntervalBlock80->value()) << "nothing converted";

    // At a rate of 5 a sample takes 200 ms, so the 10 values of Block80 make 2000 ms. The next
    // resume asks again and enables the boxes, so one refusal is not final.
    PageFixture::answerRate(5.0);
    f.resume();
    EXPECT_TRUE(f.ui()->spinBoxDataTimeIntervalBlock80->isEnabled());
    EXPECT_EQ(2000, f.ui()->spinBoxDataTimeIntervalBlock80->value());
}

TEST(BIJPage, TheViewStateIsKeptPerSensorTypeAndModel)
{
    PageFixture f("YV-SF", kQZType);
    // The form itself starts with two groups checked, Calibration and TargetValueSearch. With
    // nothing stored yet, the page has to uncheck these as well.
    for (QGroupBox* group : f.page->findChildren<QGroupBox*>()) {
        if (group->isCheckable()) {
            EXPECT_FALSE(group->isChecked()) << "first page: " << group->objectName().toStdString();
        }
    }
    EXPECT_EQ(f.ui()->pageGeneral, f.ui()->stackedWidget->currentWidget());

    f.ui()->groupBoxFailsafe->setChecked(true);
    f.page->onShowSelectedTab(DialogBIJMenuControl::OUTPUT);
    // The stored state is looked up after the page is gone, so the closing of the page has to be
    // enough to save it. QSettings uses the fixture's own folder here.
    f.page.reset();
    QSettings settings;
    // The key consists of the sensor type and the model number, 2 for YV. The tab is stored by the
    // name of its page and not by its index.
    EXPECT_EQ(QString("pageOutput"), settings.value("SensorType_2100043_2/currentTab").toString());
    EXPECT_TRUE(settings.value("SensorType_2100043_2/groupBoxFailsafe").toBool());
    EXPECT_FALSE(settings.value("SensorType_2100043_2/groupBoxCalibration").toBool());

    f.makePage();
    EXPECT_TRUE(f.ui()->groupBoxFailsafe->isChecked());
    // The stored "unchecked" has to win over the form's default, in which this group is checked.
    EXPECT_FALSE(f.ui()->groupBoxCalibration->isChecked());
    EXPECT_FALSE(f.page->isLoopMaintenanceGroupChecked());
    // The page's own menu sidebar shows the page again, its entry checked
    // (the closed page's menu is still among the shared widgets).
    EXPECT_EQ(f.ui()->pageOutput, f.ui()->stackedWidget->currentWidget());
    DialogBIJMenuControl* menu = nullptr;
    // The uses are asked for by page. A search through all shared widgets could find the closed
    // page's menu, whose buttons say nothing about the new page.
    for (const WidgetUse& use : f.widgets.pageWidgetUses(f.page.get())) {
        if (auto* found = qobject_cast<DialogBIJMenuControl*>(use.widget.data()))
            menu = found;
    }
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->form()->btnOutputTab->isChecked());
    EXPECT_FALSE(menu->form()->btnGeneralTab->isChecked());
    EXPECT_EQ(290, menu->minimumWidth());
    EXPECT_EQ(290, menu->maximumWidth());

    // The name takes effect with the next makePage(). JW is model 1, so its key has nothing stored
    // yet and the group starts unchecked, although YV saved it as checked.
    f.controllerName = "JW-SF";
    f.makePage();
    EXPECT_FALSE(f.ui()->groupBoxFailsafe->isChecked()) << "another model keeps its own state";
}

// Unchecking the group merely hides the controls, so the page asks first whether a loop
// maintenance still running should end. The test follows the question, the signal to the rest of
// the program and the answer.
TEST(BIJPage, UncheckingActiveLoopMaintenanceAsksToSwitchItOff)
{
    PageFixture f;
    f.resume();
    // Holds the arguments of one question as the signal delivered them, so that they can be
    // checked one by one after the click.
    struct Overlay {
        QString key;
        QWidget* parent;
        bool animated;
        QString text;
        QString info;
        int priority;
        QString cancel;
        QString accept;
    };
    std::vector<Overlay> overlays;
    std::vector<bool> shown;
    QObject::connect(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay,
                     [&](QString key, QWidget* parent, bool animated, QString text, QString info,
                         OverlayKombi::OverlayPriority priority, QString cancel, QString accept) {
                         overlays.push_back({key, parent, animated, text, info, int(priority), cancel, accept});
                     });
    QObject::connect(f.page.get(), &DialogBIJ::loopMaintenanceExpertEnabled, [&](bool on) { shown.push_back(on); });
    QGroupBox* group = f.ui()->groupBoxLoopMaintenance;
    // setChecked() emits toggled() but not clicked(). A user's click emits both, so the second
    // signal is added by hand.
    const auto click = [group](bool checked) {
        group->setChecked(checked);
        emit group->clicked(checked);
    };

    click(true);
    click(false);
    EXPECT_TRUE(overlays.empty()) << "status Disabled";
    EXPECT_EQ((std::vector<bool>{true, false}), shown);

    click(true);
    {
        // The status is changed silently, as if the sensor had reported it, so that the page does
        // not write it and the command list stays empty.
        const QSignalBlocker blocker(f.ui()->comboBoxLoopMaintenanceStatus);
        f.ui()->comboBoxLoopMaintenanceStatus->setCurrentIndex(1);
    }
    shown.clear();
    f.from();
    click(false);
    ASSERT_EQ(1u, overlays.size());
    const Overlay& o = overlays.front();
    EXPECT_EQ(QString("LoopMaintenance"), o.key);
    EXPECT_EQ(f.page.get(), o.parent);
    EXPECT_TRUE(o.animated);
    EXPECT_EQ(QString("Loop Maintenance is still active!<br/> Do you want to deactivate it?"), o.text);
    EXPECT_TRUE(o.info.isEmpty());
    EXPECT_EQ(3, o.priority);
    EXPECT_EQ(QString("No"), o.cancel);
    EXPECT_EQ(QString("Yes"), o.accept);
    // The signal comes with the click and does not wait for an answer. Listeners learn that the
    // group is closed even if the user then chooses "No".
    EXPECT_EQ(std::vector<bool>{false}, shown) << "told before the answer";

    // The answer carries the key of its question, and the page has to ignore keys other than its
    // own. Otherwise a "Yes" given elsewhere would switch loop maintenance off.
    f.page->onInfoWarningAccepted("DialogKH1466", QString());
    EXPECT_EQ(1, f.ui()->comboBoxLoopMaintenanceStatus->currentIndex()) << "another page's answer";
    f.page->onInfoWarningAccepted("LoopMaintenance", QString());
    EXPECT_EQ(0, f.ui()->comboBoxLoopMaintenanceStatus->currentIndex());
    // The combo box goes back to 0 without a command. Switching the sensor off is left to the
    // loop-maintenance sidebar, which does not exist in this test; the last test covers the two
    // together.
    EXPECT_EQ(Strings{}, f.sent()) << "the page writes nothing itself";
}

TEST(BIJPage, FirmwareResetAndTransferFilters)
{
    PageFixture f;
    f.resume();
    // The reset is a write to 50061, which is not in the description. The test therefore gives the
    // answer itself, first success and then refusal.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance&) { return 0; });
    f.page->doReset();
    auto sent = commandsSince(f.mark);
    // The list must hold this one command: no read-back and no new description follow it, unlike
    // after an ordinary write.
    ASSERT_EQ(1u, sent.size()) << "no reload after a reset";
    EXPECT_EQ("Set_ConfigParameter", sent[0].name);
    EXPECT_EQ(50061, sent[0].intOf("SP_ParameterID"));
    EXPECT_EQ("1", sent[0].textOf("SP_Value"));
    EXPECT_EQ(QString("Firmware was successfully reset!"), StatusBar::instance()->statusText());

    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
    f.from();
    f.page->doReset();
    EXPECT_EQ(Strings{"Set_ConfigParameter"}, f.sent());
    EXPECT_EQ(QString("Resetting the firmware failed!"), StatusBar::instance()->statusText());

    // Builds an entry with nothing but its ID, the field these filter checks set.
    const auto entry = [](const char* id) {
        ConfigDescriptionEntry e;
        e.fields[0] = id;
        return e;
    };
    // The filters differ by direction: 50004, 50059 and 50060 are left out of an export, but just
    // 50004 is left out of an import. They compare whole IDs, so "500590" is exported and "5004"
    // is imported although they resemble filtered ones.
    for (const char* id : {"50004", "50059", "50060"})
        EXPECT_FALSE(f.page->exportsParameter(entry(id))) << id;
    for (const char* id : {"50000", "754", "500590"})
        EXPECT_TRUE(f.page->exportsParameter(entry(id))) << id;
    EXPECT_FALSE(f.page->importsParameter("50004"));
    for (const char* id : {"50059", "50060", "5004"})
        EXPECT_TRUE(f.page->importsParameter(id)) << id;
    EXPECT_TRUE(f.page->canReset());
    EXPECT_EQ(QString("Settings"), f.page->title());

    // What the information page and the window find by name.
    EXPECT_EQ(static_cast<InterfaceFirmwareReset*>(f.page.get()),
              static_cast<InterfaceFirmwareReset*>(f.page->qt_metacast("InterfaceFirmwareReset")));
    const QMetaObject* meta = f.page->metaObject();
    QStringList own;
    // Starting at methodOffset() skips inherited methods. The list fixes the spelling, the
    // arguments and the order of the page's own signals and slots, so renaming one fails here and
    // not first in a lookup by name at run time.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        own << QString::fromLatin1(meta->method(i).methodSignature());
    EXPECT_EQ(
        (QStringList{"loopMaintenanceExpertEnabled(bool)", "onInfoWarningAccepted(QString,QString)",
                     "onShowSelectedTab(DialogBIJMenuControl::MENU_CLICKED)", "OnLeaveWidget()", "UpdateDialogValues()",
                     "onLoopMaintenanceExpertGroupEnabled(bool)", "onCalculateEmissivityFromProcessTemperature()"}),
        own);
}

// Holds one driver call for two seconds and counts how often a timer fires meanwhile. A call made
// on the window's own thread would block its event loop, and the count would stay at 0.
TEST(BIJPage, AnAutomaticSetupHeldTwoSecondsKeepsTheWindowTicking)
{
    PageFixture f;
    // Both counters are atomic because the timer and the held answer are expected to run on
    // different threads.
    std::atomic<int> ticks{0};
    // The start value of -1 is below the required minimum, so the test also fails if the setup was
    // never sent.
    std::atomic<int> ticksDuringHold{-1};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    FakeNivora::onCommand("Automatic_Setup", [&](FakeNivora::Instance&) {
        const int before = ticks.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ticksDuringHold = ticks.load() - before;
        return 0;
    });
    timer.start(50);
    // Called directly and not through the fixture, since the marks must still cover the commands
    // of the load. resume() returns after the setup has ended, so the count is complete by then.
    f.page->resume();
    timer.stop();
    // About 40 ticks on an idle machine; five leave room for a loaded one.
    EXPECT_GE(ticksDuringHold.load(), 5);
    const Strings sent = f.sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ((Strings{"Get_Samplerate", "Automatic_Setup", "Get_ConfigDescription"}),
              Strings(sent.begin(), sent.begin() + 3));
}

TEST(BIJPage, WithAQJ4618ReaderTheLoadFollowsItsAnswerAfterAPendingWrite)
{
    // The fixture must not build its usual page, because the reader has to exist before the page
    // is constructed with it.
    PageFixture f("QZ-SF", kQZType, false);
    f.makePage(true);
    // The reader has no address here: it asks nothing and never answers.
    f.page->resume();
    // The load stops before the description: with a reader the page waits for allUpdated() and
    // shows no values until then.
    EXPECT_EQ((Strings{"Get_Samplerate", "Automatic_Setup"}), f.sent());
    EXPECT_FALSE(f.page->valuesLoaded());
    emit f.reader->allUpdated();
    EXPECT_TRUE(f.page->valuesLoaded());

    // The reader's answer arrives while a write waits for the sensor: the
    // load comes after the write and its read-backs.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance&) {
        // The write lasts 300 ms and the timer below fires after 50 ms, so the reader's answer is
        // certain to fall into the open write. Shortening this pause could let the answer come too
        // late to test the order.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    });
    f.from();
    QTimer::singleShot(50, f.reader.get(), [&f]() { emit f.reader->allUpdated(); });
    f.ui()->doubleSpinBoxEmissivity->setValue(0.5);
    // The load that was put off may run after setValue() has returned, so the test waits for the
    // third command and does not expect it at once. The long limit only matters on failure.
    ASSERT_TRUE(QTest::qWaitFor([&f]() { return f.sent().size() >= 3; }, 20000)) << f.sent().size();
    EXPECT_EQ((Strings{"Set_ConfigParameter", "Get_ConfigParameter", "Get_ConfigDescription"}), f.sent());

    f.from();
    f.page->suspend();
    // Leaving the page asks the reader's side for a refresh. Once the reader is destroyed the same
    // call has to send nothing, so the page must notice that its pointer is no longer valid.
    EXPECT_EQ(Strings{"Refresh_Blocks"}, f.sent());
    f.reader.reset();
    f.from();
    f.page->suspend();
    EXPECT_EQ(Strings{}, f.sent()) << "a destroyed reader is let alone";
}

TEST(BIJPage, RendersTheFourPagesOfTwoModels)
{
    for (const char* controller : {"QZ-SF", "YV-SF"}) {
        PageFixture f(controller);
        f.resume();
        const QString model = QString(controller).left(2);
        const char* pages[] = {"General", "SignalProcessing", "Output", "AlarmAndFailsafe"};
        for (int i = 0; i < 4; ++i) {
            // The loop index is turned into the menu entry, so the page names above have to stand
            // in the order of the enumeration. Otherwise an image would be saved under another
            // page's name.
            f.page->onShowSelectedTab(DialogBIJMenuControl::MENU_CLICKED(i));
            const QImage image = renderPage(f.page.get(), QSize(1100, 904), QString("BIJ_%1_%2").arg(model, pages[i]));
            EXPECT_FALSE(image.isNull());
            sidebartest::expectTextsInside(f.ui()->stackedWidget->currentWidget());
        }
        f.page->hide();
    }
}

// --- Dependent-control rules ---

namespace {

// Shows a value as the sensor reported it.
void show(PageFixture& f, int id, int value)
{
    // Goes straight to the step that displays a value. No load and no driver command is needed, so
    // the rules can be tested on a page that was never resumed.
    f.page->SetDialogParamValue(QString::number(id), QString::number(value), QString(), QString());
}

std::vector<bool> enabledStates(std::initializer_list<QWidget*> widgets)
{
    // isEnabled() includes the parents: a control in an unchecked or disabled group counts as
    // disabled whatever its own state is.
    std::vector<bool> states;
    for (QWidget* w : widgets)
        states.push_back(w->isEnabled());
    return states;
}

std::vector<bool> shownStates(std::initializer_list<QWidget*> widgets)
{
    // Uses isHidden() because the page is not on screen in these tests. A control counts as shown
    // unless it was hidden itself, even if a group around it is hidden.
    std::vector<bool> states;
    for (QWidget* w : widgets)
        states.push_back(!w->isHidden());
    return states;
}

}  // namespace

TEST(BIJRules, HoldModeEnablesThePairsItsModeUses)
{
    PageFixture f;
    Ui_DialogBIJ* ui = f.ui();
    const auto pairs = [ui]() {
        // Minimum, maximum, threshold, hysteresis; label and box agree.
        EXPECT_EQ(ui->labelMinTime->isEnabled(), ui->doubleSpinBoxMinTime->isEnabled());
        EXPECT_EQ(ui->labelHoldHysteresis->isEnabled(), ui->doubleSpinBoxHoldHysteresis->isEnabled());
        return enabledStates({ui->doubleSpinBoxMinTime, ui->doubleSpinBoxMaxTime, ui->doubleSpinBoxHoldThreshold,
                              ui->doubleSpinBoxHoldHysteresis});
    };
    struct Case {
        int value;
        std::vector<bool> enabled;
    };
    // The sensor's 1 and 3 are the maximum searches and use the maximum time; 2 and 4 are the
    // minimum searches and use the minimum time. The extended modes 3 and 4 add the threshold and
    // the hysteresis.
    const Case cases[] = {
        {0, {false, false, false, false}}, {1, {false, true, false, false}}, {2, {true, false, false, false}},
        {3, {false, true, true, true}},    {4, {true, false, true, true}},
    };
    for (const Case& c : cases) {
        show(f, 50008, c.value);
        EXPECT_EQ(c.enabled, pairs()) << "hold mode " << c.value;
    }
    // The sensor's 3 is the combo's "Extended Maximum Search".
    show(f, 50008, 3);
    EXPECT_EQ(4, ui->comboBoxHoldMode->currentIndex());
    // The mode shown before was 3, so its pattern has to remain. A page that reset its controls on
    // an unknown value would show four disabled boxes here.
    show(f, 50008, 9);
    EXPECT_EQ((std::vector<bool>{false, true, true, true}), pairs()) << "an unknown mode changes nothing";
}

// "Average Hysteresis" counts only under "Hysteresis": greyed under
// "Normal" whether the controller reported its mode or not, when the page
// opens and when a refused choice that is not read back is put back.
TEST(BIJRules, AverageHysteresisOnlyUnderHysteresisAlsoWithoutAReportedMode)
{
    // A null "reported" leaves 50005 out of the description, which is a different case from a
    // reported "0": the page then has to apply the rule to the item its list starts with.
    const struct {
        const char* name;
        const char* reported;
        int shown;
    } cases[] = {{"not reported", nullptr, 0}, {"Normal", "0", 0}, {"Hysteresis", "1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f("QZ-SF", kQZType, false);
        auto description = pyrometerDescription();
        if (c.reported)
            description.push_back(line(50005, "0", "1", c.reported));
        // The fixture's constructor has already installed the first description, so the new one is
        // installed again before the page is built and loaded.
        f.model = ConfigDescriptionModel(description);
        f.model.install();
        f.makePage();
        f.resume();
        Ui_DialogBIJ* ui = f.ui();
        const auto hysteresis = [ui]() {
            return enabledStates({ui->labelSmartAveragingHysteresis, ui->doubleSpinBoxSmartAveragingHysteresis});
        };
        const std::vector<bool> expected(2, c.shown == 1);
        ASSERT_EQ(c.shown, ui->comboBoxAveragingMode->currentIndex());
        EXPECT_EQ(expected, hysteresis()) << "on opening";

        // Both directions are refused, so the page cannot ask the sensor for the old value and has
        // to fall back on what it showed before. The answers are replaced after the load, which
        // still needed working ones.
        FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
        FakeNivora::onCommand("Get_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
        // 1 - shown picks the other of the two modes, so each case makes a real change.
        ui->comboBoxAveragingMode->setCurrentIndex(1 - c.shown);
        ASSERT_EQ(c.shown, ui->comboBoxAveragingMode->currentIndex()) << "put back";
        EXPECT_EQ(expected, hysteresis()) << "after the put-back";
    }
}

TEST(BIJRules, AnalogOutputModeShowsTheScalingOfItsControllerModel)
{
    struct Case {
        const char* controller;
        int mode;
        bool voltage;
        bool current;
    };
    // Mode 0 is disabled, 1 is voltage and 2 is current. With the output disabled, JW and YV show
    // both scalings greyed out, whereas QZ has just the voltage scaling in either of its modes.
    const Case cases[] = {
        {"QZ-SF", 0, true, false}, {"QZ-SF", 1, true, false}, {"JW-SF", 0, true, true},
        {"YV-SF", 0, true, true},  {"JW-SF", 2, false, true}, {"YV-SF", 1, true, false},
    };
    for (const Case& c : cases) {
        PageFixture f(c.controller);
        Ui_DialogBIJ* ui = f.ui();
        ui->groupBoxAnalogOutputExpert->setChecked(true);
        show(f, 50013, c.mode);
        const std::string name = std::string(c.controller) + " mode " + std::to_string(c.mode);
        // The casts give all entries one type, without which auto could not deduce a list from
        // labels and spin boxes. The same list type is what shownStates() takes.
        const auto voltage = {static_cast<QWidget*>(ui->labelOutputMinimumValueVoltage),
                              static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueVoltage),
                              static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueVoltage),
                              static_cast<QWidget*>(ui->doubleSpinBoxVoltageValueAnalog)};
        const auto current = {static_cast<QWidget*>(ui->labelOutputMinimumValueCurrent),
                              static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueCurrent),
                              static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueCurrent),
                              static_cast<QWidget*>(ui->doubleSpinBoxCurrentValueAnalog)};
        EXPECT_EQ(std::vector<bool>(4, c.voltage), shownStates(voltage)) << name;
        EXPECT_EQ(std::vector<bool>(4, c.current), shownStates(current)) << name;
        const bool active = c.mode != 0;
        EXPECT_EQ(active, ui->groupBoxAnalogOutputExpert->isEnabled()) << name;
        // Enabled and shown are separate: in mode 1 on YV the current boxes are hidden but still
        // count as enabled. A box of each kind is therefore checked regardless of the mode.
        EXPECT_EQ(std::vector<bool>(4, active),
                  enabledStates({ui->doubleSpinBoxOutputMinValueVoltage, ui->doubleSpinBoxOutputMaxValueCurrent,
                                 ui->labelTempForMinOutput, ui->doubleSpinBoxTempForMaxOutput}))
            << name;
    }
}

TEST(BIJRules, AlarmSourceShowsOnlyItsSwitchingTemperature)
{
    PageFixture f("YV-SF");
    Ui_DialogBIJ* ui = f.ui();
    const auto alarm1 = [ui]() {
        return shownStates({ui->doubleSpinBoxSwitchingTemperatureTProc1, ui->doubleSpinBoxSwitchingTemperatureTAvg1,
                            ui->doubleSpinBoxSwitchingTemperatureTAct1, ui->doubleSpinBoxSwitchingTemperatureTBox1,
                            ui->doubleSpinBoxSwitchingTemperatureTHead1});
    };
    // The source number is the index in the alarm list, so 2 is TAct and the third box remains.
    // Number 5, the differential, has no box among these five, and a rule that fell back to one of
    // them would fail below.
    show(f, 50022, 2);
    EXPECT_EQ((std::vector<bool>{false, false, true, false, false}), alarm1());
    EXPECT_FALSE(ui->labelSwitchingTemperatureTAct1->isHidden());
    EXPECT_TRUE(ui->labelSwitchingTemperatureTProc1->isHidden());
    show(f, 50022, 5);
    EXPECT_EQ(std::vector<bool>(5, false), alarm1()) << "the differential hides all five";
    EXPECT_TRUE(ui->labelSwitchingTemperatureTAct1->isHidden());
    show(f, 50030, 4);
    EXPECT_FALSE(ui->doubleSpinBoxSwitchingTemperatureTHead2->isHidden());
    EXPECT_TRUE(ui->doubleSpinBoxSwitchingTemperatureTProc2->isHidden());
    EXPECT_EQ(std::vector<bool>(5, false), alarm1()) << "alarm 2 leaves alarm 1 alone";
}

TEST(BIJRules, SignalSelectionLabelsNameTheirPositionInEveryLargerBlock)
{
    PageFixture f;
    QGroupBox* group = f.ui()->groupBoxSignalSelection;
    // The texts are kept by object name so that afterwards the labels that changed can be told
    // from those that must not.
    QMap<QString, QString> before;
    for (QLabel* label : group->findChildren<QLabel*>())
        before.insert(label->objectName(), label->text());
    // 50048 sets the third position, and 4 is THead. Block80 and Block81 are too short to have a
    // third position, so three labels change. 50050 sets the fifth position, which just Block84
    // has.
    show(f, 50048, 4);
    QStringList changed;
    for (QLabel* label : group->findChildren<QLabel*>()) {
        if (label->text() != before.value(label->objectName()))
            changed << label->objectName();
    }
    changed.sort();
    EXPECT_EQ((QStringList{"labelIndex3Block82", "labelIndex3Block83", "labelIndex3Block84"}), changed);
    EXPECT_EQ(QString("THead"), f.ui()->labelIndex3Block83->text());
    show(f, 50050, 0);
    EXPECT_EQ(QString("TProc"), f.ui()->labelIndex5Block84->text());

    // A type outside the five changes nothing and says so.
    MessageCapture messages;
    show(f, 50048, 7);
    EXPECT_EQ(QString("THead"), f.ui()->labelIndex3Block82->text());
    EXPECT_TRUE(messages.contains("Parameter 50048: no temperature type 7"));
}

TEST(BIJRules, TheSelectedBlockIsCheckedAndBoldInBothGroups)
{
    PageFixture f;
    Ui_DialogBIJ* ui = f.ui();
    // Block80 is selected first so that it turns bold. The change to Block83 then also has to take
    // the bold type away again.
    show(f, 754, 112);
    show(f, 754, 115);
    EXPECT_TRUE(ui->radioButtonSelBlock83->isChecked());
    EXPECT_TRUE(ui->radioButtonContSendBlock83->isChecked());
    EXPECT_FALSE(ui->radioButtonSelBlock80->isChecked());
    // The complete set for Block83: two buttons, four position labels and the two number boxes.
    // The loop below requires an empty style for each other block widget, so a leftover from
    // Block80 is found.
    const QSet<QWidget*> bold{ui->radioButtonSelBlock83,      ui->labelIndex1Block83,
                              ui->labelIndex2Block83,         ui->labelIndex3Block83,
                              ui->labelIndex4Block83,         ui->radioButtonContSendBlock83,
                              ui->spinBoxNumberValuesBlock83, ui->spinBoxDataTimeIntervalBlock83};
    const QRegularExpression blockWidget(QStringLiteral("Block8[0-4]$"));
    for (QWidget* w : ui->groupBoxSignalSelection->findChildren<QWidget*>() +
                          ui->groupBoxContinuousSending->findChildren<QWidget*>()) {
        if (!blockWidget.match(w->objectName()).hasMatch())
            continue;
        EXPECT_EQ(bold.contains(w) ? QString("font-weight: bold;") : QString(), w->styleSheet())
            << w->objectName().toStdString();
    }

    ui->groupBoxSignalSelection->setChecked(true);
    show(f, 50048, 4);
    f.page->onShowSelectedTab(DialogBIJMenuControl::SIGNAL_PROCESSING);
    renderPage(f.page.get(), QSize(1100, 904), "BIJRules_QZ_SelectedBlock");

    MessageCapture messages;
    // 120 - 112 = 8 is outside the five blocks. Checking and bold type have to stay together on
    // Block83, so the value is rejected before either is touched.
    show(f, 754, 120);
    EXPECT_TRUE(ui->radioButtonSelBlock83->isChecked()) << "no block 8: the selection stays";
    EXPECT_EQ(QString("font-weight: bold;"), ui->labelIndex1Block83->styleSheet());
    EXPECT_TRUE(messages.contains("Parameter 754: no block for 120"));
}

TEST(BIJRules, FahrenheitOnEveryTemperatureBox)
{
    PageFixture f("YV-SF");
    show(f, 50056, 1);
    int boxes = 0;
    for (QDoubleSpinBox* box : f.ui()->stackedWidget->findChildren<QDoubleSpinBox*>()) {
        // Boxes are chosen by the degree sign and not by the expected unit. One that stayed on
        // Celsius is thus still counted and reported by name.
        if (box->suffix().startsWith(QStringLiteral("°"))) {
            ++boxes;
            EXPECT_EQ(QString("°F"), box->suffix()) << box->objectName().toStdString();
        }
    }
    EXPECT_EQ(31, boxes) << "the form's temperature boxes";
    EXPECT_EQ(QString("°F"), f.ui()->doubleSpinBoxAlarmHysteresis2->suffix());
    show(f, 50056, 0);
    EXPECT_EQ(QString("°C"), f.ui()->doubleSpinBoxMaxTBox->suffix());
}

TEST(BIJRules, GroupRulesActOnlyWhileTheirGroupIsChecked)
{
    PageFixture f("YV-SF");
    Ui_DialogBIJ* ui = f.ui();
    const auto failsafe = [ui]() {
        return enabledStates({ui->groupBoxAnalogThresholds, ui->labelSurveillance, ui->checkBoxTProc,
                              ui->groupBoxTemperatureThresholds});
    };
    const std::vector<bool> initial = failsafe();
    // The group is unchecked, so the value is taken over without its rule being applied. Checking
    // the group below then has to apply the rule to the value already shown, with no new report
    // from the sensor.
    show(f, 50064, 0);
    EXPECT_EQ(initial, failsafe()) << "unchecked: nothing changes";
    ui->groupBoxFailsafe->setChecked(true);
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), failsafe()) << "the shown item 0 applies";
    show(f, 50064, 1);
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), failsafe());
    // Value 2 keeps the surveillance and switches off the analog thresholds alone; value 0
    // switches off all four.
    show(f, 50064, 2);
    EXPECT_EQ((std::vector<bool>{false, true, true, true}), failsafe());

    // Ambient temperature, LED alignment and averaging.
    ui->groupBoxInfraredExpert->setChecked(true);
    show(f, 50002, 1);
    EXPECT_FALSE(ui->doubleSpinBoxAmbientTemperature->isEnabled());
    show(f, 50002, 0);
    EXPECT_TRUE(ui->labelAmbientTemperature->isEnabled());
    ui->groupBoxTargetValueSearch->setChecked(true);
    show(f, 50081, 0);
    EXPECT_FALSE(ui->doubleSpinBoxResetTime->isEnabled());
    show(f, 50081, 2);
    EXPECT_TRUE(ui->labelHysteresis->isEnabled());
    show(f, 50005, 0);
    EXPECT_FALSE(ui->doubleSpinBoxSmartAveragingHysteresis->isEnabled());
    show(f, 50005, 1);
    EXPECT_TRUE(ui->doubleSpinBoxSmartAveragingHysteresis->isEnabled());

    // The alarm's radio buttons follow "Activate Alarm".
    ui->groupBoxAlarm1Expert->setChecked(true);
    // A value of 2 means normally open but not active, so the buttons are disabled although one of
    // them is selected. A value of 1 is active, and they can be used.
    show(f, 50023, 2);
    EXPECT_FALSE(ui->radioButtonNormalOpen1->isEnabled());
    show(f, 50023, 1);
    EXPECT_TRUE(ui->radioButtonNormalClosed1->isEnabled());
}

TEST(BIJRules, LoopMaintenanceLightsTheStatusBarWithTheGroupUncheckedToo)
{
    PageFixture f("JW-SF");
    Ui_DialogBIJ* ui = f.ui();
    StatusBar* bar = StatusBar::instance();
    auto* led = bar->findChild<XJQtStatusLed*>("xjqtStatusLed");
    auto* text = bar->findChild<QLabel*>("labelStatus");
    ASSERT_TRUE(led && text);
    // The status bar has to warn even if the user never opened the group, so the test makes sure
    // that it is closed before the status is shown.
    ASSERT_FALSE(ui->groupBoxLoopMaintenance->isChecked());
    show(f, 50038, 1);
    EXPECT_TRUE(bar->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance));
    EXPECT_EQ(QString("Loop Maintenance active"), text->text());
    EXPECT_EQ(QColor(255, 170, 0), led->color());
    show(f, 50038, 0);
    EXPECT_FALSE(bar->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance));
    EXPECT_EQ(QString("$Ready$"), text->text());
    EXPECT_EQ(QColor(6, 176, 37), led->color());

    // Checked, the simulation controls follow the status and the output mode.
    ui->groupBoxLoopMaintenance->setChecked(true);
    // The output mode is shown before the status because the simulation controls depend on both.
    // After the mode changes to 0 the status is shown again, and the digital simulation stays
    // available while the analog one does not.
    show(f, 50013, 1);
    show(f, 50038, 1);
    EXPECT_TRUE(ui->comboBoxTemperatureSelection->isEnabled());
    EXPECT_TRUE(ui->doubleSpinBoxVoltageValueAnalog->isEnabled());
    show(f, 50013, 0);
    show(f, 50038, 1);
    EXPECT_TRUE(ui->doubleSpinBoxTemperatureValueDigital->isEnabled());
    EXPECT_FALSE(ui->doubleSpinBoxPercentageValueAnalog->isEnabled()) << "no output: no analog simulation";
    show(f, 50038, 0);
    EXPECT_FALSE(ui->labelTemperatureSelection->isEnabled());

    // As a user sees it: JW with both scalings, the simulation enabled.
    ui->groupBoxAnalogOutputExpert->setChecked(true);
    show(f, 50013, 0);
    show(f, 50038, 1);
    show(f, 50056, 1);
    f.page->onShowSelectedTab(DialogBIJMenuControl::OUTPUT);
    renderPage(f.page.get(), QSize(1100, 904), "BIJRules_JW_Output");
    sidebartest::expectTextsInside(ui->pageOutput);
    // The status bar outlives this test, so the loop-maintenance flag is cleared again for the
    // tests that follow.
    show(f, 50038, 0);
}

TEST(BIJPage, YesToTheQuestionSwitchesLoopMaintenanceOffThroughTheSidebar)
{
    PageFixture f;
    // Switches loop maintenance on in the fake sensor before anything is loaded, so that the page
    // and the sidebar both find it active. This write lies before the mark that resume() sets and
    // is not counted below.
    f.managed->sensorInstance()->sendCommandSetParameters("Set_ConfigParameter",
                                                          {{"SP_ParameterID", 50038}, {"SP_Value", "1"}});
    // Stands in as the owner of the sidebar, so that the sidebar belongs to another page than the
    // settings page under test.
    QObject measurementPage;
    auto* sidebar = new DialogBIJLoopMaintenanceControl(f.managed.get(), nullptr);
    f.widgets.adoptWidget(&measurementPage, sidebar);
    sidebar->updateValues();
    f.resume();
    ASSERT_EQ(1, f.ui()->comboBoxLoopMaintenanceStatus->currentIndex());
    ASSERT_TRUE(StatusBar::instance()->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance));
    ASSERT_TRUE(sidebar->form()->groupBoxLoopMaintenanceActivated->isChecked());

    f.page->onInfoWarningAccepted("LoopMaintenance", QString());
    EXPECT_EQ(0, f.ui()->comboBoxLoopMaintenanceStatus->currentIndex());
    EXPECT_EQ((Writes{{50038, "0"}}), f.written()) << "the sidebar's write, none of the page's";
    // Just the written parameter is read back. The page's own write of 50038 would also have read
    // 50040 to 50043, so this list confirms that the sidebar did the writing.
    EXPECT_EQ((std::vector<int>{50038}), f.reads()) << "read back";
    EXPECT_FALSE(sidebar->form()->groupBoxLoopMaintenanceActivated->isChecked());
    EXPECT_FALSE(StatusBar::instance()->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance));
    // The owner object is destroyed before the fixture's shared widgets, so its sidebar is
    // released while the owner is still alive.
    f.widgets.releasePage(&measurementPage);
}
