// The process-wide pool of socket threads. Each XJSockThread waits on the
// network events of up to 64 sockets and runs the ProcessEvent of the socket
// whose events came; a new thread starts when every thread is full, and
// empty threads end at the next CleanThreads (a socket's destruction).
//
// A socket is never dispatched after its removal: removal waits until a
// dispatch of it that runs on another thread has returned.
//
// Lock order: the list's lock, a thread's lock, the global socket lock.
#pragma once

#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"
#include "Platform/PlatformSocket.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <vector>

class XJSocket;

class XJSocketList {
public:
    static constexpr int32 kMaxSocketsPerThread = 64;
    static constexpr const char* kThreadName = "XJSockThread";

    class XJSockThread {
    public:
        XJSockThread();
        // Empties the arrays and stops the worker (2500 ms at most).
        ~XJSockThread();
        XJSockThread(const XJSockThread&) = delete;
        XJSockThread& operator=(const XJSockThread&) = delete;

        // False when the thread already serves kMaxSocketsPerThread sockets.
        bool AddSocketToThread(XJSocket* socket);
        bool RemoveSocketFromThread(XJSocket* socket);
        // One pass of the wait loop: 0 when the thread holds no socket, else 1.
        int32 ThreadProc();

        int32 GetSocketCount();
        unsigned GetThreadId();

        // The socket being dispatched (null: none) and the thread running
        // that dispatch; set under m_Lock, cleared when the dispatch ends.
        std::atomic<const XJSocket*> m_Pinned{nullptr};
        std::atomic<uint32> m_PinnedBy{0};

    private:
        static void ThreadBody(void* userData, volatile XJThreadState* state);
        void TakeLock();

        XJCriticalSection m_Lock;
        std::vector<XJSocket*> m_SockArray;
        std::vector<Platform::NetEventHandle> m_SockEvents;
        XJThread m_Worker;
        // Set by a caller about to wait for m_Lock, cleared once it holds it.
        std::atomic<bool> m_Yield;
        Platform::NetWaiterHandle m_Waiter;
        bool m_Muted[kMaxSocketsPerThread];
    };

    XJSocketList();

    void AddSocket(XJSocket* socket);
    // fromThread true (a socket closing itself, perhaps on its own thread)
    // leaves empty threads alone; false then runs CleanThreads.
    void RemoveSocket(XJSocket* socket, bool fromThread);
    void CleanThreads();
    int32 GetThreadCount();
    // Ends every thread; run once when the process exits.
    void Teardown();

    int32 m_StartupResult;

private:
    // Takes the empty threads out of the vector (list lock held).
    std::vector<XJSockThread*> TakeEmptyThreads(XJSocket* logTo);
    // Deletes them once their last dispatch has ended (list lock not held).
    void DeleteThreads(std::vector<XJSockThread*>& doomed);

    XJCriticalSection m_Lock;
    std::vector<XJSockThread*> m_Threads;
    bool m_TornDown;
};

// The process-wide list, created on first use.
XJSocketList& GetSocketList();
