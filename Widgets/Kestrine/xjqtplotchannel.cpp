/*
 * Draws points, lines, line segments, rectangles, circles and one custom feature in a plot and
 * lets the mouse move or resize them. New shapes are stored in the private object, and
 * contentChanged then refreshes the channel's rectangle and repaints. A mouse move turns the pixel
 * position into a hit rectangle in data units. selectFeature searches there and leaves a closure
 * in dragOperation, which further moves run with the mouse delta until the release. A press tests
 * the hit rectangle of the last move, so moves have to arrive first. Hit tests and painting
 * compute handle positions separately and must agree.
 */
#include "xjqtplotchannel.h"
#include "xjqtplotchannel_p.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The overloads for points and lines come down to this one, coordinate by coordinate. Each end of
// a line is therefore limited on its own, and a line with one end outside the range changes its
// slope.
double clip(double v)
{
    return XJQtBaseChannelPrivate::clipCoordinateValueToSupportedRange(v);
}

QPointF clip(const QPointF& p)
{
    return QPointF(clip(p.x()), clip(p.y()));
}

QLineF clip(const QLineF& l)
{
    return QLineF(clip(l.p1()), clip(l.p2()));
}

// Goes into selectedContent when the whole channel is grabbed and is later read as a set of
// ContentType flags. It has to contain the bit of each kind that such a drag should report.
constexpr int kWholeChannel = 63;
constexpr double kCos45 = 0.70710678118654752440;

void drawHandleSquare(QPainter& painter, const QPointF& at, const QSizeF& size)
{
    // The size is in the painter's current logical units, the same as the position, so callers
    // must convert pixel sizes before they pass them.
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(at);
    painter.drawRect(r);
}

// A horizontal and a vertical line through the point, as long as the handle is wide and high.
void drawHandleCross(QPainter& painter, const QPointF& at, const QSizeF& size)
{
    const double hw = size.width() / 2;
    const double hh = size.height() / 2;
    painter.drawLine(QPointF(at.x() - hw, at.y()), QPointF(at.x() + hw, at.y()));
    painter.drawLine(QPointF(at.x(), at.y() - hh), QPointF(at.x(), at.y() + hh));
}

// ((m - e) / half-axes)^2 summed: below 1 inside the ellipse, above 1 outside.
double ellipseMeasure(const QRectF& ellipse, const QPointF& m)
{
    // Divides by the half-axes, so the ellipse needs a width and height other than zero. For an
    // ellipse 10 wide and 4 high around the origin, the point (5, 0) gives 1 and (0, 1) gives
    // 0.25.
    const double a = ellipse.width() / 2;
    const double b = ellipse.height() / 2;
    const QPointF e = ellipse.center();
    const double u = (m.x() - e.x()) / a;
    const double v = (m.y() - e.y()) / b;
    return u * u + v * v;
}

// Handles are solid outlines without fill, whatever the channel's style.
class HandleState
{
public:
    // Saves the painter here and restores it in the destructor, so the handle pen ends with the
    // enclosing scope, early returns included. Pen colour and width stay as the channel set them.
    // The painter must outlive this object.
    explicit HandleState(QPainter& painter)
        : m_painter(painter)
    {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        QPen pen = painter.pen();
        pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
    }
    ~HandleState() { m_painter.restore(); }

private:
    QPainter& m_painter;
};

} // namespace

// ---------------------------------------------------------------------------
// XJQtPlotFeature

XJQtPlotFeature::XJQtPlotFeature()
    : d_ptr(new XJQtPlotFeaturePrivate(this))
{
}

XJQtPlotFeature::~XJQtPlotFeature()
{
    delete d_ptr;
}

// The default is a null rectangle, which updateBoundingRect skips. A feature that should count in
// the channel's extent has to override this.
QRectF XJQtPlotFeature::boundingRectangle() const
{
    return QRectF();
}

XJQtPlotChannel* XJQtPlotFeature::parentChannel() const
{
    return d_func()->parentChannel;
}

// Without a parent channel this does nothing, so a feature may call it before it has been given to
// a channel.
void XJQtPlotFeature::update()
{
    if (XJQtPlotChannel* channel = d_func()->parentChannel)
        channel->update();
}

// Sets only the back pointer. setCustomFeature calls this and is the place where the channel
// itself learns of the feature.
void XJQtPlotFeature::setParentChannel(XJQtPlotChannel* channel)
{
    d_func()->parentChannel = channel;
}

// ---------------------------------------------------------------------------
// XJQtPlotChannelPrivate

XJQtPlotChannelPrivate::XJQtPlotChannelPrivate(XJQtPlotChannel* q)
    : XJQtBaseChannelPrivate(q)
{
}

XJQtPlotChannelPrivate::~XJQtPlotChannelPrivate() = default;

// Answers for one kind at a time; a combination of flags ends in the default branch and gives
// false. The group hit tests and the centre crosses ask here before they use a kind's bounds.
bool XJQtPlotChannelPrivate::hasContent(ContentType type) const
{
    switch (type) {
    case XJQtPlotChannel::Points:
        return !points.isEmpty();
    case XJQtPlotChannel::Lines:
        return !lines.isEmpty();
    case XJQtPlotChannel::LineSegments:
        return !lineSegments.isEmpty();
    case XJQtPlotChannel::Rectangles:
        return !rectangles.isEmpty();
    case XJQtPlotChannel::Circles:
        return !circles.isEmpty();
    case XJQtPlotChannel::Custom:
        return customFeature != nullptr;
    default:
        return false;
    }
}

// With extend set, each line is first replaced by its stretch across the canvas, so the result
// depends on the canvas as well as on the list. An empty list gives a null rectangle, which the
// channel's union skips.
QRectF XJQtPlotChannelPrivate::boundingRectangle(const QVector<QLineF>& list, bool extend) const
{
    if (list.isEmpty())
        return QRectF();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The first line seeds the extremes. Starting from the zeros above would pull the origin into
    // the extent: lines between x = 5 and x = 9 would report 0 to 9.
    bool first = true;
    for (const QLineF& given : list) {
        const QLineF l = extend ? extendToBorder(given) : given;
        const double x1 = std::min(l.x1(), l.x2()), x2 = std::max(l.x1(), l.x2());
        const double y1 = std::min(l.y1(), l.y2()), y2 = std::max(l.y1(), l.y2());
        if (first) {
            minX = x1, maxX = x2, minY = y1, maxY = y2;
            first = false;
        } else {
            minX = std::min(minX, x1), maxX = std::max(maxX, x2);
            minY = std::min(minY, y1), maxY = std::max(maxY, y2);
        }
    }
    QRectF r(QPointF(minX, minY), QPointF(maxX, maxY));
    // Infinite lines add only a point to the channel's extent, whatever the canvas.
    if (extend)
        r = QRectF(r.center(), QSizeF(0, 0));
    // Flat rectangles must still count in unions, which drop empty ones.
    if (std::fabs(r.width()) <= 1e-12)
        r.setWidth(DBL_MIN);
    // Example: a single segment from (0, 5) to (10, 5) gives width 10 and height DBL_MIN, so the
    // rectangle still passes isValid and gets its centre cross.
    if (std::fabs(r.height()) <= 1e-12)
        r.setHeight(DBL_MIN);
    return r;
}

// united hands back the other rectangle unchanged when one side is null. A single rectangle
// therefore keeps a negative width or height here, which is why mouseReleaseEvent normalises the
// shapes before it calls this.
QRectF XJQtPlotChannelPrivate::boundingRectangle(const QVector<QRectF>& list)
{
    QRectF r;
    for (const QRectF& x : list)
        r = r.united(x);
    return r;
}

// Treats both the line and the four edges as infinite, so up to four hits arise, and the two
// nearest to the centre are taken as the border points. On a canvas from 0 to 10 in both
// directions, the line through (0, 2) and (10, 7) also meets the top at (-4, 0) and the bottom at
// (16, 10). The squared distances from (5, 5) are 34, 29, 106 and 146, so the result runs from
// (10, 7) to (0, 2). The direction of the input is not kept.
QLineF XJQtPlotChannelPrivate::extendToBorder(const QLineF& line, const QRectF& c)
{
    const QLineF edges[] = {QLineF(c.topLeft(), c.bottomLeft()), QLineF(c.topRight(), c.bottomRight()),
                            QLineF(c.topLeft(), c.topRight()), QLineF(c.bottomLeft(), c.bottomRight())};
    QVector<QPointF> hits;
    for (const QLineF& edge : edges) {
        QPointF p;
        if (line.intersects(edge, &p) != QLineF::NoIntersection)
            hits.append(p);
    }
    // A horizontal or vertical line is parallel to two edges and has just the two hits it needs. A
    // line without length has no direction and hits nothing, which gives the null line that
    // callers test for.
    if (hits.size() < 2)
        return QLineF();
    const QPointF centre = c.center();
    auto distance = [&centre](const QPointF& p) {
        const double dx = p.x() - centre.x();
        const double dy = p.y() - centre.y();
        return dx * dx + dy * dy;
    };
    // Equal distances keep the edge order left, right, top, bottom.
    std::stable_sort(hits.begin(), hits.end(),
                     [&distance](const QPointF& a, const QPointF& b) { return distance(a) < distance(b); });
    // The order for ties matters on a diagonal. The line y = x on a square canvas from 0 to 10
    // hits (0, 0), (10, 10), (0, 0) and (10, 10), all equally far from the centre. Taking left and
    // right first gives two different corners, where another order could give the same corner
    // twice and a line of no length.
    return QLineF(hits.at(0), hits.at(1));
}

// Rebuilds the channel's rectangle from the bounds of the kinds, so these must be up to date
// before the call.
void XJQtPlotChannelPrivate::updateBoundingRect()
{
    Q_Q(XJQtPlotChannel);
    // Kinds without extent (a single point) leave the union as it is.
    QRectF r;
    for (auto it = featureBounds.cbegin(); it != featureBounds.cend(); ++it) {
        if (!it.value().isNull())
            r = r.united(it.value());
    }
    // The comparison is relative, so rounding noise from repeated unions raises no signal: 100 and
    // 100.00000000001 count as equal. A zero equals only another zero here.
    if (qFuzzyCompare(r.x(), boundingRect.x()) && qFuzzyCompare(r.y(), boundingRect.y())
        && qFuzzyCompare(r.width(), boundingRect.width()) && qFuzzyCompare(r.height(), boundingRect.height()))
        return;
    // Stored before the signal, so that a slot calling boundingRect() reads the new value.
    boundingRect = r;
    emit q->boundingRectChanged(r);
}

// Clears the state first and signals last, so a slot on editingActiveChanged already finds no drag
// in progress.
void XJQtPlotChannelPrivate::dropSelection()
{
    selectedContent = XJQtPlotChannel::None;
    draggingFeature = false;
    dragOperation = nullptr;
    setEditingActive(false);
}

// The setters come here after they have stored their data. The bounds are refreshed before the hit
// test because selectFeature looks at the centres of those bounds.
void XJQtPlotChannelPrivate::contentChanged(ContentType type, const QRectF& bounds)
{
    Q_Q(XJQtPlotChannel);
    featureBounds[int(type)] = bounds;
    updateBoundingRect();
    // The selected kind was just replaced, so the index held in dragOperation may mean another
    // shape. The hit test is repeated at the last mouse position: a hit installs a new operation
    // and a running drag goes on with it, a miss ends the drag. The bit test also matches while
    // the whole channel is selected.
    if ((selectedContent & int(type)) && !selectFeature(hitRect))
        dropSelection();
    q->update();
}

void XJQtPlotChannelPrivate::clearFeature(ContentType type)
{
    Q_Q(XJQtPlotChannel);
    switch (type) {
    case XJQtPlotChannel::Points:
        points.clear();
        break;
    case XJQtPlotChannel::Lines:
        lines.clear();
        break;
    case XJQtPlotChannel::LineSegments:
        lineSegments.clear();
        break;
    case XJQtPlotChannel::Rectangles:
        rectangles.clear();
        break;
    case XJQtPlotChannel::Circles:
        circles.clear();
        break;
    default:
        return;
    }
    // An exact match, so clearing one kind does not end a drag of the whole channel, whose
    // selectedContent holds several bits.
    if (selectedContent == int(type)) {
        // A drag of what is gone is over; editing is no longer active either.
        dropSelection();
        // Only a hover selection of whatever else lies under the mouse. draggingFeature stays
        // false, so moving it takes a new press.
        selectFeature(hitRect);
    }
    q->update();
}

// One call can send several signals, as after a drag of the whole channel. Empty kinds stay
// silent. Emptiness is checked right before each signal, so a slot that empties another list also
// silences that list's signal if it comes later.
void XJQtPlotChannelPrivate::emitChangedData(ContentTypes types)
{
    Q_Q(XJQtPlotChannel);
    if (types.testFlag(XJQtPlotChannel::Points) && !points.isEmpty())
        emit q->pointsEdited(points);
    if (types.testFlag(XJQtPlotChannel::Lines) && !lines.isEmpty())
        emit q->linesEdited(lines);
    if (types.testFlag(XJQtPlotChannel::LineSegments) && !lineSegments.isEmpty())
        emit q->lineSegmentsEdited(lineSegments);
    if (types.testFlag(XJQtPlotChannel::Rectangles) && !rectangles.isEmpty())
        emit q->rectanglesEdited(rectangles);
    if (types.testFlag(XJQtPlotChannel::Circles) && !circles.isEmpty())
        emit q->circlesEdited(circles);
    if (types.testFlag(XJQtPlotChannel::Custom) && customFeature)
        emit q->customFeatureChanged();
}

// Signals on changes only, so callers may repeat a value freely. The member is set first, and a
// slot that reads editingActive() agrees with the argument.
void XJQtPlotChannelPrivate::setEditingActive(bool active)
{
    Q_Q(XJQtPlotChannel);
    if (editingActive == active)
        return;
    editingActive = active;
    emit q->editingActiveChanged(active);
}

// The tolerance is a square of 10 by 10 pixels around the mouse, expressed in data units, so it
// feels the same at each zoom. At 2 pixels per unit without an offset, the position (100, 60)
// gives x from 47.5 to 52.5 and y from 27.5 to 32.5.
QRectF XJQtPlotChannelPrivate::hitRectAt(const QPointF& pos) const
{
    const QRectF s = inverseTransform.mapRect(QRectF(pos.x() - 5, pos.y() - 5, 10, 10));
    if (!logarithmic())
        return s;
    // Each axis maps monotonically, so the square's data corners bound it exactly.
    return QRectF(fromScale(s.topLeft()), fromScale(s.bottomRight())).normalized();
}

// On linear axes the centre of the hit rectangle is the mouse position. On a logarithmic axis it
// is not: a square reaching from 1 to 100 has its centre at 50.5 while the mouse stands at 10. The
// position is therefore mapped on its own there.
QPointF XJQtPlotChannelPrivate::dataAt(const QPointF& pos) const
{
    if (!logarithmic())
        return hitRectAt(pos).center();
    return fromScale(inverseTransform.map(pos));
}

// On logarithmic axes a line is drawn straight between its placed ends and would be a curve in
// data units. Line and hit rectangle are both placed first, so the test follows what is on screen.
// If an end has no place on the axis the line cannot be hit.
bool XJQtPlotChannelPrivate::isNearAsDrawn(const QLineF& line, const QRectF& hitRect) const
{
    if (!logarithmic())
        return isNear(line, hitRect);
    const QLineF l = place(line);
    const QRectF h = place(hitRect).normalized();
    return isPlaced(l.p1()) && isPlaced(l.p2()) && isPlaced(h) && isNear(l, h);
}

bool XJQtPlotChannelPrivate::isNearInfiniteAsDrawn(const QLineF& line, const QRectF& hitRect) const
{
    if (!logarithmic())
        return isNear(extendToBorder(line), hitRect);
    // Straight on screen through its two placed points, to the placed canvas.
    const QLineF l = extendToBorder(place(line), place(canvas).normalized());
    const QRectF h = place(hitRect).normalized();
    // extendToBorder gives a null line when it finds fewer than two border points, and such a line
    // must not count as a hit.
    return !l.isNull() && isPlaced(h) && isNear(l, h);
}

// Finds the point of the segment closest to the centre of the hit rectangle and asks whether the
// rectangle contains it; only that one point is tested. For the segment (0, 0) to (10, 0) and a 4
// by 4 rectangle around (4, 1), t is 0.4, the closest point is (4, 0), and it is a hit. A segment
// without length is tested as its first point.
bool XJQtPlotChannelPrivate::isNear(const QLineF& line, const QRectF& hitRect)
{
    const QPointF c = hitRect.center();
    const double dx = line.dx();
    const double dy = line.dy();
    const double scale = std::max(std::fabs(dx), std::fabs(dy));
    QPointF nearest = line.p1();
    if (scale > 0) {
        // Scaled so that the squares stay finite for coordinates near the supported range.
        const double ux = dx / scale, uy = dy / scale;
        const double px = (c.x() - line.x1()) / scale, py = (c.y() - line.y1()) / scale;
        double t = (px * ux + py * uy) / (ux * ux + uy * uy);
        // A NaN would pass through the clamp unchanged, so it has to be turned away before.
        if (!std::isfinite(t))
            return false;
        // Keeps the closest point between the two ends. Without it, positions beyond an end would
        // hit the prolonged line.
        t = std::clamp(t, 0.0, 1.0);
        nearest = line.pointAt(t);
    }
    return hitRect.contains(nearest);
}

// ---------------------------------------------------------------------------
// Hit tests

bool XJQtPlotChannelPrivate::selectFeature(const QRectF& h)
{
    // Runs on hover, on press and after data changes. The first match wins, so the order of the
    // calls decides between shapes that overlap. A hit sets dragOperation, selectedContent and the
    // cursor together; on a miss selectedContent and the cursor stay as they were, and the caller
    // acts on the false result.
    Q_Q(XJQtPlotChannel);
    Qt::CursorShape cursor = Qt::SizeAllCursor;
    const bool horizontal = movementDirections.testFlag(Qt::Horizontal);
    const bool vertical = movementDirections.testFlag(Qt::Vertical);
    if (vertical && !horizontal)
        cursor = Qt::SizeVerCursor;
    else if (horizontal && !vertical)
        cursor = Qt::SizeHorCursor;

    int content = XJQtPlotChannel::None;
    // This switch covers the hit tests of the single kinds, including the moving of a kind as a
    // group. Grabbing the whole channel below needs only movable.
    if (editable) {
        if (selectPoints(h, cursor))
            content = XJQtPlotChannel::Points;
        else if (selectLineSegments(h, cursor))
            content = XJQtPlotChannel::LineSegments;
        else if (selectLines(h, cursor))
            content = XJQtPlotChannel::Lines;
        else if (selectRectangles(h, cursor))
            content = XJQtPlotChannel::Rectangles;
        else if (selectCircles(h, cursor))
            content = XJQtPlotChannel::Circles;
    }
    // A channel without extent has no centre to grab.
    if (content == XJQtPlotChannel::None && movable && !boundingRect.isNull() && h.contains(boundingRect.center())) {
        // The shapes and the bounds of the kinds shift by the same amount, so nothing has to be
        // measured again during the drag. The channel's own boundingRect is not touched here and
        // follows when the mouse is released.
        dragOperation = [this](const QPointF& d) {
            for (QPointF& p : points)
                p += d;
            for (QLineF& l : lines)
                l.translate(d);
            for (QLineF& l : lineSegments)
                l.translate(d);
            for (QRectF& r : rectangles)
                r.translate(d);
            for (QRectF& r : circles)
                r.translate(d);
            if (customFeature)
                customFeature->moveBy(d);
            for (auto it = featureBounds.begin(); it != featureBounds.end(); ++it)
                it.value().translate(d);
        };
        content = kWholeChannel;
    }
    if (content == XJQtPlotChannel::None)
        return false;
    selectedContent = content;
    q->setCursor(cursor);
    return true;
}

// Like the other select methods, it returns true with a matching dragOperation in place or false
// with none. Single points are tried before the group, so a point lying on the group's centre
// moves alone. The cursor is not changed.
bool XJQtPlotChannelPrivate::selectPoints(const QRectF& h, Qt::CursorShape&)
{
    if (pointsEditable) {
        for (int i = 0; i < points.size(); ++i) {
            if (h.contains(points.at(i))) {
                dragOperation = [this, i](const QPointF& d) {
                    // The closure keeps an index, not a reference, since the list may be replaced
                    // or emptied while the drag runs. clear() empties it without ending the drag,
                    // and this check then turns further steps into no-ops.
                    if (i >= points.size())
                        return;
                    points[i] += d;
                    // Moving one point can shrink or grow the extent, so it is measured again. A
                    // move of the whole group only shifts it.
                    featureBounds[XJQtPlotChannel::Points] = points.boundingRect();
                };
                return true;
            }
        }
    }
    // Without the check for content, an empty kind could be grabbed at the centre of whatever
    // bounds are on record for it.
    if (pointsMovable && hasContent(XJQtPlotChannel::Points)
        && h.contains(boundsOf(XJQtPlotChannel::Points).center())) {
        dragOperation = [this](const QPointF& d) {
            for (QPointF& p : points)
                p += d;
            featureBounds[XJQtPlotChannel::Points].translate(d);
        };
        return true;
    }
    // Removes the operation left by an earlier hover, so a drag cannot run a closure that belongs
    // to a shape no longer under the mouse.
    dragOperation = nullptr;
    return false;
}

// The group's centre is tried before the single segments, the other way round than for points.
// Where both are allowed, a mouse on that centre moves all segments even if one of them passes
// through it.
bool XJQtPlotChannelPrivate::selectLineSegments(const QRectF& h, Qt::CursorShape&)
{
    if (lineSegmentsMovable && hasContent(XJQtPlotChannel::LineSegments)
        && h.contains(boundsOf(XJQtPlotChannel::LineSegments).center())) {
        dragOperation = [this](const QPointF& d) {
            for (QLineF& l : lineSegments)
                l.translate(d);
            featureBounds[XJQtPlotChannel::LineSegments].translate(d);
        };
        return true;
    }
    if (lineSegmentsEditable) {
        // 1: first end, 2: second end, 3: the whole segment.
        auto grab = [this](int i, int part) {
            dragOperation = [this, i, part](const QPointF& d) {
                if (i >= lineSegments.size())
                    return;
                QLineF& l = lineSegments[i];
                if (part == 1)
                    l.setP1(l.p1() + d);
                else if (part == 2)
                    l.setP2(l.p2() + d);
                else
                    l.translate(d);
                // Measured again with each step, because moving one end changes the extent in ways
                // a shift cannot express.
                featureBounds[XJQtPlotChannel::LineSegments] = boundingRectangle(lineSegments, false);
            };
        };
        for (int i = 0; i < lineSegments.size(); ++i) {
            const QLineF& l = lineSegments.at(i);
            // With resizing on, only the two ends and the middle respond, and the stretches
            // between them do not. With resizing off, a hit anywhere along the segment takes hold
            // of the whole of it.
            if (resizableFeatures) {
                if (h.contains(l.p1())) {
                    grab(i, 1);
                    return true;
                }
                if (h.contains(l.p2())) {
                    grab(i, 2);
                    return true;
                }
                if (h.contains(l.pointAt(0.5))) {
                    grab(i, 3);
                    return true;
                }
            } else if (isNearAsDrawn(l, h)) {
                grab(i, 3);
                return true;
            }
        }
    }
    dragOperation = nullptr;
    return false;
}

// Infinite lines can be shifted but not turned. The hit test covers the visible stretch, so the
// two points that define the line need not be on the canvas.
bool XJQtPlotChannelPrivate::selectLines(const QRectF& h, Qt::CursorShape&)
{
    if (linesEditable) {
        for (int i = 0; i < lines.size(); ++i) {
            if (isNearInfiniteAsDrawn(lines.at(i), h)) {
                dragOperation = [this, i](const QPointF& d) {
                    if (i >= lines.size())
                        return;
                    lines[i].translate(d);
                    // The centre of the visible stretch does not simply follow the delta. The line
                    // y = 3 on a canvas from 0 to 10 has its centre at (5, 3); after a move by (2,
                    // 1) the centre is at (5, 4), not (7, 4).
                    featureBounds[XJQtPlotChannel::Lines] = boundingRectangle(lines, true);
                };
                return true;
            }
        }
    }
    if (linesMovable && hasContent(XJQtPlotChannel::Lines) && h.contains(boundsOf(XJQtPlotChannel::Lines).center())) {
        dragOperation = [this](const QPointF& d) {
            for (QLineF& l : lines)
                l.translate(d);
            // Holds until the next paint, where paintLines computes the visible centre anew.
            featureBounds[XJQtPlotChannel::Lines].translate(d);
        };
        return true;
    }
    dragOperation = nullptr;
    return false;
}

// Tries the centre of the group, then each rectangle in list order. The cursor is replaced only
// when a resize handle or a rectangle's centre is hit while resizing is on.
bool XJQtPlotChannelPrivate::selectRectangles(const QRectF& h, Qt::CursorShape& cursor)
{
    if (rectanglesMovable && hasContent(XJQtPlotChannel::Rectangles)
        && h.contains(boundsOf(XJQtPlotChannel::Rectangles).center())) {
        dragOperation = [this](const QPointF& d) {
            for (QRectF& r : rectangles)
                r.translate(d);
            featureBounds[XJQtPlotChannel::Rectangles].translate(d);
        };
        return true;
    }
    if (!rectanglesEditable) {
        dragOperation = nullptr;
        return false;
    }
    enum Part { Whole, TopLeft, TopRight, BottomLeft, BottomRight, Top, Bottom, Left, Right };
    auto grab = [this](int i, Part part) {
        dragOperation = [this, i, part](const QPointF& d) {
            if (i >= rectangles.size())
                return;
            QRectF& r = rectangles[i];
            // Read at each step and not when the shape is grabbed, so switching keepCenterAtResize
            // takes effect in the middle of a drag.
            const bool mirror = keepCenterAtResize;
            switch (part) {
            case Whole:
                r.translate(d);
                break;
            case TopLeft:
                // setTopLeft leaves the opposite corner in place, so this resizes. With mirror on,
                // the opposite corner moves the other way: (0, 0) to (10, 10) dragged by (1, 2)
                // becomes (1, 2) to (9, 8), and the centre stays at (5, 5). The other corners work
                // alike. Dragging past the opposite corner makes the extent negative; that is left
                // alone until release, since normalising here would exchange the edges the grabbed
                // part refers to.
                r.setTopLeft(r.topLeft() + d);
                if (mirror)
                    r.setBottomRight(r.bottomRight() - d);
                break;
            case TopRight:
                r.setTopRight(r.topRight() + d);
                if (mirror)
                    r.setBottomLeft(r.bottomLeft() - d);
                break;
            case BottomLeft:
                r.setBottomLeft(r.bottomLeft() + d);
                if (mirror)
                    r.setTopRight(r.topRight() - d);
                break;
            case BottomRight:
                r.setBottomRight(r.bottomRight() + d);
                if (mirror)
                    r.setTopLeft(r.topLeft() - d);
                break;
            case Top:
                // An edge uses only the component across it; movement along the edge has no
                // effect.
                r.setTop(r.top() + d.y());
                if (mirror)
                    r.setBottom(r.bottom() - d.y());
                break;
            case Bottom:
                r.setBottom(r.bottom() + d.y());
                if (mirror)
                    r.setTop(r.top() - d.y());
                break;
            case Left:
                r.setLeft(r.left() + d.x());
                if (mirror)
                    r.setRight(r.right() - d.x());
                break;
            case Right:
                r.setRight(r.right() + d.x());
                if (mirror)
                    r.setLeft(r.left() - d.x());
                break;
            }
            featureBounds[XJQtPlotChannel::Rectangles] = boundingRectangle(rectangles);
        };
    };
    // Without an allowed direction the delta is always zero, so a resize cursor would promise a
    // movement that cannot happen.
    const bool showCursor = movementDirections != Qt::Orientations();
    const QPointF m = h.center();
    const double hw = h.width();
    const double hh = h.height();
    for (int i = 0; i < rectangles.size(); ++i) {
        const QRectF& r = rectangles.at(i);
        // With resizing off, a rectangle reacts at its centre and along its outline, and is moved
        // as a whole. The rest of its inside does not react.
        if (!resizableFeatures) {
            const QLineF edges[] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                                    QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())};
            bool hit = h.contains(r.center());
            for (const QLineF& e : edges)
                hit = hit || isNearAsDrawn(e, h);
            if (hit) {
                grab(i, Whole);
                return true;
            }
            continue;
        }
        struct Check
        {
            bool hit;
            Part part;
            Qt::CursorShape shape;
        };
        // The order is the priority, with corners before edges and the centre last. For a
        // rectangle 100 by 50 at the origin and a 10 by 10 hit rectangle, the mouse at (2, 1)
        // meets both the corner (0, 0) and the strip along the top edge, and only the order makes
        // it a corner drag. The diagonal cursors fit a y axis that points up, where the top edge,
        // having the smallest y, is drawn lowest.
        const Check checks[] = {
            {h.contains(r.topLeft()), TopLeft, Qt::SizeBDiagCursor},
            {h.contains(r.topRight()), TopRight, Qt::SizeFDiagCursor},
            {h.contains(r.bottomLeft()), BottomLeft, Qt::SizeFDiagCursor},
            {h.contains(r.bottomRight()), BottomRight, Qt::SizeBDiagCursor},
            {QRectF(r.left(), r.top() - hh / 2, r.width(), hh).contains(m), Top, Qt::SizeVerCursor},
            {QRectF(r.left(), r.bottom() - hh / 2, r.width(), hh).contains(m), Bottom, Qt::SizeVerCursor},
            {QRectF(r.left() - hw / 2, r.top(), hw, r.height()).contains(m), Left, Qt::SizeHorCursor},
            {QRectF(r.right() - hw / 2, r.top(), hw, r.height()).contains(m), Right, Qt::SizeHorCursor},
            {h.contains(r.center()), Whole, Qt::SizeAllCursor},
        };
        for (const Check& c : checks) {
            if (c.hit) {
                grab(i, c.part);
                if (showCursor)
                    cursor = c.shape;
                return true;
            }
        }
    }
    dragOperation = nullptr;
    return false;
}

// A circle is stored as its bounding rectangle, so one with unequal sides is an ellipse. Which
// handles react depends on resizableFeatures and keepCenterAtResize, and paintCircles has to draw
// the same set.
bool XJQtPlotChannelPrivate::selectCircles(const QRectF& h, Qt::CursorShape& cursor)
{
    if (circlesMovable && hasContent(XJQtPlotChannel::Circles)
        && h.contains(boundsOf(XJQtPlotChannel::Circles).center())) {
        dragOperation = [this](const QPointF& d) {
            for (QRectF& r : circles)
                r.translate(d);
            featureBounds[XJQtPlotChannel::Circles].translate(d);
        };
        return true;
    }
    if (!circlesEditable) {
        dragOperation = nullptr;
        return false;
    }
    auto moveCircle = [this](int i) {
        dragOperation = [this, i](const QPointF& d) {
            if (i >= circles.size())
                return;
            circles[i].translate(d);
            featureBounds[XJQtPlotChannel::Circles] = boundingRectangle(circles);
        };
    };
    // The resizes follow the mouse itself (the centre of the hit rectangle), not its delta.
    auto resizeCircle = [this](int i, bool corner) {
        dragOperation = [this, i, corner](const QPointF&) {
            // Direction limits work by zeroing the delta, which this closure ignores. A resize is
            // therefore refused unless both directions are allowed.
            if (i >= circles.size() || movementDirections != (Qt::Horizontal | Qt::Vertical))
                return;
            QRectF& r = circles[i];
            const QPointF c = r.center();
            // The ratio of width to height is kept through the resize. A flat circle would lead to
            // a division by zero here or below, so it is left unchanged.
            const double q = r.width() / r.height();
            if (!std::isfinite(q) || q == 0)
                return;
            // mouseMoveEvent stores the new hitRect before it runs this closure; in the other
            // order the size would trail the mouse by one event.
            const QPointF m = hitRect.center();
            const double u = (m.x() - c.x()) / q;
            const double v = m.y() - c.y();
            // Scaling x by the ratio turns the ellipse into a circle, whose radius is the new
            // vertical half-axis. For 20 by 10 around the origin the ratio is 2, and the mouse at
            // (12, 8) gives u = 6, v = 8 and ry = 10. The result is 40 by 20, and its outline
            // passes through the mouse.
            const double ry = std::sqrt(u * u + v * v);
            if (!corner) {
                r = QRectF(c.x() - ry * q, c.y() - ry, 2 * ry * q, 2 * ry);
            } else if ((m.x() > c.x() && m.y() < r.bottom()) || (r.left() < m.x() && m.x() <= c.x() && m.y() < c.y())) {
                // Left and bottom stay fixed while the centre wanders with the size. For (0, 0) to
                // (20, 20) and the mouse at (22, 1), ry is 15, so right becomes 25 and top -5: 25
                // by 25, with the ratio kept. A mouse position that fails the condition above
                // leaves the circle as it is for that step.
                r.setRight(c.x() + ry * q);
                r.setTop(c.y() - ry);
            }
            featureBounds[XJQtPlotChannel::Circles] = boundingRectangle(circles);
        };
    };
    const bool showCursor = movementDirections != Qt::Orientations();
    const QPointF m = h.center();
    const double hw = h.width();
    for (int i = 0; i < circles.size(); ++i) {
        const QRectF& r = circles.at(i);
        const QPointF c = r.center();
        if (!resizableFeatures) {
            const double d = QLineF(m, c).length();
            const double radius = r.width() / 2;
            const double tolerance = hw / 2;
            // Hits the centre or a ring around the outline. With a radius of 50 and a hit
            // rectangle 10 wide, distances between 45 and 55 count. The radius is taken from the
            // width.
            if (h.contains(c) || (radius - tolerance < d && d < radius + tolerance)) {
                moveCircle(i);
                return true;
            }
            continue;
        }
        if (h.contains(c)) {
            moveCircle(i);
            if (showCursor)
                cursor = Qt::SizeAllCursor;
            return true;
        }
        if (!keepCenterAtResize) {
            // The single resize handle, at 45 degrees towards larger x and smaller y. paintCircles
            // computes the same point, so both must be changed together.
            const QPointF handle(c.x() + r.width() / 2 * kCos45, c.y() - r.width() / 2 * kCos45);
            if (h.contains(handle)) {
                resizeCircle(i, true);
                if (showCursor)
                    cursor = Qt::SizeFDiagCursor;
                return true;
            }
            continue;
        }
        if (h.contains(QPointF(r.right(), c.y())) || h.contains(QPointF(r.left(), c.y()))) {
            resizeCircle(i, false);
            cursor = Qt::SizeHorCursor;
            return true;
        }
        if (h.contains(QPointF(c.x(), r.top())) || h.contains(QPointF(c.x(), r.bottom()))) {
            resizeCircle(i, false);
            cursor = Qt::SizeVerCursor;
            return true;
        }
        // Two ellipses, one grown and one shrunk by half the hit width on each side, enclose the
        // ring that counts as the outline. With a circle 40 wide and a hit width of 10 they are 50
        // and 30 wide.
        const QRectF outer(r.left() - hw / 2, r.top() - hw / 2, r.width() + hw, r.height() + hw);
        const QRectF inner(r.left() + hw / 2, r.top() + hw / 2, r.width() - hw, r.height() - hw);
        // An inner ellipse shrunk below nothing leaves every point outside it.
        const bool outsideInner = !(inner.width() > 0 && inner.height() > 0) || ellipseMeasure(inner, m) > 1;
        if (ellipseMeasure(outer, m) < 1 && outsideInner) {
            resizeCircle(i, false);
            if ((m.x() < c.x() && m.y() > c.y()) || (m.x() > c.x() && m.y() < c.y()))
                cursor = Qt::SizeFDiagCursor;
            else if ((m.x() > c.x() && m.y() > c.y()) || (m.x() < c.x() && m.y() < c.y()))
                cursor = Qt::SizeBDiagCursor;
            return true;
        }
    }
    dragOperation = nullptr;
    return false;
}

// ---------------------------------------------------------------------------
// Painting

void XJQtPlotChannelPrivate::paintPoints(QPainter& painter, QSizeF handleSize)
{
    // Placed coordinates are used for the outline and the handles, while drawPoints receives the
    // data points themselves.
    Q_Q(XJQtPlotChannel);
    if (points.isEmpty())
        return;
    QPolygonF placed;
    placed.reserve(points.size());
    bool gaps = false;
    for (const QPointF& p : points) {
        placed.append(place(p));
        gaps = gaps || !isPlaced(placed.constLast());
    }
    if (gaps) {
        // Points without a place on a logarithmic axis break the line, as a curve's do.
        QPolygonF run;
        // Each run of placeable points becomes its own polyline. For A, B, one without a place,
        // then C, the line from A to B is drawn and C gets none, since a run of one point has no
        // line.
        for (const QPointF& p : placed) {
            if (isPlaced(p)) {
                run.append(p);
                continue;
            }
            if (run.size() > 1)
                painter.drawPolyline(run);
            run.clear();
        }
        if (run.size() > 1)
            painter.drawPolyline(run);
    } else if (connectFirstAndLastPoint || points.first() == points.last()) {
        // A closed outline is drawn as a polygon and so takes the channel's brush; the polylines
        // in the other branches are not filled.
        painter.drawPolygon(placed, Qt::OddEvenFill);
    } else {
        painter.drawPolyline(placed);
    }
    if (pointStyle != XJQtBaseChannel::PointStyle_None)
        q->drawPoints(painter, points);
    // paint passes the size (-1, -1) when editing is off, which isValid rejects. The other paint
    // methods rely on the same signal.
    if (pointsEditable && handleSize.isValid()) {
        HandleState state(painter);
        for (const QPointF& p : placed) {
            if (isPlaced(p))
                drawHandleSquare(painter, p, handleSize);
        }
    }
}

void XJQtPlotChannelPrivate::paintRectangles(QPainter& painter, QSizeF handleSize)
{
    for (const QRectF& r : rectangles) {
        const QRectF placed = place(r);
        if (isPlaced(placed))
            painter.drawRect(placed);
    }
    if (!rectanglesEditable || !handleSize.isValid())
        return;
    HandleState state(painter);
    for (const QRectF& r : rectangles) {
        const QPointF c = r.center();
        // The handles are computed in data units and placed afterwards, because the hit tests look
        // for them in data units. On a logarithmic axis the centre cross may thus stand away from
        // the middle of the drawn rectangle.
        for (const QPointF& p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), QPointF(c.x(), r.top()),
                                 QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y()), QPointF(r.right(), c.y())}) {
            if (isPlaced(place(p)))
                drawHandleSquare(painter, place(p), handleSize);
        }
        if (isPlaced(place(c)))
            drawHandleCross(painter, place(c), handleSize);
    }
}

void XJQtPlotChannelPrivate::paintCircles(QPainter& painter, QSizeF handleSize)
{
    for (const QRectF& r : circles) {
        const QRectF placed = place(r);
        if (isPlaced(placed))
            painter.drawEllipse(placed);
    }
    if (!circlesEditable || !handleSize.isValid())
        return;
    HandleState state(painter);
    auto square = [&](const QPointF& p) {
        if (isPlaced(place(p)))
            drawHandleSquare(painter, place(p), handleSize);
    };
    for (const QRectF& r : circles) {
        const QPointF c = r.center();
        // The same choice as in selectCircles: four handles on the axes when the centre is kept,
        // otherwise the one at 45 degrees.
        if (resizableFeatures && keepCenterAtResize) {
            for (const QPointF& p : {QPointF(r.right(), c.y()), QPointF(r.left(), c.y()), QPointF(c.x(), r.top()),
                                     QPointF(c.x(), r.bottom())})
                square(p);
        } else if (resizableFeatures) {
            square(QPointF(c.x() + r.width() / 2 * kCos45, c.y() - r.width() / 2 * kCos45));
        }
        if (isPlaced(place(c)))
            drawHandleCross(painter, place(c), handleSize);
    }
}

void XJQtPlotChannelPrivate::paintLines(QPainter& painter, QSizeF handleSize, bool infinite)
{
    const QTransform& world = painter.worldTransform();
    // An offset that is not finite leaves no usable position for a line, so nothing is drawn.
    if (!std::isfinite(world.dx()) || !std::isfinite(world.dy()))
        return;
    const QVector<QLineF>& list = infinite ? lines : lineSegments;
    if (list.isEmpty())
        return;
    // Infinite lines end at the canvas of this paint; their centre follows it.
    if (infinite)
        featureBounds[XJQtPlotChannel::Lines] = boundingRectangle(lines, true);
    // A line is straight on screen between its placed points; an infinite one runs on to
    // the placed canvas.
    const QRectF border = place(canvas).normalized();
    // Collects what is really drawn, so that the handles of infinite lines can sit on the visible
    // stretch. Lines that were skipped get no entry and thus no handle.
    QVector<QLineF> drawn;
    drawn.reserve(list.size());
    for (const QLineF& l : list) {
        const QLineF placed = place(l);
        if (!isPlaced(placed.p1()) || !isPlaced(placed.p2()))
            continue;
        if (!infinite) {
            drawn.append(placed);
        } else if (!logarithmic()) {
            drawn.append(extendToBorder(l));
        } else {
            const QLineF extended = extendToBorder(placed, border);
            if (extended.isNull())
                continue;
            drawn.append(extended);
        }
        painter.drawLine(drawn.last());
    }
    if (!(infinite ? linesEditable : lineSegmentsEditable) || !handleSize.isValid())
        return;
    HandleState state(painter);
    if (infinite) {
        // The middle of the visible stretch stays in view even when the points that define the
        // line lie far outside the canvas.
        for (const QLineF& l : drawn)
            drawHandleSquare(painter, l.pointAt(0.5), handleSize);
        return;
    }
    // Where the hit tests look for them: the ends and the middle in data units.
    for (const QLineF& l : list) {
        for (const QPointF& p : {l.pointAt(0.5), l.p1(), l.p2()}) {
            if (isPlaced(place(p)))
                drawHandleSquare(painter, place(p), handleSize);
        }
    }
}

// ---------------------------------------------------------------------------
// XJQtPlotChannel

XJQtPlotChannel::XJQtPlotChannel(QWidget* parent)
    : XJQtBaseChannel(*new XJQtPlotChannelPrivate(this))
{
    setParent(parent);
    setVisible(true);
    // Moves must arrive without a pressed button as well. They set the cursor on hover and keep
    // hitRect current, and mousePressEvent tests that rectangle instead of the press position.
    setMouseTracking(true);
}

XJQtPlotChannel::XJQtPlotChannel(XJQtPlotChannelPrivate& dd, QWidget* parent)
    : XJQtBaseChannel(dd)
{
    // For subclasses that bring their own private object; the setup has to match the other
    // constructor.
    setParent(parent);
    setVisible(true);
    setMouseTracking(true);
}

// The custom feature belongs to the caller.
XJQtPlotChannel::~XJQtPlotChannel() = default;

// Replaces the whole list. The bounds are taken from the clipped points, so they agree with what
// is stored and drawn.
void XJQtPlotChannel::setPoints(const QVector<QPointF>& points)
{
    Q_D(XJQtPlotChannel);
    QPolygonF stored;
    stored.reserve(points.size());
    for (const QPointF& p : points)
        stored.append(clip(p));
    d->points = stored;
    d->contentChanged(Points, d->points.boundingRect());
}

void XJQtPlotChannel::setLines(const QVector<QLineF>& lines)
{
    Q_D(XJQtPlotChannel);
    QVector<QLineF> stored;
    stored.reserve(lines.size());
    for (const QLineF& l : lines)
        stored.append(clip(l));
    d->lines = stored;
    d->contentChanged(Lines, d->boundingRectangle(d->lines, true));
}

// Replaces the whole list with this one line and does not add to it. The other setters for a
// single shape work the same way.
void XJQtPlotChannel::setLine(const QLineF& line)
{
    setLines(QVector<QLineF>{line});
}

void XJQtPlotChannel::setLineSegments(const QVector<QLineF>& lineSegments)
{
    Q_D(XJQtPlotChannel);
    QVector<QLineF> stored;
    stored.reserve(lineSegments.size());
    for (const QLineF& l : lineSegments)
        stored.append(clip(l));
    d->lineSegments = stored;
    d->contentChanged(LineSegments, d->boundingRectangle(d->lineSegments, false));
}

void XJQtPlotChannel::setLineSegment(const QLineF& lineSegment)
{
    setLineSegments(QVector<QLineF>{lineSegment});
}

void XJQtPlotChannel::setRectangles(const QVector<QRectF>& rectangles)
{
    Q_D(XJQtPlotChannel);
    // Stored as given, without the clipping that points and lines go through.
    d->rectangles = rectangles;
    d->contentChanged(Rectangles, XJQtPlotChannelPrivate::boundingRectangle(d->rectangles));
}

void XJQtPlotChannel::setRectangle(const QRectF& rectangle)
{
    setRectangles(QVector<QRectF>{rectangle});
}

void XJQtPlotChannel::setCircles(const QVector<QRectF>& circles)
{
    Q_D(XJQtPlotChannel);
    d->circles = circles;
    d->contentChanged(Circles, XJQtPlotChannelPrivate::boundingRectangle(d->circles));
}

void XJQtPlotChannel::setCircle(const QRectF& circle)
{
    setCircles(QVector<QRectF>{circle});
}

void XJQtPlotChannel::setCustomFeature(XJQtPlotFeature* feature)
{
    Q_D(XJQtPlotChannel);
    d->customFeature = feature;
    if (feature) {
        // The parent is set before the bounds are requested, so the feature may use
        // parentChannel() in its boundingRectangle().
        feature->setParentChannel(this);
        // Built from the clamped edges: moving one edge of a rectangle wider than the largest
        // double would cost the other edge its precision.
        const QRectF given = feature->boundingRectangle();
        const QRectF b(QPointF(clip(given.left()), clip(given.top())),
                       QPointF(clip(given.right()), clip(given.bottom())));
        d->contentChanged(Custom, b);
        return;
    }
    update();
}

// The lists are handed out by value. Changing a returned list does not affect the channel; the
// change has to go back through the setter.
QVector<QPointF> XJQtPlotChannel::points() const
{
    return d_func()->points;
}
QVector<QLineF> XJQtPlotChannel::lines() const
{
    return d_func()->lines;
}
QVector<QLineF> XJQtPlotChannel::lineSegments() const
{
    return d_func()->lineSegments;
}
QVector<QRectF> XJQtPlotChannel::rectangles() const
{
    return d_func()->rectangles;
}
QVector<QRectF> XJQtPlotChannel::circles() const
{
    return d_func()->circles;
}
XJQtPlotFeature* XJQtPlotChannel::customFeature() const
{
    return d_func()->customFeature;
}
// Drag steps update only the bounds of the kinds, so during a drag this rectangle normally still
// shows the extent from before it.
QRectF XJQtPlotChannel::boundingRect() const
{
    return d_func()->boundingRect;
}
bool XJQtPlotChannel::isDraggingFeature() const
{
    return d_func()->draggingFeature;
}
bool XJQtPlotChannel::editingActive() const
{
    return d_func()->editingActive;
}

void XJQtPlotChannel::clear()
{
    Q_D(XJQtPlotChannel);
    d->points.clear();
    d->lines.clear();
    d->lineSegments.clear();
    d->rectangles.clear();
    d->circles.clear();
    d->customFeature = nullptr;
    d->updateBoundingRect();
    // What was cleared must not stay on screen until something else repaints.
    update();
}

void XJQtPlotChannel::updateTransform()
{
    Q_D(XJQtPlotChannel);
    // The base class has to run first, since the inverse is taken from the transform it leaves
    // behind. Hit rectangles, mouse positions and the handle size depend on this inverse. For a
    // transform that cannot be inverted Qt returns the identity.
    XJQtBaseChannel::updateTransform();
    d->inverseTransform = d->transform.inverted();
    update();
}

// ---------------------------------------------------------------------------
// Switches

#define XJQT_SWITCH_REPAINT(getter, setter, member)                                                                    \
    bool XJQtPlotChannel::getter() const                                                                               \
    {                                                                                                                  \
        return d_func()->member;                                                                                       \
    }                                                                                                                  \
    void XJQtPlotChannel::setter(bool value)                                                                           \
    {                                                                                                                  \
        Q_D(XJQtPlotChannel);                                                                                          \
        if (d->member == value)                                                                                        \
            return;                                                                                                    \
        d->member = value;                                                                                             \
        update();                                                                                                      \
    }

// Unlike the switches above, these request no repaint. The new value counts from the next hit
// test, drag step or paint that reads it.
#define XJQT_SWITCH_QUIET(getter, setter, member)                                                                      \
    bool XJQtPlotChannel::getter() const                                                                               \
    {                                                                                                                  \
        return d_func()->member;                                                                                       \
    }                                                                                                                  \
    void XJQtPlotChannel::setter(bool value)                                                                           \
    {                                                                                                                  \
        d_func()->member = value;                                                                                      \
    }

XJQT_SWITCH_REPAINT(editable, setEditable, editable)
XJQT_SWITCH_REPAINT(pointsEditable, setPointsEditable, pointsEditable)
XJQT_SWITCH_REPAINT(circlesEditable, setCirclesEditable, circlesEditable)
XJQT_SWITCH_REPAINT(rectanglesEditable, setRectanglesEditable, rectanglesEditable)
XJQT_SWITCH_REPAINT(linesEditable, setLinesEditable, linesEditable)
XJQT_SWITCH_REPAINT(lineSegmentsEditable, setLineSegmentsEditable, lineSegmentsEditable)
XJQT_SWITCH_REPAINT(connectFirstAndLastPoint, setConnectFirstAndLastPoint, connectFirstAndLastPoint)
XJQT_SWITCH_QUIET(movable, setMovable, movable)
XJQT_SWITCH_QUIET(pointsMovable, setPointsMovable, pointsMovable)
XJQT_SWITCH_QUIET(circlesMovable, setCirclesMovable, circlesMovable)
XJQT_SWITCH_QUIET(rectanglesMovable, setRectanglesMovable, rectanglesMovable)
XJQT_SWITCH_QUIET(linesMovable, setLinesMovable, linesMovable)
XJQT_SWITCH_QUIET(lineSegmentsMovable, setLineSegmentsMovable, lineSegmentsMovable)
XJQT_SWITCH_QUIET(keepCenterAtResize, setKeepCenterAtResize, keepCenterAtResize)
XJQT_SWITCH_QUIET(resizableFeatures, setResizableFeatures, resizableFeatures)

#undef XJQT_SWITCH_REPAINT
#undef XJQT_SWITCH_QUIET

Qt::Orientations XJQtPlotChannel::movementDirections() const
{
    return d_func()->movementDirections;
}
void XJQtPlotChannel::setMovementDirections(Qt::Orientations directions)
{
    // Takes effect with the next mouse move. With no direction set, shapes can still be grabbed,
    // but the delta is zero and they stay in place.
    d_func()->movementDirections = directions;
}

XJQtPlotChannel::EditingNotification XJQtPlotChannel::editingNotification() const
{
    return d_func()->editingNotification;
}
void XJQtPlotChannel::setEditingNotification(EditingNotification notification)
{
    // NotifyAlways reports the data at each drag step and once more at release, NotifyWhenFinished
    // only at release. Other values send no edit signals.
    d_func()->editingNotification = notification;
}

// ---------------------------------------------------------------------------
// Painting and mouse editing

void XJQtPlotChannel::paint(QPainter& painter)
{
    Q_D(XJQtPlotChannel);
    if (isHidden())
        return;
    painter.save();
    QPen pen = painter.pen();
    pen.setStyle(d->lineStyle);
    pen.setColor(d->lineColor);
    pen.setWidth(d->lineWidth);
    // A cosmetic pen keeps its width in pixels; otherwise the transform set below would scale it
    // along with the data.
    pen.setCosmetic(true);
    painter.setPen(pen);
    if (d->fillColor != QColor(Qt::transparent))
        painter.setBrush(QBrush(d->fillColor, d->fillStyle));
    painter.setRenderHint(QPainter::Antialiasing, d->antialiasing);
    // Combined with the painter's present transform, not put in its place, so an offset set by the
    // caller stays in force.
    painter.setWorldTransform(d->transform, true);

    // 8 x 8 pixels in data units; without editing no handles are drawn.
    const QSizeF handle = d->editable ? d->inverseTransform.mapRect(QRectF(0, 0, 8, 8)).size() : QSizeF(-1, -1);
    // The order decides what covers what: infinite lines lie above the other shapes, then the
    // custom feature, then the centre crosses. The infinite lines also have to be painted before
    // the crosses, because paintLines refreshes the centre that their cross uses.
    d->paintPoints(painter, handle);
    d->paintRectangles(painter, handle);
    d->paintCircles(painter, handle);
    d->paintLines(painter, handle, false);
    d->paintLines(painter, handle, true);
    if (d->customFeature) {
        // Keeps pen, brush or transform changes made by the feature away from the crosses drawn
        // after it.
        painter.save();
        d->customFeature->paint(painter, handle);
        painter.restore();
    }
    if (d->editable) {
        const struct
        {
            ContentType type;
            bool movable;
        } kinds[] = {{Points, d->pointsMovable},
                     {Lines, d->linesMovable},
                     {LineSegments, d->lineSegmentsMovable},
                     {Rectangles, d->rectanglesMovable},
                     {Circles, d->circlesMovable}};
        for (const auto& k : kinds) {
            const QRectF b = d->boundsOf(k.type);
            // isValid needs a positive width and height, so a single point gets no group cross.
            if (k.movable && d->hasContent(k.type) && b.isValid())
                drawHandleCross(painter, b.center(), handle);
        }
    }
    if (d->movable && d->boundingRect.isValid())
        drawHandleCross(painter, d->boundingRect.center(), handle);
    painter.restore();
}

void XJQtPlotChannel::mousePressEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotChannel);
    // Ignored first and accepted only when a shape is grabbed, so that other presses can travel on
    // to the parent widget.
    event->ignore();
    // A further press during a drag is swallowed; a new hit test could exchange the operation in
    // mid-drag.
    if (d->draggingFeature) {
        event->accept();
        return;
    }
    if (!d->selectFeature(d->hitRect))
        return;
    d->draggingFeature = true;
    event->accept();
    // Comes after draggingFeature is set, so a slot that asks isDraggingFeature() gets true.
    d->setEditingActive(true);
}

void XJQtPlotChannel::mouseMoveEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotChannel);
    event->ignore();
    if (!(d->editable || d->movable || d->pointsMovable || d->rectanglesMovable || d->linesMovable
          || d->lineSegmentsMovable || d->circlesMovable))
        return;
    d->hitRect = d->hitRectAt(event->localPos());
    const QPointF centre = d->dataAt(event->localPos());
    // The step since the last mouse event, in data units. With only horizontal movement allowed,
    // going from (3, 4) to (5, 7) gives (2, 0).
    QPointF delta = centre - d->lastHitCenter;
    if (!d->movementDirections.testFlag(Qt::Horizontal))
        delta.setX(0);
    if (!d->movementDirections.testFlag(Qt::Vertical))
        delta.setY(0);
    // Stored on hover too, so the first drag step starts at the last seen position and the shape
    // does not jump. The full position is kept, so movement in a barred direction does not pile
    // up.
    d->lastHitCenter = centre;
    if (d->draggingFeature) {
        event->accept();
        if (d->dragOperation)
            d->dragOperation(delta);
        // Reported after the operation has run, so listeners receive the moved data.
        if (d->editingNotification == NotifyAlways)
            d->emitChangedData(ContentTypes(QFlag(d->selectedContent)));
        update();
        return;
    }
    // A button held without a drag of ours belongs to something else, so the hover selection and
    // the cursor stay untouched.
    if (event->buttons() != Qt::NoButton)
        return;
    if (d->selectFeature(d->hitRect))
        event->accept();
}

void XJQtPlotChannel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotChannel);
    event->ignore();
    if (!d->draggingFeature)
        return;
    event->accept();
    // The kind's bounds follow the normalised shapes, or a resize past the opposite edge
    // would leave the channel's rectangle with a negative extent.
    if (d->selectedContent == Rectangles) {
        for (QRectF& r : d->rectangles)
            r = r.normalized();
        d->featureBounds[Rectangles] = XJQtPlotChannelPrivate::boundingRectangle(d->rectangles);
    } else if (d->selectedContent == Circles) {
        for (QRectF& r : d->circles)
            r = r.normalized();
        d->featureBounds[Circles] = XJQtPlotChannelPrivate::boundingRectangle(d->circles);
    }
    // Done before the edit signals, so a slot that reads boundingRect() finds the final extent.
    d->updateBoundingRect();
    d->draggingFeature = false;
    if (d->editingNotification == NotifyAlways || d->editingNotification == NotifyWhenFinished)
        d->emitChangedData(ContentTypes(QFlag(d->selectedContent)));
    // Reset only after the signals, because emitChangedData takes the kinds to report from it.
    d->selectedContent = None;
    d->setEditingActive(false);
    update();
}
