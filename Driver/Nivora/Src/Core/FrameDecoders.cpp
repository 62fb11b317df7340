#include "Src/Core/FrameDecoders.h"

#include <climits>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FrameDecoders {

namespace {

inline uint32 ReadLE32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

// Bits 7-6 of the three bytes of a group.
inline bool IsFirstValueGroup(const uint8* p)
{
    return (p[0] & 0xC0) == 0x00 && (p[1] & 0xC0) == 0x40 && (p[2] & 0xC0) == 0x80;
}

inline bool IsFurtherValueGroup(const uint8* p)
{
    return (p[0] & 0xC0) == 0x00 && (p[1] & 0xC0) == 0x40 && (p[2] & 0xC0) == 0xC0;
}

inline bool IsSpace(uint8 c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A text frame ends in its carriage return: white space to skip before a
// number, but never the end of the frame, behind which other bytes lie.
inline bool IsSpaceInFrame(uint8 c)
{
    return c != '\r' && IsSpace(c);
}

// strtol/atoi in base 10 over at most end - p characters (end null: up to
// the first character that does not belong to the number); the value is
// held to the int32 range as strtol does with a 32-bit long.
int32 ParseDecimal(const uint8* p, const uint8* end, const uint8** stop)
{
    const uint8* const start = p;
    auto more = [&]() { return end == nullptr || p < end; };
    while (more() && (end ? IsSpace(*p) : IsSpaceInFrame(*p))) {
        ++p;
    }
    bool negative = false;
    if (more() && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const uint8* const digits = p;
    int64 value = 0;
    while (more() && *p >= '0' && *p <= '9') {
        if (value <= int64(INT32_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (p == digits) {
        *stop = start;  // no number: nothing is consumed
        return 0;
    }
    *stop = p;
    if (negative) {
        value = -value;
    }
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return int32(value);
}

}  // namespace

bool FindFrameStartPreamble(const uint8* data, int32 length, int32& position)
{
    if (!data) {
        return false;
    }
    for (; position + 3 < length; ++position) {
        if (uint32(ReadLE32(data + position) + 0x5AA80000u) < 0x40000u) {
            return true;
        }
    }
    return false;
}

bool FindFrameStart4ByteChannel(const uint8* data, int32 length, int32& position, int32 typeCode, int32 channel)
{
    int shift;
    uint8 mask;
    switch (typeCode) {
    case 15:
    case 16:
    case 18:
        shift = 4;
        mask = 7;
        break;
    case 17:
    case 27:
        shift = 3;
        mask = 15;
        break;
    default:
        return false;
    }
    if (!data) {
        return false;
    }
    for (; position + 3 < length; ++position) {
        const uint8* p = data + position;
        if ((p[0] & 0x80) && !(p[1] & 0x80) && !(p[2] & 0x80) && !(p[3] & 0x80) &&
            ((p[0] >> shift) & mask) == channel) {
            return true;
        }
    }
    return false;
}

bool FindFrameStart3Byte(const uint8* data, int32 length, int32& position, int32 typeCode, int32 valuesPerFrame)
{
    if (!data || length < 3) {
        return false;
    }
    const int32 end = length - 2;  // a group must begin before this
    // Type codes 8 and 9 send several values behind a first group whose
    // bits 5-4 are clear, with one byte more before the further groups.
    const bool wideFirst = (typeCode == 8 || typeCode == 9) && valuesPerFrame > 1;
    if (position < 0) {
        position = 0;
    }
    int32 i = position;
    for (;;) {
        for (; i < end; ++i) {
            if (IsFirstValueGroup(data + i) && (!wideFirst || (data[i + 2] & 0x30) == 0)) {
                break;
            }
        }
        if (i >= end) {
            position = end;
            return false;
        }
        position = i;
        if (valuesPerFrame <= 1) {
            return true;
        }
        int32 g = i + (wideFirst ? 4 : 3);
        int32 checked = 1;
        bool broken = false;
        for (; checked < valuesPerFrame && g < end; ++checked, g += 3) {
            if (!IsFurtherValueGroup(data + g)) {
                broken = true;
                break;
            }
        }
        if (broken) {
            i = g;  // the search goes on at the group that failed
            continue;
        }
        if (checked == valuesPerFrame) {
            return true;
        }
        return false;  // the frame at i is not complete yet
    }
}

int32 FramesAt3Byte(const uint8* data, int32 length, int32 position, int32 frameLength)
{
    if (!data || position < 0 || frameLength < 3) {
        return 0;
    }
    int32 frames = 0;
    int32 at = position;
#if defined(__SSE2__)
    // Frames of one value: sixteen groups of markers 00, 01, 10 in three loads.
    if (frameLength == 3) {
        const __m128i top = _mm_set1_epi8(char(0xC0));
        const __m128i marks0 = _mm_setr_epi8(0, 0x40, char(0x80), 0, 0x40, char(0x80), 0, 0x40, char(0x80), 0, 0x40,
                                             char(0x80), 0, 0x40, char(0x80), 0);
        const __m128i marks1 = _mm_setr_epi8(0x40, char(0x80), 0, 0x40, char(0x80), 0, 0x40, char(0x80), 0, 0x40,
                                             char(0x80), 0, 0x40, char(0x80), 0, 0x40);
        const __m128i marks2 = _mm_setr_epi8(char(0x80), 0, 0x40, char(0x80), 0, 0x40, char(0x80), 0, 0x40, char(0x80),
                                             0, 0x40, char(0x80), 0, 0x40, char(0x80));
        for (; at <= length - 48; at += 48, frames += 16) {
            const __m128i* p = reinterpret_cast<const __m128i*>(data + at);
            const __m128i m0 = _mm_cmpeq_epi8(_mm_and_si128(_mm_loadu_si128(p), top), marks0);
            const __m128i m1 = _mm_cmpeq_epi8(_mm_and_si128(_mm_loadu_si128(p + 1), top), marks1);
            const __m128i m2 = _mm_cmpeq_epi8(_mm_and_si128(_mm_loadu_si128(p + 2), top), marks2);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(m0, m1), m2)) != 0xFFFF) {
                break;
            }
        }
    }
#endif
    for (; at <= length - frameLength && IsFirstValueGroup(data + at); at += frameLength) {
        ++frames;
    }
    return frames;
}

int32 FramesAt3ByteGroups(const uint8* data, int32 length, int32 position, int32 valuesPerFrame)
{
    if (valuesPerFrame <= 1) {
        return FramesAt3Byte(data, length, position, 3);
    }
    if (!data || position < 0) {
        return 0;
    }
    const int32 frameLength = 3 * valuesPerFrame;
    int32 frames = 0;
    int32 at = position;
#if defined(__SSE2__)
    // Sixteen groups in three loads: every group's markers 00, 01, 1x, and
    // bit 6 of its third byte clear exactly on the frames' first groups.
    // The groups checked so far count in whole frames.
    {
        // Per byte of 16 groups: the marker bits looked at (bit 7 only on a
        // third byte) and their values.
        alignas(16) static const uint8 kTops[48] = {
            0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0,
            0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0,
            0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80, 0xC0, 0xC0, 0x80,
        };
        alignas(16) static const uint8 kMarks[48] = {
            0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00,
            0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40,
            0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80, 0x00, 0x40, 0x80,
        };
        const __m128i* tops = reinterpret_cast<const __m128i*>(kTops);
        const __m128i* marks = reinterpret_cast<const __m128i*>(kMarks);
        // Bit 6 of every group's third byte, in the 48 bits of a chunk.
        constexpr uint64 kThirdBytes = 0x924924924924ull;
        int32 phase = 0;  // the group of its frame the chunk begins with
        int32 groups = 0;
        for (; at <= length - 48; at += 48, groups += 16) {
            const __m128i* p = reinterpret_cast<const __m128i*>(data + at);
            const __m128i u0 = _mm_loadu_si128(p);
            const __m128i u1 = _mm_loadu_si128(p + 1);
            const __m128i u2 = _mm_loadu_si128(p + 2);
            const __m128i ok0 = _mm_cmpeq_epi8(_mm_and_si128(u0, _mm_load_si128(tops)), _mm_load_si128(marks));
            const __m128i ok1 = _mm_cmpeq_epi8(_mm_and_si128(u1, _mm_load_si128(tops + 1)), _mm_load_si128(marks + 1));
            const __m128i ok2 = _mm_cmpeq_epi8(_mm_and_si128(u2, _mm_load_si128(tops + 2)), _mm_load_si128(marks + 2));
            const __m128i ok = _mm_and_si128(_mm_and_si128(ok0, ok1), ok2);
            if (_mm_movemask_epi8(ok) != 0xFFFF) {
                break;
            }
            const uint64 bit6 = uint64(uint32(_mm_movemask_epi8(_mm_slli_epi16(u0, 1)))) |
                                (uint64(uint32(_mm_movemask_epi8(_mm_slli_epi16(u1, 1)))) << 16) |
                                (uint64(uint32(_mm_movemask_epi8(_mm_slli_epi16(u2, 1)))) << 32);
            uint64 further = kThirdBytes;
            for (int32 g = phase == 0 ? 0 : valuesPerFrame - phase; g < 16; g += valuesPerFrame) {
                further &= ~(uint64(1) << (3 * g + 2));
            }
            if ((bit6 & kThirdBytes) != further) {
                break;
            }
            phase = (phase + 16) % valuesPerFrame;
        }
        frames = groups / valuesPerFrame;
        at = position + frames * frameLength;
    }
#endif
    for (; at <= length - frameLength && IsFirstValueGroup(data + at); at += frameLength) {
        int32 g = 1;
        while (g < valuesPerFrame && IsFurtherValueGroup(data + at + 3 * g)) {
            ++g;
        }
        if (g < valuesPerFrame) {
            break;
        }
        ++frames;
    }
    return frames;
}

bool FindFrameEndCR(const uint8* data, int32 length, int32& position, int32 frameLength)
{
    if (!data || frameLength < 1) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    for (; position + frameLength - 1 < length; ++position) {
        if (data[position + frameLength - 1] == 13) {
            return true;
        }
    }
    return false;
}

bool FindFrameStartWordSeqHigh(const uint8* data, int32 length, int32& position, int32 frameLength)
{
    if (!data) {
        return false;
    }
    const int32 words = frameLength / 2;
    for (; position + frameLength <= length; position += 2) {
        int32 k = 0;
        while (k < words && (data[position + 2 * k + 1] & 7) == k % 7) {
            ++k;
        }
        if (k >= words) {
            return true;
        }
    }
    return false;
}

bool FindFrameStartWordSeqLow(const uint8* data, int32 length, int32& position, int32 frameLength)
{
    if (!data) {
        return false;
    }
    const int32 words = frameLength / 2;
    for (; position + frameLength <= length; position += 8) {
        int32 k = 0;
        while (k < words && (data[position + 2 * k] & 7) == k % 7) {
            ++k;
        }
        if (k >= words) {
            return true;
        }
    }
    return false;
}

namespace {

int32 AssembleBytes(const uint8* data, int32& position, int32 fieldLength, int byteOfWord)
{
    if (!data) {
        return 0;
    }
    uint32 value = 0;
    // Bytes past the fourth fall outside 32 bits.
    const int32 words = fieldLength / 2;
    for (int32 k = 0; k < words && k < 4; ++k) {
        value |= uint32(data[position + 2 * k + byteOfWord]) << (8 * k);
    }
    position += fieldLength;
    return int32(value);
}

}  // namespace

int32 AssembleLowBytes(const uint8* data, int32& position, int32 fieldLength)
{
    return AssembleBytes(data, position, fieldLength, 0);
}

int32 AssembleHighBytes(const uint8* data, int32& position, int32 fieldLength)
{
    return AssembleBytes(data, position, fieldLength, 1);
}

int32 ReadUInt16In32(const uint8* data, int32& position)
{
    if (!data) {
        return 0;
    }
    const uint8* p = data + position;
    position += 4;
    return int32(uint32(p[0]) | (uint32(p[1]) << 8));
}

float ReadFloatValue(const uint8* data, int32& position)
{
    if (!data) {
        return 0.0f;
    }
    const uint32 bits = ReadLE32(data + position);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    position += 4;
    return value;
}

int32 ParseAsciiInt(const uint8* text, int32& position)
{
    if (!text) {
        return 0;
    }
    const uint8* stop = nullptr;
    const int32 value = ParseDecimal(text + position, nullptr, &stop);
    position = int32(stop - text);
    if (text[position] == ',' || text[position] == '\t') {
        ++position;
    }
    return value;
}

int32 ParseFixedWidthInt(const uint8* text, int32& position, int32 width)
{
    if (!text) {
        return 0;
    }
    if (width < 0) {
        width = 0;
    }
    const uint8* stop = nullptr;
    // Like atoi on a copy of width characters: a NUL inside ends the text.
    const uint8* begin = text + position;
    const void* nul = std::memchr(begin, 0, size_t(width));
    const uint8* end = nul ? static_cast<const uint8*>(nul) : begin + width;
    const int32 value = ParseDecimal(begin, end, &stop);
    position += width;
    return value;
}

}  // namespace FrameDecoders
