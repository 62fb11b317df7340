// The string classes beside std::string and the C runtime's snprintf.
#include "Base/XJString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only formatted, never dereferenced. Its 12 hex digits are padded to 16, giving
// 0x00007f00deadbeef.
const void* const kPtr = reinterpret_cast<const void*>(uintptr_t(0x7f00deadbeefULL));

// A log line with the driver's pointer form (translated size prefix).
void BM_FormatLogLine_XJString(benchmark::State& state)
{
    // Lives across iterations, so constructing and destroying the string is not part of the
    // figure.
    XJStringA s;
    for (auto _ : state) {
        s.Format("Enter, this= 0x%016I64x, count= %d, name= %s", kPtr, 42, "SensorPRX");
        benchmark::DoNotOptimize(s.c_str());
    }
}

void BM_FormatLogLine_snprintf(benchmark::State& state)
{
    char buf[1024];
    for (auto _ : state) {
        // The cast gives %llx the integer type it requires; the padding and the other arguments
        // match the XJStringA line, so both produce comparable text.
        std::snprintf(buf, sizeof buf, "Enter, this= 0x%016llx, count= %d, name= %s",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(kPtr)), 42, "SensorPRX");
        benchmark::DoNotOptimize(buf);
    }
}

// A format that vsnprintf takes as it is.
void BM_FormatPlain_XJString(benchmark::State& state)
{
    XJStringA s;
    for (auto _ : state) {
        s.Format("%d;%s;%.3f", 12345, "value", 3.14159);
        benchmark::DoNotOptimize(s.c_str());
    }
}

void BM_FormatPlain_snprintf(benchmark::State& state)
{
    char buf[1024];
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%d;%s;%.3f", 12345, "value", 3.14159);
        benchmark::DoNotOptimize(buf);
    }
}

// Exact growth: every appended character reallocates.
void BM_AppendChar_XJString(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Built anew in each iteration, so every run pays for growing from empty to n characters.
        XJStringA s;
        for (int i = 0; i < n; ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.c_str());
    }
}

void BM_AppendChar_std(benchmark::State& state)
{
    // The same appends against geometric growth: std::string reallocates only now and then, so its
    // cost per character stays nearly flat from 64 to 1024.
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += 'x';
        benchmark::DoNotOptimize(s.c_str());
    }
}

// Answers assembled from read chunks, the growth-factor path.
void BM_ChunkedBytes_XJBinaryBuffer(benchmark::State& state)
{
    const int chunks = static_cast<int>(state.range(0));
    char chunk[64];
    std::memset(chunk, 0x5A, sizeof chunk);
    for (auto _ : state) {
        XJBinaryBuffer b;
        for (int i = 0; i < chunks; ++i) {
            // Three steps in fixed order: get room for 64 more bytes, copy into it, then raise the
            // length. The length must be set by hand, because the next append position and the
            // final size depend on it.
            std::memcpy(b.GetAppendBuffer(sizeof chunk, 0.5), chunk, sizeof chunk);
            b.SetLength(b.GetLength() + static_cast<int>(sizeof chunk));
        }
        benchmark::DoNotOptimize(b.c_buf());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunks * int64_t(sizeof chunk));
}

void BM_ChunkedBytes_vector(benchmark::State& state)
{
    const int chunks = static_cast<int>(state.range(0));
    char chunk[64];
    std::memset(chunk, 0x5A, sizeof chunk);
    for (auto _ : state) {
        std::vector<char> b;
        for (int i = 0; i < chunks; ++i)
            b.insert(b.end(), chunk, chunk + sizeof chunk);
        benchmark::DoNotOptimize(b.data());
    }
    // The first factor is widened to 64 bits, so the whole product is computed in 64 bits. At
    // 16384 chunks an iteration is 1 MiB, and an int would overflow at 2048 iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * chunks * int64_t(sizeof chunk));
}

// 200 entries that share the "SA_" prefix with the target, which stands last. The entries take
// 3090 characters (200 times 13, plus 490 digits), so a search for "SA_Target" passes all of them
// and hits at index 3090.
std::string Haystack()
{
    std::string h;
    for (int i = 0; i < 200; ++i)
        h += "SA_Value" + std::to_string(i) + "=1.5 ";
    h += "SA_Target=7";
    return h;
}

void BM_Find_XJString(benchmark::State& state)
{
    // Converted once, outside the loop, so only the search is timed.
    XJStringA s(Haystack().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(s.Find("SA_Target", 0));
}

void BM_Find_std(benchmark::State& state)
{
    std::string s = Haystack();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find("SA_Target"));
}

void BM_Replace_XJString(benchmark::State& state)
{
    const std::string h = Haystack();
    for (auto _ : state) {
        // Replacing changes the string, so each iteration needs a fresh copy. The copy is timed
        // here and in the std version alike.
        XJStringA s(h.c_str());
        benchmark::DoNotOptimize(s.Replace("=1.5", "=2.25"));
    }
}

void BM_Replace_std(benchmark::State& state)
{
    const std::string h = Haystack();
    for (auto _ : state) {
        std::string s(h);
        size_t pos = 0;
        int count = 0;
        while ((pos = s.find("=1.5", pos)) != std::string::npos) {
            // 4 is the length of "=1.5" and 5 that of "=2.25". Stepping by 5 resumes behind the
            // inserted text, so it is not scanned again. The count ends at 200, one per entry, and
            // the string grows by 200 characters.
            s.replace(pos, 4, "=2.25");
            pos += 5;
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace

BENCHMARK(BM_FormatLogLine_XJString);
BENCHMARK(BM_FormatLogLine_snprintf);
BENCHMARK(BM_FormatPlain_XJString);
BENCHMARK(BM_FormatPlain_snprintf);
// Each Arg is a separate run whose value the body reads as state.range(0), here the number of
// characters appended.
BENCHMARK(BM_AppendChar_XJString)->Arg(64)->Arg(1024);
BENCHMARK(BM_AppendChar_std)->Arg(64)->Arg(1024);
// The same through Append, with no growth factor given.
void BM_AppendedBytes_XJBinaryBuffer(benchmark::State& state)
{
    const int chunks = static_cast<int>(state.range(0));
    char chunk[64];
    std::memset(chunk, 0x5A, sizeof chunk);
    for (auto _ : state) {
        XJBinaryBuffer b;
        for (int i = 0; i < chunks; ++i)
            b.Append(chunk, static_cast<int>(sizeof chunk));
        // Checks the total in each iteration, so a figure is not reported for a buffer that came
        // out short or long. The largest run expects 16384 * 64 = 1048576 bytes, well within int.
        if (b.GetLength() != chunks * static_cast<int>(sizeof chunk))
            state.SkipWithError("bytes lost");
        benchmark::DoNotOptimize(b.c_buf());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * chunks * int64_t(sizeof chunk));
}

BENCHMARK(BM_ChunkedBytes_XJBinaryBuffer)->Arg(16)->Arg(1024);
// Here the argument counts 64-byte chunks, so the three runs build 1 KiB, 64 KiB and 1 MiB. The
// vector gets the same sizes, which shows how each one's growth scales.
BENCHMARK(BM_AppendedBytes_XJBinaryBuffer)->Arg(16)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ChunkedBytes_vector)->Arg(16)->Arg(1024)->Arg(16384);
BENCHMARK(BM_Find_XJString);
BENCHMARK(BM_Find_std);
BENCHMARK(BM_Replace_XJString);
BENCHMARK(BM_Replace_std);
