// Waiting on a condition with a deadline, for tests of threaded code.
#pragma once

#include <functional>

// Polls cond every millisecond until it holds or timeoutMs passed; returns
// whether it held.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);
