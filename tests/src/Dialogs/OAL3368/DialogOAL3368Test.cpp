// The OAL3368 settings page on the fake driver with the configuration
// description model (parameters by ID), and behind a QJ4618 interface with
// its reader on the web-server fixture: the gate before the first reload,
// the filter-type correction, the signal list in both separators, the
// angle pairs and output limits, the frequency step, the variants and
// mounting pictures, teach and firmware reset, resume and suspend.
#include "InclinationTestSupport.h"

#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "ui_DialogOAL3368.h"

#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QJ4618HttpServer.h"

#include "../../Support/TestWait.h"

#include <QHoverEvent>
#include <QListView>
#include <QLoggingCategory>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

using namespace inclinationtest;
using fixtures::ConfigDescriptionModel;

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// One row per parameter: ID, name, unit, type, minimum, maximum, number of values, current value.
// Tests change a copy by position, rows[0] being the filter type and rows[4] the longitudinal
// range, so a new row belongs at the end or those indexes must follow.
std::vector<ConfigDescriptionModel::Parameter> oal3368Rows()
{
    // The signal row carries twelve numbers in one value text and has no limits. 8 and 9 tick
    // Longitudinal and Lateral, the zeros are unused places. The same 8 and 9 stand in 50590 and
    // 50591, which makes the first entry of the angle selection the starting pair.
    return {
        {50091, "FilterType", "", "uint8", "0", "4", "1", "1"},
        {50100, "LowPassFrequency", "Hz", "float", "0.5", "25", "1", "1.5"},
        {50539, "DirectionLongitudinal", "", "uint8", "0", "1", "1", "0"},
        {50540, "DirectionLateral", "", "uint8", "0", "1", "1", "1"},
        {50541, "RangeLongitudinal", "", "uint8", "0", "1", "1", "0"},
        {50542, "RangeLateral", "", "uint8", "0", "1", "1", "0"},
        {50543, "DirectionTiltX", "", "uint8", "0", "1", "1", "0"},
        {50544, "DirectionTiltY", "", "uint8", "0", "1", "1", "0"},
        {50548, "EulerAxis", "", "uint8", "0", "2", "1", "2"},
        {50549, "TiltAxis", "", "uint8", "0", "2", "1", "2"},
        {50560, "Signals", "", "uint8", "", "", "12", "8 9 0 0 0 0 0 0 0 0 0 0"},
        {50590, "AnalogSignalO1", "", "uint8", "8", "11", "1", "8"},
        {50591, "AnalogSignalO2", "", "uint8", "8", "11", "1", "9"},
        {50598, "OutputMode", "", "uint8", "0", "3", "1", "1"},
        {50604, "MinO1", "\xc2\xb0", "float", "-180", "180", "1", "-90"},
        {50605, "MaxO1", "\xc2\xb0", "float", "-180", "180", "1", "90"},
        {50606, "MinO2", "\xc2\xb0", "float", "-180", "180", "1", "-45"},
        {50607, "MaxO2", "\xc2\xb0", "float", "-180", "180", "1", "45"},
        {50081, "Teach", "", "uint8", "0", "2", "1", "0"},
        {2001, "FirmwareReset", "", "uint8", "0", "1", "1", "0"},
    };
}

// Puts one page on the fake driver without a reader. The fake's state and the status bar clock are
// shared by the whole process, so the constructor resets them and only one fixture should be alive
// at a time.
struct Fixture {
    // The type number selects the page variant. The rows are taken by value and moved into the
    // model, so a test can edit its own list first without touching another test's.
    explicit Fixture(int type = 90043, std::vector<ConfigDescriptionModel::Parameter> rows = oal3368Rows())
        : model(std::move(rows))
    {
        // The reset has to precede model.install(), so that the model's answers are put on a fresh
        // fake, and both precede the page, which may already talk to the driver while it is built.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(type);
        page = std::make_unique<DialogOAL3368>(managed.get(), &widgets, nullptr);
        // Taken last, so that commands sent during construction don't show up in writes().
        mark = commandMark();
    }
    // The page goes first, while the instance and the widget manager it was given as plain
    // pointers still exist and the test clock is still set.
    ~Fixture()
    {
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    Ui_DialogOAL3368* ui() const { return page->form(); }
    // Without a reader the reload is finished when resume() returns, so no waiting is needed. The
    // mark then moves past it: a test that wants to see what the reload itself sent has to count
    // from 0.
    void load()
    {
        page->resume();
        mark = commandMark();
    }
    // Pairs of parameter ID and value text in the order sent. Reading them does not move the mark,
    // so a second call returns the earlier writes again.
    Writes writes() const { return parameterWritesSince(mark); }
    // Moves the mark before the change, so after two calls writes() shows only what the second one
    // sent.
    void setChecked(QCheckBox* box, bool checked)
    {
        mark = commandMark();
        box->setChecked(checked);
    }

    // Members are destroyed in reverse order, so the settings folder outlives the rest. The
    // instance and the page are created in the constructor body, after the fake is reset.
    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model;
    SharedWidgetManager widgets;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<DialogOAL3368> page;
    // Position in the fake's command log from which writes() counts; 0 means the start of the log.
    size_t mark = 0;
};

// Hiding is a property of the list view, not of the combo, so a hidden row still counts in count()
// and can still be the current index. A view of another class gives false.
bool rowHidden(QComboBox* combo, int row)
{
    auto* view = qobject_cast<QListView*>(combo->view());
    return view && view->isRowHidden(row);
}

// The row must exist: item() returns null for one beyond the model's end, and that is dereferenced
// here.
bool itemEnabled(QComboBox* combo, int row)
{
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    return model && model->item(row)->isEnabled();
}

}  // namespace

// Uses the bare form without page or driver, so the values are the ones from setupUi(), before a
// variant or a sensor description changes them.
TEST(OAL3368Form, SetupBuildsTheBoxesItemsAndStartValues)
{
    QWidget page;
    Ui_DialogOAL3368 form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogOAL3368"), page.objectName());
    EXPECT_EQ(QSize(1595, 881), page.size());
    ASSERT_EQ(5, form.comboBoxAngleSelection->count());
    EXPECT_EQ(QString("Custom"), form.comboBoxAngleSelection->itemText(4));
    EXPECT_EQ(4, form.comboBoxOutputMode->count());
    EXPECT_EQ(QString("Voltage Output (0-10V)"), form.comboBoxOutputMode->itemText(3));
    // The form starts wider than the -180 to 180 that the sensor rows allow; the narrower range
    // comes with the description.
    EXPECT_EQ(-360.0, form.doubleSpinBoxMinAnalogOutput1->value());
    EXPECT_EQ(360.0, form.doubleSpinBoxMaxAnalogOutput2->value());
    EXPECT_EQ(QString("+/- 180\xc2\xb0"), form.comboBoxRangeLongitudinal->itemText(0));
    EXPECT_FALSE(form.comboBoxRangeTiltX->isEnabled());
    // isVisible() is true only when the parents are shown too, so the loop below would fail
    // without this.
    page.show();
    for (QWidget* w : std::initializer_list<QWidget*>{
             form.radioButtonTwinWEAVE, form.radioButtonLowPassIIRAxes, form.radioButtonLowPassFIRAxes,
             form.radioButtonLowPassIIRAngles, form.radioButtonLowPassFIRAngles, form.groupBoxAnalogOutput,
             form.groupBoxSignalSelection, form.checkBoxTest, form.checkBoxAngularRateX})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}

// Before a reload the controls hold form defaults rather than sensor values, so a change in them
// must not reach the sensor.
TEST(OAL3368Page, ControlsWriteNothingBeforeTheFirstReloadButSignalsAndTeachDo)
{
    Fixture f;
    f.ui()->comboBoxDirectionLateral->setCurrentIndex(1);
    edit(f.ui()->spinBoxLowPassFrq, 3.0);
    f.ui()->radioButtonLowPassIIRAxes->click();
    EXPECT_TRUE(f.writes().empty());

    // Only the second write is compared, because setChecked() moves the mark. The list is built
    // from the ticked boxes in rising order and filled with zeros to twelve: 3 for the Z rate,
    // then 8. The 9 from the model's list is absent since it was never read into the boxes.
    f.setChecked(f.ui()->checkBoxLongitudinal, true);
    f.setChecked(f.ui()->checkBoxAngularRateZ, true);
    EXPECT_EQ((Writes{{"50560", "3 8 0 0 0 0 0 0 0 0 0 0"}}), f.writes());
    // The signal write is read back, so these two states come from the list the model returned.
    EXPECT_TRUE(f.ui()->checkBoxAngularRateZ->isChecked());
    EXPECT_TRUE(f.ui()->checkBoxLongitudinal->isChecked());

    f.mark = commandMark();
    f.ui()->pushButtonTeachSet->click();
    f.ui()->pushButtonTeachErase->click();
    EXPECT_EQ((Writes{{"50081", "1"}, {"50081", "2"}}), f.writes()) << "never 50082";
    EXPECT_EQ(0, countSince(f.mark, "Get_ConfigParameter")) << "teach reads nothing back";
}

TEST(OAL3368Page, ReloadShowsTheValuesWithoutWritingThemBack)
{
    Fixture f;
    f.load();
    EXPECT_TRUE(f.page->parametersLoaded());
    // Index 1 is the row value of 50540. The box would show 0 if the description were not applied,
    // as the form starts there.
    EXPECT_EQ(1, f.ui()->comboBoxDirectionLateral->currentIndex());
    EXPECT_EQ(2, f.ui()->comboBoxLateralAxis->currentIndex());
    EXPECT_EQ(1.5, f.ui()->spinBoxLowPassFrq->value());
    // The step already fits the loaded 1.5, which lies below 2, so setting the value from the
    // sensor also updates the step.
    EXPECT_EQ(0.1, f.ui()->spinBoxLowPassFrq->singleStep());
    EXPECT_TRUE(f.ui()->radioButtonLowPassIIRAxes->isChecked());
    EXPECT_TRUE(f.ui()->checkBoxLongitudinal->isChecked());
    EXPECT_TRUE(f.ui()->checkBoxLateral->isChecked());
    EXPECT_EQ(QString("Value range: [0.5..25]"), f.ui()->spinBoxLowPassFrq->toolTip());
    // Counted from 0 because load() has moved the mark past the reload. Filling a control changes
    // it and would otherwise trigger its own write handler.
    EXPECT_EQ(0, countSince(0, "Set_ConfigParameter")) << "showing a value never writes it";

    f.mark = commandMark();
    f.ui()->comboBoxDirectionLateral->setCurrentIndex(0);
    EXPECT_EQ((Writes{{"50540", "0"}}), f.writes());
    EXPECT_EQ(1, countSince(f.mark, "Get_ConfigParameter")) << "the write is read back";
    f.mark = commandMark();
    // Type 0 works without a cut-off frequency, so the field and its label are disabled. Type 2
    // below enables them again.
    f.ui()->radioButtonTwinWEAVE->click();
    EXPECT_EQ((Writes{{"50091", "0"}}), f.writes());
    EXPECT_FALSE(f.ui()->spinBoxLowPassFrq->isEnabled());
    EXPECT_FALSE(f.ui()->labelLowPassFrq->isEnabled());
    f.mark = commandMark();
    f.ui()->radioButtonLowPassFIRAxes->click();
    EXPECT_EQ((Writes{{"50091", "2"}}), f.writes());
    EXPECT_TRUE(f.ui()->spinBoxLowPassFrq->isEnabled());
}

// A type above 2 is replaced by 1. If the sensor refuses to change, the read-back gives the old
// type again, and the correction must not start over from that.
TEST(OAL3368Page, FilterTypesOnTheAnglesAreCorrectedOncePerReload)
{
    auto rows = oal3368Rows();
    rows[0].value = "3";
    Fixture f(90043, rows);
    // The sensor keeps type 3 whatever is written.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance&) { return 0; });
    // Must exist before load(), since the correction and its messages happen during the reload.
    MessageCapture log;
    f.load();
    // From 0, as the commands of interest were sent inside load(), before its new mark.
    const auto sent = commandsSince(0);
    int writes = 0;
    int reads = 0;
    for (const auto& command : sent) {
        if (command.name == "Set_ConfigParameter" && command.intOf("SP_ParameterID") == 50091) {
            ++writes;
            EXPECT_EQ("1", command.textOf("SP_Value"));
        }
        if (command.name == "Get_ConfigParameter" && command.intOf("SP_ParameterID") == 50091)
            ++reads;
    }
    // One write of 1 and one read that still returns 3. A second pair would mean that the
    // read-back triggered another correction, which could then repeat without end.
    EXPECT_EQ(1, writes);
    EXPECT_EQ(1, reads);
    // The double blanks belong to the expected text: the debug stream puts a blank between its
    // parts, in addition to those inside the strings.
    EXPECT_TRUE(log.contains("Sorvex.Configuration: Filter type  3  not officially released yet. Set it to filter "
                             "type  1 :  0"))
        << log.messages().join("\n").toStdString();
    EXPECT_TRUE(log.contains("kept by the sensor"));
    // Type 3 is not shown and type 1 was not taken over, so no radio button may claim to be the
    // active filter.
    for (QRadioButton* radio : f.ui()->groupBoxSignalProcessing->findChildren<QRadioButton*>())
        EXPECT_FALSE(radio->isChecked()) << "the radios stay as they were";
    EXPECT_TRUE(f.page->parametersLoaded());
}

// The row allows 0 to 4, yet the two Angles buttons are hidden after the reload, in line with the
// correction of such types to 1.
TEST(OAL3368Page, TheFilterRangeShowsOnlyTheAxisFilters)
{
    auto rows = oal3368Rows();
    rows[0].value = "0";
    Fixture f(390043, rows);
    f.page->show();
    f.load();
    EXPECT_TRUE(f.ui()->radioButtonTwinWEAVE->isVisible());
    EXPECT_TRUE(f.ui()->radioButtonLowPassIIRAxes->isVisible());
    EXPECT_TRUE(f.ui()->radioButtonLowPassFIRAxes->isVisible());
    EXPECT_FALSE(f.ui()->radioButtonLowPassIIRAngles->isVisible());
    EXPECT_FALSE(f.ui()->radioButtonLowPassFIRAngles->isVisible());
    EXPECT_TRUE(f.ui()->radioButtonTwinWEAVE->isChecked());
    EXPECT_FALSE(f.ui()->spinBoxLowPassFrq->isEnabled());
}

TEST(OAL3368Page, TheFrequencyStepFollowsTheValue)
{
    Fixture f;
    // Values on both sides of the two limits: below 2 the step is 0.1, from 2 to below 5 it is
    // 0.5, from 5 on 1.0. So 1.99 still steps by 0.1, while 2.0 itself already steps by 0.5.
    const struct {
        double value, step;
    } cases[] = {{1.5, 0.1}, {1.99, 0.1}, {2.0, 0.5}, {4.9, 0.5}, {5.0, 1.0}, {20.0, 1.0}};
    for (const auto& c : cases) {
        f.ui()->spinBoxLowPassFrq->setValue(c.value);
        EXPECT_DOUBLE_EQ(c.step, f.ui()->spinBoxLowPassFrq->singleStep()) << c.value;
    }
}

TEST(OAL3368Page, TheSignalListReadsAtBlanksAndCommas)
{
    Fixture f;
    // Blanks and commas both separate, and several in a row count as one. Zeros, numbers above 12
    // and words are skipped without ending the list: "12  x 7" still finds the 7 after the x, and
    // the 13 in "1 2 13 0" ticks nothing.
    const struct {
        const char* text;
        std::vector<int> checked;
    } cases[] = {
        {"1 2 13 0", {1, 2}},
        {"3,8,0,0,0,0,0,0,0,0,0,0", {3, 8}},
        {"12  x 7", {7, 12}},
        {"", {}},
    };
    auto instance = FakeNivora::instance(f.managed->sensorInstance()->handle());
    for (const auto& c : cases) {
        // Replaces the answer to the read-back, so the boxes end up showing this text and not the
        // list the page has just written.
        FakeNivora::onCommand("Get_ConfigParameter", [&c](FakeNivora::Instance& in) {
            in.setText("SA_Value", c.text);
            return 0;
        });
        // Setting Test to the opposite of its state is a change in each round, whatever the
        // previous text left it at. That change sends one write, and its read-back delivers the
        // text under test.
        f.mark = commandMark();
        // A teach write reads nothing; a signal write reads the list back.
        f.ui()->checkBoxTest->setChecked(!f.ui()->checkBoxTest->isChecked());
        for (int signal = 1; signal <= 12; ++signal) {
            const bool expected = std::find(c.checked.begin(), c.checked.end(), signal) != c.checked.end();
            // The order is the signal numbering: signal 1 is the first box, 12 the last. Signal 7
            // is therefore Temperature and 12 Test.
            const QList<QCheckBox*> boxes = {f.ui()->checkBoxAngularRateX,
                                             f.ui()->checkBoxAngularRateY,
                                             f.ui()->checkBoxAngularRateZ,
                                             f.ui()->checkBoxAccelerationX,
                                             f.ui()->checkBoxAccelerationY,
                                             f.ui()->checkBoxAccelerationZ,
                                             f.ui()->checkBoxTemperature,
                                             f.ui()->checkBoxLongitudinal,
                                             f.ui()->checkBoxLateral,
                                             f.ui()->checkBoxTiltAxisChannelNumber10,
                                             f.ui()->checkBoxTiltAxisChannelNumber11,
                                             f.ui()->checkBoxTest};
            EXPECT_EQ(expected, boxes.at(signal - 1)->isChecked()) << c.text << " signal " << signal;
        }
        // The one write is the toggle above. Ticking boxes from the read list must not count as a
        // user's change.
        EXPECT_EQ(1u, f.writes().size()) << "reading the list writes nothing back";
    }
}

TEST(OAL3368Page, AnglePairsSelectTheirEntryOrCustom)
{
    Fixture f(390043);
    f.load();
    QComboBox* combo = f.ui()->comboBoxAngleSelection;
    EXPECT_EQ(0, combo->currentIndex());
    // Row 4 is Custom. It is there to display an unknown pair, so it stays hidden and disabled as
    // long as the pair is one of the four offered.
    EXPECT_TRUE(rowHidden(combo, 4));
    EXPECT_FALSE(itemEnabled(combo, 4)) << "Custom cannot be chosen";

    // One choice sets two parameters. The second entry is the first one swapped, O1 = 9 and O2 =
    // 8, and both writes are read back, which gives the two reads below.
    combo->setCurrentIndex(1);
    EXPECT_EQ((Writes{{"50590", "9"}, {"50591", "8"}}), f.writes());
    EXPECT_EQ(2, countSince(f.mark, "Get_ConfigParameter"));
    EXPECT_EQ(1, combo->currentIndex());

    // A pair the page does not offer shows Custom and writes nothing.
    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // Tab-separated fields with the value last, one parameter per line. O2 stands before O1
        // here, so the pair can only be judged once both are known. O1 = 8 with O2 = 11 is none of
        // the offered pairs.
        in.setText("SA_ConfigDescription", "50591\tO2\t\tuint8\t8\t11\t1\t11\r\n50590\tO1\t\tuint8\t8\t11\t1\t8\r\n");
        return 0;
    });
    f.load();
    EXPECT_EQ(4, combo->currentIndex());
    EXPECT_FALSE(rowHidden(combo, 4));
    EXPECT_TRUE(f.writes().empty());
    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // O1 = 10 with O2 = 11 is the third entry, so Custom has to disappear again.
        in.setText("SA_ConfigDescription", "50590\tO1\t\tuint8\t8\t11\t1\t10\r\n50591\tO2\t\tuint8\t8\t11\t1\t11\r\n");
        return 0;
    });
    f.load();
    EXPECT_EQ(2, combo->currentIndex());
    EXPECT_TRUE(rowHidden(combo, 4));
}

TEST(OAL3368Page, ViolatedLimitsTurnRedAndAreReadBackInsteadOfWritten)
{
    Fixture f(390043);
    f.load();
    QDoubleSpinBox* minimum = f.ui()->doubleSpinBoxMinAnalogOutput1;
    minimum->setValue(30.0);
    // With signals blocked the page does not learn of the 20 and cannot react to it. The next
    // change of the minimum is then what finds the limits crossed.
    f.ui()->doubleSpinBoxMaxAnalogOutput1->blockSignals(true);
    f.ui()->doubleSpinBoxMaxAnalogOutput1->setValue(20.0);
    f.ui()->doubleSpinBoxMaxAnalogOutput1->blockSignals(false);
    // The value has to differ from 30, because a spin box sends no change signal for the same
    // value. 30.5 against a maximum of 20 is the violation.
    minimum->setValue(30.5);
    EXPECT_EQ(QString("background-color: rgb(255, 0, 0);"), minimum->styleSheet());
    EXPECT_EQ(QString("Limits violated! Maximum value must not be smaller than minimum value."), minimum->toolTip());
    f.mark = commandMark();
    // setValue() does not emit this signal; it stands for the user leaving the field.
    emit minimum->editingFinished();
    EXPECT_TRUE(f.writes().empty());
    const auto sent = commandsSince(f.mark);
    // Instead of the rejected 30.5 being sent, the sensor's own minimum is fetched. The model
    // still holds -90, which is below 20, so the red style goes away as well.
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Get_ConfigParameter", sent[0].name);
    EXPECT_EQ(50604, sent[0].intOf("SP_ParameterID"));
    EXPECT_EQ(-90.0, minimum->value());
    EXPECT_TRUE(minimum->styleSheet().isEmpty());

    f.ui()->doubleSpinBoxMaxAnalogOutput1->setValue(100.0);
    f.mark = commandMark();
    // 10 lies below the new maximum of 100, so this time it is written, and the tooltip shows the
    // range again instead of the error.
    edit(minimum, 10.0);
    EXPECT_EQ((Writes{{"50604", "10"}}), f.writes());
    EXPECT_EQ(QString("Value range: [-180..180]"), minimum->toolTip());

    FakeNivora::onCommand("Get_ConfigDescription", [](FakeNivora::Instance& in) {
        // Output mode 0 makes the limits meaningless, so both range groups are disabled.
        // Parameters absent from this description are left alone.
        in.setText("SA_ConfigDescription", "50598\tMode\t\tuint8\t0\t3\t1\t0\r\n");
        return 0;
    });
    f.load();
    EXPECT_FALSE(f.ui()->groupBoxMeasurementRangeAnalogOut1->isEnabled());
    EXPECT_FALSE(f.ui()->groupBoxMeasurementRangeAnalogOut2->isEnabled());
    EXPECT_EQ(0, f.ui()->comboBoxOutputMode->currentIndex());
    EXPECT_TRUE(f.writes().empty());
}

TEST(OAL3368Page, ACollapsedRangeHidesRowsAndDisablesTheCombo)
{
    auto rows = oal3368Rows();
    // rows[4] is the longitudinal range, now 0 to 0. Entry 1 lies outside and is hidden and
    // disabled, and a combo with a single choice left is disabled altogether. The lateral range
    // keeps 0 to 1 and serves as the comparison.
    rows[4].maximum = "0";
    Fixture f(90043, rows);
    f.load();
    QComboBox* combo = f.ui()->comboBoxRangeLongitudinal;
    EXPECT_FALSE(rowHidden(combo, 0));
    EXPECT_TRUE(rowHidden(combo, 1));
    EXPECT_FALSE(itemEnabled(combo, 1));
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(f.ui()->comboBoxRangeLateral->isEnabled());
}

TEST(OAL3368Page, VariantsChooseTheirBoxesAndPictures)
{
    {
        // Each variant sits in its own block, so its fixture is gone, and the clock put back,
        // before the next one resets the shared fake.
        Fixture f(390043);
        f.page->show();
        EXPECT_TRUE(f.ui()->groupBoxAnalogOutput->isVisible());
        EXPECT_FALSE(f.ui()->groupBoxSignalSelection->isVisible());
        f.load();
        // The z comes from the row value 2 of the axis parameter, the ending from the variant:
        // type 90043 below gets the picture without "single-plug".
        EXPECT_EQ(QString(":/icons/OAL3368/euler-mount-z-single-plug.png"), f.page->eulerPicturePath());
        EXPECT_FALSE(f.page->eulerPicture().isNull());
    }
    {
        Fixture f(690043);
        f.page->show();
        EXPECT_FALSE(f.ui()->groupBoxAnalogOutput->isVisible());
        EXPECT_TRUE(f.ui()->groupBoxSignalSelection->isVisible());
        EXPECT_FALSE(f.ui()->checkBoxAngularRateX->isVisible());
        EXPECT_FALSE(f.ui()->checkBoxTest->isVisible());
        // Start values that no valid position has, so the checks below cannot pass by accident.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        // indexOf() gives -1 for a widget outside this layout, hence the ASSERT before its
        // position is asked for. In this variant the analog box is hidden, so the angle selection
        // has to sit in the signal layout to stay usable.
        const int at = f.ui()->gridLayoutSignalSelection->indexOf(f.ui()->comboBoxAngleSelection);
        ASSERT_GE(at, 0);
        f.ui()->gridLayoutSignalSelection->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(0, row);
        EXPECT_EQ(2, column);
        EXPECT_TRUE(f.ui()->comboBoxAngleSelection->isVisible());
    }
    {
        // Demo mode without a load: changing the axis combo alone must update picture and texts.
        // With Y perpendicular, the tilt angles left are X and Z, so the entries and the channel
        // 11 box name Z instead of Y.
        Fixture f(50034);
        f.page->setDemoMode(true);
        f.ui()->comboBoxPerpendicularAxis->setCurrentIndex(1);
        EXPECT_EQ(QString(":/icons/OAL3368/tilt-mount-y-single-plug.png"), f.page->tiltPicturePath());
        EXPECT_FALSE(f.page->tiltPicture().isNull());
        EXPECT_EQ(QString("Tilt: X (O1), Z (O2)"), f.ui()->comboBoxAngleSelection->itemText(2));
        EXPECT_EQ(QString("Tilt: Z (O1), X (O2)"), f.ui()->comboBoxAngleSelection->itemText(3));
        EXPECT_EQ(QString("Tilt Z position angle"), f.ui()->checkBoxTiltAxisChannelNumber11->text());
        // retranslate() sets the entries to their standard wording again, which names X and Y.
        f.page->retranslate();
        EXPECT_EQ(QString("Tilt: X (O1), Y (O2)"), f.ui()->comboBoxAngleSelection->itemText(2));
    }
    {
        Fixture f(90043);
        f.page->show();
        f.load();
        EXPECT_EQ(QString(":/icons/OAL3368/tilt-mount-z.png"), f.page->tiltPicturePath());
        EXPECT_FALSE(f.ui()->groupBoxAnalogOutput->isVisible());
        EXPECT_TRUE(f.ui()->radioButtonLowPassFIRAxes->isVisible()) << "the sensor's range replaces the variant's";
    }
}

TEST(OAL3368Page, ResumeStopsAcquisitionAndSetsUpBeforeTheReload)
{
    Fixture f;
    f.page->resume();
    EXPECT_EQ(1, f.managed->stream->stopCalls);
    const Strings sent = namesSince(0);
    // Guards the two index accesses that follow.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ("Automatic_Setup", sent[0]);
    EXPECT_EQ("Get_ConfigDescription", sent[1]);
    for (const auto& command : commandsSince(0)) {
        if (command.name == "Automatic_Setup")
            EXPECT_EQ(1, command.intOf("CP_AutomaticMode"));
    }
    f.mark = commandMark();
    f.page->suspend();
    EXPECT_TRUE(namesSince(f.mark).empty()) << "without a reader suspend sends nothing";
}

TEST(OAL3368Page, TheFirmwareResetReportsItsResult)
{
    Fixture f;
    // The sendCommand lines are logged at info level and would be missing from the capture if that
    // level were off for the category. The rule applies to the whole process.
    QLoggingCategory::setFilterRules(QStringLiteral("Sorvex.Configuration.info=true"));
    {
        // The ID as its text, the reset value as the number 1; other writes log the value's text.
        MessageCapture log;
        // The reset and the teach write are sent side by side because their log lines differ: the
        // number 1 appears bare, the text "1" in quotes, as the debug stream prints strings.
        f.page->doReset();
        f.ui()->pushButtonTeachSet->click();
        EXPECT_TRUE(log.contains(R"(sendCommand(Set_ConfigParameter, SP_ParameterName= "2001" , SP_Value= 1 )-> 0)"))
            << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.contains(R"(sendCommand(Set_ConfigParameter, SP_ParameterName= "50081" , SP_Value= "1" )-> 0)"))
            << log.messages().join('\n').toStdString();
    }
    EXPECT_EQ((Writes{{"2001", "1"}, {"50081", "1"}}), f.writes());
    // Repeated so that the last command before the status check is a reset and not the teach
    // write.
    f.page->doReset();
    EXPECT_EQ(QString("Firmware was successfully reset!"), StatusBar::instance()->statusText());
    EXPECT_EQ(int(LogInfo), StatusBar::instance()->currentMessageType());
    // From here the driver refuses writes with a negative result, which must turn the status into
    // an error.
    FakeNivora::onCommand("Set_ConfigParameter", [](FakeNivora::Instance& in) { return in.fail(-4, "refused"); });
    f.page->doReset();
    EXPECT_EQ(QString("Resetting the firmware failed!"), StatusBar::instance()->statusText());
    EXPECT_EQ(int(LogError), StatusBar::instance()->currentMessageType());
}

TEST(OAL3368Page, HelpShowsOnHoverAndTheTooltipIsKept)
{
    Fixture f;
    // Sent straight to the widget, so the test needs neither a visible window nor a real mouse
    // pointer.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->pushButtonTeachErase, &enter);
    EXPECT_EQ(QString("Taught values are deleted."), f.ui()->helpText->text());
    EXPECT_EQ(QString("Taught values are deleted."), f.ui()->pushButtonTeachErase->toolTip());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->pushButtonTeachErase, &leave);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    // After the reload this field's tooltip holds the value range. Hovering must neither replace
    // it nor copy it into the help text.
    f.load();
    QCoreApplication::sendEvent(f.ui()->spinBoxLowPassFrq, &enter);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    EXPECT_EQ(QString("Value range: [0.5..25]"), f.ui()->spinBoxLowPassFrq->toolTip()) << "a tooltip stays";
    // Fixed count of the help entries; adding or removing one means changing this number too.
    EXPECT_EQ(23, f.page->helpList().size());
}

// Behind a QJ4618 interface: the reader's web server gives the values, the
// signal list goes out comma-separated, suspend refreshes the blocks, and
// an update that arrives while a write waits is applied after it.
class OAL3368BehindQJ4618 : public ::testing::Test {
protected:
    // The configuration file has to be on the server before the reader is created, and the reader
    // before the page, which is given its pointer. A failed ASSERT here skips the test body, but
    // TearDown() still runs and copes with an empty page.
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0);
        // The first array of an entry holds the values and the last number is the parameter ID. So
        // 50100 is 2.5 and the signal list ticks 3 and 8, values the driver model does not have.
        server.write(QStringLiteral("config_json.js"),
                     "{\"NAME_EL\": [\"QJ4618\"],"
                     " \"PAR1\": [[1], \"FilterType\", 16, 0, 0, 4, 50091],"
                     " \"PAR2\": [[2.5], \"LowPass\", 8, 8, 0.5, 25, 50100],"
                     " \"PAR3\": [[3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], \"Signals\", 16, 0, 0, 12, 50560]}");
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(
            80034, QVariantMap{{QStringLiteral("IP_RemoteAddr"), server.address()}});
        managed->sensorInstance()->openSensor(QVariantMap{{QStringLiteral("IP_Interface"), QStringLiteral("TCP/IP")},
                                                          {QStringLiteral("IP_RemoteAddr"), server.address()}});
        reader = std::make_unique<SensorViaQJ4618>(managed.get());
        page = std::make_unique<DialogOAL3368>(managed.get(), &widgets, reader.get());
    }
    void TearDown() override
    {
        // The page is deleted before the reader, the instance and the widget manager whose
        // pointers it was given.
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    // With a reader the values arrive after resume() has returned, through the event loop, so
    // events are handled while polling. Returns false when the time limit passes.
    bool waitLoaded()
    {
        return WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return page->parametersLoaded();
            },
            kWaitLimitMs, 5);
    }

    QJ4618HttpServer server;
    sidebartest::ScopedSettingsFolder settings;
    // Deliberately different from the server's file: the signal list is empty and 50100 is
    // missing, so a ticked box or a frequency of 2.5 can only come from the reader.
    ConfigDescriptionModel model{{{50560, "Signals", "", "uint8", "", "", "12", "0 0 0 0 0 0 0 0 0 0 0 0"},
                                  {50091, "FilterType", "", "uint8", "0", "4", "1", "1"}}};
    SharedWidgetManager widgets;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<SensorViaQJ4618> reader;
    std::unique_ptr<DialogOAL3368> page;
};

TEST_F(OAL3368BehindQJ4618, ValuesComeFromTheReaderAndTheSignalListGoesOutWithCommas)
{
    Ui_DialogOAL3368* ui = page->form();
    page->resume();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(2.5, ui->spinBoxLowPassFrq->value());
    EXPECT_TRUE(ui->checkBoxAngularRateZ->isChecked());
    EXPECT_TRUE(ui->checkBoxLongitudinal->isChecked());
    EXPECT_EQ(0, countSince(0, "Get_ConfigDescription")) << "the description is the reader's";

    size_t mark = commandMark();
    // Removing 8 closes the list to "3,0,..." and ticking it again gives "3,8,0,...". Both are
    // read back from the model, which now returns commas, so the parser has to accept them here
    // too.
    ui->checkBoxLongitudinal->setChecked(false);
    ui->checkBoxLongitudinal->setChecked(true);
    EXPECT_EQ((Writes{{"50560", "3,0,0,0,0,0,0,0,0,0,0,0"}, {"50560", "3,8,0,0,0,0,0,0,0,0,0,0"}}),
              parameterWritesSince(mark));
    EXPECT_TRUE(ui->checkBoxAngularRateZ->isChecked());
    EXPECT_TRUE(ui->checkBoxLongitudinal->isChecked()) << "the comma list reads back as written";

    mark = commandMark();
    page->suspend();
    EXPECT_EQ(Strings{"Refresh_Blocks"}, namesSince(mark));

    // The reader is deleted while the page lives on. The page must notice that: suspend() sends no
    // Refresh_Blocks any more, and resume() sends only the setup.
    reader.reset();
    mark = commandMark();
    page->suspend();
    page->resume();
    EXPECT_EQ(Strings{"Automatic_Setup"}, namesSince(mark)) << "a type 34 without reader has no description";
}

TEST_F(OAL3368BehindQJ4618, AnUpdateDuringAWriteReloadsAfterIt)
{
    Ui_DialogOAL3368* ui = page->form();
    page->resume();
    ASSERT_TRUE(waitLoaded());
    // The file now says type 3, which the page corrects to 1 on a reload. That correction is the
    // visible sign in the command log that the update was applied.
    server.write(QStringLiteral("config_json.js"), "{\"PAR1\": [[3], \"FilterType\", 16, 0, 0, 4, 50091]}");
    // The write waits until the reader's update has arrived in the window.
    std::atomic<bool> updated{false};
    // Atomic because the flag is set and polled from different threads; without a receiver object
    // the lambda runs directly in the emitting one.
    QObject::connect(reader.get(), &SensorViaQJ4618::allUpdated, [&updated]() { updated = true; });
    FakeNivora::onCommand("Set_ConfigParameter", [&](FakeNivora::Instance& in) {
        // Holds only the first signal write. Once the flag is set, later writes, including the
        // correction, pass at once.
        if (in.value("SP_ParameterID").i == 50560 && !updated) {
            // Queued, so the update runs in the reader's thread while this write is still open.
            // The polling below handles no events itself.
            QMetaObject::invokeMethod(
                reader.get(), [this]() { reader->updateAll(); }, Qt::QueuedConnection);
            WaitUntil([&]() { return updated.load(); }, kWaitLimitMs, 5);
        }
        return 0;
    });
    const size_t mark = commandMark();
    ui->checkBoxTest->setChecked(true);
    // Already true when setChecked() returns, which proves that the update came in while the write
    // was under way.
    ASSERT_TRUE(updated.load());
    // The reload follows later through the event loop. Two reads are awaited: the read-back of the
    // signal list and that of the corrected filter type.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return countSince(mark, "Get_ConfigParameter") >= 2;
        },
        kWaitLimitMs, 5));
    std::vector<std::string> order;
    // Other commands are left out, as only the order of writes and reads matters.
    for (const auto& command : commandsSince(mark)) {
        if (command.name == "Set_ConfigParameter" || command.name == "Get_ConfigParameter")
            order.push_back(command.name + " " + command.textOf("SP_ParameterID"));
    }
    // Had the reload run as soon as the update arrived, the filter commands would stand between
    // the signal write and its read-back.
    EXPECT_EQ((Strings{"Set_ConfigParameter 50560", "Get_ConfigParameter 50560", "Set_ConfigParameter 50091",
                       "Get_ConfigParameter 50091"}),
              order)
        << "the reload ran once the write and its read-back were done";
}

// The analog variant and the RS485 variant as a user sees them.
TEST(OAL3368Page, BothVariantsRenderTheirTextsInsideTheirWidgets)
{
    const struct {
        int type;
        const char* name;
    } variants[] = {{390043, "DialogOAL3368_analog"}, {690043, "DialogOAL3368_RS485"}};
    for (const auto& variant : variants) {
        Fixture f(variant.type);
        f.load();
        const QImage image = rangefindertest::renderPage(f.page.get(), QSize(1400, 1250), variant.name);
        // A point close to the top right corner, where no control is expected, shows that the page
        // background is painted white.
        EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << variant.name;
        sidebartest::expectTextsInside(f.page.get());
        EXPECT_FALSE(f.page->tiltPicture().isNull()) << variant.name;
        EXPECT_EQ(QString("Settings"), f.page->title());
    }
}
