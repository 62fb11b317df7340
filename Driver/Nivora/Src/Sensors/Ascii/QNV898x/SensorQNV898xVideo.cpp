// Video signals, sensor properties and the step after a command of the
// QNV898x family.
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

namespace {

struct Q898vVideoSignal {
    const char* name;
    const char* activation;  // with "%s": "_ETH" or "_RS422"
    const char* read;
};
const Q898vVideoSignal kQ898vVideoSignals[6] = {
    {"Raw_Ch1", "SP_OutputVideoRaw_Ch1%s", "SA_VideoRaw_Ch1"},
    {"Dark_Ch1", "SP_OutputVideoDark_Ch1%s", "SA_VideoDark_Ch1"},
    {"Light_Ch1", "SP_OutputVideoLight_Ch1%s", "SA_VideoLight_Ch1"},
    {"Raw_Ch2", "SP_OutputVideoRaw_Ch2%s", "SA_VideoRaw_Ch2"},
    {"Dark_Ch2", "SP_OutputVideoDark_Ch2%s", "SA_VideoDark_Ch2"},
    {"Light_Ch2", "SP_OutputVideoLight_Ch2%s", "SA_VideoLight_Ch2"},
};

const ConfocalAscii::StaticVideoSignal kQ898vStaticOne[2] = {
    {"DarkCorrTable", "Get_DarkCorrTable", "SA_DarkCorrTable"},
    {"LightCorrTable", "Get_LightCorrTable", "SA_LightCorrTable"},
};
const ConfocalAscii::StaticVideoSignal kQ898vStaticTwo[4] = {
    {"DarkCorrTable_Ch1", "Get_DarkCorrTable_Ch1", "SA_DarkCorrTable_Ch1"},
    {"LightCorrTable_Ch1", "Get_LightCorrTable_Ch1", "SA_LightCorrTable_Ch1"},
    {"DarkCorrTable_Ch2", "Get_DarkCorrTable_Ch2", "SA_DarkCorrTable_Ch2"},
    {"LightCorrTable_Ch2", "Get_LightCorrTable_Ch2", "SA_LightCorrTable_Ch2"},
};

double Q898vTimeout(const double* t)
{
    return t ? *t : 0.0;
}

}  // namespace

ERR_CODE SensorQNV898x::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    const int32 ifc = m_DataOutInterface.load();
    if (ifc == 1 || ifc == 2) {
        const bool eth = ifc == 2;
        const bool twoChannels = IsTwoChannelModel();
        const int32 count = twoChannels ? 6 : 3;
        const char* suffix = eth ? "_ETH" : "_RS422";
        params.SetParameter("SA_PossibleVideoSignalsCnt", count, true);
        for (int32 j = 1; j <= count; ++j) {
            const Q898vVideoSignal& v = kQ898vVideoSignals[j - 1];
            params.SetParameter(XJStringA::FormatS("SA_PossibleVideoSignalName#%d", int(j)).c_str(), XJStringA(v.name),
                                true);
            params.SetParameter(XJStringA::FormatS("SA_ActivateSignalParameter#%d", int(j)).c_str(),
                                XJStringA::FormatS(v.activation, suffix), true);
            params.SetParameter(XJStringA::FormatS("SA_ReadSignalParameter#%d", int(j)).c_str(), XJStringA(v.read),
                                true);
            params.SetParameter(XJStringA::FormatS("SA_PixelValueMax#%d", int(j)).c_str(), int32_t(4095), true);
        }
        if (twoChannels) {
            params.SetParameter("SA_ChannelCnt", int32_t(2), true);
        }
        XJStringA prepare;
        SHOW_SENSOR_ERROR(CollectPossibleVideoSignals(params, eth ? 1 : 2, prepare, specialTimeout));
        SHOW_SENSOR_ERROR(GetChartTypeSetting(params, prepare, specialTimeout));
        params.SetParameter("SA_PrepareVideosite", prepare, false);
        ConfocalAscii::PutVideoPageCommands(params, eth, twoChannels ? kQ898vStaticTwo : kQ898vStaticOne,
                                            twoChannels ? 4 : 2);
    }
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorQNV898x::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV898x::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), Q898vTimeout(specialTimeout));
    const int32 remote = RemoteInterfaceType();
    const int32 ifc = m_DataOutInterface.load();
    const char* suffix = nullptr;
    if (remote == 2 && ifc != 2) {
        suffix = "_ETH";
    } else if (remote == 1 && ifc != 1) {
        suffix = "_RS422";
    }
    if (suffix) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command Update_Output%s (SP_OutputVideoRaw_Ch1%s=0, SP_OutputVideoDark_Ch1%s=0, "
                         "SP_OutputVideoLight_Ch1%s=0, opt. SP_OutputVideoRaw_Ch2%s=0, SP_OutputVideoDark_Ch2%s=0, "
                         "SP_OutputVideoLight_Ch2%s=0)",
                         suffix, suffix, suffix, suffix, suffix, suffix, suffix);
        ParamExchange local{XJStringA::FormatS("Update_Output%s", suffix)};
        const int32 count = IsTwoChannelModel() ? 6 : 3;
        for (int32 j = 0; j < count; ++j) {
            local.SetParameter(XJStringA::FormatS(kQ898vVideoSignals[j].activation, suffix).c_str(), int32_t(0), true);
        }
        XJStringA answers;
        if (CallSensorCmdToText(kLocation, params, local, answers, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "CallSensorCmdToText (Update_Output...)");
        }
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV898x::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 10000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

ERR_CODE SensorQNV890x::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 30000.0, false);
    return SensorQNV898x::GetSensorProperties(params);
}

int32 SensorQNV898x::SyncModeValue()
{
    return ConfocalAscii::SyncModeValueOf(m_SyncMode.load(), 3);
}

ERR_CODE SensorQNV898x::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV898x::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), genericInit ? "true" : "false",
                     static_cast<void*>(specialTimeout), Q898vTimeout(specialTimeout), int(m_AutomaticMode));
    if ((m_AutomaticMode & 1) && cmdIdx == kSetStatisticSignal) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_StatisticSignal");
        XJStringA answers;
        if (CallSensorCmdGetAnswerText(kLocation, params, "Get_StatisticSignal", answers, specialTimeout) !=
            ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmdGetAnswerText (kLocation, paramOut, \"Get_StatisticSignal\")");
        }
        params.AppendParameter("SA_AutomaticSetupNivora", answers, "\r\n");
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}
