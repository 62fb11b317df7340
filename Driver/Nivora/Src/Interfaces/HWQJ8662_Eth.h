// Hardware interface of one channel of the Ethernet interface adapter
// QJ8662/ETH: of a sensor on adapter channel 0..7, whose commands are
// tunnelled through the adapter and whose bytes come back in the adapter's
// data stream, and of the adapter's own device object (type 52), which
// opens channel 0..7, the input channel 8 or none and hands its commands to
// the driver's adapter object. All interfaces of one adapter address share
// one QJ8662_EthDrv; its read thread delivers the data, so this interface
// reads nothing itself.
#pragma once

#include "Src/Drivers/QJ8662_EthDrv.h"
#include "Src/Interfaces/HWSharedDriver.h"

#include <atomic>

class HWQJ8662_Eth : public HWSharedDriver<HWQJ8662_Eth, QJ8662_EthDrv> {
public:
    static constexpr int32 kNoChannel = -1;
    static constexpr int32 kAdapterSensorType = EthAdapterDevice::kSensorType;
    static constexpr int32 kDefaultThreadPriority = 15;

    class QJ8662_EthDrvManager : public XJDrvManager {
    public:
        // Creates and opens the adapter's driver; on failure the driver's
        // reason is in m_ErrorMsg and the result is null.
        XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) override;
        static QJ8662_EthDrvManager& Instance();
    };

    HWQJ8662_Eth(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWQJ8662_Eth() override;

    const char* GetInterfaceName() const override { return "QJ8662_ETH"; }
    void LogDeviceInformation() override;
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override;
    int CheckHWErrorAsync(ErrorMsg& out) override;
    int OpenInterface(ParamExchange& paramIn) override;
    bool ParametersChanged(ParamExchange& params) override;
    int ApplyHWParams(ParamExchange& params) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    int ReadAnswerDone() override;
    int GetBaudrate() const override;
    double GetSynchronizedDatarate() const override;
    void SetDatarate(double datarate) override;

    int SetupSyncMaster(int sensorChannel, int syncMasterChannel);
    int DriverSyncPossible(int sensorChannel, int syncMasterChannel);

    QJ8662_EthDrv* GetDriver() const { return m_Driver.load(); }
    const XJStringA& GetRemoteAddr() const { return m_RemoteAddr; }
    int32 GetChannelNumber() const { return m_ChannelNumber; }

private:
    bool IsAdapterOwner() const { return m_OwnerType == kAdapterSensorType; }
    bool HasChannel() const { return m_ChannelNumber != kNoChannel; }
    bool IsAdapterChannel() const { return m_ChannelNumber >= 0 && m_ChannelNumber < QJ8662_EthDrv::kAdapterChannels; }
    // The driver's CtrlDAQ with its error moved into m_HWErrorMsgMain, both
    // under the register lock, so that the interfaces of one adapter do not
    // take each other's errors.
    int CtrlDAQChannel();
    // Opening with the driver attached: channel mode, mode check, sync
    // master, the base open, the adapter's channel mode and clearing.
    // adapterChannelSet tells whether the adapter's mode was sent.
    int StartChannel(ParamExchange& paramIn, bool keepChannelMode, bool showTimeouts, int32 syncMaster,
                     bool& adapterChannelSet);
    // A refused open leaves the adapter's channel mode as it was.
    void DetachDriver(bool resetAdapterChannel);
    // After a failed tunnelled or adapter command.
    int CommandFailed(const char* location);

    XJStringA m_RemoteAddr;
    int32 m_ChannelNumber = kNoChannel;
    // Shared driver, released through the manager.
    std::atomic<QJ8662_EthDrv*> m_Driver{nullptr};
    int32 m_OwnerType = 0;
};
