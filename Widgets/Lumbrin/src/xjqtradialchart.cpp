/*
 * Paints a ring gauge: a coloured bar from a start origin to the current value, with ticks,
 * labels, a title and a digital value. Setters only hand over properties, and all geometry is
 * worked out afresh in paintEvent. There the shown quadrants fix the diameter and origin, the
 * angles and value limits give the scale, and the parts are drawn from the bar up to the texts.
 * Chart angles run clockwise from the top, whereas Qt's arcs run counterclockwise from three
 * o'clock in sixteenths of a degree, hence the 90 minus angle and the factor 16. A scale that
 * cannot be computed leaves at most the ring outline.
 */
#include "Lumbrin/xjqtradialchart.h"
#include "setters_p.h"
#include "textlayout_p.h"
#include "xjqtradialchart_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using lumbrin::isFinite;
using lumbrin::store;
using lumbrin::storeFloat;

// Truncation to int that refuses what an int cannot hold (NaN, infinities, huge values).
bool truncToInt(double v, int& out)
{
    // Converting an out-of-range double to int is undefined behaviour, so the test comes before
    // the cast. Both limits themselves are refused as well, and out keeps its old content on
    // failure.
    if (!std::isfinite(v) || v >= double(INT_MAX) || v <= double(INT_MIN))
        return false;
    out = int(v);
    return true;
}

// A point size below 1 is refused by QFont with a warning; leave the font as it is then.
void setPointSize(QPainter& p, int size, bool bold)
{
    QFont font = p.font();
    if (size >= 1)
        font.setPointSize(size);
    // Passing false does not reset the weight: a painter font once made bold stays bold through
    // later size changes.
    if (bold)
        font.setWeight(75);
    p.setFont(font);
}

} // namespace

XJQtRadialChartPrivate::XJQtRadialChartPrivate(XJQtRadialChart* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtRadialChart::XJQtRadialChart(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtRadialChartPrivate(this))
{
    setTitle(QStringLiteral("XJQtRadialChart"));
    setGaugeColor(QColor(32, 117, 252, 255));
    setStartAngle(-90);
    setEndAngle(90);
    setMinValue(2);
    setMaxValue(10);
    setTickCount(10);
    setValue(9);
    // Equal to the minimum set above, so by default the bar grows from the beginning of the scale.
    setStartOrigin(2);
    setPrecisionCurrentValue(2);
    setPrecisionScala(2);
    showDigitValue(true);
    setShownQuadrants(3);
    setCurrentValueFontType(WIDGET);
    setTickFontType(WIDGET);
    limitValueRange(true);
    setUnit(QString());
}

XJQtRadialChart::~XJQtRadialChart()
{
    // The private object is created without a parent widget, so nothing else deletes it.
    delete d_ptr;
}

QString XJQtRadialChart::getTitle() const
{
    return d_func()->title;
}
double XJQtRadialChart::getValue() const
{
    return d_func()->value;
}
double XJQtRadialChart::getStartAngle() const
{
    return d_func()->startAngle;
}
double XJQtRadialChart::getEndAngle() const
{
    return d_func()->endAngle;
}
double XJQtRadialChart::getMinValue() const
{
    return d_func()->minValue;
}
double XJQtRadialChart::getMaxValue() const
{
    return d_func()->maxValue;
}
double XJQtRadialChart::getStartOrigin() const
{
    return d_func()->startOrigin;
}
int XJQtRadialChart::getTickCount() const
{
    return d_func()->tickCount;
}
QColor XJQtRadialChart::getGaugeColor() const
{
    return d_func()->gaugeColor;
}
QString XJQtRadialChart::getUnit() const
{
    return d_func()->unit;
}
int XJQtRadialChart::getPrecisionScala() const
{
    return d_func()->precisionScala;
}
int XJQtRadialChart::getPrecisionCurrentValue() const
{
    return d_func()->precisionCurrentValue;
}
bool XJQtRadialChart::isDigitValueShown() const
{
    return d_func()->showDigitValue;
}
bool XJQtRadialChart::isValueRangeLimited() const
{
    return d_func()->limitValueRange;
}
int XJQtRadialChart::getShownQuadrants() const
{
    return d_func()->shownQuadrants;
}
XJQtRadialChart::FONT_TYPE XJQtRadialChart::getTickFontType() const
{
    return d_func()->tickFontType;
}
XJQtRadialChart::FONT_TYPE XJQtRadialChart::getCurrentValueFontType() const
{
    return d_func()->currentValueFontType;
}

// Pairs a store call with the statement that announces the change. Properties without a signal
// pass (void)0 as an empty statement.
#define LUMBRIN_SET(storeCall, signal) LUMBRIN_SETTER(XJQtRadialChart, storeCall, signal)

void XJQtRadialChart::setTitle(QString v)
{
    LUMBRIN_SET(store(d->title, v), emit titleChanged(v));
}
void XJQtRadialChart::setGaugeColor(QColor v)
{
    LUMBRIN_SET(store(d->gaugeColor, v), emit gaugeColorChanged(v));
}
// Takes values outside the limits as they are; limitValueRange has its effect only while painting.
void XJQtRadialChart::setValue(double v)
{
    LUMBRIN_SET(storeFloat(d->value, v), emit valueChanged(v));
}
void XJQtRadialChart::setStartAngle(double v)
{
    LUMBRIN_SET(storeFloat(d->startAngle, v), emit startAngleChanged(v));
}
void XJQtRadialChart::setEndAngle(double v)
{
    LUMBRIN_SET(storeFloat(d->endAngle, v), emit endAngleChanged(v));
}
void XJQtRadialChart::setMinValue(double v)
{
    LUMBRIN_SET(storeFloat(d->minValue, v), emit minValueChanged(v));
}
void XJQtRadialChart::setMaxValue(double v)
{
    LUMBRIN_SET(storeFloat(d->maxValue, v), emit maxValueChanged(v));
}
void XJQtRadialChart::setTickCount(int v)
{
    LUMBRIN_SET(store(d->tickCount, v), emit tickCountChanged(v));
}
void XJQtRadialChart::setStartOrigin(double v)
{
    LUMBRIN_SET(storeFloat(d->startOrigin, v), emit startOriginChanged(v));
}
void XJQtRadialChart::setUnit(QString v)
{
    LUMBRIN_SET(store(d->unit, v), emit unitChanged(v));
}
void XJQtRadialChart::setPrecisionScala(int v)
{
    LUMBRIN_SET(store(d->precisionScala, v), emit precisionScalaChanged(v));
}
void XJQtRadialChart::setPrecisionCurrentValue(int v)
{
    LUMBRIN_SET(store(d->precisionCurrentValue, v), emit precisionCurrentValueChanged(v));
}
void XJQtRadialChart::showDigitValue(bool v)
{
    LUMBRIN_SET(store(d->showDigitValue, v), (void)0);
}
void XJQtRadialChart::setShownQuadrants(int v)
{
    LUMBRIN_SET(store(d->shownQuadrants, v), (void)0);
}
void XJQtRadialChart::limitValueRange(bool v)
{
    LUMBRIN_SET(store(d->limitValueRange, v), (void)0);
}
void XJQtRadialChart::setTickFontType(FONT_TYPE v)
{
    LUMBRIN_SET(store(d->tickFontType, v), (void)0);
}
void XJQtRadialChart::setCurrentValueFontType(FONT_TYPE v)
{
    LUMBRIN_SET(store(d->currentValueFontType, v), (void)0);
}

#undef LUMBRIN_SET

void XJQtRadialChart::paintEvent(QPaintEvent*)
{
    Q_D(XJQtRadialChart);
    const int W = width();
    const int H = height();
    // Sizes are based on nine tenths of the height, which leaves some room above the ring for the
    // title.
    const int Hh = int(H * 0.9);
    const int q = d->shownQuadrants;

    // 1. Layout: diameter and origin by the shown quadrants.
    int D = 0;
    QPointF origin;
    // The number is a sum of quadrant bits: 1 upper right, 2 upper left, 4 lower left, 8 lower
    // right. So 3 is the upper half and 9 the right half. It only places the ring and texts; which
    // part of the ring is drawn depends on the angles.
    switch (q) {
    case 3:
    case 12: {
        // A half ring is twice as wide as it is high, so half the width is compared with the
        // height. At 400 by 300, 200 is below 270, so D is 380 and the origin lies at (200, 265).
        const bool byWidth = W / 2 < Hh;
        D = byWidth ? int(W * 0.95) : int(2 * Hh * 0.95);
        if (q == 3)
            origin = byWidth ? QPointF(W / 2, H * 0.05 + (H / 2 + W / 4)) : QPointF(W / 2, H * 0.05 + (H / 2 + Hh / 2));
        else
            origin = byWidth ? QPointF(W / 2, H / 2 + W * 0.05 - D / 4) : QPointF(W / 2, H / 2 + Hh * 0.05 - D / 4);
        break;
    }
    case 6:
    case 9: {
        // Turned by a quarter, the half ring is twice as high as it is wide, so the comparison is
        // the other way round.
        const int b = Hh / 2 < W ? Hh : 2 * W;
        D = int(b * 0.95);
        origin = QPointF(q == 6 ? W / 2 + D / 4 : W / 2 - D / 4, H / 2 + H * 0.05);
        break;
    }
    case 1:
    case 2:
    case 4:
    case 8: {
        // One quadrant needs only a radius in each direction; the radius becomes three quarters of
        // the shorter side, and the origin moves a quarter of D away from the shown quadrant.
        D = int(2 * std::min(W, Hh) * 0.75);
        const int x = (q == 1 || q == 8) ? W / 2 - D / 4 : W / 2 + D / 4;
        const double y = (q == 1 || q == 2) ? Hh / 2 + D / 4 + D * 0.1 : Hh / 2 - D / 4 + D * 0.1;
        origin = QPointF(x, y);
        break;
    }
    default:
        D = int(std::min(W, Hh) * 0.95);
        origin = QPointF(W / 2, H / 2 + H * 0.05);
        break;
    }
    // A widget too small for a ring is left unpainted.
    if (D <= 0)
        return;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(origin);

    const float span = d->endAngle - d->startAngle;
    const bool fullCircle = span >= 360;

    // 2. Scale factor in degrees per value unit; undefined for an empty value range.
    const double k = double(span) / double(d->maxValue - d->minValue);
    const bool scaleDefined = std::isfinite(k) && d->maxValue != d->minValue;
    // Only this copy is clamped. With a maximum of 10, a value of 12 ends the bar at 10 while the
    // digits still read 12.
    double barEnd = d->value;
    if (d->limitValueRange) {
        if (barEnd >= d->maxValue)
            barEnd = d->maxValue;
        else if (barEnd <= d->minValue)
            barEnd = d->minValue;
    }

    // 3. Bar from the start origin to the value.
    int barStart = 0;
    int barSpan = 0;
    // For the defaults the start is 16 * 180 = 2880, nine o'clock, and the span for value 9 is -16
    // * 7 * 22.5 = -2520, or 157.5 degrees clockwise.
    if (scaleDefined
        && truncToInt(16.0 * (90.0 - double(d->startAngle) - double(d->startOrigin - d->minValue) * k), barStart)
        && truncToInt(-16.0 * (barEnd - double(d->startOrigin)) * k, barSpan)) {
        // A pen of D/4 centred on radius 0.375 D covers D/4 to D/2, the space between the two
        // outlines. The flat cap makes the bar end exactly at its angle.
        p.setPen(QPen(QBrush(d->gaugeColor), D * 0.25, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p.setBrush(d->gaugeColor);
        p.drawArc(QRect(int(-D * 0.375), int(-D * 0.375), int(D * 0.75), int(D * 0.75)), barStart, barSpan);
    }
    // Without this reset the outline shapes below would be filled with the gauge colour and cover
    // the bar.
    p.setBrush(Qt::NoBrush);

    // 4. Ring outline: the frame, drawn whatever the scale.
    const QPen outline(QBrush(QColor(0, 0, 0, 255)), D / 200.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(outline);
    const QRect outer(-(D / 2), -(D / 2), D, D);
    const QRect inner(-(D / 4), -(D / 4), D / 2, D / 2);
    int pieStart = 0;
    int pieSpan = 0;
    if (!fullCircle) {
        // Starts at the end angle and runs back counterclockwise: -90 to 90 gives start 0 and span
        // 2880.
        if (truncToInt((90 - double(d->endAngle)) * 16, pieStart) && truncToInt(double(span) * 16, pieSpan)) {
            p.drawPie(outer, pieStart, pieSpan);
            p.drawPie(inner, pieStart, pieSpan);
        }
    } else {
        p.drawEllipse(outer);
        p.drawEllipse(inner);
    }
    // Ticks, labels and texts are all skipped here, including the title and the digits.
    if (!scaleDefined || !std::isfinite(span) || !std::isfinite(d->startAngle))
        return;

    // 5. Tick marks; a partial ring leaves its two ends to the pie edges.
    const int first = fullCircle ? 0 : 1;
    p.save();
    // Marks are drawn along the negative x axis, which points to nine o'clock, or chart angle -90;
    // adding 90 turns that axis to the start angle.
    p.rotate(d->startAngle + 90);
    for (int i = first; i < d->tickCount; ++i) {
        // Rotations add up, and each comes before its line. Ten ticks over 180 degrees give nine
        // marks 18 degrees apart; on a full circle the last one falls on the start. A tick count
        // of 0 never enters the loop, so there is no division by zero.
        p.rotate(span / float(d->tickCount));
        p.drawLine(QLineF(D / 20 - D / 2, 0, -(D / 2), 0));
    }
    p.restore();

    // 6. Tick font; it stays on the painter for the rest of the paint.
    if (d->tickFontType == WIDGET)
        setPointSize(p, D / 50, false);

    // 7. Tick labels, upright, centred at radius D/2 - D/10. Title and value come first: the
    // labels take the room that is left, legible or not at all.
    lumbrin::TextLayout texts(rect());
    QVector<lumbrin::TextLayout::Item> tickLabels;
    for (int i = first; i < d->tickCount; ++i) {
        // Label i belongs to the mark i steps from the start: with the defaults, i = 5 reads 6.00.
        // The maximum gets no label, as on a full circle it would share the place of the minimum.
        const float v = d->minValue + (d->maxValue - d->minValue) * float(i) / float(d->tickCount);
        // The precision counts significant digits for 'G' but decimals for 'f': 123.456 with 4
        // becomes 123.5 on a full circle and 123.4560 otherwise.
        const QString label =
            fullCircle ? QString::number(v, 'G', d->precisionScala) : QString::number(v, 'f', d->precisionScala);
        p.save();
        p.rotate(d->startAngle + 90);
        p.rotate(span * float(i) / float(d->tickCount));
        p.translate(D / 10 - D / 2, 0);
        // Undoes both rotations after the move outwards, so the position stays on the ring while
        // the text is level again.
        p.rotate(-(d->startAngle + 90));
        p.rotate(-span / float(d->tickCount) * float(i));
        const QFontMetrics fm = p.fontMetrics();
        const int w = fm.horizontalAdvance(label);
        const int h = fm.height();
        // Laid out singly while the painter still has this label's transform; the items are
        // collected and joined to the shared layout after the title and value.
        lumbrin::TextLayout one(rect());
        one.add(p, label, QRectF(-w * 1.5 * 0.5, -(h / 2), w * 1.5, h), Qt::AlignCenter);
        tickLabels += one.items();
        p.restore();
    }

    // 8. Title and value font, measured before the smaller size of some layouts.
    const bool widgetFont = d->currentValueFontType == WIDGET;
    // For any other font type the tick font set above stays in use here.
    if (widgetFont)
        setPointSize(p, D / 20, true);
    const QFontMetrics fm = p.fontMetrics();
    const int tW = fm.horizontalAdvance(d->title);
    const int tH = fm.height();
    // Uses the stored value, not the clamped bar end, and adds the unit without a space.
    const QString valueText = QString::number(double(d->value), 'f', d->precisionCurrentValue) + d->unit;
    const int vW = fm.horizontalAdvance(valueText);
    const int vH = fm.height();
    p.setPen(QColor(0, 0, 0, 150));

    // 9. Text rectangles relative to the origin.
    QRectF titleRect;
    // The default places the value just above the origin, centred; the half and quarter layouts
    // below move it into their visible part.
    QRectF valueRect(-(vW / 2), -vH, vW, vH);
    bool smaller = true;
    switch (q) {
    case 3:
        titleRect = QRectF(-tW * 1.5 * 0.5, -(tH + D / 2), tW * 1.5, tH);
        smaller = false;
        break;
    case 12:
        titleRect = QRectF(-tW * 1.5 * 0.5, -tH, tW * 1.5, tH);
        valueRect = QRectF(-(vW / 2), 0, vW, vH);
        smaller = false;
        break;
    case 9:
        titleRect = QRectF(0, -(tH + D / 2), D / 2, tH);
        valueRect = QRectF(0, -(vH / 2), vW, vH);
        break;
    case 6:
        titleRect = QRectF(-(D / 2), -(tH + D / 2), D / 2, tH);
        valueRect = QRectF(-vW, -(vH / 2), vW, vH);
        break;
    case 1:
        titleRect = QRectF(0, -(tH + D / 2), D / 2, tH);
        valueRect = QRectF(vW / 4, -vH - vW / 4, vW, vH);
        break;
    case 2:
        titleRect = QRectF(-(D / 2), -(tH + D / 2), D / 2, tH);
        valueRect = QRectF(-vW, -vH - vW / 4, vW, vH);
        break;
    case 4:
        titleRect = QRectF(-(D / 2), -tH, D / 2, tH);
        valueRect = QRectF(-vW, vH / 4, vW, vH);
        break;
    case 8:
        titleRect = QRectF(0, -tH, D / 2, tH);
        valueRect = QRectF(vW / 4, vH / 4, vW, vH);
        break;
    default:
        titleRect = QRectF(-(D / 2), -(tH + D / 2), D, tH);
        smaller = false;
        if (widgetFont)
            setPointSize(p, D / 20, false);
        break;
    }
    // The rectangles keep the measurements of the larger font, so the smaller text has slack
    // inside them. The weight set before remains.
    if (smaller && widgetFont)
        setPointSize(p, D / 30, false);

    // 10. Title and value.
    texts.add(p, d->title, titleRect, Qt::AlignTop | Qt::AlignHCenter);
    // Hiding the digits leaves the title and the tick labels in place.
    if (d->showDigitValue)
        texts.add(p, valueText, valueRect, Qt::AlignBottom | Qt::AlignHCenter);
    // The order of entry matters: the tick labels have to follow the title and value to be the
    // ones that give way.
    texts.append(tickLabels);
    texts.draw(p);
}
