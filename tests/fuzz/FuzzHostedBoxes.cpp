// The controller boxes that host sensors (R-Pak, WYE, layerPROBE), opened on
// the tests' fake interface with the ASCII simulator's model script
// answering in the same process: a command with the input's settings and
// answers (scans for hosted sensors, commands tunnelled to them, defaults,
// the hosted sensors' descriptions), or bytes of the data stream.
//   byte 0: the box; byte 1 bits 0-5: frames of the model's own stream put
//   in front, bit 6: the rest is stream bytes, not a command
//   a command: its name on the first line, then "SP_Name=value" lines (a
//   value "i:12" is a whole number, "d:1.5" a real one) up to an empty
//   line; the rest is the device's answer to it (none: the model answers
//   as its script says, as it does to the commands that follow)
#include "AsciiSensorSim.h"
#include "Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

namespace {

struct Box {
    int32 type;
    const char* name;
};

const Box kBoxes[] = {{38, "R-Pak"}, {68, "WYE"}, {48, "layerPROBE"}};
constexpr size_t kBoxCount = sizeof kBoxes / sizeof kBoxes[0];

struct Opened {
    std::unique_ptr<NivoraSim::AsciiSensorSim> sim;
    ZKSensor* sensor = nullptr;
    bool tried = false;
};

NivoraSim::AsciiSensorSim* g_Device = nullptr;
bool g_Greet = false;
// Answers the input gives in place of the device's, in turn.
std::deque<std::string> g_Answers;

std::string Respond(const std::string& sent)
{
    if (sent.empty()) {
        if (!g_Greet) {
            return std::string();
        }
        g_Greet = false;
        return "\r\n->";
    }
    if (!g_Answers.empty()) {
        std::string answer = g_Answers.front();
        g_Answers.pop_front();
        return answer;
    }
    std::string answer;
    if (!g_Device || !g_Device->AnswerLine(sent, answer)) {
        return std::string();
    }
    return answer;
}

// Each box once, kept to the end of the process.
Opened& Open(size_t index)
{
    static Opened opened[kBoxCount];
    Opened& o = opened[index];
    if (o.tried) {
        return o;
    }
    o.tried = true;
    static const bool fakes = [] {
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
        FakeHWInterface::SetResponder(&Respond);
        return true;
    }();
    (void)fakes;
    o.sim.reset(new NivoraSim::AsciiSensorSim);
    if (!o.sim->LoadModel(kBoxes[index].name)) {
        return o;
    }
    o.sim->SetNetworkLink();
    o.sim->SelectNetworkOutput();
    ZKSensor* sensor = ZKSensor::CreateSensor(kBoxes[index].type);
    if (!sensor) {
        return o;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    // The simulated device answers at once: no answer the input withholds
    // or garbles is waited for.
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    g_Device = o.sim.get();
    g_Greet = true;
    if (sensor->Open(p) == 0) {
        o.sensor = sensor;
    } else {
        CloseAndDeleteSensor(sensor);
    }
    g_Device = nullptr;
    g_Greet = false;
    return o;
}

void SetValue(ParamExchange& p, const std::string& name, const std::string& value)
{
    if (value.compare(0, 2, "i:") == 0) {
        p.SetParameter(name.c_str(), int32_t(std::strtol(value.c_str() + 2, nullptr, 10)), true);
    } else if (value.compare(0, 2, "d:") == 0) {
        p.SetParameter(name.c_str(), std::strtod(value.c_str() + 2, nullptr), true);
    } else {
        p.SetParameter(name.c_str(), XJStringA(value.data(), int(value.size())), true);
    }
}

void RunCommand(ZKSensor& sensor, const std::string& rest)
{
    size_t at = rest.find('\n');
    if (at == std::string::npos) {
        return;
    }
    ParamExchange command{XJStringA(rest.substr(0, at).c_str())};
    ++at;
    while (at < rest.size()) {
        size_t end = rest.find('\n', at);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string line = rest.substr(at, end - at);
        at = end + 1;
        if (line.empty()) {
            break;
        }
        const size_t eq = line.find('=');
        // The input's own waits are none: no answer time of its choosing.
        if (eq == std::string::npos || line.find("Timeout") != std::string::npos ||
            line.find("Sleep") != std::string::npos || line.find("Wait") != std::string::npos) {
            continue;
        }
        SetValue(command, line.substr(0, eq), line.substr(eq + 1));
    }
    command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
    // Only the command's own answer (its answer time is none): the
    // follow-up commands wait theirs, so the model answers them.
    g_Answers.clear();
    if (at < rest.size()) {
        g_Answers.push_back(rest.substr(at));
    }
    sensor.SensorCommand(command);
    g_Answers.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (size_t i = 0; i < kBoxCount; ++i) {
        Open(i);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    Opened& o = Open(data[0] % kBoxCount);
    if (!o.sensor) {
        return 0;
    }
    ZKSensor& sensor = *o.sensor;
    g_Device = o.sim.get();
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if ((data[1] & 0x40) == 0) {
        RunCommand(sensor, rest);
    } else if (auto* stream =
                   dynamic_cast<FakeHWInterface*>(sensor.DataHWDev() ? sensor.DataHWDev() : sensor.CmdHWDev())) {
        stream->Inject(o.sim->StreamBytes(0, data[1] & 0x3F) + rest);
        int32 raw[512];
        double scaled[512];
        int32 read = 0;
        double timestamp = 0.0;
        sensor.TransferData(raw, scaled, 512, &read, &timestamp);
        stream->m_RingBuffer.Clear();
    }
    sensor.m_SensorErrorMsg.Clear();
    if (auto* cmd = dynamic_cast<FakeHWInterface*>(sensor.CmdHWDev())) {
        cmd->m_RingBuffer.Clear();
    }
    g_Device = nullptr;
    return 0;
}
