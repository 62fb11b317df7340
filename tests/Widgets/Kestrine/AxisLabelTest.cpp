// Tick labels as a reader sees them: none touch another, none leave the axis, and a plot's
// axes label the canvas they show.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"

#include "KestrineTestSupport.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks tick labels through two lists that are read by the same index: tickLabels() gives the
// texts and tickLabelRects() the places, where an empty rectangle marks a label that was thinned
// out. Each test shows an axis or a plot and waits for it before reading the lists, because sizes
// and layouts settle through the event loop. One table of cases covers overlap and clipping; the
// other tests look at the spacing of thinned labels, the range taken from a plot, the margins of
// its first layout and a change of font.
struct LabelCase
{
    const char* name;
    Qt::Edge edge;
    int length;
    double min;
    double max;
    int pointSize;
    XJQtAxis::LabelFormat format;
    bool logarithmic;
    bool upright;
};

QString describe(const LabelCase& c)
{
    return QStringLiteral("%1: %2 px, %3 .. %4, %5 pt")
        .arg(QLatin1String(c.name))
        .arg(c.length)
        .arg(c.min, 0, 'g', 12)
        .arg(c.max, 0, 'g', 12)
        .arg(c.pointSize);
}

} // namespace

TEST(AxisLabels, NeverTouchAndStayInsideTheAxis)
{
    // Time axes count in milliseconds, so 100 * 60000.0 is 100 minutes and the axis runs from
    // 22:00 to 23:40 local time.
    const double evening = QDateTime(QDate(2026, 12, 17), QTime(22, 0)).toMSecsSinceEpoch();
    // The two flags at the end of each row are logarithmic and upright. The logarithmic cases
    // start at 1, as a logarithm has no value at 0.
    const LabelCase cases[] = {
        {"time over 100 min", Qt::BottomEdge, 900, evening, evening + 100 * 60000.0, 12, XJQtAxis::DateTime, false,
         false},
        {"time over 100 min, narrow", Qt::BottomEdge, 400, evening, evening + 100 * 60000.0, 12, XJQtAxis::DateTime,
         false, false},
        {"fitted 0..25", Qt::BottomEdge, 300, -0.5, 25.5, 9, XJQtAxis::Compact, false, false},
        {"fitted 0..25, large font", Qt::BottomEdge, 300, -0.5, 25.5, 14, XJQtAxis::Compact, false, false},
        {"symmetric", Qt::BottomEdge, 200, -5, 5, 12, XJQtAxis::Compact, false, false},
        {"symmetric, top", Qt::TopEdge, 160, -5, 5, 16, XJQtAxis::FloatingPoint, false, false},
        {"millions", Qt::BottomEdge, 180, 0, 1e6, 10, XJQtAxis::FloatingPoint, false, false},
        {"upright texts", Qt::BottomEdge, 150, 0, 100, 10, XJQtAxis::Compact, false, true},
        {"logarithmic", Qt::BottomEdge, 260, 1, 2000, 11, XJQtAxis::Compact, true, false},
        {"left, dense", Qt::LeftEdge, 120, 0, 1000, 14, XJQtAxis::Compact, false, false},
        {"right, symmetric", Qt::RightEdge, 100, -5, 5, 16, XJQtAxis::Compact, false, false},
        {"left, logarithmic", Qt::LeftEdge, 200, 1, 2000, 12, XJQtAxis::Compact, true, false},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(describe(c).toStdString());
        // A new axis for each case, so that no setting or measured size carries over from the one
        // before.
        XJQtAxis axis;
        QFont font = axis.font();
        font.setPointSize(c.pointSize);
        axis.setFont(font);
        axis.setPosition(c.edge);
        axis.setLabelFormat(c.format);
        axis.setLogarithmic(c.logarithmic);
        axis.setVerticalXTickTexts(c.upright);
        axis.setAxisLabel(QString::fromLatin1(c.name));
        axis.setMinMax(c.min, c.max);
        // The length of a case runs along the axis: it is the height for left and right and the
        // width for top and bottom. The other dimension keeps the size the axis has by then.
        const bool vertical = c.edge == Qt::LeftEdge || c.edge == Qt::RightEdge;
        if (vertical)
            axis.resize(axis.width(), c.length);
        else
            axis.resize(c.length, axis.height());
        axis.show();
        KestrineTest::waitFor([&] { return (vertical ? axis.height() : axis.width()) == c.length; });
        // The replacement works on the finished file name, so "left, dense" becomes
        // axis-labels-left,-dense.png.
        KestrineTest::grabToFile(&axis,
                                 QStringLiteral("axis-labels-%1.png").arg(QLatin1String(c.name)).replace(' ', '-'));

        const QVector<QRectF> rects = axis.tickLabelRects();
        const QStringList labels = axis.tickLabels();
        const QRectF inside(QPointF(0, 0), QSizeF(axis.size()));
        QVector<QRectF> drawn;
        for (int i = 0; i < rects.size(); ++i) {
            if (rects.at(i).isEmpty())
                continue;
            // value() returns an empty string when there is no text for the index, where at()
            // would require one.
            SCOPED_TRACE(labels.value(i).toStdString());
            EXPECT_TRUE(inside.contains(rects.at(i)))
                << rects.at(i).x() << "," << rects.at(i).y() << " " << rects.at(i).width() << "x"
                << rects.at(i).height() << " in " << axis.width() << "x" << axis.height();
            // Comparing with the labels kept so far covers each pair once. QRectF::intersects() is
            // false for rectangles that merely share an edge, so one label may end at x = 40 where
            // the next begins.
            for (const QRectF& other : drawn)
                EXPECT_FALSE(other.intersects(rects.at(i)));
            drawn.append(rects.at(i));
        }
        // Thinning keeps the axis readable: at least two values stay labelled.
        EXPECT_GE(drawn.size(), 2);
    }
}

TEST(AxisLabels, ThinnedLabelsKeepTheEngineSteps)
{
    // 0 .. 100 in steps of 10 on a short axis with a large font: every second or fifth tick is
    // labelled, always on multiples of the wider step, and the ticks themselves all stay.
    XJQtAxis axis;
    QFont font = axis.font();
    font.setPointSize(16);
    axis.setFont(font);
    axis.setPosition(Qt::BottomEdge);
    axis.setTickDistance(20);
    axis.setMinMax(0, 100);
    axis.resize(260, axis.height());
    axis.show();
    KestrineTest::waitFor([&] { return axis.width() == 260; });
    const QStringList labels = axis.tickLabels();
    const QVector<QRectF> rects = axis.tickLabelRects();
    ASSERT_EQ(rects.size(), labels.size());
    ASSERT_GE(labels.size(), 6);
    QVector<double> shown;
    // Leaves out the first and last label and judges the stride on the inner ones. With 0 to 100
    // in tens there are 11 labels, and indexes 1 to 9 are read.
    for (int i = 1; i + 1 < labels.size(); ++i)
        if (!rects.at(i).isEmpty())
            shown.append(labels.at(i).toDouble());
    ASSERT_GE(shown.size(), 2) << labels.join(QLatin1Char(' ')).toStdString();
    // At least one inner label must be missing; otherwise nothing was thinned and the checks below
    // would prove little.
    EXPECT_LT(shown.size(), labels.size() - 2);
    const double stride = shown.at(1) - shown.at(0);
    ASSERT_GT(stride, 10);
    for (int k = 1; k < shown.size(); ++k)
        EXPECT_DOUBLE_EQ(shown.at(k) - shown.at(k - 1), stride);
    // Equal distances are not enough. 30, 50, 70 has an even stride of 20 but fails here, since 30
    // leaves a remainder of 10, while 20, 40, 60 passes.
    for (double v : shown)
        EXPECT_DOUBLE_EQ(std::fmod(v, stride), 0) << v;
}

TEST(AxisLabels, FreshPlotAxesShowTheirCanvas)
{
    XJQtPlot plot;
    plot.resize(400, 300);
    // Neither axis is given a range, so the limits checked below must come from the plot.
    auto* left = new XJQtAxis(&plot);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    plot.show();
    KestrineTest::waitFor([&] { return plot.isVisible(); });
    QCoreApplication::processEvents();
    KestrineTest::grabToFile(&plot, QStringLiteral("fresh-plot-axes.png"));
    // A new plot's canvas is 0 .. 10 in both directions, not the axes' own 0 .. 1.
    EXPECT_DOUBLE_EQ(left->min(), 0);
    EXPECT_DOUBLE_EQ(left->max(), 10);
    EXPECT_DOUBLE_EQ(bottom->min(), 0);
    EXPECT_DOUBLE_EQ(bottom->max(), 10);
    ASSERT_FALSE(bottom->tickLabels().isEmpty());
    // Reads the label text back as a number, which shows that the labels were rebuilt for the new
    // range and not just the limits.
    EXPECT_DOUBLE_EQ(bottom->tickLabels().last().toDouble(), 10);
}

TEST(AxisLabels, EndLabelsStandFromTheFirstLayout)
{
    // 0 .. 2.5e7 in steps of 5e6 with compact scientific labels ("25.0e+06"): the plot's first
    // layout already leaves the margins the end labels need, so no end label is pulled inside,
    // collides and is thinned away until a resize.
    const auto shownLabels = [](const XJQtAxis* axis) {
        // Returns the texts that are really drawn, stopping at the shorter of the two lists.
        QStringList shown;
        const QStringList labels = axis->tickLabels();
        const QVector<QRectF> rects = axis->tickLabelRects();
        for (int i = 0; i < labels.size() && i < rects.size(); ++i)
            if (!rects.at(i).isEmpty())
                shown << labels.at(i);
        return shown;
    };
    for (const int width : {600, 640, 900}) {
        // The range is set once before the plot is shown and once after, because the two orders
        // reach the first layout with different label widths.
        for (const bool rangeAfterShow : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 px, range %2")
                             .arg(width)
                             .arg(rangeAfterShow ? "after show" : "before show")
                             .toStdString());
            XJQtPlot plot;
            plot.resize(width, 300);
            auto* left = new XJQtAxis(&plot);
            auto* bottom = new XJQtAxis(&plot);
            bottom->setPosition(Qt::BottomEdge);
            for (XJQtAxis* axis : {left, bottom}) {
                axis->setLabelFormat(XJQtAxis::Compact);
                axis->setScientificExponent(true);
            }
            if (!rangeAfterShow)
                plot.setCanvas(QRectF(0, 0, 2.5e7, 10));
            plot.show();
            KestrineTest::waitFor([&] { return plot.isVisible(); });
            QCoreApplication::processEvents();
            if (rangeAfterShow) {
                plot.setCanvas(QRectF(0, 0, 2.5e7, 10));
                QCoreApplication::processEvents();
            }
            // The bool is formatted as a number, so the files end in 0 for a range set before the
            // show and in 1 for one set after.
            if (width == 640)
                KestrineTest::grabToFile(&plot, QStringLiteral("end-labels-first-layout-%1.png").arg(rangeAfterShow));
            // Must be read before the resize below, since a new layout could bring back a label
            // that the first one had dropped.
            const QStringList first = shownLabels(bottom);
            EXPECT_TRUE(first.contains(QStringLiteral("25.0e+06"))) << first.join(' ').toStdString();
            // The plot must leave at least the room at both ends that the axis asks for, so that
            // end labels centred on their ticks fit.
            EXPECT_GE(bottom->marginLow(), bottom->minMarginLow());
            EXPECT_GE(bottom->marginHigh(), bottom->minMarginHigh());
            // A resize there and back shows the same labels.
            plot.resize(width + 1, 300);
            KestrineTest::waitFor([&] { return plot.width() == width + 1; });
            plot.resize(width, 300);
            KestrineTest::waitFor([&] { return plot.width() == width; });
            // Lets the layout for the restored width finish before the labels are read a second
            // time.
            QCoreApplication::processEvents();
            EXPECT_EQ(first, shownLabels(bottom));
        }
    }
}

// Widths measured once per text are measured again in a new font.
TEST(AxisLabels, LabelWidthsFollowAFontChange)
{
    XJQtAxis axis;
    axis.setPosition(Qt::BottomEdge);
    axis.setMinMax(-0.5, 25.5);
    axis.resize(600, axis.height());
    axis.show();
    // Waits for labels as well as for the width and stops the test if they do not come, since the
    // loop below would have nothing to measure.
    ASSERT_TRUE(KestrineTest::waitFor([&] { return axis.width() == 600 && !axis.tickLabels().isEmpty(); }));
    // Going back to 9 points at the end catches widths kept from 15 points, as the step from 9 to
    // 15 catches those kept from 9.
    for (int pointSize : {9, 15, 9}) {
        SCOPED_TRACE(pointSize);
        QFont font = axis.font();
        font.setPointSize(pointSize);
        axis.setFont(font);
        // The range is the same as before, so the font alone differs between the passes.
        axis.setMinMax(-0.5, 25.5);
        QCoreApplication::processEvents();
        const QFontMetricsF fm(font);
        const QVector<QRectF> rects = axis.tickLabelRects();
        const QStringList labels = axis.tickLabels();
        int measured = 0;
        for (int i = 0; i < rects.size() && i < labels.size(); ++i) {
            if (rects.at(i).isEmpty())
                continue;
            // The rectangle is as wide as the text's advance in the current font rounded up to
            // whole pixels, so 17.3 gives 18. A width kept from another font would not match.
            EXPECT_EQ(rects.at(i).width(), std::ceil(fm.horizontalAdvance(labels.at(i)))) << labels.at(i).toStdString();
            ++measured;
        }
        // Guards against a pass in which the labels were all skipped and nothing was compared.
        EXPECT_GE(measured, 2);
    }
}
