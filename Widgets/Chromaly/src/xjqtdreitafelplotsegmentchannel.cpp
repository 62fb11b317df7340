#include "xjqtdreitafelplotsegmentchannel.h"

#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace chromaly_segment {

// L*C*h to L*a*b*; the reference white does not enter this step.
void lchToLab(double l, double c, double h, double* lab)
{
    lab[0] = l;
    lab[1] = c;
    lab[2] = h;
    XJQtColorWidgetBase::convertColor(XJQtColorWidgetBase::LCh, XJQtColorWidgetBase::LAB, lab[0], lab[1], lab[2],
                                      XJQtColorWidgetBase::D65, XJQtColorWidgetBase::TwoDegrees);
}

} // namespace chromaly_segment

XJQtDreitafelPlotSegmentChannel::XJQtDreitafelPlotSegmentChannel(const DreitafelGeometry::GeometricalObject& source,
                                                                 XJQtPlotChannel* channel)
    : QObject(nullptr)
    , object(source)
{
    const double l = object.firstColorValue;
    const double c = object.secondColorValue;
    const double h = object.thirdColorValue;
    const double dc = object.segmentLimitHalfDistance;
    const double dh = object.segmentLimitHalfAngle;

    chromaly_segment::lchToLab(l, c, h, labCentre);
    if (channel)
        channel->setPoints({QPointF(labCentre[1], labCentre[2])});

    double inner[3];
    double outer[3];
    double corner[3];
    chromaly_segment::lchToLab(l, std::max(c - dc, 0.0), 0.0, inner);
    chromaly_segment::lchToLab(l, c + dc, 0.0, outer);
    chromaly_segment::lchToLab(l, std::max(c - dc, 0.0), h + dh, corner);
    const double rIn = std::fabs(inner[1]);
    const double rOut = std::fabs(outer[1]);

    // Qt's angle -theta is the hue theta here: the plot draws y upward.
    const QRectF outerSquare(-rOut, -rOut, 2.0 * rOut, 2.0 * rOut);
    const QRectF innerSquare(-rIn, -rIn, 2.0 * rIn, 2.0 * rIn);
    sectorPath.arcMoveTo(outerSquare, -(h - dh));
    sectorPath.arcTo(outerSquare, -(h - dh), -2.0 * dh);
    sectorPath.lineTo(QPointF(corner[1], corner[2]));
    sectorPath.arcTo(innerSquare, -(h + dh), 2.0 * dh);
    sectorPath.closeSubpath();
    sectorBounds = sectorPath.boundingRect();
}

XJQtDreitafelPlotSegmentChannel::~XJQtDreitafelPlotSegmentChannel() = default;

void XJQtDreitafelPlotSegmentChannel::paint(QPainter& painter, QSizeF)
{
    // Pen, brush and transform are the channel's.
    painter.drawPath(sectorPath);
}

void XJQtDreitafelPlotSegmentChannel::moveBy(const QPointF&)
{
}

QRectF XJQtDreitafelPlotSegmentChannel::boundingRectangle() const
{
    return sectorBounds;
}
