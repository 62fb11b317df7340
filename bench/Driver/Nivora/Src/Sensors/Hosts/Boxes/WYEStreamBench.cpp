// The WYE unit's packets, all 21 of its outputs selected: the channel values
// and their statistics are the hosted sensors' (scaled by their PRX8166
// objects), the rest the unit's own.
#include "BoxStreamBench.h"

namespace {

const BoxBench::BoxStream kWYE{
    "WYE",
    68,
    "CHANNEL1VALUE CHANNEL1ADDITIONAL SENSOR1SHUTTER SENSOR1INTENSITY CHANNEL2VALUE CHANNEL2ADDITIONAL "
    "SENSOR2SHUTTER SENSOR2INTENSITY WYEVALUE WYECOUNTER WYETIMESTAMP WYEDIGITALIO CHANNEL1STATMIN "
    "CHANNEL1STATMAX CHANNEL1STATPEAK CHANNEL2STATMIN CHANNEL2STATMAX CHANNEL2STATPEAK WYESTATMIN "
    "WYESTATMAX WYESTATPEAK",
    21,
    9,  // WYECOUNTER, the 10th value: the simulator's running number of its slot
};

void BM_WYEHostedFrames(benchmark::State& state)
{
    BoxBench::RunHostedFrames(state, kWYE);
}
BENCHMARK(BM_WYEHostedFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
