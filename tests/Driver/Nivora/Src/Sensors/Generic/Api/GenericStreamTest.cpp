// libNivora.so from outside, against a simulated generic sensor on a
// pseudo-terminal: create, open, stream, command, lose the device, reopen.
// Only the public header is used; the simulator stands for the device.
#include "Nivora.h"

#include "GenericSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using NivoraSim::GenericSensorSim;

constexpr int32_t kGeneric = 49;
constexpr int32_t kValuesPerFrame = 4;
constexpr int32_t kTimeout = -8;
constexpr int32_t kClosed = -7;

std::string ErrorText(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Seconds of the streaming run; the soak entry of the suite sets it longer.
double StreamSeconds()
{
    const char* text = std::getenv("NIVORA_STREAM_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3.0;
}

// One generic-sensor instance, released at the end.
class GenericInstance {
public:
    GenericInstance() : m_Handle(CreateSensorInstance(kGeneric)) {}
    ~GenericInstance()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
    }
    GenericInstance(const GenericInstance&) = delete;
    GenericInstance& operator=(const GenericInstance&) = delete;

    int32_t Handle() const { return m_Handle; }

    // Opens on the port with frames of kValuesPerFrame values and, so that
    // time stamps can advance between transfers, the frame rate.
    int32_t Open(const std::string& port, double frameRate)
    {
        SetParameterInt(m_Handle, "IP_ValuesPerFrame", kValuesPerFrame);
        SetParameterInt(m_Handle, "IP_Baudrate", 115200);
        const int32_t opened = OpenSensorRS232(m_Handle, port.c_str());
        if (opened != 0) {
            return opened;
        }
        SetParameterDouble(m_Handle, "IP_Samplerate", frameRate);
        return ExecSCmd(m_Handle, "Use_Defaults");
    }

private:
    int32_t m_Handle;
};

// Checks a run of whole frames against the simulator's value function;
// frame numbers (value 0) must follow each other without a gap.
struct FrameChecker {
    bool started = false;
    uint32_t first = 0;
    uint32_t next = 0;
    int64_t frames = 0;
    int64_t gaps = 0;
    int64_t wrong = 0;

    void Check(const int32_t* raw, int32_t count)
    {
        for (int32_t at = 0; at + kValuesPerFrame <= count; at += kValuesPerFrame) {
            const uint32_t frame = uint32_t(raw[at]);
            if (started && frame != next) {
                ++gaps;
            }
            if (!started) {
                first = frame;
            }
            started = true;
            next = (frame + 1) & GenericSensorSim::kValueMask;
            for (int32_t i = 0; i < kValuesPerFrame; ++i) {
                // Frame numbers beyond 2^18 repeat their values, so frame
                // (mod 2^18) gives the same values.
                if (uint32_t(raw[at + i]) != GenericSensorSim::ValueAt(frame, i)) {
                    ++wrong;
                }
            }
            ++frames;
        }
    }
};

// Drains the instance for ms and then on until checker holds minFrames
// frames (at most the wait limit longer: a loaded machine holds up the
// device thread, the driver's reader or this one); false on the first
// error (code in *error). With silences, the driver's report of a silent
// second is counted there instead: a device thread or reader held up that
// long by a loaded machine is no fault of the stream.
bool Drain(int32_t handle, double ms, FrameChecker& checker, std::vector<double>* stamps, int32_t* error,
           int64_t minFrames = 0, int* silences = nullptr)
{
    std::vector<int32_t> raw(4000);
    std::vector<double> scaled(raw.size());
    const Clock::time_point start = Clock::now();
    const double limit = ms + double(kWaitLimitMs);
    while (MsSince(start) < ms || (checker.frames < minFrames && MsSince(start) < limit)) {
        int32_t avail = 0;
        int32_t code = DataAvail(handle, &avail);
        // A lost link is told with the count of the values still waiting,
        // which the transfers hand over before they report the loss.
        if ((code == 0 || code == kClosed) && avail > 0) {
            int32_t read = 0;
            double stamp = 0.0;
            code = TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            if (code == 0 && read > 0) {
                EXPECT_EQ(0, read % kValuesPerFrame) << "only whole frames are transferred";
                for (int32_t i = 0; i < read; ++i) {
                    EXPECT_EQ(double(raw[size_t(i)]), scaled[size_t(i)]) << "generic values are not scaled";
                }
                checker.Check(raw.data(), read);
                if (stamps) {
                    stamps->push_back(stamp);
                }
            }
        }
        if (code == kTimeout && silences) {
            ++*silences;
        } else if (code != 0) {
            *error = code;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Drains, after the device stopped, until every frame it wrote is in
// (bounded); false when that did not happen or a data call failed.
bool DrainToTheLastFrame(int32_t handle, const GenericSensorSim& device, FrameChecker& checker,
                         std::vector<double>* stamps, int32_t* error, int* silences)
{
    for (const WaitDeadline deadline; !deadline.Passed();) {
        if (checker.frames == int64_t(device.FramesSent())) {
            return true;
        }
        if (!Drain(handle, 20.0, checker, stamps, error, 0, silences)) {
            return false;
        }
    }
    return false;
}

TEST(GenericOverTheApi, StreamedFramesArriveWholeInOrderWithRisingTimestamps)
{
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(1000.0);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    ASSERT_GT(sensor.Handle(), 0);
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(sensor.Handle());

    device.StartStreaming();
    FrameChecker checker;
    std::vector<double> stamps;
    int32_t error = 0;
    int silences = 0;
    const double seconds = StreamSeconds();
    bool clean = Drain(sensor.Handle(), seconds * 1000.0, checker, &stamps, &error, 0, &silences);
    EXPECT_TRUE(clean) << error << ": " << ErrorText(sensor.Handle());
    device.StopStreaming();
    // A device or reader that lagged behind at the end still brings its frames.
    clean = clean && DrainToTheLastFrame(sensor.Handle(), device, checker, &stamps, &error, &silences);
    EXPECT_TRUE(clean) << error << ": " << ErrorText(sensor.Handle());
    if (silences > 0) {
        std::printf("silent seconds reported: %d\n", silences);
    }

    // Every frame the device sent, from its first on, none lost, none
    // wrong, however fast the machine let it send them.
    EXPECT_GT(checker.frames, 0);
    EXPECT_EQ(0u, checker.first);
    EXPECT_EQ(int64_t(device.FramesSent()), checker.frames);
    EXPECT_EQ(0, checker.gaps);
    EXPECT_EQ(0, checker.wrong);
    ASSERT_GE(stamps.size(), 2u);
    for (size_t i = 1; i < stamps.size(); ++i) {
        ASSERT_GT(stamps[i], stamps[i - 1]) << "transfer " << i;
    }
    // Milliseconds since 1970, near the wall clock.
    const double now = double(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    EXPECT_NEAR(now, stamps.back(), 5000.0);
    EXPECT_EQ(0, CloseSensor(sensor.Handle()));
}

TEST(GenericOverTheApi, ACallerThatPausesOnlyWhenNothingCameLosesNoFrame)
{
    // 4000 frames of 12 bytes a second: the 1 MiB ring holds about 20 s of
    // them, and a minute stays below the frame numbers' wrap (2^18).
    constexpr double kRate = 4000.0;
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(kRate);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    const int32_t h = sensor.Handle();
    ASSERT_EQ(0, sensor.Open(device.PortPath(), kRate)) << ErrorText(h);
    device.StartStreaming();

    FrameChecker checker;
    std::vector<int32_t> raw(4000);
    std::vector<double> scaled(raw.size());
    const double seconds = StreamSeconds();
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    double longestGap = 0.0;
    int32_t code = 0;
    int silences = 0;
    while (code == 0 && MsSince(start) < seconds * 1000.0) {
        longestGap = std::max(longestGap, MsSince(last));
        last = Clock::now();
        int32_t avail = 0;
        code = DataAvail(h, &avail);
        if (code == kTimeout) {
            // A device thread held up for a second by a loaded machine.
            ++silences;
            code = 0;
            continue;
        }
        if (code != 0) {
            break;
        }
        if (avail == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        int32_t read = 0;
        double stamp = 0.0;
        code = TransferDataTS(h, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        checker.Check(raw.data(), read);
    }
    device.StopStreaming();
    EXPECT_EQ(0, code) << ErrorText(h) << " (longest gap between calls " << longestGap << " ms)";
    // A device or reader that lagged behind at the end still brings its frames.
    EXPECT_TRUE(code != 0 || DrainToTheLastFrame(h, device, checker, nullptr, &code, &silences))
        << code << ": " << ErrorText(h);
    if (silences > 0) {
        std::printf("silent seconds reported: %d\n", silences);
    }
    EXPECT_GT(checker.frames, 0);
    EXPECT_EQ(0u, checker.first);
    EXPECT_EQ(int64_t(device.FramesSent()), checker.frames);
    EXPECT_EQ(0, checker.gaps);
    EXPECT_EQ(0, checker.wrong);
    EXPECT_EQ(0, CloseSensor(h));
}

TEST(GenericOverTheApi, GenericCommandsEndOnTheEndCharactersOrAfterTheTimeout)
{
    GenericSensorSim device;
    device.SetAnswer("PONG\r\n");
    device.SetAnswerDelay(50);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(sensor.Handle());
    const int32_t h = sensor.Handle();

    // End characters: back as soon as the answer is in, long before the budget.
    SetParameterInt(h, "CP_SensorAnswerMode", 1);
    SetParameterString(h, "CP_SensorAnswerEndChar", "\r\n");
    SetParameterDouble(h, "CP_SensorAnswerTimeout", 20000.0);
    Clock::time_point start = Clock::now();
    ASSERT_EQ(0, SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n")) << ErrorText(h);
    EXPECT_LT(MsSince(start), 10000.0);
    char answer[64] = {};
    uint32_t length = sizeof answer;
    ASSERT_EQ(0, GetParameterBinary(h, "SA_CompleteAnswer", answer, &length));
    EXPECT_EQ("PONG\r\n", std::string(answer, length));

    // Time-out mode: the whole time-out, with every byte that came by then
    // (a time-out far beyond the device's 50 ms, which a loaded machine
    // stretches).
    SetParameterInt(h, "CP_SensorAnswerMode", 0);
    SetParameterDouble(h, "CP_SensorAnswerTimeout", 2000.0);
    start = Clock::now();
    ASSERT_EQ(0, SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n")) << ErrorText(h);
    EXPECT_GE(MsSince(start), 1990.0);
    length = sizeof answer;
    ASSERT_EQ(0, GetParameterBinary(h, "SA_CompleteAnswer", answer, &length));
    EXPECT_EQ("PONG\r\n", std::string(answer, length));
    EXPECT_EQ(0, CloseSensor(h));
}

TEST(GenericOverTheApi, AStreamThatStopsTimesOutOncePerSilentSecond)
{
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(100.0);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 100.0)) << ErrorText(sensor.Handle());
    const int32_t h = sensor.Handle();

    device.StartStreaming();
    FrameChecker checker;
    int32_t error = 0;
    ASSERT_TRUE(Drain(h, 500.0, checker, nullptr, &error, 11)) << ErrorText(h);
    ASSERT_GT(checker.frames, 10);
    device.StopStreaming();
    const Clock::time_point stopped = Clock::now();

    // Measured from the device's last write: a device thread that stalled
    // before the stop began the silence earlier.
    std::vector<double> timeouts;
    while (MsSince(stopped) < double(kWaitLimitMs) && timeouts.size() < 2) {
        int32_t avail = 0;
        const int32_t code = DataAvail(h, &avail);
        if (code == kTimeout) {
            timeouts.push_back(MsSince(device.LastWriteTime()));
            EXPECT_NE(std::string::npos, ErrorText(h).find("Not enough data frames received from sensor"));
        } else {
            ASSERT_EQ(0, code) << ErrorText(h);
            if (avail > 0) {
                std::vector<int32_t> raw(static_cast<size_t>(avail));
                int32_t read = 0;
                TransferData(h, raw.data(), nullptr, avail, &read);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(2u, timeouts.size());
    EXPECT_GT(timeouts[0], 900.0);
    EXPECT_GE(timeouts[1] - timeouts[0], 900.0) << "one report per silent period";
    EXPECT_EQ(0, CloseSensor(h));
}

TEST(GenericOverTheApi, ALostDeviceIsReportedAndARestartedOneOpensAgain)
{
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(1000.0);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    const int32_t h = sensor.Handle();
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(h);
    device.StartStreaming();
    FrameChecker checker;
    int32_t error = 0;
    ASSERT_TRUE(Drain(h, 200.0, checker, nullptr, &error)) << ErrorText(h);

    device.Kill();
    // The next data calls find the link gone.
    FrameChecker after;
    EXPECT_FALSE(Drain(h, double(kWaitLimitMs), after, nullptr, &error));
    EXPECT_EQ(kClosed, error);
    // The pty's hang-up is the interface closing, and so is every later
    // data call and command until the caller closes the sensor.
    const std::string closed = "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed "
                               "unexpected! Call CloseSensor before reopening the connection.";
    EXPECT_EQ(closed, ErrorText(h));
    EXPECT_EQ(0, after.gaps);
    EXPECT_EQ(0, after.wrong);
    std::vector<int32_t> raw(64);
    int32_t avail = 0;
    int32_t read = 0;
    double stamp = 0.0;
    const struct {
        const char* call;
        std::function<int32_t()> run;
    } laterCalls[] = {
        {"DataAvail", [&] { return DataAvail(h, &avail); }},
        {"TransferData", [&] { return TransferData(h, raw.data(), nullptr, int32_t(raw.size()), &read); }},
        {"TransferDataTS", [&] { return TransferDataTS(h, raw.data(), nullptr, int32_t(raw.size()), &read, &stamp); }},
        {"Poll", [&] { return Poll(h, raw.data(), nullptr, int32_t(raw.size())); }},
        {"ExecSCmd", [&] { return ExecSCmd(h, "Get_Info"); }},
        {"DataAvail again", [&] { return DataAvail(h, &avail); }},
    };
    for (const auto& later : laterCalls) {
        EXPECT_EQ(kClosed, later.run()) << later.call;
        EXPECT_EQ(closed, ErrorText(h)) << later.call;
    }

    EXPECT_EQ(0, CloseSensor(h)) << ErrorText(h);
    ASSERT_TRUE(device.Start());
    device.StartStreaming();
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(h);
    // It streams through the open: when frames came before the rate was
    // set, the rate's change clears them and one data call says so.
    FrameChecker again;
    bool cleared = false;
    const Clock::time_point reopened = Clock::now();
    while (again.frames <= 50 && MsSince(reopened) < 20000.0) {
        if (Drain(h, 100.0, again, nullptr, &error)) {
            continue;
        }
        ASSERT_FALSE(cleared) << "reported twice: " << ErrorText(h);
        ASSERT_EQ(-26, error) << ErrorText(h);
        ASSERT_NE(std::string::npos, ErrorText(h).find("Datarate has changed from 0.0 to 1000.0")) << ErrorText(h);
        cleared = true;
        // The frames before the clear end where the cleared ones began.
        again = FrameChecker();
    }
    EXPECT_GT(again.frames, 50);
    EXPECT_EQ(0, again.gaps);
    EXPECT_EQ(0, again.wrong);
    EXPECT_EQ(0, CloseSensor(h));
}

const char* const kClosedText = "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was "
                                "closed unexpected! Call CloseSensor before reopening the connection.";

// Waits until the instance knows of the loss, without taking a frame:
// polling takes none.
bool WaitForTheLoss(int32_t handle)
{
    std::vector<int32_t> newest(kValuesPerFrame);
    return WaitUntil([&] { return Poll(handle, newest.data(), nullptr, kValuesPerFrame) == kClosed; });
}

TEST(GenericOverTheApi, AKilledDeviceLeavesEveryBufferedFrameBeforeTheLoss)
{
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(1000.0);
    ASSERT_TRUE(device.Start());
    const int32_t h = CreateSensorInstance(kGeneric);
    ASSERT_GT(h, 0);
    SetParameterInt(h, "IP_ValuesPerFrame", kValuesPerFrame);
    SetParameterInt(h, "IP_Baudrate", 115200);
    ASSERT_EQ(0, OpenSensorRS232(h, device.PortPath().c_str())) << ErrorText(h);
    device.StartStreaming();
    // Frames pile up while nobody takes them.
    int32_t buffered = 0;
    ASSERT_TRUE(WaitUntil([&] { return DataAvail(h, &buffered) == 0 && buffered >= 200 * kValuesPerFrame; }))
        << buffered << " " << ErrorText(h);
    device.Kill();
    ASSERT_TRUE(WaitForTheLoss(h)) << ErrorText(h);

    // Every frame from the first on, then the loss on every call.
    FrameChecker checker;
    int32_t error = 0;
    EXPECT_FALSE(Drain(h, double(kWaitLimitMs), checker, nullptr, &error));
    EXPECT_EQ(kClosed, error);
    EXPECT_EQ(kClosedText, ErrorText(h));
    EXPECT_EQ(0u, checker.first);
    EXPECT_GE(checker.frames, buffered / kValuesPerFrame);
    EXPECT_EQ(0, checker.gaps);
    EXPECT_EQ(0, checker.wrong);
    int32_t avail = 0;
    EXPECT_EQ(kClosed, DataAvail(h, &avail));
    EXPECT_EQ(0, avail);

    // Closed, the loss is over: the release reports nothing of it.
    EXPECT_EQ(0, CloseSensor(h)) << ErrorText(h);
    EXPECT_EQ(0, ReleaseSensorInstance(h));
}

// A caller that takes whole blocks of 400 values, woken by the data event's
// descriptor: the device dies between two blocks, with fewer than a block
// waiting. The loss wakes the caller at once, DataAvail tells it with the
// count, and every value the device sent is taken.
TEST(GenericOverTheApi, ABlockWiseWaiterLearnsOfAKillAndTakesTheValuesWaiting)
{
    constexpr int32_t kBlock = 400;
    GenericSensorSim device;
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(1000.0);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    const int32_t h = sensor.Handle();
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(h);
    SetParameterInt(h, "IP_EventOnAvailableValues", kBlock);
    ASSERT_EQ(0, ExecSCmd(h, "DataAvail_Event")) << ErrorText(h);
    uintptr_t descriptor = 0;
    ASSERT_EQ(0, GetParameterDWORD_PTR(h, "IA_DataAvailEvent", &descriptor));
    ASSERT_GT(descriptor, 0u);
    const int fd = int(descriptor);
    device.StartStreaming();

    FrameChecker checker;
    std::vector<int32_t> raw(kBlock);
    int blocks = 0;
    bool killed = false;
    int64_t heldAtKill = 0;
    Clock::time_point killedAt;
    double toldAfterMs = -1.0;
    int32_t code = 0;
    for (const WaitDeadline deadline; !deadline.Passed();) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, kWaitLimitMs) != 1) {
            break;
        }
        int32_t avail = 0;
        code = DataAvail(h, &avail);
        if (code == kClosed && toldAfterMs < 0.0) {
            toldAfterMs = MsSince(killedAt);
        }
        if (code != 0 && code != kClosed) {
            break;
        }
        if (code == 0 && avail < kBlock) {
            continue;  // woken early: waits on
        }
        // A whole block, or what is left after the loss.
        int32_t read = 0;
        const int32_t t = TransferData(h, raw.data(), nullptr, std::min(avail, kBlock), &read);
        checker.Check(raw.data(), read);
        if (code == kClosed && (t == kClosed || read == 0)) {
            break;
        }
        // Between two blocks, once some values of the next are in (a
        // reader held up may bring more than a block: that one is taken).
        if (code == 0 && ++blocks >= 3 && !killed &&
            WaitUntil([&] { return DataAvail(h, &avail) == 0 && avail > 0; }) && avail < kBlock) {
            killedAt = Clock::now();
            device.Kill();
            killed = true;
            // Frames taken and frames the driver held at the kill.
            heldAtKill = checker.frames + avail / kValuesPerFrame;
        }
    }
    ASSERT_TRUE(killed);
    EXPECT_EQ(kClosed, code) << ErrorText(h);
    EXPECT_GE(toldAfterMs, 0.0);
    // Not the deadline of a waiter that was never woken.
    EXPECT_LT(toldAfterMs, double(kWaitLimitMs));
    EXPECT_EQ(0u, checker.first);
    EXPECT_GE(checker.frames, heldAtKill);
    EXPECT_EQ(0, checker.gaps);
    EXPECT_EQ(0, checker.wrong);
    int32_t avail = -1;
    EXPECT_EQ(kClosed, DataAvail(h, &avail));
    EXPECT_EQ(0, avail);
    EXPECT_EQ(0, CloseSensor(h)) << ErrorText(h);
}

TEST(GenericOverTheApi, ACommandWaitingForItsAnswerEndsWhenTheDeviceGoes)
{
    GenericSensorSim device;
    device.SetAnswering(false);
    ASSERT_TRUE(device.Start());
    GenericInstance sensor;
    const int32_t h = sensor.Handle();
    ASSERT_EQ(0, sensor.Open(device.PortPath(), 1000.0)) << ErrorText(h);
    SetParameterInt(h, "CP_SensorAnswerMode", 1);
    SetParameterString(h, "CP_SensorAnswerEndChar", "\r\n");
    SetParameterDouble(h, "CP_SensorAnswerTimeout", 60000.0);
    int32_t result = 0;
    std::thread command([&] { result = SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n"); });
    // The line is out, its answer awaited.
    const bool sent = WaitUntil([&] { return !device.Commands().empty(); });
    device.Kill();
    const Clock::time_point killed = Clock::now();
    command.join();
    ASSERT_TRUE(sent);
    EXPECT_EQ(kClosed, result);
    // Not the answer time of a minute.
    EXPECT_LT(MsSince(killed), 30000.0);
    EXPECT_EQ(kClosedText, ErrorText(h));
    // And one that comes after.
    EXPECT_EQ(kClosed, SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n"));
}

TEST(GenericOverTheApi, TheFinderOnlyClassNeverOpens)
{
    const int32_t h = CreateSensorInstance(31);
    ASSERT_GT(h, 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(-2, OpenSensorTCPIP(h, "127.0.0.1"));
        EXPECT_NE(std::string::npos,
                  ErrorText(h).find("SENSOR_SUW85xx cannot be opened, only SensorFinder functionality is supported."));
    }
    EXPECT_EQ(0, ReleaseSensorInstance(h));
}

}  // namespace
