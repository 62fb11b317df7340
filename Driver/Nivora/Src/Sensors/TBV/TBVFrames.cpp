#include "Src/Sensors/TBV/TBVFrames.h"

#include "Base/XJErrorCodes.h"

#include <cstring>

namespace TBVFrames {

namespace {

const char kTag[] = "TBV4";
const char kTag2[] = "HeEO";

const char* const kErrorTexts[] = {nullptr,
                                   "Error destination",
                                   "Error source",
                                   "Error length",
                                   "Too much data received",
                                   nullptr,
                                   "Flash access error",
                                   "Error erase flash",
                                   "Error flash sector",
                                   "Error Video",
                                   "Error on writing to the RAM",
                                   "Incorrect data transmitted, see 'Valid values'",
                                   "Incorrect measurement program number",
                                   "Error light reference tuning"};

}  // namespace

void BuildCommandFrame(XJBinaryBuffer& out, uint8 lowByte, uint8 highByte, int32 count, const int32* words)
{
    if (count < 0) {
        count = 0;
    }
    const int32 size = kCommandHeaderBytes + 4 * count;
    out = XJBinaryBuffer('\0', size);
    uint8* p = reinterpret_cast<uint8*>(out.GetBuffer(size));
    std::memcpy(p, "+++\r", 4);
    std::memcpy(p + 4, highByte ? kTag2 : kTag, 4);
    p[8] = lowByte;
    p[9] = highByte ? highByte : 0x20;
    p[10] = uint8(count);
    p[11] = 0;
    if (words) {
        for (int32 i = 0; i < count; ++i) {
            PutWord(p + kCommandHeaderBytes + 4 * i, words[i]);
        }
    }
}

int32 WordAt(const uint8* bytes)
{
    return int32(uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24);
}

void PutWord(uint8* bytes, int32 value)
{
    const uint32 v = uint32(value);
    bytes[0] = uint8(v);
    bytes[1] = uint8(v >> 8);
    bytes[2] = uint8(v >> 16);
    bytes[3] = uint8(v >> 24);
}

bool IsAnswerTag(const uint8* bytes)
{
    return std::memcmp(bytes, kTag, 4) == 0 || std::memcmp(bytes, kTag2, 4) == 0;
}

int32 AnswerReadLength(uint8 lengthByte)
{
    const int32 announced = 4 * int32(lengthByte);
    return announced < kHeaderBytes ? kHeaderBytes : announced;
}

const char* SensorErrorText(int32 number)
{
    const int32 count = int32(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
    return number >= 0 && number < count ? kErrorTexts[number] : nullptr;
}

AnswerCheck CheckAnswer(const uint8* answer, int32 length, uint8 lowByte)
{
    AnswerCheck r;
    // A length byte below 2 cannot even cover the header.
    if (!answer || length < kHeaderBytes || answer[6] < 2 || length < 4 * int32(answer[6])) {
        r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        return r;
    }
    r.wordCount = int32(answer[6]) - 2;
    if (!IsAnswerTag(answer)) {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer does not start with 'TBV4' or similar";
        return r;
    }
    if (!(answer[5] & 0x80)) {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer bit not set";
        return r;
    }
    if (answer[5] & 0x40) {
        // The error number is byte 8: an answer that ends before it says nothing.
        if (r.wordCount < 1) {
            r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            return r;
        }
        r.errorNumber = answer[8];
        r.errorText = SensorErrorText(r.errorNumber);
        r.code = ERR_SENSOR_ANSWER_ERROR;
        return r;
    }
    if (answer[4] != lowByte) {
        r.code = ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
        return r;
    }
    return r;
}

}  // namespace TBVFrames
