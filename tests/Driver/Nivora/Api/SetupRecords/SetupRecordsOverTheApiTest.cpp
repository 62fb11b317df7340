// A C program saves a sensor's set-up, changes a setting, loads the set-up
// back and reads the setting restored: on the simulators the README starts,
// over their pseudo-terminals or loopback TCP.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/ApiReads.h"
#include "Support/SetupRecordText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One parameter set of the suite. change and restoredLine are set or null together: the test looks
// only at change before it searches for restoredLine.
struct Row {
    const char* model;
    const char* typeName;
    // 0: over TCP, else the pseudo-terminal's baud rate.
    int32_t baudrate;
    // A command line that changes one setting the record holds, and a line
    // of the record that the change leaves out until the record is loaded.
    const char* change;
    const char* restoredLine;
};

// Found by GoogleTest through argument-dependent lookup, so a failure names the model instead of
// dumping the struct's bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.model;
}

class SetupRecordsOverTheApi : public ::testing::TestWithParam<Row> {
protected:
    // Runs after a fatal assertion too, so the handle may still be 0. The sensor is closed before
    // the simulator stops, while its peer still answers.
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // The simulator starts before the driver opens, because its port path or TCP port is read from
    // it. A failed ASSERT leaves only this helper, so the caller has to check for it.
    void Open(const Row& row)
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(row.model, &error)) << error;
        m_Handle = CreateSensorInstByName(row.typeName);
        ASSERT_GT(m_Handle, 0) << row.typeName;
        // A loaded machine may hold the simulator's thread past an answer time.
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0), 0);
        if (row.baudrate > 0) {
            ASSERT_TRUE(m_Sim.StartPty());
            ASSERT_EQ(SetParameterInt(m_Handle, "IP_Baudrate", row.baudrate), 0);
            ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);
        } else {
            ASSERT_TRUE(m_Sim.StartTcp());
            ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort())), 0);
            ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ApiError(m_Handle);
        }
    }

    // Uses EXPECT because ASSERT needs a void function. After a failed command the text is still
    // returned, and the caller's own checks judge it.
    std::string GetSetup()
    {
        EXPECT_EQ(ExecSCmd(m_Handle, "Get_Setup"), 0) << ApiError(m_Handle);
        return ApiText(m_Handle, "SA_SetupRecord");
    }

    // Clears the parameters first, so none from an earlier command goes along. A line that does
    // not parse returns its own error and no command is sent.
    int32_t Run(const char* line)
    {
        ClearAllParameters(m_Handle);
        const int32_t r = SetParameters(m_Handle, line);
        return r != 0 ? r : SensorCommand(m_Handle);
    }

    NivoraSim::AsciiSensorSim m_Sim;
    // 0 stands for no instance, which TearDown relies on.
    int32_t m_Handle = 0;
};

TEST_P(SetupRecordsOverTheApi, ASavedSetupLoadsBackTheChangedSetting)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(row));
    const std::string saved = GetSetup();
    ASSERT_NE(saved.find("# Current Setup (RAM)"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("!!ERROR!!"), std::string::npos) << saved;
    if (row.change) {
        // The line has to be there before the change, or its absence afterwards would prove
        // nothing. For PRK8836 the record first holds SP_ErrorHysteresis1=1.0, loses that line
        // once 2.5 is set, and has to show it again after the load.
        ASSERT_NE(saved.find(row.restoredLine), std::string::npos) << saved;
        ASSERT_EQ(Run(row.change), 0) << row.change << ": " << ApiError(m_Handle);
        const std::string changed = GetSetup();
        ASSERT_EQ(changed.find(row.restoredLine), std::string::npos) << "the change did not take: " << changed;
    }

    // The saved text is handed over as a parameter, so the leftovers of the change are cleared
    // before it is set, not after.
    ClearAllParameters(m_Handle);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", saved.c_str()), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Setup"), 0) << ApiError(m_Handle);
    const std::string loaded = GetSetup();
    if (row.change) {
        EXPECT_NE(loaded.find(row.restoredLine), std::string::npos) << loaded;
    }
    // Compares the whole body, so a load that restores the one setting but disturbs another fails
    // too. For a row without a change this is the only check of what was loaded.
    EXPECT_EQ(BelowSetupHeader(loaded), BelowSetupHeader(saved));
}

// Each restoredLine ends in a line break to match the complete value: without it, SP_AvrNbr=1
// would also be found in a record that holds SP_AvrNbr=16.
const Row kRows[] = {
    {"PRK8836", "PRK8836", 115200, "S_Command=\"Set_ErrorHysteresis1\" SP_ErrorHysteresis1=2.5",
     "S_Command=\"Set_ErrorHysteresis1\" SP_ErrorHysteresis1=1.0\r\n"},
    {"PRK1266", "PRK1266", 115200, "S_Command=\"Set_TriggerLevel\" SP_TriggerLevel=1",
     "S_Command=\"Set_TriggerLevel\" SP_TriggerLevel=0\r\n"},
    // Its record holds no setting: the round trip alone.
    {"PRK4454", "PRK4454", 115200, nullptr, nullptr},
    {"KH1466", "KH1466", 0, "S_Command=\"Set_TextField\" SP_TextField=\"Changed\"",
     "S_Command=\"Set_TextField\" SP_TextField=\"KH1466\"\r\n"},
    {"BKT", "BKT", 115200, "S_Command=\"Set_WhiteLED\" SP_WhiteLED=70",
     "S_Command=\"Set_WhiteLED\" SP_WhiteLED=50\r\n"},
    {"OTR3866", "OTR3866", 115200, "S_Command=\"Set_PeakCount\" SP_NumberOfPeaks=3",
     "S_Command=\"Set_PeakCount\" SP_NumberOfPeaks=2\r\n"},
    {"OTR3966", "OTR3966", 115200, "S_Command=\"Set_PeakCount\" SP_NumberOfPeaks=3",
     "S_Command=\"Set_PeakCount\" SP_NumberOfPeaks=2\r\n"},
    {"TBV8386", "TBV8386", 115200, "S_Command=\"Set_Unit\" SP_DisplayUnit=1",
     "S_Command=\"Set_Unit\" SP_DisplayUnit=0\r\n"},
    {"TBV8566", "TBV8566", 115200, "S_Command=\"Set_ExpectedEdges\" SP_ExpectedEdges=4",
     "S_Command=\"Set_ExpectedEdges\" SP_ExpectedEdges=2\r\n"},
    {"QNV8940", "QNV8940", 0, "S_Command=\"Set_ShutterMode\" SP_ShutterMode=2",
     "S_Command=\"Set_ShutterMode\" SP_ShutterMode=1\r\n"},
    {"QNV8904", "QNV8904", 115200, "S_Command=\"Set_DarkCorrThreshold\" SP_DarkCorrThreshold=0.5",
     "S_Command=\"Set_DarkCorrThreshold\" SP_DarkCorrThreshold=0.25\r\n"},
    {"KH0310", "KH0310", 0, "S_Command=\"Set_AvrNbr\" SP_AvrNbr=4", "S_Command=\"Set_AvrNbr\" SP_AvrNbr=1\r\n"},
    {"EZH5666", "EZH5666", 115200, "S_Command=\"Set_LEDIntensityGreen\" SP_LEDIntensityGreen=70",
     "S_Command=\"Set_LEDIntensityGreen\" SP_LEDIntensityGreen=50\r\n"},
    {"PRX4986", "PRX4986", 115200, "S_Command=\"Set_LaserPower\" SP_LaserPower=1",
     "S_Command=\"Set_LaserPower\" SP_LaserPower=0\r\n"},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// a model may appear in one row only.
INSTANTIATE_TEST_SUITE_P(ReadmeRows, SetupRecordsOverTheApi, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.model;
                             for (char& c : name) {
                                 // The cast matters where char is signed: isalnum is undefined for
                                 // negative values other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
