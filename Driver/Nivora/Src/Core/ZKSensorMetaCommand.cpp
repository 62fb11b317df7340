// Command names the driver turns into table commands itself: Update_X and
// Reset_X, the Set_ text that restores a Get_ answer, and the translation of
// a raw command line back into a named command.
#include "Src/Core/SensorCommandLog.h"
#include "Src/Core/ZKSensor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Names of the ASCII command set's rows whose keywords carry special words.
namespace SpecialIndex {
// These numbers are compared with the index of a command table row. If a row gets another index,
// its constant must follow, or HandleSpecialCommands treats the wrong command.
constexpr SCmd_t GetAllParameters = 5;
constexpr SCmd_t GetEcho = 8;
constexpr SCmd_t ResetCounter = 11;
constexpr SCmd_t Login = 16;
constexpr SCmd_t SetPassword = 45;
constexpr SCmd_t SetDefault = 108;
constexpr SCmd_t GetDataOutInterface = 177;
constexpr SCmd_t ExportParameters = 443;
constexpr SCmd_t ImportParameters = 444;
constexpr SCmd_t GetPossibleComputationSignal = 488;
}  // namespace SpecialIndex

void RemovePrefixed(ParamExchange& params, const char* const prefixes[], size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        params.RemoveParametersWithPrefix(prefixes[i]);
    }
}

// Parameter groups by direction: these come back with an answer, the ones below go out with a
// command. The meta commands strip one group or the other between their calls.
const char* const kAnswerPrefixes[] = {"SA_", "IA_", "CA_"};
const char* const kSendPrefixes[] = {"SP_", "IP_", "CP_"};

bool MetaStartsWith(const XJStringA& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Null and empty text count as blank. The cast matters because isspace is undefined for negative
// char values.
bool IsBlankOnly(const char* text)
{
    while (text && *text) {
        if (!std::isspace(static_cast<unsigned char>(*text))) {
            return false;
        }
        ++text;
    }
    return true;
}

}  // namespace

// Changes some parameters of a command and keeps the rest: it reads the present values with Get_X,
// lays the caller's values over them and sends all with Set_X. If the sensor answers A=1 and B=2
// and the caller gave B=5, the set command carries A=1 and B=5. A failed read ends the method
// before anything is written.
ERR_CODE ZKSensor::UpdateMetaCmd(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::UpdateMetaCmd";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdStr= %s",
                     static_cast<void*>(this), command.c_str());
    ParamExchange local;
    local.CopyParameters(params, true);
    // Answers left in params from an earlier call would otherwise look like values just read, and
    // be sent back to the sensor.
    RemovePrefixed(local, kAnswerPrefixes, 3);
    local.RemoveParameter("S_Command");
    XJStringA name(command);
    name.Replace("Update_", "Get_");
    local.SetParameter("S_Command", name, true);

    ERR_CODE r = CallSensorCmd(kLocation, params, local, specialTimeout);
    // Leaves just what the read returned. On failure this is what goes back to the caller; on
    // success it becomes the base of the set command.
    RemovePrefixed(local, kSendPrefixes, 3);
    if (r != 0) {
        params.CopyParameters(local, true);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %d", int(r));
        return r;
    }

    // The values read become the set parameters; the caller's own win.
    local.RemoveParameter("SA_CompleteAnswer");
    local.RenameParameters("SA_", "SP_");
    // This brings back the caller's command name and old answers along with the values, so both
    // are removed again below before Set_X is entered.
    local.CopyParameters(params, true);
    local.RemoveParameter("S_Command");
    RemovePrefixed(local, kAnswerPrefixes, 3);
    name.Replace("Get_", "Set_");
    local.SetParameter("S_Command", name, true);

    r = CallSensorCmd(kLocation, params, local, specialTimeout);
    // Copied before the result is checked, so the caller also sees the answers of a failed set.
    params.CopyParameters(local, true);
    if (r != 0) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %d", int(r));
        return r;
    }
    // The raw answer is removed on success only; after a failure it stays in params for the
    // caller.
    params.RemoveParameter("SA_CompleteAnswer");
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Sends Set_X in place of Reset_X with a single call. Nothing is read first, so the parameters are
// those the caller gave.
ERR_CODE ZKSensor::ResetMetaCmd(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::ResetMetaCmd";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdStr= %s",
                     static_cast<void*>(this), command.c_str());
    ParamExchange local;
    local.CopyParameters(params, true);
    local.RemoveParameter("S_Command");
    XJStringA name(command);
    name.Replace("Reset_", "Set_");
    // Replaces a value given by the caller, and goes back into params with the copy after the
    // call.
    local.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    local.SetParameter("S_Command", name, true);

    const ERR_CODE r = CallSensorCmd(kLocation, params, local, specialTimeout);
    // As in UpdateMetaCmd, answers reach the caller whether or not the call succeeded.
    params.CopyParameters(local, true);
    if (r != 0) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %d", int(r));
        return r;
    }
    params.RemoveParameter("SA_CompleteAnswer");
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Runs a Get_ command and writes its answer as the text of the matching Set_ command, which
// restores the present state when sent later. If the call fails, setCommand keeps its old content.
ERR_CODE ZKSensor::Get2SetMetaCmd(ParamExchange& outer, const char* getCommand, XJStringA& setCommand,
                                  double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::Get2SetMetaCmd";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmd= %s, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     getCommand ? getCommand : "", static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    // Starts with nothing but the command name; outer is passed to the call separately and its
    // parameters are not copied in.
    ParamExchange local{XJStringA(getCommand)};
    const ERR_CODE r = CallSensorCmd(kLocation, outer, local, specialTimeout);
    SHOW_SENSOR_ERROR_TEXT("CallSensorCmd (__CLASS_FUNC__, errorOut, localParamExchange, tmp, specialTimeout)");
    if (r != 0) {
        return r;
    }

    // Only names change: the command and the answers' prefix. Values (a
    // text that happens to hold "Get_" or "SA_") stay as the sensor sent them.
    XJStringA name(getCommand);
    name.Replace("Get_", "Set_");
    ParamExchange set{name};
    for (int i = 0; i < local.GetParameterCount(); ++i) {
        // A copy of the entry, so the renaming leaves local alone and the value keeps its type.
        ParamExchange::Entry entry = local.GetParameterAt(i);
        // Keeps the sensor's values and drops all else, including the raw answer text, which is no
        // parameter of the set command.
        if (!MetaStartsWith(entry.m_Name, "SA_") || entry.m_Name == "SA_CompleteAnswer") {
            continue;
        }
        entry.m_Name.Replace("SA_", "SP_");
        set.SetParameterEntry(entry, true);
    }
    set.GetParametersAsText(setCommand, false, true, false, false, false, false, true, false, false, false);
    // Only the logged text is masked; setCommand itself carries the real values, passwords
    // included, and has to be handled accordingly.
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, setCmd= %s, returned VerifyNoSensorError()",
                     MaskPasswordsInText(setCommand).c_str());
    return VerifyNoSensorError();
}

// Finds the table row whose keyword starts the line. Returns its index and moves the cursor to the
// first parameter; on 0 the cursor stays where it was.
SCmd_t ZKSensor::FindSensorCmdByKeyword(const char** cursor)
{
    if (!cursor || !*cursor) {
        return 0;
    }
    const char* text = *cursor;
    const size_t textLength = std::strlen(text);
    const int32 type = SensorType();
    // Runs from the end, so of several fitting rows the last one wins. A null table ends the loop
    // at once.
    for (int32 i = m_CmdTableSize - 1; m_CmdTable && i >= 0; --i) {
        const SensorCmdEntry& row = m_CmdTable[i];
        if (!row.keyword) {
            continue;
        }
        const size_t n = std::strlen(row.keyword);
        // The keyword must be followed by white space. This keeps "ABC" from matching the line
        // "ABCD 1", and also means that a line ending directly behind the keyword, without even a
        // line break, is not found.
        if (n == 0 || textLength <= n || !std::isspace(static_cast<unsigned char>(text[n]))) {
            continue;
        }
        bool same = true;
        for (size_t k = 0; k < n && same; ++k) {
            // Upper and lower case are equal here, unlike in the parameter words tested by
            // HandleSpecialCommands.
            same = std::toupper(static_cast<unsigned char>(text[k])) ==
                   std::toupper(static_cast<unsigned char>(row.keyword[k]));
        }
        if (!same) {
            continue;
        }
        bool typeListed = false;
        // The same keyword can stand in rows for different sensors, so a row counts only if it
        // lists this sensor's type.
        for (int k = 0; k < SensorCmdEntry::kTypesScanned && !typeListed; ++k) {
            typeListed = row.sensorTypes[k] == type;
        }
        if (!typeListed) {
            continue;
        }
        const char* behind = text + n;
        // Skips spaces alone; a line break stays and is trimmed by Reverse_Command.
        while (*behind == ' ') {
            ++behind;
        }
        *cursor = behind;
        return row.index;
    }
    return 0;
}

// Turns a raw line into S_Command and SP_ parameters but sends nothing itself.
// ERR_SEND_CMD_TO_SENSOR is the good result, meaning that params is ready to send;
// ERR_UNKNOWN_SENSOR_COMMAND means that the line could not be translated.
ERR_CODE ZKSensor::Reverse_Command(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::Reverse_Command";
    XJStringA cmdStr;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", cmdStr, m_SensorErrorMsg, true));
    const char* cursor = cmdStr.c_str();
    const SCmd_t index = FindSensorCmdByKeyword(&cursor);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdIndex= %d, cmdStr= %s",
                     static_cast<void*>(this), int(index), MaskLoginLine(cmdStr).c_str());
    XJStringA name;
    if (index != 0) {
        CommandNameFromIndex(index, name);
    }
    // Rows the driver carries out itself are never reached from a raw line.
    for (int32 i = 0; index != 0 && m_CmdTable && i < m_CmdTableSize; ++i) {
        // Looks at each row with this index, not just the one found, so a single "___" row is
        // enough to refuse the command.
        if (m_CmdTable[i].index == index && m_CmdTable[i].keyword && std::strcmp(m_CmdTable[i].keyword, "___") == 0) {
            name.Empty();
            break;
        }
    }
    if (name.IsEmpty()) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Leave, unknown command, return ERR_UNKNOWN_SENSOR_COMMAND");
        return ERR_UNKNOWN_SENSOR_COMMAND;
    }
    // Set before the special commands are handled, since two of them rewrite CP_OriginalCmdStr.
    params.SetParameter("CP_OriginalCmdStr", cmdStr, true);
    params.SetParameter("S_Command", name, true);
    XJStringA paramText(cursor);
    paramText.TrimRight("\r\n");

    // True means params is complete. After false the normal path goes on with name and paramText,
    // both of which the call may have changed.
    if (HandleSpecialCommands(params, index, name, paramText)) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Leave, special command handled, return ERR_SEND_CMD_TO_SENSOR");
        return ERR_SEND_CMD_TO_SENSOR;
    }
    if (MetaStartsWith(name, "Get_")) {
        // Nothing behind the keyword means a query, and S_Command already holds the Get_ name.
        if (paramText.IsEmpty()) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Leave, Get_... command without parameters, return ERR_SEND_CMD_TO_SENSOR");
            return ERR_SEND_CMD_TO_SENSOR;
        }
        // A keyword followed by values sets them.
        name.SetAt(0, 'S');
    }
    params.SetParameter("S_Command", name, true);
    // Not each Get_ command has a Set_ partner, so the generated name is looked up before the
    // values are parsed.
    if (FindSensorCmd(params, nullptr) == 0) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Leave, generated command '%s' not found, return ERR_UNKNOWN_SENSOR_COMMAND", name.c_str());
        return ERR_UNKNOWN_SENSOR_COMMAND;
    }

    // Parsed apart from params, so that values from a line refused halfway do not reach the
    // caller.
    ParamExchange parsed;
    if (!paramText.IsEmpty()) {
        const char* valueCursor = paramText.c_str();
        // The values are read as if they were the sensor's answer to the row found, which is why
        // they arrive with SA_ names and are renamed below.
        const ERR_CODE r = InterpretGenericAnswer(parsed, &valueCursor, index);
        if (r != 0 || m_SensorErrorMsg.HasError()) {
            // The parse error is dropped because the return code already tells the caller; left in
            // place, it would show up in a later check.
            ClearUnreadErrors(kLocation, "Ignore error from parsing InterpretGenericAnswer", false);
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Leave, parameters '%s' could not be interpreted, return ERR_UNKNOWN_SENSOR_COMMAND",
                             paramText.c_str());
            return ERR_UNKNOWN_SENSOR_COMMAND;
        }
        // Anything but white space left over means the line did not fit the command. It is refused
        // rather than sent with some of its values ignored.
        if (!IsBlankOnly(valueCursor)) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Leave, not all parameters was parsed: '%s', return ERR_UNKNOWN_SENSOR_COMMAND",
                             valueCursor);
            return ERR_UNKNOWN_SENSOR_COMMAND;
        }
    }
    parsed.RenameParameters("SA_", "SP_");
    params.CopyMatchingParameters(parsed, "SP_", true);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, command generated, return ERR_SEND_CMD_TO_SENSOR");
    return ERR_SEND_CMD_TO_SENSOR;
}

// Handles keywords whose parameters are words rather than plain values. Parameters set before a
// false result remain in params, and words already recognised are gone from paramText.
bool ZKSensor::HandleSpecialCommands(ParamExchange& params, SCmd_t index, XJStringA& command, XJStringA& paramText)
{
    static const char* const kLocation = "ZKSensor::HandleSpecialCommands";
    // For the two password commands the parameter text is replaced by a mask, since it would put
    // the password into the log.
    LogSensorMessage(
        SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdIndex= %d, command= %s, params= %s",
        static_cast<void*>(this), int(index), command.c_str(),
        index == SpecialIndex::Login || index == SpecialIndex::SetPassword ? kMaskedPassword : paramText.c_str());

    // The words of one keyword; the first contained one wins.
    struct Word {
        const char* text;
        int32 value;
    };
    auto firstContained = [&paramText](const Word* words, size_t count) -> const Word* {
        for (size_t i = 0; i < count; ++i) {
            if (paramText.Find(words[i].text) >= 0) {
                return &words[i];
            }
        }
        return nullptr;
    };
    // Accepts the command only when nothing but trailing white space is left. Otherwise the
    // remaining text goes back to Reverse_Command, which tries to parse it as values.
    auto allParsed = [this, &paramText]() {
        paramText.TrimRight();
        if (!paramText.IsEmpty()) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, not all parameters was parsed: %s",
                             paramText.c_str());
            return false;
        }
        return true;
    };

    switch (index) {
    case SpecialIndex::GetAllParameters:
        // Stays 0 when no word follows. The words below must make up the entire text: "ALL" gives
        // 1 and "CHANGE" gives 3, while "ALL X" matches neither and is left for allParsed to
        // refuse.
        params.SetParameter("SP_Additional", int32_t(0), true);
        if (paramText == "ALL") {
            params.SetParameter("SP_Additional", int32_t(1), true);
            paramText.Replace("ALL", "");
        }
        if (paramText == "CHANGE") {
            params.SetParameter("SP_Additional", int32_t(3), true);
            paramText.Replace("CHANGE", "");
        }
        return allParsed();

    case SpecialIndex::GetEcho: {
        XJStringA original;
        ErrorMsgNoError ignored;
        if (params.ExtractParameter("CP_OriginalCmdStr", original, ignored, false)) {
            // Only the stored line changes; the false result sends the parameters down the normal
            // path.
            original.MakeUpper();
            params.SetParameter("CP_OriginalCmdStr", original, true);
        }
        return false;
    }

    case SpecialIndex::ResetCounter: {
        static const char* const kWords[][2] = {{"MEASCNT", "SP_ResetMeasCounter"},
                                                {"TIMESTAMP", "SP_ResetTimestamp"},
                                                {"TRIGGEREVENT", "SP_ResetTriggerEventCounter"},
                                                {"TRIGGERVALUE", "SP_ResetTriggerValueCounter"}};
        // Each counter gets its 0 first, so the command names all four. The second loop then sets
        // those mentioned, in any order: "TIMESTAMP MEASCNT" sets two of them to 1 and leaves just
        // a space, which allParsed trims.
        for (const auto& word : kWords) {
            params.SetParameter(word[1], int32_t(0), false);
        }
        for (const auto& word : kWords) {
            if (paramText.Find(word[0]) >= 0) {
                params.SetParameter(word[1], int32_t(1), true);
                paramText.Replace(word[0], "");
            }
        }
        return allParsed();
    }

    case SpecialIndex::Login:
        // Takes the text as it stands, inner spaces included, because they can belong to the
        // password.
        params.SetParameter("SP_Password", paramText, true);
        paramText.Empty();
        return true;

    case SpecialIndex::SetDefault: {
        static const Word kWords[] = {{"ALL", 0}, {"MEASSETTINGS", 1}, {"BASICSETTINGS", 2}, {"MATERIAL", 3}};
        // Without a known word SP_DefaultType is not set. An empty text is still accepted; an
        // unknown word is not.
        if (const Word* word = firstContained(kWords, 4)) {
            params.SetParameter("SP_DefaultType", word->value, true);
            paramText.Replace(word->text, "");
        }
        return allParsed();
    }

    case SpecialIndex::GetDataOutInterface: {
        paramText.Remove('"');
        XJStringA original;
        ErrorMsgNoError ignored;
        if (params.ExtractParameter("CP_OriginalCmdStr", original, ignored, false)) {
            // The quotes go from the stored line as well as from paramText, so both describe the
            // same command.
            original.Remove('"');
            params.SetParameter("CP_OriginalCmdStr", original, true);
        }
        return false;
    }

    case SpecialIndex::ExportParameters: {
        // The order matters, as the search is for contained text: "MEASSETTINGS_ALL" also contains
        // "MEASSETTINGS" and "ALL" and must be tried before them.
        static const Word kWords[] = {
            {"MEASSETTINGS_ALL", 2}, {"MEASSETTINGS", 0}, {"BASICSETTINGS", 1}, {"ALL", 3}, {"MATERIALTABLE", 3}};
        if (const Word* word = firstContained(kWords, 5)) {
            params.SetParameter("SP_ExportType", word->value, true);
            paramText.Replace(word->text, "");
            // Only this word is followed by a name: "MEASSETTINGS Setup1" gives SP_ExportType 0
            // and SP_SettingName "Setup1". The text is then emptied, so the name is not parsed
            // again as a value.
            if (std::strcmp(word->text, "MEASSETTINGS") == 0) {
                paramText.TrimLeft();
                params.SetParameter("SP_SettingName", paramText, true);
                paramText.Empty();
            }
        }
        return false;
    }

    case SpecialIndex::ImportParameters:
        // Replaces the name in Reverse_Command, whose lookup of the generated command then decides
        // on it.
        command = "<unknown>";
        return false;

    case SpecialIndex::GetPossibleComputationSignal: {
        static const Word kQueues[] = {{"CH01", 0}, {"CH02", 1}, {"SYS", 2}};
        const char* cursor = paramText.c_str();
        while (*cursor == ' ') {
            ++cursor;
        }
        const char* tokenEnd = cursor;
        while (*tokenEnd && *tokenEnd != ' ') {
            ++tokenEnd;
        }
        // A separate copy of the first word, compared as a whole: "CH01 3" gives SP_PossibleQueue
        // 0 and SP_ComputationID 3, while "CH011" matches no queue.
        const XJStringA token(cursor, int(tokenEnd - cursor));
        for (const Word& queue : kQueues) {
            if (token == queue.text) {
                params.SetParameter("SP_PossibleQueue", queue.value, true);
                cursor = tokenEnd;
                while (*cursor == ' ') {
                    ++cursor;
                }
                // The number is optional. Testing for a digit first rules out a sign and makes
                // sure that strtol moves numberEnd forward.
                if (std::isdigit(static_cast<unsigned char>(*cursor))) {
                    char* numberEnd = nullptr;
                    const long id = std::strtol(cursor, &numberEnd, 10);
                    params.SetParameter("SP_ComputationID", int32_t(id), true);
                    cursor = numberEnd;
                }
                // The cursor points into paramText, so the rest is copied to a temporary before
                // the assignment replaces the buffer. The cursor is not valid afterwards, and the
                // loop ends here.
                paramText = XJStringA(cursor);
                break;
            }
        }
        // An unknown queue word leaves paramText as it was, so this answers false and no queue is
        // set.
        return allParsed();
    }

    default:
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, not a special command");
        // The usual case: the text is left unchanged for the generic parser.
        return false;
    }
}
