// Slow driver calls keep the window running: a 50 ms timer goes on ticking
// while each answer of the fake waits for its ticks during the start of
// acquisition, the description update and the block refresh, and the
// commands reach the driver in the same order as with immediate answers.
#include "DAQ/sensordaqhandler.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"

#include "FakeNivora.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class SlowAnswerPage : public InterfaceFirmwareReset {
public:
    bool canReset() override { return true; }
    QString parameterDescription() override { return QStringLiteral("1\tRange\tfloat\t0\t10\t\t80\t1\t1\t1\r\n"); }
};

// Counts the ticks of a 50 ms timer in the GUI thread and the answers that
// waited for them.
struct TimerPace {
    QTimer timer;
    std::atomic<int> ticks{0};
    std::atomic<int> answers{0};
    std::atomic<int> answersWithoutTicks{0};
    TimerPace()
    {
        QObject::connect(&timer, &QTimer::timeout, [this]() { ++ticks; });
    }

    // Slow: the answer comes once the timer ticked five more times, which a
    // frozen window never lets it do; it gives up after 20 s, and the next
    // answers of a frozen window do not wait again.
    void waitForTicks()
    {
        ++answers;
        if (answersWithoutTicks > 0)
            return;
        const int until = ticks.load() + 5;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ticks.load() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ticks.load() < until)
            ++answersWithoutTicks;
    }
};

// Start of acquisition, the description update and the block refresh, as a
// page runs them; answers are immediate, or slow with pace. Returns the
// commands sent.
std::vector<std::string> runSequence(TimerPace* pace)
{
    FakeNivora::reset();
    const auto answer = [pace](FakeNivora::Instance& in) {
        if (pace)
            pace->waitForTicks();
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
    const std::vector<std::string> direct = runSequence(nullptr);
    TimerPace pace;
    const std::vector<std::string> slow = runSequence(&pace);
    EXPECT_EQ(pace.answers, 4) << "four slow answers";
    EXPECT_EQ(pace.answersWithoutTicks, 0) << "the window's timer stood still during an answer";
    EXPECT_EQ(slow, direct) << "the order of the commands does not depend on how long they take";
    const std::vector<std::string> tail = {"Get_ConfigDescription", "Set_ConfigDescription", "Get_ConfigDescription",
                                           "Get_OpenState", "Refresh_Blocks"};
    ASSERT_GE(slow.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), slow.end() - static_cast<std::ptrdiff_t>(tail.size())));
    EXPECT_NE(std::find(slow.begin(), slow.end(), "Automatic_Setup"), slow.end());
}

}  // namespace
