// The TBV8386's setup record on its simulator over a pty: with the spike
// correction off the record still holds the numbers its Set_ sends, so it
// replays to its end and to the same record; older records without them
// load.
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Support/AsciiSensorOnPty.h"
#include "Support/SetupRecordCalls.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_F(TBV8386SetupRecord, SpikeCorrectionOffReplaysWithTheNumbersTheSensorKeeps)
{
    // The sensor answers "OFF" alone; the record's line must carry the
    // numbers the Set_ sends.
    ASSERT_EQ(m_Sim.Body("SPIKECORR"), "OFF");
    const std::string first = CompleteSetupRecordOf(*m_Sensor);
    EXPECT_NE(first.find("S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0 SP_NbrEvaluatedValues=10 "
                         "SP_ToleranceRange=0.1 SP_NbrCorrectedValues=1\r\n"),
              std::string::npos)
        << first;
    // A plain read keeps what the sensor said.
    ParamExchange get;
    ASSERT_EQ(Run("Get_SpikeCorrection", get), 0);
    EXPECT_EQ(get.FindParameter("SA_NbrEvaluatedValues"), nullptr);

    // Changed, then replayed: every line is sent and the setting is back.
    ASSERT_NO_FATAL_FAILURE(SwitchSpikeCorrectionOn());
    ParamExchange roi;
    roi.SetParameter("SP_ROIStart", int32_t(10), true);
    roi.SetParameter("SP_ROIEnd", int32_t(700), true);
    ASSERT_EQ(Run("Set_ROI", roi), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, first), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sim.Body("SPIKECORR"), "OFF 10 0.100000 1");
    // The last line of the record reached the sensor too.
    EXPECT_EQ(m_Sim.Body("ROI"), "0 767");

    const std::string second = CompleteSetupRecordOf(*m_Sensor);
    EXPECT_EQ(BelowSetupHeader(first), BelowSetupHeader(second));
}

TEST_F(TBV8386SetupRecord, NumbersOfTheCorrectionFollowWhatWasSent)
{
    ASSERT_NO_FATAL_FAILURE(SwitchSpikeCorrectionOn());
    // A device that answers "OFF" alone once the correction is off.
    m_Sim.SetEntry("answer", "SPIKECORR", "OFF");
    const std::string record = SetupRecordOf(*m_Sensor);
    EXPECT_NE(record.find("S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0 SP_NbrEvaluatedValues=7 "
                          "SP_ToleranceRange=0.25 SP_NbrCorrectedValues=3\r\n"),
              std::string::npos)
        << record;

    // A record written before the numbers were written holds "OFF" alone:
    // it loads, the correction's numbers going with it; on stays strict.
    XJStringA header;
    m_Sensor->MakeSetupHeader(header);
    struct Case {
        const char* line;
        ERR_CODE result;
        const char* sent;
    };
    const Case cases[] = {
        {"S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0\r\n", 0, "SPIKECORR OFF 7 0.250000 3\r\n"},
        {"S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=0 SP_NbrEvaluatedValues=4 SP_ToleranceRange=0.5 "
         "SP_NbrCorrectedValues=2\r\n",
         0, "SPIKECORR OFF 4 0.500000 2\r\n"},
        {"S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=1\r\n", -25, nullptr},
    };
    for (const Case& c : cases) {
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(LoadSetupRecord(*m_Sensor, std::string(header.c_str()) + c.line), c.result) << c.line;
        const std::vector<std::string> sent = m_Sim.Commands();
        if (c.sent) {
            ASSERT_EQ(sent.size(), mark + 1) << c.line;
            EXPECT_EQ(sent[mark], c.sent);
        } else {
            EXPECT_EQ(sent.size(), mark) << c.line;
        }
        m_Sensor->m_SensorErrorMsg.Clear();
    }
}
