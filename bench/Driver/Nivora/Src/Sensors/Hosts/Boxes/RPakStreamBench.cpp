// The R-Pak/2A's "SAEM" packets, every one of its 15 outputs selected: ten
// of the values are the hosted sensors' (scaled by their PRX8166 objects,
// the reflectivity slots as temperatures), five the box's own.
#include "BoxStreamBench.h"

namespace {

const BoxBench::BoxStream kRPak2A{
    "R-Pak",
    38,
    "SENSOR1VALUE SENSOR1ADDITIONAL SENSOR1INTENSITY SENSOR1SHUTTER SENSOR1REFLECTIVITY SENSOR2VALUE "
    "SENSOR2ADDITIONAL SENSOR2INTENSITY SENSOR2SHUTTER SENSOR2REFLECTIVITY R-PAKVALUE R-PAKADDITIONAL "
    "R-PAKCOUNTER R-PAKTIMESTAMP R-PAKDIGITAL",
    15,
    12,  // R-PAKCOUNTER, the 13th value: the simulator's running number of its slot
};

void BM_RPak2AHostedFrames(benchmark::State& state)
{
    BoxBench::RunHostedFrames(state, kRPak2A);
}
BENCHMARK(BM_RPak2AHostedFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
