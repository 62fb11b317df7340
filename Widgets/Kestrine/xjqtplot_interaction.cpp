// Mouse, wheel and key interaction of the plot: pan, zoom, rubber band, selections, axis
// drags, and the hand-over of mouse events to editable channels through the overlay.
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "xjqtaxis.h"
#include "xjqtaxis_p.h"
#include "xjqtbasechannel.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Decides which direction of the canvas an axis controls: top and bottom edges stand for x, other
// positions count as y.
bool isHorizontal(const XJQtAxis* axis)
{
    return axis->position() == Qt::TopEdge || axis->position() == Qt::BottomEdge;
}

} // namespace

// ---------------------------------------------------------------------------
// XJQtPlotPrivate

double XJQtPlotPrivate::wheelFactor(const QWheelEvent* event)
{
    // The factor multiplies the visible range, so 0.85 zooms in and 1.15 zooms out. Just the sign
    // of the vertical delta counts, not its size, and a delta of 0 counts as zooming in. One step
    // in and one step out do not cancel: 0.85 * 1.15 = 0.9775.
    return event->angleDelta().y() >= 0 ? 0.85 : 1.15;
}

// The legend takes the full width at the bottom, so y alone decides. With a height of 400 and a
// legend of 30 pixels, positions with y above 370 belong to it.
bool XJQtPlotPrivate::inLegend(const QPointF& pos) const
{
    Q_Q(const XJQtPlot);
    return m_generateLegend && pos.y() > q->height() - m_legendHeight;
}

// Below the plot area the plot gives up its own cursor. The flag remembers the side the mouse was
// on last, so the cursor is touched when the edge is crossed and not on each move.
void XJQtPlotPrivate::updateCursorForY(double y)
{
    Q_Q(XJQtPlot);
    if (!m_cursorUnset && y > m_plotRect.bottom()) {
        m_cursorUnset = true;
        q->unsetCursor();
    } else if (m_cursorUnset && y <= m_plotRect.bottom()) {
        m_cursorUnset = false;
        // value() yields a default QCursor for an interaction without an entry, which is the
        // arrow.
        q->setCursor(m_customCursors.value(m_interaction));
    }
}

// Takes positions relative to the top left corner of the plot area, not of the widget, so callers
// subtract that corner first. The x part comes from one selection system and the y part from the
// other.
QTransform XJQtPlotPrivate::areaToDataTransform() const
{
    const CosyState& sx = m_cosys[m_selectionCosyX];
    const CosyState& sy = m_cosys[m_selectionCosyY];
    const QRectF cx = m_keepAspectRatio ? sx.effectiveCanvas : sx.canvas;
    const QRectF cy = m_keepAspectRatio ? sy.effectiveCanvas : sy.canvas;
    const double w = m_plotRect.width();
    const double h = m_plotRect.height();
    // The y scale is negative and starts at bottom(), because pixels grow downwards and data
    // upwards. In an area of 200 x 100 with x from 0 to 10 and y from 0 to 5, pixel (50, 25) gives
    // x = 50 * 10 / 200 = 2.5 and y = 5 - 25 * 5 / 100 = 3.75.
    return QTransform(cx.width() / w, 0, 0, 0, -cy.height() / h, 0, cx.left(), cy.bottom(), 1);
}

// dx and dy are pixels, previous position minus current one. A drag to the right is therefore
// negative and moves the canvas to lower values, which makes the drawing follow the mouse. Plot
// drags pass both directions, axis drags pass 0 for the other one, and a direction with 0 keeps
// its range and scaling mode.
void XJQtPlotPrivate::panCanvas(CoordinateSystem cosy, double dx, double dy)
{
    Q_Q(XJQtPlot);
    const double w = m_plotRect.width();
    const double h = m_plotRect.height();
    // Without an area there is no pixel to data ratio.
    if (!(w > 0))
        dx = 0;
    if (!(h > 0))
        dy = 0;
    // Leaves before the scaling mode is touched, so a move without effect does not switch an
    // automatic mode to Manual.
    if (dx == 0 && dy == 0)
        return;
    {
        // The reference points into the hash and ends with this block. The calls below may insert
        // into the hash, which would leave it dangling.
        CosyState& s = m_cosys[cosy];
        // With a kept aspect ratio the visible range is the corrected one. Starting from the
        // requested canvas would make the drawing jump at the first move.
        QRectF c = m_keepAspectRatio ? s.effectiveCanvas : s.canvas;
        const double sx = s.xInverted ? -1 : 1;
        // Pixel y and data y run against each other, so the normal sign is -1 and an inverted axis
        // turns it back to 1.
        const double sy = s.yInverted ? 1 : -1;
        // With an area 200 pixels wide and a canvas 10 wide, a move of 20 pixels to the right has
        // dx = -20 and shifts the canvas by 10 * -20 / 200 = -1. The test for 0 also keeps the
        // division away when the area has no width.
        const double ox = dx != 0 ? c.width() * dx / w * sx : 0;
        const double oy = dy != 0 ? c.height() * dy / h * sy : 0;
        c.translate(ox, oy);
        s.canvas = c;
    }
    if (dx != 0) {
        if (m_cosys[cosy].scalingX != XJQtPlot::Manual)
            q->setScalingX(XJQtPlot::Manual, cosy, true);
        applyScaling(cosy, XJQtPlot::Axis_X);
    }
    if (dy != 0) {
        if (m_cosys[cosy].scalingY != XJQtPlot::Manual)
            q->setScalingY(XJQtPlot::Manual, cosy, true);
        applyScaling(cosy, XJQtPlot::Axis_Y);
    }
    // Comes last, after both directions have settled, so the effective canvas is derived from the
    // final range.
    updateEffectiveCanvas(cosy);
}

// ax and ay say how far the lower edge moves, as a fraction of the old extent, and fx and fy scale
// the extent. Because these are fractions and not data values, callers can pass the same four
// numbers for several coordinate systems. A factor of 1 leaves the scaling mode of its direction
// alone.
void XJQtPlotPrivate::zoomCanvas(CoordinateSystem cosy, double ax, double ay, double fx, double fy)
{
    Q_Q(XJQtPlot);
    if (m_cosys[cosy].scalingX != XJQtPlot::Manual && fx != 1) {
        CosyState& s = m_cosys[cosy];
        // Stores the automatic mode that the zoom replaces before it is overwritten.
        s.previousScalingX = s.scalingX;
        s.scalingX = XJQtPlot::Manual;
        emit q->scalingModeChanged(XJQtPlot::Manual, XJQtPlot::Axis_X, cosy);
    }
    if (m_cosys[cosy].scalingY != XJQtPlot::Manual && fy != 1) {
        // Looked up again and not reused from the x part, since a slot connected to the signal
        // above may have changed the hash.
        CosyState& s = m_cosys[cosy];
        s.previousScalingY = s.scalingY;
        s.scalingY = XJQtPlot::Manual;
        emit q->scalingModeChanged(XJQtPlot::Manual, XJQtPlot::Axis_Y, cosy);
    }
    {
        CosyState& s = m_cosys[cosy];
        const QRectF c = m_keepAspectRatio ? s.effectiveCanvas : s.canvas;
        const double w = c.width();
        const double h = c.height();
        // A canvas without extent grows from a tenth of the data's extent.
        const double nw = (w == 0 && fx > 1) ? std::max(0.1, s.bounds.width() * 0.1) : w * fx;
        // If the data is 20 high, a canvas of height 0 becomes 2 high when zooming out. Without
        // this the product would stay 0 and no wheel step could open the range. Zooming in keeps
        // 0.
        const double nh = (h == 0 && fy > 1) ? std::max(0.1, s.bounds.height() * 0.1) : h * fy;
        // A range without width has no fraction to move by, so the new one is centred on the old
        // position: at 5 with a new width of 2 it runs from 4 to 6.
        const double nx = w != 0 ? c.left() + w * ax : c.left() - nw * 0.5;
        const double ny = h != 0 ? c.top() + h * ay : c.top() - nh * 0.5;
        const QRectF zoomed(nx, ny, nw, nh);
        if (m_keepAspectRatio) {
            s.effectiveCanvas = aspectCorrectedCanvas(zoomed, cosy);
            // Both canvases get the corrected rectangle, so the next step starts from what is
            // shown now and corrections do not add up.
            s.canvas = s.effectiveCanvas;
        } else {
            s.canvas = zoomed;
        }
    }
    if (fy != 1)
        applyScaling(cosy, XJQtPlot::Axis_Y);
    if (fx != 1)
        applyScaling(cosy, XJQtPlot::Axis_X);
    updateEffectiveCanvas(cosy);
}

// The band is clipped to the plot area, so a rectangle zoom cannot reach beyond the visible range.
// Its corners may come in any order, as the intersection returns a rectangle with positive
// extents.
void XJQtPlotPrivate::updateRubberBand(const QPoint& pos)
{
    m_dragCurrent = pos;
    QRectF band{QPointF(m_dragStart), QPointF(m_dragCurrent)};
    // A band without width or height would vanish in the intersection; it keeps one pixel
    // towards the inside of the area for that and gets its zero extent back afterwards.
    const bool zeroWidth = band.width() == 0;
    const bool zeroHeight = band.height() == 0;
    // In an area that starts at x = 50, a band without width at x = 50 becomes the strip 50 to 51,
    // and one at x = 120 becomes 119 to 120. A strip to the left at x = 50 would lie outside and
    // be lost.
    if (zeroWidth)
        band.setWidth(band.left() == m_plotRect.left() ? 1 : -1);
    if (zeroHeight)
        band.setHeight(band.top() == m_plotRect.top() ? 1 : -1);
    // Taken before the clipping: for a strip of width -1 the intersection starts one pixel further
    // left, and the corner puts it back on the mouse position.
    const QPointF corner = band.topLeft();
    band = band.intersected(m_plotRect);
    if (zeroWidth && !band.isEmpty()) {
        band.moveLeft(corner.x());
        band.setWidth(0);
    }
    if (zeroHeight && !band.isEmpty()) {
        band.moveTop(corner.y());
        band.setHeight(0);
    }
    m_selectionRect = band;
}

// The end follows the mouse inside the plot area. Outside it stops where the line from the start
// to the mouse leaves the area, so the direction is kept instead of clamping x and y separately.
void XJQtPlotPrivate::updateRubberLine(const QPoint& pos)
{
    if (m_plotRect.contains(pos)) {
        m_dragCurrent = pos;
    } else {
        const QRectF& a = m_plotRect;
        const QLineF towards(m_selectionLine.p1(), QPointF(pos));
        const QLineF edges[] = {QLineF(a.topLeft(), a.topRight()), QLineF(a.topRight(), a.bottomRight()),
                                QLineF(a.bottomRight(), a.bottomLeft()), QLineF(a.bottomLeft(), a.topLeft())};
        QVector<QPointF> hits;
        for (const QLineF& edge : edges) {
            QPointF hit;
            // BoundedIntersection means that the point lies on both segments. The unbounded kind
            // would also report points on the extensions of the edges.
            if (towards.intersects(edge, &hit) == QLineF::BoundedIntersection)
                hits.append(hit);
        }
        // Two hits occur when the line runs through a corner or starts outside the area and
        // crosses it. The one nearest to the mouse is the exit point.
        if (hits.size() >= 2) {
            const QPointF target(pos);
            std::stable_sort(hits.begin(), hits.end(), [&target](const QPointF& l, const QPointF& r) {
                return QLineF(target, l).length() < QLineF(target, r).length();
            });
        }
        // A line that misses the area has no hit and then ends at the mouse itself.
        m_dragCurrent = hits.isEmpty() ? pos : hits.first().toPoint();
    }
    m_selectionLine.setP2(QPointF(m_dragCurrent));
}

// Called from the event filter for mouse moves over watched children as well as the plot, hence
// the mapping to plot coordinates before the test against the plot area.
void XJQtPlotPrivate::tooltipOnMouseMove(QWidget* source, const QMouseEvent* event)
{
    Q_Q(XJQtPlot);
    if (!m_tooltip)
        return;
    const QPoint pos = source == q ? event->pos() : source->mapTo(q, event->pos());
    if (!m_plotRect.contains(pos)) {
        // Hidden once; further moves outside have nothing to hide.
        if (m_tooltipVisible || m_tooltip->isVisible())
            hideTooltip();
        return;
    }
    bool update = false;
    switch (m_tooltipMode) {
    // These modes do not open the tooltip on a move, but one that is already open has to follow
    // the mouse.
    case XJQtPlot::SHOW_NEVER:
    case XJQtPlot::SHOW_ON_CLICK:
        update = m_tooltipVisible;
        break;
    case XJQtPlot::SHOW_ALWAYS:
        update = true;
        break;
    case XJQtPlot::SHOW_WHILE_PRESSED:
        update = (event->buttons() & Qt::LeftButton) || m_tooltipVisible;
        break;
    }
    if (update)
        updateTooltip();
}

// Returns true for the presses, releases, moves and wheel steps it deals with, so the axis does
// not see them. Positions are mapped to the plot first, because the axis itself may move or resize
// while its range changes.
bool XJQtPlotPrivate::filterAxisEvent(XJQtAxis* axis, QEvent* event)
{
    Q_Q(XJQtPlot);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPos();
        // Brings the axis whose edit field lies under the mouse to the front, which need not be
        // the axis that got the event. This happens before the event is consumed below.
        for (XJQtAxis* a : m_axes) {
            if (XJQtAxisPrivate::get(a)->cursorAboveEditField(global)) {
                a->raise();
                break;
            }
        }
    }
    const CoordinateSystem cosy = axis->cosy();
    switch (type) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Keeps the moves coming to this axis when the mouse leaves it during the drag. The
        // release below must give the grab back, or other widgets would get no mouse events.
        axis->grabMouse();
        // Relative to the plot area here, while the handlers of the plot store widget coordinates
        // in the same field. That works because each drag sets it at its press and uses
        // differences alone.
        m_lastMousePos = QPointF(axis->mapTo(q, e->pos())) - m_plotRect.topLeft();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (isHorizontal(axis)) {
            // The flag is cleared before applyScaling, which otherwise would still see the axis as
            // being dragged.
            m_cosys[cosy].xAxisDragged = false;
            applyScaling(cosy, XJQtPlot::Axis_X);
        } else {
            m_cosys[cosy].yAxisDragged = false;
            applyScaling(cosy, XJQtPlot::Axis_Y);
        }
        // The return to the automatic mode may have moved the canvas; its parties must know.
        updateEffectiveCanvas(cosy);
        axis->releaseMouse();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // Consumed without a pan, so an axis does not react to hover moves or to drags in other
        // interactions.
        if (!(e->buttons() & Qt::LeftButton) || m_interaction != XJQtPlot::PanAndScan)
            return true;
        const QPointF localPos = QPointF(axis->mapTo(q, e->pos())) - m_plotRect.topLeft();
        const QPointF delta = m_lastMousePos - localPos;
        if (isHorizontal(axis)) {
            m_cosys[cosy].xAxisDragged = true;
            panCanvas(cosy, delta.x(), 0);
        } else {
            m_cosys[cosy].yAxisDragged = true;
            panCanvas(cosy, 0, delta.y());
        }
        m_lastMousePos = localPos;
        return true;
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<QWheelEvent*>(event);
        const double w = m_plotRect.width();
        const double h = m_plotRect.height();
        if (!m_mouseWheelZoom || !(w > 0) || !(h > 0))
            return true;
        const double f = wheelFactor(e);
        // With a kept aspect ratio both directions must shrink alike. Otherwise the correction
        // would undo the zoom or change the ratio.
        const double other = m_keepAspectRatio ? f : 1.0;
        // The offset computed from this keeps the value under the mouse in place. For x from 0 to
        // 10 in 200 pixels and the mouse at 50, the offset is 0.25 * 0.15 = 0.0375, the new range
        // starts at 0.375 and is 8.5 wide, and 0.375 + 0.25 * 8.5 is 2.5 as before. For y the
        // fraction is counted from the bottom, where the lower value is.
        const QPointF rel = QPointF(axis->mapTo(q, e->position().toPoint())) - m_plotRect.topLeft();
        if (isHorizontal(axis))
            zoomCanvas(cosy, rel.x() / w * (1 - f), 0, f, other);
        else
            zoomCanvas(cosy, 0, (1 - rel.y() / h) * (1 - f), other, f);
        return true;
    }
    default:
        return false;
    }
}

// Offers the event to the channels in turn until one accepts it. The result tells the event filter
// whether to swallow it. An event nobody takes goes on to the overlay.
bool XJQtPlotPrivate::dispatchOverlayMouseEvent(QMouseEvent* event)
{
    Q_Q(XJQtPlot);
    // Mouse events start out accepted. Without this reset the first channel would seem to take an
    // event that its handler did not touch.
    event->ignore();
    // Topmost first; a channel may leave the plot while it handles the event.
    const QList<XJQtBaseChannel*> channels = m_zOrderChannels;
    // The loop runs over a copy of the list and asks the live list before each call, so a channel
    // removed by an earlier handler is skipped and its pointer is not used.
    auto offer = [&](void (QWidget::*handler)(QMouseEvent*)) -> XJQtBaseChannel* {
        for (XJQtBaseChannel* c : channels) {
            if (!m_zOrderChannels.contains(c))
                continue;
            (c->*handler)(event);
            if (event->isAccepted())
                return c;
        }
        return nullptr;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The signals go out before the channels are asked, so they come whether or not a channel
        // takes the press.
        emit q->pointPressed(event->pos(), event->button());
        // The event position is relative to the overlay, while the plot area is in plot
        // coordinates. The global position connects the two.
        const QPoint inPlot = q->mapFromGlobal(event->globalPos());
        if (m_plotRect.contains(inPlot)) {
            const QPointF data = mapToData(inPlot);
            emit q->mouseClicked(data.x(), data.y(), event->button());
        }
        return offer(&XJQtBaseChannel::mousePressEvent) != nullptr;
    }
    case QEvent::MouseButtonRelease:
        return offer(&XJQtBaseChannel::mouseReleaseEvent) != nullptr;
    case QEvent::MouseMove: {
        XJQtBaseChannel* taker = offer(&XJQtBaseChannel::mouseMoveEvent);
        // The overlay receives the mouse, so its cursor is the one shown. It borrows that of the
        // channel that took the move and falls back to the inherited one otherwise.
        if (taker)
            m_overlay->setCursor(taker->cursor());
        else
            m_overlay->unsetCursor();
        return taker != nullptr;
    }
    default:
        // Double clicks end here: the filter passes them in, but they are not offered to the
        // channels.
        return false;
    }
}

// ---------------------------------------------------------------------------
// XJQtPlot

bool XJQtPlot::eventFilter(QObject* watched, QEvent* event)
{
    // Sorts the events of watched children: tooltip first, then the overlay, then the axes. The
    // tests at the top matter during destruction, when children still send events but the state
    // may be gone.
    XJQtPlotPrivate* d = d_ptr;
    if (!d || d->m_destroying || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    // Done before the branches below, since they can consume the move and the tooltip would then
    // stop following over channels and axes.
    if (type == QEvent::MouseMove)
        d->tooltipOnMouseMove(widget, static_cast<QMouseEvent*>(event));
    if (widget == d->m_overlay) {
        switch (type) {
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return d->dispatchOverlayMouseEvent(static_cast<QMouseEvent*>(event));
        case QEvent::MouseTrackingChange:
            return false;
        default:
            break;
        }
    }
    if (XJQtAxis* axis = d->findAxis(widget))
        return d->filterAxisEvent(axis, event);
    return false;
}

// Refreshes the tooltip between mouse moves, so its values can change while the mouse rests.
// Timers with other ids just reach the base class.
void XJQtPlot::timerEvent(QTimerEvent* event)
{
    Q_D(XJQtPlot);
    if (event->timerId() == d->m_tooltipTimerId && (d->m_tooltipMode == SHOW_ALWAYS || d->m_tooltipVisible))
        d->updateTooltip();
    QWidget::timerEvent(event);
}

// Starts a drag. For panning the pressed flag and the stored position are enough, while the band
// and line modes also set both drag points and make the selection visible.
void XJQtPlot::mousePressEvent(QMouseEvent* event)
{
    Q_D(XJQtPlot);
    d->m_lastMousePos = event->localPos();
    if (!(event->buttons() & Qt::LeftButton) || d->inLegend(event->localPos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    d->m_leftButtonPressed = true;
    if (d->m_tooltipMode == SHOW_ALWAYS || d->m_tooltipMode == SHOW_WHILE_PRESSED)
        d->updateTooltip();
    switch (d->m_interaction) {
    case RectangleZoom:
    case SelectRoi:
        d->m_dragStart = d->m_dragCurrent = event->pos();
        // A QRect from two equal points is one pixel wide and high. A click without a move thus
        // stays below the five pixels that a rectangle zoom needs.
        d->m_selectionRect = QRect(event->pos(), event->pos());
        d->m_selectionVisible = true;
        event->accept();
        update();
        break;
    case SelectLine:
        d->m_dragStart = d->m_dragCurrent = event->pos();
        d->m_selectionLine = QLineF(event->pos(), event->pos());
        d->m_selectionVisible = true;
        event->accept();
        update();
        break;
    default:
        break;
    }
}

// Continues the drag that the press began. Pans are incremental, from the last position to this
// one, while bands and lines are built anew from the fixed start point.
void XJQtPlot::mouseMoveEvent(QMouseEvent* event)
{
    Q_D(XJQtPlot);
    d->updateCursorForY(event->localPos().y());
    if (d->m_leftButtonPressed) {
        switch (d->m_interaction) {
        case PanAndScan: {
            d->m_panning = true;
            const QPointF delta = d->m_lastMousePos - event->localPos();
            // The pixel distance is the same for all systems in use, and panCanvas converts it
            // with the range of each.
            for (CoordinateSystem cosy : d->usedCoordinateSystems())
                d->panCanvas(cosy, delta.x(), delta.y());
            break;
        }
        case RectangleZoom:
        case SelectRoi:
            d->updateRubberBand(event->pos());
            update();
            break;
        case SelectLine:
            d->updateRubberLine(event->pos());
            update();
            break;
        default:
            break;
        }
    }
    // Stored after the pan has used the old value. Earlier, the distance would be 0.
    d->m_lastMousePos = event->localPos();
    // A drag belongs to the plot; hover moves may go on to the parent.
    if (d->m_leftButtonPressed)
        event->accept();
    else
        QWidget::mouseMoveEvent(event);
}

// Ends the drag: a zoom or selection takes effect here, then the drag state is reset for the next
// press.
void XJQtPlot::mouseReleaseEvent(QMouseEvent* event)
{
    Q_D(XJQtPlot);
    d->m_leftButtonPressed = false;
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (d->m_tooltipMode == SHOW_WHILE_PRESSED)
        d->hideTooltip();
    else if (d->m_tooltipMode == SHOW_ON_CLICK)
        d->updateTooltip();

    d->m_selectionRect = d->m_selectionRect.normalized();
    d->updateEffectiveCanvases();
    const QVector<CoordinateSystem> used = d->usedCoordinateSystems();
    const QRectF area = d->m_plotRect;
    switch (d->m_interaction) {
    case PanAndScan:
        // Cleared before the scaling is applied again, in the same way as the dragged flags of an
        // axis.
        d->m_panning = false;
        for (CoordinateSystem cosy : used) {
            d->applyScaling(cosy, Axis_X);
            d->applyScaling(cosy, Axis_Y);
        }
        // A return to the automatic mode moves the canvas once more.
        d->updateEffectiveCanvases();
        break;
    case RectangleZoom: {
        const QRectF band = d->m_selectionRect;
        // Smaller bands are taken for a click. The tests on the area keep the divisions below from
        // dividing by zero.
        if (band.width() >= 5 && band.height() >= 5 && area.width() > 0 && area.height() > 0) {
            for (CoordinateSystem cosy : used) {
                setScalingX(Manual, cosy, true);
                setScalingY(Manual, cosy, true);
                // An area of 200 x 100 at (50, 20) and a band from (100, 40) to (150, 90) give an
                // offset of 0.25 and a factor of 0.25 for x, and 0.3 and 0.5 for y. A canvas of x
                // 0 to 10 and y 0 to 5 becomes x 2.5 to 5 and y 1.5 to 4.
                d->zoomCanvas(cosy, (band.left() - area.left()) / area.width(),
                              1 - (band.bottom() - area.top()) / area.height(), band.width() / area.width(),
                              band.height() / area.height());
            }
        }
        update();
        break;
    }
    case SelectRoi:
    case SelectLine:
        // Only a band that was pressed in the area and not cancelled is a selection.
        if (!d->m_selectionCancelled && d->m_selectionVisible) {
            // Built after updateEffectiveCanvases above, so the selection is converted with the
            // current range. A line keeps its direction from start to end, while mapRect returns
            // positive extents although the y scale is negative.
            const QTransform toData = d->areaToDataTransform();
            if (d->m_interaction == SelectLine)
                emit selectionChanged(toData.map(d->m_selectionLine.translated(-area.topLeft())));
            else
                emit selectionChanged(toData.mapRect(d->m_selectionRect.translated(-area.topLeft())));
        }
        break;
    default:
        break;
    }
    d->m_selectionVisible = false;
    d->m_selectionCancelled = false;
    d->m_selectionRect = QRectF(0, 0, 0, 0);
    update();
    event->accept();
}

// Zooms around the mouse position in the directions chosen by the zoom axes. Events it cannot use
// go to the base class, which ignores them, so that a parent may scroll.
void XJQtPlot::wheelEvent(QWheelEvent* event)
{
    Q_D(XJQtPlot);
    const QPointF pos = event->position();
    const QRectF area = d->m_plotRect;
    if (!area.contains(pos) || !d->m_mouseWheelZoom || !(area.width() > 0) || !(area.height() > 0)) {
        QWidget::wheelEvent(event);
        return;
    }
    const double f = XJQtPlotPrivate::wheelFactor(event);
    // Factor 1 and offset 0 mean no change, so a direction that is not chosen keeps its range and
    // its scaling mode.
    double fx = 1, fy = 1;
    double ax = 0, ay = 0;
    const QPointF rel = pos - area.topLeft();
    if (d->m_zoomAxes & Axis_X) {
        fx = f;
        ax = (1 - f) * rel.x() / area.width();
    }
    if (d->m_zoomAxes & Axis_Y) {
        fy = f;
        ay = (1 - rel.y() / area.height()) * (1 - f);
    }
    for (CoordinateSystem cosy : d->usedCoordinateSystems())
        d->zoomCanvas(cosy, ax, ay, fx, fy);
    event->accept();
}

// Escape hides the band or line at once, and the release then emits no selection. The key still
// goes to the base class, so a dialog around the plot can react to it too.
void XJQtPlot::keyPressEvent(QKeyEvent* event)
{
    Q_D(XJQtPlot);
    if (event->key() == Qt::Key_Escape && !d->m_selectionCancelled
        && (d->m_interaction == SelectRoi || d->m_interaction == SelectLine)) {
        d->m_selectionVisible = false;
        d->m_selectionCancelled = true;
        update();
    }
    QWidget::keyPressEvent(event);
}

// The mouse can enter below the plot area without a move event yet, so the cursor is brought up to
// date here. An event that carries no position falls back to the global cursor.
void XJQtPlot::enterEvent(QEvent* event)
{
    Q_D(XJQtPlot);
    QPointF pos;
    if (auto* enter = dynamic_cast<QEnterEvent*>(event))
        pos = enter->localPos();
    else
        pos = mapFromGlobal(QCursor::pos());
    d->updateCursorForY(pos.y());
    QWidget::enterEvent(event);
}

void XJQtPlot::leaveEvent(QEvent* event)
{
    Q_D(XJQtPlot);
    // In SHOW_ON_CLICK the tooltip stays where the click put it until something else hides it.
    if (d->m_tooltipMode != SHOW_ON_CLICK)
        d->hideTooltip();
    d->m_forceRepaint = true;
    update();
    QWidget::leaveEvent(event);
}
