#include "Src/Core/AnswerErrors.h"

ERR_CODE SetMissingAnswerParamError(ErrorMsg& err, const char* location, const char* name)
{
    XJStringA text;
    text.Format("Missing parameter %s in sensor answer", name ? name : "");
    return err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location, text);
}

ERR_CODE SetMissingAnswerParamErrorStr(ErrorMsg& err, const char* location, const XJStringA& name)
{
    return SetMissingAnswerParamError(err, location, name.c_str());
}
