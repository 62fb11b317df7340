// The acquisition and signal-processing sidebars over a real acquisition
// handler on the fake driver: a page's default resume starts acquisition in
// automatic mode 1, samples reach the page's sink through the filter chain,
// and releasing the page deletes both sidebars, which stops acquisition and
// leaves the handler forwarding into no deleted filter.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/SorvexPluginWidget.h"

#include "../../DAQ/SampleChainSupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace sidebartest;

namespace {

class MeasurementLikePage : public SorvexPluginWidget {
public:
    using SorvexPluginWidget::SorvexPluginWidget;
    QWidget* widget() override { return nullptr; }
    QString title() override { return QStringLiteral("Measurement"); }
    bool usesAcquisition() override { return true; }
    void retranslate() override {}
};

// Polls the condition while running the event loop, since calls queued to this thread are
// delivered only there. The condition is tested before the clock, so one that already holds
// succeeds even with a timeout of 0.
bool sbfWaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

TEST(SidebarsOnTheFakeDriver, ResumeStartsReleaseStopsAndSamplesPassTheChain)
{
    // The fake driver's state is global, so it is cleared here and again at the end of the test.
    FakeNivora::reset();
    ScopedSettingsFolder settingsFolder;
    // The reply has to be installed before the sensor is opened. It describes a single signal with
    // one value per frame.
    FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setDouble("IA_Datarate", 1000.0);
        in.setInt("IA_Index1", 1);
        in.setText("IA_Scaled_Name1", "Distance (scaled)");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setInt("IA_MajorSignal1", 1);
        in.setDouble("IA_Scaled_Datarate1", 1000.0);
        return 0;
    });
    auto* wrapper = new NivoraQt::SensorInstance(49);
    ASSERT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    auto managed = std::make_unique<ManagedSensorInstance>(
        NivoraQt::SensorInfo(QVariantMap{{"IP_Interface", "RS232"}}, 49), wrapper, 0);
    // The service is handed out as the general stream interface. The cast makes sure the real
    // handler is behind it, because its worker thread and sink count are checked later.
    auto* handler = dynamic_cast<SensorDAQHandler*>(managed->getService<SignalOutputStream>());
    ASSERT_NE(handler, nullptr);

    SharedWidgetManager manager;
    MeasurementLikePage page(&manager);
    DAQControl* daq = manager.daqControl(&page, managed.get());
    SignalProcessingControl* processing = manager.signalProcessingControl(&page, managed.get(), handler);
    // Chosen before the start, so that the first sample already passes through the averaging.
    processing->findChild<QComboBox*>(QStringLiteral("comboAveraging"))->setCurrentIndex(1);
    SampleChainSupport::RecordingSink sink;
    // The sink hangs on the output of the filter chain and not on the handler, so it sees only
    // processed values.
    processing->outputSource()->addSink(&sink);

    page.resume();
    ASSERT_EQ(handler->state(), SensorService::Running);
    EXPECT_TRUE(daq->startButton()->isChecked());
    EXPECT_TRUE(daq->stopButton()->isEnabled());
    bool automaticModeOne = false;
    // Other commands may have been sent as well; one matching setup among them is enough.
    for (const FakeNivora::Command& c : FakeNivora::commands(wrapper->handle()))
        automaticModeOne = automaticModeOne || (c.name == "Automatic_Setup" && c.intOf("CP_AutomaticMode") == 1);
    EXPECT_TRUE(automaticModeOne);

    const int h = wrapper->handle();
    for (int i = 0; i < 20; ++i)
        FakeNivora::instance(h)->pushValues({double(i)}, 0.0);
    // Samples arrive some time after they are pushed. Single samples and blocks are added up, so
    // the wait ends whichever way they are delivered.
    ASSERT_TRUE(sbfWaitUntil([&sink]() { return sink.samples.size() + sink.blockTimes().size() >= 20; }));
    ASSERT_FALSE(sink.samples.empty()) << "the averaging filter hands results on one by one";
    // The pushed values are 0, 1, 2 and so on, so the second result is (0 + 1) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(sink.samples.at(1).values[0], 0.5) << "moving average of 0 and 1";

    // Taken out while the chain still exists, since releasing the page deletes the sidebar that
    // provides it.
    processing->outputSource()->removeSink(&sink);
    manager.releasePage(&page);
    EXPECT_FALSE(manager.holdsDaqControl());
    EXPECT_EQ(manager.heldSignalProcessingControl(), nullptr);
    EXPECT_EQ(handler->state(), SensorService::Stopped);
    EXPECT_FALSE(handler->isWorkerThreadRunning());
    // The handler outlives the sidebars, so a count of 0 shows that the deleted chain has
    // unregistered itself.
    EXPECT_EQ(handler->sinkCount(), 0);

    // The instance goes before the fake is reset, so that its cleanup still finds the driver state
    // it was opened with.
    managed.reset();
    FakeNivora::reset();
}
