// What a hardware interface and a device driver need of the sensor object
// that owns them. The sensor base class implements these operations; the
// interfaces and drivers hold their owner only through this class, so they
// build and test without the sensor core.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>

class ErrorMsg;
class HWInterface;
class ParamExchange;
class XJRingBuffer;
class XJStringA;

class HWSensorHooks {
public:
    virtual ~HWSensorHooks() = default;

    // The sensor's type code (ZK_SENSOR); some interfaces test it.
    virtual int32 SensorType() = 0;

    // The only writer of an interface's ring buffer. Enters source's
    // m_BufferWriteLock itself (callers that hold it may call). Null data or
    // length 0: true without effect. False: the bytes were refused and the
    // caller logs and discards them. receiveTime is ms since 1970 UTC.
    virtual bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                             double receiveTime) = 0;

    // The other side closed the connection of source. Null: the device of a
    // shared driver went away (the driver knows no interface); it stands for
    // the command interface, which the driver's data reach.
    virtual void InterfaceClosed(HWInterface* source) = 0;

    // A device driver's read thread hands over data for this sensor; a
    // message in err is moved into the sensor's asynchronous error.
    virtual void DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err) = 0;

    // Whether the sensor still waits for answer bytes after these.
    virtual bool ExpectsMoreAnswerData(const void* data, size_t length) = 0;

    // True when the sensor reads its USB device itself; the interface's read
    // thread cycle (mode as the thread state) then does nothing.
    virtual bool SensorThreadFunction(int32 mode) = 0;

    // Fills the default interface parameters before hwInterface is opened.
    virtual void SetHWParam(ParamExchange& params, HWInterface* hwInterface) = 0;

    // The pending error code and its text (which begins with the code), then
    // cleared; 0 and an empty text when there is none.
    virtual int32 GetError(XJStringA& text) = 0;

    // Drops the transfer time stamp and its history; called when an
    // interface clears its buffers together with the time stamps.
    virtual void ResetTimestamps() = 0;

    // The ring-buffer bytes that length unread bytes from offset of ring,
    // dropped unread, count as in the loss told: a sensor whose ring buffer
    // holds frames of text (no fixed size) counts them as whole frames.
    // Called before they go, under ring's locks or not. Default: the bytes
    // themselves.
    virtual int32 RingBytesOfDropped(XJRingBuffer& ring, int32 offset, int32 length)
    {
        (void)ring;
        (void)offset;
        return length;
    }

    // Entered with true and left with false around each command exchange of
    // this sensor, and of every sensor it relays commands for (their relay
    // interfaces call it on their carrier): a controller box serialises its
    // own commands and those of its hosted sensors on one lock. Taken before
    // the command interface's own lock. Default: no lock.
    virtual void LockCommandExchange(bool lock) { (void)lock; }
};
