// SensorKH1466: the eddy-current displacement sensor with one head, on the
// dollar command set over TCP/IP. Its own commands end in CR alone (the
// dollar set's others in CR LF); its information, settings and status
// answers are ";"-separated key lists; it sends one 18-bit distance value
// per 3-byte frame (markers 00, 01, 10 in bits 7-6) between the answers,
// scaled over the head's measuring range. The measure mode decides whether
// values arrive continuously (1) or on a trigger (2 to 5).
//
// The boot loader, firmware download and analog-memory transfers are not
// part of this class: their driver commands are refused.
#pragma once

#include "Src/Sensors/ZK/SensorZK.h"

class SensorKH1466 : public SensorZK {
public:
    explicit SensorKH1466(XJLogFileList& parentLogs);

    int32 SensorType() override { return 28; }
    const char* SensorTypeName() override { return "KH1466"; }
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params) override;

    // The information lists; cursor and bytesLeft as InterpretGetStatus.
    ERR_CODE InterpretGetControllerInfo(const char* cursor, int32 bytesLeft, ParamExchange& params);
    ERR_CODE InterpretGetSensorInfo(const char* cursor, int32 bytesLeft, ParamExchange& params);
    ERR_CODE InterpretGetCableInfo(const char* cursor, int32 bytesLeft, ParamExchange& params);
    ERR_CODE InterpretGetSettings(const char* cursor, int32 bytesLeft, ParamExchange& params);

    // The multiplexer's scaled value of raw value r on channel m.
    static double MultiplexerScaled(int32 channel, int32 raw);
    // The commands this class's setup writers put into a record besides the
    // Set_ lines of the Get_/Set_ pairs.
    static bool IsKH1466SetupLine(const XJStringA& command);

    static constexpr double kRawFullScale = 65535.0;

    int32 m_MeasureCnt = 0;
    XJStringA m_RemoteAddr;
    XJStringA m_SensorName;
    XJStringA m_SensorSerialNumber;
    XJStringA m_SensorProductCode;

protected:
    int32 DataArrivingModeOfTrigger(int32 triggerMode) override;
};
