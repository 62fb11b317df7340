#include "Platform/PlatformError.h"

#include <cerrno>
#include <cstring>

namespace Platform {

namespace {

thread_local uint32 t_lastError = 0;

struct ErrnoMap {
    int err;
    uint32 code;
};

// errno -> Win32. The first row for a code is also its reverse mapping.
const ErrnoMap kWin32Map[] = {
    {0, 0},
    {ENOENT, 2},   // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},  // ERROR_PATH_NOT_FOUND
    {EMFILE, 4},   // ERROR_TOO_MANY_OPEN_FILES
    {EACCES, 5},   // ERROR_ACCESS_DENIED
    {EPERM, 5},
    {EBADF, 6},           // ERROR_INVALID_HANDLE
    {ENOMEM, 8},          // ERROR_NOT_ENOUGH_MEMORY
    {ENODEV, 20},         // ERROR_BAD_UNIT
    {EROFS, 19},          // ERROR_WRITE_PROTECT
    {ENXIO, 21},          // ERROR_NOT_READY
    {EIO, 31},            // ERROR_GEN_FAILURE
    {EBUSY, 32},          // ERROR_SHARING_VIOLATION
    {ENOSPC, 112},        // ERROR_DISK_FULL
    {EEXIST, 80},         // ERROR_FILE_EXISTS
    {EINVAL, 87},         // ERROR_INVALID_PARAMETER
    {EPIPE, 109},         // ERROR_BROKEN_PIPE
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {ENOTTY, 1},          // ERROR_INVALID_FUNCTION
    {ENOSYS, 50},         // ERROR_NOT_SUPPORTED
    {EOPNOTSUPP, 50},
    {EAGAIN, 997},      // ERROR_IO_PENDING
    {EINTR, 995},       // ERROR_OPERATION_ABORTED
    {ETIMEDOUT, 1460},  // ERROR_TIMEOUT
    {ENOTEMPTY, 145},   // ERROR_DIR_NOT_EMPTY
    {EISDIR, 5},
    {EXDEV, 17},        // ERROR_NOT_SAME_DEVICE
    {ESPIPE, 25},       // ERROR_SEEK
    {EFBIG, 223},       // ERROR_FILE_TOO_LARGE
    {EDEADLK, 1131},    // ERROR_POSSIBLE_DEADLOCK
    {ECANCELED, 1223},  // ERROR_CANCELLED
};

// errno -> WinSock.
const ErrnoMap kWsaMap[] = {
    {0, 0},
    {EINTR, 10004},   // WSAEINTR
    {EBADF, 10009},   // WSAEBADF
    {EACCES, 10013},  // WSAEACCES
    {EPERM, 10013},
    {EFAULT, 10014},           // WSAEFAULT
    {EINVAL, 10022},           // WSAEINVAL
    {EMFILE, 10024},           // WSAEMFILE
    {ENFILE, 10024},           // no descriptor free in the system either
    {EWOULDBLOCK, 10035},      // WSAEWOULDBLOCK
    {EINPROGRESS, 10036},      // WSAEINPROGRESS
    {EALREADY, 10037},         // WSAEALREADY
    {ENOTSOCK, 10038},         // WSAENOTSOCK
    {EDESTADDRREQ, 10039},     // WSAEDESTADDRREQ
    {EMSGSIZE, 10040},         // WSAEMSGSIZE
    {EPROTOTYPE, 10041},       // WSAEPROTOTYPE
    {ENOPROTOOPT, 10042},      // WSAENOPROTOOPT
    {EPROTONOSUPPORT, 10043},  // WSAEPROTONOSUPPORT
    {ESOCKTNOSUPPORT, 10044},  // WSAESOCKTNOSUPPORT
    {EOPNOTSUPP, 10045},       // WSAEOPNOTSUPP
    {EPFNOSUPPORT, 10046},     // WSAEPFNOSUPPORT
    {EAFNOSUPPORT, 10047},     // WSAEAFNOSUPPORT
    {EADDRINUSE, 10048},       // WSAEADDRINUSE
    {EADDRNOTAVAIL, 10049},    // WSAEADDRNOTAVAIL
    {ENETDOWN, 10050},         // WSAENETDOWN
    {ENETUNREACH, 10051},      // WSAENETUNREACH
    {ENETRESET, 10052},        // WSAENETRESET
    {ECONNABORTED, 10053},     // WSAECONNABORTED
    {ECONNRESET, 10054},       // WSAECONNRESET
    {EPIPE, 10054},
    {ENOBUFS, 10055},       // WSAENOBUFS
    {EISCONN, 10056},       // WSAEISCONN
    {ENOTCONN, 10057},      // WSAENOTCONN
    {ESHUTDOWN, 10058},     // WSAESHUTDOWN
    {ETOOMANYREFS, 10059},  // WSAETOOMANYREFS
    {ETIMEDOUT, 10060},     // WSAETIMEDOUT
    {ECONNREFUSED, 10061},  // WSAECONNREFUSED
    {ELOOP, 10062},         // WSAELOOP
    {ENAMETOOLONG, 10063},  // WSAENAMETOOLONG
    {EHOSTDOWN, 10064},     // WSAEHOSTDOWN
    {EHOSTUNREACH, 10065},  // WSAEHOSTUNREACH
    {ENOTEMPTY, 10066},     // WSAENOTEMPTY
    {EUSERS, 10068},        // WSAEUSERS
    {EDQUOT, 10069},        // WSAEDQUOT
    {ESTALE, 10070},        // WSAESTALE
    {EREMOTE, 10071},       // WSAEREMOTE
};

template <size_t N>
uint32 Lookup(const ErrnoMap (&map)[N], int err, uint32 fallback)
{
    for (const ErrnoMap& m : map) {
        if (m.err == err) {
            return m.code;
        }
    }
    return fallback;
}

template <size_t N>
int Reverse(const ErrnoMap (&map)[N], uint32 code)
{
    for (const ErrnoMap& m : map) {
        if (m.code == code) {
            return m.err;
        }
    }
    return -1;
}

}  // namespace

uint32 GetLastError()
{
    return t_lastError;
}

void SetLastError(uint32 code)
{
    t_lastError = code;
}

uint32 Win32ErrorFromErrno(int err)
{
    return Lookup(kWin32Map, err, 31 /* ERROR_GEN_FAILURE */);
}

uint32 WsaErrorFromErrno(int err)
{
    // Name resolution and unmapped failures become WSAEINVAL's neighbour
    // WSASYSCALLFAILURE (10107), the generic socket failure.
    return Lookup(kWsaMap, err, 10107);
}

uint32 SetLastErrorFromErrno(int err)
{
    const uint32 code = Win32ErrorFromErrno(err);
    SetLastError(code);
    return code;
}

std::string ErrnoText(int err)
{
    char buf[256];
    buf[0] = '\0';
    // GNU strerror_r returns the text pointer (which may not be buf).
    const char* text = strerror_r(err, buf, sizeof(buf));
    return text ? std::string(text) : std::string();
}

std::string SystemErrorText(uint32 code)
{
    if (code == 0) {
        return "The operation completed successfully.";
    }
    int err = -1;
    if (code >= 10000 && code < 11100) {
        err = Reverse(kWsaMap, code);
    } else {
        err = Reverse(kWin32Map, code);
    }
    if (err <= 0) {
        return std::string();
    }
    return ErrnoText(err);
}

}  // namespace Platform
