// The byte-frame protocol of the older laser-triangulation sensors, as pure
// functions: command frames behind the escape "+++\r", the structure of
// their answers, the information and settings answers turned into answer
// parameters, and the value groups of the data stream.
//
// Short frame: "QX", command byte, data count n, n data bytes.
// Long frame:  "PRX1" or "PRX2", 20h (page 1) or 10h (page 2), command byte,
//              00h, n + 2, n 32-bit values most significant byte first.
// A long answer: "PRX" + page digit, flags (bit 7 answer, bit 6 error),
// command byte, 00h, word count w, w - 2 data words, 20h 20h 0Dh 0Ah.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <string>

namespace PRXFrames {

// Bits of a command code beyond the command byte.
constexpr int32 kPage2Bit = 0x100;
constexpr int32 kShortFrameBit = 0x200;
// "Get_CIMode" of the PRX4968: the text "---R", answered "---49CI" + digit.
constexpr int32 kGetCIModeCode = 0x200;
constexpr int kLongAnswerMin = 12;

// Replace out's content by the frame.
void BuildShortCommandFrame(XJBinaryBuffer& out, uint8 command, int32 count, const uint8* data);
void BuildLongCommandFrame(XJBinaryBuffer& out, uint8 command, bool page2, int32 count, const int32* values);

// 32-bit word, most significant byte first.
uint32 WordAt(const uint8* bytes);

// What the structure of an answer says.
struct AnswerCheck {
    ERR_CODE code = 0;
    // Error text for the sensor's error message (null: none).
    const char* text = nullptr;
    // The sensor reported an error: its number (-1: no error answer).
    int32 errorNumber = -1;
    // The sensor's error text for that number (null: none known).
    const char* errorText = nullptr;
    int32 dataCount = 0;
    int32 dataOffset = 0;
};

// Checks an answer of a command code; shortForm for the short-frame sensors
// and codes with kShortFrameBit.
AnswerCheck CheckAnswer(const uint8* answer, int32 length, int32 code, bool shortForm);

// The tab-separated information answer of the short-frame sensors.
void ParseTabInfoAnswer(const char* text, int32 length, ParamExchange& params);
// The colon-separated information answer of the long-frame sensors; the
// type code selects what "Scanrate" gives.
void ParseInfoAnswer(const char* text, int32 length, ParamExchange& params, int32 typeCode);
// The 20- or 21-word settings answer; other counts set nothing.
void ParseSettingsAnswer(const uint8* words, int32 count, ParamExchange& params, int32 typeCode);
// The PRX4566's own information and settings layouts. The settings need at
// least 20 words (false: nothing set).
void ParseInfoAnswer4566(const char* text, int32 length, ParamExchange& params);
bool ParseSettingsAnswer4566(const uint8* words, int32 count, ParamExchange& params);

// Data stream: a 2-byte value starts at a byte with bit 7 set followed by a
// byte with bit 7 clear and carries 14 bits.
bool FindFrameStart2Byte(const uint8* data, int32 count, int32& position);
int32 Decode2ByteValue(const uint8* data, int32& position);
// (ASCII values, 3-byte groups and the interface card's words: FrameDecoders.)

// Word n (from 1) of a text, separated by blanks.
std::string Word(const char* text, int n);
// The information line that names the sensor: "<name> <type> ... <kHz>"
// into SA_Sensor, SA_SensorType and SA_Samplerate (when above 0).
void ParseNameLine(const char* line, ParamExchange& params);

// The family's scale: (raw x 1.02 / (rawMax + 1) - 0.01) x range.
double FamilyScale(int32 raw, int32 rawMax, double range);

}  // namespace PRXFrames
