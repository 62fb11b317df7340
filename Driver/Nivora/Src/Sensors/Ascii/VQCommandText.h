// Pure text helpers of the ASCII command set: the wire line of a command,
// where an answer starts in received bytes, name tables, and parameters
// read under alternative names.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJString.h"

namespace VQText {

// keyword, " " and the parameters when there are any, then CR LF.
XJStringA& BuildAsciiCommand(XJStringA& out, const char* keyword, const char* parameters);

// An 'E' or 'W' (letter), one or more digits, then a space.
bool IsAnswerCodeStart(const char* text, int32 length, int32 pos, char letter);
// An error answer ("E<digits> ") begins at text[pos].
bool IsErrorAnswerStart(const char* text, int32 length, int32 pos);

// Where a sensor answer begins at or after start: an error or warning
// start, or the command echo (never searched for when empty or "HELP");
// start when none is found.
int32 FindAnswerStart(const char* text, int32 length, int32 start, const char* echo);

// Where the answer to a command with this keyword starts in read bytes:
// at its echo or error/warning code, looked for behind the last control
// byte (measurement data in front); without one, behind the last byte that
// is not 7-bit text or white space. For Set_Baudrate (setBaudrate) the
// echo and codes are looked for from that start as well. A byte with bit 7
// set behind the echo (a unit such as "\xB5m") never moves the start.
int32 AnswerStart(const char* text, int32 length, const char* keyword, bool setBaudrate);

// Index of the first entry equal to text, -1 when none.
int32 FindNameIndex(const char* const* names, int32 count, const char* text);

// Copies a double under another name; a missing or mistyped one leaves no error.
void CopyDoubleParameter(ParamExchange& params, const char* fromName, const char* toName);

// The required double under name, or under the alternative when only that
// one holds a double.
double ExtractDoubleAltName(ParamExchange& params, const char* name, const char* altName, ErrorMsg& err);

// A control byte would end or split the command line on the wire.
bool HasControlBytes(const XJStringA& text);

}  // namespace VQText
