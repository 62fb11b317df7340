// Overview slider: handle placement, dragging, signals, and the coupling of two plots.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplotslider.h"
#include "xjqtplotslider_p.h"

#include "KestrineTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using KestrineTest::Mouse;

namespace {

// A slider 400 pixels wide over the master range 0 ... 100, so one pixel is a quarter unit;
// the slave shows 25 ... 75, handles at 100 and 300.
struct SliderFixture
{
    // With placed false neither canvas is reported, so a test can start from a slider whose master
    // range has no width yet, or choose its own window. The wait for exposure comes first because
    // the pixel positions and mouse events below need a window that is really on screen.
    explicit SliderFixture(bool placed = true)
    {
        slider.resize(400, 40);
        slider.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
        if (placed) {
            slider.onMasterCanvasChanged(QRectF(0, -1, 100, 2), XJQtPlot::COSY_0);
            slider.onSlaveCanvasChanged(QRectF(25, -1, 50, 2), XJQtPlot::COSY_0);
        }
    }
    XJQtPlotSliderPrivate* d() { return XJQtPlotSliderPrivate::get(&slider); }
    // Needs a spy that has recorded something, since QList::last() must not be called on an empty
    // list. That is why the callers assert the signal count before they read the selection.
    QRectF lastSelection(const QSignalSpy& spy) const { return spy.last().at(0).toRectF(); }

    // Has no parent and is therefore a window of its own, 400 pixels wide without any layout
    // changing its size. It is a plain member, so it goes away with the fixture.
    XJQtPlotSlider slider;
};

} // namespace

TEST(Slider, SettersSignalOnlyChanges)
{
    XJQtPlotSlider slider;
    QSignalSpy master(&slider, &XJQtPlotSlider::masterCosyChanged);
    QSignalSpy slave(&slider, &XJQtPlotSlider::slaveCosyChanged);
    // COSY_0 is what a new slider already uses for both roles, so setting it again must stay
    // silent. The two counts are added because neither spy may have recorded anything.
    slider.setMasterCosy(XJQtPlot::COSY_0);
    slider.setSlaveCosy(XJQtPlot::COSY_0);
    EXPECT_EQ(master.count() + slave.count(), 0);
    slider.setMasterCosy(XJQtPlot::COSY_3);
    slider.setSlaveCosy(XJQtPlot::COSY_2);
    EXPECT_EQ(master.count(), 1);
    EXPECT_EQ(slave.count(), 1);

    const struct
    {
        int alpha;
        int highlight;
    } colours[] = {{230, 255}, {100, 150}};
    // The highlight colour follows the handle colour with a higher alpha: 100 becomes 150, while
    // 230 ends at 255, the largest alpha a QColor can hold.
    for (const auto& k : colours) {
        slider.setSlaveHandleColor(QColor(10, 20, 30, k.alpha));
        EXPECT_EQ(slider.slaveHandleColor().alpha(), k.alpha);
        EXPECT_EQ(XJQtPlotSliderPrivate::get(&slider)->slaveHandleHighlightColor.alpha(), k.highlight);
    }
    slider.setSlaveHandlePen(Qt::DashLine);
    EXPECT_EQ(slider.slaveHandlePen(), Qt::DashLine);
}

TEST(Slider, HandlesFollowTheSlaveCanvasAndIgnoreOtherReports)
{
    SliderFixture f;
    EXPECT_EQ(f.d()->leftPos, 100);
    EXPECT_EQ(f.d()->rightPos, 300);
    // Both handle rectangles lie inside the selected window: the left one begins at leftPos and
    // the right one ends at rightPos. They take the full height of the widget.
    EXPECT_EQ(f.d()->leftHandle.left(), 100);
    EXPECT_EQ(f.d()->rightHandle.right(), 300);
    EXPECT_EQ(f.d()->leftHandle.height(), 40);

    // Other systems, and a master change only in y or height, change nothing.
    f.slider.onSlaveCanvasChanged(QRectF(0, 0, 10, 1), XJQtPlot::COSY_1);
    f.slider.onMasterCanvasChanged(QRectF(0, 0, 50, 1), XJQtPlot::COSY_1);
    f.slider.onMasterCanvasChanged(QRectF(0, 5, 100, 7), XJQtPlot::COSY_0);
    // The stored rectangle still has the old y and height, so a report that leaves x and width
    // alone is dropped whole and not merged.
    EXPECT_EQ(f.d()->masterCanvas, QRectF(0, -1, 100, 2));
    EXPECT_EQ(f.d()->leftPos, 100);
    EXPECT_EQ(f.d()->rightPos, 300);

    // A slave canvas beyond the master's right edge shifts the left handle by the excess.
    f.slider.onSlaveCanvasChanged(QRectF(50, -1, 80, 2), XJQtPlot::COSY_0);
    // The canvas 50 ... 130 sticks out 30 units past 100. The left edge goes back from 50 to 20,
    // which is pixel 80, and the right one stops at 100, which is pixel 400, so the width of 80
    // units is kept.
    EXPECT_EQ(f.d()->leftPos, 80);
    EXPECT_EQ(f.d()->rightPos, 400);

    // A resize places the handles again from the selection.
    f.slider.onSlaveCanvasChanged(QRectF(25, -1, 50, 2), XJQtPlot::COSY_0);
    f.slider.resize(200, 30);
    ASSERT_TRUE(KestrineTest::waitFor([&] { return f.slider.width() == 200; }));
    // The pixels are computed anew from the selection in axis units: 25 and 75 percent of 200
    // pixels are 50 and 150.
    EXPECT_EQ(f.d()->leftPos, 50);
    EXPECT_EQ(f.d()->rightPos, 150);
    EXPECT_EQ(f.d()->rightHandle.height(), 30);
}

TEST(Slider, RightHandleStopsSeventeenPixelsRightOfTheLeftOne)
{
    SliderFixture f;
    QSignalSpy selections(&f.slider, &XJQtPlotSlider::selectionChanged);
    Mouse mouse(&f.slider);
    // Pixel 296 hits the right handle, which ends at 300. A press on one handle sets that handle's
    // flag alone; a press between them sets both, as the next test shows.
    mouse.press(QPoint(296, 20));
    EXPECT_TRUE(f.slider.rightDragging());
    EXPECT_FALSE(f.slider.leftDragging());
    mouse.move(QPoint(200, 20));
    // A single handle jumps to the pointer and does not keep the grab offset: pressed 4 pixels
    // left of the edge and moved to 200, it stands at 200 and not at 204.
    EXPECT_EQ(f.d()->rightPos, 200);
    mouse.move(QPoint(30, 20));
    // The pointer is now left of the other handle. The dragged edge stops at 100 + 17 = 117 and
    // does not push the left handle away.
    EXPECT_EQ(f.d()->rightPos, 117);
    EXPECT_EQ(f.d()->leftPos, 100);
    mouse.release(QPoint(30, 20));

    ASSERT_EQ(selections.count(), 2) << "one per drag step, none at the release";
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).left(), 25);
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).right(), 117 / 4.0);
    // The selection describes an x range; its height of zero tells a receiver that there is no y
    // range to take from it.
    EXPECT_EQ(f.lastSelection(selections).height(), 0);
    EXPECT_EQ(selections.last().at(1).value<XJQtPlot::CoordinateSystem>(), XJQtPlot::COSY_0);
    EXPECT_TRUE(selections.last().at(2).toBool());
}

TEST(Slider, WindowMovesWithItsWidthAndStopsAtTheRightEnd)
{
    SliderFixture f;
    QSignalSpy selections(&f.slider, &XJQtPlotSlider::selectionChanged);
    Mouse mouse(&f.slider);
    mouse.press(QPoint(200, 20));
    EXPECT_TRUE(f.slider.leftDragging());
    EXPECT_TRUE(f.slider.rightDragging());
    mouse.move(QPoint(260, 20));
    // Here the distance from the press counts, unlike with a single handle: 60 pixels to the right
    // turn 100 and 300 into 160 and 360.
    EXPECT_EQ(f.d()->leftPos, 160);
    EXPECT_EQ(f.d()->rightPos, 360);
    mouse.move(QPoint(390, 20));
    // The pointer is 190 pixels from the press, which would give 290 and 490. The right edge is
    // held at 400 and the left one follows at 200, so the width of 200 pixels survives the stop.
    EXPECT_EQ(f.d()->leftPos, 200);
    EXPECT_EQ(f.d()->rightPos, 400);
    mouse.release(QPoint(390, 20));
    EXPECT_FALSE(f.slider.leftDragging());
    ASSERT_EQ(selections.count(), 2);
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).left(), 50);
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).width(), 50);
}

TEST(Slider, WithoutUpdatesWhileDraggingOneSignalAtTheRelease)
{
    SliderFixture f;
    f.slider.setUpdateWhileDragging(false);
    QSignalSpy selections(&f.slider, &XJQtPlotSlider::selectionChanged);
    Mouse mouse(&f.slider);
    mouse.press(QPoint(104, 20));
    EXPECT_TRUE(f.slider.leftDragging());
    for (int x = 110; x <= 160; x += 10)
        mouse.move(QPoint(x, 20));
    // Six moves have been handled by now, and the handle has followed them without a signal.
    EXPECT_EQ(selections.count(), 0);
    mouse.release(QPoint(160, 20));
    ASSERT_EQ(selections.count(), 1);
    // The release reports the final state: pixel 160 divided by 4 pixels per unit is 40, and the
    // right end that was not dragged remains at 75.
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).left(), 40);
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).right(), 75);

    // Also a press that did not move reports at its release.
    mouse.press(QPoint(200, 20));
    mouse.release(QPoint(200, 20));
    EXPECT_EQ(selections.count(), 2);
}

TEST(Slider, MasterRangeChangeDuringADragIsReported)
{
    SliderFixture f;
    QSignalSpy selections(&f.slider, &XJQtPlotSlider::selectionChanged);
    Mouse mouse(&f.slider);
    // The pressed button matters. Outside a drag a new master range places the handles again and
    // emits nothing; during one the handles stay and the selection in axis units changes.
    mouse.press(QPoint(200, 20));
    f.slider.onMasterCanvasChanged(QRectF(100, -1, 100, 2), XJQtPlot::COSY_0);
    ASSERT_EQ(selections.count(), 1);
    // Pixel 100 is a quarter of the width, and a quarter of the new range 100 ... 200 is 125.
    EXPECT_DOUBLE_EQ(f.lastSelection(selections).left(), 125);
    EXPECT_EQ(f.d()->leftPos, 100) << "the handles keep their pixels";
    mouse.release(QPoint(200, 20));
}

TEST(Slider, DoesNothingWhileTheMasterCanvasHasNoWidth)
{
    SliderFixture f(false);
    QSignalSpy selections(&f.slider, &XJQtPlotSlider::selectionChanged);
    // The start positions are read from the slider, so the test depends on their not changing and
    // not on their values.
    const int left = f.d()->leftPos;
    const int right = f.d()->rightPos;
    f.slider.onSlaveCanvasChanged(QRectF(25, -1, 50, 2), XJQtPlot::COSY_0);
    f.slider.onMasterCanvasChanged(QRectF(7, -1, 0, 2), XJQtPlot::COSY_0);
    EXPECT_EQ(f.d()->leftPos, left);
    EXPECT_EQ(f.d()->rightPos, right);
    Mouse mouse(&f.slider);
    // In this mode the release is the moment of the signal, so the count below also covers the
    // release path.
    f.slider.setUpdateWhileDragging(false);
    mouse.drag(QPoint(4, 20), QPoint(100, 20));
    EXPECT_FALSE(f.slider.leftDragging());
    EXPECT_EQ(selections.count(), 0);

    // Once the master range has a width the handles show the kept selection.
    f.slider.onMasterCanvasChanged(QRectF(0, -1, 100, 2), XJQtPlot::COSY_0);
    EXPECT_EQ(f.d()->leftPos, 100);
    EXPECT_EQ(f.d()->rightPos, 300);
    // Canvas reports place the handles silently. A plot that reports its canvas to a coupled
    // slider thus does not get the same range back as a selection.
    EXPECT_EQ(selections.count(), 0);
}

TEST(Slider, CouplesAnOverviewPlotToTheMainPlot)
{
    QWidget window;
    window.resize(600, 400);
    auto* main = new XJQtPlot(&window);
    main->setGeometry(0, 0, 600, 300);
    auto* overview = new XJQtPlot(&window);
    overview->setGeometry(0, 300, 600, 100);
    // The overview spans exactly the data.
    overview->setCanvasMarginLeft(0);
    overview->setCanvasMarginRight(0);
    auto* left = new XJQtAxis(main);
    left->setAxisLabel(QStringLiteral("Signal"));
    auto* bottom = new XJQtAxis(main);
    bottom->setPosition(Qt::BottomEdge);
    bottom->setAxisLabel(QStringLiteral("Time [s]"));
    // Both plots get the same 1001 samples, starting at 0 with a step of 0.1, so the data end at
    // 100.
    for (XJQtPlot* plot : {main, overview}) {
        auto* c = new XJQtBufferedChannel(plot);
        QVector<double> y;
        for (int i = 0; i <= 1000; ++i)
            y.append(std::sin(i * 0.02));
        c->setData(y, 0.0, 0.1);
        c->setLineColor(QColor(0, 90, 200));
    }
    auto* slider = new XJQtPlotSlider(overview);
    main->connectSlider(slider);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pixel checks below hold only once the slider covers the plot area of the overview, which
    // happens after the window is laid out.
    ASSERT_TRUE(KestrineTest::waitFor([&] { return slider->geometry() == overview->plotRect().toRect(); }));
    EXPECT_EQ(slider->parent(), overview);

    main->setCanvas(QRectF(25, -1, 50, 2));
    auto* d = XJQtPlotSliderPrivate::get(slider);
    // The 100 units of the overview fill 600 pixels, 6 per unit, so 25 and 75 are at 150 and 450.
    EXPECT_EQ(d->leftPos, 150);
    EXPECT_EQ(d->rightPos, 450);

    // Dragging the window pans the main plot.
    Mouse mouse(&window);
    const QPoint middle = slider->mapTo(&window, QPoint(300, 50));
    mouse.drag(middle, middle + QPoint(60, 0), 3);
    // The drag of 60 pixels at 6 per unit moves the window by 10 units, from 25 to 35, with its
    // width unchanged.
    EXPECT_NEAR(main->canvas().left(), 35, 1e-9);
    EXPECT_NEAR(main->canvas().width(), 50, 1e-9);
    EXPECT_EQ(main->scalingX(), XJQtPlot::Manual);
    KestrineTest::grabToFile(&window, QStringLiteral("slider_under_plot.png"));
}

TEST(Slider, RepaintsOnlyTheColumnsItsWindowCrossed)
{
    SliderFixture f(false);
    f.slider.onMasterCanvasChanged(QRectF(0, -1, 100, 2), XJQtPlot::COSY_0);
    f.slider.onSlaveCanvasChanged(QRectF(25, -1, 10, 2), XJQtPlot::COSY_0);
    // Paints still outstanding from the setup are carried out now; otherwise the recorder would
    // count them as caused by the small move.
    KestrineTest::paintPending();
    // Pictures are taken outside the recording: grab() paints too.
    const QImage before = f.slider.grab().toImage();
    QRegion painted;
    {
        KestrineTest::PaintRecorder paints(&f.slider);
        // A tenth of a pixel moves no handle: nothing to paint.
        f.slider.onSlaveCanvasChanged(QRectF(25.025, -1, 10, 2), XJQtPlot::COSY_0);
        KestrineTest::paintPending();
        EXPECT_EQ(paints.count, 0);
        // Eight pixels.
        f.slider.onSlaveCanvasChanged(QRectF(27, -1, 10, 2), XJQtPlot::COSY_0);
        KestrineTest::paintPending();
        // The region is copied out because the recorder ends with this block, before the second
        // picture is taken.
        painted = paints.region;
    }
    const QImage after = f.slider.grab().toImage();
    const QRegion changed = KestrineTest::differingPixels(before, after);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.subtracted(painted), QRegion()) << "a changed pixel was left unpainted";
    // No more than the columns from the old left handle to the new right one.
    EXPECT_LT(painted.boundingRect().width(), f.slider.width() / 4);
}
