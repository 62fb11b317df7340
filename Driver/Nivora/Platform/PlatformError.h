// The calling thread's last error, kept as a Win32/WinSock error number so that
// the driver's error texts keep their Windows form; errno values are mapped.
#pragma once

#include "Platform/XJTypes.h"

#include <string>

namespace Platform {

// Win32 codes the layer itself produces.
constexpr uint32 kErrorSuccess = 0;
constexpr uint32 kErrorFileNotFound = 2;
constexpr uint32 kErrorAccessDenied = 5;
constexpr uint32 kErrorInvalidHandle = 6;
constexpr uint32 kErrorNotEnoughMemory = 8;
constexpr uint32 kErrorInvalidParameter = 87;
constexpr uint32 kErrorTimeout = 1460;

uint32 GetLastError();
void SetLastError(uint32 code);

// errno -> Win32 code (ERROR_...); unknown values keep a generic code.
uint32 Win32ErrorFromErrno(int err);
// errno -> WinSock code (WSAE...), for socket calls.
uint32 WsaErrorFromErrno(int err);
// Stores the Win32 mapping of errno (or of the given value) as last error and returns it.
uint32 SetLastErrorFromErrno(int err);

// System description of a Win32/WinSock code: strerror_r of the errno it
// corresponds to; empty when there is none.
std::string SystemErrorText(uint32 code);
// strerror_r of an errno value.
std::string ErrnoText(int err);

}  // namespace Platform
