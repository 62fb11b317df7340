// A sensor-bus sensor opened on the tests' fake interface, the bus simulator
// answering in the same process: the open reads the simulated sensor's
// blocks, then one command runs and streamed telegrams are converted. The
// input changes the sensor's blocks and its answers on the way:
//   byte 0: block map (bits 0-1), sensor class (bit 2), logging (bit 3)
//   byte 1: the command
//   then records, each opened by its kind byte (low 3 bits):
//     0 index page offset n bytes[n]   patch of a block image
//     1 answer position value          answer byte xor value, checksum kept
//     2 answer length                  answer cut to length bytes
//     3 answer position value          answer byte xor value, checksum mended
//     4 n bytes[n]                     bytes received on the line (a stream)
//     5 answer                         that answer left out (the first such record)
// Answers are counted from 0 in the order the sensor sends its requests.
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "Support/FakeHWInterface.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace img = NivoraSim::ZKbusImages;

const char* const kCommands[] = {
    "Read_AllBlocks",
    "Get_Samplerate",
    "Get_Averaging",
    "Get_Trigger",
    "Get_ControllerInfo",
    "Get_SensorInfo",
    "Get_ChannelInfo",
    "Get_ChannelInfos",
    "Get_Baudrate",
    "Get_Measure",
    "Get_AlternateMeasure",
    "Get_ElecFixParams",
    "Get_FunctionParams",
    "Get_DiagnosticInfo",
    "Get_UserLevel",
    "Get_ConfigDescription",
    "Get_ConfigParameter",
    "Get_ContinuousMode",
    "FDL_Status",
    "FDL_Ident",
    "Data_Exch",
    "Get_DrvSetting",
    "Get_FirmwareVersion",
    "Start_Code_Read",
    "Code_Read",
    "Set_Samplerate",
    "Set_Averaging",
    "Set_Range",
    "Set_ConfigParameter",
    "Set_ContinuousMode",
    "Login",
    "Test_Baudrate",
};

struct AnswerChange {
    int kind;
    size_t position;
    uint8_t value;
};

struct Plan {
    std::map<size_t, std::vector<AnswerChange>> answers;
    std::vector<std::string> received;
    size_t count = 0;
};

Plan* g_Plan = nullptr;
NivoraSim::ZKbusSensorSim* g_Sim = nullptr;

void MendChecksum(std::string& t)
{
    if (t.size() >= 6 && uint8_t(t[0]) == 0x68) {
        const size_t le = uint8_t(t[1]);
        if (le + 6 == t.size()) {
            uint8_t sum = 0;
            for (size_t i = 4; i < 4 + le; ++i) {
                sum = uint8_t(sum + uint8_t(t[i]));
            }
            t[4 + le] = char(sum);
        }
    } else if (t.size() == 6 && uint8_t(t[0]) == 0x10) {
        t[4] = char(uint8_t(t[1]) + uint8_t(t[2]) + uint8_t(t[3]));
    }
}

std::string Respond(const std::string& sent)
{
    if (!g_Sim || !g_Plan || sent.empty()) {
        return std::string();
    }
    const std::vector<uint8_t> request(sent.begin(), sent.end());
    const std::vector<uint8_t> bytes = g_Sim->Exchange(request);
    std::string answer(bytes.begin(), bytes.end());
    const size_t n = g_Plan->count++;
    auto it = g_Plan->answers.find(n);
    if (it == g_Plan->answers.end()) {
        return answer;
    }
    for (const AnswerChange& c : it->second) {
        if (c.kind == 5) {
            return std::string();
        }
        if (c.kind == 2) {
            answer.resize(std::min(answer.size(), c.position));
        } else if (!answer.empty()) {
            answer[c.position % answer.size()] ^= char(c.value);
            if (c.kind == 3) {
                MendChecksum(answer);
            }
        }
    }
    return answer;
}

std::vector<img::MapBlock> Map(int which)
{
    switch (which & 3) {
    case 0:
        return img::MeasuringSensor();
    case 1:
        return img::OAL3564Sensor();
    case 2:
        return img::OAL3368Sensor();
    default:
        return img::GJP5xxxSensor();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::SetResponder(&Respond);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)initialized;
    if (size < 2) {
        return 0;
    }
    NivoraSim::ZKbusSensorSim sim;
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> blocks;
    for (const img::MapBlock& b : Map(data[0])) {
        blocks[{b.index, b.page}] = b.bytes;
    }
    Plan plan;
    int leftOut = 0;
    size_t at = 2;
    auto byte = [&](uint8_t missing = 0) { return at < size ? data[at++] : missing; };
    while (at < size) {
        const int kind = byte() & 7;
        if (kind == 0) {
            const uint8_t index = byte(), page = byte(), offset = byte(), n = byte();
            std::vector<uint8_t>& image = blocks[{index, page}];
            if (image.size() < size_t(offset) + n) {
                image.resize(size_t(offset) + n);
            }
            for (uint8_t i = 0; i < n; ++i) {
                image[size_t(offset) + i] = byte();
            }
        } else if (kind <= 3 || kind == 5) {
            const size_t answer = byte();
            // One answer left out costs the sensor's answer time (some
            // 400 ms); more would only make the input slow.
            if (kind == 5 && leftOut++ > 0) {
                continue;
            }
            AnswerChange change{kind, kind == 5 ? 0 : size_t(byte()), kind == 1 || kind == 3 ? byte() : uint8_t(0)};
            plan.answers[answer].push_back(change);
        } else if (kind == 4) {
            const uint8_t n = byte();
            const size_t take = std::min<size_t>(n, size - at);
            plan.received.emplace_back(reinterpret_cast<const char*>(data + at), take);
            at += take;
        }
    }
    for (const auto& b : blocks) {
        sim.SetBlock(b.first.first, b.first.second, b.second);
    }
    g_Sim = &sim;
    g_Plan = &plan;

    XJLogFileList logs;
    if (data[0] & 8) {
        logs.AddLogFile(fuzzsupport::LogSink());
    }
    ZKSensor* sensor = ZKSensor::CreateSensor((data[0] & 4) ? 40 : 43, &logs);
    if (sensor) {
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA("fake"), true);
        p.SetParameter("IP_AutomaticMode", int32_t(1), true);
        p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
        if (sensor->Open(p) == 0) {
            ParamExchange command{XJStringA(kCommands[data[1] % (sizeof kCommands / sizeof kCommands[0])])};
            command.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
            const int32 value = int32_t(data[1] >> 5);
            command.SetParameter("SP_Samplerate", value, true);
            command.SetParameter("SP_AvrType", value, true);
            command.SetParameter("SP_AvrNbr", value, true);
            command.SetParameter("SP_Range", double(value), true);
            command.SetParameter("SP_ContinuousMode", value & 1, true);
            command.SetParameter("SP_ParameterID", int32_t(32768 + value), true);
            command.SetParameter("SP_Value", XJStringA("1"), true);
            command.SetParameter("SP_Password", XJStringA("pw"), true);
            sensor->SensorCommand(command);
            if (auto* hw =
                    dynamic_cast<FakeHWInterface*>(sensor->DataHWDev() ? sensor->DataHWDev() : sensor->CmdHWDev())) {
                for (const std::string& block : plan.received) {
                    hw->Inject(block);
                    int32 raw[256];
                    double scaled[256];
                    int32 read = 0;
                    double timestamp = 0.0;
                    sensor->TransferData(raw, scaled, 256, &read, &timestamp);
                }
            }
        }
        CloseAndDeleteSensor(sensor);
    }
    logs.RemoveLogFile(fuzzsupport::LogSink());
    g_Sim = nullptr;
    g_Plan = nullptr;
    return 0;
}
