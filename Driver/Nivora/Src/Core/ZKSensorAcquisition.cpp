// The reader side of the data path: received blocks into the ring buffer
// with their receive times, how many values are ready, the data time-out,
// and clearing after a command changed the sensor's data.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformEventDescriptor.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kRingbufferClearedText = "Clearing complete data ringbuffer";

}  // namespace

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

void ZKSensor::ProcessDataAvailEvent()
{
    {
        XJAutoLock lock(m_DataStateLock);
        if (!m_DataAvailEvent.IsCreated()) {
            return;
        }
    }
    // Decided without the data interface's data lock, which the reader
    // holds over each block and its own decision: taking it here would hold
    // the next block up for this count. A reset decided before a block
    // arrived must not land after the set that block made, which would
    // leave a waiter asleep beside its values: the blocks stored meanwhile
    // are counted, and such a reset is dropped for the block's decision.
    const uint32 blocks = m_DataBlocksStored.load();
    HWInterface* data = DataHWDev();
    bool due = false;
    const int32 values = m_EventOnAvailableValues.load();
    if (values != -1 && ValuesAvailForTransferData() >= values) {
        due = true;
    }
    const double fill = m_EventOnBufferFillsize.load();
    if (!due && fill < 1.0 && data) {
        const int32 capacity = data->m_RingBuffer.HasStorage() ? data->m_RingBuffer.Capacity() : 0;
        const double fraction = capacity > 0 ? double(data->m_RingBuffer.BufferFilled()) / double(capacity) : 0.0;
        due = fraction >= fill;
    }
    ApplyDataAvailEvent(due, blocks);
}

void ZKSensor::ApplyDataAvailEvent(bool due, int64 blocksSeen)
{
    bool failed = false;
    uint32 error = 0;
    {
        XJAutoLock lock(m_DataStateLock);
        if (!m_DataAvailEvent.IsCreated()) {
            return;
        }
        // A lost link keeps the event set: a waiter for a whole block wakes
        // and learns of the loss beside the values still waiting.
        due = due || m_LostConnectionText.load() != nullptr;
        if (!due && blocksSeen >= 0 && m_DataBlocksStored.load() != uint32(blocksSeen)) {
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
        SHOW_SENSOR_ERROR(
            onValues = params->ExtractParameterInt("IP_EventOnAvailableValues", -1, -1, 2147483647, m_SensorErrorMsg));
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
            const bool ok =
                m_DataAvailEvent.IsCreated() ? m_DataAvailEvent.Reset() : m_DataAvailEvent.Create(false, false);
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
        if (wantObject) {
            answer = reinterpret_cast<ptr_t>(&m_DataAvailEvent);
        } else if (on) {
            // A caller outside waits on a descriptor that is readable while the event is set.
            const int fd = Platform::GetEventDescriptor(m_DataAvailEvent.GetHandle());
            if (fd < 0) {
                return m_SensorErrorMsg.SetWinError(ERR_APPLYING_PARAMS, Platform::GetLastError(), kLocation,
                                                    "eventfd failed");
            }
            answer = ptr_t(fd);
        }
    }
    if (params) {
        params->SetParameter("IA_DataAvailEvent", answer, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::ClearDataHWDevBuffers(bool clearHWDevice)
{
    m_FirstData.store(-1);
    // The caller discards every unread frame: those that a command's clear
    // dropped before are no loss to report any more, like the ring buffer's
    // own overflow count, reset with them, and the overflow kept from it.
    ResetCommandClear();
    int64 lostValues = 0;
    TakeFramesLost(lostValues);
    m_LossNamedAhead = 0.0;
    m_OverflowKept.store(0);
    m_KeptLossLogged.store(0);
    HWInterface* data = DataHWDev();
    if (data && data->ClearBuffers(clearHWDevice, true) != 0) {
        return data->TakeHWError(m_SensorErrorMsg);
    }
    if (data) {
        data->m_RingBuffer.ExchangeLostBytes(0);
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

int32 ZKSensor::ValuesAvailForTransferData()
{
    return CalcFrames(true, nullptr) * ValsPerFrameForTransferData();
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
        XJRingBuffer::CopyBytes(dest, bytes, piece);
        ring.CommitWrite(piece, withMarks ? &receiveTime : nullptr);
        if (fromDataInterface) {
            DataRead(piece);
        }
        ring.Unlock(which);
        bytes += piece;
        remaining -= piece;
    }
    if (fromDataInterface && remaining < length) {
        m_DataBlocksStored.fetch_add(1);
    }
    if (dataSource && m_TimestampHelper.m_TransferDataTS.load() == 0.0) {
        // The first block after a reset starts the time base: its receive
        // time, moved back by the whole frames now buffered, stands for the
        // oldest frame. Under the read lock, as a transfer seeds it.
        ring.Lock(XJRingBuffer::kLockRead);
        if (m_TimestampHelper.m_TransferDataTS.load() == 0.0) {
            const int32 frames = CalcFrames(false, nullptr);
            XJAutoLock lock(m_DataStateLock);
            m_TimestampHelper.SetTransferDataTS(receiveTime);
            m_TimestampHelper.IncTimestamp(-frames);
        }
        ring.Unlock(XJRingBuffer::kLockRead);
    }
    if (dataSource) {
        ProcessDataAvailEvent();
    }
    if (fromDataInterface) {
        m_FirstDataPacket.store(false);
    }
    return true;
}

ERR_CODE ZKSensor::DataAvail(int32& values)
{
    static const char* const kLocation = "ZKSensor::DataAvail";
    ClearUnreadErrors(kLocation, "", false);
    values = 0;
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    dev->ReadFromHW(false);
    if (const ERR_CODE unconvertible = CheckDataConvForCall()) {
        return unconvertible;
    }
    // The loss first, the count after it: the reader stores a gone link's
    // last block before it records the loss, and none after it, so a count
    // taken once the loss is known holds every value the transfers will
    // still deliver.
    const bool lostBefore = m_LostConnectionText.load() != nullptr;
    DropBytesBeforeFirstFrame();
    values = ValuesAvailForTransferData();
    // A lost link is told at once, with the count of the values still
    // waiting: a caller that takes whole blocks would otherwise wait for
    // ever beside fewer than a block. The transfers still deliver them
    // before they report the loss. Values lost before it come first.
    auto lossAnswer = [this](ERR_CODE collected) {
        const ERR_CODE warned = WarningBeforeLoss(collected, true);
        return warned != ERR_NOERROR ? warned : ConnectionLostError();
    };
    if (lostBefore) {
        // What the reader reported before the loss (a cleared ring buffer, a
        // device's lost frames) is news before it, as for the transfers.
        return lossAnswer(CollectErrors(true, true));
    }
    ERR_CODE result = CheckTimeout();
    result = result != 0 ? ShowSensorError(__FILE__, __LINE__, "CheckTimeout()") : CollectErrors(true, true);
    if (!m_LostConnectionText.load()) {
        return result;
    }
    // A loss that came meanwhile is the answer, not the silence it made,
    // and the count before it may miss its last block.
    values = ValuesAvailForTransferData();
    return lossAnswer(result);
}

ERR_CODE ZKSensor::CheckTimeout()
{
    static const char* const kLocation = "ZKSensor::CheckTimeout";
    const double rate = m_TimestampHelper.ConstantDatarate();
    const bool dataOn = CheckDataOn();
    double limit = 0.0;
    double elapsed = 0.0;
    bool timedOut = false;
    {
        XJAutoLock lock(m_DataStateLock);
        if (dataOn && rate > 0.0) {
            // Three frame periods, but never less than a second.
            limit = 3000.0 / rate;
            if (!m_DataTimer.IsStarted()) {
                m_DataTimer.Restart();
            }
        } else {
            m_DataTimer.Restart();
        }
        elapsed = m_DataTimer.GetTimeDiff();
        timedOut = elapsed > std::max(1000.0, limit);
        if (timedOut) {
            // One report per silent period: the next check starts a new one.
            m_DataTimer.Stop();
        }
    }
    if (!timedOut) {
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                     "Timeout occured, CheckDataOn= %s, ConstantDatarate()= %.3f, (%.3f ms > %.3f ms)",
                     BoolToText(dataOn), rate, elapsed, std::max(1000.0, limit));
    return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                                     "Not enough data frames received from sensor");
}

void ZKSensor::ProcessSensorDataChanged(bool dataChanged)
{
    static const char* const kLocation = "ZKSensor::ProcessSensorDataChanged";
    if (!dataChanged) {
        return;
    }
    const bool dropped = DropAsyncLines(ERR_WARNING, kRingbufferClearedText);
    if (dropped) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                         "Clearing asynchronous ERR_WARNING because of changed sensor data");
    }
    ClearData(false);
}
