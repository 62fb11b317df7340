/*
 * Checks MD5 against published digests, first as a stream of Init, Update and Final, then through
 * its inner steps. The context carries everything between the calls: Final writes the digest and
 * its hex text into it and clears the working state, so a new message has to begin with Init. The
 * remaining tests cover the bit counter, the byte order and null arguments.
 */
#include "Base/XJDigest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds the text in pieces of chunk bytes, which must not be 0 or the loop would not advance.
// Empty text skips the loop, so the digest is made without an Update call.
std::string Md5Hex(const std::string& text, size_t chunk)
{
    MD5Context ctx;
    MD5Init(&ctx);
    const uint8* bytes = reinterpret_cast<const uint8*>(text.data());
    for (size_t pos = 0; pos < text.size(); pos += chunk) {
        const size_t n = std::min(chunk, text.size() - pos);
        MD5Update(&ctx, bytes + pos, uint32(n));
    }
    MD5Final(&ctx);
    return ctx.hex;
}

const struct {
    const char* text;
    const char* hex;
} kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

}  // namespace

TEST(XJDigest, Rfc1321SuiteInOneCallAndInPieces)
{
    for (const auto& c : kRfc1321Suite) {
        SCOPED_TRACE(c.text);
        MD5Context ctx;
        MD5Init(&ctx);
        MD5UpdateString(&ctx, c.text);
        MD5Final(&ctx);
        EXPECT_STREQ(ctx.hex, c.hex);
        // Pieces below, equal to and above the 64-byte block exercise partial filling, exact
        // filling and a remainder carried over.
        for (size_t chunk : {1u, 7u, 63u, 64u, 65u}) {
            EXPECT_EQ(Md5Hex(c.text, chunk), c.hex) << chunk;
        }
    }
}

TEST(XJDigest, LongInputsAcrossBlockBoundaries)
{
    const std::string million(1000000, 'a');
    EXPECT_EQ(Md5Hex(million, million.size()), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(Md5Hex(million, 65), "7707d6ae4e027c70eea2a935c2296f21");

    // Lengths around the padding limit (55, 56, 64 bytes) in every split.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        // With one marker byte and an 8-byte length, 55 and 119 just fill a block, while 56 and
        // 120 need another.
        const std::string text(length, 'x');
        // The splits are compared with the result of a single call, which shows agreement only.
        // Fixed digests, such as the one for 56 bytes below, tie the results to the standard.
        const std::string whole = Md5Hex(text, length);
        for (size_t chunk : {1u, 63u, 64u, 65u}) {
            EXPECT_EQ(Md5Hex(text, chunk), whole) << length << "/" << chunk;
        }
    }
    EXPECT_EQ(Md5Hex(std::string(56, 'a'), 56), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(XJDigest, DigestAndHexStayUntilTheNextInit)
{
    MD5Context ctx;
    MD5Init(&ctx);
    EXPECT_STREQ(ctx.hex, "");
    MD5UpdateString(&ctx, "abc");
    MD5Final(&ctx);
    EXPECT_STREQ(ctx.hex, "900150983cd24fb0d6963f7d28e17f72");
    const uint8 expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(ctx.digest, expected, 16), 0);
    // The working state is cleared, the results stay.
    for (uint32 w : ctx.state) {
        EXPECT_EQ(w, 0u);
    }
    EXPECT_EQ(ctx.count[0], 0u);
    EXPECT_EQ(ctx.count[1], 0u);

    MD5Init(&ctx);
    EXPECT_STREQ(ctx.hex, "");
    // The first starting word of RFC 1321. It was cleared by MD5Final, so this shows that Init
    // sets the state anew.
    EXPECT_EQ(ctx.state[0], 0x67452301u);
    MD5Final(&ctx);
    EXPECT_STREQ(ctx.hex, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(XJDigest, BitCountCarriesIntoTheHighWord)
{
    MD5Context ctx;
    MD5Init(&ctx);
    // One byte adds 8 bits: 0xFFFFFFF8 + 8 wraps to 0 and carries 1 into count[1]. Setting the
    // counter directly avoids feeding 512 MiB.
    ctx.count[0] = 0xFFFFFFF8u;  // one byte short of 2^32 bits
    const uint8 byte = 0;
    MD5Update(&ctx, &byte, 1);
    EXPECT_EQ(ctx.count[0], 0u);
    EXPECT_EQ(ctx.count[1], 1u);
    MD5Update(&ctx, &byte, 0);  // nothing fed, nothing counted
    EXPECT_EQ(ctx.count[0], 0u);
}

TEST(XJDigest, TransformOfThePaddedEmptyBlock)
{
    MD5Context ctx;
    MD5Init(&ctx);
    // The marker byte, then zeros, the last eight of which are a message length of 0. This is the
    // whole padded form of an empty message, so one transform must give the digest of "".
    uint8 block[64] = {0x80};
    MD5Transform(&ctx, block);
    uint8 digest[16];
    MD5Encode(digest, ctx.state, 16);
    const uint8 expected[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
}

TEST(XJDigest, EncodeAndDecodeAreLittleEndian)
{
    const uint32 words[2] = {0x04030201u, 0xDDCCBBAAu};
    // The ninth byte is a guard, which must still be 0xEE after 8 bytes have been encoded.
    uint8 bytes[9];
    std::memset(bytes, 0xEE, sizeof(bytes));
    MD5Encode(bytes, words, 8);
    const uint8 expected[9] = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, expected, 9), 0);

    // The third word guards the end in the same way for decoding.
    uint32 back[3] = {0, 0, 0x12345678u};
    MD5Decode(back, bytes, 8);
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
    EXPECT_EQ(back[2], 0x12345678u);

    // Odd bytes at the end are left alone rather than overrun.
    uint8 small[6];
    std::memset(small, 0xEE, sizeof(small));
    // Six bytes hold one whole word, so only four are written and the last two keep their fill.
    // Decoding 7 bytes below likewise yields a single word.
    MD5Encode(small, words, 6);
    EXPECT_EQ(small[3], 0x04);
    EXPECT_EQ(small[4], 0xEE);
    EXPECT_EQ(small[5], 0xEE);
    uint32 one[2] = {0, 0x5A5A5A5Au};
    MD5Decode(one, expected, 7);
    EXPECT_EQ(one[0], 0x04030201u);
    EXPECT_EQ(one[1], 0x5A5A5A5Au);

    // Null pointers do nothing.
    MD5Encode(nullptr, words, 8);
    MD5Decode(nullptr, bytes, 8);
    MD5Encode(bytes, nullptr, 8);
    MD5Decode(back, nullptr, 8);
}

// For a null context it is enough that the calls return. With a real context, null data must be
// neither read nor counted, even with a length of 10, so the digest is still that of empty input.
TEST(XJDigest, NullArgumentsDoNothing)
{
    MD5Init(nullptr);
    MD5Update(nullptr, reinterpret_cast<const uint8*>("x"), 1);
    MD5UpdateString(nullptr, "x");
    MD5Final(nullptr);
    MD5Transform(nullptr, nullptr);

    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, nullptr, 10);
    MD5UpdateString(&ctx, nullptr);
    MD5Transform(&ctx, nullptr);
    MD5Final(&ctx);
    EXPECT_STREQ(ctx.hex, "d41d8cd98f00b204e9800998ecf8427e");
}
