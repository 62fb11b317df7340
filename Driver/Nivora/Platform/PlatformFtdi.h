// Access to FTDI USB chips in the shape of the vendor's D2XX calls, so that
// the FTDI driver above reads the same as on any platform. The real back end
// drives libftdi1, loaded at run time by its exact soname; tests install a
// back end of their own (an adapter simulator) in its place.
#pragma once

#include "Platform/XJTypes.h"

#include <cstdint>

namespace Platform {

// An open device; FtdiInvalidHandle() (all bits set) means "not open".
typedef void* FtdiHandle;
inline FtdiHandle FtdiInvalidHandle()
{
    return reinterpret_cast<FtdiHandle>(~uintptr_t(0));
}

// Status of a call, 0 = success, in the D2XX numbering.
typedef uint32 FtStatus;
constexpr FtStatus kFtOk = 0;
constexpr FtStatus kFtInvalidHandle = 1;
constexpr FtStatus kFtDeviceNotFound = 2;
constexpr FtStatus kFtDeviceNotOpened = 3;
constexpr FtStatus kFtIoError = 4;
constexpr FtStatus kFtInsufficientResources = 5;
constexpr FtStatus kFtInvalidParameter = 6;
constexpr FtStatus kFtOtherError = 18;

// Bytes of the serial-number and description buffers.
constexpr int kFtdiTextLength = 64;

// Line-error flags, in the Windows CE_ numbering the callers test.
constexpr uint32 kFtdiCeRxOver = 0x0001;
constexpr uint32 kFtdiCeOverrun = 0x0002;
constexpr uint32 kFtdiCeRxParity = 0x0004;
constexpr uint32 kFtdiCeFrame = 0x0008;
constexpr uint32 kFtdiCeBreak = 0x0010;
constexpr uint32 kFtdiCeTxFull = 0x0100;
constexpr uint32 kFtdiCeIoe = 0x0400;

// Queue state reported with the line errors.
struct FtdiLineStatus {
    uint32 flags = 0;
    uint32 inQueue = 0;
    uint32 outQueue = 0;
};

class FtdiBackend {
public:
    virtual ~FtdiBackend() = default;

    // The library (or what stands in for it) can be used; loads it on the
    // first call.
    virtual bool IsAvailable() = 0;

    // Builds the process-wide device list and gives its length.
    virtual FtStatus CreateDeviceInfoList(uint32* count) = 0;
    // Entry index of the list. serial and description are kFtdiTextLength
    // bytes (zeroed by the caller) or null; handle gets the open handle of
    // the device in this process, or 0 when it is not open.
    virtual FtStatus GetDeviceInfoDetail(uint32 index, char* serial, char* description, FtdiHandle* handle) = 0;
    // The number of the serial port the system gives the device (-1 none).
    virtual FtStatus GetComPortNumber(FtdiHandle handle, int32* port) = 0;

    virtual FtStatus Open(uint32 deviceNumber, FtdiHandle* handle) = 0;
    virtual FtStatus Close(FtdiHandle handle) = 0;
    // Never waits for bytes beyond a short poll of the device.
    virtual FtStatus Read(FtdiHandle handle, void* data, uint32 count, uint32* read) = 0;
    virtual FtStatus Write(FtdiHandle handle, const void* data, uint32 count, uint32* written) = 0;
    // Bytes waiting in the receive queue.
    virtual FtStatus GetQueueStatus(FtdiHandle handle, uint32* rxBytes) = 0;
    virtual FtStatus SetLatencyTimer(FtdiHandle handle, uint8 ms) = 0;
    virtual FtStatus SetUSBParameters(FtdiHandle handle, uint32 inTransferSize, uint32 outTransferSize) = 0;
    // Win32-style: true on success, with the CE_ flags seen since the last call.
    virtual bool ClearCommError(FtdiHandle handle, uint32* errors, FtdiLineStatus* status) = 0;
};

// Soname of the real back end's library. Only this exact name is loaded,
// never a bare name that the loader would search for.
constexpr const char* kLibFtdiSoname = "libftdi1.so.2";

// The back end over libftdi1, loaded with dlopen of soname on first use. A
// library that is missing or lacks a function makes IsAvailable false and
// every call fail with kFtDeviceNotFound / kFtDeviceNotOpened.
FtdiBackend* CreateLibFtdiBackend(const char* soname = kLibFtdiSoname);

// The back end in use: the one installed last, else the process's libftdi1
// back end (created on first use).
FtdiBackend& GetFtdiBackend();
// Installs a back end (not owned); null goes back to the libftdi1 one.
void SetFtdiBackend(FtdiBackend* backend);
// Counts the installations, so that callers caching what a back end could
// do notice a new one.
uint32 GetFtdiBackendGeneration();

}  // namespace Platform
