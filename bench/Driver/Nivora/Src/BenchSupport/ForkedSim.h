// A simulator in a child process for the stream benchmarks: the driver's
// side and the plain drain each read their own, and neither shares a heap
// or a CPU clock with the sender.
#pragma once

#include "BenchSupport/BenchCores.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchStream {

using Clock = std::chrono::steady_clock;

// A simulator in a child process: its ports, and a pipe whose byte starts
// the stream; the child ends when the parent closes the pipe.
class ForkedSim {
public:
    pid_t pid = -1;
    uint16_t port = 0;
    uint16_t dataPort = 0;
    // Set before Start: the cores the child runs on (empty: the parent's
    // thread's), and whether the simulator must have a data port.
    std::vector<int> cores;
    bool dataPortNeeded = true;

    // Forks; body runs in the child (its value the exit code) and reports
    // the ports through ReportPorts.
    bool Start(const std::function<int(ForkedSim&)>& body)
    {
        int ports[2];
        int start[2];
        if (pipe(ports) != 0 || pipe(start) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            if (!cores.empty()) {
                BenchCores::PinThread(cores);
            }
            close(ports[0]);
            close(start[1]);
            // The start pipes of the simulators forked before: only the
            // parent may hold them, or closing one would not end its child.
            for (int fd : StartEnds()) {
                close(fd);
            }
            m_PortsFd = ports[1];
            m_GoFd = start[0];
            _exit(body(*this));
        }
        close(ports[1]);
        close(start[0]);
        m_StartFd = start[1];
        StartEnds().push_back(m_StartFd);
        uint16_t p[2] = {0, 0};
        const bool ok = pid > 0 && read(ports[0], p, sizeof p) == ssize_t(sizeof p);
        close(ports[0]);
        port = p[0];
        dataPort = p[1];
        return ok && port != 0 && (dataPort != 0 || !dataPortNeeded);
    }

    // In the child: the command and data port to the parent.
    bool ReportPorts(uint16_t command, uint16_t data)
    {
        const uint16_t p[2] = {command, data};
        return write(m_PortsFd, p, sizeof p) == ssize_t(sizeof p);
    }
    // In the child: true once the parent says go, false when it closed the pipe first.
    bool WaitGo()
    {
        char c = 0;
        return read(m_GoFd, &c, 1) == 1;
    }
    // In the child: until the parent closes the pipe.
    void WaitEnd()
    {
        char c = 0;
        while (read(m_GoFd, &c, 1) > 0) {
        }
    }

    void Go()
    {
        const char c = 1;
        if (write(m_StartFd, &c, 1) != 1) {
            std::perror("start");
        }
    }
    // Closes the pipe and waits polls times 10 ms for the child before it is killed.
    void Stop(int polls = 200)
    {
        if (m_StartFd >= 0) {
            std::vector<int>& ends = StartEnds();
            ends.erase(std::remove(ends.begin(), ends.end(), m_StartFd), ends.end());
            close(m_StartFd);
            m_StartFd = -1;
        }
        if (pid > 0) {
            int status = 0;
            for (int i = 0; i < polls && waitpid(pid, &status, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            pid = -1;
        }
    }

private:
    static std::vector<int>& StartEnds()
    {
        static std::vector<int> ends;
        return ends;
    }

    int m_StartFd = -1;
    int m_PortsFd = -1;
    int m_GoFd = -1;
};

}  // namespace BenchStream
