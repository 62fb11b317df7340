// The R-Pak/2A's "SAEM" packets, every one of its 15 outputs selected: ten
// of the values are the hosted sensors' (scaled by their PRX8166 objects,
// the reflectivity slots as temperatures), five the box's own; and the
// same frames from the box without sensors.
#include "BoxStreamBench.h"

namespace {

// The value at frame position p of a full frame: sensor 1's main value,
// additional, intensity, shutter, reflectivity, the same of sensor 2, then
// the box's value, additional value, counter, time stamp and digital ports.
// The sensors send their distance only: their other values pass as they
// came, the reflectivity slots of a PRX8166 are temperatures.
double RPakScale(int32_t raw, int position)
{
    static const int kIds[15] = {0, 1, 6, 7, 8, 2, 3, 9, 10, 11, 4, 5, 12, 13, 14};
    const uint32_t u = uint32_t(raw);
    switch (kIds[position]) {
    case 0:
    case 2:
        return BoxBench::HostedDistance(raw);
    case 8:
    case 11:
        return double(raw) * 0.25;
    case 4:
        return BenchValues::ValidOrError(raw < 2147483392, raw >= 2147483392, double(raw) / 1000000.0);
    case 12:
        return double(u);
    case 13:
        return double(u) / 1000000.0;
    case 14:
        return BenchValues::ValidOrError(u < 8192u, false, double(u));
    default:
        return double(raw);
    }
}

// The same frames from a box without sensors: a channel's main value has
// no object to scale it and is never valid (the driver's default error
// value, the lowest double), its other values pass as they came, the
// reflectivity slots are no temperatures.
double RPakUnhostedScale(int32_t raw, int position)
{
    switch (position) {
    case 0:
    case 5:
        return BenchValues::ValidOrError(false, true, 0.0);
    case 4:
    case 9:
        return double(uint32_t(raw));
    default:
        return RPakScale(raw, position);
    }
}

const BoxBench::BoxStream kRPak2A{
    "R-Pak",
    38,
    "SENSOR1VALUE SENSOR1ADDITIONAL SENSOR1INTENSITY SENSOR1SHUTTER SENSOR1REFLECTIVITY SENSOR2VALUE "
    "SENSOR2ADDITIONAL SENSOR2INTENSITY SENSOR2SHUTTER SENSOR2REFLECTIVITY R-PAKVALUE R-PAKADDITIONAL "
    "R-PAKCOUNTER R-PAKTIMESTAMP R-PAKDIGITAL",
    15,
    12,  // R-PAKCOUNTER, the 13th value: the simulator's running number of its slot
    RPakScale,
    3000000,  // a second or more of the drain
    RPakUnhostedScale,
};

void BM_RPak2AHostedFrames(benchmark::State& state)
{
    BoxBench::RunHostedFrames(state, kRPak2A);
}
BENCHMARK(BM_RPak2AHostedFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
