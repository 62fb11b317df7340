// nivora-zkbus-sim: a simulated sensor on the RS-485 sensor bus for trying
// the driver by hand. Prints the path of its pseudo-terminal and answers
// from a block map until interrupted; prints every request it got.
//
//   nivora-zkbus-sim MAP_FILE [--unpaced] [--quiet]
//   nivora-zkbus-sim --write-standard FILE
//
// MAP_FILE: a block map (see ZKbusSensorSim.h); sensors/standard.txt is a
// sensor with one measuring channel, a value configuration and two
// configuration parameters. --write-standard writes that map anew.
// It answers at the sensor's pace: at the line's byte rate, and measured
// frames as fast as the sensor measures them. --unpaced answers at once,
// for benchmarks (a plot of it runs ahead of the clock).
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int)
{
    g_Stop = 1;
}

const char* ServiceName(NivoraSim::ZKbusSensorSim::Service s)
{
    using S = NivoraSim::ZKbusSensorSim::Service;
    switch (s) {
    case S::FdlStatus:
        return "FDL_Status";
    case S::FdlIdent:
        return "FDL_Ident";
    case S::SetAddress:
        return "Set_RS485Address";
    case S::DaisyChain:
        return "Set_DaisyChainAddress";
    case S::Read:
        return "DPV1_Read";
    case S::ReadPage:
        return "DPV1_ReadPage";
    case S::Write:
        return "DPV1_Write";
    case S::WritePage:
        return "DPV1_WritePage";
    case S::DataExch:
        return "Data_Exch";
    default:
        return "E5h";
    }
}

// The map of sensors/standard.txt.
std::string StandardMap()
{
    using namespace NivoraSim::ZKbusImages;
    Manage manage;
    manage.blocks = {0x10, 0x20, 0x50, 0x60, 0x70, 0x80, 0xB0, 0xC0, 0xC8};
    Sensor sensor;
    sensor.name = "Distance";
    sensor.unit = 2;
    sensor.realRange = 1000.0f;
    ElecFix fix;
    ElecLive live;
    Function function;
    ValueConf vc;
    vc.stateBytes = 1;
    vc.counterType = 2;
    vc.valuesPerArray = 4;
    ValueEntry entry;
    entry.format = 5;
    entry.factor = 3;
    vc.entries = {entry};
    ConfDescr descr;
    descr.entries = {ConfEntry{"Gain", 1, 16, 2, 2, 0, 0, 1000}, ConfEntry{"Mode", 2, 16, 0, 1, 1, 0, 3}};
    ConfParam param;
    param.data = {0x64, 0x00, 0x01, 0x00};
    return "# A sensor with one channel, a value configuration and two parameters.\n"
           "address 126\n" +
           MapText({{0x10, 1, ManageImage(manage)},
                    {0x20, 1, SensorImage(sensor)},
                    {0x50, 1, ElecFixImage(fix)},
                    {0x60, 1, ElecLiveImage(live)},
                    {0x70, 1, ValueConfImage(vc)},
                    {0xB0, 1, FunctionImage(function)},
                    {0xC0, 1, ConfDescrImage(descr)},
                    {0xC8, 1, ConfParamImage(param)}});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--write-standard") {
        std::ofstream out(argv[2]);
        out << StandardMap();
        return out ? 0 : 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: nivora-zkbus-sim MAP_FILE [--unpaced] [--quiet]\n"
                             "       nivora-zkbus-sim --write-standard FILE\n");
        return 2;
    }
    NivoraSim::ZKbusSensorSim sim;
    std::string error;
    if (!sim.LoadFile(argv[1], &error)) {
        std::fprintf(stderr, "nivora-zkbus-sim: %s\n", error.c_str());
        return 1;
    }
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--paced") {
            // The default; kept for the command lines written before.
            sim.SetPaced(true);
        } else if (arg == "--unpaced") {
            sim.SetPaced(false);
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "nivora-zkbus-sim: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!sim.Start()) {
        std::fprintf(stderr, "nivora-zkbus-sim: no pseudo-terminal\n");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", sim.PortPath().c_str());
    std::fflush(stdout);
    size_t shown = 0;
    while (!g_Stop) {
        usleep(100000);
        const auto requests = sim.Requests();
        for (; !quiet && shown < requests.size(); ++shown) {
            const auto& r = requests[shown];
            std::printf("%s block=%d index=%d length=%d page=%d data=%zu%s\n", ServiceName(r.service), r.block, r.index,
                        r.length, r.page, r.data.size(), r.wrongRate ? " (wrong baud rate)" : "");
        }
        std::fflush(stdout);
    }
    sim.Kill();
    return 0;
}
