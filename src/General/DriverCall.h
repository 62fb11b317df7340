// DriverCall: driver calls made from the GUI thread run in a thread of their
// own while the GUI thread waits in a local event loop that excludes user
// input, so timers, painting and queued signals go on and the window never
// freezes; the call's result and its order among the caller's calls stay as
// if it had been made directly. Off the GUI thread a call runs directly.
//
// No re-entry: while a call (or a pause) is pending, work that would issue
// driver calls from an event delivered inside the wait (a page timer, a
// queued start or stop) is deferred with deferWhilePending and runs once no
// call is pending; a call that still arrives nested first waits until the
// call in flight has finished, so two never run at the same time. A call
// run in the background keeps the same rule: it starts only while no other
// call is pending or in flight, and the calls after it wait for its end.
#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QTimer;

class DriverCall {
public:
    DriverCall() = delete;

    template <typename Call>
    static auto run(Call&& call) -> decltype(call());

    // Runs call in a thread of DriverCall's own while the caller goes on;
    // answer(result) is then queued to context (dropped with context). From
    // the GUI thread only, and only while no other call is pending or in
    // flight: otherwise nothing runs and the result is false (ask again
    // later). A call that throws gets no answer. context stays until the
    // call ended (waitForBackground).
    template <typename Call, typename Answer>
    static bool runInBackground(QObject* context, Call call, Answer answer);

    // Waits until no call runs in the background: on the GUI thread in a
    // local loop without user input when keepWindowRunning, else sleeping.
    static void waitForBackground(bool keepWindowRunning = true);
    // True while a call runs in the background.
    static bool isBackgroundRunning();

    // Waits ms milliseconds the same way (GUI thread: local event loop
    // without user input; elsewhere: sleeps).
    static void pause(int ms);

    // True on the GUI thread while a call or pause is pending there.
    static bool isPending();

    // While a call is pending: remembers work (once per key, the latest work
    // wins) and returns true; the work runs, bound to context, after the
    // pending calls returned. Otherwise returns false and does nothing.
    static bool deferWhilePending(const void* key, QObject* context, std::function<void()> work);

    // Connects a page timer so that a tick arriving while a call is pending
    // is deferred until the call returned.
    static void connectTimer(QTimer* timer, QObject* context, std::function<void()> tick);

private:
    static bool onGuiThread();
    // Runs job in a thread of its own and waits for it in a local loop.
    static void runInThread(const std::function<void()>& job);
    // job runs in the background; its answer, queued to context, follows.
    static bool startInBackground(QObject* context, std::function<std::function<void()>()> job);
};

template <typename Call, typename Answer>
bool DriverCall::runInBackground(QObject* context, Call call, Answer answer)
{
    return startInBackground(context, [call = std::move(call), answer = std::move(answer)]() mutable {
        auto result = call();
        return std::function<void()>([answer, result]() mutable { answer(result); });
    });
}

template <typename Call>
auto DriverCall::run(Call&& call) -> decltype(call())
{
    using Result = decltype(call());
    if (!onGuiThread())
        return call();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        runInThread([&]() {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        runInThread([&]() {
            try {
                result.emplace(call());
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
