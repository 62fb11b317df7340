// The byte-level rules of the older confocal controllers: answer checks,
// output selections, frames, scaling and the calibration uploads.
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include "Base/XJErrorCodes.h"
#include "Support/KnownFramesCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace QNVFrames;

// Goes by the stored length, since the commands hold binary data whose zero bytes would end a C
// string early.
std::string S(const XJBinaryBuffer& b)
{
    return std::string(b.c_str(), size_t(b.GetLength()));
}

std::string S(const XJStringA& b)
{
    return std::string(b.c_str(), size_t(b.GetLength()));
}

// Packs the values as raw four-byte floats in the byte order of the host, which is the form the
// table upload reads.
std::string Floats(std::initializer_list<float> values)
{
    std::string out;
    for (float v : values) {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    }
    return out;
}

// One answer with what the check should make of it. `index` selects the command, and 176, 178 and
// 179 carry binary blocks with length rules of their own. `dataStart` is compared only for
// accepted and refused answers, so its value in the other rows has no effect.
struct AnswerCase {
    const char* name;
    std::string answer;
    const char* keyword;
    int32 index;
    ERR_CODE code;
    const char* text;  // error text, or the refusal for -16
    int32 dataStart;
};

TEST(QNVFrames, AnswerChecks)
{
    // Binary data may contain the words ready or error, so the status is looked for behind the
    // block. In "memory data spelling ready" the 4 words are the 8 bytes "ready\r\nx", and the
    // error after them decides. Counts are in 16-bit words: 100 need 200 bytes, and 199 are too
    // few although the ready behind them makes 206. A count too large for 32 bits must also end as
    // missing data and not wrap to a small one.
    const AnswerCase cases[] = {
        {"three characters", "$SR", "SRA", 16, ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 4 byte", 0},
        {"no dollar", "#SRA5ready\r\n", "SRA", 16, ERR_UNKNOWN_SENSOR_ANSWER, "Missing '$' at start", 0},
        {"other echo", "$SRB5ready\r\n", "SRA", 16, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, "", 0},
        {"query", "$SRA?5ready\r\n", "SRA?", 17, 0, "", 5},
        {"refused", "$SRA?invalid cde\r\n", "SRA?", 17, ERR_SENSOR_ANSWER_ERROR, "invalid cde", 5},
        {"error then ready", "$SRA error 5 ready\r\n", "SRA", 16, 0, "", 4},
        {"no refusal word", "$SRAinvalid command\r\n", "SRA", 16, ERR_SENSOR_ANSWER_ERROR, "$SRAinvalid command\r\n",
         4},
        {"empty keyword", "$ready\n", "", 98, 0, "", 1},
        {"memory", "$DEB9000,2,abcdready\r\n", "DEB", 178, 0, "", 4},
        {"memory data spelling ready", "$DEB9000,4,ready\r\nxerror\r\n", "DEB", 178, ERR_SENSOR_ANSWER_ERROR, "error",
         4},
        {"memory short", "$DEB9000,100," + std::string(199, 'x') + "ready\r\n", "DEB", 178, ERR_SENSOR_ANSWER_TOO_SHORT,
         "Binary data is missing", 4},
        {"memory enough", "$DEB9000,100," + std::string(200, 'x') + "ready\r\n", "DEB", 178, 0, "", 4},
        {"memory huge count", "$DEB9000,99999999999,xxready\r\n", "DEB", 178, ERR_SENSOR_ANSWER_TOO_SHORT,
         "Binary data is missing", 4},
        {"memory without temperature", "$DEBx,2,abcdready\r\n", "DEB", 178, ERR_SENSOR_ANSWER_TOO_SHORT,
         "Temp value is missing", 4},
        {"memory without length", "$DEB9000,x,abcdready\r\n", "DEB", 178, ERR_SENSOR_ANSWER_TOO_SHORT,
         "Length is missing", 4},
        {"ccd", "$CCD" + std::string(4099, 'e'), "CCD", 176, 0, "", 4},
        {"ccd short", "$CCD" + std::string(4098, 'r'), "CCD", 176, ERR_SENSOR_ANSWER_TOO_SHORT, "CCD data is missing",
         4},
        {"signal", "$SGD000" + std::string(2048, 'y') + "ready\r\n", "SGD", 179, 0, "", 4},
        {"signal shorter than its block", "$SGD000" + std::string(2044, 'y') + "ready\r\n", "SGD", 179,
         ERR_SENSOR_ANSWER_TOO_SHORT, "Binary data is missing", 4},
        {"signal spelling ready", "$SGD000ready" + std::string(2043, 'y') + "error\r\n", "SGD", 179,
         ERR_SENSOR_ANSWER_ERROR, "error", 4},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 1024 is the number of words in a signal block, 2048 bytes. 4103 is the full length of a
        // CCD answer: 4 characters of echo plus 4099, so that one byte less is refused.
        const AnswerCheck check = CheckAnswer(c.answer.data(), int32(c.answer.size()), c.keyword, c.index, 1024, 4103);
        EXPECT_EQ(check.code, c.code);
        if (c.code == ERR_SENSOR_ANSWER_ERROR) {
            // A refusal carries the sensor's own words. Where no known refusal is found in them,
            // the whole answer is used, line end included.
            EXPECT_EQ(S(check.errorText), c.text);
        } else if (c.code != 0) {
            EXPECT_STREQ(check.text, c.text);
        }
        if (c.code == 0 || c.code == ERR_SENSOR_ANSWER_ERROR) {
            EXPECT_EQ(check.dataStart, c.dataStart);
        }
    }
    const std::string memory = "$DEB9000,2,abcdready\r\n";
    const AnswerCheck check = CheckAnswer(memory.data(), int32(memory.size()), "DEB", 178, 2048, 4100);
    // "$DEB" is 4 characters, "9000," makes 9 and "2," makes 11, so the data starts at 11. The 2
    // words there are the four bytes "abcd".
    EXPECT_EQ(check.blockStart, 11);
    EXPECT_EQ(check.blockWords, 2);
}

TEST(QNVFrames, OutputSelections)
{
    const char* text = "1,0,0,1,0,0,1,0";
    OutputSelection serial;
    // An output is active when its number equals the selector, here 1. Positions 0, 3 and 6 match,
    // so a frame holds three values, and outputIndex leads from the place in the frame back to the
    // output.
    ASSERT_TRUE(ParseOutputSelection(text, 8, 1, serial));
    EXPECT_EQ(serial.valsPerFrame, 3);
    EXPECT_EQ(serial.outputIndex[0], 0);
    EXPECT_EQ(serial.outputIndex[1], 3);
    EXPECT_EQ(serial.outputIndex[2], 6);
    EXPECT_EQ(S(serial.text), "1,0,0,1,0,0,1,0");

    text = "1,0,0,1,0,0,1,0";
    OutputSelection network;
    // The same text read with selector 9 selects nothing, since its ones belong to the other link.
    // That is no error: the parse succeeds with zero values per frame.
    ASSERT_TRUE(ParseOutputSelection(text, 8, 9, network));
    EXPECT_EQ(network.valsPerFrame, 0) << "over the network the selector is 9";

    text = "9,9,1,1,1,1,1,1,1,1";
    OutputSelection longer;
    // Ten numbers are given but only eight are taken: two nines that do not match and six ones.
    ASSERT_TRUE(ParseOutputSelection(text, 8, 1, longer));
    EXPECT_EQ(longer.count, 8) << "numbers beyond the outputs are not read";
    EXPECT_EQ(longer.valsPerFrame, 6);

    text = "1,0,x";
    OutputSelection broken;
    // Fails at the x but keeps the count of numbers read before it, so `count` alone does not tell
    // success.
    EXPECT_FALSE(ParseOutputSelection(text, 8, 1, broken));
    EXPECT_EQ(broken.count, 2);

    EXPECT_EQ(SelectorOfLink(1), 1);
    EXPECT_EQ(SelectorOfLink(2), 9);
    EXPECT_EQ(SelectorOfLink(4), 9);
    // An unknown link gives -1, which differs from both selectors in use.
    EXPECT_EQ(SelectorOfLink(0), -1);
}

TEST(QNVFrames, FramesAndValues)
{
    const uint8 binary[] = {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78};
    int32 position = 0;
    ASSERT_TRUE(FindBinaryFrameStart(binary, 6, position));
    EXPECT_EQ(position, 0);
    position = 2;
    // Values come high byte first and each read moves the position on by two: 0x12 0x34 is 4660,
    // then 0x56 0x78 is 22136. The position has to be set behind the FF FF beforehand.
    EXPECT_EQ(ReadWord(binary, position), 4660);
    EXPECT_EQ(ReadWord(binary, position), 22136);

    const uint8 shifted[] = {0xFF, 0xFF, 0xFF, 0x12, 0x34};
    position = 0;
    ASSERT_TRUE(FindBinaryFrameStart(shifted, 5, position));
    // With three FF in a row the start is the pair right before the value. Starting at 0 would
    // read FF 12 as the first value instead of 12 34.
    EXPECT_EQ(position, 1);
    position = 0;
    EXPECT_FALSE(FindBinaryFrameStart(nullptr, 5, position));

    const std::string text = "7,00001,00002\r\n";
    // Starts as true, so the false below has to come from the search itself.
    bool binaryStart = true;
    position = 0;
    // 13 is the length of a whole frame, "00001,00002\r\n". The "7," in front is the tail of a
    // frame that began before the data and is skipped, hence position 2.
    ASSERT_TRUE(FindAsciiFrameStart(reinterpret_cast<const uint8*>(text.data()), int32(text.size()), 13, position,
                                    binaryStart));
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(binaryStart);
    position = 0;
    // The text search also recognizes FF FF and reports it through the flag, so a caller can
    // notice binary data where it expected text.
    ASSERT_TRUE(FindAsciiFrameStart(shifted, 5, 3, position, binaryStart));
    EXPECT_TRUE(binaryStart);
}

// The first frame ends with FF and the second begins with FF FF, which puts three FF in a row at
// the border. That is where a check at a known position and a search could most easily disagree.
TEST(QNVFrames, BinaryFramesKnownAtTheirStartAreThoseTheSearchFinds)
{
    // FF FF and three words, some of whose bytes are FF themselves.
    const std::vector<uint8> stream = {0xFF, 0xFF, 0x00, 0x01, 0xFF, 0x02, 0x7F, 0xFF, 0xFF, 0xFF, 0x12,
                                       0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // A frame is 8 bytes: two of FF and three words. Both lambdas must use this same length, as
    // the second passes it on to BinaryFramesAt.
    KnownFramesCheck::ExpectAgreesOnDamage(
        stream, 8, {0x00, 0xFE, 0xFF},
        [](const uint8* data, int32 length, int32& position) { return FindBinaryFrameStart(data, length, position); },
        [](const uint8* data, int32 length, int32 position) { return BinaryFramesAt(data, length, position, 8); });
}

TEST(QNVFrames, Scaling)
{
    struct Case {
        int32 mode;
        int32 output;
        double range;
        int32 raw;
        double scaled;
    };
    // In mode 0, output 0 maps 32767 to the full range of 10, and output 3 maps 4095 to 100. Mode
    // 1 multiplies output 0 by the refractive index, 10 * 1.5 = 15, but not output 1. With a range
    // of 0, or in mode 2, the raw value comes back unscaled.
    const Case cases[] = {
        {0, 0, 10.0, 32767, 10.0}, {0, 3, 10.0, 4095, 100.0}, {0, 6, 10.0, 4660, 4660.0},  {1, 0, 10.0, 32767, 15.0},
        {1, 1, 10.0, 32767, 10.0}, {1, 5, 10.0, 4095, 100.0}, {0, 0, 0.0, 32767, 32767.0}, {2, 0, 10.0, 32767, 32767.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ScaleOutput(c.mode, c.output, c.range, 1.5, c.raw), c.scaled)
            << "mode " << c.mode << ", output " << c.output;
    }
    EXPECT_DOUBLE_EQ(DatarateOfBaudrate(2000.0, 115200.0, 10.0, 9), 1000.0);
    EXPECT_DOUBLE_EQ(DatarateOfBaudrate(100.0, 115200.0, 10.0, 18), 100.0);
    EXPECT_DOUBLE_EQ(DatarateOfBaudrate(2000.0, 0.0, 10.0, 9), 2000.0);
}

// A transfer's plan of an output gives ScaleOutput bit for bit on every
// 16-bit raw value and refuses the others (they take the replacement).
TEST(QNVFrames, PlanOfAnOutputMatchesItsScalingBitForBit)
{
    for (int32 mode : {0, 1, 2}) {
        for (int32 output = 0; output < 8; ++output) {
            // 0.0 is included for the branch where the raw value stays unscaled.
            for (double range : {0.0, 1.0, 10.0, 2.5e-3}) {
                for (double refract : {1.0, 1.4823}) {
                    const ValueScalePlan plan = PlanOutput(mode, output, range, refract);
                    int32 mismatches = 0;
                    // Steps of 7 reach up to 65534, so raw values above 32767 are covered too.
                    for (int32 raw = 0; raw <= 0xFFFF; raw += 7) {
                        ASSERT_TRUE(plan.IsValid(raw));
                        const double expected = ScaleOutput(mode, output, range, refract, raw);
                        const double planned = plan.Apply(raw);
                        // Compares the bytes and not the numbers, as == would take 0.0 and -0.0
                        // for equal. Mismatches are counted so that a broken combination gives one
                        // message instead of thousands.
                        mismatches += std::memcmp(&expected, &planned, sizeof expected) != 0;
                    }
                    EXPECT_EQ(mismatches, 0)
                        << "mode " << mode << ", output " << output << ", range " << range << ", index " << refract;
                    // The first values beyond either end of the 16-bit range must be refused.
                    EXPECT_FALSE(plan.IsValid(0x10000));
                    EXPECT_FALSE(plan.IsValid(-1));
                }
            }
        }
    }
}

TEST(QNVFrames, CalibrationBlocks)
{
    // The length is given because the bytes contain zeros. They are the words 1 and 2, low byte
    // first; their sum is 3 and its complement 0xFFFFFFFC.
    const std::string words = std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    EXPECT_EQ(uint32(CalibTableChecksum(words.data(), 2)), 0xFFFFFFFCu);
    // Nothing summed is 0, whose complement is -1. A null table gives the same result, so the
    // return value does not tell the two apart.
    EXPECT_EQ(CalibTableChecksum(words.data(), 0), -1);
    EXPECT_EQ(CalibTableChecksum(nullptr, 2), -1);

    const std::string table(4 * 1024, '\x01');
    // Offset and count are in words of four bytes: 1000 words give 4000 bytes of data, followed by
    // a checksum of 4.
    const XJBinaryBuffer first = CalibBlockCommand(reinterpret_cast<const uint8*>(table.data()), 0, 1000);
    EXPECT_EQ(S(first).substr(0, 14), "$LDC 0000,1000");
    EXPECT_EQ(first.GetLength(), 14 + 4000 + 4);
    // The count is padded to three digits only. "1000" takes four and makes the header 14 bytes
    // long, "024" leaves it at 13, so the data does not start at a fixed offset.
    const XJBinaryBuffer last = CalibBlockCommand(reinterpret_cast<const uint8*>(table.data()), 1000, 24);
    EXPECT_EQ(S(last).substr(0, 13), "$LDC 1000,024");

    const XJBinaryBuffer closing = CalibClosingCommand(3.7f);
    ASSERT_EQ(closing.GetLength(), 21);
    uint32 bits = 0;
    uint32 complement = 0;
    std::memcpy(&bits, closing.c_str() + 13, 4);
    std::memcpy(&complement, closing.c_str() + 17, 4);
    // The value is a block of one word, so its checksum is simply the inverted bits of the float.
    // 13 bytes of header, 4 of value and 4 of checksum make the 21.
    EXPECT_EQ(complement, ~bits);
}

TEST(QNVFrames, DltPacket)
{
    std::string table;
    for (int i = 0; i < 4; ++i) {
        table += Floats({0.0f});
    }
    // Byte 4 is where the second of the four floats begins.
    table.replace(4, 4, Floats({3.7f}));
    XJBinaryBuffer packet;
    int32 bad = -1;
    ASSERT_EQ(BuildDltPacket(reinterpret_cast<const uint8*>(table.data()), 4, 3, 3.7, packet, &bad), 0);
    const std::string p = S(packet);
    ASSERT_EQ(p.size(), 2u * 4u + 9u);
    EXPECT_EQ(p.substr(0, 4), "$DLT");
    EXPECT_EQ(uint8(p[4]), 0xD8);
    EXPECT_EQ(uint8(p[5]), 0x00);
    // Points are scaled so that the full range becomes 32768: 3.7 / 3.7 * 32768 is 0x8000, sent
    // high byte first. The value needs all 16 bits and must be read as unsigned.
    EXPECT_EQ(uint8(p[10]), 0x80) << "a point equal to the full range is 32768";
    EXPECT_EQ(uint8(p[11]), 0x00);
    EXPECT_EQ(uint8(p[15]), 3) << "the full range truncated";
    uint32 sum = 0;
    // The sum leaves out the four characters "$DLT" in front and the last byte, which is the
    // checksum itself. Only the low eight bits of the complement are sent.
    for (size_t i = 4; i + 1 < p.size(); ++i) {
        sum += uint8(p[i]);
    }
    EXPECT_EQ(uint8(p.back()), uint8(~sum));

    // Twice the full range would wrap to 0 in 16 bits: refused.
    table.replace(8, 4, Floats({7.4f}));
    EXPECT_EQ(BuildDltPacket(reinterpret_cast<const uint8*>(table.data()), 4, 3, 3.7, packet, &bad),
              ERR_WRONG_PARAMETER);
    // Tells which point was refused, counted from 0: bytes 8 to 11 are the third float.
    EXPECT_EQ(bad, 2);
    table.replace(8, 4, Floats({-1.0f}));
    EXPECT_EQ(BuildDltPacket(reinterpret_cast<const uint8*>(table.data()), 4, 3, 3.7, packet, &bad),
              ERR_WRONG_PARAMETER);
    // Every ordered comparison with NaN is false, so a range check that only asks "below 0 or too
    // large" would let it through. It has to be refused like the negative value before it.
    table.replace(8, 4, Floats({std::nanf("")}));
    EXPECT_EQ(BuildDltPacket(reinterpret_cast<const uint8*>(table.data()), 4, 3, 3.7, packet, &bad),
              ERR_WRONG_PARAMETER);
}

}  // namespace
