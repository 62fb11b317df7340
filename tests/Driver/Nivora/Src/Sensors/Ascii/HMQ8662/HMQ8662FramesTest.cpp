// The controller's packet header, the outputs a frame length stands for and
// the frames as ring-buffer words.
#include "Src/Sensors/Ascii/HMQ8662/HMQ8662Frames.h"
#include "AsciiDataFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace HMQ8662Frames;

TEST(HMQ8662Frames, FrameLengthGivesTheOutputs)
{
    struct Case {
        int32 frameLen;
        bool taken;
        uint32 flags;
    };
    const Case cases[] = {
        {32, true, 0x07u | kTimestampBit},  // three measurements and the stamp
        {12, true, 0x01u},                  // one measurement, no stamp
        {8, true, kTimestampBit},           // the stamp alone
        {56, true, 0x3Fu | kTimestampBit},  // everything
        {52, true, 0x3Fu},
        {60, false, 0},  // seven measurements
        {4, false, 0},   // no value at all
        {0, false, 0},
        {14, false, 0},  // not 4 + 4 t + 8 m
        {65535, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameLen);
        uint32 flags = 0xDEAD;
        EXPECT_EQ(OutputOfFrameLen(c.frameLen, flags), c.taken);
        if (c.taken) {
            EXPECT_EQ(flags, c.flags);
            EXPECT_EQ(FrameLenOfOutput(flags), c.frameLen);
        }
    }
    EXPECT_EQ(ValuesPerFrame(0x07u | kTimestampBit), 10);
}

TEST(HMQ8662Frames, HeaderAndFramesInRingOrder)
{
    const std::string frame = NivoraSim::HMQ8662Frame(4294967295LL, {{7, 2, -1500000}, {0, 1, 42}});
    ASSERT_EQ(frame.size(), 24u);
    const std::string packet = NivoraSim::HMQ8662Packet(24, 2, 0x01020304u, frame + frame);
    const Header h = ReadHeader(reinterpret_cast<const uint8*>(packet.data()));
    EXPECT_EQ(h.magic, kMagic);
    EXPECT_EQ(h.frameLen, 24);
    EXPECT_EQ(h.frames, 2);
    EXPECT_EQ(h.counter, 0x01020304u);

    std::vector<uint32> words(2 * 8, 0);
    ConvertFrames(reinterpret_cast<const uint8*>(packet.data()) + kHeaderBytes, 2, 24, 0x03u | kTimestampBit,
                  words.data());
    const std::vector<uint32> one = {0xFFFFFFFFu, 4294967295u, 2, 7, uint32(-1500000), 1, 0, 42};
    EXPECT_EQ(std::vector<uint32>(words.begin(), words.begin() + 8), one);
    EXPECT_EQ(std::vector<uint32>(words.begin() + 8, words.end()), one);
}
