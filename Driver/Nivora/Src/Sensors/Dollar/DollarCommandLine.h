// The steps the dollar classes share around their own command texts and
// answer rows: the command line "$<keyword><text>" once a model made its
// text, and one number of an answer row.
#pragma once

#include "Src/Core/ZKSensor.h"

// A pending error ends the command (it stays as it was); else the line.
ERR_CODE PutDollarCommand(ZKSensor& sensor, const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command);

// A command no row of the class handled goes to the core's builder first:
// anything but "not supported" there is its result. Then the line, also
// behind a pending error, whose code is the result.
ERR_CODE PutDollarCommandAfterCore(ZKSensor& sensor, bool handled, ParamExchange& params, const XJStringA& keyword,
                                   const XJStringA& text, XJBinaryBuffer& command);

// A control byte (below 0x20, or 0x7F) in text, which would end or change
// the command line it is sent in.
bool HasControlByte(const XJStringA& text);

// Past one separator of an answer's values, unless at its end.
inline void SkipOneChar(const char*& cursor)
{
    if (*cursor != '\0') {
        ++cursor;
    }
}

// The number at cursor as a double or an int32 answer parameter; false when
// none stands there.
bool TakeAnswerNumber(const char*& cursor, bool isDouble, const char* name, ParamExchange& params);
