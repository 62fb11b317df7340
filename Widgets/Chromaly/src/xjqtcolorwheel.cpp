/*
 * Draws a colour wheel with hue as the angle and saturation as the distance from the centre, and a
 * cursor on the current colour. The base cycle calls updateColorPosition, which reports the
 * colour, rebuilds the picture if needed and places the cursor. The picture is a square with the
 * widget's shorter side, and painting and cursor placement both centre it in the widget.
 */
#include "xjqtcolorwheel_p.h"

#include "colorspaceconverter.h"
#include "hsvpixel.h"
#include "xjqtcolorrectangle_p.h"

#include <QPainter>

#include <cmath>

namespace chromaly_wheel {

constexpr double kPi = 3.14159265358979323846;
// Hue 0 points up: the angle of the cursor is the hue turned by three quarters.
constexpr double kHueToScreen = 4.71238898038469;

} // namespace chromaly_wheel

XJQtColorWheelPrivate::XJQtColorWheelPrivate(XJQtColorWheel* owner)
    : XJQtColorWidgetBasePrivate(owner)
    , wheel(owner)
{
}

// Converts afresh from the input instead of reading convertedValues, then turns percent into
// fractions: (120, 50, 80) becomes (120, 0.5, 0.8).
void XJQtColorWheelPrivate::currentHsv(double* hsv) const
{
    convertFromInput(XJQtColorWidgetBase::HSV, hsv);
    hsv[1] /= 100.0;
    hsv[2] /= 100.0;
}

void XJQtColorWheelPrivate::updateBackgroundImage(double intensity)
{
    using chromaly_wheel::kPi;
    const int w = imageWidth;
    const int h = imageHeight;
    backgroundImage = QImage(w, h, QImage::Format_ARGB32);
    if (backgroundImage.isNull())
        return;
    // Both steps are equal because resizeEvent keeps the image square. With a side of 100 the step
    // is 0.02, so column 75 has b = 0.5.
    const double columnStep = 2.0 * (1.0 / h);
    const double rowStep = 2.0 * (1.0 / w);
    // j counts rows from the bottom: a is the upward, b the rightward coordinate.
    for (int row = 0; row < h; ++row) {
        const int j = h - row - 1;
        const double a = j * rowStep - 1.0;
        auto* line = reinterpret_cast<QRgb*>(backgroundImage.scanLine(row));
        for (int c = 0; c < w; ++c) {
            const double b = c * columnStep - 1.0;
            const double r = std::sqrt(a * a + b * b);
            if (r >= 1.0) {
                // A fully transparent pixel, so the widget's background shows outside the circle.
                line[c] = 0;
                continue;
            }
            // atan covers only half a turn, so the signs of a and b select the rest, and a = 0 is
            // kept out of the division. Hue grows clockwise from the top: a = b = 0.5 gives 45
            // degrees, a = -0.5 with b = 0.5 gives 135. At the centre the angle does not matter,
            // since the saturation is 0.
            double theta;
            if (a > 0.0)
                theta = b >= 0.0 ? std::atan(b / a) : std::atan(b / a) + 2.0 * kPi;
            else if (a < 0.0)
                theta = std::atan(b / a) + kPi;
            else
                theta = b > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
            line[c] = chromaly_pixel::hsvToRgbPixel(theta * 180.0 / kPi, r, intensity);
        }
    }
}

void XJQtColorWheelPrivate::updateColorPosition()
{
    double hsv[3];
    currentHsv(hsv);
    emit wheel->colorChanged(hsv[0], hsv[1], hsv[2]);
    if (drawIntensity) {
        updateBackgroundImage(hsv[2]);
    } else if (backgroundDirty) {
        updateBackgroundImage(1.0);
        backgroundDirty = false;
    }
    const double phi = hsv[0] * chromaly_wheel::kPi / 180.0 + chromaly_wheel::kHueToScreen;
    // In a 300 by 200 widget the side is 200, and hue 90 with saturation 0.5 gives the point (200,
    // 100).
    cursorPosition = QPointF(wheel->width() * 0.5 + std::cos(phi) * (imageWidth * hsv[1] * 0.5),
                             wheel->height() * 0.5 + std::sin(phi) * (imageHeight * hsv[1] * 0.5));
    wheel->update();
}

void XJQtColorWheelPrivate::updateCursorColor()
{
    chromalyFullValueCursorColor(this);
    XJQtColorWidgetBasePrivate::updateCursorColor();
}

XJQtColorWheel::XJQtColorWheel(QWidget* parent)
    : XJQtColorWidgetBase(parent)
    , d_wheel(new XJQtColorWheelPrivate(this))
{
    setPimpl(d_wheel);
}

XJQtColorWheel::~XJQtColorWheel() = default;

void XJQtColorWheel::updateSensorColorInfos(bool isEZH, LIGHT_SOURCE lightSource, OBSERVER observer)
{
    // These are only stored; they take effect with the next conversion.
    d_wheel->lightSource = lightSource;
    d_wheel->observer = observer;
    d_wheel->inputIsEZH = isEZH;
}

XJQtColorWidgetBase::COLOR_SPACE XJQtColorWheel::neededInputColorSpace() const
{
    return HSV;
}

QSize XJQtColorWheel::sizeHint() const
{
    return QSize(350, 350);
}

void XJQtColorWheel::resizeEvent(QResizeEvent*)
{
    XJQtColorWheelPrivate* d = d_wheel;
    double hsv[3];
    d->currentHsv(hsv);
    const int side = width() > height() ? height() : width();
    d->imageWidth = side;
    d->imageHeight = side;
    d->updateColorPosition();
    // updateColorPosition may have kept the old picture, so it is rendered here at the new side.
    d->updateBackgroundImage(d->drawIntensity ? hsv[2] : 1.0);
    update();
}

void XJQtColorWheel::paintEvent(QPaintEvent*)
{
    XJQtColorWheelPrivate* d = d_wheel;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The longer direction gets the offset: a 300 by 200 widget puts the picture at x = 150 - 100
    // = 50.
    QPoint origin(0, 0);
    if (width() > height())
        origin = QPoint(width() / 2 - d->imageWidth / 2, 0);
    else if (height() > width())
        origin = QPoint(0, height() / 2 - d->imageHeight / 2);
    painter.drawImage(origin, d->backgroundImage);
    d->paintCursor(painter);
}
