#include "Api/ApiBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using NivoraApi::CopyTerminated;
using NivoraApi::CopyToLengthBuffer;

namespace {

struct LengthCase {
    const char* what;
    std::string value;
    bool buffer;
    uint32 maxLenIn;
    ERR_CODE result;
    uint32 maxLenOut;
    std::string bufferOut;  // the first maxLenIn bytes afterwards
};

TEST(ApiBuffers, LengthBufferRules)
{
    const LengthCase cases[] = {
        {"cut to the buffer", "abcdef", true, 4, ERR_NOMEMORY, 4, "abcd"},
        {"exact fit, no terminator", "abcdef", true, 6, ERR_NOERROR, 6, "abcdef"},
        {"terminated when longer", "abcdef", true, 7, ERR_NOERROR, 6, std::string("abcdef\0", 7)},
        {"rest zero-filled", "ab", true, 5, ERR_NOERROR, 2, std::string("ab\0\0\0", 5)},
        {"empty value", "", true, 3, ERR_NOERROR, 0, std::string("\0\0\0", 3)},
        {"size query", "abcdef", false, 0, ERR_NOERROR, 6, ""},
        {"size query ignores a length", "abcdef", false, 2, ERR_NOERROR, 6, ""},
        {"zero-length buffer", "abc", true, 0, ERR_NOMEMORY, 0, ""},
        {"bytes with zeros", std::string("a\0b", 3), true, 3, ERR_NOERROR, 3, std::string("a\0b", 3)},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        uint32 maxLen = c.maxLenIn;
        size_t copied = 99;
        EXPECT_EQ(c.result,
                  CopyToLengthBuffer(c.value.data(), c.value.size(), c.buffer ? buffer : nullptr, &maxLen, 1, &copied));
        EXPECT_EQ(c.maxLenOut, maxLen);
        if (c.buffer) {
            EXPECT_EQ(c.bufferOut, std::string(buffer, c.maxLenIn));
            EXPECT_EQ('x', buffer[c.maxLenIn]) << "wrote behind the buffer";
        }
    }
}

TEST(ApiBuffers, Utf16LengthsCountCharacters)
{
    const std::u16string value = u"h\u00e9llo!";  // 6 characters, 12 bytes
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    uint32 maxLen = 4;
    EXPECT_EQ(ERR_NOMEMORY, CopyToLengthBuffer(value.data(), value.size() * 2, buffer, &maxLen, 2, nullptr));
    EXPECT_EQ(4u, maxLen);
    EXPECT_EQ(u"h\u00e9ll", std::u16string(buffer, 4));
    EXPECT_EQ(u'x', buffer[4]);

    maxLen = 7;
    EXPECT_EQ(ERR_NOERROR, CopyToLengthBuffer(value.data(), value.size() * 2, buffer, &maxLen, 2, nullptr));
    EXPECT_EQ(6u, maxLen);
    EXPECT_EQ(value, std::u16string(buffer));

    maxLen = 0;
    EXPECT_EQ(ERR_NOERROR, CopyToLengthBuffer(value.data(), value.size() * 2, nullptr, &maxLen, 2, nullptr));
    EXPECT_EQ(6u, maxLen);
}

TEST(ApiBuffers, TerminatedCopiesCutAndTerminate)
{
    struct Case {
        const char* text;
        int32 maxLen;
        const char* expected;
    } const cases[] = {
        {"0123456789abcdef", 10, "012345678"},
        {"abc", 10, "abc"},
        {"abc", 1, ""},
        {"abc", 4, "abc"},
        // Never half of a UTF-8 sequence: "\xc3\xa4" is one character.
        {"a\xc3\xa4z", 3, "a"},
        {"a\xc3\xa4z", 4, "a\xc3\xa4"},
        {"\xe2\x82\xac\xe2\x82\xac", 6, "\xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        CopyTerminated(c.text, std::strlen(c.text), buffer, c.maxLen);
        EXPECT_STREQ(c.expected, buffer);
        for (int i = int(std::strlen(c.expected)); i < c.maxLen; ++i)
            EXPECT_EQ(0, buffer[i]);
        EXPECT_EQ('x', buffer[c.maxLen]);
    }
}

TEST(ApiBuffers, TerminatedCopiesWriteNothingWithoutRoom)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    CopyTerminated("abc", 3, buffer, 0);
    CopyTerminated("abc", 3, buffer, -3);
    CopyTerminated("abc", 3, static_cast<char*>(nullptr), 4);
    EXPECT_EQ(std::string(4, 'x'), std::string(buffer, 4));
}

TEST(ApiBuffers, TerminatedUtf16KeepsSurrogatePairsWhole)
{
    const std::u16string text = u"ab\U0001F600c";  // a b <high> <low> c
    char16_t buffer[8];
    CopyTerminated(text.data(), text.size(), buffer, 4);  // room for 3 units
    EXPECT_EQ(u"ab", std::u16string(buffer));
    CopyTerminated(text.data(), text.size(), buffer, 5);
    EXPECT_EQ(u"ab\U0001F600", std::u16string(buffer));
    CopyTerminated(text.data(), text.size(), buffer, 5 + 1);
    EXPECT_EQ(text, std::u16string(buffer));
}

TEST(ApiBuffers, NarrowArgumentsKeepNull)
{
    EXPECT_EQ(nullptr, NivoraApi::NarrowArg(nullptr).Get());
    EXPECT_STREQ("", NivoraApi::NarrowArg(u"").Get());
    EXPECT_STREQ("M\xc3\xa4rz", NivoraApi::NarrowArg(u"M\u00e4rz").Get());
}

}  // namespace
