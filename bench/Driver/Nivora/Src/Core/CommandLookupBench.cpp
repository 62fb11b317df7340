// Look-ups in a class's command table, which every command makes several
// times (its dispatch, its parameters, its answer) and a setup record once
// per setting: a name of the ASCII command set (the table of over a thousand
// rows) near its start, in its middle, at its end and one it does not hold,
// and the walk over the Get_/Set_ pairs a setup record makes.
#include "Src/Core/ZKSensor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// The PRX4986, on the ASCII command set.
constexpr int32 kAsciiType = 42;

struct Deleter {
    void operator()(ZKSensor* s) const { CloseAndDeleteSensor(s); }
};

void BM_FindSensorCmd(benchmark::State& state)
{
    XJLogFileList logs;
    std::unique_ptr<ZKSensor, Deleter> sensor(ZKSensor::CreateSensor(kAsciiType, &logs));
    if (!sensor || sensor->m_CmdTableSize <= 0) {
        state.SkipWithError("no sensor of the ASCII command set");
        return;
    }
    const int32 rows = sensor->m_CmdTableSize;
    // Argument: per mille of the table's rows; above 1000 a name it lacks.
    const int64_t at = state.range(0);
    const XJStringA name = at > 1000
                               ? XJStringA("Get_NoSuchCommand")
                               : XJStringA(sensor->m_CmdTable[std::min<int64_t>(rows - 1, rows * at / 1000)].name);
    ParamExchange params{name};
    for (auto _ : state) {
        benchmark::DoNotOptimize(sensor->FindSensorCmd(params, nullptr));
    }
    state.SetLabel(name.c_str());
}

void BM_SetupCommandPairs(benchmark::State& state)
{
    XJLogFileList logs;
    std::unique_ptr<ZKSensor, Deleter> sensor(ZKSensor::CreateSensor(kAsciiType, &logs));
    if (!sensor) {
        state.SkipWithError("no sensor of the ASCII command set");
        return;
    }
    XJStringA name;
    for (auto _ : state) {
        int32 named = 0;
        for (int32 n = 1; sensor->GetSetupCommandName(n, name); ++n) {
            sensor->GetSetupCommandName(-n, name);
            named += name.IsEmpty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(named);
    }
}

}  // namespace

BENCHMARK(BM_FindSensorCmd)->Arg(0)->Arg(500)->Arg(1000)->Arg(1001);
BENCHMARK(BM_SetupCommandPairs)->Unit(benchmark::kMicrosecond);
