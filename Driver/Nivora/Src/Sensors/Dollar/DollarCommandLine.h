// The steps the dollar classes share around their own command texts and
// answer rows: the command line "$<keyword><text>" once a model made its
// text, and one number of an answer row.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWAnswerTaken.h"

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

// The reading of one answer on the command interface: the interface is
// told the answer was taken on every way out, the bytes come into answer
// within what is left (rest) of the command's time-out.
class DollarAnswerRead {
public:
    explicit DollarAnswerRead(ZKSensor& sensor) : cmd(sensor.CmdHWDev()), m_Sensor(sensor), m_Taken(cmd) {}
    // The error of a closed interface or of the time-out parameter; else 0.
    ERR_CODE Begin(ParamExchange& params, const char* location);
    // Appends count more bytes; a short read is ERR_TIMEOUT_READING_FROM_SENSOR.
    int Append(int count);

    HWInterface* const cmd;
    double completeTimeout = 0.0;
    double rest = 0.0;
    XJBinaryBuffer answer;

private:
    ZKSensor& m_Sensor;
    const HWAnswerTaken m_Taken;
};

// The command a "$" answer (four bytes at least) belongs to, with its
// keyword; found stays 0 for any other answer.
ERR_CODE FindDollarAnswerCommand(ZKSensor& sensor, const XJStringA& answer, ParamExchange& params, XJStringA& keyword,
                                 SCmd_t& found);

// A failed answer check: a refusal by the device names the command and
// gives SA_ErrorText; any other fault is code with text.
ERR_CODE SetDollarAnswerError(ZKSensor& sensor, ParamExchange& params, const char* location, ERR_CODE code,
                              bool refused, const XJStringA& errorText, const char* text);
