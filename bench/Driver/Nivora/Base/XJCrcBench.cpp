// CRC-32 of the same bytes: ours beside zlib, libdeflate and ISA-L (the libraries a
// user after speed takes), each side checked against the byte-at-a-time reference
// before it is timed. Every side starts its timing with the upper halves of the
// vector registers clean: ISA-L returns with them dirty, and legacy SSE code that
// runs next (in any library) pays for that state, not for its own work.
#include "Base/XJCrc.h"

#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

bool CpuHasAvx()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}

__attribute__((target("avx"))) void ZeroUpper()
{
    _mm256_zeroupper();
}

// Before every side's timed loop, so that no side inherits another's state.
void CleanStart()
{
    if (CpuHasAvx()) {
        ZeroUpper();
    }
}

// Leaves the upper state dirty, as code that uses 256-bit registers and
// returns without vzeroupper does (the compiler adds no vzeroupper after asm).
void DirtyUpper()
{
    if (CpuHasAvx()) {
        asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
    }
}

std::vector<uint8> CrcInput(size_t n)
{
    std::vector<uint8> data(n);
    for (size_t i = 0; i < n; ++i) {
        data[i] = uint8(i * 131u + 7u);
    }
    return data;
}

// The one-table, byte-at-a-time loop, as the reference form.
uint32 BytewiseCrc32(const uint32* table, const uint8* data, size_t n)
{
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc = (crc >> 8) ^ table[(crc ^ data[i]) & 0xFF];
    }
    return ~crc;
}

// The reference CRC of the input, which every side must give before it is timed.
uint32 ReferenceCrc32(const std::vector<uint8>& data)
{
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    return BytewiseCrc32(table, data.data(), data.size());
}

using Crc32Side = std::function<uint32(const std::vector<uint8>&)>;

const Crc32Side kNivora = [](const std::vector<uint8>& d) { return Crc32OfData(d.data(), uint32(d.size())); };
const Crc32Side kZlib = [](const std::vector<uint8>& d) { return uint32(crc32(0L, d.data(), uInt(d.size()))); };
const Crc32Side kLibdeflate = [](const std::vector<uint8>& d) {
    return uint32(libdeflate_crc32(0, d.data(), d.size()));
};
const Crc32Side kIsal = [](const std::vector<uint8>& d) { return uint32(crc32_gzip_refl(0, d.data(), d.size())); };

// Times one side; reports only when its CRC is the reference's.
void RunCrc32Side(benchmark::State& state, const Crc32Side& side)
{
    const auto data = CrcInput(size_t(state.range(0)));
    if (side(data) != ReferenceCrc32(data)) {
        state.SkipWithError("CRC differs from the reference");
        return;
    }
    CleanStart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(side(data));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_Bytewise(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    CleanStart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BytewiseCrc32(table, data.data(), data.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_Nivora(benchmark::State& state)
{
    RunCrc32Side(state, kNivora);
}

// With a table the caller built: the table is checked before the fast path.
void BM_CRC32_NivoraCallerTable(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    if (CalcCrc32(table, data.data(), uint32(data.size())) != ReferenceCrc32(data)) {
        state.SkipWithError("CRC differs from the reference");
        return;
    }
    CleanStart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcCrc32(table, data.data(), uint32(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_zlib(benchmark::State& state)
{
    RunCrc32Side(state, kZlib);
}

void BM_CRC32_libdeflate(benchmark::State& state)
{
    RunCrc32Side(state, kLibdeflate);
}

void BM_CRC32_ISAL(benchmark::State& state)
{
    RunCrc32Side(state, kIsal);
}

// Ours with the upper state dirty when it starts, as after ISA-L in the same
// process: as fast as ours clean when its fold does not depend on that state.
// The legacy SSE fold beside it (on processors with AVX, where it is not the
// default) shows what that state costs code that does.
void RunAfterDirtyUpper(benchmark::State& state, Crc32Path path)
{
    if (!SelectCrc32Path(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const auto data = CrcInput(size_t(state.range(0)));
    DirtyUpper();
    if (kNivora(data) != ReferenceCrc32(data)) {
        SelectCrc32Path(Crc32Path::Best);
        state.SkipWithError("CRC differs from the reference");
        return;
    }
    for (auto _ : state) {
        DirtyUpper();
        benchmark::DoNotOptimize(kNivora(data));
    }
    SelectCrc32Path(Crc32Path::Best);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_NivoraAfterDirtyUpper(benchmark::State& state)
{
    RunAfterDirtyUpper(state, Crc32Path::Best);
}

void BM_CRC32_NivoraSseAfterDirtyUpper(benchmark::State& state)
{
    RunAfterDirtyUpper(state, Crc32Path::Clmul);
}

double Crc32SliceNs(const Crc32Side& side, const std::vector<uint8>& data, int reps, bool dirty = false)
{
    if (dirty) {
        DirtyUpper();
    } else {
        CleanStart();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; ++r)
        benchmark::DoNotOptimize(side(data));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Ours and each peer in alternating slices of the same input, the order turning each
// round, so that load on the machine falls on both: vs_<peer> is the median of the
// rounds' peer time / ours (above 1 when ours is faster). Every side starts clean;
// ours_dirty_vs_clean is ours clean / ours started with the upper state dirty (1 when
// that state costs ours nothing). Every side's CRC is checked first.
void BM_CRC32_VersusPeers(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    const uint32 reference = ReferenceCrc32(data);
    const std::vector<std::pair<std::string, Crc32Side>> peers = {
        {"zlib", kZlib}, {"libdeflate", kLibdeflate}, {"isal", kIsal}};
    if (kNivora(data) != reference) {
        state.SkipWithError("our CRC differs from the reference");
        return;
    }
    for (const auto& peer : peers)
        if (peer.second(data) != reference) {
            state.SkipWithError((peer.first + "'s CRC differs from the reference").c_str());
            return;
        }
    // Slices of about half a millisecond.
    const int reps = std::max(1, int(5e5 / std::max(1.0, Crc32SliceNs(kLibdeflate, data, 16))));
    constexpr int kRounds = 41;
    std::vector<std::vector<double>> ratios(peers.size());
    std::vector<double> oursNs;
    std::vector<double> dirtyRatios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            double mine = oursFirst ? Crc32SliceNs(kNivora, data, reps) : 0;
            std::vector<double> theirs;
            for (const auto& peer : peers)
                theirs.push_back(Crc32SliceNs(peer.second, data, reps));
            if (!oursFirst)
                mine = Crc32SliceNs(kNivora, data, reps);
            oursNs.push_back(mine);
            for (size_t p = 0; p < peers.size(); ++p)
                ratios[p].push_back(theirs[p] / mine);
            dirtyRatios.push_back(mine / Crc32SliceNs(kNivora, data, reps, true));
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_GB/s"] = double(data.size()) / median(oursNs);
    for (size_t p = 0; p < peers.size(); ++p)
        state.counters["vs_" + peers[p].first] = median(ratios[p]);
    state.counters["ours_dirty_vs_clean"] = median(dirtyRatios);
    // The goal: at least 0.8 of libdeflate's speed.
    state.counters["meets_floor_vs_libdeflate"] = median(ratios[1]) >= 0.8 ? 1 : 0;
}

}  // namespace

#define CRC_SIZES Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(BM_CRC32_Bytewise)->CRC_SIZES;
BENCHMARK(BM_CRC32_Nivora)->CRC_SIZES;
BENCHMARK(BM_CRC32_NivoraCallerTable)->CRC_SIZES;
BENCHMARK(BM_CRC32_NivoraAfterDirtyUpper)->CRC_SIZES;
BENCHMARK(BM_CRC32_NivoraSseAfterDirtyUpper)->CRC_SIZES;
BENCHMARK(BM_CRC32_zlib)->CRC_SIZES;
BENCHMARK(BM_CRC32_libdeflate)->CRC_SIZES;
BENCHMARK(BM_CRC32_ISAL)->CRC_SIZES;
BENCHMARK(BM_CRC32_VersusPeers)->CRC_SIZES->Iterations(1);
