// The bus sensors' command table as data: name, index, the type codes the
// record is valid for, and the handler that answers it inside the driver.
#pragma once

#include "Src/Sensors/Bus/ZKbus.h"

#include <cstddef>
#include <vector>

struct ZKbusCommandRow {
    typedef ERR_CODE (ZKbus::*Handler)(ParamExchange& params, double* specialTimeout);

    const char* name;
    SCmd_t index;
    // Valid for the controller (40) as well as for the sensor (43).
    bool bothTypes;
    // Null: a telegram, or a command the sensor core answers.
    Handler handler;
};

const ZKbusCommandRow* ZKbusCommandRows(size_t& count);
// The rows in the form of the core's command tables.
const std::vector<SensorCmdEntry>& ZKbusCommandEntries();
// The row of an index; null for 0 and unknown indexes.
const ZKbusCommandRow* FindZKbusCommandRow(SCmd_t index);
