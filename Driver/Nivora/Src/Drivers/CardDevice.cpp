#include "Src/Drivers/CardDevice.h"

#include "Base/DriverUtil.h"
#include "Platform/PlatformCardDevice.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformLock.h"

#include <mutex>

namespace {

class CharCardDevice : public CardDevice {
public:
    explicit CharCardDevice(int handle) : m_Handle(handle) {}
    ~CharCardDevice() override { Platform::CardClose(m_Handle); }
    CharCardDevice(const CharCardDevice&) = delete;
    CharCardDevice& operator=(const CharCardDevice&) = delete;

    bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                   uint32* returned) override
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
    CardDeviceClass* installed;            // not owned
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
