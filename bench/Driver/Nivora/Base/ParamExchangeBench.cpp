// The parameter container on the paths every sensor command takes: a lookup
// among a command's parameters, parsing a parameter text, printing it.
#include <benchmark/benchmark.h>

#include <string>

#include "Base/ParamExchange.h"

namespace {

// A container shaped like an opened sensor's interface parameters.
ParamExchange Interface(int count)
{
    ParamExchange p;
    for (int i = 0; i < count; ++i) {
        const std::string name = "IP_Setting" + std::to_string(i);
        switch (i % 3) {
        case 0:
            p.SetParameter(name.c_str(), int32_t(i), true);
            break;
        case 1:
            p.SetParameter(name.c_str(), i * 0.125, true);
            break;
        default:
            p.SetParameter(name.c_str(), XJStringA("value with \"quotes\" and \\ backslash"), true);
            break;
        }
    }
    return p;
}

void BM_ExtractLastOf(benchmark::State& state)
{
    ParamExchange p = Interface(static_cast<int>(state.range(0)));
    // The last text entry.
    int last = static_cast<int>(state.range(0)) - 1;
    while (last % 3 != 2)
        --last;
    const std::string name = "IP_Setting" + std::to_string(last);
    ErrorMsgNoError err;
    for (auto _ : state) {
        XJStringA v;
        benchmark::DoNotOptimize(p.ExtractParameter(name.c_str(), v, err, false));
    }
}
BENCHMARK(BM_ExtractLastOf)->Arg(8)->Arg(64);

void BM_SetParameters(benchmark::State& state)
{
    XJStringA text;
    Interface(static_cast<int>(state.range(0)))
        .GetParametersAsText(text, true, true, true, true, true, true, true, true, true, true);
    for (auto _ : state) {
        ParamExchange p;
        ErrorMsgNoError err;
        benchmark::DoNotOptimize(p.SetParameters(text.c_str(), err, true));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
// Linear in the number of parameters: 5 000 and 50 000 take ten times as long.
BENCHMARK(BM_SetParameters)->Arg(8)->Arg(64)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_GetParametersAsText(benchmark::State& state)
{
    ParamExchange p = Interface(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XJStringA text;
        p.GetParametersAsText(text, true, true, true, true, true, true, true, true, true, true);
        benchmark::DoNotOptimize(text.GetLength());
    }
}
BENCHMARK(BM_GetParametersAsText)->Arg(8)->Arg(64);

}  // namespace
