// Command indexes the sensor core tests by value, and the tables through
// which the base class routes the commands it answers itself.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <cstddef>

// SHOW_SENSOR_ERROR_TEXT for functions outside the class: ends the calling
// handler with the pending error of sensor.
#define SHOW_SENSOR_ERROR_ON(sensor, statementText)                                                                    \
    do {                                                                                                               \
        if ((sensor).m_SensorErrorMsg.HasError()) {                                                                    \
            return (sensor).ShowSensorError(__FILE__, __LINE__, statementText);                                        \
        }                                                                                                              \
    } while (0)

namespace SensorCmdIndex {
constexpr SCmd_t GetDrvSetting = 254;
constexpr SCmd_t UseDefaults = 255;
constexpr SCmd_t PrepareUpdateFirmware = 978;
constexpr SCmd_t StartUpdateFirmware = 979;
constexpr SCmd_t GenerateFirmware = 985;
constexpr SCmd_t GetUpdateFirmwareProgress = 986;
constexpr SCmd_t ExecPNETControlSignal = 1062;
}  // namespace SensorCmdIndex

// Runs one command the base class answers itself.
typedef ERR_CODE (*DriverCommandHandler)(ZKSensor& sensor, ParamExchange& params, const XJStringA& command,
                                         double* specialTimeout);

// One row of a dispatch table. A row matches by its command index (when not
// 0), by its exact name, or, with prefix set, by a name that begins with it
// and that the class's command table does not hold.
struct DriverCommandEntry {
    const char* name;
    SCmd_t index;
    bool prefix;
    DriverCommandHandler handler;
};

// The first matching row, or null. cmdIdx is the command's index in the
// class's table (0 when it has none).
const DriverCommandEntry* FindDriverCommand(const DriverCommandEntry* table, size_t count, SCmd_t cmdIdx,
                                            const XJStringA& command);

// Commands that work without a hardware interface, in the order they are tested.
extern const DriverCommandEntry kStaticCommands[];
extern const size_t kStaticCommandCount;
// Commands that need the command interface but never reach the sensor as such.
extern const DriverCommandEntry kInternalCommands[];
extern const size_t kInternalCommandCount;

// Handlers with a body of their own (defined beside their subjects).
namespace DriverCommands {
ERR_CODE GenerateFirmware(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE ExecPNETControlSignal(ZKSensor& sensor, ParamExchange& params, const XJStringA& command,
                               double* specialTimeout);
ERR_CODE FinderCommand(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE GetHighResolutionTime(ZKSensor& sensor, ParamExchange& params, const XJStringA& command,
                               double* specialTimeout);
ERR_CODE GetOpenState(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE GetOpenParameters(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE DriverSettings(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE SettingsChanged(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double* specialTimeout);
ERR_CODE AutomaticSetupCommand(ZKSensor& sensor, ParamExchange& params, const XJStringA& command,
                               double* specialTimeout);
ERR_CODE GetTransmittedDataInfo(ZKSensor& sensor, ParamExchange& params, const XJStringA& command,
                                double* specialTimeout);
}  // namespace DriverCommands
