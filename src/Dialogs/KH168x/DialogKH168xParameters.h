// The KH168x sensor's configuration parameters the settings page uses, by
// the numbers the sensor knows them by.
#pragma once

#include "General/SettingsKit/ParameterExchange.h"

namespace kh168x {

enum Parameter : int {
    // Transmission and rates.
    DataOutputMode = 754,
    ValuesPerPacket = 50067,
    CutoffIndex = 50063,
    CutoffSelector = 50070,
    CutoffFrequencyText = 50064,
    BlockAveraging = 757,
    BlockAveragingCount = 759,
    RateFactor = 50072,
    DigitalRate = 2016,
    // Written before values are read again.
    Reload = 2004,
    // Temperature thresholds.
    SensorTempLow = 50020,
    SensorTempHigh = 50021,
    ControllerTempLow = 50022,
    ControllerTempHigh = 50023,
    // Limit monitoring.
    DetectorType = 50043,
    Dynamic = 50044,
    PeakToPeakWindow = 50045,
    LimitType = 50046,
    ThresholdA = 50047,
    ThresholdB = 50048,
    Hysteresis = 50049,
    DelayTime = 50050,
    HoldTime = 50051,
    OutputType = 50010,
    // Analog output and measuring range.
    AnalogStart = 50001,
    AnalogEnd = 50002,
    AnalogStartDefault = 50003,
    AnalogEndDefault = 50004,
    RangeStart = 390,
    RangeSpan = 358,
    NominalRangeStart = 326,
    NominalRangeSpan = 294,
    RangeStartWrite = 50062,
    // Also the page's reset, written with "1".
    RangeSpanWrite = 50061,
    // Field linearization.
    FieldLinType = 50036,
    FieldLinTypeWrite = 50035,
    FieldLinCalculate = 50039,
    FieldLinResult = 50041,
    FieldLinActive = 50068,
    FieldLinPointSelect = 50037,
    FieldLinPoint = 50040,
    FieldLinPointSet = 50038,
};

inline SettingsKit::ParameterKey key(Parameter id)
{
    return SettingsKit::ParameterKey::byId(int(id));
}

}  // namespace kh168x
