// The measurement page over a stream double: buffer sizing from
// "bufferTimeSecs", unit factors, the sidebars in order, the replay case,
// the no-channel overlay and the "Ctrl+S" hand-over between the
// acquisition sidebar and the view.
#include "SidebarTestSupport.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/DAQ/ui_daqview.h"

#include "DAQ/signalscaler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/SharedWidgetManager.h"

#include <QSignalSpy>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

ChannelInfos daqPluginInfos(int channels, double rate, const char* unit = "mm", int arrays = 0)
{
    ChannelInfos infos(0, rate, QStringLiteral("Sensor"));
    for (int i = 0; i < channels; ++i)
        infos.appendChannel(i + 1);
    for (int i = 0; i < arrays; ++i)
        infos.appendArrayChannel(channels + i + 1);
    for (int i = 0; i < channels; ++i) {
        infos.setChannelName(i, QStringLiteral("Distance%1").arg(i + 1));
        infos.setOriginalUnitText(i, QString::fromLatin1(unit));
        infos.setChannelUnitText(i, QString::fromLatin1(unit));
    }
    return infos;
}

struct PageFixture {
    explicit PageFixture(int sensorType = 20)
        : instance(sensorType)
    {
        // The main window makes the connected-sensor sidebar before the pages.
        manager.connectedSensorInfo(&shell, TestManagedInstance::info(sensorType, {}), {});
        page = new DaqPlugin(&instance, &manager, ChannelInfos::Unit(-1));
    }
    ~PageFixture()
    {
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

QStringList sidebarClasses(DaqPlugin* page)
{
    QStringList names;
    for (QWidget* w : page->sidebars())
        names << QString::fromLatin1(w->metaObject()->className());
    return names;
}

} // namespace

TEST(DaqPluginTest, BufferSizingFromTheDescription)
{
    struct Row {
        const char* name;
        double rate;
        int secs; // -1: not stored
        quint64 maxSamples;
        qint64 window;
    };
    const Row rows[] = {
        {"megahertzLimitedByMemory", 1e6, -1, 187500000u, 300},
        {"rateZero", 0.0, -1, 0u, 300},
        {"shortBuffer", 1000.0, 120, 120000u, 120},
        {"noBuffer", 1000.0, 0, 0u, 0},
    };
    for (const Row& r : rows) {
        PageFixture f;
        if (r.secs >= 0)
            QSettings().setValue("bufferTimeSecs", r.secs);
        f.instance.stream->describe(daqPluginInfos(1, r.rate));
        EXPECT_EQ(f.page->dataBuffer()->maxSampleCount(), r.maxSamples) << r.name;
        EXPECT_EQ(f.page->dataBuffer()->timeWindowSecs(), r.window) << r.name;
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
    inch.setChannelUnitText(0, QStringLiteral("inch"));
    inch.setChannelUnitText(1, QStringLiteral("inch"));
    SignalSample sample(2, 0);
    f.page->dataBuffer()->appendSample(sample);
    f.instance.stream->describe(inch);
    EXPECT_EQ(f.page->dataBuffer()->sampleCount(), 0u);
    ASSERT_GE(f.page->unitScaler()->factors().size(), 2);
    EXPECT_DOUBLE_EQ(f.page->unitScaler()->factors()[0], 0.03937007874015748);

    f.page->onUnitChanged(ChannelInfos::Unit(-1));
    f.instance.stream->describe(daqPluginInfos(2, 1000.0));
    EXPECT_DOUBLE_EQ(f.page->unitScaler()->factors()[0], 1.0);
    EXPECT_FALSE(f.page->unitScaler()->isScalingActive());
}

TEST(DaqPluginTest, SidebarsTitleAndReplay)
{
    {
        PageFixture f;
        EXPECT_EQ(sidebarClasses(f.page), (QStringList{"ConnectedSensorInfo", "DAQControl", "SignalProcessingControl",
                                                       "CSVControl", "PlotControl"}));
        EXPECT_EQ(f.page->title(), QStringLiteral("$Measurement$"));
    }
    PageFixture f(99999);
    EXPECT_EQ(f.page->title(), QStringLiteral("$ProtocolMeasurement$"));
    EXPECT_FALSE(sidebarClasses(f.page).contains("CSVControl"));
    f.instance.stream->describe(daqPluginInfos(0, 1000.0, "mm", 2));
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
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("DaqPlugin"));
    EXPECT_EQ(shown.at(0).at(1).value<QWidget*>(), view->form()->plotOverlayContainer);
    EXPECT_EQ(shown.at(0).at(3).toString(), QStringLiteral("No channels selected for display!"));
    EXPECT_EQ(shown.at(0).at(4).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));
    EXPECT_EQ(int(shown.at(0).at(5).value<OverlayKombi::OverlayPriority>()), 1);
    emit view->channelsSelectedForDisplay();
    ASSERT_EQ(hidden.count(), 1);
    EXPECT_EQ(hidden.at(0).at(2).toString(), QStringLiteral("NoChannelsSelectedForDisplay"));

    // Stopped: only the start button carries "Ctrl+S"; running: the jump.
    QToolButton* jump = view->form()->btnJumpToHead;
    EXPECT_TRUE(jump->shortcut().isEmpty());
    f.instance.stream->startDAQ(1);
    EXPECT_EQ(jump->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    f.instance.stream->stopDAQ();
    EXPECT_TRUE(jump->shortcut().isEmpty());
}
