// Radial gauge: single-precision change rule, layout, bar, ring, ticks, labels and texts.
#include "Lumbrin/xjqtradialchart.h"
#include "paintrecorder.h"
#include "propertycheck.h"
#include "testsupport.h"

#include <QGridLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using lumbrintest::PaintOp;

namespace {

// Written out with more digits than a double holds, so the points computed from it carry only
// rounding error, far below the tolerances used here.
const double kRadialPi = 3.14159265358979323846;

// Point at a gauge angle (degrees clockwise from 12 o'clock) and radius around c.
QPointF radialAtBearing(QPointF c, double degrees, double radius)
{
    // Widget y grows downwards, hence the minus before the cosine, and sine goes with x because 0
    // degrees points up. For c = (100, 132.5), -90 degrees and radius 71 the result is (29,
    // 132.5), the 9 o'clock point.
    const double a = degrees * kRadialPi / 180;
    return QPointF(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a));
}

bool radialClose(QPointF a, QPointF b, double tolerance)
{
    // Each axis is judged separately, so the tolerance spans a square rather than a circle. A NaN
    // coordinate fails the comparison and so never counts as close.
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

std::vector<PaintOp> paths(const std::vector<PaintOp>& ops)
{
    return lumbrintest::only(ops, PaintOp::Path);
}

// The bar is the only path stroked in the gauge colour.
const PaintOp* bar(const std::vector<PaintOp>& ops, const QColor& colour = QColor(32, 117, 252))
{
    // The result points into the caller's list, so that list must outlive it; the tests keep it in
    // a local. The default colour is the chart's default gauge colour, and a chart given another
    // colour needs it passed here. Null means that no bar was drawn.
    for (const PaintOp& op : ops)
        if (op.kind == PaintOp::Path && op.pen.color() == colour)
            return &op;
    return nullptr;
}

} // namespace

TEST(XJQtRadialChart, DeclarationsAndDefaults)
{
    XJQtRadialChart chart;
    // List comparison respects order, so reordering the property declarations fails here just as
    // renaming or dropping one does.
    EXPECT_EQ(
        lumbrintest::ownProperties(chart),
        QStringList({"title", "value", "startAngle", "endAngle", "minValue", "maxValue", "startOrigin", "tickCount",
                     "gaugeColor", "unit", "precisionScala", "precisionCurrentValue", "showDigitValue",
                     "limitValueRange", "showQuadrants", "tickFontType", "currentValueFontType"}));
    // The full signatures are compared, so a changed parameter type shows up as well as a changed
    // name.
    EXPECT_EQ(lumbrintest::ownMethods(chart, QMetaMethod::Signal),
              QStringList({"titleChanged(QString)", "gaugeColorChanged(QColor)", "valueChanged(double)",
                           "startAngleChanged(double)", "endAngleChanged(double)", "minValueChanged(double)",
                           "maxValueChanged(double)", "tickCountChanged(int)", "startOriginChanged(double)",
                           "precisionScalaChanged(int)", "precisionCurrentValueChanged(int)", "unitChanged(QString)"}));
    EXPECT_EQ(lumbrintest::ownMethods(chart, QMetaMethod::Slot),
              QStringList({"setTitle(QString)", "setGaugeColor(QColor)", "setValue(double)", "setStartAngle(double)",
                           "setEndAngle(double)", "setMinValue(double)", "setMaxValue(double)", "setTickCount(int)",
                           "setStartOrigin(double)", "setUnit(QString)", "setPrecisionScala(int)",
                           "setPrecisionCurrentValue(int)", "showDigitValue(bool)", "setShownQuadrants(int)",
                           "limitValueRange(bool)"}));

    EXPECT_EQ(chart.getTitle(), "XJQtRadialChart");
    EXPECT_EQ(chart.getGaugeColor(), QColor(32, 117, 252, 255));
    EXPECT_EQ(chart.getStartAngle(), -90);
    EXPECT_EQ(chart.getEndAngle(), 90);
    EXPECT_EQ(chart.getMinValue(), 2);
    EXPECT_EQ(chart.getMaxValue(), 10);
    EXPECT_EQ(chart.getTickCount(), 10);
    EXPECT_EQ(chart.getValue(), 9);
    EXPECT_EQ(chart.getStartOrigin(), 2);
    EXPECT_EQ(chart.getPrecisionCurrentValue(), 2);
    EXPECT_EQ(chart.getPrecisionScala(), 2);
    EXPECT_TRUE(chart.isDigitValueShown());
    EXPECT_EQ(chart.getShownQuadrants(), 3);
    EXPECT_EQ(chart.getCurrentValueFontType(), XJQtRadialChart::WIDGET);
    EXPECT_EQ(chart.getTickFontType(), XJQtRadialChart::WIDGET);
    EXPECT_TRUE(chart.isValueRangeLimited());
    EXPECT_TRUE(chart.getUnit().isEmpty());

    lumbrintest::checkChangeRule(chart);
}

// Values are kept in single precision: 9.1 never equals its stored float, 9.5 does.
TEST(XJQtRadialChart, ValueChangesAreJudgedInSinglePrecision)
{
    XJQtRadialChart chart;
    QSignalSpy spy(&chart, &XJQtRadialChart::valueChanged);
    // The stored float widens to about 9.1000004, which differs from the double 9.1 in every
    // round, so even the second and third call count as a change.
    for (int i = 0; i < 3; ++i)
        chart.setValue(9.1);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).toDouble(), 9.1) << "the signal carries the unrounded argument";
    // The getter returns the rounded number, while the signal above carried the argument as given.
    EXPECT_EQ(chart.getValue(), double(9.1f));

    // Without the reset the three signals of 9.1 would be counted again.
    spy.clear();
    // 9.5 is a sum of powers of two and survives the trip through float. Only the first call
    // differs from the stored value, the other two are equal to it.
    for (int i = 0; i < 3; ++i)
        chart.setValue(9.5);
    EXPECT_EQ(spy.count(), 1);

    QSignalSpy angle(&chart, &XJQtRadialChart::startAngleChanged);
    // NaN is unequal to itself, so under this rule setting it twice reports two changes.
    chart.setStartAngle(std::nan(""));
    chart.setStartAngle(std::nan(""));
    EXPECT_EQ(angle.count(), 2);
}

// Defaults on 200 x 150: D = 190, origin (100, 132.5); the bar runs from 2 at -90 degrees to 9 at 67.5.
TEST(XJQtRadialChart, DefaultGeometryOn200x150)
{
    XJQtRadialChart chart;
    chart.resize(200, 150);
    const auto ops = lumbrintest::record(&chart);
    EXPECT_TRUE(lumbrintest::allFinite(ops));
    const QPointF origin(100, 132.5);

    const PaintOp* b = bar(ops);
    ASSERT_NE(b, nullptr);
    // A quarter of D = 190. Around the arc radius 71 the stroke covers 47.25 to 94.75, which fills
    // the ring between the two outlines of radius 47.5 and 95.
    EXPECT_EQ(b->pen.widthF(), 47.5);
    EXPECT_EQ(b->pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(b->pen.joinStyle(), Qt::BevelJoin);
    // Arc of radius 71 (the rectangle -71, -71, 142, 142): from 9 o'clock clockwise to 67.5 degrees.
    EXPECT_TRUE(radialClose(b->path.elementAt(0), radialAtBearing(origin, -90, 71), 0.01));
    // The scale spreads 180 degrees over 10 - 2 = 8 units, 22.5 degrees each, so value 9 ends at
    // -90 + 7 * 22.5 = 67.5.
    EXPECT_TRUE(radialClose(b->path.elementAt(b->path.elementCount() - 1), radialAtBearing(origin, 67.5, 71), 0.05));

    // Two half-disc outlines of diameters 190 and 95, in a black pen 0.95 wide.
    int pies = 0;
    for (const PaintOp& op : paths(ops)) {
        if (&op == b || op.pen.color() != QColor(0, 0, 0))
            continue;
        EXPECT_EQ(op.pen.widthF(), 0.95);
        EXPECT_EQ(op.brush.style(), Qt::NoBrush);
        const QRectF r = op.path.boundingRect();
        // The corner lies a whole number of pixels from the origin, the extent keeps its fraction:
        // the inner outline starts at 100 - 47 = 53 and 132.5 - 47 = 85.5, yet is 95 wide and 47.5
        // high.
        EXPECT_TRUE(r == QRectF(5, 37.5, 190, 95) || r == QRectF(53, 85.5, 95, 47.5)) << r.x() << "," << r.y();
        ++pies;
    }
    // The count catches a missing outline, which the loop alone would pass over without a failure.
    EXPECT_EQ(pies, 2);

    // Nine tick marks inside the outer edge, radius 86 to 95, at -72, -54, ... 72 degrees.
    const auto ticks = lumbrintest::only(ops, PaintOp::Line);
    // Ten intervals have nine positions between them; the two ends of the scale get no mark. The
    // assertion also guards the indexing below.
    ASSERT_EQ(ticks.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        // One interval is 180 / 10 = 18 degrees, so i = 0 gives -72 and i = 8 gives 72.
        const double bearing = -90 + 18 * (i + 1);
        EXPECT_TRUE(radialClose(ticks[i].line.p1(), radialAtBearing(origin, bearing, 86), 1e-3)) << i;
        EXPECT_TRUE(radialClose(ticks[i].line.p2(), radialAtBearing(origin, bearing, 95), 1e-3)) << i;
    }

    // Title and value in bold 9-point shade come first; the labels 2.80 ... 9.20, centred at
    // radius 76, would be 3-point type: raised to 6 pt, they keep the room that is left.
    const auto texts = lumbrintest::only(ops, PaintOp::Text);
    // Only a minimum is required, title, value and three labels, because a label without room is
    // left out.
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, "XJQtRadialChart");
    EXPECT_EQ(texts[1].text, "9.00");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(texts[i].font.pointSize(), 9);
        // 75 is the value of QFont::Bold on the weight scale from 0 to 99.
        EXPECT_EQ(texts[i].font.weight(), 75);
        EXPECT_EQ(texts[i].pen.color(), QColor(0, 0, 0, 150));
    }
    // The steps are 8 / 10 = 0.8 from the minimum 2, shown with the two decimals of the default
    // scale precision.
    const QStringList labels = {"2.80", "3.60", "4.40", "5.20", "6.00", "6.80", "7.60", "8.40", "9.20"};
    for (size_t k = 2; k < texts.size(); ++k) {
        // The text leads back to its tick index, so the check holds whichever labels were left
        // out. "6.00" has index 4, bearing 0 and therefore the centre (100, 56.5).
        const int i = labels.indexOf(texts[k].text);
        ASSERT_GE(i, 0) << texts[k].text.toStdString();
        EXPECT_EQ(texts[k].font.pointSize(), 6);
        EXPECT_EQ(texts[k].pen.color(), QColor(0, 0, 0));
        // The local point (0, 0) mapped through the transform is the label's anchor on the widget,
        // so the check does not depend on the text's own width or height.
        EXPECT_TRUE(
            radialClose(texts[k].transform.map(QPointF(0, 0)), radialAtBearing(origin, -90 + 18 * (i + 1), 76), 1e-3));
    }
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 200, 150)), QString());
    // Title above the ring, value standing on the origin line.
    EXPECT_LT(texts[0].position.y(), 132.5 - 95);
    EXPECT_LE(texts[1].position.y(), 132.5);
    EXPECT_GT(texts[1].position.y(), 132.5 - 30);
}

TEST(XJQtRadialChart, BarEndsLimitAndDirection)
{
    const QPointF origin(100, 132.5);
    struct Case
    {
        const char* name;
        double value;
        bool limit;
        // A value on the scale, where the bar begins, unlike the point of the same name above,
        // which is the centre of the gauge.
        double origin;
        double endBearing; // where the bar ends
        const char* text;
    };
    // With the limit on, 12 is drawn as 10 and ends at 90 degrees, and 0 as 2 at -90. With it off,
    // 12 runs past the scale to -90 + 10 * 22.5 = 135. In the last row the bar turns backwards,
    // from 0 degrees at value 6 to -45 at value 4.
    const Case cases[] = {
        {"above max, limited", 12, true, 2, 90, "12.00"},
        {"below min, limited", 0, true, 6, -90, "0.00"},
        {"above max, unlimited", 12, false, 2, 135, "12.00"},
        {"below the origin", 4, true, 6, -45, "4.00"},
    };
    for (const Case& c : cases) {
        // Each row gets a new chart, so no limit, origin or value carries over from the row
        // before.
        XJQtRadialChart chart;
        chart.resize(200, 150);
        chart.limitValueRange(c.limit);
        chart.setStartOrigin(c.origin);
        chart.setValue(c.value);
        const auto ops = lumbrintest::record(&chart);
        const PaintOp* b = bar(ops);
        ASSERT_NE(b, nullptr) << c.name;
        // 22.5 degrees belong to one unit of the default scale: origin 2 lies at -90, origin 6 at
        // 0.
        const double originBearing = -90 + (c.origin - 2) * 22.5;
        if (b->path.elementCount() > 1) {
            EXPECT_TRUE(radialClose(b->path.elementAt(0), radialAtBearing(origin, originBearing, 71), 0.05)) << c.name;
            EXPECT_TRUE(radialClose(b->path.elementAt(b->path.elementCount() - 1),
                                    radialAtBearing(origin, c.endBearing, 71), 0.1))
                << c.name;
        }
        EXPECT_NE(lumbrintest::findText(ops, c.text), nullptr) << c.name << ": the text shows the true value";
    }
}

// A span of exactly 360 degrees: closed outlines, 'G' labels, ticks at every position.
TEST(XJQtRadialChart, FullCircle)
{
    XJQtRadialChart chart;
    chart.resize(200, 200);
    chart.setShownQuadrants(0);
    chart.setStartAngle(0);
    chart.setEndAngle(360);
    chart.setTickCount(4);
    const auto ops = lumbrintest::record(&chart);
    // D = trunc(180 * 0.95) = 171, origin (100, 110).
    const QPointF origin(100, 110);
    const auto ellipses = lumbrintest::only(ops, PaintOp::Ellipse);
    // At a full turn the outlines are recorded as ellipses instead of the half-disc paths.
    ASSERT_EQ(ellipses.size(), 2u);
    // Half sizes are cut to whole pixels: 171 / 2 gives 85 for the offset and also the inner
    // diameter, and 85 / 2 gives 42 for the inner offset.
    EXPECT_EQ(ellipses[0].mappedRect(), QRectF(100 - 85, 110 - 85, 171, 171));
    EXPECT_EQ(ellipses[1].mappedRect(), QRectF(100 - 42, 110 - 42, 85, 85));

    const auto ticks = lumbrintest::only(ops, PaintOp::Line);
    // Four intervals give four marks here, not three, because start and end fall on the same place
    // and the mark at 360 degrees serves both.
    ASSERT_EQ(ticks.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(radialClose(ticks[i].line.p2(), radialAtBearing(origin, 90 * (i + 1), 85), 1e-3)) << i;

    // After title and value, the labels that find room, in order.
    QStringList labels;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Text))
        labels << op.text;
    ASSERT_GE(labels.size(), 4);
    EXPECT_EQ(labels.mid(0, 2), QStringList({"XJQtRadialChart", "9.00"}));
    // The step is 8 / 4 = 2 from the minimum 2. Format 'G' drops trailing zeros, so "2" stands
    // here instead of "2.00", and 10 is not expected because it would share its place with 2.
    EXPECT_EQ(labels.mid(2, 2), QStringList({"2", "4"}));
    for (const QString& l : labels.mid(2))
        EXPECT_TRUE(QStringList({"2", "4", "6", "8"}).contains(l)) << l.toStdString();
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 200, 200)), QString());
}

TEST(XJQtRadialChart, FontTypesAndTickCountsWithoutMarks)
{
    XJQtRadialChart chart;
    chart.resize(200, 150);
    chart.setTickFontType(XJQtRadialChart::OWN);
    chart.setCurrentValueFontType(XJQtRadialChart::OWN);
    // The own font, set smaller only where a text would cover another.
    for (const PaintOp& op : lumbrintest::only(lumbrintest::record(&chart), PaintOp::Text))
        EXPECT_LE(op.font.pointSizeF(), chart.font().pointSizeF()) << op.text.toStdString();
    // The recorded list is a temporary that lives to the end of this expression, so the font size
    // is read at once and the pointer is not kept.
    EXPECT_EQ(lumbrintest::findText(lumbrintest::record(&chart), "XJQtRadialChart")->font.pointSizeF(),
              chart.font().pointSizeF());

    // Only the tick font follows the size: title and value take its D/50 too, which is 3 pt
    // here and raised to the legible 6 pt.
    chart.setTickFontType(XJQtRadialChart::WIDGET);
    // The value font type is still OWN at this point. That is why title and value come out at 6 pt
    // and not at the 9 pt they have when both types are WIDGET.
    const auto small = lumbrintest::record(&chart);
    for (const PaintOp& op : lumbrintest::only(small, PaintOp::Text))
        EXPECT_EQ(op.font.pointSize(), 6) << op.text.toStdString();
    EXPECT_EQ(lumbrintest::textProblems(small, QRectF(0, 0, 200, 150)), QString());

    // A count of 1 has no position between the ends, and 0 or less gives no usable step, so
    // neither marks nor labels may appear.
    for (int ticks : {1, 0, -2}) {
        chart.setTickCount(ticks);
        const auto ops = lumbrintest::record(&chart);
        EXPECT_TRUE(lumbrintest::only(ops, PaintOp::Line).empty()) << ticks;
        EXPECT_EQ(lumbrintest::only(ops, PaintOp::Text).size(), 2u) << ticks << ": title and value only";
    }
}

// An empty value range: the ring outline and nothing else, no NaN, no warning.
TEST(XJQtRadialChart, EmptyRangeDrawsOnlyTheRing)
{
    // Set up before the first chart and read at the end, so it covers the empty ranges as well as
    // the tiny gauge.
    lumbrintest::WarningCatcher warnings;
    // 2.0 equals the default minimum and makes the span zero, by which no value can be scaled. NaN
    // needs its own round, since a comparison such as max <= min is false for it.
    for (double maxValue : {2.0, std::nan("")}) {
        XJQtRadialChart chart;
        chart.resize(200, 150);
        chart.setMaxValue(maxValue);
        const auto ops = lumbrintest::record(&chart);
        EXPECT_TRUE(lumbrintest::allFinite(ops));
        // The two outlines and nothing more. The colour check below would also reject title and
        // value text, whose black has alpha 150.
        ASSERT_EQ(ops.size(), 2u);
        for (const PaintOp& op : ops)
            EXPECT_EQ(op.pen.color(), QColor(0, 0, 0));
        lumbrintest::saveGrab(&chart, "radialchart_emptyrange");
    }
    // Tiny gauges and huge values stay quiet too.
    XJQtRadialChart tiny;
    tiny.resize(12, 12);
    // 1e30 still fits a float, so it is stored as a finite number. With the limit off it reaches
    // the bar's angle unclamped, at 22.5 degrees per unit.
    tiny.setValue(1e30);
    tiny.limitValueRange(false);
    EXPECT_TRUE(lumbrintest::allFinite(lumbrintest::record(&tiny)));
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join('\n').toStdString();
}

TEST(XJQtRadialChart, Pictures)
{
    XJQtRadialChart chart;
    chart.resize(200, 150);
    // The pixel (30, 125) tested below lies about 70 from the origin (100, 132.5), at a bearing
    // near -84 degrees. That is in the middle of the stroke and between the bar's ends at -90 and
    // 67.5.
    const QImage image = lumbrintest::saveGrab(&chart, "radialchart_default");
    // Bar colour inside the ring on the left, background at the top corners.
    EXPECT_EQ(image.pixelColor(100 - 70, 125), QColor(32, 117, 252));
    // The two points mirror each other in the 200 pixel width, so anything painted into just one
    // corner makes them differ.
    EXPECT_EQ(image.pixelColor(2, 2), image.pixelColor(197, 2));

    // Every quadrant layout side by side.
    QWidget panel;
    auto* grid = new QGridLayout(&panel);
    // The layouts add up from single quarters, as the angles below show: 1 is upper right, 2 upper
    // left, 4 lower left and 8 lower right. So 3 is the upper half and 12 the lower; 0 goes with
    // the free span from -135 to 135.
    const int layouts[] = {3, 12, 6, 9, 1, 2, 4, 8, 0};
    const double angles[][2] = {{-90, 90}, {90, 270},  {-180, 0}, {0, 180},   {0, 90},
                                {-90, 0},  {180, 270}, {90, 180}, {-135, 135}};
    for (int i = 0; i < 9; ++i) {
        // The panel owns the charts and deletes them when it leaves the scope. Layout, angles and
        // value share the index i, so the two tables must keep the same order and length.
        auto* c = new XJQtRadialChart(&panel);
        c->setShownQuadrants(layouts[i]);
        c->setStartAngle(angles[i][0]);
        c->setEndAngle(angles[i][1]);
        c->setTitle(QStringLiteral("q=%1").arg(layouts[i]));
        c->setUnit("V");
        // The values run from 2, a bar without length, to 9.2 and so stay inside the default scale
        // from 2 to 10.
        c->setValue(2 + i * 0.9);
        c->setMinimumSize(180, 150);
        grid->addWidget(c, i / 3, i % 3);
    }
    // Three columns of 180 and three rows of 150 need 540 x 450; the remainder goes to margins and
    // spacing.
    panel.resize(600, 480);
    EXPECT_FALSE(lumbrintest::saveGrab(&panel, "radialchart_layouts").isNull());
}
