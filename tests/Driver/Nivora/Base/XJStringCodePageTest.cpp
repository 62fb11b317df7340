// Code-page conversions behind the string classes.
#include "Base/XJCodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace XJCodePage;

// CP_ACP picks its decoding for the whole input: UTF-8 if every byte sequence is valid, otherwise
// 1252 for all of it. So "a\xE2\x82" yields three characters, with E2 and 82 mapped singly.
// CP_UTF8 has no such fallback and puts U+FFFD where the input is broken: E2 82 is a valid start
// and gives one, while F4 can't be followed by 90, so each of those four bytes gives its own.
TEST(XJCodePage, DecodingToUtf16)
{
    struct Case {
        unsigned int codePage;
        std::string input;
        std::u16string expected;
    };
    const Case cases[] = {
        {CP_ACP, "plain", u"plain"},
        {CP_ACP, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00e4\u20ac\U0001F600"},
        {CP_ACP, "\xE4", u"\u00e4"},                      // lone Latin-1 byte, read as 1252
        {CP_ACP, "\xC0\xAF", u"\u00c0\u00af"},            // overlong form is not UTF-8
        {CP_ACP, "\xED\xA0\x80", u"\u00ed\u00a0\u20ac"},  // encoded surrogate
        {CP_ACP, "a\xE2\x82", u"a\u00e2\u201a"},          // truncated sequence
        {CP_ACP, "\x81\x8D", u"\u0081\u008d"},            // undefined in 1252
        {CP_UTF8, "\xC3\xA4", u"\u00e4"},
        {CP_UTF8, "a\xE4z", u"a\ufffdz"},
        {CP_UTF8, "a\xE2\x82z", u"a\ufffdz"},                        // one replacement per broken sequence
        {CP_UTF8, "\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {CP_WINDOWS1252, "\x80\x9F\xE4", u"\u20ac\u0178\u00e4"},
        {CP_LATIN1, "\x80\xE4", u"\u0080\u00e4"},
    };
    for (const Case& c : cases) {
        // The explicit size sets the input length, so no terminator is searched for.
        EXPECT_EQ(ToUtf16(c.input.data(), static_cast<int>(c.input.size()), c.codePage), c.expected)
            << c.codePage << " " << c.input;
    }
}

TEST(XJCodePage, EncodingFromUtf16)
{
    struct Case {
        unsigned int codePage;
        std::u16string input;
        std::string expected;
    };
    // Encoding with CP_ACP gives UTF-8. The single-byte pages write '?' for a character they lack,
    // whereas a lone surrogate in UTF-8 becomes the three bytes of U+FFFD.
    const Case cases[] = {
        {CP_ACP, u"\u00e4\u20ac\U0001F600", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {CP_UTF8, std::u16string(1, u'\xD800') + u"x", "\xEF\xBF\xBDx"},  // lone surrogate
        {CP_UTF8, u"\xDC00", "\xEF\xBF\xBD"},
        {CP_WINDOWS1252, u"\u20ac\u00e4\u4e2d", "\x80\xE4?"},
        {CP_LATIN1, u"\u00ff\u0100", "\xFF?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf16(c.input.data(), static_cast<int>(c.input.size()), c.codePage), c.expected) << c.codePage;
    }
}

TEST(XJCodePage, SizesAndFailures)
{
    XJWChar wide[4];
    // A null target of size 0 asks for the needed length. With -1 the source ends at its
    // terminator, which isn't counted, unlike in MultiByteToWideChar.
    EXPECT_EQ(ToUtf16(CP_ACP, "abc", -1, nullptr, 0), 3);
    // Counted in UTF-16 units: U+1F600 needs a surrogate pair.
    EXPECT_EQ(ToUtf16(CP_ACP, "\xF0\x9F\x98\x80", -1, nullptr, 0), 2);
    EXPECT_EQ(ToUtf16(CP_ACP, "abcde", -1, wide, 4), 0);  // too small
    // An exact fit succeeds, leaving no room in the buffer for a terminator.
    EXPECT_EQ(ToUtf16(CP_ACP, "abcd", -1, wide, 4), 4);
    // An unknown code page returns 0, just as empty input does; IsSupported tells them apart.
    EXPECT_EQ(ToUtf16(4711, "abc", -1, nullptr, 0), 0);
    EXPECT_EQ(ToUtf16(CP_ACP, "", -1, nullptr, 0), 0);
    EXPECT_EQ(ToUtf16(CP_ACP, nullptr, 3, nullptr, 0), 0);

    char narrow[3];
    EXPECT_EQ(FromUtf16(CP_ACP, u"\u20ac", -1, nullptr, 0), 3);
    // A character that doesn't fit whole makes the call return 0, not a partial count.
    EXPECT_EQ(FromUtf16(CP_ACP, u"\u20ac", -1, narrow, 2), 0);
    EXPECT_EQ(FromUtf16(CP_ACP, u"\u20ac", -1, narrow, 3), 3);
    EXPECT_EQ(FromUtf16(CP_ACP, u"abc", 0, nullptr, 0), 0);
    EXPECT_FALSE(IsSupported(4711));
    EXPECT_TRUE(IsSupported(CP_UTF8));

    EXPECT_TRUE(IsValidUtf8("\xC3\xA4 ok", 4));
    EXPECT_FALSE(IsValidUtf8("\xC3", 1));
    // These bytes would encode the surrogate U+DC00.
    EXPECT_FALSE(IsValidUtf8("\xED\xB0\x80", 3));
    EXPECT_EQ(UnicodeToCp1252(0x20AC), 0x80);
    // -1 means no 1252 byte exists, so check before narrowing the result.
    EXPECT_EQ(UnicodeToCp1252(0x4E2D), -1);
    EXPECT_EQ(Cp1252ToUnicode(0x9F), u'\u0178');
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xE2\x82\xAC")), "\xE2\x82\xAC");
}
