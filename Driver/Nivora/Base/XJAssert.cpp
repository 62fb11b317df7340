#include "Base/XJAssert.h"

#include "Base/XJString.h"

#include <cstdio>
#include <cstring>
#include <string>

void XJDebugOutput(const char* text)
{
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
