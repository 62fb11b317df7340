// Setup records (files a user imports) read by the sensor core as the
// driver runs them: every (type, interface) pair whose model script a
// simulator has, opened once on the fake interface with the script
// answering in this process, then
//   bytes 0-1: the pair (little-endian, modulo the number of pairs)
//   byte 2 bits 0-1: what is read
//     0: "Set_Setup" with the rest (from byte 3) as the record, its header
//        checked; bit 2: the sensor's own header line put in front
//     1: the class's RestoreSetup with the rest (from byte 4) as the
//        current setup (the header ignored), byte 3 the active stored setup;
//        with bit 2 instead the steps of a record's stored setups one at a
//        time: the active index, the count, LoadSetup of setup byte 3 bits
//        0-6 (0: each; bit 7: with the interface parameters), its own lines
//        and its save line, the device's answer number bits 3-6 (1-based,
//        0: none) replaced by the rest
//     2: "Get_Setup" (bit 4: additional parameters, bit 5: interface
//        parameters), the device's answer number byte 3 replaced by the
//        rest (from byte 4); the record is kept for the pair
//     3: "Set_Setup" of the pair's kept record (a fresh "Get_Setup" when
//        none is kept) with the rest (from byte 3) put in behind its header;
//        a record the driver wrote from the script's own answers, replayed
//        as it is, must load back and, replayed again, undo its first
//        numeric setting sent a step higher (the harness aborts when not)
//   byte 2 bit 7: logging on for this input
// "Get_Setup" runs without the stored setups: it reads every setting once
// more for each (ten times for some families), over the second a run may
// take with the instrumented table look-ups; mode 1 reaches their steps.
// Every command line gets CP_SleepBeforeSensorAnswer=0.0 behind its own
// items: the script answers at once, where the classes wait for a device
// that restarts (a sample rate's change, say).
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "FuzzSetupLines.h"
#include "FuzzSimDevice.h"
#include "Support/FakeHWInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Pair = fuzzsupport::ScriptedPair;

struct Kept {
    fuzzsupport::SimDevice device;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
    // The record the last "Get_Setup" wrote, and whether every answer it
    // was written from was the script's own.
    std::string record;
    bool clean = false;
};

// Sum of the answer times one input may spend on a command's sub-commands:
// the script answers at once, only a replaced answer can leave a wait.
constexpr double kBudgetMs = 250.0;

std::vector<Pair> g_Pairs;
fuzzsupport::SimDevice* g_Device = nullptr;
bool g_Greet = false;
// The answer of this number (1-based) is replaced by g_Answer.
int g_Replace = 0;
int g_Answered = 0;
std::string g_Answer;

std::string Respond(const std::string& sent)
{
    if (sent.empty()) {
        if (!g_Greet) {
            return std::string();
        }
        g_Greet = false;
        return "\r\n->";
    }
    if (++g_Answered == g_Replace) {
        return g_Answer;
    }
    return g_Device ? fuzzsupport::SimAnswer(*g_Device, sent) : std::string();
}

ZKSensor* OpenPair(const Pair& pair, fuzzsupport::SimDevice& device, XJLogFileList& logs)
{
    const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
    const bool network = interfaceName && std::strcmp(interfaceName, "TCP/IP") == 0;
    if (!fuzzsupport::LoadSimDevice(pair.type, network, device)) {
        return nullptr;
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(pair.type, &logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange p = fuzzsupport::FakeOpenParameters(interfaceName ? interfaceName : "");
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    g_Device = &device;
    g_Greet = network && device.greets;
    const bool opened = sensor->Open(p) == 0;
    g_Device = nullptr;
    g_Greet = false;
    if (!opened) {
        CloseAndDeleteSensor(sensor);
        return nullptr;
    }
    return sensor;
}

std::string WithoutWaits(const std::string& record)
{
    std::string out;
    size_t at = 0;
    while (at < record.size()) {
        size_t end = record.find('\n', at);
        const bool lf = end != std::string::npos;
        end = lf ? end : record.size();
        std::string line = record.substr(at, end - at);
        at = end + 1;
        // A record's blank lines end in CR LF, and stay blank.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') {
            const bool cr = !line.empty() && line.back() == '\r';
            if (cr) {
                line.pop_back();
            }
            line += " CP_SleepBeforeSensorAnswer=0.0";
            if (cr) {
                line += '\r';
            }
        }
        out += line;
        if (lf) {
            out += '\n';
        }
    }
    return out;
}

ERR_CODE SetSetup(ZKSensor& sensor, const std::string& record)
{
    ParamExchange set{XJStringA("Set_Setup")};
    const std::string text = WithoutWaits(record);
    set.SetParameter("SP_SetupRecord", XJStringA(text.c_str(), int(text.size())), true);
    set.SetParameter("CP_SensorAnswerTimeout", kBudgetMs, true);
    return sensor.SensorCommand(set);
}

std::string GetSetup(ZKSensor& sensor, uint8_t options)
{
    ParamExchange get{XJStringA("Get_Setup")};
    get.SetParameter("SP_IncludeAdditionalParameters", int32_t((options & 0x10) != 0), true);
    get.SetParameter("SP_IncludeInterfaceParameters", int32_t((options & 0x20) != 0), true);
    get.SetParameter("CP_SensorAnswerTimeout", kBudgetMs, true);
    sensor.SensorCommand(get);
    const ParamExchange::Entry* record = get.FindParameter("SA_SetupRecord", ParamExchange::STRING);
    return record ? std::string(record->m_StringValue.c_str(), size_t(record->m_StringValue.GetLength()))
                  : std::string();
}

// The steps "Get_Setup" takes for the stored setups, one at a time.
void StoredSetups(ZKSensor& sensor, int32 which, bool withInterface)
{
    double budget = kBudgetMs;
    XJStringA text;
    sensor.GetActParamSetIndex(text, &budget);
    const int32 count = sensor.GetStoredSetupCount(text, &budget);
    // A class's own count; a few are enough to meet every kind of setup.
    const int32 last = std::min<int32>(count, 16);
    for (int32 i = which == 0 ? 1 : which; i <= (which == 0 ? last : which); ++i) {
        XJStringA header;
        if (!sensor.LoadSetup(text, i, header, withInterface, &budget)) {
            continue;
        }
        text += header;
        const bool wrote = sensor.AddSensorSpecificSetup(text, i, &budget);
        if (withInterface) {
            sensor.AddInterfaceSetup(text, i, &budget);
        }
        if (wrote) {
            sensor.AddSaveSetupCommand(text, i, &budget);
        }
    }
}

std::string BelowHeader(const std::string& record)
{
    const size_t lf = record.find('\n');
    return lf == std::string::npos ? std::string() : record.substr(lf + 1);
}

// A record of the script's own answers, just replayed: its first numeric
// setting sent a step higher and the record replayed again, the device
// must read back as after the first replay (the harness aborts when not;
// settings the record does not hold may differ from when it was written).
// A read-back with other errors (a budget spent) proves nothing.
void ChangeAndReplay(ZKSensor& sensor, const std::string& record)
{
    const std::string replayed = GetSetup(sensor, 0);
    for (const fuzzsupport::RecordLine& line : fuzzsupport::CurrentLines(record)) {
        for (size_t i = 0; i < line.items.size(); ++i) {
            const std::vector<std::string> others = fuzzsupport::OtherValues(line.items[i].value);
            if (others.empty() || line.items[i].value.front() == '"') {
                continue;
            }
            fuzzsupport::RecordLine changed = line;
            changed.items[i].value = others.front();
            const std::string header = record.substr(0, record.find('\n') + 1);
            SetSetup(sensor, header + fuzzsupport::LineText(changed));
            SetSetup(sensor, record);
            const std::string again = GetSetup(sensor, 0);
            if (fuzzsupport::Errors(again) == fuzzsupport::Errors(replayed) &&
                BelowHeader(again) != BelowHeader(replayed)) {
                std::fprintf(stderr, "%s: a replay does not undo %s\nreplayed:\n%s\nread back:\n%s\n",
                             sensor.SensorTypeName(), fuzzsupport::LineText(changed).c_str(), replayed.c_str(),
                             again.c_str());
                std::abort();
            }
            return;
        }
    }
}

void Read(ZKSensor& sensor, Kept& kept, const uint8_t* data, size_t size)
{
    const uint8_t flags = data[2];
    const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const uint8_t number = rest.empty() ? 0 : uint8_t(rest[0]);
    const std::string after = rest.empty() ? std::string() : rest.substr(1);
    switch (flags & 0x03) {
    case 0: {
        std::string record = rest;
        if (flags & 0x04) {
            XJStringA header;
            sensor.MakeSetupHeader(header);
            record.insert(0, header.c_str());
        }
        SetSetup(sensor, record);
        break;
    }
    case 1:
        if (flags & 0x04) {
            g_Replace = (flags >> 3) & 0x0F;
            g_Answer = after;
            StoredSetups(sensor, (number & 0x7F) % 17, (number & 0x80) != 0);
            g_Replace = 0;
        } else {
            const std::string current = WithoutWaits(after);
            ParamExchange params;
            double budget = kBudgetMs;
            sensor.RestoreSetup(params, XJStringA(), int32(number % 12), XJStringA(current.c_str()), &budget);
        }
        break;
    case 2:
        g_Replace = number;
        g_Answer = after;
        kept.record = GetSetup(sensor, flags);
        kept.clean = g_Replace == 0 || g_Replace > g_Answered;
        g_Replace = 0;

        break;
    default: {
        const bool fresh = kept.record.empty();
        std::string record = fresh ? GetSetup(sensor, 0) : kept.record;
        const bool own = rest.empty() && (fresh || kept.clean);
        const size_t lf = record.find('\n');
        record.insert(lf == std::string::npos ? record.size() : lf + 1, rest);
        const ERR_CODE result = SetSetup(sensor, record);
        if (own && result != 0) {
            std::fprintf(stderr, "%s: its own record does not load back (%d: %s)\n%s\n", sensor.SensorTypeName(),
                         int(result), sensor.m_SensorErrorMsg.GetText().c_str(), record.c_str());
            std::abort();
        }
        if (own && result == 0) {
            ChangeAndReplay(sensor, record);
        }
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::SetResponder(&Respond);
    g_Pairs = fuzzsupport::ScriptedPairs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    if (g_Pairs.empty()) {
        LLVMFuzzerInitialize(nullptr, nullptr);
        if (g_Pairs.empty()) {
            return 0;
        }
    }
    // Kept to the end of the process (the driver's sensor list is gone
    // before statics would be destroyed).
    static std::vector<Kept>* kept = new std::vector<Kept>(g_Pairs.size());
    Kept& k = (*kept)[(data[0] | (data[1] << 8)) % g_Pairs.size()];
    if (!k.tried) {
        k.tried = true;
        k.sensor = OpenPair(g_Pairs[&k - kept->data()], k.device, k.logs);
    }
    if (!k.sensor) {
        return 0;
    }
    const bool logging = (data[2] & 0x80) != 0;
    if (logging) {
        k.logs.AddLogFile(fuzzsupport::LogSink());
    }
    g_Device = &k.device;
    g_Answered = 0;
    Read(*k.sensor, k, data, size);
    g_Device = nullptr;
    k.sensor->m_SensorErrorMsg.Clear();
    for (HWInterface* hw : {k.sensor->CmdHWDev(), k.sensor->DataHWDev()}) {
        if (auto* fake = dynamic_cast<FakeHWInterface*>(hw)) {
            fake->m_RingBuffer.Clear();
        }
    }
    if (logging) {
        k.logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    return 0;
}
