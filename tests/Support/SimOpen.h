// Opening a sensor on a simulator. On a loaded machine the simulator's
// thread may not run within a sensor's answer time (a few hundred ms), so
// the open, and every command after it, waits longer for each answer; an
// answering simulator is not slowed by it. A command that must time out
// goes without the margin (SimAnswerMargin), so that it sees the times the
// sensor class gives; a caller's own CP_BaseLevelTimeout stays as well.
#pragma once

#include "Src/Core/ZKSensor.h"

// Added to every answer time while opening (CP_BaseLevelTimeout, ms).
constexpr double kSimOpenAnswerMarginMs = 3000.0;
// Added to every answer time after the open.
constexpr double kSimAnswerMarginMs = 10000.0;

inline ERR_CODE OpenOnSimulator(ZKSensor& sensor, ParamExchange& params)
{
    const bool callersMargin = params.FindParameter("CP_BaseLevelTimeout") != nullptr;
    if (!callersMargin) {
        params.SetParameter("CP_BaseLevelTimeout", kSimOpenAnswerMarginMs, true);
    }
    const ERR_CODE result = sensor.Open(params);
    if (!callersMargin) {
        sensor.m_BaseLevelTimeout = kSimAnswerMarginMs;
    }
    return result;
}

// Off: the sensor class's answer times alone, for a command that must time
// out. On: the margin after the open again.
inline void SimAnswerMargin(ZKSensor& sensor, bool on)
{
    sensor.m_BaseLevelTimeout = on ? kSimAnswerMarginMs : 0.0;
}
