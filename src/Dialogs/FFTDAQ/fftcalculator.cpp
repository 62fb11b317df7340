#include "Dialogs/FFTDAQ/fftcalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {
constexpr double kFftPi = 3.141592653589793;
}

FFTCalculator::FFTCalculator()
{
    std::memset(m_re, 0, sizeof m_re);
    std::memset(m_im, 0, sizeof m_im);
    std::memset(m_reversed, 0, sizeof m_reversed);
    std::memset(m_amplitudes, 0, sizeof m_amplitudes);
    std::memset(m_phases, 0, sizeof m_phases);
}

uint32_t FFTCalculator::reverseBits(uint32_t value, uint32_t bits)
{
    uint32_t out = 0;
    for (uint32_t b = 0; b < bits; ++b) {
        out = (out << 1) | (value & 1u);
        value >>= 1;
    }
    return out;
}

bool FFTCalculator::setup(uint32_t count)
{
    // In 64 bits so that the largest counts cannot wrap to a small length.
    uint32_t stages = 0;
    for (uint32_t b = 0; b < 100; ++b) {
        if (std::ldexp(1.0, static_cast<int>(b)) > static_cast<double>(count)) {
            stages = b;
            break;
        }
    }
    const uint64_t length = uint64_t(1) << stages;
    if (length >= NodeCapacity) {
        m_ready = false;
        return false;
    }
    // The last transform's phases, before its work nodes are cleared.
    const double* phases = nullptr;
    uint32_t bins = 0;
    getPhases(phases, bins);
    m_stageCount = stages;
    m_length = static_cast<uint32_t>(length);
    for (uint32_t i = 0; i < m_length; ++i) {
        m_re[i] = 0.0;
        m_im[i] = 0.0;
        m_reversed[i] = reverseBits(i, stages);
    }
    m_ready = true;
    return true;
}

namespace {

// Radix-4 twiddles of every span L = 2^s (s = 3 .. MaxCoreStages): for
// j < L/4 the factors W^j, W^2j and W^3j with W = e^(-2 pi i / L), each as
// its own array so the butterflies read them contiguously. Spans of 4 need
// none (all factors are 1). Static storage, filled once on first use; the
// inverse transform takes the conjugates.
struct FftTwiddleTable {
    static constexpr uint32_t Entries = (uint32_t(1) << (FFTCalculator::MaxCoreStages - 1));
    double w1r[Entries], w1i[Entries], w2r[Entries], w2i[Entries], w3r[Entries], w3i[Entries];

    FftTwiddleTable()
    {
        for (uint32_t s = 3; s <= FFTCalculator::MaxCoreStages; ++s) {
            const uint32_t span = uint32_t(1) << s;
            const uint32_t quarter = span / 4;
            const uint32_t base = offset(s);
            for (uint32_t j = 0; j < quarter; ++j) {
                const double a = -2.0 * kFftPi * double(j) / double(span);
                w1r[base + j] = std::cos(a);
                w1i[base + j] = std::sin(a);
                w2r[base + j] = std::cos(2.0 * a);
                w2i[base + j] = std::sin(2.0 * a);
                w3r[base + j] = std::cos(3.0 * a);
                w3i[base + j] = std::sin(3.0 * a);
            }
        }
    }
    // Start of span 2^s: the spans below it hold 2 + 4 + ... + 2^(s-3).
    static uint32_t offset(uint32_t s) { return (uint32_t(1) << (s - 2)) - 2; }
};

const FftTwiddleTable& fftTwiddles()
{
    static const FftTwiddleTable table;
    return table;
}

// The passes are inlined into one dispatcher per direction, which GCC also
// builds for AVX2 with FMA and picks at load time on processors that have
// them (as FFTW picks its own SIMD code).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) &&               \
    !defined(__SANITIZE_THREAD__)
#define FFT_INLINE inline __attribute__((always_inline))
#define FFT_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define FFT_INLINE inline
#define FFT_CLONES
#endif

// The butterflies on values of type T: plain doubles, or four lanes of them.

// Radix-4 decimation in frequency of a, b, c, d (a quarter span apart), left
// in radix-2 order: a + b + c + d, then the differences that take the
// factors W^2, W^1 and W^3 of the span.
template <typename T, bool Inverse>
FFT_INLINE void fftButterfly4(T& ar, T& ai, T& br, T& bi, T& cr, T& ci, T& dr, T& di)
{
    const T sr = ar + cr, si = ai + ci;
    const T hr = ar - cr, hi = ai - ci;
    const T tr = br + dr, ti = bi + di;
    // (b - d) times -i forward, +i inverse.
    const T ur = Inverse ? -(bi - di) : (bi - di);
    const T ui = Inverse ? (br - dr) : -(br - dr);
    ar = sr + tr;
    ai = si + ti;
    br = sr - tr;
    bi = si - ti;
    cr = hr + ur;
    ci = hi + ui;
    dr = hr - ur;
    di = hi - ui;
}

// x times (c + s i).
template <typename T>
FFT_INLINE void fftRotate(T& xr, T& xi, T c, T s)
{
    const T r = xr * c - xi * s;
    xi = xr * s + xi * c;
    xr = r;
}

// The last radix-4 pass of span 8 and the radix-2 pass of span 2 that an odd
// stage count leaves over, on one group of 8 in place (h is 1/sqrt 2, s1 the
// sine of W^1: -h forward, +h inverse).
template <typename T, bool Inverse>
FFT_INLINE void fftButterfly8(T* r, T* i, T h, T s1)
{
    fftButterfly4<T, Inverse>(r[0], i[0], r[2], i[2], r[4], i[4], r[6], i[6]);
    fftButterfly4<T, Inverse>(r[1], i[1], r[3], i[3], r[5], i[5], r[7], i[7]);
    // W^2 of span 8 is -i forward, +i inverse.
    const T a3r = r[3];
    r[3] = Inverse ? -i[3] : i[3];
    i[3] = Inverse ? a3r : -a3r;
    fftRotate(r[5], i[5], h, s1);
    fftRotate(r[7], i[7], -h, s1);
    for (int k = 0; k < 8; k += 2) {
        const T xr = r[k], xi = i[k];
        r[k] = xr + r[k + 1];
        i[k] = xi + i[k + 1];
        r[k + 1] = xr - r[k + 1];
        i[k + 1] = xi - i[k + 1];
    }
}

// One radix-4 decimation-in-frequency pass over blocks of span 4q: the two
// radix-2 stages of spans 4q and 2q at once, with their outputs in the same
// (bit-reversed) places as the radix-2 stages would leave them.
template <bool Inverse>
FFT_INLINE void fftRadix4Pass(double* re, double* im, uint32_t n, uint32_t quarter, const double* w1r,
                              const double* w1i, const double* w2r, const double* w2i, const double* w3r,
                              const double* w3i)
{
    const uint32_t span = 4 * quarter;
    for (uint32_t start = 0; start < n; start += span) {
        double* __restrict r0 = re + start;
        double* __restrict r1 = r0 + quarter;
        double* __restrict r2 = r1 + quarter;
        double* __restrict r3 = r2 + quarter;
        double* __restrict i0 = im + start;
        double* __restrict i1 = i0 + quarter;
        double* __restrict i2 = i1 + quarter;
        double* __restrict i3 = i2 + quarter;
        // The eight streams and six tables never overlap; without this the
        // compiler gives up on proving it and runs the loop scalar.
#pragma GCC ivdep
        for (uint32_t j = 0; j < quarter; ++j) {
            double ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
            double cr = r2[j], ci = i2[j], dr = r3[j], di = i3[j];
            fftButterfly4<double, Inverse>(ar, ai, br, bi, cr, ci, dr, di);
            fftRotate(br, bi, w2r[j], Inverse ? -w2i[j] : w2i[j]);
            fftRotate(cr, ci, w1r[j], Inverse ? -w1i[j] : w1i[j]);
            fftRotate(dr, di, w3r[j], Inverse ? -w3i[j] : w3i[j]);
            r0[j] = ar;
            i0[j] = ai;
            r1[j] = br;
            i1[j] = bi;
            r2[j] = cr;
            i2[j] = ci;
            r3[j] = dr;
            i3[j] = di;
        }
    }
}

// The last radix-4 pass (span 4): every factor is 1.
template <bool Inverse>
FFT_INLINE void fftRadix4Last(double* re, double* im, uint32_t n)
{
#pragma GCC ivdep
    for (uint32_t a = 0; a < n; a += 4)
        fftButterfly4<double, Inverse>(re[a], im[a], re[a + 1], im[a + 1], re[a + 2], im[a + 2], re[a + 3], im[a + 3]);
}

// The last radix-4 pass of span 8 and the radix-2 pass of span 2 that an
// odd stage count leaves over, fused: each group of 8 stays in registers.
template <bool Inverse>
FFT_INLINE void fftRadix8Last(double* re, double* im, uint32_t n)
{
    constexpr double kH = 0.70710678118654752440;
    // Straight-line per group, so the compiler can vectorize across groups.
#pragma GCC ivdep
    for (uint32_t g = 0; g < n; g += 8)
        fftButterfly8<double, Inverse>(re + g, im + g, kH, Inverse ? kH : -kH);
}

// The radix-2 pass of span 2 that an odd stage count of 1 leaves over.
FFT_INLINE void fftRadix2Last(double* re, double* im, uint32_t n)
{
    for (uint32_t a = 0; a < n; a += 2) {
        const double br = re[a + 1], bi = im[a + 1];
        re[a + 1] = re[a] - br;
        im[a + 1] = im[a] - bi;
        re[a] += br;
        im[a] += bi;
    }
}

template <bool Inverse>
FFT_INLINE void fftButterflies(double* re, double* im, uint32_t stageCount)
{
    const uint32_t n = uint32_t(1) << stageCount;
    const FftTwiddleTable& table = fftTwiddles();
    uint32_t s = stageCount;
    for (; s >= 5; s -= 2) {
        const uint32_t base = FftTwiddleTable::offset(s);
        fftRadix4Pass<Inverse>(re, im, n, uint32_t(1) << (s - 2), table.w1r + base, table.w1i + base, table.w2r + base,
                               table.w2i + base, table.w3r + base, table.w3i + base);
    }
    if (s == 4) {
        const uint32_t base = FftTwiddleTable::offset(4);
        fftRadix4Pass<Inverse>(re, im, n, 4, table.w1r + base, table.w1i + base, table.w2r + base, table.w2i + base,
                               table.w3r + base, table.w3i + base);
        s = 2;
    }
    if (s == 3)
        fftRadix8Last<Inverse>(re, im, n);
    else if (s == 2)
        fftRadix4Last<Inverse>(re, im, n);
    else if (s == 1)
        fftRadix2Last(re, im, n);
}

FFT_CLONES void fftForwardButterflies(double* re, double* im, uint32_t stageCount)
{
    fftButterflies<false>(re, im, stageCount);
}

FFT_CLONES void fftInverseButterflies(double* re, double* im, uint32_t stageCount)
{
    fftButterflies<true>(re, im, stageCount);
}

// Single-sided amplitudes of bins 0 .. bins-1 of a transform of count
// samples: |X[0]|/count, then 2|X[k]|/count.
FFT_CLONES void fftAmplitudes(const double* __restrict re, const double* __restrict im, double* __restrict amplitudes,
                              uint32_t bins, double count)
{
    if (bins == 0)
        return;
    amplitudes[0] = std::sqrt(re[0] * re[0] + im[0] * im[0]) / count;
    // One factor instead of a division per bin, and no branch: the loop
    // runs in vectors.
    const double factor = 2.0 / count;
#pragma GCC ivdep
    for (uint32_t k = 1; k < bins; ++k)
        amplitudes[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]) * factor;
}

#if defined(__GNUC__) || defined(__clang__)
#define FFT_VECTOR_CORE 1

// Four lanes; the default clone runs them as SSE2 pairs, the AVX2 clone as
// one register.
typedef double FftV4 __attribute__((vector_size(32)));

FFT_INLINE FftV4 fftLoad(const double* p)
{
    FftV4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

FFT_INLINE void fftStore(double* p, FftV4 v)
{
    std::memcpy(p, &v, sizeof v);
}

FFT_INLINE FftV4 fftSplat(double x)
{
    return FftV4{x, x, x, x};
}

// Rows a..d become columns: out[k] holds element k of each row.
FFT_INLINE void fftTranspose(FftV4 a, FftV4 b, FftV4 c, FftV4 d, FftV4* out)
{
    const FftV4 t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const FftV4 t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const FftV4 t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const FftV4 t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The twiddles of each radix-4 pass interleaved in blocks of four offsets
// (cos 1, sin 1, cos 2, sin 2, cos 3, sin 3, four each), so that a pass reads
// one stream instead of six; spans 16 ... 2^MaxCoreStages. Beside them W^k
// of each length from 32 on for k below a quarter of it, for the real
// transform's last pass.
struct FftPackedTwiddles {
    static constexpr uint32_t MinStages = 4;
    static constexpr uint32_t Entries = 6 * ((uint32_t(1) << (FFTCalculator::MaxCoreStages - 1)) - 4);
    static constexpr uint32_t RealEntries = (uint32_t(1) << (FFTCalculator::MaxCoreStages - 1)) - 8;
    // Radix-8 passes: per four offsets j the factors W^(j f) of the seven
    // outputs 1 ... 7 (f = 4, 2, 6, 1, 5, 3, 7, their radix-2 order), cosine
    // then sine, four each; spans 32 ... 2^MaxStages8, the longest they take.
    static constexpr uint32_t MinStages8 = 5;
    static constexpr uint32_t MaxStages8 = 10;
    static constexpr uint32_t Entries8 = 14 * ((uint32_t(1) << (MaxStages8 - 2)) - 4);
    double packed[Entries];
    double packed8[Entries8];
    double realCos[RealEntries];
    double realSin[RealEntries];

    FftPackedTwiddles()
    {
        for (uint32_t s = MinStages; s <= FFTCalculator::MaxCoreStages; ++s) {
            const uint32_t span = uint32_t(1) << s;
            double* block = packed + offset(s);
            for (uint32_t j = 0; j < span / 4; ++j) {
                const double a = -2.0 * kFftPi * double(j) / double(span);
                double* w = block + (j / 4) * 24 + (j % 4);
                w[0] = std::cos(a);
                w[4] = std::sin(a);
                w[8] = std::cos(2.0 * a);
                w[12] = std::sin(2.0 * a);
                w[16] = std::cos(3.0 * a);
                w[20] = std::sin(3.0 * a);
            }
        }
        static constexpr uint32_t kFactor[7] = {4, 2, 6, 1, 5, 3, 7};
        for (uint32_t s = MinStages8; s <= MaxStages8; ++s) {
            const uint32_t span = uint32_t(1) << s;
            double* block = packed8 + offset8(s);
            for (uint32_t j = 0; j < span / 8; ++j) {
                double* w = block + (j / 4) * 56 + (j % 4);
                for (uint32_t p = 0; p < 7; ++p) {
                    const double a = -2.0 * kFftPi * double(j * kFactor[p]) / double(span);
                    w[8 * p] = std::cos(a);
                    w[8 * p + 4] = std::sin(a);
                }
            }
        }
        for (uint32_t s = 5; s <= FFTCalculator::MaxCoreStages; ++s) {
            const uint32_t length = uint32_t(1) << s;
            for (uint32_t k = 0; k < length / 4; ++k) {
                const double a = -2.0 * kFftPi * double(k) / double(length);
                realCos[realOffset(s) + k] = std::cos(a);
                realSin[realOffset(s) + k] = std::sin(a);
            }
        }
    }
    // Span 2^s starts after 6 * (4 + 8 + ... + 2^(s-3)) entries.
    static uint32_t offset(uint32_t s) { return 6 * ((uint32_t(1) << (s - 2)) - 4); }
    static uint32_t realOffset(uint32_t s) { return (uint32_t(1) << (s - 2)) - 8; }
    // Span 2^s starts after 14 * (4 + 8 + ... + 2^(s-4)) entries.
    static uint32_t offset8(uint32_t s) { return 14 * ((uint32_t(1) << (s - 3)) - 4); }
};

const FftPackedTwiddles& fftPackedTwiddles()
{
    static const FftPackedTwiddles table;
    return table;
}

// Where a pass reads its points: split real and imaginary arrays, or real
// samples taken in pairs as the real and imaginary part of one point (the
// real transform's input, read without a pass of its own to split it).
struct FftSplitSource {
    const double* re;
    const double* im;

    FFT_INLINE void load(uint32_t j, FftV4& r, FftV4& i) const
    {
        r = fftLoad(re + j);
        i = fftLoad(im + j);
    }
    FftSplitSource at(uint32_t offset) const { return {re + offset, im + offset}; }
};

// Samples from count on read as zero.
struct FftPairSource {
    const double* samples;
    uint32_t count;

    FFT_INLINE void load(uint32_t j, FftV4& r, FftV4& i) const
    {
        if (2 * j + 8 <= count) {
            const FftV4 a = fftLoad(samples + 2 * j), b = fftLoad(samples + 2 * j + 4);
            r = __builtin_shufflevector(a, b, 0, 2, 4, 6);
            i = __builtin_shufflevector(a, b, 1, 3, 5, 7);
            return;
        }
        for (uint32_t l = 0; l < 4; ++l) {
            const uint32_t x = 2 * (j + l);
            r[l] = x < count ? samples[x] : 0.0;
            i[l] = x + 1 < count ? samples[x + 1] : 0.0;
        }
    }
    FftPairSource at(uint32_t offset) const
    {
        return {samples + 2 * offset, count > 2 * offset ? count - 2 * offset : 0};
    }
};

// The factors of one radix-4 step: W^1, W^2, W^3 as cosine and sine.
struct FftFactors4 {
    FftV4 c1, s1, c2, s2, c3, s3;
};

template <bool Inverse>
FFT_INLINE FftFactors4 fftFactors4(const double* w)
{
    return {fftLoad(w),      Inverse ? -fftLoad(w + 4) : fftLoad(w + 4),
            fftLoad(w + 8),  Inverse ? -fftLoad(w + 12) : fftLoad(w + 12),
            fftLoad(w + 16), Inverse ? -fftLoad(w + 20) : fftLoad(w + 20)};
}

// Four offsets j ... j+3 of a radix-4 block whose quarter is q.
template <bool Inverse, typename Source>
FFT_INLINE void fftStep4(const Source& source, double* dre, double* dim, uint32_t j, uint32_t q, const FftFactors4& f)
{
    FftV4 ar, ai, br, bi, cr, ci, dr, di;
    source.load(j, ar, ai);
    source.load(j + q, br, bi);
    source.load(j + 2 * q, cr, ci);
    source.load(j + 3 * q, dr, di);
    fftButterfly4<FftV4, Inverse>(ar, ai, br, bi, cr, ci, dr, di);
    fftRotate(br, bi, f.c2, f.s2);
    fftRotate(cr, ci, f.c1, f.s1);
    fftRotate(dr, di, f.c3, f.s3);
    fftStore(dre + j, ar);
    fftStore(dim + j, ai);
    fftStore(dre + j + q, br);
    fftStore(dim + j + q, bi);
    fftStore(dre + j + 2 * q, cr);
    fftStore(dim + j + 2 * q, ci);
    fftStore(dre + j + 3 * q, dr);
    fftStore(dim + j + 3 * q, di);
}

// One radix-4 decimation-in-frequency pass over blocks of span 4q (q a
// multiple of 4) from src to dst, which may be the same storage.
template <bool Inverse, typename Source>
FFT_INLINE void fftPass4(const Source& source, double* dre, double* dim, uint32_t n, uint32_t q, const double* tw)
{
    if (q == 4) {
        // Span 16 (even stage counts from 1024 on): one step per block,
        // every block with the same factors, kept in registers.
        const FftFactors4 f = fftFactors4<Inverse>(tw);
        for (uint32_t j = 0; j < n; j += 16)
            fftStep4<Inverse>(source, dre, dim, j, 4, f);
        return;
    }
    const uint32_t span = 4 * q;
    for (uint32_t start = 0; start < n; start += span) {
        const double* w = tw;
        for (uint32_t j = start; j < start + q; j += 4, w += 24)
            fftStep4<Inverse>(source, dre, dim, j, q, fftFactors4<Inverse>(w));
    }
}

// One radix-8 decimation-in-frequency pass over blocks of span 8q (q a
// multiple of 4): three radix-2 stages in one read and write of the data,
// with 7 rotations per 8 points instead of the 9 of one and a half radix-4
// passes. Output p holds frequency rev3(p) of the eight, as the radix-2
// stages would leave it.
template <bool Inverse, typename Source>
FFT_INLINE void fftPass8(const Source& source, double* dre, double* dim, uint32_t n, uint32_t q, const double* tw)
{
    constexpr double kH = 0.70710678118654752440;
    const FftV4 h = fftSplat(kH);
    const uint32_t span = 8 * q;
    for (uint32_t start = 0; start < n; start += span) {
        const double* w = tw;
        for (uint32_t j = start; j < start + q; j += 4, w += 56) {
            FftV4 r[8], i[8];
            // First stage (span 8): sums to 0 ... 3, differences times W8^p
            // to 4 ... 7; unrolled, so that the eight values stay in
            // registers.
#pragma GCC unroll 8
            for (uint32_t p = 0; p < 4; ++p) {
                FftV4 ar, ai, br, bi;
                source.load(j + p * q, ar, ai);
                source.load(j + (p + 4) * q, br, bi);
                r[p] = ar + br;
                i[p] = ai + bi;
                r[p + 4] = ar - br;
                i[p + 4] = ai - bi;
            }
            {
                // W8^1 = (1 - i)h forward, (1 + i)h inverse.
                const FftV4 a = r[5], b = i[5];
                r[5] = Inverse ? (a - b) * h : (a + b) * h;
                i[5] = Inverse ? (a + b) * h : (b - a) * h;
                // W8^2 = -i forward, +i inverse.
                const FftV4 c = r[6];
                r[6] = Inverse ? -i[6] : i[6];
                i[6] = Inverse ? c : -c;
                // W8^3 = (-1 - i)h forward, (-1 + i)h inverse.
                const FftV4 d = r[7], e = i[7];
                r[7] = Inverse ? -(d + e) * h : (e - d) * h;
                i[7] = Inverse ? (d - e) * h : -(d + e) * h;
            }
            fftButterfly4<FftV4, Inverse>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
            fftButterfly4<FftV4, Inverse>(r[4], i[4], r[5], i[5], r[6], i[6], r[7], i[7]);
            fftStore(dre + j, r[0]);
            fftStore(dim + j, i[0]);
            // Unrolled, so that the eight values stay in registers.
#pragma GCC unroll 8
            for (uint32_t p = 1; p < 8; ++p) {
                const FftV4 c = fftLoad(w + 8 * (p - 1));
                const FftV4 sn = Inverse ? -fftLoad(w + 8 * (p - 1) + 4) : fftLoad(w + 8 * (p - 1) + 4);
                fftRotate(r[p], i[p], c, sn);
                fftStore(dre + j + p * q, r[p]);
                fftStore(dim + j + p * q, i[p]);
            }
        }
    }
}

// Step m of the last pass writes half a cache line of each output row at
// rev(m); the other half comes from step m + lane/2. Once the output no
// longer fits the first-level cache, taking the two one after the other
// fills each line at once instead of twice, with the line gone from the
// cache in between; below that the plain order is faster.
constexpr uint32_t kFftPairedLastFrom = 4096;

FFT_INLINE uint32_t fftLastStep(uint32_t k, uint32_t lane, bool paired)
{
    return paired ? (k >> 1) + (k & 1u) * (lane / 2) : k;
}

// The last radix-4 pass (span 4, factors 1) straight into natural order:
// lane l of a step takes group m + rev2(l) n/16, whose outputs land next to
// each other, so the permutation costs no pass of its own.
template <bool Inverse>
FFT_INLINE void fftLast4Reordered(const double* sre, const double* sim, double* dre, double* dim, uint32_t n,
                                  const uint32_t* reversed)
{
    const uint32_t groups = n / 4;
    const uint32_t lane = groups / 4;
    const bool paired = n >= kFftPairedLastFrom;
    for (uint32_t k = 0; k < lane; ++k) {
        const uint32_t m = fftLastStep(k, lane, paired);
        const uint32_t to = reversed[m];
        FftV4 r[4], i[4];
        fftTranspose(fftLoad(sre + 4 * m), fftLoad(sre + 4 * (m + 2 * lane)), fftLoad(sre + 4 * (m + lane)),
                     fftLoad(sre + 4 * (m + 3 * lane)), r);
        fftTranspose(fftLoad(sim + 4 * m), fftLoad(sim + 4 * (m + 2 * lane)), fftLoad(sim + 4 * (m + lane)),
                     fftLoad(sim + 4 * (m + 3 * lane)), i);
        fftButterfly4<FftV4, Inverse>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3]);
        // Group positions 0, 1, 2, 3 go to quarters 0, 2, 1, 3.
        static constexpr uint32_t kQuarter[4] = {0, 2, 1, 3};
        for (int p = 0; p < 4; ++p) {
            fftStore(dre + to + kQuarter[p] * groups, r[p]);
            fftStore(dim + to + kQuarter[p] * groups, i[p]);
        }
    }
}

// The span-8 radix-4 pass and the span-2 radix-2 pass of an odd stage count,
// in natural order as above (groups of 8).
template <bool Inverse>
FFT_INLINE void fftLast8Reordered(const double* sre, const double* sim, double* dre, double* dim, uint32_t n,
                                  const uint32_t* reversed)
{
    constexpr double kH = 0.70710678118654752440;
    constexpr double kS1 = Inverse ? kH : -kH;
    const FftV4 h = fftSplat(kH), s1 = fftSplat(kS1);
    const uint32_t groups = n / 8;
    const uint32_t lane = groups / 4;
    const bool paired = n >= kFftPairedLastFrom;
    for (uint32_t k = 0; k < lane; ++k) {
        const uint32_t m = fftLastStep(k, lane, paired);
        const uint32_t to = reversed[m];
        const uint32_t g0 = 8 * m, g1 = 8 * (m + 2 * lane), g2 = 8 * (m + lane), g3 = 8 * (m + 3 * lane);
        FftV4 r[8], i[8];
        fftTranspose(fftLoad(sre + g0), fftLoad(sre + g1), fftLoad(sre + g2), fftLoad(sre + g3), r);
        fftTranspose(fftLoad(sre + g0 + 4), fftLoad(sre + g1 + 4), fftLoad(sre + g2 + 4), fftLoad(sre + g3 + 4), r + 4);
        fftTranspose(fftLoad(sim + g0), fftLoad(sim + g1), fftLoad(sim + g2), fftLoad(sim + g3), i);
        fftTranspose(fftLoad(sim + g0 + 4), fftLoad(sim + g1 + 4), fftLoad(sim + g2 + 4), fftLoad(sim + g3 + 4), i + 4);
        fftButterfly8<FftV4, Inverse>(r, i, h, s1);
        // Group position p goes to eighth rev3(p).
        static constexpr uint32_t kEighth[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int p = 0; p < 8; ++p) {
            fftStore(dre + to + kEighth[p] * groups, r[p]);
            fftStore(dim + to + kEighth[p] * groups, i[p]);
        }
    }
}

// Passes of spans up to these many points run block by block, each block
// taking all of them before the next while it stays in the first-level
// (16 KiB of each half) or second-level cache (256 KiB of each half). The
// results are those of pass after pass over everything: a block's passes
// use none of the other blocks' values.
constexpr uint32_t kFftLevel1Block = 1024;
constexpr uint32_t kFftLevel2Block = 16384;

// The passes before the last one, from the longest span down. Radix-8
// passes only take spans of up to 2^10 points: above that their eight
// streams of each half, a power of two apart, share the first-level cache's
// sets. Below it, as many of them as leave an even number of stages, then
// radix-4 passes.
struct FftPass {
    uint32_t stages;  // span 2^stages
    uint32_t radixBits;
};

struct FftPlan {
    FftPass passes[FFTCalculator::MaxCoreStages / 2];
    uint32_t count = 0;
    uint32_t last = 2;

    explicit FftPlan(uint32_t stageCount)
    {
        last = (stageCount & 1u) ? 3 : 2;
        const uint32_t small = (stageCount & 1u) ? FftPackedTwiddles::MaxStages8 - 1 : FftPackedTwiddles::MaxStages8;
        uint32_t s = stageCount;
        for (; s > small; s -= 2)
            passes[count++] = {s, 2};
        uint32_t eights = ((s - last) / 3) & ~1u;
        for (; eights > 0; --eights, s -= 3)
            passes[count++] = {s, 3};
        for (; s > last; s -= 2)
            passes[count++] = {s, 2};
    }
};

template <bool Inverse, typename Source>
FFT_INLINE void fftRunPass(const FftPass& pass, const Source& source, double* dre, double* dim, uint32_t n,
                           const FftPackedTwiddles& table)
{
    if (pass.radixBits == 3)
        fftPass8<Inverse>(source, dre, dim, n, uint32_t(1) << (pass.stages - 3),
                          table.packed8 + FftPackedTwiddles::offset8(pass.stages));
    else
        fftPass4<Inverse>(source, dre, dim, n, uint32_t(1) << (pass.stages - 2),
                          table.packed + FftPackedTwiddles::offset(pass.stages));
}

template <bool Inverse>
FFT_INLINE void fftLastReordered(const double* workRe, const double* workIm, double* outRe, double* outIm, uint32_t n,
                                 uint32_t last, const uint32_t* reversed)
{
    if (last == 3)
        fftLast8Reordered<Inverse>(workRe, workIm, outRe, outIm, n, reversed);
    else
        fftLast4Reordered<Inverse>(workRe, workIm, outRe, outIm, n, reversed);
}

// The passes from the input into the work storage, then the last pass from
// there into the output in natural order. Every plan from 16 points on has
// a pass before the last one, so the input is read once, by the first.
template <bool Inverse, typename Source>
FFT_INLINE void fftReordered(const Source& in, double* outRe, double* outIm, double* workRe, double* workIm,
                             uint32_t stageCount, const uint32_t* reversed)
{
    const uint32_t n = uint32_t(1) << stageCount;
    const FftPackedTwiddles& table = fftPackedTwiddles();
    const FftPlan plan(stageCount);
    const FftSplitSource work{workRe, workIm};
    fftRunPass<Inverse>(plan.passes[0], in, workRe, workIm, n, table);
    for (uint32_t p = 1; p < plan.count; ++p)
        fftRunPass<Inverse>(plan.passes[p], work, workRe, workIm, n, table);
    fftLastReordered<Inverse>(workRe, workIm, outRe, outIm, n, plan.last, reversed);
}

// A pass over one block, from the input if no pass has touched it yet.
template <bool Inverse, typename Source>
FFT_INLINE void fftRunBlockPass(const FftPass& pass, const Source& in, bool& fromInput, double* workRe, double* workIm,
                                uint32_t offset, uint32_t length, const FftPackedTwiddles& table)
{
    if (fromInput)
        fftRunPass<Inverse>(pass, in.at(offset), workRe + offset, workIm + offset, length, table);
    else
        fftRunPass<Inverse>(pass, FftSplitSource{workRe + offset, workIm + offset}, workRe + offset, workIm + offset,
                            length, table);
    fromInput = false;
}

// The same for lengths above kFftLevel1Block, pass by pass on cache blocks.
template <bool Inverse, typename Source>
FFT_INLINE void fftBlockedReordered(const Source& in, double* outRe, double* outIm, double* workRe, double* workIm,
                                    uint32_t stageCount, const uint32_t* reversed)
{
    const uint32_t n = uint32_t(1) << stageCount;
    const FftPackedTwiddles& table = fftPackedTwiddles();
    const FftPlan plan(stageCount);
    bool fromInput = true;
    uint32_t p = 0;
    for (; p < plan.count && (uint32_t(1) << plan.passes[p].stages) > kFftLevel2Block; ++p)
        fftRunBlockPass<Inverse>(plan.passes[p], in, fromInput, workRe, workIm, 0, n, table);
    if (p < plan.count) {
        const uint32_t outer = std::min(n, kFftLevel2Block);
        uint32_t mid = p;
        while (mid < plan.count && (uint32_t(1) << plan.passes[mid].stages) > kFftLevel1Block)
            ++mid;
        for (uint32_t o2 = 0; o2 < n; o2 += outer) {
            bool blockFromInput = fromInput;
            for (uint32_t t = p; t < mid; ++t)
                fftRunBlockPass<Inverse>(plan.passes[t], in, blockFromInput, workRe, workIm, o2, outer, table);
            if (mid == plan.count)
                continue;
            const uint32_t inner = std::min(outer, kFftLevel1Block);
            for (uint32_t o1 = o2; o1 < o2 + outer; o1 += inner) {
                bool innerFromInput = blockFromInput;
                for (uint32_t u = mid; u < plan.count; ++u)
                    fftRunBlockPass<Inverse>(plan.passes[u], in, innerFromInput, workRe, workIm, o1, inner, table);
            }
        }
    }
    fftLastReordered<Inverse>(workRe, workIm, outRe, outIm, n, plan.last, reversed);
}

FFT_CLONES void fftForwardReordered(const double* inRe, const double* inIm, double* outRe, double* outIm,
                                    double* workRe, double* workIm, uint32_t stageCount, const uint32_t* reversed)
{
    fftReordered<false>(FftSplitSource{inRe, inIm}, outRe, outIm, workRe, workIm, stageCount, reversed);
}

FFT_CLONES void fftInverseReordered(const double* inRe, const double* inIm, double* outRe, double* outIm,
                                    double* workRe, double* workIm, uint32_t stageCount, const uint32_t* reversed)
{
    fftReordered<true>(FftSplitSource{inRe, inIm}, outRe, outIm, workRe, workIm, stageCount, reversed);
}

FFT_CLONES void fftForwardBlocked(const double* inRe, const double* inIm, double* outRe, double* outIm, double* workRe,
                                  double* workIm, uint32_t stageCount, const uint32_t* reversed)
{
    fftBlockedReordered<false>(FftSplitSource{inRe, inIm}, outRe, outIm, workRe, workIm, stageCount, reversed);
}

FFT_CLONES void fftInverseBlocked(const double* inRe, const double* inIm, double* outRe, double* outIm, double* workRe,
                                  double* workIm, uint32_t stageCount, const uint32_t* reversed)
{
    fftBlockedReordered<true>(FftSplitSource{inRe, inIm}, outRe, outIm, workRe, workIm, stageCount, reversed);
}

// The forward transform of count real samples taken in pairs as points
// (zeros from count on), 2^stageCount points.
FFT_CLONES void fftPairsForward(const double* samples, uint32_t count, double* outRe, double* outIm, double* workRe,
                                double* workIm, uint32_t stageCount, const uint32_t* reversed)
{
    const FftPairSource in{samples, count};
    if ((uint32_t(1) << stageCount) > kFftLevel1Block)
        fftBlockedReordered<false>(in, outRe, outIm, workRe, workIm, stageCount, reversed);
    else
        fftReordered<false>(in, outRe, outIm, workRe, workIm, stageCount, reversed);
}

// From the half-length transform Z of z[k] = x[2k] + i x[2k+1] to bins
// 0 ... h of the real samples x (h = half): with E = (Z[k] + conj Z[h-k]) / 2
// and O = -i (Z[k] - conj Z[h-k]) / 2, X[k] = E + W^k O and
// X[h-k] = conj(E - W^k O). In place on re/im, which hold h + 1 entries.
FFT_CLONES void fftRealPostPass(double* re, double* im, uint32_t half, const double* wc, const double* ws)
{
    const double z0r = re[0], z0i = im[0];
    re[0] = z0r + z0i;
    im[0] = 0.0;
    re[half] = z0r - z0i;
    im[half] = 0.0;
    const FftV4 halfV = fftSplat(0.5);
    uint32_t k = 1;
    // Four pairs at once: k ... k+3 upwards, h-k-3 ... h-k downwards.
    for (; k + 3 < half / 2; k += 4) {
        const uint32_t mirror = half - k - 3;
        const FftV4 ar = fftLoad(re + k), ai = fftLoad(im + k);
        const FftV4 mr = fftLoad(re + mirror), mi = fftLoad(im + mirror);
        const FftV4 br = __builtin_shufflevector(mr, mr, 3, 2, 1, 0);
        const FftV4 bi = __builtin_shufflevector(mi, mi, 3, 2, 1, 0);
        const FftV4 er = (ar + br) * halfV, ei = (ai - bi) * halfV;
        const FftV4 orr = (ai + bi) * halfV, oi = (br - ar) * halfV;
        const FftV4 c = fftLoad(wc + k), s = fftLoad(ws + k);
        const FftV4 pr = c * orr - s * oi, pi = c * oi + s * orr;
        fftStore(re + k, er + pr);
        fftStore(im + k, ei + pi);
        const FftV4 xr = er - pr, xi = pi - ei;
        fftStore(re + mirror, __builtin_shufflevector(xr, xr, 3, 2, 1, 0));
        fftStore(im + mirror, __builtin_shufflevector(xi, xi, 3, 2, 1, 0));
    }
    for (; k <= half / 2; ++k) {
        const uint32_t mirror = half - k;
        const double ar = re[k], ai = im[k], br = re[mirror], bi = im[mirror];
        const double er = (ar + br) * 0.5, ei = (ai - bi) * 0.5;
        const double orr = (ai + bi) * 0.5, oi = (br - ar) * 0.5;
        // W^(h/2) is -i; the table ends below it.
        const double c = mirror == k ? 0.0 : wc[k];
        const double s = mirror == k ? -1.0 : ws[k];
        const double pr = c * orr - s * oi, pi = c * oi + s * orr;
        re[k] = er + pr;
        im[k] = ei + pi;
        if (mirror != k) {
            re[mirror] = er - pr;
            im[mirror] = pi - ei;
        }
    }
}

#endif

// Work storage of the calling thread, grown to the largest length it saw:
// after that, transforms allocate nothing.
struct FftScratch {
    // The imaginary half starts a few cache lines past a multiple of the
    // length: the radix-4 streams of both halves then fall into different
    // cache sets instead of one.
    static constexpr uint32_t kImaginaryShift = 72;
    // From this length on the real half starts kPageOffset bytes into a
    // 4 KiB page. Large caller arrays mostly start near a page's start (the
    // allocator maps them page by page); a pass that loads from one and
    // stores to the other at the same index then hits the same address bits
    // below 4 KiB, which the processor takes for a dependency on the store
    // (2 to 5 % from 8192 points on). Shorter ones sit on a cache line.
    static constexpr uint32_t kPagedFrom = 8192;
    static constexpr std::size_t kPageOffset = 1152;
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kLineBytes = 64;
    std::vector<double> work, inRe, inIm;
    std::vector<uint32_t> reversed[FFTCalculator::MaxCoreStages + 1];
    double* workRe = nullptr;
    double* workIm = nullptr;

    void reserve(uint32_t n)
    {
        const std::size_t size = 2 * std::size_t(n) + kImaginaryShift + kPage / sizeof(double);
        if (work.size() < size)
            work.resize(size);
        // Both halves start on a cache line, wherever the allocator put the
        // storage: no vector load or store of the passes then straddles two
        // lines (malloc's 16-byte alignment costs 10 to 20 % otherwise).
        // malloc aligns to 16 bytes, so either start is reached exactly.
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(work.data());
        const std::size_t skip = n >= kPagedFrom ? (kPage + kPageOffset - at % kPage) % kPage / sizeof(double)
                                                 : (kLineBytes - at % kLineBytes) % kLineBytes / sizeof(double);
        workRe = work.data() + skip;
        workIm = workRe + n + kImaginaryShift;
    }
    // rev(m) over stageCount - lastBits bits for the last pass's steps.
    const uint32_t* reversedSteps(uint32_t stageCount, uint32_t lastBits)
    {
        std::vector<uint32_t>& table = reversed[stageCount];
        const uint32_t bits = stageCount - lastBits;
        const uint32_t steps = (uint32_t(1) << bits) / 4;
        if (table.size() != steps) {
            table.resize(steps);
            for (uint32_t m = 0; m < steps; ++m)
                table[m] = FFTCalculator::reverseBits(m, bits);
        }
        return table.data();
    }
};

FftScratch& fftScratch()
{
    static thread_local FftScratch scratch;
    return scratch;
}

}  // namespace

void FFTCalculator::butterflies(double* re, double* im, uint32_t stageCount, bool inverse)
{
    if (stageCount == 0 || stageCount > MaxCoreStages)
        return;
    if (inverse)
        fftInverseButterflies(re, im, stageCount);
    else
        fftForwardButterflies(re, im, stageCount);
}

void FFTCalculator::bitReverseInPlace(double* re, double* im, uint32_t stageCount)
{
    if (stageCount > MaxCoreStages)
        return;
    const uint32_t n = uint32_t(1) << stageCount;
    constexpr uint32_t kTileBits = 3;
    if (stageCount < 2 * kTileBits) {
        // j walks the bit-reversed counter of i.
        uint32_t j = 0;
        for (uint32_t i = 0; i + 1 < n; ++i) {
            if (i < j) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
            }
            uint32_t bit = n >> 1;
            while (j & bit) {
                j ^= bit;
                bit >>= 1;
            }
            j |= bit;
        }
        return;
    }
    // In tiles of 8 x 8: position i = a | m | b (a and b of 3 bits each)
    // reverses to rev(b) | rev(m) | rev(a), so a tile of rows a and columns
    // b swaps whole with the tile of the reversed middle m. Each tile is
    // eight rows of one cache line, so the swaps stay within 16 lines
    // instead of jumping across the arrays.
    constexpr uint32_t kTile = 1u << kTileBits;
    const uint32_t middleBits = stageCount - 2 * kTileBits;
    const uint32_t rowShift = stageCount - kTileBits;
    // From rows 4 KiB apart on, the rows of a tile share cache sets: there
    // the tiles are copied out first.
    const bool buffered = stageCount >= 12;
    uint32_t revTile[kTile];
    for (uint32_t x = 0; x < kTile; ++x)
        revTile[x] = reverseBits(x, kTileBits);
    for (uint32_t m = 0; m < (1u << middleBits); ++m) {
        const uint32_t mr = reverseBits(m, middleBits);
        if (mr < m)
            continue;
        const uint32_t from = m << kTileBits;
        const uint32_t to = mr << kTileBits;
        if (m == mr) {
            // A tile that is its own partner swaps each pair once.
            for (uint32_t a = 0; a < kTile; ++a) {
                for (uint32_t b = 0; b < kTile; ++b) {
                    const uint32_t i = (a << rowShift) | from | b;
                    const uint32_t j = (revTile[b] << rowShift) | to | revTile[a];
                    if (i < j) {
                        std::swap(re[i], re[j]);
                        std::swap(im[i], im[j]);
                    }
                }
            }
            continue;
        }
        if (!buffered) {
            for (uint32_t a = 0; a < kTile; ++a) {
                const uint32_t rowFrom = (a << rowShift) | from;
                const uint32_t ra = revTile[a] | to;
                for (uint32_t b = 0; b < kTile; ++b) {
                    const uint32_t i = rowFrom | b;
                    const uint32_t j = (revTile[b] << rowShift) | ra;
                    std::swap(re[i], re[j]);
                    std::swap(im[i], im[j]);
                }
            }
            continue;
        }
        // Both tiles pass through local copies, so each of their rows is
        // read once and written once.
        double tileRe[kTile][kTile], tileIm[kTile][kTile];
        double partnerRe[kTile][kTile], partnerIm[kTile][kTile];
        for (uint32_t a = 0; a < kTile; ++a) {
            const uint32_t rowFrom = (a << rowShift) | from;
            const uint32_t rowTo = (a << rowShift) | to;
            for (uint32_t b = 0; b < kTile; ++b) {
                tileRe[a][b] = re[rowFrom | b];
                tileIm[a][b] = im[rowFrom | b];
                partnerRe[a][b] = re[rowTo | b];
                partnerIm[a][b] = im[rowTo | b];
            }
        }
        // Place (a, b) of one tile takes place (rev b, rev a) of the other.
        for (uint32_t a = 0; a < kTile; ++a) {
            const uint32_t rowFrom = (a << rowShift) | from;
            const uint32_t rowTo = (a << rowShift) | to;
            const uint32_t ra = revTile[a];
            for (uint32_t b = 0; b < kTile; ++b) {
                const uint32_t rb = revTile[b];
                re[rowFrom | b] = partnerRe[rb][ra];
                im[rowFrom | b] = partnerIm[rb][ra];
                re[rowTo | b] = tileRe[rb][ra];
                im[rowTo | b] = tileIm[rb][ra];
            }
        }
    }
}

void FFTCalculator::transform(const double* inRe, const double* inIm, double* outRe, double* outIm, uint32_t stageCount,
                              bool inverse)
{
    if (stageCount > MaxCoreStages)
        return;
    const uint32_t n = uint32_t(1) << stageCount;
#ifdef FFT_VECTOR_CORE
    if (stageCount >= FftPackedTwiddles::MinStages) {
        FftScratch& scratch = fftScratch();
        scratch.reserve(n);
        const uint32_t* reversed = scratch.reversedSteps(stageCount, (stageCount & 1u) ? 3 : 2);
        double* workRe = scratch.workRe;
        double* workIm = scratch.workIm;
        if (n > kFftLevel1Block) {
            if (inverse)
                fftInverseBlocked(inRe, inIm, outRe, outIm, workRe, workIm, stageCount, reversed);
            else
                fftForwardBlocked(inRe, inIm, outRe, outIm, workRe, workIm, stageCount, reversed);
        } else if (inverse) {
            fftInverseReordered(inRe, inIm, outRe, outIm, workRe, workIm, stageCount, reversed);
        } else {
            fftForwardReordered(inRe, inIm, outRe, outIm, workRe, workIm, stageCount, reversed);
        }
        return;
    }
#endif
    if (outRe != inRe)
        std::memmove(outRe, inRe, n * sizeof(double));
    if (outIm != inIm)
        std::memmove(outIm, inIm, n * sizeof(double));
    if (stageCount > 0)
        butterflies(outRe, outIm, stageCount, inverse);
    bitReverseInPlace(outRe, outIm, stageCount);
}

void FFTCalculator::realTransform(const double* samples, uint32_t count, double* outRe, double* outIm,
                                  uint32_t stageCount)
{
    if (stageCount > MaxCoreStages)
        return;
    const uint32_t n = uint32_t(1) << stageCount;
    count = std::min(count, n);
    FftScratch& scratch = fftScratch();
#ifdef FFT_VECTOR_CORE
    if (stageCount >= FftPackedTwiddles::MinStages + 1) {
        // Even samples as the real part, odd ones as the imaginary part,
        // read so by the first pass.
        const uint32_t half = n / 2;
        const uint32_t stages = stageCount - 1;
        scratch.reserve(half);
        const uint32_t* reversed = scratch.reversedSteps(stages, (stages & 1u) ? 3 : 2);
        fftPairsForward(samples, count, outRe, outIm, scratch.workRe, scratch.workIm, stages, reversed);
        const FftPackedTwiddles& table = fftPackedTwiddles();
        const uint32_t offset = FftPackedTwiddles::realOffset(stageCount);
        fftRealPostPass(outRe, outIm, half, table.realCos + offset, table.realSin + offset);
        return;
    }
#endif
    // Short lengths: the complex transform with a zero imaginary part.
    if (scratch.inRe.size() < n) {
        scratch.inRe.resize(n);
        scratch.inIm.resize(n);
    }
    double* re = scratch.inRe.data();
    double* im = scratch.inIm.data();
    for (uint32_t i = 0; i < n; ++i) {
        re[i] = i < count ? samples[i] : 0.0;
        im[i] = 0.0;
    }
    transform(re, im, re, im, stageCount, false);
    std::memcpy(outRe, re, (n / 2 + 1) * sizeof(double));
    std::memcpy(outIm, im, (n / 2 + 1) * sizeof(double));
}

bool FFTCalculator::calculateReal(const double* samples, uint32_t count)
{
    if (count >= MaxCount || !m_ready || count > m_length)
        return false;
    m_binCount = count / 2;
    // The bins go straight into the work nodes, which the phases read.
    realTransform(samples, count, m_re, m_im, m_stageCount);
    fftAmplitudes(m_re, m_im, m_amplitudes, m_binCount, static_cast<double>(count));
    m_phasesValid = false;
    return true;
}

bool FFTCalculator::calculate(double* real, double* imaginary, uint32_t count, bool inverse)
{
    if (count >= MaxCount || !m_ready || count > m_length)
        return false;
    m_binCount = count / 2;
    const uint32_t n = m_length;
    // In place on the caller's arrays: no copy in or out.
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (uint32_t i = 0; i < n; ++i) {
            real[i] *= scale;
            imaginary[i] *= scale;
        }
    }
    transform(real, imaginary, real, imaginary, m_stageCount, inverse);
    fftAmplitudes(real, imaginary, m_amplitudes, m_binCount, static_cast<double>(count));
    // The bins the phases come from, kept in the work nodes: the caller may
    // change its arrays, and few callers read the phases.
    std::memcpy(m_re, real, m_binCount * sizeof(double));
    std::memcpy(m_im, imaginary, m_binCount * sizeof(double));
    m_phasesValid = false;
    return true;
}

void FFTCalculator::getAmplitudes(const double*& first, uint32_t& binCount) const
{
    first = m_amplitudes;
    binCount = m_binCount;
}

void FFTCalculator::getAmplitudes(double*& first, uint32_t& binCount)
{
    first = m_amplitudes;
    binCount = m_binCount;
}

void FFTCalculator::getPhases(const double*& first, uint32_t& binCount) const
{
    if (!m_phasesValid) {
        // The work nodes hold the first bins of the last transform.
        for (uint32_t k = 0; k < m_binCount; ++k)
            m_phases[k] = std::atan2(m_im[k], m_re[k]) * 180.0 / kFftPi;
        m_phasesValid = true;
    }
    first = m_phases;
    binCount = m_binCount;
}
