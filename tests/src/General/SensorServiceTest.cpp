// The service base on its own: what it takes from an owner it knows only
// through SensorServiceOwner (no managed connection, no services library).
#include "General/SensorService.h"
#include "General/SensorServiceOwner.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Is a QObject as well as an owner, so it can name itself as the parent of its services.
class SvcTestOwner : public QObject, public SensorServiceOwner {
public:
    explicit SvcTestOwner(NivoraQt::SensorInstance* instance)
        : m_instance(instance), m_info(QVariantMap{{"IP_Interface", "RS232"}}, 20)
    {
    }
    QObject* serviceParent() override { return this; }
    NivoraQt::SensorInstance* sensorInstance() const override { return m_instance; }
    const NivoraQt::SensorInfo& sensorInfo() const override { return m_info; }

private:
    // Not owned: the test keeps the instance on its stack, declared before the owner so that it
    // outlives it.
    NivoraQt::SensorInstance* m_instance;
    NivoraQt::SensorInfo m_info;
};

class SvcTestService : public SensorService {
public:
    using SensorService::SensorService;
    int startService() override { return 0; }
    void stopService() override {}
};

TEST(SensorService, TakesParentAndInstanceFromItsOwner)
{
    NivoraQt::SensorInstance wrapper(20);
    SvcTestOwner owner(&wrapper);
    // Created with new and not deleted in the test, because the owner as QObject parent deletes it
    // when it goes out of scope.
    auto* service = new SvcTestService(&owner);
    EXPECT_EQ(&owner, service->parent()) << "the owner deletes it";
    EXPECT_EQ(&wrapper, service->sensorInstance());
    EXPECT_EQ(20, service->sensorType());
    EXPECT_EQ(SensorService::Stopped, service->state());

    QSignalSpy states(service, &SensorService::stateChanged);
    // Both calls set the same state and both must signal, hence the count of 2 and not 1.
    service->setState(SensorService::Running);
    service->setState(SensorService::Running);
    EXPECT_EQ(2, states.count()) << "also when the state does not change";
}

TEST(SensorService, WithoutOwnerHasNoParentAndNoInstance)
{
    // Without a parent nobody would delete it, so this one lives on the stack.
    SvcTestService service(nullptr);
    EXPECT_EQ(nullptr, service.parent());
    EXPECT_EQ(nullptr, service.sensorInstance());
    // With no instance to ask, the type falls back to 0, where the test above reads 20 from its
    // wrapper.
    EXPECT_EQ(0, service.sensorType());
}

}  // namespace
