// Scaling modes, bounds of the channels and the canvas derived from them.
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "xjqtbasechannel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

using PlotAxis = XJQtPlot::PlotAxis;

// Along Y the low edge is the rectangle's top (smallest Y value).
double lowEdge(const QRectF& r, PlotAxis d)
{
    return d == XJQtPlot::Axis_X ? r.left() : r.top();
}
double highEdge(const QRectF& r, PlotAxis d)
{
    return d == XJQtPlot::Axis_X ? r.right() : r.bottom();
}
double extentOf(const QRectF& r, PlotAxis d)
{
    return d == XJQtPlot::Axis_X ? r.width() : r.height();
}

// Setting edges changes the extent, whereas the two move functions below keep it. Fitting uses the
// former, scrolling the latter.
void setEdges(QRectF& r, PlotAxis d, double lo, double hi)
{
    if (d == XJQtPlot::Axis_X) {
        r.setLeft(lo);
        r.setRight(hi);
    } else {
        r.setTop(lo);
        r.setBottom(hi);
    }
}

void moveLowEdge(QRectF& r, PlotAxis d, double v)
{
    if (d == XJQtPlot::Axis_X)
        r.moveLeft(v);
    else
        r.moveTop(v);
}

void moveHighEdge(QRectF& r, PlotAxis d, double v)
{
    if (d == XJQtPlot::Axis_X)
        r.moveRight(v);
    else
        r.moveBottom(v);
}

} // namespace

// ---------------------------------------------------------------------------
// XJQtPlotPrivate

void XJQtPlotPrivate::applyDefaultScaling(PlotAxis direction)
{
    Q_Q(XJQtPlot);
    const ScalingMode mode = direction == XJQtPlot::Axis_X ? m_defaultScalingX : m_defaultScalingY;
    for (CoordinateSystem cosy : XJQtPlot::coordinateSystems()) {
        CosyState& s = m_cosys[cosy];
        // Current and previous mode are set together, so restorePreviousScaling finds them equal
        // and does not bring back a mode from before.
        if (direction == XJQtPlot::Axis_X)
            s.previousScalingX = s.scalingX = mode;
        else
            s.previousScalingY = s.scalingY = mode;
        emit q->scalingModeChanged(mode, direction, cosy);
    }
    q->update();
}

void XJQtPlotPrivate::resetToInitialCanvas()
{
    Q_Q(XJQtPlot);
    for (CoordinateSystem cosy : XJQtPlot::coordinateSystems()) {
        CosyState& s = m_cosys[cosy];
        s.canvas = m_initialCanvas;
        s.xAxisDragged = s.yAxisDragged = false;
        // With no channel holding an edge, extendBounds starts the next bounds from scratch
        // instead of widening the old ones.
        s.minXChannel = s.maxXChannel = s.minYChannel = s.maxYChannel = nullptr;
        emit q->canvasChanged(m_initialCanvas, cosy);
    }
    q->update();
}

// Gives up a mode and returns to the one before it once the canvas is back where that mode would
// have put it. Only AutoFit and KeepAtHead can be returned to.
void XJQtPlotPrivate::restorePreviousScaling(CoordinateSystem cosy, PlotAxis direction)
{
    Q_Q(XJQtPlot);
    const bool isX = direction == XJQtPlot::Axis_X;
    const CosyState& s = m_cosys[cosy];
    // In the middle of a drag the canvas may pass the matching position by chance; switching then
    // would take it out of the user's hand.
    if (m_panning || (isX ? s.xAxisDragged : s.yAxisDragged))
        return;
    const ScalingMode current = isX ? s.scalingX : s.scalingY;
    const ScalingMode previous = isX ? s.previousScalingX : s.previousScalingY;
    if (current == previous)
        return;
    bool back = false;
    if (previous == XJQtPlot::AutoFit) {
        const double ce = extentOf(s.canvas, direction);
        if (ce == 0)
            return;
        const double px = std::trunc(isX ? m_plotRect.width() : m_plotRect.height());
        // Without a single pixel there is no distance to judge (a plot not laid out yet):
        // the canvas the caller set stays.
        if (!(px > 0))
            return;
        // Distance between data and canvas edges in pixels. For a canvas from 0 to 100 on 500
        // pixels, bounds starting at 1 are 5 pixels away and bounds starting at 3 are 15; both
        // edges must be within 10.
        const double dLow = std::fabs(lowEdge(s.bounds, direction) - lowEdge(s.canvas, direction)) / ce * px;
        const double dHigh = std::fabs(highEdge(s.bounds, direction) - highEdge(s.canvas, direction)) / ce * px;
        back = dLow <= 10 && dHigh <= 10;
    } else if (previous == XJQtPlot::KeepAtHead) {
        const double head = highEdge(s.canvas, direction);
        // The new data has caught up with the canvas: with a previous head of 10 and the canvas
        // ending at 12, a new head of 13 returns to following. previousBounds must still hold the
        // old values here, which finishBoundsUpdate takes care of.
        back = head >= highEdge(s.previousBounds, direction) && highEdge(s.bounds, direction) >= head;
    }
    if (!back)
        return;
    if (isX)
        q->setScalingX(previous, cosy, false);
    else
        q->setScalingY(previous, cosy, false);
}

// Derives the canvas of one direction from the bounds according to the mode. It changes only the
// canvas; callers follow up with updateEffectiveCanvas.
void XJQtPlotPrivate::applyScaling(CoordinateSystem cosy, PlotAxis direction)
{
    restorePreviousScaling(cosy, direction);
    const bool isX = direction == XJQtPlot::Axis_X;
    // Fetched after the possible switch back, so that the mode read below is the one in force.
    CosyState& s = m_cosys[cosy];
    const ScalingMode mode = isX ? s.scalingX : s.scalingY;
    const double mLow = isX ? m_canvasMarginLeft : m_canvasMarginBottom;
    const double mHigh = isX ? m_canvasMarginRight : m_canvasMarginTop;
    double lo = lowEdge(s.bounds, direction);
    double hi = highEdge(s.bounds, direction);
    const double cur = highEdge(s.canvas, direction);

    switch (mode) {
    case XJQtPlot::AutoFit: {
        // On a logarithmic axis the margins are shares of the decades shown.
        const bool logarithmic = lo > 0 && hi > 0 && isLogarithmic(cosy, direction);
        if (logarithmic) {
            lo = std::log10(lo);
            hi = std::log10(hi);
        }
        const double e = hi - lo;
        const double sum = mLow + mHigh;
        // Margins are shares of the finished canvas, not of the data. Bounds 0 to 80 with margins
        // of 0.1 each need 80 / 0.8 = 100, so 20 is added and the canvas runs from -10 to 90.
        // Margins adding up to 1 would divide by zero and leave the range as it is.
        const double e2 = (1 - sum) != 0 ? e / (1 - sum) : e;
        const double grow = e2 - e;
        if (sum != 0) {
            lo -= grow * mLow / sum;
            hi += grow * mHigh / sum;
        }
        if (logarithmic) {
            // Back from decades to values; the margins have become factors instead of distances.
            lo = std::pow(10.0, lo);
            hi = std::pow(10.0, hi);
        }
        setEdges(s.canvas, direction, lo, hi);
        break;
    }
    case XJQtPlot::Centered: {
        const double centre = (lo + hi) / 2;
        // Keeps the zoom: for bounds 10 to 30 and a canvas 10 wide, the canvas becomes 15 to 25.
        moveLowEdge(s.canvas, direction, centre - extentOf(s.canvas, direction) / 2);
        break;
    }
    case XJQtPlot::KeepAtHead: {
        const bool hold = m_panning || (isX ? s.xAxisDragged : s.yAxisDragged);
        if (hold && cur <= hi)
            break; // the user is looking at older data
        // While the data is shorter than the canvas it starts at the low edge; afterwards the
        // canvas follows the head. With a width of 10, data from 0 to 4 shows 0 to 10, and data
        // from 0 to 25 shows 15 to 25.
        if (extentOf(s.canvas, direction) > hi - lo)
            moveLowEdge(s.canvas, direction, lo);
        else
            moveHighEdge(s.canvas, direction, hi);
        break;
    }
    // Manual keeps the canvas it was given.
    default:
        break;
    }
}

// The one test for whether a channel counts in recomputeBounds. It is made per direction, since a
// channel can use different systems for X and Y and be flat in just one of them.
bool XJQtPlotPrivate::takesPart(const XJQtBaseChannel* channel, CoordinateSystem cosy, PlotAxis direction) const
{
    return channel->cosy(direction) == cosy && channel->isSelectedForDisplay() && channel->useForScaling()
        && (m_useEmptyBoundingRects || extentOf(channel->boundingRect(), direction) > 0);
}

// Common end of recomputeBounds and extendBounds: stores the new bounds and carries them on to the
// canvas.
void XJQtPlotPrivate::finishBoundsUpdate(CoordinateSystem cosy, PlotAxis direction, double lo, double hi)
{
    Q_Q(XJQtPlot);
    const bool isX = direction == XJQtPlot::Axis_X;
    if ((isX ? cosy == m_selectionCosyX : cosy == m_selectionCosyY)
        && (m_tooltipMode == XJQtPlot::SHOW_ALWAYS || m_tooltipVisible))
        updateTooltip();
    // A single point has no extent to scale to, so the value 5 becomes the range 4.5 to 5.5.
    if (m_useEmptyBoundingRects && lo == hi) {
        lo -= 0.5;
        hi += 0.5;
    }
    setEdges(m_cosys[cosy].bounds, direction, lo, hi);
    applyScaling(cosy, direction);
    // Must follow applyScaling, which compares the new bounds with the previous ones to decide
    // whether to follow the head again.
    setEdges(m_cosys[cosy].previousBounds, direction, lo, hi);
    updateEffectiveCanvas(cosy);
    // New bounds change the grid inside the plot area; the axes repaint
    // themselves when their ranges change. Repainting the whole plot would
    // take the margins, the axes and every widget underneath with it on
    // each new sample.
    updatePlotArea();
}

// Full pass over the channels for one system and direction. It can shrink the bounds, which
// extendBounds alone cannot do. With no channel taking part the bounds keep their last values and
// only the edge channels are forgotten.
void XJQtPlotPrivate::recomputeBounds(CoordinateSystem cosy, PlotAxis direction)
{
    const bool isX = direction == XJQtPlot::Axis_X;
    CosyState& s = m_cosys[cosy];
    auto clearEdges = [&s] { s.minXChannel = s.maxXChannel = s.minYChannel = s.maxYChannel = nullptr; };
    if (m_channels.isEmpty()) {
        clearEdges();
        return;
    }
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    // References to the stored pointers: the loop writes the edge channels straight into the
    // state.
    XJQtBaseChannel*& minChannel = isX ? s.minXChannel : s.minYChannel;
    XJQtBaseChannel*& maxChannel = isX ? s.maxXChannel : s.maxYChannel;
    bool any = false;
    for (XJQtBaseChannel* c : m_channels) {
        if (!takesPart(c, cosy, direction))
            continue;
        any = true;
        const QRectF r = c->boundingRect();
        const double clo = lowEdge(r, direction);
        const double chi = highEdge(r, direction);
        hi = std::max(hi, chi);
        lo = std::min(clo, lo);
        // Tested after lo is updated, so equality means that this channel sets the edge or shares
        // it, and the last one wins. With 0 to 5 followed by 0 to 8, the second channel ends up
        // holding both edges.
        if (clo == lo)
            minChannel = c;
        if (chi == hi)
            maxChannel = c;
    }
    if (!any) {
        clearEdges();
        return;
    }
    // Unchanged bounds end here, without rescaling or repainting. The edge channels have been
    // renewed all the same.
    if (lo == lowEdge(s.bounds, direction) && hi == highEdge(s.bounds, direction))
        return;
    finishBoundsUpdate(cosy, direction, lo, hi);
}

void XJQtPlotPrivate::recomputeAllBounds()
{
    for (CoordinateSystem cosy : XJQtPlot::coordinateSystems()) {
        recomputeBounds(cosy, XJQtPlot::Axis_X);
        recomputeBounds(cosy, XJQtPlot::Axis_Y);
    }
}

void XJQtPlotPrivate::recomputeBoundsDelayed()
{
    QVector<QPair<CoordinateSystem, PlotAxis>> done;
    // A copy, because recomputing can emit scalingModeChanged, and a listener that adds or removes
    // channels must not disturb the loop.
    const QList<XJQtBaseChannel*> channels = m_channels;
    for (XJQtBaseChannel* c : channels) {
        const QPair<CoordinateSystem, PlotAxis> px(c->cosyX(), XJQtPlot::Axis_X);
        // Several channels often share a system; each pair of system and direction is worked out
        // once.
        if (!done.contains(px)) {
            done.append(px);
            recomputeBounds(px.first, px.second);
        }
        const QPair<CoordinateSystem, PlotAxis> py(c->cosyY(), XJQtPlot::Axis_Y);
        if (!done.contains(py)) {
            done.append(py);
            recomputeBounds(py.first, py.second);
        }
    }
}

// Call it once the channel is out of m_channels or no longer takes part, otherwise the
// recomputation picks it again. Here the pointer is only compared, not followed.
void XJQtPlotPrivate::forgetEdgeChannel(XJQtBaseChannel* channel)
{
    for (CoordinateSystem cosy : XJQtPlot::coordinateSystems()) {
        CosyState& s = m_cosys[cosy];
        if (s.minXChannel == channel || s.maxXChannel == channel) {
            if (s.minXChannel == channel)
                s.minXChannel = nullptr;
            if (s.maxXChannel == channel)
                s.maxXChannel = nullptr;
            recomputeBounds(cosy, XJQtPlot::Axis_X);
        }
        // Looked up afresh, since the recomputation for X may have run listeners that changed the
        // stored states.
        CosyState& t = m_cosys[cosy];
        if (t.minYChannel == channel || t.maxYChannel == channel) {
            if (t.minYChannel == channel)
                t.minYChannel = nullptr;
            if (t.maxYChannel == channel)
                t.maxYChannel = nullptr;
            recomputeBounds(cosy, XJQtPlot::Axis_Y);
        }
    }
}

// Decides for each direction whether a changed channel rectangle is ignored, handled at once or
// left to the timer. The tolerance keeps small movements near an edge from rescaling the plot with
// each sample.
void XJQtPlotPrivate::onChannelBoundingRectChanged(XJQtBaseChannel* channel, const QRectF& r, bool force)
{
    if (!channel || !channel->useForScaling())
        return;
    bool insideAndChanged = false;
    bool insideAny = false;
    for (PlotAxis dir : {XJQtPlot::Axis_X, XJQtPlot::Axis_Y}) {
        const bool isX = dir == XJQtPlot::Axis_X;
        const CoordinateSystem cosy = channel->cosy(dir);
        const QRectF b = m_cosys[cosy].bounds;
        if (!m_useEmptyBoundingRects && !(extentOf(r, dir) > 0)) {
            const CosyState& s = m_cosys[cosy];
            // A channel that has become empty matters only if it held an edge; then the others
            // must supply a new one.
            if (isX ? (s.minXChannel == channel || s.maxXChannel == channel)
                    : (s.minYChannel == channel || s.maxYChannel == channel))
                recomputeBounds(cosy, dir);
            continue;
        }
        bool nearLow, nearHigh, inside, changed;
        if (isX) {
            const double t = m_keepOldBoundingRectWidthTolerance;
            const double y0 = b.center().y();
            // For bounds 0 to 100 and a tolerance of 0.1 the zones are -5 to 5, 95 to 105 and -5
            // to 105. A rectangle from 2 to 98 is near both edges, one from 20 to 60 is inside,
            // and one from -20 to 60 is neither. The middle Y makes contains judge X alone, but a
            // bounds rectangle without height contains nothing, so every change then counts as
            // outside.
            const QRectF lowZone(b.left() - b.width() * t / 2, b.top(), b.width() * t, b.height());
            const QRectF highZone(b.right() - b.width() * t / 2, b.top(), b.width() * t, b.height());
            const QRectF wideZone(b.left() - b.width() * t / 2, b.top(), b.width() * (t + 1), b.height());
            nearLow = lowZone.contains(QPointF(r.left(), y0));
            nearHigh = highZone.contains(QPointF(r.right(), y0));
            inside = !(nearLow && nearHigh) && wideZone.contains(QPointF(r.left(), y0))
                && wideZone.contains(QPointF(r.right(), y0));
            changed = r.x() != b.x() || r.width() != b.width();
        } else {
            const double t = m_keepOldBoundingRectHeightTolerance;
            const double x0 = b.center().x();
            // The same zones turned to Y, with a tolerance of their own.
            const QRectF lowZone(b.left(), b.top() - b.height() * t / 2, b.width(), b.height() * t);
            const QRectF highZone(b.left(), b.bottom() - b.height() * t / 2, b.width(), b.height() * t);
            const QRectF wideZone(b.left(), b.top() - b.height() * t / 2, b.width(), b.height() * (t + 1));
            nearLow = lowZone.contains(QPointF(x0, r.top()));
            nearHigh = highZone.contains(QPointF(x0, r.bottom()));
            inside = !(nearLow && nearHigh) && wideZone.contains(QPointF(x0, r.top()))
                && wideZone.contains(QPointF(x0, r.bottom()));
            changed = r.y() != b.y() || r.height() != b.height();
        }
        const bool bothNear = nearLow && nearHigh;
        const bool selected = channel->isSelectedForDisplay();
        // Near both edges the bounds are good enough unless forced. Inside, they could only
        // shrink, which happens at once only when no delay is configured. Outside, they must grow
        // straight away or data would be cut off.
        const bool run = (bothNear && force)
            || (inside && (force || (m_boundsReduceInterval < 1 && changed && selected)))
            || (!bothNear && !inside && (force || (changed && selected)));
        if (run)
            extendBounds(channel, dir, nearLow, nearHigh, force);
        insideAny = insideAny || inside;
        insideAndChanged = insideAndChanged || (inside && changed);
    }
    if (insideAndChanged) {
        // A running timer is not restarted. With a steady stream of samples a restart each time
        // would keep it from ever firing.
        if (!m_boundsTimer.isActive() && m_boundsReduceInterval >= 1)
            m_boundsTimer.start(m_boundsReduceInterval);
    } else if (!insideAny && m_boundsReduceInterval >= 1) {
        m_boundsTimer.stop();
    }
}

// Widens the bounds by one channel without looking at the others, and hands over to
// recomputeBounds when that is not enough.
void XJQtPlotPrivate::extendBounds(XJQtBaseChannel* c, PlotAxis direction, bool nearLow, bool nearHigh, bool force)
{
    const QRectF r = c->boundingRect();
    if (!force) {
        if (!m_useEmptyBoundingRects && !(extentOf(r, direction) > 0))
            return;
        if (!c->isSelectedForDisplay() || !c->useForScaling())
            return;
    }
    const bool isX = direction == XJQtPlot::Axis_X;
    const CoordinateSystem cosy = c->cosy(direction);
    CosyState& s = m_cosys[cosy];
    const QRectF b = s.bounds;
    XJQtBaseChannel*& minChannel = isX ? s.minXChannel : s.minYChannel;
    XJQtBaseChannel*& maxChannel = isX ? s.maxXChannel : s.maxYChannel;
    // Without a channel holding the edge the old value means nothing. The extreme start value lets
    // this channel set it.
    double lo = minChannel ? lowEdge(b, direction) : DBL_MAX;
    double hi = maxChannel ? highEdge(b, direction) : -DBL_MAX;

    const double clo = lowEdge(r, direction);
    const double chi = highEdge(r, direction);
    // Within the tolerance the existing edge stays: with a high edge of 100 and a near zone up to
    // 105, a channel reaching 103 does not move it. An edge not yet set is taken over regardless.
    if (!(nearLow && lo != DBL_MAX))
        lo = std::min(lo, clo);
    if (!(nearHigh && hi != -DBL_MAX))
        hi = std::max(hi, chi);
    if (clo == lo)
        minChannel = c;
    if (chi == hi)
        maxChannel = c;

    // An edge-defining channel moved inwards: only a full pass finds the new edge.
    if ((minChannel == c && ((lo < clo && !nearLow) || force))
        || (maxChannel == c && ((chi < hi && !nearHigh) || force))) {
        recomputeBounds(cosy, direction);
        return;
    }
    // Neither edge has to move, so the canvas is left alone and nothing is repainted.
    if ((lo == lowEdge(b, direction) || nearLow) && (hi == highEdge(b, direction) || nearHigh))
        return;
    finishBoundsUpdate(cosy, direction, lo, hi);
}

// ---------------------------------------------------------------------------
// XJQtPlot

QRectF XJQtPlot::canvas(CoordinateSystem cosy) const
{
    Q_D(const XJQtPlot);
    // Looks the system up without adding it; an unknown one yields an empty rectangle.
    auto it = d->m_cosys.constFind(cosy);
    return it == d->m_cosys.constEnd() ? QRectF() : it->canvas;
}

void XJQtPlot::setCanvas(const QRectF& rect, CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    bool changed = false;
    {
        CosyState& s = d->m_cosys[cosy];
        // X and Y are handled separately, so a rectangle with no height changes X alone. An
        // unchanged range is skipped and does not cost the plot its automatic mode.
        if (rect.width() > 0 && (rect.x() != s.canvas.x() || rect.width() != s.canvas.width())) {
            if (s.scalingX != Manual) {
                // Remembered so that restorePreviousScaling can return to it when the canvas comes
                // back to the data.
                s.previousScalingX = s.scalingX;
                s.scalingX = Manual;
                emit scalingModeChanged(Manual, Axis_X, cosy);
            }
            // Looked up again after the signal, because a listener may have changed the stored
            // states.
            CosyState& t = d->m_cosys[cosy];
            // The order matters, as setLeft keeps the right edge. From 0 to 10 towards 5 to 25,
            // setLeft gives 5 to 10 and setWidth then 5 to 25; the other way round it would end as
            // 5 to 20.
            t.canvas.setLeft(rect.left());
            t.canvas.setWidth(rect.width());
            // In Manual mode this moves nothing by itself, but it may find the new canvas close
            // enough to the data to go back to the previous mode at once.
            d->applyScaling(cosy, Axis_X);
            changed = true;
        }
    }
    {
        CosyState& s = d->m_cosys[cosy];
        if (rect.height() > 0 && (rect.y() != s.canvas.y() || rect.height() != s.canvas.height())) {
            if (s.scalingY != Manual) {
                s.previousScalingY = s.scalingY;
                s.scalingY = Manual;
                emit scalingModeChanged(Manual, Axis_Y, cosy);
            }
            CosyState& t = d->m_cosys[cosy];
            t.canvas.setTop(rect.top());
            t.canvas.setHeight(rect.height());
            d->applyScaling(cosy, Axis_Y);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Also when no channel uses the system yet: its axes must follow the new range.
    const QVector<CoordinateSystem> used = d->usedCoordinateSystems();
    d->updateEffectiveCanvases();
    if (!used.contains(cosy))
        d->updateEffectiveCanvas(cosy);
}

void XJQtPlot::setMinX(double value, CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    // If the mode is Manual already, this makes the previous mode Manual too, and the plot no
    // longer returns to automatic scaling on its own.
    setScalingX(Manual, cosy, true);
    d->m_cosys[cosy].canvas.setLeft(value);
    d->updateEffectiveCanvas(cosy);
}

void XJQtPlot::setMaxX(double value, CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    setScalingX(Manual, cosy, true);
    d->m_cosys[cosy].canvas.setRight(value);
    d->updateEffectiveCanvas(cosy);
}

void XJQtPlot::setMinY(double value, CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    setScalingY(Manual, cosy, true);
    // The smallest Y is the rectangle's top, so the minimum goes there and the maximum to the
    // bottom.
    d->m_cosys[cosy].canvas.setTop(value);
    d->updateEffectiveCanvas(cosy);
}

void XJQtPlot::setMaxY(double value, CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    setScalingY(Manual, cosy, true);
    d->m_cosys[cosy].canvas.setBottom(value);
    d->updateEffectiveCanvas(cosy);
}

XJQtPlot::ScalingMode XJQtPlot::scalingX(CoordinateSystem cosy)
{
    // Unlike canvas, this adds a default state for a system not seen before, which is why it
    // cannot be const.
    return d_func()->m_cosys[cosy].scalingX;
}
XJQtPlot::ScalingMode XJQtPlot::scalingY(CoordinateSystem cosy)
{
    return d_func()->m_cosys[cosy].scalingY;
}

void XJQtPlot::setScaling(ScalingMode mode, CoordinateSystem cosy)
{
    setScalingX(mode, cosy, true);
    setScalingY(mode, cosy, true);
}

// With apply false only the modes change and the signal is sent; the canvas is then up to the
// caller. Setting the same mode twice makes previous and current equal, which rules out a later
// switch back.
void XJQtPlot::setScalingX(ScalingMode mode, CoordinateSystem cosy, bool apply)
{
    Q_D(XJQtPlot);
    CosyState& s = d->m_cosys[cosy];
    s.previousScalingX = s.scalingX;
    s.scalingX = mode;
    // Announced before applying: applying may switch straight back to the previous mode,
    // and listeners must end up with the mode that is in force.
    emit scalingModeChanged(mode, Axis_X, cosy);
    if (apply) {
        d->applyScaling(cosy, Axis_X);
        d->updateEffectiveCanvas(cosy);
    }
}

void XJQtPlot::setScalingY(ScalingMode mode, CoordinateSystem cosy, bool apply)
{
    Q_D(XJQtPlot);
    CosyState& s = d->m_cosys[cosy];
    s.previousScalingY = s.scalingY;
    s.scalingY = mode;
    // Announced before applying: applying may switch straight back to the previous mode,
    // and listeners must end up with the mode that is in force.
    emit scalingModeChanged(mode, Axis_Y, cosy);
    if (apply) {
        d->applyScaling(cosy, Axis_Y);
        // Comes after scaling, since it works from the canvas that applyScaling has just set.
        d->updateEffectiveCanvas(cosy);
    }
}

void XJQtPlot::setCanvasToInitialWidth(CoordinateSystem cosy)
{
    Q_D(XJQtPlot);
    // The left edge stays and the right one moves. An initial width of zero or less leaves the
    // canvas alone.
    if (d->m_initialCanvasWidth > 0)
        d->m_cosys[cosy].canvas.setWidth(d->m_initialCanvasWidth);
}
