// Each bus sensor's settings page as a user's connect makes it: the main
// window connects from its command line to the simulated sensor's map, its
// page factory builds the page, the page's tab is shown and one parameter
// changed there. The simulator holds what was written, and after a
// disconnect and a new connect the new page shows it again.
#include "General/QtSorvex/QtSorvex.h"

#include "ZKbusSensorSim.h"

#include "Dialogs/BIJ/DialogBIJ.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/EVT3561/DialogEVT3561.h"
#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "Dialogs/Info/infodialog.h"
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "Dialogs/OAL3564/DialogOAL3564.h"
#include "Dialogs/ZKBus/dialoginfozkbus.h"
#include "General/SignalManager.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"
#include "General/TextConversion.h"
#include "Support/ProgramTestSupport.h"
#include "Support/QtPrinters.h"
#include "ui_DialogBIJ.h"
#include "ui_DialogEVT3561.h"
#include "ui_DialogKH168x.h"
#include "ui_DialogOAL3368.h"
#include "ui_DialogOAL3564.h"
#include "ui_InduSetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Sim = NivoraSim::ZKbusSensorSim;

float floatAt(const std::vector<uint8_t>& block, size_t offset)
{
    float value = 0.0f;
    if (block.size() >= offset + sizeof value)
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

// The expert mode's keys, held and let go where a page's field has them.
void holdExpertKeys(QtSorvex& window)
{
    window.installEventFilters();
    const QList<int> keys{Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12};
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        for (int key : keys) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QApplication::sendEvent(window.unitSelector(), &event);
        }
    }
}

// The row of the bus table whose ID column holds id.
int rowOf(QTableWidget* table, const QString& id)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, DialogInfoZkBus::ColumnId);
        if (item && item->text() == id)
            return row;
    }
    return -1;
}

QString cellOf(QTableWidget* table, const QString& id, int column)
{
    const int row = rowOf(table, id);
    const QTableWidgetItem* item = row >= 0 ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

// One page: its map, how it shows that its values are read, the edit, what
// the sensor then holds, and what the page shows of it.
struct BusPage {
    const char* map;
    // The model's name, as the README's line gives it to Sorvex.
    const char* model;
    std::function<bool(SorvexPluginWidget*)> isPage;
    std::function<bool(SorvexPluginWidget*)> loaded;
    std::function<void(SorvexPluginWidget*)> edit;
    std::function<bool(const Sim&)> written;
    std::function<bool(SorvexPluginWidget*)> showsEdit;
};

void PrintTo(const BusPage& page, std::ostream* out)
{
    *out << page.map;
}

template <typename Page>
Page* as(SorvexPluginWidget* page)
{
    return qobject_cast<Page*>(page);
}

template <typename Page>
std::function<bool(SorvexPluginWidget*)> isA()
{
    return [](SorvexPluginWidget* page) { return as<Page>(page) != nullptr; };
}

std::vector<BusPage> busPages()
{
    return {
        {"EVT3561", "EVT3561", isA<DialogEVT3561>(),
         [](SorvexPluginWidget* p) { return as<DialogEVT3561>(p)->parametersLoaded(); },
         [](SorvexPluginWidget* p) { as<DialogEVT3561>(p)->form()->hochpassCombo->setCurrentIndex(3); },
         // The high-pass code of the settings block.
         [](const Sim& sim) {
             const std::vector<uint8_t> block = sim.Block(0xD2, 1);
             return block.size() > 7 && block[6] == 0x30 && block[7] == 0;
         },
         [](SorvexPluginWidget* p) { return as<DialogEVT3561>(p)->form()->hochpassCombo->currentIndex() == 3; }},
        {"OAL3368", "OAL3368", isA<DialogOAL3368>(),
         [](SorvexPluginWidget* p) { return as<DialogOAL3368>(p)->parametersLoaded(); },
         [](SorvexPluginWidget* p) { as<DialogOAL3368>(p)->form()->checkBoxLateral->setChecked(false); },
         // The signal list (50560), 16 bytes behind the fixed part: no longer
         // the map's pair of longitudinal and lateral angle.
         [](const Sim& sim) {
             const std::vector<uint8_t> block = sim.Block(0xC8, 1);
             return block.size() >= 32 && !(block[20] == 8 && block[21] == 9);
         },
         [](SorvexPluginWidget* p) {
             const Ui_DialogOAL3368* ui = as<DialogOAL3368>(p)->form();
             return !ui->checkBoxLateral->isChecked() && ui->checkBoxLongitudinal->isChecked();
         }},
        {"OAL3564", "OAL3564", isA<DialogOAL3564>(),
         [](SorvexPluginWidget* p) { return as<DialogOAL3564>(p)->parametersLoaded(); },
         [](SorvexPluginWidget* p) {
             QDoubleSpinBox* filter = as<DialogOAL3564>(p)->form()->filterSpin;
             filter->setValue(1.5);
             emit filter->editingFinished();
         },
         [](const Sim& sim) { return floatAt(sim.Block(0xC8, 1), 4) == 1.5f; },
         [](SorvexPluginWidget* p) { return as<DialogOAL3564>(p)->form()->filterSpin->value() == 1.5; }},
        {"BIJ", "QZ-SF", isA<DialogBIJ>(), [](SorvexPluginWidget* p) { return as<DialogBIJ>(p)->valuesLoaded(); },
         [](SorvexPluginWidget* p) { as<DialogBIJ>(p)->form()->doubleSpinBoxEmissivity->setValue(0.8); },
         [](const Sim& sim) { return floatAt(sim.Block(0xC8, 1), 4) == 0.8f; },
         [](SorvexPluginWidget* p) {
             return qAbs(as<DialogBIJ>(p)->form()->doubleSpinBoxEmissivity->value() - 0.8) < 1e-6;
         }},
        {"GJP5xxx", "GJP5xxx", isA<InduSetupDialog>(),
         [](SorvexPluginWidget* p) { return as<InduSetupDialog>(p)->menu()->form()->btnOutputTab->isEnabled(); },
         [](SorvexPluginWidget* p) {
             QComboBox* model = as<InduSetupDialog>(p)->form()->comboSensorModel;
             model->setCurrentIndex(model->findText(QStringLiteral("127:  user defined GUW")));
         },
         // The group number's byte.
         [](const Sim& sim) {
             const std::vector<uint8_t> block = sim.Block(0xC8, 1);
             return block.size() > 4 && block[4] == 127;
         },
         [](SorvexPluginWidget* p) {
             return as<InduSetupDialog>(p)->form()->comboSensorModel->currentText() ==
                    QStringLiteral("127:  user defined GUW");
         }},
        {"KH168x", "KH168x", isA<DialogKH168x>(),
         [](SorvexPluginWidget* p) { return as<DialogKH168x>(p)->valuesLoaded(); },
         [](SorvexPluginWidget* p) {
             QDoubleSpinBox* threshold = as<DialogKH168x>(p)->form()->doubleSpinBoxThresholdA;
             threshold->setValue(8.0);
             emit threshold->editingFinished();
         },
         // Threshold A in percent of the range, fifth value of page 2.
         [](const Sim& sim) { return floatAt(sim.Block(0xC8, 2), 4 + 10) == 60.0f; },
         [](SorvexPluginWidget* p) { return as<DialogKH168x>(p)->form()->doubleSpinBoxThresholdA->value() == 8.0; }},
    };
}

class BusPageThroughTheWindow : public ::testing::TestWithParam<BusPage> {
protected:
    void SetUp() override
    {
        window = std::make_unique<QtSorvex>();
        window->resize(1280, 800);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        QSettings().clear();
    }
    // The simulated sensor of the map on a new pseudo-terminal.
    static ::testing::AssertionResult start(Sim& sim, const char* map)
    {
        std::string error;
        if (!sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/" + map + ".txt", &error))
            return ::testing::AssertionFailure() << map << ": " << error;
        if (!sim.Start())
            return ::testing::AssertionFailure() << "no pseudo-terminal";
        return ::testing::AssertionSuccess();
    }
    // As /SENSOR=<model>,RS232,<port>,115200 does, with room in the answer
    // time-outs for a loaded machine.
    void connectTo(const Sim& sim, const char* model)
    {
        window->connectFromCommandLine(
            {QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=") + QString::fromLatin1(model),
             QStringLiteral("IP_Interface=RS232"), QStringLiteral("IP_Port=") + QString::fromStdString(sim.PortPath()),
             QStringLiteral("IP_Baudrate=115200"), QStringLiteral("CP_BaseLevelTimeout=3000.0")});
    }
    // Connected, with the page's tab shown.
    SorvexPluginWidget* connectAndShow(const Sim& sim, const BusPage& bus)
    {
        connectTo(sim, bus.model);
        return showPage(bus);
    }
    // Finds the page among the window's, shows its tab and waits for its values.
    SorvexPluginWidget* showPage(const BusPage& bus)
    {
        SorvexPluginWidget* page = nullptr;
        int index = -1;
        waitProcessingEvents(
            [&]() {
                for (int i = 0; i < window->pages().size(); ++i) {
                    if (bus.isPage(window->pages().at(i))) {
                        page = window->pages().at(i);
                        index = i;
                    }
                }
                return page != nullptr;
            },
            60000);
        if (!page)
            return nullptr;
        window->onCurrentTabChanged(index);
        if (!waitProcessingEvents([&]() { return bus.loaded(page); }, 60000))
            return nullptr;
        return page;
    }
    QStringList pageClasses() const
    {
        QStringList names;
        for (SorvexPluginWidget* page : window->pages())
            names << QString::fromLatin1(page->metaObject()->className());
        return names;
    }

    std::unique_ptr<QtSorvex> window;

private:
    ProgramSettingsFolder m_folder;
};

TEST_P(BusPageThroughTheWindow, AnEditReachesTheSensorAndReadsBackAfterANewConnect)
{
    const BusPage& bus = GetParam();
    Sim sim;
    ASSERT_TRUE(start(sim, bus.map));

    SorvexPluginWidget* page = connectAndShow(sim, bus);
    ASSERT_NE(nullptr, page) << "pages: " << pageClasses().join(", ").toStdString();
    ASSERT_FALSE(bus.written(sim)) << "the map holds another value at first";
    ASSERT_FALSE(bus.showsEdit(page));
    bus.edit(page);
    EXPECT_TRUE(waitProcessingEvents([&]() { return bus.written(sim); }, 30000)) << "the sensor holds the edit";
    EXPECT_TRUE(bus.showsEdit(page));

    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitProcessingEvents(
        [&]() { return window->activeInstance() == nullptr && window->pages().size() == 1; }, 30000));

    page = connectAndShow(sim, bus);
    ASSERT_NE(nullptr, page) << "pages: " << pageClasses().join(", ").toStdString();
    EXPECT_TRUE(bus.showsEdit(page)) << "read back from the sensor";
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, 30000);
    sim.Kill();
}

// The README's line of the standard map: the plotted values keep to the
// wall clock. Answered as fast as the line takes them, the sensor's time
// ran about 19 times the clock, and values were stamped minutes ahead.
TEST_F(BusPageThroughTheWindow, TheStandardMapsValuesKeepToTheWallClock)
{
    Sim sim;
    ASSERT_TRUE(start(sim, "standard"));
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"),
                                    QStringLiteral("/SENSOR=ZK-BUS,RS232,") + QString::fromStdString(sim.PortPath())});
    const auto buffer = [&]() -> const XJDataBuffer* {
        DaqPlugin* page = window->measurementPage();
        return page ? page->dataBuffer() : nullptr;
    };
    ASSERT_TRUE(waitProcessingEvents([&]() { return buffer() && buffer()->sampleCount() > 0; }, 60000));
    const double firstSeen = currentTimeMilliSec();
    const double first = buffer()->firstTimestamp();
    // Three seconds of the clock.
    waitProcessingEvents([&]() { return currentTimeMilliSec() - firstSeen >= 3000.0; }, 10000);
    const double now = currentTimeMilliSec();
    const double last = buffer()->lastTimestamp();
    EXPECT_LE(last, now + 500.0) << "no value is stamped ahead of the clock";
    EXPECT_LE(last - first, now - first + 500.0) << "the sensor's time runs no faster than the clock";
    EXPECT_GE(last - first, 1000.0) << "values kept coming";
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, 30000);
    sim.Kill();
}

// The expert mode's bus table of the standard map: a value sent from a
// row's new-value cell lands in the parameter block and is the row's
// current value again after a new connect.
TEST_F(BusPageThroughTheWindow, TheExpertBusTableSendsAValueThatReadsBackAfterANewConnect)
{
    Sim sim;
    ASSERT_TRUE(start(sim, "standard"));
    const BusPage table{"standard",
                        "ZK-BUS",
                        isA<DialogInfoZkBus>(),
                        [](SorvexPluginWidget* p) { return as<DialogInfoZkBus>(p)->isReady(); },
                        nullptr,
                        nullptr,
                        nullptr};
    const auto open = [&]() -> QTableWidget* {
        connectTo(sim, table.model);
        if (!waitProcessingEvents([&]() { return window->activeInstance() && window->pages().size() > 1; }, 60000))
            return nullptr;
        holdExpertKeys(*window);
        SorvexPluginWidget* page = showPage(table);
        QTableWidget* rows = page ? as<DialogInfoZkBus>(page)->form()->table : nullptr;
        return rows && waitProcessingEvents([&]() { return rowOf(rows, QStringLiteral("1")) >= 0; }, 30000) ? rows
                                                                                                            : nullptr;
    };

    QTableWidget* rows = open();
    ASSERT_NE(nullptr, rows) << "pages: " << pageClasses().join(", ").toStdString();
    EXPECT_EQ(QStringLiteral("100"), cellOf(rows, QStringLiteral("1"), DialogInfoZkBus::ColumnCurrent));
    const int gain = rowOf(rows, QStringLiteral("1"));
    rows->item(gain, DialogInfoZkBus::ColumnNew)->setText(QStringLiteral("250"));
    auto* send = qobject_cast<QPushButton*>(rows->cellWidget(gain, DialogInfoZkBus::ColumnSend));
    ASSERT_NE(nullptr, send);
    send->click();
    // Gain, a uint16 behind the parameter block's fixed part.
    EXPECT_TRUE(waitProcessingEvents(
        [&]() {
            const std::vector<uint8_t> block = sim.Block(0xC8, 1);
            return block.size() > 5 && block[4] == 250 && block[5] == 0;
        },
        30000));

    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, 30000));
    rows = open();
    ASSERT_NE(nullptr, rows) << "pages: " << pageClasses().join(", ").toStdString();
    EXPECT_EQ(QStringLiteral("250"), cellOf(rows, QStringLiteral("1"), DialogInfoZkBus::ColumnCurrent));
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, 30000);
    sim.Kill();
}

// Answers the next file dialog as a user does: the name typed into its
// name field, then Return. A dialog it cannot answer is closed after a
// while, so that the test fails instead of waiting on it.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const QString& path)
    {
        m_waiting.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this, path]() {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || !name->isVisible()) {
                if (m_waiting.hasExpired(60000) && QApplication::activeModalWidget()) {
                    m_timer.stop();
                    QApplication::activeModalWidget()->close();
                }
                return;
            }
            m_timer.stop();
            name->clear();
            QTest::keyClicks(name, path);
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        m_timer.start(20);
    }
    bool answered = false;

private:
    QTimer m_timer;
    QElapsedTimer m_waiting;
};

// The information page of each bus sensor, worked as a user does: its
// settings exported and imported again end with "Settings imported
// successfully." on the status line, also for the sensors without
// diagnostics (OAL3564, QZ), whose refusal of the diagnostic read took its
// place; an empty file's import says that the file held nothing.
TEST_F(BusPageThroughTheWindow, AnInformationPageImportEndsSayingSo)
{
    const struct {
        const char* map;
        const char* model;
    } rows[] = {{"OAL3564", "OAL3564"}, {"BIJ", "QZ-SF"}, {"EVT3561", "EVT3561"}, {"GJP5xxx", "GJP5xxx"}};
    const BusPage info{"", "", isA<InfoDialog>(), [](SorvexPluginWidget*) { return true; }, nullptr, nullptr, nullptr};
    QTemporaryDir files;
    StatusBar* status = StatusBar::instance();
    const QString imported = QStringLiteral("Settings imported successfully.");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.map);
        Sim sim;
        ASSERT_TRUE(start(sim, row.map));
        connectTo(sim, row.model);
        ASSERT_TRUE(waitProcessingEvents([&]() { return window->measurementPage() != nullptr; }, 60000));
        auto* page = qobject_cast<InfoDialog*>(showPage(info));
        ASSERT_NE(nullptr, page) << "pages: " << pageClasses().join(", ").toStdString();
        ASSERT_TRUE(page->form()->saveSettings->isVisible());
        QSignalSpy overlays(page, &SorvexPluginWidget::showInfoWarningActionOverlay);
        const auto importFile = [&](const QString& path) {
            overlays.clear();
            FileDialogAnswer answer(path);
            page->form()->loadSettings->click();
            EXPECT_TRUE(answer.answered);
            // A file the header does not tie to this sensor is asked about
            // first: the user says yes.
            if (overlays.isEmpty() || overlays.last().at(4).toString() != QLatin1String("ImportSensorNotCompatible"))
                return;
            QPushButton* yes = nullptr;
            EXPECT_TRUE(waitProcessingEvents(
                [&]() {
                    for (QPushButton* button :
                         window->findChildren<QPushButton*>(QStringLiteral("btnInfoWarningActionOverlayOK")))
                        if (button->isVisible())
                            yes = button;
                    return yes != nullptr;
                },
                10000));
            if (!yes)
                return;
            yes->click();
            EXPECT_TRUE(waitProcessingEvents([&]() { return !yes->isVisible(); }, 10000)) << "the question is gone";
        };

        const QString path = QDir(files.path()).filePath(QStringLiteral("%1.csv").arg(row.map));
        {
            FileDialogAnswer answer(path);
            page->form()->saveSettings->click();
            EXPECT_TRUE(answer.answered);
        }
        ASSERT_TRUE(QFile::exists(path)) << status->statusText().toStdString();
        importFile(path);
        EXPECT_TRUE(
            waitProcessingEvents([&]() { return !page->isImporting() && status->statusText() == imported; }, 60000))
            << status->statusText().toStdString();
        // And it stays: nothing of the refresh after the import comes over it.
        waitProcessingEvents([]() { return false; }, 500);
        EXPECT_EQ(imported, status->statusText());

        const QString empty = QDir(files.path()).filePath(QStringLiteral("empty.csv"));
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
        importFile(empty);
        EXPECT_TRUE(waitProcessingEvents(
            [&]() {
                return status->statusText() ==
                       QLatin1String("The file holds no settings for this sensor: nothing was imported.");
            },
            30000))
            << status->statusText().toStdString();
        if (QLatin1String(row.map) == QLatin1String("OAL3564")) {
            const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
            QDir().mkpath(artifacts);
            window->grab().save(artifacts + QStringLiteral("/oal3564-empty-import.png"));
        }

        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
        ASSERT_TRUE(waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, 30000));
        sim.Kill();
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, BusPageThroughTheWindow, ::testing::ValuesIn(busPages()),
                         [](const ::testing::TestParamInfo<BusPage>& info) { return std::string(info.param.map); });

}  // namespace
