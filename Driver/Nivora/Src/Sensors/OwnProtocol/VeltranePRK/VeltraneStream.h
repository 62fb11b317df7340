// The measurement stream of the rangefinders on Veltrane distance modules,
// as pure functions: the record form the data path stores, cutting lines
// and binary frames out of the received bytes, the appends that write
// records, the frame search and the value read-back, and the converters of
// the PRK4454 (decimal lines, error lines, 2- to 4-byte binary frames) and
// of the PRK442x (decimal, hexadecimal, infinity and error lines).
//
// Record: per value a tag byte and four data bytes (float32, or int32 for
// the error tag) in the machine's byte order, then the end byte F0h.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

namespace VeltraneStream {

constexpr uint8 kTagSpeed = 0xD0;
constexpr uint8 kTagDistance = 0xD1;
constexpr uint8 kTagSignal = 0xD2;
constexpr uint8 kTagTemperature = 0xD3;
constexpr uint8 kTagError = 0xD4;
constexpr uint8 kFrameEnd = 0xF0;
constexpr int32 kBytesPerValue = 5;
// The most negative and the largest float32.
constexpr double kFloatMax = 3.4028235e38;
// A line that never ends is not kept for ever: beyond this many pending
// bytes without a line end they pass on as text.
constexpr int32 kMaxPendingLine = 65536;

// Line kinds of GetFrameType.
enum FrameKind : int {
    KindOther = 0,
    KindDecimal = 1,
    KindDecimalError = 2,
    KindHex = 3,
    KindHexError = 4,
    KindMinusInfinity = 5,
    KindInfinity = 6,
    KindError = 7,
    KindBinary = 8,
};

// The terminator of an index 0..9 ("\r\n" for any other).
const char* TerminationString(int32 index);

// Cuts the next line at position: CR LF, "wait..." (the rest up to end) or
// the terminator, whichever comes first; the line keeps its end. False and
// nothing moved when no line is complete.
bool ExtractLine(XJBinaryBuffer& line, const uint8* data, int32& position, int32 end, const char* terminator);
void SkipWhiteSpace(const XJBinaryBuffer& line, int32& position);

// Appends tag and value; false (0.0 appended, position unchanged) when no
// number stands at the position.
bool AppendDecimalValue(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position, uint8 tag);
// A hexadecimal number of bits bits (two's complement unless the tag is
// the signal), divided by 1000 for speed and distance, by 10 for temperature.
bool AppendHexValue(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position, int32 bits, uint8 tag);
// The decimal number one byte behind the position, as an error record.
bool AppendErrorNumber(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position);
void AppendValue(XJBinaryBuffer& out, double value, uint8 tag);
void AppendFrameEnd(XJBinaryBuffer& out);
void AppendUnconverted(XJBinaryBuffer& out, const XJBinaryBuffer& line);

// Frame search over records of frameLength bytes: true with position at a
// tag whose frame ends in F0h; false with position where no frame fits.
bool CheckFrameStart(const uint8* data, int32 length, int32& position, int32 frameLength);
// One value at position: 0 and the float for a value tag, the error number
// (value 0.0) for the error tag; another byte reads nothing.
int32 ReadRawValue(const uint8* data, int32& position, double& value);

// How many frames of records, frameLength bytes each (values of five bytes
// and the end byte), stand one behind the other from position on, each
// read whole by ReadRawValue: every value begins with a tag and the frame
// ends in F0h. 0 when frameLength is no such length.
int32 RecordFramesAt(const uint8* data, int32 length, int32 position, int32 frameLength);

// The scaled value of a value whose raw value is not 0 (an error number).
using ErrorScale = double (*)(void* context, int32 raw, int32 valueIndex, double companion);

// Converts frames whole frames that RecordFramesAt counted, from data on,
// to what reading every value with ReadRawValue gives: its raw value, and
// as scaled value the float of a value read as 0 (which also becomes
// lastValid of its value position, for the first four) or errorScale's of
// any other. A value whose keep entry is 0 is passed over (keep null: none
// is); raw or scaled null is not written, and without scaled nothing is
// scaled. Returns the values written a frame.
int32 ConvertRecordFrames(const uint8* data, int32 frames, int32 frameLength, const char* keep, int32* raw,
                          double* scaled, double* lastValid, ErrorScale errorScale, void* context);

// Values of a frame by output content (0 distance, 1 + signal, 2 +
// temperature, 3 all three); 0 for an unknown content.
int32 ValuesOfContent(int32 content);

// ---------------------------------------------------------------------------
// PRK4454 (LDM71 module).

struct Format4454 {
    int32 format = -1;   // 0 decimal lines, 1 hexadecimal lines, 2 binary
    int32 content = -1;  // 0..3
    int32 terminator = 0;
    double scaling = 1.0;
};

// Bytes of a frame on the wire; 0 when format or content is unknown.
int32 BytesPerFrame4454(int32 format, int32 content);
int GetFrameType4454(int32 format, const XJBinaryBuffer& line);
// At position: true with the frame copied when a valid binary frame stands
// there. need is set when a frame start lacks bytes (nothing consumed);
// otherwise the position has moved past what was looked at.
bool ExtractBinaryFrame(XJBinaryBuffer& frame, const uint8* data, int32 length, int32& position,
                        const Format4454& format, bool& need);
// Valid binary frames one behind the other from data on, each appended as
// the records ExtractBinaryFrame and its conversion give it; returns the
// frames converted, stopping at the first that is not whole or not valid.
int32 ConvertBinaryRun4454(const Format4454& format, const uint8* data, int32 length, XJBinaryBuffer& out);
// Decodes a binary value of a frame by tag and appends it.
void AppendBinaryValue(XJBinaryBuffer& out, const uint8* bytes, int32& position, uint8 tag, double scaling);

// The result of converting pending bytes.
struct ConvertResult {
    // Bytes from here on wait for the next block.
    int32 restStart = 0;
    // Bytes dropped for lost synchronisation (0: none).
    int32 syncLost = 0;
};

// Converts pending bytes into records appended to out.
ConvertResult Convert4454(const Format4454& format, const uint8* data, int32 length, XJBinaryBuffer& out);

// ---------------------------------------------------------------------------
// PRK442x.

// The kind of a normalised line (ends in CR LF); 0 for every line while a
// command exchange runs.
int GetFrameType442x(const XJBinaryBuffer& line, bool commandRunning);
// content 1: decimal lines carry the signal strength as well.
ConvertResult Convert442x(int32 content, bool commandRunning, const uint8* data, int32 length, XJBinaryBuffer& out);

// ---------------------------------------------------------------------------
// PRK4474 (LDM301 module): a speed value may lead every frame; decimal
// lines begin "D", hexadecimal lines "H" (error lines "DE", "HE"); binary
// frames are 7-bit byte groups whose first byte has bit 7 set.

struct Format4474 {
    int32 format = -1;   // 0 decimal lines, 1 hexadecimal lines, 2 binary
    int32 content = -1;  // 0..3
    int32 terminator = 0;
    bool speed = false;  // a speed value leads the frame
};

// Bytes of a frame on the wire; 0 when the content is unknown.
int32 BytesPerFrame4474(int32 format, int32 content, bool speed);
int32 ValuesPerFrame4474(int32 content, bool speed);
// The output index of value position (0 speed, 1 distance, 2 signal, 3 temperature).
int32 OutputIndex4474(int32 position, int32 content, bool speed);
int GetFrameType4474(int32 format, const XJBinaryBuffer& line);

// What ExtractBinaryFrame4474 found at the position.
enum BinaryPiece : int {
    PieceNone = 0,     // nothing whole yet: the bytes from position on wait
    PieceFrame = 1,    // a binary frame
    PieceLine = 2,     // a text line between the frames
    PieceDropped = 3,  // dropped bytes of no frame and of no line
};
int ExtractBinaryFrame4474(XJBinaryBuffer& piece, const uint8* data, int32 length, int32& position, int32 frameLength,
                           const char* terminator, int32& dropped);
// One binary value by tag (D0h speed, D1h distance, D2h signal, D3h temperature).
void AppendBinaryValue4474(XJBinaryBuffer& out, const uint8* bytes, int32& position, uint8 tag);
// Converts one cut line or binary frame.
void ConvertPiece4474(const Format4474& format, const XJBinaryBuffer& piece, XJBinaryBuffer& out);
ConvertResult Convert4474(const Format4474& format, const uint8* data, int32 length, XJBinaryBuffer& out);

}  // namespace VeltraneStream
