// The inductive-controller setup page on the fake driver with the
// configuration description model: the form, the full read and the
// presets, the selectors' writes (never on showing a value), the output
// type and its confirmation box, the handshakes on the status word scripted
// tick by tick, the gauge, the two-point and zero-point procedures, the
// polling, the menu, answers held by the driver, the QJ4618 path, renders.
#include "InclinationTestSupport.h"

#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "ui_InduSetupDialog.h"

#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QJ4618HttpServer.h"

#include "../../Support/TestWait.h"

#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtradialchart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>

using namespace inclinationtest;
using fixtures::ConfigDescriptionModel;

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// The last field is the value the fake controller starts with. Tests change rows by their index,
// for example row 10 for 32785, and one counts on sixteen rows in ascending order of the number,
// so a new row in the middle shifts both.
std::vector<ConfigDescriptionModel::Parameter> gjpRows()
{
    return {
        {32775, "GroupNumber", "", "uint8", "0", "255", "1", "1"},
        {32776, "Bandwidth", "", "uint16", "1", "100", "1", "2"},
        {32777, "Frequency", "Hz", "uint32", "1000", "25000", "1", "10000"},
        {32778, "Range", "mm", "float", "0", "1000", "1", "2"},
        {32779, "Sensitivity", "", "float", "-2000000", "2000000", "1", "-305000"},
        {32780, "Amplitude", "V", "float", "0", "1", "1", "0.35"},
        {32781, "Slope", "", "float", "-1", "1", "1", "-0.0000262295"},
        {32782, "SensorValue", "", "float", "-1000000", "1000000", "1", "0"},
        {32783, "RawX1", "", "int32", "-10000000", "10000000", "1", "0"},
        {32784, "RawX2", "", "int32", "-10000000", "10000000", "1", "20000"},
        {32785, "AnalogX1", "V", "float", "-100", "100", "1", "0.5"},
        {32786, "AnalogX2", "V", "float", "-100", "100", "1", "4.5"},
        {32787, "PositionX1", "mm", "float", "-1000", "1000", "1", "0"},
        {32788, "PositionX2", "mm", "float", "-1000", "1000", "1", "2"},
        {32803, "StatusWord", "", "uint16", "0", "65535", "1", "1024"},
        {32804, "RawValue", "", "int32", "-10000000", "10000000", "1", "10000"},
    };
}

// Answers "Get_ConfigParameter" for 32803 from a script, one entry a read
// (the last entry stays), everything else from the model.
class StatusScript {
public:
    // Create it after the Fixture, whose constructor resets the fake driver and installs the
    // model's own answers. The handler holds the state through a shared pointer, so it can still
    // answer a page that is destroyed after this object; the model is a bare pointer and has to
    // live as long as commands are sent.
    explicit StatusScript(ConfigDescriptionModel* model) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        FakeNivora::onCommand("Get_ConfigParameter", [state, model](FakeNivora::Instance& in) {
            const int id = in.value("SP_ParameterID").i;
            // Answers may be given on another thread than the test's, so the script is locked
            // while it is read or replaced.
            std::lock_guard<std::mutex> lock(state->mutex);
            if (id == 32803 && !state->words.empty()) {
                in.setText("SA_Value", state->words.front());
                // With {"0", "4", "0"} the first three reads get 0, 4, 0 and later ones 0 again.
                // The script never runs empty by being read.
                if (state->words.size() > 1)
                    state->words.pop_front();
                return 0;
            }
            // A value set for a number goes before the model's. Status reads come here too as long
            // as no words are set.
            const auto found = state->values.find(id);
            in.setText("SA_Value", found != state->values.end() ? found->second : model->valueOf(id));
            return 0;
        });
    }
    // Replaces the whole script, and the next status read gets the first entry. Tests that count
    // ticks set it after load(), since the full read would use up entries of its own.
    void words(std::deque<std::string> words)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->words = std::move(words);
    }
    // Stays in force for later reads of that number, even after the page has written another value
    // to it.
    void value(int id, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->values[id] = text;
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::string> words;
        std::map<int, std::string> values;
    };
    std::shared_ptr<State> m_state;
};

// One page on a freshly reset fake driver. "mark" is the place in the command log from which
// writes() counts; load() and remark() move it forward, so a test sees what its own steps sent.
struct Fixture {
    explicit Fixture(int type = 20043, std::vector<ConfigDescriptionModel::Parameter> rows = gjpRows())
        : model(std::move(rows))
    {
        // The driver is emptied before the model installs its answers, and the page is made last,
        // since it takes the instance and the shared widgets as bare pointers.
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(type);
        page = std::make_unique<InduSetupDialog>(managed.get(), &widgets, nullptr);
        mark = commandMark();
    }
    ~Fixture()
    {
        // The page goes while the test clock and the other members are still in place; the clock
        // is then taken off the shared status bar so that it does not reach into the next test.
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }
    Ui_InduSetupDialog* ui() const { return page->form(); }
    // Resume and the full read the page schedules after it.
    void load()
    {
        page->resume();
        EXPECT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return page->menu()->form()->btnOutputTab->isEnabled();
            },
            kWaitLimitMs, 5));
        mark = commandMark();
    }
    Writes writes() const { return parameterWritesSince(mark); }
    void remark() { mark = commandMark(); }
    QString status() const { return StatusBar::instance()->statusText(); }
    // Counts reads of 32804, the raw value that a measuring tick asks for.
    int rawReadsSince(size_t from) const
    {
        int reads = 0;
        for (const auto& command : commandsSince(from))
            reads += command.name == "Get_ConfigParameter" && command.intOf("SP_ParameterID") == 32804 ? 1 : 0;
        return reads;
    }
    void showPage(InduSetupDialogMenuControl::MENU_CLICKED index) { page->ShowSelectedTab(index); }
    // Runs one measuring step directly, so that a test decides when a raw value is read instead of
    // waiting for the refresh timer.
    void tick() { page->GetRawMeasData(); }

    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model;
    SharedWidgetManager widgets;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<InduSetupDialog> page;
    size_t mark = 0;
};

// Clicks the button of that text in the next modal box, once it is the
// active modal widget.
void answerNextBox(const QString& button)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, button]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == button) {
                // The timer is stopped before the click, so it cannot answer a second box that the
                // click brings up.
                poll->stop();
                poll->deleteLater();
                b->click();
                return;
            }
        }
    });
    poll->start();
}

using Tab = InduSetupDialogMenuControl;

// A neutral message in place of the last one (an empty text is not shown).
void clearStatus()
{
    StatusBar::instance()->setStatusText(QStringLiteral("-"), LogStatus, true);
}

}  // namespace

TEST(InduSetupForm, BuildingNamesTheAutomaticEntryAndStartsOnTheTwoPointPage)
{
    // The form is set up on a bare widget, so what is checked here comes from the form alone,
    // before a page has filled it.
    QWidget page;
    Ui_InduSetupDialog form;
    form.setupUi(&page);
    EXPECT_EQ(QString("InduSetupDialog"), page.objectName());
    EXPECT_EQ(QSize(1070, 636), page.size());
    EXPECT_EQ(2, form.tabSensorParamPages->currentIndex());
    ASSERT_EQ(4, form.tabSensorParamPages->count());
    EXPECT_EQ(form.tabSensorParamPagesPage4, form.tabSensorParamPages->widget(2));
    EXPECT_EQ(QString("$Automatic$"), form.comboAnalogOutType->itemText(0));
    EXPECT_EQ(8, form.comboAnalogOutType->count());
    EXPECT_EQ(QString("0.0 mA .. 10.0 mA"), form.comboAnalogOutType->itemText(7));
    EXPECT_EQ(QString("5000"), form.comboSenFreq->currentText());
    EXPECT_EQ(QString("300 Hz"), form.comboSenBandWidth->currentText());
    EXPECT_EQ(QString("$Displacement2P$"), form.x2TypeTwoPoint->itemText(1));
    for (const char* name : {"verticalLayout_9", "gridLayout_5", "label_AutomaticState", "PercentOutputVal_X1Layout",
                             "PercentZeroPoint_X2Layout", "scrollAreaWidgetContents_7", "btnSendParams_ZeroPoint",
                             "horizontalLayout_35", "radialAnalogOutput", "induJustageZeroPoint"})
        EXPECT_TRUE(page.findChild<QObject*>(name)) << name;
    // Limits and widths of the entry fields: outputs run from 0 to 100, while positions may be
    // negative.
    const struct {
        QDoubleSpinBox* box;
        double minimum, maximum;
        int width;
    } spins[] = {{form.dSpinAnalogValX1, 0, 100, 60},
                 {form.dSpinAnalogValX2, 0, 100, 70},
                 {form.dSpinAnalog_ZeroPointX2, 0, 100, 70},
                 {form.dSpinMillimeterX1, -199, 199.99, 70},
                 {form.dSpinMM_ZeroPointX2, -199, 199.99, 70}};
    for (const auto& s : spins) {
        EXPECT_EQ(s.minimum, s.box->minimum()) << s.box->objectName().toStdString();
        EXPECT_EQ(s.maximum, s.box->maximum()) << s.box->objectName().toStdString();
        EXPECT_EQ(s.width, s.box->minimumWidth()) << s.box->objectName().toStdString();
        EXPECT_EQ(3, s.box->decimals());
    }
    EXPECT_EQ(QString("-100 %"), form.induJustageTwoPoint->getX1Label());
    EXPECT_EQ(QVariant(3), form.radialAnalogOutput->property("showQuadrants"));
}

TEST(InduSetupPage, TheFullReadFillsThePresetsAndShowsValuesWithoutWritingThem)
{
    Fixture f;
    // Reading begins with resume(), not with construction, so a page can be built without traffic
    // to the controller.
    EXPECT_EQ(0, countSince(0, "Get_ConfigParameter")) << "the constructor sends nothing";
    f.load();
    QComboBox* models = f.ui()->comboSensorModel;
    ASSERT_EQ(18, models->count());
    EXPECT_EQ(QString("1:  GUW-4D"), models->itemText(0));
    EXPECT_EQ(QString("127:  user defined GUW"), models->itemText(10));
    EXPECT_EQ(QString("0:  unknown sensor"), models->itemText(17));
    EXPECT_EQ(0, models->currentIndex()) << "group 1";
    ASSERT_EQ(13, f.ui()->comboSenFreq->count());
    EXPECT_EQ(QString("1000"), f.ui()->comboSenFreq->itemText(0));
    EXPECT_EQ(QString("25000"), f.ui()->comboSenFreq->itemText(12));
    // The entry has to match as a whole: a comparison by its beginning would stop at "1000" for
    // the value 10000.
    EXPECT_EQ(QString("10000"), f.ui()->comboSenFreq->currentText()) << "not 1000";
    // The controller counts the bandwidth in tens of hertz, so its value 2 is shown as "20 Hz".
    EXPECT_EQ(QString("20 Hz"), f.ui()->comboSenBandWidth->currentText()) << "not 200 Hz";
    // The amplitude of 0.35 V is shown in millivolts.
    EXPECT_EQ(QString("350"), f.ui()->comboSenAmpl->currentText());
    EXPECT_EQ(0, countSince(0, "Set_ConfigParameter")) << "showing a value never writes it";
    EXPECT_TRUE(f.page->menu()->form()->btnAdjustTabMain->isEnabled());
    EXPECT_TRUE(f.page->menu()->form()->btnOutputTab->isEnabled());
    EXPECT_TRUE(f.page->sendOnChange());
    EXPECT_EQ(QString("-305000"), f.page->currentSensor().sensitivity);
    EXPECT_EQ(18, f.page->presets().size());
    // The preset keeps its blank and its ".0", whereas the value read from the controller is the
    // bare "-305000".
    EXPECT_EQ(QString(" GUW-4D"), f.page->presets().front().model) << "the blank after the ';' stays";
    EXPECT_EQ(QString(" -305000.0"), f.page->presets().front().sensitivity);

    // The full read asks for every parameter in ascending order.
    f.page->ReadZKBUSConfigDescriptionBlocks();
    std::vector<int> ids;
    for (const auto& command : commandsSince(f.mark))
        if (command.name == "Get_ConfigParameter")
            ids.push_back(command.intOf("SP_ParameterID"));
    // The sixteen rows of the description are compared from the end of the list, so reads that
    // came before the full one do not disturb the check.
    const std::vector<int> tail(ids.end() - 16, ids.end());
    EXPECT_TRUE(std::is_sorted(tail.begin(), tail.end()));
    EXPECT_EQ(32775, tail.front());
    EXPECT_EQ(32804, tail.back());

    // A read value that matches no entry leaves the selection.
    f.page->storeParameterValue(32776, "7");
    EXPECT_EQ(QString("20 Hz"), f.ui()->comboSenBandWidth->currentText());
    f.page->storeParameterValue(32776, "30");
    EXPECT_EQ(QString("300 Hz"), f.ui()->comboSenBandWidth->currentText());
    f.page->storeParameterValue(32804, "77");
    // An empty answer does not overwrite the group number that was read before.
    f.page->storeParameterValue(32775, "");
    EXPECT_EQ(QString("1"), f.page->currentSensor().groupNumber);
    EXPECT_EQ(0, countSince(0, "Set_ConfigParameter"));
}

TEST(InduSetupPage, AFailedDescriptionReadDisablesTheMenuAndSendsNothingLater)
{
    // Without rows the description read fails. The page then stops sending on a change, so the
    // selection made below must not reach the controller.
    Fixture f(20043, {});
    f.page->resume();
    f.page->ReadZKBUSConfigDescriptionBlocks();
    EXPECT_EQ(QString("$ReadingParamsFailed$"), f.status());
    EXPECT_FALSE(f.page->menu()->form()->btnAdjustTabMain->isEnabled());
    EXPECT_FALSE(f.page->sendOnChange());
    f.remark();
    f.ui()->comboSenBandWidth->setCurrentIndex(3);
    EXPECT_TRUE(f.writes().empty());
}

TEST(InduSetupPage, ChoosingAModelSendsOnlyItsGroupNumber)
{
    Fixture f;
    f.load();
    // Entry 10 is group 127, the user-defined sensor, for which frequency and amplitude stay open
    // for editing. Entry 1, a fixed model, locks both.
    f.ui()->comboSensorModel->setCurrentIndex(10);
    const auto sent = commandsSince(f.mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ("Set_ConfigParameter", sent[0].name);
    EXPECT_EQ(32775, sent[0].intOf("SP_ParameterID"));
    EXPECT_EQ("127", sent[0].textOf("SP_Value"));
    // After the write the page reads the description again, so the other values are fetched from
    // the controller and not written by the page.
    EXPECT_EQ("Get_ConfigDescription", sent[1].name);
    EXPECT_EQ((Writes{{"32775", "127"}}), f.writes());
    EXPECT_TRUE(f.ui()->comboSenFreq->isEnabled());
    EXPECT_TRUE(f.ui()->comboSenAmpl->isEnabled());
    f.ui()->comboSensorModel->setCurrentIndex(1);
    EXPECT_EQ(QString("2:  GUW-1D"), f.ui()->comboSensorModel->currentText());
    EXPECT_FALSE(f.ui()->comboSenFreq->isEnabled());
    EXPECT_FALSE(f.ui()->comboSenAmpl->isEnabled());
}

TEST(InduSetupPage, AmplitudeFrequencyAndBandwidthGoOutInTheControllersUnits)
{
    Fixture f;
    f.load();
    // Amplitudes are divided by 1000 and written with fifteen decimals, bandwidths divided by 10,
    // and frequencies sent as they stand: "75" becomes 0.075 and "50 Hz" becomes 5.
    const struct {
        QComboBox* combo;
        const char* entry;
        Writes expected;
    } cases[] = {
        {f.ui()->comboSenAmpl, "550", {{"32780", "0.550000000000000"}}},
        {f.ui()->comboSenAmpl, "75", {{"32780", "0.075000000000000"}}},
        {f.ui()->comboSenBandWidth, "20 Hz", {{"32776", "2"}}},
        {f.ui()->comboSenBandWidth, "50 Hz", {{"32776", "5"}}},
        {f.ui()->comboSenFreq, "21000", {{"32777", "21000"}}},
    };
    for (const auto& c : cases) {
        // From another entry, so that the choice is a change.
        {
            // The signals are blocked so that moving to another entry writes nothing itself.
            // Without that move, choosing an entry already selected would emit no change and no
            // write.
            const QSignalBlocker blocker(c.combo);
            c.combo->setCurrentIndex(c.combo->findText(c.entry) == 0 ? 1 : 0);
        }
        f.remark();
        c.combo->setCurrentIndex(c.combo->findText(c.entry));
        EXPECT_EQ(c.expected, f.writes()) << c.entry;
    }
}

TEST(InduSetupPage, ParsingTheStatusWordAndTheExportFilter)
{
    // Hexadecimal is recognised by its prefix in either case, and 0x8802 is 34818 in decimal. Text
    // that is no number counts as 0.
    const struct {
        const char* text;
        int value;
    } words[] = {{"0X8802", 34818}, {"0x0400", 1024}, {"34818", 34818}, {"", 0}, {"junk", 0}};
    for (const auto& w : words)
        EXPECT_EQ(w.value, InduSetupDialog::parseParameterInt(w.text)) << w.text;
    Fixture f;
    // The number is compared without its surrounding blanks. The slope 32781 and the raw value
    // 32804 are left out of an export, as is an entry without a number.
    const struct {
        const char* id;
        bool exported;
    } ids[] = {{" 32775 ", true}, {"32803", true}, {"32788", true}, {"32781", false}, {"32804", false}, {"", false}};
    for (const auto& id : ids) {
        ConfigDescriptionEntry entry;
        entry.fields[0] = id.id;
        EXPECT_EQ(id.exported, f.page->exportsParameter(entry)) << id.id;
    }
    EXPECT_TRUE(f.page->canReset());
}

TEST(InduSetupPage, TheOutputTypeIsWrittenIntoTheStatusWordAfterConfirmation)
{
    // In hexadecimal the words sent are 0x8802, 0x0302 and 0x2302. The automatic case keeps the
    // 0x0300 it finds in the word and adds 0x2000. The three share the bit 0x0002, the one
    // requestAnalogDetection() sends on its own.
    const struct {
        const char* name;
        const char* word;
        int index;
        const char* answer;
        Writes expected;
    } cases[] = {
        {"current 4-20 mA", "0", 5, "$Yes$", {{"32803", "34818"}}},
        {"voltage 0-5 V", "0", 3, "$Yes$", {{"32803", "770"}}},
        {"automatic over 0x0300", "768", 0, "$Yes$", {{"32803", "8962"}}},
        {"declined", "0", 5, "$No$", {}},
    };
    for (const auto& c : cases) {
        Fixture f;
        StatusScript script(&f.model);
        // A single entry answers each status read, so the word found before the write is this one
        // and not the model's 1024.
        script.words({c.word});
        f.load();
        const int confirmed = f.ui()->comboAnalogOutType->currentIndex();
        f.remark();
        // Armed first, because the selection below opens the box and does not return until it is
        // answered.
        answerNextBox(c.answer);
        f.ui()->comboAnalogOutType->setCurrentIndex(c.index);
        EXPECT_EQ(c.expected, f.writes()) << c.name;
        if (c.expected.empty())
            EXPECT_EQ(confirmed, f.ui()->comboAnalogOutType->currentIndex()) << "the selection is restored";
    }
}

TEST(InduSetupPage, AReadStatusWordSelectsTheOutputType)
{
    Fixture f;
    f.load();
    f.page->show();
    // 34818 is 0x8802; the output type is the 0x0800 in it, found again in the code below.
    f.page->storeParameterValue(32803, "34818");
    EXPECT_EQ(5, f.ui()->comboAnalogOutType->currentIndex());
    EXPECT_EQ(0x0800u, f.page->currentAnalogOutType().code);
    EXPECT_TRUE(f.ui()->label_AutomaticState->isHidden());
    // 8962 is 0x2302. The bit 0x2000 selects the automatic entry, and the range that is in force
    // appears in the label beside it.
    f.page->storeParameterValue(32803, "8962");
    EXPECT_EQ(0, f.ui()->comboAnalogOutType->currentIndex());
    EXPECT_TRUE(f.ui()->label_AutomaticState->isHidden() == false);
    EXPECT_EQ(QString("  2.0 V .. 10.0 V"), f.ui()->label_AutomaticState->text());
    EXPECT_EQ(QString("Auto"), f.ui()->btnAutoDetectAnalog->text());
    EXPECT_TRUE(f.ui()->btnAutoDetectAnalog->isHidden() == false);
    EXPECT_EQ(0, countSince(0, "Set_ConfigParameter"));
}

TEST(InduSetupPage, SensorTypeDetectionFollowsTheStatusWordTickByTick)
{
    // The first word of each script is used up by the click, which reads the status before it sets
    // the bit 0x04. The others go to the ticks, three for "detected" and two for "nothing found".
    const struct {
        const char* name;
        std::deque<std::string> words;
        const char* group;
        QString last;
        int type;
    } cases[] = {
        {"detected", {"0", "4", "4", "0"}, "5", "$AutodetectionOk$", 1},
        {"nothing found", {"0", "4", "0"}, "0", "$AutodetectionFailed$", 2},
    };
    for (const auto& c : cases) {
        Fixture f;
        StatusScript script(&f.model);
        f.load();
        script.words(c.words);
        f.ui()->btnDetectSensor->click();
        EXPECT_EQ((Writes{{"32803", "4"}}), f.writes()) << c.name;
        EXPECT_TRUE(f.page->statusTimer()->isActive());
        // Set only after the click: the group number read at the end decides the outcome, 5 for a
        // detected sensor and 0 for none.
        script.value(32775, c.group);
        MessageCapture log;
        int detectionShown = 0;
        for (size_t tick = 1; tick < c.words.size(); ++tick) {
            f.page->GetStatusParameterData();
            // The bit may stay set over several ticks, but the message may appear once. The status
            // is cleared between ticks so that a repeated message would be counted again; the last
            // tick is left alone for the final text.
            detectionShown += f.status() == "$SensortypeDetection$" ? 1 : 0;
            if (tick + 1 < c.words.size())
                clearStatus();
        }
        EXPECT_EQ(1, detectionShown) << c.name;
        EXPECT_EQ(c.last, f.status()) << c.name;
        EXPECT_EQ(c.type, StatusBar::instance()->currentMessageType()) << c.name;
        EXPECT_FALSE(f.page->statusTimer()->isActive()) << c.name;
        EXPECT_EQ(0, f.page->pendingRequests());
    }

    // The device never shows the bit: the first tick stops silently.
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    // The bit stays 0 although it was requested. The tick then ends the waiting without a result,
    // so the neutral "-" is still shown.
    script.words({"0"});
    f.ui()->btnDetectSensor->click();
    clearStatus();
    f.page->GetStatusParameterData();
    EXPECT_FALSE(f.page->statusTimer()->isActive());
    EXPECT_EQ(QString("-"), f.status());
}

TEST(InduSetupPage, AnalogDetectionAndFactoryRestoreReportTheirEnd)
{
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    // The click's counterpart here reads the first 0 and writes 2. Two ticks see the bit still
    // set, and the third sees it gone and reports success.
    script.words({"0", "2", "2", "0"});
    f.page->requestAnalogDetection();
    EXPECT_EQ((Writes{{"32803", "2"}}), f.writes());
    for (int tick = 0; tick < 2; ++tick) {
        // Unlike the sensor detection, this one shows its message again at each tick, so it has to
        // come back after being cleared.
        clearStatus();
        f.page->GetStatusParameterData();
        EXPECT_EQ(QString("$AnalogDetection$"), f.status()) << tick;
    }
    f.page->GetStatusParameterData();
    EXPECT_EQ(QString("$AnalogDetectionOk$"), f.status());
    EXPECT_FALSE(f.page->statusTimer()->isActive());

    // The word still shows the bit of a sensor detection, which the restore must not wait for.
    script.words({"4"});
    f.page->doReset();
    EXPECT_EQ(QString("$RestoreFactory$"), f.status());
    EXPECT_EQ(0x10, f.page->pendingRequests()) << "a restore replaces every pending bit";
    f.page->GetStatusParameterData();
    EXPECT_EQ(QString("$RestoredFactory$"), f.status()) << "on the first tick, whatever the device says";
}

TEST(InduSetupPage, ARefusedRequestSetsNoPendingBitAndReportsNoSuccess)
{
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    script.words({"0"});
    // From here on the controller refuses each write with an error. The four rounds go through the
    // four ways to a status write: analog detection, factory restore, sensor detection and the
    // choice of an output type.
    FakeNivora::onCommand("Set_ConfigParameter",
                          [](FakeNivora::Instance& in) { return in.fail(-4, "Value out of range"); });
    for (int request = 0; request < 4; ++request) {
        clearStatus();
        if (request == 0)
            f.page->requestAnalogDetection();
        else if (request == 1)
            f.page->RestoreFactoryDefaults();
        else if (request == 2)
            f.page->AutodetectSensorType();
        else {
            answerNextBox("$Yes$");
            f.ui()->comboAnalogOutType->setCurrentIndex(5);
        }
        // The bit may be marked pending only after the write has succeeded. Otherwise the timer
        // would start and a later tick could report the end of something that never began.
        EXPECT_EQ(0, f.page->pendingRequests()) << request;
        EXPECT_FALSE(f.page->statusTimer()->isActive()) << request;
        EXPECT_EQ(QString("$WriteStatusWordFailed$"), f.status()) << request;
        EXPECT_EQ(3, StatusBar::instance()->currentMessageType());
    }
    EXPECT_EQ(4, f.ui()->comboAnalogOutType->currentIndex()) << "the read-back shows the type that stays";
}

// The page's write line names the page, only for a write the controller
// refused, with the value as sent and the driver's reason.
TEST(InduSetupPage, OnlyARefusedWriteIsLoggedWithItsValueAndReason)
{
    // The refusal is logged at information level, so the category is switched on for this test;
    // the empty rules at the end undo it.
    QLoggingCategory::setFilterRules(QStringLiteral("Sorvex.Configuration.info=true"));
    Fixture f;
    f.load();
    const QString line = QStringLiteral(
        "Sorvex.Configuration: InduSetupDialog::WriteValueStringByParamID 32780 \"0.550000000000000\" \"");
    // The accepted round comes first and must leave no line, the refused round exactly one.
    for (const bool refused : {false, true}) {
        if (refused) {
            FakeNivora::onCommand("Set_ConfigParameter",
                                  [](FakeNivora::Instance& in) { return in.fail(-4, "Value out of range"); });
        }
        {
            // Back to the first entry without a write, so that choosing 550 is a change in both
            // rounds.
            const QSignalBlocker blocker(f.ui()->comboSenAmpl);
            f.ui()->comboSenAmpl->setCurrentIndex(0);
        }
        MessageCapture log;
        f.ui()->comboSenAmpl->setCurrentIndex(f.ui()->comboSenAmpl->findText("550"));
        const QStringList lines = log.messages().filter(line);
        ASSERT_EQ(refused ? 1 : 0, lines.size()) << log.messages().join('\n').toStdString();
        if (refused) {
            EXPECT_TRUE(lines.front().endsWith("Value out of range\"")) << lines.front().toStdString();
        }
        EXPECT_FALSE(log.contains("sendCommand(Set_ConfigParameter")) << "the kit's own line is not the page's";
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST(InduSetupPage, TheGaugeScalesToTheOutputTypeAndFollowsTheLine)
{
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    XJQtRadialChart* gauge = f.ui()->radialAnalogOutput;
    f.showPage(Tab::OUTPUT);
    f.page->show();
    f.tick();
    // The output type runs from 0.5 V to 4.5 V. The scale adds a tenth of that span, 0.4 V, at
    // both ends, which gives 0.1 to 4.9 with the middle at 2.5.
    EXPECT_NEAR(0.1, gauge->getMinValue(), 1e-6);
    EXPECT_NEAR(4.9, gauge->getMaxValue(), 1e-6);
    EXPECT_NEAR(2.5, gauge->getStartOrigin(), 1e-6);
    EXPECT_EQ(-90.0, gauge->getStartAngle());
    EXPECT_EQ(90.0, gauge->getEndAngle());
    EXPECT_EQ(12, gauge->getTickCount());
    EXPECT_EQ(QString("V"), gauge->getUnit());
    // Raw 10000 lies halfway between the points 0 and 20000, so the output is 0.5 + 0.5 * 4 = 2.5
    // V.
    EXPECT_NEAR(2.5, gauge->getValue(), 1e-6) << "raw 10000 between 0 and 20000";
    f.page->storeParameterValue(32784, "5000");
    f.tick();
    // With the second point at 5000 the two are too close to draw a line through. The value falls
    // to -1 and is held at -0.3, which is 0.4 V below the start of the scale.
    EXPECT_NEAR(-0.3, gauge->getValue(), 1e-6) << "too few counts between the points: -1, limited";
}

TEST(InduSetupPage, TwoPointAcceptanceFollowsDistanceOutputsAndRange)
{
    // Point one is taken at raw 0 and 0.5 V. The raw distance of 60000 is refused and 70000
    // accepted; an output of 1.0 is too near to 0.5; and above the range's end of 4.5 V an excess
    // of 0.15 passes while 0.25 does not.
    const struct {
        const char* name;
        const char* raw;
        double x2Output;
        bool acceptable;
    } cases[] = {
        {"far enough", "70000", 4.5, true},         {"too close", "60000", 4.5, false},
        {"outputs 0.5 apart", "70000", 1.0, false}, {"above the margin", "70000", 4.75, false},
        {"inside the margin", "70000", 4.65, true},
    };
    for (const auto& c : cases) {
        // A new page for each case, since accepting the first point changes the state of the
        // procedure.
        Fixture f;
        StatusScript script(&f.model);
        f.load();
        f.page->show();
        f.showPage(Tab::TWO_POINT);
        // The raw value is fixed before the start, so the first point is taken at 0 and the
        // distances in the table are the raw values themselves.
        script.value(32804, "0");
        f.ui()->btnStartTwoPtAdjust->click();
        edit(f.ui()->dSpinAnalogValX1, 0.5);
        f.tick();
        // Stops the test if point one cannot be accepted, because the check of point two would
        // then say nothing.
        ASSERT_TRUE(f.ui()->btnAcceptPosX1->isEnabled()) << c.name;
        f.ui()->btnAcceptPosX1->click();
        edit(f.ui()->dSpinAnalogValX2, c.x2Output);
        script.value(32804, c.raw);
        // The lock's delayed disabling passes first.
        QTest::qWait(60);
        f.tick();
        EXPECT_EQ(c.acceptable, f.ui()->btnAcceptPosX2->isEnabled()) << c.name;
    }
}

TEST(InduSetupPage, AcceptingX2WritesPointTwoThenBothPoints)
{
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    f.page->show();
    f.showPage(Tab::TWO_POINT);
    script.value(32804, "0");
    f.ui()->btnStartTwoPtAdjust->click();
    EXPECT_EQ(QString("Abort"), f.ui()->groupBox_Start_Abort_Two->title());
    edit(f.ui()->dSpinMillimeterX1, 2.0);
    f.tick();
    f.ui()->btnAcceptPosX1->click();
    script.value(32804, "70000");
    // Entry 1 means a displacement: the 3.0 entered for point two counts from point one at 2.0 mm,
    // so the position written is 5 mm.
    f.ui()->x2TypeTwoPoint->setCurrentIndex(1);
    edit(f.ui()->dSpinMillimeterX2, 3.0);
    edit(f.ui()->dSpinAnalogValX2, 4.5);
    QTest::qWait(60);
    f.tick();
    ASSERT_TRUE(f.ui()->btnAcceptPosX2->isEnabled());
    // Drops what starting and accepting point one may have sent; the list below begins with the
    // click on point two.
    f.remark();
    f.ui()->btnAcceptPosX2->click();
    std::vector<std::string> ids;
    for (const auto& write : f.writes())
        ids.push_back(write.first);
    // Each point goes out as raw value, position, output. Point two is written first, then point
    // one, then point two once more, nine writes in this order.
    EXPECT_EQ((Strings{"32784", "32788", "32786", "32783", "32787", "32785", "32784", "32788", "32786"}), ids);
    EXPECT_EQ((std::pair<std::string, std::string>("32788", "5")), f.writes()[1]) << "2.0 mm plus 3.0 mm";
    EXPECT_EQ("70000", f.writes()[0].second);
    // Ending the procedure sets a plain "Start", while retranslate() further down puts the
    // translation key there.
    EXPECT_EQ(QString("Start"), f.ui()->groupBox_Start_Abort_Two->title());
    EXPECT_FALSE(f.page->adjustment().stepX1Active || f.page->adjustment().stepX2Active);
    f.page->retranslate();
    EXPECT_EQ(QString("$Start$"), f.ui()->groupBox_Start_Abort_Two->title());
}

TEST(InduSetupPage, ACancelledZeroPointScanGivesThePointBackWithItsDecimals)
{
    auto rows = gjpRows();
    // The rows are addressed by position, and the values have decimals that a restore through
    // rounded numbers would lose.
    rows[10].value = "4.5";   // 32785
    rows[12].value = "1.25";  // 32787
    rows[8].value = "1500";   // 32783
    Fixture f(20043, rows);
    f.load();
    f.page->show();
    f.showPage(Tab::ZERO_POINT);
    EXPECT_EQ(4.5, f.ui()->dSpinAnalog_ZeroPointX0->value());
    EXPECT_EQ(1.25, f.ui()->dSpinMM_ZeroPointX0->value());
    f.ui()->btnStartZeroPointAdjustment->click();
    // The same button starts and cancels, so the second click ends the scan.
    f.ui()->btnStartZeroPointAdjustment->click();
    const Writes writes = f.writes();
    ASSERT_GE(writes.size(), 3u);
    // The last three writes give back raw value, position and output, each in the text that was
    // read. Other writes may come before them, so the check looks at the end of the list.
    EXPECT_EQ((Writes{{"32783", "1500"}, {"32787", "1.25"}, {"32785", "4.5"}}), Writes(writes.end() - 3, writes.end()));
}

TEST(InduSetupPage, ZeroPointX0IsAcceptedOnlyNearZeroAndNeverWithoutASensitivity)
{
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    f.page->show();
    f.showPage(Tab::ZERO_POINT);
    f.ui()->btnStartZeroPointAdjustment->click();
    // Measured against the sensitivity of 305000, 30000 is about 9.8 % and accepted, and 31000
    // about 10.2 % and refused. The sign makes no difference.
    const struct {
        const char* raw;
        bool acceptable;
    } positions[] = {{"30000", true}, {"31000", false}, {"-30000", true}, {"-40000", false}};
    for (const auto& p : positions) {
        script.value(32804, p.raw);
        QTest::qWait(60);
        f.tick();
        EXPECT_EQ(p.acceptable, f.ui()->btnAccept_ZeroPointX0->isEnabled()) << p.raw;
    }

    // Sensitivity not read: the displays stay and X0 cannot be taken.
    script.value(32804, "0");
    f.tick();
    const double percent = f.ui()->xjqtNumberLabel_3->getValue();
    const double currentX = f.ui()->induJustageZeroPoint->getCurrentX();
    // Zero stands for a sensitivity that is not known. A percentage cannot be formed from it, so
    // the displays keep the values of the last tick although the raw value jumps to 50000.
    f.page->storeParameterValue(32779, "0");
    script.value(32804, "50000");
    f.tick();
    EXPECT_FALSE(f.ui()->btnAccept_ZeroPointX0->isEnabled());
    EXPECT_EQ(percent, f.ui()->xjqtNumberLabel_3->getValue());
    EXPECT_EQ(currentX, f.ui()->induJustageZeroPoint->getCurrentX());
    f.remark();
    // Called directly, past the disabled button: the method itself has to refuse, write nothing
    // and leave the step open.
    f.page->MemorizeZeroRawValX0();
    EXPECT_TRUE(f.writes().empty());
    EXPECT_TRUE(f.page->adjustment().stepX1Active);
}

TEST(InduSetupPage, RawValuesArePolledOnlyOffTheGeneralPage)
{
    Fixture f;
    f.load();
    f.page->show();
    // Showing the page starts the timer and hiding it stops it, so a page out of sight does not
    // read from the controller.
    ASSERT_TRUE(f.page->refreshTimer()->isActive());
    EXPECT_EQ(50, f.page->refreshTimer()->interval());
    const size_t start = commandMark();
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(f.page->refreshTimer(), "timeout");
    EXPECT_EQ(0, f.rawReadsSince(start)) << "general page";
    f.showPage(Tab::OUTPUT);
    const size_t output = commandMark();
    for (int i = 0; i < 5; ++i)
        QMetaObject::invokeMethod(f.page->refreshTimer(), "timeout");
    EXPECT_EQ(5, f.rawReadsSince(output)) << "one read a tick";
    f.page->hide();
    EXPECT_FALSE(f.page->refreshTimer()->isActive());
}

TEST(InduSetupPage, TheMenuSwitchesThePagesAndTheRYKOpensOnTheOutput)
{
    Fixture f;
    f.load();
    InduSetupDialogMenuControl* menu = f.page->menu();
    ASSERT_TRUE(menu);
    // The menu's numbers are those of the stacked pages: 0 general, 1 output, 2 two-point, 3
    // zero-point.
    menu->form()->btnAdjustTabMain->click();
    EXPECT_EQ(2, f.page->shownPage());
    EXPECT_EQ(2, f.ui()->tabSensorParamPages->currentIndex());
    menu->form()->btnAdjustmentTab_ZeroPt->click();
    EXPECT_EQ(3, f.ui()->tabSensorParamPages->currentIndex());
    // Leaving during a capture step cancels the procedure first.
    f.ui()->btnStartZeroPointAdjustment->click();
    menu->form()->btnOutputTab->click();
    EXPECT_FALSE(f.page->adjustment().stepX1Active);
    EXPECT_EQ(1, f.page->shownPage());
    MessageCapture log;
    // A number outside the four pages is reported in the log, and the page shown before stays.
    f.page->ShowSelectedTab(static_cast<Tab::MENU_CLICKED>(7));
    EXPECT_TRUE(log.contains("Invalid Tab index: 7"));
    EXPECT_EQ(1, f.page->shownPage());

    // Resets the fake driver that the first page also uses, so "f" is left alone from here on.
    Fixture ryk(70043);
    EXPECT_EQ(1, ryk.page->shownPage());
    EXPECT_EQ(1, ryk.ui()->tabSensorParamPages->currentIndex());
    EXPECT_TRUE(ryk.page->menu()->form()->btnGeneralTab->isHidden());
    EXPECT_EQ(1, int(ryk.widgets.pageWidgetUses(ryk.page.get()).size() >= 1));
}

TEST(InduSetupPage, TheSidebarGoesWithThePageAndDeveloperModeOpensTheMenu)
{
    Fixture f;
    // The guarded pointer turns null when the menu is deleted, which is how the test sees below
    // that the menu goes together with its page.
    QPointer<InduSetupDialogMenuControl> menu = f.page->menu();
    f.page->onEnableDeveloperMode(true);
    EXPECT_TRUE(menu->form()->btnAdjustTabMain->isEnabled());
    EXPECT_TRUE(menu->form()->btnOutputTab->isEnabled());
    f.page->onEnableDeveloperMode(false);
    EXPECT_TRUE(menu->form()->btnAdjustTabMain->isEnabled()) << "the full read found the parameters";
    bool listed = false;
    for (QWidget* w : f.widgets.sharedWidgets())
        listed = listed || w == menu.data();
    EXPECT_TRUE(listed);
    f.page.reset();
    EXPECT_TRUE(menu.isNull());
    // The shared list must have let go of the menu as well; an entry left behind would be used
    // after its deletion.
    for (QWidget* w : f.widgets.sharedWidgets())
        EXPECT_NE(nullptr, w) << "no dangling entry";
    f.widgets.releasePage(nullptr);
}

// Every answer held 300 ms: the window's 50 ms timer keeps ticking during
// each, and the raw poll waits until the full read is done.
TEST(InduSetupPage, HeldAnswersKeepTheWindowTickingAndTheFullReadWhole)
{
    Fixture f;
    StatusScript script(&f.model);
    f.page->show();
    f.page->resume();
    // On the output page the timer asks for raw values, so a poll could break into the full read;
    // on the general page the test would prove nothing.
    f.showPage(Tab::OUTPUT);
    QTimer window;
    // The counters are shared between the window's thread and the one that gives the answers,
    // hence atomic.
    std::atomic<int> ticks{0};
    QObject::connect(&window, &QTimer::timeout, [&ticks]() { ++ticks; });
    window.start(50);
    std::atomic<int> answers{0};
    std::atomic<int> answersWithoutTicks{0};
    std::atomic<bool> reading{false};
    std::atomic<int> rawReadsInside{0};
    ConfigDescriptionModel* model = &f.model;
    // Takes the place of the script's handler. The sleep blocks only the thread that answers; at
    // 50 ms a tick the window should get about six ticks in during each answer.
    FakeNivora::onCommand("Get_ConfigParameter", [&, model](FakeNivora::Instance& in) {
        const int id = in.value("SP_ParameterID").i;
        if (id == 32804 && reading)
            ++rawReadsInside;
        const int before = ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++answers;
        if (ticks == before)
            ++answersWithoutTicks;
        in.setText("SA_Value", model->valueOf(id));
        return 0;
    });
    // Raw reads count only between the two assignments, so polls before and after the full read
    // are not held against it.
    reading = true;
    f.page->ReadZKBUSConfigDescriptionBlocks();
    reading = false;
    // One answer for each row of the description, so this test takes at least 16 * 0.3 = 4.8
    // seconds.
    EXPECT_GE(answers.load(), 16);
    EXPECT_EQ(0, answersWithoutTicks.load()) << "the window stood still during an answer";
    EXPECT_EQ(1, rawReadsInside.load()) << "only the read of the description's own 32804, no poll";
}

// The same page behind a gateway: the parameter description comes from a local HTTP server through
// the reader, while values are still read from the fake driver. The reader is declared before the
// page and so outlives it.
class InduSetupBehindQJ4618 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port(), 0);
        // Each entry starts with the value and its name and ends with minimum, maximum and
        // parameter number. The file must be there before the reader is made, and its three
        // parameters are enough for the page to enable its menu.
        server.write(QStringLiteral("config_json.js"),
                     "{\"NAME_EL\": [\"QJ4618\"],"
                     " \"PAR1\": [[1], \"GroupNumber\", 16, 0, 0, 255, 32775],"
                     " \"PAR2\": [[-305000], \"Sensitivity\", 16, 8, -2000000, 2000000, 32779],"
                     " \"PAR3\": [[10000], \"Frequency\", 16, 4, 1000, 25000, 32777]}");
        FakeNivora::reset();
        StatusBar::setClockForTesting(&spacedClock);
        model.install();
        managed = std::make_unique<sidebartest::TestManagedInstance>(
            10034, QVariantMap{{QStringLiteral("IP_RemoteAddr"), server.address()}});
        // Opened before the reader and the page are made, with the server's own address as the
        // remote one.
        managed->sensorInstance()->openSensor(QVariantMap{{QStringLiteral("IP_Interface"), QStringLiteral("TCP/IP")},
                                                          {QStringLiteral("IP_RemoteAddr"), server.address()}});
        reader = std::make_unique<SensorViaQJ4618>(managed.get());
        page = std::make_unique<InduSetupDialog>(managed.get(), &widgets, reader.get());
    }
    void TearDown() override
    {
        page.reset();
        StatusBar::setClockForTesting(nullptr);
    }

    QJ4618HttpServer server;
    sidebartest::ScopedSettingsFolder settings;
    ConfigDescriptionModel model{gjpRows()};
    SharedWidgetManager widgets;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<SensorViaQJ4618> reader;
    std::unique_ptr<InduSetupDialog> page;
};

TEST_F(InduSetupBehindQJ4618, ValuesComeFromTheReaderAndEveryRawReadFollowsARefresh)
{
    EXPECT_TRUE(page->viaQJ4618());
    // Five times the 50 ms of a direct connection, as each poll here takes a refresh and a read.
    EXPECT_EQ(250, page->refreshInterval());
    page->show();
    page->resume();
    // Both signs are awaited: the menu is enabled and the page has begun to send on a change.
    ASSERT_TRUE(WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            return page->sendOnChange() && page->menu()->form()->btnOutputTab->isEnabled();
        },
        kWaitLimitMs, 5));
    EXPECT_EQ(QString("-305000"), page->currentSensor().sensitivity);
    EXPECT_EQ(0, countSince(0, "Get_ConfigDescription")) << "the description is the reader's";
    EXPECT_EQ(250, page->refreshTimer()->interval());
    page->ShowSelectedTab(Tab::OUTPUT);
    const size_t mark = commandMark();
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(page->refreshTimer(), "timeout");
    std::vector<std::string> sent;
    for (const auto& command : commandsSince(mark)) {
        // Only the refresh and the raw read are collected, so that their strict alternation shows;
        // reads of other parameters are passed over.
        if (command.name == "Refresh_Blocks")
            sent.push_back("refresh");
        else if (command.name == "Get_ConfigParameter" && command.intOf("SP_ParameterID") == 32804) {
            sent.push_back("raw");
            // The raw read must not ask for a cached value, or the gauge would stand still between
            // refreshes.
            EXPECT_FALSE(command.has("CP_UseCachedParameter"));
        }
    }
    EXPECT_EQ((Strings{"refresh", "raw", "refresh", "raw", "refresh", "raw"}), sent);
    const size_t suspended = commandMark();
    page->suspend();
    // Leaving the page sends one last refresh and nothing else.
    EXPECT_EQ(Strings{"Refresh_Blocks"}, namesSince(suspended));
}

// The four pages and the menu as a user sees them, in English.
TEST(InduSetupPage, ThePagesRenderTheirTextsInsideTheirWidgets)
{
    // Loaded before the page is made and kept to the end; retranslate() then replaces the keys by
    // texts whose widths are worth checking.
    rangefindertest::EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    f.page->retranslate();
    f.page->menu()->retranslate();
    f.page->resize(1300, 800);
    f.page->show();
    const char* names[] = {"InduSetupGeneral", "InduSetupOutput", "InduSetupTwoPoint", "InduSetupZeroPoint"};
    for (int index = 0; index < 4; ++index) {
        f.showPage(static_cast<Tab::MENU_CLICKED>(index));
        if (index == 2) {
            // The adjustment pages are drawn in the middle of a procedure, with a raw value off
            // zero, so that the active step and a moved marker are in the picture.
            f.ui()->btnStartTwoPtAdjust->click();
            script.value(32804, "-20000");
        }
        if (index == 3) {
            f.ui()->btnStartZeroPointAdjustment->click();
            script.value(32804, "12000");
        }
        f.tick();
        QCoreApplication::processEvents();
        const QImage image = rangefindertest::renderPage(f.page.get(), QSize(1300, 800), names[index]);
        // A pixel near the upper right corner, clear of the widgets, shows whether the background
        // was painted white.
        EXPECT_EQ(QColor(Qt::white).rgb(), image.pixel(image.width() - 2, 2)) << names[index];
    }
    // Plain texts by their advance; the rich-text help by its laid-out width
    // (the two adjustment helps scroll in their areas).
    Ui_InduSetupDialog* ui = f.ui();
    const std::pair<int, QWidget*> boxes[] = {
        {0, ui->groupBox_6},         {1, ui->groupBox_2}, {2, ui->groupBox},   {2, ui->groupBox_3},
        {2, ui->groupBoxTwoPoint_3}, {3, ui->groupBox_4}, {3, ui->groupBox_8}, {3, ui->groupBox_Start_Abort_Zero}};
    for (const auto& [index, box] : boxes) {
        // The box's page is brought to the front and the layout allowed to settle, since widgets
        // on a page not yet shown have no final size.
        f.showPage(static_cast<Tab::MENU_CLICKED>(index));
        QCoreApplication::processEvents();
        sidebartest::expectTextsInside(box);
    }
    for (QLabel* help : {ui->label_9, ui->label_24}) {
        f.showPage(static_cast<Tab::MENU_CLICKED>(help == ui->label_9 ? 0 : 1));
        QCoreApplication::processEvents();
        // The wanted width must fit into the real one, or the help text would be cut off at the
        // side.
        EXPECT_LE(help->sizeHint().width(), help->width()) << help->objectName().toStdString();
    }
    EXPECT_EQ(QString("Settings"), f.page->title());
    sidebartest::renderSidebar(f.page->menu(), "InduSetupMenu");
    sidebartest::expectTextsInside(f.page->menu());
}

// The sensor setup in the window, with the program's font and style sheet and
// every combo box on its longest item: the texts keep their whole width, and
// the help sits at the bottom in a box of its own height, not in a large
// empty one.
TEST(InduSetupPage, InTheWindowTheSetupKeepsItsTextsAndItsHelpAtTheBottom)
{
    rangefindertest::EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    // Style sheet and font are in place before the page exists, so its layout is worked out with
    // the sizes used in the program.
    rangefindertest::ProgramStyleSheet style;
    ASSERT_TRUE(style.loaded);
    rangefindertest::ProgramFont font;
    Fixture f;
    StatusScript script(&f.model);
    f.load();
    f.page->retranslate();
    f.showPage(Tab::GENERAL);
    QCoreApplication::processEvents();
    rangefindertest::expectWholeTextsInTheWindow(f.page.get(), QStringLiteral("InduSetupGeneral"));

    rangefindertest::PageHost host(f.page.get());
    // The window's width of 1550 less the sidebar is what remains for the page.
    host.render(QSize(1550 - rangefindertest::kWindowSidebarWidth, 800), QStringLiteral("InduSetupGeneral-help"));
    QGroupBox* help = f.ui()->groupBox_5;
    // The text's own height is the upper limit, so the box may not take up spare room.
    EXPECT_LE(help->height(), help->sizeHint().height()) << "the help box is as high as its text";
    QWidget* content = f.ui()->scrollAreaWidgetContents;
    const int bottomGap = content->height() - help->geometry().bottom();
    // QRect::bottom() lies one pixel above the true edge, which is the reason for the extra 1;
    // twice the margin is allowed beneath the box.
    EXPECT_LE(bottomGap, 2 * content->layout()->contentsMargins().bottom() + 1) << "the help stays at the bottom";
    // More than 100 pixels between the two boxes prove that the spare height went into the gap and
    // not into either box.
    EXPECT_GT(help->y(), f.ui()->groupBox_6->geometry().bottom() + 100) << "the room lies between setup and help";
}
