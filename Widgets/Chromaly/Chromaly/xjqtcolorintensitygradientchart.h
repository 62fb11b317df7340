#ifndef XJQTCOLORINTENSITYGRADIENTCHART_H
#define XJQTCOLORINTENSITYGRADIENTCHART_H

#include "Chromaly/xjqtcolorwidgetbase.h"

class XJQtColorIntensityGradientChartPrivate;

// How bright a colour is: a strip from the colour at full value (top) to black, and
// beside it a read-only slider at the colour's value in percent. Fed by colorChanged
// of a colour diagram through setHsvColor.
class CHROMALY_EXPORT XJQtColorIntensityGradientChart : public XJQtColorWidgetBase
{
    Q_OBJECT

public:
    explicit XJQtColorIntensityGradientChart(QWidget* parent = nullptr);
    ~XJQtColorIntensityGradientChart() override;

    COLOR_SPACE neededInputColorSpace() const override;
    QSize sizeHint() const override;

public slots:
    // Hue in degrees, saturation and value as fractions 0-1 (the units of colorChanged).
    void setHsvColor(double H, double S, double V);
    // The three values go on unconverted as hue, saturation and value.
    void setColorValues(double firstColorValue, double secondColorValue, double thirdColorValue) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    XJQtColorIntensityGradientChartPrivate* d_func() { return d_chart; }

private:
    Q_DISABLE_COPY(XJQtColorIntensityGradientChart)
    XJQtColorIntensityGradientChartPrivate* d_chart;
};

#endif // XJQTCOLORINTENSITYGRADIENTCHART_H
