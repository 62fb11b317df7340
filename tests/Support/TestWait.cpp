/*
 * Polls a condition about once a millisecond against a steady-clock deadline, testing it a last
 * time when the deadline has passed.
 */
#include "Support/TestWait.h"

#include <chrono>
#include <thread>

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return cond();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
