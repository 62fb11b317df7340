// Time stamps and data rate: the reference time stamp kind a caller asks
// for, the reset of the time base, the expected data rate and the precise
// system time.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"

void ZKSensor::ResetTimestamps()
{
    // Interfaces call this with their ring-buffer locks held; a transfer
    // that converted across it sees the count change and drops its state.
    XJAutoLock lock(m_DataStateLock);
    m_TimestampHelper.SetTransferDataTS(0.0);
    ++m_TimestampHelper.m_ResetCount;
}

double ZKSensor::SetDatarate(double datarate, bool force)
{
    static const char* const kLocation = "ZKSensor::SetDatarate";
    const double old = m_TimestampHelper.ExpectedDatarate();
    HWInterface* dev = DataHWDev();
    const double synchronized = dev ? dev->GetSynchronizedDatarate() : -1.0;
    double rate = datarate;
    if (synchronized >= 0.0) {
        // The interface's synchronisation imposes the rate; the sensor's own
        // rate must not take over again at the next block.
        rate = synchronized;
        if (rate != old) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "change datarate from %.3f to %.3f (from GetSynchronizedDatarate)", old, rate);
        } else if (!force) {
            return old;
        }
    } else if (rate != old) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "change datarate from %.3f to %.3f (from parameter datarate)", old, rate);
    } else if (!force) {
        return old;
    }
    if (dev) {
        dev->SetDatarate(rate);
    }
    m_TimestampHelper.m_ExpectedDatarate.store(rate);
    return rate;
}

double ZKSensor::CalcDatarate()
{
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "ZKSensor::CalcDatarate",
                     "this= %lpPtr, return SetDatarate (newDatarate= %.3f)", static_cast<void*>(this), rate);
    return SetDatarate(rate, false);
}

ERR_CODE ZKSensor::EnableReferenceTimestamp(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::EnableReferenceTimestamp";
    int32 desired = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_ReferenceTimestamp", desired, -1, 6, m_SensorErrorMsg, true));
    TimestampHelper& h = m_TimestampHelper;
    if (desired == TimestampHelper::KeepUnchanged) {
        params.SetParameter("IA_ReferenceTimestamp", int32_t(h.m_ReferenceTimestamp.load()), true);
        return VerifyNoSensorError();
    }
    const double rate = h.ExpectedDatarate();
    const bool continuous = h.GetDataArrivingMode() == TimestampHelper::Continuous;
    int32 kind = TimestampHelper::NoTimestamp;
    switch (desired) {
    case TimestampHelper::Automatic: {
        const int32 own = SensorTimestampKind();
        if (own == 1 || own == 2) {
            kind = TimestampHelper::SensorTimestamps;
        } else if (continuous && rate > 0.0) {
            kind = TimestampHelper::ConstantRate;
        } else if (rate > 0.0) {
            kind = TimestampHelper::SmoothedReceiveTime;
        } else {
            kind = TimestampHelper::InterpolatedReceiveTime;
        }
        break;
    }
    case TimestampHelper::SensorTimestamps:
        kind = SensorTimestampKind() != 0 ? TimestampHelper::SensorTimestamps : TimestampHelper::NoTimestamp;
        break;
    case TimestampHelper::ConstantRate:
        kind = continuous && rate > 0.0 ? TimestampHelper::ConstantRate : TimestampHelper::NoTimestamp;
        break;
    case TimestampHelper::SmoothedReceiveTime:
        kind = rate > 0.0 ? TimestampHelper::SmoothedReceiveTime : TimestampHelper::NoTimestamp;
        break;
    default:
        kind = desired;
        break;
    }
    {
        XJAutoLock lock(m_DataStateLock);
        h.m_DesiredReferenceTimestamp = desired;
    }
    h.m_ReferenceTimestamp.store(kind);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "desired= %d, m_ReferenceTimestamp= %d", int(desired),
                     int(kind));
    if (desired != TimestampHelper::Automatic && desired != kind) {
        m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                  "Desired reference timestamp currently unavailable");
        params.SetParameter("IA_ReferenceTimestamp", int32_t(kind), true);
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (kind != TimestampHelper::NoTimestamp) {
        // From now on every buffered byte carries its receive time.
        SHOW_SENSOR_ERROR(ClearDataHWDevBuffers(false));
    }
    params.SetParameter("IA_ReferenceTimestamp", int32_t(kind), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::GetHighResolutionTime(ParamExchange& params)
{
    params.SetParameter("IA_HighResolutionTime", GetSystemTimeMs(true), true);
    return VerifyNoSensorError();
}
