// The LPA sample stream against the simulated sensor on loopback. Binary:
// blocks of 1 to 2184 frames (2184 is a 64 KiB UDP backlog) go in one call
// through SensorLPA::ProcessReadDataToRingBuffer, beside Decode3ByteValue
// over the same bytes; the time per frame must stay flat (no copy per
// frame). WebSocket: 1000 "samplings" messages in one block, beside
// ParseJsonText of the same 1000 texts. Every run checks that each frame
// reached the ring buffer with its values, and fails otherwise.
#include "LPASensorSim.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::LPASensorSim;

// A frame is ten 3-byte values, 30 bytes, so 2184 frames make 65520 bytes, the most whole frames
// that fit in 65536; one more would make 65550.
constexpr int kBacklogFrames = 2184;
constexpr int kWebSocketSamples = 1000;

// Only the first value and the time stamp depend on n. The stamp wraps at 262144 (2^18), so the
// check on the newest frame has to apply the same modulo. The fifth value packs two fields: 5 in
// the low 12 bits and 63 above them, 258053 together; the benchmark expects the 5 back on its own.
std::vector<uint32_t> FrameValues(int n)
{
    // Transformed 0-2, time stamp, inputs + signal, corrected 0-2, matcher, distance.
    return {uint32_t(131000 + n % 97), 131238, 131000, uint32_t(n % 262144), 5 + (63u << 12), 1310, 2620, 0, 2, 250};
}

// Frames are joined without separators and in rising n, so the last one in the block carries the
// stamp of frame frames - 1, which tells it apart from its neighbours.
std::string Backlog(int frames)
{
    std::string bytes;
    for (int n = 0; n < frames; ++n) {
        bytes += LPASensorSim::EncodeFrame(FrameValues(n));
    }
    return bytes;
}

// Only the uuid and the timestamp change with n. The timestamp is what identifies the newest
// sample later: n = 999 gives 1000999, read back from the ring as 1.000999.
std::string SampleText(int n)
{
    return "{\"source\":\"samplings\",\"payload\":{\"data\":{\"uuid\":\"s" + std::to_string(n) +
           "\",\"detection\":{\"chosen_matcher_id\":null,\"output_pattern\":{\"states\":[true,false,true,false]},"
           "\"distances\":[1.5,2.5,3.5]},\"inputs\":{\"trigger_0_edge_rising\":true,\"trigger_1_level_high\":false},"
           "\"timestamp\":" +
           std::to_string(1000000 + n) +
           ",\"signal_level\":0.5,\"transformed_color\":{\"values\":[50.5,-2.25,3.0]},\"representations\":{\"RGB\":"
           "[0.5,0.25,0.125]},\"corrected_color\":{\"values\":[40.0,42.0,44.0]}}}}";
}

std::string WebSocketFrame(const std::string& text)
{
    // 0x81 is a final, unfragmented text message. The mask bit of the length byte stays clear, as
    // for messages going from server to client.
    std::string frame(1, char(0x81));
    if (text.size() < 126) {
        frame += char(text.size());
    } else {
        // 126 announces a 16-bit length, high byte first: 300 bytes give 126, 0x01, 0x2C. There is
        // no 64-bit form here, so a text must stay below 65536 bytes.
        frame += char(126);
        frame += char((text.size() >> 8) & 0xFF);
        frame += char(text.size() & 0xFF);
    }
    return frame + text;
}

// The values of the newest ring-buffer frame.
void PeekLast(HWInterface& data, double* values, int32 filled, int32 frameBytes)
{
    // The caller's array must hold frameBytes - 8 bytes: 11 doubles for a 96-byte frame, 17 for a
    // 144-byte one. Zeroing it first means that a ring with less than one frame gives defined
    // values, which then fail the caller's comparison.
    std::memset(values, 0, size_t(frameBytes - 8));
    if (filled < frameBytes) {
        return;
    }
    XJRingBuffer& ring = data.m_RingBuffer;
    ring.Lock(XJRingBuffer::kLockRead);
    int32 copied = 0;
    // The newest frame ends at the fill level, and its first 8 bytes are skipped. With 192 bytes
    // filled and 96-byte frames the offset is 104, and the 88 bytes read end exactly at 192.
    ring.Peek(values, filled - frameBytes + 8, frameBytes - 8, &copied);
    ring.Unlock(XJRingBuffer::kLockRead);
}

// An LPA object opened on the simulator at a loopback address of its own.
struct OpenSensor {
    LPASensorSim sim;
    // This pointer owns the sensor; lpa is the same object seen as its concrete type. Callers test
    // lpa alone: it is null after every failed set-up, and error then holds the reason.
    ZKSensor* sensor = nullptr;
    SensorLPA* lpa = nullptr;
    std::string error;

    explicit OpenSensor(bool udp)
    {
        std::string loadError;
        sim.LoadStateFile(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt", loadError);
        // The process id picks the third octet, 20 to 219, so that benchmarks running side by side
        // rarely compete for an address: id 12345 gives 127.57.165.x. The loop then takes the
        // first host on which the simulator can start on port 80.
        const int block = 20 + int(getpid() % 200);
        std::string address;
        for (int host = 1; host < 255 && address.empty(); ++host) {
            const std::string candidate = "127.57." + std::to_string(block) + "." + std::to_string(host);
            if (sim.Start(candidate, 80)) {
                address = candidate;
            }
        }
        if (address.empty()) {
            error = "no loopback address for port 80";
            return;
        }
        // These resources have to be in place before Open runs below; the check on
        // IsBinaryStreamActive then confirms that the intended sample mode came up. Without udp
        // the loaded state is left as it is.
        if (udp) {
            // The emitter aimed at this host, on a port of this process.
            const std::string port = std::to_string(20000 + getpid() % 20000);
            sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"" + address + "\"}");
            sim.SetResource("GET", "/api/peripherals/binary-emitter",
                            "{\"transport\":\"udp\",\"transport_details\":{\"port\":" + port + ",\"host\":\"" +
                                address +
                                "\"},\"period\":0.01,\"while_trigger_levels_high\":0,\"while_trigger_levels_low\":0,"
                                "\"on_trigger_edges_rising\":0,\"on_trigger_edges_falling\":0,"
                                "\"wanted_edge_based_emission_count\":1}");
        }
        sensor = ZKSensor::CreateSensor(53);
        ParamExchange params;
        params.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        params.SetParameter("IP_RemoteAddr", XJStringA(address.c_str()), true);
        params.SetParameter("IP_AutomaticMode", int32_t(0), true);
        // 8 MiB leaves ample room for the largest block, 2184 * 96 = 209664 bytes, as the ring is
        // emptied after each iteration.
        params.SetParameter("IP_RingBufferSize", int32_t(8 * 1024 * 1024), true);
        params.SetParameter("CP_SensorAnswerTimeout", 8000.0, true);
        if (!sensor || sensor->Open(params) != 0) {
            error = "open failed";
            return;
        }
        lpa = dynamic_cast<SensorLPA*>(sensor);
        if (!lpa || lpa->IsBinaryStreamActive() != udp) {
            error = "wrong sample mode";
            // Clearing only lpa marks the failure; sensor stays set, so the destructor still
            // closes and deletes it.
            lpa = nullptr;
        }
    }

    ~OpenSensor()
    {
        // The sensor is closed while the simulator still runs, so its shutdown has a live peer. A
        // sensor whose Open failed is released here too.
        if (sensor) {
            CloseAndDeleteSensor(sensor);
        }
        sim.Stop();
    }

    int32 Filled() { return lpa->DataHWDev()->m_RingBuffer.BufferFilled(); }
};

void BM_LPABinaryBlock(benchmark::State& state)
{
    const int frames = int(state.range(0));
    // Connecting happens once per call of the benchmark function, outside the timed loop.
    OpenSensor open(true);
    if (!open.lpa) {
        state.SkipWithError(open.error.c_str());
        return;
    }
    const std::string block = Backlog(frames);
    HWInterface* data = open.lpa->DataHWDev();
    for (auto _ : state) {
        const bool stored = open.lpa->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), data, 1.0);
        // The read-back, the check and the clearing stay out of the measured time.
        state.PauseTiming();
        const int32 filled = open.Filled();
        double last[11];
        PeekLast(*data, last, filled, 96);
        // Without this, frames would pile up over the iterations and the exact fill check below
        // would fail from the second one on.
        open.lpa->ClearDataHWDevBuffers(false);
        state.ResumeTiming();
        // The fill level proves the count, the last two terms the content of the newest frame. For
        // 256 frames: 24576 bytes, a stamp of 255 / 1000 = 0.255, and inputs of 5 with the signal
        // bits split off.
        if (!stored || filled != frames * 96 || last[8] != double((frames - 1) % 262144) / 1000.0 || last[9] != 5.0) {
            state.SkipWithError("a frame was lost or damaged");
            break;
        }
    }
    // Rate and invert together give elapsed time divided by frames: 10 iterations of 256 frames in
    // 2.56 ms show as 1 microsecond per frame.
    state.counters["per_frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LPABinaryBlock)->Arg(1)->Arg(16)->Arg(256)->Arg(kBacklogFrames)->Unit(benchmark::kMicrosecond);

// The peer: the same bytes through the bare decoder, 10 values a frame.
void BM_Decode3ByteValue(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const std::string block = Backlog(frames);
    const uint8* bytes = reinterpret_cast<const uint8*>(block.data());
    for (auto _ : state) {
        int32 position = 0;
        int64_t sum = 0;
        for (int n = 0; n < frames * 10; ++n) {
            // The decoder moves position on by itself, so the next call starts at the next value;
            // the final position shows whether the whole block was consumed.
            sum += FrameDecoders::Decode3ByteValue(bytes, position);
        }
        // Keeps the sum observable, so the compiler cannot drop the decoding as unused work.
        benchmark::DoNotOptimize(sum);
        if (position != int32(block.size())) {
            state.SkipWithError("the decoder lost bytes");
            break;
        }
    }
    state.counters["per_frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Decode3ByteValue)->Arg(1)->Arg(16)->Arg(256)->Arg(kBacklogFrames)->Unit(benchmark::kMicrosecond);

void BM_LPAWebSocketSamples(benchmark::State& state)
{
    // No UDP emitter is set up, and the object counts as open only if the binary stream is
    // inactive.
    OpenSensor open(false);
    if (!open.lpa) {
        state.SkipWithError(open.error.c_str());
        return;
    }
    std::string block;
    for (int n = 0; n < kWebSocketSamples; ++n) {
        block += WebSocketFrame(SampleText(n));
    }
    HWInterface* data = open.lpa->DataHWDev();
    for (auto _ : state) {
        const bool stored = open.lpa->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), data, 1.0);
        state.PauseTiming();
        const int32 filled = open.Filled();
        double last[17];
        PeekLast(*data, last, filled, 144);
        open.lpa->ClearDataHWDevBuffers(false);
        state.ResumeTiming();
        // 1000 samples of 144 bytes must fill 144000 bytes, and the newest must carry the last
        // timestamp, 1000999 / 1e6 = 1.000999.
        if (!stored || filled != kWebSocketSamples * 144 || last[11] != double(1000000 + kWebSocketSamples - 1) / 1e6 ||
            last[15] != 2.0) {
            state.SkipWithError("a sample was lost or damaged");
            break;
        }
    }
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * kWebSocketSamples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LPAWebSocketSamples)->Unit(benchmark::kMillisecond);

// The peer: the same texts parsed, the sample object reached.
void BM_ParseJsonText(benchmark::State& state)
{
    // The texts are built before timing starts and carry no WebSocket header, so the loop measures
    // parsing and lookup alone.
    std::vector<std::string> texts;
    for (int n = 0; n < kWebSocketSamples; ++n) {
        texts.push_back(SampleText(n));
    }
    for (auto _ : state) {
        size_t reached = 0;
        for (const std::string& text : texts) {
            // The parsed document is kept in a named variable because sample is a reference that
            // may point into it.
            const json::UnknownElement parsed = ParseJsonText(text.c_str(), int(text.size()));
            const json::UnknownElement& sample = parsed["payload"]["data"];
            benchmark::DoNotOptimize(&sample);
            ++reached;
        }
        if (reached != texts.size()) {
            state.SkipWithError("a text was not parsed");
            break;
        }
    }
    // Same name and unit as in the WebSocket benchmark, so the two figures can be compared
    // directly.
    state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * kWebSocketSamples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseJsonText)->Unit(benchmark::kMillisecond);

}  // namespace
