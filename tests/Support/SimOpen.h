// Opening a sensor on a simulator. On a loaded machine the simulator's
// thread may not run within a sensor's answer time (a few hundred ms), so
// the open waits longer for each answer; an answering simulator is not
// slowed by it. Afterwards the sensor's own answer times hold again, so
// the tests of time-outs see the times the sensor class gives.
#pragma once

#include "Src/Core/ZKSensor.h"

// Added to every answer time while opening (CP_BaseLevelTimeout, ms).
constexpr double kSimOpenAnswerMarginMs = 3000.0;

inline ERR_CODE OpenOnSimulator(ZKSensor& sensor, ParamExchange& params)
{
    if (!params.FindParameter("CP_BaseLevelTimeout")) {
        params.SetParameter("CP_BaseLevelTimeout", kSimOpenAnswerMarginMs, true);
    }
    const ERR_CODE result = sensor.Open(params);
    sensor.m_BaseLevelTimeout = 0.0;
    return result;
}
