// Re-entrant lock with the semantics of a Windows critical section.
#pragma once

#include <mutex>

class XJCriticalSection {
public:
    XJCriticalSection() = default;
    XJCriticalSection(const XJCriticalSection&) = delete;
    XJCriticalSection& operator=(const XJCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    bool TryEnter() { return m_mutex.try_lock(); }

    // For std::lock_guard / std::unique_lock.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
