// nivora-ascii-sim: a simulated ASCII-command sensor for trying the driver
// by hand. Loads a model script, prints the path of its pseudo-terminal or
// its TCP port, and answers command lines until interrupted.
//
//   nivora-ascii-sim (--model TYPE | --script FILE) [--tcp [PORT]] [--hold KEY=MS ...]
//
// TYPE is a type name with a script in the models folder (KH0366 ...).
// --hold holds the answer to the command KEY back MS milliseconds (as the
// script's "hold" directive does).
#include "AsciiSensorSim.h"
#include "AsciiWebPages.h"
#include "StopSignals.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: nivora-ascii-sim (--model TYPE | --script FILE) [--tcp [PORT]] [--hold KEY=MS ...]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread of the device starts.
    const sigset_t stop = NivoraSim::BlockStopSignals();
    NivoraSim::AsciiSensorSim sim;
    std::string script;
    std::string model;
    bool tcp = false;
    long port = 0;
    std::vector<std::pair<std::string, std::string>> holds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--model" || arg == "--script") && i + 1 < argc) {
            if (arg == "--model") {
                model = argv[++i];
                script = NivoraSim::AsciiSensorSim::ModelScriptPath(model);
            } else {
                script = argv[++i];
            }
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
        } else if (arg == "--hold" && i + 1 < argc) {
            const std::string hold = argv[++i];
            const size_t equals = hold.find('=');
            char* end = nullptr;
            const long ms = equals == std::string::npos ? -1 : std::strtol(hold.c_str() + equals + 1, &end, 10);
            if (equals == 0 || ms < 0 || !end || *end != '\0') {
                Usage();
                return 2;
            }
            holds.emplace_back(hold.substr(0, equals), std::to_string(ms));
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
    for (const auto& hold : holds) {
        sim.SetEntry("hold", hold.first, hold.second);
    }
    // A script's "stream start off" waits for a test to start the stream; run by hand,
    // nobody would, so the values flow as soon as the driver selects them.
    sim.RunByHand();
    if (tcp) {
        sim.SelectNetworkOutput();
    }
    if (tcp ? !sim.StartTcp(uint16_t(port)) : !sim.StartPty()) {
        std::fprintf(stderr, "nivora-ascii-sim: cannot start the device\n");
        return 1;
    }
    // The banner names the model as the driver's type name has it; a device
    // that reports another name of its own (the confocal controllers answer
    // "QNW8940" for the type QNV8940) says so.
    std::string banner = model.empty() ? sim.Name() : model;
    if (!model.empty() && sim.Name() != model) {
        banner += " (reports itself as " + sim.Name() + ")";
    }
    if (tcp) {
        if (sim.DataTcpPort() != 0) {
            std::printf("%s on 127.0.0.1:%u (data port %u)\n", banner.c_str(), unsigned(sim.TcpPort()),
                        unsigned(sim.DataTcpPort()));
        } else {
            std::printf("%s on 127.0.0.1:%u\n", banner.c_str(), unsigned(sim.TcpPort()));
        }
    } else {
        std::printf("%s on %s\n", banner.c_str(), sim.PortPath().c_str());
    }
    // The device's web server beside it (the QJ4618's data files).
    NivoraSim::AsciiWebPages web(sim);
    if (sim.WebPort() != 0) {
        if (web.Start(sim.WebPort())) {
            std::printf("web pages on port %u\n", unsigned(web.Port()));
        } else {
            std::fprintf(stderr, "nivora-ascii-sim: no web pages: port %u is taken or needs root\n",
                         unsigned(sim.WebPort()));
        }
    }
    std::fflush(stdout);
    NivoraSim::WaitForStopSignal(stop);
    sim.Stop();
    return 0;
}
