// Formatting engine, text utilities and regex wrapper beside the C runtime and
// the standard library doing the same job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Base/XJFormat.h"
#include "Base/XJRegex.h"
#include "Base/XJTextUtil.h"
#include "Base/XJTimePattern.h"

namespace {

std::vector<double> Values()
{
    // The fixed seed gives the same values on every run with a given standard library, so figures
    // from separate runs compare like with like.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-6, 9);
    // The count must stay a power of two: the loops pick a value with i++ & 1023, which wraps 1024
    // back to 0 without a division.
    std::vector<double> v(1024);
    for (double& x : v)
        x = mantissa(rng) * std::pow(10.0, exponent(rng));
    return v;
}

const std::vector<double> kValues = Values();

void BM_DoubleToText_Fixed6(benchmark::State& state)
{
    char buffer[512];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DoubleToText(kValues[i++ & 1023], buffer, XJDoubleText_Fixed, false, nullptr, 0, 6));
    }
}
BENCHMARK(BM_DoubleToText_Fixed6);

void BM_snprintf_f6(benchmark::State& state)
{
    // Magnitudes stay below about 1e10, so the longest text here is a sign, ten or so digits, a
    // point and six decimals, far below 512.
    char buffer[512];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.6f", kValues[i++ & 1023]));
    }
}
BENCHMARK(BM_snprintf_f6);

void BM_DoubleToText_Auto(benchmark::State& state)
{
    char buffer[512];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DoubleToText(kValues[i++ & 1023], buffer, XJDoubleText_Auto, false, nullptr, 0, 0));
    }
}
BENCHMARK(BM_DoubleToText_Auto);

void BM_snprintf_g9(benchmark::State& state)
{
    char buffer[512];
    size_t i = 0;
    for (auto _ : state) {
        // %g changes notation with the value: below 1e-4 and from 1e9 up, nine significant digits
        // come with an exponent, and the inputs cover both ranges.
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.9g", kValues[i++ & 1023]));
    }
}
BENCHMARK(BM_snprintf_g9);

void BM_DoubleToHexText(benchmark::State& state)
{
    char buffer[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DoubleToHexText(buffer, sizeof buffer, kValues[i++ & 1023]));
    }
}
BENCHMARK(BM_DoubleToHexText);

void BM_snprintf_a(benchmark::State& state)
{
    // The longest finite %a text of a normal double, such as -0x1.fffffffffffffp+1023, has 24
    // characters, so 32 bytes hold it with its terminator.
    char buffer[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%a", kValues[i++ & 1023]));
    }
}
BENCHMARK(BM_snprintf_a);

void BM_HexTextToDouble(benchmark::State& state)
{
    // The texts are made before the loop, so only the parsing is timed; each is a copy, as the
    // next conversion overwrites the buffer.
    std::vector<std::string> texts;
    char buffer[32];
    for (double v : kValues)
        texts.push_back(DoubleToHexText(buffer, sizeof buffer, v));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HexTextToDouble(texts[i++ & 1023].c_str(), nullptr));
    }
}
BENCHMARK(BM_HexTextToDouble);

void BM_strtod_hex(benchmark::State& state)
{
    std::vector<std::string> texts;
    char buffer[32];
    for (double v : kValues) {
        std::snprintf(buffer, sizeof buffer, "%a", v);
        texts.push_back(buffer);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtod(texts[i++ & 1023].c_str(), nullptr));
    }
}
BENCHMARK(BM_strtod_hex);

const char kLogPattern[] = "%yyyy-%MM-%dd %hh:%mm:%ss.%Us";
// Milliseconds since the Unix epoch, as the division by 1000 in the strftime peer shows. A double
// of this size has steps of 2^-12 ms, about 0.24 microseconds, enough to carry the microsecond
// digits.
const double kNow = 1615125909123.456;

void BM_FormatDateTime(benchmark::State& state)
{
    XJStringA out;
    double t = kNow;
    for (auto _ : state) {
        FormatDateTime(out, kLogPattern, t, 0.0);
        benchmark::DoNotOptimize(out.c_str());
        // A step of 1.25 ms changes the text on every call but the whole second only once in 800
        // calls, as in a busy log.
        t += 1.25;
    }
}
BENCHMARK(BM_FormatDateTime);

void BM_XJTimePattern_Format(benchmark::State& state)
{
    // The pattern object is built once, outside the timing, whereas FormatDateTime is handed the
    // pattern text on every call.
    XJTimePattern pattern(kLogPattern);
    char buffer[256];
    double t = kNow;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.Format(buffer, sizeof buffer, t, 0.0));
        t += 1.25;
    }
}
BENCHMARK(BM_XJTimePattern_Format);

void BM_localtime_strftime(benchmark::State& state)
{
    char buffer[256];
    double t = kNow;
    for (auto _ : state) {
        const double s = t / 1000.0;
        const std::time_t whole = static_cast<std::time_t>(s);
        std::tm tm;
        localtime_r(&whole, &tm);
        size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
        // strftime has no conversion for fractions of a second, so they are appended at buffer +
        // n, over the terminator it wrote after the 19 characters of date and time.
        std::snprintf(buffer + n, sizeof buffer - n, ".%06d", static_cast<int>((s - whole) * 1e6 + 0.5));
        benchmark::DoNotOptimize(buffer);
        t += 1.25;
    }
}
BENCHMARK(BM_localtime_strftime);

std::string CsvLine()
{
    std::string line;
    // Forty numbers from 0 to 1443, each followed by a comma, the last one too: 168 characters in
    // all.
    for (int i = 0; i < 40; ++i)
        line += std::to_string(i * 37) + ",";
    return line;
}

const std::string kLine = CsvLine();

void BM_SplitString(benchmark::State& state)
{
    std::vector<XJStringA> parts;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitString(kLine.c_str(), parts, ",", false));
    }
}
BENCHMARK(BM_SplitString);

void BM_std_string_find_split(benchmark::State& state)
{
    std::vector<std::string> parts;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so after the first pass only the strings
        // themselves are built again.
        parts.clear();
        size_t pos = 0, hit;
        while ((hit = kLine.find(',', pos)) != std::string::npos) {
            parts.emplace_back(kLine, pos, hit - pos);
            pos = hit + 1;
        }
        // The line ends in a comma, so pos reaches its size and no empty last piece is added: 40
        // parts, not 41.
        if (pos < kLine.size())
            parts.emplace_back(kLine, pos);
        benchmark::DoNotOptimize(parts.data());
    }
}
BENCHMARK(BM_std_string_find_split);

const char kVersionText[] = "Controller firmware version 1.6.22 build 2024-05-01";
// The regex engine sees (\d+)\.(\d+)\.(\d+). It matches 1.6.22 at offset 28 with the groups 1, 6
// and 22; the date has dashes, not dots, and cannot match.
const char kVersionPattern[] = "(\\d+)\\.(\\d+)\\.(\\d+)";

void BM_XJRegex_CollectGroups(benchmark::State& state)
{
    XJRegex re(XJStringA(kVersionPattern), XJRegex_ECMAScript);
    // This call is the one difference from BM_XJRegex_Search, which leaves the result parts as
    // constructed; the gap between the two figures is the cost of this selection.
    re.SetResultParts(true, true, true, false, false);
    const XJStringA text(kVersionText);
    for (auto _ : state) {
        benchmark::DoNotOptimize(re.Execute(text, 0));
    }
}
BENCHMARK(BM_XJRegex_CollectGroups);

void BM_XJRegex_Search(benchmark::State& state)
{
    XJRegex re(XJStringA(kVersionPattern), XJRegex_ECMAScript);
    const XJStringA text(kVersionText);
    for (auto _ : state) {
        benchmark::DoNotOptimize(re.Execute(text, 0));
    }
}
BENCHMARK(BM_XJRegex_Search);

void BM_std_regex_search(benchmark::State& state)
{
    const std::regex re(kVersionPattern);
    const std::string text(kVersionText);
    // The match holds iterators into text, not copies, so text must outlive it. Each search
    // refills it with the whole match and three groups.
    std::smatch m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::regex_search(text, m, re));
    }
}
BENCHMARK(BM_std_regex_search);

}  // namespace
