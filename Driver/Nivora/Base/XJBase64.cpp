#include "Base/XJBase64.h"

#include <utility>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

XJStringA Base64Encode(const void* data, int32 length)
{
    XJStringA out;
    if (!data || length <= 0)
        return out;
    const uint8* bytes = static_cast<const uint8*>(data);
    const int32 groups = (length + 2) / 3;
    out.SetLength(groups * 4);
    char* p = out.GetBuffer();
    for (int32 i = 0; i < length; i += 3) {
        const int32 left = length - i;
        const uint32 v = (uint32(bytes[i]) << 16) | (left > 1 ? uint32(bytes[i + 1]) << 8 : 0) |
                         (left > 2 ? uint32(bytes[i + 2]) : 0);
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        *p++ = left > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

bool Base64Decode(const char* text, int32 length, XJBinaryBuffer& out)
{
    out.Empty();
    if (!text || length < 0 || length % 4 != 0)
        return false;
    XJBinaryBuffer result;
    for (int32 i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        int pad = 0;
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        uint32 v = 0;
        for (int j = 0; j < 4; ++j) {
            const int d = j >= 4 - pad ? 0 : DecodeChar(text[i + j]);
            if (d < 0)
                return false;
            v = (v << 6) | uint32(d);
        }
        // The unused bits before the padding must be zero.
        if ((pad == 1 && (v & 0xff) != 0) || (pad == 2 && (v & 0xffff) != 0))
            return false;
        const char bytes[3] = {char(v >> 16), char(v >> 8), char(v)};
        result.Append(bytes, 3 - pad);
    }
    out = std::move(result);
    return true;
}
