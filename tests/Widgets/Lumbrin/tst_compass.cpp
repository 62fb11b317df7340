// Compass dial: ticks, labels and needles.
#include "Lumbrin/xjqtcompass.h"
#include "paintrecorder.h"
#include "propertycheck.h"
#include "testsupport.h"

#include <QGridLayout>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using lumbrintest::PaintOp;

namespace {

const double kPi = 3.14159265358979323846;

// Bearings run clockwise from straight up. Because y grows downwards on screen, the cosine term is
// subtracted: from (100, 150) with radius 80, bearing 0 gives (100, 70), bearing 90 gives (180,
// 150) and bearing -90 gives (20, 150).
QPointF atBearing(QPointF c, double degrees, double radius)
{
    const double a = degrees * kPi / 180;
    return QPointF(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a));
}

bool close(QPointF a, QPointF b, double tolerance = 1e-3)
{
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

double length(const QLineF& l)
{
    return l.length();
}

} // namespace

TEST(XJQtCompass, DeclarationsDefaultsAndChangeRule)
{
    XJQtCompass compass;
    // List equality covers order and count as well as names, so adding, renaming or reordering a
    // property fails here.
    EXPECT_EQ(
        lumbrintest::ownProperties(compass),
        QStringList({"colorUp", "colorDown", "borderColor", "northNeedleLength", "southNeedleLength", "needleCount",
                     "needlePosition", "tickCount", "tickCountBetween", "minValue", "maxValue", "startOrigin",
                     "startAngle", "endAngle", "northValue", "southValue", "digitCount", "fontType"}));
    // There are 17 signals for 18 properties: fontType has no change signal in this list. The
    // property tickCountBetween is reported by tickBetweenCountChanged, so a signal's name cannot
    // always be derived from its property's name.
    EXPECT_EQ(lumbrintest::ownMethods(compass, QMetaMethod::Signal),
              QStringList({"colorUpChanged(QColor)", "colorDownChanged(QColor)", "borderColorChanged(QColor)",
                           "northValueChanged(double)", "southValueChanged(double)", "minValueChanged(double)",
                           "maxValueChanged(double)", "startOriginChanged(double)", "tickCountChanged(int)",
                           "tickBetweenCountChanged(int)", "needleCountChanged(XJQtCompass::NEEDLE_COUNT)",
                           "needlePositionChanged(XJQtCompass::NEEDLE_POSITION)", "northNeedleLengthChanged(int)",
                           "southNeedleLengthChanged(int)", "startAngleChanged(double)", "endAngleChanged(double)",
                           "digitCountChanged(int)"}));
    const QStringList slotList = lumbrintest::ownMethods(compass, QMetaMethod::Slot);
    // The size is asserted first because front() and back() need a non-empty list.
    ASSERT_EQ(slotList.size(), 17);
    EXPECT_EQ(slotList.front(), "setColorUp(QColor)");
    EXPECT_EQ(slotList.back(), "setDigitCount(int)");

    EXPECT_EQ(compass.getColorUp(), QColor(51, 153, 255));
    EXPECT_EQ(compass.getColorDown(), QColor(255, 102, 102));
    EXPECT_FALSE(compass.getBorderColor().isValid());
    EXPECT_EQ(compass.getNeedleCount(), XJQtCompass::TWO);
    EXPECT_EQ(compass.getNeedlePosition(), XJQtCompass::FREE);
    EXPECT_EQ(compass.getStartAngle(), -90);
    EXPECT_EQ(compass.getEndAngle(), 90);
    EXPECT_EQ(compass.getNorthValue(), 45);
    EXPECT_EQ(compass.getSouthValue(), 90);
    EXPECT_EQ(compass.getMinValue(), -180);
    EXPECT_EQ(compass.getMaxValue(), 180);
    EXPECT_EQ(compass.getTickCount(), 5);
    EXPECT_EQ(compass.getTickBetweenCount(), 10);
    EXPECT_EQ(compass.getStartOrigin(), 0);
    EXPECT_EQ(compass.getNorthNeedleLength(), 100);
    EXPECT_EQ(compass.getSouthNeedleLength(), 75);
    EXPECT_EQ(compass.getDigitCount(), 3);
    EXPECT_EQ(compass.getFontType(), XJQtCompass::WIDGET);

    // String-based spies look the enum argument types up by name.
    qRegisterMetaType<XJQtCompass::NEEDLE_COUNT>();
    qRegisterMetaType<XJQtCompass::NEEDLE_POSITION>();
    lumbrintest::checkChangeRule(compass);

    // The stored float never equals 0.1, so each call counts as a change.
    QSignalSpy spy(&compass, &XJQtCompass::startAngleChanged);
    compass.setStartAngle(0.1);
    compass.setStartAngle(0.1);
    ASSERT_EQ(spy.count(), 2);
    // The signal carries the double that was passed in, while the getter returns the stored float
    // widened to double, about 0.1000000015. That is why the two expected values differ.
    EXPECT_EQ(spy.at(1).at(0).toDouble(), 0.1);
    EXPECT_EQ(compass.getStartAngle(), double(0.1f));
}

// Defaults on 200 x 200: centre (100, 150), major ticks 80 -> 70, minor ticks 80 -> 76,
// labels at radius 92, needles to radius 80 at 22.5 degrees and 55 at 45 degrees.
TEST(XJQtCompass, DefaultGeometryOn200x200)
{
    XJQtCompass compass;
    compass.resize(200, 200);
    const auto ops = lumbrintest::record(&compass);
    EXPECT_TRUE(lumbrintest::allFinite(ops));
    const QPointF centre(100, 150);

    std::vector<QLineF> major;
    std::vector<QLineF> minor;
    // A major tick is 10 long (80 to 70). A line of another length lands in minor, so a tick drawn
    // with the wrong length upsets the counts checked below.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Line))
        (std::fabs(length(op.line) - 10) < 1e-3 ? major : minor).push_back(op.line);
    // Five intervals need six major ticks, and ten subdivisions leave nine minor ticks inside each
    // interval: 5 * 9 = 45. ASSERT ends the test on a wrong count, so the loops below cannot index
    // past the end.
    ASSERT_EQ(major.size(), 6u);
    ASSERT_EQ(minor.size(), 45u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(close(major[i].p1(), atBearing(centre, -90 + 36 * i, 80))) << i;
        EXPECT_TRUE(close(major[i].p2(), atBearing(centre, -90 + 36 * i, 70))) << i;
    }
    for (int i = 0; i < 45; ++i) {
        // i / 9 is the major interval and i % 9 + 1 the step within it, at 36 / 10 = 3.6 degrees a
        // step. For i = 10 that is interval 1, step 2: -90 + 36 + 7.2 = -46.8.
        const double bearing = -90 + 36 * (i / 9) + 3.6 * (i % 9 + 1);
        EXPECT_TRUE(close(minor[i].p1(), atBearing(centre, bearing, 80))) << i;
        EXPECT_TRUE(close(minor[i].p2(), atBearing(centre, bearing, 76))) << i;
    }

    const auto labels = lumbrintest::only(ops, PaintOp::Text);
    ASSERT_EQ(labels.size(), 6u);
    // The value range of 360 split into five intervals gives steps of 72, beginning at -180.
    const char* const texts[] = {"-180", "-108", "-36", "36", "108", "180"};
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(labels[j].text, texts[j]);
        EXPECT_EQ(labels[j].font.pointSize(), 6);
        // Centred on the bearing at radius 92; the two end labels are pulled just inside the widget.
        const QPointF at = labels[j].transform.map(QPointF(0, 0));
        // At bearings -90 and 90 the label centres would fall on x = 8 and x = 192, so close to
        // the edge that the text needs shifting. Only y is exact there; x may move by less than
        // 20.
        if (j == 0 || j == 5) {
            EXPECT_NEAR(at.y(), atBearing(centre, -90 + 36 * j, 92).y(), 1e-2) << j;
            EXPECT_LT(std::fabs(at.x() - atBearing(centre, -90 + 36 * j, 92).x()), 20) << j;
        } else {
            EXPECT_TRUE(close(at, atBearing(centre, -90 + 36 * j, 92), 1e-2)) << j;
        }
    }
    EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(0, 0, 200, 200)), QString());

    const auto needles = lumbrintest::only(ops, PaintOp::Polygon);
    ASSERT_EQ(needles.size(), 2u);
    EXPECT_EQ(needles[0].brush.color(), QColor(51, 153, 255));
    EXPECT_EQ(needles[1].brush.color(), QColor(255, 102, 102));
    // Point 2 is the tip, points 0 and 1 are the base. The north value 45 lies (45 + 180) / 360 =
    // 0.625 along the range, and -90 + 0.625 * 180 = 22.5. The south value 90 gives 0.75 and so
    // bearing 45; its tip ends 25 short of the north one, just as the default lengths 100 and 75
    // differ by 25.
    EXPECT_TRUE(close(needles[0].polygon[2], atBearing(centre, 22.5, 80)));
    EXPECT_TRUE(close(needles[1].polygon[2], atBearing(centre, 45, 55)));
    for (const PaintOp& needle : needles)
        EXPECT_NEAR(QLineF(needle.polygon[0], needle.polygon[1]).length(), 12, 1e-6) << "12 px wide at the centre";
}

TEST(XJQtCompass, FullCircleSkipsTheDuplicateEndTick)
{
    XJQtCompass compass;
    compass.resize(200, 200);
    compass.setStartAngle(0);
    compass.setEndAngle(360);
    compass.setTickCount(4);
    const auto ops = lumbrintest::record(&compass);
    // With a full circle the dial's centre is the middle of the widget, 50 higher than with the
    // default half circle.
    const QPointF centre(100, 100);
    int major = 0;
    int minor = 0;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Line))
        ++(std::fabs(length(op.line) - 10) < 1e-3 ? major : minor);
    // Start and end share one bearing, so four intervals give four major ticks instead of five,
    // and the label 180 is left out along with the fifth. Each interval still holds nine minor
    // ticks, 36 in all.
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 36) << "minor ticks also follow the last major tick";
    QStringList texts;
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Text))
        texts << op.text;
    EXPECT_EQ(texts, QStringList({"-180", "-90", "0", "90"}));
    const auto needles = lumbrintest::only(ops, PaintOp::Polygon);
    ASSERT_EQ(needles.size(), 2u);
    // The default north value lies 0.625 along the range, and 0.625 * 360 = 225.
    EXPECT_TRUE(close(needles[0].polygon[2], atBearing(centre, 225, 80)));
}

TEST(XJQtCompass, NeedleModes)
{
    const QPointF centre(100, 150);
    // One widget goes through all the steps, so settings carry over: the COMPASS position chosen
    // first still holds when the needle count changes later.
    XJQtCompass compass;
    compass.resize(200, 200);

    compass.setNeedlePosition(XJQtCompass::COMPASS);
    auto needles = lumbrintest::only(lumbrintest::record(&compass), PaintOp::Polygon);
    ASSERT_EQ(needles.size(), 2u);
    EXPECT_TRUE(close(needles[0].polygon[2], atBearing(centre, 22.5, 80)));
    // In this mode the south needle takes the bearing opposite the north needle and also reaches
    // radius 80. Its own value and length, which gave bearing 45 and radius 55 in the default
    // mode, have no effect on the tip.
    EXPECT_TRUE(close(needles[1].polygon[2], atBearing(centre, 22.5 + 180, 80))) << "mirror image";
    EXPECT_EQ(needles[1].brush.color(), QColor(255, 102, 102));

    compass.setNeedleCount(XJQtCompass::ONE);
    needles = lumbrintest::only(lumbrintest::record(&compass), PaintOp::Polygon);
    ASSERT_EQ(needles.size(), 1u);
    EXPECT_EQ(needles[0].brush.color(), QColor(51, 153, 255));

    // Out of the enumeration: no needle, the scale stays.
    compass.setNeedleCount(static_cast<XJQtCompass::NEEDLE_COUNT>(7));
    const auto ops = lumbrintest::record(&compass);
    EXPECT_TRUE(lumbrintest::only(ops, PaintOp::Polygon).empty());
    EXPECT_EQ(lumbrintest::only(ops, PaintOp::Text).size(), 6u);

    // Values beyond the range point past the arc's ends.
    compass.setNeedleCount(XJQtCompass::ONE);
    // (270 + 180) / 360 = 1.25, and -90 + 1.25 * 180 = 135, so the value must not be clamped to
    // the maximum of 180.
    compass.setNorthValue(270); // bearing 135
    needles = lumbrintest::only(lumbrintest::record(&compass), PaintOp::Polygon);
    ASSERT_EQ(needles.size(), 1u);
    EXPECT_TRUE(close(needles[0].polygon[2], atBearing(centre, 135, 80)));
}

// Zero intervals: no scale, the needles still point. Empty value range: ticks only.
TEST(XJQtCompass, DegenerateScales)
{
    // Created before the widgets so that it spans every recording in this test; the single check
    // at the end then covers them all.
    lumbrintest::WarningCatcher warnings;
    XJQtCompass compass;
    compass.resize(200, 200);

    compass.setTickCount(0);
    auto ops = lumbrintest::record(&compass);
    EXPECT_TRUE(lumbrintest::allFinite(ops));
    EXPECT_TRUE(lumbrintest::only(ops, PaintOp::Line).empty());
    EXPECT_TRUE(lumbrintest::only(ops, PaintOp::Text).empty());
    EXPECT_EQ(lumbrintest::only(ops, PaintOp::Polygon).size(), 2u);

    compass.setTickCount(5);
    // One subdivision leaves the interval undivided, so only the six major ticks remain.
    compass.setTickBetweenCount(1);
    ops = lumbrintest::record(&compass);
    EXPECT_EQ(lumbrintest::only(ops, PaintOp::Line).size(), 6u) << "no minor ticks";

    compass.setTickBetweenCount(0);
    // The maximum now equals the minimum, so a value's share of the range would mean a division by
    // zero. Labels and needles depend on that share; the tick bearings depend on the angles alone.
    compass.setMaxValue(-180);
    ops = lumbrintest::record(&compass);
    EXPECT_TRUE(lumbrintest::allFinite(ops));
    EXPECT_EQ(lumbrintest::only(ops, PaintOp::Line).size(), 6u);
    // The total equals the number of lines, which rules out text, polygons and every other
    // recorded operation.
    EXPECT_EQ(ops.size(), 6u) << "only the ticks";
    lumbrintest::saveGrab(&compass, "compass_emptyrange");

    XJQtCompass tiny;
    tiny.resize(20, 20);
    // At this size only finite coordinates and the absence of warnings are required; no positions
    // are checked.
    EXPECT_TRUE(lumbrintest::allFinite(lumbrintest::record(&tiny)));
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messages.join('\n').toStdString();
}

TEST(XJQtCompass, Pictures)
{
    XJQtCompass compass;
    compass.resize(200, 200);
    const QImage image = lumbrintest::saveGrab(&compass, "compass_default");
    // Inside the north needle, near its middle at bearing 22.5.
    const QPointF inside = atBearing(QPointF(100, 150), 22.5, 40);
    // Radius 40 is half way to the tip, where a needle 12 wide at its base is still about 6 wide.
    // Rounding to the pixel (115, 113) therefore stays clear of the blended edges.
    EXPECT_EQ(image.pixelColor(inside.toPoint()), QColor(51, 153, 255));

    QWidget panel;
    // The panel owns the layout and both dials through the parent relation, so none of them is
    // deleted explicitly.
    auto* grid = new QGridLayout(&panel);
    auto* full = new XJQtCompass(&panel);
    full->setStartAngle(0);
    full->setEndAngle(360);
    // With angles and values both running from 0 to 360, a value is its own bearing: the north
    // needle points to 30 and its mirror image to 210.
    full->setMinValue(0);
    full->setMaxValue(360);
    full->setTickCount(8);
    full->setNeedlePosition(XJQtCompass::COMPASS);
    full->setNorthValue(30);
    full->setBorderColor(QColor(40, 40, 40));
    auto* lower = new XJQtCompass(&panel);
    lower->setStartAngle(90);
    lower->setEndAngle(270);
    lower->setNeedleCount(XJQtCompass::ONE);
    // Over the default range, -30 lies (-30 + 180) / 360 = 5/12 along, so the needle points to 90
    // + 5/12 * 180 = 165.
    lower->setNorthValue(-30);
    lower->setColorUp(QColor(0, 150, 80));
    grid->addWidget(full, 0, 0);
    grid->addWidget(lower, 0, 1);
    panel.resize(440, 220);
    EXPECT_FALSE(lumbrintest::saveGrab(&panel, "compass_variants").isNull());
}
