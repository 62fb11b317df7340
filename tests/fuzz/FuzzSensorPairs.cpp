// Every (type, interface) pair the factory accepts, each opened afresh per
// input on the tests' fake interface. The device is played by the model's
// script where a simulator has one: the ASCII simulator (prompt on
// connecting over TCP/IP, its data port) or the byte-frame simulator of the
// rangefinders and micrometers, both in this process.
//   bytes 0-1: the pair (little-endian, modulo the number of pairs)
//   byte 2 bit 7: logging on; bits 0-5: frames of the model's stream first
//   byte 2 bit 6: the rest answers the open's commands (each answer a length
//   byte and its bytes, the script answering once they run out); without
//   it, the rest arrives behind the stream frames and TransferData reads it
#include "AsciiSensorSim.h"
#include "Core/SensorTypeTable.h"
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "PRXSensorSim.h"
#include "Support/FakeHWInterface.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Pair {
    int32 type;
    int32 interfaceIndex;
};

struct Device {
    std::unique_ptr<NivoraSim::AsciiSensorSim> ascii;
    std::unique_ptr<NivoraSim::PRXSensorSim> prx;
    // The prompt and box dialects greet with their prompt on connecting.
    bool greets = false;
};

std::vector<Pair> g_Pairs;
Device* g_Device = nullptr;
bool g_Greet = false;
// Answers the input gives in place of the device's, in order.
std::string g_Answers;
size_t g_AnswerAt = 0;

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string Respond(const std::string& sent)
{
    if (sent.empty()) {
        if (!g_Greet) {
            return std::string();
        }
        g_Greet = false;
        return "\r\n->";
    }
    if (g_AnswerAt < g_Answers.size()) {
        const size_t length = uint8_t(g_Answers[g_AnswerAt]);
        const std::string answer = g_Answers.substr(g_AnswerAt + 1, length);
        g_AnswerAt += 1 + length;
        return answer;
    }
    std::string answer;
    if (g_Device && g_Device->ascii) {
        g_Device->ascii->AnswerLine(sent, answer);
    } else if (g_Device && g_Device->prx) {
        answer = g_Device->prx->AnswerBytes(sent);
    }
    return answer;
}

// The script of the type's model, loaded afresh so that no input sees what
// an earlier one set; false: no simulator has one.
bool LoadDevice(int32 type, bool network, Device& device)
{
    const char* typeName = SensorTypeNameOf(type);
    if (!typeName) {
        return false;
    }
    // The one script named after the device rather than its type name.
    const std::string name = std::strcmp(typeName, "Eth_QJ4618") == 0 ? "QJ4618" : typeName;
    const std::string asciiScript = NivoraSim::AsciiSensorSim::ModelScriptPath(name);
    if (FileExists(asciiScript)) {
        std::ifstream script(asciiScript);
        for (std::string line; std::getline(script, line);) {
            if (line.rfind("dialect ", 0) == 0) {
                device.greets = line == "dialect prompt" || line == "dialect box";
                break;
            }
        }
        device.ascii.reset(new NivoraSim::AsciiSensorSim);
        if (!device.ascii->LoadModel(name)) {
            device.ascii.reset();
            return false;
        }
        if (network) {
            device.ascii->SetNetworkLink();
            device.ascii->SelectNetworkOutput();
        }
        return true;
    }
    if (FileExists(NivoraSim::PRXSensorSim::ModelScriptPath(name))) {
        device.prx.reset(new NivoraSim::PRXSensorSim);
        if (!device.prx->LoadModel(name)) {
            device.prx.reset();
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::SetResponder(&Respond);
    for (int32 type = 1; type <= 255; ++type) {
        if (!FindSensorTypeInfo(type)) {
            continue;
        }
        for (int32 index = 1; index <= 12; ++index) {
            // The LPA over TCP/IP asks its web server at the open, each
            // request waiting its answer time (10 s against a silent fake);
            // its HTTP answers have harnesses of their own.
            const bool lpaOverHttp = std::strcmp(SensorTypeNameOf(type), "LPA") == 0 && index == 3;
            if (SensorTypeSupportsInterface(type, index) && !lpaOverHttp) {
                g_Pairs.push_back(Pair{type, index});
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    if (g_Pairs.empty()) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    const Pair pair = g_Pairs[(data[0] | (data[1] << 8)) % g_Pairs.size()];
    const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
    const bool network = interfaceName && std::strcmp(interfaceName, "TCP/IP") == 0;
    Device device;
    const bool simulated = LoadDevice(pair.type, network, device);
    XJLogFileList logs;
    const bool logging = (data[2] & 0x80) != 0;
    if (logging) {
        logs.AddLogFile(fuzzsupport::LogSink());
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(pair.type, &logs);
    if (!sensor) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const bool answers = (data[2] & 0x40) != 0;
    g_Answers = answers ? rest : std::string();
    g_AnswerAt = 0;
    g_Device = &device;
    // Over TCP/IP the ASCII sensors greet with their prompt.
    g_Greet = network && device.greets;
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA(interfaceName ? interfaceName : ""), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("IP_ChannelNumber", int32_t(1), true);
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    if (!simulated || answers) {
        // A device that may stay silent: no step waits for it.
        for (const char* step : {"CP_InitAtOpenTimeout", "CP_InitAfterOpenTimeout", "CP_AutomaticSetupTimeout"}) {
            p.SetParameter(step, 0.0, true);
        }
    }
    const int opened = sensor->Open(p);
    if (opened == 0 && !answers) {
        auto* stream = dynamic_cast<FakeHWInterface*>(sensor->DataHWDev() ? sensor->DataHWDev() : sensor->CmdHWDev());
        if (stream) {
            const int frames = data[2] & 0x3F;
            std::string bytes;
            if (device.ascii) {
                bytes = device.ascii->StreamBytes(0, frames);
            } else if (device.prx) {
                bytes = device.prx->StreamFrames(frames);
            }
            stream->Inject(bytes + rest);
            int32 raw[512];
            double scaled[512];
            int32 read = 0;
            double timestamp = 0.0;
            sensor->TransferData(raw, scaled, 512, &read, &timestamp);
        }
    }
    g_Device = nullptr;
    g_Greet = false;
    g_Answers.clear();
    CloseAndDeleteSensor(sensor);
    if (logging) {
        logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
