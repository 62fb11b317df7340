// Network sensors through libNivora.so on loopback: one simulated TBV8386
// streaming "3AEM" packets (segment mode, the frame counter and one segment
// value) for 2 s at 25 kHz, ten times its own rate, or at 250 kHz, or
// unpaced (rate 0: a fixed number of frames as fast as the simulator sends
// them, which the ring buffer holds whole); and then eight of them at once,
// each drained by a thread of its own with TransferDataTS. Each simulator
// runs in a child process, so the measured process holds only the driver
// and its callers. Paced sensors cannot show contention (each waits for its
// own pace); unpaced, eight beside one show what eight cost. Every frame
// counter and every value is checked, so a lost or wrong frame fails the
// run. The simulators share the first cores the benchmark was started on
// and the measured process (the driver's threads and the draining threads)
// the last half, two at least (BenchCores.h: on 12-14 the simulators get
// 12; on 9-14 they get 9-11, the measured side 12-14), for one sensor and
// for eight alike. The goal: eight at once keep 0.8 of eight times one's
// frames a second (vs_n_times_one), which needs the driver to keep the
// sensors apart (no lock shared by all) and, unpaced, the senders and the
// measured side the cores eight streams take. Counters: frames a second
// (all sensors), their ratio to eight times one, the measured process's
// CPU per 1000 frames and one's ÷ eight's.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/StreamDrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kTBV8386 = 37;
constexpr double kStreamSeconds = 2.0;
// Room for an unpaced sensor's whole run (about 11 bytes a frame).
constexpr int32_t kRingSize = 64 << 20;
constexpr uint32_t kCounterMask = 0x3FFFF;
// Frames of an unpaced sensor: half a second or more alone.
constexpr uint64_t kUnpacedFrames = 5000000;

std::string ErrorText(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// One simulator in a child process with its driver instance, connected
// over loopback. rate 0: unpaced.
class NetworkSensor {
public:
    NetworkSensor(int64_t rate, uint64_t frames)
        : m_Handle(CreateSensorInstance(kTBV8386)), m_Rate(rate), m_Frames(frames)
    {
    }
    ~NetworkSensor()
    {
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
        m_Sim.Stop();
    }
    NetworkSensor(const NetworkSensor&) = delete;
    NetworkSensor& operator=(const NetworkSensor&) = delete;

    // Forks the simulator; done for every sensor before any driver thread runs.
    bool Fork()
    {
        const int64_t rate = m_Rate;
        const uint64_t frames = m_Frames;
        BenchStream::AsciiChild how;
        how.model = "TBV8386";
        // The simulators' cores together: the scheduler spreads them.
        m_Sim.cores = BenchCores::SimulatorShare();
        how.configure = [rate](NivoraSim::AsciiSensorSim& sim) {
            sim.SetEntry("answer", "MEASMODE", "SEGMENT");
            sim.SetEntry("answer", "OUTDIA_ETH", "NONE");
            sim.SetEntry("answer", "OUTSEG_ETH", "S1A");
            sim.SetEntry("answer", "OUTADD_ETH", "COUNTER");
            sim.SetEntry("answer", "OUTSTATISTIC_ETH", "NONE");
            sim.SetEntry("answer", "OUTVID_ETH", "NONE");
            sim.SetEntry("stream", "perpacket", "10");
            sim.SetEntry("stream", "rate", std::to_string(rate > 0 ? rate : 250000));
        };
        how.started = [rate, frames](NivoraSim::AsciiSensorSim& sim) {
            sim.SetStreaming(false);
            sim.SetPaced(rate > 0);
            sim.SetEntry("answer", "OUTPUT", "ETHERNET");
            sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
            sim.SetStreamLimit(frames);
        };
        if (!BenchStream::StartAscii(m_Sim, how)) {
            m_Error = "no simulator";
            return false;
        }
        return true;
    }

    bool Open()
    {
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 5000.0);
        // Room for a whole run: a draining thread the loaded machine holds
        // up costs time, never frames, so a loss shows a fault of the driver.
        SetParameterInt(m_Handle, "IP_RingBufferSize", kRingSize);
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.port));
        if (OpenSensorTCPIP(m_Handle, "127.0.0.1") != 0) {
            m_Error = "open: " + ErrorText(m_Handle);
            return false;
        }
        ClearAllParameters(m_Handle);
        if (ExecSCmd(m_Handle, "Get_TransmittedDataInfo") != 0) {
            m_Error = "Get_TransmittedDataInfo: " + ErrorText(m_Handle);
            return false;
        }
        GetParameterInt(m_Handle, "IA_ValuesPerFrame", &m_ValuesPerFrame);
        ClearAllParameters(m_Handle);
        if (m_ValuesPerFrame < 1) {
            m_Error = "no values in a frame";
            return false;
        }
        return true;
    }

    void Start() { m_Sim.Go(); }

    // Takes frames until all came or none for 3 s; the counter is the first
    // value of a frame.
    void Drain(Clock::time_point start)
    {
        std::vector<int32_t> raw(size_t(m_ValuesPerFrame) * 4096);
        std::vector<double> scaled(raw.size());
        int64_t expected = -1;
        Clock::time_point last = Clock::now();
        while (m_Got < m_Frames && Clock::now() - last < std::chrono::seconds(3)) {
            int32_t read = 0;
            double stamp = 0.0;
            if (TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp) != 0) {
                m_Error = "TransferDataTS: " + ErrorText(m_Handle);
                break;
            }
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            last = Clock::now();
            for (int32_t f = 0; f + m_ValuesPerFrame <= read; f += m_ValuesPerFrame) {
                const uint32_t counter = uint32_t(raw[size_t(f)]) & kCounterMask;
                if (expected >= 0 && counter != uint32_t(expected)) {
                    m_Lost += (counter - uint32_t(expected)) & kCounterMask;
                }
                // The raw and scaled values of a frame agree, and the same frames
                // give the same values on every sensor.
                for (int32_t v = 0; v < m_ValuesPerFrame; ++v) {
                    m_Digest = (m_Digest ^ uint32_t(raw[size_t(f + v)])) * 1099511628211ull;
                    m_ScaledSum += scaled[size_t(f + v)];
                }
                expected = (counter + 1) & kCounterMask;
                ++m_Got;
            }
        }
        m_Seconds = std::chrono::duration<double>(last - start).count();
    }

    uint64_t Got() const { return m_Got; }
    uint64_t Digest() const { return m_Digest; }
    double ScaledSum() const { return m_ScaledSum; }
    uint64_t Lost() const { return m_Lost; }
    double Seconds() const { return m_Seconds; }
    const std::string& Error() const { return m_Error; }

private:
    int32_t m_Handle;
    const int64_t m_Rate;
    const uint64_t m_Frames;
    BenchStream::ForkedSim m_Sim;
    int32_t m_ValuesPerFrame = 0;
    uint64_t m_Got = 0;
    uint64_t m_Lost = 0;
    uint64_t m_Digest = 1469598103934665603ull;
    double m_ScaledSum = 0.0;
    double m_Seconds = 0.0;
    std::string m_Error;
};

std::map<int64_t, double> g_OneFramesPerSecond;
std::map<int64_t, double> g_OneCpuMsPerKFrame;
// What one sensor decoded: every sensor of the eight must decode the same.
std::map<int64_t, std::pair<uint64_t, double>> g_OneValues;

// count sensors opened one after the other, then streaming together;
// state.range(0): frames a second of each.
void RunSensors(benchmark::State& state, int count)
{
    const int64_t rate = state.range(0);
    const uint64_t frames = rate > 0 ? uint64_t(double(rate) * kStreamSeconds) : kUnpacedFrames;
    // The driver's threads start on the measured cores with their caller.
    BenchCores::Started();
    BenchCores::PinThread(BenchCores::MeasuredShare());
    state.SetLabel(BenchCores::Label(BenchCores::SimulatorShare(), BenchCores::MeasuredShare()));
    for (auto _ : state) {
        std::vector<std::unique_ptr<NetworkSensor>> sensors;
        std::string error;
        for (int i = 0; i < count && error.empty(); ++i) {
            sensors.emplace_back(new NetworkSensor(rate, frames));
            if (!sensors.back()->Fork()) {
                error = "sensor " + std::to_string(i + 1) + ": " + sensors.back()->Error();
            }
        }
        for (int i = 0; i < count && error.empty(); ++i) {
            if (!sensors[size_t(i)]->Open()) {
                error = "sensor " + std::to_string(i + 1) + ": " + sensors[size_t(i)]->Error();
            }
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> drains;
        for (auto& sensor : sensors) {
            sensor->Start();
            drains.emplace_back([&sensor, start] { sensor->Drain(start); });
        }
        for (std::thread& t : drains) {
            t.join();
        }
        const double cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        double seconds = 0.0;
        uint64_t got = 0;
        uint64_t lost = 0;
        for (auto& sensor : sensors) {
            seconds = std::max(seconds, sensor->Seconds());
            got += sensor->Got();
            lost += sensor->Lost();
            if (error.empty() && !sensor->Error().empty()) {
                error = sensor->Error();
            }
        }
        state.SetIterationTime(seconds);
        const double fps = seconds > 0.0 ? double(got) / seconds : 0.0;
        state.counters["sensors"] = count;
        state.counters["frames_per_s"] = fps;
        const double cpuPerKFrame = got > 0 ? cpuMs * 1000.0 / double(got) : 0.0;
        state.counters["cpu_ms_per_kframe"] = cpuPerKFrame;
        state.counters["lost_frames"] = double(lost);
        if (count == 1) {
            g_OneFramesPerSecond[rate] = fps;
            g_OneCpuMsPerKFrame[rate] = cpuPerKFrame;
            g_OneValues[rate] = {sensors[0]->Digest(), sensors[0]->ScaledSum()};
        } else if (g_OneFramesPerSecond[rate] > 0.0) {
            const double vsOne = fps / (double(count) * g_OneFramesPerSecond[rate]);
            state.counters["vs_n_times_one"] = vsOne;
            state.counters["cpu_efficiency_vs_one"] =
                cpuPerKFrame > 0.0 ? g_OneCpuMsPerKFrame[rate] / cpuPerKFrame : 0.0;
            // A goal, not a failure.
            BenchMeasure::ReportFloor(state, "floor_vs_n_times_one", vsOne, 0.8);
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (g_OneValues.count(rate) != 0) {
            for (auto& sensor : sensors) {
                if (sensor->Got() == frames &&
                    std::make_pair(sensor->Digest(), sensor->ScaledSum()) != g_OneValues[rate]) {
                    state.SkipWithError("a sensor's values differ from the single sensor's");
                    return;
                }
            }
        }
        if (!BenchMeasure::FailOnLoss(state, double(lost), "frames")) {
            const uint64_t expected = uint64_t(count) * frames;
            BenchMeasure::FailOnLoss(state, double(expected - std::min(got, expected)), "frames (missing)");
        }
    }
}

void BM_OneNetworkSensor(benchmark::State& state)
{
    RunSensors(state, 1);
}

void BM_EightNetworkSensors(benchmark::State& state)
{
    RunSensors(state, 8);
}

}  // namespace

BENCHMARK(BM_OneNetworkSensor)
    ->ArgName("rate")
    ->Arg(25000)
    ->Arg(250000)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightNetworkSensors)
    ->ArgName("rate")
    ->Arg(25000)
    ->Arg(250000)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
