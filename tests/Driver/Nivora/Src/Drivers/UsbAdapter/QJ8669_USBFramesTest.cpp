/*
 * Checks the frame code by itself, with no driver or adapter: building messages, sorting received
 * words, decoding register groups, splitting a byte stream into words, and the divider arithmetic
 * for baud rates and timers. One tag layout runs through it: kind in bits 6 and 7, channel or
 * register type in bits 3 to 5, position in bits 0 to 2. On the wire the tag precedes its payload.
 * The parsing tests show how ParseWords gets back in step when the stream is one byte off, and
 * which byte it leaves for the next read.
 */
#include "Src/Drivers/QJ8669_USBFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QJ8669_USBFrames;

namespace {

typedef std::vector<uint8> Bytes;

}  // namespace

// Tags count up from a base: 0x40 for a write, 0x48 for a read, 0x50 for an update and channel * 8
// for a sensor command. Address, value and mask go low byte first, so 0xA55A leaves as 5A, A5.
TEST(QJ8669_USBFrames, MessagesToTheAdapter)
{
    struct Case {
        const char* name;
        Bytes built;
        Bytes expected;
    };
    auto write = [](uint16 a, uint16 v) {
        Bytes b;
        AppendWriteRegister(b, a, v);
        return b;
    };
    auto read = [](uint16 a) {
        Bytes b;
        AppendReadRequest(b, a);
        return b;
    };
    auto update = [](uint16 a, uint16 v, uint16 m) {
        Bytes b;
        AppendUpdateRegister(b, a, v, m);
        return b;
    };
    auto command = [](int ch, const std::string& s) {
        Bytes b;
        AppendSensorCommand(b, ch, reinterpret_cast<const uint8*>(s.data()), s.size());
        return b;
    };
    const Case cases[] = {
        {"send buffered data", write(26, 0x0008), {0x40, 0x1A, 0x41, 0x00, 0x42, 0x08, 0x43, 0x00}},
        {"divider of 691200 baud", write(0, 68), {0x40, 0x00, 0x41, 0x00, 0x42, 0x44, 0x43, 0x00}},
        {"high bytes", write(34, 0xA55A), {0x40, 0x22, 0x41, 0x00, 0x42, 0x5A, 0x43, 0xA5}},
        {"read request", read(28), {0x48, 0x1C, 0x49, 0x00}},
        {"masked update",
         update(34, 0x0010, 0x0050),
         {0x50, 0x22, 0x51, 0x00, 0x52, 0x10, 0x53, 0x00, 0x54, 0x50, 0x55, 0x00}},
        {"sensor command on channel 1", command(1, "AB"), {0x08, 0x41, 0x09, 0x42}},
        {"positions stop at 7",
         command(3, "012345678"),
         {0x18, '0', 0x19, '1', 0x1A, '2', 0x1B, '3', 0x1C, '4', 0x1D, '5', 0x1E, '6', 0x1F, '7', 0x1F, '8'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
}

TEST(QJ8669_USBFrames, WordsAreSortedByTag)
{
    struct Case {
        uint8 tag;
        int target;
    };
    // 0x17 splits into kind 0, channel 2, position 7, and 0x5B into kind 1, type 3, position 3.
    // The payload stays the same for all cases, so the tag alone decides.
    const Case cases[] = {
        {0x00, 0},
        {0x08, 1},
        {0x17, 2},
        {0x18, 3},
        {0x20, 4},  // data channels
        {0x28, kUnassignable},
        {0x38, kUnassignable},  // channels 5 and 7
        {0x48, kRegisterChannel},
        {0x5B, kRegisterChannel},  // read answer, status
        {0x40, kUnassignable},
        {0x50, kUnassignable},  // write and update never come back
        {0x80, kUnassignable},
        {0xC0, kUnassignable},  // kinds 2 and 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyWord(MakeWord(0x33, c.tag)), c.target) << "tag " << int(c.tag);
    }
    EXPECT_TRUE(IsFrameStart(MakeWord(0xFF, 0x08)));
    EXPECT_FALSE(IsFrameStart(MakeWord(0x00, 0x09)));
}

TEST(QJ8669_USBFrames, RegisterGroupsAreChecked)
{
    // Builds the four words of a register message: address low, address high, value low and value
    // high at positions 0 to 3.
    auto group = [](uint8 type, uint16 address, uint16 value) {
        std::vector<uint16> w;
        const uint8 payload[4] = {uint8(address), uint8(address >> 8), uint8(value), uint8(value >> 8)};
        for (uint8 i = 0; i < 4; ++i) {
            w.push_back(MakeWord(payload[i], MakeTag(kKindRegister, type, i)));
        }
        return w;
    };
    RegisterAnswer a;
    ASSERT_TRUE(DecodeRegisterGroup(group(1, 28, 0x0105).data(), a));
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.address, 28);
    EXPECT_EQ(a.value, 0x0105);
    ASSERT_TRUE(DecodeRegisterGroup(group(3, 26, 0x1100).data(), a));
    EXPECT_EQ(a.type, 3);

    struct Bad {
        const char* name;
        std::vector<uint16> words;
    };
    std::vector<uint16> mixedType = group(1, 26, 0);
    // Type 3 is valid in a group of its own, so this shows that the four words have to agree.
    mixedType[2] = MakeWord(0, MakeTag(kKindRegister, 3, 2));
    std::vector<uint16> wrongIndex = group(1, 26, 0);
    wrongIndex[3] = MakeWord(0, MakeTag(kKindRegister, 1, 2));
    std::vector<uint16> dataWord = group(1, 26, 0);
    dataWord[1] = MakeWord(0, MakeTag(kKindData, 1, 1));
    const Bad bad[] = {
        {"odd address", group(1, 27, 0)}, {"address 36", group(1, 36, 0)}, {"write type", group(0, 26, 0)},
        {"update type", group(2, 26, 0)}, {"types mixed", mixedType},      {"index out of order", wrongIndex},
        {"a data word inside", dataWord},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(DecodeRegisterGroup(b.words.data(), a)) << b.name;
    }
}

TEST(QJ8669_USBFrames, ParseWithoutErrorsTakesWholeWords)
{
    // Four pairs of tag and payload; 'a' (0x61) behind tag 0x00 becomes the word 0x6100.
    Bytes in = {0x00, 'a', 0x01, 'b', 0x48, 0x1C, 0x20, 'z'};
    std::vector<std::pair<uint16, int>> seen;
    WordParse p = ParseWords(in.data(), in.size(), [&](size_t, uint16 w, int t) { seen.push_back({w, t}); });
    EXPECT_EQ(p.words, 4u);
    EXPECT_FALSE(p.realigned);
    EXPECT_FALSE(p.carry);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(uint16(0x6100), 0));
    EXPECT_EQ(seen[2].second, kRegisterChannel);
    EXPECT_EQ(seen[3].second, 4);
}

TEST(QJ8669_USBFrames, StreamOneByteOffIsRealignedOnce)
{
    // The read starts at the payload 0xC5 of a word whose tag was lost: the
    // first word is unassignable, the rest lies one byte later and the tag of
    // the next word stays for the next read.
    Bytes in = {0xC5, 0x00, 'a', 0x01, 'b', 0x02};
    std::vector<int> targets;
    std::vector<size_t> indexes;
    WordParse p = ParseWords(in.data(), in.size(), [&](size_t i, uint16, int t) {
        targets.push_back(t);
        indexes.push_back(i);
    });
    // The pairs are C5 00, then from the second byte on 00 'a' and 01 'b', with 02 left over. The
    // unassignable pair counts as a word.
    EXPECT_EQ(targets, (std::vector<int>{kUnassignable, 0, 0}));
    EXPECT_EQ(indexes, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(p.words, 2u + 1u);
    EXPECT_TRUE(p.realigned);
    EXPECT_TRUE(p.carry);
    EXPECT_EQ(p.carryByte, 0x02);
    EXPECT_EQ(p.realignIndex, 0u);
}

TEST(QJ8669_USBFrames, LaterUnassignableWordsAreSkippedWhole)
{
    // Realigned at word 1; word 3 (kind 2) is skipped as a whole word and the
    // carried byte is the one after the last word consumed.
    Bytes in = {0x00, 'a', 0xFF, 0x01, 'b', 0x80, 0x80, 0x02, 'c', 0x77};
    std::vector<int> targets;
    // The pairs are 00 'a', FF 01 (unassignable, so one byte on), 01 'b', 80 80 (unassignable, so
    // two bytes on), 02 'c', and 77 remains. A second step of one byte would lose the alignment
    // just gained.
    WordParse p = ParseWords(in.data(), in.size(), [&](size_t, uint16, int t) { targets.push_back(t); });
    EXPECT_EQ(targets, (std::vector<int>{0, kUnassignable, 0, kUnassignable, 0}));
    EXPECT_TRUE(p.carry);
    EXPECT_EQ(p.carryByte, 0x77);
    EXPECT_EQ(p.words, 5u);
}

// Whether a byte is left depends on the count and on realignment, since that step uses up one
// byte: five bytes then make three words with no rest, while four bytes leave one. The carried
// byte has a meaning just when carry is set.
TEST(QJ8669_USBFrames, LeftoverBytesAreCarried)
{
    struct Case {
        const char* name;
        Bytes in;
        size_t words;
        bool realigned;
        bool carry;
        uint8 carryByte;
    };
    const Case cases[] = {
        {"unassignable last word keeps its high byte", {0x00, 'a', 0x40, 0x09}, 2, true, true, 0x09},
        {"odd count without errors", {0x00, 'a', 0x01}, 1, false, true, 0x01},
        {"odd count realigned uses every byte", {0xC5, 0x00, 'a', 0x01, 'b'}, 3, true, false, 0},
        {"one byte", {0x07}, 0, false, true, 0x07},
        {"nothing", {}, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        WordParse p = ParseWords(c.in.data(), c.in.size(), [](size_t, uint16, int) {});
        EXPECT_EQ(p.words, c.words) << c.name;
        EXPECT_EQ(p.realigned, c.realigned) << c.name;
        EXPECT_EQ(p.carry, c.carry) << c.name;
        if (c.carry) {
            EXPECT_EQ(p.carryByte, c.carryByte) << c.name;
        }
    }
}

// The divider is 48,000,000 / baud, rounded: 115200 gives 416.67, so 417, and 48,000,000 / 417 is
// 115108. For 80000000 the quotient 0.6 becomes 1, which yields 48000000.
TEST(QJ8669_USBFrames, BaudDividers)
{
    struct Case {
        uint32 baud;
        uint32 divider;
        uint32 real;
    };
    const Case cases[] = {
        {691200, 69, 695652}, {115200, 417, 115108}, {1200, 40000, 1200}, {80000000, 1, 48000000}, {9600, 5000, 9600},
    };
    for (const Case& c : cases) {
        uint32 d = 0, r = 0;
        ASSERT_TRUE(ComputeBaudDivider(c.baud, d, r)) << c.baud;
        EXPECT_EQ(d, c.divider) << c.baud;
        EXPECT_EQ(r, c.real) << c.baud;
    }
    for (uint32 bad : {0u, 1u, 1199u, 80000001u, 0xFFFFFFFFu}) {
        // Preset to 7 to show that a refusal leaves both outputs alone.
        uint32 d = 7, r = 7;
        EXPECT_FALSE(ComputeBaudDivider(bad, d, r)) << bad;
        EXPECT_EQ(d, 7u);
        EXPECT_EQ(r, 7u);
    }
    // The register holds the divider minus one, so 0 stands for 1 and 0xFFFF for 65536. The latter
    // gives 732 baud, less than ComputeBaudDivider accepts as a request.
    EXPECT_EQ(BaudFromRegister(68), 695652u);
    EXPECT_EQ(BaudFromRegister(0), 48000000u);
    EXPECT_EQ(BaudFromRegister(0xFFFF), 732u);
}

TEST(QJ8669_USBFrames, TimerSettings)
{
    TimerSetting s;
    // 24 MHz / 1000 Hz is 24000 ticks; the clock value is one less, and pwm is 24000 * 0.5.
    ASSERT_TRUE(ComputeTimer(1000.0, 0.5, s));
    EXPECT_EQ(s.exponent, 0);
    EXPECT_EQ(s.clock, 23999);
    EXPECT_EQ(s.pwm, 12000);
    EXPECT_DOUBLE_EQ(s.frequency, 1000.0);
    EXPECT_DOUBLE_EQ(s.ratio, 0.5);

    // Below 24 MHz / 65536 the divider exponent has to grow.
    ASSERT_TRUE(ComputeTimer(10.0, 0.25, s));
    EXPECT_GT(s.exponent, 0);
    EXPECT_NEAR(s.frequency, 10.0, 0.01);
    EXPECT_NEAR(s.ratio, 0.25, 0.001);
    EXPECT_DOUBLE_EQ(s.frequency, TimerFrequency(s.clock, s.exponent));

    // Frequency 0 stops the timer; the values stay as given.
    ASSERT_TRUE(ComputeTimer(0.0, 0.3, s));
    EXPECT_EQ(s.clock, 0);
    EXPECT_EQ(s.exponent, 0);
    // 0.3 of a single tick still gives pwm 1 and not 0; the ratio 0 below does give 0.
    EXPECT_EQ(s.pwm, 1);
    EXPECT_DOUBLE_EQ(s.frequency, 0.0);
    EXPECT_DOUBLE_EQ(s.ratio, 0.3);
    ASSERT_TRUE(ComputeTimer(0.0, 0.0, s));
    EXPECT_EQ(s.pwm, 0);

    // Far outside the range the clock is limited, never overflowed.
    ASSERT_TRUE(ComputeTimer(1e12, 0.5, s));
    // Clock 0 is taken for a stopped timer, so a frequency that is too high ends at 1.
    EXPECT_EQ(s.clock, 1);
    ASSERT_TRUE(ComputeTimer(1e-9, 2.0, s));
    EXPECT_EQ(s.clock, 65535);
    EXPECT_EQ(s.exponent, 15);
    EXPECT_EQ(s.pwm, 65535);

    for (double bad : {-1.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(ComputeTimer(bad, 0.5, s)) << bad;
    }
    EXPECT_FALSE(ComputeTimer(100.0, NAN, s));

    EXPECT_DOUBLE_EQ(TimerFrequency(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(TimerFrequency(23999, 1), 500.0);
    EXPECT_DOUBLE_EQ(TimerRatio(3, 0), 3.0);
}
