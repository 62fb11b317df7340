#include "Platform/PlatformThreadName.h"

#include "Platform/PlatformError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

void CommPath(uint32 threadId, char (&path)[64])
{
    std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", threadId);
}

}  // namespace

bool SetThreadNameById(uint32 threadId, const char* name)
{
    char path[64];
    CommPath(threadId, path);
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    const size_t len = strnlen(name ? name : "", 15);
    const ssize_t written = write(fd, name ? name : "", len);
    const int err = errno;
    close(fd);
    if (written != ssize_t(len)) {
        SetLastErrorFromErrno(written < 0 ? err : EIO);
        return false;
    }
    return true;
}

std::string GetThreadNameById(uint32 threadId)
{
    char path[64];
    CommPath(threadId, path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    char buf[32];
    const ssize_t n = read(fd, buf, sizeof(buf));
    close(fd);
    if (n <= 0) {
        return std::string();
    }
    std::string name(buf, size_t(n));
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

}  // namespace Platform
