// The bus sensors' command table: every command with its index, the type
// codes it is valid for and the handler that answers it inside the driver.
// Telegram commands have no handler: the core builds, sends and reads them.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Src/Core/SensorCommandTable.h"
#include "Src/Sensors/Bus/ZKbusCommandTable.h"

#include <cstring>

namespace {

// valid for: true = the sensor on the bus (43) and the controller (40),
// false = the sensor only.
const ZKbusCommandRow kZKbusCommandRows[] = {
    {"Read_AllBlocks", ZKbusCmd::ReadAllBlocks, true, &ZKbus::ReadAllBlocks},
    {"Set_Samplerate", ZKbusCmd::SetSamplerate, true, &ZKbus::SetSampleTime},
    {"Get_Samplerate", ZKbusCmd::GetSamplerate, true, &ZKbus::GetSampleTime},
    {"Set_Averaging", ZKbusCmd::SetAveraging, true, &ZKbus::SetFilterType},
    {"Get_Averaging", ZKbusCmd::GetAveraging, true, &ZKbus::GetFilterType},
    {"Set_Trigger", ZKbusCmd::SetTrigger, false, &ZKbus::SetTrigger},
    {"Get_Trigger", ZKbusCmd::GetTrigger, false, &ZKbus::GetTrigger},
    {"Get_ControllerInfo", ZKbusCmd::GetControllerInfo, true, &ZKbus::GetControllerInfo},
    {"Get_SensorInfo", ZKbusCmd::GetSensorInfo, true, &ZKbus::GetSensorInfoCommand},
    {"Get_ChannelInfo", ZKbusCmd::GetChannelInfo, false, &ZKbus::GetChannelInfo},
    {"Get_ChannelInfos", ZKbusCmd::GetChannelInfos, false, &ZKbus::GetChannelInfos},
    {"Set_Range", ZKbusCmd::SetRange, true, &ZKbus::SetRangeCommandHandler},
    {"Set_Baudrate", ZKbusCmd::SetBaudrate, true, &ZKbus::SetBaudrate},
    {"Get_Baudrate", ZKbusCmd::GetBaudrate, true, &ZKbus::GetBaudrate},
    {"Test_Baudrate", ZKbusCmd::TestBaudrate, false, &ZKbus::TestBaudrate},
    {"Get_Measure", ZKbusCmd::GetMeasure, true, &ZKbus::GetMeasure},
    {"Get_AlternateMeasure", ZKbusCmd::GetAlternateMeasure, false, &ZKbus::GetAlternateMeasure},
    {"Set_SensorAddress", ZKbusCmd::SetSensorAddress, true, &ZKbus::SetSensorAddress},
    {"Get_ElecFixParams", ZKbusCmd::GetElecFixParams, false, &ZKbus::GetElecFixParams},
    {"Get_FunctionParams", ZKbusCmd::GetFunctionParams, false, &ZKbus::GetFunctionParams},
    {"Init_DaisyChain", ZKbusCmd::InitDaisyChain, true, &ZKbus::InitDaisyChain},
    {"Get_DiagnosticInfo", ZKbusCmd::GetDiagnosticInfo, false, &ZKbus::GetDiagnosticInfo},
    {"Logout", ZKbusCmd::Logout, false, &ZKbus::LogoutCommand},
    {"Login", ZKbusCmd::Login, false, &ZKbus::LoginCommand},
    {"Get_UserLevel", ZKbusCmd::GetUserLevel, false, &ZKbus::GetUserLevel},
    {"Set_Password", ZKbusCmd::SetPassword, false, &ZKbus::SetPasswordCommand},
    {"Set_ConfigDescription", ZKbusCmd::SetConfigDescription, false, &ZKbus::SetConfigDescription},
    {"Get_ConfigDescription", ZKbusCmd::GetConfigDescription, false, &ZKbus::GetConfigDescription},
    {"Set_ConfigParameter", ZKbusCmd::SetConfigParameter, false, &ZKbus::SetConfigParameter},
    {"Get_ConfigParameter", ZKbusCmd::GetConfigParameter, false, &ZKbus::GetConfigParameter},
    {"Set_ContinuousMode", ZKbusCmd::SetContinuousMode, false, &ZKbus::SetContinuousMode},
    {"Get_ContinuousMode", ZKbusCmd::GetContinuousMode, false, &ZKbus::GetContinuousMode},
    {"FDL_Status", ZKbusCmd::FDL_Status, true, nullptr},
    {"FDL_Ident", ZKbusCmd::FDL_Ident, false, nullptr},
    {"Set_RS485Address", ZKbusCmd::Set_RS485Address, true, nullptr},
    {"Set_DaisyChainAddress", ZKbusCmd::Set_DaisyChainAddress, false, nullptr},
    {"DPV1_Read", ZKbusCmd::DPV1_Read, true, nullptr},
    {"DPV1_Write", ZKbusCmd::DPV1_Write, true, nullptr},
    {"DPV1_ReadPage", ZKbusCmd::DPV1_ReadPage, false, nullptr},
    {"DPV1_WritePage", ZKbusCmd::DPV1_WritePage, false, nullptr},
    {"Data_Exch", ZKbusCmd::Data_Exch, true, nullptr},
    {"Process_Function", ZKbusCmd::ProcessFunction, true, &ZKbus::ExecFunctionCommand},
    {"Code_Burn", ZKbusCmd::CodeBurn, true, &ZKbus::CodeBurn},
    {"Start_Code_Read", ZKbusCmd::StartCodeRead, true, &ZKbus::StartCodeRead},
    {"Code_Read", ZKbusCmd::CodeRead, true, &ZKbus::CodeRead},
    // The core answers these; the bus sensor applies its own settings after it.
    {"Use_Defaults", SensorCmdIndex::UseDefaults, true, nullptr},
    {"Get_DrvSetting", SensorCmdIndex::GetDrvSetting, true, nullptr},
    {"Prepare_UpdateFirmware", SensorCmdIndex::PrepareUpdateFirmware, true, nullptr},
    {"Start_UpdateFirmware", SensorCmdIndex::StartUpdateFirmware, true, nullptr},
    {"Get_FirmwareVersion", ZKbusCmd::GetFirmwareVersion, true, &ZKbus::GetFirmwareVersion},
    {"Get_UpdateFirmwareProgress", SensorCmdIndex::GetUpdateFirmwareProgress, true, nullptr},
};
constexpr size_t kZKbusCommandRowCount = sizeof(kZKbusCommandRows) / sizeof(kZKbusCommandRows[0]);
static_assert(kZKbusCommandRowCount == 51, "the bus command table has 51 records");

std::vector<SensorCmdEntry> BuildZKbusCommandEntries()
{
    std::vector<SensorCmdEntry> entries;
    entries.reserve(kZKbusCommandRowCount);
    for (const ZKbusCommandRow& row : kZKbusCommandRows) {
        SensorCmdEntry entry{};
        entry.name = row.name;
        // No record is a keyword sent to the sensor.
        entry.keyword = "___";
        entry.index = row.index;
        entry.pairNumber = 0;
        entry.sensorTypes[0] = ZKbus::kTypeSensorOnZKbus;
        if (row.bothTypes) {
            entry.sensorTypes[1] = ZKbus::kTypeKH0486;
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

const ZKbusCommandRow* ZKbusCommandRows(size_t& count)
{
    count = kZKbusCommandRowCount;
    return kZKbusCommandRows;
}

const std::vector<SensorCmdEntry>& ZKbusCommandEntries()
{
    static const std::vector<SensorCmdEntry> entries = BuildZKbusCommandEntries();
    return entries;
}

const ZKbusCommandRow* FindZKbusCommandRow(SCmd_t index)
{
    if (index == 0) {
        return nullptr;
    }
    for (const ZKbusCommandRow& row : kZKbusCommandRows) {
        if (row.index == index) {
            return &row;
        }
    }
    return nullptr;
}

ERR_CODE ZKbus::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const SCmd_t cmdIdx = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (ZKbusCmd::IsTelegram(cmdIdx)) {
        return ERR_SEND_CMD_TO_SENSOR;
    }
    const ZKbusCommandRow* row = FindZKbusCommandRow(cmdIdx);
    if (row && row->handler) {
        return (this->*(row->handler))(params, specialTimeout);
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}
