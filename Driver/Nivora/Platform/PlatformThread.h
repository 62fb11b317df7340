// Thread identity, names and priorities.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace Platform {

enum class ThreadPriority {
    Idle,
    Lowest,
    BelowNormal,
    Normal,
    AboveNormal,
    Highest,
    TimeCritical,
};

// Kernel thread id (gettid), as the thread-id column of log lines shows it.
uint32 CurrentThreadId();
uint32 CurrentProcessId();
// Visible in /proc/<pid>/task/<tid>/comm; cut to 15 bytes (kernel limit).
void SetCurrentThreadName(const char* name);
// Time-critical tries SCHED_FIFO and silently stays normal when not permitted;
// the others adjust the thread's nice value where allowed. Returns true when applied.
bool SetCurrentThreadPriority(ThreadPriority priority);
// Number of online processors.
uint32 ProcessorCount();

// Tells the processor that the caller spins on a lock (x86 pause, Arm yield).
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A thread that runs one function; joined by Join or the destructor.
class Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system's default. False when no thread could be
    // started (or one is running already).
    bool Start(std::function<void()> body, size_t stackSize = 0);
    void Join();
    bool Running() const;

private:
    struct Handle;
    std::unique_ptr<Handle> m_Handle;
};

}  // namespace Platform
