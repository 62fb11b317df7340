// nivora-sensor-sim: a simulated sensor device for trying the driver by
// hand, on a pseudo-terminal (prints the port path) or a loopback TCP port
// (prints the port number). Answers "ID?\r\n" with its name and the given
// command lines with their answers until interrupted.
//
//   nivora-sensor-sim [--tcp PORT] [--name NAME] [--answer 'CMD=ANSWER']... [--terminator T]
//
// Escapes \r \n \t \\ \xNN work in CMD, ANSWER and T.
#include "SensorDeviceSim.h"
#include "SerialDeviceSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

void Usage()
{
    std::fprintf(stderr, "usage: nivora-sensor-sim [--tcp PORT] [--name NAME] [--answer 'CMD=ANSWER']... "
                         "[--terminator T]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    NivoraSim::SensorDeviceSim sim;
    bool tcp = false;
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--tcp") {
            char* end = nullptr;
            port = std::strtol(value.c_str(), &end, 10);
            if (!end || *end != '\0' || port < 0 || port > 65535) {
                Usage();
                return 2;
            }
            tcp = true;
        } else if (arg == "--name") {
            sim.SetName(value);
        } else if (arg == "--answer") {
            const size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0) {
                Usage();
                return 2;
            }
            sim.AddAnswer(NivoraSim::SerialDeviceSim::Unescape(value.substr(0, eq)),
                          NivoraSim::SerialDeviceSim::Unescape(value.substr(eq + 1)));
        } else if (arg == "--terminator") {
            sim.SetTerminator(NivoraSim::SerialDeviceSim::Unescape(value));
        } else {
            Usage();
            return 2;
        }
    }
    const bool started = tcp ? sim.StartTcp(uint16_t(port)) : sim.StartPty();
    if (!started) {
        std::perror("nivora-sensor-sim");
        return 1;
    }
    if (tcp) {
        std::printf("127.0.0.1:%u\n", unsigned(sim.TcpPort()));
    } else {
        std::printf("%s\n", sim.PortPath().c_str());
    }
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop) {
        usleep(50 * 1000);
    }
    sim.Stop();
    return 0;
}
