#include "Platform/PlatformBiasedLock.h"

#include <chrono>
#include <thread>

void XJBiasedLock::EnterSlow(uintptr_t me)
{
    m_Mutex.lock();
    if (m_SlowDepth++ > 0) {
        return;
    }
    const uintptr_t gate = m_Gate.load(std::memory_order_relaxed);
    const uintptr_t owner = gate & ~kRevoked;
    if (owner == 0) {
        // Unowned: the bias is this thread's from its next entry on.
        m_Gate.store(me, std::memory_order_release);
    } else if (owner == me) {
        // Revoked while this thread owned it: nobody can be inside the fast
        // way now, and the next thread to enter becomes the owner.
        m_Gate.store(0, std::memory_order_release);
    } else if (!(gate & kRevoked)) {
        m_Gate.store(gate | kRevoked, std::memory_order_relaxed);
        // Either the owner's next look sees the mark, or its being inside
        // is seen here.
        Platform::HeavyBarrier();
        // The owner may hold it for long (a reader in the middle of a
        // transfer): after a short spin, give the core away, then sleep.
        int spins = 0;
        while (m_OwnerInside.load(std::memory_order_acquire)) {
            if (++spins < 64) {
                continue;
            }
            if (spins < 1024) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    }
    // Marked before and not given up since: the owner has not entered the
    // fast way after the thread that marked it saw it out.
}

void XJBiasedLock::LeaveSlow()
{
    --m_SlowDepth;
    m_Mutex.unlock();
}
