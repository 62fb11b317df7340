// The end of every answer's application chain: the base class's own driver
// settings, and the steps of the parameter-applying macros.
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorCommandTable.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>
#include <climits>

// ---------------------------------------------------------------------------
// Steps of the applying macros.

void ApplyParam::MarkOutputChanged(ZKSensor& sensor)
{
    sensor.m_OutputChanged.store(true);
    sensor.m_ValsPerFrameForTransfer.store(-1);
    sensor.m_DescriptionLogPending.store(true);
}

void ApplyParam::NoteChange(ZKSensor& sensor, const XJStringA& location, const XJStringA& prefix, const char* name,
                            int output)
{
    LogParamApplied(sensor.GetSensorLogs(), location, prefix, name,
                    output == Output ? "), set m_OutputChanged to true" : ")");
    sensor.m_SettingsChanged.store(true);
    if (output != NoOutput) {
        MarkOutputChanged(sensor);
    }
}

ERR_CODE ApplyParam::ShowError(ZKSensor& sensor, const char* file, int line, const char* macro, const char* name)
{
    const XJStringA text = sensor.m_SensorErrorMsg.GetText();
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, macro, "Error in file '%s' line %d at '%s', error text: %s",
                            file ? file : "", line, name ? name : "", text.c_str());
    return sensor.m_SensorErrorMsg.GetErrorCode();
}

int ApplyParam::Str(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, XJStringA& member,
                    const char* prefixFormat, int output)
{
    XJStringA v;
    if (!p.ExtractParameter(name, v, s.m_SensorErrorMsg, false)) {
        return Failed(s);
    }
    if (v == member) {
        return 0;
    }
    member = v;
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, v.c_str()), name, output);
    return 1;
}

// ---------------------------------------------------------------------------

SCmd_t ZKSensor::FormatApplyParams(XJStringA& classFuncParam, ParamExchange& params, const char* className)
{
    XJStringA cmdStr;
    const SCmd_t cmdIndex = FindSensorCmd(params, &cmdStr);
    XJStringA command;
    params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ZKSensor::FormatApplyParams",
                     "this= %lpPtr, className= %s, S_Command= %s, cmdStr= %s, cmdIndex= %d, m_OutputChanged= %s",
                     static_cast<void*>(this), className ? className : "", command.c_str(), cmdStr.c_str(),
                     int(cmdIndex), BoolToText(m_OutputChanged.load()));
    if (cmdStr.IsEmpty()) {
        classFuncParam.Format("%s::ApplySensorParams (%s)", className ? className : "", command.c_str());
    } else {
        classFuncParam.Format("%s::ApplySensorParams (%s (%s))", className ? className : "", command.c_str(),
                              cmdStr.c_str());
    }
    return cmdIndex;
}

void ZKSensor::SetSensorDataChanged(ParamExchange& params)
{
    params.SetParameter("CP_SensorDataChanged", int32_t(1), true);
}

ERR_CODE ZKSensor::ApplySensorParams(ParamExchange& parameters)
{
    static const char* const kLocation = "ZKSensor::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "ZKSensor");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ZKSensor\")");
    if (cmdIndex == 0) {
        const ParamExchange::Entry* command = parameters.FindParameter("S_Command", ParamExchange::STRING);
        if (command && command->m_StringValue == "Use_Defaults") {
            cmdIndex = SensorCmdIndex::UseDefaults;
        } else if (command && command->m_StringValue == "Get_DrvSetting") {
            cmdIndex = SensorCmdIndex::GetDrvSetting;
        }
    }

    if (cmdIndex == SensorCmdIndex::UseDefaults) {
        // A refused call changes nothing: every value is checked before the first is applied.
        struct Check {
            const char* name;
            ParamExchange::ParamDT type;
            double min;
            double max;
        };
        static const Check kChecks[] = {
            {"IP_ScaleErrorValues", ParamExchange::INT32, 1, 3},
            {"IP_FixedErrorValue", ParamExchange::DOUBLE, -DBL_MAX, DBL_MAX},
            {"IP_Range", ParamExchange::DOUBLE, -DBL_MAX, DBL_MAX},
            {"IP_AutomaticMode", ParamExchange::INT32, 0, INT_MAX},
            {"CP_BaseLevelTimeout", ParamExchange::DOUBLE, 0.0, 2147483647.0},
            {"CP_ShowTimeouts", ParamExchange::INT32, 0, 1},
            {"IP_Samplerate", ParamExchange::DOUBLE, 0.0, DBL_MAX},
            {"IP_Datarate", ParamExchange::DOUBLE, 0.0, DBL_MAX},
            {"IP_RingBufferSize", ParamExchange::INT32, 0, INT_MAX},
        };
        for (const Check& check : kChecks) {
            if (!parameters.FindParameter(check.name)) {
                continue;
            }
            if (check.type == ParamExchange::INT32) {
                int32 v = 0;
                parameters.ExtractParameter(check.name, v, int32(check.min), int32(check.max), m_SensorErrorMsg, false);
            } else {
                double v = 0.0;
                parameters.ExtractParameter(check.name, v, check.min, check.max, m_SensorErrorMsg, false);
            }
            if (m_SensorErrorMsg.HasError()) {
                return ApplyParam::ShowError(
                    *this, __FILE__, __LINE__,
                    check.type == ParamExchange::INT32 ? "APPLY_INT_PARAM macro" : "APPLY_DBL_PARAM macro", check.name);
            }
        }
        bool samplerateGiven = false;
        bool datarateGiven = false;
        APPLY_INT_PARAM(parameters, "IP_ScaleErrorValues", m_ScaleErrorValues, 1, 3, "m_ScaleErrorValues= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_FixedErrorValue", m_FixedErrorValue, -DBL_MAX, DBL_MAX,
                        "m_FixedErrorValue= %g (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_Range", m_Range, -DBL_MAX, DBL_MAX, "m_Range= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "IP_AutomaticMode", m_AutomaticMode, 0, INT_MAX, "m_AutomaticMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "CP_BaseLevelTimeout", m_BaseLevelTimeout, 0.0, 2147483647.0,
                        "m_BaseLevelTimeout= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_BOOL_PARAM(parameters, "CP_ShowTimeouts", m_ShowSensorAnswerTimeouts,
                         "m_ShowSensorAnswerTimeouts= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_Samplerate", m_Samplerate, 0.0, DBL_MAX, "m_Samplerate= %.3f (from ",
                        ApplyParam::NoOutput)
        samplerateGiven = true;
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_Datarate", m_TimestampHelper.m_ExpectedDatarate, 0.0, DBL_MAX,
                        "datarate= %.3f (from ", ApplyParam::NoOutput)
        datarateGiven = true;
        ENDIF
        int32 iVal = 0;
        APPLY_INT_PARAM(parameters, "IP_RingBufferSize", iVal, 0, INT_MAX, "iVal= %d (from ", ApplyParam::NoOutput)
        HWInterface* cmdIf = CmdHWDev();
        HWInterface* dataIf = DataHWDev();
        if (cmdIf && cmdIf->SetBufSize(iVal) != 0) {
            const ERR_CODE code = cmdIf->TakeHWError(m_SensorErrorMsg);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "CmdHWDev()->SetBufSize (%d) returned %s",
                             int(iVal), GetErrorCodeName(code));
            return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : code;
        }
        // One object serving both roles is resized once.
        if (dataIf && dataIf != cmdIf && dataIf->SetBufSize(iVal) != 0) {
            const ERR_CODE code = dataIf->TakeHWError(m_SensorErrorMsg);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "DataHWDev()->SetBufSize (%d) returned %s",
                             int(iVal), GetErrorCodeName(code));
            return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : code;
        }
        ENDIF

        if (IsSensorOpen()) {
            SHOW_SENSOR_ERROR(CheckHWParameter(parameters, false));
        }
        if (!samplerateGiven) {
            const double samplerate = CalcSamplerate();
            if (samplerate != m_Samplerate.load()) {
                m_Samplerate.store(samplerate);
                m_SettingsChanged.store(true);
            }
        }
        if (!datarateGiven) {
            const double before = m_TimestampHelper.ExpectedDatarate();
            if (CalcDatarate() != before) {
                m_SettingsChanged.store(true);
            }
        }
    } else if (cmdIndex == SensorCmdIndex::GetDrvSetting) {
        parameters.SetParameter("IA_SensorType", int32_t(SensorType()), true);
        parameters.SetParameter("IA_SensorTypeName", XJStringA(SensorTypeName()), true);
        parameters.SetParameter("IA_ScaleErrorValues", int32_t(m_ScaleErrorValues), true);
        parameters.SetParameter("IA_FixedErrorValue", m_FixedErrorValue, true);
        int32 ringBufferSize = 0;
        if (HWInterface* cmdIf = CmdHWDev()) {
            parameters.SetParameter("IA_Interface", XJStringA(cmdIf->GetInterfaceName()), true);
            ringBufferSize = cmdIf->m_RingBuffer.HasStorage() ? cmdIf->m_RingBuffer.Capacity() : 0;
            parameters.SetParameter("IA_RingBufferSize", int32_t(ringBufferSize), true);
        }
        parameters.SetParameter("IA_AutomaticMode", int32_t(m_AutomaticMode), true);
        parameters.SetParameter("CA_BaseLevelTimeout", m_BaseLevelTimeout, true);
        parameters.SetParameter("IA_Range", m_Range.load(), true);
        parameters.SetParameter("IA_Samplerate", m_Samplerate.load(), true);
        parameters.SetParameter("IA_Datarate", m_TimestampHelper.ExpectedDatarate(), true);
        GetLoggingInfo(parameters);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_ScaleErrorValues= %d, m_FixedErrorValue= %g, IA_RingBufferSize= %d, m_AutomaticMode= %d, "
                         "m_BaseLevelTimeout= %.3f, m_Range= %.3f, m_Samplerate= %.3f, "
                         "m_TimestampHelper.ExpectedDatarate()= %.3f",
                         int(m_ScaleErrorValues), m_FixedErrorValue, int(ringBufferSize), int(m_AutomaticMode),
                         m_BaseLevelTimeout, m_Range.load(), m_Samplerate.load(), m_TimestampHelper.ExpectedDatarate());
        m_SettingsChanged.store(false);
    } else if (m_SettingsChanged.load()) {
        CalcSamplerate();
        CalcDatarate();
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "settings changed, m_Samplerate= %.3f, m_TimestampHelper.ExpectedDatarate()= %.3f",
                         m_Samplerate.load(), m_TimestampHelper.ExpectedDatarate());
    }

    if (m_SensorErrorMsg.HasError()) {
        const XJStringA text = m_SensorErrorMsg.GetText();
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, command '%s' returned %s",
                         classFuncParam.c_str(), text.c_str());
    } else {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave");
    }
    return m_SensorErrorMsg.GetErrorCode();
}
