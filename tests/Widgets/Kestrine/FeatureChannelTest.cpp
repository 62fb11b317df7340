// Feature channel: bounds, border extension, painting, hit tests and mouse editing.
#include "xjqtplotchannel.h"
#include "xjqtplotchannel_p.h"

#include "KestrineTestSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using CT = XJQtPlotChannel::ContentType;

class Marker : public XJQtPlotFeature
{
public:
    void paint(QPainter& painter, QSizeF) override
    {
        ++paints;
        painter.drawEllipse(at, 0.5, 0.5);
    }
    void moveBy(const QPointF& delta) override { at += delta; }
    QRectF boundingRectangle() const override { return bounds.isNull() ? QRectF(at, QSizeF(1, 1)) : bounds; }

    QPointF at;
    QRectF bounds;
    int paints = 0;
};

// A channel of 200 x 200 pixels inside a hidden host; with the canvas (0, 0, 20, 20) one data
// unit is 10 pixels and the 10-pixel hit square is one unit wide.
struct Channel
{
    explicit Channel(const QRectF& canvas = QRectF(0, 0, 20, 20))
    {
        c = new XJQtPlotChannel(&host);
        // Ignored events end here, so that their acceptance shows what the channel did.
        c->setAttribute(Qt::WA_NoMousePropagation);
        c->resize(200, 200);
        c->setCanvas(canvas);
    }
    XJQtPlotChannelPrivate* d() const { return XJQtPlotChannelPrivate::get(c); }

    QPoint pixel(const QPointF& data) const { return c->mapToPixel(data); }

    bool send(QEvent::Type type, const QPointF& data, Qt::MouseButtons buttons)
    {
        const QPoint at = pixel(data);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(c->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &e);
        return e.isAccepted();
    }
    bool hover(const QPointF& data) { return send(QEvent::MouseMove, data, Qt::NoButton); }
    bool press(const QPointF& data)
    {
        hover(data);
        return send(QEvent::MouseButtonPress, data, Qt::LeftButton);
    }
    bool dragTo(const QPointF& data) { return send(QEvent::MouseMove, data, Qt::LeftButton); }
    bool release(const QPointF& data) { return send(QEvent::MouseButtonRelease, data, Qt::NoButton); }
    void drag(const QPointF& from, const QPointF& to, int steps = 1)
    {
        press(from);
        for (int i = 1; i <= steps; ++i)
            dragTo(from + (to - from) * i / steps);
        release(to);
    }

    QWidget host;
    XJQtPlotChannel* c;
};

int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

QImage render(XJQtPlotChannel* channel)
{
    QImage image(channel->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    channel->paint(painter);
    return image;
}

} // namespace

TEST(FeatureChannel, BoundsOfEachKind)
{
    Channel f(QRectF(-10, -10, 20, 20));
    QSignalSpy bounds(f.c, &XJQtBaseChannel::boundingRectChanged);

    // A single point has no extent and leaves the channel's rectangle empty.
    f.c->setPoints({QPointF(3, 4)});
    EXPECT_EQ(f.d()->boundsOf(XJQtPlotChannel::Points), QRectF(3, 4, 0, 0));
    EXPECT_TRUE(f.c->boundingRect().isNull());
    EXPECT_EQ(bounds.count(), 0);

    // A flat segment still counts, with the smallest normalised height.
    f.c->setLineSegment(QLineF(0, 1, 5, 1));
    const QRectF segment = f.d()->boundsOf(XJQtPlotChannel::LineSegments);
    EXPECT_EQ(segment.width(), 5);
    EXPECT_EQ(segment.height(), 2.2250738585072014e-308);
    EXPECT_EQ(f.c->boundingRect().topLeft(), QPointF(0, 1));
    EXPECT_EQ(f.c->boundingRect().right(), 5);
    EXPECT_EQ(bounds.count(), 1);

    // Infinite lines add only the smallest rectangle at the centre of their drawn span.
    f.c->setLine(QLineF(0, 0, 2, 1));
    const QRectF lines = f.d()->boundsOf(XJQtPlotChannel::Lines);
    EXPECT_EQ(lines.topLeft(), QPointF(0, 0));
    EXPECT_EQ(lines.size(), QSizeF(DBL_MIN, DBL_MIN));

    f.c->setRectangles({QRectF(-4, -3, 2, 2), QRectF(6, 7, 1, 1)});
    EXPECT_EQ(f.d()->boundsOf(XJQtPlotChannel::Rectangles), QRectF(-4, -3, 11, 11));
    EXPECT_EQ(f.c->boundingRect(), QRectF(-4, -3, 11, 11));

    // The custom feature's bounds are clamped into the supported range.
    Marker marker;
    marker.bounds = QRectF(QPointF(-1e308, 0), QPointF(1e308, 1));
    f.c->setCustomFeature(&marker);
    EXPECT_EQ(marker.parentChannel(), f.c);
    EXPECT_EQ(f.d()->boundsOf(XJQtPlotChannel::Custom).left(), -1e300);
    EXPECT_EQ(f.d()->boundsOf(XJQtPlotChannel::Custom).right(), 1e300);

    // Points and lines are stored clamped, rectangles as given.
    f.c->setPoints({QPointF(2e300, -5e305)});
    EXPECT_EQ(f.c->points().first(), QPointF(1e300, -1e300));
    f.c->setRectangle(QRectF(0, 0, 1e305, 1));
    EXPECT_EQ(f.c->rectangles().first().width(), 1e305);
}

TEST(FeatureChannel, InfiniteLinesEndAtTheCanvasBorder)
{
    Channel f(QRectF(-10, -10, 20, 20));
    const struct
    {
        QLineF line;
        QLineF drawn;
    } cases[] = {
        // Meets the edge lines at (-10, -5), (10, 5), (-20, -10), (20, 10): the two nearest count.
        {QLineF(0, 0, 2, 1), QLineF(-10, -5, 10, 5)},
        // Vertical: only the top and bottom edges.
        {QLineF(3, 0, 3, 1), QLineF(3, -10, 3, 10)},
        // Through two corners: four hits at equal distance, the left and right edges first.
        {QLineF(-1, -1, 1, 1), QLineF(-10, -10, 10, 10)},
        // No direction, no extension.
        {QLineF(1, 1, 1, 1), QLineF()},
    };
    for (const auto& k : cases) {
        const QLineF drawn = f.d()->extendToBorder(k.line);
        EXPECT_NEAR(drawn.x1(), k.drawn.x1(), 1e-12) << k.line.x1() << "," << k.line.y1();
        EXPECT_NEAR(drawn.y1(), k.drawn.y1(), 1e-12);
        EXPECT_NEAR(drawn.x2(), k.drawn.x2(), 1e-12);
        EXPECT_NEAR(drawn.y2(), k.drawn.y2(), 1e-12);
    }
    EXPECT_TRUE(f.d()->extendToBorder(QLineF(1, 1, 1, 1)).isNull());
}

TEST(FeatureChannel, LineIsDrawnAcrossTheWholeCanvas)
{
    Channel f(QRectF(-10, -10, 20, 20));
    f.c->setLineColor(Qt::red);
    f.c->setLine(QLineF(0, 0, 2, 1));
    const QImage image = render(f.c);
    const QRgb red = qRgb(255, 0, 0);
    // (-10, -5) is pixel (0, 150), (10, 5) pixel (200, 50), the middle (100, 100).
    EXPECT_GT(countColour(image, QRect(0, 146, 3, 8), red), 0);
    EXPECT_GT(countColour(image, QRect(197, 46, 3, 8), red), 0);
    EXPECT_GT(countColour(image, QRect(98, 98, 5, 5), red), 0);
    EXPECT_EQ(countColour(image, QRect(0, 0, 200, 40), red), 0);
}

TEST(FeatureChannel, PointsAreClosedWhenTheEndsMeetAndHandlesFollowEditing)
{
    Channel f;
    f.c->setLineColor(Qt::black);
    f.c->setFillColor(Qt::green);
    const QRgb green = qRgb(0, 255, 0);
    const QRgb black = qRgb(0, 0, 0);
    // A square from (5, 5) to (15, 15): pixels 50 ... 150.
    QVector<QPointF> open{QPointF(5, 5), QPointF(15, 5), QPointF(15, 15), QPointF(5, 15)};
    f.c->setPoints(open);
    EXPECT_EQ(countColour(render(f.c), QRect(90, 90, 20, 20), green), 0) << "a polyline is not filled";
    f.c->setConnectFirstAndLastPoint(true);
    EXPECT_EQ(countColour(render(f.c), QRect(90, 90, 20, 20), green), 400);
    f.c->setConnectFirstAndLastPoint(false);
    open.append(open.first());
    f.c->setPoints(open);
    EXPECT_EQ(countColour(render(f.c), QRect(90, 90, 20, 20), green), 400) << "equal ends close the polygon";

    // Handles: 8-pixel squares around every point, only while editable. The square around
    // (5, 15), pixel (50, 50), shows above the polygon's corner.
    const QRect aboveCorner(46, 44, 9, 3);
    EXPECT_EQ(countColour(render(f.c), aboveCorner, black), 0);
    f.c->setEditable(true);
    EXPECT_GT(countColour(render(f.c), aboveCorner, black), 0);

    // Movable but not editable: a cross of one data unit at the bounding rectangle's centre.
    f.c->setEditable(false);
    f.c->setFillColor(Qt::transparent);
    f.c->setMovable(true);
    const QImage moved = render(f.c);
    EXPECT_GT(countColour(moved, QRect(95, 99, 11, 3), black), 8);
    EXPECT_EQ(countColour(moved, QRect(80, 99, 10, 3), black), 0);
}

TEST(FeatureChannel, WithoutEditingOnlyTheWholeChannelCanBeGrabbed)
{
    Channel f;
    f.c->setPoints({QPointF(2, 2), QPointF(6, 6)});
    EXPECT_FALSE(f.hover(QPointF(2, 2)));
    EXPECT_FALSE(f.press(QPointF(2, 2)));
    EXPECT_FALSE(f.hover(QPointF(4, 4)));

    f.c->setMovable(true);
    EXPECT_FALSE(f.hover(QPointF(2, 2)));
    EXPECT_TRUE(f.hover(QPointF(4, 4)));
    EXPECT_EQ(f.d()->selectedContent, 63);
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeAllCursor);

    // A press on empty space stays ignored and reaches the plot.
    EXPECT_FALSE(f.press(QPointF(15, 15)));
}

TEST(FeatureChannel, MovementDirectionsLimitTheDragAndPresetTheCursor)
{
    Channel f;
    f.c->setEditable(true);
    f.c->setPoints({QPointF(5, 5), QPointF(15, 15)});
    f.c->setMovementDirections(Qt::Horizontal);
    EXPECT_TRUE(f.hover(QPointF(5, 5)));
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeHorCursor);
    f.drag(QPointF(5, 5), QPointF(8, 9), 3);
    EXPECT_EQ(f.c->points().first(), QPointF(8, 5));

    f.c->setMovementDirections(Qt::Vertical);
    EXPECT_TRUE(f.hover(QPointF(15, 15)));
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeVerCursor);
}

TEST(FeatureChannel, RectanglePartsAreFoundCornerFirstAndFirstRectangleFirst)
{
    Channel f;
    f.c->setEditable(true);
    f.c->setRectangles({QRectF(5, 5, 10, 4), QRectF(5, 5, 10, 8)});
    const struct
    {
        QPointF at;
        Qt::CursorShape cursor;
    } cases[] = {
        {QPointF(5, 5), Qt::SizeBDiagCursor},   // top-left corner (smallest Y)
        {QPointF(15, 5), Qt::SizeFDiagCursor},  // top-right
        {QPointF(5, 9), Qt::SizeFDiagCursor},   // bottom-left of the first
        {QPointF(15, 9), Qt::SizeBDiagCursor},  // bottom-right of the first
        {QPointF(10, 5.3), Qt::SizeVerCursor},  // top edge
        {QPointF(5.3, 7), Qt::SizeHorCursor},   // left edge
        {QPointF(14.7, 11), Qt::SizeHorCursor}, // right edge of the second
        {QPointF(10, 7), Qt::SizeAllCursor},    // centre of the first
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(f.hover(k.at)) << k.at.x() << "," << k.at.y();
        EXPECT_EQ(f.c->cursor().shape(), k.cursor) << k.at.x() << "," << k.at.y();
    }
    // The shared corner belongs to the first rectangle.
    f.drag(QPointF(5, 5), QPointF(4, 3));
    EXPECT_EQ(f.c->rectangles().at(0), QRectF(4, 3, 11, 6));
    EXPECT_EQ(f.c->rectangles().at(1), QRectF(5, 5, 10, 8));
}

TEST(FeatureChannel, RectangleResizeNormalisesAtReleaseAndMirrorsWithKeepCenter)
{
    Channel f;
    f.c->setEditable(true);
    f.c->setRectanglesMovable(false);
    f.c->setRectangle(QRectF(5, 5, 4, 4));
    QSignalSpy edited(f.c, &XJQtPlotChannel::rectanglesEdited);
    // The left edge dragged past the right one.
    f.press(QPointF(5, 7));
    f.dragTo(QPointF(12, 7));
    EXPECT_EQ(f.c->rectangles().first().width(), -3);
    f.release(QPointF(12, 7));
    EXPECT_EQ(f.c->rectangles().first(), QRectF(9, 5, 3, 4));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).value<QVector<QRectF>>().first(), QRectF(9, 5, 3, 4));
    EXPECT_EQ(f.c->boundingRect(), QRectF(9, 5, 3, 4));

    f.c->setKeepCenterAtResize(true);
    f.c->setRectangle(QRectF(0, 0, 10, 4));
    f.drag(QPointF(10, 2), QPointF(11, 2));
    EXPECT_EQ(f.c->rectangles().first(), QRectF(-1, 0, 12, 4));
}

TEST(FeatureChannel, SegmentsAreGrabbedAtEndsAndMiddleOnlyWhenResizable)
{
    Channel f;
    f.c->setEditable(true);
    f.c->setLineSegment(QLineF(2, 10, 18, 10));
    EXPECT_FALSE(f.hover(QPointF(6, 10))) << "between end and middle";
    f.drag(QPointF(2, 10), QPointF(3, 12));
    EXPECT_EQ(f.c->lineSegments().first(), QLineF(3, 12, 18, 10));
    f.drag(QPointF(18, 10), QPointF(17, 10));
    EXPECT_EQ(f.c->lineSegments().first(), QLineF(3, 12, 17, 10));

    f.c->setResizableFeatures(false);
    f.c->setLineSegment(QLineF(2, 10, 18, 10));
    EXPECT_TRUE(f.hover(QPointF(6, 10.3)));
    f.drag(QPointF(6, 10), QPointF(7, 11));
    EXPECT_EQ(f.c->lineSegments().first(), QLineF(3, 11, 19, 11));
}

TEST(FeatureChannel, CircleResizesFollowTheMouse)
{
    Channel f(QRectF(-10, -10, 20, 20));
    f.c->setEditable(true);
    f.c->setKeepCenterAtResize(true);
    f.c->setCircle(QRectF(-2, -1, 4, 2));
    EXPECT_TRUE(f.hover(QPointF(2, 0)));
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeHorCursor);
    f.drag(QPointF(2, 0), QPointF(4, 0));
    EXPECT_EQ(f.c->circles().first(), QRectF(-4, -2, 8, 4));

    // On the ring between the handles: the cursor follows the quadrant.
    f.c->setCircle(QRectF(-4, -4, 8, 8));
    EXPECT_TRUE(f.hover(QPointF(2.83, 2.83)));
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_TRUE(f.hover(QPointF(-2.83, 2.83)));
    EXPECT_EQ(f.c->cursor().shape(), Qt::SizeFDiagCursor);

    // Resizing needs both directions.
    f.c->setMovementDirections(Qt::Horizontal);
    f.drag(QPointF(4, 0), QPointF(6, 0));
    EXPECT_EQ(f.c->circles().first(), QRectF(-4, -4, 8, 8));
}

TEST(FeatureChannel, NotificationModesEmitOncePerDragOrOncePerMove)
{
    const struct
    {
        XJQtPlotChannel::EditingNotification mode;
        int emitted;
    } cases[] = {{XJQtPlotChannel::NotifyWhenFinished, 1},
                 {XJQtPlotChannel::NotifyAlways, 11},
                 {XJQtPlotChannel::NotifyNever, 0}};
    for (const auto& k : cases) {
        Channel f;
        f.c->setEditable(true);
        f.c->setEditingNotification(k.mode);
        f.c->setPoints({QPointF(10, 10), QPointF(2, 2)});
        QSignalSpy edited(f.c, &XJQtPlotChannel::pointsEdited);
        QSignalSpy active(f.c, &XJQtPlotChannel::editingActiveChanged);
        f.drag(QPointF(10, 10), QPointF(15, 10), 10);
        EXPECT_EQ(edited.count(), k.emitted) << k.mode;
        EXPECT_EQ(f.c->points().first(), QPointF(15, 10));
        ASSERT_EQ(active.count(), 2);
        EXPECT_TRUE(active.at(0).at(0).toBool());
        EXPECT_FALSE(active.at(1).at(0).toBool());
        EXPECT_FALSE(f.c->editingActive());
        EXPECT_EQ(f.d()->selectedContent, int(XJQtPlotChannel::None));
    }
}

TEST(FeatureChannel, WholeChannelDragMovesAndReportsEveryKind)
{
    Channel f;
    f.c->setMovable(true);
    Marker marker;
    marker.at = QPointF(10, 10);
    f.c->setPoints({QPointF(2, 2), QPointF(4, 4)});
    f.c->setRectangle(QRectF(8, 8, 4, 4));
    f.c->setCustomFeature(&marker);
    ASSERT_EQ(f.c->boundingRect(), QRectF(2, 2, 10, 10));
    QSignalSpy points(f.c, &XJQtPlotChannel::pointsEdited);
    QSignalSpy rects(f.c, &XJQtPlotChannel::rectanglesEdited);
    QSignalSpy circles(f.c, &XJQtPlotChannel::circlesEdited);
    QSignalSpy custom(f.c, &XJQtPlotChannel::customFeatureChanged);

    f.drag(QPointF(7, 7), QPointF(8, 6), 2);
    EXPECT_EQ(f.c->points(), (QVector<QPointF>{QPointF(3, 1), QPointF(5, 3)}));
    EXPECT_EQ(f.c->rectangles().first(), QRectF(9, 7, 4, 4));
    EXPECT_EQ(marker.at, QPointF(11, 9));
    EXPECT_EQ(f.c->boundingRect(), QRectF(3, 1, 10, 10));
    EXPECT_EQ(points.count(), 1);
    EXPECT_EQ(rects.count(), 1);
    EXPECT_EQ(circles.count(), 0) << "no circles, no signal";
    EXPECT_EQ(custom.count(), 1);

    // Every bit set, only rectangles present: only their signal.
    Channel g;
    g.c->setRectangle(QRectF(1, 1, 1, 1));
    QSignalSpy gRects(g.c, &XJQtPlotChannel::rectanglesEdited);
    QSignalSpy gPoints(g.c, &XJQtPlotChannel::pointsEdited);
    g.d()->emitChangedData(XJQtPlotChannel::ContentTypes(QFlag(63)));
    EXPECT_EQ(gRects.count(), 1);
    EXPECT_EQ(gPoints.count(), 0);
}

TEST(FeatureChannel, ContentChangeUnderTheMouseMovesOrDropsTheSelection)
{
    Channel f;
    f.c->setEditable(true);
    f.c->setPoints({QPointF(5, 5), QPointF(15, 15)});
    QSignalSpy active(f.c, &XJQtPlotChannel::editingActiveChanged);
    ASSERT_TRUE(f.press(QPointF(5, 5)));
    EXPECT_TRUE(f.c->isDraggingFeature());

    // Something else under the mouse: the drag goes on with it.
    f.c->setPoints({QPointF(5.2, 5), QPointF(15, 15)});
    EXPECT_TRUE(f.c->isDraggingFeature());
    // Nothing under the mouse any more: the drag ends at once.
    f.c->setPoints({QPointF(12, 12), QPointF(15, 15)});
    EXPECT_FALSE(f.c->isDraggingFeature());
    EXPECT_FALSE(f.c->editingActive());
    ASSERT_EQ(active.count(), 2);
    EXPECT_FALSE(active.at(1).at(0).toBool());
    EXPECT_FALSE(f.dragTo(QPointF(6, 6)));
    EXPECT_EQ(f.c->points().first(), QPointF(12, 12));
    EXPECT_FALSE(f.release(QPointF(6, 6)));

    // Clearing the dragged kind also ends editing.
    ASSERT_TRUE(f.press(QPointF(12, 12)));
    EXPECT_TRUE(f.c->editingActive());
    f.d()->clearFeature(XJQtPlotChannel::Points);
    EXPECT_FALSE(f.c->isDraggingFeature());
    EXPECT_FALSE(f.c->editingActive());
}

TEST(FeatureChannel, KindsWithoutContentCannotBeGrabbedAtTheOrigin)
{
    Channel f(QRectF(-10, -10, 20, 20));
    f.c->setEditable(true);
    f.c->setRectangle(QRectF(5, 5, 2, 2));
    // No points, lines, segments or circles: nothing to move around (0, 0).
    EXPECT_FALSE(f.hover(QPointF(0, 0)));
    EXPECT_TRUE(f.hover(QPointF(6, 6)));

    // Nor a cleared channel at the centre of what it held.
    f.c->setPoints({QPointF(-5, -5), QPointF(-3, -3)});
    f.c->clear();
    EXPECT_FALSE(f.hover(QPointF(-4, -4)));
    EXPECT_FALSE(f.hover(QPointF(6, 6)));
}

// On a logarithmic axis the hit square and the drag follow the decades: an edge grabbed where
// it is drawn ends at the value under the mouse.
TEST(FeatureChannel, EditingOnALogarithmicAxisFollowsTheMouse)
{
    // 200 pixels over four decades: 50 pixels each.
    Channel f(QRectF(QPointF(0, 1), QPointF(20, 10000)));
    f.c->onAxisLogarithmic(XJQtPlot::Axis_Y, XJQtPlot::COSY_0, true);
    ASSERT_EQ(f.pixel(QPointF(0, 100)).y(), 100);
    f.c->setEditable(true);
    f.c->setRectanglesMovable(false);
    f.c->setRectangle(QRectF(QPointF(5, 10), QPointF(15, 1000)));
    // The middle of the edge at 1000, dragged to 100 in five steps.
    f.drag(QPointF(10, 1000), QPointF(10, 100), 5);
    const QRectF r = f.c->rectangles().first();
    EXPECT_DOUBLE_EQ(r.top(), 10);
    EXPECT_NEAR(std::log10(r.bottom()), 2.0, 0.02) << r.bottom();
    EXPECT_DOUBLE_EQ(r.left(), 5);
    EXPECT_DOUBLE_EQ(r.right(), 15);
}
