// The data rate an ASCII sensor is expected to send at, its limit by the
// serial link's baud rate, the sensor's real baud rate from its serial
// clock, and the scaling of raw values with their error values.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

double SensorVQ::CalcDatarate()
{
    static const char* const kLocation = "SensorVQ::CalcDatarate";
    const int32 vals = ValsPerFrameFromSensor();
    const int32 output = m_DataOutInterface.load();
    const double old = m_TimestampHelper.ExpectedDatarate();
    double rate = 0.0;
    if ((output == 2 && m_EthernetMode.load() != 0) || vals == 0) {
        if (old != 0.0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "this= %lpPtr, m_DataOutInterface= %d, m_EthernetMode= %d, valPerFrameFromSensor= %d, "
                             "change m_TimestampHelper.ExpectedDatarate() from %.3f to 0.0",
                             static_cast<void*>(this), int(output), int(m_EthernetMode.load()), int(vals), old);
        }
    } else if (m_ResamplingCount.load() <= 0) {
        if (old != 0.0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "this= %lpPtr, change m_TimestampHelper.ExpectedDatarate() from %.3f to 0.0",
                             static_cast<void*>(this), old);
        }
    } else {
        const uint32 device = m_ResamplingDevice.load();
        const bool resample = (output == 1 && (device & kResampleBits[0])) ||
                              (output == 2 && (device & kResampleBits[1])) ||
                              (output == 5 && (device & kResampleBits[2]));
        const double samplerate = m_Samplerate.load();
        rate = resample ? samplerate / double(m_ResamplingCount.load()) : samplerate;
        rate = CalcDatarateOfBaudrate(rate);
        if (rate != old) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "this= %lpPtr, m_DataOutInterface= %d, m_Samplerate= %.3f, resample= %d, change "
                             "m_TimestampHelper.ExpectedDatarate() from %.3f to %.3f",
                             static_cast<void*>(this), int(output), samplerate, resample ? 1 : 0, old, rate);
        }
    }
    return SetDatarate(rate, false);
}

double SensorVQ::CalcDatarateOfBaudrate(double desired)
{
    if (RemoteInterfaceType() != 1) {
        return desired;
    }
    HWInterface* data = DataHWDev();
    const double baud = data ? RealSensorBaudrate(data->GetBaudrate()) : 0.0;
    const double bitTime = data ? BitsOfCharacter(data->GetBitsPerCharacter()) : 0.0;
    const double extra = ExtraCharacterTime();
    const int32 b = BytesPerFrameFromSensor();
    if (baud <= 0.0 || bitTime <= 0.0 || desired <= 0.0 || b <= 0) {
        return desired;
    }
    const double div = double(int64((bitTime / baud + extra) * double(b) * desired + 1.0));
    if (div == 1.0) {
        return desired;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVQ::CalcDatarateOfBaudrate",
                     "change desiredDatarate from %.3f to %.3f", desired, desired / div);
    return desired / div;
}

double SensorVQ::RealSensorBaudrate(int32 nominalBaudrate)
{
    const double clock = SensorUartClock();
    if (nominalBaudrate > 0 && clock > 0.0) {
        const int64 div = int64(clock / double(nominalBaudrate) + 0.5);
        if (div > 0) {
            return clock / double(div);
        }
    }
    return ZKSensor::RealSensorBaudrate(nominalBaudrate);
}

double SensorVQ::FrameTransferTime()
{
    if (RemoteInterfaceType() != 1) {
        return 0.0;
    }
    const double rate = DataLinkByteRate();
    if (rate <= 0.0) {
        return 0.0;
    }
    int32 bytes = BytesPerFrameFromSensor();
    if (VideoSignalsSupported()) {
        bytes += VideoSignalBytesPerFrame();
    }
    return double(bytes) / rate * 1000.0;
}

double SensorVQ::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

double SensorVQ::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const int32 output = ValueOutputIndex(valueIndex);
    if (output < 0 || output > 167) {
        return 0.0;
    }
    if (IsValidValue(rawValue, valueIndex, companion)) {
        const double scaled = ScaleOutputValue(rawValue, valueIndex);
        m_LastValue[output] = scaled;
        return scaled;
    }
    if (IsRawErrorValue(rawValue, valueIndex)) {
        return ErrorValueReplacement(rawValue, valueIndex);
    }
    return -1e10;
}

double SensorVQ::LastValidValue(int32 outputIndex)
{
    return outputIndex >= 0 && outputIndex <= 167 ? m_LastValue[outputIndex] : 0.0;
}

double SensorVQ::ErrorValue(int32 rawValue, int32, int32)
{
    const int32 output = m_DataOutInterface.load();
    if ((output == 1 || output == 5) && rawValue >= 262073 && rawValue <= 262082) {
        return -1e10 - double(rawValue - 262072);
    }
    if (output == 2 && rawValue >= 0x7FFFFFF5 && rawValue <= 0x7FFFFFFB) {
        return -1e10 - double(0x7FFFFFFF - rawValue);
    }
    return -1e10;
}

bool SensorVQ::FirmwareVersionAtLeast(double version)
{
    XJStringA text;
    {
        HWInterface* data = DataHWDev();
        XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
        text = m_FirmwareVersion;
    }
    // "1.062 ..." read as a number in the C locale, whatever the caller's.
    const char* p = text.c_str();
    while (*p == ' ') {
        ++p;
    }
    double value = 0.0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10.0 + (*p++ - '0');
        digits = true;
    }
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10.0) {
            value += (*p - '0') * scale;
            digits = true;
        }
    }
    return digits && value >= version - 1e-9;
}
