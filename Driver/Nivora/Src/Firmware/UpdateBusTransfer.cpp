// The raw-data steps of a bus device's update (DP-V1 block read and write,
// code burn, code read with its digest check) and its configuration steps
// (single parameters, the whole parameter table, the diagnostic text). The
// bus class answers these commands before the update guard, so they go out
// without the update flag.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJDigest.h"
#include "Base/XJRegex.h"
#include "Src/Core/ZKSensor.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

// An extraction left an error: log its line and return the code.
#define BUS_CHECK(expressionText)                                                                                      \
    do {                                                                                                               \
        if (m_UpdateFirmwareErrorMsg.HasError()) {                                                                     \
            return ShowUpdateError(__FILE__, __LINE__, expressionText);                                                \
        }                                                                                                              \
    } while (0)

namespace {

const char* const kBtHiddenValue = "***";

// One line of the configuration table: "(id)\t(name)...\t(value)".
const char* const kBtConfigLinePattern =
    "(\\d+)\t([^\t]+)\\s*\t[^\t]+\\s*\t[^\t]+\\s*\t\\s*[^\t]+\t\\s*[^\t]+\t\\d+\t(.+)";

// Lines at CR LF; a line end after the last line gives no further line.
std::vector<XJStringA> btSplitTable(const XJStringA& text)
{
    std::vector<XJStringA> lines;
    const std::string s(text.c_str(), size_t(text.GetLength()));
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t end = s.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.emplace_back(s.data() + pos, int(s.size() - pos));
            break;
        }
        lines.emplace_back(s.data() + pos, int(end - pos));
        pos = end + 2;
    }
    return lines;
}

struct btConfigLine {
    int32 id = -1;
    XJStringA name;
    XJStringA value;
};

enum class btParse { Ok, NoMatch, MatchCount, GroupCount };

btParse btParseLine(const XJStringA& line, btConfigLine& out, int& count)
{
    XJRegex regex{XJStringA(kBtConfigLinePattern)};
    regex.SetSearchMode(0);
    regex.SetResultParts(true, true, true, false, false);
    if (!regex.Execute(line)) {
        return btParse::NoMatch;
    }
    const XJRegexMatch* match = regex.GetMatches(&count);
    if (!match || count != 1) {
        return btParse::MatchCount;
    }
    const XJStringA* groups = match->GetGroups(&count);
    if (!groups || count != 3) {
        return btParse::GroupCount;
    }
    out.id = int32(std::strtol(groups[0].c_str(), nullptr, 10));
    out.name = groups[1];
    out.name.TrimRight();
    out.value = groups[2];
    return btParse::Ok;
}

// Hex after "0x"/"0X", else decimal; 32 bits kept.
int32 btOperand(const XJStringA& text)
{
    const char* p = text.c_str();
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        return int32(uint32(std::strtoull(p + 2, nullptr, 16)));
    }
    return int32(uint32(std::strtoll(p, nullptr, 10)));
}

std::string btMd5Hex(const std::string& data)
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8*>(data.data()), static_cast<uint32>(data.size()));
    MD5Final(&context);
    return std::string(context.hex);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hidden parameters.

void UpdateFirmware::CollectHiddenParameters()
{
    m_HiddenParameterNames.clear();
    m_HiddenParameterIds.clear();
    for (const FirmwarePart& part : m_FirmwareParts) {
        if (part.GetType() != FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER) {
            continue;
        }
        const ParamExchange::Entry* hide = part.Parameters().FindParameter("FP_HideAtLogging", ParamExchange::INT32);
        if (!hide || hide->GetInt() == 0) {
            continue;
        }
        const ParamExchange::Entry* name = part.Parameters().FindParameter("FP_ParameterName", ParamExchange::STRING);
        if (name && !name->m_StringValue.IsEmpty()) {
            m_HiddenParameterNames.push_back(name->m_StringValue);
        }
        const ParamExchange::Entry* id = part.Parameters().FindParameter("FP_ParameterID", ParamExchange::INT32);
        if (id && id->GetInt() >= 0) {
            m_HiddenParameterIds.push_back(id->GetInt());
        }
    }
}

bool UpdateFirmware::IsHiddenParameter(const XJStringA& name, int32 id) const
{
    if (!name.IsEmpty()) {
        for (const XJStringA& hidden : m_HiddenParameterNames) {
            if (hidden.CompareBinary(name) == 0) {
                return true;
            }
        }
    }
    return id >= 0 &&
           std::find(m_HiddenParameterIds.begin(), m_HiddenParameterIds.end(), id) != m_HiddenParameterIds.end();
}

namespace {

// The table with the values of hidden parameters replaced, for the log.
XJStringA btMaskedTable(const UpdateFirmware& updater, const XJStringA& table)
{
    if (updater.m_HiddenParameterNames.empty() && updater.m_HiddenParameterIds.empty()) {
        return table;
    }
    XJStringA out;
    for (const XJStringA& line : btSplitTable(table)) {
        btConfigLine parsed;
        int count = 0;
        XJStringA shown = line;
        if (btParseLine(line, parsed, count) == btParse::Ok && updater.IsHiddenParameter(parsed.name, parsed.id)) {
            shown = line.Left(line.GetLength() - parsed.value.GetLength());
            shown += kBtHiddenValue;
        }
        if (!out.IsEmpty()) {
            out += "\r\n";
        }
        out += shown;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Configuration parameters and descriptions.

ERR_CODE UpdateFirmware::GetConfigParameter(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::GetConfigParameter";
    const XJStringA parameterName = part.Parameters().ExtractParameterStr("FP_ParameterName", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &parameterName= firmwarePart.Parameters().ExtractParameterStr (\"FP_ParameterName\", "
              "m_UpdateFirmwareErrorMsg)");
    const int32 parameterID = part.Parameters().ExtractParameterInt(
        "FP_ParameterID", -1, -1, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t parameterID= firmwarePart.Parameters().ExtractParameterInt (\"FP_ParameterID\", -1, -1, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, parameterName= %s, parameterID= %d",
        static_cast<void*>(this), parameterName.c_str(), int(parameterID));
    const bool hidden = IsHiddenParameter(parameterName, parameterID);
    ParamExchange localParams{XJStringA("Get_ConfigParameter")};
    localParams.SetParameter("SP_ParameterName", parameterName, true);
    localParams.SetParameter("SP_ParameterID", parameterID, true);
    if (hidden) {
        localParams.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA value = localParams.ExtractParameter("SA_Value", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &value= localParams.ExtractParameter (\"SA_Value\", m_UpdateFirmwareErrorMsg)");
    part.Parameters().SetParameter("FA_ConfigParameter", value, true);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, FA_ConfigParameter= %s, returned VerifyNoUpdateError()",
        hidden ? kBtHiddenValue : value.c_str());
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::SetConfigParameter(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::SetConfigParameter";
    XJStringA value = part.GetData();
    const XJStringA parameterName = part.Parameters().ExtractParameterStr("FP_ParameterName", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &parameterName= firmwarePart.Parameters().ExtractParameterStr (\"FP_ParameterName\", "
              "m_UpdateFirmwareErrorMsg)");
    const int32 parameterID = part.Parameters().ExtractParameterInt(
        "FP_ParameterID", -1, -1, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t parameterID= firmwarePart.Parameters().ExtractParameterInt (\"FP_ParameterID\", -1, -1, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    const bool hideAtLogging =
        part.Parameters().ExtractParameterBool("FP_HideAtLogging", false, m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const bool hideAtLogging= firmwarePart.Parameters().ExtractParameterBool (\"FP_HideAtLogging\", false, "
              "m_UpdateFirmwareErrorMsg)");
    // Hidden also when another part writes the same parameter hidden.
    const bool hidden = hideAtLogging || IsHiddenParameter(parameterName, parameterID);
    if (hidden) {
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
            "Enter, this= %lpPtr, parameterName= %s, parameterID= %d, hideAtLogging= %s", static_cast<void*>(this),
            parameterName.c_str(), int(parameterID), BoolToText(true));
    } else {
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
            "Enter, this= %lpPtr, parameterName= %s, parameterID= %d, value= %s, hideAtLogging= %s",
            static_cast<void*>(this), parameterName.c_str(), int(parameterID), value.c_str(), BoolToText(false));
    }
    if (value.IsEmpty()) {
        IncProgress(0.0, "Read config parameter");
        ParamExchange localParams{XJStringA("Get_ConfigParameter")};
        localParams.SetParameter("SP_ParameterName", parameterName, true);
        localParams.SetParameter("SP_ParameterID", parameterID, true);
        if (hidden) {
            localParams.SetParameter("CP_HideAtLogging", int32_t(1), true);
        }
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        value = localParams.ExtractParameter("SA_Value", m_UpdateFirmwareErrorMsg);
        BUS_CHECK("value= localParams.ExtractParameter (\"SA_Value\", m_UpdateFirmwareErrorMsg)");
        const XJStringA operation = part.Parameters().ExtractParameterStr("FP_Operation", m_UpdateFirmwareErrorMsg);
        BUS_CHECK("const XJStringA &operation= firmwarePart.Parameters().ExtractParameterStr (\"FP_Operation\", "
                  "m_UpdateFirmwareErrorMsg)");
        const XJStringA operandStr = part.Parameters().ExtractParameterStr("FP_Operand", m_UpdateFirmwareErrorMsg);
        BUS_CHECK("const XJStringA &operandStr= firmwarePart.Parameters().ExtractParameterStr (\"FP_Operand\", "
                  "m_UpdateFirmwareErrorMsg)");
        if (!hidden) {
            Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "'generate': SA_Value= %s, FP_Operation= %s, FP_Operand= %s",
                value.c_str(), operation.c_str(), operandStr.c_str());
        }
        const int32 operand = btOperand(operandStr);
        if (operation.CompareBinary(XJStringA("OR")) == 0) {
            const int32 read = int32(uint32(std::strtoll(value.c_str(), nullptr, 10)));
            value.Format("%d", int(read | operand));
        }
    }
    IncProgress(0.0, "Write config parameter");
    ParamExchange localParams{XJStringA("Set_ConfigParameter")};
    localParams.SetParameter("SP_ParameterName", parameterName, true);
    localParams.SetParameter("SP_ParameterID", parameterID, true);
    localParams.SetParameter("CP_HideAtLogging", int32_t(hidden ? 1 : 0), true);
    localParams.SetParameter("SP_Value", value, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::ReadConfigDescription(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::ReadConfigDescription";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    IncProgress(0.0, "Read config description and values");
    ParamExchange localParams{XJStringA("Get_ConfigDescription")};
    if (!m_HiddenParameterNames.empty() || !m_HiddenParameterIds.empty()) {
        localParams.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA configDescription =
        localParams.ExtractParameterStr("SA_ConfigDescription", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &configDescription= localParams.ExtractParameterStr (\"SA_ConfigDescription\", "
              "m_UpdateFirmwareErrorMsg)");
    part.Parameters().SetParameter("FA_ConfigDescription", configDescription, true);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, configDescription= %s, returned VerifyNoUpdateError()",
        btMaskedTable(*this, configDescription).c_str());
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::WriteConfigDescription(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::WriteConfigDescription";
    const XJStringA configDescription =
        part.Parameters().ExtractParameter("FP_ConfigParameter", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &configDescription= firmwarePart.Parameters().ExtractParameter (\"FP_ConfigParameter\", "
              "m_UpdateFirmwareErrorMsg)");
    const double lineDuration = part.GetBlockDuration();
    const double expectedWriteDuration = part.GetWriteDuration();
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, configDescription= %s, lineDuration= %.3f, expectedWriteDuration= %.3f",
        static_cast<void*>(this), btMaskedTable(*this, configDescription).c_str(), lineDuration, expectedWriteDuration);
    IncProgress(0.0, "Write all config parameter values");
    const std::vector<XJStringA> lines = btSplitTable(configDescription);
    ExtendUpdateDuration(double(lines.size()) * lineDuration - expectedWriteDuration);
    for (const XJStringA& line : lines) {
        btConfigLine parsed;
        int count = 0;
        switch (btParseLine(line, parsed, count)) {
        case btParse::NoMatch:
            return m_UpdateFirmwareErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation, XJStringA::FormatS("Parameter '%s' cannot be parsed", line.c_str()));
        case btParse::MatchCount:
            return m_UpdateFirmwareErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("Parsing parameter '%s' returned %d match(es)", line.c_str(), count));
        case btParse::GroupCount:
            return m_UpdateFirmwareErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("Parsing parameter '%s' returned %d submatch(es)", line.c_str(), count));
        case btParse::Ok:
            break;
        }
        ParamExchange localParams{XJStringA("Set_ConfigParameter")};
        localParams.SetParameter("SP_ParameterName", parsed.name, true);
        localParams.SetParameter("SP_ParameterID", parsed.id, true);
        localParams.SetParameter("SP_Value", parsed.value, true);
        if (IsHiddenParameter(parsed.name, parsed.id)) {
            localParams.SetParameter("CP_HideAtLogging", int32_t(1), true);
        }
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        IncProgress(lineDuration);
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::CheckDiagnosticInfo(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::CheckDiagnosticInfo";
    const XJStringA expected = part.GetData();
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, expectedInfo= %s", static_cast<void*>(this),
        expected.c_str());
    IncProgress(0.0, "Check diagnostic info");
    ParamExchange localParams{XJStringA("Get_DiagnosticInfo")};
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA answer = localParams.ExtractParameterStr("SA_DiagnosticInfo", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJString &answer= localParams.ExtractParameterStr (\"SA_DiagnosticInfo\", "
              "m_UpdateFirmwareErrorMsg)");
    if (answer.CompareBinary(expected) != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, kLocation,
                                                 "Expected diagnostic info does not match returned value.");
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

// ---------------------------------------------------------------------------
// Blocks and code.

namespace {

struct btBlockAddress {
    int32 number = 0;
    int32 index = 0;
    int32 length = 0;
};

}  // namespace

#define BUS_READ_BLOCK_ADDRESS(part, address)                                                                          \
    do {                                                                                                               \
        (address).number = (part).Parameters().ExtractParameter(                                                       \
            "FP_BlockNumber", 0, std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg);                       \
        BUS_CHECK("const int32_t blockNumber= firmwarePart.Parameters().ExtractParameter (\"FP_BlockNumber\", 0, "     \
                  "std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg)");                                   \
        (address).index = (part).Parameters().ExtractParameter(                                                        \
            "FP_BlockIndex", 0, std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg);                        \
        BUS_CHECK("const int32_t blockIndex= firmwarePart.Parameters().ExtractParameter (\"FP_BlockIndex\", 0, "       \
                  "std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg)");                                   \
        (address).length = (part).Parameters().ExtractParameter(                                                       \
            "FP_BlockLength", 0, std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg);                       \
        BUS_CHECK("const int32_t blockLength= firmwarePart.Parameters().ExtractParameter (\"FP_BlockLength\", 0, "     \
                  "std::numeric_limits<uint8_t>::max(), m_UpdateFirmwareErrorMsg)");                                   \
    } while (0)

ERR_CODE UpdateFirmware::DPV1Read(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::DPV1Read";
    btBlockAddress a;
    BUS_READ_BLOCK_ADDRESS(part, a);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, blockNumber= 0x%02x, blockIndex= %d, blockLength= %d", static_cast<void*>(this),
        unsigned(a.number), int(a.index), int(a.length));
    IncProgress(0.0, "Read telegram");
    ParamExchange localParams{XJStringA("DPV1_Read")};
    localParams.SetParameter("SP_BlockNumber", a.number, true);
    localParams.SetParameter("SP_BlockIndex", a.index, true);
    localParams.SetParameter("SP_BlockLength", a.length, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA blockData = localParams.ExtractParameter("SA_BlockData", m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const XJStringA &blockData= localParams.ExtractParameter (\"SA_BlockData\", m_UpdateFirmwareErrorMsg)");
    part.Parameters().SetParameter("FA_BlockData", blockData, true);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::DPV1Write(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::DPV1Write";
    btBlockAddress a;
    BUS_READ_BLOCK_ADDRESS(part, a);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, blockNumber= 0x%02x, blockIndex= %d, blockLength= %d", static_cast<void*>(this),
        unsigned(a.number), int(a.index), int(a.length));
    IncProgress(0.0, "Write telegram");
    ParamExchange localParams{XJStringA("DPV1_Write")};
    localParams.SetParameter("SP_BlockNumber", a.number, true);
    localParams.SetParameter("SP_BlockIndex", a.index, true);
    localParams.SetParameter("SP_BlockLength", a.length, true);
    localParams.SetParameter("SP_BlockData", part.GetData(), true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::CodeBurn(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::CodeBurn";
    const int32 retryCount = part.Parameters().ExtractParameterInt(
        "FP_RetryCount", 0, 0, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t retryCount= firmwarePart.Parameters().ExtractParameterInt (\"FP_RetryCount\", 0, 0, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    const double sleepTime = part.Parameters().ExtractParameterDbl(
        "FP_SleepTime", 0.0, 0.0, std::numeric_limits<double>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const TimeDiff_t sleepTime= firmwarePart.Parameters().ExtractParameterDbl (\"FP_SleepTime\", 0.0, 0.0, "
              "std::numeric_limits<TimeDiff_t>::max(), m_UpdateFirmwareErrorMsg)");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sleepTime= %.3f, retryCount= %d",
        static_cast<void*>(this), sleepTime, int(retryCount));
    IncProgress(0.0, "Burn code");
    const double blockDuration = part.GetBlockDuration();
    for (const FirmwarePart::Block& block : part.Blocks()) {
        if (IsStopRequested()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                                     "Firmware update was stopped");
        }
        if (sleepTime > 0.0) {
            Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Sleep %.3f ms because of FP_SleepTime", sleepTime);
            SleepWithProgress(sleepTime);
        }
        ParamExchange localParams{XJStringA("Code_Burn")};
        localParams.SetParameter("SP_BurnData", XJBinaryBuffer(block.data.data(), int(block.data.size())), true);
        localParams.SetParameter("SP_BlockLength", int32_t(block.data.size()), true);
        localParams.SetParameter("SP_RetryCount", retryCount, true);
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        IncProgress(blockDuration);
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::StartCodeRead(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::StartCodeRead";
    const int32 startAddress = part.Parameters().ExtractParameterInt(
        "FP_StartAddress", 0, 0, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t startAddress= firmwarePart.Parameters().ExtractParameterInt (\"FP_StartAddress\", 0, 0, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, startAddress= %d", static_cast<void*>(this),
        int(startAddress));
    IncProgress(0.0, "Start reading code");
    ParamExchange localParams{XJStringA("Start_Code_Read")};
    localParams.SetParameter("SP_StartAddress", startAddress, true);
    localParams.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::CodeRead(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::CodeRead";
    const int32 startAddress = part.Parameters().ExtractParameterInt(
        "FP_StartAddress", 0, 0, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t startAddress= firmwarePart.Parameters().ExtractParameterInt (\"FP_StartAddress\", 0, 0, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    const int32 blockLength = part.Parameters().ExtractParameterInt(
        "FP_BlockLength", 0, 0, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("int32_t blockLength= firmwarePart.Parameters().ExtractParameterInt (\"FP_BlockLength\", 0, 0, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    const int32 readLength = part.Parameters().ExtractParameterInt(
        "FP_ReadLength", 0, 0, std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg);
    BUS_CHECK("const int32_t readLength= firmwarePart.Parameters().ExtractParameterInt (\"FP_ReadLength\", 0, 0, "
              "std::numeric_limits<int32_t>::max(), m_UpdateFirmwareErrorMsg)");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, startAddress= %d, blockLength= %d, readLength= %d", static_cast<void*>(this),
        int(startAddress), int(blockLength), int(readLength));
    // A block length of 0 would never get through the read length.
    if (readLength > 0 && blockLength < 1) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                                 "Block length of code read must be at least 1 byte");
    }
    IncProgress(0.0, "Read code");
    const double blockDuration = part.GetBlockDuration();
    int64_t expectedAddress = startAddress;
    int64_t count = 0;
    std::string collected;
    while (count < readLength) {
        const int32 wanted = int32(std::min<int64_t>(blockLength, readLength - count));
        ParamExchange localParams{XJStringA("Code_Read")};
        localParams.SetParameter("SP_BlockLength", wanted, true);
        localParams.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        const int32 readAddress = localParams.ExtractParameterInt("SA_Address", m_UpdateFirmwareErrorMsg);
        BUS_CHECK(
            "const int32_t readAddress= localParams.ExtractParameterInt (\"SA_Address\", m_UpdateFirmwareErrorMsg)");
        if (int64_t(readAddress) != expectedAddress) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_READING_SENSOR_DATA, kLocation,
                                                     "Start address does not match read address");
        }
        const XJBinaryBuffer readData = localParams.ExtractParameterBin("SA_ReadData", m_UpdateFirmwareErrorMsg);
        BUS_CHECK("const XJBinaryBuffer &readData= localParams.ExtractParameterBin (\"SA_ReadData\", "
                  "m_UpdateFirmwareErrorMsg)");
        collected.append(readData.c_str(), size_t(readData.GetLength()));
        IncProgress(blockDuration);
        count += wanted;
        expectedAddress += wanted;
    }
    IncProgress(0.0, "Finish reading code");
    const ParamExchange::Entry* expected = part.Parameters().FindParameter("FP_Data", ParamExchange::STRING);
    if (expected) {
        const std::string digest = btMd5Hex(collected);
        const std::string wantedDigest(expected->m_StringValue.c_str(), size_t(expected->m_StringValue.GetLength()));
        if (digest != wantedDigest) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_READING_SENSOR_DATA, kLocation,
                                                     "Hash of read data does not match");
        }
    } else {
        part.Parameters().SetParameter("FA_ReadData", XJBinaryBuffer(collected.data(), int(collected.size())), true);
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
