// The dollar command set of the capacitive and eddy-current controllers, as
// pure functions: command lines "$" + keyword + parameters + CR LF, the
// terminators that end an answer, the answer check and the parsers of the
// common answers.
//
// An answer echoes "$" and the keyword, may carry a binary block right
// behind the echo, then its values and "OK\r\n"; a failed command ends with
// an error reply that itself begins with "$".
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

namespace DollarFrames {

constexpr int kTerminatorCount = 19;
// "OK\r\n" first, then the error replies, in the order the reading tries them.
extern const char* const kTerminators[kTerminatorCount];
constexpr int kFlashTerminatorCount = 4;
extern const char* const kFlashTerminators[kFlashTerminatorCount];

// out = "$" + keyword + parameters + terminator ("\r\n" when null).
void BuildDollarCommand(XJStringA& out, const char* keyword, const char* parameters, const char* terminator = nullptr);
// "%.9f" without trailing zeros and without a trailing ".".
XJStringA FormatSampleTime(double microseconds);
// The pause the device needs after "Set_SRIndex" (ms).
double SleepForSRIndex(int32 index);
// The sample rate of a rate-table index 0..13 (Hz); 0 outside.
double SamplerateOfSRIndex(int32 index);
// Bytes of the binary block behind the echo of a command index.
int32 BinaryBlockSize(int32 index);

struct AnswerCheck {
    ERR_CODE code = 0;
    const char* text = nullptr;
    // The device's error reply (code -16 or -27).
    XJStringA errorReply;
    // Position just behind "$" and the keyword.
    int32 cursor = 0;
};
AnswerCheck CheckAnswer(const char* answer, int32 length, const char* keyword);

// "name;version;article": the parts before the first ";", between the first
// and the last ";", and behind the last (all empty without ";").
void SplitVersion(const XJStringA& version, XJStringA& name, XJStringA& software, XJStringA& article);
// Items of three-letter key, value and ","; known keys get their names.
void ParseControllerInfo(const char* text, int32 length, ParamExchange& params);
// The text up to "\r\n" (or the end).
XJStringA TextToLineEnd(const char* text, int32 length);

}  // namespace DollarFrames
