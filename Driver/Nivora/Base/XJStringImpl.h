// Definitions of the string templates; included by the files that
// instantiate them (XJString.cpp, XJStringW.cpp), not by users.
#pragma once

#include "Base/XJString.h"
#include "Base/XJStringFormat.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace XJStringDetail {

// Character helpers in the "C" locale: only ASCII letters change case and
// white space is " \t\n\v\f\r", whatever locale the host program set.
template <typename T>
inline bool IsSpace(T c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
template <typename T>
inline T ToUpper(T c)
{
    return (c >= 'a' && c <= 'z') ? T(c - 'a' + 'A') : c;
}
template <typename T>
inline T ToLower(T c)
{
    return (c >= 'A' && c <= 'Z') ? T(c - 'A' + 'a') : c;
}
template <typename T>
inline unsigned int Unsigned(T c)
{
    return static_cast<typename std::make_unsigned<T>::type>(c);
}

template <typename T>
struct Traits;

template <>
struct Traits<char> {
    static size_t Len(const char* s) { return std::strlen(s); }
    static const char* Chr(const char* s, char c) { return std::strchr(s, c); }
    static const char* RChr(const char* s, char c) { return std::strrchr(s, c); }
    static const char* Str(const char* s, const char* p) { return std::strstr(s, p); }
    static const char* StrI(const char* s, const char* p) { return XJStrStrIA(s, p); }
    static const char* PBrk(const char* s, const char* set) { return std::strpbrk(s, set); }
    static size_t Span(const char* s, const char* set) { return std::strspn(s, set); }
    static size_t CSpan(const char* s, const char* set) { return std::strcspn(s, set); }
    static int Cmp(const char* a, const char* b) { return std::strcmp(a, b); }
};

template <>
struct Traits<XJWChar> {
    static size_t Len(const XJWChar* s)
    {
        const XJWChar* p = s;
        while (*p)
            ++p;
        return static_cast<size_t>(p - s);
    }
    static const XJWChar* Chr(const XJWChar* s, XJWChar c)
    {
        for (;; ++s) {
            if (*s == c)
                return s;
            if (!*s)
                return nullptr;
        }
    }
    static const XJWChar* RChr(const XJWChar* s, XJWChar c)
    {
        const XJWChar* hit = nullptr;
        for (;; ++s) {
            if (*s == c)
                hit = s;
            if (!*s)
                return hit;
        }
    }
    static const XJWChar* Str(const XJWChar* s, const XJWChar* p)
    {
        if (!*p)
            return s;
        for (; *s; ++s) {
            size_t i = 0;
            while (p[i] && s[i] == p[i])
                ++i;
            if (!p[i])
                return s;
        }
        return nullptr;
    }
    static const XJWChar* StrI(const XJWChar* s, const XJWChar* p) { return XJStrStrIW(s, p); }
    static const XJWChar* PBrk(const XJWChar* s, const XJWChar* set)
    {
        for (; *s; ++s) {
            for (const XJWChar* q = set; *q; ++q) {
                if (*q == *s)
                    return s;
            }
        }
        return nullptr;
    }
    static size_t Span(const XJWChar* s, const XJWChar* set)
    {
        size_t n = 0;
        while (s[n] && Chr(set, s[n]))
            ++n;
        return n;
    }
    static size_t CSpan(const XJWChar* s, const XJWChar* set)
    {
        size_t n = 0;
        while (s[n] && !Chr(set, s[n]))
            ++n;
        return n;
    }
    static int Cmp(const XJWChar* a, const XJWChar* b)
    {
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        return (*a < *b) ? -1 : (*a > *b ? 1 : 0);
    }
};

template <typename T>
int CompareNoCase(const T* a, const T* b)
{
    for (;; ++a, ++b) {
        unsigned int ca = Unsigned(ToLower(*a));
        unsigned int cb = Unsigned(ToLower(*b));
        if (ca != cb || !ca)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}

inline int Sign(long long v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Element counts above the 32-bit limit cannot be stored.
inline int32 CheckedCount(long long n)
{
    if (n > INT32_MAX)
        throw std::bad_alloc();
    return static_cast<int32>(n);
}

// A source inside the string's own block must be copied before the block
// is reused.
inline bool PointsInto(const void* p, const void* block, size_t bytes)
{
    if (!p || !block)
        return false;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(block);
    return a >= b && a < b + bytes;
}

}  // namespace XJStringDetail

// ---------------------------------------------------------------------------
// Storage core

template <typename T, typename D>
XJStringT<T, D>::~XJStringT()
{
    if (m_Capacity != 0)
        delete[] m_pBuf;
    m_pBuf = nullptr;
    m_Length = 0;
    m_Capacity = 0;
}

template <typename T, typename D>
void XJStringT<T, D>::ReleaseBlock()
{
    T* old = m_pBuf;
    m_pBuf = nullptr;
    m_Length = 0;
    m_Capacity = 0;
    delete[] old;
}

template <typename T, typename D>
void XJStringT<T, D>::MoveFrom(XJStringT& other) noexcept
{
    if (this == &other)
        return;
    ReleaseBlock();
    m_pBuf = other.m_pBuf;
    m_Length = other.m_Length;
    m_Capacity = other.m_Capacity;
    other.m_pBuf = nullptr;
    other.m_Length = 0;
    other.m_Capacity = 0;
}

template <typename T, typename D>
void XJStringT<T, D>::ZeroFrom(int index)
{
    if (m_pBuf && index < m_Capacity)
        std::memset(m_pBuf + index, 0, static_cast<size_t>(m_Capacity - index) * sizeof(T));
}

template <typename T, typename D>
T* XJStringT<T, D>::SwapBlock(int n, bool copy)
{
    T* block = nullptr;
    if (n > 0) {
        block = new T[static_cast<size_t>(n)];
        // Zero-filled apart from what is copied in.
        int keep = 0;
        if (copy && m_pBuf) {
            keep = m_Length + 1 < n ? m_Length + 1 : n;
            std::memcpy(block, m_pBuf, static_cast<size_t>(keep) * sizeof(T));
        }
        std::memset(block + keep, 0, static_cast<size_t>(n - keep) * sizeof(T));
        block[n - 1] = 0;
    }
    T* old = m_pBuf;
    m_pBuf = block;
    m_Capacity = n;
    if (m_Length >= n)
        m_Length = n > 0 ? n - 1 : 0;
    return old;
}

template <typename T, typename D>
void XJStringT<T, D>::SetCapacity(int n, bool copy)
{
    if (n < 0)
        n = 0;
    if (n == m_Capacity) {
        if (!copy)
            ZeroFrom(0);
        return;
    }
    delete[] SwapBlock(n, copy);
}

template <typename T, typename D>
bool XJStringT<T, D>::IsInside(const void* p) const
{
    if (!m_pBuf || !p)
        return false;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t b = reinterpret_cast<uintptr_t>(m_pBuf);
    return a >= b && a < b + static_cast<uintptr_t>(m_Length) * sizeof(T);
}

template <typename T, typename D>
D& XJStringT<T, D>::SetAt(int index, T value)
{
    if (index >= 0 && index < m_Length)
        m_pBuf[index] = value;
    return Self();
}

template <typename T, typename D>
D& XJStringT<T, D>::Assign(const T* p, int count)
{
    if (p && count > 0) {
        int32 need = XJStringDetail::CheckedCount(static_cast<long long>(count) + 1);
        if (m_Capacity < need) {
            // The source may be part of the old block: copy before releasing it.
            T* block = new T[static_cast<size_t>(need)];
            std::memcpy(block, p, static_cast<size_t>(count) * sizeof(T));
            std::memset(block + count, 0, static_cast<size_t>(need - count) * sizeof(T));
            T* old = m_pBuf;
            m_pBuf = block;
            m_Capacity = need;
            m_Length = count;
            delete[] old;
        } else {
            std::memmove(m_pBuf, p, static_cast<size_t>(count) * sizeof(T));
            m_Length = count;
            ZeroFrom(count);
        }
    } else {
        m_Length = 0;
        ZeroFrom(0);
    }
    return Self();
}

template <typename T, typename D>
D& XJStringT<T, D>::Append(const T* p, int count)
{
    if (count <= 0)
        return Self();
    int32 newLength = XJStringDetail::CheckedCount(static_cast<long long>(m_Length) + count);
    int32 need = XJStringDetail::CheckedCount(static_cast<long long>(newLength) + 1);
    if (m_Capacity < need) {
        need = AppendCapacity(need);
        // Built beside the old block, so that s += s reads the old content.
        T* block = new T[static_cast<size_t>(need)];
        if (m_pBuf)
            std::memcpy(block, m_pBuf, static_cast<size_t>(m_Length) * sizeof(T));
        if (p)
            std::memcpy(block + m_Length, p, static_cast<size_t>(count) * sizeof(T));
        int filled = p ? newLength : m_Length;
        std::memset(block + filled, 0, static_cast<size_t>(need - filled) * sizeof(T));
        T* old = m_pBuf;
        m_pBuf = block;
        m_Capacity = need;
        delete[] old;
    } else if (p) {
        std::memmove(m_pBuf + m_Length, p, static_cast<size_t>(count) * sizeof(T));
    } else {
        m_pBuf[m_Length] = 0;
    }
    m_pBuf[newLength] = 0;
    m_Length = newLength;
    return Self();
}

template <typename T, typename D>
D& XJStringT<T, D>::operator+=(const T* text)
{
    if (text)
        Append(text, XJStringDetail::CheckedCount(static_cast<long long>(XJStringDetail::Traits<T>::Len(text))));
    return Self();
}

template <typename T, typename D>
D& XJStringT<T, D>::operator+=(T value)
{
    int32 need = XJStringDetail::CheckedCount(static_cast<long long>(m_Length) + 2);
    if (m_Capacity < need)
        SetCapacity(AppendCapacity(need), true);
    m_pBuf[m_Length] = value;
    ++m_Length;
    m_pBuf[m_Length] = 0;
    return Self();
}

template <typename T, typename D>
int XJStringT<T, D>::Insert(int pos, T value)
{
    int32 need = XJStringDetail::CheckedCount(static_cast<long long>(m_Length) + 2);
    if (pos < 0)
        pos = 0;
    if (pos > m_Length)
        pos = m_Length;
    Reserve(need);
    std::memmove(m_pBuf + pos + 1, m_pBuf + pos, static_cast<size_t>(m_Length - pos + 1) * sizeof(T));
    m_pBuf[pos] = value;
    return ++m_Length;
}

template <typename T, typename D>
int XJStringT<T, D>::Delete(int pos, int count)
{
    if (count <= 0)
        return m_Length;
    if (pos < 0)
        pos = 0;
    if (pos >= m_Length)
        return m_Length;
    if (count > m_Length - pos)
        count = m_Length - pos;
    std::memmove(m_pBuf + pos, m_pBuf + pos + count, static_cast<size_t>(m_Length - pos - count + 1) * sizeof(T));
    m_Length -= count;
    return m_Length;
}

template <typename T, typename D>
int XJStringT<T, D>::Remove(T value)
{
    int kept = 0;
    for (int i = 0; i < m_Length; ++i) {
        if (m_pBuf[i] != value)
            m_pBuf[kept++] = m_pBuf[i];
    }
    int removed = m_Length - kept;
    if (removed > 0) {
        m_Length = kept;
        ZeroFrom(kept);
    }
    return removed;
}

template <typename T, typename D>
int XJStringT<T, D>::Replace(T oldValue, T newValue)
{
    if (oldValue == newValue)
        return 0;
    int count = 0;
    for (int i = 0; i < m_Length; ++i) {
        if (m_pBuf[i] == oldValue) {
            m_pBuf[i] = newValue;
            ++count;
        }
    }
    return count;
}

template <typename T, typename D>
D& XJStringT<T, D>::Empty(bool freeMemory)
{
    if (freeMemory) {
        ReleaseBlock();
    } else {
        m_Length = 0;
        ZeroFrom(0);
    }
    return Self();
}

template <typename T, typename D>
D& XJStringT<T, D>::SetLength(int n)
{
    if (n <= 0) {
        m_Length = 0;
        ZeroFrom(0);
        return Self();
    }
    Reserve(XJStringDetail::CheckedCount(static_cast<long long>(n) + 1));
    m_Length = n;
    m_pBuf[n] = 0;
    return Self();
}

template <typename T, typename D>
T* XJStringT<T, D>::GetBuffer(int minLength)
{
    if (minLength > 0)
        Reserve(XJStringDetail::CheckedCount(static_cast<long long>(minLength) + 1));
    return m_pBuf ? m_pBuf : const_cast<T*>(s_Empty);
}

template <typename T, typename D>
T* XJStringT<T, D>::GetBufferSetLength(int n)
{
    SetCapacity(n < 0 ? 1 : XJStringDetail::CheckedCount(static_cast<long long>(n) + 1), true);
    return m_pBuf;
}

template <typename T, typename D>
D& XJStringT<T, D>::FreeExtra()
{
    if (m_Length + 1 < m_Capacity)
        SetCapacity(m_Length + 1, true);
    return Self();
}

template <typename T, typename D>
D XJStringT<T, D>::Left(int count) const
{
    if (count < 0)
        count = 0;
    if (count > m_Length)
        count = m_Length;
    D result;
    result.Assign(c_str(), count);
    return result;
}

template <typename T, typename D>
D XJStringT<T, D>::Mid(int pos) const
{
    if (pos < 0)
        pos = 0;
    if (pos > m_Length)
        pos = m_Length;
    D result;
    result.Assign(c_str() + pos, m_Length - pos);
    return result;
}

template <typename T, typename D>
D XJStringT<T, D>::Mid(int pos, int count) const
{
    if (pos < 0)
        pos = 0;
    if (pos > m_Length)
        pos = m_Length;
    if (count < 0)
        count = 0;
    if (count > m_Length - pos)
        count = m_Length - pos;
    D result;
    result.Assign(c_str() + pos, count);
    return result;
}

template <typename T, typename D>
int XJStringT<T, D>::CompareBinary(const D& other) const
{
    int a = GetLength();
    int b = other.GetLength();
    if (a != b)
        return a < b ? -1 : 1;
    if (a == 0)
        return 0;
    return XJStringDetail::Sign(std::memcmp(c_str(), other.c_str(), static_cast<size_t>(a) * sizeof(T)));
}

template <typename T, typename D>
int XJStringT<T, D>::FindElements(const T* p, int count, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= m_Length)
        return -1;
    if (count <= 0)
        return start;
    size_t bytes = static_cast<size_t>(count) * sizeof(T);
    for (int i = start; i <= m_Length - count; ++i) {
        if (m_pBuf[i] == p[0] && std::memcmp(m_pBuf + i, p, bytes) == 0)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Text operations

template <typename T, typename D>
int XJTextT<T, D>::StrLen() const
{
    if (!this->m_pBuf)
        return 0;
    // Bounded by the block, in case a direct write overwrote the terminators.
    int n = 0;
    while (n < this->m_Capacity && this->m_pBuf[n])
        ++n;
    return n;
}

template <typename T, typename D>
bool XJTextT<T, D>::IsPlainText() const
{
    if (!this->m_pBuf)
        return this->m_Length == 0;
    return StrLen() >= this->m_Length;
}

template <typename T, typename D>
int XJTextT<T, D>::Insert(int pos, const T* text)
{
    if (!text || !*text)
        return this->m_Length;
    int32 n = XJStringDetail::CheckedCount(static_cast<long long>(XJStringDetail::Traits<T>::Len(text)));
    std::basic_string<T> copy;
    if (this->m_pBuf && text >= this->m_pBuf && text < this->m_pBuf + this->m_Capacity) {
        copy.assign(text, static_cast<size_t>(n));
        text = copy.c_str();
    }
    int32 newLength = XJStringDetail::CheckedCount(static_cast<long long>(this->m_Length) + n);
    this->Reserve(XJStringDetail::CheckedCount(static_cast<long long>(newLength) + 1));
    if (pos < 0)
        pos = 0;
    if (pos > this->m_Length)
        pos = this->m_Length;
    T* b = this->m_pBuf;
    std::memmove(b + pos + n, b + pos, static_cast<size_t>(this->m_Length - pos + 1) * sizeof(T));
    std::memcpy(b + pos, text, static_cast<size_t>(n) * sizeof(T));
    this->m_Length = newLength;
    return newLength;
}

template <typename T, typename D>
D& XJTextT<T, D>::ReleaseBuffer(int length)
{
    if (length < 0)
        length = StrLen();
    return this->SetLength(length);
}

template <typename T, typename D>
int XJTextT<T, D>::Compare(const D& other) const
{
    if (IsPlainText() && other.IsPlainText())
        return XJStringDetail::Sign(XJStringDetail::Traits<T>::Cmp(this->c_str(), other.c_str()));
    return this->CompareBinary(other);
}

template <typename T, typename D>
int XJTextT<T, D>::Compare(const T* text) const
{
    if (!text)
        return 1;
    return XJStringDetail::Sign(XJStringDetail::Traits<T>::Cmp(this->c_str(), text));
}

template <typename T, typename D>
int XJTextT<T, D>::CompareNoCase(const T* text) const
{
    if (!text)
        return 1;
    return XJStringDetail::CompareNoCase(this->c_str(), text);
}

// Collation in the "C" locale is byte (unit) order.
template <typename T, typename D>
int XJTextT<T, D>::Collate(const T* text) const
{
    if (!text)
        return 1;
    return XJStringDetail::Traits<T>::Cmp(this->c_str(), text);
}

template <typename T, typename D>
int XJTextT<T, D>::CollateNoCase(const T* text) const
{
    return CompareNoCase(text);
}

template <typename T, typename D>
int XJTextT<T, D>::Find(T c, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= this->m_Length)
        return -1;
    const T* p = XJStringDetail::Traits<T>::Chr(this->m_pBuf + start, c);
    if (!p)
        return -1;
    int index = static_cast<int>(p - this->m_pBuf);
    return index < this->m_Length ? index : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::Find(const T* text, int start) const
{
    if (!text)
        return -1;
    if (start < 0)
        start = 0;
    if (start >= this->m_Length)
        return -1;
    const T* p = XJStringDetail::Traits<T>::Str(this->m_pBuf + start, text);
    if (!p)
        return -1;
    int index = static_cast<int>(p - this->m_pBuf);
    return index < this->m_Length ? index : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::Find(const D& pattern, int start) const
{
    return this->FindElements(pattern.c_str(), pattern.GetLength(), start);
}

template <typename T, typename D>
int XJTextT<T, D>::FindNoCase(const T* text, int start) const
{
    if (!text)
        return -1;
    if (start < 0)
        start = 0;
    if (start >= this->m_Length)
        return -1;
    const T* p = XJStringDetail::Traits<T>::StrI(this->m_pBuf + start, text);
    if (!p)
        return -1;
    int index = static_cast<int>(p - this->m_pBuf);
    return index < this->m_Length ? index : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::FindOneOf(const T* set) const
{
    if (!set || !this->m_pBuf)
        return -1;
    const T* p = XJStringDetail::Traits<T>::PBrk(this->m_pBuf, set);
    if (!p)
        return -1;
    int index = static_cast<int>(p - this->m_pBuf);
    return index < this->m_Length ? index : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::FindOneOf(const T* set, int setCount, int start) const
{
    if (!set || setCount <= 0)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < this->m_Length; ++i) {
        for (int j = 0; j < setCount; ++j) {
            if (this->m_pBuf[i] == set[j])
                return i;
        }
    }
    return -1;
}

template <typename T, typename D>
int XJTextT<T, D>::ReverseFind(T c, bool whole) const
{
    if (!this->m_pBuf)
        return -1;
    if (whole) {
        for (int i = this->m_Length - 1; i >= 0; --i) {
            if (this->m_pBuf[i] == c)
                return i;
        }
        return -1;
    }
    const T* p = XJStringDetail::Traits<T>::RChr(this->m_pBuf, c);
    if (!p)
        return -1;
    int index = static_cast<int>(p - this->m_pBuf);
    return index < this->m_Length ? index : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::FindNthView(const D& pattern, int n, bool whole, int* patternLength) const
{
    // Without the whole flag the pattern is its zero-terminated text; an
    // empty one could never advance.
    int plen = whole ? pattern.GetLength() : pattern.StrLen();
    *patternLength = plen;
    if (pattern.GetLength() == 0 || plen == 0)
        return -1;
    long long k = n == 0 ? 1 : n;
    std::vector<int32> found;
    int from = 0;
    for (;;) {
        int at;
        if (whole) {
            at = this->FindElements(pattern.c_str(), plen, from);
        } else {
            if (from >= this->m_Length)
                break;
            const T* p = XJStringDetail::Traits<T>::Str(this->m_pBuf + from, pattern.c_str());
            at = p ? static_cast<int>(p - this->m_pBuf) : -1;
            if (at >= this->m_Length)
                at = -1;
        }
        if (at < 0)
            break;
        found.push_back(at);
        if (k > 0 && static_cast<long long>(found.size()) == k)
            break;
        from = at + plen;
    }
    long long count = static_cast<long long>(found.size());
    if (k > 0)
        return count >= k ? found[static_cast<size_t>(k - 1)] : -1;
    long long index = count + k;
    return index >= 0 ? found[static_cast<size_t>(index)] : -1;
}

template <typename T, typename D>
int XJTextT<T, D>::FindNth(const D& pattern, int n, bool whole) const
{
    int plen;
    return FindNthView(pattern, n, whole, &plen);
}

template <typename T, typename D>
D XJTextT<T, D>::Right(int count, bool whole) const
{
    int length = whole ? this->m_Length : StrLen();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    D result;
    result.Assign(this->c_str() + length - count, count);
    return result;
}

template <typename T, typename D>
D XJTextT<T, D>::LeftOf(const D& pattern, int n, bool whole) const
{
    int at = FindNth(pattern, n, whole);
    return at < 0 ? D() : this->Left(at);
}

template <typename T, typename D>
D XJTextT<T, D>::RightOf(const D& pattern, int n, bool whole) const
{
    int nth = n == 0 ? -1 : (n == INT_MIN ? INT_MAX : -n);
    int plen;
    int at = FindNthView(pattern, nth, whole, &plen);
    return at < 0 ? D() : this->Mid(at + plen);
}

template <typename T, typename D>
D XJTextT<T, D>::MidBetween(const D& startMarker, const D& endMarker, bool whole) const
{
    int plen;
    int at = FindNthView(startMarker, 1, whole, &plen);
    if (at < 0)
        return D();
    D rest = this->Mid(at + plen);
    int end = rest.FindNth(endMarker, -1, whole);
    return end < 0 ? D() : rest.Left(end);
}

template <typename T, typename D>
D XJTextT<T, D>::MidBetween(const D& startMarker, int n, const D& endMarker, int m, bool whole) const
{
    int plen;
    int nth = n == 0 ? -1 : (n == INT_MIN ? INT_MAX : -n);
    int at = FindNthView(startMarker, nth, whole, &plen);
    if (at < 0)
        return D();
    D rest = this->Mid(at + plen);
    int mth = m == 0 ? -1 : (m == INT_MIN ? INT_MAX : -m);
    int end = rest.FindNth(endMarker, mth, whole);
    return end < 0 ? D() : rest.Left(end);
}

template <typename T, typename D>
D XJTextT<T, D>::SpanExcluding(const T* set) const
{
    if (!set)
        return this->Left(StrLen());
    return this->Left(static_cast<int>(XJStringDetail::Traits<T>::CSpan(this->c_str(), set)));
}

template <typename T, typename D>
D XJTextT<T, D>::SpanIncluding(const T* set) const
{
    if (!set)
        return D();
    return this->Left(static_cast<int>(XJStringDetail::Traits<T>::Span(this->c_str(), set)));
}

template <typename T, typename D>
template <typename Pred>
void XJTextT<T, D>::TrimLeftIf(Pred removable)
{
    int k = 0;
    while (k < this->m_Length && removable(this->m_pBuf[k]))
        ++k;
    if (k > 0)
        this->Assign(this->m_pBuf + k, this->m_Length - k);
}

template <typename T, typename D>
template <typename Pred>
void XJTextT<T, D>::TrimRightIf(bool whole, Pred removable)
{
    int runStart = -1;
    for (int i = 0; i < this->m_Length; ++i) {
        T c = this->m_pBuf[i];
        if (!whole && c == 0)
            break;
        if (removable(c)) {
            if (runStart < 0)
                runStart = i;
        } else {
            runStart = -1;
        }
    }
    if (runStart >= 0)
        this->Assign(this->m_pBuf, runStart);
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimLeft()
{
    TrimLeftIf([](T c) { return XJStringDetail::IsSpace(c); });
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimLeft(T c)
{
    TrimLeftIf([c](T x) { return x == c; });
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimLeft(const T* set)
{
    if (set && *set) {
        std::basic_string<T> s(set);  // the set may lie in this block
        TrimLeftIf([&s](T x) { return x == 0 || s.find(x) != std::basic_string<T>::npos; });
    }
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimLeft(const D& set, bool whole)
{
    std::basic_string<T> s = whole ? std::basic_string<T>(set.c_str(), static_cast<size_t>(set.GetLength()))
                                   : std::basic_string<T>(set.c_str());
    if (!s.empty()) {
        if (whole)
            TrimLeftIf([&s](T x) { return s.find(x) != std::basic_string<T>::npos; });
        else
            TrimLeftIf([&s](T x) { return x == 0 || s.find(x) != std::basic_string<T>::npos; });
    }
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimRight(bool whole)
{
    TrimRightIf(whole, [](T c) { return XJStringDetail::IsSpace(c); });
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimRight(T c, bool whole)
{
    TrimRightIf(whole, [c](T x) { return x == c; });
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimRight(const T* set)
{
    if (set && *set) {
        std::basic_string<T> s(set);
        TrimRightIf(false, [&s](T x) { return s.find(x) != std::basic_string<T>::npos; });
    }
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::TrimRight(const D& set, bool whole)
{
    std::basic_string<T> s = whole ? std::basic_string<T>(set.c_str(), static_cast<size_t>(set.GetLength()))
                                   : std::basic_string<T>(set.c_str());
    if (!s.empty())
        TrimRightIf(whole, [&s](T x) { return s.find(x) != std::basic_string<T>::npos; });
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::MakeUpper()
{
    for (int i = 0; i < this->m_Length; ++i)
        this->m_pBuf[i] = XJStringDetail::ToUpper(this->m_pBuf[i]);
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::MakeLower()
{
    for (int i = 0; i < this->m_Length; ++i)
        this->m_pBuf[i] = XJStringDetail::ToLower(this->m_pBuf[i]);
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::MakeReverse(bool whole)
{
    int n = whole ? this->m_Length : StrLen();
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        T c = this->m_pBuf[i];
        this->m_pBuf[i] = this->m_pBuf[j];
        this->m_pBuf[j] = c;
    }
    return this->Self();
}

template <typename T, typename D>
int XJTextT<T, D>::Replace(const T* text, const T* replacement)
{
    typedef XJStringDetail::Traits<T> Tr;
    if (!text || !*text || !this->m_pBuf)
        return 0;
    // Search and replacement may point into this block, which is rewritten.
    std::basic_string<T> s(text);
    std::basic_string<T> r(replacement ? replacement : s.c_str() + s.size());
    const int slen = static_cast<int>(s.size());
    const int rlen = static_cast<int>(r.size());

    // Occurrences segment by segment: a zero ends a segment, not the text.
    std::vector<int32> found;
    const T* b = this->m_pBuf;
    int i = 0;
    while (i < this->m_Length) {
        const T* p = Tr::Str(b + i, s.c_str());
        if (p) {
            int at = static_cast<int>(p - b);
            if (at + slen > this->m_Length)
                break;  // behind the length (terminator overwritten by a direct write)
            found.push_back(at);
            i = at + slen;
        } else {
            i += static_cast<int>(Tr::Len(b + i)) + 1;
        }
    }
    if (found.empty())
        return 0;

    const int oldLength = this->m_Length;
    const int count = static_cast<int>(found.size());
    int32 newLength =
        XJStringDetail::CheckedCount(static_cast<long long>(oldLength) + static_cast<long long>(rlen - slen) * count);
    this->Reserve(XJStringDetail::CheckedCount(static_cast<long long>(newLength) + 1));
    T* w = this->m_pBuf;
    const size_t es = sizeof(T);
    if (rlen <= slen) {
        int dst = found[0];
        for (int k = 0; k < count; ++k) {
            std::memcpy(w + dst, r.data(), static_cast<size_t>(rlen) * es);
            dst += rlen;
            int from = found[k] + slen;
            int to = k + 1 < count ? found[k + 1] : oldLength;
            std::memmove(w + dst, w + from, static_cast<size_t>(to - from) * es);
            dst += to - from;
        }
        std::memset(w + newLength, 0, static_cast<size_t>(oldLength - newLength + 1) * es);
    } else {
        int srcEnd = oldLength;
        int dstEnd = newLength;
        for (int k = count - 1; k >= 0; --k) {
            int from = found[k] + slen;
            int n = srcEnd - from;
            std::memmove(w + dstEnd - n, w + from, static_cast<size_t>(n) * es);
            dstEnd -= n;
            std::memcpy(w + dstEnd - rlen, r.data(), static_cast<size_t>(rlen) * es);
            dstEnd -= rlen;
            srcEnd = found[k];
        }
        w[newLength] = 0;
    }
    this->m_Length = newLength;
    return count;
}

template <typename T, typename D>
void XJTextT<T, D>::FormatInto(int offset, const T* format, va_list args)
{
    const int savedErrno = errno;
    errno = 0;
    const int L = offset;
    long long room = static_cast<long long>(this->m_Capacity) - L - 1;
    int n = room > 1024 ? static_cast<int>(room) : 1024;
    int32 need = XJStringDetail::CheckedCount(static_cast<long long>(L) + n + 1);
    const T* guardBegin = this->m_pBuf;
    const T* guardEnd = this->m_pBuf + this->m_Capacity;
    // Arguments may point into the old block: it is released after formatting.
    std::unique_ptr<T[]> old(this->m_Capacity < need ? this->SwapBlock(need, true) : nullptr);
    int r = -1;
    if (format) {
        va_list a;
        va_copy(a, args);
        if (old)
            r = XJFormat::VFormat(this->m_pBuf + L, static_cast<size_t>(n), format, a);
        else
            r = XJFormat::VFormatGuarded(this->m_pBuf + L, static_cast<size_t>(n), format, a, guardBegin, guardEnd);
        va_end(a);
        if (r == -2) {
            // An argument points into this block, which would be overwritten
            // while it is read: format into a second object and take its block.
            errno = savedErrno;
            D other;
            other.SetCapacity(this->m_Capacity, false);
            other.Assign(this->m_pBuf, L);
            other.FormatInto(L, format, args);
            this->MoveFrom(other);
            return;
        }
        if (r >= n) {
            this->SetCapacity(XJStringDetail::CheckedCount(static_cast<long long>(L) + r + 2), true);
            va_copy(a, args);
            r = XJFormat::VFormat(this->m_pBuf + L, static_cast<size_t>(r) + 1, format, a);
            va_end(a);
        }
    } else {
        errno = EINVAL;
    }
    if (r < 0 && (errno == EINVAL || n > 2147483645)) {
        // An invalid format shows itself.
        errno = savedErrno;
        this->SetLength(L);
        if (format)
            this->Append(format,
                         XJStringDetail::CheckedCount(static_cast<long long>(XJStringDetail::Traits<T>::Len(format))));
        return;
    }
    errno = savedErrno;
    if (r >= 0) {
        this->SetLength(L + r);
    } else {
        int k = L;
        while (k < this->m_Capacity - 1 && this->m_pBuf[k])
            ++k;
        this->SetLength(k);
    }
}

template <typename T, typename D>
D& XJTextT<T, D>::FormatV(const T* format, va_list args)
{
    FormatInto(0, format, args);
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::FormatAppendV(const T* format, va_list args)
{
    FormatInto(this->m_Length, format, args);
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::Format(const T* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        FormatInto(0, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return this->Self();
}

template <typename T, typename D>
D& XJTextT<T, D>::FormatAppend(const T* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        FormatInto(this->m_Length, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return this->Self();
}

template <typename T, typename D>
D XJTextT<T, D>::FormatSV(const T* format, va_list args)
{
    D result;
    result.FormatV(format, args);
    return result;
}

template <typename T, typename D>
D XJTextT<T, D>::FormatS(const T* format, ...)
{
    D result;
    va_list args;
    va_start(args, format);
    try {
        result.FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return result;
}

template <typename T, typename D>
D& XJTextT<T, D>::FormatMessage(const T* message, ...)
{
    std::basic_string<T> out;
    va_list args;
    va_start(args, message);
    bool ok = XJFormat::FormatMessage(out, message, args);
    va_end(args);
    if (ok)
        this->Assign(out.data(), XJStringDetail::CheckedCount(static_cast<long long>(out.size())));
    return this->Self();
}
