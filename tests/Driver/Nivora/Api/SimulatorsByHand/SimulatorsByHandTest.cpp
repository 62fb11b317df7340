// The simulators run by hand: the executable with its model script as it
// ships, libNivora.so opened as the program's command line opens it, and
// values arriving within the deadline. Only the public header is used.
#include "Nivora.h"

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kChildMark = "NIVORA_SIMS_BY_HAND_CHILD";

// One simulator process: its first output line, ended (TERM, then its stdin
// closed) with the object.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args)
    {
        int out[2];
        int in[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            std::vector<char*> argv;
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        m_Out = out[0];
        m_In = in[1];
    }
    ~SimProcess()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            close(m_In);
            int status = 0;
            // One that does not end fails its test instead of hanging it.
            if (!Reaped(kWaitLimitMs, status)) {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
            }
        }
        if (m_Out >= 0) {
            close(m_Out);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The output up to the first line that contains what, within the deadline.
    std::string LineWith(const std::string& what)
    {
        for (const WaitDeadline deadline; !deadline.Passed();) {
            const size_t at = m_Text.find(what);
            const size_t end = at == std::string::npos ? at : m_Text.find('\n', at);
            if (end != std::string::npos) {
                const size_t begin = m_Text.rfind('\n', at);
                return m_Text.substr(begin == std::string::npos ? 0 : begin + 1,
                                     end - (begin == std::string::npos ? 0 : begin + 1));
            }
            pollfd p{m_Out, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                const ssize_t n = read(m_Out, buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                m_Text.append(buf, size_t(n));
            }
        }
        return std::string();
    }
    const std::string& Text() const { return m_Text; }

    // Sends the signal once; true when the process then ended by itself
    // with exit code 0 within the deadline.
    bool EndsOn(int signal)
    {
        if (m_Pid <= 0 || kill(m_Pid, signal) != 0) {
            return false;
        }
        int status = 0;
        if (!Reaped(kWaitLimitMs, status)) {
            return false;
        }
        m_Pid = -1;
        close(m_In);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool Reaped(int timeoutMs, int& status)
    {
        return WaitUntil([&]() { return waitpid(m_Pid, &status, WNOHANG) == m_Pid; }, timeoutMs, 5);
    }

    pid_t m_Pid = -1;
    int m_Out = -1;
    int m_In = -1;
    std::string m_Text;
};

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// An instance opened with the given interface parameters once values
// arrive (avail: how many), else 0 with the error.
int32_t OpenWithValues(const char* typeName, const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::vector<std::pair<std::string, int32_t>>& intParameters, std::string& error,
                       int32_t& avail)
{
    avail = 0;
    const int32_t handle = CreateSensorInstByName(typeName);
    if (handle <= 0) {
        error = "no instance";
        return 0;
    }
    for (const auto& p : parameters) {
        SetParameterString(handle, p.first.c_str(), p.second.c_str());
    }
    for (const auto& p : intParameters) {
        SetParameterInt(handle, p.first.c_str(), p.second);
    }
    // The answer times of a loaded machine.
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 10000.0);
    if (OpenSensor(handle) != 0) {
        error = ErrorText(handle);
    } else {
        WaitUntil([&]() { return DataAvail(handle, &avail) == 0 && avail > 0; }, kWaitLimitMs, 10);
        if (avail <= 0) {
            error = "no values: " + ErrorText(handle);
        }
    }
    if (avail <= 0) {
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        return 0;
    }
    return handle;
}

// Values the driver delivers within the deadline, after an open with the
// given interface parameters.
int32_t ValuesArriving(const char* typeName, const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::vector<std::pair<std::string, int32_t>>& intParameters, std::string& error)
{
    int32_t avail = 0;
    const int32_t handle = OpenWithValues(typeName, parameters, intParameters, error, avail);
    if (handle > 0) {
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
    }
    return avail;
}

std::string PortOf(const std::string& line)
{
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

std::string PathOf(const std::string& line)
{
    const size_t on = line.find(" on ");
    return on == std::string::npos ? std::string() : line.substr(on + 4);
}

struct AsciiCase {
    const char* model;  // the simulator's model script
    const char* type;   // the driver's type name
    bool network;       // --tcp, else a pseudo-terminal
    int32_t baud;
    // The simulator's port as given, not searched: the KH0366 tries port 23
    // before the port it is run on by hand (10001, taken here by chance).
    bool portGiven = false;
};

}  // namespace

// Every model the README names, started as the README starts it.
TEST(SimulatorsByHand, AsciiModelsStreamWhatTheDriverSelects)
{
    const AsciiCase cases[] = {
        {"PRX4986", "PRX4986", false, 115200},
        {"PRK8836", "PRK8836", false, 115200},
        {"QNV8940", "QNV8940", true, 0},
        {"QNV8940", "QNV8940", false, 921600},
        {"QNV8944", "QNV8944", true, 0},
        {"QNV8900", "QNV8900", true, 0},
        {"QNV8903", "QNV8903", true, 0},
        {"QNV8984", "QNV8984", true, 0},
        {"QNV8988", "QNV8988", true, 0},
        // A 2A's serial port is its USB link; the KH0366 has only TCP/IP.
        {"R-Pak", "R-Pak", false, 115200},
        {"KH0366", "KH0366", true, 0, true},
        {"BKT", "BKT", false, 115200},
    };
    for (const AsciiCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.network ? " over TCP" : " on a pty"));
        std::vector<std::string> args{NIVORA_ASCII_SIM, "--model", c.model};
        if (c.network) {
            args.insert(args.end(), {"--tcp", "0"});
        }
        SimProcess sim(args);
        const std::string line = sim.LineWith(" on ");
        ASSERT_FALSE(line.empty()) << sim.Text();
        std::string error;
        int32_t values = 0;
        if (c.network) {
            std::vector<std::pair<std::string, int32_t>> ints{{"IP_RemotePort", std::atoi(PortOf(line).c_str())}};
            if (c.portGiven) {
                ints.emplace_back("IP_PortDetection", 0);
            }
            values = ValuesArriving(c.type, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}}, ints, error);
        } else {
            values = ValuesArriving(c.type, {{"IP_Interface", "RS232"}, {"IP_Port", PathOf(line)}},
                                    {{"IP_Baudrate", c.baud}}, error);
        }
        EXPECT_GT(values, 0) << error;
    }
}

// Run by hand, a simulator ends on its first Ctrl+C or SIGTERM: at once after
// its banner, and while it streams to a driver that goes on reading.
TEST(SimulatorsByHand, OneStopSignalEndsTheAsciiSimulator)
{
    struct Case {
        const char* model;
        const char* type;
        bool network;
        int signal;
        bool driver;
    };
    const Case cases[] = {
        {"OTR3966", "OTR3966", false, SIGTERM, false}, {"OTR3966", "OTR3966", false, SIGTERM, true},
        {"OTR3966", "OTR3966", false, SIGINT, true},   {"KH1606", "KH160", true, SIGTERM, false},
        {"KH1606", "KH160", true, SIGTERM, true},      {"KH1606", "KH160", true, SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.signal == SIGINT ? " SIGINT" : " SIGTERM") +
                     (c.driver ? " while a driver reads" : " after the banner"));
        std::vector<std::string> args{NIVORA_ASCII_SIM, "--model", c.model};
        if (c.network) {
            args.insert(args.end(), {"--tcp", "0"});
        }
        SimProcess sim(args);
        const std::string line = sim.LineWith(" on ");
        ASSERT_FALSE(line.empty()) << sim.Text();
        int32_t handle = 0;
        if (c.driver) {
            std::string error;
            int32_t avail = 0;
            if (c.network) {
                handle = OpenWithValues(c.type, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}},
                                        {{"IP_RemotePort", std::atoi(PortOf(line).c_str())}}, error, avail);
            } else {
                handle = OpenWithValues(c.type, {{"IP_Interface", "RS232"}, {"IP_Port", PathOf(line)}},
                                        {{"IP_Baudrate", 115200}}, error, avail);
            }
            ASSERT_GT(handle, 0) << error;
        }
        EXPECT_TRUE(sim.EndsOn(c.signal)) << sim.Text();
        if (handle > 0) {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
    }
}

TEST(SimulatorsByHand, LPA866SamplesArrive)
{
    if (!std::getenv(kChildMark)) {
        // Port 80 in a namespace of our own, with its loopback up.
        const std::string ns = "nvhand" + std::to_string(getpid() % 100000);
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
        const std::string out = RunShell(std::string(kChildMark) + "=1 ip netns exec " + ns + " " + self +
                                             " --gtest_filter=SimulatorsByHand.LPA866SamplesArrive",
                                         &status, true);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    SimProcess sim({NIVORA_LPA_SIM, "-a", "127.0.0.1", "-p", "80", NIVORA_LPA_MODELS "/lpa866.txt"});
    ASSERT_FALSE(sim.LineWith("LPA simulator on").empty()) << sim.Text();
    std::string error;
    EXPECT_GT(ValuesArriving("LPA866", {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "127.0.0.1"}}, {}, error), 0)
        << error;
}
