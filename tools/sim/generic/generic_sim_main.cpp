// nivora-generic-sim: a simulated generic sensor for trying the driver by
// hand. Prints the path of its pseudo-terminal, streams frames of 3-byte
// values and answers every command line until interrupted.
//
//   nivora-generic-sim [--values N] [--rate FRAMES_PER_S] [--answer TEXT] [--terminator T]
//                      [--delay MS] [--pause-while-answering] [--no-stream]
//
// Without --answer a command line comes back with "OK " in front. Escapes
// \r \n \t \\ \xNN work in TEXT and T.
#include "GenericSensorSim.h"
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
    std::fprintf(stderr, "usage: nivora-generic-sim [--values N] [--rate FRAMES_PER_S] [--answer TEXT] "
                         "[--terminator T] [--delay MS] [--pause-while-answering] [--no-stream]\n");
}

bool ParseLong(const std::string& text, long min, long max, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && value >= min && value <= max;
}

}  // namespace

int main(int argc, char** argv)
{
    NivoraSim::GenericSensorSim sim;
    bool stream = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pause-while-answering") {
            sim.SetStreamDuringAnswers(false);
            continue;
        }
        if (arg == "--no-stream") {
            stream = false;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const std::string value = argv[++i];
        long number = 0;
        if (arg == "--values" && ParseLong(value, 1, NivoraSim::GenericSensorSim::kMaxValuesPerFrame, number)) {
            sim.SetValuesPerFrame(int(number));
        } else if (arg == "--rate") {
            char* end = nullptr;
            const double rate = std::strtod(value.c_str(), &end);
            if (value.empty() || !end || *end != '\0' || !(rate > 0.0 && rate <= 1e6)) {
                Usage();
                return 2;
            }
            sim.SetFrameRate(rate);
        } else if (arg == "--answer") {
            sim.SetAnswer(NivoraSim::SerialDeviceSim::Unescape(value));
        } else if (arg == "--terminator" && !value.empty()) {
            sim.SetTerminator(NivoraSim::SerialDeviceSim::Unescape(value));
        } else if (arg == "--delay" && ParseLong(value, 0, 600000, number)) {
            sim.SetAnswerDelay(int(number));
        } else {
            Usage();
            return 2;
        }
    }
    if (!sim.Start()) {
        std::perror("nivora-generic-sim");
        return 1;
    }
    std::printf("%s\n", sim.PortPath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (stream) {
        sim.StartStreaming();
    }
    while (!g_Stop) {
        usleep(50 * 1000);
    }
    sim.Kill();
    std::fprintf(stderr, "%llu frames sent, %d answers\n", static_cast<unsigned long long>(sim.FramesSent()),
                 sim.AnswersSent());
    return 0;
}
