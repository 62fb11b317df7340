// The sensors of their own serial protocols: the rangefinders on Veltrane
// modules (PRK4454, PRK442x, PRK4474) and on the Optarin module
// (PRK446x/443x), and the TBV4868 micrometer, on RS232. Each is opened on
// the tests' fake interface, its model script playing the device in the
// same process (the ASCII simulator's, the byte-frame simulator's for the
// micrometer).
// Each model is opened once and kept (an open pauses 5 ms for its
// buffers); its device starts every input as its script begins.
//   byte 0: bits 0-2 the model (modulo five); bit 6: the sensor first reads
//   its settings as the automatic set-up after the open would; bit 5:
//   logging on
//   then steps, each a kind byte, a length (two bytes, little-endian) and
//   that many bytes:
//     kind 0: a command of the class's own table (first byte: its row),
//             then its parameters as name=value text
//     kind 1: the device's next answer in place of the script's (empty:
//             it stays silent); answers queue up, one taken per command
//             sent, the script answering once they are used up
//     kind 2: the script's stream (first byte: how many lines or frames)
//             and the bytes behind it, received on the data link and read
//             by TransferData, then cut and decoded by the rangefinders'
//             own line and frame operations as well
//     kind 3: a script line ("answer SD 2 3", "words 10 ...") setting the
//             device up
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "FuzzSimDevice.h"
#include "Sensors/OwnProtocol/OptarinPRK/SensorOptarinPRK.h"
#include "Sensors/OwnProtocol/TBV4868/SensorTBV4868.h"
#include "Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"
#include "Sensors/OwnProtocol/VeltranePRK/SensorPRK4474.h"
#include "Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"
#include "Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"
#include "Support/FakeHWInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// PRK4454, PRK442x, PRK4474, PRK446x/443x, TBV4868.
const int32 kTypes[] = {69, 20, 21, 19, 25};
constexpr size_t kModelCount = sizeof kTypes / sizeof kTypes[0];

fuzzsupport::SimDevice* g_Device = nullptr;
// Answers the input gives in place of the device's, in turn.
std::deque<std::string> g_Answers;

std::string Respond(const std::string& sent)
{
    if (sent.empty()) {
        return std::string();
    }
    if (!g_Answers.empty()) {
        std::string answer = g_Answers.front();
        g_Answers.pop_front();
        return answer;
    }
    return g_Device ? fuzzsupport::SimAnswer(*g_Device, sent) : std::string();
}

struct Step {
    uint8_t kind;
    std::string bytes;
};

std::deque<Step> Steps(const uint8_t* data, size_t size)
{
    std::deque<Step> steps;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at] & 3;
        const size_t length = std::min<size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
        steps.push_back(Step{kind, std::string(reinterpret_cast<const char*>(data + at + 3), length)});
        at += 3 + length;
    }
    return steps;
}

void ApplyScriptLine(fuzzsupport::SimDevice& device, const std::string& line)
{
    if (device.prx) {
        device.prx->AddDirective(line);
        return;
    }
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    if (device.ascii && second != std::string::npos) {
        device.ascii->SetEntry(line.substr(0, first), line.substr(first + 1, second - first - 1),
                               line.substr(second + 1));
    }
}

ZKSensor* OpenOn(int32 type, fuzzsupport::SimDevice& device, XJLogFileList& logs)
{
    ZKSensor* sensor = ZKSensor::CreateSensor(type, &logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("RS232"), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    // The simulated device answers at once: no answer the input withholds
    // or garbles is waited for.
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    for (const char* step : {"CP_InitAtOpenTimeout", "CP_InitAfterOpenTimeout", "CP_AutomaticSetupTimeout"}) {
        p.SetParameter(step, 0.0, true);
    }
    // The settings are read as commands instead (ReadSettings): the
    // rangefinders' set-up would first stop the stream the open assumes,
    // with a pause of their own.
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    g_Device = &device;
    const ERR_CODE r = sensor->Open(p);
    g_Device = nullptr;
    if (r != 0) {
        CloseAndDeleteSensor(sensor);
        return nullptr;
    }
    return sensor;
}

// The module stops streaming before the next command: one sent while it
// streams would first stop the stream, and a stop waits for the stream's
// end (two frame periods, 2.4 s at the PRK442x's slowest rate), a pause of
// the class's own making.
void EndTracking(ZKSensor& sensor)
{
    if (auto* veltrane = dynamic_cast<SensorVeltranePRK*>(&sensor)) {
        veltrane->m_DistanceTracking.store(false);
        veltrane->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Stopped);
    }
    if (auto* prk442x = dynamic_cast<SensorPRK442x*>(&sensor)) {
        prk442x->m_MeasureMode = 0;
    }
    if (auto* prk4474 = dynamic_cast<SensorPRK4474*>(&sensor)) {
        prk4474->m_SpeedTracking.store(false);
    }
}

// Of the input's parameters only a command's own values and the answer
// switches of the classes: no interface setting, time-out or pause of its
// choosing.
bool Allowed(const XJStringA& name)
{
    return name.Left(3) == "SP_" || name == "CP_CheckNoSensorAnswer" || name == "IP_ClearRingBuffer" ||
           name == "CP_HideAtLogging";
}

// A new baud rate the rangefinder confirms is applied with a settling pause
// of 50 ms: of Set_Baudrate only the rates it refuses are sent, answered by
// the script's echo or by silence.
bool RefusedRate(ParamExchange& command)
{
    const ParamExchange::Entry* rate = command.FindParameter("SP_SensorBaudrate", ParamExchange::INT32);
    if (rate && rate->GetInt() >= 2400 && rate->GetInt() <= 2000000) {
        return false;
    }
    if (!g_Answers.empty()) {
        const bool silent = g_Answers.front().empty();
        g_Answers.pop_front();
        if (silent) {
            g_Answers.push_front(std::string());
        }
    }
    return true;
}

void Command(ZKSensor& sensor, const char* name, const std::string& parameters)
{
    ParamExchange command{XJStringA(name)};
    ParamExchange given;
    ErrorMsg error;
    if (!parameters.empty() && given.SetParameters(parameters.c_str(), error, true)) {
        for (int i = 0; i < given.GetParameterCount(); ++i) {
            if (Allowed(given.GetParameterAt(i).m_Name)) {
                command.SetParameterEntry(given.GetParameterAt(i), true);
            }
        }
    }
    if (dynamic_cast<SensorVeltranePRK*>(&sensor) && std::strcmp(name, "Set_Baudrate") == 0 && !RefusedRate(command)) {
        return;
    }
    command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
    command.SetParameter("CP_SleepBeforeSensorAnswer", 0.0, true);
    EndTracking(sensor);
    sensor.SensorCommand(command);
    sensor.m_SensorErrorMsg.Clear();
    // A stored follow-up command would run after the next one, 10 ms later.
    if (auto* veltrane = dynamic_cast<SensorVeltranePRK*>(&sensor)) {
        veltrane->m_AutoAfterSensorCommand.Empty();
    }
}

// A command of the class's own table: its row, then its parameters.
void RunCommand(ZKSensor& sensor, const std::string& bytes)
{
    if (bytes.empty() || !sensor.m_CmdTable || sensor.m_CmdTableSize <= 0) {
        return;
    }
    const SensorCmdEntry& row = sensor.m_CmdTable[uint8_t(bytes[0]) % sensor.m_CmdTableSize];
    Command(sensor, row.name, bytes.substr(1));
}

// What the automatic set-up after an open reads: the stream's format and
// the settings the conversion needs.
void ReadSettings(ZKSensor& sensor, fuzzsupport::SimDevice& device)
{
    g_Device = &device;
    if (dynamic_cast<SensorOptarinPRK*>(&sensor)) {
        Command(sensor, "Get_Parameters", "");
    } else if (dynamic_cast<SensorTBV4868*>(&sensor)) {
        Command(sensor, "Get_ParamSet2", "SP_Location=0");
        Command(sensor, "Get_HWInfo", "");
    } else {
        Command(sensor, "Get_AllParameters", "");
    }
    g_Device = nullptr;
}

// The binary frames the PRK4474's own operations cut and decode; its
// converter calls the stream functions directly.
void DecodeFrames4474(SensorPRK4474& sensor, const std::string& bytes)
{
    const int32 content = sensor.m_OutputContent.load();
    const XJBinaryBuffer pending(bytes.data(), int(bytes.size()));
    XJBinaryBuffer piece;
    XJBinaryBuffer records;
    for (int32 position = 0; position < pending.GetLength();) {
        const int32 before = position;
        if (sensor.ExtractBinaryFrame(piece, pending, position)) {
            if ((uint8(piece.GetAt(0)) & 0x80) && piece.GetLength() == sensor.BytesPerFrameFromSensor()) {
                int32 at = 0;
                if (sensor.SpeedActive()) {
                    sensor.AppendBinaryValue(records, piece, at, VeltraneStream::kTagSpeed);
                }
                sensor.AppendBinaryValue(records, piece, at, VeltraneStream::kTagDistance);
                if (content == 1 || content == 3) {
                    sensor.AppendBinaryValue(records, piece, at, VeltraneStream::kTagSignal);
                }
                if (content == 2 || content == 3) {
                    sensor.AppendBinaryValue(records, piece, at, VeltraneStream::kTagTemperature);
                }
            }
        } else if (position == before) {
            break;
        }
    }
}

// The PRK4454's binary frames one by one: its converter takes runs of
// whole frames at once, so that the single-frame decoder has no frame left.
void DecodeFrames4454(SensorVeltranePRK& sensor, const std::string& bytes)
{
    VeltraneStream::Format4454 format;
    format.format = 2;
    format.content = sensor.m_OutputContent.load();
    format.scaling = sensor.m_ScalingFactor.load();
    const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
    XJBinaryBuffer frame;
    XJBinaryBuffer records;
    for (int32 position = 0; position < int32(bytes.size());) {
        const int32 before = position;
        bool need = false;
        if (VeltraneStream::ExtractBinaryFrame(frame, data, int32(bytes.size()), position, format, need)) {
            int32 at = 0;
            VeltraneStream::AppendBinaryValue(records, frame.c_buf(), at, VeltraneStream::kTagDistance, format.scaling);
            if (format.content == 1 || format.content == 3) {
                VeltraneStream::AppendBinaryValue(records, frame.c_buf(), at, VeltraneStream::kTagSignal, 1.0);
            }
            if (format.content == 2 || format.content == 3) {
                VeltraneStream::AppendBinaryValue(records, frame.c_buf(), at, VeltraneStream::kTagTemperature, 1.0);
            }
        } else if (need || position == before) {
            break;
        }
    }
}

// The rangefinders' own operations on received lines and frames besides
// their converters'.
void ClassifyPieces(ZKSensor& sensor, const std::string& bytes)
{
    auto* veltrane = dynamic_cast<SensorVeltranePRK*>(&sensor);
    if (!veltrane) {
        return;
    }
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        end = end == std::string::npos ? bytes.size() : end + 2;
        veltrane->GetFrameType(XJBinaryBuffer(bytes.data() + at, int(end - at)));
        at = end;
    }
    if (veltrane->m_OutputFormat.load() != 2) {
        return;
    }
    if (auto* prk4474 = dynamic_cast<SensorPRK4474*>(&sensor)) {
        DecodeFrames4474(*prk4474, bytes);
    } else if (sensor.SensorType() == 69) {
        DecodeFrames4454(*veltrane, bytes);
    }
}

void ReadStream(ZKSensor& sensor, fuzzsupport::SimDevice& device, const std::string& bytes)
{
    auto* link = dynamic_cast<FakeHWInterface*>(sensor.DataHWDev() ? sensor.DataHWDev() : sensor.CmdHWDev());
    if (!link) {
        return;
    }
    const int count = bytes.empty() ? 0 : uint8_t(bytes[0]) % 32;
    std::string received;
    if (device.ascii) {
        received = device.ascii->StreamBytes(0, count);
    } else if (device.prx) {
        received = device.prx->StreamFrames(count);
    }
    if (!bytes.empty()) {
        received.append(bytes, 1, std::string::npos);
    }
    link->Inject(received);
    int32 raw[512];
    double scaled[512];
    int32 read = 0;
    double timestamp = 0.0;
    sensor.TransferData(raw, scaled, 512, &read, &timestamp);
    sensor.m_SensorErrorMsg.Clear();
    ClassifyPieces(sensor, received);
}

void Run(ZKSensor& sensor, fuzzsupport::SimDevice& device, const std::deque<Step>& steps)
{
    g_Device = &device;
    for (const Step& step : steps) {
        switch (step.kind) {
        case 0:
            RunCommand(sensor, step.bytes);
            break;
        case 1:
            g_Answers.push_back(step.bytes);
            break;
        case 2:
            ReadStream(sensor, device, step.bytes);
            break;
        default:
            ApplyScriptLine(device, step.bytes);
            break;
        }
    }
    g_Answers.clear();
    EndTracking(sensor);
    for (HWInterface* hw : {sensor.CmdHWDev(), sensor.DataHWDev()}) {
        if (auto* fake = dynamic_cast<FakeHWInterface*>(hw)) {
            fake->m_RingBuffer.Clear();
            // The fake keeps every command sent: not across inputs.
            fake->ClearSentCommands();
        }
    }
    sensor.m_SensorErrorMsg.Clear();
    g_Device = nullptr;
}

// A model opened once and kept to the end of the process (the driver's
// sensor list is gone before statics would be destroyed), with its script.
struct Kept {
    fuzzsupport::SimDevice device;
    std::string script;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
};

// The device as its script begins: no setting of an earlier input, none of
// the commands it kept.
void FreshDevice(Kept& k)
{
    fuzzsupport::SimDevice fresh;
    if (k.device.prx) {
        fresh.prx.reset(new NivoraSim::PRXSensorSim);
        fresh.prx->LoadScriptText(k.script);
    } else {
        fresh.ascii.reset(new NivoraSim::AsciiSensorSim);
        fresh.ascii->LoadScriptText(k.script);
    }
    std::swap(k.device, fresh);
}

Kept& KeptModel(size_t model)
{
    static Kept* kept = new Kept[kModelCount];
    Kept& k = kept[model];
    if (!k.tried) {
        k.tried = true;
        if (fuzzsupport::LoadSimDevice(kTypes[model], false, k.device)) {
            const char* name = SensorTypeNameOf(kTypes[model]);
            std::ifstream file(k.device.prx ? NivoraSim::PRXSensorSim::ModelScriptPath(name)
                                            : NivoraSim::AsciiSensorSim::ModelScriptPath(name),
                               std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            k.script = text.str();
            k.sensor = OpenOn(kTypes[model], k.device, k.logs);
            if (k.sensor) {
                ReadSettings(*k.sensor, k.device);
            }
        }
    }
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::SetResponder(&Respond);
    for (size_t i = 0; i < kModelCount; ++i) {
        KeptModel(i);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static const bool initialised = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)initialised;
    Kept& k = KeptModel((data[0] & 7) % kModelCount);
    if (!k.sensor) {
        return 0;
    }
    FreshDevice(k);
    const bool logging = (data[0] & 0x20) != 0;
    if (logging) {
        k.logs.AddLogFile(fuzzsupport::LogSink());
    }
    if (data[0] & 0x40) {
        ReadSettings(*k.sensor, k.device);
    }
    Run(*k.sensor, k.device, Steps(data + 1, size - 1));
    if (logging) {
        k.logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
