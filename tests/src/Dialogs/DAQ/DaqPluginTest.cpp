// The measurement page over a stream double: buffer sizing from
// "bufferTimeSecs", unit factors, the sidebars in order, the replay case,
// the no-channel overlay, the "Ctrl+S" hand-over between the acquisition
// sidebar and the view (also pressed on the shown page), the measure-mode
// command answered slowly or refused by the fake driver, and a render of
// the whole page.
#include "SidebarTestSupport.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/DAQ/ui_daqview.h"

#include "DAQ/signalscaler.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DialogBIJInfraredControl/dialogbijinfraredcontrol.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/SharedWidgetManager.h"
#include "Support/ConfigDescriptionModel.h"

#include "FakeNivora.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <memory>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

// Builds the stream description the tests feed to describe(). Scalar channels take the numbers 1
// to channels and the array channels continue after them: 3 scalar and 2 array channels give the
// numbers 1, 2, 3 and 4, 5. With no scalar channels the arrays start at 1.
ChannelInfos daqPluginInfos(int channels, double rate, const char* unit = "mm", int arrays = 0)
{
    ChannelInfos infos(0, rate, QStringLiteral("Sensor"));
    for (int i = 0; i < channels; ++i)
        infos.appendChannel(i + 1);
    for (int i = 0; i < arrays; ++i)
        infos.appendArrayChannel(channels + i + 1);
    // append took the one-based channel number, while these setters take the zero-based index.
    // Only scalar channels get a name and units. Both units start equal; a test that wants a
    // conversion changes the channel unit alone afterwards. The names matter too, since the
    // settings keys of a channel contain them.
    for (int i = 0; i < channels; ++i) {
        infos.setChannelName(i, QStringLiteral("Distance%1").arg(i + 1));
        infos.setOriginalUnitText(i, QString::fromLatin1(unit));
        infos.setChannelUnitText(i, QString::fromLatin1(unit));
    }
    return infos;
}

// Owns what a page needs and builds it in member order. folder comes first, so it is in place
// before the manager, the instance and the page exist, and it is destroyed last. page is a raw
// pointer because it has to go before the members it was given.
struct PageFixture {
    explicit PageFixture(int sensorType = 20) : instance(sensorType)
    {
        // The main window makes the connected-sensor sidebar before the pages.
        manager.connectedSensorInfo(&shell, TestManagedInstance::info(sensorType, {}), {});
        page = new DaqPlugin(&instance, &manager, ChannelInfos::Unit(-1));
    }
    ~PageFixture()
    {
        // The page is deleted while the manager and the instance it was constructed with still
        // live. releasePage then gets its address purely as the key of an owner that is gone, so
        // it must not be dereferenced there.
        delete page;
        manager.releasePage(page);
        manager.releasePage(&shell);
    }
    ScopedSettingsFolder folder;
    SharedWidgetManager manager;
    TestManagedInstance instance;
    QObject shell;
    DaqPlugin* page = nullptr;
};

// The page's view beside its sidebars in one window, as the main window
// lays a shown page out.
struct PageWindow {
    // Adding the view and the sidebars to these layouts makes them children of the window, so
    // whatever is still inside when the window dies is deleted with it. Declare a PageWindow after
    // the page's owner, so that it is destroyed first.
    explicit PageWindow(DaqPlugin* page)
    {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page->widget(), 1);
        auto* column = new QWidget;
        auto* sidebars = new QVBoxLayout(column);
        sidebars->setContentsMargins(0, 0, 0, 0);
        for (QWidget* sidebar : page->sidebars())
            sidebars->addWidget(sidebar);
        // Takes up the spare height, so the sidebars stay at the top of the column instead of
        // being spread over it.
        sidebars->addStretch();
        auto* scroll = new QScrollArea;
        scroll->setWidget(column);
        scroll->setWidgetResizable(true);
        // The column keeps its width and the view, added with stretch 1, gets the rest. Sidebars
        // up to the 300 pixels checked in the render test fit into it.
        scroll->setFixedWidth(310);
        layout->addWidget(scroll);
        window.resize(1500, 1000);
        window.show();
        page->showPage();
        // Qt delivers shortcuts only in an active window. Activation arrives asynchronously on
        // some platforms, so a test that sends keys still has to wait for it.
        window.activateWindow();
    }
    QWidget window;
};

// A sensor over the fake driver that offers a disable-video-mode command,
// answered by answer.
void fakeVideoModeSensor(std::function<int32_t(FakeNivora::Instance&)> answer)
{
    // The fake driver is shared by the whole test program, so it is reset before the handlers are
    // registered, not after.
    FakeNivora::reset();
    // The reply to the capability query carries the command to send as text. The name in that text
    // has to match the name registered below, otherwise answer is not what the page's command runs
    // into.
    FakeNivora::onCommand("Get_PossibleVideoSignals", [](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", 1);
        in.setText("SA_DisableVideoModeCmd", "S_Command=Set_MeasureMode");
        return 0;
    });
    FakeNivora::onCommand("Set_MeasureMode", std::move(answer));
}

// Joins the sign and the digits, which the widget keeps in two separate labels. A null label
// yields a readable placeholder, so a comparison fails with a message instead of a crash.
QString labelTextOf(XJQtNumberLabel* label)
{
    return label ? label->getSignLabel()->text() + label->getTextLabel()->text() : QStringLiteral("<none>");
}

// Returns the class names in sidebar order, so comparing the list with an expected one checks the
// order as well as the set.
QStringList sidebarClasses(DaqPlugin* page)
{
    QStringList names;
    for (QWidget* w : page->sidebars())
        names << QString::fromLatin1(w->metaObject()->className());
    return names;
}

}  // namespace

TEST(DaqPluginTest, BufferSizingFromTheDescription)
{
    // One case: the stored setting and sample rate going in, the sample limit and time window
    // expected out.
    struct Row {
        const char* name;
        double rate;
        int secs;  // -1: not stored
        quint64 maxSamples;
        qint64 window;
    };
    // Normally the limit is rate times seconds: 1000 Hz for 120 s gives 120000. With nothing
    // stored the window is 300 s; at 1 MHz that would be 300000000 samples, so the limit is capped
    // at 187500000 while the window still reports 300. A rate of zero gives no samples but keeps
    // the window. A stored 0 is a real choice and differs from -1.
    const Row rows[] = {
        {"megahertzLimitedByMemory", 1e6, -1, 187500000u, 300},
        {"rateZero", 0.0, -1, 0u, 300},
        {"shortBuffer", 1000.0, 120, 120000u, 120},
        {"noBuffer", 1000.0, 0, 0u, 0},
    };
    for (const Row& r : rows) {
        // A new page for each row, so no setting or buffer size carries over. The page already
        // exists when the setting is written, so these expectations hold only if the setting is
        // read at describe() and not in the constructor.
        PageFixture f;
        if (r.secs >= 0)
            QSettings().setValue("bufferTimeSecs", r.secs);
        f.instance.stream->describe(daqPluginInfos(1, r.rate));
        EXPECT_EQ(f.page->dataBuffer()->maxSampleCount(), r.maxSamples) << r.name;
        EXPECT_EQ(f.page->dataBuffer()->timeWindowSecs(), r.window) << r.name;
        // For the rows with -1 this shows that the page wrote the default itself; in the others
        // the test stored the value.
        EXPECT_TRUE(QSettings().contains("bufferTimeSecs")) << r.name;
    }
}

TEST(DaqPluginTest, UnitFactorsFollowTheDescription)
{
    PageFixture f;
    f.instance.stream->describe(daqPluginInfos(2, 1000.0));
    f.page->onUnitChanged(ChannelInfos::Unit(3));
    // The double records the unit; the stream would now announce this.
    ChannelInfos inch = daqPluginInfos(2, 1000.0);
    // Only the channel unit changes and the original unit stays mm, so the factor expected below
    // is mm to inch: 1 / 25.4 = 0.03937007874015748.
    inch.setChannelUnitText(0, QStringLiteral("inch"));
    inch.setChannelUnitText(1, QStringLiteral("inch"));
    SignalSample sample(2, 0);
    // Puts one sample in the old unit into the buffer, so that the count of 0 after the next
    // describe() proves the buffer was emptied. Otherwise mm and inch values would share one
    // curve.
    f.page->dataBuffer()->appendSample(sample);
    f.instance.stream->describe(inch);
    EXPECT_EQ(f.page->dataBuffer()->sampleCount(), 0u);
    // Stops the test here if factors are missing, since the next line indexes the list.
    ASSERT_GE(f.page->unitScaler()->factors().size(), 2);
    EXPECT_DOUBLE_EQ(f.page->unitScaler()->factors()[0], 0.03937007874015748);

    // Back to the unit setting the page was constructed with: channel and original unit agree
    // again, the factor returns to exactly 1 and scaling counts as inactive.
    f.page->onUnitChanged(ChannelInfos::Unit(-1));
    f.instance.stream->describe(daqPluginInfos(2, 1000.0));
    EXPECT_DOUBLE_EQ(f.page->unitScaler()->factors()[0], 1.0);
    EXPECT_FALSE(f.page->unitScaler()->isScalingActive());
}

TEST(DaqPluginTest, SidebarsTitleAndReplay)
{
    {
        // Scoped so that this page and its settings folder are gone before the second fixture sets
        // up its own.
        PageFixture f;
        EXPECT_EQ(sidebarClasses(f.page), (QStringList{"ConnectedSensorInfo", "DAQControl", "SignalProcessingControl",
                                                       "CSVControl", "PlotControl"}));
        EXPECT_EQ(f.page->title(), QStringLiteral("$Measurement$"));
    }
    PageFixture f(99999);
    EXPECT_EQ(f.page->title(), QStringLiteral("$ProtocolMeasurement$"));
    EXPECT_FALSE(sidebarClasses(f.page).contains("CSVControl"));
    // Array channels only. With no scalar channel in the replay there is nothing this page can
    // plot, which is what the overlay reports on resume().
    f.instance.stream->describe(daqPluginInfos(0, 1000.0, "mm", 2));
    // Created after describe(), so the count covers resume() alone.
    QSignalSpy overlays(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->resume();
    ASSERT_EQ(overlays.count(), 1);
    EXPECT_EQ(overlays.at(0).at(0).toString(), QStringLiteral("DaqPlugin"));
    EXPECT_EQ(overlays.at(0).at(3).toString(), QStringLiteral("No measurement data found in protocol"));
}

TEST(DaqPluginTest, NoChannelOverlayAndJumpShortcut)
{
    PageFixture f;
    f.instance.stream->describe(daqPluginInfos(3, 1000.0));
    DAQView* view = f.page->getDaqViewInstance();
    QSignalSpy shown(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    QSignalSpy hidden(f.page, &SorvexPluginWidget::hideOverlay);
    emit view->noChannelsSelectedForDisplay();
    ASSERT_EQ(shown.count(), 1);
    // Argument 0 is the page's key and argument 4 the condition. The same pair comes back through
    // onInfoWarningAccepted() when the user accepts an overlay, so changing either string breaks
    // that round trip.
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("DaqPlugin"));
    EXPECT_EQ(shown.at(0).at(1).value<QWidget*>(), view->form()->plotOverlayContainer);
    EXPECT_EQ(shown.at(0).at(3).toString(), QStringLiteral("No channels selected for display!"));
    EXPECT_EQ(shown.at(0).at(4).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));
    EXPECT_EQ(int(shown.at(0).at(5).value<OverlayKombi::OverlayPriority>()), 1);
    emit view->channelsSelectedForDisplay();
    ASSERT_EQ(hidden.count(), 1);
    // The hide signal must name the same condition as the show signal, or the wrong overlay, or
    // none, would be taken down.
    EXPECT_EQ(hidden.at(0).at(2).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));

    // Stopped: only the start button carries "Ctrl+S"; running: the jump.
    QToolButton* jump = view->form()->btnJumpToHead;
    EXPECT_TRUE(jump->shortcut().isEmpty());
    f.instance.stream->startDAQ(1);
    // The sequence has to move between the buttons and not be shared: Qt treats a key sequence
    // held by two enabled shortcuts in one window as ambiguous and then clicks neither button.
    EXPECT_EQ(jump->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    f.instance.stream->stopDAQ();
    EXPECT_TRUE(jump->shortcut().isEmpty());
}

TEST(DaqPluginTest, CtrlSOnTheShownPageStartsAStoppedAcquisition)
{
    PageFixture f;
    f.instance.stream->describe(daqPluginInfos(3, 1000.0));
    PageWindow shown(f.page);
    // Keys sent before the window is active would not trigger the shortcut, so the test stops here
    // if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    QToolButton* jump = f.page->getDaqViewInstance()->form()->btnJumpToHead;
    QSignalSpy jumps(jump, &QAbstractButton::clicked);

    // A shortcut clicks its button animated, a moment later.
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // qWaitFor keeps the event loop running, which the animated click needs, and returns as soon
    // as the condition holds. The 20 seconds are only the upper bound for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.instance.stream->startModes.isEmpty(); }, 20000));
    EXPECT_EQ(f.instance.stream->startModes, QList<int>({1}));
    ASSERT_EQ(f.instance.stream->state(), SensorService::Running);
    EXPECT_EQ(jumps.count(), 0);

    // Running: the same keys jump to the head and start nothing.
    QTest::keyClick(shown.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !jumps.isEmpty(); }, 20000));
    EXPECT_EQ(jumps.count(), 1);
    // Still the one start from the first key press; a second entry would mean the start button had
    // kept the shortcut.
    EXPECT_EQ(f.instance.stream->startModes.size(), 1);
    f.page->hidePage();
}

TEST(DaqPluginTest, SlowMeasureModeAnswerKeepsTheGuiThreadGoing)
{
    // The answer comes only after the GUI thread ticked a few times meanwhile:
    // a GUI thread held by the call never does, and the answer gives up.
    struct Pace {
        // Counted by the GUI thread's timer and read by the thread that runs the driver's answer,
        // hence atomic.
        std::atomic<int> ticks{0};
        std::atomic<bool> ticked{false};
    };
    // Shared ownership, because the handler stays registered in the fake driver after this test's
    // locals are gone.
    auto pace = std::make_shared<Pace>();
    fakeVideoModeSensor([pace](FakeNivora::Instance&) {
        const int before = pace->ticks.load();
        // Bounds the wait. If the GUI thread is blocked by the call, no tick arrives, the loop
        // ends after 20 seconds with ticked false, and the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pace->ticks.load() < before + 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pace->ticked = pace->ticks.load() >= before + 5;
        return 0;
    });
    PageFixture f;
    NivoraQt::SensorInstance* sensor = f.instance.sensorInstance();
    ASSERT_EQ(sensor->openSensor(TestManagedInstance::info(20, {}).interfaceParameters()), 0);
    // Sends the capability query to the fake, through which the sensor learns its
    // disable-video-mode command. It needs the open sensor from the line before.
    ASSERT_EQ(sensor->readVideoCapabilities(nullptr), 0);
    ASSERT_TRUE(sensor->hasDisableVideoModeCommand());
    ChannelInfos infos = daqPluginInfos(1, 1000.0);
    infos.setMajorSignal(0, true);
    f.instance.stream->describe(infos);
    f.instance.stream->startDAQ(1);

    // Shown, the page offers to leave the video mode.
    QSignalSpy overlays(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->resume();
    ASSERT_EQ(overlays.count(), 1);
    EXPECT_EQ(overlays.at(0).at(3).toString(), QStringLiteral("$NoMeasMode$"));
    EXPECT_EQ(overlays.at(0).at(4).toString(), QStringLiteral("measurement"));
    EXPECT_EQ(overlays.at(0).at(7).toString(), QStringLiteral("Activate"));
    // Drops the offer just checked, so the final count of 0 concerns only what accepting it
    // produces.
    overlays.clear();

    QTimer timer;
    timer.setInterval(50);
    // Fires only while the GUI thread's event loop runs. Five ticks at 50 ms make the answer take
    // roughly a quarter of a second.
    QObject::connect(&timer, &QTimer::timeout, [pace]() { ++pace->ticks; });
    timer.start();
    // The list already holds the start made above, so the restart is measured as a difference.
    const int startsBefore = f.instance.stream->startModes.size();
    // The checks follow directly, so this call may return only once the answer has come and
    // acquisition has restarted, while processing events in between.
    f.page->onInfoWarningAccepted(QStringLiteral("DaqPlugin"), QStringLiteral("measurement"));

    EXPECT_TRUE(pace->ticked) << "no timer ticks while the answer was pending";
    EXPECT_EQ(f.instance.stream->stopCalls, 1);
    ASSERT_EQ(f.instance.stream->startModes.size(), startsBefore + 1);
    EXPECT_EQ(f.instance.stream->startModes.last(), 1);
    // Looks at what reached the driver on the most recent handle; stop and restart alone would
    // also happen without the command.
    const auto names = FakeNivora::commandNames(FakeNivora::lastHandle());
    EXPECT_NE(std::find(names.begin(), names.end(), "Set_MeasureMode"), names.end());
    EXPECT_EQ(overlays.count(), 0) << "no error overlay after a success";
}

TEST(DaqPluginTest, RefusedMeasureModeCommandStillRestartsAndReportsTheError)
{
    // A nonzero return is the refusal, and the text goes with it as the error message.
    fakeVideoModeSensor([](FakeNivora::Instance& in) { return in.fail(-15, "Wrong answer"); });
    PageFixture f;
    NivoraQt::SensorInstance* sensor = f.instance.sensorInstance();
    ASSERT_EQ(sensor->openSensor(TestManagedInstance::info(20, {}).interfaceParameters()), 0);
    ASSERT_EQ(sensor->readVideoCapabilities(nullptr), 0);
    f.instance.stream->describe(daqPluginInfos(1, 1000.0));
    f.instance.stream->startDAQ(1);
    // resume() is not called in this test, so the offer to leave the video mode does not appear
    // and the single overlay counted below is the error.
    QSignalSpy overlays(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay);
    f.page->onInfoWarningAccepted(QStringLiteral("DaqPlugin"), QStringLiteral("measurement"));
    EXPECT_EQ(f.instance.stream->stopCalls, 1);
    // The first 1 is the test's own start, the second the page's restart. A refused command must
    // not leave the user with a stopped acquisition.
    EXPECT_EQ(f.instance.stream->startModes, QList<int>({1, 1}));
    EXPECT_EQ(f.instance.stream->state(), SensorService::Running);
    ASSERT_EQ(overlays.count(), 1);
    EXPECT_EQ(overlays.at(0).at(0).toString(), QStringLiteral("DaqPlugin"));
    EXPECT_EQ(overlays.at(0).at(3).toString(), QStringLiteral("$SensorError$"));
    EXPECT_EQ(overlays.at(0).at(4).toString(), QStringLiteral("SensorError"));

    // Other keys and conditions are not this page's.
    f.page->onInfoWarningAccepted(QStringLiteral("FFTPlugin"), QStringLiteral("measurement"));
    f.page->onInfoWarningAccepted(QStringLiteral("DaqPlugin"), QStringLiteral("notEnoughData"));
    // Key and condition both have to match: the first call has a foreign key, the second a foreign
    // condition, and neither stops the stream again.
    EXPECT_EQ(f.instance.stream->stopCalls, 1);
}

TEST(DaqPluginTest, RendersTheMeasurementPageWithThreeChannelsAndItsSidebars)
{
    PageFixture f;
    ChannelInfos infos = daqPluginInfos(3, 1000.0);
    for (int i = 0; i < 3; ++i)
        infos.setMajorSignal(i, true);
    f.instance.stream->describe(infos);
    PageWindow shown(f.page);
    f.page->resume();
    // The test never calls startDAQ(), so the page itself has brought the stopped stream to
    // running by now.
    ASSERT_EQ(f.instance.stream->state(), SensorService::Running);

    // Ten seconds of three distances through the page's chain.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    XJDataBuffer block(3, 0);
    SignalSample sample(3, 0);
    for (int i = 0; i < 10000; ++i) {
        // One millisecond per sample, matching the 1000 Hz described: the first lies at now -
        // 10000 and the last at now - 1.
        sample.timestamp = now - 10000.0 + i;
        // The three signals keep to separate bands, 9.5 to 15.5, 18.5 to 21.5 and 5 to 7, so no
        // curve covers another when their pixels are counted.
        sample.values[0] = 12.5 + 3.0 * std::sin(i / 300.0);
        sample.values[1] = 20.0 + 1.5 * std::cos(i / 700.0);
        sample.values[2] = 5.0 + i * 2e-4;
        block.appendSample(sample);
    }
    f.instance.stream->forwardBuffer(block);
    // Nothing may be dropped: the default window of 300 s at 1000 Hz leaves room for 300000
    // samples.
    ASSERT_EQ(f.page->getSampleCount(), 10000);
    DAQView* view = f.page->getDaqViewInstance();
    // The refresh steps are called directly, with the same now the samples were built from, so the
    // picture does not depend on when the view's timers fire. Events are processed afterwards so
    // that pending layout and paint work is done before the grab.
    view->refreshOverview();
    view->refreshTick(qint64(now));
    view->updateWindowSize();
    QCoreApplication::processEvents();
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    const QImage image = shown.window.grab().toImage();
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/measurement-page-three-channels.png"));

    // The label shows the newest sample at three decimals: 5.0 + 9999 * 0.0002 = 6.9998, shown as
    // 7.000.
    EXPECT_EQ(labelTextOf(view->headerLabel(2)), QString::number(5.0 + 9999 * 2e-4, 'f', 3));
    // Each curve is drawn in its colour on the main plot.
    XJQtPlot* plot = view->form()->plotDaq;
    // The grab covers the whole window, so the plot's rectangle is translated into window
    // coordinates. These serve directly as image pixels, which holds at a device pixel ratio of 1.
    const QRect area(plot->mapTo(&shown.window, QPoint(0, 0)), plot->size());
    for (int c = 0; c < 3; ++c) {
        const QColor colour = view->channel(c)->lineColor();
        int hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Antialiased: the line's own colour blends with the grid.
                if (std::abs(p.red() - colour.red()) < 70 && std::abs(p.green() - colour.green()) < 70 &&
                    std::abs(p.blue() - colour.blue()) < 70 && p != QColor(Qt::white))
                    ++hits;
            }
        // A threshold above a few pixels, so that stray blended pixels of similar colour do not
        // pass for a curve.
        EXPECT_GT(hits, 20) << c;
    }
    for (QWidget* sidebar : f.page->sidebars()) {
        EXPECT_TRUE(sidebar->isVisible()) << sidebar->metaObject()->className();
        EXPECT_LE(sidebar->width(), 300) << sidebar->metaObject()->className();
    }
    f.page->suspend();
    f.page->hidePage();
}

// Raw counts of a channel the driver could not scale are whole numbers:
// the big value, the table, the value axis, the hover text and the
// recording's precision show them without decimals, whatever precision
// the scaled channel of that name was given before; that precision stays
// stored for it and comes back with the measuring range.
TEST(DaqPluginTest, RawCountsShowAndRecordWithoutDecimals)
{
    PageFixture f;
    {
        QSettings settings;
        // The group belongs to sensor type 20, the fixture's default. A different type in the
        // fixture would make the page look elsewhere and the stored precision would never come
        // into play.
        settings.beginGroup(QStringLiteral("SensorType_20"));
        settings.setValue(QStringLiteral("channelVisible_Distance1_1"), true);
        settings.setValue(QStringLiteral("precision_Distance1_1"), 4);
    }
    ChannelInfos infos = daqPluginInfos(1, 1000.0, "");
    infos.setMajorSignal(0, true);
    infos.setRawCounts(0, true);
    f.instance.stream->describe(infos);
    PageWindow shown(f.page);
    f.page->resume();
    ASSERT_EQ(f.instance.stream->state(), SensorService::Running);

    const double now = double(QDateTime::currentMSecsSinceEpoch());
    XJDataBuffer block(1, 0);
    SignalSample sample(1, 0);
    for (int i = 0; i < 5000; ++i) {
        sample.timestamp = now - 5000.0 + i;
        // A sawtooth of whole numbers from 27900 to 27956, repeated every 57 samples, which gives
        // the minimum, maximum and peak-to-peak of 56 checked below.
        sample.values[0] = 27900.0 + (i % 57);
        block.appendSample(sample);
    }
    f.instance.stream->forwardBuffer(block);
    DAQView* view = f.page->getDaqViewInstance();
    view->refreshOverview();
    view->refreshTick(qint64(now));
    view->updateWindowSize();
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    shown.window.grab().toImage().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/measurement-page-raw-counts.png"));

    // 4999 % 57 is 40, so the newest value is 27940.
    const double last = 27900.0 + (4999 % 57);
    // Group separators of the locale aside.
    auto text = [](XJQtNumberLabel* label) { return labelTextOf(label).remove(QLatin1Char(',')); };
    // The stored precision is 4, so a 0 here can only come from the raw-counts flag.
    ASSERT_EQ(0, view->mainSet().records.at(0).precision);
    EXPECT_EQ(QString::number(last, 'f', 0), text(view->headerLabel(0)));
    EXPECT_EQ(QString::number(last, 'f', 0), text(view->tableLabel(0, DAQView::ColCurrent)));
    EXPECT_EQ(QStringLiteral("27900"), text(view->tableLabel(0, DAQView::ColMin)));
    EXPECT_EQ(QStringLiteral("27956"), text(view->tableLabel(0, DAQView::ColMax)));
    EXPECT_EQ(QStringLiteral("56"), text(view->tableLabel(0, DAQView::ColPeakToPeak)));
    const QStringList ticks = view->axisY()->tickLabels();
    // Without labels the loop below would pass without checking anything.
    ASSERT_FALSE(ticks.isEmpty());
    for (const QString& tick : ticks)
        EXPECT_FALSE(tick.contains(QLatin1Char('.'))) << tick.toStdString();
    const QString hover = view->buildHoverText(now - 10.0, 27920.0, QStringLiteral("Timestamp"),
                                               {QStringLiteral("Distance1")}, true, false);
    const int at = hover.indexOf(QStringLiteral("Distance1: "));
    ASSERT_GE(at, 0) << hover.toStdString();
    // Only the stretch from the channel's name to the next tag is searched, so a dot elsewhere in
    // the text, such as in the timestamp, does not count.
    EXPECT_FALSE(hover.mid(at, hover.indexOf(QLatin1Char('<'), at) - at).contains(QLatin1Char('.')))
        << hover.toStdString();
    CSVControl* csv = nullptr;
    for (QWidget* sidebar : f.page->sidebars())
        if (auto* found = qobject_cast<CSVControl*>(sidebar))
            csv = found;
    ASSERT_NE(nullptr, csv);
    ASSERT_FALSE(csv->precisions().isEmpty());
    EXPECT_EQ(0, csv->precisions().at(0)) << "the recording writes whole counts";

    // The range comes: the channel is scaled, in mm, at its own precision.
    ChannelInfos scaled = daqPluginInfos(1, 1000.0, "mm");
    scaled.setMajorSignal(0, true);
    // Describes the same channel name again without the raw-counts flag while the page stays
    // shown. View and recording must both return to the stored 4.
    f.instance.stream->describe(scaled);
    QCoreApplication::processEvents();
    EXPECT_EQ(4, view->mainSet().records.at(0).precision);
    EXPECT_EQ(4, csv->precisions().at(0));
    f.page->suspend();
    f.page->hidePage();
    // Read after the page was suspended and hidden, so a 0 written back at any point up to then
    // would show here.
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_20"));
    EXPECT_EQ(4, settings.value(QStringLiteral("precision_Distance1_1")).toInt());
}

TEST(DaqPluginTest, APyrometerPageHoldsBothPyrometerSidebars)
{
    FakeNivora::reset();
    // The last argument is the current value; the 0.95 of the first entry is what the emissivity
    // box must show after the sidebars have read the sensor.
    fixtures::ConfigDescriptionModel model({fixtures::ConfigDescriptionModel::numeric(50000, "0.1", "1.1", "0.95"),
                                            fixtures::ConfigDescriptionModel::numeric(50038, "0", "1", "1"),
                                            fixtures::ConfigDescriptionModel::numeric(50040, "-40", "2000", "850")});
    model.install();
    ScopedSettingsFolder folder;
    SharedWidgetManager manager;
    // Set up by hand because PageFixture creates its page at once, while here the driver model has
    // to be installed and the sensor opened before the page is made.
    TestManagedInstance instance(2100043);
    instance.sensorInstance()->openSensor(QVariantMap{{"IP_Interface", "RS232"}});
    QObject shell;
    manager.connectedSensorInfo(&shell, TestManagedInstance::info(2100043, {}), {});
    auto page = std::make_unique<DaqPlugin>(&instance, &manager, ChannelInfos::Unit(-1));
    instance.stream->describe(daqPluginInfos(1, 10.0, "K"));
    EXPECT_EQ(sidebarClasses(page.get()),
              (QStringList{"ConnectedSensorInfo", "DAQControl", "SignalProcessingControl", "DialogBIJInfraredControl",
                           "DialogBIJLoopMaintenanceControl", "CSVControl", "PlotControl"}));

    // Resumed while stopped, the shown sidebars read the sensor.
    page->onShowLoopMaintenanceFlankpane(true);
    // Reads are compared against a fresh baseline each time, because opening and describing may
    // already have caused some.
    const int reads = model.descriptionReads();
    page->resume();
    // One description read for each of the two pyrometer sidebars.
    EXPECT_EQ(reads + 2, model.descriptionReads());
    // Looked up under the shell, not the page: the manager hands out the same shared sidebars, as
    // the contains() check below confirms.
    auto* infrared = manager.findWidget<DialogBIJInfraredControl>(&shell, QString(), nullptr);
    auto* loop = manager.findWidget<DialogBIJLoopMaintenanceControl>(&shell, QString(), nullptr);
    ASSERT_TRUE(infrared && loop);
    EXPECT_DOUBLE_EQ(0.95, infrared->form()->doubleSpinBoxEmissivity->value());
    EXPECT_TRUE(loop->form()->groupBoxLoopMaintenanceActivated->isChecked());
    EXPECT_TRUE(page->sidebars().contains(loop));

    // Left out after the settings page's group was unchecked, and nothing
    // is read for it; while acquisition runs nothing is read at all.
    if (instance.stream->state() == SensorService::Running)
        instance.stream->stopDAQ();
    page->onShowLoopMaintenanceFlankpane(false);
    const int hiddenReads = model.descriptionReads();
    page->resume();
    EXPECT_TRUE(page->hiddenSidebars.contains(loop));
    EXPECT_FALSE(page->hiddenSidebars.contains(infrared));
    EXPECT_EQ(hiddenReads + 1, model.descriptionReads()) << "the infrared sidebar only";
    page->onShowLoopMaintenanceFlankpane(true);
    if (instance.stream->state() != SensorService::Running)
        instance.stream->startDAQ(1);
    const int runningReads = model.descriptionReads();
    page->resume();
    EXPECT_EQ(runningReads, model.descriptionReads()) << "acquisition runs: nothing is read";
    // Showing the sidebar again does not depend on a read: it is back although acquisition kept
    // the sensor from being queried.
    EXPECT_FALSE(page->hiddenSidebars.contains(loop));

    // As the window shows them (the window takes the sidebars along).
    {
        PageWindow window(page.get());
        QCoreApplication::processEvents();
        const QImage image = window.window.grab().toImage();
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/DaqPluginPyrometerSidebars.png"));
        expectTextsInside(infrared);
        expectTextsInside(loop);
        // Takes the view out before the window is destroyed at the end of this block; as a child
        // it would be deleted there while the page still exists.
        page->widget()->setParent(nullptr);
    }
    // The page goes before the manager and the instance it uses, and the shell's hold on the
    // shared sidebars is released after it.
    page.reset();
    manager.releasePage(&shell);
}
