// TransferDataTS over stored frames. A PRX3366 is opened on the simulator's
// pty (its stream off) with all twelve RS-422 outputs selected; a reader
// thread then stores blocks of 36-byte frames into its ring buffer through
// the interface, as the port's read thread does, as fast as the ring takes
// them. Beside it, in the same run, the generic sensor with twelve 3-byte
// values per frame is fed and drained the same way. The PRX3366 frames
// number themselves in their counter slot and the generic ones in value 0,
// so both sides fail on any frame lost or out of order.
// Counters: values and frames per second of both, their ratio, CPU per
// million values, frames lost.
#include "Api/Nivora.h"
#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWRS232.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "GenericSensorSim.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32 kPRX3366 = 71;
constexpr int32 kGeneric = 49;
constexpr int32 kRS232 = 1;
constexpr int32 kValues = 12;
// Shutter, measuring rate, time stamp high and low, then the counter.
constexpr int32 kCounterSlot = 4;
constexpr int32 kRingSize = 1 << 20;
constexpr int32 kBlockFrames = 512;
constexpr int64 kFrames = 2000000;
constexpr int32 kTransferCapacity = 16384 / kValues * kValues;

// The interfaces the instances open, kept so that the reader can store into them.
std::atomic<HWInterface*> g_Interface{nullptr};

HWInterface* MakeSerial(HWSensorHooks* owner, XJLogFileList& logs)
{
    HWInterface* made = new HWRS232(owner, logs);
    g_Interface.store(made);
    return made;
}

// The serial port minus the port, for the generic sensor.
class ReaderStandIn : public HWInterface {
public:
    ReaderStandIn(HWSensorHooks* owner, XJLogFileList& logs) : HWInterface(owner, logs) {}
    ~ReaderStandIn() override { HWInterface::Close(); }
    const char* GetInterfaceName() const override { return "RS232"; }
    int SendCmdToSensor(ParamExchange&) override { return 0; }
};

HWInterface* MakeStandIn(HWSensorHooks* owner, XJLogFileList& logs)
{
    HWInterface* made = new ReaderStandIn(owner, logs);
    g_Interface.store(made);
    return made;
}

// A block of PRX3366 frames in the sensor's RS-422 order, the counter
// numbering them 0..511.
std::string PRX3366Block()
{
    const uint32_t fixed[kValues] = {100, 1000, 0, 0, 0, 0x8000, 1000, 2000, 100000, 0, 0, 25000};
    std::string out;
    for (int32 f = 0; f < kBlockFrames; ++f) {
        for (int32 v = 0; v < kValues; ++v) {
            uint32_t value = fixed[v];
            if (v == kCounterSlot) {
                value = uint32_t(f);
            } else if (v == 3) {
                value = uint32_t(f * 10);
            }
            NivoraSim::Append3ByteValue(out, value, v == 0);
        }
    }
    return out;
}

std::string GenericBlock()
{
    std::string out;
    for (uint64_t f = 0; f < uint64_t(kBlockFrames); ++f) {
        NivoraSim::GenericSensorSim::AppendFrame(out, f, kValues);
    }
    return out;
}

struct Side {
    double seconds = 0.0;
    int64 frames = 0;
    int64 lost = 0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    std::string error;
    double ValuesPerSecond() const { return seconds > 0.0 ? double(frames) * kValues / seconds : 0.0; }
    double FramesPerSecond() const { return seconds > 0.0 ? double(frames) / seconds : 0.0; }
};

// Feeds kFrames frames in blocks and drains them; expected(frame) is the
// value the frame's check slot must hold.
void FeedAndDrain(int32 handle, HWInterface& hw, const std::string& block, int32 slot,
                  const std::function<int32_t(int64)>& expected, Side& side)
{
    XJRingBuffer& ring = hw.m_RingBuffer;
    const int64 blocks = kFrames / kBlockFrames;
    std::vector<int32_t> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double caller0 = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID);
    XJExactTimeDiff timer;
    std::thread reader([&] {
        for (int64 b = 0; b < blocks; ++b) {
            while (ring.FreeBytes() < int32(block.size())) {
                std::this_thread::yield();
            }
            hw.GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), &hw, GetSystemTimeMs(true));
        }
    });
    const int64 wanted = blocks * kBlockFrames;
    int idle = 0;
    while (side.frames < wanted && idle < 200000) {
        int32_t read = 0;
        double stamp = 0.0;
        if (TransferDataTS(handle, raw.data(), scaled.data(), kTransferCapacity, &read, &stamp) != 0) {
            char text[2048] = {};
            GetError(handle, text, int32_t(sizeof text));
            side.error = text;
            break;
        }
        for (int32_t at = 0; at + kValues <= read; at += kValues) {
            if (raw[size_t(at + slot)] != expected(side.frames)) {
                ++side.lost;
            }
            ++side.frames;
        }
        idle = read == 0 ? idle + 1 : 0;
        if (read == 0) {
            std::this_thread::yield();
        }
    }
    reader.join();
    side.seconds = timer.GetTimeDiff() / 1000.0;
    side.callerCpuMs = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID) - caller0;
    side.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    side.lost += wanted - side.frames + ring.GetLostBytes() / (kValues * 3);
}

Side RunPRX3366()
{
    Side side;
    NivoraSim::AsciiSensorSim sim;
    if (!sim.LoadModel("PRX3366")) {
        side.error = "no PRX3366 script";
        return side;
    }
    const char* all = "SHUTTER MEASRATE TIMESTAMP_HI TIMESTAMP_LO COUNTER STATE UNLIN INTENSITY DIST1 "
                      "TRIGGEREVENTCOUNTER TRIGGERVALUECOUNTER TEMPERATURE";
    sim.SetEntry("answer", "OUT_RS422", all);
    sim.SetEntry("answer", "GETOUTINFO_RS422", all);
    sim.SetStreaming(false);
    if (!sim.StartPty()) {
        side.error = "no pty";
        return side;
    }
    g_Interface.store(nullptr);
    ZKSensor::SetHWInterfaceMaker(kRS232, &MakeSerial);
    const int32 handle = CreateSensorInstance(kPRX3366);
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(handle, "IP_RingBufferSize", kRingSize);
    if (OpenSensorRS232(handle, sim.PortPath().c_str()) != 0 || !g_Interface.load()) {
        char text[2048] = {};
        GetError(handle, text, int32_t(sizeof text));
        side.error = std::string("OpenSensorRS232: ") + text;
    } else if (ExecSCmd(handle, "Get_TransmittedDataInfo") != 0) {
        side.error = "Get_TransmittedDataInfo failed";
    } else {
        int32_t per = 0;
        GetParameterInt(handle, "IA_ValuesPerFrame", &per);
        if (per != kValues) {
            side.error = "the frame holds " + std::to_string(per) + " values, not 12";
        } else {
            FeedAndDrain(
                handle, *g_Interface.load(), PRX3366Block(), kCounterSlot,
                [](int64 f) { return int32_t(f % kBlockFrames); }, side);
        }
    }
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    ZKSensor::SetHWInterfaceMaker(kRS232, nullptr);
    sim.Stop();
    return side;
}

Side RunGeneric()
{
    Side side;
    g_Interface.store(nullptr);
    ZKSensor::SetHWInterfaceMaker(kRS232, &MakeStandIn);
    const int32 handle = CreateSensorInstance(kGeneric);
    SetParameterInt(handle, "IP_ValuesPerFrame", kValues);
    SetParameterInt(handle, "IP_RingBufferSize", kRingSize);
    bool opened = OpenSensorRS232(handle, "/dev/null") == 0;
    SetParameterDouble(handle, "IP_Samplerate", 1e6);
    opened = opened && ExecSCmd(handle, "Use_Defaults") == 0 && g_Interface.load();
    if (!opened) {
        side.error = "the generic sensor did not open";
    } else {
        FeedAndDrain(
            handle, *g_Interface.load(), GenericBlock(), 0,
            [](int64 f) { return int32_t(NivoraSim::GenericSensorSim::ValueAt(uint64_t(f % kBlockFrames), 0)); }, side);
    }
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    ZKSensor::SetHWInterfaceMaker(kRS232, nullptr);
    return side;
}

// Each iteration runs both sides once; the rates reported and judged are
// the medians over the iterations (a busy machine slows single runs), the
// losses count in every one.
void BM_PRX3366StoredFramesBesideGeneric(benchmark::State& state)
{
    std::vector<double> ratios, frameRates, values, genericValues, callerCpu, processCpu;
    double lost = 0.0;
    double genericLost = 0.0;
    for (auto _ : state) {
        const Side prx = RunPRX3366();
        const Side generic = RunGeneric();
        state.SetIterationTime(prx.seconds > 0.0 ? prx.seconds : 1.0);
        if (!prx.error.empty() || !generic.error.empty()) {
            state.SkipWithError((prx.error + " " + generic.error).c_str());
            return;
        }
        ratios.push_back(generic.ValuesPerSecond() > 0.0 ? prx.ValuesPerSecond() / generic.ValuesPerSecond() : 0.0);
        frameRates.push_back(prx.FramesPerSecond());
        values.push_back(prx.ValuesPerSecond());
        genericValues.push_back(generic.ValuesPerSecond());
        const double count = double(prx.frames) * kValues;
        callerCpu.push_back(count > 0.0 ? prx.callerCpuMs / (count / 1e6) : 0.0);
        processCpu.push_back(count > 0.0 ? prx.processCpuMs / (count / 1e6) : 0.0);
        lost += double(prx.lost);
        genericLost += double(generic.lost);
    }
    const double ratio = BenchMeasure::Percentile(ratios, 0.5);
    const double frames = BenchMeasure::Percentile(frameRates, 0.5);
    state.counters["Mvalues_per_s"] = BenchMeasure::Percentile(values, 0.5) / 1e6;
    state.counters["frames_per_s"] = frames;
    state.counters["generic_Mvalues_per_s"] = BenchMeasure::Percentile(genericValues, 0.5) / 1e6;
    state.counters["vs_generic"] = ratio;
    state.counters["vs_generic_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["x_sensor_rate"] = frames / 75000.0;
    state.counters["caller_cpu_ms_per_Mvalue"] = BenchMeasure::Percentile(callerCpu, 0.5);
    state.counters["process_cpu_ms_per_Mvalue"] = BenchMeasure::Percentile(processCpu, 0.5);
    state.counters["lost_frames"] = lost;
    state.counters["generic_lost_frames"] = genericLost;
    if (BenchMeasure::FailOnLoss(state, lost + genericLost, "frames")) {
        return;
    }
    // Goals, not failures: half the generic sensor's values per second, and
    // ten times the sensor's 75000 frames/s.
    BenchMeasure::ReportFloor(state, "floor_vs_generic", ratio, 0.5);
    BenchMeasure::ReportFloor(state, "floor_frames_per_s", frames, 750000.0);
}

}  // namespace

BENCHMARK(BM_PRX3366StoredFramesBesideGeneric)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
