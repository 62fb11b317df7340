// Private state of XJQtBufferedChannel.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel_p.h"
#include "xjqtbufferedchannel.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

class KESTRINE_EXPORT XJQtBufferedChannelPrivate : public XJQtBaseChannelPrivate
{
    Q_DECLARE_PUBLIC(XJQtBufferedChannel)

public:
    explicit XJQtBufferedChannelPrivate(XJQtBufferedChannel* q);
    XJQtBufferedChannelPrivate(const XJQtBufferedChannelPrivate&) = default;
    XJQtBufferedChannelPrivate(XJQtBufferedChannelPrivate&&) = default;
    XJQtBufferedChannelPrivate& operator=(const XJQtBufferedChannelPrivate&) = default;
    XJQtBufferedChannelPrivate& operator=(XJQtBufferedChannelPrivate&&) = default;
    ~XJQtBufferedChannelPrivate() override;

    // Stores the points with clamped coordinates and notes whether they can be thinned per pixel column.
    void storeData(const QVector<QPointF>& points);

    QVector<QPointF> data;
    int channelNr = 0;
    QRectF boundingRect;
    // X ascending and every coordinate finite: the polyline may be reduced to min/max per pixel column.
    bool sortedFinite = true;
};
