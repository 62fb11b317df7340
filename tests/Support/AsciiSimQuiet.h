// Stopping the stream of an ASCII-sensor simulator before a test's own
// bytes, for the binaries that link that simulator.
#pragma once

#include "AsciiSensorSim.h"
#include "Base/XJExactTime.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

// Nothing of the stream may follow the clear: a record or a frame that
// arrived after it would be taken for the test's own. The device stops
// sending, what it sent reaches the driver (its buffer stops growing), then
// the clear. Use with ASSERT_NO_FATAL_FAILURE.
inline void QuietAsciiLink(NivoraSim::AsciiSensorSim& sim, ZKSensor& sensor)
{
    sim.SetStreaming(false);
    ASSERT_TRUE(sim.SettleStream());
    HWInterface* hw = sensor.DataHWDev();
    ASSERT_NE(hw, nullptr);
    int32 before = -1;
    ASSERT_TRUE(WaitUntil([&] {
        const int32 filled = hw->m_RingBuffer.BufferFilled();
        const bool settled = filled == before;
        before = filled;
        if (!settled) {
            SleepMs(100);
        }
        return settled;
    }));
    sensor.ClearData(false);
}
