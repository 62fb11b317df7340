// The error every answer interpreter of the sensor families reports for a
// value its answer lacks.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/XJString.h"

// -15 with "Missing parameter <name> in sensor answer"; returns the code.
ERR_CODE SetMissingAnswerParamError(ErrorMsg& err, const char* location, const char* name);
ERR_CODE SetMissingAnswerParamErrorStr(ErrorMsg& err, const char* location, const XJStringA& name);
