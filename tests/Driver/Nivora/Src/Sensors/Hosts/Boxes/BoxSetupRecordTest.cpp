// Setup records of the controller boxes on their simulator scripts
// (answering in this process through the fake interface): a setting
// written reads back, and a record written before the change brings it
// back on a box opened afresh, whose variant no Get_Info has named yet.
#include "AsciiSensorSim.h"
#include "Support/FakeHWInterface.h"
#include "Support/SetupRecordCalls.h"

#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The responder is a free function and reaches the simulator of the running test through this
// pointer. m_Sim owns the object; Load sets the pointer and TearDown clears it.
NivoraSim::AsciiSensorSim* g_BoxRecordSim = nullptr;

std::string RespondFromBoxRecordSim(const std::string& sent)
{
    std::string answer;
    if (!g_BoxRecordSim) {
        // Without a loaded simulator the box stays silent.
        return answer;
    }
    if (sent.empty()) {
        // What the box sends on connecting.
        return "\r\n->";
    }
    // AnswerLine fills answer through its second argument, and a line it adds nothing for goes
    // back as an empty text.
    g_BoxRecordSim->AnswerLine(sent, answer);
    return answer;
}

class BoxOnScript : public ::testing::Test {
protected:
    // The sensor is closed first, while the simulator can still answer what closing may send; only
    // then are the pointer and the responder taken away. Reload calls this too, so it has to work
    // with no sensor open.
    void TearDown() override
    {
        Close();
        g_BoxRecordSim = nullptr;
        FakeHWInterface::SetResponder(nullptr);
    }

    // Leaves the simulator and the responder in place, so that Open can put a new object on the
    // same device with the settings it has by then. The null check and the reset make a second
    // call harmless.
    void Close()
    {
        if (m_Sensor) {
            CloseAndDeleteSensor(m_Sensor);
            m_Sensor = nullptr;
        }
    }

    void Load(int32 type)
    {
        // Interface kinds 1 to 15 get the fake maker, so whichever of them the sensor asks for, no
        // real port is opened.
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
        m_Sim.reset(new NivoraSim::AsciiSensorSim);
        ASSERT_TRUE(m_Sim->LoadModel(SensorTypeNameOf(type)));
        m_Sim->SetNetworkLink();
        m_Sim->SelectNetworkOutput();
        // Set after LoadModel has succeeded, so the responder never reaches a simulator without
        // its model.
        g_BoxRecordSim = m_Sim.get();
        FakeHWInterface::SetResponder(&RespondFromBoxRecordSim);
    }

    // A device of the type loaded afresh, and a new object on it.
    void Reload(int32 type)
    {
        TearDown();
        Load(type);
        Open(type);
    }

    // A new object on the loaded device.
    void Open(int32 type)
    {
        // m_Sensor is overwritten here without being deleted, so Close must have run before.
        m_Sensor = ZKSensor::CreateSensor(type, &m_Logs);
        ASSERT_NE(m_Sensor, nullptr);
        ASSERT_EQ(OpenOverFakeTcp(*m_Sensor), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }

    std::unique_ptr<NivoraSim::AsciiSensorSim> m_Sim;
    // Each sensor gets the address of this list, so it has to be deleted before the fixture's
    // members go. TearDown sees to that.
    XJLogFileList m_Logs;
    ZKSensor* m_Sensor = nullptr;
};

TEST_F(BoxOnScript, ASettingReadsBackAndItsOlderRecordRestoresItOnAFreshBox)
{
    // Each row holds the sensor type, the command that sets, the command that reads back, the
    // answer parameter to look at, and its value before and after. The second row expects
    // SA_Resampling to be 1 on the fresh device and 4 after the change. The value before must
    // differ from the one after, or the replay would prove nothing.
    const SettingChange cases[] = {
        {38,
         "S_Command=\"Set_Output_ETH\" SP_OutputSensor1Value_ETH=1 SP_OutputSensor1Intensity_ETH=0 "
         "SP_OutputSensor1Shutter_ETH=0 SP_OutputSensor1Reflectivity_ETH=0 SP_OutputSensor2Value_ETH=0 "
         "SP_OutputSensor2Intensity_ETH=0 SP_OutputSensor2Shutter_ETH=0 SP_OutputSensor2Reflectivity_ETH=0 "
         "SP_OutputR-PakValue_ETH=0 SP_OutputR-PakCounter_ETH=0 SP_OutputR-PakTimestamp_ETH=0 "
         "SP_OutputR-PakDigital_ETH=0",
         "S_Command=\"Get_Output_ETH\"", "SA_OutputR-PakValue_ETH", 1.0, 0.0},
        {38, "S_Command=\"Set_Resampling\" SP_Resampling=4 SP_ResampleAnalog=1 SP_ResampleUSB=0 SP_ResampleEthernet=1",
         "S_Command=\"Get_Resampling\"", "SA_Resampling", 1.0, 4.0},
        {38, "S_Command=\"Set_AnalogRange1\" SP_AnalogRange1=5", "S_Command=\"Get_AnalogRange1\"", "SA_AnalogRange1",
         2.0, 5.0},
        {48, "S_Command=\"Set_Resampling\" SP_Resampling=8 SP_ResampleAnalog=0 SP_ResampleEthernet=1",
         "S_Command=\"Get_Resampling\"", "SA_Resampling", 1.0, 8.0},
        {48, "S_Command=\"Set_LaserPower2\" SP_LaserPower2=0", "S_Command=\"Get_LaserPower2\"", "SA_LaserPower2", 1.0,
         0.0},
        {68, "S_Command=\"Set_ErrorLimit1\" SP_LowerLimit1=1.0 SP_UpperLimit1=5.0", "S_Command=\"Get_ErrorLimit1\"",
         "SA_UpperLimit1", 10.0, 5.0},
        {68, "S_Command=\"Set_WYEFilter1\" SP_WYEFilter1=1 SP_WYEFilter1MovingCount=8", "S_Command=\"Get_WYEFilter1\"",
         "SA_WYEFilter1", 0.0, 1.0},
    };
    for (const SettingChange& c : cases) {
        SCOPED_TRACE(std::string(SensorTypeNameOf(c.type)) + ": " + c.set);
        Reload(c.type);
        // Taken before the change, so this record still carries c.before.
        const std::string before = CompleteSetupRecordOf(*m_Sensor);

        ParamExchange set;
        ASSERT_EQ(RunRecordLine(*m_Sensor, c.set, set), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        ASSERT_NO_FATAL_FAILURE(ExpectSettingReads(*m_Sensor, c, c.after));

        // The box's variant is known only to the object that asked for it.
        Close();
        // The simulator is not loaded again and still holds c.after. Reading c.before below can
        // therefore only come from the replay.
        Open(c.type);
        ASSERT_EQ(ReplaySetupRecord(*m_Sensor, before), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        ASSERT_NO_FATAL_FAILURE(ExpectSettingReads(*m_Sensor, c, c.before));
        // Compares the rest of the record as well, so a replay that restores the one setting but
        // disturbs another is noticed.
        EXPECT_EQ(BelowSetupHeader(SetupRecordOf(*m_Sensor)), BelowSetupHeader(before));
    }
}

TEST_F(BoxOnScript, RPakRecordNamesTheBoxAheadOfItsSettings)
{
    for (int32 type : {38, 48}) {
        SCOPED_TRACE(SensorTypeNameOf(type));
        Reload(type);
        const std::string record = SetupRecordOf(*m_Sensor);
        const size_t info = record.find("S_Command=\"Get_Info\" \r\n");
        ASSERT_NE(info, std::string::npos) << record;
        // find gives the first match, so the Get_Info line has to come before the earliest Set_
        // command. A replay then learns the variant before it meets settings whose form depends on
        // it.
        EXPECT_LT(info, record.find("S_Command=\"Set_")) << record;
        // Written in the variant's (2A) form: no RS422 resampling.
        const size_t resampling = record.find("S_Command=\"Set_Resampling\"");
        ASSERT_NE(resampling, std::string::npos) << record;
        // The search starts at the Set_Resampling command and runs to the end of the record.
        EXPECT_EQ(record.find("SP_ResampleRS422", resampling), std::string::npos) << record;
    }
}

TEST_F(BoxOnScript, RecordSavedWithoutTheBoxsNameLoadsOnAFreshBox)
{
    for (int32 type : {38, 48}) {
        SCOPED_TRACE(SensorTypeNameOf(type));
        Reload(type);
        const std::string record = SetupRecordOf(*m_Sensor);
        std::string old = record;
        const std::string line = "S_Command=\"Get_Info\" \r\n";
        const size_t info = old.find(line);
        ASSERT_NE(info, std::string::npos) << record;
        // Cutting out the Get_Info line gives a record that never names the variant. The ASSERT
        // above keeps npos away from erase, which would throw.
        old.erase(info, line.size());

        Close();
        Open(type);
        ASSERT_EQ(ReplaySetupRecord(*m_Sensor, old), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        // The new record is compared with the uncut one, so the box has to write its Get_Info line
        // again by itself.
        EXPECT_EQ(BelowSetupHeader(SetupRecordOf(*m_Sensor)), BelowSetupHeader(record));
    }
}

TEST_F(BoxOnScript, RecordWithItsInterfaceBlockReadsEverySettingAndReplays)
{
    for (int32 type : {38, 48, 68}) {
        SCOPED_TRACE(SensorTypeNameOf(type));
        Reload(type);
        const SetupRecordRead read =
            ReadSetupRecord(*m_Sensor, {"SP_IncludeInterfaceParameters", "SP_IncludeAdditionalParameters"});
        ASSERT_EQ(read.result, 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        ASSERT_TRUE(read.found);
        const std::string& record = read.record;
        // A setting that could not be read would leave this mark in the text while the call itself
        // still returned 0.
        EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
        EXPECT_NE(record.find("  S_Command=\"Set_IPConfiguration\""), std::string::npos) << record;
        // Replayed on the box it was read from, without closing it, unlike in the tests above.
        EXPECT_EQ(ReplaySetupRecord(*m_Sensor, record), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
}

}  // namespace
