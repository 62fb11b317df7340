// Serial ports with the vocabulary of the Windows comm API (DCB, comm
// time-outs, event mask, line-error flags) over termios on /dev/tty*.
//
// A port behaves as a Windows COM port does: no line discipline (raw bytes,
// no echo), any bit rate (termios2 / BOTHER), read time-outs emulated with
// poll(), exclusive use. Failures set the calling thread's last error
// (Platform::GetLastError) to a Win32 code.
#pragma once

#include "Platform/XJTypes.h"

#include <atomic>
#include <string>

namespace Platform {

// Parity codes of the DCB.
constexpr uint8 kNoParity = 0;
constexpr uint8 kOddParity = 1;
constexpr uint8 kEvenParity = 2;
constexpr uint8 kMarkParity = 3;
constexpr uint8 kSpaceParity = 4;

// Stop-bit codes of the DCB.
constexpr uint8 kOneStopBit = 0;
constexpr uint8 kOne5StopBits = 1;
constexpr uint8 kTwoStopBits = 2;

// DTR / RTS control values of the DCB.
constexpr uint8 kLineControlDisable = 0;
constexpr uint8 kLineControlEnable = 1;
constexpr uint8 kLineControlHandshake = 2;

// Event-mask bits (only stored; nothing waits on comm events here).
constexpr uint32 kEvRxChar = 0x0001;
constexpr uint32 kEvRxFlag = 0x0002;
constexpr uint32 kEvTxEmpty = 0x0004;

// Line-error flags as ClearCommError reports them.
constexpr uint32 kCeRxOver = 0x0001;
constexpr uint32 kCeOverrun = 0x0002;
constexpr uint32 kCeRxParity = 0x0004;
constexpr uint32 kCeFrame = 0x0008;
constexpr uint32 kCeBreak = 0x0010;
constexpr uint32 kCeTxFull = 0x0100;
constexpr uint32 kCeIoe = 0x0400;

constexpr uint32 kMaxDword = 0xFFFFFFFFu;

// The fields of a Windows DCB; the flag bits are kept as separate members.
struct SerialDcb {
    uint32 DCBlength = 28;
    uint32 BaudRate = 9600;
    bool fBinary = true;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    uint8 fDtrControl = kLineControlEnable;
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = true;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    uint8 fRtsControl = kLineControlEnable;
    bool fAbortOnError = false;
    uint16 XonLim = 2048;
    uint16 XoffLim = 512;
    uint8 ByteSize = 8;
    uint8 Parity = kNoParity;
    uint8 StopBits = kOneStopBit;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};

// COMMTIMEOUTS, all in ms.
struct SerialTimeouts {
    uint32 ReadIntervalTimeout = 0;
    uint32 ReadTotalTimeoutMultiplier = 0;
    uint32 ReadTotalTimeoutConstant = 0;
    uint32 WriteTotalTimeoutMultiplier = 0;
    uint32 WriteTotalTimeoutConstant = 0;
};

// Running counts of line errors since the device was set up.
struct SerialLineCounters {
    uint32 frame = 0;
    uint32 overrun = 0;
    uint32 parity = 0;
    uint32 brk = 0;
    uint32 bufOverrun = 0;
};

// Where line-error counts come from: TIOCGICOUNT unless a test puts its own
// reader in place. Returns 0, or an errno; ENOTTY / EINVAL mean the device
// keeps no counts (pseudo-terminals), which is no failure.
typedef int (*SerialLineCounterReader)(int fd, const char* devicePath, SerialLineCounters& out);
// Null restores the TIOCGICOUNT reader. Process-wide; set it before ports open.
void SetSerialLineCounterReader(SerialLineCounterReader reader);

// A port name is a device path ("/dev/ttyUSB0", "/dev/pts/3") or a bare name
// looked up under the device root ("ttyUSB0"). It must resolve to a character
// device; relative paths, "." and "..", missing files and anything that is
// not a character device are refused (last error set).
bool ResolveSerialPortName(const char* name, std::string& devicePath);

// Line settings of any terminal fd (also a pty master, which reports its
// slave's settings); false when fd is no terminal.
bool QuerySerialLine(int fd, SerialDcb& dcb);

enum class ModemLineResult {
    Ok,
    // The device has no modem lines (ENOTTY / EINVAL): not an error.
    NoModemLines,
    Failed,
};

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens for reading and writing, exclusively, and switches the line
    // discipline off; the terminal's own settings are restored at Close.
    bool Open(const char* name);
    bool Close();
    bool IsOpen() const { return m_Fd >= 0; }
    const std::string& DevicePath() const { return m_Path; }
    int Fd() const { return m_Fd; }

    bool GetState(SerialDcb& dcb);
    // Refuses byte sizes other than 5..8, parity and stop-bit codes out of
    // range, a rate of 0 and a rate the device does not take.
    bool SetState(const SerialDcb& dcb);
    bool GetTimeouts(SerialTimeouts& timeouts);
    bool SetTimeouts(const SerialTimeouts& timeouts);
    bool GetMask(uint32& mask);
    bool SetMask(uint32 mask);

    // Blocks by the time-outs as ReadFile on a COM port does; a time-out is
    // no failure (got tells what came).
    bool Read(void* buffer, uint32 count, uint32& got);
    // Blocks up to the write time-outs; a time-out returns true with the
    // shorter count.
    bool Write(const void* data, uint32 count, uint32& written);

    ModemLineResult SetDtr(bool on);
    ModemLineResult SetRts(bool on);
    // True once a modem-line call found the device without modem lines.
    bool HasNoModemLines() const { return m_NoModemLines; }

    // Line errors since the previous call, as CE_ flags.
    bool ClearCommError(uint32& errors);

    // True once a read found the device gone: the other side of a pty
    // closed, a USB adapter unplugged (hang-up, EIO, ENXIO). Until Close.
    bool DeviceGone() const { return m_Gone.load(); }

private:
    ModemLineResult SetModemBit(int bit, bool on);
    bool ReadCounters(SerialLineCounters& out, bool& supported);

    int m_Fd = -1;
    std::string m_Path;
    SerialTimeouts m_Timeouts;
    uint32 m_Mask = 0;
    // DCB fields a terminal does not keep.
    SerialDcb m_Shadow;
    bool m_ShadowSet = false;
    bool m_NoModemLines = false;
    std::atomic<bool> m_Gone{false};
    SerialLineCounters m_LastCounters;
    // The device answered TIOCGICOUNT with "no such request" (a pty, some
    // adapters): it never will, so the reader of every received block does
    // not ask again. Until Close.
    bool m_NoCounters = false;
    // The terminal's settings before Open (termios2 bytes).
    unsigned char m_SavedTermios[64] = {};
    bool m_HaveSaved = false;
};

}  // namespace Platform
