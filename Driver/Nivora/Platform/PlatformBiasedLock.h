// Re-entrant lock biased to the thread that takes it nearly always (a ring
// buffer's writer, block after block): that thread enters and leaves with
// plain stores and a compiler barrier, without an atomic read-modify-write
// that would wait for its copied bytes to leave the store buffer.
//
// The bias goes to a thread that finds the lock unowned. Any other thread
// takes the inner mutex and, the first time, marks the bias revoked, passes
// the heavy barrier and waits until the owner is out; the owner then sees
// the mark and goes through the mutex too, giving the bias up, so that the
// next thread to enter takes it. Only the owner ever gives its bias up: a
// thread never goes on believing it owns a lock it no longer owns.
#pragma once

#include "Platform/PlatformBarrier.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include <pthread.h>

class XJBiasedLock {
public:
    XJBiasedLock() = default;
    XJBiasedLock(const XJBiasedLock&) = delete;
    XJBiasedLock& operator=(const XJBiasedLock&) = delete;

    void Enter()
    {
        const uintptr_t me = Self();
        const uintptr_t gate = m_Gate.load(std::memory_order_acquire);
        if ((gate & ~kRevoked) == me) {
            if (m_FastDepth > 0) {
                ++m_FastDepth;
                return;
            }
            if (gate == me) {
                m_OwnerInside.store(true, std::memory_order_relaxed);
                Platform::LightBarrier();
                if (m_Gate.load(std::memory_order_acquire) == me) {
                    m_FastDepth = 1;
                    return;
                }
                m_OwnerInside.store(false, std::memory_order_release);
            }
        }
        EnterSlow(me);
    }

    void Leave()
    {
        if ((m_Gate.load(std::memory_order_relaxed) & ~kRevoked) == Self() && m_FastDepth > 0) {
            if (--m_FastDepth == 0) {
                m_OwnerInside.store(false, std::memory_order_release);
            }
            return;
        }
        LeaveSlow();
    }

    // For std::lock_guard.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    static constexpr uintptr_t kRevoked = 1;

    // The calling thread's tag, the same in every module of the process
    // (a thread-local would differ between the library and its users): the
    // address of its thread control block, aligned and never 0. A thread
    // that ends takes no part any more, so a later thread that gets the
    // same tag simply inherits the bias.
    static uintptr_t Self() { return uintptr_t(pthread_self()); }

    void EnterSlow(uintptr_t me);
    void LeaveSlow();

    // The owner's line: the gate changes only under the mutex.
    std::atomic<uintptr_t> m_Gate{0};  // owner's tag, | kRevoked
    std::atomic<bool> m_OwnerInside{false};
    int m_FastDepth = 0;  // the owner's alone

    alignas(64) std::recursive_mutex m_Mutex;
    int m_SlowDepth = 0;  // under m_Mutex
};
