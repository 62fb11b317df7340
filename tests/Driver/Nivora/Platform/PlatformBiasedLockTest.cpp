#include "Platform/PlatformBiasedLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A read-modify-write of plain memory with a window in between: two threads
// inside at once lose an increment.
struct Counted {
    XJBiasedLock lock;
    volatile int64_t value = 0;

    void Add(int nesting)
    {
        lock.Enter();
        if (nesting > 0) {
            Add(nesting - 1);
        } else {
            const int64_t v = value;
            for (int i = 0; i < 32; ++i) {
                (void)value;
            }
            value = v + 1;
        }
        lock.Leave();
    }
};

}  // namespace

// One thread enters nearly always, others now and then (and nested, so that
// each way is re-entered); writers follow one another, so that the bias
// moves on. No increment may be lost.
TEST(PlatformBiasedLock, OwnerAndOthersExcludeEachOtherWhileTheBiasMoves)
{
    struct Case {
        int writers;     // one after the other
        int writerOps;   // each
        int others;      // beside all of them
        int otherEvery;  // an other enters after this many yields
    };
    const Case cases[] = {{1, 200000, 1, 1}, {3, 50000, 2, 4}, {4, 20000, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writers * 100 + c.others);
        Counted counted;
        std::atomic<bool> done{false};
        std::atomic<int64_t> otherOps{0};
        std::vector<std::thread> others;
        for (int t = 0; t < c.others; ++t) {
            others.emplace_back([&, t] {
                while (!done.load()) {
                    counted.Add(t % 2);
                    otherOps.fetch_add(1);
                    for (int i = 0; i < c.otherEvery; ++i) {
                        std::this_thread::yield();
                    }
                }
            });
        }
        for (int w = 0; w < c.writers; ++w) {
            std::thread writer([&] {
                for (int i = 0; i < c.writerOps; ++i) {
                    counted.Add(i % 3 == 0 ? 1 : 0);
                }
            });
            writer.join();
        }
        done = true;
        for (std::thread& t : others) {
            t.join();
        }
        EXPECT_EQ(counted.value, int64_t(c.writers) * c.writerOps + otherOps.load());
    }
}
