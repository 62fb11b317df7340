// A group of sensors (MULTI_SENSOR) whose members, HMQ8662 controllers, are
// opened on the tests' fake interface with the ASCII simulator's model
// script answering in the same process: a command to the group or to a
// member with the input's settings and answers, or bytes on the members'
// data links read as the group's synchronised frames.
//   byte 0 bit 0: the group's members (two or three), bit 1: a group of
//   two opened afresh with the rest's settings lines and answers instead,
//   bits 2-3: the synchronisation before a read; byte 1 bits 0-5:
//   frames of the model's own stream put in front, bit 6: the rest is
//   stream bytes (cut at the first NUL: the first member's, then the
//   others'), not a command, bit 7: the read polls, not transfers
//   a command: its name on the first line, then "SP_Name=value" or
//   "IP_Name#2=value" lines (a value "i:12" is a whole number, "d:1.5" a
//   real one) up to an empty line; the rest, cut at NUL bytes, are the
//   devices' next answers in turn (none: the model answers as its script
//   says)
#include "AsciiSensorSim.h"
#include "Core/ZKSensor.h"
#include "Sensors/Hosts/MultiSensor/MultiSensor.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Groups of two and of three members.
constexpr size_t kGroupCount = 2;

struct Opened {
    std::unique_ptr<NivoraSim::AsciiSensorSim> sim;
    ZKSensor* sensor = nullptr;
    bool tried = false;
};

NivoraSim::AsciiSensorSim* g_Device = nullptr;
// Each member's connection greets with the prompt while the group opens.
bool g_Greet = false;
// Answers the input gives in place of the device's, in turn.
std::deque<std::string> g_Answers;

std::string Respond(const std::string& sent)
{
    if (sent.empty()) {
        return g_Greet ? "\r\n->" : std::string();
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

ParamExchange GroupParameters(int32 members)
{
    ParamExchange p;
    p.SetParameter("IP_SensorCount", members, true);
    p.SetParameter("IP_SensorType", int32_t(32), true);
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    for (int32 k = 1; k <= members; ++k) {
        const XJStringA n = XJStringA::FormatS("#%d", int(k));
        p.SetParameter((XJStringA("IP_Port") + n).c_str(), XJStringA("fake"), true);
        p.SetParameter((XJStringA("IP_RemoteAddr") + n).c_str(), XJStringA::FormatS("127.0.0.%d", int(k)), true);
    }
    return p;
}

// Each group once, kept to the end of the process.
Opened& Open(size_t index)
{
    static Opened opened[kGroupCount];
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
    if (!o.sim->LoadModel("HMQ8662")) {
        return o;
    }
    o.sim->SetNetworkLink();
    o.sim->SelectNetworkOutput();
    ZKSensor* sensor = ZKSensor::CreateSensor(57);
    if (!sensor) {
        return o;
    }
    ParamExchange p = GroupParameters(int32(index) + 2);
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

// The settings lines after the first into the container; where the
// answers begin.
size_t ReadSettings(const std::string& rest, size_t at, ParamExchange& command)
{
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
    return at;
}

void QueueAnswers(const std::string& rest, size_t at)
{
    g_Answers.clear();
    for (size_t begin = at; begin < rest.size();) {
        size_t end = rest.find('\0', begin);
        if (end == std::string::npos) {
            end = rest.size();
        }
        g_Answers.push_back(rest.substr(begin, end - begin));
        begin = end + 1;
    }
}

void RunCommand(ZKSensor& sensor, const std::string& rest)
{
    const size_t lf = rest.find('\n');
    if (lf == std::string::npos) {
        return;
    }
    ParamExchange command{XJStringA(rest.substr(0, lf).c_str())};
    QueueAnswers(rest, ReadSettings(rest, lf + 1, command));
    command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
    sensor.SensorCommand(command);
    g_Answers.clear();
}

// A group of its own, opened with the input's settings over the usual ones
// and the devices' answers, then closed.
void OpenAfresh(NivoraSim::AsciiSensorSim& sim, const std::string& rest)
{
    ParamExchange p = GroupParameters(2);
    QueueAnswers(rest, ReadSettings(rest, 0, p));
    // Refusals of the count stay; a long row of members only costs time.
    const ParamExchange::Entry* count = p.FindParameter("IP_SensorCount", ParamExchange::INT32);
    if (count && count->GetInt() > 4 && count->GetInt() <= 256) {
        p.SetParameter("IP_SensorCount", int32_t(4), true);
    }
    ZKSensor* group = ZKSensor::CreateSensor(57);
    if (!group) {
        return;
    }
    g_Device = &sim;
    g_Greet = true;
    group->Open(p);
    g_Greet = false;
    g_Answers.clear();
    CloseAndDeleteSensor(group);
}

// The group's synchronisation, which its reads need.
void Synchronise(ZKSensor& sensor, int mode)
{
    static const char* const kModes[] = {"Set_ManualSync", "Set_LatestSync", "Set_RefTimeSync", "Set_DriverSync"};
    ParamExchange command{XJStringA(kModes[mode])};
    command.SetParameter("IP_CycleTime", 10.0, true);
    command.SetParameter("IP_SyncMasterChannel", int32_t(1), true);
    command.SetParameter("IP_RefTSChannel", int32_t(1), true);
    command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
    sensor.SensorCommand(command);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (size_t i = 0; i < kGroupCount; ++i) {
        Open(i);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    Opened& o = Open(data[0] % kGroupCount);
    if (!o.sensor) {
        return 0;
    }
    ZKSensor& sensor = *o.sensor;
    g_Device = o.sim.get();
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (data[0] & 0x02) {
        OpenAfresh(*o.sim, rest);
    } else if ((data[1] & 0x40) == 0) {
        RunCommand(sensor, rest);
    } else if (auto* group = dynamic_cast<MultiSensor*>(&sensor)) {
        Synchronise(sensor, (data[0] >> 2) & 3);
        // Each member's data link gets its piece; the group reads them as one.
        std::vector<FakeHWInterface*> links;
        size_t begin = 0;
        for (int32 m = 0; ZKSensor* member = group->Member(m); ++m) {
            auto* link = dynamic_cast<FakeHWInterface*>(member->DataHWDev() ? member->DataHWDev() : member->CmdHWDev());
            if (!link) {
                continue;
            }
            size_t end = m == 0 ? rest.find('\0', begin) : std::string::npos;
            if (end == std::string::npos) {
                end = rest.size();
            }
            link->Inject(o.sim->StreamBytes(0, data[1] & 0x3F) + rest.substr(begin, end - begin));
            begin = end < rest.size() ? end + 1 : rest.size();
            links.push_back(link);
        }
        int32 raw[1024];
        double scaled[1024];
        int32 read = 0;
        double timestamp = 0.0;
        // What a program asks first, then the read it makes (bit 7: polled).
        int32 available = 0;
        sensor.DataAvail(available);
        if (data[1] & 0x80) {
            sensor.Poll(raw, scaled, 64);
        } else {
            sensor.TransferData(raw, scaled, 1024, &read, &timestamp);
        }
        for (FakeHWInterface* link : links) {
            link->m_RingBuffer.Clear();
        }
    }
    sensor.m_SensorErrorMsg.Clear();
    if (auto* cmd = dynamic_cast<FakeHWInterface*>(sensor.CmdHWDev())) {
        cmd->m_RingBuffer.Clear();
    }
    g_Device = nullptr;
    return 0;
}
