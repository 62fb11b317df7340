// nivora-prx-sim: a simulated byte-frame laser-triangulation sensor for
// trying the driver by hand. Loads a model script, prints the path of its
// pseudo-terminal and answers until interrupted.
//
//   nivora-prx-sim (--model TYPE | --script FILE) [--value RAW] [--no-stream]
//
// TYPE is a type name with a script in the models folder (PRX4168, PRX4964,
// PRX4968, PRX4566).
#include "PRXSensorSim.h"
#include "StopSignals.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: nivora-prx-sim (--model TYPE | --script FILE) [--value RAW] [--no-stream]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread of the device starts.
    const sigset_t stop = NivoraSim::BlockStopSignals();
    NivoraSim::PRXSensorSim sim;
    std::string script;
    long value = -1;
    bool stream = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--model" || arg == "--script") && i + 1 < argc) {
            script = arg == "--model" ? NivoraSim::PRXSensorSim::ModelScriptPath(argv[++i]) : argv[++i];
        } else if (arg == "--value" && i + 1 < argc) {
            char* end = nullptr;
            value = std::strtol(argv[++i], &end, 0);
            if (!end || *end != '\0' || value < 0 || value > 262143) {
                Usage();
                return 2;
            }
        } else if (arg == "--no-stream") {
            stream = false;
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
        std::fprintf(stderr, "nivora-prx-sim: %s\n", error.c_str());
        return 1;
    }
    if (value >= 0) {
        sim.SetValue(uint32_t(value));
    }
    if (!stream) {
        sim.SetStreaming(false);
    }
    if (!sim.Start()) {
        std::fprintf(stderr, "nivora-prx-sim: cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("%s at %d Bd\n", sim.PortPath().c_str(), sim.Rate());
    std::fflush(stdout);
    NivoraSim::WaitForStopSignal(stop);
    sim.Stop();
    return 0;
}
