// Setup records (files a user imports) read by the sensor core as the
// driver runs them: every (type, interface) pair whose model script a
// simulator has, opened once on the fake interface with the script
// answering in this process, then
//   bytes 0-1: the pair (little-endian, bits 0-14 modulo the number of
//   pairs); bit 15: the pair opened afresh for this input alone (its device
//   as the script is, with no record kept)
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
//        as it is, must load back; then its numbers are sent a step off
//        and the read-back saved, and that save, replayed after the lines
//        as they were, must read back as itself and leave the device's
//        entries as they were at the save (the harness aborts when not);
//        bits 2-6: the first of the lines raised in a long record (16
//        lines, every (length / 16)-th). A long record's input stays
//        within its time: its own record just read is not replayed whole,
//        only the lines of its tables raised before the save and those of
//        the commands raised after it, and that replay's check is the
//        device's entries alone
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
#include <map>
#include <string>
#include <vector>

namespace {

using Pair = fuzzsupport::ScriptedPair;

struct Kept {
    // Type and interface.
    std::string name;
    // Opened for this input alone.
    bool afresh = false;
    fuzzsupport::SimDevice device;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
    // The record the last "Get_Setup" wrote, and whether every answer it
    // was written from was the script's own.
    std::string record;
    bool clean = false;
    // Its "Get_Setup" options (the parts it holds).
    uint8_t options = 0;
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
// NIVORA_FUZZ_CHANGE_MUST_SHOW=1: a record whose change before the save
// shows nowhere in the read-back fails too.
bool g_ChangeMustShow = false;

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

// A line with its numbers a step up, or down, in one of the ways: way / 2
// picks every number at once (past the first item of a table's line, which
// names its entry), the last number alone or the one before it (the first
// items of a line often name a slot or a channel, whose change shows
// nowhere); way % 2 the step down. false: no such way.
bool Raised(const fuzzsupport::RecordLine& line, bool table, int way, fuzzsupport::RecordLine& raised)
{
    std::vector<size_t> numbers;
    for (size_t i = table ? 1 : 0; i < line.items.size(); ++i) {
        const std::string& value = line.items[i].value;
        if (!value.empty() && value.front() != '"' && fuzzsupport::OtherValues(value).size() >= 2) {
            numbers.push_back(i);
        }
    }
    const int pick = way / 2;
    if (pick > 0) {
        // With one number the first way took it alone already.
        if (numbers.size() < 2) {
            return false;
        }
        numbers = {numbers[numbers.size() - size_t(pick)]};
    }
    if (numbers.empty()) {
        return false;
    }
    raised = line;
    for (size_t i : numbers) {
        raised.items[i].value = fuzzsupport::OtherValues(line.items[i].value)[size_t(way % 2)];
    }
    return true;
}

[[noreturn]] void Fail(ZKSensor& sensor, const char* what, const std::string& sent, const std::string& record,
                       const std::string& readBack)
{
    std::fprintf(stderr, "%s: %s\nchanged before the save:\n%s\nrecord:\n%s\nread back:\n%s\n", sensor.SensorTypeName(),
                 what, sent.c_str(), record.c_str(), readBack.c_str());
    std::abort();
}

// Sends the lines one at a time (a line refused stops the replay of a
// record; a record of several lines of a table replays the table) and
// reads the record back. A line the driver refuses may have reached the
// device all the same (some check a value once the device took it): its
// line as it was goes after it, and it is dropped from lines and before.
std::string SendLines(ZKSensor& sensor, const std::string& header, std::vector<fuzzsupport::RecordLine>& lines,
                      std::vector<fuzzsupport::RecordLine>& before, uint8_t options)
{
    // All in one record first: a record per line costs a replay's round
    // each. Only when that one fails, line by line to find the refused.
    std::string all = header;
    for (const fuzzsupport::RecordLine& line : lines) {
        all += fuzzsupport::LineText(line);
    }
    if (lines.size() > 1 && SetSetup(sensor, all) == 0) {
        return GetSetup(sensor, options);
    }
    std::vector<fuzzsupport::RecordLine> taken;
    std::vector<fuzzsupport::RecordLine> takenBefore;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SetSetup(sensor, header + fuzzsupport::LineText(lines[i])) == 0) {
            taken.push_back(lines[i]);
            takenBefore.push_back(before[i]);
        } else {
            SetSetup(sensor, header + fuzzsupport::LineText(before[i]));
        }
    }
    lines = taken;
    before = takenBefore;
    return GetSetup(sensor, options);
}

// The commands of the lines; tables only: those of several lines.
std::map<std::string, bool> CommandsOf(const std::vector<fuzzsupport::RecordLine>& lines,
                                       const std::map<std::string, int>& uses, bool tablesOnly)
{
    std::map<std::string, bool> commands;
    for (const fuzzsupport::RecordLine& line : lines) {
        const auto it = uses.find(line.command);
        if (!tablesOnly || (it != uses.end() && it->second > 1)) {
            commands[line.command] = true;
        }
    }
    return commands;
}

// The text of the lines of these commands.
std::string LinesOf(const std::map<std::string, bool>& commands, const std::vector<fuzzsupport::RecordLine>& lines)
{
    std::string text;
    for (const fuzzsupport::RecordLine& line : lines) {
        if (commands.count(line.command)) {
            text += fuzzsupport::LineText(line);
        }
    }
    return text;
}

void SetLines(ZKSensor& sensor, const std::string& header, const std::vector<fuzzsupport::RecordLine>& lines)
{
    std::string all = header;
    for (const fuzzsupport::RecordLine& line : lines) {
        all += fuzzsupport::LineText(line);
    }
    // A replay stops at a line the driver cannot send: then each on its own.
    if (lines.size() > 1 && SetSetup(sensor, all) == 0) {
        return;
    }
    for (const fuzzsupport::RecordLine& line : lines) {
        SetSetup(sensor, header + fuzzsupport::LineText(line));
    }
}

// NIVORA_FUZZ_EVERY_LINE_RAISED=1: at the end of the process every line
// with a number of every record seen must have been sent raised by some
// input (per pair; the replay of the committed inputs asks for it).
// A line is known by its command and how many lines of that command come
// before it.
std::map<std::string, std::map<std::string, bool>>* g_Raised = nullptr;

void CheckEveryLineRaised()
{
    bool missing = false;
    for (const auto& pair : *g_Raised) {
        for (const auto& line : pair.second) {
            if (!line.second) {
                std::fprintf(stderr, "%s: its line %s is raised by no input\n", pair.first.c_str(), line.first.c_str());
                missing = true;
            }
        }
    }
    if (missing) {
        std::_Exit(1);
    }
}

// The lines of a long record that are raised: a stride across it from a
// first line the input picks, so that an input stays within its time.
constexpr size_t kRaisedLines = 16;

// A record of the script's own answers, just replayed. Its numbers are
// sent a step up (those of every line, or of kRaisedLines spread across a
// long record, from line first), so that the device holds values of its
// own where the record was written, and the read-back must show it; when
// it does not or has errors, line by line until one shows (a few ways up
// and down each, a bounded number of read-backs). That read-back is
// saved; then the raised lines as they were and the save replayed: the
// read-back must be the save and every entry of the device as at the save,
// so that a writer that writes a wrong value the same way every time (one
// too high, a constant) shows too. A read-back with other errors (a budget
// spent) proves nothing.
void ChangeAndReplay(ZKSensor& sensor, const std::string& pairName, fuzzsupport::SimDevice& device,
                     const std::string& record, uint8_t options, size_t first, bool replayRaised)
{
    const std::string header = record.substr(0, record.find('\n') + 1);
    const int errors = fuzzsupport::Errors(record);
    const std::vector<fuzzsupport::RecordLine> lines = fuzzsupport::CurrentLines(record);
    std::map<std::string, int> uses;
    for (const fuzzsupport::RecordLine& line : lines) {
        ++uses[line.command];
    }
    auto raised = [&](size_t i, int way, fuzzsupport::RecordLine& line) {
        return Raised(lines[i], uses[lines[i].command] > 1, way, line);
    };
    const size_t stride = std::max<size_t>(1, (lines.size() + kRaisedLines - 1) / kRaisedLines);
    std::vector<std::string> names;
    std::map<std::string, int> earlier;
    for (const fuzzsupport::RecordLine& line : lines) {
        names.push_back(line.command + "#" + std::to_string(earlier[line.command]++));
    }
    // Only a device opened afresh has the lines its script gives.
    std::map<std::string, bool>* seen =
        g_Raised && !pairName.empty() ? &(*g_Raised)[pairName + " " + std::to_string(options)] : nullptr;
    for (size_t i = 0; seen && i < lines.size(); ++i) {
        fuzzsupport::RecordLine line;
        if (raised(i, 0, line)) {
            seen->emplace(names[i], false);
        }
    }
    std::vector<fuzzsupport::RecordLine> sent;
    std::vector<fuzzsupport::RecordLine> before;
    for (size_t i = first % stride; i < lines.size(); i += stride) {
        fuzzsupport::RecordLine line;
        if (raised(i, 0, line)) {
            sent.push_back(line);
            before.push_back(lines[i]);
            if (seen) {
                (*seen)[names[i]] = true;
            }
        }
    }
    const bool numbers = !sent.empty();
    if (replayRaised && !CommandsOf(sent, uses, true).empty()) {
        // The record's own lines of the tables raised, which the replay
        // after the save sends whole: their entries are the device's own at
        // the save as after that replay.
        const std::string own = header + LinesOf(CommandsOf(sent, uses, true), lines);
        if (SetSetup(sensor, own) != 0) {
            Fail(sensor, "its own record does not load back", std::string(), own,
                 sensor.m_SensorErrorMsg.GetText().c_str());
        }
    }
    std::string saved = SendLines(sensor, header, sent, before, options);
    // A long record's read-backs take too long for a search line by line,
    // and for a whole replay after the save.
    const bool longRecord = lines.size() > kRaisedLines;
    if (fuzzsupport::Errors(saved) != errors || BelowHeader(saved) == BelowHeader(record)) {
        if (fuzzsupport::Errors(saved) != errors) {
            SetLines(sensor, header, before);
            if (longRecord) {
                return;
            }
            saved = GetSetup(sensor, options);
            if (fuzzsupport::Errors(saved) != errors) {
                SetSetup(sensor, record);
                return;
            }
        }
        sent.clear();
        before.clear();
        int readBacks = longRecord ? 0 : 8;
        for (size_t i = 0; i < lines.size() && sent.empty() && readBacks > 0; ++i) {
            fuzzsupport::RecordLine line;
            for (int way = 0; way < 6 && readBacks > 0; ++way) {
                if (!raised(i, way, line)) {
                    continue;
                }
                if (SetSetup(sensor, header + fuzzsupport::LineText(line)) != 0) {
                    SetSetup(sensor, header + fuzzsupport::LineText(lines[i]));
                    continue;
                }
                --readBacks;
                const std::string now = GetSetup(sensor, options);
                if (fuzzsupport::Errors(now) != errors) {
                    SetSetup(sensor, header + fuzzsupport::LineText(lines[i]));
                    continue;
                }
                if (BelowHeader(now) != BelowHeader(record)) {
                    sent = {line};
                    before = {lines[i]};
                    saved = now;
                    break;
                }
            }
        }
    }
    if (sent.empty() || BelowHeader(saved) == BelowHeader(record)) {
        // The device as the record was: a long one's raised lines as they
        // were will do.
        if (longRecord) {
            SetLines(sensor, header, before);
        } else {
            SetSetup(sensor, record);
        }
        // Asked for by the replay of the committed inputs; a fuzzed device
        // may hold values none of whose raises the driver takes.
        if (numbers && g_ChangeMustShow) {
            Fail(sensor, "no change of its numbers shows in the read-back", std::string(), record, saved);
        }
        return;
    }
    std::string changed;
    for (const fuzzsupport::RecordLine& line : sent) {
        changed += fuzzsupport::LineText(line);
    }
    const std::map<std::string, std::string> savedState = fuzzsupport::SimState(device);
    // The change after the save: the raised lines as they were.
    SetLines(sensor, header, before);
    // A long record: only its lines of the raised commands replayed (a
    // table's all, whose entries may come in another order), as the save
    // wrote them, and no second read-back; the device's entries show a
    // writer that wrote them wrong.
    const std::string replay =
        longRecord ? header + LinesOf(CommandsOf(sent, uses, false), fuzzsupport::CurrentLines(saved)) : saved;
    if (SetSetup(sensor, replay) != 0) {
        Fail(sensor, "its own record does not load back", changed, replay, sensor.m_SensorErrorMsg.GetText().c_str());
    }
    std::string again = replay;
    if (replay == saved) {
        again = GetSetup(sensor, options);
        if (fuzzsupport::Errors(again) != errors) {
            return;
        }
        if (BelowHeader(again) != BelowHeader(saved)) {
            Fail(sensor, "its replay reads back otherwise", changed, saved, again);
        }
    }
    std::string differing;
    for (const std::string& entry : fuzzsupport::DifferingEntries(savedState, fuzzsupport::SimState(device))) {
        differing += "  " + entry + "\n";
    }
    if (!differing.empty()) {
        Fail(sensor, ("its replay leaves device entries otherwise than at the save:\n" + differing).c_str(), changed,
             replay, again);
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
        kept.options = flags & 0x30;
        kept.clean = g_Replace == 0 || g_Replace > g_Answered;
        g_Replace = 0;

        break;
    default: {
        const bool fresh = kept.record.empty();
        std::string record = fresh ? GetSetup(sensor, 0) : kept.record;
        const uint8_t options = fresh ? 0 : kept.options;
        const bool own = rest.empty() && (fresh || kept.clean);
        const size_t lf = record.find('\n');
        record.insert(lf == std::string::npos ? record.size() : lf + 1, rest);
        // A long record just read is what the device holds: its whole
        // replay takes long, the lines of the commands raised below are
        // replayed there.
        const bool whole = !(fresh && rest.empty() && fuzzsupport::CurrentLines(record).size() > kRaisedLines);
        const ERR_CODE result = whole ? SetSetup(sensor, record) : ERR_NOERROR;
        if (own && result != 0) {
            std::fprintf(stderr, "%s: its own record does not load back (%d: %s)\n%s\n", sensor.SensorTypeName(),
                         int(result), sensor.m_SensorErrorMsg.GetText().c_str(), record.c_str());
            std::abort();
        }
        if (own && result == 0) {
            ChangeAndReplay(sensor, kept.afresh ? kept.name : std::string(), kept.device, record, options,
                            (flags >> 2) & 0x1F, !whole);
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
    const char* mustShow = std::getenv("NIVORA_FUZZ_CHANGE_MUST_SHOW");
    g_ChangeMustShow = mustShow && std::strcmp(mustShow, "1") == 0;
    const char* everyLine = std::getenv("NIVORA_FUZZ_EVERY_LINE_RAISED");
    if (everyLine && std::strcmp(everyLine, "1") == 0) {
        g_Raised = new std::map<std::string, std::map<std::string, bool>>;
        std::atexit(&CheckEveryLineRaised);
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
        if (g_Pairs.empty()) {
            return 0;
        }
    }
    // Kept to the end of the process (the driver's sensor list is gone
    // before statics would be destroyed).
    static std::vector<Kept>* kept = new std::vector<Kept>(g_Pairs.size());
    const size_t index = size_t(data[0] | (data[1] & 0x7F) << 8) % g_Pairs.size();
    const Pair& pair = g_Pairs[index];
    const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
    // Opened afresh: the device as its script is, whatever inputs before did.
    const bool afresh = (data[1] & 0x80) != 0;
    Kept fresh;
    Kept& k = afresh ? fresh : (*kept)[index];
    if (!k.tried) {
        k.tried = true;
        k.name = std::string(SensorTypeNameOf(pair.type)) + "_" + (interfaceName ? interfaceName : "?");
        k.afresh = afresh;
        k.sensor = OpenPair(pair, k.device, k.logs);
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
    if (afresh) {
        CloseAndDeleteSensor(k.sensor);
    }
    return 0;
}
