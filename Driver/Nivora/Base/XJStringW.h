// UTF-16 text (char16_t units) with the operations of XJStringA, except the
// number conversions. Narrow text converts with CP_ACP (UTF-8 here; invalid
// UTF-8 bytes are read as Windows-1252).
#pragma once

#include "Base/XJString.h"

class XJStringW : public XJTextT<XJWChar, XJStringW> {
public:
    XJStringW() = default;
    XJStringW(const XJStringW& other) = default;
    XJStringW(XJStringW&& other) noexcept = default;
    XJStringW(const XJWChar* text);
    XJStringW(const XJWChar* p, int count);
    XJStringW(XJWChar c, int count);
    // From narrow text in CP_ACP; count -1 = up to the terminator.
    XJStringW(const char* text);
    XJStringW(const unsigned char* text);
    XJStringW(const char* p, int count);
    XJStringW(char c, int count);
    ~XJStringW() = default;

    XJStringW& operator=(const XJStringW& other)
    {
        CopyFrom(other);
        return *this;
    }
    XJStringW& operator=(XJStringW&& other) noexcept
    {
        MoveFrom(other);
        return *this;
    }
    XJStringW& operator=(const XJWChar* text);  // null: empty, block kept
    XJStringW& operator=(XJWChar c);
    XJStringW& operator=(const char* text);

    // Narrow text in codePage -> UTF-16. A null source, a count of 0 or a
    // failed conversion leave the object empty without a block.
    const XJWChar* StoreConverted(const char* src, int count, unsigned int codePage);
    // UTF-16 -> bytes in codePage, packed two per element; the result reads
    // as zero-terminated narrow text.
    const char* StoreConverted(const XJWChar* src, int count, unsigned int codePage);
};

XJStringW operator+(const XJStringW& a, const XJStringW& b);
XJStringW operator+(const XJStringW& a, XJWChar b);
XJStringW operator+(const XJStringW& a, const XJWChar* b);
XJStringW operator+(XJWChar a, const XJStringW& b);
XJStringW operator+(const XJWChar* a, const XJStringW& b);

inline bool operator==(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) == 0;
}
inline bool operator!=(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) != 0;
}
inline bool operator<(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<=(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator>(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>=(const XJStringW& a, const XJStringW& b)
{
    return a.Compare(b) >= 0;
}

// Unsigned 16-bit units; null sorts below every string, the empty one included.
int XJCompareWithNull(const XJWChar* a, const XJWChar* b);
inline bool operator==(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) == 0;
}
inline bool operator!=(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) != 0;
}
inline bool operator<(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) < 0;
}
inline bool operator<=(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) <= 0;
}
inline bool operator>(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) > 0;
}
inline bool operator>=(const XJStringW& a, const XJWChar* b)
{
    return XJCompareWithNull(a.c_str(), b) >= 0;
}
inline bool operator==(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) == 0;
}
inline bool operator!=(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) != 0;
}
inline bool operator<(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) < 0;
}
inline bool operator<=(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) <= 0;
}
inline bool operator>(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) > 0;
}
inline bool operator>=(const XJWChar* a, const XJStringW& b)
{
    return XJCompareWithNull(a, b.c_str()) >= 0;
}

extern template class XJStringT<XJWChar, XJStringW>;
extern template class XJTextT<XJWChar, XJStringW>;
