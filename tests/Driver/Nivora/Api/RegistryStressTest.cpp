// Commands that register and release children on parents, while other
// threads close those parents, look instances up, release children and
// create and release instances of their own. Nothing may deadlock (under
// ThreadSanitizer not even in a possible order of the locks), and no handle
// may lead to an object that its owner has deleted.
#include "Api/InstanceRegistry.h"

#include "ApiTestSensor.h"
#include "Base/XJAutoLock.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

// A group: owns the objects of its children and deletes them when it closes.
class GroupSensor : public ApiTestSensor {
public:
    ~GroupSensor() override { DeleteChildren(); }
    ERR_CODE Close() override
    {
        DeleteChildren();
        return ApiTestSensor::Close();
    }
    void DeleteChildren()
    {
        for (ApiTestSensor* child : m_Children)
            delete child;
        m_Children.clear();
    }
    // Guarded by the group's instance lock.
    std::vector<ApiTestSensor*> m_Children;
};

constexpr int kParents = 3;
constexpr int kRounds = 1500;

class RegistryStress : public ::testing::Test {
protected:
    // One command on a parent: a new child, or the last one given back.
    void CommandRound(int32 parent, std::mt19937& rng)
    {
        SENSOR* record = reg.LockInstance(parent);
        if (!record)
            return;
        NivoraApi::InstanceGuard instanceLock(record);
        record->ClearReceiveParameters();
        auto* group = static_cast<GroupSensor*>(record->sensor.load());
        ApiTestSensor* removed = nullptr;
        if (group->m_Children.size() < 4 || (rng() & 1)) {
            auto* child = new ApiTestSensor;
            group->m_Children.push_back(child);
            record->parameters.SetParameter("CA_AddSensorPtr", ptr_t(child), true);
        } else {
            removed = group->m_Children.back();
            group->m_Children.pop_back();
            record->parameters.SetParameter("CA_RemoveSensorPtr", ptr_t(removed), true);
        }
        reg.UpdateChildInstances(parent, record);
        record->ClearSendParameters(true);
        delete removed;
    }

    // CloseSensor's order: instance lock, children, close; no registry lock.
    void CloseRound(int32 parent)
    {
        SENSOR* record = reg.LockInstance(parent);
        if (!record)
            return;
        NivoraApi::InstanceGuard instanceLock(record);
        reg.UpdateChildInstances(parent, nullptr);
        record->sensor.load()->Close();
    }

    void LookupRound(std::mt19937& rng)
    {
        const int32 handle = 1 + int32(rng() % uint32(reg.SlotCount()));
        SENSOR* record = reg.LockInstance(handle);
        if (!record)
            return;
        NivoraApi::InstanceGuard instanceLock(record);
        // Uses the object: it must be alive while its handle is valid.
        record->Log(1, XJLOG_TRACE, "RegistryStress", "lookup %d of %s", int(handle),
                    record->sensor.load()->SensorTypeName());
        record->parameters.SetParameter("SP_Seen", int32_t(handle), true);
    }

    void ReleaseChildRound(std::mt19937& rng)
    {
        const int32 handle = 1 + int32(rng() % uint32(reg.SlotCount()));
        SENSOR* record = reg.LockInstance(handle);
        if (!record)
            return;
        const bool child = record->IsVirtual();
        record->lock.Leave();
        if (child)
            reg.ReleaseInstance(handle);
    }

    void CreateReleaseRound()
    {
        const int32 handle = reg.AddSensor(new ApiTestSensor, 0);
        // Its slot may have gone to another instance meanwhile: only one that
        // is real again is released, so that no group's child is touched.
        SENSOR* record = reg.LockInstance(handle);
        if (!record)
            return;
        const bool real = !record->IsVirtual();
        record->lock.Leave();
        if (real)
            reg.ReleaseInstance(handle);
    }

    InstanceRegistry reg;
};

TEST_F(RegistryStress, CommandsWithChildrenBesideClosesLookupsAndReleases)
{
    std::vector<int32> parents;
    for (int i = 0; i < kParents; ++i)
        parents.push_back(reg.AddSensor(new GroupSensor, 0));

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    auto spawn = [&](unsigned seed, auto round) {
        threads.emplace_back([&, seed, round]() mutable {
            std::mt19937 rng(seed);
            for (int i = 0; i < kRounds; ++i)
                round(rng);
            ++finished;
        });
    };
    for (int i = 0; i < kParents; ++i)
        spawn(10 + i, [this, parent = parents[i]](std::mt19937& rng) { CommandRound(parent, rng); });
    spawn(20, [&](std::mt19937& rng) {
        if (rng() % 8 == 0)
            CloseRound(parents[rng() % kParents]);
    });
    spawn(21, [this](std::mt19937& rng) { LookupRound(rng); });
    spawn(22, [this](std::mt19937& rng) { LookupRound(rng); });
    spawn(23, [this](std::mt19937& rng) {
        if (rng() % 4 == 0)
            ReleaseChildRound(rng);
    });
    spawn(24, [this](std::mt19937& rng) {
        if (rng() % 4 == 0)
            CreateReleaseRound();
    });

    const int total = int(threads.size());
    if (!WaitUntil([&] { return finished.load() == total; }, 120000)) {
        // Deadlocked threads cannot be joined.
        std::fprintf(stderr, "registry threads still running after the deadline: deadlock\n");
        std::_Exit(1);
    }
    for (std::thread& t : threads)
        t.join();

    // Every child handle leads to an object its group still owns.
    struct Child {
        int32 handle, parent;
        ZKSensor* sensor;
    };
    std::vector<Child> children;
    for (int32 h = 1; h <= reg.SlotCount(); ++h) {
        SENSOR* record = reg.LockInstance(h);
        if (!record)
            continue;
        if (record->IsVirtual())
            children.push_back({h, record->parentHandle.load(), record->sensor.load()});
        record->lock.Leave();
    }
    for (const Child& c : children) {
        SENSOR* parent = reg.LockInstance(c.parent);
        ASSERT_NE(nullptr, parent) << "child " << c.handle << " outlived its parent";
        NivoraApi::InstanceGuard parentLock(parent);
        const auto& owned = static_cast<GroupSensor*>(parent->sensor.load())->m_Children;
        EXPECT_NE(owned.end(), std::find(owned.begin(), owned.end(), c.sensor))
            << "child " << c.handle << " leads to an object its group gave back";
    }
    std::printf("%d slots, %zu children registered at the end\n", reg.SlotCount(), children.size());

    for (int32 parent : parents)
        EXPECT_EQ(ERR_NOERROR, reg.ReleaseInstance(parent));
    for (int32 h = 1; h <= reg.SlotCount(); ++h)
        EXPECT_EQ(nullptr, reg.LockInstance(h)) << h;
}

}  // namespace
