/*
 * Draws a round status light with a radial gradient running from a lighter spot to the body color.
 * setColor() stores the color, derives the highlight from it and schedules a repaint; paintEvent()
 * reads both, or two greys while the widget is disabled.
 */
#include "Lumbrin/xjqtstatusled.h"
#include "xjqtstatusled_p.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

XJQtStatusLedPrivate::XJQtStatusLedPrivate(XJQtStatusLed* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtStatusLed::XJQtStatusLed(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtStatusLedPrivate(this))
{
    // The stored color is still an invalid QColor, which differs from red, so the setter runs in
    // full and fills the highlight too.
    setColor(QColor(255, 0, 0));
}

XJQtStatusLed::~XJQtStatusLed()
{
    // The private widget is created without a Qt parent, so nothing else would delete it.
    delete d_ptr;
}

QColor XJQtStatusLed::color() const
{
    Q_D(const XJQtStatusLed);
    return d->color;
}

void XJQtStatusLed::setColor(QColor c)
{
    Q_D(XJQtStatusLed);
    if (c == d->color)
        return;
    d->color = c;
    // Each channel is raised by 100 and capped at 255: (200, 0, 0) gives (255, 100, 100).
    d->highlight = QColor(std::min(c.red() + 100, 255), std::min(c.green() + 100, 255), std::min(c.blue() + 100, 255));
    emit colorChanged(c);
    update();
}

QSize XJQtStatusLed::sizeHint() const
{
    const int h = QFontMetrics(QApplication::font()).height();
    return QSize(h, h);
}

QSize XJQtStatusLed::minimumSizeHint() const
{
    return sizeHint();
}

void XJQtStatusLed::paintEvent(QPaintEvent*)
{
    Q_D(const XJQtStatusLed);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QColor body = isEnabled() ? d->color : QColor(180, 180, 180, 255);
    const QColor spot = isEnabled() ? d->highlight : QColor(220, 220, 220, 255);

    const int w = width();
    const int h = height();
    const int diameter = std::min(w, h);
    const int cx = (w - 1) / 2;
    const int cy = (h - 1) / 2;
    // Two pixels less than the shorter side keeps the one pixel outline inside the widget.
    QRect led(0, 0, diameter - 2, diameter - 2);
    led.moveCenter(QPoint(cx, cy));

    // Integer division: at 16 by 16 the center is (7, 7), the bright spot sits at (4, 4) and the
    // gradient radius is 8.
    QRadialGradient gradient(QPointF(cx - diameter / 5, cy - diameter / 5), diameter / 2);
    gradient.setColorAt(0, spot);
    gradient.setColorAt(1, body);
    painter.setBrush(gradient);
    painter.setPen(QPen(body, 1, Qt::SolidLine));
    painter.drawEllipse(led);
}
