// What the device objects of the interface cards share beside their command
// tables: the channel check of the opening, the binary command cycle and
// the continuous data-arriving mode their parameter application sets.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Adapters/Cards/CardCommands.h"

#include <atomic>

namespace CardObject {

// Channel numbers of the device objects; -1 is no channel.
constexpr int32 kChNone = -1;

// The channel of a device object: IP_ChannelNumber in -1 .. maxChannel,
// where firstSensor .. lastSensor are refused as sensor channels. Reports
// into the sensor's error record through the sensor error macro; the
// channel is stored only on success.
ERR_CODE ReadChannel(ZKSensor& sensor, ParamExchange& params, const char* location, int32 maxChannel,
                     const char* maxName, int32 firstSensor, int32 lastSensor, std::atomic<int32>& channel);

// The opening of a device object: refused while open; the channel reset to
// none, reset (may be null) resetting the object's own members, the core's
// opening, then the channel as ReadChannel reads it.
ERR_CODE OpenOnChannel(ZKSensor& sensor, ParamExchange& params, const char* location, int32 maxChannel,
                       const char* maxName, int32 firstSensor, int32 lastSensor, std::atomic<int32>& channel,
                       void (*reset)(ZKSensor& sensor));

// The binary block of the command in params (unknown: -14 at location with
// the S_Command text). row receives the command's row.
ERR_CODE BuildBinaryCommand(ZKSensor& sensor, const CardCommands::Row* rows, size_t count, ParamExchange& params,
                            XJBinaryBuffer& block, const char* location, const CardCommands::Row** row);

// The SA_ parameters of the returned block of the command in params.
ERR_CODE InterpretBinaryAnswer(ZKSensor& sensor, const CardCommands::Row* rows, size_t count, ParamExchange& params,
                               const char* location);

// Sets the data-arriving mode; a change is logged as "m_DataArrivingMode= %s"
// and marks the output changed.
void SetArrivingMode(ZKSensor& sensor, int32 mode, const char* location);

}  // namespace CardObject
