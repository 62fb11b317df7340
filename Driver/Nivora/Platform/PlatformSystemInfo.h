// Facts about the running system and the loaded driver: the file and load
// address of a loaded module, the operating-system release, a hypervisor.
#pragma once

#include <string>

namespace Platform {

// The file of the module (shared object or program) that holds address,
// made absolute, and its load address; false when it cannot be found.
bool GetModuleOfAddress(const void* address, std::string& path, const void** loadAddress);

// uname's system, release, version and machine, and the distribution's
// PRETTY_NAME from /etc/os-release (empty when there is none).
struct OSRelease {
    std::string sysname;
    std::string release;
    std::string version;
    std::string machine;
    std::string prettyName;
};
bool GetOSRelease(OSRelease& out);

// The hypervisor bit of the processor's feature flags (CPUID leaf 1, ECX
// bit 31); false on processors without CPUID.
bool RunsOnHypervisor();

}  // namespace Platform
