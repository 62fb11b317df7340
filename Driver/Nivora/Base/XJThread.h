// The driver's worker thread: runs a callback over and over on a thread of
// its own, controlled through a small state machine shared by owner and thread.
//
// States: -1 idle, 0 starting, 1 running, 2 stopping, 3 pause requested,
// 4 suspended. The callback does one cycle of work per call and its own
// waiting; it sees the state through its pointer and may write it (-1 ends
// the thread without a further cycle).
#pragma once

#include "Platform/XJTypes.h"

#include <atomic>
#include <memory>
#include <thread>

typedef std::atomic<int> XJThreadState;
typedef void (*XJThreadCallback)(void* userData, volatile XJThreadState* state);

class XJThread {
public:
    static constexpr int kStateIdle = -1;
    static constexpr int kStateStarting = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateStopping = 2;
    static constexpr int kStatePauseRequested = 3;
    static constexpr int kStateSuspended = 4;

    // Priorities as the Windows thread priorities count them.
    static constexpr int kPriorityIdle = -15;
    static constexpr int kPriorityLowest = -2;
    static constexpr int kPriorityBelowNormal = -1;
    static constexpr int kPriorityNormal = 0;
    static constexpr int kPriorityAboveNormal = 1;
    static constexpr int kPriorityHighest = 2;
    static constexpr int kPriorityTimeCritical = 15;

    // Name every new thread gets until its owner renames it.
    static constexpr const char* kDefaultName = "XJThread";
    // Thread id that stands for the calling thread.
    static constexpr uint32 kCallingThread = 0xFFFFFFFFu;

    XJThread();
    XJThread(const XJThread&) = delete;
    XJThread& operator=(const XJThread&) = delete;

    // One cycle: the callback with (user data, state); nothing without one.
    // Runs on the worker thread. A class that overrides it must stop the
    // thread in its own destructor.
    virtual void Execute();
    // Asks the thread to stop and waits up to 10 s for it. A thread that
    // is still busy then is left to finish on its own: it keeps the state it
    // shares with the object and calls nothing more once the object is gone.
    virtual ~XJThread();
    // The next Start waits only until the thread exists, not for its first cycle.
    virtual void SetNoStartWait();
    // False unless idle or when no thread can be created. A non-zero
    // priority is applied to the new thread. Waits until the first cycle has
    // returned (or, after SetNoStartWait, until the thread runs).
    virtual bool Start(XJThreadCallback callback, void* userData, int priority);
    // Running: requests the stop. Running, stopping or idle: true at once for
    // a time-out of 0 or without a thread; else waits up to timeoutMs for the
    // thread's end: true once it ended, false when it is still running (the
    // thread stays attached, so Stop can be called again). Starting, pause
    // requested, suspended: false and nothing done.
    virtual bool Stop(int timeoutMs);
    virtual int GetState();
    // Running only: waits until a cycle with state 2 has run and the thread
    // is suspended. False otherwise, or when the thread ended meanwhile.
    virtual bool Suspend();
    // Suspended only: waits until the first cycle after resuming has returned.
    virtual bool Resume();
    // Names the thread (cut to 15 bytes); false when no thread runs.
    virtual bool SetName(const char* name);
    virtual unsigned GetThreadId();

    // Names a thread of this process (kCallingThread: the caller); false
    // when the thread does not exist.
    static bool NameThreadForDebugger(const char* name, uint32 threadId);

private:
    struct Core;
    static void ThreadProc(std::shared_ptr<Core> core);
    // Joins a thread that has left its loop; true when none is attached then.
    bool ReapEndedThread();
    bool OnWorkerThread() const;

    // Shared with the worker thread, which keeps it alive as long as it runs.
    std::shared_ptr<Core> m_Core;
    std::thread m_Thread;
    bool m_NoStartWait = false;
};
