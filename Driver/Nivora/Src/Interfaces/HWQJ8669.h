// The hardware interface of one channel of a QJ8669 PCI card. Two kinds of
// owners use it: a sensor on one of the four serial channels (commands go
// out over the card's serial line, values come back through the card FIFO),
// and the card's own device object (type code 10), which uses channel 3 for
// the encoder or no channel and whose commands are numeric card commands.
//
// All interfaces of a card share one QJ8669Drv. Reading runs on the shared
// NVLTimer: every tick reads the card FIFO and moves this channel's values
// into the owner's ring buffer.
#pragma once

#include "Src/Drivers/QJ8669Drv.h"
#include "Src/Interfaces/HWSharedDriver.h"

#include <atomic>
#include <vector>

class HWQJ8669 : public HWSharedDriver<HWQJ8669, QJ8669Drv> {
public:
    // Type code of the card's own device object.
    static constexpr int32 kCardSensorType = 10;

    // The process's QJ8669 drivers, one per card.
    class QJ8669DrvManager : public XJDrvManager {
    public:
        XJDrv* NewDriver(ParamExchange& params, XJLogFileList& logList) override;
        static QJ8669DrvManager& Instance();
    };

    HWQJ8669(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWQJ8669() override;

    const char* GetInterfaceName() const override { return "QJ8669"; }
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
    bool InCommandMode() const override;
    int32 SensorBytesOfDropped(int32 bytes) override;

    void ReadQJ8669();
    int EncoderCmd(ParamExchange& params);
    int SetupSyncMaster(int sensorChannel, int syncMasterChannel);
    int DriverSyncPossible(int sensorChannel, int syncMasterChannel);

    QJ8669Drv* GetDriver() const { return m_Driver.load(); }
    int32 GetCardInstance() const { return m_CardInstance; }
    int32 GetChannelNumber() const { return m_ChannelNumber; }
    bool GetUseGate() const { return m_UseGate; }

private:
    bool IsCard() const;
    int OpenSteps(ParamExchange& paramIn);
    // Gives the channel and the driver back (Close without the base part).
    void ReleaseChannel();

    int32 m_CardInstance = 0;
    int32 m_ChannelNumber = QJ8669Drv::Ch_None;
    bool m_UseGate = false;
    // Set by the open once the card's driver has this interface as a user.
    std::atomic<QJ8669Drv*> m_Driver{nullptr};
    bool m_TimerRegistered = false;
    // How the running command ends (taken from its parameters when sent).
    bool m_AnswerLeaveCommandMode = true;
    bool m_AnswerClearReceiveBuffer = true;
    bool m_AnswerClearRingBuffer = true;
    // Converted bytes the ring buffer still held, ahead of the sensor's
    // own, when command mode began.
    std::atomic<int32> m_ConvertedAhead{0};
    // Converted channel bytes, under the device-read lock.
    std::vector<uint8> m_ReadBytes;
};
