/*
 * Checks SHA-1 and Base64 against fixed, known results. The digest is tested both in one call and
 * as a stream of Init, Update and Final, and Base64 in both directions, including text that the
 * decoder must refuse. Hex makes binary digests comparable with printed ones.
 */
#include "Base/XJBase64.h"
#include "Base/XJSha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// High half of the byte first, so 0xda becomes "da".
std::string Hex(const uint8* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string Sha1Hex(const std::string& data)
{
    uint8 digest[SHA1_DIGEST_SIZE];
    SHA1Digest(data.data(), data.size(), digest);
    return Hex(digest, SHA1_DIGEST_SIZE);
}

TEST(XJSha1, KnownDigests)
{
    // Padding adds at least 9 bytes, one marker and an 8-byte length. 55 + 9 = 64 just fills a
    // block, while 56 + 9 = 65 spills into a second.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        // 55, 56 and 64 bytes: the padding needs one or two extra blocks.
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha1Hex(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(XJSha1, MillionBytesFedInUnevenPieces)
{
    SHA1Context context;
    SHA1Init(&context);
    // 997 is no multiple of the 64-byte block, so the pieces end at changing places within a
    // block. 1003 whole pieces make 999991 bytes, and the last one is cut to 9.
    const std::string piece(997, 'a');
    size_t fed = 0;
    while (fed < 1000000) {
        const size_t n = std::min(piece.size(), 1000000 - fed);
        SHA1Update(&context, piece.data(), n);
        fed += n;
    }
    SHA1Final(&context);
    EXPECT_EQ(Hex(context.digest, SHA1_DIGEST_SIZE), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(XJBase64, EncodeAndDecodeRfcVectors)
{
    // One leftover byte gives two characters and "==", two give three and "=". For "f", 0x66
    // splits into 011001 and 10 filled up with zeros, which are 25 = 'Z' and 32 = 'g'.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        const int32 n = int32(std::strlen(c.bytes));
        EXPECT_STREQ(Base64Encode(c.bytes, n).c_str(), c.text);
        XJBinaryBuffer decoded;
        ASSERT_TRUE(Base64Decode(c.text, int32(std::strlen(c.text)), decoded)) << c.text;
        EXPECT_EQ(std::string(decoded.c_str(), size_t(decoded.GetLength())), c.bytes);
    }
}

// Covers zero bytes and bytes from 0x80 up, so both directions must go by length and not by a
// terminator.
TEST(XJBase64, AllByteValuesRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const XJStringA text = Base64Encode(all.data(), int32(all.size()));
    XJBinaryBuffer decoded;
    ASSERT_TRUE(Base64Decode(text.c_str(), text.GetLength(), decoded));
    EXPECT_EQ(std::string(decoded.c_str(), size_t(decoded.GetLength())), all);
}

TEST(XJBase64, RefusesNonCanonicalText)
{
    // "Zh==" and "Zm9=" are well formed but have non-zero bits in the part that the padding
    // discards; accepting them would give several texts for the same bytes. The others have a
    // wrong length, misplaced padding, data after the padding or a foreign character.
    const char* bad[] = {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm=v", "Zg==Zg==", "Zm9v!A==", "Zm 9"};
    for (const char* text : bad) {
        // Starts with one byte so that the length check shows that a refused text empties the
        // buffer.
        XJBinaryBuffer decoded("x", 1);
        EXPECT_FALSE(Base64Decode(text, int32(std::strlen(text)), decoded)) << text;
        EXPECT_EQ(decoded.GetLength(), 0) << text;
    }
}

}  // namespace
