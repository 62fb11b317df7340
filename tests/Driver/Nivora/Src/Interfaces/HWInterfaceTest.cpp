/*
 * Tests the common part of the hardware interfaces through a scripted test device: opening, the
 * path of received data, waits, parameters, errors and the command lock. Bytes come in by the
 * timer callback, the read thread, a busy wait or a direct delivery, and pass through the owning
 * sensor into the ring buffer, where waits search and reads remove them. Many tests call
 * InitBuffer alone, since the data path needs the buffer but not an open interface. Where threads
 * take part, reading is switched off first and waited for second; only then may a test demand that
 * no read runs.
 */
#include "TestInterface.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The length comes from strlen, so the text must not contain a zero byte.
XJBinaryBuffer HWBytes(const char* text)
{
    return XJBinaryBuffer(text, int(std::strlen(text)));
}

// Peeks rather than reads, so a test can compare the contents and carry on with the same bytes.
// The string is cut to the number really copied.
std::string Unread(HWInterface& hw)
{
    std::string bytes(size_t(hw.m_RingBuffer.BufferFilled()), '\0');
    int32 copied = 0;
    hw.m_RingBuffer.Peek(&bytes[0], 0, int32(bytes.size()), &copied);
    bytes.resize(size_t(copied));
    return bytes;
}

// Empties the synchronous holder and gives its text, which is an empty string when no error was
// held.
std::string HWTakeError(HWInterface& hw)
{
    ErrorMsg out;
    hw.TakeHWError(out);
    return out.m_ErrorText.c_str();
}

ParamExchange RingBufferParams(int32 size)
{
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(size), true);
    return params;
}

class HWInterfaceTest : public ::testing::Test {
protected:
    // The sensor must know its command interface, because data reported by a driver is routed
    // through the sensor to that interface.
    HWInterfaceTest() : log(sensor.Logs()), hw(sensor) { sensor.SetCommandInterface(&hw); }

    // Sets up the ring buffer without opening the interface, so no read thread or timer setting
    // disturbs the test.
    void InitBuffer(int32 size = 4096)
    {
        ParamExchange params = RingBufferParams(size);
        ASSERT_EQ(hw.InitBuffer(params), 0);
    }
    // The fixed receive time of 1000.0 serves tests that do not look at time stamps.
    void Put(const std::string& bytes) { ASSERT_TRUE(hw.Deliver(bytes, 1000.0)); }

    // Declared in this order so that the interface joins the captured log.
    FakeSensor sensor;
    LogCapture log;
    TestInterface hw;
};

}  // namespace

// ---------------------------------------------------------------------------
// Opening.

TEST(HWInterfaceInitBuffer, RingBufferSizeIsRequiredAndRangeChecked)
{
    // A row with present set to false leaves the parameter out and its size is unused. The limits
    // are inclusive at the bottom: 512 passes, while 100 and 1073741825, one above the maximum,
    // are refused.
    struct Case {
        const char* name;
        bool present;
        int32 size;
        int expected;
        const char* text;
    };
    const Case cases[] = {
        {"missing", false, 0, ERR_NOT_FOUND,
         "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'IP_RingBufferSize' is missing!"},
        {"below", true, 100, ERR_WRONG_PARAMETER,
         "-18 (ERR_WRONG_PARAMETER): ParamExchange::ExtractParameter, Parameter 'IP_RingBufferSize' (100) is out of "
         "range (512 - 1073741824)!"},
        {"above", true, 1073741825, ERR_WRONG_PARAMETER,
         "-18 (ERR_WRONG_PARAMETER): ParamExchange::ExtractParameter, Parameter 'IP_RingBufferSize' (1073741825) is "
         "out of range (512 - 1073741824)!"},
        {"smallest", true, 512, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensor sensor;
        LogCapture log(sensor.Logs());
        TestInterface hw(sensor);
        ParamExchange params;
        if (c.present) {
            params.SetParameter("IP_RingBufferSize", int32_t(c.size), true);
        }
        EXPECT_EQ(hw.InitBuffer(params), c.expected);
        // A refused size must leave the buffer without storage, not with some default size.
        EXPECT_EQ(hw.m_RingBuffer.HasStorage(), c.expected == 0);
        if (c.expected == 0) {
            EXPECT_EQ(hw.m_RingBuffer.Capacity(), c.size);
            EXPECT_TRUE(log.Contains("ringBufSize= 512"));
        } else {
            // A failure is logged with the place in the source as well as the error text, so the
            // log alone shows where the check failed.
            const std::string text = log.Text();
            EXPECT_NE(text.find("CHECK_HARDWARE_ERROR macro"), std::string::npos);
            EXPECT_NE(text.find(std::string("Error in file '")), std::string::npos);
            EXPECT_NE(text.find(std::string("error text: ") + c.text), std::string::npos);
        }
        EXPECT_EQ(HWTakeError(hw), c.text);
        // Taking the error in the line above emptied the holder, so verification succeeds even in
        // the rows that failed.
        EXPECT_EQ(hw.VerifyNoHWError(), 0);  // taken
    }
}

// The sensor's defaults and the caller's parameters must both arrive: 1024 bytes and the inactive
// timer come from the defaults, the packet size of 64 from the caller. The read thread is named in
// neither and comes out active.
TEST_F(HWInterfaceTest, OpensInTheSensorCoresOrder)
{
    ParamExchange defaults = RingBufferParams(1024);
    defaults.SetParameter("CP_TimerActive", int32_t(0), true);
    sensor.SetDefaultIfParams(defaults);
    ParamExchange params;
    params.SetParameter("IP_MaxPacketSize", int32_t(64), true);
    ASSERT_EQ(sensor.OpenHWInterface(params, &hw), 0);
    EXPECT_TRUE(hw.IsOpen());
    EXPECT_TRUE(hw.IsDataChannelOpen());
    EXPECT_EQ(hw.m_RingBuffer.Capacity(), 1024);
    EXPECT_FALSE(hw.IsTimerActive());
    EXPECT_TRUE(hw.IsThreadActive());
    EXPECT_EQ(hw.GetMaxPacketSize(), 64);
    EXPECT_TRUE(log.Contains("timerActive= false, threadActive= true"));

    // Open: the buffer keeps its size and contents.
    Put("abc");
    // On an open interface a second InitBuffer reports success but changes nothing. Resizing to
    // 2048 here would throw away the unread "abc".
    ParamExchange other = RingBufferParams(2048);
    EXPECT_EQ(hw.InitBuffer(other), 0);
    EXPECT_EQ(hw.m_RingBuffer.Capacity(), 1024);
    EXPECT_EQ(Unread(hw), "abc");

    EXPECT_EQ(hw.Close(), 0);
    EXPECT_FALSE(hw.IsOpen());
    EXPECT_FALSE(hw.IsDataChannelOpen());
}

// These are the answers a derived interface inherits when it overrides nothing. UsesSameDevice is
// false even when the interface is compared with itself.
TEST_F(HWInterfaceTest, BaseAnswersOfTheOptionalOperations)
{
    XJBinaryBuffer answer;
    double timeout = 10.0;
    // The refusal also leaves an error in the synchronous holder, which has to be taken before
    // other calls are checked.
    EXPECT_EQ(hw.ReadAnswerFromSensor(answer, 4, &timeout), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(HWTakeError(hw), "-1 (ERR_FUNCTION_NOT_SUPPORTED): HWInterface::ReadAnswerFromSensor, This function is "
                               "not supported for HWInterface base class");
    EXPECT_EQ(hw.GetBaudrate(), 0);
    EXPECT_EQ(hw.GetBitsPerCharacter(), 0);
    EXPECT_EQ(hw.GetSynchronizedDatarate(), -1.0);
    EXPECT_FALSE(hw.UsesSameDevice(&hw));
    EXPECT_EQ(hw.ReadAnswerDone(), 0);
}

// ---------------------------------------------------------------------------
// Data path.

TEST_F(HWInterfaceTest, TimerReadReachesTheRingBufferWithReceiveTimes)
{
    InitBuffer();
    // The first argument switches reading by the timer, the second reading by the thread. No
    // thread is started here, so the one block can only come from the callback below.
    hw.CtrlDAQ(true, true);
    hw.Script({"abc"});
    const double before = GetSystemTimeMs(true);
    HWInterface::HWTimeProc(&hw);
    EXPECT_EQ(hw.timerReads.load(), 1);
    EXPECT_EQ(hw.asyncChecks.load(), 1);  // every cycle checks for device errors
    ASSERT_EQ(sensor.BlockCount(), 1);
    EXPECT_EQ(sensor.Blocks()[0].source, &hw);
    const double received = sensor.Blocks()[0].receiveTime;
    EXPECT_GE(received, before);

    // The explicit time, 5 ms after the first block, makes the two blocks distinguishable in the
    // time stamps.
    ASSERT_TRUE(hw.Deliver("de", received + 5.0));
    EXPECT_EQ(Unread(hw), "abcde");
    XJReadTimestamps timestamps;
    // Asks for three bytes from position 1 of "abcde", which is "bcd". "bc" belongs to the first
    // block, giving position 1 and length 2; "d" belongs to the second, giving position 3 and
    // length 1.
    hw.GetRingBufferTimestamps(timestamps, 1, 3);
    ASSERT_EQ(timestamps.GetSegmentCount(), 2);
    EXPECT_EQ(timestamps.GetSegment(0).GetPosition(), 1);
    EXPECT_EQ(timestamps.GetSegment(0).GetLength(), 2);
    EXPECT_EQ(timestamps.GetSegment(0).GetTime(), received);
    EXPECT_EQ(timestamps.GetSegment(1).GetPosition(), 3);
    EXPECT_EQ(timestamps.GetSegment(1).GetLength(), 1);
    EXPECT_EQ(timestamps.GetSegment(1).GetTime(), received + 5.0);
}

// A driver can report data and an error in one call. The two bytes must still be stored, while the
// error moves to the sensor's asynchronous holder and the driver's own message is emptied.
TEST_F(HWInterfaceTest, DriverDataGoesThroughTheSensorToTheCommandInterface)
{
    InitBuffer();
    ErrorMsg driverError;
    driverError.SetError(ERR_READING_SENSOR_DATA, "RS232Drv::ReadData", "read failed");
    sensor.DataReceived("xy", 2, 3000.0, driverError);
    EXPECT_EQ(Unread(hw), "xy");
    EXPECT_FALSE(driverError.HasError());
    EXPECT_EQ(sensor.AsyncError().GetErrorCode(), ERR_READING_SENSOR_DATA);
}

// The timer goes on calling while reading is off, so this path must neither touch the device nor
// sleep.
TEST_F(HWInterfaceTest, InactiveTimerCallbackReturnsAtOnce)
{
    InitBuffer();
    hw.Script({"abc"});
    hw.CtrlDAQ(false, true);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) {
        HWInterface::HWTimeProc(&hw);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hw.readCalls.load(), 0);
    EXPECT_EQ(hw.asyncChecks.load(), 0);
    // The early return must leave the count of active reads balanced, or WaitWhileReading would
    // wait for a read that does not exist.
    EXPECT_EQ(hw.GetActiveReadCount(), 0);
    // With a 10 ms sleep per call this would take at least 20 s.
    EXPECT_LT(spent, std::chrono::milliseconds(10000));
    // A null context must be tolerated by the callback.
    HWInterface::HWTimeProc(nullptr);
}

// Repeats the switch-off 50 times against a timer that never pauses, to hit the moment between the
// callback's check of the flag and its read.
TEST_F(HWInterfaceTest, NoTimerReadRunsAfterWaitWhileReading)
{
    InitBuffer(65536);
    std::atomic<bool> done{false};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        while (!done.load()) {
            HWInterface::HWTimeProc(&hw);
            ticks.fetch_add(1);
        }
    });
    for (int round = 0; round < 50; ++round) {
        const int readsBefore = hw.readCalls.load();
        hw.CtrlDAQ(true, true);
        // Waits for a new read in this round, so that the switch-off meets a timer that is
        // actually reading.
        ASSERT_TRUE(WaitUntil([&] { return hw.readCalls.load() > readsBefore; }));
        // Switching off has to come before the wait. In the other order a callback could begin a
        // new read just after the wait had returned.
        hw.CtrlDAQ(false, false);
        hw.WaitWhileReading();
        // From here on a device read counts as a violation. The flag is lowered again before the
        // next round switches reading back on.
        hw.readingForbidden.store(true);
        const int ticksNow = ticks.load();
        // Further callbacks must finish while reading is forbidden; otherwise the round would
        // prove nothing.
        ASSERT_TRUE(WaitUntil([&] { return ticks.load() > ticksNow + 3; }));
        hw.readingForbidden.store(false);
    }
    done.store(true);
    timer.join();
    EXPECT_FALSE(hw.readWhileForbidden.load());
}

// ---------------------------------------------------------------------------
// Read thread.

TEST_F(HWInterfaceTest, ReadThreadArmsBeforeStartDAQAndEndsWithItsLastCycle)
{
    InitBuffer();
    ASSERT_FALSE(hw.IsThreadActive());
    ASSERT_TRUE(hw.StartThread());
    // The first cycle runs although reading is not switched on yet.
    ASSERT_FALSE(hw.Modes().empty());
    EXPECT_EQ(hw.Modes().front(), XJThread::kStateStarting);
    // The sleep message shows that the thread has reached its idle loop. Only then does the
    // absence of running cycles mean anything.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Sleep 10 ms because !ThreadActive()") >= 1; }));
    for (int mode : hw.Modes()) {
        EXPECT_NE(mode, XJThread::kStateRunning);
    }

    // The chunks are scripted before StartDAQ, so they wait in the device until reading is
    // allowed.
    hw.Script({"ab", "cd"});
    ParamExchange params;
    ASSERT_EQ(hw.StartDAQ(params), 0);
    ASSERT_TRUE(WaitUntil([&] { return Unread(hw) == "abcd"; }));

    hw.CtrlDAQ(false, false);
    hw.WaitWhileReading();
    hw.readingForbidden.store(true);
    const int sleeps = log.Count("Sleep 10 ms because !ThreadActive()");
    // Two more sleeps are awaited, so that the thread has gone round its loop at least once while
    // reading was forbidden.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Sleep 10 ms because !ThreadActive()") >= sleeps + 2; }));
    EXPECT_FALSE(hw.readWhileForbidden.load());

    EXPECT_EQ(hw.Close(), 0);
    EXPECT_EQ(hw.ThreadState(), XJThread::kStateIdle);
    // The last recorded cycle is the stopping one, so no ordinary read follows it.
    EXPECT_EQ(hw.Modes().back(), XJThread::kStateStopping);
}

// A suspended thread cannot see a stop request, so Close has to get it running again. The stopping
// cycle at the end shows that it left by its normal path and was not simply abandoned.
TEST_F(HWInterfaceTest, CloseStopsASuspendedReadThread)
{
    InitBuffer();
    ASSERT_TRUE(hw.StartThread());
    hw.CtrlDAQ(false, true);
    ASSERT_TRUE(hw.SuspendThread());
    ASSERT_EQ(hw.ThreadState(), XJThread::kStateSuspended);
    EXPECT_EQ(hw.Close(), 0);
    EXPECT_EQ(hw.ThreadState(), XJThread::kStateIdle);
    EXPECT_EQ(hw.Modes().back(), XJThread::kStateStopping);
}

// ---------------------------------------------------------------------------
// Waits.

TEST_F(HWInterfaceTest, WaitForDataCases)
{
    // start is the offset handed in and offset the one expected on success; after a failure the
    // caller's value must be unchanged. unreadAfter shows what the wait removed from the buffer.
    struct Case {
        const char* name;
        std::string initial;
        std::vector<std::string> arriving;  // one chunk per device read
        const char* find;
        int start;
        bool deleteBefore;
        bool returnAtAnyOtherData;
        bool busyRead;
        double timeout;
        int expected;
        int offset;
        std::string unreadAfter;
    };
    // Offsets count from the first unread byte. In "from offset" the search starts at 1, passes
    // over the match at 0 and finds the one at 7. In "delete before" the two leading bytes are
    // removed, so the match moves from 2 to 0. When other data should end the wait, a match
    // completed by that same data still wins: "xxHELLO" gives success, while a lone "x" gives
    // ERR_NO_ANSWER_RECEIVED and stays in the buffer.
    const Case cases[] = {
        {"found", "xxHELLOyy", {}, "HELLO", 0, false, false, false, 100.0, 0, 2, "xxHELLOyy"},
        {"delete before", "xxHELLOyy", {}, "HELLO", 0, true, false, false, 100.0, 0, 0, "HELLOyy"},
        {"match at start", "HELLO", {}, "HELLO", 0, true, false, false, 100.0, 0, 0, "HELLO"},
        {"from offset", "HELLO..HELLO", {}, "HELLO", 1, false, false, false, 100.0, 0, 7, "HELLO..HELLO"},
        {"zero time-out still looks", "abHELLO", {}, "HELLO", 0, false, false, false, 0.0, 0, 2, "abHELLO"},
        {"across chunks", "", {"xxHE", "LL", "Oyy"}, "HELLO", 0, false, false, true, 5000.0, 0, 2, "xxHELLOyy"},
        {"time-out", "abc", {}, "ZZ", 0, false, false, false, 20.0, ERR_TIMEOUT_READING_FROM_SENSOR, 0, "abc"},
        {"other data", "", {"x"}, "HELLO", 0, false, true, false, 5000.0, ERR_NO_ANSWER_RECEIVED, 0, "x"},
        {"other data completing the match", "", {"xxHELLO"}, "HELLO", 0, true, true, false, 5000.0, 0, 0, "HELLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sensor and interface for each row keep bytes and errors of one case out of the
        // next.
        FakeSensor sensor;
        TestInterface hw(sensor);
        ParamExchange params = RingBufferParams(4096);
        ASSERT_EQ(hw.InitBuffer(params), 0);
        if (!c.initial.empty()) {
            ASSERT_TRUE(hw.Deliver(c.initial, 1000.0));
        }
        hw.Script(c.arriving);
        double timeout = c.timeout;
        int offset = c.start;
        EXPECT_EQ(
            hw.WaitForData(HWBytes(c.find), &timeout, &offset, c.deleteBefore, c.returnAtAnyOtherData, c.busyRead),
            c.expected);
        EXPECT_EQ(offset, c.expected == 0 ? c.offset : c.start);
        EXPECT_EQ(Unread(hw), c.unreadAfter);
        if (c.expected == ERR_TIMEOUT_READING_FROM_SENSOR) {
            // The time left is written back to the caller, and after a time-out nothing may
            // remain.
            EXPECT_LE(timeout, 0.0);
        }
        // A wait that ends without its data holds no error.
        EXPECT_EQ(hw.VerifyNoHWError(), 0);
    }
}

// The wait is not a busy one, and the data comes from another thread. Time left over from the 10
// seconds shows that the arrival woke the wait and it did not just run out.
TEST_F(HWInterfaceTest, WaitForDataWakesOnArrivingData)
{
    InitBuffer();
    std::thread device([&] {
        WaitUntil([&] { return hw.readCalls.load() > 0; });  // the wait has looked once
        hw.Deliver("..HELLO", 2000.0);
    });
    double timeout = 10000.0;
    int offset = 0;
    EXPECT_EQ(hw.WaitForData(HWBytes("HELLO"), &timeout, &offset, false, false, false), 0);
    device.join();
    EXPECT_EQ(offset, 2);
    EXPECT_GT(timeout, 0.0);
}

TEST_F(HWInterfaceTest, WaitForDataSearchesAgainWhenBytesWereOverwritten)
{
    InitBuffer(512);
    Put(std::string(500, 'a'));
    // 100 more bytes overwrite 88 unread ones; the match moves to 412, in
    // front of where the search would go on.
    hw.Script({"HELLO" + std::string(95, 'b')});
    double timeout = 5000.0;
    int offset = 0;
    EXPECT_EQ(hw.WaitForData(HWBytes("HELLO"), &timeout, &offset, false, false, true), 0);
    EXPECT_EQ(offset, 412);
    // 500 + 100 bytes in a buffer of 512 lose 88, and the text written at 500 is therefore found
    // at 500 - 88 = 412.
    EXPECT_EQ(hw.m_RingBuffer.GetLostBytes(), 88);
}

// The order of the list decides, not the position in the buffer: with "ERROR" listed before "OK",
// "ERROR" is reported although "OK" comes first in the data.
TEST_F(HWInterfaceTest, WaitForAnyOfTakesTheFirstListedText)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        std::vector<std::string> arriving;
        double timeout;
        int expected;
        int offset;
        int index;
    };
    const std::string initial = "xx\r\nOK yy ERROR";
    // The offset is the position just behind the match. "OK" takes positions 4 and 5 and gives 6,
    // and "ERROR" ends at 15. In "arriving later" the seven new bytes follow the first 15, so "->"
    // ends at 22, although its two characters come in separate chunks.
    const Case cases[] = {
        {"later in the buffer", {"ERROR", "OK"}, {}, 100.0, 0, 15, 0},
        {"earlier in the buffer", {"OK", "ERROR"}, {}, 100.0, 0, 6, 0},
        {"second listed", {"FAIL", "yy"}, {}, 100.0, 0, 9, 1},
        {"arriving later", {"->"}, {"abc\r\n", "-", ">"}, 5000.0, 0, int(initial.size()) + 7, 0},
        {"time-out", {"A", "B"}, {}, 20.0, ERR_TIMEOUT_READING_FROM_SENSOR, -1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensor sensor;
        TestInterface hw(sensor);
        ParamExchange params = RingBufferParams(4096);
        ASSERT_EQ(hw.InitBuffer(params), 0);
        ASSERT_TRUE(hw.Deliver(initial, 1000.0));
        hw.Script(c.arriving);
        double timeout = c.timeout;
        int offset = 0;
        // 99 is no valid index here, so it shows that a time-out leaves the caller's index alone,
        // whereas the offset is set to -1.
        int index = 99;
        EXPECT_EQ(hw.WaitForAnyOf(c.texts.data(), int(c.texts.size()), &timeout, &offset, &index, true), c.expected);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(index, c.index);
        // Unlike a wait that deletes before the match, this one removes nothing: all 15 bytes
        // stay, plus the 7 that arrived.
        EXPECT_EQ(hw.m_RingBuffer.BufferFilled(), int32(initial.size() + (c.arriving.empty() ? 0 : 7)));
    }
}

TEST_F(HWInterfaceTest, ReadDataTakesSkipsAndTimesOut)
{
    InitBuffer();
    Put("abcdef");
    char bytes[8] = {};
    int read = -1;
    double timeout = 100.0;
    // A null target discards bytes: "ab" is gone, so the next read begins at "c".
    EXPECT_EQ(hw.ReadData(nullptr, 2, &read, &timeout, false), 0);  // skipped
    EXPECT_EQ(read, 2);
    EXPECT_EQ(hw.ReadData(bytes, 3, &read, &timeout, false), 0);
    EXPECT_EQ(std::string(bytes, 3), "cde");
    EXPECT_TRUE(log.Contains("<h:3>"));

    // Without a time-out only what is there.
    EXPECT_EQ(hw.ReadData(bytes, 4, &read, nullptr, false), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(bytes[0], 'f');

    Put("gh");
    timeout = 20.0;
    // The same holds when time runs out: "gh" is delivered although four bytes were asked for.
    EXPECT_EQ(hw.ReadData(bytes, 4, &read, &timeout, false), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_EQ(read, 2);
    EXPECT_LE(timeout, 0.0);
    EXPECT_EQ(hw.VerifyNoHWError(), 0);

    // With busy reading the call fetches the scripted chunks itself and joins them, which takes
    // more than one device read.
    hw.Script({"ij", "kl"});
    timeout = 5000.0;
    EXPECT_EQ(hw.ReadData(bytes, 4, &read, &timeout, true), 0);
    EXPECT_EQ(std::string(bytes, 4), "ijkl");
    EXPECT_EQ(hw.m_RingBuffer.BufferFilled(), 0);
}

TEST_F(HWInterfaceTest, AnAbortEndsEveryWaitAsATimeOutWithNoTimeLeft)
{
    // A silent device and a long time-out: only the abort can end the wait
    // early. No time comes back, so callers that go on while time is left
    // stop too.
    InitBuffer();
    XJEvent abort;
    ASSERT_TRUE(abort.Create(true, false));
    hw.SetAbortEvent(&abort);
    const char* const texts[] = {"OK", "ERR"};
    // Each row wraps one wait function behind the same signature, so that all of them pass through
    // the same two timings of the abort.
    struct Case {
        const char* name;
        std::function<int(double*)> wait;
    };
    const Case cases[] = {
        {"ReadData", [&](double* t) { return hw.ReadData(nullptr, 4, nullptr, t, false); }},
        {"ReadData busy", [&](double* t) { return hw.ReadData(nullptr, 4, nullptr, t, true); }},
        {"WaitForEnoughData", [&](double* t) { return hw.WaitForEnoughData(4, t, false); }},
        {"WaitForData", [&](double* t) { return hw.WaitForData(HWBytes("->"), t, nullptr, false, false, false); }},
        {"WaitForAnyOf", [&](double* t) { return hw.WaitForAnyOf(texts, 2, t, nullptr, nullptr, false); }},
    };
    constexpr double kLongMs = 60000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool setBefore : {false, true}) {
            SCOPED_TRACE(setBefore ? "set before the wait" : "set during the wait");
            // Starts each pass with the event cleared, so that the signal of the previous pass
            // cannot end this wait.
            ASSERT_TRUE(abort.Reset());
            if (setBefore) {
                ASSERT_TRUE(abort.Set());
            }
            // Counted before the stopper thread starts, so that a device read made by this wait,
            // and not an earlier one, triggers the abort.
            const int readsBefore = hw.readCalls.load();
            std::thread stopper([&] {
                if (!setBefore) {
                    WaitUntil([&] { return hw.readCalls.load() > readsBefore; });  // the wait has looked
                    abort.Set();
                }
            });
            double timeout = kLongMs;
            // Measuring starts when the object is built, so it belongs directly before the wait.
            const XJExactTimeDiff took;
            EXPECT_EQ(c.wait(&timeout), ERR_TIMEOUT_READING_FROM_SENSOR);
            stopper.join();
            // A wait that ignored the abort would take the full 60000 ms. Half of that leaves
            // ample room for a slow machine.
            EXPECT_LT(took.GetTimeDiff(), kLongMs / 2);
            EXPECT_LE(timeout, 0.0);
            EXPECT_EQ(hw.VerifyNoHWError(), 0);
        }
    }
    // Without the abort the same interface waits for its data again.
    hw.SetAbortEvent(nullptr);
    Put("done");
    double timeout = 1000.0;
    EXPECT_EQ(hw.WaitForEnoughData(4, &timeout, false), 0);
    EXPECT_GT(timeout, 0.0);
}

// The second argument is an offset into the unread bytes. Offset 2 and length 3 give "cde"; offset
// 4 and length 3 would need seven bytes where six are stored, so that peek times out.
TEST_F(HWInterfaceTest, PeekDataLeavesTheBytes)
{
    InitBuffer();
    Put("abcdef");
    char bytes[4] = {};
    double timeout = 100.0;
    EXPECT_EQ(hw.PeekData(bytes, 2, 3, &timeout), 0);
    EXPECT_EQ(std::string(bytes, 3), "cde");
    EXPECT_EQ(Unread(hw), "abcdef");
    timeout = 10.0;
    EXPECT_EQ(hw.PeekData(bytes, 4, 3, &timeout), ERR_TIMEOUT_READING_FROM_SENSOR);
}

// ---------------------------------------------------------------------------
// Parameters.

TEST_F(HWInterfaceTest, ApplyHWParamsWritesTheOldValuesAndTakesTheNew)
{
    ParamExchange params;
    params.SetParameter("IP_MaxPacketSize", int32_t(16), true);
    params.SetParameter("IP_PacketDelay", int32_t(3), true);
    EXPECT_EQ(hw.ApplyHWParams(params), 0);
    EXPECT_EQ(params.ExtractParameterInt("IO_MaxPacketSize", hw.m_HWErrorMsgMain), 2147483647);
    EXPECT_EQ(params.ExtractParameterInt("IO_PacketDelay", hw.m_HWErrorMsgMain), 0);
    EXPECT_EQ(params.ExtractParameterInt("IO_TimerResolution", hw.m_HWErrorMsgMain), -1);
    EXPECT_EQ(hw.GetMaxPacketSize(), 16);
    EXPECT_EQ(hw.GetPacketDelay(), 3);
    EXPECT_TRUE(log.Contains("m_MaxPacketSize= 16"));
    EXPECT_TRUE(log.Contains("m_PacketDelay= 3"));

    // A refused value refuses the whole call.
    struct Refused {
        const char* name;
        int32 value;
    };
    const Refused refused[] = {{"IP_MaxPacketSize", 0}, {"IP_PacketDelay", -1}, {"IP_TimerResolution", -2}};
    // Each set also carries acceptable values for the packet size and the delay. They must not be
    // stored when another value is refused, so the checks have to come before the first
    // assignment.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        ParamExchange bad;
        bad.SetParameter("IP_MaxPacketSize", int32_t(99), true);
        bad.SetParameter("IP_PacketDelay", int32_t(7), true);
        // In the first two rows this replaces a value set just above; in the third it adds the
        // resolution. -1 is allowed for the resolution, so -2 is the nearest refused value.
        bad.SetParameter(r.name, int32_t(r.value), true);
        EXPECT_EQ(hw.ApplyHWParams(bad), ERR_WRONG_PARAMETER);
        EXPECT_EQ(hw.GetMaxPacketSize(), 16);
        EXPECT_EQ(hw.GetPacketDelay(), 3);
        EXPECT_EQ(hw.GetTimerResolution(), -1);
        // Clears the holder for the next row, since it would otherwise keep the first error.
        HWTakeError(hw);
    }
}

// Compares a set with the current values without applying it. Naming a parameter is not a change
// by itself: its value must differ, and a double under an integer's name is ignored.
TEST_F(HWInterfaceTest, ParametersChangedLooksAtItsThreeIntegers)
{
    struct Case {
        const char* name;
        const char* parameter;
        int32 value;
        bool asDouble;
        bool expected;
    };
    const Case cases[] = {
        {"other parameter", "IP_Baudrate", 9600, false, false},
        {"same packet size", "IP_MaxPacketSize", 2147483647, false, false},
        {"new packet size", "IP_MaxPacketSize", 64, false, true},
        {"new delay", "IP_PacketDelay", 1, false, true},
        {"new resolution", "IP_TimerResolution", 1, false, true},
        {"same resolution", "IP_TimerResolution", -1, false, false},
        {"not an integer", "IP_PacketDelay", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamExchange params;
        if (c.asDouble) {
            params.SetParameter(c.parameter, double(c.value), true);
        } else {
            params.SetParameter(c.parameter, int32_t(c.value), true);
        }
        EXPECT_EQ(hw.ParametersChanged(params), c.expected);
    }
}

// On Windows a timeBeginPeriod must be matched by a timeEndPeriod with the same value. The steps
// change the resolution, fail once and close, and the log must show the calls in pairs.
TEST_F(HWInterfaceTest, EveryTimerPeriodBegunIsEndedOnce)
{
    auto apply = [&](int32 resolution) {
        ParamExchange params;
        params.SetParameter("IP_TimerResolution", int32_t(resolution), true);
        return hw.ApplyHWParams(params);
    };
    EXPECT_EQ(apply(-1), 0);  // leaves the resolution alone
    EXPECT_EQ(log.Count("timeBeginPeriod"), 0);
    EXPECT_EQ(apply(0), 0);  // the smallest period the timer offers
    EXPECT_EQ(hw.GetTimerResolution(), 0);
    EXPECT_TRUE(log.Contains("timeBeginPeriod (1) returned 0"));
    // The old period is ended with the value really begun, which is 1 and not the 0 that was
    // requested.
    EXPECT_EQ(apply(5), 0);
    EXPECT_TRUE(log.Contains("timeEndPeriod (1) returned 0"));
    EXPECT_TRUE(log.Contains("timeBeginPeriod (5) returned 0"));
    EXPECT_TRUE(log.Contains("m_TimerResolution= 5 (5)"));

    // A period the timer cannot do is refused and leaves none begun.
    EXPECT_EQ(apply(2000000), ERR_APPLYING_PARAMS);
    EXPECT_EQ(HWTakeError(hw), "-4 (ERR_APPLYING_PARAMS): HWInterface::SetNewTimerResolution, timeBeginPeriod failed");
    EXPECT_EQ(hw.GetTimerResolution(), -1);
    EXPECT_EQ(log.Count("timeEndPeriod (5) returned 0"), 1);

    EXPECT_EQ(apply(2), 0);
    EXPECT_EQ(hw.Close(), 0);
    EXPECT_EQ(hw.GetTimerResolution(), -1);
    EXPECT_EQ(log.Count("timeEndPeriod (2) returned 0"), 1);
    // Begun are 1, 5, 2000000 and 2. Without the refused one that makes three, matching the three
    // ends for 1, 5 and 2.
    EXPECT_EQ(log.Count("timeBeginPeriod (") - log.Count("timeBeginPeriod (2000000)"), log.Count("timeEndPeriod ("));
}

// Clearing is the default before a command is sent, so that old bytes are not taken for its
// answer. Keeping the buffer also keeps the time stamp, even though that parameter is not given.
TEST_F(HWInterfaceTest, PrepareSendingClearsTheBufferAndTheTimeStamp)
{
    struct Case {
        const char* name;
        int32 clearRingBuffer;  // -1: not given
        int32 clearTimestamp;
        bool cleared;
        int resets;
    };
    const Case cases[] = {
        {"defaults", -1, -1, true, 1},
        {"keep the buffer", 0, -1, false, 0},
        {"keep the time stamp", 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensor sensor;
        TestInterface hw(sensor);
        ParamExchange init = RingBufferParams(512);
        ASSERT_EQ(hw.InitBuffer(init), 0);
        // 600 bytes into 512 lose 88, a count that the clear below must not reset.
        ASSERT_TRUE(hw.Deliver(std::string(600, 'z'), 1.0));  // overflows
        ParamExchange params;
        if (c.clearRingBuffer >= 0) {
            params.SetParameter("IP_ClearRingBuffer", int32_t(c.clearRingBuffer), true);
        }
        if (c.clearTimestamp >= 0) {
            params.SetParameter("IP_ClearTimestamp", int32_t(c.clearTimestamp), true);
        }
        EXPECT_EQ(hw.PrepareSending(params), 0);
        EXPECT_EQ(hw.m_RingBuffer.BufferFilled(), c.cleared ? 0 : 512);
        // The overflow before the clear is still a loss to tell.
        EXPECT_EQ(hw.m_RingBuffer.GetLostBytes(), 88);
        EXPECT_EQ(sensor.ResetTimestampsCount(), c.resets);
    }
    ParamExchange wrong;
    // A parameter of the wrong type is an error; it does not fall back to the default.
    wrong.SetParameter("IP_ClearRingBuffer", XJStringA("yes"), true);
    EXPECT_EQ(hw.PrepareSending(wrong), ERR_WRONG_PARAMETER);
}

// ---------------------------------------------------------------------------
// Errors.

TEST_F(HWInterfaceTest, SynchronousErrorsKeepTheFirstUntilTaken)
{
    hw.m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, "HWTest::Open", "first");
    hw.m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, "HWTest::Open", "second");
    EXPECT_EQ(hw.VerifyNoHWError(), ERR_CANNOT_OPEN);
    EXPECT_TRUE(log.Contains("Unexpected error occured: -2 (ERR_CANNOT_OPEN): HWTest::Open, first"));
    ErrorMsg out;
    EXPECT_EQ(hw.TakeHWError(out), ERR_CANNOT_OPEN);
    EXPECT_EQ(std::string(out.m_ErrorText.c_str()), "-2 (ERR_CANNOT_OPEN): HWTest::Open, first");
    EXPECT_EQ(hw.TakeHWError(out), 0);
    EXPECT_EQ(hw.VerifyNoHWError(), 0);
}

TEST_F(HWInterfaceTest, AsynchronousErrorsAreCollectedOnce)
{
    hw.deviceErrors.store(2);
    hw.CheckAsyncError();
    EXPECT_EQ(hw.asyncChecks.load(), 1);
    EXPECT_TRUE(log.Contains("Asynchronous error occured: -7 (ERR_HW_COMMUNICATION): TestInterface::CheckHWErrorAsync, "
                             "line error"));
    hw.CheckAsyncError();  // one is pending: the device is not asked again
    EXPECT_EQ(hw.asyncChecks.load(), 1);

    // Async holder appends different texts only.
    hw.m_HWErrorMsgAsync.SetError(ERR_HW_COMMUNICATION, "TestInterface::CheckHWErrorAsync", "line error");
    hw.m_HWErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, "HWTest::Read", "lost");
    ErrorMsg out;
    EXPECT_EQ(hw.CheckHWErrorAsync(out), ERR_HW_COMMUNICATION);
    EXPECT_EQ(std::string(out.m_ErrorText.c_str()),
              "-7 (ERR_HW_COMMUNICATION): TestInterface::CheckHWErrorAsync, line error\r\n"
              "-9 (ERR_READING_SENSOR_DATA): HWTest::Read, lost");
    EXPECT_FALSE(hw.m_HWErrorMsgAsync.HasError());
}

// The limit keeps the call from looping forever on a device that reports an error at each check.
// The synchronous error is cleared along the way and logged once.
TEST_F(HWInterfaceTest, ClearHWErrorGivesUpAfterFivePasses)
{
    hw.deviceErrors.store(100);  // a device that keeps reporting
    hw.m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, "HWTest::Open", "failed");
    hw.ClearHWError();
    EXPECT_EQ(hw.asyncChecks.load(), 5);
    EXPECT_EQ(log.Count("Clearing asynchronous error: "), 5);
    EXPECT_EQ(log.Count("Clearing synchronous error: -2 (ERR_CANNOT_OPEN): HWTest::Open, failed"), 1);
    EXPECT_EQ(hw.VerifyNoHWError(), 0);

    hw.deviceErrors.store(1);
    hw.asyncChecks.store(0);
    hw.ClearHWError();
    // The first pass takes the one error and the second finds none, which ends the loop before the
    // limit.
    EXPECT_EQ(hw.asyncChecks.load(), 2);  // stops once nothing comes
}

// When the other side closes the connection, the owner is told once and also gets an asynchronous
// error, because no call is under way that could return one.
TEST_F(HWInterfaceTest, InterfaceClosedByTheOtherSide)
{
    ParamExchange params;
    ASSERT_EQ(hw.OpenInterface(params), 0);
    hw.InterfaceClosed();
    EXPECT_FALSE(hw.IsOpen());
    EXPECT_EQ(sensor.InterfaceClosedCount(), 1);
    EXPECT_EQ(sensor.AsyncError().GetErrorCode(), ERR_HW_COMMUNICATION);
}

// The owner learns of the close while the interface still counts as open:
// a caller's step that finds it closed finds the loss already known, and
// reports the loss rather than a closed port.
TEST(HWInterfaceClose, TheOwnerKnowsOfTheLossBeforeTheInterfaceCountsAsClosed)
{
    struct Owner : FakeSensor {
        // -1 means not told yet, so a missing notification can be told apart from one that came
        // too late.
        std::atomic<int> openWhenTold{-1};
        void InterfaceClosed(HWInterface* source) override
        {
            // Samples the open state inside the notification, the one moment at which the order of
            // the two steps can be seen.
            openWhenTold.store(source && source->IsOpen() ? 1 : 0);
            FakeSensor::InterfaceClosed(source);
        }
    };
    Owner sensor;
    TestInterface hw(sensor);
    ParamExchange params;
    ASSERT_EQ(hw.OpenInterface(params), 0);
    hw.InterfaceClosed();
    EXPECT_EQ(sensor.openWhenTold.load(), 1);
    EXPECT_FALSE(hw.IsOpen());
}

// ---------------------------------------------------------------------------
// Command channel and log files.

namespace {

// Two sensors on one device share the device's command lock.
class SharedDeviceInterface : public TestInterface {
public:
    SharedDeviceInterface(FakeSensor& owner, XJCriticalSection& commandLock)
        : TestInterface(owner), m_CommandLock(commandLock)
    {
    }
    // Called with true and false in pairs. The lock must allow the same thread to enter again,
    // because commands may be nested.
    void LockCommandChannel(bool lock) override
    {
        if (lock) {
            m_CommandLock.Enter();
        } else {
            m_CommandLock.Leave();
        }
    }

private:
    // Only a reference: the lock belongs to the device and must outlive the interfaces that share
    // it.
    XJCriticalSection& m_CommandLock;
};

}  // namespace

// A command may contain another one, so the channel stays taken until the outermost exchange ends.
// A second sensor on the same device has to wait that long.
TEST(HWInterfaceCommandChannel, ExchangesNestOnOneThreadAndSerialiseSensors)
{
    // The base lock does nothing, at any depth.
    FakeSensor plain;
    TestInterface plainHW(plain);
    plain.SetCommandInterface(&plainHW);
    plain.ExchangeSensorCommand(true);
    plain.ExchangeSensorCommand(true);
    EXPECT_EQ(plain.CommandDepth(), 2);
    plain.ExchangeSensorCommand(false);
    plain.ExchangeSensorCommand(false);
    EXPECT_EQ(plain.CommandDepth(), 0);

    XJCriticalSection deviceLock;
    FakeSensor first;
    FakeSensor second;
    SharedDeviceInterface firstHW(first, deviceLock);
    SharedDeviceInterface secondHW(second, deviceLock);
    first.SetCommandInterface(&firstHW);
    second.SetCommandInterface(&secondHW);

    first.ExchangeSensorCommand(true);
    first.ExchangeSensorCommand(true);  // a command inside a command
    std::atomic<bool> secondInside{false};
    std::thread other([&] {
        second.ExchangeSensorCommand(true);
        secondInside.store(true);
        second.ExchangeSensorCommand(false);
    });
    // Here a time-out is the expected result: for 50 ms the other thread must not get in.
    EXPECT_FALSE(WaitUntil([&] { return secondInside.load(); }, 50));
    // Leaves the inner command; the depth falls from 2 to 1 and the device still belongs to the
    // first sensor.
    first.ExchangeSensorCommand(false);
    EXPECT_FALSE(WaitUntil([&] { return secondInside.load(); }, 50));
    // The outermost exchange ends here, and now the waiting thread must get through.
    first.ExchangeSensorCommand(false);
    EXPECT_TRUE(WaitUntil([&] { return secondInside.load(); }));
    other.join();
    EXPECT_EQ(first.CommandDepth(), 0);
    EXPECT_EQ(second.CommandDepth(), 0);
}

// An added log list receives the interface's lines in addition to the sensor's own logs, including
// messages from its error holder.
TEST_F(HWInterfaceTest, AddedLogFilesReceiveTheInterfaceLines)
{
    XJLogFileList extra;
    LogCapture extraLog(extra);
    hw.AddHWLogFile(extra);
    InitBuffer();
    hw.ClearBuffers(false, false);
    EXPECT_TRUE(extraLog.Contains("HWInterface::ClearBuffers"));
    EXPECT_TRUE(extraLog.Contains("Middle type"));
    hw.m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, "HWTest::Open", "failed");
    EXPECT_TRUE(extraLog.Contains("set message: -2 (ERR_CANNOT_OPEN)"));
    HWTakeError(hw);

    // The list is local to this test and is destroyed before the interface, so it has to be
    // removed again.
    hw.RemoveHWLogFile(extra);
    const int before = extraLog.Count("HWInterface::ClearBuffers");
    hw.ClearBuffers(false, false);
    EXPECT_EQ(extraLog.Count("HWInterface::ClearBuffers"), before);
    // The sensor's log has gained the second call's line, so the unchanged count in the extra list
    // comes from the removal and not from missing output.
    EXPECT_GT(log.Count("HWInterface::ClearBuffers"), before);
}
