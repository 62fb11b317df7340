// nivora-ascii-sim: a simulated ASCII-command sensor for trying the driver
// by hand. Loads a model script, prints the path of its pseudo-terminal or
// its TCP port, and answers command lines until interrupted.
//
//   nivora-ascii-sim (--model TYPE | --script FILE) [--tcp [PORT]]
//
// TYPE is a type name with a script in the models folder (KH0366 ...).
#include "AsciiSensorSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int) { g_Stop = 1; }

void Usage()
{
    std::fprintf(stderr, "usage: nivora-ascii-sim (--model TYPE | --script FILE) [--tcp [PORT]]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    NivoraSim::AsciiSensorSim sim;
    std::string script;
    bool tcp = false;
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--model" || arg == "--script") && i + 1 < argc) {
            script = arg == "--model" ? NivoraSim::AsciiSensorSim::ModelScriptPath(argv[++i]) : argv[++i];
        } else if (arg == "--tcp") {
            tcp = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                char* end = nullptr;
                port = std::strtol(argv[++i], &end, 10);
                if (!end || *end != '\0' || port < 0 || port > 65535) {
                    Usage();
                    return 2;
                }
            }
        } else {
            Usage();
            return 2;
        }
    }
    if (script.empty()) {
        Usage();
        return 2;
    }
    std::string error;
    if (!sim.LoadScriptFile(script, &error)) {
        std::fprintf(stderr, "nivora-ascii-sim: %s\n", error.c_str());
        return 1;
    }
    if (tcp ? !sim.StartTcp(uint16_t(port)) : !sim.StartPty()) {
        std::fprintf(stderr, "nivora-ascii-sim: cannot start the device\n");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (tcp) {
        std::printf("%s on 127.0.0.1:%u\n", sim.Name().c_str(), unsigned(sim.TcpPort()));
    } else {
        std::printf("%s on %s\n", sim.Name().c_str(), sim.PortPath().c_str());
    }
    std::fflush(stdout);
    while (!g_Stop) {
        pause();
    }
    sim.Stop();
    return 0;
}
