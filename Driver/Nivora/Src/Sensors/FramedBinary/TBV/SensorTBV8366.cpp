#include "Src/Sensors/FramedBinary/TBV/SensorTBV8366.h"

#include "Src/Core/SensorFactory.h"

#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(8, SensorTBV8366);

namespace {

const SensorTBV::ModelLayouts kTBV8366Layouts = {&TBVFrames::kSwitchEdge, &TBVFrames::kOptionData,
                                                 &TBVFrames::kMeasProgData, &TBVFrames::kInfo};

}  // namespace

SensorTBV8366::SensorTBV8366(XJLogFileList& parentLogs) : SensorTBV(parentLogs)
{
    m_Range.store(34.0);
}

int32 SensorTBV8366::MaxValuesPerFrame()
{
    return 2;
}

double SensorTBV8366::Scale(int32 raw)
{
    return double(raw) * 34.4386 / 65519.0 - 0.2221;
}

double SensorTBV8366::RawToScaled(int32 rawValue, int32)
{
    return Scale(rawValue);
}

ERR_CODE SensorTBV8366::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    // The port settings are checked before anything goes out, so that the
    // sensor never takes a rate the port cannot follow.
    return BuildLayoutCommand(params, command, kTBV8366Layouts, true);
}

ERR_CODE SensorTBV8366::InterpretAnswer(ParamExchange& params)
{
    return InterpretLayoutAnswer(params, kTBV8366Layouts, "SensorTBV8366::InterpretAnswer");
}
