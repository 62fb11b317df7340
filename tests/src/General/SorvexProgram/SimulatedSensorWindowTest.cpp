// The main window in-process on the real driver, connected from the command
// line to the simulated PRX4986, whose information answer comes late and
// whose answer to one after-open command takes two seconds: the window's
// timers keep running through the connect, the first plotted block and the
// disconnect, and the measurement page holds the simulator's distances.
#include "General/QtSorvex/QtSorvex.h"

#include "AsciiSensorSim.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "General/SignalManager.h"
#include "Support/ProgramTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Nanoseconds the calling thread has waited to run while it was runnable:
// the delay other processes caused it (0 where the kernel does not say).
qint64 runQueueWaitNs()
{
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return read == 2 ? qint64(waiting) : 0;
}

// A 50 ms timer, the worst lateness of its ticks and how many were more
// than 100 ms late. A blocked GUI thread shows as one tick about two
// seconds late. A busy machine delays ticks too: the time the GUI thread
// waited for a CPU while it could have run is not counted as lateness, and
// the check allows up to 1.5 s for the stalls that time does not cover
// (page faults, locks held by a thread that waits for a CPU).
class TimerLateness {
public:
    TimerLateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 now = m_clock.elapsed();
            const qint64 waited = runQueueWaitNs();
            note(now - m_lastMs - 50 - (waited - m_lastWaitNs) / 1000000);
            m_lastMs = now;
            m_lastWaitNs = waited;
        });
    }
    void restart()
    {
        m_clock.start();
        m_lastMs = 0;
        m_lastWaitNs = runQueueWaitNs();
        m_worstMs = 0;
        m_lateTicks = 0;
        m_timer.start(50);
    }
    // Includes the time since the last tick.
    qint64 worstMs() const { return qMax(m_worstMs, sinceLastTick()); }
    int lateTicks() const { return m_lateTicks + (sinceLastTick() > 100 ? 1 : 0); }

private:
    qint64 sinceLastTick() const
    {
        return m_clock.elapsed() - m_lastMs - 50 - (runQueueWaitNs() - m_lastWaitNs) / 1000000;
    }
    void note(qint64 lateMs)
    {
        m_worstMs = qMax(m_worstMs, lateMs);
        if (lateMs > 100)
            ++m_lateTicks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_lastWaitNs = 0;
    qint64 m_worstMs = 0;
    int m_lateTicks = 0;
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    return waitProcessingEvents(done, ms);
}

int distanceChannel(const ChannelInfos& infos)
{
    for (int i = 0; i < infos.valueChannelCount(); ++i) {
        if (infos.isDistanceChannel(i))
            return i;
    }
    return -1;
}

TEST(SimulatedSensorWindow, TimersRunThroughASlowCommand)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX4986", &error)) << error;
    sim.SetEntry("answer", "SLOW", "OK");
    sim.SetEntry("hold", "SLOW", "2000");
    sim.SetEntry("value", "DIST1", "32760");
    sim.SetEntry("answer", "MEASRATE", "1.000");
    // The answer with the measuring range comes later than the driver's own
    // wait for it at the open, as on a loaded machine: the base level given
    // at the open covers it, and the distances arrive in mm.
    sim.SetEntry("hold", "GETINFO", "1000");
    ASSERT_TRUE(sim.StartPty());

    ProgramSettingsFolder folder;

    auto window = std::make_unique<QtSorvex>();
    window->resize(1280, 800);
    window->show();
    TimerLateness lateness;
    lateness.restart();
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    window->connectFromCommandLine(
        {QStringLiteral("/opt/Sorvex/Sorvex"), QStringLiteral("/Nivora=PRX4986"), QStringLiteral("IP_Interface=RS232"),
         QStringLiteral("IP_Port=") + QString::fromStdString(sim.PortPath()), QStringLiteral("IP_Baudrate=115200"),
         // An open parameter (before the first command): room at the open
         // for a simulator thread that waits for a CPU; answers end on arrival.
         QStringLiteral("CP_BaseLevelTimeout=3000.0"), QStringLiteral("S_Command=Cmd_Generic"),
         QStringLiteral("SP_CmdStr=\"SLOW\""), QStringLiteral("CP_SensorAnswerTimeout=10000.0")});

    // Connected, and the view drew samples it had.
    ASSERT_TRUE(waitFor(
        [&]() {
            DaqPlugin* page = window->measurementPage();
            DAQView* view = page ? page->getDaqViewInstance() : nullptr;
            return view && page->dataBuffer()->sampleCount() > 0 && view->refreshCount() > 1;
        },
        40000));
    EXPECT_LT(lateness.worstMs(), 1500) << "connect through the first plotted block";
    std::printf("timer lateness, connect: worst %lld ms, %d ticks over 100 ms\n", qint64(lateness.worstMs()),
                lateness.lateTicks());
    // The slow command was answered before the measurement began.
    EXPECT_GE(sinceConnect.elapsed(), 2000);
    EXPECT_EQ(window->baseSensorType(), 42);

    const XJDataBuffer* buffer = window->measurementPage()->dataBuffer();
    const int channel = distanceChannel(buffer->channelInfos());
    ASSERT_GE(channel, 0);
    // 32760 of 2^16 steps in the 10 mm range.
    EXPECT_NEAR(buffer->valueAt(buffer->sampleCount() - 1, channel), 5.0, 1e-6);

    lateness.restart();
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitFor([&]() { return window->activeInstance() == nullptr && window->pages().size() == 1; }, 20000));
    EXPECT_LT(lateness.worstMs(), 1500) << "disconnect";
    std::printf("timer lateness, disconnect: worst %lld ms, %d ticks over 100 ms\n", qint64(lateness.worstMs()),
                lateness.lateTicks());

    window.reset();
    sim.Stop();
}

}  // namespace
