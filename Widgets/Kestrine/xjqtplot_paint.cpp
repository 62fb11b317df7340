// What the plot draws itself: background, border, grid, legend, cached channel picture, tooltip.
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "xjqtaxis.h"
#include "xjqtbasechannel.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// The value at share f of the way from a to b, in decades on a logarithmic axis.
double valueAlong(double a, double b, double f, bool logarithmic)
{
    // Logarithms need both ends above zero, so any other range falls back to linear. Halfway
    // between 1 and 100 this gives 10, the linear form 50.5. A share outside 0 to 1 extrapolates.
    if (logarithmic && a > 0 && b > 0)
        return std::pow(10.0, std::log10(a) + f * (std::log10(b) - std::log10(a)));
    return a + f * (b - a);
}

// qFuzzyCompare is relative, so zero equals nothing but zero: an edge that leaves 0 by the
// smallest amount counts as moved.
bool fuzzyEqual(const QRectF& a, const QRectF& b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) && qFuzzyCompare(a.width(), b.width())
        && qFuzzyCompare(a.height(), b.height());
}

// QRectF's own comparison is fuzzy; a picture must match to the bit.
bool exactlyEqual(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QPen borderPen(const QColor& color, int width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width);
}

} // namespace

// The selection and the legend go straight onto the widget after paint, so they never enter the
// cached picture and can change without the channels being drawn again.
void XJQtPlot::paintEvent(QPaintEvent*)
{
    Q_D(XJQtPlot);
    QPainter painter(this);
    paint(&painter);
    if (d->m_selectionVisible) {
        painter.save();
        QPen pen = painter.pen();
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        if (d->m_interaction == SelectLine)
            painter.drawLine(d->m_selectionLine);
        else
            painter.drawRect(d->m_selectionRect);
        painter.restore();
    }
    if (d->m_generateLegend)
        d->paintLegend(painter);
}

// Works in two ways. Without m_controlChannelUpdatesViaPlot it draws background, border and grid
// directly and leaves the channels out. With it, the channels are drawn into m_image, which is
// refreshed only when the update restrictions allow and is copied to the painter on each call.
void XJQtPlot::paint(QPainter* painter)
{
    Q_D(XJQtPlot);
    if (!d->m_controlChannelUpdatesViaPlot) {
        painter->fillRect(d->m_plotRect, d->m_backgroundColor);
        const QPen previous = painter->pen();
        painter->setPen(borderPen(d->m_borderColor, d->m_borderWidth));
        painter->drawRect(d->m_plotRect);
        painter->setPen(previous);
        painter->save();
        d->drawGrid(*painter);
        painter->restore();
        return;
    }

    // Each system in use is compared with its state at the last rendering of the picture. One that
    // was not known then counts as changed in both respects; one whose canvas has no width or
    // height is passed over.
    bool boundsChanged = false;
    bool canvasChanged = false;
    for (CoordinateSystem cosy : d->usedCoordinateSystems()) {
        const CosyState s = d->m_cosys.value(cosy);
        if (s.canvas.width() == 0 || s.canvas.height() == 0)
            continue;
        auto painted = d->m_paintedCosys.constFind(cosy);
        if (painted == d->m_paintedCosys.constEnd()) {
            boundsChanged = canvasChanged = true;
            continue;
        }
        boundsChanged = boundsChanged || !fuzzyEqual(s.bounds, painted->bounds);
        canvasChanged = canvasChanged || !fuzzyEqual(s.canvas, painted->canvas);
    }
    const bool areaChanged = d->m_plotRect != d->m_lastPaintedPlotRect;
    if (areaChanged)
        d->m_lastPaintedPlotRect = d->m_plotRect;
    // With no restriction set, every paint redraws. Otherwise each flag admits one reason, while a
    // forced repaint, a changed plot area or a missing picture get through whatever the flags say.
    const PlotUpdateRestrictions r = d->m_plotUpdateRestrictions;
    const bool redraw = r == PlotUpdateRestrictions() || ((r & UpdateOnDataChange) && d->m_dataChanged)
        || ((r & UpdateOnBoundingRectChange) && boundsChanged) || ((r & UpdateOnCanvasChange) && canvasChanged)
        || ((r & UpdateOnMouseOver) && underMouse()) || d->m_forceRepaint || areaChanged || d->m_image.isNull();
    if (redraw) {
        // Cleared only when the picture is really redrawn: a data change that the restrictions
        // hold back stays noted until some later redraw takes it in.
        d->m_forceRepaint = false;
        d->m_dataChanged = false;
        // On an opaque background the picture is opaque: kept without alpha, it
        // is copied into the window rather than blended, to the same pixels.
        const QImage::Format format = d->m_opaquePicture && d->m_backgroundColor.alpha() == 255
            ? QImage::Format_RGB32
            : QImage::Format_ARGB32_Premultiplied;
        // The buffer is kept while area and format stay the same. At least 1 by 1 pixel is needed,
        // because a QImage without pixels is null and cannot be painted on.
        if (areaChanged || d->m_image.isNull() || d->m_image.format() != format)
            d->m_image =
                QImage(std::max(1, int(d->m_plotRect.width())), std::max(1, int(d->m_plotRect.height())), format);
        // fill replaces pixels instead of blending, so nothing of the previous picture shines
        // through a translucent background.
        d->m_image.fill(d->m_backgroundColor);
        QPainter p(&d->m_image);
        const QPen previous = p.pen();
        p.setPen(borderPen(d->m_borderColor, d->m_borderWidth));
        // The picture's origin is the top left corner of the plot area, so the border rectangle is
        // moved to 0, 0.
        p.drawRect(d->m_plotRect.translated(-d->m_plotRect.topLeft()));
        p.setPen(previous);
        // List order is stacking order: a later channel covers an earlier one. The painter they
        // get has its origin at the picture's corner, not the widget's.
        for (XJQtBaseChannel* c : d->m_channels) {
            if (!c->isHidden())
                c->paint(p);
        }
        p.save();
        // Grid positions are widget pixels. With the plot area starting at x 40, a line at 100
        // must land in column 60 of the picture.
        p.translate(-d->m_plotRect.topLeft());
        d->drawCachedGrid(p);
        p.restore();
        // Recorded only after a redraw, so small changes add up against what is really on show
        // instead of being lost between two skipped repaints.
        d->m_paintedCosys = d->m_cosys;
    }
    painter->drawImage(QPoint(int(d->m_plotRect.left()), int(d->m_plotRect.top())), d->m_image);
}

// Positions a + k * s strictly after a, ending once 2 or less remain to b, so neither end gets a
// line: 0, 100 and 25 give 25, 50 and 75. Multiplying by k avoids the rounding error of repeated
// adding.
QVector<double> XJQtPlotPrivate::gridSteps(double a, double b, double s)
{
    // A step of zero or less would never reach b, and the loop below would not end.
    if (s <= 0)
        s = 1;
    QVector<double> out;
    for (int k = 1;; ++k) {
        const double v = a + k * s;
        if (!(b - v > 2))
            break;
        out.append(v);
    }
    return out;
}

// Collects the positions in widget pixels, index 0 for the vertical lines along X and index 1 for
// the horizontal ones along Y. The lists of coordinate systems run parallel to the positions in
// the tick modes and stay empty in the step modes.
XJQtPlotPrivate::GridLines XJQtPlotPrivate::gridLines() const
{
    GridLines g;
    for (PlotAxis dir : {XJQtPlot::Axis_X, XJQtPlot::Axis_Y}) {
        const bool isX = dir == XJQtPlot::Axis_X;
        const XJQtPlot::GridMode mode = isX ? m_gridModeX : m_gridModeY;
        double lo = isX ? m_plotRect.left() : m_plotRect.top();
        double hi = isX ? m_plotRect.right() : m_plotRect.bottom();
        if (hi < lo)
            std::swap(lo, hi);
        const double spacing = isX ? m_gridSpacing.width() : m_gridSpacing.height();
        const double subSpacing = isX ? m_gridSubSpacing.width() : m_gridSubSpacing.height();

        QVector<double>& major = g.major[isX ? 0 : 1];
        QVector<double>& minor = g.minor[isX ? 0 : 1];
        QVector<CoordinateSystem>& majorCosys = g.majorCosys[isX ? 0 : 1];
        QVector<CoordinateSystem>& minorCosys = g.minorCosys[isX ? 0 : 1];
        switch (mode) {
        case XJQtPlot::TickGrid:
        case XJQtPlot::SubTickGrid:
        case XJQtPlot::TickPolarGrid:
        case XJQtPlot::SubTickPolarGrid: {
            const bool withSub = mode == XJQtPlot::SubTickGrid || mode == XJQtPlot::SubTickPolarGrid;
            for (XJQtAxis* axis : m_axes) {
                if (!axis->useForGrid())
                    continue;
                const bool vertical = axis->position() == Qt::LeftEdge || axis->position() == Qt::RightEdge;
                // An axis at the left or right edge has ticks along Y, one at the top or bottom
                // along X. The test drops the axes whose ticks belong to the other direction.
                if (vertical == isX)
                    continue;
                for (double v : axis->tickPositions()) {
                    major.append(v);
                    majorCosys.append(axis->cosy());
                }
                if (withSub) {
                    for (double v : axis->subTickPositions()) {
                        minor.append(v);
                        minorCosys.append(axis->cosy());
                    }
                }
            }
            break;
        }
        case XJQtPlot::PercentStepGrid: {
            // Spacings are shares of the plot's length here. A spacing of 0.25 on an area from 0
            // to 400 makes a step of 100 and lines at 100, 200 and 300.
            const double f = std::clamp(spacing, 0.0, 1.0);
            const double sf = std::clamp(subSpacing, 0.0, 1.0);
            major = gridSteps(lo, hi, f * (hi - lo));
            if (sf > 0) {
                // The sub spacing is a share of one major step. The low edge is put in front so
                // that the first interval is divided too: with majors at 100, 200 and 300 and a
                // share of 0.5, the minor lines are at 50, 150, 250 and 350.
                QVector<double> list;
                list.append(lo);
                list += major;
                // Without a major line the whole length counts as one step.
                const double step = list.size() >= 2 ? list[1] - list[0] : hi - lo;
                for (double v : list)
                    minor += gridSteps(v, v + step, sf * step);
            }
            break;
        }
        case XJQtPlot::PixelStepGrid:
            // Spacings are pixels here, with 1 as the smallest step for both kinds of line.
            major = gridSteps(lo, hi, std::max(spacing, 1.0));
            minor = gridSteps(lo, hi, subSpacing > 1 ? subSpacing : 1);
            break;
        case XJQtPlot::NoGrid:
            break;
        }
    }
    return g;
}

void XJQtPlotPrivate::drawGrid(QPainter& painter)
{
    drawGrid(painter, gridLines());
}

// Within a direction the minor lines come first, so that the darker major line stays on top where
// both share a position.
void XJQtPlotPrivate::drawGrid(QPainter& painter, const GridLines& g)
{
    for (int i = 0; i < 2; ++i) {
        const PlotAxis dir = i == 0 ? XJQtPlot::Axis_X : XJQtPlot::Axis_Y;
        QPen pen;
        pen.setStyle(m_gridStyle);
        pen.setColor(Qt::lightGray);
        painter.setPen(pen);
        drawGridLines(painter, dir, g.minor[i], g.minorCosys[i]);
        pen.setColor(Qt::darkGray);
        painter.setPen(pen);
        drawGridLines(painter, dir, g.major[i], g.majorCosys[i]);
    }
}

// Compares everything the picture depends on and leaves out what is derived from it, the image and
// its strips. Whatever new setting influences drawGrid must be added here and in drawCachedGrid,
// or an outdated picture stays in use.
bool XJQtPlotPrivate::GridPicture::matches(const GridPicture& o) const
{
    for (int i = 0; i < 2; ++i) {
        if (lines.major[i] != o.lines.major[i] || lines.minor[i] != o.lines.minor[i]
            || lines.majorCosys[i] != o.lines.majorCosys[i] || lines.minorCosys[i] != o.lines.minorCosys[i])
            return false;
    }
    if (canvases.size() != o.canvases.size())
        return false;
    // The sizes are equal at this point, so finding each key in the other map proves that both
    // hold the same systems.
    for (auto it = canvases.constBegin(); it != canvases.constEnd(); ++it) {
        auto other = o.canvases.constFind(it.key());
        if (other == o.canvases.constEnd() || !exactlyEqual(*it, *other))
            return false;
    }
    return size == o.size && transform == o.transform && exactlyEqual(area, o.area) && modeX == o.modeX
        && style == o.style && borderLines == o.borderLines;
}

void XJQtPlotPrivate::drawCachedGrid(QPainter& painter)
{
    // Stroking dotted lines dominates a repaint, yet the grid only moves with
    // the axes: keep its picture and composite it. Its pixels are opaque or
    // untouched only without antialiasing, so only then is that exact.
    const QPaintDevice* device = painter.device();
    const QTransform& t = painter.worldTransform();
    // The stored picture can only stand in for direct drawing when the painter adds nothing but a
    // whole-picture copy at full opacity. Clipping, scaling, rotation or a device pixel ratio
    // other than 1 therefore lead to direct drawing; a plain translation is fine, as it is part of
    // the comparison.
    if (!m_cacheGrid || !device || painter.testRenderHint(QPainter::Antialiasing) || painter.hasClipping()
        || painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || t.type() > QTransform::TxTranslate || device->devicePixelRatioF() != 1.0) {
        drawGrid(painter);
        return;
    }
    GridPicture want;
    want.lines = gridLines();
    want.size = QSize(device->width(), device->height());
    want.transform = t;
    want.area = m_plotRect;
    want.modeX = m_gridModeX;
    want.style = m_gridStyle;
    want.borderLines = m_drawBorderGridLines;
    const bool polar = m_gridModeX == XJQtPlot::TickPolarGrid || m_gridModeX == XJQtPlot::SubTickPolarGrid;
    // Only circles take their centre and radius from the canvas. Straight lines depend on their
    // positions alone, so leaving the canvases out lets their picture survive a canvas change that
    // moves no line.
    if (polar) {
        for (auto it = m_cosys.constBegin(); it != m_cosys.constEnd(); ++it)
            want.canvases.insert(it.key(), it->canvas);
    }
    bool empty = true;
    for (int i = 0; i < 2; ++i)
        empty = empty && want.lines.major[i].isEmpty() && want.lines.minor[i].isEmpty();
    // Nothing to draw: no device-sized image is allocated, and the stored picture is left as it
    // is.
    if (empty)
        return;
    if (m_gridPicture.image.isNull() || !m_gridPicture.matches(want)) {
        want.image = QImage(want.size, QImage::Format_ARGB32_Premultiplied);
        want.image.fill(Qt::transparent);
        QPainter p(&want.image);
        // With the caller's translation the picture matches the device pixel for pixel, so the
        // strips can later be copied to the very place they come from.
        p.setWorldTransform(t);
        drawGrid(p, want.lines);
        p.end();
        // Only the strips under the lines hold pixels: compositing just those spares
        // blending the whole, otherwise transparent, picture.
        const QRect whole = want.image.rect();
        // A circle can cross any part of the plot area, so there are no narrow strips to pick out.
        if (polar) {
            want.strips.append(whole);
        } else {
            const double top = std::floor(m_plotRect.top() + t.dy()) - 1;
            const double bottom = std::ceil(m_plotRect.bottom() + t.dy()) + 1;
            const double left = std::floor(m_plotRect.left() + t.dx()) - 1;
            const double right = std::ceil(m_plotRect.right() + t.dx()) + 1;
            for (int i = 0; i < 2; ++i) {
                for (const QVector<double>* lines : {&want.lines.minor[i], &want.lines.major[i]}) {
                    for (double v : *lines) {
                        // Three pixels hold a line together with its rounding: at 100.4 the strip
                        // starts at 99 and covers columns 99 to 101. The pen in drawGrid has the
                        // default width; a wider one would need wider strips.
                        const double at = std::floor(v + (i == 0 ? t.dx() : t.dy())) - 1;
                        const QRectF strip =
                            i == 0 ? QRectF(at, top, 3, bottom - top + 1) : QRectF(left, at, right - left + 1, 3);
                        // Lines beyond the device leave an empty intersection and are dropped.
                        // Strips may overlap where lines cross or coincide; drawing an opaque or
                        // untouched pixel twice changes nothing.
                        const QRect r = strip.toAlignedRect() & whole;
                        if (!r.isEmpty())
                            want.strips.append(r);
                    }
                }
            }
        }
        m_gridPicture = std::move(want);
    }
    painter.save();
    // The translation is already contained in the picture and its strips; keeping it on the
    // painter would apply it twice.
    painter.resetTransform();
    for (const QRect& r : qAsConst(m_gridPicture.strips))
        painter.drawImage(r.topLeft(), m_gridPicture.image, r);
    painter.restore();
}

// Draws one set of lines with the pen already set. A line closer than 3 pixels to the plot's edge
// is left out unless m_drawBorderGridLines is set: with the left edge at 40, one at 42 is dropped
// and one at 43 is drawn.
void XJQtPlotPrivate::drawGridLines(QPainter& painter, PlotAxis direction, const QVector<double>& positions,
                                    const QVector<CoordinateSystem>& systems)
{
    // The X mode alone decides for both directions whether positions become circles or straight
    // lines.
    const bool polar = m_gridModeX == XJQtPlot::TickPolarGrid || m_gridModeX == XJQtPlot::SubTickPolarGrid;
    const QRectF& a = m_plotRect;
    for (int i = 0; i < positions.size(); ++i) {
        const double v = positions.at(i);
        if (polar) {
            // A circle needs the canvas of its own coordinate system. Positions without one, as
            // the step modes deliver them, draw nothing in a polar grid.
            if (i < systems.size())
                drawPolarCircle(painter, direction, v, systems.at(i));
            continue;
        }
        if (direction == XJQtPlot::Axis_X) {
            if ((std::fabs(v - a.left()) >= 3 && std::fabs(v - a.right()) >= 3) || m_drawBorderGridLines)
                painter.drawLine(QPointF(v, a.top()), QPointF(v, a.bottom()));
        } else {
            if ((std::fabs(v - a.top()) >= 3 && std::fabs(v - a.bottom()) >= 3) || m_drawBorderGridLines)
                painter.drawLine(QPointF(a.left(), v), QPointF(a.right(), v));
        }
    }
}

// Draws the circle around the data origin that passes through pixel position v of one axis. The
// radii may differ in pixels, as X and Y can have different scales.
void XJQtPlotPrivate::drawPolarCircle(QPainter& painter, PlotAxis direction, double v, CoordinateSystem cosy)
{
    const QRectF c = m_cosys.value(cosy).canvas;
    const QRectF& a = m_plotRect;
    // Both sizes are divisors below.
    if (c.width() == 0 || c.height() == 0 || a.width() == 0 || a.height() == 0)
        return;
    painter.setClipRect(a.toRect());
    // Data units per pixel. A canvas from -10 to 10 on 400 pixels gives 0.05.
    const double sx = c.width() / a.width();
    const double sy = c.height() / a.height();
    double cx, cy, rx, ry;
    if (direction == XJQtPlot::Axis_X) {
        // With that canvas and a plot starting at 0, v = 300 is the value 5, the radius is 5 /
        // 0.05 = 100 pixels, and the centre is 300 - 100 = 200, the pixel of data zero. For a
        // negative value the centre lies on the other side of v.
        const double value = c.left() + c.width() * (v - a.left()) / a.width();
        rx = std::fabs(value / sx);
        ry = std::fabs(value / sy);
        cx = value > 0 ? v - rx : v + rx;
        cy = a.top() + c.bottom() / sy;
    } else {
        // Widget Y grows downwards and data Y upwards, so the distance is taken from the bottom of
        // the plot area, and a positive value has its centre below v.
        const double value = c.top() + c.height() * (a.bottom() - v) / a.height();
        rx = std::fabs(value / sx);
        ry = std::fabs(value / sy);
        cx = a.left() - c.left() / sx;
        cy = value > 0 ? v + ry : v - ry;
    }
    painter.drawEllipse(QPointF(cx, cy), rx, ry);
    // This turns clipping off altogether instead of bringing back an earlier clip; paint puts save
    // and restore around the grid for that.
    painter.setClipping(false);
}

// Room for a colour square of one font height, a gap of half / 2 and the text. With a font height
// of 16 and a text of 50 pixels that is 16 + 4 + 50 = 70. paintLegend places its parts by the same
// sums, so the two must change together.
int XJQtPlotPrivate::legendEntryWidth(const QString& name) const
{
    Q_Q(const XJQtPlot);
    if (name.isEmpty())
        return 0;
    const QFontMetrics fm(q->font());
    const int fontHeight = fm.height();
    const int half = roundHalfUp(fontHeight / 2.0);
    return roundHalfUp(fm.horizontalAdvance(name) + fontHeight + half / 2.0);
}

static QString legendName(const XJQtBaseChannel* c)
{
    return c->name().isEmpty() ? c->objectName() : c->name();
}

// Breaks the entries into lines and returns the width of each, with a gap of half a font height
// between entries. For 200 pixels, a gap of 8 and entries of 90, 90 and 60 the result is 188 and
// 60, since 188 + 8 + 60 no longer fits.
QVector<int> XJQtPlotPrivate::legendLineWidths() const
{
    Q_Q(const XJQtPlot);
    const QFontMetrics fm(q->font());
    const int half = roundHalfUp(fm.height() / 2.0);
    const int avail = roundHalfUp(m_plotRect.width());
    QVector<int> lines;
    int lineW = 0;
    for (int i = 0; i < m_channels.size(); ++i) {
        const XJQtBaseChannel* c = m_channels.at(i);
        // A channel without an entry takes part with width 0 instead of being skipped, because the
        // last channel in the list has to close the open line even when it is hidden.
        const int w = (!c->isHidden() && c->showInLegend()) ? legendEntryWidth(legendName(c)) : 0;
        const int sep = lineW > 0 ? half : 0;
        const bool last = i == m_channels.size() - 1;
        if (sep + w + lineW <= avail) {
            if (!last) {
                if (lineW > 0 && w > 0)
                    lineW += half;
                lineW += w;
            } else {
                int total = lineW + w;
                if (lineW > 0 && w > 0)
                    total += half;
                if (total > 0)
                    lines.append(total);
            }
        } else if (lineW == 0) {
            // An entry wider than the plot gets a line to itself, and the next one starts afresh.
            lines.append(w);
        } else if (!last) {
            lines.append(lineW);
            lineW = w;
        } else {
            lines.append(lineW);
            if (w > 0)
                lines.append(w);
        }
    }
    return lines;
}

void XJQtPlotPrivate::paintLegend(QPainter& painter)
{
    Q_Q(XJQtPlot);
    painter.save();
    const QFontMetrics fm(q->font());
    const int fontHeight = fm.height();
    const int half = roundHalfUp(fontHeight / 2.0);
    int bottomAxes = 0;
    for (XJQtAxis* axis : m_axes) {
        if (axis->position() == Qt::BottomEdge)
            bottomAxes += axis->height();
    }
    // The widths only decide where lines break and how they are aligned. The channel index runs on
    // from line to line, so each line continues where the one before stopped.
    const QVector<int> lines = legendLineWidths();
    int channel = 0;
    for (int k = 0; k < lines.size(); ++k) {
        const int lw = lines.at(k);
        double x = std::trunc(m_plotRect.left());
        if (m_legendAlignment & Qt::AlignRight)
            x = roundHalfUp(m_plotRect.right() - lw);
        else if (m_legendAlignment & Qt::AlignLeft)
            x = m_plotRect.left();
        else if (m_legendAlignment & (Qt::AlignHCenter | Qt::AlignVCenter))
            x = roundHalfUp(m_plotRect.center().x() - lw / 2.0);
        // Text baseline. With the plot's bottom at 300, 30 pixels of bottom axes, a font height of
        // 16 and half = 8, the lines sit at 346 and 370.
        const int y = roundHalfUp(m_plotRect.bottom() + bottomAxes + (k + 1) * (fontHeight + half) - half);
        int used = 0;
        for (; channel < m_channels.size(); ++channel) {
            const XJQtBaseChannel* c = m_channels.at(channel);
            const QString name = legendName(c);
            if (c->isHidden() || !c->showInLegend() || name.isEmpty())
                continue;
            const int w = legendEntryWidth(name);
            // The sum includes the gaps, as the line width does. Asking for used > 0 lets the
            // first entry through in any case, so each line makes progress.
            if (used + w > lw && used > 0)
                break;
            used += w + half;
            // The square starts three quarters of the font height above the baseline, so it covers
            // the letters and part of their descent.
            painter.fillRect(QRectF(x, y - int(0.75 * fontHeight), fontHeight, fontHeight), c->lineColor());
            const double tx = x + roundHalfUp(half / 2.0) + fontHeight;
            painter.drawText(QPointF(tx, y), name);
            x = tx + fm.horizontalAdvance(name) + half;
        }
    }
    painter.restore();
}

// X and Y may belong to different coordinate systems. The Y range runs from bottom to top because
// the rectangle's top holds the smallest value: with 0 to 10 on 200 pixels, a point 50 pixels down
// is 7.5.
QPointF XJQtPlotPrivate::mapToData(const QPointF& widgetPos) const
{
    const CosyState sx = m_cosys.value(m_selectionCosyX);
    const CosyState sy = m_cosys.value(m_selectionCosyY);
    const QRectF cx = m_keepAspectRatio ? sx.effectiveCanvas : sx.canvas;
    const QRectF cy = m_keepAspectRatio ? sy.effectiveCanvas : sy.canvas;
    const QPointF rel = widgetPos - m_plotRect.topLeft();
    return QPointF(valueAlong(cx.left(), cx.right(), rel.x() / m_plotRect.width(),
                              isLogarithmic(m_selectionCosyX, XJQtPlot::Axis_X)),
                   valueAlong(cy.bottom(), cy.top(), rel.y() / m_plotRect.height(),
                              isLogarithmic(m_selectionCosyY, XJQtPlot::Axis_Y)));
}

void XJQtPlotPrivate::updateTooltip()
{
    Q_Q(XJQtPlot);
    const QPoint global = QCursor::pos();
    const QPointF p = q->mapFromGlobal(global);
    // Away from the plot area the tooltip is left as it was, not hidden. An empty rectangle
    // contains no point, so the divisions below never meet a zero size.
    if (!m_plotRect.contains(p) || !q->underMouse())
        return;
    const CosyState sx = m_cosys.value(m_selectionCosyX);
    const CosyState sy = m_cosys.value(m_selectionCosyY);
    const QRectF cx = m_keepAspectRatio ? sx.effectiveCanvas : sx.canvas;
    const QRectF cy = m_keepAspectRatio ? sy.effectiveCanvas : sy.canvas;
    const QPointF rel = p - m_plotRect.topLeft();
    const double fx = rel.x() / m_plotRect.width();
    const double fy = rel.y() / m_plotRect.height();
    const bool logX = isLogarithmic(m_selectionCosyX, XJQtPlot::Axis_X);
    const bool logY = isLogarithmic(m_selectionCosyY, XJQtPlot::Axis_Y);
    const double x =
        sx.xInverted ? valueAlong(cx.right(), cx.left(), fx, logX) : valueAlong(cx.left(), cx.right(), fx, logX);
    const double y =
        sy.yInverted ? valueAlong(cy.top(), cy.bottom(), fy, logY) : valueAlong(cy.bottom(), cy.top(), fy, logY);
    const QString text = m_hoverCallback
        ? m_hoverCallback(x, y)
        : QStringLiteral("[%1, %2]").arg(QString::number(x, 'g', 6), QString::number(y, 'g', 6));
    m_tooltip->move(global + m_cursorShift);
    m_tooltip->setText(text);
    // A callback can suppress the tooltip at a position by returning an empty text.
    m_tooltip->setVisible(!m_tooltip->text().isEmpty());
    // Started only when the tooltip first appears. Refreshing it with each data change would
    // otherwise keep putting off the moment it hides.
    if (m_tooltipMode == XJQtPlot::SHOW_ON_CLICK && !m_tooltipVisible)
        m_tooltipHideTimer.start();
    m_tooltipVisible = true;
}

void XJQtPlotPrivate::hideTooltip()
{
    Q_Q(XJQtPlot);
    // With the flag down, new bounds no longer refresh the tooltip, unless the mode is
    // SHOW_ALWAYS.
    m_tooltipVisible = false;
    emit q->tooltipHidden();
    if (m_tooltip)
        m_tooltip->hide();
    q->update();
}

QPointF XJQtPlot::getTooltipPosition()
{
    Q_D(XJQtPlot);
    const QPointF p = mapFromGlobal(QCursor::pos());
    if (d->m_plotRect.contains(p) && underMouse())
        return d->mapToData(p);
    // 0, 0 can also be a genuine data position; isToolTipShown makes the same test and tells the
    // two apart.
    return QPointF(0, 0);
}

// Answers whether the cursor is over the plot area, not whether the tooltip widget is on screen.
bool XJQtPlot::isToolTipShown()
{
    Q_D(XJQtPlot);
    return d->m_plotRect.contains(mapFromGlobal(QCursor::pos())) && underMouse();
}

// The reference belongs to the tooltip's label; a caller who needs the font for longer should copy
// it.
const QFont& XJQtPlot::getToolTipFont()
{
    return d_func()->m_tooltip->label()->font();
}

QSize XJQtPlot::getToolTipSize()
{
    return d_func()->m_tooltip->size();
}
