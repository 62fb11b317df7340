// A managed sensor connection: its description stored as sensor 1, the
// acquisition stream as its SignalOutputStream service, closing, and the
// service base's state signal.
#include "FakeNivora.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "NivoraQt/SensorInstance.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class ManagedSensorInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { FakeNivora::reset(); }
    void TearDown() override { FakeNivora::reset(); }

    static NivoraQt::SensorInfo description()
    {
        QVariantMap parameters;
        parameters["IP_Interface"] = "RS232";
        parameters["IP_Port"] = "/dev/ttyS0";
        parameters["SA_Sensor"] = "PRK4422";
        return NivoraQt::SensorInfo(parameters, 20);
    }
};

class OtherService : public SensorService {
public:
    using SensorService::SensorService;
    int startService() override { return 0; }
    void stopService() override {}
};

TEST_F(ManagedSensorInstanceTest, OwnsInstanceAndAcquisitionService)
{
    auto* wrapper = new NivoraQt::SensorInstance(20);
    const int handle = wrapper->handle();
    {
        ManagedSensorInstance managed(description(), wrapper, 3, nullptr);
        EXPECT_EQ(wrapper, managed.sensorInstance());
        EXPECT_EQ(20, managed.sensorInfo().sensorType());
        ASSERT_EQ(1, wrapper->sensorInformations().size());
        EXPECT_EQ(QStringLiteral("PRK4422"), wrapper->sensorInformationValue(1, "SA_Sensor").toString());

        auto* stream = managed.getService<SignalOutputStream>();
        ASSERT_NE(nullptr, stream);
        EXPECT_NE(nullptr, dynamic_cast<SensorDAQHandler*>(stream));
        EXPECT_EQ(&managed, stream->parent());
        EXPECT_EQ(wrapper, stream->sensorInstance());
        EXPECT_EQ(20, stream->sensorType());
        EXPECT_EQ(SensorService::Stopped, stream->state());
        EXPECT_EQ(-1, stream->displayUnit());
        EXPECT_EQ(nullptr, managed.getService<OtherService>()) << "no entry";
        EXPECT_EQ(nullptr, managed.getService<SensorService>()) << "entries are found by their registered class";
    }
    EXPECT_EQ(std::vector<int32_t>{handle}, FakeNivora::released());
}

TEST_F(ManagedSensorInstanceTest, CloseStopsServicesClosesAndTellsTheProgram)
{
    auto* wrapper = new NivoraQt::SensorInstance(20);
    ASSERT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    auto managed = std::make_unique<ManagedSensorInstance>(description(), wrapper, 0);
    auto* stream = managed->getService<SignalOutputStream>();
    QSignalSpy stopped(stream, &SignalOutputStream::daqStopped);
    QSignalSpy disconnected(SignalManager::instance(), &SignalManager::notifySensorDisconnected);

    managed->close();
    EXPECT_EQ(1, stopped.count());
    EXPECT_EQ(1, disconnected.count());
    EXPECT_FALSE(wrapper->isOpen());

    managed.reset();
    EXPECT_EQ(1, disconnected.count()) << "a closed sensor is not closed again on destruction";
}

TEST_F(ManagedSensorInstanceTest, DestroyingAnOpenInstanceClosesItOnce)
{
    auto* wrapper = new NivoraQt::SensorInstance(20);
    ASSERT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    QSignalSpy disconnected(SignalManager::instance(), &SignalManager::notifySensorDisconnected);
    {
        ManagedSensorInstance managed(description(), wrapper, 0);
    }
    EXPECT_EQ(1, disconnected.count());
    EXPECT_EQ(1u, FakeNivora::released().size());
}

TEST_F(ManagedSensorInstanceTest, SetStateAlwaysSignals)
{
    ManagedSensorInstance managed(description(), new NivoraQt::SensorInstance(20), 0);
    auto* stream = managed.getService<SignalOutputStream>();
    QSignalSpy spy(stream, &SensorService::stateChanged);
    stream->setState(SensorService::Stopped);
    stream->setState(SensorService::Stopped);
    EXPECT_EQ(2, spy.count());
}

}  // namespace
