// The video region sidebar over a scripted video sensor: what it builds for
// one, three or no regions and for a threshold, what its spin boxes and
// buttons report (switched-off regions as (0, 0), a single region applied
// at once), the silent setters, the tabs, and a language change.
#include "VideoRoiControl/VideoSensorScript.h"

#include "src/Dialogs/RangefinderTestSupport.h"

#include "Flankpanes/VideoRoiControl/videoroicontrol.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace sidebartest;
using namespace videotest;
using RoiValues = QVector<QPair<double, double>>;

namespace {

// Runs a VideoRoiControl over a scripted sensor whose channels, regions and threshold a VideoCaps
// describes. The constructor resets the fake, scripts it, opens the sensor and then builds the
// sidebar, and this order is needed because each step relies on the one before. Tests reach the
// widgets by object name, where region and channel count from 0 while the visible texts count from
// 1. What the sidebar reports is read from signal spies: applyNewRoiValues for values to be used,
// roiValuesChangedInGui for edits that still wait for the apply button.
struct RoiSidebar {
    explicit RoiSidebar(const VideoCaps& caps)
    {
        FakeNivora::reset();
        scriptVideoSensor(caps);
        managed = videoSensor(20);
        sidebar = std::make_unique<VideoRoiControl>(managed.get());
    }
    // Returns nullptr without recording a failure, so a test can also check that a widget was not
    // built.
    template <typename T>
    T* find(const QString& name) const
    {
        return sidebar->form()->tabWidget->findChild<T*>(name);
    }
    // "Start", 1, 0 gives "evaluationStartSpinBox_roi1_ch0", the start of the second region on the
    // first channel.
    QDoubleSpinBox* spin(const char* which, int roi, int channel) const
    {
        return find<QDoubleSpinBox>(
            QStringLiteral("evaluation%1SpinBox_roi%2_ch%3").arg(QLatin1String(which)).arg(roi).arg(channel));
    }
    // Takes the first argument of the i-th emission, one pair of start and stop per region. The
    // channel is the second argument.
    static RoiValues valuesOf(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<RoiValues>(); }

    // Declared before the sidebar and so destroyed after it, since the sidebar is given a plain
    // pointer to this instance.
    std::unique_ptr<TestManagedInstance> managed;
    std::unique_ptr<VideoRoiControl> sidebar;
};

// Six parameter names, a start and a stop for each region, make three regions.
VideoCaps threeRegions(int channels = 1)
{
    VideoCaps caps;
    caps.channels = channels;
    caps.roiParameters = "R1S R1E R2S R2E R3S R3E";
    caps.roiMax = 1000;
    return caps;
}

}  // namespace

TEST(VideoRoiControlTest, OneRegionIsAppliedAsItIsEdited)
{
    VideoCaps caps;
    caps.thresholdCommand = "Threshold";
    caps.thresholdParameter = "Threshold";
    RoiSidebar s(caps);
    // With a single region there is no outer group and no apply button, because each finished edit
    // is applied at once.
    EXPECT_EQ(nullptr, s.find<QGroupBox>(QStringLiteral("roiGroupBox")));
    EXPECT_EQ(nullptr, s.find<QPushButton>(QStringLiteral("pushButtonApplyRoiSettings_ch0")));
    EXPECT_TRUE(s.sidebar->form()->tabWidget->findChildren<QPushButton*>().isEmpty());
    auto* group = s.find<QGroupBox>(QStringLiteral("roiGroupBox_roi0_ch0"));
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(QStringLiteral("Evaluation range (ROI)"), group->title());
    EXPECT_FALSE(group->isFlat());
    ASSERT_NE(nullptr, s.find<QGroupBox>(QStringLiteral("thresholdGroupBox_0")));
    // Shown before the tab bar is checked, since isVisible() is false for any child of a window
    // that is not on screen and the check would prove nothing.
    s.sidebar->show();
    EXPECT_FALSE(s.sidebar->form()->tabWidget->tabBar()->isVisible());

    QSignalSpy applied(s.sidebar.get(), &VideoRoiControl::applyNewRoiValues);
    QSignalSpy shown(s.sidebar.get(), &VideoRoiControl::roiValuesChangedInGui);
    // Typed digit by digit: the finished entry is applied once, not each digit.
    QDoubleSpinBox* start = s.spin("Start", 0, 0);
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("25"));
    // Applying on each key would send 2 before 25, so nothing may be reported until Return ends
    // the entry.
    EXPECT_EQ(0, applied.count());
    QTest::keyClick(start, Qt::Key_Return);
    ASSERT_EQ(1, applied.count());
    EXPECT_DOUBLE_EQ(25.0, RoiSidebar::valuesOf(applied, 0).at(0).first);
    // A step of the arrows is a finished entry of its own.
    QTest::keyClick(start, Qt::Key_Up);
    ASSERT_EQ(2, applied.count());
    EXPECT_DOUBLE_EQ(26.0, RoiSidebar::valuesOf(applied, 1).at(0).first);
    // In this mode edits go out through applyNewRoiValues alone; the signal for edits not yet
    // applied stays silent.
    EXPECT_EQ(0, shown.count());

    // A start above its stop is passed on as it is; the page judges it.
    s.spin("Stop", 0, 0)->setValue(20.0);
    start->setValue(80.0);
    // Setting the stop and then the start each report on their own, so the last emission is the
    // one that holds the pair (80, 20).
    EXPECT_EQ(qMakePair(80.0, 20.0), RoiSidebar::valuesOf(applied, applied.count() - 1).at(0));

    QSignalSpy threshold(s.sidebar.get(), &VideoRoiControl::applyNewThresholdValue);
    s.find<QDoubleSpinBox>(QStringLiteral("thresholdSpinBox_0"))->setValue(12.5);
    ASSERT_EQ(1, threshold.count());
    EXPECT_DOUBLE_EQ(12.5, threshold.at(0).at(0).toDouble());
    // The second argument is the channel, counted from 0.
    EXPECT_EQ(0, threshold.at(0).at(1).toInt());
}

TEST(VideoRoiControlTest, ThreeRegionsAreSwitchedAndAppliedByButton)
{
    RoiSidebar s(threeRegions());
    auto* outer = s.find<QGroupBox>(QStringLiteral("roiGroupBox"));
    ASSERT_NE(nullptr, outer);
    // The outer group's layout, in order.
    QStringList order;
    // Every item of this layout has to be a widget: widget() is null for a spacer or a nested
    // layout, and the name could not be read.
    for (int i = 0; i < outer->layout()->count(); ++i)
        order << outer->layout()->itemAt(i)->widget()->objectName();
    EXPECT_EQ(QStringList({"roiGroupBox_roi0_ch0", "pushButtonActivateRoi1_ch0", "pushButtonDeactivateRoi1_ch0",
                           "roiGroupBox_roi1_ch0", "pushButtonActivateRoi2_ch0", "pushButtonDeactivateRoi2_ch0",
                           "roiGroupBox_roi2_ch0", "pushButtonApplyRoiSettings_ch0"}),
              order);
    // The name holds the index 1 and the text the number 2.
    EXPECT_EQ(QStringLiteral("Activate ROI 2"), s.find<QPushButton>("pushButtonActivateRoi1_ch0")->text());
    EXPECT_EQ(QStringLiteral("ROI 3"), s.find<QGroupBox>("roiGroupBox_roi2_ch0")->title());
    EXPECT_TRUE(s.find<QGroupBox>("roiGroupBox_roi2_ch0")->isFlat());

    s.sidebar->show();
    QSignalSpy applied(s.sidebar.get(), &VideoRoiControl::applyNewRoiValues);
    QSignalSpy shown(s.sidebar.get(), &VideoRoiControl::roiValuesChangedInGui);
    s.spin("Start", 1, 0)->setValue(30.0);
    s.spin("Stop", 1, 0)->setValue(40.0);
    ASSERT_EQ(2, shown.count());
    // Each edit reports all regions of the channel, not only the one that changed. Nothing is
    // applied until the button is clicked.
    EXPECT_EQ(3, RoiSidebar::valuesOf(shown, 1).size());
    EXPECT_EQ(0, applied.count());

    // Switched off, the region reports (0, 0) and keeps its values.
    s.find<QPushButton>("pushButtonDeactivateRoi1_ch0")->click();
    EXPECT_EQ(qMakePair(0.0, 0.0), RoiSidebar::valuesOf(shown, shown.count() - 1).at(1));
    EXPECT_TRUE(s.find<QGroupBox>("roiGroupBox_roi1_ch0")->isHidden());
    EXPECT_TRUE(s.find<QPushButton>("pushButtonDeactivateRoi1_ch0")->isHidden());
    // Activating again brings back 30 and 40: switching off changes what is reported, not what the
    // spin boxes hold.
    s.find<QPushButton>("pushButtonActivateRoi1_ch0")->click();
    EXPECT_EQ(qMakePair(30.0, 40.0), RoiSidebar::valuesOf(shown, shown.count() - 1).at(1));
    EXPECT_TRUE(s.find<QPushButton>("pushButtonActivateRoi1_ch0")->isHidden());

    s.find<QPushButton>("pushButtonApplyRoiSettings_ch0")->click();
    ASSERT_EQ(1, applied.count());
    EXPECT_EQ(qMakePair(30.0, 40.0), RoiSidebar::valuesOf(applied, 0).at(1));

    // Region 0 has no switch: activating it changes nothing but reports,
    // deactivating it does nothing.
    const int before = shown.count();
    s.sidebar->onDeactivateRoi(0, 0);
    EXPECT_EQ(before, shown.count());
    s.sidebar->onActivateRoi(0, 0);
    EXPECT_EQ(before + 1, shown.count());
}

TEST(VideoRoiControlTest, OtherTabsAndHiddenSidebarsReportTheirValues)
{
    // A channel whose tab is not shown, or a sidebar not on screen, still
    // reports its switched-on regions as edited.
    RoiSidebar s(threeRegions(2));
    // The sidebar is never shown and channel 1 is not the current tab. A report that took a
    // widget's visibility for the region being switched on would give (0, 0) for all three.
    s.sidebar->setRoiValues({{10.0, 20.0}, {30.0, 40.0}, {50.0, 60.0}}, 1);
    QSignalSpy shown(s.sidebar.get(), &VideoRoiControl::roiValuesChangedInGui);
    s.sidebar->onActivateRoi(2, 1);
    ASSERT_EQ(1, shown.count());
    EXPECT_EQ(RoiValues({{10.0, 20.0}, {30.0, 40.0}, {50.0, 60.0}}), RoiSidebar::valuesOf(shown, 0));
    EXPECT_EQ(1, shown.at(0).at(1).toInt());
}

TEST(VideoRoiControlTest, SettersShowValuesSilently)
{
    VideoCaps caps = threeRegions(2);
    caps.thresholdCommand = "Threshold";
    caps.thresholdParameter = "Threshold";
    RoiSidebar s(caps);
    QSignalSpy applied(s.sidebar.get(), &VideoRoiControl::applyNewRoiValues);
    QSignalSpy shown(s.sidebar.get(), &VideoRoiControl::roiValuesChangedInGui);
    QSignalSpy threshold(s.sidebar.get(), &VideoRoiControl::applyNewThresholdValue);
    QSignalSpy channels(s.sidebar.get(), &VideoRoiControl::channelChanged);
    // Extra pairs are ignored; values are clamped and rounded.
    s.sidebar->setRoiValues({{150.0, 12.34}, {1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}, 1);
    // Threshold boxes keep two decimals, so 12.346 becomes 12.35.
    s.sidebar->setThresholdValue(12.346, 1);
    s.sidebar->setApplyButtonEnabled(false, 1);
    // Channel 7 does not exist; the setters have to ignore it and leave the real channels as they
    // are.
    s.sidebar->setApplyButtonEnabled(false, 7);
    s.sidebar->setThresholdValue(1.0, 7);
    s.sidebar->setChannel(1);
    EXPECT_DOUBLE_EQ(100.0, s.spin("Start", 0, 1)->value());
    EXPECT_DOUBLE_EQ(12.3, s.spin("Stop", 0, 1)->value());
    EXPECT_DOUBLE_EQ(0.0, s.spin("Start", 0, 0)->value());
    EXPECT_DOUBLE_EQ(12.35, s.find<QDoubleSpinBox>("thresholdSpinBox_1")->value());
    EXPECT_FALSE(s.find<QPushButton>("pushButtonApplyRoiSettings_ch1")->isEnabled());
    EXPECT_TRUE(s.find<QPushButton>("pushButtonApplyRoiSettings_ch0")->isEnabled());
    EXPECT_EQ(1, s.sidebar->form()->tabWidget->currentIndex());
    // Counts cannot be negative, so a sum of 0 means that none of the four signals was emitted. A
    // setter that reported back could start a loop with whoever called it.
    EXPECT_EQ(0, applied.count() + shown.count() + threshold.count() + channels.count());

    // A click on a tab is reported.
    s.sidebar->resize(290, 400);
    s.sidebar->show();
    QTabBar* bar = s.sidebar->form()->tabWidget->tabBar();
    // The setter left tab 1 current, so clicking tab 0 is a real change. The sidebar was shown
    // first so that the tab has a laid-out rectangle to click in.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    ASSERT_EQ(1, channels.count());
    EXPECT_EQ(0, channels.at(0).at(0).toInt());
    EXPECT_EQ(QStringLiteral("$Channel$ 2"), s.sidebar->form()->tabWidget->tabText(1));
}

TEST(VideoRoiControlTest, RendersInsideItsWidth)
{
    // Kept as a local for the whole test, so the English texts are in place while the sidebar is
    // built and drawn; their real lengths are what has to fit.
    const rangefindertest::EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    VideoCaps caps = threeRegions(2);
    caps.thresholdCommand = "Threshold";
    caps.thresholdParameter = "Threshold";
    RoiSidebar s(caps);
    s.sidebar->setRoiValues({{10.0, 20.0}, {30.0, 40.0}, {0.0, 0.0}}, 0);
    // One region is switched off so that the picture holds both the activate and the deactivate
    // form of the buttons.
    s.sidebar->onDeactivateRoi(2, 0);
    s.sidebar->setThresholdValue(12.5, 0);
    EXPECT_EQ(QStringLiteral("Channel 2"), s.sidebar->form()->tabWidget->tabText(1));
    renderSidebar(s.sidebar.get(), QStringLiteral("VideoRoiControl_threeRegionsTwoChannels"));
    expectTextsInside(s.sidebar.get());
}

TEST(VideoRoiControlTest, ThresholdOnlyAndNoChannel)
{
    VideoCaps caps;
    // An unchanged VideoCaps describes one region, so both the command and the parameters are
    // emptied to leave the threshold alone.
    caps.roiCommand.clear();
    caps.roiParameters.clear();
    caps.thresholdCommand = "Threshold";
    caps.thresholdParameter = "Threshold";
    RoiSidebar s(caps);
    EXPECT_TRUE(
        s.sidebar->form()->tabWidget->findChildren<QDoubleSpinBox*>(QRegularExpression("^evaluation")).isEmpty());
    EXPECT_NE(nullptr, s.find<QDoubleSpinBox>("thresholdSpinBox_0"));

    VideoCaps none;
    none.channels = 0;
    // Building this one resets and scripts the fake again, so the first sidebar is not used after
    // this point. With no channels there are no tabs.
    RoiSidebar empty(none);
    EXPECT_EQ(0, empty.sidebar->form()->tabWidget->count());
}

TEST(VideoRoiControlTest, LanguageChangeRetitlesEveryChannel)
{
    RoiSidebar s(threeRegions(2));
    // A few texts of the sidebar's context in another language.
    struct German : QTranslator {
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (QLatin1String(context) != QLatin1String("VideoRoiControl"))
                return QString();
            if (QLatin1String(source) == QLatin1String("Evaluation range (ROI)"))
                return QStringLiteral("Auswertebereich");
            if (QLatin1String(source) == QLatin1String("Activate ROI %1"))
                return QStringLiteral("ROI %1 an");
            if (QLatin1String(source) == QLatin1String("$Channel$"))
                return QStringLiteral("Kanal");
            // A null string tells Qt that this translator has no entry, so the source text is
            // used.
            return QString();
        }
    } german;
    QCoreApplication::installTranslator(&german);
    // Called while the translator is installed, since the texts are looked up during this call.
    // The translator is removed right after it, so that later tests do not see it.
    s.sidebar->retranslate();
    QCoreApplication::removeTranslator(&german);
    // The outer group has the same object name on each channel's tab, so findChildren returns one
    // per channel.
    const auto outers = s.sidebar->form()->tabWidget->findChildren<QGroupBox*>(QStringLiteral("roiGroupBox"));
    ASSERT_EQ(2, outers.size());
    for (QGroupBox* outer : outers)
        EXPECT_EQ(QStringLiteral("Auswertebereich"), outer->title());
    // The number is filled in after the translation: index 2 becomes "ROI 3 an". The second
    // channel is checked to show that more than the current tab is renewed.
    EXPECT_EQ(QStringLiteral("ROI 3 an"), s.find<QPushButton>("pushButtonActivateRoi2_ch1")->text());
    EXPECT_EQ(QStringLiteral("Kanal 2"), s.sidebar->form()->tabWidget->tabText(1));
}
