/*
 * Draws a horizontal bar for a value range, with a good band in the middle, a marker at the zero
 * point and an arrow at the current value. The setters pass each new value to the shared setter
 * macro, and paintEvent() works out the whole picture afresh from the stored fields. Values are
 * mapped to pixels by one linear scale, while the arrow's measures are fractions of the widget's
 * size. Numbers may be infinite or NaN, so shapes are tested for finite coordinates before they
 * are drawn.
 */
#include "Lumbrin/xjqttargetgraph.h"
#include "setters_p.h"
#include "textlayout_p.h"
#include "xjqttargetgraph_p.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using lumbrin::isFinite;
using lumbrin::store;
using lumbrin::storeFloat;

// Leaves out a section whose edge came from an infinite or NaN limit, while the other sections are
// still painted.
void fill(QPainter& p, const QRectF& r, const QBrush& brush)
{
    if (isFinite(r))
        p.fillRect(r, brush);
}

// Both points have y = 0, so the color changes along x alone. Outside the two points QGradient's
// default spread continues the end colors.
QLinearGradient horizontal(double from, double to, const QColor& at0, const QColor& at1)
{
    QLinearGradient gradient(from, 0, to, 0);
    gradient.setColorAt(0, at0);
    gradient.setColorAt(1, at1);
    return gradient;
}

} // namespace

XJQtTargetGraphPrivate::XJQtTargetGraphPrivate(XJQtTargetGraph* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtTargetGraph::XJQtTargetGraph(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtTargetGraphPrivate(this))
{
    // The starting values go through the public setters, so they take the same path as later
    // changes. The range of -10 to 10 replaces the empty one of the private object, for which
    // paintEvent() stops after the frame.
    setColorBegin(QColor(255, 0, 0));
    setColorMid(QColor(0, 170, 0));
    setColorEnd(QColor(255, 0, 0));
    setMinValue(-10);
    setMaxValue(10);
    setMinGoodValue(-3);
    setMaxGoodValue(3);
    setCurrentValue(4);
    setZeroPointValue(0);
    drawGradient(false);
    drawZeroOrigin(true);
    setFontType(WIDGET);
    // These four are fractions of the widget: width for the arrow's width, height for the rest.
    // setArrowHeight() gives the y at which the shaft ends, measured from the widget's top, not
    // the shaft's length.
    setArrowYStartPosition(0.15);
    setArrowHeight(0.6);
    setArrowWidth(0.03);
    setArrowHeadLength(0.15);
    setPrecisionCurrentValue(2);
    setPrecisionZeroPointValue(2);
}

XJQtTargetGraph::~XJQtTargetGraph()
{
    delete d_ptr;
}

double XJQtTargetGraph::getMinValue() const
{
    // The setters do not compare a limit with its counterpart, so a caller cannot rely on the
    // minimum being below the maximum.
    return d_func()->minValue;
}
double XJQtTargetGraph::getMaxValue() const
{
    return d_func()->maxValue;
}
double XJQtTargetGraph::getMinGoodValue() const
{
    return d_func()->minGoodValue;
}
double XJQtTargetGraph::getMaxGoodValue() const
{
    return d_func()->maxGoodValue;
}
double XJQtTargetGraph::getZeroPointValue() const
{
    return d_func()->zeroPointValue;
}
double XJQtTargetGraph::getCurrentValue() const
{
    return d_func()->currentValue;
}
QColor XJQtTargetGraph::getColorBegin() const
{
    return d_func()->colorBegin;
}
QColor XJQtTargetGraph::getColorMid() const
{
    return d_func()->colorMid;
}
QColor XJQtTargetGraph::getColorEnd() const
{
    return d_func()->colorEnd;
}
bool XJQtTargetGraph::isGradientDrawn() const
{
    return d_func()->drawGradient;
}
bool XJQtTargetGraph::isZeroOriginDrawn() const
{
    return d_func()->drawZeroOrigin;
}
QString XJQtTargetGraph::getUnit() const
{
    return d_func()->unit;
}
XJQtTargetGraph::FONT_TYPE XJQtTargetGraph::getFontType() const
{
    return d_func()->fontType;
}
double XJQtTargetGraph::getArrowYStartPosition() const
{
    return d_func()->arrowYStartPosition;
}
double XJQtTargetGraph::getArrowHeight() const
{
    return d_func()->arrowHeight;
}
double XJQtTargetGraph::getArrowWidth() const
{
    return d_func()->arrowWidth;
}
double XJQtTargetGraph::getArrowHeadLength() const
{
    return d_func()->arrowHeadLength;
}
int XJQtTargetGraph::getPrecisionCurrentValue() const
{
    return d_func()->precisionCurrentValue;
}
int XJQtTargetGraph::getPrecisionZeroPointValue() const
{
    return d_func()->precisionZeroPointValue;
}

// The last argument is the statement that announces the change; fields without a change signal
// pass (void)0 there. The macro is undefined again after the setters.
#define LUMBRIN_SET(field, value, signal) LUMBRIN_SETTER(XJQtTargetGraph, store(d->field, value), signal)

void XJQtTargetGraph::setMinValue(double v)
{
    LUMBRIN_SET(minValue, v, emit minValueChanged(v));
}
void XJQtTargetGraph::setMaxValue(double v)
{
    LUMBRIN_SET(maxValue, v, emit maxValueChanged(v));
}
void XJQtTargetGraph::setMinGoodValue(double v)
{
    LUMBRIN_SET(minGoodValue, v, emit minGoodValueChanged(v));
}
void XJQtTargetGraph::setMaxGoodValue(double v)
{
    LUMBRIN_SET(maxGoodValue, v, emit maxGoodValueChanged(v));
}
void XJQtTargetGraph::setZeroPointValue(double v)
{
    LUMBRIN_SET(zeroPointValue, v, emit zeroPointValueChanged(v));
}
void XJQtTargetGraph::setCurrentValue(double v)
{
    LUMBRIN_SET(currentValue, v, emit currentValueChanged(v));
}
void XJQtTargetGraph::setColorBegin(QColor v)
{
    // The macro's signal argument is filled with a statement that does nothing, so a color change
    // is not announced.
    LUMBRIN_SET(colorBegin, v, (void)0);
}
void XJQtTargetGraph::setColorEnd(QColor v)
{
    LUMBRIN_SET(colorEnd, v, (void)0);
}
void XJQtTargetGraph::setColorMid(QColor v)
{
    LUMBRIN_SET(colorMid, v, (void)0);
}
void XJQtTargetGraph::drawGradient(bool v)
{
    LUMBRIN_SET(drawGradient, v, (void)0);
}
void XJQtTargetGraph::drawZeroOrigin(bool v)
{
    LUMBRIN_SET(drawZeroOrigin, v, (void)0);
}
void XJQtTargetGraph::setUnit(QString v)
{
    LUMBRIN_SET(unit, v, (void)0);
}
void XJQtTargetGraph::setPrecisionZeroPointValue(int v)
{
    LUMBRIN_SET(precisionZeroPointValue, v, (void)0);
}
void XJQtTargetGraph::setPrecisionCurrentValue(int v)
{
    LUMBRIN_SET(precisionCurrentValue, v, (void)0);
}
void XJQtTargetGraph::setFontType(FONT_TYPE v)
{
    LUMBRIN_SET(fontType, v, (void)0);
}
void XJQtTargetGraph::setArrowYStartPosition(double v)
{
    LUMBRIN_SET(arrowYStartPosition, v, (void)0);
}
void XJQtTargetGraph::setArrowHeight(double v)
{
    LUMBRIN_SET(arrowHeight, v, (void)0);
}
void XJQtTargetGraph::setArrowWidth(double v)
{
    LUMBRIN_SET(arrowWidth, v, (void)0);
}
void XJQtTargetGraph::setArrowHeadLength(double v)
{
    LUMBRIN_SET(arrowHeadLength, v, (void)0);
}

#undef LUMBRIN_SET

void XJQtTargetGraph::paintEvent(QPaintEvent*)
{
    Q_D(XJQtTargetGraph);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Kept so that the arrow later uses the widget's own pen color.
    const QPen initialPen = p.pen();

    const int W = width();
    const int H = height();
    // The bar takes the middle half of the height and leaves one pixel on either side. A widget of
    // 200 by 100 gives left 1, top 25, width 198 and height 50; the examples below use this size
    // and the constructor's values.
    const QRect B(1, H / 4, W - 2, H / 2);

    // 4. The bar outline is the frame; drawn before anything can fail.
    p.drawRect(B);

    // Pixels per unit: 198 / 20 = 9.9. Equal limits divide by zero and give infinity, which the
    // next test catches. An infinite minimum would pass as a scale of 0, hence its own test; an
    // infinite maximum alone does pass and puts every finite value at the bar's left end.
    const double scale = B.width() / std::fabs(d->maxValue - d->minValue);
    if (!std::isfinite(scale) || !std::isfinite(d->minValue))
        return; // empty or undefined range: nothing can be placed on the bar
    // Maps a value to x without clamping: -3 lands at 70.3, 3 at 129.7 and 4 at 139.6. A value of
    // 12 lands at 218.8, beyond the widget's right edge, and is cut off there.
    auto x = [&](double v) { return B.left() + (v - d->minValue) * scale; };
    const double xa = x(d->minGoodValue);
    const double xb = x(d->maxGoodValue);
    const double xz = x(d->zeroPointValue);
    const double xc = x(d->currentValue);

    QRectF Z;
    if (d->drawGradient) {
        // The first color fades into the middle one up to the lower good limit. The extra pixel
        // overlaps the next section, so rounding leaves no gap between them.
        fill(p, QRectF(B.left(), B.top(), xa - B.left() + 1, B.height()),
             horizontal(B.left(), xa + 1, d->colorBegin, d->colorMid));
        // Both ends have the same color, so the good band is flat. It reaches one pixel past each
        // of its limits.
        fill(p, QRectF(xa - 1, B.top(), (xb - xa) + 2, B.height()),
             horizontal(xa - 1, xb - 1, d->colorMid, d->colorMid));
        // The width puts the right edge at B.width() + 1 = 199, which is the bar's edge because
        // the bar starts at x = 1. A different left margin needs a different width here.
        fill(p, QRectF(xb, B.top(), B.width() - xb + 1, B.height()),
             horizontal(xb - 1, B.right(), d->colorMid, d->colorEnd));
        // Two pixels wide and centered on the zero point; it stands out by a tenth of the bar's
        // height, here from 20 to 80.
        Z = QRectF(xz - 1, B.top() - B.height() / 10.0, 2, B.height() + B.height() * 2 / 10.0);
    } else {
        fill(p, QRectF(B.left(), B.top(), xa - B.left() + 1, B.height()), d->colorBegin);
        fill(p, QRectF(xb, B.top(), B.right() - xb, B.height()), d->colorEnd);
        // The good band stands out above and below the bar by a tenth of its height.
        const QRectF G(xa, B.top() - B.height() / 10.0, xb - xa, B.height() + B.height() * 2 / 10.0);
        if (isFinite(G)) {
            p.setPen(initialPen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(G);
            p.fillRect(G, d->colorMid);
        }
        // The good band already stands out by a tenth in this mode, from 20 to 80, so the marker
        // uses a fifth and runs from 15 to 85 to stay visible beyond it.
        Z = QRectF(xz - 1, B.top() - B.height() / 5.0, 2, B.height() + B.height() * 2 / 5.0);
    }

    // 7. Caption font; a point size of 0 would be refused with a warning.
    if (d->fontType == WIDGET && std::min(W, H) / 20 > 0) {
        // Integer division: 100 / 20 gives 5 points, and so does 119 / 20. With a shorter side
        // below 20 pixels the result is 0 and the inherited font stays.
        QFont font = p.font();
        font.setPointSizeF(std::min(W, H) / 20);
        p.setFont(font);
    }
    // Must follow the font change, since the captions are centered with these measurements.
    const QFontMetrics fm = p.fontMetrics();
    lumbrin::TextLayout captions(rect());

    // 8. Zero marker; its caption takes the current value's precision.
    if (d->drawZeroOrigin && isFinite(Z)) {
        p.fillRect(Z, Qt::black);
        const QString tz = QString::number(d->zeroPointValue, 'f', d->precisionCurrentValue) + d->unit;
        const int a = fm.horizontalAdvance(tz);
        const int t = fm.tightBoundingRect(tz).height();
        // Centers the caption under the marker, lower than its bottom by the height of the text's
        // own pixels plus 3.
        captions.addAt(p, Z.left() + Z.width() * 0.5 - a / 2, Z.bottom() + t + 3, tz);
    }

    // 9. Arrow pointing down at the current value.
    const double xl = xc - W * d->arrowWidth * 0.5;
    const double xr = xc + W * d->arrowWidth * 0.5;
    const double dw = xr - xl;
    // The shaft runs from y = 15 to y = 60 and the tip lies at 60 + 15 = 75, the lower edge of the
    // bar.
    const double y0 = H * d->arrowYStartPosition;
    const double y1 = H * d->arrowHeight;
    const QPointF tip(xl + dw * 0.5, y1 + H * d->arrowHeadLength);
    QPen arrowPen = initialPen;
    arrowPen.setWidthF(1.5);
    p.setPen(arrowPen);
    // The top edge, the two shaft sides, the two shoulders and the two slanted sides of the head.
    // Each shoulder adds half the shaft's width, so the head is twice as wide as the shaft: 133.6
    // to 145.6.
    const QLineF arrow[] = {
        QLineF(xl, y0, xr, y0),
        QLineF(xl, y0, xl, y1),
        QLineF(xr, y0, xr, y1),
        QLineF(xl - dw * 0.5, y1, xl, y1),
        QLineF(xr + dw * 0.5, y1, xr, y1),
        QLineF(QPointF(xl - dw * 0.5, y1), tip),
        QLineF(QPointF(xr + dw * 0.5, y1), tip),
    };
    // A NaN current value makes the coordinates non-finite; the arrow is then left out and the bar
    // stays.
    for (const QLineF& l : arrow)
        if (isFinite(l))
            p.drawLine(l);

    // 10. Current value caption; it takes the zero point's precision.
    const QString tc = QString::number(d->currentValue, 'f', d->precisionZeroPointValue) + d->unit;
    // Centered over the arrow, 3 pixels above its top edge.
    captions.addAt(p, xl + dw * 0.5 - fm.horizontalAdvance(tc) / 2, y0 - 3, tc);
    captions.draw(p);
}
