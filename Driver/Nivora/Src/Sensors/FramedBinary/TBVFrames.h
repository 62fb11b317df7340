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

#include "Base/ParamExchange.h"
#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <vector>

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

// Measurement frames of 3-byte groups: a first group (markers 00 01 10,
// with bits 5-4 of its third byte clear when the frame holds several
// values) followed by valuesPerFrame - 1 groups with markers 00 01 11, no
// other bytes. False with position at a start whose frame is not complete
// yet, or at the end of what was searched.
bool FindFrameStart(const uint8* data, int32 length, int32& position, int32 valuesPerFrame);

// Payload fields, little-endian at fixed offsets.
enum FieldType : int32 { kU8, kU16, kI32, kU32Range, kF32, kText };

struct Field {
    int32 offset;
    FieldType type;
    int32 size;           // text fields: bytes
    const char* command;  // SP_ name sent (null: not sent, zeros)
    const char* answer;   // SA_ name read (null: not read)
};

// The fields of a payload: its own, then (more) a block the models share.
struct Layout {
    const Field* fields;
    int32 count;
    int32 words;
    const Field* more = nullptr;
    int32 moreCount = 0;
};

// Blocks of fields the models' payloads share: the serial ports of the
// option data (bytes 18-45) and the head of a measuring program (bytes
// 0-43: number, name, offsets, gains and limits).
extern const Field kSerialPortFields[11];
extern const Field kProgramHeadFields[10];

// The TBV8366's payloads.
extern const Layout kOptionData;    // Write_OptionData, Read_OptionData, Read_OptionFlash
extern const Layout kMeasProgData;  // Write_MeasProgData, Read_MeasProgData
extern const Layout kInfo;          // Get_Info answer
extern const Layout kMinMax;        // Read_MinMax answers
extern const Layout kSwitchEdge;    // Switch_Edge command

// The payload of a command from its required parameters: integers are cut
// to the width of their field (u8 the low byte, u16 the low 16 bits), f32
// must be finite. A missing or mistyped parameter, or a float that is not,
// leaves its error in err (-25 or -18) and the caller must not send.
void EncodePayload(const Layout& layout, ParamExchange& params, ErrorMsg& err, std::vector<int32>& words);
// The answer parameters of a payload (replacing). False, nothing set, when
// the payload is shorter than the layout.
bool DecodePayload(const Layout& layout, const uint8* payload, int32 wordCount, ParamExchange& params);

// A program name as sent: upper case, blanks as "_", 8 bytes, zero padded.
void EncodeName(const char* name, int32 length, uint8 out[8]);

}  // namespace TBVFrames
