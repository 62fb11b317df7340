#include "Platform/PlatformSystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Platform {

bool GetModuleOfAddress(const void* address, std::string& path, const void** loadAddress)
{
    path.clear();
    if (loadAddress) {
        *loadAddress = nullptr;
    }
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) {
        return false;
    }
    std::string name = info.dli_fname;
    // The main program reports the name it was started by.
    if (name.empty() || name.find('/') == std::string::npos) {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n > 0) {
            exe[n] = '\0';
            name = exe;
        }
    }
    char resolved[PATH_MAX];
    if (realpath(name.c_str(), resolved)) {
        name = resolved;
    }
    path = name;
    if (loadAddress) {
        *loadAddress = info.dli_fbase;
    }
    return !path.empty();
}

namespace {

std::string Unquote(std::string value)
{
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) {
        value.pop_back();
    }
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string ReadPrettyName(const char* file)
{
    FILE* f = std::fopen(file, "re");
    if (!f) {
        return std::string();
    }
    std::string result;
    char line[512];
    while (std::fgets(line, sizeof(line), f)) {
        if (std::strncmp(line, "PRETTY_NAME=", 12) == 0) {
            result = Unquote(line + 12);
            break;
        }
    }
    std::fclose(f);
    return result;
}

}  // namespace

bool GetOSRelease(OSRelease& out)
{
    out = OSRelease();
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    out.sysname = names.sysname;
    out.release = names.release;
    out.version = names.version;
    out.machine = names.machine;
    out.prettyName = ReadPrettyName("/etc/os-release");
    if (out.prettyName.empty()) {
        out.prettyName = ReadPrettyName("/usr/lib/os-release");
    }
    return true;
}

bool RunsOnHypervisor()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    return (ecx & (1u << 31)) != 0;
#else
    return false;
#endif
}

}  // namespace Platform
