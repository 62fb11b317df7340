// The three-panel colour plot: its form, the cursors of the current colour, the linked
// views, the panel buttons, the learnt colour objects with their hover texts, and pictures.
#include "ChromalyTestSupport.h"

#include "Chromaly/xjqtcolordreitafelplot.h"
#include "baseanimation.h"
#include "c2x2widget.h"
#include "xjqtcolordreitafelplot_p.h"
#include "xjqtdreitafelplotcursor.h"
#include "xjqtdreitafelplotsegmentchannel.h"

#include "Framlet/framlet.h"
#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"
#include "xjqtplot_p.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace chromaly_dreitafel_test {

using CS = XJQtColorWidgetBase;
using Object = DreitafelGeometry::GeometricalObject;
using Private = XJQtColorDreitafelPlotPrivate;

// Gives the tests the plot's private part, through which they read the cursors, the drawn objects
// of each view and the stored objects.
Private* pd(XJQtColorDreitafelPlot& plot)
{
    return Private::get(&plot);
}

// Reaches the hover callback that the three-panel plot registered on a view.
class PlotProbe : public XJQtPlot
{
public:
    // Calls the registered callback directly, so no mouse event, pointer position or tool tip
    // delay is involved. x and y are plot coordinates, for example C* 40 and L* 50 in the
    // upper-left view, not pixels.
    static QString hoverText(XJQtPlot* plot, double x, double y)
    {
        return static_cast<PlotProbe*>(plot)->d_ptr->m_hoverCallback(x, y);
    }
};

// Fills in only the name, the shape code and the centre. The tolerances that belong to the shape
// must be set afterwards by the caller. The codes used here are 0 for a point, 1 for a sphere, 2
// for a cylinder, 3 for a box and 4 for a segment.
Object object(const char* name, int shape, double first, double second, double third)
{
    Object o;
    o.name = QString::fromUtf8(name);
    o.toleranceShape = shape;
    o.firstColorValue = first;
    o.secondColorValue = second;
    o.thirdColorValue = third;
    return o;
}

QPointF position(const XJQtDreitafelPlotCursor* cursor)
{
    return QPointF(cursor->x, cursor->y);
}

// A tolerance is needed because some positions come from a polar conversion: 20 * cos(90°) gives
// about 1e-15 in floating point, not exactly 0.
void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// Gives each test a fresh plot that is not yet shown. Tests that depend on real widget sizes,
// painting or animation call show() themselves; the others work on the hidden widget.
class DreitafelPlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The grid registry is static and outlives a single test, so entries left by an earlier
        // one would upset the counts checked below. It has to be emptied before the plot is built,
        // because the constructor registers the plot's own grid there.
        BaseAnimation::remove2x2Widgets();
        plot = std::make_unique<XJQtColorDreitafelPlot>();
        ui = pd(*plot)->ui;
    }

    // The default size is the form's own. The ASSERT leaves only this helper when it fails, so the
    // calling test still runs on after the recorded failure. The events are processed so that
    // pending layout work is done before sizes are read.
    void show(int width = 803, int height = 655)
    {
        plot->resize(width, height);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        QCoreApplication::processEvents();
    }

    // Held by pointer so that a test can destroy the plot early with reset() and look at what its
    // destructor leaves behind.
    std::unique_ptr<XJQtColorDreitafelPlot> plot;
    // Borrowed from the plot's private part. The widgets it names are children of the plot, so it
    // must not be used after plot.reset().
    Ui::XJQtColorDreitafelPlotDlg* ui = nullptr;
};

TEST_F(DreitafelPlot, FormNamesTextsAndCells)
{
    EXPECT_EQ(plot->objectName(), "XJQtColorDreitafelPlotDlg");
    EXPECT_EQ(plot->windowTitle(), "XJQtColorDreitafelPlotDlg");
    EXPECT_EQ(plot->size(), QSize(803, 655));
    EXPECT_EQ(plot->sizeHint(), QSize(350, 350));
    EXPECT_EQ(plot->neededInputColorSpace(), CS::LAB);
    EXPECT_EQ(ui->autoScale->toolTip(), "$resetScale$");
    EXPECT_EQ(ui->pushButton_spaceHolder->text(), "PushButton");
    EXPECT_EQ(ui->xjqtPlot_lowerleft->whatsThis(), "A graphical slider widget to control a qplot widget");
    EXPECT_EQ(ui->cursorChannelLowerRight->whatsThis(), "A graph axis widget");
    EXPECT_FALSE(ui->autoScale->icon().isNull());
    for (const char* name :
         {"groupBoxUpperLeft", "groupBoxLowerLeft", "groupBoxLowerRight", "plotWidget_spaceHolder",
          "pointsChannelUppeLeft", "cursorChannelLowerLeft", "xjqtPlotChannelMinBoundingRectLowerRight",
          "xjqtAxis_upperleft_v", "pushButton_lowerright", "autoScale"})
        EXPECT_NE(plot->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_NE(qobject_cast<Framlet*>(ui->groupBoxUpperLeft), nullptr);

    // getItemPosition() answers through these variables. The lambda returns them as QPoint(column,
    // row), so x is the column: QPoint(0, 2) means column 0, row 2.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    const auto cell = [&](QWidget* w) {
        ui->gridLayout->getItemPosition(ui->gridLayout->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        return QPoint(column, row);
    };
    EXPECT_EQ(cell(ui->groupBoxUpperLeft), QPoint(0, 2));
    EXPECT_EQ(cell(ui->plotWidget_spaceHolder), QPoint(1, 2));
    EXPECT_EQ(cell(ui->groupBoxLowerLeft), QPoint(0, 3));
    EXPECT_EQ(cell(ui->groupBoxLowerRight), QPoint(1, 3));

    // The cursor channels fit with the contents; the minimum rectangle keeps -5..5 in view.
    EXPECT_TRUE(ui->cursorChannelUpperLeft->useForScaling());
    EXPECT_EQ(ui->xjqtPlotChannelMinBoundingRectLowerLeft->boundingRect(), QRectF(-5, -5, 10, 10));

    // The sizes below exist only once the layout has run, which is why the plot is shown first.
    // The texts and grid cells above do not need it.
    show();
    EXPECT_EQ(ui->pushButton_spaceHolder->width(), 0) << "registered with the grid but never seen";
    EXPECT_EQ(ui->pushButton_upperleft->size(), QSize(20, 20));
    EXPECT_TRUE(ui->pushButton_upperleft->toolTip().isEmpty());
    ui->autoScale->click();
    for (XJQtPlot* view : {ui->xjqtPlot_upperleft, ui->xjqtPlot_lowerleft, ui->xjqtPlot_lowerright}) {
        // Fitting may add room around the contents but must not cut into the minimum rectangle,
        // hence the bounds on either side instead of an exact range.
        const QRectF canvas = view->canvas(XJQtPlot::COSY_0);
        EXPECT_LE(canvas.left(), -5);
        EXPECT_GE(canvas.right(), 5);
    }
    chromalytest::saveGrab(plot.get(), QStringLiteral("dreitafel-default"));
}

TEST_F(DreitafelPlot, CursorsFollowTheColourInLabAndLch)
{
    // In L*a*b* the views show (a*, L*), (a*, b*) and (L*, b*). The colour (50, 10, -20) therefore
    // puts the cursors at (10, 50), (10, -20) and (50, -20).
    plot->setInputColorSpace(CS::LAB);
    plot->setColorValues(50, 10, -20);
    expectNear(position(pd(*plot)->upperLeftCursor), QPointF(10, 50));
    expectNear(position(pd(*plot)->lowerLeftCursor), QPointF(10, -20));
    expectNear(position(pd(*plot)->lowerRightCursor), QPointF(50, -20));
    EXPECT_EQ(ui->cursorChannelLowerLeft->customFeature(), static_cast<XJQtPlotFeature*>(pd(*plot)->lowerLeftCursor));
    EXPECT_EQ(ui->xjqtPlot_lowerleft->gridModeX(), XJQtPlot::TickGrid);

    // The change to L*C*h also rearranges the form: the lower-left view gets a polar grid without
    // bound labels, and the upper-left group moves from column 0, row 2 to column 1, row 0.
    plot->setInputColorSpace(CS::LCh);
    EXPECT_EQ(ui->xjqtPlot_lowerleft->gridModeX(), XJQtPlot::SubTickPolarGrid);
    EXPECT_EQ(ui->xjqtPlot_lowerleft->gridModeY(), XJQtPlot::SubTickPolarGrid);
    EXPECT_FALSE(ui->xjqtAxis_lowerleft_h->showBoundLabels());
    int row = -1, column = -1, rs = 0, cs = 0;
    ui->gridLayout->getItemPosition(ui->gridLayout->indexOf(ui->groupBoxUpperLeft), &row, &column, &rs, &cs);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);
    // Now the upper view shows (C*, L*), and the lower-left one the Cartesian point (C* cos h, C*
    // sin h), here (0, 20). The lower-right view has the hue on its horizontal axis and L* on the
    // vertical one, so L* changes sides compared with L*a*b*.
    plot->setColorValues(50, 20, 90);
    expectNear(position(pd(*plot)->upperLeftCursor), QPointF(20, 50));
    expectNear(position(pd(*plot)->lowerLeftCursor), QPointF(0, 20), 1e-9);
    expectNear(position(pd(*plot)->lowerRightCursor), QPointF(90, 50));

    // Radius: whole pixels for the cursors, the set value for the base.
    plot->setCursorRadius(7.9);
    // The fraction is cut off, not rounded: 7.9 becomes 7 pixels, while the getter still returns
    // 7.9.
    EXPECT_EQ(pd(*plot)->upperLeftCursor->pixelRadius, 7.0);
    EXPECT_EQ(plot->getCursorRadius(), 7.9);
    plot->hideCursor();
    EXPECT_FALSE(pd(*plot)->lowerRightCursor->visible);
    plot->showCursor();
    EXPECT_TRUE(pd(*plot)->lowerRightCursor->visible);
}

TEST_F(DreitafelPlot, CursorKeepsItsPixelSizeWhenZooming)
{
    show();
    plot->setInputColorSpace(CS::LAB);
    plot->setCursorRadius(10);
    plot->setColorValues(50, 0, 0);
    XJQtPlot* view = ui->xjqtPlot_lowerleft;
    const double pixels = view->width();
    // Half as many units as pixels across the view make 0.5 units per pixel, so a radius of 10
    // pixels is 5 units wide. The second canvas halves this to 0.25 units per pixel and 2.5 units.
    view->setCanvas(QRectF(-pixels / 4, -50, pixels / 2, 100), XJQtPlot::COSY_0);
    // repaint() paints at once on a visible widget, whereas update() would only queue it, so the
    // radius can be read on the next line.
    view->repaint();
    EXPECT_NEAR(pd(*plot)->lowerLeftCursor->radiusX, 5.0, 1e-9);
    view->setCanvas(QRectF(-pixels / 8, -50, pixels / 4, 100), XJQtPlot::COSY_0);
    view->repaint();
    EXPECT_NEAR(pd(*plot)->lowerLeftCursor->radiusX, 2.5, 1e-9);
    // The vertical radius has its own scale, 100 units over the view's height, so the cursor is an
    // ellipse in plot units while it stays round on the screen.
    EXPECT_NEAR(pd(*plot)->lowerLeftCursor->radiusY, 100.0 / view->height() * 10, 1e-9);
}

TEST_F(DreitafelPlot, ViewsFollowEachOtherOnlyInFlatSpaces)
{
    show();
    XJQtPlot* upper = ui->xjqtPlot_upperleft;
    XJQtPlot* lowerLeft = ui->xjqtPlot_lowerleft;
    XJQtPlot* lowerRight = ui->xjqtPlot_lowerright;
    const QRectF upperBefore = upper->canvas();
    const QRectF rightBefore = lowerRight->canvas();
    lowerLeft->setCanvas(QRectF(-30, -40, 60, 80));
    EXPECT_EQ(upper->canvas(), upperBefore) << "no view follows before a colour space is set";
    EXPECT_EQ(lowerRight->canvas(), rightBefore);

    plot->setInputColorSpace(CS::LAB);
    // QRectF takes a width and a height, so this is a* from -20 to 30 and b* from -35 to 35. The
    // upper view shares the a* range as its horizontal axis, and the lower-right view shares the
    // b* range as its vertical one.
    lowerLeft->setCanvas(QRectF(-20, -35, 50, 70));
    EXPECT_DOUBLE_EQ(upper->canvas().left(), -20);
    EXPECT_DOUBLE_EQ(upper->canvas().right(), 30);
    EXPECT_DOUBLE_EQ(lowerRight->canvas().top(), -35);
    EXPECT_DOUBLE_EQ(lowerRight->canvas().bottom(), 35);
    // A view that follows is switched to manual scaling; with automatic scaling it would fit its
    // own contents again and lose the copied range.
    EXPECT_EQ(upper->scalingX(), XJQtPlot::Manual);

    // The lower-right view's L* axis is the upper view's vertical one.
    lowerRight->setCanvas(QRectF(10, -35, 80, 70));
    // The horizontal range 10 to 90 of the lower-right view arrives as top and bottom here,
    // because L* is vertical in the upper view.
    EXPECT_DOUBLE_EQ(upper->canvas().top(), 10);
    EXPECT_DOUBLE_EQ(upper->canvas().bottom(), 90);

    // While the views fit their contents automatically nothing is copied.
    ui->autoScale->click();
    const QRectF fitted = upper->canvas();
    EXPECT_NE(fitted.left(), -20);

    // In L*C*h the lower-left view is a polar plane and the upper one has C* on its horizontal
    // axis. The ranges do not mean the same quantity, so nothing may be copied.
    plot->setInputColorSpace(CS::LCh);
    const QRectF upperLch = upper->canvas();
    lowerLeft->setCanvas(QRectF(-70, -70, 140, 140));
    EXPECT_EQ(upper->canvas(), upperLch);
}

TEST_F(DreitafelPlot, PanelButtonsMaximiseAndCarryTheToolTips)
{
    show();
    // The second text is shown while the panels are in their normal layout, the first while one of
    // them is maximised. The three buttons change together, whichever was clicked.
    plot->setToolTipsMaximizeMinimize("A", "B");
    for (QPushButton* b : {ui->pushButton_upperleft, ui->pushButton_lowerleft, ui->pushButton_lowerright})
        EXPECT_EQ(b->toolTip(), "B");

    plot->setInputColorSpace(CS::LAB);
    plot->setColorValues(50, 10, -20);
    ui->pushButton_lowerleft->click();
    for (QPushButton* b : {ui->pushButton_upperleft, ui->pushButton_lowerleft, ui->pushButton_lowerright})
        EXPECT_EQ(b->toolTip(), "A");
    EXPECT_EQ(ui->parentLayout->horizontalSpacing(), 0);
    // The panels shrink over several event loop passes, so the end state is awaited. The neighbour
    // in the same row loses its width, and the panel above loses its height.
    ASSERT_TRUE(chromalytest::waitFor(
        [&] { return ui->groupBoxLowerRight->width() == 0 && ui->groupBoxUpperLeft->height() == 0; }));
    chromalytest::spin(100);
    EXPECT_GT(ui->groupBoxLowerLeft->width(), 700);
    chromalytest::saveGrab(plot.get(), QStringLiteral("dreitafel-lower-left-maximised"));

    ui->pushButton_lowerleft->click();
    EXPECT_EQ(ui->pushButton_upperleft->toolTip(), "B");
    // The width limit set for the hidden neighbour has to be lifted again, or the panel could not
    // grow with the window afterwards.
    ASSERT_TRUE(chromalytest::waitFor([&] { return ui->groupBoxLowerRight->maximumWidth() == QWIDGETSIZE_MAX; }));
    ASSERT_TRUE(chromalytest::waitFor([&] { return ui->groupBoxUpperLeft->height() > 100; }));
}

TEST_F(DreitafelPlot, OnlyItsOwnGridGoesAway)
{
    QWidget other;
    auto* grid = new QGridLayout(&other);
    auto* top = new QWidget;
    auto* bottom = new QWidget;
    auto* button = new QPushButton(top);
    grid->addWidget(top, 0, 0);
    grid->addWidget(bottom, 1, 0);
    other.resize(200, 300);
    other.show();
    // Waits until the layout has given the lower widget a real height, so that the later height of
    // 0 proves that the button collapsed it.
    ASSERT_TRUE(chromalytest::waitFor([&] { return bottom->height() > 50; }));
    BaseAnimation::add1x1ContainerWidget(top, bottom, button, nullptr, &other, "", "", "max", "normal", 0);
    // One entry is the plot's own, made by its constructor, and the other is the one just added.
    ASSERT_EQ(BaseAnimation::c2x2_widgets().size(), 2);

    plot->setInputColorSpace(CS::LCh);
    EXPECT_EQ(BaseAnimation::c2x2_widgets().size(), 2) << "the plot's grid is replaced, the other kept";
    plot.reset();
    // The destructor takes out its own entry and no more. The click that follows shows that the
    // remaining grid still reacts.
    EXPECT_EQ(BaseAnimation::c2x2_widgets().size(), 1);
    button->click();
    EXPECT_EQ(button->toolTip(), "max");
    ASSERT_TRUE(chromalytest::waitFor([&] { return bottom->height() == 0; }));
    // The registry would otherwise keep an entry for widgets that are destroyed when this test
    // ends.
    BaseAnimation::remove2x2Widgets();
}

// ---- learnt colour objects

std::vector<QRectF> rectangles(const XJQtPlotChannel* channel)
{
    // Copied to a std::vector so that its size has the same type as that of the expected spans.
    const QVector<QRectF> r = channel->rectangles();
    return std::vector<QRectF>(r.begin(), r.end());
}

TEST_F(DreitafelPlot, SegmentsWrapAroundTheHueAxis)
{
    // h and dh are the hue centre and the half angle in degrees. spans lists the expected
    // rectangles from left to right edge, in the order in which the channel holds them.
    struct Row
    {
        const char* name;
        double h, dh;
        std::vector<std::pair<double, double>> spans;
    };
    // The range h - dh to h + dh is cut to 0..360, and what sticks out is added as a further
    // rectangle shifted by 360. For h 10, dh 20 the range is -10..30, giving 0..30 and 350..360.
    // For h 180, dh 200 it is -20..380, which sticks out on both sides: 0..360, then 340..360 on
    // the left and 0..20 on the right.
    const Row rows[] = {
        {"h 10, dh 20", 10, 20, {{0, 30}, {350, 360}}},
        {"h 350, dh 20", 350, 20, {{330, 360}, {0, 10}}},
        {"dh 180", 100, 180, {{0, 280}, {280, 360}}},
        {"dh 200", 180, 200, {{0, 360}, {340, 360}, {0, 20}}},
        {"inside", 120, 15, {{105, 135}}},
    };
    plot->setInputColorSpace(CS::LCh);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Object o = object("segment", 4, 60, 30, row.h);
        o.segmentLimitHalfHeight = 5;
        o.segmentLimitHalfDistance = 10;
        o.segmentLimitHalfAngle = row.dh;
        plot->setGeometricalObjects({o}, CS::LCh, false);
        // Each call replaces the objects of the previous row, so there is one object and not a
        // growing list.
        ASSERT_EQ(pd(*plot)->lowerRightObjects.size(), 1);
        const auto r = rectangles(pd(*plot)->lowerRightObjects[0].channel);
        ASSERT_EQ(r.size(), row.spans.size());
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_DOUBLE_EQ(r[i].left(), row.spans[i].first) << i;
            EXPECT_DOUBLE_EQ(r[i].right(), row.spans[i].second) << i;
            // L* 60 with a half height of 5 gives 55 to 65, the same for every rectangle of a
            // segment that was split.
            EXPECT_DOUBLE_EQ(r[i].top(), 55);
            EXPECT_DOUBLE_EQ(r[i].bottom(), 65);
        }
    }
}

TEST_F(DreitafelPlot, ShapesGiveTheirBodiesInEachView)
{
    Object sphere = object("sphere", 1, 50, 10, -20);
    sphere.sphereLimitRadius = 4;
    Object cylinder = object("cylinder", 2, 50, 10, -20);
    cylinder.cylinderLimitHalfHeight = 6;
    cylinder.cylinderLimitRadius = 3;
    Object box = object("box", 3, 50, 10, -20);
    box.boxLimitHalfEdge1 = 1;
    box.boxLimitHalfEdge2 = 2;
    box.boxLimitHalfEdge3 = 3;
    // The segment's centre is read as L*, C* and h even though the list is passed as L*a*b*:
    // chroma 5 and hue 30, as the checks on its sector show.
    Object segment = object("narrow segment", 4, 40, 5, 30);
    segment.segmentLimitHalfHeight = 2;
    segment.segmentLimitHalfDistance = 10;
    segment.segmentLimitHalfAngle = 15;
    const Object unknown = object("unknown", 5, 1, 2, 3);
    const Object negative = object("negative", -1, 1, 2, 3);
    const Object point = object("point", 0, 50, 10, -20);

    plot->setInputColorSpace(CS::LAB);
    plot->setGeometricalObjects({sphere, unknown, cylinder, box, negative, segment, point}, CS::LAB, false);
    const Private* d = pd(*plot);
    // The skipped objects leave no gaps, so the indices below are 0 sphere, 1 cylinder, 2 box, 3
    // segment and 4 point.
    ASSERT_EQ(d->upperLeftObjects.size(), 5) << "shape codes 5 and -1 draw nothing";
    ASSERT_EQ(d->lowerLeftObjects.size(), 5);
    ASSERT_EQ(d->lowerRightObjects.size(), 5);
    EXPECT_EQ(d->lowerLeftObjects[4].object.name, "point");

    // Sphere: a circle in each view around the centre's pair of coordinates.
    EXPECT_EQ(d->upperLeftObjects[0].channel->circles(), QVector<QRectF>{QRectF(6, 46, 8, 8)});
    // The centre is (L* 50, b* -20) and the radius 4, so the circle's square starts at (46, -24)
    // and is 8 wide.
    EXPECT_EQ(d->lowerRightObjects[0].channel->circles(), QVector<QRectF>{QRectF(46, -24, 8, 8)});
    // Cylinder: its axis along the first coordinate.
    EXPECT_EQ(d->upperLeftObjects[1].channel->rectangles(), QVector<QRectF>{QRectF(7, 44, 6, 12)});
    // Seen along its axis the cylinder is a circle of radius 3 around (10, -20). In the other two
    // views it is a rectangle, 6 across and 12 along L*.
    EXPECT_EQ(d->lowerLeftObjects[1].channel->circles(), QVector<QRectF>{QRectF(7, -23, 6, 6)});
    EXPECT_EQ(d->lowerRightObjects[1].channel->rectangles(), QVector<QRectF>{QRectF(44, -23, 12, 6)});
    // Box: half edges along the first, second and third coordinate.
    EXPECT_EQ(d->upperLeftObjects[2].channel->rectangles(), QVector<QRectF>{QRectF(8, 49, 4, 2)});
    // Half edge 2 around a* 10 gives 8 to 12, and half edge 3 around b* -20 gives -23 to -17.
    EXPECT_EQ(d->lowerLeftObjects[2].channel->rectangles(), QVector<QRectF>{QRectF(8, -23, 4, 6)});
    EXPECT_EQ(d->lowerRightObjects[2].channel->rectangles(), QVector<QRectF>{QRectF(49, -23, 2, 6)});
    // Segment with C 5 and dC 10: chroma from 0, and a sector that reaches the centre.
    EXPECT_EQ(d->upperLeftObjects[3].channel->rectangles(), QVector<QRectF>{QRectF(0, 38, 15, 4)});
    const auto* sector =
        static_cast<const XJQtDreitafelPlotSegmentChannel*>(d->lowerLeftObjects[3].channel->customFeature());
    ASSERT_NE(sector, nullptr);
    // The sector has the channel as its QObject parent, so it is deleted together with the
    // channel.
    EXPECT_EQ(static_cast<const QObject*>(sector)->parent(), d->lowerLeftObjects[3].channel);
    EXPECT_TRUE(sector->sectorPath.contains(QPointF(0.0, 0.0)) || sector->sectorBounds.contains(QPointF(0, 0)));
    // The sector runs from hue 15 to 45 with an outer radius of 5 + 10 = 15. Its rightmost point
    // lies on the edge nearest the a* axis, at 15 * cos(15°), about 14.49.
    EXPECT_NEAR(sector->sectorBounds.right(), 15.0 * std::cos(M_PI / 12), 0.01) << "outer radius C + dC at hue 15";
    EXPECT_NEAR(sector->labCentre[1], 5 * std::cos(M_PI / 6), 1e-9);
    EXPECT_TRUE(d->lowerLeftObjects[3].channel->boundingRect().contains(sector->sectorBounds));
    // No tolerance: points only, drawn larger.
    EXPECT_EQ(d->lowerRightObjects[4].channel->points(), QVector<QPointF>{QPointF(50, -20)});
    EXPECT_EQ(d->lowerRightObjects[4].channel->pointSize(), 7);
    EXPECT_EQ(d->lowerRightObjects[0].channel->pointSize(), 5);

    // Without colours of their own the objects take the widget's colour of the moment.
    EXPECT_EQ(d->upperLeftObjects[0].channel->fillColor(), QColor(0, 0, 0, 175));
    // Pure red in RGB makes the expected line colour obvious. The list must be set again, since
    // these objects take the colour at the moment they are drawn.
    plot->setInputColorSpace(CS::RGB);
    plot->setColorValues(255, 0, 0);
    plot->setGeometricalObjects({sphere, unknown, cylinder, box, negative, segment, point}, CS::LAB, false);
    EXPECT_EQ(d->upperLeftObjects[0].channel->lineColor(), QColor(255, 0, 0));

    // In their own colours, with the cursor in front of them.
    for (Object* o : {&sphere, &cylinder, &box, &segment}) {
        o->useOwnColor = true;
        o->firstColorValue = 55;
        // The third value is b* for the solids but a hue for the segment, so the segment keeps 30.
        // These changes reach the plot only with the next setGeometricalObjects() call, which
        // works on copies.
        o->thirdColorValue = o == &segment ? 30 : 25;
    }
    sphere.secondColorValue = -30;
    cylinder.secondColorValue = 40;
    box.secondColorValue = 10;
    plot->setInputColorSpace(CS::LAB);
    Object dot = object("point", 0, 40, 20, 5);
    dot.useOwnColor = true;
    plot->setGeometricalObjects({dot, sphere, cylinder, box, segment}, CS::LAB, true);
    plot->setPlotUpperLeftLabels("Projektion a* L*", "a*", "L*");
    plot->setPlotLowerLeftLabels("Projektion a* b*", "a*", "b*");
    plot->setPlotLowerRightLabels("Projektion L* b*", "L*", "b*");
    plot->setCursorRadius(16);
    plot->showCursor();
    plot->setColorValues(50, 5, 12);
    show();
    ui->autoScale->click();
    const QImage picture = chromalytest::saveGrab(plot.get(), QStringLiteral("dreitafel-lab-every-shape"));
    // The cursor's grey ring is drawn in every view, in front of the objects.
    for (QWidget* view : {ui->xjqtPlot_upperleft, ui->xjqtPlot_lowerleft, ui->xjqtPlot_lowerright}) {
        // The view's area is mapped into the plot's coordinates, because the picture shows the
        // whole plot. QRect::bottom() and right() name the last pixel inside, hence the <= in the
        // loops.
        const QRect area(view->mapTo(plot.get(), QPoint(0, 0)), view->size());
        int grey = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                grey += picture.pixelColor(x, y) == QColor(Qt::gray);
        // Only exact matches are counted, so pixels blended at the ring's edges do not add to the
        // sum; the limit is therefore a low one.
        EXPECT_GT(grey, 40) << view->objectName().toStdString();
    }
    EXPECT_EQ(ui->groupBoxLowerLeft->title(), "Projektion a* b*");
}

TEST_F(DreitafelPlot, HoverNamesTheObjectsUnderThePointer)
{
    show();
    plot->setInputColorSpace(CS::LCh);
    Object red = object("Red", 1, 50, 40, 30);
    red.sphereLimitRadius = 5;
    Object orange = object("Orange", 1, 52, 41, 31);
    orange.sphereLimitRadius = 5;
    plot->setGeometricalObjects({red}, CS::LCh, true);
    // The a* and b* values are derived from C* 40 and h 30: 40 * cos(30°) = 34.64 and 40 *
    // sin(30°) = 20.00.
    const QString redText = QString::fromUtf8("Red\nL*: 50.00\na*: 34.64\nb*: 20.00\nC*: 40.00\nh\xc2\xb0: 30.00");
    EXPECT_EQ(PlotProbe::hoverText(ui->xjqtPlot_upperleft, 40, 50), redText);
    EXPECT_EQ(PlotProbe::hoverText(ui->xjqtPlot_lowerright, 50, 30), redText);
    EXPECT_TRUE(PlotProbe::hoverText(ui->xjqtPlot_upperleft, -40, 50).isEmpty());

    // Two objects under the pointer: two blocks in their order. Colours come from the centres.
    plot->setGeometricalObjects({red, orange}, CS::LCh, true);
    // The point (41, 51) is about 1.4 away from Red's centre (40, 50) and 1 from Orange's (41,
    // 52), so it lies inside both radii of 5.
    const QString both = PlotProbe::hoverText(ui->xjqtPlot_upperleft, 41, 51);
    EXPECT_TRUE(both.startsWith(redText + "\nOrange\n")) << both.toStdString();
    const Object& stored = pd(*plot)->geometricalObjects[0];
    EXPECT_GT(stored.red, stored.blue) << "the red object is reddish";
    EXPECT_NEAR(stored.convertedSecondColorValue, 34.641, 1e-3);

    // Rounded to one decimal for drawing and hover, kept in full.
    plot->setInputColorSpace(CS::LAB);
    Object precise = object("precise", 1, 12.34, 5.56, 6.66);
    precise.sphereLimitRadius = 2;
    plot->setGeometricalObjects({precise}, CS::LAB, false);
    // Changing the precision redraws the stored objects without a new setGeometricalObjects()
    // call. Drawing from the unrounded values matters: had the rounded ones been stored, a later
    // higher precision could not bring the digits back.
    plot->setPosPrecision(1);
    EXPECT_EQ(pd(*plot)->lowerRightObjects[0].channel->points(), QVector<QPointF>{QPointF(12.3, 6.7)});
    // The values are rounded first and then printed with two decimals, so 12.34 appears as 12.30.
    // For objects given in L*a*b* there are no C* and h lines.
    EXPECT_EQ(PlotProbe::hoverText(ui->xjqtPlot_lowerright, 12.3, 6.7), "precise\nL*: 12.30\na*: 5.60\nb*: 6.70");
    EXPECT_EQ(pd(*plot)->geometricalObjects[0].firstColorValue, 12.34);
    EXPECT_EQ(plot->getPosPrecision(), 1);
}

TEST_F(DreitafelPlot, StoredObjectsAreRedrawnForTheirOwnSpaceOnly)
{
    Object segment = object("segment", 4, 60, 30, 200);
    segment.segmentLimitHalfHeight = 5;
    segment.segmentLimitHalfDistance = 8;
    segment.segmentLimitHalfAngle = 25;
    segment.useOwnColor = true;
    // Fractions are chosen on purpose: with false as the last argument the given colour is kept,
    // and its parts are cut to whole numbers, 10.9 to 10 and 250.5 to 250.
    segment.red = 10.9;
    segment.green = 120;
    segment.blue = 250.5;

    // The colour page's order: the space, then the objects, then the precision.
    plot->setInputColorSpace(CS::LCh);
    plot->setGeometricalObjects({segment}, CS::LCh, false);
    plot->setPosPrecision(2);
    ASSERT_EQ(pd(*plot)->lowerLeftObjects.size(), 1) << "the objects stay drawn";
    EXPECT_EQ(pd(*plot)->lowerLeftObjects[0].channel->lineColor(), QColor(10, 120, 250));

    // Another space removes them from the views but keeps them; back in L*C*h they return.
    plot->setInputColorSpace(CS::LAB);
    EXPECT_TRUE(pd(*plot)->lowerLeftObjects.isEmpty());
    EXPECT_EQ(pd(*plot)->geometricalObjects.size(), 1);
    // No objects are passed here; the ones that return come from the stored list, which was given
    // in L*C*h.
    plot->setInputColorSpace(CS::LCh);
    EXPECT_EQ(pd(*plot)->lowerLeftObjects.size(), 1);
    plot->setColorValues(60, 30, 200);
    plot->setCursorRadius(14);
    plot->showCursor();
    show();
    ui->autoScale->click();
    chromalytest::saveGrab(plot.get(), QStringLiteral("dreitafel-lch-segment"));

    // Without stored objects a new precision draws nothing.
    XJQtColorDreitafelPlot empty;
    empty.setPosPrecision(4);
    EXPECT_TRUE(pd(empty)->upperLeftObjects.isEmpty());
}

TEST_F(DreitafelPlot, VisibilityStaysAsTheCallerHadIt)
{
    // Never shown: drawing objects must not pop the plot up as a window.
    plot->setGeometricalObjects({object("a", 0, 1, 2, 3)}, CS::LAB, false);
    // isHidden() stays true until show() is called on the widget itself, so this catches a show()
    // made while drawing.
    EXPECT_TRUE(plot->isHidden());

    show();
    plot->hide();
    plot->setGeometricalObjects({object("b", 0, 1, 2, 3)}, CS::LAB, false);
    EXPECT_TRUE(plot->isHidden());
    plot->show();
    EXPECT_TRUE(plot->isVisible());
    plot->setGeometricalObjects({object("c", 0, 1, 2, 3)}, CS::LAB, false);
    EXPECT_TRUE(plot->isVisible());
    // Qt does not show a child that is added to an already visible parent, so the new channels
    // need a show of their own.
    EXPECT_TRUE(pd(*plot)->lowerLeftObjects[0].channel->isVisible()) << "the new channels are shown with it";
}

} // namespace chromaly_dreitafel_test
