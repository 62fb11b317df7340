// nivora-usbctl-sim: the simulated PRX4964 USB controller with the driver in
// the same process (the fake USB device lives behind the driver's USB seam,
// so no other process can reach it). Opens the controller over "USBIO",
// runs the commands given, streams for the seconds given and prints the
// poll rate and the last value.
//
//   nivora-usbctl-sim [--model NAME | --script FILE] [--seconds S] [COMMAND ...]
#include "UsbControllerSim.h"

#include "Nivora.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string LastError(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    NivoraSim::UsbControllerSim sim;
    std::string model = "PRX4964";
    std::string script;
    double seconds = 2.0;
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                         "usage: nivora-usbctl-sim [--model NAME | --script FILE] [--seconds S] [COMMAND ...]\n");
            return 2;
        } else {
            commands.push_back(arg);
        }
    }
    const bool loaded = script.empty() ? sim.LoadModel(model) : sim.LoadFile(script);
    if (!loaded || !sim.Start()) {
        std::fprintf(stderr, "nivora-usbctl-sim: %s\n", sim.Error().c_str());
        return 1;
    }
    ControllerPRX4964::SetUsbDeviceId(sim.VendorId(), sim.ProductId());
    const int32_t handle = CreateSensorInstance(14);
    SetParameterString(handle, "IP_Interface", "USBIO");
    if (OpenSensor(handle) != 0) {
        std::fprintf(stderr, "open: %s\n", LastError(handle).c_str());
        return 1;
    }
    for (const std::string& command : commands) {
        const int32_t r = ExecSCmd(handle, command.c_str());
        std::printf("%s -> %d %s\n", command.c_str(), int(r), r != 0 ? LastError(handle).c_str() : "");
    }
    ExecSCmd(handle, "Dat_Out_On");
    int64_t values = 0;
    double last = 0.0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        double scaled[256];
        int32_t raw[256];
        int32_t read = 0;
        double stamp = 0.0;
        if (TransferDataTS(handle, raw, scaled, 256, &read, &stamp) == 0 && read > 0) {
            values += read;
            last = scaled[read - 1];
        }
    }
    std::printf("%lld values in %.1f s (%.0f per s), last %.4f\n", static_cast<long long>(values), seconds,
                double(values) / seconds, last);
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    return 0;
}
