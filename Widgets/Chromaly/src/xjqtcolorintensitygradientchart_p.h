/*
 * Private part of the gradient chart, which keeps its child widgets and passes a colour on to
 * them.
 */
#ifndef XJQTCOLORINTENSITYGRADIENTCHART_P_H
#define XJQTCOLORINTENSITYGRADIENTCHART_P_H

#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "xjqtcolorwidgetbase_p.h"

class ColorIntensityGradient;
class QHBoxLayout;
class QSlider;

class XJQtColorIntensityGradientChartPrivate : public XJQtColorWidgetBasePrivate
{
    Q_OBJECT

public:
    explicit XJQtColorIntensityGradientChartPrivate(XJQtColorIntensityGradientChart* owner);

    // The chart draws nothing itself and reports no colour.
    void updateBackgroundImage(double intensity) override;
    void updateColorPosition() override;

    void showHsv(double h, double s, double v);

    XJQtColorIntensityGradientChart* chart;
    // This and the next two are null until the chart's constructor fills them; showHsv uses
    // gradient and valueSlider without a check.
    QHBoxLayout* mainLayout = nullptr;
    ColorIntensityGradient* gradient = nullptr;
    QSlider* valueSlider = nullptr;
};

#endif // XJQTCOLORINTENSITYGRADIENTCHART_P_H
