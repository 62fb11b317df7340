// The information page of a PRK8836 connected from the command line, in the
// whole window on the real driver and the simulated sensor: its settings
// export writes the driver's setup record behind a header that names the
// sensor's version, and that file counts as compatible with the same sensor.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"

#include "DAQ/xjdatabuffer.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/Info/infodialog.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SettingsExportWindow, APRK8836ExportsItsSetupRecordAndReadsItBack)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK8836", &error)) << error;
    sim.SetEntry("answer", "ROI", "100.0 2500.5");
    ASSERT_TRUE(sim.StartPty());

    ProgramSettingsFolder folder;

    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/SENSOR=PRK8836,RS232,") +
                                                                              QString::fromStdString(sim.PortPath()) +
                                                                              QStringLiteral(",115200")});
    InfoDialog* info = nullptr;
    ASSERT_TRUE(waitProcessingEvents(
        [&]() {
            for (SorvexPluginWidget* page : window->pages())
                if (auto* found = qobject_cast<InfoDialog*>(page))
                    info = found;
            return info != nullptr;
        },
        40000));
    // The page's acquisition stops when the information page is shown: the
    // check below reads what it recorded before, so a sample must be in.
    auto distance = [&window]() {
        const XJDataBuffer* buffer = window->measurementPage()->dataBuffer();
        const int c = buffer->channelInfos().valueChannelCount() - 1;
        return buffer->sampleCount() > 0 && c >= 0 ? buffer->valueAt(buffer->sampleCount() - 1, c) : -1.0;
    };
    ASSERT_NE(nullptr, window->measurementPage());
    ASSERT_TRUE(waitProcessingEvents([&]() { return distance() == 2500.0; }, 20000)) << distance();
    info->resume();

    const QString path = QDir(folder.path()).filePath("prk8836.csv");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        QSignalSpy overlays(info, &SorvexPluginWidget::showInfoWarningActionOverlay);
        info->writeExportHeader(stream);
        info->runSetupTransfer(false, stream);
        EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(written.contains("### SoftwareVersion:1.4.2\r\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("S_Command=\"Set_ROI\" SP_ROIStart=100.0 SP_ROIEnd=2500.5")) << written.toStdString();
    info->setImportFileName(path);
    EXPECT_TRUE(info->isImportCompatible());

    // Written back, the record leaves what the sensor sends as it was: its
    // output command sets the timestamp alone (the module keeps its
    // temperature output), the sensor's output list is the one before, and
    // the window still decodes timestamp, temperature and distance.
    EXPECT_TRUE(written.contains("SP_OutputAdditionalTemperature_RS422=1")) << written.toStdString();
    auto outputInfo = [&sim]() {
        std::string answer;
        sim.AnswerLine("GETOUTINFO_RS422\r\n", answer);
        return answer;
    };
    const std::string outputsBefore = outputInfo();
    EXPECT_EQ("GETOUTINFO_RS422 DIST1 TIMESTAMP TEMPERATURE\r\n->", outputsBefore);
    auto channelNames = [&window]() {
        QStringList names;
        const ChannelInfos& infos = window->measurementPage()->dataBuffer()->channelInfos();
        for (int i = 0; i < infos.valueChannelCount(); ++i)
            names << infos.channelName(i);
        return names;
    };
    const QStringList before = channelNames();
    EXPECT_EQ(3, before.size()) << before.join('|').toStdString();
    const size_t mark = sim.Commands().size();
    info->startImport();
    waitProcessingEvents([]() { return false; }, 3000);
    const std::vector<std::string> all = sim.Commands();
    const std::vector<std::string> sent(all.begin() + long(mark), all.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), std::string("OUTADD_RS422 TIMESTAMP\r\n")), sent.end());
    EXPECT_EQ(outputsBefore, outputInfo()) << "the import leaves the sensor's outputs as they were";
    ASSERT_TRUE(waitProcessingEvents([&]() { return channelNames() == before && distance() == 2500.0; }, 20000))
        << channelNames().join('|').toStdString() << " " << distance();
    waitProcessingEvents([]() { return false; }, 1000);
    EXPECT_EQ(2500.0, distance()) << "the distance decodes as the distance";

    window.reset();
    sim.Stop();
}

// The keys whose answers differ between two snapshots of a simulator.
std::string changedAnswers(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after)
{
    std::string out;
    for (const auto& entry : after) {
        const auto old = before.find(entry.first);
        if (old == before.end() || old->second != entry.second)
            out += entry.first + ": \"" + (old == before.end() ? std::string("<none>") : old->second) + "\" -> \"" +
                   entry.second + "\"\n";
    }
    for (const auto& entry : before)
        if (after.find(entry.first) == after.end())
            out += entry.first + ": removed\n";
    return out;
}

// Every family that exports its settings: the export, imported into the same
// sensor, leaves what the sensor keeps and what the window plots as it was.
TEST(SettingsExportWindow, AnExportImportedIntoTheSameSensorChangesNothing)
{
    // Settings away from the scripts' defaults, so that a value the import
    // drops or sends as its default shows.
    const struct {
        const char* model;
        bool tcp;
        const char* sensor;
        std::vector<std::pair<const char*, const char*>> answers;
    } cases[] = {
        {"KH1466",
         true,
         "KH1466",
         {{"SRA?", "1"},
          {"AVT?", "1"},
          {"AVN?", "3"},
          {"TAR?", "1"},
          {"SCA?", "1;10;1500"},
          {"DMD?", "1"},
          {"ETF?", "Line 4"}}},
        {"PRK1266",
         false,
         "PRK1266",
         {{"OUTADD_RS422", "TEMPERATURE"},
          {"ROI", "100.0 2500.5"},
          {"MEASSETTINGS PRESETMODE", "DYNAMIC"},
          {"TRIGGERCOUNT", "25"},
          {"MASTERSIGNAL", "12.5"},
          {"ANALOGSCALERANGE", "10.0 900.0"}}},
        {"BKT", false, "BKT", {{"COLORSPACE", "Luv"}, {"WHITELED", "70"}, {"DATARATE", "50.0"}, {"OUT", "CH01 CH03"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        NivoraSim::AsciiSensorSim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadModel(c.model, &error)) << error;
        for (const auto& answer : c.answers)
            sim.SetEntry("answer", answer.first, answer.second);
        ASSERT_TRUE(c.tcp ? sim.StartTcp() : sim.StartPty());

        ProgramSettingsFolder folder;
        auto window = std::make_unique<QtSorvex>();
        window->resize(1280, 800);
        window->show();
        QStringList arguments{QStringLiteral("/opt/Sorvex/Sorvex")};
        if (c.tcp) {
            // The simulator's port is its own: a control file names it.
            const QString control = QDir(folder.path()).filePath(QStringLiteral("%1.txt").arg(c.model));
            QFile file(control);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QStringLiteral("%1 IP_Interface=TCP/IP IP_RemoteAddr=127.0.0.1 IP_RemotePort=%2\r\n")
                           .arg(QLatin1String(c.sensor))
                           .arg(sim.TcpPort())
                           .toUtf8());
            file.close();
            arguments << QStringLiteral("/Control=") + control;
        } else {
            arguments << QStringLiteral("/SENSOR=%1,RS232,%2,115200")
                             .arg(QLatin1String(c.sensor), QString::fromStdString(sim.PortPath()));
        }
        window->connectFromCommandLine(arguments);
        InfoDialog* info = nullptr;
        ASSERT_TRUE(waitProcessingEvents(
            [&]() {
                for (SorvexPluginWidget* page : window->pages())
                    if (auto* found = qobject_cast<InfoDialog*>(page))
                        info = found;
                return info != nullptr && window->measurementPage() != nullptr;
            },
            90000));
        auto channelNames = [&window]() {
            QStringList names;
            const ChannelInfos& infos = window->measurementPage()->dataBuffer()->channelInfos();
            for (int i = 0; i < infos.valueChannelCount(); ++i)
                names << infos.channelName(i);
            return names;
        };
        auto samples = [&window]() { return window->measurementPage()->dataBuffer()->sampleCount(); };
        ASSERT_TRUE(waitProcessingEvents([&]() { return samples() > 0; }, 60000));
        const QStringList before = channelNames();
        ASSERT_FALSE(before.isEmpty());
        auto rate = [&window]() { return window->measurementPage()->dataBuffer()->channelInfos().dataRate(); };
        const double rateBefore = rate();
        // To the information page, as a user goes there.
        auto show = [&window](SorvexPluginWidget* page) {
            const int index = int(window->pages().indexOf(page));
            window->onCurrentTabChanged(index);
            return waitProcessingEvents([&]() { return window->currentPageIndex() == index; }, 30000);
        };
        ASSERT_TRUE(show(info));

        const QString path = QDir(folder.path()).filePath(QStringLiteral("%1.csv").arg(c.model));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QTextStream stream(&file);
            stream.setCodec("UTF-8");
            QSignalSpy overlays(info, &SorvexPluginWidget::showInfoWarningActionOverlay);
            info->writeExportHeader(stream);
            info->runSetupTransfer(false, stream);
            EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        file.close();
        EXPECT_TRUE(written.contains(QStringLiteral("S_Command=\"Set_"))) << written.toStdString();
        EXPECT_FALSE(written.contains(QStringLiteral("!!ERROR!!"))) << written.toStdString();

        const std::map<std::string, std::string> kept = sim.Answers();
        const size_t mark = sim.Commands().size();
        QSignalSpy overlays(info, &SorvexPluginWidget::showInfoWarningActionOverlay);
        info->setImportFileName(path);
        info->startImport();
        waitProcessingEvents([]() { return false; }, 3000);
        EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
        const std::vector<std::string> all = sim.Commands();
        std::string sent;
        for (size_t i = mark; i < all.size(); ++i)
            sent += all[i];
        EXPECT_FALSE(sent.empty()) << "the import wrote the record back";
        EXPECT_EQ("", changedAnswers(kept, sim.Answers())) << written.toStdString() << "\nsent:\n" << sent;
        // Back on the measurement page the same channels are plotted anew.
        const double imported = window->measurementPage()->dataBuffer()->lastTimestamp();
        ASSERT_TRUE(show(window->measurementPage()));
        EXPECT_TRUE(waitProcessingEvents(
            [&]() {
                return channelNames() == before && samples() > 0 &&
                       window->measurementPage()->dataBuffer()->lastTimestamp() > imported;
            },
            30000))
            << channelNames().join('|').toStdString() << " before: " << before.join('|').toStdString();
        EXPECT_EQ(rateBefore, rate()) << "the driver keeps the rate the sensor measures at";

        window.reset();
        sim.Stop();
    }
}

// Answers the next file dialog as a user does: the name typed into its
// name field, then Return. A dialog it cannot answer is cancelled after a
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

// The BKT on the information page, as a user works it: export to a file
// named in the dialog, one setting changed on the controller, import of the
// same file; the status line says so and the setting is back.
TEST(SettingsExportWindow, AChangedBKTSettingComesBackWithTheImport)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("BKT", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    ProgramSettingsFolder folder;
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine(
        {QStringLiteral("/opt/Sorvex/Sorvex"),
         QStringLiteral("/SENSOR=BKT,RS232,%1,115200").arg(QString::fromStdString(sim.PortPath()))});
    InfoDialog* info = nullptr;
    ASSERT_TRUE(waitProcessingEvents(
        [&]() {
            for (SorvexPluginWidget* page : window->pages())
                if (auto* found = qobject_cast<InfoDialog*>(page))
                    info = found;
            return info != nullptr && window->measurementPage() != nullptr;
        },
        90000));
    const int index = int(window->pages().indexOf(info));
    window->onCurrentTabChanged(index);
    ASSERT_TRUE(waitProcessingEvents([&]() { return window->currentPageIndex() == index; }, 30000));
    ASSERT_TRUE(info->form()->saveSettings->isVisible());

    const auto whiteLed = [&sim]() {
        const std::map<std::string, std::string> answers = sim.Answers();
        const auto found = answers.find("WHITELED");
        return found == answers.end() ? std::string("<none>") : found->second;
    };
    const std::string saved = whiteLed();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("bkt-settings.csv"));
    StatusBar* status = StatusBar::instance();
    {
        FileDialogAnswer answer(path);
        info->form()->saveSettings->click();
        EXPECT_TRUE(answer.answered);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << status->statusText().toStdString();
    const QString written = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(written.contains(QStringLiteral("S_Command=\"Set_WhiteLED\" SP_WhiteLED=%1").arg(saved.c_str())))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("!!ERROR!!"))) << written.toStdString();

    sim.SetEntry("answer", "WHITELED", "70");
    ASSERT_EQ("70", whiteLed());
    QSignalSpy overlays(info, &SorvexPluginWidget::showInfoWarningActionOverlay);
    {
        FileDialogAnswer answer(path);
        info->form()->loadSettings->click();
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_EQ(0, overlays.size()) << overlays.value(0).value(3).toString().toStdString();
    EXPECT_TRUE(waitProcessingEvents(
        [&]() { return status->statusText() == QLatin1String("Settings imported successfully."); }, 20000))
        << status->statusText().toStdString();
    EXPECT_EQ(saved, whiteLed());
    const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
    QDir().mkpath(artifacts);
    window->grab().save(artifacts + QStringLiteral("/bkt-settings-imported.png"));

    window.reset();
    sim.Stop();
}

}  // namespace
