// The acquisition sidebar: its buttons follow the stream's state, clicks and
// calls that do not fit the state do nothing, a replay keeps its title over
// language changes, deleting it stops a running acquisition, and pages get
// one shared sidebar that their default resume starts through.
#include "SidebarTestSupport.h"

#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/SharedWidgetManager.h"
#include "General/SorvexPluginWidget.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

// The expected look of both buttons, in the order in which expectButtons compares them.
struct ButtonStates {
    bool startChecked, startEnabled, stopChecked, stopEnabled;
};

// The checks do not abort, so one call reports each flag that differs. The text in when names the
// step, as a failure's line number is the same for every caller.
void expectButtons(const DAQControl& control, ButtonStates expected, const char* when)
{
    EXPECT_EQ(control.startButton()->isChecked(), expected.startChecked) << when;
    EXPECT_EQ(control.startButton()->isEnabled(), expected.startEnabled) << when;
    EXPECT_EQ(control.stopButton()->isChecked(), expected.stopChecked) << when;
    EXPECT_EQ(control.stopButton()->isEnabled(), expected.stopEnabled) << when;
}

// The two states mirror each other: the button of the current state is checked and disabled, and
// the other one is free to be clicked.
constexpr ButtonStates kStopped{false, true, true, false};
constexpr ButtonStates kRunning{true, false, false, true};

// A page with no widget of its own, enough to hold sidebars and run the inherited resume(). The
// flag lets a test turn its use of acquisition off.
class AcquisitionPage : public SorvexPluginWidget {
public:
    using SorvexPluginWidget::SorvexPluginWidget;
    bool acquisition = true;
    QWidget* widget() override { return nullptr; }
    QString title() override { return QStringLiteral("Page"); }
    bool usesAcquisition() override { return acquisition; }
    void retranslate() override {}
};

}  // namespace

TEST(DAQControl, ButtonsFollowTheStateAndCallsThatDoNotFitDoNothing)
{
    TestOutputStream stream;
    DAQControl control(&stream, nullptr);
    expectButtons(control, kStopped, "fresh sensor");

    // Both ways to stop are tried, the pages' call and the slot, since each has to check the state
    // before it reaches the stream.
    control.startOrStopDAQ(false);
    control.onTryToStopDAQ();
    EXPECT_EQ(stream.stopCalls, 0) << "stopping a stopped stream calls nothing";

    control.startOrStopDAQ(true);
    EXPECT_EQ(stream.startModes, QList<int>({1})) << "the pages' start is automatic mode 1";
    expectButtons(control, kRunning, "after the start");

    control.startOrStopDAQ(true);
    EXPECT_EQ(stream.startModes.size(), 1) << "a start while running calls nothing";

    control.onTryToStopDAQ();
    EXPECT_EQ(stream.stopCalls, 1);
    expectButtons(control, kStopped, "after the stop");

    // A click on the (enabled) start button that the stream refuses leaves
    // it checked until the next state change.
    stream.refuseStart = true;
    control.startButton()->click();
    // The stream records the refused attempt as well, so the list grows from one entry to two
    // although nothing runs.
    EXPECT_EQ(stream.startModes.size(), 2);
    EXPECT_TRUE(control.startButton()->isChecked());
    // The state is set on the stream, not on the control, so the buttons can only be put right by
    // the control reacting to the report.
    stream.setState(SensorService::Stopped);
    expectButtons(control, kStopped, "after the next state report");

    // A disabled button's click reaches nothing.
    control.stopButton()->click();
    // The 1 is the stop made earlier in this test. QAbstractButton::click() does nothing on a
    // disabled button.
    EXPECT_EQ(stream.stopCalls, 1);
}

TEST(DAQControl, TitlesAndReplayTitleSurvivesRetranslation)
{
    TestOutputStream stream;
    DAQControl live(&stream, nullptr);
    EXPECT_EQ(live.title(), QStringLiteral("$DataAcquisition$"));
    EXPECT_EQ(live.toolTip(), QStringLiteral("$toolTipDAQ$"));
    EXPECT_EQ(live.objectName(), QStringLiteral("DAQControl"));
    EXPECT_EQ(live.width(), 290);

    // The replay title depends on the instance: 99999 is the sensor type that the CSV chooser puts
    // into its request. The control above was given no instance and shows the ordinary title.
    TestManagedInstance replay(99999);
    DAQControl control(replay.stream, &replay);
    EXPECT_EQ(control.title(), QStringLiteral("$ProtocolDataAcquisition$"));
    // Retranslating sets the texts again, so the replay case has to be decided anew there and not
    // just in the constructor.
    control.retranslate();
    EXPECT_EQ(control.title(), QStringLiteral("$ProtocolDataAcquisition$")) << "after a language change";
}

TEST(DAQControl, DeletingItWhileRunningStopsTheAcquisition)
{
    TestOutputStream stream;
    auto* control = new DAQControl(&stream, nullptr);
    control->startOrStopDAQ(true);
    ASSERT_EQ(stream.state(), SensorService::Running);
    // The stream is a local object that outlives the control, so its counters can still be read
    // after the deletion.
    delete control;
    EXPECT_EQ(stream.serviceStops, 1);
    EXPECT_EQ(stream.stopCalls, 1);
    EXPECT_EQ(stream.state(), SensorService::Stopped);
}

TEST(DAQControl, SharedByPagesAndStartedByTheirDefaultResume)
{
    // Locals are destroyed in reverse order: the pages first, then the manager, and the instance
    // with its stream last.
    TestManagedInstance instance;
    SharedWidgetManager manager;
    AcquisitionPage first(&manager);
    AcquisitionPage second(&manager);

    first.resume();
    EXPECT_TRUE(instance.stream->startModes.isEmpty()) << "no acquisition sidebar yet: nothing starts";

    DAQControl* control = manager.daqControl(&first, &instance);
    ASSERT_NE(control, nullptr);
    // The second page asks for the same instance and gets the same object; from here on both pages
    // hold it.
    EXPECT_EQ(manager.daqControl(&second, &instance), control);
    EXPECT_EQ(first.sidebars(), QList<QWidget*>({control}));

    // The second page shares the sidebar, so only this flag keeps its resume() from starting the
    // stream.
    second.acquisition = false;
    second.resume();
    EXPECT_TRUE(instance.stream->startModes.isEmpty()) << "a page without acquisition starts nothing";
    first.resume();
    EXPECT_EQ(instance.stream->startModes, QList<int>({1}));
    first.resume();
    EXPECT_EQ(instance.stream->startModes.size(), 1) << "already running";

    // A QPointer turns null when its object is destroyed, which the raw pointer could not show.
    QPointer<DAQControl> guard(control);
    // The second page still holds the sidebar, so it has to survive this release; the next one
    // deletes it.
    manager.releasePage(&first);
    EXPECT_FALSE(guard.isNull());
    manager.releasePage(&second);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(manager.holdsDaqControl());
    EXPECT_EQ(instance.stream->state(), SensorService::Stopped) << "the deleted sidebar stopped the acquisition";
    EXPECT_NE(manager.daqControl(&first, &instance), nullptr) << "a new one on the next request";
}

TEST(DAQControl, RenderShowsBothIconsInsideTheSidebar)
{
    TestOutputStream stream;
    DAQControl control(&stream, nullptr);
    const QImage image = renderSidebar(&control, QStringLiteral("DAQControl"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 290);
    for (QPushButton* button : {control.startButton(), control.stopButton()}) {
        // The button's position is mapped into the control's coordinates, because the image shows
        // the whole control.
        const QRect area(button->mapTo(&control, QPoint(0, 0)), button->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), image.size()).contains(area)) << button->objectName().toStdString();
        // The inset of 4 pixels on each side leaves the button's border out of the count: a 40 by
        // 40 button would be searched over 32 by 32 pixels.
        EXPECT_GT(inkPixels(image, area.adjusted(4, 4, -4, -4)), 200)
            << button->objectName().toStdString() << ": icon drawn";
    }
    expectTextsInside(&control);
}

TEST(DAQControl, CtrlSStartsOnlyWhileStopped)
{
    TestOutputStream stream;
    DAQControl control(&stream, nullptr);
    control.show();
    control.activateWindow();
    // Shortcuts work only in the active window, so without this wait the key press could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
    // A shortcut clicks its button animated, a moment later.
    QTest::keyClick(control.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stream.startModes.isEmpty(); }, 20000));
    EXPECT_EQ(stream.startModes, QList<int>({1}));
    ASSERT_EQ(stream.state(), SensorService::Running);
    QTest::keyClick(control.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // The shortcut's click comes with a delay, so checking at once would pass even if a second
    // start were on its way.
    QTest::qWait(300);
    EXPECT_EQ(stream.startModes.size(), 1) << "the start button is disabled while running";
    // The same key must not act as a toggle that stops the running stream.
    EXPECT_EQ(stream.stopCalls, 0);
}

TEST(DAQControl, TheFocusStaysOnTheButtonsAcrossAStop)
{
    // A field after the sidebar, as the CSV output's folder is in the window.
    QWidget window;
    TestOutputStream stream;
    // The window owns the control but was declared before the stream. At the end of the test the
    // stream is destroyed first, and the control is deleted after it.
    auto* control = new DAQControl(&stream, nullptr, &window);
    auto* folder = new QLineEdit(QStringLiteral("/home/user/Protocols"), &window);
    // Placed lower down so that the field does not cover the sidebar.
    folder->move(0, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control->startOrStopDAQ(true);
    control->stopButton()->setFocus();
    ASSERT_TRUE(control->stopButton()->hasFocus());
    // The stop disables the button that has the focus, and Qt then moves the focus on along the
    // tab order. Without a deliberate handover it could land in the folder field.
    control->stopButton()->click();
    EXPECT_EQ(stream.stopCalls, 1);
    EXPECT_TRUE(control->startButton()->hasFocus());
    EXPECT_FALSE(folder->hasFocus());
    // And back: the start hands it to the stop button.
    control->startButton()->click();
    EXPECT_TRUE(control->stopButton()->hasFocus());
}

TEST(DAQControl, SidebarsOutliveTheirConnectionSafely)
{
    ScopedSettingsFolder settingsFolder;
    // Held by pointer so that the test can destroy the connection while the manager and the page
    // still exist.
    auto instance = std::make_unique<TestManagedInstance>();
    SharedWidgetManager manager;
    AcquisitionPage page(&manager);
    DAQControl* daq = manager.daqControl(&page, instance.get());
    manager.signalProcessingControl(&page, instance.get(), instance->stream);
    daq->startOrStopDAQ(true);
    // The connection goes first (its stream with it); the sidebars follow.
    instance.reset();
    // Neither the calls here nor the deletion in releasePage may reach the stream, which was
    // running when it was destroyed.
    daq->startOrStopDAQ(false);
    daq->onTryToStopDAQ();
    page.resume();
    manager.releasePage(&page);
    EXPECT_FALSE(manager.holdsDaqControl());
    EXPECT_EQ(manager.heldSignalProcessingControl(), nullptr);
}
