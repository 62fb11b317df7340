#include "Base/XJStringW.h"

#include "Base/XJCodePage.h"
#include "Base/XJStringImpl.h"

#include <climits>
#include <cstring>
#include <string>

template class XJStringT<XJWChar, XJStringW>;
template class XJTextT<XJWChar, XJStringW>;

namespace {

int32 Length16(const XJWChar* text)
{
    return XJStringDetail::CheckedCount(static_cast<long long>(XJCodePage::StrLen16(text)));
}

}  // namespace

XJStringW::XJStringW(const XJWChar* text)
{
    if (text)
        Assign(text, Length16(text));
}

XJStringW::XJStringW(const XJWChar* p, int count)
{
    Assign(p, count);
}

XJStringW::XJStringW(XJWChar c, int count)
{
    if (count > 0) {
        SetCapacity(XJStringDetail::CheckedCount(static_cast<long long>(count) + 1), false);
        for (int i = 0; i < count; ++i)
            m_pBuf[i] = c;
        m_Length = count;
    }
}

XJStringW::XJStringW(const char* text)
{
    StoreConverted(text, -1, CP_ACP);
}

XJStringW::XJStringW(const unsigned char* text)
{
    StoreConverted(reinterpret_cast<const char*>(text), -1, CP_ACP);
}

XJStringW::XJStringW(const char* p, int count)
{
    StoreConverted(p, count, CP_ACP);
}

XJStringW::XJStringW(char c, int count)
{
    if (count > 0) {
        std::string bytes(static_cast<size_t>(count), c);
        StoreConverted(bytes.c_str(), count, CP_ACP);
    }
}

XJStringW& XJStringW::operator=(const XJWChar* text)
{
    if (text)
        Assign(text, Length16(text));
    else
        Assign(nullptr, 0);
    return *this;
}

XJStringW& XJStringW::operator=(XJWChar c)
{
    Assign(&c, 1);
    return *this;
}

XJStringW& XJStringW::operator=(const char* text)
{
    StoreConverted(text, -1, CP_ACP);
    return *this;
}

const XJWChar* XJStringW::StoreConverted(const char* src, int count, unsigned int codePage)
{
    if (!src || count == 0 || count < -1) {
        ReleaseBlock();
        return c_str();
    }
    size_t n = count == -1 ? std::strlen(src) : static_cast<size_t>(count);
    std::string copy;
    if (XJStringDetail::PointsInto(src, m_pBuf, static_cast<size_t>(m_Capacity) * sizeof(XJWChar))) {
        copy.assign(src, n);
        src = copy.c_str();
    }
    int srcLen = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int units = n ? XJCodePage::ToUtf16(codePage, src, srcLen, nullptr, 0) : 0;
    if (units <= 0) {
        ReleaseBlock();
        return c_str();
    }
    Reserve(XJStringDetail::CheckedCount(static_cast<long long>(units) + 1));
    int written = XJCodePage::ToUtf16(codePage, src, srcLen, m_pBuf, units);
    if (written <= 0) {
        ReleaseBlock();
        return c_str();
    }
    m_Length = written;
    ZeroFrom(written);
    return c_str();
}

const char* XJStringW::StoreConverted(const XJWChar* src, int count, unsigned int codePage)
{
    if (!src || count == 0 || count < -1) {
        ReleaseBlock();
        return reinterpret_cast<const char*>(c_str());
    }
    size_t n = count == -1 ? XJCodePage::StrLen16(src) : static_cast<size_t>(count);
    int srcLen = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    int bytes = n ? XJCodePage::FromUtf16(codePage, src, srcLen, nullptr, 0) : 0;
    if (bytes <= 0) {
        ReleaseBlock();
        return reinterpret_cast<const char*>(c_str());
    }
    // Converted beside the block, which may hold the source.
    std::string out(static_cast<size_t>(bytes), '\0');
    if (XJCodePage::FromUtf16(codePage, src, srcLen, &out[0], bytes) != bytes) {
        ReleaseBlock();
        return reinterpret_cast<const char*>(c_str());
    }
    int elements = (bytes + 1) / 2;
    Reserve(elements + 1);
    ZeroFrom(0);
    std::memcpy(m_pBuf, out.data(), static_cast<size_t>(bytes));
    m_Length = elements;
    return reinterpret_cast<const char*>(c_str());
}

XJStringW operator+(const XJStringW& a, const XJStringW& b)
{
    XJStringW r(a);
    r += b;
    return r;
}

XJStringW operator+(const XJStringW& a, XJWChar b)
{
    XJStringW r(a);
    r += b;
    return r;
}

XJStringW operator+(const XJStringW& a, const XJWChar* b)
{
    XJStringW r(a);
    r += b;
    return r;
}

XJStringW operator+(XJWChar a, const XJStringW& b)
{
    XJStringW r(a, 1);
    r += b;
    return r;
}

XJStringW operator+(const XJWChar* a, const XJStringW& b)
{
    XJStringW r(a);
    r += b;
    return r;
}

int XJCompareWithNull(const XJWChar* a, const XJWChar* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    return XJStringDetail::Traits<XJWChar>::Cmp(a, b);
}
