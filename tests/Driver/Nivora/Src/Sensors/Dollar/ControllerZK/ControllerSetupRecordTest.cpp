// Setup records of the dollar controllers on their simulator scripts
// (answering in this process through the fake interface): a setting
// written reads back, a record written before the change brings it back,
// and the record holds only lines the model replays.
#include "AsciiSensorSim.h"
#include "Support/FakeHWInterface.h"
#include "Support/SetupRecordCalls.h"

#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Dollar/SensorZK.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The responder handed to the fake interface is a free function, so it reaches the fixture's
// simulator through this pointer. Open sets it and TearDown clears it; null means that no device
// answers.
NivoraSim::AsciiSensorSim* g_RecordSim = nullptr;

// Plays the device side of the line: what the driver sends goes to the simulator, and what that
// puts into the out parameter is the reply. With no simulator set, or nothing sent, the reply is
// an empty string.
std::string RespondFromRecordSim(const std::string& sent)
{
    std::string answer;
    if (g_RecordSim && !sent.empty()) {
        g_RecordSim->AnswerLine(sent, answer);
    }
    return answer;
}

class ControllerOnScript : public ::testing::Test {
protected:
    // Runs after each test, and is also called by the tests that go through several models, before
    // each Open. The sensor is closed first, while the simulator still answers, so that whatever
    // the close sends gets its reply; only then are the pointer and the responder taken away. On
    // the first turn of a loop there is no sensor yet and only the two are reset.
    void TearDown() override
    {
        if (m_Sensor) {
            CloseAndDeleteSensor(m_Sensor);
        }
        g_RecordSim = nullptr;
        FakeHWInterface::SetResponder(nullptr);
    }

    // Puts a sensor of the given type on its simulator script and opens it. m_Sensor is
    // overwritten here, so a test that opens a second model has to call TearDown first. The
    // simulator is loaded and connected before the sensor exists, because the open already
    // exchanges commands with it.
    void Open(int32 type)
    {
        // The fake is registered for the interface kinds 1 to 15, so that opening a model does not
        // depend on which of these it asks for.
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
        const std::string typeName = SensorTypeNameOf(type);
        // Scripts are found by the sensor's type name, with one exception: Eth_QJ4618 runs on the
        // script named QJ4618.
        ASSERT_TRUE(m_Sim.LoadModel(typeName == "Eth_QJ4618" ? "QJ4618" : typeName));
        m_Sim.SetNetworkLink();
        g_RecordSim = &m_Sim;
        FakeHWInterface::SetResponder(&RespondFromRecordSim);
        m_Sensor = ZKSensor::CreateSensor(type, &m_Logs);
        ASSERT_NE(m_Sensor, nullptr);
        ASSERT_EQ(OpenOverFakeTcp(*m_Sensor), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }

    // The simulator and the logs are members because the sensor works with them until TearDown
    // deletes it, which happens before the fixture's members are destroyed. Models opened one
    // after the other in a test share this one simulator, loaded anew each time.
    NivoraSim::AsciiSensorSim m_Sim;
    XJLogFileList m_Logs;
    ZKSensor* m_Sensor = nullptr;
};

TEST_F(ControllerOnScript, ASettingReadsBackAndItsOlderRecordRestoresIt)
{
    // Each row holds the sensor type, the line that writes the setting, the line that reads it,
    // the answer parameter to look at, and its value before and after. The value before is what
    // the script starts with: the first row expects a sample time of 1000, writes 500, and expects
    // 1000 again once the older record is replayed. A changed start value in a script therefore
    // needs its row changed too.
    const SettingChange cases[] = {
        {54, "S_Command=\"Set_SampleTime\" SP_SampleTime=500.0", "S_Command=\"Get_SampleTime\"", "SA_SampleTime",
         1000.0, 500.0},
        {33, "S_Command=\"Set_AnalogLowPass\" SP_LowPass=5", "S_Command=\"Get_AnalogLowPass\"", "SA_LowPass", 3.0, 5.0},
        {15, "S_Command=\"Set_Display\" SP_ShowChannels=2 SP_ShowLinearized=1", "S_Command=\"Get_Display\"",
         "SA_ShowLinearized", 0.0, 1.0},
        {15, "S_Command=\"Set_ApplLanguage\" SP_ApplicationLanguage=1", "S_Command=\"Get_ApplLanguage\"",
         "SA_ApplicationLanguage", 0.0, 1.0},
        {34, "S_Command=\"Set_AnalogRange\" SP_AnalogChannel=2 SP_AnalogRange=5.0",
         "S_Command=\"Get_AnalogRange\" SP_AnalogChannel=2", "SA_AnalogRange", 10.0, 5.0},
        {34, "S_Command=\"Set_SensorAddress\" SP_DeviceInstance=1 SP_SensorAddress=7",
         "S_Command=\"Get_SensorAddress\" SP_DeviceInstance=1", "SA_SensorAddress", 1.0, 7.0},
        {34, "S_Command=\"Set_SensorBaudrate\" SP_SensorBaudrate=9600", "S_Command=\"Get_SensorBaudrate\"",
         "SA_SensorBaudrate", 115200.0, 9600.0},
        {45,
         "S_Command=\"Set_ThicknessMeasure\" SP_ThicknessMeasureEnable=1 SP_RelativePermittivity=2.5 "
         "SP_OffsetCorrection=0.0 SP_Range=1000.0",
         "S_Command=\"Get_ThicknessMeasure\"", "SA_ThicknessMeasureEnable", 0.0, 1.0},
        {50, "S_Command=\"Set_SampleTime\" SP_SampleTime=250.0", "S_Command=\"Get_SampleTime\"", "SA_SampleTime",
         1000.0, 250.0},
    };
    for (const SettingChange& c : cases) {
        SCOPED_TRACE(std::string(SensorTypeNameOf(c.type)) + ": " + c.set);
        TearDown();
        Open(c.type);
        // Has to be taken before the setting is written, since this is the record that must bring
        // the old value back.
        const std::string before = CompleteSetupRecordOf(*m_Sensor);

        ParamExchange set;
        ASSERT_EQ(RunRecordLine(*m_Sensor, c.set, set), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        // A fatal failure inside the helper ends only the helper; the macro around it ends the
        // test as well, so that no record is replayed onto a sensor in an unexpected state.
        ASSERT_NO_FATAL_FAILURE(ExpectSettingReads(*m_Sensor, c, c.after));
        // Records are compared without their header, so only the lines below it count.
        EXPECT_NE(BelowSetupHeader(SetupRecordOf(*m_Sensor)), BelowSetupHeader(before))
            << "the record shows the change";

        ASSERT_EQ(ReplaySetupRecord(*m_Sensor, before), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        ASSERT_NO_FATAL_FAILURE(ExpectSettingReads(*m_Sensor, c, c.before));
        // Goes further than reading back the one answer parameter: a replay that restored this
        // setting but altered another one in the record would differ here.
        EXPECT_EQ(BelowSetupHeader(SetupRecordOf(*m_Sensor)), BelowSetupHeader(before));
    }
}

TEST_F(ControllerOnScript, NewSampleTimeIsTheSecondNumberOfItsAnswer)
{
    Open(54);
    // The controller answers the time asked for and the one it could set.
    m_Sim.SetEntry("answer", "STI", "1000;800");
    ParamExchange set;
    ASSERT_EQ(RunRecordLine(*m_Sensor, "S_Command=\"Set_SampleTime\" SP_SampleTime=1000.0", set), 0)
        << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    // The time asked for is 1000 and the answer is 1000;800, so taking the first number, or
    // echoing the request, would give 1000 and fail.
    EXPECT_DOUBLE_EQ(AnswerNumber(set, "SA_SampleTime"), 800.0);

    // One number alone is an answer without the time in force.
    m_Sim.SetEntry("answer", "STI", "1000");
    ParamExchange single;
    // The lone 1000 equals the time asked for, and still must not be taken as the time in force:
    // the command fails instead.
    EXPECT_EQ(RunRecordLine(*m_Sensor, "S_Command=\"Set_SampleTime\" SP_SampleTime=1000.0", single),
              ERR_UNKNOWN_SENSOR_ANSWER);
}

TEST_F(ControllerOnScript, KH1606RecordLeavesOutTheSettingsItsCommandSetLacks)
{
    Open(50);
    const std::string kh1606 = CompleteSetupRecordOf(*m_Sensor);
    // An absence alone would also hold for an empty record, so the next check looks for a setting
    // that this model does have.
    EXPECT_EQ(kh1606.find("Set_SensorInterface"), std::string::npos) << kh1606;
    EXPECT_NE(kh1606.find("S_Command=\"Set_SampleTime\""), std::string::npos) << kh1606;

    // The interface itself keeps them.
    TearDown();
    Open(34);
    const std::string qj4618 = SetupRecordOf(*m_Sensor);
    // The counterpart on type 34: the settings are looked for by command name only, whatever value
    // they carry. Set_SensorInterface, missing from the record above, must be present here.
    for (const char* line : {"Set_SensorInterface", "Set_SensorBaudrate", "Set_SensorAddress", "Set_AnalogUnit"}) {
        EXPECT_NE(qj4618.find(line), std::string::npos) << line << "\n" << qj4618;
    }
}

TEST_F(ControllerOnScript, RecordWithItsLinearisationPointsReplays)
{
    struct Case {
        int32 type;
        bool writesPoints;
    };
    // RVM0126 and TEJ9748 read their points, but only the Ethernet models
    // take them back offline.
    const Case cases[] = {{54, true}, {45, true}, {18, false}, {17, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SensorTypeNameOf(c.type));
        TearDown();
        Open(c.type);
        ParamExchange point;
        // The point is written first so that the record has something to hold: channel 2, position
        // 10, value 4096.0 must come back as exactly that line.
        if (c.writesPoints) {
            ASSERT_EQ(RunRecordLine(*m_Sensor,
                                    "S_Command=\"Set_LinPointOffline\" SP_Chan=2 SP_LinPos=10 SP_LinPoint=4096.0",
                                    point),
                      0)
                << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        }
        // Settings the script leaves unread (the linearisation modes) are
        // error comments: the result is a warning.
        const SetupRecordRead read = ReadSetupRecord(*m_Sensor, {"SP_IncludeAdditionalParameters"});
        // Only the presence of a record is required here; its result code is left unchecked
        // because a warning is expected.
        ASSERT_TRUE(read.found);
        const std::string& record = read.record;
        // One comparison covers both kinds of model: the line must be there when the point was
        // written and must be missing when it was not.
        EXPECT_EQ(record.find("S_Command=\"Set_LinPointOffline\" SP_Chan=2 SP_LinPos=10 SP_LinPoint=4096.0") !=
                      std::string::npos,
                  c.writesPoints)
            << record;
        // The check above rules out one exact line only; this one rules out the command for every
        // channel and position.
        if (!c.writesPoints) {
            EXPECT_EQ(record.find("Set_LinPointOffline"), std::string::npos) << record;
        }
        // The error comments in the record must not disturb the replay, which has to end with 0
        // even though making the record gave a warning.
        EXPECT_EQ(ReplaySetupRecord(*m_Sensor, record), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
}

TEST_F(ControllerOnScript, InterfaceBlockHoldsTheSettingsTheModelHas)
{
    // A null in holds or lacks means that this check is left out for the model.
    struct Case {
        int32 type;
        const char* holds;
        const char* lacks;
    };
    // The two leading blanks belong to the searched text, so the indentation of the lines in the
    // block is checked too. Rows that end after the command name leave the value open, while
    // SP_EthernetMode=0 and SP_DHCPEnabled=0 are fixed by their rows.
    const Case cases[] = {
        {54, "  S_Command=\"Set_EthernetMode\" SP_EthernetMode=0", nullptr},
        {33, "  S_Command=\"Set_IPConfiguration\" SP_DHCPEnabled=0", nullptr},
        {34, "  S_Command=\"Set_DataPort\"", nullptr},
        {45, "  S_Command=\"Set_EthernetMode\"", nullptr},
        // No Ethernet mode on the KH1606, no interface settings at all on
        // the direct controllers.
        {50, "  S_Command=\"Set_DataPort\"", "Set_EthernetMode"},
        {18, nullptr, "# Interface Parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SensorTypeNameOf(c.type));
        TearDown();
        Open(c.type);
        // A simulator serving TCP names its data port; this one serves none.
        m_Sim.SetEntry("answer", "DATAPORT", "10002");
        const SetupRecordRead read = ReadSetupRecord(*m_Sensor, {"SP_IncludeInterfaceParameters"});
        // Unlike the record with linearisation points, this one must come without a warning, and
        // the next check accepts no error comment in its text.
        ASSERT_EQ(read.result, 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        ASSERT_TRUE(read.found);
        const std::string& record = read.record;
        EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
        if (c.holds) {
            EXPECT_NE(record.find(c.holds), std::string::npos) << record;
        }
        if (c.lacks) {
            EXPECT_EQ(record.find(c.lacks), std::string::npos) << record;
        }
        EXPECT_EQ(ReplaySetupRecord(*m_Sensor, record), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
}

TEST_F(ControllerOnScript, TriggerModesTheDeviceReportsAreTakenAndOthersNeverSent)
{
    struct Case {
        int32 type;
        int32 highest;  // the highest mode Get_Trigger reports
    };
    const Case cases[] = {{17, 3}, {16, 3}, {18, 3}, {27, 3}, {34, 6}, {54, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SensorTypeNameOf(c.type));
        TearDown();
        Open(c.type);
        // The trigger mode the driver holds is a member of SensorZK, not reachable through the
        // ZKSensor pointer the fixture keeps.
        SensorZK* zk = dynamic_cast<SensorZK*>(m_Sensor);
        ASSERT_NE(zk, nullptr);
        // Asks the device through Get_Trigger, whereas m_TriggerMode is the driver's own copy; the
        // test compares both to show that they agree. EXPECT is used because the ASSERT macros
        // cannot return from a lambda that yields a value.
        auto deviceMode = [&] {
            ParamExchange get;
            EXPECT_EQ(RunRecordLine(*m_Sensor, "S_Command=\"Get_Trigger\"", get), 0)
                << m_Sensor->m_SensorErrorMsg.GetText().c_str();
            return AnswerNumber(get, "SA_TrgMode");
        };
        // Hands back the result code unchecked, since the test uses it both for modes that must be
        // taken and for modes that must be refused.
        auto setMode = [&](int32 mode) {
            ParamExchange set;
            return RunRecordLine(*m_Sensor, "S_Command=\"Set_Trigger\" SP_TrgMode=" + std::to_string(mode), set);
        };
        ASSERT_DOUBLE_EQ(deviceMode(), 0.0);

        // A record saved in a triggered mode brings it back.
        for (int32 mode : {2, c.highest}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(setMode(mode), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
            EXPECT_EQ(zk->m_TriggerMode.load(), mode);
            const std::string record = CompleteSetupRecordOf(*m_Sensor);
            EXPECT_NE(record.find("S_Command=\"Set_Trigger\" SP_TrgMode=" + std::to_string(mode)), std::string::npos)
                << record;
            // Back to mode 0 first; otherwise the mode would still be set from before and a replay
            // that did nothing would pass.
            ASSERT_EQ(setMode(0), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
            ASSERT_EQ(ReplaySetupRecord(*m_Sensor, record), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
            EXPECT_EQ(zk->m_TriggerMode.load(), mode);
            EXPECT_DOUBLE_EQ(deviceMode(), double(mode));
        }

        // A mode refused is refused before it goes out: the device stays in
        // the mode the driver holds.
        const std::string range = "out of range (0 - " + std::to_string(c.highest) + ")";
        // The nearest values outside the range on both sides, 4 and -1 where the highest mode is
        // 3. The loop relies on the one before it, whose last turn left driver and device in the
        // highest mode.
        for (int32 mode : {c.highest + 1, -1}) {
            SCOPED_TRACE(mode);
            // Without this, the text left by the previous refused mode could satisfy the search
            // below.
            m_Sensor->m_SensorErrorMsg.Clear();
            EXPECT_EQ(setMode(mode), ERR_WRONG_PARAMETER);
            EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str()).find(range), std::string::npos)
                << m_Sensor->m_SensorErrorMsg.GetText().c_str();
            m_Sensor->m_SensorErrorMsg.Clear();
            EXPECT_EQ(zk->m_TriggerMode.load(), c.highest);
            EXPECT_DOUBLE_EQ(deviceMode(), double(c.highest));
        }
    }
}

}  // namespace
