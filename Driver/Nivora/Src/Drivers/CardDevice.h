// The device seam of the PCI interface card drivers: a card class lists its
// present devices and opens one by index; an open card takes control codes
// with input and output bytes, reads and writes. The real back end works on
// the character devices /dev/<prefix>N; tests install an in-process
// simulator of a card's kernel driver for the class instead.
//
// Failures leave their Win32 code in the calling thread's last error
// (Platform::GetLastError), as the Windows calls did.
#pragma once

#include "Base/XJFormatGuid.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <memory>
#include <vector>

class XJDrv;

class CardDevice {
public:
    virtual ~CardDevice() = default;
    // *returned: bytes written to out (0 on failure).
    virtual bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                           uint32* returned) = 0;
    virtual bool Read(void* buffer, uint32 length, uint32* read) = 0;
    virtual bool Write(const void* data, uint32 length, uint32* written) = 0;
};

class CardDeviceClass {
public:
    virtual ~CardDeviceClass() = default;
    // Device paths in the order the system reports them; card n is entry n.
    virtual std::vector<XJStringA> EnumDevices() = 0;
    // Null on failure, with the last error set (ERROR_FILE_NOT_FOUND for an
    // index without a device).
    virtual std::unique_ptr<CardDevice> Open(uint32 index, bool writeAccess) = 0;
};

// The steps the card drivers share, with their failures reported through
// the calling driver's log and error.
namespace CardDrv {

// A control call that must give back exactly outLength bytes; a failure is
// logged at location ("Leave, DeviceIoControl ...") and returns false.
bool IoControl(XJDrv& driver, const char* location, CardDevice& device, uint32 code, const void* in, uint32 inLength,
               void* out, uint32 outLength);
// Card devIndex of the class, opened; null with the reason in the driver's
// error. notFound begins the text for an index beyond the cards found.
std::unique_ptr<CardDevice> OpenByIndex(XJDrv& driver, const char* location, CardDeviceClass& cards, int32 devIndex,
                                        bool writeAccess, const char* notFound);

}  // namespace CardDrv

// Windows I/O control codes: device type, function, buffered transfer, any access.
constexpr uint32 CardControlCode(uint32 deviceType, uint32 function)
{
    return (deviceType << 16) | (function << 2);
}

namespace CardDevices {

// The class installed for the GUID, else the character-device back end for
// /dev/<devicePrefix>N (registered for the GUID on first use).
CardDeviceClass& ForClass(const GUID& interfaceClass, const char* devicePrefix);
// Installs a class for the GUID (null: back to the real back end); returns
// the one installed before. The caller keeps ownership.
CardDeviceClass* Install(const GUID& interfaceClass, CardDeviceClass* deviceClass);

}  // namespace CardDevices
