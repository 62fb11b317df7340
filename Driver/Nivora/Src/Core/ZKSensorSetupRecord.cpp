// Setup records: the settings of a sensor written as the Set_ commands that
// restore them ("Get_Setup"), and their replay ("Set_Setup").
#include "Src/Core/CommandTableIndex.h"
#include "Src/Core/SensorCommandLog.h"
#include "Src/Core/ZKSensor.h"

#include "Base/DriverUtil.h"
#include "Base/XJExactTime.h"
#include "Base/XJParamParser.h"
#include "Base/XJRegex.h"
#include "Base/XJTimePattern.h"

#include <cmath>
#include <cstring>

namespace {

const int32 kSetupRecordVersion = 1;

bool SetupStartsWith(const XJStringA& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The item text of one entry for a setup line: answers as set parameters.
void AppendItem(XJStringA& items, ParamExchange::Entry entry)
{
    if (SetupStartsWith(entry.m_Name, "SA_")) {
        entry.m_Name.Replace("SA_", "SP_");
    }
    if (!items.IsEmpty()) {
        items += ' ';
    }
    items += entry.ToText(false);
}

// Answers of a command (SA_, CA_, IA_) into another container, overwriting.
void CopyAnswers(const ParamExchange& from, ParamExchange& to)
{
    for (int k = 0; k < from.GetParameterCount(); ++k) {
        const ParamExchange::Entry& entry = from.GetParameterAt(k);
        if (SetupStartsWith(entry.m_Name, "SA_") || SetupStartsWith(entry.m_Name, "CA_") ||
            SetupStartsWith(entry.m_Name, "IA_")) {
            to.SetParameterEntry(entry, true);
        }
    }
}

// The parameter an error names as "Parameter 'X' is not of type T!": when
// the line gave it as a whole number of the other numeric type, it goes
// into retyped (the line parsed afresh) as type T, with the conversions
// of the last attempt (tried) kept. False: nothing to retype.
bool RetypeWholeNumber(const XJStringA& error, const ParamExchange& tried, ParamExchange& retyped)
{
    const std::string text(error.c_str());
    const std::string head = "Parameter '";
    const size_t at = text.find(head);
    const size_t end = at == std::string::npos ? at : text.find("' is not of type ", at + head.size());
    if (end == std::string::npos) {
        return false;
    }
    const std::string name = text.substr(at + head.size(), end - at - head.size());
    const bool wantsInt = text.compare(end, 25, "' is not of type int32_t!") == 0;
    const bool wantsDouble = text.compare(end, 24, "' is not of type double!") == 0;
    // Earlier conversions of this line stay.
    for (int i = 0; i < tried.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = tried.GetParameterAt(i);
        const ParamExchange::Entry* mine = retyped.FindParameter(e.m_Name.c_str());
        if (mine && mine->m_Type != e.m_Type &&
            (e.m_Type == ParamExchange::INT32 || e.m_Type == ParamExchange::DOUBLE)) {
            retyped.SetParameterEntry(e, true);
        }
    }
    const ParamExchange::Entry* e = retyped.FindParameter(name.c_str());
    if (!e) {
        return false;
    }
    if (wantsInt && e->m_Type == ParamExchange::DOUBLE) {
        const double v = e->GetDouble();
        if (!(v == std::floor(v)) || v < -2147483648.0 || v > 2147483647.0) {
            return false;
        }
        retyped.SetParameter(name.c_str(), int32_t(v), true);
        return true;
    }
    if (wantsDouble && e->m_Type == ParamExchange::INT32) {
        retyped.SetParameter(name.c_str(), double(e->GetInt()), true);
        return true;
    }
    return false;
}

}  // namespace

// A record is outside input: it may restore settings, but never reach the
// driver's own commands (logging to files, firmware, network settings of the
// computer, proxies, raw bytes), nor any command the setup writer never
// writes.
bool ZKSensor::IsSetupRecordCommand(const XJStringA& command)
{
    static const char* const kDriverCommands[] = {
        "Set_Setup",    "Set_IPConfig", "Set_TransferredData", "Reset_TransferredData", "Update_TransferredData",
        "Clear_Buffers"};
    for (const char* name : kDriverCommands) {
        if (command == name) {
            return false;
        }
    }
    if (!SetupStartsWith(command, "Set_")) {
        return false;
    }
    // The writer turns a Get_ setting into its Set_ command of the same name.
    XJStringA getName("Get_");
    getName += command.c_str() + 4;
    const int32 type = SensorType();
    const CommandTableIndex& table = CommandTableIndex::Of(m_CmdTable, m_CmdTableSize);
    return table.Find(command.c_str(), type) && table.Find(getName.c_str(), type);
}

void ZKSensor::AdjustSetupLineAnswers(const XJStringA&, ParamExchange&) {}

void ZKSensor::MakeSetupHeader(XJStringA& header)
{
    const double now = GetSystemTimeMs(true);
    XJStringA date;
    XJStringA time;
    FormatDateTime(date, "%yyyy-%MM-%dd", now);
    FormatDateTime(time, "%hh:%mm:%ss.%Ms", now);
    header.Format("# Version=%d Sensor=\"%s\" Date=\"%s\" Time=\"%s\"\r\n", int(kSetupRecordVersion), SensorTypeName(),
                  date.c_str(), time.c_str());
}

bool ZKSensor::GetSetupCommandName(int32 setupNumber, XJStringA& name)
{
    name.Empty();
    if (setupNumber > m_CmdPairLimit) {
        return false;
    }
    const SensorCmdEntry* row =
        setupNumber == 0 ? nullptr
                         : CommandTableIndex::Of(m_CmdTable, m_CmdTableSize).FindPair(setupNumber, SensorType());
    if (row) {
        name = row->name ? row->name : "";
    }
    return true;
}

bool ZKSensor::AppendSetupCommandLine(XJStringA& text, const char* command, ParamExchange* params, bool withSetParams)
{
    text.FormatAppend("S_Command=\"%s\" ", command ? command : "");
    if (params) {
        // Names change, values never: a text answer stays as the sensor sent it.
        XJStringA items;
        for (int i = 0; i < params->GetParameterCount(); ++i) {
            const ParamExchange::Entry& entry = params->GetParameterAt(i);
            if (entry.m_Name == "SA_CompleteAnswer" || entry.m_Name == "SP_CmdStr") {
                continue;
            }
            if (SetupStartsWith(entry.m_Name, "SA_") || (withSetParams && SetupStartsWith(entry.m_Name, "SP_"))) {
                AppendItem(items, entry);
            }
        }
        text += items;
        params->RemoveAll();
    }
    text += "\r\n";
    return true;
}

bool ZKSensor::AddSensorSetupError(XJStringA& text, const char* command)
{
    XJStringA escaped;
    EscapeText(escaped, m_SensorErrorMsg.GetText());
    text.FormatAppend("# !!ERROR!! Command \"%s\" returned: %s\r\n", command ? command : "", escaped.c_str());
    if (!m_SetupReadFailures.IsEmpty()) {
        m_SetupReadFailures += ", ";
    }
    m_SetupReadFailures += command ? command : "";
    ClearUnreadErrors("ZKSensor::AddSensorSetupError", XJStringA::FormatS("[%s]", command ? command : "").c_str(),
                      false);
    return false;
}

namespace {

// AddCurrentSetup's walk; wrote tells whether a line was written, the result
// whether every setting could be read.
bool AddCurrentSetupLines(ZKSensor& sensor, XJStringA& text, double* specialTimeout, bool& wrote)
{
    static const char* const kLocation = "ZKSensor::AddCurrentSetup";
    wrote = false;
    bool complete = true;
    XJStringA name;
    for (int32 n = 1; sensor.GetSetupCommandName(n, name); ++n) {
        if (name.IsEmpty()) {
            continue;
        }
        ParamExchange command{name};
        if (sensor.CallSensorCmdInPlace(kLocation, command, specialTimeout) != 0) {
            // One unreadable setting must not cost the others.
            sensor.AddSensorSetupError(text, name.c_str());
            complete = false;
            continue;
        }
        XJStringA setName;
        sensor.GetSetupCommandName(-n, setName);
        if (setName.IsEmpty()) {
            continue;
        }
        sensor.AdjustSetupLineAnswers(setName, command);
        sensor.AppendSetupCommandLine(text, setName.c_str(), &command, false);
        wrote = true;
    }
    return complete;
}

}  // namespace

bool ZKSensor::AddCurrentSetup(XJStringA& text, double* specialTimeout)
{
    bool wrote = false;
    const bool complete = AddCurrentSetupLines(*this, text, specialTimeout, wrote);
    return wrote && complete;
}

bool ZKSensor::HasSensorCommand(const char* command)
{
    ParamExchange probe{XJStringA(command)};
    return FindSensorCmd(probe, nullptr) != 0;
}

bool ZKSensor::GenSetupLineIfKnown(XJStringA& text, const char* getCommand, double* specialTimeout,
                                   const ParamExchange* extraParams)
{
    return HasSensorCommand(getCommand) && GenSetupLine(text, getCommand, specialTimeout, extraParams);
}

bool ZKSensor::GenSetupLine(XJStringA& text, const char* getCommand, double* specialTimeout,
                            const ParamExchange* extraParams)
{
    ParamExchange command{XJStringA(getCommand)};
    if (extraParams) {
        command.CopyParameters(*extraParams, false);
    }
    if (CallSensorCmdInPlace("ZKSensor::GenSetupLine", command, specialTimeout) != 0) {
        return AddSensorSetupError(text, getCommand);
    }
    XJStringA setName(getCommand);
    setName.Replace("Get_", "Set_");
    AdjustSetupLineAnswers(setName, command);
    return AppendSetupCommandLine(text, setName.c_str(), &command, true);
}

bool ZKSensor::AddInterfaceSetup(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    XJStringA interfaceText;
    BuildIfParams(interfaceText, setupIndex, specialTimeout);
    if (interfaceText.IsEmpty()) {
        return false;
    }
    text += "  # Interface Parameters\r\n";
    IndentLines(interfaceText, "  ");
    text += interfaceText;
    return true;
}

ERR_CODE ZKSensor::GetSensorSetup(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::GetSensorSetup";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const bool includeSaved = params.ExtractParameterBool("SP_IncludeSavedSetups", false, m_SensorErrorMsg);
    const bool includeAdditional =
        params.ExtractParameterBool("SP_IncludeAdditionalParameters", false, m_SensorErrorMsg);
    const bool includeInterface = params.ExtractParameterBool("SP_IncludeInterfaceParameters", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"SP_Include...\", false, m_SensorErrorMsg)");
    m_SetupReadFailures.Empty();

    XJStringA record;
    MakeSetupHeader(record);
    if (includeAdditional) {
        AddSetupHeaderParameters(record, specialTimeout);
    }

    // The settings in force are read before any stored setup is loaded.
    XJStringA current("\r\n# Current Setup (RAM)\r\n");
    bool wrote = false;
    AddSensorSpecificSetup(current, 0, specialTimeout);
    AddCurrentSetupLines(*this, current, specialTimeout, wrote);
    if (includeInterface) {
        AddInterfaceSetup(current, 0, specialTimeout);
    }

    if (includeSaved) {
        int32 active = GetActParamSetIndex(record, specialTimeout);
        const int32 count = GetStoredSetupCount(record, specialTimeout);
        XJStringA activeBlock;
        bool loaded = false;
        for (int32 i = 1; i <= count; ++i) {
            XJStringA header;
            if (!LoadSetup(record, i, header, includeInterface, specialTimeout)) {
                continue;
            }
            loaded = true;
            if (active == -1) {
                active = i;
            }
            XJStringA& target = i == active ? activeBlock : record;
            target += header;
            bool blockWrote = AddSensorSpecificSetup(target, i, specialTimeout);
            bool linesWrote = false;
            AddCurrentSetupLines(*this, target, specialTimeout, linesWrote);
            blockWrote = blockWrote || linesWrote;
            if (includeInterface && AddInterfaceSetup(target, i, specialTimeout)) {
                blockWrote = true;
            }
            if (blockWrote) {
                AddSaveSetupCommand(target, i, specialTimeout);
            }
        }
        record += activeBlock;
        if (loaded) {
            // Loading made the stored setups current; the settings read first come back.
            RestoreSetup(params, record, active, current, specialTimeout);
        }
    }

    record += current;
    AddPostSensorSpecificStep(record, specialTimeout);
    params.SetParameter("SA_SetupRecord", record, true);
    const XJStringA shown = MaskPasswordsInText(record);
    LogSensorData(SENSORLOG_HIGH, kLocation, "SA_SetupRecord <s>", shown.GetLength(), shown.c_str());

    SHOW_SENSOR_ERROR_TEXT("RestoreSetup (paramExchange, setupRecord, actParamSetIndex, currentSetup, specialTimeout)");
    if (!m_SetupReadFailures.IsEmpty()) {
        XJStringA text;
        text.Format("Setup record is incomplete, these settings could not be read: %s", m_SetupReadFailures.c_str());
        m_SetupReadFailures.Empty();
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_WARNING, kLocation, "Leave, %s, returned ERR_WARNING", text.c_str());
        return m_SensorErrorMsg.SetError(ERR_WARNING, kLocation, text);
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::VerifySensorSetupHeader(const XJStringA& firstLine)
{
    static const char* const kLocation = "ZKSensor::VerifySensorSetupHeader";
    // Compiled once per thread: a record's replay checks a header for each
    // record it loads, and the compile costs more than the search.
    auto firstGroup = [&firstLine](XJRegex& regex, XJStringA& group) {
        regex.SetSearchMode(1);
        regex.SetResultParts(true, false, true, false, false);
        if (!regex.Execute(firstLine)) {
            return false;
        }
        int matches = 0;
        const XJRegexMatch* match = regex.GetMatches(&matches);
        int groups = 0;
        const XJStringA* first = match && matches > 0 ? match->GetGroups(&groups) : nullptr;
        if (!first || groups < 1) {
            return false;
        }
        group = *first;
        return true;
    };
    thread_local XJRegex versionRegex("Version\\s*=\\s*(\\d+)");
    thread_local XJRegex sensorRegex("Sensor\\s*=\\s*\"(.+?)\"");
    XJStringA version;
    if (!firstGroup(versionRegex, version)) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Cannot extract Version from first line");
    }
    XJStringA digits(version);
    digits.TrimLeft('0');
    if (digits != "1") {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Unsupported Version at first line");
    }
    XJStringA sensor;
    if (!firstGroup(sensorRegex, sensor)) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Cannot extract Sensor from first line");
    }
    if (sensor != SensorTypeName()) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                         "Sensor at first line does not match current sensor");
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::SetSensorSetup(ParamExchange& params, bool ignoreHeader, double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::SetSensorSetup";
    XJStringA record;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_SetupRecord", record, m_SensorErrorMsg, true));
    const std::vector<XJStringA> lines = SplitLines(record.c_str());
    size_t first = 0;
    if (!ignoreHeader) {
        if (record.IsEmpty() || lines.empty()) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                             "Parameter SP_SetupRecord must not be empty");
        }
        const ERR_CODE r = VerifySensorSetupHeader(lines[0]);
        if (r != 0) {
            return r;
        }
        first = 1;
    }

    XJStringA refused;
    for (size_t i = first; i < lines.size(); ++i) {
        XJStringA line(lines[i]);
        line.TrimLeft();
        if (line.IsEmpty() || line.GetAt(0) == '#') {
            continue;
        }
        const XJStringA shownLine = MaskPasswordsInText(line);
        ParamExchange command;
        if (!command.SetParameters(line.c_str(), m_SensorErrorMsg, true)) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "localParamExchange.SetParameters (line, m_SensorErrorMsg, true)");
        }
        const ParamExchange::Entry* name = command.FindParameter("S_Command", ParamExchange::STRING);
        if (!name || !IsSetupRecordCommand(name->m_StringValue)) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation,
                             "Command not allowed in a setup record (refused): %s", shownLine.c_str());
            if (!refused.IsEmpty()) {
                refused += ", ";
            }
            refused += name ? name->m_StringValue : XJStringA("(no S_Command)");
            continue;
        }
        // The caller's container is not the place for the lines' answers.
        ParamExchange scratch;
        ERR_CODE r = CallSensorCmd(kLocation, scratch, command, specialTimeout);
        // Records written by hand or by older writers may give a whole
        // number as 4.0 where the command takes an int, or as 4 where it
        // takes a double: such a line loads as the number it means.
        for (int tries = 0; r == ERR_WRONG_PARAMETER && tries < 16; ++tries) {
            ParamExchange retyped;
            if (!retyped.SetParameters(line.c_str(), m_SensorErrorMsg, true) ||
                !RetypeWholeNumber(m_SensorErrorMsg.GetText(), command, retyped)) {
                break;
            }
            ClearUnreadErrors(kLocation, shownLine.c_str(), false);
            command = retyped;
            ParamExchange again;
            r = CallSensorCmd(kLocation, again, command, specialTimeout);
        }
        if (r == 0 || r == ERR_SENSOR_ANSWER_WARNING) {
            ClearUnreadErrors(kLocation, shownLine.c_str(), false);
            continue;
        }
        if (r == ERR_SENSOR_ANSWER_ERROR) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Command failed (error ignored): %s",
                             shownLine.c_str());
            ClearUnreadErrors(kLocation, shownLine.c_str(), false);
            continue;
        }
        CopyAnswers(command, params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, command '%s' returned %s, replay stopped",
                         shownLine.c_str(), GetErrorCodeName(r));
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : r;
    }
    if (!refused.IsEmpty()) {
        XJStringA text;
        text.Format("Commands that a setup record cannot hold were refused: %s", refused.c_str());
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, text);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::RestoreSetup(ParamExchange& params, const XJStringA&, int32, const XJStringA& currentSetup,
                                double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ZKSensor::RestoreSetup",
                     "Calling SetSensorSetup (ignoreHeader= true) for restoring");
    ParamExchange local;
    local.SetParameter("SP_SetupRecord", currentSetup, true);
    if (SetSensorSetup(local, true, specialTimeout) != 0) {
        CopyAnswers(local, params);
    }
    return m_SensorErrorMsg.GetErrorCode();
}
