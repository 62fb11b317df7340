// XJStringW and the conversions between narrow and wide text.
#include "Base/XJStringW.h"
#include "Base/XJCodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::u16string Units(const XJStringW& s)
{
    return std::u16string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

std::string WBytes(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

}  // namespace

TEST(XJStringW, NarrowRoundTrip)
{
    XJStringW w("abc");
    EXPECT_EQ(w.GetLength(), 3);
    EXPECT_EQ(Units(w), u"abc");
    XJStringA back(w.c_str());
    EXPECT_EQ(WBytes(back), "abc");

    XJStringW umlaut("gr\xC3\xBC\xC3\x9F");  // UTF-8 "grüß"
    EXPECT_EQ(Units(umlaut), u"gr\u00fc\u00df");
    EXPECT_EQ(WBytes(XJStringA(umlaut.c_str())), "gr\xC3\xBC\xC3\x9F");

    // Bytes that are not UTF-8 are read as Windows-1252: nothing is lost.
    XJStringW legacy("\xB5s \xB0"
                     "C \x80");
    EXPECT_EQ(Units(legacy), u"\u00b5s \u00b0C \u20ac");

    XJStringW counted("abcdef", 2);
    EXPECT_EQ(Units(counted), u"ab");
    EXPECT_EQ(Units(XJStringW("abc", -1)), u"abc");
    EXPECT_EQ(Units(XJStringW('z', 3)), u"zzz");
    EXPECT_EQ(XJStringW(static_cast<const char*>(nullptr)).GetAllocLength(), 0);

    XJStringW assigned;
    assigned = "x\xC3\xA9";
    EXPECT_EQ(Units(assigned), u"x\u00e9");
    assigned = u"plain";
    EXPECT_EQ(Units(assigned), u"plain");
    assigned = static_cast<const XJWChar*>(nullptr);
    EXPECT_EQ(assigned.GetLength(), 0);
    EXPECT_EQ(assigned.GetAllocLength(), 6);  // block kept
    assigned = u'Q';
    EXPECT_EQ(Units(assigned), u"Q");
}

TEST(XJStringW, NarrowFromWideForms)
{
    XJStringA repeated(u'\u00e9', 3);
    EXPECT_EQ(WBytes(repeated), "\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_EQ(XJStringA(u'x', 0).GetLength(), 0);
    EXPECT_EQ(WBytes(XJStringA(u"abcdef", 3)), "abc");
    EXPECT_EQ(WBytes(XJStringA(u"abc", -1)), "abc");
    EXPECT_EQ(WBytes(XJStringA(u"\U0001F600")), "\xF0\x9F\x98\x80");  // surrogate pair
    XJStringA s("old");
    s = u"new";
    EXPECT_EQ(WBytes(s), "new");
    s = static_cast<const XJWChar*>(nullptr);
    EXPECT_EQ(s.GetAllocLength(), 0);
}

TEST(XJStringW, StoreConvertedForms)
{
    XJStringA hi;
    hi.StoreConverted("hi", -1, CP_ACP);
    ASSERT_EQ(hi.GetLength(), 4);
    EXPECT_EQ(std::memcmp(hi.c_str(), "h\0i\0\0", 5), 0);

    XJStringA e;
    e.StoreConverted("\xC3\xA9", -1, CP_UTF8);
    EXPECT_EQ(e.GetLength(), 2);
    XJWChar unit;
    std::memcpy(&unit, e.c_str(), 2);
    EXPECT_EQ(unit, u'\u00e9');

    XJStringW packed;
    const char* text = packed.StoreConverted(u"abc", -1, CP_ACP);
    EXPECT_EQ(packed.GetLength(), 2);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(std::memcmp(packed.c_str(), "abc\0\0\0", 6), 0);

    XJStringW wide;
    EXPECT_EQ(std::u16string(wide.StoreConverted("\xE2\x82\xAC", 3, CP_UTF8)), u"\u20ac");
    EXPECT_EQ(std::u16string(wide.StoreConverted("\x80", 1, CP_WINDOWS1252)), u"\u20ac");

    XJStringA narrow;
    EXPECT_STREQ(narrow.StoreConverted(u"\u20ac", -1, CP_WINDOWS1252), "\x80");
    EXPECT_STREQ(narrow.StoreConverted(u"\u4e2d", -1, CP_WINDOWS1252), "?");
    EXPECT_STREQ(narrow.StoreConverted(u"\u00e9", 1, CP_UTF8), "\xC3\xA9");

    // The object's own content as the source.
    XJStringA self("abc");
    self.StoreConverted(self.c_str(), -1, CP_ACP);
    EXPECT_EQ(self.GetLength(), 6);
    self.StoreConverted(reinterpret_cast<const XJWChar*>(self.c_str()), 3, CP_ACP);
    EXPECT_EQ(WBytes(self), "abc");
}

TEST(XJStringW, FailedConversionsReleaseTheBlock)
{
    struct Case {
        const char* name;
        bool (*run)();
    };
    const Case cases[] = {
        {"A from wide null",
         [] {
             XJStringA s("full");
             return *s.StoreConverted(static_cast<const XJWChar*>(nullptr), -1, CP_ACP) == 0 && s.GetAllocLength() == 0;
         }},
        {"A from wide count 0",
         [] {
             XJStringA s("full");
             s.StoreConverted(u"x", 0, CP_ACP);
             return s.GetAllocLength() == 0;
         }},
        {"A from narrow empty",
         [] {
             XJStringA s("full");
             s.StoreConverted("", -1, CP_UTF8);
             return s.GetAllocLength() == 0;
         }},
        {"A unknown code page",
         [] {
             XJStringA s("full");
             s.StoreConverted(u"x", -1, 4711);
             return s.GetAllocLength() == 0 && s.GetLength() == 0;
         }},
        {"W from narrow null",
         [] {
             XJStringW s(u"full");
             return *s.StoreConverted(static_cast<const char*>(nullptr), -1, CP_ACP) == 0 && s.GetAllocLength() == 0;
         }},
        {"W from wide negative count",
         [] {
             XJStringW s(u"full");
             return *s.StoreConverted(u"x", -5, CP_ACP) == 0 && s.GetAllocLength() == 0;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.run()) << c.name;
}

TEST(XJStringW, SharedOperationsOnWideUnits)
{
    XJStringW s(u"  Hello, W\u00f6rld  ");
    s.TrimLeft().TrimRight();
    EXPECT_EQ(Units(s), u"Hello, W\u00f6rld");
    EXPECT_EQ(s.Find(u'W'), 7);
    EXPECT_EQ(s.Find(u"rld"), 9);
    EXPECT_EQ(s.FindNoCase(u"hello"), 0);
    EXPECT_EQ(s.ReverseFind(u'l'), 10);
    EXPECT_EQ(s.FindOneOf(u",!"), 5);
    EXPECT_EQ(Units(s.Left(5)), u"Hello");
    EXPECT_EQ(Units(s.Right(4)), u"\u00f6rld");
    EXPECT_EQ(Units(s.RightOf(u", ")), u"W\u00f6rld");
    EXPECT_EQ(s.Replace(u"l", u"LL"), 3);
    EXPECT_EQ(Units(s), u"HeLLLLo, W\u00f6rLLd");
    s.MakeLower();
    EXPECT_EQ(Units(s), u"hellllo, w\u00f6rlld");  // ASCII letters only
    EXPECT_EQ(s.Insert(0, u"<"), 16);
    s += u'>';
    EXPECT_EQ(Units(s.SpanExcluding(u",")), u"<hellllo");
    EXPECT_EQ(s.Delete(1, 8), 9);
    EXPECT_EQ(Units(s), u"< w\u00f6rlld>");

    XJStringW sum = XJStringW(u"a") + u"b" + u'c' + XJStringW(u"d");
    EXPECT_EQ(Units(sum), u"abcd");
    EXPECT_EQ(Units(u'x' + XJStringW(u"y")), u"xy");

    // Unsigned 16-bit order; null sorts first.
    EXPECT_TRUE(XJStringW(u"\uffff") > u"a");
    EXPECT_TRUE(XJStringW(u"abc") == u"abc");
    EXPECT_TRUE(XJStringW() > static_cast<const XJWChar*>(nullptr));
    EXPECT_TRUE(static_cast<const XJWChar*>(nullptr) < XJStringW());
    EXPECT_EQ(XJStringW(u"abc").CompareNoCase(u"ABC"), 0);
    EXPECT_EQ(XJStringW(u"abc").Compare(static_cast<const XJWChar*>(nullptr)), 1);

    // Whole-length comparison with embedded zeros.
    const XJWChar a[] = {u'a', 0, u'b'};
    const XJWChar b[] = {u'a', 0, u'c'};
    XJStringW za(a, 3);
    XJStringW zb(b, 3);
    EXPECT_TRUE(za.HasEmbeddedZero());
    EXPECT_EQ(za.StrLen(), 1);
    EXPECT_NE(za.Compare(zb), 0);
    EXPECT_NE(za.CompareBinary(zb), 0);
    EXPECT_EQ(za.Find(XJStringW(b + 1, 2)), -1);
    EXPECT_EQ(zb.Find(XJStringW(b + 1, 2)), 1);
}

TEST(XJStringW, FormattingInWideUnits)
{
    std::u16string longText(3000, u'w');
    XJStringW s;
    s.Format(u"%s", longText.c_str());
    EXPECT_EQ(s.GetLength(), 3000);
    EXPECT_EQ(Units(s), longText);

    s.Format(u"%s|%S|%hs|%d|%5.1f|%c|%I64x", u"w\u00e9", "n\xC3\xA9", "h", -4, 2.25, u'\u20ac', uint64(255));
    EXPECT_EQ(Units(s), u"w\u00e9|n\u00e9|h|-4|  2.2|\u20ac|ff");

    XJStringW a(u"n=");
    a.FormatAppend(u"%d", 7);
    EXPECT_EQ(Units(a), u"n=7");
    EXPECT_GE(a.GetAllocLength(), 1027);

    EXPECT_EQ(Units(XJStringW::FormatS(u"%.2s|%-3s|", u"abc", u"x")), u"ab|x  |");
    XJStringW bad(u"x");
    bad.Format(u"%y");
    EXPECT_EQ(Units(bad), u"%y");

    XJStringW m;
    m.FormatMessage(u"%1 of %2!d!", u"one", 2);
    EXPECT_EQ(Units(m), u"one of 2");
}
