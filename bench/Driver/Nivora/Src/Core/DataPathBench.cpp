// The sensor core's data path: a simulated sensor's reader thread stores
// frames of 3-byte values into the ring buffer as fast as the buffer takes
// them, while the caller's thread drains them with TransferData; beside it
// the same bytes through a plain memcpy, and the time one TransferData call
// takes while a full 1 MiB buffer is being written. Beside it too, the same
// bytes copied and every value decoded and scaled as the sensor does; the
// values of both, folded into one sum each, must be equal.
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Generic/SensorGeneric.h"

#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/PlainDecode.h"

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

constexpr int32 kRingSize = 1 << 20;
constexpr int64 kValuesPerRun = 20000000;
constexpr int32 kTransferCapacity = 16384;  // values a caller takes per call
constexpr int32 kBlockFrames = 512;         // frames a reader hands over per block

class BenchInterface : public HWInterface {
public:
    BenchInterface(HWSensorHooks* owner, XJLogFileList& logs) : HWInterface(owner, logs) {}
    ~BenchInterface() override { HWInterface::Close(); }
    const char* GetInterfaceName() const override { return "Bench"; }
    int SendCmdToSensor(ParamExchange&) override { return 0; }
};

// The generic sensor (frames of vals 3-byte values), its values scaled as a
// family with a linear scaling does: through the plan it describes.
class BenchSensor : public SensorGeneric {
public:
    BenchSensor(XJLogFileList& logs, int32 vals) : SensorGeneric(logs) { m_ValsPerFrame.store(vals); }
    const char* SensorTypeName() override { return "BENCH"; }
    bool IsInterfaceSupported(int32) override { return true; }
    double ScaleRawValue(int32 raw, int32, double) override { return Scale(raw); }
    bool PlanValueScale(int32, ValueScalePlan& plan) override
    {
        plan = ValueScalePlan::Scaled(0.001, 1.0);
        return true;
    }
    static double Scale(int32 raw) { return raw * 0.001; }
};

std::string MakeFrames(int32 frames, int32 vals)
{
    std::string out;
    for (int32 f = 0; f < frames; ++f) {
        for (int32 j = 0; j < vals; ++j) {
            const int32 v = (f * vals + j) & 0x3FFFF;
            out.push_back(char(v & 0x3F));
            out.push_back(char(0x40 | ((v >> 6) & 0x3F)));
            out.push_back(char((j == 0 ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
        }
    }
    return out;
}

// A sensor with its data interface, free-running at a nominal rate.
struct Setup {
    Setup(int32 vals, int32 timestampKind) : sensor(logs, vals)
    {
        dev = new BenchInterface(&sensor, sensor.GetSensorLogs());
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32_t(kRingSize), true);
        dev->InitBuffer(params);
        dev->OpenInterface(params);
        sensor.m_hwIf[0].store(dev);
        sensor.m_Samplerate.store(1e6);
        sensor.SetDatarate(1e6, false);
        sensor.m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
        if (timestampKind != 0) {
            ParamExchange ts;
            ts.SetParameter("IP_ReferenceTimestamp", int32_t(timestampKind), true);
            sensor.EnableReferenceTimestamp(ts);
        }
    }
    XJLogFileList logs;
    BenchSensor sensor;
    BenchInterface* dev;
};

// Values per second of the plain copy, by values per frame.
double g_MemcpyValuesPerSecond[9] = {};

// The same bytes, copied once in and once out of a 1 MiB buffer.
void BM_PlainMemcpy(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const int64 blocks = kValuesPerRun / (int64(kBlockFrames) * vals);
    g_MemcpyValuesPerSecond[std::min(vals, 8)] =
        RunPlainCopy(state, MakeFrames(kBlockFrames, vals), blocks, int64(kBlockFrames) * vals, kRingSize,
                     size_t(kTransferCapacity) * 3);
}

BenchMeasure::DecodePeer g_Decode;

void BM_PlainDecode(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    g_Decode.Run(state, MakeFrames(kBlockFrames, vals), kValuesPerRun, kBlockFrames, kRingSize, &BenchSensor::Scale);
}

// Reader thread stores blocks (waiting only while the buffer has no room,
// so no frame is lost); the benchmark thread transfers until all arrived.
void BM_FeedAndTransfer(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const int32 kind = int32(state.range(1));
    const std::string block = MakeFrames(kBlockFrames, vals);
    const int64 blocks = kValuesPerRun / (int64(kBlockFrames) * vals);
    const int64 expected = blocks * kBlockFrames * vals;
    const int32 perFrame = vals + (kind != 0 ? 1 : 0);
    std::vector<int32> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    double seconds = 0.0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    int64 lost = 0;
    bool wrong = false;
    // The values of every frame, its time stamp (when one is on) left out.
    BenchValues::ValueSum sum(vals);
    for (auto _ : state) {
        Setup setup(vals, kind);
        XJRingBuffer& ring = setup.dev->m_RingBuffer;
        const double cpu0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double caller0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        XJExactTimeDiff timer;
        std::thread reader([&] {
            for (int64 b = 0; b < blocks; ++b) {
                while (ring.FreeBytes() < int32(block.size())) {
                    std::this_thread::yield();
                }
                setup.dev->GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), setup.dev,
                                                                   GetSystemTimeMs(true));
            }
        });
        int64 values = 0;
        const int32 capacity = kTransferCapacity / perFrame * perFrame;
        while (values < expected) {
            int32 read = 0;
            if (setup.sensor.TransferData(raw.data(), scaled.data(), capacity, &read, nullptr) != 0) {
                wrong = true;
                break;
            }
            if (read > 0 && raw[0] != int32((values % (int64(kBlockFrames) * vals)) & 0x3FFFF)) {
                wrong = true;
            }
            for (int32 at = 0; at + perFrame <= read; at += perFrame) {
                sum.Take(raw.data() + at, scaled.data() + at);
            }
            values += read / perFrame * vals;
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
    }
    if (wrong) {
        state.SkipWithError("transfer failed or values out of order");
        return;
    }
    ReportThroughput(state, double(expected) * double(state.iterations()), seconds, callerCpuMs, processCpuMs,
                     double(lost), g_MemcpyValuesPerSecond[std::min(vals, 8)]);
    g_Decode.Beside(state, vals, double(expected) * double(state.iterations()), seconds, sum);
}

// One TransferData call of kTransferCapacity values while the reader keeps
// a full 1 MiB buffer topped up (overwriting the oldest bytes).
void BM_TransferLatencyFullBuffer(benchmark::State& state)
{
    const int32 vals = int32(state.range(0));
    const std::string block = MakeFrames(kBlockFrames, vals);
    std::vector<int32> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    std::vector<double> latencies;
    latencies.reserve(100000);
    double transferred = 0.0;
    for (auto _ : state) {
        Setup setup(vals, 3);
        XJRingBuffer& ring = setup.dev->m_RingBuffer;
        while (ring.FreeBytes() > int32(block.size())) {
            setup.dev->GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), setup.dev,
                                                               GetSystemTimeMs(true));
        }
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            while (!stop.load()) {
                setup.dev->GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), setup.dev,
                                                                   GetSystemTimeMs(true));
                if (ring.FreeBytes() > 0) {
                    continue;
                }
                std::this_thread::yield();
            }
        });
        const int32 capacity = kTransferCapacity / (vals + 1) * (vals + 1);
        XJExactTimeDiff run;
        while (run.GetTimeDiff() < 2000.0) {
            // Each call meets a full buffer (not timed: the reader refills it).
            while (ring.FreeBytes() > 0 && run.GetTimeDiff() < 2000.0) {
                std::this_thread::yield();
            }
            int32 read = 0;
            XJExactTimeDiff call;
            setup.sensor.TransferData(raw.data(), scaled.data(), capacity, &read, nullptr);
            latencies.push_back(call.GetTimeDiff());
            transferred += read;
            setup.sensor.ClearUnreadErrors("bench", "", true);  // overflow warnings are expected here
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
BENCHMARK(BM_FeedAndTransfer)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({8, 3})
    ->Args({8, 4})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferLatencyFullBuffer)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
