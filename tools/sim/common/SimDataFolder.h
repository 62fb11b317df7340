// The folder of a simulator's data (model scripts, block maps, pages).
#pragma once

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace NivoraSim {

// An installed program finds "<bin>/../share/nivora/sim/<relative>"; one run
// from the build tree finds nothing there and takes the source folder.
inline std::string SimDataFolder(const char* sourceFolder, const char* relative)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = n > 0 ? std::string(exe, size_t(n)) : std::string();
    const size_t slash = program.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string installed = program.substr(0, slash) + "/../share/nivora/sim/" + relative;
        struct stat info;
        if (stat(installed.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return installed;
        }
    }
    return sourceFolder;
}

}  // namespace NivoraSim
