// A sensor that is slow to close (a connect to end, a thread to join) holds
// up the calls through its own handle only: the other instances' calls, and
// creating and releasing instances, go on while its CloseSensor or
// ReleaseSensorInstance runs. Meant for the thread-sanitizer build as well.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"

#include "ApiTestSensor.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace {

// Its first close waits until the test lets it go on.
class SlowCloseSensor : public ApiTestSensor {
public:
    ERR_CODE Close() override
    {
        if (!m_Entered.exchange(true)) {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // Bounded, so that a fault ends the test instead of hanging it.
            m_Released.wait_for(lock, std::chrono::milliseconds(kWaitLimitMs), [this] { return m_Go; });
        }
        return ApiTestSensor::Close();
    }
    void Release()
    {
        // Notified under the mutex: a release deletes the object as soon as
        // its close goes on.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Go = true;
        m_Released.notify_all();
    }

    std::atomic<bool> m_Entered{false};

private:
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    bool m_Go = false;
};

struct SlowCase {
    const char* name;
    std::function<int32_t(int32_t)> call;
    // What a call through the same handle gets once the slow one has ended.
    int32_t afterwards;
};

void PrintTo(const SlowCase& c, std::ostream* out)
{
    *out << c.name;
}

class SlowClose : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowClose, OtherInstancesAreServedMeanwhile)
{
    const SlowCase& c = GetParam();
    InstanceRegistry& reg = InstanceRegistry::Instance();
    auto* slow = new SlowCloseSensor;
    const int32 handle = reg.AddSensor(slow, 0);
    const int32 other = reg.AddSensor(new ApiTestSensor, 0);

    std::future<int32_t> closing = std::async(std::launch::async, [&] { return c.call(handle); });
    ASSERT_TRUE(WaitUntil([&] { return slow->m_Entered.load(); }));

    // Another thread's calls on another instance, a creation and a release.
    std::future<bool> others = std::async(std::launch::async, [&] {
        int32_t avail = -1;
        int32_t value = 0;
        const int32 created = reg.AddSensor(new ApiTestSensor, 0);
        return DataAvail(other, &avail) != ERR_INSTANCE_NOT_EXIST && SetParameterInt(other, "CP_Mark", 7) == 0 &&
               GetParameterInt(other, "CP_Mark", &value) == 0 && value == 7 && created > 0 &&
               ReleaseSensorInstance(created) == 0;
    });
    // A call through the closing handle waits for the close.
    std::future<int32_t> same = std::async(std::launch::async, [&] {
        int32_t avail = -1;
        return DataAvail(handle, &avail);
    });

    const bool served = others.wait_for(std::chrono::milliseconds(kWaitLimitMs / 2)) == std::future_status::ready;
    EXPECT_TRUE(served) << c.name << " of a slow sensor held up another instance's calls";
    EXPECT_NE(std::future_status::ready, closing.wait_for(std::chrono::seconds(0)));
    EXPECT_NE(std::future_status::ready, same.wait_for(std::chrono::seconds(0)))
        << "a call got through the instance lock of a sensor that is closing";

    slow->Release();
    EXPECT_EQ(0, closing.get());
    EXPECT_EQ(c.afterwards, same.get());
    EXPECT_TRUE(others.get());
    if (c.afterwards != ERR_INSTANCE_NOT_EXIST) {
        ReleaseSensorInstance(handle);
    }
    ReleaseSensorInstance(other);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, SlowClose,
    ::testing::Values(SlowCase{"CloseSensor", [](int32_t h) { return CloseSensor(h); }, ERR_NOT_OPEN},
                      SlowCase{"ReleaseSensorInstance", [](int32_t h) { return ReleaseSensorInstance(h); },
                               ERR_INSTANCE_NOT_EXIST}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
