// Driver calls from the GUI thread: the window keeps running while a call is
// pending, results and exceptions come back, nothing re-enters, and timer work
// that arrives meanwhile waits until the calls returned; a call in the
// background takes its turn with the others.
#include "General/DriverCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Sleeps in steps of a millisecond until cond holds or ms passed; for the
// driver-call side, which waits on what the GUI thread does meanwhile.
bool waitInCall(const std::function<bool()>& cond, int ms = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What ran, in order, from whichever thread.
struct DriverCallJournal {
    std::mutex mutex;
    QStringList entries;
    void add(const QString& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.append(entry);
    }
};

TEST(DriverCall, GuiThreadKeepsTicking)
{
    QTimer timer;
    std::atomic<int> ticks{0};
    QObject::connect(&timer, &QTimer::timeout, [&]() { ++ticks; });
    timer.start(20);
    QThread* gui = QThread::currentThread();
    QThread* ranIn = nullptr;
    bool ticked = false;
    // The call ends once the timer ticked five times; a frozen GUI thread never lets it.
    const int result = DriverCall::run([&]() {
        ranIn = QThread::currentThread();
        ticked = waitInCall([&]() { return ticks.load() >= 5; });
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_NE(ranIn, gui);
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(DriverCall::isPending());
}

TEST(DriverCall, OffTheGuiThreadRunsDirectly)
{
    std::thread::id caller;
    std::thread::id ranIn;
    std::thread other([&]() {
        caller = std::this_thread::get_id();
        DriverCall::run([&]() { ranIn = std::this_thread::get_id(); });
        DriverCall::pause(5);
    });
    other.join();
    EXPECT_EQ(caller, ranIn);
}

TEST(DriverCall, ExceptionsReachTheCaller)
{
    EXPECT_THROW(DriverCall::run([]() -> int { throw std::runtime_error("lost link"); }), std::runtime_error);
    EXPECT_FALSE(DriverCall::isPending());
}

TEST(DriverCall, TimerWorkWaitsUntilTheSequenceReturned)
{
    DriverCallJournal journal;
    QObject page;
    QTimer pageTimer;
    pageTimer.setSingleShot(true);
    DriverCall::connectTimer(&pageTimer, &page, [&]() {
        journal.add(QStringLiteral("tick pending=%1").arg(DriverCall::isPending()));
        DriverCall::run([&]() { journal.add(QStringLiteral("timer command")); });
    });
    pageTimer.start(30);
    // A sequence of two commands with a pause, as a start sequence makes them.
    auto sequence = [&]() {
        DriverCall::run([&]() {
            journal.add(QStringLiteral("first"));
            QThread::msleep(150);
        });
        DriverCall::pause(50);
        DriverCall::run([&]() { journal.add(QStringLiteral("second")); });
        journal.add(QStringLiteral("sequence done"));
    };
    sequence();
    EXPECT_EQ(journal.entries, QStringList({"first", "second", "sequence done"}));
    QElapsedTimer waited;
    waited.start();
    while (journal.entries.size() < 5 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    EXPECT_EQ(journal.entries, QStringList({"first", "second", "sequence done", "tick pending=0", "timer command"}));
}

TEST(DriverCall, NestedCallStartsAfterTheCallInFlight)
{
    DriverCallJournal journal;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    auto command = [&](const QString& name, int ms) {
        if (running.fetch_add(1) != 0)
            ++overlaps;
        journal.add(name + QStringLiteral(" start"));
        QThread::msleep(ms);
        journal.add(name + QStringLiteral(" end"));
        running.fetch_sub(1);
    };
    // An unguarded slot that calls in from inside the outer wait; the outer
    // call lasts until the slot began.
    std::atomic<bool> slotBegan{false};
    QTimer::singleShot(20, [&]() {
        slotBegan = true;
        DriverCall::run([&]() { command(QStringLiteral("nested"), 10); });
    });
    DriverCall::run([&]() {
        if (running.fetch_add(1) != 0)
            ++overlaps;
        journal.add(QStringLiteral("outer start"));
        EXPECT_TRUE(waitInCall([&]() { return slotBegan.load(); }));
        // Time for a nested call that does not wait to overlap this one.
        QThread::msleep(100);
        journal.add(QStringLiteral("outer end"));
        running.fetch_sub(1);
    });
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(journal.entries, QStringList({"outer start", "outer end", "nested start", "nested end"}));
}

TEST(DriverCall, DeferredWorkOfADeletedContextIsDropped)
{
    bool ran = false;
    auto* page = new QObject;
    // Nothing pending: the work is not taken.
    EXPECT_FALSE(DriverCall::deferWhilePending(page, page, [&]() { ran = true; }));
    std::atomic<bool> asked{false};
    bool deferred = false;
    QTimer::singleShot(10, [&]() {
        deferred = DriverCall::deferWhilePending(page, page, [&]() { ran = true; });
        asked = true;
    });
    DriverCall::run([&]() { waitInCall([&]() { return asked.load(); }); });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(deferred);
    delete page;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(DriverCall, BackgroundCallTakesItsTurn)
{
    DriverCallJournal journal;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    QObject context;
    int answer = 0;
    QThread* gui = QThread::currentThread();
    QThread* answeredIn = nullptr;
    ASSERT_TRUE(DriverCall::runInBackground(
        &context,
        [&]() {
            journal.add(QStringLiteral("background start"));
            started = true;
            waitInCall([&]() { return release.load(); });
            journal.add(QStringLiteral("background end"));
            return 7;
        },
        [&](int result) {
            answer = result;
            answeredIn = QThread::currentThread();
        }));
    // The caller went on at once; a second one waits for its turn.
    EXPECT_TRUE(DriverCall::isBackgroundRunning());
    EXPECT_FALSE(DriverCall::runInBackground(
        &context, []() { return 0; }, [](int) {}));
    ASSERT_TRUE(waitInCall([&]() { return started.load(); }));
    // A call from the GUI thread starts after the background call ended.
    QTimer::singleShot(100, [&]() { release = true; });
    DriverCall::run([&]() { journal.add(QStringLiteral("page call")); });
    EXPECT_EQ(journal.entries, QStringList({"background start", "background end", "page call"}));
    EXPECT_FALSE(DriverCall::isBackgroundRunning());
    // The answer comes queued, in the context's thread.
    QElapsedTimer waited;
    waited.start();
    while (answer == 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(7, answer);
    EXPECT_EQ(gui, answeredIn);

    // Nothing starts while a call is pending, nor off the GUI thread.
    bool startedInWait = true;
    QTimer::singleShot(10, [&]() {
        startedInWait = DriverCall::runInBackground(
            &context, []() { return 0; }, [](int) {});
    });
    DriverCall::run([&]() { QThread::msleep(100); });
    EXPECT_FALSE(startedInWait);
    bool startedElsewhere = true;
    std::thread other([&]() {
        startedElsewhere = DriverCall::runInBackground(
            &context, []() { return 0; }, [](int) {});
    });
    other.join();
    EXPECT_FALSE(startedElsewhere);
}

}  // namespace
