// The PRK4454 laser rangefinder on the Veltrane LDM71 module (type code 69):
// decimal or binary measurement frames with distance, signal quality and
// temperature, trigger input and output, binary unit, measure window and
// gain. While the module tracks, every other command is preceded by the
// escape that stops the stream.
#pragma once

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

class SensorPRK4454 : public SensorVeltranePRK {
public:
    static constexpr int32 kType = 69;

    explicit SensorPRK4454(XJLogFileList& parentLogs);

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcDatarate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int GetFrameType(const XJBinaryBuffer& line) override;
    XJBinaryBuffer& ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest) override;
    ERR_CODE InterpretAutostart(const char*& cursor, ParamExchange& paramsOut) override;
    ERR_CODE InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut) override;

    double CalcDatarateOfBaudrate(double desiredDatarate);
    void Init4454();

    // The keyword of an autostart index; null for an index without one.
    static const char* AutostartKeyword(int32 index);

    // Read by the data-rate check on the reader thread.
    std::atomic<bool> m_DistanceTracking{true};
    std::atomic<int32> m_Average{0};
    int32 m_TriggerInDelay = -1;

private:
    // Set_Baudrate was not echoed: the answer stands in for it until the
    // module answers at the new rate.
    bool m_BaudrateStandIn = false;
};
