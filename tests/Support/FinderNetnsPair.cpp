#include "Support/FinderNetnsPair.h"

#include "Nivora.h"

#include "Support/ApiReads.h"
#include "Support/NetnsCapture.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

FinderNetnsPair::FinderNetnsPair(const std::string& tag, std::vector<std::string> hostAddresses,
                                 std::string deviceAddress)
    : m_HostAddresses(std::move(hostAddresses)), m_DeviceAddress(std::move(deviceAddress))
{
    const std::string id = std::to_string(getpid() % 100000);
    m_Host = tag + "h" + id;
    m_Device = tag + "d" + id;
    m_HostLink = tag + "vh" + id;
    m_DeviceLink = tag + "vd" + id;
}

FinderNetnsPair::~FinderNetnsPair()
{
    if (m_Made) {
        RunShell("ip netns del " + m_Host);
        RunShell("ip netns del " + m_Device);
    }
    for (const std::string& file : m_Files) {
        std::remove(file.c_str());
    }
}

FinderNetnsPair::Made FinderNetnsPair::Make()
{
    int status = 0;
    AddTestNetns(m_Host, &status);
    if (status != 0) {
        return Made::NotHere;
    }
    m_Made = true;
    const std::string added = AddTestNetns(m_Device, &status);
    if (status != 0) {
        ADD_FAILURE() << added;
        return Made::Failed;
    }
    std::vector<std::string> setup = {
        "ip link add name " + m_HostLink + " netns " + m_Host + " type veth peer name " + m_DeviceLink + " netns " +
            m_Device,
        "ip -n " + m_Host + " link set lo up",
    };
    for (const std::string& address : m_HostAddresses) {
        setup.push_back("ip -n " + m_Host + " addr add " + address + "/24 dev " + m_HostLink);
    }
    setup.insert(setup.end(), {
                                  "ip -n " + m_Host + " link set " + m_HostLink + " up",
                                  "ip -n " + m_Device + " link set lo up",
                                  "ip -n " + m_Device + " addr add " + m_DeviceAddress + "/24 dev " + m_DeviceLink,
                                  "ip -n " + m_Device + " link set " + m_DeviceLink + " up",
                              });
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        if (status != 0) {
            ADD_FAILURE() << command << ": " << out;
            return Made::Failed;
        }
    }
    std::string state;
    if (!WaitForNetnsLinksUp({{m_Host, m_HostLink}, {m_Device, m_DeviceLink}}, &state)) {
        ADD_FAILURE() << "the veth links did not come up: " << state;
        return Made::Failed;
    }
    return Made::Ready;
}

std::string FinderNetnsPair::RunChild(const std::vector<std::pair<std::string, std::string>>& environment,
                                      const std::string& filter, int* status)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        ADD_FAILURE() << "own executable not found";
        *status = -1;
        return {};
    }
    std::string command;
    for (const auto& [name, value] : environment) {
        command += name + "=" + value + " ";
    }
    command += "ip netns exec " + m_Host + " " + self + " --gtest_filter='" + filter + "'";
    const std::string out = RunShell(command, status, true);
    std::fprintf(stderr, "%s", out.c_str());
    return out;
}

void FinderNetnsPair::ExpectChildPasses(const std::vector<std::pair<std::string, std::string>>& environment,
                                        const std::string& filter, const std::string& label)
{
    int status = 0;
    const std::string out = RunChild(environment, filter, &status);
    EXPECT_EQ(status, 0) << label;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos)
        << label << (label.empty() ? "" : ": ") << "the child test did not run";
}

void FinderNetnsPair::StartCapture(NetnsCapture& tshark, const std::string& name, bool* capturing)
{
    *capturing = NetnsCapture::Available();
    if (!*capturing) {
        std::fprintf(stderr, "tshark is not installed: the requests on the wire are not checked\n");
        return;
    }
    ASSERT_TRUE(tshark.Start(m_Host, m_HostLink, CaptureFile(name))) << "tshark did not start its capture";
}

std::string FinderNetnsPair::CaptureFile(const std::string& name)
{
    m_Files.push_back("/tmp/nivora-" + name + "-" + std::to_string(getpid() % 100000) + ".pcapng");
    return m_Files.back();
}

void SearchTheNetwork(int32_t handle, double* progress, int32_t* found)
{
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    *progress = 0.0;
    *found = 0;
    // The search takes what its scan times take; the limit only ends a hung one.
    for (const WaitDeadline deadline(60000); *progress < 100.0 && !deadline.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
        GetParameterDouble(handle, "IA_Progress", progress);
        GetParameterInt(handle, "IA_Found", found);
    }
}
