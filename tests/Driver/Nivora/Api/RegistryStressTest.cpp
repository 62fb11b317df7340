// Commands that register and release children on parents, while other
// threads close those parents, look instances up, release children and
// create and release instances of their own, all through the exports in the
// library's registry. Nothing may deadlock (under ThreadSanitizer not even
// in a possible order of the locks), and no handle may lead to an object
// that its owner has deleted.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"

#include "ApiTestSensor.h"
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

// A group, as a box is: owns the objects of its children. "Add_Child"
// answers a new one, "Remove_Child" gives the last one back and deletes it
// once the registry has released its handle; a close deletes the rest.
class GroupSensor : public ApiTestSensor {
public:
    ~GroupSensor() override
    {
        DeleteChildren();
        for (ZKSensor* retired : m_Retired)
            delete retired;
    }
    ERR_CODE Close() override
    {
        DeleteChildren();
        return ApiTestSensor::Close();
    }
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* timeout) override
    {
        if (command == "Add_Child") {
            auto* child = new ApiTestSensor;
            m_Children.push_back(child);
            params.SetParameter("CA_AddSensorPtr", ptr_t(child), true);
            return ERR_NOERROR;
        }
        if (command == "Remove_Child") {
            if (!m_Children.empty()) {
                m_Retired.push_back(m_Children.back());
                m_Children.pop_back();
                params.SetParameter("CA_RemoveSensorPtr", ptr_t(m_Retired.back()), true);
            }
            return ERR_NOERROR;
        }
        return ApiTestSensor::CheckStaticCommand(params, command, timeout);
    }
    void ReleaseRemovedSensor(ZKSensor* removed) override
    {
        const auto it = std::find(m_Retired.begin(), m_Retired.end(), removed);
        if (it != m_Retired.end()) {
            m_Retired.erase(it);
            delete removed;
        }
    }
    void DeleteChildren()
    {
        for (ApiTestSensor* child : m_Children)
            delete child;
        m_Children.clear();
    }
    // Guarded by the group's instance lock.
    std::vector<ApiTestSensor*> m_Children;
    std::vector<ZKSensor*> m_Retired;
};

constexpr int kParents = 3;
constexpr int kRounds = 1500;

class RegistryStress : public ::testing::Test {
protected:
    int32 AnyHandle(std::mt19937& rng) { return 1 + int32(rng() % uint32(reg.SlotCount())); }

    // One command on a parent: a new child, or the last one given back.
    void CommandRound(int32 parent, std::mt19937& rng)
    {
        if (ExecSCmd(parent, (rng() & 1) ? "Add_Child" : "Remove_Child") != 0)
            ++failures;
    }

    void CloseRound(int32 parent)
    {
        if (CloseSensor(parent) != 0)
            ++failures;
    }

    // Uses the object and the container: both must be alive while the
    // handle is valid.
    void LookupRound(std::mt19937& rng)
    {
        const int32 handle = AnyHandle(rng);
        int32_t avail = 0;
        DataAvail(handle, &avail);
        SetParameterInt(handle, "SP_Seen", handle);
    }

    void ReleaseChildRound(std::mt19937& rng)
    {
        const int32 handle = AnyHandle(rng);
        SENSOR* record = reg.LockInstance(handle);
        if (!record)
            return;
        const bool child = record->IsVirtual();
        record->lock.Leave();
        if (child)
            ReleaseSensorInstance(handle);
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
            ReleaseSensorInstance(handle);
    }

    InstanceRegistry& reg = InstanceRegistry::Instance();
    std::atomic<int> failures{0};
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

    EXPECT_EQ(0, failures.load()) << "commands or closes of the parents failed";

    // Every child handle leads to an object its group still owns.
    struct Child {
        int32 handle, parent;
        ZKSensor* sensor;
    };
    const auto ours = [&](int32 parent) { return std::find(parents.begin(), parents.end(), parent) != parents.end(); };
    std::vector<Child> children;
    for (int32 h = 1; h <= reg.SlotCount(); ++h) {
        SENSOR* record = reg.LockInstance(h);
        if (!record)
            continue;
        if (record->IsVirtual() && ours(record->parentHandle.load()))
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
        EXPECT_EQ(ERR_NOERROR, ReleaseSensorInstance(parent));
    for (int32 h = 1; h <= reg.SlotCount(); ++h) {
        SENSOR* record = reg.LockInstance(h);
        if (!record)
            continue;
        const bool left = ours(h) || (record->IsVirtual() && ours(record->parentHandle.load()));
        record->lock.Leave();
        EXPECT_FALSE(left) << h << " outlived the release of its parent";
    }
}

}  // namespace
