// The instance manager and the website providers over the fake driver: one
// instance per described sensor, keys that keep names and values apart, the
// provider a sensor gets, its address and readiness, logging and releasing.
#include "General/SensorInstanceManager.h"
#include "DAQ/sensordaqhandler.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/WebsiteProvider.h"

#include "FakeNivora.h"

#include "NivoraQt/RS232Tunnel.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class SensorInstanceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { FakeNivora::reset(); }
    void TearDown() override { FakeNivora::reset(); }
};

NivoraQt::SensorInfo serialSensor(int type, const QVariantMap& extra = QVariantMap())
{
    QVariantMap parameters{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}, {"IP_Baudrate", 115200}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        parameters.insert(it.key(), it.value());
    return NivoraQt::SensorInfo(parameters, type);
}

NivoraQt::SensorInfo ethernetSensor(int type, const QVariantMap& extra = QVariantMap())
{
    QVariantMap parameters{{"IP_Interface", "TCP/IP"}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        parameters.insert(it.key(), it.value());
    return NivoraQt::SensorInfo(parameters, type);
}

TEST_F(SensorInstanceManagerTest, OneInstancePerDescribedSensor)
{
    SensorInstanceManager manager;
    ManagedSensorInstance* first = manager.getOrCreateInstance(serialSensor(20, {{"IP_ReplaySpeed", 3}}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.getOrCreateInstance(serialSensor(20, {{"SA_Sensor", "PRK4422"}})), first)
        << "entries outside the interface parameters do not count";
    EXPECT_EQ(manager.findInstance(serialSensor(20)), first);
    EXPECT_NE(manager.getOrCreateInstance(serialSensor(20, {{"IP_Port", "/dev/ttyS4"}})), first);
    EXPECT_NE(manager.getOrCreateInstance(serialSensor(21)), first) << "the type is part of the key";
    EXPECT_EQ(manager.findInstance(serialSensor(22)), nullptr);
    EXPECT_EQ(manager.instanceCount(), 3);
    // Only the interface parameters become open parameters.
    const QVariantMap open = first->sensorInstance()->openParameters();
    EXPECT_EQ(open.value("IP_Port").toString(), QStringLiteral("/dev/ttyS3"));
    EXPECT_FALSE(open.contains(QStringLiteral("IP_ReplaySpeed")));
}

TEST_F(SensorInstanceManagerTest, KeysKeepNamesAndValuesApart)
{
    const NivoraQt::SensorInfo a({{"IP_Interface", "QJ8662"}, {"IP_CardInstance", 1}, {"IP_ChannelNumber", 12}}, 20);
    const NivoraQt::SensorInfo b({{"IP_Interface", "QJ8662"}, {"IP_CardInstance", 11}, {"IP_ChannelNumber", 2}}, 20);
    EXPECT_NE(SensorInstanceManager::instanceKey(a), SensorInstanceManager::instanceKey(b));
    SensorInstanceManager manager;
    EXPECT_NE(manager.getOrCreateInstance(a), manager.getOrCreateInstance(b));
    // Values that hold the separators stay apart too.
    const NivoraQt::SensorInfo c({{"IP_Interface", "RS232"}, {"IP_Port", "x&IP_Parity=1"}}, 20);
    const NivoraQt::SensorInfo d({{"IP_Interface", "RS232"}, {"IP_Port", "x"}, {"IP_Parity", 1}}, 20);
    EXPECT_NE(SensorInstanceManager::instanceKey(c), SensorInstanceManager::instanceKey(d));
}

TEST_F(SensorInstanceManagerTest, GroupsGetAllTheirEntriesAsOpenParameters)
{
    SensorInstanceManager manager;
    const NivoraQt::SensorInfo group(
        {{"IP_Interface", "RS232"}, {"IP_Port#1", "/dev/ttyS1"}, {"IP_Port#2", "/dev/ttyS2"}, {"SA_Note", "x"}}, 57);
    const QVariantMap open = manager.getOrCreateInstance(group)->sensorInstance()->openParameters();
    EXPECT_EQ(open.value("IP_Port#2").toString(), QStringLiteral("/dev/ttyS2"));
    EXPECT_TRUE(open.contains(QStringLiteral("SA_Note")));
}

TEST_F(SensorInstanceManagerTest, WebSupportChoosesTheProvider)
{
    SensorInstanceManager manager;
    // Type 58 offers both ways, type 20 none.
    auto* serial = manager.getOrCreateInstance(serialSensor(58));
    EXPECT_NE(qobject_cast<TunneledWebsiteProvider*>(serial->getService<WebsiteProvider>()), nullptr);
    auto* ethernet = manager.getOrCreateInstance(ethernetSensor(58, {{"IP_RemoteAddr", "169.254.1.2"}}));
    auto* provider = qobject_cast<EthernetWebsiteProvider*>(ethernet->getService<WebsiteProvider>());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->url().toString(), QStringLiteral("http://169.254.1.2"));
    EXPECT_EQ(manager.getOrCreateInstance(serialSensor(20))->getService<WebsiteProvider>(), nullptr);
}

TEST_F(SensorInstanceManagerTest, EthernetAddresses)
{
    const struct {
        QVariantMap parameters;
        const char* url;
    } cases[] = {
        {{{"IP_RemoteAddr", "fe80::1%12/64"}, {"IP_AddressFamily", 0}}, "http://[fe80::1]"},
        // Family 2 takes the text as it is: an IPv6 text gives no usable address.
        {{{"IP_RemoteAddr", "fe80::1"}, {"IP_AddressFamily", 2}}, ""},
        {{{"IP_RemoteAddr", "10.0.0.7"}}, "http://10.0.0.7"},
        {{}, "http://"},
    };
    SensorInstanceManager manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto* instance = manager.getOrCreateInstance(ethernetSensor(58, c.parameters));
        auto* provider = instance->getService<WebsiteProvider>();
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->url().toString(), QString::fromLatin1(c.url));
        EXPECT_EQ(provider->url().isValid(), *c.url != '\0');
        EXPECT_TRUE(provider->isReady());
        EXPECT_EQ(provider->startService(), 0);
        EXPECT_EQ(provider->state(), SensorService::Stopped) << "an Ethernet provider never runs";
    }
}

TEST_F(SensorInstanceManagerTest, TunnelReadinessAndStopping)
{
    SensorInstanceManager manager;
    const struct {
        QVariant baud;
        bool ready;
    } cases[] = {{115200, true}, {4800, false}, {9600, true}, {QVariant(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud.toString().toStdString());
        QVariantMap parameters{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS" + c.baud.toString()}};
        if (c.baud.isValid())
            parameters.insert(QStringLiteral("IP_Baudrate"), c.baud);
        auto* instance = manager.getOrCreateInstance(NivoraQt::SensorInfo(parameters, 58));
        auto* provider = qobject_cast<TunneledWebsiteProvider*>(instance->getService<WebsiteProvider>());
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->isReady(), c.ready);
        EXPECT_EQ(provider->state(), SensorService::Stopped);
    }

    auto* provider = qobject_cast<TunneledWebsiteProvider*>(
        manager.getOrCreateInstance(serialSensor(58))->getService<WebsiteProvider>());
    QSignalSpy opened(provider, &TunneledWebsiteProvider::forwardTunnelOpened);
    EXPECT_EQ(provider->startService(), 0);
    EXPECT_EQ(provider->state(), SensorService::Running);
    EXPECT_EQ(provider->url().scheme(), QStringLiteral("http"));
    EXPECT_EQ(provider->url().host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(provider->tunnel()->isTunnelServerRunning());
    provider->ensureReady();
    EXPECT_TRUE(provider->tunnel()->isTunnelServerRunning());
    provider->stopService();
    EXPECT_EQ(provider->state(), SensorService::Stopped);
    EXPECT_FALSE(provider->tunnel()->isTunnelServerRunning());
    provider->stopService();  // a second stop closes nothing
    // ensureReady restarts a server that went away, without touching the state.
    provider->ensureReady();
    EXPECT_TRUE(provider->tunnel()->isTunnelServerRunning());
    EXPECT_EQ(provider->state(), SensorService::Stopped);
}

TEST_F(SensorInstanceManagerTest, CloseThenReleaseDisconnectsOnce)
{
    SensorInstanceManager manager;
    ManagedSensorInstance* instance = manager.getOrCreateInstance(serialSensor(20));
    ASSERT_EQ(instance->sensorInstance()->openSensor(instance->sensorInstance()->openParameters()), 0);
    QSignalSpy disconnected(SignalManager::instance(), &SignalManager::notifySensorDisconnected);
    instance->close();
    EXPECT_EQ(disconnected.count(), 1);
    QPointer<ManagedSensorInstance> watched(instance);
    manager.releaseInstance(instance);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(manager.instanceCount(), 0);
    manager.releaseInstance(nullptr);

    // Releasing an open one closes it.
    ManagedSensorInstance* open = manager.getOrCreateInstance(serialSensor(21));
    ASSERT_EQ(open->sensorInstance()->openSensor(open->sensorInstance()->openParameters()), 0);
    manager.releaseInstance(open);
    EXPECT_EQ(disconnected.count(), 2);
}

TEST_F(SensorInstanceManagerTest, ANewSearchKeepsOnlyTheGroupMembers)
{
    SensorInstanceManager manager;
    ManagedSensorInstance* member = manager.getOrCreateInstance(serialSensor(20));
    ManagedSensorInstance* other = manager.getOrCreateInstance(serialSensor(21));
    member->setInMultiSensorDAQ(true);
    QPointer<ManagedSensorInstance> watched(other);
    QSignalSpy disconnected(SignalManager::instance(), &SignalManager::notifySensorDisconnected);
    const int otherHandle = other->sensorInstance()->handle();
    manager.releaseInstancesNotInMultiSensorDAQ();
    EXPECT_EQ(manager.instanceCount(), 1);
    EXPECT_EQ(manager.findInstance(serialSensor(20)), member);
    EXPECT_EQ(disconnected.count(), 1);
    const auto released = FakeNivora::released();
    EXPECT_NE(std::find(released.begin(), released.end(), otherHandle), released.end())
        << "the driver instance goes at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(disconnected.count(), 1);
}

TEST_F(SensorInstanceManagerTest, DriverLoggingFollowsTheStoredState)
{
    SensorInstanceManager manager;
    ManagedSensorInstance* instance = manager.getOrCreateInstance(serialSensor(20));
    NivoraQt::SensorInstance* sensor = instance->sensorInstance();
    instance->setLogFilePath(QStringLiteral("/tmp/sorvex-test.log"));
    instance->setLogSplitSize(100000);
    EXPECT_FALSE(sensor->loggingEnabled());
    instance->enableLogging(true);
    EXPECT_TRUE(sensor->loggingEnabled());
    EXPECT_TRUE(instance->loggingEnabled());
    instance->setLogFilePath(QStringLiteral("/tmp/sorvex-test-2.log"));
    EXPECT_TRUE(sensor->loggingEnabled()) << "a new path restarts the log";
    instance->enableLogging(false);
    EXPECT_FALSE(sensor->loggingEnabled());
}

TEST_F(SensorInstanceManagerTest, ReleasedDuringAStartSequenceGoesAfterIt)
{
    // The start sequence's first command lasts until the release ran.
    auto releaseRan = std::make_shared<std::atomic<bool>>(false);
    FakeNivora::onCommand("Automatic_Setup", [releaseRan](FakeNivora::Instance&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!*releaseRan && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    SensorInstanceManager manager;
    ManagedSensorInstance* instance = manager.getOrCreateInstance(serialSensor(20));
    ASSERT_EQ(instance->sensorInstance()->openSensor(instance->sensorInstance()->openParameters()), 0);
    QPointer<ManagedSensorInstance> watched(instance);
    bool releasedInside = false;
    // A queued error handler or timer that releases the connection mid-start.
    QTimer::singleShot(50, [&]() {
        releasedInside = DriverCall::isPending();
        manager.releaseInstance(instance);
        *releaseRan = true;
    });
    instance->getService<SignalOutputStream>()->startDAQ(1);
    EXPECT_TRUE(releasedInside);
    EXPECT_FALSE(watched.isNull()) << "still in use by its start sequence";
    EXPECT_EQ(manager.instanceCount(), 0);
    QElapsedTimer timer;
    timer.start();
    while (!watched.isNull() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    EXPECT_TRUE(watched.isNull());
}

}  // namespace
