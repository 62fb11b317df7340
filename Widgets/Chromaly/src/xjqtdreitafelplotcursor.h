#ifndef XJQTDREITAFELPLOTCURSOR_H
#define XJQTDREITAFELPLOTCURSOR_H

#include "Kestrine/xjqtplotchannel.h"

#include <QObject>

class XJQtPlot;

// The current colour in one panel of the three-panel plot: a grey circle with four ticks
// and a black dot, drawn by the panel's cursor channel in plot units. Its size is given in
// pixels and turned into plot units whenever the plot paints or resizes, so the circle
// keeps its size on the screen when the user zooms.
class XJQtDreitafelPlotCursor : public QObject, public XJQtPlotFeature
{
    Q_OBJECT

public:
    explicit XJQtDreitafelPlotCursor(XJQtPlot* plot);
    ~XJQtDreitafelPlotCursor() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void paint(QPainter& painter, QSizeF handleSize) override;
    // The cursor does not move with its channel's content.
    void moveBy(const QPointF& delta) override;
    QRectF boundingRectangle() const override;

    double x = 0.0;
    double y = 0.0;
    double radiusX = 0.0;
    double radiusY = 0.0;
    double pixelRadius = 0.0;
    bool visible = false;
    XJQtPlot* plot;
};

#endif // XJQTDREITAFELPLOTCURSOR_H
