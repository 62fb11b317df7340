/*
 * Checks an FFT calculator against a directly summed DFT, against signals whose spectrum is known
 * in closed form, and by comparing its own paths with one another. Two ways in are exercised: an
 * object that is first set up for a sample count, then transforms the caller's arrays in place and
 * keeps amplitudes and phases to be read through pointers; and static functions that take a stage
 * count and need no set-up. Their scaling differs: the object's inverse divides by the length, the
 * static one does not, so expected values are rescaled to suit. Random inputs come from generators
 * with fixed seeds, so a failing run can be repeated.
 */
#include "Dialogs/FFTDAQ/fftcalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kTestPi = 3.141592653589793;

// Held on the heap: the object carries its whole storage (about 120 KB).
std::unique_ptr<FFTCalculator> makeCalculator()
{
    return std::make_unique<FFTCalculator>();
}

// Reference result by direct summation, n terms for each of n bins, so the cost grows with n
// squared and it suits only short lengths. The forward direction is unscaled and the inverse
// carries 1/n, as calculate() does. Both inputs must have the same length, since only re.size() is
// looked at; empty input gives an empty result.
std::vector<std::complex<double>> naiveDft(const std::vector<double>& re, const std::vector<double>& im, bool inverse)
{
    const size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (size_t t = 0; t < n; ++t) {
            // Dropping whole turns leaves the value unchanged but keeps the argument within one
            // turn, where cos and sin lose no accuracy to large angles. With n 8, t 3 and k 5 the
            // product 15 becomes 7, so the angle is 7/8 of a turn instead of 15/8.
            const double a = sign * 2.0 * kTestPi * double((t * k) % n) / double(n);
            sum += std::complex<double>(re[t], im[t]) * std::complex<double>(std::cos(a), std::sin(a));
        }
        out[k] = inverse ? sum / double(n) : sum;
    }
    return out;
}

// Largest magnitude in the vector, 0 for an empty one. The callers multiply it into their
// tolerances, so that the permitted error grows with the size of the spectrum.
double maxAbs(const std::vector<std::complex<double>>& v)
{
    double m = 0;
    for (const auto& c : v)
        m = std::max(m, std::abs(c));
    return m;
}

}  // namespace

TEST(FFTCalculatorTest, SetupLengthsAndLimits)
{
    struct Row {
        const char* name;
        uint32_t count;
        bool ok;
        uint32_t stages;
        uint32_t length;
    };
    // The length is the smallest power of two strictly above the count, so an exact power moves up
    // to the next one: 1023 gives 1024, but 1024 gives 2048. The largest length is 4096, which
    // makes 4095 the last count accepted; 4096 would already need 8192.
    const Row rows[] = {
        {"zero", 0, true, 0, 1},
        {"one", 1, true, 1, 2},
        {"two", 2, true, 2, 4},
        {"below1024", 1023, true, 10, 1024},
        {"exactly1024", 1024, true, 11, 2048},
        {"largestFitting", 4095, true, 12, 4096},
        {"4096", 4096, false, 0, 0},
        {"largestCount", 4294967295u, false, 0, 0},
    };
    for (const Row& r : rows) {
        auto fft = makeCalculator();
        EXPECT_EQ(fft->setup(r.count), r.ok) << r.name;
        // For a refused count only the not-ready state is checked; the zeros in the stages and
        // length columns of those rows are fillers that are not compared.
        if (!r.ok) {
            EXPECT_FALSE(fft->isReady()) << r.name;
            continue;
        }
        EXPECT_EQ(fft->stageCount(), r.stages) << r.name;
        EXPECT_EQ(fft->length(), r.length) << r.name;
    }
}

TEST(FFTCalculatorTest, ReversedIndicesMirrorStageBits)
{
    auto fft = makeCalculator();
    ASSERT_TRUE(fft->setup(15));  // N 16, 4 stages
    // Each entry is its index with the four bits read backwards: 1 is 0001 and becomes 1000, or 8;
    // 3 is 0011 and becomes 1100, or 12. Palindromes such as 6 (0110) map to themselves.
    const uint32_t expected[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(fft->reversedIndex(i), expected[i]) << i;
}

// A tone with a whole number of cycles in the window must land in one bin, with its peak amplitude
// and with a phase in degrees measured against a cosine.
TEST(FFTCalculatorTest, SineAndCosineOnABin)
{
    const double amplitude = 3.7;
    for (bool cosine : {false, true}) {
        auto fft = makeCalculator();
        ASSERT_TRUE(fft->setup(1023));
        std::vector<double> re(1024), im(1024, 0.0);
        for (int n = 0; n < 1024; ++n) {
            // Exactly 50 cycles fit the 1024 points, so nothing leaks into neighbouring bins and
            // the others can be required to be zero. A fractional number of cycles would spread
            // over the whole spectrum.
            const double a = 2.0 * kTestPi * 50.0 * n / 1024.0;
            re[n] = amplitude * (cosine ? std::cos(a) : std::sin(a));
        }
        ASSERT_TRUE(fft->calculate(re.data(), im.data(), 1024, false));
        const double* amps = nullptr;
        const double* phases = nullptr;
        uint32_t bins = 0, phaseBins = 0;
        fft->getAmplitudes(amps, bins);
        fft->getPhases(phases, phaseBins);
        ASSERT_EQ(bins, 512u);
        ASSERT_EQ(phaseBins, 512u);
        // The raw bin has magnitude 512 * 3.7 = 1894.4, and the scale 2/1024 turns it back into
        // 3.7.
        EXPECT_NEAR(amps[50], amplitude, 1e-9 * amplitude);
        // A sine is a cosine delayed by a quarter turn, hence -90. Phases of the other bins are
        // not checked, because there they are the angle of mere rounding residue.
        EXPECT_NEAR(phases[50], cosine ? 0.0 : -90.0, 1e-6);
        for (uint32_t k = 0; k < bins; ++k) {
            if (k != 50) {
                EXPECT_NEAR(amps[k], 0.0, 1e-9 * amplitude) << "bin " << k;
            }
        }
    }
}

// Bin 0 has no mirrored partner in the upper half, so it is scaled by 1/count while the other bins
// get 2/count. A constant therefore reads as its mean and not as twice that.
TEST(FFTCalculatorTest, ConstantGivesTheMeanAndOddCountsScaleByCount)
{
    auto fft = makeCalculator();
    ASSERT_TRUE(fft->setup(1023));
    std::vector<double> re(1024, 2.5), im(1024, 0.0);
    ASSERT_TRUE(fft->calculate(re.data(), im.data(), 1024, false));
    const double* amps = nullptr;
    uint32_t bins = 0;
    fft->getAmplitudes(amps, bins);
    EXPECT_NEAR(amps[0], 2.5, 1e-12);
    for (uint32_t k = 1; k < bins; ++k)
        ASSERT_NEAR(amps[k], 0.0, 1e-9) << k;

    // An odd count: 511 bins, bin 0 by 1/1023 and the rest by 2/1023 of |X|.
    std::vector<double> re2(1024), im2(1024, 0.0);
    for (int n = 0; n < 1024; ++n)
        re2[n] = 1.0 + std::cos(2.0 * kTestPi * 8.0 * n / 1024.0);
    // The count sets the scaling and the number of bins, not the transform length: all 1024 points
    // still take part. That makes the raw bins 1024 at 0 and 512 at 8, which are then divided by
    // 1023, giving about 1.00098 in both places.
    ASSERT_TRUE(fft->calculate(re2.data(), im2.data(), 1023, false));
    fft->getAmplitudes(amps, bins);
    EXPECT_EQ(bins, 511u);
    EXPECT_NEAR(amps[0], 1024.0 / 1023.0, 1e-12);
    EXPECT_NEAR(amps[8], 2.0 * 512.0 / 1023.0, 1e-12);
}

TEST(FFTCalculatorTest, AgreesWithNaiveDftBothWays)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> dist(-5.0, 5.0);
    for (uint32_t n : {1u, 2u, 4u, 8u, 16u, 32u, 256u, 1024u, 2048u}) {
        for (bool inverse : {false, true}) {
            auto fft = makeCalculator();
            // Set-up picks a length above the count, so n - 1 is what yields exactly n; for n 1
            // this is a count of 0.
            ASSERT_TRUE(fft->setup(n - 1));
            ASSERT_EQ(fft->length(), n);
            std::vector<double> re(n), im(n);
            for (uint32_t i = 0; i < n; ++i) {
                re[i] = dist(rng);
                im[i] = dist(rng);
            }
            // The reference has to be computed first, because calculate() overwrites re and im
            // with the spectrum.
            const auto expected = naiveDft(re, im, inverse);
            ASSERT_TRUE(fft->calculate(re.data(), im.data(), std::min(n, 2499u), inverse));
            const double tolerance = 1e-9 * maxAbs(expected);
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_NEAR(re[k], expected[k].real(), tolerance) << "n " << n << " k " << k;
                ASSERT_NEAR(im[k], expected[k].imag(), tolerance) << "n " << n << " k " << k;
            }
        }
    }
}

// The round trip runs at the largest length with the largest count accepted, 2499. It closes only
// if the inverse divides by the length 4096; dividing by the count would leave each value too
// large by 4096/2499.
TEST(FFTCalculatorTest, ForwardThenInverseRestoresTheInput)
{
    auto fft = makeCalculator();
    ASSERT_TRUE(fft->setup(4095));  // N 4096, the largest
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> re(4096), im(4096);
    for (uint32_t i = 0; i < 4096; ++i) {
        re[i] = dist(rng);
        im[i] = dist(rng);
    }
    const auto re0 = re, im0 = im;
    ASSERT_TRUE(fft->calculate(re.data(), im.data(), 2499, false));
    const double* amps = nullptr;
    uint32_t bins = 0;
    fft->getAmplitudes(amps, bins);
    // Half the count, rounded down: 2499 / 2 = 1249. The 4096-point length does not enter into it.
    EXPECT_EQ(bins, 1249u);
    ASSERT_TRUE(fft->calculate(re.data(), im.data(), 2499, true));
    for (uint32_t i = 0; i < 4096; ++i) {
        ASSERT_NEAR(re[i], re0[i], 1e-12) << i;
        ASSERT_NEAR(im[i], im0[i], 1e-12) << i;
    }
}

// A refused calculate() must return false before touching anything: neither the caller's arrays
// nor the amplitudes of the last good transform may change. The refusals covered are a count of
// 2500, a count above the length, and a calculator that is not ready.
TEST(FFTCalculatorTest, RefusedTransformsChangeNothing)
{
    struct Row {
        const char* name;
        uint32_t setupCount;  // 0xffffffff: a failed set-up after a good one
        uint32_t count;
    };
    // The first row fits its length of 4096 and is refused for the count alone. In the second, 511
    // gives a length of 512, which 513 exceeds. In the third, 16 is a count that was accepted just
    // before the failed set-up, so only the lost readiness can refuse it.
    const Row rows[] = {
        {"countAtLimit", 4095, 2500},
        {"countAboveLength", 511, 513},
        {"afterFailedSetup", 0xffffffffu, 16},
    };
    for (const Row& r : rows) {
        auto fft = makeCalculator();
        ASSERT_TRUE(fft->setup(r.setupCount == 0xffffffffu ? 1023 : r.setupCount));
        // Sized for the longest length among the rows, since the transform covers the set-up
        // length even when the count passed is only 16.
        std::vector<double> re(4096), im(4096, 0.0);
        for (int i = 0; i < 4096; ++i)
            re[i] = std::sin(0.3 * i);
        // A good transform first, so that results exist to be kept.
        ASSERT_TRUE(fft->calculate(re.data(), im.data(), 16, false));
        const double* amps = nullptr;
        uint32_t bins = 0;
        fft->getAmplitudes(amps, bins);
        // A copy is needed: the pointer leads to results held outside this test's own vectors, and
        // comparing through it later could compare changed values with themselves.
        const std::vector<double> ampsBefore(amps, amps + bins);
        if (r.setupCount == 0xffffffffu) {
            ASSERT_FALSE(fft->setup(r.setupCount));
        }
        // Taken after the good transform, which has already replaced the sine with its spectrum.
        const auto re0 = re, im0 = im;
        EXPECT_FALSE(fft->calculate(re.data(), im.data(), r.count, false)) << r.name;
        EXPECT_EQ(re, re0) << r.name;
        EXPECT_EQ(im, im0) << r.name;
        fft->getAmplitudes(amps, bins);
        EXPECT_EQ(std::vector<double>(amps, amps + bins), ampsBefore) << r.name;
    }
    auto fresh = makeCalculator();
    double re[1] = {1.0}, im[1] = {0.0};
    EXPECT_FALSE(fresh->calculate(re, im, 0, false)) << "never set up";
}

// The butterflies leave the bins in bit-reversed order, so the reversal has to follow before bins
// can be addressed by frequency. Both work on the caller's arrays alone, which lets the length go
// past the 4096 points that set-up allows.
TEST(FFTCalculatorTest, CoreOnCallerStorageMatchesTheCalculator)
{
    const uint32_t stages = 16;  // 65536 points, beyond the calculator's nodes
    const uint32_t n = 1u << stages;
    std::vector<double> re(n), im(n);
    for (uint32_t i = 0; i < n; ++i) {
        re[i] = std::cos(2.0 * kTestPi * 1234.0 * i / n);
        im[i] = 0.0;
    }
    FFTCalculator::butterflies(re.data(), im.data(), stages, false);
    FFTCalculator::bitReverseInPlace(re.data(), im.data(), stages);
    for (uint32_t k = 0; k < n; ++k) {
        // A real cosine splits evenly between its bin and the mirrored one: 32768 at 1234 and
        // 32768 at 65536 - 1234 = 64302.
        const double expected = (k == 1234 || k == n - 1234) ? n / 2.0 : 0.0;
        ASSERT_NEAR(re[k], expected, 1e-9 * n) << k;
        ASSERT_NEAR(im[k], 0.0, 1e-9 * n) << k;
    }
}

TEST(FFTCalculatorTest, TransformIntoNaturalOrderMatchesTheDftApartAndInPlace)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    // Both sides of the permutation-free path (from 16 points) and of the
    // short one, odd and even stage counts, both directions.
    for (uint32_t stages = 0; stages <= 11; ++stages) {
        const uint32_t n = 1u << stages;
        std::vector<double> re(n), im(n);
        for (uint32_t i = 0; i < n; ++i) {
            re[i] = dist(rng);
            im[i] = dist(rng);
        }
        for (bool inverse : {false, true}) {
            std::vector<std::complex<double>> expected = naiveDft(re, im, inverse);
            // transform() leaves the inverse unscaled while naiveDft divides by n, so the
            // reference is multiplied back up by n.
            const double scale = inverse ? double(n) : 1.0;
            const double tolerance = 1e-9 * std::max(1.0, maxAbs(expected) * scale);
            // The filler 99 makes a bin that was never written stand out instead of passing as a
            // plausible zero.
            std::vector<double> outRe(n, 99.0), outIm(n, 99.0);
            FFTCalculator::transform(re.data(), im.data(), outRe.data(), outIm.data(), stages, inverse);
            // Copied after the first call, so the comparison also depends on that call having left
            // its separate inputs untouched.
            std::vector<double> inRe = re, inIm = im;
            FFTCalculator::transform(inRe.data(), inIm.data(), inRe.data(), inIm.data(), stages, inverse);
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[k], expected[k].real() * scale, tolerance) << n << " bin " << k << " " << inverse;
                ASSERT_NEAR(outIm[k], expected[k].imag() * scale, tolerance) << n << " bin " << k << " " << inverse;
                // Exact equality, not a tolerance: passing the same arrays as input and output
                // must not alter the arithmetic in any way.
                ASSERT_EQ(inRe[k], outRe[k]) << "in place differs, " << n << " bin " << k;
                ASSERT_EQ(inIm[k], outIm[k]) << "in place differs, " << n << " bin " << k;
            }
        }
    }
}

// Long transforms run their passes block by block; they must give what the
// in-place core gives pass after pass, odd and even stage counts, both ways.
TEST(FFTCalculatorTest, LongTransformsMatchTheInPlaceCore)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (uint32_t stages : {12u, 13u, 14u, 15u, 16u}) {
        const uint32_t n = 1u << stages;
        std::vector<double> re(n), im(n);
        for (uint32_t i = 0; i < n; ++i) {
            re[i] = dist(rng);
            im[i] = dist(rng);
        }
        for (bool inverse : {false, true}) {
            // The in-place core serves as reference here, because direct summation at 65536 points
            // would take over four billion terms per direction.
            std::vector<double> coreRe = re, coreIm = im;
            FFTCalculator::butterflies(coreRe.data(), coreIm.data(), stages, inverse);
            FFTCalculator::bitReverseInPlace(coreRe.data(), coreIm.data(), stages);
            double peak = 0;
            for (uint32_t k = 0; k < n; ++k)
                peak = std::max(peak, std::hypot(coreRe[k], coreIm[k]));
            const double tolerance = 1e-9 * peak;
            std::vector<double> outRe(n, 99.0), outIm(n, 99.0);
            FFTCalculator::transform(re.data(), im.data(), outRe.data(), outIm.data(), stages, inverse);
            std::vector<double> inRe = re, inIm = im;
            FFTCalculator::transform(inRe.data(), inIm.data(), inRe.data(), inIm.data(), stages, inverse);
            for (uint32_t k = 0; k < n; ++k) {
                ASSERT_NEAR(outRe[k], coreRe[k], tolerance) << n << " bin " << k << " " << inverse;
                ASSERT_NEAR(outIm[k], coreIm[k], tolerance) << n << " bin " << k << " " << inverse;
                ASSERT_EQ(inRe[k], outRe[k]) << "in place differs, " << n << " bin " << k;
                ASSERT_EQ(inIm[k], outIm[k]) << "in place differs, " << n << " bin " << k;
            }
        }
    }
}

// The passes' storage is placed on cache lines (long transforms: at a fixed
// place in a page); the caller's arrays may sit anywhere, each on its own
// offset, and the bins stay bit for bit the same.
TEST(FFTCalculatorTest, BinsDoNotDependOnWhereTheArraysStart)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    // Offsets in doubles of input real, input imaginary, output real,
    // output imaginary from a 64-byte boundary.
    const uint32_t offsets[][4] = {{0, 0, 0, 0}, {1, 3, 5, 7}, {2, 2, 6, 1}, {7, 4, 0, 3}};
    // 13 and 14 start the paged work storage (complex and real transform).
    for (uint32_t stages : {4u, 10u, 11u, 12u, 13u, 14u, 16u}) {
        const uint32_t n = 1u << stages;
        std::vector<double> re(n), im(n);
        for (uint32_t i = 0; i < n; ++i) {
            re[i] = dist(rng);
            im[i] = dist(rng);
        }
        std::vector<double> firstRe, firstIm, firstBinsRe, firstBinsIm;
        for (const auto& o : offsets) {
            // One block per array, a line of slack on each side.
            std::vector<double> storage(4 * (n + 16) + 8);
            // Moves forward to the next 64-byte boundary, counted in doubles. An address 16 bytes
            // past one gives 16 / 8 = 2, so 6 doubles are skipped; the outer % 8 turns the 8 of an
            // already aligned address into 0. At most 7 doubles are lost, which the extra 8 in the
            // storage size cover.
            double* base = storage.data() + (8 - reinterpret_cast<std::uintptr_t>(storage.data()) % 64 / 8) % 8;
            double* inRe = base + 8 + o[0];
            // The lengths here are multiples of 8, so n + 16 keeps every block on a 64-byte
            // boundary and the offset alone decides the alignment. With 8 in front and an offset
            // of up to 7, the array ends at n + 15 at the latest, still inside its block.
            double* inIm = base + (n + 16) + 8 + o[1];
            double* outRe = base + 2 * (n + 16) + 8 + o[2];
            double* outIm = base + 3 * (n + 16) + 8 + o[3];
            std::copy(re.begin(), re.end(), inRe);
            std::copy(im.begin(), im.end(), inIm);
            FFTCalculator::transform(inRe, inIm, outRe, outIm, stages, false);
            // Saved before the next call, which writes its bins into the same output arrays.
            std::vector<double> gotRe(outRe, outRe + n), gotIm(outIm, outIm + n);
            // The real transform of the real half, bins 0 ... n/2.
            FFTCalculator::realTransform(inRe, n, outRe, outIm, stages);
            std::vector<double> binsRe(outRe, outRe + n / 2 + 1), binsIm(outIm, outIm + n / 2 + 1);
            // The first offset row, with every array on a boundary, supplies the reference for the
            // other three.
            if (firstRe.empty()) {
                firstRe = gotRe;
                firstIm = gotIm;
                firstBinsRe = binsRe;
                firstBinsIm = binsIm;
                continue;
            }
            EXPECT_EQ(gotRe, firstRe) << n << " offsets " << o[0] << o[1] << o[2] << o[3];
            EXPECT_EQ(gotIm, firstIm) << n << " offsets " << o[0] << o[1] << o[2] << o[3];
            EXPECT_EQ(binsRe, firstBinsRe) << n << " offsets " << o[0] << o[1] << o[2] << o[3];
            EXPECT_EQ(binsIm, firstBinsIm) << n << " offsets " << o[0] << o[1] << o[2] << o[3];
        }
    }
}

// Real input gives a spectrum whose upper half mirrors the lower as complex conjugates, so
// realTransform() delivers only bins 0 to n/2, both ends included. The reference pads the samples
// with zeros by hand; realTransform() receives only the given samples and their count.
TEST(FFTCalculatorTest, RealTransformMatchesTheComplexOneWithAZeroImaginaryPart)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    struct Row {
        uint32_t stages;
        uint32_t count;  // samples given; the rest pads with zeros
    };
    // Padded lengths past 2048 samples too, whose first pass runs on cache
    // blocks (the page's longest window among them) or on the whole array.
    const Row rows[] = {{0, 1},     {1, 2},     {3, 5},     {4, 16},    {5, 32},    {5, 31},     {6, 33},
                        {10, 1000}, {10, 1021}, {11, 2048}, {12, 2499}, {13, 8190}, {16, 40001}, {16, 65536}};
    for (const Row& r : rows) {
        const uint32_t n = 1u << r.stages;
        std::vector<double> samples(r.count);
        for (double& x : samples)
            x = dist(rng) + 0.25;
        std::vector<double> re(n, 0.0), im(n, 0.0);
        std::copy(samples.begin(), samples.end(), re.begin());
        FFTCalculator::transform(re.data(), im.data(), re.data(), im.data(), r.stages, false);
        double peak = 0;
        for (uint32_t k = 0; k < n; ++k)
            peak = std::max(peak, std::hypot(re[k], im[k]));
        std::vector<double> binsRe(n / 2 + 1, 99.0), binsIm(n / 2 + 1, 99.0);
        FFTCalculator::realTransform(samples.data(), r.count, binsRe.data(), binsIm.data(), r.stages);
        for (uint32_t k = 0; k <= n / 2; ++k) {
            ASSERT_NEAR(binsRe[k], re[k], 1e-9 * peak) << n << " bin " << k;
            ASSERT_NEAR(binsIm[k], im[k], 1e-9 * peak) << n << " bin " << k;
        }
    }
}

// The complex side needs arrays of the full length, padded with zeros, whereas calculateReal()
// takes just the samples. Each side has its own calculator, so both sets of results can be read at
// the same time.
TEST(FFTCalculatorTest, CalculateRealGivesTheAmplitudesAndPhasesOfTheComplexPath)
{
    for (uint32_t count : {1u, 7u, 100u, 1023u, 1024u, 2048u, 2499u}) {
        auto complexSide = makeCalculator();
        auto realSide = makeCalculator();
        ASSERT_TRUE(complexSide->setup(count));
        ASSERT_TRUE(realSide->setup(count));
        const uint32_t n = complexSide->length();
        std::vector<double> samples(count);
        for (uint32_t i = 0; i < count; ++i)
            samples[i] = 0.5 + std::sin(2.0 * kTestPi * 37.0 * i / n) + 0.1 * std::cos(0.37 * i * i);
        std::vector<double> re(n, 0.0), im(n, 0.0);
        std::copy(samples.begin(), samples.end(), re.begin());
        ASSERT_TRUE(complexSide->calculate(re.data(), im.data(), count, false));
        ASSERT_TRUE(realSide->calculateReal(samples.data(), count));
        const double *a = nullptr, *b = nullptr, *pa = nullptr, *pb = nullptr;
        uint32_t binsA = 0, binsB = 0;
        complexSide->getAmplitudes(a, binsA);
        realSide->getAmplitudes(b, binsB);
        complexSide->getPhases(pa, binsA);
        realSide->getPhases(pb, binsB);
        ASSERT_EQ(binsA, binsB) << count;
        double peak = 0;
        for (uint32_t k = 0; k < binsA; ++k)
            peak = std::max(peak, a[k]);
        for (uint32_t k = 0; k < binsA; ++k) {
            ASSERT_NEAR(a[k], b[k], 1e-9 * peak) << count << " bin " << k;
            // Phases only where the bin is well above rounding.
            if (a[k] > 1e-6 * peak) {
                ASSERT_NEAR(pa[k], pb[k], 1e-6) << count << " bin " << k;
            }
        }
    }
    auto fresh = makeCalculator();
    const double one = 1.0;
    EXPECT_FALSE(fresh->calculateReal(&one, 1)) << "never set up";
}
