/*
 * Maps data points to widget pixels and back for a plot channel, keeps its display settings and
 * draws its point markers. Changes of canvas, axis inversion, logarithmic scale and widget
 * geometry all lead to updateTransform(), which rebuilds the one transform that mapping and
 * drawing share. Where a signal follows, it is emitted after the rebuild, so receivers already map
 * with the new values. Painting goes through paint(), from the channel's own paint event unless
 * updatesViaPlot is set.
 */
#include "xjqtbasechannel.h"
#include "xjqtbasechannel_p.h"
#include "xjqtplot_p.h"

#include <QPaintEvent>
#include <QPainter>

#include <climits>
#include <cmath>

namespace {

// Stays well below the largest double, so the distance between both limits, 2e300, is still
// finite.
constexpr double kSupportedRange = 1e300;

// Cuts towards zero, 3.9 to 3 and -3.9 to -3, and stops at the int limits, so 5e9 becomes INT_MAX.
// The comparisons are negated so that NaN fails the first one and ends there as 0; converting such
// values directly is undefined behaviour.
int truncToInt(double v)
{
    // A point far outside the widget must not overflow the conversion.
    if (!(v > double(INT_MIN)))
        return std::isnan(v) ? 0 : INT_MIN;
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    return int(v);
}

} // namespace

XJQtBaseChannelPrivate::XJQtBaseChannelPrivate(XJQtBaseChannel* q)
    : q_ptr(q)
{
    // Points start in the colour of the line; later changes of lineColor don't carry over.
    pointColor = lineColor;
}

XJQtBaseChannelPrivate::~XJQtBaseChannelPrivate() = default;

// Infinities become the limit with their sign. NaN passes unchanged, since both comparisons are
// false for it.
double XJQtBaseChannelPrivate::clipCoordinateValueToSupportedRange(double value)
{
    if (value < -kSupportedRange)
        return -kSupportedRange;
    if (value > kSupportedRange)
        return kSupportedRange;
    return value;
}

XJQtBaseChannel::XJQtBaseChannel(QWidget* parent)
    : QWidget(nullptr)
    , d_ptr(new XJQtBaseChannelPrivate(this))
{
    // Set only now, because joining a parent sends events, and their handlers may need d_ptr,
    // which doesn't exist yet while the QWidget base is built.
    setParent(parent);
}

// For derived channels with a private class of their own. The channel takes ownership and deletes
// dd in its destructor, so dd must come from new. No parent is set here.
XJQtBaseChannel::XJQtBaseChannel(XJQtBaseChannelPrivate& dd)
    : QWidget(nullptr)
    , d_ptr(&dd)
{
    // dd is created before this object, so its back pointer is filled in here.
    d_ptr->q_ptr = this;
}

XJQtBaseChannel::~XJQtBaseChannel()
{
    // The plot lays out again once it hears of the deletion; from here on its signals
    // would reach a channel whose own parts are gone.
    if (auto* plot = qobject_cast<XJQtPlot*>(parent())) {
        if (XJQtPlotPrivate* plotPrivate = XJQtPlotPrivate::get(plot))
            plotPrivate->stopSignalling(this);
    }
    delete d_ptr;
}

QString XJQtBaseChannel::name() const
{
    return d_func()->name;
}
void XJQtBaseChannel::setName(const QString& name)
{
    d_func()->name = name;
}
QRectF XJQtBaseChannel::canvas() const
{
    return d_func()->canvas;
}

// Compares the numbers exactly, because == on QRectF is approximate: near 1.7e12, a usual size for
// times in milliseconds, a scroll by 1 would count as no change.
void XJQtBaseChannel::setCanvas(const QRectF& canvas)
{
    Q_D(XJQtBaseChannel);
    if (canvas.left() == d->canvas.left() && canvas.width() == d->canvas.width() && canvas.top() == d->canvas.top()
        && canvas.height() == d->canvas.height())
        return;
    d->canvas = canvas;
    // Before the signal, so that receivers map with the new canvas.
    updateTransform();
    emit canvasChanged(canvas);
}

XJQtPlot::CoordinateSystem XJQtBaseChannel::cosy(XJQtPlot::PlotAxis axis) const
{
    return axis == XJQtPlot::Axis_X ? d_func()->cosyX : d_func()->cosyY;
}

XJQtPlot::CoordinateSystem XJQtBaseChannel::cosyX() const
{
    return d_func()->cosyX;
}
XJQtPlot::CoordinateSystem XJQtBaseChannel::cosyY() const
{
    return d_func()->cosyY;
}

// Changes only which axis the channel listens to. The canvas keeps its old X range until
// onCanvasChanged() comes for the new coordinate system.
void XJQtBaseChannel::setCosyX(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtBaseChannel);
    if (d->cosyX == cosy)
        return;
    d->cosyX = cosy;
    emit cosyXChanged(cosy);
}

void XJQtBaseChannel::setCosyY(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtBaseChannel);
    if (d->cosyY == cosy)
        return;
    d->cosyY = cosy;
    emit cosyYChanged(cosy);
}

Qt::PenStyle XJQtBaseChannel::lineStyle() const
{
    return d_func()->lineStyle;
}
void XJQtBaseChannel::setLineStyle(Qt::PenStyle style)
{
    Q_D(XJQtBaseChannel);
    if (d->lineStyle == style)
        return;
    d->lineStyle = style;
    update();
}

XJQtBaseChannel::PointStyle XJQtBaseChannel::pointStyle() const
{
    return d_func()->pointStyle;
}
void XJQtBaseChannel::setPointStyle(PointStyle style)
{
    Q_D(XJQtBaseChannel);
    if (d->pointStyle == style)
        return;
    d->pointStyle = style;
    update();
}

int XJQtBaseChannel::lineWidth() const
{
    return d_func()->lineWidth;
}
void XJQtBaseChannel::setLineWidth(int width)
{
    Q_D(XJQtBaseChannel);
    if (d->lineWidth == width)
        return;
    d->lineWidth = width;
    update();
}

int XJQtBaseChannel::pointSize() const
{
    return d_func()->pointSize;
}
void XJQtBaseChannel::setPointSize(int size)
{
    d_func()->pointSize = size;
}

QColor XJQtBaseChannel::pointColor() const
{
    return d_func()->pointColor;
}
void XJQtBaseChannel::setPointColor(QColor color)
{
    Q_D(XJQtBaseChannel);
    if (d->pointColor == color)
        return;
    d->pointColor = color;
    update();
}

QColor XJQtBaseChannel::lineColor() const
{
    return d_func()->lineColor;
}
void XJQtBaseChannel::setLineColor(const QColor& color)
{
    Q_D(XJQtBaseChannel);
    if (d->lineColor == color)
        return;
    d->lineColor = color;
    update();
}

QColor XJQtBaseChannel::fillColor() const
{
    return d_func()->fillColor;
}
void XJQtBaseChannel::setFillColor(const QColor& color)
{
    Q_D(XJQtBaseChannel);
    if (d->fillColor == color)
        return;
    d->fillColor = color;
    update();
}

Qt::BrushStyle XJQtBaseChannel::fillStyle() const
{
    return d_func()->fillStyle;
}
void XJQtBaseChannel::setFillStyle(Qt::BrushStyle style)
{
    Q_D(XJQtBaseChannel);
    if (d->fillStyle == style)
        return;
    d->fillStyle = style;
    update();
}

bool XJQtBaseChannel::antialiasing() const
{
    return d_func()->antialiasing;
}
void XJQtBaseChannel::setAntialiasing(bool antialiasing)
{
    Q_D(XJQtBaseChannel);
    if (d->antialiasing == antialiasing)
        return;
    d->antialiasing = antialiasing;
    emit antialiasingChanged(antialiasing);
    update();
}

bool XJQtBaseChannel::useForScaling() const
{
    return d_func()->useForScaling;
}
void XJQtBaseChannel::setUseForScaling(bool use)
{
    d_func()->useForScaling = use;
    // Also when unchanged: the plot rescales with or without this channel.
    emit boundingRectChanged(boundingRect());
}

bool XJQtBaseChannel::showInLegend() const
{
    return d_func()->showInLegend;
}
void XJQtBaseChannel::setShowInLegend(bool show)
{
    Q_D(XJQtBaseChannel);
    if (d->showInLegend == show)
        return;
    d->showInLegend = show;
    emit showInLegendChanged(show);
}

bool XJQtBaseChannel::isSelectedForDisplay() const
{
    return d_func()->selectedForDisplay;
}

// Records what was asked for, which isVisible() can't tell: that is also false while a parent is
// hidden. The flag is set before the signals, so receivers read the new state.
void XJQtBaseChannel::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    d_func()->selectedForDisplay = visible;
    emit visibilityChanged(visible);
    emit boundingRectChanged(boundingRect());
}

QPoint XJQtBaseChannel::mapToPixel(const QPointF& data)
{
    const QPointF p = d_func()->mapToPixelF(data);
    return QPoint(truncToInt(p.x()), truncToInt(p.y()));
}

// Reverses mapToPixel() up to the cut to whole pixels. On a logarithmic axis the transform works
// on decimal logarithms, so a mapped value of 2 stands for 100.
QPointF XJQtBaseChannel::mapToData(const QPoint& pixel)
{
    Q_D(XJQtBaseChannel);
    const QPointF p = d->transform.inverted().map(QPointF(pixel));
    return QPointF(d->logX ? std::pow(10.0, p.x()) : p.x(), d->logY ? std::pow(10.0, p.y()) : p.y());
}

// A call carries the range of one coordinate system. If X and Y of the channel use different ones,
// each call fills in its half and the other half stays as it was; a call matching neither changes
// nothing.
void XJQtBaseChannel::onCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtBaseChannel);
    QRectF c = d->canvas;
    bool matched = false;
    if (cosy == d->cosyX) {
        c.setLeft(canvas.left());
        c.setRight(canvas.right());
        matched = true;
    }
    if (cosy == d->cosyY) {
        c.setTop(canvas.top());
        c.setBottom(canvas.bottom());
        matched = true;
    }
    if (matched)
        setCanvas(c);
}

void XJQtBaseChannel::onAxisInverted(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool inverted)
{
    Q_D(XJQtBaseChannel);
    if (axis == XJQtPlot::Axis_X && cosy == d->cosyX)
        d->axisXInverted = inverted;
    else if (axis == XJQtPlot::Axis_Y && cosy == d->cosyY)
        d->axisYInverted = inverted;
    updateTransform();
}

void XJQtBaseChannel::onAxisLogarithmic(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool logarithmic)
{
    Q_D(XJQtBaseChannel);
    // Channels that don't follow logarithmic axes stay linear whatever the axis does.
    if (!d->followsLogarithmicAxes)
        return;
    bool changed = false;
    if (axis == XJQtPlot::Axis_X && cosy == d->cosyX && d->logX != logarithmic) {
        d->logX = logarithmic;
        changed = true;
    } else if (axis == XJQtPlot::Axis_Y && cosy == d->cosyY && d->logY != logarithmic) {
        d->logY = logarithmic;
        changed = true;
    }
    if (changed) {
        updateTransform();
        emit dataChanged(d->cosyX, d->cosyY);
    }
}

bool XJQtBaseChannel::isLogarithmic(XJQtPlot::PlotAxis axis) const
{
    return axis == XJQtPlot::Axis_X ? d_func()->logX : d_func()->logY;
}

// Scales the canvas to the widget and flips Y, since pixels count downwards. With X from 0 to 10
// on 500 pixels, sx is 50 and 4 lands at 200. With Y from 0 to 5 on 100 pixels, sy is -20 and dy
// 100, so 0 lands at the bottom and 5 at pixel 0.
void XJQtBaseChannel::updateTransform()
{
    Q_D(XJQtBaseChannel);
    // On a logarithmic axis the transform maps decimal logarithms; a canvas reaching to or
    // below 0 there has no such mapping and keeps the last usable one.
    const QRectF& canvas = d->canvas;
    // With logX, a range from 1 to 1000 becomes 0 to 3, so on 600 pixels each decade takes 200.
    const double left = XJQtBaseChannelPrivate::toScale(canvas.left(), d->logX);
    const double right = XJQtBaseChannelPrivate::toScale(canvas.right(), d->logX);
    const double top = XJQtBaseChannelPrivate::toScale(canvas.top(), d->logY);
    const double bottom = XJQtBaseChannelPrivate::toScale(canvas.bottom(), d->logY);
    const QRectF c(QPointF(left, top), QPointF(right, bottom));
    // A canvas without width gives infinity or NaN here, which the check before the assignment
    // catches.
    double sx = width() / c.width();
    if (d->axisXInverted)
        sx = -sx;
    double sy = -height() / c.height();
    if (d->axisYInverted)
        sy = -sy;
    // The offset puts one canvas edge at pixel 0: left normally, right when inverted. For X from 0
    // to 10 on 500 pixels, inverted, sx is -50 and dx 500, so 10 lands at 0 and 0 at 500.
    const double dx = -((d->axisXInverted ? c.right() : c.left()) * sx);
    const double dy = -((d->axisYInverted ? c.top() : c.bottom()) * sy);
    // A canvas without extent has no finite scale: keep the last usable mapping.
    if (std::isfinite(sx) && std::isfinite(sy) && std::isfinite(dx) && std::isfinite(dy) && c.width() != 0
        && c.height() != 0)
        d->transform = QTransform(sx, 0, 0, 0, sy, 0, dx, dy, 1);
    update();
}

void XJQtBaseChannel::drawPoints(QPainter& painter, const QVector<QPointF>& points)
{
    Q_D(XJQtBaseChannel);
    if (d->pointStyle == PointStyle_None)
        return;
    painter.save();
    QPen pen = painter.pen();
    // The painter's pen may be dashed for the line, which would break up the strokes of a marker.
    pen.setStyle(Qt::SolidLine);
    pen.setColor(d->pointColor);
    painter.setPen(pen);
    painter.setBrush(QBrush(d->pointColor, Qt::SolidPattern));
    // Points are mapped one by one below, so a transform left on the painter would apply twice. It
    // also keeps the marker size in pixels at any zoom.
    painter.resetTransform();
    const int s = d->pointSize;
    if (d->pointStyle == PointStyle_Rectangle || d->pointStyle == PointStyle_Circle) {
        painter.save();
        // An outline would make the shape larger than pointSize.
        painter.setPen(Qt::NoPen);
        const bool circle = d->pointStyle == PointStyle_Circle;
        for (const QPointF& p : points) {
            // Tested in data coordinates, before any mapping is spent on the point.
            if (!d->canvas.contains(p))
                continue;
            const QPointF m = d->mapToPixelF(p);
            const QPoint c(truncToInt(m.x()), truncToInt(m.y()));
            QRect r(0, 0, s, s);
            // A size of 5 centred on 100 covers the pixels 98 to 102.
            r.moveCenter(c);
            if (circle)
                painter.drawEllipse(r);
            else
                painter.drawRect(r);
        }
        painter.restore();
    } else {
        const bool cross = d->pointStyle == PointStyle_Cross;
        for (const QPointF& p : points) {
            const QPointF m = d->mapToPixelF(p);
            const double x = m.x();
            const double y = m.y();
            if (cross) {
                // Here the size is the reach to each side, so 5 gives strokes 10 pixels long.
                painter.drawLine(QPointF(x - s, y), QPointF(x + s, y));
                painter.drawLine(QPointF(x, y - s), QPointF(x, y + s));
            } else {
                // Every remaining style is drawn as two diagonals.
                painter.drawLine(QPointF(x - s, y - s), QPointF(x + s, y + s));
                painter.drawLine(QPointF(x + s, y - s), QPointF(x - s, y + s));
            }
        }
    }
    painter.restore();
}

void XJQtBaseChannel::paintEvent(QPaintEvent*)
{
    // With updatesViaPlot the widget's own paint event draws nothing.
    if (d_func()->updatesViaPlot)
        return;
    QPainter painter(this);
    paint(painter);
}

// Width and height enter the scale, so a resize needs a new transform; a move leaves its numbers
// as they are. dataChanged goes out in both cases, after the transform is up to date.
void XJQtBaseChannel::onGeometryChanged()
{
    Q_D(XJQtBaseChannel);
    updateTransform();
    emit dataChanged(d->cosyX, d->cosyY);
}

void XJQtBaseChannel::moveEvent(QMoveEvent*)
{
    onGeometryChanged();
}
void XJQtBaseChannel::resizeEvent(QResizeEvent*)
{
    onGeometryChanged();
}
