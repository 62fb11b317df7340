/*
 * Assembles a reduced curve in m_work from three pieces, a freshly converted left margin, the
 * reusable middle of m_result and a fresh tail, and then swaps the two vectors. update() is the
 * entry point: it rejects unusable input and holds the busy flag and the compaction block around
 * reduce(). setStep() and reset() only raise a flag, which the next reduction uses up when it
 * decides what can be reused. Cut positions are found in the first channel and applied to the
 * others, so the code relies on the channels sharing their x values.
 */
#include "Dialogs/DAQ/bufferedreducer.h"

#include "DAQ/xjdatabuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Values at or below this limit are skipped in the search for a minimum, though not in the one for
// a maximum; it also stands in where a channel has no usable value.
constexpr double kReducerErrorLimit = -1e10;

// Rounds down to a bucket edge: with step 10, 27 gives 20 and 20 stays 20.
double reducerFloorEdge(double x, double step)
{
    return std::floor(x / step) * step;
}

// Rounds up to a bucket edge: with step 10, 27 gives 30 and 30 stays 30.
double reducerCeilEdge(double x, double step)
{
    return std::ceil(x / step) * step;
}

}  // namespace

BufferedReducer::BufferedReducer(XJDataBuffer* buffer) : m_buffer(buffer)
{
    const int channels = buffer ? buffer->channelCount() : 0;
    m_result.resize(channels);
    m_work.resize(channels);
}

void BufferedReducer::setStep(double step)
{
    // An unchanged step keeps the previous result reusable; a new one moves the bucket edges, so
    // the old points no longer fit.
    if (step == m_step)
        return;
    m_step = step;
    m_resetPending = true;
}

void BufferedReducer::update(double xMin, double xMax)
{
    // The negated comparison also turns away a NaN step, which would pass a test for step <= 0.
    if (xMin == xMax || !m_buffer || !(m_step > 0.0))
        return;
    // exchange() returns the old value, so an update that finds the flag set leaves without
    // clearing it for the one that is running.
    if (m_busy.exchange(true))
        return;
    // The block and the flag are handled here and not in reduce(), because reduce() has early
    // returns that would skip their release.
    m_buffer->blockCompaction();
    reduce(xMin, xMax);
    m_buffer->unblockCompaction();
    m_busy.store(false);
}

// Needs ascending x. Without an exact match it gives the last point before x: for points at 0, 10,
// 20, 30 and x = 25 it returns 2. An x before the first point gives 0, and one past the end gives
// the last index.
int BufferedReducer::pointIndex(const QVector<QPointF>& points, double x)
{
    const int count = points.size();
    if (count == 0)
        return -1;
    int low = 0;
    int high = count;
    int mid = count / 2;
    int next = mid;
    // The cap ends the search for an x before the first point, where mid stays at 0 and the exit
    // below never applies.
    for (int iteration = 0; iteration < 30; ++iteration) {
        const double at = points.at(mid).x();
        if (x == at)
            return mid;
        const bool greater = x > at;
        if (greater)
            low = mid;
        else
            high = mid;
        next = (low + high) / 2;
        if (next == mid && greater)
            return mid;
        mid = next;
    }
    return next;
}

void BufferedReducer::convert(QVector<QVector<QPointF>>& points, double t0, double t1) const
{
    const int channels = m_buffer->channelCount();
    points = QVector<QVector<QPointF>>(channels);
    m_buffer->pointsInTimeRange(points, t0, t1, m_step, QVector<bool>(channels, true));
}

// Intersects the window, the old result and the buffer's content, each widened to bucket edges.
// With step 10, a window of 103 to 197, an old result of 42 to 158 and a buffer of 0 to 500, the
// range is 100 to 160. Equal bounds mean that nothing is reused.
void BufferedReducer::reusableRange(double lo1, double hi1, double& r0, double& r1)
{
    const double s = m_step;
    const double a0 = reducerFloorEdge(lo1, s);
    const double a1 = reducerCeilEdge(hi1, s);
    double h0 = 0.0;
    double h1 = 0.0;
    if (!m_result.isEmpty() && !m_result.first().points.isEmpty()) {
        h0 = reducerFloorEdge(m_result.first().points.first().x(), s);
        h1 = reducerCeilEdge(m_result.first().points.last().x(), s);
    }
    const double b0 = reducerFloorEdge(m_buffer->firstTimestamp(), s);
    const double b1 = reducerCeilEdge(m_buffer->lastTimestamp(), s);

    r0 = std::max({h0, a0, b0});
    r1 = std::min({a1, h1, b1});
    // The buffer now begins after the common range, so none of the old points can stay.
    if (b0 > r1)
        r0 = r1 = h1;
    if (r0 > b1)
        r0 = r1 = h0;
    // A reset is used up here and collapses the range, which makes reduce() convert everything
    // anew.
    if (m_resetPending) {
        m_resetPending = false;
        if (m_appendOnly)
            r0 = r1 = 0.0;
        else
            r0 = r1;
    }
}

void BufferedReducer::reduce(double xMin, double xMax)
{
    const double lo = m_buffer->timestampBefore(xMin);
    const double hi = m_buffer->timestampAfter(xMax);
    // Leaving before reusableRange() keeps both the previous result and a pending reset for a
    // later update.
    if (lo < 0.0 || hi < 0.0)
        return;
    const double s = m_step;
    const double lo1 = lo - s;
    const double hi1 = hi + s;

    // Result and work follow the buffer's channels, so no channel is read
    // or written that the buffer does not fill.
    const int channels = m_buffer->channelCount();
    if (m_result.size() != channels)
        m_result.resize(channels);
    if (m_work.size() != channels)
        m_work.resize(channels);

    double r0 = 0.0;
    double r1 = 0.0;
    reusableRange(lo1, hi1, r0, r1);

    // After the last swap m_work still holds an older result.
    for (PlotChannelData& entry : m_work)
        entry.points.clear();
    if (m_result.isEmpty())
        return;

    const QVector<QPointF>& first = m_result.first().points;
    int i0 = pointIndex(first, r0);
    const int i1 = pointIndex(first, r1);

    // The margin runs one step past r0 and so overlaps the reused points; the loop below removes
    // the overlap. Append-only mode has no left margin.
    if (!m_appendOnly && r0 > lo1 - 2.0 * s) {
        QVector<QVector<QPointF>> margin;
        convert(margin, lo1 - 2.0 * s, r0 + s);
        for (int c = 0; c < channels; ++c)
            m_work[c].points.swap(margin[c]);
    }

    if (i1 > i0) {
        if (!m_work.first().points.isEmpty()) {
            // Skip the whole bucket of the margin's last point: the previous
            // result may have begun with a part of that bucket, which would
            // otherwise add a third point to it.
            const double lastX = m_work.first().points.last().x();
            // With step 10 and a margin ending at 107 the edge is 110, so old points up to and
            // including 110 are skipped. max() covers a rounded 1/s that would put the edge just
            // below lastX.
            const double lastEdge = std::max(lastX, std::ceil(lastX * (1.0 / s)) * s);
            while (i0 < first.size() && first.at(i0).x() <= lastEdge)
                ++i0;
        }
        for (int c = 0; c < channels; ++c) {
            const QVector<QPointF>& from = m_result.at(c).points;
            // A channel may hold fewer points than the first one, and the loop above may have
            // moved i0 up to i1 or beyond.
            if (from.size() > i1 && from.size() > 2 && i1 > i0)
                m_work[c].points.append(from.mid(i0, i1 - i0 + 1));
        }
    }

    if (hi1 > r1) {
        QVector<QVector<QPointF>> tail;
        convert(tail, r1 - 2.0 * s, hi1 + 2.0 * s);
        const int m = tail.first().size();
        if (m > 0) {
            const QVector<QPointF>& work0 = m_work.first().points;
            const int w = work0.size();
            if (w > 0) {
                const double lastX = work0.last().x();
                const double g = reducerFloorEdge(lastX, s);
                int k = 0;
                while (k < m && !(tail.first().at(k).x() > g))
                    ++k;
                // A last point exactly on an edge closes its bucket, so nothing is removed. With
                // step 10 and a curve ending in 143 and 147, g is 140: both points go, and the
                // tail continues with its first point after 140.
                const int c = lastX == g ? 0 : 2;
                // The two points of a bucket that was still open are replaced
                // by their recomputed values.
                for (int ch = 0; ch < channels; ++ch) {
                    QVector<QPointF>& points = m_work[ch].points;
                    const QVector<QPointF>& fresh = tail.at(ch);
                    points.resize(std::max(0, points.size() - c));
                    for (int j = k; j < fresh.size(); ++j)
                        points.append(fresh.at(j));
                }
            } else {
                for (int ch = 0; ch < channels; ++ch)
                    m_work[ch].points.append(tail.at(ch));
            }
        }
    }

    // Runs before the swap so that the points and their ranges reach m_result together.
    computeRanges();

    // If the first channel came out empty, the previous result stays in place.
    if (!m_work.isEmpty() && !m_work.first().points.isEmpty())
        m_result.swap(m_work);
}

void BufferedReducer::computeRanges()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (PlotChannelData& entry : m_work) {
        const QVector<QPointF>& points = entry.points;
        double minimum = inf;
        double maximum = -inf;
        if (!points.isEmpty()) {
            // With a valid first value as the starting minimum, a new maximum can't also be a new
            // minimum, so else-if is enough. After an invalid first value both tests are needed:
            // -2e10, 5, 7 gives minimum 5 only because 5 is tested for both.
            if (points.first().y() > kReducerErrorLimit) {
                minimum = points.first().y();
                for (const QPointF& p : points) {
                    const double v = p.y();
                    if (v > maximum)
                        maximum = v;
                    else if (v < minimum && v > kReducerErrorLimit)
                        minimum = v;
                }
            } else {
                minimum = 1e308;
                for (const QPointF& p : points) {
                    const double v = p.y();
                    if (v > maximum)
                        maximum = v;
                    if (v < minimum && v > kReducerErrorLimit)
                        minimum = v;
                }
            }
        }
        entry.maximum = maximum;
        entry.minimum = minimum;
    }
    for (PlotChannelData& entry : m_work) {
        const QVector<QPointF>& points = entry.points;
        double minimum = entry.minimum;
        double maximum = entry.maximum;
        // The minimum is still at its starting value, so the channel is empty or has no value
        // above the limit.
        if (minimum > 1e307) {
            minimum = points.isEmpty() ? kReducerErrorLimit : points.first().y();
            if (minimum > 1e307)
                minimum = kReducerErrorLimit;
        }
        entry.minimum = minimum;
        entry.maximum = maximum;
        // Gives a flat curve some height: a constant 5 yields a rectangle from 5 to 5.000001,
        // while entry.maximum stays 5.
        if (maximum == minimum && minimum > kReducerErrorLimit && minimum < 1e308)
            maximum = minimum + 1e-6;
        if (minimum < -1e308 || minimum > 1e308)
            minimum = kReducerErrorLimit;
        if (maximum < -1e308 || maximum > 1e308)
            maximum = kReducerErrorLimit;
        // Qt rectangles grow downwards, so the smaller value is the top and the height stays
        // positive.
        entry.boundingRect.setBottom(maximum);
        entry.boundingRect.setTop(minimum);
    }
}
