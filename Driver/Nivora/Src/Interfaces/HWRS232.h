// The hardware interface of a sensor on a serial port. It shares the port's
// driver with every other sensor on that port (RS-485 sensors told apart by
// their address) and never reads the port itself: the driver's read thread
// hands received bytes to the owner sensor, which stores them in this
// interface's ring buffer.
#pragma once

#include "Src/Drivers/RS232Drv.h"
#include "Src/Interfaces/HWSharedDriver.h"

#include <atomic>

class HWRS232 : public HWSharedDriver<HWRS232, RS232Drv> {
public:
    // Address of a sensor that has none.
    static constexpr int32 kNoSensorAddress = 2147483647;

    // The process's serial drivers, one per port.
    class RS232DrvManager : public XJDrvManager {
    public:
        XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) override;
        static RS232DrvManager& Instance();
    };

    HWRS232(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWRS232() override;

    const char* GetInterfaceName() const override { return "RS232"; }
    void LockCommandChannel(bool lock) override;
    int PrepareSending(ParamExchange& params) override;
    // The driver's thread always reads: threadActive is kept true.
    bool CtrlDAQ(bool timerActive, bool threadActive) override;
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override;
    int OpenInterface(ParamExchange& paramIn) override;
    bool ParametersChanged(ParamExchange& params) override;
    int ApplyHWParams(ParamExchange& params) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    // Bytes SendCmdToSensor would take as SP_CmdStr, sent as it sends them:
    // for a caller that has them at hand and builds no parameters.
    int SendBytesToSensor(const uint8* bytes, int count, bool hide);
    void AnswerReceived() override;
    int GetBaudrate() const override;
    int GetBitsPerCharacter() const override;

    RS232Drv* GetDriver() const { return m_Driver.load(); }
    int32 GetSensorAddress() const { return m_SensorAddress; }

private:
    // The current event character as text ("" for none).
    XJStringA CurrentEventChar() const;
    // The send's first log line; false (the error set) on a closed port.
    bool BeginSending();
    // The open port's writes of a command, in packets, with their logs.
    int WriteCommandBytes(const uint8* bytes, int count, bool hide);
    void ReleaseCommandLocks();

    // Set by the open once the driver has this interface as a user, so its
    // read thread may already deliver data and ask for the rate.
    std::atomic<RS232Drv*> m_Driver{nullptr};
    int32 m_SensorAddress = kNoSensorAddress;
    // Command-lock entries this interface holds, given back at Close.
    int m_CommandLockDepth = 0;
};
