// nivora-ethadapter-sim: the Ethernet interface adapter QJ8662/ETH on
// loopback for trying the driver by hand. Prints its command and data
// ports and streams until interrupted.
//
//   nivora-ethadapter-sim [--model NAME | --script FILE] [--port PORT]
//                         [--sensor CH TYPE]... [--encoder CH]... [--restart MS]
//
// --sensor puts a model of the ASCII-sensor simulator on channel CH (0..7,
// set the channel to SENSOR through the driver); --encoder sets channel CH
// to ENCODER from the start; --restart keeps the command port closed MS
// milliseconds after "RESET", as the adapter restarting after a firmware
// upload.
#include "EthAdapterSim.h"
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
    std::fprintf(stderr,
                 "usage: nivora-ethadapter-sim [--model NAME | --script FILE] [--port PORT] [--sensor CH TYPE]... "
                 "[--encoder CH]... [--restart MS]\n");
}

bool Channel(const char* text, int& ch)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    ch = int(v);
    return end && *end == '\0' && v >= 0 && v < NivoraSim::EthAdapterSim::kChannels;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread of the device starts.
    const sigset_t stop = NivoraSim::BlockStopSignals();
    NivoraSim::EthAdapterSim sim;
    std::string script = NivoraSim::EthAdapterSim::ModelScriptPath("QJ8662ETH");
    long port = 0;
    std::vector<std::pair<int, std::string>> sensors;
    std::vector<int> encoders;
    double restartMs = -1.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int ch = 0;
        if ((arg == "--model" || arg == "--script") && i + 1 < argc) {
            script = arg == "--model" ? NivoraSim::EthAdapterSim::ModelScriptPath(argv[++i]) : argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--sensor" && i + 2 < argc && Channel(argv[i + 1], ch)) {
            sensors.emplace_back(ch, argv[i + 2]);
            i += 2;
        } else if (arg == "--restart" && i + 1 < argc) {
            restartMs = std::strtod(argv[++i], nullptr);
        } else if (arg == "--encoder" && i + 1 < argc && Channel(argv[i + 1], ch)) {
            encoders.push_back(ch);
            ++i;
        } else {
            Usage();
            return 2;
        }
    }
    std::string error;
    if (!sim.LoadScriptFile(script, &error)) {
        std::fprintf(stderr, "nivora-ethadapter-sim: %s\n", error.c_str());
        return 1;
    }
    for (const auto& s : sensors) {
        if (!sim.HostSensor(s.first, s.second, &error)) {
            std::fprintf(stderr, "nivora-ethadapter-sim: %s\n", error.c_str());
            return 1;
        }
    }
    if (restartMs >= 0.0) {
        sim.SetRestartTime(restartMs);
    }
    for (int ch : encoders) {
        sim.SetSetting("CHANNELMODE" + std::to_string(ch + 1), "ENCODER");
    }
    if (port < 0 || port > 65535 || !sim.Start(uint16_t(port))) {
        std::fprintf(stderr, "nivora-ethadapter-sim: cannot start the adapter\n");
        return 1;
    }
    std::printf("QJ8662ETH on 127.0.0.1:%u (data port %u)\n", unsigned(sim.CommandPort()), unsigned(sim.DataPort()));
    std::fflush(stdout);
    NivoraSim::WaitForStopSignal(stop);
    sim.Stop();
    return 0;
}
