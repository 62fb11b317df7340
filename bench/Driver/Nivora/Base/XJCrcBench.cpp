#include "Base/XJCrc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

namespace {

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

void BM_CRC32_Bytewise(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(BytewiseCrc32(table, data.data(), data.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_Nivora(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32OfData(data.data(), uint32(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// With a table the caller built: the table is checked before the fast path.
void BM_CRC32_NivoraCallerTable(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcCrc32(table, data.data(), uint32(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_CRC32_zlib(benchmark::State& state)
{
    const auto data = CrcInput(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, data.data(), uInt(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

#define CRC_SIZES Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20)
BENCHMARK(BM_CRC32_Bytewise)->CRC_SIZES;
BENCHMARK(BM_CRC32_Nivora)->CRC_SIZES;
BENCHMARK(BM_CRC32_NivoraCallerTable)->CRC_SIZES;
BENCHMARK(BM_CRC32_zlib)->CRC_SIZES;
