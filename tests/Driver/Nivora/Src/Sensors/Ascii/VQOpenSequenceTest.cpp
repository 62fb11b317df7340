// The opening sequence's choices that depend on the link and the type: the
// IP transfer mode and the data socket on TCP/IP, and the sync, trigger and
// output queries on a serial link.
#include "VQOnPty.h"
#include "VQOnTcp.h"

#include "Support/TestWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

bool VqsSentStartingWith(const std::vector<std::string>& sent, const std::string& start)
{
    return std::any_of(sent.begin(), sent.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

}  // namespace

TEST_F(VQOnTcp, TransferModeNoneIsSwitchedOnWithAutomaticSetUp)
{
    m_Sim.SetEntry("answer", "MEASTRANSFER", "NONE");
    ASSERT_EQ(Open(AUTO_SETUP_SENSOR, 0), ERR_NOERROR) << Error();
    const std::vector<std::string> sent = m_Sim.Commands();
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), "MEASTRANSFER\r\n") != sent.end());
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), "MEASTRANSFER SERVER/TCP 1024\r\n") != sent.end())
        << ::testing::PrintToString(sent);
}

TEST_F(VQOnTcp, UnknownTransferModeCommandFailsTheOpen)
{
    // The fallback asks the boot mode, which this type does not know either:
    // the first error stands.
    m_Sim.SetEntry("error", "MEASTRANSFER", "E100 Unknown command");
    EXPECT_EQ(Open(0, -1), ERR_SENSOR_ANSWER_ERROR) << Error();
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
}

TEST_F(VQOnTcp, OpenDataSocketReconnects)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    for (const WaitDeadline end; !end.Passed() && m_Sim.DataConnectionCount() < 1;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(m_Sim.DataConnectionCount(), 1);
    ParamExchange p{XJStringA("Open_DataSocket")};
    p.SetParameter("IP_DataPort", int32_t(m_Sim.DataTcpPort()), true);
    ASSERT_EQ(m_Sensor->SensorCommand(p), ERR_NOERROR) << Error();
    for (const WaitDeadline end; !end.Passed() && m_Sim.DataConnectionCount() < 2;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(m_Sim.DataConnectionCount(), 2);
    // The closed socket raised no lost-connection error.
    int32 values = 0;
    EXPECT_EQ(m_Sensor->DataAvail(values), ERR_NOERROR) << Error();
}

TEST_F(VQOnPty, OpenDataSocketOnlyOnTcp)
{
    ASSERT_EQ(Open(71), ERR_NOERROR) << Error();
    EXPECT_EQ(m_Sensor->NumHWDev(), 1);
    EXPECT_EQ(m_Sensor->DataHWDev(), m_Sensor->CmdHWDev());
    ParamExchange p;
    EXPECT_EQ(Run("Open_DataSocket", p), ERR_INTERFACE_NOT_SUPPORTED);
    EXPECT_NE(Error().find("Open_DataSocket only allowed at interface HW_TCPIP"), std::string::npos) << Error();
}

TEST_F(VQOnPty, SyncTriggerAndOutputQueriesByType)
{
    // Type 38 is not asked for its sync mode: unknown counts as active.
    ASSERT_EQ(Open(38), ERR_NOERROR) << Error();
    size_t mark = m_Sim.Commands().size();
    ParamExchange sync;
    EXPECT_EQ(m_Sensor->IsSyncModeActive(sync, nullptr), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(sync, "CA_SyncModeActive"), 1);
    EXPECT_EQ(VqpInt(sync, "CA_SyncMode"), -1);
    EXPECT_TRUE(SentSince(mark).empty());
    m_Sensor->Close();

    // Type 71 switches its trigger off through the trigger source.
    m_Sim.SetEntry("answer", "TRIGGERSOURCE", "NONE");
    m_Sim.SetEntry("set", "TRIGGERSOURCE", "TRIGGERSOURCE");
    ASSERT_EQ(Open(71), ERR_NOERROR) << Error();
    mark = m_Sim.Commands().size();
    ParamExchange trigger;
    m_Sensor->DisableTriggerMode(trigger, nullptr);
    // (The model writes the parameter; the base asks for source 0.)
    EXPECT_TRUE(VqsSentStartingWith(SentSince(mark), "TRIGGERSOURCE")) << ::testing::PrintToString(SentSince(mark));
    m_Sensor->Close();

    // On a serial link with the RS-422 output already on nothing is sent.
    ASSERT_EQ(Open(56), ERR_NOERROR) << Error();
    m_Sensor->m_DataOutInterface.store(1);
    mark = m_Sim.Commands().size();
    ParamExchange enable;
    EXPECT_EQ(m_Sensor->EnableDataOutInterface(enable, nullptr, nullptr), ERR_NOERROR) << Error();
    EXPECT_TRUE(SentSince(mark).empty());
    m_Sensor->m_DataOutInterface.store(0);
    EXPECT_EQ(m_Sensor->EnableDataOutInterface(enable, nullptr, nullptr), ERR_NOERROR) << Error();
    EXPECT_EQ(SentSince(mark), std::vector<std::string>{"OUTPUT RS422\r\n"});
}

TEST(VQBrowse, DeviceInformationAddsOnlyAnswerEntries)
{
    ParamExchange entry;
    entry.SetParameter("IP_RemoteAddr", XJStringA("192.168.0.7"), true);
    SensorVQ::CopySensorInformation(
        XJStringA("SA_Sensor=\"PRX4986\"\r\nIP_LogFile=\"/tmp/owned.log\"\r\nIP_RemoteAddr=\"10.0.0.1\"\r\n"
                  "CP_InsideFirmwareUpdate=1\r\nSA_SerialNumber=\"2304007\""),
        entry);
    EXPECT_EQ(VqpText(entry, "SA_Sensor"), "PRX4986");
    EXPECT_EQ(VqpText(entry, "SA_SerialNumber"), "2304007");
    EXPECT_EQ(VqpText(entry, "IP_RemoteAddr"), "192.168.0.7");
    EXPECT_FALSE(entry.FindParameter("IP_LogFile"));
    EXPECT_FALSE(entry.FindParameter("CP_InsideFirmwareUpdate"));
}

TEST_F(VQOnTcp, ReceiverProtocolOpensWithoutDataPortOrQuestion)
{
    const size_t before = m_Sim.Commands().size();
    ASSERT_EQ(Open(0, 3), ERR_NOERROR) << Error();
    EXPECT_EQ(m_OpenParams.ExtractParameterInt("IP_DataPort", m_Sensor->m_SensorErrorMsg), 0);
    EXPECT_EQ(m_OpenParams.ExtractParameterInt("IP_RemoteDataProtocol", m_Sensor->m_SensorErrorMsg), 0);
    const std::vector<std::string> sent = m_Sim.Commands();
    EXPECT_EQ(std::count(sent.begin() + long(before), sent.end(), std::string("MEASTRANSFER\r\n")), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_Sim.DataConnectionCount(), 0);
}
