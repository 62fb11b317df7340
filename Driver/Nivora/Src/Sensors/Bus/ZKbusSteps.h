// Step checks of the bus sensor's handlers (member functions of ZKbus).
#pragma once

#include "Src/Sensors/Bus/ZKbus.h"

// After a step: a pending sensor error ends the handler with the error line
// naming the step (stepText); a failure without a text still ends it.
#define ZKBUS_STEP(result, stepText)                                                                                   \
    do {                                                                                                               \
        const ERR_CODE zkbusStepResult_ = (result);                                                                    \
        if (m_SensorErrorMsg.HasError()) {                                                                             \
            return ShowSensorError(__FILE__, __LINE__, stepText);                                                      \
        }                                                                                                              \
        if (zkbusStepResult_ != 0) {                                                                                   \
            return zkbusStepResult_;                                                                                   \
        }                                                                                                              \
    } while (0)

// The special time-out's value for the log lines (0 without one).
inline double ZKbusTimeoutValue(const double* specialTimeout)
{
    return specialTimeout ? *specialTimeout : 0.0;
}
