/*
 * Translates between named parameters and the sensor's frames of 18 big-endian words, without
 * keeping any state. BuildFrame fills a command from SP_ parameters; CheckAnswer compares an
 * answer with the command sent and must succeed before DecodeAnswer turns its words into SA_
 * parameters. The name lists describe the layout for both directions, so a name's position is its
 * word position in the frame. Version text and video blocks have their own lengths and carry
 * neither sync word nor echo.
 */
#include "Src/Sensors/OwnProtocol/TBV4868/TBV4868Frames.h"

#include "Base/DriverUtil.h"

#include <cmath>
#include <cstring>
#include <string>

namespace TBV4868Frames {

namespace {

// Fifteen names for words 3 to 17, which fills the frame to its end. The prefix SP_ or SA_ is
// added on use, since the same list serves for sending and for decoding.
const char* const kParamSet1[] = {"Power",       "PowerMode",    "Polarity",      "EvalMode",     "EvalBegin",
                                  "EvalEnd",     "TeachValue",   "ToleranceHigh", "ToleranceLow", "Averaging",
                                  "TriggerMode", "AnalogOutput", "OperationMode", "HWMode",       "VideoThrMode"};
// Eleven names for words 3 to 13; slope and offset follow as word pairs in 14 to 17. Another name
// here would collide with the slope.
const char* const kParamSet2[] = {"VideoThrFix", "VideoThrAuto", "RS232Mode",           "RS232Baudrate",
                                  "SmoothVideo", "AnalogZoom",   "InternalTriggerMode", "DarkPixel",
                                  "OutMode",     "Parameter10",  "Parameter11"};
// These names and those of kHWInfo are used only for decoding and carry their full spelling, so
// SetWords gets false for the prefix.
const char* const kMeasValues[] = {"SA_TeachValue", "SA_ToleranceValue", "SA_EdgeCount", "SA_MV-First-8",
                                   "SA_MV-Last-8",  "SA_FreePara1",      "SA_MaxValue",  "SA_MinValue",
                                   "SA_InState",    "SA_VideoMax",       "SA_DarkPixel"};
const char* const kHWInfo[] = {"SA_CCDType",   "SA_MaxPixel",  "SA_CCDRes",     "SA_PCBType",
                               "SA_SubPixel",  "SA_UsedPixel", "SA_PixelStart", "SA_PixelEnd",
                               "SA_SoftVer",   "SA_HWType",    "SA_ADCMax",     "SA_FreePara3",
                               "SA_FreePara4", "SA_FreePara5", "SA_FreePara6",  "SA_FreePara7"};

// Takes the length from the array type, so loops follow the lists when they change; a plain
// pointer does not compile here.
template <size_t N>
constexpr int32 CountOf(const char* const (&)[N])
{
    return int32(N);
}

// High byte first, at a word index and not a byte offset: value 300 at index 3 puts 01 into byte 6
// and 2C into byte 7. Bits above 15 are dropped.
void PutWord(uint8* frame, int32 index, uint32 value)
{
    frame[2 * index] = uint8(value >> 8);
    frame[2 * index + 1] = uint8(value);
}

int32 WordAt(const uint8* bytes, int32 index)
{
    return int32(uint32(bytes[2 * index]) << 8 | bytes[2 * index + 1]);
}

// Two payload words, low half first, as a signed 32-bit value.
int32 PairAt(const uint8* bytes, int32 index)
{
    return int32(uint32(WordAt(bytes, index)) | uint32(WordAt(bytes, index + 1)) << 16);
}

// A word parameter; it must fit 16 bits unsigned.
uint32 Word(ParamExchange& params, const char* name, ErrorMsg& err)
{
    return uint32(params.ExtractParameter(name, int32_t(0), int32_t(65535), err));
}

// A double scaled to a 32-bit signed value; out of range is -18.
int32 Scaled32(ParamExchange& params, const char* name, double factor, double offset, ErrorMsg& err)
{
    const double v = params.ExtractParameterDbl(name, err);
    // Truncated toward zero, not rounded. The negated range test below also catches NaN, for which
    // both comparisons are false; the cast to int32 would be undefined for it.
    const double scaled = std::trunc(v * factor + offset);
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) {
        // An error from the extraction above is kept and not overwritten by the range error.
        if (!err.HasError()) {
            err.SetError(ERR_WRONG_PARAMETER, "TBV4868Frames::BuildFrame",
                         XJStringA::FormatS("Parameter '%s' does not fit the frame", name));
        }
        return 0;
    }
    return int32(scaled);
}

// Stores consecutive payload words under the given names as unsigned values, 0 to 65535. The
// payload must hold at least 2 * count bytes; that is not tested here.
void SetWords(ParamExchange& params, const uint8* payload, const char* const* names, int32 count, bool prefix)
{
    for (int32 i = 0; i < count; ++i) {
        const std::string name = prefix ? std::string("SA_") + names[i] : std::string(names[i]);
        params.SetParameter(name.c_str(), int32_t(WordAt(payload, i)), true);
    }
}

}  // namespace

// Total answer length in bytes, sync word included. ReadAnswer waits for exactly this many and
// CheckAnswer accepts no other length; 0 stands for an unknown command.
int32 AnswerLength(int32 command)
{
    switch (command) {
    case kGetVersion:
        return 72;
    case kGetVideo:
        return 128;
    case kSetParamSet1:
    case kGetParamSet1:
    case kSetParamSet2:
    case kGetParamSet2:
    case kGetEcho:
    case kActivateTeach:
    case kGetMeasValues:
    case kGetHWInfo:
    case kResetMinMaxAnalog:
    case kRefreshVideoThr:
    case kAutoDataTransfer:
    case kGetValueDataRecord:
    case kChangeBaudrate:
        return 36;
    default:
        return 0;
    }
}

void BuildFrame(XJBinaryBuffer& out, int32 command, ParamExchange& params, ErrorMsg& err)
{
    // Starts with zeros, so words that a command does not use go out as 0.
    out = XJBinaryBuffer('\0', kFrameBytes);
    uint8* f = reinterpret_cast<uint8*>(out.GetBuffer(kFrameBytes));
    f[0] = 0x00;
    f[1] = 0x55;
    // Most commands send their own code as word 1. The parameter set commands replace it below
    // with location and direction.
    uint32 w1 = uint32(command);
    uint32 w2 = 0;
    switch (command) {
    case kSetParamSet1:
    case kGetParamSet1:
    case kSetParamSet2:
    case kGetParamSet2: {
        // Location and direction share word 1: odd writes, even reads. Location 3 gives 7 for a
        // set and 8 for a get, while word 2 selects the parameter set, 0 or 1. The limit 32766
        // keeps the largest result, 65534, within 16 bits.
        const int32 location = params.ExtractParameter("SP_Location", int32_t(0), int32_t(32766), err);
        w1 = uint32(2 * location + (command == kSetParamSet1 || command == kSetParamSet2 ? 1 : 2));
        w2 = command == kSetParamSet2 || command == kGetParamSet2 ? 1 : 0;
        if (command == kSetParamSet1) {
            for (int32 i = 0; i < CountOf(kParamSet1); ++i) {
                PutWord(f, 3 + i, Word(params, (std::string("SP_") + kParamSet1[i]).c_str(), err));
            }
        } else if (command == kSetParamSet2) {
            for (int32 i = 0; i < CountOf(kParamSet2); ++i) {
                PutWord(f, 3 + i, Word(params, (std::string("SP_") + kParamSet2[i]).c_str(), err));
            }
            // Slope goes out in 1/1024 steps and the offset shifted by 32767, both as 32-bit
            // values with the low word first. A slope of 31.75 becomes 32512, so word 14 is 7F00
            // and word 15 is 0. DecodeAnswer undoes both.
            const uint32 slope = uint32(Scaled32(params, "SP_SlopeValue", 1024.0, 0.0, err));
            const uint32 offset = uint32(Scaled32(params, "SP_RefOffset", 1.0, 32767.0, err));
            PutWord(f, 14, slope & 0xFFFF);
            PutWord(f, 15, slope >> 16);
            PutWord(f, 16, offset & 0xFFFF);
            PutWord(f, 17, offset >> 16);
        }
        break;
    }
    case kGetVideo:
        // Word 2 is the start of the block counted in steps of 64 for each block: block 3 gives
        // 192, and the highest block, 1023, gives 65472, which still fits the word.
        w2 = uint32(64 * params.ExtractParameter("SP_BlockIndex", int32_t(0), int32_t(1023), err));
        break;
    case kRefreshVideoThr:
        // The sensor gets the location plus one, so the limit is 65534 to keep the sum within 16
        // bits.
        w2 = uint32(params.ExtractParameter("SP_Location", int32_t(0), int32_t(65534), err) + 1);
        break;
    case kAutoDataTransfer:
        w2 = Word(params, "SP_Active", err);
        break;
    // The sensor knows the rate codes 0 to 4 only.
    case kChangeBaudrate:
        w2 = uint32(params.ExtractParameter("SP_RS232Baudrate", int32_t(0), int32_t(4), err));
        break;
    default:
        break;
    }
    PutWord(f, 1, w1 & 0xFFFF);
    PutWord(f, 2, w2 & 0xFFFF);
}

// Compares as much of the answer as the command is expected to repeat: the whole frame for the set
// commands, otherwise the first one, two or three words. payloadOffset says where the data begin
// and is filled in even when the comparison fails.
AnswerCheck CheckAnswer(const uint8* answer, int32 length, int32 command, const uint8* sent, int32 sentLength)
{
    AnswerCheck r;
    if (!answer || length != AnswerLength(command)) {
        r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        return r;
    }
    // Neither answer has a sync word or an echo, so the length is all that can be checked.
    if (command == kGetVersion || command == kGetVideo) {
        return r;
    }
    if (answer[0] != 0x00 || answer[1] != 0x55) {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer does not start with sync-word '0x0055'";
        return r;
    }
    // A missing or too short sent frame counts as a mismatch and is never read past its end.
    auto same = [&](int32 bytes) {
        return sent && sentLength >= bytes && std::memcmp(answer, sent, size_t(bytes)) == 0;
    };
    switch (command) {
    case kSetParamSet1:
    case kSetParamSet2:
        r.payloadOffset = 6;
        if (!same(kFrameBytes)) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "Answer is not echo reply of command";
        }
        return r;
    case kGetEcho:
        r.payloadOffset = 2;
        if (!same(2)) {
            // Only the sync word is compared with the command; the second word must be the fixed
            // reply 00 AA, so SA_EchoValue is 170 after a good answer.
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "First word of answer does not match command";
        } else if (answer[2] != 0x00 || answer[3] != 0xAA) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "Echo reply does not match";
        }
        return r;
    case kGetMeasValues:
    case kGetHWInfo:
    case kGetValueDataRecord:
    case kAutoDataTransfer:
        // Two words are compared for all four commands, but the data of AutoDataTransfer begin one
        // word later.
        r.payloadOffset = command == kAutoDataTransfer ? 6 : 4;
        if (!same(4)) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "First two words of answer does not match command";
        }
        return r;
    default:
        r.payloadOffset = 6;
        if (!same(6)) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "First three words of answer does not match command";
        }
        return r;
    }
}

// Reads at fixed offsets without testing the length, so the answer must have passed CheckAnswer
// for the same command. Commands without a case, such as the set commands, add no parameters.
void DecodeAnswer(int32 command, const uint8* answer, int32 length, ParamExchange& params)
{
    switch (command) {
    case kGetParamSet1:
    case kActivateTeach:
        SetWords(params, answer + 6, kParamSet1, CountOf(kParamSet1), true);
        break;
    case kGetParamSet2: {
        const uint8* p = answer + 6;
        SetWords(params, p, kParamSet2, CountOf(kParamSet2), true);
        // Pairs 11 and 13 of the payload are words 14 to 17 of the frame, the places BuildFrame
        // uses. A raw slope of 32512 gives 31.75 and a raw offset of 32767 gives 0.
        params.SetParameter("SA_SlopeValue", double(PairAt(p, 11)) / 1024.0, true);
        params.SetParameter("SA_RefOffset", double(PairAt(p, 13)) - 32767.0, true);
        break;
    }
    case kGetEcho:
        params.SetParameter("SA_EchoValue", int32_t(WordAt(answer + 2, 0)), true);
        break;
    case kGetVersion: {
        int32 n = 0;
        // The text ends at the first zero byte or, without one, at the end of the answer, so no
        // terminator is required.
        while (n < length && answer[n] != 0) {
            ++n;
        }
        ParseVersion(reinterpret_cast<const char*>(answer), n, params);
        break;
    }
    case kGetMeasValues: {
        const uint8* p = answer + 4;
        params.SetParameter("SA_LeftEdge", int32_t(WordAt(p, 0)), true);
        params.SetParameter("SA_RightEdge", int32_t(WordAt(p, 1)), true);
        params.SetParameter("SA_MeasValue", int32_t(WordAt(p, 2)), true);
        // The scaled value comes in thousandths as a signed pair: 12345 gives 12.345. It fills
        // payload words 3 and 4, so the named words start at p + 10.
        params.SetParameter("SA_ScaledValue", double(PairAt(p, 3)) / 1000.0, true);
        SetWords(params, p + 10, kMeasValues, CountOf(kMeasValues), false);
        break;
    }
    case kGetVideo:
        params.SetParameter("SA_VideoSignal", XJBinaryBuffer(answer, length), true);
        break;
    case kGetHWInfo: {
        SetWords(params, answer + 4, kHWInfo, CountOf(kHWInfo), false);
        // Word 8 is also stored as SA_SoftVer by the call above; here it becomes text, 123 giving
        // "V1.23".
        params.SetParameter("SA_Softwareversion", XJStringA::FormatS("V%.2f", double(WordAt(answer + 4, 8)) / 100.0),
                            true);
        break;
    }
    case kRefreshVideoThr:
        params.SetParameter("SA_VideoThrAuto", int32_t(WordAt(answer + 6, 0)), true);
        break;
    // The measured value comes before the two edges here, unlike in Get_MeasValues, so the two
    // cases cannot share their indices.
    case kGetValueDataRecord: {
        const uint8* p = answer + 4;
        params.SetParameter("SA_MeasValue", int32_t(WordAt(p, 0)), true);
        params.SetParameter("SA_LeftEdge", int32_t(WordAt(p, 1)), true);
        params.SetParameter("SA_RightEdge", int32_t(WordAt(p, 2)), true);
        params.SetParameter("SA_ScaledValue", double(PairAt(p, 3)) / 1000.0, true);
        params.SetParameter("SA_EdgeCount", int32_t(WordAt(p, 5)), true);
        break;
    }
    default:
        break;
    }
}

// Splits the version text by position: the sensor name before the first dash, the range after it,
// the version between the first two blanks, the date after the last blank. Missing parts give an
// empty text or a range of 0, not an error. With a single blank, as in "TBV4868-30 1.20", version
// and date are both "1.20".
void ParseVersion(const char* text, int32 length, ParamExchange& params)
{
    const std::string all(text ? text : "", text ? size_t(length) : 0);
    const size_t dash = all.find('-');
    const std::string sensor = dash == std::string::npos ? std::string() : all.substr(0, dash);
    double range = 0.0;
    if (dash != std::string::npos) {
        const char* cursor = all.c_str() + dash + 1;
        if (!ParseDouble(cursor, range)) {
            range = 0.0;
        }
    }
    std::string version;
    const size_t blank = all.find(' ');
    if (blank != std::string::npos) {
        const size_t next = all.find(' ', blank + 1);
        version = all.substr(blank + 1, next == std::string::npos ? std::string::npos : next - blank - 1);
    }
    const size_t last = all.rfind(' ');
    const std::string date = last == std::string::npos ? std::string() : all.substr(last + 1);
    params.SetParameter("SA_Sensor", XJStringA(sensor.c_str(), int(sensor.size())), true);
    params.SetParameter("SA_Range", range, true);
    params.SetParameter("SA_Softwareversion", XJStringA(version.c_str(), int(version.size())), true);
    params.SetParameter("SA_Date", XJStringA(date.c_str(), int(date.size())), true);
}

}  // namespace TBV4868Frames
