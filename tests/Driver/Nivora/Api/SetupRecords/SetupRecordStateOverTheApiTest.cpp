// A record loaded back leaves the sensor as it was saved, also where one
// Set_ line per setting cannot say it all: table entries added after the
// save go, per-channel settings are written after an open that read no
// parameters (or the record says it lacks them). Through the library's
// exports, on the simulators over their pseudo-terminals.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/SetupRecordText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

class SetupRecordState : public AsciiSimOverTheApi<> {
protected:
    // The record and the result of "Get_Setup".
    std::string GetSetup(int32_t& result)
    {
        result = ExecSCmd(m_Handle, "Get_Setup");
        return ApiText(m_Handle, "SA_SetupRecord");
    }
    std::string GetSetup()
    {
        int32_t result = 0;
        const std::string record = GetSetup(result);
        EXPECT_EQ(result, 0) << ApiError(m_Handle);
        EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
        return record;
    }
    int32_t Load(const std::string& record)
    {
        ClearAllParameters(m_Handle);
        EXPECT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", record.c_str()), 0);
        return ExecSCmd(m_Handle, "Set_Setup");
    }
    int32_t Run(const char* line)
    {
        ClearAllParameters(m_Handle);
        const int32_t r = SetParameters(m_Handle, line);
        return r != 0 ? r : SensorCommand(m_Handle);
    }
};

}  // namespace

TEST_F(SetupRecordState, TBV8566TableEntriesAddedAfterTheSaveAreGoneAfterTheReplay)
{
    ASSERT_NO_FATAL_FAILURE(CreateOnSim("TBV8566", 70));
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    const std::string statistics = m_Sim.Body("STATISTICSIGNAL");
    const std::string masters = m_Sim.Body("MASTERSIGNAL");
    const std::string saved = GetSetup();

    // SEG2_B and B held nothing when the record was written.
    ASSERT_EQ(Run("S_Command=\"Set_StatisticSignal\" SP_StatisticSignal=9 SP_StatisticDepth=30"), 0)
        << ApiError(m_Handle);
    ASSERT_EQ(Run("S_Command=\"Set_MasterSignal\" SP_MasterSignal=1 SP_MasterValue=2.0"), 0) << ApiError(m_Handle);
    // And a saved entry changed.
    ASSERT_EQ(Run("S_Command=\"Set_StatisticSignal\" SP_StatisticSignal=2 SP_StatisticDepth=7"), 0)
        << ApiError(m_Handle);
    // Entries on the computed signals the saved computation table names.
    ASSERT_EQ(Run("S_Command=\"Set_StatisticSignal\" SP_StatisticSignal=-1 SP_StatisticSignalName=\"CALC1\" "
                  "SP_StatisticDepth=12"),
              0)
        << ApiError(m_Handle);
    ASSERT_EQ(Run("S_Command=\"Set_MasterSignal\" SP_MasterSignal=-1 SP_MasterSignalName=\"C4\" SP_MasterValue=1.5"), 0)
        << ApiError(m_Handle);
    ASSERT_NE(m_Sim.Body("STATISTICSIGNAL").find("SEG2_B 30"), std::string::npos);
    ASSERT_NE(m_Sim.Body("STATISTICSIGNAL").find("CALC1"), std::string::npos) << m_Sim.Body("STATISTICSIGNAL");
    ASSERT_NE(m_Sim.Body("MASTERSIGNAL").find("MASTERSIGNAL B 2.000"), std::string::npos);
    ASSERT_NE(m_Sim.Body("MASTERSIGNAL").find("C4"), std::string::npos) << m_Sim.Body("MASTERSIGNAL");

    ASSERT_EQ(Load(saved), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.Body("STATISTICSIGNAL"), statistics);
    EXPECT_EQ(m_Sim.Body("MASTERSIGNAL"), masters);
    EXPECT_EQ(BelowSetupHeader(GetSetup()), BelowSetupHeader(saved));
}

TEST_F(SetupRecordState, BKTOpenedWithoutTheAutomaticModeSavesItsChannels)
{
    ASSERT_NO_FATAL_FAILURE(CreateOnSim("BKT", 61));
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", 0), 0);
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    const std::string saved = GetSetup();
    // The simulated sensor has seven channels.
    for (const char* command : {"Set_IntegrationTime", "Set_Gain", "Set_Averaging"}) {
        const std::string line = std::string("S_Command=\"") + command + "\" SP_Channel=";
        EXPECT_EQ(CountOf(saved, line), 7u) << command << "\n" << saved;
        EXPECT_EQ(saved.find(line + "8 "), std::string::npos) << saved;
    }
    EXPECT_NE(saved.find("S_Command=\"Set_Gain\" SP_Channel=3 SP_Gain=3\r\n"), std::string::npos) << saved;

    ASSERT_EQ(Run("S_Command=\"Set_Gain\" SP_Channel=3 SP_Gain=6"), 0) << ApiError(m_Handle);
    ASSERT_NE(m_Sim.Body("GAIN").find("GAIN CH03 6"), std::string::npos);
    ASSERT_EQ(Load(saved), 0) << ApiError(m_Handle);
    EXPECT_NE(m_Sim.Body("GAIN").find("GAIN CH03 3"), std::string::npos) << m_Sim.Body("GAIN");
    EXPECT_EQ(BelowSetupHeader(GetSetup()), BelowSetupHeader(saved));
}

TEST_F(SetupRecordState, BKTWhoseChannelCountCannotBeReadSaysItsRecordLacksTheChannels)
{
    ASSERT_NO_FATAL_FAILURE(CreateOnSim("BKT", 61));
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", 0), 0);
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    m_Sim.SetEntry("error", "GETCHANNELCNT", "E101 Command not available");
    int32_t result = 0;
    const std::string record = GetSetup(result);
    EXPECT_EQ(result, -26);
    const std::string error = ApiError(m_Handle);
    for (const char* command : {"Get_ChannelCount", "Get_IntegrationTime", "Get_Gain", "Get_Averaging"}) {
        EXPECT_NE(error.find(command), std::string::npos) << command << ": " << error;
        EXPECT_NE(record.find(std::string("# !!ERROR!! Command \"") + command + "\""), std::string::npos) << record;
    }
    EXPECT_EQ(record.find("S_Command=\"Set_Gain\""), std::string::npos) << record;
    // The settings one line holds are there all the same.
    EXPECT_NE(record.find("S_Command=\"Set_WhiteLED\" SP_WhiteLED=50\r\n"), std::string::npos) << record;
}

namespace {

// The families whose Set_SpikeCorrection sends its three numbers also with
// the correction off.
struct SpikeRow {
    const char* model;
    int32_t type;
};

void PrintTo(const SpikeRow& row, std::ostream* out)
{
    *out << row.model;
}

class SpikeNumbers : public SetupRecordState, public ::testing::WithParamInterface<SpikeRow> {};

}  // namespace

TEST_P(SpikeNumbers, NeitherACallNorAReplaySendsNumbersNobodyToldOrGave)
{
    ASSERT_NO_FATAL_FAILURE(CreateOnSim(GetParam().model, GetParam().type));
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // Switched off, the sensor keeps numbers it does not tell.
    m_Sim.SetEntry("answer", "SPIKECORR", "OFF 12 0.500000 4");
    const char* const off = "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0";
    size_t mark = m_Sim.Commands().size();
    EXPECT_EQ(Run(off), -25) << ApiError(m_Handle);
    EXPECT_EQ(SentSince(mark), std::vector<std::string>{});

    int32_t result = 0;
    const std::string saved = GetSetup(result);
    ASSERT_NE(saved.find(std::string(off) + "\r\n"), std::string::npos) << saved;
    // Off already: the state matches and the line sends nothing.
    mark = m_Sim.Commands().size();
    ASSERT_EQ(Load(saved), 0) << ApiError(m_Handle);
    for (const std::string& line : SentSince(mark)) {
        EXPECT_NE(line.rfind("SPIKECORR ", 0), 0u) << line;
    }
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 12 0.500000 4");

    // Switched on since: off again with the numbers it tells now.
    ASSERT_EQ(Run("S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=1 SP_NbrEvaluatedValues=7 "
                  "SP_ToleranceRange=0.25 SP_NbrCorrectedValues=3"),
              0)
        << ApiError(m_Handle);
    ASSERT_EQ(Load(saved), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 7 0.250000 3");
}

INSTANTIATE_TEST_SUITE_P(Families, SpikeNumbers,
                         ::testing::Values(SpikeRow{"TBV8386", 37}, SpikeRow{"PRX8166", 29}, SpikeRow{"QNV8993", 39},
                                           SpikeRow{"QNV8904", 44}),
                         [](const ::testing::TestParamInfo<SpikeRow>& info) { return std::string(info.param.model); });
