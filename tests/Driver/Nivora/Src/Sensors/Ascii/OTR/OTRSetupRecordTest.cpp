// Setup records of the interferometric models on their simulated sensors
// (pty): the record a model writes loads back, a changed setting comes back
// with it, and records saved in the older form (the measuring method under
// its answer's name, chart limits as doubles) still load.
#include "OTRSim.h"

#include <algorithm>

namespace {

std::string OtrBelowHeader(const std::string& record)
{
    const size_t lf = record.find('\n');
    return lf == std::string::npos ? std::string() : record.substr(lf + 1);
}

bool OtrSent(const std::vector<std::string>& sent, const std::string& line)
{
    return std::find(sent.begin(), sent.end(), line) != sent.end();
}

}  // namespace

class OTRSetupRecord : public OTRSim {
protected:
    std::string GetSetup(ERR_CODE& result)
    {
        ParamExchange get;
        result = Run("Get_Setup", get);
        return OtrText(get, "SA_SetupRecord");
    }

    ERR_CODE SetSetup(const std::string& record)
    {
        ParamExchange set;
        set.SetParameter("SP_SetupRecord", XJStringA(record.c_str(), int(record.size())), true);
        return Run("Set_Setup", set);
    }

    std::string Header()
    {
        XJStringA header;
        m_Sensor->MakeSetupHeader(header);
        return header.c_str();
    }
};

class OTRSetupRecordOfModel : public OTRSetupRecord, public ::testing::WithParamInterface<const char*> {};

TEST_P(OTRSetupRecordOfModel, ItsRecordBringsAChangedSensorBack)
{
    Load(GetParam());
    ASSERT_EQ(OpenPty(), 0) << Error();
    const bool hasMethod = std::string(GetParam()) != "OTR3966";

    ERR_CODE got = -1;
    const std::string first = GetSetup(got);
    ASSERT_EQ(got, 0) << Error() << "\n" << first;
    EXPECT_EQ(first.find("!!ERROR!!"), std::string::npos) << first;
    // Each line in the form its Set_ command takes.
    EXPECT_NE(first.find("S_Command=\"Set_MeasChartScale\" SP_MeasChartScaleMode=1 SP_MeasChartMin=-1 "
                         "SP_MeasChartMax=1\r\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(first.find("SP_MeasureMethod"), std::string::npos) << first;
    EXPECT_EQ(first.find("Set_MeasureMethod") != std::string::npos, hasMethod) << first;

    // Changed after the export; each change reads back before the replay.
    ParamExchange level;
    level.SetParameter("SP_TriggerLevel", int32_t(1), true);
    ASSERT_EQ(Run("Set_TriggerLevel", level), 0) << Error();
    ParamExchange scale;
    scale.SetParameter("SP_MeasChartScaleMode", int32_t(0), true);
    scale.SetParameter("SP_MeasChartMin", int32_t(-5), true);
    scale.SetParameter("SP_MeasChartMax", int32_t(7), true);
    ASSERT_EQ(Run("Set_MeasChartScale", scale), 0) << Error();
    ParamExchange readLevel;
    ASSERT_EQ(Run("Get_TriggerLevel", readLevel), 0) << Error();
    EXPECT_EQ(OtrSimInt(readLevel, "SA_TriggerLevel"), 1);
    ParamExchange readScale;
    ASSERT_EQ(Run("Get_MeasChartScale", readScale), 0) << Error();
    EXPECT_EQ(OtrDouble(readScale, "SA_MeasChartMin"), -5.0);
    if (hasMethod) {
        ParamExchange method;
        method.SetParameter("SP_MeasureMode", int32_t(0), true);
        ASSERT_EQ(Run("Set_MeasureMethod", method), 0) << Error();
    }
    ASSERT_NE(OtrBelowHeader(GetSetup(got)), OtrBelowHeader(first));

    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(SetSetup(first), 0) << Error();
    EXPECT_FALSE(m_Log->Contains("Command failed (error ignored)")) << m_Log->Text();
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_TRUE(OtrSent(sent, "TRIGGERLEVEL HIGH\r\n"));
    EXPECT_TRUE(OtrSent(sent, "CHART_SCALE_MEAS_Y AUTO -1 1\r\n"));
    EXPECT_EQ(OtrSent(sent, "MEASMETHOD FINE\r\n") || OtrSent(sent, "MEASMETHOD STANDARD\r\n"), hasMethod);

    const std::string second = GetSetup(got);
    ASSERT_EQ(got, 0) << Error();
    EXPECT_EQ(OtrBelowHeader(second), OtrBelowHeader(first));
}

// With the additional parameters the material table comes first, with the
// stored settings a block for each; their lines load back like the settings.
TEST_P(OTRSetupRecordOfModel, ItsRecordWithTablesAndStoredSettingsLoadsBack)
{
    Load(GetParam());
    ASSERT_EQ(OpenPty(), 0) << Error();
    ParamExchange get;
    get.SetParameter("SP_IncludeAdditionalParameters", int32_t(1), true);
    get.SetParameter("SP_IncludeSavedSetups", int32_t(1), true);
    ASSERT_EQ(Run("Get_Setup", get), 0) << Error();
    const std::string record = OtrText(get, "SA_SetupRecord");
    EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
    ASSERT_NE(record.find("S_Command=\"Add_Material\" SP_MaterialName=\"BK7\""), std::string::npos) << record;
    ASSERT_NE(record.find("# Stored Setup Wafer"), std::string::npos) << record;

    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(SetSetup(record), 0) << Error();
    EXPECT_FALSE(m_Log->Contains("refused")) << m_Log->Text();
    EXPECT_FALSE(m_Log->Contains("Command failed (error ignored)")) << m_Log->Text();
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_TRUE(OtrSent(sent, "MATERIALADD \"BK7\" 1.516800 1.530000 0.000000 \"Optical glass, Schott\"\r\n"));
    EXPECT_TRUE(OtrSent(sent, "MEASSETTINGS STORE \"Wafer\"\r\n"));
    EXPECT_TRUE(OtrSent(sent, "MEASSETTINGS STORE \"Thin glass\"\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Models, OTRSetupRecordOfModel, ::testing::Values("OTR3866", "OTR3966", "OTR3066"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Records saved before named the measuring method after its answer and
// wrote the chart limits as the answer's doubles.
TEST_F(OTRSetupRecord, RecordsInTheOlderFormStillLoad)
{
    Load("OTR3866");
    ASSERT_EQ(OpenPty(), 0) << Error();
    struct Case {
        const char* line;
        const char* sent;
    };
    const Case cases[] = {
        {"S_Command=\"Set_MeasureMethod\" SP_MeasureMethod=0", "MEASMETHOD STANDARD\r\n"},
        {"S_Command=\"Set_MeasureMethod\" SP_MeasureMode=1", "MEASMETHOD FINE\r\n"},
        // Both names: the setting's own wins.
        {"S_Command=\"Set_MeasureMethod\" SP_MeasureMethod=1 SP_MeasureMode=0", "MEASMETHOD STANDARD\r\n"},
        {"S_Command=\"Set_MeasChartScale\" SP_MeasChartScaleMode=0 SP_MeasChartMin=-2.0 SP_MeasChartMax=3.0",
         "CHART_SCALE_MEAS_Y MANUAL -2 3\r\n"},
        {"S_Command=\"Set_MeasChartScale\" SP_MeasChartScaleMode=1 SP_MeasChartMin=-20 SP_MeasChartMax=30",
         "CHART_SCALE_MEAS_Y AUTO -20 30\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t mark = m_Sim.Commands().size();
        ASSERT_EQ(SetSetup(Header() + c.line + "\r\n"), 0) << Error();
        EXPECT_EQ(SentSince(mark), std::vector<std::string>{c.sent});
    }
}

// A limit with decimals is no whole number: the line fails and the replay
// stops there, sending nothing after it.
TEST_F(OTRSetupRecord, AChartLimitWithDecimalsStopsTheReplay)
{
    Load("OTR3966");
    ASSERT_EQ(OpenPty(), 0) << Error();
    const size_t mark = m_Sim.Commands().size();
    const std::string record = Header() +
                               "S_Command=\"Set_MeasChartScale\" SP_MeasChartScaleMode=0 SP_MeasChartMin=0.5 "
                               "SP_MeasChartMax=3.0\r\n"
                               "S_Command=\"Set_TriggerLevel\" SP_TriggerLevel=1\r\n";
    EXPECT_EQ(SetSetup(record), ERR_WRONG_PARAMETER);
    EXPECT_NE(Error().find("SP_MeasChartMin"), std::string::npos) << Error();
    EXPECT_TRUE(SentSince(mark).empty());
}

// The question keeps answering the sensor's numbers; only the record line
// carries them as the whole numbers its setting takes.
TEST_F(OTRSetupRecord, ChartLimitsWithDecimalsAreWrittenWhole)
{
    Load("OTR3966");
    m_Sim.SetEntry("answer", "CHART_SCALE_MEAS_Y", "MANUAL -1.5 2.4");
    ASSERT_EQ(OpenPty(), 0) << Error();
    ParamExchange scale;
    ASSERT_EQ(Run("Get_MeasChartScale", scale), 0) << Error();
    EXPECT_EQ(OtrDouble(scale, "SA_MeasChartMin"), -1.5);
    EXPECT_EQ(OtrDouble(scale, "SA_MeasChartMax"), 2.4);
    ERR_CODE got = -1;
    const std::string record = GetSetup(got);
    ASSERT_EQ(got, 0) << Error();
    EXPECT_NE(record.find("S_Command=\"Set_MeasChartScale\" SP_MeasChartScaleMode=0 SP_MeasChartMin=-2 "
                          "SP_MeasChartMax=2\r\n"),
              std::string::npos)
        << record;
}
