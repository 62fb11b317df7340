// Answers of the QNV898x family read in process: keyword, keyword-set,
// output-selection, numeric and text answers, model by model.
#include "QNV898xTestModels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Fixture for one answer at a time: Read parses a body with a newly built model, and the lookups
// below then see just what that last Read stored. A test that compares two answers has to check
// the first before it reads the second.
class QNV898xAnswer : public ::testing::Test {
protected:
    // The command travels inside m_Params, which is rebuilt here together with the sensor, so no
    // value or error text of an earlier Read can satisfy a later check. The interpreter stores its
    // values in that same m_Params and hands the text it did not consume to m_Rest.
    ERR_CODE Read(int32 type, const char* command, const std::string& body)
    {
        m_Sensor = MakeQNV898xModel(type, m_Logs);
        m_Params = ParamExchange{XJStringA(command)};
        return InterpretQNV898xAnswer(*m_Sensor, m_Params, body, &m_Rest);
    }
    // A missing entry gives -12345 and not -1, because -1 is a real stored value here: it marks an
    // unknown keyword or a signal name without an index. With -1 as the fallback, those checks
    // would pass on an answer that stored nothing.
    int32 Int(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : -12345;
    }
    double Dbl(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::DOUBLE);
        return e ? e->GetDouble() : -12345.0;
    }
    // The fallback text keeps a missing entry apart from one that was stored without text, a
    // difference several tests below depend on.
    std::string Str(const char* name)
    {
        const ParamExchange::Entry* e = m_Params.FindParameter(name, ParamExchange::STRING);
        return e ? e->m_StringValue.c_str() : "<missing>";
    }
    bool Has(const char* name) { return m_Params.FindParameter(name) != nullptr; }
    std::string Error() { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }

    // Declared ahead of m_Sensor because members are destroyed in reverse order: the sensor is
    // built on m_Logs and has to go first.
    XJLogFileList m_Logs;
    std::unique_ptr<SensorQNV898x> m_Sensor;
    ParamExchange m_Params;
    std::string m_Rest;
};

// Positions count from 0: CH01 gives 0 and CH02 gives 1. The match is case sensitive, so
// slave_trigin is unknown where SLAVE_TRIGIN gives 3. The lists depend on the model: LED_CH02 is
// position 8 on type 47 and unknown on type 46, and 02ER1 is 3 on type 63 and unknown on type 46.
TEST_F(QNV898xAnswer, KeywordAnswersStoreThePosition)
{
    struct Case {
        int32 type;
        const char* command;
        const char* body;
        const char* param;
        int32 value;  // -1: unknown keyword, -15
    };
    const Case cases[] = {
        {46, "Get_SyncMode", "SLAVE_TRIGIN", "SA_SyncMode", 3},
        {46, "Get_SyncMode", "slave_trigin", "SA_SyncMode", -1},
        {62, "Get_ShutterMode", "MEAS", "SA_ShutterMode", 1},
        {46, "Get_ShutterMode", "SEARCH", "SA_ShutterMode", -1},
        {47, "Get_ShutterMode_Ch2", "2TIMES", "SA_ShutterMode_Ch2", 4},
        {46, "Get_AnalogRange", "4-20MA", "SA_AnalogRange", 5},
        {63, "Get_AnalogRange", "0-10V", "SA_AnalogRange", 2},
        {47, "Get_MeasurePeak_Ch2", "F_S", "SA_MeasurePeak_Ch2", 2},
        {46, "Get_MeasPeakDist", "H", "SA_MeasPeakDist", 2},
        {47, "Get_MeasPeakThick_Ch1", "L_SL", "SA_MeasPeakThick_Ch1", 1},
        {46, "Get_TriggerSource", "ENCODER2", "SA_TriggerSource", 5},
        {47, "Get_LightSource_Ch2", "MEDIUM", "SA_LightSource_Ch2", 1},
        {47, "Get_LEDControl_Ch1", "ON", "SA_LEDControl_Ch1", 1},
        {63, "Get_RefractiveCorrection_Ch2", "OFF", "SA_RefractiveCorrection_Ch2", 0},
        // The model lists.
        {47, "Get_KeyFunction1", "LED_CH02", "SA_KeyFunction1", 8},
        {63, "Get_KeyFunction2", "DARKCORR_CH01", "SA_KeyFunction2", 5},
        {46, "Get_KeyFunction1", "LED_CH02", "SA_KeyFunction1", -1},
        {62, "Get_KeyFunction1", "MASTERRESET", "SA_KeyFunction1", 3},
        {46, "Get_ErrorOutput2", "ERRORLIMIT", "SA_ErrorOutput2", 7},
        {62, "Get_ErrorOutput1", "01ER3", "SA_ErrorOutput1", 8},
        {46, "Get_ErrorOutput2", "02ER1", "SA_ErrorOutput2", -1},
        {63, "Get_ErrorOutput2", "02ER1", "SA_ErrorOutput2", 3},
        {47, "Get_ErrorOutput1", "0102ER3", "SA_ErrorOutput1", 10},
        {63, "Get_WebActiveChannel", "CH02", "SA_WebActiveChannel", 1},
        {62, "Get_WebActiveChannel", "CH01", "SA_WebActiveChannel", 0},
        {62, "Get_WebActiveChannel", "CH02", "SA_WebActiveChannel", -1},
    };
    for (const Case& c : cases) {
        const ERR_CODE r = Read(c.type, c.command, c.body);
        // An unknown keyword still stores its parameter, as -1, so this check stands ahead of the
        // branch and holds for both outcomes. The presence of the parameter is no sign of success;
        // the return code decides.
        EXPECT_EQ(Int(c.param), c.value) << c.type << " " << c.command << " " << c.body;
        if (c.value >= 0) {
            EXPECT_EQ(r, ERR_NOERROR) << c.command << ": " << Error();
            EXPECT_EQ(m_Rest, "");
        } else {
            EXPECT_EQ(r, ERR_UNKNOWN_SENSOR_ANSWER) << c.command;
            const std::string text = std::string("Value '") + c.body + "' for parameter '" + c.param + "' is unknown";
            EXPECT_NE(Error().find(text), std::string::npos) << Error();
        }
    }
    // A further token is left for the answer check to refuse.
    EXPECT_EQ(Read(46, "Get_SyncMode", "MASTER EXTRA"), ERR_NOERROR);
    EXPECT_EQ(m_Rest, "EXTRA");
}

// A set answer writes 1 for the flags it lists and 0 for the others of the same list. "RS422
// ETHERNET" therefore yields 1, 0, 1, 0 and not just two entries, which is how an answer can show
// that an output is off.
TEST_F(QNV898xAnswer, KeywordSetsSetEveryFlagOfTheList)
{
    ASSERT_EQ(Read(46, "Get_DataOutInterface", "RS422 ETHERNET"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputRS422"), 1);
    EXPECT_EQ(Int("SA_OutputAnalog"), 0);
    EXPECT_EQ(Int("SA_OutputEthernet"), 1);
    EXPECT_EQ(Int("SA_OutputErrorOut"), 0);
    ASSERT_EQ(Read(63, "Get_DataOutInterface", "NONE"), ERR_NOERROR) << Error();
    // NONE is accepted as a keyword that sets nothing. The four zeros are really stored, since Int
    // would give -12345 for an absent flag.
    for (const char* name : {"SA_OutputRS422", "SA_OutputAnalog", "SA_OutputEthernet", "SA_OutputErrorOut"}) {
        EXPECT_EQ(Int(name), 0) << name;
    }
    // An unknown token fails the answer, but the flags on both sides of it are stored all the
    // same. Code that reads the flags without looking at the return code would see a plausible
    // selection.
    EXPECT_EQ(Read(46, "Get_DataOutInterface", "RS422 USB ANALOG"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Value 'USB' for actual command is unknown at Nivora"), std::string::npos) << Error();
    EXPECT_EQ(Int("SA_OutputRS422"), 1);
    EXPECT_EQ(Int("SA_OutputAnalog"), 1) << "tokens after the unknown one are still read";

    ASSERT_EQ(Read(62, "Get_ResamplingDevice", "ANALOG"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_ResampleRS422"), 0);
    EXPECT_EQ(Int("SA_ResampleAnalog"), 1);
    EXPECT_EQ(Int("SA_ResampleEthernet"), 0);

    ASSERT_EQ(Read(46, "Get_OutputVideo_HTTP", "01RAW 01LIGHT_TABLE"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputVideoRaw_Ch1_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputVideoLightTable_Ch1_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputVideoDark_Ch1_HTTP"), 0);
    // The one-channel model writes no channel-2 flags, not even as 0. That is why 02RAW is refused
    // for type 46 just below and sets a flag for type 47.
    EXPECT_FALSE(Has("SA_OutputVideoRaw_Ch2_HTTP"));
    EXPECT_EQ(Read(46, "Get_OutputVideo_HTTP", "02RAW"), ERR_UNKNOWN_SENSOR_ANSWER);
    ASSERT_EQ(Read(47, "Get_OutputVideo_HTTP", "02RAW"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputVideoRaw_Ch2_HTTP"), 1);

    // The command with a channel suffix stores under the same parameter names as the one without
    // it, so both forms can be applied by the same rows.
    ASSERT_EQ(Read(63, "Get_OutputVideo_HTTP_Ch2", "02DARK"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputVideoDark_Ch2_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputVideoRaw_Ch2_HTTP"), 0);
    EXPECT_EQ(Read(62, "Get_OutputVideo_HTTP_Ch1", "02DARK"), ERR_UNKNOWN_SENSOR_ANSWER);
}

TEST_F(QNV898xAnswer, OutputSelectionsSplitFlagsFromCalculationAndStatisticOutputs)
{
    // One channel: the channel-2 distance is a calculation output.
    ASSERT_EQ(Read(46, "Get_OutputInfo_RS422", "01DIST1 02DIST1 THICK_MIN"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputDistance1_Ch1_RS422"), 1);
    for (const char* off : {"SA_OutputVideoRaw_Ch1_RS422", "SA_OutputDistance6_Ch1_RS422",
                            "SA_OutputUnlinearizedDistance3_Ch1_RS422", "SA_OutputAdditionalIntensity6_Ch1_RS422",
                            "SA_OutputAdditionalCounter_RS422", "SA_OutputAdditionalTimestampHi_RS422"}) {
        EXPECT_EQ(Int(off), 0) << off;
    }
    EXPECT_FALSE(Has("SA_OutputDistance1_Ch2_RS422"));
    EXPECT_FALSE(Has("SA_OutputPeakSymmetry1_Ch1_RS422"));
    // A list of names is stored in three forms: the joined text, the names numbered from 1, and
    // the number of entries. With a single leftover name the joined text and entry 1 are equal.
    EXPECT_EQ(Str("SA_OutputCalculation_RS422"), "02DIST1");
    EXPECT_EQ(Str("SA_OutputCalculation1_RS422"), "02DIST1");
    EXPECT_EQ(Int("SA_OutputCalculationEntries_RS422"), 1);
    EXPECT_EQ(Str("SA_OutputStatistic_RS422"), "THICK_MIN");
    EXPECT_EQ(Int("SA_OutputStatisticEntries_RS422"), 1);

    ASSERT_EQ(Read(47, "Get_OutputInfo_RS422", "01DIST1 02DIST1 THICK_MIN"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputDistance1_Ch2_RS422"), 1);
    // On the two-channel model 02DIST1 was used up as a flag. The list is still written, without a
    // name and with a count of 0, so a reader can tell an empty list from one that was not part of
    // the answer.
    EXPECT_EQ(Str("SA_OutputCalculation_RS422"), "");
    EXPECT_EQ(Int("SA_OutputCalculationEntries_RS422"), 0);

    ASSERT_EQ(Read(63, "Get_OutputInfo_ETH", "01SYMM3 02INTENSITY2"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputPeakSymmetry3_Ch1_ETH"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalIntensity2_Ch2_ETH"), 1);
    EXPECT_EQ(Int("SA_OutputPeakSymmetry3_Ch2_ETH"), 0);
    // Type 47 has no peak symmetry, so 01SYMM3, a flag on type 63 just above, falls through to the
    // calculation outputs. No error is raised: a signal the model does not have as a flag is taken
    // for a user-defined name.
    ASSERT_EQ(Read(47, "Get_OutputInfo_ETH", "01SYMM3"), ERR_NOERROR) << Error();
    EXPECT_FALSE(Has("SA_OutputPeakSymmetry3_Ch1_ETH"));
    EXPECT_EQ(Str("SA_OutputCalculation_ETH"), "01SYMM3");

    // In this command the signals carry no peak number, 01SYMM instead of 01SYMM3, and the
    // parameter names drop it as well. Step_PEAK goes to the statistics because of its ending.
    ASSERT_EQ(Read(62, "Get_Output_ETH", "01SYMM 01INTENSITY MEASRATE Step_PEAK"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputPeakSymmetry_Ch1_ETH"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalIntensity_Ch1_ETH"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalMeasrate_ETH"), 1);
    EXPECT_EQ(Str("SA_OutputStatistic1_ETH"), "Step_PEAK");

    ASSERT_EQ(Read(63, "Get_OutputMeas_HTTP", "02SYMM 01DIST2 TIMESTAMP"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputPeakSymmetry_Ch2_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputDistance2_Ch1_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalTimestamp_HTTP"), 1);
    EXPECT_EQ(Int("SA_OutputAdditionalShutterTime_Ch2_HTTP"), 0);
    ASSERT_EQ(Read(46, "Get_OutputMeas_HTTP", "01SHUTTER 01SYMM"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_OutputAdditionalShutterTime_Ch1_HTTP"), 1);
    EXPECT_EQ(Str("SA_OutputCalculation_HTTP"), "01SYMM");

    // 01DIST2 is taken out as a flag. Thick and Step remain in the order received and form one
    // list of 2 entries, numbered from 1.
    ASSERT_EQ(Read(46, "Get_KeyMasterSignalSelect", "01DIST2 Thick Step"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_MasterDistance2_Ch1"), 1);
    EXPECT_EQ(Int("SA_MasterDistance1_Ch1"), 0);
    EXPECT_EQ(Str("SA_MasterSignalSelectName1"), "Thick");
    EXPECT_EQ(Str("SA_MasterSignalSelectNames"), "Thick Step");
    EXPECT_EQ(Int("SA_MasterSignalSelectEntries"), 2);
}

// The underscore is part of the ending: _MIN alone counts as a statistic, MIN without it as a
// calculation. The five names split into 3 and 2, and the order within each group is kept.
TEST_F(QNV898xAnswer, StatisticAndCalculationOutputsByTheirEnding)
{
    ParamExchange p;
    // Numbered entries of an earlier answer stay; the counts tell.
    p.SetParameter("SA_OutputCalculation3_ETH", XJStringA("old"), true);
    SensorQNV898x::SetOutputCalcStatParams(
        p, {XJStringA("Thick_PEAK"), XJStringA("Step"), XJStringA("MIN"), XJStringA("A_MAX"), XJStringA("_MIN")},
        "ETH");
    ErrorMsg ignored;
    auto str = [&](const char* name) { return std::string(p.ExtractParameterStr(name, ignored).c_str()); };
    EXPECT_EQ(str("SA_OutputStatistic_ETH"), "Thick_PEAK A_MAX _MIN");
    EXPECT_EQ(str("SA_OutputStatistic2_ETH"), "A_MAX");
    EXPECT_EQ(str("SA_OutputCalculation_ETH"), "Step MIN");
    EXPECT_EQ(str("SA_OutputCalculation2_ETH"), "MIN");
    EXPECT_EQ(p.ExtractParameterInt("SA_OutputStatisticEntries_ETH", ignored), 3);
    EXPECT_EQ(p.ExtractParameterInt("SA_OutputCalculationEntries_ETH", ignored), 2);
    EXPECT_EQ(str("SA_OutputCalculation3_ETH"), "old");
}

TEST_F(QNV898xAnswer, NumbersAreReadInOrderAndAMissingOneIsNamed)
{
    ASSERT_EQ(Read(47, "Get_ShutterTime_Ch1", "100 200"), ERR_NOERROR) << Error();
    EXPECT_EQ(Dbl("SA_ShutterTime1_Ch1"), 100.0);
    EXPECT_EQ(Dbl("SA_ShutterTime2_Ch1"), 200.0);
    // Numbers are stored while they are read, so the refused answer leaves the 100 in place. The
    // error names the first parameter for which no number was left.
    EXPECT_EQ(Read(47, "Get_ShutterTime_Ch1", "100"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(Dbl("SA_ShutterTime1_Ch1"), 100.0);
    EXPECT_NE(Error().find("SensorQNV898x::InterpretGenericAnswer, Missing parameter SA_ShutterTime2_Ch1 in sensor "
                           "answer"),
              std::string::npos)
        << Error();

    struct Case {
        int32 type;
        const char* command;
        const char* body;
        std::map<std::string, double> values;
    };
    // "ON 5 0.25 2" shows the mixed form: the keyword is stored as position 1, then the three
    // numbers follow in the order of the answer. The word inf is accepted as a number, and OFF is
    // complete without numbers.
    const Case cases[] = {
        {47, "Get_ROI_Ch2", "10 500", {{"SA_ROIStart_Ch2", 10}, {"SA_ROIEnd_Ch2", 500}}},
        {63, "Get_IntensitySetPoint_Ch1", "40 3", {{"SA_ControlValue_Ch1", 40}, {"SA_Hysteresis_Ch1", 3}}},
        {47, "Get_PeakCount_Ch2", "4", {{"SA_NumberOfPeaks_Ch2", 4}}},
        {47, "Get_ActiveSensor_Ch1", "2", {{"SA_ActiveSensor_Ch1", 2}}},
        {47, "Get_MinimumThreshold_Ch1", "1.5", {{"SA_MinimumThreshold_Ch1", 1.5}}},
        {63, "Get_PeakModulation_Ch2", "0.25", {{"SA_PeakModulation_Ch2", 0.25}}},
        {63, "Get_PeakThreshold_Ch1", "inf", {{"SA_PeakThreshold_Ch1", 1.0 / 0.0}}},
        {47,
         "Get_SpikeCorrection_Ch2",
         "ON 5 0.25 2",
         {{"SA_SpikeCorrection_Ch2", 1},
          {"SA_NbrEvaluatedValues_Ch2", 5},
          {"SA_ToleranceRange_Ch2", 0.25},
          {"SA_NbrCorrectedValues_Ch2", 2}}},
        {47, "Get_SpikeCorrection_Ch1", "OFF", {{"SA_SpikeCorrection_Ch1", 0}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(c.type, c.command, c.body), ERR_NOERROR) << c.command << ": " << Error();
        EXPECT_EQ(m_Rest, "") << c.command;
        for (const auto& v : c.values) {
            const ParamExchange::Entry* e = m_Params.FindParameter(v.first.c_str());
            ASSERT_NE(e, nullptr) << v.first;
            // The map holds doubles, so an INT32 entry is widened before the comparison. Exact
            // equality works because values such as 0.25 and 1.5 have exact binary forms and
            // infinity equals itself.
            EXPECT_EQ(e->m_Type == ParamExchange::INT32 ? double(e->GetInt()) : e->GetDouble(), v.second) << v.first;
        }
    }
    ASSERT_EQ(Read(47, "Get_SpikeCorrection_Ch1", "OFF 5"), ERR_NOERROR);
    EXPECT_FALSE(Has("SA_NbrEvaluatedValues_Ch1"));
    EXPECT_EQ(m_Rest, "5") << "left for the answer check";
    // After ON the numbers become required: 5 fills the first, and the error names the tolerance,
    // the first one missing, not the last.
    EXPECT_EQ(Read(47, "Get_SpikeCorrection_Ch2", "ON 5"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_ToleranceRange_Ch2"), std::string::npos) << Error();
    EXPECT_EQ(Read(47, "Get_ActiveSensor_Ch2", "x"), ERR_UNKNOWN_SENSOR_ANSWER);
}

TEST_F(QNV898xAnswer, TextAnswersLoseTheirQuotes)
{
    ASSERT_EQ(Read(47, "Get_ActiveMaterial_Ch1", "\"BK7 glass\""), ERR_NOERROR) << Error();
    EXPECT_EQ(Str("SA_ActiveMaterial_Ch1"), "BK7 glass");
    // Three of five possible names arrive, and the other two are written without text. A missing
    // number, by contrast, is an error.
    ASSERT_EQ(Read(63, "Get_MaterialMultiPeak_Ch1", "\"Air\" \"BK7\" \"Water\""), ERR_NOERROR) << Error();
    EXPECT_EQ(Str("SA_MaterialMultiPeak12_Ch1"), "Air");
    EXPECT_EQ(Str("SA_MaterialMultiPeak23_Ch1"), "BK7");
    EXPECT_EQ(Str("SA_MaterialMultiPeak34_Ch1"), "Water");
    EXPECT_EQ(Str("SA_MaterialMultiPeak45_Ch1"), "");
    EXPECT_EQ(Str("SA_MaterialMultiPeak56_Ch1"), "");
    EXPECT_EQ(m_Rest, "");

    ASSERT_EQ(Read(46, "Get_AnalogOutput", "01DIST3"), ERR_NOERROR) << Error();
    EXPECT_EQ(Str("SA_AnalogOutputSignalName"), "01DIST3");
    // The index counts from 0, so 01DIST3 gives 2. Thick has no fixed index and gives -1, yet the
    // answer is valid, and the stored name is what identifies the signal.
    EXPECT_EQ(Int("SA_AnalogOutputSignalIndex"), 2);
    ASSERT_EQ(Read(46, "Get_AnalogOutput", "Thick"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_AnalogOutputSignalIndex"), -1);

    ASSERT_EQ(Read(47, "Get_PossibleOutput_ErrorLimit", "\"01DIST1\" \"Thick\""), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_PossibleOutputSignalCount_ErrorLimit"), 2);
    // These names are numbered from 0, so Name1 is the second of the two. The calculation,
    // statistic and master lists start at 1; mixing the two bases shifts every name by one.
    EXPECT_EQ(Str("SA_PossibleOutputSignalName1_ErrorLimit"), "Thick");
}

TEST_F(QNV898xAnswer, TablesGoToTheCommandSetsReaders)
{
    ASSERT_EQ(Read(46, "Get_StatisticSignal", "STATISTICSIGNAL 01DIST1 INFINITE\r\nSTATISTICSIGNAL Thick 100\r\n"),
              ERR_NOERROR)
        << Error();
    // Rows are numbered from 1 in the parameter names, while the signal index inside a row counts
    // from 0, with -1 for a name such as Thick. The word INFINITE is stored as the depth 16385.
    EXPECT_EQ(Int("SA_StatisticSignalEntries"), 2);
    EXPECT_EQ(Int("SA_StatisticSignalIndex1"), 0);
    EXPECT_EQ(Int("SA_StatisticDepth1"), 16385);
    EXPECT_EQ(Int("SA_StatisticSignalIndex2"), -1);
    EXPECT_EQ(m_Rest, "");

    ASSERT_EQ(Read(63, "Get_Computation", "COMP CH02 1 COPY 02DIST1 Copy2\r\n"), ERR_NOERROR) << Error();
    EXPECT_EQ(Int("SA_ComputationEntries"), 1);
    // CH02 becomes queue 1 because queues count from 0, while the row number at the end of the
    // parameter name counts from 1.
    EXPECT_EQ(Int("SA_ComputationQueue1"), 1);
    EXPECT_EQ(Str("SA_ComputationName1"), "Copy2");
    EXPECT_EQ(Read(63, "Get_Computation", "COMP CH02 1 SQUARE 02DIST1 Copy2\r\n"), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Error parsing computation table: Unknown operation"), std::string::npos) << Error();

    ASSERT_EQ(Read(47, "Get_DarkCorrTable_Ch2", "1,2, 3"), ERR_NOERROR) << Error();
    EXPECT_TRUE(Has("SA_DarkCorrTable_Ch2"));
}

}  // namespace
