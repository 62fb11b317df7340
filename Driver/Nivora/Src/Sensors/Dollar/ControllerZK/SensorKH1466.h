// SensorKH1466: the eddy-current displacement sensor with one head, on the
// dollar command set over TCP/IP. Its own commands end in CR alone (the
// dollar set's others in CR LF); its information, settings and status
// answers are ";"-separated key lists; it sends one 18-bit distance value
// per 3-byte frame (markers 00, 01, 10 in bits 7-6) between the answers,
// scaled over the head's measuring range. The measure mode decides whether
// values arrive continuously (1) or on a trigger (2 to 5).
//
// Update_Firmware brings the controller into its boot loader, downloads the
// hex records line by line (each echoed) and uploads the web application
// by TFTP; the analog EEPROM and parameter images move in two halves.
#pragma once

#include "Src/Sensors/Dollar/SensorZK.h"

#include <string>

class SensorKH1466 : public SensorZK {
public:
    explicit SensorKH1466(XJLogFileList& parentLogs);

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    bool FramesOfGroups3() override { return true; }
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

    // Firmware update and analog memories (internal commands).
    ERR_CODE UpdateFirmware(ParamExchange& params, double* specialTimeout);
    ERR_CODE SplitFirmwareFile(ParamExchange& params, uint32& firmwareCrc, std::string& hexText, uint32& applicationCrc,
                               std::string& application);
    ERR_CODE IsBootLoaderActive(ParamExchange& params, bool& active, double* specialTimeout);
    ERR_CODE ActivateBootLoader(ParamExchange& params, double* specialTimeout);
    ERR_CODE EraseFirmwareFlash(ParamExchange& params, double* specialTimeout);
    ERR_CODE DownloadHexFile(ParamExchange& params, const std::string& hexText, double* specialTimeout);
    ERR_CODE SendFirmware(ParamExchange& params, const std::string& hexText, double* specialTimeout);
    ERR_CODE SendApplication(const std::string& application);
    // Read_AnalogEEPROM / Read_AnalogParam and the writes: 256 bytes.
    ERR_CODE ReadAnalogImage(ParamExchange& params, bool eeprom, double* specialTimeout);
    ERR_CODE WriteAnalogImage(ParamExchange& params, bool eeprom, double* specialTimeout);

    // The TFTP server port of the web application upload.
    uint32 m_TftpPort = 69;

    int32 m_MeasureCnt = 0;
    XJStringA m_RemoteAddr;
    XJStringA m_SensorName;
    XJStringA m_SensorSerialNumber;
    XJStringA m_SensorProductCode;

protected:
    int32 DataArrivingModeOfTrigger(int32 triggerMode) override;
    // The boot loader echoes a hex record whole.
    int32 FirmwareLineAnswerLength(int32 sentLength) override { return sentLength; }
};
