// The time-series view offscreen on filled buffers and the fake sensor:
// palette, channel settings, hover text, the header box, the refresh rules,
// two-axes mode, error display and collapse, and the single-value page.
#include "DAQViewSupport.h"
#include "Support/ProgramTestSupport.h"

#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/SingleValue/singlevaluewidget.h"

#include "General/StatusBar.h"
#include "General/TextConversion.h"

#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtstatusled.h"

#include "Quadrel/quadrel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace DAQViewTest;

namespace {

// The clock the hover throttle reads while a test drives it.
double hoverClockMs = 0.0;
// A plain function, because the time source is handed over as a function pointer. The time it
// returns therefore lives in a variable outside the test.
double hoverClock()
{
    return hoverClockMs;
}

// The member order matters. settingsFolder comes first, so settings are redirected before a sensor
// or view exists. The view comes last and is destroyed first, while the buffer and the sensor it
// was given as raw pointers are still alive.
class DAQViewFixture : public ::testing::Test {
protected:
    void SetUp() override { sensor = makeSensor(); }
    // Runs after a failed ASSERT too, so a test that ended early can't leave its own clock
    // installed for the next one.
    void TearDown() override { setCurrentTimeSourceForTesting(nullptr); }

    // A view on a buffer with the given channels.
    void build(const QVector<ChannelRow>& rows, bool live = true)
    {
        ChannelInfos infos = makeInfos(rows);
        infos.setLive(live);
        // The buffer gets its description before the view is made and before fillBuffer() asks it
        // for the channel count.
        buffer.setChannelInfos(infos);
        view = std::make_unique<DAQView>(&buffer, sensor.get());
        view->resize(1200, 800);
        view->onChannelInfosChanged(infos);
        // From here on the view refreshes when a test calls refreshTick() and not on its own
        // timer, which keeps counts and label texts repeatable.
        view->stopRefreshTimer();
    }

    // The sign and the digits sit in two labels and are joined here, so -5 can't pass for 5. A
    // missing label yields a text that fails the comparison readably instead of crashing.
    QString labelText(XJQtNumberLabel* label) const
    {
        return label ? label->getSignLabel()->text() + label->getTextLabel()->text() : QStringLiteral("<none>");
    }

    SettingsFolder settingsFolder;
    std::unique_ptr<ManagedSensorInstance> sensor;
    XJDataBuffer buffer{1, 0};
    std::unique_ptr<DAQView> view;
};

// Three different units: the defaults give three decimals for mm and one for °C, and the value
// axis finds no common unit to show as its title.
const QVector<ChannelRow> kThreeChannels = {
    {"Distance1", "mm", true, 0}, {"Intensity", "%", true, 0}, {"Temperature", "°C", true, 0}};

TEST_F(DAQViewFixture, PaletteColoursTheFirstEighteenChannelsAndBlackAfterThem)
{
    QVector<ChannelRow> rows;
    // The rows keep pointers into these arrays, so the arrays must stay unchanged until build()
    // has copied the names.
    static QByteArray names[20];
    for (int i = 0; i < 20; ++i) {
        names[i] = QByteArray("Channel ") + QByteArray::number(i + 1);
        rows.append({names[i].constData(), "mm", true, 0});
    }
    build(rows);
    const QVector<QColor> expected = {QColor(204, 0, 0), QColor(0, 85, 0), QColor(255, 131, 0)};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(expected[i], view->channel(i)->lineColor()) << i;
    // Index 17 is the eighteenth channel and takes the last palette colour; 18 and 19 fall past
    // the end and turn black.
    EXPECT_EQ(QColor(255, 0, 170), view->channel(17)->lineColor());
    EXPECT_EQ(QColor(Qt::black), view->channel(18)->lineColor());
    EXPECT_EQ(QColor(Qt::black), view->channel(19)->lineColor());
    // An index past the last channel gives a null pointer, which callers have to expect.
    EXPECT_EQ(nullptr, view->channel(20));
    // The overview has line objects of its own, so its colour has to be set to match the main
    // plot.
    EXPECT_EQ(view->channel(2)->lineColor(), view->overviewSet().records.at(2).channel->lineColor());
}

TEST_F(DAQViewFixture, ChannelSettingsKeysDefaultsAndFontSizes)
{
    build({{"Channel 1", "mm", true, 0},
           {"Counter", "", true, 0},
           {"Sensor State", "", true, 0},
           {"Temp", "°F", true, 0},
           {"Kelvin", "K", true, 0},
           {"Distance", "mm", true, 0}});
    // In row order: mm gives 3 decimals, the names Counter and Sensor State give 0, °F and K give
    // 1, and mm gives 3 again.
    const int expectedDefaults[] = {3, 0, 0, 1, 1, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectedDefaults[i], view->mainSet().records.at(i).precision) << i;
    // "counter" in lower case is not the special name "Counter", so with no unit it falls back to
    // 3. Once the unit is °C the unit decides, giving 1.
    PlotChannelData counted;
    counted.name = QStringLiteral("counter");
    EXPECT_EQ(3, DAQView::defaultPrecision(counted)) << "the name is compared exactly";
    counted.unit = QStringLiteral("°C");
    EXPECT_EQ(1, DAQView::defaultPrecision(counted));

    view->setPrecision(0, 5);
    view->saveSettings();
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("SensorType_%1").arg(kSensorType));
        // A saved key is made of the setting, the channel name and the one-based channel number,
        // so index 0 ends in _1 and index 1 in _2.
        EXPECT_EQ(5, settings.value(QStringLiteral("precision_Channel 1_1")).toInt());
        // The font size is stored as points divided by 7. Reading multiplies it back: the 3.0
        // written further down becomes 21.
        EXPECT_EQ(3.0, settings.value(QStringLiteral("fontSize_Channel 1_1")).toDouble()) << "21 points / 7";
        EXPECT_TRUE(settings.contains(QStringLiteral("channelVisible_Counter_2")));
    }

    // A new description of the same sensor type reads only bare-name keys.
    {
        QSettings settings;
        // An empty key outside a group removes everything, including what saveSettings() wrote
        // above. It has to come before beginGroup(), or it would clear just that group.
        settings.remove(QString());
        settings.beginGroup(QStringLiteral("SensorType_%1").arg(kSensorType));
        settings.setValue(QStringLiteral("precision_Distance1"), 7);
        settings.setValue(QStringLiteral("fontSize_Distance1"), 3.0);
        settings.setValue(QStringLiteral("channelVisible_Distance1"), false);
        settings.setValue(QStringLiteral("lineColor_Distance1"), QColor(1, 2, 3));
    }
    // The names must differ from those of the first description, because an equal description
    // leaves the view untouched and would read no settings.
    ChannelInfos infos = makeInfos({{"Distance1", "mm", true, 0}, {"Other", "mm", true, 0}});
    buffer.setChannelInfos(infos);
    view->onChannelInfosChanged(infos);
    const PlotChannelData& record = view->mainSet().records.at(0);
    EXPECT_EQ(7, record.precision);
    EXPECT_EQ(21, record.fontSize);
    EXPECT_FALSE(record.visible);
    EXPECT_EQ(QColor(1, 2, 3), view->channel(0)->lineColor());
    EXPECT_TRUE(view->mainSet().records.at(1).visible) << "no key: a major signal is shown";
}

TEST_F(DAQViewFixture, IntermediateStagesAreShadedFromTheirBaseColours)
{
    // This test sets up its own view, since build() has no way to add intermediate stages. Two
    // channels with two extra stages give 2 + 2 * 2 = 6 value channels, 4 of them intermediate.
    ChannelInfos infos = makeInfos({{"A", "mm", true, 0}, {"B", "mm", true, 0}});
    infos.addIntermediateChannels({0, 1}, 2, QStringLiteral("Avg"));
    ASSERT_EQ(6, infos.valueChannelCount());
    ASSERT_EQ(4, infos.intermediateChannelCount());
    buffer.setChannelInfos(infos);
    view = std::make_unique<DAQView>(&buffer, sensor.get());
    view->onChannelInfosChanged(infos);
    // Opacity rises by stage, two channels at a time: 40 %, 70 % and 100 % of 255, with 178.5
    // rounded up to 179.
    const int alphas[] = {102, 102, 179, 179, 255, 255};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(alphas[i], view->channel(i)->lineColor().alpha()) << i;
    int h = 0, s = 0, v = 0;
    // Index 4 is the last stage of the first channel, so its base colour is the palette's first
    // red.
    view->channel(4)->lineColor().getHsv(&h, &s, &v);
    int bh = 0, bs = 0, bv = 0;
    QColor(204, 0, 0).getHsv(&bh, &bs, &bv);
    // Each later stage loses an eighth of the base brightness in integer steps. The red has value
    // 204, 204 / 8 is 25, and after two steps 154 remains.
    EXPECT_EQ(bv - 2 * (bv / 8), v) << "the last stage is the darkest";
}

TEST_F(DAQViewFixture, HoverTextListsTheCoveringChannelsAndIsThrottled)
{
    build(kThreeChannels);
    const double start = 1.7e12;
    fillBuffer(buffer, start, 5000, [](int c, int i) {
        // From sample 2001 on, channel 1 holds an error value. The hover position at sample 2500
        // lies inside that stretch.
        if (c == 1 && i > 2000)
            return -1e10 - 3.0;
        return double(c * 10 + i % 10);
    });
    XJQtPlot* plot = view->mainSet().plot;
    plot->setCanvas(QRectF(start, -5.0, 5000.0, 50.0), XJQtPlot::COSY_0);
    // Fills the records with the drawn points, which buildHoverText() and the expected stamp below
    // both work on.
    view->refreshTick(qint64(start));
    // Set on the record directly, so the points stay in place and the visible flag alone must keep
    // the channel out of the text.
    view->mainSet().records[2].visible = false;

    const QStringList names = {"Distance1", "Intensity", "Temperature"};
    const double x = start + 2500.0;
    // A stalled thread would pass the 50 ms between two calls: the test moves the clock itself.
    hoverClockMs = 1.7e12;
    setCurrentTimeSourceForTesting(&hoverClock);
    // At y = 0 the nearest line is Distance1: its values run from 0 to 9 and the other shown
    // channel has an error there. That is why its name is expected underlined.
    const QString text = view->buildHoverText(x, 0.0, QStringLiteral("Timestamp"), names, true, false);
    char stamp[32] = {0};
    const QVector<QPointF>& points = view->mainSet().records.at(0).points;
    ASSERT_FALSE(points.isEmpty());
    // The text gives the time of a drawn point, not of the cursor. The expected one is the point
    // at k, or its successor if that lies closer to x.
    const int k = BufferedReducer::pointIndex(points, x);
    double xs = points.at(k).x();
    if (k + 1 < points.size() && std::abs(points.at(k + 1).x() - x) < std::abs(xs - x))
        xs = points.at(k + 1).x();
    milliSecToTimestampText(xs, stamp, sizeof(stamp));
    ASSERT_EQ(26u, strlen(stamp));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Timestamp: ") + QString::fromLatin1(stamp))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<br><font color=\"#cc0000\"><u>Distance1: ")))
        << "the nearest line is underlined: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<br><font color=\"#005500\">Intensity: error</font>")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Temperature"))) << "hidden channels give no line";

    // Within 50 ms the same text comes back, whatever is asked.
    hoverClockMs += 50.0;
    // Position, title and flags all differ from the first call, so an equal text can only be the
    // kept one. Exactly 50 ms still counts as too soon.
    EXPECT_EQ(text, view->buildHoverText(start, 40.0, QStringLiteral("Other"), names, false, true));

    // Left of the first point: the hovered x, and no channel covers it.
    hoverClockMs += 10.0;
    const QString outside = view->buildHoverText(start - 500.0, 0.0, QStringLiteral("X"), names, false, false);
    // No point covers this x, so there is nothing to snap to: the text is the hovered x as a plain
    // number, without channel lines.
    EXPECT_EQ(QStringLiteral("X: %1").arg(start - 500.0, 0, 'g', -1), outside);
}

TEST_F(DAQViewFixture, HeaderBoxStepsTheRowsAndEnableChannelsMatchesByName)
{
    build({{"Distance1", "mm", true, 0}, {"Intensity", "%", false, 0}, {"DISTANCE2", "mm", false, 0}});
    view->show();
    // Counts how often the view reports that no channel is left to display.
    QSignalSpy none(view.get(), &AbstractDAQView::noChannelsSelectedForDisplay);
    HeaderWithCheckBox* header = view->header();
    // The box is a child of the cell's widget, not the cell widget itself, so it has to be
    // searched for.
    auto rowChecked = [this](int row) {
        return view->channelTable()->cellWidget(row, 0)->findChild<QCheckBox*>()->isChecked();
    };
    ASSERT_EQ(Qt::PartiallyChecked, header->checkState()) << "only the major signal is shown at first";
    // This point lies on the box inside the header. The click further down at x = 40 misses it.
    // From the partial state the first click ticks all rows and the second unticks them.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 18));
    EXPECT_EQ(Qt::Checked, header->checkState());
    EXPECT_TRUE(rowChecked(0) && rowChecked(1) && rowChecked(2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(15, 18));
    EXPECT_EQ(Qt::Unchecked, header->checkState());
    EXPECT_FALSE(rowChecked(0) || rowChecked(1) || rowChecked(2));
    // One report for the whole step, not one for each of the three rows that were unticked.
    EXPECT_EQ(1, none.count());
    EXPECT_FALSE(view->mainSet().records.at(0).visible);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 18));
    EXPECT_EQ(Qt::Unchecked, header->checkState()) << "beside the box nothing steps";

    // A string matches any part of a name: "dist" is found in Distance1 and DISTANCE2 but not in
    // Intensity, so two of three rows are ticked and the header shows the partial state.
    view->enableChannels({QStringLiteral("dist")});
    EXPECT_TRUE(rowChecked(0));
    EXPECT_FALSE(rowChecked(1));
    EXPECT_TRUE(rowChecked(2)) << "compared without regard to case";
    EXPECT_EQ(Qt::PartiallyChecked, header->checkState());
    // The call replaces the earlier selection instead of adding to it: DISTANCE2 was ticked a
    // moment ago and goes off.
    view->enableChannels({QStringLiteral("Distance1")});
    EXPECT_FALSE(rowChecked(2)) << "rows that match no string are unticked";
}

TEST_F(DAQViewFixture, RefreshFollowsNewSamplesNearTheWindowAndOtherwiseOncePerSecond)
{
    build(kThreeChannels);
    const double left = 1.7e12;
    XJQtPlot* plot = view->mainSet().plot;
    // The window is ten seconds wide. With the newest sample 9 s past its right edge, all 60 ticks
    // refresh. At 11 s the view falls back to once per second, and 60 ticks of 40 ms make 2.4 s,
    // hence 2 refreshes.
    const struct {
        const char* name;
        double newestBeyondWindow;
        int expectedOfSixty;
    } cases[] = {{"nine seconds right", 9000.0, 60}, {"eleven seconds right", 11000.0, 2}};
    // The time is passed in, so the test doesn't wait. It keeps growing across both cases, because
    // a step back would upset the once-per-second rule.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.clear();
        // 2001 samples end exactly at the wanted distance. For 9000 they run from left + 17000 to
        // left + 19000, which is 9000 past the edge at left + 10000.
        fillBuffer(buffer, left + 10000.0 + c.newestBeyondWindow - 2000.0, 2001, [](int, int i) { return double(i); });
        // Manual scaling on both axes, so the plot doesn't follow the new samples and move the
        // window the distances are measured from.
        plot->setScalingX(XJQtPlot::Manual, XJQtPlot::COSY_0, true);
        plot->setScalingY(XJQtPlot::Manual, XJQtPlot::COSY_0, true);
        plot->setCanvas(QRectF(left, 0.0, 10000.0, 3000.0), XJQtPlot::COSY_0);
        view->refreshTick(now);  // a new plot area refreshes once
        // Read after the first tick, so the refresh caused by the new plot area isn't counted.
        const int before = view->refreshCount();
        for (int tick = 0; tick < 60; ++tick) {
            now += 40;
            view->refreshTick(now);
        }
        EXPECT_EQ(c.expectedOfSixty, view->refreshCount() - before);
    }
}

TEST_F(DAQViewFixture, AReplayShowsTimesOfDayWhenItsSamplesCarryRecordedTimes)
{
    const struct {
        const char* name;
        bool live;
        double start;
        XJQtAxis::LabelFormat format;
    } cases[] = {
        {"live", true, 1.7e12, XJQtAxis::TimePlusMs},
        {"recording with times", false, 1797559510000.0, XJQtAxis::TimePlusMs},
        {"recording of indices", false, 0.0, XJQtAxis::FloatingPoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.clear();
        build(kThreeChannels, c.live);
        // Before samples arrive, only a live source can be assumed to deliver times; a recording
        // starts out with plain numbers.
        EXPECT_EQ(c.live ? XJQtAxis::TimePlusMs : XJQtAxis::FloatingPoint, view->axisX()->labelFormat());
        fillBuffer(buffer, c.start, 100, [](int, int i) { return double(i); });
        // The first refresh with samples settles the format: a start of 1797559510000 reads as a
        // recorded time, a start of 0 as a mere index.
        view->refreshTick(QDateTime::currentMSecsSinceEpoch());
        EXPECT_EQ(c.format, view->axisX()->labelFormat());
        // A format the user chose afterwards stays.
        view->setAxisLabelFormat(XJQtPlot::Axis_X, XJQtAxis::FloatingPoint);
        // Two seconds on, so that a refresh is due by time alone and would have the chance to
        // overwrite the chosen format.
        view->refreshTick(QDateTime::currentMSecsSinceEpoch() + 2000);
        EXPECT_EQ(XJQtAxis::FloatingPoint, view->axisX()->labelFormat());
    }
}

TEST_F(DAQViewFixture, TheValueAxisNamesItsChannelOrTheirUnit)
{
    // One channel gives its name and unit, several with the same unit give the unit alone, a
    // channel without a unit gives just its name, and different units leave the title empty.
    const struct {
        const char* name;
        QVector<ChannelRow> rows;
        const char* title;
    } cases[] = {
        {"one channel", {{"Distance1", "mm", true, 0}}, "Distance1 (mm)"},
        {"one unit", {{"Distance1", "mm", true, 0}, {"Distance2", "mm", true, 0}}, "mm"},
        {"no unit", {{"Counter", "", true, 0}}, "Counter"},
        {"mixed units", kThreeChannels, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.clear();
        build(c.rows);
        fillBuffer(buffer, 1.7e12, 100, [](int, int i) { return double(i); });
        view->refreshTick(QDateTime::currentMSecsSinceEpoch());
        EXPECT_EQ(QString::fromUtf8(c.title), view->axisY()->axisLabel());
    }
}

TEST_F(DAQViewFixture, OverviewOfHiddenChannelsAndEqualDescriptions)
{
    build(kThreeChannels);
    // The values run from 100 (channel 0, i % 3 = 0) to 104 (channel 2, i % 3 = 2).
    fillBuffer(buffer, 1.7e12, 3000, [](int c, int i) { return 100.0 + c + i % 3; });
    view->refreshOverview();
    QRectF canvas = view->overviewSet().plot->canvas(XJQtPlot::COSY_0);
    // In a QRectF top() is the smaller y, so here it is the lower end of the value range. Both
    // comparisons are strict: the overview must leave a margin around 100 to 104.
    EXPECT_LT(canvas.top(), 100.0);
    EXPECT_GT(canvas.bottom(), 104.0);

    view->onCheckChannels(Qt::Unchecked);
    view->refreshOverview();
    canvas = view->overviewSet().plot->canvas(XJQtPlot::COSY_0);
    // With no visible channel there is no range to fit, and the overview falls back to 0 to 1
    // instead of an empty rectangle.
    EXPECT_EQ(0.0, canvas.top());
    EXPECT_EQ(1.0, canvas.bottom());

    // The cell's address serves as the test for a rebuild: a table built anew would hold a
    // different widget.
    QWidget* cell = view->channelTable()->cellWidget(0, DAQView::ColCurrent);
    const ChannelInfos same = buffer.channelInfos();
    view->onChannelInfosChanged(same);
    EXPECT_EQ(cell, view->channelTable()->cellWidget(0, DAQView::ColCurrent)) << "nothing was rebuilt";
}

TEST_F(DAQViewFixture, TwoAxesModeMovesTheNonDistanceChannelRight)
{
    build({{"Distance1", "mm", true, 0}, {"Intensity", "%", true, 0}});
    // The distance flag decides which channel stays on the left axis, so the test checks it before
    // relying on it.
    ASSERT_TRUE(view->mainSet().records.at(0).distance);
    ASSERT_FALSE(view->mainSet().records.at(1).distance);
    // The axis and the button are looked up by object name; renaming either in the view breaks
    // this test.
    XJQtAxis* right = view->findChild<XJQtAxis*>(QStringLiteral("plotAxisYRight"));
    QPushButton* button = view->findChild<QPushButton*>(QStringLiteral("btnSwitchAxesMode"));
    view->show();
    EXPECT_FALSE(right->isVisible());
    button->click();
    EXPECT_TRUE(view->isTwoAxesActive());
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(XJQtPlot::COSY_1, view->channel(1)->cosyY());
    EXPECT_EQ(XJQtPlot::COSY_0, view->channel(0)->cosyY());
    // The ranges lie far apart, 1 to 3 against 900 to 1199, so on one shared axis the first line
    // would look flat.
    fillBuffer(buffer, 1.7e12, 20000,
               [](int c, int i) { return c == 0 ? 2.0 + std::sin(i / 700.0) : 900.0 + i % 300; });
    view->resize(1200, 700);
    // The same colours as the palette gives channels 0 and 1, so in the picture each axis matches
    // its line.
    view->onLeftAxisColorChanged(QColor(204, 0, 0));
    view->onRightAxisColorChanged(QColor(0, 85, 0));
    view->mainSet().plot->setCanvas(QRectF(1.7e12, 0.0, 20000.0, 5.0), XJQtPlot::COSY_0);
    view->refreshTick(QDateTime::currentMSecsSinceEpoch());
    view->resetPlotYScale();
    view->refreshTick(QDateTime::currentMSecsSinceEpoch());
    QCoreApplication::processEvents();
    saveRender(view.get(), QStringLiteral("daqview-two-axes.png"));
    EXPECT_EQ(QColor(0, 85, 0), right->labelColor());
    // Hiding either of the two must end two-axes mode: one channel needs no second axis, and
    // whatever remains goes back to the left one.
    for (int hidden : {0, 1}) {
        view->setChannelVisible(hidden, false, true);
        EXPECT_FALSE(view->isTwoAxesActive());
        EXPECT_EQ(XJQtPlot::COSY_0, view->channel(0)->cosyY());
        EXPECT_EQ(XJQtPlot::COSY_0, view->channel(1)->cosyY());
        EXPECT_FALSE(right->isVisible());
        // Showing the channel again brings the mode back without another click, so the button's
        // state outlives the time when it couldn't apply.
        view->setChannelVisible(hidden, true, true);
        EXPECT_EQ(XJQtPlot::COSY_1, view->channel(1)->cosyY());
    }
}

TEST_F(DAQViewFixture, ErrorValuesShowErrorCollapseAndReachTheStatusBarOnce)
{
    build(kThreeChannels);
    // Channel 0 is good throughout, channel 1 holds error code -3 throughout, and channel 2 is
    // good up to its last sample, which is exactly -1e10.
    fillBuffer(buffer, 1.7e12, 2000, [](int c, int i) {
        if (c == 1)
            return -1e10 - 3.0;
        if (c == 2)
            return i < 1999 ? 20.0 + i % 4 : -1e10;
        return double(i % 50);
    });
    XJQtPlot* plot = view->mainSet().plot;
    plot->setCanvas(QRectF(1.7e12, 0.0, 2000.0, 60.0), XJQtPlot::COSY_0);
    view->refreshTick(qint64(1.7e12));

    EXPECT_EQ(QStringLiteral("error"), labelText(view->tableLabel(1, DAQView::ColCurrent)));
    // The tooltip is the sensor's own text for the code: the value is -1e10 - 3, so the code is
    // -3.
    EXPECT_EQ(QStringLiteral("No peak"), view->tableLabel(1, DAQView::ColCurrent)->toolTip());
    EXPECT_EQ(QStringLiteral("error"), labelText(view->tableLabel(1, DAQView::ColMin)));
    EXPECT_EQ(QStringLiteral("error"), labelText(view->tableLabel(2, DAQView::ColCurrent)))
        << "exactly -1e10 is an error too";
    // The minimum leaves the error sample out: 20 is the smallest good value, shown with the one
    // decimal that °C gets.
    EXPECT_EQ(QStringLiteral("20.0"), labelText(view->tableLabel(2, DAQView::ColMin)));
    // A height of zero keeps the huge negative error value from stretching the value range.
    EXPECT_EQ(0.0, view->mainSet().records.at(1).boundingRect.height()) << "an all-error channel is collapsed";
    EXPECT_GT(view->mainSet().records.at(0).boundingRect.height(), 0.0);
    // Channel 2 also ends in an error, but -1e10 carries no code, so the status bar holds a single
    // text.
    EXPECT_EQ(QStringLiteral("No peak"), StatusBar::instance()->statusText())
        << "only values below -1e10 add their text";
}

TEST_F(DAQViewFixture, TheCurrentValueNeverLiesOutsideTheShownExtremes)
{
    build(kThreeChannels);
    // The values cycle from 0 to 49, so the reduction finds a maximum of 49 and a minimum of 0.
    fillBuffer(buffer, 1.7e12, 2000, [](int, int i) { return double(i % 50); });
    XJQtPlot* plot = view->mainSet().plot;
    plot->setCanvas(QRectF(1.7e12, 0.0, 2000.0, 60.0), XJQtPlot::COSY_0);
    view->refreshTick(qint64(1.7e12));
    ASSERT_EQ(QStringLiteral("49.000"), labelText(view->tableLabel(0, DAQView::ColMax)));
    // Newer samples than the last reduction: above its maximum, below its minimum.
    for (double newest : {75.0, -5.0}) {
        fillBuffer(buffer, buffer.lastTimestamp() + 1.0, 1, [newest](int, int) { return newest; });
        // Updates the labels without a refreshTick(), so the last reduction doesn't know the new
        // sample. The shown extreme has to be widened by the current value: 75 replaces 49 as
        // maximum, -5 replaces 0 as minimum.
        view->updateValueDisplays();
        const QString current = labelText(view->tableLabel(0, DAQView::ColCurrent));
        EXPECT_EQ(current, labelText(view->tableLabel(0, newest > 0 ? DAQView::ColMax : DAQView::ColMin)));
    }
}

TEST_F(DAQViewFixture, SingleValuePageHoldsUpToNineDisplays)
{
    QVector<ChannelRow> rows;
    static QByteArray names[10];
    for (int i = 0; i < 10; ++i) {
        names[i] = QByteArray("Value ") + QByteArray::number(i + 1);
        rows.append({names[i].constData(), "mm", true, 0});
    }
    build(rows);
    ASSERT_EQ(9, view->singleValueWidgets().size());
    ASSERT_NE(nullptr, view->quadrel());
    EXPECT_EQ(Quadrel::Grid3x3, view->quadrel()->layoutWidget());
    // The first nine channels get the displays, so the last one shows index 8 and the tenth
    // channel is left out.
    EXPECT_EQ(8, view->singleValueWidgets().last()->channelIndex());

    // Kept to tell by address whether the page was built anew.
    Quadrel* before = view->quadrel();
    view->setChannelVisible(9, false, true);
    view->rebuildSingleValuePage(false);
    EXPECT_EQ(before, view->quadrel()) << "hiding the tenth channel rebuilds nothing";
    view->setChannelVisible(9, true, true);
    view->setChannelVisible(3, false, true);
    view->rebuildSingleValuePage(false);
    ASSERT_EQ(9, view->singleValueWidgets().size());
    // With index 3 hidden the nine places go to 0, 1, 2 and 4 to 9.
    EXPECT_EQ(9, view->singleValueWidgets().last()->channelIndex()) << "the tenth comes in";

    view->onCheckChannels(Qt::Unchecked);
    ASSERT_EQ(1, view->singleValueWidgets().size());
    // With nothing selected, one display without a channel stays as a placeholder, marked by index
    // -1, and no grid is made.
    EXPECT_EQ(-1, view->singleValueWidgets().first()->channelIndex());
    EXPECT_EQ(nullptr, view->quadrel());

    view->setChannelVisible(0, true, true);
    view->rebuildSingleValuePage(false);
    ASSERT_EQ(1, view->singleValueWidgets().size());
    // A single display stands without a grid, so quadrel() is null here as well and callers must
    // check it. There is nothing to enlarge, hence the hidden button.
    EXPECT_EQ(nullptr, view->quadrel());
    EXPECT_TRUE(view->singleValueWidgets().first()->minMaxButton()->isHidden());
}

TEST_F(DAQViewFixture, StateChannelsGetLampsOnlyForKnownColours)
{
    // The colour depends on the whole list of names, not just on the one asked for: "off" is grey
    // beside "green" but gets no colour beside "on", since a lamp needs at least one real colour.
    const QStringList lampNames = {"off", "green"};
    EXPECT_EQ(QColor(176, 176, 176), DAQView::lampColor(QStringLiteral("off"), lampNames));
    EXPECT_EQ(QColor(6, 176, 37), DAQView::lampColor(QStringLiteral("green"), lampNames));
    EXPECT_FALSE(DAQView::lampColor(QStringLiteral("off"), {"off", "on"}).isValid());
    EXPECT_FALSE(DAQView::lampColor(QStringLiteral("on"), {"off", "on"}).isValid());

    // Signal codes 2 ("off|green") and 4 ("off|on") of the fake sensor.
    build({{"Lamp", "", true, 2}, {"Power", "", true, 4}});
    // The signal code links a channel to its state description; the displays follow the channel
    // order.
    ASSERT_EQ(2, view->singleValueWidgets().size());
    SingleValueWidget* lamp = view->singleValueWidgets().at(0);
    SingleValueWidget* power = view->singleValueWidgets().at(1);
    EXPECT_TRUE(lamp->isLedMode());
    EXPECT_FALSE(power->isLedMode()) << "no known colour: the value stays a number";
    // The last sample has i = 9, so the current value is 1. That picks the second name, "green".
    fillBuffer(buffer, 1.7e12, 10, [](int, int i) { return double(i % 2); });
    view->updateValueDisplays();
    EXPECT_EQ(QColor(6, 176, 37), lamp->statusLed()->color());
}

TEST_F(DAQViewFixture, RendersTheViewTablesAndSingleValues)
{
    build(kThreeChannels);
    fillBuffer(buffer, 1.7e12, 60000, [](int c, int i) {
        return c == 0   ? 12.5 + 3.0 * std::sin(i / 900.0)
               : c == 1 ? 40.0 + 10.0 * std::cos(i / 1300.0)
                        : 21.3 + i * 1e-5;
    });
    view->show();
    view->resize(1400, 900);
    // Lets the layout settle, since sizes read before the pending events are handled would be
    // stale.
    QCoreApplication::processEvents();
    // The window covers the second half of the minute of data, so the newest sample lies at its
    // right edge.
    view->mainSet().plot->setCanvas(QRectF(1.7e12 + 30000.0, 0.0, 30000.0, 60.0), XJQtPlot::COSY_0);
    view->refreshOverview();
    view->refreshTick(qint64(1.7e12));
    view->updateWindowSize();
    QCoreApplication::processEvents();
    const QImage image = saveRender(view.get(), QStringLiteral("daqview-three-channels.png"));
    ASSERT_FALSE(image.isNull());
    // The header shows the newest sample, i = 59999, with the three decimals of mm.
    EXPECT_EQ(QString::number(12.5 + 3.0 * std::sin(59999 / 900.0), 'f', 3), labelText(view->headerLabel(0)));

    // Every number label shows its whole text.
    for (int row = 0; row < 3; ++row) {
        // Runs over the column constants, so the value columns must stay in one unbroken sequence.
        for (int column = DAQView::ColCurrent; column <= DAQView::ColPeakToPeak; ++column) {
            QLabel* text = view->tableLabel(row, column)->getTextLabel();
            // The width the font needs for the text is compared with the label's real width; one
            // pixel of rounding is allowed.
            EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()) - 1)
                << row << "," << column << " " << text->text().toStdString();
        }
    }
}

TEST_F(DAQViewFixture, ChannelColumnsFollowTheTableWhenItIsResized)
{
    // Enough rows that a short table needs its vertical scroll bar.
    QVector<ChannelRow> rows;
    // Static for the same reason as in the palette test: the rows only point at these names.
    static QByteArray names[12];
    for (int i = 0; i < 12; ++i) {
        names[i] = QByteArray("Distance ") + QByteArray::number(i + 1);
        rows.append({names[i].constData(), "mm", true, 0});
    }
    build(rows);
    fillBuffer(buffer, 1.7e12, 1000, [](int c, int i) { return 100.0 * c + i * 0.001; });
    view->show();
    view->resize(1400, 900);
    QCoreApplication::processEvents();
    view->refreshTick(qint64(1.7e12));
    view->updateWindowSize();
    QTableWidget* table = view->channelTable();
    QHeaderView* header = table->horizontalHeader();
    auto* splitter = view->findChild<QSplitter*>(QStringLiteral("splitter"));
    ASSERT_NE(nullptr, splitter);
    // The fit hands the columns back to the user a moment later.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return header->sectionResizeMode(table->columnCount() - 1) == QHeaderView::Interactive; }, 20000));

    // Inside the table, no column below its contents, the width used up.
    auto expectFitted = [&](const char* step) {
        QCoreApplication::processEvents();
        // The viewport's width already excludes the vertical scroll bar, so the limit changes when
        // the bar comes or goes.
        const int width = table->viewport()->width();
        int sum = 0;
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->isColumnHidden(c))
                continue;
            sum += header->sectionSize(c);
            // QTableView declares sizeHintForColumn() protected while its base class has it
            // public, hence the cast. The call is virtual, so the table's own version still runs.
            // A column must fit both its cells and its header.
            const int contents =
                std::max(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(c), header->sectionSizeHint(c));
            EXPECT_GE(header->sectionSize(c), contents) << step << ", column " << c;
        }
        EXPECT_LE(sum, width) << step;
        // Sharing out the width in whole pixels may leave a remainder, so up to one pixel per
        // column may stay unused.
        EXPECT_GE(sum, width - table->columnCount()) << step;
    };
    expectFitted("shown");

    // The steps build on each other: the last two keep the splitter where the second left it and
    // change just the view's width.
    struct Step {
        const char* name;
        QSize viewSize;
        QList<int> splitterSizes;  // empty: as it is
    } steps[] = {
        {"table made short: a vertical scroll bar comes", QSize(1400, 900), {780, 90}},
        {"table made tall: the scroll bar goes", QSize(1400, 900), {250, 620}},
        {"view narrower", QSize(1150, 900), {}},
        {"view wider", QSize(1550, 900), {}},
    };
    for (const Step& step : steps) {
        view->resize(step.viewSize);
        if (!step.splitterSizes.isEmpty())
            splitter->setSizes(step.splitterSizes);
        expectFitted(step.name);
    }
    saveRender(view.get(), QStringLiteral("daqview-table-resized.png"));
}

TEST_F(DAQViewFixture, RendersFourSingleValuesWithOneEnlarged)
{
    build({{"Distance1", "mm", true, 0},
           {"Intensity", "%", true, 0},
           {"Temperature", "°C", true, 0},
           {"Lamp", "", true, 2}});
    // The lamp channel stays at 1, its "green" state. The others end at 10 * (c + 1) + 0.099.
    fillBuffer(buffer, 1.7e12, 100, [](int c, int i) { return c == 3 ? 1.0 : 10.0 * (c + 1) + i * 0.001; });
    view->show();
    view->resize(1400, 900);
    view->setSingleValueMode(true);
    view->refreshOverview();
    ASSERT_EQ(4, view->singleValueWidgets().size());
    EXPECT_EQ(Quadrel::Grid2x2, view->quadrel()->layoutWidget());
    // The font size column is there in single-value mode and goes when the mode is left, as the
    // end of this test checks.
    EXPECT_FALSE(view->channelTable()->isColumnHidden(DAQView::ColFontSize));
    view->updateValueDisplays();
    QCoreApplication::processEvents();
    saveRender(view.get(), QStringLiteral("daqview-single-values-grid.png"));
    // The first display is the measure for the others; a few pixels of difference are allowed for
    // the division of the grid.
    const QSize cell = view->singleValueWidgets().first()->size();
    for (SingleValueWidget* display : view->singleValueWidgets()) {
        EXPECT_NEAR(cell.width(), display->width(), 8) << "the cells share the grid evenly";
        EXPECT_NEAR(cell.height(), display->height(), 8);
        // A lamp shows no number, so there is no text to measure.
        if (display->isLedMode())
            continue;
        QLabel* text = display->numberLabel()->getTextLabel();
        EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()) - 1) << text->text().toStdString();
        // The text's corner is mapped into the display's coordinates: a label may be wide enough
        // for its text and still stick out of its cell.
        EXPECT_TRUE(display->rect().contains(text->mapTo(display, text->rect().bottomRight())));
    }
    // The second channel ends at 20 + 0.099. Here the unit is part of the label's text, unlike in
    // the table.
    EXPECT_EQ(QStringLiteral("20.099 %"), labelText(view->singleValueWidgets().at(1)->numberLabel()));

    // Enlarges the second display, so the first must no longer be visible.
    view->quadrel()->maximizeCell(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->singleValueWidgets().at(0)->isHidden() || !view->singleValueWidgets().at(0)->isVisible());
    saveRender(view.get(), QStringLiteral("daqview-single-values-enlarged.png"));
    view->setSingleValueMode(false);
    EXPECT_TRUE(view->channelTable()->isColumnHidden(DAQView::ColFontSize));
}

TEST_F(DAQViewFixture, MasteringConvertsBetweenDisplayAndStreamUnits)
{
    build({{"Distance1", "mm", true, 0}, {"Distance2", "mm", true, 0}});
    // Shorter than the channel list on purpose: the factor for row 1 is missing.
    view->setUnitFactors({1000.0});  // row 1 has no factor
    QSignalSpy targets(view.get(), &DAQView::masterTargetValueChanged);
    QSignalSpy toggles(view.get(), &DAQView::masteringEnableToggled);
    // The widgets are looked up on each call instead of being kept, so a cell built anew in
    // between can't leave a dangling pointer.
    auto box = [this](int row) {
        return view->channelTable()->cellWidget(row, DAQView::ColMastering)->findChild<QCheckBox*>();
    };
    auto spin = [this](int row) {
        return view->channelTable()->cellWidget(row, DAQView::ColMastering)->findChild<QDoubleSpinBox*>();
    };
    spin(0)->setValue(2500.0);
    ASSERT_EQ(1, targets.count());
    // The signal carries the row and the target in stream units: 2500 shown, divided by 1000,
    // gives 2.5.
    EXPECT_EQ(0, targets.at(0).at(0).toInt());
    EXPECT_DOUBLE_EQ(2.5, targets.at(0).at(1).toDouble()) << "display unit / factor";
    spin(1)->setValue(7.0);
    EXPECT_EQ(1, targets.count()) << "without a factor nothing is sent";
    box(1)->setCheckState(Qt::Checked);
    // Switching mastering on needs no factor, so the toggle is reported for row 1 although its
    // target was not.
    EXPECT_EQ(1, toggles.count());

    SignalMasteringFilter::MasteringSettings mastered;
    mastered.state = 3;
    // Must exist before applyMastering() is called, or the message about row 1 would be missed.
    MessageCapture messages;
    // One entry for two channels: row 0 is updated, row 1 has no settings and causes the warning.
    emit view->applyMastering({mastered});
    const PlotChannelData& record = view->mainSet().records.at(0);
    EXPECT_EQ(2, record.masterState);
    EXPECT_DOUBLE_EQ(2.5, record.masterValue);
    EXPECT_EQ(Qt::Checked, box(0)->checkState()) << "state 3: mastered";
    EXPECT_FALSE(spin(0)->isHidden());
    EXPECT_TRUE(messages.contains(QStringLiteral("DAQView::applyMastering called for invalid signalIndex!")));
    EXPECT_EQ(Qt::Checked, box(1)->checkState()) << "a row beyond the settings is left";

    // Undoes it on both levels: the box and the input in the table, and the state and value in the
    // record.
    emit view->resetMastering();
    EXPECT_EQ(Qt::Unchecked, box(0)->checkState());
    EXPECT_TRUE(spin(0)->isHidden());
    EXPECT_EQ(0.0, spin(0)->value());
    EXPECT_EQ(0, view->mainSet().records.at(0).masterState);
    EXPECT_EQ(0.0, view->mainSet().records.at(0).masterValue);
}

TEST_F(DAQViewFixture, AGroupHeadFoldsItsMembersUpToTheNextOrdinaryChannel)
{
    // The rest relies on the sensor reporting additional info, so the test stops here if the fake
    // doesn't.
    ASSERT_TRUE(sensor->sensorInstance()->includesAdditionalInfo());
    build({{"State", "", true, 65535},
           {"Bit 1", "", true, 1},
           {"Bit 2", "", true, 2},
           {"Distance", "mm", true, 0},
           {"Bit 3", "", true, 4}});
    QTableWidget* table = view->channelTable();
    // Members start out folded: rows 1 and 2 follow the head in row 0 and are hidden until its
    // button is clicked.
    EXPECT_TRUE(table->isRowHidden(1));
    EXPECT_TRUE(table->isRowHidden(2));
    EXPECT_FALSE(table->isRowHidden(3));
    auto* fold = table->cellWidget(0, DAQView::ColName)->findChild<QPushButton*>();
    ASSERT_NE(nullptr, fold);
    // Just the head gets a fold button; an ordinary channel's name cell has none.
    EXPECT_EQ(nullptr, table->cellWidget(3, DAQView::ColName)->findChild<QPushButton*>());
    fold->click();
    EXPECT_FALSE(table->isRowHidden(1));
    EXPECT_FALSE(table->isRowHidden(2));
    // Row 4 has a member's signal code, but Distance in row 3 ended the group, so opening the head
    // doesn't bring it out.
    EXPECT_TRUE(table->isRowHidden(4)) << "a member after an ordinary channel belongs to no open head";
    fold->click();
    EXPECT_TRUE(table->isRowHidden(1));
    EXPECT_TRUE(table->isRowHidden(2));
}

}  // namespace

TEST_F(DAQViewFixture, AReplayOpensOnTheWholeRecordingWithLabelsApart)
{
    // A 6.4 s recording of two channels, as a replay describes it.
    ChannelInfos infos = makeInfos({{"Distance1", "mm", true, 0}, {"Distance2", "mm", true, 0}}, 1000.0);
    infos.setLive(false);
    // 6400 samples one millisecond apart span 6399 ms from the first to the last.
    infos.setFixedTimeSpanMs(6399.0);
    buffer.setChannelInfos(infos);
    view = std::make_unique<DAQView>(&buffer, sensor.get());
    view->resize(1400, 900);
    view->show();
    view->onChannelInfosChanged(infos);
    view->stopRefreshTimer();
    const double start = 1797559510000.0;
    fillBuffer(buffer, start, 6400, [](int c, int i) { return 10.0 + c + std::sin(i / 300.0); });
    QCoreApplication::processEvents();
    // Called with all samples in the buffer, so the view can settle on the whole recording.
    view->onDaqStopped();
    for (int tick = 0; tick < 3; ++tick) {
        // The ticks lie two seconds apart in passed-in time, so each is due under the
        // once-per-second rule without waiting.
        view->refreshTick(QDateTime::currentMSecsSinceEpoch() + 2000 * tick);
        QCoreApplication::processEvents();
    }
    saveRender(view.get(), QStringLiteral("daqview-replay.png"));

    const QRectF area = view->plotArea();
    EXPECT_LE(area.left(), start) << "the first sample is in view";
    EXPECT_GE(area.right(), start + 6399.0) << "the last sample is in view";
    // At most 9598.5 ms wide: showing everything isn't enough if the recording shrinks to a small
    // part of the plot.
    EXPECT_LT(area.width(), 6399.0 * 1.5) << "the recording fills the view";

    // The view gets narrower step by step, so labels that fit at 1400 pixels have to be thinned
    // out by 560.
    for (int width : {1400, 1100, 900, 700, 560}) {
        view->resize(width, 900);
        QCoreApplication::processEvents();
        // Ten seconds ahead, later than the ticks above, so the refresh is due again after the
        // resize.
        view->refreshTick(QDateTime::currentMSecsSinceEpoch() + 10000);
        QCoreApplication::processEvents();
        saveRender(view.get(), QStringLiteral("daqview-replay-%1.png").arg(width));
        for (XJQtAxis* axis : {view->axisX(), view->axisY()}) {
            const QVector<QRectF> rects = axis->tickLabelRects();
            // With fewer than two labels the overlap check below would pass without comparing
            // anything.
            ASSERT_GE(rects.size(), 2) << width;
            // Compares each pair of labels once. Empty rectangles belong to labels that aren't
            // drawn and are skipped.
            for (int i = 0; i < rects.size(); ++i)
                for (int j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(!rects[i].isEmpty() && !rects[j].isEmpty() && rects[i].intersects(rects[j]))
                        << width << " px: " << axis->objectName().toStdString() << " labels "
                        << axis->tickLabels().value(i).toStdString() << " and "
                        << axis->tickLabels().value(j).toStdString() << " overlap";
        }
    }
}

TEST_F(DAQViewFixture, TheBigValueWidensItsHeaderCellAsItGrows)
{
    // The program's 20 pt header numbers.
    qApp->setStyleSheet(QStringLiteral("QTableWidget#headerTable QLabel { font-size: 20pt; }"));
    // The style sheet applies to the whole application. The guard removes it however the test
    // ends, so later tests measure their labels in the normal font.
    const auto unstyle = qScopeGuard([]() { qApp->setStyleSheet(QString()); });
    build({{"Distance1", "mm", true, 0}, {"Distance2", "mm", true, 0}});
    view->show();
    QCoreApplication::processEvents();
    double value = 1.0;
    // The text grows from 1.000 to 123456.789, so the header cells have to widen while the view is
    // running.
    for (double next : {1.0, 14.427, 5731.899, 123456.789}) {
        value = next;
        // The sample count serves as the time offset, so each batch of ten continues where the
        // last one ended: 0, 10, 20, 30.
        fillBuffer(buffer, 1.7e12 + buffer.sampleCount(), 10, [&value](int, int) { return value; });
        view->refreshTick(QDateTime::currentMSecsSinceEpoch());
        QCoreApplication::processEvents();
        for (int c = 0; c < 2; ++c) {
            QLabel* text = view->headerLabel(c)->getTextLabel();
            // Group separators are taken out first, so a label such as 5,731.899 equals the plain
            // 5731.899.
            EXPECT_EQ(QString::number(value, 'f', 3), QString(text->text()).remove(QLatin1Char(',')));
            // Brings the label into the header table's coordinates, so it can be compared with the
            // edge of its column.
            const QRect inTable(text->mapTo(view->headerTable(), QPoint(0, 0)), text->size());
            // Column positions count from the viewport, which starts to the right of the vertical
            // header, so that header's width is added to reach the same coordinates.
            const int cellRight = view->headerTable()->columnViewportPosition(c) + view->headerTable()->columnWidth(c) +
                                  view->headerTable()->verticalHeader()->width();
            EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()))
                << text->text().toStdString() << " is cut in its label";
            EXPECT_LE(inTable.right(), cellRight + 1) << text->text().toStdString() << " leaves its header cell";
        }
    }
    saveRender(view.get(), QStringLiteral("daqview-big-values.png"));
}
