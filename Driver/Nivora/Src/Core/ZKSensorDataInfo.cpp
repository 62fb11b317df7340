// What each transferred value of a frame is (the description answered by
// "Get_TransmittedDataInfo"), and which outputs are transferred at all.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The entries that describe one value, each followed by its number.
const char* const kValueEntries[] = {
    "IA_Index",           "IA_Raw_Name",       "IA_Scaled_Name",     "IA_Raw_Unit",        "IA_Scaled_Unit",
    "IA_Raw_RangeMin",    "IA_Raw_RangeMax",   "IA_Scaled_RangeMin", "IA_Scaled_RangeMax", "IA_Raw_Datarate",
    "IA_Scaled_Datarate", "IA_AdditionalInfo", "IA_ViewRange",       "IA_MajorSignal",
};

XJStringA Numbered(const char* prefix, int32 n)
{
    return XJStringA::FormatS("%s%d", prefix, int(n));
}

void RemoveAll(ParamExchange& params, const XJStringA& name)
{
    while (params.RemoveParameter(name.c_str())) {
    }
}

// Renames by whole names: a text replacement of "IA_Index2" would also
// catch "IA_Index20".
void RenumberValue(ParamExchange& params, int32 from, int32 to)
{
    for (const char* prefix : kValueEntries) {
        const XJStringA target = Numbered(prefix, to);
        RemoveAll(params, target);
        ParamExchange::Entry* entry = params.FindParameter(Numbered(prefix, from).c_str());
        if (entry) {
            entry->m_Name = target;
        }
    }
}

void RemoveValue(ParamExchange& params, int32 n)
{
    for (const char* prefix : kValueEntries) {
        RemoveAll(params, Numbered(prefix, n));
    }
}

int32 ToInt32(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return int32(std::max(double(INT32_MIN), std::min(double(INT32_MAX), v)));
}

// The output indexes selected for transfer; bits not grown yet are set.
bool IsSelected(const std::vector<bool>& bits, int32 index)
{
    return index < 0 || size_t(index) >= bits.size() || bits[size_t(index)];
}

}  // namespace

ERR_CODE ZKSensor::RunTransmittedDataInfo(ParamExchange& params)
{
    HWInterface* dev = DataHWDev();
    XJAutoLock dataLock(dev ? &dev->m_BufferWriteLock : nullptr);
    m_FirstDataPacket.store(false);
    return GetTransmittedDataInfo(params);
}

ERR_CODE ZKSensor::GetTransmittedDataInfo(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::GetTransmittedDataInfo";
    if (!params.FindParameter("IA_VideoSignalsPerFrame")) {
        params.SetParameter("IA_VideoSignalsPerFrame", int32_t(0), false);
    }
    int32 maximum = MaxValuesPerFrame();
    int32 valuesPerFrame = 0;
    int32 videoSignals = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IA_ValuesPerFrame", valuesPerFrame, m_SensorErrorMsg, true));
    SHOW_SENSOR_ERROR(params.ExtractParameter("IA_VideoSignalsPerFrame", videoSignals, m_SensorErrorMsg, true));
    if (valuesPerFrame > 0 && m_TimestampHelper.m_ReferenceTimestamp.load() != 0) {
        AddTransmittedValueInfo(params, valuesPerFrame + 1, -1, 0, "-", "Reference Timestamp", "", "ms", "", 0.0, 0.0,
                                0.0, 0.0, 4500000000000.0);
        ++valuesPerFrame;
        ++maximum;
        params.SetParameter("IA_ValuesPerFrame", int32_t(valuesPerFrame), true);
    }
    params.SetParameter("IA_MaxValuesPerFrame", int32_t(maximum), true);
    params.SetParameter("IA_MaxOutputIndex", int32_t(MaxOutputIndex()), true);
    const double samplerate = m_Samplerate.load();
    const double datarate = m_TimestampHelper.ConstantDatarate();
    params.SetParameter("IA_Samplerate", samplerate, true);
    params.SetParameter("IA_Datarate", datarate, true);
    if (m_TransferMode.load() == Selected) {
        SHOW_SENSOR_ERROR(RemoveUnselectedSignals(params, valuesPerFrame));
    }

    if (m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "IA_ValuesPerFrame= %d, IA_MaxValuesPerFrame= %d, IA_MaxOutputIndex= %d, "
                         "IA_VideoSignalsPerFrame= %d",
                         int(valuesPerFrame), int(maximum), int(MaxOutputIndex()), int(videoSignals));
        for (int32 n = 1; n <= valuesPerFrame; ++n) {
            XJStringA rawName, rawUnit, scaledName, scaledUnit;
            double rawMin = 0.0, rawMax = 0.0, scaledMin = 0.0, scaledMax = 0.0;
            params.ExtractParameter(Numbered("IA_Raw_Name", n).c_str(), rawName, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Raw_RangeMin", n).c_str(), rawMin, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Raw_RangeMax", n).c_str(), rawMax, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Raw_Unit", n).c_str(), rawUnit, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Scaled_Name", n).c_str(), scaledName, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Scaled_RangeMin", n).c_str(), scaledMin, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Scaled_RangeMax", n).c_str(), scaledMax, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_Scaled_Unit", n).c_str(), scaledUnit, m_SensorErrorMsg, true);
            SHOW_SENSOR_ERROR_TEXT("reading the value description back");
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "%2d Raw: %s[%.1f..%.1f %s], Scaled: %s[%.3f..%.3f %s]", int(n), rawName.c_str(), rawMin,
                             rawMax, rawUnit.c_str(), scaledName.c_str(), scaledMin, scaledMax, scaledUnit.c_str());
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Samplerate: %.1f, Datarate: %.1f", samplerate,
                         datarate);
        for (int32 m = 1; m <= videoSignals; ++m) {
            XJStringA name;
            int32 pixels = 0, pixelBytes = 0;
            params.ExtractParameter(Numbered("IA_VideoSignalName", m).c_str(), name, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_VideoSignalPixelCount", m).c_str(), pixels, m_SensorErrorMsg, true);
            params.ExtractParameter(Numbered("IA_VideoSignalPixelByteSize", m).c_str(), pixelBytes, m_SensorErrorMsg,
                                    true);
            SHOW_SENSOR_ERROR_TEXT("reading the video signal description back");
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s (%d pixel each %d bytes) with length ",
                             name.c_str(), int(pixels), int(pixelBytes));
        }
    }
    return VerifyNoSensorError();
}

void ZKSensor::AddTransmittedValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 majorSignal,
                                       const char* name, const char* secondName, const char* rawUnit,
                                       const char* scaledUnit, const char* info, double rawMin, double rawMax,
                                       double viewRange, double scaledMin, double scaledMax)
{
    XJStringA rawName;
    XJStringA scaledName;
    if (name && *name) {
        if (secondName && *secondName) {
            rawName = name;
            scaledName = secondName;
        } else {
            rawName.Format("%s (raw)", name);
            scaledName.Format("%s (scaled)", name);
        }
    }
    params.SetParameter(Numbered("IA_Index", n).c_str(), int32_t(outputIndex), true);
    params.SetParameter(Numbered("IA_Raw_Name", n).c_str(), rawName, true);
    params.SetParameter(Numbered("IA_Scaled_Name", n).c_str(), scaledName, true);
    params.SetParameter(Numbered("IA_Raw_Unit", n).c_str(), XJStringA(rawUnit ? rawUnit : ""), true);
    params.SetParameter(Numbered("IA_Scaled_Unit", n).c_str(), XJStringA(scaledUnit ? scaledUnit : ""), true);
    params.SetParameter(Numbered("IA_AdditionalInfo", n).c_str(), XJStringA(info ? info : ""), true);
    params.SetParameter(Numbered("IA_Raw_RangeMin", n).c_str(), rawMin, true);
    params.SetParameter(Numbered("IA_Raw_RangeMax", n).c_str(), rawMax, true);
    if (scaledMin == -1.0 && scaledMax == -1.0) {
        // The class's own scaling of both ends of the raw range.
        scaledMin = RawToScaled(ToInt32(rawMin), outputIndex);
        scaledMax = RawToScaled(ToInt32(rawMax), outputIndex);
        if (scaledMax < scaledMin) {
            std::swap(scaledMin, scaledMax);
        }
    }
    params.SetParameter(Numbered("IA_Scaled_RangeMin", n).c_str(), scaledMin, true);
    params.SetParameter(Numbered("IA_Scaled_RangeMax", n).c_str(), scaledMax, true);
    if (viewRange < 0.0) {
        // A negative view range is a share of the scaled span.
        viewRange = std::fabs((scaledMax - scaledMin) * viewRange);
    }
    params.SetParameter(Numbered("IA_ViewRange", n).c_str(), viewRange, true);
    const double datarate = m_TimestampHelper.ConstantDatarate();
    params.SetParameter(Numbered("IA_Raw_Datarate", n).c_str(), datarate, true);
    params.SetParameter(Numbered("IA_Scaled_Datarate", n).c_str(), datarate, true);
    params.SetParameter(Numbered("IA_MajorSignal", n).c_str(), int32_t(majorSignal == 1 ? 1 : 0), true);
}

void ZKSensor::AddTransmittedValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 majorSignal,
                                       const char* name, int32 nameNumber, const char* rawUnit, const char* scaledUnit,
                                       const char* info, double rawMin, double rawMax, double viewRange,
                                       double scaledMin, double scaledMax)
{
    if (!name || !*name || nameNumber == 65535) {
        // One name for both values.
        const char* both = name ? name : "";
        AddTransmittedValueInfo(params, n, outputIndex, majorSignal, both, both, rawUnit, scaledUnit, info, rawMin,
                                rawMax, viewRange, scaledMin, scaledMax);
        return;
    }
    // The number fills the name's "%d"; the name is no format of its own.
    XJStringA numbered(name);
    const int at = numbered.Find("%d");
    if (at >= 0) {
        numbered = numbered.Left(at) + XJStringA::FormatS("%d", int(nameNumber)) + numbered.Mid(at + 2);
    }
    AddTransmittedValueInfo(params, n, outputIndex, majorSignal, numbered.c_str(), "", rawUnit, scaledUnit, info,
                            rawMin, rawMax, viewRange, scaledMin, scaledMax);
}

ERR_CODE ZKSensor::RemoveUnselectedSignals(ParamExchange& params, int32& count)
{
    int32 kept = 0;
    int32 keptValues = 0;
    for (int32 n = 1; n <= count; ++n) {
        int32 index = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter(Numbered("IA_Index", n).c_str(), index, m_SensorErrorMsg, true));
        if (index == -1 || IsSelected(m_TransferredSignal, index)) {
            ++kept;
            if (kept != n) {
                RenumberValue(params, n, kept);
            }
            if (index != -1) {
                ++keptValues;
            }
        } else {
            RemoveValue(params, n);
        }
    }
    m_ValsPerFrameForTransfer.store(keptValues);
    if (kept != count) {
        count = kept;
        params.SetParameter("IA_ValuesPerFrame", int32_t(kept), true);
    }
    return VerifyNoSensorError();
}

int32 ZKSensor::ValsPerFrameForTransferData()
{
    const int32 timestampValue = m_TimestampHelper.m_ReferenceTimestamp.load() != 0 ? 1 : 0;
    if (m_TransferMode.load() == Any) {
        return ValsPerFrameInRingBuffer() + timestampValue;
    }
    int32 counted = m_ValsPerFrameForTransfer.load();
    if (counted < 0) {
        // The description counts the values that survive the selection.
        ParamExchange description(XJStringA("Get_TransmittedDataInfo"));
        RunTransmittedDataInfo(description);
        counted = m_ValsPerFrameForTransfer.load();
    }
    return counted < 0 ? 0 : counted + timestampValue;
}

ERR_CODE ZKSensor::GetTransferredData(ParamExchange& params)
{
    double timeout = -1.0;
    SHOW_SENSOR_ERROR(
        params.ExtractParameter("CP_SensorAnswerTimeout", timeout, -1.0, 2147483647.0, m_SensorErrorMsg, false));
    const int32 mode = m_TransferMode.load();
    params.SetParameter("IA_TransferMode", int32_t(mode), true);
    if (mode == Any) {
        return VerifyNoSensorError();
    }
    const int32 outputs = std::max(MaxOutputIndex() + 1, 0);
    {
        // The reader thread reads the bits under the data lock.
        HWInterface* dev = DataHWDev();
        XJAutoLock dataLock(dev ? &dev->m_BufferWriteLock : nullptr);
        if (m_TransferredSignal.size() < size_t(outputs)) {
            m_TransferredSignal.resize(size_t(outputs), true);
        }
    }
    for (int32 i = 0; i < outputs; ++i) {
        params.SetParameter(XJStringA::FormatS("IA_UniqueIndex%d", int(i)).c_str(),
                            int32_t(m_TransferredSignal[size_t(i)] ? 1 : 0), true);
    }
    return LogTimeoutAndLeave(params, "ZKSensor::GetTransferredData", "Get_TransferredData", timeout, timeout);
}

ERR_CODE ZKSensor::SetTransferredData(ParamExchange& params, bool requireEveryIndex, bool keepUnspecified)
{
    static const char* const kLocation = "ZKSensor::SetTransferredData";
    double timeout = -1.0;
    SHOW_SENSOR_ERROR(
        params.ExtractParameter("CP_SensorAnswerTimeout", timeout, -1.0, 2147483647.0, m_SensorErrorMsg, false));
    int32 mode = m_TransferMode.load();
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_TransferMode", mode, 0, 1, m_SensorErrorMsg, !keepUnspecified));

    // Every entry is checked before anything changes: a refused command
    // leaves the selection as it was.
    std::vector<bool> bits = m_TransferredSignal;
    if (mode == Selected) {
        const int32 outputs = std::max(MaxOutputIndex() + 1, 0);
        if (bits.size() < size_t(outputs)) {
            bits.resize(size_t(outputs), true);
        }
        for (int32 i = 0; i < outputs; ++i) {
            bool value = keepUnspecified ? bool(bits[size_t(i)]) : true;
            SHOW_SENSOR_ERROR(params.ExtractParameter(XJStringA::FormatS("IP_UniqueIndex%d", int(i)).c_str(), value,
                                                      m_SensorErrorMsg, requireEveryIndex));
            bits[size_t(i)] = value;
        }
        for (int32 i = 0; i < outputs; ++i) {
            const bool before = size_t(i) < m_TransferredSignal.size() ? bool(m_TransferredSignal[size_t(i)]) : true;
            if (before != bits[size_t(i)]) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                 "Change m_TransferredSignal[%d] from %s to %s", int(i), BoolToText(before),
                                 BoolToText(bits[size_t(i)]));
            }
        }
    }
    {
        HWInterface* dev = DataHWDev();
        XJAutoLock dataLock(dev ? &dev->m_BufferWriteLock : nullptr);
        m_TransferMode.store(mode);
        m_TransferredSignal.swap(bits);
        m_ValsPerFrameForTransfer.store(-1);
    }
    if (mode == Any) {
        return VerifyNoSensorError();
    }
    return LogTimeoutAndLeave(params, kLocation, "Set/Reset/Update_TransferredData", timeout, timeout);
}
