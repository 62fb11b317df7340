// The simulated TBV8386 streams "3AEM" packets on its data port at 25 kHz
// (ten times its own rate; unpaced, the flood overruns the driver's ring
// buffer before the conversion catches up): segment mode with every value the mode allows (six
// additional values, the 32 segment values, six statistics: 44 a frame; the
// four edge values belong to the other modes, and a header with both would
// switch the mode with every packet). Once into libNivora.so
// (OpenSensorTCPIP, TransferDataTS), and once, in the same run, into a
// plain recv() loop that parses the packets and checks and scales every
// value by its signal as the sensor's manual gives it for Ethernet. Both
// check the frame counter, so a lost frame shows on either side, and fold
// every raw and scaled value into one sum: the run fails when they differ. The driver must reach 12 500 frames
// a second (five times the sensor's 2500 Hz) and half the drain's bytes a
// second. The second benchmark streams a "3DIV" record of four video signals
// behind every frame and reads both per frame (Get_VideoStreamSignal, then
// TransferDataTS); 2000 frames a second or more, no record skipped.
#include "Nivora.h"

#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"
#include "BenchSupport/PacketDrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kT86Frames = 100000;
constexpr int kT86Values = 44;

std::string T86AllSegments()
{
    std::string out;
    for (int n = 1; n <= 8; ++n) {
        for (const char* item : {"A", "B", "D", "C"}) {
            out += (out.empty() ? "S" : " S") + std::to_string(n) + item;
        }
    }
    return out;
}

void T86Configure(NivoraSim::AsciiSensorSim& sim, bool video)
{
    sim.LoadModel("TBV8386");
    sim.SetEntry("answer", "MEASMODE", "SEGMENT");
    sim.SetEntry("answer", "OUTDIA_ETH", "NONE");
    sim.SetEntry("answer", "OUTSEG_ETH", video ? "S1A" : T86AllSegments());
    sim.SetEntry("answer", "OUTADD_ETH", "NBEDGES NBPINS NBGAPS COUNTER TIMESTAMP STATE");
    sim.SetEntry("answer", "OUTSTATISTIC_ETH", video ? "NONE" : "MIN MAX PEAK2PEAK MIN2 MAX2 PEAK2PEAK2");
    sim.SetEntry("answer", "OUTVID_ETH", video ? "RAW LIGHT LIGHTTAB THRES" : "NONE");
    sim.SetEntry("video", "every", "1");
    sim.SetEntry("stream", "perpacket", video ? "1" : "10");
    // Ten times the sensor's rate (video: above the 2000 a second asked).
    sim.SetEntry("stream", "rate", video ? "3000" : "25000");
}

using T86Run = BenchDrain::Drained;

// The signal at each frame position in segment mode: counter, time stamp,
// state, numbers of edges, pins and gaps, the 32 segment values, the six
// statistic values.
int T86Signal(int position)
{
    return position < 6 ? 36 + position : position < 38 ? 4 + (position - 6) : 42 + (position - 38);
}

// One value on Ethernet by its signal: when it is valid, its error codes
// and its unit.
double T86Scale(int32_t word, int position)
{
    const int signal = T86Signal(position);
    const uint32_t u = uint32_t(word);
    switch (signal) {
    case 36:
        return double(u);
    case 37:
        return double(u) / 1000000.0;
    case 38:
        return BenchValues::ValidOrError((u & 0x3FFFu) == 0 && (u & 0x700000u) == 0, false, double(u));
    case 39:
    case 40:
    case 41:
        return double(word & 0x7FFFFFFF);
    default:
        // Diameters, segments and statistics in nm; the top codes are errors.
        return BenchValues::ValidOrError(word < 2147483392, word >= 2147483392, double(word) / 1000000.0);
    }
}

T86Run T86Driver()
{
    T86Run run;
    NivoraSim::AsciiSensorSim sim;
    T86Configure(sim, false);
    if (!BenchDrain::StartStreamSim(sim, true, run.error)) {
        return run;
    }
    const int32_t handle = BenchDrain::OpenOnSim(sim, 37, false, 0, run.error);
    if (handle < 0) {
        return run;
    }
    run.sumValues = true;
    BenchDrain::TransferStream(sim, handle, kT86Values, 0, 4096, kT86Frames, {1u << 18}, true, run);
    if (run.frames < kT86Frames && run.error.empty()) {
        run.error = "frames missing";
    }
    return run;
}

T86Run T86Drain()
{
    NivoraSim::AsciiSensorSim sim;
    T86Configure(sim, false);
    // Its packets carry a 32-byte header.
    return BenchDrain::DrainStream(sim, true, kT86Frames, 32, kT86Values, T86Scale);
}

void BM_TBV8386Packets(benchmark::State& state)
{
    for (auto _ : state) {
        const T86Run driver = T86Driver();
        const T86Run drain = T86Drain();
        BenchDrain::ReportBytesBeside(state, driver, drain, 12500.0, "fewer than 12500 frames a second");
    }
}
BENCHMARK(BM_TBV8386Packets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TBV8386VideoPerFrame(benchmark::State& state)
{
    for (auto _ : state) {
        NivoraSim::AsciiSensorSim sim;
        T86Configure(sim, true);
        std::string error;
        if (!BenchDrain::StartStreamSim(sim, true, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Four signals are 6 KB a record: the default 1 MB ring holds only
        // 56 ms of this stream. On a loaded machine the paced simulator falls
        // behind and then sends what it owes at once, more than that ring
        // holds. A program that streams video sizes its ring likewise.
        const int32_t handle = BenchDrain::OpenOnSim(sim, 37, false, 64 << 20, error);
        if (handle < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        constexpr uint64_t kFrames = 10000;
        sim.SetStreamLimit(kFrames);
        const Clock::time_point start = Clock::now();
        sim.SetStreaming(true);
        uint64_t frames = 0;
        uint64_t skipped = 0;
        uint64_t lateFrames = 0;
        int64_t previous = -1;
        std::vector<char> pixels(4096);
        int32_t values[7];
        double scaled[7];
        while (frames < kFrames && error.empty()) {
            // The command waits for the record itself, bounded.
            SetParameterInt(handle, "SP_WaitVideoTimeout", 2000);
            if (ExecSCmd(handle, "Get_VideoStreamSignal") != 0) {
                error = "Get_VideoStreamSignal: " + BenchDrain::ApiError(handle);
                break;
            }
            uint32_t len = uint32_t(pixels.size());
            GetParameterBinary(handle, "SA_VideoRaw", pixels.data(), &len);
            // The record number from the first two pixels of the raw signal.
            const uint16_t p0 = uint16_t(uint8_t(pixels[0]) | uint8_t(pixels[1]) << 8);
            int64_t record = previous + 1;
            if (NivoraSim::InterleavedVideoPixel(uint64_t(record), 0, 0) != p0) {
                for (int64_t k = record + 1; k < record + 100000; ++k) {
                    if (NivoraSim::InterleavedVideoPixel(uint64_t(k), 0, 0) == p0) {
                        skipped += uint64_t(k - record);
                        record = k;
                        break;
                    }
                }
            }
            previous = record;
            // The frame goes out behind its record and may still be on its
            // way: wait for it by the clock. Giving up after a number of
            // tries left it unread, and the next record read dropped it.
            int32_t read = 0;
            double stamp = 0.0;
            const Clock::time_point asked = Clock::now();
            bool waited = false;
            while (read == 0 && Clock::now() - asked < std::chrono::seconds(2)) {
                if (TransferDataTS(handle, values, scaled, 7, &read, &stamp) != 0) {
                    error = "TransferDataTS: " + BenchDrain::ApiError(handle);
                    break;
                }
                if (read == 0) {
                    waited = true;
                    std::this_thread::yield();
                }
            }
            if (error.empty() && read == 0) {
                error = "no frame behind video record " + std::to_string(record);
            }
            lateFrames += waited ? 1 : 0;
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        sim.Stop();
        state.SetIterationTime(seconds);
        const double fps = seconds > 0 ? double(frames) / seconds : 0.0;
        state.counters["frames_per_s"] = fps;
        state.counters["video_bytes_per_s"] = fps * 4 * 768 * 2;
        state.counters["skipped_records"] = double(skipped);
        state.counters["frames_waited_for"] = double(lateFrames);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
        } else if (skipped != 0) {
            state.SkipWithError("video records skipped");
        }
        // Goal, not a failure: 2000 frames a second.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", fps, 2000.0);
    }
}
BENCHMARK(BM_TBV8386VideoPerFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
