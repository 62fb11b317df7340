// The WYE unit's packets, all 21 of its outputs selected: the channel values
// and their statistics are the hosted sensors' (scaled by their PRX8166
// objects), the rest the unit's own.
#include "BoxStreamBench.h"

namespace {

// Output kind n at frame position n. The channels' distances and their
// statistics go through the hosted sensor; a channel value the sensor does
// not deliver (it sends its distance only) passes as it came; the unit's
// own values are nm, counts and µs.
double WYEScale(int32_t raw, int kind)
{
    const uint32_t u = uint32_t(raw);
    if (kind == 0 || kind == 4 || (kind >= 12 && kind <= 17)) {
        return BoxBench::HostedDistance(raw);
    }
    if (kind < 8) {
        return raw == 0x7FFFFF07 ? -10000000007.0 : double(raw);
    }
    switch (kind) {
    case 9:
    case 11:
        return double(u);
    case 10:
        return double(u) / 1e6;
    default:
        // The unit's value and its statistics.
        return BenchValues::ValidOrError(raw < 0x7FFFFF00, raw >= 0x7FFFFF00, double(raw) / 1e6);
    }
}

const BoxBench::BoxStream kWYE{
    "WYE",
    68,
    "CHANNEL1VALUE CHANNEL1ADDITIONAL SENSOR1SHUTTER SENSOR1INTENSITY CHANNEL2VALUE CHANNEL2ADDITIONAL "
    "SENSOR2SHUTTER SENSOR2INTENSITY WYEVALUE WYECOUNTER WYETIMESTAMP WYEDIGITALIO CHANNEL1STATMIN "
    "CHANNEL1STATMAX CHANNEL1STATPEAK CHANNEL2STATMIN CHANNEL2STATMAX CHANNEL2STATPEAK WYESTATMIN "
    "WYESTATMAX WYESTATPEAK",
    21,
    9,  // WYECOUNTER, the 10th value: the simulator's running number of its slot
    WYEScale,
    3000000,  // a second or more of the drain
};

void BM_WYEHostedFrames(benchmark::State& state)
{
    BoxBench::RunHostedFrames(state, kWYE);
}
BENCHMARK(BM_WYEHostedFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
