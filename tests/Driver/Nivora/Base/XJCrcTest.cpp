/*
 * Compares the CRC-32 functions with published values and with a slow bitwise calculation that
 * uses no table. The table tests come first, then known texts, edge cases and sweeps over lengths
 * and alignments. The last two tests deal with the choice of calculation path, a setting that
 * outlives a single call, so they select Best explicitly where they depend on it or have changed
 * it.
 */
#include "Base/XJCrc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Bit-at-a-time CRC-32, independent of any table.
uint32 ReferenceCrc32(const uint8* data, size_t length)
{
    // The register starts with all ones and is inverted at the end, so empty input gives 0.
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // One bit leaves at the low end per step; 0xEDB88320 is the polynomial 0x04C11DB7 with
            // its bits reversed to suit that direction.
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

const uint8* Bytes(const char* text)
{
    return reinterpret_cast<const uint8*>(text);
}

}  // namespace

TEST(XJCrc, TableIsThePublishedReflectedTable)
{
    uint32 table[kCrc32TableSize];
    // A non-zero fill exposes entries that InitCrc32Table fails to write, entry 0 included.
    std::memset(table, 0xAB, sizeof(table));
    EXPECT_EQ(InitCrc32Table(table), table);
    EXPECT_EQ(table[0], 0x00000000u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[2], 0xEE0E612Cu);
    // 0x80 is shifted down to 1 in seven steps, and the eighth replaces it by the polynomial
    // itself.
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    // Each entry equals the reflected register form of the byte.
    for (uint32 i = 0; i < 256; ++i) {
        uint32 c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        ASSERT_EQ(table[i], c) << i;
    }
    // The function returns its argument, and null comes back without being written to.
    EXPECT_EQ(InitCrc32Table(nullptr), nullptr);
}

TEST(XJCrc, CheckValuesOfKnownTexts)
{
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    const struct {
        const char* text;
        uint32 crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    // The calls with a caller's table, without one and with a null table must agree, in both the
    // counted and the string form.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const uint32 n = uint32(std::strlen(c.text));
        EXPECT_EQ(CalcCrc32(table, Bytes(c.text), n), c.crc);
        EXPECT_EQ(CalcCrc32String(table, c.text), c.crc);
        EXPECT_EQ(Crc32OfData(Bytes(c.text), n), c.crc);
        EXPECT_EQ(Crc32OfString(c.text), c.crc);
        EXPECT_EQ(CalcCrc32(nullptr, Bytes(c.text), n), c.crc);  // null table: the standard one
    }
}

// Null data gives 0 even with a non-zero length, so this result cannot be told apart from that of
// empty input.
TEST(XJCrc, NullDataAndEmptyInputGiveZero)
{
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    EXPECT_EQ(CalcCrc32(table, nullptr, 100), 0u);
    EXPECT_EQ(CalcCrc32(table, Bytes("x"), 0), 0u);
    EXPECT_EQ(CalcCrc32String(table, nullptr), 0u);
    EXPECT_EQ(Crc32OfData(nullptr, 5), 0u);
    EXPECT_EQ(Crc32OfString(nullptr), 0u);
    EXPECT_EQ(Crc32OfString(""), 0u);
}

TEST(XJCrc, AllLengthsAndAlignmentsMatchTheBitwiseCrc)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(12345);
    std::vector<uint8> data(70000);
    for (auto& b : data) {
        b = uint8(rng());
    }
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    // Eight successive offsets reach every alignment modulo 8, wherever the vector itself begins.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (uint32 length = 0; length < 300; ++length) {
            const uint32 expected = ReferenceCrc32(&data[offset], length);
            ASSERT_EQ(CalcCrc32(table, &data[offset], length), expected) << offset << "/" << length;
            ASSERT_EQ(Crc32OfData(&data[offset], length), expected) << offset << "/" << length;
        }
    }
    // The largest length ends at 3 + 69990, still inside the 70000 bytes. Three of the lengths lie
    // directly around 12288.
    for (uint32 length : {1000u, 4096u, 12287u, 12288u, 12289u, 24576u, 65537u, 69990u}) {
        EXPECT_EQ(Crc32OfData(&data[3], length), ReferenceCrc32(&data[3], length)) << length;
    }
}

TEST(XJCrc, ACallersOwnTableIsHonoured)
{
    // A table that differs from the standard one must be used as given,
    // long inputs included.
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    // One flipped bit in one entry is enough to tell this table from the standard one.
    table[0x5A] ^= 0x1u;
    std::vector<uint8> data(500, 0x5A);
    uint32 crc = 0xFFFFFFFFu;
    for (uint8 b : data) {
        crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF];
    }
    EXPECT_EQ(CalcCrc32(table, data.data(), uint32(data.size())), ~crc);
    // Proves that the changed entry was really used by this input. Otherwise the check above would
    // also pass with the standard table.
    EXPECT_NE(~crc, Crc32OfData(data.data(), uint32(data.size())));
}

TEST(XJCrc, ReflectBits)
{
    // Bit i moves to bit count - 1 - i: 0x3 with count 4 has bits 0 and 1, which go to 3 and 2 and
    // give 0xC. Counts above 32 are allowed, and bits that would land beyond bit 31 are dropped.
    const struct {
        uint32 value;
        uint8 count;
        uint32 expected;
    } cases[] = {
        {0x1u, 1, 0x1u},
        {0x1u, 8, 0x80u},
        {0x80u, 8, 0x1u},
        {0xF0u, 4, 0x0u},  // only the low bits count
        {0x3u, 4, 0xCu},
        {0x12345678u, 32, 0x1E6A2C48u},
        {0x04C11DB7u, 32, 0xEDB88320u},
        {0xFFFFFFFFu, 0, 0x0u},
        {0x100u, 40, 0x80000000u},  // bit 8 lands on bit 31
        {0x1u, 40, 0x0u},           // would land on bit 39
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReflectBits(c.value, c.count), c.expected) << std::hex << c.value << " " << int(c.count);
    }
}

// Each path this processor has, forced in turn. Lengths cross the 64-byte
// folds, the 16-byte tail and the byte tail; the long ones the table's
// interleaved streams; random ones at random alignments the rest.
TEST(XJCrc, EveryPathAgreesAtEveryLengthAndAlignment)
{
    std::mt19937 rng(777);
    std::vector<uint8> data(70000);
    for (auto& b : data) {
        b = uint8(rng());
    }
    std::vector<uint32> lengths;
    for (uint32 length = 0; length <= 1100; ++length) {
        lengths.push_back(length);
    }
    // The largest offset used with these is 15, and 15 + 69984 stays within the data.
    for (uint32 length : {4095u, 12288u, 12303u, 36864u, 65535u, 69984u}) {
        lengths.push_back(length);
    }
    struct RandomCase {
        size_t offset;
        uint32 length;
    };
    // Drawn once before the loop over the paths, so each path gets the same inputs.
    std::vector<RandomCase> randomCases;
    for (int i = 0; i < 200; ++i) {
        const size_t offset = rng() % 64;
        // The remainder keeps offset + length below the size of the data.
        randomCases.push_back({offset, uint32(rng() % (data.size() - offset))});
    }
    const struct {
        Crc32Path path;
        const char* name;
    } paths[] = {
        {Crc32Path::Table, "table"},
        {Crc32Path::Clmul, "carry-less multiply, SSE"},
        {Crc32Path::ClmulAvx, "carry-less multiply, AVX"},
    };
    int ran = 0;
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        // False means that this processor lacks the path, which is noted and skipped, not treated
        // as a failure.
        if (!SelectCrc32Path(p.path)) {
            std::printf("not on this processor: %s\n", p.name);
            continue;
        }
        // Without this check a selection that had no effect would test the same path again under
        // another name.
        ASSERT_EQ(Crc32PathInUse(), p.path);
        ++ran;
        for (size_t offset = 0; offset < 16; ++offset) {
            for (uint32 length : lengths) {
                ASSERT_EQ(Crc32OfData(&data[offset], length), ReferenceCrc32(&data[offset], length))
                    << offset << "/" << length;
            }
        }
        for (const RandomCase& c : randomCases) {
            ASSERT_EQ(Crc32OfData(&data[c.offset], c.length), ReferenceCrc32(&data[c.offset], c.length))
                << c.offset << "/" << c.length;
        }
        // Runs of equal bytes, where a fold that drops a lane still often gives a plausible value.
        for (uint8 fill : {uint8(0x00), uint8(0xFF)}) {
            const std::vector<uint8> run(4160, fill);
            EXPECT_EQ(Crc32OfData(run.data(), uint32(run.size())), ReferenceCrc32(run.data(), run.size()));
        }
    }
    // The selection stays in force after the test, so the default is restored here.
    EXPECT_TRUE(SelectCrc32Path(Crc32Path::Best));
    // Keeps the test from passing when every path was skipped.
    EXPECT_GE(ran, 1);
}

// The default is the fastest path the processor has: the VEX-encoded fold
// wherever there is AVX, whose speed does not depend on what ran before.
TEST(XJCrc, DefaultPathIsTheFastestTheProcessorHas)
{
    // Selected explicitly, because an earlier test may have ended with a forced path.
    ASSERT_TRUE(SelectCrc32Path(Crc32Path::Best));
#if defined(__x86_64__) || defined(__i386__)
    // The folding paths need both features, and AVX only decides between the two of them. AVX
    // without carry-less multiply therefore still expects the table.
    const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    const Crc32Path expected = !clmul                          ? Crc32Path::Table
                               : __builtin_cpu_supports("avx") ? Crc32Path::ClmulAvx
                                                               : Crc32Path::Clmul;
#else
    const Crc32Path expected = Crc32Path::Table;
#endif
    EXPECT_EQ(Crc32PathInUse(), expected);
}
