// Search, extraction, trimming, case conversion and substring replacement.
#include "Base/XJString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string OpsBytes(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

XJStringA Raw(const std::string& s)
{
    return XJStringA(s.data(), static_cast<int>(s.size()));
}

// "ab", zero, "cd"
const std::string kEmbedded("ab\0cd", 5);

}  // namespace

TEST(XJStringSearch, CharacterAndTextSearch)
{
    XJStringA z = Raw(kEmbedded);
    EXPECT_EQ(z.Find('c'), -1);       // zero-terminated view
    EXPECT_EQ(z.Find('c', 3), 3);     // from behind the zero
    EXPECT_EQ(z.Find('\0'), 2);       // the zero inside the length
    EXPECT_EQ(z.Find(Raw("cd")), 3);  // whole length
    EXPECT_EQ(z.Find(Raw(std::string("b\0c", 3))), 1);
    EXPECT_EQ(z.ReverseFind('c', true), 3);
    EXPECT_EQ(z.ReverseFind('c', false), -1);
    EXPECT_EQ(z.ReverseFind('\0', false), 2);
    EXPECT_EQ(OpsBytes(z.Right(2, false)), "ab");
    EXPECT_EQ(OpsBytes(z.Right(2, true)), "cd");

    XJStringA abc("abc");
    EXPECT_EQ(abc.Find("b", -5), 1);
    EXPECT_EQ(abc.Find("", 1), 1);
    EXPECT_EQ(abc.Find(static_cast<const char*>(nullptr), 0), -1);
    EXPECT_EQ(abc.Find("c", 3), -1);
    EXPECT_EQ(abc.Find('\0'), -1);  // the terminator is not inside the length
    EXPECT_EQ(abc.Find('a', 1), -1);
    EXPECT_EQ(XJStringA().Find(""), -1);
    EXPECT_EQ(XJStringA().Find('a'), -1);
    EXPECT_EQ(XJStringA().ReverseFind('a'), -1);

    XJStringA mixed("Hello World");
    EXPECT_EQ(mixed.FindNoCase("WORLD"), 6);
    EXPECT_EQ(mixed.FindNoCase("o w", 2), 4);
    EXPECT_EQ(mixed.FindNoCase("xyz"), -1);
    EXPECT_EQ(mixed.FindNoCase(nullptr), -1);

    EXPECT_EQ(mixed.FindOneOf("rW"), 6);
    EXPECT_EQ(mixed.FindOneOf(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(z.FindOneOf("d"), -1);
    EXPECT_EQ(z.FindOneOf("d", 1, 0), 4);
    EXPECT_EQ(z.FindOneOf("x\0", 2, 0), 2);
    EXPECT_EQ(z.FindOneOf("a", 1, -4), 0);
    EXPECT_EQ(z.FindOneOf("a", 0, 0), -1);
    EXPECT_EQ(mixed.ReverseFind('o'), 7);
}

TEST(XJStringSearch, NthOccurrence)
{
    struct Case {
        const char* text;
        const char* pattern;
        int n;
        int expected;
    };
    const Case cases[] = {
        {"ababab", "ab", 2, 2},  {"ababab", "ab", -1, 4},  {"ababab", "ab", 4, -1}, {"ababab", "ab", 0, 0},
        {"ababab", "ab", -3, 0}, {"ababab", "ab", -4, -1}, {"aaaa", "aa", 2, 2},    {"aaaa", "aa", -1, 2},
        {"ababab", "", 1, -1},   {"", "ab", 1, -1},
    };
    for (const Case& c : cases) {
        for (bool whole : {false, true}) {
            EXPECT_EQ(XJStringA(c.text).FindNth(XJStringA(c.pattern), c.n, whole), c.expected)
                << c.text << " / " << c.pattern << " n=" << c.n << " whole=" << whole;
        }
    }
    XJStringA z = Raw(std::string("ab\0ab", 5));
    EXPECT_EQ(z.FindNth(XJStringA("ab"), -1, false), 0);
    EXPECT_EQ(z.FindNth(XJStringA("ab"), -1, true), 3);
    // A pattern whose zero-terminated text is empty never matches.
    EXPECT_EQ(z.FindNth(Raw(std::string("\0a", 2)), 1, false), -1);
}

TEST(XJStringExtract, ClampedPieces)
{
    XJStringA s("abcdef");
    EXPECT_EQ(OpsBytes(s.Mid(2, 100)), "cdef");
    EXPECT_EQ(OpsBytes(s.Mid(-3, 2)), "ab");
    EXPECT_EQ(OpsBytes(s.Mid(4)), "ef");
    EXPECT_EQ(OpsBytes(s.Mid(9)), "");
    EXPECT_EQ(OpsBytes(s.Mid(2, -1)), "");
    EXPECT_EQ(OpsBytes(s.Left(99)), "abcdef");
    EXPECT_EQ(OpsBytes(s.Left(-1)), "");
    EXPECT_EQ(OpsBytes(s.Right(2)), "ef");
    EXPECT_EQ(OpsBytes(s.Right(-2)), "");
    EXPECT_EQ(OpsBytes(s.Right(50)), "abcdef");
    EXPECT_EQ(s.Left(0).GetAllocLength(), 0);

    EXPECT_EQ(OpsBytes(s.SpanIncluding("abc")), "abc");
    EXPECT_EQ(OpsBytes(s.SpanExcluding("dx")), "abc");
    EXPECT_EQ(OpsBytes(s.SpanExcluding("")), "abcdef");
    EXPECT_EQ(OpsBytes(s.SpanIncluding("")), "");
}

TEST(XJStringExtract, AroundMarkers)
{
    XJStringA csv("a,b,c");
    EXPECT_EQ(OpsBytes(csv.LeftOf(",", 2, false)), "a,b");
    EXPECT_EQ(OpsBytes(csv.LeftOf(",", 0, false)), "a");
    EXPECT_EQ(OpsBytes(csv.LeftOf(";", 1, false)), "");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", 0, false)), "c");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", 1, false)), "c");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", 2, false)), "b,c");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", -1, false)), "b,c");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", -2, false)), "c");
    EXPECT_EQ(OpsBytes(csv.RightOf(",", 3, false)), "");
    EXPECT_EQ(OpsBytes(csv.RightOf(";", 0, false)), "");
    EXPECT_EQ(OpsBytes(csv.RightOf("a,b,c", 1, true)), "");

    XJStringA m("x[a]b]y");
    EXPECT_EQ(OpsBytes(m.MidBetween("[", "]", false)), "a]b");
    EXPECT_EQ(OpsBytes(XJStringA("xa]b]y").MidBetween("[", "]", false)), "");
    EXPECT_EQ(OpsBytes(XJStringA("x[ab").MidBetween("[", "]", false)), "");

    XJStringA nested("<1>a</1><2>b</2>");
    EXPECT_EQ(OpsBytes(nested.MidBetween(">", 2, "<", 2, false)), "");
    EXPECT_EQ(OpsBytes(nested.MidBetween("<", -1, "<", 0, false)), "1>a</1><2>b");
    EXPECT_EQ(OpsBytes(nested.MidBetween("<", -1, "<", 2, false)), "1>a</1>");
    EXPECT_EQ(OpsBytes(nested.MidBetween("[", -1, "<", 2, false)), "");

    // The whole flag lets markers and text hold zeros.
    XJStringA z = Raw(std::string("h\0[v\0]t", 7));
    EXPECT_EQ(OpsBytes(z.MidBetween("[", "]", true)), std::string("v\0", 2));
    EXPECT_EQ(OpsBytes(z.MidBetween("[", "]", false)), "");
}

TEST(XJStringTrim, RightTrimScansToTheFirstZeroWithoutTheFlag)
{
    struct Case {
        std::string text;
        bool whole;
        std::string expected;
    };
    const Case cases[] = {
        {"ab  ", false, "ab"},
        {std::string("ab  \0cd", 7), false, "ab"},
        {std::string("ab  \0cd", 7), true, std::string("ab  \0cd", 7)},
        {std::string("ab\0cd  ", 7), false, std::string("ab\0cd  ", 7)},
        {std::string("ab\0cd  ", 7), true, std::string("ab\0cd", 5)},
        {" \t\r\n", false, ""},
        {"", false, ""},
        {"a b", false, "a b"},
    };
    for (const Case& c : cases) {
        XJStringA s = Raw(c.text);
        s.TrimRight(c.whole);
        EXPECT_EQ(OpsBytes(s), c.expected) << c.whole;
    }

    XJStringA dots("1.500..");
    dots.TrimRight('.');
    EXPECT_EQ(OpsBytes(dots), "1.500");
    dots.TrimRight("05.");
    EXPECT_EQ(OpsBytes(dots), "1");

    XJStringA unchanged("abc  ");
    unchanged.TrimRight(static_cast<const char*>(nullptr)).TrimRight("");
    EXPECT_EQ(OpsBytes(unchanged), "abc  ");

    XJStringA zs = Raw(std::string("ab\0\0", 4));
    zs.TrimRight(Raw(std::string("\0", 1)), true);
    EXPECT_EQ(OpsBytes(zs), "ab");

    // The cut part is zeroed, the block kept.
    XJStringA block("abc      ");
    block.TrimRight();
    EXPECT_EQ(block.GetAllocLength(), 10);
    EXPECT_EQ(block.c_str()[5], 0);
}

TEST(XJStringTrim, LeftTrimForms)
{
    XJStringA ws(" \t\n abc ");
    ws.TrimLeft();
    EXPECT_EQ(OpsBytes(ws), "abc ");

    XJStringA zeros = Raw(std::string("\0ab", 3));
    zeros.TrimLeft(" ");  // a zero belongs to every non-empty set
    EXPECT_EQ(OpsBytes(zeros), "ab");

    XJStringA keep = Raw(std::string("\0ab", 3));
    keep.TrimLeft(static_cast<const char*>(nullptr)).TrimLeft("");
    EXPECT_EQ(keep.GetLength(), 3);

    XJStringA run("000120");
    run.TrimLeft('0');
    EXPECT_EQ(OpsBytes(run), "120");

    XJStringA all("xxxx");
    all.TrimLeft('x');
    EXPECT_EQ(OpsBytes(all), "");
    EXPECT_EQ(all.GetAllocLength(), 5);

    XJStringA setObj = Raw(std::string("\0-ab", 4));
    setObj.TrimLeft(XJStringA("-"), true);  // zero is not in the set's whole length
    EXPECT_EQ(setObj.GetLength(), 4);
    setObj.TrimLeft(XJStringA("-"), false);
    EXPECT_EQ(OpsBytes(setObj), "ab");

    XJStringA self("aab");
    self.TrimLeft(self.c_str() + 1);  // the set lies in the text being trimmed
    EXPECT_EQ(OpsBytes(self), "");
}

TEST(XJStringCase, UpperLowerReverse)
{
    XJStringA s = Raw(std::string("aB\0c\xE4", 5));
    s.MakeUpper();
    EXPECT_EQ(OpsBytes(s), std::string("AB\0C\xE4", 5));  // whole length, ASCII only
    s.MakeLower();
    EXPECT_EQ(OpsBytes(s), std::string("ab\0c\xE4", 5));

    XJStringA r = Raw(std::string("abc\0de", 6));
    r.MakeReverse(false);
    EXPECT_EQ(OpsBytes(r), std::string("cba\0de", 6));
    r.MakeReverse(true);
    EXPECT_EQ(OpsBytes(r), std::string("ed\0abc", 6));
}

TEST(XJStringReplace, SubstringsAcrossSegments)
{
    struct Case {
        std::string text, search;
        const char* replacement;
        int count;
        std::string expected;
    };
    const Case cases[] = {
        {"aXa", "a", "bb", 2, "bbXbb"},
        {"banana", "a", nullptr, 3, "bnn"},
        {"banana", "", "x", 0, "banana"},
        {std::string("X\0X", 3), "X", "YY", 2, std::string("YY\0YY", 5)},
        {"aaa", "aa", "a", 1, "aa"},
        {"abcabc", "abc", "abc", 2, "abcabc"},
        {"hello", "l", "LL", 2, "heLLLLo"},
        {"hello", "xyz", "q", 0, "hello"},
        {std::string("a.b\0.c.", 7), ".", "::", 3, std::string("a::b\0::c::", 10)},
    };
    for (const Case& c : cases) {
        XJStringA s = Raw(c.text);
        EXPECT_EQ(s.Replace(c.search.c_str(), c.replacement), c.count) << c.text;
        EXPECT_EQ(OpsBytes(s), c.expected) << c.text;
        EXPECT_EQ(s.c_str()[s.GetLength()], 0);
    }
    EXPECT_EQ(XJStringA("abc").Replace(static_cast<const char*>(nullptr), "x"), 0);

    XJStringA grown("a");
    grown.Replace("a", "bcd");
    EXPECT_EQ(grown.GetAllocLength(), 4);  // exactly the new length + 1

    XJStringA shrunk("abcabc");
    shrunk.Replace("bc", "");
    EXPECT_EQ(OpsBytes(shrunk), "aa");
    EXPECT_EQ(shrunk.GetAllocLength(), 7);
    EXPECT_EQ(shrunk.c_str()[3], 0);

    // The pointer form of the log files.
    XJStringA fmt("Enter, this= %lpPtr, x=%d");
    EXPECT_EQ(fmt.Replace("%lpPtr", "0x%016I64x"), 1);
    EXPECT_EQ(OpsBytes(fmt), "Enter, this= 0x%016I64x, x=%d");

    XJStringA self("abab");
    self.Replace(self.c_str() + 2, "x");  // search text taken from the object itself
    EXPECT_EQ(OpsBytes(self), "xx");
}
