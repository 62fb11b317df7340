/*
 * Runs QJ8662_EthDrv against a fake adapter object and checks opening and closing, the sorting of
 * data words into channels, adapter commands and the synchronised hand-over of frames. A read pass
 * has a fixed order: words are pushed into the fake, ReadData moves them into the driver's
 * channels, GetReceivedData hands them out, and ReadDataDone ends the pass. Commands go the other
 * way, and the fake records them so that a test can look at names and parameters. The fakes are
 * reached through static functions of FakeEthAdapters, so a Scope is made before the driver that
 * creates them. Channels are numbered from 0 in the driver calls but from 1 in the adapter's
 * command names.
 */
#include "Src/Drivers/QJ8662_EthDrv.h"

#include "FakeEthAdapter.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string DrvText(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

// A null pointer gives an empty string, so a test compares "nothing received" with "" and cannot
// tell null from a length of zero.
std::string Bytes(const uint8* data, size_t len)
{
    return data ? std::string(reinterpret_cast<const char*>(data), len) : std::string();
}

// -999 stands for an entry that was not found under this name as INT32, so a missing parameter
// fails a comparison with an expected value instead of crashing on a null entry.
int32 DrvIntParam(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -999;
}

// The length is passed on explicitly, because a tunnelled command may hold zero bytes and a plain
// C string would end at the first one.
std::string DrvStrParam(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : std::string("<none>");
}

// The default of -2.0 leaves the timeout out of the container altogether. A value of -1.0 is still
// set, so tests can tell "not given" from "given but negative".
ParamExchange OpenParams(const char* address, double connectTimeout = -2.0)
{
    ParamExchange params;
    params.SetParameter("CP_RemoteAddr", XJStringA(address), true);
    if (connectTimeout > -2.0) {
        params.SetParameter("CP_ConnectTimeout", connectTimeout, true);
    }
    return params;
}

// A driver on a fake adapter, read by hand (no read thread).
class EthDrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture = std::make_unique<LogCapture>(logs);
        driver = std::make_unique<QJ8662_EthDrv>(logs);
        ParamExchange params = OpenParams("192.168.0.20");
        // The adapter object is created inside OpenDevice, so Last() can only be asked afterwards.
        // A failed ASSERT here keeps the test body from running with a null adapter.
        ASSERT_TRUE(driver->OpenDevice(params)) << DrvText(driver->m_ErrorMsg);
        adapter = FakeEthAdapters::Last();
        ASSERT_NE(adapter, nullptr);
    }

    // One pass of the read thread up to the hand-over.
    void Read(const std::vector<uint16>& words, double time = 1000.0)
    {
        // Pushing comes first because ReadData moves nothing unless new data was signalled.
        // ReadDataDone is left to the test, which may want to look at the data, clear it or push
        // more before the pass ends.
        adapter->PushWords(words, time);
        driver->ReadData();
    }

    // For a sensor channel this call takes the bytes, so a second call in the same pass gives "".
    // When nothing was received and the driver leaves the time alone, the caller gets 0.0.
    std::string Received(int ch, double* time = nullptr)
    {
        size_t len = 0;
        double t = 0.0;
        const uint8* data = driver->GetReceivedData(ch, len, t);
        if (time) {
            *time = t;
        }
        return Bytes(data, len);
    }

    // Members are destroyed in reverse order, so the driver closes and deletes its adapter while
    // the capture, the log list and the fake scope still exist. The raw adapter pointer owns
    // nothing and is valid only as long as the driver keeps the object.
    FakeEthAdapters::Scope fakes;
    XJLogFileList logs;
    // Before the driver: it copies the log list when it is made.
    std::unique_ptr<LogCapture> capture;
    std::unique_ptr<QJ8662_EthDrv> driver;
    FakeEthAdapter* adapter = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// Opening

TEST(EthDrvOpen, OpensTheAdapterObjectAsATcpInterfaceAndTakesItsEvent)
{
    struct Case {
        double connectTimeout;  // -2: not given
        bool timeoutSent;
    };
    // The limit lies at zero: -1.0 is set by the caller but must not reach the adapter, while 0.0
    // is a real value and must be sent.
    for (const Case& c : {Case{-2.0, false}, Case{-1.0, false}, Case{0.0, true}, Case{5000.0, true}}) {
        SCOPED_TRACE(c.connectTimeout);
        FakeEthAdapters::Scope fakes;
        XJLogFileList logs;
        QJ8662_EthDrv driver(logs);
        ParamExchange params = OpenParams("10.1.2.3", c.connectTimeout);
        ASSERT_TRUE(driver.OpenDevice(params)) << DrvText(driver.m_ErrorMsg);
        FakeEthAdapter* adapter = FakeEthAdapters::Last();
        ASSERT_NE(adapter, nullptr);

        const std::vector<std::string> names = adapter->CommandNames();
        // Comparing the whole list checks the order and also that no further command is sent while
        // opening.
        ASSERT_EQ(names, (std::vector<std::string>{"Use_Defaults", "DataAvail_Event"}));
        EXPECT_EQ(DrvIntParam(adapter->LastCommand("Use_Defaults"), "CP_OpenSensorAsInterface"), 1);
        const ParamExchange event = adapter->LastCommand("DataAvail_Event");
        EXPECT_EQ(DrvIntParam(event, "IP_EventOnAvailableValues"), 1);
        EXPECT_EQ(DrvIntParam(event, "CP_GetTCEventPtr"), 1);

        const ParamExchange open = adapter->OpenParams();
        EXPECT_EQ(DrvStrParam(open, "IP_Interface"), "TCP/IP");
        EXPECT_EQ(DrvStrParam(open, "IP_RemoteAddr"), "10.1.2.3");
        EXPECT_EQ(DrvIntParam(open, "IP_AutomaticMode"), 0);
        const ParamExchange::Entry* timeout = open.FindParameter("IP_ConnectTimeout", ParamExchange::DOUBLE);
        EXPECT_EQ(timeout != nullptr, c.timeoutSent);
        if (timeout) {
            EXPECT_DOUBLE_EQ(timeout->GetDouble(), c.connectTimeout);
        }

        // The addresses are compared: the driver must hand out the adapter's own event, since a
        // copy would not be signalled when data arrives. The adapter in turn must point back to
        // this driver.
        EXPECT_EQ(driver.GetDataAvailEvent(), &adapter->DataEvent());
        EXPECT_EQ(adapter->m_QJ8662EthDrv.load(), &driver);
        // A second open keeps the object.
        EXPECT_TRUE(driver.OpenDevice(params));
        // The created count is used because a replaced object would still leave just one alive.
        EXPECT_EQ(FakeEthAdapters::CreatedCount(), 1);
    }
}

TEST(EthDrvOpen, FailuresReportCannotOpenAndLeaveNoAdapterObject)
{
    // There are two ways to plant a fault. script sets the state of the factory before the open,
    // and onCreate works on the adapter itself, which does not exist until OpenDevice makes it.
    struct Case {
        const char* name;
        std::function<void()> script;
        std::function<void(FakeEthAdapter&)> onCreate;
        std::string text;
    };
    const Case cases[] = {
        {"no adapter object", [] { FakeEthAdapters::SetCreateFails(true); }, nullptr,
         "-2 (ERR_CANNOT_OPEN): QJ8662_EthDrv::OpenDevice, Cannot create instance of EthAdapterQJ8662"},
        {"adapter unreachable", [] { FakeEthAdapters::SetUnreachable("192.168.0.99"); }, nullptr,
         "-2 (ERR_CANNOT_OPEN): QJ8662_EthDrv::OpenDevice, EthAdapterQJ8662::Open failed: -2 (ERR_CANNOT_OPEN): "
         "HWTCPIP::OpenInterface, Cannot connect to 192.168.0.99 (Connection refused)"},
        {"event refused", [] {},
         [](FakeEthAdapter& a) { a.FailCommand("DataAvail_Event", ERR_SENSOR_ANSWER_ERROR, "no events here"); },
         "-2 (ERR_CANNOT_OPEN): QJ8662_EthDrv::OpenDevice, DataAvail_Event failed: -16 (ERR_SENSOR_ANSWER_ERROR): "
         "EthAdapterQJ8662::SensorCommand, no events here"},
        {"no event answer", [] {}, [](FakeEthAdapter& a) { a.SetEventAnswer(false, false); }, "IA_DataAvailEvent"},
        {"null event", [] {}, [](FakeEthAdapter& a) { a.SetEventAnswer(true, true); },
         "IA_DataAvailEvent is a null pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEthAdapters::Scope fakes(c.onCreate);
        c.script();
        XJLogFileList logs;
        QJ8662_EthDrv driver(logs);
        ParamExchange params = OpenParams("192.168.0.99");
        EXPECT_FALSE(driver.OpenDevice(params));
        // The caller sees ERR_CANNOT_OPEN whatever the cause. The cause stays in the text: a
        // refused event still shows its own -16 behind the -2.
        EXPECT_EQ(driver.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
        // A substring search is enough here, as the last two cases give only the part of the
        // message that tells them apart.
        EXPECT_NE(DrvText(driver.m_ErrorMsg).find(c.text), std::string::npos) << DrvText(driver.m_ErrorMsg);
        EXPECT_FALSE(driver.HasAdapter());
        // The event cases fail after the adapter object was created, so this shows that the driver
        // deletes it on the way out. The event pointer must go with it, since it belongs to the
        // deleted object.
        EXPECT_EQ(FakeEthAdapters::LiveCount(), 0);
        EXPECT_EQ(driver.GetDataAvailEvent(), nullptr);
        // An object that was opened is closed before it goes.
        EXPECT_EQ(FakeEthAdapters::DeletedOpenCount(), 0);
        // Nothing to read from and nothing to command.
        driver.ReadData();
        EXPECT_FALSE(driver.TunnelCmd(0, XJBinaryBuffer("x", 1)));
        EXPECT_EQ(driver.GetInfo(), "");
    }
}

TEST(EthDrvOpen, MissingAddressIsRefusedBeforeAnyAdapterObject)
{
    FakeEthAdapters::Scope fakes;
    XJLogFileList logs;
    QJ8662_EthDrv driver(logs);
    ParamExchange params;
    params.SetParameter("CP_ConnectTimeout", 200000.0, true);
    EXPECT_FALSE(driver.OpenDevice(params));
    EXPECT_TRUE(driver.m_ErrorMsg.HasError());
    // The created count is checked, not the live count: an object that was made and deleted again
    // would also leave zero alive.
    EXPECT_EQ(FakeEthAdapters::CreatedCount(), 0);
}

TEST(EthDrvOpen, ClosingClosesAndDeletesTheAdapterObjectEvenWhenItsCloseFails)
{
    FakeEthAdapters::Scope fakes([](FakeEthAdapter& a) { a.FailCommand("Close", ERR_HW_COMMUNICATION, "link down"); });
    XJLogFileList logs;
    LogCapture capture(logs);
    auto driver = std::make_unique<QJ8662_EthDrv>(logs);
    ParamExchange params = OpenParams("10.0.0.1");
    ASSERT_TRUE(driver->OpenDevice(params));
    ASSERT_EQ(FakeEthAdapters::LiveCount(), 1);
    // Destroying the driver is what closes the adapter. The driver's own error message is gone
    // afterwards, so the failed close can only be found in the log.
    driver.reset();
    EXPECT_EQ(FakeEthAdapters::LiveCount(), 0);
    EXPECT_TRUE(
        capture.Contains("EthAdapterQJ8662::Close failed: -7 (ERR_HW_COMMUNICATION): ZKSensor::Close, link down"));
}

// ---------------------------------------------------------------------------
// Data words

TEST_F(EthDrvTest, SensorChannelGivesOneBytePerWordWithTheReceiveTime)
{
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    // Only the low byte is data on a sensor channel. 0x0141 gives 0x41, and the 1 in bits 8 to 10
    // is not delivered.
    Read({0x0141, 0x0042, 0x0043}, 1234.5);
    double time = 0.0;
    EXPECT_EQ(Received(0, &time), "\x41\x42\x43");
    EXPECT_DOUBLE_EQ(time, 1234.5);
    // The bytes were taken: nothing a second time, and nothing after the pass.
    EXPECT_EQ(Received(0), "");
    driver->ReadDataDone();
    EXPECT_EQ(driver->GetOutputSize(0), 0u);
}

// Bits 14 and 15 hold the type, bits 11 to 13 the sub-channel. Types 0 and 1 lead to channels 0 to
// 7, and type 2 leads to channel 8 for sub-channel 0 only. For example 0x7FFF is type 1 with
// sub-channel 7 and lands in channel 7, while 0x8800 is type 2 with sub-channel 1 and is dropped.
TEST_F(EthDrvTest, WordsGoToTheChannelOfTheirTypeAndSubChannel)
{
    struct Case {
        uint16 word;
        int channel;  // -1: dropped
    };
    const Case cases[] = {
        {0x0000, 0},  {0x0141, 0},  {0x0842, 1}, {0x3800, 7},  // type 0
        {0x4800, 1},  {0x7FFF, 7},                             // type 1
        {0x8000, 8},  {0x80FF, 8},                             // type 2, sub-channel 0
        {0x8800, -1}, {0xB800, -1},                            // type 2, other sub-channels
        {0xC000, -1}, {0xFFFF, -1},                            // type 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Read({c.word});
        for (int ch = 0; ch < QJ8662_EthDrv::kChannelCount; ++ch) {
            // Looking at all channels, not just the expected one, also catches a word that lands
            // in two places. No channel was set up here, so words are counted whatever the mode.
            EXPECT_EQ(driver->GetOutputSize(ch), ch == c.channel ? 1u : 0u) << "channel " << ch;
        }
        // Ends the pass so that the word of this case is not counted again in the next one.
        driver->ReadDataDone();
    }
}

TEST_F(EthDrvTest, EncoderAndInputChannelsDeliverWholeWordsUntilTheEndOfThePass)
{
    struct Case {
        int channel;
        int mode;
        std::vector<uint16> words;
        std::string bytes;
    };
    // Whole words come out low byte first: 0x1812 becomes 0x12 0x18. Type bits stay in the data,
    // so 0x5834, which is type 1 for the same channel 3, gives 0x34 0x58.
    const Case cases[] = {
        {3, QJ8662_EthDrv::kModeEncoder, {0x1812, 0x5834}, std::string("\x12\x18\x34\x58", 4)},
        {8, QJ8662_EthDrv::kModeInput, {0x8001, 0x80F0}, std::string("\x01\x80\xF0\x80", 4)},
        {5, QJ8662_EthDrv::kModeUnused, {0x2801}, std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        driver->SetupChannel(c.channel, c.mode);
        Read(c.words, 77.0);
        double time = 0.0;
        EXPECT_EQ(Received(c.channel, &time), c.bytes);
        if (!c.bytes.empty()) {
            EXPECT_DOUBLE_EQ(time, 77.0);
            // The words stay for the pass.
            EXPECT_EQ(Received(c.channel), c.bytes);
        }
        driver->ReadDataDone();
        EXPECT_EQ(Received(c.channel), "");
    }
    // Channel numbers just outside 0 to 8 give an empty result instead of reaching past the
    // channels.
    EXPECT_EQ(Received(-1), "");
    EXPECT_EQ(Received(9), "");
}

TEST_F(EthDrvTest, WordsReadByAnotherThreadDuringThePassWaitForTheNextOne)
{
    // The adapter object's clear moves the waiting words into the channels
    // from the caller's thread, possibly between the read thread's hand-over
    // and the end of its pass: the end of the pass must not drop them.
    driver->SetupChannel(5, QJ8662_EthDrv::kModeEncoder);
    driver->SetupChannel(2, QJ8662_EthDrv::kModeSensor);
    Read({0x2810, 0x2911, 0x1041});
    EXPECT_EQ(Received(5), "\x10\x28\x11\x29");
    EXPECT_EQ(Received(2), "A");

    // These words arrive after the hand-over of the first three but before the end of that pass,
    // as if another thread had read them. ReadDataDone may drop only what was handed over, here
    // 0x2810 and 0x2911 of channel 5.
    Read({0x2A12, 0x2B13, 0x1042});
    driver->ReadDataDone();

    // Nothing new was pushed, so what comes out now can only be the words that waited since the
    // last Read.
    driver->ReadData();
    EXPECT_EQ(Received(5), "\x12\x2A\x13\x2B");
    EXPECT_EQ(Received(2), "B");
    driver->ReadDataDone();
    EXPECT_EQ(driver->GetOutputSize(5), 0u);
    EXPECT_EQ(driver->GetOutputSize(2), 0u);

    // A clear inside the pass takes the handed-over words with it; what
    // comes after the clear is kept.
    Read({0x2814});
    EXPECT_EQ(Received(5), "\x14\x28");
    // The clear must also forget that one word was handed over. Otherwise ReadDataDone would still
    // remove one word and drop 0x2915, which has taken the place of the cleared 0x2814.
    driver->ClearData(5);
    Read({0x2915});
    driver->ReadDataDone();
    EXPECT_EQ(Received(5), "\x15\x29");
}

TEST_F(EthDrvTest, WordsThatFitNoChannelCountAsSynchronisationErrorsOfTheChannelsInUse)
{
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    driver->SetupChannel(8, QJ8662_EthDrv::kModeInput);
    // Three words fit no channel: 0x8800 is type 2 with sub-channel 1, and 0xC123 and 0xF800 are
    // type 3. They name no channel that could be blamed, so the count goes to channels 0 and 8
    // alike, which are both in use.
    Read({0x0041, 0x8800, 0xC123, 0x0042, 0xF800});
    EXPECT_EQ(Received(0), "AB");
    int32 lost = -1;
    int32 sync = -1;
    driver->GetAsyncError(0, lost, sync);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(sync, 3);
    // Reading channel 0 cleared only its own count, so channel 8 still reports all three.
    driver->GetAsyncError(8, lost, sync);
    EXPECT_EQ(sync, 3);
    // A channel out of use hears nothing; a read clears the count.
    driver->GetAsyncError(1, lost, sync);
    EXPECT_EQ(sync, 0);
    driver->GetAsyncError(0, lost, sync);
    EXPECT_EQ(sync, 0);
    // Reset clears it too.
    Read({0xC000});
    driver->ClearData(0);
    driver->GetAsyncError(0, lost, sync);
    EXPECT_EQ(sync, 0);
    driver->GetAsyncError(8, lost, sync);
    EXPECT_EQ(sync, 1);
}

TEST_F(EthDrvTest, AnOddByteWaitsForItsPartnerAndNothingIsReadWithoutTheEvent)
{
    driver->SetupChannel(2, QJ8662_EthDrv::kModeSensor);
    // Bytes arrive low byte first, so 0x41 0x10 is the word 0x1041 for channel 2. The lone 0x42 is
    // half a word and has to stay in the adapter until 0x10 completes it to 0x1042.
    adapter->PushBytes(std::string("\x41\x10\x42", 3), 5.0);
    driver->ReadData();
    EXPECT_EQ(Received(2), "A");
    driver->ReadDataDone();
    EXPECT_EQ(adapter->PendingBytes(), 1u);
    // The event was consumed: a pass without a signal moves nothing.
    driver->ReadData();
    EXPECT_EQ(adapter->PendingBytes(), 1u);
    adapter->PushBytes(std::string("\x10", 1), 6.0);
    driver->ReadData();
    EXPECT_EQ(Received(2), "B");
}

TEST_F(EthDrvTest, ClearDataEmptiesOneOrAllChannels)
{
    driver->SetupChannel(1, QJ8662_EthDrv::kModeSensor);
    driver->SetupChannel(4, QJ8662_EthDrv::kModeEncoder);
    Read({0x0801, 0x2002});
    // Channel 4 alone is emptied first, and the word 0x0801 in channel 1 must survive that. The
    // value -1 then stands for all channels.
    driver->ClearData(4);
    EXPECT_EQ(driver->GetOutputSize(1), 1u);
    EXPECT_EQ(driver->GetOutputSize(4), 0u);
    driver->ClearData(-1);
    EXPECT_EQ(driver->GetOutputSize(1), 0u);
    EXPECT_EQ(Received(1), "");
}

// ---------------------------------------------------------------------------
// Adapter commands

TEST_F(EthDrvTest, CtrlDAQSendsTheChannelModeUnlessTheAdapterModeIsKept)
{
    // Channel 2 is the adapter's third, hence Set_ChannelMode3. The adapter keeps this mode, which
    // lets the check further down succeed and turn on keeping.
    driver->SetupChannel(2, QJ8662_EthDrv::kModeSensor);
    driver->CtrlDAQ(2);
    const ParamExchange sent = adapter->LastCommand("Set_ChannelMode3");
    EXPECT_EQ(DrvIntParam(sent, "SP_ChannelMode3"), 2);
    EXPECT_EQ(adapter->ChannelMode(2), 2);

    ASSERT_TRUE(driver->CheckChannelMode(2, true));
    // Counted after CheckChannelMode, because that call asks the adapter with a command of its
    // own.
    const int before = int(adapter->Commands().size());
    // The driver's mode now differs from the adapter's. Since the adapter's mode is kept, CtrlDAQ
    // must send nothing and the adapter stays at 2.
    driver->SetupChannel(2, QJ8662_EthDrv::kModeUnused);
    driver->CtrlDAQ(2);
    EXPECT_EQ(int(adapter->Commands().size()), before);
    EXPECT_EQ(adapter->ChannelMode(2), 2);
    // Channel 8 and channels beyond have no adapter mode to send.
    driver->CtrlDAQ(8);
    driver->CtrlDAQ(-1);
    EXPECT_EQ(int(adapter->Commands().size()), before);
}

TEST_F(EthDrvTest, ARefusedChannelModeLandsInTheDriverError)
{
    adapter->FailCommand("Set_ChannelMode1", ERR_SENSOR_ANSWER_ERROR, "mode busy");
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    driver->CtrlDAQ(0);
    // The driver error does not name the command that failed; the log line does, so both are
    // checked.
    EXPECT_EQ(DrvText(driver->m_ErrorMsg), "-16 (ERR_SENSOR_ANSWER_ERROR): EthAdapterQJ8662::SensorCommand, mode busy");
    EXPECT_TRUE(capture->Contains("EthAdapterQJ8662::SensorCommand (Set_ChannelMode1) failed: -16"));
}

TEST_F(EthDrvTest, CheckChannelModeComparesWithTheAdapterOnlyWhenTheModeIsKept)
{
    driver->SetupChannel(1, QJ8662_EthDrv::kModeSensor);
    // Not kept: the adapter is not asked.
    const int before = adapter->CommandCount("Get_DrvSetting");
    // Without keeping, a valid channel passes without a question to the adapter, and the keep flag
    // is off afterwards.
    EXPECT_TRUE(driver->CheckChannelMode(1, false));
    EXPECT_EQ(adapter->CommandCount("Get_DrvSetting"), before);
    EXPECT_FALSE(driver->GetKeepChannelMode(1));

    struct Case {
        const char* name;
        int32 reported;  // -1: not reported
        bool fail;
        bool result;
    };
    for (const Case& c : {Case{"same mode", 2, false, true}, Case{"other mode", 1, false, false},
                          Case{"no answer", -1, false, false}, Case{"command refused", 2, true, false}}) {
        SCOPED_TRACE(c.name);
        // Turns keeping off again, so that a flag left on by the case before cannot pass for a
        // result of this one.
        driver->CheckChannelMode(1, false);
        adapter->ClearFailures();
        adapter->SetReportedMode(1, c.reported);
        // The refused command has a reported mode of 2, which would match. The expected false
        // therefore shows that a failed command counts as a mismatch whatever value is reported.
        if (c.fail) {
            adapter->FailCommand("Get_DrvSetting", ERR_HW_COMMUNICATION, "no answer");
        }
        EXPECT_EQ(driver->CheckChannelMode(1, true), c.result);
        EXPECT_EQ(driver->GetKeepChannelMode(1), c.result);
    }
    // Channels outside the valid range are refused even without keeping, where a valid one would
    // pass unasked.
    EXPECT_FALSE(driver->CheckChannelMode(9, false));
    EXPECT_FALSE(driver->CheckChannelMode(-1, false));
}

TEST_F(EthDrvTest, BaudRateIsStoredOnlyWhenTheAdapterTakesIt)
{
    EXPECT_TRUE(driver->SetBaudrate(4, 115200));
    EXPECT_EQ(DrvIntParam(adapter->LastCommand("Set_Baudrate5"), "SP_SensorBaudrate5"), 115200);
    EXPECT_EQ(driver->GetBaudrate(4), 115200);

    adapter->FailCommand("Set_Baudrate5", ERR_WRONG_PARAMETER, "rate not supported");
    // A refused rate must leave the stored one alone, so that GetBaudrate keeps telling what the
    // adapter really runs at.
    EXPECT_FALSE(driver->SetBaudrate(4, 33));
    EXPECT_EQ(driver->GetBaudrate(4), 115200);
    EXPECT_TRUE(capture->Contains("EthAdapterQJ8662::SensorCommand (Set_Baudrate5 33) failed: -18"));
    EXPECT_EQ(driver->m_ErrorMsg.GetErrorCode(), ERR_WRONG_PARAMETER);
    // Channel 8 is the input channel and has no baud rate to set.
    EXPECT_FALSE(driver->SetBaudrate(8, 9600));
}

TEST_F(EthDrvTest, GetInfoReturnsTheAnswerOrTheFailure)
{
    adapter->SetInfo("QJ8662/ETH Rev 3, firmware 1.2");
    EXPECT_EQ(driver->GetInfo(), "QJ8662/ETH Rev 3, firmware 1.2");
    adapter->FailCommand("Get_Info", ERR_TIMEOUT_READING_FROM_SENSOR, "no answer");
    // The failure text comes back through the same string as the answer, so a caller that only
    // shows the text needs no second path for errors.
    EXPECT_EQ(driver->GetInfo(), "EthAdapterQJ8662::SensorCommand (Get_Info) failed: -8 "
                                 "(ERR_TIMEOUT_READING_FROM_SENSOR): EthAdapterQJ8662::SensorCommand, no answer");
}

TEST_F(EthDrvTest, TunnelCmdSendsTheBytesUnchangedToTheNumberedChannel)
{
    // The zero byte in the middle and the byte above 0x7F are there to show that the command is
    // not cut or converted as text. The length of 4 has to be given, or the string would end after
    // 0x2B.
    const std::string bytes("\x2B\x00\x80\x0D", 4);
    EXPECT_TRUE(driver->TunnelCmd(6, XJBinaryBuffer(bytes.data(), int(bytes.size()))));
    EXPECT_EQ(DrvStrParam(adapter->LastCommand("SensorCommand7"), "SP_Command7"), bytes);
    adapter->FailCommand("SensorCommand7", ERR_HW_COMMUNICATION, "line down");
    EXPECT_FALSE(driver->TunnelCmd(6, XJBinaryBuffer("x", 1)));
    // Channel 8 has no sensor command, so this is refused although no failure was set for it.
    EXPECT_FALSE(driver->TunnelCmd(8, XJBinaryBuffer("x", 1)));
}

TEST_F(EthDrvTest, OnlyTheGenericCommandKeepsTheInternalAnswerTimeout)
{
    for (const char* command : {"Cmd_Generic", "Set_Timer1", "Get_Info"}) {
        SCOPED_TRACE(command);
        ParamExchange params{XJStringA(command)};
        params.SetParameter("CP_InternalSensorAnswerTimeout", 250.0, true);
        params.SetParameter("SP_CmdStr", XJStringA("VER"), true);
        EXPECT_TRUE(driver->QJ8662_EthCmd(params));
        const bool kept = std::string(command) == "Cmd_Generic";
        // The driver must take the timeout out for commands other than Cmd_Generic but pass the
        // remaining parameters on, which the SP_CmdStr check below confirms.
        EXPECT_EQ(adapter->LastCommand(command).FindParameter("CP_InternalSensorAnswerTimeout") != nullptr, kept);
        EXPECT_EQ(DrvStrParam(adapter->LastCommand(command), "SP_CmdStr"), "VER");
        // The answers come back in the caller's container.
        EXPECT_NE(DrvStrParam(params, "SA_CompleteAnswer"), "<none>");
    }
    adapter->FailCommand("Set_Timer1", ERR_WRONG_PARAMETER, "bad timer");
    ParamExchange params(XJStringA("Set_Timer1"));
    EXPECT_FALSE(driver->QJ8662_EthCmd(params));
}

TEST_F(EthDrvTest, CheckErrorHandsOnTheAdapterObjectsErrors)
{
    ErrorMsg err;
    err.m_DuplicateMode = ERRMSG_APPEND;
    // With no error pending the caller's message must stay empty, so CheckError can be called at
    // regular times without raising anything.
    driver->CheckError(err);
    EXPECT_FALSE(err.HasError());
    adapter->RaiseAsyncError(ERR_OVERFLOW, "Ringbuffer overflow: 12 bytes.");
    driver->CheckError(err);
    EXPECT_EQ(DrvText(err), "-23 (ERR_OVERFLOW): EthAdapterQJ8662::CollectErrors, Ringbuffer overflow: 12 bytes.");
    // Taken once.
    err.Clear();
    // The error was taken from the adapter by the call before, so one fault is reported once and
    // not on every check.
    driver->CheckError(err);
    EXPECT_FALSE(err.HasError());
}

TEST_F(EthDrvTest, LatchSourceRatesComeFromTheAdapterObject)
{
    adapter->SetTimer(2, 500.0, 0.5);
    adapter->SetTimer(3, 800.0, 1.0);
    driver->SetupChannel(1, QJ8662_EthDrv::kModeEncoder);
    driver->CtrlDAQ(1);
    driver->SetDatarate(2, 1250.0);
    struct Case {
        int32 source;
        double rate;
    };
    // Sources 2 and 3 give the timers of the same number, and source 6 gives the 1250.0 set for
    // channel 2. Timer 3 has 1.0 as its last argument and yields 0.0 in spite of its 800.0. A
    // result of -1.0 means that no rate is known, which is not the same as a rate of 0.0.
    for (const Case& c : {Case{2, 500.0}, Case{3, 0.0}, Case{6, 1250.0}, Case{7, -1.0}, Case{0, -1.0}, Case{9, -1.0}}) {
        SCOPED_TRACE(c.source);
        adapter->SetLatchSource(1, c.source);
        EXPECT_DOUBLE_EQ(driver->GetDatarateOfLatchSrc(1), c.rate);
    }
    // Channel 8 has a latch source setting of its own, apart from those of the encoder channels,
    // but looks up the same timers.
    adapter->SetDigitalInLatchSource(2);
    EXPECT_DOUBLE_EQ(driver->GetDatarateOfLatchSrc(8), 500.0);
    adapter->SetDigitalInLatchSource(0);
    EXPECT_DOUBLE_EQ(driver->GetDatarateOfLatchSrc(8), -1.0);
    EXPECT_DOUBLE_EQ(driver->GetDatarateOfLatchSrc(9), -1.0);
    // A channel that is not an encoder has no latch source.
    adapter->SetLatchSource(0, 2);
    EXPECT_DOUBLE_EQ(driver->GetDatarateOfLatchSrc(0), -1.0);
}

TEST_F(EthDrvTest, LogFilesReachTheAdapterObject)
{
    XJLogFileList other;
    driver->AddDrvLogFile(other, false);
    // The value returns to 0 after the removal, so it is the balance of added and removed files
    // and not a count of calls.
    EXPECT_EQ(adapter->LogFileChanges(), 1);
    driver->RemoveDrvLogFile(other);
    EXPECT_EQ(adapter->LogFileChanges(), 0);
}

// ---------------------------------------------------------------------------
// Synchronisation

TEST_F(EthDrvTest, SyncMasterWiringRules)
{
    struct Step {
        int ch;
        int master;
        bool result;
    };
    // The steps run in order on one driver, and later results depend on the wiring left by earlier
    // ones. For example {0, 4} is refused only because 1 and 2 already follow 0. A refused step
    // must leave the wiring as it was.
    const Step steps[] = {
        {1, 0, true},    // 1 follows 0
        {2, 0, true},    // 2 follows 0 as well
        {3, 1, false},   // 1 follows a master itself
        {0, 4, false},   // 0 is a master already
        {4, 4, false},   // not itself
        {8, 0, false},   // the input channel never follows
        {4, 8, true},    // but may lead
        {4, 9, false},   // no channel 9
        {-1, 0, false},  //
        {2, -1, true},   // 2 leaves
        {8, -1, true},   // leaving is allowed for every channel
        {9, -1, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.ch << " -> " << s.master);
        EXPECT_EQ(driver->SetSyncMasterChannel(s.ch, s.master), s.result);
    }
    // Left over are 1 following 0 and 4 following 8. Masters count as synchronised too, which is
    // why 0 is true, and 2 is false because it has left its group.
    EXPECT_TRUE(driver->IsSynchronized(0));
    EXPECT_TRUE(driver->IsSynchronized(1));
    EXPECT_FALSE(driver->IsSynchronized(2));
    EXPECT_TRUE(driver->IsSynchronized(4));
    EXPECT_FALSE(driver->IsSynchronized(8));  // sensor channels only
}

TEST_F(EthDrvTest, MasterAndSlaveFramesAreHandedOverTogether)
{
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    driver->SetupChannel(1, QJ8662_EthDrv::kModeSensor);
    driver->SetDatarate(0, 2000.0);
    ASSERT_TRUE(driver->SetSyncMasterChannel(1, 0));
    // A slave reports the data rate of its master. The master follows nobody and gets -1.0,
    // although it has a rate itself.
    EXPECT_DOUBLE_EQ(driver->GetSyncMasterDatarate(1), 2000.0);
    EXPECT_DOUBLE_EQ(driver->GetSyncMasterDatarate(0), -1.0);

    // A frame starts with bits 8..10 clear; the master's second frame start
    // completes its first frame, the slave's follows later.
    Read({0x0010, 0x0111, 0x0020}, 10.0);
    // The master's first frame is complete, but the slave has sent nothing yet, so the frame is
    // held back. The end of the pass must not drop it.
    EXPECT_EQ(Received(0), "");
    driver->ReadDataDone();
    // 0x0840 starts the slave's second frame and so completes 0x30 0x31. Now both channels have a
    // whole frame and both go out; 0x20 and 0x40 stay behind as the start of the next pair.
    Read({0x0830, 0x0931, 0x0840}, 20.0);
    double masterTime = 0.0;
    double slaveTime = 0.0;
    EXPECT_EQ(Received(0, &masterTime), "\x10\x11");
    EXPECT_EQ(Received(1, &slaveTime), "\x30\x31");
    // The master's bytes were received at 10.0 but carry 20.0, the time of the read that completed
    // the pair, so both halves have one time.
    EXPECT_DOUBLE_EQ(masterTime, 20.0);
    EXPECT_DOUBLE_EQ(slaveTime, 20.0);
    driver->ReadDataDone();

    // A command on the slave bypasses the group.
    driver->SetSyncBypass(1, true);
    // 0x0950 does not start a frame and nothing completes one after it, yet it comes out at once.
    // The 0x40 that was waiting for its group does not come with it.
    Read({0x0950}, 30.0);
    EXPECT_EQ(Received(1), "\x50");
}

// The words of sensor channel ch for one tick: two bytes, tick and channel
// in each.
std::vector<uint16> TickFrame(int tick, int ch)
{
    // Tick 2 of channel 1 gives the byte 0x24 and the words 0x0824 and 0x0925. Bit 8 in the second
    // word keeps it from looking like a frame start. The bytes stay distinct and within 8 bits for
    // ticks up to 15 and channels up to 3.
    const uint16 byte = uint16(tick * 16 + ch * 4);
    return {uint16(ch << 11 | byte), uint16(ch << 11 | 0x100 | (byte + 1))};
}

// Both ends are included: ticks 3 to 4 of channel 1 give 0x34 0x35 0x44 0x45, the low bytes of the
// words that TickFrame makes.
std::string TickBytes(int firstTick, int lastTick, int ch)
{
    std::string bytes;
    for (int t = firstTick; t <= lastTick; ++t) {
        bytes += char(t * 16 + ch * 4);
        bytes += char(t * 16 + ch * 4 + 1);
    }
    return bytes;
}

// The adapter sends the channels of a tick in channel order, and a read pass
// may end inside a tick: channels emptied together start again at one tick.
TEST_F(EthDrvTest, ChannelsClearedTogetherStartAtOneTick)
{
    for (const bool synchronised : {true, false}) {
        SCOPED_TRACE(synchronised ? "master channel 0 with two slaves" : "independent channels");
        for (int ch = 0; ch < 3; ++ch) {
            driver->SetupChannel(ch, QJ8662_EthDrv::kModeSensor);
        }
        if (synchronised) {
            ASSERT_TRUE(driver->SetSyncMasterChannel(1, 0));
            ASSERT_TRUE(driver->SetSyncMasterChannel(2, 0));
        }
        std::vector<uint16> words;
        for (int ch = 0; ch < 3; ++ch) {
            const std::vector<uint16> f = TickFrame(1, ch);
            words.insert(words.end(), f.begin(), f.end());
        }
        // The first read ends inside tick 2, with channel 0 served and channels 1 and 2 still to
        // come.
        const std::vector<uint16> lead = TickFrame(2, 0);
        words.insert(words.end(), lead.begin(), lead.end());
        Read(words);
        driver->ReadDataDone();

        // Emptied after channel 0's part of tick 2: tick 2 is gone for all.
        driver->ClearChannels({0, 1, 2});
        words.clear();
        // The rest of tick 2 arrives after the clear and must be thrown away. If it were kept,
        // channels 1 and 2 would start at tick 2 but channel 0 at tick 3, and they would stay one
        // tick apart.
        for (int ch = 1; ch < 3; ++ch) {
            const std::vector<uint16> f = TickFrame(2, ch);
            words.insert(words.end(), f.begin(), f.end());
        }
        for (int tick = 3; tick <= 5; ++tick) {
            for (int ch = 0; ch < 3; ++ch) {
                const std::vector<uint16> f = TickFrame(tick, ch);
                words.insert(words.end(), f.begin(), f.end());
            }
        }
        Read(words);
        // Synchronised, a frame goes out once the next one starts on every
        // channel; independent channels pass every byte at once.
        const int last = synchronised ? 4 : 5;
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(Received(ch), TickBytes(3, last, ch)) << "channel " << ch;
        }
        driver->ReadDataDone();
        for (int ch = 0; ch < 3; ++ch) {
            // Undoes wiring and modes, so that the run with independent channels does not start
            // with the groups and held frames of the first run.
            driver->SetSyncMasterChannel(ch, -1);
            driver->SetupChannel(ch, QJ8662_EthDrv::kModeUnused);
        }
    }

    // A silent lowest channel: the others start together where the channel
    // order starts again.
    for (int ch = 0; ch < 3; ++ch) {
        driver->SetupChannel(ch, QJ8662_EthDrv::kModeSensor);
    }
    driver->ClearChannels({0, 1, 2});
    // Channel 2 comes first with its part of tick 2. The step from channel 2 back to channel 1
    // marks the new tick, so that first frame is dropped and both channels start at tick 3,
    // without waiting for the silent channel 0.
    std::vector<uint16> words = TickFrame(2, 2);
    for (int tick = 3; tick <= 4; ++tick) {
        for (int ch = 1; ch < 3; ++ch) {
            const std::vector<uint16> f = TickFrame(tick, ch);
            words.insert(words.end(), f.begin(), f.end());
        }
    }
    Read(words);
    EXPECT_EQ(Received(0), "");
    EXPECT_EQ(Received(1), TickBytes(3, 4, 1));
    EXPECT_EQ(Received(2), TickBytes(3, 4, 2));
}

TEST_F(EthDrvTest, AChannelGoingOutOfUseLetsItsSlavesGo)
{
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    driver->SetupChannel(1, QJ8662_EthDrv::kModeSensor);
    ASSERT_TRUE(driver->SetSyncMasterChannel(1, 0));
    ASSERT_TRUE(driver->IsSynchronized(1));

    // Taking the master out of use must break up the group by itself; the slave is not told
    // separately.
    driver->SetupChannel(0, QJ8662_EthDrv::kModeUnused);
    EXPECT_FALSE(driver->IsSynchronized(1));
    EXPECT_FALSE(driver->IsSynchronized(0));
    EXPECT_DOUBLE_EQ(driver->GetSyncMasterDatarate(1), -1.0);
    // The former slave's bytes pass at once instead of waiting for a master
    // that sends nothing any more.
    Read({0x0830, 0x0931});
    EXPECT_EQ(Received(1), "\x30\x31");
    // And the channel may become a master itself.
    driver->SetupChannel(2, QJ8662_EthDrv::kModeSensor);
    // A channel that still follows another is refused as a master, so success here shows that the
    // old link of channel 1 is really gone.
    EXPECT_TRUE(driver->SetSyncMasterChannel(2, 1));
}

TEST_F(EthDrvTest, ARepeatedSlaveFrameIsCounted)
{
    driver->SetupChannel(0, QJ8662_EthDrv::kModeSensor);
    driver->SetupChannel(1, QJ8662_EthDrv::kModeSensor);
    ASSERT_TRUE(driver->SetSyncMasterChannel(1, 0));
    // One frame each, handed over together.
    Read({0x0010, 0x0830, 0x0020, 0x0840});
    EXPECT_EQ(Received(0), "\x10");
    EXPECT_EQ(Received(1), "\x30");
    driver->ReadDataDone();
    // The master runs two frames ahead: the slave repeats its last frame.
    Read({0x0030, 0x0040});
    // The start 0x40 completes the master's frame 0x30, so 0x20 and 0x30 are ready while the
    // slave's 0x40 is still open. Only the older master frame goes out, paired with the slave's
    // last frame 0x30 once more.
    EXPECT_EQ(Received(0), "\x20");
    EXPECT_EQ(Received(1), "\x30");
    int32 lost = 0;
    int32 sync = 0;
    int32 repeated = 0;
    // The fourth argument is optional, and other tests leave it out. Reading clears this count
    // just as it clears the synchronisation errors.
    driver->GetAsyncError(1, lost, sync, &repeated);
    EXPECT_EQ(repeated, 1);
    driver->GetAsyncError(1, lost, sync, &repeated);
    EXPECT_EQ(repeated, 0);
}
