// Kills a simulated device mid-stream, as a person pulling the plug would,
// and checks through the C API what the driver does with it:
//  - stream: the device streams while the caller takes nothing, so frames
//    pile up in the driver; it is killed (SIGKILL); every frame the driver
//    held then must still come out, in order, before the loss (-7);
//  - command: a command waits for an answer the device never sends; the
//    device is killed; the command must end with -7, and the time from the
//    kill to its end is printed.
// With --blocks the runs are those of a caller that takes blocks of 400
// values as the data event's descriptor tells it they are there: the
// device is killed between two blocks; the caller must be told (-7 with
// the count) and take every value that waited. With --kills (TCP) a device
// is killed at a random moment of a 480 ms command, and of an open: -7
// with its text, or the open's refusal with its reason. With --first-count
// (serial) a caller takes the values as they come while the device is
// killed at a random moment; the count that comes with its first -7 must
// be what the transfers then deliver, no frame missing; every other run
// first sends a command while values wait, so that the command's clear
// drops them, and kills the device right after its answer: the caller,
// asleep on the data event until the loss wakes it, must hear of the
// cleared values (-26) before the loss.
// After each run the instance is closed and released, both with 0.
//
//   link_loss_check --serial GENERIC_SIM | --tcp ASCII_SIM [--runs N] [--max-command-ms MS]
//                   [--blocks [--max-told-ms MS]] [--kills] [--first-count] [--rate FRAMES_PER_S]
//
// GENERIC_SIM is nivora-generic-sim (a pseudo-terminal), ASCII_SIM
// nivora-ascii-sim, run with the KH0366 model on loopback TCP. Prints one
// line per run and a summary; exits 1 when a frame was lost, a result was
// wrong or (with --max-command-ms) a command took longer.
#include "Nivora.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kGeneric = 49;
constexpr int32_t kKH0366 = 15;
constexpr int32_t kClosed = -7;
// Frames that pile up before the kill.
constexpr int32_t kBufferedFrames = 300;
constexpr double kWaitMs = 20000.0;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string ErrorText(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// A simulator process and the first line it printed (its port).
struct Device {
    pid_t pid = -1;
    std::string line;

    bool Start(const std::vector<std::string>& argv)
    {
        int out[2];
        if (pipe(out) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            pid = -1;
            return false;
        }
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(out[0]);
        return !line.empty();
    }

    void Kill()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    ~Device() { Kill(); }
};

struct Link {
    bool tcp = false;
    std::string sim;
    int32_t valuesPerFrame = 4;
    // Frames a second of the generic device.
    std::string rate = "1000";

    std::vector<std::string> StreamArgs() const
    {
        if (tcp) {
            return {sim, "--model", "KH0366", "--tcp"};
        }
        return {sim, "--values", "4", "--rate", rate};
    }
    std::vector<std::string> SilentArgs() const
    {
        if (tcp) {
            return {sim, "--model", "KH0366", "--tcp", "--hold", "IPS?=600000"};
        }
        return {sim, "--values", "4", "--no-stream", "--delay", "600000"};
    }

    // Creates and opens the instance on the device's port; 0 or the code.
    int32_t Open(const Device& device, int32_t& handle) const
    {
        handle = CreateSensorInstance(tcp ? kKH0366 : kGeneric);
        if (handle <= 0) {
            return handle;
        }
        if (!tcp) {
            SetParameterInt(handle, "IP_ValuesPerFrame", valuesPerFrame);
            SetParameterInt(handle, "IP_Baudrate", 115200);
            return OpenSensorRS232(handle, device.line.c_str());
        }
        // "KH0366 on 127.0.0.1:PORT"
        const size_t colon = device.line.rfind(':');
        const int port = colon == std::string::npos ? 0 : std::atoi(device.line.c_str() + colon + 1);
        SetParameterInt(handle, "IP_RemotePort", port);
        SetParameterInt(handle, "IP_PortDetection", 0);
        SetParameterInt(handle, "IP_DataPort", port);
        SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorTCPIP(handle, "127.0.0.1");
    }

    // The number a frame carries (value 0 of the generic device, bits 18-3
    // of the controller's first channel) and the numbers' modulus.
    uint32_t FrameNumber(const int32_t* frame) const
    {
        return tcp ? uint32_t(frame[0] >> 3) & 0xFFFFu : uint32_t(frame[0]) & 0x3FFFFu;
    }
    uint32_t Modulus() const { return tcp ? 0x10000u : 0x40000u; }
};

bool CloseAndRelease(int32_t handle, std::string& why)
{
    const int32_t closed = CloseSensor(handle);
    const int32_t released = ReleaseSensorInstance(handle);
    if (closed != 0 || released != 0) {
        why = "CloseSensor " + std::to_string(closed) + ", ReleaseSensorInstance " + std::to_string(released);
        return false;
    }
    return true;
}

// One stream run; lost: buffered frames that did not come out.
bool StreamRun(const Link& link, int64_t& buffered, int64_t& delivered, int64_t& lost, std::string& why)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    if (link.Open(device, h) != 0) {
        why = "open failed: " + ErrorText(h);
        ReleaseSensorInstance(h);
        return false;
    }
    const int32_t vpf = link.valuesPerFrame;
    int32_t avail = 0;
    const Clock::time_point start = Clock::now();
    while ((DataAvail(h, &avail) != 0 || avail < kBufferedFrames * vpf) && MsSince(start) < kWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the driver holds at the kill; more may still be on its way in.
    DataAvail(h, &avail);
    buffered = avail / vpf;
    device.Kill();

    std::vector<int32_t> raw(4096 / vpf * vpf);
    std::vector<int32_t> newest(static_cast<size_t>(vpf));
    const Clock::time_point killed = Clock::now();
    while (Poll(h, newest.data(), nullptr, vpf) != kClosed && MsSince(killed) < kWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    delivered = 0;
    int64_t gaps = 0;
    bool started = false;
    uint32_t next = 0;
    int32_t code = 0;
    while (MsSince(killed) < kWaitMs) {
        int32_t read = 0;
        code = DataAvail(h, &avail);
        // The loss comes with the count of the values still waiting.
        if ((code == 0 || code == kClosed) && avail > 0) {
            code = TransferData(h, raw.data(), nullptr, int32_t(raw.size()), &read);
        }
        if (code != 0 && code != -26) {
            break;
        }
        for (int32_t at = 0; at + vpf <= read; at += vpf) {
            const uint32_t number = link.FrameNumber(raw.data() + at);
            if (started && number != next) {
                ++gaps;
            }
            started = true;
            next = (number + 1) % link.Modulus();
            ++delivered;
        }
    }
    lost = std::max<int64_t>(0, buffered - delivered) + gaps;
    bool ok = code == kClosed && lost == 0;
    if (code != kClosed) {
        why = "the data calls ended with " + std::to_string(code) + ": " + ErrorText(h);
    } else if (lost != 0) {
        why = std::to_string(gaps) + " gaps";
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

// One command run; ms: from the kill to the command's end.
bool CommandRun(const Link& link, double& ms, std::string& why)
{
    Device device;
    if (!device.Start(link.SilentArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    if (link.Open(device, h) != 0) {
        why = "open failed: " + ErrorText(h);
        ReleaseSensorInstance(h);
        return false;
    }
    SetParameterDouble(h, "CP_SensorAnswerTimeout", 10000.0);
    int32_t result = 0;
    Clock::time_point ended;
    std::thread command([&] {
        if (link.tcp) {
            result = ExecSCmd(h, "Get_IPConfiguration");
        } else {
            SetParameterInt(h, "CP_SensorAnswerMode", 1);
            SetParameterString(h, "CP_SensorAnswerEndChar", "\r\n");
            result = SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n");
        }
        ended = Clock::now();
    });
    // The command is out and waits: the device holds its answer back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point killed = Clock::now();
    device.Kill();
    command.join();
    ms = std::chrono::duration<double, std::milli>(ended - killed).count();
    bool ok = result == kClosed;
    if (!ok) {
        why = "the command returned " + std::to_string(result) + ": " + ErrorText(h);
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

constexpr int32_t kBlock = 400;

// One block-wise run; told: ms from the kill to the caller's -7; held: the
// frames taken before the kill plus those the driver held then; taken: all
// frames taken.
bool BlockRun(const Link& link, double& told, int64_t& held, int64_t& taken, int64_t& gaps, std::string& why)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    if (link.Open(device, h) != 0) {
        why = "open failed: " + ErrorText(h);
        ReleaseSensorInstance(h);
        return false;
    }
    SetParameterInt(h, "IP_EventOnAvailableValues", kBlock);
    uintptr_t descriptor = 0;
    if (ExecSCmd(h, "DataAvail_Event") != 0 || GetParameterDWORD_PTR(h, "IA_DataAvailEvent", &descriptor) != 0 ||
        descriptor == 0) {
        why = "no event: " + ErrorText(h);
        CloseAndRelease(h, why);
        return false;
    }
    const int32_t vpf = link.valuesPerFrame;
    std::vector<int32_t> raw(kBlock);
    int blocks = 0;
    bool killed = false;
    Clock::time_point killedAt;
    told = -1.0;
    held = 0;
    taken = 0;
    gaps = 0;
    bool started = false;
    uint32_t next = 0;
    int32_t code = 0;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < kWaitMs) {
        pollfd p{int(descriptor), POLLIN, 0};
        if (poll(&p, 1, int(kWaitMs)) != 1) {
            why = "the descriptor never became readable";
            break;
        }
        int32_t avail = 0;
        code = DataAvail(h, &avail);
        if (code == kClosed && told < 0.0) {
            told = MsSince(killedAt);
        }
        if (code != 0 && code != kClosed) {
            why = "DataAvail " + std::to_string(code) + ": " + ErrorText(h);
            break;
        }
        if (code == 0 && avail < kBlock) {
            continue;
        }
        int32_t read = 0;
        const int32_t t = TransferData(h, raw.data(), nullptr, std::min(avail, kBlock), &read);
        for (int32_t at = 0; at + vpf <= read; at += vpf) {
            const uint32_t number = link.FrameNumber(raw.data() + at);
            if (started && number != next) {
                ++gaps;
            }
            started = true;
            next = (number + 1) % link.Modulus();
            ++taken;
        }
        if (code == kClosed && (t == kClosed || read == 0)) {
            break;
        }
        if (code == 0 && ++blocks >= 3 && !killed) {
            // Between two blocks: fewer than a block of the next one in.
            const Clock::time_point looked = Clock::now();
            while ((DataAvail(h, &avail) != 0 || avail == 0) && MsSince(looked) < kWaitMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (avail > 0 && avail < kBlock) {
                killedAt = Clock::now();
                device.Kill();
                killed = true;
                held = taken + avail / vpf;
            }
        }
    }
    bool ok = killed && code == kClosed && told >= 0.0 && taken >= held && gaps == 0;
    if (!ok && why.empty()) {
        why = !killed ? "no kill between two blocks" : "ended with " + std::to_string(code) + ": " + ErrorText(h);
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

// One run of a caller that takes the values as they come while the device
// is killed at killAfterMs; with a command, the caller first lets values
// wait and sends a command, whose clear drops them, and the device is
// killed once it is answered. count: what came with the first -7; after:
// what the transfers delivered after it; gaps: frames missing, not told.
struct FirstCountRun {
    int32_t count = -1;
    int64_t after = 0;
    int64_t before = 0;
    int64_t gaps = 0;
    bool clearedTold = false;
};

bool FirstCountRunOnce(const Link& link, double killAfterMs, bool command, FirstCountRun& out, std::string& why)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    if (link.Open(device, h) != 0) {
        why = "open failed: " + ErrorText(h);
        ReleaseSensorInstance(h);
        return false;
    }
    const int32_t vpf = link.valuesPerFrame;
    std::vector<int32_t> raw(4096 / vpf * vpf);
    bool started = false;
    uint32_t next = 0;
    // Frames a command's clear dropped leave a gap that was told.
    bool gapTold = false;
    auto take = [&](const int32_t* values, int32_t read) {
        for (int32_t at = 0; at + vpf <= read; at += vpf) {
            const uint32_t number = link.FrameNumber(values + at);
            if (started && number != next && !gapTold) {
                ++out.gaps;
            }
            gapTold = false;
            started = true;
            next = (number + 1) % link.Modulus();
        }
    };
    std::thread killer;
    bool ok = true;
    int32_t avail = 0;
    int32_t code = 0;
    bool lossSeen = false;
    const Clock::time_point start = Clock::now();
    if (command) {
        // The caller sleeps on the data event until the loss wakes it: the
        // reader has recorded the loss before the caller asks.
        uintptr_t descriptor = 0;
        if (SetIntExecSCmd(h, "DataAvail_Event", "IP_EventOnAvailableValues", 1 << 24) != 0 ||
            GetParameterDWORD_PTR(h, "IA_DataAvailEvent", &descriptor) != 0 || descriptor == 0) {
            why = "no event: " + ErrorText(h);
            ok = false;
        }
        // Values wait, then a command: its clear drops them.
        while ((DataAvail(h, &avail) != 0 || avail < 200 * vpf) && MsSince(start) < kWaitMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SetParameterDouble(h, "CP_SensorAnswerTimeout", 2000.0);
        SetParameterInt(h, "CP_SensorAnswerMode", 1);
        SetParameterString(h, "CP_SensorAnswerEndChar", "\r\n");
        const int32_t answered = SetStringExecSCmd(h, "Cmd_Generic", "SP_CmdStr", "PING\r\n");
        device.Kill();
        if (ok && answered != 0) {
            why = "the command returned " + std::to_string(answered) + ": " + ErrorText(h);
            ok = false;
        }
        pollfd p{int(descriptor), POLLIN, 0};
        if (ok && poll(&p, 1, int(kWaitMs)) != 1) {
            why = "the loss did not wake the caller";
            ok = false;
        }
    } else {
        killer = std::thread([&device, killAfterMs] {
            std::this_thread::sleep_for(std::chrono::microseconds(int64_t(killAfterMs * 1000.0)));
            device.Kill();
        });
    }
    while (ok && MsSince(start) < kWaitMs) {
        int32_t read = 0;
        if (!lossSeen) {
            code = DataAvail(h, &avail);
            if (code == -26) {
                const std::string text = ErrorText(h);
                if (text.find("Unread data cleared before command") != std::string::npos) {
                    out.clearedTold = true;
                    gapTold = true;
                } else {
                    why = "DataAvail -26: " + text;
                    ok = false;
                    break;
                }
                continue;
            }
            if (code == kClosed) {
                lossSeen = true;
                out.count = avail;
            } else if (code != 0) {
                why = "DataAvail " + std::to_string(code) + ": " + ErrorText(h);
                ok = false;
                break;
            }
            if (avail == 0 && !lossSeen) {
                std::this_thread::yield();
                continue;
            }
        }
        code = TransferData(h, raw.data(), nullptr, int32_t(raw.size()), &read);
        take(raw.data(), read);
        (lossSeen ? out.after : out.before) += read;
        if (lossSeen && (code == kClosed || read == 0)) {
            break;
        }
        if (code == -26) {
            // Told with the values after a command's clear; after the loss
            // it comes too late.
            const std::string text = ErrorText(h);
            const bool cleared = text.find("Unread data cleared before command") != std::string::npos;
            out.clearedTold = out.clearedTold || (cleared && !lossSeen);
            gapTold = true;
        } else if (code != 0 && code != kClosed) {
            why = "TransferData " + std::to_string(code) + ": " + ErrorText(h);
            ok = false;
        }
    }
    if (killer.joinable()) {
        killer.join();
    }
    if (ok && !lossSeen) {
        why = "no -7";
        ok = false;
    }
    if (ok && code != kClosed) {
        why = "the transfers ended with " + std::to_string(code) + ": " + ErrorText(h);
        ok = false;
    }
    if (ok && out.after != out.count) {
        why = "the first -7 came with " + std::to_string(out.count) + " values, the transfers delivered " +
              std::to_string(out.after);
        ok = false;
    }
    if (ok && out.gaps != 0) {
        why = std::to_string(out.gaps) + " gaps";
        ok = false;
    }
    if (ok && command && !out.clearedTold) {
        why = "the cleared values were not told before the loss";
        ok = false;
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

int FirstCountRuns(const Link& link, int runs)
{
    std::mt19937 random(4242);
    int failed = 0;
    int short_ = 0;
    int commandRuns = 0;
    int told = 0;
    int64_t lost = 0;
    for (int run = 1; run <= runs; ++run) {
        const bool command = run % 2 == 0;
        const double delay = std::uniform_real_distribution<double>(100.0, 400.0)(random);
        FirstCountRun r;
        std::string why;
        const bool ok = FirstCountRunOnce(link, delay, command, r, why);
        commandRuns += command ? 1 : 0;
        told += command && r.clearedTold ? 1 : 0;
        short_ += r.count >= 0 && r.after != r.count ? 1 : 0;
        lost += std::max<int64_t>(0, r.after - r.count) + r.gaps;
        std::printf("first-count run %d%s: %lld values before the loss, -7 with %d, %lld delivered after it, "
                    "%lld gaps%s%s%s\n",
                    run, command ? " after a command" : "", (long long)r.before, int(r.count), (long long)r.after,
                    (long long)r.gaps,
                    command ? (r.clearedTold ? ", cleared values told first" : ", clear untold") : "",
                    why.empty() ? "" : ": ", why.c_str());
        std::fflush(stdout);
        failed += ok ? 0 : 1;
    }
    std::printf("first-count: %d runs, %d with a count unlike the values delivered, %lld values lost, %d of %d "
                "clears told before the loss, %d failed\n",
                runs, short_, (long long)lost, told, commandRuns, failed);
    return failed == 0 ? 0 : 1;
}

bool IsLossText(const std::string& text)
{
    return text.find("Hardware interface was closed unexpected!") != std::string::npos;
}

// A kill at delayMs into a 480 ms command (TCP); ms: from the kill to its end.
bool CommandKillRun(const Link& link, double delayMs, int32_t& result, double& ms, std::string& why)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    if (link.Open(device, h) != 0) {
        why = "open failed: " + ErrorText(h);
        ReleaseSensorInstance(h);
        return false;
    }
    Clock::time_point ended;
    // The rate index 2 lets the controller settle for 480 ms before it is
    // asked for the answer; the command changes the data, which are cleared.
    std::thread command([&] {
        result = SetIntExecSCmd(h, "Set_SRIndex", "SP_SRIndex", 2);
        ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(delayMs * 1000.0)));
    const Clock::time_point killed = Clock::now();
    device.Kill();
    command.join();
    ms = std::chrono::duration<double, std::milli>(ended - killed).count();
    const std::string text = ErrorText(h);
    // An answer that was out before the kill is no failure.
    bool ok = result == 0 || (result == kClosed && IsLossText(text));
    if (!ok) {
        why = "the command returned " + std::to_string(result) + ": " + text;
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

// A kill at delayMs into an open (TCP); ms: from the kill to its end.
bool OpenKillRun(const Link& link, double delayMs, int32_t& result, double& ms, std::string& why)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        why = "the simulator did not start";
        return false;
    }
    int32_t h = 0;
    Clock::time_point ended;
    std::thread open([&] {
        result = link.Open(device, h);
        ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(delayMs * 1000.0)));
    const Clock::time_point killed = Clock::now();
    device.Kill();
    open.join();
    ms = std::chrono::duration<double, std::milli>(ended - killed).count();
    const std::string text = ErrorText(h);
    bool ok = true;
    if (result == 0) {
        // Open before the kill: the next call tells the loss.
        int32_t code = 0;
        for (const Clock::time_point since = Clock::now(); MsSince(since) < kWaitMs;) {
            int32_t avail = 0;
            code = DataAvail(h, &avail);
            if (code == kClosed) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ok = code == kClosed && IsLossText(ErrorText(h));
        if (!ok) {
            why = "opened, then " + std::to_string(code);
        }
    } else if (result == kClosed) {
        ok = IsLossText(text);
    } else {
        // A refusal (the port already gone): with its reason, never a bare code.
        const std::string bare = std::to_string(result) + " (";
        ok = result != -3 && text.find(bare) == 0 && text.find(", ") != std::string::npos &&
             text.size() > text.find(", ") + 2;
        if (ok) {
            why = "refused with " + text;
        }
    }
    if (!ok && why.empty()) {
        why = "the open returned " + std::to_string(result) + ": " + text;
    }
    std::string released;
    if (!CloseAndRelease(h, released)) {
        why += (why.empty() ? "" : "; ") + released;
        ok = false;
    }
    return ok;
}

// The duration of an undisturbed open, for the kill moments.
double OpenDurationMs(const Link& link)
{
    Device device;
    if (!device.Start(link.StreamArgs())) {
        return 0.0;
    }
    int32_t h = 0;
    const Clock::time_point start = Clock::now();
    const int32_t opened = link.Open(device, h);
    const double ms = MsSince(start);
    std::string ignored;
    CloseAndRelease(h, ignored);
    return opened == 0 ? ms : 0.0;
}

void PrintTimes(const char* what, std::vector<double> times)
{
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    std::printf("%s min %.1f / median %.1f / max %.1f ms\n", what, times.front(), times[times.size() / 2],
                times.back());
}

int BlockRuns(const Link& link, int runs, double maxToldMs)
{
    const char* name = link.tcp ? "tcp" : "serial";
    int failed = 0;
    int64_t lostTotal = 0;
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        double told = 0.0;
        int64_t held = 0;
        int64_t taken = 0;
        int64_t gaps = 0;
        std::string why;
        bool ok = BlockRun(link, told, held, taken, gaps, why);
        if (ok && maxToldMs >= 0.0 && told > maxToldMs) {
            ok = false;
            why = "told later than " + std::to_string(maxToldMs) + " ms";
        }
        const int64_t lost = std::max<int64_t>(0, held - taken) + gaps;
        lostTotal += lost;
        times.push_back(told);
        std::printf("%s block run %d: told %.1f ms after the kill, %lld frames held, %lld taken, %lld lost%s%s\n", name,
                    run, told, (long long)held, (long long)taken, (long long)lost, why.empty() ? "" : ": ",
                    why.c_str());
        std::fflush(stdout);
        failed += ok ? 0 : 1;
    }
    std::printf("%s: %d block runs, %lld frames lost, %d failed; ", name, runs, (long long)lostTotal, failed);
    PrintTimes("told after the kill", times);
    return failed == 0 ? 0 : 1;
}

int KillRuns(const Link& link, int runs)
{
    std::mt19937 random(12345);
    int failed = 0;
    std::vector<double> times;
    std::vector<int> results(2, 0);
    for (int run = 1; run <= runs; ++run) {
        const double delay = std::uniform_real_distribution<double>(0.0, 480.0)(random);
        int32_t result = 0;
        double ms = 0.0;
        std::string why;
        const bool ok = CommandKillRun(link, delay, result, ms, why);
        times.push_back(ms);
        ++results[result == 0 ? 0 : 1];
        std::printf("command kill %d at %.1f ms: %d, ended %.1f ms after the kill%s%s\n", run, delay, int(result), ms,
                    why.empty() ? "" : ": ", why.c_str());
        std::fflush(stdout);
        failed += ok ? 0 : 1;
    }
    std::printf("command kills: %d runs, %d answered before the kill, %d with -7, %d failed; ", runs, results[0],
                results[1], failed);
    PrintTimes("end after the kill", times);

    const double openMs = OpenDurationMs(link);
    std::printf("an undisturbed open takes %.1f ms\n", openMs);
    times.clear();
    int opened = 0;
    int lost = 0;
    int refused = 0;
    int openFailed = 0;
    for (int run = 1; run <= runs; ++run) {
        const double delay = std::uniform_real_distribution<double>(0.0, std::max(openMs, 1.0))(random);
        int32_t result = 0;
        double ms = 0.0;
        std::string why;
        const bool ok = OpenKillRun(link, delay, result, ms, why);
        times.push_back(ms);
        opened += result == 0 ? 1 : 0;
        lost += result == kClosed ? 1 : 0;
        refused += result != 0 && result != kClosed ? 1 : 0;
        std::printf("open kill %d at %.1f ms: %d, ended %.1f ms after the kill%s%s\n", run, delay, int(result), ms,
                    why.empty() ? "" : ": ", why.c_str());
        std::fflush(stdout);
        openFailed += ok ? 0 : 1;
    }
    std::printf("open kills: %d runs, %d opened before the kill, %d with -7, %d refused, %d failed; ", runs, opened,
                lost, refused, openFailed);
    PrintTimes("end after the kill", times);
    return failed + openFailed == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: link_loss_check --serial GENERIC_SIM | --tcp ASCII_SIM [--runs N] "
                         "[--max-command-ms MS] [--blocks [--max-told-ms MS]] [--kills] [--first-count] "
                         "[--rate FRAMES_PER_S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Link link;
    int runs = 10;
    double maxCommandMs = -1.0;
    double maxToldMs = -1.0;
    bool blocks = false;
    bool kills = false;
    bool firstCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--serial" || arg == "--tcp") && i + 1 < argc) {
            link.tcp = arg == "--tcp";
            link.valuesPerFrame = link.tcp ? 2 : 4;
            link.sim = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--max-command-ms" && i + 1 < argc) {
            maxCommandMs = std::atof(argv[++i]);
        } else if (arg == "--max-told-ms" && i + 1 < argc) {
            maxToldMs = std::atof(argv[++i]);
        } else if (arg == "--blocks") {
            blocks = true;
        } else if (arg == "--kills") {
            kills = true;
        } else if (arg == "--first-count") {
            firstCount = true;
        } else if (arg == "--rate" && i + 1 < argc) {
            link.rate = argv[++i];
        } else {
            return Usage();
        }
    }
    if (link.sim.empty() || runs < 1 || (kills && !link.tcp) || (firstCount && link.tcp)) {
        return Usage();
    }
    if (firstCount) {
        return FirstCountRuns(link, runs);
    }
    if (blocks) {
        return BlockRuns(link, runs, maxToldMs);
    }
    if (kills) {
        return KillRuns(link, runs);
    }
    const char* name = link.tcp ? "tcp" : "serial";
    int failed = 0;
    int64_t lostTotal = 0;
    std::vector<double> times;
    for (int run = 1; run <= runs; ++run) {
        int64_t buffered = 0;
        int64_t delivered = 0;
        int64_t lost = 0;
        std::string why;
        const bool streamOk = StreamRun(link, buffered, delivered, lost, why);
        lostTotal += lost;
        std::printf("%s stream run %d: %lld frames buffered at the kill, %lld delivered after it, %lld lost%s%s\n",
                    name, run, (long long)buffered, (long long)delivered, (long long)lost, why.empty() ? "" : ": ",
                    why.c_str());
        failed += streamOk ? 0 : 1;
        double ms = 0.0;
        why.clear();
        bool commandOk = CommandRun(link, ms, why);
        if (commandOk && maxCommandMs >= 0.0 && ms > maxCommandMs) {
            commandOk = false;
            why = "longer than " + std::to_string(maxCommandMs) + " ms";
        }
        times.push_back(ms);
        std::printf("%s command run %d: ended %.1f ms after the kill%s%s\n", name, run, ms, why.empty() ? "" : ": ",
                    why.c_str());
        failed += commandOk ? 0 : 1;
        std::fflush(stdout);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: %d runs, %lld buffered frames lost, command after the kill min %.1f / median %.1f / max %.1f "
                "ms, %d failed\n",
                name, runs, (long long)lostTotal, times.front(), times[times.size() / 2], times.back(), failed);
    return failed == 0 ? 0 : 1;
}
