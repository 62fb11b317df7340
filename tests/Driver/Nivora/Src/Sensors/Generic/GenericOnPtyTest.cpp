// The generic sensor on a serial link: a simulated device on a
// pseudo-terminal streams frames and answers command lines.
#include "GenericTestSupport.h"

#include "GenericSensorSim.h"
#include "Support/TestWait.h"

#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::GenericSensorSim;

constexpr int kValues = 4;
// The time-out the tests give a command; every answer must come well before it.
constexpr double kCommandTimeout = 10000.0;

double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Frames taken out of the driver: stride values each (the values of a frame
// and, with time stamps on, the time stamp).
struct Transferred {
    std::vector<int32> raw;
    std::vector<double> scaled;
    // The time stamp TransferData answers for each transfer that had frames.
    std::vector<double> transferStamps;
    size_t Frames(int stride) const { return raw.size() / size_t(stride); }
};

class GenericOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sim.SetValuesPerFrame(kValues);
        m_Sim.SetFrameRate(1000.0);
        ASSERT_TRUE(m_Sim.Start());
        m_Sensor = MakeGeneric(&m_Logs);
    }

    void TearDown() override
    {
        m_Sensor.reset();
        m_Sim.Kill();
    }

    ERR_CODE Open()
    {
        ParamExchange p;
        SetText(p, "IP_Interface", "RS232");
        SetText(p, "IP_Port", m_Sim.PortPath());
        p.SetParameter("IP_ValuesPerFrame", int32_t(kValues), true);
        return m_Sensor->Open(p);
    }

    ParamExchange GenericCommand(const std::string& bytes, int32 mode)
    {
        ParamExchange p = Command("Cmd_Generic");
        SetText(p, "SP_CmdStr", bytes);
        p.SetParameter("CP_SensorAnswerMode", mode, true);
        return p;
    }

    // Takes frames until at least `frames` came or timeoutMs passed; every
    // call must succeed.
    void Collect(Transferred& out, size_t frames, int stride, int timeoutMs = 20000)
    {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int32> raw(size_t(stride) * 64);
        std::vector<double> scaled(raw.size());
        while (out.Frames(stride) < frames && ElapsedMs(start) < timeoutMs) {
            int32 available = 0;
            ASSERT_EQ(m_Sensor->DataAvail(available), 0) << ErrorText(*m_Sensor);
            ASSERT_EQ(available % stride, 0);
            if (available == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            int32 read = 0;
            double stamp = 0.0;
            ASSERT_EQ(m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp), 0)
                << ErrorText(*m_Sensor);
            ASSERT_EQ(read % stride, 0);
            if (read > 0) {
                out.raw.insert(out.raw.end(), raw.begin(), raw.begin() + read);
                out.scaled.insert(out.scaled.end(), scaled.begin(), scaled.begin() + read);
                out.transferStamps.push_back(stamp);
            }
        }
        ASSERT_GE(out.Frames(stride), frames) << "frames that came in " << timeoutMs << " ms";
    }

    // The first data call after a command on the streaming link: nothing,
    // or the frames the clear before the command dropped, with their count.
    // The count of lost bytes (0 when none was reported).
    int32 TakeClearedFramesReport()
    {
        int32 available = 0;
        const ERR_CODE code = m_Sensor->DataAvail(available);
        if (code == 0) {
            return 0;
        }
        const std::string text = ErrorText(*m_Sensor);
        EXPECT_EQ(code, ERR_WARNING) << text;
        // Its own text, naming the command: no ring-buffer overflow.
        const std::string lead =
            "-26 (ERR_WARNING): ZKSensor::CollectErrors, Unread data cleared before command 'Cmd_Generic': ";
        EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
        EXPECT_EQ(text.find("Ringbuffer overflow"), std::string::npos) << text;
        EXPECT_NE(text.find(" bytes, complete: "), std::string::npos) << text;
        return text.rfind(lead, 0) == 0 ? int32(std::atoi(text.c_str() + lead.size())) : 0;
    }

    // Every frame holds the simulator's values, frame after frame from
    // `first` on (-1: from whichever frame came first).
    static void ExpectFrames(const Transferred& t, int stride, int64_t first)
    {
        ASSERT_FALSE(t.raw.empty());
        const uint64_t base = first >= 0 ? uint64_t(first) : uint64_t(t.raw[0]);
        for (size_t f = 0; f < t.Frames(stride); ++f) {
            for (int i = 0; i < kValues; ++i) {
                const size_t at = f * size_t(stride) + size_t(i);
                ASSERT_EQ(uint32_t(t.raw[at]), GenericSensorSim::ValueAt(base + f, i))
                    << "frame " << f << " value " << i;
                ASSERT_EQ(t.scaled[at], double(t.raw[at]));
            }
        }
    }

    GenericSensorSim m_Sim;
    XJLogFileList m_Logs;
    SensorPtr m_Sensor;
};

TEST_F(GenericOnPty, StreamedFramesArriveWholeWithRisingTimeStamps)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    // The device's rate, which the driver cannot ask an unknown device for.
    ParamExchange defaults = Command("Use_Defaults");
    defaults.SetParameter("IP_Samplerate", 1000.0, true);
    ASSERT_EQ(m_Sensor->SensorCommand(defaults), 0) << ErrorText(*m_Sensor);
    // Receive times, frames spaced by the rate.
    ParamExchange stamps = Command("Enable_ReferenceTimestamp");
    stamps.SetParameter("IP_ReferenceTimestamp", int32_t(4), true);
    ASSERT_EQ(m_Sensor->SensorCommand(stamps), 0) << ErrorText(*m_Sensor);
    ASSERT_EQ(IntParam(stamps, "IA_ReferenceTimestamp"), 4);

    const double started = GetSystemTimeMs(true);
    m_Sim.StartStreaming();
    Transferred t;
    const int stride = kValues + 1;
    ASSERT_NO_FATAL_FAILURE(Collect(t, 300, stride));
    // Nothing lost and nothing out of order, from the device's first frame on.
    ASSERT_NO_FATAL_FAILURE(ExpectFrames(t, stride, 0));
    // The simulator counts a frame once its write returned: the driver may
    // have read it before that.
    EXPECT_TRUE(WaitUntil([&] { return m_Sim.FramesSent() >= t.Frames(stride); }))
        << m_Sim.FramesSent() << " sent, " << t.Frames(stride) << " read";

    double previous = 0.0;
    for (size_t f = 0; f < t.Frames(stride); ++f) {
        const size_t at = f * size_t(stride) + kValues;
        EXPECT_EQ(t.raw[at], 0);
        EXPECT_GT(t.scaled[at], previous) << "frame " << f;
        previous = t.scaled[at];
    }
    // Milliseconds since 1970 of the receive clock.
    EXPECT_GT(t.scaled[kValues], started - 1000.0);
    EXPECT_LT(previous, GetSystemTimeMs(true) + 1000.0);
    for (size_t k = 1; k < t.transferStamps.size(); ++k) {
        EXPECT_GT(t.transferStamps[k], t.transferStamps[k - 1]) << "transfer " << k;
    }
    EXPECT_GT(t.transferStamps.front(), started - 1000.0);
}

TEST_F(GenericOnPty, AnEndCharCommandReturnsAsSoonAsTheAnswerEnds)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    struct Case {
        const char* name;
        bool streaming;
        bool streamDuringAnswers;
        int delayMs;
    };
    const Case cases[] = {
        {"quiet device", false, true, 50},
        {"answer between frames", true, true, 50},
        {"stream paused for the answer", true, false, 300},
    };
    for (const Case& c : cases) {
        m_Sim.SetAnswerDelay(c.delayMs);
        m_Sim.SetStreamDuringAnswers(c.streamDuringAnswers);
        if (c.streaming) {
            m_Sim.StartStreaming();
            Transferred before;
            ASSERT_NO_FATAL_FAILURE(Collect(before, 10, kValues));
        }
        ParamExchange p = GenericCommand("PING\r\n", 1);
        SetText(p, "CP_SensorAnswerEndChar", "\r\n");
        p.SetParameter("CP_SensorAnswerTimeout", kCommandTimeout, true);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << c.name << ": " << ErrorText(*m_Sensor);
        const double elapsed = ElapsedMs(start);
        EXPECT_GE(elapsed, c.delayMs - 5.0) << c.name;
        EXPECT_LT(elapsed, kCommandTimeout - 500.0) << c.name;
        const std::string answer = StringParam(p, "SA_CompleteAnswer");
        if (!c.streaming) {
            EXPECT_EQ(answer, "OK PING\r\n");
            continue;
        }
        // Frames that came before the answer belong to it.
        EXPECT_TRUE(EndsWith(answer, "OK PING\r\n")) << c.name << ": " << answer.size();
        if (!c.streamDuringAnswers) {
            // Not the frames of the answer's delay: those were never sent.
            // Every frame in it was made before the device took the command.
            // Counted back from the answer's text: a clear may have left a
            // part of a frame at the front.
            const size_t frameBytes = size_t(kValues) * 3;
            const size_t framePart = answer.size() - std::string("OK PING\r\n").size();
            const size_t frames = framePart / frameBytes;
            const size_t first = framePart % frameBytes;
            for (size_t f = 0; f < frames; ++f) {
                const unsigned char* v = reinterpret_cast<const unsigned char*>(answer.data() + first + f * frameBytes);
                const uint32_t number =
                    uint32_t(v[0] & 0x3F) | uint32_t(v[1] & 0x3F) << 6 | uint32_t(v[2] & 0x3F) << 12;
                EXPECT_LT(number, m_Sim.FramesBeforeLastCommand() & GenericSensorSim::kValueMask)
                    << c.name << ": frame " << f << " of " << frames;
            }
        }
        // The data flow on behind the answer; the frames the clear before
        // the command dropped are reported once.
        TakeClearedFramesReport();
        Transferred after;
        ASSERT_NO_FATAL_FAILURE(Collect(after, 50, kValues));
        ASSERT_NO_FATAL_FAILURE(ExpectFrames(after, kValues, -1));
    }
    EXPECT_EQ(m_Sim.Commands(), std::vector<std::string>(3, "PING\r\n"));
}

TEST_F(GenericOnPty, FramesClearedBeforeACommandAreReportedAsLost)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    m_Sim.StartStreaming();
    Transferred before;
    ASSERT_NO_FATAL_FAILURE(Collect(before, 10, kValues));
    // Frames pile up unread (40 of 16 bytes at least, however late the
    // device and reader threads run); the command's clear drops them.
    HWInterface* hw = m_Sensor->DataHWDev();
    ASSERT_NE(hw, nullptr);
    ASSERT_TRUE(WaitUntil([&]() { return hw->m_RingBuffer.BufferFilled() >= 40 * 16; }));
    ParamExchange p = GenericCommand("PING\r\n", 1);
    SetText(p, "CP_SensorAnswerEndChar", "\r\n");
    p.SetParameter("CP_SensorAnswerTimeout", kCommandTimeout, true);
    ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << ErrorText(*m_Sensor);
    const int32 lost = TakeClearedFramesReport();
    EXPECT_GE(lost, 40 * 16);
    Transferred after;
    ASSERT_NO_FATAL_FAILURE(Collect(after, 50, kValues));
    ASSERT_NO_FATAL_FAILURE(ExpectFrames(after, kValues, -1));
}

TEST_F(GenericOnPty, AClearAfterTheCommandsDiscardsTheirDroppedFramesToo)
{
    // An acquisition's start: commands on the streaming link, then
    // "Clear_Buffers" before the first data call. Nothing the caller wanted
    // was lost; the frames after the clear arrive without a gap.
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    m_Sim.StartStreaming();
    HWInterface* hw = m_Sensor->DataHWDev();
    ASSERT_NE(hw, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WaitUntil([&]() { return hw->m_RingBuffer.BufferFilled() >= 40 * 16; }));
        ParamExchange p = GenericCommand("PING\r\n", 1);
        SetText(p, "CP_SensorAnswerEndChar", "\r\n");
        p.SetParameter("CP_SensorAnswerTimeout", kCommandTimeout, true);
        ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << ErrorText(*m_Sensor);
    }
    ParamExchange clear = Command("Clear_Buffers");
    ASSERT_EQ(m_Sensor->SensorCommand(clear), 0) << ErrorText(*m_Sensor);
    EXPECT_EQ(TakeClearedFramesReport(), 0);
    Transferred after;
    ASSERT_NO_FATAL_FAILURE(Collect(after, 50, kValues));
    ASSERT_NO_FATAL_FAILURE(ExpectFrames(after, kValues, -1));

    // Later commands' drops are reported again.
    ASSERT_TRUE(WaitUntil([&]() { return hw->m_RingBuffer.BufferFilled() >= 40 * 16; }));
    ParamExchange p = GenericCommand("PING\r\n", 1);
    SetText(p, "CP_SensorAnswerEndChar", "\r\n");
    p.SetParameter("CP_SensorAnswerTimeout", kCommandTimeout, true);
    ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << ErrorText(*m_Sensor);
    EXPECT_GE(TakeClearedFramesReport(), 40 * 16);
}

TEST_F(GenericOnPty, ATimeOutCommandTakesWhatCameWithinTheTimeOut)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    // The answer that must come within the time-out gets a long one: a loaded
    // machine may hold the device back. The one that must not come is late
    // by far, and a device held back is only later.
    struct Case {
        int delayMs;
        double timeoutMs;
        std::string answer;
    };
    for (const Case& c : {Case{20, 2000.0, "OK PING\r\n"}, Case{700, 200.0, ""}}) {
        m_Sim.SetAnswerDelay(c.delayMs);
        const int answered = m_Sim.AnswersSent();
        ParamExchange p = GenericCommand("PING\r\n", 0);
        p.SetParameter("CP_SensorAnswerTimeout", c.timeoutMs, true);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << ErrorText(*m_Sensor);
        const double elapsed = ElapsedMs(start);
        EXPECT_GE(elapsed, c.timeoutMs - 5.0) << c.delayMs;
        EXPECT_LT(elapsed, c.timeoutMs + 8000.0) << c.delayMs;
        EXPECT_EQ(StringParam(p, "SA_CompleteAnswer"), c.answer) << c.delayMs;
        // The late answer still comes, after the command.
        EXPECT_TRUE(WaitUntil([&]() { return m_Sim.AnswersSent() == answered + 1; }));
    }
}

TEST_F(GenericOnPty, AnEndCharCommandWithoutEndCharFailsBeforeReading)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    ParamExchange p = GenericCommand("PING\r\n", 1);
    p.SetParameter("CP_SensorAnswerTimeout", kCommandTimeout, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_Sensor->SensorCommand(p), ERR_NOT_FOUND);
    EXPECT_LT(ElapsedMs(start), kCommandTimeout - 500.0);
    EXPECT_EQ(ErrorText(*m_Sensor),
              "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'CP_SensorAnswerEndChar' is missing!");
    EXPECT_EQ(p.FindParameter("SA_CompleteAnswer"), nullptr);
    // The command went out; its answer stays unread in the ring buffer.
    HWInterface* hw = m_Sensor->CmdHWDev();
    ASSERT_NE(hw, nullptr);
    EXPECT_TRUE(WaitUntil([&]() { return hw->m_RingBuffer.BufferFilled() == 9; }));
    EXPECT_EQ(m_Sim.Commands(), std::vector<std::string>({"PING\r\n"}));
}

TEST_F(GenericOnPty, AVanishedDeviceIsReportedAndARestartedOneServesAgain)
{
    struct Call {
        const char* name;
        std::function<ERR_CODE(ZKSensor&)> run;
    };
    const std::vector<Call> calls = {
        // A caller that takes what DataAvail counts: the values left by
        // the gone device come first, then DataAvail reports the loss.
        {"DataAvail",
         [](ZKSensor& s) {
             int32 values = 0;
             const ERR_CODE r = s.DataAvail(values);
             if (r == 0 && values > 0) {
                 std::vector<int32> raw(static_cast<size_t>(values));
                 int32 read = 0;
                 s.TransferData(raw.data(), nullptr, values, &read, nullptr);
             }
             return r;
         }},
        {"TransferData",
         [](ZKSensor& s) {
             std::vector<int32> raw(400);
             int32 read = 0;
             return s.TransferData(raw.data(), nullptr, int32(raw.size()), &read, nullptr);
         }},
    };
    for (const Call& call : calls) {
        if (!m_Sim.IsRunning()) {
            ASSERT_TRUE(m_Sim.Start());
        }
        ASSERT_EQ(Open(), 0) << call.name << ": " << ErrorText(*m_Sensor);
        m_Sim.StartStreaming();
        Transferred first;
        ASSERT_NO_FATAL_FAILURE(Collect(first, 20, kValues));
        ASSERT_NO_FATAL_FAILURE(ExpectFrames(first, kValues, 0));

        m_Sim.Kill();
        ERR_CODE code = 0;
        EXPECT_TRUE(WaitUntil([&]() { return (code = call.run(*m_Sensor)) != 0; })) << call.name;
        // The port's hang-up is the interface closing.
        EXPECT_EQ(code, ERR_HW_COMMUNICATION) << call.name;
        EXPECT_EQ(ErrorText(*m_Sensor),
                  "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed unexpected! "
                  "Call CloseSensor before reopening the connection.");
        // Open until the caller closes it.
        EXPECT_TRUE(m_Sensor->IsSensorOpen()) << call.name;
        EXPECT_EQ(m_Sensor->Close(), 0) << call.name;

        // A new device on a new port.
        ASSERT_TRUE(m_Sim.Start());
        ASSERT_EQ(Open(), 0) << call.name << ": " << ErrorText(*m_Sensor);
        m_Sim.StartStreaming();
        Transferred again;
        ASSERT_NO_FATAL_FAILURE(Collect(again, 50, kValues));
        ASSERT_NO_FATAL_FAILURE(ExpectFrames(again, kValues, 0));
        XJStringA none;
        EXPECT_EQ(m_Sensor->GetError(none), 0) << none.c_str();
        EXPECT_EQ(m_Sensor->Close(), 0);
        m_Sim.Kill();
    }
}

TEST_F(GenericOnPty, TheDeviceCountsWhatItSentAndFollowsItsRate)
{
    ASSERT_EQ(Open(), 0) << ErrorText(*m_Sensor);
    m_Sim.StartStreaming();
    Transferred t;
    ASSERT_NO_FATAL_FAILURE(Collect(t, 100, kValues));
    m_Sim.StopStreaming();
    // Every frame sent arrives, and no more.
    uint64_t sent = 0;
    ASSERT_TRUE(WaitUntil([&]() {
        sent = m_Sim.FramesSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return m_Sim.FramesSent() == sent;
    }));
    ASSERT_NO_FATAL_FAILURE(Collect(t, size_t(sent), kValues));
    EXPECT_EQ(t.Frames(kValues), sent);
    ASSERT_NO_FATAL_FAILURE(ExpectFrames(t, kValues, 0));

    // At 200 frames per second, two seconds hold about 400 frames. The
    // device catches up after a stall, so only one that lasts a second at
    // the end of the window counts short; the count lies between the two
    // times read around it.
    m_Sim.SetFrameRate(200.0);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = m_Sim.FramesSent();
    m_Sim.StartStreaming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const double earliest = ElapsedMs(start) * 200.0 / 1000.0;
    const uint64_t count = m_Sim.FramesSent() - before;
    const double latest = ElapsedMs(start) * 200.0 / 1000.0;
    EXPECT_LE(double(count), latest + 2.0);
    EXPECT_GE(double(count), earliest * 0.5);
}

}  // namespace
