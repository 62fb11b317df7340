// Slow driver calls of the shell's services keep the window running: a
// 50 ms timer keeps its pace while the fake takes 2 s per answer, and the
// commands reach the driver in their order.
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
        timer.start(50);
        sinceTick.start();
    }
};

TEST(GuiThreadDriverCall, SlowAnswersDoNotFreezeTheWindow)
{
    FakeNivora::reset();
    const auto slow = [](FakeNivora::Instance& in) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (in.command() == "Get_ConfigDescription")
            in.setText("SA_ConfigDescription", "5\tOffset\tfloat\t0\t1\t\t\t\r\n");
        return 0;
    };
    FakeNivora::onCommand("Get_ConfigDescription", slow);
    FakeNivora::onCommand("Refresh_Blocks", slow);
    const NivoraQt::SensorInfo info({{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}}, 49);
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(49, 0), 0);
    NivoraQt::SensorInstance* sensor = managed->sensorInstance();
    ASSERT_EQ(sensor->openSensor(info.interfaceParameters()), 0);
    const size_t before = FakeNivora::commandNames(sensor->handle()).size();

    TimerPace pace;
    QElapsedTimer elapsed;
    elapsed.start();
    SlowAnswerPage page;
    const ConfigDescription entries = page.updateConfigDescription(sensor, nullptr);
    SensorViaQJ4618 reader(managed.get());
    reader.refreshBlocks();
    EXPECT_GE(elapsed.elapsed(), 5500) << "three slow answers";
    // A frozen window would miss 40 ticks per answer and be 2 s late; the
    // bound leaves room for a loaded machine (an idle one stays within 100 ms).
    RecordProperty("worstLatenessMs", static_cast<int>(pace.worstLateness));
    EXPECT_GE(pace.ticks, elapsed.elapsed() / 50 * 7 / 10);
    EXPECT_LT(pace.worstLateness, 1000);

    std::vector<std::string> names = FakeNivora::commandNames(sensor->handle());
    names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(before));
    const std::vector<std::string> expected = {"Get_ConfigDescription", "Set_ConfigDescription",
                                               "Get_ConfigDescription", "Get_OpenState", "Refresh_Blocks"};
    EXPECT_EQ(names, expected);
}

} // namespace
