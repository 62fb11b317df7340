// Pure text rules of the controller boxes that host sensors (R-Pak,
// layerPROBE, WYE): the tunnel answer that carries a hosted sensor's
// answer, the fixed-length JTAG answers, the boot loader's bare "CERR", the
// end of a scan answer and the firmware version texts.
#pragma once

#include "Base/XJString.h"

namespace BoxAnswers {

// The box's answer behind the echoed keyword, its separator first: the
// hosted sensor's answer is what lies between the separator and the final
// character; it gets the prompt back ("\r\n->") and its first "OUTPUT ..."
// line names RS422, the hosted sensor's link to the box.
XJStringA TunnelAnswer(const char* afterKeyword);
// "OUTPUT NONE" -> "OUTPUT RS422", "OUTPUT ETHERNET" -> "OUTPUT RS422
// ETHERNET"; a line naming RS422 and texts without such a line stay.
XJStringA RewriteOutputLine(const XJStringA& answer);

// Bytes the answer to this command line has when it has no prompt: 15 for
// "JTAGS\r\n", the line's length less 2 for "JTAGP..."; 0 otherwise.
int32 FixedAnswerLength(const XJStringA& commandLine);

// A box in its boot loader answers every command with exactly this.
bool IsBootloaderCERR(const char* answer, int32 length);

// A scan answer ends behind the first CR LF followed by a blank and another
// CR LF; the length to keep (the whole length when there is no such end).
int32 ScanAnswerLength(const char* answer, int32 length);

// "%04d-%s-%05d": FPGA version, the last 4 characters of the software
// version without its dots (padded with zeros), web page version.
XJStringA FirmwareVersionText(int32 fpga, const XJStringA& software, int32 web);
// The 4-character software part of FirmwareVersionText.
XJStringA SoftwareVersionDigits(const XJStringA& software);
// The text without its leading '0' characters.
XJStringA WithoutLeadingZeros(const XJStringA& text);

}  // namespace BoxAnswers
