#include "Base/XJString.h"

#include "Base/XJCodePage.h"
#include "Base/XJStringImpl.h"

#include <climits>
#include <cstring>
#include <string>

template class XJStringT<char, XJStringA>;
template class XJStringT<char, XJBinaryBuffer>;
template class XJTextT<char, XJStringA>;

namespace {

template <typename T>
const T* SkipSpace(const T* p)
{
    while (XJStringDetail::IsSpace(*p))
        ++p;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// XJStringA

XJStringA::XJStringA(char c, int count)
{
    if (count > 0) {
        SetCapacity(XJStringDetail::CheckedCount(static_cast<long long>(count) + 1), false);
        std::memset(m_pBuf, c, static_cast<size_t>(count));
        m_Length = count;
    }
}

XJStringA::XJStringA(const char* text)
{
    if (text)
        Assign(text, XJStringDetail::CheckedCount(static_cast<long long>(std::strlen(text))));
}

XJStringA::XJStringA(const char* p, int count)
{
    Assign(p, count);
}

XJStringA::XJStringA(const unsigned char* text) : XJStringA(reinterpret_cast<const char*>(text)) {}

XJStringA::XJStringA(const XJWChar* text)
{
    StoreConverted(text, -1, CP_ACP);
}

XJStringA::XJStringA(const XJWChar* p, int count)
{
    StoreConverted(p, count, CP_ACP);
}

XJStringA::XJStringA(XJWChar c, int count)
{
    if (count > 0) {
        std::u16string units(static_cast<size_t>(count), c);
        StoreConverted(units.c_str(), count, CP_ACP);
    }
}

XJStringA& XJStringA::operator=(char c)
{
    Assign(&c, 1);
    return *this;
}

XJStringA& XJStringA::operator=(const char* text)
{
    if (text)
        Assign(text, XJStringDetail::CheckedCount(static_cast<long long>(std::strlen(text))));
    else
        Assign(nullptr, 0);
    return *this;
}

XJStringA& XJStringA::operator=(const XJWChar* text)
{
    StoreConverted(text, -1, CP_ACP);
    return *this;
}

const char* XJStringA::StoreConverted(const XJWChar* src, int count, unsigned int codePage)
{
    if (!src || count == 0 || count < -1) {
        ReleaseBlock();
        return c_str();
    }
    size_t n = count == -1 ? XJCodePage::StrLen16(src) : static_cast<size_t>(count);
    std::u16string copy;
    if (XJStringDetail::PointsInto(src, m_pBuf, static_cast<size_t>(m_Capacity))) {
        copy.assign(src, n);
        src = copy.c_str();
    }
    int srcLen = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int bytes = n ? XJCodePage::FromUtf16(codePage, src, srcLen, nullptr, 0) : 0;
    if (bytes <= 0) {
        ReleaseBlock();
        return c_str();
    }
    Reserve(XJStringDetail::CheckedCount(static_cast<long long>(bytes) + 1));
    int written = XJCodePage::FromUtf16(codePage, src, srcLen, m_pBuf, bytes);
    if (written <= 0) {
        ReleaseBlock();
        return c_str();
    }
    m_Length = written;
    ZeroFrom(written);
    return c_str();
}

const char* XJStringA::StoreConverted(const char* src, int count, unsigned int codePage)
{
    if (!src || count == 0 || count < -1) {
        ReleaseBlock();
        return c_str();
    }
    size_t n = count == -1 ? std::strlen(src) : static_cast<size_t>(count);
    std::string copy;
    if (XJStringDetail::PointsInto(src, m_pBuf, static_cast<size_t>(m_Capacity))) {
        copy.assign(src, n);
        src = copy.c_str();
    }
    int srcLen = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int units = n ? XJCodePage::ToUtf16(codePage, src, srcLen, nullptr, 0) : 0;
    // The byte length and its two terminating bytes must fit the 32-bit fields.
    if (units <= 0 || units > 1073741822) {
        ReleaseBlock();
        return c_str();
    }
    std::u16string wide(static_cast<size_t>(units), u'\0');
    if (XJCodePage::ToUtf16(codePage, src, srcLen, &wide[0], units) != units) {
        ReleaseBlock();
        return c_str();
    }
    Reserve(2 * units + 2);
    std::memcpy(m_pBuf, wide.data(), static_cast<size_t>(units) * 2);
    m_Length = 2 * units;
    ZeroFrom(m_Length);
    return c_str();
}

int XJStringA::atoi() const
{
    long long v = XJFormat::StrToLL(c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double XJStringA::atof() const
{
    return XJFormat::StrToD(c_str(), nullptr);
}

int32 XJStringA::strtol(int32* end, int base) const
{
    const char* p = c_str();
    char* e = nullptr;
    long long v = XJFormat::StrToLL(p, &e, base);
    if (end)
        *end = static_cast<int32>(e - p);
    // 32-bit long: out-of-range values saturate.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(v);
}

uint32 XJStringA::strtoul(int32* end, int base) const
{
    const char* p = c_str();
    char* e = nullptr;
    int savedErrno = errno;
    errno = 0;
    unsigned long long v = XJFormat::StrToULL(p, &e, base);
    bool range = errno == ERANGE;
    errno = range ? ERANGE : savedErrno;
    if (end)
        *end = static_cast<int32>(e - p);
    // 32-bit unsigned long: the magnitude saturates, a minus sign negates.
    bool negative = *SkipSpace(p) == '-';
    unsigned long long magnitude = negative ? (0 - v) : v;
    if (range || magnitude > UINT32_MAX)
        return UINT32_MAX;
    uint32 m = static_cast<uint32>(magnitude);
    return negative ? static_cast<uint32>(0u - m) : m;
}

int64 XJStringA::strtoll(int32* end, int base) const
{
    const char* p = c_str();
    char* e = nullptr;
    long long v = XJFormat::StrToLL(p, &e, base);
    if (end)
        *end = static_cast<int32>(e - p);
    return v;
}

uint64 XJStringA::strtoull(int32* end, int base) const
{
    const char* p = c_str();
    char* e = nullptr;
    unsigned long long v = XJFormat::StrToULL(p, &e, base);
    if (end)
        *end = static_cast<int32>(e - p);
    return v;
}

double XJStringA::strtod(int32* end) const
{
    const char* p = c_str();
    char* e = nullptr;
    double v = XJFormat::StrToD(p, &e);
    if (end)
        *end = static_cast<int32>(e - p);
    return v;
}

int XJStringA::sscanf(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    int r = XJFormat::VScan(c_str(), format, args);
    va_end(args);
    return r;
}

XJStringA operator+(const XJStringA& a, const XJStringA& b)
{
    XJStringA r(a);
    r += b;
    return r;
}

XJStringA operator+(const XJStringA& a, char b)
{
    XJStringA r(a);
    r += b;
    return r;
}

XJStringA operator+(const XJStringA& a, const char* b)
{
    XJStringA r(a);
    r += b;
    return r;
}

XJStringA operator+(char a, const XJStringA& b)
{
    XJStringA r(a, 1);
    r += b;
    return r;
}

XJStringA operator+(const char* a, const XJStringA& b)
{
    XJStringA r(a);
    r += b;
    return r;
}

int XJCompareWithNull(const char* a, const char* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return XJStringDetail::Sign(std::strcmp(a, b));
}

// ---------------------------------------------------------------------------
// XJBinaryBuffer

XJBinaryBuffer::XJBinaryBuffer(char value, int count)
{
    if (count > 0) {
        SetCapacity(XJStringDetail::CheckedCount(static_cast<long long>(count) + 1), false);
        std::memset(m_pBuf, value, static_cast<size_t>(count));
        m_Length = count;
    }
}

XJBinaryBuffer::XJBinaryBuffer(const char* p, int count)
{
    if (count == -1)
        count = p ? XJStringDetail::CheckedCount(static_cast<long long>(std::strlen(p))) : 0;
    Assign(p, count);
}

XJBinaryBuffer::XJBinaryBuffer(const void* p, int count)
{
    Assign(static_cast<const char*>(p), count);
}

XJBinaryBuffer& XJBinaryBuffer::operator=(char value)
{
    Assign(&value, 1);
    return *this;
}

XJBinaryBuffer& XJBinaryBuffer::operator=(const char* text)
{
    if (text)
        Assign(text, XJStringDetail::CheckedCount(static_cast<long long>(std::strlen(text))));
    else
        Assign(nullptr, 0);
    return *this;
}

XJBinaryBuffer& XJBinaryBuffer::SetLength(int n)
{
    if (n < 0)
        n = 0;
    if (n < m_Length)
        std::memset(m_pBuf + n, 0, static_cast<size_t>(m_Length - n));
    Base::SetLength(n);
    return *this;
}

char* XJBinaryBuffer::GetBufferSetLength(int n)
{
    SetLength(n);
    return GetBuffer();
}

char* XJBinaryBuffer::GetAppendBuffer(int count, double growthFactor)
{
    if (count < 0)
        count = 0;
    long long need = static_cast<long long>(m_Length) + count + 1;
    XJStringDetail::CheckedCount(need);
    if (m_Capacity < need) {
        double grown = static_cast<double>(need) * (1.0 + growthFactor);
        long long capacity = grown > 0 ? static_cast<long long>(grown) : 0;
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        // A factor below 0 must not leave less room than was asked for.
        if (capacity < need)
            capacity = need;
        SetCapacity(static_cast<int>(capacity), true);
    }
    return m_pBuf + m_Length;
}

int XJBinaryBuffer::memcmp(const void* p, int count) const
{
    if (m_Length < count)
        return -1;
    if (count <= 0)
        return 0;
    if (!p)
        return 1;
    return std::memcmp(c_str(), p, static_cast<size_t>(count));
}

int XJBinaryBuffer::Find(const XJBinaryBuffer& pattern, int start) const
{
    return FindElements(pattern.c_str(), pattern.GetLength(), start);
}

XJBinaryBuffer XJBinaryBuffer::Right(int count) const
{
    if (count < 0)
        count = 0;
    if (count > m_Length)
        count = m_Length;
    XJBinaryBuffer r;
    r.Assign(c_str() + m_Length - count, count);
    return r;
}

XJBinaryBuffer operator+(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    XJBinaryBuffer r(a);
    r += b;
    return r;
}

bool operator==(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return a.CompareBinary(b) == 0;
}

bool operator<(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return a.CompareBinary(b) < 0;
}

// ---------------------------------------------------------------------------
// Case-insensitive search (ASCII letters only, as in the "C" locale)

namespace {

template <typename T>
const T* StrStrI(const T* text, const T* pattern)
{
    if (!text || !pattern)
        return nullptr;
    if (!*pattern)
        return text;
    T first = XJStringDetail::ToLower(*pattern);
    for (; *text; ++text) {
        if (XJStringDetail::ToLower(*text) != first)
            continue;
        size_t i = 1;
        while (pattern[i] && XJStringDetail::ToLower(text[i]) == XJStringDetail::ToLower(pattern[i]))
            ++i;
        if (!pattern[i])
            return text;
    }
    return nullptr;
}

}  // namespace

const char* XJStrStrIA(const char* text, const char* pattern)
{
    return StrStrI(text, pattern);
}

const XJWChar* XJStrStrIW(const XJWChar* text, const XJWChar* pattern)
{
    return StrStrI(text, pattern);
}
