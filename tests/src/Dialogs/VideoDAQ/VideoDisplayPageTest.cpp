// The video page over a scripted video sensor: its region and threshold
// traffic through the pipeline (names, units, the check of edited and
// applied regions, the answers taken apart per channel), its overlays and
// the switching of video signals with and without a prepare list, and its
// sidebars' coupling.
#include "VideoDAQTestSupport.h"

#include "Dialogs/DAQ/ui_daqview.h"

#include "Flankpanes/CSVControl/csvcontrol.h"

#include "Support/TestWait.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace videotest;
using RoiValues = QVector<QPair<double, double>>;

namespace {

// The sidebar's spin boxes are found by object name, for example evaluationStopSpinBox_roi0_ch0,
// with region and channel both counted from 0. A name that does not exist gives null.
QDoubleSpinBox* roiSpin(VideoRoiControl* roi, const char* which, int region, int channel)
{
    return roi->form()->tabWidget->findChild<QDoubleSpinBox*>(
        QStringLiteral("evaluation%1SpinBox_roi%2_ch%3").arg(QLatin1String(which)).arg(region).arg(channel));
}

// There is one such button per channel, not per region, so the channel alone makes up the name.
QPushButton* applyButton(VideoRoiControl* roi, int channel)
{
    return roi->form()->tabWidget->findChild<QPushButton*>(
        QStringLiteral("pushButtonApplyRoiSettings_ch%1").arg(channel));
}

// Polls while the event loop runs, since timers and queued signals are delivered only inside
// qWait. The last call after the deadline still accepts a condition that came true during the
// final wait.
bool waitFor(const std::function<bool()>& condition)
{
    for (const WaitDeadline end; !end.Passed();) {
        if (condition())
            return true;
        QTest::qWait(5);
    }
    return condition();
}

}  // namespace

TEST(VideoDisplayPageTest, OneChannelRegionWriteReadAndAnswer)
{
    VideoPage p(20, otrLikeCaps(), videoChannels({"Abs"}));
    p.page->resume();
    // Resuming queues one read for the regions and one for the threshold. A sensor with a single
    // channel has commands without a channel suffix.
    EXPECT_EQ(QStringList({"Get_ROI", "Get_Threshold"}), p.pipelineNames());
    p.stream()->pipeline.clear();
    // A read that failed answers nothing: no regions are made up.
    p.stream()->answer(QStringLiteral("Get_ROI"), {});
    EXPECT_TRUE(p.page->storedRoiValues().at(0).isEmpty());

    p.page->onRoiValuesApplied({{10.0, 50.0}}, 0);
    ASSERT_EQ(2, p.stream()->pipeline.size());
    EXPECT_EQ(QStringLiteral("Set_ROI"), p.stream()->pipeline.at(0).first);
    // Percent becomes sensor units by roiMax and rounding: 10 % of 511 is 51.1 and goes out as 51,
    // 50 % is 255.5 and goes out as 256.
    EXPECT_EQ((QVariantMap{{"SP_ROIStart", 51}, {"SP_ROIEnd", 256}}), p.stream()->pipeline.at(0).second);
    // Each write is followed by a read without parameters, so that the page ends up showing what
    // the sensor really took.
    EXPECT_EQ(QStringLiteral("Get_ROI"), p.stream()->pipeline.at(1).first);
    EXPECT_TRUE(p.stream()->pipeline.at(1).second.isEmpty());

    p.stream()->answer(QStringLiteral("Get_ROI"), {{"SA_ROIStart", 51}, {"SA_ROIEnd", 256}});
    ASSERT_EQ(1, p.view()->rois().at(0).size());
    // The way back does not return the typed numbers: 51 / 511 is 9.980 % and 256 / 511 is 50.098
    // %. The view keeps this precision, while the spin boxes round to one decimal and show 10.0
    // and 50.1.
    EXPECT_NEAR(9.980, p.view()->rois().at(0).at(0).first, 1e-3);
    EXPECT_NEAR(50.097, p.view()->rois().at(0).at(0).second, 1e-3);
    EXPECT_DOUBLE_EQ(10.0, roiSpin(p.roi(), "Start", 0, 0)->value());
    EXPECT_DOUBLE_EQ(50.1, roiSpin(p.roi(), "Stop", 0, 0)->value());
    EXPECT_EQ((QVector<QPair<int, int>>{{51, 256}}), p.page->storedRoiValues().at(0));
    // ... and the regions read before stay shown.
    p.stream()->answer(QStringLiteral("Get_ROI"), {});
    EXPECT_EQ((QVector<QPair<int, int>>{{51, 256}}), p.page->storedRoiValues().at(0));
    ASSERT_EQ(1, p.view()->rois().at(0).size());
    EXPECT_NEAR(50.097, p.view()->rois().at(0).at(0).second, 1e-3);
    EXPECT_DOUBLE_EQ(50.1, roiSpin(p.roi(), "Stop", 0, 0)->value());

    // A start above its stop is not written, whoever applies it.
    p.stream()->pipeline.clear();
    // Both ways lead to the same check: the page is called directly here, and the next line goes
    // through the sidebar, where a start of 80 meets the stop of 50.1 still shown.
    p.page->onRoiValuesApplied({{80.0, 20.0}}, 0);
    roiSpin(p.roi(), "Start", 0, 0)->setValue(80.0);
    EXPECT_TRUE(p.stream()->pipeline.isEmpty());
    // Edited in the sidebar: a single region is written as it changes.
    roiSpin(p.roi(), "Start", 0, 0)->setValue(20.0);
    // Start 20 against stop 50.1 is in order again, so this one edit queues the write and its read
    // without an Apply button.
    EXPECT_EQ(QStringList({"Set_ROI", "Get_ROI"}), p.pipelineNames());

    // A sensor that keeps what it is sent: the sidebar ends showing what it
    // holds, in its units.
    QVariantMap held{{"SA_ROIStart", 51}, {"SA_ROIEnd", 256}};
    // Stands in for a sensor with a memory: the write replaces held by the sent values under their
    // answer names, and the read returns it. Any other command gets an empty answer.
    p.stream()->pipelineAnswers = [&held](const QString& command, const QVariantMap& sent) {
        if (command == QLatin1String("Set_ROI"))
            held = {{"SA_ROIStart", sent.value("SP_ROIStart")}, {"SA_ROIEnd", sent.value("SP_ROIEnd")}};
        return command == QLatin1String("Get_ROI") ? held : QVariantMap();
    };
    roiSpin(p.roi(), "Stop", 0, 0)->setValue(60.0);
    // 20 % of 511 is 102.2 and is held as 102, 60 % is 306.6 and is held as 307. Read back, 307 is
    // 60.08 %, so the stop box moves from the typed 60.0 to 60.1, while 102 is 19.96 % and still
    // reads 20.0.
    EXPECT_TRUE(waitFor([&]() { return p.page->storedRoiValues().at(0) == QVector<QPair<int, int>>{{102, 307}}; }));
    EXPECT_DOUBLE_EQ(20.0, roiSpin(p.roi(), "Start", 0, 0)->value());
    EXPECT_DOUBLE_EQ(60.1, roiSpin(p.roi(), "Stop", 0, 0)->value());
    // The function refers to held, which is destroyed before the page, so it is taken off again.
    // The threshold commands below are then only recorded.
    p.stream()->pipelineAnswers = nullptr;

    p.stream()->pipeline.clear();
    p.page->onChangeThreshold(12.5, 0);
    ASSERT_EQ(2, p.stream()->pipeline.size());
    EXPECT_EQ(QStringLiteral("Set_Threshold"), p.stream()->pipeline.at(0).first);
    // The threshold is sent in percent as it was entered, without the conversion to pixel units
    // that the regions need.
    EXPECT_EQ((QVariantMap{{"SP_Threshold", 12.5}}), p.stream()->pipeline.at(0).second);
    EXPECT_EQ(QStringLiteral("Get_Threshold"), p.stream()->pipeline.at(1).first);
}

TEST(VideoDisplayPageTest, TwoChannelAnswersFindTheirChannel)
{
    VideoPage p(20, otrLikeCaps(2), videoChannels({"Abs_Ch1", "Abs_Ch2"}));
    p.page->resume();
    // With two channels each command gets the suffix of its channel, counted from 1, and the reads
    // are queued channel by channel.
    EXPECT_EQ(QStringList({"Get_ROI_Ch1", "Get_Threshold_Ch1", "Get_ROI_Ch2", "Get_Threshold_Ch2"}), p.pipelineNames());
    struct Row {
        const char* name;
        const char* command;
        int start;
        // The index from 0 that the answer belongs to: the suffix _Ch2 is channel 1.
        int channel;  // -1: ignored
    };
    // Each row has a start value of its own, so an answer that changes nothing cannot pass for one
    // that was stored.
    const Row rows[] = {
        {"secondChannel", "Get_ROI_Ch2", 100, 1},
        {"anyLetterCase", "get_roi_ch2", 120, 1},
        {"channelZeroIgnored", "Get_ROI_Ch0", 140, -1},
        {"channelThreeIgnored", "Get_ROI_Ch3", 160, -1},
    };
    for (const Row& r : rows) {
        const auto before = p.page->storedRoiValues();
        // The same answer carries values for a second and a third channel whatever the command
        // says. The channel comes from the command's name, and only the keys with that channel's
        // suffix may be used.
        p.stream()->answer(QString::fromLatin1(r.command), {{"SA_ROIStart_Ch2", r.start},
                                                            {"SA_ROIEnd_Ch2", 300},
                                                            {"SA_ROIStart_Ch3", r.start},
                                                            {"SA_ROIEnd_Ch3", 300}});
        if (r.channel < 0) {
            // Channel numbers outside 1 to 2 must leave the regions of both channels as they were.
            EXPECT_EQ(before, p.page->storedRoiValues()) << r.name;
            continue;
        }
        EXPECT_EQ((QVector<QPair<int, int>>{{r.start, 300}}), p.page->storedRoiValues().at(1)) << r.name;
        EXPECT_TRUE(p.page->storedRoiValues().at(0).isEmpty()) << r.name;
    }

    // Of two matching keys the one sorting last wins; -1 is no value.
    QDoubleSpinBox* threshold = p.roi()->form()->tabWidget->findChild<QDoubleSpinBox*>("thresholdSpinBox_1");
    // A QVariantMap is ordered by key, so SA_Threshold_Ch2x comes after SA_Threshold_Ch2 and its
    // 2.5 replaces the 1.5.
    p.stream()->answer(QStringLiteral("Get_Threshold_Ch2"), {{"SA_Threshold_Ch2", 1.5}, {"SA_Threshold_Ch2x", 2.5}});
    EXPECT_DOUBLE_EQ(2.5, threshold->value());
    EXPECT_DOUBLE_EQ(2.5, p.view()->thresholds().at(1));
    p.stream()->answer(QStringLiteral("Get_Threshold_Ch2"), {{"SA_Threshold_Ch2", -1.0}});
    EXPECT_DOUBLE_EQ(2.5, threshold->value());
    // The first channel was never answered and stays at 0, so the answers above did not spill over
    // to it.
    EXPECT_DOUBLE_EQ(0.0, p.view()->thresholds().at(0));
}

// What the user applies goes out named for its warnings, the write and its
// read-back alike; the page's own reads keep the driver's names.
TEST(VideoDisplayPageTest, AppliedSettingsAreNamedForTheirWarnings)
{
    struct Case {
        int channels;
        bool roi;
        int channel;
        QStringList commands;
        const char* named;
    };
    // A sensor with one channel gets the plain texts; with two, the channel is added to the text
    // counted from 1, so channel index 1 reads "channel 2".
    const Case cases[] = {
        {1, true, 0, {"Set_ROI", "Get_ROI"}, "Apply ROI settings"},
        {1, false, 0, {"Set_Threshold", "Get_Threshold"}, "Apply threshold"},
        {2, true, 1, {"Set_ROI_Ch2", "Get_ROI_Ch2"}, "Apply ROI settings, channel 2"},
        {2, false, 0, {"Set_Threshold_Ch1", "Get_Threshold_Ch1"}, "Apply threshold, channel 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        VideoPage p(20, otrLikeCaps(c.channels),
                    videoChannels(c.channels > 1 ? QStringList{"Abs_Ch1", "Abs_Ch2"} : QStringList{"Abs"}));
        // Arguments 1 and 2 of the signal are the command and the name shown in warnings. The spy
        // sits on the signal itself because pipelineNames gives the commands alone.
        QSignalSpy queued(p.page.get(), &DialogVideoDisplayPlugin::addNivoraCmdToPipeline);
        p.page->resume();
        // Without this check the loop below would pass on an empty list and prove nothing about
        // the page's own reads.
        ASSERT_FALSE(queued.isEmpty());
        for (const QList<QVariant>& entry : queued)
            EXPECT_TRUE(entry.at(2).toString().isEmpty()) << entry.at(1).toString().toStdString();
        queued.clear();
        if (c.roi)
            p.page->onRoiValuesApplied({{10.0, 50.0}}, c.channel);
        else
            p.page->onChangeThreshold(12.5, c.channel);
        // Exactly two entries, the write and its read-back, and both have to carry the name.
        ASSERT_EQ(2, queued.count());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(c.commands.at(i), queued.at(i).at(1).toString());
            EXPECT_EQ(QString(c.named), queued.at(i).at(2).toString());
        }
    }
}

TEST(VideoDisplayPageTest, ThreeRegionsEnableApplyOnlyForNewAcceptableRegions)
{
    // With a roiMax of 1000 one unit is 0.1 %, so 10 % is 100 and the expected values can be read
    // off directly. Six parameter names make three regions.
    VideoPage p(20, otrLikeCaps(1, "R1S R1E R2S R2E R3S R3E", 1000), videoChannels({"Abs"}));
    VideoRoiControl* roi = p.roi();
    ASSERT_NE(nullptr, roi->form()->tabWidget->findChild<QPushButton*>("pushButtonActivateRoi1_ch0"));
    ASSERT_NE(nullptr, roi->form()->tabWidget->findChild<QPushButton*>("pushButtonDeactivateRoi1_ch0"));
    // Several regions share a single Apply button per channel, since they are written together by
    // one command.
    EXPECT_EQ(1, roi->form()->tabWidget->findChildren<QPushButton*>(QRegularExpression("^pushButtonApply")).size());
    // Before the first answer there is nothing to compare against.
    p.page->onRoiValuesChanged({{10.0, 20.0}, {30.0, 40.0}, {0.0, 0.0}}, 0);
    EXPECT_FALSE(applyButton(roi, 0)->isEnabled());

    p.stream()->answer(
        QStringLiteral("Get_ROI"),
        {{"SA_R1S", 100}, {"SA_R1E", 150}, {"SA_R2S", 300}, {"SA_R2E", 400}, {"SA_R3S", 0}, {"SA_R3E", 0}});
    // The answer has also filled the sidebar, so what it shows equals what is stored and there is
    // nothing to apply.
    EXPECT_FALSE(applyButton(roi, 0)->isEnabled());
    // The third region was switched off, the second on, as the sensor holds them.
    EXPECT_TRUE(roi->form()->tabWidget->findChild<QWidget*>("roiGroupBox_roi2_ch0")->isHidden());
    EXPECT_FALSE(roi->form()->tabWidget->findChild<QWidget*>("roiGroupBox_roi1_ch0")->isHidden());

    struct Row {
        const char* name;
        RoiValues values;
        bool enabled;
    };
    // Regions must ascend without touching, so a stop of 20 followed by a start of 20 is refused,
    // and a region that is on may not follow one that is off. All of them off is a valid choice.
    // The comparison with the stored regions is made in sensor units: 10.02 % and 14.96 % round to
    // 100 and 150, which are already stored.
    const Row rows[] = {
        {"ascendingApart", {{10.0, 20.0}, {30.0, 40.0}, {0.0, 0.0}}, true},
        {"touching", {{10.0, 20.0}, {20.0, 40.0}, {0.0, 0.0}}, false},
        {"onAfterOff", {{10.0, 20.0}, {0.0, 0.0}, {50.0, 60.0}}, false},
        {"startAboveStop", {{30.0, 20.0}, {0.0, 0.0}, {0.0, 0.0}}, false},
        {"convertsToTheStored", {{10.02, 14.96}, {30.0, 40.0}, {0.0, 0.0}}, false},
        {"allOff", {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}, true},
    };
    for (const Row& r : rows) {
        // Puts the button into the opposite state first, so that a call that does nothing cannot
        // pass.
        applyButton(roi, 0)->setEnabled(!r.enabled);
        p.page->onRoiValuesChanged(r.values, 0);
        EXPECT_EQ(r.enabled, applyButton(roi, 0)->isEnabled()) << r.name;
        // What is refused is not written either.
        p.stream()->pipeline.clear();
        p.page->onRoiValuesApplied(r.values, 0);
        // Regions equal to the stored ones only disable the button. Applied all the same they are
        // written, because the check before a write looks at their order and not at whether they
        // are new.
        EXPECT_EQ(r.enabled || QLatin1String(r.name) == QLatin1String("convertsToTheStored"),
                  !p.stream()->pipeline.isEmpty())
            << r.name;
    }
    p.stream()->pipeline.clear();
    // Two pairs for a sensor with three regions: both are in order, so the count alone makes the
    // page refuse them.
    p.page->onRoiValuesApplied({{10.0, 20.0}, {30.0, 40.0}}, 0);
    EXPECT_TRUE(p.stream()->pipeline.isEmpty()) << "a pair count that differs writes nothing";
}

TEST(VideoDisplayPageTest, NoEmptyWritesAndNoAnswersWithoutRegionSidebar)
{
    {
        // A sensor with a threshold but no regions still gets the sidebar. Applying regions has no
        // command to send and must not queue an empty one, while the threshold answer continues to
        // reach the view.
        VideoCaps caps = otrLikeCaps();
        caps.roiCommand.clear();
        caps.roiParameters.clear();
        VideoPage p(20, caps, videoChannels({"Abs"}));
        ASSERT_NE(nullptr, p.roi());
        p.page->onRoiValuesApplied({{10.0, 20.0}}, 0);
        EXPECT_TRUE(p.stream()->pipeline.isEmpty());
        p.stream()->answer(QStringLiteral("Get_ROI"), {{"SA_ROIStart", 1}, {"SA_ROIEnd", 2}});
        p.stream()->answer(QStringLiteral("Get_Threshold"), {{"SA_Threshold", 7.5}});
        EXPECT_DOUBLE_EQ(7.5, p.view()->thresholds().at(0));
    }
    {
        // Neither regions nor threshold: there is no region sidebar, only the one for selecting
        // signals. A region answer and a resume must then cope without the sidebar and queue
        // nothing.
        VideoCaps caps;
        caps.roiCommand.clear();
        caps.roiParameters.clear();
        VideoPage p(20, caps, videoChannels({"Abs"}));
        EXPECT_EQ(nullptr, p.roi());
        ASSERT_NE(nullptr, p.select());
        p.stream()->answer(QStringLiteral("Get_ROI"), {{"SA_ROIStart", 1}, {"SA_ROIEnd", 2}});
        p.page->resume();
        EXPECT_TRUE(p.stream()->pipeline.isEmpty());
    }
    {
        // Regions are written only while video lines are streamed.
        VideoPage p(20, otrLikeCaps(), ChannelInfos(1, 100.0, QStringLiteral("Values")));
        p.page->onRoiValuesApplied({{10.0, 20.0}}, 0);
        p.stream()->answer(QStringLiteral("Get_ROI"), {{"SA_ROIStart", 51}, {"SA_ROIEnd", 102}});
        EXPECT_TRUE(p.stream()->pipeline.isEmpty());
        // The answer is remembered even without video lines, but the sidebar is left alone, so its
        // stop box stays at 0.
        EXPECT_EQ((QVector<QPair<int, int>>{{51, 102}}), p.page->storedRoiValues().at(0));
        EXPECT_DOUBLE_EQ(0.0, roiSpin(p.roi(), "Stop", 0, 0)->value());
    }
}

TEST(VideoDisplayPageTest, OverlaysOfTheVideoModeAndOfNoChannel)
{
    VideoCaps caps = otrLikeCaps();
    // With this command in the capabilities the video mode counts as switched off at first: the
    // signal boxes are disabled, and the page offers to send the command.
    caps.activateVideoModeCommand = "S_Command=Set_VideoMode SP_VideoMode=1";
    VideoPage p(20, caps, videoChannels({"Abs"}));
    QSignalSpy overlays(p.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    EXPECT_FALSE(p.select()->checkBox(0)->isEnabled());
    p.page->resume();
    ASSERT_EQ(1, overlays.count());
    const QList<QVariant> shown = overlays.at(0);
    EXPECT_EQ(QStringLiteral("DialogVideoDisplayPlugin"), shown.at(0).toString());
    // The overlay's signal carries the sender's name, the widget to cover, a flag, the text, an
    // identifier, a number and the two button texts. Sender and identifier matter most, since they
    // come back with the user's answer and tell the page whether it is meant.
    EXPECT_EQ(p.view(), shown.at(1).value<QWidget*>());
    EXPECT_FALSE(shown.at(2).toBool());
    EXPECT_EQ(QStringLiteral("$VideoDisabled$"), shown.at(3).toString());
    EXPECT_EQ(QStringLiteral("EnableVideo"), shown.at(4).toString());
    EXPECT_EQ(2, shown.at(5).toInt());
    EXPECT_TRUE(shown.at(6).toString().isEmpty());
    EXPECT_EQ(QStringLiteral("Activate"), shown.at(7).toString());

    // Counted before the answers, so that only the stops and starts caused by them are compared.
    const int stops = p.stream()->stopCalls;
    const int starts = p.stream()->startModes.size();
    // An answer for another sender is ignored even though the identifier fits.
    p.page->onInfoWarningAccepted(QStringLiteral("Other"), QStringLiteral("EnableVideo"));
    EXPECT_EQ(stops, p.stream()->stopCalls);
    p.page->onInfoWarningAccepted(QStringLiteral("DialogVideoDisplayPlugin"), QStringLiteral("EnableVideo"));
    // Accepting stops the acquisition, sends the command and starts again in mode 1.
    EXPECT_EQ(stops + 1, p.stream()->stopCalls);
    ASSERT_EQ(starts + 1, p.stream()->startModes.size());
    EXPECT_EQ(1, p.stream()->startModes.last());
    const auto commands = FakeNivora::commands();
    ASSERT_FALSE(commands.empty());
    // The text from the capabilities is taken apart into the command's name and its integer
    // parameter; it does not go out as one string.
    EXPECT_EQ("Set_VideoMode", commands.back().name);
    EXPECT_EQ(1, commands.back().intOf("SP_VideoMode"));

    // No channel ticked: the view's overlay, over its plot.
    overlays.clear();
    // This spy is created only now, so that it records nothing from the video mode steps before.
    QSignalSpy hidden(p.page.get(), &SorvexPluginWidget::hideOverlay);
    QCheckBox* box = p.view()->channelTable()->cellWidget(0, 0)->findChild<QCheckBox*>();
    box->setChecked(false);
    ASSERT_EQ(1, overlays.count());
    // This overlay has another sender name than the page's own, so hiding it must use the same
    // pair of name and identifier, as checked below.
    EXPECT_EQ(QStringLiteral("VideoPlugin"), overlays.at(0).at(0).toString());
    EXPECT_EQ(p.view()->form()->plotOverlayContainer, overlays.at(0).at(1).value<QWidget*>());
    EXPECT_TRUE(overlays.at(0).at(2).toBool());
    EXPECT_EQ(QStringLiteral("No channels selected for display!"), overlays.at(0).at(3).toString());
    EXPECT_EQ(QStringLiteral("NoChannelsSelectedForDisplay"), overlays.at(0).at(4).toString());
    EXPECT_EQ(1, overlays.at(0).at(5).toInt());
    box->setChecked(true);
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(QStringLiteral("VideoPlugin"), hidden.last().at(1).toString());
    EXPECT_EQ(QStringLiteral("NoChannelsSelectedForDisplay"), hidden.last().at(2).toString());
}

TEST(VideoDisplayPageTest, NoVideoDataOverlayFollowsTheActiveSignals)
{
    VideoCaps caps = otrLikeCaps();
    caps.active.clear();
    // Neither an active signal nor a video line at first, the state in which the page has nothing
    // to show.
    VideoPage p(20, caps, videoChannels({}));
    QSignalSpy overlays(p.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    // Describing the stream again makes the page look at its state once more while it has not been
    // shown yet.
    p.stream()->describe(videoChannels({}));
    EXPECT_EQ(0, overlays.count()) << "hidden pages show none";
    EXPECT_FALSE(p.roi()->isEnabled());
    p.page->showPage();
    p.page->resume();
    ASSERT_EQ(1, overlays.count());
    EXPECT_EQ(QStringLiteral("$NoVideoData$"), overlays.at(0).at(3).toString());
    EXPECT_EQ(QStringLiteral("NoVideoData"), overlays.at(0).at(4).toString());
    QSignalSpy hidden(p.page.get(), &SorvexPluginWidget::hideOverlay);
    // The order matters: the scripted sensor gets its active signal, the instance reads that state
    // in, and the new description then makes the page evaluate it. Described first, the page would
    // still find no active signal.
    p.active->insert(0);
    p.managed->sensorInstance()->refreshActiveVideoSignals();
    p.stream()->describe(videoChannels({"Abs"}));
    EXPECT_TRUE(p.roi()->isEnabled());
    ASSERT_FALSE(hidden.isEmpty());
    EXPECT_EQ(QStringLiteral("NoVideoData"), hidden.last().at(2).toString());
}

TEST(VideoDisplayPageTest, SwitchingASignalWithAndWithoutPrepareList)
{
    VideoCaps caps = otrLikeCaps();
    caps.signalNames = QStringList{QStringLiteral("Abs"), QStringLiteral("Raw")};
    // One command to be sent before video can be switched on. The line break at its end must not
    // produce an empty second command.
    caps.prepareVideosite = "S_Command=Set_OtherVideo SP_Other=0\r\n";
    VideoPage p(20, caps, videoChannels({"Abs"}));
    QSignalSpy overlays(p.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    QCheckBox* raw = p.select()->checkBox(1);
    ASSERT_NE(nullptr, raw);
    // Commands sent while the page was built are left out of the comparisons below by remembering
    // their number here.
    const size_t sent = FakeNivora::commands().size();
    raw->setChecked(true);
    // Ticking the box sends nothing yet: it only raises the question, and the switching waits for
    // the answer.
    ASSERT_EQ(1, overlays.count());
    EXPECT_EQ(QStringLiteral("Currently video signals are transferred over other interfaces.<br>You need to "
                             "deactivate them first, to be able to show them now.<br>Do you want to deactivate video "
                             "signals for all other interfaces?"),
              overlays.at(0).at(3).toString());
    // No widget is named for this overlay, unlike the others, which cover the view or its plot.
    EXPECT_EQ(nullptr, overlays.at(0).at(1).value<QWidget*>());
    EXPECT_EQ(QStringLiteral("prepareVideosite"), overlays.at(0).at(4).toString());
    EXPECT_EQ(4, overlays.at(0).at(5).toInt());
    EXPECT_EQ(QStringLiteral("Cancel"), overlays.at(0).at(6).toString());
    EXPECT_EQ(QStringLiteral("Deactivate"), overlays.at(0).at(7).toString());
    // Cancelled: nothing sent, the box shows the sensor's state again.
    p.page->onInfoWarningCanceled(QStringLiteral("DialogVideoDisplayPlugin"), QStringLiteral("prepareVideosite"));
    EXPECT_EQ(sent, FakeNivora::commands().size());
    EXPECT_FALSE(raw->isChecked());

    // Cancelling has unticked the box, so this is a real change and raises the question a second
    // time.
    raw->setChecked(true);
    p.page->onInfoWarningAccepted(QStringLiteral("DialogVideoDisplayPlugin"), QStringLiteral("prepareVideosite"));
    QStringList names;
    for (size_t i = sent; i < FakeNivora::commands().size(); ++i)
        names << QString::fromStdString(FakeNivora::commands().at(i).name);
    // First the prepare command, then the selection itself; the other interfaces must be switched
    // off before the new signal is requested.
    EXPECT_EQ(QStringList({"Set_OtherVideo", "Update_Signals"}), names);
    // These are totals for the page since it was built, two stops and two starts, so the
    // acquisition is running again at the end.
    EXPECT_EQ(2, p.stream()->stopCalls);
    EXPECT_EQ(2, p.stream()->startModes.size());
    // The new signal is added to the one that was active before and does not replace it.
    EXPECT_EQ((std::set<int>{0, 1}), *p.active);
    // The sensor's new selection is shown 100 ms later.
    p.managed->sensorInstance()->refreshActiveVideoSignals();
    // The box is unticked behind the page's back: with its signals blocked the change is not taken
    // for a user's choice. Only the page's own delayed update can tick it again, which is what the
    // wait below looks for.
    raw->blockSignals(true);
    raw->setChecked(false);
    raw->blockSignals(false);
    EXPECT_TRUE(waitFor([raw]() { return raw->isChecked(); }));
}

// The acquisition asks the sensor for its active signals from its own
// thread after every command, while the page rebuilds the sidebar from the
// channel list: a rebuild during that question still shows the ticked one.
TEST(VideoDisplayPageTest, ATickedSignalStaysTickedWhileTheAcquisitionAsksForIt)
{
    VideoCaps caps = otrLikeCaps();
    caps.signalNames = QStringList{QStringLiteral("Abs_Ch1"), QStringLiteral("Raw_Ch1")};
    VideoPage p(20, caps, videoChannels({"Abs_Ch1"}));
    QCheckBox* abs = p.select()->checkBox(0);
    ASSERT_NE(nullptr, abs);
    ASSERT_TRUE(abs->isChecked());

    // Both flags are shared between the test's thread and the acquisition thread below, in which
    // the command handler runs, so they have to be atomic.
    std::atomic<bool> asked{false};
    std::atomic<bool> answer{false};
    // Holds the question open until the test sets answer, so that the rebuild falls reliably into
    // that time. The deadline ends the wait in any case, so the join below cannot hang.
    FakeNivora::onCommand("Get_Signals", [&](FakeNivora::Instance& in) {
        asked = true;
        for (const WaitDeadline end; !answer && !end.Passed();)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        in.setInt("SA_Video1", 1);
        in.setInt("SA_Video2", 0);
        return 0;
    });
    NivoraQt::SensorInstance* sensor = p.managed->sensorInstance();
    std::thread acquisition([sensor]() { sensor->refreshActiveVideoSignals(); });
    // The result is only kept here and asserted after the join. A failing ASSERT would leave the
    // function at once, and destroying a thread that is still joinable ends the program.
    const bool reached = waitFor([&]() { return asked.load(); });
    // The channel list comes again, as after the restart of the acquisition.
    p.stream()->describe(videoChannels({"Abs_Ch1"}));
    // Taken while the handler is still waiting; after the join the answer would have arrived and
    // could hide a box that was unticked in between.
    const bool tickedWhileAsked = abs->isChecked();
    // Gives the number of active signals known so far, and must neither wait for the open question
    // nor report 0 because of it.
    const int activeWhileAsked = sensor->activeVideoSignalNames(nullptr, false);
    answer = true;
    acquisition.join();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(tickedWhileAsked);
    EXPECT_EQ(1, activeWhileAsked);
    // Once the answer is in, the box has to be ticked still or again, and the second signal,
    // answered with 0, must stay unticked.
    EXPECT_TRUE(waitFor([abs]() { return abs->isChecked(); }));
    EXPECT_FALSE(p.select()->checkBox(1)->isChecked());
}

TEST(VideoDisplayPageTest, SidebarsShareTheChannelAndPauseWhileRecording)
{
    sidebartest::ScopedSettingsFolder folder;
    // The recording sidebar is there before the page, as in the program.
    FakeNivora::reset();
    // Built by hand and not with VideoPage, because the recording sidebar has to exist in the
    // shared manager before the page is created.
    scriptVideoSensor(otrLikeCaps(2));
    auto managed = videoSensor(20);
    SharedWidgetManager widgets;
    XJDataBuffer buffer;
    QMutex mutex;
    QObject owner;
    CSVControl* csv = widgets.csvControl(&owner, managed.get(), managed->stream, &buffer, &mutex);
    ASSERT_NE(nullptr, csv);
    managed->stream->describe(videoChannels({"Abs_Ch1", "Abs_Ch2"}));
    {
        DialogVideoDisplayPlugin page(managed.get(), &widgets);
        // The page hands both of its sidebars to the shared manager, where the program can find
        // them.
        EXPECT_TRUE(widgets.sharedWidgets().contains(page.roiControl()));
        EXPECT_TRUE(widgets.sharedWidgets().contains(page.selectControl()));
        QTabWidget* selectTabs = page.selectControl()->form()->tabWidget;
        QTabWidget* roiTabs = page.roiControl()->form()->tabWidget;
        // Emitted as if the user had changed the tab in one sidebar: the other sidebar and the
        // tint of the plot have to follow.
        emit page.selectControl()->channelChanged(1);
        EXPECT_EQ(1, roiTabs->currentIndex());
        EXPECT_EQ(VideoDAQView::videoBackgroundColors[1], page.view()->form()->plotDaq->backgroundColor());
        // The coupling works in the other direction too, so each sidebar can lead.
        emit page.roiControl()->channelChanged(0);
        EXPECT_EQ(0, selectTabs->currentIndex());

        // While a file is written the signals must not be switched, so the selection is locked and
        // is released when the recording ends.
        emit csv->writingToFile(true);
        EXPECT_FALSE(page.selectControl()->isEnabled());
        emit csv->writingToFile(false);
        EXPECT_TRUE(page.selectControl()->isEnabled());

        QSignalSpy snapshots(&page, &DialogVideoDisplayPlugin::setVideoSnapshotMode);
        page.resume();
        page.suspend();
        // One call for each direction: true on resume and false on suspend, so the snapshot mode
        // lasts only while the page is active.
        ASSERT_EQ(2, snapshots.count());
        EXPECT_TRUE(snapshots.at(0).at(0).toBool());
        EXPECT_FALSE(snapshots.at(1).at(0).toBool());
    }
}

TEST(VideoDisplayPageTest, ReplayGetsTheViewAlone)
{
    // The sensor type decides here: the capabilities offer regions, a threshold and signals, and
    // yet neither sidebar is created for this type.
    VideoPage p(99999, otrLikeCaps(), videoChannels({"Abs"}));
    EXPECT_EQ(nullptr, p.roi());
    EXPECT_EQ(nullptr, p.select());
    QSignalSpy overlays(p.page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
    p.page->showPage();
    p.page->resume();
    // For a live sensor a shown page without video lines may bring up the overlay about missing
    // video data; in a replay there is no sensor to switch, so none may appear.
    p.stream()->describe(videoChannels({}));
    EXPECT_EQ(0, overlays.count());
    // The sample brings a video line although the last description has none, and the page has to
    // take it without a record to draw it in.
    p.page->writeSample(lineSample({linePixels(4, 512)}));
    EXPECT_EQ(QStringLiteral("VideoDisplay"), p.page->title());
    EXPECT_EQ(p.view(), p.page->widget());
    // Qt must find the sink interface by its name. The page has several base classes, so the
    // pointer is converted to the sink part first and only then to void, because that part may lie
    // at another address than the page itself.
    EXPECT_EQ(static_cast<void*>(static_cast<SignalSampleSink*>(p.page.get())),
              p.page->qt_metacast("SignalSampleSink"));
}
