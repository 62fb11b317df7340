// The data path as far as opening, closing and clearing need it: storing
// received blocks in the ring buffer, the data-available event, clearing
// the buffers of one or all sensors, the frame count and the data rate.
// Conversion and transfer of values are answered as not supported here.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool ZKSensor::IsDataSource(HWInterface* source)
{
    HWInterface* data = DataHWDev();
    if (data == CmdHWDev()) {
        // One interface carries both: answers of a running command are no data.
        return m_SensorCommandDepth.load() <= 0;
    }
    return source == data;
}

void ZKSensor::DataRead(int32 bytes)
{
    static const char* const kLocation = "ZKSensor::DataRead";
    {
        XJAutoLock lock(m_DataStateLock);
        m_DataTimer.Restart();
    }
    const int32 mode = m_TimestampHelper.GetDataArrivingMode();
    if (mode == TimestampHelper::Stopped) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_CRITICAL, kLocation,
                         "this= %lpPtr, DataArrivingMode is Stopped, no data expected", static_cast<void*>(this));
    }
    if (m_SensorCommandDepth.load() <= 0 && bytes != 0 && mode == TimestampHelper::StartTriggered) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Continuous);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                         "change DataArrivingMode from StartTriggered to Continuous");
        m_SettingsChanged.store(true);
    }
}

bool ZKSensor::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    static const char* const kLocation = "ZKSensor::ProcessReadDataToRingBuffer";
    if (!data || length <= 0) {
        return true;
    }
    if (!source) {
        return false;
    }
    const bool dataSource = IsDataSource(source);
    if (dataSource) {
        const double oldRate = m_TimestampHelper.ExpectedDatarate();
        const double newRate = CalcDatarate();
        if (newRate != oldRate) {
            XJStringA text;
            text.Format("Datarate has changed from %.1f to %.1f", oldRate, newRate);
            OutputChanged(text.c_str());
        }
    }
    XJRingBuffer& ring = source->m_RingBuffer;
    if (!ring.HasStorage() || ring.Capacity() < 1) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "RingBuffer is not initialized)");
        return false;
    }
    const bool fromDataInterface = source == DataHWDev();
    XJAutoLock dataLock(source->m_BufferWriteLock);

    m_TimestampHelper.m_LastReceiveTime.store(receiveTime);
    if (m_TimestampHelper.m_FirstReceiveTime.load() == 0.0) {
        m_TimestampHelper.m_FirstReceiveTime.store(receiveTime);
    }
    bool correctTimestamp = false;
    if (m_TimestampHelper.m_TransferDataTS.load() == 0.0 && dataSource) {
        m_TimestampHelper.SetTransferDataTS(receiveTime);
        correctTimestamp = true;
    }
    const bool withMarks = m_TimestampHelper.m_ReferenceTimestamp.load() != 0;
    const uint8* bytes = static_cast<const uint8*>(data);
    int32 remaining = length;
    while (remaining > 0) {
        // Overwriting unread bytes moves the read index: both locks then.
        const int which = remaining > ring.FreeBytes() ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite;
        ring.Lock(which);
        int32 room = 0;
        uint8* dest = ring.GetWritePointer(room, true);
        if (!dest || room <= 0) {
            ring.Unlock(which);
            break;
        }
        const int32 piece = std::min(room, remaining);
        std::memcpy(dest, bytes, size_t(piece));
        ring.CommitWrite(piece, withMarks ? &receiveTime : nullptr);
        if (fromDataInterface) {
            DataRead(piece);
        }
        ring.Unlock(which);
        bytes += piece;
        remaining -= piece;
    }
    if (correctTimestamp) {
        // The stamp stands for the oldest buffered frame.
        m_TimestampHelper.IncTimestamp(-CalcFrames(false, nullptr));
    }
    if (dataSource) {
        ProcessDataAvailEvent();
    }
    if (fromDataInterface) {
        m_FirstDataPacket.store(false);
    }
    return true;
}

void ZKSensor::ProcessDataAvailEvent()
{
    {
        XJAutoLock lock(m_DataStateLock);
        if (!m_DataAvailEvent.IsCreated()) {
            return;
        }
    }
    bool due = false;
    const int32 values = m_EventOnAvailableValues.load();
    if (values != -1 && ValuesAvailForTransferData() >= values) {
        due = true;
    }
    const double fill = m_EventOnBufferFillsize.load();
    HWInterface* data = DataHWDev();
    if (!due && fill < 1.0 && data) {
        const int32 capacity = data->m_RingBuffer.HasStorage() ? data->m_RingBuffer.Capacity() : 0;
        const double fraction = capacity > 0 ? double(data->m_RingBuffer.BufferFilled()) / double(capacity) : 0.0;
        due = fraction >= fill;
    }
    bool failed = false;
    uint32 error = 0;
    {
        XJAutoLock lock(m_DataStateLock);
        if (!m_DataAvailEvent.IsCreated()) {
            return;
        }
        if (!(due ? m_DataAvailEvent.Set() : m_DataAvailEvent.Reset())) {
            m_DataAvailEvent.StoreLastError();
            error = uint32(m_DataAvailEvent.GetLastError());
            failed = true;
        }
    }
    if (failed) {
        m_SensorErrorMsgAsync.SetWinError(ERR_READING_SENSOR_DATA, error, "ZKSensor::ProcessDataAvailEvent",
                                          due ? "m_DataAvailEvent.Set failed" : "m_DataAvailEvent.Reset failed");
    }
}

ERR_CODE ZKSensor::RegisterDataAvailEvent(ParamExchange* params)
{
    static const char* const kLocation = "ZKSensor::RegisterDataAvailEvent";
    bool wantObject = false;
    int32 onValues = -1;
    double onFill = 1.0;
    if (params) {
        SHOW_SENSOR_ERROR(wantObject = params->ExtractParameterBool("CP_GetXJEventPtr", false, m_SensorErrorMsg) ||
                                       params->ExtractParameterBool("CP_GetTCEventPtr", false, m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(onValues = params->ExtractParameterInt("IP_EventOnAvailableValues", -1, -1, 2147483647,
                                                                 m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(onFill =
                              params->ExtractParameterDbl("IP_EventOnBufferFillsize", 1.0, 0.0, 1.0, m_SensorErrorMsg));
    }
    m_EventOnAvailableValues.store(onValues);
    m_EventOnBufferFillsize.store(onFill);
    const bool on = onValues != -1 || onFill < 1.0;
    ptr_t answer = 0;
    {
        XJAutoLock lock(m_DataStateLock);
        if (on) {
            const bool ok = m_DataAvailEvent.IsCreated() ? m_DataAvailEvent.Reset() : m_DataAvailEvent.Create(false, false);
            if (!ok) {
                const bool creating = !m_DataAvailEvent.IsCreated();
                m_DataAvailEvent.StoreLastError();
                const uint32 error = uint32(m_DataAvailEvent.GetLastError());
                return m_SensorErrorMsg.SetWinError(ERR_APPLYING_PARAMS, error, kLocation,
                                                    creating ? XJEvent::kCreateFailedText : XJEvent::kResetFailedText);
            }
        } else if (m_DataAvailEvent.IsCreated()) {
            m_DataAvailEvent.Close();
        }
        answer = wantObject ? reinterpret_cast<ptr_t>(&m_DataAvailEvent)
                            : reinterpret_cast<ptr_t>(m_DataAvailEvent.GetHandle());
    }
    if (params) {
        params->SetParameter("IA_DataAvailEvent", answer, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::ClearDataHWDevBuffers(bool clearHWDevice)
{
    m_FirstData.store(-1);
    HWInterface* data = DataHWDev();
    if (data && data->ClearBuffers(clearHWDevice, true) != 0) {
        return data->TakeHWError(m_SensorErrorMsg);
    }
    ProcessDataAvailEvent();
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::ClearData(bool allDevices)
{
    static const char* const kLocation = "ZKSensor::ClearData";
    if (!allDevices) {
        HWInterface* data = DataHWDev();
        if (!data) {
            return VerifyNoSensorError();
        }
        // No block may be written into a buffer that is being emptied.
        data->CtrlDAQ(false, false);
        data->WaitWhileReading();
        const ERR_CODE result = ClearDataHWDevBuffers(true);
        data->CtrlDAQ(true, true);
        return result;
    }
    auto forEachDataInterface = [](bool stop) {
        XJAutoLock lock(g_SensorList.Lock());
        for (int32 i = 0; i < g_SensorList.Count(); ++i) {
            ZKSensor* sensor = g_SensorList.At(i);
            HWInterface* data = sensor ? sensor->DataHWDev() : nullptr;
            if (!data) {
                continue;
            }
            if (stop) {
                data->CtrlDAQ(false, false);
                data->WaitWhileReading();
            } else {
                data->CtrlDAQ(true, true);
            }
        }
    };
    forEachDataInterface(true);
    const bool first = ClearAllSensorsDataBuffers(true);
    const bool second = ClearAllSensorsDataBuffers(false);
    forEachDataInterface(false);
    if (!first || !second) {
        return m_SensorErrorMsg.SetError(ERR_CLEARING_BUFFER, kLocation, "A sensor command was active at any device");
    }
    return VerifyNoSensorError();
}

bool ZKSensor::ClearAllSensorsDataBuffers(bool clearHWDevice)
{
    XJAutoLock lock(g_SensorList.Lock());
    for (int32 i = 0; i < g_SensorList.Count(); ++i) {
        ZKSensor* sensor = g_SensorList.At(i);
        if (!sensor || !sensor->DataHWDev()) {
            continue;
        }
        if (sensor->m_SensorCommandDepth.load() > 0) {
            return false;
        }
        sensor->ClearDataHWDevBuffers(clearHWDevice);
    }
    return true;
}

void ZKSensor::ResetTimestamps()
{
    m_TimestampHelper.SetTransferDataTS(0.0);
}

double ZKSensor::SetDatarate(double datarate, bool force)
{
    static const char* const kLocation = "ZKSensor::SetDatarate";
    const double old = m_TimestampHelper.ExpectedDatarate();
    HWInterface* data = DataHWDev();
    double rate = datarate;
    const double synchronized = data ? data->GetSynchronizedDatarate() : -1.0;
    if (synchronized >= 0.0 && synchronized != old) {
        rate = synchronized;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "change datarate from %.3f to %.3f (from GetSynchronizedDatarate)", old, rate);
    } else if (rate != old) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "change datarate from %.3f to %.3f (from parameter datarate)", old, rate);
    } else if (!force) {
        return old;
    }
    if (data) {
        data->SetDatarate(rate);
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

void ZKSensor::OutputChanged(const char* message)
{
    static const char* const kLocation = "ZKSensor::OutputChanged";
    HWInterface* data = DataHWDev();
    int32 bytes = 0;
    if (data) {
        XJAutoLock dataLock(data->m_BufferWriteLock);
        data->m_RingBuffer.Lock(XJRingBuffer::kLockBoth);
        bytes = data->m_RingBuffer.HasStorage() ? data->m_RingBuffer.BufferFilled() : 0;
        data->ClearBuffers(false, true);
        data->m_RingBuffer.Unlock(XJRingBuffer::kLockBoth);
    }
    const int32 bytesPerFrame = BytesPerFrameInRingBuffer();
    const int32 values = bytesPerFrame >= 1 ? bytes * ValsPerFrameInRingBuffer() / bytesPerFrame : 0;
    XJStringA text;
    text.Format("%s. Clearing complete data ringbuffer (%d bytes, %d values)", message ? message : "", int(bytes),
                int(values));
    LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, kLocation,
                     "msg= %s, m_FirstDataPacket= %s, ringbuffer cleared (%d bytes, %d values)", message ? message : "",
                     BoolToText(m_FirstDataPacket.load()), int(bytes), int(values));
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_SettingsChanged.store(true);
    if (!m_FirstDataPacket.load()) {
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
    }
    ProcessDataAvailEvent();
}

int32 ZKSensor::CalcFrames(bool overread, int32* startOffset)
{
    static const char* const kLocation = "ZKSensor::CalcFrames";
    if (startOffset) {
        *startOffset = 0;
    }
    const int32 bytesPerFrame = BytesPerFrameInRingBuffer();
    HWInterface* data = DataHWDev();
    if (bytesPerFrame <= 0 || !data) {
        return 0;
    }
    XJRingBuffer& ring = data->m_RingBuffer;
    std::vector<uint8> work(size_t(bytesPerFrame) * 2);
    ring.Lock(XJRingBuffer::kLockRead);
    const int32 firstData = m_FirstData.load();
    if (firstData > 0 && overread) {
        int32 dropped = 0;
        ring.Read(nullptr, firstData, &dropped);
        m_FirstData.store(firstData - dropped);
    } else if (firstData < 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_FirstData<0, do not tell sync errors");
    }
    int32 frames = 0;
    int32 offset = 0;
    bool found = false;
    const int32 filled = ring.BufferFilled();
    while (filled - offset >= bytesPerFrame) {
        const int32 copy = filled - offset >= 2 * bytesPerFrame ? 2 * bytesPerFrame : bytesPerFrame;
        int32 copied = 0;
        if (ring.Peek(work.data(), offset, copy, &copied) != 0 || copied != copy) {
            break;
        }
        int32 position = 0;
        const bool start = CheckFrameStart(work.data(), copy, position);
        offset += position;
        if (startOffset) {
            *startOffset = offset;
        }
        if (start) {
            frames = FramesInBytes(filled - offset, bytesPerFrame);
            found = true;
            break;
        }
        if (position == 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_CRITICAL, kLocation,
                             "CheckFrameStart failed and index was not increased, can occur if "
                             "bytesPerFrameInRingBuffer (%d) is not set correct, read= %d",
                             int(bytesPerFrame), int(filled));
            break;
        }
    }
    if (found && offset > 0) {
        if (m_FirstData.load() == 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Sync lost (first %d bytes)", int(offset));
        } else if (overread) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sync lost (discard first %d bytes)",
                             int(offset));
            int32 dropped = 0;
            ring.Read(nullptr, offset, &dropped);
            if (startOffset) {
                *startOffset -= dropped;
            }
        }
    }
    if (found && overread && m_FirstData.load() < 0) {
        m_FirstData.store(0);
    }
    ring.Unlock(XJRingBuffer::kLockRead);
    return frames;
}

int32 ZKSensor::ValsPerFrameForTransferData()
{
    const int32 timestampValue = m_TimestampHelper.m_ReferenceTimestamp.load() != 0 ? 1 : 0;
    if (m_TransferMode.load() == Any) {
        return ValsPerFrameInRingBuffer() + timestampValue;
    }
    const int32 counted = m_ValsPerFrameForTransfer.load();
    return (counted >= 0 ? counted : ValsPerFrameInRingBuffer()) + timestampValue;
}

int32 ZKSensor::ValuesAvailForTransferData()
{
    return CalcFrames(true, nullptr) * ValsPerFrameForTransferData();
}

ERR_CODE ZKSensor::CheckDataConvPossible()
{
    static const char* const kLocation = "ZKSensor::CheckDataConvPossible";
    m_DescriptionLogPending.store(false);
    HWInterface* data = DataHWDev();
    if (!data) {
        return 0;
    }
    const int32 filled = data->m_RingBuffer.BufferFilled();
    const int32 values = ValsPerFrameInRingBuffer();
    if (filled > 0 && values <= 0) {
        int32 dropped = 0;
        data->m_RingBuffer.Read(nullptr, filled, &dropped);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "DataHWDev()->GetRingBuffer().BufferFilled()= %d, ValsPerFrameInRingBuffer()= %d", int(filled),
                         int(values));
        XJStringA text;
        text.Format("Sensor data at ring buffer cannot be converted to values (discard %d bytes). Propably Nivora "
                    "needs some more information from sensor. %s",
                    int(dropped), DataConvHint().c_str());
        text.TrimRight();
        return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, text);
    }
    return 0;
}

ERR_CODE ZKSensor::Poll(int32*, double*, int32)
{
    ClearUnreadErrors("ZKSensor::Poll", "", false);
    if (!DataHWDev()) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "ZKSensor::Poll", "");
    }
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ZKSensor::Poll",
                                     "This function is not supported for this sensor");
}

ERR_CODE ZKSensor::TransferData(int32*, double*, int32, int32* read, double* timestamp)
{
    ClearUnreadErrors("ZKSensor::TransferData", "", false);
    if (read) {
        *read = 0;
    }
    if (timestamp) {
        *timestamp = 0.0;
    }
    if (!DataHWDev()) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "ZKSensor::TransferData", "");
    }
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ZKSensor::TransferData",
                                     "This function is not supported for this sensor");
}
