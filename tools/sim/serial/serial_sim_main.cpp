// nivora-serial-sim: a simulated serial sensor on a pseudo-terminal, for
// trying the driver by hand. Prints the port path to open and answers
// command lines until interrupted.
//
//   nivora-serial-sim [--link PATH] [--answer 'CMD=ANSWER']... [--terminator T]
//
// Escapes \r \n \t \\ \xNN work in CMD, ANSWER and T. Without --answer the
// device answers "ID?\r\n" with "ABC\r\n->".
#include "SerialDeviceSim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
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
    std::fprintf(stderr, "usage: nivora-serial-sim [--link PATH] [--answer 'CMD=ANSWER']... [--terminator T]\n"
                         "  Escapes \\r \\n \\t \\\\ \\xNN are understood in CMD, ANSWER and T.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    NivoraSim::SerialDeviceSim sim;
    std::string link;
    bool anyAnswer = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--link" || arg == "--answer" || arg == "--terminator") && i + 1 >= argc) {
            Usage();
            return 2;
        }
        if (arg == "--link") {
            link = argv[++i];
        } else if (arg == "--answer") {
            std::string rule = argv[++i];
            size_t eq = rule.find('=');
            if (eq == std::string::npos || eq == 0) {
                Usage();
                return 2;
            }
            sim.AddAnswer(NivoraSim::SerialDeviceSim::Unescape(rule.substr(0, eq)),
                          NivoraSim::SerialDeviceSim::Unescape(rule.substr(eq + 1)));
            anyAnswer = true;
        } else if (arg == "--terminator") {
            sim.SetTerminator(NivoraSim::SerialDeviceSim::Unescape(argv[++i]));
        } else {
            Usage();
            return 2;
        }
    }
    if (!anyAnswer) {
        sim.AddAnswer("ID?\r\n", "ABC\r\n->");
    }
    if (!sim.Start()) {
        std::perror("nivora-serial-sim: openpty");
        return 1;
    }
    if (!link.empty()) {
        unlink(link.c_str());
        if (symlink(sim.PortPath().c_str(), link.c_str()) != 0) {
            std::perror("nivora-serial-sim: symlink");
            return 1;
        }
    }
    std::printf("%s\n", sim.PortPath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_Stop) {
        usleep(100000);
    }
    if (!link.empty()) {
        unlink(link.c_str());
    }
    sim.Stop();
    return 0;
}
