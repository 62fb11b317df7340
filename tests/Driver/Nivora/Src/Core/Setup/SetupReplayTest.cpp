// A saved set-up must load back: for every (type, interface) pair a model
// script plays, the record "Get_Setup" writes replays through "Set_Setup"
// and a second "Get_Setup" writes the same record again; and a setting and
// a table entry changed after the save come back with the replay.
#include "Core/SensorTypeTable.h"
#include "Core/ZKSensor.h"
#include "FuzzSetupLines.h"
#include "FuzzSimDevice.h"
#include "Support/FakeHWInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Pair {
    int32 type;
    int32 interfaceIndex;
};

std::string PairName(const Pair& pair)
{
    const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
    std::string name = std::string(SensorTypeNameOf(pair.type)) + "_" + (interfaceName ? interfaceName : "none");
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << PairName(pair);
}

std::vector<Pair> ScriptedPairs()
{
    std::vector<Pair> pairs;
    for (const fuzzsupport::ScriptedPair& pair : fuzzsupport::ScriptedPairs()) {
        pairs.push_back(Pair{pair.type, pair.interfaceIndex});
    }
    return pairs;
}

// The device the fake interface plays for the test that runs.
std::mutex g_Mutex;
fuzzsupport::SimDevice* g_Device = nullptr;
bool g_Greet = false;

std::string Respond(const std::string& sent)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (sent.empty()) {
        if (!g_Greet) {
            return std::string();
        }
        g_Greet = false;
        return "\r\n->";
    }
    return g_Device ? fuzzsupport::SimAnswer(*g_Device, sent) : std::string();
}

std::string TextOf(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::STRING);
    return entry ? std::string(entry->m_StringValue.c_str(), size_t(entry->m_StringValue.GetLength()))
                 : std::string("<none>");
}

std::string BelowHeader(const std::string& record)
{
    const size_t lf = record.find('\n');
    return lf == std::string::npos ? std::string() : record.substr(lf + 1);
}

using fuzzsupport::CurrentLines;
using fuzzsupport::Errors;
using fuzzsupport::LineText;
using fuzzsupport::NumberText;
using fuzzsupport::OtherValues;
using fuzzsupport::RecordLine;

// Texts of the device's state compared as the values they mean: numbers
// by value (1.000 is 1.0), words regardless of case, line ends, blanks and
// commas as separators.
std::vector<std::string> Meaning(const std::string& text)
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

// The entries whose value differs between two states of a device.
std::vector<std::string> ChangedEntries(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changed;
    for (const auto& entry : after) {
        const auto was = before.find(entry.first);
        if (was == before.end() || Meaning(was->second) != Meaning(entry.second)) {
            changed.push_back(entry.first);
        }
    }
    for (const auto& entry : before) {
        if (after.find(entry.first) == after.end()) {
            changed.push_back(entry.first);
        }
    }
    return changed;
}

class SetupReplay : public ::testing::TestWithParam<Pair> {
protected:
    void SetUp() override
    {
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
        FakeHWInterface::ResetScript();
        FakeHWInterface::SetResponder(&Respond);
    }

    void TearDown() override
    {
        if (m_Sensor) {
            CloseAndDeleteSensor(m_Sensor);
        }
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Device = nullptr;
        FakeHWInterface::SetResponder(nullptr);
    }

    void Open(const Pair& pair)
    {
        const char* interfaceName = ZKSensor::InterfaceNameFromIndex(pair.interfaceIndex);
        ASSERT_NE(interfaceName, nullptr);
        const bool network = std::strcmp(interfaceName, "TCP/IP") == 0;
        ASSERT_TRUE(fuzzsupport::LoadSimDevice(pair.type, network, m_Device));
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            g_Device = &m_Device;
            g_Greet = network && m_Device.greets;
        }
        m_Sensor = ZKSensor::CreateSensor(pair.type, &m_Logs);
        ASSERT_NE(m_Sensor, nullptr);
        ParamExchange p = fuzzsupport::FakeOpenParameters(interfaceName);
        const ERR_CODE opened = m_Sensor->Open(p);
        if (opened == ERR_INTERFACE_NOT_SUPPORTED) {
            // The class (or this build, for an interface Linux has no
            // counterpart of) takes no such link: there is nothing to save.
            m_Refused = m_Sensor->m_SensorErrorMsg.GetText().c_str();
            return;
        }
        ASSERT_EQ(opened, 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }

    // The record and the command's result; options: the interface block,
    // the additional parameters and the stored setups as well.
    std::string GetSetup(ERR_CODE& result, bool options = false)
    {
        ParamExchange get{XJStringA("Get_Setup")};
        if (options) {
            for (const char* name :
                 {"SP_IncludeInterfaceParameters", "SP_IncludeAdditionalParameters", "SP_IncludeSavedSetups"}) {
                get.SetParameter(name, int32_t(1), true);
            }
        }
        result = m_Sensor->SensorCommand(get);
        return TextOf(get, "SA_SetupRecord");
    }

    ERR_CODE SetSetup(const std::string& record, std::string& error)
    {
        ParamExchange set{XJStringA("Set_Setup")};
        set.SetParameter("SP_SetupRecord", XJStringA(record.c_str(), int(record.size())), true);
        const ERR_CODE result = m_Sensor->SensorCommand(set);
        error = m_Sensor->m_SensorErrorMsg.GetText().c_str();
        return result;
    }

    // Sends one line of the record with its values changed until the
    // record read back differs from current (which then becomes it): first
    // every number of the line (past the first item of a table's line,
    // which names its entry) a step up, so that a value written the same
    // whatever the device holds shows; then one item at a time to each
    // other value it may take. The line sent is added to sent; tries bounds
    // the attempts. true: the line was changed.
    bool ChangeLine(const std::string& header, std::string& current, const RecordLine& line, bool table, int& tries,
                    std::string& sent)
    {
        std::vector<RecordLine> variants;
        RecordLine every = line;
        int numbers = 0;
        for (size_t i = table ? 1 : 0; i < every.items.size(); ++i) {
            const std::vector<std::string> others = OtherValues(every.items[i].value);
            if (!others.empty() && every.items[i].value.front() != '"') {
                every.items[i].value = others.front();
                ++numbers;
            }
        }
        if (numbers > 1) {
            variants.push_back(every);
        }
        // Numbers first (a text item is often a name a number stands for),
        // from the last: the first items of a table's line name its entry.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = line.items.size(); i-- > 0;) {
                if ((line.items[i].value.compare(0, 1, "\"") == 0) != (pass == 1)) {
                    continue;
                }
                for (const std::string& other : OtherValues(line.items[i].value)) {
                    variants.push_back(line);
                    variants.back().items[i].value = other;
                }
            }
        }
        for (const RecordLine& changed : variants) {
            if (tries-- <= 0) {
                return false;
            }
            std::string error;
            SetSetup(header + LineText(changed), error);
            ERR_CODE got = 0;
            const std::string now = GetSetup(got);
            if (BelowHeader(now) == BelowHeader(current)) {
                continue;
            }
            if (Errors(now) > Errors(current)) {
                // A value the device takes but the driver does not read.
                SetSetup(header + LineText(line), error);
                continue;
            }
            current = now;
            sent += LineText(changed);
            return true;
        }
        return false;
    }

    fuzzsupport::SimDevice m_Device;
    XJLogFileList m_Logs;
    ZKSensor* m_Sensor = nullptr;
    std::string m_Refused;
};

TEST_P(SetupReplay, ItsOwnRecordReplaysToTheSameRecord)
{
    ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
    if (!m_Refused.empty()) {
        GTEST_SKIP() << m_Refused;
    }
    ERR_CODE got = 0;
    const std::string first = GetSetup(got);
    EXPECT_EQ(got, 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(first.find("!!ERROR!!"), std::string::npos) << first;
    ASSERT_NE(first.find("# Current Setup (RAM)"), std::string::npos) << first;

    std::string error;
    ASSERT_EQ(SetSetup(first, error), 0) << error;

    const std::string second = GetSetup(got);
    EXPECT_EQ(got, 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(BelowHeader(second), BelowHeader(first));
}

// A record holds the settings in force: a setting and an entry of each
// table changed after the save are set back by its replay, in the record
// read back and on the device, entry by entry. The lines come from the
// record itself: each is sent again with one of its values changed until
// the read-back shows it (a command the record writes more than once is a
// table's). That change comes before the save, so the device holds its own
// value for each; sending the line as first read is the change after the
// save. A writer that writes a wrong value the same way every time gives
// equal records, but not the device's saved state: every entry the device
// keeps must be as it was at the save.
TEST_P(SetupReplay, ChangedSettingsComeBackWithTheReplay)
{
    ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
    if (!m_Refused.empty()) {
        GTEST_SKIP() << m_Refused;
    }
    ERR_CODE got = 0;
    const std::string first = GetSetup(got);
    ASSERT_NE(first.find("# Current Setup (RAM)"), std::string::npos) << first;
    const std::string header = first.substr(0, first.find('\n') + 1);
    // Once replayed, the device holds every setting in the form the driver
    // writes it (a script's "INFINITE" may come back as its number).
    std::string error;
    ASSERT_EQ(SetSetup(first, error), 0) << error;
    const std::vector<RecordLine> lines = CurrentLines(first);
    std::map<std::string, int> uses;
    for (const RecordLine& line : lines) {
        ++uses[line.command];
    }

    std::string current = first;
    std::string sent;
    std::vector<RecordLine> changed;
    // A setting: the first single line that takes another value.
    bool settings = false;
    int tries = 120;
    for (const RecordLine& line : lines) {
        if (uses[line.command] == 1) {
            settings = true;
            if (changed.empty() && ChangeLine(header, current, line, false, tries, sent)) {
                changed.push_back(line);
            }
        }
    }
    const bool setting = !changed.empty();
    // An entry of each table: its last line, which holds an entry rather
    // than the emptying of the table, or the line before.
    bool tables = false;
    bool entry = false;
    std::map<std::string, bool> tried;
    for (const RecordLine& line : lines) {
        if (uses[line.command] < 2 || tried[line.command]) {
            continue;
        }
        tried[line.command] = true;
        tables = true;
        int tableTries = 24;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->command == line.command && ChangeLine(header, current, *it, true, tableTries, sent)) {
                changed.push_back(*it);
                entry = true;
                break;
            }
        }
    }
    if (!settings && !tables) {
        GTEST_SKIP() << "the record holds no setting:\n" << first;
    }
    EXPECT_TRUE(setting || !settings) << "no setting of the record took another value:\n" << first;
    EXPECT_TRUE(entry || !tables) << "no table entry of the record took another value:\n" << first;

    const std::string saved = GetSetup(got);
    const std::map<std::string, std::string> savedState = fuzzsupport::SimState(m_Device);
    for (const RecordLine& line : changed) {
        SetSetup(header + LineText(line), error);
    }
    EXPECT_NE(BelowHeader(GetSetup(got)), BelowHeader(saved)) << "the lines as first read changed nothing:\n" << sent;

    ASSERT_EQ(SetSetup(saved, error), 0) << error;
    EXPECT_EQ(BelowHeader(GetSetup(got)), BelowHeader(saved)) << "changed before the save:\n" << sent;
    const std::map<std::string, std::string> replayedState = fuzzsupport::SimState(m_Device);
    for (const std::string& key : ChangedEntries(savedState, replayedState)) {
        const auto was = savedState.find(key);
        const auto now = replayedState.find(key);
        ADD_FAILURE() << "device entry \"" << key << "\": saved \""
                      << (was == savedState.end() ? std::string("<none>") : was->second) << "\", replayed \""
                      << (now == replayedState.end() ? std::string("<none>") : now->second)
                      << "\"\nchanged before the save:\n"
                      << sent << "record:\n"
                      << saved;
    }
}

// Every part a record may hold loads back too: the interface block, the
// additional parameters and the stored setups with their save lines.
TEST_P(SetupReplay, ItsRecordWithEveryPartLoadsBack)
{
    ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
    if (!m_Refused.empty()) {
        GTEST_SKIP() << m_Refused;
    }
    ERR_CODE got = 0;
    const std::string record = GetSetup(got, true);
    ASSERT_NE(record.find("# Current Setup (RAM)"), std::string::npos) << record;
    std::string error;
    EXPECT_EQ(SetSetup(record, error), 0) << error << "\n" << record;
}

// Records written by hand or by older writers: a whole number given as
// 5.0 where the command takes an int, or as 2 where it takes a double, loads
// as the number it means; a fraction where an int is taken is still refused.
TEST(SetupReplayOldForms, WholeNumbersLoadInEitherNumericForm)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::ResetScript();
    FakeHWInterface::SetResponder(&Respond);
    int32 type = 0;
    for (int32 t = 1; t <= 255 && type == 0; ++t) {
        const char* name = SensorTypeNameOf(t);
        type = name && std::strcmp(name, "PRK8836") == 0 ? t : 0;
    }
    ASSERT_NE(type, 0);
    fuzzsupport::SimDevice device;
    ASSERT_TRUE(fuzzsupport::LoadSimDevice(type, false, device));
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        g_Device = &device;
        g_Greet = false;
    }
    XJLogFileList logs;
    ZKSensor* sensor = ZKSensor::CreateSensor(type, &logs);
    ASSERT_NE(sensor, nullptr);
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("RS232"), true);
    p.SetParameter("IP_Port", XJStringA("fake"), true);
    p.SetParameter("IP_PortDetection", int32_t(0), true);
    p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    ASSERT_EQ(sensor->Open(p), 0) << sensor->m_SensorErrorMsg.GetText().c_str();
    XJStringA header;
    sensor->MakeSetupHeader(header);
    auto load = [&](const std::string& lines) {
        const std::string record = std::string(header.c_str()) + lines;
        ParamExchange set{XJStringA("Set_Setup")};
        set.SetParameter("SP_SetupRecord", XJStringA(record.c_str(), int(record.size())), true);
        return sensor->SensorCommand(set);
    };
    EXPECT_EQ(load("S_Command=\"Set_TriggerCount\" SP_TriggerCount=25.0\r\n"
                   "S_Command=\"Set_ErrorLimitValues1\" SP_LowerLimit1=2 SP_UpperLimit1=900\r\n"),
              0)
        << sensor->m_SensorErrorMsg.GetText().c_str();
    ParamExchange get{XJStringA("Get_Setup")};
    ASSERT_EQ(sensor->SensorCommand(get), 0) << sensor->m_SensorErrorMsg.GetText().c_str();
    const std::string record = TextOf(get, "SA_SetupRecord");
    EXPECT_NE(record.find("S_Command=\"Set_TriggerCount\" SP_TriggerCount=25\r\n"), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Set_ErrorLimitValues1\" SP_LowerLimit1=2.0 SP_UpperLimit1=900.0\r\n"),
              std::string::npos)
        << record;

    EXPECT_EQ(load("S_Command=\"Set_TriggerCount\" SP_TriggerCount=2.5\r\n"), ERR_WRONG_PARAMETER);
    EXPECT_NE(std::string(sensor->m_SensorErrorMsg.GetText().c_str()).find("is not of type int32_t"), std::string::npos)
        << sensor->m_SensorErrorMsg.GetText().c_str();
    CloseAndDeleteSensor(sensor);
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Device = nullptr;
    FakeHWInterface::SetResponder(nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryScriptedPair, SetupReplay, ::testing::ValuesIn(ScriptedPairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) { return PairName(info.param); });

}  // namespace
