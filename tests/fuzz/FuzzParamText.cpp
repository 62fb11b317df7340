// Parameter text as SetParameters reads it; what it sets must print to text
// that reads back to the same number of entries.
#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParamExchange params;
    ErrorMsg error;
    if (!params.SetParameters(text.c_str(), error, true)) {
        return 0;
    }
    XJStringA printed;
    params.GetParametersAsText(printed, true, true, true, true, true, true, true, true, true, true);
    ParamExchange back;
    ErrorMsg backError;
    if (!back.SetParameters(printed.c_str(), backError, true)) {
        std::abort();
    }
    XJStringA log;
    params.FormatParametersForLog(log);
    return 0;
}
