// The EZH5666's raw values by output index (0..93) and data output (1
// RS-422: 18-bit values, 1/512 resolution, periods in 16 x 12.5 ns, the
// time stamp in 256 us; 2 Ethernet: 32-bit values, 1/1024 resolution,
// periods in 12.5 ns, the time stamp in us). Pure functions, no allocation:
// they run for every value of every frame.
#pragma once

#include "Platform/XJTypes.h"

namespace EZH5666Values {

// A statistic index (85..93) takes the index of the signal it describes.
int32 StatisticBase(int32 statisticSignal, int32 outputIndex);
// Output index x already mapped to its base.
double Scale(int32 iface, int32 x, int32 raw);
bool IsValid(int32 iface, int32 x, int32 raw);
bool IsError(int32 iface, int32 x, int32 raw);
// The default error value of a raw value.
double ErrorValue(int32 iface, int32 raw);
// The value name of an output index ("Color L*a*b* (a*)"); distances
// (32..79) are named by the caller. UTF-8.
const char* FixedName(int32 outputIndex);
// "dE" / "dL*", "da*b*" / "dL*", "da*", "db*"; null beyond the count.
const char* DistanceComponent(int32 valsPerDistance, int32 k);

}  // namespace EZH5666Values
