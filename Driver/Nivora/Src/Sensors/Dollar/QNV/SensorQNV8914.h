// SensorQNV8914 (type code 13): the QNV89x4 controller with a 1024-pixel
// line, ten sample rates and pixel binning, which follows the sample rate
// (2 above 15625 Hz) unless set explicitly; the spectrum length follows
// the binning.
#pragma once

#include "Src/Sensors/Dollar/QNV/SensorQNV89x4.h"

#include <atomic>

class SensorQNV8914 : public SensorQNV89x4 {
public:
    explicit SensorQNV8914(XJLogFileList& parentLogs);
    ~SensorQNV8914() override = default;

    double CalcSamplerate() override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int32 PixelCount() override { return 1024; }
    int32 SpectrumValueCount() override;

    // 1 or 2; -1 unknown.
    std::atomic<int32> m_Binning{-1};
};
