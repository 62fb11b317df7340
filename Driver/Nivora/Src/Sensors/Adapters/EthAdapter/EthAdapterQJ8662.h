// The Ethernet interface adapter QJ8662/ETH (type 52): eight channels, each
// a sensor link or an encoder input, three timers, trigger outputs and four
// digital inputs behind one network address, on the ASCII command set.
//
// One class, two roles (m_OpenSensorAsInterface):
// - link object (true): the adapter driver (QJ8662_EthDrv) creates it, opens
//   it on "TCP/IP" and sends through it the adapter's commands and the
//   tunnelled commands of the sensors on the channels; the adapter's word
//   stream arrives in its ring buffer, from which the driver takes the words
//   (MoveDataFromInterface) and sorts them into its channels;
// - device object (false): the factory creates it for type 52 and the user
//   opens it on "QJ8662_ETH" with IP_ChannelNumber; its commands pass the
//   driver to the link object, its data are the words of one channel, an
//   encoder value (0..7, four tagged words) or the digital inputs (8).
//
// Words: bit 15 clear: channel in bits 13..11, tag in 10..8, data byte in
// 7..0; bit 15 set and bits 14..11 clear: the digital inputs.
//
// Threads: the reader thread of the data interface reads the channel number
// and the factor (frames, scaling); the driver's thread reads the channel
// modes, latch sources and timers (latch rates); commands write them. All of
// them are atomic.
#pragma once

#include "Platform/PlatformLock.h"
#include "Src/Drivers/EthAdapterDevice.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <vector>

class EthAdapterQJ8662 : public SensorVQ, public EthAdapterDevice {
public:
    static constexpr int32 kTypeCode = 52;
    static constexpr int32 NoChannel = -1;
    static constexpr int32 ChannelFirst = 0;
    static constexpr int32 ChannelCnt = 8;
    static constexpr int32 ChannelDigitalIn = 8;
    static constexpr int32 kTimerCount = 3;

    explicit EthAdapterQJ8662(XJLogFileList& parentLogs);
    ~EthAdapterQJ8662() override;

    // Slots of the sensor core, in slot order.
    int32 RemoteInterfaceType() override;
    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    double CalcDatarate() override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 BytesPerFrameInRingBuffer() override;
    int32 FrameHeaderBytes() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE GetUpdateFirmwareProgress(ParamExchange& params) override;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE Close() override;
    double SensorUartClock() override;
    void CalcTransmittedData() override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    void ClearOutputInfo() override;

    // The seam the adapter driver holds the link object by.
    int32 SensorCommand(ParamExchange& params) override;
    int32 GetError(XJStringA& text) override;
    using SensorVQ::AddSensorLogFile;
    using SensorVQ::RemoveSensorLogFile;
    void AddSensorLogFile(XJLogFileList& list) override;
    void RemoveSensorLogFile(XJLogFileList& list) override;
    double MoveDataFromInterface(std::vector<uint16>& raw) override;
    double GetDatarateOfLatchSrc(int32 channel) override;
    double GetDatarateOfLatchSrc() override;
    ErrorMsg& SensorError() override;

    // Every complete word waiting in the data ring buffer (an odd byte
    // stays for the next call); lastReceiveTime: the receive time of the
    // last data, ms.
    void ReadRawWords(std::vector<uint16>& words, double& lastReceiveTime);
    // Hz at which channel 0..7's encoder value, or the digital inputs, are
    // latched; -1.0 when that cannot be told.
    double LatchSrcDatarate(int32 channel);
    double DigInLatchSrcDatarate();

    bool IsLowlevelInterface() const { return m_OpenSensorAsInterface.load(); }

    struct Timer {
        std::atomic<double> m_Frequency{0.0};
        std::atomic<double> m_Ratio{0.0};
    };

    // Members, in this order (m_QJ8662EthDrv is the seam's).
    std::atomic<double> m_EncoderCountFactor{1.0};
    std::atomic<bool> m_OpenSensorAsInterface{false};
    std::atomic<int32> m_ChannelNumber{NoChannel};
    // Held around the re-open after a reboot and around the update progress.
    XJCriticalSection m_ReconnectLock;
    Timer m_Timer[kTimerCount];
    std::atomic<int32> m_ChannelMode[ChannelCnt] = {};
    std::atomic<int32> m_EncoderSrc[ChannelCnt] = {};
    std::atomic<int32> m_SensorBaudrate[ChannelCnt] = {};
    std::atomic<int32> m_DigInSrc{0};

private:
    // Sets the members to their values at opening.
    void ResetMembers();
    // The rate a latch source (list E/I position) gives.
    double SourceDatarate(int32 source);
    ERR_CODE GetFirmwareVersion(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetFactoryDefaults(ParamExchange& params, double* specialTimeout);
    ERR_CODE BeginEthReconnect(ParamExchange& params, double* specialTimeout);
    ERR_CODE FinishEthReconnect(ParamExchange& params);
    bool OnAdapterInterface();
    // The own half of the command vocabulary (EthAdapterCommands.cpp).
    ERR_CODE BuildTransferMode(ParamExchange& params, const XJStringA& keyword, XJBinaryBuffer& command);
    ERR_CODE BuildSetDefault(ParamExchange& params, const XJStringA& keyword, XJBinaryBuffer& command);
    ERR_CODE ReadTransferMode(ParamExchange& params, const char** cursor);
    ERR_CODE AdapterMissingValue(const char* name);
};
