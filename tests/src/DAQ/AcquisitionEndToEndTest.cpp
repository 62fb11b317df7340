// The whole acquisition over libNivora.so: the simulated generic sensor on a
// pseudo-terminal at 5 kHz streams through SensorInstance, the handler and
// its worker into a sink for 50000 frames (10 s); every frame arrives, none
// twice.
#include "GenericSensorSim.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps value 0 (the frame number) of every sample.
class FrameNumberSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& sample) override { frames.push_back(sample.values[0]); }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        for (quint64 i = 0; i < buffer.sampleCount(); ++i)
            frames.push_back(buffer.sampleAt(i).values[0]);
    }
    void setChannelInfos(const ChannelInfos& infos) override { channels = infos.valueChannelCount(); }

    std::vector<double> frames;
    int channels = 0;
};

TEST(AcquisitionEndToEnd, GenericSensorAt5kHzLosesNoFrame)
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    NivoraSim::GenericSensorSim device;
    device.SetValuesPerFrame(4);
    device.SetFrameRate(5000.0);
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
    FrameNumberSink sink;
    stream->addSink(&sink);
    ASSERT_EQ(0, stream->startDAQ(0));
    EXPECT_EQ(4, sink.channels);
    device.StartStreaming();

    // A loaded machine slows the device's schedule: wait for its frames, not for a clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return device.FramesSent() >= 50000; }, 60000))
        << device.FramesSent() << " frames sent";
    const std::size_t sent = device.FramesSent();
    device.StopStreaming();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.frames.size() >= sent; }, 20000))
        << sink.frames.size() << " of " << sent << " frames arrived";
    stream->stopDAQ();
    stream->removeSink(&sink);

    ASSERT_FALSE(sink.frames.empty());
    EXPECT_GE(sink.frames.size(), sent);
    // The device counts a frame once its write returned, which can be after it was read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.frames.size() <= device.FramesSent(); }, 20000))
        << sink.frames.size() << " frames arrived, " << device.FramesSent() << " sent";
    EXPECT_EQ(0.0, sink.frames.front());
    std::size_t gaps = 0;
    for (std::size_t k = 1; k < sink.frames.size(); ++k) {
        if (sink.frames[k] != sink.frames[k - 1] + 1.0) {
            if (++gaps < 5)
                ADD_FAILURE() << "after frame " << sink.frames[k - 1] << " came " << sink.frames[k];
        }
    }
    EXPECT_EQ(0u, gaps);
    managed.close();
}

}  // namespace
