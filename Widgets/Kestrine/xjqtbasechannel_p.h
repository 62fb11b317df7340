// Private state of XJQtBaseChannel; exported so that other libraries can derive channels.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>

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
};
