// The video view inside its page: lines in percent of the line and of full
// scale with their rounded extent, the reset button, the tinted channel
// with its ranges and threshold line (checked in the pixels too), the
// channel table's settings, and the hover text.
#include "VideoDAQTestSupport.h"

#include "Dialogs/DAQ/ui_daqview.h"

#include "General/TextConversion.h"

#include "Lumbrin/xjqtcolorbutton.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace videotest;

namespace {

// Column 0 of the channel table holds a container with the visibility check box inside it, so the
// box is looked up among the cell's children. A row without a cell widget gives null.
QCheckBox* rowBox(VideoDAQView* view, int row)
{
    QWidget* cell = view->channelTable()->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}

// Works like rowBox, but on column 1, where the cell widget contains the line colour button.
XJQtColorButton* rowColorButton(VideoDAQView* view, int row)
{
    QWidget* cell = view->channelTable()->cellWidget(row, 1);
    return cell ? cell->findChild<XJQtColorButton*>() : nullptr;
}

}  // namespace

TEST(VideoDAQViewTest, LinesInPercentWithTheirRoundedExtent)
{
    // The peak is given in raw pixel units and the expected extent in percent of fullScale: 35841
    // / 62500 is 57.3456 %, which rounds up to 57.35. A line of zeros still gets a height of 5,
    // and 1024 of 1024 gives exactly 100.
    struct Row {
        const char* name;
        int fullScale;
        quint16 base;
        quint16 peak;
        double top;
        double bottom;
    };
    const Row rows[] = {
        {"peak57.3456RoundedUp", 62500, 0, 35841, 0.0, 57.35},
        {"allZerosAtLeastMinHeight", 1024, 0, 0, 0.0, 5.0},
        {"fullScale", 1024, 512, 1024, 0.0, 100.0},
    };
    for (const Row& r : rows) {
        // A new page for each row, because the extent of a channel only grows: the 57.35 of the
        // first row would otherwise hide the 5.0 of the second.
        VideoPage p(20, VideoCaps(), videoChannels({"Abs"}, r.fullScale));
        p.page->writeSample(lineSample({linePixels(512, r.base, 256, r.peak)}));
        // writeSample converts the line into the records' points; the plot curves take them, and
        // the extent its rounding, with refresh.
        p.view()->refresh();
        const VideoChannelData& main = p.view()->mainSet().records.at(0);
        EXPECT_NEAR(r.top, main.boundingRect.top(), 1e-9) << r.name;
        EXPECT_NEAR(r.bottom, main.boundingRect.bottom(), 1e-9) << r.name;
        EXPECT_NEAR(r.bottom, main.channel->boundingRect().bottom(), 1e-9) << r.name;
        EXPECT_EQ(512, main.channel->data().size()) << r.name;
        const VideoChannelData& overview = p.view()->overviewSet().records.at(0);
        EXPECT_NEAR(r.bottom, overview.channel->boundingRect().bottom(), 1e-9) << r.name;
        // The main plot and the overview have curves of their own, which must carry the same
        // points.
        EXPECT_EQ(main.channel->data(), overview.channel->data()) << r.name;
    }

    VideoPage p(20, VideoCaps(), videoChannels({"Abs"}));
    p.page->writeSample(lineSample({linePixels(512, 100, 256, 587)}));
    // Pixel 256 of 512 lies at 256 / 511 = 50.0978 %, since the positions run from 0 for the first
    // pixel to 100 for the last. Its value 587 of 1024 is 57.3242 %. The points are read without a
    // refresh, so they must be there as soon as the sample is written.
    const QPointF point = p.view()->mainSet().records.at(0).points.at(256);
    EXPECT_NEAR(50.0978, point.x(), 1e-4);
    EXPECT_NEAR(57.3242, point.y(), 1e-4);
    EXPECT_EQ(point, p.view()->overviewSet().records.at(0).points.at(256));
    EXPECT_DOUBLE_EQ(100.0, p.view()->mainSet().records.at(0).points.last().x());
    // The extent only grows until the y reset.
    p.page->writeSample(lineSample({linePixels(512, 10)}));
    // The second line reaches only 10 / 1024, about 1 %, and yet the extent keeps the peak of the
    // first. No refresh has run on this page yet, so the value is still the unrounded 57.3242 and
    // not 57.33.
    EXPECT_NEAR(57.3242, p.view()->mainSet().records.at(0).boundingRect.bottom(), 1e-4);
    // Both curves take the new line on the tick.
    p.view()->refresh();
    EXPECT_EQ(p.view()->mainSet().records.at(0).points, p.view()->overviewSet().records.at(0).channel->data());
    EXPECT_EQ(p.view()->mainSet().records.at(0).points, p.view()->mainSet().records.at(0).channel->data());

    // One pixel sits at 0 %.
    p.page->writeSample(lineSample({linePixels(1, 512)}));
    // With a single pixel the divisor n - 1 of the position would be zero, so this line needs a
    // case of its own. Its value is 512 / 1024 = 50 %.
    ASSERT_EQ(1, p.view()->mainSet().records.at(0).points.size());
    EXPECT_EQ(QPointF(0.0, 50.0), p.view()->mainSet().records.at(0).points.at(0));
}

TEST(VideoDAQViewTest, IntensityAxisEndsWithTheHoverTextsDecimals)
{
    VideoPage p(20, VideoCaps(), videoChannels({"Abs"}));
    p.view()->resize(900, 500);
    p.view()->show();
    p.page->writeSample(lineSample({linePixels(512, 100, 256, 1000)}));
    p.view()->refresh();
    XJQtAxis* axis = p.view()->form()->plotAxisY;
    // The tick labels are read only after the axis has been painted once; grab forces that
    // painting without waiting for the window system.
    axis->grab();
    const QStringList labels = axis->tickLabels();
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& label : labels) {
        const int dot = label.indexOf(QLatin1Char('.'));
        // Counts the characters behind the point: "12.5" has size 4 and its point at 2, which
        // leaves 4 - 2 - 1 = 1 decimal. A label without a point counts as 0.
        EXPECT_LE(dot < 0 ? 0 : label.size() - dot - 1, 3) << label.toStdString();
    }
}

TEST(VideoDAQViewTest, HiddenAndSizelessChannelsGetNoLine)
{
    // Channel 0 is the value channel, so the video lines are channels 1 to 3: "Hidden" is 1,
    // "Shown" is 2 and "NoSize" is 3.
    ChannelInfos infos = videoChannels({"Hidden", "Shown", "NoSize"});
    infos.setHiddenChannel(1, true);
    infos.setBytesPerPixel(3, 0);
    VideoPage p(20, VideoCaps(), infos);
    // The hidden channel gets no record at all, while the one with 0 bytes per pixel keeps a
    // record that stays empty.
    ASSERT_EQ(2, p.view()->mainSet().records.size());
    EXPECT_EQ(QStringLiteral("Shown"), p.view()->mainSet().records.at(0).name);
    // The sample still carries an array for the hidden channel. Its 8 pixels at full scale differ
    // from the 4 pixels at half scale of "Shown", so a record index used directly as array index
    // would show up as 8 points at 100 %.
    p.page->writeSample(lineSample({linePixels(8, 1024), linePixels(4, 512), linePixels(4, 256)}));
    ASSERT_EQ(4, p.view()->mainSet().records.at(0).points.size());
    EXPECT_DOUBLE_EQ(50.0, p.view()->mainSet().records.at(0).points.at(0).y());
    EXPECT_TRUE(p.view()->mainSet().records.at(1).points.isEmpty());
}

TEST(VideoDAQViewTest, ResetButtonResetsBothAxes)
{
    VideoPage p(20, VideoCaps(), videoChannels({"Abs"}));
    p.page->writeSample(lineSample({linePixels(16, 900)}));
    p.view()->refresh();
    XJQtPlot* plot = p.view()->form()->plotDaq;
    // Zooms x to 20..30 first, so that the 0 and 100 expected after the click can only come from
    // the reset.
    plot->setMinX(20.0, XJQtPlot::COSY_0);
    plot->setMaxX(30.0, XJQtPlot::COSY_0);
    p.view()->form()->btnResetYScale->click();
    EXPECT_DOUBLE_EQ(0.0, plot->canvas(XJQtPlot::COSY_0).left());
    EXPECT_DOUBLE_EQ(100.0, plot->canvas(XJQtPlot::COSY_0).right());
    // y fits the data again from the next line on.
    EXPECT_DOUBLE_EQ(0.0, p.view()->mainSet().records.at(0).boundingRect.bottom());
    p.page->writeSample(lineSample({linePixels(16, 512)}));
    // The line before the reset reached 900 / 1024, about 88 %. An extent of 50 shows that the old
    // maximum has been forgotten and not just compared with the new one.
    EXPECT_DOUBLE_EQ(50.0, p.view()->mainSet().records.at(0).boundingRect.bottom());
}

TEST(VideoDAQViewTest, ChosenChannelTintsThePlotAndShowsItsRangesAndThreshold)
{
    // Three channels with two ranges each: the four region parameters form two start and stop
    // pairs.
    VideoPage p(20, otrLikeCaps(3, "R1S R1E R2S R2E", 100), videoChannels({"A_Ch1", "A_Ch2", "A_Ch3"}));
    VideoDAQView* view = p.view();
    ASSERT_EQ(3, view->roiRectangles().size());
    ASSERT_EQ(3, view->thresholdLines().size());
    // The last argument is the channel index from 0. Channels 1 and 2 get different thresholds so
    // that a value shared between channels would be noticed, and only channel 2 is chosen
    // afterwards.
    view->setRoiRanges({{10.0, 30.0}, {60.0, 70.0}}, 2);
    view->setThreshold(40.0, 2);
    view->setThreshold(20.0, 1);
    p.page->onChangeChannel(2);
    EXPECT_EQ(QColor(192, 226, 209, 150), view->form()->plotDaq->backgroundColor());
    // Overlays exist for all three channels at once; choosing a channel only shows its own and
    // hides the others.
    for (int c = 0; c < 3; ++c) {
        for (XJQtPlotChannel* rectangle : view->roiRectangles().at(c))
            EXPECT_EQ(c == 2, !rectangle->isHidden()) << c;
        EXPECT_EQ(c == 2, !view->thresholdLines().at(c).first->isHidden()) << c;
    }
    // Thresholds keep their own values over suspend and resume.
    p.page->resume();
    p.page->suspend();
    EXPECT_DOUBLE_EQ(20.0, view->thresholds().at(1));
    EXPECT_DOUBLE_EQ(40.0, view->thresholds().at(2));

    // In the pixels: white ranges on the tinted background.
    p.page->writeSample(lineSample({linePixels(64, 0), linePixels(64, 0), linePixels(64, 300)}));
    view->resize(900, 600);
    view->show();
    view->refresh();
    // Lets the pending show, resize and paint events run, so that the plot has its final size
    // before it is grabbed.
    QCoreApplication::processEvents();
    const QImage image = view->form()->plotDaq->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    view->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/VideoDAQView_channel3.png"));
    const QColor tint(192, 226, 209, 150);
    // The tint over white, as it is drawn.
    const QColor blended((tint.red() * 150 + 255 * 105) / 255, (tint.green() * 150 + 255 * 105) / 255,
                         (tint.blue() * 150 + 255 * 105) / 255);
    int tinted = 0;
    int white = 0;
    // Every second pixel in both directions is looked at, a quarter of the image. The limit of
    // 1/40 of all pixels therefore asks for about a tenth of the pixels examined, which leaves
    // room for axes, curves and text.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - blended.red()) <= 6 && std::abs(c.green() - blended.green()) <= 6 &&
                std::abs(c.blue() - blended.blue()) <= 6)
                ++tinted;
            else if (c == Qt::white)
                ++white;
        }
    }
    EXPECT_GT(tinted, image.width() * image.height() / 40);
    EXPECT_GT(white, image.width() * image.height() / 40);

    // A channel beyond the four colours takes them over again; an index
    // without channel hides every overlay and keeps the tint.
    p.page->onChangeChannel(-1);
    EXPECT_EQ(QColor(192, 226, 209, 150), view->form()->plotDaq->backgroundColor());
    for (const auto& lines : view->thresholdLines())
        EXPECT_TRUE(lines.first->isHidden());
}

TEST(VideoDAQViewTest, FifthChannelTakesTheFirstColours)
{
    // Five channels by the sensor's capabilities but only one streamed video line: the overlays
    // follow the capabilities, so channel index 4 has a threshold line of its own.
    VideoPage p(20, otrLikeCaps(5), videoChannels({"A"}));
    p.page->onChangeChannel(4);
    // Four colours serve any number of channels by wrapping round: index 4 takes entry 0 again,
    // for the background as for the threshold line.
    EXPECT_EQ(VideoDAQView::videoBackgroundColors[0], p.view()->form()->plotDaq->backgroundColor());
    EXPECT_EQ(VideoDAQView::thresholdLineColors[0], p.view()->thresholdLines().at(4).first->lineColor());
}

TEST(VideoDAQViewTest, ChannelTableSettingsPerSensorType)
{
    // Has to outlive both pages, because a view writes settings when it is destroyed and the
    // second page reads what the first one left.
    sidebartest::ScopedSettingsFolder folder;
    {
        QSettings settings;
        settings.setValue(QStringLiteral("VideoDAQView/boundingRectMinHeight"), 0.0);
        settings.setValue(QStringLiteral("SensorType_20/channelVisible_Counter"), true);
        settings.setValue(QStringLiteral("SensorType_20/channelVisible_counter"), false);
    }
    // Two of the names differ only in letter case, and the settings above hold true for one
    // spelling and false for the other.
    const ChannelInfos infos = videoChannels({"Abs", "Counter", "counter", "State"});
    {
        // The last argument keeps the page from opening a settings folder of its own, in which the
        // values stored above would not be found.
        VideoPage p(20, VideoCaps(), infos, true, false);
        p.page->resume();
        // The stored 0.0 is raised to the lower limit of 0.001, so the extent never gets a height
        // of zero.
        EXPECT_DOUBLE_EQ(0.001, p.view()->boundingRectMinHeight());
        ASSERT_EQ(4, p.view()->channelTable()->rowCount());
        EXPECT_TRUE(rowBox(p.view(), 0)->isChecked());
        // True is stored under this row's own spelling, but the false stored for "counter" decides
        // for both spellings.
        EXPECT_FALSE(rowBox(p.view(), 1)->isChecked());
        EXPECT_FALSE(p.view()->mainSet().records.at(1).visible);
        EXPECT_FALSE(p.view()->overviewSet().records.at(1).visible);
        // Nothing is stored for "State" or "Abs": the first starts unticked and the second ticked.
        EXPECT_FALSE(rowBox(p.view(), 3)->isChecked());

        // A picked colour is stored at once; unticking hides both curves.
        emit rowColorButton(p.view(), 0)->colorChanged(QColor(10, 200, 30));
        EXPECT_EQ(QColor(10, 200, 30),
                  QSettings().value(QStringLiteral("SensorType_20/lineColor_Abs_0")).value<QColor>());
        EXPECT_EQ(QColor(10, 200, 30), p.view()->overviewSet().records.at(0).channel->lineColor());
        rowBox(p.view(), 0)->setChecked(false);
        EXPECT_TRUE(p.view()->mainSet().records.at(0).channel->isHidden());
        EXPECT_TRUE(p.view()->overviewSet().records.at(0).channel->isHidden());
        // Unlike the colour, the visibility is not stored at once; the key must still be missing
        // while the view lives.
        EXPECT_FALSE(QSettings().contains(QStringLiteral("SensorType_20/channelVisible_Abs")));
    }
    // Written when the view goes.
    EXPECT_FALSE(QSettings().value(QStringLiteral("SensorType_20/channelVisible_Abs"), true).toBool());
    // These values can only be set after the first page is gone, since its view writes the
    // visibility on the way out and would overwrite them.
    QSettings().setValue(QStringLiteral("SensorType_20/channelVisible_Abs"), true);
    QSettings().setValue(QStringLiteral("SensorType_20/channelVisible_counter"), false);
    QSettings().setValue(QStringLiteral("VideoDAQView/boundingRectMinHeight"), 250.0);
    {
        // The other sensor of the type shows the colour again.
        VideoPage p(20, VideoCaps(), infos, true, false);
        p.page->resume();
        // 250 is cut to the upper limit of 100, the full height of the percent scale.
        EXPECT_DOUBLE_EQ(100.0, p.view()->boundingRectMinHeight());
        EXPECT_EQ(QColor(10, 200, 30), p.view()->mainSet().records.at(0).channel->lineColor());
        EXPECT_EQ(QColor(10, 200, 30), rowColorButton(p.view(), 0)->color());
        EXPECT_FALSE(rowBox(p.view(), 2)->isChecked());
        EXPECT_FALSE(rowBox(p.view(), 1)->isChecked());
    }
}

TEST(VideoDAQViewTest, HoverTextNamesEveryShownChannel)
{
    VideoPage p(20, VideoCaps(), videoChannels({"a<b>", "Second", "Off"}));
    p.page->resume();
    VideoDAQView* view = p.view();
    rowBox(view, 2)->setChecked(false);
    p.page->writeSample(
        lineSample({linePixels(512, 0, 256, 587), linePixels(512, 0, 256, 100), linePixels(512, 0, 256, 300)}));
    // The nearest pixel to 50.1 is number 256 at 50.0978. At mouse y 50 the first channel is 7.3
    // away and the second 40.2, so the first is underlined. The values have three decimals, 587 /
    // 1024 as 57.324 and 100 / 1024 as 9.766, and the name is escaped because the text is rich
    // text.
    const QString first = view->hoverCallbackText(50.1, 50.0);
    const QString color = view->mainSet().records.at(0).channel->lineColor().name();
    const QString second = view->mainSet().records.at(1).channel->lineColor().name();
    EXPECT_EQ(QStringLiteral("Pos.: 50.0978<br><font color=\"%1\"><u>a&lt;b&gt;: 57.324</u></font>"
                             "<br><font color=\"%2\">Second: 9.766</font>")
                  .arg(color, second),
              first);
    EXPECT_FALSE(first.contains(QLatin1String("Off")));
    EXPECT_FALSE(view->mainSet().records.at(0).marker->points().isEmpty());

    // Within 50 ms of the last build the text stays.
    HoverClock::set(view, currentTimeMilliSec() + 1e6);
    EXPECT_EQ(first, view->hoverCallbackText(10.0, 10.0));
    // The channel nearest the mouse y is underlined.
    HoverClock::set(view, -1.0);
    const QString low = view->hoverCallbackText(50.1, 5.0);
    // At y 5 the second channel at 9.766 is 4.8 away and the first at 57.324 is 52.3 away.
    EXPECT_TRUE(low.contains(QStringLiteral("<u>Second: ")));
    // Beside the line: the position alone.
    HoverClock::set(view, -1.0);
    EXPECT_EQ(QStringLiteral("Pos.: 120"), view->hoverCallbackText(120.0, 5.0));
    view->setTooltipVisible(false);
    HoverClock::set(view, -1.0);
    // With the tooltip off nothing is built: the result is the text of the call before, although a
    // pixel lies at 50.1 and the gate is open.
    EXPECT_EQ(QStringLiteral("Pos.: 120"), view->hoverCallbackText(50.1, 5.0));
}
