// The PRX4964 laser-triangulation sensor (type code 1): short command
// frames, a fixed 38400 Bd line, 1000 values per second, a tab-separated
// information answer. Its scale depends on the option number it reports;
// it also serves a PRX4968 in its compatibility mode, recognised by the
// article number.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

class SensorPRX4964 : public SensorPRX {
public:
    static constexpr int32 kType = 1;
    static constexpr const char* kCompatibilityName = "PRX 4968 (Compatibility mode PRX 4964)";

    explicit SensorPRX4964(XJLogFileList& parentLogs);

    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // The option number of the information answer; -1 while not known.
    std::atomic<int32> m_Option{-1};

private:
    void SetRawRangesForOption(int32 option);
};
