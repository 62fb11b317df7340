/*
 * Paints a plot with a straight line through two calibration points, the current point with its
 * guides, and shaded ranges with labels around them. The setters only store values in the shared
 * private object and trigger a repaint; paintEvent derives all geometry anew from those values. It
 * first maps axis units to pixels, then paints from the back forward: backgrounds, grid, ranges,
 * lines, markers. Texts are collected on the way and drawn last. The one value painting itself
 * changes is the flag telling whether the calibration region left the plot, and a change of it is
 * signalled through the event queue.
 */
#include "Lumbrin/xjqtlinearizationplot.h"
#include "setters_p.h"
#include "textlayout_p.h"
#include "xjqtlinearizationplot_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using lumbrin::isFinite;
using lumbrin::store;
using lumbrin::storeFloat;

// Limits a relative position to 0..1. The negated test also sends NaN to 0, which v <= 0 would let
// through.
double clampToUnit(double v)
{
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}

// Text metrics of one paint: advance and height of the tight bounding box.
struct Metrics
{
    QFontMetrics fm;
    int w(const QString& text) const { return fm.horizontalAdvance(text); }
    // The tight box covers just the drawn glyphs, so the height depends on the text itself, and
    // labels are placed by what is visible rather than by the font's line height.
    int h(const QString& text) const { return fm.tightBoundingRect(text).height(); }
};

// An axis end as a reader expects it: "-100", not "-1e+02", whatever the value decimals.
QString rangeEnd(double v, int decimals)
{
    // In 'g' format the second argument counts significant digits, not decimals. At least six are
    // kept, so 1234567 becomes 1.23457e+06 while -100 stays as it is.
    return QString::number(v, 'g', std::max(decimals, 6));
}

// Skips a line with a non-finite end, so callers may pass points that come from a division by
// zero.
void line(QPainter& p, const QPointF& a, const QPointF& b)
{
    if (isFinite(a) && isFinite(b))
        p.drawLine(QLineF(a, b));
}

// A QRectF with zero or negative width or height counts as empty and is not painted. Callers whose
// edges may be swapped therefore normalise the rectangle first.
void fill(QPainter& p, const QRectF& r, const QColor& c)
{
    if (isFinite(r) && !r.isEmpty())
        p.fillRect(r, c);
}

// Cuts both coordinates to whole pixels, toward zero: 322.7 becomes 322.
QPointF truncated(double x, double y)
{
    return QPointF(std::trunc(x), std::trunc(y));
}

} // namespace

// Gets no Qt parent, which leaves its deletion to the owner's destructor.
XJQtLinearizationPlotPrivate::XJQtLinearizationPlotPrivate(XJQtLinearizationPlot* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtLinearizationPlot::XJQtLinearizationPlot(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtLinearizationPlotPrivate(this))
{
    // The defaults go through the public setters, which need d_ptr, already set in the initialiser
    // list. No receiver can be connected yet, so signals emitted here reach nobody.
    setTickCount(5);
    setMinXAxis(-100);
    setMaxXAxis(100);
    setMinYAxis(2);
    setMaxYAxis(10);
    setUnitXAxis(QStringLiteral("mm"));
    setUnitYAxis(QStringLiteral("V"));
    setBackgroundAvailableColor(QColor(212, 212, 212, 255));
    setBackgroundColorBetween(QColor(212, 236, 212, 255));
    setBackgroundColorInOutColor(QColor(212, 236, 212, 125));
    setBackgroundColorOutside(QColor(252, 228, 228, 255));
    setLineColor(QColor(118, 121, 116, 255));
    setDotLineColor(QColor(118, 121, 116, 255));
    // Alpha 0 makes the valid range invisible by default; only the invalid ranges beside it are
    // tinted.
    setValidRangeColor(QColor(0, 170, 0, 0));
    setInvalidRangeColor(QColor(255, 169, 169, 100));
    setX1Label(QStringLiteral("-100%"));
    setX2Label(QStringLiteral("100%"));
    // Relative positions are fractions of the plot box: Y counts up from the bottom, X from the
    // left. These defaults leave a tenth of the height free above and below the data, and a fifth
    // of the width at each side.
    setMinYRelativePosition(0.1);
    setMaxYRelativePosition(0.9);
    setX1RelativePosition(0.2);
    setX2RelativePosition(0.8);
    setTextMarginFromPlot(0.02);
    setCurrentX(60);
    setCurrentY(5);
    setFontType(WIDGET);
    // Fractions of the plot width, not axis values: the valid range covers the middle fifth of the
    // plot, whatever the X axis ends are.
    setValidRangeStart(0.4);
    setValidRangeEnd(0.6);
    setX3RelativePosition(0.5);
    setX3Label(QStringLiteral("X0"));
    setX3Value(QString());
    setX3TextColor(QColor(255, 0, 0));
    setCurrentValueColor(QColor(129, 129, 129, 255));
    setCurrentValueDotlineColor(QColor(129, 129, 129, 255));
    setCurrentValueMarkerColor(QColor(93, 93, 93, 255));
    setCurrentMarkerWidth(2);
    setCurrentValueDecimalCount(2);
    setCalibrationLineWidth(1);
    setCalibrationLineColor(QColor(0, 0, 255));
    setShowXLabels(false);
    setShowMinMaxYLabels(true);
    // Calibration points are given in axis units, unlike the relative positions above.
    setCalibrationX1Value(20);
    setCalibrationX2Value(80);
    setCalibrationY1Value(3);
    setCalibrationY2Value(5);
    setCalibrationX1Label(QStringLiteral("X1"));
    setCalibrationX2Label(QStringLiteral("X2"));
    setLinearizationLineWidth(3);
    setShowCurrentCalibrationValue(false);
    setShowCurrentValue(false);
    setCurrentPercentage(0);
    setCurrentCalibrationUnit(QString());
    setCurrentValueUnit(QString());
}

XJQtLinearizationPlot::~XJQtLinearizationPlot()
{
    // Frees the settings object created in the constructor.
    delete d_ptr;
}

// ---- getters ----

int XJQtLinearizationPlot::getTickCount() const
{
    return d_func()->tickCount;
}
double XJQtLinearizationPlot::getMinXAxis() const
{
    return d_func()->minXAxis;
}
double XJQtLinearizationPlot::getMaxXAxis() const
{
    return d_func()->maxXAxis;
}
double XJQtLinearizationPlot::getMinYAxis() const
{
    return d_func()->minYAxis;
}
double XJQtLinearizationPlot::getMaxYAxis() const
{
    return d_func()->maxYAxis;
}
QString XJQtLinearizationPlot::getUnitXAxis() const
{
    return d_func()->unitXAxis;
}
QString XJQtLinearizationPlot::getUnitYAxis() const
{
    return d_func()->unitYAxis;
}
// Counterpart of setBackgroundColorOutside; paintEvent fills the whole plot box with this colour
// first.
QColor XJQtLinearizationPlot::getBackgroundOutSideColor() const
{
    return d_func()->backgroundColorOutOfRange;
}
// Counterpart of setBackgroundColorBetween; paintEvent uses it for the region spanned by the two
// calibration points.
QColor XJQtLinearizationPlot::getBackgroundBetweenColor() const
{
    return d_func()->backgroundColorInRange;
}
QColor XJQtLinearizationPlot::getBackgroundAvailableColor() const
{
    return d_func()->backgroundColorAvailable;
}
// Laid over those parts of the calibration region that lie in the plot but outside the data
// rectangle.
QColor XJQtLinearizationPlot::getBackgroundColorInOutColor() const
{
    return d_func()->backgroundColorInOutRange;
}
QColor XJQtLinearizationPlot::getLineColor() const
{
    return d_func()->lineColor;
}
QColor XJQtLinearizationPlot::getDotLineColor() const
{
    return d_func()->dotlineColor;
}
QColor XJQtLinearizationPlot::getValidRangeColor() const
{
    return d_func()->colorValidRange;
}
QColor XJQtLinearizationPlot::getInvalidRangeColor() const
{
    return d_func()->colorInvalidRange;
}
QColor XJQtLinearizationPlot::getX3TextColor() const
{
    return d_func()->x3TextColor;
}
QColor XJQtLinearizationPlot::getCurrentValueColor() const
{
    return d_func()->currentValueColor;
}
QColor XJQtLinearizationPlot::getCurrentValueMarkerColor() const
{
    return d_func()->currentValueMarkerColor;
}
QColor XJQtLinearizationPlot::getCurrentValueDotlineColor() const
{
    return d_func()->currentValueDotlineColor;
}
double XJQtLinearizationPlot::getMinYRelativePosition() const
{
    return d_func()->yMinRelativePosition;
}
double XJQtLinearizationPlot::getMaxYRelativePosition() const
{
    return d_func()->yMaxRelativePosition;
}
double XJQtLinearizationPlot::getX1RelativePosition() const
{
    return d_func()->x1RelativePosition;
}
double XJQtLinearizationPlot::getX2RelativePosition() const
{
    return d_func()->x2RelativePosition;
}
double XJQtLinearizationPlot::getX3RelativePosition() const
{
    return d_func()->x3RelativePosition;
}
QString XJQtLinearizationPlot::getX1Label() const
{
    return d_func()->x1Label;
}
QString XJQtLinearizationPlot::getX2Label() const
{
    return d_func()->x2Label;
}
QString XJQtLinearizationPlot::getX3Label() const
{
    return d_func()->x3Label;
}
QString XJQtLinearizationPlot::getX3Value() const
{
    return d_func()->x3Value;
}
QString XJQtLinearizationPlot::getCalibrationX1Label() const
{
    return d_func()->calibrationX1Label;
}
QString XJQtLinearizationPlot::getCalibrationX2Label() const
{
    return d_func()->calibrationX2Label;
}
double XJQtLinearizationPlot::getTextMarginFromPlot() const
{
    return d_func()->textMarginFromPlot;
}
double XJQtLinearizationPlot::getCurrentX() const
{
    return d_func()->currentX;
}
double XJQtLinearizationPlot::getCurrentY() const
{
    return d_func()->currentY;
}
double XJQtLinearizationPlot::getValidRangeStart() const
{
    return d_func()->validRangeStart;
}
double XJQtLinearizationPlot::getValidRangeEnd() const
{
    return d_func()->validRangeEnd;
}
double XJQtLinearizationPlot::getCurrentMarkerWidth() const
{
    return d_func()->currentMarkerWidth;
}
int XJQtLinearizationPlot::getCurrentValueDecimalCount() const
{
    return d_func()->currentValueDecimalCount;
}
double XJQtLinearizationPlot::getCalibrationLineWidth() const
{
    return d_func()->calibrationLineWidth;
}
double XJQtLinearizationPlot::getCalibrationX1Value() const
{
    return d_func()->calibrationX1Value;
}
double XJQtLinearizationPlot::getCalibrationX2Value() const
{
    return d_func()->calibrationX2Value;
}
double XJQtLinearizationPlot::getCalibrationY1Value() const
{
    return d_func()->calibrationY1Value;
}
double XJQtLinearizationPlot::getCalibrationY2Value() const
{
    return d_func()->calibrationY2Value;
}
QColor XJQtLinearizationPlot::getCalibrationLineColor() const
{
    return d_func()->calibrationLineColor;
}
double XJQtLinearizationPlot::getLinearizationLineWidth() const
{
    return d_func()->linearizationLineWidth;
}
bool XJQtLinearizationPlot::getShowXLabels() const
{
    return d_func()->showXLabels;
}
bool XJQtLinearizationPlot::getShowMinMaxYLabels() const
{
    return d_func()->showMinMaxYLabels;
}
double XJQtLinearizationPlot::getCurrentPercentage() const
{
    return d_func()->currentPercentage;
}
XJQtLinearizationPlot::FONT_TYPE XJQtLinearizationPlot::getFontType() const
{
    return d_func()->fontType;
}

// ---- setters: store, signal where there is one, repaint ----

#define LUMBRIN_SET(field, value, signal) LUMBRIN_SETTER(XJQtLinearizationPlot, store(d->field, value), signal)

// The count is the number of equal parts, not of lines: 5 gives four inner grid lines, and 1 or
// less gives none.
void XJQtLinearizationPlot::setTickCount(int v)
{
    LUMBRIN_SET(tickCount, v, emit tickCountChanged(v));
}
// Takes the value without comparing it with the other axis end. A minimum above the maximum
// reverses the axis, and equal ends are handled in paintEvent, so the two ends can be set in any
// order.
void XJQtLinearizationPlot::setMinXAxis(double v)
{
    LUMBRIN_SET(minXAxis, v, emit minXAxisChanged(v));
}
void XJQtLinearizationPlot::setMaxXAxis(double v)
{
    LUMBRIN_SET(maxXAxis, v, emit maxXAxisChanged(v));
}
void XJQtLinearizationPlot::setMinYAxis(double v)
{
    LUMBRIN_SET(minYAxis, v, emit minYAxisChanged(v));
}
void XJQtLinearizationPlot::setMaxYAxis(double v)
{
    LUMBRIN_SET(maxYAxis, v, emit maxYAxisChanged(v));
}
void XJQtLinearizationPlot::setUnitXAxis(QString v)
{
    LUMBRIN_SET(unitXAxis, v, emit unitXAxisChanged(v));
}
void XJQtLinearizationPlot::setUnitYAxis(QString v)
{
    LUMBRIN_SET(unitYAxis, v, emit unitYAxisChanged(v));
}
void XJQtLinearizationPlot::setBackgroundColorOutside(QColor v)
{
    LUMBRIN_SET(backgroundColorOutOfRange, v, emit backgroundColorOutsideChanged(v));
}
void XJQtLinearizationPlot::setBackgroundColorBetween(QColor v)
{
    LUMBRIN_SET(backgroundColorInRange, v, emit backgroundColorBetweenChanged(v));
}
void XJQtLinearizationPlot::setBackgroundAvailableColor(QColor v)
{
    LUMBRIN_SET(backgroundColorAvailable, v, emit backgroundAvailableColorChanged(v));
}
void XJQtLinearizationPlot::setBackgroundColorInOutColor(QColor v)
{
    LUMBRIN_SET(backgroundColorInOutRange, v, emit backgroundColorInOutChanged(v));
}
void XJQtLinearizationPlot::setValidRangeColor(QColor v)
{
    LUMBRIN_SET(colorValidRange, v, emit colorValidRangeChanged(v));
}
void XJQtLinearizationPlot::setInvalidRangeColor(QColor v)
{
    LUMBRIN_SET(colorInvalidRange, v, emit colorInvalidRangeChanged(v));
}
void XJQtLinearizationPlot::setLineColor(QColor v)
{
    LUMBRIN_SET(lineColor, v, emit lineColorChanged(v));
}
void XJQtLinearizationPlot::setDotLineColor(QColor v)
{
    LUMBRIN_SET(dotlineColor, v, emit dotlineColorChanged(v));
}
void XJQtLinearizationPlot::setX3TextColor(QColor v)
{
    LUMBRIN_SET(x3TextColor, v, emit colorX3TextChanged(v));
}
void XJQtLinearizationPlot::setCurrentValueColor(QColor v)
{
    // These properties have no change signal; (void)0 fills the macro's signal argument with a
    // statement that does nothing.
    LUMBRIN_SET(currentValueColor, v, (void)0);
}
void XJQtLinearizationPlot::setCurrentValueMarkerColor(QColor v)
{
    LUMBRIN_SET(currentValueMarkerColor, v, (void)0);
}
void XJQtLinearizationPlot::setCurrentValueDotlineColor(QColor v)
{
    LUMBRIN_SET(currentValueDotlineColor, v, (void)0);
}
void XJQtLinearizationPlot::setMinYRelativePosition(double v)
{
    LUMBRIN_SET(yMinRelativePosition, v, emit yMinRelativePositionChanged(v));
}
void XJQtLinearizationPlot::setMaxYRelativePosition(double v)
{
    LUMBRIN_SET(yMaxRelativePosition, v, emit yMaxRelativePositionChanged(v));
}
void XJQtLinearizationPlot::setX1RelativePosition(double v)
{
    LUMBRIN_SET(x1RelativePosition, v, emit x1RelativePositionChanged(v));
}
void XJQtLinearizationPlot::setX2RelativePosition(double v)
{
    LUMBRIN_SET(x2RelativePosition, v, emit x2RelativePositionChanged(v));
}
void XJQtLinearizationPlot::setX3RelativePosition(double v)
{
    LUMBRIN_SET(x3RelativePosition, v, emit x3RelativePositionChanged(v));
}
void XJQtLinearizationPlot::setX1Label(QString v)
{
    LUMBRIN_SET(x1Label, v, emit x1LabelChanged(v));
}
void XJQtLinearizationPlot::setX2Label(QString v)
{
    LUMBRIN_SET(x2Label, v, emit x2LabelChanged(v));
}
void XJQtLinearizationPlot::setX3Label(QString v)
{
    LUMBRIN_SET(x3Label, v, emit x3LabelChanged(v));
}
// Free text shown below the X3 label; it is not parsed and does not move the mark.
void XJQtLinearizationPlot::setX3Value(QString v)
{
    LUMBRIN_SET(x3Value, v, emit x3ValueChanged(v));
}
void XJQtLinearizationPlot::setCalibrationX1Label(QString v)
{
    LUMBRIN_SET(calibrationX1Label, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationX2Label(QString v)
{
    LUMBRIN_SET(calibrationX2Label, v, (void)0);
}
void XJQtLinearizationPlot::setTextMarginFromPlot(double v)
{
    LUMBRIN_SET(textMarginFromPlot, v, emit textMarginFromPlotChanged(v));
}
void XJQtLinearizationPlot::setCurrentX(double v)
{
    LUMBRIN_SET(currentX, v, emit currentXChanged(v));
}
void XJQtLinearizationPlot::setCurrentY(double v)
{
    LUMBRIN_SET(currentY, v, emit currentYChanged(v));
}
void XJQtLinearizationPlot::setValidRangeStart(double v)
{
    LUMBRIN_SET(validRangeStart, v, emit validRangeStartChanged(v));
}
void XJQtLinearizationPlot::setValidRangeEnd(double v)
{
    LUMBRIN_SET(validRangeEnd, v, emit validRangeEndChanged(v));
}
void XJQtLinearizationPlot::setCurrentMarkerWidth(double v)
{
    LUMBRIN_SET(currentMarkerWidth, v, (void)0);
}
// Gives the decimals of the current and calibration values. The axis ends use it only as a digit
// count, and only above six.
void XJQtLinearizationPlot::setCurrentValueDecimalCount(int v)
{
    LUMBRIN_SET(currentValueDecimalCount, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationLineWidth(double v)
{
    LUMBRIN_SET(calibrationLineWidth, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationX1Value(double v)
{
    LUMBRIN_SET(calibrationX1Value, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationX2Value(double v)
{
    LUMBRIN_SET(calibrationX2Value, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationY1Value(double v)
{
    LUMBRIN_SET(calibrationY1Value, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationY2Value(double v)
{
    LUMBRIN_SET(calibrationY2Value, v, (void)0);
}
void XJQtLinearizationPlot::setCalibrationLineColor(QColor v)
{
    LUMBRIN_SET(calibrationLineColor, v, (void)0);
}
void XJQtLinearizationPlot::setLinearizationLineWidth(double v)
{
    LUMBRIN_SET(linearizationLineWidth, v, (void)0);
}
void XJQtLinearizationPlot::setShowXLabels(bool v)
{
    LUMBRIN_SET(showXLabels, v, (void)0);
}
void XJQtLinearizationPlot::setShowMinMaxYLabels(bool v)
{
    LUMBRIN_SET(showMinMaxYLabels, v, (void)0);
}
void XJQtLinearizationPlot::setShowCurrentCalibrationValue(bool v)
{
    LUMBRIN_SET(showCurrentCalibrationValue, v, (void)0);
}
void XJQtLinearizationPlot::setCurrentCalibrationUnit(QString v)
{
    LUMBRIN_SET(currentCalibrationUnit, v, (void)0);
}
void XJQtLinearizationPlot::setShowCurrentValue(bool v)
{
    LUMBRIN_SET(showCurrentValue, v, (void)0);
}
void XJQtLinearizationPlot::setCurrentValueUnit(QString v)
{
    LUMBRIN_SET(currentValueUnit, v, (void)0);
}
// Shown as text only; it is not derived from currentX or from the calibration points.
void XJQtLinearizationPlot::setCurrentPercentage(double v)
{
    LUMBRIN_SET(currentPercentage, v, (void)0);
}
// With WIDGET the font size follows the widget size; with another type the painter's own font is
// kept.
void XJQtLinearizationPlot::setFontType(FONT_TYPE v)
{
    LUMBRIN_SET(fontType, v, (void)0);
}

#undef LUMBRIN_SET

// ---- painting ----

void XJQtLinearizationPlot::paintEvent(QPaintEvent*)
{
    // Not const, because step 8 updates referenceOutOfRange.
    Q_D(XJQtLinearizationPlot);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);

    const int W = width();
    const int H = height();
    const int S = std::min(W, H);
    // The plot takes 80% of the width with a tenth free on each side, and ends at 80% of the
    // height, which leaves room for the label rows below. A 500 x 500 widget gives a plot from x
    // 50 to 450 and y 20 to 400; the examples below use this size and the constructor's defaults.
    const int plotW = int(float(W) * 0.8f);
    const int plotH = int(float(H) * 0.8f);
    const QRectF P(double(float(W) * 0.1f), plotH * 0.05, plotW, plotH * 0.95);

    // 1. Pen and font. A point size of 0 would be refused with a warning.
    const QPen pen0 = p.pen();
    // Integer division: 500 px gives 16 points, and below 30 px the result is 0, so the font stays
    // unchanged.
    if (d->fontType == WIDGET && S / 30 > 0) {
        QFont font = p.font();
        font.setPointSizeF(S / 30);
        p.setFont(font);
    }
    // Must be taken after the font is set, or every text would be measured in the wrong size.
    const Metrics mt{p.fontMetrics()};
    // Collects the texts, so that fills and lines painted later cannot cover them.
    lumbrin::TextLayout texts(rect());

    // The margin is a fraction of the plot width: 0.02 of 400 is 8 px.
    const double m = P.width() * d->textMarginFromPlot;
    // The vertical band for the data. Relative positions count upward while widget coordinates
    // grow downward, hence 1 - max for the top: 20 + 380 * 0.1 = 58, and the bottom is at 362.
    const QRectF B(P.left(), P.top() + P.height() * (1 - d->yMaxRelativePosition), plotW,
                   P.height() * (d->yMaxRelativePosition - d->yMinRelativePosition));

    // The calibration Y values take part in the scale, so points beyond the axis range still fit
    // in the band.
    const double lo = std::min({d->minYAxis, d->maxYAxis, d->calibrationY1Value, d->calibrationY2Value});
    const double hi = std::max({d->minYAxis, d->maxYAxis, d->calibrationY1Value, d->calibrationY2Value});
    const double span = std::fabs(hi - lo);

    double dTop = 0;
    double dBottom = 0;
    if (d->maxYAxis > d->minYAxis) {
        // With axis 2..10 and calibration inside it, the data rectangle fills the band from 58 to
        // 362. A calibration Y of 12 widens the span to 10 and moves dTop down to 362 - 8 * 304 /
        // 10 = 118.8, which puts 12 at the band's top. The span cannot be zero in either branch,
        // since the axis ends differ.
        dTop = B.bottom() - (d->maxYAxis - lo) * B.height() / span;
        dBottom = B.bottom() - (d->minYAxis - lo) * B.height() / span;
    } else if (d->minYAxis > d->maxYAxis) {
        // Reversed axis: measured from the band's top, so the minimum axis end stays at the bottom
        // although it is the larger number.
        dTop = B.top() + (d->maxYAxis - lo) * B.height() / span;
        dBottom = B.top() + (d->minYAxis - lo) * B.height() / span;
    }
    const double dLeft = P.left() + P.width() * d->x1RelativePosition;
    const double dWidth = P.width() * (d->x2RelativePosition - d->x1RelativePosition);
    const double dRight = dLeft + dWidth;
    const double dHeight = dBottom - dTop;
    // Pixels per axis unit: 240 / 200 = 1.2 for X and 304 / 8 = 38 for Y. The scales are signed,
    // so a reversed axis needs no special case in the mapping.
    const double sx = dWidth / (d->maxXAxis - d->minXAxis);
    const double sy = dHeight / (d->maxYAxis - d->minYAxis);

    // Equal axis ends leave the mapping undefined: only the empty plot box is drawn.
    const bool degenerate = !(d->minXAxis != d->maxXAxis) || !(d->minYAxis != d->maxYAxis) || !isFinite(sx)
        || !isFinite(sy) || !isFinite(dLeft) || !isFinite(dTop) || !isFinite(dBottom);
    // NaN or infinite settings also end here, through the checks on the scales and edges. The
    // return comes before step 8, so the in-plot state stays as it was and no signal is sent.
    if (degenerate) {
        fill(p, P, d->backgroundColorOutOfRange);
        p.setPen(pen0);
        p.setBrush(Qt::NoBrush);
        p.drawRect(P);
        return;
    }

    // Only the background is limited to the plot box; the mapping keeps the unclamped position.
    // With x1RelativePosition -0.5, dLeft is -150 while the background starts at 50.
    const double aLeft = P.left() + P.width() * clampToUnit(d->x1RelativePosition);
    const QRectF A(aLeft, dTop, P.width() * (clampToUnit(d->x2RelativePosition) - clampToUnit(d->x1RelativePosition)),
                   dHeight);

    // X(20) = 130 + 120 * 1.2 = 274 and X(80) = 346.
    auto X = [&](double v) { return dLeft + (v - d->minXAxis) * sx; };
    // Subtracts because pixels grow downward: Y(3) = 362 - 38 = 324 and Y(5) = 248.
    auto Y = [&](double v) { return dBottom - (v - d->minYAxis) * sy; };

    const double xC = X(d->currentX);
    const double yC = Y(d->currentY);
    const double x1 = X(d->calibrationX1Value);
    const double y1 = Y(d->calibrationY1Value);
    const double x2 = X(d->calibrationX2Value);
    const double y2 = Y(d->calibrationY2Value);
    const double xM = dLeft + dWidth / 2;
    // The points may come in either order, and a higher value has the smaller pixel y, so the
    // corners are sorted; here C runs from (274, 248) to (346, 324).
    const QRectF C = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();

    const int prec = d->currentValueDecimalCount;
    const QString maxYLabel = d->showMinMaxYLabels ? rangeEnd(d->maxYAxis, prec) + d->unitYAxis : QString();
    const QString minYLabel = d->showMinMaxYLabels ? rangeEnd(d->minYAxis, prec) + d->unitYAxis : QString();
    const QString minXLabel = rangeEnd(d->minXAxis, prec) + d->unitXAxis;
    const QString maxXLabel = rangeEnd(d->maxXAxis, prec) + d->unitXAxis;

    // 2.-5. Range texts.
    p.setPen(pen0);
    // Right-aligned: the text ends one margin to the left of the plot.
    texts.addAt(p, P.left() - mt.w(maxYLabel) - m, dTop + mt.h(maxYLabel) / 2, maxYLabel);
    texts.addAt(p, P.left() - mt.w(minYLabel) - m, dBottom + mt.h(minYLabel) / 2, minYLabel);
    texts.addAt(p, dLeft - mt.w(d->x1Label) / 2, P.bottom() + mt.h(d->x1Label) + m, d->x1Label);
    if (d->showXLabels) {
        // Second row under the plot: the height of the percentage label comes first, then 1.3
        // times the text's own height, so the two rows do not touch.
        texts.addAt(p, dLeft - mt.w(minXLabel) / 2, P.bottom() + mt.h(d->x1Label) + 1.3 * mt.h(minXLabel) + m,
                    minXLabel);
        texts.addAt(p, dRight - mt.w(maxXLabel) / 2, P.bottom() + mt.h(d->x2Label) + 1.3 * mt.h(maxXLabel) + m,
                    maxXLabel);
    }
    texts.addAt(p, dRight - mt.w(d->x2Label) / 2, P.bottom() + mt.h(d->x2Label) + m, d->x2Label);

    // 6. Backgrounds.
    fill(p, P, d->backgroundColorOutOfRange);
    // Normalised because x2RelativePosition may be smaller than x1RelativePosition, and fill drops
    // negative sizes.
    fill(p, A.normalized(), d->backgroundColorAvailable);

    // 7. Calibration region clipped horizontally to the plot; an edge counts as inside.
    const bool in1 = !(x1 < P.left() || x1 > P.right());
    const bool in2 = !(x2 < P.left() || x2 > P.right());
    // Stays empty, and so unpainted, when both points lie beyond the same side.
    QRectF region;
    if (in1 && in2) {
        region = C;
    } else if (in1 != in2) {
        // Runs from the point inside to the edge the other one passed: x1 = 274 and x2 = 500 give
        // 274 to 450.
        const double inside = in1 ? x1 : x2;
        const double outside = in1 ? x2 : x1;
        const double edge = outside < P.left() ? P.left() : P.right();
        region = QRectF(QPointF(std::min(inside, edge), C.top()), QPointF(std::max(inside, edge), C.bottom()));
    } else if ((x1 < P.left()) != (x2 < P.left())) {
        // Points on opposite sides: the region spans the whole plot width.
        region = QRectF(QPointF(P.left(), C.top()), QPointF(P.right(), C.bottom()));
    }

    // 8. Report a change of the in-plot state. Queued, so that a receiver that
    // repaints or resizes the widget never runs inside this paint.
    const bool inside = P.left() < x1 && x1 < P.right() && P.left() < x2 && x2 < P.right();
    // The stored flag is the negation of inside, so equal values mean the state has changed.
    // Stored false and inside now false, for example, means the region has just left the plot.
    // Unlike step 7, a point exactly on an edge counts as outside here.
    if (inside == d->referenceOutOfRange) {
        // Stored before the queued signal is delivered, so another paint in between does not
        // report the same change twice. The new state is captured by value for the same delay, and
        // Qt drops the call if the widget is destroyed first.
        d->referenceOutOfRange = !inside;
        const bool outOfRange = !inside;
        QMetaObject::invokeMethod(
            this, [this, outOfRange] { emit referenceRegionOutOfRange(outOfRange); }, Qt::QueuedConnection);
    }

    // 9., 10. Region and plot outline.
    fill(p, region, d->backgroundColorInRange);
    p.setPen(pen0);
    // Without this, drawRect could paint over the fills with the current brush.
    p.setBrush(Qt::NoBrush);
    p.drawRect(P);

    // 11. Grid.
    QPen gridPen = pen0;
    gridPen.setWidthF(0.2);
    p.setPen(gridPen);
    // Starts at 1 and stops before tickCount, so the plot edges get no grid line. A count of zero
    // or less skips the loop and with it the division.
    for (int i = 1; i < d->tickCount; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up, and 64 bits keep the
        // product from overflowing. For 400 px and 5 parts the lines stand 80, 160, 240 and 320 px
        // from the left edge.
        const qint64 step = (qint64(plotW) * i) / d->tickCount;
        const double x = std::trunc(P.left() + double(step));
        p.drawLine(QLineF(x, std::trunc(P.top()), x, std::trunc(P.bottom())));
    }

    // 12. Valid and invalid X ranges.
    fill(p, QRectF(P.left(), P.top() - 3, P.width() * d->validRangeStart, P.height() + 3).normalized(),
         d->colorInvalidRange);
    // The right-hand invalid range, here from 290 to 450; the one before it covers 50 to 210. Both
    // reach 3 px above the plot.
    fill(
        p,
        QRectF(P.left() + P.width() * d->validRangeEnd, P.top() - 3, P.width() * (1 - d->validRangeEnd), P.height() + 3)
            .normalized(),
        d->colorInvalidRange);
    fill(p,
         QRectF(P.left() + P.width() * d->validRangeStart, P.top() - 0.03 * P.height(),
                P.width() * (d->validRangeEnd - d->validRangeStart), 1.03 * P.height())
             .normalized(),
         d->colorValidRange);

    // 13. Calibration region inside the plot but outside the data rectangle.
    if (isFinite(C)) {
        // Four strips around the data rectangle: left and right over the full height, top and
        // bottom only between them. They do not overlap, so a translucent colour is not laid twice
        // on the same spot.
        const QRectF outsideParts[] = {
            QRectF(P.left(), P.top(), dLeft - P.left(), P.height()),
            QRectF(dRight, P.top(), P.right() - dRight, P.height()),
            QRectF(dLeft, P.top(), dWidth, dTop - P.top()),
            QRectF(dLeft, dBottom, dWidth, P.bottom() - dBottom),
        };
        for (const QRectF& part : outsideParts)
            fill(p, C.intersected(part), d->backgroundColorInOutRange);
    }

    // 14. Linearisation line through the calibration points, cut at the plot edges.
    const double slope = (y2 - y1) / (x2 - x1);
    // Called only with a non-zero slope. An infinite one makes the quotient 0, so a vertical line
    // stays at x1.
    auto xAtY = [&](double y) { return x1 + (y - y1) / slope; };
    auto yAtX = [&](double x) {
        // Equal points (NaN slope) or a vertical line through x itself: stay at y1.
        const double y = y1 + slope * (x - x1);
        return std::isnan(y) ? y1 : y;
    };
    // With slope zero or NaN neither branch below applies, and the segment between the calibration
    // points is kept.
    QPointF e1(x1, y1);
    QPointF e2(x2, y2);
    if (slope < 0) {
        e1 = QPointF(xAtY(P.top()), P.top());
        e2 = QPointF(xAtY(P.bottom()), P.bottom());
    } else if (slope > 0) {
        e1 = QPointF(xAtY(P.bottom()), P.bottom());
        e2 = QPointF(xAtY(P.top()), P.top());
    }
    // The ends now lie on the top and bottom edges; one that passes a side is moved back along the
    // line to that side. Here the top end falls at x = 562 and moves to (450, 138.2), while the
    // bottom end at (202, 400) stays. Pointers are used so that the change reaches e1 and e2.
    for (QPointF* e : {&e1, &e2}) {
        if (e->x() > P.right())
            *e = QPointF(P.right(), yAtX(P.right()));
        else if (e->x() < P.left())
            *e = QPointF(P.left(), yAtX(P.left()));
    }
    QPen linePen = pen0;
    linePen.setColor(d->lineColor);
    linePen.setWidthF(d->linearizationLineWidth);
    p.setPen(linePen);
    line(p, e1, e2);

    // 15. Third X mark, always at the centre of the data rectangle.
    QPen markPen = pen0;
    markPen.setStyle(Qt::DashLine);
    markPen.setWidthF(0.6);
    markPen.setColor(d->x3TextColor);
    p.setPen(markPen);
    texts.addAt(p, xM - mt.w(d->x3Label) / 2, P.bottom() + mt.h(d->x3Label) + m, d->x3Label);
    texts.addAt(p, xM - mt.w(d->x3Value) / 2, P.bottom() + mt.h(d->x3Label) + 1.3 * mt.h(d->x3Value) + m, d->x3Value);
    // The mark rises from the bottom edge to the linearisation line, here to about 349. Clamping
    // keeps it in the plot where the line runs above or below it, and also turns an infinite y
    // into an edge.
    const double yL = std::clamp(yAtX(xM), P.top(), P.bottom());
    line(p, truncated(xM, P.bottom()), truncated(xM, yL));

    // 16.-19. Current point; skipped as a whole when it has no position.
    if (isFinite(xC) && isFinite(yC)) {
        // Copied from the mark's pen to keep the dashed style.
        QPen guidePen = markPen;
        guidePen.setWidthF(0.9);
        guidePen.setColor(d->currentValueDotlineColor);
        p.setPen(guidePen);
        // Guides are limited to the plot. A point beyond a side has no guide along that edge; the
        // marker below still uses the real position and may lie outside.
        const double xg = xC <= P.left() ? P.left() : std::min(P.right(), xC);
        const double yg = yC <= P.top() ? P.top() : std::min(P.bottom(), yC);
        if (xg != P.left() && xg != P.right())
            line(p, truncated(xg, P.bottom()), truncated(xg, yg));
        // Leads to the right edge, where the Y value is written: for the point (322, 248) the line
        // goes from x 322 to 450.
        if (yg != P.bottom() && yg != P.top())
            line(p, truncated(xg, yg), truncated(P.right(), yg));

        QPen markerPen = pen0;
        markerPen.setStyle(Qt::SolidLine);
        markerPen.setColor(d->currentValueMarkerColor);
        markerPen.setWidthF(d->currentMarkerWidth);
        p.setPen(markerPen);
        p.setBrush(Qt::NoBrush);
        // Marker sizes are integer fractions of the shorter side: at 500 px the cross reaches 7 px
        // each way, inside and slightly beyond a circle of 12 px diameter.
        const int r = S / 65;
        line(p, QPointF(xC - r, yC - r), QPointF(xC + r, yC + r));
        line(p, QPointF(xC + r, yC - r), QPointF(xC - r, yC + r));
        p.drawEllipse(QRectF(xC - S / 80, yC - S / 80, S / 40, S / 40));

        if (d->showCurrentValue) {
            // In 'f' format prec counts decimals, so 60 reads as 60.00 with the default of 2.
            const QString xText = QString::number(d->currentX, 'f', prec) + d->currentValueUnit;
            const QString yText = QString::number(d->currentY, 'f', prec) + d->currentValueUnit;
            // Placed left of the vertical guide, or to its right when the text would cross the
            // plot's left edge.
            double tx = xC - mt.w(xText) - 4;
            if (tx < P.left())
                tx = xC + 4;
            texts.addAt(p, tx, P.bottom() - d->textMarginFromPlot, xText);
            // Placed under the horizontal guide, or above it when it would drop below the plot.
            double ty = yC + mt.h(yText) + 4;
            if (ty > P.bottom())
                ty = yC - 4;
            texts.addAt(p, P.right() - d->textMarginFromPlot - mt.w(yText), ty, yText);
        }
        if (d->showCurrentCalibrationValue) {
            const QString percent = QString::number(d->currentPercentage, 'f', prec) + d->currentCalibrationUnit;
            texts.addAt(p, xC - mt.w(percent) / 2, yC - S / 40 - d->textMarginFromPlot, percent);
        }
    }

    // 20.-22. Calibration lines and texts. The line runs through both points,
    // so its crossings with the verticals at x1 and x2 are the points themselves.
    QPen calibrationPen = pen0;
    calibrationPen.setStyle(Qt::SolidLine);
    calibrationPen.setColor(d->calibrationLineColor);
    calibrationPen.setWidthF(d->calibrationLineWidth);
    p.setPen(calibrationPen);
    const QPointF q1(x1, y1);
    const QPointF q2(x2, y2);
    // Only x is tested: lo and hi include both calibration Y values, so y1 and y2 always lie
    // within the band B.
    const bool strict1 = P.left() < x1 && x1 < P.right();
    const bool strict2 = P.left() < x2 && x2 < P.right();
    if (strict1)
        line(p, QPointF(x1, P.bottom()), q1);
    if (strict2)
        line(p, QPointF(x2, P.bottom()), q2);

    const QString x1Value = QString::number(d->calibrationX1Value, 'f', prec) + d->unitXAxis;
    const QString x2Value = QString::number(d->calibrationX2Value, 'f', prec) + d->unitXAxis;
    const QString y1Value = QString::number(d->calibrationY1Value, 'f', prec) + d->unitYAxis;
    const QString y2Value = QString::number(d->calibrationY2Value, 'f', prec) + d->unitYAxis;
    // Start of the calibration rows, below the first label row. The names come first and the
    // values follow under them, each centred on its point.
    const double R = P.bottom() + m + 1.4 * mt.h(maxXLabel);
    texts.addAt(p, x1 - mt.w(d->calibrationX1Label) / 2, R + mt.h(d->calibrationX1Label), d->calibrationX1Label);
    texts.addAt(p, x2 - mt.w(d->calibrationX2Label) / 2, R + mt.h(d->calibrationX2Label), d->calibrationX2Label);
    texts.addAt(p, x1 - mt.w(x1Value) / 2, R + 1.3 * mt.h(d->calibrationX1Label) + mt.h(x1Value), x1Value);
    texts.addAt(p, x2 - mt.w(x2Value) / 2, R + 1.3 * mt.h(d->calibrationX2Label) + mt.h(x2Value), x2Value);
    // Written to the right of the plot at the height of each point, where the horizontal lines
    // end.
    texts.addAt(p, P.right() + m, y1 + mt.h(y1Value) / 2, y1Value);
    texts.addAt(p, P.right() + m, y2 + mt.h(y2Value) / 2, y2Value);

    // Together with the vertical drawn earlier this leads from the point to both of its values.
    // The calibration pen is still set.
    if (strict1)
        line(p, QPointF(P.right(), y1), q1);
    if (strict2)
        line(p, QPointF(P.right(), y2), q2);

    // Has to stay last, so that the collected texts end up on top of everything painted above.
    texts.draw(p);
}
