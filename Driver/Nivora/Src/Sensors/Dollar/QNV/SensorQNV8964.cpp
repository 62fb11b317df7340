#include "Src/Sensors/Dollar/QNV/SensorQNV8964.h"

#include "Base/DriverUtil.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/SensorFactory.h"

#include <climits>

NIVORA_REGISTER_SENSOR_CLASS(12, SensorQNV8964);

namespace {

const SensorQNV89x4::ModelCommand kQNV8964Commands[] = {
    {16, 2000.0, "%d", {"SP_SRIndex", nullptr}},
    {18, 4000.0, "%05d", {"SP_FreeSR", nullptr}},
    {20, 4000.0, "%05d", {"SP_Exposure", nullptr}},
    {27, 4000.0, "%d", {"SP_DoubleFrequency", nullptr}},
    {29, 4000.0, "%d,%d", {"SP_LowFrequency", "SP_HighFrequency"}},
    {31, 0.0, "%d", {"SP_TransmitIntensity", nullptr}},
};

// m_Samplerate by m_SRIndex 1..5 (0: the free rate).
const double kQNV8964Rates[] = {100.0, 200.0, 400.0, 1000.0, 2000.0};

}  // namespace

SensorQNV8964::SensorQNV8964(XJLogFileList& parentLogs) : SensorQNV89x4(parentLogs)
{
    SetModelCommands(kQNV8964Commands);
}

ERR_CODE SensorQNV8964::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_DoubleFrequencies[0] = 0.0;
        m_DoubleFrequencies[1] = 0.0;
        m_DoubleFreqMode = false;
    }
    return SensorQNV89x4::Open(params);
}

double SensorQNV8964::CalcSamplerate()
{
    const int32 index = m_SRIndex.load();
    if (m_SpectrumMode.load()) {
        m_Samplerate.store(0.0);
    } else if (m_DoubleFreqMode) {
        const double f0 = m_DoubleFrequencies[0];
        const double f1 = m_DoubleFrequencies[1];
        m_Samplerate.store(f0 > 0.0 && f1 > 0.0 ? 1.0 / (1.0 / f1 + 1.0 / f0) : 0.0);
    } else if (index == -1) {
        m_Samplerate.store(0.0);
    } else if (index == 0) {
        m_Samplerate.store(m_FreeSR);
    } else if (index >= 1 && index <= 5) {
        m_Samplerate.store(kQNV8964Rates[index - 1]);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV8964::CalcSamplerate",
                     "this= %lpPtr, m_SpectrumMode= %s, m_DoubleFreqMode= %s, m_DoubleFrequencies[]= { %.3f, %.3f}, "
                     "m_SRIndex= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), BoolToText(m_SpectrumMode.load()), BoolToText(m_DoubleFreqMode),
                     m_DoubleFrequencies[0], m_DoubleFrequencies[1], int(index), rate);
    return rate;
}

ERR_CODE SensorQNV8964::RunTolerated(const char* location, const char* command, double* specialTimeout,
                                     XJStringA& answer)
{
    ParamExchange outer;
    ParamExchange local{XJStringA(command)};
    if (CallSensorCmdToText(location, outer, local, answer, specialTimeout) == ERR_SENSOR_ANSWER_ERROR) {
        ClearUnreadErrors(location, "(firmware too old?)", false);
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorQNV8964::GetDoubleFreq(double* specialTimeout, XJStringA& answer)
{
    return RunTolerated("SensorQNV8964::GetDoubleFreq", "Get_DoubleFreq", specialTimeout, answer);
}

ERR_CODE SensorQNV8964::GetFrequencies(double* specialTimeout, XJStringA& answer)
{
    return RunTolerated("SensorQNV8964::GetFrequencies", "Get_Frequencies", specialTimeout, answer);
}

ERR_CODE SensorQNV8964::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV8964::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(SensorQNV89x4::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor commands Get_DoubleFreq and Get_Frequencies");
        SHOW_SENSOR_ERROR(GetDoubleFreq(specialTimeout, answer));
        SHOW_SENSOR_ERROR(GetFrequencies(specialTimeout, answer));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8964::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 2000.0, false);
    return SensorQNV89x4::GetSensorProperties(params);
}

ERR_CODE SensorQNV8964::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV8964");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV8964\")");
    CONFOCAL_APPLY_BEGIN;
    // Any value but 0 turns the mode on; without the parameter it stays
    // as it was.
    auto doubleFrequency = [&](const char* name) {
        int32 value = -1;
        if (!parameters.ExtractParameter(name, value, INT32_MIN, INT32_MAX, m_SensorErrorMsg, false)) {
            return m_SensorErrorMsg.HasError() ? -1 : 0;
        }
        LogParamApplied(GetSensorLogs(), classFuncParam, XJStringA::FormatS("iVal= %d (from ", int(value)), name, ")");
        m_SettingsChanged.store(true);
        m_DoubleFreqMode = value != 0;
        return 1;
    };
    if (const ERR_CODE r = ApplyRateIndex(parameters, classFuncParam, index, 0, 5)) {
        return r;
    }
    switch (index) {
    case 27:
    case 28:
        if (doubleFrequency(index == 27 ? "SP_DoubleFrequency" : "SA_DoubleFrequency") < 0) {
            return ShowSensorError(__FILE__, __LINE__, "APPLY_INT_PARAM macro");
        }
        break;
    case 29:
    case 30: {
        const bool set = index == 29;
        CONFOCAL_APPLY_I2D_PARAM(parameters, set ? "SP_LowFrequency" : "SA_LowFrequency", m_DoubleFrequencies[0], 100,
                                 1850, "m_DoubleFrequencies[0]= %.3f (from ");
        CONFOCAL_APPLY_I2D_PARAM(parameters, set ? "SP_HighFrequency" : "SA_HighFrequency", m_DoubleFrequencies[1], 100,
                                 1850, "m_DoubleFrequencies[1]= %.3f (from ");
        break;
    }
    default:
        break;
    }
    return SensorQNV89x4::ApplySensorParams(parameters);
}
