/*
 * Searches a fixed table for the catalogue key; the match is exact, so 70043 (7 x 10000 + 43) is
 * found and 30043 gives false.
 */
#include "General/ControllerNamedSensors.h"

#include <algorithm>
#include <array>

bool isControllerNamedSensor(std::int32_t catalogueKey)
{
    // Bus sensors (type 43) of the variants 7, 2, 22, 12, 32, 10, 210, 110,
    // 310, 0 and 20.
    static constexpr std::array<std::int32_t, 11> kKeys = {70043,   20043,   220043,  120043, 320043, 100043,
                                                           2100043, 1100043, 3100043, 43,     200043};
    return std::find(kKeys.begin(), kKeys.end(), catalogueKey) != kKeys.end();
}
