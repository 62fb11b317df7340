// Private state of XJQtBaseChannel; exported so that other libraries can derive channels.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>
#include <limits>

class KESTRINE_EXPORT XJQtBaseChannelPrivate
{
    Q_DECLARE_PUBLIC(XJQtBaseChannel)

public:
    explicit XJQtBaseChannelPrivate(XJQtBaseChannel* q);
    XJQtBaseChannelPrivate(const XJQtBaseChannelPrivate&) = default;
    XJQtBaseChannelPrivate& operator=(const XJQtBaseChannelPrivate&) = default;
    virtual ~XJQtBaseChannelPrivate();

    // Stored coordinates stay within +-1e300 so that transforms of them stay finite; NaN passes.
    static double clipCoordinateValueToSupportedRange(double value);
    static XJQtBaseChannelPrivate* get(XJQtBaseChannel* channel) { return channel->d_func(); }

    // A value in the units the transform works in: its decimal logarithm on a logarithmic
    // axis, where values <= 0 have no place (NaN, drawn as a gap).
    static double toScale(double value, bool logarithmic)
    {
        if (!logarithmic)
            return value;
        return value > 0 ? std::log10(value) : std::numeric_limits<double>::quiet_NaN();
    }
    QPointF toScale(const QPointF& p) const { return QPointF(toScale(p.x(), logX), toScale(p.y(), logY)); }
    // Data point -> pixel, through the logarithm where an axis is logarithmic.
    QPointF mapToPixelF(const QPointF& p) const { return transform.map(toScale(p)); }
    bool logarithmic() const { return logX || logY; }

    XJQtBaseChannel* q_ptr;
    QString name;
    bool antialiasing = false;
    bool useForScaling = true;
    XJQtBaseChannel::PointStyle pointStyle = XJQtBaseChannel::PointStyle_None;
    Qt::PenStyle lineStyle = Qt::SolidLine;
    QColor lineColor = Qt::black;
    QColor fillColor = Qt::transparent;
    int lineWidth = 1;
    int pointSize = 3;
    Qt::BrushStyle fillStyle = Qt::SolidPattern;
    QColor pointColor = Qt::black;
    QRectF canvas;
    XJQtPlot::CoordinateSystem cosyX = XJQtPlot::COSY_0;
    XJQtPlot::CoordinateSystem cosyY = XJQtPlot::COSY_0;
    QTransform transform;
    bool selectedForDisplay = false;
    bool updatesViaPlot = false;
    bool axisXInverted = false;
    bool axisYInverted = false;
    bool showInLegend = true;
    // Logarithmic X or Y axis of the channel's coordinate systems; the transform then maps
    // decimal logarithms. Channels that draw through the painter's transform leave it off.
    bool logX = false;
    bool logY = false;
    bool followsLogarithmicAxes = true;
};
