// An asymmetric memory barrier for handshakes between a frequent and a rare
// side (a writer that signals after every block and a waiter about to sleep).
//
// Each side stores its flag, then issues its barrier, then loads the other's
// flag; either one sees the other's store or both do. LightBarrier costs the
// frequent side only a compiler barrier; HeavyBarrier makes every running
// thread of the process pass a full barrier (membarrier, private expedited),
// which costs the rare side a system call it mostly pays anyway next to its
// sleep. Where the kernel lacks it, under ThreadSanitizer (which models
// fences, not inter-processor interrupts), and for good once a call has
// failed (a process that forbids it after start-up), both sides use a
// seq_cst fence.
#pragma once

#include <atomic>

namespace Platform {

namespace Detail {
// Set during static initialisation; only ever turns false afterwards.
extern std::atomic<bool> g_HeavyBarrierWorks;
}  // namespace Detail

inline void LightBarrier()
{
    if (Detail::g_HeavyBarrierWorks.load(std::memory_order_relaxed)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
}

void HeavyBarrier();

// True when LightBarrier is only a compiler barrier.
inline bool IsBarrierAsymmetric()
{
    return Detail::g_HeavyBarrierWorks.load(std::memory_order_relaxed);
}

}  // namespace Platform
