// Waiting until the veth ends a test put in its network namespaces carry
// traffic. Header-only, so that the tests of the library's exports can use
// it too.
#pragma once

#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

// Makes the network namespace name; status receives the tool's exit code.
// Test namespaces are named after the process id, which no other running
// process has: one of that name is a leftover of a killed run whose id came
// round again, removed here rather than failing or skipping the test.
inline std::string AddTestNetns(const std::string& name, int* status)
{
    RunShell("ip netns del " + name);
    return RunShell("ip netns add " + name, status, true);
}

// One veth end: its namespace and its name.
struct NetnsLink {
    std::string ns;
    std::string device;
};

// "ip link set up" returns before the link is usable: the kernel attaches
// its queue, marks it operationally up and adds its IPv6 link-local address
// later, from one work queue for the whole machine that other namespaces
// being made and removed at the same time can hold back for a second or
// more. Until then frames sent on it are dropped and the finders skip it
// as disconnected. Waits until every end is up (with its link-local address
// where the kernel has IPv6); state receives the last listing on a timeout.
inline bool WaitForNetnsLinksUp(const std::vector<NetnsLink>& links, std::string* state = nullptr)
{
    const bool ipv6 = access("/proc/net/if_inet6", F_OK) == 0;
    std::string last;
    const bool up = WaitUntil(
        [&] {
            for (const NetnsLink& link : links) {
                const std::string prefix = "ip -n " + link.ns + " -o ";
                last = RunShell(prefix + "link show dev " + link.device + "; " + prefix + "-6 addr show dev " +
                                    link.device + " scope link",
                                nullptr, true);
                if (last.find("state UP") == std::string::npos ||
                    (ipv6 && last.find("inet6 fe80:") == std::string::npos)) {
                    return false;
                }
            }
            return true;
        },
        kWaitLimitMs, 20);
    if (!up && state) {
        *state = last;
    }
    return up;
}
