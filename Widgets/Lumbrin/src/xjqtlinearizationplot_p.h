/*
 * Keeps the state of a linearization plot in one object: axis limits and units, colours, label
 * texts, relative positions and calibration points. The owner pointer leads back to the public
 * widget. Numbers start at 0, flags at false, and strings and colours at the empty default of
 * their Qt type, so a fresh object describes an empty plot until values are assigned.
 */
#ifndef XJQTLINEARIZATIONPLOT_P_H
#define XJQTLINEARIZATIONPLOT_P_H

#include "Lumbrin/xjqtlinearizationplot.h"

#include <QColor>
#include <QString>
#include <QWidget>

// State carrier only: never shown, never laid out.
class XJQtLinearizationPlotPrivate : public QWidget
{
public:
    explicit XJQtLinearizationPlotPrivate(XJQtLinearizationPlot* owner);

    // Has no initializer of its own, so the constructor has to set it.
    XJQtLinearizationPlot* owner;

    int tickCount = 0;
    // Both ends of each axis start at 0, so a scale divided by max minus min is undefined until
    // limits are set.
    double minXAxis = 0;
    double maxXAxis = 0;
    double minYAxis = 0;
    double maxYAxis = 0;
    QString unitXAxis;
    QString unitYAxis;
    // A default-constructed QColor is invalid, which isValid() can tell apart from a chosen black.
    QColor backgroundColorAvailable;
    QColor backgroundColorInRange;
    QColor backgroundColorInOutRange;
    QColor backgroundColorOutOfRange;
    QColor lineColor;
    QColor dotlineColor;
    QColor colorValidRange;
    QColor colorInvalidRange;
    QString x1Label;
    QString x2Label;
    double yMinRelativePosition = 0;
    double yMaxRelativePosition = 0;
    double x1RelativePosition = 0;
    double x2RelativePosition = 0;
    double textMarginFromPlot = 0;
    double currentX = 0;
    double currentY = 0;
    XJQtLinearizationPlot::FONT_TYPE fontType = XJQtLinearizationPlot::OWN;
    double validRangeStart = 0;
    double validRangeEnd = 0;
    double x3RelativePosition = 0;
    QString x3Label;
    QString x3Value;
    QColor x3TextColor;
    QColor currentValueColor;
    QColor currentValueDotlineColor;
    QColor currentValueMarkerColor;
    double currentMarkerWidth = 0;
    int currentValueDecimalCount = 0;
    double calibrationLineWidth = 0;
    QColor calibrationLineColor;
    bool showXLabels = false;
    bool showMinMaxYLabels = false;
    double calibrationX1Value = 0;
    double calibrationX2Value = 0;
    double calibrationY1Value = 0;
    double calibrationY2Value = 0;
    QString calibrationX1Label;
    QString calibrationX2Label;
    double linearizationLineWidth = 0;
    bool showCurrentCalibrationValue = false;
    bool showCurrentValue = false;
    double currentPercentage = 0;
    QString currentCalibrationUnit;
    QString currentValueUnit;

    // Last state reported through referenceRegionOutOfRange; only painting changes it.
    bool referenceOutOfRange = false;
};

#endif // XJQTLINEARIZATIONPLOT_P_H
