// Running a shell command from a test (ip netns, ip link ...) and reading
// what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

// The command's output (with its error output when withErrors is set, else
// that is dropped); status, when given, receives its exit code or -1.
inline std::string RunShell(const std::string& command, int* status = nullptr, bool withErrors = false)
{
    std::string out;
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!pipe) {
        if (status) {
            *status = -1;
        }
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    const int rc = pclose(pipe);
    if (status) {
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}
