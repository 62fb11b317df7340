// The per-frame time stamp of a conversion. A conversion works on a copy of
// the sensor's time-stamp state and writes it back afterwards, so that a
// reset by the reader thread (buffers cleared for a new data rate) never
// meets a conversion half-way; a poll simply drops its copy.
#pragma once

#include "Platform/XJTypes.h"

#include <cfloat>

class XJReadTimestamps;

struct TimestampFrameClock {
    // Kind in force and the inputs it needs, fixed for one conversion.
    int32 kind = 0;
    // Expected data rate (frames per second) and whether it counts as a
    // constant rate (data arriving continuously).
    double rate = 0.0;
    bool continuous = false;
    // The sensor's own time stamps: kind (0 none) and counter period in ms.
    int32 sensorKind = 0;
    double sensorPeriod = 0.0;
    // Time stamp of the first frame of this conversion.
    double transferTS = 0.0;
    double firstReceiveTime = 0.0;

    // State carried from frame to frame and from one transfer to the next.
    double newestReceiveTime = 0.0;
    double firstFrameTime = 0.0;
    double driftFactor = 0.0;
    double sensorTimeOffset = -DBL_MAX;
    double referenceTime = 0.0;
    double prevSensorTimestamp = DBL_MAX;
    uint32 sensorTimeWraps = 0;
    // The last stamp handed out (kinds 1 to 3): stamps never run backwards.
    double lastStamp = 0.0;
    // The given rate was found to disagree with the receive clock; the
    // measured rate then. rateMismatchNew marks the conversion that found it.
    bool rateMismatch = false;
    bool rateMismatchNew = false;
    double measuredRate = 0.0;

    // Time stamp (ms since 1970) of the frame whose first value lies at
    // position of the converted block; k counts the frames of this
    // conversion from 0; sensorTimestamp is the frame's own time stamp in ms
    // (0 when it has none).
    double FrameTime(XJReadTimestamps& stamps, int32 position, int32 k, int32 bytesPerFrame, double sensorTimestamp);

    // How far (ms) a corrected stamp may lie before the receive time of its
    // block; it never lies after it.
    static constexpr double kReceiveWindowMs = 1000.0;
    // Receive time (ms) after which a rate disagreement counts, and by how
    // much the clocks must differ.
    static constexpr double kRateCheckAfterMs = 1000.0;
    static constexpr double kRateTolerance = 0.05;

private:
    // Notes once when the rate clock and the receive clock part by more
    // than the tolerance; span and received are their times since the start.
    void CheckRate(double span, double received);

    // Receive time of the segment the last frame came from (kind 5).
    double m_Segment = 0.0;
};
