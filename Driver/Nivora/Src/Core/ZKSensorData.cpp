// The sensor's frames no longer match what is buffered: the data ring
// buffer is emptied and the caller is told at the next data call.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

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
