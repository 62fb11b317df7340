// ControllerWYE: the output record and frame layout, the conversion of each
// value by the object of its place (hosted sensors scale their own), error
// values, time stamps, the description of the transmitted values and the
// major signal; the child objects' conversions.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Base/XJLogFile.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kInvalid = -1e10;

// Error codes -4, -5, -6, -9 and -10 only a sensor reports: the unit's own
// values read them as plain invalid (-1e10).
bool IsSensorOnlyError(int32 output, int32 raw)
{
    if (output == 5) {
        return raw == 262076 || raw == 262077 || raw == 262078 || raw == 262081 || raw == 262082;
    }
    if (output == 2) {
        return raw == 2147483637 || raw == 2147483638 || raw == 2147483641 || raw == 2147483642 || raw == 2147483643;
    }
    return false;
}

double UnitErrorValue(SensorVQ& object, int32 raw, int32 valueIndex, int32 mode)
{
    const int32 output = object.m_DataOutInterface.load();
    if ((output != 2 && output != 5) || IsSensorOnlyError(output, raw)) {
        return kInvalid;
    }
    return object.SensorVQ::ErrorValue(raw, valueIndex, mode);
}

bool IsCalcValueKind(int32 kind)
{
    return kind == 8 || (kind >= 18 && kind <= 20);
}

}  // namespace

// --- child objects -----------------------------------------------------------------

double ControllerWYE::WYEChannelHelper::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return UnitErrorValue(*this, rawValue, valueIndex, mode);
}

double ControllerWYE::WYECalc::RawToScaled(int32 rawValue, int32 kind)
{
    const int32 output = m_DataOutInterface.load();
    const uint32 u = uint32(rawValue);
    if (output != 2 && output != 5) {
        return double(rawValue);
    }
    if (IsCalcValueKind(kind)) {
        if (output == 2) {
            return double(rawValue) / 1e6;
        }
        const double lo = m_RangeMin.load();
        const double hi = m_RangeMax.load();
        if (lo == hi) {
            return double(rawValue);
        }
        return lo + (hi - lo) * double(rawValue) * 7.62939453125e-6;
    }
    if (kind == 9 || kind == 11) {
        return double(u);
    }
    if (kind == 10) {
        if (output == 2) {
            return double(u) / 1e6;
        }
        // 256 µs ticks.
        const uint64 ticks = uint64(int64(rawValue)) << 8;
        return double(ticks) / 1e6;
    }
    return double(rawValue);
}

bool ControllerWYE::WYECalc::IsValidValue(int32 rawValue, int32 kind, double)
{
    const int32 output = m_DataOutInterface.load();
    if (output != 2 && output != 5) {
        return false;
    }
    if (IsCalcValueKind(kind)) {
        return output == 5 ? uint32(rawValue) <= 131071u : rawValue < 2147483392;
    }
    return kind >= 9 && kind <= 11;
}

bool ControllerWYE::WYENoSensor::IsValidValue(int32 rawValue, int32 kind, double)
{
    if (kind == 0 || kind == 4) {
        return uint32(rawValue) <= 131071u;
    }
    if (kind >= 1 && kind <= 7) {
        return rawValue == 0;
    }
    return false;
}

// --- conversions of the unit ------------------------------------------------------

int32 ControllerWYE::ValueOutputIndex(int32 valueIndex)
{
    return valueIndex >= 0 && valueIndex < kKindCount ? m_SelectedData[valueIndex].load() : -1;
}

double ControllerWYE::RawToScaled(int32 rawValue, int32 kind)
{
    const int32 place = PlaceOfKind(kind);
    ZKSensor* object = PlaceObject(place);
    if (!object) {
        return double(rawValue);
    }
    return object->RawToScaled(rawValue, kind);
}

double ControllerWYE::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

double ControllerWYE::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const int32 kind = ValueOutputIndex(valueIndex);
    ZKSensor* object = PlaceObject(PlaceOfKind(kind));
    if (!object) {
        return SensorVQ::ScaleRawValue(rawValue, valueIndex, companion);
    }
    const int32 c = m_ValInFrame[kind].load();
    const int32 output = m_DataOutInterface.load();
    if (c == -1 || (object->SensorType() == 70 && output == 5)) {
        // Passed through, apart from the error marks.
        if (output == 2) {
            return rawValue == 0x7FFFFF07 ? -10000000007.0 : double(rawValue);
        }
        if (output == 5) {
            return rawValue == 262079 || rawValue == 261895 ? -10000000007.0 : double(rawValue);
        }
        return -10000000007.0;
    }
    return object->ScaleRawValue(rawValue, c, companion);
}

bool ControllerWYE::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    const int32 kind = ValueOutputIndex(valueIndex);
    ZKSensor* object = PlaceObject(PlaceOfKind(kind));
    if (!object) {
        return false;
    }
    const int32 c = m_ValInFrame[kind].load();
    // Passed-through values keep their own path.
    if (c == -1 || (object->SensorType() == 70 && m_DataOutInterface.load() == 5)) {
        return false;
    }
    return object->PlanValueScale(c, plan);
}

double ControllerWYE::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return UnitErrorValue(*this, rawValue, valueIndex, mode);
}

ERR_CODE ControllerWYE::ErrorValueText(ParamExchange& params)
{
    SHOW_SENSOR_ERROR(SensorVQ::ErrorValueText(params));
    XJStringA text;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_SensorErrorValueText", text, m_SensorErrorMsg, true));
    // Peak errors and "laser off" come from the sensors, never from the unit.
    text.Replace("-4: No peak detected\r\n-5: Peak is located in front of the measuring range\r\n-6: Peak is "
                 "located after the measuring range\r\n",
                 "");
    text.Replace("-9: Peak is too wide\r\n-10: Laser is off\r\n", "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    static const char* const kChannelTexts[2] = {"SA_SensorErrorValueText_Ch1", "SA_SensorErrorValueText_Ch2"};
    ErrorMsgNoError ignored;
    for (int32 channel = ChIdx1; channel <= ChIdx2; ++channel) {
        params.SetParameter(kChannelTexts[channel], XJStringA(), true);
        ZKSensor* hosted = PlaceObject(channel);
        if (!IsHostedSensor(hosted)) {
            continue;
        }
        ParamExchange hostedTexts;
        if (hosted->ErrorValueText(hostedTexts) == ERR_NOERROR) {
            params.SetParameter(kChannelTexts[channel],
                                hostedTexts.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored), true);
        }
    }
    return VerifyNoSensorError();
}

int32 ControllerWYE::SensorTimestampKind()
{
    return (m_Output.load() & (1u << 10)) ? 1 : 0;
}

void ControllerWYE::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (ValueOutputIndex(valueIndex) == 10) {
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, 10) * 1000.0;
    }
}

double ControllerWYE::SensorTimestampPeriod()
{
    if (SensorTimestampKind() != 1) {
        return 0.0;
    }
    switch (m_DataOutInterface.load()) {
    case 2:
        return 4294967.296;
    case 5:
        return RawToScaled(262144, 10) * 1000.0;
    default:
        return 0.0;
    }
}

double ControllerWYE::CalcSamplerate()
{
    const double measRate = m_MeasRate.load();
    const int32 trigger = m_TriggerMode.load();
    const int32 sync = m_SyncMode.load();
    const double rate = trigger == 0 && (sync == 0 || sync == 1) ? measRate * 1000.0 : 0.0;
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerWYE::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f (%.3f), m_TriggerMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), measRate, measRate * 1000.0, int(trigger), rate);
    return rate;
}

// --- output record ------------------------------------------------------------------

void ControllerWYE::CalcTransmittedData()
{
    if (!m_OutputChanged.load()) {
        return;
    }
    m_OutputChanged.store(false);
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    const uint32 out = m_Output.load();
    XJStringA flags;
    for (int32 k = 0; k < kKindCount; ++k) {
        flags.FormatAppend("%s%s= %d", k ? ", " : "", WYETables::kKinds[k].member, int((out >> k) & 1u));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerWYE::CalcTransmittedData", "Enter, this= %lpPtr, %s",
                     static_cast<void*>(this), flags.c_str());
    int32 list[kKindCount];
    int32 n = 0;
    for (int32 k = 0; k < kKindCount; ++k) {
        if (out & (1u << k)) {
            list[n++] = k;
        }
    }
    for (int32 j = 0; j < kKindCount; ++j) {
        m_SelectedData[j].store(j < n ? list[j] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    SensorVQ::CalcTransmittedData();
}

bool ControllerWYE::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    (void)skipData;
    fifoOverflow = false;
    const int32 kind = EthernetHeaderKind();
    const DataHeader h(header, DataHeader::HeaderLength(kind), kind);
    const uint8* flags = h.OutputFlags();
    if (!flags) {
        return false;
    }
    const uint32 word = DataHeader::ReadU32(flags);
    uint32 out = m_Output.load();
    bool changed = false;
    for (int32 k = 0; k < kKindCount; ++k) {
        const uint32 bit = 1u << k;
        const bool want = (word & bit) != 0;
        const bool have = (out & bit) != 0;
        if (want != have) {
            out = want ? (out | bit) : (out & ~bit);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d",
                             WYETables::kKinds[k].member, int(have), int(want));
            changed = true;
        }
    }
    m_Output.store(out);
    fifoOverflow = (word & (1u << 29)) != 0;
    if (changed) {
        m_OutputChanged.store(true);
    }
    return changed;
}

void ControllerWYE::ClearOutputBit(int32 kind, const XJStringA& location)
{
    const uint32 bit = 1u << kind;
    const uint32 old = m_Output.load();
    if (!(old & bit)) {
        return;
    }
    m_Output.store(old & ~bit);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_Output.%s= %d, set m_OutputChanged to true",
                     WYETables::kKinds[kind].member, 0);
    m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(*this);
}

void ControllerWYE::ClearOutputInfo()
{
    const XJStringA location("ControllerWYE::ClearOutputInfo");
    for (int32 k = 0; k < kKindCount; ++k) {
        ClearOutputBit(k, location);
    }
    CalcTransmittedData();
}

ERR_CODE ControllerWYE::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    return GetAllParameters(&params, 0, allAnswers, specialTimeout);
}

ERR_CODE ControllerWYE::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ControllerWYE::EnableMajorSignal";
    const int32 output = m_DataOutInterface.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_DataOutInterface= %d",
                     static_cast<void*>(this), int(output));
    const char* command = nullptr;
    const char* flag = nullptr;
    switch (output) {
    case 2:
        command = "Update_Output_ETH";
        flag = "SP_OutputWYEValue_ETH";
        break;
    case 5:
        command = "Update_Output_USB";
        flag = "SP_OutputWYEValue_USB";
        break;
    default:
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command %s", command);
    ParamExchange local{XJStringA(command)};
    local.SetParameter(flag, int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

// --- description of the values ----------------------------------------------------------

XJStringA ControllerWYE::ChannelIdentification(int32 channel) const
{
    return IdentificationText(m_SensorInfo[channel]);
}

bool ControllerWYE::CalcSensorTransmittedDataInfo(int32 kind, XJStringA& rawName, XJStringA& scaledName,
                                                  XJStringA& rawUnit, XJStringA& scaledUnit, XJStringA& info,
                                                  double& rawMin, double& rawMax, double& viewRange, double& scaledMin,
                                                  double& scaledMax)
{
    const int32 place = PlaceOfKind(kind);
    if (place != ChIdx1 && place != ChIdx2) {
        return false;
    }
    const int32 channel = place + 1;
    ZKSensor* hosted = PlaceObject(place);
    ParamExchange described;
    if (IsHostedSensor(hosted) && hosted->GetTransmittedDataInfo(described) == ERR_NOERROR) {
        rawName = "additional (n.a.)";
        scaledName = rawName;
        rawUnit.Empty();
        scaledUnit.Empty();
        info.Empty();
        rawMin = rawMax = viewRange = scaledMin = scaledMax = 0.0;
        int32 lookup = kind;
        if (kind >= 12 && kind <= 14) {
            lookup = 0;
        } else if (kind >= 15 && kind <= 17) {
            lookup = 4;
        }
        const int32 d = m_ValInFrame[lookup].load();
        if (d != -1) {
            const int32 p = d + 1;
            auto text = [&](const char* pattern, XJStringA& out) {
                described.ExtractParameter(XJStringA::FormatS(pattern, int(p)).c_str(), out, m_SensorErrorMsg, true);
            };
            auto number = [&](const char* pattern, double& out) {
                described.ExtractParameter(XJStringA::FormatS(pattern, int(p)).c_str(), out, m_SensorErrorMsg, true);
            };
            text("IA_Raw_Name%d", rawName);
            text("IA_Scaled_Name%d", scaledName);
            text("IA_Raw_Unit%d", rawUnit);
            text("IA_Scaled_Unit%d", scaledUnit);
            text("IA_AdditionalInfo%d", info);
            number("IA_Raw_RangeMin%d", rawMin);
            number("IA_Raw_RangeMax%d", rawMax);
            number("IA_Scaled_RangeMin%d", scaledMin);
            number("IA_Scaled_RangeMax%d", scaledMax);
            number("IA_ViewRange%d", viewRange);
        }
        static const char* const kStat[3] = {" Min", " Max", " Peak"};
        const char* stat = kind >= 12 ? kStat[(kind - 12) % 3] : "";
        rawName = XJStringA::FormatS("Sensor%d %s%s", int(channel), rawName.c_str(), stat);
        scaledName = XJStringA::FormatS("Sensor%d %s%s", int(channel), scaledName.c_str(), stat);
        return true;
    }
    static const char* const kQuantity[4] = {"Value", "Additional", "Shutter", "Intensity"};
    static const char* const kStatName[3] = {"Min", "Max", "Peak"};
    scaledName.Empty();
    rawUnit.Empty();
    scaledUnit.Empty();
    rawMin = rawMax = viewRange = scaledMin = scaledMax = 0.0;
    if (kind <= 7) {
        rawName = XJStringA::FormatS("Sensor%d (not connected) %s", int(channel), kQuantity[kind % 4]);
    } else {
        rawName = XJStringA::FormatS("Sensor%d (not connected) Value %s", int(channel), kStatName[kind % 3]);
    }
    return false;
}

ERR_CODE ControllerWYE::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 output = m_DataOutInterface.load();
    int32 n = 0;
    if (output == 2 || output == 5) {
        n = std::max(int32(0), ValsPerFrameInRingBuffer());
    }
    const bool eth = output == 2;
    const double uMax = eth ? 4294967295.0 : 262143.0;
    static const char* const kMicro = "\xC2\xB5s";
    static const int32 kPlain = 65535;
    double mainView = 0.0;
    for (int32 i = 0; i < n; ++i) {
        const int32 k = i + 1;
        const int32 r = m_SelectedData[i].load();
        const int32 place = PlaceOfKind(r);
        if (place == ChIdx1 || place == ChIdx2) {
            const int32 channel = place + 1;
            if (m_ChannelMode[place].load() == 2) {
                const int32 slot = r <= 7 ? r % 4 : -1;
                const XJStringA base = XJStringA::FormatS("Encoder%d", int(channel));
                if (slot == 0) {
                    const XJStringA name = eth ? base : base + " (Low)";
                    const double top = eth ? 4294967295.0 : 65535.0;
                    AddTransmittedValueInfo(params, k, r, 0, name.c_str(), kPlain, "", "", "", 0.0, top, 0.0, 0.0, top);
                } else if (slot == 1) {
                    const XJStringA name = eth ? XJStringA("n.a.") : base + " (High)";
                    AddTransmittedValueInfo(params, k, r, 0, name.c_str(), kPlain, "", "", "", 0.0, eth ? 0.0 : 65535.0,
                                            0.0, -1.0, -1.0);
                } else {
                    AddTransmittedValueInfo(params, k, r, 0, "n.a.", kPlain, "", "", "", 0.0, 0.0, 0.0, -1.0, -1.0);
                }
                continue;
            }
            XJStringA rawName, scaledName, rawUnit, scaledUnit, info;
            double rawMin = 0, rawMax = 0, view = 0, scaledMin = 0, scaledMax = 0;
            CalcSensorTransmittedDataInfo(r, rawName, scaledName, rawUnit, scaledUnit, info, rawMin, rawMax, view,
                                          scaledMin, scaledMax);
            if (m_SensorErrorMsg.HasError()) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "CalcSensorTransmittedDataInfo (index, rawName, scaledName, rawUnit, "
                                       "scaledUnit, locAdditionalInfo, rawRangeMin, rawRangeMax, viewRange, "
                                       "scaledRangeMin, scaledRangeMax)");
            }
            const XJStringA fullInfo = ChannelIdentification(place) + info;
            const bool major = r == 0 || r == 4;
            if (major) {
                mainView = std::max(mainView, view);
            }
            AddTransmittedValueInfo(params, k, r, major ? 1 : 0, rawName.c_str(), scaledName.c_str(), rawUnit.c_str(),
                                    scaledUnit.c_str(), fullInfo.c_str(), rawMin, rawMax, view, scaledMin, scaledMax);
            continue;
        }
        if (IsCalcValueKind(r)) {
            static const char* const kStat[3] = {" Min", " Max", " Peak"};
            const XJStringA name = XJStringA("WYE Value") + (r == 8 ? "" : kStat[r - 18]);
            double view = mainView;
            if (!eth) {
                WYECalc* calc = Calc();
                const double span = calc ? std::fabs(calc->RangeMax() - calc->RangeMin()) : 0.0;
                view = span != 0.0 ? 0.05 * span : 0.05 * 131071.0;
            }
            AddTransmittedValueInfo(params, k, r, r == 8 ? 1 : 0, name.c_str(), "", eth ? "nm" : "", "mm", "",
                                    eth ? -2147483648.0 : 0.0, eth ? 2147483647.0 : 131071.0, view, -1.0, -1.0);
        } else if (r == 9) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Counter", kPlain, "", "", "", 0.0, uMax, 0.0,
                                    eth ? 0.0 : -1.0, eth ? 4294967295.0 : -1.0);
        } else if (r == 10) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Timestamp", "", eth ? kMicro : "", "s", "", 0.0, uMax, 0.0,
                                    eth ? 0.0 : -1.0, eth ? 4294.967295 : -1.0);
        } else if (r == 11) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Digital IO", kPlain, "", "", "", 0.0, 8191.0, 0.0, -1.0,
                                    -1.0);
        }
        // Any other kind (-1) describes nothing; the number still advances.
    }
    params.SetParameter("IA_ValuesPerFrame", n, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
