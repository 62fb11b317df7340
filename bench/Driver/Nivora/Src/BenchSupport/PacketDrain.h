// The in-process stream benchmarks' two sides: the plain recv() drain that
// the driver figures are set beside (the simulator's data port read as
// fast as it comes, its packets counted, or with a scale given every value
// decoded, checked and scaled as the device's manual gives it), and the
// driver's TransferDataTS loop over the same simulator, which checks a
// frame counter; both fold their values into a value sum.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchDrain {

struct Drained {
    uint64_t frames = 0;
    uint64_t lost = 0;
    uint64_t bytes = 0;
    double seconds = 0.0;
    // The process, the simulator's threads included.
    double cpu = 0.0;
    // The caller's thread alone (the driver side): the transfers and their conversion.
    double callerCpu = 0.0;
    // The driver's IA_ValuesPerFrame.
    int32_t perFrame = 0;
    // With sumValues set before the run (the driver side), or with a scale
    // given (the drain): every frame's values in values.
    bool sumValues = false;
    // With rawOnly: the raw values alone.
    bool rawOnly = false;
    BenchValues::ValueSum values;
    std::string error;
};

inline double ProcessCpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The drain decodes no values: frames and counters only.
struct NoValues {
    double operator()(int32_t, int) const { return 0.0; }
};

// Connects to the started simulator's data port, lets it stream wanted
// frames and reads until they came or 3 s pass without data. A packet is a
// header of headerBytes ending in the little-endian frame length (16 bits),
// frame count (16 bits) and packet counter (32 bits), then its frames; a
// counter gap counts as lost frames. With values > 0, every frame must hold
// that many int32 under an "SAEM" or "3AEM" header, and each value is
// decoded, scaled by scale(raw, position) and taken into the run's sum (raw
// values alone with rawOnly), as much work as the driver's conversion.
// Stops the simulator.
template <class Scale = NoValues>
Drained DrainPackets(NivoraSim::AsciiSensorSim& sim, uint64_t wanted, size_t headerBytes = 28, int values = 0,
                     Scale&& scale = Scale(), bool rawOnly = false)
{
    using Clock = std::chrono::steady_clock;
    Drained run;
    const int fd = BenchStream::ConnectLoopback(sim.DataTcpPort());
    if (fd < 0) {
        run.error = "no data port";
        return run;
    }
    for (int i = 0; i < 400 && !sim.DataPeer(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sim.SetStreamLimit(wanted);
    std::vector<uint8_t> buf(1 << 20);
    size_t have = 0;
    uint32_t expected = 0;
    bool first = true;
    run.values = BenchValues::ValueSum(values);
    std::vector<int32_t> raw(size_t(std::max(values, 0)));
    std::vector<double> scaled(raw.size());
    const double cpu0 = ProcessCpuSeconds();
    const Clock::time_point start = Clock::now();
    sim.SetStreaming(true);
    Clock::time_point last = start;
    while (run.frames < wanted && Clock::now() - last < std::chrono::seconds(3)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = recv(fd, buf.data() + have, buf.size() - have, 0);
        if (n <= 0) {
            break;
        }
        last = Clock::now();
        have += size_t(n);
        run.bytes += uint64_t(n);
        size_t at = 0;
        while (have - at >= headerBytes) {
            const uint8_t* h = buf.data() + at + headerBytes - 8;
            const uint32_t frameLen = uint32_t(h[0]) | uint32_t(h[1]) << 8;
            const uint32_t frames = uint32_t(h[2]) | uint32_t(h[3]) << 8;
            const uint32_t counter = uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
            const size_t size = headerBytes + size_t(frameLen) * frames;
            if (have - at < size) {
                break;
            }
            if (values > 0) {
                const uint8_t* packet = buf.data() + at;
                if ((std::memcmp(packet, "SAEM", 4) != 0 && std::memcmp(packet, "3AEM", 4) != 0) ||
                    frameLen != 4 * uint32_t(values)) {
                    run.error = "a packet of another layout";
                    break;
                }
                const uint8_t* frame = packet + headerBytes;
                for (uint32_t f = 0; f < frames; ++f, frame += frameLen) {
                    if (rawOnly) {
                        BenchValues::TakeRawWords(run.values, frame, values, raw.data());
                    } else {
                        BenchValues::TakeWords(run.values, frame, values, raw.data(), scaled.data(), scale);
                    }
                }
            }
            if (!first && counter != expected) {
                run.lost += counter - expected;
            }
            first = false;
            expected = counter + frames;
            run.frames += frames;
            at += size;
        }
        std::memmove(buf.data(), buf.data() + at, have - at);
        have -= at;
    }
    run.seconds = std::chrono::duration<double>(last - start).count();
    run.cpu = ProcessCpuSeconds() - cpu0;
    close(fd);
    sim.Stop();
    if (run.frames < wanted && run.error.empty()) {
        run.error = "frames missing";
    }
    return run;
}

// The simulator started on loopback for an Ethernet stream, not streaming
// yet; false with error set.
inline bool StartStreamSim(NivoraSim::AsciiSensorSim& sim, bool paced, std::string& error)
{
    if (!sim.StartTcp()) {
        error = "no simulator";
        return false;
    }
    sim.SetStreaming(false);
    sim.SetPaced(paced);
    sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    return true;
}

// The drain side: the started simulator's stream read by DrainPackets.
template <class Scale = NoValues>
Drained DrainStream(NivoraSim::AsciiSensorSim& sim, bool paced, uint64_t wanted, size_t headerBytes = 28,
                    int values = 0, Scale&& scale = Scale(), bool rawOnly = false)
{
    Drained run;
    if (!StartStreamSim(sim, paced, run.error)) {
        return run;
    }
    return DrainPackets(sim, wanted, headerBytes, values, scale, rawOnly);
}

using BenchStream::ApiError;

// An instance of type opened on the started simulator, its data port named
// in MEASTRANSFER (dataPort: given as IP_DataPort too; ringBytes > 0: the
// ring's size); -1 with error set.
inline int32_t OpenOnSim(NivoraSim::AsciiSensorSim& sim, int32_t type, bool dataPort, int32_t ringBytes,
                         std::string& error)
{
    sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    const int32_t handle = CreateSensorInstance(type);
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(handle, "IP_RemotePort", int32_t(sim.TcpPort()));
    if (dataPort) {
        SetParameterInt(handle, "IP_DataPort", int32_t(sim.DataTcpPort()));
    }
    if (ringBytes > 0) {
        SetParameterInt(handle, "IP_RingBufferSize", ringBytes);
    }
    if (OpenSensorTCPIP(handle, "127.0.0.1") != 0) {
        error = ApiError(handle);
        ReleaseSensorInstance(handle);
        return -1;
    }
    return handle;
}

// A running frame counter of base .. base + modulus - 1: the frames a jump
// skips are lost.
struct FrameCounter {
    uint32_t modulus;
    uint32_t base = 0;
    bool seen = false;
    uint32_t expected = 0;
    uint64_t Take(int32_t value)
    {
        const uint32_t counter = uint32_t(value);
        uint64_t lost = 0;
        if (seen && counter != expected) {
            lost = uint64_t(((int64_t(counter) - int64_t(expected)) % modulus + modulus) % modulus);
        }
        seen = true;
        expected = (counter + 1 - base) % modulus + base;
        return lost;
    }
};

// The driver side: sim streams wanted frames, TransferDataTS reads them
// into room for framesPerCall frames of values until they came or 3 s pass
// without data; the counter at counterAt counts the lost. learntIsError:
// the output learnt from a header (-26) ends the run too. Closes the
// instance and stops the simulator.
inline void TransferStream(NivoraSim::AsciiSensorSim& sim, int32_t handle, int32_t values, int32_t counterAt,
                           size_t framesPerCall, uint64_t wanted, FrameCounter counter, bool learntIsError,
                           Drained& run)
{
    using Clock = std::chrono::steady_clock;
    std::vector<int32_t> raw(size_t(values) * framesPerCall);
    std::vector<double> scaled(raw.size());
    sim.SetStreamLimit(wanted);
    run.values = BenchValues::ValueSum(run.sumValues ? values : 0);
    const double cpu0 = ProcessCpuSeconds();
    const double caller0 = ProcessCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    sim.SetStreaming(true);
    Clock::time_point last = start;
    while (run.frames < wanted && Clock::now() - last < std::chrono::seconds(3)) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        if (r != 0 && (learntIsError || r != -26)) {
            run.error = ApiError(handle);
            break;
        }
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        last = Clock::now();
        for (int32_t f = 0; f + values <= read; f += values) {
            run.lost += counter.Take(raw[size_t(f + counterAt)]);
            ++run.frames;
            if (run.sumValues && run.rawOnly) {
                run.values.TakeRaw(raw.data() + f);
            } else if (run.sumValues) {
                run.values.Take(raw.data() + f, scaled.data() + f);
            }
        }
    }
    run.seconds = std::chrono::duration<double>(last - start).count();
    // The simulator's thread runs in this process too: its share is in here.
    run.cpu = ProcessCpuSeconds() - cpu0;
    run.callerCpu = ProcessCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - caller0;
    run.bytes = run.frames * uint64_t(values) * 4;
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
}

// The driver's frames and bytes a second beside the drain's; an error or a
// lost frame fails the run. Its pace goals are counters: at least minFrames
// a second (goal the text, on stderr when missed) as "floor_frames_per_s",
// and half the drain's bytes a second as "half_drain_bytes_per_s".
inline void ReportBytesBeside(benchmark::State& state, const Drained& driver, const Drained& drain, double minFrames,
                              const char* goal)
{
    state.SetIterationTime(driver.seconds > 0 ? driver.seconds : 1e-9);
    const double driverFps = driver.seconds > 0 ? double(driver.frames) / driver.seconds : 0.0;
    const double drainBps = drain.seconds > 0 ? double(drain.bytes) / drain.seconds : 0.0;
    const double driverBps = driver.seconds > 0 ? double(driver.bytes) / driver.seconds : 0.0;
    state.counters["frames_per_s"] = driverFps;
    state.counters["drain_frames_per_s"] = drain.seconds > 0 ? double(drain.frames) / drain.seconds : 0.0;
    state.counters["bytes_per_s"] = driverBps;
    state.counters["drain_bytes_per_s"] = drainBps;
    state.counters["ratio_to_drain"] = drainBps > 0 ? driverBps / drainBps : 0.0;
    state.counters["lost_frames"] = double(driver.lost);
    state.counters["drain_lost_frames"] = double(drain.lost);
    if (!driver.error.empty() || !drain.error.empty()) {
        state.SkipWithError((driver.error + " / " + drain.error).c_str());
    } else if (driver.lost != 0 || drain.lost != 0) {
        BenchMeasure::FailRun(state, "frames lost");
    } else if (driver.sumValues) {
        BenchValues::SameValues(state, driver.values, drain.values);
    }
    if (!BenchMeasure::ReportFloor(state, "floor_frames_per_s", driverFps, minFrames)) {
        std::fprintf(stderr, "goal missed: %s\n", goal);
    }
    // Goal: no less than half the drain's bytes a second.
    BenchMeasure::ReportFloor(state, "half_drain_bytes_per_s", driverBps, 0.5 * drainBps);
}

}  // namespace BenchDrain
