#include "General/ProgramPlatform.h"

#include <cerrno>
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
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace ProgramPlatform
