// The per-object error record of the driver and the texts built for Windows
// error numbers. An error text line reads "<code> (<code name>): <location>, <text>".
#pragma once

#include "Base/XJErrorCodes.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <cstdint>

// What happens to a message that arrives while one is held.
constexpr int32 ERRMSG_KEEP_FIRST = 0;
constexpr int32 ERRMSG_APPEND = 1;
constexpr int32 ERRMSG_IGNORE = 2;
constexpr int32 ERRMSG_APPEND_DIFFERENT = 3;

// Log type of the error objects' own lines.
constexpr unsigned ERRMSG_LOG_TYPE = 8;

class ErrorMsg {
public:
    ErrorMsg();
    explicit ErrorMsg(XJLogFileList* logFiles);
    virtual ~ErrorMsg();
    ErrorMsg(const ErrorMsg&) = delete;
    ErrorMsg& operator=(const ErrorMsg&) = delete;

    void AddErrLogFile(XJLogFileList* logFiles);
    void RemoveErrLogFile(XJLogFileList* logFiles);

    ERR_CODE Error_SetText(const char* text);
    ERR_CODE Error_SetText(const XJStringA& text);
    ERR_CODE SetError(ERR_CODE code, const char* location, const char* text);
    ERR_CODE SetError(ERR_CODE code, const char* location, const XJStringA& text);
    ERR_CODE SetWinError(ERR_CODE code, uint32_t winError, const char* location, const char* text);
    ERR_CODE SetWinError(ERR_CODE code, uint32_t winError, const char* location, const XJStringA& text);
    // With the calling thread's last error.
    ERR_CODE SetLastWinError(ERR_CODE code, const char* location, const char* text);
    ERR_CODE SetLastWinError(ERR_CODE code, const char* location, const XJStringA& text);
    ERR_CODE Move(ErrorMsg& source);
    void Clear();
    ERR_CODE GetErrorCode() const;
    bool HasError() const;
    void RemoveDuplicateLines();

    // A copy of the text, taken under the owner's lock.
    XJStringA GetText() const;

    // The message text: empty, or lines separated by CR LF. Owners read it
    // directly under their own lock.
    XJStringA m_ErrorText;
    // Files receiving this object's own lines about its messages.
    XJLogFileList m_LogFiles;
    int32 m_DuplicateMode;
    // The owner's critical section; borrowed, null means no locking.
    XJCriticalSection* m_pOwnerLock;
};

// A sink for errors the caller means to discard.
class ErrorMsgNoError : public ErrorMsg {
public:
    ErrorMsgNoError() = default;
};

// printf-style user text followed by the combined text of a Windows error
// number (code printed with "%d").
XJStringA& FormatWinError(XJStringA& out, uint32_t winError, const char* format, ...);
// The same for the calling thread's last error (code printed with "%u").
XJStringA& FormatLastWinError(XJStringA& out, const char* format, ...);
// Symbolic name ("ERROR_ACCESS_DENIED", "WSAECONNREFUSED", ...) or "Unknown error".
const char* GetWinErrorName(uint32_t code);
// The system text of a code, trailing white space removed; empty when there is none.
XJStringA GetSystemErrorText(uint32_t code);
// The system text for *code, or for the last error when code is null; not trimmed.
XJStringA GetWinErrorText(const uint32_t* code);
// "<code> (<name>): <text> (<system text>)" with the parts that are given;
// a null name is looked up, an empty one left out; trailing ':' removed.
// numberFormat is "%d" (signed) or "%u".
void BuildWinErrorText(XJStringA& out, uint32_t code, const char* name, const char* text, const char* systemText,
                       const char* numberFormat);
