// ControllerRPak: construction, interfaces, opening with the scan wait, the
// driver-level commands (hosted instances, firmware version, factory
// defaults, USB reconnection) and the hooks around set-up and commands.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJTextUtil.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Hosts/Boxes/BoxAnswers.h"

#include <cstring>
#include <mutex>
#include <set>
#include <utility>

NIVORA_REGISTER_SENSOR_CLASS(38, ControllerRPak);

namespace {

const char* const kRPakGuid = "3cc908d9-8d44-406e-94c8-200cbbae5cf5";

// The box is known by its interface GUID only: the vendor and product id
// the caller configures (IP_UsbVendorId, IP_UsbProductId) stand for it,
// registered once per process and pair; without them no device is listed.
void RegisterRPakUsbIds(ParamExchange& params)
{
    ErrorMsgNoError ignored;
    int32 vendor = -1;
    int32 product = -1;
    const bool hasVendor = params.ExtractParameter("IP_UsbVendorId", vendor, 0, 0xFFFF, ignored, false);
    const bool hasProduct = params.ExtractParameter("IP_UsbProductId", product, 0, 0xFFFF, ignored, false);
    GUID guid{};
    if (!hasVendor || !hasProduct || !StringToGuid(kRPakGuid, guid)) {
        return;
    }
    static std::mutex lock;
    static std::set<std::pair<int32, int32>> registered;
    std::lock_guard<std::mutex> guard(lock);
    if (registered.insert(std::make_pair(vendor, product)).second) {
        RegisterUsbInterfaceClass(guid, uint16(vendor), uint16(product), 0);
    }
}

bool IsCommand(const XJStringA& command, const char* name)
{
    return command == name;
}

}  // namespace

const int32 ControllerRPak::kFrameOrder[ControllerRPak::kValueCount] = {0,  1,  6, 7, 8,  2,  3, 9,
                                                                        10, 11, 4, 5, 12, 13, 14};

ControllerRPak::ControllerRPak(XJLogFileList& parentLogs) : HostedSensorBox(parentLogs, 2)
{
    for (int32 i = 0; i < kValueCount; ++i) {
        m_SelectedData[i].store(0);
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

void ControllerRPak::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (hwInterface && XJStringA(hwInterface->GetInterfaceName()) == "WinUSB") {
        params.SetParameter("CP_InterfaceGuid", XJStringA(kRPakGuid), false);
        params.SetParameter("CP_InEndpoint", int32_t(130), false);
        params.SetParameter("CP_OutEndpoint", int32_t(1), false);
        params.SetParameter("CP_InterfaceIndex0", int32_t(0), false);
        params.SetParameter("IP_UsbReadBufSize", int32_t(16384), false);
        RegisterRPakUsbIds(params);
    }
    SensorVQ::SetHWParam(params, hwInterface);
}

ERR_CODE ControllerRPak::Open(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::Open";
    ClearUnreadErrors(kLocation, "Enter", false);
    if (m_SensorOpen.load()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    m_RPakType.store(RPak_Unknown);
    m_RPakRangeMin.store(0.0);
    m_RPakRangeMax.store(0.0);
    for (int32 i = 0; i < kValueCount; ++i) {
        m_SelectedData[i].store(-1);
        m_HostedIndex[i].store(-1);
    }
    for (SensorInfo& info : m_SensorInfo) {
        info = SensorInfo();
    }
    m_TriggerMode.store(-1);
    m_Output.store(0);
    return SensorVQ::Open(params);
}

ERR_CODE ControllerRPak::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRPak::InitAfterOpen";
    const int32 remote = RemoteInterfaceType();
    if (remote == 1 || remote == 4) {
        if (const ERR_CODE r = StepCommandParser(kLocation, specialTimeout)) {
            return r;
        }
    }
    if (const ERR_CODE r =
            WaitScanAfterOpen(kLocation, params, specialTimeout, "R-Pak", "firmware too old or Bootloader is active")) {
        return r;
    }
    return SensorVQ::InitAfterOpen(params, specialTimeout);
}

ERR_CODE ControllerRPak::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                                bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRPak::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), genericInit ? "true" : "false",
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    XJStringA name;
    CommandNameFromIndex(cmdIdx, name);
    const bool scaleSet = (m_AutomaticMode & 1) != 0 && name == "Set_OutputScale_RS422_USB";
    if ((genericInit || scaleSet) && !IsLayerProbe()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_OutputScale_RS422_USB");
        XJStringA text;
        const ERR_CODE r = GetOutputScaleRS422USB(&params, &text, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

ERR_CODE ControllerRPak::GetOutputScaleRS422USB(ParamExchange* errorOut, XJStringA* answerText, double* specialTimeout)
{
    ParamExchange local{XJStringA("Get_OutputScale_RS422_USB")};
    return RunServiceCommand("ControllerRPak::GetOutputScaleRS422USB", local, errorOut, answerText, specialTimeout);
}

double ControllerRPak::CalcSamplerate()
{
    const double measRate = m_MeasRate.load();
    const int32 trigger = m_TriggerMode.load();
    const int32 sync = m_SyncMode.load();
    double rate = measRate * 1000.0;
    if (trigger != 0 || sync == -1 || sync == 2) {
        rate = 0.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerRPak::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f (%.3f), m_TriggerMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), measRate, measRate * 1000.0, int(trigger), rate);
    return rate;
}

ERR_CODE ControllerRPak::ErrorValueText(ParamExchange& params)
{
    const ERR_CODE r = SensorVQ::ErrorValueText(params);
    if (r != ERR_NOERROR) {
        return r;
    }
    ErrorMsgNoError ignored;
    XJStringA text = params.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored);
    // Peak errors and "laser off" come from the sensors, never from the box.
    text.Replace("-4: No peak detected\r\n-5: Peak is located in front of the measuring range\r\n-6: Peak is "
                 "located after the measuring range\r\n",
                 "");
    text.Replace("-9: Peak is too wide\r\n-10: Laser is off\r\n", "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    static const char* const kChannelTexts[2] = {"SA_SensorErrorValueText_Ch1", "SA_SensorErrorValueText_Ch2"};
    for (int32 channel = 0; channel < 2; ++channel) {
        params.SetParameter(kChannelTexts[channel], XJStringA(), true);
        if (ZKSensor* hosted = HostedSensor(channel)) {
            ParamExchange hostedTexts;
            if (hosted->ErrorValueText(hostedTexts) == ERR_NOERROR) {
                params.SetParameter(kChannelTexts[channel],
                                    hostedTexts.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored),
                                    true);
            }
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::StartUpdateFirmware()
{
    static const char* const kLocation = "ControllerRPak::StartUpdateFirmware";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (RemoteInterfaceType() != 4) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Firmware update only supported via USB interface");
    }
    return SensorVQ::StartUpdateFirmware();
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

ERR_CODE ControllerRPak::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const bool own = IsCommand(command, "Get_SensorInstance") || IsCommand(command, "Get_FirmwareVersion") ||
                     IsCommand(command, "Set_FactoryDefaults") || IsCommand(command, "Begin_USBReconnect");
    if (!own || FindSensorCmd(params, nullptr) == 0) {
        return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
    }
    SHOW_SENSOR_ERROR(IsUpdateFirmwareProcessActive(params));
    if (IsCommand(command, "Get_SensorInstance")) {
        return GetSensorInstance(params);
    }
    if (IsCommand(command, "Get_FirmwareVersion")) {
        return GetFirmwareVersion(params, specialTimeout);
    }
    if (IsCommand(command, "Set_FactoryDefaults")) {
        return SetBoxFactoryDefaults(params, specialTimeout, "ControllerRPak::SetFactoryDefaults");
    }
    return BeginUSBReconnect(params);
}

ERR_CODE ControllerRPak::GetSensorInstance(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::GetSensorInstance";
    if (m_ShowSensorAnswerTimeouts) {
        params.SetParameter("CA_CompleteSensorAnswerTimeout", 300.0, true);
        params.SetParameter("CA_RestSensorAnswerTimeout", 300.0, true);
    }
    int32 sensor = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_Sensor", sensor, 1, 2, m_SensorErrorMsg, true));
    ZKSensor* hosted = HostedSensor(sensor - 1);
    if (!hosted) {
        m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation,
                                  "Connection to sensor not established. Scan for sensor first!");
        return ShowSensorError(__FILE__, __LINE__, "m_SensorInst[channel] == nullptr");
    }
    params.SetParameter("CA_AddSensorPtr", reinterpret_cast<ptr_t>(hosted), true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    return ReadFirmwareVersion(params, specialTimeout, "ControllerRPak::GetFirmwareVersion", "R-Pak-BL",
                               "Firmware version:        \tV%s\r\n");
}

ERR_CODE ControllerRPak::BeginUSBReconnect(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::BeginUSBReconnect";
    if (const ERR_CODE r = AnswerUSBInstance(kLocation, params)) {
        return r;
    }
    // The hosted objects go with the close; their child handles are
    // released by the registry before they are deleted.
    for (int32 channel = 0; channel < HostedCount(); ++channel) {
        RetireHostedSensor(channel, &params);
    }
    SHOW_SENSOR_ERROR(Close());
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::FinishUSBReconnect(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::FinishUSBReconnect";
    if (m_InterfaceType != 7) {
        m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                  "Reconnection only implemented for USB interface");
        return ShowSensorError(__FILE__, __LINE__, "m_InterfaceType == WinUSB");
    }
    int32 instance = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("CP_InstanceNumber", instance, m_SensorErrorMsg, true));
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("WinUSB"), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    open.SetParameter("IP_DeviceInstance", instance, true);
    open.CopyMatchingParameters(params, "CP_InsideFirmwareUpdate", true);
    open.CopyMatchingParameters(params, "CP_IgnoreLoggingSensorInformation", true);
    Open(open);
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRPak::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    const ERR_CODE r = SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    if ((mode & AUTO_SETUP_SENSOR) != 0) {
        for (int32 channel = 1; channel <= 2; ++channel) {
            int32 power = -1;
            if (!GetLaserPower(&power, &answer, specialTimeout, channel)) {
                ClearUnreadErrors(kLocation, "GetLaserPower", false);
                continue;
            }
            if (power == 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Set_LaserPower (%d, 1)",
                                 int(channel));
                const ERR_CODE s = SetLaserPower(&params, 1, &answer, specialTimeout, channel);
                if (s != ERR_NOERROR) {
                    return s;
                }
            }
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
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

ERR_CODE ControllerRPak::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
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

ERR_CODE ControllerRPak::RetriveSensorParameters(RPakChannel channel)
{
    ZKSensor* hosted = HostedSensor(channel);
    if (!hosted) {
        return VerifyNoSensorError();
    }
    static const int32 kIds[2][4] = {{0, 1, 6, 7}, {2, 3, 9, 10}};
    m_HostedIndex[kIds[channel][0]].store(hosted->FirstOutputOfKind0());
    m_HostedIndex[kIds[channel][1]].store(hosted->FirstOutputNotOfKind0());
    m_HostedIndex[kIds[channel][2]].store(hosted->FirstOutputOfKind1());
    m_HostedIndex[kIds[channel][3]].store(hosted->FirstOutputOfKind2());
    return VerifyNoSensorError();
}
