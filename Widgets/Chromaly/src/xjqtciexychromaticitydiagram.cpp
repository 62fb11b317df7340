/*
 * Draws the CIE xy diagram with a cursor at the current colour. resizeEvent fits the drawing into
 * the widget and stores its size, updateColorPosition turns XYZ into a point on it and announces
 * the colour as HSV, and paintEvent puts axes, colour area and cursor on top of each other. The
 * cursor position depends on the stored size, so it is computed again after a resize.
 */
#include "xjqtciexychromaticitydiagram_p.h"

#include "colorspaceconverter.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSvgRenderer>

namespace chromaly_cie {

// The axis drawing is 494.6 x 525.8 units. Tall widgets use 2 - 494.6/525.8 as the
// height factor, wide ones 494.6/525.8 as the width factor.
constexpr double kTallHeightFactor = 1.0593381513883604;
constexpr double kWideWidthFactor = 0.9406618486116395;
// The drawing's x origin (60/494.6), one unit of x ((410/0.8)/494.6), its y origin
// (476/525.8) and one unit of y ((461/0.9)/525.8), as fractions of the drawing size.
constexpr double kOriginX = 0.12131014961585118;
constexpr double kUnitX = 1.0361908613020623;
constexpr double kOriginY = 0.9052871814378092;
constexpr double kUnitY = 0.9741769155995097;

} // namespace chromaly_cie

XJQtCiexyChromaticityDiagramPrivate::XJQtCiexyChromaticityDiagramPrivate(XJQtCiexyChromaticityDiagram* owner)
    : XJQtColorWidgetBasePrivate(owner)
    , diagram(owner)
    , axisRenderer(new QSvgRenderer(QStringLiteral(":/images/CIE1931xy_axis.svg")))
    , colorArea(new QImage(QStringLiteral(":/images/CIE1931xy_color_area.png")))
{
}

// The renderer and the image are raw pointers created in the constructor and owned here.
XJQtCiexyChromaticityDiagramPrivate::~XJQtCiexyChromaticityDiagramPrivate()
{
    delete axisRenderer;
    delete colorArea;
}

// The colour area is a fixed picture, so there is nothing to recompute and the argument is
// ignored.
void XJQtCiexyChromaticityDiagramPrivate::updateBackgroundImage(double)
{
}

// Relies on convertedValues holding XYZ, the space that neededInputColorSpace returns.
void XJQtCiexyChromaticityDiagramPrivate::updateColorPosition()
{
    const double x = convertedValues[0];
    const double y = convertedValues[1];
    const double z = convertedValues[2];
    const double sum = x + y + z;
    double cx = 0.0;
    double cy = 0.0;
    // Black, or values that sum to nothing, sit at the axes' origin.
    if (sum > 0.0) {
        cx = x / sum;
        cy = y / sum;
    }
    const double w = imageWidth;
    const double h = imageHeight;
    // Widget y grows downwards, so cy is subtracted from the origin. In a 350 x 350 widget the
    // drawing is 329 x 350 with its left edge at 11, and x = y = 1/3 lands at about (164.6,
    // 203.2).
    cursorPosition = QPointF(cx * chromaly_cie::kUnitX * w + (w * chromaly_cie::kOriginX + diagramRect.left()),
                             h * chromaly_cie::kOriginY + diagramRect.top() - cy * chromaly_cie::kUnitY * h);

    double hsv[3] = {x, y, z};
    ColorSpaceConverter converter;
    converter.convert(x, y, z, XJQtColorWidgetBase::XYZ, XJQtColorWidgetBase::HSV, validLightSource(lightSource),
                      validObserver(observer), hsv[0], hsv[1], hsv[2]);
    // Hue is sent in degrees, saturation and value as fractions. If the conversion fails, the
    // signal carries zeros, which is black.
    emit diagram->colorChanged(hsv[0], hsv[1] / 100.0, hsv[2] / 100.0);
    diagram->update();
}

void XJQtCiexyChromaticityDiagramPrivate::updateCursorColor()
{
    // The cursor contrasts with the colour area, which shows every chromaticity at full value.
    double hsv[3];
    ColorSpaceConverter toHsv;
    toHsv.convert(convertedValues[0], convertedValues[1], convertedValues[2], validColorSpace(convertedColorSpace),
                  XJQtColorWidgetBase::HSV, validLightSource(lightSource), validObserver(observer), hsv[0], hsv[1],
                  hsv[2]);
    ColorSpaceConverter toRgb;
    // Keeps hue and saturation but sets value to 100. Black, with saturation 0, therefore gives
    // white here. rgbValues is filled before the base class method is called.
    toRgb.convert(hsv[0], hsv[1], 100.0, XJQtColorWidgetBase::HSV, XJQtColorWidgetBase::RGB,
                  validLightSource(lightSource), validObserver(observer), rgbValues[0], rgbValues[1], rgbValues[2]);
    XJQtColorWidgetBasePrivate::updateCursorColor();
}

XJQtCiexyChromaticityDiagram::XJQtCiexyChromaticityDiagram(QWidget* parent)
    : XJQtColorWidgetBase(parent)
    , d_cie(new XJQtCiexyChromaticityDiagramPrivate(this))
{
    // The base receives the same object that d_cie points to; d_cie keeps the derived type for the
    // event handlers.
    setPimpl(d_cie);
}

XJQtCiexyChromaticityDiagram::~XJQtCiexyChromaticityDiagram() = default;

XJQtColorWidgetBase::COLOR_SPACE XJQtCiexyChromaticityDiagram::neededInputColorSpace() const
{
    return XYZ;
}

QSize XJQtCiexyChromaticityDiagram::sizeHint() const
{
    return QSize(350, 350);
}

void XJQtCiexyChromaticityDiagram::resizeEvent(QResizeEvent*)
{
    XJQtCiexyChromaticityDiagramPrivate* d = d_cie;
    const int width = this->width();
    const int height = this->height();
    int w = 0;
    int h = 0;
    // Fits the drawing to the tighter side and centres it on the other. A 300 x 500 widget exceeds
    // 317.8 in height, so the drawing is 300 x 317 and starts at y = 250 - 158 = 92.
    if (height > width * chromaly_cie::kTallHeightFactor) {
        w = width;
        h = static_cast<int>(width * chromaly_cie::kTallHeightFactor);
        d->diagramRect = QRect(QPoint(0, height / 2 - h / 2), QPoint(width, height / 2 + h / 2));
    } else {
        h = height;
        w = static_cast<int>(height * chromaly_cie::kWideWidthFactor);
        d->diagramRect = QRect(QPoint(width / 2 - w / 2, 0), QPoint(width / 2 + w / 2, height));
    }
    d->imageWidth = w;
    d->imageHeight = h;
    // Must follow the new rectangle and size, which it reads. It also emits colorChanged, so
    // listeners hear from a resize even though the colour is the same.
    d->updateColorPosition();
    update();
}

void XJQtCiexyChromaticityDiagram::paintEvent(QPaintEvent*)
{
    XJQtCiexyChromaticityDiagramPrivate* d = d_cie;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRectF target(d->diagramRect);
    d->axisRenderer->render(&painter, target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The opacity stays set on the painter and is still in force when paintCursor is called.
    painter.setOpacity(0.99);
    painter.drawImage(target, *d->colorArea);
    d->paintCursor(painter);
}
