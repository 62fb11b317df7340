#include "Base/XJRegex.h"

#include <algorithm>
#include <exception>
#include <new>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace rc = std::regex_constants;

rc::syntax_option_type ToSyntax(int flags)
{
    rc::syntax_option_type s{};
    if (flags & XJRegex_ECMAScript)
        s |= rc::ECMAScript;
    if (flags & XJRegex_Basic)
        s |= rc::basic;
    if (flags & XJRegex_Extended)
        s |= rc::extended;
    if (flags & XJRegex_Awk)
        s |= rc::awk;
    if (flags & XJRegex_Grep)
        s |= rc::grep;
    if (flags & XJRegex_Egrep)
        s |= rc::egrep;
    if (!(flags & 0x3F))
        s |= rc::ECMAScript;
    if (flags & XJRegex_ICase)
        s |= rc::icase;
    if (flags & XJRegex_NoSubs)
        s |= rc::nosubs;
    if (flags & XJRegex_Optimize)
        s |= rc::optimize;
    if (flags & XJRegex_Collate)
        s |= rc::collate;
    return s;
}

rc::match_flag_type ToMatchFlags(int flags)
{
    static const struct {
        int ours;
        rc::match_flag_type std;
    } kMap[] = {
        {XJRegex_MatchNotBol, rc::match_not_bol},
        {XJRegex_MatchNotEol, rc::match_not_eol},
        {XJRegex_MatchNotBow, rc::match_not_bow},
        {XJRegex_MatchNotEow, rc::match_not_eow},
        {XJRegex_MatchAny, rc::match_any},
        {XJRegex_MatchNotNull, rc::match_not_null},
        {XJRegex_MatchContinuous, rc::match_continuous},
        {XJRegex_MatchPrevAvail, rc::match_prev_avail},
        {XJRegex_FormatSed, rc::format_sed},
        {XJRegex_FormatNoCopy, rc::format_no_copy},
        {XJRegex_FormatFirstOnly, rc::format_first_only},
    };
    rc::match_flag_type f = rc::match_default;
    for (const auto& m : kMap) {
        if (flags & m.ours)
            f |= m.std;
    }
    return f;
}

int ErrorCode(rc::error_type e)
{
    static const rc::error_type kCodes[] = {
        rc::error_collate,   rc::error_ctype,      rc::error_escape,   rc::error_backref, rc::error_brack,
        rc::error_paren,     rc::error_brace,      rc::error_badbrace, rc::error_range,   rc::error_space,
        rc::error_badrepeat, rc::error_complexity, rc::error_stack,
    };
    for (int i = 0; i < static_cast<int>(sizeof kCodes / sizeof kCodes[0]); ++i) {
        if (kCodes[i] == e)
            return i;
    }
    return XJRegexError_Complexity;
}

// The standard engine's backtracking mode recurses once per character a
// repetition consumes, so a long line would need a stack that grows with
// it. Expressions without back-references are therefore compiled for the
// engine's other mode, which steps through the text keeping its states in
// the heap: its recursion is bounded by the size of the expression, not of
// the text. Only an expression with a back-reference needs backtracking,
// and it runs on texts up to kBacktrackTextLimit characters; longer ones
// fail with XJRegexError_Stack rather than risk the caller's stack.
const size_t kBacktrackTextLimit = 2048;

#if defined(__GLIBCXX__)
const rc::syntax_option_type kSteppingMode = rc::__polynomial;
#else
const rc::syntax_option_type kSteppingMode = rc::syntax_option_type{};
#endif

struct StackOverflowRisk {};

// The decimal number at p (digits up to end), at most kCountCap; p moves
// past it; tooLarge when it exceeds int. The engine adds such digits up in
// a long without a check, so a count of 19 or more digits would overflow
// inside it.
const long long kCountCap = 0x80000000LL;

long long SkipNumber(const char*& p, const char* end, bool& tooLarge)
{
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (value < kCountCap)
            value = std::min(kCountCap, value * 10 + (*p - '0'));
    }
    tooLarge = value > 0x7FFFFFFF;
    return value;
}

#if defined(_GLIBCXX_REGEX_STATE_LIMIT)
const double kEngineMaxStates = _GLIBCXX_REGEX_STATE_LIMIT;
#else
const double kEngineMaxStates = 100000;
#endif
// Building the engine's 100000 states for one pattern takes about 0.1 s (a
// file's patterns, a firmware file's sensor_match, may be many); no pattern
// the driver meets needs more than a few hundred.
const double kEngineStateLimit = std::min(kEngineMaxStates, 20000.0);

// The error code for a pattern the engine cannot take, found before it
// works on it, or XJRegexError_None: a back-reference or repetition count
// beyond int, or repetitions that need more states than the engine allows
// (it would refuse them too, but only after building that many states, up
// to hundreds of millions of copies for one count). The states are counted
// low: one per character, class or back-reference, times the counts of the
// repetitions around it. Bracket expressions are one atom.
int OversizedCount(const char* p, const char* end, rc::syntax_option_type syntax)
{
    const bool ecma = (syntax & rc::ECMAScript) != rc::syntax_option_type{};
    const bool basic = (syntax & (rc::basic | rc::grep)) != rc::syntax_option_type{};
    struct Open {
        double sum;
    };
    std::vector<Open> groups;
    double sum = 0.0;   // states of the current group so far
    double last = 0.0;  // states of its last atom
    auto atom = [&](double states) {
        last = states;
        sum += states;
    };
    while (p < end) {
        const char c = *p++;
        if (c == '[') {
            if (p < end && *p == '^')
                ++p;
            if (!ecma && p < end && *p == ']')
                ++p;
            // Steps never run past end: an unclosed class ends the pattern.
            while (p < end && *p != ']') {
                if (ecma && *p == '\\') {
                    p = std::min(p + 2, end);
                } else if (*p == '[' && p + 1 < end && (p[1] == ':' || p[1] == '.' || p[1] == '=')) {
                    const char kind = p[1];
                    p += 2;
                    while (p + 1 < end && !(p[0] == kind && p[1] == ']'))
                        ++p;
                    p = std::min(p + 2, end);
                } else {
                    ++p;
                }
            }
            if (p < end)
                ++p;
            atom(1.0);
            continue;
        }
        bool brace = false;
        char special = 0;
        if (c == '\\') {
            if (p >= end)
                break;
            if (ecma && *p >= '1' && *p <= '9') {
                bool tooLarge = false;
                SkipNumber(p, end, tooLarge);
                if (tooLarge)
                    return XJRegexError_Backref;
                atom(1.0);
                continue;
            }
            if (basic && (*p == '{' || *p == '(' || *p == ')' || *p == '|'))
                special = *p;
            ++p;
        } else if (!basic && (c == '{' || c == '(' || c == ')' || c == '|' || c == '*' || c == '+' || c == '?')) {
            special = c;
        } else if (basic && c == '*') {
            special = c;
        }
        switch (special) {
        case '{':
            brace = true;
            break;
        case '(':
            groups.push_back({sum});
            sum = 0.0;
            last = 0.0;
            continue;
        case ')':
            if (!groups.empty()) {
                last = sum;
                sum += groups.back().sum;
                groups.pop_back();
            }
            continue;
        case '|':
            last = 0.0;
            continue;
        case '*':
        case '+':
        case '?':
            continue;
        default:
            atom(1.0);
            continue;
        }
        if (brace) {
            bool tooLarge = false;
            double reps = double(SkipNumber(p, end, tooLarge));
            if (tooLarge)
                return XJRegexError_BadBrace;
            if (p < end && *p == ',') {
                ++p;
                if (p < end && *p >= '0' && *p <= '9') {
                    reps = std::max(reps, double(SkipNumber(p, end, tooLarge)));
                    if (tooLarge)
                        return XJRegexError_BadBrace;
                }
            }
            if (reps > 1.0) {
                sum += last * (reps - 1.0);
                last *= reps;
            }
            double total = sum;
            for (const Open& g : groups)
                total += g.sum;
            if (total > kEngineStateLimit)
                return XJRegexError_Space;
        }
    }
    return XJRegexError_None;
}

// Runs f (which may throw) when its recursion is bounded.
template <class F>
void RunEngine(bool backtracking, size_t textLength, F& f)
{
    if (backtracking && textLength > kBacktrackTextLimit)
        throw StackOverflowRisk();
    f();
}

}  // namespace

const XJStringA* XJRegexMatch::GetGroups(int* count) const
{
    if (count)
        *count = static_cast<int>(m_Groups.size());
    return m_Groups.empty() ? nullptr : m_Groups.data();
}

struct XJRegex::Impl {
    bool collect = false;
    bool wholeMatch = true;
    bool groups = true;
    bool prefix = true;
    bool suffix = true;
    int mode = 1;
    std::vector<XJRegexMatch> results;
    std::unique_ptr<std::regex> expression;
    // Compiled for backtracking (the expression has a back-reference).
    bool backtracking = false;
    int lastError = XJRegexError_None;

    XJRegexMatch Build(const std::cmatch& m, const char* prefixStart, const char* end) const
    {
        XJRegexMatch r;
        if (wholeMatch)
            r.m_Match.Assign(m[0].first, static_cast<int>(m[0].length()));
        if (groups) {
            for (size_t i = 1; i < m.size(); ++i) {
                r.m_Groups.emplace_back();
                if (m[i].matched)
                    r.m_Groups.back().Assign(m[i].first, static_cast<int>(m[i].length()));
            }
        }
        if (prefix)
            r.m_Prefix.Assign(prefixStart, static_cast<int>(m[0].first - prefixStart));
        if (suffix)
            r.m_Suffix.Assign(m[0].second, static_cast<int>(end - m[0].second));
        return r;
    }

    void Collect(const char* begin, const char* end, rc::match_flag_type flags)
    {
        const std::regex& re = *expression;
        std::cmatch m;
        const char* start = begin;  // where the next search begins
        const char* prev = begin;   // end of the previous match: start of the next prefix
        bool lastEmpty = false;
        for (;;) {
            const rc::match_flag_type f = flags | (start != begin ? rc::match_prev_avail : rc::match_default);
            bool found;
            if (mode == 0) {
                found = std::regex_match(start, end, m, re, f);
            } else if (lastEmpty) {
                // After an empty match a non-empty one at the same place comes first,
                // else the search goes on one character further.
                found = std::regex_search(start, end, m, re, f | rc::match_not_null | rc::match_continuous);
                if (!found) {
                    if (start == end)
                        break;
                    ++start;
                    lastEmpty = false;
                    continue;
                }
            } else {
                found = std::regex_search(start, end, m, re, f);
            }
            if (!found)
                break;
            results.push_back(Build(m, prev, end));
            // A whole-text match leaves nothing behind it.
            if (mode == 0)
                break;
            prev = start = m[0].second;
            lastEmpty = m[0].first == m[0].second;
            if (lastEmpty && start == end)
                break;
        }
    }
};

XJRegex::XJRegex() : m_Impl(new Impl) {}

XJRegex::XJRegex(const XJStringA& pattern, int syntaxFlags) : m_Impl(new Impl)
{
    SetExpression(pattern, syntaxFlags);
}

XJRegex::~XJRegex() = default;

bool XJRegex::SetExpression(const XJStringA& pattern, int syntaxFlags)
{
    try {
        const rc::syntax_option_type syntax = ToSyntax(syntaxFlags);
        const int oversized = OversizedCount(pattern.c_str(), pattern.c_str() + pattern.GetLength(), syntax);
        if (oversized != XJRegexError_None) {
            m_Impl->lastError = oversized;
            return false;
        }
        std::unique_ptr<std::regex> re;
        bool backtracking = false;
        try {
            re.reset(new std::regex(pattern.c_str(), static_cast<size_t>(pattern.GetLength()), syntax | kSteppingMode));
        } catch (const std::regex_error&) {
            // Back-references exist only in the backtracking mode; other errors
            // come again from the second compilation.
            re.reset(new std::regex(pattern.c_str(), static_cast<size_t>(pattern.GetLength()), syntax));
            backtracking = true;
        }
        m_Impl->expression = std::move(re);
        m_Impl->backtracking = backtracking;
        return true;
    } catch (const std::regex_error& e) {
        m_Impl->lastError = ErrorCode(e.code());
    } catch (const std::bad_alloc&) {
        m_Impl->lastError = XJRegexError_Space;
    }
    return false;
}

void XJRegex::SetSearchMode(int mode)
{
    m_Impl->mode = mode == 0 ? 0 : 1;
}

void XJRegex::SetResultParts(bool collect, bool wholeMatch, bool groups, bool prefix, bool suffix)
{
    m_Impl->collect = collect;
    m_Impl->wholeMatch = wholeMatch;
    m_Impl->groups = groups;
    m_Impl->prefix = prefix;
    m_Impl->suffix = suffix;
}

bool XJRegex::Execute(const XJStringA& text, int matchFlags)
{
    Impl& d = *m_Impl;
    d.results.clear();
    if (!d.expression)
        return false;
    const char* begin = text.c_str();
    const char* end = begin + text.GetLength();
    const rc::match_flag_type flags = ToMatchFlags(matchFlags);
    bool found = false;
    auto run = [&] {
        if (!d.collect) {
            if (d.mode == 0)
                found = std::regex_match(begin, end, *d.expression, flags | rc::match_any);
            else
                found = std::regex_search(begin, end, *d.expression, flags | rc::match_any);
            return;
        }
        d.Collect(begin, end, flags);
    };
    try {
        RunEngine(d.backtracking, static_cast<size_t>(text.GetLength()), run);
    } catch (const std::regex_error& e) {
        d.lastError = ErrorCode(e.code());
    } catch (const std::bad_alloc&) {
        d.lastError = XJRegexError_Space;
    } catch (const StackOverflowRisk&) {
        d.lastError = XJRegexError_Stack;
    }
    return d.collect ? !d.results.empty() : found;
}

const XJRegexMatch* XJRegex::GetMatches(int* count) const
{
    if (count)
        *count = static_cast<int>(m_Impl->results.size());
    return m_Impl->results.empty() ? nullptr : m_Impl->results.data();
}

bool XJRegex::Replace(XJStringA& out, const XJStringA& text, const XJStringA& replacement, int matchFlags)
{
    if (!m_Impl->expression)
        return false;
    std::string result;
    auto run = [&] {
        result = std::regex_replace(
            std::string(text.c_str(), static_cast<size_t>(text.GetLength())), *m_Impl->expression,
            std::string(replacement.c_str(), static_cast<size_t>(replacement.GetLength())), ToMatchFlags(matchFlags));
    };
    try {
        RunEngine(m_Impl->backtracking, static_cast<size_t>(text.GetLength()), run);
        out.Assign(result.data(), static_cast<int>(result.size()));
        return true;
    } catch (const std::regex_error& e) {
        m_Impl->lastError = ErrorCode(e.code());
    } catch (const std::bad_alloc&) {
        m_Impl->lastError = XJRegexError_Space;
    } catch (const StackOverflowRisk&) {
        m_Impl->lastError = XJRegexError_Stack;
    }
    return false;
}

bool XJRegex::GetLastError(int* code)
{
    if (m_Impl->lastError == XJRegexError_None)
        return false;
    if (code)
        *code = m_Impl->lastError;
    m_Impl->lastError = XJRegexError_None;
    return true;
}

bool RegexSearch(const XJStringA& text, const XJStringA& pattern, int matchFlags)
{
    XJRegex re;
    if (!re.SetExpression(pattern, XJRegex_ECMAScript))
        return false;
    re.SetSearchMode(1);
    return re.Execute(text, matchFlags);
}

bool RegexMatch(const XJStringA& text, const XJStringA& pattern, int matchFlags)
{
    XJRegex re;
    if (!re.SetExpression(pattern, XJRegex_ECMAScript))
        return false;
    re.SetSearchMode(0);
    return re.Execute(text, matchFlags);
}

bool RegexReplace(XJStringA& out, const XJStringA& text, const XJStringA& pattern, const XJStringA& replacement,
                  int matchFlags)
{
    XJRegex re;
    if (!re.SetExpression(pattern, XJRegex_ECMAScript))
        return false;
    return re.Replace(out, text, replacement, matchFlags);
}
