// Identification of the driver and of the system it runs on, for the log
// header and the version export.
#include "Src/Core/ZKSensor.h"

#include "Platform/PlatformSystemInfo.h"

#include <string>

namespace {
// Any object of the driver library tells which file it was loaded from.
const char kModuleMarker = 0;
}  // namespace

const char* GetDriverVersionText()
{
    // Built once; callers keep the pointer.
    static const std::string text =
        std::string(NIVORA_VERSION_TEXT) + (sizeof(void*) == 8 ? " (64 Bit" : " (32 Bit") + ")";
    return text.c_str();
}

XJStringA& GetDriverModulePath(XJStringA& path)
{
    std::string file;
    const void* base = nullptr;
    if (Platform::GetModuleOfAddress(&kModuleMarker, file, &base)) {
        path = file.c_str();
    } else {
        path.Empty();
    }
    return path;
}

const void* GetDriverModuleAddress()
{
    std::string file;
    const void* base = nullptr;
    Platform::GetModuleOfAddress(&kModuleMarker, file, &base);
    return base;
}

XJStringA& GetOSVersionText(XJStringA& text)
{
    Platform::OSRelease release;
    if (!Platform::GetOSRelease(release)) {
        text = "uname failed";
        return text;
    }
    text.Empty();
    if (!release.prettyName.empty()) {
        text.Format("%s (%s %s)", release.prettyName.c_str(), release.sysname.c_str(), release.release.c_str());
    } else {
        text.Format("%s %s", release.sysname.c_str(), release.release.c_str());
    }
    if (!release.version.empty()) {
        text.FormatAppend(", kernel version %s", release.version.c_str());
    }
    if (!release.machine.empty()) {
        text.FormatAppend(", architecture %s", release.machine.c_str());
    }
    return text;
}
