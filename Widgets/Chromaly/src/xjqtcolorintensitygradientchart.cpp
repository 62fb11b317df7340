/*
 * Shows an HSV colour with a gradient widget and a disabled slider for the value. A colour arrives
 * through setColorValues, which first runs the base class cycle, or directly through setHsvColor;
 * both end in showHsv, which updates the two child widgets. The paint and resize handlers are
 * empty because the children draw themselves and the layout sizes them.
 */
#include "xjqtcolorintensitygradientchart_p.h"

#include "colorintensitygradient.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace chromaly_gradient {

// Value in percent, truncated; the slider's own range clamps what lies outside 0-100.
int sliderValue(double fraction)
{
    // Truncation can land one below the expected percent: 0.29 * 100 is slightly under 29 in
    // binary and gives 28.
    const double percent = fraction * 100.0;
    // Written as a negation so that NaN is caught too; casting it to int would be undefined.
    if (!(percent >= 0.0))
        return 0;
    return percent > 100.0 ? 100 : static_cast<int>(percent);
}

} // namespace chromaly_gradient

XJQtColorIntensityGradientChartPrivate::XJQtColorIntensityGradientChartPrivate(XJQtColorIntensityGradientChart* owner)
    : XJQtColorWidgetBasePrivate(owner)
    , chart(owner)
{
}

void XJQtColorIntensityGradientChartPrivate::updateBackgroundImage(double)
{
}

// The base cycle calls this, but the display changes only through showHsv, so a new input colour
// space alone moves nothing here.
void XJQtColorIntensityGradientChartPrivate::updateColorPosition()
{
}

void XJQtColorIntensityGradientChartPrivate::showHsv(double h, double s, double v)
{
    valueSlider->setValue(chromaly_gradient::sliderValue(v));
    gradient->setHsvColor(h, s, v);
    chart->update();
}

XJQtColorIntensityGradientChart::XJQtColorIntensityGradientChart(QWidget* parent)
    : XJQtColorWidgetBase(parent)
    , d_chart(new XJQtColorIntensityGradientChartPrivate(this))
{
    XJQtColorIntensityGradientChartPrivate* d = d_chart;
    d->gradient = new ColorIntensityGradient(this);

    auto* container = new QWidget(this);
    container->setContentsMargins(0, 6, 0, 6);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the gradient to this layout moves it from the chart to the container as its parent.
    containerLayout->addWidget(d->gradient);

    d->valueSlider = new QSlider(Qt::Vertical, this);
    d->valueSlider->setTickPosition(QSlider::TicksAbove);
    d->valueSlider->setTickInterval(100);
    d->valueSlider->setMinimum(0);
    d->valueSlider->setMaximum(100);
    d->valueSlider->setEnabled(false);

    d->mainLayout = new QHBoxLayout;
    d->mainLayout->addWidget(container);
    d->mainLayout->addWidget(d->valueSlider);
    setLayout(d->mainLayout);

    // Calls neededInputColorSpace, which reaches this class's override because its constructor
    // body is already running. From here on the base destructor deletes d.
    setPimpl(d);
}

XJQtColorIntensityGradientChart::~XJQtColorIntensityGradientChart() = default;

XJQtColorWidgetBase::COLOR_SPACE XJQtColorIntensityGradientChart::neededInputColorSpace() const
{
    return HSV;
}

QSize XJQtColorIntensityGradientChart::sizeHint() const
{
    return QSize(350, 350);
}

// Leaves the values stored in the base untouched, so the getters still return what setColorValues
// last set.
void XJQtColorIntensityGradientChart::setHsvColor(double H, double S, double V)
{
    d_chart->showHsv(H, S, V);
}

void XJQtColorIntensityGradientChart::setColorValues(double firstColorValue, double secondColorValue,
                                                     double thirdColorValue)
{
    XJQtColorWidgetBase::setColorValues(firstColorValue, secondColorValue, thirdColorValue);
    // The arguments go on unconverted: they are taken as hue, saturation and value, the value as a
    // fraction, so 0.5 puts the slider at 50.
    d_chart->showHsv(firstColorValue, secondColorValue, thirdColorValue);
}

void XJQtColorIntensityGradientChart::paintEvent(QPaintEvent*)
{
}

void XJQtColorIntensityGradientChart::resizeEvent(QResizeEvent*)
{
}
