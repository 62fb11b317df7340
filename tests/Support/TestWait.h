// Waiting on a condition with a deadline, for tests of threaded code.
// Header-only, so that the tests of the library's exports can use it too.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// The limit of a wait that only a fault runs into, far beyond what a loaded
// machine needs.
constexpr int kWaitLimitMs = 20000;

// Polls cond every stepMs until it holds or timeoutMs passed; returns
// whether it held. A condition that holds ends the wait at once; a costly
// one (a shell command) polls less often.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = kWaitLimitMs, int stepMs = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return cond();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return true;
}

// The end of a wait that polls on its own, 20 s from now unless given:
// for (const WaitDeadline end; !end.Passed() && !done();) { ... }
class WaitDeadline {
public:
    explicit WaitDeadline(int timeoutMs = kWaitLimitMs)
        : m_End(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))
    {
    }
    bool Passed() const { return std::chrono::steady_clock::now() >= m_End; }

private:
    std::chrono::steady_clock::time_point m_End;
};
