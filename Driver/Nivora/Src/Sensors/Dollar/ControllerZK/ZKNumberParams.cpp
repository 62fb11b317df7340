/*
 * Reads a number parameter as a double whichever of the two number types it was stored with. The
 * ranged overload calls the plain one first and hands the value on only after the check.
 */
#include "Src/Sensors/Dollar/ControllerZK/ZKNumberParams.h"

#include <cmath>

namespace ZKNumberParams {

bool Extract(ParamExchange& params, const char* name, double& value, ErrorMsg& err, bool mustExist)
{
    // Looked up by type first, so a whole number 5 arrives as 5.0; an int32 fits a double exactly.
    ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    if (e) {
        int32_t v = 0;
        params.ExtractParameter(name, v, err, true);
        value = double(v);
        return true;
    }
    return params.ExtractParameter(name, value, err, mustExist);
}

bool Extract(ParamExchange& params, const char* name, double& value, double minimum, double maximum, ErrorMsg& err,
             bool mustExist)
{
    // Read into a local, so a refused number leaves the caller's value as it was.
    double v = 0.0;
    if (!Extract(params, name, v, err, mustExist)) {
        return false;
    }
    // NaN lies in no range.
    if (!(v >= minimum && v <= maximum)) {
        err.SetError(ERR_WRONG_PARAMETER, "ParamExchange::ExtractParameter",
                     XJStringA::FormatS("Parameter '%s' (%f) is out of range (%f - %f)!", name ? name : "", v, minimum,
                                        maximum));
        return false;
    }
    value = v;
    return true;
}

}  // namespace ZKNumberParams
