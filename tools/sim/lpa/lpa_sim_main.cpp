// nivora-lpa-sim [-a address] [-p port] [-n netns] [-l] state-file
// Serves the state file's resources until stdin closes; with -l every
// request line is printed as it comes.
#include "LPASensorSim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string address = "0.0.0.0";
    std::string netns;
    int port = 80;
    bool logLines = false;
    int opt = 0;
    while ((opt = getopt(argc, argv, "a:p:n:l")) != -1) {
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
        default:
            std::fprintf(stderr, "usage: %s [-a address] [-p port] [-n netns] [-l] state-file\n", argv[0]);
            return 2;
        }
    }
    if (optind >= argc || port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: %s [-a address] [-p port] [-n netns] [-l] state-file\n", argv[0]);
        return 2;
    }
    NivoraSim::LPASensorSim sim;
    std::string error;
    if (!sim.LoadStateFile(argv[optind], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!sim.Start(address, uint16_t(port), netns)) {
        std::fprintf(stderr, "%s\n", sim.StartError().c_str());
        return 1;
    }
    std::fprintf(stderr, "LPA simulator on %s:%d\n", address.c_str(), port);
    std::thread input([] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    });
    size_t shown = 0;
    while (true) {
        if (logLines) {
            const auto lines = sim.RequestLines();
            for (; shown < lines.size(); ++shown) {
                std::printf("%s\n", lines[shown].c_str());
                std::fflush(stdout);
            }
        }
        if (std::cin.eof()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    input.join();
    sim.Stop();
    return 0;
}
