// The Ethernet packets of the signal-processing controller HMQ8662, as pure
// functions: the 24-byte header (magic 0xCDCDCDCD, frame length L, frame
// count N, counter of the first frame), the outputs a frame length stands
// for, and the conversion of the frames into ring-buffer words.
#pragma once

#include "Platform/XJTypes.h"

namespace HMQ8662Frames {

constexpr uint32 kMagic = 0xCDCDCDCDu;
constexpr int32 kHeaderBytes = 24;
constexpr int32 kMeasurements = 6;
// Output flags: bits 0-5 measurements 1-6, bit 6 the time stamp.
constexpr uint32 kMeasurementBits = 0x3Fu;
constexpr uint32 kTimestampBit = 1u << 6;

struct Header {
    uint32 magic = 0;
    int32 frameLen = 0;
    int32 frames = 0;
    uint32 counter = 0;
};

// The header at data (at least kHeaderBytes bytes).
Header ReadHeader(const uint8* data);
// The output flags of a frame length L = 4 + 4 t + 8 m (m up to six
// measurements, t the time stamp, at least one value); false for any other L.
bool OutputOfFrameLen(int32 frameLen, uint32& flags);
// The frame length of the selection (measurement flags count from bit 0).
int32 FrameLenOfOutput(uint32 flags);
int32 MeasurementCount(uint32 flags);
// Values of one ring-buffer frame: the time stamp, then state, error and
// value of every measurement.
int32 ValuesPerFrame(uint32 flags);
// Writes count frames of frameLen bytes as ring-buffer frames (0xFFFFFFFF,
// then the values) into out, which holds count * (ValuesPerFrame + 1) words.
void ConvertFrames(const uint8* frames, int32 count, int32 frameLen, uint32 flags, uint32* out);

}  // namespace HMQ8662Frames
