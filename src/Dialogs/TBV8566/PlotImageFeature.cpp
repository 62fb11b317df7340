/*
 * Draws a borrowed pixmap into a rectangle of plot units: setImage() stores the rectangle and the
 * pointer and calls update(), and paint() stretches the whole pixmap over the rectangle.
 */
#include "Dialogs/TBV8566/PlotImageFeature.h"

#include <QPainter>
#include <QPixmap>

PlotImageFeature::PlotImageFeature() = default;

PlotImageFeature::~PlotImageFeature() = default;

void PlotImageFeature::setImage(int x, int y, int width, int height, QPixmap* image)
{
    m_boundingRect = QRectF(x, y, width, height);
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_image = image;
    update();
}

QRectF PlotImageFeature::boundingRectangle() const
{
    return m_boundingRect;
}

void PlotImageFeature::paint(QPainter& painter, QSizeF)
{
    if (!m_image || m_image->isNull())
        return;
    painter.save();
    // The channel's y axis points up; mirrored, the picture's first row
    // lands at the top of the rectangle.
    painter.scale(1.0, -1.0);
    // In the mirrored system the top edge is -(y + height): y = -64 and height = 128 give -64, so
    // row 0 appears at plot y 64.
    const QRect target(m_x, -(m_y + m_height), m_width, m_height);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawPixmap(target, *m_image, QRect(0, 0, m_image->width(), m_image->height()));
    painter.restore();
}

void PlotImageFeature::translate(const QPointF&) {}
