// The owner of a benchmarked interface: stores received bytes into the
// interface's ring buffer the way the sensor core does and answers the other
// hooks with nothing to do.
#pragma once

#include "Base/XJAutoLock.h"
#include "Src/Drivers/HWSensorHooks.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>

class BenchSensorHooks : public HWSensorHooks {
public:
    explicit BenchSensorHooks(int32 sensorType) : m_SensorType(sensorType) {}

    int32 SensorType() override { return m_SensorType; }
    void InterfaceClosed(HWInterface*) override {}
    void DataReceived(const void*, size_t, double, ErrorMsg&) override {}
    bool ExpectsMoreAnswerData(const void*, size_t) override { return true; }
    bool SensorThreadFunction(int32) override { return false; }
    void SetHWParam(ParamExchange&, HWInterface*) override {}
    int32 GetError(XJStringA& text) override
    {
        text.Empty();
        return 0;
    }
    void ResetTimestamps() override {}

    // Under source's write lock, in as many pieces as the ring's free space
    // comes in; what does not fit is dropped.
    static void StoreInRing(HWInterface& source, const void* data, int32 length, double receiveTime)
    {
        XJAutoLock writeLock(source.m_BufferWriteLock);
        XJRingBuffer& ring = source.m_RingBuffer;
        const int which = length > ring.FreeBytes() ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite;
        ring.Lock(which);
        const uint8* bytes = static_cast<const uint8*>(data);
        int32 remaining = length;
        while (remaining > 0) {
            int32 count = 0;
            uint8* dest = ring.GetWritePointer(count, true);
            if (!dest || count <= 0) {
                break;
            }
            const int32 piece = std::min(count, remaining);
            std::memcpy(dest, bytes, size_t(piece));
            ring.CommitWrite(piece, &receiveTime);
            bytes += piece;
            remaining -= piece;
        }
        ring.Unlock(which);
    }

private:
    const int32 m_SensorType;
};
