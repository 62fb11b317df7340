#include "Src/Drivers/CardDevice.h"

#include "Base/DriverUtil.h"
#include "Platform/PlatformCardDevice.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformLock.h"
#include "Src/Drivers/XJDrv.h"

#include <mutex>

namespace {

class CharCardDevice : public CardDevice {
public:
    explicit CharCardDevice(int handle) : m_Handle(handle) {}
    ~CharCardDevice() override { Platform::CardClose(m_Handle); }
    CharCardDevice(const CharCardDevice&) = delete;
    CharCardDevice& operator=(const CharCardDevice&) = delete;

    bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength, uint32* returned) override
    {
        return Platform::CardIoControl(m_Handle, code, in, inLength, out, outLength, returned);
    }
    bool Read(void* buffer, uint32 length, uint32* read) override
    {
        return Platform::CardRead(m_Handle, buffer, length, read);
    }
    bool Write(const void* data, uint32 length, uint32* written) override
    {
        return Platform::CardWrite(m_Handle, data, length, written);
    }

private:
    const int m_Handle;
};

class CharCardDeviceClass : public CardDeviceClass {
public:
    CharCardDeviceClass(const GUID& interfaceClass, const char* devicePrefix) : m_Class(interfaceClass)
    {
        RegisterCharDeviceClass(interfaceClass, devicePrefix);
    }

    std::vector<XJStringA> EnumDevices() override
    {
        std::vector<XJStringA> paths;
        GetDeviceInterfacePaths(&paths, &m_Class);
        return paths;
    }

    std::unique_ptr<CardDevice> Open(uint32 index, bool writeAccess) override
    {
        const std::vector<XJStringA> paths = EnumDevices();
        if (index >= paths.size()) {
            Platform::SetLastError(Platform::kErrorFileNotFound);
            return nullptr;
        }
        const int handle = Platform::CardOpen(paths[index].c_str(), writeAccess);
        if (handle == Platform::kInvalidCardHandle) {
            return nullptr;
        }
        return std::make_unique<CharCardDevice>(handle);
    }

    const GUID m_Class;
};

struct ClassEntry {
    GUID guid;
    CardDeviceClass* installed;  // not owned
    std::unique_ptr<CharCardDeviceClass> real;
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ClassEntry>& Registry()
{
    static std::vector<ClassEntry> entries;
    return entries;
}

ClassEntry& EntryLocked(const GUID& interfaceClass)
{
    for (ClassEntry& e : Registry()) {
        if (e.guid == interfaceClass) {
            return e;
        }
    }
    Registry().push_back(ClassEntry{interfaceClass, nullptr, nullptr});
    return Registry().back();
}

}  // namespace

namespace CardDevices {

CardDeviceClass& ForClass(const GUID& interfaceClass, const char* devicePrefix)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    ClassEntry& e = EntryLocked(interfaceClass);
    if (e.installed) {
        return *e.installed;
    }
    if (!e.real) {
        // Registered once, so the device listing does not repeat its devices.
        e.real = std::make_unique<CharCardDeviceClass>(interfaceClass, devicePrefix);
    }
    return *e.real;
}

CardDeviceClass* Install(const GUID& interfaceClass, CardDeviceClass* deviceClass)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    ClassEntry& e = EntryLocked(interfaceClass);
    CardDeviceClass* previous = e.installed;
    e.installed = deviceClass;
    return previous;
}

}  // namespace CardDevices

namespace CardDrv {

bool IoControl(XJDrv& driver, const char* location, CardDevice& device, uint32 code, const void* in, uint32 inLength,
               void* out, uint32 outLength)
{
    uint32 returned = 0;
    if (!device.IoControl(code, in, inLength, out, outLength, &returned)) {
        driver.DrvLog(XJLOG_CRITICAL, location, "Leave, DeviceIoControl failed, GetLastError= %d",
                      int(Platform::GetLastError()));
        return false;
    }
    if (returned != outLength) {
        driver.DrvLog(XJLOG_CRITICAL, location, "Leave, DeviceIoControl returned %u bytes, but %u expected", returned,
                      outLength);
        return false;
    }
    return true;
}

std::unique_ptr<CardDevice> OpenByIndex(XJDrv& driver, const char* location, CardDeviceClass& cards, int32 devIndex,
                                        bool writeAccess, const char* notFound)
{
    const std::vector<XJStringA> paths = cards.EnumDevices();
    driver.DrvLog(XJLOG_TRACE, location, "EnumDevices found %zu devices", paths.size());
    if (size_t(devIndex) >= paths.size()) {
        XJStringA text;
        text.Format("%s %u, just %zu devices found", notFound, uint32(devIndex), paths.size());
        driver.m_ErrorMsg.SetError(ERR_CANNOT_OPEN, location, text);
        return nullptr;
    }
    std::unique_ptr<CardDevice> device = cards.Open(uint32(devIndex), writeAccess);
    if (!device) {
        driver.m_ErrorMsg.SetLastWinError(ERR_CANNOT_OPEN, location, "::CreateFile");
    }
    return device;
}

}  // namespace CardDrv
