#include "Platform/PlatformBarrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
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
bool g_HeavyBarrierWorks = RegisterHeavyBarrier();
}  // namespace Detail

void HeavyBarrier()
{
    if (Detail::g_HeavyBarrierWorks) {
        // Cannot fail once registered; a fence would not make up for it
        // anyway, as the light sides rely on the interrupts.
        Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    } else {
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
}

}  // namespace Platform
