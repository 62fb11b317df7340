// The EZH5666's colour table answer (COLORTABLE) as SA_ parameters: a
// header line naming the coordinates (" X " or " L* "), a border line, then
// entry lines " |pos|name | 2 deg | D50 | c1| c2| c3|available|" between
// border lines. Pure functions; the errors go to err.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"

namespace EZH5666Table {

// Light sources, index 0..8.
extern const char* const kLightSources[9];
// The coordinate names of colour space 0 (X, Y, Z) and 1 (L*, a*, b*).
const char* CoordinateName(int32 colorSpace, int32 k);

// Reads the whole text (length bytes): "SA_ColorTable", "SA_ColorSpace",
// per entry n "SA_Pos%d", "SA_ColorName%d", "SA_Observer%d",
// "SA_LightSource%d", the coordinates, "SA_Spectrum%d", and at the end
// "SA_ColorTableCount". Stops at the first error (-15), keeping what it
// stored before.
ERR_CODE Parse(const char* text, int32 length, ParamExchange& params, ErrorMsg& err);

}  // namespace EZH5666Table
