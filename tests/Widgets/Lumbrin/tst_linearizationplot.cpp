// Linearization plot: state, change rule, painted geometry and the out-of-range report.
#include "Lumbrin/xjqtlinearizationplot.h"
#include "paintrecorder.h"
#include "propertycheck.h"
#include "testsupport.h"

#include <QFontMetrics>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lumbrintest::PaintOp;

namespace {

// NaN is unequal to everything, itself included, so results are checked with std::isnan and not by
// comparison with this constant.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The limit itself still counts as near. A NaN on either side gives false, so a broken coordinate
// cannot match by accident.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::fabs(a - b) <= tolerance;
}

// Picks out one kind of line by its pen width: 0.2 for the grid, 0.9 for the guides of the current
// point, 3 for the linearization line. Lines with no pen are skipped because they leave no mark.
// The paint order is kept, which the grid check relies on when it compares by index.
std::vector<PaintOp> linesOfWidth(const std::vector<PaintOp>& ops, double width)
{
    std::vector<PaintOp> out;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Line))
        if (op.pen.style() != Qt::NoPen && near(op.pen.widthF(), width))
            out.push_back(op);
    return out;
}

// Accepts a line drawn in either direction, so (274, 320) to (274, 259.2) also matches when
// painted from top to bottom. The tolerance applies to each coordinate separately, not to the
// distance between the ends.
bool hasLine(const std::vector<PaintOp>& ops, QLineF expected, double tolerance = 1e-6)
{
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Line)) {
        const QLineF& l = op.line;
        if ((near(l.x1(), expected.x1(), tolerance) && near(l.y1(), expected.y1(), tolerance)
             && near(l.x2(), expected.x2(), tolerance) && near(l.y2(), expected.y2(), tolerance))
            || (near(l.x1(), expected.x2(), tolerance) && near(l.y1(), expected.y2(), tolerance)
                && near(l.x2(), expected.x1(), tolerance) && near(l.y2(), expected.y1(), tolerance)))
            return true;
    }
    return false;
}

} // namespace

// Pins the public face of the widget: first the value behind each getter, then the names the
// meta-object reports. The later geometry tests compute their pixel positions from these defaults,
// so a changed default breaks them too.
TEST(XJQtLinearizationPlot, DefaultsThroughGettersAndProperties)
{
    XJQtLinearizationPlot plot;
    EXPECT_EQ(plot.getTickCount(), 5);
    EXPECT_EQ(plot.getMinXAxis(), -100);
    EXPECT_EQ(plot.getMaxXAxis(), 100);
    EXPECT_EQ(plot.getMinYAxis(), 2);
    EXPECT_EQ(plot.getMaxYAxis(), 10);
    EXPECT_EQ(plot.getUnitXAxis(), "mm");
    EXPECT_EQ(plot.getUnitYAxis(), "V");
    EXPECT_EQ(plot.getBackgroundAvailableColor(), QColor(212, 212, 212, 255));
    EXPECT_EQ(plot.getBackgroundBetweenColor(), QColor(212, 236, 212, 255));
    EXPECT_EQ(plot.getBackgroundColorInOutColor(), QColor(212, 236, 212, 125));
    EXPECT_EQ(plot.getBackgroundOutSideColor(), QColor(252, 228, 228, 255));
    EXPECT_EQ(plot.getLineColor(), QColor(118, 121, 116));
    EXPECT_EQ(plot.getDotLineColor(), QColor(118, 121, 116));
    // Alpha 0 makes the valid range invisible by default; a picture shows it only after a colour
    // with some opacity is set.
    EXPECT_EQ(plot.getValidRangeColor(), QColor(0, 170, 0, 0));
    EXPECT_EQ(plot.getInvalidRangeColor(), QColor(255, 169, 169, 100));
    EXPECT_EQ(plot.getX1Label(), "-100%");
    EXPECT_EQ(plot.getX2Label(), "100%");
    // Fractions of the plot box. With a plot 304 px high starting at y 16, they leave 30.4 px free
    // above and below the value band, which then runs from 46.4 to 289.6.
    EXPECT_EQ(plot.getMinYRelativePosition(), 0.1);
    EXPECT_EQ(plot.getMaxYRelativePosition(), 0.9);
    // On a plot 400 px wide starting at x 50, the fractions 0.2 and 0.8 put the X axis ends at 130
    // and 370.
    EXPECT_EQ(plot.getX1RelativePosition(), 0.2);
    EXPECT_EQ(plot.getX2RelativePosition(), 0.8);
    EXPECT_EQ(plot.getX3RelativePosition(), 0.5);
    EXPECT_EQ(plot.getTextMarginFromPlot(), 0.02);
    EXPECT_EQ(plot.getCurrentX(), 60);
    EXPECT_EQ(plot.getCurrentY(), 5);
    EXPECT_EQ(plot.getFontType(), XJQtLinearizationPlot::WIDGET);
    EXPECT_EQ(plot.getValidRangeStart(), 0.4);
    EXPECT_EQ(plot.getValidRangeEnd(), 0.6);
    EXPECT_EQ(plot.getX3Label(), "X0");
    EXPECT_TRUE(plot.getX3Value().isEmpty());
    EXPECT_EQ(plot.getX3TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(plot.getCurrentValueColor(), QColor(129, 129, 129));
    EXPECT_EQ(plot.getCurrentValueDotlineColor(), QColor(129, 129, 129));
    EXPECT_EQ(plot.getCurrentValueMarkerColor(), QColor(93, 93, 93));
    EXPECT_EQ(plot.getCurrentMarkerWidth(), 2);
    EXPECT_EQ(plot.getCurrentValueDecimalCount(), 2);
    EXPECT_EQ(plot.getCalibrationLineWidth(), 1);
    EXPECT_EQ(plot.getCalibrationLineColor(), QColor(0, 0, 255));
    EXPECT_FALSE(plot.getShowXLabels());
    EXPECT_TRUE(plot.getShowMinMaxYLabels());
    EXPECT_EQ(plot.getCalibrationX1Value(), 20);
    EXPECT_EQ(plot.getCalibrationX2Value(), 80);
    EXPECT_EQ(plot.getCalibrationY1Value(), 3);
    EXPECT_EQ(plot.getCalibrationY2Value(), 5);
    EXPECT_EQ(plot.getCalibrationX1Label(), "X1");
    EXPECT_EQ(plot.getCalibrationX2Label(), "X2");
    EXPECT_EQ(plot.getLinearizationLineWidth(), 3);
    EXPECT_EQ(plot.getCurrentPercentage(), 0);

    // The comparison covers names, count and order. Tick count, X axis ends, relative positions
    // and the show switches have setters but are no properties, so tests that need them call the
    // setters directly.
    const QStringList expected = {"minYAxis",
                                  "maxYAxis",
                                  "currentX",
                                  "currentY",
                                  "unitXAxis",
                                  "unitYAxis",
                                  "x1Label",
                                  "x2Label",
                                  "x3Label",
                                  "x3Value",
                                  "backgroundColorOutOfRange",
                                  "backgroundColorInOutRange",
                                  "backgroundColorInRange",
                                  "backgroundColorAvailable",
                                  "lineColor",
                                  "colorValidRange",
                                  "colorInvalidRange",
                                  "dotlineColor",
                                  "x3TextColor",
                                  "currentValueColor",
                                  "currentValueMarkerColor",
                                  "currentValueDotlineColor",
                                  "validRangeStart",
                                  "validRangeEnd",
                                  "currentMarkerWidth",
                                  "currentValueDecimalCount",
                                  "textMarginFromPlot",
                                  "calibrationLineWidth",
                                  "linearizationLineWidth",
                                  "calibrationX1Value",
                                  "calibrationX2Value",
                                  "calibrationY1Value",
                                  "calibrationY2Value",
                                  "calibrationLineColor",
                                  "calibrationX1Label",
                                  "calibrationX2Label",
                                  "fontType"};
    EXPECT_EQ(lumbrintest::ownProperties(plot), expected);

    // Full signatures in order. Some signals are named differently from their property, for
    // example backgroundColorOutsideChanged beside backgroundColorOutOfRange, and string-based
    // connections depend on the exact spelling.
    const QStringList signalList = {"tickCountChanged(int)",
                                    "minXAxisChanged(double)",
                                    "maxXAxisChanged(double)",
                                    "minYAxisChanged(double)",
                                    "maxYAxisChanged(double)",
                                    "unitXAxisChanged(QString)",
                                    "unitYAxisChanged(QString)",
                                    "backgroundColorOutsideChanged(QColor)",
                                    "backgroundColorBetweenChanged(QColor)",
                                    "backgroundAvailableColorChanged(QColor)",
                                    "backgroundColorInOutChanged(QColor)",
                                    "lineColorChanged(QColor)",
                                    "dotlineColorChanged(QColor)",
                                    "colorInvalidRangeChanged(QColor)",
                                    "colorValidRangeChanged(QColor)",
                                    "colorX3TextChanged(QColor)",
                                    "yMinRelativePositionChanged(double)",
                                    "yMaxRelativePositionChanged(double)",
                                    "x1RelativePositionChanged(double)",
                                    "x2RelativePositionChanged(double)",
                                    "x3RelativePositionChanged(double)",
                                    "x1LabelChanged(QString)",
                                    "x2LabelChanged(QString)",
                                    "x3LabelChanged(QString)",
                                    "x3ValueChanged(QString)",
                                    "textMarginFromPlotChanged(double)",
                                    "currentXChanged(double)",
                                    "currentYChanged(double)",
                                    "validRangeEndChanged(double)",
                                    "validRangeStartChanged(double)",
                                    "referenceRegionOutOfRange(bool)"};
    EXPECT_EQ(lumbrintest::ownMethods(plot, QMetaMethod::Signal), signalList);
    const QStringList slotNames = {"setTickCount",
                                   "setMinXAxis",
                                   "setMaxXAxis",
                                   "setMinYAxis",
                                   "setMaxYAxis",
                                   "setUnitXAxis",
                                   "setUnitYAxis",
                                   "setBackgroundColorOutside",
                                   "setBackgroundColorBetween",
                                   "setBackgroundAvailableColor",
                                   "setBackgroundColorInOutColor",
                                   "setValidRangeColor",
                                   "setInvalidRangeColor",
                                   "setLineColor",
                                   "setDotLineColor",
                                   "setX3TextColor",
                                   "setCurrentValueColor",
                                   "setCurrentValueMarkerColor",
                                   "setCurrentValueDotlineColor",
                                   "setMinYRelativePosition",
                                   "setMaxYRelativePosition",
                                   "setX1RelativePosition",
                                   "setX2RelativePosition",
                                   "setX3RelativePosition",
                                   "setX1Label",
                                   "setX2Label",
                                   "setX3Label",
                                   "setX3Value",
                                   "setCalibrationX1Label",
                                   "setCalibrationX2Label",
                                   "setTextMarginFromPlot",
                                   "setCurrentX",
                                   "setCurrentY",
                                   "setValidRangeStart",
                                   "setValidRangeEnd",
                                   "setCurrentMarkerWidth",
                                   "setCurrentValueDecimalCount",
                                   "setCalibrationLineWidth",
                                   "setCalibrationX1Value",
                                   "setCalibrationX2Value",
                                   "setCalibrationY1Value",
                                   "setCalibrationY2Value",
                                   "setCalibrationLineColor",
                                   "setLinearizationLineWidth",
                                   "setShowXLabels",
                                   "setShowMinMaxYLabels",
                                   "setShowCurrentCalibrationValue",
                                   "setCurrentCalibrationUnit",
                                   "setShowCurrentValue",
                                   "setCurrentValueUnit",
                                   "setCurrentPercentage"};
    // Cuts each signature at its parenthesis, so setTickCount(int) becomes setTickCount. Only
    // names and order are pinned here; an added overload would still show up as a repeated name.
    QStringList slotsSeen;
    for (const QString& s : lumbrintest::ownMethods(plot, QMetaMethod::Slot))
        slotsSeen << s.left(s.indexOf('('));
    EXPECT_EQ(slotsSeen, slotNames);
    const QMetaObject* mo = plot.metaObject();
    // Also fails when the property is missing: the index is then -1, and the invalid property
    // returned for it is no enum.
    EXPECT_TRUE(mo->property(mo->indexOfProperty("fontType")).isEnumType());
}

// Every property: a new value signals once (where it has a signal) and repaints;
// the same value again does nothing.
TEST(XJQtLinearizationPlot, EveryPropertyFollowsTheChangeRule)
{
    XJQtLinearizationPlot plot;
    lumbrintest::checkChangeRule(plot);
}

// The change rule compares the new value with the stored one. NaN never equals itself, so setting
// it twice signals twice, while a repeated ordinary value stays silent.
TEST(XJQtLinearizationPlot, NaNAlwaysCountsAsAChangeAndNothingIsClamped)
{
    XJQtLinearizationPlot plot;
    QSignalSpy spy(&plot, &XJQtLinearizationPlot::currentXChanged);
    plot.setCurrentX(kNaN);
    plot.setCurrentX(kNaN);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(std::isnan(plot.getCurrentX()));

    QSignalSpy ticks(&plot, &XJQtLinearizationPlot::tickCountChanged);
    // 5 is already the default, so this call must not signal.
    plot.setTickCount(5);
    EXPECT_EQ(ticks.count(), 0);

    // The X axis ends are swapped and the positions lie outside 0 to 1. The setters keep such
    // values as given, so the painting code has to cope with them.
    plot.setMinXAxis(50);
    plot.setMaxXAxis(-50);
    plot.setX1RelativePosition(-0.5);
    plot.setX2RelativePosition(1.7);
    EXPECT_EQ(plot.getMinXAxis(), 50);
    EXPECT_EQ(plot.getMaxXAxis(), -50);
    EXPECT_EQ(plot.getX1RelativePosition(), -0.5);
    EXPECT_EQ(plot.getX2RelativePosition(), 1.7);

    // Kept and reported, but not part of the picture.
    QSignalSpy third(&plot, &XJQtLinearizationPlot::x3RelativePositionChanged);
    plot.setX3RelativePosition(0.9);
    EXPECT_EQ(third.count(), 1);
    EXPECT_EQ(plot.getX3RelativePosition(), 0.9);
}

// Defaults on 500 x 400: P = (50, 16, 400, 304), grid at 130/210/290/370, 13-point text.
TEST(XJQtLinearizationPlot, DefaultGeometryOn500x400)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);
    const auto ops = lumbrintest::record(&plot);
    // An empty recording would pass the finite check below, so it is ruled out first.
    ASSERT_FALSE(ops.empty());
    EXPECT_TRUE(lumbrintest::allFinite(ops));

    // Plot outline in the initial (solid, width-1) pen, and the out-of-range fill behind it.
    bool outline = false;
    bool background = false;
    // Two operations share this rectangle and are told apart by their style: the outline has a
    // solid pen and no brush, the fill has a brush and no pen. Neither can stand in for the other.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Rect)) {
        if (op.mappedRect() != QRectF(50, 16, 400, 304))
            continue;
        if (op.pen.style() == Qt::SolidLine && op.brush.style() == Qt::NoBrush)
            outline = true;
        if (op.pen.style() == Qt::NoPen && op.brush.color() == QColor(252, 228, 228))
            background = true;
    }
    EXPECT_TRUE(outline);
    EXPECT_TRUE(background);

    const auto grid = linesOfWidth(ops, 0.2);
    ASSERT_EQ(grid.size(), 4u);
    // Five ticks divide the 400 px width into steps of 80 px. Only the four inner borders get a
    // line, since the outer two coincide with the plot frame: 50 + 80 = 130 up to 50 + 4 * 80 =
    // 370.
    const double xs[] = {130, 210, 290, 370};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grid[i].line, QLineF(xs[i], 16, xs[i], 320)) << i;

    // Available band = data rectangle: x from 20 % to 80 %, y over the band of 2..10 V.
    bool available = false;
    // The expected size follows from the relative positions: 0.6 of 400 px gives the width 240,
    // and 0.8 of 304 px gives the height 243.2, starting 30.4 px below the plot top at 16.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Rect)) {
        const QRectF r = op.mappedRect();
        if (op.brush.color() == QColor(212, 212, 212) && near(r.left(), 130) && near(r.width(), 240)
            && near(r.top(), 46.4) && near(r.height(), 243.2))
            available = true;
    }
    EXPECT_TRUE(available);

    // Calibration points (274, 259.2) and (346, 198.4): vertical and horizontal calibration lines.
    EXPECT_TRUE(hasLine(ops, QLineF(274, 320, 274, 259.2)));
    // X values map as 130 + (v + 100) * 1.2 and Y values as 289.6 - (v - 2) * 30.4. The second
    // point (80, 5) thus lands at 130 + 216 = 346 and 289.6 - 91.2 = 198.4.
    EXPECT_TRUE(hasLine(ops, QLineF(346, 320, 346, 198.4)));
    // The horizontal calibration line starts at the right plot edge and ends at its point. The
    // linearization line checked next runs through both points: it climbs 60.8 px over 72 px, so
    // 176 px right of the first point it meets the edge at about y 110.6, and 72 px to the left it
    // meets the bottom at x 202.
    EXPECT_TRUE(hasLine(ops, QLineF(450, 259.2, 274, 259.2)));
    // Linearisation line cut at the right edge and at the bottom edge.
    EXPECT_TRUE(hasLine(ops, QLineF(450, 259.2 - 176 * 60.8 / 72, 202, 320), 1e-3));

    // Texts in the widget-sized 13 pt; one that would cover another or leave the widget is
    // set smaller (never below 6 pt) or moved just inside.
    int texts = 0;
    // 13 is an upper limit for each text, not a fixed size, because crowded texts may shrink. The
    // count makes sure the loop did not pass over a nearly empty picture.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Text)) {
        EXPECT_LE(op.font.pointSizeF(), 13) << op.text.toStdString();
        ++texts;
    }
    EXPECT_GT(texts, 8);
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 500, 400)), QString());
    EXPECT_EQ(lumbrintest::findText(ops, "10V")->font.pointSizeF(), 13);

    // Text placement: max Y label right-aligned m = 8 px left of the plot, centred on D.top.
    const PaintOp* maxY = lumbrintest::findText(ops, "10V");
    ASSERT_NE(maxY, nullptr);
    // The same metrics are used for "-100%" further down, so the expected position there holds
    // only if both labels are painted in the same font.
    const QFontMetrics fm(maxY->font);
    // QFontMetrics works in whole pixels, so the half height is an integer division: a text 13 px
    // high is moved down by 6. Truncation then puts the baseline on a whole pixel.
    EXPECT_EQ(maxY->position,
              QPointF(std::trunc(50 - fm.horizontalAdvance("10V") - 8.0),
                      std::trunc(46.4 + fm.tightBoundingRect("10V").height() / 2)));
    const PaintOp* x1 = lumbrintest::findText(ops, "-100%");
    ASSERT_NE(x1, nullptr);
    // Centred below the left axis end at x 130. The baseline lies one text height plus the 8 px
    // margin below the plot bottom at 320, which leaves the margin free above the glyphs.
    EXPECT_EQ(x1->position,
              QPointF(std::trunc(130 - fm.horizontalAdvance("-100%") / 2),
                      std::trunc(320.0 + fm.tightBoundingRect("-100%").height() + 8)));
    // These values carry the default two decimals, whereas the axis end "10V" is written without
    // any.
    EXPECT_NE(lumbrintest::findText(ops, "20.00mm"), nullptr);
    EXPECT_NE(lumbrintest::findText(ops, "5.00V"), nullptr);
    EXPECT_EQ(lumbrintest::findText(ops, "-100mm"), nullptr) << "X value labels are off by default";

    // Current point marker at (322, 198.4): a cross of radius 6 and a circle of diameter 10.
    EXPECT_TRUE(hasLine(ops, QLineF(316, 192.4, 328, 204.4), 1e-6));
    // The default current point (60, 5) maps to 130 + 160 * 1.2 = 322 and 198.4. A circle 10 px
    // wide around it starts 5 px further left and up, at (317, 193.4).
    bool circle = false;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Ellipse))
        circle = circle || (op.mappedRect() == QRectF(317, 193.4, 10, 10) && op.pen.color() == QColor(93, 93, 93));
    EXPECT_TRUE(circle);
}

// The sample points avoid lines and overlays, so an exact colour can be expected. The value band
// spans y 46.4 to 289.6, which puts y 100 inside it and y 30 above it; (280, 230) lies between the
// calibration points at (274, 259.2) and (346, 198.4).
TEST(XJQtLinearizationPlot, PixelsOfTheDefaultPicture)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);
    const QImage image = lumbrintest::saveGrab(&plot, "linearizationplot_default");
    EXPECT_EQ(image.pixelColor(240, 100), QColor(212, 212, 212)) << "available band";
    EXPECT_EQ(image.pixelColor(240, 30), QColor(252, 228, 228)) << "plot outside the band";
    EXPECT_EQ(image.pixelColor(280, 230), QColor(212, 236, 212)) << "calibration region";
    // The invalid range blends its translucent red over the band.
    const QColor invalid = image.pixelColor(150, 100);
    // Alpha 100 of 255 over the grey 212 moves red to about 229 and green to about 195. Only the
    // direction is checked, so rounding in the blend does not matter.
    EXPECT_GT(invalid.red(), 212);
    EXPECT_LT(invalid.green(), 212);
    // Compared with another spot of the widget background and not with a fixed colour, because
    // that background depends on the palette in use.
    EXPECT_EQ(image.pixelColor(20, 200), image.pixelColor(5, 5)) << "nothing drawn left of the plot";
}

// The plot notices a change of state while painting but reports it later from the event loop. The
// test therefore alternates recording, which paints, with spinning, which lets a pending report
// arrive.
TEST(XJQtLinearizationPlot, OutOfRangeIsReportedOnceAndNeverFromInsidePainting)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);
    QSignalSpy spy(&plot, &XJQtLinearizationPlot::referenceRegionOutOfRange);
    // A receiver that repaints at once would recurse if the signal came from paintEvent.
    int received = 0;
    QObject::connect(&plot, &XJQtLinearizationPlot::referenceRegionOutOfRange, &plot, [&](bool) {
        ++received;
        plot.resize(plot.width(), plot.height());
        plot.repaint();
    });
    // Has to exist before the first paint and last to the end, since Qt announces a recursive
    // repaint only by a warning message.
    lumbrintest::WarningCatcher warnings;

    // The first paint finds both points inside. That is the assumed starting state, so it counts
    // as no change and nothing is reported.
    lumbrintest::record(&plot);
    lumbrintest::spin(20);
    EXPECT_EQ(spy.count(), 0) << "both points inside from the start";

    plot.setCalibrationX1Value(-200); // x1 = 10, left of the plot
    EXPECT_EQ(spy.count(), 0) << "the setter does not report";
    // Both paints happen before the event loop runs again, so the second one meets a report that
    // is still pending and must not add another.
    lumbrintest::record(&plot);
    lumbrintest::record(&plot);
    EXPECT_EQ(spy.count(), 0) << "reported after painting, not inside it";
    ASSERT_TRUE(lumbrintest::waitFor([&] { return spy.count() >= 1; }));
    // Keeps the event loop running after the first report, so that a surplus second one would be
    // seen. The receiver's own repaint has also happened by then.
    lumbrintest::spin(20);
    ASSERT_EQ(spy.count(), 1) << "two paints, one report";
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);

    // Returning to the plot is a change as well and is reported with false, again once for two
    // paints.
    plot.setCalibrationX1Value(20);
    lumbrintest::record(&plot);
    lumbrintest::record(&plot);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return spy.count() >= 2; }));
    lumbrintest::spin(20);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    // One call for each signal shows that repainting inside the receiver did not set off further
    // reports.
    EXPECT_EQ(received, 2);
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join('\n').toStdString();
}

// A point exactly on the plot edge lies inside for the region but outside for the
// report and the calibration lines.
TEST(XJQtLinearizationPlot, PointOnThePlotEdge)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);
    plot.setX1RelativePosition(0);    // D.left = P.left = 50
    plot.setCalibrationX1Value(-100); // x1 = 50
    QSignalSpy spy(&plot, &XJQtLinearizationPlot::referenceRegionOutOfRange);
    // The spy has to be connected before this paint, which is the one that discovers the point on
    // the edge.
    const auto ops = lumbrintest::record(&plot);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return spy.count() == 1; }));
    EXPECT_TRUE(spy.at(0).at(0).toBool());

    // D now spans 50..370: X(v) = 50 + (v + 100) * 1.6, so x2 = 338.
    bool region = false;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Rect))
        region = region
            || (op.brush.color() == QColor(212, 236, 212) && near(op.mappedRect().left(), 50)
                && near(op.mappedRect().right(), 338));
    EXPECT_TRUE(region);
    // Calibration lines are recognized by their default blue. A vertical one for the edge point
    // would have x 50 at both ends, so looking at x1 is enough to catch it.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Line)) {
        if (op.pen.color() == QColor(0, 0, 255)) {
            EXPECT_NE(op.line.x1(), 50) << "no calibration line at the edge point";
        }
    }
    // The second point lies inside the plot and keeps its line, so the edge rule works on each
    // point separately.
    EXPECT_TRUE(hasLine(ops, QLineF(338, 320, 338, 198.4)));
}

TEST(XJQtLinearizationPlot, LineCasesAndTheCurrentPointOutsideThePlot)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);

    // Vertical: both points at X 50 (x = 310): the line runs from the top edge to the bottom edge.
    plot.setCalibrationX1Value(50);
    plot.setCalibrationX2Value(50);
    auto ops = lumbrintest::record(&plot);
    // Both points share one x, so a slope computed from them would divide by zero; an infinite or
    // NaN coordinate would show up here.
    EXPECT_TRUE(lumbrintest::allFinite(ops));
    auto thick = linesOfWidth(ops, 3);
    ASSERT_EQ(thick.size(), 1u);
    EXPECT_TRUE(hasLine(thick, QLineF(310, 16, 310, 320)));

    // Horizontal: the line stays between the points.
    plot.setCalibrationX1Value(0);
    // X 0 maps to 250 and 80 to 346, and both Y values are now 3, which maps to 259.2. Unlike a
    // sloped or vertical line, this one is not extended to the plot edges.
    plot.setCalibrationX2Value(80);
    plot.setCalibrationY2Value(3);
    ops = lumbrintest::record(&plot);
    thick = linesOfWidth(ops, 3);
    ASSERT_EQ(thick.size(), 1u);
    EXPECT_TRUE(hasLine(thick, QLineF(250, 259.2, 346, 259.2)));

    // Current point right of the plot: the vertical guide is left out, the marker stays unclamped.
    plot.setCurrentX(200); // xC = 490
    // 130 + 300 * 1.2 gives 490, beyond the plot edge at 450 but still within the 500 px wide
    // widget.
    ops = lumbrintest::record(&plot);
    // Guides have width 0.9. Only a line with no horizontal and some vertical extent counts as the
    // vertical guide, so a line of zero length does not fail the check.
    for (const PaintOp& op : linesOfWidth(ops, 0.9))
        EXPECT_FALSE(op.line.dx() == 0 && op.line.dy() != 0) << "vertical guide at the clamped edge";
    bool marker = false;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Ellipse))
        marker = marker || near(op.mappedRect().center().x(), 490);
    EXPECT_TRUE(marker);
}

// Puts the current point near the lower left corner of the plot, where both value texts have to
// change sides. The expected positions use the plot edges 50, 450 and 320.
TEST(XJQtLinearizationPlot, CurrentTextsFlipNearTheEdges)
{
    XJQtLinearizationPlot plot;
    plot.resize(500, 400);
    plot.setShowCurrentValue(true);
    // A unit found nowhere else in the picture keeps these texts distinct from the calibration
    // values, which end in mm or V, when searched by content.
    plot.setCurrentValueUnit("u");
    plot.setShowCurrentCalibrationValue(true);
    plot.setCurrentPercentage(42.5);
    plot.setCurrentCalibrationUnit("%");

    plot.setCurrentX(-150); // xC = 70: the X text would start left of the plot
    plot.setCurrentY(1.2);  // yC = 313.92: the Y text would fall below the plot
    const auto ops = lumbrintest::record(&plot);
    const PaintOp* xText = lumbrintest::findText(ops, "-150.00u");
    const PaintOp* yText = lumbrintest::findText(ops, "1.20u");
    const PaintOp* percent = lumbrintest::findText(ops, "42.50%");
    ASSERT_NE(xText, nullptr);
    ASSERT_NE(yText, nullptr);
    ASSERT_NE(percent, nullptr);
    // Taken from the X text but also used to right-align the Y text, so both must be painted in
    // the same font.
    const QFontMetrics fm(xText->font);
    // -150 maps to 130 - 60 = 70. The text moves to the right of the marker, at 74, and 320 - 0.02
    // is truncated to 319.
    EXPECT_EQ(xText->position, QPointF(74, 319)); // xC + 4, P.bottom - 0.02
    EXPECT_EQ(yText->position.y(), 309);          // yC - 4
    // Right-aligned just inside the plot edge at 450, then truncated to a whole pixel like the
    // other text positions.
    EXPECT_EQ(yText->position.x(), std::trunc(450 - 0.02 - fm.horizontalAdvance("1.20u")));
    // The text takes the marker colour, not the separate current value colour, whose default is
    // 129 grey.
    EXPECT_EQ(xText->pen.color(), QColor(93, 93, 93));
    // Centred above the marker; here it would cover the "2V" beside the plot, so it is set smaller
    // about the same centre.
    const QFontMetricsF pf(percent->font);
    EXPECT_LE(percent->font.pointSizeF(), xText->font.pointSizeF());
    // Measured with the font really used, because the text may have been shrunk. The tolerance of
    // 1.5 px absorbs truncated positions and rounded widths around the marker at x 70.
    EXPECT_NEAR(percent->position.x() + pf.horizontalAdvance("42.50%") / 2, 70, 1.5);
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 500, 400)), QString());
}

// Equal axis ends: only the empty plot box, no NaN, no warning. Tick count 0 or 1: no grid.
TEST(XJQtLinearizationPlot, DegenerateRangesDrawOnlyTheFrame)
{
    struct Case
    {
        const char* name;
        // Each row gives the four axis ends in this order. The first two cases make a range of
        // zero, which would be a divisor in the value scale; the third makes every X position NaN.
        double minX, maxX, minY, maxY;
    };
    const Case cases[] = {
        {"equal X", 5, 5, 2, 10},
        {"equal Y", -100, 100, 4, 4},
        {"NaN X", kNaN, 100, 2, 10},
    };
    for (const Case& c : cases) {
        lumbrintest::WarningCatcher warnings;
        XJQtLinearizationPlot plot;
        plot.resize(500, 400);
        plot.setMinXAxis(c.minX);
        plot.setMaxXAxis(c.maxX);
        plot.setMinYAxis(c.minY);
        plot.setMaxYAxis(c.maxY);
        QSignalSpy spy(&plot, &XJQtLinearizationPlot::referenceRegionOutOfRange);
        const auto ops = lumbrintest::record(&plot);
        EXPECT_TRUE(lumbrintest::allFinite(ops)) << c.name;
        // Exactly two operations are allowed, the fill and the outline, and both cover the plot
        // box. Any text, grid line or marker would raise the count.
        ASSERT_EQ(ops.size(), 2u) << c.name;
        for (const PaintOp& op : ops) {
            EXPECT_EQ(op.kind, PaintOp::Rect) << c.name;
            EXPECT_EQ(op.mappedRect(), QRectF(50, 16, 400, 304)) << c.name;
        }
        // The loop variable is a reference into the array, so the pointer difference gives the
        // index 0, 1 or 2. That keeps the spaces of the case names out of the picture name.
        lumbrintest::saveGrab(&plot, QStringLiteral("linearizationplot_degenerate_%1").arg(&c - cases));
        // Gives a pending report time to arrive. Without a usable scale the points have no
        // position, so none may come.
        lumbrintest::spin(10);
        EXPECT_EQ(spy.count(), 0) << c.name;
        EXPECT_TRUE(warnings.messages.isEmpty()) << c.name << warnings.messages.join('\n').toStdString();
    }

    // n ticks give n - 1 inner lines, so 1 gives none; 0 and negative counts must end the same
    // way.
    for (int ticks : {0, 1, -3}) {
        XJQtLinearizationPlot plot;
        plot.resize(500, 400);
        plot.setTickCount(ticks);
        EXPECT_TRUE(linesOfWidth(lumbrintest::record(&plot), 0.2).empty()) << ticks;
    }

    // Too small for a widget-sized font: the own font stays, without a warning.
    lumbrintest::WarningCatcher warnings;
    XJQtLinearizationPlot small;
    small.resize(25, 80);
    const auto ops = lumbrintest::record(&small);
    // An upper limit and not an exact size, because a text may still be set smaller than the
    // widget's own font to fit into 25 px.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Text))
        EXPECT_LE(op.font.pointSizeF(), small.font().pointSizeF());
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 25, 80)), QString());
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join('\n').toStdString();
}

// Combines settings that the other tests change one at a time and saves the result as a picture to
// look at. The only automatic check is that the grab yields an image.
TEST(XJQtLinearizationPlot, NonDefaultPicture)
{
    XJQtLinearizationPlot plot;
    plot.resize(560, 420);
    plot.setShowXLabels(true);
    plot.setShowCurrentValue(true);
    plot.setShowCurrentCalibrationValue(true);
    plot.setCurrentPercentage(37.5);
    plot.setCurrentCalibrationUnit("%");
    plot.setCurrentValueUnit("mm");
    // Empty by default, so this text appears in no other picture of this test file.
    plot.setX3Value("0.00mm");
    plot.setCalibrationX1Value(-60);
    plot.setCalibrationY1Value(2.5);
    plot.setCalibrationX2Value(230); // right of the plot: the region reaches the edge
    plot.setCalibrationY2Value(8);
    plot.setCurrentX(10);
    plot.setCurrentY(6);
    // Keeps the default green but gives it some opacity, since the default alpha of 0 would leave
    // the valid range invisible.
    plot.setValidRangeColor(QColor(0, 170, 0, 60));
    plot.setLineColor(QColor(40, 40, 160));
    const QImage image = lumbrintest::saveGrab(&plot, "linearizationplot_custom");
    EXPECT_FALSE(image.isNull());
}
