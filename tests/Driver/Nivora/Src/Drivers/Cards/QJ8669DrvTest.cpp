// QJ8669Drv against the simulated kernel driver of the card.
#include "Src/Drivers/QJ8669Drv.h"

#include "Base/ParamExchange.h"
#include "QJ8669Sim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks a driver for a four-channel card whose FIFO delivers 32-bit words, using two simulated
// cards. Words pushed into a card are fetched by ReadFIFO, sorted by channel, optionally held back
// by the master and slave synchronisation, and turned into bytes by ConvertData, which the tests
// compare as strings. In the other direction, settings and commands are checked through the
// registers and command words that the simulator records. Data and overflow flags are used up when
// they are collected, so the order of the calls within a test matters.
std::string Bytes(const std::vector<uint8>& v)
{
    return std::string(v.begin(), v.end());
}

class QJ8669DrvTest : public ::testing::Test {
protected:
    QJ8669DrvTest() : sim(2), drv(logs) {}

    bool Open(int32 instance = 0)
    {
        ParamExchange params;
        params.SetParameter("CP_CardInstance", instance, true);
        return drv.OpenDevice(params);
    }

    // Starts with an empty vector, so the result is what this one call delivers. An empty string
    // means that no value is ready for the channel.
    std::string Convert(int channel)
    {
        std::vector<uint8> bytes;
        double time = 0.0;
        drv.ConvertData(channel, bytes, time);
        return Bytes(bytes);
    }

    // The driver comes last and is therefore destroyed first, while the simulated cards and the
    // logs it refers to still exist.
    QJ8669Sim sim;
    XJLogFileList logs;
    QJ8669Drv drv;
};

TEST_F(QJ8669DrvTest, MissingCardInstanceIsCannotOpen)
{
    // With two cards the instances are 0 and 1, so 2 is the first one missing.
    EXPECT_FALSE(Open(2));
    EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
    EXPECT_NE(std::string(drv.m_ErrorMsg.m_ErrorText.c_str())
                  .find("QJ8669Drv::EnumDevices does not found device 2, just 2 devices found"),
              std::string::npos)
        << drv.m_ErrorMsg.m_ErrorText.c_str();
    EXPECT_FALSE(drv.IsDeviceOpen());
    // Without a device, card operations do nothing.
    EXPECT_EQ(drv.WriteCmd(0, reinterpret_cast<const uint8*>("x"), 1, false), -1);
    EXPECT_EQ(drv.ReadFIFO(), 0u);
}

TEST_F(QJ8669DrvTest, FifoWordsGoToTheirChannelAndConvert)
{
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(sim.card(1).OpenHandles(), 1);
    // The channel sits above bit 16 and the value in the low 16 bits: 0x0002ABCD is 0xABCD for
    // channel 2.
    sim.card(1).PushWords({0x0002ABCD, 0x00000011, 0x00031234});
    EXPECT_EQ(drv.ReadFIFO(), 3u);
    // A value becomes four bytes: the value with its low byte first, then 0x58 plus the channel,
    // then 0xA5. The length is passed explicitly because other values contain zero bytes, which
    // would end a plain string literal early.
    EXPECT_EQ(Convert(2), std::string("\xCD\xAB\x5A\xA5", 4));
    EXPECT_EQ(Convert(0), std::string("\x11\x00\x58\xA5", 4));
    EXPECT_EQ(Convert(3), std::string("\x34\x12\x5B\xA5", 4));
    EXPECT_EQ(Convert(2), "");  // the output was emptied

    // In command mode a value yields just its low byte, so 0xABCD becomes 0xCD without a trailer.
    drv.SetCommandMode(2, true);
    sim.card(1).PushWords({0x0002ABCD});
    drv.ReadFIFO();
    EXPECT_EQ(Convert(2), "\xCD");
}

TEST_F(QJ8669DrvTest, FullFifoReadMeansReadAgainNotOverflow)
{
    ASSERT_TRUE(Open());
    std::vector<uint32> words;
    // One read takes up to 4096 words. A full read may have left more behind, so the driver reads
    // again and gets the other 100. Spread over four channels, 4196 words are 1049 values each.
    for (uint32 i = 0; i < 4096 + 100; ++i) {
        words.push_back(uint32(i % 4) << 16 | (i & 0xFFFF));
    }
    sim.card(0).PushWords(words);
    EXPECT_EQ(drv.ReadFIFO(), 4196u);
    EXPECT_EQ(sim.card(0).FifoSize(), 0u);
    for (int ch = 0; ch < 4; ++ch) {
        // Preset to the opposite of the expected result, to prove that the call writes it.
        bool overflow = true;
        drv.GetOverflow(ch, overflow);
        EXPECT_FALSE(overflow) << ch;
        EXPECT_EQ(Convert(ch).size(), 4u * 1049) << ch;
    }
    // 4095 words are one read.
    const int readsBefore = sim.card(0).ReadCalls();
    // One word less than a full read shows that the FIFO is empty, so no second read is needed.
    sim.card(0).PushWords(std::vector<uint32>(4095, 0));
    drv.ReadFIFO();
    EXPECT_EQ(sim.card(0).ReadCalls() - readsBefore, 1);
}

TEST_F(QJ8669DrvTest, OutputHoldsAtMost4096Values)
{
    ASSERT_TRUE(Open());
    // All words go to channel 1, so 4096 fit and the last 4 do not. Channel 0 must not report this
    // loss.
    sim.card(0).PushWords(std::vector<uint32>(4100, 0x00010007));
    drv.ReadFIFO();
    // The words beyond are lost, and the channel's user is told once.
    bool overflow = false;
    drv.GetOverflow(1, overflow);
    EXPECT_TRUE(overflow);
    drv.GetOverflow(1, overflow);
    EXPECT_FALSE(overflow);
    drv.GetOverflow(0, overflow);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(Convert(1).size(), 4096u * 4);
}

TEST_F(QJ8669DrvTest, FramesTheSynchronisationRepeatsAreCounted)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetSyncMasterChannel(1, 0));
    // The slave misses its frames while the master goes on.
    sim.card(0).PushWords({0x00000001, 0x00010011, 0x00000002, 0x00010012, 0x00000003, 0x00000004, 0x00000005});
    drv.ReadFIFO();
    bool overflow = true;
    int32 repeated = 0;
    drv.GetOverflow(1, overflow, &repeated);
    EXPECT_FALSE(overflow);
    EXPECT_GT(repeated, 0);
    drv.GetOverflow(1, overflow, &repeated);
    EXPECT_EQ(repeated, 0) << "handed out once";
    drv.GetOverflow(0, overflow, &repeated);
    EXPECT_EQ(repeated, 0) << "the master repeats nothing";
}

TEST_F(QJ8669DrvTest, FailedFifoReadTakesNothing)
{
    ASSERT_TRUE(Open());
    // Both words belong to channel 0, so an empty result there shows that nothing from the failed
    // read was kept.
    sim.card(0).PushWords({1, 2});
    sim.card(0).SetFailReads(true);
    EXPECT_EQ(drv.ReadFIFO(), 0u);
    EXPECT_EQ(Convert(0), "");
}

TEST_F(QJ8669DrvTest, MasterAndSlaveDeliverInStep)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetSyncMasterChannel(1, 0));
    EXPECT_TRUE(drv.IsSynchronized(0));
    EXPECT_TRUE(drv.IsSynchronized(1));
    EXPECT_FALSE(drv.IsSynchronized(2));

    // A value is released when the next one of its channel has arrived, on master and slave alike.
    // After the first pair both wait; the second pair releases 0x0001 and 0x0011 and is then held
    // itself.
    sim.card(0).PushWords({0x00000001, 0x00010011});
    drv.ReadFIFO();
    EXPECT_EQ(Convert(0), "");
    EXPECT_EQ(Convert(1), "");
    sim.card(0).PushWords({0x00000002, 0x00010012, 0x00020099});
    drv.ReadFIFO();
    EXPECT_EQ(Convert(0), std::string("\x01\x00\x58\xA5", 4));
    EXPECT_EQ(Convert(1), std::string("\x11\x00\x59\xA5", 4));
    EXPECT_EQ(Convert(2), std::string("\x99\x00\x5A\xA5", 4));  // unsynchronised: at once

    // While bypassed, the slave's values go straight through.
    drv.SetSyncBypass(1, true);
    sim.card(0).PushWords({0x00010013});
    drv.ReadFIFO();
    EXPECT_EQ(Convert(1), std::string("\x13\x00\x59\xA5", 4));
}

// Master and slave are exclusive roles, and a channel cannot follow itself. Passing -1 as the
// master dissolves the link, after which the former master no longer counts as synchronised
// either.
TEST_F(QJ8669DrvTest, SyncMasterWiringRules)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(drv.SetSyncMasterChannel(0, 3));
    EXPECT_FALSE(drv.SetSyncMasterChannel(1, 0));  // channel 0 follows a master
    ASSERT_TRUE(drv.SetSyncMasterChannel(2, 1));
    EXPECT_FALSE(drv.SetSyncMasterChannel(1, 3));  // channel 1 is already a master
    EXPECT_FALSE(drv.SetSyncMasterChannel(2, 2));
    EXPECT_EQ(drv.GetSyncMaster(2), 1);
    EXPECT_TRUE(drv.SetSyncMasterChannel(2, -1));
    EXPECT_EQ(drv.GetSyncMaster(2), -1);
    EXPECT_FALSE(drv.IsSynchronized(1));
}

TEST_F(QJ8669DrvTest, DeactivatedMasterReleasesItsSlaves)
{
    ASSERT_TRUE(Open());
    drv.SetChannel(0, true, 5);
    drv.SetChannel(1, true, 5);
    ASSERT_TRUE(drv.SetSyncMasterChannel(1, 0));
    drv.SetChannel(0, false, 0);
    EXPECT_EQ(drv.GetSyncMaster(1), -1);
    EXPECT_FALSE(drv.IsSynchronized(1));
    // No master word is pushed: a slave still tied to channel 0 would hold this value back, while
    // a released one delivers it at once.
    sim.card(0).PushWords({0x00010042});
    drv.ReadFIFO();
    EXPECT_EQ(Convert(1), std::string("\x42\x00\x59\xA5", 4));
}

TEST_F(QJ8669DrvTest, StrobesWriteOnlyTheirOwnBit)
{
    ASSERT_TRUE(Open());
    drv.SystemReset();
    drv.ClearCounter();
    drv.LoadCounter();
    drv.LatchCounter();
    drv.UnlockTraceC();
    // One write per call, in call order. A strobe must not carry the bits of earlier ones, or it
    // would trigger those actions again.
    const std::vector<uint32> expected = {0x100, 0x200, 0x400, 0x800, 0x1000};
    EXPECT_EQ(sim.card(0).WritesTo(4), expected);
}

TEST_F(QJ8669DrvTest, StatusBitsAndCounter)
{
    ASSERT_TRUE(Open());
    // Two status bits are set, and exactly two of the four checks below must see theirs. They are
    // set after Open, so the driver has to read the register when asked.
    sim.card(0).SetStatusBits(1u << 6 | 1u << 12);
    sim.card(0).SetFpgaVersion(3);
    sim.card(0).SetLatchedCounter(0xBEEF);
    EXPECT_TRUE(drv.CheckGate());
    EXPECT_FALSE(drv.CheckRef());
    EXPECT_FALSE(drv.CheckRefMark1());
    EXPECT_TRUE(drv.CheckRefMark2());
    EXPECT_EQ(drv.GetFPGAVersion(), 3);
    EXPECT_EQ(drv.GetCntReg(), 0xBEEF);
    drv.SetLatch(0x1234);
    EXPECT_EQ(sim.card(0).WritesTo(20), std::vector<uint32>{0x1234});
}

// Settings for four channels are packed into registers 8 and 12 as groups of four bits, one bit
// per channel, so channel 3 uses the highest bit of its group. For the enables, channels 0, 1 and
// 3 give 1 + 2 + 8 = 0xB.
TEST_F(QJ8669DrvTest, CtrlDAQProgramsGateConversionBaudAndEnables)
{
    ASSERT_TRUE(Open());
    sim.card(0).SetFpgaVersion(2);
    drv.SetChannel(0, true, 4);   // C, R, A all 0
    drv.SetChannel(1, true, 3);   // C only
    drv.SetChannel(3, true, 24);  // A only
    drv.SetBaudrate(0, 691200);   // F
    drv.SetBaudrate(1, 1250000);  // F and S
    drv.SetBaudrate(3, 500000);   // unknown: bits stay
    // The gate bits are inverted: using gate 1/2 clears bit 12, while gate 3/4, left unused, has
    // bit 13 set.
    drv.SetUseGate12(1);
    drv.CtrlDAQ();
    const uint32 reg8 = sim.card(0).Register(8);
    const uint32 reg12 = sim.card(0).Register(12);
    EXPECT_EQ(reg8 & 0xF, 0xBu);              // channels 0, 1 and 3 enabled
    EXPECT_EQ(reg8 >> 4 & 0xF, 0x3u | 0x4u);  // F: 0, 1 set; 2 keeps 687500 default
    EXPECT_EQ(reg8 >> 8 & 0xF, 0x2u);         // C of channel 1
    EXPECT_EQ(reg8 & (1u << 12), 0u);         // gate 1/2 used
    EXPECT_NE(reg8 & (1u << 13), 0u);         // gate 3/4 not used
    EXPECT_EQ(reg12 >> 4 & 0xF, 0x0u);        // R
    EXPECT_EQ(reg12 >> 8 & 0xF, 0x8u);        // A of channel 3
    EXPECT_EQ(reg12 >> 12 & 0xF, 0x2u);       // S of channel 1

    // Type 4 in command mode keeps C, R and A at 0.
    drv.SetCommandMode(0, true);
    EXPECT_EQ(sim.card(0).Register(8) >> 8 & 1u, 0u);
    EXPECT_EQ(sim.card(0).Register(12) >> 4 & 1u, 0u);
    // Type 3 swaps its bits in command mode: C goes from 1 to 0 and R from 0 to 1. SetCommandMode
    // updates the registers itself, without another CtrlDAQ.
    drv.SetCommandMode(1, true);
    EXPECT_EQ(sim.card(0).Register(8) >> 9 & 1u, 0u);
    EXPECT_EQ(sim.card(0).Register(12) >> 5 & 1u, 1u);
}

TEST_F(QJ8669DrvTest, GatesAndSensorResets)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(drv.SetUseGate34(1));
    // The return value is the setting now in force, not success or failure, so an ignored argument
    // still returns true here.
    EXPECT_TRUE(drv.SetUseGate34(2));  // not 0 or 1: unchanged
    EXPECT_FALSE(drv.SetUseGate12(0));
    // Unlike the strobes, this bit is a level: it stays set until the call with false.
    drv.SensorReset34(true);
    EXPECT_NE(sim.card(0).Register(8) & (1u << 15), 0u);
    drv.SensorReset34(false);
    EXPECT_EQ(sim.card(0).Register(8) & (1u << 15), 0u);
}

TEST_F(QJ8669DrvTest, BaudRatesFollowSensorTypeAndFirmware)
{
    ASSERT_TRUE(Open());
    sim.card(0).SetFpgaVersion(1);
    drv.SetChannel(2, true, 8);
    int real = 0;
    EXPECT_EQ(drv.SetBaudrate(2, 115200), 115200);
    EXPECT_EQ(drv.GetBaudrate(2, &real), 115200);
    EXPECT_EQ(real, 115200);
    drv.SetChannel(1, true, 5);
    // A rate the firmware cannot do is replaced by 687500, and the return value tells the caller
    // which rate was taken.
    EXPECT_EQ(drv.SetBaudrate(1, 1250000), 687500);  // needs firmware 1.3
}

TEST_F(QJ8669DrvTest, CommandsGoOutInPiecesOf4096Bytes)
{
    ASSERT_TRUE(Open());
    const std::string command(5000, 'Q');
    EXPECT_EQ(drv.WriteCmd(1, reinterpret_cast<const uint8*>(command.data()), int(command.size()), false), 1);
    // A command byte travels as a 32-bit word, so the first piece has 4096 * 4 = 16384 bytes and
    // the remaining 904 command bytes make 3616.
    EXPECT_EQ(sim.card(0).CommandCallBytes(), (std::vector<uint32>{16384, 3616}));
    const std::vector<uint32> words = sim.card(0).CommandWords();
    ASSERT_EQ(words.size(), 5000u);
    // Channel 1 is in the upper half and the character Q, 0x51, in the low byte.
    EXPECT_EQ(words.front(), 0x00010051u);
}

TEST_F(QJ8669DrvTest, CommandFailuresAreReported)
{
    ASSERT_TRUE(Open());
    const uint8 bytes[3] = {1, 2, 3};
    // A partly accepted command counts as failed, the same as a refused one.
    sim.card(0).SetShortCommands(true);
    EXPECT_EQ(drv.WriteCmd(0, bytes, 3, false), -1);
    sim.card(0).SetShortCommands(false);
    sim.card(0).SetFailCommands(true);
    EXPECT_EQ(drv.WriteCmd(0, bytes, 3, false), -1);
    EXPECT_EQ(drv.WriteCmd(4, bytes, 3, false), -1);
}

TEST_F(QJ8669DrvTest, EncoderDatarateFollowsTheLatchSource)
{
    ASSERT_TRUE(Open());
    drv.SetChannelDatarate(1, 2500.0);
    // Latch source 2 stands for channel 1, so the encoder on channel 3 inherits its 2500. Source 6
    // gives 0.0, and with the fourth field false the result is -1, whatever the source.
    drv.SetEncoderSettings({0, false, false, true, 2, 0});
    EXPECT_DOUBLE_EQ(drv.GetEncoderDatarate(3), 2500.0);
    drv.SetEncoderSettings({0, false, false, true, 6, 0});
    EXPECT_DOUBLE_EQ(drv.GetEncoderDatarate(3), 0.0);
    drv.SetEncoderSettings({0, false, false, false, 2, 0});
    EXPECT_DOUBLE_EQ(drv.GetEncoderDatarate(3), -1.0);
    EXPECT_DOUBLE_EQ(drv.GetEncoderDatarate(2), -1.0);
    ASSERT_TRUE(drv.SetSyncMasterChannel(2, 1));
    EXPECT_DOUBLE_EQ(drv.GetMasterDatarate(2), 2500.0);
    // Channel 0 has no master and gives -1, whereas channel 7 does not exist and gives 0.0.
    EXPECT_DOUBLE_EQ(drv.GetMasterDatarate(0), -1.0);
    EXPECT_DOUBLE_EQ(drv.GetMasterDatarate(7), 0.0);
}

TEST_F(QJ8669DrvTest, EncoderSettingsReachRegister16)
{
    ASSERT_TRUE(Open());
    // The values fill their fields without overlapping: 2 from bit 4, the three flags in bits 6 to
    // 8, 7 from bit 9 and 3 from bit 12, together 0x3FE0.
    drv.SetEncoderSettings({2, true, true, true, 7, 3});
    drv.ApplyEncoderSettings();
    EXPECT_EQ(sim.card(0).Register(16), 2u << 4 | 1u << 6 | 1u << 7 | 1u << 8 | 7u << 9 | 3u << 12);
}

}  // namespace
