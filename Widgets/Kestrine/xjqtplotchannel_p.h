// Private state of XJQtPlotChannel and XJQtPlotFeature; exported so that other libraries can derive.
#pragma once

#include "kestrine_global.h"
#include "xjqtbasechannel_p.h"
#include "xjqtplotchannel.h"

#include <QHash>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVector>

#include <functional>

class KESTRINE_EXPORT XJQtPlotFeaturePrivate
{
public:
    explicit XJQtPlotFeaturePrivate(XJQtPlotFeature* q)
        : q_ptr(q)
    {
    }

    XJQtPlotFeature* q_ptr;
    XJQtPlotChannel* parentChannel = nullptr;
};

class KESTRINE_EXPORT XJQtPlotChannelPrivate : public XJQtBaseChannelPrivate
{
    Q_DECLARE_PUBLIC(XJQtPlotChannel)

public:
    using ContentType = XJQtPlotChannel::ContentType;
    using ContentTypes = XJQtPlotChannel::ContentTypes;
    // Changes the grabbed feature, kind or channel by a mouse delta in data units.
    using DragOperation = std::function<void(const QPointF& delta)>;

    explicit XJQtPlotChannelPrivate(XJQtPlotChannel* q);
    XJQtPlotChannelPrivate(const XJQtPlotChannelPrivate&) = default;
    XJQtPlotChannelPrivate& operator=(const XJQtPlotChannelPrivate&) = default;
    ~XJQtPlotChannelPrivate() override;

    static XJQtPlotChannelPrivate* get(XJQtPlotChannel* channel) { return channel->d_func(); }

    // Bounds
    QRectF boundingRectangle(const QVector<QLineF>& lines, bool extend) const;
    static QRectF boundingRectangle(const QVector<QRectF>& rectangles);
    QLineF extendToBorder(const QLineF& line) const { return extendToBorder(line, canvas); }
    static QLineF extendToBorder(const QLineF& line, const QRectF& border);
    void updateBoundingRect();
    void clearFeature(ContentType type);
    void emitChangedData(ContentTypes types);

    // Painting
    void paintPoints(QPainter& painter, QSizeF handleSize);
    void paintRectangles(QPainter& painter, QSizeF handleSize);
    void paintCircles(QPainter& painter, QSizeF handleSize);
    void paintLines(QPainter& painter, QSizeF handleSize, bool lines);

    // Hit tests and editing
    bool selectFeature(const QRectF& hitRect);
    bool selectPoints(const QRectF& hitRect, Qt::CursorShape& cursor);
    bool selectLineSegments(const QRectF& hitRect, Qt::CursorShape& cursor);
    bool selectLines(const QRectF& hitRect, Qt::CursorShape& cursor);
    bool selectRectangles(const QRectF& hitRect, Qt::CursorShape& cursor);
    bool selectCircles(const QRectF& hitRect, Qt::CursorShape& cursor);
    void setEditingActive(bool active);

    // The 10 x 10 pixel square around a widget position, in data coordinates.
    QRectF hitRectAt(const QPointF& pos) const;
    // After a content setter: the kind's bounds are renewed, the selection is checked again.
    void contentChanged(ContentType type, const QRectF& bounds);
    void dropSelection();
    // The point of the line nearest to the centre of the hit rectangle lies in it.
    static bool isNear(const QLineF& line, const QRectF& hitRect);
    // The same for a line as drawn: straight between its placed ends.
    bool isNearAsDrawn(const QLineF& line, const QRectF& hitRect) const;
    bool isNearInfiniteAsDrawn(const QLineF& line, const QRectF& hitRect) const;

    // Where a feature is drawn, in the units of the painter's transform: the data point
    // itself, or its decimal logarithm on a logarithmic axis (NaN for values <= 0 there,
    // which are not drawn). Features are kept and edited in data units; every point that
    // defines one (corners, ends, centres, handles) is placed on its own.
    QPointF place(const QPointF& p) const { return logarithmic() ? toScale(p) : p; }
    QLineF place(const QLineF& l) const { return QLineF(place(l.p1()), place(l.p2())); }
    QRectF place(const QRectF& r) const { return QRectF(place(r.topLeft()), place(r.bottomRight())); }
    QPointF fromScale(const QPointF& s) const
    {
        return QPointF(logX ? std::pow(10.0, s.x()) : s.x(), logY ? std::pow(10.0, s.y()) : s.y());
    }
    static bool isPlaced(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
    static bool isPlaced(const QRectF& r) { return isPlaced(r.topLeft()) && isPlaced(r.bottomRight()); }
    // The data point under a widget position (the centre of its hit rectangle).
    QPointF dataAt(const QPointF& pos) const;
    QRectF boundsOf(ContentType type) const { return featureBounds.value(int(type)); }
    bool hasContent(ContentType type) const;

    Qt::Orientations movementDirections = Qt::Horizontal | Qt::Vertical;
    QRectF hitRect;
    DragOperation dragOperation;
    QTransform inverseTransform;
    bool editable = false;
    bool pointsEditable = true;
    bool circlesEditable = true;
    bool rectanglesEditable = true;
    bool linesEditable = true;
    bool lineSegmentsEditable = true;
    bool keepCenterAtResize = false;
    bool draggingFeature = false;
    QPointF lastHitCenter;
    XJQtPlotFeature* customFeature = nullptr;
    QPolygonF points;
    QVector<QLineF> lines;
    QVector<QLineF> lineSegments;
    QVector<QRectF> rectangles;
    QVector<QRectF> circles;
    QRectF boundingRect;
    QHash<int, QRectF> featureBounds;
    int selectedContent = XJQtPlotChannel::None;
    bool movable = false;
    bool connectFirstAndLastPoint = false;
    bool pointsMovable = true;
    bool circlesMovable = true;
    bool rectanglesMovable = true;
    bool linesMovable = true;
    bool lineSegmentsMovable = true;
    bool editingActive = false;
    bool resizableFeatures = true;
    XJQtPlotChannel::EditingNotification editingNotification = XJQtPlotChannel::NotifyWhenFinished;
};
