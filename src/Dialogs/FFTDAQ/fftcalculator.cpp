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

void FFTCalculator::butterflies(double* re, double* im, uint32_t stageCount, bool inverse)
{
    // Offsets are taken in tiles: the tile's twiddles come from the running
    // recurrence (w advanced by one complex multiplication per offset, as
    // within a block), then every block is swept over the tile, so memory is
    // walked in short contiguous runs and the recurrence runs once per offset
    // and stage, not once per butterfly.
    constexpr uint32_t kTile = 64;
    double twr[kTile], twi[kTile];
    const uint32_t n = uint32_t(1) << stageCount;
    for (uint32_t s = 0; s < stageCount; ++s) {
        const uint32_t span = n >> s;
        const uint32_t half = span / 2;
        const double theta = (inverse ? 2.0 : -2.0) * kFftPi / static_cast<double>(span);
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        if (half == 1) {
            for (uint32_t a = 0; a < n; a += 2) {
                const double br = re[a + 1], bi = im[a + 1];
                re[a + 1] = re[a] - br;
                im[a + 1] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
            continue;
        }
        double wr = 1.0, wi = 0.0;
        for (uint32_t j0 = 0; j0 < half; j0 += kTile) {
            const uint32_t t = std::min(kTile, half - j0);
            for (uint32_t j = 0; j < t; ++j) {
                twr[j] = wr;
                twi[j] = wi;
                const double nr = wr * c - wi * sn;
                wi = wr * sn + wi * c;
                wr = nr;
            }
            for (uint32_t start = j0; start < n; start += span) {
                double* __restrict ar = re + start;
                double* __restrict ai = im + start;
                double* __restrict br = re + start + half;
                double* __restrict bi = im + start + half;
                for (uint32_t j = 0; j < t; ++j) {
                    const double xr = ar[j], xi = ai[j];
                    const double yr = br[j], yi = bi[j];
                    const double dr = xr - yr, di = xi - yi;
                    ar[j] = xr + yr;
                    ai[j] = xi + yi;
                    br[j] = dr * twr[j] - di * twi[j];
                    bi[j] = dr * twi[j] + di * twr[j];
                }
            }
        }
    }
}

void FFTCalculator::bitReverseInPlace(double* re, double* im, uint32_t stageCount)
{
    const uint32_t n = uint32_t(1) << stageCount;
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
}

bool FFTCalculator::calculate(double* real, double* imaginary, uint32_t count, bool inverse)
{
    if (count >= MaxCount || !m_ready || count > m_length)
        return false;
    m_binCount = count / 2;
    const uint32_t n = m_length;
    const double scale = inverse ? 1.0 / static_cast<double>(n) : 1.0;
    for (uint32_t i = 0; i < n; ++i) {
        m_re[i] = real[i] * scale;
        m_im[i] = imaginary[i] * scale;
    }
    butterflies(m_re, m_im, m_stageCount, inverse);
    for (uint32_t p = 0; p < n; ++p) {
        real[m_reversed[p]] = m_re[p];
        imaginary[m_reversed[p]] = m_im[p];
    }
    for (uint32_t k = 0; k < m_binCount; ++k) {
        const double m = std::sqrt(real[k] * real[k] + imaginary[k] * imaginary[k]);
        m_phases[k] = std::atan2(imaginary[k], real[k]) * 180.0 / kFftPi;
        m_amplitudes[k] = (k == 0 ? m : 2.0 * m) / static_cast<double>(count);
    }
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
    first = m_phases;
    binCount = m_binCount;
}
