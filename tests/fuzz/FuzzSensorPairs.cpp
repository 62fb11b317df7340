// Every (type, interface) pair the factory accepts, each opened afresh per
// input on the tests' fake interface. The device is played by the model's
// script where a simulator has one: the ASCII simulator (prompt on
// connecting over TCP/IP, its data port) or the byte-frame simulator of the
// rangefinders and micrometers, both in this process; a type without one
// opens on a silent device, with no step waiting for it.
//   bytes 0-1: the pair (little-endian, bits 0-14 modulo the number of
//   pairs); bit 15: opened afresh for this input (the rest may begin with
//   script lines for the device, ended by an empty line; a line beginning
//   with "+" takes effect after the open), else opened once and kept
//   byte 2 bit 7: logging on; bits 0-4: frames of the model's stream first;
//   bit 5: time stamps of the sensor's own clock (automatic) for the read,
//   and an open afresh runs the driver's automatic set-up, which reads the
//   sensor's settings and outputs (without them no clock is known)
//   the rest: bytes behind those frames, which TransferData reads; with
//   byte 2 bit 6 instead a command (its parameter text, or only its name, up
//   to the first LF) and the answer to it (nothing after the LF: the
//   script's answer), sent without waiting; with bits 6 and 5 the script
//   answers and the model's stream (frames as above) and the bytes after
//   the LF are on the data link before the command (video packets, an HTTP
//   page's packets), on a link shared with the commands once more behind
//   the answer
#include "AsciiSensorSim.h"
#include "Base/ErrorMsg.h"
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
// The answer the input gives in place of the device's, once.
std::string g_Answer;
bool g_AnswerPending = false;
// Bytes the device sends behind its next answer on a link shared with the
// commands.
std::string g_Behind;
bool g_BehindPending = false;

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
    if (g_AnswerPending) {
        g_AnswerPending = false;
        return g_Answer;
    }
    std::string answer;
    if (g_Device && g_Device->ascii) {
        g_Device->ascii->AnswerLine(sent, answer);
    } else if (g_Device && g_Device->prx) {
        answer = g_Device->prx->AnswerBytes(sent);
    }
    if (g_BehindPending) {
        g_BehindPending = false;
        answer += g_Behind;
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

namespace {

// Script lines for the device: those beginning with "+" only after the
// open (a device set up otherwise behind the driver's back), the others
// before it.
void ApplyDirectives(Device& device, const std::string& directives, bool afterOpen)
{
    size_t at = 0;
    while (at < directives.size()) {
        size_t end = directives.find('\n', at);
        end = end == std::string::npos ? directives.size() : end;
        std::string line = directives.substr(at, end - at);
        at = end + 1;
        const bool late = !line.empty() && line[0] == '+';
        if (late != afterOpen) {
            continue;
        }
        if (late) {
            line.erase(0, 1);
        }
        if (device.prx) {
            device.prx->AddDirective(line);
            continue;
        }
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        if (device.ascii && second != std::string::npos) {
            device.ascii->SetEntry(line.substr(0, first), line.substr(first + 1, second - first - 1),
                                   line.substr(second + 1));
        }
    }
}

// The open of a pair on its device; null when it fails (the sensor deleted).
ZKSensor* OpenPair(const Pair& pair, Device& device, XJLogFileList& logs, const std::string& directives = {},
                   bool setup = false)
{
    const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
    const bool network = interfaceName && std::strcmp(interfaceName, "TCP/IP") == 0;
    const bool simulated = LoadDevice(pair.type, network, device);
    if (simulated) {
        ApplyDirectives(device, directives, false);
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(pair.type, &logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA(interfaceName ? interfaceName : ""), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("IP_ChannelNumber", int32_t(1), true);
    p.SetParameter("IP_AutomaticMode", int32_t(setup ? AUTO_SETUP_NIVORA : 0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    if (!simulated) {
        for (const char* step : {"CP_InitAtOpenTimeout", "CP_InitAfterOpenTimeout", "CP_AutomaticSetupTimeout"}) {
            p.SetParameter(step, 0.0, true);
        }
    }
    g_Device = &device;
    // Over TCP/IP the ASCII sensors greet with their prompt.
    g_Greet = network && device.greets;
    const bool opened = sensor->Open(p) == 0;
    g_Device = nullptr;
    g_Greet = false;
    if (!opened) {
        CloseAndDeleteSensor(sensor);
    }
    return sensor;
}

void ReferenceTimestamp(ZKSensor& sensor, int32_t kind)
{
    ParamExchange p{XJStringA("Enable_ReferenceTimestamp")};
    p.SetParameter("IP_ReferenceTimestamp", kind, true);
    sensor.SensorCommand(p);
}

// A command with the input's answer, or received bytes read by TransferData.
void Exercise(ZKSensor& sensor, Device& device, uint8_t flags, const std::string& rest)
{
    g_Device = &device;
    if (flags & 0x40) {
        const size_t lf = rest.find('\n');
        if (lf != std::string::npos) {
            const std::string line = rest.substr(0, lf);
            ParamExchange command;
            ErrorMsg error;
            if (line.find('=') == std::string::npos || !command.SetParameters(line.c_str(), error, true)) {
                command = ParamExchange{XJStringA(line.c_str())};
            }
            command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
            // The device answers at once: no class's wait for a reboot.
            command.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
            if (flags & 0x20) {
                std::string behind = rest.substr(lf + 1);
                // The model's stream first, where its video packets go.
                if (device.ascii) {
                    behind.insert(0, device.ascii->StreamBytes(0, flags & 0x1F));
                }
                if (auto* data = dynamic_cast<FakeHWInterface*>(sensor.DataHWDev())) {
                    data->Inject(behind);
                }
                g_Behind = behind;
                g_BehindPending = sensor.DataHWDev() == sensor.CmdHWDev();
            } else {
                g_Answer = rest.substr(lf + 1);
                g_AnswerPending = !g_Answer.empty();
            }
            sensor.SensorCommand(command);
            g_AnswerPending = false;
            g_BehindPending = false;
        }
    } else if (auto* stream =
                   dynamic_cast<FakeHWInterface*>(sensor.DataHWDev() ? sensor.DataHWDev() : sensor.CmdHWDev())) {
        const int frames = flags & 0x1F;
        std::string bytes;
        if (device.ascii) {
            bytes = device.ascii->StreamBytes(0, frames);
        } else if (device.prx) {
            bytes = device.prx->StreamFrames(frames);
        }
        // The sensor's own time stamps where its outputs carry them; a
        // sensor that learns its outputs from the packet headers knows
        // them only once a packet came (the clock's choice clears it).
        const bool ownClock = (flags & 0x20) != 0;
        if (ownClock) {
            stream->Inject(bytes);
            ReferenceTimestamp(sensor, 1);
        }
        stream->Inject(bytes + rest);
        int32 raw[512];
        double scaled[512];
        int32 read = 0;
        double timestamp = 0.0;
        sensor.TransferData(raw, scaled, 512, &read, &timestamp);
        if (ownClock) {
            ReferenceTimestamp(sensor, 0);
        }
    }
    sensor.m_SensorErrorMsg.Clear();
    for (HWInterface* hw : {sensor.CmdHWDev(), sensor.DataHWDev()}) {
        if (auto* fake = dynamic_cast<FakeHWInterface*>(hw)) {
            fake->m_RingBuffer.Clear();
        }
    }
    g_Device = nullptr;
}

// A pair opened once and kept to the end of the process (the driver's
// sensor list is gone before statics would be destroyed).
struct Kept {
    Device device;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    if (g_Pairs.empty()) {
        LLVMFuzzerInitialize(nullptr, nullptr);
    }
    const unsigned selector = data[0] | (data[1] << 8);
    const size_t index = (selector & 0x7FFF) % g_Pairs.size();
    const bool logging = (data[2] & 0x80) != 0;
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    if (selector & 0x8000) {
        // Opened afresh, the open itself logged in part of the runs.
        Device device;
        XJLogFileList logs;
        if (logging) {
            logs.AddLogFile(fuzzsupport::LogSink());
        }
        // Script lines up to an empty line set the device up first.
        const size_t blank = rest.find("\n\n");
        const std::string directives = blank == std::string::npos ? std::string() : rest.substr(0, blank);
        const std::string after = blank == std::string::npos ? rest : rest.substr(blank + 2);
        const bool setup = (data[2] & 0x20) != 0;
        if (ZKSensor* sensor = OpenPair(g_Pairs[index], device, logs, directives, setup)) {
            ApplyDirectives(device, directives, true);
            Exercise(*sensor, device, data[2], after);
            CloseAndDeleteSensor(sensor);
        }
        if (logging) {
            logs.RemoveLogFile(fuzzsupport::LogSink());
        }
        return 0;
    }
    static std::vector<Kept>* kept = new std::vector<Kept>(g_Pairs.size());
    Kept& k = (*kept)[index];
    if (!k.tried) {
        k.tried = true;
        k.sensor = OpenPair(g_Pairs[index], k.device, k.logs);
    }
    if (!k.sensor) {
        return 0;
    }
    if (logging) {
        k.logs.AddLogFile(fuzzsupport::LogSink());
    }
    Exercise(*k.sensor, k.device, data[2], rest);
    if (logging) {
        k.logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
