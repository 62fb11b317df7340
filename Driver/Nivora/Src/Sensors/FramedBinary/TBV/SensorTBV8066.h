// The 40 mm optical micrometer TBV8066 (type code 9): the family protocol of
// SensorTBV with this model's payloads (TBV8066Frames.h), its linear scale,
// up to four values per frame, and the measuring mode of the active program,
// which decides the data-arriving mode and whether a data rate exists.
#pragma once

#include "Src/Sensors/FramedBinary/SensorTBV.h"

#include <atomic>

class SensorTBV8066 : public SensorTBV {
public:
    static constexpr int32 kType = 9;

    explicit SensorTBV8066(XJLogFileList& parentLogs);

    double CalcDatarate() override;
    int32 MaxValuesPerFrame() override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    static double Scale(int32 raw);

    // 0..7 as last read or written; -1 until a program command carried one.
    std::atomic<int32> m_MeasMode{-1};
};
