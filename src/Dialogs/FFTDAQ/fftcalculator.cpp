#include "Dialogs/FFTDAQ/fftcalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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
            const double ar = r0[j], ai = i0[j], br = r1[j], bi = i1[j];
            const double cr = r2[j], ci = i2[j], dr = r3[j], di = i3[j];
            const double sr = ar + cr, si = ai + ci;
            const double hr = ar - cr, hi = ai - ci;
            const double tr = br + dr, ti = bi + di;
            // (b - d) times -i forward, +i inverse.
            const double ur = Inverse ? -(bi - di) : (bi - di);
            const double ui = Inverse ? (br - dr) : -(br - dr);
            r0[j] = sr + tr;
            i0[j] = si + ti;
            const double y1r = sr - tr, y1i = si - ti;
            const double y2r = hr + ur, y2i = hi + ui;
            const double y3r = hr - ur, y3i = hi - ui;
            const double c1 = w1r[j], s1 = Inverse ? -w1i[j] : w1i[j];
            const double c2 = w2r[j], s2 = Inverse ? -w2i[j] : w2i[j];
            const double c3 = w3r[j], s3 = Inverse ? -w3i[j] : w3i[j];
            r1[j] = y1r * c2 - y1i * s2;
            i1[j] = y1r * s2 + y1i * c2;
            r2[j] = y2r * c1 - y2i * s1;
            i2[j] = y2r * s1 + y2i * c1;
            r3[j] = y3r * c3 - y3i * s3;
            i3[j] = y3r * s3 + y3i * c3;
        }
    }
}

// The last radix-4 pass (span 4): every factor is 1.
template <bool Inverse>
FFT_INLINE void fftRadix4Last(double* re, double* im, uint32_t n)
{
#pragma GCC ivdep
    for (uint32_t a = 0; a < n; a += 4) {
        const double ar = re[a], ai = im[a], br = re[a + 1], bi = im[a + 1];
        const double cr = re[a + 2], ci = im[a + 2], dr = re[a + 3], di = im[a + 3];
        const double sr = ar + cr, si = ai + ci;
        const double hr = ar - cr, hi = ai - ci;
        const double tr = br + dr, ti = bi + di;
        const double ur = Inverse ? -(bi - di) : (bi - di);
        const double ui = Inverse ? (br - dr) : -(br - dr);
        re[a] = sr + tr;
        im[a] = si + ti;
        re[a + 1] = sr - tr;
        im[a + 1] = si - ti;
        re[a + 2] = hr + ur;
        im[a + 2] = hi + ui;
        re[a + 3] = hr - ur;
        im[a + 3] = hi - ui;
    }
}

// The last radix-4 pass of span 8 and the radix-2 pass of span 2 that an
// odd stage count leaves over, fused: each group of 8 stays in registers.
template <bool Inverse>
FFT_INLINE void fftRadix8Last(double* re, double* im, uint32_t n)
{
    constexpr double h = 0.70710678118654752440;
    // W^1 = h + s1 i and W^3 = -h + s1 i of span 8; W^2 is -i forward.
    constexpr double s1 = Inverse ? h : -h;
    // Straight-line per group, so the compiler can vectorize across groups.
#pragma GCC ivdep
    for (uint32_t g = 0; g < n; g += 8) {
        double* r = re + g;
        double* i = im + g;
        // Span-8 radix-4 butterfly at offset 0 (factors 1).
        const double s0r = r[0] + r[4], s0i = i[0] + i[4];
        const double h0r = r[0] - r[4], h0i = i[0] - i[4];
        const double t0r = r[2] + r[6], t0i = i[2] + i[6];
        const double u0r = Inverse ? -(i[2] - i[6]) : (i[2] - i[6]);
        const double u0i = Inverse ? (r[2] - r[6]) : -(r[2] - r[6]);
        const double y0r = s0r + t0r, y0i = s0i + t0i;
        const double y2r = s0r - t0r, y2i = s0i - t0i;
        const double y4r = h0r + u0r, y4i = h0i + u0i;
        const double y6r = h0r - u0r, y6i = h0i - u0i;
        // At offset 1, with W^2, W^1 and W^3.
        const double s1r = r[1] + r[5], s1i = i[1] + i[5];
        const double h1r = r[1] - r[5], h1i = i[1] - i[5];
        const double t1r = r[3] + r[7], t1i = i[3] + i[7];
        const double u1r = Inverse ? -(i[3] - i[7]) : (i[3] - i[7]);
        const double u1i = Inverse ? (r[3] - r[7]) : -(r[3] - r[7]);
        const double y1r = s1r + t1r, y1i = s1i + t1i;
        const double a3r = s1r - t1r, a3i = s1i - t1i;
        const double y3r = Inverse ? -a3i : a3i;
        const double y3i = Inverse ? a3r : -a3r;
        const double a5r = h1r + u1r, a5i = h1i + u1i;
        const double y5r = h * a5r - s1 * a5i, y5i = h * a5i + s1 * a5r;
        const double a7r = h1r - u1r, a7i = h1i - u1i;
        const double y7r = -h * a7r - s1 * a7i, y7i = -h * a7i + s1 * a7r;
        // The radix-2 pass of span 2.
        r[0] = y0r + y1r;
        i[0] = y0i + y1i;
        r[1] = y0r - y1r;
        i[1] = y0i - y1i;
        r[2] = y2r + y3r;
        i[2] = y2i + y3i;
        r[3] = y2r - y3r;
        i[3] = y2i - y3i;
        r[4] = y4r + y5r;
        i[4] = y4i + y5i;
        r[5] = y4r - y5r;
        i[5] = y4i - y5i;
        r[6] = y6r + y7r;
        i[6] = y6i + y7i;
        r[7] = y6r - y7r;
        i[7] = y6i - y7i;
    }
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
    butterflies(real, imaginary, m_stageCount, inverse);
    bitReverseInPlace(real, imaginary, m_stageCount);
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
