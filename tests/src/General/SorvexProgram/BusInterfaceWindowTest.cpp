// A bus sensor behind the QJ4618 Ethernet interface in the whole window on
// the real driver: the connection from the command line makes the inductive
// sensor's setup page, the window's reader takes the sensor's parameters
// from the interface's web server, and a parameter written to the interface
// is read back from it after a disconnect and a new connection. The web
// server listens on port 80, as the interface's does, so the test runs
// itself again in a network namespace of its own (root only).
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"
#include "AsciiWebPages.h"

#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SignalManager.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/ProgramTestSupport.h"
#include "Support/TestShell.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBusConnectMs = 90000;
constexpr int kBusDeadlineMs = 60000;

// The value field of the parameter's line in the reader's table, empty
// while the reader has none.
QString busParameterValue(const QtSorvex& window, int id)
{
    SensorViaQJ4618* reader = window.qj4618Reader();
    QString description;
    if (!reader || !reader->getConfigDescription(description))
        return QString();
    for (const QString& line : description.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 8 && fields.at(0).trimmed().toInt() == id)
            return fields.at(7).trimmed();
    }
    return QString();
}

}  // namespace

TEST(BusInterfaceWindow, AParameterWrittenToAQj4618BusSensorIsReadBackFromItsWebServer)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "port 80 in a network namespace of its own needs root";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int status = 0;
    // A child that hangs is ended, so the test fails instead.
    const std::string out = RunShell(std::string("QT_QPA_PLATFORM=offscreen timeout -s KILL 280 unshare --net -- sh -c "
                                                 "'ip link set lo up && exec \"$0\" "
                                                 "--gtest_filter=BusInterfaceWindowNetnsChild.*' ") +
                                         self,
                                     &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    EXPECT_EQ(0, status);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos);
    EXPECT_EQ(out.find("[  SKIPPED ]"), std::string::npos);
}

TEST(BusInterfaceWindowNetnsChild, ParameterReadBack)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("QJ4618", &error)) << error;
    sim.SelectNetworkOutput();
    ASSERT_TRUE(sim.StartTcp(0));
    NivoraSim::AsciiWebPages web(sim);
    ASSERT_TRUE(web.Start(80));

    ProgramSettingsFolder folder(true);
    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    const QStringList arguments = {QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=QJ4618/ETH_GJP5xxx"),
                                   QStringLiteral("IP_Interface=TCP/IP"), QStringLiteral("IP_RemoteAddr=127.0.0.1"),
                                   QStringLiteral("IP_RemotePort=%1").arg(sim.TcpPort())};
    auto connect = [&]() -> InduSetupDialog* {
        window->connectFromCommandLine(arguments);
        InduSetupDialog* page = nullptr;
        waitProcessingEvents(
            [&]() {
                for (SorvexPluginWidget* p : window->pages())
                    if (auto* found = qobject_cast<InduSetupDialog*>(p))
                        page = found;
                return page && window->activeInstance();
            },
            kBusConnectMs);
        if (page)
            window->onCurrentTabChanged(int(window->pages().indexOf(page)));
        return page;
    };
    auto disconnect = [&]() {
        window->onCurrentTabChanged(0);
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
        return waitProcessingEvents([&]() { return window->activeInstance() == nullptr; }, kBusDeadlineMs);
    };

    ASSERT_NE(nullptr, connect());
    EXPECT_EQ(10034, window->activeInstance()->sensorInstance()->sensorType());
    // The shown page asks the reader; the table comes from the web server.
    ASSERT_TRUE(
        waitProcessingEvents([&]() { return busParameterValue(*window, 32776) == QLatin1String("2"); }, kBusDeadlineMs))
        << busParameterValue(*window, 32776).toStdString();

    const QVariantMap written{{QStringLiteral("SP_ParameterID"), 32776},
                              {QStringLiteral("SP_Value"), QStringLiteral("5")}};
    EXPECT_EQ(0, int(window->activeInstance()->sensorInstance()->sendCommandSetParameters(
                     QStringLiteral("Set_ConfigParameter"), written)));
    const auto lines = sim.Commands();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("$PID32776:5") != std::string::npos; }));

    ASSERT_TRUE(disconnect());
    ASSERT_NE(nullptr, connect());
    EXPECT_TRUE(
        waitProcessingEvents([&]() { return busParameterValue(*window, 32776) == QLatin1String("5"); }, kBusDeadlineMs))
        << busParameterValue(*window, 32776).toStdString();
    ASSERT_TRUE(disconnect());
    window.reset();
}
