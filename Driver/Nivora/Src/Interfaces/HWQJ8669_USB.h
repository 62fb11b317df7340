// Hardware interface of a sensor on one channel of the USB interface
// adapter QJ8669/USB, and of the adapter's own sensor object (type 36),
// which talks to the adapter on its data channel 4 and sends it the
// numbered adapter commands. All interfaces on one adapter share one
// QJ8669_USBDrv through the process's driver manager; received data is
// fetched by the periodic timer callback of the interface base.
//
// Lock order on the read path: m_DeviceReadLock, then briefly the driver's
// data lock, released before m_BufferWriteLock.
#pragma once

#include "Src/Drivers/QJ8669_USBDrv.h"
#include "Src/Interfaces/HWSharedDriver.h"

#include <atomic>
#include <vector>

class HWQJ8669_USB : public HWSharedDriver<HWQJ8669_USB, QJ8669_USBDrv> {
public:
    enum CHANNEL { Ch_None = -1, Ch_Sensor1 = 0, Ch_Sensor2 = 1, Ch_Sensor3 = 2, Ch_Sensor4 = 3, Ch_Max = 4 };

    // Sensor type code of the adapter's own device object: the only owner
    // allowed on the adapter data channel.
    static constexpr int32 kAdapterSensorType = 36;
    // Adapter command answers count as arriving at once.
    static constexpr double kCommandAnswerTimeoutMs = 300.0;

    class QJ8669_USBDrvManager : public XJDrvManager {
    public:
        // Creates and opens the adapter's driver; on failure the driver's
        // reason is in m_ErrorMsg and the result is null.
        XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) override;
    };
    static QJ8669_USBDrvManager& DriverManager();

    HWQJ8669_USB(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWQJ8669_USB() override;

    const char* GetInterfaceName() const override;
    void LogDeviceInformation() override;
    int PrepareSending(ParamExchange& params) override;
    void SendDone(ParamExchange& params, int sendResult) override;
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override;
    int CheckHWErrorAsync(ErrorMsg& out) override;
    void ReadFromHW(bool timerCall) override;
    int OpenInterface(ParamExchange& paramIn) override;
    bool ParametersChanged(ParamExchange& params) override;
    int ApplyHWParams(ParamExchange& params) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    int ReadAnswerDone() override;
    int GetBaudrate() const override;
    int GetBitsPerCharacter() const override;
    double GetSynchronizedDatarate() const override;
    void SetDatarate(double datarate) override;

    // The channel's words from the driver into the ring buffer.
    void ReadQJ8669_USB();
    // The numbered adapter commands carried in SP_CmdStr.
    int QJ8669_USBCmd(ParamExchange& params);
    int SetupSyncMaster(int sensorChannel, int syncMasterChannel);
    int DriverSyncPossible(int sensorChannel, int syncMasterChannel);

    QJ8669_USBDrv* GetDriver() const { return m_Driver.load(); }
    uint32 GetFTDIDeviceNumber() const { return m_FTDIDeviceNumber; }
    int32 GetChannelNumber() const { return m_ChannelNumber; }

private:
    bool IsSensorChannel() const { return uint32(m_ChannelNumber) <= 3u; }
    int SelectDevice(ParamExchange& paramIn);
    int AttachDriver();

    uint32 m_FTDIDeviceNumber = 0;
    int32 m_QJ8669USBDevInst = 0;
    XJStringA m_SerialNumber;
    XJStringA m_SerialPort;
    int32 m_ChannelNumber = Ch_None;
    // Shared driver, released through the manager; read by the timer path.
    std::atomic<QJ8669_USBDrv*> m_Driver{nullptr};
    int32 m_OwnerType = 0;
    bool m_TimerRegistered = false;

    // Reused by the read path under m_DeviceReadLock.
    std::vector<uint16> m_Words;
    std::vector<uint8> m_Bytes;
};
