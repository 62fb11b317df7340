// The setup hooks of the family and the steps it adds after commands,
// against the simulated QNV8988 on a pty.
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898xModels.h"

#include "AsciiSensorSim.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the setup hooks against a simulated controller and judges them mainly by the commands that
// reach it. SetUp loads the model, starts the pty and opens a sensor of type 47 on it; TearDown
// closes in the reverse order. A test notes the number of commands sent so far, calls a hook and
// compares the commands that came after. Members such as the data output or the automatic mode are
// set directly on the sensor to choose the case.
class QNV898xSetupOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("QNV8988", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        // The type number has to stay one of this family, since Family casts to the family class
        // without a check.
        m_Sensor.reset(ZKSensor::CreateSensor(47, &m_Logs));
        ASSERT_TRUE(m_Sensor);
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        // The remaining setup relies on an open sensor, so a failure stops here with the sensor's
        // own message. The test body is then skipped, but TearDown still runs.
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        m_Sensor->m_BaseLevelTimeout = 1000.0;
    }
    void TearDown() override
    {
        // SetUp may have stopped before the sensor existed, so the pointer is tested.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        // The sensor goes before the simulator stops, so that its last traffic still has a partner
        // on the pty.
        m_Sensor.reset();
        m_Sim.Stop();
    }

    SensorQNV898x& Family() { return static_cast<SensorQNV898x&>(*m_Sensor); }
    size_t SentCount() { return m_Sim.Commands().size(); }
    std::vector<std::string> SentSince(size_t from)
    {
        // Works on one copy of the command list, so both iterators belong to the same vector. The
        // start is limited to the size, which turns a mark past the end into an empty result.
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(from, all.size()), all.end());
    }

    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
};

// Setting indexes start at 1 and follow the controller's own list, where the second entry is Fine
// steel.
TEST_F(QNV898xSetupOnPty, SaveLineNamesTheStoredSettingOfItsIndex)
{
    XJStringA text;
    EXPECT_TRUE(m_Sensor->AddSaveSetupCommand(text, 2, nullptr)) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::string line = text.c_str();
    EXPECT_EQ(line.rfind("S_Command=\"Save_MeasureParameters\" ", 0), 0u) << line;
    EXPECT_NE(line.find("SP_SettingName=\"Fine steel\""), std::string::npos) << line;
    // The first line end is also the last character, so the hook has added exactly one complete
    // line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;

    // The simulator holds three settings, so 0 and 4 are the nearest indexes outside the list. The
    // text has to stay empty, or a setup file would get half a command.
    for (int32 index : {0, 4}) {
        XJStringA none;
        EXPECT_FALSE(m_Sensor->AddSaveSetupCommand(none, index, nullptr));
        EXPECT_TRUE(none.IsEmpty()) << none.c_str();
    }
}

// The hooks ask the controller for its list on each call instead of keeping it, which is why every
// expected sequence begins with the list command.
TEST_F(QNV898xSetupOnPty, StoredSettingsAreCountedAndLoadedByIndex)
{
    XJStringA text;
    size_t from = SentCount();
    EXPECT_EQ(Family().GetStoredSetupCount(text, nullptr), 3);
    EXPECT_EQ(SentSince(from), (std::vector<std::string>{"MEASSETTINGS LIST\r\n"}));

    // Index 0 and an index past the list only ask for the list.
    for (int32 index : {0, 4}) {
        XJStringA header;
        from = SentCount();
        EXPECT_FALSE(Family().LoadSetup(text, index, header, false, nullptr)) << index;
        // No read command may follow: a wrong index must not change the active setting of the
        // controller.
        EXPECT_EQ(SentSince(from), (std::vector<std::string>{"MEASSETTINGS LIST\r\n"})) << index;
        EXPECT_TRUE(header.IsEmpty());
    }

    XJStringA header;
    from = SentCount();
    // The fourth argument is true here and false in the other calls; with it the load is followed
    // by the commands that read the parameters back. The header receives a comment line naming the
    // setting.
    ASSERT_TRUE(Family().LoadSetup(text, 3, header, true, nullptr)) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(std::string(header.c_str()), "\r\n# Stored Setup Glass\r\n");
    // The loaded setting is read back as after any load in automatic mode.
    EXPECT_EQ(SentSince(from), (std::vector<std::string>{"MEASSETTINGS LIST\r\n", "BASICSETTINGS READ\r\n",
                                                         "MEASSETTINGS READ \"Glass\"\r\n", "PRINT ALL\r\n"}));

    // A setting the controller refuses to load: no block, the failure noted.
    m_Sim.SetEntry("error", "MEASSETTINGS READ", "E221 setting locked");
    XJStringA noted;
    XJStringA none;
    EXPECT_FALSE(Family().LoadSetup(noted, 1, none, false, nullptr));
    EXPECT_NE(std::string(noted.c_str()).find("Load_MeasureParameters"), std::string::npos) << noted.c_str();
}

// The same command is run with automatic mode on and off. On, a query follows the set command and
// its answer is handed to the caller; off, only the set command is sent.
TEST_F(QNV898xSetupOnPty, StatisticSignalIsReadBackInAutomaticMode)
{
    const std::vector<std::string> readBack = {"STATISTICSIGNAL 01DIST2 100\r\n", "STATISTICSIGNAL\r\n"};
    for (int32 mode : {1, 0}) {
        m_Sensor->m_AutomaticMode = mode;
        // Created anew in each pass, so the answer text of the automatic pass cannot reach the
        // second one.
        ParamExchange p;
        ErrorMsg error;
        ASSERT_TRUE(
            p.SetParameters("S_Command=Set_StatisticSignal SP_StatisticSignal=1 SP_StatisticDepth=100", error, true));
        const size_t from = SentCount();
        ASSERT_EQ(m_Sensor->SensorCommand(p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        const std::vector<std::string> sent = SentSince(from);
        if (mode == 1) {
            EXPECT_EQ(sent, readBack);
            const ParamExchange::Entry* answers = p.FindParameter("SA_AutomaticSetupNivora", ParamExchange::STRING);
            ASSERT_NE(answers, nullptr);
            EXPECT_NE(std::string(answers->m_StringValue.c_str()).find("STATISTICSIGNAL"), std::string::npos);
        } else {
            EXPECT_EQ(sent, std::vector<std::string>{readBack.front()});
        }
    }
}

TEST_F(QNV898xSetupOnPty, VideoOutputsOffOnTheConnectedInterfaceOnly)
{
    // Data go out on Ethernet while the driver is connected over RS-422: the
    // RS-422 video outputs are switched off.
    Family().m_DataOutInterface.store(2);
    ParamExchange p;
    size_t from = SentCount();
    ASSERT_EQ(Family().DisableVideoSignalForActiveInterface(p, nullptr), ERR_NOERROR)
        << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::vector<std::string> sent = SentSince(from);
    // Has to hold before back() is used below, which is not defined for an empty vector.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().rfind("OUT_RS422 ", 0), 0u) << sent.back();
    EXPECT_EQ(sent.back().find("RAW"), std::string::npos) << sent.back();

    // With the data output on the connected interface the hook succeeds without sending a single
    // command.
    Family().m_DataOutInterface.store(1);
    from = SentCount();
    ASSERT_EQ(Family().DisableVideoSignalForActiveInterface(p, nullptr), ERR_NOERROR);
    EXPECT_TRUE(SentSince(from).empty());
}

// The answer is a description from which a video page can be built: numbered static signals with
// their read command and answer parameter, and the threshold with its limits.
TEST_F(QNV898xSetupOnPty, VideoPageListsBothChannelsCorrectionTablesAndTheThreshold)
{
    ParamExchange p;
    ASSERT_EQ(m_Sensor->GetPossibleVideoSignals(p, nullptr), ERR_NOERROR)
        << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    auto text = [&](const char* name) {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
        // The fallbacks of the three helpers differ from all expected values, so a missing
        // parameter is reported as a mismatch and never followed as a null pointer.
        return e ? std::string(e->m_StringValue.c_str()) : std::string("<missing>");
    };
    auto count = [&](const char* name) {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : -1;
    };
    auto number = [&](const char* name) {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::DOUBLE);
        return e ? e->GetDouble() : -1.0;
    };
    // The command that activates a signal depends on where the data go out, so the expectation is
    // taken from the opened sensor and not fixed.
    const bool eth = Family().m_DataOutInterface.load() == 2;
    EXPECT_EQ(text("SA_ActivateSignalCmd"), eth ? "S_Command=Update_Output_ETH" : "S_Command=Update_Output_RS422");
    EXPECT_EQ(text("SA_ReadSignalCmd"), "S_Command=Get_VideoStreamSignal");
    EXPECT_EQ(count("SA_StaticVideoSignalsCnt"), 4);
    const char* const kTables[] = {"DarkCorrTable_Ch1", "LightCorrTable_Ch1", "DarkCorrTable_Ch2",
                                   "LightCorrTable_Ch2"};
    // Parameters count from 1 and the array from 0. Command and answer names come from the table
    // name: DarkCorrTable_Ch1 gives Get_DarkCorrTable_Ch1 and SA_DarkCorrTable_Ch1.
    for (int n = 1; n <= 4; ++n) {
        const std::string table = kTables[n - 1];
        const std::string index = "#" + std::to_string(n);
        EXPECT_EQ(text(("SA_StaticVideoSignalName" + index).c_str()), table);
        EXPECT_EQ(text(("SA_StaticVideoSignalCmd" + index).c_str()), "Get_" + table);
        EXPECT_EQ(text(("SA_StaticVideoSignalParameter" + index).c_str()), "SA_" + table);
        EXPECT_EQ(count(("SA_StaticVideoPixelValueMax" + index).c_str()), 4095);
    }
    // The numbering has to end with the count of 4 reported above; a fifth name would contradict
    // it.
    EXPECT_EQ(p.FindParameter("SA_StaticVideoSignalName#5"), nullptr);
    EXPECT_EQ(text("SA_ThresholdCmd"), "MinimumThreshold");
    EXPECT_EQ(text("SA_ThresholdParameter"), "MinimumThreshold");
    EXPECT_EQ(number("SA_ThresholdMin"), 0.5);
    EXPECT_EQ(number("SA_ThresholdMax"), 100.0);
}

}  // namespace
