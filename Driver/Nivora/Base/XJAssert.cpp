#include "Base/XJAssert.h"

#include "Base/XJString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool XJDebugOutputEnabled()
{
    const char* value = std::getenv("NIVORA_STDERR");
    return value && std::strcmp(value, "1") == 0;
}

void XJDebugOutput(const char* text)
{
    // A library writes nothing into its caller's standard error unless asked.
    if (!XJDebugOutputEnabled()) {
        return;
    }
    const char* p = text ? text : "";
    const size_t length = std::strlen(p);
    // One write per line, so that lines of several threads stay whole.
    std::string line(p, length);
    if (length == 0 || p[length - 1] != '\n') {
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool XJAssertReport(const char* file, int32 line, const char* expression)
{
    XJStringA text;
    text.Format("File: %s, Line: %d, Expression '%s' failed.", file ? file : "", int(line),
                expression ? expression : "");
    XJDebugOutput(text.c_str());
    return true;
}
