// The LPA end-to-end tests run their child tests again inside a network
// namespace of their own, where the simulator can take 127.0.0.1:80.
#pragma once

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lpanetns {

// This binary again, with childMark set and the filter, in a namespace
// named prefix and the process id, removed afterwards; its tests must pass.
// In the child (childMark set) it skips.
inline void RunChildren(const char* childMark, const char* prefix, const std::string& filter)
{
    if (std::getenv(childMark)) {
        GTEST_SKIP() << "the child";
    }
    const std::string ns = prefix + std::to_string(getpid() % 100000);
    int status = 0;
    AddTestNetns(ns, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces are not permitted here";
    }
    struct Cleanup {
        std::string ns;
        ~Cleanup() { RunShell("ip netns del " + ns); }
    } cleanup{ns};
    RunShell("ip -n " + ns + " link set lo up", &status);
    ASSERT_EQ(status, 0);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunShell(
        std::string(childMark) + "=1 ip netns exec " + ns + " " + self + " --gtest_filter=" + filter, &status, true);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << out;
    EXPECT_EQ(out.find("[  FAILED  ]"), std::string::npos) << out;
}

}  // namespace lpanetns
