// A simulated QNV8916 streams binary frames of 8 values (FF FF and 16-bit
// words) on its TCP data port, unpaced. Once into libNivora.so over its two
// connections and out through TransferDataTS, and once, in the same run,
// into a plain recv() loop that decodes and scales the same frames (the
// driver hands out every value raw and scaled). Value c of frame n
// is (n + c) mod 32768, so both sides check that no frame is lost, damaged
// or out of order, and both fold every raw and scaled value into one sum:
// the run fails when they differ. Each side runs three times in turn, the best run of
// each counts. Counters: frames per second of both and their ratio,
// frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

constexpr int32_t kQNV8916 = 7;
constexpr int kValues = 8;
constexpr uint64_t kFrames = 1800000;

bool StartSim(AsciiSensorSim& sim)
{
    if (!sim.LoadModel("QNV8916")) {
        return false;
    }
    sim.SetEntry("answer", "SOD?", "9,9,9,9,9,9,9,9");
    sim.SetPaced(false);
    sim.SetStreamLimit(kFrames);
    return sim.StartTcp();
}

// Every value of a frame against the running number.
struct SequenceCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(const int32_t* values)
    {
        const int64_t first = values[0];
        if (next >= 0 && first != next) {
            ++gaps;
        }
        for (int c = 1; c < kValues; ++c) {
            if (values[c] != ((first + c) & 0x7FFF)) {
                ++gaps;
            }
        }
        next = (first + 1) & 0x7FFF;
    }
};

struct Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    bool ok = false;
    BenchValues::ValueSum values{kValues};
};

// Output c in distance mode as the controller's manual gives it: the
// distance over the head's range (its "SCA" answer, 10), the intensity in
// percent of 4095, the others as they come.
double ScaleOutput(int32_t r, int c)
{
    constexpr double kRange = 10.0;
    switch (c) {
    case 0:
        return double(r) * kRange / 32767.0;
    case 3:
        return double(r) * 100.0 / 4095.0;
    default:
        return double(r);
    }
}

void Judge(Result& result, const SequenceCheck& check)
{
    result.gaps = check.gaps;
    result.ok = result.frames == kFrames && check.gaps == 0;
}

// The plain peer: a socket on the data port, the frames decoded as they come.
Result DrainPlain()
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        return result;
    }
    const int fd = BenchStream::ConnectLoopback(sim.DataTcpPort());
    if (fd < 0) {
        return result;
    }
    std::vector<uint8_t> chunk(1 << 16);
    std::vector<uint8_t> frame;
    int32_t values[kValues];
    double scaled[kValues];
    SequenceCheck check;
    const size_t frameBytes = 2 + 2 * kValues;
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 60, false, BenchStream::StreamOn(sim), [&] { return result.frames < kFrames; },
        [&](ssize_t n) {
            for (ssize_t i = 0; i < n; ++i) {
                frame.push_back(chunk[size_t(i)]);
                if (frame.size() == frameBytes) {
                    if (frame[0] != 0xFF || frame[1] != 0xFF) {
                        ++check.gaps;
                    } else {
                        for (int c = 0; c < kValues; ++c) {
                            values[c] = int32_t(frame[2 + 2 * size_t(c)]) << 8 | frame[3 + 2 * size_t(c)];
                            scaled[c] = ScaleOutput(values[c], c);
                        }
                        result.values.Take(values, scaled);
                        check.Take(values);
                    }
                    ++result.frames;
                    frame.clear();
                }
            }
        });
    result.callerCpuMs = read.callerCpuMs;
    result.processCpuMs = read.processCpuMs;
    close(fd);
    sim.Stop();
    result.framesPerSecond = read.Rate(result.frames);
    Judge(result, check);
    return result;
}

// The driver: open on TCP/IP with both ports, read the selection, go on,
// then TransferDataTS until every frame is in.
Result DrainDriver(std::string& error)
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        error = "no simulator";
        return result;
    }
    const int32_t handle = CreateSensorInstance(kQNV8916);
    SetParameterInt(handle, "IP_RemotePort", sim.TcpPort());
    SetParameterInt(handle, "IP_DataPort", sim.DataTcpPort());
    // The unpaced device outruns any consumer for a while: the ring holds
    // the whole run, so the figure is the driver's pace.
    SetParameterInt(handle, "IP_RingBufferSize", int32_t(kFrames * 18 * 2));
    SetParameterDouble(handle, "CP_SensorAnswerTimeout", 3000.0);
    char text[2048] = {};
    auto fail = [&](const char* step) {
        GetError(handle, text, int32_t(sizeof text));
        error = std::string(step) + ": " + text;
    };
    if (OpenSensorTCPIP(handle, "127.0.0.1") != 0) {
        fail("OpenSensorTCPIP");
        ReleaseSensorInstance(handle);
        return result;
    }
    ClearAllParameters(handle);
    if (ExecSCmd(handle, "Get_OutputData") != 0) {
        fail("Get_OutputData");
    } else if (ExecSCmd(handle, "Continue") != 0) {
        fail("Continue");
    }
    SequenceCheck check;
    const BenchStream::LoopResult loop =
        BenchStream::TransferEach(handle, kValues, 4096, kFrames, BenchStream::LoopRules(), error,
                                  BenchStream::StreamOn(sim), [&](const int32_t* frame, const double* scaled) {
                                      check.Take(frame);
                                      result.values.Take(frame, scaled);
                                  });
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    Judge(result, check);
    return result;
}

void BM_QNV8916DataPort(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        Result driver;
        Result plain;
        BenchStream::BestOfRounds(
            3, error, plain, driver, [] { return DrainPlain(); }, [&] { return DrainDriver(error); });
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double values = double(driver.frames) * kValues;
        state.counters["frames_per_s"] = driver.framesPerSecond;
        state.counters["drain_frames_per_s"] = plain.framesPerSecond;
        state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
        const double lost = double(int64_t(kFrames) - int64_t(driver.frames) + driver.gaps);
        state.counters["lost_frames"] = lost;
        state.counters["drain_lost_frames"] = double(int64_t(kFrames) - int64_t(plain.frames) + plain.gaps);
        state.counters["caller_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.callerCpuMs / (values / 1e6) : 0.0;
        state.counters["process_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.processCpuMs / (values / 1e6) : 0.0;
        if (BenchMeasure::FailOnLoss(state, lost, "frames") ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
        // Goal, not a failure: five times the device's top rate of 31250 frames/s.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driver.framesPerSecond, 156250.0);
    }
}

}  // namespace

BENCHMARK(BM_QNV8916DataPort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
