// The byte and text forms of the dollar controllers, driven by tables of
// bytes: whole-frame search with every group checked, group values,
// signed hexadecimal numbers, register bit patterns and coefficients.
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"

#include "Support/KnownFramesCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8> bytes;
    for (int v : values) {
        bytes.push_back(uint8(v));
    }
    return bytes;
}

TEST(ControllerFrames, WholeFramesAreFoundOnlyWhenEveryGroupNamesItsChannel)
{
    // TEJ9748 (type 17) sending channels 2 and 5 (indexes 1 and 4): 8-byte frames.
    const int32 channels[] = {1, 4};
    struct Case {
        const char* name;
        std::vector<uint8> bytes;
        bool found;
        int32 position;
    };
    const Case cases[] = {
        {"whole frame", Bytes({0x88, 0x01, 0x02, 0x03, 0xA0, 0x04, 0x05, 0x06}), true, 0},
        {"after noise", Bytes({0x12, 0x88, 0x88, 0x01, 0x02, 0x03, 0xA0, 0x04, 0x05, 0x06}), true, 2},
        // The first group fits, the second names channel 3: not a frame.
        {"second group of another channel", Bytes({0x88, 0x01, 0x02, 0x03, 0x98, 0x04, 0x05, 0x06}), false, 5},
        // A byte missing in the first group: its start is passed over, the
        // next frame is taken.
        {"byte missing",
         Bytes({0x88, 0x01, 0x03, 0xA0, 0x04, 0x05, 0x06, 0x88, 0x11, 0x12, 0x13, 0xA0, 0x14, 0x15, 0x16}), true, 7},
        // The candidate may still come whole: the search stops at it.
        {"frame not complete yet", Bytes({0x00, 0x88, 0x01, 0x02, 0x03, 0xA0}), false, 1},
    };
    for (const Case& c : cases) {
        int32 position = 0;
        EXPECT_EQ(ControllerFrames::FindFrame(c.bytes.data(), int32(c.bytes.size()), position, 17, channels, 2),
                  c.found)
            << c.name;
        EXPECT_EQ(position, c.position) << c.name;
    }
    // RVM0126 (type 18) keeps the channel in bits 6-4: 0x88 is channel 0 with the sign set.
    const int32 first[] = {0};
    const std::vector<uint8> signedGroup = Bytes({0x8F, 0x7F, 0x7F, 0x7F});
    int32 position = 0;
    EXPECT_TRUE(ControllerFrames::FindFrame(signedGroup.data(), 4, position, 18, first, 1));
    EXPECT_FALSE(ControllerFrames::IsValueGroup(signedGroup.data(), 18, 1));
}

TEST(ControllerFrames, FramesKnownAtTheirStartAreThoseTheSearchFinds)
{
    // TEJ9748 frames of channel indexes 1 and 4, and of six up to the last
    // index 15; RVM0126 (type 18) ones of 0, 2 and 3, and of five.
    struct Case {
        int32 type;
        std::vector<int32> channels;
    };
    const Case cases[] = {{17, {1, 4}}, {17, {0, 3, 5, 7, 9, 15}}, {18, {0, 2, 3}}, {18, {0, 1, 2, 3, 7}}};
    for (const Case& c : cases) {
        const int32 count = int32(c.channels.size());
        std::vector<uint8> stream;
        for (int32 f = 0; f < 4; ++f) {
            for (int32 j = 0; j < count; ++j) {
                uint8 group[4];
                ControllerFrames::EncodeGroup(group, c.type, c.channels[size_t(j)], f * 1000 + j);
                stream.insert(stream.end(), group, group + 4);
            }
        }
        const int32* channels = c.channels.data();
        KnownFramesCheck::ExpectAgreesOnDamage(
            stream, 4 * count, {0x00, 0x80, 0x90, 0xA0, 0xFF},
            [&](const uint8* data, int32 length, int32& position) {
                return ControllerFrames::FindFrame(data, length, position, c.type, channels, count);
            },
            [&](const uint8* data, int32 length, int32 position) {
                return ControllerFrames::FramesAt(data, length, position, 4 * count, c.type, channels, count);
            });
    }
    // A type code without value groups knows no frames, nor does a channel
    // its field cannot hold.
    const int32 one[] = {0};
    const std::vector<uint8> group = Bytes({0x80, 0x00, 0x00, 0x00});
    EXPECT_EQ(0, ControllerFrames::FramesAt(group.data(), 4, 0, 4, 99, one, 1));
    EXPECT_EQ(1, ControllerFrames::FramesAt(group.data(), 4, 0, 4, 18, one, 1));
    const int32 beyond[] = {8, 8, 8, 8};
    const std::vector<uint8> four = Bytes({0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0});
    EXPECT_EQ(0, ControllerFrames::FramesAt(four.data(), 16, 0, 16, 18, beyond, 4));
}

TEST(ControllerFrames, GroupsDecodeAndEncodeByTypeCode)
{
    struct Case {
        int32 type;
        int32 channel;
        std::vector<uint8> group;
        int32 value;
    };
    const Case cases[] = {
        {18, 0, Bytes({0x8F, 0x7F, 0x7F, 0x7F}), -1},       {18, 3, Bytes({0xB8, 0x00, 0x00, 0x00}), -16777216},
        {17, 0, Bytes({0x87, 0x7F, 0x7F, 0x7F}), 16777215}, {27, 15, Bytes({0xF8, 0x00, 0x01, 0x05}), 133},
        {16, 0, Bytes({0x80, 0x40, 0x00, 0x00}), 1 << 20},
    };
    for (const Case& c : cases) {
        int32 position = 0;
        EXPECT_EQ(ControllerFrames::DecodeGroup(c.group.data(), position, c.type), c.value) << c.type;
        EXPECT_EQ(position, 4);
        uint8 encoded[4] = {};
        ControllerFrames::EncodeGroup(encoded, c.type, c.channel, c.value);
        EXPECT_EQ(std::vector<uint8>(encoded, encoded + 4), c.group) << c.type << " " << c.value;
        EXPECT_TRUE(ControllerFrames::IsValueGroup(c.group.data(), c.type, c.channel));
    }
}

TEST(ControllerFrames, NumbersOfTheAnswersAndCommands)
{
    struct Hex {
        const char* text;
        bool read;
        double value;
        size_t consumed;
    };
    const Hex hexes[] = {
        {"-00000A,1", true, -10.0, 7},       {"+00000A", true, 10.0, 7}, {" -1A", true, -26.0, 4},
        {"FFFFFFFF", true, 4294967295.0, 8}, {"xyz", false, 0.0, 0},
    };
    for (const Hex& h : hexes) {
        const char* cursor = h.text;
        double v = 0.0;
        EXPECT_EQ(ControllerFrames::ParseSignedHexNumber(cursor, v), h.read) << h.text;
        EXPECT_DOUBLE_EQ(v, h.value) << h.text;
        EXPECT_EQ(size_t(cursor - h.text), h.consumed) << h.text;
    }
    EXPECT_EQ(std::string(ControllerFrames::SingleBitsText(1.0).c_str()), "3F800000");
    EXPECT_EQ(std::string(ControllerFrames::SingleBitsText(3.14159265358979).c_str()), "40490FDB");
    EXPECT_DOUBLE_EQ(ControllerFrames::SingleFromBits(0x40490FDB), 3.1415927410125732);
    EXPECT_EQ(std::string(ControllerFrames::CoefficientHex(255.9).c_str()), "0000FF");
    EXPECT_EQ(std::string(ControllerFrames::CoefficientHex(-1.0).c_str()), "FFFFFFFF");
    EXPECT_EQ(std::string(ControllerFrames::CoefficientHex(-0.7).c_str()), "000000");

    const char* list = "1,2,0;TRG1";
    const char* cursor = list;
    EXPECT_EQ(std::string(ControllerFrames::TakeListText(cursor).c_str()), "1,2,0");
    EXPECT_EQ(*cursor, ';');
    const char* rest = "4,5";
    cursor = rest;
    EXPECT_EQ(std::string(ControllerFrames::TakeListText(cursor).c_str()), "4,5");
    EXPECT_EQ(*cursor, '\0');
}

}  // namespace
