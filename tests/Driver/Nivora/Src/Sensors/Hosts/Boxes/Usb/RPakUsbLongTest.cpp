// Long runs of the R-Pak over USB: a box whose scan never finishes opens
// after the 20 s wait, and a child handle's commands race the box's
// rescans (alternating sensors) and USB reconnections for a minute
// (NIVORA_BOX_STRESS_SECONDS) without a deadlock or a call into a deleted
// object (the sanitizer builds watch the latter).
#include "RPakUsbBox.h"

#include "Base/XJExactTime.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace rpak_usb {

TEST_F(RPakOverUsb, AScanThatNeverFinishesEndsTheWaitAfterTwentySeconds)
{
    m_Sim.SetEntry("scanstatus", "states", "1");
    char name[] = "/tmp/rpak-usb-log-XXXXXX";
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
    EXPECT_NE(log.str().find("Timeout while waiting for finish scanning at R-Pak (20 seconds)"), std::string::npos);
    ReleaseSensorInstance(m_Handle);
    m_Handle = 0;
    std::remove(name);
}

TEST_F(RPakOverUsb, ChildCommandsRaceRescansAndReconnections)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const char* env = std::getenv("NIVORA_BOX_STRESS_SECONDS");
    const double seconds = env ? std::atof(env) : 60.0;
    std::atomic<bool> stop{false};
    std::atomic<int> childCalls{0};
    std::atomic<int> childSuccesses{0};
    // The box handle's parameters are one container: each thread sets its
    // own and runs its command under this lock. The child's commands run
    // outside it, against whatever the box does meanwhile.
    std::mutex boxHandle;

    // The first thread: the child handle of channel 1, then its Get_Info.
    std::thread user([&] {
        const int32_t own = CreateSensorInstance(38);  // keeps the registry busy beside
        while (!stop.load()) {
            int32_t child = 0;
            int32_t got = 0;
            {
                std::lock_guard<std::mutex> guard(boxHandle);
                SetParameterInt(m_Handle, "SP_Sensor", 1);
                got = ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child);
            }
            if (got != 0 || child <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (int i = 0; i < 5 && !stop.load(); ++i) {
                childCalls.fetch_add(1);
                const int32_t r = ExecSCmd(child, "Get_Info");
                if (r == 0) {
                    childSuccesses.fetch_add(1);
                } else if (r == -24) {
                    break;  // released with its object
                }
            }
        }
        ReleaseSensorInstance(own);
    });

    // The second thread (this one): rescans naming other sensors, and now
    // and then a reconnection.
    const char* const names[] = {"PRX3366", "PRX8166"};
    int rounds = 0;
    int reconnects = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        m_Sim.SetEntry("hosted", "1", names[rounds % 2]);
        // A mutex is not fair: taken again at once, the child's thread
        // would never get its turn on an idle machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> guard(boxHandle);
        ExecSCmd(m_Handle, "Scan_Sensor1");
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
    EXPECT_GT(childSuccesses.load(), 0) << childCalls.load() << " calls";
    // The box still answers, and so does a fresh child.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    SetParameterInt(m_Handle, "SP_Sensor", 1);
    int32_t child = 0;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child), 0) << ErrorText(m_Handle);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);
}

}  // namespace rpak_usb
