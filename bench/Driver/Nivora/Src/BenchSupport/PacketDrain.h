// The plain recv() drain that the stream benchmarks set their driver figures
// beside: the simulator's data port read as fast as it comes, its packets
// only counted.
#pragma once

#include "AsciiSensorSim.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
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
    double cpu = 0.0;
    std::string error;
};

inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Connects to the started simulator's data port, lets it stream wanted
// frames and reads until they came or 3 s pass without data. A packet is a
// header of headerBytes ending in the little-endian frame length (16 bits),
// frame count (16 bits) and packet counter (32 bits), then its frames; a
// counter gap counts as lost frames. Stops the simulator.
inline Drained DrainPackets(NivoraSim::AsciiSensorSim& sim, uint64_t wanted, size_t headerBytes = 28)
{
    using Clock = std::chrono::steady_clock;
    Drained run;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(sim.DataTcpPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) {
            close(fd);
        }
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
    if (run.frames < wanted) {
        run.error = "frames missing";
    }
    return run;
}

}  // namespace BenchDrain
