// QJ8662Drv against the simulated kernel driver of the card.
#include "Src/Drivers/QJ8662Drv.h"
#include "Src/Drivers/QJ8662Registers.h"

#include "Base/ParamExchange.h"
#include "QJ8662Sim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the driver against one simulated card and checks both directions: words pushed into the
// simulated ring come out sorted by channel, and driver settings show up as register writes. A
// data test opens the driver, feeds the card, calls ReadKernelDriver to bring words and status
// over, then collects them per channel with Take or GetOverflow, both of which empty what they
// hand out. Hardware traits such as the revision and extensions are set before Open. The simulator
// is declared ahead of the driver, so it is built first and destroyed last.
class QJ8662DrvTest : public ::testing::Test {
protected:
    QJ8662DrvTest() : sim(1), drv(logs) {}

    bool Open(int32 instance = 0)
    {
        ParamExchange params;
        params.SetParameter("CP_CardInstance", instance, true);
        return drv.OpenDevice(params);
    }

    std::vector<uint16> Take(int ch)
    {
        std::vector<uint16> words;
        double time = 0.0;
        drv.GetChannelData(ch, words, time);
        return words;
    }

    struct Overflow {
        bool fifo;
        int lost;
        int sync;
        bool parity;
    };
    // Asking also resets the channel's values, so a test that needs several of them must keep the
    // returned struct instead of calling again.
    Overflow GetOverflow(int ch)
    {
        Overflow o{};
        drv.GetOverflow(ch, o.fifo, o.lost, o.sync, o.parity);
        return o;
    }

    QJ8662Sim sim;
    XJLogFileList logs;
    QJ8662Drv drv;
};

TEST(QJ8662DrvNoCard, OpenWithoutCardsReportsNone)
{
    // This test avoids the fixture because the fixture's simulator already provides one card.
    QJ8662Sim none(0);
    XJLogFileList logs;
    QJ8662Drv drv(logs);
    ParamExchange params;
    params.SetParameter("CP_CardInstance", int32_t(0), true);
    EXPECT_FALSE(drv.OpenDevice(params));
    EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
    EXPECT_NE(std::string(drv.m_ErrorMsg.m_ErrorText.c_str())
                  .find("QJ8662Drv::EnumDevices did not find device 0, just 0 devices found"),
              std::string::npos);
}

TEST_F(QJ8662DrvTest, OpenClearsBuffersAndReadsTheExtensions)
{
    sim.card(0).SetHardware(7, 1, false, true, false);
    // A word left in the ring before opening stands for stale data; the driver has to discard it,
    // so the ring is empty afterwards and the kernel clear ran once.
    sim.card(0).PushWords({0x0041});
    ASSERT_TRUE(Open());
    EXPECT_EQ(sim.card(0).KernelClears(), 1);
    EXPECT_EQ(sim.card(0).RingSize(), 0u);
    EXPECT_EQ(sim.card(0).WritesTo(2), std::vector<uint16>{0x0400});
    EXPECT_FALSE(drv.IsChannel56Available());
    EXPECT_TRUE(drv.IsDigitalIOAvailable());
    EXPECT_FALSE(drv.IsADCAvailable());
    EXPECT_EQ(drv.GetFPGAVersion(), 7);
    EXPECT_EQ(drv.GetHWRevision(), 1);
}

// Six master words face two slave words, so the slave has nothing new for the later master frames
// and the synchronisation has to repeat. The count is charged to slave channel 1 and resets when
// it is handed out.
TEST_F(QJ8662DrvTest, FramesTheSynchronisationRepeatsAreCounted)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetSyncMasterChannel(1, 0));
    using QJ8662::SensorDataWord;
    // The slave misses its frames while the master goes on.
    sim.card(0).PushWords({SensorDataWord(0, 1, true), SensorDataWord(1, 0x11, true), SensorDataWord(0, 2, true),
                           SensorDataWord(1, 0x12, true), SensorDataWord(0, 3, true), SensorDataWord(0, 4, true),
                           SensorDataWord(0, 5, true), SensorDataWord(0, 6, true)});
    drv.ReadKernelDriver();
    Overflow o{};
    int32 repeated = 0;
    drv.GetOverflow(1, o.fifo, o.lost, o.sync, o.parity, &repeated);
    EXPECT_GT(repeated, 0);
    drv.GetOverflow(1, o.fifo, o.lost, o.sync, o.parity, &repeated);
    EXPECT_EQ(repeated, 0) << "handed out once";
}

TEST_F(QJ8662DrvTest, WordsAreSplitIntoChannels)
{
    ASSERT_TRUE(Open());
    // The top two bits pick the group and bits 11 to 13 the index within it. 0x2842 has group 0
    // and index 5, so it goes to channel 5; 0x4977 has group 1 and index 1, giving channel 7;
    // 0xC9AB has group 3 and index 1, giving channel 11. Words are delivered with these tag bits
    // still in place.
    sim.card(0).PushWords({0x0041, 0x2842, 0x4123, 0x4977, 0x8005, 0xC0FF, 0xC9AB});
    EXPECT_EQ(drv.ReadKernelDriver(), 7u);
    EXPECT_EQ(Take(0), std::vector<uint16>{0x0041});
    EXPECT_EQ(Take(5), std::vector<uint16>{0x2842});
    EXPECT_EQ(Take(6), std::vector<uint16>{0x4123});
    EXPECT_EQ(Take(7), std::vector<uint16>{0x4977});
    EXPECT_EQ(Take(8), std::vector<uint16>{0x8005});
    EXPECT_EQ(Take(10), std::vector<uint16>{0xC0FF});
    EXPECT_EQ(Take(11), std::vector<uint16>{0xC9AB});
    // The earlier Take moved the words out, so a second one finds nothing.
    EXPECT_TRUE(Take(0).empty());
}

TEST_F(QJ8662DrvTest, InvalidWordCountsASynchronisationErrorOnEverySensorChannel)
{
    ASSERT_TRUE(Open());
    drv.SetupChannel(0, true);
    drv.SetupChannel(3, true);
    // 0x3800 has group 0 but index 7, while sensor channels end at 5. The word belongs to no
    // channel, so nothing is delivered and the error is charged to the sensor channels, not to
    // encoder channel 6.
    sim.card(0).PushWords({0x3800});
    drv.ReadKernelDriver();
    for (int ch = 0; ch < 12; ++ch) {
        EXPECT_TRUE(Take(ch).empty()) << ch;
    }
    EXPECT_EQ(GetOverflow(0).sync, 1);
    EXPECT_EQ(GetOverflow(3).sync, 1);
    EXPECT_EQ(GetOverflow(3).sync, 0);  // read and cleared
    EXPECT_EQ(GetOverflow(6).sync, 0);
}

TEST_F(QJ8662DrvTest, OverflowAndParityComeFromTheCardsStatus)
{
    ASSERT_TRUE(Open());
    sim.card(0).SetFifoOverflow();
    sim.card(0).AddLostBytes(20);
    // Parity errors are one bit per channel, so 0x04 concerns channel 2 alone. The FIFO overflow
    // is a state of the whole card and is reported to channel 1 as well, even after channel 2 has
    // read and cleared its own copy.
    sim.card(0).SetParityErrors(0x04);
    drv.ReadKernelDriver();
    Overflow o = GetOverflow(2);
    EXPECT_TRUE(o.fifo);
    EXPECT_EQ(o.lost, 20);
    EXPECT_TRUE(o.parity);
    o = GetOverflow(1);
    EXPECT_TRUE(o.fifo);
    EXPECT_FALSE(o.parity);
    o = GetOverflow(2);
    EXPECT_FALSE(o.fifo);
    EXPECT_EQ(o.lost, 0);
    EXPECT_FALSE(o.parity);
}

// The kernel driver's lost-byte reports add up until the interface asks;
// beyond what an int holds the count stays at its largest value.
TEST_F(QJ8662DrvTest, LostBytesAddUpAndStopAtTheLargestCount)
{
    ASSERT_TRUE(Open());
    struct Case {
        uint32 first;
        uint32 second;
        int lost;
    };
    // The first pair simply adds up. The second lands exactly on the largest int: 0x7FFFFFF0 +
    // 0x0F = 0x7FFFFFFF. The third sum, 0xFFFFFFFE, would be negative as an int. In the last, the
    // first report alone is too large, and adding 1 in 32 bits would wrap to 0.
    for (const Case& c : {Case{20, 30, 50}, Case{0x7FFFFFF0u, 0x0Fu, 0x7FFFFFFF},
                          Case{0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFF}, Case{0xFFFFFFFFu, 1, 0x7FFFFFFF}}) {
        SCOPED_TRACE(c.first);
        sim.card(0).AddLostBytes(c.first);
        drv.ReadKernelDriver();
        sim.card(0).AddLostBytes(c.second);
        drv.ReadKernelDriver();
        EXPECT_EQ(GetOverflow(4).lost, c.lost);
        // Besides proving the reset, this leaves channel 4 at zero for the next case.
        EXPECT_EQ(GetOverflow(4).lost, 0);
    }
}

TEST_F(QJ8662DrvTest, ParityErrorsSeenByRegisterOperationsAreNotLost)
{
    ASSERT_TRUE(Open());
    // The error is raised before SetParity, whose own register access meets it first. The driver
    // has to remember the bit for channel 0 from that access until GetOverflow asks.
    sim.card(0).SetParityErrors(0x01);
    // Changing the parity of another channel reads register 54 too.
    ASSERT_TRUE(drv.SetParity(3, 2));
    drv.ReadKernelDriver();
    EXPECT_TRUE(GetOverflow(0).parity);
}

// Register 54 mixes settings and status: the low six bits are parity bits per channel, and bits 6
// to 11 belong to the trigger sources. A change to one part has to keep the other, and must not
// write error bits back as settings.
TEST_F(QJ8662DrvTest, Register54KeepsEvenParityAcrossTriggerChanges)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetParity(1, 2));
    EXPECT_FALSE(drv.SetParity(1, 1));
    EXPECT_EQ(drv.GetParity(1), 1);
    EXPECT_EQ(sim.card(0).Register(54) & 0x3F, 0x02);
    // A parity error on channel 4 reads back as bit 4; it must not turn on even parity there.
    sim.card(0).SetParityErrors(0x10);
    // Trigger inputs 0 and 5 get sources 4 and 7. Each source is split: its low two bits go to a
    // two-bit field in register 50 (4 gives 0, 7 gives 3 at bit 10), and the rest becomes bit 6 or
    // bit 11 of register 54.
    const int src[6] = {4, -1, -1, -1, -1, 7};
    drv.SetTrgSrc(src);
    EXPECT_EQ(sim.card(0).Register(54), 0x02 | 1 << 6 | 1 << 11);
    EXPECT_EQ(sim.card(0).Register(50) & 0xFFF, 0 | 3 << 10);
    int back[6];
    drv.GetTrgSrc(back);
    EXPECT_EQ(back[0], 4);
    EXPECT_EQ(back[5], 7);
}

TEST_F(QJ8662DrvTest, BaudRateDivisorOnRevisionTwo)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    ASSERT_TRUE(Open());
    EXPECT_DOUBLE_EQ(drv.QuarzFrequency(0), 40000000.0);
    // The register holds the divisor minus one. 40000000 / 115200 is about 347.2, so 347 is used
    // and 346 is written; 40000000 / 347 gives 115273 after truncation. The call returns this real
    // rate, while GetBaudrate returns the requested one and hands out the real one through its
    // pointer, which may be null.
    EXPECT_EQ(drv.SetBaudrate(1, 115200, -1), 115273);
    EXPECT_EQ(sim.card(0).Register(10), 346);
    int real = 0;
    EXPECT_EQ(drv.GetBaudrate(1, &real), 115200);
    EXPECT_EQ(real, 115273);
    EXPECT_EQ(drv.SetBaudrate(1, 0, -1), 0);  // nothing changes
    EXPECT_EQ(drv.GetBaudrate(1, nullptr), 115200);
}

TEST_F(QJ8662DrvTest, HighBaudFactorOnNewCards)
{
    sim.card(0).SetHardware(10, 3, true, true, true);
    ASSERT_TRUE(Open());
    // With -1 the driver picks the factor itself and sets bit 15: 1042 * 115163 is about 120 MHz.
    // With 0 the bit stays clear and the divisor is 417, where 417 * 115107 is about 48 MHz. In
    // both cases the register holds the divisor minus one.
    EXPECT_EQ(drv.SetBaudrate(0, 115200, -1), 115163);
    EXPECT_EQ(sim.card(0).Register(8), 0x8000 | 1041);
    EXPECT_EQ(drv.SetBaudrate(0, 115200, 0), 115107);
    EXPECT_EQ(sim.card(0).Register(8), 416);
}

TEST_F(QJ8662DrvTest, TimerFrequencyZeroAndNormal)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    ASSERT_TRUE(Open());
    double frequency = 0.0;
    double ratio = 0.3;
    // A frequency of zero must not end in a division by zero; the timer gets fixed values instead,
    // whatever the ratio is.
    EXPECT_EQ(drv.SetTimerFrequency(2, frequency, ratio), 0);
    EXPECT_EQ(sim.card(0).Register(36), 0);
    EXPECT_EQ(sim.card(0).Register(38), 1);
    EXPECT_EQ(sim.card(0).Register(44) >> 4 & 0xF, 0);

    frequency = 10.0;
    ratio = 0.5;
    // The return value is the prescaler step, stored for timer 3 in bits 8 to 11 of register 44.
    // Step 5 works out as a division by 64: 40000000 / 64 / 62500 = 10 Hz, with 62499 written as
    // the divisor minus one.
    EXPECT_EQ(drv.SetTimerFrequency(3, frequency, ratio), 5);
    EXPECT_DOUBLE_EQ(frequency, 10.0);
    EXPECT_EQ(sim.card(0).Register(40), 62499);
    EXPECT_EQ(sim.card(0).Register(44) >> 8 & 0xF, 5);
    EXPECT_DOUBLE_EQ(drv.GetTimerFrequency(3), 10.0);
    // Writes in order: divisor, prescaler, ratio count.
    const std::vector<QJ8662Sim::RegisterWrite> writes = sim.card(0).Writes();
    // Stops the test here if there are too few writes, because size() - 3 is unsigned and would
    // wrap to a huge index.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[writes.size() - 3].offset, 40);
    EXPECT_EQ(writes[writes.size() - 2].offset, 44);
    EXPECT_EQ(writes[writes.size() - 1].offset, 42);
    EXPECT_EQ(drv.SetTimerFrequency(4, frequency, ratio), -1);
}

TEST_F(QJ8662DrvTest, StrobesWithAnInvalidChannelDoNothing)
{
    ASSERT_TRUE(Open());
    // Encoders are channels 6 and 7 and the ADCs 10 and 11. These two valid strobes come first and
    // are wiped from the log, so that the empty log below is down to the invalid channels.
    drv.ClearEncoder(6);
    drv.LatchEncoder(7);
    sim.card(0).ClearWrites();
    drv.ClearEncoder(5);
    drv.LoadEncoder(8);
    drv.LatchEncoder(0);
    drv.EnableRefEncoder(-1);
    drv.StartADCConversion(9);
    EXPECT_TRUE(sim.card(0).Writes().empty());
    drv.EnableRefEncoder(7);
    drv.StartADCConversion(11);
    EXPECT_EQ(sim.card(0).WritesTo(2), (std::vector<uint16>{0x0080, 0x0200}));
}

TEST_F(QJ8662DrvTest, EncoderAndAdcValues)
{
    ASSERT_TRUE(Open());
    sim.card(0).SetEncoderLatched(1, 0x12345678);
    sim.card(0).SetADCValue(0, 0x0ABC);
    // Opening has already written to register 2, so the log is emptied to leave just the latch
    // strobe of GetEncoderValue.
    sim.card(0).ClearWrites();
    EXPECT_EQ(drv.GetEncoderValue(7), 0x12345678u);
    EXPECT_EQ(sim.card(0).WritesTo(2), std::vector<uint16>{0x0040});  // latched first
    EXPECT_EQ(drv.GetADCValue(10), 0x0ABC);
    // The 32-bit preload is split over two 16-bit registers, low half at 24 and high half at 26.
    drv.SetEncoderPreload(6, 0xAABBCCDD);
    EXPECT_EQ(sim.card(0).Register(24), 0xCCDD);
    EXPECT_EQ(sim.card(0).Register(26), 0xAABB);
    drv.SetEncoderLatchSource(6, 17);
    drv.SetEncoderMode(6, 5);
    EXPECT_EQ(drv.GetEncoderLatchSource(6), 17);
    EXPECT_EQ(drv.GetEncoderMode(6), 5);
}

TEST_F(QJ8662DrvTest, SynchronisedChannelsDeliverFramesInStep)
{
    ASSERT_TRUE(Open());
    drv.SetupChannel(0, true);
    drv.SetupChannel(1, true);
    ASSERT_TRUE(drv.SetSyncMasterChannel(1, 0));
    EXPECT_TRUE(drv.IsSynchronized(0));
    // Frames of two words: a start word and one with bit 8 set.
    sim.card(0).PushWords({0x0001, 0x0102, 0x0803, 0x0904, 0x0005});
    drv.ReadKernelDriver();
    EXPECT_TRUE(Take(0).empty());  // the slave's frame is not complete yet
    sim.card(0).PushWords({0x0806});
    drv.ReadKernelDriver();
    EXPECT_EQ(Take(0), (std::vector<uint16>{0x0001, 0x0102}));
    EXPECT_EQ(Take(1), (std::vector<uint16>{0x0803, 0x0904}));
}

// Synchronisation is one level deep: a channel that follows a master cannot be one, and a master
// cannot start to follow. Deactivating master channel 3 also releases its slave, channel 2.
TEST_F(QJ8662DrvTest, SyncWiringRulesAndDeactivation)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetSyncMasterChannel(0, 6));   // a sensor may follow an encoder
    EXPECT_FALSE(drv.SetSyncMasterChannel(1, 0));  // channel 0 already follows a master
    EXPECT_FALSE(drv.SetSyncMasterChannel(6, 1));  // only sensor channels follow
    EXPECT_FALSE(drv.SetSyncMasterChannel(1, 12));
    ASSERT_TRUE(drv.SetSyncMasterChannel(2, 3));
    EXPECT_FALSE(drv.SetSyncMasterChannel(3, 4));  // channel 3 is a master already
    drv.SetupChannel(3, true);
    drv.SetupChannel(3, false);
    EXPECT_EQ(drv.GetSyncMaster(2), -1);
    EXPECT_FALSE(drv.IsSynchronized(2));
}

TEST_F(QJ8662DrvTest, ChannelOutputIsBounded)
{
    ASSERT_TRUE(Open());
    // Ten words more than the limit of 0x20000 for one channel; the surplus is dropped and the
    // output does not grow.
    sim.card(0).PushWords(std::vector<uint16>(0x20000 + 10, 0x0041));
    drv.ReadKernelDriver();
    EXPECT_EQ(Take(0).size(), 0x20000u);
}

TEST_F(QJ8662DrvTest, CtrlDAQAndGatesInRegister4)
{
    ASSERT_TRUE(Open());
    drv.SetupChannel(0, true);
    drv.SetupChannel(7, true);
    drv.CtrlDAQ();
    EXPECT_EQ(sim.card(0).Register(4), 0x0081);
    // Gate bits are inverted: a set bit means the gate is not used. UseGate reaches the register
    // without another CtrlDAQ and keeps the enable bits 0 and 7.
    drv.UseGate(3, false);
    drv.UseGate(9, false);
    drv.UseGate(0, true);
    EXPECT_EQ(sim.card(0).Register(4), 0x0081 | 1 << 13 | 1 << 15);
}

TEST_F(QJ8662DrvTest, WriteCmdWordsAndFailures)
{
    ASSERT_TRUE(Open());
    const uint8 bytes[2] = {0x10, 0x20};
    EXPECT_EQ(drv.WriteCmd(2, bytes, 2, false), 1);
    ASSERT_EQ(sim.card(0).WriteCalls().size(), 1u);
    // One command byte becomes one 16-bit word with the channel above it: 2 << 9 is 0x0400, plus
    // 0x10 gives 0x0410. This differs from received words, which carry the index from bit 11.
    EXPECT_EQ(sim.card(0).WriteCalls()[0].words, (std::vector<uint16>{0x0410, 0x0420}));
    EXPECT_EQ(drv.WriteCmd(2, bytes, 0, false), 0);
    EXPECT_EQ(drv.WriteCmd(6, bytes, 2, false), -1);
    // A write that takes fewer bytes than asked counts as a failure, just like one the kernel
    // driver refuses.
    sim.card(0).SetShortWrites(true);
    EXPECT_EQ(drv.WriteCmd(2, bytes, 2, false), -1);
    sim.card(0).SetShortWrites(false);
    sim.card(0).SetFailWrites(true);
    EXPECT_EQ(drv.WriteCmd(2, bytes, 2, false), -1);
}

TEST_F(QJ8662DrvTest, LatchSourceDatarates)
{
    sim.card(0).SetHardware(12, 2, true, true, true);
    ASSERT_TRUE(Open());
    drv.SetDatarate(2, 500.0);
    double f = 250.0;
    double r = 0.5;
    drv.SetTimerFrequency(1, f, r);
    struct Case {
        int ch;
        int source;
        double rate;
    };
    // Built after SetTimerFrequency, so f is the value left by that call. Source 1 yields the rate
    // of timer 1 and source 6 that of sensor channel 2. Sources 12 and 13 give 0.0, whereas 0 and
    // the codes past a channel's range give -1.
    const Case cases[] = {
        {6, 0, -1.0}, {6, 1, f},     {6, 6, 500.0}, {6, 12, 0.0},   {6, 19, -1.0}, {8, 0, -1.0},
        {8, 1, f},    {8, 6, 500.0}, {10, 0, -1.0}, {11, 6, 500.0}, {11, 13, 0.0}, {10, 14, -1.0},
    };
    for (const Case& c : cases) {
        if (c.ch == 6) {
            drv.SetEncoderLatchSource(6, c.source);
        } else if (c.ch == 8) {
            drv.SetDigitalInLatchSource(c.source);
        } else {
            drv.SetADCLatchSource(c.ch, c.source);
        }
        EXPECT_DOUBLE_EQ(drv.GetDatarateOfLatchSrc(c.ch), c.rate) << c.ch << " " << c.source;
    }
    // Channel 3 is a sensor and has no latch source, hence -1.
    EXPECT_DOUBLE_EQ(drv.GetDatarateOfLatchSrc(3), -1.0);
}

}  // namespace
