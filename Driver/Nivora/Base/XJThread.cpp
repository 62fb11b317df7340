#include "Base/XJThread.h"

#include "Base/XJExactTime.h"

#include "Platform/PlatformEvent.h"
#include "Platform/PlatformThread.h"
#include "Platform/PlatformThreadName.h"
#include "Platform/PlatformTime.h"

#include <algorithm>
#include <system_error>

namespace {

// Where the worker thread stands relative to the object's own memory.
enum ExecPhase : int {
    kOutside = 0,     // between cycles
    kInObject = 1,    // inside Execute, may read the object
    kInCallback = 2,  // inside the user callback, no longer reads the object
};

Platform::ThreadPriority PriorityFromWindows(int priority)
{
    if (priority <= XJThread::kPriorityIdle) {
        return Platform::ThreadPriority::Idle;
    }
    if (priority <= XJThread::kPriorityLowest) {
        return Platform::ThreadPriority::Lowest;
    }
    if (priority == XJThread::kPriorityBelowNormal) {
        return Platform::ThreadPriority::BelowNormal;
    }
    if (priority == XJThread::kPriorityNormal) {
        return Platform::ThreadPriority::Normal;
    }
    if (priority == XJThread::kPriorityAboveNormal) {
        return Platform::ThreadPriority::AboveNormal;
    }
    if (priority < XJThread::kPriorityTimeCritical) {
        return Platform::ThreadPriority::Highest;
    }
    return Platform::ThreadPriority::TimeCritical;
}

}  // namespace

struct XJThread::Core {
    XJThreadState state{kStateIdle};
    std::atomic<uint8> stopRequest{0};
    std::atomic<uint8> pauseRequest{0};
    std::atomic<uint32> threadId{0};
    XJThreadCallback callback = nullptr;
    void* userData = nullptr;
    int priority = 0;

    XJThread* owner = nullptr;
    // Set by the destructor when it leaves a busy thread behind.
    std::atomic<bool> ownerGone{false};
    std::atomic<int> execPhase{kOutside};
    // Set once the loop is certain to end; only the id and the end event follow.
    std::atomic<bool> loopLeft{false};
    // Manual reset; set as the thread's very last act on the core.
    Platform::EventHandle ended = nullptr;

    Core() : ended(Platform::CreateEvent(true, true)) {}
    ~Core() { Platform::CloseEvent(ended); }
};

XJThread::XJThread() : m_Core(std::make_shared<Core>())
{
    m_Core->owner = this;
}

void XJThread::Execute()
{
    Core* core = m_Core.get();
    const XJThreadCallback callback = core->callback;
    void* const userData = core->userData;
    // From here on the object is not touched, so a destructor that gave up
    // waiting may free it while the callback runs.
    core->execPhase.store(kInCallback);
    if (callback) {
        callback(userData, &core->state);
    }
}

void XJThread::ThreadProc(std::shared_ptr<Core> core)
{
    core->threadId.store(Platform::CurrentThreadId());
    Platform::SetCurrentThreadName(kDefaultName);
    if (core->priority != 0) {
        Platform::SetCurrentThreadPriority(PriorityFromWindows(core->priority));
    }

    // One cycle through the owner's (virtual) Execute; false once the owner is gone.
    auto cycle = [&core]() -> bool {
        core->execPhase.store(kInObject);
        if (core->ownerGone.load()) {
            core->execPhase.store(kOutside);
            return false;
        }
        core->owner->Execute();
        core->execPhase.store(kOutside);
        return true;
    };

    bool alive = true;
    while (alive && core->state.load() != kStateIdle) {
        if (core->stopRequest.exchange(0)) {
            core->state.exchange(kStateStopping);
        }
        if (core->pauseRequest.exchange(0)) {
            core->state.exchange(kStatePauseRequested);
        }
        switch (core->state.load()) {
        case kStateStarting: {
            alive = cycle();
            // A change made meanwhile by the owner or the callback wins.
            int expected = kStateStarting;
            core->state.compare_exchange_strong(expected, kStateRunning);
            break;
        }
        case kStateRunning:
            alive = cycle();
            break;
        case kStateStopping:
            // The last cycle sees state 2 and can finish its work.
            alive = cycle();
            core->loopLeft.store(true);
            core->state.exchange(kStateIdle);
            break;
        case kStatePauseRequested:
            core->state.exchange(kStateStopping);
            alive = cycle();
            core->state.exchange(kStateSuspended);
            break;
        case kStateSuspended:
            Platform::SleepMs(1);
            break;
        default:
            break;
        }
    }
    core->loopLeft.store(true);
    if (!alive) {
        core->state.exchange(kStateIdle);
    }
    core->threadId.store(0);
    Platform::SetEvent(core->ended);
}

XJThread::~XJThread()
{
    Core& core = *m_Core;
    const int state = core.state.load();
    if (state == kStateRunning || state == kStateStarting || state == kStatePauseRequested ||
        state == kStateSuspended) {
        core.stopRequest.exchange(1);
    }
    if (!m_Thread.joinable()) {
        return;
    }
    if (OnWorkerThread()) {
        // Deleted by its own callback: the thread ends after this cycle.
        core.ownerGone.store(true);
        m_Thread.detach();
        return;
    }
    XJExactTimeDiff wait(10000.0);
    bool ended = Platform::IsEventSet(core.ended);
    while (!ended && wait.GetRemainingTime() > 0.0) {
        const uint32 step = uint32(std::min(1000.0, std::max(1.0, wait.GetRemainingTime())));
        ended = Platform::WaitForSingleObject(core.ended, step) == Platform::kWaitObject0;
    }
    if (ended) {
        m_Thread.join();
        return;
    }
    // The thread is still busy. Once it has left the object's memory (it is
    // in the callback or between cycles) it may be let go; the core stays
    // alive with it. An overridden Execute holds the object until it returns.
    core.ownerGone.store(true);
    while (core.execPhase.load() == kInObject) {
        Platform::SleepMs(1);
    }
    m_Thread.detach();
}

void XJThread::SetNoStartWait()
{
    m_NoStartWait = true;
}

bool XJThread::OnWorkerThread() const
{
    return m_Thread.joinable() && m_Thread.get_id() == std::this_thread::get_id();
}

bool XJThread::ReapEndedThread()
{
    if (!m_Thread.joinable()) {
        return true;
    }
    if (OnWorkerThread()) {
        return false;
    }
    if (!Platform::IsEventSet(m_Core->ended)) {
        if (!m_Core->loopLeft.load()) {
            return false;  // still in a cycle (its callback set the state to -1)
        }
        Platform::WaitForSingleObject(m_Core->ended, Platform::kInfinite);
    }
    m_Thread.join();
    return true;
}

bool XJThread::Start(XJThreadCallback callback, void* userData, int priority)
{
    Core& core = *m_Core;
    if (core.state.load() != kStateIdle) {
        return false;
    }
    // A thread that ended after Stop (0) or by its callback is collected here.
    if (!ReapEndedThread()) {
        return false;
    }
    core.state.exchange(kStateStarting);
    core.loopLeft.store(false);
    core.stopRequest.exchange(0);
    core.pauseRequest.exchange(0);
    core.callback = callback;
    core.userData = userData;
    core.priority = priority;
    Platform::ResetEvent(core.ended);
    try {
        m_Thread = std::thread(ThreadProc, m_Core);
    } catch (const std::system_error&) {
        Platform::SetEvent(core.ended);
        core.state.exchange(kStateIdle);
        return false;
    }
    if (m_NoStartWait) {
        m_NoStartWait = false;
        while (core.threadId.load() == 0 && !Platform::IsEventSet(core.ended)) {
            Platform::SleepMs(1);
        }
    } else {
        while (core.state.load() == kStateStarting) {
            Platform::SleepMs(1);
        }
    }
    return true;
}

bool XJThread::Stop(int timeoutMs)
{
    Core& core = *m_Core;
    const int state = core.state.load();
    if (state == kStateRunning) {
        core.stopRequest.exchange(1);
    } else if (state != kStateStopping && state != kStateIdle) {
        return false;
    }
    if (timeoutMs == 0 || !m_Thread.joinable()) {
        return true;
    }
    if (OnWorkerThread()) {
        // The thread cannot end while it waits for itself.
        return true;
    }
    XJExactTimeDiff wait{double(timeoutMs)};
    const uint32 step = uint32(std::max(1, timeoutMs / 10));
    bool ended = Platform::IsEventSet(core.ended);
    while (!ended && wait.GetRemainingTime() > 0.0) {
        const uint32 left = uint32(std::max(1.0, wait.GetRemainingTime()));
        ended = Platform::WaitForSingleObject(core.ended, std::min(step, left)) == Platform::kWaitObject0;
    }
    if (!ended) {
        return false;
    }
    m_Thread.join();
    return true;
}

int XJThread::GetState()
{
    return m_Core->state.load();
}

bool XJThread::Suspend()
{
    Core& core = *m_Core;
    if (core.state.load() != kStateRunning || OnWorkerThread()) {
        return false;
    }
    core.pauseRequest.exchange(1);
    for (;;) {
        const int state = core.state.load();
        if (state == kStateSuspended) {
            return true;
        }
        if (state == kStateIdle) {
            // The callback ended the thread before it could pause.
            core.pauseRequest.exchange(0);
            return false;
        }
        Platform::SleepMs(1);
    }
}

bool XJThread::Resume()
{
    Core& core = *m_Core;
    int expected = kStateSuspended;
    if (!core.state.compare_exchange_strong(expected, kStateStarting)) {
        return false;
    }
    while (core.state.load() == kStateStarting) {
        Platform::SleepMs(1);
    }
    return true;
}

bool XJThread::SetName(const char* name)
{
    const uint32 id = m_Core->threadId.load();
    if (id == 0) {
        return false;
    }
    return NameThreadForDebugger(name, id);
}

unsigned XJThread::GetThreadId()
{
    return m_Core->threadId.load();
}

bool XJThread::NameThreadForDebugger(const char* name, uint32 threadId)
{
    if (threadId == kCallingThread || threadId == Platform::CurrentThreadId()) {
        Platform::SetCurrentThreadName(name);
        return true;
    }
    return Platform::SetThreadNameById(threadId, name);
}
