// SensorQNV8964 (type code 12): the QNV89x4 controller with a 2048-pixel
// line, six sample rates and the double-frequency mode (two exposures that
// alternate, one measurement taking both).
#pragma once

#include "Src/Sensors/Dollar/QNV/SensorQNV89x4.h"

class SensorQNV8964 : public SensorQNV89x4 {
public:
    explicit SensorQNV8964(XJLogFileList& parentLogs);
    ~SensorQNV8964() override = default;

    double CalcSamplerate() override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int32 PixelCount() override { return 2048; }

    // Automatic set-up steps; a controller that refuses them (older
    // firmware) does not fail the set-up.
    ERR_CODE GetDoubleFreq(double* specialTimeout, XJStringA& answer);
    ERR_CODE GetFrequencies(double* specialTimeout, XJStringA& answer);

    // Low [0] and high [1] frequency of the double-frequency mode (Hz).
    double m_DoubleFrequencies[2] = {0.0, 0.0};
    bool m_DoubleFreqMode = false;

private:
    ERR_CODE RunTolerated(const char* location, const char* command, double* specialTimeout, XJStringA& answer);
};
