/*
 * Wraps the thread id, the wall clock, raw error output and the termination signals. A signal
 * handler writes a byte into a pipe, and the event loop watches the read end and drains it with
 * takeTerminationRequest. The pipe and the handlers exist only after the first call of
 * terminationRequestDescriptor.
 */
#include "General/ProgramPlatform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <time.h>
#include <unistd.h>

namespace ProgramPlatform {

long currentKernelThreadId()
{
    thread_local const long id = static_cast<long>(gettid());
    return id;
}

std::int64_t systemTimeTicks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // One second is 10000000 units: 2 s and 500 ns give 20000005.
    return static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

void writeStandardError(const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A write may take only part of the bytes; the loop continues with the rest.
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

namespace {

int g_terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // The interrupted code may be about to read errno.
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(g_terminationPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

int terminationRequestDescriptor()
{
    static const int descriptor = []() {
        // Non-blocking at both ends: the handler cannot hang on a full pipe, and the draining loop
        // ends when the pipe is empty.
        if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signal, &action, nullptr);
        return g_terminationPipe[0];
    }();
    return descriptor;
}

bool takeTerminationRequest()
{
    if (g_terminationPipe[0] < 0)
        return false;
    bool any = false;
    char buffer[16];
    while (::read(g_terminationPipe[0], buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

}  // namespace ProgramPlatform
