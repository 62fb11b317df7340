// tshark on one interface inside a network namespace, for the Finder tests
// that look at the requests on the wire. Each step waits for what shows that
// it has happened, up to a deadline far beyond what a loaded machine needs,
// instead of sleeping for a time: the capture has started once the file
// holds its header (the capture process opens the interface before the
// file), a request is in once the file, written as it goes, shows it, and
// tshark has ended once its process has (its process is only a zombie then:
// nothing here reaps it, so "kill -0" would still find it).
#pragma once

#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class NetnsCapture {
public:
    NetnsCapture(const NetnsCapture&) = delete;
    NetnsCapture& operator=(const NetnsCapture&) = delete;
    NetnsCapture() = default;
    ~NetnsCapture()
    {
        if (!m_Pid.empty()) {
            Stop();
        }
        if (!m_Pid.empty()) {
            RunShell("kill -KILL " + m_Pid);
        }
    }

    static bool Available() { return access("/usr/bin/tshark", X_OK) == 0; }

    // Starts tshark in namespace ns on iface, writing file; true once the
    // capture runs. Its own limit (ten minutes) only ends a capture left
    // over by a test that died.
    bool Start(const std::string& ns, const std::string& iface, const std::string& file)
    {
        m_File = file;
        int status = 0;
        std::string pid = RunShell("ip netns exec " + ns + " sh -c 'tshark -q -i " + iface + " -a duration:600 -w " +
                                       file + " >/dev/null 2>&1 & echo $!'",
                                   &status);
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
            pid.pop_back();
        }
        if (status != 0 || pid.empty()) {
            return false;
        }
        m_Pid = pid;
        return WaitUntil(
            [&] { return RunShell("test -s " + m_File + " && echo ready").find("ready") != std::string::npos; },
            kWaitLimitMs, 50);
    }

    // The number of packets so far that match the display filter.
    size_t Count(const std::string& filter) const
    {
        std::istringstream in(RunShell("tshark -r " + m_File + " -Y '" + filter + "' -T fields -e frame.number"));
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) {
            n += line.empty() ? 0 : 1;
        }
        return n;
    }

    // Waits until every filter matches a packet in the file; false when
    // one still matches none at the limit.
    bool WaitForPackets(const std::vector<std::string>& filters) const
    {
        return WaitUntil(
            [&] {
                for (const std::string& filter : filters) {
                    if (Count(filter) == 0) {
                        return false;
                    }
                }
                return true;
            },
            kWaitLimitMs, 100);
    }

    // Stops the capture (SIGINT) and waits until tshark has ended, its
    // file complete; true when it has.
    bool Stop()
    {
        if (m_Pid.empty()) {
            return true;
        }
        RunShell("kill -INT " + m_Pid);
        if (!WaitUntil([&] { return !Running(); }, kWaitLimitMs, 50)) {
            return false;
        }
        m_Pid.clear();
        return true;
    }

    // Every packet in the file, for a failure's message.
    std::string Listing() const { return RunShell("tshark -r " + m_File); }

private:
    bool Running() const
    {
        std::ifstream stat("/proc/" + m_Pid + "/stat");
        std::string text;
        if (!std::getline(stat, text)) {
            return false;
        }
        const size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
               text[close + 2] != 'X';
    }

    std::string m_File;
    std::string m_Pid;
};
