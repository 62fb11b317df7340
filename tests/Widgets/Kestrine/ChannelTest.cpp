// Channel base and buffered channel: mapping, signals, data loading and drawing.
#include "xjqtbasechannel_p.h"
#include "xjqtbufferedchannel.h"
#include "xjqtbufferedchannel_p.h"

#include "KestrineTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// A channel with a fixed bounding rectangle that draws its points as markers only.
class MarkerChannel : public XJQtBaseChannel
{
public:
    explicit MarkerChannel(QWidget* parent = nullptr)
        : XJQtBaseChannel(parent)
    {
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter& painter) override
    {
        ++paints;
        drawPoints(painter, points);
    }
    void clear() override { }
    XJQtBaseChannelPrivate* priv() { return d_func(); }

    QRectF m_rect = QRectF(0, 0, 1, 1);
    QVector<QPointF> points;
    int paints = 0;
};

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

bool columnHas(const QImage& image, int x, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == colour)
            return true;
    return false;
}

QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(BaseChannel, CanvasChangesAreSignalledOnlyWhenTheRectangleDiffers)
{
    MarkerChannel c;
    QSignalSpy spy(&c, &XJQtBaseChannel::canvasChanged);
    c.setCanvas(QRectF(0, 0, 10, 10));
    EXPECT_EQ(spy.count(), 1);
    c.setCanvas(QRectF(0, 0, 10, 10));
    EXPECT_EQ(spy.count(), 1);

    // Canvas from the plot: a foreign system changes nothing, the own one both ranges at once.
    c.onCanvasChanged(QRectF(5, 5, 1, 1), XJQtPlot::COSY_3);
    EXPECT_EQ(spy.count(), 1);
    c.onCanvasChanged(QRectF(1, 2, 3, 4), XJQtPlot::COSY_0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(c.canvas(), QRectF(1, 2, 3, 4));

    // Different systems per direction take one range each.
    c.setCosyY(XJQtPlot::COSY_1);
    c.onCanvasChanged(QRectF(100, 200, 10, 20), XJQtPlot::COSY_1);
    EXPECT_EQ(c.canvas(), QRectF(1, 200, 3, 20));
}

TEST(BaseChannel, TransformMapsCanvasCornersAndFollowsInversion)
{
    MarkerChannel c;
    c.resize(100, 50);
    c.setCanvas(QRectF(0, 0, 10, 10));
    EXPECT_EQ(c.mapToPixel(QPointF(0, 10)), QPoint(0, 0));
    EXPECT_EQ(c.mapToPixel(QPointF(10, 0)), QPoint(100, 50));
    EXPECT_NEAR(c.mapToData(QPoint(50, 25)).x(), 5.0, 1e-12);
    EXPECT_NEAR(c.mapToData(QPoint(50, 25)).y(), 5.0, 1e-12);

    c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, true);
    EXPECT_EQ(c.mapToPixel(QPointF(10, 0)), QPoint(0, 50));
    c.onAxisInverted(XJQtPlot::Axis_Y, XJQtPlot::COSY_0, true);
    EXPECT_EQ(c.mapToPixel(QPointF(10, 0)), QPoint(0, 0));
    // An inversion of another system's axis leaves the flags alone.
    c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_5, false);
    EXPECT_EQ(c.mapToPixel(QPointF(10, 0)), QPoint(0, 0));
}

TEST(BaseChannel, MapToPixelTruncatesTowardsZero)
{
    MarkerChannel c;
    c.resize(100, 50);
    c.setCanvas(QRectF(0, 0, 100, 50));
    // Maps to (3.9, -2.7).
    EXPECT_EQ(c.mapToPixel(QPointF(3.9, 52.7)), QPoint(3, -2));
    // Far outside: clamped instead of an undefined conversion.
    EXPECT_EQ(c.mapToPixel(QPointF(1e300, 0)).x(), std::numeric_limits<int>::max());
}

TEST(BaseChannel, CanvasWithoutExtentKeepsThePreviousTransform)
{
    MarkerChannel c;
    c.resize(100, 50);
    c.setCanvas(QRectF(0, 0, 10, 10));
    const QPoint before = c.mapToPixel(QPointF(5, 5));
    c.setCanvas(QRectF(3, 0, 0, 10));
    EXPECT_EQ(c.mapToPixel(QPointF(5, 5)), before);
    c.setCanvas(QRectF(0, 4, 10, 0));
    EXPECT_EQ(c.mapToPixel(QPointF(5, 5)), before);
    EXPECT_EQ(c.mapToData(QPoint(50, 25)), QPointF(5, 5));
}

TEST(BaseChannel, MarkersOfFilledStylesStayInsideTheCanvasCrossesDoNot)
{
    struct Case
    {
        XJQtBaseChannel::PointStyle style;
        bool outsideDrawn;
    };
    const Case cases[] = {{XJQtBaseChannel::PointStyle_Rectangle, false},
                          {XJQtBaseChannel::PointStyle_Circle, false},
                          {XJQtBaseChannel::PointStyle_Cross, true},
                          {XJQtBaseChannel::PointStyle_X, true}};
    for (const Case& k : cases) {
        MarkerChannel c;
        c.resize(100, 100);
        c.setCanvas(QRectF(0, 0, 10, 10));
        c.setPointStyle(k.style);
        c.setPointSize(6);
        c.setPointColor(Qt::red);
        // One point inside, one just outside the canvas on the right (still in the image).
        c.points = {QPointF(5, 5), QPointF(10.5, 5)};
        QImage image = whiteImage(120, 100);
        QPainter p(&image);
        c.paint(p);
        p.end();
        const QRgb red = qRgb(255, 0, 0);
        EXPECT_TRUE(columnHas(image, 50, red)) << int(k.style);
        EXPECT_EQ(columnHas(image, 105, red), k.outsideDrawn) << int(k.style);
    }
}

TEST(BaseChannel, FlagSettersSignalAsThePlotNeeds)
{
    MarkerChannel c;
    QSignalSpy rect(&c, &XJQtBaseChannel::boundingRectChanged);
    QSignalSpy visibility(&c, &XJQtBaseChannel::visibilityChanged);
    c.setUseForScaling(true); // unchanged, still signalled
    EXPECT_EQ(rect.count(), 1);
    c.setVisible(false);
    EXPECT_EQ(visibility.count(), 1);
    EXPECT_FALSE(visibility.at(0).at(0).toBool());
    EXPECT_EQ(rect.count(), 2);
    EXPECT_FALSE(c.isSelectedForDisplay());

    QSignalSpy cosy(&c, &XJQtBaseChannel::cosyXChanged);
    c.setCosyX(XJQtPlot::COSY_0);
    c.setCosyX(XJQtPlot::COSY_2);
    ASSERT_EQ(cosy.count(), 1);
    EXPECT_EQ(cosy.at(0).at(0).value<XJQtPlot::CoordinateSystem>(), XJQtPlot::COSY_2);
    EXPECT_EQ(c.cosy(XJQtPlot::Axis_X), XJQtPlot::COSY_2);
    EXPECT_EQ(c.cosy(XJQtPlot::Axis_Y), XJQtPlot::COSY_0);
}

TEST(BaseChannel, ClipsCoordinatesToTheSupportedRange)
{
    using P = XJQtBaseChannelPrivate;
    EXPECT_EQ(P::clipCoordinateValueToSupportedRange(1e301), 1e300);
    EXPECT_EQ(P::clipCoordinateValueToSupportedRange(-1e305), -1e300);
    EXPECT_EQ(P::clipCoordinateValueToSupportedRange(42.0), 42.0);
    EXPECT_TRUE(std::isnan(P::clipCoordinateValueToSupportedRange(std::nan(""))));
}

TEST(BaseChannel, PaintEventDrawsNothingWhileThePlotPaints)
{
    MarkerChannel c;
    c.resize(50, 50);
    c.priv()->updatesViaPlot = true;
    QImage image = whiteImage(50, 50);
    c.render(&image);
    EXPECT_EQ(c.paints, 0);
    c.priv()->updatesViaPlot = false;
    c.render(&image);
    EXPECT_EQ(c.paints, 1);
}

// ---------------------------------------------------------------------------

TEST(BufferedChannel, ImplicitXRunsFromStartInSteps)
{
    XJQtBufferedChannel c;
    c.setData(QVector<double>{4, 5, 6});
    EXPECT_EQ(c.data(), (QVector<QPointF>{{0, 4}, {1, 5}, {2, 6}}));
    EXPECT_EQ(c.boundingRect(), QRectF(0, 4, 2, 2));
    c.setData(QVector<double>{4, 5, 6}, 10.0, 0.5);
    EXPECT_EQ(c.data(), (QVector<QPointF>{{10, 4}, {10.5, 5}, {11, 6}}));
}

namespace {
QStringList g_messages;
void collectMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}
} // namespace

TEST(BufferedChannel, MismatchedXAndYAreRefusedAndTheOldDataKept)
{
    XJQtBufferedChannel c;
    c.setData(QVector<double>{1, 2}, QVector<double>{3, 4});
    const QVector<QPointF> before = c.data();
    QSignalSpy data(&c, &XJQtBaseChannel::dataChanged);

    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collectMessages);
    c.setData(QVector<double>{1, 2, 3}, QVector<double>{1, 2, 3, 4});
    c.setData(QVector<double>{1, 2, 3}, QVector<double>{1, 2, 3, 4}, QRectF(0, 0, 1, 1));
    qInstallMessageHandler(old);

    EXPECT_EQ(g_messages, QStringList{QStringLiteral("dataX and dataY have different sizes")});
    EXPECT_EQ(c.data(), before);
    EXPECT_EQ(data.count(), 0);
}

TEST(BufferedChannel, EqualPointsOnlyUpdateTheRectangleAndTinyRectChangesAreIgnored)
{
    XJQtBufferedChannel c;
    const QVector<QPointF> points{{0, 0}, {1, 1}};
    c.setData(points, QRectF(0, 0, 1, 1));
    QSignalSpy data(&c, &XJQtBaseChannel::dataChanged);
    QSignalSpy rect(&c, &XJQtBaseChannel::boundingRectChanged);

    c.setData(points, QRectF(0, 0, 2, 2));
    EXPECT_EQ(data.count(), 0);
    EXPECT_EQ(rect.count(), 1);

    c.setData(QVector<QPointF>{{0, 0}, {1, 2}}, QRectF(0, 0, 2 * (1 + 1e-13), 2));
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(rect.count(), 1);
}

TEST(BufferedChannel, StoredValuesAreClamped)
{
    XJQtBufferedChannel c;
    c.setData(QVector<QPointF>{{2e300, 5}}, QRectF(QPointF(-1e308, 0), QPointF(1, 1)));
    EXPECT_EQ(c.data().at(0), QPointF(1e300, 5));
    EXPECT_EQ(c.boundingRect().left(), -1e300);
}

// The block pass reads several points at a time: a point out of order, a NaN or a huge
// value is found wherever it lies in a register or block, and the block summaries and
// extent match a plain loop over the points.
TEST(BufferedChannel, BlockPassFindsOrderBreaksNaNAndHugeValuesAnywhere)
{
    using P = XJQtBufferedChannelPrivate;
    enum Fault { None, Descending, NaNX, NaNY, Huge };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const int n : {P::kBlockSize * 20, 1000}) {
        for (const Fault fault : {None, Descending, NaNX, NaNY, Huge}) {
            for (const int at : {1, 2, 3, 4, 5, 63, 64, 65, 130, 1279 % n, n - 1}) {
                SCOPED_TRACE(testing::Message() << "n " << n << " fault " << fault << " at " << at);
                P d(nullptr);
                QVector<QPointF> points(n);
                for (int i = 0; i < n; ++i)
                    points[i] = QPointF(i * 0.5, std::sin(i * 0.37) * 10 + (i % 7));
                if (fault == Descending)
                    points[at].rx() = points[at - 1].x() - 0.25;
                else if (fault == NaNX)
                    points[at].rx() = nan;
                else if (fault == NaNY)
                    points[at].ry() = nan;
                else if (fault == Huge)
                    points[at].ry() = at % 2 ? 2e300 : -3e301;
                d.data = points;
                EXPECT_EQ(d.buildBlocks(), fault != Huge);
                EXPECT_EQ(d.sortedFinite, fault == None || fault == Huge);
                if (fault == NaNX || fault == NaNY)
                    continue;
                double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
                for (const QPointF& q : points) {
                    minX = std::min(minX, q.x());
                    maxX = std::max(maxX, q.x());
                    minY = std::min(minY, q.y());
                    maxY = std::max(maxY, q.y());
                }
                EXPECT_EQ(d.extent, QRectF(minX, minY, maxX - minX, maxY - minY));
                ASSERT_EQ(d.blocks.size(), n / P::kBlockSize);
                for (int b = 0; b < d.blocks.size(); ++b) {
                    double lo = HUGE_VAL, hi = -HUGE_VAL;
                    for (int k = b * P::kBlockSize; k < (b + 1) * P::kBlockSize; ++k) {
                        lo = std::min(lo, points[k].y());
                        hi = std::max(hi, points[k].y());
                    }
                    EXPECT_EQ(d.blocks[b].firstX, points[b * P::kBlockSize].x());
                    EXPECT_EQ(d.blocks[b].minY, lo);
                    EXPECT_EQ(d.blocks[b].maxY, hi);
                }
            }
        }
    }
}

TEST(BufferedChannel, ClearSignalsOnlyWhenThereWasSomething)
{
    XJQtBufferedChannel c;
    c.setData(QVector<double>{1, 2, 3});
    QSignalSpy data(&c, &XJQtBaseChannel::dataChanged);
    QSignalSpy rect(&c, &XJQtBaseChannel::boundingRectChanged);
    c.clear();
    EXPECT_EQ(data.count(), 1);
    ASSERT_EQ(rect.count(), 1);
    EXPECT_TRUE(rect.at(0).at(0).toRectF().isNull());
    c.clear();
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(rect.count(), 1);
}

TEST(BufferedChannel, ReduceToIsTheWidthInPixels)
{
    XJQtBufferedChannel c;
    c.resize(640, 10);
    EXPECT_EQ(c.reduceTo(), 640);
    c.resize(0, 10);
    EXPECT_EQ(c.reduceTo(), 0);
}

namespace {

QImage paintChannel(XJQtBufferedChannel& c, int w, int h)
{
    QImage image = whiteImage(w, h);
    QPainter p(&image);
    c.paint(p);
    return image;
}

// The channel's points as QPainter draws every one of them, through the channel's snapped
// mapping: the picture a thinned line must match. With `fine` > 1 the line is drawn aliased
// at `fine` times the size and averaged down: each pixel gets the share of its area the
// stroke covers (Qt's antialiased rasteriser adds up the coverage of the parts of one stroke
// that overlap, so the edges of a dense line come out harder than their area).
QImage everyPointPicture(const XJQtBufferedChannel& c, const QVector<QPointF>& points, const QPen& pen,
                         bool antialiased, bool inverted, bool logY, int fine = 1)
{
    const int w = c.width();
    const int h = c.height();
    QImage reference = whiteImage(w * fine, h * fine);
    QPainter p(&reference);
    p.setRenderHint(QPainter::Antialiasing, antialiased && fine == 1);
    QPen finePen = pen;
    if (fine > 1) {
        finePen.setCosmetic(false);
        p.scale(fine, fine);
    }
    p.setPen(finePen);
    const QRectF cv = c.canvas();
    const double unit = cv.width() / w;
    const double scale = w / cv.width();
    const double sx = inverted ? -scale : scale;
    const double dx = inverted ? (cv.right() - std::fmod(cv.right(), unit)) * scale
                               : (std::fmod(cv.left(), unit) - cv.left()) * scale;
    auto scaleY = [logY](double v) { return logY ? std::log10(v) : v; };
    const double sy = -h / (scaleY(cv.bottom()) - scaleY(cv.top()));
    const double dy = -scaleY(cv.bottom()) * sy;
    QPolygonF all;
    all.reserve(points.size());
    for (const QPointF& pt : points)
        all.append(QPointF(sx * pt.x() + dx, sy * scaleY(pt.y()) + dy));
    p.drawPolyline(all);
    p.end();
    if (fine == 1)
        return reference;
    QImage averaged = whiteImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int r = 0, g = 0, b = 0;
            for (int yy = y * fine; yy < (y + 1) * fine; ++yy)
                for (int xx = x * fine; xx < (x + 1) * fine; ++xx) {
                    const QRgb v = reference.pixel(xx, yy);
                    r += qRed(v);
                    g += qGreen(v);
                    b += qBlue(v);
                }
            const int n = fine * fine;
            averaged.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    return averaged;
}

} // namespace

TEST(BufferedChannel, LineAndMarkersFollowWidthStyleAndSize)
{
    struct Case
    {
        int lineWidth;
        Qt::PenStyle lineStyle;
        int pointSize;
        bool line;
        bool markers;
    };
    const Case cases[] = {{1, Qt::SolidLine, 5, true, true},
                          {0, Qt::SolidLine, 5, false, true},
                          {1, Qt::NoPen, 5, false, true},
                          {1, Qt::SolidLine, 0, true, false}};
    for (const Case& k : cases) {
        XJQtBufferedChannel c;
        c.resize(100, 100);
        c.setCanvas(QRectF(0, 0, 10, 10));
        c.setData(QVector<QPointF>{{2, 5}, {8, 5}});
        c.setLineColor(Qt::blue);
        c.setLineWidth(k.lineWidth);
        c.setLineStyle(k.lineStyle);
        c.setPointStyle(XJQtBaseChannel::PointStyle_Rectangle);
        c.setPointColor(Qt::red);
        c.setPointSize(k.pointSize);
        const QImage image = paintChannel(c, 100, 100);
        EXPECT_EQ(columnHas(image, 50, qRgb(0, 0, 255)), k.line) << k.lineWidth << k.pointSize;
        EXPECT_EQ(columnHas(image, 20, qRgb(255, 0, 0)), k.markers) << k.lineWidth << k.pointSize;
    }
}

TEST(BufferedChannel, CurveIsSnappedToWholePixelsAlsoWithInvertedX)
{
    // Canvas 0.25 ... 10.25 on 100 pixels: one pixel is 0.1, the left edge 0.05 beyond one.
    auto lit = [](bool inverted) {
        XJQtBufferedChannel c;
        c.resize(100, 20);
        c.setCanvas(QRectF(0.25, 0, 10, 1));
        c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, inverted);
        c.setLineColor(Qt::black);
        c.setData(QVector<QPointF>{{1, 0.1}, {1, 0.9}});
        const QImage image = paintChannel(c, 100, 20);
        QVector<int> columns;
        for (int x = 0; x < 100; ++x)
            if (columnHas(image, x, qRgb(0, 0, 0)))
                columns.append(x);
        return columns;
    };
    // Drawn as if the canvas started at 0.2: x = 1 lands on pixel 8.
    EXPECT_EQ(lit(false), QVector<int>{8});
    // Inverted, unsnapped x = 1 lies at 92.5; the snapped curve stays within one pixel of it.
    const QVector<int> inverted = lit(true);
    ASSERT_EQ(inverted.size(), 1);
    EXPECT_GE(inverted.at(0), 92);
    EXPECT_LE(inverted.at(0), 93);
}

TEST(BufferedChannel, SharedDataPaintAsTheirSourceAndSignalOnlyChanges)
{
    // Dense enough to be drawn thinned from the block summaries the source found.
    QVector<QPointF> points;
    QRandomGenerator rng(3);
    for (int i = 0; i < 20000; ++i)
        points.append(QPointF(i, std::sin(i * 0.001) * 50 + rng.generateDouble() * 10));
    XJQtBufferedChannel source, copy;
    for (XJQtBufferedChannel* c : {&source, &copy}) {
        c->resize(300, 200);
        c->setLineColor(Qt::black);
    }
    source.setData(points);
    QSignalSpy data(&copy, &XJQtBaseChannel::dataChanged);
    const QRectF rect(0, -10, 20000, 80);
    copy.shareData(source, rect);
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(copy.data().constData(), source.data().constData());
    EXPECT_EQ(copy.boundingRect(), rect);
    copy.shareData(source, rect);
    EXPECT_EQ(data.count(), 1);
    for (XJQtBufferedChannel* c : {&source, &copy})
        c->setCanvas(rect);
    EXPECT_EQ(paintChannel(copy, 300, 200), paintChannel(source, 300, 200));
    // New points in the source: the copy takes them and their summaries.
    for (QPointF& p : points)
        p.ry() = -p.y();
    source.setData(points);
    copy.shareData(source, rect.translated(0, -70));
    EXPECT_EQ(data.count(), 2);
    for (XJQtBufferedChannel* c : {&source, &copy})
        c->setCanvas(rect.translated(0, -70));
    const QImage shared = paintChannel(copy, 300, 200);
    EXPECT_EQ(shared, paintChannel(source, 300, 200));
    EXPECT_LT(countColour(shared, qRgb(255, 255, 255)), 300 * 200 - 300);
}

TEST(BufferedChannel, RepaintsAfterAChangeLookAsAFreshChannelDraws)
{
    // A repaint that changes nothing reuses the last reduction to pixel columns; whatever
    // changes (the points, shared points, the canvas, the size, the pen) must be drawn as a
    // channel that never painted before draws it.
    QVector<QPointF> points, shifted;
    QRandomGenerator rng(13);
    for (int i = 0; i < 40000; ++i) {
        points.append(QPointF(i, std::sin(i * 0.0005) * 30 + rng.generateDouble() * 8));
        shifted.append(QPointF(i, points.constLast().y() + 6));
    }
    const QRectF canvas(1000, -30, 30000, 70);
    struct Change
    {
        const char* name;
        std::function<void(XJQtBufferedChannel&)> apply;
    };
    XJQtBufferedChannel source;
    source.setData(shifted);
    const std::vector<Change> changes{
        {"nothing", [](XJQtBufferedChannel&) {}},
        {"points", [&](XJQtBufferedChannel& c) { c.setData(shifted, canvas); }},
        {"shared points", [&](XJQtBufferedChannel& c) { c.shareData(source, canvas); }},
        {"canvas", [&](XJQtBufferedChannel& c) { c.setCanvas(canvas.translated(7.5, 3)); }},
        {"size", [](XJQtBufferedChannel& c) { c.resize(260, 150); }},
        {"dashed pen", [](XJQtBufferedChannel& c) { c.setLineStyle(Qt::DashLine); }},
        {"wide antialiased pen",
         [](XJQtBufferedChannel& c) {
             c.setLineWidth(3);
             c.setAntialiasing(true);
         }},
    };
    auto prepare = [&](XJQtBufferedChannel& c) {
        c.resize(300, 150);
        c.setLineColor(Qt::black);
        c.setData(points, canvas);
        c.setCanvas(canvas);
    };
    for (const Change& change : changes) {
        XJQtBufferedChannel painted;
        prepare(painted);
        paintChannel(painted, 300, 150);
        change.apply(painted);
        XJQtBufferedChannel fresh;
        prepare(fresh);
        change.apply(fresh);
        const QImage expected = paintChannel(fresh, 300, 150);
        EXPECT_LT(countColour(expected, qRgb(255, 255, 255)), 300 * 150 - 300) << change.name;
        EXPECT_EQ(paintChannel(painted, 300, 150), expected) << change.name;
    }
}

TEST(BufferedChannel, DenseCurveLooksTheSameAsDrawingEveryPoint)
{
    // 200 000 points of a random walk on 400 pixels: a one-pixel line is drawn thinned, as runs
    // of pixels per column, also with the X axis inverted, a three-pixel one as those runs
    // widened; a two-pixel line as the thinned polyline
    // of each column's first point, extremes and last point. Dashed, the walk's dashes cover
    // its columns; a smooth curve through as many points keeps its dashes. On a logarithmic
    // Y axis the columns are those of the logarithms.
    QVector<QPointF> walk;
    QVector<QPointF> smooth;
    QVector<QPointF> positive;
    walk.reserve(200000);
    double y = 0;
    QRandomGenerator rng(7);
    for (int i = 0; i < 200000; ++i) {
        y += rng.generateDouble() - 0.5;
        walk.append(QPointF(i * 0.001, y));
        smooth.append(QPointF(i * 0.001, 40 * std::sin(i * 0.00005)));
        positive.append(QPointF(i * 0.001, std::pow(10.0, y / 40)));
    }
    // Share of the inked pixels that may differ: single pixels at the ends of vertical runs,
    // for the wider line the pen's edge pixels along the joins it leaves out, for a dashed
    // one the dashes' phases along the joins.
    struct Case
    {
        bool inverted;
        int lineWidth;
        int differingPercent;
        Qt::PenStyle style = Qt::SolidLine;
        bool isSmooth = false;
        bool logY = false;
    };
    for (const Case k : {Case{false, 1, 4}, Case{true, 1, 4}, Case{false, 2, 15}, Case{true, 2, 15},
                         Case{false, 1, 10, Qt::DashLine}, Case{true, 2, 15, Qt::DashLine},
                         Case{false, 1, 5, Qt::DashLine, true}, Case{false, 1, 4, Qt::SolidLine, false, true},
                         Case{true, 2, 15, Qt::SolidLine, false, true}, Case{false, 3, 10}, Case{true, 3, 10}}) {
        const QString tag = QStringLiteral("%1_w%2%3%4%5")
                                .arg(k.inverted ? "inverted" : "upright")
                                .arg(k.lineWidth)
                                .arg(k.style == Qt::SolidLine ? "" : "_dashed")
                                .arg(k.isSmooth ? "_smooth" : "")
                                .arg(k.logY ? "_log" : "");
        const QVector<QPointF>& points = k.logY ? positive : k.isSmooth ? smooth : walk;
        XJQtBufferedChannel c;
        c.resize(400, 300);
        c.onAxisLogarithmic(XJQtPlot::Axis_Y, XJQtPlot::COSY_0, k.logY);
        c.setData(points);
        const QRectF b = c.boundingRect();
        if (k.logY)
            c.setCanvas(QRectF(QPointF(b.left() + 30, b.top() / 1.1), QPointF(b.left() + 180, b.bottom() * 1.1)));
        else
            c.setCanvas(QRectF(b.left() + 30, b.top() - 1, 150, b.height() + 2));
        c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, k.inverted);
        c.setLineColor(Qt::black);
        c.setLineWidth(k.lineWidth);
        c.setLineStyle(k.style);
        const QImage reduced = paintChannel(c, 400, 300);
        reduced.save(KestrineTest::artifactPath(QStringLiteral("buffered_dense_%1_reduced.png").arg(tag)));

        // Reference: every point through the same snapped mapping.
        QPen pen(Qt::black, k.lineWidth, k.style);
        pen.setCosmetic(true);
        const QImage reference = everyPointPicture(c, points, pen, false, k.inverted, k.logY);
        reference.save(KestrineTest::artifactPath(QStringLiteral("buffered_dense_%1_reference.png").arg(tag)));

        int differing = 0;
        for (int yy = 0; yy < 300; ++yy)
            for (int xx = 0; xx < 400; ++xx)
                differing += reduced.pixel(xx, yy) != reference.pixel(xx, yy);
        const int inked = 400 * 300 - countColour(reference, qRgb(255, 255, 255));
        EXPECT_GT(inked, 400) << tag.toStdString();
        EXPECT_LE(differing, inked * k.differingPercent / 100)
            << tag.toStdString() << ": " << differing << " of " << inked;
        std::printf("dense %s: %d of %d inked pixels differ\n", qPrintable(tag), differing, inked);
        // Each has an inked pixel of the other picture within the pen's width (a dash gap's
        // length for a dashed pen). The border columns are left out: there the reference also
        // holds what the painter makes of the thousands of segments it clips away outside the image.
        const int reach = k.style == Qt::SolidLine ? k.lineWidth : 2 * k.lineWidth + 1;
        auto inkedNear = [reach](const QImage& image, int x, int y) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < image.width() && yy < image.height()
                        && image.pixel(xx, yy) != qRgb(255, 255, 255))
                        return true;
                }
            return false;
        };
        int far = 0;
        for (int yy = 0; yy < 300; ++yy)
            for (int xx = 1; xx < 399; ++xx) {
                if (reduced.pixel(xx, yy) == reference.pixel(xx, yy))
                    continue;
                const QImage& other = reduced.pixel(xx, yy) == qRgb(255, 255, 255) ? reduced : reference;
                far += !inkedNear(other, xx, yy);
            }
        EXPECT_EQ(far, 0) << tag.toStdString();
    }
}

namespace {

// The largest grey difference between a pixel of one picture and the closest grey among the
// pixels within one pixel of it in the other, both ways.
int worstNearbyGreyDifference(const QImage& a, const QImage& b, QPoint* where = nullptr)
{
    int worst = 0;
    for (const auto& [one, other] : {std::pair<const QImage*, const QImage*>{&a, &b}, {&b, &a}}) {
        for (int y = 0; y < one->height(); ++y)
            for (int x = 0; x < one->width(); ++x) {
                const int g = qGray(one->pixel(x, y));
                int best = 255;
                for (int yy = std::max(0, y - 1); yy <= std::min(other->height() - 1, y + 1); ++yy)
                    for (int xx = std::max(0, x - 1); xx <= std::min(other->width() - 1, x + 1); ++xx)
                        best = std::min(best, std::abs(g - qGray(other->pixel(xx, yy))));
                if (best > worst) {
                    worst = best;
                    if (where)
                        *where = QPoint(x, y);
                }
            }
    }
    return worst;
}

} // namespace

TEST(BufferedChannel, WideAntialiasedLineLooksAsQtStrokesEveryPoint)
{
    // Dense data of every kind a plot meets, drawn with a wide antialiased pen, against Qt
    // stroking every point with the same pen (supersampled): each pixel has a pixel of nearly
    // its grey in the other picture within one pixel, and the greys agree on the whole. Data
    // with a NaN are not thinned: Qt draws every point.
    constexpr int W = 300;
    constexpr int H = 150;
    constexpr int N = 24000;
    QRandomGenerator rng(11);
    auto make = [&](const std::function<double(int)>& y) {
        QVector<QPointF> p;
        p.reserve(N);
        for (int i = 0; i < N; ++i)
            p.append(QPointF(i * 0.01, y(i)));
        return p;
    };
    // 80 points per pixel, but 15 pixels with a zigzag of a point every 4 pixels.
    QVector<QPointF> withSparse;
    for (const QPointF& p : make([&](int i) { return std::sin(i * 0.004) * 30 + rng.generateDouble() * 4; })) {
        if (p.x() < 30 || p.x() >= 35)
            withSparse.append(p);
        else if (int(std::lround(p.x() * 100)) % 125 == 0)
            withSparse.append(QPointF(p.x(), int(std::lround(p.x() * 100)) % 250 ? 30 : -20));
    }
    auto noise = [&](int i) { return std::sin(i * 0.001) * 20 + rng.generateDouble() * 10; };
    struct Case
    {
        const char* name;
        QVector<QPointF> points;
        QRectF canvas; // null: from 10 units into the points, 50 units wide, with a margin in Y
        int width = 3;
        bool inverted = false;
        QColor colour = Qt::black;
        bool everyPoint = false;
    };
    const Case cases[] = {
        {"noise", make(noise), {}},
        {"smooth", make([](int i) { return 40 * std::sin(i * 0.0005); }), {}},
        {"steep", make([](int i) { return 45 * std::sin(i * 0.03); }), {}},
        {"flat", make([](int i) { return 0.001 * std::sin(i * 0.1); }), QRectF(10, -1, 50, 2)},
        {"sparse_stretch", withSparse, {}},
        // Beyond the image at the top and bottom, and the line's ends inside it.
        {"clipped", make([&](int i) { return std::sin(i * 0.003) * 60 + rng.generateDouble() * 5; }),
         QRectF(-5, -40, 250, 80)},
        {"inverted", make(noise), {}, 3, true},
        {"two_pixels", make([&](int i) { return std::sin(i * 0.002) * 20 + rng.generateDouble() * 2; }), {}, 2},
        // Covered once however often the line passes: as light as one stroke.
        {"translucent", make(noise), {}, 3, false, QColor(0, 0, 0, 128)},
        {"nan_gaps",
         make([&](int i) { return (i / 500) % 4 == 3 ? qQNaN() : rng.generateDouble() * 20; }),
         {},
         3,
         false,
         Qt::black,
         true},
    };
    for (const Case& k : cases) {
        XJQtBufferedChannel c;
        c.resize(W, H);
        c.setData(k.points);
        const QRectF b = c.boundingRect();
        c.setCanvas(k.canvas.isNull() ? QRectF(b.left() + 10.004, b.top() - 2, 50, b.height() + 4) : k.canvas);
        c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, k.inverted);
        c.setLineColor(k.colour);
        c.setLineWidth(k.width);
        c.setAntialiasing(true);
        const QImage drawn = paintChannel(c, W, H);
        QPen pen(k.colour, k.width);
        pen.setCosmetic(true);
        const QImage reference = everyPointPicture(c, k.points, pen, true, k.inverted, false, k.everyPoint ? 1 : 4);
        drawn.save(KestrineTest::artifactPath(QStringLiteral("buffered_wide_aa_%1.png").arg(k.name)));
        reference.save(KestrineTest::artifactPath(QStringLiteral("buffered_wide_aa_%1_reference.png").arg(k.name)));
        if (k.everyPoint) {
            EXPECT_EQ(drawn, reference) << k.name;
            continue;
        }
        QPoint at;
        const int worst = worstNearbyGreyDifference(drawn, reference, &at);
        // Besides: no shift of the whole line, which the nearby pixels would hide.
        qint64 difference = 0;
        int inked = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int g = qGray(reference.pixel(x, y));
                inked += g < 255;
                difference += std::abs(qGray(drawn.pixel(x, y)) - g);
            }
        std::printf("wide aa %s: worst nearby grey difference %d at %d,%d, mean %.1f over %d inked pixels\n", k.name,
                    worst, at.x(), at.y(), double(difference) / std::max(inked, 1), inked);
        EXPECT_GT(inked, W) << k.name;
        EXPECT_LE(worst, 80) << k.name << " at " << at.x() << "," << at.y();
        EXPECT_LE(difference, 16 * qint64(inked)) << k.name;
    }
}

namespace {

// A buffered channel whose mapping the test can read.
class MappedChannel : public XJQtBufferedChannel
{
public:
    const QTransform& transform() { return XJQtBaseChannel::d_func()->transform; }
};

} // namespace

TEST(BufferedChannel, AntialiasedDenseLineRunsThroughEachColumnsFirstExtremes)
{
    // A thin antialiased line over dense data is drawn through each pixel column's first
    // point, its lowest and highest point in the order the data meet them and its last point.
    // Which of equal extremes is taken moves the line within the column: values of a few
    // levels only (as an ADC's) are equal everywhere, and the first of them must be the one.
    // The points thin out and crowd again along X, so that columns end anywhere in the
    // per-block summaries and hold from two or three to hundreds of points.
    constexpr int W = 240;
    constexpr int H = 120;
    QVector<QPointF> points;
    QRandomGenerator rng(5);
    double x = 0;
    for (int i = 0; i < 30000; ++i) {
        x += i >= 9000 && i < 9300 ? 0.5 : i >= 14000 && i < 20000 ? 0.02 : 0.003;
        points.append(QPointF(x, std::round(std::sin(i * 0.0007) * 6 + rng.generateDouble() * 3)));
    }
    for (const bool inverted : {false, true}) {
        MappedChannel c;
        c.resize(W, H);
        c.setData(points);
        c.setCanvas(QRectF(points.at(2000).x(), -9, points.at(27000).x() - points.at(2000).x(), 18));
        c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, inverted);
        c.setLineColor(Qt::black);
        c.setAntialiasing(true);
        const QImage drawn = paintChannel(c, W, H);

        // Each column's points taken one by one, through the channel's snapped mapping.
        const QTransform& t = c.transform();
        const QRectF cv = c.canvas();
        const double sx = t.m11();
        const double sy = t.m22();
        const double dy = t.dy();
        const double dx = inverted ? (cv.right() - std::fmod(cv.right(), cv.width() / W)) * (W / cv.width())
                                   : (std::fmod(cv.left(), cv.width() / W) - cv.left()) * (W / cv.width());
        auto pixel = [&](int k) { return QPointF(sx * points.at(k).x() + dx, sy * points.at(k).y() + dy); };
        QPolygonF thinned;
        auto add = [&thinned](const QPointF& p) {
            if (thinned.isEmpty() || thinned.constLast() != p)
                thinned.append(p);
        };
        add(pixel(0));
        int i = 0;
        while (i < points.size()) {
            const double column = std::floor(sx * points.at(i).x() + dx);
            const double bound = ((sx > 0 ? column + 1 : column) - dx) / sx;
            int lowest = i, highest = i, end = i + 1;
            for (; end < points.size() && (sx > 0 ? points.at(end).x() < bound : points.at(end).x() <= bound); ++end) {
                if (points.at(end).y() < points.at(lowest).y())
                    lowest = end;
                if (points.at(end).y() > points.at(highest).y())
                    highest = end;
            }
            add(pixel(std::min(lowest, highest)));
            add(pixel(std::max(lowest, highest)));
            i = end;
        }
        add(pixel(points.size() - 1));
        QImage reference = whiteImage(W, H);
        {
            QPainter p(&reference);
            p.setClipRect(QRect(0, 0, W, H));
            p.setRenderHint(QPainter::Antialiasing);
            QPen pen(Qt::black, 1);
            pen.setCosmetic(true);
            p.setPen(pen);
            p.drawPolyline(thinned);
        }
        const QString tag = inverted ? QStringLiteral("inverted") : QStringLiteral("upright");
        drawn.save(KestrineTest::artifactPath(QStringLiteral("buffered_first_extremes_%1.png").arg(tag)));
        reference.save(KestrineTest::artifactPath(QStringLiteral("buffered_first_extremes_%1_reference.png").arg(tag)));
        EXPECT_GT(W * H - countColour(drawn, qRgb(255, 255, 255)), W) << tag.toStdString();
        EXPECT_EQ(drawn, reference) << tag.toStdString();
    }
}

TEST(BufferedChannel, ThinAntialiasedLineIsTheLineQtStrokes)
{
    // A thin antialiased line is stroked into the image by the channel itself; its pixels
    // must be those QPainter gives the same polyline: lines leaving the image, flat, steep
    // and tiny steps, any opaque colour, a painter moved by whole pixels. Points on a
    // logarithmic axis go the same way; a clip that is not the image is left to Qt.
    constexpr int W = 230;
    constexpr int H = 140;
    QRandomGenerator rng(17);
    QVector<QPointF> jumpy, tiny, positive;
    for (int i = 0; i < 300; ++i) {
        jumpy.append(QPointF(i, rng.generateDouble() * 160 - 30));
        tiny.append(QPointF(i * 0.7, 40 + (i % 3 ? 0.004 * i : rng.generateDouble() * 30)));
        positive.append(QPointF(i, std::pow(10.0, rng.generateDouble() * 3)));
    }
    struct Case
    {
        const char* name;
        const QVector<QPointF>* points;
        QColor colour;
        bool inverted = false;
        bool logY = false;
        QPoint offset = {};
        QRect clip = {};
    };
    const Case cases[] = {
        {"jumpy", &jumpy, Qt::black},
        {"jumpy inverted blue", &jumpy, QColor(30, 90, 200), true},
        {"tiny steps", &tiny, QColor(200, 40, 10)},
        {"log", &positive, Qt::black, false, true},
        {"moved", &jumpy, QColor(0, 120, 0), false, false, QPoint(7, 4)},
        {"clipped", &jumpy, Qt::black, false, false, QPoint(), QRect(20, 15, 150, 90)},
    };
    for (const Case& k : cases) {
        XJQtBufferedChannel c;
        c.resize(W, H);
        c.onAxisLogarithmic(XJQtPlot::Axis_Y, XJQtPlot::COSY_0, k.logY);
        c.setData(*k.points);
        c.setCanvas(k.logY ? QRectF(QPointF(10, 2), QPointF(250, 800)) : QRectF(10, 0, 240, 100));
        c.onAxisInverted(XJQtPlot::Axis_X, XJQtPlot::COSY_0, k.inverted);
        c.setLineColor(k.colour);
        c.setAntialiasing(true);
        // The reference: Qt through the channel's own mapping, found from a channel drawn
        // aliased and one-to-one through QPainter at the same settings.
        QPen pen(k.colour, 1);
        pen.setCosmetic(true);
        const QImage plain = everyPointPicture(c, *k.points, pen, true, k.inverted, k.logY);
        QImage drawn = whiteImage(W + k.offset.x(), H + k.offset.y());
        QImage reference = drawn;
        for (QImage* image : {&drawn, &reference}) {
            QPainter p(image);
            p.translate(k.offset);
            if (!k.clip.isNull())
                p.setClipRect(k.clip);
            else
                p.setClipRect(QRect(-k.offset, image->size()));
            if (image == &drawn) {
                c.paint(p);
            } else {
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(pen);
                // The mapped points, as everyPointPicture maps them.
                const QRectF cv = c.canvas();
                const double unit = cv.width() / W;
                const double scale = W / cv.width();
                const double sx = k.inverted ? -scale : scale;
                const double dx = k.inverted ? (cv.right() - std::fmod(cv.right(), unit)) * scale
                                             : (std::fmod(cv.left(), unit) - cv.left()) * scale;
                auto scaleY = [&k](double v) { return k.logY ? std::log10(v) : v; };
                const double sy = -H / (scaleY(cv.bottom()) - scaleY(cv.top()));
                const double dy = -scaleY(cv.bottom()) * sy;
                QPolygonF all;
                for (const QPointF& pt : *k.points)
                    all.append(QPointF(sx * pt.x() + dx, sy * scaleY(pt.y()) + dy));
                p.drawPolyline(all);
            }
        }
        drawn.save(KestrineTest::artifactPath(QStringLiteral("buffered_thin_aa_%1.png").arg(k.name).replace(' ', '_')));
        EXPECT_LT(countColour(drawn, qRgb(255, 255, 255)), drawn.width() * drawn.height() - W) << k.name;
        EXPECT_EQ(drawn, reference) << k.name;
        if (k.offset.isNull() && k.clip.isNull()) {
            EXPECT_EQ(drawn, plain) << k.name;
        }
    }
}

TEST(BufferedChannel, RunsWrittenIntoTheImageAreThosePainterFillsWouldLight)
{
    // Aliased odd-width runs are written straight into a 32-bit image; into an image of
    // another format Qt fills them. Both must light the same pixels, wherever the caller has
    // moved the painter or clipped it, and a clip that is not one rectangle must be kept.
    QVector<QPointF> walk;
    double y = 0;
    QRandomGenerator rng(11);
    for (int i = 0; i < 60000; ++i) {
        y += rng.generateDouble() - 0.5;
        walk.append(QPointF(i * 0.01, y));
    }
    struct Case
    {
        const char* name;
        int lineWidth;
        Qt::PenStyle style;
        QPoint offset;
        QRegion clip;
    };
    const QRegion twoRects = QRegion(QRect(10, 10, 60, 100)) + QRegion(QRect(150, 40, 80, 90));
    for (const Case& k : {Case{"plain", 1, Qt::SolidLine, QPoint(), QRegion()},
                          Case{"moved_clipped", 1, Qt::SolidLine, QPoint(13, -4), QRegion(QRect(50, 20, 120, 70))},
                          Case{"wide_moved", 3, Qt::SolidLine, QPoint(-7, 9), QRegion()},
                          Case{"dashed_clipped", 1, Qt::DashLine, QPoint(), QRegion(QRect(5, 5, 200, 60))},
                          Case{"two_rects", 1, Qt::SolidLine, QPoint(3, 2), twoRects}}) {
        XJQtBufferedChannel c;
        c.resize(240, 140);
        c.setData(walk);
        c.setCanvas(c.boundingRect());
        c.setLineColor(QColor(200, 30, 60));
        c.setLineWidth(k.lineWidth);
        c.setLineStyle(k.style);
        auto draw = [&](QImage::Format format) {
            QImage image(240, 140, format);
            image.fill(Qt::white);
            QPainter p(&image);
            p.translate(k.offset);
            if (!k.clip.isEmpty())
                p.setClipRegion(k.clip);
            c.paint(p);
            p.end();
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        const QImage written = draw(QImage::Format_ARGB32_Premultiplied);
        const QImage filled = draw(QImage::Format_RGBA8888_Premultiplied);
        written.save(KestrineTest::artifactPath(QStringLiteral("buffered_runs_%1.png").arg(k.name)));
        EXPECT_GT(240 * 140 - countColour(written, qRgb(255, 255, 255)), 100) << k.name;
        EXPECT_EQ(written, filled) << k.name;
    }
}
