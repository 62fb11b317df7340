#include "orientationlabel_p.h"

#include <QPainter>

OrientationLabel::OrientationLabel(QWidget* parent)
    : QLabel(parent)
{
}

QSize OrientationLabel::minimumSizeHint() const
{
    const QRect box = fontMetrics().tightBoundingRect(text());
    const int w = box.width();
    const int h = box.height();
    if (angle == 90 || angle == 270)
        return QSize(h + 5, w + 5);
    return QSize(w + 5, h + 5);
}

QSize OrientationLabel::sizeHint() const
{
    return minimumSizeHint();
}

void OrientationLabel::paintEvent(QPaintEvent*)
{
    const QSize m = minimumSizeHint();
    QPainter painter(this);
    switch (angle) {
    case 0:
        painter.drawText(QPoint(0, int(float(m.height()) * 0.75f)), text());
        break;
    case 180:
        painter.translate(m.width(), 0);
        painter.rotate(180);
        painter.drawText(QPoint(0, -int(float(m.height()) * 0.75f)), text());
        break;
    case 90:
        painter.rotate(90);
        painter.drawText(QPoint(0, -int(float(m.width()) * 0.25f)), text());
        break;
    case 270:
        painter.translate(m.width(), m.height());
        painter.rotate(270);
        painter.drawText(QPoint(0, -int(float(m.width()) * 0.25f)), text());
        break;
    default:
        break;
    }
}
