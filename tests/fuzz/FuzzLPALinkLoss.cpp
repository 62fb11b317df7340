// The LPA's WebSocket data link lost while samples stream, on the simulated
// sensor on loopback: the driver's one reopen either succeeds or meets a
// refused handshake. The samples carry no counter of the sensor's; the
// harness numbers them (the corrected X and the time stamp), sends each to
// the open WebSocket only, and knows which ones reached the driver.
// The verdict:
//   - every sample sent comes out once and in order, unless it was one the
//     driver cannot read, and the values the -26 texts name lost are
//     exactly those of the unreadable ones ("Lost (F frames, N values)");
//   - a reopen that succeeded is told once ("until the WebSocket was
//     reopened", "down N times" for several a data call met at once), and
//     no call answers -7 while the link was never lost;
//   - after a failed reopen every data call and command answers -7 until
//     the close, the samples received before it coming out first.
// What a link down meanwhile loses the harness does not send (no connection
// is open to take it), so the outage text names no count and none is held
// against it.
//   byte 0: bit 0 logging on
//   then records, each opened by its kind byte (low 3 bits):
//     0 n    (n & 7) + 1 samples
//     1      a sample the driver cannot read, then one it can
//     2 n    the caller takes up to (n & 15) + 1 frames
//     3      DataAvail; kind bit 3: GetError instead
//     4      the simulator drops its WebSocket connections; the reopen
//            succeeds
//     5      the same, but the reopen's handshake is refused
//     6 row  a command that reads the sensor's state
//     7      a message of another source (the driver ignores it)
#include "Core/ZKSensor.h"
#include "FuzzCursor.h"
#include "FuzzLogSink.h"
#include "FuzzLossCount.h"
#include "LPASensorSim.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzzsupport::Cursor;
using Clock = std::chrono::steady_clock;

const char* const kOutage = "until the WebSocket was reopened";
const char* const kLostLink = "could not be reopened";

// Commands that only read what the sensor holds.
const char* const kCommands[] = {"Get_Device", "Get_Settings", "Get_System"};

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

struct Loopback {
    NivoraSim::LPASensorSim sim;
    std::string address;
    Loopback()
    {
        std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt");
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!sim.LoadState(text.str(), error)) {
            return;
        }
        // The sensor answers on port 80 only: an address of its own on
        // loopback, apart from the other LPA harness's.
        const int block = 20 + int(getpid() % 200);
        for (int host = 1; host < 255 && address.empty(); ++host) {
            const std::string candidate = "127.58." + std::to_string(block) + "." + std::to_string(host);
            if (sim.Start(candidate, 80)) {
                address = candidate;
            }
        }
    }
};

Loopback& Shared()
{
    static Loopback* loopback = [] {
        auto* made = new Loopback;
        std::atexit([] { Shared().sim.Stop(); });
        return made;
    }();
    return *loopback;
}

// A "samplings" message whose corrected X and time stamp (ms) carry its
// number; readable false: its colour values missing.
std::string SampleMessage(int64_t number, bool readable)
{
    const std::string n = std::to_string(number);
    return "{\"source\":\"samplings\",\"payload\":{\"data\":{\"uuid\":\"s" + n +
           "\",\"detection\":{\"chosen_matcher_id\":null,\"output_pattern\":{\"states\":[false,false,false,false]}},"
           "\"inputs\":{},\"timestamp\":" +
           std::to_string(number * 1000) + ",\"transformed_color\":{\"values\":[1.0,2.0,3.0]}," +
           "\"representations\":{\"RGB\":[0.5,0.5,0.5]}" +
           (readable ? ",\"corrected_color\":{\"values\":[" + n + ",0.0,0.0]}" : std::string()) + "}}}";
}

// The outages a text tells: one, or "down <n> times".
int64_t Outages(const std::string& text)
{
    int64_t sum = 0;
    for (size_t at = text.find(kOutage); at != std::string::npos; at = text.find(kOutage, at + 1)) {
        const size_t line = text.rfind("Data link was down", at);
        if (line == std::string::npos) {
            Fail("an outage text of another form", text);
        }
        const std::string head = text.substr(line, at - line);
        const size_t times = head.find(" times");
        sum += times == std::string::npos ? 1 : std::atoll(head.c_str() + 19);
    }
    return sum;
}

struct Run {
    Run(ZKSensor& s, NivoraSim::LPASensorSim& l) : sensor(s), sim(l) {}
    ZKSensor& sensor;
    NivoraSim::LPASensorSim& sim;
    int vpf = 0;
    // Samples sent, the next number; the readable ones the driver has
    // not given yet; the last number given.
    int64_t next = 1;
    std::vector<int64_t> pending;
    int64_t lastTaken = 0;
    int64_t unreadableSent = 0;
    int64_t named = 0;
    int64_t reopened = 0;
    int64_t told = 0;
    // A reopen failed (and the -7 was seen).
    bool lost = false;

    void Told(ERR_CODE code, const char* call)
    {
        if (code == 0) {
            return;
        }
        if (lost) {
            if (code != ERR_HW_COMMUNICATION) {
                Fail("after the failed reopen a call answers", std::string(call) + " " + std::to_string(code));
            }
            return;
        }
        XJStringA held;
        const int32 heldCode = sensor.GetError(held);
        const std::string text(held.c_str(), size_t(held.GetLength()));
        if (code == ERR_HW_COMMUNICATION) {
            Fail("-7 while the link was never lost", std::string(call) + ": " + text);
        }
        if (code == ERR_WARNING || heldCode == ERR_WARNING) {
            Heard(text);
        }
    }

    void Heard(const std::string& text)
    {
        named += fuzzsupport::NamedLostValues(text);
        told += Outages(text);
    }

    int32 Take(int32 frames, const char* call = "TransferData")
    {
        std::vector<int32> raw(size_t(frames * vpf) + 8);
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE code = sensor.TransferData(raw.data(), scaled.data(), frames * vpf, &read, &stamp);
        if (read < 0 || read > frames * vpf || read % vpf != 0) {
            Fail("TransferData's count is out of range", std::to_string(read));
        }
        for (int32 at = 0; at < read; at += vpf) {
            const int64_t number = std::llround(scaled[size_t(at)]);
            if (std::llround(scaled[size_t(at) + 11] * 1000.0) != number) {
                Fail("a sample's values do not belong together", std::to_string(number));
            }
            if (pending.empty() || pending.front() != number) {
                Fail(number <= lastTaken ? "a sample again or out of order" : "a sample never sent or skipped",
                     std::to_string(number) + (pending.empty() ? "" : ", next " + std::to_string(pending.front())));
            }
            pending.erase(pending.begin());
            lastTaken = number;
        }
        if (lost && read > 0) {
            Fail("samples after the -7");
        }
        Told(code, call);
        return read;
    }

    void Send(bool readable)
    {
        const int64_t number = next++;
        const int reached = sim.SendWebSocketText(SampleMessage(number, readable));
        if (reached > 1) {
            Fail("two WebSockets open");
        }
        if (reached == 1) {
            if (readable) {
                pending.push_back(number);
            } else {
                ++unreadableSent;
            }
        }
    }

    // Until the driver holds every sample sent (bounded): a connection
    // dropped with bytes on the way may lose them in the kernel.
    void Settle()
    {
        const auto end = Clock::now() + std::chrono::milliseconds(400);
        while (!lost && Clock::now() < end) {
            int32 avail = 0;
            const ERR_CODE code = sensor.DataAvail(avail);
            if (code != 0) {
                Told(code, "DataAvail");
                continue;
            }
            if (avail >= int32(pending.size()) * vpf) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!lost) {
            Fail("the samples sent never reached the driver", std::to_string(pending.size()));
        }
    }

    void Drop(bool refused)
    {
        Settle();
        const int before = sim.WebSocketConnections();
        if (refused) {
            sim.QueueRawAnswer("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", true);
        }
        sim.DropWebSockets();
        const auto end = Clock::now() + std::chrono::milliseconds(500);
        if (!refused) {
            ++reopened;
            while (sim.WebSocketConnections() == before) {
                if (Clock::now() > end) {
                    Fail("the WebSocket was not reopened");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return;
        }
        // The samples received before the loss first, then -7 alone.
        while (!lost) {
            if (Clock::now() > end) {
                Fail("no -7 after the failed reopen");
            }
            int32 avail = 0;
            const ERR_CODE code = sensor.DataAvail(avail);
            if (code == ERR_HW_COMMUNICATION) {
                if (!pending.empty()) {
                    Fail("-7 before the samples received", std::to_string(pending.size()));
                }
                XJStringA text;
                sensor.GetError(text);
                if (std::string(text.c_str()).find(kLostLink) == std::string::npos) {
                    Fail("the lost link's text", text.c_str());
                }
                lost = true;
            } else if (code != 0) {
                Told(code, "DataAvail");
            } else if (avail > 0) {
                Take(avail / vpf + 1);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (sim.WebSocketConnections() != before) {
            Fail("a WebSocket open after the refused handshake");
        }
    }

    void Command(uint8_t row)
    {
        ParamExchange p{XJStringA(kCommands[row % (sizeof kCommands / sizeof kCommands[0])])};
        p.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
        const ERR_CODE code = sensor.SensorCommand(p);
        if (lost && code != ERR_HW_COMMUNICATION) {
            Fail("after the failed reopen a command answers", std::to_string(code));
        }
        if (!lost && code != 0 && code != ERR_WARNING) {
            Fail("a command fails on a sensor that answers",
                 std::to_string(code) + " " + sensor.m_SensorErrorMsg.GetText().c_str());
        }
        Told(code, "SensorCommand");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    Loopback& loop = Shared();
    if (loop.address.empty()) {
        Fail("the simulated LPA does not start");
    }
    XJLogFileList logs;
    const bool logging = (data[0] & 1) != 0;
    if (logging) {
        logs.AddLogFile(fuzzsupport::LogSink());
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(53, &logs);
    if (!sensor) {
        Fail("no LPA");
    }
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    open.SetParameter("IP_RemoteAddr", XJStringA(loop.address.c_str()), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    open.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
    if (sensor->Open(open) != 0) {
        Fail("the LPA does not open", sensor->m_SensorErrorMsg.GetText().c_str());
    }
    Run run(*sensor, loop.sim);
    run.vpf = sensor->ValsPerFrameForTransferData();
    if (run.vpf <= 11) {
        Fail("the LPA's frame is too short", std::to_string(run.vpf));
    }
    // The open's WebSocket is up before the first sample.
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    while (loop.sim.WebSocketConnections() == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int connectionsBefore = loop.sim.WebSocketConnections();
    Cursor in{data, size, 1};
    int drops = 0;
    for (int records = 0; in.More() && records < 48; ++records) {
        const uint8_t kind = in.Byte();
        switch (kind & 7) {
        case 0:
            for (int n = (in.Byte() & 7) + 1; n > 0; --n) {
                run.Send(true);
            }
            break;
        case 1:
            run.Send(false);
            run.Send(true);
            break;
        case 2:
            run.Take((in.Byte() & 15) + 1);
            break;
        case 3:
            if (kind & 8) {
                XJStringA text;
                if (sensor->GetError(text) == ERR_WARNING && !run.lost) {
                    run.Heard(std::string(text.c_str(), size_t(text.GetLength())));
                }
            } else {
                int32 avail = 0;
                run.Told(sensor->DataAvail(avail), "DataAvail");
            }
            break;
        case 4:
        case 5:
            // One loss ends the link; a few reopens keep an input short.
            if (!run.lost && drops++ < 3) {
                run.Drop((kind & 7) == 5);
            }
            break;
        case 6:
            run.Command(in.Byte());
            break;
        default:
            loop.sim.SendWebSocketText("{\"source\":\"notifications\",\"payload\":{\"data\":{}}}");
            break;
        }
    }
    // Everything sent comes out, then every loss and outage is told.
    run.Settle();
    for (int i = 0; i < 64 && run.Take(64) > 0; ++i) {
    }
    if (!run.pending.empty() && !run.lost) {
        Fail("samples sent never came out", std::to_string(run.pending.size()));
    }
    const int64_t unreadable = run.unreadableSent * sensor->ValsPerFrameInRingBuffer();
    // A drop that met the reopen's handshake reopens once more before it is
    // told: chained on a loaded machine that takes a while.
    const auto told = Clock::now() + std::chrono::milliseconds(600);
    while (!run.lost && (run.told < run.reopened || run.named < unreadable) && Clock::now() < told) {
        int32 avail = 0;
        run.Told(sensor->DataAvail(avail), "DataAvail");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!run.lost) {
        if (run.told != run.reopened) {
            Fail(run.told < run.reopened ? "a reopen untold" : "a reopen told twice",
                 std::to_string(run.reopened) + " reopened, " + std::to_string(run.told) + " told");
        }
        if (run.named != unreadable) {
            Fail(run.named < unreadable ? "unreadable samples untold" : "more values named lost than were",
                 std::to_string(unreadable) + " values unreadable, " + std::to_string(run.named) + " named");
        }
        if (loop.sim.WebSocketConnections() - connectionsBefore != run.reopened) {
            Fail("the WebSocket was opened more often than it was lost");
        }
    } else {
        int32 avail = 0;
        run.Told(sensor->DataAvail(avail), "DataAvail");
        if (sensor->DataAvail(avail) != ERR_HW_COMMUNICATION) {
            Fail("after the failed reopen DataAvail answers 0");
        }
    }
    CloseAndDeleteSensor(sensor);
    loop.sim.ClearRawAnswers();
    loop.sim.ClearRequests();
    if (logging) {
        logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
