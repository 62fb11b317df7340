// The KH168x page on the fake driver with a configuration description: its
// registry, the exchange (gate, write, read-back, dependants, units and
// percent limits), the field linearization, tabs and layout settings, the
// distance polling, the transmission type, the diagnosis, slow answers and
// renders of its tabs; behind a QJ4618 reader on the web-server fixture.
#include "RangefinderTestSupport.h"

#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "Dialogs/KH168x/FractionalSlider.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "ui_DialogKH168x.h"

#include "../../Support/TestWait.h"
#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QJ4618HttpServer.h"

#include "Flankpane/flankpane.h"
#include "Kestrine/xjqtbufferedchannel.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"
#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

using namespace rangefindertest;
using fixtures::ConfigDescriptionModel;

namespace {

using Strings = std::vector<std::string>;
using Writes = std::vector<std::pair<int, std::string>>;

// Threshold A 50 %, B 20 %, hysteresis 10 % of a span of 10 from 2 mm;
// detector 1, transmission type 116, D 1000 Hz, hold time 0.25 s.
std::vector<ConfigDescriptionModel::Parameter> khParameters()
{
    // The fifth and sixth columns are the limits and the last is the value the fake sensor starts
    // with. The model enforces the limits on a write, so 113 is refused for 754 (114 to 116)
    // although the page can produce it. Many expected numbers below follow from these rows:
    // threshold A at 50 % of span 10 from start 2 is 7 mm, so changing a row moves results in
    // distant tests.
    return {
        {754, "DataOutputMode", "", "uint8", "114", "116", "1", "116"},
        {50067, "ValuesPerPacket", "", "uint8", "", "", "1", "4"},
        {50020, "SensorTempLow", "°C", "float", "-40", "120", "4", "-10"},
        {50021, "SensorTempHigh", "°C", "float", "-40", "120", "4", "70"},
        {50022, "CtrlTempLow", "°C", "float", "-40", "120", "4", "-5"},
        {50023, "CtrlTempHigh", "°C", "float", "-40", "120", "4", "60"},
        {50063, "CutoffIndex", "", "uint8", "1", "10", "1", "4"},
        {757, "BlockAveraging", "", "binary", "", "", "2", "0x00 0x00"},
        {759, "BlockAveragingCount", "", "uint16", "1", "100", "2", "10"},
        {50043, "DetectorType", "", "uint8", "1", "3", "1", "1"},
        {50045, "PeakToPeakWindow", "s", "float", "0", "100", "4", "0.1"},
        {50044, "Dynamic", "", "float", "0", "100", "4", "1"},
        {50046, "LimitType", "", "uint8", "0", "4", "1", "1"},
        {50047, "ThresholdA", "%", "float", "0", "100", "4", "50"},
        {50048, "ThresholdB", "%", "float", "0", "100", "4", "20"},
        {50049, "Hysteresis", "%", "float", "0", "100", "4", "10"},
        {50050, "DelayTime", "s", "float", "0", "1000", "4", "0.5"},
        {50051, "HoldTime", "s", "float", "0", "1000", "4", "0.25"},
        {50010, "OutputType", "", "uint8", "0", "6", "1", "1"},
        {50001, "AnalogStart", "mA", "float", "0", "20", "4", "4"},
        {50002, "AnalogEnd", "mA", "float", "0", "20", "4", "20"},
        {390, "RangeStart", "mm", "float", "-1000", "1000", "4", "2"},
        {358, "RangeSpan", "mm", "float", "0", "1000", "4", "10"},
        {50036, "FieldLinType", "", "uint8", "0", "3", "1", "0"},
        {50035, "FieldLinTypeWr", "", "uint8", "0", "3", "1", "0"},
        {50039, "FieldLinCalc", "", "uint8", "", "", "1", "0"},
        {50041, "FieldLinResult", "", "uint8", "", "", "1", "0"},
        {50068, "FieldLinActive", "", "uint8", "0", "1", "1", "0"},
        {50037, "FieldLinPointSel", "", "uint8", "", "", "1", "1"},
        {50040, "FieldLinPoint", "mm", "float", "", "", "4", "0"},
        {50038, "FieldLinPointSet", "", "uint8", "", "", "1", "0"},
        {50072, "RateFactor", "", "uint16", "1", "400", "2", "8"},
        {2016, "DigitalRate", "Hz", "float", "", "", "4", "1000"},
        {2004, "Reload", "", "uint8", "", "", "1", "0"},
        {50061, "RangeReset", "", "uint8", "", "", "1", "0"},
    };
}

// The transmitted frame: by default state, distance in mm and a frame
// counter; the bus sensor's measure command answers its state block.
void describeFrames(const std::vector<std::pair<std::string, std::string>>& frameSignals = {
                        {"State", ""}, {"Distance", "mm"}, {"Frame Counter", ""}})
{
    // The handler answers with a single zero byte as the state and returns 0, which the tests use
    // as the code for success.
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        in.setBinary("SA_BinaryState", std::string(1, '\0'));
        return 0;
    });
    // The list is captured by value because the handler runs long after this function has
    // returned, when the caller's vector or the default argument no longer exists. Calling the
    // function again puts another layout in force, which the diagnosis test uses to take the
    // counter channel away.
    FakeNivora::onCommand("Get_TransmittedDataInfo", [frameSignals](FakeNivora::Instance& in) {
        const int32_t count = int32_t(frameSignals.size());
        in.setInt("IA_ValuesPerFrame", count);
        in.setInt("IA_MaxValuesPerFrame", count);
        in.setDouble("IA_Datarate", 1000.0);
        // The numbered keys count from 1 while the vector counts from 0. With the default list,
        // "Distance" is announced as IA_Scaled_Name2, and the page reports it as channel 1, so
        // mind the shift when adding a signal.
        for (int32_t i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            in.setInt("IA_Index" + n, i);
            in.setText("IA_Scaled_Name" + n, frameSignals[size_t(i - 1)].first);
            in.setText("IA_Scaled_Unit" + n, frameSignals[size_t(i - 1)].second);
            in.setDouble("IA_Scaled_Datarate" + n, 1000.0);
        }
        return 0;
    });
}

// One emission of the page's overlay signal, without its widget and flag arguments. The key names
// the sender and info the question, and an answer must bring back both. The diagnosis has a cancel
// text and an empty accept text, since it can be stopped but not confirmed.
struct Overlay {
    QString key, text, info, cancel, accept;
    int priority = 0;
};

// Owns a complete page with the fake driver behind it and records what the page sends and asks.
// Commands and writes pile up for the fixture's whole life; the two marks cut out the part that
// belongs to the current step, so a test calls restart() just before the action it wants to judge.
struct PageFixture {
    // With load false the page is built but has read nothing, which is the state for tests of the
    // write gate, of demo mode and of calculations on values set by hand. With load true the first
    // reading is already over and lies before the marks.
    PageFixture(bool load = true, std::vector<ConfigDescriptionModel::Parameter> parameters = khParameters())
        : model(std::move(parameters))
    {
        // The order matters: the driver is reset first, then the model and the frame description
        // register their answers, and the page comes last, so that the first command it sends
        // already meets this test's handlers.
        FakeNivora::reset();
        model.install();
        describeFrames();
        // The number 200043 also names the settings group: the page stores its layout under
        // "SensorType_200043", which the tab test reads and writes directly.
        managed = std::make_unique<PageManagedInstance>(new NivoraQt::SensorInstance(200043, 0));
        page = std::make_unique<DialogKH168x>(managed.get(), &widgets, nullptr);
        // Both signals are connected before the first reading, so overlays raised or hidden while
        // the page loads are recorded too. A test that counts overlays after an action therefore
        // clears the lists or remembers their size first.
        QObject::connect(page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay,
                         [this](QString key, QWidget*, bool, QString text, QString info,
                                OverlayKombi::OverlayPriority priority, QString cancel, QString accept) {
                             overlays.push_back({key, text, info, cancel, accept, int(priority)});
                         });
        // A hidden overlay is kept as one text of type, key and info, for example "1 DialogKH168x
        // Diagnosis". With an empty info the blank before it remains, so the output notice appears
        // as "1 OutputTypeOff " with a trailing space.
        QObject::connect(page.get(), &SorvexPluginWidget::hideOverlay,
                         [this](OverlayKombi::OverlayType type, QString key, QString info) {
                             hidden.push_back(QStringLiteral("%1 %2 %3").arg(int(type)).arg(key, info));
                         });
        if (load)
            resume();
        // Needed for the unloaded page as well: whatever construction sent must not count as the
        // test's own exchange.
        restart();
    }
    Ui_DialogKH168x* ui() const { return page->form(); }
    // The marks move after the reading, so sent(), exchange() and written() start empty although
    // the reading itself sent many commands and wrote 2004. A test interested in that write asks
    // the model for its full list.
    void resume()
    {
        page->resume();
        restart();
    }
    // Nothing is erased here; only the starting positions move. Both move together, so that
    // exchange() and written() describe the same stretch of time.
    void restart()
    {
        mark = FakeNivora::commands().size();
        writesMark = model.writes().size();
    }
    // Setting the value in code does not emit editingFinished, which Qt sends on Return or loss of
    // focus. The page writes on that signal, so it is emitted by hand to complete the edit as a
    // user would.
    void edit(QDoubleSpinBox* box, double value)
    {
        box->setValue(value);
        emit box->editingFinished();
    }
    Strings sent() const { return namesSince(mark); }
    // "Set 754=116", "Get 754" for the parameter commands since the mark.
    Strings exchange() const
    {
        // Only the two parameter commands are translated; others such as Automatic_Setup or
        // Get_ConfigDescription are dropped. An empty result therefore does not prove silence, and
        // tests that need silence compare sent() instead. Refused writes appear here too, since
        // the attempt is recorded and not its outcome.
        Strings out;
        for (const auto& c : commandsSince(mark)) {
            if (c.name == "Set_ConfigParameter")
                out.push_back("Set " + c.textOf("SP_ParameterID") + "=" + c.textOf("SP_Value"));
            else if (c.name == "Get_ConfigParameter")
                out.push_back("Get " + c.textOf("SP_ParameterID"));
        }
        return out;
    }
    Writes written() const
    {
        // The list is held in a local so that both iterators come from the same container. It
        // contains the writes the model accepted, so comparing it with exchange() tells a refused
        // write from one that was never tried.
        const Writes all = model.writes();
        return Writes(all.begin() + std::ptrdiff_t(writesMark), all.end());
    }

    // Declared first, so that the folder is in place before the page reads its settings and is
    // still there when the page, destroyed earlier, stores its layout. The same reverse order lets
    // the page go before the managed instance, the widgets and the model it works with.
    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model;
    SharedWidgetManager widgets;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogKH168x> page;
    std::vector<Overlay> overlays;
    QStringList hidden;
    size_t mark = 0;
    size_t writesMark = 0;
};

// Builds a block with one channel whose value is 0 in each sample. The diagnosis judges by the
// number of samples and their time stamps in milliseconds, so the values carry no meaning.
XJDataBuffer samples(const std::vector<double>& timestamps)
{
    XJDataBuffer buffer(1);
    for (double t : timestamps) {
        SignalSample sample(1);
        sample.timestamp = t;
        sample.values.append(0.0);
        buffer.appendSample(sample);
    }
    return buffer;
}

}  // namespace

// Fixes the table that links parameters to widgets, including its order. Lookups by parameter
// return the first entry that fits, so moving a row can change which widget is found even though
// the set of rows stays the same.
TEST(KH168xPage, TheRegistryHoldsItsThirtyTwoRowsAndLooksUpByDirectionAndWidget)
{
    // No reading is needed: the table is complete once the page has been constructed.
    PageFixture f(false);
    const QVector<WidgetHelpEntry>& entries = f.page->widgetEntries().entries();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"754", "radioButtonSingleValueHighResolution"},
        {"754", "radioButtonSingleValueDataReduced"},
        {"754", "radioButtonPackageDataReduced"},
        {"50067", "labelDistanceValuesPerPacketPackageDataReduced"},
        {"50020", "doubleSpinBoxSensorTempLow"},
        {"50021", "doubleSpinBoxSensorTempHigh"},
        {"50022", "doubleSpinBoxControllerTempLow"},
        {"50023", "doubleSpinBoxControllerTempHigh"},
        {"50063", "sliderCutoffFrequency"},
        {"757", "checkBoxBlockBasedAveraging"},
        {"759", "spinBoxBlockBasedAveraging"},
        {"50043", "radioButtonAbsoluteValue"},
        {"50043", "radioButtonPeakToPeak"},
        {"50043", "radioButtonDynamic"},
        {"50045", "doubleSpinBoxPeakToPeak"},
        {"50044", "doubleSpinBoxDynamic"},
        {"50046", "comboBoxLimitType"},
        {"50047", "doubleSpinBoxThresholdA"},
        {"50048", "doubleSpinBoxThresholdB"},
        {"50049", "doubleSpinBoxHysteresis"},
        {"50050", "doubleSpinBoxDelayTime"},
        {"50051", "doubleSpinBoxHoldTime"},
        {"50010", "comboBoxOutputType"},
        {"50001", "doubleSpinBoxMeasuringStartAnalog"},
        {"50002", "doubleSpinBoxMeasuringEndAnalog"},
        {"390", "doubleSpinBoxMeasuringRangeStartDistance"},
        {"358", "doubleSpinBoxMeasuringRangeDistance"},
        {"50036", "comboBoxFieldLinearizationType"},
        {"50035", "comboBoxFieldLinearizationType"},
        {"50039", "pushButtonCalculate"},
        {"50041", "labelStatusErrorText"},
        {"50068", "pushButtonActivateFieldLinearization"},
    };
    // These two sets give the expected direction of a row: 1 for read, 2 for write, and 3 for both
    // when an identifier is in neither set. 50036 and 50035 share one combo box, the first for
    // showing the type and the second for writing it.
    const QSet<QString> readOnly{"50067", "50001", "50002", "390", "358", "50036", "50041"};
    const QSet<QString> writeOnly{"50035", "50039"};
    ASSERT_EQ(int(expected.size()), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QString id = QString::fromLatin1(expected[size_t(i)].first);
        EXPECT_EQ(id, entries[i].parameter) << i;
        EXPECT_EQ(QString::fromLatin1(expected[size_t(i)].second), entries[i].widget->objectName()) << i;
        EXPECT_EQ(readOnly.contains(id) ? 1 : writeOnly.contains(id) ? 2 : 3, entries[i].flags) << i;
        EXPECT_TRUE(entries[i].command.isEmpty() && entries[i].text.isEmpty());
        EXPECT_TRUE(entries[i].widget->testAttribute(Qt::WA_Hover));
    }

    Ui_DialogKH168x* ui = f.ui();
    // By identifier: 3 takes only a 3, 1 or 2 any entry that shares the bit.
    EXPECT_EQ(nullptr, f.page->entryForParameter("50036", 3));
    EXPECT_EQ(ui->comboBoxFieldLinearizationType, f.page->entryForParameter("50036", 1)->widget);
    // Compares addresses, so the lookup must return the row in the table and not a copy. Index 28
    // is the 50035 row, directly behind the 50036 row that uses the same widget.
    EXPECT_EQ(&entries[28], f.page->entryForParameter("50035", 2));
    // Three radio buttons carry 754; the first of them in table order is the answer, whatever
    // button is checked.
    EXPECT_EQ(ui->radioButtonSingleValueHighResolution, f.page->entryForParameter("754", 2)->widget);
    EXPECT_EQ(nullptr, f.page->entryForParameter("50039", 1));
    // By widget: bit 2 only.
    EXPECT_EQ(QString("50035"), f.page->entryForWidget(ui->comboBoxFieldLinearizationType)->parameter);
    EXPECT_EQ(nullptr, f.page->entryForWidget(ui->labelStatusErrorText));
    EXPECT_EQ(nullptr, f.page->entryForWidget(ui->doubleSpinBoxMeasuringRangeDistance));

    f.resume();
    MessageCapture log;
    // 50039 has a row, but only for writing, so a read finds no widget for it and logs that. 754
    // can be read and must not produce the message, which shows that the direction and not the
    // mere presence of a row decides.
    f.page->readConfigParameter(50039, MapContainerList::Read);
    f.page->readConfigParameter(754, MapContainerList::Read);
    EXPECT_TRUE(log.contains("Found no ui element for parameter 50039"));
    EXPECT_FALSE(log.contains("Found no ui element for parameter 754"));

    EXPECT_FALSE(f.page->canReset());
    EXPECT_TRUE(f.page->parameterDescription().isEmpty());
    EXPECT_EQ(QString("Settings"), f.page->title());
    EXPECT_NE(nullptr, qobject_cast<DialogKH168x*>(f.page.get())->qt_metacast("SignalSampleSink"));
    EXPECT_NE(nullptr, f.page->qt_metacast("InterfaceFirmwareReset"));
}

// Follows the write gate through a page's life: closed before the first reading, then open for a
// changed value, and closed again once the sensor's answer is shown. The last part shows that a
// refusal by the sensor ends with the sensor's value on the page.
TEST(KH168xPage, NothingIsWrittenBeforeAReadingAndAnEditWritesOnceAndReadsBack)
{
    PageFixture f(false);
    f.ui()->doubleSpinBoxSensorTempLow->setValue(-20.0);
    emit f.ui()->doubleSpinBoxSensorTempLow->editingFinished();
    // setChecked does not emit released, which is the signal of a click the page listens to, so
    // the tests emit it separately after changing a radio button.
    f.ui()->radioButtonDynamic->setChecked(true);
    emit f.ui()->radioButtonDynamic->released();
    EXPECT_EQ(Strings{}, f.sent()) << "nothing before a reading";

    f.resume();
    EXPECT_TRUE(f.page->valuesLoaded());
    // The single write of 2004 belongs to the reading itself. Filling the widgets must not add
    // another one, otherwise opening the page would change the sensor. The full list is used here
    // because resume() has already moved the marks past it.
    EXPECT_EQ((Writes{{2004, "1"}}), f.model.writes()) << "showing writes nothing";
    EXPECT_EQ(-10.0, f.ui()->doubleSpinBoxSensorTempLow->value());
    EXPECT_EQ(QString("Value range: [-40..120]"), f.ui()->doubleSpinBoxSensorTempLow->toolTip());

    emit f.ui()->doubleSpinBoxSensorTempLow->editingFinished();
    EXPECT_EQ(Strings{}, f.sent()) << "an unchanged box sends nothing";

    f.edit(f.ui()->doubleSpinBoxSensorTempLow, -20.5);
    EXPECT_EQ((Strings{"Set 50020=-20.5", "Get 50020"}), f.exchange());
    const auto commands = commandsSince(f.mark);
    ASSERT_EQ(2u, commands.size());
    // The read-back must bypass the driver's cache. A cached answer could repeat an older value
    // and hide what the sensor really made of the write.
    EXPECT_EQ(0, commands[1].intOf("CP_UseCachedParameter"));
    f.restart();
    emit f.ui()->doubleSpinBoxSensorTempLow->editingFinished();
    EXPECT_EQ(Strings{}, f.sent()) << "leaving again without a change";

    // A refused code is still read back, and its dependants with it.
    f.model.setValue(754, "115");
    f.ui()->radioButtonSingleValueHighResolution->setChecked(true);
    f.restart();
    emit f.ui()->radioButtonSingleValueHighResolution->released();
    // The temperature box is still checked from the first reading's 116, so high resolution gives
    // 113, which lies under the model's minimum of 114. The write fails, yet 754 and its
    // dependants 50072 and 2016 are read, and the 115 put into the model beforehand decides what
    // the page shows.
    EXPECT_EQ((Strings{"Set 754=113", "Get 754", "Get 50072", "Get 2016"}), f.exchange());
    EXPECT_EQ(Writes{}, f.written()) << "the model refuses 113";
    EXPECT_TRUE(f.ui()->radioButtonSingleValueDataReduced->isChecked()) << "the sensor's 115 is shown";
    EXPECT_FALSE(f.ui()->checkBoxTransmitTemperature->isChecked());
}

TEST(KH168xPage, AnEditLogsItsTextsAndTheResetItsNumbersAlsoWithoutASensor)
{
    // Filter rules apply to the whole process, not to this test. They are switched on before the
    // pages are made and reset at the end so that later tests do not inherit the extra messages.
    QLoggingCategory::setFilterRules(QStringLiteral("Sorvex.Configuration.info=true"));
    {
        PageFixture f;
        MessageCapture log;
        f.edit(f.ui()->doubleSpinBoxSensorTempLow, -20.5);
        f.page->doReset();
        // The reset shows up as a bare write of 50061. An ordinary edit in the same list is
        // followed by its read of 50020, which makes the difference visible.
        EXPECT_EQ((Strings{"Set 50020=-20.5", "Get 50020", "Set 50061=1"}), f.exchange()) << "the reset reads nothing";
        // The two messages differ in form: the edit logs its identifier and value as texts, so
        // they appear in quotes, while the reset logs plain numbers. Both forms are compared
        // literally, spaces included.
        EXPECT_EQ(log.messages().filter("sendCommand(Set_ConfigParameter").size(), 2);
        EXPECT_TRUE(
            log.contains(R"(sendCommand(Set_ConfigParameter, SP_ParameterName= "50020" , SP_Value= "-20.5" )-> 0)"))
            << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.contains("sendCommand(Set_ConfigParameter, SP_ParameterName= 50061 , SP_Value= 1 )-> 0"))
            << log.messages().join('\n').toStdString();
    }
    {
        sidebartest::ScopedSettingsFolder settings;
        SharedWidgetManager widgets;
        // A page without a managed instance must survive the reset call. It logs the same command
        // with the result -1 in place of the driver's 0.
        DialogKH168x page(nullptr, &widgets, nullptr);
        MessageCapture log;
        page.doReset();
        EXPECT_TRUE(log.contains("sendCommand(Set_ConfigParameter, SP_ParameterName= 50061 , SP_Value= 1 )-> -1"))
            << log.messages().join('\n').toStdString();
    }
    QLoggingCategory::setFilterRules(QString());
}

// Traces values through both conversions: durations between seconds and the chosen unit, limits
// between percent and millimetres. Each is checked in showing, in writing and in showing the
// read-back, because a conversion missing in one direction would change the setting a little with
// every edit.
TEST(KH168xPage, ValuesAreShownAndWrittenInTheirUnits)
{
    PageFixture f;
    // The sensor's 0.25 s appears as 250 because the unit box starts at index 0, milliseconds.
    // Index 2 is minutes, where 0.25 / 60 = 0.004167 is cut to the box's three decimals; hence the
    // tolerance.
    Ui_DialogKH168x* ui = f.ui();
    // Durations: seconds in the sensor, the unit box's unit on the page.
    EXPECT_EQ(250.0, ui->doubleSpinBoxHoldTime->value());
    ui->comboBoxHoldTimeUnit->setCurrentIndex(2);
    EXPECT_NEAR(0.25 / 60.0, ui->doubleSpinBoxHoldTime->value(), 0.0005) << "at the box's three decimals";
    ui->comboBoxHoldTimeUnit->setCurrentIndex(0);
    f.restart();
    f.edit(ui->doubleSpinBoxHoldTime, 500.0);
    // 500 ms goes out as 0.5 s. Durations are written with six decimals, other numbers in their
    // short form such as -20.5, and the model's text comparison is sensitive to that.
    EXPECT_EQ((Strings{"Set 50051=0.500000", "Get 50051"}), f.exchange());
    EXPECT_EQ(500.0, ui->doubleSpinBoxHoldTime->value());

    // Limits: percent of the span in the sensor, mm on the page.
    EXPECT_DOUBLE_EQ(7.0, ui->doubleSpinBoxThresholdA->value()) << "50 % of 10 from 2";
    // The hysteresis is a width, not a position: 10 % of the span 10 is 1 mm, without the range
    // start of 2 that the threshold gets added. The threshold's upper bound is start plus span,
    // 12.
    EXPECT_DOUBLE_EQ(1.0, ui->doubleSpinBoxHysteresis->value());
    EXPECT_DOUBLE_EQ(12.0, ui->doubleSpinBoxThresholdA->maximum());
    f.model.setValue(50043, "2");
    f.page->readConfigParameter(50043, MapContainerList::Read);
    // With detector 2 the limit is a difference of distances, so the same 50 % is 5 mm and no
    // longer 7. Reading the detector type alone must convert the limits already shown again.
    EXPECT_DOUBLE_EQ(5.0, ui->doubleSpinBoxThresholdA->value()) << "no offset for detector 2";
    EXPECT_DOUBLE_EQ(1.0, ui->doubleSpinBoxHysteresis->value());
    EXPECT_TRUE(ui->radioButtonPeakToPeak->isChecked());
    f.model.setValue(50043, "1");
    f.page->readConfigParameter(50043, MapContainerList::Read);
    // Detector 1 is back in force by now, so the edit to 8 mm is converted with the offset: (8 -
    // 2) / 10 gives the 60 % expected in the write.
    f.restart();
    f.edit(ui->doubleSpinBoxThresholdA, 8.0);
    EXPECT_EQ((Strings{"Set 50047=60", "Get 50047"}), f.exchange());
    EXPECT_DOUBLE_EQ(8.0, ui->doubleSpinBoxThresholdA->value()) << "the read-back shows mm, not percent";

    // A complete reading ends in mm as well.
    f.page->UpdateDialogValues();
    // The full reading fetches the threshold as percent along with the range and the detector.
    // Whatever order they arrive in, the box has to finish at 2 + 60 % of 10 = 8, not at 60.
    EXPECT_DOUBLE_EQ(8.0, ui->doubleSpinBoxThresholdA->value());

    // Block-based averaging and the cutoff slider.
    f.model.setValue(757, "0x02 0x00");
    f.page->readConfigParameter(757, MapContainerList::Read);
    EXPECT_TRUE(ui->checkBoxBlockBasedAveraging->isChecked());
    EXPECT_TRUE(ui->spinBoxBlockBasedAveraging->isEnabled());
    EXPECT_TRUE(ui->labelBlockBasedAveraging->isEnabled());
    // The state is recognised by the two-byte text form: "0x02 0x00" means on, while a plain "2"
    // counts as off and disables the count box again.
    f.model.setValue(757, "2");
    f.page->readConfigParameter(757, MapContainerList::Read);
    EXPECT_FALSE(ui->checkBoxBlockBasedAveraging->isChecked());
    EXPECT_FALSE(ui->spinBoxBlockBasedAveraging->isEnabled());

    // The slider counts from 0 and the parameter from its minimum: 4 - 1 = 3 when showing, and 3 +
    // 1 = 4 when writing. Both directions are checked because an error in just one would shift the
    // filter by a step.
    EXPECT_EQ(3, ui->sliderCutoffFrequency->value()) << "4 less the minimum 1";
    f.restart();
    // Unlike a spin box, the slider writes when it is left even though its value has not changed.
    // The write of the cutoff index also makes the page read 50072 again, which depends on it.
    f.page->OnLeaveWidget(ui->sliderCutoffFrequency);
    const Strings cutoff = f.exchange();
    ASSERT_FALSE(cutoff.empty());
    EXPECT_EQ("Set 50063=4", cutoff.front());
    EXPECT_NE(std::find(cutoff.begin(), cutoff.end(), "Get 50072"), cutoff.end());

    f.restart();
    ui->radioButtonDynamic->setChecked(true);
    emit ui->radioButtonDynamic->released();
    ASSERT_FALSE(f.exchange().empty());
    EXPECT_EQ("Set 50043=3", f.exchange().front());
}

// Without the span, percent and millimetres cannot be converted into each other. The page then
// shows the percent value untouched and keeps edits to itself, since sending the typed 7 would be
// taken by the sensor as 7 percent.
TEST(KH168xPage, WithoutASpanALimitIsNeitherConvertedNorWritten)
{
    auto parameters = khParameters();
    // The row is removed altogether, not set to 0, so the driver knows no parameter 358 and the
    // page never learns a span.
    parameters.erase(std::remove_if(parameters.begin(), parameters.end(), [](const auto& p) { return p.id == 358; }),
                     parameters.end());
    PageFixture f(true, parameters);
    EXPECT_DOUBLE_EQ(50.0, f.ui()->doubleSpinBoxThresholdA->value()) << "left as it came";
    f.edit(f.ui()->doubleSpinBoxThresholdA, 7.0);
    f.edit(f.ui()->doubleSpinBoxHysteresis, 1.0);
    EXPECT_EQ(Strings{}, f.exchange());
}

TEST(KH168xPage, BehindAQJ4618ReaderTheLimitsAreShownInMillimetresToo)
{
    QJ4618HttpServer server;
    ASSERT_GT(server.port(), 0);
    // The reader's description holds just the four values the conversion needs, each with its
    // identifier at the end of the list: start 2, span 10, detector 1 and threshold 50. From them
    // the page has to reach 2 + 50 % of 10 = 7 mm.
    server.write(QStringLiteral("config_json.js"), "{\"NAME_EL\": [\"QJ4618\"],"
                                                   " \"PAR1\": [[2], \"RangeStart\", 8, 8, -1000, 1000, 390],"
                                                   " \"PAR2\": [[10], \"RangeSpan\", 8, 8, 0, 1000, 358],"
                                                   " \"PAR3\": [[1], \"DetectorType\", 16, 0, 1, 3, 50043],"
                                                   " \"PAR4\": [[50], \"ThresholdA\", 8, 8, 0, 100, 50047]}");
    FakeNivora::reset();
    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model(khParameters());
    model.install();
    sidebartest::TestManagedInstance managed(200043, QVariantMap{{"IP_RemoteAddr", server.address()}});
    managed.sensorInstance()->openSensor(QVariantMap{{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", server.address()}});
    SensorViaQJ4618 reader(&managed);
    SharedWidgetManager widgets;
    DialogKH168x page(&managed, &widgets, &reader);
    bool updated = false;
    QObject::connect(&reader, &SensorViaQJ4618::allUpdated, [&updated]() { updated = true; });
    page.resume();
    // The replies come in through the event loop, so the wait processes events itself. Both
    // conditions are needed: the reader must have finished its round and the page must have taken
    // the values over.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return updated && page.valuesLoaded();
        },
        kWaitLimitMs, 5));
    EXPECT_DOUBLE_EQ(7.0, page.form()->doubleSpinBoxThresholdA->value());
}

// The result is a set of bits: 1 adds the line on identical distances, 2 the one on non-monotonous
// values and 4 the one on limitation. So 3 gives the first two lines and 5 the first and the
// third. 64 matches none of them but is still an error, shown by the heading alone.
TEST(KH168xPage, TheCalculationResultIsShownOnlyWhileEditing)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    // A result can also arrive with an ordinary reading, when no calculation was asked for. It
    // must not put up a message about an old one.
    f.page->SetDialogParamValue("50041", "3", MapContainerList::Read, "", "", "");
    EXPECT_TRUE(ui->labelStatusErrorText->text().isEmpty()) << "outside editing nothing";

    f.page->setFieldLinearizationEditMode(true, true);
    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"3", "Errors occurred:\r\n- Identical distance values!\r\n- Internal distance values non-monotonous!"},
        {"5", "Errors occurred:\r\n- Identical distance values!\r\n- Internal distance values in limitation!"},
        {"64", "Errors occurred:"},
    };
    for (const auto& c : cases) {
        f.page->SetDialogParamValue("50041", c.value, MapContainerList::Read, "", "", "");
        EXPECT_EQ(QString(c.text), ui->labelStatusErrorText->text()) << c.value;
        EXPECT_FALSE(ui->labelStatusErrorText->isHidden());
        EXPECT_FALSE(ui->pushButtonFieldLinErrorIcon->isHidden());
        EXPECT_TRUE(ui->pushButtonFieldLinSuccessIcon->isHidden());
        EXPECT_TRUE(f.page->isFieldLinearizationActive()) << "editing goes on";
    }
    // Zero is the only value here that ends the editing. Success leaves nothing to calculate, so
    // the button is disabled, whereas the errors above keep the page in editing for another try.
    f.page->SetDialogParamValue("50041", "0", MapContainerList::Read, "", "", "");
    EXPECT_EQ(QString("Success!"), ui->labelStatusSuccessText->text());
    EXPECT_FALSE(ui->pushButtonFieldLinSuccessIcon->isHidden());
    EXPECT_TRUE(ui->labelStatusErrorText->isHidden());
    EXPECT_FALSE(f.page->isFieldLinearizationActive());
    EXPECT_FALSE(ui->pushButtonCalculate->isEnabled());

    // Writing 50039: 2004 next, then the result, type and activation.
    f.page->setFieldLinearizationEditMode(true, true);
    // The marks move after editing has started, so that what the start itself sends is not mixed
    // with the exchange of the calculation.
    f.restart();
    emit ui->pushButtonCalculate->clicked();
    // The reload through 2004 has to come before the three reads, because the result, the type and
    // the activation are changed by the sensor's calculation and would otherwise be shown as they
    // were before.
    EXPECT_EQ((Strings{"Set 50039=1", "Get 50039", "Set 2004=1", "Get 50041", "Get 50036", "Get 50068"}), f.exchange());
}

// Covers a point's whole way: its default, the value stored in the sensor, its mark as set, the
// change and the return at "Cancel". A point is marked only while its box shows the value last
// set, and the calculation is available only when all points of the type are marked.
TEST(KH168xPage, PointsAreSetMarkedRestoredAndDefaulted)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    // The range is put straight into the page's state. With start 10 and span 40 the defaults
    // spread over the range: 10, 30 and 50 for three points, both ends for two, and the start
    // alone for one.
    f.page->state().m_measuringRangeStart = 10.0;
    f.page->state().m_measuringRangeSpan = 40.0;
    const struct {
        int points;
        std::vector<double> defaults;
    } cases[] = {{3, {10, 30, 50}}, {2, {10, 50}}, {1, {10}}};
    for (const auto& c : cases) {
        f.page->state().m_fieldLinearizationTypeWritten = c.points;
        f.page->setDefaultPointValues(0);
        QDoubleSpinBox* boxes[] = {ui->doubleSpinBoxPoint1, ui->doubleSpinBoxPoint2, ui->doubleSpinBoxPoint3};
        for (int k = 0; k < c.points; ++k)
            EXPECT_DOUBLE_EQ(c.defaults[size_t(k)], boxes[k]->value()) << c.points << " points, point " << k + 1;
    }

    // A stored three-point linearization, switched on, with its points.
    f.model.setValue(50036, "3");
    // The linearization is stored as switched on, and the model has one value for 50040 whichever
    // point is selected. All three boxes therefore read 12.34567 and show it rounded to three
    // decimals, 12.346.
    f.model.setValue(50068, "1");
    f.model.setValue(50040, "12.34567");
    f.page->UpdateDialogValues();
    f.page->onShowSelectedTab(DialogKH168xMenuControl::FIELD_LINEARIZATION);
    EXPECT_DOUBLE_EQ(12.346, ui->doubleSpinBoxPoint2->value());
    EXPECT_EQ(QString("Edit"), ui->pushButtonCreateEditFieldLinearization->text());
    EXPECT_EQ(QString("Active"), ui->pushButtonActivateFieldLinearization->text());

    // Switched off while editing, on again at "Cancel".
    f.restart();
    ui->pushButtonCreateEditFieldLinearization->click();
    EXPECT_TRUE(f.page->isFieldLinearizationActive());
    // The active linearization is switched off while its points are edited. The page must remember
    // that it was on, because "Cancel" restores it: the first write after the second click is
    // 50068 with 1.
    EXPECT_EQ((Writes{{50068, "0"}}), f.written()) << "switched off at the start";
    EXPECT_EQ(QString("Cancel"), ui->pushButtonCreateEditFieldLinearization->text());
    f.restart();
    ui->pushButtonCreateEditFieldLinearization->click();
    EXPECT_FALSE(f.page->isFieldLinearizationActive());
    const Writes cancel = f.written();
    ASSERT_FALSE(cancel.empty());
    EXPECT_EQ((std::pair<int, std::string>{50068, "1"}), cancel.front());

    // Off before editing: a changed point is written back at "Cancel".
    f.model.setValue(50068, "0");
    // With the linearization off before editing, "Cancel" has no activation to restore. The writes
    // checked further down therefore concern the changed point only.
    f.page->readConfigParameter(50068, MapContainerList::Read);
    ui->pushButtonCreateEditFieldLinearization->click();
    EXPECT_TRUE(ui->pushButtonCalculate->isEnabled()) << "all three stored points are marked";
    ui->doubleSpinBoxPoint2->setValue(20.0);
    EXPECT_TRUE(ui->pushButtonPoint2Set->isHidden());
    EXPECT_FALSE(ui->pushButtonCalculate->isEnabled());
    // The mark is decided by comparing with the value in the rounded form of the box. Typing
    // 12.346 matches although the sensor sent 12.34567; a comparison with the unrounded value
    // would never match again.
    ui->doubleSpinBoxPoint2->setValue(12.346);
    EXPECT_FALSE(ui->pushButtonPoint2Set->isHidden()) << "the value typed back restores the mark";
    EXPECT_TRUE(ui->pushButtonCalculate->isEnabled());

    ui->doubleSpinBoxPoint2->setValue(20.0);
    f.restart();
    ui->pushButtonPoint2->click();
    // The distance goes out first and then the number of the point that takes it. In the opposite
    // order the sensor would store the previous distance under point 2.
    EXPECT_EQ((Writes{{50040, "20"}, {50038, "2"}}), f.written());
    EXPECT_FALSE(ui->pushButtonPoint2Set->isHidden());
    EXPECT_TRUE(ui->pushButtonCalculate->isEnabled());

    f.restart();
    ui->pushButtonCreateEditFieldLinearization->click();
    EXPECT_FALSE(f.page->isFieldLinearizationActive());
    // Only point 2 is written, since the other two were not touched. The value is the one from the
    // box before the change, 12.346, and it uses the same two-step sequence as setting a point.
    EXPECT_EQ((Writes{{50040, "12.346"}, {50038, "2"}}), f.written());
    EXPECT_DOUBLE_EQ(12.346, ui->doubleSpinBoxPoint2->value());
    EXPECT_FALSE(ui->pushButtonPoint2Set->isHidden());
}

// Three separate situations: a page without settings, a page whose tab and layout come from the
// settings and go back there, and a tab change while a linearization is being edited, which must
// wait for the user's answer.
TEST(KH168xPage, TabsOpenWhereTheSettingsSayAndGuardAStartedLinearization)
{
    {
        PageFixture f;
        EXPECT_EQ(1, f.ui()->stackedWidget->currentIndex()) << "no settings: tab 1";
        EXPECT_TRUE(f.page->menu()->form()->btnLimitMonitoringTab->isChecked());
    }
    {
        // This page is built by hand because the fixture creates its settings folder and its page
        // together, which leaves no moment for storing a tab beforehand. The tab is stored by the
        // name of its page and not by index, so reordering the tabs keeps old settings valid.
        sidebartest::ScopedSettingsFolder settings;
        QSettings().setValue("SensorType_200043/currentTab", "pageSignalProcessing");
        FakeNivora::reset();
        ConfigDescriptionModel model(khParameters());
        model.install();
        PageManagedInstance managed(new NivoraQt::SensorInstance(200043, 0));
        SharedWidgetManager widgets;
        auto page = std::make_unique<DialogKH168x>(&managed, &widgets, nullptr);
        page->resume();
        EXPECT_EQ(3, page->form()->stackedWidget->currentIndex());
        page->form()->flankpaneDataFormat->setCollapsed(true);
        page->form()->comboBoxHoldTimeUnit->setCurrentIndex(2);
        // The layout is stored when the page is destroyed, so it has to be gone before the
        // settings are examined.
        page.reset();
        QSettings stored;
        stored.beginGroup("SensorType_200043");
        EXPECT_EQ(QString("pageSignalProcessing"), stored.value("currentTab").toString());
        EXPECT_TRUE(stored.value("dataFormatSettingsCollapsed").toBool());
        EXPECT_EQ(2, stored.value("holdTimeUnit").toInt());
        // Counts the stored keys by their ending, one for each collapsible section that keeps its
        // state. A new section with such a key raises the expected 8.
        int collapsed = 0;
        for (const QString& key : stored.childKeys())
            collapsed += key.endsWith("Collapsed") ? 1 : 0;
        EXPECT_EQ(8, collapsed);
        EXPECT_TRUE(stored.contains("peakToPeakTimeUnit") && stored.contains("delayTimeUnit"));
    }

    PageFixture f;
    int clicks = 0;
    // Counts the menu's signal to tell a tab selected by the page from one clicked by the user. If
    // putting the selection back emitted it, the page would handle the tab change a second time.
    QObject::connect(f.page->menu(), &DialogKH168xMenuControl::menuItemClicked, [&clicks]() { ++clicks; });
    f.page->onShowSelectedTab(DialogKH168xMenuControl::FIELD_LINEARIZATION);
    f.page->setFieldLinearizationEditMode(true, true);
    f.page->onShowSelectedTab(DialogKH168xMenuControl::STATUS_BITS);
    ASSERT_EQ(1u, f.overlays.size());
    const Overlay& o = f.overlays[0];
    EXPECT_EQ(QString("DialogKH168x"), o.key);
    EXPECT_EQ(QString("FieldLinearization"), o.info);
    EXPECT_EQ(3, o.priority);
    EXPECT_EQ(QString("Cancel"), o.cancel);
    EXPECT_EQ(QString("Continue"), o.accept);
    EXPECT_TRUE(o.text.startsWith("Warning: The field linearization that has already been started will be aborted."));
    EXPECT_EQ(0, f.ui()->stackedWidget->currentIndex()) << "waits for the answer";

    // Each of these answers matches in one half only, the first in the info and the second in the
    // key. The signal may reach several pages, so both must fit before the page acts.
    f.page->onInfoWarningCanceled("Other", "FieldLinearization");
    f.page->onInfoWarningAccepted("DialogKH168x", "Other");
    EXPECT_TRUE(f.page->isFieldLinearizationActive()) << "other answers change nothing";

    {
        // Puts the menu where a real click would have left it, on the new tab, while the page
        // still shows the old one. The signals are blocked because the tab change has already been
        // requested above.
        const QSignalBlocker blocker(f.page->menu());
        f.page->menu()->selectMenuItem(DialogKH168xMenuControl::STATUS_BITS);
    }
    // After "Cancel" the page stays on the linearization and the menu has to return to it,
    // otherwise the marked button and the visible page would disagree.
    f.page->onInfoWarningCanceled("DialogKH168x", "FieldLinearization");
    EXPECT_EQ(0, f.ui()->stackedWidget->currentIndex());
    EXPECT_TRUE(f.page->menu()->form()->btnFieldLinearizationTab->isChecked());
    EXPECT_EQ(0, clicks) << "selected without a new menu signal";

    f.page->onShowSelectedTab(DialogKH168xMenuControl::STATUS_BITS);
    f.page->onInfoWarningAccepted("DialogKH168x", "FieldLinearization");
    EXPECT_FALSE(f.page->isFieldLinearizationActive());
    EXPECT_EQ(2, f.ui()->stackedWidget->currentIndex());
    // One overlay for each of the two attempts. Accepting performs the pending change directly; a
    // third overlay would mean that it ran into the same question again.
    EXPECT_EQ(2u, f.overlays.size());
}

// The polling reads raw values from the driver's buffer and has to divide them into frames itself.
// It runs only while the linearization tab is open and the page is active, so a tab change and
// suspend() are both checked.
TEST(KH168xPage, PollingShowsTheLastCompleteFramesDistance)
{
    PageFixture f(false);
    // Demo values are present without a sensor, so the widgets already follow them before the page
    // is resumed.
    f.page->enableDemoMode();
    EXPECT_TRUE(f.ui()->radioButtonAbsoluteValue->isChecked()) << "demo 50043 1 before any read";
    EXPECT_EQ(0, f.ui()->comboBoxLimitType->currentIndex());
    f.resume();

    // Ten values, three a frame: the last complete frame starts at 6.
    auto instance = FakeNivora::instance(f.managed->sensorInstance()->handle());
    // The frames are 0-1-2, 3-4-5 and 6-7.25-8, and the 9 begins one that is not complete.
    // Counting from the end of the buffer would take 8 as the distance; counting whole frames
    // gives 7.25, the second value of the third frame.
    instance->pushValues({0, 1, 2, 3, 4, 5, 6, 7.25, 8, 9}, 0.0);
    f.page->onShowSelectedTab(DialogKH168xMenuControl::FIELD_LINEARIZATION);
    ASSERT_TRUE(f.page->isPolling());
    EXPECT_EQ(3, f.page->valuesPerFrame());
    EXPECT_EQ(1, f.page->distanceChannel());
    EXPECT_EQ(2, f.page->counterChannel());
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return f.page->currentDistance() != 0.0;
        },
        kWaitLimitMs, 5));
    EXPECT_EQ(7.25, f.page->currentDistance());
    EXPECT_EQ(7.25, f.ui()->xjqtNumberLabelCurrentValue->getValue());
    EXPECT_EQ(3, f.ui()->xjqtNumberLabelCurrentValue->getPrecision());
    // Two different marks are in use: DBL_MAX while polling when the output line cannot be
    // computed, as here without a nominal range, and -DBL_MAX once polling has stopped.
    EXPECT_EQ(DBL_MAX, f.ui()->xjqtLinearizationPlot->getCurrentX()) << "no slope: outside the plot";
    EXPECT_EQ(DBL_MAX, f.ui()->xjqtLinearizationPlot->getCurrentY());

    f.page->onShowSelectedTab(DialogKH168xMenuControl::LIMIT_MONITORING);
    EXPECT_FALSE(f.page->isPolling());
    EXPECT_EQ(-DBL_MAX, f.ui()->xjqtLinearizationPlot->getCurrentX());
    f.page->onShowSelectedTab(DialogKH168xMenuControl::FIELD_LINEARIZATION);
    EXPECT_TRUE(f.page->isPolling());
    // Suspending must stop the polling without a tab change, or a page in the background would go
    // on reading the driver's buffer.
    f.page->suspend();
    EXPECT_FALSE(f.page->isPolling());
    EXPECT_EQ(-DBL_MAX, f.ui()->xjqtLinearizationPlot->getCurrentY());
}

// The type combines a radio button with the temperature box: 113 and 114 are high resolution with
// and without temperature, 116 and 115 the reduced single value with and without, and 112 the
// package. The first part checks showing, the second writing, with the same codes.
TEST(KH168xPage, TheTransmissionTypeIsShownAndWrittenFromTheWidgets)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    const struct {
        const char* value;
        QRadioButton* radio;
        bool box;
        bool diagnosis;
    } shown[] = {
        {"116", ui->radioButtonSingleValueDataReduced, true, true},
        {"113", ui->radioButtonSingleValueHighResolution, true, false},
        {"114", ui->radioButtonSingleValueHighResolution, false, false},
        {"112", ui->radioButtonPackageDataReduced, false, true},
        {"115", ui->radioButtonSingleValueDataReduced, false, true},
    };
    // The order of the cases lets the box and the diagnosis button change in both directions, so a
    // widget that just kept its earlier state would be noticed. The diagnosis is disabled for the
    // two high-resolution types.
    for (const auto& s : shown) {
        f.page->SetDialogParamValue("754", s.value, MapContainerList::Read, "", "", "");
        EXPECT_TRUE(s.radio->isChecked()) << s.value;
        EXPECT_EQ(s.box, ui->checkBoxTransmitTemperature->isChecked()) << s.value;
        EXPECT_EQ(s.diagnosis, ui->pushButtonDiagnosis->isEnabled()) << s.value;
    }
    f.page->applyTransmissionType("112");
    // With the package type shown, the box has no code of its own. It can be switched freely,
    // keeps its state when 112 is shown again and causes no write.
    ui->checkBoxTransmitTemperature->setChecked(true);
    f.restart();
    f.page->applyTransmissionType("112");
    EXPECT_TRUE(ui->checkBoxTransmitTemperature->isChecked()) << "the package type keeps the box";
    // A code that belongs to no button leaves all three unchecked, so the page does not claim a
    // type the sensor does not have.
    f.page->applyTransmissionType("111");
    EXPECT_FALSE(ui->radioButtonPackageDataReduced->isChecked() || ui->radioButtonSingleValueDataReduced->isChecked() ||
                 ui->radioButtonSingleValueHighResolution->isChecked());
    EXPECT_EQ(Strings{}, f.exchange()) << "showing writes nothing";
    f.page->SetDialogParamValue("754", "116", MapContainerList::Read, "", "", "");

    // Reduces the exchange to the values written to 754. The read-back and the dependent reads
    // after it would otherwise have to be repeated in each expectation; 8 is the length of the
    // prefix that is cut off.
    const auto writesOf = [&f]() {
        Strings out;
        for (const std::string& e : f.exchange()) {
            if (e.rfind("Set 754=", 0) == 0)
                out.push_back(e.substr(8));
        }
        return out;
    };
    // The box is still checked from 116, so choosing high resolution gives 113 and not 114. The
    // same combination in reverse applies below, where switching the box under the reduced type
    // changes 115 to 116 and back.
    f.restart();
    ui->radioButtonSingleValueHighResolution->setChecked(true);
    emit ui->radioButtonSingleValueHighResolution->released();
    EXPECT_EQ(Strings{"113"}, writesOf());
    f.page->SetDialogParamValue("754", "115", MapContainerList::Read, "", "", "");
    f.restart();
    ui->checkBoxTransmitTemperature->setChecked(true);
    EXPECT_EQ(Strings{"116"}, writesOf());
    f.page->SetDialogParamValue("754", "116", MapContainerList::Read, "", "", "");
    f.restart();
    ui->checkBoxTransmitTemperature->setChecked(false);
    EXPECT_EQ(Strings{"115"}, writesOf());
    f.page->SetDialogParamValue("754", "112", MapContainerList::Read, "", "", "");
    f.restart();
    ui->checkBoxTransmitTemperature->setChecked(true);
    EXPECT_EQ(Strings{}, writesOf()) << "toggling with the package type writes nothing";
    emit ui->radioButtonPackageDataReduced->released();
    EXPECT_EQ(Strings{"112"}, writesOf());
    // Starts from a state without a checked button. The click signal alone must then write
    // nothing, because no code can be formed from the widgets.
    f.page->applyTransmissionType("111");
    f.restart();
    emit ui->radioButtonPackageDataReduced->released();
    EXPECT_EQ(Strings{}, writesOf()) << "no radio checked: none";
}

// Goes through the ways a diagnosis can end: after five seconds of data, by the user with and
// without data, and by a stop of the acquisition from elsewhere. Time is measured by the samples'
// time stamps and not by a clock, so the test needs no waiting.
TEST(KH168xPage, TheDiagnosisCountsFiveSecondsOfSamples)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    // The text after the slash and the factor n are computed from this rate, so the numbers below
    // hold only if the reading supplied 1000 Hz.
    ASSERT_EQ(1000.0, f.page->state().m_measuringRate);
    sidebartest::TestOutputStream* stream = f.managed->stream;

    f.restart();
    ui->pushButtonDiagnosis->click();
    // The automatic setup and the clearing of the buffers come before the frame description is
    // requested. Old data in the buffers would otherwise enter the count.
    EXPECT_EQ((Strings{"Automatic_Setup", "Clear_Buffers", "Get_TransmittedDataInfo"}), f.sent());
    const auto setup = commandsSince(f.mark);
    EXPECT_EQ(1, setup[0].intOf("CP_AutomaticMode"));
    ASSERT_EQ(1u, f.overlays.size());
    EXPECT_EQ(QString("Diagnosis is running..."), f.overlays[0].text);
    EXPECT_EQ(QString("Diagnosis"), f.overlays[0].info);
    EXPECT_EQ(QString("DialogKH168x"), f.overlays[0].key);
    EXPECT_EQ(3, f.overlays[0].priority);
    EXPECT_EQ(QString("Stop"), f.overlays[0].cancel);
    EXPECT_TRUE(f.overlays[0].accept.isEmpty());
    EXPECT_TRUE(f.page->isDiagnosisRunning());
    EXPECT_EQ(QList<int>{1}, stream->startModes);

    // The 4500th sample is the first at 5000 ms; the rest of the block is
    // not counted, and the stop comes after the block.
    std::vector<double> times;
    // A time stamp of 0 would count as none yet.
    for (int i = 0; i < 4499; ++i)
        times.push_back(1000.0 + i);
    // The first sample is at 1000 ms, so 6000 is exactly 5000 ms later and ends the measurement;
    // it is still counted itself. That makes 4499 + 1 = 4500 samples in 5 s, which is 900 Hz, and
    // n = 1000 / 900 = 1.11. The two samples behind it would change the count if they were
    // included.
    times.push_back(6000.0);
    times.push_back(6001.0);
    times.push_back(6002.0);
    const int stopsBefore = stream->stopCalls;
    f.hidden.clear();
    f.page->writeBuffer(samples(times));
    EXPECT_FALSE(f.page->isDiagnosisRunning());
    EXPECT_EQ(stopsBefore + 1, stream->stopCalls);
    EXPECT_EQ(QString("900 Hz / 1000 Hz"), ui->labelDiagnosisDataRate->text());
    EXPECT_EQ(QString("n = 1.11"), ui->labelReceivedEveryNthFrame->text());
    EXPECT_EQ(QStringList{"1 DialogKH168x Diagnosis"}, f.hidden);

    // Stop after 2500 ms and 2500 samples.
    ui->pushButtonDiagnosis->click();
    // The 2500 samples are spread so that the last one is exactly 2500 ms after the first. The
    // rate is the number of samples over that time, 2500 / 2.5 s = 1000 Hz, and n is 1.00.
    std::vector<double> half;
    for (int i = 0; i < 2500; ++i)
        half.push_back(1000.0 + i * 2500.0 / 2499.0);
    f.page->writeBuffer(samples(half));
    f.page->onInfoWarningCanceled("DialogKH168x", "Diagnosis");
    EXPECT_EQ(QString("1000 Hz / 1000 Hz"), ui->labelDiagnosisDataRate->text());
    EXPECT_EQ(QString("n = 1.00"), ui->labelReceivedEveryNthFrame->text());

    // Stopped before a single block has arrived. There is no time to divide by, so both texts show
    // dashes in place of a number.
    ui->pushButtonDiagnosis->click();
    f.page->onInfoWarningCanceled("DialogKH168x", "Diagnosis");
    EXPECT_EQ(QString("-- Hz / 1000 Hz"), ui->labelDiagnosisDataRate->text());
    EXPECT_EQ(QString("n = --"), ui->labelReceivedEveryNthFrame->text());

    // Stopped elsewhere: ended with what it counted; a later acquisition is
    // neither counted nor stopped here.
    ui->pushButtonDiagnosis->click();
    f.page->writeBuffer(samples({100.0, 600.0, 1100.0}));
    // The acquisition is stopped behind the page's back. The three samples cover 1000 ms, which
    // gives 3 Hz, and the diagnosis has to end by itself.
    stream->stopDAQ();
    EXPECT_FALSE(f.page->isDiagnosisRunning());
    EXPECT_EQ(QString("3 Hz / 1000 Hz"), ui->labelDiagnosisDataRate->text());
    const int stops = stream->stopCalls;
    // These two samples are 6 s apart, enough to end a running measurement. Since none is running,
    // the page must not call stop on an acquisition that somebody else has started.
    f.page->writeBuffer(samples({0.0, 6000.0}));
    EXPECT_EQ(stops, stream->stopCalls);
    EXPECT_EQ(QString("3 Hz / 1000 Hz"), ui->labelDiagnosisDataRate->text());

    // No counter channel: nothing happens.
    describeFrames({{"Distance", "mm"}});
    const size_t overlays = f.overlays.size();
    ui->pushButtonDiagnosis->click();
    EXPECT_EQ(overlays, f.overlays.size());
    EXPECT_FALSE(f.page->isDiagnosisRunning());
}

// A slow sensor must not freeze the window. The timer belongs to the window's thread, so it can
// tick during the sleep only if the command runs on another thread while the page goes on
// processing events.
TEST(KH168xPage, AnswersHeldThreeHundredMillisecondsKeepTheWindowTicking)
{
    PageFixture f;
    std::atomic<int> ticks{0};
    std::atomic<int> ticksDuringHolds{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
    // Builds a handler that sleeps and then answers. Key and answer are copied into it because the
    // parameters end with this call, while the counters are taken by reference and outlive the
    // handlers' use. An empty key means that the command has no answer to set.
    const auto held = [&](const std::string& answerKey, const std::string& answer) {
        return [&, answerKey, answer](FakeNivora::Instance& in) {
            const int before = ticks.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ticksDuringHolds += ticks.load() - before;
            if (!answerKey.empty())
                in.setText(answerKey, answer);
            return 0;
        };
    };
    // Both handlers take the place of the model's, so the write is not stored and the read answers
    // -15 regardless of it. That the box ends at -15 and not at the typed -20 shows that the
    // delayed read-back arrived.
    FakeNivora::onCommand("Set_ConfigParameter", held("", ""));
    FakeNivora::onCommand("Get_ConfigParameter", held("SA_Value", "-15"));
    timer.start(50);
    f.edit(f.ui()->doubleSpinBoxSensorTempLow, -20.0);
    timer.stop();
    // About twelve ticks in 600 ms; two leave room for a loaded machine.
    EXPECT_GE(ticksDuringHolds.load(), 2);
    EXPECT_EQ(-15.0, f.ui()->doubleSpinBoxSensorTempLow->value());
}

// Draws three of the tabs into pictures and checks their geometry. The limit-monitoring tab is
// missing here because it needs data in its plots and is drawn by the simulation tests.
TEST(KH168xPage, TheTabsRenderTheirTextsInsideTheirWidgets)
{
    EnglishTexts english;
    PageFixture f;
    f.page->retranslate();
    const struct {
        DialogKH168xMenuControl::MENU_CLICKED tab;
        const char* name;
    } tabs[] = {{DialogKH168xMenuControl::FIELD_LINEARIZATION, "DialogKH168x_tab0"},
                {DialogKH168xMenuControl::STATUS_BITS, "DialogKH168x_tab2"},
                {DialogKH168xMenuControl::SIGNAL_PROCESSING, "DialogKH168x_tab3"}};
    for (const auto& t : tabs) {
        f.page->onShowSelectedTab(t.tab);
        const QImage image = renderPage(f.page.get(), QSize(1400, 1000), t.name);
        // A sample point near the upper right corner. A white pixel there shows that the page's
        // background covers the whole width and does not end before the edge.
        EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << t.name;
        if (t.tab == DialogKH168xMenuControl::SIGNAL_PROCESSING) {
            // The baud-rate note no longer widens the table's last two
            // columns: the whole table with its note is in the picture.
            QWidget* note = f.ui()->labelCurrentBaudrateText2;
            EXPECT_LE(note->mapTo(f.page.get(), QPoint(note->width(), 0)).x(), f.page->width());
            QWidget* last = f.ui()->labelMaximumDataRateUSB;
            EXPECT_LE(last->mapTo(f.page.get(), QPoint(last->width(), 0)).x(), f.page->width());
            continue;
        }
        // The page fits the window: its scroll areas need no horizontal bar.
        for (QScrollArea* area : f.page->findChildren<QScrollArea*>()) {
            if (area->isVisibleTo(f.page.get()) && area->widget())
                EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
                    << t.name << " " << area->objectName().toStdString();
        }
    }
    f.page->stopDistancePolling();
}

// Every visible label and button of root as wide as its text needs (two
// lines and rich text too) and inside root.
void expectWholeTexts(QWidget* root)
{
    // Visibility is taken relative to root, so the check also works for widgets whose window is
    // not on the screen. Hidden widgets are left out because their geometry may never have been
    // laid out.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        const QString text = label ? label->text() : button ? button->text() : QString();
        // Labels with word wrap are skipped: they may break their text into lines, so their
        // preferred width says nothing about whether the text fits.
        if (!text.isEmpty() && !(label && label->wordWrap()))
            EXPECT_LE(w->sizeHint().width(), w->width())
                << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
        EXPECT_LE(inRoot.right(), root->width()) << w->objectName().toStdString();
    }
}

// The rates tab in the program's style and font, in the room the page gets
// in the window beside the sidebar column: every rate and text whole,
// nothing beyond the page's right edge, no horizontal scroll bar.
TEST(KH168xPage, TheRatesTabFitsTheWindowAtBothWidths)
{
    // Texts, style and font all influence the widths that are measured, so they are loaded before
    // the page is created. The assertions stop the test if one is missing, because measurements in
    // a default style would prove nothing.
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    ProgramFont font;
    PageFixture f;
    f.page->retranslate();
    f.page->onShowSelectedTab(DialogKH168xMenuControl::SIGNAL_PROCESSING);
    Ui_DialogKH168x* ui = f.ui();
    // The longest texts the page sets at run time.
    ui->labelCurrentBaudrateValue->setText(QStringLiteral("12000000 Bd."));
    for (QLabel* rate : {ui->labelMeasuringRateInputValue, ui->labelMeasuringRateAnalogOutputValue,
                         ui->labelMeasuringRateDigitalOutputValue, ui->labelMaxDataRateSorvexValue,
                         ui->labelAnalogMeasrateMax, ui->labelAnalogMeasRate})
        rate->setText(QStringLiteral("80000 Hz"));
    // The page gets the window's width less the sidebar column. Both widths run on the same page,
    // so the second round also shows that the layout grows again after the narrow one.
    for (int window : {1320, 1520}) {
        SCOPED_TRACE(window);
        const QSize size(window - kWindowSidebarWidth, 900);
        // Rendering gives the page its size and lays it out, so it has to come before the geometry
        // below is read.
        const QImage image = renderPage(f.page.get(), size, QStringLiteral("DialogKH168x_rates_%1").arg(window));
        EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2));
        QScrollArea* area = ui->scrollArea;
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "no horizontal scroll bar";
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width());
        expectWholeTexts(f.page.get());
        // The rate column beside the filter section, inside the page.
        const QRect rates(ui->widget_4->mapTo(f.page.get(), QPoint(0, 0)), ui->widget_4->size());
        QWidget* filter = ui->flankpaneFilterConfiguration;
        // The left edge of the rates is compared with the right edge of the filter section, both
        // in the page's coordinates. It fails if the columns overlap or if the layout puts one
        // under the other.
        EXPECT_GE(rates.left(), filter->mapTo(f.page.get(), QPoint(filter->width(), 0)).x());
        EXPECT_LE(rates.right(), f.page->width());
    }
    f.page->hide();
    f.page->stopDistancePolling();
}

// The detector's boxes in the program's style and font, in the room the
// page gets in the window: the window time and the cut-off frequency show
// their whole text, up to the largest value the sensor allows, in each unit,
// and the section still fits the larger window.
TEST(KH168xPage, InTheWindowTheDetectorBoxesShowTheirWholeValue)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    ProgramFont font;
    PageFixture f;
    f.page->retranslate();
    f.page->onShowSelectedTab(DialogKH168xMenuControl::LIMIT_MONITORING);
    Ui_DialogKH168x* ui = f.ui();
    // Whole when the text with the line edit's margins and cursor fits it.
    const auto expectWhole = [](QDoubleSpinBox* box, const char* what) {
        // The number is drawn by the line edit inside the spin box. The box's own width includes
        // the arrows and the frame, so the room for the text has to be measured on that inner
        // widget.
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(nullptr, edit);
        const int needed = edit->fontMetrics().horizontalAdvance(box->text()) + 5;
        EXPECT_LE(needed, edit->contentsRect().width())
            << what << " \"" << box->text().toStdString() << "\" in a box " << box->width() << " px wide";
    };
    // 100 s is the upper limit of 50045 in the table. In milliseconds that is 100000.000, the
    // longest text the box can show, and in minutes 100 / 60 = 1.667.
    f.model.setValue(50045, "100");
    f.page->readConfigParameter(50045, MapContainerList::Read);
    // The range is widened by hand first, since setValue would otherwise cut the number to the
    // limit of 100 that came with the parameter.
    ui->doubleSpinBoxDynamic->setRange(0.0, 99999.999);
    ui->doubleSpinBoxDynamic->setValue(99999.999);
    for (int window : {1320, 1520}) {
        SCOPED_TRACE(window);
        const QSize size(window - kWindowSidebarWidth, 900);
        for (int unit : {1, 0, 2}) {
            ui->comboBoxPeakToPeakUnit->setCurrentIndex(unit);
            renderPage(f.page.get(), size,
                       QStringLiteral("DialogKH168x_detector_%1_%2")
                           .arg(window)
                           .arg(ui->comboBoxPeakToPeakUnit->currentText()));
            ASSERT_TRUE(ui->doubleSpinBoxPeakToPeak->isVisibleTo(f.page.get()));
            EXPECT_EQ(unit == 1   ? QString("100.000")
                      : unit == 0 ? QString("100000.000")
                                  : QString("1.667"),
                      ui->doubleSpinBoxPeakToPeak->text());
            expectWhole(ui->doubleSpinBoxPeakToPeak, "window time");
            expectWhole(ui->doubleSpinBoxDynamic, "cut-off frequency");
        }
        // The wider boxes take no room the section's first row needs: at the
        // larger window the page needs no horizontal scroll bar.
        if (window == 1520) {
            QScrollArea* area = ui->scrollAreaSignalProcessing;
            EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width());
        }
    }
    f.page->hide();
    f.page->stopDistancePolling();
}

// The slider's end of edit arrives while the spin box's write is still under way. It must neither
// be lost nor slip in between that write and its read-back, so the page has to keep it and carry
// it out afterwards.
TEST(KH168xPage, ASliderEditEndedDuringAPendingCallIsWrittenAfterIt)
{
    PageFixture f;
    SliderWrapper* cutoff = nullptr;
    // The wrapper is found through the slider it belongs to, because it is the wrapper's signal
    // and not the slider's that ends an edit.
    for (SliderWrapper* wrapper : f.page->findChildren<SliderWrapper*>()) {
        if (wrapper->slider() == f.ui()->sliderCutoffFrequency)
            cutoff = wrapper;
    }
    ASSERT_NE(nullptr, cutoff);
    // The first write is held until the slider's end of edit has arrived.
    std::atomic<bool> ended{false};
    QObject::connect(cutoff, &SliderWrapper::editingFinished, [&ended]() { ended = true; });
    // The handler queues the signal for the wrapper's thread and then waits until it has been
    // delivered. This works only because the page processes events during a call. The second
    // condition lets the later write for the slider pass without waiting.
    FakeNivora::onCommand("Set_ConfigParameter", [&](FakeNivora::Instance& in) {
        if (in.value("SP_ParameterID").i == 50020 && !ended) {
            QMetaObject::invokeMethod(
                cutoff, [cutoff]() { emit cutoff->editingFinished(); }, Qt::QueuedConnection);
            WaitUntil([&]() { return ended.load(); }, kWaitLimitMs, 5);
        }
        return 0;
    });
    f.edit(f.ui()->doubleSpinBoxSensorTempLow, -20.0);
    ASSERT_TRUE(ended.load());
    // The edit returns as soon as its own exchange is over; the slider's write may follow later
    // from the event loop, so it is awaited and not expected at once.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            const Strings e = f.exchange();
            return std::find(e.begin(), e.end(), "Set 50063=4") != e.end();
        },
        kWaitLimitMs, 5));
    const Strings e = f.exchange();
    ASSERT_GE(e.size(), 3u);
    // Only the first three entries are compared, since the cutoff write brings further reads of
    // its dependants.
    EXPECT_EQ((Strings{"Set 50020=-20", "Get 50020", "Set 50063=4"}), Strings(e.begin(), e.begin() + 3))
        << "the slider's write waits for the spin box's read-back";
}

// Unlike the test that hands blocks to the page directly, this one sends them through the stream,
// so it also shows that stopping from within the handling of a block keeps the following blocks
// away.
TEST(KH168xPage, TheDiagnosisStopsTheStreamAfterTheBlockThatEndedIt)
{
    PageFixture f;
    sidebartest::TestOutputStream* stream = f.managed->stream;
    f.ui()->pushButtonDiagnosis->click();
    ASSERT_TRUE(f.page->isDiagnosisRunning());
    f.hidden.clear();
    const int stops = stream->stopCalls;
    // Blocks as the stream forwards them, time-stamped; the second crosses
    // 5000 ms, the third is never counted.
    stream->queueBlock(samples({1000.0, 2000.0, 3000.0}));
    // The second block holds the sample that ends the measurement: 6000 is 5000 ms after 1000.
    // Counted are 1000, 2000, 3000, 4000 and 6000, five samples in 5 s or 1 Hz, and 6500 is left
    // out although it came in the same block.
    stream->queueBlock(samples({4000.0, 6000.0, 6500.0}));
    stream->queueBlock(samples({7000.0, 8000.0}));
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return !f.page->isDiagnosisRunning();
        },
        kWaitLimitMs, 5));
    EXPECT_EQ(stops + 1, stream->stopCalls);
    EXPECT_EQ(QString("1 Hz / 1000 Hz"), f.ui()->labelDiagnosisDataRate->text()) << "5 samples in 5 s";
    EXPECT_EQ(QStringList{"1 DialogKH168x Diagnosis"}, f.hidden);
    EXPECT_EQ(1, stream->queuedBlockCount()) << "the stream stopped forwarding";
}

namespace {

// The scaling section's ranges: start 2, span 8, 4 .. 20 mA over a nominal
// range 0 .. 10 mm, defaults 4 and 20 mA.
std::vector<ConfigDescriptionModel::Parameter> scalingParameters(bool rangeStartWritable = true)
{
    // The span becomes 8 so that the range from 2 ends at 10, exactly at the end of the nominal
    // range. The stored analog defaults, 3.5 and 19.5 mA, differ from the current 4 and 20, so a
    // reset to them is visible. Leaving out 50062 makes a write of the range start fail.
    auto parameters = khParameters();
    for (auto& p : parameters) {
        if (p.id == 358)
            p.value = "8";
    }
    parameters.push_back({326, "NominalStart", "mm", "float", "-1000", "1000", "4", "0"});
    parameters.push_back({294, "NominalSpan", "mm", "float", "0", "1000", "4", "10"});
    parameters.push_back({50003, "AnalogStartDefault", "mA", "float", "0", "20", "4", "3.5"});
    parameters.push_back({50004, "AnalogEndDefault", "mA", "float", "0", "20", "4", "19.5"});
    if (rangeStartWritable)
        parameters.push_back({50062, "RangeStartSet", "mm", "float", "-1000", "1000", "4", "2"});
    return parameters;
}

}  // namespace

// The output line runs through (2 mm, 4 mA) and (10 mm, 20 mA): slope (20 - 4) / 8 = 2 and offset
// 4 - 2 * 2 = 0, which gives 10 mA at 5 mm. The plot, the labels and the boxes have to agree with
// these numbers.
TEST(KH168xScaling, TheDiagramFollowsTheCachedRanges)
{
    PageFixture f(true, scalingParameters());
    Ui_DialogKH168x* ui = f.ui();
    XJQtLinearizationPlot* plot = ui->xjqtLinearizationPlot;
    f.page->updateAnalogDiagram();
    EXPECT_DOUBLE_EQ(f.page->state().m_analogSlope, 2.0);
    EXPECT_DOUBLE_EQ(f.page->state().m_analogOffset, 0.0);
    EXPECT_DOUBLE_EQ(plot->getMinYAxis(), 0.0);
    EXPECT_DOUBLE_EQ(plot->getMaxYAxis(), 20.0);
    // -100 .. 100 mm placed so that 0 .. 10 mm spans the width.
    EXPECT_DOUBLE_EQ(plot->getX1RelativePosition(), -10.0);
    EXPECT_DOUBLE_EQ(plot->getX2RelativePosition(), 10.0);
    EXPECT_DOUBLE_EQ(plot->getCalibrationX1Value(), 2.0);
    EXPECT_DOUBLE_EQ(plot->getCalibrationY1Value(), 4.0);
    EXPECT_DOUBLE_EQ(plot->getCalibrationX2Value(), 10.0);
    EXPECT_DOUBLE_EQ(plot->getCalibrationY2Value(), 20.0);
    EXPECT_EQ(ui->labelNominalRangeMin->text(), QStringLiteral("0.00mm"));
    EXPECT_EQ(ui->labelNominalRangeMax->text(), QStringLiteral("10.00mm"));
    EXPECT_DOUBLE_EQ(f.page->state().m_analogSlope * 5.0 + f.page->state().m_analogOffset, 10.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeEndDistance->value(), 10.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeDistance->value(), 8.0);
    // The largest span that still fits the nominal range is its end less the measuring start, 10 -
    // 2 = 8.
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeDistance->maximum(), 8.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeAnalog->value(), 16.0);
    EXPECT_EQ(ui->doubleSpinBoxMeasuringRangeAnalog->suffix(), ui->doubleSpinBoxMeasuringEndAnalog->suffix());

    // A falling line.
    f.page->state().m_analogOutputStart = 20.0;
    f.page->state().m_analogOutputEnd = 4.0;
    f.page->updateAnalogDiagram();
    EXPECT_DOUBLE_EQ(f.page->state().m_analogSlope, -2.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeAnalog->value(), -16.0);

    // A span of 0 or an unknown value leaves everything as it was.
    f.page->state().m_measuringRangeSpan = 0.0;
    // A span of 0 would be a division by zero, and an unknown nominal span gives no scale for the
    // plot. The output end is changed to 12 before the second call, so a partial update would show
    // up in the slope or in the second calibration point.
    f.page->updateAnalogDiagram();
    f.page->state().m_measuringRangeSpan = 8.0;
    f.page->state().m_nominalRangeSpan = DialogKH168x::kUnknown;
    f.page->state().m_analogOutputEnd = 12.0;
    f.page->updateAnalogDiagram();
    EXPECT_DOUBLE_EQ(f.page->state().m_analogSlope, -2.0);
    EXPECT_DOUBLE_EQ(plot->getCalibrationY2Value(), 4.0);
    EXPECT_EQ(ui->labelNominalRangeMax->text(), QStringLiteral("10.00mm"));
}

// Start, end and range of a group depend on each other, and each box can be the one edited.
// Changing one in code must settle the others without a chain of corrections that overwrites the
// edited value.
TEST(KH168xScaling, TheGroupsKeepStartEndAndRangeTogether)
{
    PageFixture f(true, scalingParameters());
    Ui_DialogKH168x* ui = f.ui();
    f.page->updateAnalogDiagram();
    struct Case {
        double start, end;
        QDoubleSpinBox* edited;
        double value;
        double startAfter, endAfter, rangeAfter;
    };
    QDoubleSpinBox* start = ui->doubleSpinBoxMeasuringRangeStartDistance;
    QDoubleSpinBox* end = ui->doubleSpinBoxMeasuringRangeEndDistance;
    QDoubleSpinBox* range = ui->doubleSpinBoxMeasuringRangeDistance;
    const Case cases[] = {
        {3, 5, start, 7, 7, 7, 0},  // a start over the end moves the end
        {3, 5, end, 1, 1, 1, 0},    // an end under the start moves the start
        {2, 5, range, 4, 2, 6, 4},  // a range sets the end
        {2, 5, start, 4, 4, 5, 1},
    };
    for (const Case& c : cases) {
        // Each case begins from its own start and end, so that the result does not depend on the
        // case before it. The edit is a plain setValue, because the boxes adjust while typing and
        // not only at the end of the edit.
        f.page->applyDistanceRange(c.start, c.end);
        c.edited->setValue(c.value);
        EXPECT_DOUBLE_EQ(start->value(), c.startAfter) << c.edited->objectName().toStdString() << " " << c.value;
        EXPECT_DOUBLE_EQ(end->value(), c.endAfter) << c.edited->objectName().toStdString() << " " << c.value;
        EXPECT_DOUBLE_EQ(range->value(), c.rangeAfter) << c.edited->objectName().toStdString() << " " << c.value;
        // The upper bound moves with the start: 10 is the nominal end, so a start of 7 leaves room
        // for 3. A bound that stayed behind would let a range reach past the nominal end.
        EXPECT_DOUBLE_EQ(range->maximum(), 10.0 - c.startAfter);
    }
    EXPECT_EQ(range->toolTip(), QStringLiteral("Value range: [0..%1]").arg(10.0 - start->value()));

    // The analog start may pass the end: the range turns negative.
    ui->doubleSpinBoxMeasuringEndAnalog->setValue(12.0);
    // The analog group behaves differently from the distance group on purpose of its falling
    // lines: the end stays at 12 and the range becomes 12 - 15 = -3. Editing the range then moves
    // the end, 15 + 2 = 17.
    ui->doubleSpinBoxMeasuringStartAnalog->setValue(15.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringEndAnalog->value(), 12.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeAnalog->value(), -3.0);
    ui->doubleSpinBoxMeasuringRangeAnalog->setValue(2.0);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringEndAnalog->value(), 17.0);
}

TEST(KH168xScaling, ApplyAndResetWriteTheirParameters)
{
    {
        PageFixture f(true, scalingParameters());
        Ui_DialogKH168x* ui = f.ui();
        f.page->updateAnalogDiagram();
        f.restart();
        ui->doubleSpinBoxMeasuringRangeStartDistance->setValue(1.5);
        ui->doubleSpinBoxMeasuringRangeDistance->setValue(6.0);
        ui->pushButtonApplyDistance->click();
        // The start is written before the span, and the reload through 2004 comes last, so that
        // the reads after it deliver the range the sensor really uses.
        EXPECT_EQ(f.written(), (Writes{{50062, "1.5"}, {50061, "6"}, {2004, "1"}}));
        const Strings exchange = f.exchange();
        EXPECT_NE(std::find(exchange.begin(), exchange.end(), "Get 358"), exchange.end());
        EXPECT_NE(std::find(exchange.begin(), exchange.end(), "Get 390"), exchange.end());

        f.restart();
        ui->pushButtonResetMeasuringRangeAnalog->click();
        // The values come from 50003 and 50004 in the sensor and are not constants of the page.
        // Resetting writes at once, without a click on the apply button.
        EXPECT_EQ(f.written(), (Writes{{50001, "3.5"}, {50002, "19.5"}}));
        // Read back and shown.
        EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringStartAnalog->value(), 3.5);
        EXPECT_DOUBLE_EQ(f.page->state().m_analogOutputEnd, 19.5);

        f.restart();
        ui->doubleSpinBoxMeasuringStartAnalog->setValue(5.0);
        ui->doubleSpinBoxMeasuringEndAnalog->setValue(15.25);
        ui->pushButtonApplyMeasuringRangeAnalog->click();
        EXPECT_EQ(f.written(), (Writes{{50001, "5"}, {50002, "15.25"}}));
    }
    {
        // 50062 refused: no 50061, but 2004 still, and the boxes return to the sensor's range.
        PageFixture f(true, scalingParameters(false));
        Ui_DialogKH168x* ui = f.ui();
        f.page->updateAnalogDiagram();
        f.restart();
        ui->doubleSpinBoxMeasuringRangeStartDistance->setValue(1.5);
        ui->pushButtonApplyDistance->click();
        // Once the start has been refused, a span written alone would combine with the old start
        // into a range nobody chose. The reload still runs, because the boxes have to return from
        // the typed 1.5 to the sensor's 2.
        EXPECT_EQ(f.written(), (Writes{{2004, "1"}}));
        const Strings exchange = f.exchange();
        // The search goes through the attempted commands and not through the accepted writes,
        // since a refused attempt to write 50061 would be missing from the latter.
        EXPECT_EQ(std::count_if(exchange.begin(), exchange.end(),
                                [](const std::string& s) { return s.rfind("Set 50061", 0) == 0; }),
                  0);
        EXPECT_DOUBLE_EQ(ui->doubleSpinBoxMeasuringRangeStartDistance->value(), 2.0);
    }
}

// The rates are derived from the digital rate: times the factor gives the analog output, and times
// the averaging count gives the input. The state is filled by hand on a page that has read
// nothing, so each number can be varied alone.
TEST(KH168xRates, RatesFollowTypeFactorAndAveraging)
{
    PageFixture f(false);
    DialogKH168x& page = *f.page;
    Ui_DialogKH168x* ui = f.ui();
    // The C locale keeps the texts the same on any machine; another one could put a group
    // separator into "80000 Hz".
    page.setLocale(QLocale::c());
    page.state().m_dataOutputMode = 115;
    page.state().m_measuringRate = 1000.0;
    page.state().m_rateFactor = 8;
    page.state().m_blockAveragingEnabledText = QStringLiteral("0x00 0x00");
    page.state().m_blockAveragingCount = 10;
    page.state().m_blockAveragingMax = 100;
    // Averaging is off, so the count of 10 must not matter: 1000 * 8 = 8000 Hz for both the analog
    // output and the input.
    page.updateRates();
    EXPECT_EQ(ui->labelMeasuringRateDigitalOutputValue->text(), QStringLiteral("1000 Hz"));
    EXPECT_EQ(ui->labelMeasuringRateAnalogOutputValue->text(), QStringLiteral("8000 Hz"));
    EXPECT_EQ(ui->labelMeasuringRateInputValue->text(), QStringLiteral("8000 Hz"));
    EXPECT_EQ(ui->labelSampleRateSingleDataReduced->text(), QStringLiteral("1000 Hz"));

    page.state().m_blockAveragingEnabledText = QStringLiteral("0x02 0x00");
    page.updateRates();
    // With averaging on, the input runs at 8000 * 10 = 80000 Hz. Dividing this by the largest
    // count, 100, gives the lowest analog rate of 800 Hz, and the same maximum sets the number of
    // slider steps.
    EXPECT_EQ(ui->labelMeasuringRateInputValue->text(), QStringLiteral("80000 Hz"));
    EXPECT_EQ(ui->labelAnalogMeasrateMax->text(), QStringLiteral("80000 Hz"));
    EXPECT_EQ(ui->labelAnalogMeasrateMin->text(), QStringLiteral("800 Hz"));
    FractionalSlider* slider = page.findChild<FractionalSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->steps(), 100);

    // No averaging maximum (demo mode, no description): steps kept, no minimum.
    page.state().m_blockAveragingMax = 0;
    page.updateRates();
    EXPECT_EQ(slider->steps(), 100);
    EXPECT_EQ(ui->labelAnalogMeasrateMin->text(), QStringLiteral("??? Hz"));
    EXPECT_EQ(ui->labelAnalogMeasrateMax->text(), QStringLiteral("80000 Hz"));

    // High resolution without a factor: no reduced rate.
    page.state().m_dataOutputMode = 113;
    page.state().m_rateFactor = 0;
    // In high resolution the measured rate is the analog rate itself, so it stays 1000 Hz. The
    // reduced rates would need a division by the factor, which is 0 here, and are shown as
    // unknown.
    page.updateRates();
    EXPECT_EQ(ui->labelSampleRateSingleDataReduced->text(), QStringLiteral("??? Hz"));
    EXPECT_EQ(ui->labelSampleRatePackageDataReduced->text(), QStringLiteral("??? Hz"));
    EXPECT_EQ(ui->labelMeasuringRateAnalogOutputValue->text(), QStringLiteral("1000 Hz"));
}

// The factor is the analog rate, 1000 * 8 = 8000 Hz, over the cutoff frequency. With the list
// starting at position 2, index 3 means "1 kHz" and gives 8.0, index 4 "100 Hz" and 80.0, index 2
// "5 kHz" and 1.6. The icon follows the size of the factor.
TEST(KH168xRates, BandwidthFactorUsesTheEntryTheSliderShows)
{
    PageFixture f(false);
    DialogKH168x& page = *f.page;
    Ui_DialogKH168x* ui = f.ui();
    page.state().m_dataOutputMode = 115;
    page.state().m_measuringRate = 1000.0;
    page.state().m_rateFactor = 8;
    // The list starts at position 2: k 3 is the list's second entry.
    page.state().m_cutoffFrequencyTexts =
        QStringList{QStringLiteral("5 kHz"), QStringLiteral("1 kHz"), QStringLiteral("100 Hz"), QStringLiteral("fast")};
    page.state().m_cutoffIndexMin = 2;
    struct Case {
        int k;
        const char* factor;
        const char* icon;
    };
    const Case cases[] = {
        {3, "8.0", ":/icons/Icons-sor-vex_48px_alert_orange.svg"},
        {4, "80.0", ":/icons/Added_Sensor_Green.svg"},
        {2, "1.6", ":/icons/Icons-sor-vex_48px_alert.svg"},
        // Outside the list, or not a number and a unit: unchanged.
        {1, "1.6", ":/icons/Icons-sor-vex_48px_alert.svg"},
        {5, "1.6", ":/icons/Icons-sor-vex_48px_alert.svg"},
        {6, "1.6", ":/icons/Icons-sor-vex_48px_alert.svg"},
    };
    // The order of the cases matters: the last valid one leaves 1.6 and its icon, and the
    // remaining ones must leave both alone. Index 1 lies before the list, 6 behind it, and 5
    // reaches "fast", which has no number.
    for (const Case& c : cases) {
        page.state().m_cutoffIndex = c.k;
        page.updateRates();
        EXPECT_EQ(ui->labelBandWidthFactorValue->text(), QString::fromLatin1(c.factor)) << c.k;
        EXPECT_EQ(ui->pushButtonBandwidthFactorIcon->property("iconPath").toString(), QString::fromLatin1(c.icon))
            << c.k;
    }
}

// The results are rounded to whole numbers before they are compared, since the exact quotient is
// not the point. A third argument of 0 has to give 0 and not a division by zero.
TEST(KH168xRates, TransferableRatePerTelegram)
{
    EXPECT_EQ(QString::number(DialogKH168x::transferableRate(8, 1, 256000), 'f', 0), QStringLiteral("910"));
    EXPECT_EQ(QString::number(DialogKH168x::transferableRate(12, 1, 256000), 'f', 0), QStringLiteral("797"));
    EXPECT_DOUBLE_EQ(DialogKH168x::transferableRate(8, 1, 0), 0.0);
}

TEST(KH168xRates, BalancedPresetIsWrittenAndRecognised)
{
    {
        PageFixture f;
        Ui_DialogKH168x* ui = f.ui();
        // Checking the button is enough to write the preset; no click signal is needed. The filter
        // settings go out before the transmission type, whose code still depends on the
        // temperature box: 116 with it and 115 without.
        ui->radioButtonPresetBalanced->setChecked(true);
        const Writes w = f.written();
        ASSERT_GE(w.size(), 4u);
        EXPECT_EQ(Writes(w.begin(), w.begin() + 3), (Writes{{50063, "1"}, {759, "1"}, {50072, "8"}}));
        EXPECT_EQ(w[3].first, 754);
        EXPECT_EQ(w[3].second, ui->checkBoxTransmitTemperature->isChecked() ? "116" : "115");
        EXPECT_TRUE(ui->radioButtonSingleValueDataReduced->isChecked());
        EXPECT_TRUE(ui->radioButtonPresetBalanced->isChecked());
    }
    {
        // The sensor refuses factor 8: the values read back match no preset.
        auto parameters = khParameters();
        // The minimum of 10 makes the sensor refuse the preset's factor of 8, and the starting
        // value of 20 keeps the row consistent. The page then has to judge by the values read
        // back, so the button just checked gives way to "custom".
        for (auto& p : parameters) {
            if (p.id == 50072)
                p.minimum = "10";
        }
        for (auto& p : parameters) {
            if (p.id == 50072)
                p.value = "20";
        }
        PageFixture f(true, parameters);
        f.ui()->radioButtonPresetBalanced->setChecked(true);
        EXPECT_TRUE(f.ui()->radioButtonPresetCustom->isChecked());
    }
}

// The limit type decides which thresholds take part, the detector type which of its extra boxes
// can be used. Labels and units are checked along with the boxes, because they are enabled one by
// one.
TEST(KH168xLimits, LimitTypeAndDetectorEnableTheirWidgets)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    QWidget* a[] = {ui->labelThresholdA, ui->doubleSpinBoxThresholdA, ui->labelThresholdAUnit};
    QWidget* b[] = {ui->labelThresholdB, ui->doubleSpinBoxThresholdB, ui->labelThresholdBUnit};
    QWidget* h[] = {ui->labelHysteresis, ui->doubleSpinBoxHysteresis, ui->labelHysteresisUnit};
    struct LimitCase {
        const char* value;
        bool a, b, h;
    };
    // Type 2 uses threshold A alone, types 3 and 4 use both, and 0 uses none, not even the
    // hysteresis. The cases alternate so that the B widgets have to be switched off again as well
    // as on.
    for (const LimitCase& c : {LimitCase{"2", true, false, true}, LimitCase{"3", true, true, true},
                               LimitCase{"0", false, false, false}, LimitCase{"4", true, true, true}}) {
        f.model.setValue(50046, c.value);
        f.page->readConfigParameter(50046, MapContainerList::Read);
        EXPECT_EQ(ui->comboBoxLimitType->currentIndex(), QString(c.value).toInt());
        for (QWidget* w : a)
            EXPECT_EQ(w->isEnabled(), c.a) << c.value << " " << w->objectName().toStdString();
        for (QWidget* w : b)
            EXPECT_EQ(w->isEnabled(), c.b) << c.value << " " << w->objectName().toStdString();
        for (QWidget* w : h)
            EXPECT_EQ(w->isEnabled(), c.h) << c.value << " " << w->objectName().toStdString();
    }

    QWidget* peak[] = {ui->doubleSpinBoxPeakToPeak, ui->comboBoxPeakToPeakUnit, ui->labelPeakToPeakUnit};
    QWidget* dynamic[] = {ui->doubleSpinBoxDynamic, ui->labelDynamicUnit};
    f.page->SetDialogParamValue("50043", "2", MapContainerList::Read, QString(), QString(), QString());
    for (QWidget* w : peak)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : dynamic)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(ui->radioButtonPeakToPeak->isChecked());
    // One value above the range, one below it and one that is no number. The radio button keeps
    // its last valid choice while the extra boxes are all disabled, so nothing can be edited for a
    // detector the page does not know.
    for (const char* bad : {"4", "0", "x"}) {
        MessageCapture log;
        f.page->SetDialogParamValue("50043", bad, MapContainerList::Read, QString(), QString(), QString());
        EXPECT_TRUE(log.contains("Found no ui element for parameter 50043")) << bad;
        EXPECT_TRUE(ui->radioButtonPeakToPeak->isChecked()) << bad;
        for (QWidget* w : peak)
            EXPECT_FALSE(w->isEnabled()) << bad << " " << w->objectName().toStdString();
        for (QWidget* w : dynamic)
            EXPECT_FALSE(w->isEnabled()) << bad << " " << w->objectName().toStdString();
    }
}

TEST(KH168xLimits, DurationUnitsAndOutputTypePicture)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    ui->comboBoxDelayTimeUnit->setCurrentIndex(0);
    f.page->readConfigParameter(50050, MapContainerList::Read);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxDelayTime->value(), 500.0);
    ui->comboBoxDelayTimeUnit->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxDelayTime->value(), 0.5);
    // Another box's unit leaves this box alone: a value being typed stays.
    f.page->readConfigParameter(50045, MapContainerList::Read);
    const double peakShown = ui->doubleSpinBoxPeakToPeak->value();
    // The value is set without ending the edit, like a number still being typed. The other unit
    // box must convert its own duration only; refreshing all three from the sensor would throw
    // away the 0.7.
    ui->doubleSpinBoxDelayTime->setValue(0.7);
    ui->comboBoxPeakToPeakUnit->setCurrentIndex(ui->comboBoxPeakToPeakUnit->currentIndex() == 0 ? 1 : 0);
    EXPECT_NE(ui->doubleSpinBoxPeakToPeak->value(), peakShown);
    EXPECT_DOUBLE_EQ(ui->doubleSpinBoxDelayTime->value(), 0.7);
    ui->comboBoxDelayTimeUnit->setCurrentIndex(2);
    f.restart();
    f.edit(ui->doubleSpinBoxDelayTime, 2.0);
    ASSERT_FALSE(f.exchange().empty());
    // Index 2 is minutes, so 2.0 is sent as 120 seconds.
    EXPECT_EQ(f.exchange().front(), "Set 50050=120.000000");

    const auto picture = [](const char* name) {
        return QPixmap(QStringLiteral(":/icons/KH168x/limit-monitoring/%1").arg(QLatin1String(name))).toImage();
    };
    ASSERT_FALSE(picture("Ausgangstyp_PNP_Oeffner.svg").isNull());
    // Makes sure the two pictures can be told apart and exist at all. Otherwise the comparisons
    // below could succeed with two equal or empty images.
    ASSERT_NE(picture("Ausgangstyp_PNP_Oeffner.svg"), picture("Ausgangstyp_Aus.svg"));
    f.model.setValue(50010, "4");
    f.page->readConfigParameter(50010, MapContainerList::Read);
    EXPECT_EQ(ui->labelOutputTypeImage->pixmap().toImage(), picture("Ausgangstyp_PNP_Oeffner.svg"));
    EXPECT_EQ(ui->labelOutputTypeImage->text(), QStringLiteral("max. 100mA"));
    // 7 is beyond the known output types, so the picture of type 4 stays. The following 0 is a
    // valid type with a picture of its own, although it means that the output is off.
    f.page->SetDialogParamValue("50010", "7", MapContainerList::Read, QString(), QString(), QString());
    EXPECT_EQ(ui->labelOutputTypeImage->pixmap().toImage(), picture("Ausgangstyp_PNP_Oeffner.svg"));
    f.model.setValue(50010, "0");
    f.page->readConfigParameter(50010, MapContainerList::Read);
    EXPECT_EQ(ui->labelOutputTypeImage->pixmap().toImage(), picture("Ausgangstyp_Aus.svg"));
}

// The stages build on each other: signal, detector, limit states, time condition, output. A stage
// also runs those after it, and one without a result has to empty the later ones, so that no plot
// shows states from an earlier setting.
TEST(KH168xSimulation, TheRefreshRunsTheChainOnGeneratedData)
{
    // 50044 up to 100 Hz: 1000 samples per second, 10 s.
    PageFixture f;
    DialogKH168x& page = *f.page;
    page.refreshAllValues();
    // 10 s at 1000 samples per second are 10000 steps, and the sample at the end makes it 10001.
    // The last time stamp is 10000 because times are in milliseconds.
    ASSERT_EQ(page.timeValues().size(), 10001u);
    EXPECT_DOUBLE_EQ(page.timeValues().back(), 10000.0);
    EXPECT_EQ(page.detectorValues(), page.signalValues()) << "absolute value detector";
    EXPECT_EQ(page.limitStates().size(), 10001u);
    EXPECT_EQ(page.timeConditionStates().size(), 10001u);
    ASSERT_EQ(page.outputStates().size(), 10001u);
    // NPN normally open inverts the time-condition state.
    for (std::size_t i = 0; i < page.outputStates().size(); i += 997)
        EXPECT_EQ(page.outputStates()[i], 1 - page.timeConditionStates()[i]) << i;
    EXPECT_EQ(f.ui()->labelHigh->text(), QStringLiteral("Open"));
    EXPECT_EQ(f.ui()->labelLow->text(), QStringLiteral("GND"));

    // Output off: empty output with the notice, hidden again by push-pull.
    f.overlays.clear();
    f.model.setValue(50010, "0");
    f.page->readConfigParameter(50010, MapContainerList::Read);
    page.runTimeConditionStage();
    // With the output off there is no level to show, so the list is emptied and the notice put up.
    // Choosing push-pull has to take the notice away when the same stage runs again.
    EXPECT_TRUE(page.outputStates().empty());
    ASSERT_FALSE(f.overlays.empty());
    EXPECT_EQ(f.overlays.back().key, QStringLiteral("OutputTypeOff"));
    EXPECT_EQ(f.overlays.back().text, QStringLiteral("Output disabled!"));
    EXPECT_EQ(f.overlays.back().priority, 1);
    f.hidden.clear();
    f.model.setValue(50010, "5");
    f.page->readConfigParameter(50010, MapContainerList::Read);
    page.runTimeConditionStage();
    EXPECT_TRUE(f.hidden.contains(QStringLiteral("1 OutputTypeOff ")));

    // Limit above: threshold A and its hysteresis line, no B lines; marks.
    Ui_DialogKH168x* ui = f.ui();
    EXPECT_FALSE(ui->xjqtPlotChannelThresholdA->isHidden());
    EXPECT_FALSE(ui->xjqtPlotChannelHysteresisA->isHidden());
    EXPECT_TRUE(ui->xjqtPlotChannelThresholdB->isHidden());
    EXPECT_TRUE(ui->xjqtPlotChannelHysteresisB->isHidden());
    // The generated signal has to cross the limit at least once, otherwise the check for 0 marks
    // further down would say nothing.
    EXPECT_GT(page.state().m_stateChangeCount, 0);

    // Limit type off: no lines, states or marks, nothing later.
    f.model.setValue(50046, "0");
    f.page->readConfigParameter(50046, MapContainerList::Read);
    // Only the limit stage is called, yet the output has to be empty too, since it was computed
    // from limit states that no longer exist.
    page.runLimitStage();
    EXPECT_TRUE(page.limitStates().empty());
    EXPECT_TRUE(page.outputStates().empty());
    EXPECT_EQ(page.state().m_stateChangeCount, 0);
    for (XJQtPlotChannel* line : {ui->xjqtPlotChannelThresholdA, ui->xjqtPlotChannelThresholdB,
                                  ui->xjqtPlotChannelHysteresisA, ui->xjqtPlotChannelHysteresisB})
        EXPECT_TRUE(line->isHidden());
}

TEST(KH168xSimulation, AProtocolWithoutDistanceFallsBackToGeneratedData)
{
    PageFixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("levels.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A readable file with a time column but no distance. The page must not take the voltage
        // as a distance; it clears the path and returns the radio button to generated data, so
        // that the widgets match what is drawn.
        file.write("#Time (ms); Level (V)\n0; 1\n1; 2\n");
    }
    Ui_DialogKH168x* ui = f.ui();
    ui->radioButtonLoadDataFromProtocol->setChecked(true);
    ui->lineEditPathToProtocolFile->setText(path);
    // Loaded directly, because setting the radio button in code does not emit the click signal
    // that would start loading by itself.
    f.page->loadTestData(path);
    EXPECT_EQ(StatusBar::instance()->statusText(),
              QStringLiteral("No distance channel found in protocol. Generating test data instead."));
    EXPECT_TRUE(ui->lineEditPathToProtocolFile->text().isEmpty());
    EXPECT_TRUE(ui->radioButtonGenerateTestData->isChecked());
    EXPECT_EQ(f.page->timeValues().size(), 10001u) << "generated instead";

    // The tab with the generated data drawn, for a look.
    f.page->refreshAllValues();
    f.page->onShowSelectedTab(DialogKH168xMenuControl::LIMIT_MONITORING);
    const QImage image = renderPage(f.page.get(), QSize(1400, 1400), "DialogKH168x_tab1_generated");
    EXPECT_FALSE(image.isNull());
}

TEST(KH168xRates, ACutoffWriteRunsTheFilterFollowUp)
{
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    // Stands for the result of an earlier diagnosis. A new filter setting changes the data rate,
    // so the measured number no longer applies and the page has to replace it with dashes.
    ui->labelDiagnosisDataRate->setText(QStringLiteral("950 Hz / 1000 Hz"));
    f.restart();
    f.page->refreshDependentParameters(50063);
    const Strings names = f.sent();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Strings(names.begin(), names.begin() + 2), (Strings{"Automatic_Setup", "Clear_Buffers"}));
    EXPECT_EQ(commandsSince(f.mark)[0].intOf("CP_AutomaticMode"), 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "Get_ConfigDescription"), names.end()) << "the full read";
    // The factor is read once more after the full reading, as the parameter that depends on the
    // cutoff index. Being last in the exchange, it also shows that the follow-up has ended.
    EXPECT_EQ(f.exchange().back(), "Get 50072");
    EXPECT_EQ(ui->labelDiagnosisDataRate->text(), QStringLiteral("-- Hz / 1000 Hz"));
    EXPECT_EQ(ui->labelReceivedEveryNthFrame->text(), QStringLiteral("n = --"));
}

namespace {

// The page shown on the limit-monitoring tab with generated data drawn.
void showLimitTab(PageFixture& f, const QSize& size)
{
    // The sections are opened and the page is shown before the data is refreshed. The step between
    // drawn samples depends on the width of the plots, which they have only after the layout; in
    // the opposite order it would be computed for a hidden page.
    Ui_DialogKH168x* ui = f.ui();
    for (Flankpane* section : {ui->flankpaneDetectorSettings, ui->flankpaneLimitTypeSettings,
                               ui->flankpaneTimeConditionSettings, ui->flankpaneOutputTypeSettings})
        section->setCollapsed(false, false);
    f.page->onShowSelectedTab(DialogKH168xMenuControl::LIMIT_MONITORING);
    f.page->resize(size);
    f.page->show();
    QCoreApplication::processEvents();
    f.page->refreshAllValues();
    QCoreApplication::processEvents();
    // Painted once: the plots lay out their areas there.
    f.page->grab();
}

QRectF canvasOf(XJQtPlot* plot)
{
    // All curves of these plots are compared in the first coordinate system, whose x axis is time
    // in milliseconds.
    return plot->canvas(XJQtPlot::COSY_0);
}

// Samples per pixel for the input plot's span and width (1000 samples/s);
// the page keeps its step while it stays within 0.7 to 1.5 times this.
double expectedStep(PageFixture& f)
{
    // At 1000 samples per second a millisecond is one sample, so the visible time over the width
    // is already the number of samples per pixel: 10000 ms over 500 pixels is 20. It never goes
    // under 1, since there is nothing finer than a sample to draw.
    return std::max(1.0,
                    canvasOf(f.ui()->xjqtPlotInputSignal).width() / double(f.ui()->xjqtBufferedChannelSignal->width()));
}

void expectStepFits(PageFixture& f)
{
    // The bounds are reciprocals because the ratio is turned round: the step in use is divided by
    // the one expected now. A step of 20 passes for expected values from 14 to 30, the band in
    // which the page does not draw again.
    const double ratio = f.page->state().m_samplesPerPixel / expectedStep(f);
    EXPECT_TRUE(ratio >= 1.0 / 1.5 && ratio <= 1.0 / 0.7)
        << f.page->state().m_samplesPerPixel << " for " << expectedStep(f);
}

}  // namespace

// The four plots show the same time span one below the other, so a change of the x range in one
// has to reach the rest, while the y ranges, which have different units, stay apart. The test
// zooms with real wheel events in order to pass through the plot's own handling.
TEST(KH168xSimulation, ZoomingOnePlotGivesAllFourItsXRangeAndResetFitsAgain)
{
    PageFixture f;
    showLimitTab(f, QSize(1400, 1400));
    Ui_DialogKH168x* ui = f.ui();
    const QVector<XJQtPlot*> plots = f.page->simulationPlots();
    ASSERT_EQ(plots.size(), 4);
    // These values are taken after the page has been shown and drawn, because before that the
    // plots have neither their range nor their width.
    const QRectF inputBefore = canvasOf(ui->xjqtPlotInputSignal);
    const QRectF statesBefore = canvasOf(ui->xjqtPlotTimeConditionSettings);
    const double stepBefore = f.page->state().m_samplesPerPixel;
    const int pointsBefore = ui->xjqtBufferedChannelSignal->data().size();
    ASSERT_GT(stepBefore, 2.0) << "10 s at 1000 samples/s over some hundred pixels";

    // Zoom the limit plot in with the wheel, as a user does.
    XJQtPlot* zoomed = ui->xjqtPlotLimitSettings;
    for (int notch = 0; notch < 4; ++notch) {
        const QPointF at(zoomed->width() / 2.0, zoomed->height() / 2.0);
        QWheelEvent wheel(at, zoomed->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(zoomed, &wheel);
    }
    const QRectF target = canvasOf(zoomed);
    // Stops here if the wheel had no effect. The comparisons of the four ranges would otherwise
    // succeed simply because nothing had changed.
    ASSERT_LT(target.width(), 0.6 * inputBefore.width()) << "the wheel zoomed in";
    for (XJQtPlot* plot : plots) {
        EXPECT_DOUBLE_EQ(canvasOf(plot).left(), target.left()) << plot->objectName().toStdString();
        EXPECT_DOUBLE_EQ(canvasOf(plot).width(), target.width()) << plot->objectName().toStdString();
    }
    // The y ranges stay each plot's own.
    EXPECT_DOUBLE_EQ(canvasOf(ui->xjqtPlotTimeConditionSettings).top(), statesBefore.top());
    EXPECT_DOUBLE_EQ(canvasOf(ui->xjqtPlotTimeConditionSettings).height(), statesBefore.height());
    EXPECT_NE(canvasOf(ui->xjqtPlotInputSignal).height(), statesBefore.height());
    // A finer step, drawn again: more points for the same samples.
    EXPECT_LT(f.page->state().m_samplesPerPixel, 0.7 * stepBefore);
    expectStepFits(f);
    EXPECT_GT(ui->xjqtBufferedChannelSignal->data().size(), pointsBefore);
    renderPage(f.page.get(), QSize(1400, 1400), "DialogKH168x_tab1_zoomed");

    // Reset Scale of the input plot fits it again, and the others follow.
    ui->pushButtonResetScaleDetectorSettings->click();
    // Reset fits the plot to the data, so its range has to contain the whole time from 0 to 10000
    // ms. It may be a little wider, hence the comparisons with less and greater. The other plots
    // take over the fitted range exactly.
    const QRectF fitted = canvasOf(ui->xjqtPlotInputSignal);
    EXPECT_LE(fitted.left(), 0.0);
    EXPECT_GE(fitted.right(), 10000.0);
    for (XJQtPlot* plot : plots) {
        EXPECT_DOUBLE_EQ(canvasOf(plot).left(), fitted.left()) << plot->objectName().toStdString();
        EXPECT_DOUBLE_EQ(canvasOf(plot).width(), fitted.width()) << plot->objectName().toStdString();
    }
    EXPECT_EQ(XJQtPlot::AutoFit, ui->xjqtPlotInputSignal->scalingX(XJQtPlot::COSY_0));
    expectStepFits(f);
}

TEST(KH168xSimulation, AResizeRedrawsWithTheNewStepAndTheWheelDoesNotScrollThePage)
{
    // Loaded before the page is shown, drawn again once the plot has its width.
    PageFixture f;
    Ui_DialogKH168x* ui = f.ui();
    XJQtBufferedChannel* channel = ui->xjqtBufferedChannelSignal;
    // The step was computed while the page was not yet shown and belongs to a provisional width.
    // It has to differ later, which shows that the page draws again when the plot gets its real
    // size.
    const double hiddenStep = f.page->state().m_samplesPerPixel;
    showLimitTab(f, QSize(1400, 700));
    EXPECT_NE(f.page->state().m_samplesPerPixel, hiddenStep);
    expectStepFits(f);

    // A third of the width: a coarser step, fewer points.
    const double wideStep = f.page->state().m_samplesPerPixel;
    const int widePoints = channel->data().size();
    const QSize wide = channel->size();
    // A third of the width makes three times as many samples fall on a pixel, well beyond the
    // factor of 1.5 that the page tolerates. Going back to the old size crosses the lower bound in
    // the same way, so both directions cause a new drawing.
    channel->resize(wide.width() / 3, wide.height());
    EXPECT_GT(f.page->state().m_samplesPerPixel, 1.5 * wideStep);
    expectStepFits(f);
    EXPECT_LT(channel->data().size(), 0.6 * widePoints);
    channel->resize(wide);
    expectStepFits(f);
    EXPECT_GT(channel->data().size(), 0.6 * widePoints);
    renderPage(f.page.get(), QSize(1400, 700), "DialogKH168x_tab1_resized");

    // The page scrolls under the wheel, except over a plot.
    QScrollArea* area = ui->scrollAreaSignalProcessing;
    QWidget* viewport = area->viewport();
    QScrollBar* bar = area->verticalScrollBar();
    // The low height of 700 is chosen so that the contents do not fit. Without room to scroll, the
    // bar would stay at 0 for the wrong reason.
    ASSERT_GT(bar->maximum(), 0) << "contents taller than the page";
    // Sends a notch downwards to the viewport with a position given on the screen. The page has to
    // decide by that position whether a plot lies under the pointer, because the event goes to the
    // viewport in both cases.
    const auto wheelOn = [viewport](QPoint global) {
        const QPointF at = viewport->mapFromGlobal(global);
        QWheelEvent wheel(at, global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &wheel);
    };
    XJQtPlot* plot = ui->xjqtPlotInputSignal;
    bar->setValue(0);
    wheelOn(plot->mapToGlobal(plot->rect().center()));
    EXPECT_EQ(bar->value(), 0) << "over a plot";
    wheelOn(viewport->mapToGlobal(QPoint(2, 2)));
    EXPECT_GT(bar->value(), 0) << "beside the plots";
}

TEST(KH168xSimulation, ATestDataFileIsChosenFromThePage)
{
    PageFixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recording.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#Time (ms); Distance (mm)\n0; 1.5\n1; 2.5\n2; 3.5\n");
    }
    // The page takes this stored folder as the place where its file dialog opens, which is checked
    // with the first question.
    QSettings().setValue(QStringLiteral("CSVControl/FilePath"), folder.path());
    struct Asked {
        QString caption, folder, filter;
    };
    std::vector<Asked> asked;
    QString answer;
    // Takes the place of the real file dialog, which would wait for a user. It notes what it was
    // asked and returns the current content of answer, captured by reference, so the test can go
    // from cancelling to choosing by setting that variable.
    f.page->setOpenFileDialog(
        [&asked, &answer](QWidget*, const QString& caption, const QString& start, const QString& filter) {
            asked.push_back({caption, start, filter});
            return answer;
        });
    Ui_DialogKH168x* ui = f.ui();
    f.page->refreshAllValues();
    ASSERT_EQ(f.page->timeValues().size(), 10001u) << "generated";

    // Cancelled: nothing changes.
    ui->toolButtonOpenFileDialog->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Load Test Data"));
    EXPECT_EQ(asked[0].folder, folder.path());
    EXPECT_EQ(asked[0].filter, QStringLiteral("CSV-Dateien (*.csv)"));
    EXPECT_TRUE(ui->lineEditPathToProtocolFile->text().isEmpty());
    EXPECT_EQ(f.page->timeValues().size(), 10001u);

    // Chosen while generating: the path is kept, the input stays.
    answer = path;
    ui->toolButtonOpenFileDialog->click();
    EXPECT_EQ(ui->lineEditPathToProtocolFile->text(), QDir::toNativeSeparators(path));
    // While data is generated, choosing a file only prepares it. The 10001 generated samples stay
    // until the user switches to the protocol.
    EXPECT_EQ(f.page->timeValues().size(), 10001u);

    // Switching to the protocol loads the stored path without asking.
    ui->radioButtonLoadDataFromProtocol->setChecked(true);
    emit ui->radioButtonLoadDataFromProtocol->released();
    // Still 2 questions: the path kept from before is enough. The three rows of the file then
    // replace the generated data, and the output with its three states shows that the later stages
    // ran on them as well.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(f.page->signalValues(), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(f.page->timeValues(), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(f.page->outputStates().size(), 3u) << "the chain ran";

    // Back to generated data, and to the protocol with no path: the dialog
    // comes, and a file chosen there loads at once.
    ui->radioButtonGenerateTestData->setChecked(true);
    emit ui->radioButtonGenerateTestData->released();
    EXPECT_EQ(f.page->timeValues().size(), 10001u);
    // Clears the kept path in the page's state, so that switching to the protocol has nothing to
    // load and must ask. The dialog's answer is still the file, so it is loaded without another
    // click.
    f.page->state().m_protocolPath.clear();
    ui->radioButtonLoadDataFromProtocol->setChecked(true);
    emit ui->radioButtonLoadDataFromProtocol->released();
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(f.page->signalValues().size(), 3u);
}
