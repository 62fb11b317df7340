// The controllers and the sensor on the Ethernet interface base: KH0866
// (type 33), KH0366 (15), KH0310 (54), RVM09xx (45) and KH1606 (50). All but
// the KH0366 receive packets on the data socket; the KH0366 sends the
// controller family's 4-byte value groups, on the command connection
// (interface mode 1) or on a data socket of its own (mode 2).
#pragma once

#include "Src/Sensors/Dollar/ControllerZK/EthQJ4618.h"

class ControllerKH0866 : public EthQJ4618 {
public:
    explicit ControllerKH0866(XJLogFileList& parentLogs) : EthQJ4618(parentLogs) {}

    bool IsInterfaceOnly() override { return false; }
    int32 GetMaxChannelCnt() override { return m_MaxChannelCnt; }
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    int32 m_MaxChannelCnt = 4;
};

class ControllerKH0366 : public EthQJ4618 {
public:
    explicit ControllerKH0366(XJLogFileList& parentLogs);

    bool IsInterfaceOnly() override { return false; }
    int32 GetMaxChannelCnt() override { return 8; }
    int32 NumHWDev() override { return m_InterfaceMode; }
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override { return GetMaxChannelCnt(); }
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    // Its value groups take the search and the value loop.
    int32 FramesAt(const uint8*, int32, int32, int32) override { return 0; }
    bool ConvertFramesInBulk(const uint8*, int32, int32, const char*, int32*, double*) override { return false; }
    int32 BytesPerFrameInRingBuffer() override;
    int32 ValsPerFrameInRingBuffer() override { return ValsPerFrameFromSensor(); }
    int32 FrameHeaderBytes() override { return 0; }
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int32 GetChannelOfValue(int32 valueIndex) override { return ControllerZK::GetChannelOfValue(valueIndex); }
    ERR_CODE AdditionalTransmittedData(ParamExchange&, int32&) override { return VerifyNoSensorError(); }
    bool HasAdditionalSetup() override { return m_InterfaceMode == 2; }
    ERR_CODE OpenDataSocket(ParamExchange& params) override;

    // 1: data and commands on one connection, 2: a data socket besides.
    int32 m_InterfaceMode = 1;
};

class ControllerKH0310 : public EthQJ4618 {
public:
    explicit ControllerKH0310(XJLogFileList& parentLogs) : EthQJ4618(parentLogs) {}

    bool IsInterfaceOnly() override { return false; }
    int32 GetMaxChannelCnt() override { return 6; }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
};

class ControllerRVM09xx : public EthQJ4618 {
public:
    explicit ControllerRVM09xx(XJLogFileList& parentLogs) : EthQJ4618(parentLogs) {}

    bool IsInterfaceOnly() override { return false; }
    int32 GetMaxChannelCnt() override { return 4; }
    int32 GetMaxMathChannelCnt() override { return 3; }
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    bool AddSensorSpecificSetup(XJStringA&, int32, double*) override { return false; }
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
};

class SensorKH1606 : public EthQJ4618 {
public:
    explicit SensorKH1606(XJLogFileList& parentLogs) : EthQJ4618(parentLogs) {}

    bool IsInterfaceOnly() override { return false; }
    int32 GetMaxChannelCnt() override { return 3; }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
};
