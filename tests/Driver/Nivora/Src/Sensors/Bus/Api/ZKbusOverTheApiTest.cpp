// libNivora.so from outside, against a simulated bus sensor on a
// pseudo-terminal: open with automatic set-up, bus telegrams as commands,
// the driver settings, the login. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "Support/TempFolder.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// On a loaded machine the simulator's thread may not run within the sensor's
// answer time: the open waits longer for each answer (an answering simulator
// is not slowed by it).
int32_t BusOpenOnSimulator(int32_t handle, const char* port)
{
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    return OpenSensorRS232(handle, port);
}

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

constexpr int32_t kSensorOnZKbus = 43;

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string HexOf(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char item[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i ? " %02X" : "%02X", bytes[i]);
        text += item;
    }
    return text;
}

std::vector<uint8_t> Binary(int32_t handle, const char* name)
{
    std::vector<char> buffer(1024);
    uint32_t length = uint32_t(buffer.size());
    if (GetParameterBinary(handle, name, buffer.data(), &length) != 0) {
        return {};
    }
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + length);
}

// A sensor with a manage block listing `blocks`, one sensor block of two
// pages and, when listed, the password block.
void LoadSensor(Sim& sim, const std::vector<uint8_t>& blocks)
{
    img::Manage manage;
    manage.blocks = blocks;
    img::Sensor first;
    first.pageMax = 2;
    first.name = "Front";
    img::Sensor second = first;
    second.page = 2;
    second.name = "Back";
    sim.SetBlock(0x10, 1, img::ManageImage(manage));
    sim.SetBlock(0x20, 1, img::SensorImage(first));
    sim.SetBlock(0x20, 2, img::SensorImage(second));
    sim.SetBlock(0x16, 1, img::PasswordImage());
}

class BusOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::make_unique<nivoratest::TempFolder>("nivora-zkbus");
        ASSERT_TRUE(m_Folder->Ok());
        m_Dir = m_Folder->Path();
        m_Handle = CreateSensorInstance(kSensorOnZKbus);
        ASSERT_GT(m_Handle, 0);
    }

    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Kill();
        m_Folder.reset();
    }

    int32_t Open(const std::vector<uint8_t>& blocks)
    {
        LoadSensor(m_Sim, blocks);
        // Answered at once: these tests time the driver, not the sensor.
        m_Sim.SetPaced(false);
        if (!m_Sim.Start()) {
            return -1;
        }
        return BusOpenOnSimulator(m_Handle, m_Sim.PortPath().c_str());
    }

    std::string LogText()
    {
        std::ifstream in(m_Dir + "/bus.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Sim m_Sim;
    int32_t m_Handle = 0;
    std::unique_ptr<nivoratest::TempFolder> m_Folder;
    std::string m_Dir;
};

TEST_F(BusOverTheApi, BusTelegramsGoOutAsCommandsAndLeaveTheirAnswers)
{
    ASSERT_EQ(0, Open({0x10, 0x20})) << ErrorText(m_Handle);
    // Opening detected the sensor and read every listed block.
    const std::vector<Sim::Request> atOpen = m_Sim.Requests();
    ASSERT_GE(atOpen.size(), 5u);
    EXPECT_EQ(Sim::Service::FdlStatus, atOpen[0].service);
    EXPECT_EQ(Sim::Service::ReadPage, atOpen.back().service);

    m_Sim.SetAddress(5);
    m_Sim.ClearRequests();
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "FDL_Status", "SP_SensorAddress", 5)) << ErrorText(m_Handle);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ("10 05 01 09 0F 16", HexOf(m_Sim.Requests()[0].raw));
    EXPECT_EQ(5, ApiInt(m_Handle, "SA_SensorAddress"));
    m_Sim.SetAddress(126);

    m_Sim.ClearRequests();
    SetParameterInt(m_Handle, "SP_BlockNumber", 0x20);
    SetParameterInt(m_Handle, "SP_BlockIndex", 0);
    SetParameterInt(m_Handle, "SP_BlockLength", 104);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "DPV1_Read")) << ErrorText(m_Handle);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ("68 09 09 68 7E 01 4C 30 33 5E 20 00 68 14 16", HexOf(m_Sim.Requests()[0].raw));
    const std::vector<uint8_t> page1 = Binary(m_Handle, "SA_BlockData");
    EXPECT_EQ(104u, page1.size());
    EXPECT_EQ(m_Sim.Block(0x20, 1), page1);

    m_Sim.ClearRequests();
    SetParameterInt(m_Handle, "SP_BlockNumber", 0x20);
    SetParameterInt(m_Handle, "SP_BlockIndex", 0);
    SetParameterInt(m_Handle, "SP_BlockLength", 104);
    SetParameterInt(m_Handle, "SP_BlockPage", 2);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "DPV1_ReadPage")) << ErrorText(m_Handle);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ("68 0A 0A 68 7E 01 4C 30 33 6E 20 00 68 02 26 16", HexOf(m_Sim.Requests()[0].raw));
    EXPECT_EQ(m_Sim.Block(0x20, 2), Binary(m_Handle, "SA_BlockData"));

    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_DrvSetting")) << ErrorText(m_Handle);
    EXPECT_EQ(1, ApiInt(m_Handle, "IA_SourceAddress"));
    EXPECT_EQ(126, ApiInt(m_Handle, "IA_SensorAddress"));
    EXPECT_EQ(0, ApiInt(m_Handle, "CA_BootloaderActive"));

    // The chain's first station takes the start address; the answer names the last one.
    m_Sim.ClearRequests();
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Init_DaisyChain", "SP_StartAddress", 1)) << ErrorText(m_Handle);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ("68 09 09 68 7F 01 43 37 3E 00 00 00 00 38 16", HexOf(m_Sim.Requests()[0].raw));
    EXPECT_EQ((std::vector<uint8_t>{1}), Binary(m_Handle, "SA_LastAddress"));
    EXPECT_EQ(1, m_Sim.Address());
    EXPECT_EQ(0, CloseSensor(m_Handle));
}

TEST_F(BusOverTheApi, LoginWritesThePasswordBlockAndNoLogHoldsThePassword)
{
    ASSERT_EQ(0, EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, (m_Dir + "/bus.log").c_str(), 0, 1, 0));
    ASSERT_EQ(0, Open({0x10, 0x16, 0x20})) << ErrorText(m_Handle);
    m_Sim.ClearRequests();
    ASSERT_EQ(0, SetStringExecSCmd(m_Handle, "Login", "SP_Password", "secret12")) << ErrorText(m_Handle);
    SetParameterString(m_Handle, "SP_OldPassword", "secret12");
    ASSERT_EQ(0, SetStringExecSCmd(m_Handle, "Set_Password", "SP_NewPassword", "other345")) << ErrorText(m_Handle);

    const std::vector<Sim::Request> requests = m_Sim.Requests();
    ASSERT_EQ(2u, requests.size());
    const Sim::Request& login = requests[0];
    EXPECT_EQ(Sim::Service::Write, login.service);
    EXPECT_EQ(0x16, login.block);
    EXPECT_EQ(0, login.index);
    EXPECT_EQ(55, login.length);
    ASSERT_EQ(70u, login.raw.size());
    EXPECT_EQ(0x40, login.raw[1]);
    ASSERT_EQ(55u, login.data.size());
    EXPECT_EQ(2, login.data[3]);
    EXPECT_EQ("secret12", std::string(login.data.begin() + 4, login.data.begin() + 12));
    EXPECT_EQ(0, login.data[12]);
    const Sim::Request& change = requests[1];
    ASSERT_EQ(55u, change.data.size());
    EXPECT_EQ(3, change.data[3]);
    EXPECT_EQ("other345", std::string(change.data.begin() + 21, change.data.begin() + 29));
    EXPECT_EQ("other345", std::string(change.data.begin() + 38, change.data.begin() + 46));

    EXPECT_EQ(0, CloseSensor(m_Handle));
    ASSERT_EQ(0, EnableLogging(m_Handle, 0, 0, 0, "", 0, 0, 0));
    const std::string text = LogText();
    ASSERT_NE(std::string::npos, text.find("ZKbus::WriteFixBlockData")) << "the log was written";
    // Telegrams are dumped at the data level, only not the password block's.
    ASSERT_NE(std::string::npos, text.find("SP_CmdStr <h:"));
    EXPECT_EQ(std::string::npos, text.find("secret12"));
    EXPECT_EQ(std::string::npos, text.find("other345"));
}

TEST_F(BusOverTheApi, LoginOnASensorWithoutPasswordBlockWritesNothing)
{
    ASSERT_EQ(0, Open({0x10, 0x20})) << ErrorText(m_Handle);
    m_Sim.ClearRequests();
    EXPECT_EQ(-1, SetStringExecSCmd(m_Handle, "Login", "SP_Password", "secret12"));
    EXPECT_NE(std::string::npos, ErrorText(m_Handle).find("Sensor does not support authentification"));
    EXPECT_TRUE(m_Sim.RequestsOf(Sim::Service::Write).empty());
}

}  // namespace
