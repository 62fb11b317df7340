// A typed terminal line over the real driver: while acquisition streams
// from the simulated generic sensor on a pseudo-terminal, the line travels
// through the acquisition worker to the device and its answer comes back
// into the output pane; once acquisition stopped, the next line goes
// directly and is answered just the same.
#include "GenericSensorSim.h"

#include "Dialogs/Terminal/DebugView.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool deviceGot(const NivoraSim::GenericSensorSim& device, const std::string& line)
{
    const auto lines = device.Commands();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(DebugViewOverTheDriver, TypedLinesReachTheDeviceWithAndWithoutAcquisition)
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    NivoraSim::GenericSensorSim device;
    device.SetFrameRate(200.0);
    device.SetAnswer("SERIAL 4711\r\n");
    ASSERT_TRUE(device.Start());
    auto* wrapper = NivoraQt::createSensorInstanceForType(49, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(device.PortPath())},
                                 {"IP_Baudrate", 115200},
                                 {"IP_ValuesPerFrame", 4}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 49), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);

    // What the driver reports while the line goes out (the worker's thread).
    QMutex reportsLock;
    QStringList reports;
    QObject::connect(
        wrapper, &NivoraQt::SensorInstance::errorMessage, wrapper,
        [&](const QString&, NivoraQt::ErrorCode, const QString& text) {
            QMutexLocker lock(&reportsLock);
            reports << text;
        },
        Qt::DirectConnection);
    const auto reportsWith = [&](const char* part) {
        QMutexLocker lock(&reportsLock);
        return int(reports.filter(QLatin1String(part)).size());
    };

    {
        DebugView page(&managed, nullptr);
        QPlainTextEdit* out = page.form()->sensorAnswerTextOut;
        ASSERT_EQ(0, stream->startDAQ(0));
        device.StartStreaming();

        page.form()->sensorCmdLineEdit->setText("ID?");
        QTest::keyClick(page.form()->sensorCmdLineEdit, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&]() { return deviceGot(device, "ID?\r\n"); }, 10000))
            << "the worker sends the queued line while streaming";
        EXPECT_TRUE(waitFor([&]() { return out->toPlainText().contains("SERIAL 4711"); }, 10000))
            << out->toPlainText().toStdString();
        // The frames the line's clear dropped are reported once, as what
        // they are and with the line the user typed (the driver names its
        // own command); no ring-buffer overflow.
        QTest::qWait(300);
        {
            QMutexLocker lock(&reportsLock);
            EXPECT_LE(reports.filter(QLatin1String("Unread data cleared before command")).size(), 1)
                << reports.join('\n').toStdString();
            for (const QString& r : reports.filter(QLatin1String("Unread data cleared before command")))
                EXPECT_TRUE(r.contains(QLatin1String("'ID?'")) && !r.contains(QLatin1String("Cmd_Generic")))
                    << r.toStdString();
        }
        EXPECT_EQ(0, reportsWith("Ringbuffer overflow"));

        stream->stopDAQ();
        device.StopStreaming();
        out->clear();
        page.form()->sensorCmdLineEdit->setText("VER?");
        QTest::keyClick(page.form()->sensorCmdLineEdit, Qt::Key_Return);
        EXPECT_TRUE(deviceGot(device, "VER?\r\n")) << "without acquisition the line goes at once";
        EXPECT_TRUE(out->toPlainText().contains("SERIAL 4711")) << out->toPlainText().toStdString();
    }
    managed.close();
}
