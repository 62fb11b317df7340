// ControllerZK: the channel table, its status answers and lists, the value
// list of a frame, the frames of the direct models, scaling and the
// description of the transmitted values.
#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

#include "Base/DriverUtil.h"
#include "Base/XJTextUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"

#include <cstring>
#include <string>

namespace {

// The answer parameter each number-valued status item gives.
struct ControllerStatusItem {
    // Compared with the three characters InterpretGetStatus cuts from the answer, so a key of
    // another length would not match.
    const char* key;
    const char* name;
    bool isDouble;
};
// Items whose value is a single number. The lists (CHS, CHT, LIN) and the two-number item DIS have
// their own branches in InterpretGetStatus.
const ControllerStatusItem kControllerStatusItems[] = {
    {"SRA", "SA_SRIndex", false}, {"STI", "SA_SampleTime", true}, {"AVT", "SA_AvrType", false},
    {"AVN", "SA_AvrNbr", false},  {"TRG", "SA_TrgMode", false},
};

// Parameter names count channels from 1 while m_Channels counts from 0, so callers pass index + 1:
// stem "SA_ChExist" and index 0 give "SA_ChExist1".
XJStringA ControllerChannelParam(const char* stem, int32 number)
{
    return XJStringA::FormatS("%s%d", stem, int(number));
}

}  // namespace

ControllerZK::ControllerZK(XJLogFileList& parentLogs) : SensorZK(parentLogs) {}

ControllerZK::~ControllerZK() = default;

// Puts every channel into the state "nothing known, nothing sent" and empties the value list with
// it, so that the list never names a channel the table has just forgotten.
void ControllerZK::ResetChannels()
{
    for (ControllerChannel& c : m_Channels) {
        c.m_Avail = false;
        c.m_MathematicChannel = false;
        c.m_Transmitted = false;
        // Range and raw range are both the full scale and the offset is 0, so RawToScaled returns
        // the raw number unchanged until a range is set.
        c.m_Range = kRawFullScale;
        c.m_Offset = 0.0;
        c.m_RawRangeMin = 0.0;
        c.m_RawRangeMax = kRawFullScale;
        c.m_SensorName.Empty(true);
        c.m_ArticleNumber.Empty(true);
        c.m_SerialNumber.Empty(true);
        c.m_Unit.Empty(true);
        // 0 means no data here, unlike the -1 a new record starts with. DataTypeUpkeep raises it
        // to -1 once the channel is transmitted.
        c.m_DataType = 0;
    }
    m_TransmittedDataCnt = 0;
    std::memset(m_SelectedData, 0, sizeof m_SelectedData);
}

ERR_CODE ControllerZK::Open(ParamExchange& params)
{
    // A second open is refused by the base and changes nothing.
    if (!IsSensorOpen()) {
        // The reset has to come before the base's open. Done afterwards, it would wipe whatever
        // the table learned while opening.
        ResetChannels();
    }
    return SensorZK::Open(params);
}

// Decides whether frames are handled by ControllerFrames or by the inherited SensorZK code.
// CheckFrameStart, FramesAt and ExtractRawValue must all ask the same question, or a frame would
// be found by one format and decoded by another.
bool ControllerZK::IsDirectModel()
{
    const int32 type = SensorType();
    return type == 17 || type == 18 || type == 27;
}

// By default every channel can hold a math function. A model with fewer overrides this, as
// ControllerRVM0126 does with 3 of its 4 channels. ApplyMathFunction uses the result as the upper
// limit of the channel number.
int32 ControllerZK::GetMaxMathChannelCnt()
{
    return GetMaxChannelCnt();
}

int32 ControllerZK::MaxValuesPerFrame()
{
    return GetMaxChannelCnt();
}

int32 ControllerZK::GetChannelOfValue(int32 valueIndex)
{
    // The cast turns a negative index into a huge unsigned one, so a single comparison covers both
    // ends of the array. The second test rejects places behind the current list.
    if (uint32(valueIndex) < uint32(kChannelCount) && valueIndex < m_TransmittedDataCnt) {
        return m_SelectedData[valueIndex];
    }
    // Channel index 0 is also a valid result, so a caller cannot tell from it that the value index
    // was outside the list.
    return 0;
}

int32 ControllerZK::ValueOutputIndex(int32 valueIndex)
{
    return GetChannelOfValue(valueIndex);
}

int32 ControllerZK::ValsPerFrameFromSensor()
{
    return m_TransmittedDataCnt;
}

XJStringA ControllerZK::DataConvHint()
{
    return XJStringA("Please call sensor command Get_Status to retrieve which values are received from controller.");
}

// Type 15 belongs here although it is not a direct model, so this test and IsDirectModel cannot
// replace each other. Where it is false, a channel's transmit flag follows its status code instead
// of a separate choice.
bool ControllerZK::CmdCHTAvailable()
{
    const int32 type = SensorType();
    return type == 15 || type == 17 || type == 18 || type == 27;
}

bool ControllerZK::IsChannelTransmitted(int32 channelIndex)
{
    if (uint32(channelIndex) >= uint32(kChannelCount)) {
        return false;
    }
    const ControllerChannel& c = m_Channels[channelIndex];
    // With a separate channel choice the flag may be set for a channel that has neither sensor nor
    // math function. Such a channel is left out of the value list, since a place for it would
    // shift every later value to the wrong channel.
    if (CmdCHTAvailable()) {
        return c.m_Transmitted && (c.m_Avail || c.m_MathematicChannel);
    }
    return c.m_Transmitted;
}

// The name keeps its "%d" unformatted, and GetTransmittedDataInfo passes the channel number along
// separately. A math function takes precedence over a sensor on the same channel, as in
// StatusCode.
ERR_CODE ControllerZK::GetChannelName(int32 channelIndex, XJStringA& name)
{
    const ControllerChannel* c = uint32(channelIndex) < uint32(kChannelCount) ? &m_Channels[channelIndex] : nullptr;
    if (c && c->m_MathematicChannel) {
        name = "Mathematic%d";
    } else if (c && c->m_Avail) {
        name = "Distance%d";
    } else {
        name = "Unknown%d";
    }
    return VerifyNoSensorError();
}

bool ControllerZK::HasAdditionalSetup()
{
    return true;
}

ERR_CODE ControllerZK::AdditionalTransmittedData(ParamExchange&, int32&)
{
    return VerifyNoSensorError();
}

// Maps the raw range linearly onto m_Offset .. m_Offset + m_Range. With raw range 0 .. 16777215,
// range 2000 and offset 100, raw 0 gives 100 and raw 16777215 gives 2100. The index is a channel,
// not a place in the frame; ScaleRawValue translates the place first.
double ControllerZK::RawToScaled(int32 rawValue, int32 channelIndex)
{
    if (uint32(channelIndex) >= uint32(MaxValuesPerFrame()) || uint32(channelIndex) >= uint32(kChannelCount)) {
        return 0.0;
    }
    const ControllerChannel& c = m_Channels[channelIndex];
    const double span = c.m_RawRangeMax - c.m_RawRangeMin;
    // An empty raw range would divide by zero, so the offset alone is returned.
    if (span == 0.0) {
        return c.m_Offset;
    }
    return (double(rawValue) - c.m_RawRangeMin) * c.m_Range / span + c.m_Offset;
}

double ControllerZK::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    return RawToScaled(rawValue, GetChannelOfValue(valueIndex));
}

// RawToScaled of the value's channel as one plan (every raw value is valid).
bool ControllerZK::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    const int32 channelIndex = GetChannelOfValue(valueIndex);
    // Refuses exactly the two cases RawToScaled answers specially, a bad channel and an empty raw
    // range, because a linear plan cannot express them. Both methods must be changed together or
    // the two ways of scaling drift apart.
    if (uint32(channelIndex) >= uint32(MaxValuesPerFrame()) || uint32(channelIndex) >= uint32(kChannelCount)) {
        return false;
    }
    const ControllerChannel& c = m_Channels[channelIndex];
    const double span = c.m_RawRangeMax - c.m_RawRangeMin;
    if (span == 0.0) {
        return false;
    }
    // x - min is x + (-min) exactly.
    plan = ValueScalePlan::OffsetFirst(-c.m_RawRangeMin, c.m_Range, span);
    // The offset is added last, after multiplying by the range and dividing by the span, in the
    // same order as in RawToScaled.
    plan.addAfter = true;
    plan.after = c.m_Offset;
    return true;
}

// For the direct models the current value list is part of the check, so m_SelectedData and
// m_TransmittedDataCnt must match what the device is sending. A stale list would make good frames
// fail.
bool ControllerZK::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (!IsDirectModel()) {
        return SensorZK::CheckFrameStart(data, count, position);
    }
    return ControllerFrames::FindFrame(data, count, position, SensorType(), m_SelectedData, m_TransmittedDataCnt);
}

int32 ControllerZK::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    if (!IsDirectModel()) {
        return SensorZK::FramesAt(data, count, position, bytesPerFrame);
    }
    return ControllerFrames::FramesAt(data, count, position, bytesPerFrame, SensorType(), m_SelectedData,
                                      m_TransmittedDataCnt);
}

int32 ControllerZK::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion)
{
    if (!IsDirectModel()) {
        return SensorZK::ExtractRawValue(data, position, valueIndex, companion);
    }
    // The groups carry no second value, so the out parameter is given a defined 0. ScaleRawValue
    // ignores it in any case.
    companion = 0.0;
    return ControllerFrames::DecodeGroup(data, position, SensorType());
}

void ControllerZK::NoteOutputChange(const XJStringA& location, const XJStringA& prefix, const char* name)
{
    ApplyParam::NoteChange(*this, location, prefix, name, ApplyParam::Output);
}

// Keeps the encoding in step with the transmit state. A channel that starts sending goes from 0 to
// -1 (encoding not reported), one that stops goes back to 0, and a known encoding 1, 2 or 3
// survives while the channel stays transmitted. It must run after the channel's flags have been
// updated.
void ControllerZK::DataTypeUpkeep(int32 channelIndex)
{
    ControllerChannel& c = m_Channels[channelIndex];
    const bool transmitted = IsChannelTransmitted(channelIndex);
    if (transmitted && c.m_DataType == 0) {
        c.m_DataType = -1;
    } else if (!transmitted && c.m_DataType != 0) {
        c.m_DataType = 0;
    }
}

void ControllerZK::CalcTransmittedData()
{
    static const char* const kLocation = "ControllerZK::CalcTransmittedData";
    // Without the flag the existing list stays in force, so code that changes a channel flag has
    // to mark the output as changed before calling this.
    if (!m_OutputChanged.load()) {
        return;
    }
    ApplyParam::MarkOutputChanged(*this);
    // Cleared after the mark above rather than before it, so that the flag is down when the method
    // ends and the next call does not rebuild the list again.
    m_OutputChanged.store(false);
    if (m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        XJStringA states;
        for (int32 i = 0; i < kChannelCount; ++i) {
            const ControllerChannel& c = m_Channels[i];
            states.FormatAppend(i ? ", %d/%d/%d/%d" : "%d/%d/%d/%d", int(c.m_Avail), int(c.m_MathematicChannel),
                                int(c.m_Transmitted), int(c.m_DataType));
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Enter, m_Channels1..32 Avail/Mathematic/Transmitted/DataType= %s", states.c_str());
    }
    std::memset(m_SelectedData, 0, sizeof m_SelectedData);
    m_TransmittedDataCnt = 0;
    for (int32 i = 0; i < kChannelCount; ++i) {
        if (IsChannelTransmitted(i)) {
            // Channels enter in ascending order. If indexes 0, 2 and 5 are transmitted, the list
            // is 0, 2, 5 with count 3, and value 1 of a frame belongs to channel index 2. The
            // count cannot pass the array size, as each channel is entered at most once.
            m_SelectedData[m_TransmittedDataCnt++] = i;
        }
    }
    LogTransmittedData(m_TransmittedDataCnt, m_SelectedData);
}

// Works through all 32 channels, bringing the flags, then the transmit state, then the encoding up
// to date, and rebuilds the value list once at the end. Codes are 0 for nothing, 1 for a sensor
// and 2 for a math function; a value outside 0 .. 2 ends in an error.
ERR_CODE ControllerZK::ApplyChannelStates(ParamExchange& params, const XJStringA& location, bool fromStatus)
{
    for (int32 i = 0; i < kChannelCount; ++i) {
        ControllerChannel& c = m_Channels[i];
        const XJStringA name = ControllerChannelParam("SA_ChExist", i + 1);
        // The code the table stands for now. It serves as the old value for the comparison and as
        // the fallback when the answer does not mention the channel.
        const int32 represented = c.StatusCode();
        int32 code = represented;
        const bool present = params.ExtractParameter(name.c_str(), code, 0, 2, m_SensorErrorMsg, false);
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_INT_PARAM macro", name.c_str());
        }
        if (!present) {
            code = represented;
        } else if (code != represented) {
            NoteOutputChange(location, XJStringA::FormatS("iVal= %d (from ", int(code)), name.c_str());
        }
        if (fromStatus) {
            // The status answer states both flags: a channel that had both
            // keeps only its math function.
            c.m_Avail = code == 1;
            c.m_MathematicChannel = code == 2;
        } else if (present) {
            // A ChannelStatus code describes just the uppermost function of a channel. Code 2
            // therefore leaves m_Avail as it was, so a sensor known beneath the math function is
            // remembered when that function is cleared.
            if (code == 0) {
                c.m_Avail = false;
                c.m_MathematicChannel = false;
            } else if (code == 1) {
                c.m_Avail = true;
                c.m_MathematicChannel = false;
            } else {
                c.m_MathematicChannel = true;
            }
        }
        // Without a separate channel choice, any channel with a non-zero code is sent. The output
        // is marked here as well, because the transmit flag can differ even when the status code
        // is the one already represented.
        if (!CmdCHTAvailable() && c.m_Transmitted != (code != 0)) {
            c.m_Transmitted = code != 0;
            m_SettingsChanged.store(true);
            ApplyParam::MarkOutputChanged(*this);
        }
        // An explicit transmit flag comes after the rule above and so has the last word.
        // ChannelStatus answers skip this block, since they report existence and not selection.
        if (fromStatus) {
            const XJStringA transmit = ControllerChannelParam("SA_ChTransmit", i + 1);
            bool flag = false;
            const bool given = params.ExtractParameter(transmit.c_str(), flag, m_SensorErrorMsg, false);
            if (m_SensorErrorMsg.HasError()) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", transmit.c_str());
            }
            if (given && flag != c.m_Transmitted) {
                c.m_Transmitted = flag;
                NoteOutputChange(
                    location, XJStringA::FormatS("m_Channels[%d].m_Transmitted= %s (from ", int(i), BoolToText(flag)),
                    transmit.c_str());
            }
        }
        DataTypeUpkeep(i);
    }
    CalcTransmittedData();
    return VerifyNoSensorError();
}

// Serves both directions: the caller passes "SP_ChTransmit" to take over what was requested and
// "SA_ChTransmit" to take over what the device answered. Flags that are absent leave their channel
// unchanged.
ERR_CODE ControllerZK::ApplyTransmitFlags(ParamExchange& params, const XJStringA& location, const char* stem,
                                          int32 count)
{
    for (int32 i = 0; i < count && i < kChannelCount; ++i) {
        const XJStringA name = ControllerChannelParam(stem, i + 1);
        bool flag = false;
        const bool given = params.ExtractParameter(name.c_str(), flag, m_SensorErrorMsg, false);
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", name.c_str());
        }
        if (given && flag != m_Channels[i].m_Transmitted) {
            m_Channels[i].m_Transmitted = flag;
            NoteOutputChange(location,
                             XJStringA::FormatS("m_Channels[%d].m_Transmitted= %s (from ", int(i), BoolToText(flag)),
                             name.c_str());
        }
        DataTypeUpkeep(i);
    }
    CalcTransmittedData();
    return VerifyNoSensorError();
}

// Takes one list from the cursor, which moves on to what follows it, and spreads it over 32
// numbered parameters. The values 1, 0, 2 give name1 = 1, name2 = 0, name3 = 2, name4 to name32 =
// 0, and a count of 3.
ERR_CODE ControllerZK::InterpretIntList(const char*& cursor, ParamExchange& params, const char* name, int32* count)
{
    const XJStringA list = ControllerFrames::TakeListText(cursor);
    std::vector<int> values;
    ExtractIntegers(list, values);
    // Checked before any channel parameter is written, so a list that is too long leaves no
    // half-filled set behind.
    if (values.size() > size_t(kChannelCount)) {
        params.SetParameter("SA_ErrorText", XJStringA(), true);
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, "ControllerZK::InterpretIntList",
                                         "Sensor answer contains more than maximum allowed channels");
    }
    for (int32 n = 1; n <= kChannelCount; ++n) {
        // Channels past the end of the list read 0, which ApplyChannelStates then takes as "no
        // channel" and ApplyTransmitFlags as "not sent".
        const int32 v = size_t(n) <= values.size() ? values[size_t(n - 1)] : 0;
        params.SetParameter(ControllerChannelParam(name, n).c_str(), int32_t(v), true);
    }
    if (count) {
        *count = int32(values.size());
    }
    return VerifyNoSensorError();
}

// Counterpart of InterpretIntList for the factors of a math function. Factors the answer leaves
// out become 0.0.
ERR_CODE ControllerZK::InterpretDblList(const char*& cursor, ParamExchange& params, const char* name)
{
    const XJStringA list = ControllerFrames::TakeListText(cursor);
    std::vector<double> values;
    ExtractDoubles(list, values);
    if (values.size() > size_t(kChannelCount)) {
        params.SetParameter("SA_ErrorText", XJStringA(), true);
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, "ControllerZK::InterpretDblList",
                                         "Sensor answer contains more than maximum allowed channels");
    }
    for (int32 n = 1; n <= kChannelCount; ++n) {
        const double v = size_t(n) <= values.size() ? values[size_t(n - 1)] : 0.0;
        params.SetParameter(ControllerChannelParam(name, n).c_str(), v, true);
    }
    return VerifyNoSensorError();
}

// Reads the answer as a run of items, each a three-character key with its value directly behind it
// and one separator character after that. "AVN4;TRG1" gives SA_AvrNbr = 4 and SA_TrgMode = 1.
// Items may come in any order, and a known key without a readable number ends the whole
// interpretation with an error naming the parameter.
ERR_CODE ControllerZK::InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    static const char* const kLocation = "ControllerZK::InterpretGetStatus";
    if (!cursor || bytesLeft <= 0 || *cursor == '\0') {
        return ERR_WRONG_PARAMETER;
    }
    // The values end where the answer text ends, or earlier at a NUL.
    const XJStringA text(cursor, int(strnlen(cursor, size_t(bytesLeft))));
    const char* p = text.c_str();
    const char* const end = p + text.GetLength();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    while (p < end) {
        SkipWhitespace(p);
        if (p >= end) {
            break;
        }
        // Near the end fewer than three characters may remain. The shortened key matches nothing
        // and is passed over as unknown, without reading past the text.
        const int32 keyLength = int32(end - p) < 3 ? int32(end - p) : 3;
        const std::string key(p, size_t(keyLength));
        p += keyLength;
        bool known = true;
        const ControllerStatusItem* item = nullptr;
        for (const ControllerStatusItem& s : kControllerStatusItems) {
            if (key == s.key) {
                item = &s;
            }
        }
        if (item && item->isDouble) {
            double v = 0.0;
            if (!ParseDouble(p, v)) {
                return missing(item->name);
            }
            params.SetParameter(item->name, v, true);
        } else if (item) {
            int32 v = 0;
            if (!ParseDecimalInt(p, v)) {
                return missing(item->name);
            }
            params.SetParameter(item->name, int32_t(v), true);
        } else if (key == "CHS") {
            int32 count = 0;
            SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_ChExist", &count));
            // The length of the CHS list, zeros included, is reported as the channel count: 1, 0,
            // 2, 0 means four channels, not two.
            params.SetParameter("SA_MaxChannelCnt", int32_t(count), true);
        } else if (key == "CHT") {
            SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_ChTransmit", nullptr));
        } else if (key == "LIN") {
            SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_LinMode", nullptr));
        } else if (key == "DIS") {
            int32 v = 0;
            if (!ParseDecimalInt(p, v)) {
                return missing("SA_ShowChannels");
            }
            params.SetParameter("SA_ShowChannels", int32_t(v), true);
            // Steps over the single character between the two numbers of DIS. At the end of the
            // text nothing is skipped, and the second parse then reports SA_ShowLinearized as
            // missing.
            if (p < end) {
                ++p;
            }
            if (!ParseDecimalInt(p, v)) {
                return missing("SA_ShowLinearized");
            }
            params.SetParameter("SA_ShowLinearized", int32_t(v), true);
        } else {
            known = false;
        }
        if (!known) {
            // An item this driver does not know: its value is no key.
            SkipToken(p, ";");
            // SkipToken has been given the separator itself, so the one-character step at the end
            // of the loop is bypassed.
            continue;
        }
        if (p < end) {
            ++p;
        }
    }
    return VerifyNoSensorError();
}

// Describes the values in frame order, using the channel each place belongs to. Values without a
// usable encoding are passed over and not counted, so the resulting number can be lower than the
// length of the value list.
ERR_CODE ControllerZK::GetTransmittedDataInfo(ParamExchange& params)
{
    int32 count = 0;
    for (int32 k = 0; k < ValsPerFrameFromSensor(); ++k) {
        const int32 channel = GetChannelOfValue(k);
        XJStringA name;
        SHOW_SENSOR_ERROR(GetChannelName(channel, name));
        const ControllerChannel& c = m_Channels[channel];
        XJStringA info;
        if (!c.m_SensorName.IsEmpty() && c.m_SensorName != name) {
            info.FormatAppend("SensorName=%s\r\n", c.m_SensorName.c_str());
        }
        if (!c.m_SerialNumber.IsEmpty()) {
            info.FormatAppend("SerialNumber=%s\r\n", c.m_SerialNumber.c_str());
        }
        if (!c.m_ArticleNumber.IsEmpty()) {
            info.FormatAppend("ArticleNumber=%s\r\n", c.m_ArticleNumber.c_str());
        }
        int32 type = c.m_DataType;
        // The direct models report no encoding: their values are raw
        // numbers over the 24-bit range, and each value of a frame is
        // described.
        if (type == -1 && IsDirectModel()) {
            type = 1;
        }
        const int32 major = IsChannelTransmitted(channel) ? 1 : 0;
        if (type == 1 || type == 2) {
            ++count;
            AddTransmittedValueInfo(params, count, channel, major, name.c_str(), int32(channel + 1), "",
                                    c.m_Unit.c_str(), info.c_str(), c.m_RawRangeMin, c.m_RawRangeMax, -0.01, -1.0,
                                    -1.0);
        } else if (type == 3) {
            // Values that arrive already scaled have no raw range, so both raw limits are 0 and
            // the scaled limits are given directly: offset 100 and range 2000 describe 100 ..
            // 2100.
            ++count;
            AddTransmittedValueInfo(params, count, channel, major, name.c_str(), int32(channel + 1), "",
                                    c.m_Unit.c_str(), info.c_str(), 0.0, 0.0, -0.01, c.m_Offset,
                                    c.m_Offset + c.m_Range);
        }
    }
    // Runs before IA_ValuesPerFrame is written, because it may raise the count for values behind
    // the channel values.
    SHOW_SENSOR_ERROR(AdditionalTransmittedData(params, count));
    params.SetParameter("IA_ValuesPerFrame", int32_t(count), true);
    return SensorZK::GetTransmittedDataInfo(params);
}

ERR_CODE ControllerZK::GetChannelStatus(ParamExchange& paramOut, std::vector<int32>* status, XJStringA& answerText,
                                        double* specialTimeout)
{
    // The command gets an exchange of its own, and the status codes below are read from there and
    // not from the caller's parameters.
    ParamExchange local{XJStringA("ChannelStatus")};
    SHOW_SENSOR_ERROR(
        CallSensorCmdToText("ControllerZK::GetChannelStatus", paramOut, local, answerText, specialTimeout));
    if (status) {
        // Sized to 32 entries whatever the model, so callers can index by channel. A channel
        // without an answer parameter reads 0.
        status->assign(size_t(kChannelCount), 0);
        for (int32 i = 0; i < kChannelCount; ++i) {
            const ParamExchange::Entry* e =
                local.FindParameter(ControllerChannelParam("SA_ChExist", i + 1).c_str(), ParamExchange::INT32);
            (*status)[size_t(i)] = e ? e->GetInt() : 0;
        }
    }
    return VerifyNoSensorError();
}
