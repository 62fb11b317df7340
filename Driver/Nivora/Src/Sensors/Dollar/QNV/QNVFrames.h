// The command set of the older confocal controllers as pure functions: the
// closing words of an answer, the answer check, the output selection text,
// the measured-value frames (binary FF FF + 16-bit words, or fixed-width
// decimal text), their scaling, the serial limit of the data rate and the
// calibration uploads ("$LDC" blocks and the "$DLT" packet).
//
// An answer is "$", the echo of the keyword, the data (text or a binary
// block) and a closing word followed by two line-end bytes; the "CCD"
// read-out has no closing word.
#pragma once

#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/ValueScalePlan.h"

// ~(wrapping sum of count 32-bit words, least significant byte first); -1
// for a null pointer or no word.
int32 CalibTableChecksum(const void* words, int32 count);

namespace QNVFrames {

constexpr int kClosingWordCount = 7;
// In the order the receive buffer is searched; the first one found wins.
extern const char* const kClosingWords[kClosingWordCount];

// Command indices the answer check and the reading treat apart.
constexpr int32 kGetCCD = 176;
constexpr int32 kGetMemory = 178;
constexpr int32 kFirstSignalRead = 179;
constexpr int32 kLastSignalRead = 182;
// Bytes between the echo and the signal of the read-outs 179 to 182.
constexpr int32 kSignalReadSkip = 3;

struct AnswerCheck {
    ERR_CODE code = 0;
    // The error text (codes other than -16).
    const char* text = "";
    // The refusal the device sent instead of "ready" (code -16).
    XJStringA errorText;
    // Position behind "$" and the whole keyword.
    int32 dataStart = 0;
    // For Get_Memory: position of the binary block and its echoed words.
    int32 blockStart = 0;
    int64 blockWords = 0;
};

// Checks an answer against the keyword of its command (trailing "?" not
// compared; empty matches everything). pixelCount and ccdFrameBytes are the
// model's. A closing word is looked for behind a binary block only, so
// signal bytes never pass for one.
AnswerCheck CheckAnswer(const char* answer, int32 length, const char* keyword, int32 index, int32 pixelCount,
                        int32 ccdFrameBytes);

// The output selection "n,n,...": at most maxOutputs numbers; the outputs
// whose number equals selector are the frame's values, in order.
struct OutputSelection {
    static constexpr int kMaxOutputs = 16;
    int32 numbers[kMaxOutputs] = {};
    int32 count = 0;
    uint8 outputIndex[kMaxOutputs] = {};
    int32 valsPerFrame = 0;
    // The numbers read, separated by ",".
    XJStringA text;
};
// False where a number belongs and none stands (what was read stays in out).
bool ParseOutputSelection(const char*& cursor, int32 maxOutputs, int32 selector, OutputSelection& out);

// The selector that means "sent on this link": 1 serial, 9 network or USB,
// -1 for any other kind.
int32 SelectorOfLink(int32 remoteInterfaceType);

// Binary frames: FF FF, then 16-bit words, most significant byte first.
bool FindBinaryFrameStart(const uint8* data, int32 length, int32& position);
// How many frames of frameBytes, one behind the other from position on,
// FindBinaryFrameStart finds right where they begin.
int32 BinaryFramesAt(const uint8* data, int32 length, int32 position, int32 frameBytes);
// Text frames of frameBytes: true at a frame that ends in CR LF (or LF CR),
// or at binary start bytes (binaryStart set).
bool FindAsciiFrameStart(const uint8* data, int32 length, int32 frameBytes, int32& position, bool& binaryStart);
// Inline, as the one below: called once per value of every frame.
inline int32 ReadWord(const uint8* data, int32& position)
{
    if (!data) {
        return 0;
    }
    const int32 v = FrameDecoders::Word16BE(data + position);
    position += 2;
    return v;
}

// The scaled value of raw r of an output in a measuring mode; range 0 is
// unknown (the raw value passes).
inline double ScaleOutput(int32 measureMode, int32 outputIndex, double range, double refractIndex, int32 raw)
{
    const double r = double(raw);
    const bool known = range != 0.0;
    if (measureMode == 0) {
        if (outputIndex == 0) {
            return known ? r * range / 32767.0 : r;
        }
        if (outputIndex == 3) {
            return r * 100.0 / 4095.0;
        }
    } else if (measureMode == 1) {
        if (outputIndex == 0) {
            return known ? r * range / 32767.0 * refractIndex : r;
        }
        if (outputIndex == 1 || outputIndex == 2) {
            return known ? r * range / 32767.0 : r;
        }
        if (outputIndex == 4 || outputIndex == 5) {
            return r * 100.0 / 4095.0;
        }
    }
    return r;
}

// ScaleOutput of one output as a plan for a whole conversion: every raw
// value of 16 bits gives, bit for bit, what ScaleOutput gives.
inline ValueScalePlan PlanOutput(int32 measureMode, int32 outputIndex, double range, double refractIndex)
{
    const bool known = range != 0.0;
    ValueScalePlan plan = ValueScalePlan::Scaled(1.0, 1.0);
    const bool distance = outputIndex == 0 && (measureMode == 0 || measureMode == 1);
    const bool thickness = measureMode == 1 && (outputIndex == 1 || outputIndex == 2);
    const bool intensity =
        (measureMode == 0 && outputIndex == 3) || (measureMode == 1 && (outputIndex == 4 || outputIndex == 5));
    if ((distance || thickness) && known) {
        plan = ValueScalePlan::Scaled(range, 32767.0, distance && measureMode == 1 ? refractIndex : 1.0);
    } else if (intensity) {
        plan = ValueScalePlan::Scaled(100.0, 4095.0);
    }
    return plan.ValidIn(0, 0xFFFF);
}

// The data rate a serial link carries: desired / div with div = integer part
// of (bitsPerCharacter / baudrate x bytesPerFrame x desired + 1); the
// desired rate when a value is not above 0 or div is 1.
double DatarateOfBaudrate(double desired, double baudrate, double bitsPerCharacter, int32 bytesPerFrame);

// "$LDC %04d,%03d", the words of the block, their checksum (LSB first).
XJBinaryBuffer CalibBlockCommand(const uint8* table, int32 firstWord, int32 wordCount);
// "$LDC 9999,001", the full range as a float and its one's complement.
XJBinaryBuffer CalibClosingCommand(float fullRange);

// The "$DLT" packet of a table of points floats (little-endian): header,
// points - 1 words round(point / range x 32768), the range truncated, the
// check byte. -18 (badPoint set) when a stored word would not fit 16 bits.
ERR_CODE BuildDltPacket(const uint8* table, int32 points, int32 activeSensor, double fullRange, XJBinaryBuffer& packet,
                        int32* badPoint);

}  // namespace QNVFrames
