// Sensors opened on the tests' fake interface, the ASCII simulator's model
// script answering in the same process as the device does: the ASCII
// families over TCP/IP (the prompt on connecting, the answers to the open's
// commands, Get_IPDataTransferMode's data port), the dollar controllers over
// TCP/IP and the serial families (confocal, micrometer, Veltrane, the
// rangefinders) on RS232. Each is opened once. Then:
//   byte 0: the model; bit 7 of byte 1: logging on for this input
//   byte 1 bits 0-5: the frames of the model's own stream put in front
//   the rest: bytes on the data connection (packet headers, output
//   descriptions, frames; the command line where there is no data
//   connection), taken by TransferData; with byte 1 bit 6 they are the
//   answer to the command named up to their first LF instead (nothing
//   after it: the model's own answer).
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
    const char* interfaceName;
    // Greets with the prompt on connecting.
    bool prompt;
};

const Model kModels[] = {
    {26, "QNV8954", "TCP/IP", true},  {29, "PRX8166", "TCP/IP", true},      {30, "QNV8934", "TCP/IP", true},
    {32, "HMQ8662", "TCP/IP", true},  {35, "EZH5666", "TCP/IP", true},      {37, "TBV8386", "TCP/IP", true},
    {38, "R-Pak", "TCP/IP", true},    {39, "QNV8993", "TCP/IP", true},      {44, "QNV8904", "TCP/IP", true},
    {46, "QNV8984", "TCP/IP", true},  {47, "QNV8988", "TCP/IP", true},      {48, "layerPROBE", "TCP/IP", true},
    {55, "OTR3966", "TCP/IP", true},  {58, "PRX4766", "TCP/IP", true},      {59, "OTR3066", "TCP/IP", true},
    {62, "QNV8903", "TCP/IP", true},  {63, "QNV8900", "TCP/IP", true},      {64, "QNV8946", "TCP/IP", true},
    {65, "QNV8944", "TCP/IP", true},  {66, "QNV8943", "TCP/IP", true},      {67, "QNV8940", "TCP/IP", true},
    {68, "WYE", "TCP/IP", true},      {70, "TBV8566", "TCP/IP", true},      {71, "PRX3366", "TCP/IP", true},
    {73, "OTR3866", "TCP/IP", true},  {15, "KH0366", "TCP/IP", false},      {16, "KH0466", "TCP/IP", false},
    {17, "TEJ9748", "TCP/IP", false}, {18, "RVM0126", "TCP/IP", false},     {27, "KH1767", "TCP/IP", false},
    {28, "KH1466", "TCP/IP", false},  {33, "KH0866", "TCP/IP", false},      {34, "QJ4618", "TCP/IP", false},
    {45, "RVM09xx", "TCP/IP", false}, {50, "KH1606", "TCP/IP", false},      {54, "KH0310", "TCP/IP", false},
    {6, "QNV8966", "RS232", false},   {7, "QNV8916", "RS232", false},       {12, "QNV8964", "RS232", false},
    {13, "QNV8914", "RS232", false},  {19, "PRK446x_443x", "RS232", false}, {20, "PRK442x", "RS232", false},
    {21, "PRK4474", "RS232", false},  {60, "PRK8836", "RS232", false},      {61, "BKT", "RS232", false},
    {69, "PRK4454", "RS232", false},  {72, "PRK1266", "RS232", false},      {41, "PRX4186", "RS232", false},
    {42, "PRX4986", "RS232", false},  {51, "PRX4536", "RS232", false},      {56, "PRX4886", "RS232", false},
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
    const bool network = std::strcmp(kModels[index].interfaceName, "TCP/IP") == 0;
    if (network) {
        o.sim->SetNetworkLink();
        o.sim->SelectNetworkOutput();
    }
    o.logs.AddLogFile(fuzzsupport::LogSink());
    ZKSensor* sensor = ZKSensor::CreateSensor(kModels[index].type, &o.logs);
    if (!sensor) {
        return o;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA(kModels[index].interfaceName), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    g_Device = o.sim.get();
    g_Greet = kModels[index].prompt;
    if (sensor->Open(p) == 0) {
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
            // The device answers at once: no class's wait for a reboot.
            command.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
            // Nothing after the LF: the device answers as its script says.
            g_Answer = rest.substr(lf + 1);
            g_AnswerPending = !g_Answer.empty();
            sensor.SensorCommand(command);
            g_AnswerPending = false;
        }
    } else if (auto* stream =
                   dynamic_cast<FakeHWInterface*>(sensor.DataHWDev() ? sensor.DataHWDev() : sensor.CmdHWDev())) {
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
