// FFTCalculator: decimation-in-frequency FFT of fixed capacity for the
// spectrum page, computed in radix-4 passes (one radix-2 pass for an odd
// number of stages). Works in place on the caller's real and imaginary
// arrays, returns the bins in natural order and keeps a single-sided
// amplitude and phase spectrum of the first half of the bins. All storage is
// inside the object, apart from one twiddle table in static storage that is
// filled on first use; nothing is allocated.
//
// The work nodes are kept as position-ordered arrays: node i's successor is
// node i+1, so the chain needs no pointers.
//
// Threads: none of its own; one caller thread at a time, no lock.
#pragma once

#include <cstdint>

class FFTCalculator {
public:
    static constexpr uint32_t NodeCapacity = 5000;
    static constexpr uint32_t ResultCapacity = 1250;
    // Transforms of this count and above are refused (the result arrays'
    // bound); set-ups whose length would reach NodeCapacity too.
    static constexpr uint32_t MaxCount = 2 * ResultCapacity;
    // The butterfly core takes up to 2^MaxCoreStages points.
    static constexpr uint32_t MaxCoreStages = 16;

    FFTCalculator();

    // N becomes the smallest power of two strictly greater than count.
    bool setup(uint32_t count);
    // The arrays hold at least length() entries; count sets the number of
    // bins (count/2) and the amplitude scale. Refused (false, nothing
    // changed) for a count of MaxCount or more, a count above length(), or
    // without a successful set-up.
    bool calculate(double* real, double* imaginary, uint32_t count, bool inverse);
    // The same for real samples (count of them; the rest of length() counts
    // as zero), transformed as real: the spectrum of a zero imaginary part.
    bool calculateReal(const double* samples, uint32_t count);
    void getAmplitudes(const double*& first, uint32_t& binCount) const;
    // Writable, for a caller that replaces bins before display.
    void getAmplitudes(double*& first, uint32_t& binCount);
    void getPhases(const double*& first, uint32_t& binCount) const;

    uint32_t stageCount() const { return m_stageCount; }
    uint32_t length() const { return m_length; }
    uint32_t binCount() const { return m_binCount; }
    bool isReady() const { return m_ready; }
    uint32_t reversedIndex(uint32_t position) const { return m_reversed[position]; }

    // The butterfly core on caller-sized storage of 2^stageCount points
    // (stageCount at most MaxCoreStages): the output is left in bit-reversed
    // order. Forward transforms take e^(-i..), inverse ones e^(+i..)
    // (unscaled). Radix-4 passes with twiddles from a table computed once,
    // and one radix-2 pass when the stage count is odd.
    static void butterflies(double* re, double* im, uint32_t stageCount, bool inverse);
    // Swaps the 2^stageCount points into natural order after butterflies().
    static void bitReverseInPlace(double* re, double* im, uint32_t stageCount);
    static uint32_t reverseBits(uint32_t value, uint32_t bits);
    // The whole transform of 2^stageCount points into natural order, from
    // the input to the output (the same storage or apart); from 16 points
    // on without a permutation pass of its own, in radix-8 and radix-4
    // passes. Work storage is kept per
    // thread, so only a thread's first transform of a length allocates.
    static void transform(const double* inRe, const double* inIm, double* outRe, double* outIm, uint32_t stageCount,
                          bool inverse);
    // Bins 0 ... 2^(stageCount-1) of count real samples padded with zeros
    // to 2^stageCount (outRe/outIm hold 2^(stageCount-1) + 1 entries): a
    // transform of half the length and one pass to separate the halves.
    static void realTransform(const double* samples, uint32_t count, double* outRe, double* outIm, uint32_t stageCount);

private:
    uint32_t m_stageCount = 0;
    uint32_t m_length = 0;
    // Aligned for the vector loads of the butterflies.
    alignas(64) double m_re[NodeCapacity];
    alignas(64) double m_im[NodeCapacity];
    uint32_t m_reversed[NodeCapacity];
    double m_amplitudes[ResultCapacity];
    // Filled from the work nodes when first asked for after a transform.
    mutable double m_phases[ResultCapacity];
    mutable bool m_phasesValid = true;
    uint32_t m_binCount = 0;
    bool m_ready = false;
};
