// The byte formats of the ASCII sensors' data streams as pure functions:
// the variable format, the serial video packet and the Ethernet header.
#include "Base/XJString.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include "AsciiDataFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8* VqfBytes(const std::string& s)
{
    return reinterpret_cast<const uint8*>(s.data());
}

int32 VqfLen(const std::string& s)
{
    return int32(s.size());
}

// Three 3-byte values and a measurement flags byte.
std::string VqfFrame(uint32 a, uint32 b, uint32 c, char flags = '\0')
{
    std::string out;
    for (uint32 v : {a, b, c}) {
        NivoraSim::AppendVariableValue(out, v, 3);
    }
    out += flags;
    return out;
}

}  // namespace

TEST(VQVariableFormat, ValuesDecodeAndOverlongRunsAreLostSync)
{
    std::string s;
    NivoraSim::AppendVariableValue(s, 0x1ABCDE, 3);
    int32 pos = 0;
    EXPECT_EQ(DecodeVariableValue(VqfBytes(s), pos), 0x1ABCDEu);
    EXPECT_EQ(pos, 3);

    // Six continuation bytes: no value (and no shift of 35 bits), five groups read.
    const std::string run("\xFF\xFF\xFF\xFF\xFF\xFF\x01", 7);
    pos = 0;
    EXPECT_EQ(DecodeVariableValue(VqfBytes(run), pos), 0u);
    EXPECT_EQ(pos, kVariableMaxGroups);
    // A value cut by the end of the block stops there.
    pos = 0;
    EXPECT_EQ(DecodeVariableValue(VqfBytes(run), pos, 2), 0x3FFFu);
    EXPECT_EQ(pos, 2);
    pos = 4;
    EXPECT_EQ(DecodeVariableValue(nullptr, pos), 0u);
    EXPECT_EQ(pos, 4);
}

TEST(VQVariableFormat, FrameLengthAndFrameStart)
{
    VariableFormatDecoder d;
    EXPECT_EQ(d.FrameLen(), 0);
    EXPECT_EQ(d.CalcFrameLen(0, [](int32) { return 3; }), 1);
    EXPECT_EQ(d.CalcFrameLen(3, [](int32) { return 3; }), 10);
    const std::string two = VqfFrame(1, 2, 3) + VqfFrame(4, 5, 6);
    int32 pos = 0;
    EXPECT_TRUE(d.FindFrameStart(VqfBytes(two), VqfLen(two), pos));
    EXPECT_EQ(pos, 0);
    // From inside the first frame the first trailer is too close: the
    // second frame starts at its end.
    pos = 4;
    EXPECT_TRUE(d.FindFrameStart(VqfBytes(two), VqfLen(two), pos));
    EXPECT_EQ(pos, 10);
    pos = 12;
    EXPECT_FALSE(d.FindFrameStart(VqfBytes(two), VqfLen(two), pos));
    EXPECT_EQ(pos, 20);
}

TEST(VQVariableFormat, SplitPacketFramesVideoAndOverflow)
{
    VariableFormatDecoder d;
    int32 video = -1;
    bool overflow = false;
    const std::string noFlags("\x81\x82\x83\x84", 4);
    EXPECT_EQ(d.SplitPacket(VqfBytes(noFlags), VqfLen(noFlags), video, overflow), 0);
    EXPECT_EQ(video, 0);

    // Frame, video block (trailer without bit 4), frame: the frames before
    // the video, and the video up to its trailer.
    const std::string videoBlock = std::string("\x85\x01\x86\x02", 4) + '\x02';
    const std::string buf = VqfFrame(1, 2, 3) + videoBlock + VqfFrame(4, 5, 6);
    EXPECT_EQ(d.SplitPacket(VqfBytes(buf), VqfLen(buf), video, overflow), 10);
    EXPECT_EQ(video, int32(videoBlock.size()));
    EXPECT_FALSE(overflow);

    const std::string lost = VqfFrame(1, 2, 3, '\x01');
    EXPECT_EQ(d.SplitPacket(VqfBytes(lost), VqfLen(lost), video, overflow), 10);
    EXPECT_TRUE(overflow);
    // While resynchronising an overflow bit is not reported; bit 4 ends it,
    // its own overflow bit unreported too.
    overflow = false;
    d.Resync();
    const std::string resync = VqfFrame(1, 2, 3, '\x01') + VqfFrame(1, 2, 3, '\x11') + VqfFrame(1, 2, 3, '\x01');
    EXPECT_EQ(d.SplitPacket(VqfBytes(resync), 20, video, overflow), 20);
    EXPECT_FALSE(overflow);
    EXPECT_FALSE(d.IsResyncing());
    EXPECT_EQ(d.SplitPacket(VqfBytes(resync) + 20, 10, video, overflow), 10);
    EXPECT_TRUE(overflow);
}

TEST(VQVariableFormat, TextAndAnswerBoundaries)
{
    const std::string text = std::string("ab", 2) + '\x85' + "cd";
    EXPECT_EQ(CountLeadingTextBytes(VqfBytes(text), VqfLen(text), true), 0);
    EXPECT_EQ(CountLeadingTextBytes(VqfBytes(text), VqfLen(text), false), 2);
    EXPECT_EQ(CountLeadingTextBytes(VqfBytes(text), 0, false), 0);

    // Binary data ending in a 3-byte group, then answer text.
    const std::string answer = std::string("\x05\x45\x85", 3) + "ECHO ON\r\n->";
    EXPECT_EQ(FindVariableDataEnd(VqfBytes(answer), VqfLen(answer)), 3);
    EXPECT_EQ(FindVariableDataEnd(VqfBytes(std::string("\x01\x10", 2)), 2), 2);
    EXPECT_EQ(FindVariableDataEnd(VqfBytes(std::string("OK")), 2), 0);
}

TEST(VQVariableFormat, VideoBlockRecord)
{
    // n two-byte values and a flags byte: "VIDEO", 8 time bytes, n words.
    std::string block;
    for (uint32 v : {0x1234u, 0x0101u, 0x3FFFu}) {
        NivoraSim::AppendVariableValue(block, v, 2);
    }
    block += '\x12';
    XJBinaryBuffer out;
    EXPECT_EQ(DecodeVariableVideoBlock(out, VqfBytes(block), VqfLen(block), 1.5), VqfLen(block));
    ASSERT_EQ(out.GetLength(), 13 + 2 * 3);
    EXPECT_EQ(std::memcmp(out.c_str(), "VIDEO", 5), 0);
    double ts = 0.0;
    std::memcpy(&ts, out.c_str() + 5, 8);
    EXPECT_EQ(ts, 1.5);
    const uint8* words = reinterpret_cast<const uint8*>(out.c_str()) + 13;
    EXPECT_EQ(words[0] | words[1] << 8, 0x1234);
    EXPECT_EQ(words[4] | words[5] << 8, 0x3FFF);
}

TEST(VQDataPackets, SerialVideoPacketSearch)
{
    struct Case {
        std::string data;
        int32 result;
        int32 videoLen;
    };
    const std::string frames("\x01\x41\x81", 3);
    const std::string packet = NivoraSim::SerialVideoPacket(std::string(4, 'p'));
    std::string overlong("\xFF\xFF\x00\xFF\xFF\x00\x00\x00\x01\x00\x01\x00", 12);
    const Case cases[] = {
        {frames, 3, 0},
        {frames + packet, 3, 4},
        {frames + packet.substr(0, 10), 3, 0},               // mark whole, length not yet
        {frames + packet.substr(0, 5), 3, 0},                // inside the mark
        {std::string("\x01\x41\x81\x01\x41\xFF", 6), 6, 0},  // a lone FF after a byte with bit 7 clear
        {std::string("\x01\x41\x81\xFF", 4), 3, 0},          // a lone FF after one with bit 7 set
        {frames + overlong + std::string(20, '\0'), 35, 0},  // 65537 is no length
    };
    for (const Case& c : cases) {
        int32 o = -1, v = -1, t = -1;
        EXPECT_EQ(FindSerialVideoPacket(VqfBytes(c.data), VqfLen(c.data), o, v, t), c.result) << c.data.size();
        EXPECT_EQ(v, c.videoLen);
        if (c.videoLen > 0) {
            EXPECT_EQ(o, 12);
            EXPECT_EQ(t, 4);
        }
    }
}

TEST(VQDataPackets, EthernetHeaderKinds)
{
    const std::vector<int32_t> values = {1, 2, 3, 4, 5, 6};
    for (int kind : {2, 3, 0}) {
        SCOPED_TRACE(kind);
        const std::string p = NivoraSim::EthernetPacket(kind, 77, values, 3, {0x11, 0x22});
        const DataHeader h(VqfBytes(p), VqfLen(p), kind);
        EXPECT_EQ(h.Type(), kind == 0 ? DataHeader::Data : DataHeader::Measure);
        EXPECT_EQ(h.Length(), kind == 3 ? 32 : 28);
        EXPECT_EQ(h.FrameLen(), 12u);
        EXPECT_EQ(h.FrameCount(), 2u);
        EXPECT_EQ(h.PacketCounter(), 77u);
        EXPECT_EQ(h.PayloadLength(), 24u);
        // One byte short of the payload: not complete.
        const DataHeader cut(VqfBytes(p), VqfLen(p) - 1, kind);
        EXPECT_EQ(cut.Type(), DataHeader::None);
    }
    const std::string p = NivoraSim::EthernetPacket(2, 1, values, 3);
    EXPECT_FALSE(DataHeader::HasMagic(VqfBytes(p), VqfLen(p), 3));
    EXPECT_TRUE(IsSensorAnswerBlock(VqfBytes(std::string("ECHO ON\r\n->")), 11));
    EXPECT_FALSE(IsSensorAnswerBlock(VqfBytes(std::string("\x01\x41\x81", 3)), 3));
}
