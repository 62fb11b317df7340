// printf-style formatting, message inserts and number conversion of XJStringA.
#include "Base/XJStringFormat.h"
#include "Base/XJString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string Bytes(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

// Forwards to FormatAppendV the way the log files do.
XJStringA& AppendV(XJStringA& s, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    s.FormatAppendV(fmt, args);
    va_end(args);
    return s;
}

int CallVFormat(char* buf, size_t count, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int r = XJFormat::VFormat(buf, count, fmt, args);
    va_end(args);
    return r;
}

}  // namespace

TEST(XJStringFormat, FormatReplacesAndReservesTheFirstAttempt)
{
    XJStringA s("old");
    s.Format("%d-%s", 5, "ab");
    EXPECT_EQ(Bytes(s), "5-ab");
    EXPECT_GE(s.GetAllocLength(), 1025);
    EXPECT_EQ(s.c_str()[4], 0);

    XJStringA x("x=");
    x.FormatAppend("%d", 7);
    EXPECT_EQ(Bytes(x), "x=7");
    EXPECT_EQ(x.GetAllocLength(), 2 + 1024 + 1);

    XJStringA made = XJStringA::FormatS("%s|%5.2f|%-4d|%c", "t", 3.14159, 42, 'z');
    EXPECT_EQ(Bytes(made), "t| 3.14|42  |z");

    XJStringA v;
    AppendV(v, "%s=%u", "n", 3u);
    AppendV(v, ";%x", 255);
    EXPECT_EQ(Bytes(v), "n=3;ff");
}

TEST(XJStringFormat, LongOutputComesOutWholeAfterTheSecondAttempt)
{
    std::string longText(3000, 'q');
    XJStringA s;
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.GetLength(), 3002);
    EXPECT_EQ(Bytes(s), "<" + longText + ">");
    EXPECT_EQ(s.GetAllocLength(), 3004);

    XJStringA padded;
    padded.Format("%3000d", 7);
    EXPECT_EQ(padded.GetLength(), 3000);
    EXPECT_EQ(padded[2999], '7');

    XJStringA appended("head:");
    appended.FormatAppend("%s", longText.c_str());
    EXPECT_EQ(Bytes(appended), "head:" + longText);

    // An output of exactly 1023 characters fits the first attempt.
    XJStringA edge;
    edge.Format("%1023d", 1);
    EXPECT_EQ(edge.GetLength(), 1023);
    EXPECT_EQ(edge.GetAllocLength(), 1025);
}

TEST(XJStringFormat, KeepsTheCallersErrno)
{
    XJStringA s;
    errno = 1234;
    s.Format("%d", 1);
    EXPECT_EQ(errno, 1234);
    s.FormatAppend("%q");  // invalid
    EXPECT_EQ(errno, 1234);
    s.Format("%s", std::string(5000, 'a').c_str());
    EXPECT_EQ(errno, 1234);
}

TEST(XJStringFormat, WindowsSizePrefixesAndWideArguments)
{
    const void* ptr = reinterpret_cast<const void*>(uintptr_t(0x7f00deadbeefULL));
    struct Case {
        XJStringA got;
        const char* expected;
    };
    const Case cases[] = {
        {XJStringA::FormatS("0x%016I64x", ptr), "0x00007f00deadbeef"},
        {XJStringA::FormatS("%I64d|%I64u", INT64_MIN, UINT64_MAX), "-9223372036854775808|18446744073709551615"},
        {XJStringA::FormatS("%I64X", uint64(0xABCDEF0123ULL)), "ABCDEF0123"},
        {XJStringA::FormatS("%I32d|%I32x", int32(-5), uint32(0xFFFFFFFF)), "-5|ffffffff"},
        {XJStringA::FormatS("%Iu|%Id", size_t(77), ptrdiff_t(-3)), "77|-3"},
        {XJStringA::FormatS("%*I64d|%-*.*s|", 6, int64(42), 4, 2, "abc"), "    42|ab  |"},
        {XJStringA::FormatS("%S|%ls|%ws", u"wide", u"x", u"y"), "wide|x|y"},
        {XJStringA::FormatS("%S", u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC"},
        {XJStringA::FormatS("%.3S|%5S|%-3S|", u"abcdef", u"ab", u"c"), "abc|   ab|c  |"},
        {XJStringA::FormatS("%C%lc%c", u'A', u'\u00fc', 'c'), "A\xC3\xBC"
                                                              "c"},
        {XJStringA::FormatS("%p", ptr), "00007F00DEADBEEF"},
        {XJStringA::FormatS("%s|%S", static_cast<const char*>(nullptr), static_cast<const XJWChar*>(nullptr)),
         "(null)|(null)"},
        {XJStringA::FormatS("100%%|%5.1f%%", 99.44), "100%| 99.4%"},
        {XJStringA::FormatS("%lld|%zu|%hhd|%hu", -1LL, size_t(9), 257, 65537), "-1|9|1|1"},
        {XJStringA::FormatS("%#o|%+d|% d|%05d|%e", 8, 3, 4, -12, 1.5), "010|+3| 4|-0012|1.500000e+00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(c.got), c.expected);
}

TEST(XJStringFormat, InvalidFormatShowsItselfAndPercentNIsRefused)
{
    XJStringA s("previous");
    s.Format("50%, done");
    EXPECT_EQ(Bytes(s), "50%, done");
    int written = 0;
    s.Format("abc%n", &written);
    EXPECT_EQ(Bytes(s), "abc%n");
    EXPECT_EQ(written, 0);
    s.Format("trailing %");
    EXPECT_EQ(Bytes(s), "trailing %");
    s.Format("%1$d", 3);  // positional arguments are not part of the vocabulary
    EXPECT_EQ(Bytes(s), "%1$d");

    XJStringA a("keep:");
    a.FormatAppend("%y");
    EXPECT_EQ(Bytes(a), "keep:%y");

    XJStringA n("x");
    n.Format(nullptr);
    EXPECT_EQ(Bytes(n), "");

    char buf[8];
    errno = 0;
    EXPECT_EQ(CallVFormat(buf, sizeof buf, "%k"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(CallVFormat(buf, sizeof buf, "%s%I64d", "abcdef", int64(123)), 9);
    EXPECT_STREQ(buf, "abcdef1");  // cut and terminated like vsnprintf
    EXPECT_EQ(CallVFormat(nullptr, 0, "%S", u"four"), 4);
}

TEST(XJStringFormat, ArgumentsFromTheObjectItselfSurviveGrowth)
{
    XJStringA s("abc");
    s.Format("%s-%s", s.c_str(), "x");
    EXPECT_EQ(Bytes(s), "abc-x");

    std::string longText(1500, 'L');
    XJStringA big(longText.c_str());
    big.Format("[%s][%s]", big.c_str(), big.c_str());  // grows beyond the first attempt
    EXPECT_EQ(Bytes(big), "[" + longText + "][" + longText + "]");

    XJStringA app("xy");
    app.FormatAppend("%s%s", app.c_str(), app.c_str());
    EXPECT_EQ(Bytes(app), "xyxyxy");

    XJStringA appBig(longText.c_str());
    appBig.FormatAppend("%s", appBig.c_str());
    EXPECT_EQ(Bytes(appBig), longText + longText);
}

TEST(XJStringFormat, NumbersUseThePointWhateverTheHostLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    XJStringA s;
    s.Format("%.2f", 1.25);
    XJStringA t("2.5");
    double v = t.atof();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(Bytes(s), "1.25");
    EXPECT_DOUBLE_EQ(v, 2.5);
    if (!switched)
        GTEST_SKIP() << "no de_DE locale here; only the C locale was checked";
}

TEST(XJStringFormat, FormatMessageInserts)
{
    XJStringA s("unchanged");
    s.FormatMessage("%1 has %2!d! items, 0x%3!04X!%n%%done%0ignored", "box", 12, 0xBEEF);
    EXPECT_EQ(Bytes(s), "box has 12 items, 0xBEEF\r\n%done");

    s.FormatMessage("%2 before %1", "one", "two");
    EXPECT_EQ(Bytes(s), "two before one");

    s.FormatMessage("%1!S!:%1!ls!", u"w");
    EXPECT_EQ(Bytes(s), "w:w");

    s.FormatMessage("% a%.b%!c%td");
    EXPECT_EQ(Bytes(s), " a.b!c\td");

    // Failures leave the text as it was.
    s = "kept";
    s.FormatMessage("%1!f!", 1.5);
    EXPECT_EQ(Bytes(s), "kept");
    s.FormatMessage("%1!d! %1!s!", 3);
    EXPECT_EQ(Bytes(s), "kept");
    s.FormatMessage("");
    EXPECT_EQ(Bytes(s), "kept");
    s.FormatMessage(nullptr);
    EXPECT_EQ(Bytes(s), "kept");
}

TEST(XJStringNumbers, ConversionsReadTheZeroTerminatedView)
{
    EXPECT_EQ(XJStringA("12ab").atoi(), 12);
    EXPECT_EQ(XJStringA("  -7").atoi(), -7);
    EXPECT_EQ(XJStringA().atoi(), 0);
    EXPECT_EQ(XJStringA("99999999999").atoi(), 2147483647);
    EXPECT_DOUBLE_EQ(XJStringA("2.5e3x").atof(), 2500.0);
    EXPECT_EQ(XJStringA(std::string("12\0"
                                    "34",
                                    5)
                            .data(),
                        5)
                  .atoi(),
              12);

    int32 end = -1;
    EXPECT_EQ(XJStringA("1Fz").strtol(&end, 16), 31);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(XJStringA("").strtol(&end, 10), 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(XJStringA("zz").strtol(&end, 10), 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(XJStringA("4294967295").strtol(nullptr, 10), INT32_MAX);  // 32-bit long
    EXPECT_EQ(XJStringA("-4294967295").strtol(nullptr, 10), INT32_MIN);
    EXPECT_EQ(XJStringA("0x10").strtol(nullptr, 0), 16);

    EXPECT_EQ(XJStringA("4294967295").strtoul(nullptr, 10), 4294967295u);
    EXPECT_EQ(XJStringA("4294967296").strtoul(nullptr, 10), 4294967295u);
    EXPECT_EQ(XJStringA("-1").strtoul(nullptr, 10), 4294967295u);
    EXPECT_EQ(XJStringA("-4294967295").strtoul(nullptr, 10), 1u);
    EXPECT_EQ(XJStringA("-4294967296").strtoul(nullptr, 10), 4294967295u);

    EXPECT_EQ(XJStringA("-9223372036854775808").strtoll(&end, 10), INT64_MIN);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(XJStringA("ffffffffffffffff").strtoull(&end, 16), UINT64_MAX);
    EXPECT_DOUBLE_EQ(XJStringA(" 1.5;").strtod(&end), 1.5);
    EXPECT_EQ(end, 4);

    int a = 0;
    int64 b = 0;
    char word[8] = {0};
    EXPECT_EQ(XJStringA("7 -9000000000 ok").sscanf("%d %I64d %7s", &a, &b, word), 3);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -9000000000LL);
    EXPECT_STREQ(word, "ok");
    EXPECT_EQ(XJStringA("1").sscanf("%S", word), -1);
}
