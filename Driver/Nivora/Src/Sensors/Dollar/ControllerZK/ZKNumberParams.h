// Number parameters of the dollar commands that a caller may give as int32
// or as double: offsets, factors, points and coefficients come back from the
// device as doubles and go into setup records that way, while callers and
// replayed records often write them as whole numbers.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"

namespace ZKNumberParams {

// An int32 or double entry as a double; the container's texts for a missing
// entry (-25, when mustExist) or another type (-18).
bool Extract(ParamExchange& params, const char* name, double& value, ErrorMsg& err, bool mustExist);
// The same with a range; a value outside it is not stored and records -18
// "Parameter '%s' (%f) is out of range (%f - %f)!".
bool Extract(ParamExchange& params, const char* name, double& value, double minimum, double maximum, ErrorMsg& err,
             bool mustExist);

}  // namespace ZKNumberParams
