/*
 * Computes SHA-1 digests, in steps through a context or in one call. SHA1Update counts the bytes,
 * tops up a partly filled 64-byte buffer and passes each full block to Transform, which mixes it
 * into the five state words. SHA1Final pads what is left, writes the digest and wipes the working
 * state, so a context needs SHA1Init again before it takes new data.
 */
#include "Base/XJSha1.h"

#include <cstring>

namespace {

inline uint32 Sha1RotateLeft(uint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Words are built byte by byte as big-endian, so the result does not depend on the host's byte
// order. The outcome is added to state, which chains one block to the next.
void Transform(uint32 state[5], const uint8* block)
{
    uint32 w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32(block[4 * i]) << 24) | (uint32(block[4 * i + 1]) << 16) | (uint32(block[4 * i + 2]) << 8) |
               uint32(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = Sha1RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    uint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32 f, k;
        if (i < 20) {
            f = d ^ (b & (c ^ d));
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (d & (b | c));
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32 t = Sha1RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Sha1RotateLeft(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

void SHA1Init(SHA1Context* context)
{
    if (!context)
        return;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->state[4] = 0xc3d2e1f0;
    context->count = 0;
    std::memset(context->buffer, 0, sizeof(context->buffer));
    std::memset(context->digest, 0, sizeof(context->digest));
}

void SHA1Update(SHA1Context* context, const void* input, size_t length)
{
    if (!context || !input || length == 0)
        return;
    const uint8* bytes = static_cast<const uint8*>(input);
    size_t used = size_t(context->count % 64);
    context->count += length;
    if (used > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context->buffer + used, bytes, take);
        used += take;
        bytes += take;
        length -= take;
        if (used < 64)
            return;
        Transform(context->state, context->buffer);
    }
    // Whole blocks are hashed straight from the input. With 10 bytes held and 150 given, 54 fill
    // the buffer, 64 go through here and 32 are kept.
    while (length >= 64) {
        Transform(context->state, bytes);
        bytes += 64;
        length -= 64;
    }
    if (length > 0)
        std::memcpy(context->buffer, bytes, length);
}

void SHA1Final(SHA1Context* context)
{
    if (!context)
        return;
    const uint64 bits = context->count * 8;
    size_t used = size_t(context->count % 64);
    context->buffer[used++] = 0x80;
    // The bit length needs the last eight bytes. With 55 bytes held, the 0x80 makes used 56 and
    // one block is enough; with 56 it becomes 57 and a second block follows.
    if (used > 56) {
        std::memset(context->buffer + used, 0, 64 - used);
        Transform(context->state, context->buffer);
        used = 0;
    }
    std::memset(context->buffer + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i)
        context->buffer[56 + i] = uint8(bits >> (56 - 8 * i));
    Transform(context->state, context->buffer);
    for (int i = 0; i < 5; ++i) {
        context->digest[4 * i] = uint8(context->state[i] >> 24);
        context->digest[4 * i + 1] = uint8(context->state[i] >> 16);
        context->digest[4 * i + 2] = uint8(context->state[i] >> 8);
        context->digest[4 * i + 3] = uint8(context->state[i]);
    }
    std::memset(context->state, 0, sizeof(context->state));
    std::memset(context->buffer, 0, sizeof(context->buffer));
    context->count = 0;
}

// Null data or a zero length gives the digest of the empty input.
void SHA1Digest(const void* data, size_t length, uint8 digest[SHA1_DIGEST_SIZE])
{
    SHA1Context context;
    SHA1Init(&context);
    SHA1Update(&context, data, length);
    SHA1Final(&context);
    std::memcpy(digest, context.digest, SHA1_DIGEST_SIZE);
}
