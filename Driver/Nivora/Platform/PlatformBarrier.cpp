#include "Platform/PlatformBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NIVORA_BARRIER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define NIVORA_BARRIER_TSAN 1
#endif

namespace Platform {

namespace {

int Membarrier(int cmd)
{
    return int(syscall(__NR_membarrier, cmd, 0u, 0));
}

bool RegisterHeavyBarrier()
{
#if defined(NIVORA_BARRIER_TSAN)
    return false;
#else
    const int supported = Membarrier(MEMBARRIER_CMD_QUERY);
    if (supported < 0 || !(supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) {
        return false;
    }
    // Registration is per process and once; the first barrier after it
    // proves that it works before any light side relies on it.
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
           Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0;
#endif
}

}  // namespace

namespace Detail {
std::atomic<bool> g_HeavyBarrierWorks{RegisterHeavyBarrier()};
}  // namespace Detail

void HeavyBarrier()
{
    if (Detail::g_HeavyBarrierWorks.load(std::memory_order_relaxed)) {
        if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
            return;
        }
        // Forbidden after start-up (a seccomp filter): light sides fence
        // from now on. One that read the old setting may still have its
        // store in its store buffer, unseen by this side's next load; a
        // store buffer drains within microseconds, so a millisecond's sleep,
        // paid once, lets this side's next load see it.
        Detail::g_HeavyBarrierWorks.store(false, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace Platform
