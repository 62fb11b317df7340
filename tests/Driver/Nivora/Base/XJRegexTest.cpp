/*
 * Runs the regex class and its one-shot functions on fixed texts and compares the stored matches,
 * the error codes and the replaced strings. A typical case builds an expression, sets the search
 * mode and the parts to store, calls Execute and copies the matches into plain records that can be
 * compared as a whole. Mode and parts must be set before Execute, because they decide what that
 * run stores, and the matches must be copied before the next Execute replaces them. The last tests
 * use very long lines, one of them on a thread with a small stack.
 */
#include "Base/XJRegex.h"
#include "Platform/PlatformThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The length comes from GetLength, not from a terminator, so bytes behind an embedded zero stay in
// the copy.
std::string S(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

struct Result {
    std::string prefix, match, suffix;
    std::vector<std::string> groups;
};

// Copies everything out, so the records stay valid when the expression runs again. After a run
// without matches the count is 0 and the null pointer from GetMatches is not touched.
std::vector<Result> Results(const XJRegex& re)
{
    int count = -1;
    const XJRegexMatch* m = re.GetMatches(&count);
    std::vector<Result> out;
    for (int i = 0; i < count; ++i) {
        Result r{S(m[i].GetPrefix()), S(m[i].GetMatch()), S(m[i].GetSuffix()), {}};
        int groups = -1;
        const XJStringA* g = m[i].GetGroups(&groups);
        for (int k = 0; k < groups; ++k)
            r.groups.push_back(S(g[k]));
        out.push_back(r);
    }
    return out;
}

TEST(XJRegex, WholeTextWithGroupsOnly)
{
    XJRegex re(XJStringA("(\\d+)\\.(\\d+)\\.(\\d+)"), XJRegex_ECMAScript);
    // Mode 0 demands that the pattern covers the entire text; without this call Execute searches
    // for occurrences inside it.
    re.SetSearchMode(0);
    // The first flag turns storing on, the second selects the match text and the third the groups.
    // The second is off here, so match stays empty below although the text matched.
    re.SetResultParts(true, false, true, false, false);
    ASSERT_TRUE(re.Execute(XJStringA("1.22.333"), 0));
    std::vector<Result> r = Results(re);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].groups, (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_EQ(r[0].match, "");
    EXPECT_EQ(r[0].prefix, "");

    // The third number is missing, so the run fails, and it also takes away the stored match of
    // the run before: null and a count of 0.
    EXPECT_FALSE(re.Execute(XJStringA("1.22"), 0));
    int count = -1;
    EXPECT_EQ(re.GetMatches(&count), nullptr);
    EXPECT_EQ(count, 0);
    // The whole text must match, not a part of it.
    EXPECT_FALSE(re.Execute(XJStringA("v1.22.333"), 0));
}

TEST(XJRegex, SearchCollectsEveryOccurrence)
{
    XJRegex re(XJStringA("a"), XJRegex_ECMAScript);
    re.SetResultParts(true, true, true, true, true);
    ASSERT_TRUE(re.Execute(XJStringA("banana"), 0));
    std::vector<Result> r = Results(re);
    ASSERT_EQ(r.size(), 3u);
    // A prefix starts where the previous match ended, but a suffix runs to the end of the text.
    // For the a at offset 3 the prefix is the n at offset 2 and the suffix is "na".
    const char* prefixes[] = {"b", "n", "n"};
    const char* suffixes[] = {"nana", "na", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].match, "a");
        EXPECT_EQ(r[i].prefix, prefixes[i]);
        EXPECT_EQ(r[i].suffix, suffixes[i]);
        // The pattern has no parentheses, so the list is empty even with groups selected: the
        // whole match is not listed as a group.
        EXPECT_TRUE(r[i].groups.empty());
    }
    // A new Execute replaces the results.
    EXPECT_FALSE(re.Execute(XJStringA("xyz"), 0));
    EXPECT_TRUE(Results(re).empty());
}

TEST(XJRegex, WithoutCollectingOnlyTheAnswerCounts)
{
    XJRegex re(XJStringA("Version\\s*=\\s*(\\d+)"), XJRegex_ECMAScript);
    EXPECT_TRUE(re.Execute(XJStringA("Version = 12, Sensor = \"QNV\""), 0));
    EXPECT_TRUE(Results(re).empty());
    // In this mode the same text fails, because the sensor part behind 12 is left over.
    // "Version=7" passes, since \s* also accepts no blanks at all.
    re.SetSearchMode(0);
    EXPECT_FALSE(re.Execute(XJStringA("Version = 12, Sensor = \"QNV\""), 0));
    EXPECT_TRUE(re.Execute(XJStringA("Version=7"), 0));
}

TEST(XJRegex, NonGreedyGroupAndUnmatchedGroups)
{
    XJRegex re(XJStringA("Sensor\\s*=\\s*\"(.*?)\"|(x)"), XJRegex_ECMAScript);
    re.SetResultParts(true, true, true, false, false);
    // The lazy .*? stops at the first closing quote; a greedy one would run on to the last quote
    // and take the Info part in. The x of QNV894x gives no second match, because the search goes
    // on behind the first one.
    ASSERT_TRUE(re.Execute(XJStringA("Version=3 Sensor = \"QNV894x\" Info=\"a\""), 0));
    std::vector<Result> r = Results(re);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].match, "Sensor = \"QNV894x\"");
    // The group of the branch that was not taken keeps its place as an empty string, so group
    // numbers do not shift.
    EXPECT_EQ(r[0].groups, (std::vector<std::string>{"QNV894x", ""}));
}

TEST(XJRegex, EmptyMatchesAdvance)
{
    // After an empty match the search tries for a non-empty one at the same place and otherwise
    // moves on by one character, so it cannot get stuck. "|a" on "a" gives the empty match at 0,
    // then "a", then the empty match at the end.
    const struct {
        const char* pattern;
        const char* text;
        std::vector<std::string> matches;
    } cases[] = {
        {"a*", "baaa", {"", "aaa", ""}}, {"x*", "", {""}}, {"\\b", "ab cd", {"", "", "", ""}}, {"^a", "aaa", {"a"}},
        {"|a", "a", {"", "a", ""}},
    };
    for (const auto& c : cases) {
        XJRegex re(XJStringA(c.pattern), XJRegex_ECMAScript);
        re.SetResultParts(true, true, false, false, false);
        re.Execute(XJStringA(c.text), 0);
        std::vector<std::string> got;
        for (const Result& r : Results(re))
            got.push_back(r.match);
        EXPECT_EQ(got, c.matches) << c.pattern << " on " << c.text;
    }
    // Whole-text mode gives at most one result.
    XJRegex re(XJStringA("\\d*"), XJRegex_ECMAScript);
    // A search with \d* would add an empty match behind 123 and so give two results.
    re.SetSearchMode(0);
    re.SetResultParts(true, true, true, true, true);
    EXPECT_TRUE(re.Execute(XJStringA("123"), 0));
    EXPECT_EQ(Results(re).size(), 1u);
}

TEST(XJRegex, InvalidPatternKeepsTheOldExpression)
{
    XJRegex re(XJStringA("a+"), XJRegex_ECMAScript);
    // With no error pending GetLastError returns false and does not write the code, so 99 has to
    // survive.
    int code = 99;
    EXPECT_FALSE(re.GetLastError(&code));
    EXPECT_EQ(code, 99);

    EXPECT_FALSE(re.SetExpression(XJStringA("(abc"), XJRegex_ECMAScript));
    EXPECT_TRUE(re.GetLastError(&code));
    EXPECT_EQ(code, XJRegexError_Paren);
    // Fetching the error clears it, so a second call finds none.
    EXPECT_FALSE(re.GetLastError(&code));
    // The pattern a+ from the constructor is still in force and finds "aa".
    EXPECT_TRUE(re.Execute(XJStringA("caab"), 0));

    EXPECT_FALSE(re.SetExpression(XJStringA("[a"), XJRegex_ECMAScript));
    EXPECT_TRUE(re.GetLastError(nullptr));
    EXPECT_FALSE(re.SetExpression(XJStringA("a{2,1}"), XJRegex_ECMAScript));
    EXPECT_TRUE(re.GetLastError(&code));
    EXPECT_EQ(code, XJRegexError_BadBrace);

    // An expression that never got a pattern fails in Execute and Replace, and Replace leaves its
    // output alone.
    XJRegex none;
    EXPECT_FALSE(none.Execute(XJStringA("anything"), 0));
    XJStringA out("kept");
    EXPECT_FALSE(none.Replace(out, XJStringA("a"), XJStringA("b"), 0));
    EXPECT_STREQ(out.c_str(), "kept");
}

// The engine adds the digits of a back-reference or a repetition count up
// without a check: a count beyond int is refused before it sees it, and the
// same digits where they are literal still compile. Repetitions that need
// more than 20000 states (the engine allows 100000, built in about 0.1 s)
// are refused at once, not after the engine has built that many.
TEST(XJRegex, OversizedCountsAreRefused)
{
    // Digits matter only where the syntax reads them as a count: {n} in ECMAScript, \{n\} in
    // basic, and neither inside brackets. Nested counts multiply, so (a{1000}){1000} means a
    // million copies and is refused, while (a{100}){100} means 10000 and compiles. Leading zeros
    // do not make a count large: {0000000000000000000003} is just 3.
    const struct {
        const char* pattern;
        int syntax;
        int error;  // XJRegexError_None: compiles
    } kCases[] = {
        {"\\9999999999999999999", XJRegex_ECMAScript, XJRegexError_Backref},
        {"(a)\\12345678901234567890123", XJRegex_ECMAScript, XJRegexError_Backref},
        {"a{9999999999999999999}", XJRegex_ECMAScript, XJRegexError_BadBrace},
        {"a{1,99999999999999999999}", XJRegex_ECMAScript, XJRegexError_BadBrace},
        {"a\\{99999999999999999999\\}", XJRegex_Basic, XJRegexError_BadBrace},
        {"a{2}b{0000000000000000000003}", XJRegex_ECMAScript, XJRegexError_None},
        {"\\\\9999999999999999999", XJRegex_ECMAScript, XJRegexError_None},
        {"[{9999999999999999999}]", XJRegex_ECMAScript, XJRegexError_None},
        {"\\09999999999999999999", XJRegex_ECMAScript, XJRegexError_None},
        {"\\{9999999999999999999", XJRegex_ECMAScript, XJRegexError_None},
        {"a{99999999999999999999}", XJRegex_Basic, XJRegexError_None},
        {"\\(a\\)\\19999999999999999999", XJRegex_Basic, XJRegexError_None},
        {"a{384950351}", XJRegex_ECMAScript, XJRegexError_Space},
        {"(a{1000}){1000}", XJRegex_ECMAScript, XJRegexError_Space},
        {"x(ab|c{2}){3,40000}y", XJRegex_ECMAScript, XJRegexError_Space},
        {"\\(a\\{1000\\}\\)\\{1000\\}", XJRegex_Basic, XJRegexError_Space},
        {"a{00000000000100000}", XJRegex_ECMAScript, XJRegexError_Space},
        {"(a{50000}){2}", XJRegex_ECMAScript, XJRegexError_Space},
        {"a{20001}", XJRegex_ECMAScript, XJRegexError_Space},
        {"a{10000}", XJRegex_ECMAScript, XJRegexError_None},
        {"(a{100}){100}", XJRegex_ECMAScript, XJRegexError_None},
        {"[a{1000}]{1000}", XJRegex_ECMAScript, XJRegexError_None},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern);
        XJRegex re;
        int code = XJRegexError_None;
        EXPECT_EQ(re.SetExpression(XJStringA(c.pattern), c.syntax), c.error == XJRegexError_None);
        // For a pattern that compiles this call writes nothing, so code keeps the
        // XJRegexError_None it started with.
        re.GetLastError(&code);
        EXPECT_EQ(code, c.error);
    }
    EXPECT_FALSE(RegexMatch(XJStringA("a"), XJStringA("\\9999999999999999999"), 0));
}

TEST(XJRegex, SyntaxAndMatchFlags)
{
    XJRegex re(XJStringA("abc"), XJRegex_ECMAScript | XJRegex_ICase);
    EXPECT_TRUE(re.Execute(XJStringA("xABCx"), 0));
    XJRegex start(XJStringA("^abc"), XJRegex_ECMAScript);
    EXPECT_TRUE(start.Execute(XJStringA("abc"), 0));
    // The flag says that the text does not begin a line, so ^ has no place to match.
    EXPECT_FALSE(start.Execute(XJStringA("abc"), XJRegex_MatchNotBol));
    XJRegex posix(XJStringA("a\\{2\\}"), XJRegex_Basic);
    EXPECT_TRUE(posix.Execute(XJStringA("baab"), 0));

    XJStringA out;
    XJRegex vowels(XJStringA("[aeiou]"), XJRegex_ECMAScript);
    // $& stands for the whole match, and the flag ends the replacing after the first vowel.
    ASSERT_TRUE(vowels.Replace(out, XJStringA("banana"), XJStringA("<$&>"), XJRegex_FormatFirstOnly));
    EXPECT_STREQ(out.c_str(), "b<a>nana");
}

TEST(XJRegex, ReplaceRemovesMarkedLines)
{
    const XJStringA setup("Version=3\r\n"
                          "A=1 __REMOVE_AFTER_RESTORESETUP__\r\n"
                          "B=2\r\n"
                          "__REMOVE_AFTER_RESTORESETUP__ C=3\r\n"
                          "D=4\r\n");
    XJStringA out;
    // The dot does not cross a line break, so a match stays within its line, and the \r\n in the
    // pattern removes the line end too; no blank line is left behind.
    ASSERT_TRUE(RegexReplace(out, setup, XJStringA(".*__REMOVE_AFTER_RESTORESETUP__.*\r\n"), XJStringA(""), 0));
    EXPECT_STREQ(out.c_str(), "Version=3\r\nB=2\r\nD=4\r\n");

    // The output may be the input object.
    XJStringA text("1.22.333");
    // "1.22" becomes "22.1"; the ".333" behind it has no digits before its dot and is copied as it
    // is.
    ASSERT_TRUE(RegexReplace(text, text, XJStringA("(\\d+)\\.(\\d+)"), XJStringA("$2.$1"), 0));
    EXPECT_STREQ(text.c_str(), "22.1.333");

    XJStringA kept("kept");
    EXPECT_FALSE(RegexReplace(kept, setup, XJStringA("(("), XJStringA(""), 0));
    EXPECT_STREQ(kept.c_str(), "kept");

    // Bytes behind an embedded zero take part.
    const char bytes[] = {'a', 0, 'a'};
    ASSERT_TRUE(RegexReplace(out, XJStringA(bytes, 3), XJStringA("a"), XJStringA("b"), 0));
    ASSERT_EQ(out.GetLength(), 3);
    EXPECT_EQ(out.c_str()[2], 'b');
}

TEST(XJRegex, OneShotFunctions)
{
    EXPECT_TRUE(RegexSearch(XJStringA("firmware 1.6.22"), XJStringA("\\d+\\.\\d+"), 0));
    EXPECT_FALSE(RegexMatch(XJStringA("firmware 1.6.22"), XJStringA("\\d+\\.\\d+"), 0));
    EXPECT_TRUE(RegexMatch(XJStringA("1.6"), XJStringA("\\d+\\.\\d+"), 0));
    // A pattern that does not compile gives the same false as a text without a match.
    EXPECT_FALSE(RegexSearch(XJStringA("abc"), XJStringA("(unclosed"), 0));
    EXPECT_FALSE(RegexMatch(XJStringA("abc"), XJStringA("*"), 0));
}

// A line far longer than the engine's recursion fits on an ordinary stack.
TEST(XJRegex, LongLinesDoNotExhaustTheStack)
{
    std::string setup = "Version=3\r\n";
    setup += "Table=" + std::string(100000, '7') + " __REMOVE_AFTER_RESTORESETUP__\r\n";
    for (int i = 0; i < 2000; ++i)
        setup += "P" + std::to_string(i) + "=1\r\n";
    const XJStringA text(setup.c_str(), static_cast<int>(setup.size()));
    XJStringA out;
    ASSERT_TRUE(RegexReplace(out, text, XJStringA(".*__REMOVE_AFTER_RESTORESETUP__.*\r\n"), XJStringA("")));
    EXPECT_EQ(S(out).substr(0, 17), "Version=3\r\nP0=1\r\n");
    // The removed line has 38 characters besides the sevens: 6 for "Table=", 30 for the blank and
    // the marker, 2 for the line end.
    EXPECT_EQ(out.GetLength(), static_cast<int>(setup.size()) - 100000 - 38);

    XJRegex re(XJStringA("Table=(7+) "));
    re.SetResultParts(true, false, true, false, false);
    ASSERT_TRUE(re.Execute(text));
    int groups = 0;
    const XJStringA* g = re.GetMatches(nullptr)->GetGroups(&groups);
    ASSERT_EQ(groups, 1);
    EXPECT_EQ(g[0].GetLength(), 100000);
    EXPECT_TRUE(RegexSearch(text, XJStringA("P1999=1\r\n$")));
}

// The search through a long line runs in any thread, whatever its stack
// (here one of 512 KB); only back-references need backtracking and are
// held to short texts.
TEST(XJRegex, LongLinesNeedNoLargeStack)
{
    const std::string line = "Table=" + std::string(200000, '7') + " x\r\nP=1\r\n";
    const XJStringA text(line.c_str(), static_cast<int>(line.size()));
    // The thread writes these variables through references; they are read only after Join, so they
    // need no lock.
    bool found = false;
    int groupLength = 0;
    XJStringA replaced;
    Platform::Thread small;
    ASSERT_TRUE(small.Start(
        [&] {
            XJRegex re(XJStringA("Table=(7+) "));
            re.SetResultParts(true, false, true, false, false);
            found = re.Execute(text);
            int groups = 0;
            if (found)
                groupLength = re.GetMatches(nullptr)->GetGroups(&groups)[0].GetLength();
            RegexReplace(replaced, text, XJStringA(".*x\r\n"), XJStringA(""));
        },
        512 * 1024));
    small.Join();
    EXPECT_TRUE(found);
    EXPECT_EQ(groupLength, 200000);
    EXPECT_EQ(S(replaced), "P=1\r\n");

    XJRegex twice(XJStringA("(ab)\\1"));
    EXPECT_TRUE(twice.Execute(XJStringA("xxabab")));
    // This text holds no "abab" and would give false anyway; only the error code shows that the
    // run was given up.
    const std::string longer(5000, 'a');
    EXPECT_FALSE(twice.Execute(XJStringA(longer.c_str())));
    int code = -1;
    EXPECT_TRUE(twice.GetLastError(&code));
    EXPECT_EQ(code, XJRegexError_Stack);
}

}  // namespace
