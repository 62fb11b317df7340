// A sensor group whose members sit on the channels of a simulated QJ8662
// PCI card: driver synchronisation sets the sync master of every sensor
// channel in the card's driver, the gates and the latch sources in the
// card's registers, and a refused set-up leaves the card and the group as
// they were.
#include "QJ8662Sim.h"

#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Interfaces/HWQJ8662.h"
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Member {
    int32 channel;
    int32 type;
};

class GroupOnPCICard : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.card(0).LoadScriptText("sensor 0 HMQ8662\nsensor 1 HMQ8662\nsensor 2 HMQ8662\n"
                                                 "sensor 4 HMQ8662\n",
                                                 &error))
            << error;
    }
    void TearDown() override
    {
        if (m_Group) {
            m_Group->Close();
        }
        m_Group.reset();
    }

    ERR_CODE Open(const std::vector<Member>& members)
    {
        m_Group.reset(dynamic_cast<MultiSensor*>(ZKSensor::CreateSensor(57, &m_Logs)));
        EXPECT_TRUE(m_Group);
        ParamExchange p;
        p.SetParameter("IP_SensorCount", int32_t(members.size()), true);
        p.SetParameter("IP_Interface", XJStringA("QJ8662"), true);
        p.SetParameter("IP_CardInstance", int32_t(0), true);
        p.SetParameter("CP_BaseLevelTimeout", 1000.0, true);
        for (size_t i = 0; i < members.size(); ++i) {
            const std::string k = std::to_string(i + 1);
            p.SetParameter(("IP_SensorType#" + k).c_str(), int32_t(members[i].type), true);
            p.SetParameter(("IP_ChannelNumber#" + k).c_str(), int32_t(members[i].channel), true);
        }
        return m_Group->Open(p);
    }

    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        return m_Group->SensorCommand(p);
    }
    std::string Error() const { return m_Group->m_SensorErrorMsg.GetText().c_str(); }

    QJ8662Drv& Driver() { return *dynamic_cast<HWQJ8662&>(*m_Group->m_SensorInst[0]->DataHWDev()).GetDriver(); }
    // Bits 8-12 of an encoder's configuration register: its latch source.
    uint16 EncoderLatch(int encoder)
    {
        return uint16(
            (m_Sim.card(0).Register(encoder == 1 ? QJ8662::kRegEncoder1Config : QJ8662::kRegEncoder2Config) >> 8) &
            0x1F);
    }

    QJ8662Sim m_Sim{1};
    XJLogFileList m_Logs;
    std::unique_ptr<MultiSensor> m_Group;
};

TEST_F(GroupOnPCICard, DriverSyncSetsMasterGatesAndLatchSources)
{
    ASSERT_EQ(Open({{0, 32}, {1, 32}, {2, 32}, {6, 22}}), 0) << Error();
    const size_t latchWrites = m_Sim.card(0).WritesTo(QJ8662::kRegEncoder1Config).size();
    ParamExchange sync;
    sync.SetParameter("IP_SyncMasterChannel", int32_t(0), true);
    ASSERT_EQ(Run("Set_DriverSync", sync), 0) << Error();
    EXPECT_EQ(m_Group->m_GroupSyncMode, MultiSensor::SyncDriver);
    EXPECT_EQ(Driver().GetSyncMaster(0), -1);
    EXPECT_EQ(Driver().GetSyncMaster(1), 0);
    EXPECT_EQ(Driver().GetSyncMaster(2), 0);
    // No gate: the gate bits of channels 0-1 and 2-5 block it.
    const uint16 use = m_Sim.card(0).Register(QJ8662::kRegChannelUse);
    EXPECT_EQ(use & 0x3000, 0x3000) << std::hex << use;
    // The encoder member latches with sensor channel 0 (source 4).
    EXPECT_GT(m_Sim.card(0).WritesTo(QJ8662::kRegEncoder1Config).size(), latchWrites);
    EXPECT_EQ(EncoderLatch(1), 4);
    // All members share one card object.
    ASSERT_EQ(m_Group->m_HWIfInst.size(), 4u);
    EXPECT_NE(m_Group->m_FirstHWIfInst, nullptr);
    EXPECT_EQ(m_Group->m_HWIfInst[0], m_Group->m_FirstHWIfInst);

    // Sync_Stop in driver synchronisation: the card lets go, the mode stays.
    ParamExchange stop;
    ASSERT_EQ(Run("Sync_Stop", stop), 0) << Error();
    EXPECT_EQ(m_Group->m_GroupSyncMode, MultiSensor::SyncDriver);
    EXPECT_EQ(Driver().GetSyncMaster(1), -1);
    EXPECT_EQ(Driver().GetSyncMaster(2), -1);
}

TEST_F(GroupOnPCICard, RefusedLatchSourceLeavesCardAndModeAsTheyWere)
{
    ASSERT_EQ(Open({{0, 32}, {1, 32}, {4, 32}, {8, 22}}), 0) << Error();
    ParamExchange sync;
    sync.SetParameter("IP_SyncMasterChannel", int32_t(4), true);
    EXPECT_EQ(Run("Set_DriverSync", sync), -18);
    EXPECT_NE(Error().find("Sensor channel 5 or 6 are not possible as DigitalInLatchSource (for hardware interface "
                           "PCICardQJ8662)"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Driver().GetSyncMaster(0), -1);
    EXPECT_EQ(Driver().GetSyncMaster(1), -1);
    EXPECT_EQ(m_Group->m_GroupSyncMode, MultiSensor::SyncNone);
    int32 raw[8];
    double scaled[8];
    int32 read = 5;
    EXPECT_EQ(m_Group->TransferData(raw, scaled, 8, &read, nullptr), -1);
    EXPECT_EQ(read, 0);
}

}  // namespace
