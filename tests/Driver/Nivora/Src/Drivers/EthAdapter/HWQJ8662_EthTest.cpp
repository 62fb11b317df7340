/*
 * Drives the Ethernet hardware interface, the shared driver and its manager against the scripted
 * adapter. EthSensor bundles a fake sensor with a real interface and repeats the call sequence of
 * the sensor core. Tests open one or more of these on an address, script or feed the adapter
 * behind it, and check stored bytes, error texts, recorded commands and the number of living
 * drivers. Received data arrives through the driver's read thread, so such checks wait for a
 * condition instead of looking once. An adapter pointer stays valid only while some interface
 * keeps its driver alive.
 */
#include "Src/Interfaces/HWQJ8662_Eth.h"

#include "FakeEthAdapter.h"
#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// An ordinary sensor, as opposed to kAdapterType, which makes the interface act for the adapter
// itself. The type decides which channel numbers are accepted and where commands go.
constexpr int32 kSensorType = 1;
constexpr int32 kAdapterType = EthAdapterDevice::kSensorType;

HWQJ8662_Eth::QJ8662_EthDrvManager& Manager()
{
    return HWQJ8662_Eth::QJ8662_EthDrvManager::Instance();
}

std::string Text(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

int32 IntParam(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    // The -999 stands for a missing parameter, so a comparison fails with a readable number
    // instead of following a null pointer.
    return e ? e->GetInt() : -999;
}

std::string StrParam(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
    // Copied by length to keep zero bytes. The marker text keeps a missing parameter apart from an
    // empty one.
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : std::string("<none>");
}

// Words of a sensor channel: the byte, bits 8..10 set on all but a frame's
// first word.
std::vector<uint16> SensorWords(int ch, const std::string& bytes, bool frameStart = true)
{
    // The channel sits above bit 10 and the data in the low byte. Channel 1 with "xy" gives 0x0878
    // and 0x0979; with frameStart false the first word would be 0x0978, a continuation.
    std::vector<uint16> words;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint16 position = (i == 0 && frameStart) ? 0 : 0x0100;
        words.push_back(uint16((ch << 11) | position | uint8(bytes[i])));
    }
    return words;
}

// A sensor (or the adapter's own device object) with its interface,
// opened and commanded the way the sensor core does it.
struct EthSensor {
    // The sensor must exist first, as the interface is built from its pointer and log list. The
    // initialisers run in the order the members are declared, so that order has to be kept.
    explicit EthSensor(int32 type = kSensorType)
        : sensorObject(std::make_unique<FakeSensor>(type)),
          ifaceObject(std::make_unique<HWQJ8662_Eth>(sensorObject.get(), sensorObject->Logs())),
          sensor(*sensorObject),
          iface(*ifaceObject)
    {
        sensor.SetCommandInterface(&iface);
    }
    // Closes while both objects still exist. It also runs for a sensor that was never opened or
    // was closed by the test, so Close has to tolerate both.
    ~EthSensor() { iface.Close(); }

    int Open(const char* address, int32 channel, const std::function<void(ParamExchange&)>& extra = nullptr)
    {
        ParamExchange params;
        params.SetParameter("IP_RemoteAddr", XJStringA(address), true);
        params.SetParameter("IP_ChannelNumber", int32_t(channel), true);
        params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
        params.SetParameter("CP_ThreadPriority", int32_t(0), true);
        // Applied last, so a test can add parameters or override the defaults above.
        if (extra) {
            extra(params);
        }
        return sensor.OpenHWInterface(params, &iface);
    }

    // The sensor's error text after a failed call, then cleared.
    std::string Error()
    {
        XJStringA text;
        sensor.GetError(text);
        return text.c_str();
    }

    // One command exchange: the first failure, else ReadAnswerDone's result.
    // With an answer, waits for it before the answer read ends.
    int Command(const std::string& bytes, const std::string& answer = std::string())
    {
        // Marks the exchange on the sensor for its whole length; the matching call with false is
        // reached on failure too, because this method has a single exit.
        sensor.ExchangeSensorCommand(true);
        ParamExchange params(XJStringA("Send_Bytes"));
        params.SetParameter("SP_CmdStr", XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
        int result = iface.PrepareSending(params);
        if (result == 0) {
            result = iface.SendCmdToSensor(params);
            // Told about the send's result even when it failed, but skipped when the preparation
            // was refused.
            iface.SendDone(params, result);
        }
        if (result == 0 && !answer.empty()) {
            // Compares just the tail, since earlier data may already be stored. A timeout is not
            // reported here; it shows up when the caller checks the stored bytes.
            WaitUntil([&] {
                const std::string stored = sensor.StoredBytes();
                return stored.size() >= answer.size() &&
                       stored.compare(stored.size() - answer.size(), answer.size(), answer) == 0;
            });
        }
        if (result == 0) {
            result = iface.ReadAnswerDone();
        }
        // Moves a real error to the sensor, where Error() finds it. A warning is left in the
        // interface, so a test can still collect it with CheckHWErrorAsync.
        if (result != 0 && result != ERR_WARNING) {
            iface.TakeHWError(sensor.SensorError());
        }
        sensor.ExchangeSensorCommand(false);
        return result;
    }

    // An adapter command of the adapter's own device object.
    int AdapterCommand(ParamExchange& params)
    {
        // Shorter than Command: there is no preparation and no SendDone, and an error stays in the
        // interface until the test calls TakeHWError.
        int result = iface.SendCmdToSensor(params);
        if (result == 0) {
            result = iface.ReadAnswerDone();
        }
        return result;
    }

    // On the heap: their locks then never share an address with a later
    // stack object, which would confuse the thread sanitizer.
    std::unique_ptr<FakeSensor> sensorObject;
    // Declared after the sensor, so it is destroyed first and does not outlive the sensor it
    // points to.
    std::unique_ptr<HWQJ8662_Eth> ifaceObject;
    FakeSensor& sensor;
    HWQJ8662_Eth& iface;
};

class EthInterfaceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The test body's local sensors are gone by now, so a driver still registered means an
        // interface failed to release its use of it.
        EXPECT_TRUE(WaitUntil([] { return Manager().DriverCount() == 0; }));
    }

    // Constructed before the test body and destroyed after TearDown, so the fake factory stays
    // installed until the drivers have gone.
    FakeEthAdapters::Scope fakes;
};

}  // namespace

TEST_F(EthInterfaceTest, SensorOnAnAdapterChannelReceivesItsBytes)
{
    EthSensor s;
    // The streamed Error() is evaluated only if the assertion fails, so a passing open does not
    // clear the sensor's error.
    ASSERT_EQ(s.Open("10.0.0.7", 0), 0) << s.Error();
    FakeEthAdapter* adapter = FakeEthAdapters::Find("10.0.0.7");
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(s.iface.IsOpen());
    EXPECT_STREQ(s.iface.GetInterfaceName(), "QJ8662_ETH");
    // The adapter channel is a sensor channel now.
    EXPECT_EQ(adapter->ChannelMode(0), QJ8662_EthDrv::kModeSensor);
    EXPECT_EQ(adapter->CommandCount("Get_Info"), 1);

    // All three words have channel 0 in their upper bits; their low bytes are 0x41, 0x42 and 0x43.
    adapter->PushWords({0x0141, 0x0042, 0x0043}, 4711.0);
    ASSERT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "\x41\x42\x43"; })) << s.sensor.StoredBytes();
    EXPECT_DOUBLE_EQ(s.sensor.Blocks().back().receiveTime, 4711.0);
    EXPECT_EQ(s.sensor.Blocks().back().source, &s.iface);
    // Other channels' words stay away.
    adapter->PushWords(SensorWords(1, "xyz"), 1.0);
    // Pushed after the foreign words on purpose: once "D" has arrived directly behind "ABC", the
    // "xyz" of channel 1 must have been passed over.
    adapter->PushWords({0x0044}, 2.0);
    ASSERT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "ABCD"; })) << s.sensor.StoredBytes();
}

TEST_F(EthInterfaceTest, KeptChannelModeThatDoesNotMatchRefusesTheOpenAndLeavesTheAdapterAlone)
{
    // Replaces just the hook; the fixture's Scope still restores the original factory. The hook is
    // needed because the mode is queried during the open, before the test can reach the adapter.
    FakeEthAdapters::Install([](FakeEthAdapter& a) { a.SetReportedMode(0, QJ8662_EthDrv::kModeEncoder); });
    {
        EthSensor s;
        EXPECT_EQ(
            s.Open("10.0.0.8", 0, [](ParamExchange& p) { p.SetParameter("IP_KeepChannelMode", int32_t(1), true); }),
            ERR_WRONG_PARAMETER);
        EXPECT_EQ(s.Error(), "-18 (ERR_WRONG_PARAMETER): HWQJ8662_Eth::OpenInterface, IP_KeepChannelMode is set and "
                             "channel mode does not match");
        EXPECT_FALSE(s.iface.IsOpen());
        EXPECT_EQ(s.iface.GetDriver(), nullptr);
        // Checked without waiting: a refused open has to release driver and adapter before it
        // returns.
        EXPECT_EQ(Manager().DriverCount(), 0);
        EXPECT_EQ(FakeEthAdapters::LiveCount(), 0);
    }
    // With the adapter in the sensor mode the kept mode is used as it is.
    FakeEthAdapters::Install([](FakeEthAdapter& a) { a.SetReportedMode(0, QJ8662_EthDrv::kModeSensor); });
    // Keeps the adapter object beyond the sensor's close.
    EthSensor device(kAdapterType);
    // Opened with channel -1, so it shares the driver without claiming channel 0. Without it the
    // adapter would be deleted by the Close below and the pointer would dangle.
    ASSERT_EQ(device.Open("10.0.0.8", -1), 0);
    EthSensor s;
    ASSERT_EQ(s.Open("10.0.0.8", 0, [](ParamExchange& p) { p.SetParameter("IP_KeepChannelMode", int32_t(1), true); }),
              0)
        << s.Error();
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    // "Set_ChannelMode1" belongs to channel 0. Zero commands here and after the close show that a
    // kept mode is neither set nor reset.
    EXPECT_EQ(adapter->CommandCount("Set_ChannelMode1"), 0);
    EXPECT_EQ(s.iface.Close(), 0);
    EXPECT_EQ(adapter->CommandCount("Set_ChannelMode1"), 0);
}

TEST_F(EthInterfaceTest, UnreachableAdapterFailsTheOpenEveryTime)
{
    FakeEthAdapters::SetUnreachable("10.9.9.9");
    EthSensor s;
    // The second round shows that the first refusal left no half-open driver behind that a later
    // open would pick up.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(s.Open("10.9.9.9", 3), ERR_CANNOT_OPEN);
        // The driver wraps the adapter's own message, so code and location appear twice: first the
        // driver's, then those of the failed connect.
        EXPECT_EQ(s.Error(),
                  "-2 (ERR_CANNOT_OPEN): QJ8662_EthDrv::OpenDevice, EthAdapterQJ8662::Open failed: -2 "
                  "(ERR_CANNOT_OPEN): HWTCPIP::OpenInterface, Cannot connect to 10.9.9.9 (Connection refused)");
        EXPECT_FALSE(s.iface.IsOpen());
        EXPECT_EQ(Manager().DriverCount(), 0);
        EXPECT_EQ(FakeEthAdapters::LiveCount(), 0);
        // The refused fake never became open, so deleting it must not count as dropping an open
        // adapter.
        EXPECT_EQ(FakeEthAdapters::DeletedOpenCount(), 0);
    }
    // The calls of an interface that is not open are refused, not crashed.
    EXPECT_EQ(s.Command("x"), ERR_NOT_OPEN);
    EXPECT_EQ(s.Error(), "-3 (ERR_NOT_OPEN): HWQJ8662_Eth::SendCmdToSensor");
    EXPECT_EQ(s.iface.GetBaudrate(), 0);
    EXPECT_DOUBLE_EQ(s.iface.GetSynchronizedDatarate(), -1.0);
    EXPECT_EQ(s.iface.Close(), 0);

    // The other way an open can fail: there is no adapter object at all. The code is the same and
    // only the text tells the two apart.
    FakeEthAdapters::SetCreateFails(true);
    EXPECT_EQ(s.Open("10.0.0.1", 3), ERR_CANNOT_OPEN);
    EXPECT_EQ(s.Error(), "-2 (ERR_CANNOT_OPEN): QJ8662_EthDrv::OpenDevice, Cannot create instance of EthAdapterQJ8662");
}

TEST_F(EthInterfaceTest, ChannelNumbersBySensorAndAdapterObject)
{
    struct Case {
        int32 type;
        int32 channel;
        int result;
        int32 mode;  // the driver's channel mode after the open
    };
    // Sensors may use channels 0..7. The adapter object may also use 8, or -1 for no channel. The
    // mode in the refused rows is not looked at.
    const Case cases[] = {
        {kSensorType, 0, 0, QJ8662_EthDrv::kModeSensor},
        {kSensorType, 7, 0, QJ8662_EthDrv::kModeSensor},
        {kSensorType, 8, ERR_WRONG_PARAMETER, 0},
        {kSensorType, -1, ERR_WRONG_PARAMETER, 0},
        {kAdapterType, 5, 0, QJ8662_EthDrv::kModeEncoder},
        {kAdapterType, 8, 0, QJ8662_EthDrv::kModeInput},
        {kAdapterType, -1, 0, 0},
        {kAdapterType, 9, ERR_WRONG_PARAMETER, 0},
    };
    // Keeps the driver and its adapter object through the cases.
    EthSensor keeper(kAdapterType);
    ASSERT_EQ(keeper.Open("10.0.1.1", -1), 0);
    QJ8662_EthDrv* driver = keeper.iface.GetDriver();
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", channel " << c.channel);
        EthSensor s(c.type);
        ASSERT_EQ(s.Open("10.0.1.1", c.channel), c.result) << s.Error();
        if (c.result != 0) {
            // One user is the keeper alone, so the refused open gave back its share of the driver.
            EXPECT_EQ(Manager().UserCount(driver), 1);
            continue;
        }
        EXPECT_EQ(s.iface.GetDriver(), driver);
        if (c.channel >= 0) {
            EXPECT_EQ(driver->GetChannelMode(c.channel), c.mode);
        }
        // Only channels 0..7 have an adapter channel mode.
        const std::string command = "Set_ChannelMode" + std::to_string(c.channel + 1);
        // An exact count works because no channel from 0 to 7 is opened twice in the table and the
        // check precedes the Close, which sends the command again to set mode 0. For channel -1
        // the name becomes "Set_ChannelMode0", which is not sent.
        EXPECT_EQ(adapter->CommandCount(command), c.channel >= 0 && c.channel <= 7 ? 1 : 0);
        if (c.channel >= 0 && c.channel <= 7) {
            EXPECT_EQ(adapter->ChannelMode(c.channel), c.mode);
        }
        EXPECT_EQ(s.iface.Close(), 0);
        if (c.channel >= 0 && c.channel <= 7) {
            EXPECT_EQ(adapter->ChannelMode(c.channel), 0);
        }
        // Channel -1 has no entry of its own, so channel 0 is checked instead to show it was left
        // untouched.
        EXPECT_EQ(driver->GetChannelMode(c.channel < 0 ? 0 : c.channel), 0);
        EXPECT_EQ(FakeEthAdapters::CreatedCount(), 1);
    }
}

TEST_F(EthInterfaceTest, ConnectTimeoutAsIntegerOrDoubleGoesOnAsTheSameNumber)
{
    struct Case {
        const char* name;
        std::function<void(ParamExchange&)> set;
        bool sent;
    };
    // Both number types must reach the adapter as a double. An absent timeout and -1 are
    // equivalent: neither is passed on.
    const Case cases[] = {
        {"integer", [](ParamExchange& p) { p.SetParameter("IP_ConnectTimeout", int32_t(5000), true); }, true},
        {"double", [](ParamExchange& p) { p.SetParameter("IP_ConnectTimeout", 5000.0, true); }, true},
        {"none", [](ParamExchange&) {}, false},
        {"minus one", [](ParamExchange& p) { p.SetParameter("IP_ConnectTimeout", int32_t(-1), true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EthSensor s;
        ASSERT_EQ(s.Open("10.0.2.2", 1, c.set), 0) << s.Error();
        // Taken while the sensor is still open; its adapter is deleted at the end of the round.
        const ParamExchange open = FakeEthAdapters::Last()->OpenParams();
        const ParamExchange::Entry* timeout = open.FindParameter("IP_ConnectTimeout", ParamExchange::DOUBLE);
        ASSERT_EQ(timeout != nullptr, c.sent);
        if (timeout) {
            EXPECT_DOUBLE_EQ(timeout->GetDouble(), 5000.0);
        }
    }
    EthSensor s;
    EXPECT_EQ(s.Open("10.0.2.2", 1, [](ParamExchange& p) { p.SetParameter("IP_ConnectTimeout", 100001.0, true); }),
              ERR_WRONG_PARAMETER);
    // Four rounds made four adapters. The count does not reach five because the excessive timeout
    // is refused before an adapter is created.
    EXPECT_EQ(FakeEthAdapters::CreatedCount(), 4);
}

TEST_F(EthInterfaceTest, SensorCommandOnASynchronisedChannelEndsWithTheSyncLostWarning)
{
    EthSensor master;
    EthSensor slave;
    // The control case: same adapter and driver, but outside the group, so its command must end
    // without a warning.
    EthSensor alone;
    ASSERT_EQ(master.Open("10.0.3.3", 0), 0) << master.Error();
    ASSERT_EQ(
        slave.Open("10.0.3.3", 1, [](ParamExchange& p) { p.SetParameter("IP_SyncMasterChannel", int32_t(0), true); }),
        0)
        << slave.Error();
    ASSERT_EQ(alone.Open("10.0.3.3", 2), 0) << alone.Error();
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    // The answer comes while the command runs, past the group.
    adapter->SetSensorResponder([](FakeEthAdapter& a, int ch, const std::string& bytes) {
        // Runs on the thread that sends the command. The words are marked as continuations, so the
        // answer does not look like the start of a data frame.
        a.PushWords(SensorWords(ch, "re:" + bytes, false), 9.0);
    });

    const std::string expected =
        "-26 (ERR_WARNING): HWQJ8662_Eth::ReadAnswerDone, Driver synchronization was lost because of sensor "
        "command. Call Clear_Buffer (SP_AllDevices= 1) for new synchronization.";
    // Covers both roles, as a command on either side of the group must give the warning.
    for (EthSensor* s : {&slave, &master}) {
        EXPECT_EQ(s->Command("DAT", "re:DAT"), ERR_WARNING);
        ErrorMsg out;
        // Command leaves a warning in the interface, so its full text can be read here.
        EXPECT_EQ(s->iface.CheckHWErrorAsync(out), ERR_WARNING);
        EXPECT_EQ(Text(out), expected);
    }
    // The command number is the channel plus one, so the slave on channel 1 uses SensorCommand2
    // and SP_Command2.
    EXPECT_EQ(StrParam(adapter->LastCommand("SensorCommand2"), "SP_Command2"), "DAT");
    EXPECT_EQ(slave.sensor.StoredBytes(), "re:DAT");
    EXPECT_EQ(master.sensor.StoredBytes(), "re:DAT");

    EXPECT_EQ(alone.Command("VER", "re:VER"), 0);
    ErrorMsg out;
    EXPECT_EQ(alone.iface.CheckHWErrorAsync(out), 0);
    EXPECT_EQ(StrParam(adapter->LastCommand("SensorCommand3"), "SP_Command3"), "VER");
}

TEST_F(EthInterfaceTest, AFailedTunnelledCommandIsReportedAndLeavesTheGroupIntact)
{
    EthSensor master;
    EthSensor slave;
    ASSERT_EQ(master.Open("10.0.3.4", 0), 0);
    ASSERT_EQ(
        slave.Open("10.0.3.4", 1, [](ParamExchange& p) { p.SetParameter("IP_SyncMasterChannel", int32_t(0), true); }),
        0);
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    // "SensorCommand2" is the slave's channel 1.
    adapter->FailCommand("SensorCommand2", ERR_HW_COMMUNICATION, "channel 2 does not answer");
    EXPECT_EQ(slave.Command("DAT"), ERR_HW_COMMUNICATION);
    EXPECT_EQ(slave.Error(), "-7 (ERR_HW_COMMUNICATION): EthAdapterQJ8662::SensorCommand, channel 2 does not answer");
    // The channel is back in its group: a frame of the slave waits for the master's.
    adapter->PushWords(SensorWords(1, "ab"), 1.0);
    // Starting a new frame is what completes the one before it. The "c" ends the slave's "ab" and
    // the "B" ends the master's "A", while "c" and "B" stay held back. A slave outside the group
    // would have received "abc".
    adapter->PushWords(SensorWords(1, "c"), 2.0);
    adapter->PushWords(SensorWords(0, "A"), 3.0);
    adapter->PushWords(SensorWords(0, "B"), 4.0);
    ASSERT_TRUE(WaitUntil([&] { return master.sensor.StoredBytes() == "A"; })) << master.sensor.StoredBytes();
    ASSERT_TRUE(WaitUntil([&] { return slave.sensor.StoredBytes() == "ab"; })) << slave.sensor.StoredBytes();
}

TEST_F(EthInterfaceTest, AdapterObjectCommandsGoToTheAdapterObject)
{
    EthSensor sensor;
    EthSensor device(kAdapterType);
    ASSERT_EQ(sensor.Open("10.0.4.4", 0), 0);
    ASSERT_EQ(
        device.Open("10.0.4.4", -1, [](ParamExchange& p) { p.SetParameter("CP_ShowTimeouts", int32_t(1), true); }), 0)
        << device.Error();
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    // A setting given at the open is passed on through Use_Defaults.
    EXPECT_EQ(IntParam(adapter->LastCommand("Use_Defaults"), "CP_ShowTimeouts"), 1);
    // The two use different channel numbers; sharing the adapter is what counts.
    EXPECT_TRUE(device.iface.UsesSameDevice(&sensor.iface));

    struct Case {
        const char* command;
        bool keepsTimeout;
    };
    // The internal answer timeout is meant for the interface. It is stripped from an ordinary
    // command such as Set_Trigger but passed through with Cmd_Generic.
    for (const Case& c : {Case{"Cmd_Generic", true}, Case{"Set_Trigger", false}}) {
        SCOPED_TRACE(c.command);
        ParamExchange params{XJStringA(c.command)};
        params.SetParameter("CP_InternalSensorAnswerTimeout", 500.0, true);
        EXPECT_EQ(device.AdapterCommand(params), 0);
        EXPECT_EQ(adapter->LastCommand(c.command).FindParameter("CP_InternalSensorAnswerTimeout") != nullptr,
                  c.keepsTimeout);
        // The adapter's answer comes back in the caller's own container.
        EXPECT_EQ(StrParam(params, "SA_CompleteAnswer"), "done");
    }

    adapter->FailCommand("Set_Trigger", ERR_SENSOR_ANSWER_ERROR, "trigger source 9 unknown");
    ParamExchange refused(XJStringA("Set_Trigger"));
    // Calls the send step directly, because the refusal comes from there and no answer read should
    // follow.
    EXPECT_EQ(device.iface.SendCmdToSensor(refused), ERR_SENSOR_ANSWER_ERROR);
    ErrorMsg taken;
    device.iface.TakeHWError(taken);
    EXPECT_EQ(Text(taken), "-16 (ERR_SENSOR_ANSWER_ERROR): EthAdapterQJ8662::SensorCommand, trigger source 9 unknown");
}

TEST_F(EthInterfaceTest, SetSyncMasterOfTheAdapterObject)
{
    EthSensor device(kAdapterType);
    ASSERT_EQ(device.Open("10.0.5.5", 8), 0) << device.Error();
    QJ8662_EthDrv* driver = device.iface.GetDriver();
    struct Case {
        int32 channel;
        int32 master;
        int result;
        const char* text;
    };
    // The order matters, as each accepted row changes the group for the next. Pairing 2 with 0
    // makes 0 a master, which is why 0 may not follow 4 afterwards; the last row releases 2 again.
    // Channel 8 may be a master but not the synchronised channel.
    const Case cases[] = {
        {2, 2, ERR_WRONG_PARAMETER,
         "HWQJ8662_Eth::DriverSyncPossible, This channel cannot be synchronized with itself!"},
        {2, 0, 0, ""},
        {3, 8, 0, ""},
        {0, 4, ERR_WRONG_PARAMETER,
         "HWQJ8662_Eth::SetupSyncMaster, This channel is already a synchronization master channel for another channel "
         "or the specified master channel has already another synchronization master channel!"},
        {2, 9, ERR_WRONG_PARAMETER, "SP_SyncMasterChannel"},
        {8, 0, ERR_WRONG_PARAMETER, "SP_SensorChannel"},
        {2, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " -> " << c.master);
        ParamExchange params(XJStringA("Set_SyncMaster"));
        params.SetParameter("SP_SensorChannel", int32_t(c.channel), true);
        params.SetParameter("SP_SyncMasterChannel", int32_t(c.master), true);
        EXPECT_EQ(device.AdapterCommand(params), c.result);
        // Fetched after each row, so an error cannot be mistaken for the next row's result.
        ErrorMsg taken;
        device.iface.TakeHWError(taken);
        EXPECT_NE(Text(taken).find(c.text), std::string::npos) << Text(taken);
        if (c.result == 0) {
            EXPECT_EQ(StrParam(params, "SA_CompleteAnswer"), "");
        }
    }
    // Only the pairing of 3 with 8 is left after the table has run.
    EXPECT_FALSE(driver->IsSynchronized(2));
    EXPECT_TRUE(driver->IsSynchronized(3));
    // Nothing of it went to the adapter.
    EXPECT_EQ(FakeEthAdapters::Last()->CommandCount("Set_SyncMaster"), 0);
}

TEST_F(EthInterfaceTest, InterfacesOfOneAdapterShareOneDriverAndOneAdapterObject)
{
    // Held by pointer so that the test can end these two in a chosen order while the others stay
    // alive.
    auto first = std::make_unique<EthSensor>();
    auto second = std::make_unique<EthSensor>();
    EthSensor elsewhere;
    EthSensor duplicate;
    ASSERT_EQ(first->Open("10.0.6.6", 0), 0);
    ASSERT_EQ(second->Open("10.0.6.6", 4), 0);
    ASSERT_EQ(elsewhere.Open("10.0.6.7", 0), 0);
    EXPECT_EQ(Manager().DriverCount(), 2);
    EXPECT_EQ(FakeEthAdapters::LiveCount(), 2);
    EXPECT_TRUE(first->iface.UsesSameDevice(&second->iface));
    EXPECT_FALSE(first->iface.UsesSameDevice(&elsewhere.iface));
    EXPECT_FALSE(first->iface.UsesSameDevice(nullptr));

    EXPECT_EQ(duplicate.Open("10.0.6.6", 4), ERR_CANNOT_OPEN);
    EXPECT_NE(duplicate.Error().find("Specified channel/sensor (4) of device already in use!"), std::string::npos);
    // The refused open took nothing from the channel's owner.
    FakeEthAdapter* adapter = FakeEthAdapters::Find("10.0.6.6");
    // Cleaning up after the refused open must not reset the mode, since the channel belongs to the
    // second sensor.
    EXPECT_EQ(adapter->ChannelMode(4), QJ8662_EthDrv::kModeSensor);
    adapter->PushWords(SensorWords(4, "ok"), 1.0);
    EXPECT_TRUE(WaitUntil([&] { return second->sensor.StoredBytes() == "ok"; }));

    // The driver still has a user, so its adapter stays and just channel 0 goes back to mode 0.
    first.reset();
    EXPECT_EQ(FakeEthAdapters::LiveCount(), 2);
    EXPECT_EQ(adapter->ChannelMode(0), 0);
    // The last user of this address is gone and the adapter is deleted with it. The adapter
    // pointer must not be used from here on, so the check goes through Find.
    second.reset();
    EXPECT_EQ(FakeEthAdapters::LiveCount(), 1);
    EXPECT_EQ(FakeEthAdapters::Find("10.0.6.6"), nullptr);
}

TEST_F(EthInterfaceTest, BaudRateOfASensorChannel)
{
    EthSensor s;
    ASSERT_EQ(s.Open("10.0.7.7", 5, [](ParamExchange& p) { p.SetParameter("IP_Baudrate", int32_t(921600), true); }), 0)
        << s.Error();
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    EXPECT_EQ(adapter->Baudrate(5), 921600);
    EXPECT_EQ(s.iface.GetBaudrate(), 921600);

    ParamExchange same;
    same.SetParameter("IP_Baudrate", int32_t(921600), true);
    EXPECT_FALSE(s.iface.ParametersChanged(same));
    ParamExchange other;
    other.SetParameter("IP_Baudrate", int32_t(115200), true);
    EXPECT_TRUE(s.iface.ParametersChanged(other));
    // The same container carries the request in and the old settings out: the IP_ value is
    // applied, the IO_ values describe the state before it.
    EXPECT_EQ(s.iface.ApplyHWParams(other), 0);
    EXPECT_EQ(StrParam(other, "IO_RemoteAddr"), "10.0.7.7");
    EXPECT_EQ(IntParam(other, "IO_ChannelNumber"), 5);
    EXPECT_EQ(IntParam(other, "IO_Baudrate"), 921600);  // the rate before the change
    EXPECT_EQ(s.iface.GetBaudrate(), 115200);

    // A rate the adapter refuses is an error, and the old rate stays.
    adapter->FailCommand("Set_Baudrate6", ERR_WRONG_PARAMETER, "baud rate not supported");
    ParamExchange refused;
    refused.SetParameter("IP_Baudrate", int32_t(19200), true);
    EXPECT_EQ(s.iface.ApplyHWParams(refused), ERR_WRONG_PARAMETER);
    ErrorMsg taken;
    s.iface.TakeHWError(taken);
    EXPECT_EQ(Text(taken), "-18 (ERR_WRONG_PARAMETER): EthAdapterQJ8662::SensorCommand, baud rate not supported");
    // The interface may take over a new rate only after the adapter has accepted it.
    EXPECT_EQ(s.iface.GetBaudrate(), 115200);

    ParamExchange outOfRange;
    outOfRange.SetParameter("IP_Baudrate", int32_t(300), true);
    EXPECT_EQ(s.iface.ApplyHWParams(outOfRange), ERR_WRONG_PARAMETER);
    s.iface.TakeHWError(taken);

    // The adapter object has no baud rate of its own.
    EthSensor device(kAdapterType);
    ASSERT_EQ(device.Open("10.0.7.7", -1), 0);
    ParamExchange applied;
    applied.SetParameter("IP_Baudrate", int32_t(9600), true);
    // The requested 9600 is neither seen as a change nor applied, and the call still succeeds.
    EXPECT_FALSE(device.iface.ParametersChanged(applied));
    EXPECT_EQ(device.iface.ApplyHWParams(applied), 0);
    EXPECT_EQ(applied.FindParameter("IO_Baudrate"), nullptr);
    EXPECT_EQ(device.iface.GetBaudrate(), 0);
}

TEST_F(EthInterfaceTest, RefusedChannelModeFailsTheOpen)
{
    // Channel 2 uses command number 3. The failure has to be scripted in the hook because the mode
    // is set during the open itself.
    FakeEthAdapters::Install(
        [](FakeEthAdapter& a) { a.FailCommand("Set_ChannelMode3", ERR_HW_COMMUNICATION, "busy"); });
    EthSensor s;
    EXPECT_EQ(s.Open("10.0.8.8", 2), ERR_HW_COMMUNICATION);
    EXPECT_EQ(s.Error(), "-7 (ERR_HW_COMMUNICATION): EthAdapterQJ8662::SensorCommand, busy");
    EXPECT_EQ(Manager().DriverCount(), 0);
    // The next open is not handed the old error.
    FakeEthAdapters::Install();
    // The same sensor object is used again, so an error left over from the refused open would show
    // up here. The driver was released, so this open gets a new adapter without the scripted
    // failure.
    EXPECT_EQ(s.Open("10.0.8.8", 2), 0) << s.Error();
}

TEST_F(EthInterfaceTest, AsynchronousConditionsReachTheSensor)
{
    EthSensor s;
    ASSERT_EQ(s.Open("10.0.9.9", 6), 0);
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    // Two words that belong to no channel.
    adapter->PushWords({0x8800, 0xC000}, 1.0);
    // A marker behind the stray words: once "k" is stored, the driver has already handled them and
    // the error can be checked at once.
    adapter->PushWords(SensorWords(6, "k"), 2.0);
    ASSERT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "k"; }));
    ErrorMsg out;
    EXPECT_EQ(s.iface.CheckHWErrorAsync(out), ERR_HW_COMMUNICATION);
    EXPECT_EQ(Text(out), "-7 (ERR_HW_COMMUNICATION): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH had channel "
                         "synchronization error! 2 bytes could not be assigned to a channel.");
    // Reading the condition resets it, so the same stray words are not reported twice.
    ErrorMsg again;
    EXPECT_EQ(s.iface.CheckHWErrorAsync(again), 0);

    // The adapter object's own errors come with the read thread.
    adapter->RaiseAsyncError(ERR_OVERFLOW, "Ringbuffer overflow: 64 bytes.");
    EXPECT_TRUE(WaitUntil([&] { return s.sensor.AsyncError().HasError(); }));
    EXPECT_EQ(Text(s.sensor.AsyncError()),
              "-23 (ERR_OVERFLOW): EthAdapterQJ8662::CollectErrors, Ringbuffer overflow: 64 bytes.");
}

TEST_F(EthInterfaceTest, DataRatesOfSynchronisedAndLatchedChannels)
{
    EthSensor master;
    EthSensor slave;
    EthSensor encoder(kAdapterType);
    ASSERT_EQ(master.Open("10.0.10.10", 0), 0);
    ASSERT_EQ(
        slave.Open("10.0.10.10", 1, [](ParamExchange& p) { p.SetParameter("IP_SyncMasterChannel", int32_t(0), true); }),
        0);
    ASSERT_EQ(encoder.Open("10.0.10.10", 7), 0);
    FakeEthAdapter* adapter = FakeEthAdapters::Last();

    // A synchronised channel takes its rate from its master, which has none yet.
    EXPECT_DOUBLE_EQ(slave.iface.GetSynchronizedDatarate(), -1.0);
    master.iface.SetDatarate(1500.0);
    EXPECT_DOUBLE_EQ(slave.iface.GetSynchronizedDatarate(), 1500.0);
    // The master follows no other channel, so it has no synchronised rate even though its own rate
    // is set.
    EXPECT_DOUBLE_EQ(master.iface.GetSynchronizedDatarate(), -1.0);
    // The encoder latched by sensor channel 0 runs at its rate.
    adapter->SetLatchSource(7, 4);
    EXPECT_DOUBLE_EQ(encoder.iface.GetSynchronizedDatarate(), 1500.0);
    // The ratio must be neither 0 nor 1, otherwise the timer reports 0.0 instead of 250.
    adapter->SetTimer(1, 250.0, 0.25);
    adapter->SetLatchSource(7, 1);
    EXPECT_DOUBLE_EQ(encoder.iface.GetSynchronizedDatarate(), 250.0);
    // The encoder's words reach the adapter object as whole words.
    adapter->PushWords({0x3812, 0x3834}, 3.0);
    EXPECT_TRUE(WaitUntil([&] { return encoder.sensor.StoredBytes() == std::string("\x12\x38\x34\x38", 4); }));
}

TEST_F(EthInterfaceTest, ClearingBuffersWhileDataFlowsLosesNothingAfterTheLastClear)
{
    EthSensor s;
    ASSERT_EQ(s.Open("10.0.11.11", 3), 0);
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    std::atomic<bool> stop{false};
    // Pushes without pause, so the clears below meet data in different stages of its way through
    // the driver.
    std::thread producer([&] {
        while (!stop.load()) {
            adapter->PushWords(SensorWords(3, "0123456789"), 1.0);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(s.iface.ClearBuffers(true, true), 0);
    }
    stop.store(true);
    // Joined before the last clear, so "end" is the only data pushed after it.
    producer.join();
    EXPECT_EQ(s.iface.ClearBuffers(true, true), 0);
    // Waits until the driver has taken the producer's leftover bytes from the adapter, so they are
    // not read together with the words below.
    ASSERT_TRUE(WaitUntil([&] { return adapter->PendingBytes() == 0; }));
    adapter->PushWords(SensorWords(3, "end"), 2.0);
    // A block handed out before the last clear may still be on its way:
    // wait for the words pushed after it, not for any next block.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string stored = s.sensor.StoredBytes();
        return stored.size() >= 3 && stored.compare(stored.size() - 3, 3, "end") == 0;
    }));
}

TEST_F(EthInterfaceTest, RewiringTheGroupWhileDataFlows)
{
    EthSensor master;
    EthSensor slave;
    EthSensor device(kAdapterType);
    ASSERT_EQ(master.Open("10.0.12.12", 0), 0);
    ASSERT_EQ(slave.Open("10.0.12.12", 1), 0);
    ASSERT_EQ(device.Open("10.0.12.12", -1), 0);
    FakeEthAdapter* adapter = FakeEthAdapters::Last();
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        while (!stop.load()) {
            std::vector<uint16> words = SensorWords(0, "AB");
            const std::vector<uint16> slaveWords = SensorWords(1, "ab");
            // Both channels' frames go out in one push, so the driver gets master and slave data
            // together.
            words.insert(words.end(), slaveWords.begin(), slaveWords.end());
            adapter->PushWords(words, 1.0);
            std::this_thread::yield();
        }
    });
    // Goes through the adapter's device object, which can change the pairing while both sensors
    // stay open. Passing -1 dissolves the group.
    auto setMaster = [&](int32 master) {
        ParamExchange params(XJStringA("Set_SyncMaster"));
        params.SetParameter("SP_SensorChannel", int32_t(1), true);
        params.SetParameter("SP_SyncMasterChannel", master, true);
        return device.AdapterCommand(params);
    };
    for (int i = 0; i < 100; ++i) {
        // Even rounds join the slave to channel 0 and odd rounds release it. The last round is 99,
        // so the loop ends with the group dissolved.
        EXPECT_EQ(setMaster(i % 2 == 0 ? 0 : -1), 0);
        slave.iface.ClearBuffers(true, true);
    }
    stop.store(true);
    producer.join();
    // Unsynchronised again, both keep receiving.
    const int masterBlocks = master.sensor.BlockCount();
    const int slaveBlocks = slave.sensor.BlockCount();
    // A single frame without a successor is enough now; in a group it would be held back until the
    // next frame began.
    adapter->PushWords(SensorWords(0, "Z"), 2.0);
    adapter->PushWords(SensorWords(1, "z"), 2.0);
    EXPECT_TRUE(WaitUntil([&] { return master.sensor.BlockCount() > masterBlocks; }));
    EXPECT_TRUE(WaitUntil([&] { return slave.sensor.BlockCount() > slaveBlocks; }));
}
