// CloseSensor, children released first, while other threads move data on
// other instances and a reader feeds one of them. Meant for the thread-sanitizer build as well.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"

#include "CommandTestSensor.h"
#include "Support/FakeHWInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Puts the settings in again for every open, because an open removes its IP_ entries; the parent
// comes through here once per round.
int32 OpenOnFake(int32 handle)
{
    SetParameterString(handle, "IP_Interface", "Generic");
    SetParameterInt(handle, "IP_AutomaticMode", 0);
    SetParameterInt(handle, "CP_CheckMatchingSensor", 0);
    return OpenSensor(handle);
}

TEST(CloseStress, ClosingAParentWhileOtherInstancesMoveData)
{
    FakeInterfaces fakes;
    constexpr int kWorkers = 3;
    constexpr int kRounds = 40;
    // Ends the loops early on a slow build, so that the test does fewer rounds instead of running
    // on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    std::vector<int32> handles;
    std::vector<CommandTestSensor*> sensors;
    // Indexes 0 to 2 belong to the workers and the last one, 3, is the parent. Instances 0 to 2
    // stay open until the threads are joined, so the device pointers taken from them keep their
    // meaning while the parent is closed and reopened.
    for (int i = 0; i < kWorkers + 1; ++i) {
        sensors.push_back(new CommandTestSensor());
        handles.push_back(InstanceRegistry::Instance().AddSensor(sensors.back(), 0));
        ASSERT_EQ(0, OpenOnFake(handles.back()));
    }
    const int32 parent = handles.back();
    FakeHWInterface* fed = static_cast<FakeHWInterface*>(sensors[0]->CmdHWDev());
    ASSERT_NE(nullptr, fed);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int32> child{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w]() {
            const int32 mine = handles[size_t(w)];
            FakeHWInterface* dev = static_cast<FakeHWInterface*>(sensors[size_t(w)]->CmdHWDev());
            std::vector<int32> raw(64);
            std::vector<double> scaled(64);
            while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
                // Instance 0 gets its frames from the separate reader thread, so there arrival and
                // transfer run in different threads.
                if (w != 0)
                    dev->Inject(CommandTestFrames(4, 2 * w), 1000.0);
                int32 avail = 0;
                int32 read = 0;
                double stamp = 0.0;
                if (DataAvail(mine, &avail) != 0 ||
                    TransferDataTS(mine, raw.data(), scaled.data(), 64, &read, &stamp) != 0)
                    ++failures;
                // Whatever state the parent and its child are in, the call returns.
                const int32 p = DataAvail(parent, &avail);
                // The parent is either open or between close and reopen.
                if (p != 0 && p != ERR_NOT_OPEN)
                    ++failures;
                // Handle 0, before the first round, and a released child both give
                // ERR_INSTANCE_NOT_EXIST; a registered child was not opened and gives
                // ERR_NOT_OPEN.
                const int32 c = DataAvail(child.load(), &avail);
                if (c != ERR_NOT_OPEN && c != ERR_INSTANCE_NOT_EXIST)
                    ++failures;
                std::this_thread::yield();
            }
        });
    }
    // A reader thread of instance 0's interface; bounded, so that its ring
    // buffer never overflows.
    threads.emplace_back([&]() {
        for (int32 i = 0; i < 5000 && !stop.load() && std::chrono::steady_clock::now() < deadline; ++i) {
            fed->Inject(CommandTestFrames(2, i % 1000), 1000.0 + i);
            std::this_thread::yield();
        }
    });

    // One object serves all rounds: closing the parent drops the child from the registry without
    // destroying it, so it can be added again.
    CommandTestSensor childObject;
    for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < deadline; ++round) {
        const int32 c = InstanceRegistry::Instance().AddSensor(&childObject, parent);
        child.store(c);
        EXPECT_EQ(0, CloseSensor(parent));
        int32 avail = 0;
        EXPECT_EQ(ERR_INSTANCE_NOT_EXIST, DataAvail(c, &avail));
        EXPECT_EQ(0, OpenOnFake(parent));
    }
    stop.store(true);
    // The threads use the instances and the local counters by reference, so they have to end
    // before the handles are released.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());

    for (int32 handle : handles) {
        EXPECT_EQ(0, CloseSensor(handle));
        EXPECT_EQ(0, ReleaseSensorInstance(handle));
    }
}

}  // namespace
