// A sensor-bus sensor opened on the tests' fake interface, the bus simulator
// answering in the same process: the open reads the simulated sensor's
// blocks, then one command runs and streamed telegrams are converted. The
// input changes the sensor's blocks and its answers on the way:
//   byte 0: block map (bits 0-1), sensor class (bit 2), logging (bit 3),
//           the blocks no map lists added (bit 4: diagnostic, user level,
//           password, cable, control)
//   byte 1: the command
//   then records, each opened by its kind byte (low 3 bits):
//     0 index page offset n bytes[n]   patch of a block image
//     1 answer position value          answer byte xor value, checksum kept
//     2 answer length                  answer cut to length bytes
//     3 answer position value          answer byte xor value, checksum mended
//     4 n bytes[n]                     bytes received on the line (a stream)
//     5 answer                         that answer left out (the first such record)
//     6 block position value           a streamed measure block (the sensor's
//                                      block number block, byte xor value)
//                                      received on the line, checksum kept
// Answers are counted from 0 in the order the sensor sends its requests.
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "Sensors/Bus/Blocks/Block.h"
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

// Bytes received on the line, or a measure block streamed in a telegram
// built when it is received (the addresses are the last request's).
struct Received {
    std::string bytes;
    bool measure;
    uint8_t block;
    uint8_t position;
    uint8_t value;
};

struct Plan {
    std::map<size_t, std::vector<AnswerChange>> answers;
    std::vector<Received> received;
    size_t count = 0;
    uint8_t master = 0;
    uint8_t own = 0;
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
    if (sent.size() >= 6 && uint8_t(sent[0]) == 0x68) {
        g_Plan->own = uint8_t(sent[4]);
        g_Plan->master = uint8_t(sent[5] & 0x7F);
    }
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

// A streamed measure block as the sensor sends it: SD2 with function code 08h.
std::string StreamTelegram(const Received& r)
{
    const std::vector<uint8_t> block = g_Sim->MeasureBlock(r.block);
    std::string t{char(0x68), char(block.size() + 3), char(block.size() + 3),
                  char(0x68), char(g_Plan->master),   char(g_Plan->own),
                  char(0x08)};
    t.append(block.begin(), block.end());
    if (!block.empty()) {
        t[7 + r.position % block.size()] ^= char(r.value);
    }
    t.append(2, '\0');
    MendChecksum(t);
    t.back() = char(0x16);
    return t;
}

// The blocks the simulator's maps name none of, added to the block list
// (the last bytes of the identity block 10h: count, then the indices), each
// an image of its fixed length with version 1.
void AddUnlistedBlocks(std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>>& blocks)
{
    static const uint8_t kIndices[] = {0x13, 0x15, 0x16, 0x40, 0xB1};
    std::vector<uint8_t>& list = blocks[{0x10, 1}];
    for (size_t n = 0; n < list.size(); ++n) {
        if (list[list.size() - 1 - n] == n) {
            list[list.size() - 1 - n] = uint8_t(n + sizeof kIndices);
            list.insert(list.end(), std::begin(kIndices), std::end(kIndices));
            break;
        }
    }
    for (uint8_t index : kIndices) {
        std::unique_ptr<Block> block = Block::Create(index, 1);
        std::vector<uint8_t> image(block ? std::max<size_t>(block->FixLength(1), 2) : 2, 0);
        image[0] = 1;
        blocks[{index, 1}] = image;
    }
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
    if (data[0] & 0x10) {
        AddUnlistedBlocks(blocks);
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
            plan.received.push_back({std::string(reinterpret_cast<const char*>(data + at), take), false, 0, 0, 0});
            at += take;
        } else if (kind == 6) {
            const uint8_t block = byte(), position = byte(), value = byte();
            plan.received.push_back({std::string(), true, block, position, value});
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
            // A command's time-out covers its requests: with none, a
            // command of several requests would fail before the first.
            command.SetParameter("CP_SensorAnswerTimeout", 200.0, true);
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
            if (dynamic_cast<FakeHWInterface*>(sensor->CmdHWDev())) {
                HWSensorHooks& hooks = *sensor;
                for (const Received& r : plan.received) {
                    // As the serial driver's read thread hands them over.
                    const std::string bytes = r.measure ? StreamTelegram(r) : r.bytes;
                    ErrorMsg err;
                    hooks.ExpectsMoreAnswerData(bytes.data(), bytes.size());
                    hooks.DataReceived(bytes.data(), bytes.size(), 0.0, err);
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
