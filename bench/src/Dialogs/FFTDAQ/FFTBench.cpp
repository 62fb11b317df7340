// Forward complex transforms: FFTCalculator (512 ... 4096 nodes, count
// min(N, 2499)) and its core from the input into natural order on caller
// storage (512 ... 65536) beside FFTW 3 (fftw_plan_dft_1d, FFTW_ESTIMATE and
// FFTW_MEASURE, plans made outside the timed loop), and beside FFTW's real-input plan
// (fftw_plan_dft_r2c_1d) on the real halves, as a spectrum of real samples is
// best made with it, with the core's real transform beside it. The in-turn ratios also
// take FFTW_PATIENT plans, interleaved and on split arrays (fftw_plan_guru_split_dft and
// its real-input form), which read the same split input as ours with no copy, and report
// vs_best: the fastest of FFTW's plans in each round against ours. Every size first checks that both sides agree within
// 1e-9 relative on the same input, and the in-turn runs check every side's last output again after their rounds; any
// disagreement skips the figure and makes the program exit with 1.
// Counters: transforms/s; the FFTW runs of the same size give the ratio.
// BM_FFTVersusFFTW and BM_FFTRealVersusFFTW give the ratios themselves: each
// side timed in turn in short slices, the ratio the median of the slices'.
// BM_FFTCoreRadix2 keeps the earlier radix-2 core (one twiddle recurrence
// per stage) for the before/after comparison in the same run.
#include "Dialogs/FFTDAQ/fftcalculator.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Storage on cache lines for the core's side, as fftw_malloc gives FFTW's:
// without it the heap decides from run to run which vector loads straddle
// two lines.
template <typename T>
struct FftBenchAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    FftBenchAllocator() = default;
    template <typename U>
    FftBenchAllocator(const FftBenchAllocator<U>&)
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
    bool operator==(const FftBenchAllocator&) const { return true; }
    bool operator!=(const FftBenchAllocator&) const { return false; }
};

using FftBenchArray = std::vector<double, FftBenchAllocator<double>>;

// Set by any run whose results disagree: the program then exits with 1
// instead of leaving a skipped line among the figures.
bool g_fftBenchFailed = false;

void fftBenchFail(benchmark::State& state, const char* why)
{
    g_fftBenchFailed = true;
    state.SkipWithError(why);
}

struct FftBenchInput {
    FftBenchArray re, im;
};

FftBenchInput fftBenchInput(uint32_t n)
{
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    FftBenchInput in{FftBenchArray(n), FftBenchArray(n)};
    for (uint32_t i = 0; i < n; ++i) {
        in.re[i] = dist(rng);
        in.im[i] = dist(rng);
    }
    return in;
}

uint32_t fftBenchStages(uint32_t n)
{
    uint32_t s = 0;
    while ((1u << s) < n)
        ++s;
    return s;
}

// FFTW's forward result of the same input.
std::vector<fftw_complex> fftwReference(const FftBenchInput& in)
{
    const int n = int(in.re.size());
    std::vector<fftw_complex> src(n), dst(n);
    fftw_plan plan = fftw_plan_dft_1d(n, src.data(), dst.data(), FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        src[i][0] = in.re[i];
        src[i][1] = in.im[i];
    }
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return dst;
}

bool fftBenchAgrees(const FftBenchArray& re, const FftBenchArray& im, const std::vector<fftw_complex>& ref)
{
    double peak = 0;
    for (const auto& c : ref)
        peak = std::max(peak, std::hypot(c[0], c[1]));
    for (size_t k = 0; k < ref.size(); ++k) {
        if (std::abs(re[k] - ref[k][0]) > 1e-9 * peak || std::abs(im[k] - ref[k][1]) > 1e-9 * peak)
            return false;
    }
    return true;
}

// The earlier core: radix-2 passes whose twiddles advance by one complex
// multiplication per offset from one cosine and sine per stage, in tiles.
void radix2Butterflies(double* re, double* im, uint32_t stageCount)
{
    constexpr uint32_t kTile = 64;
    constexpr double kPi = 3.141592653589793;
    double twr[kTile], twi[kTile];
    const uint32_t n = uint32_t(1) << stageCount;
    for (uint32_t s = 0; s < stageCount; ++s) {
        const uint32_t span = n >> s;
        const uint32_t half = span / 2;
        const double theta = -2.0 * kPi / static_cast<double>(span);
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

void BM_FFTCoreRadix2(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t stages = fftBenchStages(n);
    const FftBenchInput in = fftBenchInput(n);
    FftBenchArray re = in.re, im = in.im;
    radix2Butterflies(re.data(), im.data(), stages);
    FFTCalculator::bitReverseInPlace(re.data(), im.data(), stages);
    if (!fftBenchAgrees(re, im, fftwReference(in))) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    for (auto _ : state) {
        re = in.re;
        im = in.im;
        radix2Butterflies(re.data(), im.data(), stages);
        FFTCalculator::bitReverseInPlace(re.data(), im.data(), stages);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FFTCalculator(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t count = std::min(n, FFTCalculator::MaxCount - 1);
    auto fft = std::make_unique<FFTCalculator>();
    if (!fft->setup(n - 1) || fft->length() != n) {
        fftBenchFail(state, "set-up failed");
        return;
    }
    const FftBenchInput in = fftBenchInput(n);
    FftBenchArray re = in.re, im = in.im;
    if (!fft->calculate(re.data(), im.data(), count, false) || !fftBenchAgrees(re, im, fftwReference(in))) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    for (auto _ : state) {
        // The same input every time: copying it is part of both sides' work.
        re = in.re;
        im = in.im;
        fft->calculate(re.data(), im.data(), count, false);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FFTCore(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t stages = fftBenchStages(n);
    const FftBenchInput in = fftBenchInput(n);
    FftBenchArray re(n), im(n);
    FFTCalculator::transform(in.re.data(), in.im.data(), re.data(), im.data(), stages, false);
    if (!fftBenchAgrees(re, im, fftwReference(in))) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    for (auto _ : state) {
        // Reads the input, as the FFTW side loads it into its plan's array.
        FFTCalculator::transform(in.re.data(), in.im.data(), re.data(), im.data(), stages, false);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The real transform of the core beside BM_FFTWReal: n real samples to bins
// 0 ... n/2, checked against FFTW's complex plan on the same samples.
void BM_FFTCoreReal(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t stages = fftBenchStages(n);
    const FftBenchInput in = fftBenchInput(n);
    FftBenchArray re(n / 2 + 1), im(n / 2 + 1);
    FFTCalculator::realTransform(in.re.data(), n, re.data(), im.data(), stages);
    FftBenchInput realOnly{in.re, FftBenchArray(n, 0.0)};
    const std::vector<fftw_complex> full = fftwReference(realOnly);
    std::vector<fftw_complex> half(n / 2 + 1);
    std::copy_n(&full[0][0], 2 * half.size(), &half[0][0]);
    if (!fftBenchAgrees(re, im, half)) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    for (auto _ : state) {
        FFTCalculator::realTransform(in.re.data(), n, re.data(), im.data(), stages);
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void fftwComplex(benchmark::State& state, unsigned planner)
{
    const int n = int(state.range(0));
    const FftBenchInput in = fftBenchInput(uint32_t(n));
    fftw_complex* src = fftw_alloc_complex(n);
    fftw_complex* dst = fftw_alloc_complex(n);
    // Measuring plans overwrite the arrays; the loop loads them afresh.
    fftw_plan plan = fftw_plan_dft_1d(n, src, dst, FFTW_FORWARD, planner);
    for (auto _ : state) {
        // Same work as the other side: load the input, transform.
        for (int i = 0; i < n; ++i) {
            src[i][0] = in.re[i];
            src[i][1] = in.im[i];
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    fftw_destroy_plan(plan);
    fftw_free(src);
    fftw_free(dst);
}

void BM_FFTW(benchmark::State& state)
{
    fftwComplex(state, FFTW_ESTIMATE);
}

// FFTW's documentation asks for FFTW_MEASURE when one plan serves many
// transforms, as here: the planner times candidate plans and keeps the
// fastest (planned once per size, outside the timed loop).
void BM_FFTWMeasure(benchmark::State& state)
{
    fftwComplex(state, FFTW_MEASURE);
}

// The real-input plan: n real samples give bins 0 ... n/2, which must match the
// complex plan's on the same samples with a zero imaginary half.
void fftwReal(benchmark::State& state, unsigned planner)
{
    const int n = int(state.range(0));
    const FftBenchInput in = fftBenchInput(uint32_t(n));
    double* src = fftw_alloc_real(n);
    fftw_complex* dst = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, src, dst, planner);
    std::copy(in.re.begin(), in.re.end(), src);
    fftw_execute(plan);
    FftBenchInput realOnly{in.re, FftBenchArray(size_t(n), 0.0)};
    const std::vector<fftw_complex> full = fftwReference(realOnly);
    FftBenchArray re(size_t(n / 2 + 1)), im(size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        re[size_t(k)] = dst[k][0];
        im[size_t(k)] = dst[k][1];
    }
    std::vector<fftw_complex> half(size_t(n / 2 + 1));
    std::copy_n(&full[0][0], 2 * half.size(), &half[0][0]);
    if (!fftBenchAgrees(re, im, half)) {
        fftBenchFail(state, "real-input plan differs from the complex plan");
    } else {
        for (auto _ : state) {
            // Same work as the other side: load the input, transform.
            std::copy(in.re.begin(), in.re.end(), src);
            fftw_execute(plan);
            benchmark::DoNotOptimize(dst);
            benchmark::ClobberMemory();
        }
        state.counters["transforms/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    }
    fftw_destroy_plan(plan);
    fftw_free(src);
    fftw_free(dst);
}

void BM_FFTWReal(benchmark::State& state)
{
    fftwReal(state, FFTW_ESTIMATE);
}

void BM_FFTWRealMeasure(benchmark::State& state)
{
    fftwReal(state, FFTW_MEASURE);
}

// Sides compared in turn: each runs its transform reps times, its input
// loaded afresh every time as in the benchmarks above.
using FftBenchSide = std::function<void(int reps)>;

// ms of the thread's own CPU time: time the thread spends descheduled, while
// another process has its core, counts for neither side.
double fftBenchThreadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double fftBenchSliceMs(const FftBenchSide& side, int reps)
{
    const double start = fftBenchThreadMs();
    side(reps);
    return fftBenchThreadMs() - start;
}

double fftBenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A speed goal is a figure, never a failure: the goal as a counter and
// "meets_" + name as 1 or 0.
void fftBenchFloor(benchmark::State& state, const std::string& name, double value, double floor)
{
    state.counters[name] = floor;
    state.counters["meets_" + name] = value >= floor ? 1.0 : 0.0;
}

// Each peer's slice lasts about this long, ours does the same number of
// transforms; a burst of load on the machine then falls on both sides of a
// round instead of on one benchmark.
constexpr int kFftBenchRounds = 31;
constexpr double kFftBenchSliceMs = 2.0;

// ours against each peer in rounds, the order turning each round; sets
// "ours_us", "<name>_us" and "vs_<name>" (the median of the rounds' ratio
// peer time / ours, above 1 when ours is faster) and returns the ratios.
std::vector<double> fftBenchInTurn(benchmark::State& state, const FftBenchSide& ours,
                                   const std::vector<std::pair<std::string, FftBenchSide>>& peers)
{
    // Warm caches and first-use work, then the reps that fill a slice.
    ours(3);
    double slowest = fftBenchSliceMs(ours, 3) / 3;
    for (const auto& peer : peers) {
        peer.second(3);
        slowest = std::max(slowest, fftBenchSliceMs(peer.second, 3) / 3);
    }
    const int reps = std::max(2, int(std::ceil(kFftBenchSliceMs / slowest)));
    std::vector<double> oursMs, bestRatios;
    std::vector<std::vector<double>> peerMs(peers.size()), ratios(peers.size());
    for (auto _ : state) {
        for (int round = 0; round < kFftBenchRounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            std::vector<double> slice(peers.size());
            double mine = oursFirst ? fftBenchSliceMs(ours, reps) : 0.0;
            for (size_t p = 0; p < peers.size(); ++p)
                slice[p] = fftBenchSliceMs(peers[p].second, reps);
            if (!oursFirst)
                mine = fftBenchSliceMs(ours, reps);
            oursMs.push_back(mine);
            for (size_t p = 0; p < peers.size(); ++p) {
                peerMs[p].push_back(slice[p]);
                ratios[p].push_back(slice[p] / mine);
            }
            bestRatios.push_back(*std::min_element(slice.begin(), slice.end()) / mine);
        }
        double total = 0;
        for (double ms : oursMs)
            total += ms;
        state.SetIterationTime(total / 1000);
    }
    state.counters["ours_us"] = fftBenchMedian(oursMs) * 1000 / reps;
    std::vector<double> result;
    for (size_t p = 0; p < peers.size(); ++p) {
        state.counters[peers[p].first + "_us"] = fftBenchMedian(peerMs[p]) * 1000 / reps;
        result.push_back(fftBenchMedian(ratios[p]));
        state.counters["vs_" + peers[p].first] = result.back();
    }
    // The last ratio: against whichever of the peers was fastest in each round.
    result.push_back(fftBenchMedian(bestRatios));
    state.counters["vs_best"] = result.back();
    return result;
}

// An FFTW plan with its arrays, freed with it.
struct FftwPlanned {
    fftw_plan plan = nullptr;
    double* realIn = nullptr;
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    // Split plans: executed on the caller's split input, into these split outputs.
    bool split = false;
    double* outRe = nullptr;
    double* outIm = nullptr;

    FftwPlanned() = default;
    FftwPlanned(const FftwPlanned&) = delete;
    FftwPlanned& operator=(const FftwPlanned&) = delete;
    ~FftwPlanned()
    {
        if (plan)
            fftw_destroy_plan(plan);
        fftw_free(realIn);
        fftw_free(in);
        fftw_free(out);
        fftw_free(outRe);
        fftw_free(outIm);
    }
};

// Ours and every plan's last output against the reference (bins 0 ... the
// reference's size).
bool fftBenchAllAgree(const FftBenchArray& re, const FftBenchArray& im, const FftwPlanned* const (&plans)[4],
                      const std::vector<fftw_complex>& ref)
{
    if (!fftBenchAgrees(re, im, ref))
        return false;
    const size_t bins = ref.size();
    for (const FftwPlanned* p : plans) {
        FftBenchArray pr(bins), pi(bins);
        for (size_t k = 0; k < bins; ++k) {
            pr[k] = p->split ? p->outRe[k] : p->out[k][0];
            pi[k] = p->split ? p->outIm[k] : p->out[k][1];
        }
        if (!fftBenchAgrees(pr, pi, ref))
            return false;
    }
    return true;
}

std::unique_ptr<FftwPlanned> fftwComplexPlan(int n, unsigned planner)
{
    auto p = std::make_unique<FftwPlanned>();
    p->in = fftw_alloc_complex(n);
    p->out = fftw_alloc_complex(n);
    p->plan = fftw_plan_dft_1d(n, p->in, p->out, FFTW_FORWARD, planner);
    return p;
}

// A forward transform from split arrays into split arrays. Planning may overwrite the
// arrays it is given, so it plans on scratch input; the timed runs execute the plan on
// the benchmark's input (aligned as fftw_malloc aligns), which an out-of-place transform
// leaves as it is.
std::unique_ptr<FftwPlanned> fftwSplitPlan(int n, unsigned planner)
{
    auto p = std::make_unique<FftwPlanned>();
    p->split = true;
    double* scratchRe = fftw_alloc_real(n);
    double* scratchIm = fftw_alloc_real(n);
    p->outRe = fftw_alloc_real(n);
    p->outIm = fftw_alloc_real(n);
    fftw_iodim dim{n, 1, 1};
    p->plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, scratchRe, scratchIm, p->outRe, p->outIm, planner);
    fftw_free(scratchRe);
    fftw_free(scratchIm);
    return p;
}

// n real samples into bins 0 ... n/2 as split arrays.
std::unique_ptr<FftwPlanned> fftwSplitRealPlan(int n, unsigned planner)
{
    auto p = std::make_unique<FftwPlanned>();
    p->split = true;
    double* scratch = fftw_alloc_real(n);
    p->outRe = fftw_alloc_real(n / 2 + 1);
    p->outIm = fftw_alloc_real(n / 2 + 1);
    fftw_iodim dim{n, 1, 1};
    p->plan = fftw_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, scratch, p->outRe, p->outIm, planner);
    fftw_free(scratch);
    return p;
}

std::unique_ptr<FftwPlanned> fftwRealPlan(int n, unsigned planner)
{
    auto p = std::make_unique<FftwPlanned>();
    p->realIn = fftw_alloc_real(n);
    p->out = fftw_alloc_complex(n / 2 + 1);
    p->plan = fftw_plan_dft_r2c_1d(n, p->realIn, p->out, planner);
    return p;
}

// The core's complex transform beside FFTW's estimated and measured plans,
// timed in turn on the same input after each side is checked against FFTW.
void BM_FFTVersusFFTW(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t stages = fftBenchStages(n);
    const FftBenchInput in = fftBenchInput(n);
    const std::vector<fftw_complex> ref = fftwReference(in);
    FftBenchArray re(n), im(n);
    const FftBenchSide ours = [&](int reps) {
        for (int r = 0; r < reps; ++r) {
            FFTCalculator::transform(in.re.data(), in.im.data(), re.data(), im.data(), stages, false);
            benchmark::DoNotOptimize(re.data());
            benchmark::ClobberMemory();
        }
    };
    ours(1);
    if (!fftBenchAgrees(re, im, ref)) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    const std::unique_ptr<FftwPlanned> estimate = fftwComplexPlan(int(n), FFTW_ESTIMATE);
    const std::unique_ptr<FftwPlanned> measure = fftwComplexPlan(int(n), FFTW_MEASURE);
    const std::unique_ptr<FftwPlanned> patient = fftwComplexPlan(int(n), FFTW_PATIENT);
    const std::unique_ptr<FftwPlanned> splitPatient = fftwSplitPlan(int(n), FFTW_PATIENT);
    const auto fftwSide = [&in, n](const FftwPlanned& planned) {
        const FftwPlanned* p = &planned;
        return [&in, n, p](int reps) {
            for (int r = 0; r < reps; ++r) {
                if (p->split) {
                    // The same split input as ours, read in place.
                    fftw_execute_split_dft(p->plan, const_cast<double*>(in.re.data()),
                                           const_cast<double*>(in.im.data()), p->outRe, p->outIm);
                    benchmark::DoNotOptimize(p->outRe);
                } else {
                    for (uint32_t i = 0; i < n; ++i) {
                        p->in[i][0] = in.re[i];
                        p->in[i][1] = in.im[i];
                    }
                    fftw_execute(p->plan);
                    benchmark::DoNotOptimize(p->out);
                }
                benchmark::ClobberMemory();
            }
        };
    };
    const FftwPlanned* const plans[] = {estimate.get(), measure.get(), patient.get(), splitPatient.get()};
    for (const FftwPlanned* p : plans) {
        if (!p->plan) {
            fftBenchFail(state, "FFTW made no plan");
            return;
        }
        fftwSide (*p)(1);
    }
    // Every side's last output against the reference: before the rounds, and
    // after them on what the timed transforms left.
    const auto allAgree = [&] { return fftBenchAllAgree(re, im, plans, ref); };
    if (!allAgree()) {
        fftBenchFail(state, "FFTW's plans differ");
        return;
    }
    const std::vector<double> ratios = fftBenchInTurn(state, ours,
                                                      {{"estimate", fftwSide(*estimate)},
                                                       {"measure", fftwSide(*measure)},
                                                       {"patient", fftwSide(*patient)},
                                                       {"split_patient", fftwSide(*splitPatient)}});
    if (!allAgree()) {
        fftBenchFail(state, "a timed transform changed its result");
        return;
    }
    if (ratios.size() == 5) {
        fftBenchFloor(state, "floor_vs_estimate", ratios[0], 1.0);
        fftBenchFloor(state, "floor_vs_measure", ratios[1], 1.0);
        fftBenchFloor(state, "floor_vs_best", ratios[4], 1.0);
    }
}

// The core's real transform beside FFTW's real-input plans, as above.
void BM_FFTRealVersusFFTW(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t stages = fftBenchStages(n);
    const FftBenchInput in = fftBenchInput(n);
    FftBenchInput realOnly{in.re, FftBenchArray(n, 0.0)};
    const std::vector<fftw_complex> full = fftwReference(realOnly);
    std::vector<fftw_complex> half(n / 2 + 1);
    std::copy_n(&full[0][0], 2 * half.size(), &half[0][0]);
    FftBenchArray re(n / 2 + 1), im(n / 2 + 1);
    const FftBenchSide ours = [&](int reps) {
        for (int r = 0; r < reps; ++r) {
            FFTCalculator::realTransform(in.re.data(), n, re.data(), im.data(), stages);
            benchmark::DoNotOptimize(re.data());
            benchmark::ClobberMemory();
        }
    };
    ours(1);
    if (!fftBenchAgrees(re, im, half)) {
        fftBenchFail(state, "result differs from FFTW");
        return;
    }
    const std::unique_ptr<FftwPlanned> estimate = fftwRealPlan(int(n), FFTW_ESTIMATE);
    const std::unique_ptr<FftwPlanned> measure = fftwRealPlan(int(n), FFTW_MEASURE);
    const std::unique_ptr<FftwPlanned> patient = fftwRealPlan(int(n), FFTW_PATIENT);
    const std::unique_ptr<FftwPlanned> splitPatient = fftwSplitRealPlan(int(n), FFTW_PATIENT);
    const auto fftwSide = [&in](const FftwPlanned& planned) {
        const FftwPlanned* p = &planned;
        return [&in, p](int reps) {
            for (int r = 0; r < reps; ++r) {
                if (p->split) {
                    fftw_execute_split_dft_r2c(p->plan, const_cast<double*>(in.re.data()), p->outRe, p->outIm);
                    benchmark::DoNotOptimize(p->outRe);
                } else {
                    std::copy(in.re.begin(), in.re.end(), p->realIn);
                    fftw_execute(p->plan);
                    benchmark::DoNotOptimize(p->out);
                }
                benchmark::ClobberMemory();
            }
        };
    };
    const FftwPlanned* const plans[] = {estimate.get(), measure.get(), patient.get(), splitPatient.get()};
    for (const FftwPlanned* p : plans) {
        if (!p->plan) {
            fftBenchFail(state, "FFTW made no plan");
            return;
        }
        fftwSide (*p)(1);
    }
    // As above: every side's last output, before the rounds and after them.
    const auto allAgree = [&] { return fftBenchAllAgree(re, im, plans, half); };
    if (!allAgree()) {
        fftBenchFail(state, "FFTW's real-input plans differ");
        return;
    }
    const std::vector<double> ratios = fftBenchInTurn(state, ours,
                                                      {{"r2c_estimate", fftwSide(*estimate)},
                                                       {"r2c_measure", fftwSide(*measure)},
                                                       {"r2c_patient", fftwSide(*patient)},
                                                       {"r2c_split_patient", fftwSide(*splitPatient)}});
    if (!allAgree()) {
        fftBenchFail(state, "a timed transform changed its result");
        return;
    }
    // The spectrum page's window.
    if (n == 2048 && ratios.size() == 5) {
        fftBenchFloor(state, "floor_vs_r2c_estimate", ratios[0], 0.7);
        fftBenchFloor(state, "floor_vs_r2c_measure", ratios[1], 0.7);
    }
}

}  // namespace

BENCHMARK(BM_FFTCalculator)->RangeMultiplier(2)->Range(512, 4096);
BENCHMARK(BM_FFTCore)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTCoreReal)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTCoreRadix2)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTW)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTWReal)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTWMeasure)->RangeMultiplier(2)->Range(512, 65536);
BENCHMARK(BM_FFTWRealMeasure)->RangeMultiplier(2)->Range(512, 65536);
// One iteration of many rounds; the ratios are the figures.
BENCHMARK(BM_FFTVersusFFTW)->RangeMultiplier(2)->Range(512, 65536)->Iterations(1)->UseManualTime();
BENCHMARK(BM_FFTRealVersusFFTW)->RangeMultiplier(2)->Range(512, 65536)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_fftBenchFailed ? 1 : 0;
}
