// Interface of a sensor whose bytes another object carries: a controller
// box or processing unit that relays commands to the sensors it hosts, or
// a caller that moves the bytes itself. Every command goes to a send
// function; a timer callback makes the carrier deliver incoming data to the
// owning sensor, which stores it in this interface's ring buffer.
//
// The three pointer parameters IP_SendFunction, IP_TimerCallback and
// IP_VirtualInterface (the carrier as HWSensorHooks*) are put in by the
// relaying sensor classes.
#pragma once

#include "Src/Interfaces/HWInterface.h"

// One piece of a command; 0 = success.
typedef int32 (*HWGenericSendFunction)(HWSensorHooks* virtualInterface, ParamExchange& params, const void* data,
                                       int32 length);
// Polls the carrier for data; 0 = success.
typedef int32 (*HWGenericTimerCallback)(HWSensorHooks* virtualInterface, bool timerCall);

class HWGeneric : public HWInterface {
public:
    HWGeneric(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWGeneric() override;

    const char* GetInterfaceName() const override;
    void ReadFromHW(bool timerCall) override;
    int OpenInterface(ParamExchange& paramIn) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    // The carrier's command lock around each exchange of the hosted sensor.
    void LockCommandChannel(bool lock) override;

    HWGenericSendFunction GetSendFunction() const { return m_SendFunction; }
    HWGenericTimerCallback GetTimerCallback() const { return m_TimerCallback; }
    HWSensorHooks* GetVirtualInterface() const { return m_VirtualInterface; }

private:
    // Stores the carrier's error text in target; a carrier without a text
    // (or one not starting with an error code) still fails with -7.
    void TakeCarrierError(ErrorMsg& target, const char* location, const char* what, int32 result);

    // Written by OpenInterface and Close under m_DeviceReadLock, which the
    // timer path holds while it calls the carrier.
    HWGenericSendFunction m_SendFunction = nullptr;
    HWGenericTimerCallback m_TimerCallback = nullptr;
    HWSensorHooks* m_VirtualInterface = nullptr;
    // The carrier whose lock the running exchange holds (caller's thread,
    // nested calls on one thread), so that the unlock matches the lock even
    // when the interface was closed in between.
    HWSensorHooks* m_LockedCarrier = nullptr;
    int m_LockDepth = 0;
};
