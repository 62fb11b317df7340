#include "Base/XJStringFormat.h"

#include "Base/XJCodePage.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <sys/types.h>
#include <type_traits>

namespace XJFormat {

namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The host program may set a user locale; the driver's texts keep "." etc.
class CLocaleScope {
public:
    CLocaleScope() : m_Old(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CLocaleScope()
    {
        if (m_Old)
            uselocale(m_Old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_Old;
};

// va_list wrapped so it can be handed on by reference.
struct VaList {
    va_list ap;
};

enum class Len { None, hh, h, l, ll, L, j, z, t, I32, I64, I, w };

enum Flag : unsigned {
    kMinus = 1,
    kPlus = 2,
    kSpace = 4,
    kHash = 8,
    kZero = 16,
};

struct Spec {
    unsigned flags = 0;
    int width = -1;
    bool widthStar = false;
    int prec = -1;
    bool precStar = false;
    Len len = Len::None;
    char conv = 0;
};

enum class Kind { Invalid, Percent, Int, UInt, Double, LongDouble, Ptr, NStr, WStr, NChar, WChar };

struct Arg {
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    long double ld = 0;
    const void* p = nullptr;
};

template <typename Ch>
bool IsDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

// Parses the part of a conversion after '%'. Returns the position behind
// the conversion character, or null for a malformed conversion.
template <typename Ch>
const Ch* ParseSpec(const Ch* p, Spec& s)
{
    for (;; ++p) {
        if (*p == '-')
            s.flags |= kMinus;
        else if (*p == '+')
            s.flags |= kPlus;
        else if (*p == ' ')
            s.flags |= kSpace;
        else if (*p == '#')
            s.flags |= kHash;
        else if (*p == '0')
            s.flags |= kZero;
        else
            break;
    }
    if (*p == '*') {
        s.widthStar = true;
        ++p;
    } else if (IsDigit(*p)) {
        long long w = 0;
        while (IsDigit(*p)) {
            w = w * 10 + (*p - '0');
            if (w > INT_MAX)
                return nullptr;
            ++p;
        }
        s.width = static_cast<int>(w);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            s.precStar = true;
            ++p;
        } else {
            long long pr = 0;
            while (IsDigit(*p)) {
                pr = pr * 10 + (*p - '0');
                if (pr > INT_MAX)
                    return nullptr;
                ++p;
            }
            s.prec = static_cast<int>(pr);
        }
    }
    switch (*p) {
    case 'h':
        ++p;
        if (*p == 'h') {
            s.len = Len::hh;
            ++p;
        } else {
            s.len = Len::h;
        }
        break;
    case 'l':
        ++p;
        if (*p == 'l') {
            s.len = Len::ll;
            ++p;
        } else {
            s.len = Len::l;
        }
        break;
    case 'L':
        s.len = Len::L;
        ++p;
        break;
    case 'j':
        s.len = Len::j;
        ++p;
        break;
    case 'z':
        s.len = Len::z;
        ++p;
        break;
    case 't':
        s.len = Len::t;
        ++p;
        break;
    case 'w':
        s.len = Len::w;
        ++p;
        break;
    case 'I':
        ++p;
        if (p[0] == '6' && p[1] == '4') {
            s.len = Len::I64;
            p += 2;
        } else if (p[0] == '3' && p[1] == '2') {
            s.len = Len::I32;
            p += 2;
        } else {
            s.len = Len::I;
        }
        break;
    default:
        break;
    }
    unsigned int c = static_cast<typename std::make_unsigned<Ch>::type>(*p);
    if (c == 0 || c > 127)
        return nullptr;
    s.conv = static_cast<char>(c);
    return p + 1;
}

bool IsIntLen(Len l)
{
    return l != Len::L && l != Len::w;
}

// What a conversion reads, for narrow (wideOut false) or wide formats.
Kind KindOf(const Spec& s, bool wideOut)
{
    switch (s.conv) {
    case '%':
        return Kind::Percent;
    case 'd':
    case 'i':
        return IsIntLen(s.len) ? Kind::Int : Kind::Invalid;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return IsIntLen(s.len) ? Kind::UInt : Kind::Invalid;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (s.len == Len::None || s.len == Len::l)
            return Kind::Double;
        return s.len == Len::L ? Kind::LongDouble : Kind::Invalid;
    case 'p':
        return s.len == Len::None ? Kind::Ptr : Kind::Invalid;
    case 'c':
        if (s.len == Len::h)
            return Kind::NChar;
        if (s.len == Len::l || s.len == Len::w)
            return Kind::WChar;
        if (s.len == Len::None)
            return wideOut ? Kind::WChar : Kind::NChar;
        return Kind::Invalid;
    case 'C':
        if (s.len == Len::h)
            return Kind::NChar;
        if (s.len == Len::l || s.len == Len::w)
            return Kind::WChar;
        if (s.len == Len::None)
            return wideOut ? Kind::NChar : Kind::WChar;
        return Kind::Invalid;
    case 's':
        if (s.len == Len::h)
            return Kind::NStr;
        if (s.len == Len::l || s.len == Len::w)
            return Kind::WStr;
        if (s.len == Len::None)
            return wideOut ? Kind::WStr : Kind::NStr;
        return Kind::Invalid;
    case 'S':
        if (s.len == Len::h)
            return Kind::NStr;
        if (s.len == Len::l || s.len == Len::w)
            return Kind::WStr;
        if (s.len == Len::None)
            return wideOut ? Kind::NStr : Kind::WStr;
        return Kind::Invalid;
    default:
        return Kind::Invalid;  // "%n" included: it would write through an argument
    }
}

// True when vsnprintf reads the conversion exactly as the Windows runtime does.
bool IsStandard(const Spec& s, Kind k)
{
    if (s.len == Len::I || s.len == Len::I32 || s.len == Len::I64 || s.len == Len::w)
        return false;
    switch (k) {
    case Kind::Percent:
        return s.flags == 0 && s.width < 0 && !s.widthStar && s.prec < 0 && !s.precStar;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Double:
    case Kind::LongDouble:
        return true;
    case Kind::NStr:
    case Kind::NChar:
        return s.len == Len::None && (s.conv == 's' || s.conv == 'c');
    default:
        return false;
    }
}

Arg ReadArg(Kind k, Len len, VaList& va)
{
    Arg a;
    switch (k) {
    case Kind::Int:
        switch (len) {
        case Len::hh:
            a.i = static_cast<signed char>(va_arg(va.ap, int));
            break;
        case Len::h:
            a.i = static_cast<short>(va_arg(va.ap, int));
            break;
        case Len::l:
            a.i = va_arg(va.ap, long);
            break;
        case Len::ll:
        case Len::I64:
            a.i = va_arg(va.ap, long long);
            break;
        case Len::j:
            a.i = va_arg(va.ap, intmax_t);
            break;
        case Len::z:
        case Len::I:
            a.i = va_arg(va.ap, ssize_t);
            break;
        case Len::t:
            a.i = va_arg(va.ap, ptrdiff_t);
            break;
        default:
            a.i = va_arg(va.ap, int);
            break;
        }
        break;
    case Kind::UInt:
        switch (len) {
        case Len::hh:
            a.u = static_cast<unsigned char>(va_arg(va.ap, unsigned));
            break;
        case Len::h:
            a.u = static_cast<unsigned short>(va_arg(va.ap, unsigned));
            break;
        case Len::l:
            a.u = va_arg(va.ap, unsigned long);
            break;
        case Len::ll:
        case Len::I64:
            a.u = va_arg(va.ap, unsigned long long);
            break;
        case Len::j:
            a.u = va_arg(va.ap, uintmax_t);
            break;
        case Len::z:
        case Len::I:
            a.u = va_arg(va.ap, size_t);
            break;
        case Len::t:
            a.u = static_cast<unsigned long long>(va_arg(va.ap, ptrdiff_t));
            break;
        default:
            a.u = va_arg(va.ap, unsigned);
            break;
        }
        break;
    case Kind::Double:
        a.d = va_arg(va.ap, double);
        break;
    case Kind::LongDouble:
        a.ld = va_arg(va.ap, long double);
        break;
    case Kind::Ptr:
    case Kind::NStr:
    case Kind::WStr:
        a.p = va_arg(va.ap, const void*);
        break;
    case Kind::NChar:
    case Kind::WChar:
        a.i = va_arg(va.ap, int);
        break;
    default:
        break;
    }
    return a;
}

// Output into a caller's buffer with vsnprintf's truncation.
template <typename Ch>
class BufSink {
public:
    BufSink(Ch* buf, size_t count) : m_Buf(buf), m_Count(count) {}
    void Put(const Ch* p, size_t n)
    {
        if (m_Total + 1 < m_Count) {
            size_t room = m_Count - 1 - m_Total;
            std::memcpy(m_Buf + m_Total, p, (n < room ? n : room) * sizeof(Ch));
        }
        m_Total += n;
    }
    void Fill(Ch c, size_t n)
    {
        for (size_t i = 0; i < n && m_Total + i + 1 < m_Count; ++i)
            m_Buf[m_Total + i] = c;
        m_Total += n;
    }
    void Finish()
    {
        if (m_Count > 0)
            m_Buf[m_Total < m_Count - 1 ? m_Total : m_Count - 1] = 0;
    }
    size_t Total() const { return m_Total; }

private:
    Ch* m_Buf;
    size_t m_Count;
    size_t m_Total = 0;
};

template <typename Ch>
class StrSink {
public:
    explicit StrSink(std::basic_string<Ch>& out) : m_Out(out) {}
    void Put(const Ch* p, size_t n) { m_Out.append(p, n); }
    void Fill(Ch c, size_t n) { m_Out.append(n, c); }
    void Finish() {}
    size_t Total() const { return m_Out.size(); }

private:
    std::basic_string<Ch>& m_Out;
};

// Writes text padded to the width (right-justified unless '-').
template <typename Sink, typename Ch>
void PutPadded(Sink& out, const Spec& s, const Ch* p, size_t n)
{
    size_t w = s.width > 0 ? static_cast<size_t>(s.width) : 0;
    size_t pad = w > n ? w - n : 0;
    if (!(s.flags & kMinus))
        out.Fill(Ch(' '), pad);
    out.Put(p, n);
    if (s.flags & kMinus)
        out.Fill(Ch(' '), pad);
}

// Formats one number conversion with snprintf into narrow text.
std::string FormatNumber(const Spec& s, Kind k, const Arg& a)
{
    char f[48];
    int n = 0;
    f[n++] = '%';
    if (s.flags & kMinus)
        f[n++] = '-';
    if (s.flags & kPlus)
        f[n++] = '+';
    if (s.flags & kSpace)
        f[n++] = ' ';
    if (s.flags & kHash)
        f[n++] = '#';
    if (s.flags & kZero)
        f[n++] = '0';
    if (s.width >= 0)
        n += std::snprintf(f + n, sizeof f - n, "%d", s.width);
    if (s.prec >= 0)
        n += std::snprintf(f + n, sizeof f - n, ".%d", s.prec);
    if (k == Kind::Int || k == Kind::UInt) {
        f[n++] = 'l';
        f[n++] = 'l';
    } else if (k == Kind::LongDouble) {
        f[n++] = 'L';
    }
    f[n++] = s.conv;
    f[n] = 0;

    char local[128];
    int r;
    switch (k) {
    case Kind::Int:
        r = std::snprintf(local, sizeof local, f, a.i);
        break;
    case Kind::UInt:
        r = std::snprintf(local, sizeof local, f, a.u);
        break;
    case Kind::Double:
        r = std::snprintf(local, sizeof local, f, a.d);
        break;
    default:
        r = std::snprintf(local, sizeof local, f, a.ld);
        break;
    }
    if (r < 0)
        return std::string();
    if (static_cast<size_t>(r) < sizeof local)
        return std::string(local, static_cast<size_t>(r));
    std::string big(static_cast<size_t>(r) + 1, '\0');
    switch (k) {
    case Kind::Int:
        std::snprintf(&big[0], big.size(), f, a.i);
        break;
    case Kind::UInt:
        std::snprintf(&big[0], big.size(), f, a.u);
        break;
    case Kind::Double:
        std::snprintf(&big[0], big.size(), f, a.d);
        break;
    default:
        std::snprintf(&big[0], big.size(), f, a.ld);
        break;
    }
    big.resize(static_cast<size_t>(r));
    return big;
}

// Cuts UTF-8 text to at most max bytes without splitting a character.
size_t Utf8Cut(const char* p, size_t n, size_t max)
{
    if (n <= max)
        return n;
    size_t k = max;
    while (k > 0 && (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80)
        --k;
    return k;
}

template <typename Sink>
void FormatOneNarrow(Sink& out, const Spec& s, Kind k, const Arg& a)
{
    switch (k) {
    case Kind::Percent:
        out.Put("%", 1);
        break;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Double:
    case Kind::LongDouble: {
        std::string t = FormatNumber(s, k, a);
        out.Put(t.data(), t.size());
        break;
    }
    case Kind::Ptr: {
        char t[32];
        int n =
            std::snprintf(t, sizeof t, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
        PutPadded(out, s, t, static_cast<size_t>(n));
        break;
    }
    case Kind::NStr: {
        const char* p = a.p ? static_cast<const char*>(a.p) : "(null)";
        size_t n = s.prec >= 0 ? strnlen(p, static_cast<size_t>(s.prec)) : std::strlen(p);
        PutPadded(out, s, p, n);
        break;
    }
    case Kind::WStr: {
        std::string t =
            a.p ? XJCodePage::FromUtf16(static_cast<const XJWChar*>(a.p), -1, CP_ACP) : std::string("(null)");
        size_t n = s.prec >= 0 ? Utf8Cut(t.data(), t.size(), static_cast<size_t>(s.prec)) : t.size();
        PutPadded(out, s, t.data(), n);
        break;
    }
    case Kind::NChar: {
        char c = static_cast<char>(a.i);
        PutPadded(out, s, &c, 1);
        break;
    }
    case Kind::WChar: {
        std::string t;
        XJCodePage::AppendUtf8(t, static_cast<char16_t>(a.i));
        PutPadded(out, s, t.data(), t.size());
        break;
    }
    default:
        break;
    }
}

template <typename Sink>
void FormatOneWide(Sink& out, const Spec& s, Kind k, const Arg& a)
{
    std::u16string t;
    switch (k) {
    case Kind::Percent:
        t = u"%";
        out.Put(t.data(), t.size());
        return;
    case Kind::Int:
    case Kind::UInt:
    case Kind::Double:
    case Kind::LongDouble: {
        std::string n = FormatNumber(s, k, a);
        t.assign(n.begin(), n.end());  // ASCII only
        out.Put(t.data(), t.size());
        return;
    }
    case Kind::Ptr: {
        char b[32];
        int n =
            std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p)));
        t.assign(b, b + n);
        break;
    }
    case Kind::NStr:
        t = a.p ? XJCodePage::ToUtf16(static_cast<const char*>(a.p), -1, CP_ACP) : std::u16string(u"(null)");
        if (s.prec >= 0 && t.size() > static_cast<size_t>(s.prec))
            t.resize(static_cast<size_t>(s.prec));
        break;
    case Kind::WStr: {
        if (!a.p) {
            t = u"(null)";
        } else {
            const XJWChar* p = static_cast<const XJWChar*>(a.p);
            size_t n = 0;
            while (p[n] && (s.prec < 0 || n < static_cast<size_t>(s.prec)))
                ++n;
            PutPadded(out, s, p, n);
            return;
        }
        if (s.prec >= 0 && t.size() > static_cast<size_t>(s.prec))
            t.resize(static_cast<size_t>(s.prec));
        break;
    }
    case Kind::NChar: {
        unsigned char c = static_cast<unsigned char>(a.i);
        t.assign(1, c < 0x80 ? c : XJCodePage::Cp1252ToUnicode(c));
        break;
    }
    case Kind::WChar:
        t.assign(1, static_cast<char16_t>(a.i));
        break;
    default:
        return;
    }
    PutPadded(out, s, t.data(), t.size());
}

template <typename Sink, typename Ch>
void FormatOne(Sink& out, const Spec& s, Kind k, const Arg& a);

template <>
void FormatOne<BufSink<char>, char>(BufSink<char>& out, const Spec& s, Kind k, const Arg& a)
{
    FormatOneNarrow(out, s, k, a);
}
template <>
void FormatOne<StrSink<char>, char>(StrSink<char>& out, const Spec& s, Kind k, const Arg& a)
{
    FormatOneNarrow(out, s, k, a);
}
template <>
void FormatOne<BufSink<XJWChar>, XJWChar>(BufSink<XJWChar>& out, const Spec& s, Kind k, const Arg& a)
{
    FormatOneWide(out, s, k, a);
}
template <>
void FormatOne<StrSink<XJWChar>, XJWChar>(StrSink<XJWChar>& out, const Spec& s, Kind k, const Arg& a)
{
    FormatOneWide(out, s, k, a);
}

// Resolves '*' width and precision from the arguments.
void ResolveStars(Spec& s, VaList& va)
{
    if (s.widthStar) {
        int w = va_arg(va.ap, int);
        if (w < 0) {
            s.flags |= kMinus;
            w = (w == INT_MIN) ? INT_MAX : -w;
        }
        s.width = w;
    }
    if (s.precStar) {
        int p = va_arg(va.ap, int);
        s.prec = p < 0 ? -1 : p;
    }
}

// The whole formatter; returns the output length or -1 (errno set).
template <typename Ch, typename Sink>
int Run(Sink& out, const Ch* fmt, VaList& va, bool wideOut)
{
    const Ch* p = fmt;
    while (*p) {
        if (*p != '%') {
            const Ch* q = p;
            while (*q && *q != '%')
                ++q;
            out.Put(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        Spec s;
        const Ch* q = ParseSpec(p + 1, s);
        Kind k = q ? KindOf(s, wideOut) : Kind::Invalid;
        if (k == Kind::Invalid) {
            errno = EINVAL;
            return -1;
        }
        ResolveStars(s, va);
        Arg a = ReadArg(k, s.len, va);
        FormatOne<Sink, Ch>(out, s, k, a);
        if (out.Total() > static_cast<size_t>(INT_MAX)) {
            errno = EOVERFLOW;
            return -1;
        }
        p = q;
    }
    return static_cast<int>(out.Total());
}

// What one pass over a format learns, so that the arguments can be walked
// and the format handed to vsnprintf without parsing it again.
struct PlanItem {
    Kind kind;
    Len len;
    bool widthStar;
    bool precStar;
};

constexpr int kPlanItems = 32;

struct Plan {
    bool standard = true;      // vsnprintf reads it as it is
    bool translatable = true;  // ... once the size prefixes are rewritten
    int lastText = -1;         // index of the last text conversion
    int count = 0;             // conversions, may exceed kPlanItems
    PlanItem items[kPlanItems];
};

// False for an invalid format.
template <typename Ch>
bool MakePlan(const Ch* fmt, bool wideOut, Plan& plan)
{
    for (const Ch* p = fmt; *p; ++p) {
        if (*p != '%')
            continue;
        Spec s;
        const Ch* q = ParseSpec(p + 1, s);
        if (!q)
            return false;
        Kind k = KindOf(s, wideOut);
        if (k == Kind::Invalid)
            return false;
        if (!IsStandard(s, k)) {
            plan.standard = false;
            bool prefixOnly =
                (k == Kind::Int || k == Kind::UInt) && (s.len == Len::I || s.len == Len::I32 || s.len == Len::I64);
            if (!prefixOnly)
                plan.translatable = false;
        }
        if (k == Kind::NStr || k == Kind::WStr)
            plan.lastText = plan.count;
        if (plan.count < kPlanItems)
            plan.items[plan.count] = PlanItem{k, s.len, s.widthStar, s.precStar};
        ++plan.count;
        p = q - 1;
    }
    return true;
}

bool PointsInto(const void* p, const void* begin, const void* end)
{
    const char* a = static_cast<const char*>(p);
    return a && std::less_equal<const char*>()(static_cast<const char*>(begin), a) &&
           std::less<const char*>()(a, static_cast<const char*>(end));
}

template <typename Ch>
bool PlanArgsReferTo(const Plan& plan, const Ch* fmt, bool wideOut, va_list args, const void* begin, const void* end)
{
    if (plan.lastText < 0 || !begin)
        return false;
    VaList va;
    va_copy(va.ap, args);
    bool hit = false;
    if (plan.count <= kPlanItems) {
        for (int i = 0; i <= plan.lastText && !hit; ++i) {
            const PlanItem& it = plan.items[i];
            if (it.widthStar)
                (void)va_arg(va.ap, int);
            if (it.precStar)
                (void)va_arg(va.ap, int);
            Arg a = ReadArg(it.kind, it.len, va);
            if (it.kind == Kind::NStr || it.kind == Kind::WStr)
                hit = PointsInto(a.p, begin, end);
        }
    } else {
        for (const Ch* p = fmt; *p && !hit; ++p) {
            if (*p != '%')
                continue;
            Spec s;
            const Ch* q = ParseSpec(p + 1, s);
            Kind k = KindOf(s, wideOut);
            ResolveStars(s, va);
            Arg a = ReadArg(k, s.len, va);
            if (k == Kind::NStr || k == Kind::WStr)
                hit = PointsInto(a.p, begin, end);
            p = q - 1;
        }
    }
    va_end(va.ap);
    return hit;
}

// I64 -> ll, I32 -> (int), I -> z; out has room for fmt's length + 1, since
// the rewritten form is never longer.
void TranslatePrefixes(const char* fmt, char* out)
{
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            *out++ = *p++;
            continue;
        }
        Spec s;
        const char* q = ParseSpec(p + 1, s);
        *out++ = *p++;
        while (p < q) {
            if (*p == 'I') {
                if (p[1] == '6' && p[2] == '4') {
                    *out++ = 'l';
                    *out++ = 'l';
                    p += 3;
                } else if (p[1] == '3' && p[2] == '2') {
                    p += 3;
                } else {
                    *out++ = 'z';
                    ++p;
                }
            } else {
                *out++ = *p++;
            }
        }
    }
    *out = 0;
}

template <typename Ch>
bool ArgsReferToT(const Ch* fmt, va_list args, const void* begin, const void* end, bool wideOut)
{
    Plan plan;
    if (!fmt || !MakePlan(fmt, wideOut, plan))
        return false;
    return PlanArgsReferTo(plan, fmt, wideOut, args, begin, end);
}

int VFormatNarrow(char* buf, size_t count, const char* fmt, va_list args, const void* guardBegin, const void* guardEnd)
{
    Plan plan;
    if (!fmt || !MakePlan(fmt, false, plan)) {
        errno = EINVAL;
        return -1;
    }
    if (PlanArgsReferTo(plan, fmt, false, args, guardBegin, guardEnd))
        return -2;
    CLocaleScope cLocale;
    if (plan.standard || plan.translatable) {
        const char* use = fmt;
        char local[512];
        std::string heap;
        if (!plan.standard) {
            size_t n = std::strlen(fmt);
            char* out = local;
            if (n >= sizeof local) {
                heap.resize(n + 1);
                out = &heap[0];
            }
            TranslatePrefixes(fmt, out);
            use = out;
        }
        va_list copy;
        va_copy(copy, args);
        int r = std::vsnprintf(buf, count, use, copy);
        va_end(copy);
        return r;
    }
    VaList va;
    va_copy(va.ap, args);
    BufSink<char> out(buf, count);
    int r = Run(out, fmt, va, false);
    va_end(va.ap);
    out.Finish();
    return r;
}

int VFormatWide(XJWChar* buf, size_t count, const XJWChar* fmt, va_list args, const void* guardBegin,
                const void* guardEnd)
{
    Plan plan;
    if (!fmt || !MakePlan(fmt, true, plan)) {
        errno = EINVAL;
        return -1;
    }
    if (PlanArgsReferTo(plan, fmt, true, args, guardBegin, guardEnd))
        return -2;
    CLocaleScope cLocale;
    VaList va;
    va_copy(va.ap, args);
    BufSink<XJWChar> out(buf, count);
    int r = Run(out, fmt, va, true);
    va_end(va.ap);
    out.Finish();
    return r;
}

// Parses "!spec!" of a message insert; returns the position behind the
// closing '!' or null.
template <typename Ch>
const Ch* ParseInsertSpec(const Ch* p, Spec& s, Kind& k, bool wideOut)
{
    const Ch* q = ParseSpec(p, s);
    if (!q || *q != '!' || s.widthStar || s.precStar)
        return nullptr;
    k = KindOf(s, wideOut);
    // The system formatter has no floating point inserts.
    if (k == Kind::Invalid || k == Kind::Percent || k == Kind::Double || k == Kind::LongDouble)
        return nullptr;
    return q + 1;
}

template <typename Ch>
bool RunMessage(std::basic_string<Ch>& result, const Ch* msg, va_list args, bool wideOut)
{
    if (!msg)
        return false;
    Kind kinds[100];
    Len lens[100];
    for (int i = 0; i < 100; ++i) {
        kinds[i] = Kind::Invalid;
        lens[i] = Len::None;
    }
    int maxIndex = 0;
    // Pass 1: the type of every insert, from its first use.
    for (const Ch* p = msg; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (!*p)
            break;
        if (*p < '1' || *p > '9')
            continue;
        int idx = *p - '0';
        if (IsDigit(p[1])) {
            ++p;
            idx = idx * 10 + (*p - '0');
        }
        Spec s;
        s.conv = 's';
        Kind k = wideOut ? Kind::WStr : Kind::NStr;
        if (p[1] == '!') {
            s = Spec();
            const Ch* q = ParseInsertSpec(p + 2, s, k, wideOut);
            if (!q)
                return false;
            p = q - 1;
        }
        if (kinds[idx] == Kind::Invalid) {
            kinds[idx] = k;
            lens[idx] = s.len;
        } else if (kinds[idx] != k) {
            return false;
        }
        if (idx > maxIndex)
            maxIndex = idx;
    }
    Arg values[100];
    VaList va;
    va_copy(va.ap, args);
    for (int i = 1; i <= maxIndex; ++i) {
        // An insert that is never used still occupies a pointer-sized slot.
        if (kinds[i] == Kind::Invalid)
            values[i].p = va_arg(va.ap, const void*);
        else
            values[i] = ReadArg(kinds[i], lens[i], va);
    }
    va_end(va.ap);

    std::basic_string<Ch> out;
    StrSink<Ch> sink(out);
    for (const Ch* p = msg; *p; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        ++p;
        Ch c = *p;
        if (!c)
            break;
        if (c == '0')
            break;
        if (c >= '1' && c <= '9') {
            int idx = c - '0';
            if (IsDigit(p[1])) {
                ++p;
                idx = idx * 10 + (*p - '0');
            }
            Spec s;
            s.conv = 's';
            Kind k = wideOut ? Kind::WStr : Kind::NStr;
            if (p[1] == '!') {
                s = Spec();
                const Ch* q = ParseInsertSpec(p + 2, s, k, wideOut);
                p = q - 1;
            }
            FormatOne<StrSink<Ch>, Ch>(sink, s, k, values[idx]);
            continue;
        }
        switch (c) {
        case 'n':
            out.push_back('\r');
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'b':
            out.push_back(' ');
            break;
        default:
            out.push_back(c);  // "%%", "% ", "%.", "%!" and the rest: the character itself
            break;
        }
    }
    if (out.empty() || out.size() > static_cast<size_t>(INT_MAX))
        return false;
    result.swap(out);
    return true;
}

}  // namespace

int VFormat(char* buf, size_t count, const char* fmt, va_list args)
{
    return VFormatNarrow(buf, count, fmt, args, nullptr, nullptr);
}

int VFormat(XJWChar* buf, size_t count, const XJWChar* fmt, va_list args)
{
    return VFormatWide(buf, count, fmt, args, nullptr, nullptr);
}

int VFormatGuarded(char* buf, size_t count, const char* fmt, va_list args, const void* guardBegin, const void* guardEnd)
{
    return VFormatNarrow(buf, count, fmt, args, guardBegin, guardEnd);
}

int VFormatGuarded(XJWChar* buf, size_t count, const XJWChar* fmt, va_list args, const void* guardBegin,
                   const void* guardEnd)
{
    return VFormatWide(buf, count, fmt, args, guardBegin, guardEnd);
}

bool ArgsReferTo(const char* fmt, va_list args, const void* begin, const void* end)
{
    return ArgsReferToT(fmt, args, begin, end, false);
}

bool ArgsReferTo(const XJWChar* fmt, va_list args, const void* begin, const void* end)
{
    return ArgsReferToT(fmt, args, begin, end, true);
}

int VScan(const char* text, const char* fmt, va_list args)
{
    if (!text || !fmt)
        return -1;
    std::string f;
    f.reserve(std::strlen(fmt));
    for (const char* p = fmt; *p; ++p) {
        f.push_back(*p);
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%') {
            f.push_back('%');
            continue;
        }
        if (*p == '*')
            f.push_back(*p++);
        while (IsDigit(*p))
            f.push_back(*p++);
        if (*p == 'I') {
            if (p[1] == '6' && p[2] == '4') {
                f += "ll";
                p += 3;
            } else if (p[1] == '3' && p[2] == '2') {
                p += 3;
            } else {
                f.push_back('z');
                ++p;
            }
        } else if (*p == 'l' && (p[1] == 'c' || p[1] == 's' || p[1] == '[')) {
            return -1;  // would store 32-bit wchar_t into 16-bit text
        } else if (*p == 'w') {
            return -1;
        }
        if (*p == 'S' || *p == 'C')
            return -1;
        if (!*p)
            break;
        // Copy the rest of the conversion up to its conversion character.
        if (*p == '[') {
            f.push_back(*p++);
            if (*p == '^')
                f.push_back(*p++);
            if (*p == ']')
                f.push_back(*p++);
            while (*p && *p != ']')
                f.push_back(*p++);
            if (!*p)
                break;
        }
        f.push_back(*p);
    }
    CLocaleScope cLocale;
    va_list copy;
    va_copy(copy, args);
    int r = std::vsscanf(text, f.c_str(), copy);
    va_end(copy);
    return r;
}

bool FormatMessage(std::string& out, const char* msg, va_list args)
{
    CLocaleScope cLocale;
    return RunMessage(out, msg, args, false);
}

bool FormatMessage(std::u16string& out, const XJWChar* msg, va_list args)
{
    CLocaleScope cLocale;
    return RunMessage(out, msg, args, true);
}

double StrToD(const char* text, char** end)
{
    return CLocale() ? strtod_l(text, end, CLocale()) : std::strtod(text, end);
}

long long StrToLL(const char* text, char** end, int base)
{
    return CLocale() ? strtoll_l(text, end, base, CLocale()) : std::strtoll(text, end, base);
}

unsigned long long StrToULL(const char* text, char** end, int base)
{
    return CLocale() ? strtoull_l(text, end, base, CLocale()) : std::strtoull(text, end, base);
}

}  // namespace XJFormat
