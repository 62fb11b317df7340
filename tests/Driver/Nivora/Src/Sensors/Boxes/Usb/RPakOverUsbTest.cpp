// The R-Pak over USB (WinUSB) through the driver's exports: the simulated
// box's lines on a fake bulk device (OUT 0x01, IN 0x82 on the interface
// associated with its first), answers handed to
// the host in small pieces. Opening with the scan wait, the hosted sensor's
// commands through the box, and the reconnection that closes the box with
// its hosted objects and opens it again on the same device instance.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "FakeUsbDevice.h"

#include "Base/DriverUtil.h"
#include "Base/XJTextUtil.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rpak_usb {

using NivoraSim::AsciiSensorSim;

constexpr uint16 kVendor = 0x0e1d;
constexpr uint16 kProduct = 0x0386;
constexpr uint8 kIn = 0x82;
constexpr uint8 kOut = 0x01;
const char* const kBoxGuid = "3cc908d9-8d44-406e-94c8-200cbbae5cf5";

std::string ErrorText(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string Text(int32_t handle, const char* name)
{
    char text[4096] = {};
    uint32_t length = sizeof text;
    GetParameterString(handle, name, text, &length);
    return text;
}

class RPakOverUsb : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("R-Pak", &error)) << error;
        ASSERT_TRUE(StringToGuid(kBoxGuid, m_Guid));
        RegisterUsbInterfaceClass(m_Guid, kVendor, kProduct, 0);
        // The box's pipes are on the interface associated with its first.
        m_Device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
            {0, {{0, {}}}},
            {1, {{0, {{kIn, Platform::kUsbPipeBulk, 512, 0}, {kOut, Platform::kUsbPipeBulk, 512, 0}}}}}});
        ASSERT_TRUE(m_Tree.Ok());
        m_Backend.AddDevice(m_Tree.AddInterface("1-4", kVendor, kProduct, 0, 1, 7), m_Device);
        m_Device->SetWriteObserver([this](uint8 endpoint, const std::string& bytes) {
            if (endpoint == kOut) {
                HostWrote(bytes);
            }
        });
        m_Handle = CreateSensorInstance(38);
        ASSERT_GT(m_Handle, 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Device->SetWriteObserver(nullptr);
        UnregisterDeviceInterfaceClass(m_Guid);
    }

    int32_t Open()
    {
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 600.0);
        return OpenSensorWinUSB(m_Handle, 0);
    }

    // Whole lines to the simulated box, its answers back in 5-byte pieces.
    void HostWrote(const std::string& bytes)
    {
        std::vector<std::string> answers;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Pending += bytes;
            size_t end;
            while ((end = m_Pending.find("\r\n")) != std::string::npos) {
                const std::string line = m_Pending.substr(0, end + 2);
                m_Pending.erase(0, end + 2);
                m_Lines.push_back(line);
                std::string answer;
                if (m_Sim.AnswerLine(line, answer)) {
                    answers.push_back(answer);
                }
            }
        }
        for (const std::string& answer : answers) {
            for (size_t at = 0; at < answer.size(); at += 5) {
                m_Device->SendIn(kIn, answer.substr(at, 5));
            }
        }
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines;
    }
    size_t Count(const std::string& line)
    {
        const std::vector<std::string> all = Lines();
        return size_t(std::count(all.begin(), all.end(), line));
    }

    int32_t Child()
    {
        SetParameterInt(m_Handle, "SP_Sensor", 1);
        int32_t child = 0;
        return ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child) == 0 ? child : 0;
    }

    AsciiSensorSim m_Sim;
    GUID m_Guid{};
    FakeUsbTree m_Tree;
    FakeUsbBackend m_Backend;
    std::shared_ptr<FakeUsbDevice> m_Device;
    std::mutex m_Lock;
    std::string m_Pending;
    std::vector<std::string> m_Lines;
    int32_t m_Handle = 0;
};

TEST_F(RPakOverUsb, OpensAfterTheScanAndRelaysTheHostedSensorsCommands)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Count("SCANSTATUS\r\n"), 3u);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0) << ErrorText(m_Handle);
    const size_t tunnels = Count("TUNNEL1 \"GETINFO\"\r\n");
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);
    EXPECT_EQ(Text(child, "SA_Sensor"), "PRX8166");
    EXPECT_EQ(Count("TUNNEL1 \"GETINFO\"\r\n"), tunnels + 1);
}

TEST_F(RPakOverUsb, AReconnectionClosesTheBoxWithItsSensorsAndOpensTheSameDevice)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0);

    // As the firmware updater sends it.
    SetParameterInt(m_Handle, "CP_CheckAsyncError", 0);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Begin_USBReconnect"), 0) << ErrorText(m_Handle);
    int32_t instance = -1;
    ASSERT_EQ(GetParameterInt(m_Handle, "CA_InstanceNumber", &instance), 0);
    EXPECT_EQ(instance, 0);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24) << "the hosted sensor's handle went with the close";

    // The box restarts; the driver opens it again on that instance.
    m_Device->Unplug();
    m_Device->Replug();
    const size_t scans = Count("SCANSTATUS\r\n");
    // Outside a firmware update it opens nothing.
    SetParameterInt(m_Handle, "CP_InstanceNumber", instance);
    EXPECT_NE(ExecSCmd(m_Handle, "Finish_USBReconnect"), 0);
    EXPECT_EQ(Count("SCANSTATUS\r\n"), scans);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    SetParameterInt(m_Handle, "CP_InstanceNumber", instance);
    ASSERT_EQ(ExecSCmd(m_Handle, "Finish_USBReconnect"), 0) << ErrorText(m_Handle);
    EXPECT_GT(Count("SCANSTATUS\r\n"), scans);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor"), "R-Pak/2A");
}

TEST_F(RPakOverUsb, ReconnectionIsForUsbOnly)
{
    // Not open: the interface is not USB.
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    EXPECT_NE(ExecSCmd(m_Handle, "Begin_USBReconnect"), 0);
}

}  // namespace rpak_usb
