// BM_SerialSearch16Ports: a search over 16 pseudo-terminals, one with a
// simulated PRX4168 that stays silent for its first second, beside
// BM_SerialSearchOnePort, the same search over that port alone. Both fail
// unless the sensor is found. The sensor answers at 19200 Bd, the fourth of
// the type's five rates, while a silent port is tried at all five, each
// Get_Info waiting its 900 ms: so the 16-port search cannot take less than
// 5 x 900 ms, the one-port search not less than 3 x 900 ms. Beside them
// BM_SerialSearchOneSilentPort, one silent port alone: what the 16-port
// search costs above it is what searching the ports side by side costs.
//
// BM_SSDPBurstThroughBrowser: 300 SSDP answers sent within 100 ms to the
// browser, collected by its browse steps, beside BM_SSDPBurstRecvDrain,
// the same datagrams taken by a plain recvfrom loop. Both fail when an
// answer is lost. The traffic stays on the loopback device of a network
// namespace the benchmark makes for itself.
#include "PRXSensorSim.h"
#include "PtyPair.h"

#include "Base/XJLogFile.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32 kPRX4168 = 24;
constexpr int kAnswers = 300;

double SearchSeconds(int silentPorts, benchmark::State& state, bool withSensor = true)
{
    NivoraSim::PRXSensorSim sensor;
    std::string error;
    if (withSensor &&
        (!sensor.LoadModel("PRX4168", &error) || !sensor.AddDirective("baud 19200", &error) || !sensor.Start())) {
        state.SkipWithError(("simulator: " + error).c_str());
        return 0.0;
    }
    std::vector<std::unique_ptr<NivoraSim::PtyPair>> silent;
    std::string ports = withSensor ? sensor.PortPath() : std::string();
    for (int i = 0; i < silentPorts; ++i) {
        silent.emplace_back(new NivoraSim::PtyPair);
        silent.back()->Open();
        ports += (ports.empty() ? "" : ",") + silent.back()->SlavePath();
    }
    sensor.SetSilent(true);
    XJLogFileList logs;
    InterfaceScanner scanner(logs);
    ParamExchange start;
    start.SetParameter("IP_SensorType", kPRX4168, true);
    start.SetParameter("IP_SensorTypeName", XJStringA("PRX4168"), true);
    for (const char* name : {"IP_ScanHWQJ8669", "IP_ScanHWTCPIP", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        start.SetParameter(name, int32_t(0), true);
    }
    start.SetParameter("IP_RS232Ports", XJStringA(ports.c_str()), true);
    const auto begin = std::chrono::steady_clock::now();
    std::thread wake([&sensor] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sensor.SetSilent(false);
    });
    if (scanner.StartScan(start) != 0) {
        wake.join();
        state.SkipWithError("Start_FindSensor failed");
        return 0.0;
    }
    double progress = 0.0;
    int32 found = 0;
    while (progress < 100.0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(120)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ParamExchange out;
        scanner.GetProgress(out);
        progress = out.FindParameter("IA_Progress")->GetDouble();
        found = out.FindParameter("IA_Found")->GetInt();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    wake.join();
    sensor.Stop();
    if (found != (withSensor ? 1 : 0)) {
        state.SkipWithError(withSensor ? "the sensor was not found" : "a sensor was found on a silent port");
    }
    return seconds;
}

void BM_SerialSearch16Ports(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(SearchSeconds(15, state));
    }
}
BENCHMARK(BM_SerialSearch16Ports)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SerialSearchOnePort(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(SearchSeconds(0, state));
    }
}
BENCHMARK(BM_SerialSearchOnePort)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SerialSearchOneSilentPort(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(SearchSeconds(1, state, false));
    }
}
BENCHMARK(BM_SerialSearchOneSilentPort)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A network namespace of the process alone, with a multicast-capable lo.
bool PrivateLoopback()
{
    static int ready = -1;
    if (ready < 0) {
        ready = unshare(CLONE_NEWNET) == 0 && std::system("ip link set lo up && ip link set lo multicast on && "
                                                          "ip route add 239.0.0.0/8 dev lo >/dev/null 2>&1") == 0
                    ? 1
                    : 0;
    }
    return ready == 1;
}

std::string Answer(int n)
{
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "2fac1234-31f8-11b4-a222-%012d", n);
    return std::string("HTTP/1.1 200 OK\r\nUSN: uuid:") + uuid +
           "::upnp:rootdevice\r\nLOCATION: http://127.0.0.2:80/d.xml\r\nModelName: QNW8954\r\n"
           "Subnet: 255.0.0.0\r\n\r\n";
}

// Sends the burst from 127.0.0.2:1900 to the port within about 100 ms.
void SendBurst(uint16 port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_port = htons(1900);
    inet_pton(AF_INET, "127.0.0.2", &self.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    for (int i = 0; i < kAnswers; ++i) {
        const std::string text = Answer(i);
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i % 30 == 29) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    close(fd);
}

void BM_SSDPBurstThroughBrowser(benchmark::State& state)
{
    if (!PrivateLoopback()) {
        state.SkipWithError("no network namespace of its own");
        return;
    }
    for (auto _ : state) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);
        ParamExchange adapter;
        adapter.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
        adapter.SetParameter("IP_LocalSubnetMask", XJStringA("255.0.0.0"), true);
        adapter.SetParameter("IP_LocalAdapterLuid", XJStringA("Value= 1"), true);
        adapter.SetParameter("IP_AddressFamily", int32_t(2), true);
        if (browser.Init(adapter) != 0 || browser.SendUPnPRequest() != 0) {
            state.SkipWithError(browser.m_BrowserErrorMsg.GetText().c_str());
            return;
        }
        char ip[64] = {};
        int32 localPort = 0;
        browser.DiscoverySocket().GetLocalAddress(nullptr, 0, ip, sizeof ip, &localPort);
        const uint16 port = uint16(localPort);
        const auto begin = std::chrono::steady_clock::now();
        std::thread device(SendBurst, port);
        std::vector<ParamExchange> results;
        for (int step = 0; step < 40; ++step) {
            browser.ProcessAnswer(results, 50.0);
        }
        device.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (results.size() != size_t(kAnswers)) {
            state.SkipWithError(("answers lost: " + std::to_string(results.size())).c_str());
            return;
        }
    }
}
BENCHMARK(BM_SSDPBurstThroughBrowser)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SSDPBurstRecvDrain(benchmark::State& state)
{
    if (!PrivateLoopback()) {
        state.SkipWithError("no network namespace of its own");
        return;
    }
    for (auto _ : state) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &self.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
        socklen_t length = sizeof self;
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length);
        const auto begin = std::chrono::steady_clock::now();
        std::thread device(SendBurst, ntohs(self.sin_port));
        int got = 0;
        char buffer[2048];
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        while (got < kAnswers && recv(fd, buffer, sizeof buffer, 0) > 0) {
            ++got;
        }
        device.join();
        close(fd);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (got != kAnswers) {
            state.SkipWithError(("answers lost: " + std::to_string(got)).c_str());
            return;
        }
    }
}
BENCHMARK(BM_SSDPBurstRecvDrain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
