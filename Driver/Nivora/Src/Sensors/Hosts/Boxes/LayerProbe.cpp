// LayerProbe: interfaces, the command subset, its own command forms and
// answers, and the per-channel commands that run on the hosted objects.
#include "Src/Sensors/Hosts/Boxes/LayerProbe.h"

#include "Base/XJLogFile.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Hosts/Boxes/RPakTables.h"

#include <cstring>

namespace {

// The source the failures of the per-channel commands name in the log.
const char* const kLayerProbeSource = "Driver/Nivora/Src/LayerProbe";

struct ChannelCommand {
    const char* name;
    const char* location;
    const char* hostedCommand;
    const char* valueName;  // "MeasurePeak": SP_/SA_MeasurePeak and their numbered forms
    bool reading;
    int32 channel;
};

const ChannelCommand kChannelCommands[] = {
    {"Set_MeasurePeak1", "ThicknessSensor::SetMeasurePeak", "Set_MeasurePeak", "MeasurePeak", false, 0},
    {"Set_MeasurePeak2", "ThicknessSensor::SetMeasurePeak", "Set_MeasurePeak", "MeasurePeak", false, 1},
    {"Get_MeasurePeak1", "ThicknessSensor::GetMeasurePeak", "Get_MeasurePeak", "MeasurePeak", true, 0},
    {"Get_MeasurePeak2", "ThicknessSensor::GetMeasurePeak", "Get_MeasurePeak", "MeasurePeak", true, 1},
    {"Set_TargetMode1", "ThicknessSensor::SetTargetMode", "Set_TargetMode", "TargetMode", false, 0},
    {"Set_TargetMode2", "ThicknessSensor::SetTargetMode", "Set_TargetMode", "TargetMode", false, 1},
    {"Get_TargetMode1", "ThicknessSensor::GetTargetMode", "Get_TargetMode", "TargetMode", true, 0},
    {"Get_TargetMode2", "ThicknessSensor::GetTargetMode", "Get_TargetMode", "TargetMode", true, 1},
};

}  // namespace

NIVORA_REGISTER_SENSOR_CLASS(48, LayerProbe);

bool LayerProbe::IsInterfaceSupported(int32 interfaceType)
{
    const int32 type = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return type == 3 || type == 7;  // TCP/IP, WinUSB
}

ERR_CODE LayerProbe::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    return SensorVQ::CheckStaticCommand(params, command, specialTimeout);
}

ERR_CODE LayerProbe::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    for (const ChannelCommand& c : kChannelCommands) {
        if (command == c.name) {
            return HostedChannelCommand(params, c.location, c.channel, c.hostedCommand, c.valueName, c.reading,
                                        specialTimeout);
        }
    }
    IdentifyBeforeReplay(command, specialTimeout);
    return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE LayerProbe::HostedChannelCommand(ParamExchange& params, const char* location, int32 channel,
                                          const char* hostedCommand, const char* valueName, bool reading,
                                          double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Enter, this= %lpPtr, channel= %d",
                     static_cast<void*>(this), int(channel));
    ZKSensor* hosted = HostedSensor(channel);
    if (!hosted) {
        m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location,
                                  "Connection to sensor not established. Scan for sensor first!");
        return ShowSensorError(kLayerProbeSource, __LINE__, "m_SensorInst[channel] == nullptr");
    }
    ParamExchange local{XJStringA(hostedCommand)};
    if (!reading) {
        const XJStringA numbered = XJStringA::FormatS("SP_%s%d", valueName, int(channel + 1));
        int32 value = 0;
        if (!params.ExtractParameter(numbered.c_str(), value, m_SensorErrorMsg, true)) {
            return ShowSensorError(kLayerProbeSource, __LINE__, "paramExchange.ExtractParameter (SP_...%d)");
        }
        local.SetParameter(XJStringA::FormatS("SP_%s", valueName).c_str(), value, true);
    }
    if (specialTimeout) {
        SetInternalAnswerTimeout(local, *specialTimeout, 0);
    }
    const ERR_CODE result = hosted->SensorCommand(local);
    for (int i = 0; i < local.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = local.GetParameterAt(i);
        if (e.m_Name != "S_Command") {
            params.SetParameterEntry(e, true);
        }
    }
    if (result != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned %d", int(result));
        return result;
    }
    if (reading) {
        const XJStringA answer = XJStringA::FormatS("SA_%s", valueName);
        int32 value = 0;
        if (!local.ExtractParameter(answer.c_str(), value, m_SensorErrorMsg, true)) {
            return ShowSensorError(kLayerProbeSource, __LINE__, "localParams.ExtractParameter (SA_...)");
        }
        params.SetParameter(XJStringA::FormatS("SA_%s%d", valueName, int(channel + 1)).c_str(), value, true);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned %d", int(result));
    return result;
}

ERR_CODE LayerProbe::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(0), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(0), false);
    params.SetParameter("CA_SupportedBaudrates", XJStringA(), false);
    return ControllerRPak::GetSensorProperties(params);
}

ERR_CODE LayerProbe::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    ErrorMsgNoError ignored;
    const XJStringA name = params.ExtractParameterStr("S_Command", XJStringA(), ignored);
    XJStringA text;
    if (index != 0 && name == "Set_DataOutInterface") {
        ParameterToString(params, text, "SP_DataOutInterface", RPakTables::kLayerDataOutputCommand.entries,
                          RPakTables::kLayerDataOutputCommand.count);
    } else if (index != 0 && name == "Set_Resampling") {
        AddIntParameter(params, text, "SP_Resampling");
        if (!m_SensorErrorMsg.HasError()) {
            const RPakTables::Selection& set = RPakTables::Selection::ResampleLayer();
            BuildMultiParamList(text, params, set.Entries(), set.Count());
        }
    } else if (index != 0 && name == "Set_MultiFunctionInputMode") {
        text = "MASTER";
        ParameterToString(params, text, "SP_MultiFunctionInputLogic", RPakTables::kLogic.entries,
                          RPakTables::kLogic.count);
    } else {
        return ControllerRPak::BuildCommand(params, command);
    }
    SHOW_SENSOR_ERROR_TEXT("LayerProbe::BuildCommand (paramExchange, commandName, paramText)");
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return VerifyNoSensorError();
}

ERR_CODE LayerProbe::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    if (name == "Get_DataOutInterface") {
        InterpretNormalAnswer(params, cursor, RPakTables::kLayerDataOutputAnswer.entries,
                              RPakTables::kLayerDataOutputAnswer.count, "SA_DataOutInterface", true);
        SHOW_SENSOR_ERROR_TEXT("InterpretNormalAnswer (paramExchange, cursor, layerDataOutput, SA_DataOutInterface)");
        return VerifyNoSensorError();
    }
    return ControllerRPak::InterpretGenericAnswer(params, cursor, cmdIndex);
}
