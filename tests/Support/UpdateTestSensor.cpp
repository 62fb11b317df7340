/*
 * Plays a sensor from a process-wide script. The static methods store an answer or a failure per
 * command name; CheckInternalCommand looks the name up, logs the command and gives the stored
 * result. One mutex guards script and log and is held just for the copying. Registration sets the
 * reported type before it registers the class, because an object reads that type in its
 * constructor.
 */
#include "Support/UpdateTestSensor.h"

#include "Src/Core/SensorCommandTable.h"

#include <cstring>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// With a code other than 0 the line is a failure and its answers stay unused; with 0 the answers
// are copied into the command.
struct UtsScriptLine {
    ERR_CODE code = 0;
    std::string text;
    ParamExchange answers;
};

struct UtsScript {
    std::mutex lock;
    std::map<std::string, UtsScriptLine> lines;
    std::vector<UpdateTestSensor::Command> log;
};

UtsScript& TheUtsScript()
{
    static UtsScript script;
    return script;
}

// Read in the constructor, so an object keeps its type when a later Registration stores another.
std::atomic<int32> s_UtsReportedType{0};

// The bus class answers these before the update guard (the updater sends
// them without the update flag); the test sensor does the same.
bool IsBusCommand(const XJStringA& command)
{
    static const char* const kBusCommands[] = {"Get_ConfigParameter", "Set_ConfigParameter", "Get_ConfigDescription",
                                               "Get_DiagnosticInfo",  "DPV1_Read",           "DPV1_Write",
                                               "Code_Burn",           "Start_Code_Read",     "Code_Read",
                                               "Process_Function",    "Read_AllBlocks",      "FDL_Status"};
    for (const char* name : kBusCommands) {
        if (std::strcmp(command.c_str(), name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

UpdateTestSensor::UpdateTestSensor(XJLogFileList& logs) : ZKSensor(logs), m_Type(s_UtsReportedType.load()) {}

UpdateTestSensor::~UpdateTestSensor()
{
    // The updater goes while this class's overrides are still in place; in the base destructor
    // virtual calls would no longer reach them. The qualified close below leaves a failure
    // scripted for "Close" unused.
    DeleteFirmwareUpdater();
    ZKSensor::Close();
}

int32 UpdateTestSensor::SensorType()
{
    return m_Type;
}

SCmd_t UpdateTestSensor::FindSensorCmd(ParamExchange& params, XJStringA* cmdStr)
{
    static const struct {
        const char* name;
        SCmd_t index;
    } kRows[] = {
        {"Prepare_UpdateFirmware", SensorCmdIndex::PrepareUpdateFirmware},
        {"Start_UpdateFirmware", SensorCmdIndex::StartUpdateFirmware},
        {"Generate_Firmware", SensorCmdIndex::GenerateFirmware},
        {"Get_UpdateFirmwareProgress", SensorCmdIndex::GetUpdateFirmwareProgress},
    };
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    if (!command) {
        return ZKSensor::FindSensorCmd(params, cmdStr);
    }
    for (const auto& row : kRows) {
        if (std::strcmp(command->m_StringValue.c_str(), row.name) == 0) {
            if (cmdStr) {
                *cmdStr = "___";
            }
            return row.index;
        }
    }
    // A command outside the four rows gives 0 without asking the base.
    return 0;
}

ERR_CODE UpdateTestSensor::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    UtsScript& script = TheUtsScript();
    UtsScriptLine line;
    bool scripted = false;
    {
        // The line is copied out, so that the base and the update guard run without the lock held.
        std::lock_guard<std::mutex> lock(script.lock);
        auto it = script.lines.find(command.c_str());
        if (it != script.lines.end()) {
            line = it->second;
            scripted = true;
        }
    }
    // A scripted command stands in for the device, and for the driver's own
    // meta commands of that name; the update guard runs first all the same.
    ERR_CODE result = ERR_SEND_CMD_TO_SENSOR;
    if (!scripted) {
        result = ZKSensor::CheckInternalCommand(params, command, specialTimeout);
        if (result != ERR_SEND_CMD_TO_SENSOR) {
            // What the base settles itself ends here and does not show in the log.
            return result;
        }
    } else if (!IsBusCommand(command) && (result = IsUpdateFirmwareProcessActive(params)) != ERR_NOERROR) {
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(script.lock);
        // Logged before the answers are copied in, so the entry holds the parameters as they were
        // given. An unscripted command that gets this far is logged too, although it fails.
        script.log.push_back({std::string(command.c_str(), size_t(command.GetLength())), params});
    }
    if (!scripted) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, "UpdateTestSensor", "Command not scripted");
    }
    if (line.code != 0) {
        return m_SensorErrorMsg.SetError(line.code, "UpdateTestSensor", line.text.c_str());
    }
    params.CopyParameters(line.answers, true);
    return VerifyNoSensorError();
}

ERR_CODE UpdateTestSensor::Close()
{
    UtsScript& script = TheUtsScript();
    UtsScriptLine line;
    {
        std::lock_guard<std::mutex> lock(script.lock);
        auto it = script.lines.find("Close");
        // An answer scripted for "Close" (code 0) has no effect and stays in the script.
        if (it != script.lines.end() && it->second.code != 0) {
            line = it->second;
            script.lines.erase(it);
        }
    }
    // The base closes first and the scripted error is set after it, so that error is the one
    // reported.
    const ERR_CODE closed = ZKSensor::Close();
    if (line.code != 0) {
        return m_SensorErrorMsg.SetError(line.code, "UpdateTestSensor", line.text.c_str());
    }
    return closed;
}

void UpdateTestSensor::ResetScript()
{
    UtsScript& script = TheUtsScript();
    std::lock_guard<std::mutex> lock(script.lock);
    script.lines.clear();
    script.log.clear();
}

void UpdateTestSensor::Answer(const std::string& command, const ParamExchange& answers)
{
    UtsScript& script = TheUtsScript();
    std::lock_guard<std::mutex> lock(script.lock);
    UtsScriptLine line;
    line.answers = answers;
    // Replaces the whole line: an Answer after a Fail for the same command removes the failure.
    script.lines[command] = line;
}

void UpdateTestSensor::Fail(const std::string& command, ERR_CODE code, const std::string& text)
{
    UtsScript& script = TheUtsScript();
    std::lock_guard<std::mutex> lock(script.lock);
    UtsScriptLine line;
    line.code = code;
    line.text = text;
    script.lines[command] = line;
}

std::vector<UpdateTestSensor::Command> UpdateTestSensor::Log()
{
    UtsScript& script = TheUtsScript();
    std::lock_guard<std::mutex> lock(script.lock);
    return script.log;
}

std::vector<std::string> UpdateTestSensor::CommandNames()
{
    std::vector<std::string> names;
    for (const Command& c : Log())
        names.push_back(c.name);
    return names;
}

UpdateTestSensor::Registration::Registration(int32 code, int32 reportedType) : m_Code(code)
{
    // A reportedType of 0 stands for the code itself: (7) reports 7, (7, 99) reports 99. The value
    // is shared, so the latest Registration decides for objects of every registered code.
    s_UtsReportedType.store(reportedType != 0 ? reportedType : code);
    RegisterSensorClass(code, &CreateSensorObject<UpdateTestSensor>, &m_Previous);
}

UpdateTestSensor::Registration::~Registration()
{
    // Registrations of the same code must end in reverse order, or an older creator is put back
    // too early. The reported type is not reset.
    RegisterSensorClass(m_Code, m_Previous);
}
