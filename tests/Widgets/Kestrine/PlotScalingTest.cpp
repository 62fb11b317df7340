// Scaling modes, bounds from the channels, the automatic return and delayed shrinking.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "KestrineTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives the tests access to the plot's private data through d_func(). The plot behaves as usual,
// because nothing is overridden.
class ScalingProbe : public XJQtPlot
{
public:
    using XJQtPlot::XJQtPlot;
    XJQtPlotPrivate* priv() { return d_func(); }
    // Returns a reference into the private table, not a copy, so a test that reads it again after
    // setData() sees the current bounds. Without an argument it reads COSY_0.
    CosyState& state(CoordinateSystem cosy = COSY_0) { return priv()->m_cosys[cosy]; }
};

// A shown plot whose plot area is 500 x 500 pixels.
struct ShownPlot
{
    // Without axes or margins the plot area is the whole widget, so the wait ends once plotRect()
    // is as wide as the requested size. Tests that calculate in pixels need this layout to be done
    // before they set data or a canvas.
    explicit ShownPlot(int size = 500)
    {
        plot.resize(size, size);
        plot.show();
        KestrineTest::waitFor([this, size] { return plot.plotRect().width() == size; });
    }
    ScalingProbe plot;
};

// Two points are enough to give a channel known bounds: line(0, 0, 96, 1) spans 0 ... 96 in X and
// 0 ... 1 in Y.
QVector<QPointF> line(double x0, double y0, double x1, double y1)
{
    return {QPointF(x0, y0), QPointF(x1, y1)};
}

} // namespace

// Starts each mode from the fresh canvas 0 ... 10. AutoFit makes the 96 units 96 % of the width,
// 96 / 0.96 = 100, with 2 on each side: -2 ... 98. Centered keeps the width of 10 around the
// data's middle 150. KeepAtHead puts the right edge on the newest value 25, but with data shorter
// than the canvas it starts at their low end. Manual and Custom leave the canvas alone.
TEST(PlotScaling, ModesDeriveTheCanvasFromTheBounds)
{
    struct Case
    {
        const char* name;
        XJQtPlot::ScalingMode mode;
        QRectF canvas; // before
        QRectF data;   // bounds of the channel
        double left, right;
    };
    const Case cases[] = {
        {"AutoFit", XJQtPlot::AutoFit, QRectF(0, 0, 10, 10), QRectF(0, 0, 96, 1), -2, 98},
        {"Centered", XJQtPlot::Centered, QRectF(0, 0, 10, 10), QRectF(100, 0, 100, 1), 145, 155},
        {"KeepAtHead follows", XJQtPlot::KeepAtHead, QRectF(0, 0, 10, 10), QRectF(0, 0, 25, 1), 15, 25},
        {"KeepAtHead short data", XJQtPlot::KeepAtHead, QRectF(0, 0, 10, 10), QRectF(0, 0, 5, 1), 0, 10},
        {"Manual", XJQtPlot::Manual, QRectF(0, 0, 10, 10), QRectF(0, 0, 96, 1), 0, 10},
        {"Custom", XJQtPlot::Custom, QRectF(0, 0, 10, 10), QRectF(0, 0, 96, 1), 0, 10},
    };
    for (const Case& k : cases) {
        ShownPlot s;
        // The mode is set before there is a channel, so the first data are already scaled by it.
        s.plot.setDefaultScalingX(k.mode);
        auto* c = new XJQtBufferedChannel(&s.plot);
        c->setData(line(k.data.left(), k.data.top(), k.data.right(), k.data.bottom()));
        const QRectF canvas = s.plot.canvas();
        EXPECT_DOUBLE_EQ(canvas.left(), k.left) << k.name;
        EXPECT_DOUBLE_EQ(canvas.right(), k.right) << k.name;
        // The channel must hold the same range as the plot, or its curve would be drawn against
        // other limits than the axes show.
        EXPECT_EQ(c->canvas().left(), canvas.left()) << k.name;
    }
}

// A QRectF's top() is its smaller y, so in data units canvas().top() is the lowest value shown and
// canvas().bottom() the highest. The top margin therefore appears at bottom(): 90 / (1 - 0.1 - 0)
// = 100.
TEST(PlotScaling, AutoFitInYUsesTopAndBottomMargins)
{
    ShownPlot s;
    s.plot.setCanvasMarginTop(0.1);
    s.plot.setCanvasMarginBottom(0.0);
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 1, 90));
    // 90 % of the canvas for the data, the free tenth above the largest value.
    EXPECT_DOUBLE_EQ(s.plot.canvas().top(), 0);
    EXPECT_DOUBLE_EQ(s.plot.canvas().bottom(), 100);
}

TEST(PlotScaling, KeepAtHeadHoldsWhileThePlotIsPanned)
{
    ShownPlot s;
    s.plot.setDefaultScalingX(XJQtPlot::KeepAtHead);
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 25, 1));
    EXPECT_DOUBLE_EQ(s.plot.canvas().right(), 25);
    // Sets the panning state directly instead of simulating a mouse drag.
    s.plot.priv()->m_panning = true;
    s.plot.setCanvas(QRectF(5, 0, 10, 1)); // the user looks at older data
    // setCanvas() turns the direction to Manual, so KeepAtHead is put back here. The last
    // argument, false, keeps the mode from being applied at once, which would move the canvas away
    // from 5.
    s.plot.setScalingX(XJQtPlot::KeepAtHead, XJQtPlot::COSY_0, false);
    c->setData(line(0, 0, 30, 1));
    // The head is now at 30, and following it would give 20 ... 30. The panning flag alone holds
    // the canvas at 5.
    EXPECT_DOUBLE_EQ(s.plot.canvas().left(), 5);
    s.plot.priv()->m_panning = false;
    c->setData(line(0, 0, 31, 1));
    // With panning over, the next change of the data moves the canvas to the head again, here 21
    // ... 31.
    EXPECT_DOUBLE_EQ(s.plot.canvas().right(), 31);
}

TEST(PlotScaling, ManualReturnsToAutoFitWithinTenPixels)
{
    // Bounds 0 ... 96 on 500 pixels; the canvas is set dl pixels beyond the low edge and dr
    // pixels beyond the high edge, measured with the new canvas.
    struct Case
    {
        double dl, dr;
        bool back;
    };
    // Negative distances put the canvas edge inside the data. Ten pixels count in both directions,
    // and one edge too far away, as in the last two cases, is enough to stay Manual.
    const Case cases[] = {{9.5, 9.5, true}, {-5, -3, true}, {11, 0, false}, {0, 11, false}};
    for (const Case& k : cases) {
        ShownPlot s;
        auto* c = new XJQtBufferedChannel(&s.plot);
        c->setData(line(0, 0, 96, 1));
        // Units per pixel of the new canvas: the 96 data units take the 500 pixels less the two
        // distances. For 9.5 and 9.5 that is 96 / 481 = 0.1996, so the canvas runs from -1.896 to
        // 97.896. The 500 must match the default size of ShownPlot.
        const double u = 96 / (500 - k.dl - k.dr);
        const double left = -k.dl * u;
        const double right = 96 + k.dr * u;
        QSignalSpy spy(&s.plot, &XJQtPlot::scalingModeChanged);
        s.plot.setCanvas(QRectF(left, 0, right - left, 1));
        QVector<XJQtPlot::ScalingMode> modes;
        for (const QList<QVariant>& args : spy) {
            // Setting the canvas can change the mode in Y too, so only the X signals are
            // collected. Their arguments are mode, axis and coordinate system.
            if (args.at(1).value<XJQtPlot::PlotAxis>() == XJQtPlot::Axis_X)
                modes.append(args.at(0).value<XJQtPlot::ScalingMode>());
        }
        if (k.back) {
            // The return is announced as two changes, first Manual and then AutoFit. The canvas
            // then takes the fitted margins, -2 ... 98, instead of keeping the values passed in.
            EXPECT_EQ(modes, (QVector<XJQtPlot::ScalingMode>{XJQtPlot::Manual, XJQtPlot::AutoFit})) << k.dl;
            EXPECT_EQ(s.plot.scalingX(), XJQtPlot::AutoFit);
            EXPECT_DOUBLE_EQ(s.plot.canvas().left(), -2);
            EXPECT_DOUBLE_EQ(s.plot.canvas().right(), 98);
        } else {
            EXPECT_EQ(modes, QVector<XJQtPlot::ScalingMode>{XJQtPlot::Manual}) << k.dl;
            EXPECT_EQ(s.plot.scalingX(), XJQtPlot::Manual);
            EXPECT_DOUBLE_EQ(s.plot.canvas().left(), left);
        }
    }
}

TEST(PlotScaling, KeepAtHeadReturnsWhenTheDataReachTheVisibleHead)
{
    ShownPlot s;
    s.plot.setDefaultScalingX(XJQtPlot::KeepAtHead);
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 25, 1));
    s.plot.setCanvas(QRectF(20, 0, 10, 1)); // head at 30, ahead of the data
    EXPECT_EQ(s.plot.scalingX(), XJQtPlot::Manual);
    c->setData(line(0, 0, 28, 1));
    // 28 is still short of the visible head at 30, so the user's canvas stays. Only 31 passes it,
    // which brings KeepAtHead back and moves the head to 31.
    EXPECT_EQ(s.plot.scalingX(), XJQtPlot::Manual);
    c->setData(line(0, 0, 31, 1));
    EXPECT_EQ(s.plot.scalingX(), XJQtPlot::KeepAtHead);
    EXPECT_DOUBLE_EQ(s.plot.canvas().right(), 31);
}

TEST(PlotScaling, EmptyRectanglesCountOnlyWhenAskedFor)
{
    ShownPlot s;
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 10, 10));
    const QRectF before = s.plot.state().bounds;
    c->setData(line(0, 5, 10, 5)); // flat in Y
    // A flat line has no height, so by default it leaves the previous Y bounds as they were.
    EXPECT_EQ(s.plot.state().bounds.top(), before.top());
    EXPECT_EQ(s.plot.state().bounds.bottom(), before.bottom());

    // Switching the option on evaluates the present data again, without a new setData(). The flat
    // value 5 gets half a unit on each side: 4.5 ... 5.5.
    s.plot.setUseEmptyBoundingRectsForAutoFitScaling(true);
    EXPECT_DOUBLE_EQ(s.plot.state().bounds.top(), 4.5);
    EXPECT_DOUBLE_EQ(s.plot.state().bounds.bottom(), 5.5);
}

TEST(PlotScaling, TwoChannelsMakeTheUnionAndAnInwardMoveShrinksAtOnceByDefault)
{
    ShownPlot s;
    auto* a = new XJQtBufferedChannel(&s.plot);
    auto* b = new XJQtBufferedChannel(&s.plot);
    a->setData(line(0, 0, 10, 1));
    b->setData(line(5, -3, 20, 2));
    EXPECT_EQ(s.plot.state().bounds, QRectF(QPointF(0, -3), QPointF(20, 2)));
    // The state also remembers which channel supplies an edge. When that channel moves inwards,
    // the edge must pass to the next widest one, here from b at 20 to a at 10.
    EXPECT_EQ(s.plot.state().maxXChannel, b);
    b->setData(line(5, -3, 8, 2)); // the right edge moves inwards
    EXPECT_EQ(s.plot.state().bounds.right(), 10);
    EXPECT_EQ(s.plot.state().maxXChannel, a);
    // A hidden channel no longer counts, so the lower Y bound goes from b's -3 back to a's 0.
    b->setVisible(false);
    EXPECT_EQ(s.plot.state().bounds.top(), 0);
}

TEST(PlotScaling, WithToleranceAndIntervalShrinkingWaitsForTheTimer)
{
    ShownPlot s;
    // The tolerance is a share of the old width: 0.1 of 100 lets each end move inwards by up to 10
    // units before the bounds are reduced. The interval then delays the reduction.
    s.plot.setKeepOldBoundingRectWidthTolerance(0.1);
    s.plot.setBoundingRectReduceUpdateInterval(30);
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 100, 1));
    EXPECT_EQ(s.plot.state().bounds.right(), 100);

    // Jitter near both ends keeps the bounds.
    c->setData(line(1, 0, 99, 1));
    // Both ends moved by 1 unit, well within the 10 allowed.
    EXPECT_EQ(s.plot.state().bounds.left(), 0);
    EXPECT_EQ(s.plot.state().bounds.right(), 100);

    // A clear shrink inside the old bounds waits for one delayed pass.
    c->setData(line(20, 0, 70, 1));
    // The ends moved by 20 and 30 units, more than the tolerance, yet the old bounds must still
    // stand directly after setData(). The wait below lets the delayed pass run.
    EXPECT_EQ(s.plot.state().bounds.right(), 100);
    EXPECT_TRUE(KestrineTest::waitFor([&] { return s.plot.state().bounds.right() == 70; }));
    EXPECT_EQ(s.plot.state().bounds.left(), 20);

    // Growth is taken at once.
    c->setData(line(20, 0, 200, 1));
    // Waiting here would leave the newest data outside the bounds, so only shrinking is delayed.
    EXPECT_EQ(s.plot.state().bounds.right(), 200);
}

TEST(PlotScaling, DefaultScalingSwitchesEverySystemWithoutMovingCanvases)
{
    XJQtPlot plot;
    QSignalSpy modes(&plot, &XJQtPlot::scalingModeChanged);
    QSignalSpy canvases(&plot, &XJQtPlot::canvasChanged);
    plot.setDefaultScalingX(XJQtPlot::Manual);
    // One signal for each coordinate system, sent in the order of their enumerators 1, 2, 4 and so
    // on. The assertion stops the test before the loop reads signals that do not exist.
    ASSERT_EQ(modes.count(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(modes.at(i).at(0).value<XJQtPlot::ScalingMode>(), XJQtPlot::Manual);
        EXPECT_EQ(modes.at(i).at(1).value<XJQtPlot::PlotAxis>(), XJQtPlot::Axis_X);
        EXPECT_EQ(int(modes.at(i).at(2).value<XJQtPlot::CoordinateSystem>()), 1 << i);
    }
    EXPECT_EQ(canvases.count(), 0);
}

TEST(PlotScaling, SetScalingWithoutApplyOnlyStoresTheMode)
{
    XJQtPlot plot;
    plot.setCanvas(QRectF(1, 1, 3, 3), XJQtPlot::COSY_2);
    // The spies are created after setCanvas(), so its own signals are not counted.
    QSignalSpy modes(&plot, &XJQtPlot::scalingModeChanged);
    QSignalSpy canvases(&plot, &XJQtPlot::canvasChanged);
    plot.setScalingX(XJQtPlot::AutoFit, XJQtPlot::COSY_2, false);
    EXPECT_EQ(plot.scalingX(XJQtPlot::COSY_2), XJQtPlot::AutoFit);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(canvases.count(), 0);
    EXPECT_EQ(plot.canvas(XJQtPlot::COSY_2), QRectF(1, 1, 3, 3));
}

TEST(PlotScaling, CanvasMarginChangeWaitsForTheNextBoundsChange)
{
    ShownPlot s;
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 96, 1));
    s.plot.setCanvasMarginLeft(0.1);
    // The new margin alone does not move the canvas; it still has the 2 % margin of the first fit.
    EXPECT_DOUBLE_EQ(s.plot.canvas().left(), -2);
    c->setData(line(0, 0, 88, 1));
    // 88 fill 88 %: 10 % free on the left, 2 % on the right.
    EXPECT_NEAR(s.plot.canvas().left(), -10, 1e-9);
    // The width is 88 / (1 - 0.1 - 0.02) = 100, so the canvas runs from -10 to 90.
    EXPECT_NEAR(s.plot.canvas().right(), 90, 1e-9);
}

TEST(PlotScaling, SetMinAndMaxMakeTheDirectionManual)
{
    // The fitted canvas is 100 units wide, so its margin of 2 units is 12 pixels at a width of
    // 600. At 500 it would be 10 pixels, which is too close to the limit for setScalingX(Manual)
    // to last.
    ShownPlot s(600); // the fitted margins are 12 pixels: no return to AutoFit
    auto* c = new XJQtBufferedChannel(&s.plot);
    c->setData(line(0, 0, 96, 1));
    s.plot.setScalingX(XJQtPlot::Manual);
    s.plot.setMaxX(50);
    EXPECT_EQ(s.plot.scalingX(), XJQtPlot::Manual);
    EXPECT_DOUBLE_EQ(s.plot.canvas().right(), 50);
    EXPECT_DOUBLE_EQ(c->canvas().right(), 50);
    s.plot.setMinY(-5);
    EXPECT_EQ(s.plot.scalingY(), XJQtPlot::Manual);
    EXPECT_DOUBLE_EQ(s.plot.canvas().top(), -5);
}

// Data that widen only the time axis repaint the plot area and that axis,
// never the value axis beside them, and every changed pixel is repainted:
// with channels that paint themselves and with channels the plot draws into
// its picture (as the measurement view has them).
TEST(PlotScaling, NewBoundsRepaintTheAreaNotTheUnchangedAxis)
{
    for (bool viaPlot : {false, true}) {
        XJQtPlot plot;
        plot.resize(500, 300);
        plot.setBorderColor(Qt::black);
        plot.setBorderWidth(1);
        if (viaPlot) {
            plot.setControlChannelUpdatesViaPlot(true);
            plot.setPlotUpdateRestrictions(XJQtPlot::PlotUpdateRestrictions(15));
        }
        auto* left = new XJQtAxis(&plot);
        left->setUseForGrid(true);
        auto* bottom = new XJQtAxis(&plot);
        bottom->setPosition(Qt::BottomEdge);
        bottom->setUseForGrid(true);
        plot.setGridModeX(XJQtPlot::TickGrid);
        plot.setGridModeY(XJQtPlot::TickGrid);
        // Y is fixed at -2 ... 2, clear of the sine's -1 ... 1, so the later points up to x = 15
        // change nothing on the value axis.
        plot.setScalingY(XJQtPlot::Manual);
        plot.setCanvas(QRectF(0, -2, 10, 4));
        auto* channel = new XJQtBufferedChannel(&plot);
        QVector<QPointF> points;
        for (int i = 0; i <= 100; ++i)
            points.append(QPointF(i * 0.1, std::sin(i * 0.1)));
        channel->setData(points);
        plot.show();
        KestrineTest::waitFor([&] { return plot.plotRect().width() > 0; });
        // Outstanding paints are finished first. Otherwise they would be recorded below as if the
        // new data had caused them.
        KestrineTest::paintPending();
        const QImage before = plot.grab().toImage();

        QRegion painted;
        {
            // Pictures are taken outside the recording: grab() paints too.
            KestrineTest::PaintRecorder paints(&plot);
            for (int i = 101; i <= 150; ++i)
                points.append(QPointF(i * 0.1, std::sin(i * 0.1)));
            channel->setData(points);
            KestrineTest::paintPending();
            painted = paints.region;
        }
        const QImage after = plot.grab().toImage();
        const QRegion changed = KestrineTest::differingPixels(before, after);
        // Needed for the next check to mean anything: with no changed pixels, nothing could be
        // left unpainted.
        EXPECT_FALSE(changed.isEmpty()) << viaPlot;
        EXPECT_EQ(changed.subtracted(painted), QRegion()) << "a changed pixel was left unpainted, " << viaPlot;
        // The time axis crosses the value axis's corner; the rest of it stays.
        EXPECT_FALSE(painted.subtracted(bottom->geometry()).intersects(left->geometry()))
            << "the unchanged value axis was repainted, " << viaPlot;
    }
}
