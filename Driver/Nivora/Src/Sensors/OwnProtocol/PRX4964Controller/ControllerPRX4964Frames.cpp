#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964Frames.h"

#include <cstring>

namespace PRX4964Frames {

std::string BuildCommandFrame(const char* keyword, bool withParameter, uint8 parameter)
{
    std::string frame(size_t(kFrameBytes), '\0');
    if (keyword) {
        for (size_t i = 0; i < 5 && keyword[i]; ++i) {
            frame[1 + i] = keyword[i];
        }
    }
    if (withParameter) {
        frame[size_t(kDataOffset)] = char(parameter);
    }
    return frame;
}

int32 AnswerLengthOf(const char* keyword)
{
    return keyword && keyword[0] == 'S' ? 2 : kFrameBytes;
}

AnswerVerdict CheckAnswer(const uint8* answer, int32 length, int32 expected, const char* keyword)
{
    if (length < expected) {
        return AnswerVerdict::TooShort;
    }
    if (expected <= 2) {
        return AnswerVerdict::Valid;
    }
    if (length < 5 || !answer) {
        return AnswerVerdict::TooShort;
    }
    if (std::memcmp(answer + 1, "_CER", 4) == 0) {
        return AnswerVerdict::ControllerError;
    }
    const size_t keywordLength = keyword ? std::strlen(keyword) : 0;
    if (keywordLength < 4 || std::memcmp(answer + 2, keyword + 1, 3) != 0) {
        return AnswerVerdict::EchoMismatch;
    }
    return AnswerVerdict::Valid;
}

bool IsMeasurementAnswer(const uint8* answer, int32 length)
{
    return answer && length == kFrameBytes && std::memcmp(answer + 1, "_CER", 4) != 0 &&
           std::memcmp(answer + 2, "VAA", 3) == 0;
}

void MarkMeasurementFrame(uint8* answer)
{
    static const uint8 kHeader[kMeasureHeaderBytes] = {kMeasureStart0, kMeasureStart1, 'G', 'V', 'A', 'A'};
    std::memcpy(answer, kHeader, sizeof kHeader);
}

bool FindMeasurementStart(const uint8* data, int32 count, int32& position)
{
    if (!data || count <= 0) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    while (position + 1 < count) {
        if (data[position] == kMeasureStart0 && data[position + 1] == kMeasureStart1) {
            return true;
        }
        ++position;
    }
    // The last byte may still open a frame.
    return false;
}

double ReadSingleLE(const uint8* data)
{
    const uint32 bits = uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return double(value);
}

uint16 ReadUInt16LE(const uint8* data)
{
    return uint16(data[0] | data[1] << 8);
}

void WriteSingleLE(float value, uint8* out)
{
    uint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        out[i] = uint8(bits >> (8 * i));
    }
}

}  // namespace PRX4964Frames
