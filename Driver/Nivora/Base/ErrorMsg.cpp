#include "Base/ErrorMsg.h"

#include "Base/XJAutoLock.h"
#include "Base/XJTextUtil.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const kErrorCodeNames[] = {
    "ERR_NOERROR",
    "ERR_FUNCTION_NOT_SUPPORTED",
    "ERR_CANNOT_OPEN",
    "ERR_NOT_OPEN",
    "ERR_APPLYING_PARAMS",
    "ERR_SEND_CMD_TO_SENSOR",
    "ERR_CLEARING_BUFFER",
    "ERR_HW_COMMUNICATION",
    "ERR_TIMEOUT_READING_FROM_SENSOR",
    "ERR_READING_SENSOR_DATA",
    "ERR_INTERFACE_NOT_SUPPORTED",
    "ERR_ALREADY_OPEN",
    "ERR_CANNOT_CREATE_INTERFACE",
    "ERR_NO_SENSORDATA_AVAILABLE",
    "ERR_UNKNOWN_SENSOR_COMMAND",
    "ERR_UNKNOWN_SENSOR_ANSWER",
    "ERR_SENSOR_ANSWER_ERROR",
    "ERR_SENSOR_ANSWER_TOO_SHORT",
    "ERR_WRONG_PARAMETER",
    "ERR_NOMEMORY",
    "ERR_NO_ANSWER_RECEIVED",
    "ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND",
    "ERR_BAUDRATE_TOO_LOW",
    "ERR_OVERFLOW",
    "ERR_INSTANCE_NOT_EXIST",
    "ERR_NOT_FOUND",
    "ERR_WARNING",
    "ERR_SENSOR_ANSWER_WARNING",
};

const char* const kSetTextLocation = "ErrorMsg::Error_SetText";
const char* const kMoveLocation = "ErrorMsg::Move";

bool Contains(const XJStringA& text, const XJStringA& part)
{
    return std::strstr(text.c_str(), part.c_str()) != nullptr;
}

// Lexicographic over the unsigned bytes of the whole length.
bool ByteWiseLess(const XJStringA& a, const XJStringA& b)
{
    const int n = std::min(a.GetLength(), b.GetLength());
    const int c = std::memcmp(a.c_str(), b.c_str(), size_t(n));
    return c != 0 ? c < 0 : a.GetLength() < b.GetLength();
}

XJStringA TrimmedRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0) {
        const char c = text[end - 1];
        if (c != ' ' && (c < '\t' || c > '\r')) {
            break;
        }
        --end;
    }
    return XJStringA(text.data(), int(end));
}

}  // namespace

const char* GetErrorCodeName(ERR_CODE code)
{
    const int count = int(sizeof(kErrorCodeNames) / sizeof(kErrorCodeNames[0]));
    if (code > 0 || code <= -count) {
        return "ERR_UNKNOWN_ERROR";
    }
    return kErrorCodeNames[-code];
}

// ---------------------------------------------------------------------------
// ErrorMsg

ErrorMsg::ErrorMsg() : m_DuplicateMode(ERRMSG_KEEP_FIRST), m_pOwnerLock(nullptr) {}

ErrorMsg::ErrorMsg(XJLogFileList* logFiles) : ErrorMsg()
{
    AddErrLogFile(logFiles);
}

ErrorMsg::~ErrorMsg()
{
    // The files belong to the owners' lists; only the entries go.
    m_LogFiles.RemoveAll();
}

void ErrorMsg::AddErrLogFile(XJLogFileList* logFiles)
{
    if (!logFiles) {
        return;
    }
    logFiles->SetLogTypeName(ERRMSG_LOG_TYPE, "Error type");
    m_LogFiles.AddLogFiles(*logFiles);
}

void ErrorMsg::RemoveErrLogFile(XJLogFileList* logFiles)
{
    if (!logFiles) {
        return;
    }
    m_LogFiles.RemoveLogFiles(*logFiles);
}

ERR_CODE ErrorMsg::Error_SetText(const char* text)
{
    return Error_SetText(XJStringA(text));
}

ERR_CODE ErrorMsg::Error_SetText(const XJStringA& text)
{
    XJAutoLock lock(m_pOwnerLock);
    if (m_ErrorText.IsEmpty()) {
        m_ErrorText = text;
        m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kSetTextLocation, "set message: %s", m_ErrorText.c_str());
        return GetErrorCode();
    }
    switch (m_DuplicateMode) {
    case ERRMSG_APPEND:
        m_ErrorText += "\r\n";
        m_ErrorText += text;
        m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kSetTextLocation, "append further message: %s",
                       m_ErrorText.c_str());
        break;
    case ERRMSG_APPEND_DIFFERENT:
        if (!Contains(m_ErrorText, text)) {
            m_ErrorText += "\r\n";
            m_ErrorText += text;
            m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kSetTextLocation, "append different message: %s",
                           m_ErrorText.c_str());
        } else {
            m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_NOTICE, kSetTextLocation, "ignoring duplicate message: %s",
                           text.c_str());
        }
        break;
    case ERRMSG_KEEP_FIRST:
        m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kSetTextLocation, "cannot set further message: %s", text.c_str());
        break;
    case ERRMSG_IGNORE:
        m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_NOTICE, kSetTextLocation, "ignoring further message: %s", text.c_str());
        break;
    default:
        break;
    }
    return GetErrorCode();
}

ERR_CODE ErrorMsg::SetError(ERR_CODE code, const char* location, const char* text)
{
    XJAutoLock lock(m_pOwnerLock);
    XJStringA line;
    const char* where = location ? location : "";
    if (text && *text) {
        line.Format("%d (%s): %s, %s", int(code), GetErrorCodeName(code), where, text);
    } else {
        line.Format("%d (%s): %s", int(code), GetErrorCodeName(code), where);
    }
    return Error_SetText(line);
}

ERR_CODE ErrorMsg::SetError(ERR_CODE code, const char* location, const XJStringA& text)
{
    return SetError(code, location, text.c_str());
}

ERR_CODE ErrorMsg::SetWinError(ERR_CODE code, uint32_t winError, const char* location, const char* text)
{
    XJStringA combined;
    FormatWinError(combined, winError, "%s", text ? text : "");
    return SetError(code, location, combined);
}

ERR_CODE ErrorMsg::SetWinError(ERR_CODE code, uint32_t winError, const char* location, const XJStringA& text)
{
    return SetWinError(code, winError, location, text.c_str());
}

ERR_CODE ErrorMsg::SetLastWinError(ERR_CODE code, const char* location, const char* text)
{
    XJStringA combined;
    FormatLastWinError(combined, "%s", text ? text : "");
    return SetError(code, location, combined);
}

ERR_CODE ErrorMsg::SetLastWinError(ERR_CODE code, const char* location, const XJStringA& text)
{
    return SetLastWinError(code, location, text.c_str());
}

ERR_CODE ErrorMsg::Move(ErrorMsg& source)
{
    if (&source == this) {
        // Moving a message into itself would only empty it.
        XJAutoLock lock(m_pOwnerLock);
        return GetErrorCode();
    }
    XJAutoLock lockDestination(m_pOwnerLock);
    XJAutoLock lockSource(source.m_pOwnerLock);
    if (m_ErrorText.IsEmpty()) {
        m_ErrorText = source.m_ErrorText;
    } else {
        switch (m_DuplicateMode) {
        case ERRMSG_APPEND:
            m_ErrorText += "\r\n";
            m_ErrorText += source.m_ErrorText;
            break;
        case ERRMSG_KEEP_FIRST:
            m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kMoveLocation, "cannot move further message: %s",
                           source.m_ErrorText.c_str());
            break;
        case ERRMSG_IGNORE:
            m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_NOTICE, kMoveLocation, "ignoring further message: %s",
                           source.m_ErrorText.c_str());
            break;
        case ERRMSG_APPEND_DIFFERENT:
            if (!Contains(m_ErrorText, source.m_ErrorText)) {
                m_ErrorText += "\r\n";
                m_ErrorText += source.m_ErrorText;
                m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_ERROR, kMoveLocation, "append different message: %s",
                               m_ErrorText.c_str());
            } else {
                m_LogFiles.Log(ERRMSG_LOG_TYPE, XJLOG_NOTICE, kMoveLocation, "ignoring duplicate message: %s",
                               source.m_ErrorText.c_str());
            }
            break;
        default:
            break;
        }
    }
    source.m_ErrorText.Empty(true);
    return GetErrorCode();
}

void ErrorMsg::Clear()
{
    XJAutoLock lock(m_pOwnerLock);
    m_ErrorText.Empty(true);
}

ERR_CODE ErrorMsg::GetErrorCode() const
{
    XJAutoLock lock(m_pOwnerLock);
    if (m_ErrorText.IsEmpty()) {
        return ERR_NOERROR;
    }
    return ERR_CODE(std::atoi(m_ErrorText.c_str()));
}

bool ErrorMsg::HasError() const
{
    XJAutoLock lock(m_pOwnerLock);
    return !m_ErrorText.IsEmpty();
}

XJStringA ErrorMsg::GetText() const
{
    XJAutoLock lock(m_pOwnerLock);
    return m_ErrorText;
}

void ErrorMsg::RemoveDuplicateLines()
{
    XJAutoLock lock(m_pOwnerLock);
    std::vector<XJStringA> lines;
    SplitString(m_ErrorText, lines, "\r\n", false);
    std::sort(lines.begin(), lines.end(), ByteWiseLess);
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const XJStringA& a, const XJStringA& b) { return a.CompareBinary(b) == 0; }),
                lines.end());
    m_ErrorText.Empty(true);
    for (const XJStringA& line : lines) {
        Error_SetText(line);
    }
}

// ---------------------------------------------------------------------------
// Windows error texts

void BuildWinErrorText(XJStringA& out, uint32_t code, const char* name, const char* text, const char* systemText,
                       const char* numberFormat)
{
    // Only the two number forms exist; anything else prints unsigned rather
    // than being used as a format.
    if (numberFormat && std::strcmp(numberFormat, "%d") == 0) {
        out.Format("%d", int32(code));
    } else {
        out.Format("%u", unsigned(code));
    }
    if (!name) {
        name = GetWinErrorName(code);
    }
    if (*name) {
        out += " (";
        out += name;
        out += ")";
    }
    out += ":";
    if (text && *text) {
        out += " ";
        out += text;
    }
    if (systemText && *systemText) {
        out += " (";
        out += systemText;
        out += ")";
    }
    int length = out.GetLength();
    while (length > 0 && out[length - 1] == ':') {
        --length;
    }
    out.Assign(out.c_str(), length);
}

XJStringA& FormatWinError(XJStringA& out, uint32_t winError, const char* format, ...)
{
    XJStringA user;
    va_list args;
    va_start(args, format);
    user.FormatV(format ? format : "", args);
    va_end(args);
    const XJStringA system = GetSystemErrorText(winError);
    BuildWinErrorText(out, winError, GetWinErrorName(winError), user.c_str(), system.c_str(), "%d");
    return out;
}

XJStringA& FormatLastWinError(XJStringA& out, const char* format, ...)
{
    const uint32_t code = Platform::GetLastError();
    XJStringA user;
    va_list args;
    va_start(args, format);
    user.FormatV(format ? format : "", args);
    va_end(args);
    const XJStringA system = GetSystemErrorText(code);
    BuildWinErrorText(out, code, GetWinErrorName(code), user.c_str(), system.c_str(), "%u");
    return out;
}

XJStringA GetSystemErrorText(uint32_t code)
{
    return TrimmedRight(Platform::SystemErrorText(code));
}

XJStringA GetWinErrorText(const uint32_t* code)
{
    const uint32_t value = code ? *code : Platform::GetLastError();
    const std::string text = Platform::SystemErrorText(value);
    return XJStringA(text.data(), int(text.size()));
}
