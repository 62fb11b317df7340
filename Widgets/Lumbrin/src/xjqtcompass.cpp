/*
 * Paints a full or partial dial with ticks, one or two needles and value labels. The setters store
 * into the private object, and paintEvent() builds the whole picture from it on each call.
 * Painting works from the dial's centre, turned so that the negative x axis points at the tick or
 * needle in hand; an angle of 0 is up and angles grow clockwise. Undefined angles, an undefined
 * value range or a tick count of zero end the painting at the point where they would be needed.
 * Labels are placed last, through TextLayout.
 */
#include "Lumbrin/xjqtcompass.h"
#include "setters_p.h"
#include "textlayout_p.h"
#include "xjqtcompass_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using lumbrin::isFinite;
using lumbrin::store;
using lumbrin::storeFloat;

} // namespace

// A QWidget without a parent, so the compass deletes it in its destructor.
XJQtCompassPrivate::XJQtCompassPrivate(XJQtCompass* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtCompass::XJQtCompass(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtCompassPrivate(this))
{
    // The starting dial is a half circle over the top: 360 units on 180 degrees, so half a degree
    // a unit.
    setStartAngle(-90);
    setEndAngle(90);
    setStartOrigin(0);
    setSouthNeedleLength(75);
    setNorthNeedleLength(100);
    setNeedleCount(TWO);
    setNeedlePosition(FREE);
    setColorUp(QColor(51, 153, 255));
    setColorDown(QColor(255, 102, 102));
    setMinValue(-180);
    setMaxValue(180);
    setTickCount(5);
    setTickBetweenCount(10);
    setNorthValue(45);
    setSouthValue(90);
    setStartOrigin(0);
    setDigitCount(3);
    setFontType(WIDGET);
}

XJQtCompass::~XJQtCompass()
{
    delete d_ptr;
}

QColor XJQtCompass::getColorUp() const
{
    return d_func()->colorUp;
}
QColor XJQtCompass::getColorDown() const
{
    return d_func()->colorDown;
}
QColor XJQtCompass::getBorderColor() const
{
    return d_func()->borderColor;
}
int XJQtCompass::getNorthNeedleLength() const
{
    return d_func()->northNeedleLength;
}
int XJQtCompass::getSouthNeedleLength() const
{
    return d_func()->southNeedleLength;
}
XJQtCompass::NEEDLE_COUNT XJQtCompass::getNeedleCount() const
{
    return d_func()->needleCount;
}
XJQtCompass::NEEDLE_POSITION XJQtCompass::getNeedlePosition() const
{
    return d_func()->needlePosition;
}
int XJQtCompass::getTickCount() const
{
    return d_func()->tickCount;
}
int XJQtCompass::getTickBetweenCount() const
{
    return d_func()->tickCountBetween;
}
double XJQtCompass::getMinValue() const
{
    return d_func()->minValue;
}
double XJQtCompass::getMaxValue() const
{
    return d_func()->maxValue;
}
double XJQtCompass::getStartOrigin() const
{
    return d_func()->startOrigin;
}
double XJQtCompass::getStartAngle() const
{
    return d_func()->startAngle;
}
double XJQtCompass::getEndAngle() const
{
    return d_func()->endAngle;
}
double XJQtCompass::getNorthValue() const
{
    return d_func()->northValue;
}
double XJQtCompass::getSouthValue() const
{
    return d_func()->southValue;
}
int XJQtCompass::getDigitCount() const
{
    return d_func()->digitCount;
}
XJQtCompass::FONT_TYPE XJQtCompass::getFontType() const
{
    return d_func()->fontType;
}

// Passes the class name on to the shared macro, so a setter gives just its store call and its
// signal. setFontType() has no signal and passes a void expression.
#define LUMBRIN_SET(storeCall, signal) LUMBRIN_SETTER(XJQtCompass, storeCall, signal)

void XJQtCompass::setColorUp(QColor v)
{
    LUMBRIN_SET(store(d->colorUp, v), emit colorUpChanged(v));
}
void XJQtCompass::setColorDown(QColor v)
{
    LUMBRIN_SET(store(d->colorDown, v), emit colorDownChanged(v));
}
void XJQtCompass::setBorderColor(QColor v)
{
    LUMBRIN_SET(store(d->borderColor, v), emit borderColorChanged(v));
}
void XJQtCompass::setNorthValue(double v)
{
    LUMBRIN_SET(storeFloat(d->northValue, v), emit northValueChanged(v));
}
void XJQtCompass::setSouthValue(double v)
{
    LUMBRIN_SET(storeFloat(d->southValue, v), emit southValueChanged(v));
}
void XJQtCompass::setMinValue(double v)
{
    LUMBRIN_SET(storeFloat(d->minValue, v), emit minValueChanged(v));
}
void XJQtCompass::setMaxValue(double v)
{
    LUMBRIN_SET(storeFloat(d->maxValue, v), emit maxValueChanged(v));
}
void XJQtCompass::setStartOrigin(double v)
{
    LUMBRIN_SET(storeFloat(d->startOrigin, v), emit startOriginChanged(v));
}
void XJQtCompass::setTickCount(int v)
{
    LUMBRIN_SET(store(d->tickCount, v), emit tickCountChanged(v));
}
void XJQtCompass::setTickBetweenCount(int v)
{
    LUMBRIN_SET(store(d->tickCountBetween, v), emit tickBetweenCountChanged(v));
}
void XJQtCompass::setNeedleCount(NEEDLE_COUNT v)
{
    LUMBRIN_SET(store(d->needleCount, v), emit needleCountChanged(v));
}
void XJQtCompass::setNeedlePosition(NEEDLE_POSITION v)
{
    LUMBRIN_SET(store(d->needlePosition, v), emit needlePositionChanged(v));
}
void XJQtCompass::setNorthNeedleLength(int v)
{
    LUMBRIN_SET(store(d->northNeedleLength, v), emit northNeedleLengthChanged(v));
}
void XJQtCompass::setSouthNeedleLength(int v)
{
    LUMBRIN_SET(store(d->southNeedleLength, v), emit southNeedleLengthChanged(v));
}
void XJQtCompass::setStartAngle(double v)
{
    LUMBRIN_SET(storeFloat(d->startAngle, v), emit startAngleChanged(v));
}
void XJQtCompass::setEndAngle(double v)
{
    LUMBRIN_SET(storeFloat(d->endAngle, v), emit endAngleChanged(v));
}
void XJQtCompass::setDigitCount(int v)
{
    LUMBRIN_SET(store(d->digitCount, v), emit digitCountChanged(v));
}
void XJQtCompass::setFontType(FONT_TYPE v)
{
    LUMBRIN_SET(store(d->fontType, v), (void)0);
}

#undef LUMBRIN_SET

void XJQtCompass::paintEvent(QPaintEvent*)
{
    Q_D(XJQtCompass);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);

    const int W = width();
    const int H = height();
    const int s = std::min(W, H);
    const float start = d->startAngle;
    const float end = d->endAngle;
    const float span = end - start;

    // 2. An arc over the top moves the centre down, one under the bottom moves it up.
    int cy = H / 2;
    if (start >= -90 && end <= 90)
        cy = H / 2 + s / 4;
    else if (start >= 90 && end <= 270)
        cy = H / 2 - s / 4;
    // At 200 by 200 the default arc has its centre at y = 150, which is 100 plus a quarter of 200.
    p.translate(W / 2, cy);
    const QPen border(d->borderColor);
    p.setPen(border);

    // Turning by an undefined angle would spoil the painter's transform, so nothing is drawn.
    if (!isFinite(start) || !isFinite(span))
        return;
    // Zero intervals leave tick and label steps undefined: no scale then.
    const bool hasScale = d->tickCount != 0;
    // An empty value range leaves needle angles and labels undefined: ticks only.
    const float degreesPerValue = span / (d->maxValue - d->minValue);
    // The floating-point division above may yield infinity or NaN; this test keeps such a result
    // out of the needles and labels.
    const bool hasValues = d->maxValue != d->minValue && isFinite(degreesPerValue) && isFinite(d->minValue);
    // Index of the last major tick. Five intervals on an arc have six ticks, 0 to 5; on a full
    // circle the last would fall on the first, so it is left out.
    const int n = span >= 360 ? d->tickCount - 1 : d->tickCount;

    // 4. Major and minor ticks.
    if (hasScale) {
        // Radii are negative because ticks lie on the negative x axis. With s = 200, ticks run
        // from -80 to -70 for major ones and to -76 for minor ones.
        const int r1 = s / 10 - s / 2;
        const int r2 = s / 20 + s / 10 - s / 2;
        const int r3 = s / 50 + s / 10 - s / 2;
        const float step = span / float(d->tickCount);
        p.save();
        p.rotate(start + 90);
        for (int i = 0; i <= n; ++i) {
            p.drawLine(QLineF(r1, 0, r2, 0));
            p.save();
            // No interval follows the closing tick of an arc, so it gets no minor ticks.
            if (i != d->tickCount) {
                // A count of 10 draws 9 ticks, 3.6 degrees apart for a step of 36. With 0 or 1 the
                // loop does not run, which also avoids a division by zero.
                for (int k = 1; k < d->tickCountBetween; ++k) {
                    p.rotate(step / float(d->tickCountBetween));
                    p.drawLine(QLineF(r1, 0, r3, 0));
                }
            }
            // Back to the major tick, so that the turns of the minor ones do not add to the next
            // step.
            p.restore();
            p.rotate(step);
        }
        p.restore();
    }
    if (!hasValues)
        return;

    // 5. Needles: triangles from the centre's cross line to the tip on the negative x axis.
    const int h = s / 30;
    const QPointF A(0, -h);
    const QPointF B(0, h);
    // The length is a percentage of half the side, less a tenth of the side. With s = 200, 100
    // gives -80, the outer end of the ticks, and 75 gives -55.
    auto tip = [&](int lengthPercent) { return QPointF(std::trunc(lengthPercent * 0.01 * -(s / 2) + s / 10), 0); };
    // Adding 90 turns an angle counted from the top into one counted from the negative x axis.
    // With the default dial, 45 gives 0.5 * (45 + 180) - 90 + 90 = 112.5, which is 22.5 degrees
    // right of the top.
    auto angle = [&](float v) { return degreesPerValue * (v - d->minValue) + start + 90; };
    auto needle = [&](const QColor& colour, float value, int lengthPercent) {
        const float a = angle(value);
        // A value without a finite angle skips just its own needle.
        if (!isFinite(a))
            return;
        p.setBrush(QBrush(colour, Qt::SolidPattern));
        p.save();
        p.rotate(a);
        const QPointF triangle[] = {A, B, tip(lengthPercent)};
        p.drawConvexPolygon(triangle, 3);
        p.restore();
    };
    if (d->needleCount == ONE) {
        needle(d->colorUp, d->northValue, d->northNeedleLength);
    } else if (d->needleCount == TWO && d->needlePosition == FREE) {
        needle(d->colorUp, d->northValue, d->northNeedleLength);
        needle(d->colorDown, d->southValue, d->southNeedleLength);
    } else if (d->needleCount == TWO && d->needlePosition == COMPASS) {
        // Both halves share the north angle; the south value and length play no part in this mode.
        const float a = angle(d->northValue);
        if (isFinite(a)) {
            p.save();
            p.rotate(a);
            p.setBrush(QBrush(d->colorUp, Qt::SolidPattern));
            const QPointF north[] = {A, B, tip(d->northNeedleLength)};
            p.drawConvexPolygon(north, 3);
            p.setBrush(QBrush(d->colorDown, Qt::SolidPattern));
            // The north tip mirrored onto the positive x axis: 80 for a length of 100 at s = 200.
            const QPointF south[] = {A, B, QPointF(std::trunc(d->northNeedleLength * 0.01 * (s / 2) - s / 10), 0)};
            p.drawConvexPolygon(south, 3);
            p.restore();
        }
    }
    p.setBrush(Qt::NoBrush);
    if (!hasScale)
        return;

    // 6. Label font; a point size of 0 would be refused with a warning.
    if (d->fontType == WIDGET && s / 30 > 0) {
        // With s = 200 this gives 6 points; below 30 pixels the painter's font stays as it is.
        QFont font = p.font();
        font.setPointSize(s / 30);
        p.setFont(font);
    }

    // 7. Labels, upright, centred s/2 - s/25 from the centre on each major tick.
    const QFontMetrics fm = p.fontMetrics();
    const float step = span / float(d->tickCount);
    // Inside the widget, clear of each other, legible or left out.
    lumbrin::TextLayout labels(rect());
    // Ends at n like the ticks, so a full circle does not put two labels on one spot.
    for (int j = 0; j <= n; ++j) {
        p.save();
        p.rotate(start + 90);
        p.rotate(span * float(j) / float(d->tickCount));
        // At s = 200 the label's centre lies 92 from the dial's centre, outside the ticks.
        p.translate(s / 25 - s / 2, 0);
        // The two turns are undone after the move, which leaves the origin out on the tick's ray
        // but the axes upright.
        p.rotate(step * float(-j));
        p.rotate(-(start + 90));
        // Five intervals from -180 to 180 give -180, -108, -36, 36, 108 and 180.
        const float value = d->minValue + (d->maxValue - d->minValue) * float(j) / float(d->tickCount);
        const QString label = QString::number(value, 'G', d->digitCount);
        const int w = fm.horizontalAdvance(label);
        const int fh = fm.height();
        // The rectangle is centred on the origin, so the label's middle falls on the ray. The
        // layout copies the transform in force here, which is why restore() may follow before
        // anything is drawn.
        labels.add(p, label, QRectF(-(w * 1.5 * 0.5), -(fh / 2), w * 1.5, fh), Qt::AlignCenter);
        p.restore();
    }
    // Labels are placed in tick order, so where two collide the one nearer the start angle stays.
    labels.draw(p);
}
