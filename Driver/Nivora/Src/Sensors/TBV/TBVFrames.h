// The command protocol of the optical micrometers, as pure functions: the
// frame behind the escape "+++\r" and the checks of a tagged answer.
//
// Command: "+++\r", "TBV4" (or "HeEO" for a two-byte code), low code byte,
//          20h (or the high code byte), word count n, 00h, n signed 32-bit
//          words, least significant byte first.
// Answer:  tag, echo of the low code byte, status (bit 7 answer, bit 6
//          error), length L in 32-bit words including the two header words,
//          one byte not examined, L - 2 payload words; with the error bit
//          the first payload byte is the sensor's error number.
#pragma once

#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

namespace TBVFrames {

constexpr int kHeaderBytes = 8;
constexpr int kCommandHeaderBytes = 12;

// Replace out's content by the command frame; highByte 0 gives "TBV4".
// words may be null: the payload bytes are then zero.
void BuildCommandFrame(XJBinaryBuffer& out, uint8 lowByte, uint8 highByte, int32 count, const int32* words);

// Signed 32-bit word, least significant byte first.
int32 WordAt(const uint8* bytes);
void PutWord(uint8* bytes, int32 value);

// Whether the four bytes are one of the answer tags.
bool IsAnswerTag(const uint8* bytes);

// Bytes to read for an answer whose length byte is L: the header at least,
// so that a length byte 0 or 1 leaves no stale tag behind.
int32 AnswerReadLength(uint8 lengthByte);

struct AnswerCheck {
    ERR_CODE code = 0;
    // Error text for the sensor's error message (null: none).
    const char* text = nullptr;
    // The sensor's error number (-1: not an error answer).
    int32 errorNumber = -1;
    // The text of that number (null: none known).
    const char* errorText = nullptr;
    int32 wordCount = 0;
};

// Checks an answer (tag first) to the command whose low code byte is given.
AnswerCheck CheckAnswer(const uint8* answer, int32 length, uint8 lowByte);

// The sensor's text of an error number (null: none).
const char* SensorErrorText(int32 number);

}  // namespace TBVFrames
