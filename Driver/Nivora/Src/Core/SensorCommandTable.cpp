/*
 * Routes commands the base class answers itself to their handlers, through two constant tables and
 * one lookup. FindDriverCommand walks a table from the top and returns the first matching row,
 * whose handler the caller then runs with the sensor, the parameters, the command text and the
 * timeout pointer. The small functions before the tables bring ZKSensor methods with differing
 * parameter lists to the one DriverCommandHandler signature; rows with larger handlers point into
 * DriverCommands instead. Row order is part of the behaviour, because exact names and name
 * prefixes overlap.
 */
#include "Src/Core/SensorCommandTable.h"

#include <cstring>

namespace {

bool StartsWith(const XJStringA& text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminating null, so no length test is needed.
    // The bare prefix itself matches too.
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

ERR_CODE EnableLoggingCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.EnableLogging(p);
}

ERR_CODE SleepTimeCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.SleepTime(p);
}

ERR_CODE SensorPropertiesCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.GetSensorProperties(p);
}

ERR_CODE ErrorValueTextCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.ErrorValueText(p);
}

ERR_CODE StateDescriptionCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.GetSensorStateDescription(p);
}

ERR_CODE UpdateFirmwareProgressCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.GetUpdateFirmwareProgress(p);
}

ERR_CODE ClearBuffersCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    // SP_AllDevices is optional and defaults to false, so clearing all devices has to be requested
    // explicitly.
    const bool allDevices = p.ExtractParameterBool("SP_AllDevices", false, s.m_SensorErrorMsg);
    // Returns from the handler when the extraction left an error, so that nothing is cleared on
    // the strength of a parameter that could not be read.
    SHOW_SENSOR_ERROR_ON(s, "const bool allDevices= paramExchange.ExtractParameterBool (\"SP_AllDevices\", false, "
                            "m_SensorErrorMsg)");
    return s.ClearData(allDevices);
}

ERR_CODE DataAvailEventCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.RegisterDataAvailEvent(&p);
}

ERR_CODE GetTransferredDataCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.GetTransferredData(p);
}

// Set, Reset and Update share ZKSensor::SetTransferredData and differ only in its two flags:
// true/false here, false/false for Reset and false/true for Update. A change to that method
// therefore affects all three commands.
ERR_CODE SetTransferredDataCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.SetTransferredData(p, true, false);
}

ERR_CODE ResetTransferredDataCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.SetTransferredData(p, false, false);
}

ERR_CODE UpdateTransferredDataCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.SetTransferredData(p, false, true);
}

ERR_CODE ReferenceTimestampCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.EnableReferenceTimestamp(p);
}

ERR_CODE GetSetupCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.GetSensorSetup(p, t);
}

ERR_CODE SetSetupCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.SetSensorSetup(p, false, t);
}

// Unlike most wrappers, this one and ResetMetaCmd pass on the command text: their rows match by
// prefix, so the row alone does not tell which command was sent.
ERR_CODE UpdateMetaCmd(ZKSensor& s, ParamExchange& p, const XJStringA& c, double* t)
{
    return s.UpdateMetaCmd(p, c, t);
}

ERR_CODE ResetMetaCmd(ZKSensor& s, ParamExchange& p, const XJStringA& c, double* t)
{
    return s.ResetMetaCmd(p, c, t);
}

ERR_CODE IsTriggerModeActiveCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.IsTriggerModeActive(p, t);
}

ERR_CODE DisableTriggerModeCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.DisableTriggerMode(p, t);
}

ERR_CODE IsSyncModeActiveCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.IsSyncModeActive(p, t);
}

ERR_CODE DisableSyncModeCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.DisableSyncMode(p, t);
}

ERR_CODE PossibleVideoSignalsCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.GetPossibleVideoSignals(p, t);
}

ERR_CODE ReverseCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double*)
{
    return s.Reverse_Command(p);
}

ERR_CODE PrepareUpdateFirmwareCmd(ZKSensor& s, ParamExchange& p, const XJStringA&, double* t)
{
    return s.PrepareUpdateFirmware(p, t);
}

// The parameters are left unnamed because StartUpdateFirmware takes none; the signature must still
// match DriverCommandHandler to fit the table.
ERR_CODE StartUpdateFirmwareCmd(ZKSensor& s, ParamExchange&, const XJStringA&, double*)
{
    return s.StartUpdateFirmware();
}

}  // namespace

// Index 0 means that a row is found by name. Several names may share a handler, as the five finder
// commands and the two driver setting commands do; the command text handed to the handler is what
// distinguishes them. The extern declaration in the header gives this const array external
// linkage, which a namespace-scope const would otherwise not have.
const DriverCommandEntry kStaticCommands[] = {
    {"Generate_Firmware", SensorCmdIndex::GenerateFirmware, false, DriverCommands::GenerateFirmware},
    {"Get_UpdateFirmwareProgress", SensorCmdIndex::GetUpdateFirmwareProgress, false, UpdateFirmwareProgressCmd},
    {"Exec_PNET_Control_Signal", SensorCmdIndex::ExecPNETControlSignal, false, DriverCommands::ExecPNETControlSignal},
    {"Enable_Logging", 0, false, EnableLoggingCmd},
    {"Get_HighResolutionTime", 0, false, DriverCommands::GetHighResolutionTime},
    {"Exec_SleepTime", 0, false, SleepTimeCmd},
    {"Get_OpenState", 0, false, DriverCommands::GetOpenState},
    {"Get_OpenParameters", 0, false, DriverCommands::GetOpenParameters},
    {"Use_Defaults", 0, false, DriverCommands::DriverSettings},
    {"Get_DrvSetting", 0, false, DriverCommands::DriverSettings},
    {"Get_SensorProperties", 0, false, SensorPropertiesCmd},
    {"Start_FindSensor", 0, false, DriverCommands::FinderCommand},
    {"Get_FindSensorProgress", 0, false, DriverCommands::FinderCommand},
    {"Get_FoundSensor", 0, false, DriverCommands::FinderCommand},
    {"Abort_FindSensor", 0, false, DriverCommands::FinderCommand},
    {"Set_IPConfig", 0, false, DriverCommands::FinderCommand},
    {"Get_SensorErrorValueText", 0, false, ErrorValueTextCmd},
    {"Get_SensorStateDescription", 0, false, StateDescriptionCmd},
};
// Has to be computed here, where the array's size is known; the header declares the array without
// bounds, so sizeof cannot be applied to it elsewhere. Added rows are counted automatically.
const size_t kStaticCommandCount = sizeof(kStaticCommands) / sizeof(kStaticCommands[0]);

// The firmware-update guard runs before this table (see CheckInternalCommand).
const DriverCommandEntry kInternalCommands[] = {
    {"Prepare_UpdateFirmware", SensorCmdIndex::PrepareUpdateFirmware, false, PrepareUpdateFirmwareCmd},
    {"Start_UpdateFirmware", SensorCmdIndex::StartUpdateFirmware, false, StartUpdateFirmwareCmd},
    {"SettingsChanged", 0, false, DriverCommands::SettingsChanged},
    {"Clear_Buffers", 0, false, ClearBuffersCmd},
    {"DataAvail_Event", 0, false, DataAvailEventCmd},
    {"Automatic_Setup", 0, false, DriverCommands::AutomaticSetupCommand},
    {"Get_TransmittedDataInfo", 0, false, DriverCommands::GetTransmittedDataInfo},
    {"Get_TransferredData", 0, false, GetTransferredDataCmd},
    {"Set_TransferredData", 0, false, SetTransferredDataCmd},
    {"Reset_TransferredData", 0, false, ResetTransferredDataCmd},
    {"Update_TransferredData", 0, false, UpdateTransferredDataCmd},
    {"Enable_ReferenceTimestamp", 0, false, ReferenceTimestampCmd},
    {"Get_Setup", 0, false, GetSetupCmd},
    {"Set_Setup", 0, false, SetSetupCmd},
    {"Update_", 0, true, UpdateMetaCmd},
    {"Reset_", 0, true, ResetMetaCmd},
    {"Is_TriggerModeActive", 0, false, IsTriggerModeActiveCmd},
    {"Disable_TriggerMode", 0, false, DisableTriggerModeCmd},
    {"Is_SyncModeActive", 0, false, IsSyncModeActiveCmd},
    {"Disable_SyncMode", 0, false, DisableSyncModeCmd},
    {"Get_PossibleVideoSignals", 0, false, PossibleVideoSignalsCmd},
    {"Reverse_Cmd", 0, false, ReverseCmd},
};
// Update_TransferredData and Reset_TransferredData have to stay ahead of the "Update_" and
// "Reset_" rows. Placed behind them, and with a command index of 0, they would be caught by the
// prefix and run UpdateMetaCmd or ResetMetaCmd instead.
const size_t kInternalCommandCount = sizeof(kInternalCommands) / sizeof(kInternalCommands[0]);

const DriverCommandEntry* FindDriverCommand(const DriverCommandEntry* table, size_t count, SCmd_t cmdIdx,
                                            const XJStringA& command)
{
    // The first match wins, so a row can be hidden by an earlier one. With cmdIdx 0,
    // "Update_TransferredData" stops at its exact row, while another name beginning with "Update_"
    // runs on to the prefix row.
    for (size_t i = 0; i < count; ++i) {
        const DriverCommandEntry& row = table[i];
        if (row.index != 0) {
            // Rows with an index belong to the class's table; the name alone
            // does not select them (a class without the row never runs them).
            if (cmdIdx == row.index) {
                // The text is not compared in this case: index 978 selects the
                // Prepare_UpdateFirmware row whatever command holds.
                return &row;
            }
            // Skips the name tests below, so "Prepare_UpdateFirmware" with cmdIdx 0 does not match
            // its own row and the search ends with null.
            continue;
        }
        if (row.prefix) {
            // A nonzero cmdIdx means the class's own table holds the command. The prefix row then
            // stands back, so a class can have an "Update_" command of its own without it being
            // taken over here.
            if (cmdIdx == 0 && StartsWith(command, row.name)) {
                return &row;
            }
        } else if (command == row.name) {
            // Exact names match whatever cmdIdx is, so such a row takes effect even for a command
            // that the class's table holds as well.
            return &row;
        }
    }
    // Null means that this table does not answer the command; the caller has to test for it before
    // using the handler.
    return nullptr;
}
