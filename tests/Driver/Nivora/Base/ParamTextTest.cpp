/*
 * Tests the text side of ParamExchange and XJParamParser: parsing, escaping, printing, logging and
 * editing. A parser splits a text into items with a type and text positions, SetParameters stores
 * such items as typed container entries, and GetParametersAsText writes them out again. The table
 * tests pin single results. The round-trip and edit tests instead compare two objects, the second
 * one rebuilt from the text of the first, so a change on the writing or the reading side alone
 * shows up there. Small helpers convert between std::string and XJStringA by length.
 */
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Base/XJParamParser.h"
#include "XJLogFileTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the length from the string object, not from a terminator, so a value such as "A\0z"
// compares with all three bytes.
std::string TextStr(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

// Counterpart of TextStr: the explicit length carries embedded NUL bytes into the XJStringA, where
// a plain C string would end at the first one.
XJStringA Bytes(const std::string& s)
{
    return XJStringA(s.data(), static_cast<int>(s.size()));
}

// The parser set-up of ParamExchange::SetParameters.
XJParamParser CommandParser()
{
    return XJParamParser(true, false, nullptr, " \t\r\n", "=", "#");
}

TEST(ParamTextParse, ValuesAndTypes)
{
    ParamExchange p;
    ErrorMsg err;
    ASSERT_TRUE(p.SetParameters("a=1 b=2.5 c=x d=\"1\"", err, false));
    EXPECT_TRUE(err.m_ErrorText.IsEmpty());
    ASSERT_EQ(p.GetParameterCount(), 4);
    EXPECT_EQ(p.FindParameter("a", ParamExchange::INT32)->GetInt(), 1);
    EXPECT_EQ(p.FindParameter("b", ParamExchange::DOUBLE)->GetDouble(), 2.5);
    EXPECT_EQ(TextStr(p.FindParameter("c", ParamExchange::STRING)->m_StringValue), "x");
    EXPECT_EQ(TextStr(p.FindParameter("d", ParamExchange::STRING)->m_StringValue), "1");

    // The type codes seen here are 1 for whole numbers, 2 for floating point and 3 for strings.
    // The type follows the spelling, not the range: 99999999999 is still 1 although it does not
    // fit an int32. Quotes force a string, so "7" in quotes is 3. A # inside a value does not
    // start a comment. Escapes also work without quotes, which is why C:\temp comes out with a tab
    // after the colon, followed by emp.
    const struct {
        const char* value;
        int type;
        std::string text;
    } cases[] = {
        {"1e3", 2, "1e3"},         {"007", 1, "007"}, {"-12", 1, "-12"}, {"99999999999", 1, "99999999999"},
        {"0x10", 2, "0x10"},  // strtod reads hex floats whole
        {"0xZ", 3, "0xZ"},         {"inf", 2, "inf"}, {"nan", 2, "nan"}, {"1.5x", 3, "1.5x"},
        {"'a b'", 3, "a b"},       {"\"7\"", 3, "7"}, {"1#x", 3, "1#x"}, {"C:\\temp", 3, "C:\temp"},
        {"\"q\\\"q\"", 3, "q\"q"},
    };
    for (const auto& c : cases) {
        XJParamParser parser = CommandParser();
        ASSERT_EQ(parser.Parse((std::string("v=") + c.value).c_str()), 1) << c.value << parser.GetErrorText().c_str();
        EXPECT_EQ(parser.GetParameterType(0), c.type) << c.value;
        EXPECT_EQ(TextStr(parser.GetParameterString(0)), c.text) << c.value;
    }
    // Whole numbers beyond int32 are clamped to the nearest limit when read as int, not wrapped.
    // Four parameters give indexes 0 to 3, so index 4 checks that an index past the end yields
    // type -1 and value 0 and does not fail.
    XJParamParser parser = CommandParser();
    parser.Parse("i=007 big=99999999999 small=-99999999999 d=1e3");
    EXPECT_EQ(parser.GetParameterInt(0), 7);
    EXPECT_EQ(parser.GetParameterInt(1), std::numeric_limits<int32>::max());
    EXPECT_EQ(parser.GetParameterInt(2), std::numeric_limits<int32>::min());
    EXPECT_EQ(parser.GetParameterDouble(3), 1000.0);
    EXPECT_EQ(parser.GetParameterType(4), -1);
    EXPECT_EQ(parser.GetParameterInt(4), 0);
}

TEST(ParamTextParse, Errors)
{
    // A quotation mark right after a backslash does not close a value, even if that backslash is
    // itself doubled: a="q\\" still counts as unterminated. The value C:\data fails because \d is
    // no known escape, whereas \t in the table of the previous test is one. An open section is
    // quoted in the message up to and including its first line break, followed by three dots.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a=", "Value is missing at parameter a"},
        {"a= b=1", "Value is missing at parameter a"},
        {"x=1 a=\"q\"b", "Parameter delimiter is missing after ending quotation mark at parameter a"},
        {"a=\"q", "Ending quotation mark is missing at parameter a"},
        {"a=\"q\\\" x", "Ending quotation mark is missing at parameter a"},
        {"a=\"q\\\\\"", "Ending quotation mark is missing at parameter a"},
        {"a=C:\\data", "Error at unquoting value of parameter a"},
        {"a=1 [s1 b=2\nc=3", "Section end character is missing at section [s1 b=2\n..."},
        {"a=1 [s1", "Section end character is missing at section [s1..."},
    };
    for (const auto& c : cases) {
        XJParamParser parser = CommandParser();
        EXPECT_EQ(parser.Parse(c.text), 0) << c.text;
        EXPECT_EQ(TextStr(parser.GetErrorText()), c.error) << c.text;

        // The container puts its own error prefix before the parser's message, so one table serves
        // both. Parsing has to succeed for the whole text before anything is stored: in the case
        // starting with x=1 the error comes later, at a, and yet x is not set.
        ParamExchange p;
        ErrorMsg err;
        EXPECT_FALSE(p.SetParameters(c.text, err, true)) << c.text;
        EXPECT_EQ(TextStr(err.m_ErrorText),
                  std::string("-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, ") + c.error);
        EXPECT_EQ(p.GetParameterCount(), 0) << "nothing is set: " << c.text;
    }

    // The third constructor argument is the set of prefix characters. Once it is given, a name
    // without prefix is an error and not a parameter.
    XJParamParser prefixed(true, false, "-", " ", "=", nullptr);
    EXPECT_EQ(prefixed.Parse("a=1"), 0);
    EXPECT_EQ(TextStr(prefixed.GetErrorText()), "Parameter prefix character is missing!");
    // With prefixes only a separator followed by a prefix ends a bare value.
    EXPECT_EQ(prefixed.Parse("-a=x y=1 -b=2"), 2);
    EXPECT_EQ(TextStr(prefixed.GetParameterString(0)), "x y=1");

    // A name without value parses; the container refuses it and goes on.
    ParamExchange p;
    ErrorMsg err;
    // Append mode keeps both messages, joined by CR LF, so that the test can see that the loop
    // went on after b and also reported d. The return value is false although a and c were stored,
    // unlike a parse error, which stores nothing.
    err.m_DuplicateMode = ERRMSG_APPEND;
    EXPECT_FALSE(p.SetParameters("a=1 b c=2 d", err, false));
    EXPECT_EQ(TextStr(err.m_ErrorText),
              "-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, Parameter 'b' could not be parsed!\r\n"
              "-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, Parameter 'd' could not be parsed!");
    EXPECT_NE(p.FindParameter("a"), nullptr);
    EXPECT_NE(p.FindParameter("c"), nullptr);
}

TEST(ParamTextParse, CommentsSectionsAndRepeats)
{
    ParamExchange p;
    ErrorMsg err;
    // The comment runs to the end of the line and swallows b and c. The container does not keep
    // sections apart, so the a under [s1] is a repeat of the first a, and two entries remain: a
    // and k.
    EXPECT_TRUE(p.SetParameters("a=1 #b=2 c=3\n[s1]\r\nk=\"v\" a=5", err, false));
    EXPECT_EQ(p.GetParameterCount(), 2);
    EXPECT_EQ(p.FindParameter("a")->GetInt(), 1);  // without overwrite the first wins
    EXPECT_EQ(TextStr(p.FindParameter("k")->m_StringValue), "v");
    EXPECT_TRUE(p.SetParameters("a=5", err, true));
    EXPECT_EQ(p.FindParameter("a")->GetInt(), 5);
    // Empty text, a null pointer and a text with only a comment are all valid input that sets
    // nothing and leaves the error text empty.
    EXPECT_TRUE(p.SetParameters("", err, true));
    EXPECT_TRUE(p.SetParameters(nullptr, err, true));
    EXPECT_TRUE(p.SetParameters("  # only a comment", err, true));
    EXPECT_TRUE(err.m_ErrorText.IsEmpty());

    // The file set-up: sections, ";" comments, CR LF lines.
    XJParamParser file;
    // In this set-up a space does not end a value, so name holds "a b". The items are numbered
    // through all sections: top 0, k 1, name 2, k 3.
    ASSERT_EQ(file.Parse("; head\r\ntop=1\r\n[s1]\r\nk=1\r\nname=a b\r\n[s2]\r\nk=2"), 4);
    EXPECT_EQ(TextStr(file.GetParameterSection(0)), "");
    EXPECT_EQ(TextStr(file.GetParameterSection(1)), "s1");
    EXPECT_EQ(TextStr(file.GetParameterString(2)), "a b");
    // A section name limits the search to that section, while nullptr searches all of them and
    // returns the first match, here the k of s1 at index 1.
    EXPECT_EQ(file.FindParameter("k", "s2"), 3);
    EXPECT_EQ(file.FindParameter("k", nullptr), 1);
    EXPECT_EQ(file.FindParameterNoCase("K", "S2"), 3);
    EXPECT_EQ(file.FindParameter("k", "s3"), -1);
    // Section 0 is the implicit one that holds top, which has no header, so s1 is 1 and s2 is 2.
    EXPECT_EQ(file.FindSection("s2"), 2);
    EXPECT_EQ(file.FindSection("S2"), -1);
    EXPECT_EQ(file.GetParameterType(9), -1);
    EXPECT_EQ(TextStr(file.GetParameterName(9)), "");

    char a0[] = "x=1", a1[] = "y=\"a b\"";
    char* argv[] = {a0, a1};
    XJParamParser args = CommandParser();
    // The arguments are joined with one space into a single text, which is then parsed like any
    // other. Quotes must therefore still be part of the argument, or "a b" would be split at its
    // space.
    EXPECT_EQ(args.ParseArguments(2, argv), 2);
    EXPECT_STREQ(args.GetText(), "x=1 y=\"a b\"");
    EXPECT_EQ(args.ParseArguments(2, nullptr), 0);
}

// Fifty thousand parameters in one text (once 42 s, the container searched
// per parameter): each set once, repeats and existing entries by the
// overwrite rule, the order of first appearance kept.
TEST(ParamTextParse, ManyParametersInOneText)
{
    ParamExchange p;
    // These two entries exist before the text is read, so they take positions 0 and 1, and P0, the
    // first new name, lands at position 2. Kept does not occur in the text, which makes the total
    // count + 1.
    p.SetParameter("P7", int32_t(-1), true);
    p.SetParameter("Kept", 1.5, true);
    std::string text;
    const int count = 50000;
    for (int i = 0; i < count; ++i) {
        // The value cycles through three types by i modulo 3: the number itself, 0.5, or a quoted
        // string. So P7 and P49999 are doubles (remainder 1), and P49997 is a string (remainder
        // 2).
        text += "P" + std::to_string(i) + (i % 3 == 0 ? "=" + std::to_string(i) : i % 3 == 1 ? "=0.5" : "=\"s\"");
        text += i % 2 ? "\r\n" : " ";
    }
    // A repeat of P3 at the far end of the text. Without overwrite the first value 3 stays, and
    // with overwrite the last one, 33, wins.
    text += "P3=33";
    ErrorMsg err;
    ASSERT_TRUE(p.SetParameters(text.c_str(), err, false));
    EXPECT_EQ(p.GetParameterCount(), count + 1);
    EXPECT_EQ(p.FindParameter("P7")->GetInt(), -1);  // not overwritten
    EXPECT_EQ(p.FindParameter("P3")->GetInt(), 3);
    EXPECT_EQ(Str(p.GetParameterAt(0).m_Name), "P7");
    EXPECT_EQ(Str(p.GetParameterAt(2).m_Name), "P0");
    EXPECT_EQ(Str(p.GetParameterAt(count).m_Name), "P49999");
    EXPECT_DOUBLE_EQ(p.FindParameter("P49999", ParamExchange::DOUBLE)->GetDouble(), 0.5);
    EXPECT_EQ(Str(p.FindParameter("P49997", ParamExchange::STRING)->m_StringValue), "s");

    // The same text again, now against a container that already has each of its names. The count
    // must not grow, and overwriting may change the type: P7 goes from the int -1 to the double
    // 0.5.
    ASSERT_TRUE(p.SetParameters(text.c_str(), err, true));
    EXPECT_EQ(p.GetParameterCount(), count + 1);
    EXPECT_EQ(p.FindParameter("P7", ParamExchange::DOUBLE)->GetDouble(), 0.5);
    EXPECT_EQ(p.FindParameter("P3")->GetInt(), 33);
    EXPECT_DOUBLE_EQ(p.FindParameter("Kept")->GetDouble(), 1.5);
}

TEST(ParamTextEscape, EscapeAndUnescape)
{
    XJStringA out;
    // Control bytes without a letter escape become \x with two hex digits, NUL included. The
    // double quote and bytes from 0x7f up pass unchanged, so a caller that puts the result between
    // quotes has to deal with quotes itself. The length 13 is needed to get past the NUL before z.
    EXPECT_EQ(TextStr(EscapeText(out, Bytes(std::string("a\tb\\c\"\x01\x1f\x7f\xc3\xa4\0z", 13)))),
              "a\\tb\\\\c\"\\x01\\x1f\x7f\xc3\xa4\\x00z");
    EXPECT_EQ(TextStr(EscapeText(out, Bytes("\a\b\n\v\f\r"))), "\\a\\b\\n\\v\\f\\r");

    // The flag says whether every escape was well formed, but the output is filled in either way.
    // \x takes at most two hex digits, so \x4a4 is J followed by 4. An unknown escape such as \q
    // loses its backslash, \xG leaves just G, and a lone backslash at the end is kept. \777 is
    // 511, too large for a byte, and comes out as 0xff with false.
    const struct {
        std::string in;
        std::string out;
        bool ok;
    } cases[] = {
        {"\\\"\\'\\?\\\\", "\"'?\\", true},
        {"\\a\\b\\c\\f\\n\\r\\t\\v", "\a\b\x11\f\n\r\t\v", true},
        {"\\x41\\x4a4\\xG", "AJ4G", false},
        {"\\x7", "\x07", true},
        {"\\101\\0z", std::string("A\0z", 3), true},
        {"\\777", "\xff", false},
        {"\\q", "q", false},
        {"end\\", "end\\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnescapeText(out, Bytes(c.in)), c.ok) << c.in;
        EXPECT_EQ(TextStr(out), c.out) << c.in;
    }
    // In place.
    out = "x\\ty";
    EXPECT_TRUE(UnescapeText(out, out));
    EXPECT_EQ(TextStr(out), "x\ty");
}

TEST(ParamTextPrint, EntryText)
{
    ParamExchange p;
    p.SetParameter("a", int32_t(5), true);
    p.SetParameter("b", 5.0, true);
    p.SetParameter("c", XJStringA("x\ty"), true);
    p.SetParameter("XP_Key", XJStringA("secret"), true);
    p.SetParameter("d", ptr_t(0xABCDEF), true);
    p.SetParameter("e", 2.5, true);
    p.SetParameter("f", 1e20, true);
    p.SetParameter("g", std::numeric_limits<double>::infinity(), true);
    p.SetParameter("h", -std::numeric_limits<double>::infinity(), true);
    p.SetParameter("n", std::numeric_limits<double>::quiet_NaN(), true);
    p.SetParameter("q", XJStringA("\"quoted\""), true);
    p.SetParameter("s", XJStringA("dir\\"), true);
    p.SetParameter("z", -0.0, true);
    p.MarkParameterUsed("a");
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a", "a=5"},
        {"b", "b=5.0"},
        {"c", "c=\"x\\ty\""},
        {"XP_Key", "XP_Key (hidden)"},
        {"d", "d=0x0000000000ABCDEF"},
        {"e", "e=2.5"},
        {"f", "f=1e+20"},
        {"g", "g=inf"},
        {"h", "h=-inf"},
        {"n", "n=nan"},
        {"q", "q=\"\\\"quoted\\\"\""},
        {"s", "s=\"dir\\x5c\""},
        {"z", "z=-0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextStr(p.FindParameter(c.name)->ToText(false)), c.text) << c.name;
    EXPECT_EQ(TextStr(p.FindParameter("a")->ToText(true)), "a=5 (used)");
    EXPECT_EQ(TextStr(p.FindParameter("b")->ToText(true)), "b=5.0 (unused)");
    // A hidden entry prints the same with the usage note requested: neither its value nor its used
    // state appears.
    EXPECT_EQ(TextStr(p.FindParameter("XP_Key")->ToText(true)), "XP_Key (hidden)");
}

TEST(ParamTextPrint, Groups)
{
    ParamExchange p;
    // One name for each group, plus two with the prefixes XP_ and XA_, which no flag selects: they
    // are missing from the output even with all ten flags set.
    const char* names[] = {
        "S_Command", "SP_CmdStr", "SA_CompleteAnswer", "CP_A", "IP_A", "SP_A", "CA_A", "IA_A", "SA_A", "Other",
        "XP_A",      "XA_A"};
    for (const char* n : names)
        p.SetParameter(n, int32_t(1), true);
    // The old content checks that the call replaces the target string and does not append to it.
    XJStringA out("stale");
    p.GetParametersAsText(out, true, true, true, true, true, true, true, true, true, true);
    EXPECT_EQ(TextStr(out),
              "S_Command=1 SP_CmdStr=1 SA_CompleteAnswer=1 CP_A=1 IP_A=1 SP_A=1 CA_A=1 IA_A=1 SA_A=1 Other=1");
    // Each flag alone selects its group only.
    const char* expected[] = {"Other=1", "S_Command=1", "SP_CmdStr=1", "SA_CompleteAnswer=1",
                              "CP_A=1",  "IP_A=1",      "SP_A=1",      "CA_A=1",
                              "IA_A=1",  "SA_A=1"};
    for (int g = 0; g < 10; ++g) {
        bool f[10] = {};
        f[g] = true;
        p.GetParametersAsText(out, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
        EXPECT_EQ(TextStr(out), expected[g]) << g;
    }
    p.GetParametersAsText(out, false, false, false, false, false, false, false, false, false, false);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(ParamTextLog, HiddenValuesAndLine)
{
    ParamExchange p;
    // Hiding goes by the name, not the value: S_Command is shown although its value contains
    // Password. Besides the XP_ and XA_ names, names containing "password" are hidden in either
    // spelling used here, and for an int value as well.
    p.SetParameter("S_Command", XJStringA("Set_Password"), true);
    p.SetParameter("XP_Key", XJStringA("k1"), true);
    p.SetParameter("XA_Token", XJStringA("t1"), true);
    p.SetParameter("SP_Password", XJStringA("hunter2"), true);
    p.SetParameter("CP_adminpassword", int32_t(1234), true);
    p.SetParameter("SP_Rate", 2.5, true);
    p.MarkParameterUsed("SP_Rate");
    XJStringA out;
    p.FormatParametersForLog(out);
    EXPECT_EQ(TextStr(out),
              "S_Command=\"Set_Password\" (unused), XP_Key (hidden), XA_Token (hidden), SP_Password (hidden), "
              "CP_adminpassword (hidden), SP_Rate=2.5 (used)");
    // The text form still carries what a command needs.
    p.GetParametersAsText(out, true, true, true, true, true, true, true, true, true, true);
    EXPECT_EQ(TextStr(out), "S_Command=\"Set_Password\" SP_Password=\"hunter2\" CP_adminpassword=1234 SP_Rate=2.5");

    logtest::TempDir dir;
    const std::string path = dir.File("params.txt");
    XJLogFileList list;
    XJLogFile* file = list.CreateLogFile();
    ASSERT_TRUE(file->Open(0xFFFFFFFFu, 0xFFFFFFFFu, path.c_str(), true, false, 0));
    p.LogParameters(&list);
    // From here on the container asks not to be logged, so the second call must add no line.
    // Checking the entry counts as reading it, which is why it is marked as used afterwards.
    p.SetParameter("CP_HideAtLogging", int32_t(1), true);
    p.LogParameters(&list);
    EXPECT_TRUE(p.FindParameter("CP_HideAtLogging")->m_Used);
    // The file is closed before it is read back, so that its content is complete.
    list.CloseAll(false);
    const std::string content = logtest::ReadFile(path);
    std::vector<std::string> lines;
    // The log may hold lines of its own, so only those naming LogParameters are counted. Exactly
    // one proves that the first call wrote and the second did not.
    for (const std::string& line : logtest::SplitLines(content)) {
        if (line.find("ParamExchange::LogParameters") != std::string::npos)
            lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u) << content;
    EXPECT_NE(lines[0].find(", Parameters: S_Command=\"Set_Password\" (unused), XP_Key (hidden)"), std::string::npos);
    EXPECT_EQ(content.find("hunter2"), std::string::npos);
    EXPECT_EQ(content.find("t1"), std::string::npos);

    // Nothing to log, or no file listening at Trace: no line and no read.
    ParamExchange q;
    q.SetParameter("CP_HideAtLogging", int32_t(0), true);
    XJLogFileList silent;
    q.LogParameters(&silent);
    q.LogParameters(nullptr);
    // The unused mark shows that the call returned before it even looked at the CP_HideAtLogging
    // entry.
    EXPECT_FALSE(q.FindParameter("CP_HideAtLogging")->m_Used);
}

// Strict equality of two entries: type and name first, then the value by type. Because the types
// are known to match, switching on the type of a is enough.
bool SameValue(const ParamExchange::Entry& a, const ParamExchange::Entry& b)
{
    if (a.m_Type != b.m_Type || TextStr(a.m_Name) != TextStr(b.m_Name))
        return false;
    switch (a.m_Type) {
    case ParamExchange::INT32:
        return a.GetInt() == b.GetInt();
    case ParamExchange::PTR:
        return a.GetPtr() == b.GetPtr();
    case ParamExchange::DOUBLE:
        // The text "nan" cannot carry the payload bits of a NaN, so any NaN matches any other. The
        // remaining doubles are compared bit by bit, since == would accept 0.0 for -0.0 and miss a
        // lost sign.
        if (std::isnan(a.GetDouble()))
            return std::isnan(b.GetDouble());
        return std::memcmp(&a.m_Value, &b.m_Value, 8) == 0;
    default:
        return TextStr(a.m_StringValue) == TextStr(b.m_StringValue);
    }
}

// Prints a container, parses the text into an empty one and compares entry by entry, order
// included. The container must not hold XP_ or XA_ names, because the text omits them and the
// counts would differ. A failing ASSERT leaves only this helper, not the test that called it.
void ExpectRoundTrip(const ParamExchange& original, const std::string& label)
{
    XJStringA text;
    original.GetParametersAsText(text, true, true, true, true, true, true, true, true, true, true);
    ParamExchange back;
    ErrorMsg err;
    ASSERT_TRUE(back.SetParameters(text.c_str(), err, false)) << label << ": " << err.m_ErrorText.c_str() << "\n"
                                                              << text.c_str();
    ASSERT_EQ(back.GetParameterCount(), original.GetParameterCount()) << label << "\n" << text.c_str();
    for (int i = 0; i < original.GetParameterCount(); ++i)
        EXPECT_TRUE(SameValue(original.GetParameterAt(i), back.GetParameterAt(i)))
            << label << ": " << original.GetParameterAt(i).m_Name.c_str() << " in " << text.c_str();
}

TEST(ParamTextRoundTrip, AwkwardValues)
{
    // Strings that could be mistaken for syntax or for another type: quotes, backslashes at the
    // end, separators, section brackets, and texts like 1, inf or a pointer in hex, which must
    // stay strings. The literal "\x01" "a" is split because a hex escape in C++ would otherwise
    // take the a as a further digit.
    const std::string strings[] = {"",
                                   "\"",
                                   "\\",
                                   "a\\",
                                   "\\\\",
                                   "\\\"",
                                   "\"x\"",
                                   "\"",
                                   "a b",
                                   "=",
                                   "a=b",
                                   "#",
                                   " # ",
                                   "\n",
                                   "\r\n",
                                   "'",
                                   "''",
                                   "[s]",
                                   "C:\\temp\\",
                                   "\x7f\xff",
                                   std::string("\0", 1),
                                   std::string("a\0b\0", 4),
                                   "\x01"
                                   "a",
                                   "1",
                                   "2.5",
                                   "inf",
                                   "0x0000000000000001",
                                   "\\x41",
                                   "tab\there"};
    ParamExchange p;
    int i = 0;
    for (const std::string& s : strings)
        p.SetParameter(("SP_s" + std::to_string(i++)).c_str(), Bytes(s), true);
    // Covers values that need their sign, a decimal point or full precision in the text: 5.0 must
    // not turn into an int, and 0.1, 1.0 / 3 and the smallest and largest doubles must come back
    // with identical bits.
    const double doubles[] = {0.0,
                              -0.0,
                              5.0,
                              0.1,
                              1.0 / 3,
                              1e-7,
                              123456789012.0,
                              1e300,
                              -2.5e-308,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double d : doubles)
        p.SetParameter(("IA_d" + std::to_string(i++)).c_str(), d, true);
    for (int32 v : {0, -1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()})
        p.SetParameter(("CP_i" + std::to_string(i++)).c_str(), v, true);
    for (ptr_t v : {ptr_t(0), ptr_t(0x1234), ~ptr_t(0)})
        p.SetParameter(("CA_p" + std::to_string(i++)).c_str(), v, true);
    ExpectRoundTrip(p, "awkward");
}

TEST(ParamTextRoundTrip, RandomContainers)
{
    // The fixed seed makes each run produce the same containers, so a failing round can be
    // repeated.
    std::mt19937 rng(20240611);
    // XP_ and XA_ are left out on purpose, as such entries never reach the text and the round trip
    // would fail on the count.
    const char* prefixes[] = {"", "CP_", "IP_", "SP_", "CA_", "IA_", "SA_"};
    const char special[] = {'"', '\\', ' ',  '=', '\n',   '\r',   '\t', '#', '\'',
                            '[', ']',  '\0', 'x', '\x80', '\xff', '1',  '.'};
    // Returns a number from 0 to n - 1; n must be greater than zero.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 300; ++round) {
        ParamExchange p;
        const int count = pick(8);
        for (int k = 0; k < count; ++k) {
            const std::string name = std::string(prefixes[pick(7)]) + "n" + std::to_string(k);
            switch (pick(4)) {
            case 0:
                p.SetParameter(name.c_str(), static_cast<int32>(rng()), true);
                break;
            case 1: {
                // Two 32-bit draws fill all 64 bits, so the double may be a NaN, an infinity or a
                // denormal. In about half of the cases it is then replaced by an ordinary
                // fraction, which random bits would rarely give.
                uint64 bits = (static_cast<uint64>(rng()) << 32) | rng();
                double d;
                std::memcpy(&d, &bits, 8);
                if (pick(2))
                    d = static_cast<double>(static_cast<int32>(rng())) / (1 + pick(1000));
                p.SetParameter(name.c_str(), d, true);
                break;
            }
            case 2:
                p.SetParameter(name.c_str(), static_cast<ptr_t>((static_cast<uint64>(rng()) << 32) | rng()), true);
                break;
            default: {
                std::string s;
                const int len = pick(12);
                for (int c = 0; c < len; ++c)
                    s += pick(3) ? special[pick(sizeof(special))] : static_cast<char>(rng());
                if (pick(2)) {
                    // The same bytes go in either as a binary buffer or as a string, and both have
                    // to survive the text form.
                    XJBinaryBuffer b(s.data(), static_cast<int>(s.size()));
                    p.SetParameter(name.c_str(), b, true);
                } else {
                    p.SetParameter(name.c_str(), Bytes(s), true);
                }
                break;
            }
            }
        }
        ExpectRoundTrip(p, "round " + std::to_string(round));
        // An ASSERT inside ExpectRoundTrip does not end this loop, so the check stops it at the
        // first bad round, whose number is in the message.
        if (HasFailure())
            break;
    }
}

// After each edit the text must parse to exactly what the parser holds.
void ExpectConsistent(const XJParamParser& edited, const char* label)
{
    XJParamParser fresh;
    fresh.Parse(edited.GetText());
    // The error text is checked and not the return value, since 0 is also the correct result for a
    // text without parameters.
    ASSERT_TRUE(fresh.GetErrorText().IsEmpty()) << label << ": " << fresh.GetErrorText().c_str();
    ASSERT_EQ(fresh.GetParameterCount(), edited.GetParameterCount()) << label << "\n" << edited.GetText();
    for (int i = 0; i < edited.GetParameterCount(); ++i) {
        const XJParamParser::Item* a = edited.GetItem(i);
        const XJParamParser::Item* b = fresh.GetItem(i);
        EXPECT_EQ(TextStr(a->name), TextStr(b->name)) << label;
        EXPECT_EQ(TextStr(a->value), TextStr(b->value)) << label;
        EXPECT_EQ(a->type, b->type) << label;
        EXPECT_EQ(TextStr(edited.GetParameterSection(i)), TextStr(fresh.GetParameterSection(i))) << label;
        EXPECT_EQ(a->nameStart, b->nameStart) << label;
        EXPECT_EQ(a->valueEnd, b->valueEnd) << label;
    }
    ASSERT_EQ(fresh.GetSectionCount(), edited.GetSectionCount()) << label;
    for (int s = 0; s < edited.GetSectionCount(); ++s) {
        EXPECT_EQ(TextStr(edited.GetSection(s)->name), TextStr(fresh.GetSection(s)->name)) << label;
        EXPECT_EQ(edited.GetSection(s)->nameStart, fresh.GetSection(s)->nameStart) << label;
    }
}

TEST(ParamTextEdit, EditsStayConsistent)
{
    XJParamParser p;
    ASSERT_EQ(p.Parse("top=1\r\n[a]\r\nx=1\r\n[b]\r\ny=\"two words\"\r\n"), 3);
    EXPECT_EQ(p.AddSection("s"), 3);
    EXPECT_EQ(p.FindSection("s"), 3);
    ExpectConsistent(p, "add section");

    int k = p.AddParameter("k", "s", false);
    ASSERT_GE(k, 0);
    EXPECT_TRUE(p.SetValueInt(k, 42));
    ExpectConsistent(p, "value in new section");
    // Adding a name that the section already has returns the existing index and creates no second
    // item.
    EXPECT_EQ(p.AddParameter("k", "s", false), k);

    // Into a section in the middle, one without parameters, and the implicit one.
    int x2 = p.AddParameter("x2", "a", false);
    EXPECT_TRUE(p.SetValueString(x2, "a\r\nb \"c\""));
    ExpectConsistent(p, "string with separator and quote");
    // The index is looked up again by name, and the value must come back with its line break and
    // quotes unchanged.
    EXPECT_EQ(TextStr(p.GetParameterString(p.FindParameter("x2", "a"))), "a\r\nb \"c\"");
    // Parse discards the earlier content, so the sections and indexes from above no longer apply.
    // It returns 2 because [empty] contributes no parameter.
    ASSERT_EQ(p.Parse("k=1\r\n[empty]\r\n[full]\r\nz=1"), 2);
    int e = p.AddParameter("e", "empty", false);
    EXPECT_TRUE(p.SetValueDouble(e, 2.5, 3, 0));
    ExpectConsistent(p, "empty section");
    EXPECT_EQ(TextStr(p.GetParameterSection(p.FindParameter("e", nullptr))), "empty");
    // A null section means the implicit one before the first header, so the new item has to go
    // ahead of [empty] and not to the end of the text. The later lookup names the same section
    // with "".
    int t = p.AddParameter("t", nullptr, true);
    EXPECT_TRUE(p.SetValueString(t, ""));
    ExpectConsistent(p, "implicit section");
    // An empty string must be written so that it reads back as a string. With nothing after the
    // equals sign the value would count as missing.
    EXPECT_EQ(p.GetParameterType(p.FindParameter("t", "")), XJParamParser::TypeString);

    // Values that need quoting to read back, or cannot be written at all here.
    const char* values[] = {"'lead", "\"lead", "x\"y", "a\r\n'b\"", "plain"};
    for (const char* v : values) {
        int i = p.FindParameter("z", "full");
        // A copy of the text from before the edit. A refused value must leave the text exactly as
        // it was, while an accepted one must read back identically.
        const std::string before = p.GetText();
        const bool ok = p.SetValueString(i, v);
        if (ok) {
            ExpectConsistent(p, v);
            EXPECT_EQ(TextStr(p.GetParameterString(i)), v);
        } else {
            EXPECT_EQ(before, p.GetText()) << v;
        }
    }

    EXPECT_TRUE(p.RemoveValue(p.FindParameter("k", nullptr)));
    ExpectConsistent(p, "remove value");
    EXPECT_TRUE(p.RemoveParameter(p.FindParameter("e", nullptr)));
    ExpectConsistent(p, "remove parameter");
    EXPECT_TRUE(p.RemoveSection("full"));
    ExpectConsistent(p, "remove section");
    EXPECT_FALSE(p.RemoveSection("full"));
    EXPECT_EQ(p.FindSection("full"), -1);
    EXPECT_FALSE(p.SetValueInt(99, 1));
    EXPECT_FALSE(p.RemoveParameter(-1));
    EXPECT_EQ(p.AddParameter("bad=name", "s", false), -1);
}

TEST(ParamTextEdit, EscapedValuesAndPrefixes)
{
    XJParamParser p = CommandParser();
    ASSERT_EQ(p.Parse("a=1 b=2"), 2);
    // With this set-up values can be escaped, so unlike in the test above each of them has to be
    // accepted, including the trailing backslash and the empty string.
    const char* values[] = {"C:\\dir\\", "q\"", "two words", "tab\there", "\\\"", ""};
    for (const char* v : values) {
        ASSERT_TRUE(p.SetValueString(1, v)) << v;
        XJParamParser fresh = CommandParser();
        ASSERT_EQ(fresh.Parse(p.GetText()), 2) << v << ": " << p.GetText() << " " << fresh.GetErrorText().c_str();
        EXPECT_EQ(TextStr(fresh.GetParameterString(1)), v) << p.GetText();
        EXPECT_EQ(TextStr(p.GetParameterString(1)), v);
    }

    XJParamParser dashed(true, false, "-", " ", "=", nullptr);
    ASSERT_EQ(dashed.Parse("-a=1 -b=2 -c=3"), 3);
    EXPECT_TRUE(dashed.RemoveParameter(1));
    // Removing the middle item takes its prefix and one separator with it, leaving a single space
    // between the neighbours.
    EXPECT_STREQ(dashed.GetText(), "-a=1 -c=3");
    int d = dashed.AddParameter("d", nullptr, false);
    EXPECT_TRUE(dashed.SetValueInt(d, 4));
    XJParamParser fresh(true, false, "-", " ", "=", nullptr);
    // The count of 3 shows that the new item was written with its prefix. Without it, "-c=3 d=4"
    // would read as one parameter c with the value "3 d=4", and only two would be found.
    EXPECT_EQ(fresh.Parse(dashed.GetText()), 3) << dashed.GetText();
    EXPECT_EQ(fresh.FindParameter("d", nullptr), 2);
}

}  // namespace
