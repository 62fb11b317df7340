/*
 * Moves bytes over the device side of a pseudo-terminal, with a poll-based timeout around a
 * non-blocking master. Open publishes both descriptors in atomics, the read and write loops load
 * the master from there, and closing swaps in -1. Deadlines use a steady clock, so a change of the
 * system time does not stretch or cut a wait.
 */
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace NivoraSim {

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PtyPair::~PtyPair()
{
    Close();
}

bool PtyPair::Open()
{
    Close();
    char name[256] = {};
    struct termios raw;
    std::memset(&raw, 0, sizeof(raw));
    // Raw settings go in with openpty, so the slave never echoes or translates CR and LF, not even
    // before the driver sets its own line.
    cfmakeraw(&raw);
    raw.c_cflag |= CREAD | CLOCAL;
    cfsetispeed(&raw, B38400);
    cfsetospeed(&raw, B38400);
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        return false;
    }
    // WriteAll relies on EAGAIN from a full pty, and ReadSome on a failing read to end its drain
    // loop; a blocking master would hang both.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_SlavePath = name;
    m_Slave.store(slave);
    m_Master.store(master);
    return true;
}

void PtyPair::Close()
{
    CloseMaster();
    CloseSlave();
    m_SlavePath.clear();
}

void PtyPair::CloseMaster()
{
    // The exchange hands the descriptor to one caller only, so closing twice is harmless.
    const int fd = m_Master.exchange(-1);
    if (fd >= 0) {
        close(fd);
    }
}

void PtyPair::CloseSlave()
{
    const int fd = m_Slave.exchange(-1);
    if (fd >= 0) {
        close(fd);
    }
}

bool PtyPair::WriteAll(const void* data, size_t count, int timeoutMs, const std::atomic<bool>* keepOn)
{
    const char* p = static_cast<const char*>(data);
    int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    while (count > 0) {
        if (keepOn && !keepOn->load()) {
            return false;
        }
        ssize_t n = write(m_Master, p, count);
        if (n > 0) {
            p += n;
            count -= size_t(n);
            if (deadline >= 0) {
                // Progress restarts the clock: with 5000 ms, a reader that takes some bytes every
                // 4 s never times out.
                deadline = NowMs() + timeoutMs;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return false;
        }
        // Short waits when a stop may come: it is seen within 20 ms.
        int wait = keepOn ? 20 : 100;
        if (deadline >= 0) {
            int64_t left = deadline - NowMs();
            if (left <= 0) {
                return false;
            }
            wait = int(left < wait ? left : wait);
        }
        struct pollfd pfd = {m_Master, POLLOUT, 0};
        poll(&pfd, 1, wait);
    }
    return true;
}

std::string PtyPair::ReadSome(int timeoutMs, size_t maxBytes)
{
    std::string out;
    struct pollfd pfd = {m_Master, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0 || !(pfd.revents & POLLIN)) {
        return out;
    }
    char buf[4096];
    while (out.size() < maxBytes) {
        // The last read is cut to the room left: for maxBytes 5000, 4096 bytes and then at most
        // 904.
        ssize_t n = read(m_Master, buf, sizeof(buf) < maxBytes - out.size() ? sizeof(buf) : maxBytes - out.size());
        if (n <= 0) {
            break;
        }
        out.append(buf, size_t(n));
    }
    return out;
}

std::string PtyPair::ReadUntil(const std::string& until, int timeoutMs)
{
    std::string out;
    const int64_t deadline = NowMs() + timeoutMs;
    // Searches all the text so far, so a match split over two reads is found. Bytes after the
    // match are returned too, and on timeout the partial text.
    while (out.find(until) == std::string::npos) {
        int64_t left = deadline - NowMs();
        if (left <= 0) {
            break;
        }
        out += ReadSome(int(left));
    }
    return out;
}

}  // namespace NivoraSim
