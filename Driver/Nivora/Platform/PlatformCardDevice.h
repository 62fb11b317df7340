// Character devices of the PCI interface cards (/dev/qj8669-N, /dev/qj8662-N):
// open, control, read and write on a file descriptor, with failures kept as
// Win32 codes in the calling thread's last error (PlatformError.h).
//
// A card's kernel driver takes the Windows control code itself as the ioctl
// request number and a CardIoctlBlock as the argument; it fills in
// bytesReturned. No such kernel driver exists yet, so on a machine without
// the devices the listing finds none and nothing here is reached.
#pragma once

#include "Platform/XJTypes.h"

namespace Platform {

struct CardIoctlBlock {
    uint64 inBuffer;  // user address of the input bytes (0 for none)
    uint32 inLength;
    uint32 reserved;
    uint64 outBuffer;  // user address of the output bytes (0 for none)
    uint32 outLength;
    uint32 bytesReturned;
};

constexpr int kInvalidCardHandle = -1;

// Opens a character device; anything else is refused (ERROR_FILE_NOT_FOUND
// for a missing or non-device path). Returns kInvalidCardHandle on failure.
int CardOpen(const char* path, bool writeAccess);
bool CardClose(int handle);
// *returned is set also on failure (0 then).
bool CardIoControl(int handle, uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                   uint32* returned);
// Reads what the device holds, at most length bytes; does not wait.
bool CardRead(int handle, void* buffer, uint32 length, uint32* read);
bool CardWrite(int handle, const void* data, uint32 length, uint32* written);

}  // namespace Platform
