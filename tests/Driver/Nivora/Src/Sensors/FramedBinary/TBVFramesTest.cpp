// The micrometers' command frames and the checks of their answers.
#include "../ByteFrame/PRXTestSupport.h"

#include "Src/Sensors/FramedBinary/TBVFrames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds one command frame and returns it as hex text. An empty word list is passed as a null
// pointer with count 0.
std::string Frame(uint8 low, uint8 high, std::initializer_list<int32> words)
{
    // The buffer starts with old content, so a builder that appended instead of replacing would
    // show it in the hex text.
    XJBinaryBuffer out("old", 3);
    const std::vector<int32> w(words);
    TBVFrames::BuildCommandFrame(out, low, high, int32(w.size()), w.empty() ? nullptr : w.data());
    return Hex(PRXStr(out));
}

// An answer: tag, echo, status, length byte, one unexamined byte, payload.
std::string Answer(const char* tag, int echo, int status, const std::string& payload, int lengthByte = -1)
{
    std::string out(tag, 4);
    out += char(uint8(echo));
    out += char(uint8(status));
    // The length byte counts 32-bit words of the whole answer, with the 8-byte header as two of
    // them: 44 payload bytes give 11 + 2 = 13. A lengthByte of 0 or more replaces this, to build
    // answers whose length is wrong.
    out += char(uint8(lengthByte >= 0 ? lengthByte : int(payload.size() / 4 + 2)));
    out += char(0);
    return out + payload;
}

TEST(TBVFrames, CommandFramesCarryTagCodeCountAndLittleEndianWords)
{
    // A high byte of 0 goes out as 20 under the tag TBV4. Any other, such as 31 below, goes out
    // unchanged under the tag HeEO. The word count follows in two bytes, low byte first.
    EXPECT_EQ(Frame(0x11, 0, {}), "2B 2B 2B 0D 54 42 56 34 11 20 00 00");
    EXPECT_EQ(Frame(0x23, 0, {7}), "2B 2B 2B 0D 54 42 56 34 23 20 01 00 07 00 00 00");
    EXPECT_EQ(Frame(0x13, 0x31, {}), "2B 2B 2B 0D 48 65 45 4F 13 31 00 00");
    EXPECT_EQ(Frame(0x27, 0, {-2, 0x01020304}), "2B 2B 2B 0D 54 42 56 34 27 20 02 00 FE FF FF FF 04 03 02 01");

    // Without words the payload is the template's zeros.
    XJBinaryBuffer out;
    TBVFrames::BuildCommandFrame(out, 0x28, 0, 2, nullptr);
    EXPECT_EQ(Hex(PRXStr(out)), "2B 2B 2B 0D 54 42 56 34 28 20 02 00 00 00 00 00 00 00 00 00");
}

TEST(TBVFrames, AnswerChecksInTheirOrder)
{
    // 8 header and 44 payload bytes make 52, which is what length byte 13 announces. Cut to 47
    // bytes the header is still whole, but the answer is shorter than it says.
    const std::string options = Answer("TBV4", 0x25, 0x80, std::string(44, '\x01'));
    struct Case {
        const char* name;
        std::string answer;
        uint8 code;
        ERR_CODE result;
        const char* text;
        int32 errorNumber;
        const char* errorText;
        // Payload words, which is the length byte less the two header words: 13 gives 11.
        int32 words;
    };
    // The rows fix the order of the checks: length, tag, answer bit (0x80), error bit (0x40),
    // echo. The wrong tag row also has the error bit set, and the tag is still what gets reported.
    // An error number of -1 means that none was given.
    const Case cases[] = {
        {"option data, 11 words", options, 0x25, 0, nullptr, -1, nullptr, 11},
        {"no payload", Answer("TBV4", 0x22, 0x80, ""), 0x22, 0, nullptr, -1, nullptr, 0},
        {"two-byte code answered with HeEO", Answer("HeEO", 0x13, 0x80, "abcd"), 0x13, 0, nullptr, -1, nullptr, 1},
        {"shorter than its length", options.substr(0, 47), 0x25, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr, 0},
        {"seven bytes", options.substr(0, 7), 0x25, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr, 0},
        {"length byte 0", Answer("TBV4", 0x22, 0x80, "", 0), 0x22, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr,
         0},
        {"length byte 1", Answer("TBV4", 0x22, 0x80, "", 1), 0x22, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr,
         0},
        {"wrong tag", Answer("TBV5", 0x22, 0xC0, "abcd"), 0x22, ERR_UNKNOWN_SENSOR_ANSWER,
         "Answer does not start with 'TBV4' or similar", -1, nullptr, 1},
        {"answer bit clear", Answer("TBV4", 0x23, 0x00, ""), 0x23, ERR_UNKNOWN_SENSOR_ANSWER, "Answer bit not set", -1,
         nullptr, 0},
        {"error 12", Answer("TBV4", 0x23, 0xC0, Bytes({12, 0, 0, 0})), 0x23, ERR_SENSOR_ANSWER_ERROR, nullptr, 12,
         "Incorrect measurement program number", 1},
        {"error 5 has no text", Answer("TBV4", 0x23, 0xC0, Bytes({5, 0, 0, 0})), 0x23, ERR_SENSOR_ANSWER_ERROR, nullptr,
         5, nullptr, 1},
        {"error 14 has no text", Answer("TBV4", 0x23, 0xC0, Bytes({14, 0, 0, 0})), 0x23, ERR_SENSOR_ANSWER_ERROR,
         nullptr, 14, nullptr, 1},
        // The error bit wins over the echo.
        {"error answer of another code", Answer("TBV4", 0x11, 0xC0, Bytes({1, 0, 0, 0})), 0x23, ERR_SENSOR_ANSWER_ERROR,
         nullptr, 1, "Error destination", 1},
        // No byte 8: no error number to give.
        {"error bit without payload", Answer("TBV4", 0x23, 0xC0, ""), 0x23, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1,
         nullptr, 0},
        {"another echo", Answer("TBV4", 0x24, 0x80, ""), 0x23, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, nullptr, -1,
         nullptr, 0},
        {"high byte is not echoed", Answer("HeEO", 0x31, 0x80, ""), 0x13, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND,
         nullptr, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        const TBVFrames::AnswerCheck r =
            TBVFrames::CheckAnswer(reinterpret_cast<const uint8*>(c.answer.data()), int32(c.answer.size()), c.code);
        EXPECT_EQ(r.code, c.result) << c.name;
        // EXPECT_STREQ takes two null pointers as equal but null and an empty string as different,
        // so a null in the table demands that no text is set.
        EXPECT_STREQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.errorNumber, c.errorNumber) << c.name;
        EXPECT_STREQ(r.errorText, c.errorText) << c.name;
        // The word count is not compared for answers that are too short, so the 0 in those rows is
        // never checked.
        if (r.code != ERR_SENSOR_ANSWER_TOO_SHORT) {
            EXPECT_EQ(r.wordCount, c.words) << c.name;
        }
    }
    // A null pointer counts as too short even with a size that would cover the header.
    EXPECT_EQ(TBVFrames::CheckAnswer(nullptr, 12, 0x22).code, ERR_SENSOR_ANSWER_TOO_SHORT);
}

TEST(TBVFrames, ReadLengthCoversAtLeastTheHeader)
{
    // Four bytes per announced word, but at least the 8 of the header: length bytes 0 and 1 would
    // give only 0 and 4. With the header read, CheckAnswer can then refuse them as too short. 255,
    // the largest length byte, gives 1020.
    EXPECT_EQ(TBVFrames::AnswerReadLength(0), 8);
    EXPECT_EQ(TBVFrames::AnswerReadLength(1), 8);
    EXPECT_EQ(TBVFrames::AnswerReadLength(2), 8);
    EXPECT_EQ(TBVFrames::AnswerReadLength(13), 52);
    EXPECT_EQ(TBVFrames::AnswerReadLength(255), 1020);
}

}  // namespace
