// The hardware interface of one channel of a QJ8662 PCI card: a sensor on
// one of the six serial channels, or the card's own device object (type code
// 22) on an encoder, digital-input or ADC channel or on no channel, whose
// commands are binary register commands.
//
// All interfaces of a card share one QJ8662Drv. Every NVLTimer tick drains
// the kernel driver and moves this channel's words to the owner.
#pragma once

#include "Src/Drivers/QJ8662Drv.h"
#include "Src/Interfaces/HWSharedDriver.h"

#include <atomic>
#include <vector>

class HWQJ8662 : public HWSharedDriver<HWQJ8662, QJ8662Drv> {
public:
    // Type code of the card's own device object.
    static constexpr int32 kCardSensorType = 22;

    // The process's QJ8662 drivers, one per card.
    class QJ8662DrvManager : public XJDrvManager {
    public:
        XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) override;
        static QJ8662DrvManager& Instance();
    };

    HWQJ8662(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWQJ8662() override;

    const char* GetInterfaceName() const override { return "QJ8662"; }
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

    void ReadQJ8662();
    int QJ8662Cmd(ParamExchange& params);
    int SetupSyncMaster(int sensorChannel, int syncMasterChannel);
    int DriverSyncPossible(int sensorChannel, int syncMasterChannel);

    QJ8662Drv* GetDriver() const { return m_Driver.load(); }
    int32 GetCardInstance() const { return m_CardInstance; }
    int32 GetChannelNumber() const { return m_ChannelNumber; }

private:
    bool IsCard() const;
    bool IsSensorChannel() const { return QJ8662Drv::IsSensorChannel(m_ChannelNumber); }
    int OpenSteps(ParamExchange& paramIn);
    void ReleaseChannel();
    // The baud rate a container asks for (IP_RealSensorBaudrate before IP_Baudrate).
    static const ParamExchange::Entry* FindBaudrate(const ParamExchange& params);

    int32 m_CardInstance = 0;
    int32 m_ChannelNumber = -1;
    // Set by the open once the card's driver has this interface as a user.
    std::atomic<QJ8662Drv*> m_Driver{nullptr};
    bool m_TimerRegistered = false;
    // Under the device-read lock.
    std::vector<uint16> m_ReadWords;
    std::vector<uint8> m_ReadBytes;
};
