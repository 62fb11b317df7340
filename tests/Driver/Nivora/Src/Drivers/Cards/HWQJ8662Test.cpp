// HWQJ8662 with fake sensors on simulated QJ8662 cards: opening, data
// through the NVLTimer, paced sensor commands, register commands and the
// errors the card reports.
#include "Src/Interfaces/HWQJ8662.h"

#include "Base/ParamExchange.h"
#include "CardTestSensor.h"
#include "QJ8662Sim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using CardTest::EndsWith;
using CardTest::kSensorType;
using CardTest::Text;

// A register command buffer: number, integer arguments, room for answers.
struct RegCmd {
    // Arguments lie back to back without padding, so a command's length is 4 bytes for each
    // integer plus 8 for each double.
    std::vector<uint8> bytes;

    // Appends the value low byte first, so 100 becomes 64 00 00 00 in hex. The cast to unsigned
    // keeps the shifts well defined for negative values: -1 becomes FF FF FF FF. Returning the
    // object lets a command be written as one chain.
    RegCmd& Int(int32 v)
    {
        const uint32 u = uint32(v);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(uint8(u >> (8 * i)));
        }
        return *this;
    }
    // Copies the double as it lies in memory. Unlike Int, this takes the byte order of the machine
    // that runs the test.
    RegCmd& Double(double v)
    {
        uint8 b[8];
        std::memcpy(b, &v, 8);
        bytes.insert(bytes.end(), b, b + 8);
        return *this;
    }
    // A command without arguments gives a buffer of length 0, which the refusal test uses for a
    // missing command number.
    XJBinaryBuffer Buffer() const
    {
        XJBinaryBuffer b;
        b.Assign(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        return b;
    }
};

// The index counts 4-byte integers, and index 0 is the place of the command number. The text is
// copied out because it need not be aligned. The length is not checked here, so the answer must
// hold at least 4 * index + 4 bytes.
int32 IntAt(const XJStringA& answer, int index)
{
    uint32 v = 0;
    std::memcpy(&v, answer.c_str() + 4 * index, 4);
    return int32(v);
}

// Takes a byte offset instead of an index, because doubles follow integers in an answer and need
// not start at a multiple of 8.
double DoubleAt(const XJStringA& answer, int byteOffset)
{
    double v = 0.0;
    std::memcpy(&v, answer.c_str() + byteOffset, 8);
    return v;
}

struct QJ8662CardSensor : CardTest::Sensor<HWQJ8662> {
    using Sensor::Sensor;

    // The defaults 0 and -1 make OpenChannelWith leave out IP_Baudrate and IP_SyncMasterChannel,
    // so the interface opens without a known rate and without a master.
    int OpenChannel(int32 channel, int32 baud = 0, int32 syncMaster = -1)
    {
        return OpenChannelWith(channel, baud, syncMaster);
    }

    // A register command of the card object; the answer buffer comes back.
    int Register(const RegCmd& cmd, XJStringA* answer = nullptr)
    {
        ParamExchange params;
        params.SetParameter("SP_CmdStr", cmd.Buffer(), true);
        const int result = hw.SendCmdToSensor(params);
        const ParamExchange::Entry* e = params.FindParameter("SA_CompleteAnswer");
        if (answer && e) {
            *answer = e->m_StringValue;
        }
        return result;
    }
};

class HWQJ8662Test : public ::testing::Test {
protected:
    HWQJ8662Test() : sim(1) {}
    // Runs after the test's own sensors are gone and before sim is destroyed, so a count above 0
    // means that an interface did not give its driver back.
    ~HWQJ8662Test() override { EXPECT_EQ(HWQJ8662::QJ8662DrvManager::Instance().DriverCount(), 0); }

    QJ8662Sim sim;
};

TEST_F(HWQJ8662Test, RefusedOpens)
{
    // With the three flags off, the card has neither the extension card nor the IO slot, which the
    // first, third and fourth case rely on.
    sim.card(0).SetHardware(10, 2, false, false, false);
    struct Case {
        int32 type;
        int32 channel;
        int32 ringBufferSize;
        int expected;
        const char* text;
    };
    // Channels count from 0 here but from 1 in the messages: channel 4 is the first of "channels 5
    // and 6". The size 1001 is refused because it leaves a remainder of 1 when divided by 2.
    const Case cases[] = {
        {kSensorType, 4, 4096, ERR_CANNOT_OPEN,
         "Additional sensor channels 5 and 6 are not available, because QJ8662E extension card is not installed!"},
        {HWQJ8662::kCardSensorType, 3, 4096, ERR_WRONG_PARAMETER,
         "Sensor channels not allowed for device PCICardQJ8662!"},
        {HWQJ8662::kCardSensorType, 10, 4096, ERR_CANNOT_OPEN,
         "ADC is not available, because QJ8662E extension card is not installed!"},
        {HWQJ8662::kCardSensorType, 8, 4096, ERR_CANNOT_OPEN,
         "Digital IO is not available, because neither QJ8662E extension card nor QJ8662IO extension slot is "
         "installed!"},
        {kSensorType, 1, 1001, ERR_WRONG_PARAMETER, "IP_RingBufferSize must be a multiple of 2"},
    };
    for (const Case& c : cases) {
        QJ8662CardSensor s(c.type);
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", c.channel, true);
        params.SetParameter("IP_RingBufferSize", c.ringBufferSize, true);
        EXPECT_EQ(s.Open(params), c.expected) << c.text;
        EXPECT_TRUE(EndsWith(s.Error(), c.text)) << s.Error();
        EXPECT_FALSE(s.hw.IsOpen());
        // Checked while s still exists, so the refused open itself must have released the driver;
        // the destructor would be too late.
        EXPECT_EQ(HWQJ8662::QJ8662DrvManager::Instance().DriverCount(), 0) << c.text;
    }
    QJ8662CardSensor ok;
    EXPECT_EQ(ok.OpenChannel(1), 0) << ok.Error();
    // Register 4 holds one bit for each channel in use: channel 1 is 1 << 1 = 0x2, and in the same
    // way channel 2 is 0x4 and channel 5 is 0x20.
    EXPECT_TRUE(sim.card(0).Register(4) & 0x2);
}

TEST_F(HWQJ8662Test, MissingCard)
{
    QJ8662CardSensor s;
    ParamExchange params;
    // Instances count from 0 and the fixture simulates one card, so instance 1 is the first that
    // does not exist.
    params.SetParameter("IP_CardInstance", int32_t(1), true);
    params.SetParameter("IP_ChannelNumber", int32_t(0), true);
    EXPECT_EQ(s.Open(params), ERR_CANNOT_OPEN);
    EXPECT_TRUE(EndsWith(s.Error(), "QJ8662Drv::EnumDevices did not find device 1, just 1 devices found")) << s.Error();
}

TEST_F(HWQJ8662Test, SecondInterfaceOnAUsedChannelStaysClosed)
{
    QJ8662CardSensor a;
    QJ8662CardSensor b;
    ASSERT_EQ(a.OpenChannel(2), 0) << a.Error();
    // The refusal happens on the driver that a is using, so cleaning up after b must not release
    // the channel that a holds.
    EXPECT_EQ(b.OpenChannel(2), ERR_CANNOT_OPEN);
    EXPECT_FALSE(b.hw.IsOpen());
    EXPECT_TRUE(sim.card(0).Register(4) & 0x4);  // channel 2 still in use for a
}

TEST_F(HWQJ8662Test, SensorBytesReachTheRingBuffer)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(3, 115200), 0) << s.Error();
    EXPECT_STREQ(s.hw.GetInterfaceName(), "QJ8662");
    sim.card(0).PushSensorBytes(3, {'O', 'K'});
    // Nobody has opened channel 2, so its byte must not turn up among those of channel 3.
    sim.card(0).PushSensorBytes(2, {'x'});
    // The bytes arrive through the timer at some later moment, so the test waits for the exact
    // text instead of reading once.
    ASSERT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "OK"; })) << s.sensor.StoredBytes();
}

TEST_F(HWQJ8662Test, EncoderWordsReachTheCardObjectAsTwoBytes)
{
    QJ8662CardSensor card(HWQJ8662::kCardSensorType);
    ParamExchange params;
    params.SetParameter("IP_ChannelNumber", int32_t(6), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    // Each 16-bit word is stored whole with its low byte first: 0x4123 becomes 23 41 and 0x4456
    // becomes 56 44, four bytes in all.
    sim.card(0).PushWords({0x4123, 0x4456});
    ASSERT_TRUE(WaitUntil([&] { return card.sensor.StoredBytes().size() == 4; }));
    EXPECT_EQ(card.sensor.StoredBytes(), std::string("\x23\x41\x56\x44", 4));
}

TEST_F(HWQJ8662Test, BaudRateParityAndTemporarySettings)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(0), 0) << s.Error();
    ParamExchange params;
    params.SetParameter("IP_Baudrate", int32_t(115200), true);
    params.SetParameter("IP_Parity", int32_t(2), true);
    params.SetParameter("CP_QJ8662FIFOTimerInterval", int32_t(42), true);
    // Asked before the parameters are applied; the same question after ApplyHWParams has to get
    // the opposite answer.
    EXPECT_TRUE(s.hw.ParametersChanged(params));
    ASSERT_EQ(s.hw.ApplyHWParams(params), 0) << Text(s.hw.m_HWErrorMsgMain);
    // The card cannot hit 115200 exactly, so IA_Baudrate carries the rate really set, 115273,
    // which is about 0.06 percent higher.
    EXPECT_EQ(params.FindParameter("IA_Baudrate")->GetInt(), 115273);
    EXPECT_EQ(sim.card(0).Register(8), 346);
    // The mask keeps one bit for each of the six sensor channels. The value 1 means that parity is
    // on for channel 0 and untouched for the others.
    EXPECT_EQ(sim.card(0).Register(54) & 0x3F, 0x01);
    EXPECT_EQ(sim.card(0).TempSettings().fifoTimerInterval, 42);
    EXPECT_TRUE(sim.card(0).TempSettings().interruptEnabled);  // kept as read
    // One start bit, 8 data bits, the parity bit and one stop bit make 11; without parity it would
    // be 10.
    EXPECT_EQ(s.hw.GetBitsPerCharacter(), 11);
    // The request counts as applied although the reported rate, 115273, is not the 115200 asked
    // for. Comparing those two numbers would report a change forever.
    EXPECT_FALSE(s.hw.ParametersChanged(params));

    // IP_RealSensorBaudrate wins over IP_Baudrate.
    ParamExchange real;
    real.SetParameter("IP_RealSensorBaudrate", int32_t(9600), true);
    real.SetParameter("IP_Baudrate", int32_t(115200), true);
    EXPECT_TRUE(s.hw.ParametersChanged(real));
    ASSERT_EQ(s.hw.ApplyHWParams(real), 0);
    EXPECT_EQ(s.hw.GetBaudrate(), 9600);
}

TEST_F(HWQJ8662Test, RefusedParametersChangeNothing)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(0, 38400), 0) << s.Error();
    // Remembered so that the check below covers the card's register as well as the rate the object
    // reports.
    const uint16 divisor = sim.card(0).Register(8);
    ParamExchange odd;
    // The rate alone would be acceptable. It travels with a refused parity to show that a request
    // is taken as a whole or not at all.
    odd.SetParameter("IP_Baudrate", int32_t(115200), true);
    odd.SetParameter("IP_Parity", int32_t(1), true);
    EXPECT_EQ(s.hw.ApplyHWParams(odd), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(EndsWith(Text(s.hw.m_HWErrorMsgMain), "QJ8662 does only allow none or even parity"));
    EXPECT_EQ(s.hw.GetBaudrate(), 38400);
    EXPECT_EQ(sim.card(0).Register(8), divisor);
    // Clears the message so that the text checked next belongs to the second refusal.
    s.hw.ClearHWError();

    // From here on the simulated driver refuses temporary settings. The CP_ value below then
    // fails, and the valid baud rate sent with it must not take effect either.
    sim.card(0).SetTempSettingsSupported(false);
    ParamExchange temp;
    temp.SetParameter("IP_Baudrate", int32_t(115200), true);
    temp.SetParameter("CP_QJ8662RegisterReadWidth", int32_t(2), true);
    EXPECT_TRUE(s.hw.ParametersChanged(temp));
    EXPECT_EQ(s.hw.ApplyHWParams(temp), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(
        EndsWith(Text(s.hw.m_HWErrorMsgMain), "QJ8662 driver version does only allow changing temporary settings"));
    EXPECT_EQ(s.hw.GetBaudrate(), 38400);
}

TEST_F(HWQJ8662Test, LowBaudRateCommandsArePacedBytewise)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(1, 9600), 0) << s.Error();
    // Drops what opening may have written, so the calls counted below belong to the command alone.
    sim.card(0).ClearWrites();
    int done = -1;
    EXPECT_EQ(s.Command("abc", &done), 0);
    EXPECT_EQ(done, 0);
    const std::vector<QJ8662Sim::WriteCall> calls = sim.card(0).WriteCalls();
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].words.size(), 1u);
        // Each byte travels in a word of its own that also carries the channel, here 1; the three
        // words must keep the order a, b, c.
        EXPECT_EQ(calls[i].words[0], QJ8662::CommandWord(1, uint8('a' + i)));
        if (i > 0) {
            // The gap is at least 2 ms. A character of 10 bits takes about 1.04 ms at 9600 baud,
            // so the card has sent one byte well before the next arrives.
            EXPECT_GE(calls[i].monotonicNs - calls[i - 1].monotonicNs, 2000000) << i;
        }
    }
}

TEST_F(HWQJ8662Test, FastCommandsGoInPiecesOfFive)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(0, 115200), 0) << s.Error();
    sim.card(0).ClearWrites();
    int done = -1;
    EXPECT_EQ(s.Command("0123456789AB", &done), 0);
    const std::vector<QJ8662Sim::WriteCall> calls = sim.card(0).WriteCalls();
    // Twelve bytes split into 5 + 5 + 2 words, hence three write calls with a short last one.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].words.size(), 5u);
    EXPECT_EQ(calls[2].words.size(), 2u);

    // The caller's packet settings replace the pacing.
    ParamExchange packet;
    // A packet size of 12 covers the whole command, so the same text that took three calls now
    // goes out in one.
    packet.SetParameter("IP_MaxPacketSize", int32_t(12), true);
    ASSERT_EQ(s.hw.ApplyHWParams(packet), 0);
    sim.card(0).ClearWrites();
    EXPECT_EQ(s.Command("0123456789AB", &done), 0);
    EXPECT_EQ(sim.card(0).WriteCalls().size(), 1u);
}

TEST_F(HWQJ8662Test, CommandWithoutKnownBaudRateGoesOutWhole)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(0), 0) << s.Error();
    // No rate was given at opening, so there is no character time to derive a pace from, and six
    // bytes leave in one call although that is more than five.
    EXPECT_EQ(s.hw.GetBaudrate(), 0);
    int done = -1;
    EXPECT_EQ(s.Command("abcdef", &done), 0);
    EXPECT_EQ(sim.card(0).WriteCalls().size(), 1u);
}

TEST_F(HWQJ8662Test, FailedWriteIsAHardwareError)
{
    QJ8662CardSensor master;
    QJ8662CardSensor slave;
    ASSERT_EQ(master.OpenChannel(0, 115200), 0);
    // The last argument makes channel 0 the master of channel 1, so the slave's values are held
    // until the master has values too.
    ASSERT_EQ(slave.OpenChannel(1, 115200, 0), 0) << slave.Error();
    sim.card(0).SetFailWrites(true);
    ParamExchange params;
    XJBinaryBuffer cmd;
    cmd.Assign("x", 1);
    params.SetParameter("SP_CmdStr", cmd, true);
    // Called without PrepareSending and SendDone: after a failed write SendCmdToSensor alone must
    // put the channel back into its group.
    EXPECT_EQ(slave.hw.SendCmdToSensor(params), ERR_HW_COMMUNICATION);
    EXPECT_NE(Text(slave.hw.m_HWErrorMsgMain).find("WriteCmd failed"), std::string::npos);
    // The channel is back in its group: the next values wait for the master.
    sim.card(0).PushSensorBytes(1, {'s'});
    // Moves the byte by hand in two steps, first from the card into the driver and then from the
    // driver towards the sensor. Without them an empty result could just mean that the timer had
    // not run yet.
    slave.hw.GetDriver()->ReadKernelDriver();
    slave.hw.ReadQJ8662();
    EXPECT_EQ(slave.sensor.StoredBytes(), "");
}

TEST_F(HWQJ8662Test, SensorCommandOnSynchronisedChannelWarns)
{
    QJ8662CardSensor master;
    QJ8662CardSensor slave;
    ASSERT_EQ(master.OpenChannel(0, 115200), 0) << master.Error();
    ASSERT_EQ(slave.OpenChannel(1, 115200, 0), 0) << slave.Error();
    int done = 0;
    EXPECT_EQ(slave.Command("?", &done), 0);
    // The command itself succeeds with 0. The warning shows first in the result of ReadAnswerDone
    // and then, with its text, in the asynchronous error.
    EXPECT_EQ(done, ERR_WARNING);
    ErrorMsg out;
    EXPECT_EQ(slave.hw.CheckHWErrorAsync(out), ERR_WARNING);
    EXPECT_TRUE(EndsWith(Text(out), "Driver synchronization was lost because of sensor command. Call Clear_Buffer "
                                    "(SP_AllDevices= 1) for new synchronization."))
        << Text(out);

    // The counterpart: channel 2 of the same card belongs to no group, so the same command ends
    // without a warning.
    QJ8662CardSensor free;
    ASSERT_EQ(free.OpenChannel(2, 115200), 0);
    EXPECT_EQ(free.Command("?", &done), 0);
    EXPECT_EQ(done, 0);
}

TEST_F(HWQJ8662Test, SynchronisationNeedsFpgaVersionFour)
{
    // Version 3 is just below the required 4. The master still opens, because the version matters
    // only once a sync master is asked for.
    sim.card(0).SetHardware(3, 2, true, true, true);
    QJ8662CardSensor master;
    QJ8662CardSensor slave;
    ASSERT_EQ(master.OpenChannel(0), 0);
    EXPECT_EQ(slave.OpenChannel(1, 0, 0), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(
        EndsWith(slave.Error(), "Synchronization is only possible on QJ8662 card with FPGA version 4 or higher!"));
}

TEST_F(HWQJ8662Test, OverflowAndParityErrorAreReportedTogether)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(2, 115200), 0) << s.Error();
    // Data collection is switched off and a running read waited out, so that the ReadKernelDriver
    // call below picks up both errors at once. A timer read in between could split them into two
    // reports.
    s.hw.CtrlDAQ(false, false);
    s.hw.WaitWhileReading();
    sim.card(0).SetFifoOverflow();
    // One bit for each channel: 0x04 is 1 << 2, the channel opened here. A bit of another channel
    // would not match this sensor.
    sim.card(0).SetParityErrors(0x04);
    s.hw.GetDriver()->ReadKernelDriver();
    ErrorMsg out;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(out), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(EndsWith(Text(out), "FIFO on QJ8662 card had an overflow!\r\nQJ8662 detected a parity error!"))
        << Text(out);

    sim.card(0).AddLostBytes(6);
    s.hw.GetDriver()->ReadKernelDriver();
    ErrorMsg lost;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(lost), ERR_OVERFLOW);
    EXPECT_TRUE(EndsWith(Text(lost), "QJ8662 kernel ring buffer overflow! 6 bytes lost.")) << Text(lost);
    ErrorMsg none;
    // Checking hands an error over and removes it, so with nothing new on the card the next call
    // returns 0.
    EXPECT_EQ(s.hw.CheckHWErrorAsync(none), 0);
}

TEST_F(HWQJ8662Test, TimerPathCollectsTheCardsErrors)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(0, 115200), 0) << s.Error();
    // This word fits no open channel and counts as one byte that could not be assigned. Nothing is
    // read by hand here, so the error has to arrive through the timer.
    sim.card(0).PushWords({0x3800});
    ASSERT_TRUE(WaitUntil([&] { return s.hw.m_HWErrorMsgAsync.HasError(); }));
    EXPECT_NE(Text(s.hw.m_HWErrorMsgAsync).find("QJ8662 had synchronization error! 1 bytes could not be assigned"),
              std::string::npos)
        << Text(s.hw.m_HWErrorMsgAsync);
}

TEST_F(HWQJ8662Test, CardObjectRegisterCommands)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    sim.card(0).SetEncoderLatched(0, 123456);
    QJ8662CardSensor card(HWQJ8662::kCardSensorType);
    ParamExchange params;
    // Channel -1 opens the card object without an encoder channel. It therefore has neither a baud
    // rate (0) nor a data rate to follow (-1.0), but register commands still work.
    params.SetParameter("IP_ChannelNumber", int32_t(-1), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    EXPECT_EQ(card.hw.GetBaudrate(), 0);
    EXPECT_DOUBLE_EQ(card.hw.GetSynchronizedDatarate(), -1.0);

    XJStringA answer;
    // The trailing 0 is room for the result. The answer keeps the command's layout of three
    // integers, 12 bytes, and the latched value replaces the third. Channel 6 in the command is
    // encoder 0 of the simulation.
    ASSERT_EQ(card.Register(RegCmd().Int(100).Int(6).Int(0), &answer), 0);
    EXPECT_EQ(answer.GetLength(), 12);
    EXPECT_EQ(IntAt(answer, 2), 123456);

    ASSERT_EQ(card.Register(RegCmd().Int(80).Int(0), &answer), 0);
    // Integer 0 repeats the place of the command number, so the version 12 set above stands in
    // integer 1.
    EXPECT_EQ(IntAt(answer, 1), 12);

    ParamExchange timer;
    // Built by hand instead of through Register, because the two timeout entries are read from the
    // same parameters afterwards. The layout is 4 bytes each for command and timer, then doubles
    // at 8, 16, 24 and 32; the last two are room for the answer.
    timer.SetParameter("SP_CmdStr", RegCmd().Int(17).Int(1).Double(10.0).Double(0.5).Double(0).Double(0).Buffer(),
                       true);
    ASSERT_EQ(card.hw.SendCmdToSensor(timer), 0);
    const XJStringA timerAnswer = timer.FindParameter("SA_CompleteAnswer")->m_StringValue;
    // The values sent at offsets 8 and 16 come back in the answer room, 10.0 at 24 and 0.5 at 32.
    EXPECT_DOUBLE_EQ(DoubleAt(timerAnswer, 24), 10.0);
    EXPECT_DOUBLE_EQ(DoubleAt(timerAnswer, 32), 0.5);
    EXPECT_DOUBLE_EQ(timer.FindParameter("CA_CompleteSensorAnswerTimeout")->GetDouble(), 300.0);
    EXPECT_DOUBLE_EQ(timer.FindParameter("CA_RestSensorAnswerTimeout")->GetDouble(), 300.0);

    // Command 50 writes the six values 1, 0, 1, 0, 0, 1 and command 51 reads them back into its
    // six zeros. Integer 0 is the command's place, so integers 1, 2 and 6 are the first, second
    // and sixth value.
    ASSERT_EQ(card.Register(RegCmd().Int(50).Int(1).Int(0).Int(1).Int(0).Int(0).Int(1)), 0);
    ASSERT_EQ(card.Register(RegCmd().Int(51).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0), &answer), 0);
    EXPECT_EQ(IntAt(answer, 1), 1);
    EXPECT_EQ(IntAt(answer, 2), 0);
    EXPECT_EQ(IntAt(answer, 6), 1);
}

TEST_F(HWQJ8662Test, RegisterCommandRefusals)
{
    // Version 7 and revision 0 lie below what several cases need: the power switch asks for
    // revision 1 and the counter pulse for version 10.
    sim.card(0).SetHardware(7, 0, true, false, false);
    QJ8662CardSensor card(HWQJ8662::kCardSensorType);
    ParamExchange params;
    params.SetParameter("IP_ChannelNumber", int32_t(-1), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    struct Case {
        RegCmd cmd;
        int expected;
        const char* text;
    };
    // Some cases fail on the buffer itself. Command 33 with a single argument holds 8 bytes where
    // 12 are needed, as the answer room counts too, and the empty command has no number to read at
    // all.
    const Case cases[] = {
        {RegCmd().Int(52).Int(4).Int(0).Int(0).Int(0).Int(0).Int(0), ERR_FUNCTION_NOT_SUPPORTED,
         "Digital IO is not available, because neither QJ8662E extension card nor QJ8662IO extension slot is "
         "installed!"},
        {RegCmd().Int(112).Int(10).Int(0), ERR_FUNCTION_NOT_SUPPORTED,
         "ADC is not available, because QJ8662E extension card is not installed!"},
        {RegCmd().Int(56).Int(1), ERR_FUNCTION_NOT_SUPPORTED,
         "Power switch is only available since hardware revision 1 (QJ8662A2), earlier versions cannot use it!"},
        {RegCmd().Int(38).Int(6).Int(16), ERR_WRONG_PARAMETER,
         "Latch source counter pulse is only possible on QJ8662 PCIe card with FPGA version 10 or higher!"},
        {RegCmd().Int(33).Int(2).Int(0), ERR_WRONG_PARAMETER, "Channel 2 is not valid for Get_EncoderInterpolation!"},
        {RegCmd().Int(33).Int(6), ERR_WRONG_PARAMETER, "must hold 12 bytes"},
        {RegCmd().Int(19), ERR_UNKNOWN_SENSOR_COMMAND, "Unknown QJ8662 register command 19!"},
        {RegCmd(), ERR_WRONG_PARAMETER, "command number"},
        {RegCmd().Int(17).Int(4).Double(1.0).Double(0.5).Double(0).Double(0), ERR_WRONG_PARAMETER, "timer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card.Register(c.cmd), c.expected) << c.text;
        EXPECT_NE(Text(card.hw.m_HWErrorMsgMain).find(c.text), std::string::npos) << Text(card.hw.m_HWErrorMsgMain);
        // Empties the message so that the next case cannot match a text left by this one.
        card.hw.ClearHWError();
    }
    // Digital inputs as trigger source need FPGA version 8 even with digital IO.
    sim.card(0).SetHardware(7, 0, true, true, false);
    // The hardware changed while the card stayed open, so the check has to go by the card's
    // present state. The same command as in the first case now gets past the digital IO check and
    // fails on the version, 7 instead of 8.
    EXPECT_EQ(card.Register(RegCmd().Int(52).Int(4).Int(0).Int(0).Int(0).Int(0).Int(0)), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_TRUE(
        EndsWith(Text(card.hw.m_HWErrorMsgMain), "Using digital in as TRG source only available from FPGA version 8!"));
    // Both registers are still 0: a refused command must stop before it writes anything.
    EXPECT_EQ(sim.card(0).Register(50), 0);
    EXPECT_EQ(sim.card(0).Register(54), 0);
}

TEST_F(HWQJ8662Test, LatchSourceRateOfTheCardChannel)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    QJ8662CardSensor sensor;
    ASSERT_EQ(sensor.OpenChannel(2, 115200), 0);
    sensor.hw.SetDatarate(800.0);
    QJ8662CardSensor card(HWQJ8662::kCardSensorType);
    ParamExchange params;
    params.SetParameter("IP_ChannelNumber", int32_t(7), true);
    ASSERT_EQ(card.Open(params), 0) << card.Error();
    // Choosing latch source 6 for encoder channel 7 ties the card object to the sensor on channel
    // 2, so it reports that sensor's 800.0. The sensor follows nobody and keeps -1.0.
    ASSERT_EQ(card.Register(RegCmd().Int(38).Int(7).Int(6)), 0);
    EXPECT_DOUBLE_EQ(card.hw.GetSynchronizedDatarate(), 800.0);
    EXPECT_DOUBLE_EQ(sensor.hw.GetSynchronizedDatarate(), -1.0);
}

TEST_F(HWQJ8662Test, CloseReleasesTheChannel)
{
    QJ8662CardSensor s;
    ASSERT_EQ(s.OpenChannel(5), 0) << s.Error();
    EXPECT_TRUE(sim.card(0).Register(4) & 0x20);
    // The object s lives on until the end of the test, so the channel must be freed by Close and
    // not by the destructor. With the last user gone, the device handle is closed as well.
    s.hw.Close();
    EXPECT_FALSE(s.hw.IsOpen());
    EXPECT_EQ(sim.card(0).OpenHandles(), 0);
    QJ8662CardSensor again;
    EXPECT_EQ(again.OpenChannel(5), 0) << again.Error();
}

}  // namespace
