#include "Src/Core/FrameDecoders.h"

#include "Support/KnownFramesCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace FrameDecoders;

namespace {

typedef std::vector<uint8> Bytes;

// One 3-byte group of value v; first marks a frame's first value.
void Append3Byte(Bytes& out, int32 v, bool first)
{
    out.push_back(uint8(v & 0x3F));
    out.push_back(uint8(0x40 | ((v >> 6) & 0x3F)));
    out.push_back(uint8((first ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
}

Bytes Frame3Byte(const std::vector<int32>& values)
{
    Bytes out;
    for (size_t i = 0; i < values.size(); ++i) {
        Append3Byte(out, values[i], i == 0);
    }
    return out;
}

Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

}  // namespace

TEST(FrameDecodersTest, DecodersReadValuesAndAdvance)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int32 typeCode;
        int32 expected;
    };
    const Case cases[] = {
        {"3-byte max", {0x3F, 0x7F, 0xBF}, 0, 262143},
        {"3-byte lowest bits first", {0x01, 0x42, 0x83}, 0, 1 + 2 * 64 + 3 * 4096},
        {"4-byte sign set, type 16", {0x88, 0x00, 0x00, 0x00}, 16, -16777216},
        {"4-byte sign ignored, type 17", {0x88, 0x00, 0x00, 0x00}, 17, 0},
        {"4-byte full positive, type 15", {0x87, 0x7F, 0x7F, 0x7F}, 15, 16777215},
        {"4-byte signed -1, type 18", {0x8F, 0x7F, 0x7F, 0x7F}, 18, -1},
        {"4-byte mixed bits, type 27", {0xF5, 0x01, 0x02, 0x03}, 27, (5 << 21) + (1 << 14) + (2 << 7) + 3},
    };
    for (const Case& c : cases) {
        int32 pos = 0;
        const int32 v = c.bytes.size() == 3 ? Decode3ByteValue(c.bytes.data(), pos)
                                            : Decode4ByteValue(c.bytes.data(), pos, c.typeCode);
        EXPECT_EQ(c.expected, v) << c.what;
        EXPECT_EQ(int32(c.bytes.size()), pos) << c.what;
    }
}

TEST(FrameDecodersTest, WordAndFloatDecoders)
{
    const Bytes words = {0x11, 0xA1, 0x22, 0xB2, 0x33, 0xC3, 0x44, 0xD4, 0x55, 0xE5};
    int32 pos = 0;
    EXPECT_EQ(0x2211, AssembleLowBytes(words.data(), pos, 4));
    EXPECT_EQ(4, pos);
    pos = 0;
    EXPECT_EQ(int32(0xD4C3B2A1u), AssembleHighBytes(words.data(), pos, 8));
    EXPECT_EQ(8, pos);
    // Words past the fourth do not fit 32 bits and are left out.
    pos = 0;
    EXPECT_EQ(int32(0x44332211), AssembleLowBytes(words.data(), pos, 10));
    EXPECT_EQ(10, pos);

    const Bytes u16 = {0xFE, 0xFF, 0x12, 0x34};
    pos = 0;
    EXPECT_EQ(65534, ReadUInt16In32(u16.data(), pos));
    EXPECT_EQ(4, pos);

    const float f = -12.5f;
    uint8 fb[4];
    std::memcpy(fb, &f, 4);
    pos = 0;
    EXPECT_EQ(f, ReadFloatValue(fb, pos));
    EXPECT_EQ(4, pos);
}

TEST(FrameDecodersTest, NullDataGivesZeroAndKeepsPosition)
{
    int32 pos = 7;
    EXPECT_EQ(0, Decode3ByteValue(nullptr, pos));
    EXPECT_EQ(0, Decode4ByteValue(nullptr, pos, 16));
    EXPECT_EQ(0, AssembleLowBytes(nullptr, pos, 4));
    EXPECT_EQ(0, AssembleHighBytes(nullptr, pos, 4));
    EXPECT_EQ(0, ReadUInt16In32(nullptr, pos));
    EXPECT_EQ(0.0f, ReadFloatValue(nullptr, pos));
    EXPECT_EQ(0, ParseAsciiInt(nullptr, pos));
    EXPECT_EQ(0, ParseFixedWidthInt(nullptr, pos, 3));
    EXPECT_EQ(7, pos);
    EXPECT_FALSE(FindFrameStartPreamble(nullptr, 10, pos));
    EXPECT_FALSE(FindFrameStart3Byte(nullptr, 10, pos, 0, 1));
    EXPECT_FALSE(FindFrameEndCR(nullptr, 10, pos, 1));
    EXPECT_EQ(7, pos);
}

TEST(FrameDecodersTest, AsciiParsers)
{
    struct Case {
        const char* text;
        int32 start;
        int32 expected;
        int32 end;
    };
    const Case ints[] = {
        {"12,34\r", 0, 12, 3},
        {"12,34\r", 3, 34, 5},
        {"  -7\t8\r", 0, -7, 5},
        {"+5 x\r", 0, 5, 2},
        {"abc\r", 0, 0, 0},
        {",9\r", 0, 0, 1},
        {"99999999999,\r", 0, 2147483647, 12},
        {"-99999999999\r", 0, -2147483647 - 1, 12},
        // The closing carriage return is not white space: what lies behind
        // it belongs to the next frame and is never read.
        {"12,\r5", 3, 0, 3},
        {"\t\t\r7", 0, 0, 1},
        {" \r8", 0, 0, 0},
    };
    for (const Case& c : ints) {
        const Bytes t = Text(c.text);
        int32 pos = c.start;
        EXPECT_EQ(c.expected, ParseAsciiInt(t.data(), pos)) << c.text;
        EXPECT_EQ(c.end, pos) << c.text;
    }

    struct FixedCase {
        const char* text;
        int32 width;
        int32 expected;
    };
    const FixedCase fixed[] = {
        {"0042173", 4, 42},
        {" -12xyz", 4, -12},
        {"12345678", 3, 123},
        {"ab12", 4, 0},
    };
    for (const FixedCase& c : fixed) {
        const Bytes t = Text(c.text);
        int32 pos = 0;
        EXPECT_EQ(c.expected, ParseFixedWidthInt(t.data(), pos, c.width)) << c.text;
        EXPECT_EQ(c.width, pos) << c.text;
    }
    // A NUL inside the field ends the number, the position still moves on.
    const uint8 withNul[] = {'1', '2', 0, '3', '4'};
    int32 pos = 0;
    EXPECT_EQ(12, ParseFixedWidthInt(withNul, pos, 5));
    EXPECT_EQ(5, pos);
}

TEST(FrameDecodersTest, PreambleSearch)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool found;
        int32 position;
    };
    const Case cases[] = {
        {"A55A0000h at 0", {0x00, 0x00, 0x5A, 0xA5}, true, 0},
        {"A55C0000h is no start", {0x00, 0x00, 0x5C, 0xA5}, false, 1},
        {"lowest A5580000h", {0x00, 0x00, 0x58, 0xA5}, true, 0},
        {"highest A55BFFFFh", {0xFF, 0xFF, 0x5B, 0xA5}, true, 0},
        {"A557FFFFh is no start", {0xFF, 0xFF, 0x57, 0xA5}, false, 1},
        {"behind two bytes", {0x01, 0x02, 0x34, 0x12, 0x59, 0xA5, 0x00}, true, 2},
        {"too short", {0x00, 0x5A, 0xA5}, false, 0},
    };
    for (const Case& c : cases) {
        int32 pos = 0;
        EXPECT_EQ(c.found, FindFrameStartPreamble(c.bytes.data(), int32(c.bytes.size()), pos)) << c.what;
        EXPECT_EQ(c.position, pos) << c.what;
    }
}

TEST(FrameDecodersTest, FourByteChannelSearch)
{
    // Channel 2 in bits 4-6 (0xA0) or in bits 3-6 (0x90); a byte with bit 7
    // set inside the group disqualifies it.
    const Bytes stream = {0x05, 0x90, 0x01, 0x82, 0x03, 0xA0, 0x01, 0x02, 0x03, 0x90, 0x7F, 0x7F, 0x7F};
    struct Case {
        int32 typeCode;
        int32 channel;
        bool found;
        int32 position;
    };
    const Case cases[] = {
        {16, 2, true, 5},                      // 0x90 at 1 is channel 1 for this code, and its group is broken
        {15, 1, true, 9},   {17, 2, true, 9},  // 0x90 >> 3 & 15 = 2; the group at 1 is broken by 0x82
        {27, 4, true, 5},                      // 0xA0 >> 3 & 15 = 4
        {18, 5, false, 10}, {3, 0, false, 0},  // other codes never match and do not move
    };
    for (const Case& c : cases) {
        int32 pos = 0;
        EXPECT_EQ(c.found, FindFrameStart4ByteChannel(stream.data(), int32(stream.size()), pos, c.typeCode, c.channel))
            << c.typeCode << "/" << c.channel;
        EXPECT_EQ(c.position, pos) << c.typeCode << "/" << c.channel;
    }
}

TEST(FrameDecodersTest, ThreeByteSearch)
{
    // One whole frame of 3 values followed by half of the next.
    Bytes oneAndHalf = Frame3Byte({1, 2, 3});
    const Bytes second = Frame3Byte({4, 5, 6});
    oneAndHalf.insert(oneAndHalf.end(), second.begin(), second.begin() + 5);
    int32 pos = 0;
    EXPECT_TRUE(FindFrameStart3Byte(oneAndHalf.data(), int32(oneAndHalf.size()), pos, 0, 3));
    EXPECT_EQ(0, pos);
    pos = 9;
    EXPECT_FALSE(FindFrameStart3Byte(oneAndHalf.data(), int32(oneAndHalf.size()), pos, 0, 3));
    EXPECT_EQ(9, pos);

    // A second value that is a first value again: the search restarts there.
    Bytes restart = Frame3Byte({7});
    const Bytes full = Frame3Byte({8, 9, 10});
    restart.insert(restart.end(), full.begin(), full.end());
    pos = 0;
    EXPECT_TRUE(FindFrameStart3Byte(restart.data(), int32(restart.size()), pos, 0, 3));
    EXPECT_EQ(3, pos);

    // Leading junk, v = 1 and v = 0 stop at the first group.
    Bytes junk = {0xC0, 0xFF, 0x40};
    const Bytes one = Frame3Byte({11});
    junk.insert(junk.end(), one.begin(), one.end());
    for (int32 v : {0, 1}) {
        pos = 0;
        EXPECT_TRUE(FindFrameStart3Byte(junk.data(), int32(junk.size()), pos, 0, v)) << v;
        EXPECT_EQ(3, pos) << v;
    }

    // Nothing found: the position stands two bytes before the end.
    const Bytes none = {0x00, 0x40, 0x40, 0x00, 0x40};
    pos = 0;
    EXPECT_FALSE(FindFrameStart3Byte(none.data(), int32(none.size()), pos, 0, 1));
    EXPECT_EQ(3, pos);
    pos = 0;
    EXPECT_FALSE(FindFrameStart3Byte(none.data(), 2, pos, 0, 1));
}

TEST(FrameDecodersTest, ThreeByteSearchTypes8And9)
{
    // First group with bits 5-4 of its third byte clear, one extra byte,
    // then the further groups.
    Bytes frame = {0x01, 0x40, 0x80, 0x55};
    Append3Byte(frame, 2, false);
    Append3Byte(frame, 3, false);
    for (int32 type : {8, 9}) {
        int32 pos = 0;
        EXPECT_TRUE(FindFrameStart3Byte(frame.data(), int32(frame.size()), pos, type, 3)) << type;
        EXPECT_EQ(0, pos) << type;
    }
    // Other codes see the further groups one byte off.
    int32 pos = 0;
    EXPECT_FALSE(FindFrameStart3Byte(frame.data(), int32(frame.size()), pos, 0, 3));

    // Bits 5-4 set in the first group's third byte: no start for code 8.
    Bytes wide = {0x01, 0x40, 0xB0, 0x55};
    Append3Byte(wide, 2, false);
    Append3Byte(wide, 3, false);
    pos = 0;
    EXPECT_FALSE(FindFrameStart3Byte(wide.data(), int32(wide.size()), pos, 8, 3));
}

TEST(FrameDecodersTest, CarriageReturnAndWordSequenceSearch)
{
    const Bytes text = Text("x12\r34\r");
    int32 pos = 0;
    EXPECT_TRUE(FindFrameEndCR(text.data(), int32(text.size()), pos, 1));
    EXPECT_EQ(3, pos);  // n = 1 stops at the carriage return itself
    pos = 0;
    EXPECT_TRUE(FindFrameEndCR(text.data(), int32(text.size()), pos, 3));
    EXPECT_EQ(1, pos);
    pos = 4;
    EXPECT_TRUE(FindFrameEndCR(text.data(), int32(text.size()), pos, 3));
    EXPECT_EQ(4, pos);
    pos = 5;
    EXPECT_FALSE(FindFrameEndCR(text.data(), int32(text.size()), pos, 3));
    EXPECT_EQ(5, pos);
    pos = 0;
    EXPECT_FALSE(FindFrameEndCR(text.data(), int32(text.size()), pos, 0));

    // 8 words counting 0..6, 0 in their high bytes, behind one junk word.
    Bytes high = {0xAA, 0x03};
    for (int k = 0; k < 8; ++k) {
        high.push_back(uint8(0x10 + k));
        high.push_back(uint8(0xF8 | (k % 7)));
    }
    pos = 0;
    EXPECT_TRUE(FindFrameStartWordSeqHigh(high.data(), int32(high.size()), pos, 16));
    EXPECT_EQ(2, pos);
    pos = 0;
    EXPECT_FALSE(FindFrameStartWordSeqHigh(high.data(), int32(high.size()) - 1, pos, 16));

    // Low-byte sequence: after a failure the search moves on by 8 bytes.
    Bytes low(8, 0x07);
    for (int k = 0; k < 4; ++k) {
        low.push_back(uint8(k));
        low.push_back(0xEE);
    }
    pos = 0;
    EXPECT_TRUE(FindFrameStartWordSeqLow(low.data(), int32(low.size()), pos, 8));
    EXPECT_EQ(8, pos);
    Bytes lowOff(2, 0x07);
    lowOff.insert(lowOff.end(), low.begin() + 8, low.end());
    lowOff.resize(16, 0x07);
    pos = 0;
    EXPECT_FALSE(FindFrameStartWordSeqLow(lowOff.data(), int32(lowOff.size()), pos, 8));
    EXPECT_EQ(16, pos);
}

TEST(FrameDecodersTest, ThreeByteFramesKnownAtTheirStartAreThoseTheSearchFinds)
{
    // One value a frame, as the KH1466 sends (more than sixteen, which are
    // looked at together), and three a frame, where only the first group is
    // looked at; junk and groups of the wrong kind between.
    for (int32 vals : {1, 3}) {
        Bytes stream;
        for (int32 f = 0; f < (vals == 1 ? 37 : 5); ++f) {
            const Bytes frame = Frame3Byte({f * 100 + 1, 2, 3});
            stream.insert(stream.end(), frame.begin(), frame.begin() + 3 * vals);
        }
        const int32 frameBytes = 3 * vals;
        KnownFramesCheck::ExpectAgreesOnDamage(
            stream, frameBytes, {0x00, 0x40, 0x80, 0xC0, 0xFF},
            [](const uint8* data, int32 length, int32& position) {
                return FindFrameStart3Byte(data, length, position, 28, 1);
            },
            [frameBytes](const uint8* data, int32 length, int32 position) {
                return FramesAt3Byte(data, length, position, frameBytes);
            });
    }
    EXPECT_EQ(0, FramesAt3Byte(nullptr, 9, 0, 3));
}

TEST(FrameDecodersTest, ThreeByteGroupFramesKnownAtTheirStartAreThoseTheSearchFinds)
{
    // Every group of a frame is looked at, as the search of that many values
    // does; runs of sixteen groups and more are looked at sixteen at a time.
    const struct {
        int32 vals;
        int32 frames;
    } kCases[] = {{1, 37}, {2, 9}, {3, 9}, {5, 9}, {8, 9}, {17, 4}};
    for (const auto& c : kCases) {
        const int32 vals = c.vals;
        SCOPED_TRACE(vals);
        Bytes stream;
        for (int32 f = 0; f < c.frames; ++f) {
            std::vector<int32> values(static_cast<size_t>(vals));
            for (int32 j = 0; j < vals; ++j) {
                values[size_t(j)] = j == 0 ? f * 100 + 1 : j + 1;
            }
            const Bytes frame = Frame3Byte(values);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        KnownFramesCheck::ExpectAgreesOnDamage(
            stream, 3 * vals, {0x00, 0x40, 0x80, 0xC0, 0xFF},
            [vals](const uint8* data, int32 length, int32& position) {
                return FindFrameStart3Byte(data, length, position, 20, vals);
            },
            [vals](const uint8* data, int32 length, int32 position) {
                return FramesAt3ByteGroups(data, length, position, vals);
            });
    }
    EXPECT_EQ(0, FramesAt3ByteGroups(nullptr, 9, 0, 3));
}
