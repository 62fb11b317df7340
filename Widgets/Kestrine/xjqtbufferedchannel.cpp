#include "xjqtbufferedchannel.h"
#include "xjqtbufferedchannel_p.h"

#include <QPainter>
#include <QPolygonF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

double clip(double v)
{
    return XJQtBaseChannelPrivate::clipCoordinateValueToSupportedRange(v);
}

// Appends the points of data[first..last] in pixels, keeping of every pixel column only the
// first, lowest, highest and last point in their original order. For a polyline whose X
// grows along the data this lights the same pixels as drawing every point.
void appendColumnReduced(const QPointF* data, int first, int last, double sx, double dx, double sy, double dy,
                         QPolygonF& out)
{
    int i = first;
    while (i <= last) {
        const double px0 = sx * data[i].x() + dx;
        const double col = std::floor(px0);
        int iFirst = i, iMin = i, iMax = i, iLast = i;
        double yMin = data[i].y(), yMax = data[i].y();
        ++i;
        while (i <= last) {
            const double px = sx * data[i].x() + dx;
            if (std::floor(px) != col)
                break;
            const double y = data[i].y();
            if (y < yMin) {
                yMin = y;
                iMin = i;
            }
            if (y > yMax) {
                yMax = y;
                iMax = i;
            }
            iLast = i;
            ++i;
        }
        int order[4] = {iFirst, std::min(iMin, iMax), std::max(iMin, iMax), iLast};
        int previous = -1;
        for (int k : order) {
            if (k == previous)
                continue;
            previous = k;
            out.append(QPointF(sx * data[k].x() + dx, sy * data[k].y() + dy));
        }
    }
}

} // namespace

XJQtBufferedChannelPrivate::XJQtBufferedChannelPrivate(XJQtBufferedChannel* q)
    : XJQtBaseChannelPrivate(q)
{
}

XJQtBufferedChannelPrivate::~XJQtBufferedChannelPrivate() = default;

void XJQtBufferedChannelPrivate::storeData(const QVector<QPointF>& points)
{
    data = points;
    bool sorted = true;
    double previousX = -HUGE_VAL;
    for (QPointF& p : data) {
        p.setX(clip(p.x()));
        p.setY(clip(p.y()));
        if (sorted && (!std::isfinite(p.x()) || !std::isfinite(p.y()) || p.x() < previousX))
            sorted = false;
        previousX = p.x();
    }
    sortedFinite = sorted;
}

XJQtBufferedChannel::XJQtBufferedChannel(QWidget* parent)
    : XJQtBaseChannel(*new XJQtBufferedChannelPrivate(this))
{
    setParent(parent);
    setVisible(true);
}

XJQtBufferedChannel::XJQtBufferedChannel(XJQtBufferedChannelPrivate& dd, QWidget* parent)
    : XJQtBaseChannel(dd)
{
    setParent(parent);
    setVisible(true);
}

XJQtBufferedChannel::~XJQtBufferedChannel() = default;

QRectF XJQtBufferedChannel::boundingRect() const { return d_func()->boundingRect; }
int XJQtBufferedChannel::channelNr() const { return d_func()->channelNr; }
const QVector<QPointF>& XJQtBufferedChannel::data() const { return d_func()->data; }

void XJQtBufferedChannel::setChannelNr(int channelNr)
{
    Q_D(XJQtBufferedChannel);
    if (d->channelNr != channelNr)
        d->channelNr = channelNr;
}

int XJQtBufferedChannel::reduceTo() const
{
    return width() >= 1 ? width() : 0;
}

void XJQtBufferedChannel::setData(const QVector<QPointF>& points, const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    if (d->data != points) {
        d->storeData(points);
        emit dataChanged(d->cosyX, d->cosyY);
        update();
    }
    setBoundingRect(boundingRect);
}

void XJQtBufferedChannel::setData(const QVector<QPointF>& points)
{
    setData(points, QPolygonF(points).boundingRect());
}

void XJQtBufferedChannel::setData(const QVector<double>& dataX, const QVector<double>& dataY)
{
    if (dataX.size() != dataY.size()) {
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).warning("dataX and dataY have different sizes");
        return;
    }
    QVector<QPointF> points(dataX.size());
    for (int i = 0; i < dataX.size(); ++i)
        points[i] = QPointF(dataX[i], dataY[i]);
    setData(points, QPolygonF(points).boundingRect());
}

void XJQtBufferedChannel::setData(const QVector<double>& dataX, const QVector<double>& dataY,
                                  const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    if (dataX.size() != dataY.size())
        return;
    QVector<QPointF> points(dataX.size());
    for (int i = 0; i < dataX.size(); ++i)
        points[i] = QPointF(dataX[i], dataY[i]);
    d->storeData(points);
    setBoundingRect(boundingRect);
    emit dataChanged(d->cosyX, d->cosyY);
    update();
}

void XJQtBufferedChannel::setData(QVector<double> dataY, double startIdx, double step)
{
    QVector<QPointF> points(dataY.size());
    double x = startIdx;
    for (int i = 0; i < dataY.size(); ++i) {
        points[i] = QPointF(x, dataY[i]);
        x += step;
    }
    setData(points, QPolygonF(points).boundingRect());
}

void XJQtBufferedChannel::setBoundingRect(const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    // Built from the clamped edges, so that each edge is exactly its clamped value.
    const double bottom = clip(boundingRect.bottom());
    const double top = clip(boundingRect.top());
    const double left = clip(boundingRect.left());
    const double right = clip(boundingRect.right());
    const QRectF r = boundingRect.isNull() ? boundingRect : QRectF(QPointF(left, top), QPointF(right, bottom));
    const QRectF& s = d->boundingRect;
    if (qFuzzyCompare(r.x(), s.x()) && qFuzzyCompare(r.y(), s.y()) && qFuzzyCompare(r.width(), s.width())
        && qFuzzyCompare(r.height(), s.height()))
        return;
    d->boundingRect = r;
    emit boundingRectChanged(r);
}

void XJQtBufferedChannel::clear()
{
    setData(QVector<QPointF>(), QPolygonF().boundingRect());
}

void XJQtBufferedChannel::paint(QPainter& painter)
{
    Q_D(XJQtBufferedChannel);
    if (isHidden())
        return;
    const QRectF c = d->canvas;
    const int ww = width();
    if (!(c.width() > 0) || ww <= 0)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, d->antialiasing);
    QPen pen(d->lineColor, d->lineWidth, d->lineStyle);
    pen.setCosmetic(true);
    painter.setPen(pen);

    // Snap the horizontal offset to whole pixels, so that a scrolling curve moves by whole
    // pixels. The snapped edge is the one the transform starts from: the right edge when the
    // X axis is inverted, so the curve stays where the channel's transform places it.
    const QTransform& t = d->transform;
    const double u = c.width() / ww;
    const double scale = ww / c.width();
    double snappedDx;
    if (d->axisXInverted) {
        const double r = std::fmod(c.right(), u);
        snappedDx = (c.right() - r) * scale;
    } else {
        const double r = std::fmod(c.left(), u);
        snappedDx = (r - c.left()) * scale;
    }
    const double sx = t.m11();
    const double sy = t.m22();
    const double dy = t.dy();
    const double dx = std::isfinite(snappedDx) ? snappedDx : t.dx();

    if (d->lineWidth >= 1 && d->lineStyle != Qt::NoPen && !d->data.isEmpty()) {
        const QVector<QPointF>& data = d->data;
        const int n = data.size();
        QPolygonF polyline;
        if (d->sortedFinite && d->lineStyle == Qt::SolidLine && n > 2 * ww && sx != 0) {
            // Only the points between the widget's edges can be seen; the polyline starts and
            // ends two pixels outside, so that its end caps stay out of sight.
            const double xa = (-2 - dx) / sx;
            const double xb = (ww + 2 - dx) / sx;
            const double xlo = std::min(xa, xb);
            const double xhi = std::max(xa, xb);
            auto lessX = [](const QPointF& p, double x) { return p.x() < x; };
            auto lessXr = [](double x, const QPointF& p) { return x < p.x(); };
            int first = int(std::lower_bound(data.begin(), data.end(), xlo, lessX) - data.begin()) - 1;
            int last = int(std::upper_bound(data.begin(), data.end(), xhi, lessXr) - data.begin());
            first = std::max(first, 0);
            last = std::min(last, n - 1);
            if (last - first + 1 > 2 * ww) {
                polyline.reserve(4 * ww + 16);
                appendColumnReduced(data.constData(), first, last, sx, dx, sy, dy, polyline);
            }
        }
        if (polyline.isEmpty()) {
            polyline.resize(n);
            for (int i = 0; i < n; ++i)
                polyline[i] = QPointF(sx * data[i].x() + dx, sy * data[i].y() + dy);
        }
        painter.drawPolyline(polyline);
    }

    if (d->pointSize > 0 && d->pointStyle != PointStyle_None) {
        painter.save();
        drawPoints(painter, d->data);
        painter.restore();
    }
    painter.restore();
}
