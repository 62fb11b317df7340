/*
 * Holds the values a radial chart is configured with, as plain members and a back pointer to the
 * public widget. The members carry no checks of their own, so code that writes them has to keep
 * them meaningful.
 */
#ifndef XJQTRADIALCHART_P_H
#define XJQTRADIALCHART_P_H

#include "Lumbrin/xjqtradialchart.h"

#include <QColor>
#include <QString>
#include <QWidget>

// State carrier only. Angles and scale values are kept in single precision.
class XJQtRadialChartPrivate : public QWidget
{
public:
    explicit XJQtRadialChartPrivate(XJQtRadialChart* owner);

    XJQtRadialChart* owner;

    QString title;
    QColor gaugeColor;
    float startAngle = 0;
    float endAngle = 0;
    // Both limits start at 0, an empty range, so a division by their difference needs real limits
    // first.
    float minValue = 0;
    float maxValue = 0;
    int tickCount = 0;
    float value = 0;
    float startOrigin = 0;
    int precisionCurrentValue = 0;
    int precisionScala = 0;
    bool showDigitValue = false;
    int shownQuadrants = 0;
    XJQtRadialChart::FONT_TYPE currentValueFontType = XJQtRadialChart::OWN;
    XJQtRadialChart::FONT_TYPE tickFontType = XJQtRadialChart::OWN;
    bool limitValueRange = false;
    QString unit;
};

#endif // XJQTRADIALCHART_P_H
