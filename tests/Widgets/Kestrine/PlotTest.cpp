// Plot widget: enumerations, coordinate systems, child adoption and layout.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "KestrineTestSupport.h"

#include <QMetaEnum>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Opens the private data to the tests, so that they can look at the lists of axes and channels and
// at the state of each coordinate system.
class BasicPlotProbe : public XJQtPlot
{
public:
    using XJQtPlot::XJQtPlot;
    XJQtPlotPrivate* priv() { return d_func(); }
};

// An axis of an exact width: the width grows one to one with the tick length.
void makeWidth(XJQtAxis* axis, int width)
{
    // The part of the width that does not depend on the ticks. If the hint is 25 with ticks of 5,
    // the base is 20, and a width of 40 needs ticks of 20.
    const int base = axis->minimumSizeHint().width() - axis->tickSize();
    axis->setTickSize(width - base);
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on.
    ASSERT_EQ(axis->minimumSizeHint().width(), width);
}

} // namespace

// Each system has a bit of its own, from 1 up to 32768, and the list must follow that order. Other
// tests rely on it when they match the n-th signal with 1 << n.
TEST(PlotEnumerations, CoordinateSystemsAreWalkedInKeyOrder)
{
    const QMetaEnum e = QMetaEnum::fromType<XJQtPlot::CoordinateSystem>();
    EXPECT_EQ(e.keyCount(), 16);
    const QVector<XJQtPlot::CoordinateSystem> all = XJQtPlot::coordinateSystems();
    // Stops before at(i) could read past the end of a shorter list.
    ASSERT_EQ(all.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(int(all.at(i)), 1 << i);
    EXPECT_EQ(int(XJQtPlot::PlotAxes(XJQtPlot::Axis_X | XJQtPlot::Axis_Y)), 3);
    EXPECT_TRUE(QMetaEnum::fromType<XJQtPlot::PlotAxes>().isFlag());
    EXPECT_EQ(QMetaEnum::fromType<XJQtPlot::ScalingMode>().keyToValue("KeepAtHead"), 8);
}

TEST(Plot, FreshPlotHasSixteenSystemsAtTheInitialCanvas)
{
    XJQtPlot plot;
    for (XJQtPlot::CoordinateSystem cosy : XJQtPlot::coordinateSystems()) {
        EXPECT_EQ(plot.canvas(cosy), QRectF(0, 0, 10, 10));
        EXPECT_EQ(plot.scalingX(cosy), XJQtPlot::AutoFit);
        EXPECT_EQ(plot.scalingY(cosy), XJQtPlot::AutoFit);
    }
    // 3 is the combination of the first two systems and not a system itself, so the plot answers
    // with a null rectangle.
    EXPECT_TRUE(plot.canvas(XJQtPlot::CoordinateSystem(3)).isNull());
    EXPECT_EQ(plot.minimumSize(), QSize(20, 20));
    EXPECT_EQ(plot.backgroundColor(), QColor(Qt::white));
    // Alpha 0 means the border is fully transparent until a colour is set.
    EXPECT_EQ(plot.borderColor().alpha(), 0);
}

TEST(Plot, InitialCanvasResetsEverySystem)
{
    XJQtPlot plot;
    QSignalSpy spy(&plot, &XJQtPlot::canvasChanged);
    plot.setInitialCanvas(QRectF(0, 0, 10, 10));
    // The rectangle equals the one a fresh plot already has, so nothing is announced. The
    // different one below is announced once for each system.
    EXPECT_EQ(spy.count(), 0);
    plot.setInitialCanvas(QRectF(-5, -1, 20, 2));
    EXPECT_EQ(spy.count(), 16);
    EXPECT_EQ(plot.canvas(XJQtPlot::COSY_7), QRectF(-5, -1, 20, 2));
}

TEST(Plot, LayoutStacksLeftAxesAndGivesChildrenThePlotArea)
{
    XJQtPlot plot;
    plot.resize(400, 300);
    auto* first = new XJQtAxis(&plot);
    auto* second = new XJQtAxis(&plot);
    auto* custom = new QWidget(&plot);
    // The widths are fixed before the plot is shown, so the left margin is exactly 40 + 30 = 70.
    makeWidth(first, 40);
    makeWidth(second, 30);
    plot.show();
    KestrineTest::waitFor([&] { return plot.plotRect().left() == 70; });

    EXPECT_EQ(plot.plotRect().left(), 70);
    // The axis created first lies next to the plot area, at 30 ... 70. The second goes outside it,
    // at 0 ... 30.
    EXPECT_EQ(first->x(), 30);
    EXPECT_EQ(second->x(), 0);
    EXPECT_EQ(first->height(), 300);
    // A child that is neither axis nor channel gets the plot area as its geometry.
    EXPECT_EQ(custom->geometry(), plot.plotRect().toRect());
    // The axes' 70 pixels are added to the smallest plot area of 20, so the plot cannot be
    // squeezed until only its axes are left.
    EXPECT_GE(plot.minimumWidth(), 70 + 20);
}

TEST(Plot, WithoutAxesThePlotAreaIsTheWholeWidget)
{
    XJQtPlot plot;
    plot.resize(200, 100);
    plot.show();
    KestrineTest::waitFor([&] { return plot.plotRect().width() == 200; });
    EXPECT_EQ(plot.plotRect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(plot.minimumSize(), QSize(20, 20));

    plot.setMinMarginBottom(15);
    // The margin takes effect without waiting for events: 100 - 15 = 85.
    EXPECT_EQ(plot.plotRect(), QRectF(0, 0, 200, 85));
}

TEST(Plot, HorizontalAxisRaisesTheSideMarginsToItsMinimum)
{
    XJQtPlot plot;
    plot.resize(600, 300);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    plot.show();
    KestrineTest::waitFor([&] { return plot.plotRect().left() > 0; });
    EXPECT_GE(plot.plotRect().left(), bottom->minMarginLow());
    EXPECT_GT(bottom->minMarginLow(), 0);
    // QRectF::bottom() is y plus height, unlike QRect::bottom(), so the area's lower edge equals
    // the axis's top without a correction by 1.
    EXPECT_EQ(plot.plotRect().bottom(), bottom->y());
}

TEST(Plot, ChildrenAreAdoptedAndReleased)
{
    BasicPlotProbe plot;
    auto* axis = new XJQtAxis(&plot);
    auto* channel = new XJQtBufferedChannel(&plot);
    EXPECT_TRUE(plot.priv()->m_axes.contains(axis));
    EXPECT_TRUE(plot.priv()->m_channels.contains(channel));
    EXPECT_TRUE(channel->isSelectedForDisplay());

    // Taking a child out of the plot releases it.
    axis->setParent(nullptr);
    // Once released, the axis has no parent that would delete it, so the test does so.
    EXPECT_FALSE(plot.priv()->m_axes.contains(axis));
    delete axis;

    // Deleting a child leaves no reference behind.
    channel->setData(QVector<double>{1, 2, 3});
    delete channel;
    EXPECT_TRUE(plot.priv()->m_channels.isEmpty());
    EXPECT_EQ(plot.priv()->m_cosys[XJQtPlot::COSY_0].minXChannel, nullptr);
    // A pointer left in the lists would be used here, during the layout.
    plot.resize(300, 200); // lays out without the deleted children

    // addChannel on a shown, parentless channel keeps it shown inside the plot.
    auto* loose = new XJQtBufferedChannel;
    // QWidget::setParent() hides the widget it moves, so addChannel() has to restore the shown
    // state for the next checks to hold.
    plot.addChannel(loose);
    EXPECT_EQ(loose->parent(), &plot);
    EXPECT_TRUE(loose->isSelectedForDisplay());
    plot.removeChannel(loose);
    // removeChannel() hands the channel back without a parent, and the caller has to delete it.
    EXPECT_EQ(loose->parent(), nullptr);
    delete loose;
}

// A deleted channel makes the plot lay out again, and a receiver of the canvas may delete a
// channel while the plot lays out: none of the plot's signals reaches a channel that is
// being destroyed, and the channels left go on with the plot's canvas.
TEST(Plot, ChannelsDeletedAroundALayoutAreNoLongerSignalled)
{
    BasicPlotProbe plot;
    // With a fixed aspect ratio a new widget shape changes the canvas shown, so the resizes below
    // make the plot announce canvases during its layout.
    plot.setKeepAspectRatio(true);
    auto* axis = new XJQtAxis(&plot);
    axis->setPosition(Qt::BottomEdge);
    auto* kept = new XJQtBufferedChannel(&plot);
    kept->setData(QVector<double>{1, 4, 2});
    // Both are created without a parent so that the test's own handler can be connected first.
    // Direct connections run in the order in which they were made.
    auto* plain = new XJQtBufferedChannel;
    auto* duringLayout = new XJQtBufferedChannel;
    int stillSignalled = 0;
    for (XJQtBufferedChannel* c : {plain, duringLayout}) {
        // Connected before the plot adopts the channel, so this runs before the plot hears of it.
        QObject::connect(c, &QObject::destroyed, [&](QObject* o) {
            // disconnect() returns true only if it found a connection to remove. A true result
            // therefore means that the plot could still have signalled the dying channel. The same
            // is asked of the axis.
            if (QObject::disconnect(&plot, nullptr, o, nullptr))
                ++stillSignalled;
            if (QObject::disconnect(axis, nullptr, o, nullptr))
                ++stillSignalled;
        });
        c->setParent(&plot);
        c->setData(QVector<double>{0, 3, 9});
    }
    plot.resize(400, 300);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));

    delete plain;
    EXPECT_EQ(stillSignalled, 0);

    // The last channel goes from a receiver of the first canvas the next layout hands out.
    QPointer<XJQtBufferedChannel> last = duringLayout;
    // exchange() clears the pointer before the channel is deleted. The signal can arrive again,
    // even during the deletion, and then only a null pointer is deleted, which does nothing.
    const QMetaObject::Connection deleter =
        QObject::connect(&plot, &XJQtPlot::canvasChanged, [&] { delete std::exchange(duringLayout, nullptr); });
    // The shape changes from 4:3 to nearly 2:1, so the corrected canvas changes too and the
    // receiver runs in the middle of the layout.
    plot.resize(500, 260);
    QObject::disconnect(deleter);
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(stillSignalled, 0);
    EXPECT_EQ(plot.priv()->m_channels, QList<XJQtBaseChannel*>{kept});

    plot.resize(420, 320);
    // A further layout shows that the remaining channel is still connected: it has the corrected
    // canvas and the new plot area.
    EXPECT_EQ(kept->canvas(), plot.priv()->m_cosys[XJQtPlot::COSY_0].effectiveCanvas);
    EXPECT_EQ(kept->geometry(), plot.plotRect().toRect());
}

TEST(Plot, RemovingAChannelReturnsCosy0ToAutoFitOnlyWhenNeitherDirectionIsAutoFit)
{
    XJQtPlot plot;
    auto* a = new XJQtBufferedChannel(&plot);
    auto* b = new XJQtBufferedChannel(&plot);
    plot.setScalingX(XJQtPlot::Manual);
    plot.setScalingY(XJQtPlot::KeepAtHead);
    QSignalSpy spy(&plot, &XJQtPlot::scalingModeChanged);
    plot.removeChannel(a);
    // X was Manual and Y KeepAtHead. As neither was AutoFit, both go back to it, each with its own
    // signal.
    EXPECT_EQ(plot.scalingX(), XJQtPlot::AutoFit);
    EXPECT_EQ(plot.scalingY(), XJQtPlot::AutoFit);
    EXPECT_EQ(spy.count(), 2);

    plot.setScalingY(XJQtPlot::Manual);
    // Drops the signals counted so far, including the one from setScalingY() just above.
    spy.clear();
    plot.removeChannel(b);
    // X is still AutoFit from the first removal, so this time the Manual mode in Y is left alone.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(plot.scalingY(), XJQtPlot::Manual);
    delete a;
    delete b;
}

TEST(Plot, ChannelsFollowTheCanvasOfTheirSystems)
{
    XJQtPlot plot;
    plot.setDefaultScalingX(XJQtPlot::Manual);
    plot.setDefaultScalingY(XJQtPlot::Manual);
    auto* c = new XJQtBufferedChannel(&plot);
    c->setCosyY(XJQtPlot::COSY_1);
    plot.setCanvas(QRectF(0, 0, 50, 5), XJQtPlot::COSY_0);
    plot.setCanvas(QRectF(0, -1, 50, 2), XJQtPlot::COSY_1);
    // The channel takes its X range from COSY_0 and its Y range from COSY_1. The Y range of
    // COSY_0, 0 ... 5, must not appear.
    EXPECT_EQ(c->canvas(), QRectF(0, -1, 50, 2));
}

TEST(Plot, KeepAspectRatioCorrectsTheShownCanvas)
{
    struct Case
    {
        XJQtPlot::ScalingMode mode;
        QRectF expected;
    };
    // Plot area 200 x 100, canvas 10 x 10: the width doubles around the centre, or keeps the head.
    const Case cases[] = {{XJQtPlot::Manual, QRectF(-5, 0, 20, 10)}, {XJQtPlot::KeepAtHead, QRectF(-10, 0, 20, 10)}};
    for (const Case& k : cases) {
        XJQtPlot plot;
        plot.resize(200, 100);
        plot.show();
        KestrineTest::waitFor([&] { return plot.plotRect().width() == 200; });
        auto* c = new XJQtBufferedChannel(&plot);
        plot.setDefaultScalingX(XJQtPlot::Manual);
        plot.setDefaultScalingY(XJQtPlot::Manual);
        plot.setCanvas(QRectF(0, 0, 10, 10));
        // The mode is stored without being applied, so the canvas set above remains the starting
        // point.
        plot.setScalingX(k.mode, XJQtPlot::COSY_0, false);
        QSignalSpy spy(&plot, &XJQtPlot::canvasChanged);
        plot.setKeepAspectRatio(true);
        ASSERT_GE(spy.count(), 1);
        EXPECT_EQ(spy.last().at(0).toRectF(), k.expected) << int(k.mode);
        EXPECT_EQ(c->canvas(), k.expected);
        // The correction reaches the signal and the channels, but canvas() still returns the
        // rectangle that was set. Later corrections can thus start from it and do not add up.
        EXPECT_EQ(plot.canvas(), QRectF(0, 0, 10, 10));
    }
}

TEST(Plot, SetCanvasWithZeroWidthChangesOnlyY)
{
    XJQtPlot plot;
    QSignalSpy spy(&plot, &XJQtPlot::scalingModeChanged);
    plot.setCanvas(QRectF(3, 20, 0, 5));
    EXPECT_EQ(plot.scalingX(), XJQtPlot::AutoFit);
    EXPECT_EQ(plot.scalingY(), XJQtPlot::Manual);
    // With a width of 0 the left value 3 is ignored as well: X keeps 0 ... 10 and its mode, and
    // only Y takes the new range.
    EXPECT_EQ(plot.canvas(), QRectF(0, 20, 10, 5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).value<XJQtPlot::PlotAxis>(), XJQtPlot::Axis_Y);
}

TEST(Plot, SetCanvasIsAnnouncedAlsoWithoutChannels)
{
    XJQtPlot plot;
    auto* axis = new XJQtAxis(&plot);
    axis->setPosition(Qt::BottomEdge);
    QSignalSpy spy(&plot, &XJQtPlot::canvasChanged);
    plot.setDefaultScalingX(XJQtPlot::Manual);
    plot.setCanvas(QRectF(100, 0, 50, 10));
    // One signal carries both directions, and the axis follows it even though there are no data:
    // 100 ... 100 + 50.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(axis->min(), 100);
    EXPECT_EQ(axis->max(), 150);
}

TEST(PlotGrid, StepPositionsStayTwoPixelsAwayFromTheFarEdge)
{
    struct Case
    {
        double a, b, step;
        QVector<double> expected;
    };
    // Steps begin one step after a, and a position must be less than b - 2. Between 0 and 10 with
    // a step of 1 the last is 7, because 8 is exactly 2 away from the edge. A step of 0 would
    // never advance, so it counts as 1.
    const Case cases[] = {
        {50, 250, 10, {}}, // filled below
        {50, 250, 25, {75, 100, 125, 150, 175, 200, 225}},
        {0, 400, 100, {100, 200, 300}},
        {0, 10, 0, {1, 2, 3, 4, 5, 6, 7}}, // a step of 0 is taken as 1
    };
    for (const Case& k : cases) {
        QVector<double> expected = k.expected;
        // An empty list stands for the long row 60, 70 ... 240, so this table cannot describe a
        // case that expects no lines at all.
        if (expected.isEmpty())
            for (double v = 60; v <= 240; v += 10)
                expected.append(v);
        EXPECT_EQ(XJQtPlotPrivate::gridSteps(k.a, k.b, k.step), expected) << k.a << " " << k.b << " " << k.step;
    }
}
