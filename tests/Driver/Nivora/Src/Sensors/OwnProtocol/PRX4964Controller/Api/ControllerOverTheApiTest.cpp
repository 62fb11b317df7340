// The PRX4964 USB controller through the C API, the driver and the
// simulated controller in one process.
#include "UsbControllerSim.h"

#include "Nivora.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// These tests drive the whole path of a command: the C API takes it, the driver frames it, and a
// simulated USB controller in the same process answers. The fixture opens one sensor per test and
// the helpers read back errors, parameters and streamed values through the same API. Commands are
// checked from both sides, by the frames the simulator recorded and by the values the driver
// stored from its answers. The stream tests count polls in the simulator and compare them with the
// values drained from the driver, so a lost or invented value shows up as a difference.
std::string UcError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The return code is not looked at. If the call leaves v untouched, the caller sees -12345.0,
// which matches no value expected in these tests.
double UcDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

std::string UcText(int32_t handle, const char* name)
{
    char text[256] = {};
    uint32_t len = sizeof text;
    if (GetParameterString(handle, name, text, &len) != 0) {
        return "<none>";
    }
    return text;
}

int32_t UcInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

// Builds the text byte by byte, because the frames contain zeros and a plain string literal would
// end at the first one.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) {
        s += char(b);
    }
    return s;
}

void SleepMsUc(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The simulator must run and its ids must be registered before OpenSensor, since the driver looks
// for the device by these ids. When a step of SetUp fails, the test body is skipped but TearDown
// still runs, hence the check of m_Handle there.
class ControllerOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Sim.LoadModel("PRX4964")) << m_Sim.Error();
        ASSERT_TRUE(m_Sim.Start()) << m_Sim.Error();
        ControllerPRX4964::SetUsbDeviceId(m_Sim.VendorId(), m_Sim.ProductId());
        m_Handle = CreateSensorInstance(14);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterString(m_Handle, "IP_Interface", "USBIO"), 0);
        ASSERT_EQ(OpenSensor(m_Handle), 0) << UcError(m_Handle);
    }

    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        // The ids are set on the class and not on the instance, so they would outlive this test
        // and reach the next one in the same process.
        ControllerPRX4964::ClearUsbDeviceId();
    }

    // Every value that arrives within ms, read in small pieces.
    std::vector<double> Collect(int ms, int32_t* nonZeroResults = nullptr)
    {
        std::vector<double> values;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // At 1000 values per second a pause of 10 ms leaves about 10 values per pass, far
            // below the 512 that one transfer can take.
            SleepMsUc(10);
            Drain(values, nonZeroResults);
        }
        return values;
    }

    // Empties the driver's buffer by reading blocks until one comes back short. With 1100 values
    // waiting, the blocks hold 512, 512 and 76; with exactly 512, a second, empty read ends the
    // loop. New values are appended, so the caller keeps what it already had.
    void Drain(std::vector<double>& values, int32_t* nonZeroResults = nullptr)
    {
        for (;;) {
            int32_t raw[512];
            double scaled[512];
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t r = TransferDataTS(m_Handle, raw, scaled, 512, &read, &stamp);
            // A nonzero result does not end the loop. It is only counted, and any values delivered
            // with it are still kept.
            if (r != 0 && nonZeroResults) {
                ++*nonZeroResults;
            }
            values.insert(values.end(), scaled, scaled + (read > 0 ? read : 0));
            if (read < 512) {
                return;
            }
        }
    }

    // This is the frame of the last command only while no polling runs, because polls are recorded
    // as commands too.
    std::string LastFrame() const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return all.empty() ? std::string() : all.back();
    }

    NivoraSim::UsbControllerSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(ControllerOverTheApi, FramesAnswersAndCachedSettings)
{
    // The range was asked for at open.
    EXPECT_GE(m_Sim.CountOf("GSMR"), 1u);

    struct Case {
        const char* command;
        const char* parameter;
        int32_t value;
        std::string frame;
    };
    const Case cases[] = {
        {"Set_Zero", nullptr, 0, Bytes({0x00, 0x53, 0x53, 0x5A, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"Set_Unit", "SP_Unit", 1, Bytes({0x00, 0x53, 0x53, 0x55, 0x54, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {"Set_Direction", "SP_Direction", 1, Bytes({0x00, 0x53, 0x53, 0x44, 0x49, 0x00, 0x01, 0x00, 0x00, 0x00})},
        {"Get_SensorRange", nullptr, 0, Bytes({0x00, 0x47, 0x53, 0x4D, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00})},
    };
    // The order matters for the checks after the loop: Set_Unit leaves the unit at 1, which the
    // range in inch and the SA_Unit check rely on. A parameter value appears at index 6 of the
    // frame, and commands without a parameter have zero there.
    for (const Case& c : cases) {
        if (c.parameter) {
            ASSERT_EQ(SetParameterInt(m_Handle, c.parameter, c.value), 0);
        }
        EXPECT_EQ(ExecSCmd(m_Handle, c.command), 0) << c.command << ": " << UcError(m_Handle);
        EXPECT_EQ(LastFrame(), c.frame) << c.command;
    }
    EXPECT_DOUBLE_EQ(UcDouble(m_Handle, "SA_Range"), 50.0);

    // Set_Unit 1 made the output inch: the range is described in inch.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << UcError(m_Handle);
    // The 50.0 read as SA_Range is divided by 25.4, which gives about 1.9685. The tolerance allows
    // for rounding in that conversion.
    EXPECT_NEAR(UcDouble(m_Handle, "IA_Scaled_RangeMax1"), 50.0 / 25.4, 1e-9);
    EXPECT_DOUBLE_EQ(UcDouble(m_Handle, "IA_Scaled_RangeMin1"), 0.0);

    // The status bits of Get_Settings.
    m_Sim.SetAnswer("GSTA", {0x1A});
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Settings"), 0) << UcError(m_Handle);
    EXPECT_EQ(UcInt(m_Handle, "SA_OutOfRange"), 0);
    EXPECT_EQ(UcInt(m_Handle, "SA_OutputType"), 1);
    EXPECT_EQ(UcInt(m_Handle, "SA_ZeroSet"), 0);
    EXPECT_EQ(UcInt(m_Handle, "SA_Direction"), 1);
    EXPECT_EQ(UcInt(m_Handle, "SA_Unit"), 1);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << UcError(m_Handle);
    EXPECT_EQ(UcText(m_Handle, "SA_Revision"), "4");
}

TEST_F(ControllerOverTheApi, ErrorAnswersAndForeignEchoesFail)
{
    // A foreign echo is not this command's answer: the cycle reads on and
    // times out; nothing of the foreign answer is taken.
    m_Sim.SetEcho("GSVE", "GXXX");
    m_Sim.SetAnswer("GSVE", {0x63});
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Version"), -8) << UcError(m_Handle);
    UcError(m_Handle);
    EXPECT_EQ(UcText(m_Handle, "SA_Softwareversion"), "<none>");
    // 0x0C is the 12 that the successful Get_Version at the end of this sequence must report.
    m_Sim.SetAnswer("GSVE", {0x0C});

    m_Sim.SetEcho("GSVE", "");
    m_Sim.SetError("GSVE", true);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Version"), -15);
    EXPECT_NE(UcError(m_Handle).find("Error (_CER) returned"), std::string::npos);
    m_Sim.SetError("GSVE", false);
    // The same command works again right after the error answer, so a refused command must leave
    // nothing behind that disturbs the next one.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Version"), 0) << UcError(m_Handle);
    EXPECT_EQ(UcText(m_Handle, "SA_Softwareversion"), "12");

    // The reset expects no answer at all.
    const size_t before = m_Sim.Commands().size();
    // With the simulator silent, a driver that waited for an answer would run into its timeout and
    // return an error instead of 0.
    m_Sim.SetSilent("SRES", true);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_ControllerReset"), 0) << UcError(m_Handle);
    EXPECT_EQ(m_Sim.CountOf("SRES"), 1u);
    EXPECT_GT(m_Sim.Commands().size(), before);
}

TEST_F(ControllerOverTheApi, PollsAtOneKilohertzWithoutLosingAValue)
{
    // Nothing is polled before the stream is switched on.
    SleepMsUc(100);
    EXPECT_EQ(m_Sim.CountOf("GVAA"), 0u);

    ASSERT_EQ(ExecSCmd(m_Handle, "Dat_Out_On"), 0) << UcError(m_Handle);
    // The count is taken after the switch-on, so the rate covers only polls made from here on.
    const size_t start = m_Sim.CountOf("GVAA");
    const auto begin = std::chrono::steady_clock::now();
    std::vector<double> values = Collect(5000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(ExecSCmd(m_Handle, "Dat_Out_Off"), 0) << UcError(m_Handle);
    // Gives the last answers time to reach the buffer. Without the pause and the second drain, the
    // comparison with the sent values could miss the tail.
    SleepMsUc(50);
    Drain(values);
    const double polls = double(m_Sim.CountOf("GVAA") - start) / seconds;
    // Over five seconds the tolerance of 50 per second means about 4750 to 5250 polls. The polls
    // made during the switch-off are counted but not timed, and they disappear in this margin.
    EXPECT_NEAR(polls, 1000.0, 50.0);

    // Every value the controller sent came out, in order.
    const std::vector<float> sent = m_Sim.SentValues("GVAA");
    ASSERT_EQ(values.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        // Exact comparison is right here, because every float converts to double without rounding.
        // Comparing by index also catches swapped or repeated values.
        ASSERT_EQ(values[i], double(sent[i])) << i;
    }

    // Stopped: the thread waits and sends nothing.
    const size_t stopped = m_Sim.CountOf("GVAA");
    SleepMsUc(100);
    EXPECT_EQ(m_Sim.CountOf("GVAA"), stopped);
}

TEST_F(ControllerOverTheApi, RefusedPollAnswersAddNoValue)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Dat_Out_On"), 0) << UcError(m_Handle);
    Collect(100);
    m_Sim.SetError("GVAA", true);
    // Lets polls already under way finish. The drain that follows removes the good values from
    // before the error, so whatever Collect finds later must come from refused answers.
    SleepMsUc(20);
    std::vector<double> values;
    Drain(values);
    const size_t polls = m_Sim.CountOf("GVAA");
    int32_t warnings = 0;
    values = Collect(300, &warnings);
    // 300 ms at the nominal rate are about 300 polls. Requiring more than 100 shows that polling
    // goes on although every answer is refused.
    EXPECT_GT(m_Sim.CountOf("GVAA"), polls + 100);
    EXPECT_TRUE(values.empty()) << values.size();

    // A foreign echo is refused the same way.
    m_Sim.SetError("GVAA", false);
    m_Sim.SetEcho("GVAA", "GVAM");
    SleepMsUc(20);
    Drain(values);
    // The warnings counter is carried over from the first phase, so the limit of 2 below covers
    // the error answers and the foreign echoes together.
    values = Collect(200, &warnings);
    EXPECT_TRUE(values.empty()) << values.size();
    // Hundreds of refused answers, reported as one warning each time they start.
    EXPECT_LE(warnings, 2);

    m_Sim.SetEcho("GVAA", "");
    values = Collect(200);
    EXPECT_GT(values.size(), 100u);
}

// Runs commands and reads on a second thread while the driver polls, and fails if they block each
// other.
TEST_F(ControllerOverTheApi, OutputChannelChangesBesideThePollsNeverHang)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Dat_Out_On"), 0) << UcError(m_Handle);
    std::atomic<bool> stop{false};
    auto loop = std::async(std::launch::async, [&] {
        // Failures are counted and returned, since the ASSERT macros need a function returning
        // void. The test thread then checks the sum.
        int32_t failures = 0;
        int32_t i = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && !stop.load()) {
            // The output type alternates: even rounds select 0, odd rounds select 1 and switch the
            // stream on again.
            SetParameterInt(m_Handle, "SP_OutputType", (i & 1));
            if (ExecSCmd(m_Handle, "Set_OutputChannel") != 0) {
                ++failures;
            }
            if ((i & 1) && ExecSCmd(m_Handle, "Dat_Out_On") != 0) {
                ++failures;
            }
            std::vector<double> values;
            Drain(values);
            ++i;
        }
        return failures;
    });
    // The loop ends by itself after about 10 seconds, so 40 seconds leave room for a slow machine
    // and are exceeded only when a call is stuck.
    ASSERT_EQ(loop.wait_for(std::chrono::seconds(40)), std::future_status::ready) << "the command loop hangs";
    EXPECT_EQ(loop.get(), 0);
    // Shows that the loop really made progress and did not spend its time in a few slow commands.
    EXPECT_GT(m_Sim.CountOf("SOCH"), 100u);
    // Values still come after the race. Within it, whether a poll lands
    // between a Dat_Out_On and the next command's clear is the machine's
    // pace, so that is no condition.
    SetParameterInt(m_Handle, "SP_OutputType", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_OutputChannel"), 0) << UcError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Dat_Out_On"), 0) << UcError(m_Handle);
    std::vector<double> after;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (after.empty() && std::chrono::steady_clock::now() < deadline) {
        Drain(after);
        SleepMsUc(10);
    }
    EXPECT_FALSE(after.empty());
}

// No call opens the sensor again after the replug, so the commands can succeed only if the reset
// itself restores the connection.
TEST_F(ControllerOverTheApi, ResetReopensTheDeviceAfterItCameBack)
{
    m_Sim.Unplug();
    EXPECT_NE(ExecSCmd(m_Handle, "Get_Version"), 0);
    UcError(m_Handle);
    m_Sim.Replug();
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_ControllerReset"), 0) << UcError(m_Handle);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Version"), 0) << UcError(m_Handle);
    // The reset switches the stream on.
    const std::vector<double> values = Collect(300);
    EXPECT_GT(values.size(), 100u);
}

// Stands outside the fixture because SetUp would register the ids. The simulator runs, so the open
// fails for lack of ids and not for lack of a device.
TEST(ControllerWithoutUsbIds, IsNotPresent)
{
    NivoraSim::UsbControllerSim sim;
    ASSERT_TRUE(sim.LoadModel("PRX4964")) << sim.Error();
    ASSERT_TRUE(sim.Start()) << sim.Error();
    ControllerPRX4964::ClearUsbDeviceId();
    // The ids have two sources, the class setting and this environment variable. Both must be
    // empty, or a variable set on the test machine would let the open succeed.
    unsetenv(ControllerPRX4964::kUsbIdVariable);
    const int32_t handle = CreateSensorInstance(14);
    ASSERT_EQ(SetParameterString(handle, "IP_Interface", "USBIO"), 0);
    EXPECT_NE(OpenSensor(handle), 0);
    const std::string error = UcError(handle);
    EXPECT_NE(error.find("not present"), std::string::npos) << error;
    ASSERT_EQ(SetParameterString(handle, "IP_Interface", "USBIO"), 0);
    // The failed open must not have sent anything to the device.
    EXPECT_TRUE(sim.Commands().empty());

    // The ids from the environment.
    const std::string ids = "fff0:4964";
    setenv(ControllerPRX4964::kUsbIdVariable, ids.c_str(), 1);
    // The handle was created before the variable was set, so the driver has to read it when
    // opening.
    EXPECT_EQ(OpenSensor(handle), 0) << UcError(handle);
    unsetenv(ControllerPRX4964::kUsbIdVariable);
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
}

// Needs no simulator: the WinUSB open is refused with -10 whether or not a device is there.
TEST(ControllerOpen, OnlyTheUsbIoKindIsAccepted)
{
    const int32_t handle = CreateSensorInstance(14);
    EXPECT_EQ(OpenSensorWinUSB(handle, 0), -10);
    UcError(handle);
    ReleaseSensorInstance(handle);
}

}  // namespace
