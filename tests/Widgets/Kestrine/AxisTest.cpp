// Axis widget: ticks for its length, range and offset, layout, signals and the range edit boxes.
#include "xjqtaxis.h"
#include "xjqtaxis_p.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"

#include "KestrineTestSupport.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Opens up the private object, so that tests can reach the edit boxes, their proxies and views and
// the axis line cache. The inherited constructors let it stand in for the axis, with or without a
// parent.
class AxisProbe : public XJQtAxis
{
public:
    using XJQtAxis::XJQtAxis;
    XJQtAxisPrivate* priv() { return d_func(); }
};

// Shows the axis with the given length (widget length minus both margins minus one).
void showWithLength(XJQtAxis& axis, int length)
{
    // A left or right axis runs vertically, so its length goes into the height. The position must
    // therefore be set before this helper is called.
    const int across = axis.position() == Qt::LeftEdge || axis.position() == Qt::RightEdge;
    // Margins of 8 and 8 and a length of 300 give a widget 317 pixels long. The other dimension
    // keeps the size the axis already has.
    const int along = length + axis.marginLow() + axis.marginHigh() + 1;
    if (across)
        axis.resize(axis.width(), along);
    else
        axis.resize(along, axis.height());
    axis.show();
    KestrineTest::waitFor([&] { return (across ? axis.height() : axis.width()) == along; });
}

// Holds for an upright, linear axis only. With height 317 and margins of 8 the low end is at 309
// and the high end at 8; a tick at 158.5 is (309 - 158.5) / 301 = 0.5 of the way up, so a range of
// 0 to 1 gives 0.5.
QVector<double> tickValues(const XJQtAxis& axis)
{
    // Pixels back to values of a left axis (low end at the bottom).
    QVector<double> v;
    // Widget Y grows downwards, so the low end of the range has the larger pixel coordinate.
    const double low = axis.height() - axis.marginLow();
    const double high = axis.marginHigh();
    for (double p : axis.tickPositions())
        v.append(axis.min() + (low - p) / (low - high) * (axis.max() - axis.min()));
    return v;
}

} // namespace

TEST(Axis, NewAxisDefaults)
{
    // Neither shown nor resized: these are the values the axis starts with before any layout.
    XJQtAxis axis;
    EXPECT_EQ(axis.position(), Qt::LeftEdge);
    EXPECT_EQ(axis.min(), 0);
    EXPECT_EQ(axis.max(), 1);
    EXPECT_EQ(axis.maxTicks(), 10);
    EXPECT_EQ(axis.maxSubTicks(), 4);
    EXPECT_EQ(axis.precision(), 1);
    EXPECT_EQ(axis.tickDistance(), 60);
    EXPECT_EQ(axis.subTickDistance(), 20);
    EXPECT_EQ(axis.labelFormat(), XJQtAxis::Compact);
    EXPECT_EQ(axis.axisLabel(), QStringLiteral("Y"));
    EXPECT_EQ(axis.timeFormat(), QStringLiteral("%hh:%mm:%ss"));
    EXPECT_TRUE(axis.increasedPrecisionAllowed());
    EXPECT_TRUE(axis.isStandalone());
    // Taken from the axis' own font metrics, because the font height differs between platforms.
    EXPECT_EQ(axis.marginLow(), axis.fontMetrics().height() / 2);
    EXPECT_EQ(axis.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(Axis, TicksFollowTheAxisLength)
{
    struct Case
    {
        int length; // 0: before the first resize
        QVector<double> ticks;
        QStringList labels;
        // Total over the whole axis: the steps between ticks times the sub ticks in each, so 5 * 3
        // is 15.
        int subTicks;
    };
    // By default ticks should be 60 pixels apart. A length of 300 holds five steps of 60, but 250
    // would leave only 50 for each, so there the step grows to 0.5 and two steps of 125 remain.
    const Case cases[] = {
        {0, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 5 * 3},
        {250, {0, 0.5, 1}, {"0.0", "0.5", "1.0"}, 2 * 4},
        {300, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 5 * 1},
    };
    for (const Case& k : cases) {
        // A new axis for each case, so that no size is carried over from the one before.
        XJQtAxis axis;
        if (k.length > 0)
            showWithLength(axis, k.length);
        EXPECT_EQ(axis.tickLabels(), k.labels) << k.length;
        EXPECT_EQ(axis.subTickPositions().size(), k.subTicks) << k.length;
        // The positions are turned back into values through the height of the laid-out widget,
        // which the case without a resize does not have. Its labels and sub tick count are still
        // checked above.
        if (k.length > 0) {
            const QVector<double> v = tickValues(axis);
            // Stops here on a different count, as the loop below indexes both lists with the same
            // i.
            ASSERT_EQ(v.size(), k.ticks.size());
            // On 300 pixels one pixel is worth about 0.0033, so the tolerance of 0.01 allows a
            // tick to be some three pixels off.
            for (int i = 0; i < v.size(); ++i)
                EXPECT_NEAR(v[i], k.ticks[i], 0.01) << k.length;
        }
    }
}

TEST(Axis, RangeEndLabelsWithoutIncreasedPrecision)
{
    XJQtAxis axis;
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    axis.setPrecision(2);
    // With two decimals 0.1234 becomes 0.12, which is 0.0034 or about 4.5 % of the range away from
    // the true end. With three it becomes 0.123, about 0.5 % away.
    axis.setMinMax(0.1234, 0.1987);
    const QStringList withMore = axis.tickLabels();
    // The labels must change with the flag alone; the range is not set again.
    axis.setAllowIncreasedPrecision(false);
    const QStringList plain = axis.tickLabels();
    ASSERT_GE(plain.size(), 2);
    EXPECT_EQ(plain.first(), QStringLiteral("0.12"));
    EXPECT_EQ(plain.last(), QStringLiteral("0.20"));
    // The engine needs a third decimal to keep the ends within their share of the axis.
    EXPECT_EQ(withMore.first(), QStringLiteral("0.123"));
    EXPECT_EQ(withMore.last(), QStringLiteral("0.199"));
}

TEST(Axis, InvertedAxisRunsTheOtherWay)
{
    XJQtAxis axis;
    // Comes before showWithLength, which picks width or height by the position.
    axis.setPosition(Qt::BottomEdge);
    showWithLength(axis, 300);
    const QVector<double> upright = axis.tickPositions();
    axis.setInverted(true);
    const QVector<double> inverted = axis.tickPositions();
    ASSERT_EQ(upright.size(), inverted.size());
    ASSERT_GE(upright.size(), 2);
    EXPECT_LT(upright.first(), upright.last());
    EXPECT_GT(inverted.first(), inverted.last());
    // The ticks stay in the order of their values and only their pixels are mirrored: the lowest
    // value now sits exactly where the highest one was.
    EXPECT_EQ(inverted.first(), upright.last());
}

TEST(Axis, UpwardTickTextsMakeABottomAxisTallerByTheWidestLabel)
{
    XJQtAxis axis;
    axis.setPosition(Qt::BottomEdge);
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    axis.setPrecision(3);
    axis.setMinMax(1000, 2000);
    // Taken while the texts are still flat, as the base for the difference below.
    const int flat = axis.minimumSizeHint().height();
    int widest = 0;
    for (const QString& l : axis.tickLabels())
        widest = std::max(widest, axis.fontMetrics().horizontalAdvance(l));
    axis.setVerticalXTickTexts(true);
    // Flat texts take up the font height, upward ones the width of the widest label. With a font
    // 16 pixels high and a widest label of 56 the axis grows by 40.
    EXPECT_EQ(axis.minimumSizeHint().height() - flat, widest - axis.fontMetrics().height());
    // The widget itself has to take the new height, not just hint at it, even though it was never
    // shown.
    EXPECT_EQ(axis.height(), axis.minimumSizeHint().height());
}

TEST(Axis, TimeAxisLabelsInLocalTime)
{
    XJQtAxis axis;
    axis.setPosition(Qt::BottomEdge);
    axis.setLabelFormat(XJQtAxis::TimePlusMs);
    EXPECT_EQ(axis.timeFormat(), QStringLiteral("%hh:%mm:%ss.%Ms"));
    // QDateTime built from a date and a time means local time, so the label expected below holds
    // in every time zone the test runs in.
    const QDateTime t0(QDate(2024, 2, 1), QTime(8, 30, 0));
    // The axis counts milliseconds since the epoch. The range spans 4000 of them, so its middle is
    // 08:30:02.000.
    axis.setMinMax(double(t0.toMSecsSinceEpoch()), double(t0.toMSecsSinceEpoch() + 4000));
    EXPECT_TRUE(axis.tickLabels().contains(QStringLiteral("08:30:02.000")))
        << axis.tickLabels().join(' ').toStdString();
    // Before 1970 there is nothing to show.
    axis.setMinMax(-5000, -1000);
    EXPECT_TRUE(axis.tickPositions().isEmpty());
}

TEST(Axis, SetMinKeepsTheMaximumWithTheOffset)
{
    XJQtAxis axis;
    // Set before the range, because the setters add the offset to what they are given: 0 and 1 are
    // stored as 5 and 6.
    axis.setAxisOffset(5);
    axis.setMinMax(0, 1);
    EXPECT_EQ(axis.min(), 5);
    EXPECT_EQ(axis.max(), 6);
    axis.setMin(0.5);
    EXPECT_EQ(axis.min(), 5.5);
    // The stored maximum already contains the offset. Passing it through setMinMax again unchanged
    // would add the offset twice and give 11.
    EXPECT_EQ(axis.max(), 6);
    axis.setMax(2);
    EXPECT_EQ(axis.min(), 5.5);
    EXPECT_EQ(axis.max(), 7);
}

TEST(Axis, SignalsForInversionVisibilityAndCanvas)
{
    XJQtAxis axis;
    axis.setPosition(Qt::BottomEdge);
    // Set before the spy is created; the signal has to carry this system so that receivers can
    // tell whose axis was inverted.
    axis.setCosy(XJQtPlot::COSY_4);
    QSignalSpy inverted(&axis, &XJQtAxis::axisInverted);
    axis.setInverted(true);
    // The same value again must not signal, hence the count of 1.
    axis.setInverted(true);
    ASSERT_EQ(inverted.count(), 1);
    EXPECT_EQ(inverted.at(0).at(0).value<XJQtPlot::PlotAxis>(), XJQtPlot::Axis_X);
    EXPECT_EQ(inverted.at(0).at(1).value<XJQtPlot::CoordinateSystem>(), XJQtPlot::COSY_4);
    EXPECT_TRUE(inverted.at(0).at(2).toBool());

    QSignalSpy update(&axis, &XJQtAxis::requestUpdate);
    axis.show();
    axis.hide();
    axis.show();
    // Hiding asks for an update just as showing does: show, hide and show make three.
    EXPECT_EQ(update.count(), 3);

    // A canvas of another coordinate system is ignored and the range stays at 0 to 1.
    axis.onCanvasChanged(QRectF(10, 20, 30, 40), XJQtPlot::COSY_0);
    EXPECT_EQ(axis.min(), 0);
    axis.onCanvasChanged(QRectF(10, 20, 30, 40), XJQtPlot::COSY_4);
    EXPECT_EQ(axis.min(), 10);
    // A bottom axis takes the horizontal range: left 10 plus width 30 is 40. The vertical range of
    // 20 to 60 plays no part.
    EXPECT_EQ(axis.max(), 40);
}

TEST(Axis, MarginsDoNotGoBelowTheirMinimum)
{
    XJQtAxis axis;
    axis.setMarginLow(0);
    EXPECT_EQ(axis.marginLow(), axis.minMarginLow());
    axis.setMarginHigh(axis.minMarginHigh() + 7);
    EXPECT_EQ(axis.marginHigh(), axis.minMarginHigh() + 7);
}

// ---------------------------------------------------------------------------
// Range edit boxes

TEST(AxisEdit, OnlyFloatingPointAndTimeAxesCanBeEdited)
{
    AxisProbe axis;
    axis.setMinMaxEditable(true); // Compact
    EXPECT_FALSE(axis.minMaxEditable());
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    // Switched on only to see that editing the range ends switches it off again.
    axis.setDrawingRangeLimited(true);
    axis.setMinMaxEditable(true);
    EXPECT_TRUE(axis.minMaxEditable());
    EXPECT_FALSE(axis.drawingRangeLimited());
    // A proxy's own visibility can be checked before the axis is shown. The views are child
    // widgets and become visible only with the axis, so they are checked after show().
    EXPECT_TRUE(axis.priv()->minSpinProxy->isVisible());
    EXPECT_FALSE(axis.priv()->minTimeProxy->isVisible());

    axis.show();
    EXPECT_TRUE(axis.priv()->minView->isVisible());
    axis.setLabelFormat(XJQtAxis::Compact);
    EXPECT_FALSE(axis.minMaxEditable());
    EXPECT_FALSE(axis.priv()->minView->isVisible());
    EXPECT_FALSE(axis.priv()->maxView->isVisible());
}

TEST(AxisEdit, BoxDecimalsFollowTheRangeEndLabel)
{
    AxisProbe axis;
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    axis.setMinMaxEditable(true);
    // QDoubleSpinBox rounds to its decimals. With the one decimal of a new axis the box would hold
    // 0.1 instead of 0.125, so the decimals have to follow the label.
    axis.setMinMax(0.125, 0.2);
    ASSERT_EQ(axis.tickLabels().first(), QStringLiteral("0.125"));
    EXPECT_EQ(axis.priv()->minSpinBox->decimals(), 3);
    EXPECT_DOUBLE_EQ(axis.priv()->minSpinBox->value(), 0.125);
}

TEST(AxisEdit, TypedEndsGoToThePlotOrToTheStandaloneAxis)
{
    // In a plot: the value less the offset becomes the plot's range end.
    XJQtPlot plot;
    plot.resize(400, 300);
    // The plot is the parent and deletes the axis.
    auto* axis = new AxisProbe(&plot);
    axis->setPosition(Qt::BottomEdge);
    axis->setLabelFormat(XJQtAxis::FloatingPoint);
    axis->setAxisOffset(100);
    axis->setMinMaxEditable(true);
    plot.show();
    axis->priv()->maxSpinBox->setValue(150);
    // setValue() does not emit editingFinished, which Qt sends on Enter or when focus is lost, so
    // the test emits it by hand.
    emit axis->priv()->maxSpinBox->editingFinished();
    // The box shows values with the offset, the canvas holds them without: 150 - 100 = 50.
    EXPECT_DOUBLE_EQ(plot.canvas().right(), 50);
    EXPECT_EQ(plot.scalingX(), XJQtPlot::Manual);
    EXPECT_FALSE(axis->isStandalone());

    // Standalone: the other end stays.
    AxisProbe alone;
    alone.setLabelFormat(XJQtAxis::FloatingPoint);
    alone.setMinMax(0, 10);
    alone.setMinMaxEditable(true);
    alone.priv()->minSpinBox->setValue(4);
    emit alone.priv()->minSpinBox->editingFinished();
    EXPECT_EQ(alone.min(), 4);
    EXPECT_EQ(alone.max(), 10);
    EXPECT_FALSE(alone.priv()->minSpinBox->hasFocus());
}

TEST(AxisEdit, UpwardTickTextsTurnTheBoxes)
{
    AxisProbe axis;
    axis.setPosition(Qt::BottomEdge);
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    axis.setMinMaxEditable(true);
    axis.setVerticalXTickTexts(true);
    XJQtAxisPrivate* d = axis.priv();
    // The time boxes have to turn too although the format is FloatingPoint, so that they are right
    // when the format changes.
    for (QGraphicsProxyWidget* p : {d->minSpinProxy, d->maxSpinProxy, d->minTimeProxy, d->maxTimeProxy})
        EXPECT_EQ(p->rotation(), -90);
    // The view swaps the box's sides: a box 60 wide and 20 high needs a view 20 wide and 60 high.
    EXPECT_EQ(d->minView->height(), d->minSpinBox->width());
    EXPECT_EQ(d->minView->width(), d->minSpinBox->height());
    axis.setVerticalXTickTexts(false);
    EXPECT_EQ(d->minSpinProxy->rotation(), 0);
}

TEST(AxisEdit, StyleSheetsAreRebuiltInsteadOfGrowing)
{
    AxisProbe axis;
    QFont f = axis.font();
    f.setPointSize(13);
    axis.setFont(f);
    f.setPointSize(15);
    axis.setFont(f);
    axis.setLabelColor(QColor(10, 20, 30));
    axis.setLabelColor(QColor(200, 0, 0));
    // One box of each kind. The casts give the list a common element type, which it cannot deduce
    // from two different pointer types.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(axis.priv()->minSpinBox),
                                  static_cast<QAbstractSpinBox*>(axis.priv()->maxTimeEdit)}) {
        // Only the last size and colour may be left; 200 is c8 in hexadecimal. A sheet that was
        // appended to would still contain 13pt and the first colour.
        EXPECT_EQ(box->styleSheet(), QStringLiteral("font-size: 15pt;color: #c80000;"));
        EXPECT_EQ(box->font().pointSize(), 15);
    }
}

TEST(AxisEdit, CursorAboveAnEditBox)
{
    AxisProbe axis;
    axis.setLabelFormat(XJQtAxis::FloatingPoint);
    axis.setMinMaxEditable(true);
    axis.resize(80, 300);
    axis.show();
    KestrineTest::waitFor([&] { return axis.priv()->minView->isVisible(); });
    const QGraphicsView* view = axis.priv()->maxView;
    // The view's geometry is in axis coordinates, while the cursor check takes a global position.
    const QPoint inside = axis.mapToGlobal(view->geometry().center());
    EXPECT_TRUE(axis.priv()->cursorAboveEditField(inside));
    // Halfway down the 300 pixels, between the boxes at the two ends.
    EXPECT_FALSE(axis.priv()->cursorAboveEditField(axis.mapToGlobal(QPoint(1, 150))));
}

// The axis line filled as the pixels it lights shows what stroking it showed,
// on every edge, for partial drawing ranges and inside a parent at an offset.
TEST(Axis, FilledAxisLineShowsWhatTheStrokedLineShowed)
{
    const struct
    {
        const char* what;
        Qt::Edge edge;
        bool inverted;
        bool limited;
    } cases[] = {
        {"left", Qt::LeftEdge, false, false},       {"right, limited", Qt::RightEdge, false, true},
        {"bottom", Qt::BottomEdge, false, false},   {"bottom, inverted, limited", Qt::BottomEdge, true, true},
        {"top, limited", Qt::TopEdge, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QWidget window;
        window.resize(700, 520);
        auto* axis = new AxisProbe(&window);
        axis->setPosition(k.edge);
        axis->setInverted(k.inverted);
        axis->setMinMax(-3.7, 41.2);
        if (k.limited) {
            axis->setDrawingRangeLimited(true);
            axis->setDrawMinMax(2.5, 30.25);
        }
        // Only the size along the axis is set; across it the axis keeps its own.
        const bool vertical = k.edge == Qt::LeftEdge || k.edge == Qt::RightEdge;
        axis->move(13, 7);
        if (vertical)
            axis->resize(axis->width(), 487);
        else
            axis->resize(611, axis->height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        XJQtAxisPrivate* d = axis->priv();
        // Grabs the whole window, so the parent's offset of 13 and 7 takes part in where the
        // line's pixels fall.
        auto shown = [&](bool filled) {
            d->fillAxisLine = filled;
            return window.grab().toImage();
        };
        const QImage stroked = shown(false);
        const QImage filled = shown(true);
        // Without this check two stroked pictures would compare equal and the test would pass
        // without any filling.
        EXPECT_FALSE(d->axisLineCache.pixels.isEmpty()) << "the line was not filled";
        const QRegion differing = KestrineTest::differingPixels(stroked, filled);
        EXPECT_TRUE(differing.isEmpty()) << differing.rectCount() << " rectangles differ, the first at "
                                         << differing.boundingRect().x() << "," << differing.boundingRect().y();
        // The line is there to compare: without it the picture differs.
        axis->setDrawAxisLine(false);
        EXPECT_FALSE(KestrineTest::differingPixels(window.grab().toImage(), filled).isEmpty());
    }
}
