// HWQJ8669 with fake sensors on simulated QJ8669 cards: opening, data
// through the NVLTimer, command cycles and the card's own commands.
#include "Src/Interfaces/HWQJ8669.h"

#include "Base/ParamExchange.h"
#include "CardTestSensor.h"
#include "QJ8669Sim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using CardTest::EndsWith;
using CardTest::kSensorType;
using CardTest::Text;

// A sensor object with its card interface.
struct CardSensor : CardTest::Sensor<HWQJ8669> {
    using Sensor::Sensor;

    // Passes baud 0, which leaves IP_Baudrate out, so the interface starts at its default rate.
    int OpenChannel(int32 channel, int32 syncMaster = -1) { return OpenChannelWith(channel, 0, syncMaster); }
};

class HWQJ8669Test : public ::testing::Test {
protected:
    // Two cards, instances 0 and 1, which makes instance 2 the first one missing.
    HWQJ8669Test() : sim(2) {}
    // Runs after the sensors of the test body are gone and while sim still exists; a count above 0
    // means that an interface kept its driver.
    ~HWQJ8669Test() override { EXPECT_EQ(HWQJ8669::QJ8669DrvManager::Instance().DriverCount(), 0); }

    QJ8669Sim sim;
};

TEST_F(HWQJ8669Test, MissingCardIsReportedWithTheDeviceCount)
{
    CardSensor s;
    ParamExchange params;
    params.SetParameter("IP_CardInstance", int32_t(2), true);
    params.SetParameter("IP_ChannelNumber", int32_t(0), true);
    EXPECT_EQ(s.Open(params), ERR_CANNOT_OPEN);
    EXPECT_NE(s.Error().find("QJ8669Drv::EnumDevices does not found device 2, just 2 devices found"), std::string::npos)
        << s.Error();
    EXPECT_FALSE(s.hw.IsOpen());
}

TEST_F(HWQJ8669Test, RefusedOpensLeaveNothingBehind)
{
    struct Case {
        int32 type;
        int32 channel;
        int32 ringBufferSize;
        int expected;
        const char* text;
    };
    // The size 1026 is 4 * 256 + 2, so it is even and still refused. Sensor channels run from 0 to
    // 3, which makes 4 the first number out of range.
    const Case cases[] = {
        {kSensorType, 1, 1026, ERR_WRONG_PARAMETER, "IP_RingBufferSize must be a multiple of 4"},
        {HWQJ8669::kCardSensorType, 2, 4096, ERR_WRONG_PARAMETER,
         "Only channel -1 (none) or channel 3 (encoder) is valid for device PCICard_QJ8669!"},
        {kSensorType, 4, 4096, ERR_WRONG_PARAMETER, "IP_ChannelNumber"},
        {24, 0, 4096, ERR_CANNOT_OPEN,
         "PRX4168, PRX4968 and PRX4566 are not supported by QJ8669 with FPGA version < 1.2"},
    };
    // Needed by the last case, whose sensor type is refused on version 0. The other cases fail
    // whatever the version is.
    sim.card(0).SetFpgaVersion(0);
    for (const Case& c : cases) {
        CardSensor s(c.type);
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", c.channel, true);
        params.SetParameter("IP_RingBufferSize", c.ringBufferSize, true);
        EXPECT_EQ(s.Open(params), c.expected) << c.text;
        EXPECT_NE(s.Error().find(c.text), std::string::npos) << s.Error();
        EXPECT_FALSE(s.hw.IsOpen());
        // Checked while s still exists, so the refused open has to release the driver itself.
        EXPECT_EQ(HWQJ8669::QJ8669DrvManager::Instance().DriverCount(), 0) << c.text;
    }
    // The channel a refused open asked for is free again.
    CardSensor ok;
    EXPECT_EQ(ok.OpenChannel(1), 0) << ok.Error();
}

TEST_F(HWQJ8669Test, ChannelValuesReachTheSensorThroughTheTimer)
{
    CardSensor s;
    ASSERT_EQ(s.OpenChannel(2), 0) << s.Error();
    EXPECT_STREQ(s.hw.GetInterfaceName(), "QJ8669");
    EXPECT_EQ(s.hw.GetBitsPerCharacter(), 10);
    // No rate was asked for, so this is the default.
    EXPECT_EQ(s.hw.GetBaudrate(), 687500);
    // The upper half of a word is the channel and the lower half the value. 0x0002ABCD belongs to
    // channel 2; 0x00010001 belongs to channel 1, which is not open, and must not appear.
    sim.card(0).PushWords({0x0002ABCD, 0x00010001});
    ASSERT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes().size() >= 4; }));
    // The value is stored low byte first, CD AB, followed by a two-byte marker that depends on the
    // channel: 5A A5 for channel 2, and 59 A5 for channel 1 in other tests. The exact comparison
    // would also show a stray second value.
    EXPECT_EQ(s.sensor.StoredBytes(), std::string("\xCD\xAB\x5A\xA5", 4));
    // Channel 2 is enabled on the card.
    EXPECT_EQ(sim.card(0).Register(8) & 0xF, 0x4u);
    // Close must switch off the channel's bit (1 << 2 = 0x4) before the handle is given up, as the
    // register is reached through the open device.
    s.hw.Close();
    EXPECT_EQ(sim.card(0).Register(8) & 0xF, 0u);
    EXPECT_EQ(sim.card(0).OpenHandles(), 0);
}

TEST_F(HWQJ8669Test, InterfacesOfOneCardShareTheDriverAndChannels)
{
    CardSensor a;
    CardSensor b;
    CardSensor c;
    ASSERT_EQ(a.OpenChannel(0), 0) << a.Error();
    ASSERT_EQ(b.OpenChannel(1), 0) << b.Error();
    EXPECT_EQ(c.OpenChannel(1), ERR_CANNOT_OPEN);
    EXPECT_NE(c.Error().find("already in use"), std::string::npos) << c.Error();
    EXPECT_TRUE(a.hw.UsesSameDevice(&b.hw));
    EXPECT_EQ(a.hw.GetDriver(), b.hw.GetDriver());
    // The three opens lead to one opening of the device, because interfaces on the same card share
    // one driver object.
    EXPECT_EQ(sim.OpenCalls(), 1);
    // Two users, not three: the refused c must not stay counted, or the driver would outlive a and
    // b.
    EXPECT_EQ(HWQJ8669::QJ8669DrvManager::Instance().UserCount(a.hw.GetDriver()), 2);
}

TEST_F(HWQJ8669Test, BaudRatesThatTheFirmwareDoesNotHaveAreRefused)
{
    // Version 1 has the 115200 that the message lists from firmware 1.2, but not the 1250000
    // listed from 1.3.
    sim.card(0).SetFpgaVersion(1);
    CardSensor s(8);  // may run at 115200 from firmware 1.2
    ASSERT_EQ(s.OpenChannel(0), 0) << s.Error();
    ParamExchange params;
    params.SetParameter("IP_Baudrate", int32_t(1250000), true);
    EXPECT_TRUE(s.hw.ParametersChanged(params));
    EXPECT_EQ(s.hw.ApplyHWParams(params), ERR_APPLYING_PARAMS);
    EXPECT_TRUE(EndsWith(Text(s.hw.m_HWErrorMsgMain),
                         "The baudrate 1250000 is not supported by this version of QJ8669, it can be set 625000, "
                         "687500 (or 691200), 115200 (from firmware 1.2) and 1250000 (from firmware 1.3)"))
        << Text(s.hw.m_HWErrorMsgMain);
    EXPECT_EQ(s.hw.GetBaudrate(), 687500);  // unchanged
    s.hw.ClearHWError();

    ParamExchange ok;
    ok.SetParameter("IP_Baudrate", int32_t(115200), true);
    EXPECT_EQ(s.hw.ApplyHWParams(ok), 0);
    EXPECT_EQ(ok.FindParameter("IA_Baudrate")->GetInt(), 115200);
    EXPECT_EQ(s.hw.GetBaudrate(), 115200);
}

TEST_F(HWQJ8669Test, CommandGoesOutInCommandModeAndEndsIt)
{
    CardSensor s(3);  // converted with C only: R shows command mode
    ASSERT_EQ(s.OpenChannel(1), 0) << s.Error();
    // Drops the writes made while opening, so the first entry for register 12 below comes from the
    // command.
    sim.card(0).ClearWrites();
    int done = -1;
    EXPECT_EQ(s.Command("ab", &done), 0);
    EXPECT_EQ(done, 0);
    // The channel stands in the upper half and the character in the lower: 1 << 16 | 0x61 is "a"
    // for channel 1.
    EXPECT_EQ(sim.card(0).CommandWords(), (std::vector<uint32>{0x00010061, 0x00010062}));
    // Command mode set R of channel 1 while the command ran, and cleared it after.
    const std::vector<uint32> reg12 = sim.card(0).WritesTo(12);
    ASSERT_GE(reg12.size(), 2u);
    // Bit 5 must already be set in the first write, while the last check reads the register as it
    // stands after the command.
    EXPECT_NE(reg12.front() & (1u << 5), 0u);
    EXPECT_EQ(sim.card(0).Register(12) & (1u << 5), 0u);
    EXPECT_FALSE(s.hw.GetDriver()->IsCommandMode(1));
    // The timer has to be running again once the cycle is over, or no further values would reach
    // the sensor.
    EXPECT_TRUE(s.hw.IsTimerActive());
}

TEST_F(HWQJ8669Test, LongCommandGoesOutInTwoControlCalls)
{
    CardSensor s;
    ASSERT_EQ(s.OpenChannel(3), 0) << s.Error();
    int done = -1;
    EXPECT_EQ(s.Command(std::string(5000, 'z'), &done), 0);
    // Each character takes a 4-byte word, so 5000 characters need 20000 bytes. The first call
    // carries 16384 bytes (4096 words) and the second the remaining 3616 (904 words).
    EXPECT_EQ(sim.card(0).CommandCallBytes(), (std::vector<uint32>{16384, 3616}));
}

TEST_F(HWQJ8669Test, FailedCommandWriteLeavesCommandMode)
{
    CardSensor s;
    ASSERT_EQ(s.OpenChannel(0), 0) << s.Error();
    sim.card(0).SetFailCommands(true);
    ParamExchange params;
    XJBinaryBuffer cmd;
    cmd.Assign("x", 1);
    params.SetParameter("SP_CmdStr", cmd, true);
    // SendDone is not called after this, so SendCmdToSensor must leave command mode itself when
    // the write fails. Otherwise the channel's measured values would go on being treated as answer
    // bytes.
    EXPECT_EQ(s.hw.SendCmdToSensor(params), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(
        EndsWith(Text(s.hw.m_HWErrorMsgMain), "QJ8669.sys driver too old? Version 1.0.0.1 or higher required!"));
    EXPECT_FALSE(s.hw.GetDriver()->IsCommandMode(0));
}

TEST_F(HWQJ8669Test, SensorCommandOnSynchronisedChannelWarns)
{
    CardSensor master;
    CardSensor slave;
    ASSERT_EQ(master.OpenChannel(0), 0) << master.Error();
    ASSERT_EQ(slave.OpenChannel(1, 0), 0) << slave.Error();
    EXPECT_TRUE(slave.hw.GetDriver()->IsSynchronized(1));

    int done = 0;
    // The command succeeds with 0; the lost synchronisation is reported only through
    // ReadAnswerDone and the asynchronous error.
    EXPECT_EQ(slave.Command("?", &done), 0);
    EXPECT_EQ(done, ERR_WARNING);
    ErrorMsg out;
    EXPECT_EQ(slave.hw.CheckHWErrorAsync(out), ERR_WARNING);
    EXPECT_TRUE(EndsWith(Text(out), "Driver synchronization was lost because of sensor command. Call Clear_Buffer "
                                    "(SP_AllDevices= 1) for new synchronization."))
        << Text(out);
    // The master's own commands warn too: it has a slave.
    EXPECT_EQ(master.Command("?", &done), 0);
    EXPECT_EQ(done, ERR_WARNING);
}

TEST_F(HWQJ8669Test, ClosingTheMasterFreesItsSlave)
{
    // Declared outside the block so that it outlives the master, whose destruction at the closing
    // brace must dissolve the group.
    CardSensor slave;
    {
        CardSensor master;
        ASSERT_EQ(master.OpenChannel(0), 0) << master.Error();
        ASSERT_EQ(slave.OpenChannel(1, 0), 0) << slave.Error();
    }
    EXPECT_FALSE(slave.hw.GetDriver()->IsSynchronized(1));
    int done = -1;
    EXPECT_EQ(slave.Command("?", &done), 0);
    EXPECT_EQ(done, 0);
    // A value for the slave alone. If channel 1 were still in a group, it would wait for a master
    // that no longer exists.
    sim.card(0).PushWords({0x00010005});
    // The value 0x0005 contains a zero byte, so the expected string needs its explicit length of
    // 4; it would end after the first byte without it.
    ASSERT_TRUE(WaitUntil([&] { return slave.sensor.StoredBytes() == std::string("\x05\x00\x59\xA5", 4); }))
        << slave.sensor.StoredBytes().size();
}

TEST_F(HWQJ8669Test, SlaveValuesBypassSynchronisationDuringACommand)
{
    CardSensor master;
    CardSensor slave;
    ASSERT_EQ(master.OpenChannel(0), 0) << master.Error();
    ASSERT_EQ(slave.OpenChannel(1, 0), 0) << slave.Error();
    // The steps are written out because Sensor::Command ends the cycle with ReadAnswerDone right
    // away, and the answer has to arrive before that.
    ParamExchange params;
    XJBinaryBuffer cmd;
    cmd.Assign("?", 1);
    params.SetParameter("SP_CmdStr", cmd, true);
    ASSERT_EQ(slave.hw.PrepareSending(params), 0);
    ASSERT_EQ(slave.hw.SendCmdToSensor(params), 0);
    slave.hw.SendDone(params, 0);
    sim.card(0).PushWords({0x00010021});  // the answer byte, in command mode
    // In command mode a word yields one plain byte without the channel marker, 0x21 here instead
    // of four bytes. It also arrives although the master has delivered nothing.
    ASSERT_TRUE(WaitUntil([&] { return slave.sensor.StoredBytes() == "\x21"; }));
    EXPECT_EQ(slave.hw.ReadAnswerDone(), ERR_WARNING);
}

TEST_F(HWQJ8669Test, CardObjectEncoderCommands)
{
    CardSensor card(HWQJ8669::kCardSensorType);
    // No channel is given, so the card object falls back to channel 3, the encoder.
    ParamExchange defaults;
    ASSERT_EQ(card.Open(defaults), 0) << card.Error();
    EXPECT_EQ(card.hw.GetChannelNumber(), 3);
    sim.card(0).SetLatchedCounter(4711);

    struct Case {
        const char* command;
        int result;
        const char* answer;  // null: none
    };
    // Commands of this card are text: a number, then its arguments. Blanks around the number are
    // accepted, and 65535 is the largest value command 23 takes.
    const Case cases[] = {
        {"22", 0, "22 4711"},
        {" 80 ", 0, "80 2"},
        {"33", 0, "33 0"},
        {"23 65535", 0, nullptr},
        {"23 65536", ERR_WRONG_PARAMETER, nullptr},
        {"", ERR_WRONG_PARAMETER, nullptr},
        {"abc", ERR_WRONG_PARAMETER, nullptr},
        {"99", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
    };
    for (const Case& c : cases) {
        // New parameters for each case, so an answer found below cannot be left over from the case
        // before.
        ParamExchange params;
        params.SetParameter("SP_CmdStr", XJStringA(c.command), true);
        EXPECT_EQ(card.hw.SendCmdToSensor(params), c.result) << c.command;
        const ParamExchange::Entry* answer = params.FindParameter("SA_CompleteAnswer");
        if (c.answer) {
            ASSERT_NE(answer, nullptr) << c.command;
            EXPECT_STREQ(answer->m_StringValue.c_str(), c.answer);
        } else {
            EXPECT_EQ(answer, nullptr) << c.command;
        }
        card.hw.ClearHWError();
    }
    ParamExchange empty;
    empty.SetParameter("SP_CmdStr", XJStringA(""), true);
    card.hw.SendCmdToSensor(empty);
    EXPECT_TRUE(EndsWith(Text(card.hw.m_HWErrorMsgMain), "Cannot parse encoder command!"));
    // Only the accepted value reached register 20. Had 65536 been cut to 16 bits instead of
    // refused, a 0 would follow here.
    EXPECT_EQ(sim.card(0).WritesTo(20), std::vector<uint32>{65535});
}

TEST_F(HWQJ8669Test, CardObjectSetsUpSynchronisation)
{
    CardSensor a;
    CardSensor b;
    ASSERT_EQ(a.OpenChannel(0), 0);
    ASSERT_EQ(b.OpenChannel(1), 0);
    CardSensor card(HWQJ8669::kCardSensorType);
    ParamExchange none;
    none.SetParameter("IP_ChannelNumber", int32_t(-1), true);
    ASSERT_EQ(card.Open(none), 0) << card.Error();

    ParamExchange params;
    // The arguments are slave and then master: channel 1 follows channel 0. The result is read
    // through the driver of a, which the card object shares.
    params.SetParameter("SP_CmdStr", XJStringA("25 1 0"), true);
    EXPECT_EQ(card.hw.SendCmdToSensor(params), 0);
    EXPECT_EQ(a.hw.GetDriver()->GetSyncMaster(1), 0);

    ParamExchange self;
    self.SetParameter("SP_CmdStr", XJStringA("25 2 2"), true);
    EXPECT_EQ(card.hw.SendCmdToSensor(self), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(EndsWith(Text(card.hw.m_HWErrorMsgMain), "This channel cannot be synchronized with itself!"));
    card.hw.ClearHWError();
    ParamExchange taken;
    taken.SetParameter("SP_CmdStr", XJStringA("25 0 2"), true);  // channel 0 is a master already
    EXPECT_EQ(card.hw.SendCmdToSensor(taken), ERR_WRONG_PARAMETER);
}

TEST_F(HWQJ8669Test, UseDefaultsTurnsEncoderValuesIntoTheFifo)
{
    CardSensor sensor1;
    ASSERT_EQ(sensor1.OpenChannel(1), 0);
    CardSensor card(HWQJ8669::kCardSensorType);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Use_Defaults"), true);
    params.SetParameter("IP_EncLatchSrc", int32_t(2), true);
    params.SetParameter("IP_EncCountMode", int32_t(1), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    EXPECT_EQ(params.FindParameter("IO_EncoderOnFIFO")->GetInt(), 1);
    // The three parts add up to 0x510. The comparison is exact, so no other bit of the register
    // may be set.
    EXPECT_EQ(sim.card(0).Register(16), 1u << 4 | 1u << 8 | 2u << 9);
    // The rate is set after the card object was opened, so it has to be looked up when asked for.
    // Latch source 2 leads to the sensor on channel 1.
    sensor1.hw.SetDatarate(1000.0);
    EXPECT_DOUBLE_EQ(card.hw.GetSynchronizedDatarate(), 1000.0);

    ParamExchange same;
    same.SetParameter("IP_EncLatchSrc", int32_t(2), true);
    // A parameter that is left out is no change: the count mode is missing here and the latch
    // source equals the one in use. Adding mode 3, where 1 is set, makes the difference.
    EXPECT_FALSE(card.hw.ParametersChanged(same));
    same.SetParameter("IP_EncCountMode", int32_t(3), true);
    EXPECT_TRUE(card.hw.ParametersChanged(same));
}

TEST_F(HWQJ8669Test, CardObjectWithoutChannelHasNoEncoderValues)
{
    CardSensor card(HWQJ8669::kCardSensorType);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Use_Defaults"), true);
    // With channel -1 there is no encoder channel to fill the FIFO, so the latch source given
    // below has no effect on the three values checked.
    params.SetParameter("IP_ChannelNumber", int32_t(-1), true);
    params.SetParameter("IP_EncLatchSrc", int32_t(2), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    EXPECT_EQ(params.FindParameter("IO_EncoderOnFIFO")->GetInt(), 0);
    EXPECT_DOUBLE_EQ(card.hw.GetSynchronizedDatarate(), -1.0);
    EXPECT_EQ(card.hw.GetBaudrate(), 0);
}

TEST_F(HWQJ8669Test, DeviceClearReadsTheFifoFirst)
{
    CardSensor a;
    CardSensor b;
    ASSERT_EQ(a.OpenChannel(0), 0);
    ASSERT_EQ(b.OpenChannel(1), 0);
    // Both interfaces stop collecting and finish a running read, so the words pushed next stay in
    // the FIFO until ClearBuffers takes them.
    a.hw.CtrlDAQ(false, false);
    b.hw.CtrlDAQ(false, false);
    a.hw.WaitWhileReading();
    b.hw.WaitWhileReading();
    sim.card(0).PushWords({0x00000001, 0x00010002});
    // The FIFO is shared by all channels. Emptying it without sorting its words first would lose
    // the value of channel 1 along with that of channel 0.
    EXPECT_EQ(a.hw.ClearBuffers(true, true), 0);
    EXPECT_EQ(sim.card(0).FifoSize(), 0u);
    // Channel 0 was cleared, channel 1 keeps its value for its own read.
    a.hw.ReadQJ8669();
    b.hw.ReadQJ8669();
    EXPECT_EQ(a.sensor.StoredBytes(), "");
    EXPECT_EQ(b.sensor.StoredBytes(), std::string("\x02\x00\x59\xA5", 4));
}

TEST_F(HWQJ8669Test, NotOpenOperationsReportNotOpen)
{
    // Constructed but never opened, so there is no driver behind the interface and each call has
    // to notice that before using one.
    CardSensor s;
    ParamExchange params;
    EXPECT_EQ(s.hw.ApplyHWParams(params), ERR_NOT_OPEN);
    // Cleared between the calls so that each result stems from its own call and not from an error
    // still pending.
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.PrepareSending(params), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.SendCmdToSensor(params), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.ClearBuffers(true, false), ERR_NOT_OPEN);
    // A query has no error code to return, so it answers -1.0, the same value as for an interface
    // without a rate to follow.
    EXPECT_DOUBLE_EQ(s.hw.GetSynchronizedDatarate(), -1.0);
}

}  // namespace
