// The rangefinder stream codec: lines and binary frames become tagged
// records whatever block boundaries the bytes arrive in, text stays text,
// and the frame search and value read-back find the records again.
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace VeltraneStream;

// Records as text: "D1 0.128 D4 2 F0", other bytes as 'text'.
std::string Describe(const std::string& bytes)
{
    std::string out;
    std::string text;
    auto flush = [&]() {
        if (!text.empty()) {
            out += (out.empty() ? "'" : " '") + text + "'";
            text.clear();
        }
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8 b = uint8(bytes[i]);
        if (b >= kTagSpeed && b <= kTagError && i + 5 <= bytes.size()) {
            flush();
            char item[64];
            if (b == kTagError) {
                int32 n = 0;
                std::memcpy(&n, bytes.data() + i + 1, 4);
                std::snprintf(item, sizeof item, "D%d %d", b - 0xD0, int(n));
            } else {
                float f = 0.0f;
                std::memcpy(&f, bytes.data() + i + 1, 4);
                std::snprintf(item, sizeof item, "D%d %.6g", b - 0xD0, double(f));
            }
            out += (out.empty() ? "" : " ") + std::string(item);
            i += 5;
        } else if (b == kFrameEnd) {
            flush();
            out += out.empty() ? "F0" : " F0";
            ++i;
        } else {
            text += char(b);
            ++i;
        }
    }
    flush();
    return out;
}

struct Outcome {
    std::string records;
    std::string rest;
    int32 syncLost = 0;
};

// Converts the input in two blocks split at position split, the rest of
// the first carried into the second as the data path does.
template <class Convert>
Outcome ConvertSplit(const std::string& input, size_t split, Convert convert)
{
    Outcome o;
    XJBinaryBuffer out;
    std::string pending = input.substr(0, split);
    ConvertResult r = convert(reinterpret_cast<const uint8*>(pending.data()), int32(pending.size()), out);
    o.syncLost += r.syncLost;
    pending = pending.substr(size_t(r.restStart)) + input.substr(split);
    r = convert(reinterpret_cast<const uint8*>(pending.data()), int32(pending.size()), out);
    o.syncLost += r.syncLost;
    o.rest = pending.substr(size_t(r.restStart));
    o.records = Describe(std::string(out.c_str(), size_t(out.GetLength())));
    return o;
}

struct Case4454 {
    const char* name;
    int32 format;
    int32 content;
    int32 terminator;
    std::string input;
    const char* records;
    const char* rest;
    int32 syncLost;
};

// Test names carry the case's name, not the bytes of its fields.
void PrintTo(const Case4454& c, std::ostream* os)
{
    *os << c.name;
}

class Stream4454 : public ::testing::TestWithParam<Case4454> {};

TEST_P(Stream4454, SameRecordsAtEverySplit)
{
    const Case4454& c = GetParam();
    Format4454 f;
    f.format = c.format;
    f.content = c.content;
    f.terminator = c.terminator;
    auto convert = [&](const uint8* d, int32 n, XJBinaryBuffer& out) { return Convert4454(f, d, n, out); };
    for (size_t split = 0; split <= c.input.size(); ++split) {
        const Outcome o = ConvertSplit(c.input, split, convert);
        EXPECT_EQ(o.records, c.records) << "split at " << split;
        EXPECT_EQ(o.rest, c.rest) << "split at " << split;
        EXPECT_EQ(o.syncLost, c.syncLost) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stream4454,
    ::testing::Values(
        Case4454{"BinaryAllThree", 2, 3, 0, std::string("\x81\x00\x10\x05", 4), "D1 0.128 D2 16 D3 45 F0", "", 0},
        Case4454{"BinaryNegative", 2, 0, 0, std::string("\x81\x00\xC0\x00", 4), "D1 0.128 F0 D1 -8.192 F0", "", 0},
        Case4454{"DecimalDistance", 0, 0, 0, "D 1.234\r\n", "D1 1.234 F0", "", 0},
        Case4454{"DecimalWithSignal", 0, 1, 0, "D    2.500   77\r\n", "D1 2.5 D2 77 F0", "", 0},
        Case4454{"ErrorLine", 0, 0, 0, "DE02\r\n", "D4 2 F0", "", 0},
        Case4454{"UnreadableValueStaysText", 0, 0, 0, "Dx\r\nD 1\r\n", "'Dx\r\n' D1 1 F0", "", 0},
        Case4454{"AnswerStaysText", 0, 0, 0, "SD0 0\r\n", "'SD0 0\r\n'", "", 0},
        Case4454{"CommaTerminator", 0, 0, 7, "D 1.5,D 2.5\r\nrest", "D1 1.5 F0 D1 2.5 F0", "rest", 0},
        Case4454{"HexPassesAsText", 1, 0, 0, "D00003039\r\n", "'D00003039\r\n'", "", 0},
        Case4454{"TextBeforeFrameLosesSync", 2, 0, 0, std::string("abcde\x81\x00", 7), "D1 0.128 F0", "", 5},
        Case4454{"TextLineInBinary", 2, 0, 0, std::string("TP21.5\xB0\x43\r\n\x81\x00", 12),
                 "'TP21.5\xB0\x43\r\n' D1 0.128 F0", "", 0},
        Case4454{"BadFrameIsDropped", 2, 1, 0, std::string("\x81\x80\x05\x81\x00\x05", 6), "D1 0.128 D2 5 F0", "", 3},
        Case4454{"TextWaitsForItsEnd", 2, 0, 0, "OK", "", "OK", 0}),
    [](const ::testing::TestParamInfo<Case4454>& info) { return std::string(info.param.name); });

struct Case442x {
    const char* name;
    int32 content;
    bool commandRunning;
    std::string input;
    const char* records;
};

void PrintTo(const Case442x& c, std::ostream* os)
{
    *os << c.name;
}

class Stream442x : public ::testing::TestWithParam<Case442x> {};

TEST_P(Stream442x, SameRecordsAtEverySplit)
{
    const Case442x& c = GetParam();
    auto convert = [&](const uint8* d, int32 n, XJBinaryBuffer& out) {
        return Convert442x(c.content, c.commandRunning, d, n, out);
    };
    for (size_t split = 0; split <= c.input.size(); ++split) {
        const Outcome o = ConvertSplit(c.input, split, convert);
        EXPECT_EQ(o.records, c.records) << "split at " << split;
        // An LF behind the last CR waits for the next line.
        EXPECT_TRUE(o.rest.empty() || o.rest == "\n") << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Stream442x,
                         ::testing::Values(Case442x{"Decimal", 0, false, "12.345\r\n", "D1 12.345 F0"},
                                           Case442x{"WithSignal", 1, false, "12.345 1234\r\n", "D1 12.345 D2 1234 F0"},
                                           Case442x{"Hex", 0, false, " 0003039\r\n", "D1 12.345 F0"},
                                           Case442x{"HexNegative", 0, false, " FFFFFFF\r\n", "D1 -0.001 F0"},
                                           Case442x{"Error", 0, false, "E255\r\n", "D4 255 F0"},
                                           Case442x{"ErrorWithSignalAnnounced", 1, false, "E255\r\n", "D4 255 D2 0 F0"},
                                           Case442x{"MinusInfinity", 0, false, "-inf\r\n", "D1 -3.40282e+38 F0"},
                                           Case442x{"Infinity", 0, false, "00inf\r\n", "D1 3.40282e+38 F0"},
                                           Case442x{"NegativeDecimal", 0, false, "-1.5\r\n", "D1 -1.5 F0"},
                                           Case442x{"NotANumber", 0, false, "0.5abc\r\nOK\r\n", "'0.5abc\r\nOK\r\n'"},
                                           Case442x{"SignalMissing", 1, false, "12.345\r\n", "'12.345\r\n'"},
                                           Case442x{"DuringACommand", 0, true, "12.345\r\n", "'12.345\r\n'"},
                                           Case442x{"LoneCr", 0, false, "1.5\r2.5\r\n", "D1 1.5 F0 D1 2.5 F0"}),
                         [](const ::testing::TestParamInfo<Case442x>& info) { return std::string(info.param.name); });

TEST(VeltraneLines, CrLfAndWaitEndLinesWhateverTheTerminator)
{
    const std::string data = "D 1.0;\r\nDR reset device\r\nwait... more\r\n";
    const uint8* d = reinterpret_cast<const uint8*>(data.data());
    XJBinaryBuffer line;
    int32 position = 0;
    const int32 end = int32(data.size());
    ASSERT_TRUE(ExtractLine(line, d, position, end, ","));
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "D 1.0;\r\n");
    ASSERT_TRUE(ExtractLine(line, d, position, end, ";"));
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "DR reset device\r\n");
    ASSERT_TRUE(ExtractLine(line, d, position, end, ";"));
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "wait... more\r\n") << "the rest is one line";
    EXPECT_EQ(position, end);
    EXPECT_FALSE(ExtractLine(line, d, position, end, ";"));
    EXPECT_STREQ(TerminationString(7), ",");
    EXPECT_STREQ(TerminationString(10), "\r\n");
}

TEST(VeltraneAppends, HexValuesAndErrorNumbers)
{
    struct Row {
        const char* text;
        int32 bits;
        uint8 tag;
        const char* record;
    };
    const Row rows[] = {{"FFFFFF", 24, kTagDistance, "D1 -0.001"},
                        {"FF", 8, kTagSignal, "D2 255"},
                        {"7FFFFF", 24, kTagDistance, "D1 8388.61"},
                        {"FFF6", 16, kTagTemperature, "D3 -1"}};
    for (const Row& row : rows) {
        XJBinaryBuffer line(row.text, -1);
        XJBinaryBuffer out;
        int32 position = 0;
        EXPECT_TRUE(AppendHexValue(out, line, position, row.bits, row.tag));
        EXPECT_EQ(Describe(std::string(out.c_str(), size_t(out.GetLength()))), row.record) << row.text;
        EXPECT_EQ(position, int32(std::strlen(row.text)));
    }
    XJBinaryBuffer line("DE02", -1);
    XJBinaryBuffer out;
    int32 position = 1;
    EXPECT_TRUE(AppendErrorNumber(out, line, position));
    EXPECT_EQ(position, 4);
    EXPECT_EQ(Describe(std::string(out.c_str(), size_t(out.GetLength()))), "D4 2");
}

TEST(VeltraneFrames, SearchSkipsToATagWithItsEndAndReadsValues)
{
    XJBinaryBuffer frames;
    frames.Append("xy", 2);
    // A tag whose end byte is missing ten bytes later is no start.
    AppendValue(frames, 9.0, kTagDistance);
    frames.Append("zzzzzz", 6);
    AppendValue(frames, 1.5, kTagDistance);
    AppendValue(frames, 20.0, kTagSignal);
    AppendFrameEnd(frames);
    XJBinaryBuffer error;
    XJBinaryBuffer errLine("E7", -1);
    int32 p = 0;
    AppendErrorNumber(error, errLine, p);
    AppendValue(error, 3.0, kTagSignal);
    AppendFrameEnd(error);
    frames.Append(error.c_str(), error.GetLength());

    const uint8* d = frames.c_buf();
    int32 position = 0;
    ASSERT_TRUE(CheckFrameStart(d, frames.GetLength(), position, 11));
    EXPECT_EQ(position, 13);
    double value = 0.0;
    EXPECT_EQ(ReadRawValue(d, position, value), 0);
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_EQ(ReadRawValue(d, position, value), 0);
    EXPECT_DOUBLE_EQ(value, 20.0);
    ++position;
    ASSERT_TRUE(CheckFrameStart(d, frames.GetLength(), position, 11));
    EXPECT_EQ(ReadRawValue(d, position, value), 7);
    EXPECT_DOUBLE_EQ(value, 0.0);
    EXPECT_EQ(ReadRawValue(d, position, value), 0);
    EXPECT_DOUBLE_EQ(value, 3.0);
    const int32 before = position;
    EXPECT_EQ(ReadRawValue(d, position, value), 0) << "the end byte reads nothing";
    EXPECT_EQ(position, before);
    ++position;
    EXPECT_FALSE(CheckFrameStart(d, frames.GetLength(), position, 11));
}

TEST(VeltraneFrames, WireLengthsOfThePRK4454)
{
    const int32 expected[3][4] = {{12, 17, 18, 23}, {0, 0, 0, 0}, {2, 3, 3, 4}};
    for (int32 format = 0; format < 3; ++format) {
        for (int32 content = 0; content < 4; ++content) {
            EXPECT_EQ(BytesPerFrame4454(format, content), expected[format][content]) << format << "/" << content;
        }
    }
    EXPECT_EQ(BytesPerFrame4454(2, -1), 0);
    EXPECT_EQ(BytesPerFrame4454(-1, 0), 0);
}

struct Case4474 {
    const char* name;
    int32 format;
    int32 content;
    bool speed;
    std::string input;
    const char* records;
    const char* rest;
    int32 syncLost;
};

void PrintTo(const Case4474& c, std::ostream* os)
{
    *os << c.name;
}

class Stream4474 : public ::testing::TestWithParam<Case4474> {};

TEST_P(Stream4474, SameRecordsAtEverySplit)
{
    const Case4474& c = GetParam();
    Format4474 f;
    f.format = c.format;
    f.content = c.content;
    f.speed = c.speed;
    auto convert = [&](const uint8* d, int32 n, XJBinaryBuffer& out) { return Convert4474(f, d, n, out); };
    for (size_t split = 0; split <= c.input.size(); ++split) {
        const Outcome o = ConvertSplit(c.input, split, convert);
        EXPECT_EQ(o.records, c.records) << "split at " << split;
        EXPECT_EQ(o.rest, c.rest) << "split at " << split;
        EXPECT_EQ(o.syncLost, c.syncLost) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stream4474,
    ::testing::Values(
        Case4474{"BinaryDistance", 2, 0, false, std::string("\x80\x01\x02", 3), "D1 0.13 F0", "", 0},
        Case4474{"BinaryErrorBit", 2, 0, false, std::string("\xC0\x00\x02", 3), "D4 2 F0", "", 0},
        Case4474{"BinaryNegative", 2, 0, false, std::string("\xBF\x7F\x7F", 3), "D1 -0.001 F0", "", 0},
        Case4474{"BinaryTemperature", 2, 2, false, std::string("\x80\x01\x02\x01\x7F", 5), "D1 0.13 D3 25.5 F0", "", 0},
        Case4474{"BinaryNegativeTemperature", 2, 2, false, std::string("\x80\x00\x01\x7F\x7B", 5),
                 "D1 0.001 D3 -0.5 F0", "", 0},
        Case4474{"BinarySpeedAllThree", 2, 3, true, std::string("\x80\x00\x05\x00\x00\x07\x10\x00\x64", 9),
                 "D0 0.005 D1 0.007 D2 2048 D3 10 F0", "", 0},
        Case4474{"TextWithoutEndBeforeFrame", 2, 0, false, std::string("abcde\x80\x00\x07", 8), "D1 0.007 F0", "", 5},
        Case4474{"TextLineBetweenFrames", 2, 0, false, std::string("TP21.5\xB0\x43\r\n\x80\x00\x07", 13),
                 "'TP21.5\xB0\x43\r\n' D1 0.007 F0", "", 0},
        Case4474{"FrameLosingAByte", 2, 0, false, std::string("\x80\x00\x80\x00\x07", 5), "D1 0.007 F0", "", 2},
        Case4474{"TextWaitsForItsEnd", 2, 0, false, "OK", "", "OK", 0},
        Case4474{"DecimalSpeedAndSignal", 0, 1, true, "D 1.234 12.345 250\r\n", "D0 1.234 D1 12.345 D2 250 F0", "", 0},
        Case4474{"DecimalErrorWithoutSpeed", 0, 0, false, "DE02\r\n", "D4 2 F0", "", 0},
        Case4474{"DecimalErrorUnreadSignal", 0, 1, false, "DE02\r\n", "D4 2 D2 0 F0", "", 0},
        Case4474{"DecimalSpeedError", 0, 0, true, "DE02 E04\r\n", "D4 2 D4 4 F0", "", 0},
        Case4474{"EchoStaysText", 0, 0, false, "TP21.5\r\nD 1.5\r\n", "'TP21.5\r\n' D1 1.5 F0", "", 0},
        Case4474{"DWithoutValueStaysText", 0, 0, false, "DF\r\n", "'DF\r\n'", "", 0},
        Case4474{"Hexadecimal", 1, 0, false, "H003039\r\nHFFFFFF\r\n", "D1 12.345 F0 D1 -0.001 F0", "", 0},
        Case4474{"HexadecimalSpeedSignalTemperature", 1, 3, true, "H0003E8 001234 00FA 0FF\r\n",
                 "D0 1 D1 4.66 D2 250 D3 25.5 F0", "", 0},
        Case4474{"HexadecimalError", 1, 0, false, "HE04\r\n", "D4 4 F0", "", 0},
        Case4474{"DecimalLineInHexFormatStaysText", 1, 0, false, "D 1.5\r\n", "'D 1.5\r\n'", "", 0},
        Case4474{"UnknownFormatLinesStayText", -1, -1, false, "D 1.5\r\npart", "'D 1.5\r\n'", "part", 0}),
    [](const ::testing::TestParamInfo<Case4474>& info) { return std::string(info.param.name); });

TEST(Frame4474, BytesValuesAndOutputIndexes)
{
    struct Row {
        int32 format;
        int32 content;
        bool speed;
        int32 bytes;
        int32 values;
        std::vector<int32> outputs;
    };
    const Row rows[] = {
        {2, 3, true, 9, 4, {0, 1, 2, 3}}, {0, 0, false, 12, 1, {1}},     {0, 3, true, 34, 4, {0, 1, 2, 3}},
        {1, 1, false, 14, 2, {1, 2}},     {2, 2, true, 8, 3, {0, 1, 3}}, {0, -1, true, 0, 0, {}},
        {-1, 0, false, 0, 1, {1}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(BytesPerFrame4474(r.format, r.content, r.speed), r.bytes) << r.format << "/" << r.content;
        EXPECT_EQ(ValuesPerFrame4474(r.content, r.speed), r.values) << r.content;
        for (int32 p = 0; p < int32(r.outputs.size()); ++p) {
            EXPECT_EQ(OutputIndex4474(p, r.content, r.speed), r.outputs[size_t(p)]) << r.content << " at " << p;
        }
        EXPECT_EQ(OutputIndex4474(r.values, r.content, r.speed), 0);
    }
}

}  // namespace
