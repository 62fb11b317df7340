#include "TestSensor.h"

#include "Src/Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string MsgText(const ErrorMsg& err)
{
    const XJStringA text = err.GetText();
    return std::string(text.c_str(), size_t(text.GetLength()));
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A sensor with fake command and data interfaces put into its slots.
class SensorErrorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Log = std::make_unique<LogCapture>(m_Logs);
        m_Sensor = std::make_unique<TestSensor>(m_Logs);
        m_Cmd = std::make_unique<FakeHWInterface>(m_Sensor.get(), m_Logs);
        m_Data = std::make_unique<FakeHWInterface>(m_Sensor.get(), m_Logs);
        m_Sensor->SetNumHWDev(2);
        m_Sensor->m_hwIf[0].store(m_Cmd.get());
        m_Sensor->m_hwIf[1].store(m_Data.get());
    }
    void TearDown() override
    {
        m_Sensor->m_hwIf[0].store(nullptr);
        m_Sensor->m_hwIf[1].store(nullptr);
    }

    XJLogFileList m_Logs;
    std::unique_ptr<LogCapture> m_Log;
    std::unique_ptr<TestSensor> m_Sensor;
    std::unique_ptr<FakeHWInterface> m_Cmd;
    std::unique_ptr<FakeHWInterface> m_Data;
};

}  // namespace

TEST_F(SensorErrorsTest, VerifyNoSensorErrorReportsButKeepsThePendingError)
{
    EXPECT_EQ(m_Sensor->VerifyNoSensorError(), 0);
    EXPECT_FALSE(m_Log->Contains("Unexpected error occured"));
    m_Sensor->m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, "Test", "late");
    EXPECT_EQ(m_Sensor->VerifyNoSensorError(), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_TRUE(m_Sensor->m_SensorErrorMsg.HasError());
    EXPECT_TRUE(m_Log->Contains("Critical"));
    EXPECT_TRUE(m_Log->Contains("ZKSensor::VerifyNoSensorError, Unexpected error occured: -8 "));
}

TEST_F(SensorErrorsTest, ClearUnreadErrorsDropsEveryHolderAndLogsEach)
{
    auto fill = [this]() {
        m_Sensor->m_SensorErrorMsg.SetError(-4, "Sensor", "one");
        m_Cmd->m_HWErrorMsgMain.SetError(-7, "Cmd", "two");
        m_Data->m_HWErrorMsgMain.SetError(-9, "Data", "three");
        m_Sensor->m_SensorErrorMsgAsync.SetError(-26, "Async", "four");
        m_Cmd->m_HWErrorMsgAsync.SetError(-7, "CmdAsync", "five");
        m_Data->m_HWErrorMsgAsync.SetError(-7, "DataAsync", "six");
    };
    fill();
    m_Sensor->ClearUnreadErrors("Here", "note", false);
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError());
    EXPECT_FALSE(m_Cmd->m_HWErrorMsgMain.HasError());
    EXPECT_FALSE(m_Data->m_HWErrorMsgMain.HasError());
    EXPECT_TRUE(m_Sensor->m_SensorErrorMsgAsync.HasError());
    EXPECT_TRUE(m_Cmd->m_HWErrorMsgAsync.HasError());
    EXPECT_TRUE(m_Log->Contains("Here, note, Clearing unread error at sensor class: -4"));
    EXPECT_TRUE(m_Log->Contains("Clearing unread error at command hardware interface: -7"));
    EXPECT_TRUE(m_Log->Contains("Clearing unread error at data hardware interface: -9"));

    fill();
    m_Sensor->ClearUnreadErrors("There", "", true);
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError());
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsgAsync.HasError());
    EXPECT_FALSE(m_Cmd->m_HWErrorMsgAsync.HasError());
    EXPECT_FALSE(m_Data->m_HWErrorMsgAsync.HasError());
    EXPECT_TRUE(m_Log->Contains("There, Clearing unread asynchronous sensor error: -26"));
    EXPECT_TRUE(m_Log->Contains("Clearing unread asynchronous error at command hardware interface: -7"));
    EXPECT_TRUE(m_Log->Contains("Clearing unread asynchronous error at data hardware interface: -7"));
}

TEST_F(SensorErrorsTest, CollectErrorsTakesTheFirstInOrder)
{
    m_Cmd->m_HWErrorMsgMain.SetError(-7, "Cmd", "first");
    m_Data->m_HWErrorMsgMain.SetError(-9, "Data", "second");
    m_Sensor->m_SensorErrorMsgAsync.SetError(-26, "Async", "third");
    EXPECT_EQ(m_Sensor->CollectErrors(false, true), -7);
    EXPECT_TRUE(EndsWith(MsgText(m_Sensor->m_SensorErrorMsg), "Cmd, first"));
    // Later ones stay with their owners.
    EXPECT_TRUE(m_Data->m_HWErrorMsgMain.HasError());
    // A held message is returned as it is.
    EXPECT_EQ(m_Sensor->CollectErrors(false, true), -7);
    m_Sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(m_Sensor->CollectErrors(false, true), -9);
    m_Sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(m_Sensor->CollectErrors(false, false), 0);
    EXPECT_EQ(m_Sensor->CollectErrors(false, true), -26);
    m_Sensor->m_SensorErrorMsg.Clear();
    m_Data->m_HWErrorMsgAsync.SetError(-7, "DataAsync", "fourth");
    EXPECT_EQ(m_Sensor->CollectErrors(false, true), -7);
    EXPECT_TRUE(m_Log->Contains("at 'm_SensorErrorMsg.Move (m_SensorErrorMsgAsync)', error text: -26"));
    EXPECT_TRUE(m_Log->Contains("at 'DataHWDev()->CheckHWErrorAsync (m_SensorErrorMsg)', error text: -7"));
}

TEST_F(SensorErrorsTest, OverflowAndSynchronisationTexts)
{
    struct Case {
        int32 bytesPerFrame;
        int32 valsPerFrame;
        int32 overflow;
        int32 syncLost;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 10, 0, "Ringbuffer overflow: 10 bytes."},
        {0, 1, 0, 7, "Synchronization lost: 7 bytes."},
        {0, 1, 10, 7, "Ringbuffer overflow: 10 bytes, synchronization lost: 7 bytes."},
        {6, 2, 10, 0, "Ringbuffer overflow: 10 bytes, complete: 4 values."},
        {6, 2, 12, 0, "Ringbuffer overflow: 12 bytes, complete: 4 values."},
        {6, 2, 0, 7, "Synchronization lost: 7 bytes, complete: at least 3 values."},
        {6, 2, 10, 7, "Ringbuffer overflow: 10 bytes, synchronization lost: 7 bytes, complete: at least 6 values."},
    };
    // A collection that tells no loss (a command's, a poll's, GetError's)
    // logs it and leaves it to the next one that does, which tells it once.
    for (const Case& c : cases) {
        for (bool collectedBefore : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (collectedBefore ? ", collected before" : ""));
            m_Sensor->SetFrame(c.bytesPerFrame, c.valsPerFrame);
            // Each case a stream of its own: no value of the last one cut.
            m_Sensor->m_LossNamedAhead = 0.0;
            m_Data->m_RingBuffer.ExchangeLostBytes(c.overflow);
            m_Sensor->m_SyncLost = c.syncLost;
            if (collectedBefore) {
                const std::string logged = std::string("Clearing overflow warning: ") + c.text;
                const int before = m_Log->Count(logged);
                EXPECT_EQ(m_Sensor->CollectErrors(false, true), 0);
                EXPECT_EQ(m_Sensor->CollectErrors(false, false), 0);
                EXPECT_EQ(m_Log->Count(logged), before + 1);
                EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError());
            }
            EXPECT_EQ(m_Sensor->CollectErrors(true, true), ERR_WARNING);
            EXPECT_EQ(MsgText(m_Sensor->m_SensorErrorMsg),
                      std::string("-26 (ERR_WARNING): ZKSensor::CollectErrors, ") + c.text);
            EXPECT_EQ(m_Sensor->m_SyncLost, 0);
            EXPECT_EQ(m_Data->m_RingBuffer.GetLostBytes(), 0);
            m_Sensor->m_SensorErrorMsg.Clear();
            EXPECT_EQ(m_Sensor->CollectErrors(true, true), 0);
        }
    }
    // The command interface's buffer does not count.
    m_Cmd->m_RingBuffer.ExchangeLostBytes(5);
    EXPECT_EQ(m_Sensor->CollectErrors(true, true), 0);
}

// A loss told by one data call can end inside a value, which it names whole;
// the rest of that value opens the next loss, told by a later call, and is
// not named again: over each series, the values named are those lost (7 of
// 21 bytes, 7 of 19).
TEST_F(SensorErrorsTest, AValueCutBetweenTwoReportsIsNamedOnce)
{
    struct Report {
        int32 overflow;
        int32 syncLost;
        int32 cleared;
        const char* text;
    };
    struct Series {
        const char* name;
        std::vector<Report> reports;
    };
    // 2 values of 3 bytes per frame.
    const Series series[] = {
        {"overflow, then its rest skipped",
         {{4, 0, 0, "Ringbuffer overflow: 4 bytes, complete: 2 values."},
          {0, 2, 0, "Synchronization lost: 2 bytes, complete: at least 0 values."},
          {0, 7, 0, "Synchronization lost: 7 bytes, complete: at least 3 values."},
          {0, 2, 0, "Synchronization lost: 2 bytes, complete: at least 0 values."},
          {6, 0, 0, "Ringbuffer overflow: 6 bytes, complete: 2 values."}}},
        {"overflow, then a command's clear",
         {{10, 0, 0, "Ringbuffer overflow: 10 bytes, complete: 4 values."},
          {0, 0, 5, "Unread data cleared before command 'Cmd': 5 bytes, complete: 1 values."},
          {1, 0, 3,
           "Ringbuffer overflow: 1 bytes, complete: 1 values. "
           "Unread data cleared before command 'Cmd': 3 bytes, complete: 1 values."}}},
    };
    for (const Series& s : series) {
        SCOPED_TRACE(s.name);
        m_Sensor->SetFrame(6, 2);
        m_Sensor->m_LossNamedAhead = 0.0;
        for (const Report& r : s.reports) {
            m_Data->m_RingBuffer.ExchangeLostBytes(r.overflow);
            m_Sensor->m_SyncLost = r.syncLost;
            if (r.cleared > 0) {
                m_Sensor->NoteCommandClear(r.cleared, XJStringA("Cmd"));
            }
            EXPECT_EQ(m_Sensor->CollectErrors(true, true), ERR_WARNING);
            EXPECT_EQ(MsgText(m_Sensor->m_SensorErrorMsg),
                      std::string("-26 (ERR_WARNING): ZKSensor::CollectErrors, ") + r.text);
            m_Sensor->m_SensorErrorMsg.Clear();
        }
    }
}

TEST_F(SensorErrorsTest, GetErrorReportsTheFirstAndDiscardsTheRest)
{
    XJStringA text("old content");
    EXPECT_EQ(m_Sensor->GetError(text), 0);
    EXPECT_TRUE(text.IsEmpty());

    m_Sensor->m_SensorErrorMsg.SetError(-16, "Sensor", "refused");
    m_Sensor->m_SensorErrorMsgAsync.SetError(-7, "Async", "closed");
    m_Data->m_HWErrorMsgAsync.SetError(-7, "DataAsync", "gone");
    EXPECT_EQ(m_Sensor->GetError(text), -16);
    EXPECT_STREQ(text.c_str(), "-16 (ERR_SENSOR_ANSWER_ERROR): Sensor, refused");
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsgAsync.HasError());
    EXPECT_FALSE(m_Data->m_HWErrorMsgAsync.HasError());
    EXPECT_EQ(m_Sensor->GetError(text), 0);
}

TEST_F(SensorErrorsTest, SetErrorReplacesUnreadErrors)
{
    m_Sensor->m_SensorErrorMsg.SetError(-4, "Old", "unread");
    EXPECT_EQ(m_Sensor->SetError("-24 (ERR_INSTANCE_NOT_EXIST): Api, no instance"), ERR_INSTANCE_NOT_EXIST);
    EXPECT_EQ(MsgText(m_Sensor->m_SensorErrorMsg), "-24 (ERR_INSTANCE_NOT_EXIST): Api, no instance");
    EXPECT_EQ(m_Sensor->SetError(ERR_WRONG_PARAMETER, "Api::Call", "bad"), ERR_WRONG_PARAMETER);
    EXPECT_EQ(MsgText(m_Sensor->m_SensorErrorMsg), "-18 (ERR_WRONG_PARAMETER): Api::Call, bad");
    EXPECT_TRUE(m_Log->Contains("ZKSensor::SetError, Enter, Clearing unread error at sensor class: -4"));
    EXPECT_EQ(m_Sensor->SetError(""), 0);
}

// A real overflow: more bytes arrive than the ring buffer holds.
TEST(SensorOverflow, OverwrittenBytesAreReportedAsLostValues)
{
    FakeHWInterface::ResetScript();
    auto previous = ZKSensor::SetHWInterfaceMaker(9, &FakeHWInterface::Make);
    XJLogFileList logs;
    {
        TestSensor sensor(logs);
        sensor.AcceptInterface(9);
        sensor.SetFrame(6, 2);
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("Generic"), true);
        p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
        p.SetParameter("IP_RingBufferSize", int32_t(512), true);
        ASSERT_EQ(sensor.Open(p), 0);
        auto* hw = static_cast<FakeHWInterface*>(sensor.CmdHWDev());
        ASSERT_EQ(hw->m_RingBuffer.Capacity(), 512);
        ASSERT_TRUE(hw->Inject(std::string(522, 'x'), 1000.0));
        EXPECT_EQ(hw->m_RingBuffer.BufferFilled(), 512);
        EXPECT_EQ(sensor.CollectErrors(true, true), ERR_WARNING);
        const std::string text = MsgText(sensor.m_SensorErrorMsg);
        EXPECT_TRUE(EndsWith(text, "Ringbuffer overflow: 10 bytes, complete: 4 values.")) << text;
    }
    ZKSensor::SetHWInterfaceMaker(9, previous);
}
