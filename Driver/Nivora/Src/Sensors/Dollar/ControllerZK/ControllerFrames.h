// The byte and text forms of the capacitive and eddy-current controllers and
// sensors on the dollar command set, as pure functions: the 4-byte value
// groups of the direct controllers (a whole frame checked group by group),
// the channel lists of their answers, the signed hexadecimal numbers of the
// offsets, points and coefficients, and the register values that travel as
// the bit patterns of single-precision numbers.
//
// A value group: byte 0 has bit 7 set and carries the channel index (bits
// 6-4 for type codes 15, 16, 18, which add a sign bit 3; bits 6-3 for 17
// and 27) and value bits 23-21; bytes 1 to 3 have bit 7 clear.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <vector>

namespace ControllerFrames {

constexpr int32 kGroupBytes = 4;
// Channels a controller can carry in its table and its lists.
constexpr int32 kMaxChannels = 32;

// Whether the 4 bytes at group are a value group of that channel.
bool IsValueGroup(const uint8* group, int32 typeCode, int32 channel);

// The first offset from position whose count groups carry the channels in
// list order: true with position there. False when no such frame lies
// wholly in the bytes; position then stands at the first candidate that
// could still begin one (or three bytes before the end).
bool FindFrame(const uint8* data, int32 length, int32& position, int32 typeCode, const int32* channels, int32 count);
// How many frames of frameBytes, one behind the other from position on,
// FindFrame finds right where they begin (count groups each).
int32 FramesAt(const uint8* data, int32 length, int32 position, int32 frameBytes, int32 typeCode, const int32* channels,
               int32 count);

// The value of the group at position (signed for 15, 16, 18); +4.
int32 DecodeGroup(const uint8* data, int32& position, int32 typeCode);
// The group of a value as the device sends it (for tests and the simulator).
void EncodeGroup(uint8* group, int32 typeCode, int32 channel, int32 value);

// A hexadecimal number: signed when it begins with "-", else unsigned
// 32-bit ("+" allowed). False, with the cursor unmoved, without digits.
bool ParseSignedHexNumber(const char*& cursor, double& value);

// The list text from cursor up to the next ";" (the rest when none); the
// cursor moves onto the ";".
XJStringA TakeListText(const char*& cursor);

// A value rounded to single precision, as its bit pattern "%08X".
XJStringA SingleBitsText(double value);
// The single-precision number of a bit pattern.
double SingleFromBits(uint32 bits);

// Coefficients travel as whole numbers: truncated toward zero, at least six
// upper-case hexadecimal digits of the 32-bit pattern (-1 is FFFFFFFF).
// The caller keeps the value inside the int32 range.
XJStringA CoefficientHex(double value);

}  // namespace ControllerFrames
