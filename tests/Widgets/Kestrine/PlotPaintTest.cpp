// What the plot draws itself: grid lines where they belong, legend lines, the cached picture;
// and a picture of an interactive plot with editable features.
#include "xjqtaxis.h"
#include "xjqtbasechannel.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplot_p.h"
#include "xjqtplotchannel.h"

#include "KestrineTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using KestrineTest::Mouse;

namespace {

class PaintProbe : public XJQtPlot
{
public:
    using XJQtPlot::XJQtPlot;
    XJQtPlotPrivate* priv() { return d_func(); }
};

class CountingChannel : public XJQtBaseChannel
{
public:
    explicit CountingChannel(QWidget* parent = nullptr)
        : XJQtBaseChannel(parent)
    {
        setVisible(true);
    }
    QRectF boundingRect() const override { return QRectF(0, 0, 1, 1); }
    void paint(QPainter&) override { ++paints; }
    void clear() override { }
    void touch() { emit dataChanged(cosyX(), cosyY()); }
    int paints = 0;
};

QVector<int> columnsOf(const QImage& image, int row, QRgb colour, int from, int to)
{
    QVector<int> columns;
    for (int x = from; x <= to; ++x)
        if (image.pixel(x, row) == colour)
            columns.append(x);
    return columns;
}

QVector<int> range(int from, int to, int step, const QVector<int>& without = {})
{
    QVector<int> v;
    for (int x = from; x <= to; x += step)
        if (!without.contains(x))
            v.append(x);
    return v;
}

} // namespace

TEST(PlotPaint, GridLinesStandWhereTheModeSaysAndNotOnTheBorders)
{
    const struct
    {
        const char* what;
        XJQtPlot::GridMode mode;
        QSizeF spacing;
        QSizeF subSpacing;
        int left, right; // plot area in pixels
        QVector<int> major, minor;
    } cases[] = {
        // Every 10 pixels from the left edge, none at the edges; minor lines every 25,
        // hidden where a major line lies on them.
        {"pixel steps",
         XJQtPlot::PixelStepGrid,
         QSizeF(10, 10),
         QSizeF(25, 25),
         50,
         250,
         range(60, 240, 10),
         {75, 125, 175, 225}},
        // A quarter of the area, minor lines half way between, from the left edge on.
        {"percent steps",
         XJQtPlot::PercentStepGrid,
         QSizeF(0.25, 0.25),
         QSizeF(0.5, 0.5),
         0,
         400,
         {100, 200, 300},
         {50, 150, 250, 350}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        XJQtPlot plot;
        plot.resize(k.right + 50, 200);
        plot.setMinMarginLeft(k.left);
        plot.setMinMarginRight(50);
        plot.setGridModeX(k.mode);
        plot.setGridSpacing(k.spacing);
        plot.setGridSubSpacing(k.subSpacing);
        plot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
        ASSERT_EQ(plot.plotRect(), QRectF(k.left, 0, k.right - k.left, 200));
        const QImage image = KestrineTest::grabToFile(&plot, QStringLiteral("grid_%1.png").arg(k.mode));
        EXPECT_EQ(columnsOf(image, 100, QColor(Qt::darkGray).rgb(), k.left, k.right), k.major);
        EXPECT_EQ(columnsOf(image, 100, QColor(Qt::lightGray).rgb(), k.left, k.right), k.minor);
    }
}

TEST(PlotPaint, LegendBreaksIntoLinesAndReservesItsHeight)
{
    PaintProbe plot;
    plot.resize(400, 300);
    for (const char* name : {"A", "B", "C"}) {
        auto* c = new XJQtBufferedChannel(&plot);
        c->setName(QString::fromLatin1(name));
    }
    plot.setGenerateLegend(true);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    const QFontMetrics fm(plot.font());
    const int half = int(std::floor(fm.height() / 2.0 + 0.5));
    EXPECT_EQ(plot.priv()->legendLineWidths().size(), 1);
    EXPECT_EQ(plot.priv()->m_legendHeight, fm.height() + half);
    EXPECT_EQ(plot.plotRect().bottom(), 300 - fm.height() - half);

    // Names too long for one line each take a line of their own.
    for (XJQtBaseChannel* c : plot.findChildren<XJQtBaseChannel*>())
        c->setName(QString(60, QLatin1Char('w')));
    plot.resize(401, 300);
    ASSERT_TRUE(KestrineTest::waitFor([&] { return plot.priv()->m_legendHeight == 3 * (fm.height() + half); }));
    EXPECT_EQ(plot.priv()->legendLineWidths().size(), 3);
}

TEST(PlotPaint, CachedPictureIsRedrawnOnlyWhenARestrictionAllows)
{
    XJQtPlot plot;
    plot.resize(300, 200);
    auto* channel = new CountingChannel(&plot);
    plot.setControlChannelUpdatesViaPlot(true);
    plot.setPlotUpdateRestrictions(XJQtPlot::UpdateOnDataChange);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.repaint();
    const int first = channel->paints;
    EXPECT_GE(first, 1);

    // Exposed again (another window moved over it): the picture is copied.
    plot.repaint();
    plot.repaint();
    EXPECT_EQ(channel->paints, first);

    channel->touch();
    plot.repaint();
    EXPECT_EQ(channel->paints, first + 1);
}

TEST(PlotPaint, InteractivePlotWithFeatures)
{
    XJQtPlot plot;
    plot.resize(640, 420);
    plot.setBorderColor(Qt::black);
    plot.setGridModeX(XJQtPlot::SubTickGrid);
    plot.setGridModeY(XJQtPlot::TickGrid);
    plot.setGridStyle(Qt::DotLine);
    plot.setInteraction(XJQtPlot::RectangleZoom);
    plot.setGenerateLegend(true);
    auto* left = new XJQtAxis(&plot);
    left->setAxisLabel(QStringLiteral("Height [mm]"));
    left->setVerticalYLabel(true);
    left->setUseForGrid(true);
    left->setLabelFormat(XJQtAxis::FloatingPoint);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    bottom->setAxisLabel(QStringLiteral("Position [mm]"));
    bottom->setUseForGrid(true);
    bottom->setLabelFormat(XJQtAxis::FloatingPoint);

    auto* profile = new XJQtBufferedChannel(&plot);
    profile->setName(QStringLiteral("profile"));
    profile->setLineColor(QColor(0, 90, 200));
    profile->setAntialiasing(true);
    QVector<double> y;
    for (int i = 0; i <= 200; ++i)
        y.append(2 + 1.5 * std::sin(i * 0.06) + 0.3 * std::cos(i * 0.31));
    profile->setData(y, 0.0, 0.05);

    auto* features = new XJQtPlotChannel(&plot);
    features->setName(QStringLiteral("features"));
    features->setEditable(true);
    features->setLineColor(QColor(200, 50, 30));
    features->setFillColor(QColor(200, 50, 30, 40));
    features->setAntialiasing(true);
    features->setRectangle(QRectF(1.5, 0.8, 2.5, 1.6));
    features->setCircle(QRectF(6.0, 2.2, 2.0, 1.2));
    features->setLine(QLineF(0, 3.6, 10, 4.2));
    features->setLineSegment(QLineF(5.0, 0.6, 9.0, 1.0));
    features->setPoints({QPointF(4.6, 3.0), QPointF(5.2, 2.6)});
    features->setPointStyle(XJQtBaseChannel::PointStyle_Circle);
    features->setPointColor(QColor(200, 50, 30));
    features->setPointSize(6);
    features->setUseForScaling(false);

    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    ASSERT_TRUE(KestrineTest::waitFor([&] { return bottom->tickPositions().size() >= 3; }));
    plot.setCanvas(QRectF(-0.2, 0, 10.4, 4.6));

    // Grab the rectangle's top-right corner (smallest Y, so lower right on screen) and pull it.
    Mouse mouse(&plot);
    const QPoint corner = features->mapTo(&plot, features->mapToPixel(QPointF(4.0, 0.8)));
    mouse.move(corner);
    EXPECT_EQ(features->cursor().shape(), Qt::SizeFDiagCursor);
    mouse.press(corner);
    mouse.move(corner + QPoint(40, 20));
    mouse.release(corner + QPoint(40, 20));
    const QRectF r = features->rectangles().first();
    EXPECT_NEAR(r.right(), 4.0 + 40 * 10.4 / plot.plotRect().width(), 1e-9);
    EXPECT_LT(r.top(), 0.8);

    // A rubber band in progress over empty space.
    const QPoint from = features->mapTo(&plot, features->mapToPixel(QPointF(6.5, 0.4)));
    mouse.press(from);
    mouse.move(from + QPoint(90, -40));
    KestrineTest::waitFor([] { return false; }, 50);
    const QImage image = KestrineTest::grabToFile(&plot, QStringLiteral("plot_interactive_features.png"));
    mouse.release(from + QPoint(90, -40));
    EXPECT_FALSE(image.isNull());
}

TEST(PlotPaint, PolarCirclesAndLinesNearTheBorder)
{
    PaintProbe plot;
    plot.resize(200, 200);
    auto* c = new XJQtBufferedChannel(&plot);
    c->setData(QVector<QPointF>{QPointF(-10, -10), QPointF(10, 10)});
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.setCanvas(QRectF(-10, -10, 20, 20));
    ASSERT_EQ(plot.plotRect(), QRectF(0, 0, 200, 200));
    XJQtPlotPrivate* d = plot.priv();
    const QRgb black = qRgb(0, 0, 0);
    auto draw = [&](const std::function<void(QPainter&)>& what) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        what(painter);
        return image;
    };

    // An X tick at the value 5 (pixel 150): a circle of 5 units (50 pixels) round the origin.
    const QImage circle = draw([&](QPainter& p) { d->drawPolarCircle(p, XJQtPlot::Axis_X, 150, XJQtPlot::COSY_0); });
    EXPECT_EQ(circle.pixel(150, 100), black);
    EXPECT_EQ(circle.pixel(100, 50), black);
    EXPECT_EQ(circle.pixel(50, 100), black);
    EXPECT_EQ(circle.pixel(100, 100), qRgb(255, 255, 255));

    // A tick 2 pixels from the left edge gets a line only with border lines switched on.
    d->m_gridModeX = XJQtPlot::TickGrid;
    const QVector<double> ticks{2, 100};
    const QVector<XJQtPlot::CoordinateSystem> systems{XJQtPlot::COSY_0, XJQtPlot::COSY_0};
    QImage lines = draw([&](QPainter& p) { d->drawGridLines(p, XJQtPlot::Axis_X, ticks, systems); });
    EXPECT_EQ(columnsOf(lines, 100, black, 0, 199), (QVector<int>{100}));
    plot.setDrawBorderGridLines(true);
    lines = draw([&](QPainter& p) { d->drawGridLines(p, XJQtPlot::Axis_X, ticks, systems); });
    EXPECT_EQ(columnsOf(lines, 100, black, 0, 199), (QVector<int>{2, 100}));
}

// The kept grid picture gives the same pixels as stroking the grid again, in every
// mode, and follows the axes when they move.
TEST(PlotPaint, KeptGridPictureEqualsTheDrawnGrid)
{
    const struct
    {
        const char* what;
        XJQtPlot::GridMode x, y;
        Qt::PenStyle style;
    } cases[] = {
        {"ticks, dotted", XJQtPlot::SubTickGrid, XJQtPlot::TickGrid, Qt::DotLine},
        {"sub ticks both ways, dashed", XJQtPlot::SubTickGrid, XJQtPlot::SubTickGrid, Qt::DashLine},
        {"pixel and percent steps", XJQtPlot::PixelStepGrid, XJQtPlot::PercentStepGrid, Qt::DotLine},
        {"polar", XJQtPlot::SubTickPolarGrid, XJQtPlot::TickGrid, Qt::SolidLine},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PaintProbe plot;
        plot.resize(523, 317);
        plot.setBorderColor(Qt::black);
        plot.setBorderWidth(1);
        plot.setControlChannelUpdatesViaPlot(true);
        plot.setPlotUpdateRestrictions(XJQtPlot::PlotUpdateRestrictions(15));
        plot.setGridModeX(k.x);
        plot.setGridModeY(k.y);
        plot.setGridStyle(k.style);
        plot.setGridSpacing(k.x == XJQtPlot::PixelStepGrid ? QSizeF(37, 0.3) : QSizeF(10, 10));
        plot.setGridSubSpacing(k.x == XJQtPlot::PixelStepGrid ? QSizeF(13, 0.25) : QSizeF(25, 25));
        auto* left = new XJQtAxis(&plot);
        left->setUseForGrid(true);
        auto* bottom = new XJQtAxis(&plot);
        bottom->setPosition(Qt::BottomEdge);
        bottom->setUseForGrid(true);
        auto* curve = new XJQtBufferedChannel(&plot);
        curve->setAntialiasing(true);
        QVector<double> y;
        for (int i = 0; i <= 300; ++i)
            y.append(std::sin(i * 0.05) + 0.2 * std::cos(i * 0.7));
        curve->setData(y, -3.0, 0.07);
        plot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
        ASSERT_TRUE(KestrineTest::waitFor([&] { return bottom->tickPositions().size() >= 3; }));
        XJQtPlotPrivate* d = plot.priv();

        auto picture = [&](bool kept) {
            d->m_cacheGrid = kept;
            d->m_forceRepaint = true;
            plot.repaint();
            return d->m_image.copy();
        };
        for (const QRectF& canvas : {QRectF(-3.3, -1.5, 22, 3), QRectF(-1.05, -0.77, 7.31, 1.9)}) {
            plot.setCanvas(canvas);
            QCoreApplication::processEvents();
            const QImage drawn = picture(false);
            const QImage fresh = picture(true);
            const qint64 key = d->m_gridPicture.image.cacheKey();
            const QImage again = picture(true);
            EXPECT_FALSE(d->m_gridPicture.image.isNull());
            EXPECT_EQ(d->m_gridPicture.image.cacheKey(), key) << "the grid was stroked again";
            EXPECT_TRUE(fresh == drawn);
            EXPECT_TRUE(again == drawn);
            // Something of the grid is in the picture, so the comparison means something.
            plot.setGridModeX(XJQtPlot::NoGrid);
            plot.setGridModeY(XJQtPlot::NoGrid);
            EXPECT_FALSE(picture(true) == drawn);
            plot.setGridModeX(k.x);
            plot.setGridModeY(k.y);
        }
        // A new size of the area takes a new picture of the grid.
        const double width = plot.plotRect().width();
        plot.resize(611, 290);
        ASSERT_TRUE(KestrineTest::waitFor([&] { return plot.plotRect().width() > width + 50; }));
        QCoreApplication::processEvents();
        const QImage drawn = picture(false);
        EXPECT_TRUE(picture(true) == drawn);
    }
}

// An opaque background keeps the picture without alpha; what the window shows
// is what the premultiplied picture showed, for each kind of content drawn on it.
TEST(PlotPaint, OpaquePictureShowsWhatThePremultipliedOneShowed)
{
    const struct
    {
        const char* what;
        bool antialiased;
        int width;
        Qt::PenStyle style;
        int points;
        XJQtBaseChannel::PointStyle pointStyle;
        int pointSize;
        QColor background;
    } cases[] = {
        {"thin antialiased", true, 1, Qt::SolidLine, 400, XJQtBaseChannel::PointStyle_Rectangle, 0, Qt::white},
        {"dense antialiased", true, 1, Qt::SolidLine, 20000, XJQtBaseChannel::PointStyle_Rectangle, 0,
         QColor(0xf0, 0xf4, 0xe0)},
        {"dense plain", false, 1, Qt::SolidLine, 20000, XJQtBaseChannel::PointStyle_Rectangle, 0, Qt::white},
        {"wide antialiased", true, 3, Qt::SolidLine, 20000, XJQtBaseChannel::PointStyle_Rectangle, 0, Qt::white},
        {"dashed with markers", true, 2, Qt::DashLine, 120, XJQtBaseChannel::PointStyle_Circle, 5,
         QColor(0x20, 0x20, 0x30)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PaintProbe plot;
        plot.resize(523, 317);
        plot.setBackgroundColor(k.background);
        plot.setBorderColor(Qt::black);
        plot.setBorderWidth(1);
        plot.setControlChannelUpdatesViaPlot(true);
        plot.setGridModeX(XJQtPlot::SubTickGrid);
        plot.setGridModeY(XJQtPlot::SubTickGrid);
        plot.setGridStyle(Qt::DotLine);
        plot.setGenerateLegend(true);
        auto* left = new XJQtAxis(&plot);
        left->setUseForGrid(true);
        auto* bottom = new XJQtAxis(&plot);
        bottom->setPosition(Qt::BottomEdge);
        bottom->setUseForGrid(true);
        plot.setScalingX(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
        plot.setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
        for (int c = 0; c < 2; ++c) {
            auto* curve = new XJQtBufferedChannel(&plot);
            curve->setName(QStringLiteral("curve %1").arg(c));
            // The second curve translucent: Qt blends it on either picture.
            curve->setLineColor(c == 0 ? QColor(200, 30, 40) : QColor(20, 120, 60, 160));
            curve->setAntialiasing(k.antialiased);
            curve->setLineWidth(k.width);
            curve->setLineStyle(k.style);
            curve->setPointStyle(k.pointStyle);
            curve->setPointSize(k.pointSize);
            curve->setPointColor(Qt::blue);
            QVector<double> y;
            for (int i = 0; i < k.points; ++i)
                y.append(c + std::sin(i * 25.0 / k.points) + 0.3 * std::cos(i * 0.7));
            curve->setData(y, 0.0, 1.0);
        }
        plot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
        ASSERT_TRUE(KestrineTest::waitFor([&] { return bottom->tickPositions().size() >= 3; }));
        XJQtPlotPrivate* d = plot.priv();
        auto shown = [&](bool opaque) {
            d->m_opaquePicture = opaque;
            d->m_forceRepaint = true;
            const QImage image = plot.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(d->m_image.format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            return image;
        };
        const QImage premultiplied = shown(false);
        const QImage opaque = shown(true);
        const QRegion differing = KestrineTest::differingPixels(premultiplied, opaque);
        EXPECT_TRUE(differing.isEmpty()) << differing.rectCount() << " rectangles differ, the first at "
                                         << differing.boundingRect().x() << "," << differing.boundingRect().y();
        if (!differing.isEmpty()) {
            premultiplied.save(KestrineTest::artifactPath(QStringLiteral("picture-premultiplied.png")));
            opaque.save(KestrineTest::artifactPath(QStringLiteral("picture-opaque.png")));
        }
    }
}
