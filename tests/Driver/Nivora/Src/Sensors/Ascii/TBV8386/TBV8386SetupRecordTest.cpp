// The TBV8386's setup record on its simulator over a pty: with the spike
// correction off the sensor tells no numbers, and the record's line sends
// only numbers the sensor tells at the replay (none when it is off
// already); it replays to its end and to the same record.
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Support/AsciiSensorOnPty.h"
#include "Support/SetupRecordCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TBV8386SetupRecord : public AsciiSensorOnPty<SensorTBV8386> {
protected:
    void SetUp() override { OpenOnPty("TBV8386"); }
    // The correction on, with numbers other than the defaults.
    void SwitchSpikeCorrectionOn()
    {
        ParamExchange spike;
        spike.SetParameter("SP_SpikeCorrection", int32_t(1), true);
        spike.SetParameter("SP_NbrEvaluatedValues", int32_t(7), true);
        spike.SetParameter("SP_ToleranceRange", 0.25, true);
        spike.SetParameter("SP_NbrCorrectedValues", int32_t(3), true);
        ASSERT_EQ(Run("Set_SpikeCorrection", spike), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
};

}  // namespace

TEST_F(TBV8386SetupRecord, SpikeCorrectionOffReplaysWithoutNumbersNobodyTold)
{
    // Switched off, the sensor keeps numbers it does not tell.
    m_Sim.SetEntry("answer", "SPIKECORR", "OFF 12 0.500000 4");
    ParamExchange get;
    ASSERT_EQ(Run("Get_SpikeCorrection", get), 0);
    ASSERT_EQ(get.FindParameter("SA_NbrEvaluatedValues"), nullptr);
    const std::string first = CompleteSetupRecordOf(*m_Sensor);
    EXPECT_NE(first.find("S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0\r\n"), std::string::npos) << first;

    // Off already: the line sends nothing, and the lines behind it still go.
    ParamExchange roi;
    roi.SetParameter("SP_ROIStart", int32_t(10), true);
    roi.SetParameter("SP_ROIEnd", int32_t(700), true);
    ASSERT_EQ(Run("Set_ROI", roi), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, first), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 12 0.500000 4");
    EXPECT_EQ(m_Sim.Body("ROI"), "0 767");
    const std::string second = CompleteSetupRecordOf(*m_Sensor);
    EXPECT_EQ(BelowSetupHeader(first), BelowSetupHeader(second));

    // Switched on since: off again with the numbers the sensor tells now.
    ASSERT_NO_FATAL_FAILURE(SwitchSpikeCorrectionOn());
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, first), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 7 0.250000 3");
}

TEST_F(TBV8386SetupRecord, OnlyARecordLineGoesWithoutTheNumbers)
{
    m_Sim.SetEntry("answer", "SPIKECORR", "OFF 12 0.500000 4");
    // A caller's own command keeps its required numbers.
    {
        ParamExchange off;
        off.SetParameter("SP_SpikeCorrection", int32_t(0), true);
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(Run("Set_SpikeCorrection", off), -25);
        EXPECT_EQ(m_Sim.Commands().size(), mark);
        EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 12 0.500000 4");
        m_Sensor->m_SensorErrorMsg.Clear();
    }

    XJStringA header;
    m_Sensor->MakeSetupHeader(header);
    struct Case {
        bool onBefore;
        const char* line;
        ERR_CODE result;
        // The SPIKECORR line sent, null for none.
        const char* sent;
    };
    const Case cases[] = {
        {false, "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0\r\n", 0, nullptr},
        {true, "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0\r\n", 0, "SPIKECORR OFF 7 0.250000 3\r\n"},
        {false,
         "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0 SP_NbrEvaluatedValues=4 SP_ToleranceRange=0.5 "
         "SP_NbrCorrectedValues=2\r\n",
         0, "SPIKECORR OFF 4 0.500000 2\r\n"},
        {false, "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=1\r\n", -25, nullptr},
    };
    for (const Case& c : cases) {
        if (c.onBefore) {
            ASSERT_NO_FATAL_FAILURE(SwitchSpikeCorrectionOn());
        }
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(LoadSetupRecord(*m_Sensor, std::string(header.c_str()) + c.line), c.result) << c.line;
        std::vector<std::string> spike;
        const std::vector<std::string> sent = m_Sim.Commands();
        for (size_t i = mark; i < sent.size(); ++i) {
            if (sent[i].rfind("SPIKECORR ", 0) == 0) {
                spike.push_back(sent[i]);
            }
        }
        EXPECT_EQ(spike, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.line;
        m_Sensor->m_SensorErrorMsg.Clear();
    }
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 4 0.500000 2");
}
