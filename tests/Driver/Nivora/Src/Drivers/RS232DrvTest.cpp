/*
 * Runs RS232Drv against a pseudo terminal, so that a test can play the device at one end while the
 * driver holds the other as its serial port. The fixture opens the port in SetUp, Set applies a
 * whole group of line settings, and Cycle walks the driver through one read in the order
 * PreReadData, ReadData, GetReceivedData, ReadDataDone. No read thread runs in the background, so
 * a test that needs something to happen during a wait starts its own thread and joins it. The last
 * test swaps in a fake reader of line error counters, which is process-wide and has to be put
 * back.
 */
#include "Src/Drivers/RS232Drv.h"

#include "Base/ParamExchange.h"
#include "Platform/PlatformSerial.h"
#include "PtyPair.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <termios.h>
#include <thread>

using NivoraSim::PtyPair;
using Platform::SerialTimeouts;

namespace {

// Uses the steady clock, so a change of the system time during a test cannot bend the measured
// span.
double DrvElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

std::string DrvText(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

// Members are destroyed in reverse order of declaration: m_Drv goes first, while the log list it
// was built with and the pty it has open still exist. Keep m_Drv last.
class RS232DrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use m_Drv
        // without checking it.
        ASSERT_TRUE(m_Pty.Open());
        m_Drv.reset(new RS232Drv(m_Logs));
        ParamExchange params;
        params.SetParameter("CP_Port", XJStringA(m_Pty.SlavePath().c_str()), true);
        ASSERT_TRUE(m_Drv->OpenDevice(params)) << DrvText(m_Drv->m_ErrorMsg);
    }

    // One read cycle as the manager's thread runs it; returns what was read.
    std::string Cycle()
    {
        // Stays empty both when PreReadData refuses the read and when a read ends without data. A
        // test that must tell the two apart calls PreReadData itself.
        std::string got;
        if (m_Drv->PreReadData()) {
            m_Drv->ReadData();
            size_t len = 0;
            double time = 0.0;
            const uint8* data = m_Drv->GetReceivedData(0, len, time);
            if (data) {
                got.assign(reinterpret_cast<const char*>(data), len);
            }
        }
        // Runs whether or not a read took place, so every cycle is closed. The bytes were copied
        // into got before this, and the driver's buffer is not touched afterwards.
        m_Drv->ReadDataDone();
        return got;
    }

    // Every call states the complete settings: an argument left out is set back to its default,
    // not kept. Set(115200, 5.0) after a call with toggleDTR 2 would switch the toggling off.
    bool Set(int baud, double readTimeout, int toggleDTR = 0, bool masterSlave = false, const char* eventChar = nullptr)
    {
        return m_Drv->SetInterfaceParameters(baud, 8, Platform::kNoParity, Platform::kOneStopBit, readTimeout,
                                             toggleDTR, masterSlave, eventChar);
    }

    XJLogFileList m_Logs;
    PtyPair m_Pty;
    std::unique_ptr<RS232Drv> m_Drv;
};

}  // namespace

TEST(RS232DrvOpenTest, MissingOrUnsafePortIsTriedTwiceThenCannotOpen)
{
    // A name that exists and can be opened as a file, but is no serial port.
    const std::string regular = std::string(testing::TempDir()) + "nivora_rs232_regular";
    FILE* f = std::fopen(regular.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string names[] = {"/dev/nivora_no_such_port", "nivora_no_such_port", "../tmp/x", regular};
    for (const std::string& name : names) {
        XJLogFileList logs;
        LogCapture log(logs);
        RS232Drv drv(logs);
        ParamExchange params;
        params.SetParameter("CP_Port", XJStringA(name.c_str()), true);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(drv.OpenDevice(params)) << name;
        // The time and the single "Try again to open" line together show two tries with a pause
        // between them, not one slow try or an endless loop.
        EXPECT_GE(DrvElapsedMs(start), 190.0) << name;
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN) << name;
        EXPECT_NE(DrvText(drv.m_ErrorMsg).find("CreateFile failed"), std::string::npos) << name;
        EXPECT_EQ(log.Count("Try again to open"), 1) << name;
        EXPECT_FALSE(drv.IsPortOpen());
    }
    std::remove(regular.c_str());

    XJLogFileList logs;
    RS232Drv drv(logs);
    ParamExchange none;
    // Without CP_Port the code is ERR_NOT_FOUND, which lets a caller tell a missing parameter from
    // a port that does not open.
    EXPECT_FALSE(drv.OpenDevice(none));
    EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_NOT_FOUND);
}

TEST(RS232DrvOpenTest, ReadTimeoutEncoding)
{
    const uint32 kMax = Platform::kMaxDword;
    struct Case {
        double t;
        uint32 interval, multiplier, constant;
        double back;
    };
    // The sign of the time picks the form, after rounding to whole milliseconds with halves away
    // from zero: 2.5 gives 3, 2.49 gives 2, -2.5 gives 3 with the negative form, and 0.4 and -0.49
    // both become the zero form. The last row has a magnitude of 2147483648, which fits uint32 but
    // not int32, so the sign must not be removed in 32-bit signed arithmetic.
    const Case cases[] = {
        {0.0, kMax, 0, 0, 0.0},
        {0.4, kMax, 0, 0, 0.0},
        {-0.49, kMax, 0, 0, 0.0},
        {10.0, 0, 0, 10, 10.0},
        {2.5, 0, 0, 3, 3.0},
        {2.49, 0, 0, 2, 2.0},
        {-7.0, kMax, kMax, 7, -7.0},
        {-2.5, kMax, kMax, 3, -3.0},
        {2147483647.0, 0, 0, 2147483647u, 2147483647.0},
        {-2147483648.0, kMax, kMax, 2147483648u, -2147483648.0},
    };
    for (const Case& c : cases) {
        SerialTimeouts t;
        RS232Drv::EncodeReadTimeout(c.t, t);
        EXPECT_EQ(t.ReadIntervalTimeout, c.interval) << c.t;
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, c.multiplier) << c.t;
        EXPECT_EQ(t.ReadTotalTimeoutConstant, c.constant) << c.t;
        EXPECT_EQ(RS232Drv::DecodeReadTimeout(t), c.back) << c.t;
    }
    // An interval of 5 with a constant of 100 is none of the three encoded forms, and decoding
    // answers -1.0 for it.
    SerialTimeouts other;
    other.ReadIntervalTimeout = 5;
    other.ReadTotalTimeoutConstant = 100;
    EXPECT_EQ(RS232Drv::DecodeReadTimeout(other), -1.0);
}

TEST_F(RS232DrvTest, OpenSetsTheDefaultTimeoutsAndCloseRestores)
{
    EXPECT_EQ(m_Drv->GetReadTimeout(), 10.0);
    // termios has no B constant for 691200, so this also covers a rate that must be set by its
    // number.
    ASSERT_TRUE(Set(691200, 10.0));
    Platform::SerialDcb seen;
    ASSERT_TRUE(m_Pty.SlaveLine(seen));
    EXPECT_EQ(seen.BaudRate, 691200u);
    EXPECT_EQ(m_Drv->GetBaudrate(), 691200);
    m_Drv->CloseDevice();
    EXPECT_FALSE(m_Drv->IsPortOpen());
    ASSERT_TRUE(m_Pty.SlaveLine(seen));
    EXPECT_EQ(seen.BaudRate, 38400u);  // what openpty gave the slave
}

TEST_F(RS232DrvTest, UnchangedSettingsWriteNothingToThePort)
{
    // The log is needed because both outcomes return true; only the "changed=" text tells whether
    // anything was written.
    LogCapture log(m_Drv->m_LogList);
    ASSERT_TRUE(Set(9600, 10.0));
    // Someone changes the line behind the driver's back.
    struct termios t;
    // Goes through the slave's own descriptor, so the driver's remembered settings still say 9600.
    ASSERT_EQ(tcgetattr(m_Pty.Slave(), &t), 0);
    cfsetospeed(&t, B19200);
    cfsetispeed(&t, B19200);
    ASSERT_EQ(tcsetattr(m_Pty.Slave(), TCSANOW, &t), 0);
    // The same settings again: nothing is written, the line keeps 19200.
    ASSERT_TRUE(Set(9600, 10.0));
    EXPECT_TRUE(log.Contains("Leave, changed= false, returned true"));
    Platform::SerialDcb seen;
    ASSERT_TRUE(m_Pty.SlaveLine(seen));
    EXPECT_EQ(seen.BaudRate, 19200u);
    // A change is written.
    ASSERT_TRUE(Set(9600, 20.0));
    EXPECT_TRUE(log.Contains("Leave, changed= true, returned true"));
    ASSERT_TRUE(m_Pty.SlaveLine(seen));
    // Only the time-out differed, 10 against 20, yet the baud rate is back at 9600 too: one
    // changed value makes the driver write the line settings again.
    EXPECT_EQ(seen.BaudRate, 9600u);
}

TEST_F(RS232DrvTest, RefusedSettingsChangeNothing)
{
    ASSERT_TRUE(Set(57600, 25.0, 1, false));
    // Baud rate 0 is what gets refused. The time-out, toggle mode, master/slave flag and event
    // character differ from the current ones as well, so any of them taken over before the refusal
    // would show in the getters below.
    EXPECT_FALSE(m_Drv->SetInterfaceParameters(0, 8, 0, 0, 30.0, 2, true, "x"));
    EXPECT_EQ(m_Drv->SettingsError().GetErrorCode(), ERR_APPLYING_PARAMS);
    EXPECT_NE(DrvText(m_Drv->SettingsError()).find("SetCommState failed"), std::string::npos);
    EXPECT_EQ(m_Drv->GetBaudrate(), 57600);
    EXPECT_EQ(m_Drv->GetReadTimeout(), 25.0);
    EXPECT_EQ(m_Drv->GetToggleDTR(), 1);
    EXPECT_FALSE(m_Drv->IsMasterSlave());
    EXPECT_EQ(m_Drv->GetEventChar(), 0);
    Platform::SerialDcb seen;
    ASSERT_TRUE(m_Pty.SlaveLine(seen));
    EXPECT_EQ(seen.BaudRate, 57600u);
}

TEST_F(RS232DrvTest, EventCharacterFollowsTheReceiveFlagBit)
{
    ASSERT_TRUE(Set(9600, 10.0, 0, false, "\n"));
    EXPECT_EQ(m_Drv->GetEventChar(), '\n');
    ASSERT_TRUE(Set(9600, 10.0, 0, false, nullptr));
    // A null pointer removes the event character, and 0 is how the getter reports that there is
    // none.
    EXPECT_EQ(m_Drv->GetEventChar(), 0);
    ASSERT_TRUE(Set(9600, 10.0, 0, false, ">"));
    EXPECT_EQ(m_Drv->GetEventChar(), '>');
}

TEST_F(RS232DrvTest, ReadTimeoutFormsAgainstThePty)
{
    // 0: a read returns at once (a loaded machine may hold the test back).
    ASSERT_TRUE(Set(115200, 0.0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Cycle(), "");
    EXPECT_LT(DrvElapsedMs(start), 1000.0);

    // Above 0: a read waits that long when nothing comes.
    ASSERT_TRUE(Set(115200, 150.0));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Cycle(), "");
    EXPECT_GE(DrvElapsedMs(start), 140.0);

    // Below 0: back as soon as a byte is there.
    ASSERT_TRUE(Set(115200, -20000.0));
    // Writes after 30 ms, so that the byte normally arrives while the read is already waiting.
    std::thread device([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_Pty.WriteAll("A");
    });
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Cycle(), "A");
    device.join();
    // Half of the 20000 ms limit: a read that sat out its whole time-out would fail here, while a
    // slow machine still passes.
    EXPECT_LT(DrvElapsedMs(start), 10000.0);
}

TEST_F(RS232DrvTest, WriteReachesTheDeviceAndWakesTheReader)
{
    // Null data or a length of 0 is refused, and a refused command must not signal the event that
    // wakes the reader.
    EXPECT_FALSE(m_Drv->WriteCmd(nullptr, 3, false));
    EXPECT_FALSE(m_Drv->WriteCmd(reinterpret_cast<const uint8*>("x"), 0, false));
    EXPECT_FALSE(m_Drv->WaitSlaveDataEvent().IsSignalled());
    ASSERT_TRUE(m_Drv->WriteCmd(reinterpret_cast<const uint8*>("ID?\r\n"), 5, false));
    EXPECT_EQ(m_Pty.ReadUntil("\n", 2000), "ID?\r\n");
    EXPECT_TRUE(m_Drv->WaitSlaveDataEvent().IsSignalled());
}

TEST_F(RS232DrvTest, MasterSlaveReadsOnlyAfterACommand)
{
    ASSERT_TRUE(Set(115200, 20.0, 0, true));
    ASSERT_TRUE(m_Pty.WriteAll("unasked"));
    EXPECT_FALSE(m_Drv->PreReadData());  // no command: no read
    EXPECT_EQ(Cycle(), "");
    ASSERT_TRUE(m_Drv->WriteCmd(reinterpret_cast<const uint8*>("Q\r\n"), 3, false));
    ASSERT_TRUE(m_Pty.WriteAll("!"));
    std::string got;
    // The bytes may come in over several reads, so the cycles are added up. With a 20 ms time-out,
    // 50 empty cycles end the loop after about a second.
    for (int i = 0; i < 50 && got.find('!') == std::string::npos; ++i) {
        got += Cycle();
    }
    // What came in before the command was held back, not thrown away, so it is read ahead of the
    // answer.
    EXPECT_EQ(got, "unasked!");
    // The owner expects nothing more: reading stops again.
    m_Drv->SlaveDataExpected(false);
    ASSERT_TRUE(m_Pty.WriteAll("late"));
    EXPECT_EQ(Cycle(), "");
    // A true answer changes nothing by itself.
    m_Drv->SlaveDataExpected(true);
    EXPECT_FALSE(m_Drv->PreReadData());
}

TEST_F(RS232DrvTest, ToggleDtrFollowsEmptyReadsAndTheMissingLinesAreNotedOnce)
{
    LogCapture log(m_Drv->m_LogList);
    // The toggle is decided at the start of a read from the result of the read before it. Counted
    // over the five cycles with mode 2: 0 for the first, 1 after an empty read, 2 although this
    // read itself brings "d", still 2 after the data, then 3.
    ASSERT_TRUE(Set(115200, 5.0, 2));
    // The data-in-last-read flag starts set: the first read toggles nothing.
    EXPECT_EQ(Cycle(), "");
    EXPECT_EQ(log.Count("ToggleDTR to"), 0);
    EXPECT_EQ(Cycle(), "");
    EXPECT_EQ(log.Count("ToggleDTR to"), 1);
    ASSERT_TRUE(m_Pty.WriteAll("d"));
    EXPECT_EQ(Cycle(), "d");
    EXPECT_EQ(log.Count("ToggleDTR to"), 2);
    EXPECT_EQ(Cycle(), "");  // follows a read with data
    EXPECT_EQ(log.Count("ToggleDTR to"), 2);
    EXPECT_EQ(Cycle(), "");
    EXPECT_EQ(log.Count("ToggleDTR to"), 3);
    ASSERT_TRUE(Set(115200, 5.0, 1));
    Cycle();
    Cycle();
    // Both cycles follow an empty read, so 3 + 2 = 5.
    EXPECT_EQ(log.Count("ToggleDTR to"), 5);
    ASSERT_TRUE(Set(115200, 5.0, 0));
    Cycle();
    EXPECT_EQ(log.Count("ToggleDTR to"), 5);
    // A pty has no modem lines: a notice, once, and no error.
    EXPECT_EQ(log.Count("has no modem lines"), 1);
    EXPECT_FALSE(m_Drv->m_ErrorMsg.HasError());
}

TEST_F(RS232DrvTest, ClearBuffersRefusesTheSendBufferAndWaitsForOneRead)
{
    ASSERT_TRUE(Set(115200, 200.0));
    // Without a read thread nothing sets the event: the wait runs its time out.
    auto start = std::chrono::steady_clock::now();
    // Asks for both buffers: the send buffer is refused with an error, but the wait for a read is
    // still carried out, which takes the 200 ms read time-out.
    EXPECT_FALSE(m_Drv->ClearBuffers(true, true));
    EXPECT_GE(DrvElapsedMs(start), 190.0);
    EXPECT_EQ(m_Drv->m_ErrorMsg.GetErrorCode(), ERR_CLEARING_BUFFER);
    EXPECT_NE(DrvText(m_Drv->m_ErrorMsg).find("clearSendBuf is not possible"), std::string::npos);
    m_Drv->m_ErrorMsg.Clear();

    // A read call ends the wait.
    std::thread reader([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Cycle();
    });
    start = std::chrono::steady_clock::now();
    // Only the result is checked, not the time, because the empty read in Cycle may itself last
    // the full 200 ms.
    EXPECT_TRUE(m_Drv->ClearBuffers(false, true));
    reader.join();

    // With reads that return at once there is nothing to wait for.
    ASSERT_TRUE(Set(115200, 0.0));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_Drv->ClearBuffers(false, true));
    EXPECT_LT(DrvElapsedMs(start), 1000.0);
}

namespace {

// Global because the counter reader is a plain function without a context argument; the test
// changes it between calls of CheckError.
Platform::SerialLineCounters g_Lines;

int FakeLines(int, const char*, Platform::SerialLineCounters& out)
{
    out = g_Lines;
    return 0;
}

}  // namespace

TEST(RS232DrvLineErrorTest, EachLineErrorBecomesOneAsynchronousEntryInOrder)
{
    g_Lines = Platform::SerialLineCounters();
    // Installed, with all counters at zero, before the port is opened, so the driver sees no other
    // source of counts from the start.
    Platform::SetSerialLineCounterReader(FakeLines);
    PtyPair pty;
    ASSERT_TRUE(pty.Open());
    XJLogFileList logs;
    RS232Drv drv(logs);
    ParamExchange params;
    params.SetParameter("CP_Port", XJStringA(pty.SlavePath().c_str()), true);
    ASSERT_TRUE(drv.OpenDevice(params));

    ErrorMsg out;
    // The checks below look for four entries in one text, so the target has to append instead of
    // keeping a single entry.
    out.m_DuplicateMode = ERRMSG_APPEND;
    drv.CheckError(out);
    EXPECT_FALSE(out.HasError());

    g_Lines.parity = 1;
    g_Lines.brk = 2;
    g_Lines.frame = 1;
    // Plays the part of a failed read that left its error for the next CheckError to collect.
    drv.AsyncError().SetError(ERR_HW_COMMUNICATION, "RS232Drv::ReadData", "ReadFile failed");
    drv.CheckError(out);
    const std::string text = DrvText(out);
    const size_t read = text.find("ReadFile failed");
    const size_t brk = text.find("CE_BREAK: The hardware detected a break condition.");
    const size_t frame = text.find("CE_FRAME: The hardware detected a framing error.");
    const size_t parity = text.find("CE_RXPARITY: The hardware detected a parity error.");
    ASSERT_NE(read, std::string::npos) << text;
    ASSERT_NE(brk, std::string::npos) << text;
    ASSERT_NE(frame, std::string::npos) << text;
    ASSERT_NE(parity, std::string::npos) << text;
    // The stored read error comes first, then break, frame and parity. The counters were set in
    // another order above, so the sequence comes from the driver.
    EXPECT_LT(read, brk);
    EXPECT_LT(brk, frame);
    EXPECT_LT(frame, parity);
    EXPECT_EQ(out.GetErrorCode(), ERR_HW_COMMUNICATION);
    EXPECT_FALSE(drv.AsyncError().HasError());

    out.Clear();
    // The counters still stand at 1, 2 and 1. Only a rise since the last call counts as an error,
    // so nothing is reported twice.
    drv.CheckError(out);  // nothing new
    EXPECT_FALSE(out.HasError());
    Platform::SetSerialLineCounterReader(nullptr);
}
