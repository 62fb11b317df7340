// 256 KiB of firmware by XMODEM-1K through the simulated PRK8836 boot loader,
// which relays the pty to lrzsz's "rx -c -b -q" on a socketpair: once sent
// by the updater (a whole update through the driver API), once by lrzsz's
// "sx -k -X" on a second simulator's pty. Both transfers are timed by their
// simulator, from the receiver's 'C' to its reply to EOT, and both received
// files must equal the image. Counters: ms and KiB/s of both, their ratio
// (the updater must reach 0.8 of sx), and the process CPU time of a whole
// update (its fixed waits of about 2.4 s included).
#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "Nivora.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr size_t kImageBytes = 256 * 1024;

using NivoraSim::AsciiSensorSim;

std::string Image()
{
    std::string data(kImageBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 131u) ^ (i >> 10));
    return data;
}

std::string Base64(const std::string& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2]));
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // 256 KiB leave one byte over: two characters and two pads.
    if (i < bytes.size()) {
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0u);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

struct Side {
    double seconds = 0.0;
    double processCpuMs = 0.0;  // the whole run, simulator included
    bool identical = false;
    std::string error;
};

// The updater's side: a whole update of the PRK8836 through the driver API
// (Prepare, Start, polls); the transfer's time is the simulator's, from the
// receiver's 'C' to its reply to EOT, as for sx.
class DriverSide {
public:
    bool Start(const std::string& data, std::string& error)
    {
        if (!m_Sim.LoadModel("PRK8836", &error) || !m_Sim.StartPty()) {
            error = "simulator: " + error;
            return false;
        }
        m_Handle = CreateSensorInstance(60);
        if (m_Handle <= 0 || OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()) != 0) {
            error = "open: " + Error();
            return false;
        }
        m_File = "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"b.json\", "
                 "\"sensor_match\": [], \"content\": [{\"type\": \"XMODEM\", \"encoding\": \"base64\", "
                 "\"data\": \"" +
                 Base64(data) + "\", \"address\": {\"start\": \"400\", \"end\": \"0\"}}]}";
        return true;
    }
    ~DriverSide()
    {
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Sim.Stop();
    }

    Side Run(const std::string& data)
    {
        Side side;
        const double cpuStart = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", m_File.data(), int32_t(m_File.size()));
        if (Command("Prepare_UpdateFirmware") != 0 || Command("Start_UpdateFirmware") != 0) {
            side.error = "updater: " + Error();
            return side;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ClearAllParameters(m_Handle);
            const int32_t r = Command("Get_UpdateFirmwareProgress");
            int32_t finished = 0;
            double progress = 0.0;
            GetParameterInt(m_Handle, "CA_Finished", &finished);
            GetParameterDouble(m_Handle, "CA_Progress", &progress);
            if (r != 0) {
                side.error = "updater: " + Error();
                return side;
            }
            if (finished == 1 && progress >= 1.0)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                side.error = "updater: no end within 60 s";
                return side;
            }
        }
        side.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const NivoraSim::XmodemTransferRecord record = m_Sim.XmodemTransfer();
        side.seconds = (record.endedAtMs - record.openedAtMs) / 1e3;
        side.identical = record.finished && record.file == data;
        return side;
    }

private:
    std::string Error()
    {
        char text[4096] = {};
        GetError(m_Handle, text, int32_t(sizeof text));
        return text;
    }
    int32_t Command(const char* command)
    {
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    std::string m_File;
};

// lrzsz's sender on the pty of a second simulator in boot-loader mode.
class SxSide {
public:
    bool Start(const std::string& data, std::string& error)
    {
        if (!m_Sim.LoadModel("PRK8836", &error) || !m_Sim.StartPty()) {
            error = "simulator: " + error;
            return false;
        }
        char path[] = "/tmp/nivora-xmodem-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            error = "mkstemp";
            return false;
        }
        close(fd);
        m_File = path;
        std::ofstream(m_File, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        m_Port = open(m_Sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_Port < 0) {
            error = "port";
            return false;
        }
        termios tio{};
        tcgetattr(m_Port, &tio);
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        tcsetattr(m_Port, TCSANOW, &tio);
        // Into the boot loader, as the updater's side is.
        if (!Line("UPDATE\r\n")) {
            error = "UPDATE not answered";
            return false;
        }
        return true;
    }
    ~SxSide()
    {
        if (m_Port >= 0)
            close(m_Port);
        if (!m_File.empty())
            unlink(m_File.c_str());
        m_Sim.Stop();
    }

    Side Run(const std::string& data)
    {
        Side side;
        tcflush(m_Port, TCIOFLUSH);
        if (write(m_Port, "FLASH\r\n", 7) != 7) {
            side.error = "FLASH not written";
            return side;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_Port, 0);
        posix_spawn_file_actions_adddup2(&actions, m_Port, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* const argv[] = {const_cast<char*>("sx"), const_cast<char*>("-k"),           const_cast<char*>("-X"),
                              const_cast<char*>("-q"), const_cast<char*>(m_File.c_str()), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "sx", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            side.error = "sx cannot be started";
            return side;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // sx may have read the result text behind the EOT's ACK itself.
        const NivoraSim::XmodemTransferRecord record = m_Sim.XmodemTransfer();
        side.seconds = (record.endedAtMs - record.openedAtMs) / 1e3;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !record.finished)
            side.error = "sx: exit status " + std::to_string(status) + (record.finished ? "" : ", no EOT");
        side.identical = record.file == data;
        return side;
    }

private:
    bool Line(const char* line)
    {
        const std::string text(line);
        return write(m_Port, text.data(), text.size()) == ssize_t(text.size()) && Until("\r\n->");
    }
    // Reads until the text came (bounded).
    bool Until(const std::string& text)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd = {m_Port, POLLIN, 0};
            if (poll(&pfd, 1, 100) > 0) {
                char buf[256];
                const ssize_t n = read(m_Port, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, size_t(n));
            }
        }
        return got.find(text) != std::string::npos;
    }

    AsciiSensorSim m_Sim;
    int m_Port = -1;
    std::string m_File;
};

// Each iteration runs both sides once; times and the ratio are medians over
// the iterations (a busy machine slows single runs).
void BM_XmodemIntoRxBesideSx(benchmark::State& state)
{
    const std::string data = Image();
    DriverSide driver;
    SxSide sx;
    std::string error;
    if (!driver.Start(data, error) || !sx.Start(data, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> driverMs, sxMs, ratios, cpuMs;
    double differing = 0.0;
    for (auto _ : state) {
        const Side ours = driver.Run(data);
        const Side peer = sx.Run(data);
        state.SetIterationTime(ours.seconds > 0.0 ? ours.seconds : 1.0);
        if (!ours.error.empty() || !peer.error.empty()) {
            state.SkipWithError((ours.error + " " + peer.error).c_str());
            return;
        }
        differing += (ours.identical ? 0.0 : 1.0) + (peer.identical ? 0.0 : 1.0);
        driverMs.push_back(ours.seconds * 1e3);
        cpuMs.push_back(ours.processCpuMs);
        sxMs.push_back(peer.seconds * 1e3);
        ratios.push_back(ours.seconds > 0.0 ? peer.seconds / ours.seconds : 0.0);
    }
    const double ratio = BenchMeasure::Percentile(ratios, 0.5);
    const double ourMs = BenchMeasure::Percentile(driverMs, 0.5);
    const double peerMs = BenchMeasure::Percentile(sxMs, 0.5);
    state.counters["updater_ms"] = ourMs;
    state.counters["sx_ms"] = peerMs;
    state.counters["updater_KiB_per_s"] = ourMs > 0.0 ? 256.0 / (ourMs / 1e3) : 0.0;
    state.counters["sx_KiB_per_s"] = peerMs > 0.0 ? 256.0 / (peerMs / 1e3) : 0.0;
    state.counters["vs_sx"] = ratio;
    state.counters["vs_sx_min"] = ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["files_differing"] = differing;
    state.counters["update_process_cpu_ms"] = BenchMeasure::Percentile(cpuMs, 0.5);
    if (BenchMeasure::FailOnLoss(state, differing, "received files differing from the image")) {
        return;
    }
    // Goal, not a failure: at least 0.8 of sx's speed.
    BenchMeasure::ReportFloor(state, "floor_vs_sx", ratio, 0.8);
}

}  // namespace

BENCHMARK(BM_XmodemIntoRxBesideSx)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
