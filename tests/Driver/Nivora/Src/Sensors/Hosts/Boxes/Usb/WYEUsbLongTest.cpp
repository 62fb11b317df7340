// Long runs of the WYE unit over USB: a unit whose scan never finishes opens
// after the 20 s wait, and a child handle's commands race the unit's
// channel-mode changes, rescans (alternating sensors) and USB reconnections
// for a minute (NIVORA_BOX_STRESS_SECONDS) without a deadlock or a call into
// a deleted object (the sanitizer builds watch the latter).
#include "WYEUsbUnit.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace wye_usb {

TEST_F(WYEOverUsb, AScanThatNeverFinishesEndsTheWaitAfterTwentySeconds)
{
    m_Sim.SetEntry("scanstatus", "states", "1");
    char name[] = "/tmp/wye-usb-log-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, name, 0, 1, 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 19.5);
    EXPECT_LT(seconds, 40.0);
    std::ifstream in(name);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Timeout while waiting for finish scanning at WYE (20 seconds)"), std::string::npos);
    ReleaseSensorInstance(m_Handle);
    m_Handle = 0;
    std::remove(name);
}

TEST_F(WYEOverUsb, ChildCommandsRaceChannelModeChangesRescansAndReconnections)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const char* env = std::getenv("NIVORA_BOX_STRESS_SECONDS");
    const double seconds = env ? std::atof(env) : 60.0;
    std::atomic<bool> stop{false};
    std::atomic<int> childCalls{0};
    std::atomic<int> childSuccesses{0};
    // The unit handle's parameters are one container: each thread sets its
    // own and runs its command under this lock. The child's commands run
    // outside it, against whatever the unit does meanwhile.
    std::mutex unitHandle;

    // The first thread: the child handle of channel 1, then its commands.
    std::thread user([&] {
        while (!stop.load()) {
            int32_t child = 0;
            int32_t got = 0;
            {
                std::lock_guard<std::mutex> guard(unitHandle);
                SetParameterInt(m_Handle, "SP_Sensor", 1);
                got = ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child);
            }
            if (got != 0 || child <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (int i = 0; i < 5 && !stop.load(); ++i) {
                childCalls.fetch_add(1);
                const int32_t r = ExecSCmd(child, i % 2 ? "Get_Info" : "Get_DataOutInterface");
                if (r == 0) {
                    childSuccesses.fetch_add(1);
                } else if (r == -24) {
                    break;  // released with its object
                }
            }
        }
    });

    // The second thread (this one): channel 1 to an encoder and back,
    // rescans naming other sensors, and now and then a reconnection.
    const char* const names[] = {"PRX3366", "PRX8166"};
    int rounds = 0;
    int reconnects = 0;
    int modeChanges = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // A mutex is not fair: without a pause between rounds this thread
        // takes the unit handle back at once and the child runs a handful
        // of commands a minute, so whether one succeeds is left to luck.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Sim.SetEntry("hosted", "1", names[rounds % 2]);
        std::lock_guard<std::mutex> guard(unitHandle);
        if (rounds % 3 == 0) {
            SetParameterInt(m_Handle, "SP_ChannelMode1", 2);
            const int32_t toEncoder = ExecSCmd(m_Handle, "Set_ChannelMode1");
            SetParameterInt(m_Handle, "SP_ChannelMode1", 1);
            const int32_t toSensor = ExecSCmd(m_Handle, "Set_ChannelMode1");
            EXPECT_EQ(toEncoder, 0) << ErrorText(m_Handle);
            EXPECT_EQ(toSensor, 0) << ErrorText(m_Handle);
            if (toEncoder != 0 || toSensor != 0) {
                break;
            }
            ++modeChanges;
        } else {
            ExecSCmd(m_Handle, "Scan_Sensor1");
        }
        if (++rounds % 10 == 0) {
            SetParameterInt(m_Handle, "CP_CheckAsyncError", 0);
            SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
            const int32_t begun = ExecSCmd(m_Handle, "Begin_USBReconnect");
            EXPECT_EQ(begun, 0) << ErrorText(m_Handle);
            if (begun != 0) {
                break;
            }
            int32_t instance = 0;
            GetParameterInt(m_Handle, "CA_InstanceNumber", &instance);
            SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
            SetParameterInt(m_Handle, "CP_InstanceNumber", instance);
            const int32_t finished = ExecSCmd(m_Handle, "Finish_USBReconnect");
            EXPECT_EQ(finished, 0) << ErrorText(m_Handle);
            if (finished != 0) {
                break;
            }
            ++reconnects;
        }
    }
    stop.store(true);
    user.join();
    EXPECT_GT(reconnects, 0);
    EXPECT_GT(modeChanges, 0);
    EXPECT_GT(childSuccesses.load(), 0) << childCalls.load() << " calls";
    // The unit still answers, and so does a fresh child.
    m_Sim.SetEntry("hosted", "1", "PRX8166");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0) << ErrorText(m_Handle);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);
}

}  // namespace wye_usb
