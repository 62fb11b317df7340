// The byte layout of the PRX4964 USB controller: 10-byte command frames
// that carry a 4-letter keyword, their answers, and the measurement frames
// the polling thread stores. Pure functions, without the sensor object.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>
#include <string>

namespace PRX4964Frames {

constexpr int32 kFrameBytes = 10;
constexpr int32 kDataOffset = 6;
// The measurement frame as it goes into the ring buffer: 00 5F, four echo
// bytes, the value.
constexpr uint8 kMeasureStart0 = 0x00;
constexpr uint8 kMeasureStart1 = 0x5F;
constexpr int32 kMeasureHeaderBytes = 6;

// 00, up to five keyword bytes from offset 1, the parameter byte at 6.
std::string BuildCommandFrame(const char* keyword, bool withParameter, uint8 parameter);
// 2 for the keywords that begin with "S", else 10.
int32 AnswerLengthOf(const char* keyword);

enum class AnswerVerdict { Valid, TooShort, ControllerError, EchoMismatch };
// The check of an answer to the keyword with the expected length: short
// answers (2 or less) are only counted.
AnswerVerdict CheckAnswer(const uint8* answer, int32 length, int32 expected, const char* keyword);

// A poll answer that may be stored as a measurement: ten bytes, no "_CER"
// at offsets 1 to 4 and the echo "VAA" at offsets 2 to 4.
bool IsMeasurementAnswer(const uint8* answer, int32 length);
// Puts 00 5F 47 56 41 41 into the first six bytes; the value stays.
void MarkMeasurementFrame(uint8* answer);

// Moves position to the next 00 5F pair (true), or to the end (false).
bool FindMeasurementStart(const uint8* data, int32 count, int32& position);
// The IEEE 754 single, little-endian, at data.
double ReadSingleLE(const uint8* data);
uint16 ReadUInt16LE(const uint8* data);
void WriteSingleLE(float value, uint8* out);

}  // namespace PRX4964Frames
