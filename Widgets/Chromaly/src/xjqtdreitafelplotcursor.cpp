#include "xjqtdreitafelplotcursor.h"

#include "Kestrine/xjqtplot.h"

#include <QEvent>
#include <QPainter>

XJQtDreitafelPlotCursor::XJQtDreitafelPlotCursor(XJQtPlot* cursorPlot)
    : QObject(nullptr)
    , plot(cursorPlot)
{
    if (plot)
        plot->installEventFilter(this);
}

XJQtDreitafelPlotCursor::~XJQtDreitafelPlotCursor() = default;

bool XJQtDreitafelPlotCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot && (event->type() == QEvent::Resize || event->type() == QEvent::Paint)) {
        // The whole widget, margins and axes included, stands for the canvas.
        const QRectF canvas = plot->canvas(XJQtPlot::COSY_0);
        if (plot->height() > 0)
            radiusY = canvas.height() / plot->height() * pixelRadius;
        if (plot->width() > 0)
            radiusX = canvas.width() / plot->width() * pixelRadius;
    }
    return false;
}

void XJQtDreitafelPlotCursor::paint(QPainter& painter, QSizeF)
{
    if (!visible)
        return;
    QPen pen = painter.pen();
    pen.setColor(Qt::gray);
    pen.setWidthF(3.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    const QPointF centre(x, y);
    painter.drawEllipse(centre, radiusX, radiusY);
    painter.drawLine(QPointF(x - 1.25 * radiusX, y), QPointF(x - 0.75 * radiusX, y));
    painter.drawLine(QPointF(x + 1.25 * radiusX, y), QPointF(x + 0.75 * radiusX, y));
    painter.drawLine(QPointF(x, y - 1.25 * radiusY), QPointF(x, y - 0.75 * radiusY));
    painter.drawLine(QPointF(x, y + 1.25 * radiusY), QPointF(x, y + 0.75 * radiusY));
    pen = painter.pen();
    pen.setColor(Qt::black);
    painter.setPen(pen);
    painter.drawEllipse(centre, radiusX / 20.0, radiusY / 20.0);
}

void XJQtDreitafelPlotCursor::moveBy(const QPointF&)
{
}

QRectF XJQtDreitafelPlotCursor::boundingRectangle() const
{
    return QRectF(x - radiusX, y - radiusY, 2.0 * radiusX, 2.0 * radiusY);
}
