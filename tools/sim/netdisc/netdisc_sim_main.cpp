// nivora-netdisc-sim: a simulated network device answering SSDP, List
// Identity, XPort and PROFINET DCP on one interface until interrupted, for
// trying the network browser by hand. Run it inside a network namespace of
// its own (ip netns exec), since the requests arrive as broadcasts.
//
//   nivora-netdisc-sim --interface IF [--model NAME | --script FILE]
#include "NetDiscoverySim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string interfaceName;
    std::string script;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--interface") {
            interfaceName = argv[i + 1];
        } else if (option == "--model") {
            script = NivoraSim::NetDiscoverySim::ModelScriptPath(argv[i + 1]);
        } else if (option == "--script") {
            script = argv[i + 1];
        }
    }
    if (interfaceName.empty()) {
        std::fprintf(stderr, "usage: nivora-netdisc-sim --interface IF [--model NAME | --script FILE]\n");
        return 2;
    }
    NivoraSim::NetDiscoverySim sim;
    std::string error;
    if (!script.empty() && !sim.LoadScriptFile(script, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!sim.Start(interfaceName, "")) {
        std::fprintf(stderr, "%s\n", sim.StartError().c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sim.Stop();
    for (const NivoraSim::NetDiscoverySim::Received& packet : sim.Packets()) {
        std::printf("%s %zu bytes\n", packet.protocol.c_str(), packet.bytes.size());
    }
    return 0;
}
