#include "Platform/PlatformThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace Platform {

uint32 CurrentThreadId()
{
    return uint32(syscall(SYS_gettid));
}

uint32 CurrentProcessId()
{
    return uint32(getpid());
}

void SetCurrentThreadName(const char* name)
{
    char cut[16];
    std::strncpy(cut, name ? name : "", sizeof(cut) - 1);
    cut[sizeof(cut) - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

bool SetCurrentThreadPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::TimeCritical) {
        sched_param sp{};
        sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0) {
            return true;
        }
        return false;  // not permitted: stays at normal priority
    }
    int nice = 0;
    switch (priority) {
    case ThreadPriority::Idle:
        nice = 19;
        break;
    case ThreadPriority::Lowest:
        nice = 10;
        break;
    case ThreadPriority::BelowNormal:
        nice = 5;
        break;
    case ThreadPriority::Normal:
        nice = 0;
        break;
    case ThreadPriority::AboveNormal:
        nice = -5;
        break;
    case ThreadPriority::Highest:
        nice = -10;
        break;
    case ThreadPriority::TimeCritical:
        break;
    }
    // Per-thread nice value on Linux; raising priority may be refused.
    return setpriority(PRIO_PROCESS, id_t(CurrentThreadId()), nice) == 0;
}

uint32 ProcessorCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? uint32(n) : 1u;
}

}  // namespace Platform

namespace Platform {

struct Thread::Handle {
    pthread_t thread;
    std::function<void()> body;
};

Thread::Thread() = default;

Thread::~Thread()
{
    Join();
}

bool Thread::Start(std::function<void()> body, size_t stackSize)
{
    if (m_Handle) {
        return false;
    }
    std::unique_ptr<Handle> handle(new Handle{pthread_t(), std::move(body)});
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    bool ok = stackSize == 0 || pthread_attr_setstacksize(&attr, stackSize) == 0;
    ok = ok && pthread_create(
                   &handle->thread, &attr,
                   [](void* p) -> void* {
                       static_cast<Handle*>(p)->body();
                       return nullptr;
                   },
                   handle.get()) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        return false;
    }
    m_Handle = std::move(handle);
    return true;
}

void Thread::Join()
{
    if (m_Handle) {
        pthread_join(m_Handle->thread, nullptr);
        m_Handle.reset();
    }
}

bool Thread::Running() const
{
    return m_Handle != nullptr;
}

}  // namespace Platform
