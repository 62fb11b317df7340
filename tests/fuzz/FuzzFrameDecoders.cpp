// Frame searches and value decoders over received bytes, as the sensor
// core runs them on its ring buffer. The first byte picks the values per
// frame and the type code; a text frame ends in its carriage return.
#include "Core/FrameDecoders.h"

#include <cstdint>
#include <vector>

using namespace FrameDecoders;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int32 values = int32(data[0] & 0x0F);
    const int32 typeCode = int32(data[0] >> 4) + 8;
    // Exactly the bytes, so that a sanitizer sees a read past them.
    const std::vector<uint8> bytes(data + 1, data + size);
    const uint8* p = bytes.data();
    const int32 length = int32(bytes.size());

    int32 position = 0;
    while (position < length && FindFrameStartPreamble(p, length, position)) {
        position += 1;
    }
    position = 0;
    while (position < length && FindFrameStart3Byte(p, length, position, typeCode, values)) {
        int32 at = position;
        for (int32 v = 0; v < values && at + 3 <= length; ++v) {
            Decode3ByteValue(p, at);
        }
        position += 1;
    }
    position = 0;
    while (position < length && FindFrameStart4ByteChannel(p, length, position, typeCode, 1)) {
        int32 at = position;
        if (at + 4 <= length) {
            Decode4ByteValue(p, at, typeCode);
        }
        position += 1;
    }
    position = 0;
    while (position < length && FindFrameStart3Byte(p, length, position, typeCode, values)) {
        FramesAt3ByteGroups(p, length, position, values);
        FramesAt3Byte(p, length, position, 3 * (values > 0 ? values : 1));
        position += 1;
    }
    // 16-bit word frames of values + 1 words, the sequence in either byte.
    const int32 wordFrame = 2 * (values + 1);
    position = 0;
    while (position < length && FindFrameStartWordSeqHigh(p, length, position, wordFrame)) {
        position += 1;
    }
    position = 0;
    while (position < length && FindFrameStartWordSeqLow(p, length, position, wordFrame)) {
        position += 1;
    }
    // Fixed-size binary fields, as many as the bytes hold.
    for (int32 at = 0; at + 4 <= length;) {
        ReadUInt16In32(p, at);
        if (at + 4 <= length) {
            ReadFloatValue(p, at);
        }
    }
    // Text frames: the bytes with a closing carriage return, cut at every
    // carriage return; values numbers are read from each frame, more than
    // it may hold.
    std::vector<uint8> text(bytes);
    text.push_back('\r');
    int32 start = 0;
    const int32 textLength = int32(text.size());
    while (start < textLength) {
        int32 end = start;
        if (!FindFrameEndCR(text.data(), textLength, end, 1)) {
            break;
        }
        int32 at = 0;
        for (int32 v = 0; v < values; ++v) {
            ParseAsciiInt(text.data() + start, at);
        }
        // Fields of a fixed width inside the frame (its CR included).
        const int32 width = values > 0 ? values : 1;
        for (int32 w = 0; w + width <= end - start + 1; w += width) {
            int32 field = w;
            ParseFixedWidthInt(text.data() + start, field, width);
        }
        start = end + 1;
    }
    return 0;
}
