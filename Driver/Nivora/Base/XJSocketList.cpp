#include "Base/XJSocketList.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJSocket.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformEvent.h"
#include "Platform/PlatformThread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

constexpr unsigned kSocketListLogType = XJLOGTYPE_LOW;
constexpr uint32 kWaitMs = 10;
constexpr int kIdleSleepMs = 20;
constexpr int kStopTimeoutMs = 2500;

// Each socket thread notes the socket it dispatches and its own id in two
// atomics of its own, so that a dispatch takes no process-wide lock; the
// registry below is only locked by callers that wait for a dispatch to end
// (and, to wake them, by a dispatch that ends while one waits). Pinned
// while the socket thread's lock is held, so that a socket removed from
// every thread can no longer be pinned.
struct PinRegistry {
    std::mutex mutex;
    std::condition_variable released;
    std::atomic<int> waiters{0};
    std::vector<const XJSocketList::XJSockThread*> threads;
};

PinRegistry& Pins()
{
    // Never destroyed: sockets may be deleted while the process exits.
    static PinRegistry* registry = new PinRegistry();
    return *registry;
}

void PinSocket(const XJSocket* socket, XJSocketList::XJSockThread* owner)
{
    // Asked once per socket thread: on Linux each ask is a system call, and
    // every dispatch pins.
    static thread_local const uint32 self = Platform::CurrentThreadId();
    owner->m_PinnedBy.store(self);
    owner->m_Pinned.store(socket);
}

void UnpinSocket(XJSocketList::XJSockThread* owner)
{
    owner->m_Pinned.store(nullptr);
    PinRegistry& r = Pins();
    if (r.waiters.load() > 0) {
        // Taken once: a waiter checks under the lock, so it either sees the
        // cleared pin or already sleeps and is woken.
        {
            std::lock_guard<std::mutex> lock(r.mutex);
        }
        r.released.notify_all();
    }
}

// Runs wait on the registry's condition until done() holds (lock held).
template <typename Done>
void AwaitPins(Done done)
{
    PinRegistry& r = Pins();
    r.waiters.fetch_add(1);
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        r.released.wait(lock, done);
    }
    r.waiters.fetch_sub(1);
}

// Returns once no other thread dispatches the socket; a dispatch on the
// calling thread (a handler ending its own socket) is not waited for.
void WaitForDispatch(const XJSocket* socket)
{
    const uint32 self = Platform::CurrentThreadId();
    PinRegistry& r = Pins();
    AwaitPins([&] {
        for (const XJSocketList::XJSockThread* thread : r.threads) {
            if (thread->m_Pinned.load() == socket && thread->m_PinnedBy.load() != self) {
                return false;
            }
        }
        return true;
    });
}

// Waits until the thread dispatches nothing; false when the dispatch runs on
// the calling thread itself (a handler), which cannot wait for itself.
bool WaitUntilIdle(const XJSocketList::XJSockThread* thread)
{
    const uint32 self = Platform::CurrentThreadId();
    bool own = false;
    AwaitPins([&] {
        if (thread->m_Pinned.load() == nullptr) {
            return true;
        }
        own = thread->m_PinnedBy.load() == self;
        return own;
    });
    return !own;
}

const char* WaitResultSuffix(uint32 result)
{
    switch (result) {
    case 65:
        return " (WSA_MAXIMUM_WAIT_EVENTS+1)";
    case 192:
        return " (WAIT_IO_COMPLETION)";
    case Platform::kWaitTimeout:
        return " (WSA_WAIT_TIMEOUT)";
    case Platform::kWaitFailed:
        return " (WSA_WAIT_FAILED)";
    default:
        return "";
    }
}

void LogTo(XJSocket* socket, const char* location, const char* format, ...)
{
    if (!socket || !socket->GetLogFiles().IsLogging(kSocketListLogType, XJLOG_TRACE)) {
        return;
    }
    va_list args;
    va_start(args, format);
    socket->GetLogFiles().LogV(kSocketListLogType, XJLOG_TRACE, location, format, args);
    va_end(args);
}

void TeardownAtExit()
{
    GetSocketList().Teardown();
}

}  // namespace

// ---------------------------------------------------------------- XJSockThread

XJSocketList::XJSockThread::XJSockThread() : m_Yield(false), m_Waiter(Platform::NetWaiterCreate())
{
    std::fill(std::begin(m_Muted), std::end(m_Muted), false);
    PinRegistry& r = Pins();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.push_back(this);
}

XJSocketList::XJSockThread::~XJSockThread()
{
    TakeLock();
    m_SockArray.clear();
    m_SockEvents.clear();
    m_Lock.Leave();
    m_Worker.Stop(0);  // only asks; the wake below cuts its idle wait short
    Platform::NetWaiterInterrupt(m_Waiter);
    m_Worker.Stop(kStopTimeoutMs);
    if (m_Worker.GetState() != XJThread::kStateIdle) {
        // The waiter must outlive the worker's last pass.
        m_Worker.Stop(10000);
    }
    Platform::NetWaiterClose(m_Waiter);
    PinRegistry& r = Pins();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.threads.erase(std::remove(r.threads.begin(), r.threads.end(), this), r.threads.end());
}

void XJSocketList::XJSockThread::TakeLock()
{
    m_Yield.store(true);
    Platform::NetWaiterInterrupt(m_Waiter);
    m_Lock.Enter();
    m_Yield.store(false);
}

void XJSocketList::XJSockThread::ThreadBody(void* userData, volatile XJThreadState* state)
{
    XJSockThread* self = static_cast<XJSockThread*>(userData);
    if (state->load() == XJThread::kStateStarting) {
        return;
    }
    if (self->ThreadProc() == 0 && state->load() == XJThread::kStateRunning) {
        // Idle, but woken at once when a socket arrives or the thread is to end.
        Platform::NetWaitForEvents(self->m_Waiter, 0, nullptr, nullptr, kIdleSleepMs);
    }
}

bool XJSocketList::XJSockThread::AddSocketToThread(XJSocket* socket)
{
    const char* const location = "XJSocketList::XJSockThread::AddSocketToThread";
    TakeLock();
    if (int32(m_SockArray.size()) >= kMaxSocketsPerThread) {
        m_Lock.Leave();
        return false;
    }
    m_SockArray.push_back(socket);
    m_SockEvents.push_back(socket->GetNetworkEvent());
    if (m_Worker.GetState() == XJThread::kStateIdle) {
        if (!m_Worker.Start(&XJSockThread::ThreadBody, this, 0)) {
            const uint32 err = Platform::GetLastError();
            socket->SetError(location, "CreateThread", int32(err ? err : Platform::kErrorNotEnoughMemory));
        } else {
            LogTo(socket, location, "Thread started, set name XJSockThread now");
            m_Worker.SetName(kThreadName);
        }
    }
    m_Lock.Leave();
    return true;
}

bool XJSocketList::XJSockThread::RemoveSocketFromThread(XJSocket* socket)
{
    const char* const location = "XJSocketList::XJSockThread::RemoveSocketFromThread";
    TakeLock();
    auto it = std::find(m_SockArray.begin(), m_SockArray.end(), socket);
    if (it == m_SockArray.end()) {
        m_Lock.Leave();
        LogTo(socket, location, "Leave, returned false");
        return false;
    }
    const size_t index = size_t(it - m_SockArray.begin());
    m_SockArray.erase(it);
    m_SockEvents.erase(m_SockEvents.begin() + std::ptrdiff_t(index));
    m_Lock.Leave();
    LogTo(socket, location, "Leave, remove socket from m_SockArray and m_SockEvents, returned true");
    return true;
}

int32 XJSocketList::XJSockThread::GetSocketCount()
{
    TakeLock();
    const int32 n = int32(m_SockArray.size());
    m_Lock.Leave();
    return n;
}

unsigned XJSocketList::XJSockThread::GetThreadId()
{
    return m_Worker.GetThreadId();
}

int32 XJSocketList::XJSockThread::ThreadProc()
{
    const char* const location = "XJSocketList::XJSockThread::ThreadProc";
    m_Lock.Enter();
    const uint32 n = uint32(m_SockArray.size());
    if (n == 0) {
        m_Lock.Leave();
        return 0;
    }
    // A socket with a recorded error is not handled until its owner clears
    // it; leaving it out of the wait keeps its events from spinning the thread.
    const double now = GetSystemTimeMs();
    for (uint32 i = 0; i < n; ++i) {
        m_Muted[i] = m_SockArray[i]->PeekError() != 0 || m_SockArray[i]->IsAcceptPaused(now);
    }
    const uint32 result = Platform::NetWaitForEvents(m_Waiter, n, m_SockEvents.data(), m_Muted, kWaitMs);
    const uint32 lastError = Platform::GetLastError();
    for (uint32 i = 0; i < n; ++i) {
        LogTo(m_SockArray[i], location, "Socket[%d]= %lpPtr, WSAWaitForMultipleEvents returned %d%s", int(i),
              m_SockArray[i], int(result), WaitResultSuffix(result));
    }
    XJSocket* selected = nullptr;
    if (result < n) {
        selected = m_SockArray[result];
    } else if (result == Platform::kWaitTimeout) {
        // Data whose read event was consumed without reading it all.
        for (uint32 i = 0; i < n; ++i) {
            if (m_Muted[i]) {
                continue;
            }
            const int32 available = m_SockArray[i]->ReadAvail();
            if (available > 0) {
                selected = m_SockArray[i];
                LogTo(selected, location, "Socket[%d]= %lpPtr, ReadAvail is %d", int(i), selected, available);
                break;
            }
        }
    } else if (result == Platform::kWaitFailed) {
        for (uint32 i = 0; i < n; ++i) {
            m_SockArray[i]->SetError(location, "WSAWaitForMultipleEvents (WSA_WAIT_FAILED)",
                                     int32(lastError ? lastError : Platform::WSAEINVAL));
        }
    }
    if (selected) {
        PinSocket(selected, this);
    }
    m_Lock.Leave();

    if (selected) {
        selected->ProcessEvent();
        UnpinSocket(this);
    } else if (result == Platform::kWaitTimeout) {
        // Let a caller waiting for the lock have it.
        for (int i = 0; i < 10 && m_Yield.load(); ++i) {
            SleepMs(1);
        }
    } else if (result == Platform::kWaitFailed) {
        SleepMs(10);
    }
    return 1;
}

// ---------------------------------------------------------------- XJSocketList

XJSocketList::XJSocketList() : m_StartupResult(0), m_TornDown(false) {}

void XJSocketList::AddSocket(XJSocket* socket)
{
    XJAutoLock lock(m_Lock);
    if (m_TornDown) {
        socket->SetError("XJSocketList::AddSocket", "socket threads ended", 10093 /* WSANOTINITIALISED */);
        return;
    }
    for (XJSockThread* thread : m_Threads) {
        if (thread->AddSocketToThread(socket)) {
            return;
        }
    }
    XJSockThread* thread = new XJSockThread();
    m_Threads.push_back(thread);
    thread->AddSocketToThread(socket);
}

void XJSocketList::RemoveSocket(XJSocket* socket, bool fromThread)
{
    std::vector<XJSockThread*> doomed;
    {
        XJAutoLock lock(m_Lock);
        for (XJSockThread* thread : m_Threads) {
            if (thread->RemoveSocketFromThread(socket)) {
                break;
            }
        }
        if (!fromThread) {
            LogTo(socket, "XJSocketList::RemoveSocket", "Socket removed, call CleanThreads now");
            doomed = TakeEmptyThreads(socket);
        }
    }
    if (!fromThread) {
        // The socket is about to be deleted: a running dispatch must end first.
        WaitForDispatch(socket);
    }
    DeleteThreads(doomed);
}

void XJSocketList::DeleteThreads(std::vector<XJSockThread*>& doomed)
{
    // Out of the list, an empty thread gets no new socket and so starts no
    // new dispatch; one still running (of a socket just closed) is awaited.
    for (XJSockThread* thread : doomed) {
        if (!WaitUntilIdle(thread)) {
            XJAutoLock lock(m_Lock);
            m_Threads.push_back(thread);
            continue;
        }
        delete thread;
    }
    doomed.clear();
}

std::vector<XJSocketList::XJSockThread*> XJSocketList::TakeEmptyThreads(XJSocket* logTo)
{
    std::vector<XJSockThread*> doomed;
    for (size_t i = 0; i < m_Threads.size();) {
        XJSockThread* thread = m_Threads[i];
        if (thread->GetSocketCount() == 0) {
            LogTo(logTo, "XJSocketList::CleanThreads", "Delete socket thread %d (%lpPtr)", int(i), thread);
            doomed.push_back(thread);
            m_Threads.erase(m_Threads.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    return doomed;
}

void XJSocketList::CleanThreads()
{
    std::vector<XJSockThread*> doomed;
    {
        XJAutoLock lock(m_Lock);
        doomed = TakeEmptyThreads(nullptr);
    }
    // Stopped outside the list lock: a worker may need it to finish its pass.
    DeleteThreads(doomed);
}

int32 XJSocketList::GetThreadCount()
{
    XJAutoLock lock(m_Lock);
    return int32(m_Threads.size());
}

void XJSocketList::Teardown()
{
    std::vector<XJSockThread*> threads;
    {
        XJAutoLock lock(m_Lock);
        m_TornDown = true;
        threads.swap(m_Threads);
    }
    for (XJSockThread* thread : threads) {
        delete thread;
    }
}

XJSocketList& GetSocketList()
{
    // Kept to the very end: sockets of static objects may still remove
    // themselves after the exit routine has ended the threads.
    static XJSocketList* list = [] {
        XJSocketList* created = new XJSocketList();
        created->m_StartupResult = XJSocket::StartupWinSock();
        std::atexit(&TeardownAtExit);
        return created;
    }();
    return *list;
}
