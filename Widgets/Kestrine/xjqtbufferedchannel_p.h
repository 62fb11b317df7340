// Private state of XJQtBufferedChannel.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel_p.h"
#include "xjqtbufferedchannel.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <memory>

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
    // Summary of each block of kBlockSize points: where it starts in X and its lowest and
    // highest point (first occurrence). Pixel columns that span whole blocks take their
    // extremes from here instead of from every point. Where in the block the extremes lie is
    // looked up only for the blocks a painted column takes them from (-1 until then).
    static constexpr int kBlockSize = 64;
    struct Block
    {
        double firstX;
        double minY;
        double maxY;
        // Sum of |dy| of the steps into the block's points: how far the line travels up and
        // down. Only dashed lines need it: found on first use (-1 until then).
        double travel;
        int minIndex;
        int maxIndex;
    };
    QVector<Block> blocks;
    // The index of block b's lowest (or highest) point, found on first use.
    int blockMinIndex(int b);
    int blockMaxIndex(int b);
    double blockTravel(int b);
    // Extent of the stored points.
    QRectF extent;
    // False when a coordinate lies beyond the supported range and the data must be clamped.
    bool buildBlocks();
    // Counts the data sets stored: a reduction made for one is never taken for another.
    quint64 dataGeneration = 0;
    // The last reduction of the points to pixel columns, kept for repaints that change
    // neither the points nor their mapping.
    struct ReductionCache;
    std::shared_ptr<ReductionCache> reduction;
};
