/*
 * Checks how XJDrvManager shares, runs and releases drivers, with no real device behind them.
 * TestManager replaces the two steps that touch hardware or the system, making a driver and
 * starting its thread, so tests can count or fail them. The manager's read thread then runs the
 * real cycle against a FakeDriver: bytes put in with Queue are taken over by ReadData, handed out
 * per channel and end up in the RecordingSensor of each user. The tests watch from their own
 * thread, so state shared with the read thread is atomic or behind a mutex, and results are
 * awaited with WaitUntil.
 */
#include "Src/Drivers/XJDrvManager.h"

#include "Base/ParamExchange.h"
#include "Platform/PlatformThreadName.h"
#include "Platform/PlatformTime.h"
#include "Support/FakeSensor.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Shared by all tests of the process and compared with exact numbers, so a driver that one test
// leaves alive would upset the counts of later tests.
std::atomic<int> g_LiveDrivers{0};

// A device whose read cycle hands out the bytes queued per channel.
class FakeDriver : public XJDrv {
public:
    explicit FakeDriver(XJLogFileList& logs) : XJDrv(logs) { ++g_LiveDrivers; }
    ~FakeDriver() override { --g_LiveDrivers; }

    bool PreReadData() override
    {
        ++m_PreReads;
        // Keeps the read thread from spinning, since nothing else in this fake's cycle waits. It
        // also sets the pace: a running thread gets through many cycles in the tests' waits.
        Platform::SleepMs(1);
        return m_PreReadResult.load();
    }
    void ReadData() override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // After the swap m_Queued holds what was left of the previous cycle, so it is cleared;
        // otherwise those bytes would come round again with the next swap.
        m_Cycle.swap(m_Queued);
        m_Queued.clear();
    }
    void CheckError(ErrorMsg& out) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const std::string& text : m_Errors) {
            out.SetError(ERR_HW_COMMUNICATION, "FakeDriver::CheckError", text.c_str());
        }
        // Each error is reported once; without this the same texts would return in the next cycle.
        m_Errors.clear();
    }
    const uint8* GetReceivedData(int channel, size_t& len, double& timestamp) override
    {
        // Reads m_Cycle without the lock: only the calls of the read cycle touch it, while the
        // test thread fills m_Queued. The returned pointer refers into m_Cycle and is valid until
        // ReadDataDone clears it.
        auto it = m_Cycle.find(channel);
        // An unknown channel and one queued with an empty text look the same to the caller: null,
        // with len and timestamp left as they were.
        if (it == m_Cycle.end() || it->second.empty()) {
            return nullptr;
        }
        len = it->second.size();
        // Makes the time tell the channel: channel 2 gives 1002.0, so a mix-up between users shows
        // in Times().
        timestamp = 1000.0 + channel;
        return reinterpret_cast<const uint8*>(it->second.data());
    }
    void SlaveDataExpected(bool expected) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_SlaveExpected.push_back(expected);
    }
    void ReadDataDone() override
    {
        m_Cycle.clear();
        ++m_Done;
    }

    // Everything queued in one call goes out in one cycle.
    void Queue(const std::map<int, std::string>& bytes, const std::vector<std::string>& errors = {})
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const auto& b : bytes) {
            // Appends, so two calls before the next ReadData give one longer block for the
            // channel.
            m_Queued[b.first] += b.second;
        }
        m_Errors.insert(m_Errors.end(), errors.begin(), errors.end());
    }
    std::vector<bool> SlaveExpected()
    {
        // Returns a copy made under the lock, as the read thread may be adding entries.
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_SlaveExpected;
    }

    std::atomic<int> m_PreReads{0};
    std::atomic<int> m_Done{0};
    // Set to false by a test to make the coming cycles report that there is nothing to read.
    std::atomic<bool> m_PreReadResult{true};

private:
    std::mutex m_Lock;
    std::map<int, std::string> m_Queued;
    std::map<int, std::string> m_Cycle;
    std::vector<std::string> m_Errors;
    std::vector<bool> m_SlaveExpected;
};

class TestManager : public XJDrvManager {
public:
    XJDrv* NewDriver(ParamExchange&, XJLogFileList& logList) override
    {
        // Counted before the failure check, so a refused open counts as an attempt too.
        ++m_Created;
        if (m_FailOpen) {
            m_ErrorMsg.SetError(ERR_CANNOT_OPEN, "TestManager::NewDriver", "open failed");
            return nullptr;
        }
        return new FakeDriver(logList);
    }
    bool StartDriverThread(DRIVER& entry, int priority) override
    {
        // Fails without starting anything, after the driver has already been made; otherwise the
        // real thread starts.
        return m_FailThread ? false : XJDrvManager::StartDriverThread(entry, priority);
    }

    XJDrv* Use(const char* name, int32 channel, HWSensorHooks* owner, int priority = 0)
    {
        // Builds fresh parameters per call, so nothing carries over from one user to the next.
        ParamExchange params;
        params.SetParameter("CP_DeviceName", XJStringA(name), true);
        params.SetParameter("CP_ChannelNumber", int32_t(channel), true);
        return UseDriver(params, m_Logs, owner, priority);
    }
    XJStringA TakeError()
    {
        XJStringA text = m_ErrorMsg.m_ErrorText;
        // Clears the stored error so that a later check cannot pass on an old text.
        m_ErrorMsg.Clear();
        return text;
    }

    XJLogFileList m_Logs;
    int m_Created = 0;
    bool m_FailOpen = false;
    bool m_FailThread = false;
};

// Records what its driver delivers; answers ExpectsMoreAnswerData as told.
class RecordingSensor : public FakeSensor {
public:
    // Runs on the read thread while the test polls the getters, hence the lock here and the copies
    // they return.
    void DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // A call may bring only an error, with no data; it then leaves no entry in m_Times, which
        // has one entry per delivered block.
        if (data && length > 0) {
            m_Bytes.append(static_cast<const char*>(data), length);
            m_Times.push_back(receiveTime);
        }
        if (err.HasError()) {
            m_Errors += err.m_ErrorText.c_str();
            m_Errors += "|";
            // Hands the object back without the error, which has been noted above.
            err.Clear();
        }
    }
    bool ExpectsMoreAnswerData(const void*, size_t) override { return m_Expects.load(); }

    std::string Bytes()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Bytes;
    }
    std::string Errors()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Errors;
    }
    std::vector<double> Times()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Times;
    }

    std::atomic<bool> m_Expects{true};

private:
    std::mutex m_Lock;
    std::string m_Bytes;
    std::string m_Errors;
    std::vector<double> m_Times;
};

bool Contains(const XJStringA& text, const char* part)
{
    return std::string(text.c_str()).find(part) != std::string::npos;
}

}  // namespace

TEST(XJDrvManagerTest, OneDriverAndOneReadThreadPerDeviceName)
{
    TestManager manager;
    RecordingSensor a, b, c;
    XJDrv* first = manager.Use("Fake::port1", 1, &a);
    ASSERT_NE(first, nullptr);
    XJDrv* second = manager.Use("Fake::port1", 2, &b);
    EXPECT_EQ(second, first);
    EXPECT_EQ(manager.m_Created, 1);
    EXPECT_EQ(manager.DriverCount(), 1);
    EXPECT_EQ(manager.UserCount(first), 2);

    // Taken while the thread runs, because the id is needed after the driver is gone to see that
    // the thread ended.
    const unsigned tid = manager.ReadThreadId(first);
    ASSERT_NE(tid, 0u);
    EXPECT_EQ(Platform::GetThreadNameById(tid), "NVLFake::port1");

    // Names differ by letter case: another device.
    XJDrv* other = manager.Use("fake::port1", 1, &c);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(manager.DriverCount(), 2);

    XJLogFileList logs;
    manager.ReleaseDriver(first, 1, logs, &a);
    // Releasing one of two users must keep the shared driver alive; the two live drivers are this
    // one and the one for the other name.
    EXPECT_EQ(manager.UserCount(first), 1);
    EXPECT_EQ(g_LiveDrivers.load(), 2);
    manager.ReleaseDriver(first, 2, logs, &b);
    EXPECT_EQ(manager.DriverCount(), 1);
    EXPECT_EQ(g_LiveDrivers.load(), 1);
    // The join returns once the kernel has cleared the thread's id; its
    // /proc entry goes a moment later, when the kernel reaps it.
    EXPECT_TRUE(WaitUntil([tid] { return Platform::GetThreadNameById(tid).empty(); }))
        << Platform::GetThreadNameById(tid);
    manager.ReleaseDriver(other, 1, logs, &c);
    EXPECT_EQ(g_LiveDrivers.load(), 0);
}

TEST(XJDrvManagerTest, ThreadNameIsCutTo15Bytes)
{
    TestManager manager;
    RecordingSensor a;
    XJDrv* drv = manager.Use("RS232::/dev/pts/3", 1, &a);
    ASSERT_NE(drv, nullptr);
    // The prefix NVL takes 3 bytes, which leaves 12 of the device name: \"RS232::/dev/\". Linux
    // keeps at most 15 bytes of a thread name plus the terminating zero.
    EXPECT_EQ(Platform::GetThreadNameById(manager.ReadThreadId(drv)), "NVLRS232::/dev/");
    XJLogFileList logs;
    manager.ReleaseDriver(drv, 1, logs, &a);
}

TEST(XJDrvManagerTest, ChannelInUseIsRefusedButMinusOneNever)
{
    TestManager manager;
    RecordingSensor a, b, c, d;
    XJDrv* drv = manager.Use("Fake::bus", 7, &a);
    ASSERT_NE(drv, nullptr);
    // Same device and same channel under another owner: refused, and the user count below shows
    // that b was not added.
    EXPECT_EQ(manager.Use("Fake::bus", 7, &b), nullptr);
    EXPECT_EQ(manager.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
    EXPECT_TRUE(Contains(manager.TakeError(), "Specified channel/sensor (7) of device already in use!"));
    EXPECT_EQ(manager.UserCount(drv), 1);

    EXPECT_EQ(manager.Use("Fake::bus", -1, &c), drv);
    EXPECT_EQ(manager.Use("Fake::bus", -1, &d), drv);
    EXPECT_EQ(manager.UserCount(drv), 3);
    // The users stand in the order they were added: a is 0, c is 1, d is 2. The refused b has no
    // place.
    EXPECT_EQ(manager.FindUser(drv, &d, 0), 2);
    // With a null owner the user is looked up by channel instead.
    EXPECT_EQ(manager.FindUser(drv, nullptr, 7), 0);
    EXPECT_EQ(manager.FindUser(drv, &b, 0), -1);

    // A sensor whose address changes keeps its entry under the new channel.
    manager.SetUserValue(drv, 9, &a);
    EXPECT_EQ(manager.FindUser(drv, nullptr, 9), 0);
    // Channel 7 is free again now that a has moved to 9, so the request refused above succeeds.
    EXPECT_EQ(manager.Use("Fake::bus", 7, &b), drv);

    XJLogFileList logs;
    // The channel passed is 0 for all, though none of them is registered under 0, so each user
    // must be found by its owner.
    for (RecordingSensor* s : {&a, &b, &c, &d}) {
        manager.ReleaseDriver(drv, 0, logs, s);
    }
    EXPECT_EQ(manager.DriverCount(), 0);
}

TEST(XJDrvManagerTest, FailuresLeaveNoEntryBehind)
{
    RecordingSensor a;
    struct Case {
        const char* name;
        int32 channel;
        bool failOpen;
        bool failThread;
        ERR_CODE code;
        const char* text;
    };
    // The rows fail at successively later steps: missing name, channel below -1, failed open,
    // failed thread start. Only the last has already made a driver, which must be deleted again.
    const Case cases[] = {
        {nullptr, 1, false, false, ERR_NOT_FOUND, "CP_DeviceName"},
        {"Fake::x", -2, false, false, ERR_WRONG_PARAMETER, "CP_ChannelNumber"},
        {"Fake::x", 1, true, false, ERR_CANNOT_OPEN, "open failed"},
        {"Fake::x", 1, false, true, ERR_CANNOT_OPEN, "StartThread failed"},
    };
    for (const Case& c : cases) {
        // A new manager per row, so no error or entry of the row before can hide a failure.
        TestManager manager;
        manager.m_FailOpen = c.failOpen;
        manager.m_FailThread = c.failThread;
        ParamExchange params;
        if (c.name) {
            params.SetParameter("CP_DeviceName", XJStringA(c.name), true);
        }
        params.SetParameter("CP_ChannelNumber", int32_t(c.channel), true);
        EXPECT_EQ(manager.UseDriver(params, manager.m_Logs, &a, 0), nullptr) << c.text;
        EXPECT_EQ(manager.m_ErrorMsg.GetErrorCode(), c.code) << c.text;
        EXPECT_TRUE(Contains(manager.m_ErrorMsg.m_ErrorText, c.text)) << manager.m_ErrorMsg.m_ErrorText.c_str();
        EXPECT_EQ(manager.DriverCount(), 0) << c.text;
        EXPECT_EQ(g_LiveDrivers.load(), 0) << c.text;
    }
}

TEST(XJDrvManagerTest, NoThreadPrioritySharesTheDriverWithoutAThread)
{
    TestManager manager;
    RecordingSensor a, b;
    XJDrv* drv = manager.Use("Fake::card", 0, &a, XJDrvManager::kNoReadThread);
    ASSERT_NE(drv, nullptr);
    EXPECT_EQ(manager.ReadThreadId(drv), 0u);
    EXPECT_EQ(manager.Use("Fake::card", 1, &b, XJDrvManager::kNoReadThread), drv);
    // Time enough for a wrongly started thread to call PreReadData, which takes about 1 ms per
    // cycle.
    Platform::SleepMs(20);
    EXPECT_EQ(static_cast<FakeDriver*>(drv)->m_PreReads.load(), 0);
    XJLogFileList logs;
    manager.ReleaseDriver(drv, 0, logs, &a);
    manager.ReleaseDriver(drv, 1, logs, &b);
    EXPECT_EQ(g_LiveDrivers.load(), 0);
}

TEST(XJDrvManagerTest, ReadCycleDeliversEachUsersDataWithTheOwnersAnswer)
{
    TestManager manager;
    RecordingSensor a, b;
    b.m_Expects = false;
    // The cast holds because TestManager::NewDriver makes nothing but FakeDriver objects.
    FakeDriver* drv = static_cast<FakeDriver*>(manager.Use("Fake::bus", 1, &a));
    ASSERT_NE(drv, nullptr);
    ASSERT_EQ(manager.Use("Fake::bus", 2, &b), drv);

    drv->Queue({{1, "one"}, {2, "two"}}, {"line error"});
    ASSERT_TRUE(WaitUntil([&] { return a.Bytes() == "one" && b.Bytes() == "two"; }));
    // One entry means the bytes came in a single block, and 1001.0 is the fake's time for channel
    // 1.
    EXPECT_EQ(a.Times(), std::vector<double>{1001.0});
    EXPECT_EQ(b.Times(), std::vector<double>{1002.0});
    // One answer per user in user order: a keeps the default true, b was set to false.
    EXPECT_EQ(drv->SlaveExpected(), (std::vector<bool>{true, false}));
    // Only the first user that received data took the error.
    EXPECT_EQ(a.Errors().find("line error") != std::string::npos, true);
    EXPECT_EQ(b.Errors(), "");

    // A skipped cycle still ends with ReadDataDone.
    const int done = drv->m_Done.load();
    drv->m_PreReadResult = false;
    // One cycle may have fetched the old result before the flag changed. Waiting for three more
    // ends makes sure that at least two of them were skipped cycles.
    ASSERT_TRUE(WaitUntil([&] { return drv->m_Done.load() > done + 2; }));
    drv->m_PreReadResult = true;

    XJLogFileList logs;
    manager.ReleaseDriver(drv, 1, logs, &a);
    manager.ReleaseDriver(drv, 2, logs, &b);
}

TEST(XJDrvManagerTest, ErrorsOfACycleWithoutDataReachEveryUser)
{
    TestManager manager;
    RecordingSensor a, b;
    FakeDriver* drv = static_cast<FakeDriver*>(manager.Use("Fake::bus", 1, &a));
    ASSERT_NE(drv, nullptr);
    ASSERT_EQ(manager.Use("Fake::bus", 2, &b), drv);
    // Channel 5 has no user and its text is empty, so the cycle carries an error but no data for
    // anyone.
    drv->Queue({{5, ""}}, {"CE_FRAME: The hardware detected a framing error."});
    ASSERT_TRUE(WaitUntil([&] { return !a.Errors().empty() && !b.Errors().empty(); }));
    EXPECT_NE(a.Errors().find("CE_FRAME"), std::string::npos);
    EXPECT_NE(b.Errors().find("CE_FRAME"), std::string::npos);
    EXPECT_EQ(a.Bytes(), "");
    XJLogFileList logs;
    manager.ReleaseDriver(drv, 1, logs, &a);
    manager.ReleaseDriver(drv, 2, logs, &b);
}

TEST(XJDrvManagerTest, OnlyTheRunningModeOfTheReadThreadWorks)
{
    XJLogFileList logs;
    FakeDriver* drv = new FakeDriver(logs);
    XJDrvManager::DRIVER entry(XJStringA("Fake::direct"), drv);
    RecordingSensor a;
    // Registers the sensor on channel 0 by hand, since no manager is involved here.
    entry.m_Users.push_back(std::make_unique<XJDrvManager::USER>(XJDrvManager::USER{&a, 0}));
    drv->Queue({{0, "data"}});
    // Calls the thread function directly on the test's thread. Modes 0 and 2 must return without
    // touching the driver, so the queued data is still there for mode 1.
    entry.DrvReadThread(0);
    entry.DrvReadThread(2);
    EXPECT_EQ(drv->m_PreReads.load(), 0);
    EXPECT_EQ(drv->m_Done.load(), 0);
    entry.DrvReadThread(1);
    // Exactly one: mode 1 called this way runs a single cycle and returns.
    EXPECT_EQ(drv->m_PreReads.load(), 1);
    EXPECT_EQ(drv->m_Done.load(), 1);
    EXPECT_EQ(a.Bytes(), "data");
}
