#include "General/DriverCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct DeferredDriverWork {
    const void* key;
    QPointer<QObject> context;
    std::function<void()> work;
};

// GUI-thread bookkeeping only: touched from the GUI thread alone.
int g_driverCallDepth = 0;
// Set while a call runs in its thread; that thread clears it when the call
// returned, so a nested wait ends without the outer wait resuming first.
std::atomic<bool> g_driverCallInFlight{false};
std::vector<DeferredDriverWork> g_deferredDriverWork;

void flushDeferredDriverWork()
{
    if (g_driverCallDepth > 0 || g_deferredDriverWork.empty())
        return;
    std::vector<DeferredDriverWork> work;
    work.swap(g_deferredDriverWork);
    for (DeferredDriverWork& item : work) {
        if (!item.context)
            continue;
        // A call made by earlier work defers the rest again.
        if (g_driverCallDepth > 0) {
            g_deferredDriverWork.push_back(std::move(item));
            continue;
        }
        item.work();
    }
}

// Runs after the outermost wait returned, once the caller is back in its
// event loop: a sequence of calls is never cut by deferred work.
void scheduleDeferredDriverWork()
{
    if (g_deferredDriverWork.empty() || !QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), &flushDeferredDriverWork);
}

// Waits in a local loop without user input until done is set.
void waitWithoutUserInput(const std::function<bool()>& done, QEventLoop& loop)
{
    while (!done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

bool DriverCall::onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool DriverCall::isPending()
{
    return onGuiThread() && g_driverCallDepth > 0;
}

void DriverCall::runInThread(const std::function<void()>& job)
{
    ++g_driverCallDepth;
    QEventLoop loop;
    // A call arriving inside another one's wait starts after that one ended.
    if (g_driverCallInFlight) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(5);
        waitWithoutUserInput([]() { return !g_driverCallInFlight; }, loop);
    }
    g_driverCallInFlight = true;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([&job, done, &loop]() {
        job();
        g_driverCallInFlight = false;
        done->store(true);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    waitWithoutUserInput([&done]() { return done->load(); }, loop);
    worker.join();
    --g_driverCallDepth;
    if (g_driverCallDepth == 0)
        scheduleDeferredDriverWork();
}

void DriverCall::pause(int ms)
{
    if (ms <= 0)
        return;
    if (!onGuiThread()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    ++g_driverCallDepth;
    QEventLoop loop;
    bool elapsed = false;
    QTimer::singleShot(ms, &loop, [&]() {
        elapsed = true;
        loop.quit();
    });
    waitWithoutUserInput([&elapsed]() { return elapsed; }, loop);
    --g_driverCallDepth;
    if (g_driverCallDepth == 0)
        scheduleDeferredDriverWork();
}

bool DriverCall::deferWhilePending(const void* key, QObject* context, std::function<void()> work)
{
    if (!isPending())
        return false;
    for (DeferredDriverWork& item : g_deferredDriverWork) {
        if (item.key == key) {
            item.context = context;
            item.work = std::move(work);
            return true;
        }
    }
    g_deferredDriverWork.push_back({key, context, std::move(work)});
    return true;
}

void DriverCall::connectTimer(QTimer* timer, QObject* context, std::function<void()> tick)
{
    QObject::connect(timer, &QTimer::timeout, context, [timer, context, tick]() {
        if (!deferWhilePending(timer, context, tick))
            tick();
    });
}
