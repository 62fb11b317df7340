// A record loaded back leaves the sensor as it was saved, also where one
// Set_ line per setting cannot say it all: table entries added after the
// save go. Through the library's exports, on the simulators over their
// pseudo-terminals.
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
    ASSERT_NE(m_Sim.Body("STATISTICSIGNAL").find("SEG2_B 30"), std::string::npos);
    ASSERT_NE(m_Sim.Body("MASTERSIGNAL").find("MASTERSIGNAL B 2.000"), std::string::npos);

    ASSERT_EQ(Load(saved), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.Body("STATISTICSIGNAL"), statistics);
    EXPECT_EQ(m_Sim.Body("MASTERSIGNAL"), masters);
    EXPECT_EQ(BelowSetupHeader(GetSetup()), BelowSetupHeader(saved));
}
