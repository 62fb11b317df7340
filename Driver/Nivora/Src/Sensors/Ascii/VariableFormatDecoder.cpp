#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include "Base/XJString.h"

#include <cstring>

uint32 DecodeVariableValue(const uint8* data, int32& position, int32 end)
{
    if (!data) {
        return 0;
    }
    uint32 value = 0;
    int32 p = position;
    for (int32 group = 0; group < kVariableMaxGroups; ++group) {
        if (end >= 0 && p >= end) {
            position = p;
            return value;
        }
        const uint8 b = data[p++];
        value |= uint32(b & 0x7F) << (7 * group);
        if ((b & 0x80) == 0) {
            position = p;
            return value;
        }
    }
    // More continuation bytes than a value has: the stream is out of step.
    position = p;
    return 0;
}

int32 CountLeadingTextBytes(const uint8* data, int32 length, bool requireThree)
{
    if (!data || length <= 0) {
        return 0;
    }
    int32 n = 0;
    while (n < length && (data[n] & 0x80) == 0) {
        ++n;
    }
    return requireThree && n < 3 ? 0 : n;
}

int32 FindVariableDataEnd(const uint8* data, int32 length)
{
    if (!data || length <= 0) {
        return 0;
    }
    int32 p = -1;
    for (int32 i = length - 1; i >= 0; --i) {
        if (data[i] & 0x80) {
            p = i;
            break;
        }
    }
    if (p >= 2 && IsThreeByteGroup(data + p - 2)) {
        return p + 1;
    }
    if (p == -1) {
        if (length >= 2 && (data[0] & 0x80) == 0 && (data[1] & 0xE0) == 0 && FlagBit4(data[1])) {
            return 2;
        }
        if ((data[0] & 0xE0) == 0 && FlagBit4(data[0])) {
            return 1;
        }
        return 0;
    }
    if (p + 2 >= length - 1) {
        return 0;
    }
    return (data[p + 2] & 0xE0) == 0 ? p + 3 : 0;
}

int32 DecodeVariableVideoBlock(XJBinaryBuffer& out, const uint8* data, int32 length, double timestamp)
{
    out.Assign("VIDEO", 5);
    out.Append(reinterpret_cast<const char*>(&timestamp), int(sizeof timestamp));
    int32 i = 0;
    while (data && i < length - 1) {
        if (data[i] & 0xA0) {
            const uint32 v = DecodeVariableValue(data, i, length);
            const char word[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
            out.Append(word, 2);
        } else {
            ++i;
        }
    }
    return length;
}

int32 VariableFormatDecoder::CalcFrameLen(int32 valueCount, const std::function<int32(int32)>& bytesOfValue)
{
    // Stored once: a conversion on another thread must never see the
    // length of a part of the frame.
    int32 length = 1;
    for (int32 i = 0; i < valueCount; ++i) {
        length += bytesOfValue ? bytesOfValue(i) : 3;
    }
    m_FrameLen.store(length);
    return FrameLen();
}

bool VariableFormatDecoder::FindFrameStart(const uint8* data, int32 end, int32& position) const
{
    if (!data) {
        return false;
    }
    const int32 start = position;
    if (start >= end - 1) {
        return false;
    }
    int32 lastEnd = -1;
    int32 i = start;
    while (i < end - 1) {
        if ((data[i] & 0x80) == 0 && (data[i + 1] & 0xE6) == 0) {
            i += 2;
            position = i;
            if (i - FrameLen() >= start) {
                position = i - FrameLen();
                return true;
            }
            lastEnd = i;
        } else {
            ++i;
            position = i;
        }
    }
    if (lastEnd != -1) {
        position = lastEnd;
    }
    return false;
}

int32 VariableFormatDecoder::SplitPacket(const uint8* data, int32 count, int32& videoLen, bool& overflow)
{
    videoLen = 0;
    if (!data) {
        return 0;
    }
    int32 result = 0;
    int32 videoEnd = -1;
    int32 i = 0;
    while (i < count - 1) {
        if (data[i] & 0x80) {
            ++i;
            continue;
        }
        const uint8 f = data[i + 1];
        if (f & 0xE0) {
            i += 2;
            continue;
        }
        if (!m_Resync) {
            overflow = overflow || FlagBit0(f);
        } else if (FlagBit4(f)) {
            m_Resync = false;
        }
        const int32 e = i + 2;
        if (IsVideoTrailerFlags(f)) {
            if (FlagBit4(f)) {
                videoLen = e - result;
                return result;
            }
            videoEnd = e;
        } else {
            if (videoEnd != -1) {
                videoLen = videoEnd - result;
                return result;
            }
            result = e;
        }
        i = e + 1;
    }
    return result;
}
