/*
 * Translates between packet bytes, output flags and ring-buffer words, without any state of its
 * own. A caller reads the header, turns its frame length into flags with OutputOfFrameLen and
 * passes matching length and flags to ConvertFrames. Fields are put together byte by byte, low
 * byte first, so neither alignment nor the host's byte order matters.
 */
#include "Src/Sensors/Ascii/HMQ8662/HMQ8662Frames.h"

namespace HMQ8662Frames {

namespace {

uint32 HmqU32(const uint8* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}
uint32 HmqU16(const uint8* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8;
}

}  // namespace

Header ReadHeader(const uint8* data)
{
    Header h;
    h.magic = HmqU32(data);
    h.frameLen = int32(HmqU16(data + 16));
    h.frames = int32(HmqU16(data + 18));
    h.counter = HmqU32(data + 20);
    return h;
}

bool OutputOfFrameLen(int32 frameLen, uint32& flags)
{
    if (frameLen < 8) {
        return false;
    }
    // Length 24 leaves 20 after the first 4 bytes, and 20 % 8 is 4, so there is a time stamp; the
    // remaining 16 bytes are two measurements, which gives flags 0x43.
    const int32 t = (frameLen - 4) % 8 == 4 ? 1 : 0;
    const int32 rest = frameLen - 4 - 4 * t;
    if (rest % 8 != 0 || rest / 8 > kMeasurements) {
        return false;
    }
    const int32 m = rest / 8;
    flags = ((1u << m) - 1u) | (t ? kTimestampBit : 0u);
    return true;
}

int32 MeasurementCount(uint32 flags)
{
    int32 m = 0;
    for (int32 k = 0; k < kMeasurements; ++k) {
        m += (flags >> k) & 1u;
    }
    return m;
}

int32 FrameLenOfOutput(uint32 flags)
{
    return 4 + ((flags & kTimestampBit) ? 4 : 0) + 8 * MeasurementCount(flags);
}

int32 ValuesPerFrame(uint32 flags)
{
    return ((flags & kTimestampBit) ? 1 : 0) + 3 * MeasurementCount(flags);
}

void ConvertFrames(const uint8* frames, int32 count, int32 frameLen, uint32 flags, uint32* out)
{
    const bool stamp = (flags & kTimestampBit) != 0;
    const int32 m = MeasurementCount(flags);
    for (int32 f = 0; f < count; ++f) {
        const uint8* p = frames + size_t(f) * size_t(frameLen);
        *out++ = 0xFFFFFFFFu;
        // The first 4 bytes of the frame are not copied; the marker word stands in their place.
        const uint8* group = p + 4;
        if (stamp) {
            *out++ = HmqU32(p + 4);
            group += 4;
        }
        for (int32 k = 0; k < m; ++k, group += 8) {
            *out++ = HmqU16(group + 2);  // state word
            *out++ = HmqU16(group);      // error word
            *out++ = HmqU32(group + 4);  // value in nm
        }
    }
}

}  // namespace HMQ8662Frames
