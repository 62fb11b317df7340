// Channel that draws one series of points as a polyline with optional markers.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel.h"

#include <QPointF>
#include <QRectF>
#include <QVector>

class XJQtBufferedChannelPrivate;

class KESTRINE_EXPORT XJQtBufferedChannel : public XJQtBaseChannel
{
    Q_OBJECT
    Q_PROPERTY(int channelNr READ channelNr WRITE setChannelNr)

public:
    explicit XJQtBufferedChannel(QWidget* parent = nullptr);
    ~XJQtBufferedChannel() override;

    QRectF boundingRect() const override;
    int channelNr() const;
    int reduceTo() const;
    const QVector<QPointF>& data() const;

    void paint(QPainter& painter) override;

    // Takes the points another channel holds together with what it found out about them
    // (their extent and per-block extremes), as setData would find them again: for a
    // second plot of the same data, such as an overview.
    void shareData(const XJQtBufferedChannel& source, const QRectF& boundingRect);

public Q_SLOTS:
    void setData(const QVector<double>& dataX, const QVector<double>& dataY);
    void setData(const QVector<double>& dataX, const QVector<double>& dataY, const QRectF& boundingRect);
    void setData(const QVector<QPointF>& points);
    void setData(const QVector<QPointF>& points, const QRectF& boundingRect);
    void setData(QVector<double> dataY, double startIdx = 0.0, double step = 1.0);
    void setBoundingRect(const QRectF& boundingRect);
    void setChannelNr(int channelNr);
    void clear() override;

protected:
    explicit XJQtBufferedChannel(XJQtBufferedChannelPrivate& dd, QWidget* parent = nullptr);

private:
    Q_DECLARE_PRIVATE(XJQtBufferedChannel)
    Q_DISABLE_COPY(XJQtBufferedChannel)
};
