// Plot interaction by mouse, wheel and keys: zoom, pan, rubber band, selections, axis drags,
// hand-over to editable channels, tooltip triggers.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplot_p.h"
#include "xjqtplotchannel.h"

#include "KestrineTestSupport.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using KestrineTest::Mouse;

Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

const int kMouseButtonType = qRegisterMetaType<Qt::MouseButton>();

class PlotProbe : public XJQtPlot
{
public:
    using XJQtPlot::XJQtPlot;
    XJQtPlotPrivate* priv() { return d_func(); }
};

// A plot of 400 x 300 pixels without axes, whose data reach far beyond the canvas, so that
// no automatic mode takes a canvas set by the test back.
struct Fixture
{
    explicit Fixture(const QRectF& canvas = QRectF(0, 0, 100, 100))
    {
        plot.resize(400, 300);
        data = new XJQtBufferedChannel(&plot);
        data->setData(QVector<QPointF>{QPointF(-1000, -1000), QPointF(1000, 1000)});
        plot.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plot));
        EXPECT_TRUE(KestrineTest::waitFor([&] { return plot.plotRect() == QRectF(0, 0, 400, 300); }));
        plot.setCanvas(canvas);
    }

    PlotProbe plot;
    XJQtBufferedChannel* data = nullptr;
};

void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace

TEST(PlotInteraction, WheelZoomsAboutTheMouseAndBack)
{
    Fixture f;
    f.plot.setMouseWheelZoom(true);
    f.plot.setZoomAxes(XJQtPlot::Axis_X);
    const QRectF before = f.plot.canvas();

    KestrineTest::wheel(&f.plot, QPoint(200, 150), 120);
    EXPECT_NEAR(f.plot.canvas().left(), 7.5, 1e-9);
    EXPECT_NEAR(f.plot.canvas().right(), 92.5, 1e-9);
    EXPECT_EQ(f.plot.scalingX(), XJQtPlot::Manual);
    EXPECT_EQ(f.plot.canvas().top(), before.top()) << "Y is not among the zoom axes";

    KestrineTest::wheel(&f.plot, QPoint(200, 150), -120);
    EXPECT_NEAR(f.plot.canvas().width(), 97.75, 1e-9);
    EXPECT_NEAR(f.plot.canvas().center().x(), 50, 1e-9);

    // The data point under the mouse stays where it is.
    const QRectF c = f.plot.canvas();
    const double under = c.left() + c.width() * 100 / 400.0;
    KestrineTest::wheel(&f.plot, QPoint(100, 150), 120);
    EXPECT_NEAR(f.plot.canvas().left() + f.plot.canvas().width() * 100 / 400.0, under, 1e-9);
}

TEST(PlotInteraction, WheelDoesNothingWithoutChannelsOrWhenSwitchedOff)
{
    XJQtPlot empty;
    empty.resize(400, 300);
    empty.setMouseWheelZoom(true);
    empty.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty));
    KestrineTest::wheel(&empty, QPoint(200, 150), 120);
    EXPECT_EQ(empty.canvas(), QRectF(0, 0, 10, 10));

    Fixture f;
    KestrineTest::wheel(&f.plot, QPoint(200, 150), 120);
    EXPECT_EQ(f.plot.canvas(), QRectF(0, 0, 100, 100));
}

TEST(PlotInteraction, RubberBandZoomsOnlyWhenItIsFivePixelsWideAndHigh)
{
    Fixture f;
    f.plot.setInteraction(XJQtPlot::RectangleZoom);
    Mouse mouse(&f.plot);

    mouse.press(QPoint(100, 50));
    EXPECT_TRUE(f.plot.priv()->m_selectionVisible);
    mouse.move(QPoint(104, 250));
    EXPECT_EQ(f.plot.priv()->m_selectionRect, QRectF(100, 50, 4, 200));
    mouse.release(QPoint(104, 250));
    EXPECT_EQ(f.plot.canvas(), QRectF(0, 0, 100, 100)) << "a band 4 pixels thin does not zoom";
    EXPECT_FALSE(f.plot.priv()->m_selectionVisible);

    // The band's area becomes the canvas; Y counts upwards from the bottom.
    mouse.drag(QPoint(100, 75), QPoint(300, 225));
    expectRect(f.plot.canvas(), QRectF(25, 25, 50, 50));
    EXPECT_EQ(f.plot.scalingX(), XJQtPlot::Manual);
    EXPECT_EQ(f.plot.scalingY(), XJQtPlot::Manual);

    // Escape does not cancel a zoom.
    mouse.press(QPoint(20, 15));
    mouse.move(QPoint(220, 165));
    QTest::keyClick(&f.plot, Qt::Key_Escape);
    EXPECT_TRUE(f.plot.priv()->m_selectionVisible);
    mouse.release(QPoint(220, 165));
    expectRect(f.plot.canvas(), QRectF(27.5, 47.5, 25, 25));
}

TEST(PlotInteraction, RubberBandStaysInsideThePlotArea)
{
    Fixture f;
    f.plot.setMinMarginRight(50);
    ASSERT_EQ(f.plot.plotRect(), QRectF(0, 0, 350, 300));
    f.plot.setInteraction(XJQtPlot::SelectRoi);
    Mouse mouse(&f.plot);
    mouse.press(QPoint(300, 100));
    mouse.move(QPoint(390, 100));
    // Cut at the area's right edge; the zero height survives the cut.
    EXPECT_EQ(f.plot.priv()->m_selectionRect, QRectF(300, 100, 50, 0));
    mouse.release(QPoint(390, 100));
}

TEST(PlotInteraction, RegionSelectionIsReportedInDataUnitsUnlessCancelled)
{
    Fixture f;
    f.plot.setInteraction(XJQtPlot::SelectRoi);
    QSignalSpy rects(&f.plot, qOverload<const QRectF&>(&XJQtPlot::selectionChanged));
    Mouse mouse(&f.plot);

    mouse.drag(QPoint(100, 75), QPoint(300, 225));
    ASSERT_EQ(rects.count(), 1);
    expectRect(rects.at(0).at(0).toRectF(), QRectF(25, 25, 50, 50));
    EXPECT_EQ(f.plot.canvas(), QRectF(0, 0, 100, 100)) << "a selection does not zoom";

    // Escape during the drag: the band disappears and the release reports nothing.
    mouse.press(QPoint(100, 75));
    mouse.move(QPoint(200, 200));
    QTest::keyClick(&f.plot, Qt::Key_Escape);
    EXPECT_FALSE(f.plot.priv()->m_selectionVisible);
    mouse.move(QPoint(250, 220));
    mouse.release(QPoint(250, 220));
    EXPECT_EQ(rects.count(), 1);

    // The next drag reports again.
    mouse.drag(QPoint(40, 30), QPoint(360, 270));
    ASSERT_EQ(rects.count(), 2);
    expectRect(rects.at(1).at(0).toRectF(), QRectF(10, 10, 80, 80));
}

TEST(PlotInteraction, LineSelectionEndsOnTheEdgeWhereItLeavesTheArea)
{
    Fixture f;
    f.plot.setMinMarginRight(50);
    f.plot.setInteraction(XJQtPlot::SelectLine);
    QSignalSpy lines(&f.plot, qOverload<const QLineF&>(&XJQtPlot::selectionChanged));
    Mouse mouse(&f.plot);

    mouse.press(QPoint(100, 100));
    mouse.move(QPoint(200, 120));
    EXPECT_EQ(f.plot.priv()->m_selectionLine, QLineF(100, 100, 200, 120));
    mouse.move(QPoint(380, 160));
    // Towards (380, 160) the line crosses x = 350 at y = 100 + 60 * 250 / 280.
    EXPECT_EQ(f.plot.priv()->m_dragCurrent, QPoint(350, 154));
    mouse.release(QPoint(380, 160));

    ASSERT_EQ(lines.count(), 1);
    const QLineF line = lines.at(0).at(0).toLineF();
    // 350 pixels span the canvas width of 100, 300 pixels its height of 100.
    EXPECT_NEAR(line.x1(), 100 * 100 / 350.0, 1e-9);
    EXPECT_NEAR(line.y1(), 100 - 100 * 100 / 300.0, 1e-9);
    EXPECT_NEAR(line.x2(), 100, 1e-9);
    EXPECT_NEAR(line.y2(), 100 - 154 * 100 / 300.0, 1e-9);
}

TEST(PlotInteraction, PressInTheLegendStartsNothing)
{
    Fixture f;
    f.data->setName(QStringLiteral("data"));
    f.plot.setGenerateLegend(true);
    const int legendTop = f.plot.height() - f.plot.priv()->m_legendHeight;
    ASSERT_GT(f.plot.priv()->m_legendHeight, 0);
    QSignalSpy rects(&f.plot, qOverload<const QRectF&>(&XJQtPlot::selectionChanged));
    Mouse mouse(&f.plot);

    f.plot.setInteraction(XJQtPlot::SelectRoi);
    mouse.drag(QPoint(100, legendTop + 3), QPoint(200, 50));
    EXPECT_FALSE(f.plot.priv()->m_selectionVisible);
    EXPECT_EQ(rects.count(), 0) << "no band was drawn, so nothing was selected";

    f.plot.setInteraction(XJQtPlot::PanAndScan);
    const QRectF before = f.plot.canvas();
    mouse.drag(QPoint(100, legendTop + 3), QPoint(200, 50));
    EXPECT_EQ(f.plot.canvas(), before);
    EXPECT_FALSE(f.plot.priv()->m_panning);
}

TEST(PlotInteraction, PanningMovesTheCanvasByThePixelsDragged)
{
    Fixture f;
    f.plot.setInteraction(XJQtPlot::PanAndScan);
    Mouse mouse(&f.plot);

    mouse.press(QPoint(200, 150));
    mouse.move(QPoint(240, 120));
    EXPECT_TRUE(f.plot.priv()->m_panning);
    // 40 pixels right are 10 units to the left; 30 pixels up are 10 units down.
    expectRect(f.plot.canvas(), QRectF(-10, -10, 100, 100));
    mouse.release(QPoint(240, 120));
    EXPECT_FALSE(f.plot.priv()->m_panning);
    EXPECT_EQ(f.plot.scalingX(), XJQtPlot::Manual);
    EXPECT_EQ(f.data->canvas(), f.plot.canvas()) << "channels follow the pan";
}

TEST(PlotInteraction, DraggingAnAxisPansOnlyItsDirection)
{
    XJQtPlot plot;
    plot.resize(400, 300);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    auto* data = new XJQtBufferedChannel(&plot);
    data->setData(QVector<QPointF>{QPointF(-1000, -1000), QPointF(1000, 1000)});
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    ASSERT_TRUE(KestrineTest::waitFor([&] { return plot.plotRect().bottom() == bottom->y(); }));
    plot.setInteraction(XJQtPlot::PanAndScan);
    plot.setCanvas(QRectF(0, 0, 100, 100));
    const QRectF before = plot.canvas();
    const double perPixel = before.width() / plot.plotRect().width();

    Mouse mouse(&plot);
    const int y = bottom->geometry().center().y();
    mouse.drag(QPoint(150, y), QPoint(200, y));
    EXPECT_NEAR(plot.canvas().left(), before.left() - 50 * perPixel, 1e-9);
    EXPECT_EQ(plot.canvas().top(), before.top());
    EXPECT_EQ(plot.canvas().height(), before.height());

    // A wheel step over the axis zooms only that direction, and is swallowed without zoom.
    const QRectF panned = plot.canvas();
    const QPoint onAxis(200, y - bottom->y());
    EXPECT_TRUE(KestrineTest::wheel(bottom, onAxis, 120));
    EXPECT_EQ(plot.canvas(), panned);
    plot.setMouseWheelZoom(true);
    EXPECT_TRUE(KestrineTest::wheel(bottom, onAxis, 120));
    EXPECT_NEAR(plot.canvas().width(), panned.width() * 0.85, 1e-9);
    EXPECT_EQ(plot.canvas().height(), panned.height());
}

TEST(PlotInteraction, FeatureUnderTheMouseTakesThePressAfterTheClickIsReported)
{
    Fixture f;
    f.plot.setInteraction(XJQtPlot::SelectRoi);
    auto* features = new XJQtPlotChannel(&f.plot);
    features->setEditable(true);
    features->setPoints({QPointF(50, 50)});
    ASSERT_NE(kMouseButtonType, 0);
    QSignalSpy pressed(&f.plot, &XJQtPlot::pointPressed);
    QSignalSpy clicked(&f.plot, &XJQtPlot::mouseClicked);
    QSignalSpy rects(&f.plot, qOverload<const QRectF&>(&XJQtPlot::selectionChanged));
    QSignalSpy edited(features, &XJQtPlotChannel::pointsEdited);
    Mouse mouse(&f.plot);

    // Data (50, 50) lies at pixel (200, 150).
    mouse.move(QPoint(200, 150));
    mouse.press(QPoint(200, 150));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toPoint(), QPoint(200, 150));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(pressed.at(0).at(1).value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_NEAR(clicked.at(0).at(0).toDouble(), 50, 1e-9);
    EXPECT_NEAR(clicked.at(0).at(1).toDouble(), 50, 1e-9);
    EXPECT_TRUE(features->isDraggingFeature());
    EXPECT_FALSE(f.plot.priv()->m_selectionVisible) << "the plot did not see the press";
    mouse.move(QPoint(240, 120));
    mouse.release(QPoint(240, 120));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(features->points().first(), QPointF(60, 60));
    EXPECT_EQ(rects.count(), 0);

    // Empty space: the channel lets the press through to the plot's own selection.
    mouse.drag(QPoint(20, 20), QPoint(120, 120));
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(rects.count(), 1);
    EXPECT_EQ(features->points().first(), QPointF(60, 60));
}

TEST(PlotInteraction, CursorIsUnsetBelowThePlotArea)
{
    Fixture f;
    f.plot.setMinMarginBottom(40);
    f.plot.setInteraction(XJQtPlot::PanAndScan);
    Mouse mouse(&f.plot);
    mouse.move(QPoint(200, 100));
    mouse.move(QPoint(200, 280));
    EXPECT_TRUE(f.plot.priv()->m_cursorUnset);
    EXPECT_FALSE(f.plot.testAttribute(Qt::WA_SetCursor));
    mouse.move(QPoint(200, 100));
    EXPECT_FALSE(f.plot.priv()->m_cursorUnset);
    EXPECT_EQ(f.plot.cursor().shape(), Qt::OpenHandCursor);
}

TEST(PlotTooltip, ShowsTheDataUnderTheMouse)
{
    Fixture f(QRectF(0, 0, 4, 4e6));
    f.plot.setTooltipMode(XJQtPlot::SHOW_ALWAYS);
    auto* label = f.plot.findChild<QLabel*>(QStringLiteral("toolTipLabel"));
    ASSERT_NE(label, nullptr);
    Mouse mouse(&f.plot);
    mouse.move(QPoint(150, 150));
    EXPECT_TRUE(KestrineTest::waitFor([&] { return label->text() == QStringLiteral("[1.5, 2e+06]"); }))
        << label->text().toStdString();
    EXPECT_TRUE(f.plot.isToolTipShown());
    EXPECT_TRUE(label->window()->isVisible());

    // With a callback its text; an empty text hides the window.
    f.plot.registerHoverCallback([](double x, double) { return x > 2 ? QString() : QStringLiteral("left"); });
    mouse.move(QPoint(100, 150));
    EXPECT_EQ(label->text(), QStringLiteral("left"));
    mouse.move(QPoint(300, 150));
    EXPECT_FALSE(label->window()->isVisible());
    EXPECT_TRUE(f.plot.priv()->m_tooltipVisible);
}

TEST(PlotTooltip, TriggersFollowTheMode)
{
    Fixture f;
    f.plot.setMinMarginBottom(40);
    QSignalSpy hidden(&f.plot, &XJQtPlot::tooltipHidden);
    Mouse mouse(&f.plot);
    XJQtPlotPrivate* d = f.plot.priv();

    // Only one timer for SHOW_ALWAYS, gone with any other mode.
    f.plot.setTooltipMode(XJQtPlot::SHOW_ALWAYS);
    const int timer = d->m_tooltipTimerId;
    EXPECT_NE(timer, 0);
    f.plot.setTooltipMode(XJQtPlot::SHOW_ALWAYS);
    EXPECT_EQ(d->m_tooltipTimerId, timer);
    f.plot.setTooltipMode(XJQtPlot::SHOW_NEVER);
    EXPECT_EQ(d->m_tooltipTimerId, 0);

    // SHOW_NEVER: moves show nothing.
    mouse.move(QPoint(100, 100));
    EXPECT_FALSE(d->m_tooltipVisible);

    // SHOW_WHILE_PRESSED: from the press to the release.
    f.plot.setTooltipMode(XJQtPlot::SHOW_WHILE_PRESSED);
    mouse.move(QPoint(120, 100));
    EXPECT_FALSE(d->m_tooltipVisible);
    mouse.press(QPoint(120, 100));
    EXPECT_TRUE(d->m_tooltipVisible);
    const int hiddenBefore = hidden.count();
    mouse.release(QPoint(130, 100));
    EXPECT_FALSE(d->m_tooltipVisible);
    EXPECT_EQ(hidden.count(), hiddenBefore + 1);

    // SHOW_ON_CLICK: the release shows it for a while; moving outside the area hides it.
    f.plot.setTooltipMode(XJQtPlot::SHOW_ON_CLICK);
    mouse.press(QPoint(120, 100));
    EXPECT_FALSE(d->m_tooltipVisible);
    mouse.release(QPoint(120, 100));
    EXPECT_TRUE(d->m_tooltipVisible);
    EXPECT_TRUE(d->m_tooltipHideTimer.isActive());
    mouse.move(QPoint(120, 280));
    EXPECT_FALSE(d->m_tooltipVisible);
}
