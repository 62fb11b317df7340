// The EVT3561 settings page on the fake driver with a configuration
// description: its form and parameter table, the gate before the first
// reading, each edit written by number and read back, the derived texts
// (filters, data rate, sensitivity, resolution, trigger delay), the axis
// mappings, the switching levels, the factory reset and the help display.
#include "RangefinderTestSupport.h"

#include "Dialogs/EVT3561/DialogEVT3561.h"
#include "ui_DialogEVT3561.h"

#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/ProgramTestSupport.h"

#include <QHoverEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace rangefindertest;
using fixtures::ConfigDescriptionModel;

namespace {

using Strings = std::vector<std::string>;
using Writes = std::vector<std::pair<int, std::string>>;

// The sensor's description: output 1 current on X, output 2 off, output 3
// switching on Y; low-pass 250, high-pass off, range 2 g.
std::vector<ConfigDescriptionModel::Parameter> evtParameters()
{
    // Tests change single entries by position, so the order is fixed: 0 is the range code, 1 the
    // low-pass, 2 the high-pass, 3 the analog range, and from 4 on six entries per output. Entry 5
    // is therefore the axis mapping of output 1. The last field is the value the sensor starts
    // with.
    std::vector<ConfigDescriptionModel::Parameter> p = {
        {50140, "Sensor Range", "", "uint8", "1", "3", "1", "1"},
        {50150, "Lowpass Filter", "", "uint16", "0", "10", "2", "2"},
        {50160, "Highpass Filter", "", "uint16", "0", "96", "2", "0"},
        {50170, "Analog Range", "", "float", "0.1", "8", "4", "2"},
    };
    // Indexed by output from 0. The axis values are bit masks with X as 1, Y as 2 and Z as 4, so
    // "2" puts output 3 on Y.
    const char* modes[] = {"1", "0", "3"};
    const char* axes[] = {"1", "1", "2"};
    for (int n = 0; n < 3; ++n) {
        // The identifier of an output's parameter is its base plus the output index, so 50180 + 2
        // = 50182 is the axis mapping of output 3.
        p.push_back({50000 + n, "Analog Typ", "", "uint8", "0", "3", "1", modes[n]});
        p.push_back({50180 + n, "Axis Mapping", "", "uint8", "1", "7", "1", axes[n]});
        p.push_back({50030 + n, "Trigger Type", "", "uint8", "0", "1", "1", "0"});
        p.push_back({50010 + n, "High Level", "", "float", "0.01", "8", "4", "1"});
        p.push_back({50020 + n, "Low Level", "", "float", "0.01", "8", "4", "0.5"});
        p.push_back({50040 + n, "Trigger Time", "", "uint16", "0", "65535", "2", "0"});
    }
    // ConfigFlags stays the last entry, behind 4 + 3 * 6 = 22 others. The reset writes to it and
    // then polls it.
    p.push_back({35001, "ConfigFlags", "", "uint8", "0", "255", "1", "0"});
    return p;
}

// Builds a page over the fake driver and remembers how far the command log and the model's writes
// had grown, so that a test compares just what happened after its last mark. The page is not
// resumed here, which lets a test look at the state before the first reading.
struct PageFixture {
    explicit PageFixture(std::vector<ConfigDescriptionModel::Parameter> parameters = evtParameters())
        : model(std::move(parameters))
    {
        // The fake is reached through static calls and so is shared between tests. It is reset
        // before the model installs itself, so that the reset cannot undo the installation.
        FakeNivora::reset();
        model.install();
        // The status bar's clock is replaced for the whole process, which is why the destructor
        // has to put it back with a null pointer.
        StatusBar::setClockForTesting(&spacedStatusClock);
        managed = std::make_unique<PageManagedInstance>(new NivoraQt::SensorInstance(43, 0));
        page = std::make_unique<DialogEVT3561>(managed.get(), &widgets);
        // Taken after the page is built, so commands sent during construction do not count as sent
        // by the test.
        mark = FakeNivora::commands().size();
    }
    ~PageFixture() { StatusBar::setClockForTesting(nullptr); }
    Ui_DialogEVT3561* ui() const { return page->form(); }
    // Does the first reading and then moves both marks past it. A test that wants to see the
    // commands of the reading itself calls page->resume() instead.
    void resume()
    {
        page->resume();
        restart();
    }
    // Both marks move together. Moving one alone would make sent() and written() report different
    // spans of the test.
    void restart()
    {
        mark = FakeNivora::commands().size();
        writesMark = model.writes().size();
    }
    // Setting a value from code does not make a spin box emit editingFinished, so the signal is
    // emitted by hand to act as a user leaving the box. The box limits the value to its range
    // first.
    void edit(QDoubleSpinBox* box, double value)
    {
        box->setValue(value);
        emit box->editingFinished();
    }
    Strings sent() const { return namesSince(mark); }
    Writes written() const
    {
        // Copied once so that both iterators below belong to the same container.
        const Writes all = model.writes();
        return Writes(all.begin() + std::ptrdiff_t(writesMark), all.end());
    }

    // Members are destroyed from the last to the first, so the page goes before the managed
    // instance and the widget manager it was given pointers to, and the model goes last.
    ConfigDescriptionModel model;
    SharedWidgetManager widgets;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogEVT3561> page;
    // An index into the fake's command log, while writesMark below is an index into the model's
    // list of parameter writes.
    size_t mark = 0;
    size_t writesMark = 0;
};

// Set_ConfigParameter followed by the one reading of the description.
const Strings kWriteAndReload{"Set_ConfigParameter", "Get_ConfigDescription"};

}  // namespace

TEST(EVT3561Form, SetupNamesSizesItemsAndRanges)
{
    QWidget named;
    // A name given before setupUi has to survive it. The second widget below has none and receives
    // the form's own name.
    named.setObjectName("kept");
    Ui_DialogEVT3561 keptForm;
    keptForm.setupUi(&named);
    EXPECT_EQ(QString("kept"), named.objectName());

    QWidget page;
    Ui_DialogEVT3561 form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogEVT3561"), page.objectName());
    EXPECT_EQ(QSize(1151, 692), page.size());
    EXPECT_EQ(QString("Form"), page.windowTitle());
    ASSERT_EQ(11, form.tiefpassCombo->count());
    EXPECT_EQ(QString("1000"), form.tiefpassCombo->currentText());
    // The low-pass items are a quarter of the data rate, which halves with each index: 4000 / 1024
    // / 4 is about 0.977 at index 10.
    EXPECT_EQ(QString("0.977"), form.tiefpassCombo->itemText(10));
    ASSERT_EQ(7, form.hochpassCombo->count());
    EXPECT_EQ(QString("$Disabled$"), form.hochpassCombo->itemText(0));
    EXPECT_EQ(QString("0.000595"), form.hochpassCombo->itemText(6));
    for (QComboBox* axis : {form.ch1ActiveAxisCombo, form.ch2ActiveAxisCombo, form.ch3ActiveAxisCombo})
        EXPECT_EQ(QString("x"), axis->currentText());
    EXPECT_EQ(QString("$OutputOff$"), form.ch3ModeCombo->currentText());
    EXPECT_EQ(QString("$Immediately$"), form.ch2TriggerBox->currentText());
    EXPECT_EQ(QString("4mA = Grad"), form.label_5->text());
    EXPECT_EQ(QString("20mA = Grad"), form.label_6->text());
    EXPECT_EQ(QString("$Output2$"), form.ch2OutputBox->title());
    // These are the limits of the bare form, before a description is read: 5.0 is cut to the
    // maximum of 2.0, and further down 0.0 is raised to the minimum of 0.1.
    form.ch1TriggerLevelOnBox->setValue(5.0);
    EXPECT_EQ(2.0, form.ch1TriggerLevelOnBox->value());
    form.ch3TriggerLevelOffBox->setValue(0.0);
    EXPECT_EQ(0.1, form.ch3TriggerLevelOffBox->value());
    EXPECT_EQ(65535, form.ch2TriggerTimeValueBox->maximum());
    EXPECT_EQ(0, form.ch2TriggerTimeValueBox->decimals());
    EXPECT_EQ(QRect(20, 156, 181, 20), form.ch2TriggerLevelOffLabel->geometry());

    // Retranslating sets the item texts again. It must keep the chosen index, but it empties the
    // help text.
    form.ch1ModeCombo->setCurrentIndex(2);
    form.helpText->setText("help");
    form.retranslateUi(&page);
    EXPECT_EQ(2, form.ch1ModeCombo->currentIndex());
    EXPECT_TRUE(form.helpText->text().isEmpty());
}

TEST(EVT3561Page, TheParameterTableHasItsTwentyThreeLines)
{
    PageFixture f;
    const QString text = f.page->parameterDescription();
    EXPECT_TRUE(text.endsWith("\r\n"));
    // The text ends with a line break, so splitting leaves an empty last part, which has to be
    // skipped for the count of 4 + 3 * 6 + 1 = 23 to hold.
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(23, lines.size());
    EXPECT_EQ(QString("50140\tSensor Range\tuint8\t1\t3\t\t210\t1\t1\t1"), lines.first());
    // The 210 is 0xD2, and 6 is the byte position at which the driver test finds the written
    // high-pass value in block 0xD2.
    EXPECT_EQ(QString("50160\tHighpass Filter\tuint16\t0\t96\t\t210\t1\t6\t1"), lines.at(2));
    EXPECT_EQ(QString("50042\tTrigger Time\tuint16\t0\t65535\t\t210\t1\t56\t1"), lines.at(21));
    EXPECT_EQ(QString("35001\tConfigFlags\tuint8\t0\t255\t\t208\t1\t1\t1"), lines.last());
}

TEST(EVT3561Page, NothingIsWrittenBeforeAReadingWhichShowsTheDescription)
{
    PageFixture f;
    // Three kinds of widget are changed on a page that has read nothing: a combo box, a spin box
    // and an axis check box. Writing here would overwrite the sensor's settings with the form's
    // defaults.
    f.ui()->hochpassCombo->setCurrentIndex(2);
    f.edit(f.ui()->messbereichBox, 3.0);
    f.ui()->ch1AxisMapY->setChecked(true);
    EXPECT_EQ(Strings{}, f.sent()) << "nothing before a reading";

    // Called on the page directly, so the marks stay in front of the first reading and its
    // commands remain visible to the checks below.
    f.page->resume();
    EXPECT_EQ(1, f.managed->stream->stopCalls);
    // The first reading is followed by writing the page's table, and the description is then read
    // again so that the page shows what the driver makes of that table.
    EXPECT_EQ((Strings{"Get_ConfigDescription", "Set_ConfigDescription", "Get_ConfigDescription"}), f.sent());
    ASSERT_EQ(1u, f.model.writtenDescriptions().size());
    EXPECT_EQ(f.page->parameterDescription().toStdString() + "65535\tSorvexgen\tuint8\t0\t1\t\t80\t1\t1\t1\r\n",
              f.model.writtenDescriptions()[0]);
    // Filling the widgets changes their values, and their change signals must not be taken for
    // edits and sent back to the sensor.
    EXPECT_EQ(Writes{}, f.model.writes()) << "showing writes nothing";
    EXPECT_TRUE(f.page->parametersLoaded());
    EXPECT_EQ(2, f.ui()->tiefpassCombo->currentIndex());
    EXPECT_EQ(0, f.ui()->hochpassCombo->currentIndex());
    EXPECT_EQ(1, f.ui()->ch1ModeCombo->currentIndex());
    EXPECT_EQ(3, f.ui()->ch3ModeCombo->currentIndex());
    // The mapping value 2 has just the Y bit set, so Y is checked and X is not.
    EXPECT_TRUE(f.ui()->ch3AxisMapY->isChecked());
    EXPECT_FALSE(f.ui()->ch3AxisMapX->isChecked());
    EXPECT_EQ(2.0, f.ui()->messbereichBox->value());
    // The reading also replaces the limits of the box. Both the maximum and the tool tip come from
    // the 0.1 to 8 of parameter 50170.
    EXPECT_EQ(8.0, f.ui()->messbereichBox->maximum());
    EXPECT_EQ(QString("50170: [0.1..8]"), f.ui()->messbereichBox->toolTip());
    EXPECT_EQ(0.5, f.ui()->ch2TriggerLevelOffBox->value());

    f.mark = FakeNivora::commands().size();
    f.page->resume();
    EXPECT_EQ(Strings{"Get_ConfigDescription"}, f.sent()) << "the table is written once";
}

TEST(EVT3561Page, EachEditWritesItsNumberAndReadsEverythingAgain)
{
    struct Case {
        const char* name;
        std::function<void(PageFixture&)> edit;
        Writes writes;
    };
    // The high-pass value is 16 times the index, so index 3 gives 48. Switching output 2 to
    // voltage needs two writes, and the axis mapping goes out before the mode.
    const Case cases[] = {
        {"high-pass index 3", [](PageFixture& p) { p.ui()->hochpassCombo->setCurrentIndex(3); }, {{50160, "48"}}},
        {"output 2 to voltage",
         [](PageFixture& p) { p.ui()->ch2ModeCombo->setCurrentIndex(2); },
         {{50181, "1"}, {50001, "2"}}},
        {"trigger type", [](PageFixture& p) { p.ui()->ch3TriggerBox->setCurrentIndex(1); }, {{50032, "1"}}},
        {"trigger time", [](PageFixture& p) { p.edit(p.ui()->ch1TriggerTimeValueBox, 1234); }, {{50040, "1234"}}},
        {"switch-on level", [](PageFixture& p) { p.edit(p.ui()->ch3TriggerLevelOnBox, 1.25); }, {{50012, "1.25"}}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps an earlier edit from changing what a later one writes.
        PageFixture f;
        f.resume();
        c.edit(f);
        EXPECT_EQ(c.writes, f.written()) << c.name;
        const Strings sent = f.sent();
        ASSERT_GE(sent.size(), 2u) << c.name;
        // Just the last two commands are compared, because the case with two writes sends more
        // before them.
        EXPECT_EQ(kWriteAndReload, Strings(sent.end() - 2, sent.end())) << c.name;
    }
    PageFixture f;
    f.resume();
    f.ui()->hochpassCombo->setCurrentIndex(3);
    // The whole list is compared here, so a second write set off by the reading that follows the
    // edit would show up.
    EXPECT_EQ(kWriteAndReload, f.sent()) << "one write, one reading";
    EXPECT_EQ(3, f.ui()->hochpassCombo->currentIndex());

    auto parameters = evtParameters();
    // The opposite direction: the stored value 96 has to become index 96 / 16 = 6 when it is
    // shown.
    parameters[2].value = "96";
    PageFixture g(parameters);
    g.resume();
    EXPECT_EQ(6, g.ui()->hochpassCombo->currentIndex());
}

TEST(EVT3561Page, TheLowPassFilterSetsTheHighPassItemsAndTheDataRate)
{
    PageFixture f;
    f.resume();
    EXPECT_EQ(QString("$DataRate$"), f.ui()->dataRateLabel->text());
    EXPECT_TRUE(f.ui()->dataRateLabel->styleSheet().isEmpty());
    // The rate is 4000 halved once per low-pass index. The description starts at index 2, hence
    // 4000 / 4 = 1000; index 4 below gives 4000 / 16 = 250.
    EXPECT_EQ(QString("1000"), f.ui()->dataRateValue->text());

    f.ui()->tiefpassCombo->setCurrentIndex(4);
    EXPECT_EQ((Writes{{50150, "4"}}), f.written());
    // The page fills this list anew for the chosen low-pass. The first item reads Disabled here,
    // where the bare form has its $Disabled$ key.
    const QStringList expected{"Disabled", "0.6175", "0.15521", "0.0388625", "0.009655", "0.002385", "0.000595"};
    QStringList items;
    for (int i = 0; i < f.ui()->hochpassCombo->count(); ++i)
        items << f.ui()->hochpassCombo->itemText(i);
    EXPECT_EQ(expected, items);
    EXPECT_EQ(QString("250"), f.ui()->dataRateValue->text());

    struct Case {
        int index;
        const char* label;
        const char* style;
        const char* rate;
    };
    // Rates above 1000 turn the label into a red warning. Index 2 comes last so that the return
    // from the warning is checked too: the plain text and the empty style have to come back.
    const Case cases[] = {{0, "$DataRateTooHigh$", "QLabel{font-weight: bold; color: red}", "4000"},
                          {1, "$DataRateTooHigh$", "QLabel{font-weight: bold; color: red}", "2000"},
                          {2, "$DataRate$", "", "1000"}};
    for (const Case& c : cases) {
        f.ui()->tiefpassCombo->setCurrentIndex(c.index);
        EXPECT_EQ(QString(c.label), f.ui()->dataRateLabel->text()) << c.index;
        EXPECT_EQ(QString(c.style), f.ui()->dataRateLabel->styleSheet()) << c.index;
        EXPECT_EQ(QString(c.rate), f.ui()->dataRateValue->text()) << c.index;
    }
}

TEST(EVT3561Page, TheRangeSetsSensitivityAndWritesANewRangeCodeOnce)
{
    PageFixture f;
    f.resume();
    EXPECT_EQ(QString("Digital Resolution: 256000LSB / g"), f.ui()->label_7->text());
    // A range of 4 g needs range code 2, where the description had 1. The code is written before
    // the range itself.
    f.edit(f.ui()->messbereichBox, 4.0);
    EXPECT_EQ((Writes{{50140, "2"}, {50170, "4"}}), f.written());
    // The range runs to both sides of zero, so 4 g spans 8 g. The current output has 20 - 4 = 16
    // mA for it, which is 2 mA/g, and the voltage output 4.5 - 0.5 = 4 V, which is 0.5 V/g.
    EXPECT_EQ(QString("Empfindlichkeit: 2mA/g \t 0.5V/g"), f.ui()->label_4->text());
    EXPECT_EQ(QString("4mA = -4g \t 20mA = +4g"), f.ui()->label_5->text());
    EXPECT_EQ(QString("0,5V = -4g \t 4,5V = +4g"), f.ui()->label_6->text());

    f.restart();
    // 4.5 g is beyond code 2 and raises it to 3. 6 g is still covered by code 3, so the second
    // edit writes the range alone.
    f.edit(f.ui()->messbereichBox, 4.5);
    f.edit(f.ui()->messbereichBox, 6.0);
    EXPECT_EQ((Writes{{50140, "3"}, {50170, "4.5"}, {50170, "6"}}), f.written()) << "the code once";
    // The resolution halves with each code: 256000 for 1, 128000 for 2 and 64000 for 3.
    EXPECT_EQ(QString("Digital Resolution: 64000LSB / g"), f.ui()->label_7->text());

    // A code the sensor refuses is not taken; the next edit tries again.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) {
        return in.value("SP_ParameterID").i == 50140 ? in.fail(-4, "refused") : 0;
    });
    f.restart();
    // Both values need code 1 while the page still holds 3. If the page took over the refused
    // code, the second edit would send no write for it and the count would be 1.
    f.edit(f.ui()->messbereichBox, 1.0);
    f.edit(f.ui()->messbereichBox, 1.5);
    int rangeWrites = 0;
    // Counted in the command log, where refused writes appear as well.
    for (const auto& command : commandsSince(f.mark))
        rangeWrites += command.name == "Set_ConfigParameter" && command.intOf("SP_ParameterID") == 50140;
    EXPECT_EQ(2, rangeWrites);
    EXPECT_EQ(QString("3"), f.page->sensorRangeCode());
}

TEST(EVT3561Page, EachReadingTakesTheRangeCodeFromTheDescription)
{
    auto parameters = evtParameters();
    // A page that kept assuming code 1 would show 256000 here and would write code 2 with the next
    // edit.
    parameters[0].value = "2";
    parameters[3].value = "3";
    PageFixture f(parameters);
    f.resume();
    EXPECT_EQ(QString("Digital Resolution: 128000LSB / g"), f.ui()->label_7->text());
    f.edit(f.ui()->messbereichBox, 3.5);
    EXPECT_EQ((Writes{{50170, "3.5"}}), f.written()) << "the sensor already has code 2";
}

TEST(EVT3561Page, TheTriggerDelayFollowsTheDataRateAndTheModesEnableTheirWidgets)
{
    auto parameters = evtParameters();
    // Low-pass index 0 means 4000 samples per second, so a trigger time of 1000 samples lasts 1000
    // / 4000 s, shown as 250 milliseconds.
    parameters[1].value = "0";
    PageFixture f(parameters);
    f.resume();
    f.ui()->ch3TriggerBox->setCurrentIndex(1);
    f.edit(f.ui()->ch3TriggerTimeValueBox, 1000);
    EXPECT_EQ(QString("250"), f.ui()->ch3TriggerAfterValue->text());
    EXPECT_TRUE(f.ui()->ch3TriggerTimeValueBox->isEnabled());
    // A switching output takes its axes from the check boxes and an analog output takes its single
    // axis from the combo box. Output 3 and output 1 show the two sides of this rule.
    EXPECT_TRUE(f.ui()->ch3AxisMapX->isEnabled());
    EXPECT_FALSE(f.ui()->ch3ActiveAxisCombo->isEnabled());
    EXPECT_FALSE(f.ui()->ch1TriggerLevelOnBox->isEnabled()) << "output 1 is a current output";
    EXPECT_TRUE(f.ui()->ch1ActiveAxisCombo->isEnabled());
    EXPECT_TRUE(f.ui()->messbereichBox->isEnabled());

    // Output 2 is off and output 3 switches, so turning off output 1 leaves nothing that uses the
    // analog range, and its widgets are disabled.
    f.ui()->ch1ModeCombo->setCurrentIndex(0);
    EXPECT_FALSE(f.ui()->messbereichBox->isEnabled()) << "no analog output left";
    EXPECT_FALSE(f.ui()->label_7->isEnabled());
}

TEST(EVT3561Page, AxisMappingsOfSwitchAndAnalogOutputs)
{
    PageFixture f;
    f.resume();
    // Output 3 switches on Y: X and Z instead.
    f.ui()->ch3AxisMapX->setChecked(true);
    f.ui()->ch3AxisMapZ->setChecked(true);
    f.ui()->ch3AxisMapY->setChecked(false);
    // The mask starts at Y = 2. Adding X gives 3, adding Z gives 7 and taking away Y leaves 1 + 4
    // = 5. Y goes last, so the mask never becomes empty on the way.
    EXPECT_EQ((Writes{{50182, "3"}, {50182, "7"}, {50182, "5"}}), f.written());
    EXPECT_EQ("5", f.model.valueOf(50182));

    f.restart();
    // From X and Z, dropping X leaves Z alone. Dropping Z would then give an empty mask, so X is
    // checked again and the sensor ends with 1.
    f.ui()->ch3AxisMapX->setChecked(false);
    f.ui()->ch3AxisMapZ->setChecked(false);
    EXPECT_TRUE(f.ui()->ch3AxisMapX->isChecked()) << "one axis stays";
    EXPECT_EQ("1", f.model.valueOf(50182));

    f.restart();
    // The combo box holds an index and the sensor a mask, so index 1 for Y is written as 2.
    f.ui()->ch1ActiveAxisCombo->setCurrentIndex(1);
    EXPECT_EQ((Writes{{50180, "2"}}), f.written());

    auto parameters = evtParameters();
    // Entry 5 is the axis mapping of output 1. Its mask 4 has to show both as the Z check box and
    // as combo index 2.
    parameters[5].value = "4";
    PageFixture g(parameters);
    g.resume();
    EXPECT_TRUE(g.ui()->ch1AxisMapZ->isChecked());
    EXPECT_FALSE(g.ui()->ch1AxisMapX->isChecked());
    EXPECT_EQ(2, g.ui()->ch1ActiveAxisCombo->currentIndex());

    // Output 2 (off, X) to switch mode with no box checked: the active axis is checked.
    g.restart();
    // With its signals blocked, the box can be cleared without the page reacting. This is how the
    // test reaches a state with no axis checked, which ordinary clicks do not allow.
    g.ui()->ch2AxisMapX->blockSignals(true);
    g.ui()->ch2AxisMapX->setChecked(false);
    g.ui()->ch2AxisMapX->blockSignals(false);
    g.ui()->ch2ModeCombo->setCurrentIndex(3);
    // The axis of the combo box, X, is written as mask 1 before the output is put into switch
    // mode, so the output does not start switching without an axis.
    EXPECT_EQ((Writes{{50181, "1"}, {50001, "3"}}), g.written());
}

TEST(EVT3561Page, TheEditedSwitchingLevelGivesWay)
{
    PageFixture f;
    f.resume();
    // Output 3 switches on at 1, so 1.5 for switching off is lowered to 1. The other level is left
    // alone.
    f.edit(f.ui()->ch3TriggerLevelOffBox, 1.5);
    EXPECT_EQ((Writes{{50022, "1"}}), f.written()) << "off may not exceed on";
    f.restart();
    // The edit before left the off level at 1, no longer at 0.5. An on level of 0.2 would fall
    // below it and is raised to 1.
    f.edit(f.ui()->ch3TriggerLevelOnBox, 0.2);
    EXPECT_EQ((Writes{{50012, "1"}}), f.written());
    f.restart();
    f.edit(f.ui()->ch3TriggerLevelOnBox, 1.0);
    f.edit(f.ui()->ch3TriggerLevelOffBox, 1.0);
    EXPECT_EQ((Writes{{50012, "1"}, {50022, "1"}}), f.written()) << "equal levels stay";
}

TEST(EVT3561Page, AResetPollsTheFlagsUntilTheyClear)
{
    struct Case {
        const char* name;
        std::vector<int> reads;  // -1: a failed read
        bool success;
        int polls;
    };
    // The read that finds the flags clear counts as a poll, so three set answers and a zero make
    // four. A failed read uses up a poll as well but does not end the waiting. The page gives up
    // after 15.
    const Case cases[] = {
        {"cleared after three", {1, 1, 1, 0}, true, 4},
        {"failed reads are not done", {-1, -1, 0}, true, 3},
        {"never cleared", std::vector<int>(15, 1), false, 15},
        {"never read", std::vector<int>(15, -1), false, 15},
    };
    for (const Case& c : cases) {
        PageFixture f;
        f.resume();
        // The handler is kept by the fake and takes answers off the list as it runs, so it shares
        // ownership of the list instead of referring to a local one.
        auto reads = std::make_shared<std::vector<int>>(c.reads);
        FakeNivora::onCommand("Get_ConfigParameter", [reads](FakeNivora::Instance& in) {
            // Once the list is used up the flag reads as still set. A page that polled more than
            // 15 times would go on being counted and fail the check.
            const int next = reads->empty() ? 1 : reads->front();
            if (!reads->empty())
                reads->erase(reads->begin());
            if (next < 0)
                return in.fail(-5, "no answer");
            in.setText("SA_Value", std::to_string(next));
            return 0;
        });
        f.page->doReset();
        const auto sent = commandsSince(f.mark);
        ASSERT_FALSE(sent.empty()) << c.name;
        // The write that starts the reset has to come before the first poll.
        EXPECT_EQ("Set_ConfigParameter", sent[0].name) << c.name;
        EXPECT_EQ(35001, sent[0].intOf("SP_ParameterID")) << c.name;
        EXPECT_EQ("32", sent[0].textOf("SP_Value")) << c.name;
        int polls = 0;
        for (const auto& command : sent) {
            if (command.name != "Get_ConfigParameter")
                continue;
            ++polls;
            EXPECT_EQ("ConfigFlags", command.textOf("SP_ParameterName")) << c.name;
            // The reset is finished when the sensor itself clears the flags, so the poll asks for
            // an uncached value.
            EXPECT_EQ(0, command.intOf("CP_UseCachedParameter")) << c.name;
        }
        EXPECT_EQ(c.polls, polls) << c.name;
        EXPECT_EQ(QString(c.success ? "$SuccessReset$" : "$FailedReset$"), StatusBar::instance()->statusText())
            << c.name;
        EXPECT_EQ(c.success ? 1 : 3, StatusBar::instance()->currentMessageType()) << c.name;
        // After a successful reset the page reads the description again to show the restored
        // values. After a failed one the last poll is the end.
        EXPECT_EQ(c.success ? "Get_ConfigDescription" : "Get_ConfigParameter", sent.back().name) << c.name;
    }
}

TEST(EVT3561Page, ARefusedResetWriteIsTriedSixTimes)
{
    PageFixture f;
    f.resume();
    // Installed after the first reading. From here on no parameter write succeeds, so the reset
    // cannot get as far as polling.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
    // The second round shows that the retry counter starts at 0 again and is not used up by the
    // first reset.
    for (int round = 0; round < 2; ++round) {
        MessageCapture log;
        f.restart();
        f.page->doReset();
        int writes = 0;
        for (const auto& name : f.sent())
            writes += name == "Set_ConfigParameter";
        EXPECT_EQ(6, writes) << round;
        QStringList retries;
        int failed = 0;
        int logged = 0;
        for (const QString& line : log.messages()) {
            if (line.startsWith("Sorvex.Configuration: Retry Counter sending Command: "))
                retries << line.section(": ", -1);
            // The failure is reported once per reset and not once per attempt, while each of the
            // six attempts leaves its own log line.
            failed += line.contains("$FailedReset$");
            logged += line.contains("sendCommand(Set_ConfigParameter, SP_ParameterName= 35001");
        }
        EXPECT_EQ((QStringList{"0", "1", "2", "3", "4"}), retries) << round;
        EXPECT_EQ(1, failed) << round;
        EXPECT_EQ(6, logged) << round;
        EXPECT_EQ(QString("$FailedReset$"), StatusBar::instance()->statusText());
    }
}

TEST(EVT3561Page, EveryWriteIsLoggedWithItsResult)
{
    PageFixture f;
    f.resume();
    // Capturing starts after the reading, so the messages belong to the edit alone. The whole line
    // must match, including the 16 for index 1 and the result 0 at its end.
    MessageCapture log;
    f.ui()->hochpassCombo->setCurrentIndex(1);
    EXPECT_TRUE(log.messages().contains(
        "Sorvex.Configuration: sendCommand(Set_ConfigParameter, SP_ParameterID= 50160 , SP_Value= \"16\" )-> 0"))
        << log.messages().join("\n").toStdString();
}

TEST(EVT3561Page, HelpShowsOnHoverAndRetranslationKeepsSelectionsAndWritesNothing)
{
    PageFixture f;
    f.resume();
    EXPECT_EQ(33, f.page->helpList().size());
    // The events are sent straight to the widget, so the test does not depend on where the mouse
    // pointer is.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->ch2TriggerLevelOnBox, &enter);
    // Output 2 shows the help key of output 1.
    EXPECT_EQ(QString("ch1TriggerLevelOnBox_HELP"), f.ui()->helpText->text());
    EXPECT_EQ(QString("ch1TriggerLevelOnBox_HELP"), f.ui()->ch2TriggerLevelOnBox->toolTip());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->ch2TriggerLevelOnBox, &leave);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    EXPECT_TRUE(f.ui()->ch2TriggerLevelOnBox->toolTip().isEmpty());

    f.restart();
    // Setting the texts again could disturb the selections and send them as edits, hence the
    // checks that nothing is sent and the indices stay. The help list must also keep its 33
    // entries and not grow by a second set.
    f.page->retranslate();
    EXPECT_EQ(Strings{}, f.sent());
    EXPECT_EQ(2, f.ui()->tiefpassCombo->currentIndex());
    EXPECT_EQ(1, f.ui()->ch1ModeCombo->currentIndex());
    EXPECT_EQ(3, f.ui()->ch3ModeCombo->currentIndex());
    EXPECT_EQ(1, f.ui()->ch3ActiveAxisCombo->currentIndex());
    EXPECT_EQ(33, f.page->helpList().size());
    EXPECT_TRUE(f.page->parametersLoaded());
    EXPECT_EQ(QString("Settings"), f.page->title());
    EXPECT_TRUE(f.ui()->groupWerkseinstellungen->isHidden());
}

// The description takes 2 s: a 50 ms timer of the window keeps ticking.
TEST(EVT3561Page, ADescriptionHeldTwoSecondsKeepsTheWindowTicking)
{
    PageFixture f;
    f.resume();
    std::atomic<int> ticks{0};
    // Starts at -1, so the check at the end fails as well if the handler never ran. Both counters
    // are atomic because the handler may run on another thread than the timer.
    std::atomic<int> ticksDuringHold{-1};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    // Fetched before the handler is replaced, and captured by value so that the delayed answer
    // carries the real description.
    const std::string description = f.model.description();
    FakeNivora::onCommand("Get_ConfigDescription", [&, description](FakeNivora::Instance& in) {
        // The difference counts the ticks during the sleep alone. Ticks need a running event loop,
        // so a resume that blocked the window's thread would leave it at 0.
        const int before = ticks.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ticksDuringHold = ticks.load() - before;
        in.setText("SA_ConfigDescription", description);
        return 0;
    });
    timer.start(50);
    f.page->resume();
    timer.stop();
    // About 40 ticks on an idle machine; five leave room for a loaded one.
    EXPECT_GE(ticksDuringHold.load(), 5);
    // The late answer still has to reach the widgets.
    EXPECT_EQ(2, f.ui()->tiefpassCombo->currentIndex());
}

TEST(EVT3561Page, ThePageRendersItsTextsInsideTheirWidgets)
{
    // The translator is set up before the page exists, and the page is then retranslated before it
    // is filled and drawn.
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    PageFixture f;
    f.page->retranslate();
    f.resume();
    const QImage image = renderPage(f.page.get(), QSize(1151, 692), "DialogEVT3561");
    // A pixel close to the upper right corner, taken as a sample of the background.
    EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << "white page background";
    sidebartest::expectTextsInside(f.page.get());
}
