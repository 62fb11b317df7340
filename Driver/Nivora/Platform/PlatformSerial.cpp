#include "Platform/PlatformSerial.h"

#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformTime.h"

// termios2 lives in the kernel's headers, which clash with <termios.h>; this
// file uses only them.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <linux/serial.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

static_assert(sizeof(struct termios2) <= 64, "saved termios2 does not fit");

int IcountReader(int fd, const char* /*devicePath*/, SerialLineCounters& out)
{
    struct serial_icounter_struct ic;
    std::memset(&ic, 0, sizeof(ic));
    if (ioctl(fd, TIOCGICOUNT, &ic) != 0) {
        return errno;
    }
    out.frame = uint32(ic.frame);
    out.overrun = uint32(ic.overrun);
    out.parity = uint32(ic.parity);
    out.brk = uint32(ic.brk);
    out.bufOverrun = uint32(ic.buf_overrun);
    return 0;
}

std::atomic<SerialLineCounterReader> g_CounterReader{nullptr};

bool Fail(int err)
{
    SetLastErrorFromErrno(err);
    return false;
}

bool IsNoModemLineError(int err)
{
    return err == ENOTTY || err == EINVAL;
}

bool GetTermios(int fd, struct termios2& t)
{
    std::memset(&t, 0, sizeof(t));
    return ioctl(fd, TCGETS2, &t) == 0;
}

bool SetTermios(int fd, const struct termios2& t)
{
    return ioctl(fd, TCSETS2, &t) == 0;
}

void DcbFromTermios(const struct termios2& t, SerialDcb& dcb)
{
    dcb.DCBlength = 28;
    dcb.BaudRate = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        dcb.ByteSize = 5;
        break;
    case CS6:
        dcb.ByteSize = 6;
        break;
    case CS7:
        dcb.ByteSize = 7;
        break;
    default:
        dcb.ByteSize = 8;
        break;
    }
    if (!(t.c_cflag & PARENB)) {
        dcb.Parity = kNoParity;
    } else if (t.c_cflag & CMSPAR) {
        dcb.Parity = (t.c_cflag & PARODD) ? kMarkParity : kSpaceParity;
    } else {
        dcb.Parity = (t.c_cflag & PARODD) ? kOddParity : kEvenParity;
    }
    dcb.StopBits = (t.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
    dcb.fParity = (t.c_iflag & INPCK) != 0;
    dcb.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    dcb.fOutX = (t.c_iflag & IXON) != 0;
    dcb.fInX = (t.c_iflag & IXOFF) != 0;
    dcb.XonChar = char(t.c_cc[VSTART]);
    dcb.XoffChar = char(t.c_cc[VSTOP]);
}

// No line discipline: a COM port hands over every byte as it came.
void MakeRaw(struct termios2& t)
{
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL | IUCLC);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

int64 NowMs()
{
    return MonotonicNs() / 1000000;
}

// Waits for fd to become ready; timeoutMs < 0 waits for ever. Returns the
// revents (0 on time-out) or -1 with errno.
int PollFor(int fd, short events, int64 timeoutMs)
{
    const int64 deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (deadline >= 0) {
            int64 left = deadline - NowMs();
            if (left < 0) {
                left = 0;
            }
            wait = int(left > INT_MAX ? INT_MAX : left);
        }
        struct pollfd p;
        p.fd = fd;
        p.events = events;
        p.revents = 0;
        int r = poll(&p, 1, wait);
        if (r > 0) {
            return p.revents;
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
        if (r == 0 && (deadline < 0 || NowMs() >= deadline)) {
            return 0;
        }
    }
}

}  // namespace

void SetSerialLineCounterReader(SerialLineCounterReader reader)
{
    g_CounterReader.store(reader);
}

bool ResolveSerialPortName(const char* name, std::string& devicePath)
{
    devicePath.clear();
    if (!name || !*name) {
        return Fail(ENOENT);
    }
    std::string path;
    if (std::strchr(name, '/') == nullptr) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            return Fail(EINVAL);
        }
        path = GetDevRoot() + "/" + name;
    } else if (name[0] == '/') {
        path = name;
    } else {
        // A relative path would depend on the working directory.
        return Fail(EINVAL);
    }
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
        return Fail(errno);
    }
    std::string resolved(real);
    std::free(real);
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0) {
        return Fail(errno);
    }
    if (!S_ISCHR(st.st_mode)) {
        return Fail(ENODEV);
    }
    devicePath = resolved;
    return true;
}

bool QuerySerialLine(int fd, SerialDcb& dcb)
{
    struct termios2 t;
    if (!GetTermios(fd, t)) {
        return Fail(errno);
    }
    DcbFromTermios(t, dcb);
    return true;
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::Open(const char* name)
{
    if (IsOpen()) {
        return Fail(EBUSY);
    }
    std::string path;
    if (!ResolveSerialPortName(name, path)) {
        return false;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Fail(errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close(fd);
        return Fail(ENODEV);
    }
    struct termios2 t;
    if (!GetTermios(fd, t)) {
        int err = errno;
        close(fd);
        return Fail(err);
    }
    // No sharing: a second open of the same device fails as on Windows.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return Fail(err);
    }
    ioctl(fd, TIOCEXCL);
    std::memcpy(m_SavedTermios, &t, sizeof(t));
    m_HaveSaved = true;
    MakeRaw(t);
    if (!SetTermios(fd, t)) {
        int err = errno;
        ioctl(fd, TIOCNXCL);
        close(fd);
        m_HaveSaved = false;
        return Fail(err);
    }
    m_Fd = fd;
    m_Path = path;
    m_Timeouts = SerialTimeouts();
    m_Mask = 0;
    m_Shadow = SerialDcb();
    m_ShadowSet = false;
    m_NoModemLines = false;
    m_Gone.store(false);
    m_LastCounters = SerialLineCounters();
    m_NoCounters = false;
    bool supported = false;
    ReadCounters(m_LastCounters, supported);
    return true;
}

bool SerialPort::Close()
{
    if (!IsOpen()) {
        return true;
    }
    if (m_HaveSaved) {
        struct termios2 t;
        std::memcpy(&t, m_SavedTermios, sizeof(t));
        SetTermios(m_Fd, t);
        m_HaveSaved = false;
    }
    ioctl(m_Fd, TIOCNXCL);
    int r = close(m_Fd);
    int err = errno;
    m_Fd = -1;
    m_Path.clear();
    if (r != 0 && err != EINTR) {
        return Fail(err);
    }
    return true;
}

bool SerialPort::GetState(SerialDcb& dcb)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    struct termios2 t;
    if (!GetTermios(m_Fd, t)) {
        return Fail(errno);
    }
    dcb = m_Shadow;
    DcbFromTermios(t, dcb);
    if (m_ShadowSet) {
        // As GetCommState: the framing last set. A terminal knows only "two"
        // stop bits, and a pty forces 8 data bits without parity.
        dcb.ByteSize = m_Shadow.ByteSize;
        dcb.Parity = m_Shadow.Parity;
        dcb.StopBits = m_Shadow.StopBits;
    }
    return true;
}

bool SerialPort::SetState(const SerialDcb& dcb)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > kSpaceParity || dcb.StopBits > kTwoStopBits ||
        dcb.BaudRate == 0) {
        return Fail(EINVAL);
    }
    struct termios2 before;
    if (!GetTermios(m_Fd, before)) {
        return Fail(errno);
    }
    struct termios2 t = before;
    MakeRaw(t);
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = dcb.BaudRate;
    t.c_ispeed = dcb.BaudRate;
    t.c_cflag &= ~tcflag_t(CSIZE);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[dcb.ByteSize - 5];
    t.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
    switch (dcb.Parity) {
    case kOddParity:
        t.c_cflag |= PARENB | PARODD;
        break;
    case kEvenParity:
        t.c_cflag |= PARENB;
        break;
    case kMarkParity:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case kSpaceParity:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // 1.5 stop bits: a UART sends 1.5 with 5 data bits when CSTOPB is set.
    if (dcb.StopBits == kOneStopBit) {
        t.c_cflag &= ~tcflag_t(CSTOPB);
    } else {
        t.c_cflag |= CSTOPB;
    }
    if (dcb.fParity && dcb.Parity != kNoParity) {
        t.c_iflag |= INPCK;
    } else {
        t.c_iflag &= ~tcflag_t(INPCK);
    }
    if (dcb.fOutxCtsFlow) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= ~tcflag_t(CRTSCTS);
    }
    t.c_iflag &= ~tcflag_t(IXON | IXOFF);
    if (dcb.fOutX) {
        t.c_iflag |= IXON;
    }
    if (dcb.fInX) {
        t.c_iflag |= IXOFF;
    }
    t.c_cc[VSTART] = cc_t(dcb.XonChar);
    t.c_cc[VSTOP] = cc_t(dcb.XoffChar);
    if (!SetTermios(m_Fd, t)) {
        return Fail(errno);
    }
    // A UART driver that cannot make the rate gives back the one it chose;
    // more than 2 % off counts as refused, as SetCommState refuses it.
    struct termios2 now;
    if (GetTermios(m_Fd, now)) {
        double want = double(dcb.BaudRate);
        if (std::fabs(double(now.c_ospeed) - want) > want * 0.02) {
            SetTermios(m_Fd, before);
            return Fail(EINVAL);
        }
    }
    m_Shadow = dcb;
    m_ShadowSet = true;
    if (dcb.fDtrControl == kLineControlEnable || dcb.fDtrControl == kLineControlDisable) {
        SetDtr(dcb.fDtrControl == kLineControlEnable);
    }
    if (dcb.fRtsControl == kLineControlEnable || dcb.fRtsControl == kLineControlDisable) {
        SetRts(dcb.fRtsControl == kLineControlEnable);
    }
    return true;
}

bool SerialPort::GetTimeouts(SerialTimeouts& timeouts)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    timeouts = m_Timeouts;
    return true;
}

bool SerialPort::SetTimeouts(const SerialTimeouts& timeouts)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    // ReadFile rejects this combination.
    if (timeouts.ReadIntervalTimeout == kMaxDword && timeouts.ReadTotalTimeoutConstant == kMaxDword &&
        timeouts.ReadTotalTimeoutMultiplier == kMaxDword) {
        return Fail(EINVAL);
    }
    m_Timeouts = timeouts;
    return true;
}

bool SerialPort::GetMask(uint32& mask)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    mask = m_Mask;
    return true;
}

bool SerialPort::SetMask(uint32 mask)
{
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    m_Mask = mask;
    return true;
}

bool SerialPort::Read(void* buffer, uint32 count, uint32& got)
{
    got = 0;
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    if (count == 0) {
        return true;
    }
    if (!buffer) {
        return Fail(EINVAL);
    }
    uint8* out = static_cast<uint8*>(buffer);
    const SerialTimeouts& to = m_Timeouts;
    const bool interval = to.ReadIntervalTimeout != 0 && to.ReadIntervalTimeout != kMaxDword;
    // MAXDWORD interval with no totals: return at once with what is there.
    const bool immediate =
        to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == 0 && to.ReadTotalTimeoutConstant == 0;
    // MAXDWORD interval and multiplier: return as soon as a byte is there.
    const bool firstByte = to.ReadIntervalTimeout == kMaxDword && to.ReadTotalTimeoutMultiplier == kMaxDword;
    int64 total = -1;
    if (firstByte) {
        total = to.ReadTotalTimeoutConstant;
    } else if (to.ReadTotalTimeoutMultiplier != 0 || to.ReadTotalTimeoutConstant != 0) {
        total = int64(to.ReadTotalTimeoutMultiplier) * int64(count) + int64(to.ReadTotalTimeoutConstant);
    }
    const int64 start = NowMs();
    int64 lastByte = start;
    for (;;) {
        ssize_t n = read(m_Fd, out + got, count - got);
        if (n > 0) {
            got += uint32(n);
            lastByte = NowMs();
            if (got == count || immediate || firstByte) {
                return true;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        bool hangUp = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        int err = n == 0 ? EIO : errno;
        int64 now = NowMs();
        int64 wait = -1;
        if (total >= 0) {
            wait = start + total - now;
        }
        if (interval && got > 0) {
            int64 w = lastByte + int64(to.ReadIntervalTimeout) - now;
            wait = wait < 0 ? w : (w < wait ? w : wait);
        }
        if (hangUp) {
            if (n == 0 || err == EIO || err == ENXIO || err == ENODEV) {
                m_Gone.store(true);
            }
            // The other side is gone; waiting out the time-out keeps a read
            // loop from spinning on the error.
            if (got > 0) {
                return true;
            }
            if (wait > 0) {
                SleepMs(uint32(wait > 1000 ? 1000 : wait));
            }
            return Fail(err);
        }
        if (immediate || (total >= 0 && wait <= 0) || (interval && got > 0 && wait <= 0)) {
            return true;
        }
        int r = PollFor(m_Fd, POLLIN, wait);
        if (r < 0) {
            return Fail(errno);
        }
        if (r == 0) {
            return true;
        }
        if ((r & (POLLHUP | POLLERR | POLLNVAL)) && !(r & POLLIN)) {
            if (r & POLLHUP) {
                m_Gone.store(true);
            }
            if (got > 0) {
                return true;
            }
            int64 left = total >= 0 ? start + total - NowMs() : 1000;
            if (left > 0) {
                SleepMs(uint32(left > 1000 ? 1000 : left));
            }
            return Fail(EIO);
        }
    }
}

bool SerialPort::Write(const void* data, uint32 count, uint32& written)
{
    written = 0;
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    if (count == 0) {
        return true;
    }
    if (!data) {
        return Fail(EINVAL);
    }
    const uint8* in = static_cast<const uint8*>(data);
    int64 total = -1;
    if (m_Timeouts.WriteTotalTimeoutMultiplier != 0 || m_Timeouts.WriteTotalTimeoutConstant != 0) {
        total =
            int64(m_Timeouts.WriteTotalTimeoutMultiplier) * int64(count) + int64(m_Timeouts.WriteTotalTimeoutConstant);
    }
    const int64 start = NowMs();
    while (written < count) {
        ssize_t n = write(m_Fd, in + written, count - written);
        if (n > 0) {
            written += uint32(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Fail(errno);
        }
        int64 wait = total >= 0 ? start + total - NowMs() : -1;
        if (total >= 0 && wait <= 0) {
            return true;
        }
        int r = PollFor(m_Fd, POLLOUT, wait);
        if (r < 0) {
            return Fail(errno);
        }
        if (r == 0) {
            return true;
        }
        if ((r & (POLLERR | POLLNVAL)) && !(r & POLLOUT)) {
            return Fail(EIO);
        }
    }
    return true;
}

ModemLineResult SerialPort::SetModemBit(int bit, bool on)
{
    if (!IsOpen()) {
        SetLastErrorFromErrno(EBADF);
        return ModemLineResult::Failed;
    }
    if (m_NoModemLines) {
        return ModemLineResult::NoModemLines;
    }
    int bits = 0;
    if (ioctl(m_Fd, TIOCMGET, &bits) == 0) {
        bits = on ? (bits | bit) : (bits & ~bit);
        if (ioctl(m_Fd, TIOCMSET, &bits) == 0) {
            return ModemLineResult::Ok;
        }
    }
    if (IsNoModemLineError(errno)) {
        m_NoModemLines = true;
        return ModemLineResult::NoModemLines;
    }
    SetLastErrorFromErrno(errno);
    return ModemLineResult::Failed;
}

ModemLineResult SerialPort::SetDtr(bool on)
{
    return SetModemBit(TIOCM_DTR, on);
}

ModemLineResult SerialPort::SetRts(bool on)
{
    return SetModemBit(TIOCM_RTS, on);
}

bool SerialPort::ReadCounters(SerialLineCounters& out, bool& supported)
{
    SerialLineCounterReader reader = g_CounterReader.load();
    if (!reader) {
        if (m_NoCounters) {
            supported = false;
            return true;
        }
        reader = IcountReader;
    }
    int err = reader(m_Fd, m_Path.c_str(), out);
    supported = err == 0;
    if (reader == IcountReader && IsNoModemLineError(err)) {
        m_NoCounters = true;
    }
    if (err == 0 || IsNoModemLineError(err)) {
        return true;
    }
    return Fail(err);
}

bool SerialPort::ClearCommError(uint32& errors)
{
    errors = 0;
    if (!IsOpen()) {
        return Fail(EBADF);
    }
    SerialLineCounters now;
    bool supported = false;
    if (!ReadCounters(now, supported)) {
        return false;
    }
    if (!supported) {
        return true;
    }
    const SerialLineCounters& was = m_LastCounters;
    if (now.brk != was.brk) {
        errors |= kCeBreak;
    }
    if (now.frame != was.frame) {
        errors |= kCeFrame;
    }
    if (now.overrun != was.overrun) {
        errors |= kCeOverrun;
    }
    if (now.bufOverrun != was.bufOverrun) {
        errors |= kCeRxOver;
    }
    if (now.parity != was.parity) {
        errors |= kCeRxParity;
    }
    m_LastCounters = now;
    return true;
}

}  // namespace Platform
