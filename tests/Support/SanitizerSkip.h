// Tests whose check is a time bound (a time-out, a pause, frames within a
// window) skip when built with a sanitizer: its slow-down, not the code,
// would break them. Everything else of such a test runs in the normal suite.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIVORA_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NIVORA_UNDER_SANITIZER 1
#endif
#endif

#ifdef NIVORA_UNDER_SANITIZER
#define NIVORA_SKIP_TIMING_UNDER_SANITIZER() GTEST_SKIP() << "time-bound check, not run under a sanitizer"
#else
#define NIVORA_SKIP_TIMING_UNDER_SANITIZER() static_cast<void>(0)
#endif
