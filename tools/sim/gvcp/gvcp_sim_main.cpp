// nivora-gvcp-sim: a simulated GigE Vision device for trying the network
// browser by hand. Listens on UDP port 3956 (or --port), answers discovery,
// WRITEREG and FORCEIP, and prints every register write and FORCEIP it was
// given until interrupted. Run it inside a network namespace of its own
// (ip netns exec), since discovery and FORCEIP arrive as broadcasts.
//
//   nivora-gvcp-sim [--bind ADDR] [--port N] [--model TEXT] [--manufacturer TEXT]
//                   [--serial TEXT] [--version TEXT] [--mac xx-xx-xx-xx-xx-xx]
//                   [--ip ADDR] [--mask ADDR] [--gateway ADDR]
//                   [--fault-discovery|--fault-writereg|--fault-forceip none|ackid|length|silent|value]
#include "GVCPDeviceSim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A signal handler may portably write little more than a volatile sig_atomic_t, so OnSignal only
// sets this flag and the loop in main polls it.
volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

void Usage()
{
    std::fprintf(stderr, "usage: nivora-gvcp-sim [--bind ADDR] [--port N] [--model TEXT] [--manufacturer TEXT] "
                         "[--serial TEXT] [--version TEXT] [--mac xx-xx-xx-xx-xx-xx] [--ip ADDR] [--mask ADDR] "
                         "[--gateway ADDR] [--fault-discovery|--fault-writereg|--fault-forceip "
                         "none|ackid|length|silent|value]\n");
}

// Writes fault only for a known word. An unknown one leaves it as it was and returns false, which
// makes main print the usage and exit with 2.
bool ParseFault(const std::string& text, NivoraSim::GVCPDeviceSim::Fault& fault)
{
    using Fault = NivoraSim::GVCPDeviceSim::Fault;
    if (text == "none") {
        fault = Fault::None;
    } else if (text == "ackid") {
        fault = Fault::WrongAckId;
    } else if (text == "length") {
        fault = Fault::WrongLength;
    } else if (text == "silent") {
        fault = Fault::NoAnswer;
    } else if (text == "value") {
        fault = Fault::WrongValue;
    } else {
        return false;
    }
    return true;
}

bool ParseMac(const std::string& text, uint8_t (&mac)[6])
{
    unsigned v[6];
    // Each field takes at most two hex digits, so 00-1a-2b-3c-4d-5e gives 0, 26, 43, 60, 77 and
    // 94. The result is the number of fields converted, and mac is written only when all six were,
    // so a failed parse leaves it untouched.
    if (std::sscanf(text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        mac[i] = uint8_t(v[i]);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using Fault = NivoraSim::GVCPDeviceSim::Fault;
    NivoraSim::GVCPDeviceSim sim;
    NivoraSim::GVCPDeviceSim::Identity identity;
    std::string bind = "0.0.0.0";
    long port = 3956;
    Fault discoveryFault = Fault::None;
    Fault writeFault = Fault::None;
    Fault forceFault = Fault::None;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a last argument without a partner is refused, even one
        // that is no option at all.
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        // Consumes the value, so the loop's own step lands on the next option: options are read at
        // i = 1, 3, 5 and so on.
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "--bind") {
            bind = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            // The number must reach the end of the text: "39x" stops at the x and is refused.
            // Empty text converts to 0 and fails the lower bound. The upper bound keeps the cast
            // to uint16_t for Start lossless.
            ok = end && *end == '\0' && port > 0 && port <= 65535;
        } else if (arg == "--model") {
            identity.model = value;
        } else if (arg == "--manufacturer") {
            identity.manufacturer = value;
        } else if (arg == "--serial") {
            identity.serialNumber = value;
        } else if (arg == "--version") {
            identity.deviceVersion = value;
        } else if (arg == "--mac") {
            ok = ParseMac(value, identity.mac);
        } else if (arg == "--ip") {
            identity.address = value;
        } else if (arg == "--mask") {
            identity.subnetMask = value;
        } else if (arg == "--gateway") {
            identity.gateway = value;
        } else if (arg == "--fault-discovery") {
            ok = ParseFault(value, discoveryFault);
        } else if (arg == "--fault-writereg") {
            ok = ParseFault(value, writeFault);
        } else if (arg == "--fault-forceip") {
            ok = ParseFault(value, forceFault);
        } else {
            ok = false;
        }
        if (!ok) {
            Usage();
            return 2;
        }
    }
    // Identity and faults are handed over before Start, so the device is configured by the time it
    // listens.
    sim.SetIdentity(identity);
    sim.SetDiscoveryFault(discoveryFault);
    sim.SetWriteRegisterFault(writeFault);
    sim.SetForceIPFault(forceFault);
    // A failed start exits with 1, a bad command line with 2, so a calling script can tell them
    // apart.
    if (!sim.Start(bind, uint16_t(port))) {
        std::fprintf(stderr, "nivora-gvcp-sim: %s\n", sim.StartError().c_str());
        return 1;
    }
    // From here on the signals no longer end the process by themselves; they end the loop below,
    // and Stop is reached.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("GVCP device '%s' listening on %s:%ld\n", identity.model.c_str(), bind.c_str(), port);
    // Into a pipe or file stdout is fully buffered, and a script waiting for this line would not
    // see it without the flush.
    std::fflush(stdout);
    // How many entries are already printed. Each round fetches the whole lists and prints from
    // here on: with 3 printed and 5 returned, entries 3 and 4 follow. This relies on the lists
    // only growing.
    size_t writes = 0;
    size_t forces = 0;
    while (!g_Stop) {
        // Bounds both the delay before a command is printed and the time a stop signal waits to be
        // noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto w = sim.RegisterWrites();
        for (; writes < w.size(); ++writes) {
            std::printf("WRITEREG 0x%08x = 0x%08x (to %s, id %u)\n", unsigned(w[writes].registerAddress),
                        unsigned(w[writes].value), w[writes].destination.c_str(), unsigned(w[writes].requestId));
        }
        const auto f = sim.ForceIPCommands();
        for (; forces < f.size(); ++forces) {
            std::printf("FORCEIP %s ip %s mask %s gateway %s%s\n", f[forces].mac.c_str(), f[forces].address.c_str(),
                        f[forces].subnetMask.c_str(), f[forces].gateway.c_str(),
                        f[forces].forThisDevice ? "" : " (other device)");
        }
        std::fflush(stdout);
    }
    sim.Stop();
    return 0;
}
