// The few operating-system facilities the program's own code needs, kept in
// one place: the kernel's id of the calling thread (the id the driver's log
// shows too) and the system clock in 100 ns units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ProgramPlatform {

// Kernel thread id of the caller; cached per thread.
long currentKernelThreadId();

// Wall clock (CLOCK_REALTIME) in units of 100 ns since 1970-01-01 UTC.
std::int64_t systemTimeTicks();

// Writes the bytes to standard error in as few writes as the system allows,
// so that a line from one thread stays whole; errors are ignored.
void writeStandardError(const char* bytes, std::size_t length);

}  // namespace ProgramPlatform
