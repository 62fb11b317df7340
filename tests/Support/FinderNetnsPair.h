// Two network namespaces joined by a veth pair, for the finder tests over
// the library's exports: this binary is run again inside the host
// namespace with a filter on its child test, which searches there; the
// simulated device lives in the device namespace. The parent test makes
// them, the destructor removes them (and a capture file named here).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NetnsCapture;

class FinderNetnsPair {
public:
    enum class Made { Ready, NotHere, Failed };

    // tag: a few letters of the test's own, so that the names of binaries
    // running at the same time differ; hostAddresses and deviceAddress go
    // on the host's and on the device's veth end (with a /24 mask).
    FinderNetnsPair(const std::string& tag, std::vector<std::string> hostAddresses, std::string deviceAddress);
    ~FinderNetnsPair();
    FinderNetnsPair(const FinderNetnsPair&) = delete;
    FinderNetnsPair& operator=(const FinderNetnsPair&) = delete;

    // NotHere: namespaces cannot be made on this machine (the test skips).
    // Failed: a step after the first failed; it is reported as a failure.
    Made Make();

    // Runs this binary in the host namespace with the environment entries
    // and the gtest filter; prints what it printed and returns that.
    std::string RunChild(const std::vector<std::pair<std::string, std::string>>& environment, const std::string& filter,
                         int* status);

    // Runs the child and expects it to pass its one test; label names the
    // run in the failure.
    void ExpectChildPasses(const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& filter, const std::string& label = {});

    // A capture file for this run, removed with the namespaces.
    std::string CaptureFile(const std::string& name);
    // tshark on the host's end into the capture file name, when tshark is
    // there (capturing tells; its absence is said on stderr). Use with
    // ASSERT_NO_FATAL_FAILURE.
    void StartCapture(NetnsCapture& tshark, const std::string& name, bool* capturing);

    const std::string& HostNamespace() const { return m_Host; }
    const std::string& DeviceNamespace() const { return m_Device; }
    const std::string& HostInterface() const { return m_HostLink; }
    const std::string& DeviceInterface() const { return m_DeviceLink; }

private:
    std::string m_Host, m_Device, m_HostLink, m_DeviceLink;
    std::vector<std::string> m_HostAddresses;
    std::string m_DeviceAddress;
    std::vector<std::string> m_Files;
    bool m_Made = false;
};

// The parent test's start: makes the namespaces, or skips the test where
// they cannot be made.
#define ASSERT_FINDER_NETNS_MADE(pair)                                                                                 \
    do {                                                                                                               \
        const FinderNetnsPair::Made made_ = (pair).Make();                                                             \
        if (made_ == FinderNetnsPair::Made::NotHere) {                                                                 \
            GTEST_SKIP() << "network namespaces cannot be made here";                                                  \
        }                                                                                                              \
        ASSERT_EQ(made_, FinderNetnsPair::Made::Ready) << "the namespaces are not ready";                              \
    } while (false)

// The child's search on the network alone ("Start_FindSensor" with every
// other scan off) on the instance, followed until it ends or a hung one is
// given up after a minute; progress and found receive the last figures.
// Use with ASSERT_NO_FATAL_FAILURE.
void SearchTheNetwork(int32_t handle, double* progress, int32_t* found);
