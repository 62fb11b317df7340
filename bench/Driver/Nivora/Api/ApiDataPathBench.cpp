// The data path as an API caller sees it: a generic sensor instance created,
// opened and drained through the exported functions, while an in-process
// reader stands for the serial port's read thread and stores frames of
// 3-byte values as fast as the ring buffer takes them. Beside it the same
// bytes through a plain memcpy in and out of a buffer of the same size, and
// the time one TransferDataTS call takes while a full 1 MiB buffer is being
// written. Beside it too, the same bytes copied and every value decoded as
// the generic sensor hands it out (unscaled); the driver's values and the
// decoded ones, folded into one sum each, must be equal.
#include "Api/Nivora.h"
#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/PlainDecode.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"

#include "GenericSensorSim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

using BenchMeasure::CpuMs;
using BenchMeasure::ReportLatency;
using BenchMeasure::ReportThroughput;
using BenchMeasure::RunPlainCopy;

constexpr int32 kGeneric = 49;
constexpr int32 kRS232 = 1;
constexpr int32 kRingSize = 1 << 20;
constexpr int64 kValuesPerRun = 20000000;
constexpr int32 kTransferCapacity = 16384;  // values a caller takes per call
constexpr int32 kBlockFrames = 512;         // frames the reader hands over per block

// The serial port, minus the port: the benchmark's reader thread stores
// into its ring buffer through the sensor, as the port's read thread does.
class ReaderStandIn : public HWInterface {
public:
    ReaderStandIn(HWSensorHooks* owner, XJLogFileList& logs) : HWInterface(owner, logs) { s_Last.store(this); }
    ~ReaderStandIn() override
    {
        HWInterface::Close();
        ReaderStandIn* self = this;
        s_Last.compare_exchange_strong(self, nullptr);
    }
    const char* GetInterfaceName() const override { return "RS232"; }
    int SendCmdToSensor(ParamExchange&) override { return 0; }

    static HWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs) { return new ReaderStandIn(owner, logs); }

    bool Store(const std::string& block)
    {
        return GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), this, GetSystemTimeMs(true));
    }

    static std::atomic<ReaderStandIn*> s_Last;
};

std::atomic<ReaderStandIn*> ReaderStandIn::s_Last{nullptr};

std::string MakeBlock(int32 vals)
{
    std::string out;
    for (uint64_t f = 0; f < uint64_t(kBlockFrames); ++f) {
        NivoraSim::GenericSensorSim::AppendFrame(out, f, vals);
    }
    return out;
}

// A generic-sensor instance opened on the stand-in, free-running at a
// nominal rate so that the transfer time stamp advances.
class OpenInstance {
public:
    explicit OpenInstance(int32 vals)
    {
        ZKSensor::SetHWInterfaceMaker(kRS232, &ReaderStandIn::Make);
        m_Handle = CreateSensorInstance(kGeneric);
        SetParameterInt(m_Handle, "IP_ValuesPerFrame", vals);
        SetParameterInt(m_Handle, "IP_RingBufferSize", kRingSize);
        m_Opened = OpenSensorRS232(m_Handle, "/dev/null") == 0;
        SetParameterDouble(m_Handle, "IP_Samplerate", 1e6);
        m_Opened = m_Opened && ExecSCmd(m_Handle, "Use_Defaults") == 0;
        m_Reader = ReaderStandIn::s_Last.load();
    }
    ~OpenInstance()
    {
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
        ZKSensor::SetHWInterfaceMaker(kRS232, nullptr);
    }
    OpenInstance(const OpenInstance&) = delete;
    OpenInstance& operator=(const OpenInstance&) = delete;

    bool Ok() const { return m_Opened && m_Reader; }
    int32 Handle() const { return m_Handle; }
    ReaderStandIn& Reader() { return *m_Reader; }

private:
    int32 m_Handle = 0;
    bool m_Opened = false;
    ReaderStandIn* m_Reader = nullptr;
};

// Values per second of the plain copy, by values per frame.
double g_MemcpyValuesPerSecond[9] = {};

void BM_PlainMemcpy(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const int64 blocks = kValuesPerRun / (int64(kBlockFrames) * vals);
    g_MemcpyValuesPerSecond[std::min(vals, 8)] = RunPlainCopy(
        state, MakeBlock(vals), blocks, int64(kBlockFrames) * vals, kRingSize, size_t(kTransferCapacity) * 3);
}

BenchMeasure::DecodePeer g_Decode;

void BM_PlainDecode(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    g_Decode.Run(state, MakeBlock(vals), kValuesPerRun, kBlockFrames, kRingSize,
                 [](int32_t raw) { return double(raw); });
}

// The reader stores blocks, waiting only while the ring has no room (so no
// frame is lost); the benchmark thread drains with TransferDataTS until all
// have arrived, folding every frame into the value sum the plain side folds.
void BM_ApiFeedAndTransfer(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const std::string block = MakeBlock(vals);
    const int64 blocks = kValuesPerRun / (int64(kBlockFrames) * vals);
    const int64 expectedFrames = blocks * kBlockFrames;
    std::vector<int32_t> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    double seconds = 0.0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    int64 lost = 0;
    bool wrong = false;
    BenchValues::ValueSum values(vals);
    for (auto _ : state) {
        OpenInstance instance(vals);
        if (!instance.Ok()) {
            state.SkipWithError("the generic sensor did not open");
            return;
        }
        XJRingBuffer& ring = instance.Reader().m_RingBuffer;
        const double cpu0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double caller0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        XJExactTimeDiff timer;
        std::thread reader([&] {
            for (int64 b = 0; b < blocks; ++b) {
                while (ring.FreeBytes() < int32(block.size())) {
                    std::this_thread::yield();
                }
                instance.Reader().Store(block);
            }
        });
        int64 frames = 0;
        const int32 capacity = kTransferCapacity / vals * vals;
        while (frames < expectedFrames) {
            int32_t read = 0;
            double stamp = 0.0;
            if (TransferDataTS(instance.Handle(), raw.data(), scaled.data(), capacity, &read, &stamp) != 0) {
                wrong = true;
                break;
            }
            // Each call's first frame follows the last; the value sum, folded
            // in order as the plain side folds it, checks every other frame.
            if (read > 0 &&
                uint32_t(raw[0]) != NivoraSim::GenericSensorSim::ValueAt(uint64_t(frames % kBlockFrames), 0)) {
                wrong = true;
            }
            for (int32_t at = 0; at + vals <= read; at += vals) {
                values.Take(raw.data() + at, scaled.data() + at);
                ++frames;
            }
            if (read == 0) {
                std::this_thread::yield();
            }
        }
        reader.join();
        const double elapsed = timer.GetTimeDiff();
        callerCpuMs += CpuMs(CLOCK_THREAD_CPUTIME_ID) - caller0;
        processCpuMs += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        lost += ring.GetLostBytes();
        seconds += elapsed / 1000.0;
        state.SetIterationTime(elapsed / 1000.0);
        if (wrong) {
            break;
        }
    }
    if (wrong) {
        state.SkipWithError("transfer failed or frames out of order");
        return;
    }
    const double all = double(expectedFrames) * vals * double(state.iterations());
    ReportThroughput(state, all, seconds, callerCpuMs, processCpuMs, double(lost),
                     g_MemcpyValuesPerSecond[std::min(vals, 8)]);
    g_Decode.Beside(state, vals, all, seconds, values);
}

// One TransferDataTS call while the reader keeps a full 1 MiB buffer
// topped up (overwriting the oldest bytes).
void BM_ApiTransferLatencyFullBuffer(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const std::string block = MakeBlock(vals);
    std::vector<int32_t> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    std::vector<double> latencies;
    latencies.reserve(100000);
    double transferred = 0.0;
    for (auto _ : state) {
        OpenInstance instance(vals);
        if (!instance.Ok()) {
            state.SkipWithError("the generic sensor did not open");
            return;
        }
        XJRingBuffer& ring = instance.Reader().m_RingBuffer;
        while (ring.FreeBytes() > int32(block.size())) {
            instance.Reader().Store(block);
        }
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            while (!stop.load()) {
                instance.Reader().Store(block);
                if (ring.FreeBytes() == 0) {
                    std::this_thread::yield();
                }
            }
        });
        const int32 capacity = kTransferCapacity / vals * vals;
        char text[512];
        XJExactTimeDiff run;
        while (run.GetTimeDiff() < 2000.0) {
            // Each call meets a full buffer (not timed: the reader refills it).
            while (ring.FreeBytes() > 0 && run.GetTimeDiff() < 2000.0) {
                std::this_thread::yield();
            }
            int32_t read = 0;
            double stamp = 0.0;
            XJExactTimeDiff call;
            const int32_t code = TransferDataTS(instance.Handle(), raw.data(), scaled.data(), capacity, &read, &stamp);
            latencies.push_back(call.GetTimeDiff());
            transferred += read;
            if (code != 0) {
                GetError(instance.Handle(), text, int32_t(sizeof text));  // overflow warnings are expected here
            }
        }
        stop.store(true);
        reader.join();
        state.SetIterationTime(run.GetTimeDiff() / 1000.0);
    }
    ReportLatency(state, latencies, transferred);
}

}  // namespace

BENCHMARK(BM_PlainMemcpy)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecode)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApiFeedAndTransfer)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApiTransferLatencyFullBuffer)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
