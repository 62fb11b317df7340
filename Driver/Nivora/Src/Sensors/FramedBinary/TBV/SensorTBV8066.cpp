/*
 * Adapts the framed binary family to one model by supplying its payload layouts, its linear
 * scaling and its measuring mode. Building and interpreting commands both go through the family's
 * layout helpers with the same layout table. The mode is taken from measuring program reads and
 * writes in ApplySensorParams, and CalcDatarate later uses it to choose between the family's rate
 * and zero.
 */
#include "Src/Sensors/FramedBinary/TBV/SensorTBV8066.h"
#include "Src/Sensors/FramedBinary/TBV/TBV8066Frames.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"

#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(9, SensorTBV8066);

namespace {

const SensorTBV::ModelLayouts kTBV8066Layouts = {&TBV8066Frames::kSwitchEdge, &TBV8066Frames::kOptionData,
                                                 &TBV8066Frames::kMeasProgData, &TBV8066Frames::kInfo};

}  // namespace

SensorTBV8066::SensorTBV8066(XJLogFileList& parentLogs) : SensorTBV(parentLogs)
{
    m_Range.store(40.0);
}

int32 SensorTBV8066::MaxValuesPerFrame()
{
    return 4;
}

double SensorTBV8066::Scale(int32 raw)
{
    // Linear map with an offset: raw 0 gives -0.4204872 and raw 65519 gives about 40.4035, so
    // results can lie slightly outside 0 to 40.
    return double(raw) * 40.824 / 65519.0 - 0.4204872;
}

double SensorTBV8066::RawToScaled(int32 rawValue, int32)
{
    // The value index is ignored because every output shares one scaling.
    return Scale(rawValue);
}

ERR_CODE SensorTBV8066::Open(ParamExchange& params)
{
    // Only a closed sensor forgets its mode; a repeated Open keeps the known one. -1 means unknown
    // and makes CalcDatarate return 0.0 until a program is read or written.
    if (!IsSensorOpen()) {
        m_MeasMode.store(-1);
    }
    return SensorTBV::Open(params);
}

double SensorTBV8066::CalcDatarate()
{
    const int32 mode = m_MeasMode.load();
    if (mode >= 0 && mode <= 3) {
        return SensorTBV::CalcDatarate();
    }
    // Triggered programs (and an unknown one) have no steady rate.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorTBV8066::CalcDatarate",
                     "this= %lpPtr, m_MeasMode= %d, return SetDatarate (0.0)", static_cast<void*>(this), int(mode));
    return SetDatarate(0.0, false);
}

ERR_CODE SensorTBV8066::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    // The port takes the new serial settings of Write_OptionData once the
    // sensor has answered (the family's InterpretAnswer).
    return BuildLayoutCommand(params, command, kTBV8066Layouts, false);
}

ERR_CODE SensorTBV8066::InterpretAnswer(ParamExchange& params)
{
    return InterpretLayoutAnswer(params, kTBV8066Layouts, "SensorTBV8066::InterpretAnswer");
}

ERR_CODE SensorTBV8066::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorTBV8066");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorTBV8066\")");
    if (cmdIndex == kReadMeasProgData || cmdIndex == kWriteMeasProgData) {
        // A read takes the mode from the sensor's answer, a write from the parameters sent. Modes
        // 4 to 7 count as triggered, the same boundary as in CalcDatarate: 3 is continuous, 4 is
        // not.
        const char* name = cmdIndex == kReadMeasProgData ? "SA_MeasMode" : "SP_MeasMode";
        APPLY_INT_PARAM(parameters, name, m_MeasMode, 0, 7, "m_MeasMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetDataArrivingModeLogged(m_MeasMode.load() >= 4 ? TimestampHelper::SingleTriggered
                                                         : TimestampHelper::Continuous,
                                  classFuncParam.c_str());
    } else if (cmdIndex == 0xFE) {
        parameters.SetParameter("IA_MeasMode", int32_t(m_MeasMode.load()), true);
    }
    // The family's part runs last, after the new mode is stored, so a rate calculated there
    // already sees it.
    return SensorTBV::ApplySensorParams(parameters);
}
