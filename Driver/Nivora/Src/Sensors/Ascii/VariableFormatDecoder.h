// The "variable data format" of some ASCII sensors on RS-422 and USB: every
// value is a run of 7-bit groups (least significant first, bit 7 set on all
// but the last byte) and every frame ends with a flags byte; video blocks
// may come between the frames. The decoder keeps the frame length and the
// resynchronisation state; the byte operations are pure functions. The
// split runs on the reader thread under the data interface's data lock.
#pragma once

#include "Platform/XJTypes.h"

#include <atomic>
#include <functional>

class XJBinaryBuffer;

// Single-byte tests of the format (bit 7 is the most significant).
inline bool IsFlagsByte(uint8 b)
{
    return (b & 0xA0) == 0;
}
inline bool IsDataTrailerFlags(uint8 b)
{
    return (b & 0xA6) == 0;
}
inline bool IsVideoTrailerFlags(uint8 b)
{
    return (b & 0xA6) == 0x02;
}
inline bool FlagBit0(uint8 b)
{
    return (b & 0x01) != 0;
}
inline bool FlagBit4(uint8 b)
{
    return (b & 0x10) != 0;
}
inline bool FlagBit6(uint8 b)
{
    return (b & 0x40) != 0;
}
// p[0] bits 7-6 = 00, p[1] bits 7-6 = 01, p[2] bit 7 set.
inline bool IsThreeByteGroup(const uint8* p)
{
    return (p[0] & 0xC0) == 0 && (p[1] & 0xC0) == 0x40 && (p[2] & 0x80);
}

// At most this many 7-bit groups make one value; a longer run of
// continuation bytes is lost synchronisation, not a value.
constexpr int32 kVariableMaxGroups = 5;

// One value at position (advanced past its terminal byte). A run longer than
// kVariableMaxGroups stops after those groups and gives 0; a value that runs
// to end stops there. Null data: 0, position unchanged.
uint32 DecodeVariableValue(const uint8* data, int32& position, int32 end = -1);
// Text bytes (bit 7 clear) at the head; 0 below 3 when three are required.
int32 CountLeadingTextBytes(const uint8* data, int32 length, bool requireThree);
// Where binary frame data at the head of an answer buffer end (0: none).
int32 FindVariableDataEnd(const uint8* data, int32 length);
// out = "VIDEO" + the 8 bytes of timestamp + one 16-bit value per pixel value; returns length.
int32 DecodeVariableVideoBlock(XJBinaryBuffer& out, const uint8* data, int32 length, double timestamp);

class VariableFormatDecoder {
public:
    int32 FrameLen() const
    {
        const int32 length = m_FrameLen.load();
        return length < 0 ? 0 : length;
    }
    int32 CalcFrameLen(int32 valueCount, const std::function<int32(int32)>& bytesOfValue);
    bool FindFrameStart(const uint8* data, int32 end, int32& position) const;
    // Leading bytes that are whole measurement frames; videoLen: the video
    // block that follows them; overflow is OR-ed with the overflow bits seen.
    int32 SplitPacket(const uint8* data, int32 count, int32& videoLen, bool& overflow);
    void Resync() { m_Resync = true; }
    bool IsResyncing() const { return m_Resync; }

private:
    // Written by the command side or the reader (under the data lock), read
    // by conversions.
    std::atomic<int32> m_FrameLen{-1};
    bool m_Resync = false;
};
