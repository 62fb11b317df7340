// nivora-lpa-sim [-a address] [-p port] [-n netns] [-l] [-r rate] state-file
// nivora-lpa-sim [-r rate] -s state-file
// Serves the state file's resources until SIGTERM or SIGINT (it needs no
// terminal, so it runs in the background as well); with -s the serial
// command line on a pseudo-terminal instead, which needs no privileged
// port (the sensor class reaches the network sensor on port 80); with -l every
// request line is printed as it comes. The sensor streams as the device does:
// the file's samples, over and over, to every open WebSocket at the stream
// rate (the file's stream-rate, else 20 a second; -r gives another, 0 none),
// and the binary emitter's frames to its UDP target; on the serial line once
// "sample stream" asks. Each sample is stamped with the instant of its rate's
// grid on the simulator's clock, which runs with the computer's, so that a
// driver connected by hand receives and plots values on the sensor's time.
#include "LPASensorSim.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string address = "0.0.0.0";
    std::string netns;
    int port = 80;
    bool logLines = false;
    bool serial = false;
    double rate = -1.0;
    int opt = 0;
    while ((opt = getopt(argc, argv, "a:p:n:lr:s")) != -1) {
        switch (opt) {
        case 'a':
            address = optarg;
            break;
        case 'p':
            port = std::atoi(optarg);
            break;
        case 'n':
            netns = optarg;
            break;
        case 'l':
            logLines = true;
            break;
        case 'r':
            rate = std::atof(optarg);
            break;
        case 's':
            serial = true;
            break;
        default:
            std::fprintf(stderr,
                         "usage: %s [-a address] [-p port] [-n netns] [-l] [-r rate] state-file | [-r rate] -s "
                         "state-file\n",
                         argv[0]);
            return 2;
        }
    }
    if (optind >= argc || port <= 0 || port > 65535 || rate > 100000.0) {
        std::fprintf(
            stderr, "usage: %s [-a address] [-p port] [-n netns] [-l] [-r rate] state-file | [-r rate] -s state-file\n",
            argv[0]);
        return 2;
    }
    NivoraSim::LPASensorSim sim;
    std::string error;
    if (!sim.LoadStateFile(argv[optind], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (rate >= 0.0) {
        sim.SetStreamRate(rate);
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (serial) {
        if (!sim.StartSerial()) {
            std::fprintf(stderr, "nivora-lpa-sim: cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("LPA simulator on %s\n", sim.SerialPath().c_str());
        std::fflush(stdout);
        while (!g_Stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        sim.StopSerial();
        return 0;
    }
    if (!sim.Start(address, uint16_t(port), netns)) {
        std::fprintf(stderr, "%s\n", sim.StartError().c_str());
        return 1;
    }
    std::fprintf(stderr, "LPA simulator on %s:%d\n", address.c_str(), port);
    sim.SetStreaming(true);
    size_t shown = 0;
    while (!g_Stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (logLines) {
            const auto lines = sim.RequestLines();
            for (; shown < lines.size(); ++shown) {
                std::printf("%s\n", lines[shown].c_str());
                std::fflush(stdout);
            }
        }
    }
    sim.SetStreaming(false);
    sim.Stop();
    return 0;
}
