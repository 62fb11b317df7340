// Frame searches and value decoders over received bytes, as the sensor
// core runs them on its ring buffer, and the dollar controllers' codecs
// (value groups, hexadecimal lists, the QNV word link and its frames).
// The first byte picks the values per frame and the type code; a text
// frame ends in its carriage return.
#include "Core/FrameDecoders.h"
#include "Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Sensors/Dollar/QNV/QNV89x4Frames.h"
#include "Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace FrameDecoders;

namespace {

double Now()
{
    return 0.0;
}

// The capacitive and eddy-current controllers' 4-byte value groups of
// channels 0 .. count-1, and their answers' hexadecimal lists.
void ControllerCodecs(const uint8* p, int32 length, uint8 first)
{
    static const int32 kTypes[] = {15, 16, 17, 18, 27};
    const int32 typeCode = kTypes[(first >> 4) % 5];
    int32 channels[ControllerFrames::kMaxChannels];
    const int32 count = std::max(1, std::min(int32(first & 0x0F), ControllerFrames::kMaxChannels));
    for (int32 c = 0; c < count; ++c) {
        channels[c] = c;
    }
    int32 position = 0;
    while (position < length && ControllerFrames::FindFrame(p, length, position, typeCode, channels, count)) {
        ControllerFrames::FramesAt(p, length, position, count * ControllerFrames::kGroupBytes, typeCode, channels,
                                   count);
        int32 at = position;
        for (int32 c = 0; c < count && at + ControllerFrames::kGroupBytes <= length; ++c) {
            ControllerFrames::IsValueGroup(p + at, typeCode, c);
            ControllerFrames::DecodeGroup(p, at, typeCode);
        }
        position += 1;
    }
    const std::string text(reinterpret_cast<const char*>(p), size_t(length));
    const char* cursor = text.c_str();
    while (*cursor) {
        double value = 0.0;
        if (!ControllerFrames::ParseSignedHexNumber(cursor, value)) {
            ControllerFrames::TakeListText(cursor);
            if (*cursor) {
                ++cursor;
            }
        }
    }
}

// The QNV controllers: the USB word link decoded in two reads (an odd
// byte carried over), binary word frames, text frames and their fields.
void QnvCodecs(const uint8* p, int32 length, uint8 first)
{
    QNV89x4Frames::UsbDecoder state;
    const int32 split = std::min(length, length / 2 + int32(first & 1));
    // Exactly what the decoder may write, so that a sanitizer sees more.
    std::vector<uint8> out(
        size_t(QNV89x4Frames::MaxDecodedBytes(split) + QNV89x4Frames::MaxDecodedBytes(length - split)));
    const int32 written = QNV89x4Frames::DecodeUsbWords(state, p, split, out.data(), &Now);
    QNV89x4Frames::DecodeUsbWords(state, p + split, length - split, out.data() + written, &Now);

    const int32 vpf = 1 + int32(first & 0x0F) % QNV89x4Frames::kMaxWordValues;
    const int32 frameBytes = 2 + 2 * vpf;
    double mul[QNV89x4Frames::kMaxWordValues];
    double div[QNV89x4Frames::kMaxWordValues];
    std::fill(mul, mul + vpf, 2.5);
    std::fill(div, div + vpf, 65535.0);
    int32 position = 0;
    while (position < length && QNVFrames::FindBinaryFrameStart(p, length, position)) {
        const int32 frames = QNVFrames::BinaryFramesAt(p, length, position, frameBytes);
        std::vector<int32> raw(size_t(frames * vpf));
        std::vector<double> scaled(size_t(frames * vpf));
        QNV89x4Frames::ConvertWordFrames(p + position, frames, frameBytes, vpf, mul, div, raw.data(), scaled.data());
        position += frames > 0 ? frames * frameBytes : 1;
    }
    position = 0;
    bool binaryStart = false;
    while (position < length && QNVFrames::FindAsciiFrameStart(p, length, frameBytes, position, binaryStart)) {
        if (!binaryStart) {
            for (int32 at = position; at + 6 <= position + frameBytes && at + 6 <= length;) {
                QNV89x4Frames::ReadTextField(p, at);
            }
        }
        position += 1;
    }
}

}  // namespace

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
    ControllerCodecs(p, length, data[0]);
    QnvCodecs(p, length, data[0]);
    return 0;
}
