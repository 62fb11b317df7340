// The video page over the real driver: the simulated OTR3966 of the ASCII
// simulator on a pseudo-terminal, its Abs video signal on and two
// evaluation ranges. Regions and threshold edited on the page travel
// through the acquisition's command pipeline to the sensor's command line,
// and the sensor's answers come back into the view and the sidebar.
#include "AsciiSensorSim.h"

#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
#include "Dialogs/VideoDAQ/videodaqview.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/VideoRoiControl/videoroicontrol.h"
#include "Flankpanes/VideoSelectControl/videoselectcontrol.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include "Support/TestWait.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition)
{
    for (const WaitDeadline end; !end.Passed();) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    return condition();
}

std::string commandsOf(const NivoraSim::AsciiSensorSim& device)
{
    std::string all;
    for (const std::string& line : device.Commands())
        all += line;
    return all;
}

bool received(const NivoraSim::AsciiSensorSim& device, const std::string& line)
{
    const auto all = device.Commands();
    return std::find(all.begin(), all.end(), line) != all.end();
}

// The program's settings go to a folder of the test's own.
void useSettingsIn(const QTemporaryDir& dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

}  // namespace

TEST(VideoDAQOverTheDriver, RegionsAndThresholdReachTheOtr3966)
{
    QTemporaryDir settingsDir;
    useSettingsIn(settingsDir);

    NivoraSim::AsciiSensorSim device;
    std::string error;
    ASSERT_TRUE(device.LoadModel("OTR3966", &error)) << error;
    // The Abs video signal is among the RS-422 outputs.
    device.SetEntry("answer", "GETOUTINFO_RS422", "01PEAK01 01PEAK01AMOUNT 01SHUTTER TIMESTAMP 01ABS");
    device.SetEntry("answer", "OUT_RS422", "01PEAK01 01AMOUNT 01SHUTTER TIMESTAMP 01ABS");
    // About the 20 lines a second 921600 Bd carry at 2.5 kHz: a line with
    // every frame would be 10 MB/s, which a loaded machine cannot read while
    // the answers wait behind it.
    device.SetEntry("video", "every", "125");
    ASSERT_TRUE(device.StartPty());
    auto* wrapper = NivoraQt::createSensorInstanceForType(55, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(device.PortPath())},
                                 {"IP_Baudrate", 921600},
                                 // Added to every answer time-out, the open's and the page's reads: a
                                 // loaded machine may hold the simulator up.
                                 {"CP_BaseLevelTimeout", 3000.0}};
    QString text;
    const auto began = std::chrono::steady_clock::now();
    const auto msSince = [&began]() {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
    };
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 55), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(wrapper->hasVideoSignals());
    ASSERT_EQ(2, wrapper->roiParameters().size());
    ASSERT_EQ(2047, wrapper->roiMax());

    {
        DialogVideoDisplayPlugin page(&managed, nullptr);
        ASSERT_NE(nullptr, page.roiControl());
        const std::string opened = msSince();
        ASSERT_EQ(0, stream->startDAQ(1));
        const std::string started = msSince();
        page.showPage();
        page.resume();
        ASSERT_TRUE(waitFor([&]() { return page.currentChannelInfos().arrayChannelCount() >= 1; }))
            << "opened after " << opened << " ms, started after " << started << " ms; the sensor was sent:\n"
            << commandsOf(device);
        // The sensor's ranges arrive with the reads of the resume.
        ASSERT_TRUE(waitFor([&]() { return page.storedRoiValues().value(0).size() == 2; }));
        EXPECT_EQ((QVector<QPair<int, int>>{{100, 1900}, {2000, 2040}}), page.storedRoiValues().at(0));

        page.onRoiValuesApplied({{10.0, 20.0}, {30.0, 40.0}}, 0);
        EXPECT_TRUE(waitFor([&]() { return received(device, "ROI 205 409 614 819\r\n"); }));
        ASSERT_TRUE(waitFor([&]() {
            return page.storedRoiValues().at(0) == QVector<QPair<int, int>>{{205, 409}, {614, 819}};
        }));
        ASSERT_EQ(2, page.view()->rois().at(0).size());
        EXPECT_NEAR(10.0, page.view()->rois().at(0).at(0).first, 0.05);
        EXPECT_NEAR(40.0, page.view()->rois().at(0).at(1).second, 0.05);

        page.onChangeThreshold(12.5, 0);
        EXPECT_TRUE(waitFor([&]() { return received(device, "MIN_THRESHOLD 12.5000\r\n"); }));
        ASSERT_TRUE(waitFor([&]() { return page.view()->thresholds().value(0) == 12.5; }));
        const QVector<QLineF> lines = page.view()->thresholdLines().at(0).first->lines();
        ASSERT_EQ(1, lines.size());
        EXPECT_DOUBLE_EQ(12.5, lines.at(0).y1());
        EXPECT_DOUBLE_EQ(12.5, lines.at(0).y2());
        auto* spin = page.roiControl()->form()->tabWidget->findChild<QDoubleSpinBox*>("thresholdSpinBox_0");
        ASSERT_NE(nullptr, spin);
        EXPECT_DOUBLE_EQ(12.5, spin->value());

        // The video line itself is drawn.
        ASSERT_TRUE(waitFor([&]() {
            return !page.view()->mainSet().records.isEmpty() && !page.view()->mainSet().records.at(0).points.isEmpty();
        }));
        EXPECT_EQ(2048, page.view()->mainSet().records.at(0).points.size());
        page.view()->resize(1000, 600);
        page.view()->show();
        page.onChangeChannel(0);
        QTest::qWait(100);
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        page.view()->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/VideoDAQOverTheDriver_OTR3966.png"));
        page.suspend();
        stream->stopDAQ();
    }
    managed.close();
}

// The simulator as run by hand: no video until the page selects the Abs
// signal, whose output information then lists it, and about ten lines a
// second after that.
TEST(VideoDAQOverTheDriver, TickedAbsSignalDrawsTheOtr3866RunByHand)
{
    QTemporaryDir settingsDir;
    useSettingsIn(settingsDir);

    NivoraSim::AsciiSensorSim device;
    std::string error;
    ASSERT_TRUE(device.LoadModel("OTR3866", &error)) << error;
    device.RunByHand();
    ASSERT_TRUE(device.StartPty());
    auto* wrapper = NivoraQt::createSensorInstanceForType(73, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(device.PortPath())},
                                 {"IP_Baudrate", 115200},
                                 {"CP_BaseLevelTimeout", 3000.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 73), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(wrapper->hasVideoSignals());

    {
        DialogVideoDisplayPlugin page(&managed, nullptr);
        ASSERT_NE(nullptr, page.selectControl());
        ASSERT_EQ(0, stream->startDAQ(1));
        page.showPage();
        page.resume();
        std::string info;
        ASSERT_TRUE(device.AnswerLine("GETOUTINFO_RS422\r\n", info));
        EXPECT_EQ(std::string::npos, info.find("01ABS")) << info;

        QCheckBox* abs = page.selectControl()->checkBox(0);
        ASSERT_NE(nullptr, abs);
        abs->setChecked(true);
        ASSERT_TRUE(waitFor([&]() {
            return !page.view()->mainSet().records.isEmpty() && !page.view()->mainSet().records.at(0).points.isEmpty();
        })) << "the sensor was sent:\n"
            << commandsOf(device);
        EXPECT_EQ(2048, page.view()->mainSet().records.at(0).points.size());
        ASSERT_TRUE(device.AnswerLine("GETOUTINFO_RS422\r\n", info));
        EXPECT_NE(std::string::npos, info.find("01ABS")) << info;

        // The ranges can still be set and read back while the video runs.
        ASSERT_TRUE(waitFor([&]() { return page.storedRoiValues().value(0).size() == 2; }));
        page.onRoiValuesApplied({{10.0, 20.0}, {30.0, 40.0}}, 0);
        EXPECT_TRUE(waitFor([&]() { return received(device, "ROI 205 409 614 819\r\n"); }));
        EXPECT_TRUE(waitFor([&]() {
            return page.storedRoiValues().at(0) == QVector<QPair<int, int>>{{205, 409}, {614, 819}};
        })) << page.storedRoiValues().at(0).value(0).first
            << " " << page.storedRoiValues().at(0).value(1).second << "; the sensor was sent:\n"
            << commandsOf(device);
        // The acquisition asked for the active signals after each of these
        // commands; the sidebar showed the ticked signal all along.
        EXPECT_TRUE(abs->isChecked());
        QTest::qWait(300);
        EXPECT_TRUE(abs->isChecked());
        page.suspend();
        stream->stopDAQ();
    }
    managed.close();
}
