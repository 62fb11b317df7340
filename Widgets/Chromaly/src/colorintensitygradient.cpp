/*
 * Paints a vertical gradient from the stored hue and saturation at full brightness down to black.
 * The setters store their values unchecked and schedule a repaint; paintEvent brings hue and
 * saturation into the range QColor accepts.
 */
#include "colorintensitygradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QtGlobal>

#include <cmath>

ColorIntensityGradient::ColorIntensityGradient(QWidget* parent)
    : QWidget(parent)
{
}

void ColorIntensityGradient::setHsvColorH(double H_value)
{
    H = H_value;
    update();
}

void ColorIntensityGradient::setHsvColorS(double S_value)
{
    S = S_value;
    update();
}

void ColorIntensityGradient::setHsvColorV(double V_value)
{
    V = V_value;
    update();
}

// Only reads its arguments, yet the non-const references mean callers must pass variables, not
// literals.
void ColorIntensityGradient::setHsvColor(double& h, double& s, double& v)
{
    H = h;
    S = s;
    V = v;
    update();
}

void ColorIntensityGradient::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRectF area(0.0, 0.0, width(), height());
    QLinearGradient gradient(area.width() / 2.0, area.top(), area.width() / 2.0, area.bottom());
    // QColor wants hue and saturation as fractions; 360 degrees is red again, and a
    // value that is no number paints as 0.
    double hue = std::fmod(std::fmod(H, 360.0) + 360.0, 360.0) / 360.0;
    // Clamps infinities as well as values such as 1.7, which becomes 1.0.
    double saturation = qBound(0.0, S, 1.0);
    // An infinite hue turns into NaN in fmod and is caught here, whereas -30 has already wrapped
    // to 330 degrees, about 0.917.
    if (!qIsFinite(hue))
        hue = 0.0;
    if (!qIsFinite(saturation))
        saturation = 0.0;
    gradient.setColorAt(0.0, QColor::fromHsvF(hue, saturation, 1.0, 1.0));
    // Value 0 is black for whatever hue, and the colours between the stops are interpolated, so
    // pure red is about half as bright midway.
    gradient.setColorAt(1.0, QColor::fromHsvF(hue, saturation, 0.0, 1.0));
    painter.fillRect(area, gradient);
}
