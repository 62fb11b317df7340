#include "Base/XJDigest.h"

#include <cstring>

namespace {

const uint8 kPadding[64] = {0x80};

inline uint32 RotateLeft(uint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// F in its select form, one operation shorter than the RFC text.
inline uint32 F(uint32 x, uint32 y, uint32 z)
{
    return z ^ (x & (y ^ z));
}
inline uint32 H(uint32 x, uint32 y, uint32 z)
{
    return x ^ y ^ z;
}
inline uint32 I(uint32 x, uint32 y, uint32 z)
{
    return y ^ (x | ~z);
}

// The sum of a, the word and the constant does not wait for b, the value
// just computed, so it is formed first.
#define MD5_STEP(f, a, b, c, d, x, s, ac)                                                                              \
    (a) += (x) + uint32(ac);                                                                                           \
    (a) += f((b), (c), (d));                                                                                           \
    (a) = RotateLeft((a), (s)) + (b)

// G's two terms share no bits, so it can be added in two parts, the first
// of which does not wait for b.
#define MD5_STEP_G(a, b, c, d, x, s, ac)                                                                               \
    (a) += (x) + uint32(ac);                                                                                           \
    (a) += (c) & ~(d);                                                                                                 \
    (a) += (b) & (d);                                                                                                  \
    (a) = RotateLeft((a), (s)) + (b)

// H's steps come in pairs where the second's x ^ y is the first's y ^ z
// (the words turn by one each step), so each pair computes it once.
#define MD5_STEP_H2(a, b, c, d, x1, s1, ac1, x2, s2, ac2)                                                              \
    {                                                                                                                  \
        const uint32 t = (b) ^ (c);                                                                                    \
        (a) += (x1) + uint32(ac1);                                                                                     \
        (a) += t ^ (d);                                                                                                \
        (a) = RotateLeft((a), (s1)) + (b);                                                                             \
        (d) += (x2) + uint32(ac2);                                                                                     \
        (d) += (a) ^ t;                                                                                                \
        (d) = RotateLeft((d), (s2)) + (a);                                                                             \
    }

inline void LoadBlock(uint32 x[16], const uint8* block)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The words are stored least significant byte first already.
    std::memcpy(x, block, 64);
#else
    MD5Decode(x, block, 64);
#endif
}

// Compresses count consecutive blocks, the chaining words kept in registers
// between them.
void TransformBlocks(uint32 state[4], const uint8* block, size_t count)
{
    uint32 a0 = state[0], b0 = state[1], c0 = state[2], d0 = state[3];
    for (; count > 0; --count, block += 64) {
        uint32 x[16];
        LoadBlock(x, block);
        uint32 a = a0, b = b0, c = c0, d = d0;

        MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
        MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
        MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
        MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
        MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
        MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
        MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
        MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
        MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
        MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
        MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
        MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
        MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
        MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
        MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
        MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

        MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
        MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
        MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
        MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
        MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
        MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
        MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
        MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
        MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
        MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
        MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
        MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
        MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
        MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
        MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
        MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

        MD5_STEP_H2(a, b, c, d, x[5], 4, 0xfffa3942, x[8], 11, 0x8771f681);
        MD5_STEP_H2(c, d, a, b, x[11], 16, 0x6d9d6122, x[14], 23, 0xfde5380c);
        MD5_STEP_H2(a, b, c, d, x[1], 4, 0xa4beea44, x[4], 11, 0x4bdecfa9);
        MD5_STEP_H2(c, d, a, b, x[7], 16, 0xf6bb4b60, x[10], 23, 0xbebfbc70);
        MD5_STEP_H2(a, b, c, d, x[13], 4, 0x289b7ec6, x[0], 11, 0xeaa127fa);
        MD5_STEP_H2(c, d, a, b, x[3], 16, 0xd4ef3085, x[6], 23, 0x04881d05);
        MD5_STEP_H2(a, b, c, d, x[9], 4, 0xd9d4d039, x[12], 11, 0xe6db99e5);
        MD5_STEP_H2(c, d, a, b, x[15], 16, 0x1fa27cf8, x[2], 23, 0xc4ac5665);

        MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
        MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
        MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
        MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
        MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
        MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
        MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
        MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
        MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
        MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
        MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
        MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
        MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
        MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
        MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
        MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    state[0] = a0;
    state[1] = b0;
    state[2] = c0;
    state[3] = d0;
}

#undef MD5_STEP
#undef MD5_STEP_G
#undef MD5_STEP_H2

}  // namespace

void MD5Encode(uint8* output, const uint32* input, uint32 length)
{
    if (!output || !input) {
        return;
    }
    for (uint32 i = 0, j = 0; j + 4 <= length; ++i, j += 4) {
        output[j] = uint8(input[i] & 0xFF);
        output[j + 1] = uint8((input[i] >> 8) & 0xFF);
        output[j + 2] = uint8((input[i] >> 16) & 0xFF);
        output[j + 3] = uint8((input[i] >> 24) & 0xFF);
    }
}

void MD5Decode(uint32* output, const uint8* input, uint32 length)
{
    if (!output || !input) {
        return;
    }
    for (uint32 i = 0, j = 0; j + 4 <= length; ++i, j += 4) {
        output[i] = uint32(input[j]) | (uint32(input[j + 1]) << 8) | (uint32(input[j + 2]) << 16) |
                    (uint32(input[j + 3]) << 24);
    }
}

void MD5Init(MD5Context* context)
{
    if (!context) {
        return;
    }
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
    context->count[0] = 0;
    context->count[1] = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
    std::memset(context->digest, 0, sizeof(context->digest));
    context->hex[0] = '\0';
}

void MD5Transform(MD5Context* context, const uint8* block)
{
    if (!context || !block) {
        return;
    }
    TransformBlocks(context->state, block, 1);
}

void MD5Update(MD5Context* context, const uint8* input, uint32 length)
{
    if (!context || !input || length == 0) {
        return;
    }
    uint32 index = (context->count[0] >> 3) & 0x3F;
    const uint32 bits = length << 3;
    context->count[0] += bits;
    if (context->count[0] < bits) {
        context->count[1]++;
    }
    context->count[1] += length >> 29;

    const uint32 partLength = 64 - index;
    uint32 i = 0;
    if (length >= partLength) {
        std::memcpy(&context->buffer[index], input, partLength);
        TransformBlocks(context->state, context->buffer, 1);
        i = partLength;
        const uint32 whole = (length - i) / 64;
        TransformBlocks(context->state, &input[i], whole);
        i += whole * 64;
        index = 0;
    }
    std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5UpdateString(MD5Context* context, const char* text)
{
    if (!text) {
        return;
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(text);
    size_t remaining = std::strlen(text);
    // Texts beyond the 32-bit count of MD5Update go in pieces.
    while (remaining > 0) {
        const uint32 piece = remaining > 0x80000000u ? 0x80000000u : uint32(remaining);
        MD5Update(context, bytes, piece);
        bytes += piece;
        remaining -= piece;
    }
}

void MD5Final(MD5Context* context)
{
    if (!context) {
        return;
    }
    uint8 bits[8];
    MD5Encode(bits, context->count, 8);

    const uint32 index = (context->count[0] >> 3) & 0x3F;
    const uint32 padLength = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, kPadding, padLength);
    MD5Update(context, bits, 8);

    MD5Encode(context->digest, context->state, 16);
    static const char kHexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        context->hex[2 * i] = kHexDigits[context->digest[i] >> 4];
        context->hex[2 * i + 1] = kHexDigits[context->digest[i] & 0x0F];
    }
    context->hex[32] = '\0';

    std::memset(context->state, 0, sizeof(context->state));
    std::memset(context->count, 0, sizeof(context->count));
    std::memset(context->buffer, 0, sizeof(context->buffer));
}
