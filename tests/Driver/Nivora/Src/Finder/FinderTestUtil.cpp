#include "FinderTestUtil.h"

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

namespace findertest {

int32 IntParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

std::string TextParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

std::string StartLoopbackSim(NivoraSim::GVCPDeviceSim& sim)
{
    // Port 3956 is fixed; the address differs per process so that parallel
    // test runs do not meet.
    const int block = 20 + int(getpid() % 200);
    for (int host = 1; host < 255; ++host) {
        const std::string address = "127.77." + std::to_string(block) + "." + std::to_string(host);
        if (sim.Start(address, 3956)) {
            return address;
        }
    }
    return std::string();
}

ParamExchange IPChangeParams(const std::string& oldAddress, const std::string& newAddress)
{
    ParamExchange params;
    params.SetParameter("IP_OldIPAddress", XJStringA(oldAddress.c_str()), true);
    params.SetParameter("IP_NewIPAddress", XJStringA(newAddress.c_str()), true);
    params.SetParameter("IP_SubnetMask", XJStringA("255.255.255.0"), true);
    params.SetParameter("IP_Gateway", XJStringA("10.213.9.254"), true);
    params.SetParameter("IP_MACAddress", XJStringA("00-0c-12-34-56-78"), true);
    params.SetParameter("IP_StaticIP", int32_t(1), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(0), true);
    return params;
}

std::string Shell(const std::string& command, int* status)
{
    return RunShell(command, status, true);
}

NetnsPair::NetnsPair()
{
    static std::atomic<int> counter{0};
    const std::string id = std::to_string((getpid() % 100000) * 10 + counter.fetch_add(1) % 10);
    m_NsA = "nvfa" + id;
    m_NsB = "nvfb" + id;
    m_DevA = "nfa" + id;
    m_DevB = "nfb" + id;
    m_DevA2 = "nga" + id;
    m_DevB2 = "ngb" + id;
}

NetnsPair::~NetnsPair()
{
    if (m_Created) {
        Shell("ip netns del " + m_NsA);
        Shell("ip netns del " + m_NsB);
    }
}

bool NetnsPair::Create(std::string& error, bool secondPair)
{
    int status = 0;
    AddTestNetns(m_NsA, &status);
    if (status != 0) {
        error.clear();
        return false;
    }
    m_Created = true;
    const std::string added = AddTestNetns(m_NsB, &status);
    if (status != 0) {
        error = "ip netns add " + m_NsB + ": " + added;
        return false;
    }
    const std::string setup[] = {
        "ip link add name DEVA netns NSA type veth peer name DEVB netns NSB",
        "ip -n NSA link set lo up",
        "ip -n NSA addr add 10.213.9.1/24 dev DEVA",
        "ip -n NSA link set DEVA up",
        "ip -n NSB link set lo up",
        "ip -n NSB addr add 10.213.9.2/24 dev DEVB",
        "ip -n NSB addr add 10.213.9.3/24 dev DEVB",
        "ip -n NSB addr add 10.213.9.4/24 dev DEVB",
        "ip -n NSB link set DEVB up",
    };
    std::vector<std::string> commands(std::begin(setup), std::end(setup));
    if (secondPair) {
        commands.insert(commands.end(), {
                                            "ip link add name DEVA2 netns NSA type veth peer name DEVB2 netns NSB",
                                            "ip -n NSA addr add 10.213.10.1/24 dev DEVA2",
                                            "ip -n NSA link set DEVA2 up",
                                            "ip -n NSB addr add 10.213.10.2/24 dev DEVB2",
                                            "ip -n NSB link set DEVB2 up",
                                        });
    }
    for (std::string command : commands) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"NSA", m_NsA},
                                       {"NSB", m_NsB},
                                       {"DEVA2", m_DevA2},
                                       {"DEVB2", m_DevB2},
                                       {"DEVA", m_DevA},
                                       {"DEVB", m_DevB}}) {
            for (size_t p; (p = command.find(from)) != std::string::npos;) {
                command.replace(p, from.size(), to);
            }
        }
        const std::string out = Shell(command, &status);
        if (status != 0) {
            error = command + ": " + out;
            return false;
        }
    }
    std::vector<NetnsLink> links{{m_NsA, m_DevA}, {m_NsB, m_DevB}};
    if (secondPair) {
        links.insert(links.end(), {{m_NsA, m_DevA2}, {m_NsB, m_DevB2}});
    }
    std::string state;
    if (!WaitForNetnsLinksUp(links, &state)) {
        // A fault, not a reason to skip.
        ADD_FAILURE() << "the veth links did not come up: " << state;
        error = "the veth links did not come up";
        return false;
    }
    return true;
}

bool NetnsPair::RunChild(const std::string& filter)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        ADD_FAILURE() << "own executable not found";
        return false;
    }
    int status = 0;
    const std::string out = Shell("NIVORA_FINDER_DEVICE_NS=" + m_NsB + " NIVORA_FINDER_DEVICE_IF=" + m_DevB +
                                      " NIVORA_FINDER_DEVICE_IF2=" + m_DevB2 + " ip netns exec " + m_NsA + " " + self +
                                      " --gtest_filter='" + filter + "'",
                                  &status);
    std::fprintf(stderr, "%s", out.c_str());
    // A child that ran nothing, or skipped, proves nothing.
    const bool ranSome =
        out.find("[  PASSED  ] ") != std::string::npos && out.find("[  PASSED  ] 0 tests") == std::string::npos;
    const bool skipped = out.find("[  SKIPPED ]") != std::string::npos;
    return status == 0 && ranSome && !skipped;
}

const char* ChildDeviceNamespace()
{
    return std::getenv("NIVORA_FINDER_DEVICE_NS");
}

const char* ChildDeviceInterface()
{
    return std::getenv("NIVORA_FINDER_DEVICE_IF");
}

const char* ChildSecondDeviceInterface()
{
    return std::getenv("NIVORA_FINDER_DEVICE_IF2");
}

}  // namespace findertest
