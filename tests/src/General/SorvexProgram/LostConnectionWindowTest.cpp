// The main window on the real driver while its sensor goes away: the
// simulated sensor, on a pseudo-terminal or over loopback TCP, stops while
// the measurement page plots. The status shows the loss at once, one overlay
// says so, the log stays short, a new start finds the loss again, and after
// a disconnect the sensor connects and plots again.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayWidget.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/ProgramTestSupport.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Named: the folder's tests are compiled as one unit.
namespace LostConnectionWindowTest {

bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    return waitProcessingEvents(done, ms);
}

void runFor(int ms)
{
    waitFor([]() { return false; }, ms);
}

// Serial: the PRX4986 on a pseudo-terminal. TCP: the TBV8566 micrometer with
// its values on a data port of their own.
std::unique_ptr<NivoraSim::AsciiSensorSim> startSensor(bool tcp)
{
    auto sim = std::make_unique<NivoraSim::AsciiSensorSim>();
    std::string error;
    EXPECT_TRUE(sim->LoadModel(tcp ? "TBV8566" : "PRX4986", &error)) << error;
    if (!tcp) {
        sim->SetEntry("value", "DIST1", "32760");
        EXPECT_TRUE(sim->StartPty());
        return sim;
    }
    EXPECT_TRUE(sim->StartTcp());
    sim->SetEntry("answer", "OUTPUT", "ETHERNET");
    sim->SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim->DataTcpPort()));
    sim->SetEntry("answer", "GETINFO",
                  "Name:            TBV8566\r\nSerial:          2512034\r\nVersion:         1.110\r\n"
                  "Measuring range: 40.000 mm");
    return sim;
}

QStringList commandLine(const NivoraSim::AsciiSensorSim& sim, bool tcp)
{
    QStringList arguments{QStringLiteral("/opt/Sorvex/Sorvex")};
    if (tcp) {
        arguments << QStringLiteral("/Nivora=TBV8566") << QStringLiteral("IP_Interface=TCP/IP")
                  << QStringLiteral("IP_RemoteAddr=127.0.0.1") << QStringLiteral("IP_RemotePort=%1").arg(sim.TcpPort())
                  << QStringLiteral("IP_DataPort=%1").arg(sim.DataTcpPort());
    } else {
        arguments << QStringLiteral("/Nivora=PRX4986") << QStringLiteral("IP_Interface=RS232")
                  << QStringLiteral("IP_Port=") + QString::fromStdString(sim.PortPath())
                  << QStringLiteral("IP_Baudrate=115200");
    }
    // Room for a simulator thread that waits for a CPU.
    return arguments << QStringLiteral("CP_BaseLevelTimeout=3000.0");
}

bool plots(QtSorvex& window)
{
    DaqPlugin* page = window.measurementPage();
    return page && page->dataBuffer()->sampleCount() > 0;
}

// The overlays on screen (of every kind), with their texts.
QStringList shownOverlayTexts(QtSorvex& window)
{
    QStringList texts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!dynamic_cast<OverlayWidget*>(widget) || !widget->isVisible())
            continue;
        const QLabel* label = widget->findChild<QLabel*>();
        texts << (label ? label->text() : QString());
    }
    return texts;
}

// The program's lines; the offscreen platform's notes on what it cannot do
// (window size hints) are not the program's and appear on no display.
int programLineCount(const std::string& text)
{
    int lines = 0;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines += line.contains(QLatin1String(", default, : This plugin does not support ")) ? 0 : 1;
    return lines;
}

// Settings and data folders of the test's own, English texts, no browser.
class WindowOnTheDriver : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    ProgramSettingsFolder m_folder;
};

class LostConnectionWindow : public WindowOnTheDriver, public ::testing::WithParamInterface<bool> {};

TEST_P(LostConnectionWindow, TheLossShowsAtOnceAndTheSensorConnectsAgain)
{
    const bool tcp = GetParam();
    std::unique_ptr<NivoraSim::AsciiSensorSim> sim = startSensor(tcp);
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine(commandLine(*sim, tcp));
    ASSERT_TRUE(waitFor([&]() { return plots(*window); }, 40000));
    SignalOutputStream* stream = window->activeInstance()->getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);
    StatusBar* status = StatusBar::instance();

    std::string logged;
    QStringList overlays;
    // What reaches the screen (not a fresh rendering): a point of the plot
    // under the veil.
    auto veiledPlot = [&window]() {
        return window->windowHandle()->screen()->grabWindow(window->winId()).toImage().pixelColor(800, 450);
    };
    QColor veiled;
    {
        StderrCapture capture;
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        sim->Stop();
        ASSERT_TRUE(
            waitFor([&]() { return status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost); }, 20000));
        // The loss shows after the reader's short failure rule, not after an
        // answer time-out of 10 s or more; the figure itself is recorded only,
        // as it grows with the machine's load.
        ::testing::Test::RecordProperty("loss_shown_ms", int(sinceLoss.elapsed()));
        EXPECT_LT(sinceLoss.elapsed(), 8000) << "the status shows the loss before any answer time-out";
        EXPECT_EQ(SensorService::Stopped, stream->state());
        ASSERT_TRUE(waitFor([&]() { return !shownOverlayTexts(*window).isEmpty(); }));
        runFor(300);
        overlays = shownOverlayTexts(*window);
        ASSERT_EQ(1, overlays.size()) << overlays.join('|').toStdString();
        EXPECT_TRUE(overlays.first().startsWith(QStringLiteral("The connection to the sensor is lost.")))
            << overlays.first().toStdString();
        veiled = veiledPlot();
        EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Connection lost:: -")))
            << status->statusText().toStdString();
        const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
        QDir().mkpath(artifacts);
        window->grab().save(artifacts + (tcp ? QStringLiteral("/lost-connection-tcp.png")
                                             : QStringLiteral("/lost-connection-serial.png")));

        runFor(int(qMax<qint64>(0, 10000 - sinceLoss.elapsed())));
        logged = capture.text();
    }
    EXPECT_LT(programLineCount(logged), 10) << "lines in the 10 s after the loss:\n" << logged;

    // Start and Stop again while it is gone: still the one overlay.
    for (int i = 0; i < 2; ++i) {
        stream->startDAQ(1);
        runFor(1500);
        stream->stopDAQ();
    }
    runFor(300);
    // The page restarted below the veil; the veil was not drawn over itself.
    EXPECT_NEAR(veiled.lightness(), veiledPlot().lightness(), 4);
    overlays = shownOverlayTexts(*window);
    ASSERT_EQ(1, overlays.size()) << overlays.join('|').toStdString();
    EXPECT_TRUE(overlays.first().startsWith(QStringLiteral("The connection to the sensor is lost.")));

    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&]() { return window->activeInstance() == nullptr && window->pages().size() == 1; }));
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    // The loss went with its connection: its lasting message too.
    EXPECT_FALSE(status->statusText().startsWith(QStringLiteral("Connection lost")))
        << status->statusText().toStdString();
    EXPECT_TRUE(shownOverlayTexts(*window).isEmpty());

    // The sensor back (here: a new one where it was) plots again.
    sim = startSensor(tcp);
    window->connectFromCommandLine(commandLine(*sim, tcp));
    ASSERT_TRUE(waitFor([&]() { return plots(*window); }, 40000));
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    window.reset();
    sim->Stop();
}

INSTANTIATE_TEST_SUITE_P(Links, LostConnectionWindow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Tcp" : "Serial");
                         });

// The PRX4986 whose answers to its information and rate commands are held
// back beyond the driver's time-out: the open succeeds without the sensor's
// measuring range, so the driver delivers raw counts under its "mm" label.
// The window shows them as raw counts, without a unit, and says why.
using HeldOpenWindow = WindowOnTheDriver;

TEST_F(HeldOpenWindow, ASensorWithoutItsSetUpShowsRawCountsWithoutAUnit)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX4986", &error)) << error;
    sim.SetEntry("hold", "MEASRATE", "6000");
    sim.SetEntry("hold", "GETINFO", "6000");
    ASSERT_TRUE(sim.StartPty());
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine(commandLine(sim, false));
    ASSERT_TRUE(waitFor([&]() { return plots(*window); }, 60000));
    runFor(500);

    const ChannelInfos& infos = window->measurementPage()->dataBuffer()->channelInfos();
    ASSERT_GE(infos.valueChannelCount(), 1);
    EXPECT_EQ(QStringLiteral("Distance1"), infos.channelName(0));
    EXPECT_EQ(QString(), infos.channelUnitText(0)) << "raw counts carry no length unit";
    EXPECT_FALSE(infos.hasDistanceChannel());
    StatusBar* status = StatusBar::instance();
    EXPECT_TRUE(status->toolStatus().testFlag(StatusBar::ToolStatusSetupMissing));
    auto* handler = dynamic_cast<SensorDAQHandler*>(window->activeInstance()->getService<SignalOutputStream>());
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(1, handler->unscaledChannelCount());
    // The status log says why (it takes the collected messages each second).
    auto* table = status->findChild<QTableWidget*>(QStringLiteral("logMessageDisplayTable"));
    ASSERT_NE(nullptr, table);
    EXPECT_TRUE(waitFor([&]() {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 2)->text() == QStringLiteral("Measuring range unknown") &&
                table->item(row, 3)->text().contains(QStringLiteral("Distance1 shows raw counts, without a unit")))
                return true;
        }
        return false;
    }));
    const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
    QDir().mkpath(artifacts);
    window->grab().save(artifacts + QStringLiteral("/held-open.png"));
    // Raw counts are whole numbers: no decimals in the big value.
    auto bigValue = [&window]() {
        XJQtNumberLabel* label = window->measurementPage()->getDaqViewInstance()->headerLabel(0);
        return label ? label->getTextLabel()->text() : QStringLiteral("<none>");
    };
    EXPECT_TRUE(waitFor([&]() { return !bigValue().isEmpty() && bigValue().at(0).isDigit(); }))
        << bigValue().toStdString();
    EXPECT_FALSE(bigValue().contains(QLatin1Char('.'))) << bigValue().toStdString();

    // The range answered later (the information page's Get_Info): the run
    // ends and a new one shows the channel in millimetres from its start;
    // no raw count is plotted under that unit.
    sim.RemoveEntry("hold", "GETINFO");
    NivoraQt::SensorInstance* sensor = window->activeInstance()->sensorInstance();
    QVariantMap information;
    ASSERT_EQ(0, sensor->sendCommandGetParameters(QStringLiteral("Get_Info"), QVariantMap(), &information, nullptr,
                                                  NivoraQt::AnswerOnSuccess));
    ASSERT_TRUE(waitFor([&]() {
        const XJDataBuffer* buffer = window->measurementPage()->dataBuffer();
        return buffer->channelInfos().valueChannelCount() >= 1 &&
               buffer->channelInfos().channelUnitText(0) == QStringLiteral("mm") && buffer->sampleCount() > 0;
    })) << window->measurementPage()->dataBuffer()->channelInfos().channelUnitText(0).toStdString();
    // Said in the status log (the line itself may show a weightier message
    // of the new start, here the held rate's time-out).
    EXPECT_TRUE(waitFor([&]() {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 2)->text() == QStringLiteral("Data description changed") &&
                table->item(row, 3)->text().contains(
                    QStringLiteral("the acquisition restarts with the new description")))
                return true;
        }
        return false;
    }));
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusSetupMissing));
    EXPECT_EQ(0, handler->unscaledChannelCount());
    runFor(500);
    const XJDataBuffer* buffer = window->measurementPage()->dataBuffer();
    for (quint64 i = 0; i < buffer->sampleCount(); ++i)
        ASSERT_LT(std::fabs(buffer->valueAt(i, 0)), 1000.0) << "sample " << i << " is a raw count";
    window->grab().save(artifacts + QStringLiteral("/held-open-range-later.png"));
    EXPECT_TRUE(waitFor([&]() { return bigValue().contains(QLatin1Char('.')); })) << "millimetres with decimals";

    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&]() { return window->activeInstance() == nullptr; }));
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusSetupMissing));
    window.reset();
    sim.Stop();
}

}  // namespace LostConnectionWindowTest

namespace LostConnectionWindowTest {

// A port that is not there: the three open attempts fail. The status says
// so and names the port; the status log shows the driver's reason whole.
using FailedOpenWindow = WindowOnTheDriver;

TEST_F(FailedOpenWindow, TheStatusNamesThePortThatDidNotOpen)
{
    const QString port = QStringLiteral("/dev/ttyNoSuchPort7");
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=PRX4986"),
                                    QStringLiteral("IP_Interface=RS232"), QStringLiteral("IP_Port=") + port,
                                    QStringLiteral("IP_Baudrate=115200")});
    StatusBar* status = StatusBar::instance();
    const QString said = QStringLiteral("Opening failed:: lumiTRAK PRX4986 on port ") + port + QStringLiteral(": -2");
    ASSERT_TRUE(waitFor([&]() { return status->statusText().startsWith(said); }, 30000))
        << status->statusText().toStdString();
    EXPECT_EQ(nullptr, window->activeInstance());
    EXPECT_EQ(LogError, status->currentMessageType());
    // The status line shows that much of it.
    auto* shown = status->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(nullptr, shown);
    EXPECT_TRUE(shown->text().startsWith(said.left(said.size() - 4))) << shown->text().toStdString();
    // The loading panel has faded out.
    EXPECT_TRUE(waitFor([&]() { return shownOverlayTexts(*window).isEmpty(); }));
    const QString artifacts = QStringLiteral(SORVEX_ARTIFACT_DIR);
    QDir().mkpath(artifacts);
    window->grab().save(artifacts + QStringLiteral("/failed-open.png"));

    // The status log shows the driver's reason whole: its row is as tall as
    // the wrapped text needs.
    auto* table = status->findChild<QTableWidget*>(QStringLiteral("logMessageDisplayTable"));
    ASSERT_NE(nullptr, table);
    ASSERT_TRUE(waitFor([&]() { return table->rowCount() > 0 && table->window()->isVisible(); }));
    QTableWidgetItem* message = nullptr;
    ASSERT_TRUE(waitFor([&]() {
        for (int row = table->rowCount() - 1; row >= 0 && !message; --row) {
            QTableWidgetItem* item = table->item(row, 3);
            if (item && item->text().startsWith(QStringLiteral("-2 (ERR_CANNOT_OPEN)")) && item->text().contains(port))
                message = item;
        }
        return message != nullptr;
    }));
    table->scrollToItem(message);
    runFor(300);
    const QRect cell = table->visualItemRect(message);
    const QRect needed = table->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 8, 10000),
                                                           Qt::TextWordWrap | Qt::AlignLeft, message->text());
    EXPECT_GE(cell.height(), needed.height()) << message->text().toStdString();
    table->window()->grab().save(artifacts + QStringLiteral("/failed-open-log.png"));

    // The next connect takes the failure back.
    window->connectFromCommandLine({QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=PRX4986"),
                                    QStringLiteral("IP_Interface=RS232"), QStringLiteral("IP_Port=/dev/ttyNoSuchPort8"),
                                    QStringLiteral("IP_Baudrate=115200")});
    ASSERT_TRUE(waitFor([&]() { return status->statusText().contains(QStringLiteral("ttyNoSuchPort8")); }, 30000));
    EXPECT_FALSE(status->statusText().contains(port));
    window.reset();
}

}  // namespace LostConnectionWindowTest
