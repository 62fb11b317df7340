// A device played in this process by the model script of its type: the
// ASCII simulator's or the byte-frame simulator's, for the harnesses that
// open sensors on the fake interface; the pairs of type and interface such
// a device plays, and the open on the fake interface.
#pragma once

#include "AsciiSensorSim.h"
#include "Base/ParamExchange.h"
#include "Core/SensorTypeTable.h"
#include "FuzzSetupLines.h"
#include "PRXSensorSim.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fuzzsupport {

struct SimDevice {
    std::unique_ptr<NivoraSim::AsciiSensorSim> ascii;
    std::unique_ptr<NivoraSim::PRXSensorSim> prx;
    // The prompt and box dialects greet with their prompt on connecting.
    bool greets = false;
};

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The script of the type's model, loaded afresh; false: no simulator has one.
inline bool LoadSimDevice(int32 type, bool network, SimDevice& device)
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

// The open of a sensor on the fake interface by its interface's name: no
// port search, no automatic mode, no check of the sensor's name.
inline ParamExchange FakeOpenParameters(const char* interfaceName)
{
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA(interfaceName), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("IP_ChannelNumber", int32_t(1), true);
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    return p;
}

// A sensor type with an interface it takes.
struct ScriptedPair {
    int32 type;
    int32 interfaceIndex;
};

// Every (type, interface) pair whose type a model script plays.
inline std::vector<ScriptedPair> ScriptedPairs()
{
    std::vector<ScriptedPair> pairs;
    for (int32 type = 1; type <= 255; ++type) {
        if (!FindSensorTypeInfo(type)) {
            continue;
        }
        SimDevice probe;
        if (!LoadSimDevice(type, false, probe)) {
            continue;
        }
        for (int32 index = 1; index <= 12; ++index) {
            if (SensorTypeSupportsInterface(type, index)) {
                pairs.push_back(ScriptedPair{type, index});
            }
        }
    }
    return pairs;
}

// The device's answer to the bytes a sensor sent (empty: none).
inline std::string SimAnswer(SimDevice& device, const std::string& sent)
{
    std::string answer;
    if (device.ascii) {
        device.ascii->AnswerLine(sent, answer);
    } else if (device.prx) {
        answer = device.prx->AnswerBytes(sent);
    }
    return answer;
}

// What the device keeps now, entry by entry (empty for the byte-frame
// simulator, whose answers are fixed).
inline std::map<std::string, std::string> SimState(const SimDevice& device)
{
    return device.ascii ? device.ascii->Entries() : std::map<std::string, std::string>();
}

// An entry's value as the words it means: numbers by value (1.000 is 1.0),
// words regardless of case, line ends, blanks and commas as separators.
inline std::vector<std::string> EntryMeaning(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (word.empty()) {
            return;
        }
        char* end = nullptr;
        const double number = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') {
            word = NumberText(number, false);
        }
        for (char& c : word) {
            c = char(std::toupper(static_cast<unsigned char>(c)));
        }
        words.push_back(word);
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// The entries whose meaning differs between two states of a device, each
// as "name: before -> after".
inline std::vector<std::string> DifferingEntries(const std::map<std::string, std::string>& before,
                                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> differing;
    for (const auto& entry : after) {
        const auto was = before.find(entry.first);
        if (was == before.end() || EntryMeaning(was->second) != EntryMeaning(entry.second)) {
            differing.push_back(entry.first + ": " + (was == before.end() ? "<none>" : was->second) + " -> " +
                                entry.second);
        }
    }
    for (const auto& entry : before) {
        if (after.find(entry.first) == after.end()) {
            differing.push_back(entry.first + ": " + entry.second + " -> <none>");
        }
    }
    return differing;
}

}  // namespace fuzzsupport
