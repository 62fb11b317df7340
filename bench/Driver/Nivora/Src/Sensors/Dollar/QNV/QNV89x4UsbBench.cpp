// A simulated QNV8964 on a fake bulk USB device, driven through the
// driver's exports compiled into the program (the USB transport seam is not
// reachable inside libNivora.so):
//
// - BM_UsbWordsIntoTransfer: 983 040 binary frames of 16 values as words
//   (0xFFFF, the values, 0xFEFE), sent three times over, queued on the
//   device in 16 KiB pieces, one to each read the host arms, decoded by
//   the driver and taken out with TransferDataTS (woken by its data
//   event, as the drain is by its read's). Value c of frame n is (n + c) mod 32768, so every
//   frame is checked; a lost or damaged one fails the run. Beside it
//   BM_PlainMemcpyOfTheWords copies the same words in the same pieces into
//   a buffer and out again, and BM_PlainDecodeOfTheWords also checks each
//   frame's FFFF and FEFE and decodes, checks and scales every value as the
//   controller's manual gives it; the driver's values and the decoded ones,
//   folded into one sum each, must be equal ("vs_decode"). In the same
//   run a plain drain reads the same pieces from a second fake device fed
//   the same way, as a user-space program reads a bulk pipe (four reads
//   armed, the oldest waited for, no second thread), and decodes them as
//   the plain decoding does ("vs_drain"); the driver, the drain and the
//   drain again as a control run in rounds whose order turns, the feed on
//   a core of its own.
// - BM_NewestSpectrumOnAFullRing: 250 spectra of 2048 values (over 98 % of
//   a 1 MiB ring) and one Get_Spectrum in the newest mode, which must return
//   the last with 249 passed over; p50/p99 of the call. Beside it
//   BM_PlainNewestSearch finds the last header in a copy of the same ring
//   bytes and swaps its values out.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "AsciiUsbWordLink.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/ValueSum.h"
#include "FakeUsbDevice.h"
#include "Platform/PlatformError.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using BenchMeasure::CpuMs;
using BenchMeasure::FailOnLoss;
using BenchMeasure::Percentile;
using NivoraSim::AsciiSensorSim;
using NivoraSim::AsciiUsbWordLink;

constexpr uint16 kVendor = 0x4e56;
constexpr uint16 kProduct = 0x8964;
constexpr uint8 kIn = 0x82;
constexpr uint8 kOut = 0x06;
constexpr int kOutputs = 16;
constexpr size_t kPiece = 16384;
// The words of 30 × 32768 frames: whole pieces and whole cycles of the
// values, so a run sends them kPasses times over and frame n is still
// (n + c) mod 32768. A run of about a third of a second.
constexpr uint64_t kStreamFrames = 30 * 32768;
constexpr int kPasses = 3;
constexpr uint64_t kFrames = kPasses * kStreamFrames;
// Reads armed on the IN pipe at once: the driver's default (IP_UsbReadBufCnt).
constexpr int kReads = 4;
constexpr int kSpectra = 250;
// Enough rounds that the median
// stands above the single rounds' spread on a shared machine.
constexpr int kRounds = 7;
constexpr int32_t kRingBytes = 4 << 20;
// One frame on the link (FFFF, the values, FEFE) and in the ring (FF FF, the values).
constexpr uint64_t kFrameWordBytes = 4 + 2 * kOutputs;
constexpr uint64_t kFrameBytes = 2 + 2 * kOutputs;
static_assert(kStreamFrames * kFrameWordBytes % kPiece == 0, "the stream is whole pieces");
constexpr int kSpectrumValues = 2048;
// The whole frames' values of one piece.
constexpr int32_t kPieceValues = int32_t(kPiece / kFrameWordBytes) * kOutputs;

// The frames as the controller sends them on the USB link.
const std::string& FrameStream()
{
    static const std::string words = [] {
        std::string out;
        out.reserve(size_t(kStreamFrames) * (4 + 2 * kOutputs));
        for (uint64_t n = 0; n < kStreamFrames; ++n) {
            out += AsciiUsbWordLink::Word(0xFFFF);
            for (int c = 0; c < kOutputs; ++c) {
                out += AsciiUsbWordLink::Word(uint16_t((n + uint64_t(c)) & 0x7FFF));
            }
            out += AsciiUsbWordLink::Word(0xFEFE);
        }
        return out;
    }();
    return words;
}

// The stream of frames kPasses times, the same for the driver and the
// plain drain: the pieces queue on the device, which hands one to each read
// the host arms, so the feed does not wait for the reads; mayGo holds the
// next piece back (sleeping, not spinning on a core the host needs) until
// it says the host's buffer has room for it. Returns when the host has handled them
// all (every read armed again), or at once when stop is set.
void StreamPieces(FakeUsbDevice& device, const std::vector<std::string>& pieces,
                  const std::function<bool(size_t)>& mayGo, const std::atomic<bool>& stop)
{
    BenchCores::PinToSimulator();
    size_t at = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (const std::string& piece : pieces) {
            while (!mayGo(at)) {
                if (stop.load()) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            device.SendIn(kIn, piece);
            at += piece.size();
        }
    }
    while (device.PendingReads(kIn) < kReads && !stop.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// A QNV8964 on a fake device whose commands the simulator answers in words.
class UsbQNV8964 {
public:
    explicit UsbQNV8964(int32_t ringBytes) : m_Handle(CreateSensorInstance(12))
    {
        m_Sim.LoadModel("QNV8964");
        m_Sim.SetEntry("answer", "SOD?", "9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9");
        m_Device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
            {0, {{0, {{kIn, Platform::kUsbPipeBulk, 512, 0}, {kOut, Platform::kUsbPipeBulk, 512, 0}}}}}});
        m_Backend.AddDevice(m_Tree.AddInterface("1-4", kVendor, kProduct, 0, 1, 6), m_Device);
        m_Device->SetWriteObserver([this](uint8 endpoint, const std::string& bytes) {
            if (endpoint == kOut) {
                Deliver(m_Link.HostWrote(bytes), 512);
            }
        });
        SetParameterInt(m_Handle, "IP_UsbVendorId", kVendor);
        SetParameterInt(m_Handle, "IP_UsbProductId", kProduct);
        SetParameterInt(m_Handle, "IP_AutomaticMode", 0);
        SetParameterInt(m_Handle, "IP_RingBufferSize", ringBytes);
        SetParameterInt(m_Handle, "IP_UsbReadBufSize", int32_t(kPiece));
        SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 3000.0);
        m_Open = OpenSensorWinUSB(m_Handle, 0) == 0;
        ClearAllParameters(m_Handle);
        m_Open = m_Open && ExecSCmd(m_Handle, "Get_OutputData") == 0;
    }
    ~UsbQNV8964()
    {
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
        m_Device->SetWriteObserver(nullptr);
    }
    UsbQNV8964(const UsbQNV8964&) = delete;
    UsbQNV8964& operator=(const UsbQNV8964&) = delete;

    bool Ok() const { return m_Open; }
    int32_t Handle() const { return m_Handle; }

    // Each piece to a read that waits for it; returns when the host has
    // handled them all (every read armed again).
    void Deliver(const std::string& words, size_t piece)
    {
        for (size_t at = 0; at < words.size(); at += piece) {
            while (m_Device->PendingReads(kIn) == 0) {
                std::this_thread::yield();
            }
            m_Device->SendIn(kIn, words.substr(at, piece));
        }
        while (m_Device->PendingReads(kIn) < kReads) {
            std::this_thread::yield();
        }
    }

    FakeUsbDevice& Device() { return *m_Device; }

private:
    int32_t m_Handle;
    AsciiSensorSim m_Sim;
    AsciiUsbWordLink m_Link{m_Sim};
    FakeUsbTree m_Tree;
    FakeUsbBackend m_Backend;
    std::shared_ptr<FakeUsbDevice> m_Device;
    bool m_Open = false;
};

double g_MemcpyBytesPerSecond = 0.0;

void BM_PlainMemcpyOfTheWords(benchmark::State& state)
{
    const std::string& words = FrameStream();
    std::vector<char> buffer(words.size());
    std::vector<char> out(kPiece);
    double seconds = 0.0;
    for (auto _ : state) {
        XJExactTimeDiff timer;
        for (size_t at = 0; at < words.size(); at += kPiece) {
            const size_t n = std::min(kPiece, words.size() - at);
            std::memcpy(buffer.data() + at, words.data() + at, n);
            std::memcpy(out.data(), buffer.data() + at, n);
            benchmark::DoNotOptimize(out.data());
        }
        const double elapsed = timer.GetTimeDiff() / 1000.0;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    const double bytes = double(words.size()) * double(state.iterations());
    g_MemcpyBytesPerSecond = seconds > 0.0 ? bytes / seconds : 0.0;
    state.counters["MB_per_s"] = g_MemcpyBytesPerSecond / 1e6;
}
BENCHMARK(BM_PlainMemcpyOfTheWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Output c in distance mode: the distance over the head's range, the
// intensity in percent of 4095, the others as they come. The sensor is
// opened without its automatic set-up and never asked its range: while
// that is unknown the distance comes as it is.
double ScaleOutput(int32_t r, int c)
{
    constexpr double kRange = 0.0;
    switch (c) {
    case 0:
        return kRange == 0.0 ? double(r) : double(r) * kRange / 32767.0;
    case 3:
        return double(r) * 100.0 / 4095.0;
    default:
        return double(r);
    }
}

// The values of frame n that differ from what the stream carries; both
// sides check every frame so.
uint64_t WrongValues(const int32_t* raw, uint64_t n)
{
    uint64_t wrong = 0;
    for (int c = 0; c < kOutputs; ++c) {
        wrong += raw[c] != int32_t((n + uint64_t(c)) & 0x7FFF) ? 1 : 0;
    }
    return wrong;
}

// Frame n on the link: its FFFF and FEFE checked, its 16 words between
// them decoded, each checked and scaled, and folded into sum; gives the
// count of what was wrong.
uint64_t DecodeFrame(const uint8_t* f, uint64_t n, int32_t* raw, double* scaled, BenchValues::ValueSum& sum)
{
    uint64_t wrong = 0;
    if ((f[0] & f[1]) != 0xFF || f[kFrameWordBytes - 2] != 0xFE || f[kFrameWordBytes - 1] != 0xFE) {
        ++wrong;
    }
    f += 2;
    for (int c = 0; c < kOutputs; ++c) {
        raw[c] = int32_t(f[2 * c] | f[2 * c + 1] << 8);
        scaled[c] = ScaleOutput(raw[c], c);
    }
    wrong += WrongValues(raw, n);
    sum.Take(raw, scaled);
    return wrong;
}

double g_DecodeBytesPerSecond = 0.0;
BenchValues::ValueSum g_DecodedValues;

// The plain copy, and every whole frame copied so far decoded from the
// buffer: its FFFF and FEFE checked, its 16 words between them decoded,
// each checked and scaled.
void BM_PlainDecodeOfTheWords(benchmark::State& state)
{
    double wrong = 0.0;
    const std::string& words = FrameStream();
    std::vector<uint8_t> buffer(words.size());
    std::vector<char> out(kPiece);
    int32_t raw[kOutputs];
    double scaled[kOutputs];
    double seconds = 0.0;
    for (auto _ : state) {
        // One pass's values, to set beside one run of the driver's.
        g_DecodedValues = BenchValues::ValueSum(kOutputs);
        XJExactTimeDiff timer;
        for (int pass = 0; pass < kPasses; ++pass) {
            const uint64_t first = uint64_t(pass) * kStreamFrames;
            size_t frame = 0;
            for (size_t at = 0; at < words.size(); at += kPiece) {
                const size_t n = std::min(kPiece, words.size() - at);
                std::memcpy(buffer.data() + at, words.data() + at, n);
                std::memcpy(out.data(), buffer.data() + at, n);
                for (; frame + kFrameWordBytes <= at + n; frame += kFrameWordBytes) {
                    wrong += double(DecodeFrame(buffer.data() + frame, first + uint64_t(frame / kFrameWordBytes), raw,
                                                scaled, g_DecodedValues));
                }
            }
        }
        const double elapsed = timer.GetTimeDiff() / 1000.0;
        seconds += elapsed;
        state.SetIterationTime(elapsed);
    }
    const double bytes = double(words.size()) * kPasses * double(state.iterations());
    g_DecodeBytesPerSecond = seconds > 0.0 ? bytes / seconds : 0.0;
    state.counters["MB_per_s"] = g_DecodeBytesPerSecond / 1e6;
    FailOnLoss(state, wrong, "frames");
}
BENCHMARK(BM_PlainDecodeOfTheWords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One side's run of the whole stream.
struct Run {
    double bytesPerSecond = 0.0;
    uint64_t frames = 0;
    uint64_t wrong = 0;
    double processCpuMs = 0.0;
    double callerCpuMs = 0.0;
    BenchValues::ValueSum values{kOutputs};
    std::string error;

    bool Ok() const { return error.empty() && frames == kFrames && wrong == 0; }
};

// The device's pieces, cut before any clock starts.
const std::vector<std::string>& Pieces()
{
    static const std::vector<std::string> pieces = [] {
        const std::string& words = FrameStream();
        std::vector<std::string> out;
        for (size_t at = 0; at < words.size(); at += kPiece) {
            out.push_back(words.substr(at, kPiece));
        }
        return out;
    }();
    return pieces;
}

// The device waits while the frames the host has not yet taken would fill
// half the driver's ring, so that no frame is dropped for room; the plain
// drain is fed by the same rule.
std::function<bool(size_t)> MayGo(const std::atomic<uint64_t>& drained)
{
    return [&drained](size_t at) {
        const uint64_t sent = uint64_t(at) / kFrameWordBytes;
        const uint64_t done = drained.load(std::memory_order_relaxed);
        return sent <= done || (sent - done) * kFrameBytes < uint64_t(kRingBytes / 2);
    };
}

// The clock from before the feed starts to the last frame taken; the
// feeding thread is joined after it stopped.
template <class Body>
void Timed(Run& run, FakeUsbDevice& device, const std::atomic<uint64_t>& drained, Body&& body)
{
    std::atomic<bool> stop{false};
    const auto mayGo = MayGo(drained);
    const double cpu0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double caller0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    XJExactTimeDiff timer;
    std::thread feed([&] { StreamPieces(device, Pieces(), mayGo, stop); });
    body();
    const double seconds = timer.GetTimeDiff() / 1000.0;
    run.processCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    run.callerCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - caller0;
    if (!run.Ok()) {
        stop.store(true);
    }
    feed.join();
    run.bytesPerSecond = seconds > 0.0 ? double(FrameStream().size()) * kPasses / seconds : 0.0;
}

// The driver: its USB reader thread, its ring, TransferDataTS.
Run DriverRun()
{
    Run run;
    UsbQNV8964 sensor(kRingBytes);
    if (!sensor.Ok()) {
        run.error = "the QNV8964 did not open on the fake device";
        return run;
    }
    std::vector<int32_t> raw(16384);
    std::vector<double> scaled(raw.size());
    int32_t frameRaw[kOutputs];
    double frameScaled[kOutputs];
    // The caller sleeps on the descriptor the C API gives for waiting, as a
    // C user would, woken once a piece's worth of values is there: the
    // drain too sleeps until a piece has come.
    uintptr_t eventFd = 0;
    if (SetIntExecSCmd(sensor.Handle(), "DataAvail_Event", "IP_EventOnAvailableValues", kPieceValues) != 0 ||
        GetParameterDWORD_PTR(sensor.Handle(), "IA_DataAvailEvent", &eventFd) != 0 || eventFd == 0) {
        run.error = "DataAvail_Event failed";
        return run;
    }
    std::atomic<uint64_t> drained{0};
    Timed(run, sensor.Device(), drained, [&] {
        int32_t pending = 0;
        XJExactTimeDiff deadline(20000.0);
        while (run.frames < kFrames && deadline.GetRemainingTime() > 0.0) {
            // A time-out still takes what is there: the last values of a
            // run may not fill the threshold.
            pollfd p{int(eventFd), POLLIN, 0};
            poll(&p, 1, 10);
            int32_t read = 0;
            double stamp = 0.0;
            if (TransferDataTS(sensor.Handle(), raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp) != 0) {
                run.error = "TransferDataTS failed";
                break;
            }
            for (int32_t i = 0; i < read;) {
                if (pending == 0 && read - i >= kOutputs) {
                    run.wrong += WrongValues(raw.data() + i, run.frames);
                    run.values.Take(raw.data() + i, scaled.data() + i);
                    ++run.frames;
                    i += kOutputs;
                    continue;
                }
                // A frame split between two transfers is put together first.
                frameRaw[pending] = raw[size_t(i)];
                frameScaled[pending] = scaled[size_t(i)];
                ++i;
                if (++pending == kOutputs) {
                    run.wrong += WrongValues(frameRaw, run.frames);
                    run.values.Take(frameRaw, frameScaled);
                    pending = 0;
                    ++run.frames;
                }
            }
            drained.store(run.frames, std::memory_order_relaxed);
        }
    });
    return run;
}

// The plain drain: a second fake device fed the same way, opened and read
// as a user-space program reads a bulk pipe, on the caller's thread alone:
// kReads reads of a piece each armed at once, the oldest waited for on its
// event, its bytes taken, the read armed again, and every whole frame
// checked, decoded and scaled as the plain decoding does.
Run DrainRun()
{
    Run run;
    FakeUsbBackend backend;
    const std::string path = "drain:1.0";
    auto device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
        {0, {{0, {{kIn, Platform::kUsbPipeBulk, 512, 0}, {kOut, Platform::kUsbPipeBulk, 512, 0}}}}}});
    backend.AddDevice(path, device);
    std::unique_ptr<Platform::UsbDeviceHandle> deviceHandle;
    std::unique_ptr<Platform::UsbInterfaceHandle> pipe;
    if (!Platform::GetUsbBackend().OpenDevice(path.c_str(), deviceHandle) || !deviceHandle->Initialize(pipe)) {
        run.error = "the drain's device did not open";
        return run;
    }
    struct Read {
        Platform::UsbOverlapped overlapped;
        std::vector<uint8_t> block = std::vector<uint8_t>(kPiece);
    };
    std::vector<std::unique_ptr<Read>> reads;
    const auto arm = [&](Read& read) {
        return pipe->ReadPipe(kIn, read.block.data(), uint32(kPiece), read.overlapped) ||
               Platform::GetLastError() == Platform::kErrorIoPending;
    };
    for (int i = 0; i < kReads; ++i) {
        reads.push_back(std::make_unique<Read>());
        if (!arm(*reads.back())) {
            run.error = "the drain could not arm its reads";
            return run;
        }
    }
    // The bytes taken and not yet decoded: whole frames leave, a split one
    // waits at the front for the rest.
    std::vector<uint8_t> inbox(kPiece + kFrameWordBytes);
    size_t held = 0;
    int32_t raw[kOutputs];
    double scaled[kOutputs];
    std::atomic<uint64_t> drained{0};
    Timed(run, *device, drained, [&] {
        size_t current = 0;
        XJExactTimeDiff deadline(20000.0);
        while (run.frames < kFrames && deadline.GetRemainingTime() > 0.0) {
            Read& read = *reads[current];
            if (Platform::WaitForSingleObject(read.overlapped.GetEvent(), 20) != Platform::kWaitObject0) {
                continue;
            }
            uint32 got = 0;
            if (!pipe->GetOverlappedResult(read.overlapped, &got, false)) {
                run.error = "a bulk read failed";
                break;
            }
            std::memcpy(inbox.data() + held, read.block.data(), got);
            held += got;
            if (!arm(read)) {
                run.error = "a bulk read could not be armed again";
                break;
            }
            current = (current + 1) % reads.size();
            size_t at = 0;
            for (; at + kFrameWordBytes <= held; at += kFrameWordBytes) {
                run.wrong += DecodeFrame(inbox.data() + at, run.frames, raw, scaled, run.values);
                ++run.frames;
            }
            held -= at;
            std::memmove(inbox.data(), inbox.data() + at, held);
            drained.store(run.frames, std::memory_order_relaxed);
        }
    });
    return run;
}

// Rounds of the driver, the plain USB drain and the drain again as a
// control, in turned order (Rounds.h), the feeding thread on a core of its
// own and the measured side on the others (BenchCores.h). vs_drain is the
// driver ÷ that drain; vs_decode the driver ÷ the plain decoding from
// memory, which has no device, no handoff and no second thread.
void BM_UsbWordsIntoTransfer(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    // Words and pieces made before any side's clock starts.
    Pieces();
    for (auto _ : state) {
        Run driver;
        Run drain;
        Run control;
        std::vector<double> driverRates;
        double driverSeconds = 0.0;
        double processCpuMs = 0.0;
        double callerCpuMs = 0.0;
        double drainCallerCpuMs = 0.0;
        double lost = 0.0;
        std::string error;
        BenchRounds::Ratios ratios;
        const bool ok = BenchRounds::Alternate(
            kRounds,
            [&](BenchRounds::Side side) {
                Run& r = side == BenchRounds::Side::Driver  ? driver
                         : side == BenchRounds::Side::Drain ? drain
                                                            : control;
                r = side == BenchRounds::Side::Driver ? DriverRun() : DrainRun();
                const char* who = side == BenchRounds::Side::Driver ? "the driver" : "the plain drain";
                if (side == BenchRounds::Side::Driver) {
                    lost += double(kFrames - std::min(kFrames, r.frames)) + double(r.wrong);
                    processCpuMs += r.processCpuMs;
                    callerCpuMs += r.callerCpuMs;
                    driverSeconds += double(FrameStream().size()) * kPasses / r.bytesPerSecond;
                    driverRates.push_back(r.bytesPerSecond);
                } else if (side == BenchRounds::Side::Drain) {
                    drainCallerCpuMs += r.callerCpuMs;
                }
                if (!r.Ok() && error.empty()) {
                    error = std::string(who) + ": " +
                            (r.error.empty() ? std::to_string(kFrames - std::min(kFrames, r.frames) + r.wrong) +
                                                   " frames lost or wrong"
                                             : r.error);
                }
                return r.Ok() ? r.bytesPerSecond : 0.0;
            },
            [&] {
                return BenchValues::SameValues(state, driver.values, drain.values) &&
                       BenchValues::SameValues(state, control.values, drain.values) &&
                       (g_DecodedValues.Frames() == 0 ||
                        BenchValues::SameValues(state, driver.values, g_DecodedValues));
            },
            ratios);
        state.SetIterationTime(driverSeconds);
        state.counters["frames_lost_or_wrong"] = lost;
        if (!ok) {
            if (!BenchMeasure::LossSeen().load()) {
                BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
            }
            return;
        }
        const double bytes = double(FrameStream().size()) * kPasses * double(driverRates.size());
        const double perSecond = BenchRounds::Median(driverRates);
        state.counters["MB_per_s"] = perSecond / 1e6;
        state.counters["frames_per_s"] = perSecond / double(kFrameWordBytes);
        state.counters["process_cpu_ms_per_MB"] = processCpuMs / (bytes / 1e6);
        state.counters["caller_cpu_ms_per_MB"] = callerCpuMs / (bytes / 1e6);
        state.counters["drain_cpu_ms_per_MB"] = drainCallerCpuMs / (bytes / 1e6);
        if (g_MemcpyBytesPerSecond > 0.0) {
            state.counters["vs_memcpy"] = perSecond / g_MemcpyBytesPerSecond;
        }
        if (g_DecodeBytesPerSecond > 0.0) {
            const auto [lo, hi] = std::minmax_element(driverRates.begin(), driverRates.end());
            state.counters["vs_decode"] = perSecond / g_DecodeBytesPerSecond;
            state.counters["vs_decode_min"] = *lo / g_DecodeBytesPerSecond;
            state.counters["vs_decode_max"] = *hi / g_DecodeBytesPerSecond;
        }
        BenchRounds::Report(state, ratios, "vs_drain");
    }
}
BENCHMARK(BM_UsbWordsIntoTransfer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<std::vector<uint16_t>> SpectrumValues()
{
    std::vector<std::vector<uint16_t>> all;
    for (int s = 0; s < kSpectra; ++s) {
        all.push_back(AsciiUsbWordLink::SpectrumValues(kSpectrumValues, uint16_t(0x0100 + 3 * s)));
    }
    return all;
}

std::string LowByteFirst(const std::vector<uint16_t>& values)
{
    std::string out;
    for (uint16_t v : values) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
    return out;
}

void BM_NewestSpectrumOnAFullRing(benchmark::State& state)
{
    const std::vector<std::vector<uint16_t>> spectra = SpectrumValues();
    std::string words;
    for (const auto& s : spectra) {
        words += AsciiUsbWordLink::SpectrumWords(s);
    }
    const std::string newest = LowByteFirst(spectra.back());
    UsbQNV8964 sensor(1 << 20);
    if (!sensor.Ok() || ExecSCmd(sensor.Handle(), "Start_Spectrum") != 0) {
        state.SkipWithError("the QNV8964 did not start its spectra");
        return;
    }
    std::vector<char> answer(8192);
    std::vector<double> latencies;
    double wrong = 0.0;
    for (auto _ : state) {
        sensor.Deliver(words, kPiece);
        ClearAllParameters(sensor.Handle());
        SetParameterInt(sensor.Handle(), "SP_WaitSpectrumTimeout", 0);
        SetParameterInt(sensor.Handle(), "SP_ReadMode", 1);
        XJExactTimeDiff timer;
        const int32_t r = ExecSCmd(sensor.Handle(), "Get_Spectrum");
        const double ms = timer.GetTimeDiff();
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        uint32_t length = uint32_t(answer.size());
        int32_t skipped = -1;
        GetParameterInt(sensor.Handle(), "SA_SkippedSpectra", &skipped);
        if (r != 0 || GetParameterBinary(sensor.Handle(), "SA_Spectrum", answer.data(), &length) != 0 ||
            std::string(answer.data(), length) != newest || skipped != kSpectra - 1) {
            wrong += 1.0;
        }
    }
    state.counters["ring_fill"] = double(kSpectra) * (34.0 + 2.0 * kSpectrumValues) / double(1 << 20);
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    FailOnLoss(state, wrong, "spectra");
}
BENCHMARK(BM_NewestSpectrumOnAFullRing)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PlainNewestSearch(benchmark::State& state)
{
    // The same ring bytes as the driver's decoder makes them.
    const std::vector<std::vector<uint16_t>> spectra = SpectrumValues();
    std::string ring;
    for (const auto& s : spectra) {
        ring += "QNWSpect";
        ring.append(8, '\0');
        ring.append(10, '\x0A');
        for (uint16_t v : s) {
            ring += char(v >> 8);
            ring += char(v & 0xFF);
        }
        ring += " ready\r\n";
    }
    const std::string newest = LowByteFirst(spectra.back());
    std::vector<char> out(2 * kSpectrumValues);
    std::vector<double> latencies;
    double wrong = 0.0;
    for (auto _ : state) {
        XJExactTimeDiff timer;
        // Every header in turn, as a search that checks each frame's footer.
        size_t last = std::string::npos;
        for (size_t at = ring.find("QNWSpect"); at != std::string::npos; at = ring.find("QNWSpect", at + 8)) {
            const size_t footer = at + 26 + 2 * kSpectrumValues;
            if (footer + 8 <= ring.size() && ring.compare(footer, 8, " ready\r\n") == 0) {
                last = at;
            }
        }
        if (last != std::string::npos) {
            const char* v = ring.data() + last + 26;
            for (int i = 0; i < kSpectrumValues; ++i) {
                out[size_t(2 * i)] = v[2 * i + 1];
                out[size_t(2 * i + 1)] = v[2 * i];
            }
        }
        const double ms = timer.GetTimeDiff();
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
        if (std::string(out.data(), out.size()) != newest) {
            wrong += 1.0;
        }
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    FailOnLoss(state, wrong, "spectra");
}
BENCHMARK(BM_PlainNewestSearch)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
