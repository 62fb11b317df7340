// Slow driver calls keep the window running: a 50 ms timer keeps its pace
// while the fake takes 2 s per answer during the start of acquisition, the
// description update and the block refresh, and the commands reach the
// driver in the same order as with immediate answers.
#include "DAQ/sensordaqhandler.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"

#include "FakeNivora.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class SlowAnswerPage : public InterfaceFirmwareReset {
public:
    bool canReset() override { return true; }
    QString parameterDescription() override { return QStringLiteral("1\tRange\tfloat\t0\t10\t\t80\t1\t1\t1\r\n"); }
};

// Measures how late a 50 ms timer's ticks come.
struct TimerPace {
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 worstLateness = 0;
    int ticks = 0;
    TimerPace()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            if (ticks++ > 0)
                worstLateness = qMax(worstLateness, sinceTick.elapsed() - 50);
            sinceTick.restart();
        });
        sinceTick.start();
    }
};

// Start of acquisition, the description update and the block refresh, as a
// page runs them; answers take delayMs. Returns the commands sent.
std::vector<std::string> runSlowSequence(int delayMs, TimerPace* pace)
{
    FakeNivora::reset();
    const auto answer = [delayMs](FakeNivora::Instance& in) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (in.command() == "Get_ConfigDescription")
            in.setText("SA_ConfigDescription", "5\tOffset\tfloat\t0\t1\t\t\t\r\n");
        return 0;
    };
    FakeNivora::onCommand("Automatic_Setup", answer);
    FakeNivora::onCommand("Get_ConfigDescription", answer);
    FakeNivora::onCommand("Refresh_Blocks", answer);
    FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setDouble("IA_Datarate", 100.0);
        in.setInt("IA_Index1", 1);
        in.setText("IA_Scaled_Name1", "Distance (scaled)");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setDouble("IA_Scaled_Datarate1", 100.0);
        return 0;
    });
    const NivoraQt::SensorInfo info({{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}}, 49);
    auto* wrapper = new NivoraQt::SensorInstance(49, 0);
    EXPECT_EQ(wrapper->openSensor(info.interfaceParameters()), 0);
    auto managed = std::make_unique<ManagedSensorInstance>(info, wrapper, 0);
    const size_t before = FakeNivora::commandNames(wrapper->handle()).size();

    if (pace)
        pace->timer.start(50);
    auto* stream = managed->getService<SignalOutputStream>();
    EXPECT_EQ(stream->startDAQ(1), 0);
    stream->stopDAQ();
    SlowAnswerPage page;
    page.updateConfigDescription(wrapper, nullptr);
    SensorViaQJ4618 reader(managed.get());
    reader.refreshBlocks();
    if (pace)
        pace->timer.stop();

    std::vector<std::string> names = FakeNivora::commandNames(wrapper->handle());
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(before));
    return names;
}

TEST(GuiThreadDriverCall, SlowAnswersDoNotFreezeTheWindow)
{
    const std::vector<std::string> direct = runSlowSequence(0, nullptr);
    TimerPace pace;
    pace.timer.stop();
    QElapsedTimer elapsed;
    elapsed.start();
    pace.sinceTick.restart();
    const std::vector<std::string> slow = runSlowSequence(2000, &pace);
    EXPECT_GE(elapsed.elapsed(), 7500) << "four slow answers";
    // A frozen window would miss 40 ticks per answer and be 2 s late; the
    // bound leaves room for a loaded machine (an idle one stays within 100 ms).
    RecordProperty("worstLatenessMs", static_cast<int>(pace.worstLateness));
    EXPECT_GE(pace.ticks, elapsed.elapsed() / 50 * 7 / 10);
    EXPECT_LT(pace.worstLateness, 1000);
    EXPECT_EQ(slow, direct) << "the order of the commands does not depend on how long they take";
    const std::vector<std::string> tail = {"Get_ConfigDescription", "Set_ConfigDescription", "Get_ConfigDescription",
                                           "Get_OpenState", "Refresh_Blocks"};
    ASSERT_GE(slow.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), slow.end() - static_cast<std::ptrdiff_t>(tail.size())));
    EXPECT_NE(std::find(slow.begin(), slow.end(), "Automatic_Setup"), slow.end());
}

} // namespace
