#ifndef XJQTDREITAFELPLOTSEGMENTCHANNEL_H
#define XJQTDREITAFELPLOTSEGMENTCHANNEL_H

#include "Chromaly/dreitafelgeometry.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QObject>
#include <QPainterPath>
#include <QRectF>

// The a*b* view of a segment tolerance (L*C*h): an annular sector around the hue, drawn
// by the lower-left object channel, which is also its parent. Despite its name it is a
// feature of a channel, not a channel.
class XJQtDreitafelPlotSegmentChannel : public QObject, public XJQtPlotFeature
{
    Q_OBJECT

public:
    XJQtDreitafelPlotSegmentChannel(const DreitafelGeometry::GeometricalObject& object, XJQtPlotChannel* channel);
    ~XJQtDreitafelPlotSegmentChannel() override;

    void paint(QPainter& painter, QSizeF handleSize) override;
    void moveBy(const QPointF& delta) override;
    QRectF boundingRectangle() const override;

    DreitafelGeometry::GeometricalObject object;
    double labCentre[3] = {0.0, 0.0, 0.0};
    QPainterPath sectorPath;
    QRectF sectorBounds;
};

#endif // XJQTDREITAFELPLOTSEGMENTCHANNEL_H
