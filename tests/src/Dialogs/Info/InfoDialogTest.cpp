// The information page over the fake driver: which boxes and buttons each
// sensor type gets, what the sections show and copy, the settings export
// and import (file content, command order and pauses), and the bus-mode and
// protocol switches.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QtPrinters.h"

#include "Dialogs/Info/infodialog.h"

#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace sidebartest;

namespace {

// A settings page that can reset and says which parameters take part.
class TestFirmwareReset : public InterfaceFirmwareReset {
public:
    // Together with a non-null pointer given to the page, this makes the reset button appear in
    // the fixtures that pass this object.
    bool canReset() override { return true; }
    // Counts the calls instead of touching a sensor, so a test can tell a confirmed reset from a
    // mere question.
    void doReset() override { ++resets; }
    // Parameters are refused by their ID as text. With the list empty, as it is by default, each
    // parameter takes part.
    bool importsParameter(const QString& id) override { return !refusedImports.contains(id); }
    int resets = 0;
    QStringList refusedImports;
};

// The page with its file dialogs answered by the test.
class TestInfoDialog : public InfoDialog {
public:
    using InfoDialog::InfoDialog;
    // Left empty, this answers the dialog as a user who cancels it.
    QString saveName;
    QString openName;
    // The filter of whichever dialog was asked last, for saving or for opening.
    QString lastFilter;

protected:
    QString askSaveFileName(const QString&, const QString&, const QString& filter) override
    {
        lastFilter = filter;
        return saveName;
    }
    QString askOpenFileName(const QString&, const QString&, const QString& filter) override
    {
        lastFilter = filter;
        return openName;
    }
};

// One line of a configuration description (eight tab-separated fields).
QString descriptionLine(const QString& id, const QString& name, const QString& value, const QString& type = "uint16",
                        const QString& min = "0", const QString& max = "65535")
{
    // The unit is left empty and the seventh field is fixed at "2". For "646", "Gain" and "12" the
    // fields are 646, Gain, nothing, uint16, 0, 65535, 2 and 12. Tabs separate them, so names may
    // hold blanks, as "Cal date" does.
    return QStringList{id, name, "", type, min, max, "2", value}.join('\t') + "\r\n";
}

// One page with all it depends on. Constructing a fixture resets the fake driver, so answers must
// be registered after the fixture exists, and a second fixture in the same test needs its answers
// registered anew.
struct InfoFixture {
    explicit InfoFixture(int type, const QVariantMap& description = {}, bool withReset = true)
    {
        FakeNivora::reset();
        managed = std::make_unique<TestManagedInstance>(type, description);
        // The page gets plain pointers to the managed instance, the shared widgets and the reset
        // object, which the fixture owns and must keep alive longer than the page. A null reset
        // pointer stands for a sensor without a settings page.
        page = std::make_unique<TestInfoDialog>(managed.get(), &widgets, withReset ? &reset : nullptr, nullptr);
        page->resize(900, 600);
    }
    ~InfoFixture()
    {
        // The page is destroyed by hand, because the shared widgets are to be released after it is
        // gone, while members would be destroyed only after this body has run.
        page.reset();
        widgets.releasePage(&shell);
    }
    // Most tests never show the page, and then isVisible would be false for each widget.
    // isVisibleTo tells whether the widget would appear if the page were shown.
    bool shown(QWidget* w) const { return w->isVisibleTo(page.get()); }
    Ui_InfoDialog& ui() { return *page->form(); }
    // "nameLabel"/"valueLabel" pairs of a box, in layout order.
    QStringList rows(QWidget* box)
    {
        // Rows removed with deleteLater remain children until their deletion event is handled.
        // Handling those events first keeps old rows out of the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList out;
        for (QWidget* row : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* name = row->findChild<QLabel*>("nameLabel");
            auto* value = row->findChild<QLabel*>("valueLabel");
            // A row without a name label gives an empty part before the bar, as in "|Link ok".
            // Children without a value label are no rows and are skipped.
            if (value)
                out << (name ? name->text() : QString()) + "|" + value->text();
        }
        return out;
    }
    // Returns copies in the order of sending, taken from the log since the last reset of the fake.
    // With two fixtures alive the log is shared, so it does not tell their pages apart.
    std::vector<FakeNivora::Command> sent(const std::string& name)
    {
        std::vector<FakeNivora::Command> out;
        for (const auto& c : FakeNivora::commands())
            if (c.name == name)
                out.push_back(c);
        return out;
    }

    // Declared first, so the settings folder is in place before the page is built and is given up
    // after the other members are gone.
    ScopedSettingsFolder folder;
    SharedWidgetManager widgets;
    QObject shell;
    TestFirmwareReset reset;
    std::unique_ptr<TestManagedInstance> managed;
    std::unique_ptr<TestInfoDialog> page;
};

// Answers "Get_ConfigDescription" with the text, and sensor-bus reads with
// count sensors.
void answerBusSensor(const QString& description, int count = 1)
{
    // The text is captured by value, since the handler outlives this call. Calling the function
    // again replaces the answer, which the tests use to let a description appear later.
    FakeNivora::onCommand("Get_ConfigDescription", [description](FakeNivora::Instance& in) {
        in.setText("SA_ConfigDescription", description.toStdString());
        return 0;
    });
    // Each sensor has its number at the end of its keys: sensor 2 is "Probe 2" with serial number
    // 1002. A count of 0 stands for a controller with no sensor connected.
    FakeNivora::onCommand("Get_ChannelInfos", [count](FakeNivora::Instance& in) {
        in.setInt("SA_ChannelCount", count);
        for (int n = 1; n <= count; ++n) {
            in.setText("SA_SensorName" + std::to_string(n), "Probe " + std::to_string(n));
            in.setText("SA_SerialNumber" + std::to_string(n), std::to_string(1000 + n));
        }
        return 0;
    });
    FakeNivora::onCommand("Get_ControllerInfo", [](FakeNivora::Instance& in) {
        in.setText("SA_ControllerName", "GJP5964");
        in.setText("SA_Softwareversion", "3.1a");
        // The raw answer is set beside the real fields to show that it is filtered out: the tests
        // expect rows for the name and the version alone.
        in.setText("SA_CompleteAnswer", "raw");
        return 0;
    });
    FakeNivora::onCommand("Get_DiagnosticInfo", [](FakeNivora::Instance& in) {
        // The two lines end differently on purpose, and the text closes with a line end. The page
        // must make two rows of it, with no empty third one.
        in.setText("SA_DiagnosticInfo", "Supply 24 V\r\nLink ok\n");
        return 0;
    });
}

QString readFile(const QString& path)
{
    // Opened without text mode, so the carriage returns stay and the tests can compare line ends
    // exactly. If the file cannot be opened, the test is marked as failed and goes on with an
    // empty text.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // ASSERT needs a function returning void, and it leaves just this helper; the calling test
    // carries on after a failure here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Runs the event loop in slices of 5 ms until the condition holds, so that the page's timers can
// advance; a plain sleep would hold them up. The condition is asked before the first wait, so one
// already met costs no time. False means the limit has passed.
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace

TEST(InfoDialogTest, BoxesAndButtonsFollowTheSensorType)
{
    struct Row {
        const char* name;
        int type;
        bool developer;
        bool expert;
        bool exportImport;
        bool left;
        bool paramsBox;
        bool diagnostic;
        bool curve;
        bool can;
        bool j1939;
        bool binary;
    };
    // Types 20 and 100043 stand here twice, to show what a mode adds: developer mode brings type
    // 20 its left column and parameter box, and expert mode brings the pyrometer its binary
    // protocol switch.
    const Row rows[] = {
        {"qj4618", 34, false, false, false, true, false, true, false, false, false, false},
        {"prk442xPlain", 20, false, false, false, false, false, false, false, false, false, false},
        {"prk442xDeveloper", 20, true, false, false, true, true, false, false, false, false, false},
        {"wyeDeveloper", 68, true, false, false, true, true, false, false, false, false, false},
        {"bkt", 61, false, false, true, true, false, true, false, false, false, false},
        {"kh0486", 40, false, false, false, true, false, true, false, false, false, false},
        {"vortiTrak", 200043, false, false, false, true, false, true, true, false, false, false},
        {"oalCanOpen", 190043, false, false, true, true, false, true, false, true, false, false},
        {"oalJ1939", 290043, false, false, true, true, false, true, false, false, true, false},
        {"pyrometer", 100043, false, false, true, true, false, true, false, false, false, false},
        {"pyrometerExpert", 100043, false, true, true, true, false, true, false, false, false, true},
    };
    for (const Row& r : rows) {
        InfoFixture f(r.type);
        // The modes are set without resuming the page, so the boxes are judged from type and mode
        // alone, before any sensor answer.
        f.page->onEnableDeveloperMode(r.developer);
        f.page->onEnableExpertMode(r.expert);
        auto& ui = f.ui();
        EXPECT_EQ(r.exportImport, f.shown(ui.saveSettings)) << r.name;
        EXPECT_EQ(r.exportImport, f.shown(ui.loadSettingsLabel)) << r.name;
        EXPECT_EQ(r.left, f.shown(ui.infoLeft)) << r.name;
        EXPECT_EQ(r.paramsBox, f.shown(ui.SensorParamsGroupBox)) << r.name;
        EXPECT_EQ(r.diagnostic, f.shown(ui.DiagnosticInfoGroupBox)) << r.name;
        EXPECT_EQ(r.curve, f.shown(ui.groupBoxCharacteristicCurveInformation)) << r.name;
        EXPECT_EQ(r.can, f.shown(ui.pushButtonCANOpenMode)) << r.name;
        EXPECT_EQ(r.j1939, f.shown(ui.pushButtonSAEJ1939Mode)) << r.name;
        EXPECT_EQ(r.binary, f.shown(ui.labelSwitchBinaryProtocol)) << r.name;
        // Holds for each row because the fixture hands over a reset object that always agrees; the
        // case without one follows further down.
        EXPECT_TRUE(f.shown(ui.resetSensor)) << r.name;
    }

    // Expert mode switched off again hides the protocol button.
    InfoFixture f(1100043);
    // The mode is switched on first and seen to work, otherwise the hidden button after switching
    // it off would prove nothing.
    f.page->onEnableExpertMode(true);
    EXPECT_TRUE(f.shown(f.ui().pushButtonSwitchBinaryProtocol));
    f.page->onEnableExpertMode(false);
    EXPECT_FALSE(f.shown(f.ui().pushButtonSwitchBinaryProtocol));

    // KH1466: calibration and temperatures instead of diagnostics.
    InfoFixture kh(28);
    EXPECT_TRUE(kh.shown(kh.ui().CalibGroupBox));
    EXPECT_TRUE(kh.shown(kh.ui().groupBoxTemperatureValuesKH1466));
    EXPECT_FALSE(kh.shown(kh.ui().DiagnosticInfoGroupBox));

    // Without a settings page there is nothing to reset.
    InfoFixture none(43, {}, false);
    EXPECT_FALSE(none.shown(none.ui().resetSensor));
    EXPECT_FALSE(none.ui().resetSensor->isEnabled());
    QSignalSpy overlays(none.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    // Called directly, as a disabled button would not pass a click on. The slot itself must raise
    // no question when there is no reset object.
    none.page->onResetClicked();
    EXPECT_EQ(0, overlays.count());
}

TEST(InfoDialogTest, ABusSensorGetsExportAndImportBackOnceADescriptionIsFound)
{
    InfoFixture f(43);
    answerBusSensor(QString());
    // With an empty description there is nothing to transfer, so resuming hides the buttons for a
    // bus sensor.
    f.page->resume();
    EXPECT_FALSE(f.shown(f.ui().saveSettings));
    EXPECT_FALSE(f.shown(f.ui().loadSettings));

    answerBusSensor(descriptionLine("646", "Gain", "12"));
    // The new answer alone changes nothing on the page; the description has to be read again
    // before the buttons return.
    f.page->reloadConfigDescription();
    ASSERT_EQ(1, f.page->configDescription().size());
    EXPECT_TRUE(f.shown(f.ui().saveSettings));
    EXPECT_TRUE(f.shown(f.ui().loadSettingsLabel));
}

TEST(InfoDialogTest, ThreeBusSensorsStandInTheirOwnBoxes)
{
    InfoFixture f(43);
    answerBusSensor(descriptionLine("646", "Gain", "12"), 3);
    // Replaces the answer registered just above. The keys test the sorting by sensor: "SA_Temp12"
    // ends in 2 but belongs to sensor 12, which does not exist here, and the serial number "0"
    // counts as none.
    FakeNivora::onCommand("Get_ChannelInfos", [](FakeNivora::Instance& in) {
        in.setInt("SA_ChannelCount", 3);
        in.setText("SA_SensorName1", "Probe A");
        in.setText("SA_SensorName2", "Probe B");
        in.setText("SA_SensorName3", "Probe C");
        in.setText("SA_SerialNumber2", "0");
        in.setText("SA_Range3", "2 mm");
        in.setText("SA_Temp12", "41");
        in.setText("SA_SensorPage1", "1");
        return 0;
    });
    f.page->resume();
    // The boxes fill the grid by columns with two rows each, so the third sensor opens the second
    // column.
    auto* grid = qobject_cast<QGridLayout*>(f.ui().SensorInfoGroupBox->layout());
    ASSERT_NE(nullptr, grid);
    const struct {
        int row, column;
        const char* title;
    } boxes[] = {{0, 0, "Probe A"}, {1, 0, "Probe B"}, {0, 1, "Probe C"}};
    for (const auto& b : boxes) {
        QLayoutItem* item = grid->itemAtPosition(b.row, b.column);
        ASSERT_NE(nullptr, item) << b.title;
        auto* box = qobject_cast<QGroupBox*>(item->widget());
        ASSERT_NE(nullptr, box) << b.title;
        EXPECT_EQ(QString(b.title), box->title());
    }
    auto* third = qobject_cast<QGroupBox*>(grid->itemAtPosition(0, 1)->widget());
    // "SA_Range3" loses its prefix and the sensor number and becomes "Range". The name is not
    // repeated as a row, since it is already the title.
    EXPECT_EQ(QStringList{"Range: |2 mm"}, f.rows(third)) << "labelled without prefix and sensor number";
    const QString text = f.page->informationText();
    EXPECT_FALSE(text.contains("SA_Temp12")) << "key of sensor 12";
    EXPECT_FALSE(text.contains("SA_SerialNumber2")) << "a serial number 0 is left out";
    EXPECT_FALSE(text.contains("SA_SensorPage"));
    EXPECT_TRUE(text.contains("Sensor 2\r\nSA_SensorName2")) << text.toStdString();

    // The controller block leads the text, its rows in descending key order.
    const QString controllerBlock = "$ControllerInformation$\r\n" + QString("SA_Softwareversion").leftJustified(31) +
                                    "3.1a\r\n" + QString("SA_ControllerName").leftJustified(31) + "GJP5964\r\n\r\n";
    // Keys are padded to 31 characters, so the values line up in the copied text.
    EXPECT_TRUE(text.startsWith(controllerBlock)) << text.toStdString();
    // The box lists the rows in ascending key order, the reverse of the text checked just before.
    EXPECT_EQ((QStringList{"ControllerName: |GJP5964", "Softwareversion: |3.1a"}),
              f.rows(f.ui().ControllerInfoGroupBox));
    EXPECT_EQ((QStringList{"|Supply 24 V", "|Link ok"}), f.rows(f.ui().DiagnosticInfoGroupBox));
    EXPECT_EQ(QVariant("GJP5964"), f.managed->sensorInstance()->sensorInformationValue(1, "SA_ControllerName"))
        << "the filtered controller answers are kept for the other pages";
}

TEST(InfoDialogTest, ASingleSensorsRowsAndTheClipboardText)
{
    InfoFixture f(43);
    answerBusSensor(descriptionLine("646", "Gain", "12") + descriptionLine("647", "Offset", "-3"));
    FakeNivora::onCommand("Get_ChannelInfos", [](FakeNivora::Instance& in) {
        // With one sensor the digit 1 is taken out wherever it stands, so "SA_Value10" is shown as
        // "Value0". The name holds markup, to show that it is printed as it is.
        in.setInt("SA_ChannelCount", 1);
        in.setText("SA_SensorName1", "<b>Probe</b>");
        in.setText("SA_SerialNumber1", "00");
        in.setText("SA_ArticleNumber1", "0");
        in.setText("SA_Value10", "7");
        return 0;
    });
    f.page->resume();
    EXPECT_EQ((QStringList{"SensorName: |<b>Probe</b>", "SerialNumber: |00", "Value0: |7"}),
              f.rows(f.ui().SensorInfoGroupBox))
        << "every 1 goes from the key; 00 is a serial number, 0 is none";
    for (QLabel* label : f.ui().SensorInfoGroupBox->findChildren<QLabel*>())
        EXPECT_EQ(Qt::PlainText, label->textFormat()) << "sensor answers are never markup";

    // Copied twice, because the description must not pile up: the second copy has to hold its
    // section once, like the first.
    f.page->copyToClipboard();
    f.page->copyToClipboard();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(1, copied.count("Config Description")) << copied.toStdString();
    // The name "Gain" and the type are padded to their columns, and the fixed "2" of the
    // description line stands before the value. Negative values such as -3 are kept as text.
    EXPECT_TRUE(copied.endsWith("Config Description\r\nID    Name             Unit   Type         Min. Value      "
                                "Max. Value   Value\r\n"
                                "646   Gain                    uint16                0           65535 2 12\r\n"
                                "647   Offset                  uint16                0           65535 2 -3\r\n"))
        << copied.toStdString();

    // A description-less interface only warns and copies the text.
    InfoFixture qj(34);
    // The capture starts before resuming, so it would also catch a warning given while the page is
    // being filled.
    MessageCapture messages;
    qj.page->resume();
    qj.page->copyToClipboard();
    EXPECT_TRUE(messages.contains("$NoDescription$"));
    EXPECT_FALSE(QApplication::clipboard()->text().contains("Config Description"));
    EXPECT_FALSE(qj.shown(qj.ui().saveSettings));
}

TEST(InfoDialogTest, InEnglishTheRowsAreNamedInWords)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en")));
    QCoreApplication::installTranslator(&english);
    // Removes the translator even when an assertion ends the test early. Otherwise later tests,
    // which expect keys such as "$NoInfo$", would meet English texts.
    const auto uninstall = qScopeGuard([&english]() { QCoreApplication::removeTranslator(&english); });
    InfoFixture f(43);
    answerBusSensor(QString());
    FakeNivora::onCommand("Get_ChannelInfos", [](FakeNivora::Instance& in) {
        in.setInt("SA_ChannelCount", 1);
        // The three keys are known to the translation, which replaces the bare key names by words.
        // The rows follow the order of article number, serial number and software version, not the
        // order in which they are set here.
        in.setText("SA_SerialNumber1", "4711");
        in.setText("SA_ArticleNumber1", "2418012");
        in.setText("SA_Softwareversion1", "1.20");
        return 0;
    });
    f.page->resume();
    EXPECT_EQ((QStringList{"Article number: |2418012", "Serial number: |4711", "Software version: |1.20"}),
              f.rows(f.ui().SensorInfoGroupBox));
}

TEST(InfoDialogTest, SectionsOfThePlainSensorTypes)
{
    {
        // A PRK442x answer of two parts: only the title, still one sensor.
        InfoFixture f(20);
        // The version text has two parts separated by a comma. That yields no rows, but it must
        // not be taken for a missing sensor either.
        FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) {
            in.setText("SA_Version", "PRK4420, 12345");
            return 0;
        });
        f.page->resume();
        EXPECT_EQ("$SensorInformation$\r\n\r\n$SensorParameters$\r\n\r\n", f.page->informationText())
            << "the parameter section follows for this family, here without entries";
        EXPECT_TRUE(f.rows(f.ui().SensorInfoGroupBox).isEmpty());
    }
    {
        // A bus sensor reporting no channel.
        InfoFixture f(43);
        answerBusSensor(QString(), 0);
        f.page->resume();
        // The notice appears in the text and as a single row without a name, so an empty box is
        // never left unexplained.
        EXPECT_TRUE(f.page->informationText().contains("$NoSensorConnected$\r\n\r\n"));
        EXPECT_EQ(QStringList{"|$NoSensorConnected$"}, f.rows(f.ui().SensorInfoGroupBox));
    }
    struct Calibration {
        int state;
        const char* text;
        bool statusMessage;
    };
    // State 0 and the negative state -9 both read as no information and leave the status line
    // alone. State 6 is a real finding and is told there as well.
    for (const Calibration& c : {Calibration{0, "$NoInfo$", false}, Calibration{6, "$incompatible$", true},
                                 Calibration{-9, "$NoInfo$", false}}) {
        InfoFixture f(28);
        FakeNivora::onCommand("Get_CalibState", [c](FakeNivora::Instance& in) {
            in.setInt("SA_CalibState", c.state);
            return 0;
        });
        FakeNivora::onCommand("Get_ControllerTemp", [](FakeNivora::Instance& in) {
            in.setDouble("SA_ControllerTemperature", 31.456);
            return 0;
        });
        // The sensor temperature fails while the controller's is answered: the one label shows
        // "--" and the other its value, 31.456 rounded to 31.46.
        FakeNivora::onCommand("Get_SensorTemp", [](FakeNivora::Instance& in) { return in.fail(-16, "no sensor"); });
        MessageCapture messages;
        f.page->resume();
        EXPECT_TRUE(f.page->informationText().contains(QString("$currentCalibState$\r\n%1\r\n").arg(c.text)))
            << c.state << f.page->informationText().toStdString();
        EXPECT_EQ(c.statusMessage, messages.contains("$CalibStateError$")) << c.state;
        EXPECT_EQ("31.46 °C", f.ui().labelControllerTemperatureValue->text());
        EXPECT_EQ("-- °C", f.ui().labelSensorTemperatureValue->text());
    }
    {
        // vortiTRAK: characteristic-curve rows from the description; a cable value -1 is left out.
        InfoFixture f(200043);
        // Each parameter ID decides its box: 50024 goes to calibration, 646 and 647 to the cable,
        // 166 to the distance sensor and 310 to the temperature sensor. For the cable, -1 hides a
        // row while 0 is a value and stays.
        answerBusSensor(descriptionLine("50024", "Cal date", "2024") + descriptionLine("646", "Cable A", "-1") +
                        descriptionLine("647", "Cable B", "0") + descriptionLine("166", "Range", "8") +
                        descriptionLine("310", "T sensor", "1"));
        f.page->resume();
        // Resuming a page of this type sends one parameter write, and the ID is checked below. The
        // count is an expectation that does not stop the test, although the next line reads the
        // first entry.
        EXPECT_EQ(1u, f.sent("Set_ConfigParameter").size());
        EXPECT_EQ(2004, f.sent("Set_ConfigParameter")[0].intOf("SP_ParameterID"));
        EXPECT_EQ(QStringList{"Cal date|2024"}, f.rows(f.ui().groupBoxCalibration));
        EXPECT_EQ(QStringList{"Cable B|0"}, f.rows(f.ui().groupBoxCable));
        EXPECT_EQ(QStringList{"Range|8"}, f.rows(f.ui().groupBoxDistanceSensor));
        EXPECT_EQ(QStringList{"T sensor|1"}, f.rows(f.ui().groupBoxTemperatureSensor));
    }
}

// A bus sensor without diagnostics (OAL3564, QZ) answers that it does not
// support them: the box says "$NoInfo$" and no error goes to the status
// line, where it hid the end of every import; other failures are told.
TEST(InfoDialogTest, DiagnosticsASensorDoesNotSupportAreNoError)
{
    const struct {
        int code;
        int errors;
    } cases[] = {{-1, 0}, {-5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        InfoFixture f(43, {{"SA_Softwareversion", "3.2b"}});
        answerBusSensor(descriptionLine("646", "Gain", "12"));
        // The code belongs to the loop's current case and is captured by reference. That holds
        // because the page is filled within the same pass, and the next fixture resets the fake.
        FakeNivora::onCommand("Get_DiagnosticInfo", [&](FakeNivora::Instance& in) {
            return in.fail(c.code, "ZKbus::GetDiagnosticInfo, not this time");
        });
        QSignalSpy errors(f.managed->sensorInstance(), &NivoraQt::SensorInstance::errorMessage);
        f.page->resume();
        // Lets pending events run before counting, so that an error delivered late would still be
        // seen.
        QCoreApplication::processEvents();
        ASSERT_EQ(c.errors, errors.count());
        if (c.errors > 0)
            EXPECT_EQ(QString("Get_DiagnosticInfo"), errors.at(0).at(0).toString());
        // Both codes leave the same text in the box; the difference lies only in whether an error
        // is told.
        EXPECT_EQ(QStringList{"|$NoInfo$"}, f.rows(f.ui().DiagnosticInfoGroupBox));
        // If signals are held back for the quiet query, they must flow again afterwards, or later
        // errors of this sensor would be lost.
        EXPECT_FALSE(f.managed->sensorInstance()->signalsBlocked());
    }
}

TEST(InfoDialogTest, SuspendClearsAndOnlyTheOwnOverlayKeyActs)
{
    InfoFixture f(43);
    answerBusSensor(descriptionLine("646", "Gain", "12"));
    f.page->resume();
    EXPECT_FALSE(f.page->informationText().isEmpty());
    f.page->suspend();
    // Suspending empties both the collected text and the rows, so a page resumed later does not
    // show the previous answers.
    EXPECT_TRUE(f.page->informationText().isEmpty());
    EXPECT_TRUE(f.rows(f.ui().SensorInfoGroupBox).isEmpty());

    // Overlay answers carry the key of the page that asked. The action name is right here but the
    // key is another's, so nothing may be reset.
    f.page->onInfoWarningAccepted("DaqPlugin", "doReset");
    EXPECT_EQ(0, f.reset.resets);
    QSignalSpy overlays(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    // A click only raises the question. The overlay's arguments are checked by position: 0 is the
    // page's key, 4 the action that comes back on acceptance, 6 and 7 the button texts.
    f.page->onResetClicked();
    ASSERT_EQ(1, overlays.count());
    EXPECT_EQ("InfoDialog", overlays.at(0).at(0).toString());
    EXPECT_EQ("doReset", overlays.at(0).at(4).toString());
    EXPECT_EQ(3, overlays.at(0).at(5).toInt());
    EXPECT_EQ("No", overlays.at(0).at(6).toString());
    EXPECT_EQ("Yes", overlays.at(0).at(7).toString());
    // Resuming has already read the description, so the count is taken here and the check looks
    // for exactly one more.
    const size_t before = f.sent("Get_ConfigDescription").size();
    f.page->onInfoWarningAccepted("InfoDialog", "doReset");
    EXPECT_EQ(1, f.reset.resets);
    EXPECT_EQ(before + 1, f.sent("Get_ConfigDescription").size()) << "the description is read again";
}

TEST(InfoDialogTest, ExportWritesTheHeaderAndPaddedLines)
{
    InfoFixture f(120043, {{"SA_SerialNumber", "778899"}, {"SA_Softwareversion", "3.2b"}});
    // The second name has 21 characters, more than the 16 that shorter names are padded to, and
    // must be written whole. The IDs show the padding to five characters: "646" gets two blanks,
    // "32803" none.
    answerBusSensor(descriptionLine("646", "Gain", "12") + descriptionLine("32803", "ControlWordOfTheProbe", "24580"));
    f.page->resume();
    f.page->saveName = QDir(f.folder.path()).filePath("out/gjp.csv");
    // The target folder is made here by the test before the export opens its file in it.
    QDir().mkpath(QDir(f.folder.path()).filePath("out"));
    f.page->exportSettings();
    EXPECT_EQ("CSV-Dateien (*.csv)", f.page->lastFilter);
    const QString expectedName = NivoraQt::sensorTypeName(120043, false);
    ASSERT_FALSE(expectedName.isEmpty());
    // The type name comes from the catalogue, as in the page's header. The name is not padded
    // between the hashes and the value, and each line ends with a carriage return and a line feed.
    EXPECT_EQ("### Sorvex V2.2.0.3918\r\n### SensorTypeName:" + expectedName +
                  "\r\n### SerialNumber:778899\r\n### SoftwareVersion:3.2b\r\n### ZK-INTERN: E746712\r\n"
                  "646  ;Gain            ;12\r\n32803;ControlWordOfTheProbe;24580\r\n",
              readFile(f.page->saveName));
    // The folder is remembered without the file name, as the starting point for the next dialog.
    EXPECT_EQ(QDir(f.folder.path()).filePath("out"), QSettings().value("InfoDialog/SettingsDir").toString());

    // A sensor without description: only the header, and the failure said.
    InfoFixture empty(43, {{"SA_ControllerName", "GJP5068"}});
    answerBusSensor(QString());
    empty.page->resume();
    empty.page->saveName = QDir(empty.folder.path()).filePath("empty.csv");
    MessageCapture messages;
    empty.page->exportSettings();
    // The header reaches the file although the export counts as failed, so the presence of a file
    // says nothing about success. A serial number was not given, and its line is left out rather
    // than written empty.
    EXPECT_TRUE(messages.contains("$ExportFailed$"));
    // The version the sensor reported stands in for the one its description lacks.
    EXPECT_EQ("### Sorvex V2.2.0.3918\r\n### SensorTypeName:GJP5068\r\n### SoftwareVersion:3.1a\r\n",
              readFile(empty.page->saveName));

    // Cancelling the dialog stores no folder.
    InfoFixture cancel(43);
    cancel.page->exportSettings();
    // The first export in this test did store the key; the check holds because each fixture brings
    // its own settings folder.
    EXPECT_FALSE(QSettings().contains("InfoDialog/SettingsDir"));
}

TEST(InfoDialogTest, ImportSendsTheSpecialWordFirstAndLastWithItsPauses)
{
    InfoFixture f(120043, {{"SA_Softwareversion", "3.2b"}});
    answerBusSensor(descriptionLine("646", "Gain", "12"));
    // The settings page refuses 999, so its line in the file must not reach the sensor, and
    // skipping it must not make the import a failure.
    f.reset.refusedImports = QStringList{QStringLiteral("999")};
    std::vector<std::pair<std::string, qint64>> sentAt;
    QElapsedTimer clock;
    clock.start();
    // Notes each write as ID and value with its time, for checking order and pauses. ID 648 is
    // answered with -16 for the second import below.
    FakeNivora::onCommand("Set_ConfigParameter", [&](FakeNivora::Instance& in) {
        const std::string id = std::to_string(in.value("SP_ParameterID").i);
        sentAt.emplace_back(id + "=" + in.value("SP_Value").bytes, clock.elapsed());
        return id == "648" ? in.fail(-16, "refused") : 0;
    });
    f.page->resume();
    const QString path = QDir(f.folder.path()).filePath("in.csv");
    // Three of the six lines can be sent: 646, 32803 and 650. "x1" is no number, 647 has no value
    // and 999 is refused. As 32803 is written twice, four commands follow, whatever place it has
    // in the file.
    writeFile(path, "### Sorvex V2.2.0.3918\r\n### SensorTypeName:GJP5964\r\n### SoftwareVersion:3.2b\r\n"
                    "646  ;Gain            ;12\r\n"
                    "x1   ;Broken          ;5\r\n"
                    "32803;Control         ;24580\r\n"
                    "647  ;Offset          ;\r\n"
                    "999  ;Refused         ;1\r\n"
                    "650  ;Zero            ;0\r\n");
    f.page->openName = path;
    QSignalSpy overlays(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    MessageCapture messages;
    f.page->importSettings();
    EXPECT_EQ(0, overlays.count()) << "type and version match";
    // The call returns while the import is still running on its pauses, and meanwhile the buttons
    // are locked so that no second transfer can start.
    EXPECT_FALSE(f.ui().loadSettings->isEnabled());
    EXPECT_FALSE(f.ui().copyClipboard->isEnabled());
    ASSERT_TRUE(waitFor([&]() { return !f.page->isImporting(); }, 15000));
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(4u, sentAt.size());
    // The word 24580 goes out in two forms: 49155 before the other parameters and 24579 after
    // them, with the other writes in file order between.
    EXPECT_EQ("32803=49155", sentAt[0].first);
    EXPECT_EQ("646=12", sentAt[1].first);
    EXPECT_EQ("650=0", sentAt[2].first);
    EXPECT_EQ("32803=24579", sentAt[3].first);
    // The lower bounds stand a little under the pauses themselves, leaving room for timers that
    // fire early. There is no upper bound, so a slow machine does not fail the test.
    EXPECT_GE(sentAt[1].second - sentAt[0].second, 950) << "the pause after the first-stage word";
    EXPECT_GE(sentAt[2].second - sentAt[1].second, 180);
    EXPECT_TRUE(messages.contains("Set ConfigParameter: (ParameterID=32803, SP_Value=49155)->ERROR=0"));
    EXPECT_TRUE(messages.contains("$ImportSuccess$"));
    EXPECT_TRUE(f.ui().loadSettings->isEnabled());
    EXPECT_TRUE(f.ui().resetSensor->isEnabled());

    // A refused parameter makes the import a failed one.
    writeFile(path, "### SoftwareVersion:3.2b\r\n### SensorTypeName:GJP5964\r\n648  ;Limit           ;7\r\n");
    // The handler keeps adding to the same list, so it is emptied before the second import is
    // counted.
    sentAt.clear();
    // A capture of its own, since the success of the first import is already in the other one.
    MessageCapture failed;
    f.page->importSettings();
    ASSERT_TRUE(waitFor([&]() { return !f.page->isImporting(); }, 15000));
    // This file has no line for 32803, so no special word is sent before or after the single
    // parameter.
    ASSERT_EQ(1u, sentAt.size());
    EXPECT_TRUE(failed.contains("->ERROR=-16"));
    EXPECT_TRUE(failed.contains("$SensorError$"));
    EXPECT_FALSE(failed.contains("$ImportSuccess$"));
}

TEST(InfoDialogTest, AFileWithoutSoftwareVersionAsksFirst)
{
    InfoFixture f(43, {{"SA_Softwareversion", "3.2b"}});
    answerBusSensor(descriptionLine("646", "Gain", "12"));
    f.page->resume();
    const QString path = QDir(f.folder.path()).filePath("old.csv");
    // The version line is missing, and that alone makes the header no match, although the sensor
    // reports a version.
    writeFile(path, "### Sorvex V2.2.0.3918\r\n### SensorTypeName:ZK-Bus\r\n646  ;Gain            ;12\r\n");
    f.page->openName = path;
    QSignalSpy overlays(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->importSettings();
    ASSERT_EQ(1, overlays.count());
    EXPECT_EQ("The connected sensor is not compatible with the import file.<br>Do you really want to import this "
              "file?",
              overlays.at(0).at(3).toString());
    EXPECT_EQ("ImportSensorNotCompatible", overlays.at(0).at(4).toString());
    // Nothing may be sent while the question is open.
    EXPECT_EQ(0u, f.sent("Set_ConfigParameter").size());
    // Accepting the overlay goes on with the file already chosen; a refused question would simply
    // never get here.
    f.page->onInfoWarningAccepted("InfoDialog", "ImportSensorNotCompatible");
    ASSERT_TRUE(waitFor([&]() { return !f.page->isImporting(); }));
    ASSERT_EQ(1u, f.sent("Set_ConfigParameter").size());
    EXPECT_EQ("12", f.sent("Set_ConfigParameter")[0].textOf("SP_Value"));
}

TEST(InfoDialogTest, SetupRecordSensorsExportAndImportThroughTheSettingsPage)
{
    InfoFixture f(60, {{"SA_ControllerName", "PRK8836"}, {"SA_Softwareversion", "1.4"}});
    FakeNivora::onCommand("Get_Setup", [](FakeNivora::Instance& in) {
        // The record has no line end after its last command, and neither export nor import may add
        // one.
        in.setText("SA_SetupRecord", "S_Command=\"Set_MeasRate\" SP_MeasRate=1000\r\nS_Command=\"Set_Avg\" SP_Avg=4");
        return 0;
    });
    std::string imported;
    FakeNivora::onCommand("Set_Setup", [&](FakeNivora::Instance& in) {
        imported = in.value("SP_SetupRecord").bytes;
        return 0;
    });
    f.page->resume();
    f.page->saveName = QDir(f.folder.path()).filePath("prk.csv");
    f.page->exportSettings();
    // Below the header the driver's record stands unchanged, without the padding and semicolons of
    // parameter lines.
    EXPECT_EQ("### Sorvex V2.2.0.3918\r\n### SensorTypeName:PRK8836\r\n### SoftwareVersion:1.4\r\n"
              "S_Command=\"Set_MeasRate\" SP_MeasRate=1000\r\nS_Command=\"Set_Avg\" SP_Avg=4",
              readFile(f.page->saveName));
    f.page->openName = f.page->saveName;
    f.page->importSettings();
    // Checked right after the call, without waiting: a setup record goes out as one command, not
    // on a timer like single parameters. The header lines have been taken off again.
    EXPECT_EQ("S_Command=\"Set_MeasRate\" SP_MeasRate=1000\r\nS_Command=\"Set_Avg\" SP_Avg=4", imported);
}

// A sensor outside the bus families has no parameter description: its
// settings go out and come back as the driver's setup record, with or
// without a settings page that offers the transfer.
TEST(InfoDialogTest, SensorsWithoutADescriptionTransferTheirSetupRecord)
{
    const struct {
        int type;
        const char* name;
        bool withPage;
    } cases[] = {
        {73, "OTR3866", false}, {70, "TBV8566", false}, {67, "QNV8940", false},
        {54, "KH0310", false},  {69, "PRK4454", true},
    };
    // The record opens with a comment line. It has to travel with the commands, as the import is
    // compared with the whole text.
    const std::string record = "# Current Setup (RAM)\r\nS_Command=\"Set_PeakCount\" SP_NumberOfPeaks=2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a page the fixture passes a null reset object, and the transfer must work all
        // the same.
        InfoFixture f(c.type, {{"SA_ControllerName", c.name}, {"SA_Softwareversion", "1.0"}}, c.withPage);
        FakeNivora::onCommand("Get_Setup", [&](FakeNivora::Instance& in) {
            in.setText("SA_SetupRecord", record);
            return 0;
        });
        std::string imported;
        FakeNivora::onCommand("Set_Setup", [&](FakeNivora::Instance& in) {
            imported = in.value("SP_SetupRecord").bytes;
            return 0;
        });
        f.page->resume();
        f.page->saveName = QDir(f.folder.path()).filePath("record.csv");
        {
            // The block ends this capture before the import starts, so each direction is judged by
            // its own messages.
            MessageCapture messages;
            f.page->exportSettings();
            EXPECT_TRUE(messages.contains("$ExportSuccess$")) << messages.messages().join('|').toStdString();
        }
        EXPECT_EQ(
            QString("### Sorvex V2.2.0.3918\r\n### SensorTypeName:%1\r\n### SoftwareVersion:1.0\r\n").arg(c.name) +
                QString::fromStdString(record),
            readFile(f.page->saveName));
        // For these types the settings travel as a record and never as single parameter writes.
        EXPECT_EQ(0u, f.sent("Set_ConfigParameter").size());

        f.page->openName = f.page->saveName;
        MessageCapture messages;
        f.page->importSettings();
        EXPECT_EQ(record, imported);
        EXPECT_TRUE(messages.contains("$ImportSuccess$")) << messages.messages().join('|').toStdString();
    }
}

// Success is said only when something reached the sensor: a file with the
// header alone, with no line the parameter import can read, or with no
// command for a setup-record sensor (parameter lines, a record of comments
// alone) is no import, and the status line says the file held nothing for
// the sensor, not that the sensor failed; a record the driver hands back
// empty, or with its comments alone, is no export.
TEST(InfoDialogTest, AFileThatSendsNothingIsNoImport)
{
    // The %1 takes the sensor's name in each case, so type and version match and the import is not
    // stopped by the question about compatibility.
    const QByteArray header = "### Sorvex V2.2.0.3918\r\n### SensorTypeName:%1\r\n### SoftwareVersion:3.2b\r\n";
    // Comment lines and a blank one, but no command: enough to make the text non-empty without
    // giving the sensor anything to do.
    const QByteArray comments = "# Version=1 Sensor=\"PRK442x\" Date=\"2026-12-31\" Time=\"10:00:00.000\"\r\n"
                                "\r\n# Current Setup (RAM)\r\n";
    // Type 43 reads parameter lines, the other types a setup record. The cases give each kind
    // either nothing, lines it cannot use, or the other kind's format.
    const struct {
        int type;
        const char* name;
        QByteArray data;
    } cases[] = {
        {60, "PRK8836", ""},
        {73, "OTR3866", ""},
        {43, "ZK-BUS", ""},
        {43, "ZK-BUS", "x1   ;Broken          ;5\r\n647  ;Offset          ;\r\n"},
        {43, "ZK-BUS", comments + "S_Command=\"Set_PeakCount\" SP_NumberOfPeaks=2\r\n"},
        {60, "PRK8836", "646  ;Gain            ;12\r\n650  ;Zero            ;0\r\n"},
        {20, "PRK442x", comments},
        {73, "OTR3866", comments},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.data.toStdString());
        InfoFixture f(c.type, {{"SA_ControllerName", c.name}, {"SA_Softwareversion", "3.2b"}});
        answerBusSensor(descriptionLine("646", "Gain", "12"));
        // The sensor would accept a record, so if one were sent, the import would succeed and the
        // test would notice.
        FakeNivora::onCommand("Set_Setup", [](FakeNivora::Instance&) { return 0; });
        f.page->resume();
        const QString path = QDir(f.folder.path()).filePath("empty.csv");
        // The data is added after the name has been filled in, so a percent sign in it could not
        // be taken for a placeholder.
        writeFile(path, QString::fromLatin1(header).arg(c.name).toLatin1() + c.data);
        f.page->openName = path;
        QSignalSpy overlays(f.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
        MessageCapture messages;
        f.page->importSettings();
        // Waits for the message as well as for the end of the import, since a parameter import
        // finishes later while a record is dealt with at once.
        ASSERT_TRUE(waitFor([&]() { return !f.page->isImporting() && messages.contains("$ImportNoSettings$"); }))
            << messages.messages().join('|').toStdString();
        // The notice must also be what is left standing in the status line, not just one message
        // among others that passed through.
        EXPECT_EQ(QString("$ImportNoSettings$"), StatusBar::instance()->statusText());
        EXPECT_FALSE(messages.contains("$ImportSuccess$"));
        EXPECT_FALSE(messages.contains("$SensorError$"));
        EXPECT_EQ(0, overlays.count()) << "the header matched, nothing to ask";
        EXPECT_EQ(0u, f.sent("Set_Setup").size());
        EXPECT_EQ(0u, f.sent("Set_ConfigParameter").size());
        // An import that sent nothing must still unlock the buttons.
        EXPECT_TRUE(f.ui().loadSettings->isEnabled());
        EXPECT_TRUE(f.ui().saveSettings->isEnabled());
    }

    // The driver answers without an error in both cases, so the page has to look into the record
    // itself to see that it holds no command.
    for (const QByteArray& record : {QByteArray(), comments}) {
        SCOPED_TRACE(record.toStdString());
        InfoFixture f(69, {{"SA_ControllerName", "PRK4454"}});
        FakeNivora::onCommand("Get_Setup", [&](FakeNivora::Instance& in) {
            in.setText("SA_SetupRecord", record.toStdString());
            return 0;
        });
        f.page->resume();
        f.page->saveName = QDir(f.folder.path()).filePath("nothing.csv");
        MessageCapture messages;
        f.page->exportSettings();
        EXPECT_TRUE(messages.contains("$ExportFailed$")) << messages.messages().join('|').toStdString();
        EXPECT_FALSE(messages.contains("$ExportSuccess$"));
    }
}

TEST(InfoDialogTest, AnExportTheDiskRefusesIsNeverReportedAsDone)
{
    // /dev/full is a Linux device that can be opened for writing but refuses the data with a
    // disk-full error. Elsewhere the test is skipped.
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        GTEST_SKIP() << "no /dev/full here";
    // A configuration description and a setup record, each written to a
    // device that is always full.
    InfoFixture bus(120043, {{"SA_Softwareversion", "3.2b"}});
    answerBusSensor(descriptionLine("646", "Gain", "12"));
    bus.page->resume();
    // QFile buffers small writes, so a short text may seem written and the error appear only when
    // the buffer is flushed. Success may therefore not be told on the strength of the write call
    // alone.
    bus.page->saveName = QStringLiteral("/dev/full");
    {
        MessageCapture messages;
        bus.page->exportSettings();
        EXPECT_TRUE(messages.contains("$ExportFailed$"));
        EXPECT_FALSE(messages.contains("$ExportSuccess$"));
    }

    InfoFixture record(60, {{"SA_ControllerName", "PRK8836"}, {"SA_Softwareversion", "1.4"}});
    FakeNivora::onCommand("Get_Setup", [](FakeNivora::Instance& in) {
        in.setText("SA_SetupRecord", "MEASRATE 1000\r\nAVG 4");
        return 0;
    });
    record.page->resume();
    record.page->saveName = QStringLiteral("/dev/full");
    // The second capture belongs to the setup record, whose text is written on another path than
    // the parameter lines and needs the same check.
    MessageCapture messages;
    record.page->exportSettings();
    EXPECT_TRUE(messages.contains("$ExportFailed$"));
    EXPECT_FALSE(messages.contains("$ExportSuccess$"));
}

TEST(InfoDialogTest, BusModeSwitchWritesTheModeByteAndGivesUpALostDevice)
{
    struct Row {
        const char* name;
        bool answersAfterWrite;
        bool disconnect;
    };
    for (const Row& r : {Row{"deviceLeaves", false, true}, Row{"deviceStays", true, false}}) {
        InfoFixture f(190043, {{"IP_SensorAddress", 5}});
        int reads = 0;
        // The first read comes before the write and always answers. From the second on, the case
        // decides whether the device is still there.
        FakeNivora::onCommand("DPV1_Read", [&](FakeNivora::Instance& in) {
            ++reads;
            if (reads > 1 && !r.answersAfterWrite)
                return in.fail(-16, "no answer");
            // The length is given because the second byte is zero, where a plain string literal
            // would end after one byte.
            in.setBinary("SA_BlockData", std::string("\x05\x00", 2));
            return 0;
        });
        QSignalSpy disconnects(SignalManager::instance(), &SignalManager::requestSensorDisconnect);
        f.page->onInfoWarningAccepted("InfoDialog", "SwitchToCAN");
        const auto writes = f.sent("DPV1_Write");
        ASSERT_EQ(1u, writes.size()) << r.name;
        // Only the second byte changes, from 0 to 1. The first is written back as it was read, so
        // the rest of the block keeps its content.
        EXPECT_EQ(std::string("\x05\x01", 2), writes[0].textOf("SP_BlockData")) << r.name;
        EXPECT_EQ(209, writes[0].intOf("SP_BlockNumber"));
        EXPECT_EQ(2, writes[0].intOf("SP_BlockLength"));
        const auto reads2 = f.sent("DPV1_Read");
        // One read fetches the block and one, after the write, finds out whether the device still
        // answers.
        ASSERT_EQ(2u, reads2.size());
        EXPECT_NE(writes[0].handle, f.managed->sensorInstance()->handle()) << "a temporary instance does the switch";
        // A device that has left the bus must have its connection given up, while one that still
        // answers stays connected.
        ASSERT_EQ(r.disconnect ? 1 : 0, disconnects.count()) << r.name;
        if (r.disconnect) {
            EXPECT_EQ("quitDaq", disconnects.at(0).at(0).toString());
        }
        // The temporary instance opened with address 123 and went again.
        const auto released = FakeNivora::released();
        // The temporary handle must be among the released ones in both cases, also when the second
        // read has failed.
        EXPECT_NE(released.end(), std::find(released.begin(), released.end(), writes[0].handle));
    }

    // The text follows the type, whichever button is pressed.
    InfoFixture j(290043);
    QSignalSpy overlays(j.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    j.ui().pushButtonSAEJ1939Mode->click();
    j.ui().pushButtonCANOpenMode->click();
    ASSERT_EQ(2, overlays.count());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(overlays.at(i).at(3).toString().startsWith("Switch bus mode to SAE J1939?"));
        EXPECT_EQ("SwitchToCAN", overlays.at(i).at(4).toString());
    }

    // Through a QJ4618 page a block goes as "Write_Block" with an offset.
    InfoFixture qj(34);
    NivoraQt::SensorInstance other(43);
    // The sensor passed in is of type 43 while the page is of type 34, and it is the page's type
    // that decides the form of the command: offset 3 is sent and no index.
    qj.page->writeBlock(&other, 7, 3, QByteArray("ab"), 2, false);
    const auto blocks = qj.sent("Write_Block");
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(3, blocks[0].intOf("SP_BlockOffset"));
    EXPECT_FALSE(blocks[0].has("SP_BlockIndex"));
}

TEST(InfoDialogTest, ProtocolSwitchGivesUpTheConnectionOnlyWhenTheReadBackFails)
{
    for (bool answers : {false, true}) {
        InfoFixture f(100043);
        // The flag decides the read-back alone; the write has no handler that fails, so both
        // passes differ only after the switch.
        FakeNivora::onCommand("Get_ConfigParameter", [answers](FakeNivora::Instance& in) {
            if (!answers)
                return in.fail(-16, "gone");
            in.setText("SA_Value", "165");
            return 0;
        });
        QSignalSpy disconnects(SignalManager::instance(), &SignalManager::requestSensorDisconnect);
        QSignalSpy errors(f.managed->sensorInstance(), &NivoraQt::SensorInstance::errorMessage);
        f.page->onInfoWarningAccepted("InfoDialog", "SwitchToBinaryProtocol");
        const auto sets = f.sent("Set_ConfigParameter");
        ASSERT_EQ(1u, sets.size());
        EXPECT_EQ(50087, sets[0].intOf("SP_ParameterID"));
        // The value written is the same 165 that the read-back answers when the sensor is still
        // reachable.
        EXPECT_EQ("165", sets[0].textOf("SP_Value"));
        EXPECT_EQ(answers ? 0 : 1, disconnects.count());
        // A failing read-back is an expected outcome here and is answered by disconnecting, so it
        // must not be told as a sensor error too.
        EXPECT_EQ(0, errors.count()) << "the read-back stays quiet";
    }
}

TEST(InfoDialogTest, RenderedPageShowsTheBusSensor)
{
    InfoFixture f(43);
    answerBusSensor(descriptionLine("646", "Gain", "12"), 3);
    f.page->resume();
    f.page->resize(1000, 620);
    // The other tests get by without showing the page; here it must be laid out and painted, and
    // the pending events are handled before the picture is taken.
    f.page->show();
    QCoreApplication::processEvents();
    const QImage image = f.page->grab().toImage();
    // Saving an image does not create missing folders, so the folder is made first. The picture is
    // for looking at; whether it was saved is not checked.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/InfoDialog_bus.png"));
    // The boxes have content: ink inside the sensor box.
    const QRect box(f.ui().SensorInfoGroupBox->mapTo(f.page.get(), QPoint(0, 0)), f.ui().SensorInfoGroupBox->size());
    EXPECT_GT(inkPixels(image, box), 200);
    // Looks at the whole page, not just at the sensor box whose ink was counted.
    expectTextsInside(f.page.get());
}
