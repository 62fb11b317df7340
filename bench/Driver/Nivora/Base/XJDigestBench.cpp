/*
 * Measures MD5 throughput of MD5Context and of OpenSSL's EVP interface over the same generated
 * bytes, from 64 bytes to 1 MiB. Before its timed loop each benchmark hashes the input with both
 * libraries and is skipped with an error when the 16-byte results differ, so a wrong digest never
 * yields a speed. Building the input and checking it stay outside the timing.
 */
#include "Base/XJDigest.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace {

// OpenSSL 3's advice for repeated use: the algorithm fetched once from its
// provider (EVP_md5() looks it up again on every init), a context reused.
const EVP_MD* FetchedMD5()
{
    // The static runs the fetch on the first call only and keeps its reference until the process
    // ends; a failed fetch leaves null, which later calls return too.
    static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md5;
}

std::vector<uint8> Input(size_t n)
{
    std::vector<uint8> data(n);
    for (size_t i = 0; i < n; ++i) {
        // 131 is odd, so the low byte takes all 256 values before it repeats: 7, 138, then 269 -
        // 256 = 13.
        data[i] = uint8(i * 131u + 7u);
    }
    return data;
}

// OpenSSL's digest of the same bytes, which ours must equal.
bool SameAsOpenSSL(const std::vector<uint8>& data)
{
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, data.data(), uint32(data.size()));
    MD5Final(&ctx);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, FetchedMD5(), nullptr);
    return len == 16 && std::memcmp(digest, ctx.digest, 16) == 0;
}

void BM_MD5_Nivora(benchmark::State& state)
{
    const auto data = Input(size_t(state.range(0)));
    if (!SameAsOpenSSL(data)) {
        state.SkipWithError("digest differs from OpenSSL's");
        return;
    }
    for (auto _ : state) {
        MD5Context ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, data.data(), uint32(data.size()));
        MD5Final(&ctx);
        benchmark::DoNotOptimize(ctx.digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_MD5_OpenSSL(benchmark::State& state)
{
    const auto data = Input(size_t(state.range(0)));
    const EVP_MD* md5 = FetchedMD5();
    if (!md5 || !SameAsOpenSSL(data)) {
        state.SkipWithError("no MD5 from OpenSSL's provider, or its digest differs from ours");
        return;
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(ctx, md5, nullptr);
        EVP_DigestUpdate(ctx, data.data(), data.size());
        EVP_DigestFinal_ex(ctx, digest, &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

// MD5 pads a 64-byte message with one more whole block, so the smallest size hashes 128 bytes
// while the rate counts 64.
BENCHMARK(BM_MD5_Nivora)->Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_MD5_OpenSSL)->Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(1 << 20);
