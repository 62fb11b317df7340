// ASCII sensors over Ethernet: each family is opened on the tests' fake
// TCP/IP interface once, the ASCII simulator's model script answering in the
// same process as the sensor does (the prompt on connecting, the answers to
// the open's commands, Get_IPDataTransferMode's data port). Then:
//   byte 0: the model; bit 7 of byte 1: logging on for this input
//   byte 1 bits 0-6: the frames of the model's own stream put in front
//   the rest: bytes on the data connection (the packet headers, output
//   descriptions and frames), taken by TransferData; with byte 1 bit 6
//   they are the answer to the command named up to their first LF instead.
#include "AsciiSensorSim.h"
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Model {
    int32 type;
    const char* name;
};

const Model kModels[] = {
    {26, "QNV8954"}, {29, "PRX8166"},    {30, "QNV8934"}, {32, "HMQ8662"}, {35, "EZH5666"},
    {37, "TBV8386"}, {38, "R-Pak"},      {39, "QNV8993"}, {44, "QNV8904"}, {46, "QNV8984"},
    {47, "QNV8988"}, {48, "layerPROBE"}, {55, "OTR3966"}, {58, "PRX4766"}, {59, "OTR3066"},
    {62, "QNV8903"}, {63, "QNV8900"},    {64, "QNV8946"}, {65, "QNV8944"}, {66, "QNV8943"},
    {67, "QNV8940"}, {68, "WYE"},        {70, "TBV8566"}, {71, "PRX3366"}, {73, "OTR3866"},
};
constexpr size_t kModelCount = sizeof kModels / sizeof kModels[0];

struct Opened {
    std::unique_ptr<NivoraSim::AsciiSensorSim> sim;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
};

NivoraSim::AsciiSensorSim* g_Device = nullptr;
bool g_Greet = false;
// An answer the input gives in place of the device's, once.
std::string g_Answer;
bool g_AnswerPending = false;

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
    if (!g_Device || !g_Device->AnswerLine(sent, answer)) {
        return std::string();
    }
    return answer;
}

Opened& Open(size_t index)
{
    static Opened opened[kModelCount];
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
    if (!o.sim->LoadModel(kModels[index].name)) {
        return o;
    }
    o.sim->SetNetworkLink();
    o.sim->SelectNetworkOutput();
    o.logs.AddLogFile(fuzzsupport::LogSink());
    ZKSensor* sensor = ZKSensor::CreateSensor(kModels[index].type, &o.logs);
    if (!sensor) {
        return o;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    g_Device = o.sim.get();
    g_Greet = true;
    if (sensor->Open(p) == 0 && sensor->DataHWDev()) {
        o.sensor = sensor;
    } else {
        CloseAndDeleteSensor(sensor);
    }
    g_Device = nullptr;
    g_Greet = false;
    // Logging only where an input asks for it.
    o.logs.RemoveLogFile(fuzzsupport::LogSink());
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (size_t i = 0; i < kModelCount; ++i) {
        Open(i);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    Opened& o = Open(data[0] % kModelCount);
    if (!o.sensor) {
        return 0;
    }
    ZKSensor& sensor = *o.sensor;
    const bool logging = (data[1] & 0x80) != 0;
    if (logging) {
        o.logs.AddLogFile(fuzzsupport::LogSink());
    }
    g_Device = o.sim.get();
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[1] & 0x40) {
        const size_t lf = rest.find('\n');
        if (lf != std::string::npos) {
            ParamExchange command{XJStringA(rest.substr(0, lf).c_str())};
            command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
            g_Answer = rest.substr(lf + 1);
            g_AnswerPending = true;
            sensor.SensorCommand(command);
            g_AnswerPending = false;
        }
    } else if (auto* stream = dynamic_cast<FakeHWInterface*>(sensor.DataHWDev())) {
        const int frames = data[1] & 0x3F;
        stream->Inject(o.sim->StreamBytes(0, frames) + rest);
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
    if (logging) {
        o.logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
