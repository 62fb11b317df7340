// Frame-start searches and raw value decoders shared by the sensor classes'
// CheckFrameStart and ExtractRawValue. Pure functions: each reads the bytes
// from position on and advances position.
//
// Searches answer true with position at the frame start found, or false
// with position where the search stopped. Decoders advance position by the
// bytes they consume; a null data pointer gives 0 and leaves position.
#pragma once

#include "Platform/XJTypes.h"

namespace FrameDecoders {

// Little-endian word A5580000h..A55BFFFFh: the preamble the QJ8669 card
// puts before every frame.
bool FindFrameStartPreamble(const uint8* data, int32 length, int32& position);

// 4-byte channel group (bit 7 set in byte 0 only) of the given channel;
// type codes 15, 16, 18 keep it in bits 4-6, 17 and 27 in bits 3-6.
bool FindFrameStart4ByteChannel(const uint8* data, int32 length, int32& position, int32 typeCode, int32 channel);

// A first-value 3-byte group (markers 00, 01, 10) followed by
// valuesPerFrame - 1 further-value groups (00, 01, 11). False with the
// position at the candidate when the bytes end inside it.
bool FindFrameStart3Byte(const uint8* data, int32 length, int32& position, int32 typeCode, int32 valuesPerFrame);

// How many frames of frameLength, one behind the other from position on,
// begin with a first-value group (FindFrameStart3Byte of one value finds
// each right there).
int32 FramesAt3Byte(const uint8* data, int32 length, int32 position, int32 frameLength);
// The same for frames of valuesPerFrame groups, a first-value group and
// further-value ones, as FindFrameStart3Byte finds them (not for the wide
// first group of type codes 8 and 9).
int32 FramesAt3ByteGroups(const uint8* data, int32 length, int32 position, int32 valuesPerFrame);

// A text frame of frameLength bytes whose last byte is a carriage return.
bool FindFrameEndCR(const uint8* data, int32 length, int32& position, int32 frameLength);

// 16-bit words whose 3-bit sequence field counts 0..6, 0.. from the frame's
// first word; the field sits in the word's high byte / low byte.
bool FindFrameStartWordSeqHigh(const uint8* data, int32 length, int32& position, int32 frameLength);
bool FindFrameStartWordSeqLow(const uint8* data, int32 length, int32& position, int32 frameLength);

// 24-bit value of a 4-byte channel group; signed (bit 3 of byte 0) for
// type codes 15, 16 and 18. +4. Inline, as the ones below: called once
// per value of every frame.
inline int32 Decode4ByteValue(const uint8* data, int32& position, int32 typeCode)
{
    if (!data) {
        return 0;
    }
    const uint8* p = data + position;
    int32 value = (int32(p[0] & 7) << 21) | (int32(p[1] & 0x7F) << 14) | (int32(p[2] & 0x7F) << 7) | int32(p[3] & 0x7F);
    if ((p[0] & 0x08) && (typeCode == 15 || typeCode == 16 || typeCode == 18)) {
        value -= 1 << 24;
    }
    position += 4;
    return value;
}
// The little-endian 32-bit word at p.
inline int32 Word32LE(const uint8* p)
{
    return int32(uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24));
}
// The big-endian 16-bit word at p.
inline int32 Word16BE(const uint8* p)
{
    return int32(p[0]) * 256 + int32(p[1]);
}
// 18-bit value of a 3-byte group, lowest 6 bits first. +3.
inline int32 Decode3ByteValue(const uint8* data, int32& position)
{
    if (!data) {
        return 0;
    }
    const uint8* p = data + position;
    position += 3;
    return int32(p[0] & 0x3F) | (int32(p[1] & 0x3F) << 6) | (int32(p[2] & 0x3F) << 12);
}
// The low (high) bytes of fieldLength / 2 little-endian words, lowest
// first, in 32 bits. + fieldLength.
int32 AssembleLowBytes(const uint8* data, int32& position, int32 fieldLength);
int32 AssembleHighBytes(const uint8* data, int32& position, int32 fieldLength);
// Unsigned 16-bit little-endian value in a 32-bit slot. +4.
int32 ReadUInt16In32(const uint8* data, int32& position);
// 32-bit little-endian float. +4.
float ReadFloatValue(const uint8* data, int32& position);

// Signed decimal (leading white space allowed, as strtol); position moves
// past the number and one following "," or tab. The text must end in a
// carriage return (a text frame's), which is never skipped: a frame with
// fewer numbers than asked for gives 0 for the rest and reads nothing behind it.
int32 ParseAsciiInt(const uint8* text, int32& position);
// The next width characters read as by atoi (0 when no digits). + width.
int32 ParseFixedWidthInt(const uint8* text, int32& position, int32 width);

}  // namespace FrameDecoders
