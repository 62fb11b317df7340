// Interface to a sensor on its own USB device: found by its device-interface
// GUID (CP_InterfaceGuid) and instance number, commands written to a bulk
// OUT pipe, answers and data read from a bulk IN pipe by the read thread
// "NVLWinUSB" with several reads pending at all times.
//
// The GUID stands for the vendor and product id (and interface number) that
// the sensor classes registered for it (RegisterUsbInterfaceClass); a GUID
// with no registration has no present device.
#pragma once

#include "Src/Interfaces/HWUSBBuffered.h"

#include "Platform/PlatformUsb.h"

#include <memory>

class HWWinUSB : public HWUSBBuffered {
public:
    static constexpr int32 kMinReadBufferSize = 2;
    static constexpr int32 kMaxReadBufferSize = 1048576;
    // How long one read cycle waits for the next completion.
    static constexpr uint32 kReadCompletionWaitMs = 20;
    static constexpr const char* kReadThreadName = "NVLWinUSB";

    HWWinUSB(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWWinUSB() override;

    const char* GetInterfaceName() const override;
    int PrepareSending(ParamExchange& params) override;
    // Held from sending a command to taking its answer; an owner that polls
    // the device from its read thread takes it around each poll too, so a
    // poll and a command never share the pipes.
    void LockCommandChannel(bool lock) override;
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override;
    int OpenInterface(ParamExchange& paramIn) override;
    bool ParametersChanged(ParamExchange& params) override;
    int ApplyHWParams(ParamExchange& params) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    // Reads answerLen bytes straight from the IN pipe, for sensors that
    // read their device themselves.
    int ReadAnswerFromSensor(XJBinaryBuffer& answer, int answerLen, double* timeout) override;
    bool CancelOperation() override;
    bool StartReadData(ReadBuffer& buffer) override;
    bool ProcessReadData(ReadBuffer& buffer, bool validData) override;

    // 0 when the pipe of that address in the alternate setting is a bulk pipe.
    int FindEndpoint(int alternateInterfaceNumber, int endpoint);

    bool HasDeviceHandle() const { return m_DeviceHandle != nullptr; }

private:
    // The read buffer size IP_UsbReadBufSize asks for: even, within range.
    int32 EvenBufferSize(int32 requested) const;

    std::unique_ptr<Platform::UsbDeviceHandle> m_DeviceHandle;
    // The device's own interface.
    std::unique_ptr<Platform::UsbInterfaceHandle> m_WinUsbHandle;
    // Another interface of the device, when one is used.
    std::unique_ptr<Platform::UsbInterfaceHandle> m_AssociatedHandle;
    // The interface in use: one of the two above.
    Platform::UsbInterfaceHandle* m_InterfaceHandle = nullptr;
    // Re-entrant: the command cycle nests on one thread.
    XJCriticalSection m_ExchangeLock;
};
