// libNivora.so from outside, against the simulated byte-frame sensors on a
// pseudo-terminal: exact frames, detection, scaled values, and the port
// that follows the sensor's rate. Only the public header is used.
#include "Nivora.h"

#include "PRXSensorSim.h"
#include "Support/SanitizerSkip.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// On a loaded machine the simulator's thread may not run within the sensor's
// answer time: the open waits longer for each answer (an answering simulator
// is not slowed by it).
int32_t OpenRS232OnSimulator(int32_t handle, const char* port)
{
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    return OpenSensorRS232(handle, port);
}

using NivoraSim::PRXSensorSim;

constexpr int32_t kWrongParameter = -18;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string ErrorText(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// One instance of a type, released at the end, with its simulator.
class PRXInstance {
public:
    PRXInstance(int32_t type, const char* model) : m_Handle(CreateSensorInstance(type))
    {
        std::string error;
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        EXPECT_TRUE(m_Sim.Start());
    }
    ~PRXInstance()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }
    PRXInstance(const PRXInstance&) = delete;
    PRXInstance& operator=(const PRXInstance&) = delete;

    int32_t Handle() const { return m_Handle; }
    PRXSensorSim& Sim() { return m_Sim; }

    // answerMargin false: the sensor's own answer times, for an open that
    // waits for an answer that does not come.
    int32_t Open(int32_t baudrate, int32_t automaticMode, bool answerMargin = true)
    {
        SetParameterInt(m_Handle, "IP_Baudrate", baudrate);
        SetParameterInt(m_Handle, "IP_AutomaticMode", automaticMode);
        return answerMargin ? OpenRS232OnSimulator(m_Handle, m_Sim.PortPath().c_str())
                            : OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const PRXSensorSim::Command& c : m_Sim.Commands()) {
            out.push_back(Hex(c.bytes));
        }
        return out;
    }

    // Scaled values of at least count frames (fewer when the time runs out).
    std::vector<double> Scaled(size_t count)
    {
        std::vector<double> out;
        std::vector<int32_t> raw(256);
        std::vector<double> scaled(raw.size());
        bool first = true;
        for (const WaitDeadline deadline; out.size() < count && !deadline.Passed();) {
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            if (r != 0) {
                // The first call after a command may report the frames its clear dropped.
                const std::string text = ErrorText(m_Handle);
                EXPECT_TRUE(first && r == -26 && text.find("Unread data cleared before command") != std::string::npos)
                    << text;
            }
            first = false;
            out.insert(out.end(), scaled.begin(), scaled.begin() + read);
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

private:
    int32_t m_Handle;
    PRXSensorSim m_Sim;
};

TEST(PRXOverTheApi, PRX4168DetectsScalesAndFollowsItsRate)
{
    PRXInstance s(24, "PRX4168");
    ASSERT_GT(s.Handle(), 0);
    ASSERT_EQ(s.Open(115200, 1), 0) << ErrorText(s.Handle());
    ASSERT_FALSE(s.Sent().empty());
    EXPECT_EQ(s.Sent()[0], "2B 2B 2B 0D 50 52 58 31 20 49 00 02");
    double range = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(s.Handle(), "Get_Info", "SA_Range", &range), 0) << ErrorText(s.Handle());
    EXPECT_DOUBLE_EQ(range, 10.0);

    const std::vector<double> values = s.Scaled(20);
    ASSERT_GE(values.size(), 20u);
    for (double v : values) {
        ASSERT_DOUBLE_EQ(v, 5.0) << "raw 2048 in a 10 mm range";
    }

    const size_t before = s.Sent().size();
    EXPECT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 5), kWrongParameter);
    EXPECT_EQ(s.Sent().size(), before) << "nothing is sent";

    SetParameterDouble(s.Handle(), "CP_SleepBeforeSensorAnswer", 20.0);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 4), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sim().PortRate(), 9600);
    char name[64] = {};
    uint32_t length = sizeof name;
    ASSERT_EQ(ExecSCmdGetString(s.Handle(), "Get_Info", "SA_Sensor", name, &length), 0) << ErrorText(s.Handle());
    EXPECT_STREQ(name, "PRX 4168");
}

TEST(PRXOverTheApi, PRX4964SendsShortFramesAndScalesByItsOption)
{
    PRXInstance s(1, "PRX4964");
    ASSERT_EQ(s.Open(38400, 1), 0) << ErrorText(s.Handle());
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Median", "SP_Median_OnOff", 1), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sent().back(), "2B 2B 2B 0D 51 58 10 01 01");
    const std::vector<double> values = s.Scaled(10);
    ASSERT_GE(values.size(), 10u);
    for (double v : values) {
        ASSERT_NEAR(v, 4.9988, 1e-4) << "raw 2047, option 0, 10 mm";
    }
}

TEST(PRXOverTheApi, PRX4968InCompatibilityModeIsSwitchedAndFoundAgain)
{
    NIVORA_SKIP_TIMING_UNDER_SANITIZER();
    PRXInstance s(23, "PRX4968");
    // Detection waits for answers the compatibility mode does not give: with
    // the margin for the answers that do come (a simulator held up on a
    // loaded machine) that costs one wait of the margin.
    ASSERT_EQ(s.Open(38400, 3), 0) << ErrorText(s.Handle());
    const std::vector<std::string> sent = s.Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], Hex("---R"));
    bool switched = false;
    for (const std::string& c : sent) {
        switched = switched || c == "2B 2B 2B 0D 51 58 11 00";
    }
    EXPECT_TRUE(switched);
    EXPECT_EQ(s.Sim().PortRate(), 57600);
    int32_t mode = -1;
    ASSERT_EQ(ExecSCmdGetInt(s.Handle(), "Get_CIMode", "SA_CIMode", &mode), 0) << ErrorText(s.Handle());
    EXPECT_EQ(mode, 1);
}

TEST(PRXOverTheApi, PRX4566MovesThePortForItsDefaultsAndItsVideoMode)
{
    NIVORA_SKIP_TIMING_UNDER_SANITIZER();
    PRXInstance s(2, "PRX4566");
    ASSERT_EQ(s.Open(115200, 1), 0) << ErrorText(s.Handle());
    SetParameterDouble(s.Handle(), "CP_SleepBeforeSensorAnswer", 10.0);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 1), 0) << ErrorText(s.Handle());
    ASSERT_EQ(s.Sim().PortRate(), 57600);
    // The sensor restarts at 115200 Bd and answers then (400 ms later in its
    // model); the driver moves its port at once and clears its buffers some
    // 65 ms after the line. A loaded machine can hold the driver up longer
    // than such a restart, and the clear then takes the answer: a restart of
    // 2 s leaves that margin, and the answer is waited for long enough.
    s.Sim().SetRestartAnswerMs(2000);
    SetParameterDouble(s.Handle(), "CP_SensorAnswerTimeout", 5000.0);
    SetParameterDouble(s.Handle(), "CP_SleepBeforeSensorAnswer", 10.0);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Set_Default"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sim().PortRate(), 115200);

    SetParameterDouble(s.Handle(), "CP_SleepBeforeSensorAnswer", 10.0);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 1), 0) << ErrorText(s.Handle());
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_VideoMode", "SP_VideoMode", 1), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sim().PortRate(), 115200);
    SetParameterDouble(s.Handle(), "CP_SleepBeforeSensorAnswer", 100.0);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_VideoMode", "SP_VideoMode", 0), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sim().PortRate(), 57600) << "the saved rate comes back";
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_Info"), 0) << ErrorText(s.Handle());
}

}  // namespace
