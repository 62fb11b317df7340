#include "Api/ApiBuffers.h"

#include "Base/XJCodePage.h"
#include "Base/XJStringW.h"

#include <cstring>

namespace NivoraApi {

ERR_CODE CopyToLengthBuffer(const void* bytes, size_t byteCount, void* buffer, uint32* maxLen, size_t unitSize,
                            size_t* copied)
{
    size_t written = 0;
    ERR_CODE result = ERR_NOERROR;
    if (buffer) {
        // 64-bit so that a UTF-16 length above 2^31 does not wrap.
        const uint64 capacity = uint64(*maxLen) * unitSize;
        std::memset(buffer, 0, size_t(capacity));
        if (byteCount == 0) {
            *maxLen = 0;
        } else if (uint64(byteCount) > capacity) {
            written = size_t(capacity);
            std::memcpy(buffer, bytes, written);
            result = ERR_NOMEMORY;
        } else {
            written = byteCount;
            std::memcpy(buffer, bytes, written);
            *maxLen = uint32(byteCount / unitSize);
        }
    } else {
        *maxLen = uint32(byteCount / unitSize);
    }
    if (copied)
        *copied = written;
    return result;
}

namespace {

// Units of a cut that do not end inside a UTF-8 sequence.
size_t Utf8Cut(const char* text, size_t cut)
{
    size_t start = cut;
    // Back over continuation bytes to the lead byte of the last sequence.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && cut - start < 3)
        --start;
    if (start == 0)
        return cut;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t need = 1;
    if ((lead & 0xE0) == 0xC0)
        need = 2;
    else if ((lead & 0xF0) == 0xE0)
        need = 3;
    else if ((lead & 0xF8) == 0xF0)
        need = 4;
    else
        return cut;  // ASCII or not a lead byte: bytes, not characters
    const size_t have = cut - (start - 1);
    return have < need ? start - 1 : cut;
}

}  // namespace

void CopyTerminated(const char* text, size_t length, char* buffer, int32 maxLen)
{
    if (!buffer || maxLen <= 0)
        return;
    std::memset(buffer, 0, size_t(maxLen));
    size_t count = length < size_t(maxLen - 1) ? length : size_t(maxLen - 1);
    if (count < length)
        count = Utf8Cut(text, count);
    if (count)
        std::memcpy(buffer, text, count);
}

void CopyTerminated(const XJWChar* text, size_t length, XJWChar* buffer, int32 maxLen)
{
    if (!buffer || maxLen <= 0)
        return;
    std::memset(buffer, 0, size_t(maxLen) * sizeof(XJWChar));
    size_t count = length < size_t(maxLen - 1) ? length : size_t(maxLen - 1);
    // Never the high half of a surrogate pair alone.
    if (count < length && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF)
        --count;
    if (count)
        std::memcpy(buffer, text, count * sizeof(XJWChar));
}

XJStringW ToWide(const XJStringA& text)
{
    XJStringW wide;
    if (!text.IsEmpty())
        wide.StoreConverted(text.c_str(), text.GetLength(), CP_ACP);
    return wide;
}

NarrowArg::NarrowArg(const XJWChar* text) : m_IsNull(text == nullptr)
{
    if (text)
        m_Text.StoreConverted(text, -1, CP_ACP);
}

}  // namespace NivoraApi
