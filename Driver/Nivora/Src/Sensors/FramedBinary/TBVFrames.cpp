#include "Src/Sensors/FramedBinary/TBVFrames.h"

#include "Base/XJErrorCodes.h"

#include <cctype>
#include <cfloat>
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

namespace TBVFrames {

namespace {

bool IsGroup(const uint8* g, uint8 lastMarker)
{
    return (g[0] & 0xC0) == 0x00 && (g[1] & 0xC0) == 0x40 && (g[2] & 0xC0) == lastMarker;
}

const Field kOptionFields[] = {
    {0, kU16, 2, "SP_MeasProgNumber", "SA_MeasProgNumber"},
    {2, kU16, 2, "SP_Language", "SA_Language"},
    {4, kU16, 2, "SP_DispMeasUnit", "SA_DispMeasUnit"},
    {6, kU16, 2, "SP_ErrorHandler", "SA_ErrorHandler"},
    {8, kU16, 2, "SP_Reserve_2", "SA_Reserve_2"},
    {10, kU16, 2, "SP_Ext_LaserSwitch", "SA_Ext_LaserSwitch"},
    {12, kU16, 2, "SP_LaserIntensity", "SA_LaserIntensity"},
    {14, kU16, 2, "SP_Contrast", "SA_Contrast"},
    {16, kU16, 2, "SP_Reserve_3", "SA_Reserve_3"},
};

const Field kProgramFields[] = {
    {44, kU16, 2, "SP_Target_Distance", "SA_Target_Distance"},
    {46, kU16, 2, "SP_Average_for_reading", "SA_Average_for_reading"},
    {48, kU16, 2, "SP_Reserve_4", "SA_Reserve_4"},
    {50, kU16, 2, "SP_MeasObject", "SA_MeasObject"},
    {52, kU8, 1, "SP_FrontEdge_Seg1", "SA_FrontEdge_Seg1"},
    {53, kU8, 1, "SP_FrontEdge_Seg2", "SA_FrontEdge_Seg2"},
    {54, kU8, 1, "SP_RearEdge_Seg1", "SA_RearEdge_Seg1"},
    {55, kU8, 1, "SP_RearEdge_Seg2", "SA_RearEdge_Seg2"},
    {56, kF32, 4, "SP_MasterValue", "SA_MasterValue"},
};

const Field kInfoFields[] = {
    {0, kText, 8, nullptr, "SA_SerialNumber"}, {8, kText, 8, nullptr, "SA_Option"},
    {16, kU32Range, 4, nullptr, "SA_Range"},   {20, kI32, 4, nullptr, "SA_Reserve_1"},
    {24, kText, 4, nullptr, "SA_SoftArtBoot"}, {28, kText, 4, nullptr, "SA_SoftArtArm"},
    {32, kText, 4, nullptr, "SA_SoftArtDSP"},  {36, kI32, 4, nullptr, "SA_SoftVerBoot"},
    {40, kI32, 4, nullptr, "SA_SoftVerArm"},   {44, kI32, 4, nullptr, "SA_SoftVerDSP"},
};

const Field kMinMaxFields[] = {
    {0, kI32, 4, nullptr, "SA_MinRaw"},
    {4, kI32, 4, nullptr, "SA_MaxRaw"},
};

const Field kSwitchEdgeFields[] = {
    {0, kU8, 1, "SP_FrontEdge_Seg1", nullptr},
    {1, kU8, 1, "SP_FrontEdge_Seg2", nullptr},
    {4, kU8, 1, "SP_RearEdge_Seg1", nullptr},
    {5, kU8, 1, "SP_RearEdge_Seg2", nullptr},
};

template <size_t N>
constexpr int32 CountOf(const Field (&)[N])
{
    return int32(N);
}

const Field& FieldAt(const Layout& layout, int32 i)
{
    return i < layout.count ? layout.fields[i] : layout.more[i - layout.count];
}

void PutU16(uint8* p, uint32 v)
{
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
}

}  // namespace

const Field kSerialPortFields[11] = {
    {18, kU16, 2, "SP_ActiveSerialIf", "SA_ActiveSerialIf"},
    {20, kI32, 4, "SP_RS232_Baudrate", "SA_RS232_Baudrate"},
    {24, kU16, 2, "SP_RS232_Parity", "SA_RS232_Parity"},
    {26, kU16, 2, "SP_RS232_StopBits", "SA_RS232_StopBits"},
    {28, kU16, 2, "SP_RS232_TimeoutSend", "SA_RS232_TimeoutSend"},
    {30, kU16, 2, "SP_RS232_TimeoutRecv", "SA_RS232_TimeoutRecv"},
    {32, kI32, 4, "SP_RS422_Baudrate", "SA_RS422_Baudrate"},
    {36, kU16, 2, "SP_RS422_Parity", "SA_RS422_Parity"},
    {38, kU16, 2, "SP_RS422_StopBits", "SA_RS422_StopBits"},
    {40, kU16, 2, "SP_RS422_TimeoutSend", "SA_RS422_TimeoutSend"},
    {42, kU16, 2, "SP_RS422_TimeoutRecv", "SA_RS422_TimeoutRecv"},
};

const Field kProgramHeadFields[10] = {
    {0, kU16, 2, "SP_UserMeasProgNumber", "SA_MeasProgNumber"},
    {2, kText, 8, "SP_MeasProgName", "SA_MeasProgName"},
    {12, kF32, 4, "SP_AnalogOffset", "SA_AnalogOffset"},
    {16, kF32, 4, "SP_AnalogGain", "SA_AnalogGain"},
    {20, kF32, 4, "SP_DisplayOffset", "SA_DisplayOffset"},
    {24, kF32, 4, "SP_DisplayGain", "SA_DisplayGain"},
    {28, kF32, 4, "SP_UpperLimit", "SA_UpperLimit"},
    {32, kF32, 4, "SP_LowerLimit", "SA_LowerLimit"},
    {36, kF32, 4, "SP_UpperWarning", "SA_UpperWarning"},
    {40, kF32, 4, "SP_LowerWarning", "SA_LowerWarning"},
};

// The fields stay in the payload's byte order: the program head first, the
// serial ports last.
const Layout kOptionData = {kOptionFields, CountOf(kOptionFields), 11, kSerialPortFields, CountOf(kSerialPortFields)};
const Layout kMeasProgData = {kProgramHeadFields, CountOf(kProgramHeadFields), 15, kProgramFields,
                              CountOf(kProgramFields)};
const Layout kInfo = {kInfoFields, CountOf(kInfoFields), 12};
const Layout kMinMax = {kMinMaxFields, CountOf(kMinMaxFields), 2};
const Layout kSwitchEdge = {kSwitchEdgeFields, CountOf(kSwitchEdgeFields), 2};

bool FindFrameStart(const uint8* data, int32 length, int32& position, int32 valuesPerFrame)
{
    if (!data || length < 3) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    const bool several = valuesPerFrame > 1;
    for (int32 i = position; i + 3 <= length; ++i) {
        if (!IsGroup(data + i, 0x80) || (several && (data[i + 2] & 0x30) != 0)) {
            continue;
        }
        position = i;
        bool broken = false;
        for (int32 k = 1; k < valuesPerFrame; ++k) {
            const int32 g = i + 3 * k;
            if (g + 3 > length) {
                return false;  // the frame at i is not complete yet
            }
            if (!IsGroup(data + g, 0xC0)) {
                broken = true;
                break;
            }
        }
        if (!broken) {
            return true;
        }
    }
    if (position < length - 2) {
        position = length - 2;
    }
    return false;
}

void EncodePayload(const Layout& layout, ParamExchange& params, ErrorMsg& err, std::vector<int32>& words)
{
    std::vector<uint8> bytes(size_t(layout.words) * 4, 0);
    for (int32 i = 0; i < layout.count + layout.moreCount; ++i) {
        const Field& f = FieldAt(layout, i);
        if (!f.command) {
            continue;
        }
        uint8* p = bytes.data() + f.offset;
        switch (f.type) {
        case kU8:
            p[0] = uint8(params.ExtractParameterInt(f.command, err));
            break;
        case kU16:
            PutU16(p, uint32(params.ExtractParameterInt(f.command, err)) & 0xFFFFu);
            break;
        case kI32:
        case kU32Range:
            PutWord(p, params.ExtractParameterInt(f.command, err));
            break;
        case kF32: {
            double v = params.ExtractParameterDbl(f.command, err);
            // NaN passes every range test: a field takes finite floats only.
            if (!err.HasError() && !(v >= -double(FLT_MAX) && v <= double(FLT_MAX))) {
                err.SetError(ERR_WRONG_PARAMETER, "TBVFrames::EncodePayload",
                             XJStringA::FormatS("%s is no finite single-precision number", f.command));
                v = 0.0;
            }
            const float single = float(v);
            std::memcpy(p, &single, 4);
            break;
        }
        case kText: {
            const XJStringA& text = params.ExtractParameterStr(f.command, err);
            uint8 name[8];
            EncodeName(text.c_str(), text.GetLength(), name);
            std::memcpy(p, name, size_t(f.size < 8 ? f.size : 8));
            break;
        }
        }
    }
    words.resize(size_t(layout.words));
    for (int32 w = 0; w < layout.words; ++w) {
        words[size_t(w)] = WordAt(bytes.data() + 4 * w);
    }
}

bool DecodePayload(const Layout& layout, const uint8* payload, int32 wordCount, ParamExchange& params)
{
    if (!payload || wordCount < layout.words) {
        return false;
    }
    for (int32 i = 0; i < layout.count + layout.moreCount; ++i) {
        const Field& f = FieldAt(layout, i);
        if (!f.answer) {
            continue;
        }
        const uint8* p = payload + f.offset;
        switch (f.type) {
        case kU8:
            params.SetParameter(f.answer, int32_t(p[0]), true);
            break;
        case kU16:
            params.SetParameter(f.answer, int32_t(uint32(p[0]) | uint32(p[1]) << 8), true);
            break;
        case kI32:
            params.SetParameter(f.answer, int32_t(WordAt(p)), true);
            break;
        case kU32Range:
            params.SetParameter(f.answer, double(uint32(WordAt(p))), true);
            break;
        case kF32: {
            float v = 0.0f;
            std::memcpy(&v, p, 4);
            params.SetParameter(f.answer, double(v), true);
            break;
        }
        case kText: {
            int32 n = 0;
            while (n < f.size && p[n] != 0) {
                ++n;
            }
            params.SetParameter(f.answer, XJStringA(reinterpret_cast<const char*>(p), n), true);
            break;
        }
        }
    }
    return true;
}

void EncodeName(const char* name, int32 length, uint8 out[8])
{
    std::memset(out, 0, 8);
    for (int32 i = 0; name && i < length && i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out[i] = c == ' ' ? uint8('_') : uint8(std::toupper(c));
    }
}

}  // namespace TBVFrames
