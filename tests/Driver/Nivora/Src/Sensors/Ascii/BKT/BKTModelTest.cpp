// The BKT without a device: the cached channel count, colour space and
// output selection kept from commands and answers, the frame layout, the
// value scaling and error codes, the time stamp, the setup-record filter.
#include "Src/Sensors/Ascii/BKT/SensorBKT.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace BKTModelTests {

class BKTModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sensor.reset(new SensorBKT(m_Logs));
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
        m_Sensor->ResetOutputState();
    }
    void TearDown() override
    {
        m_Log.reset();
        m_Sensor.reset();
    }
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }
    ERR_CODE Line(ParamExchange& p, const char* command, std::string& line)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        XJBinaryBuffer out;
        const ERR_CODE r = m_Sensor->BuildCommand(p, out);
        line.assign(out.c_str(), size_t(out.GetLength()));
        return r;
    }
    std::vector<int32> Frame() const
    {
        std::vector<int32> list;
        for (int32 j = 0; j < m_Sensor->TransmittedCount(); ++j) {
            list.push_back(m_Sensor->OutputIndexAt(j));
        }
        return list;
    }
    // Data output on, then a Set_Output with the given flags on, the others off.
    void Select(std::initializer_list<const char*> on)
    {
        m_Sensor->m_DataOutInterface.store(1);
        ParamExchange p;
        for (int c = 1; c <= 28; ++c) {
            p.SetParameter(XJStringA::FormatS("SP_OutputCh%02d", c).c_str(), int32_t(0), true);
        }
        for (const char* n : {"SP_OutputTemperature", "SP_OutputWavelength", "SP_OutputTimestamp"}) {
            p.SetParameter(n, int32_t(0), true);
        }
        for (const char* n : on) {
            p.SetParameter(n, int32_t(1), true);
        }
        ASSERT_EQ(Apply(p, "Set_Output"), ERR_NOERROR);
    }

    XJLogFileList m_Logs;
    std::unique_ptr<SensorBKT> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};

TEST_F(BKTModel, ChannelCountStandsInOnlyWhileUnknown)
{
    ParamExchange none;
    ASSERT_EQ(Apply(none, "Get_ChannelCount"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_ChannelCount.load(), 7);

    ParamExchange fourteen;
    fourteen.SetParameter("SA_ChannelCount", int32_t(14), true);
    ASSERT_EQ(Apply(fourteen, "Get_ChannelCount"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_ChannelCount.load(), 14);
    EXPECT_EQ(m_Log->Count("m_ChannelCount= 14 (from SA_ChannelCount)"), 1);

    // An answer without the count keeps the known one.
    for (const char* command : {"Get_ChannelCount", "Get_AllParameters"}) {
        ParamExchange without;
        without.SetParameter("SA_DataOutInterface", int32_t(1), true);
        ASSERT_EQ(Apply(without, command), ERR_NOERROR) << command;
        EXPECT_EQ(m_Sensor->m_ChannelCount.load(), 14) << command;
    }

    // Out of range: the error, the data output of the same answer taken,
    // the colour space not.
    ParamExchange bad;
    bad.SetParameter("SA_DataOutInterface", int32_t(0), true);
    bad.SetParameter("SA_ChannelCount", int32_t(29), true);
    bad.SetParameter("SA_ColorSpace", int32_t(2), true);
    EXPECT_EQ(Apply(bad, "Get_AllParameters"), ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 0);
    EXPECT_EQ(m_Sensor->m_ChannelCount.load(), 14);
    EXPECT_EQ(m_Sensor->m_ColorSpace.load(), -1);
}

TEST_F(BKTModel, OutputSelectionAndFrameLayout)
{
    // Data output off: nothing is taken, nothing marked.
    m_Sensor->m_DataOutInterface.store(0);
    ParamExchange off;
    off.SetParameter("SP_OutputCh01", int32_t(1), true);
    ASSERT_EQ(Apply(off, "Set_Output"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->OutputBits(), 0u);
    EXPECT_EQ(off.FindParameter("CP_SensorDataChanged"), nullptr);

    Select({"SP_OutputCh05", "SP_OutputWavelength"});
    EXPECT_EQ(Frame(), (std::vector<int32>{24, 25, 26, 28}));
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), 3);

    Select({"SP_OutputTemperature"});
    EXPECT_TRUE(Frame().empty());
    Select({"SP_OutputCh01"});
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), -1);
    Select({"SP_OutputCh01", "SP_OutputTemperature"});
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), 3);

    std::vector<std::string> keep;
    for (int c = 1; c <= 28; ++c) {
        keep.push_back(XJStringA::FormatS("SP_OutputCh%02d", c).c_str());
    }
    ParamExchange all;
    for (const std::string& n : keep) {
        all.SetParameter(n.c_str(), int32_t(1), true);
    }
    for (const char* n : {"SP_OutputTemperature", "SP_OutputWavelength", "SP_OutputTimestamp"}) {
        all.SetParameter(n, int32_t(1), true);
    }
    ASSERT_EQ(Apply(all, "Set_Output"), ERR_NOERROR);
    ASSERT_EQ(m_Sensor->TransmittedCount(), 168);
    EXPECT_EQ(m_Sensor->OutputIndexAt(167), 167);
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 5);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 262144.0);

    // The data output switched off clears every bit.
    ParamExchange none;
    none.SetParameter("SA_DataOutInterface", int32_t(0), true);
    ASSERT_EQ(Apply(none, "Get_AllParameters"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->OutputBits(), 0u);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(BKTModel, OutputInfoGathersTheChannelExtras)
{
    Select({"SP_OutputCh02", "SP_OutputTemperature"});
    ParamExchange info;
    for (int c = 1; c <= 28; ++c) {
        info.SetParameter(XJStringA::FormatS("SA_OutputCh%02dColor1", c).c_str(), int32_t(c == 2 || c == 3), true);
        info.SetParameter(XJStringA::FormatS("SA_OutputCh%02dTemperature", c).c_str(), int32_t(0), true);
        info.SetParameter(XJStringA::FormatS("SA_OutputCh%02dTimestamp", c).c_str(), int32_t(c == 5), true);
    }
    ASSERT_EQ(Apply(info, "Get_OutputInfo"), ERR_NOERROR);
    // Channel 3 added; the temperature of no channel is on any more, the
    // time stamp of one is.
    EXPECT_EQ(Frame(), (std::vector<int32>{6, 7, 8, 11, 12, 13, 14, 17}));

    // The same answer again keeps the layout.
    ASSERT_EQ(Apply(info, "Get_OutputInfo"), ERR_NOERROR);
    EXPECT_EQ(Frame(), (std::vector<int32>{6, 7, 8, 11, 12, 13, 14, 17}));
    EXPECT_EQ(m_Log->Count("m_Output.oCh03= 1 (from SA_OutputCh03Color1"), 1);
}

TEST_F(BKTModel, ValuesErrorsAndTimestamps)
{
    Select({"SP_OutputCh01", "SP_OutputCh02", "SP_OutputTimestamp"});
    // Unknown colour space: the raw value.
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(1310, 0), 1310.0);
    m_Sensor->m_ColorSpace.store(0);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(1310, 0), 1.0);
    m_Sensor->m_ColorSpace.store(1);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(1310, 0), (1310.0 - 21800.0) / 218000.0);
    m_Sensor->m_ColorSpace.store(2);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(130900, 1), 0.0);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(1500, 3), 1.5);

    EXPECT_TRUE(m_Sensor->IsValidValue(262072, 0, 0.0));
    EXPECT_FALSE(m_Sensor->IsValidValue(262073, 0, 0.0));
    EXPECT_TRUE(m_Sensor->IsRawErrorValue(262073, 0));
    EXPECT_TRUE(m_Sensor->IsValidValue(262143, 3, 0.0));
    EXPECT_FALSE(m_Sensor->IsRawErrorValue(262143, 3));
    EXPECT_FALSE(m_Sensor->IsValidValue(5, 40, 0.0));

    struct Code {
        int32 raw;
        double value;
    };
    for (const Code& c : {Code{262073, -1e10}, Code{262074, -1e10}, Code{262075, -1e10 - 3}, Code{262076, -1e10},
                          Code{262077, -1e10 - 5}, Code{262079, -1e10 - 7}, Code{262080, -1e10}, Code{262083, -1e10}}) {
        EXPECT_EQ(m_Sensor->ErrorValue(c.raw, 0, 1), c.value) << c.raw;
    }
    m_Sensor->m_DataOutInterface.store(0);
    EXPECT_EQ(m_Sensor->ErrorValue(262075, 0, 1), -1e10);

    // The frame's time stamp is the largest of its channels'.
    m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp = 0.0;
    m_Sensor->ExtractSensorTimestamp(3, 1500);
    m_Sensor->ExtractSensorTimestamp(7, 1200);
    m_Sensor->ExtractSensorTimestamp(4, 9000);  // a colour value
    EXPECT_DOUBLE_EQ(m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp, 1500.0);
}

TEST_F(BKTModel, BuiltFlagsOfDefaultsAndRestart)
{
    std::string line;
    for (int32 type : {0, 1, 2}) {
        ParamExchange p;
        p.SetParameter("SP_DefaultType", type, true);
        ASSERT_EQ(Line(p, "Set_Default", line), ERR_NOERROR);
        int32 change = -1;
        ErrorMsgNoError ignored;
        p.ExtractParameter("CP_InterfaceParamsChange", change, ignored, false);
        EXPECT_EQ(change, type == 1 ? 0 : 1) << type;
    }
    ParamExchange reset;
    ASSERT_EQ(Line(reset, "Reset_Boot", line), ERR_NOERROR);
    EXPECT_EQ(line, "RESET\r\n");
    double sleep = 0.0;
    ErrorMsgNoError ignored;
    reset.ExtractParameter("CP_SleepBeforeSensorAnswer", sleep, ignored, false);
    EXPECT_DOUBLE_EQ(sleep, 2100.0);
    ParamExchange own;
    own.SetParameter("CP_SleepBeforeSensorAnswer", 50.0, true);
    ASSERT_EQ(Line(own, "Reset_Boot", line), ERR_NOERROR);
    own.ExtractParameter("CP_SleepBeforeSensorAnswer", sleep, ignored, false);
    EXPECT_DOUBLE_EQ(sleep, 50.0);
}

TEST_F(BKTModel, MarkedLinesLeaveTheRecordWithTheirLineEnds)
{
    const std::string marker = SensorBKT::kRemoveMarker;
    XJStringA record(("# Setup\r\nS_Command=\"Set_Gain\" SP_Channel=1 SP_Gain=2\r\n"
                      "S_Command=\"Set_DarkCorrOffset\" SP_Channel=1 SP_Temporary=\"" +
                      marker +
                      "\"\r\n"
                      "S_Command=\"Set_WhiteCorrFactor\" SP_Temporary=\"" +
                      marker +
                      "\"\r\n"
                      "S_Command=\"Save_MeasureParameters\" \r\n")
                         .c_str());
    EXPECT_TRUE(m_Sensor->AddPostSensorSpecificStep(record, nullptr));
    EXPECT_EQ(std::string(record.c_str()),
              "# Setup\r\nS_Command=\"Set_Gain\" SP_Channel=1 SP_Gain=2\r\nS_Command=\"Save_MeasureParameters\" \r\n");

    XJStringA plain("A\r\nB\r\n");
    EXPECT_TRUE(m_Sensor->AddPostSensorSpecificStep(plain, nullptr));
    EXPECT_EQ(std::string(plain.c_str()), "A\r\nB\r\n");
}

}  // namespace BKTModelTests
