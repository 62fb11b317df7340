// The driver's text and byte classes.
//
// XJStringA (alias XJString) holds narrow text, XJBinaryBuffer raw bytes and
// XJStringW (Base/XJStringW.h) UTF-16 text. All three share one storage core:
// an owned heap block, a signed 32-bit length and a signed 32-bit capacity
// (terminator slot included; 0 exactly when there is no block). Texts grow
// exactly (no spare room); XJBinaryBuffer's appends double its block and
// GetAppendBuffer adds the growth factor asked for. Positions and
// counts are clamped, never errors; searches give -1 for "not found"; a null
// text reads as empty. Allocation failure throws std::bad_alloc and leaves an
// existing object valid. One thread per object.
#pragma once

#include "Platform/XJTypes.h"

#include <cstdarg>

class XJStringA;
class XJStringW;
class XJBinaryBuffer;

// Texts grow to exactly what their content needs; byte buffers, which are
// filled by many appends (answers, packets, files), grow geometrically so
// that appending stays amortised constant time.
template <typename Derived>
struct XJStringGrowth {
    static constexpr bool kGeometric = false;
};
template <>
struct XJStringGrowth<XJBinaryBuffer> {
    static constexpr bool kGeometric = true;
};

// Storage and the operations every class shares. Results that are objects or
// references are of the class itself (Derived).
template <typename T, typename Derived>
class XJStringT {
public:
    typedef T XCHAR;

    // Size and access.
    int GetLength() const { return m_Length; }
    int GetAllocLength() const { return m_Capacity; }
    bool IsEmpty() const { return m_Length == 0; }
    bool IsInside(const void* p) const;
    T GetAt(int index) const { return (index >= 0 && index < m_Length) ? m_pBuf[index] : T(0); }
    T operator[](int index) const { return GetAt(index); }
    Derived& SetAt(int index, T value);
    const T* c_str() const { return m_pBuf ? m_pBuf : s_Empty; }
    operator const T*() const { return c_str(); }

    // Storage core: the block becomes exactly n elements (see the class notes).
    void SetCapacity(int n, bool copy);

    // Editing.
    Derived& Assign(const T* p, int count);
    Derived& Append(const T* p, int count);
    Derived& operator+=(const Derived& other) { return Append(other.c_str(), other.GetLength()); }
    Derived& operator+=(const T* text);
    Derived& operator+=(T value);
    int Insert(int pos, T value);
    int Delete(int pos, int count = 1);
    int Remove(T value);
    int Replace(T oldValue, T newValue);
    Derived& Empty(bool freeMemory = false);
    Derived& SetLength(int n);
    // Writable block with room for at least minLength elements and the
    // terminator; the length is not changed.
    T* GetBuffer(int minLength = 0);
    // The capacity becomes exactly n + 1, a longer text is cut to n.
    T* GetBufferSetLength(int n);
    Derived& FreeExtra();

    // Extraction over the whole length.
    Derived Left(int count) const;
    Derived Mid(int pos) const;
    Derived Mid(int pos, int count) const;

    // Byte arrays: the shorter sorts first, equal lengths by memcmp (-1/0/1).
    int CompareBinary(const Derived& other) const;

protected:
    XJStringT() = default;
    XJStringT(const XJStringT& other) { Assign(other.c_str(), other.GetLength()); }
    XJStringT(XJStringT&& other) noexcept : m_pBuf(other.m_pBuf), m_Length(other.m_Length), m_Capacity(other.m_Capacity)
    {
        other.m_pBuf = nullptr;
        other.m_Length = 0;
        other.m_Capacity = 0;
    }
    ~XJStringT();
    void CopyFrom(const XJStringT& other)
    {
        if (this != &other)
            Assign(other.c_str(), other.GetLength());
    }
    void MoveFrom(XJStringT& other) noexcept;
    XJStringT& operator=(const XJStringT&) = delete;
    XJStringT& operator=(XJStringT&&) = delete;

    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
    // Grows to exactly n elements, content kept, when the block is smaller.
    void Reserve(int n)
    {
        if (m_Capacity < n)
            SetCapacity(n, true);
    }
    // The capacity an append that needs n elements grows to (n or more).
    int AppendCapacity(int n) const
    {
        if (!XJStringGrowth<Derived>::kGeometric || m_Capacity == 0)
            return n;
        const long long doubled = 2LL * m_Capacity;
        return doubled > n ? (doubled > 2147483647LL ? 2147483647 : int(doubled)) : n;
    }
    void ZeroFrom(int index);
    void ReleaseBlock();
    // SetCapacity to a different size, handing the old block to the caller.
    T* SwapBlock(int n, bool copy);
    // Whole-length search of count elements at p from start; -1 when absent.
    int FindElements(const T* p, int count, int start) const;

    T* m_pBuf = nullptr;
    int32 m_Length = 0;
    int32 m_Capacity = 0;

    static const T s_Empty[1];
};

template <typename T, typename Derived>
const T XJStringT<T, Derived>::s_Empty[1] = {T(0)};

// Text operations shared by XJStringA and XJStringW. The "whole" flag selects
// the whole length (embedded zeros are ordinary characters) instead of the
// zero-terminated view.
template <typename T, typename Derived>
class XJTextT : public XJStringT<T, Derived> {
    typedef XJStringT<T, Derived> Base;

public:
    using Base::Insert;
    using Base::Replace;

    int StrLen() const;
    bool IsPlainText() const;
    bool HasEmbeddedZero() const { return !IsPlainText(); }

    int Insert(int pos, const T* text);
    // Ends direct writing; -1 takes the zero-terminated length of the block.
    Derived& ReleaseBuffer(int length = -1);

    // Comparison: -1/0/1 unless noted; a null text gives 1.
    int Compare(const Derived& other) const;
    int Compare(const T* text) const;
    int CompareNoCase(const T* text) const;  // negative/zero/positive
    int Collate(const T* text) const;
    int CollateNoCase(const T* text) const;

    // Search; indexes into the text, -1 when absent.
    int Find(T c, int start = 0) const;
    int Find(const T* text, int start = 0) const;
    int Find(const Derived& pattern, int start = 0) const;
    int FindNoCase(const T* text, int start = 0) const;
    int FindOneOf(const T* set) const;
    int FindOneOf(const T* set, int setCount, int start) const;
    int ReverseFind(T c, bool whole = false) const;
    // n-th non-overlapping occurrence (0 = 1 = first; -1 = last, -2 ...).
    int FindNth(const Derived& pattern, int n, bool whole = false) const;

    // Extraction.
    Derived Right(int count, bool whole = true) const;
    Derived LeftOf(const Derived& pattern, int n = 1, bool whole = false) const;
    // n = 0 or 1: behind the last occurrence, 2 the last but one; -1 the first.
    Derived RightOf(const Derived& pattern, int n = 1, bool whole = false) const;
    Derived MidBetween(const Derived& startMarker, const Derived& endMarker, bool whole = false) const;
    Derived MidBetween(const Derived& startMarker, int n, const Derived& endMarker, int m, bool whole = false) const;
    Derived SpanExcluding(const T* set) const;
    Derived SpanIncluding(const T* set) const;

    // Trimming and case.
    Derived& TrimLeft();
    Derived& TrimLeft(T c);
    Derived& TrimLeft(const T* set);
    Derived& TrimLeft(const Derived& set, bool whole = false);
    Derived& TrimRight(bool whole = false);
    Derived& TrimRight(T c, bool whole = false);
    Derived& TrimRight(const T* set);
    Derived& TrimRight(const Derived& set, bool whole = false);
    Derived& MakeUpper();
    Derived& MakeLower();
    Derived& MakeReverse(bool whole = false);
    // Replaces every occurrence of text by replacement (null = delete); returns the count.
    int Replace(const T* text, const T* replacement);

    // printf-style formatting (Windows size prefixes such as "%016I64x" work).
    Derived& Format(const T* format, ...);
    Derived& FormatV(const T* format, va_list args);
    Derived& FormatAppend(const T* format, ...);
    Derived& FormatAppendV(const T* format, va_list args);
    static Derived FormatS(const T* format, ...);
    static Derived FormatSV(const T* format, va_list args);
    // Message text with inserts (%1, %2!d!, ...); unchanged when it fails.
    Derived& FormatMessage(const T* message, ...);

protected:
    XJTextT() = default;
    XJTextT(const XJTextT&) = default;
    XJTextT(XJTextT&&) noexcept = default;
    ~XJTextT() = default;

private:
    // Cuts the text at the start of a trailing run of removable characters.
    template <typename Pred>
    void TrimRightIf(bool whole, Pred removable);
    template <typename Pred>
    void TrimLeftIf(Pred removable);
    int FindNthView(const Derived& pattern, int n, bool whole, int* patternLength) const;
    void FormatInto(int offset, const T* format, va_list args);
};

// Narrow text (the ANSI code page of this platform is UTF-8).
class XJStringA : public XJTextT<char, XJStringA> {
public:
    XJStringA() = default;
    XJStringA(const XJStringA& other) = default;
    XJStringA(XJStringA&& other) noexcept = default;
    XJStringA(char c, int count);
    XJStringA(const char* text);
    XJStringA(const char* p, int count);
    XJStringA(const unsigned char* text);
    // From UTF-16, converted with CP_ACP; count -1 = up to the terminator.
    XJStringA(const XJWChar* text);
    XJStringA(const XJWChar* p, int count);
    XJStringA(XJWChar c, int count);
    ~XJStringA() = default;

    XJStringA& operator=(const XJStringA& other)
    {
        CopyFrom(other);
        return *this;
    }
    XJStringA& operator=(XJStringA&& other) noexcept
    {
        MoveFrom(other);
        return *this;
    }
    XJStringA& operator=(char c);
    XJStringA& operator=(const char* text);  // null: empty, block kept
    XJStringA& operator=(const XJWChar* text);

    // Code-page conversions; a null source, a count of 0 or a failed
    // conversion leave the object empty without a block.
    // UTF-16 -> text in codePage (count in elements, -1 = terminated).
    const char* StoreConverted(const XJWChar* src, int count, unsigned int codePage);
    // Text in codePage -> UTF-16 units stored as bytes (length = 2 * units).
    const char* StoreConverted(const char* src, int count, unsigned int codePage);

    // Numbers from the zero-terminated view ("C" locale). end receives the
    // index of the first character not used (0 when nothing was converted).
    int atoi() const;
    double atof() const;
    int32 strtol(int32* end = nullptr, int base = 10) const;
    uint32 strtoul(int32* end = nullptr, int base = 10) const;
    int64 strtoll(int32* end = nullptr, int base = 10) const;
    uint64 strtoull(int32* end = nullptr, int base = 10) const;
    double strtod(int32* end = nullptr) const;
    int sscanf(const char* format, ...) const;
};

// The name most of the driver uses for text.
typedef XJStringA XJString;

XJStringA operator+(const XJStringA& a, const XJStringA& b);
XJStringA operator+(const XJStringA& a, char b);
XJStringA operator+(const XJStringA& a, const char* b);
XJStringA operator+(char a, const XJStringA& b);
XJStringA operator+(const char* a, const XJStringA& b);

// XJStringA with XJStringA: the sign of Compare.
inline bool operator==(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) == 0;
}
inline bool operator!=(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) != 0;
}
inline bool operator<(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<=(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator>(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>=(const XJStringA& a, const XJStringA& b)
{
    return a.Compare(b) >= 0;
}

// XJStringA with a zero-terminated text: unsigned bytes; null sorts below
// every string, the empty one included.
int XJCompareWithNull(const char* a, const char* b);
inline bool operator==(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) == 0;
}
inline bool operator!=(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) != 0;
}
inline bool operator<(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) < 0;
}
inline bool operator<=(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) <= 0;
}
inline bool operator>(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) > 0;
}
inline bool operator>=(const XJStringA& a, const char* b)
{
    return XJCompareWithNull(a.c_str(), b) >= 0;
}
inline bool operator==(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) == 0;
}
inline bool operator!=(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) != 0;
}
inline bool operator<(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) < 0;
}
inline bool operator<=(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) <= 0;
}
inline bool operator>(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) > 0;
}
inline bool operator>=(const char* a, const XJStringA& b)
{
    return XJCompareWithNull(a, b.c_str()) >= 0;
}

// Raw bytes; always zero-terminated behind the length.
class XJBinaryBuffer : public XJStringT<char, XJBinaryBuffer> {
    typedef XJStringT<char, XJBinaryBuffer> Base;

public:
    XJBinaryBuffer() = default;
    XJBinaryBuffer(const XJBinaryBuffer& other) = default;
    XJBinaryBuffer(XJBinaryBuffer&& other) noexcept = default;
    XJBinaryBuffer(char value, int count);
    // count -1 = up to the terminating zero.
    XJBinaryBuffer(const char* p, int count);
    XJBinaryBuffer(const void* p, int count);
    ~XJBinaryBuffer() = default;

    XJBinaryBuffer& operator=(const XJBinaryBuffer& other)
    {
        CopyFrom(other);
        return *this;
    }
    XJBinaryBuffer& operator=(XJBinaryBuffer&& other) noexcept
    {
        MoveFrom(other);
        return *this;
    }
    XJBinaryBuffer& operator=(char value);
    XJBinaryBuffer& operator=(const char* text);  // its bytes without the terminator

    const uint8* c_buf() const { return reinterpret_cast<const uint8*>(c_str()); }

    // Shrinking zero-fills the bytes behind the new length.
    XJBinaryBuffer& SetLength(int n);
    // Sizes the buffer to n bytes (see SetLength) and returns the block.
    char* GetBufferSetLength(int n);
    // Room for count more bytes; grows to (length + 1 + count) * (1 + growth)
    // when too small. Returns the position behind the content; the caller
    // writes there and then sets the length.
    char* GetAppendBuffer(int count, double growthFactor = 0.5);

    // -1 when fewer than count bytes are held, else memcmp of the first count.
    int memcmp(const void* p, int count) const;
    int Find(const XJBinaryBuffer& pattern, int start = 0) const;
    XJBinaryBuffer Right(int count) const;
};

XJBinaryBuffer operator+(const XJBinaryBuffer& a, const XJBinaryBuffer& b);
bool operator==(const XJBinaryBuffer& a, const XJBinaryBuffer& b);
inline bool operator!=(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return !(a == b);
}
bool operator<(const XJBinaryBuffer& a, const XJBinaryBuffer& b);
inline bool operator>(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return b < a;
}
inline bool operator<=(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return !(b < a);
}
inline bool operator>=(const XJBinaryBuffer& a, const XJBinaryBuffer& b)
{
    return !(a < b);
}

// Text and bytes do not compare; without these the pointer conversions
// would silently compare addresses or the zero-terminated view.
bool operator==(const XJBinaryBuffer&, const char*) = delete;
bool operator!=(const XJBinaryBuffer&, const char*) = delete;
bool operator==(const char*, const XJBinaryBuffer&) = delete;
bool operator!=(const char*, const XJBinaryBuffer&) = delete;
bool operator==(const XJStringA&, const XJBinaryBuffer&) = delete;
bool operator!=(const XJStringA&, const XJBinaryBuffer&) = delete;
bool operator<(const XJStringA&, const XJBinaryBuffer&) = delete;
bool operator==(const XJBinaryBuffer&, const XJStringA&) = delete;
bool operator!=(const XJBinaryBuffer&, const XJStringA&) = delete;
bool operator<(const XJBinaryBuffer&, const XJStringA&) = delete;

// Case-insensitive (ASCII) substring search; null when absent or an argument is null.
const char* XJStrStrIA(const char* text, const char* pattern);
const XJWChar* XJStrStrIW(const XJWChar* text, const XJWChar* pattern);

extern template class XJStringT<char, XJStringA>;
extern template class XJStringT<char, XJBinaryBuffer>;
extern template class XJTextT<char, XJStringA>;
