#include "Base/XJTimePattern.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "Base/XJFormat.h"

namespace {

struct TokenInfo {
    const char* text;
    int length;
    int rank;  // fineness: 1 microseconds .. 9 years, 10 no unit
    int32 unit;
};

// Tried in this order: a longer token stands before the shorter ones sharing its start.
const TokenInfo kTokens[XJTime_TokenCount] = {
    {"%MonDe", 6, 8, XJTimeUnit_Month},  {"%MonEn", 6, 8, XJTimeUnit_Month},    {"%MonFr", 6, 8, XJTimeUnit_Month},
    {"%dayDe", 6, 6, XJTimeUnit_Day},    {"%dayEn", 6, 6, XJTimeUnit_Day},      {"%dayFr", 6, 6, XJTimeUnit_Day},
    {"%yyyy", 5, 9, XJTimeUnit_Year},    {"%MDe", 4, 8, XJTimeUnit_Month},      {"%MEn", 4, 8, XJTimeUnit_Month},
    {"%MFr", 4, 8, XJTimeUnit_Month},    {"%dDe", 4, 6, XJTimeUnit_Day},        {"%dEn", 4, 6, XJTimeUnit_Day},
    {"%dFr", 4, 6, XJTimeUnit_Day},      {"%DoW", 4, 6, XJTimeUnit_Day},        {"%DoY", 4, 6, XJTimeUnit_DayOfYear},
    {"%WoY", 4, 7, XJTimeUnit_Week},     {"%HH", 3, 5, XJTimeUnit_Hour12},      {"%hh", 3, 5, XJTimeUnit_Hour24},
    {"%mm", 3, 4, XJTimeUnit_Minute},    {"%ss", 3, 3, XJTimeUnit_Second},      {"%Ms", 3, 2, XJTimeUnit_Millisecond},
    {"%aMs", 4, 2, XJTimeUnit_Relative}, {"%Us", 3, 1, XJTimeUnit_Microsecond}, {"%aUs", 4, 1, XJTimeUnit_Relative},
    {"%dd", 3, 6, XJTimeUnit_Day},       {"%MM", 3, 8, XJTimeUnit_Month},       {"%yy", 3, 9, XJTimeUnit_Year},
    {"%PP", 3, 10, XJTimeUnit_None},     {"%H", 2, 5, XJTimeUnit_Hour12},       {"%h", 2, 5, XJTimeUnit_Hour24},
    {"%ah", 3, 5, XJTimeUnit_Relative},  {"%m", 2, 4, XJTimeUnit_Minute},       {"%am", 3, 4, XJTimeUnit_Relative},
    {"%s", 2, 3, XJTimeUnit_Second},     {"%as", 3, 3, XJTimeUnit_Relative},    {"%d", 2, 6, XJTimeUnit_Day},
    {"%ad", 3, 6, XJTimeUnit_Relative},  {"%M", 2, 8, XJTimeUnit_Month},        {"%isoWoY", 7, 7, XJTimeUnit_Week},
    {"%%", 2, 10, XJTimeUnit_None},
};

const int kLiteralRank = 10;

// Names are UTF-8; abbreviations are three characters.
const char* const kMonthsEn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthsDe[12] = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
const char* const kMonthsFr[12] = {"Janvier",
                                   "F\xC3\xA9vrier",
                                   "Mars",
                                   "Avril",
                                   "Mai",
                                   "Juin",
                                   "Juillet",
                                   "Ao\xC3\xBBt",
                                   "Septembre",
                                   "Octobre",
                                   "Novembre",
                                   "D\xC3\xA9"
                                   "cembre"};
const char* const kMonAbbrEn[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonAbbrDe[12] = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                    "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
const char* const kMonAbbrFr[12] = {"Jan",
                                    "F\xC3\xA9v",
                                    "Mar",
                                    "Avr",
                                    "Mai",
                                    "Jun",
                                    "Jui",
                                    "Ao\xC3\xBB",
                                    "Sep",
                                    "Oct",
                                    "Nov",
                                    "D\xC3\xA9"
                                    "c"};
const char* const kDaysEn[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDaysDe[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kDaysFr[7] = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
const char* const kDayAbbrEn[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayAbbrDe[7] = {"Son", "Mon", "Die", "Mit", "Don", "Fre", "Sam"};
const char* const kDayAbbrFr[7] = {"Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam"};

struct BrokenDownTime {
    std::tm tm;
    double fraction;  // of the second, 0 <= f < 1
    double relative;  // time - reference in ms
};

bool BreakDownSeconds(double ms, std::tm& tm, double& fraction)
{
    if (!std::isfinite(ms))
        return false;
    const double seconds = ms / 1000.0;
    const double whole = std::trunc(seconds);
    // Times before 1970 are refused, as is anything time_t cannot hold.
    if (whole < 0 || whole > 253402300799.0)  // 9999-12-31 23:59:59 UTC
        return false;
    fraction = seconds - whole;
    if (fraction < 0)
        fraction = 0;
    const std::time_t t = static_cast<std::time_t>(whole);
    if (!localtime_r(&t, &tm))
        return false;
    tm.tm_isdst = -1;
    return true;
}

bool BreakDown(const double& time, const double& reference, BrokenDownTime& out)
{
    out.relative = time - reference;
    if (reference == 0)
        return BreakDownSeconds(time, out.tm, out.fraction);
    // Elapsed time shown as a clock that started at the reference day's midnight.
    std::tm ref;
    double unused;
    if (!BreakDownSeconds(reference, ref, unused))
        return false;
    ref.tm_sec = 0;
    ref.tm_min = 0;
    ref.tm_hour = 0;
    const std::time_t midnight = std::mktime(&ref);
    if (midnight == static_cast<std::time_t>(-1) || static_cast<double>(midnight) * 1000.0 <= 0)
        return false;
    return BreakDownSeconds(time - reference + static_cast<double>(midnight) * 1000.0, out.tm, out.fraction);
}

// Kind of the token at p (which points at a '%'), -1 when none matches.
int MatchToken(const char* p)
{
    for (int k = 0; k < XJTime_TokenCount; ++k) {
        // The second character rules out most entries before a full compare.
        if (p[1] == kTokens[k].text[1] && std::strncmp(p, kTokens[k].text, kTokens[k].length) == 0)
            return k;
    }
    return -1;
}

// Calls onSegment(literal, literalLength, kind) for each token and for the text behind
// the last one (kind -1, only when not empty). Literal runs are spans of the pattern.
template <class F>
void ScanPattern(const char* pattern, F onSegment)
{
    if (!pattern)
        return;
    const char* literal = pattern;
    const char* p = pattern;
    while (*p) {
        if (*p == '%') {
            const int kind = MatchToken(p);
            if (kind >= 0) {
                onSegment(literal, static_cast<int>(p - literal), kind);
                p += kTokens[kind].length;
                literal = p;
                continue;
            }
        }
        ++p;
    }
    if (p > literal)
        onSegment(literal, static_cast<int>(p - literal), -1);
}

int CopyText(char* out, const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    std::memcpy(out, text, n + 1);
    return n;
}

int RelativeText(char* out, double value)
{
    return DoubleToText(value, out, XJDoubleText_Fixed, false, nullptr, 1, 0);
}

int Hour12(int hour)
{
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

int Strftime(char* out, const char* format, const std::tm& tm)
{
    const size_t n = std::strftime(out, 512, format, &tm);
    out[n] = 0;
    return static_cast<int>(n);
}

// Expansion of one token into scratch (512 bytes); returns its length.
int ExpandToken(int kind, const BrokenDownTime& b, char* s)
{
    const std::tm& tm = b.tm;
    const int mon = std::min(std::max(tm.tm_mon, 0), 11);
    const int wday = std::min(std::max(tm.tm_wday, 0), 6);
    switch (kind) {
    case XJTime_MonDe:
        return CopyText(s, kMonthsDe[mon]);
    case XJTime_MonEn:
        return CopyText(s, kMonthsEn[mon]);
    case XJTime_MonFr:
        return CopyText(s, kMonthsFr[mon]);
    case XJTime_dayDe:
        return CopyText(s, kDaysDe[wday]);
    case XJTime_dayEn:
        return CopyText(s, kDaysEn[wday]);
    case XJTime_dayFr:
        return CopyText(s, kDaysFr[wday]);
    case XJTime_yyyy:
        return AppendPaddedInt(s, tm.tm_year + 1900, 4, '0');
    case XJTime_MDe:
        return CopyText(s, kMonAbbrDe[mon]);
    case XJTime_MEn:
        return CopyText(s, kMonAbbrEn[mon]);
    case XJTime_MFr:
        return CopyText(s, kMonAbbrFr[mon]);
    case XJTime_dDe:
        return CopyText(s, kDayAbbrDe[wday]);
    case XJTime_dEn:
        return CopyText(s, kDayAbbrEn[wday]);
    case XJTime_dFr:
        return CopyText(s, kDayAbbrFr[wday]);
    case XJTime_DoW:
        return AppendPaddedInt(s, tm.tm_wday, 1, '0');
    case XJTime_DoY:
        return AppendPaddedInt(s, tm.tm_yday, 1, '0');
    case XJTime_WoY:
        return Strftime(s, "%U", tm);
    case XJTime_HH:
        return AppendPaddedInt(s, Hour12(tm.tm_hour), 2, '0');
    case XJTime_hh:
        return AppendPaddedInt(s, tm.tm_hour, 2, '0');
    case XJTime_mm:
        return AppendPaddedInt(s, tm.tm_min, 2, '0');
    case XJTime_ss:
        return AppendPaddedInt(s, tm.tm_sec, 2, '0');
    case XJTime_Ms: {
        int ms = static_cast<int>(std::floor(b.fraction * 1000.0 + 0.5));
        return AppendPaddedInt(s, std::min(ms, 999), 3, '0');
    }
    case XJTime_aMs:
        return RelativeText(s, b.relative);
    case XJTime_Us: {
        int us = static_cast<int>(std::floor(b.fraction * 1000000.0 + 0.5));
        return AppendPaddedInt(s, std::min(us, 999999), 6, '0');
    }
    case XJTime_aUs:
        return RelativeText(s, b.relative * 1000.0);
    case XJTime_dd:
        return AppendPaddedInt(s, tm.tm_mday, 2, '0');
    case XJTime_MM:
        return AppendPaddedInt(s, tm.tm_mon + 1, 2, '0');
    case XJTime_yy:
        return AppendPaddedInt(s, (tm.tm_year + 1900) % 100, 2, '0');
    // The "C" locale's designator, whatever locale the process runs in.
    case XJTime_PP:
        return CopyText(s, tm.tm_hour < 12 ? "AM" : "PM");
    case XJTime_H:
        return AppendPaddedInt(s, Hour12(tm.tm_hour), 1, '0');
    case XJTime_h:
        return AppendPaddedInt(s, tm.tm_hour, 1, '0');
    case XJTime_ah:
        return RelativeText(s, std::floor(b.relative / 1000.0 / 3600.0));
    case XJTime_m:
        return AppendPaddedInt(s, tm.tm_min, 1, '0');
    case XJTime_am:
        return RelativeText(s, std::floor(b.relative / 1000.0 / 60.0));
    case XJTime_s:
        return AppendPaddedInt(s, tm.tm_sec, 1, '0');
    case XJTime_as:
        return RelativeText(s, std::floor(b.relative / 1000.0));
    case XJTime_d:
        return AppendPaddedInt(s, tm.tm_mday, 1, '0');
    case XJTime_ad:
        return RelativeText(s, std::floor(b.relative / 1000.0 / 3600.0 / 24.0));
    case XJTime_M:
        return AppendPaddedInt(s, tm.tm_mon + 1, 1, '0');
    case XJTime_isoWoY:
        return Strftime(s, "%V", tm);
    case XJTime_Percent:
        return CopyText(s, "%");
    default:
        break;
    }
    s[0] = 0;
    return 0;
}

// Collects text into a caller buffer, cutting at its end but counting what the whole needs.
class Writer {
public:
    Writer(char* buffer, int size) : m_Buffer(buffer), m_Size(size) {}
    void Append(const char* text, int n)
    {
        const int room = m_Size - 1 - m_Length;
        const int copy = std::min(std::max(room, 0), n);
        if (copy > 0)
            std::memcpy(m_Buffer + m_Length, text, copy);
        m_Length += copy;
        m_Needed += n;
        m_Buffer[m_Length] = 0;
    }
    void AppendToken(int kind, const BrokenDownTime& b)
    {
        char scratch[512];
        Append(scratch, ExpandToken(kind, b, scratch));
    }
    int Length() const { return m_Length; }
    int Needed() const { return m_Needed; }

private:
    char* m_Buffer;
    int m_Size;
    int m_Length = 0;
    int m_Needed = 0;
};

template <class Expand>
int ExpandIntoBuffer(char* buffer, int size, Expand expand)
{
    Writer writer(buffer, size);
    expand(writer);
    return writer.Length();
}

// Expands into out; false when the result is empty.
template <class Expand>
bool ExpandIntoString(XJStringA& out, Expand expand)
{
    char local[256];
    Writer writer(local, sizeof local);
    expand(writer);
    if (writer.Needed() < static_cast<int>(sizeof local) - 1) {
        if (writer.Length() == 0)
            return false;
        out.Assign(local, writer.Length());
        return true;
    }
    std::vector<char> big(static_cast<size_t>(writer.Needed()) + 1);
    Writer second(big.data(), static_cast<int>(big.size()));
    expand(second);
    out.Assign(big.data(), second.Length());
    return second.Length() > 0;
}

auto PatternExpander(const char* pattern, const BrokenDownTime& b)
{
    return [pattern, &b](Writer& w) {
        ScanPattern(pattern, [&](const char* literal, int n, int kind) {
            w.Append(literal, n);
            if (kind >= 0)
                w.AppendToken(kind, b);
        });
    };
}

auto TokenExpander(const std::vector<XJTimePattern::Token>& tokens, const BrokenDownTime& b)
{
    return [&tokens, &b](Writer& w) {
        for (const XJTimePattern::Token& t : tokens) {
            w.Append(t.literal.c_str(), t.literal.GetLength());
            if (t.kind >= 0)
                w.AppendToken(t.kind, b);
        }
    };
}

}  // namespace

XJStringA& FormatDateTime(XJStringA& out, const char* pattern, const double& time, const double& reference)
{
    BrokenDownTime b;
    if (!BreakDown(time, reference, b) || !ExpandIntoString(out, PatternExpander(pattern, b)))
        out = pattern;
    return out;
}

int FormatDateTimeToBuffer(char* buffer, int size, const char* pattern, const double& time, const double& reference)
{
    if (!buffer || size <= 0)
        return 0;
    BrokenDownTime b;
    if (!BreakDown(time, reference, b))
        return 0;
    return ExpandIntoBuffer(buffer, size, PatternExpander(pattern, b));
}

XJTimePattern::XJTimePattern(const char* pattern)
{
    SetPattern(pattern);
}

void XJTimePattern::SetPattern(const char* pattern)
{
    if (m_Pattern.Compare(pattern) == 0)
        return;
    m_Pattern = pattern;
    m_Tokens.clear();
    ScanPattern(pattern, [this](const char* literal, int n, int kind) {
        Token t;
        t.literal.Assign(literal, n);
        t.kind = kind;
        m_Tokens.push_back(std::move(t));
    });
}

XJStringA& XJTimePattern::Format(XJStringA& out, const double& time, const double& reference) const
{
    BrokenDownTime b;
    if (!BreakDown(time, reference, b) || !ExpandIntoString(out, TokenExpander(m_Tokens, b)))
        out = m_Pattern;
    return out;
}

int XJTimePattern::Format(char* buffer, int size, const double& time, const double& reference) const
{
    if (!buffer || size <= 0)
        return 0;
    BrokenDownTime b;
    if (!BreakDown(time, reference, b)) {
        buffer[0] = 0;
        return 0;
    }
    return ExpandIntoBuffer(buffer, size, TokenExpander(m_Tokens, b));
}

void XJTimePattern::Format(const double& time, const double& reference, XJStringA& out) const
{
    BrokenDownTime b;
    if (!BreakDown(time, reference, b) || !ExpandIntoString(out, TokenExpander(m_Tokens, b)))
        out.Empty();
}

static int TokenRank(int32 kind)
{
    return kind >= 0 && kind < XJTime_TokenCount ? kTokens[kind].rank : kLiteralRank;
}

int XJTimePattern::GetUnitKinds(std::vector<int32>& kinds) const
{
    std::vector<int32> order;
    order.reserve(m_Tokens.size());
    for (const Token& t : m_Tokens)
        order.push_back(t.kind);
    std::stable_sort(order.begin(), order.end(), [](int32 a, int32 b) { return TokenRank(a) < TokenRank(b); });
    kinds.clear();
    for (int32 kind : order)
        kinds.push_back(kind >= 0 && kind < XJTime_TokenCount ? kTokens[kind].unit : XJTimeUnit_None);
    return static_cast<int>(kinds.size());
}

double XJTimePattern::GetTimeIntoUnit(const double& time, const double& reference) const
{
    int rank = kLiteralRank;
    for (const Token& t : m_Tokens)
        rank = std::min(rank, TokenRank(t.kind));
    if (rank == kLiteralRank)
        return time - reference;
    BrokenDownTime b;
    if (!BreakDown(time, reference, b))
        return 0;
    const double ms = b.fraction * 1000.0;
    const double inMinute = b.tm.tm_sec * 1000.0 + ms;
    const double inHour = inMinute + b.tm.tm_min * 60000.0;
    const double inDay = inHour + b.tm.tm_hour * 3600000.0;
    switch (rank) {
    case 1:
    case 2:
        return 0;
    case 3:
        return ms;
    case 4:
        return inMinute;
    case 5:
        return inHour;
    case 6:
        return inDay;
    case 7:
        return inDay + b.tm.tm_wday * 86400000.0;
    case 8:
        return inDay + (b.tm.tm_mday - 1) * 86400000.0;
    case 9:
        return inDay + b.tm.tm_yday * 86400000.0;
    default:
        break;
    }
    return time - reference;
}
