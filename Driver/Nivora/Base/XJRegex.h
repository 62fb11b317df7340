// Regular expressions (ECMAScript grammar) on XJStringA texts. Engine errors never
// leave the wrapper; their code is kept for GetLastError.
#pragma once

#include <memory>
#include <vector>

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

// Syntax flags (the values the driver's callers pass; the library uses ECMAScript = 1).
enum XJRegexSyntax : int {
    XJRegex_ECMAScript = 0x01,
    XJRegex_Basic = 0x02,
    XJRegex_Extended = 0x04,
    XJRegex_Awk = 0x08,
    XJRegex_Grep = 0x10,
    XJRegex_Egrep = 0x20,
    XJRegex_ICase = 0x100,
    XJRegex_NoSubs = 0x200,
    XJRegex_Optimize = 0x400,
    XJRegex_Collate = 0x800,
};

// Match and format flags (0 = default).
enum XJRegexMatchFlag : int {
    XJRegex_MatchNotBol = 0x01,
    XJRegex_MatchNotEol = 0x02,
    XJRegex_MatchNotBow = 0x04,
    XJRegex_MatchNotEow = 0x08,
    XJRegex_MatchAny = 0x10,
    XJRegex_MatchNotNull = 0x20,
    XJRegex_MatchContinuous = 0x40,
    XJRegex_MatchPrevAvail = 0x100,
    XJRegex_FormatSed = 0x400,
    XJRegex_FormatNoCopy = 0x800,
    XJRegex_FormatFirstOnly = 0x1000,
};

// Error codes kept by GetLastError.
enum XJRegexError : int {
    XJRegexError_None = -1,
    XJRegexError_Collate = 0,
    XJRegexError_Ctype = 1,
    XJRegexError_Escape = 2,
    XJRegexError_Backref = 3,
    XJRegexError_Brack = 4,
    XJRegexError_Paren = 5,
    XJRegexError_Brace = 6,
    XJRegexError_BadBrace = 7,
    XJRegexError_Range = 8,
    XJRegexError_Space = 9,
    XJRegexError_BadRepeat = 10,
    XJRegexError_Complexity = 11,
    XJRegexError_Stack = 12,
};

// One result: the text before the match (from where the search started), after it,
// the match itself and the captured groups 1..n. Parts not asked for stay empty;
// a group that took no part in the match is empty.
class XJRegexMatch {
public:
    const XJStringA& GetMatch() const { return m_Match; }
    const XJStringA& GetPrefix() const { return m_Prefix; }
    const XJStringA& GetSuffix() const { return m_Suffix; }
    // The first group (null when there is none); count receives the number of groups.
    const XJStringA* GetGroups(int* count) const;

private:
    friend class XJRegex;
    XJStringA m_Prefix;
    XJStringA m_Suffix;
    XJStringA m_Match;
    std::vector<XJStringA> m_Groups;
};

class XJRegex {
public:
    XJRegex();
    XJRegex(const XJStringA& pattern, int syntaxFlags = XJRegex_ECMAScript);
    ~XJRegex();
    XJRegex(const XJRegex&) = delete;
    XJRegex& operator=(const XJRegex&) = delete;

    // On failure the previous expression stays and the engine's code becomes the last error.
    bool SetExpression(const XJStringA& pattern, int syntaxFlags = XJRegex_ECMAScript);
    // 0: the whole text must match; 1: search for occurrences (default).
    void SetSearchMode(int mode);
    void SetResultParts(bool collect, bool wholeMatch, bool groups, bool prefix, bool suffix);

    // Texts of any length need no more stack than the expression's size asks
    // for; only an expression with a back-reference is limited to 2048
    // characters of text (longer: false, XJRegexError_Stack).
    // Without collecting: whether the text matches. With collecting: every occurrence,
    // each search starting behind the previous match; true when at least one was found.
    bool Execute(const XJStringA& text, int matchFlags = 0);
    // The first result of the last Execute (null when none); count receives their number.
    const XJRegexMatch* GetMatches(int* count) const;

    // Every match replaced ("$&", "$1" ... in replacement); out may be text. On an engine
    // error out is left as it was and the result is false.
    bool Replace(XJStringA& out, const XJStringA& text, const XJStringA& replacement, int matchFlags = 0);

    // True when an error is pending; stores its code and clears it.
    bool GetLastError(int* code);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

// One-shot forms with an ECMAScript expression; a pattern that does not compile gives false.
bool RegexSearch(const XJStringA& text, const XJStringA& pattern, int matchFlags = 0);
bool RegexMatch(const XJStringA& text, const XJStringA& pattern, int matchFlags = 0);
bool RegexReplace(XJStringA& out, const XJStringA& text, const XJStringA& pattern, const XJStringA& replacement,
                  int matchFlags = 0);
