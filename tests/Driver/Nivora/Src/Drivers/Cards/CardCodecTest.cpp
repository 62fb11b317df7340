// The pure protocol and calculation functions of both cards, by tables.
#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Drivers/QJ8669Frames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CardCodec, ControlCodesAreThoseOfDeviceType8000)
{
    EXPECT_EQ(QJ8669::kIoctlWriteRegister, 0x80002000u);
    EXPECT_EQ(QJ8669::kIoctlReadRegister, 0x80002004u);
    EXPECT_EQ(QJ8669::kIoctlWriteCommand, 0x8000200Cu);
    EXPECT_EQ(QJ8662::kIoctlDataAvail, 0x80002008u);
    EXPECT_EQ(QJ8662::kIoctlClearKernelBuffer, 0x8000200Cu);
    EXPECT_EQ(QJ8662::kIoctlGetTempSettings, 0x80002020u);
    EXPECT_EQ(QJ8662::kIoctlSetTempSettings, 0x80002024u);
}

TEST(CardCodec, RegisterRecordIsThreeLittleEndianWords)
{
    uint8 bytes[12];
    QJ8669::EncodeRegisterRecord({20, 4, 0xA1B2C3D4}, bytes);
    const uint8 expected[12] = {20, 0, 0, 0, 4, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
    const QJ8669::RegisterRecord back = QJ8669::DecodeRegisterRecord(bytes);
    EXPECT_EQ(back.offset, 20u);
    EXPECT_EQ(back.width, 4u);
    EXPECT_EQ(back.value, 0xA1B2C3D4u);
}

TEST(QJ8669Codec, FifoWordsAndSensorValues)
{
    EXPECT_EQ(QJ8669::FifoChannel(0x0002ABCD), 2);
    EXPECT_EQ(QJ8669::FifoPayload(0x0002ABCD), 0xABCD);
    EXPECT_EQ(QJ8669::FifoChannel(0xFFFFFFFF), 3);  // higher bits are not used
    EXPECT_EQ(QJ8669::SensorValueWord(0x0002ABCD), 0xA55AABCDu);
    EXPECT_EQ(QJ8669::SensorValueWord(0xFFFC0001), 0xA5580001u);
    EXPECT_EQ(QJ8669::CommandWord(5, 0x41), 0x00010041u);  // channel & 3
}

TEST(QJ8669Codec, ConversionBitsBySensorType)
{
    struct Case {
        int type;
        bool commandMode;
        bool applies;
        bool c, r, a;
    };
    const Case cases[] = {
        {4, true, true, false, false, false},  // type 4 wins over command mode
        {5, true, true, false, true, false},   // command mode: R only
        {2, false, true, false, false, true},    {23, false, true, false, false, true},
        {24, false, true, false, false, true},   {3, false, true, true, false, false},
        {5, false, true, true, true, false},     {61, false, true, true, true, false},
        {71, false, true, true, true, false},    {0, false, false, false, false, false},
        {10, false, false, false, false, false}, {60, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        QJ8669::ConversionBits bits{true, true, true};
        EXPECT_EQ(QJ8669::ConversionFor(c.type, c.commandMode, bits), c.applies) << c.type;
        if (c.applies) {
            EXPECT_EQ(bits.c, c.c) << c.type;
            EXPECT_EQ(bits.r, c.r) << c.type;
            EXPECT_EQ(bits.a, c.a) << c.type;
        }
    }
}

TEST(QJ8669Codec, BaudBitsAndRealRates)
{
    struct BaudCase {
        int rate;
        bool known;
        bool f, s;
    };
    const BaudCase baud[] = {{625000, true, false, false}, {687500, true, true, false}, {691200, true, true, false},
                             {115200, true, false, true},  {1250000, true, true, true}, {500000, false, false, false}};
    for (const BaudCase& b : baud) {
        bool f = false;
        bool s = false;
        EXPECT_EQ(QJ8669::BaudBitsFor(b.rate, f, s), b.known) << b.rate;
        if (b.known) {
            EXPECT_EQ(f, b.f) << b.rate;
            EXPECT_EQ(s, b.s) << b.rate;
        }
    }

    struct RealCase {
        int type;
        int desired;
        int fpga;
        int real;
    };
    const RealCase real[] = {
        {2, 687500, 0, 115200},  {61, 1250000, 2, 115200}, {5, 1250000, 2, 1250000}, {5, 1250000, 1, 687500},
        {5, 115200, 3, 687500},  {8, 115200, 1, 115200},   {8, 115200, 0, 687500},   {62, 115200, 1, 115200},
        {8, 1250000, 3, 687500}, {0, 115200, 3, 687500},   {99, 625000, 3, 687500},
    };
    for (const RealCase& r : real) {
        EXPECT_EQ(QJ8669::RealBaudrate(r.type, r.desired, r.fpga), r.real) << r.type << " " << r.desired;
    }
}

TEST(QJ8669Codec, RegisterBitsOfOneChannelLeaveTheOthers)
{
    uint32 reg8 = 0xFFFFFFFF;
    uint32 reg12 = 0xFFFFFFFF;
    QJ8669::ApplyConversionBits(reg8, reg12, 2, 4, false);  // C, R, A of channel 2 cleared
    EXPECT_EQ(reg8, 0xFFFFFFFFu & ~(1u << 10));
    EXPECT_EQ(reg12, 0xFFFFFFFFu & ~(1u << 6) & ~(1u << 10));
    QJ8669::ApplyBaudBits(reg8, reg12, 1, 625000);
    EXPECT_EQ(reg8 & (1u << 5), 0u);
    EXPECT_EQ(reg12 & (1u << 13), 0u);
    const uint32 before8 = reg8;
    const uint32 before12 = reg12;
    QJ8669::ApplyBaudBits(reg8, reg12, 1, 500000);
    QJ8669::ApplyConversionBits(reg8, reg12, 1, 0, false);
    EXPECT_EQ(reg8, before8);
    EXPECT_EQ(reg12, before12);
}

TEST(QJ8669Codec, EncoderSetupKeepsBitsOutsideFourToThirteen)
{
    const QJ8669::EncoderSettings s{3, true, false, true, 5, 2};
    const uint32 reg = QJ8669::EncoderSetupRegister(0xFFFFC00Fu, s);
    EXPECT_EQ(reg, 0xFFFFC00Fu | 3u << 4 | 1u << 6 | 1u << 8 | 5u << 9 | 2u << 12);
    EXPECT_EQ(QJ8669::EncoderSetupRegister(0xFFFFFFFFu, {0, false, false, false, 0, 0}), 0xFFFFC00Fu);
}

TEST(QJ8662Codec, DataWordChannels)
{
    struct Case {
        uint16 word;
        int channel;
    };
    const Case cases[] = {
        {0x0041, 0},  {0x2841, 5},  {0x3000, -1}, {0x3800, -1},  // type 0, sub-channel 6 and 7 invalid
        {0x4000, 6},  {0x4800, 7},  {0x5000, -1},                // type 1
        {0x8000, 8},  {0x8800, -1},                              // type 2
        {0xC000, 10}, {0xC800, 11}, {0xD000, -1},                // type 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QJ8662::DataWordChannel(c.word), c.channel) << std::hex << c.word;
    }
    EXPECT_TRUE(QJ8662::IsFrameStartWord(0x28FF));
    EXPECT_FALSE(QJ8662::IsFrameStartWord(0x2941));
    EXPECT_EQ(QJ8662::CommandWord(3, 0x5A), 0x085A);
    EXPECT_EQ(QJ8662::SensorDataWord(2, 0x41, false), 0x1141);
}

TEST(QJ8662Codec, ClocksAndBaudDivisors)
{
    EXPECT_EQ(QJ8662::QuartzFrequency(0, 2, 12), 40000000.0);
    EXPECT_EQ(QJ8662::QuartzFrequency(1, 2, 12), 40000000.0);
    EXPECT_EQ(QJ8662::QuartzFrequency(0, 3, 12), 48000000.0);
    EXPECT_EQ(QJ8662::QuartzFrequency(1, 3, 12), 120000000.0);
    EXPECT_EQ(QJ8662::QuartzFrequency(1, 3, 9), 48000000.0);
    EXPECT_FALSE(QJ8662::SupportsHighBaudFactor(2, 12));
    EXPECT_FALSE(QJ8662::SupportsHighBaudFactor(3, 9));
    EXPECT_TRUE(QJ8662::SupportsHighBaudFactor(3, 10));

    struct Case {
        double q0, q1;
        int baud;
        int force;
        bool support;
        uint16 reg;
        int real;
    };
    const Case cases[] = {
        {40e6, 40e6, 115200, -1, false, 346, 115273},
        {40e6, 40e6, 9600, 1, false, 4166, 9599},  // no high factor without support
        {48e6, 120e6, 115200, -1, true, 0x8000 | 1041, 115163},
        {48e6, 120e6, 115200, 0, true, 416, 115107},
        {48e6, 120e6, 2400, -1, true, 19999, 2400},      // low rate, both exact: normal factor
        {48e6, 120e6, 1200, -1, true, 32767, 1464},      // both clamped, the normal factor deviates less
        {40e6, 40e6, 80000000, -1, false, 0, 40000000},  // divisor clamped at 0
    };
    for (const Case& c : cases) {
        const QJ8662::BaudSetting s = QJ8662::CalcBaudSetting(c.q0, c.q1, c.baud, c.force, c.support);
        EXPECT_EQ(s.registerValue, c.reg) << c.baud;
        EXPECT_EQ(int(s.realRate[s.highFactor ? 1 : 0]), c.real) << c.baud;
    }
}

TEST(QJ8662Codec, TimerSettings)
{
    const double clock = 20e6;  // 40 MHz quartz, halved
    QJ8662::TimerSetting off = QJ8662::CalcTimerSetting(clock, 0.0, 0.25);
    EXPECT_EQ(off.divisor, 0);
    EXPECT_EQ(off.prescaler, 0);
    EXPECT_EQ(off.ratioCount, 1);
    EXPECT_EQ(off.frequency, 0.0);
    EXPECT_EQ(off.ratio, 0.25);
    EXPECT_EQ(QJ8662::CalcTimerSetting(clock, 0.0, 0.0).ratioCount, 0);

    // 1 kHz: exact with the smallest prescaler that fits (20000 - 1 fits).
    QJ8662::TimerSetting t = QJ8662::CalcTimerSetting(clock, 1000.0, 0.5);
    EXPECT_EQ(t.prescaler, 0);
    EXPECT_EQ(t.divisor, 19999);
    EXPECT_EQ(t.ratioCount, 10000);
    EXPECT_DOUBLE_EQ(t.frequency, 1000.0);
    EXPECT_DOUBLE_EQ(t.ratio, 0.5);

    // 10 Hz needs a prescaler: 2e6 / 2^5 = 62500 counts.
    t = QJ8662::CalcTimerSetting(clock, 10.0, 0.5);
    EXPECT_EQ(t.prescaler, 5);
    EXPECT_EQ(t.divisor, 62499);
    EXPECT_DOUBLE_EQ(t.frequency, 10.0);
}

TEST(QJ8662Codec, CommandPacingFollowsTheLineSpeed)
{
    struct Case {
        int baud;
        int bits;
        int piece;
        int pause;
    };
    const Case cases[] = {
        {9600, 10, 1, 2},                        // 960 chars/s: one byte, 1.04 ms rounded up
        {9600, 11, 1, 2},     {1200, 10, 1, 9},  // 8.33 ms rounded up
        {115200, 10, 5, 1},                      // 11520 chars/s
        {19200, 10, 1, 1},                       // 1920 chars/s: c / 1000 is 1
        {1250000, 11, 56, 1},
    };
    for (const Case& c : cases) {
        const QJ8662::CommandPacing p = QJ8662::CalcCommandPacing(c.baud, c.bits);
        EXPECT_EQ(p.pieceSize, c.piece) << c.baud;
        EXPECT_EQ(p.pauseMs, c.pause) << c.baud;
    }
    // No baud rate known yet: one piece, no pause (and no division by zero).
    const QJ8662::CommandPacing none = QJ8662::CalcCommandPacing(0, 10);
    EXPECT_EQ(none.pieceSize, 2147483647);
    EXPECT_EQ(none.pauseMs, 0);
}

TEST(QJ8662Codec, RegisterCommandLayouts)
{
    struct Case {
        int number;
        int bytes;
    };
    const Case cases[] = {
        {16, 12}, {17, 4 + 4 + 16 + 16}, {33, 12}, {49, 20}, {53, 28}, {80, 8}, {101, 16}, {135, 28}, {96, 8},
    };
    for (const Case& c : cases) {
        const QJ8662::RegisterCommand* cmd = QJ8662::FindRegisterCommand(c.number);
        ASSERT_NE(cmd, nullptr) << c.number;
        EXPECT_EQ(QJ8662::RegisterCommandBytes(*cmd), c.bytes) << c.number;
    }
    EXPECT_EQ(QJ8662::FindRegisterCommand(19), nullptr);
    EXPECT_STREQ(QJ8662::FindRegisterCommand(129)->logName, "Get_DigitalInValue");
}

TEST(QJ8662Codec, DataAvailAndTempSettingsBuffers)
{
    const uint8 avail[12] = {0x10, 0x27, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0};
    const QJ8662::DataAvail a = QJ8662::DecodeDataAvail(avail);
    EXPECT_EQ(a.words, 10000u);
    EXPECT_EQ(a.lostBytes, 8u);
    EXPECT_TRUE(a.fifoOverflow);
    const uint8 temp[3] = {0, 200, 2};
    const QJ8662::TempSettings t = QJ8662::DecodeTempSettings(temp);
    EXPECT_FALSE(t.interruptEnabled);
    EXPECT_EQ(t.fifoTimerInterval, 200);
    EXPECT_EQ(t.registerReadWidth, 2);
}

}  // namespace
