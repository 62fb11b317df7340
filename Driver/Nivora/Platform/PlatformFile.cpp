/*
 * Wraps POSIX descriptor calls for one writer at a time and reports failure through the return
 * value, leaving errno as the failing system call set it.
 */
#include "Platform/PlatformFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

int OpenFileForWriting(const char* path, bool append)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    // Group and others get no more than read.
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0640);
    if (fd < 0) {
        return -1;
    }
    if (append && lseek(fd, 0, SEEK_END) < 0) {
        // close() may overwrite errno, so the reason lseek failed is carried across it; a pipe
        // opened for append ends here with ESPIPE.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool WriteFileAll(int fd, const void* bytes, size_t count)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    // With 10 bytes asked and 4 written, the next call starts at p + 4 with 6 left. A count of
    // zero succeeds without a call.
    while (count > 0) {
        const ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0) {
            return false;
        }
        p += n;
        count -= size_t(n);
    }
    return true;
}

bool SyncFile(int fd)
{
    return fsync(fd) == 0;
}

bool CloseFile(int fd)
{
    return close(fd) == 0;
}

bool IsRegularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const char* path)
{
    return path && unlink(path) == 0;
}

bool CurrentFolder(std::string& out)
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) {
        return false;
    }
    out = cwd;
    return true;
}

}  // namespace Platform
