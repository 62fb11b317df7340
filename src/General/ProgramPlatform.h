// The few operating-system facilities the program's own code needs, kept in
// one place: the kernel's id of the calling thread (the id the driver's log
// shows too), the system clock in 100 ns units, and the termination signals.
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

// A descriptor that becomes readable when the process is asked to end
// (SIGTERM, SIGINT or SIGHUP), so the event loop can end the program in
// order; made on the first call, -1 when it cannot be. Read it with
// takeTerminationRequest.
int terminationRequestDescriptor();
// Empties the descriptor; true when a request was waiting.
bool takeTerminationRequest();

}  // namespace ProgramPlatform
