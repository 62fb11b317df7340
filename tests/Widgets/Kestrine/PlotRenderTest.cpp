// What a person sees: a plot with two channels, axes on all sides and a tick grid.
#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplotchannel.h"

#include "KestrineTestSupport.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

int countNear(const QImage& image, const QColor& colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

} // namespace

TEST(PlotRender, TwoChannelsWithAxesAndGrid)
{
    XJQtPlot plot;
    plot.resize(640, 420);
    plot.setGridModeX(XJQtPlot::SubTickGrid);
    plot.setGridModeY(XJQtPlot::TickGrid);
    plot.setBorderColor(Qt::black);
    plot.setGenerateLegend(true);

    auto* left = new XJQtAxis(&plot);
    left->setAxisLabel(QStringLiteral("Distance [mm]"));
    left->setVerticalYLabel(true);
    left->setUseForGrid(true);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    bottom->setAxisLabel(QStringLiteral("Time [s]"));
    bottom->setUseForGrid(true);
    auto* right = new XJQtAxis(&plot);
    right->setPosition(Qt::RightEdge);
    right->setCosy(XJQtPlot::COSY_1);
    right->setAxisLabel(QStringLiteral("Intensity"));
    right->setLabelFormat(XJQtAxis::FloatingPoint);

    auto* sine = new XJQtBufferedChannel(&plot);
    sine->setName(QStringLiteral("sine"));
    sine->setLineColor(QColor(0, 90, 200));
    sine->setLineWidth(2);
    sine->setAntialiasing(true);
    QVector<double> y1, y2;
    for (int i = 0; i <= 400; ++i) {
        y1.append(3 * std::sin(i * 0.05));
        y2.append(50 + 40 * std::cos(i * 0.02) * std::exp(-i * 0.004));
    }
    sine->setData(y1, 0.0, 0.025);
    auto* decay = new XJQtBufferedChannel(&plot);
    decay->setName(QStringLiteral("decay"));
    decay->setCosyY(XJQtPlot::COSY_1);
    decay->setLineColor(QColor(210, 60, 30));
    decay->setPointStyle(XJQtBaseChannel::PointStyle_Circle);
    decay->setPointColor(QColor(210, 60, 30));
    decay->setPointSize(4);
    QVector<QPointF> sparse;
    for (int i = 0; i <= 400; i += 20)
        sparse.append(QPointF(i * 0.025, y2.at(i)));
    decay->setData(sparse);

    plot.show();
    ASSERT_TRUE(KestrineTest::waitFor([&] { return bottom->tickPositions().size() >= 3; }));
    KestrineTest::waitFor([] { return false; }, 100);
    const QImage image = KestrineTest::grabToFile(&plot, QStringLiteral("plot_two_channels.png"));

    // Both axes follow the fitted canvases.
    // X 0 ... 10 and Y -3 ... 3 fill 96 % of the canvas.
    EXPECT_NEAR(bottom->min(), -10 / 0.96 * 0.02, 1e-9);
    EXPECT_NEAR(bottom->max(), 10 + 10 / 0.96 * 0.02, 1e-9);
    EXPECT_NEAR(left->min(), -3 - 6 / 0.96 * 0.02, 1e-2);
    EXPECT_GT(right->max(), 85);

    const QRect area = plot.plotRect().toRect().adjusted(2, 2, -2, -2);
    EXPECT_GT(countNear(image, QColor(0, 90, 200), area), 500);
    EXPECT_GT(countNear(image, QColor(210, 60, 30), area), 150);
    // Grid lines in the plot area, tick labels beside it.
    EXPECT_GT(countNear(image, QColor(Qt::darkGray), area), 300);
    EXPECT_GT(countNear(image, QColor(Qt::black), left->geometry()), 100);
    EXPECT_GT(countNear(image, QColor(Qt::black), bottom->geometry()), 100);
    EXPECT_FALSE(bottom->tickLabels().isEmpty());
}

TEST(PlotRender, TimeAxisAndEditBoxes)
{
    XJQtPlot plot;
    plot.resize(900, 300);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    bottom->setLabelFormat(XJQtAxis::TimePlusMs);
    bottom->setAxisLabel(QStringLiteral("Local time"));
    bottom->setTickDistance(130); // room for labels with milliseconds
    bottom->setMinMaxEditable(true);
    auto* left = new XJQtAxis(&plot);
    left->setLabelFormat(XJQtAxis::FloatingPoint);
    left->setMinMaxEditable(true);
    left->setAxisLabel(QStringLiteral("Value"));
    auto* c = new XJQtBufferedChannel(&plot);
    const double t0 = double(QDateTime(QDate(2024, 5, 1), QTime(10, 0)).toMSecsSinceEpoch());
    QVector<QPointF> points;
    for (int i = 0; i <= 100; ++i)
        points.append(QPointF(t0 + i * 200.0, std::sin(i * 0.1)));
    c->setData(points);
    plot.show();
    ASSERT_TRUE(KestrineTest::waitFor([&] { return bottom->tickPositions().size() >= 3; }));
    KestrineTest::waitFor([] { return false; }, 100);
    KestrineTest::grabToFile(&plot, QStringLiteral("plot_time_axis_edit_boxes.png"));
    // Whole-second ticks between the range ends, written with milliseconds.
    const QStringList labels = bottom->tickLabels().filter(QRegularExpression(QStringLiteral("^10:00:\\d\\d\\.000$")));
    EXPECT_GE(labels.size(), 1) << bottom->tickLabels().join(QLatin1Char(' ')).toStdString();
}

// A spectrum of 1 ... 2000 on a logarithmic Y axis lies where the axis puts its decades;
// values <= 0 leave a gap and are not drawn towards infinity.
TEST(PlotRender, CurveOnLogarithmicAxisFollowsTheDecades)
{
    XJQtPlot plot;
    plot.resize(640, 420);
    plot.setGridModeY(XJQtPlot::TickGrid);
    auto* left = new XJQtAxis(&plot);
    left->setLogarithmic(true);
    left->setUseForGrid(true);
    left->setAxisLabel(QStringLiteral("Counts"));
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    bottom->setAxisLabel(QStringLiteral("Channel"));
    auto* spectrum = new XJQtBufferedChannel(&plot);
    const QColor red(230, 0, 0);
    spectrum->setLineColor(red);
    spectrum->setLineWidth(2);
    // Straight in decades: y = 2000^(x / 400); a hole of zeros and negatives at 300 ... 320.
    const double decades = std::log10(2000.0);
    QVector<QPointF> points;
    // The data reach beyond the canvas shown, which therefore stays as set.
    for (int i = -40; i <= 440; ++i) {
        const double y = i >= 300 && i <= 320 ? (i % 2 ? 0.0 : -5.0) : std::pow(10.0, decades * i / 400.0);
        points.append(QPointF(i, y));
    }
    spectrum->setData(points);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.setCanvas(QRectF(QPointF(0, 1), QPointF(400, 2000)));
    ASSERT_TRUE(KestrineTest::waitFor([&] { return left->tickPositions().size() >= 3; }))
        << left->min() << " .. " << left->max();
    KestrineTest::waitFor([] { return false; }, 100);
    const QImage image = KestrineTest::grabToFile(&plot, QStringLiteral("plot_log_axis.png"));

    // The curve's rows in the columns where it passes 10, 100 and 1000, against the rows at
    // which the axis puts those decades (from its ticks at 1 and 10).
    const QStringList labels = left->tickLabels();
    const int one = labels.indexOf(QStringLiteral("1.0"));
    const int ten = labels.indexOf(QStringLiteral("10.0"));
    ASSERT_TRUE(one >= 0 && ten >= 0) << labels.join(QLatin1Char(' ')).toStdString();
    auto tickRow = [&](int i) {
        return left->mapTo(&plot, QPoint(0, int(std::lround(left->tickPositions().at(i))))).y();
    };
    const double decade = tickRow(ten) - tickRow(one);
    ASSERT_LT(decade, -60);
    const QRect area = spectrum->geometry();
    auto redRows = [&](int column) {
        QVector<int> rows;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = image.pixelColor(column, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                rows.append(y);
        }
        return rows;
    };
    auto columnOf = [&](double x) { return area.left() + int(std::lround(x / 400.0 * area.width())); };
    for (int k = 1; k <= 3; ++k) {
        const QVector<int> rows = redRows(columnOf(400.0 * k / decades));
        ASSERT_FALSE(rows.isEmpty()) << "10^" << k;
        EXPECT_NEAR((rows.first() + rows.last()) / 2.0, tickRow(one) + k * decade, 2.5) << "10^" << k;
    }
    // Nothing inside the hole, and no line from it to the plot's edges.
    EXPECT_TRUE(redRows(columnOf(310)).isEmpty());
    EXPECT_LE(redRows(columnOf(298)).size(), 6);

    // Fitted, the margins are shares of the decades: the range stays above 0 and keeps its ticks.
    for (int i = 300; i <= 320; ++i)
        points[i + 40].setY(std::pow(10.0, decades * i / 400.0));
    spectrum->setData(points);
    plot.setScaling(XJQtPlot::AutoFit);
    QCoreApplication::processEvents();
    EXPECT_GT(left->min(), 0.3);
    EXPECT_LT(left->min(), 0.5);
    EXPECT_GT(left->max(), 3000);
    EXPECT_GE(left->tickPositions().size(), 3);
}

// Features on a logarithmic Y axis: a rectangle's edges, a line and the corners of a polyline
// lie on the axis' decades, a line between two points runs straight between their decades, and
// a point <= 0 breaks the polyline.
TEST(PlotRender, FeaturesOnLogarithmicAxisFollowTheDecades)
{
    XJQtPlot plot;
    plot.resize(640, 420);
    auto* left = new XJQtAxis(&plot);
    left->setLogarithmic(true);
    auto* bottom = new XJQtAxis(&plot);
    bottom->setPosition(Qt::BottomEdge);
    auto* features = new XJQtPlotChannel(&plot);
    const QColor blue(0, 0, 230);
    features->setLineColor(blue);
    features->setLineWidth(2);
    features->setLine(QLineF(0, 50, 400, 50));
    features->setRectangle(QRectF(QPointF(40, 10), QPointF(120, 1000)));
    features->setPoints({QPointF(200, 10), QPointF(260, 1000), QPointF(300, 0), QPointF(340, 10), QPointF(380, 100)});
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.setCanvas(QRectF(QPointF(0, 1), QPointF(400, 2000)));
    ASSERT_TRUE(KestrineTest::waitFor([&] { return left->tickPositions().size() >= 3; }));
    KestrineTest::waitFor([] { return false; }, 100);
    const QImage image = KestrineTest::grabToFile(&plot, QStringLiteral("features_log_axis.png"));

    const QStringList labels = left->tickLabels();
    const int one = labels.indexOf(QStringLiteral("1.0"));
    const int ten = labels.indexOf(QStringLiteral("10.0"));
    ASSERT_TRUE(one >= 0 && ten >= 0) << labels.join(QLatin1Char(' ')).toStdString();
    auto tickRow = [&](int i) {
        return left->mapTo(&plot, QPoint(0, int(std::lround(left->tickPositions().at(i))))).y();
    };
    const double decade = tickRow(ten) - tickRow(one);
    ASSERT_LT(decade, -60);
    auto rowOf = [&](double value) { return tickRow(one) + std::log10(value) * decade; };
    const QRect area = features->geometry();
    auto columnOf = [&](double x) { return area.left() + int(std::lround(x / 400.0 * area.width())); };
    // The centres of the runs of blue rows in a column, top to bottom.
    auto blueRuns = [&](double x) {
        QVector<double> centres;
        int start = -1;
        for (int y = area.top(); y <= area.bottom() + 1; ++y) {
            const QColor c = y <= area.bottom() ? image.pixelColor(columnOf(x), y) : QColor(Qt::white);
            const bool isBlue = c.blue() > 180 && c.red() < 90 && c.green() < 90;
            if (isBlue && start < 0)
                start = y;
            if (!isBlue && start >= 0) {
                centres.append((start + y - 1) / 2.0);
                start = -1;
            }
        }
        return centres;
    };
    struct Case
    {
        double x;
        QVector<double> values; // what the column crosses, top to bottom
    } cases[] = {
        {20, {50}},           // the line alone
        {80, {1000, 50, 10}}, // the rectangle's top and bottom edges around the line
        {230, {100, 50}},     // half-way between 10 and 1000 in decades: 100
        {300, {50}},          // the point at 0 leaves a gap
        {360, {50, 31.623}},  // from 10 to 100: 10^1.5 half-way
    };
    for (const Case& k : cases) {
        const QVector<double> runs = blueRuns(k.x);
        ASSERT_EQ(runs.size(), k.values.size()) << "x " << k.x;
        for (int i = 0; i < runs.size(); ++i)
            EXPECT_NEAR(runs.at(i), rowOf(k.values.at(i)), 3) << "x " << k.x << " value " << k.values.at(i);
    }
}
