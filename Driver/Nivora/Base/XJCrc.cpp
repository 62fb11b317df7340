#include "Base/XJCrc.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XJCRC_CLMUL 1
#endif

namespace {

constexpr uint32 kReflectedPolynomial = 0xEDB88320u;

// Slicing tables: row 0 is the byte table; row k advances a byte k places
// further, so 16 input bytes are folded per step with 16 lookups.
constexpr int kSlices = 16;
typedef std::array<std::array<uint32, kCrc32TableSize>, kSlices> SliceTables;

constexpr SliceTables MakeSliceTables()
{
    SliceTables t{};
    for (uint32 i = 0; i < 256; ++i) {
        uint32 c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
        }
        t[0][i] = c;
    }
    for (uint32 i = 0; i < 256; ++i) {
        for (int s = 1; s < kSlices; ++s) {
            const uint32 prev = t[s - 1][i];
            t[s][i] = (prev >> 8) ^ t[0][prev & 0xFFu];
        }
    }
    return t;
}

constexpr SliceTables kSliceTables = MakeSliceTables();

inline uint32 LoadLe32(const uint8* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
#else
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
#endif
}

uint32 UpdateBytewise(const uint32* table, uint32 crc, const uint8* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFFu];
    }
    return crc;
}

inline uint32 Slice8(uint32 crc, const uint8* p)
{
    const auto& t = kSliceTables;
    const uint32 a = LoadLe32(p) ^ crc;
    const uint32 b = LoadLe32(p + 4);
    return t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
           t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
}

uint32 UpdateSliced16(uint32 crc, const uint8* data, size_t length)
{
    const auto& t = kSliceTables;
    while (length >= 16) {
        const uint32 a = LoadLe32(data) ^ crc;
        const uint32 b = LoadLe32(data + 4);
        const uint32 c = LoadLe32(data + 8);
        const uint32 d = LoadLe32(data + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^ t[11][b & 0xFF] ^
              t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^
              t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^
              t[0][d >> 24];
        data += 16;
        length -= 16;
    }
    return UpdateBytewise(t[0].data(), crc, data, length);
}

// Polynomial product a * b modulo the CRC polynomial, in the reflected
// form (x^0 in the top bit).
constexpr uint32 MultiplyModP(uint32 a, uint32 b)
{
    uint32 product = 0;
    for (uint32 m = 0x80000000u; m != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
        }
        b = (b & 1u) ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
    }
    return product;
}

// x^(8 n) modulo P: multiplying a register by it runs it over n zero bytes.
constexpr uint32 ZeroBytesOperator(uint64 n)
{
    uint32 result = 0x80000000u;  // x^0
    uint32 square = 0x40000000u;  // x^1, squared per bit of 8 n
    for (uint64 bits = n * 8; bits != 0; bits >>= 1) {
        if (bits & 1u) {
            result = MultiplyModP(result, square);
        }
        square = MultiplyModP(square, square);
    }
    return result;
}

// Long inputs run as three interleaved streams, so that the table lookups of
// one do not wait for the others; the streams' registers are joined by
// moving each over the bytes that follow it.
constexpr size_t kStreamBytes = 4096;
constexpr uint32 kStreamShift = ZeroBytesOperator(kStreamBytes);

uint32 UpdateSliced(uint32 crc, const uint8* data, size_t length)
{
    while (length >= 3 * kStreamBytes) {
        const uint8* a = data;
        const uint8* b = data + kStreamBytes;
        const uint8* c = data + 2 * kStreamBytes;
        uint32 ca = crc;
        uint32 cb = 0;
        uint32 cc = 0;
        for (size_t i = 0; i < kStreamBytes; i += 8) {
            ca = Slice8(ca, a + i);
            cb = Slice8(cb, b + i);
            cc = Slice8(cc, c + i);
        }
        crc = MultiplyModP(kStreamShift, MultiplyModP(kStreamShift, ca) ^ cb) ^ cc;
        data += 3 * kStreamBytes;
        length -= 3 * kStreamBytes;
    }
    return UpdateSliced16(crc, data, length);
}

#ifdef XJCRC_CLMUL
// Folds 64 bytes at a time with carry-less multiplication, then reduces the
// 128-bit remainder to the register by Barrett reduction. The constants are
// x^k mod P for the fold distances (bit-reflected, shifted by one) and the
// polynomial with its Barrett quotient. Needs length >= 64, a multiple of 16.
// The helpers are always inlined, so that each entry point below compiles
// them in its own encoding.
#define XJCRC_FOLD_INLINE __attribute__((target("pclmul,sse4.1"), always_inline)) inline

XJCRC_FOLD_INLINE __m128i Load128(const uint8* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x times x^a and x^b (the two halves of k), added to the next block.
XJCRC_FOLD_INLINE __m128i Fold128(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

XJCRC_FOLD_INLINE uint32 FoldClmul(uint32 crc, const uint8* data, size_t length)
{
    alignas(16) static const uint64 k1k2[2] = {0x0154442bd4ull, 0x01c6e41596ull};
    alignas(16) static const uint64 k3k4[2] = {0x01751997d0ull, 0x00ccaa009eull};
    alignas(16) static const uint64 k5k0[2] = {0x0163cd6124ull, 0};
    alignas(16) static const uint64 poly[2] = {0x01db710641ull, 0x01f7011641ull};
    __m128i x1 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = Load128(data + 16);
    __m128i x3 = Load128(data + 32);
    __m128i x4 = Load128(data + 48);
    data += 64;
    length -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    while (length >= 64) {
        x1 = Fold128(x1, k, Load128(data));
        x2 = Fold128(x2, k, Load128(data + 16));
        x3 = Fold128(x3, k, Load128(data + 32));
        x4 = Fold128(x4, k, Load128(data + 48));
        data += 64;
        length -= 64;
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold128(x1, k, x2);
    x1 = Fold128(x1, k, x3);
    x1 = Fold128(x1, k, x4);
    while (length >= 16) {
        x1 = Fold128(x1, k, Load128(data));
        data += 16;
        length -= 16;
    }
    // 128 bits to 64, then to 32 by Barrett reduction.
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return uint32(_mm_extract_epi32(x1, 1));
}

// Legacy SSE encoding, for processors without AVX.
__attribute__((target("pclmul,sse4.1"))) uint32 UpdateClmulSse(uint32 crc, const uint8* data, size_t length)
{
    return FoldClmul(crc, data, length);
}

// The same fold VEX-encoded. Legacy SSE instructions run several times
// slower while the upper halves of the vector registers are dirty, as AVX
// code that returns without vzeroupper (some AVX-512 libraries) leaves
// them; VEX instructions do not depend on that state.
__attribute__((target("avx,pclmul"))) uint32 UpdateClmulAvx(uint32 crc, const uint8* data, size_t length)
{
    return FoldClmul(crc, data, length);
}
#undef XJCRC_FOLD_INLINE
#endif

// The fastest path this processor has, checked once.
Crc32Path BestCrc32Path()
{
#ifdef XJCRC_CLMUL
    static const Crc32Path best = [] {
        if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) {
            return Crc32Path::Table;
        }
        return __builtin_cpu_supports("avx") ? Crc32Path::ClmulAvx : Crc32Path::Clmul;
    }();
    return best;
#else
    return Crc32Path::Table;
#endif
}

bool Crc32PathAvailable(Crc32Path path)
{
    switch (path) {
    case Crc32Path::Best:
    case Crc32Path::Table:
        return true;
    case Crc32Path::Clmul:
        return BestCrc32Path() != Crc32Path::Table;
    case Crc32Path::ClmulAvx:
        return BestCrc32Path() == Crc32Path::ClmulAvx;
    }
    return false;
}

std::atomic<Crc32Path> g_selectedPath{Crc32Path::Best};

Crc32Path ActivePath()
{
    const Crc32Path selected = g_selectedPath.load(std::memory_order_relaxed);
    return selected == Crc32Path::Best ? BestCrc32Path() : selected;
}

// Below this the check of a caller's table costs more than slicing saves.
constexpr size_t kSlicingThreshold = 64;

bool IsStandardTable(const uint32* table)
{
    return table == kSliceTables[0].data() ||
           std::memcmp(table, kSliceTables[0].data(), sizeof(uint32) * kCrc32TableSize) == 0;
}

uint32 Crc32(const uint32* table, const uint8* data, size_t length)
{
    if (!table) {
        table = kSliceTables[0].data();
    }
    uint32 crc = 0xFFFFFFFFu;
    if (length < kSlicingThreshold || !IsStandardTable(table)) {
        return ~UpdateBytewise(table, crc, data, length);
    }
    const size_t folded = length & ~size_t(15);
    switch (ActivePath()) {
#ifdef XJCRC_CLMUL
    case Crc32Path::ClmulAvx:
        crc = UpdateClmulAvx(crc, data, folded);
        return ~UpdateBytewise(table, crc, data + folded, length - folded);
    case Crc32Path::Clmul:
        crc = UpdateClmulSse(crc, data, folded);
        return ~UpdateBytewise(table, crc, data + folded, length - folded);
#endif
    default:
        return ~UpdateSliced(crc, data, length);
    }
}

}  // namespace

bool SelectCrc32Path(Crc32Path path)
{
    if (!Crc32PathAvailable(path)) {
        return false;
    }
    g_selectedPath.store(path, std::memory_order_relaxed);
    return true;
}

Crc32Path Crc32PathInUse()
{
    return ActivePath();
}

uint32 ReflectBits(uint32 value, uint8 count)
{
    uint32 result = 0;
    for (uint32 i = 0; i < count && i < 32; ++i) {
        const uint32 target = uint32(count) - 1u - i;
        if ((value >> i) & 1u && target < 32) {
            result |= 1u << target;
        }
    }
    return result;
}

void BuildCrc32Table(uint32* table)
{
    if (!table) {
        return;
    }
    for (uint32 i = 0; i < uint32(kCrc32TableSize); ++i) {
        uint32 c = ReflectBits(i, 8) << 24;
        for (int k = 0; k < 8; ++k) {
            c = (c & 0x80000000u) ? (c << 1) ^ kCrc32Polynomial : c << 1;
        }
        table[i] = ReflectBits(c, 32);
    }
}

uint32* InitCrc32Table(uint32* table)
{
    if (table) {
        std::memset(table, 0, sizeof(uint32) * kCrc32TableSize);
        BuildCrc32Table(table);
    }
    return table;
}

uint32 CalcCrc32(const uint32* table, const uint8* data, uint32 length)
{
    if (!data) {
        return 0;
    }
    return Crc32(table, data, length);
}

uint32 CalcCrc32String(const uint32* table, const char* text)
{
    if (!text) {
        return 0;
    }
    return Crc32(table, reinterpret_cast<const uint8*>(text), std::strlen(text));
}

// The table these would build on the stack equals the built-in one.
uint32 Crc32OfData(const uint8* data, uint32 length)
{
    return CalcCrc32(kSliceTables[0].data(), data, length);
}

uint32 Crc32OfString(const char* text)
{
    return CalcCrc32String(kSliceTables[0].data(), text);
}
