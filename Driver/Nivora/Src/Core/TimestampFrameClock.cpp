#include "Src/Core/TimestampFrameClock.h"

#include "Base/XJRingBuffer.h"

#include <algorithm>
#include <cmath>

double TimestampFrameClock::FrameTime(XJReadTimestamps& stamps, int32 position, int32 k, int32 bytesPerFrame,
                                      double sensorTimestamp)
{
    double received = 0.0;
    switch (kind) {
    case 2:
    case 3:
    case 6:
        received = stamps.GetTime(position);
        break;
    case 4:
        received = stamps.GetSmoothedTime(position, rate, bytesPerFrame);
        referenceTime = received;
        break;
    case 5: {
        // Frames of a block lie between the previous block's receive time
        // and their own; a transfer that spans several blocks moves that
        // reference on at every new block.
        const double segment = stamps.GetTime(position);
        if (segment != 0.0 && segment != m_Segment) {
            if (m_Segment != 0.0) {
                stamps.SetReferenceTime(m_Segment);
            }
            m_Segment = segment;
        }
        double segmentTime = 0.0;
        received = stamps.GetInterpolatedTime(position, bytesPerFrame, &segmentTime);
        referenceTime = segmentTime;
        break;
    }
    default:
        break;
    }

    double t;
    if (kind == 2 && sensorKind != 0) {
        const double s = sensorTimestamp;
        if (sensorTimeOffset == -DBL_MAX) {
            sensorTimeOffset = transferTS - s;
            sensorTimeWraps = 0;
        } else if (prevSensorTimestamp > s) {
            ++sensorTimeWraps;
            if (sensorTimeWraps == 0) {
                sensorTimeOffset += sensorPeriod * 4294967296.0;
            }
        }
        t = sensorPeriod * double(sensorTimeWraps) + sensorTimeOffset + s;
        prevSensorTimestamp = s;
    } else if (kind == 3 && continuous && rate > 0.0) {
        t = transferTS + double(k) * 1000.0 / rate;
    } else {
        t = received;
    }

    if (kind >= 1 && kind <= 3) {
        // Pulls the computed clock towards the receive clock: a moving
        // average of their relative deviation since the reset. The deviation
        // is taken relative to the computed span, the one the correction
        // scales, so that a rate far off converges instead of overshooting.
        if (firstFrameTime == 0.0) {
            firstFrameTime = t;
        }
        const double span = t - firstFrameTime;
        if (received > newestReceiveTime) {
            newestReceiveTime = received;
            const double d = received - firstReceiveTime;
            if (d > 0.0 && span > 0.0) {
                driftFactor = ((span - d) / span + driftFactor * 99.0) / 100.0;
                CheckRate(span, d);
            }
        }
        t -= span * driftFactor;
        // Bounded by the receive clock: never after its block came in, never
        // far before, and never before the stamp of the frame ahead of it.
        if (received > 0.0) {
            t = std::min(t, received);
            t = std::max(t, received - kReceiveWindowMs);
        }
        t = std::max(t, lastStamp);
        lastStamp = t;
    }
    return t;
}

void TimestampFrameClock::CheckRate(double span, double received)
{
    if (rateMismatch || received < kRateCheckAfterMs || rate <= 0.0) {
        return;
    }
    // span / received is how much faster the rate clock runs than the receive clock.
    const double speed = span / received;
    if (std::fabs(speed - 1.0) > kRateTolerance) {
        rateMismatch = true;
        rateMismatchNew = true;
        measuredRate = rate / speed;
    }
}
