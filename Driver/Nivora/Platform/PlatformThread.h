// Thread identity, names and priorities.
#pragma once

#include "Platform/XJTypes.h"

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

}  // namespace Platform
