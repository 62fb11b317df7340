/*
 * Draws a picture with hue running to the right and saturation running upward, and a cursor on the
 * current colour. The base class converts the input to HSV and calls updateColorPosition, which
 * reports the colour, rebuilds the picture if needed and places the cursor. paintEvent only copies
 * the finished picture and draws the cursor on top.
 */
#include "xjqtcolorrectangle_p.h"

#include "colorspaceconverter.h"
#include "hsvpixel.h"

#include <QPainter>

// Expects convertedValues to be current. It overwrites rgbValues with the full-value colour, so
// they no longer hold the RGB of the input afterwards: HSV (0, 100, 20), a dark red, is judged as
// (0, 100, 100).
void chromalyFullValueCursorColor(XJQtColorWidgetBasePrivate* d)
{
    double hsv[3];
    ColorSpaceConverter toHsv;
    toHsv.convert(d->convertedValues[0], d->convertedValues[1], d->convertedValues[2],
                  validColorSpace(d->convertedColorSpace), XJQtColorWidgetBase::HSV, validLightSource(d->lightSource),
                  validObserver(d->observer), hsv[0], hsv[1], hsv[2]);
    ColorSpaceConverter toRgb;
    toRgb.convert(hsv[0], hsv[1], 100.0, XJQtColorWidgetBase::HSV, XJQtColorWidgetBase::RGB,
                  validLightSource(d->lightSource), validObserver(d->observer), d->rgbValues[0], d->rgbValues[1],
                  d->rgbValues[2]);
}

XJQtColorRectanglePrivate::XJQtColorRectanglePrivate(XJQtColorRectangle* owner)
    : XJQtColorWidgetBasePrivate(owner)
    , rectangle(owner)
{
}

void XJQtColorRectanglePrivate::updateBackgroundImage(double intensity)
{
    const int w = imageWidth;
    const int h = imageHeight;
    backgroundImage = QImage(w, h, QImage::Format_RGB32);
    // A widget without width or height gives a null image; stop before dividing by its size.
    if (backgroundImage.isNull())
        return;
    // With 720 columns the step is half a degree and the last column is 359.5, so hue 0 is not
    // repeated at the right edge.
    const double hueStep = 360.0 / w;
    const double saturationStep = 1.0 / h;
    // Row h - j - 1 holds saturation j / h: the top row (h - 1) / h, the bottom row 0.
    for (int row = 0; row < h; ++row) {
        const double saturation = (h - 1 - row) * saturationStep;
        auto* line = reinterpret_cast<QRgb*>(backgroundImage.scanLine(row));
        for (int x = 0; x < w; ++x)
            line[x] = chromaly_pixel::hsvToRgbPixel(x * hueStep, saturation, intensity);
    }
}

void XJQtColorRectanglePrivate::updateColorPosition()
{
    const double hue = convertedValues[0];
    const double saturation = convertedValues[1] / 100.0;
    const double value = convertedValues[2] / 100.0;
    emit rectangle->colorChanged(hue, saturation, value);
    // With drawIntensity the picture depends on the value and is rebuilt for each colour;
    // otherwise it is drawn at full value and kept until marked dirty.
    if (drawIntensity) {
        updateBackgroundImage(value);
    } else if (backgroundDirty) {
        updateBackgroundImage(1.0);
        backgroundDirty = false;
    }
    // In a picture 360 wide and 100 high, hue 90 and saturation 0.25 give the point (90, 75).
    cursorPosition = QPointF(hue / (360.0 / imageWidth), imageHeight - saturation / (1.0 / imageHeight));
    rectangle->update();
}

void XJQtColorRectanglePrivate::updateCursorColor()
{
    // Must come first, as the base method judges the brightness from rgbValues.
    chromalyFullValueCursorColor(this);
    XJQtColorWidgetBasePrivate::updateCursorColor();
}

XJQtColorRectangle::XJQtColorRectangle(QWidget* parent)
    : XJQtColorWidgetBase(parent)
    , d_rect(new XJQtColorRectanglePrivate(this))
{
    setPimpl(d_rect);
}

XJQtColorRectangle::~XJQtColorRectangle() = default;

XJQtColorWidgetBase::COLOR_SPACE XJQtColorRectangle::neededInputColorSpace() const
{
    return HSV;
}

QSize XJQtColorRectangle::sizeHint() const
{
    return QSize(350, 350);
}

void XJQtColorRectangle::resizeEvent(QResizeEvent*)
{
    XJQtColorRectanglePrivate* d = d_rect;
    // The size has to be stored first: both the picture and the cursor position are computed from
    // it. updateColorPosition redraws a full-value picture only when it is dirty, so the new size
    // is rendered here.
    d->imageWidth = width();
    d->imageHeight = height();
    if (!d->drawIntensity)
        d->updateBackgroundImage(1.0);
    d->updateColorPosition();
    update();
}

void XJQtColorRectangle::paintEvent(QPaintEvent*)
{
    XJQtColorRectanglePrivate* d = d_rect;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawImage(QPoint(0, 0), d->backgroundImage);
    d->paintCursor(painter);
}
