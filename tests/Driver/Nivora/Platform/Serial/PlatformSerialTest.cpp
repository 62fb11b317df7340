/*
 * Drives a serial port over a pseudo-terminal pair, so the code under test meets a real kernel
 * terminal while the test plays the device on the master side. Most checks go round in a circle:
 * the port writes, reads or sets line parameters, and the pair shows what arrived at the other
 * end. Refusals are checked through the Win32-style last-error code, which has to be read before
 * another call can replace it. The line-error tests replace the kernel's counters with a global
 * fake reader, which stays installed across ports until it is set back to null.
 */
#include "Platform/PlatformSerial.h"
#include "Platform/PlatformError.h"

#include "PtyPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace Platform;
using NivoraSim::PtyPair;

namespace {

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// wait.
double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

class SerialPortTest : public ::testing::Test {
protected:
    // The pair has to be open before the port, because the slave path comes from it. A fatal
    // failure here makes GoogleTest skip the test body, so the tests can rely on an open port.
    void SetUp() override
    {
        ASSERT_TRUE(m_Pty.Open());
        ASSERT_TRUE(m_Port.Open(m_Pty.SlavePath().c_str())) << GetLastError();
    }

    // Declared before the port and therefore destroyed after it: the port is torn down while its
    // pair still exists.
    PtyPair m_Pty;
    SerialPort m_Port;
};

std::string TempPath(const char* name)
{
    return std::string(testing::TempDir()) + name;
}

}  // namespace

// Name resolution and opening are separate steps. The first accepts a character device, directly
// or through a link, and the second additionally demands a terminal.
TEST(SerialPortNameTest, ResolvesOnlyCharacterDevices)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    const std::string regular = TempPath("nivora_serial_regular");
    FILE* f = std::fopen(regular.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string toRegular = TempPath("nivora_serial_link_regular");
    const std::string toPty = TempPath("nivora_serial_link_pty");
    // Links left by an aborted run would make symlink() fail with EEXIST, so they are removed
    // first.
    unlink(toRegular.c_str());
    unlink(toPty.c_str());
    ASSERT_EQ(symlink(regular.c_str(), toRegular.c_str()), 0);
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), toPty.c_str()), 0);

    struct Case {
        std::string name;
        bool ok;
        uint32 error;  // Win32 code expected on refusal
    };
    // The error tells the kinds of refusal apart. A relative name with a slash or made of dots is
    // an invalid parameter, a path that leads to something other than a character device gives 20,
    // and a missing device or an empty name gives file not found.
    const Case cases[] = {
        {"", false, kErrorFileNotFound},
        {".", false, kErrorInvalidParameter},
        {"..", false, kErrorInvalidParameter},
        {"../etc/passwd", false, kErrorInvalidParameter},
        {"pts/0", false, kErrorInvalidParameter},
        {"/dev/../etc/passwd", false, 20},
        {regular, false, 20},
        {toRegular, false, 20},
        {"/tmp", false, 20},
        {"/dev/no_such_port_here", false, kErrorFileNotFound},
        {"no_such_port_here", false, kErrorFileNotFound},
        {pty.SlavePath(), true, 0},
        {toPty, true, 0},
        {"null", true, 0},  // a character device; Open refuses it as no terminal
    };
    for (const Case& c : cases) {
        std::string path;
        // Clears the code left by the previous case, so that a refusal that sets no error cannot
        // pass on an old value.
        SetLastError(0);
        EXPECT_EQ(ResolveSerialPortName(c.name.c_str(), path), c.ok) << c.name;
        if (c.ok) {
            EXPECT_FALSE(path.empty()) << c.name;
        } else {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
            EXPECT_TRUE(path.empty()) << c.name;
        }
    }
    // The link is followed to its end: the result is the slave path itself and not the name of the
    // link.
    std::string path;
    ASSERT_TRUE(ResolveSerialPortName(toPty.c_str(), path));
    EXPECT_EQ(path, pty.SlavePath());

    SerialPort port;
    EXPECT_FALSE(port.Open("null"));
    EXPECT_EQ(GetLastError(), 1u);  // ENOTTY
    EXPECT_FALSE(port.Open(regular.c_str()));
    EXPECT_FALSE(port.IsOpen());
    unlink(toRegular.c_str());
    unlink(toPty.c_str());
    unlink(regular.c_str());
}

// The refusal lasts only as long as the first port is open. After its Close the same second object
// can open the device, so a failed Open must leave the object usable.
TEST_F(SerialPortTest, SecondOpenOfTheSamePortIsRefused)
{
    SerialPort second;
    EXPECT_FALSE(second.Open(m_Pty.SlavePath().c_str()));
    EXPECT_EQ(GetLastError(), 32u);  // ERROR_SHARING_VIOLATION
    ASSERT_TRUE(m_Port.Close());
    EXPECT_TRUE(second.Open(m_Pty.SlavePath().c_str()));
}

TEST_F(SerialPortTest, BytesPassUnchangedWithoutEcho)
{
    // A terminal in its default mode would echo, translate CR and buffer lines.
    ASSERT_TRUE(m_Port.Close());
    // This separate descriptor stays open to the end of the test. It sees the same terminal as the
    // port, so it can both set the cooked mode beforehand and read the settings after the port has
    // closed. O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
    int fd = open(m_Pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios cooked;
    ASSERT_EQ(tcgetattr(fd, &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &cooked), 0);
    ASSERT_TRUE(m_Port.Open(m_Pty.SlavePath().c_str()));

    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The other bytes are ones a cooked terminal alters or acts on: ICRNL would turn CR into LF,
    // and 0x03 is the usual interrupt character.
    const std::string bytes("a\rb\n\x00\x03\xff", 7);
    ASSERT_TRUE(m_Pty.WriteAll(bytes));
    SerialTimeouts t;
    t.ReadTotalTimeoutConstant = 2000;
    ASSERT_TRUE(m_Port.SetTimeouts(t));
    char buf[16] = {};
    uint32 got = 0;
    // Asks for exactly the 7 bytes sent, so the read can complete without using up its 2000 ms.
    ASSERT_TRUE(m_Port.Read(buf, 7, got));
    EXPECT_EQ(std::string(buf, got), bytes);
    EXPECT_EQ(m_Pty.ReadSome(50), "");  // nothing echoed

    uint32 written = 0;
    // With OPOST and ONLCR still in force the master would receive "x\r\ny" instead of "x\ny".
    ASSERT_TRUE(m_Port.Write("x\ny", 3, written));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(m_Pty.ReadUntil("y", 2000), "x\ny");

    // Closing gives the terminal its own settings back.
    ASSERT_TRUE(m_Port.Close());
    struct termios after;
    ASSERT_EQ(tcgetattr(fd, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    close(fd);
}

// A pty carries no framing: the kernel keeps it at 8 data bits without
// parity, so the other side sees only the rate and the stop bits.
TEST_F(SerialPortTest, LineSettingsReachTheOtherSide)
{
    struct Case {
        uint32 baud;
        uint8 byteSize;
        uint8 parity;
        uint8 stopBits;
        // The terminal has a single flag for stop bits, one or two, so 1.5 stop bits show up as
        // two.
        uint8 masterStopBits;  // what the terminal can show
    };
    // 691200 and 1250000 have no Bxxx constant in termios, so these rows need the port to set an
    // arbitrary rate.
    const Case cases[] = {
        {115200, 8, kNoParity, kOneStopBit, kOneStopBit},   {691200, 8, kEvenParity, kTwoStopBits, kTwoStopBits},
        {1250000, 7, kOddParity, kOneStopBit, kOneStopBit}, {9600, 5, kMarkParity, kOne5StopBits, kTwoStopBits},
        {57600, 6, kSpaceParity, kOneStopBit, kOneStopBit}, {300, 8, kNoParity, kTwoStopBits, kTwoStopBits},
    };
    for (const Case& c : cases) {
        SerialDcb dcb;
        // Starts from the current state, so the fields not named here keep the values the port
        // already has.
        ASSERT_TRUE(m_Port.GetState(dcb));
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        ASSERT_TRUE(m_Port.SetState(dcb)) << c.baud;
        SerialDcb seen;
        ASSERT_TRUE(m_Pty.SlaveLine(seen));
        EXPECT_EQ(seen.BaudRate, c.baud);
        EXPECT_EQ(seen.StopBits, c.masterStopBits);
        // GetState has to return what was asked for, even where the terminal cannot hold it. After
        // 9600 baud with 5 bits, mark parity and 1.5 stop bits the master sees two stop bits, yet
        // the port still answers 1.5. Reading the settings back from the pty alone would fail
        // here.
        SerialDcb back;
        ASSERT_TRUE(m_Port.GetState(back));
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stopBits);
    }
}

TEST_F(SerialPortTest, InvalidSettingsAreRefusedAndChangeNothing)
{
    SerialDcb good;
    ASSERT_TRUE(m_Port.GetState(good));
    good.BaudRate = 38400;
    ASSERT_TRUE(m_Port.SetState(good));
    struct Case {
        uint32 baud;
        uint8 byteSize;
        uint8 parity;
        uint8 stopBits;
    };
    // Each row breaks one field and keeps the others valid: rate 0, 4 or 9 data bits, parity 5,
    // stop bits 3. A refusal therefore points at that field.
    const Case cases[] = {{0, 8, 0, 0}, {9600, 4, 0, 0}, {9600, 9, 0, 0}, {9600, 8, 5, 0}, {9600, 8, 0, 3}};
    for (const Case& c : cases) {
        SerialDcb dcb = good;
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.byteSize;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stopBits;
        EXPECT_FALSE(m_Port.SetState(dcb));
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
        // Looks from the master side, because a port that changed the line first and refused
        // afterwards would still report failure correctly. The rate of 38400 set above must
        // survive each attempt.
        SerialDcb seen;
        ASSERT_TRUE(m_Pty.SlaveLine(seen));
        EXPECT_EQ(seen.BaudRate, 38400u);
        EXPECT_EQ(seen.ByteSize, 8);
    }
}

// Running out of time is no failure: Read returns true with a count of 0. Callers have to look at
// the count to tell an empty read from data.
TEST_F(SerialPortTest, ReadTimeoutForms)
{
    char buf[64];
    uint32 got = 0;
    // MAXDWORD interval alone: at once with what is there.
    SerialTimeouts immediate;
    immediate.ReadIntervalTimeout = kMaxDword;
    ASSERT_TRUE(m_Port.SetTimeouts(immediate));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_Port.Read(buf, sizeof(buf), got));
    EXPECT_EQ(got, 0u);
    EXPECT_LT(ElapsedMs(start), 1000.0);

    // A total time-out waits that long when nothing comes.
    SerialTimeouts total;
    total.ReadTotalTimeoutConstant = 150;
    ASSERT_TRUE(m_Port.SetTimeouts(total));
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_Port.Read(buf, sizeof(buf), got));
    EXPECT_EQ(got, 0u);
    // The lower bound is 10 ms below the time-out, so small differences in timer resolution do not
    // fail the test.
    EXPECT_GE(ElapsedMs(start), 140.0);

    // MAXDWORD interval and multiplier: back with the first byte.
    SerialTimeouts first;
    first.ReadIntervalTimeout = kMaxDword;
    first.ReadTotalTimeoutMultiplier = kMaxDword;
    // The constant is twice the limit checked below. A read that waited for it would take 20 s, so
    // finishing within 10 s shows that the byte ended the wait.
    first.ReadTotalTimeoutConstant = 20000;
    ASSERT_TRUE(m_Port.SetTimeouts(first));
    // Read blocks this thread, so the byte has to come from another one. The delay gives the read
    // time to start waiting before data exists.
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_Pty.WriteAll("Z");
    });
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_Port.Read(buf, sizeof(buf), got));
    writer.join();
    EXPECT_EQ(got, 1u);
    EXPECT_LT(ElapsedMs(start), 10000.0);

    // The total form also returns as soon as the request is complete.
    ASSERT_TRUE(m_Port.SetTimeouts(total));
    ASSERT_TRUE(m_Pty.WriteAll("0123"));
    ASSERT_TRUE(m_Port.Read(buf, 4, got));
    EXPECT_EQ(std::string(buf, got), "0123");
}

// A line that is gone is an error, unlike a time-out, but the call still takes most of its 100 ms.
// A caller that simply repeats failed reads is slowed down by that instead of using a whole
// processor core.
TEST_F(SerialPortTest, ReadAfterHangUpFailsWithoutSpinning)
{
    SerialTimeouts total;
    total.ReadTotalTimeoutConstant = 100;
    ASSERT_TRUE(m_Port.SetTimeouts(total));
    m_Pty.CloseMaster();
    char buf[8];
    uint32 got = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_Port.Read(buf, sizeof(buf), got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), 31u);  // ERROR_GEN_FAILURE (EIO)
    EXPECT_GE(ElapsedMs(start), 80.0);
}

TEST_F(SerialPortTest, PseudoTerminalHasNoModemLines)
{
    // Missing modem lines have a result of their own, apart from an ordinary failure, and the port
    // remembers it for HasNoModemLines after the first attempt.
    EXPECT_EQ(m_Port.SetDtr(true), ModemLineResult::NoModemLines);
    EXPECT_TRUE(m_Port.HasNoModemLines());
    EXPECT_EQ(m_Port.SetRts(false), ModemLineResult::NoModemLines);
}

namespace {

// State behind the fake reader. The reader is a plain function pointer without a context argument,
// so its data has to be global, and each test sets both values before relying on them.
SerialLineCounters g_Counters;
int g_CounterError = 0;

// Hands out running totals, not differences; turning growth into flags is the port's work. The
// return value is 0 or an errno value.
int FakeCounters(int, const char*, SerialLineCounters& out)
{
    out = g_Counters;
    return g_CounterError;
}

}  // namespace

TEST(SerialLineErrorTest, CountersBecomeFlagsSinceTheLastLook)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    // Without counters (a pty): no flags, no failure.
    {
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
        uint32 errors = 99;
        EXPECT_TRUE(port.ClearCommError(errors));
        EXPECT_EQ(errors, 0u);
    }
    g_Counters = SerialLineCounters();
    g_Counters.frame = 5;  // errors before the open do not count
    g_CounterError = 0;
    // Installed before Open, so that the port can take the total of 5 frame errors as its starting
    // point.
    SetSerialLineCounterReader(FakeCounters);
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    uint32 errors = 0;
    ASSERT_TRUE(port.ClearCommError(errors));
    EXPECT_EQ(errors, 0u);

    struct Step {
        SerialLineCounters add;
        uint32 flags;
    };
    // A flag says that a total has grown, not by how much: two more parity errors give one
    // kCeRxParity. The step that adds nothing expects 0, so flags must not stay set after they
    // were reported.
    Step steps[5];
    steps[0].add.frame = 1;
    steps[0].flags = kCeFrame;
    steps[1].add.parity = 2;
    steps[1].add.overrun = 1;
    steps[1].flags = kCeRxParity | kCeOverrun;
    steps[2].add.brk = 1;
    steps[2].add.bufOverrun = 3;
    steps[2].flags = kCeBreak | kCeRxOver;
    steps[3].flags = 0;
    steps[4].add.frame = 1;
    steps[4].add.parity = 1;
    steps[4].add.brk = 1;
    steps[4].flags = kCeFrame | kCeRxParity | kCeBreak;
    for (const Step& s : steps) {
        // Totals only grow, as the port compares each look with the one before: frame goes from 5
        // to 6 in the first step and to 7 in the last.
        g_Counters.frame += s.add.frame;
        g_Counters.parity += s.add.parity;
        g_Counters.overrun += s.add.overrun;
        g_Counters.brk += s.add.brk;
        g_Counters.bufOverrun += s.add.bufOverrun;
        ASSERT_TRUE(port.ClearCommError(errors));
        EXPECT_EQ(errors, s.flags);
    }
    // The two errno values are treated differently. EIO is a real failure and is passed on, while
    // ENOTTY means the device has no counters, which counts as success without flags.
    g_CounterError = EIO;
    EXPECT_FALSE(port.ClearCommError(errors));
    EXPECT_EQ(GetLastError(), 31u);
    g_CounterError = ENOTTY;
    EXPECT_TRUE(port.ClearCommError(errors));
    EXPECT_EQ(errors, 0u);
    // The reader is global, so leaving it in place would feed the fake totals to ports opened by
    // later tests.
    SetSerialLineCounterReader(nullptr);
}

// A pty has no counters, and the port stops asking it; a reader plugged in
// later is still asked.
TEST(SerialLineErrorTest, ReaderPluggedInAfterAPtyWithoutCountersIsAsked)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
    uint32 errors = 99;
    // Repeated on purpose: the first call finds out that there are no counters, and the later ones
    // have to give the same answer from what the port remembers.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(port.ClearCommError(errors));
        EXPECT_EQ(errors, 0u);
    }
    g_Counters = SerialLineCounters();
    g_CounterError = 0;
    SetSerialLineCounterReader(FakeCounters);
    g_Counters.parity = 2;
    // The port had no counters when it was opened, so its starting point is zero and the 2 parity
    // errors count at the first look. The second look finds no growth.
    EXPECT_TRUE(port.ClearCommError(errors));
    EXPECT_EQ(errors, kCeRxParity);
    EXPECT_TRUE(port.ClearCommError(errors));
    EXPECT_EQ(errors, 0u);
    SetSerialLineCounterReader(nullptr);
    EXPECT_TRUE(port.ClearCommError(errors));
    EXPECT_EQ(errors, 0u);
}
