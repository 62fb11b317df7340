// The signal-processing sidebar: its chain behind the stream, the summary
// lines and how they are stored and read back per sensor, the trigger,
// sub-sampling and mastering panes, the lock while recording, and that the
// stream never forwards into a deleted chain.
#include "SidebarTestSupport.h"

#include "../../DAQ/SampleChainSupport.h"

#include "DAQ/signalaveragingfilter.h"
#include "DAQ/signalmasteringfilter.h"
#include "DAQ/signalsubsampler.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/SharedWidgetManager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace sidebartest;
using SampleChainSupport::RecordingSink;

namespace {

// Drives a SignalProcessingControl over a hand-fed stream and checks it through its header lines,
// its child widgets found by object name, and the filter objects it hands out. The fixture owns
// the settings and the stream, so a test can write a stored line before make(), or destroy a
// control and build the next one to see what was kept. Blocks enter through the stream's
// forwardBuffer and are counted at a sink behind outputSource(), or they supply the measured value
// that mastering works from. A stored line is found only if storedKey and make() use the same type
// and serial text.
const QString kType = QStringLiteral("ILD-T");
const QString kSerial = QStringLiteral("1234");

// With the default serial, "1_Averaging" gives "SignalProcessingControl/ILD-T_1234_1_Averaging".
// The three-argument arg() replaces all markers in one pass, so a percent sign inside a serial
// would not be taken for another marker.
QString storedKey(const QString& filter, const QString& serial = kSerial)
{
    return QStringLiteral("SignalProcessingControl/%1_%2_%3").arg(kType, serial, filter);
}

// Channel 0 alone is a major signal. Its name is a parameter because mastering offsets are stored
// by channel name, so a different name plays the part of a renamed channel.
ChannelInfos twoChannels(const QString& first = QStringLiteral("Distance"))
{
    ChannelInfos infos(2, 1000.0, QStringLiteral("stream"), 0);
    infos.setChannelName(0, first);
    infos.setChannelName(1, QStringLiteral("Intensity"));
    infos.setMajorSignal(0, true);
    return infos;
}

// Holds exactly one sample, so each forwarded block adds one arrival at a sink. Its two values
// match the channel count of twoChannels().
XJDataBuffer valuesBlock(double time, double v0, double v1)
{
    XJDataBuffer block(2, 0);
    SignalSample s(2, 0);
    s.timestamp = time;
    s.values[0] = v0;
    s.values[1] = v1;
    block.appendSample(s);
    return block;
}

// Controls are locals of the test bodies, so they are destroyed before the fixture's stream, to
// which they are given a plain pointer.
class SignalProcessingControlTest : public ::testing::Test {
protected:
    // Returned as a unique_ptr so that a test can end the control's life at a chosen point with
    // reset() and then look at the settings or at the stream's sinks.
    std::unique_ptr<SignalProcessingControl> make(const QString& serial = kSerial)
    {
        return std::make_unique<SignalProcessingControl>(&stream, kType, serial);
    }
    // Searches the whole tree below the parent by type and object name. A missing child is
    // recorded as a failure with its name and comes back as nullptr; an ASSERT could not stand
    // here because the function returns a value.
    template <typename T>
    static T* child(QObject* parent, const char* name)
    {
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Pane names count from 0 while header lines count from 1: "0_AveragingFilter" is the pane of
    // the line "1_Averaging".
    static Flankpane* pane(SignalProcessingControl& control, const char* name)
    {
        return child<Flankpane>(&control, name);
    }

    // Declared before the stream, so the settings folder is set up first and outlives it. Each
    // test gets a new fixture and so starts from its own settings.
    ScopedSettingsFolder settingsFolder;
    TestOutputStream stream;
};

}  // namespace

TEST_F(SignalProcessingControlTest, FreshSettingsGiveFourCollapsedTransparentFilters)
{
    stream.describe(twoChannels());
    auto control = make();
    EXPECT_EQ(control->signalProcessingHeader(), QStringList({"1_Averaging:Disabled", "2_Triggering:Disabled",
                                                              "3_Subsampling:Disabled", "4_Mastering:Disabled"}));
    // An ASSERT, because last() below needs a list that is not empty.
    ASSERT_EQ(control->filters().size(), 4);
    EXPECT_NE(dynamic_cast<SignalMasteringFilter*>(control->outputSource()), nullptr);
    // The chain ends in the mastering filter, so whatever listens to outputSource() sees samples
    // after all four stages.
    EXPECT_EQ(control->outputSource(), control->filters().last());
    EXPECT_EQ(stream.sinkCount(), 1) << "only the first filter listens to the stream";
    for (const char* name : {"0_AveragingFilter", "1_TriggeringFilter", "2_SubsamplingFilter", "3_MasteringFilter"})
        EXPECT_TRUE(pane(*control, name)->collapsed()) << name;
    EXPECT_EQ(control->title(), QStringLiteral("$SignalProcessing$"));
    EXPECT_EQ(control->width(), 290);
    EXPECT_TRUE(control->activeMasteringSettings().isEmpty());

    RecordingSink sink;
    control->outputSource()->addSink(&sink);
    stream.forwardBuffer(valuesBlock(1.0, 5.0, 6.0));
    // A sink may get a sample singly or as part of a block, so both counts are added; the sum must
    // be 1 whichever way it came.
    ASSERT_EQ(sink.blockTimes().size() + sink.samples.size(), 1u) << "the sample passes every filter";
    // The sink is declared after the control and dies before it, so it has to be taken off the
    // chain first, or the last filter would keep a pointer to a dead object.
    control->outputSource()->removeSink(&sink);

    // Without a stream no chain is offered: outputSource() is null, and a caller has to check for
    // that.
    SignalProcessingControl withoutStream(nullptr, kType, kSerial);
    EXPECT_EQ(withoutStream.outputSource(), nullptr);
}

TEST_F(SignalProcessingControlTest, MovingAverageLineIsStoredPerSensorAndRestoresThePane)
{
    auto control = make();
    // Attached before the combo box changes, since a spy records nothing that was emitted earlier.
    QSignalSpy changed(control.get(), &SignalProcessingControl::signalProcessingHeaderChanged);
    child<QComboBox>(control.get(), "comboAveraging")->setCurrentIndex(1);
    // The line spells out the parameters that moving average uses, here still at their starting
    // values, such as a window of 9. Text and order are the stored format, so changing either
    // affects lines already saved.
    const QString line =
        "1_Averaging:MovingAverage:FP_WindowType:SampleBased:FP_WindowMaxLength:9:FP_ErrorCodeHandling:ReduceDynamic";
    EXPECT_EQ(control->signalProcessingHeader().first(), line);
    // One change of mode may emit more than once, so the count has only a lower bound and the last
    // emission is the one compared.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().first().toStringList().first(), line);
    Flankpane* averaging = pane(*control, "0_AveragingFilter");
    EXPECT_EQ(averaging->title(), QStringLiteral("Averaging : Moving Average"));
    auto* filter = dynamic_cast<SignalAveragingFilter*>(control->filters().first());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->averagingType(), SignalAveragingFilterBase::MovingAverage);
    // The control is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the row itself was explicitly hidden.
    EXPECT_FALSE(child<QWidget>(control.get(), "groupFilterParams")->isHidden());
    EXPECT_FALSE(child<QWidget>(control.get(), "averagingMaxWidthSizeSpinBox")->isHidden());
    EXPECT_FALSE(child<QWidget>(control.get(), "averagingErrorHandlingComboBox")->isHidden());
    for (const char* hidden :
         {"averagingMinWidthSizeSpinBox", "averagingThresholdSizeSpinBox", "averagingSmartFactorSpinBox",
          "averagingWidthTypeComboBox", "averagingEnableSmartFilterCheckBox", "averagingWeightsLineEdit"})
        EXPECT_TRUE(child<QWidget>(control.get(), hidden)->isHidden()) << hidden;
    EXPECT_EQ(child<QLabel>(control.get(), "averagingMaxWidthLabel")->text(), QStringLiteral("Window length:"));

    // Destroying the control is the point by which its lines must be in the settings. Disabled
    // filters are written too, as the triggering line shows.
    control.reset();
    EXPECT_EQ(QSettings().value(storedKey("1_Averaging")).toString(), line);
    EXPECT_EQ(QSettings().value(storedKey("2_Triggering")).toString(), QStringLiteral("2_Triggering:Disabled"));

    // The new control reads the line back: combo index 1, an open pane, and the same header text
    // as before.
    auto again = make();
    EXPECT_FALSE(pane(*again, "0_AveragingFilter")->collapsed());
    EXPECT_EQ(child<QComboBox>(again.get(), "comboAveraging")->currentIndex(), 1);
    EXPECT_EQ(again->signalProcessingHeader().first(), line);

    // The serial is part of the key, so "99" looks under "ILD-T_99_1_Averaging", finds nothing,
    // and starts disabled although "1234" has a stored average.
    auto otherSensor = make(QStringLiteral("99"));
    EXPECT_EQ(otherSensor->signalProcessingHeader().first(), QStringLiteral("1_Averaging:Disabled"))
        << "another serial text has lines of its own";
    EXPECT_TRUE(pane(*otherSensor, "0_AveragingFilter")->collapsed());
}

TEST_F(SignalProcessingControlTest, StoredSmartMedianTurnsTheAdaptiveRowsOnAndIsRewrittenWithoutSmart)
{
    // Written before make(), because the control picks its modes from the settings while it is
    // built. The minimum 12 stands before the maximum 15 in the line, so a loader that set it
    // against the fresh maximum of 9 would cut it to 9.
    QSettings().setValue(storedKey("1_Averaging"),
                         "1_Averaging:MovingMedianSmart:FP_WindowMinLength:12:FP_WindowMaxLength:15:Bogus:RemoveAll");
    auto control = make();
    auto* adaptive = child<QCheckBox>(control.get(), "averagingEnableSmartFilterCheckBox");
    // The check box carries the adaptive state although it stays hidden; the stored mode name
    // ending in Smart is what sets it here.
    EXPECT_TRUE(adaptive->isChecked());
    EXPECT_TRUE(adaptive->isHidden());
    for (const char* shown :
         {"averagingThresholdSizeSpinBox", "averagingSmartFactorSpinBox", "averagingMinWidthSizeSpinBox"})
        EXPECT_FALSE(child<QWidget>(control.get(), shown)->isHidden()) << shown;
    EXPECT_EQ(child<QLabel>(control.get(), "averagingMaxWidthLabel")->text(), QStringLiteral("Filter max length:"));
    EXPECT_EQ(child<QComboBox>(control.get(), "averagingErrorHandlingComboBox")->currentIndex(), 1)
        << "an unknown key reads as the error-code handling";
    // Smart factor 0.9 and noise threshold 0.1 are not in the stored line, so they come from the
    // starting values. The mode is written back as plain MovingMedian.
    EXPECT_EQ(control->signalProcessingHeader().first(),
              QStringLiteral("1_Averaging:MovingMedian:FP_SmartFactor:0.9:FP_NoiseThreshold:0.1:FP_WindowType:"
                             "SampleBased:FP_WindowMinLength:12:FP_WindowMaxLength:15:FP_ErrorCodeHandling:RemoveAll"))
        << "a stored minimum above the old maximum survives the load";
    auto* filter = dynamic_cast<SignalAveragingFilterBase*>(control->filters().first());
    EXPECT_EQ(filter->averagingType(), SignalAveragingFilterBase::MovingMedian);
    // The adaptive setting lives on as a filter parameter, although neither the filter's type nor
    // the header line names it.
    EXPECT_TRUE(filter->parameters().value(SignalAveragingFilterBase::FP_EnableSmartFilter).toBool());

    // The minimum's upper bound follows the maximum.
    child<QSpinBox>(control.get(), "averagingMaxWidthSizeSpinBox")->setValue(5);
    // Setting the maximum to 5 lowers the minimum box's upper bound to 5, and the box then pulls
    // its own value from 12 down to 5. The window can therefore not end up with a minimum above
    // its maximum.
    EXPECT_EQ(child<QSpinBox>(control.get(), "averagingMinWidthSizeSpinBox")->value(), 5);
    EXPECT_TRUE(control->signalProcessingHeader().first().contains("FP_WindowMinLength:5:FP_WindowMaxLength:5"));

    // The first control replaces the stored Smart line with the plain one, so the second control
    // loads an ordinary moving median.
    control.reset();
    auto again = make();
    EXPECT_FALSE(child<QCheckBox>(again.get(), "averagingEnableSmartFilterCheckBox")->isChecked())
        << "the rewritten line carries no Smart";
}

TEST_F(SignalProcessingControlTest, StoredTriggerAndSubsamplingLinesSelectTheirModes)
{
    struct Case {
        const char* filter;
        const char* stored;
        // The expected combo index. 0 is the disabled mode, in which the pane is collapsed and its
        // parameter stack hidden.
        int mode;
        // The header line expected after loading. It can differ from the stored one: "2:weeks"
        // keeps the number and falls back to ms, while "abc:s" keeps the unit and ends with the
        // number 1. The line with too many fields is kept word for word, even though its mode
        // stays at 0.
        const char* lineAfter;
    };
    const Case cases[] = {
        {"2_Triggering", "2_Triggering:Continuous", 1, "2_Triggering:Continuous"},
        {"2_Triggering", "2_Triggering:Sample-based:5", 2, "2_Triggering:Sample-based:5"},
        {"2_Triggering", "2_Triggering:Time-based:250:ms", 3, "2_Triggering:Time-based:250:ms"},
        // A known mode with the wrong number of fields changes no control.
        {"2_Triggering", "2_Triggering:Sample-based:5:x", 0, "2_Triggering:Sample-based:5:x"},
        {"3_Subsampling", "3_Subsampling:Sample-based:4", 1, "3_Subsampling:Sample-based:4"},
        {"3_Subsampling", "3_Subsampling:Time-based:30:d", 2, "3_Subsampling:Time-based:30:d"},
        // An unknown unit leaves the unit as it was.
        {"3_Subsampling", "3_Subsampling:Time-based:2:weeks", 2, "3_Subsampling:Time-based:2:ms"},
        {"3_Subsampling", "3_Subsampling:Time-based:abc:s", 2, "3_Subsampling:Time-based:1:s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The control of the previous round stores its lines when it goes out of scope, so without
        // this they would mix with the line under test.
        QSettings().clear();
        QSettings().setValue(storedKey(c.filter), c.stored);
        auto control = make();
        const bool trigger = QString(c.filter) == "2_Triggering";
        // Combo box and stack are then searched below this pane, not below the whole control.
        Flankpane* p = pane(*control, trigger ? "1_TriggeringFilter" : "2_SubsamplingFilter");
        auto* combo = child<QComboBox>(p, trigger ? "comboTrigger" : "comboSubsample");
        auto* stack = child<QStackedWidget>(p, trigger ? "stackTrigger" : "stackSubsample");
        EXPECT_EQ(combo->currentIndex(), c.mode);
        EXPECT_EQ(p->collapsed(), c.mode == 0);
        EXPECT_EQ(stack->isHidden(), c.mode == 0);
        EXPECT_EQ(control->signalProcessingHeader().at(trigger ? 1 : 2),
                  QString(c.stored).isEmpty() ? "" : c.lineAfter);
        // The title's suffix is compared with the combo box's own text, so the check holds for
        // whatever wording the mode has.
        if (c.mode > 0)
            EXPECT_TRUE(p->title().endsWith(" : " + combo->currentText())) << p->title().toStdString();
    }
}

TEST_F(SignalProcessingControlTest, ContinuousTriggerPassesOnlyWhileHeldDown)
{
    // The mode comes from the settings, so the filter is in continuous mode from the start without
    // the combo box being touched.
    QSettings().setValue(storedKey("2_Triggering"), "2_Triggering:Continuous");
    stream.describe(twoChannels());
    auto control = make();
    RecordingSink sink;
    control->outputSource()->addSink(&sink);
    // Adds single samples and blocks, so the count does not depend on how the chain passes them
    // on.
    const auto arrived = [&sink]() { return sink.samples.size() + sink.blockTimes().size(); };
    stream.forwardBuffer(valuesBlock(1.0, 1.0, 1.0));
    EXPECT_EQ(arrived(), 0u) << "choosing the mode arms nothing";
    auto* button = child<QPushButton>(control.get(), "btnTriggerContinuous");
    // Press and release are sent separately because the gate is open between them. The blocks at
    // times 2 and 3 pass, those at 1 and 4 do not, which gives the 2 arrivals expected below.
    QTest::mousePress(button, Qt::LeftButton);
    stream.forwardBuffer(valuesBlock(2.0, 1.0, 1.0));
    stream.forwardBuffer(valuesBlock(3.0, 1.0, 1.0));
    QTest::mouseRelease(button, Qt::LeftButton);
    stream.forwardBuffer(valuesBlock(4.0, 1.0, 1.0));
    EXPECT_EQ(arrived(), 2u);
    // Detached by hand because the sink is destroyed before the control.
    control->outputSource()->removeSink(&sink);
}

TEST_F(SignalProcessingControlTest, ThirtyDaysSubsamplingAndTheLockWhileRecording)
{
    auto control = make();
    auto* sub = dynamic_cast<SignalSubSampler*>(control->filters().at(2));
    ASSERT_NE(sub, nullptr);
    child<QComboBox>(control.get(), "comboSubsample")->setCurrentIndex(2);
    child<QComboBox>(control.get(), "comboSubsampleTimeUnit")->setCurrentText("d");
    child<QDoubleSpinBox>(control.get(), "spinSubsampleTime")->setValue(30);
    // 30 days are 30 x 86,400,000 = 2,592,000,000 ms, already more than a signed 32-bit integer
    // can hold (2,147,483,647), so the interval must not pass through an int.
    EXPECT_EQ(sub->intervalMs(), 2592000000.0);
    EXPECT_EQ(control->signalProcessingHeader().at(2), QStringLiteral("3_Subsampling:Time-based:30:d"));
    child<QDoubleSpinBox>(control.get(), "spinSubsampleTime")->setValue(9999);
    // 9999 days make 863,913,600,000 ms, a whole number that a double holds exactly, so an exact
    // comparison is fine.
    EXPECT_EQ(sub->intervalMs(), 9999.0 * 86400000.0) << "no overflow";

    // Sample-based with 1: transparent, yet named (the window warns about it).
    child<QComboBox>(control.get(), "comboSubsample")->setCurrentIndex(1);
    // Keeping every first sample drops nothing, so the filter counts as not enabled even though
    // the combo box stands on a mode.
    EXPECT_FALSE(sub->isEnabled());
    EXPECT_EQ(control->signalProcessingHeader().at(2), QStringLiteral("3_Subsampling:Sample-based:1"));

    // The lock covers every pane except triggering, which stays usable. The loop compares each
    // pane's state with its name, so a newly added pane would be expected to lock as well.
    control->setFilterDisabled(true);
    for (Flankpane* p : control->findChildren<Flankpane*>())
        EXPECT_EQ(p->isEnabled(), p->objectName() == "1_TriggeringFilter") << p->objectName().toStdString();
    control->setFilterDisabled(false);
    for (Flankpane* p : control->findChildren<Flankpane*>())
        EXPECT_TRUE(p->isEnabled()) << p->objectName().toStdString();
}

TEST_F(SignalProcessingControlTest, MasteringOffsetsAreStoredByChannelNameAndRestored)
{
    stream.describe(twoChannels());
    auto control = make();
    // Both spies are in place before the first toggle, so the counts below cover everything from
    // the start.
    QSignalSpy applied(control.get(), &SignalProcessingControl::applyMasterParameters);
    QSignalSpy saveTargets(control.get(), &SignalProcessingControl::saveMasterTargetValues);
    auto* apply = child<QPushButton>(control.get(), "btnMasterApply");
    auto* reset = child<QPushButton>(control.get(), "btnMasterReset");
    // There is nothing to apply until at least one channel has mastering switched on.
    EXPECT_FALSE(apply->isEnabled());

    // Qt signals are public, so the test emits the control's own signal in place of a page. The
    // control has to listen to it, as the enabled button and the one applyMasterParameters show.
    emit control->masteringEnableToggled(0);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(applied.count(), 1);
    emit control->masterTargetValueChanged(0, 10.0);
    // Applying needs a current measured value, so a block has to pass before the click. The offset
    // is target minus value: 10.0 - 7.5 = 2.5.
    stream.forwardBuffer(valuesBlock(1.0, 7.5, 3.0));
    apply->click();
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(saveTargets.count(), 1);
    EXPECT_EQ(control->signalProcessingHeader().at(3), QStringLiteral("4_Mastering:Enabled"));
    EXPECT_EQ(pane(*control, "3_MasteringFilter")->title(), QStringLiteral("$Master$ : Enabled"));
    // Once one channel is mastered the list covers both; Intensity is in it with an offset of 0.
    ASSERT_EQ(control->activeMasteringSettings().size(), 2);
    EXPECT_DOUBLE_EQ(control->activeMasteringSettings().at(0).appliedOffset, 2.5);
    // Name and offset alternate, separated by semicolons, for every channel of the description.
    EXPECT_EQ(QSettings().value(storedKey("4_Mastering_OFFSETS")).toString(),
              QStringLiteral("Distance;2.5;Intensity;0"));

    // Back with the same sensor: offsets return with the next description.
    control.reset();
    auto again = make();
    // The stream was described before this control existed, yet no offset is active. Stored
    // offsets are matched by name when the next description arrives.
    EXPECT_TRUE(again->activeMasteringSettings().isEmpty());
    stream.describe(twoChannels());
    ASSERT_EQ(again->activeMasteringSettings().size(), 2);
    EXPECT_DOUBLE_EQ(again->activeMasteringSettings().at(0).appliedOffset, 2.5);
    EXPECT_FALSE(pane(*again, "3_MasteringFilter")->collapsed());
    EXPECT_EQ(again->signalProcessingHeader().at(3), QStringLiteral("4_Mastering:Enabled"));

    // A renamed channel starts unmastered; the old pair stays, a new one joins
    // at the next save.
    stream.describe(twoChannels(QStringLiteral("Thickness")));
    // Thickness has no stored pair and the one for Intensity is 0, so no channel has an offset to
    // apply and mastering falls back to inactive.
    EXPECT_TRUE(again->activeMasteringSettings().isEmpty());
    EXPECT_TRUE(pane(*again, "3_MasteringFilter")->collapsed());
    emit again->masteringEnableToggled(0);
    emit again->masterTargetValueChanged(0, 1.0);
    stream.forwardBuffer(valuesBlock(2.0, 0.25, 3.0));
    child<QPushButton>(again.get(), "btnMasterApply")->click();
    // 1.0 - 0.25 = 0.75 is appended for Thickness. The pair for Distance is kept although no
    // present channel has that name, so its offset is still there if the name returns.
    EXPECT_EQ(QSettings().value(storedKey("4_Mastering_OFFSETS")).toString(),
              QStringLiteral("Distance;2.5;Intensity;0;Thickness;0.75"));

    QSignalSpy resetSpy(again.get(), &SignalProcessingControl::resetMasterParameters);
    child<QPushButton>(again.get(), "btnMasterReset")->click();
    EXPECT_EQ(resetSpy.count(), 1);
    EXPECT_FALSE(child<QPushButton>(again.get(), "btnMasterApply")->isEnabled());
    EXPECT_EQ(again->signalProcessingHeader().at(3), QStringLiteral("4_Mastering:Disabled"));
    EXPECT_EQ(pane(*again, "3_MasteringFilter")->title(), QStringLiteral("$Master$"));
    // Reset writes 0 for the channels now present and leaves the 2.5 of the absent Distance
    // untouched.
    EXPECT_EQ(QSettings().value(storedKey("4_Mastering_OFFSETS")).toString(),
              QStringLiteral("Distance;2.5;Intensity;0;Thickness;0"));
}

TEST_F(SignalProcessingControlTest, AveragingWorksOnTheMajorSignalsBelowTheIntermediateChannels)
{
    auto control = make();
    // Described after the control is built, so the filter has to take its channels from the
    // description as it arrives.
    ChannelInfos infos(4, 1000.0, QStringLiteral("stream"), 0);
    infos.setMajorSignal(0, true);
    infos.setMajorSignal(2, true);
    infos.addIntermediateChannels({0}, 1, QStringLiteral("avg"));
    stream.describe(infos);
    auto* filter = dynamic_cast<SignalAveragingFilterBase*>(control->filters().first());
    // The intermediate channel added above must not appear in either list. Equal lists mean that
    // each major signal is averaged in its own place.
    EXPECT_EQ(filter->sourceChannels(), QVector<int>({0, 2}));
    EXPECT_EQ(filter->targetChannels(), QVector<int>({0, 2}));
}

TEST_F(SignalProcessingControlTest, DeletedWhileTheStreamForwardsLeavesNoSinkBehind)
{
    stream.describe(twoChannels());
    auto control = make();
    // With averaging on, the blocks go through a filter that does work and not just through a
    // transparent chain.
    child<QComboBox>(control.get(), "comboAveraging")->setCurrentIndex(2);
    stream.startDAQ(1);
    for (int i = 0; i < 6; ++i)
        stream.queueBlock(valuesBlock(i, i, i));
    // Some blocks went through the chain, others are still to come.
    for (int i = 0; i < 500 && stream.queuedBlockCount() > 4; ++i)
        QTest::qWait(5);
    // Destroyed between two blocks of a running stream. The loop above waited at most 500 x 5 ms
    // for at least two of the six blocks to leave the queue, and qWait keeps the event loop
    // running meanwhile.
    control.reset();
    // The first filter has to take itself off the stream on destruction; otherwise the next queued
    // block would be sent to a deleted object.
    EXPECT_EQ(stream.sinkCount(), 0);
    // The stream goes on forwarding into nothing.
    for (int i = 0; i < 1000 && stream.hasQueuedBlocks(); ++i)
        QTest::qWait(5);
    stream.stopDAQ();
    EXPECT_FALSE(stream.hasQueuedBlocks());
}

TEST_F(SignalProcessingControlTest, RetranslationKeepsModesAndSuffixes)
{
    auto control = make();
    child<QComboBox>(control.get(), "comboAveraging")->setCurrentIndex(3);
    child<QComboBox>(control.get(), "comboTrigger")->setCurrentIndex(2);
    const QStringList before = control->signalProcessingHeader();
    // Renewing the texts must not reset a combo box: a lost index would switch the filter to
    // another mode and change the stored line.
    control->retranslate();
    EXPECT_EQ(control->signalProcessingHeader(), before);
    EXPECT_EQ(child<QComboBox>(control.get(), "comboAveraging")->currentIndex(), 3);
    EXPECT_EQ(pane(*control, "0_AveragingFilter")->title(), QStringLiteral("Averaging : Recursive Average"));
    // No translator is installed, so the source texts appear with their dollar signs. The suffix
    // after the colon has to be put back when the title is renewed.
    EXPECT_EQ(pane(*control, "1_TriggeringFilter")->title(), QStringLiteral("$Trigger$ : $One-shot (sample-based)$"));
}

TEST_F(SignalProcessingControlTest, RenderOfAllPanesOpenKeepsTextsInside)
{
    stream.describe(twoChannels());
    // The three stored modes open their panes by themselves. Mastering has nothing stored and is
    // opened by hand below, so that all four are drawn open.
    QSettings().setValue(storedKey("1_Averaging"), "1_Averaging:MovingMedianSmart:FP_WindowMaxLength:15");
    QSettings().setValue(storedKey("2_Triggering"), "2_Triggering:Sample-based:5");
    QSettings().setValue(storedKey("3_Subsampling"), "3_Subsampling:Time-based:30:min");
    auto control = make();
    pane(*control, "3_MasteringFilter")->setCollapsed(false, false);
    child<QComboBox>(control.get(), "averagingErrorHandlingComboBox")->setCurrentIndex(3);
    const QImage image = renderSidebar(control.get(), QStringLiteral("SignalProcessingControl"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 290);
    expectTextsInside(control.get());

    // Serial "7" has no stored lines, so this control shows the collapsed form of every pane.
    auto collapsed = make(QStringLiteral("7"));
    renderSidebar(collapsed.get(), QStringLiteral("SignalProcessingControl-collapsed"));
    expectTextsInside(collapsed.get());
}

TEST_F(SignalProcessingControlTest, SharedWidgetManagerCreatesOneSidebarKeyedByTheSensor)
{
    TestManagedInstance instance(20, {{"SA_SerialNumber", "1234"}});
    SharedWidgetManager manager;
    // Plain objects stand in for pages, since the manager is only given them as holders of the
    // shared sidebar.
    QObject first;
    QObject second;
    SignalProcessingControl* control = manager.signalProcessingControl(&first, &instance, instance.stream);
    ASSERT_NE(control, nullptr);
    // The second page gets the same pointer, and the single sink checked below shows that no
    // second chain was attached to the stream.
    EXPECT_EQ(manager.signalProcessingControl(&second, &instance, instance.stream), control);
    EXPECT_EQ(manager.serialText(), QStringLiteral("1234"));
    ASSERT_FALSE(manager.settingsName().isEmpty());
    EXPECT_EQ(instance.stream->sinkCount(), 1);
    child<QComboBox>(control, "comboAveraging")->setCurrentIndex(1);

    manager.releasePage(&first);
    // After the last holder is released the sidebar is gone and the control pointer must no longer
    // be used, which is why the manager is asked instead.
    manager.releasePage(&second);
    EXPECT_EQ(manager.heldSignalProcessingControl(), nullptr);
    EXPECT_EQ(instance.stream->sinkCount(), 0);
    // Same layout as storedKey, with the manager's settings name in the place of the type.
    // Releasing the sidebar must have stored the line under it.
    const QString key = QStringLiteral("SignalProcessingControl/%1_1234_1_Averaging").arg(manager.settingsName());
    EXPECT_TRUE(QSettings().value(key).toString().startsWith("1_Averaging:MovingAverage")) << key.toStdString();
}

// A time typed with a decimal point is the time the filter and the header
// get, in either locale and with either separator: the box shows no digit
// groups, so neither character can mean anything but the decimal point.
TEST_F(SignalProcessingControlTest, TypedDecimalTimesReachTheFiltersAndTheHeader)
{
    struct Case {
        QLocale::Language language;
        const char* typed;
    };
    const Case cases[] = {
        {QLocale::English, "2.7"},
        {QLocale::English, "2,7"},
        {QLocale::German, "2,7"},
        {QLocale::German, "2.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QLocale(c.language).name().toStdString() + " " + c.typed);
        // The previous round leaves 2.7 in the settings; loaded again, it could let this round
        // pass without the typing having any effect.
        QSettings().clear();
        auto control = make();
        control->setLocale(QLocale(c.language));
        // Focus and key input need a window on screen, so the control is shown and waited for
        // before anything is typed.
        control->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(control.get()));
        auto* sub = dynamic_cast<SignalSubSampler*>(control->filters().at(2));
        ASSERT_NE(sub, nullptr);
        child<QComboBox>(control.get(), "comboSubsample")->setCurrentIndex(2);
        auto* time = child<QAbstractSpinBox>(control.get(), "spinSubsampleTime");
        time->setFocus();
        // Selects the old text so that the typed characters replace it and are not added to it.
        time->selectAll();
        QTest::keyClicks(time, c.typed);
        // Checked before Return: the value has to reach the filter while typing. The unit is still
        // ms, so the interval is 2.7 itself.
        EXPECT_EQ(sub->intervalMs(), 2.7);
        // The header writes a decimal point in either locale, so a stored line does not depend on
        // the language it was made in.
        EXPECT_EQ(control->signalProcessingHeader().at(2).toStdString(), "3_Subsampling:Time-based:2.7:ms");
        QTest::keyClick(time, Qt::Key_Return);
        // Return makes the box format its value anew: "2.7" in English and "2,7" in German,
        // whichever separator was typed.
        EXPECT_EQ(time->text().toStdString(), QLocale(c.language).toString(2.7).toStdString())
            << "shown in the box's own form";

        // The trigger's time shot, its sibling.
        child<QComboBox>(control.get(), "comboTrigger")->setCurrentIndex(3);
        auto* shot = child<QAbstractSpinBox>(control.get(), "spinTriggerMS");
        shot->setFocus();
        shot->selectAll();
        QTest::keyClicks(shot, c.typed);
        EXPECT_EQ(control->signalProcessingHeader().at(1).toStdString(), "2_Triggering:Time-based:2.7:ms");
    }
}

// What a recording header stored with a decimal time selects again.
TEST_F(SignalProcessingControlTest, StoredDecimalTimesComeBack)
{
    QSettings().setValue(storedKey("3_Subsampling"), "3_Subsampling:Time-based:2.7:s");
    auto control = make();
    auto* sub = dynamic_cast<SignalSubSampler*>(control->filters().at(2));
    ASSERT_NE(sub, nullptr);
    // 2.7 s x 1000 gives 2700 ms. The unit has to be applied to the decimal number; cutting it to
    // an integer first would give 2000.
    EXPECT_EQ(sub->intervalMs(), 2700.0);
    EXPECT_EQ(control->signalProcessingHeader().at(2).toStdString(), "3_Subsampling:Time-based:2.7:s");
}
