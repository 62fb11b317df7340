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
// Set from a background call's start until its thread touches nothing more.
std::atomic<bool> g_backgroundCallRunning{false};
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

bool DriverCall::startInBackground(QObject* context, std::function<std::function<void()>()> job)
{
    if (!onGuiThread() || g_driverCallDepth > 0 || g_driverCallInFlight)
        return false;
    // Set here, on the GUI thread, as a call of run() sets it: the next call
    // from the GUI thread waits for this one.
    g_driverCallInFlight = true;
    g_backgroundCallRunning = true;
    std::thread([context, job = std::move(job)]() mutable {
        std::function<void()> answer;
        try {
            answer = job();
        } catch (...) {
        }
        // Posted while the context is still there: its owner waits for the
        // end of this call before it goes.
        if (answer)
            QMetaObject::invokeMethod(context, std::move(answer), Qt::QueuedConnection);
        job = nullptr;
        g_driverCallInFlight = false;
        g_backgroundCallRunning = false;
    }).detach();
    return true;
}

bool DriverCall::isBackgroundRunning()
{
    return g_backgroundCallRunning;
}

void DriverCall::waitForBackground(bool keepWindowRunning)
{
    if (!g_backgroundCallRunning)
        return;
    if (!keepWindowRunning || !onGuiThread()) {
        while (g_backgroundCallRunning)
            QThread::msleep(1);
        return;
    }
    ++g_driverCallDepth;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    waitWithoutUserInput([]() { return !g_backgroundCallRunning; }, loop);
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
