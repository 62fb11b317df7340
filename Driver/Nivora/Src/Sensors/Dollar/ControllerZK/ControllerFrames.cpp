/*
 * Converts value groups, register values and coefficients between their wire forms and plain
 * numbers, keeping no state between calls. ChannelField turns a type code into the place of the
 * channel bits, and IsGroupOf tests one group with it; the frame functions build on this pair. On
 * a stream, FindFrame moves position to a whole frame, FramesAt counts the unbroken run from
 * there, and DecodeGroup takes the values out group by group. The text functions either advance
 * the caller's cursor or return a new string.
 */
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"

#include "Base/DriverUtil.h"
#include "Src/Core/FrameDecoders.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ControllerFrames {

namespace {

// Where a type code keeps the channel index in byte 0; false for codes
// without value groups.
bool ChannelField(int32 typeCode, int& shift, uint8& mask)
{
    // The first set of codes spends bit 3 on the sign, which leaves three channel bits (0 to 7);
    // the second has four (0 to 15).
    switch (typeCode) {
    case 15:
    case 16:
    case 18:
        shift = 4;
        mask = 7;
        return true;
    case 17:
    case 27:
        shift = 3;
        mask = 15;
        return true;
    default:
        return false;
    }
}

// A value group of the channel: its first byte alone has bit 7 set.
inline bool IsGroupOf(const uint8* group, int shift, uint8 mask, int32 channel)
{
    // ORing the three later bytes tests their bit 7 in one go. A channel outside the mask,
    // negative ones included, can never match.
    return (group[0] & 0x80) && !((group[1] | group[2] | group[3]) & 0x80) && ((group[0] >> shift) & mask) == channel;
}

}  // namespace

bool IsValueGroup(const uint8* group, int32 typeCode, int32 channel)
{
    int shift = 0;
    uint8 mask = 0;
    if (!group || !ChannelField(typeCode, shift, mask)) {
        return false;
    }
    return IsGroupOf(group, shift, mask, channel);
}

bool FindFrame(const uint8* data, int32 length, int32& position, int32 typeCode, const int32* channels, int32 count)
{
    if (!data || !channels || count < 1) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    // Looked up once: every frame of a stream passes here.
    int shift = 0;
    uint8 mask = 0;
    if (!ChannelField(typeCode, shift, mask)) {
        return false;
    }
    for (;;) {
        if (!FrameDecoders::FindFrameStart4ByteChannel(data, length, position, typeCode, channels[0])) {
            return false;
        }
        // Three channels need 12 bytes: with length 20, a candidate at 8 still fits and one at 9
        // does not.
        if (position > length - kGroupBytes * count) {
            // The frame may still come whole: the candidate stays.
            return false;
        }
        const uint8* frame = data + position;
        int32 j = 1;
        while (j < count && IsGroupOf(frame + kGroupBytes * j, shift, mask, channels[j])) {
            ++j;
        }
        if (j == count) {
            return true;
        }
        // A later group did not match, so the search resumes one byte on; without this step it
        // would find the same candidate for ever.
        ++position;
    }
}

// frameBytes may be larger than the groups need; the bytes behind the groups are stepped over
// unchecked. The count ends at the first frame that fails or is cut off by length, and unusable
// arguments give 0.
int32 FramesAt(const uint8* data, int32 length, int32 position, int32 frameBytes, int32 typeCode, const int32* channels,
               int32 count)
{
    int shift = 0;
    uint8 mask = 0;
    if (!data || !channels || count < 1 || position < 0 || frameBytes < kGroupBytes * count ||
        !ChannelField(typeCode, shift, mask)) {
        return 0;
    }
    int32 frames = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Four groups at a time: bit 7 of byte 0 alone set and the channel
    // field equal, as one masked comparison of each 32-bit group.
    if (count <= kMaxChannels) {
        alignas(16) uint32 expected[kMaxChannels + 3] = {};
        alignas(16) uint32 checked[kMaxChannels + 3] = {};
        for (int32 j = 0; j < count; ++j) {
            if (channels[j] < 0 || channels[j] > mask) {
                return 0;  // no group names it
            }
            // Byte 0 is the low byte of the little-endian word. For type code 15 and channel 2,
            // expected is 0xA0 and checked is 0x808080F0, so the sign and value bits drop out of
            // the comparison.
            expected[j] = 0x80u | (uint32(channels[j]) << shift);
            checked[j] = 0x80808080u | (uint32(mask) << shift);
        }
        // With six channels whole is 4: one 16-byte load covers groups 0 to 3, and the single test
        // below takes 4 and 5, so no load reads past the frame's groups.
        const int32 whole = count / 4 * 4;
        for (int32 at = position; at <= length - frameBytes; at += frameBytes, ++frames) {
            const uint8* frame = data + at;
            for (int32 j = 0; j < whole; j += 4) {
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + kGroupBytes * j));
                const __m128i want = _mm_load_si128(reinterpret_cast<const __m128i*>(expected + j));
                const __m128i bits = _mm_and_si128(u, _mm_load_si128(reinterpret_cast<const __m128i*>(checked + j)));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(bits, want)) != 0xFFFF) {
                    return frames;
                }
            }
            for (int32 j = whole; j < count; ++j) {
                if (!IsGroupOf(frame + kGroupBytes * j, shift, mask, channels[j])) {
                    return frames;
                }
            }
        }
        return frames;
    }
#endif
    for (int32 at = position; at <= length - frameBytes; at += frameBytes, ++frames) {
        const uint8* frame = data + at;
        for (int32 j = 0; j < count; ++j) {
            if (!IsGroupOf(frame + kGroupBytes * j, shift, mask, channels[j])) {
                return frames;
            }
        }
    }
    return frames;
}

int32 DecodeGroup(const uint8* data, int32& position, int32 typeCode)
{
    return FrameDecoders::Decode4ByteValue(data, position, typeCode);
}

void EncodeGroup(uint8* group, int32 typeCode, int32 channel, int32 value)
{
    int shift = 0;
    uint8 mask = 0;
    ChannelField(typeCode, shift, mask);
    const bool signedGroup = shift == 4;
    uint32 bits = uint32(value) & 0xFFFFFFu;
    uint8 sign = 0;
    if (signedGroup && value < 0) {
        // Adding 2^24 gives the 24-bit two's complement: -1 for type code 15, channel 2 goes out
        // as AF 7F 7F 7F.
        bits = uint32(value + 16777216) & 0xFFFFFFu;
        sign = 0x08;
    }
    // The 24 bits are split 3, 7, 7, 7: 1000 for type code 17, channel 3 gives 98 00 07 68.
    group[0] = uint8(0x80 | ((uint32(channel) & mask) << shift) | sign | ((bits >> 21) & 0x07));
    group[1] = uint8((bits >> 14) & 0x7F);
    group[2] = uint8((bits >> 7) & 0x7F);
    group[3] = uint8(bits & 0x7F);
}

bool ParseSignedHexNumber(const char*& cursor, double& value)
{
    if (!cursor) {
        return false;
    }
    const char* p = cursor;
    SkipWhitespace(p);
    // The minus sign alone selects the signed reading: "-10" gives -16, while "FFFFFFFF" gives
    // 4294967295.
    if (*p == '-') {
        int32 v = 0;
        if (!ParseHexInt(p, v)) {
            return false;
        }
        value = double(v);
    } else {
        uint32 v = 0;
        if (!ParseHexUInt(p, v)) {
            return false;
        }
        value = double(v);
    }
    cursor = p;
    return true;
}

XJStringA TakeListText(const char*& cursor)
{
    if (!cursor) {
        return XJStringA();
    }
    // The caller must step over the ";" itself, or the next call returns an empty text. Without a
    // ";" the cursor ends on the terminating zero.
    const char* end = std::strchr(cursor, ';');
    const int32 length = end ? int32(end - cursor) : int32(std::strlen(cursor));
    XJStringA text(cursor, length);
    cursor += length;
    return text;
}

XJStringA SingleBitsText(double value)
{
    const float single = float(value);
    uint32 bits = 0;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules: 1.0 gives
    // 3F800000.
    std::memcpy(&bits, &single, sizeof bits);
    return XJStringA::FormatS("%08X", unsigned(bits));
}

double SingleFromBits(uint32 bits)
{
    float single = 0.0f;
    std::memcpy(&single, &bits, sizeof single);
    return double(single);
}

XJStringA CoefficientHex(double value)
{
    // The fraction is dropped, not rounded: 10.9 gives 00000A and -2.5 gives FFFFFFFE.
    const int32 whole = int32(std::trunc(value));
    return XJStringA::FormatS("%06X", unsigned(uint32(whole)));
}

}  // namespace ControllerFrames
