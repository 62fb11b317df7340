// The TBV4868's command protocol, as pure functions: 36-byte frames behind
// the sync word 00h 55h with big-endian 16-bit words, fixed answer lengths
// per command, echo checks and the answers' payloads.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

namespace TBV4868Frames {

constexpr int32 kFrameBytes = 36;

// Command indexes of the class's table.
enum Command : int32 {
    kSetParamSet1 = 1,
    kGetParamSet1 = 2,
    kSetParamSet2 = 3,
    kGetParamSet2 = 4,
    kGetEcho = 5,
    kActivateTeach = 6,
    kGetVersion = 7,
    kGetMeasValues = 8,
    kGetVideo = 9,
    kGetHWInfo = 10,
    kResetMinMaxAnalog = 11,
    kRefreshVideoThr = 13,
    kAutoDataTransfer = 14,
    kGetValueDataRecord = 18,
    kChangeBaudrate = 190,
};

// 72 for Get_Version, 128 for Get_Video, 36 for the other commands, 0 else.
int32 AnswerLength(int32 command);

// The frame of a command from its parameters; every word must fit 16 bits
// unsigned (the 32-bit slope and offset 32 bits signed), else err holds -18
// (a missing parameter -25) and the caller must not send.
void BuildFrame(XJBinaryBuffer& out, int32 command, ParamExchange& params, ErrorMsg& err);

struct AnswerCheck {
    ERR_CODE code = 0;
    const char* text = nullptr;
    int32 payloadOffset = 0;
};

// Checks an answer against the frame as sent.
AnswerCheck CheckAnswer(const uint8* answer, int32 length, int32 command, const uint8* sent, int32 sentLength);

// The answer parameters of a checked answer (replacing).
void DecodeAnswer(int32 command, const uint8* answer, int32 length, ParamExchange& params);

// "model-range version date": SA_Sensor, SA_Range, SA_Softwareversion, SA_Date.
void ParseVersion(const char* text, int32 length, ParamExchange& params);

}  // namespace TBV4868Frames
