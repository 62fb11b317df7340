// The stream description and transfer, and the serial tunnel, over
// libNivora.so with the simulated generic sensor on a pseudo-terminal.
#include "GenericSensorSim.h"

#include "NivoraQt/RS232Tunnel.h"
#include "NivoraQt/SensorFinder.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace NivoraQt;
using NivoraSim::GenericSensorSim;

namespace {

constexpr int kGenericType = 49;

bool waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QVariantMap portParameters(const GenericSensorSim& device, int baudrate)
{
    return {{"IP_Interface", "RS232"},
            {"IP_Port", QString::fromStdString(device.PortPath())},
            {"IP_Baudrate", baudrate},
            {"IP_ValuesPerFrame", 4}};
}

TEST(GenericStreamOverTheDriver, WholeFramesInOrderAsDescribed)
{
    GenericSensorSim device;
    device.SetValuesPerFrame(4);
    device.SetFrameRate(500.0);
    ASSERT_TRUE(device.Start());
    SensorInstance sensor(kGenericType, 0);
    QString text;
    ASSERT_EQ(0, sensor.openSensor(portParameters(device, 115200), &text)) << text.toStdString();
    TransmittedDataInfo info;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&info, &text)) << text.toStdString();
    EXPECT_EQ(4, info.valuesPerFrame);
    ASSERT_EQ(4, info.signalDescriptions.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QStringLiteral("Signal%1").arg(i + 1), info.signalDescriptions[i].scaledName);

    device.StartStreaming();
    QVector<double> values;
    int frames = 0;
    int gaps = 0;
    double next = -1.0;
    QElapsedTimer timer;
    timer.start();
    while (frames < 300 && timer.elapsed() < 10000) {
        double stamp = 0.0;
        ASSERT_EQ(0, sensor.transferData(&values, &stamp, &text)) << text.toStdString();
        ASSERT_EQ(0, values.size() % 4) << "whole frames only";
        for (int at = 0; at < values.size(); at += 4) {
            if (next >= 0.0 && values[at] != next)
                ++gaps;
            next = values[at] + 1.0;
            ++frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    device.StopStreaming();
    EXPECT_GE(frames, 300);
    EXPECT_EQ(0, gaps) << "value 0 is the frame number";
    EXPECT_EQ(0, sensor.close());
}

// Log lines of the tunnel, from whatever thread they come.
std::mutex g_tunnelLogLock;
QStringList g_tunnelLog;

void collectTunnelLog(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QByteArray(context.category) == "NivoraQt.RS232Tunnel") {
        std::lock_guard<std::mutex> lock(g_tunnelLogLock);
        g_tunnelLog << text;
    }
}

int postStatus(const QUrl& url, const QString& text, QByteArray* body)
{
    QUrl target = url;
    target.setPath("/cmd");
    QProcess curl;
    curl.start("curl", {"-s", "--max-time", "30", "-o", "-", "-w", "\n%{http_code}", "-X", "POST", "--data-binary",
                        text, target.toString()});
    if (!curl.waitForFinished(40000))
        return -1;
    QByteArray out = curl.readAllStandardOutput();
    const int split = out.lastIndexOf('\n');
    if (body)
        *body = QByteArray::fromPercentEncoding(out.left(split));
    return out.mid(split + 1).toInt();
}

TEST(SerialTunnelOverTheDriver, PostedCommandsReachTheSensorAndRatesChange)
{
    GenericSensorSim device;
    ASSERT_TRUE(device.Start());
    SensorInstance sensor(kGenericType, 0);
    // The tunnel's commands take what arrived within their answer time; the
    // margin lets a simulator that waits seconds for a CPU still be in time.
    QVariantMap parameters = portParameters(device, 9600);
    parameters.insert("CP_BaseLevelTimeout", 3000.0);
    sensor.setOpenParameters(parameters);
    const QtMessageHandler previous = qInstallMessageHandler(collectTunnelLog);
    {
        RS232Tunnel tunnel(&sensor);
        QSignalSpy closed(&tunnel, &RS232Tunnel::forwardTunnelClosed);
        QUrl url;
        tunnel.startTunnelServer(url);
        ASSERT_TRUE(url.isValid());

        struct Row {
            const char* text;
            int baudrate;  // IP_Baudrate afterwards
        } rows[] = {
            {"baudrate 115200\r\n", 9600},
            {"BAUDRATE 05\r\n", 9600},
            {"BAUDRATE 115200\r\n", 115200},
            {"LOGIN secret\r\n", 115200},
        };
        for (const Row& row : rows) {
            const int closedBefore = closed.count();
            QByteArray answer;
            EXPECT_EQ(200, postStatus(url, QString::fromUtf8(row.text), &answer)) << row.text;
            EXPECT_EQ(QByteArray("OK ") + row.text, answer) << row.text;
            EXPECT_EQ(row.baudrate, sensor.openParameters().value("IP_Baudrate").toInt()) << row.text;
            // curl's connection was the last: the link the tunnel opened closes.
            EXPECT_TRUE(waitFor([&] { return closed.count() > closedBefore; }, 5000)) << row.text;
            EXPECT_FALSE(sensor.isOpen()) << row.text;
        }
        const auto commands = device.Commands();
        EXPECT_EQ(4u, commands.size());
        tunnel.closeTunnel();
    }
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> lock(g_tunnelLogLock);
    EXPECT_TRUE(g_tunnelLog.contains("Generic command (from sensor website via RS232Tunnel): LOGIN ***\r\n"))
        << g_tunnelLog.join("\n").toStdString();
    EXPECT_FALSE(g_tunnelLog.join(' ').contains("secret"));
}

TEST(SensorFinderOverTheDriver, ASearchOverNoSerialInterfaceEndsWithNothingFound)
{
    // Serial ports and cards off, so no real port is probed; the generic
    // sensor does not browse the network, so its network threads end at once.
    SensorFinder finder;
    finder.setInterfaceScanEnabled(~0, false);
    int finished = 0;
    int found = 0;
    QObject::connect(&finder, &SensorFinder::searchFinished, [&] { ++finished; });
    QObject::connect(&finder, &SensorFinder::sensorFound, [&](const SensorInfo&) { ++found; });
    finder.startSearch(kGenericType);
    EXPECT_TRUE(waitFor([&] { return finished == 1; }, 20000));
    EXPECT_NE(SensorFinder::Error, finder.status());
    EXPECT_EQ(0, found);
    EXPECT_FALSE(waitFor([&] { return finished > 1; }, 600)) << "the search ends once";
}

}  // namespace
