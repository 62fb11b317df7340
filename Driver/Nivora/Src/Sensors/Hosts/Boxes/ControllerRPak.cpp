// ControllerRPak: its model row, construction, interfaces, what opening
// resets, its own static commands and the hooks around commands.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include "Src/Core/SensorFactory.h"

NIVORA_REGISTER_SENSOR_CLASS(38, ControllerRPak);

namespace {

const HostedSensorBox::BoxModel kRPakModel = {
    "ControllerRPak",
    "R-Pak",
    "3cc908d9-8d44-406e-94c8-200cbbae5cf5",
    "R-Pak-BL",
    "Firmware version:        \tV%s\r\n",
    "firmware too old or Bootloader is active",
    "R-Pak in Bootloader mode returned CERR",
    2,
    false,
    {{"m_SensorInfo[Sensor1].m_SensorName= %s (from ", "m_SensorInfo[Sensor1].m_SerialNumber= %s (from ",
      "m_SensorInfo[Sensor1].m_ArticleNumber= %s (from "},
     {"m_SensorInfo[Sensor2].m_SensorName= %s (from ", "m_SensorInfo[Sensor2].m_SerialNumber= %s (from ",
      "m_SensorInfo[Sensor2].m_ArticleNumber= %s (from "}},
    {"RetriveSensorParameters (Sensor1)", "RetriveSensorParameters (Sensor2)"},
    {"SP_OutputR-PakValue_RS422", "SP_OutputR-PakValue_ETH", "SP_OutputR-PakValue_USB"},
    "Get_OutputScale_RS422_USB",
    "ControllerRPak::GetOutputScaleRS422USB",
    true,
};

bool IsCommand(const XJStringA& command, const char* name)
{
    return command == name;
}

}  // namespace

const int32 ControllerRPak::kFrameOrder[ControllerRPak::kValueCount] = {0,  1,  6, 7, 8,  2,  3, 9,
                                                                        10, 11, 4, 5, 12, 13, 14};

ControllerRPak::ControllerRPak(XJLogFileList& parentLogs) : HostedSensorBox(parentLogs, 2, kRPakModel, kValueCount)
{
    for (int32 i = 0; i < kValueCount; ++i) {
        m_HostedIndex[i].store(0);
    }
}

int32 ControllerRPak::RemoteInterfaceType()
{
    if (m_RPakType.load() == RPak_2A && LocalInterfaceType() == 1) {
        return 4;
    }
    return SensorVQ::RemoteInterfaceType();
}

bool ControllerRPak::IsInterfaceSupported(int32 interfaceType)
{
    switch (interfaceType == 0 ? m_InterfaceType : interfaceType) {
    case 1:   // RS232
    case 2:   // QJ8669
    case 3:   // TCP/IP
    case 6:   // QJ8662
    case 7:   // WinUSB
    case 8:   // QJ8669_USB
    case 10:  // QJ8662_ETH
        return true;
    default:
        return false;
    }
}

void ControllerRPak::ResetBeforeOpen()
{
    m_RPakType.store(RPak_Unknown);
    m_RPakRangeMin.store(0.0);
    m_RPakRangeMax.store(0.0);
    for (auto& index : m_HostedIndex) {
        index.store(-1);
    }
}

bool ControllerRPak::StepsParserAfterOpen()
{
    const int32 remote = RemoteInterfaceType();
    return remote == 1 || remote == 4;
}

ERR_CODE ControllerRPak::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                                bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRPak::InitAfterSensorCommand";
    const XJStringA name = LogCommandHookEnter(kLocation, cmdIdx, errNumber, genericInit, specialTimeout);
    const bool scaleSet = (m_AutomaticMode & 1) != 0 && name == "Set_OutputScale_RS422_USB";
    if ((genericInit || scaleSet) && !IsLayerProbe()) {
        if (const ERR_CODE r = AppendOutputScale(params, kLocation, specialTimeout)) {
            return r;
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

bool ControllerRPak::PacedByMeasRate(int32 triggerMode, int32 syncMode) const
{
    // The layerPROBE has no synchronisation command, so its mode is never
    // learnt: only a trigger keeps it from its measuring rate.
    if (IsLayerProbe()) {
        return triggerMode == 0;
    }
    return !(triggerMode != 0 || syncMode == -1 || syncMode == 2);
}

ERR_CODE ControllerRPak::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    if (IsCommand(command, "Finish_USBReconnect")) {
        ErrorMsgNoError ignored;
        if (params.ExtractParameterBool("CP_InsideFirmwareUpdate", false, ignored)) {
            return FinishUSBReconnect(params);
        }
    }
    return SensorVQ::CheckStaticCommand(params, command, specialTimeout);
}

ERR_CODE ControllerRPak::IsSyncModeActive(ParamExchange& params, double* specialTimeout)
{
    if (IsLayerProbe()) {
        return SensorVQ::IsSyncModeActive(params, specialTimeout);
    }
    if (m_SyncMode.load() == -1) {
        ParamExchange local{XJStringA("Get_SyncMode")};
        const ERR_CODE r =
            RunServiceCommand("ControllerRPak::IsSyncModeActive", local, &params, nullptr, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    const int32 sync = m_SyncMode.load();
    params.SetParameter("CA_SyncModeActive", int32_t(sync == 2 ? 1 : 0), true);
    params.SetParameter("CA_SyncMode", int32_t(sync == 2 ? 3 : sync), true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP\r\nUSB"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 80000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

bool ControllerRPak::AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    // Set_Resampling, Set_Output_ETH and Set_Output_USB are refused until a
    // Get_Info has named the variant, and a replay stops at a refused line;
    // asked here, the variant also gives the record the forms it replays.
    const bool base = SensorVQ::AddSensorSpecificSetup(text, setupIndex, specialTimeout);
    ParamExchange info{XJStringA("Get_Info")};
    if (CallSensorCmdInPlace("ControllerRPak::AddSensorSpecificSetup", info, specialTimeout) != 0) {
        return AddSensorSetupError(text, "Get_Info") || base;
    }
    return AppendSetupCommandLine(text, "Get_Info", nullptr, false);
}

bool ControllerRPak::IsSetupRecordCommand(const XJStringA& command)
{
    // Only reads the box's name: the identification line of the record.
    return command == "Get_Info" || SensorVQ::IsSetupRecordCommand(command);
}

ERR_CODE ControllerRPak::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    IdentifyBeforeReplay(command, specialTimeout);
    return HostedSensorBox::CheckInternalCommand(params, command, specialTimeout);
}

void ControllerRPak::IdentifyBeforeReplay(const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRPak::IdentifyBeforeReplay";
    // While an update is prepared the replay itself is refused.
    if (command != "Set_Setup" || m_RPakType.load() != RPak_Unknown || m_FirmwareUpdater) {
        return;
    }
    ParamExchange info{XJStringA("Get_Info")};
    if (CallSensorCmdInPlace(kLocation, info, specialTimeout) != 0) {
        // The replay's own lines then report what the box refuses.
        ClearUnreadErrors(kLocation, "(Get_Info)", false);
    }
}

void ControllerRPak::ExtractRPakType(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::ExtractRPakType";
    const ParamExchange::Entry* sensor = params.FindParameter("SA_Sensor", ParamExchange::STRING);
    if (!sensor) {
        return;
    }
    const XJStringA& name = sensor->m_StringValue;
    int32 type = RPak_Unknown;
    const char* text = "RPak_Unknown";
    if (name == "R-Pak Analog") {
        type = RPak_Analog;
        text = "RPak_Analog";
    } else if (name == "R-Pak/2A" || name == "layerPROBE") {
        type = RPak_2A;
        text = "RPak_2A";
    }
    const int32 old = m_RPakType.exchange(type);
    if (old != type) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Change m_RPakType from %d to %s", int(old), text);
    }
}

void ControllerRPak::RetriveSensorParameters(int32 channel)
{
    ZKSensor* hosted = HostedSensor(channel);
    if (!hosted) {
        return;
    }
    static const int32 kIds[2][4] = {{0, 1, 6, 7}, {2, 3, 9, 10}};
    m_HostedIndex[kIds[channel][0]].store(hosted->FirstOutputOfKind0());
    m_HostedIndex[kIds[channel][1]].store(hosted->FirstOutputNotOfKind0());
    m_HostedIndex[kIds[channel][2]].store(hosted->FirstOutputOfKind1());
    m_HostedIndex[kIds[channel][3]].store(hosted->FirstOutputOfKind2());
}
