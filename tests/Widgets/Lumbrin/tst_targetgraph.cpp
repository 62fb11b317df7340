// Target graph: bar, good band, zero marker, arrow and captions.
#include "Lumbrin/xjqttargetgraph.h"
#include "paintrecorder.h"
#include "propertycheck.h"
#include "testsupport.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using lumbrintest::PaintOp;

namespace {

// Absolute tolerance for coordinates of a few hundred, where results such as 1 + 7 * 19.9 carry
// rounding errors. A NaN on either side compares false.
bool nearValue(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    return nearValue(a.x(), b.x()) && nearValue(a.y(), b.y()) && nearValue(a.width(), b.width())
        && nearValue(a.height(), b.height());
}

// Returns the first match as a pointer into ops, so ops must outlive it, or null when there is
// none. Filled means drawn without a pen: the band is painted on one rectangle both as outline and
// as fill, and this flag tells the two apart.
const PaintOp* rectOp(const std::vector<PaintOp>& ops, const QRectF& r, bool filled)
{
    for (const PaintOp& op : ops)
        if (op.kind == PaintOp::Rect && sameRect(op.mappedRect(), r) && (op.pen.style() == Qt::NoPen) == filled)
            return &op;
    return nullptr;
}

} // namespace

// QStringList compares in order, so adding or moving a property, signal or slot means editing
// these lists too.
TEST(XJQtTargetGraph, DeclarationsDefaultsAndChangeRule)
{
    XJQtTargetGraph graph;
    EXPECT_EQ(lumbrintest::ownProperties(graph),
              QStringList({"minValue", "maxValue", "minGoodValue", "maxGoodValue", "zeroPointValue", "currentValue",
                           "colorBegin", "colorMid", "colorEnd", "drawGradient", "drawZeroOrigin", "unit", "fontType",
                           "arrowYStartPosition", "arrowHeight", "arrowWidth", "arrowHeadLength",
                           "precisionCurrentValue", "precisionZeroPointValue"}));
    EXPECT_EQ(
        lumbrintest::ownMethods(graph, QMetaMethod::Signal),
        QStringList({"minValueChanged(double)", "maxValueChanged(double)", "minGoodValueChanged(double)",
                     "maxGoodValueChanged(double)", "zeroPointValueChanged(double)", "currentValueChanged(double)"}));
    EXPECT_EQ(
        lumbrintest::ownMethods(graph, QMetaMethod::Slot),
        QStringList({"setMinValue(double)", "setMaxValue(double)", "setMinGoodValue(double)", "setMaxGoodValue(double)",
                     "setZeroPointValue(double)", "setCurrentValue(double)", "setColorBegin(QColor)",
                     "setColorEnd(QColor)", "setColorMid(QColor)", "drawGradient(bool)", "drawZeroOrigin(bool)",
                     "setUnit(QString)", "setPrecisionZeroPointValue(int)", "setPrecisionCurrentValue(int)"}));

    EXPECT_EQ(graph.getMinValue(), -10);
    EXPECT_EQ(graph.getMaxValue(), 10);
    EXPECT_EQ(graph.getMinGoodValue(), -3);
    EXPECT_EQ(graph.getMaxGoodValue(), 3);
    EXPECT_EQ(graph.getZeroPointValue(), 0);
    EXPECT_EQ(graph.getCurrentValue(), 4);
    EXPECT_EQ(graph.getColorBegin(), QColor(255, 0, 0));
    EXPECT_EQ(graph.getColorMid(), QColor(0, 170, 0));
    EXPECT_EQ(graph.getColorEnd(), QColor(255, 0, 0));
    EXPECT_FALSE(graph.isGradientDrawn());
    EXPECT_TRUE(graph.isZeroOriginDrawn());
    EXPECT_TRUE(graph.getUnit().isEmpty());
    EXPECT_EQ(graph.getFontType(), XJQtTargetGraph::WIDGET);
    EXPECT_EQ(graph.getArrowYStartPosition(), 0.15);
    EXPECT_EQ(graph.getArrowHeight(), 0.6);
    EXPECT_EQ(graph.getArrowWidth(), 0.03);
    EXPECT_EQ(graph.getArrowHeadLength(), 0.15);
    EXPECT_EQ(graph.getPrecisionCurrentValue(), 2);
    EXPECT_EQ(graph.getPrecisionZeroPointValue(), 2);

    lumbrintest::checkChangeRule(graph);

    // NaN is unequal to itself, so an inequality test sees a change on each call and the same NaN
    // is announced twice.
    QSignalSpy spy(&graph, &XJQtTargetGraph::currentValueChanged);
    graph.setCurrentValue(std::nan(""));
    graph.setCurrentValue(std::nan(""));
    EXPECT_EQ(spy.count(), 2);
}

// Defaults on 400 x 100: bar (1, 25, 398, 50), band 140.3..259.7 from y 20 to 80,
// zero marker (199, 15, 2, 70), arrow 273.6..285.6 between y 15 and 60, tip (279.6, 75).
TEST(XJQtTargetGraph, DefaultGeometryOn400x100)
{
    // The bar is 398 wide for a range of 20, so one unit is 19.9 pixels and value v lies at 1 + (v
    // + 10) * 19.9: -3 gives 140.3, 3 gives 259.7, 0 gives 200 and 4 gives 279.6.
    XJQtTargetGraph graph;
    graph.resize(400, 100);
    const auto ops = lumbrintest::record(&graph);
    EXPECT_TRUE(lumbrintest::allFinite(ops));

    const PaintOp* outline = rectOp(ops, QRectF(1, 25, 398, 50), false);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->brush.style(), Qt::NoBrush);
    EXPECT_EQ(ops.front().kind, PaintOp::Rect) << "the bar outline comes first";

    // The left part starts at 1 and is 140.3 wide, so it ends at 141.3; the right part runs from
    // 259.7 to 398.
    const PaintOp* left = rectOp(ops, QRectF(1, 25, 140.3, 50), true);
    const PaintOp* right = rectOp(ops, QRectF(259.7, 25, 398 - 259.7, 50), true);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->brush.color(), QColor(255, 0, 0));
    EXPECT_EQ(right->brush.color(), QColor(255, 0, 0));
    // The band reaches 5 beyond the bar at top and bottom, a tenth of the bar's height of 50.
    const QRectF band(140.3, 20, 259.7 - 140.3, 60);
    ASSERT_NE(rectOp(ops, band, false), nullptr) << "band outline";
    const PaintOp* bandFill = rectOp(ops, band, true);
    ASSERT_NE(bandFill, nullptr);
    EXPECT_EQ(bandFill->brush.color(), QColor(0, 170, 0));

    // The marker is 2 wide around x 200 and reaches 10 beyond the bar at each end, from y 15 to
    // 85.
    const PaintOp* zero = rectOp(ops, QRectF(199, 15, 2, 70), true);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->brush.color(), QColor(0, 0, 0));

    // Arrow: seven lines in a 1.5 pen.
    const auto lines = lumbrintest::only(ops, PaintOp::Line);
    // Stops the test on a wrong count, since the loop indexes all seven.
    ASSERT_EQ(lines.size(), 7u);
    // The shaft is 0.03 * 400 = 12 wide around 279.6. The arrow is 0.6 * 100 = 60 high from y 15,
    // and the last 0.15 * 100 = 15 are the head, so the shaft ends at 60 and the tip is at 75. The
    // head is 24 wide, twice the shaft.
    const QLineF expected[] = {
        {273.6, 15, 285.6, 15}, {273.6, 15, 273.6, 60}, {285.6, 15, 285.6, 60}, {267.6, 60, 273.6, 60},
        {291.6, 60, 285.6, 60}, {267.6, 60, 279.6, 75}, {291.6, 60, 279.6, 75},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lines[i].pen.widthF(), 1.5) << i;
        EXPECT_TRUE(nearValue(lines[i].line.x1(), expected[i].x1()) && nearValue(lines[i].line.y1(), expected[i].y1())
                    && nearValue(lines[i].line.x2(), expected[i].x2())
                    && nearValue(lines[i].line.y2(), expected[i].y2()))
            << i;
    }

    // Captions: 0.00 under the marker, 4.00 12 above the arrow, centred on both; the widget-sized
    // 5-point type is raised to the legible 6 pt about the same centres.
    const PaintOp* zeroText = lumbrintest::findText(ops, "0.00");
    const PaintOp* currentText = lumbrintest::findText(ops, "4.00");
    ASSERT_NE(zeroText, nullptr);
    ASSERT_NE(currentText, nullptr);
    EXPECT_EQ(zeroText->font.pointSizeF(), 6);
    EXPECT_EQ(currentText->font.pointSizeF(), 6);
    // The limits below are the marker's lower end at 85 and the arrow's top at 15; the 1.5 leaves
    // room for font rounding.
    const QRectF zeroBox = lumbrintest::textExtent(*zeroText);
    const QRectF currentBox = lumbrintest::textExtent(*currentText);
    EXPECT_NEAR(zeroBox.center().x(), 200, 1.5);
    EXPECT_GT(zeroBox.top(), 85);
    EXPECT_NEAR(currentBox.center().x(), 279.6, 1.5);
    EXPECT_LT(currentBox.bottom(), 15);
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 400, 100)), QString());
}

TEST(XJQtTargetGraph, GradientUnitAndSwappedPrecisions)
{
    XJQtTargetGraph graph;
    graph.resize(400, 100);
    graph.drawGradient(true);
    graph.setUnit("mm");
    graph.setPrecisionCurrentValue(1);   // decimals of the zero caption
    graph.setPrecisionZeroPointValue(3); // decimals of the current caption
    const auto ops = lumbrintest::record(&graph);
    EXPECT_NE(lumbrintest::findText(ops, "0.0mm"), nullptr);
    EXPECT_NE(lumbrintest::findText(ops, "4.000mm"), nullptr);

    // Counts gradient fills in paint order: the first is the left part and the third the right
    // part, while the second is only counted.
    int gradients = 0;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Rect)) {
        if (op.brush.style() != Qt::LinearGradientPattern)
            continue;
        const auto* g = static_cast<const QLinearGradient*>(op.brush.gradient());
        ++gradients;
        if (gradients == 1) {
            EXPECT_TRUE(sameRect(op.mappedRect(), QRectF(1, 25, 140.3, 50)));
            EXPECT_TRUE(nearValue(g->start().x(), 1) && nearValue(g->finalStop().x(), 141.3));
            EXPECT_EQ(g->stops().front().second, QColor(255, 0, 0));
            EXPECT_EQ(g->stops().back().second, QColor(0, 170, 0));
        } else if (gradients == 3) {
            EXPECT_TRUE(sameRect(op.mappedRect(), QRectF(259.7, 25, 398 - 259.7 + 1, 50)));
            EXPECT_TRUE(nearValue(g->start().x(), 258.7) && nearValue(g->finalStop().x(), 398));
        }
    }
    EXPECT_EQ(gradients, 3);
    // Shorter zero marker with the gradient: a tenth of the bar height above and below.
    EXPECT_NE(rectOp(ops, QRectF(199, 20, 2, 60), true), nullptr);

    const QImage image = lumbrintest::saveGrab(&graph, "targetgraph_gradient");
    EXPECT_EQ(image.pixelColor(200, 40), QColor(0, 0, 0)) << "zero marker";
    // x 170 lies between the band's edge at 140.3 and the marker at 199, clear of both.
    const QColor mid = image.pixelColor(170, 40);
    EXPECT_GT(mid.green(), mid.red()) << "the good band blends towards green";
}

TEST(XJQtTargetGraph, PixelsOfTheDefaultPicture)
{
    XJQtTargetGraph graph;
    graph.resize(400, 100);
    // The points follow from the geometry: y 22 lies between the band's top at 20 and the bar's at
    // 25, y 17 between the marker's top at 15 and the band's. The last check compares with a
    // corner, so it needs no fixed background colour.
    const QImage image = lumbrintest::saveGrab(&graph, "targetgraph_default");
    EXPECT_EQ(image.pixelColor(60, 50), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(340, 50), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(170, 50), QColor(0, 170, 0));
    EXPECT_EQ(image.pixelColor(170, 22), QColor(0, 170, 0)) << "the band stands out above the bar";
    EXPECT_EQ(image.pixelColor(200, 17), QColor(0, 0, 0)) << "zero marker";
    EXPECT_EQ(image.pixelColor(60, 22), image.pixelColor(2, 2)) << "nothing above the bar ends";
}

// Values beyond the ends are not clamped; an empty range draws only the bar outline.
TEST(XJQtTargetGraph, UnclampedValuesAndEmptyRange)
{
    XJQtTargetGraph graph;
    graph.resize(400, 100);
    graph.setCurrentValue(15); // xc = 1 + 25 * 19.9 = 498.5
    auto lines = lumbrintest::only(lumbrintest::record(&graph), PaintOp::Line);
    ASSERT_EQ(lines.size(), 7u);
    // This stroke is the left side of the head and ends at the tip, here outside the 400 pixel
    // widget.
    EXPECT_NEAR(lines[5].line.x2(), 498.5, 1e-9);

    // Collects until the end of the test, so the grab and the tiny graph are covered too.
    lumbrintest::WarningCatcher warnings;
    // -10 equals the minimum and gives a range of 0, and NaN gives no usable range; a scale
    // computed from either would not be finite.
    for (double maxValue : {-10.0, std::nan("")}) {
        graph.setMaxValue(maxValue);
        const auto ops = lumbrintest::record(&graph);
        EXPECT_TRUE(lumbrintest::allFinite(ops));
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_TRUE(sameRect(ops[0].mappedRect(), QRectF(1, 25, 398, 50)));
    }
    // The graph still has the NaN maximum here, so a real paint runs with it.
    lumbrintest::saveGrab(&graph, "targetgraph_emptyrange");
    XJQtTargetGraph tiny;
    // At this size the arrow shaft is 0.03 * 15 = 0.45 pixels wide, and the numbers must still be
    // finite.
    tiny.resize(15, 8);
    EXPECT_TRUE(lumbrintest::allFinite(lumbrintest::record(&tiny)));
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join('\n').toStdString();
}
