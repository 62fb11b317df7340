// The adapter settings the driver needs itself, kept in the object from the
// commands that set or read them, preset by Use_Defaults and reported by
// Get_DrvSetting.
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterQJ8662.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterText.h"

#include <cfloat>
#include <cstdint>

namespace {

XJStringA EthName(const char* pattern, int32 n)
{
    return XJStringA::FormatS(pattern, int(n));
}

}  // namespace

ERR_CODE EthAdapterQJ8662::ApplySensorParams(ParamExchange& parameters)
{
    static const char* const kLocation = "EthAdapterQJ8662::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "EthAdapterQJ8662");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"EthAdapterQJ8662\")");

    XJStringA name;
    if (cmdIndex != 0) {
        CommandNameFromIndex(cmdIndex, name);
    }
    bool isSet = false;
    int32 n = 0;
    const EthAdapterText::Family* family = EthAdapterText::FindFamily(name.c_str(), isSet, n);
    const char* prefix = isSet ? "SP_" : "SA_";

    // The loops of Get_AllParameters and Use_Defaults: the member text keeps
    // the letter i, the parameter name tells the element.
    auto channelLoop = [&](const char* px) -> ERR_CODE {
        for (int32 c = 1; c <= ChannelCnt; ++c) {
            const XJStringA mode = EthName((XJStringA(px) + "ChannelMode%d").c_str(), c);
            APPLY_INT_PARAM(parameters, mode.c_str(), m_ChannelMode[c - 1], 0, 2, "m_ChannelMode[i]= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
            const XJStringA source = EthName((XJStringA(px) + "EncoderLatchSource%d").c_str(), c);
            APPLY_INT_PARAM(parameters, source.c_str(), m_EncoderSrc[c - 1], 0, 17, "m_EncoderSrc[i]= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
            const XJStringA baud = EthName((XJStringA(px) + "SensorBaudrate%d").c_str(), c);
            APPLY_INT_PARAM(parameters, baud.c_str(), m_SensorBaudrate[c - 1], INT32_MIN, INT32_MAX,
                            "m_SensorBaudrate[i]= %d (from ", ApplyParam::NoOutput)
            ENDIF
        }
        for (int32 t = 1; t <= kTimerCount; ++t) {
            const XJStringA frequency = EthName((XJStringA(px) + "TimerFrequency%d").c_str(), t);
            APPLY_DBL_PARAM(parameters, frequency.c_str(), m_Timer[t - 1].m_Frequency, 0.0, DBL_MAX,
                            "m_Timer[i].m_Frequency= %.3f (from ", ApplyParam::NoOutput)
            ENDIF
            const XJStringA ratio = EthName((XJStringA(px) + "TimerRatio%d").c_str(), t);
            APPLY_DBL_PARAM(parameters, ratio.c_str(), m_Timer[t - 1].m_Ratio, 0.0, DBL_MAX,
                            "m_Timer[i].m_Ratio= %.3f (from ", ApplyParam::NoOutput)
            ENDIF
        }
        const XJStringA input = XJStringA(px) + "DigitalInLatchSource";
        APPLY_INT_PARAM(parameters, input.c_str(), m_DigInSrc, 0, 7, "m_DigInSrc= %d (from ", ApplyParam::NoOutput)
        ENDIF
        return ERR_NOERROR;
    };

    // One setting command: the member text names its element.
    auto single = [&](bool dataChanged) -> ERR_CODE {
        const XJStringA parameter = EthAdapterText::ParameterName(prefix, *family, n);
        const XJStringA base = family->parameter;
        if (base == "ChannelMode") {
            const XJStringA text = EthName("m_ChannelMode[%d]= %%d (from ", n - 1);
            APPLY_INT_PARAM(parameters, parameter.c_str(), m_ChannelMode[n - 1], 0, 2, text.c_str(),
                            ApplyParam::NoOutput)
            ENDIF
        } else if (base == "EncoderLatchSource") {
            const XJStringA text = EthName("m_EncoderSrc[%d]= %%d (from ", n - 1);
            APPLY_INT_PARAM(parameters, parameter.c_str(), m_EncoderSrc[n - 1], 0, 17, text.c_str(),
                            ApplyParam::NoOutput)
            ENDIF
        } else if (base == "TimerFrequency") {
            const XJStringA text = EthName("m_Timer[%d].m_Frequency= %%.3f (from ", n - 1);
            APPLY_DBL_PARAM(parameters, parameter.c_str(), m_Timer[n - 1].m_Frequency, 0.0, DBL_MAX, text.c_str(),
                            ApplyParam::NoOutput)
            ENDIF
        } else if (base == "TimerRatio") {
            const XJStringA text = EthName("m_Timer[%d].m_Ratio= %%.3f (from ", n - 1);
            APPLY_DBL_PARAM(parameters, parameter.c_str(), m_Timer[n - 1].m_Ratio, 0.0, DBL_MAX, text.c_str(),
                            ApplyParam::NoOutput)
            ENDIF
        } else if (base == "SensorBaudrate") {
            const XJStringA text = EthName("m_SensorBaudrate[%d]= %%d (from ", n - 1);
            APPLY_INT_PARAM(parameters, parameter.c_str(), m_SensorBaudrate[n - 1], INT32_MIN, INT32_MAX, text.c_str(),
                            ApplyParam::NoOutput)
            ENDIF
        } else if (base == "DigitalInLatchSource") {
            APPLY_INT_PARAM(parameters, parameter.c_str(), m_DigInSrc, 0, 7, "m_DigInSrc= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
        } else {
            return ERR_NOERROR;
        }
        // The link object's stream carries every channel: clearing it for one
        // channel's setting would drop the others' words (and those still in
        // the socket). The channel's own interface clears that channel.
        if (dataChanged && isSet && !IsLowlevelInterface()) {
            SetSensorDataChanged(parameters);
        }
        return ERR_NOERROR;
    };

    ERR_CODE r = ERR_NOERROR;
    if (cmdIndex == kGetAllParameters) {
        r = channelLoop("SA_");
    } else if (cmdIndex == kUseDefaults) {
        APPLY_DBL_PARAM(parameters, "IP_EncoderCountFactor", m_EncoderCountFactor, -DBL_MAX, DBL_MAX,
                        "m_EncoderCountFactor= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        bool asInterface = false;
        if (parameters.ExtractParameter("CP_OpenSensorAsInterface", asInterface, m_SensorErrorMsg, false) &&
            !m_SensorErrorMsg.HasError() && asInterface != m_OpenSensorAsInterface.load()) {
            m_OpenSensorAsInterface.store(asInterface);
            LogParamApplied(
                GetSensorLogs(), classFuncParam,
                XJStringA::FormatS("m_OpenSensorAsInterface= %s (from ", BoolToText(asInterface)),
                "CP_OpenSensorAsInterface",
                XJStringA::FormatS("), set m_OutputChanged to %s", BoolToText(m_OutputChanged.load())).c_str());
            m_SettingsChanged.store(true);
        }
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro",
                                         "CP_OpenSensorAsInterface");
        }
        r = channelLoop("IP_");
    } else if (cmdIndex == kGetDrvSetting) {
        parameters.SetParameter("IA_EncoderCountFactor", m_EncoderCountFactor.load(), true);
        parameters.SetParameter("CA_OpenSensorAsInterface", int32_t(m_OpenSensorAsInterface.load() ? 1 : 0), true);
        for (int32 c = 1; c <= ChannelCnt; ++c) {
            parameters.SetParameter(EthName("IA_ChannelMode%d", c).c_str(), m_ChannelMode[c - 1].load(), true);
            parameters.SetParameter(EthName("IA_EncoderLatchSource%d", c).c_str(), m_EncoderSrc[c - 1].load(), true);
            parameters.SetParameter(EthName("IA_SensorBaudrate%d", c).c_str(), m_SensorBaudrate[c - 1].load(), true);
        }
        for (int32 t = 1; t <= kTimerCount; ++t) {
            parameters.SetParameter(EthName("IA_TimerFrequency%d", t).c_str(), m_Timer[t - 1].m_Frequency.load(), true);
            parameters.SetParameter(EthName("IA_TimerRatio%d", t).c_str(), m_Timer[t - 1].m_Ratio.load(), true);
        }
        parameters.SetParameter("SA_DigitalInLatchSource", m_DigInSrc.load(), true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                         "m_EncoderCountFactor= %.3f, m_OpenSensorAsInterface= %s", m_EncoderCountFactor.load(),
                         BoolToText(m_OpenSensorAsInterface.load()));
    } else if (family) {
        const XJStringA base = family->parameter;
        const bool dataChanged =
            base == "ChannelMode" || base == "EncoderLatchSource" || base == "TimerFrequency" || base == "TimerRatio";
        r = single(dataChanged);
    }
    if (r != ERR_NOERROR) {
        return r;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned SensorVQ::ApplySensorParams");
    return SensorVQ::ApplySensorParams(parameters);
}
