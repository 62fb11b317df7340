/*
 * Wraps open, close, ioctl, read and write on a character device's descriptor and turns errno
 * values into the calling thread's last error. A descriptor from CardOpen serves the other calls
 * until CardClose ends it; nothing is remembered here between calls. Because the descriptor is
 * non-blocking, a read or write that cannot proceed returns true with a count of 0, so callers
 * need the count as well as the result.
 */
#include "Platform/PlatformCardDevice.h"

#include "Platform/PlatformError.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace Platform {

int CardOpen(const char* path, bool writeAccess)
{
    if (!path || !*path) {
        SetLastError(kErrorFileNotFound);
        return kInvalidCardHandle;
    }
    // Non-blocking: a read takes what the card holds and never waits.
    const int flags = (writeAccess ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return kInvalidCardHandle;
    }
    // The type is checked on the descriptor rather than the path, so the answer holds for the file
    // actually opened even if the path changes meanwhile.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        SetLastError(kErrorFileNotFound);
        return kInvalidCardHandle;
    }
    SetLastError(kErrorSuccess);
    return fd;
}

bool CardClose(int handle)
{
    if (handle < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // No retry on EINTR: the descriptor is gone either way on Linux.
    if (::close(handle) != 0 && errno != EINTR) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool CardIoControl(int handle, uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                   uint32* returned)
{
    if (returned) {
        *returned = 0;
    }
    if (handle < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if ((!in && inLength > 0) || (!out && outLength > 0)) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // Zeroing the block makes bytesReturned 0 if the driver leaves it alone. The addresses are
    // widened to 64 bits, so the fields keep their offsets for 32-bit and 64-bit callers.
    CardIoctlBlock block{};
    block.inBuffer = static_cast<uint64>(reinterpret_cast<uintptr_t>(in));
    block.inLength = inLength;
    block.outBuffer = static_cast<uint64>(reinterpret_cast<uintptr_t>(out));
    block.outLength = outLength;
    int rc;
    do {
        rc = ::ioctl(handle, static_cast<unsigned long>(code), &block);
    } while (rc < 0 && errno == EINTR);
    // A non-negative ioctl result counts as success and its value is dropped; the output length
    // travels in bytesReturned.
    if (rc < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (returned) {
        // A kernel driver never reports more than it was given room for.
        *returned = block.bytesReturned <= outLength ? block.bytesReturned : outLength;
    }
    return true;
}

bool CardRead(int handle, void* buffer, uint32 length, uint32* read)
{
    if (read) {
        *read = 0;
    }
    if (handle < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // Length 0 succeeds before the buffer is looked at, so a null buffer is accepted with it, but
    // a negative handle still fails.
    if (length == 0) {
        return true;
    }
    if (!buffer) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    ssize_t n;
    do {
        n = ::read(handle, buffer, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;  // nothing waiting
        }
        SetLastErrorFromErrno(errno);
        return false;
    }
    // End of file gives 0 here too, which the caller cannot tell from nothing waiting.
    if (read) {
        *read = static_cast<uint32>(n);
    }
    return true;
}

bool CardWrite(int handle, const void* data, uint32 length, uint32* written)
{
    if (written) {
        *written = 0;
    }
    if (handle < 0) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (length == 0) {
        return true;
    }
    if (!data) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // One successful write ends the call, even a partial one: if the device takes 1024 of 4096
    // bytes, the result is true with *written = 1024, and sending the rest is up to the caller.
    ssize_t n;
    do {
        n = ::write(handle, data, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;  // a short write of 0 bytes; the caller sees the count
        }
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (written) {
        *written = static_cast<uint32>(n);
    }
    return true;
}

}  // namespace Platform
