// The command lines of the QNV898x family, built in process: the texts of
// the family's parameters, the model refusals and the answer times.
#include "QNV898xTestModels.h"

#include "Src/Sensors/Ascii/QNV898x/QNV898xOutputLists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns parameter sets into command lines for four sensor types and compares the result with fixed
// texts, error codes and answer times. Types 46 and 62 have one channel, 47 and 63 have two, and
// 62 and 63 add the peak symmetry outputs. A test hands a type and its parameters to Build, which
// makes a new sensor, keeps the parameters in m_Params and returns the code, error text and line
// together. The builder also writes CP_ values into m_Params, so tests that check those read them
// there, before the next Build replaces them. The output selection tests first fill their flags
// through OutputFlags.
class QNV898xBuild : public ::testing::Test {
protected:
    // Takes the parameters by value and lets the builder work on the copy in m_Params. The
    // caller's object therefore stays as it was and can be altered and built again, while anything
    // the builder adds is found only in m_Params. Each call replaces both the sensor and the
    // parameters, so no state passes from one table row to the next.
    QNV898xBuilt Build(int32 type, ParamExchange p)
    {
        m_Sensor = MakeQNV898xModel(type, m_Logs);
        m_Params = p;
        return BuildQNV898xLine(*m_Sensor, m_Params);
    }
    // Short form for the tables: the text holds name=value pairs separated by spaces, with quotes
    // around texts, as in SP_ActiveMaterial_Ch1="BK7 glass". A value with a character that this
    // form can't carry well, such as a tab, is set on a ParamExchange and goes through the other
    // overload.
    QNV898xBuilt Build(int32 type, const std::string& text) { return Build(type, QNV898xParams(text)); }

    // Set_Output_<ifc> with every flag of the model's list 0 but the named ones.
    ParamExchange OutputFlags(int32 type, bool ethernet, const std::vector<std::string>& on)
    {
        // The two conditions are independent and give the four models: 46 has neither, 47 only the
        // second channel, 62 only symmetry, 63 both.
        const bool symmetry = type == 62 || type == 63;
        const bool two = type == 47 || type == 63;
        ParamExchange p{XJStringA(ethernet ? "Set_Output_ETH" : "Set_Output_RS422")};
        const auto& pairs = QNV898xLists::OutputPairs(QNV898xLists::Short, symmetry, 'P',
                                                      ethernet ? QNV898xLists::ETH : QNV898xLists::RS422);
        // A two-channel model takes the whole list of pairs. A one-channel model takes only its
        // first OneChannelLength entries, so this relies on the list keeping the channel-2 pairs
        // behind that prefix. For type 62 the prefix is 22 entries, for type 63 the whole list is
        // 38.
        const size_t count = two ? pairs.size() : size_t(QNV898xLists::OneChannelLength(QNV898xLists::Short, symmetry));
        for (size_t i = 0; i < count; ++i) {
            // The zeros have to be there: the builder reports a flag that is absent as
            // ERR_NOT_FOUND and does not take it as "off".
            p.SetParameter(pairs[i].paramName, int32_t(0), true);
        }
        // Runs after the zeros so that the 1 replaces them. A name that isn't in the model's list
        // is not caught here; it just becomes one more parameter, so a misspelt name shows up only
        // as a wrong line later.
        for (const std::string& name : on) {
            p.SetParameter(name.c_str(), int32_t(1), true);
        }
        return p;
    }

    // Declared before m_Sensor because members are destroyed in reverse order: the logs are then
    // still alive while the sensor made with them is torn down.
    XJLogFileList m_Logs;
    std::unique_ptr<SensorQNV898x> m_Sensor;
    // The set the builder last worked on, including the CP_ values it wrote. It belongs to the
    // latest Build only.
    ParamExchange m_Params;
};

// Signal numbers count from 0 through both channels: 0..5 are 01DIST1..01DIST6, 6..11 are
// 02DIST1..02DIST6, and 12 is ALL for the master command. So 7 gives 7 - 6 = 1, the second
// distance of channel 2, 02DIST2. With -1, or with no number at all, the signal name is used
// instead and appears in quotes.
TEST_F(QNV898xBuild, FamilyParametersMakeTheLine)
{
    // The expected line is written without its line end, which the comparison adds.
    struct Case {
        int32 type;
        const char* params;
        const char* line;
    };
    // The rows sit on the edges of each rule. A statistic depth of 0 gives NONE, 16384 is still
    // sent as a number, and 16385 becomes INFINITE. A material index of 0, or one written as 2.0,
    // leaves the index off the line, while 3 is sent. Decimals differ by command: 1.5 becomes
    // 1.500 as a master value, 0.25 becomes 0.250000 as a spike tolerance, and 2.5 stays 2.5 as a
    // threshold. Get_Computation without a queue drops the ID as well and sends plain COMP.
    const Case cases[] = {
        {47, "S_Command=Set_SyncMode SP_SyncMode=1", "SYNC MASTER"},
        {46, "S_Command=Set_StatisticSignal SP_StatisticSignal=2 SP_StatisticDepth=16385",
         "STATISTICSIGNAL 01DIST3 INFINITE"},
        {46, "S_Command=Set_StatisticSignal SP_StatisticSignal=2 SP_StatisticDepth=0", "STATISTICSIGNAL 01DIST3 NONE"},
        {46, "S_Command=Set_StatisticSignal SP_StatisticSignalName=\"Thick\" SP_StatisticDepth=16384",
         "STATISTICSIGNAL \"Thick\" 16384"},
        {62, "S_Command=Get_StatisticSignal", "STATISTICSIGNAL"},
        {46, "S_Command=Get_MasterSignal", "MASTERSIGNAL"},
        {47, "S_Command=Exec_Master SP_MasterSignal=12 SP_MasterAction=1", "MASTER ALL SET"},
        {46, "S_Command=Exec_Master SP_MasterSignal=-1 SP_MasterSignalName=\"Thick\" SP_MasterAction=1",
         "MASTER \"Thick\" SET"},
        {63, "S_Command=Exec_Master SP_MasterSignal=7 SP_MasterAction=0", "MASTER 02DIST2 RESET"},
        {46, "S_Command=Get_Master", "MASTER"},
        {46, "S_Command=Get_Master SP_MasterName=\"\"", "MASTER"},
        {62, "S_Command=Get_Master SP_MasterName=\"Step\"", "MASTER \"Step\""},
        {46, "S_Command=Reset_StatisticSignal SP_StatisticSignal=0", "STATISTIC 01DIST1 RESET"},
        {46, "S_Command=Reset_MasterSignal SP_MasterSignal=1", "MASTERSIGNAL 01DIST2 NONE"},
        {46, "S_Command=Set_MasterSignal SP_MasterSignalName=\"Thick\" SP_MasterValue=1.5",
         "MASTERSIGNAL \"Thick\" 1.500"},
        {47, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=4", "ERROROUT1 02ER2"},
        {46, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=7", "ERROROUT1 ERRORLIMIT"},
        {62, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=8", "ERROROUT2 01ER3"},
        {63, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=10", "ERROROUT2 0102ER3"},
        {46, "S_Command=Set_KeyFunction1 SP_KeyFunction1=4", "KEYFUNC1 LED"},
        {63, "S_Command=Set_KeyFunction2 SP_KeyFunction2=8", "KEYFUNC2 LED_CH02"},
        {63, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=1", "WEB_ACTIVE_CHANNEL CH02"},
        {62, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=0", "WEB_ACTIVE_CHANNEL CH01"},
        {46,
         "S_Command=Set_KeyMasterSignalSelect SP_MasterDistance1_Ch1=0 SP_MasterDistance2_Ch1=0 "
         "SP_MasterDistance3_Ch1=0 SP_MasterDistance4_Ch1=0 SP_MasterDistance5_Ch1=0 SP_MasterDistance6_Ch1=0",
         "KEYMASTERSIGNALSELECT NONE"},
        {46,
         "S_Command=Set_KeyMasterSignalSelect SP_MasterDistance1_Ch1=0 SP_MasterDistance2_Ch1=1 "
         "SP_MasterDistance3_Ch1=0 SP_MasterDistance4_Ch1=0 SP_MasterDistance5_Ch1=0 SP_MasterDistance6_Ch1=0 "
         "SP_MasterSignalSelectNames=\"Thick Step\"",
         "KEYMASTERSIGNALSELECT 01DIST2 Thick Step"},
        {46, "S_Command=Set_Default SP_DefaultType=1", "SETDEFAULT MEASSETTINGS"},
        {46, "S_Command=Set_ShutterMode SP_ShutterMode=3", "SHUTTERMODE 2TIMEALT"},
        {47, "S_Command=Set_ShutterMode_Ch1 SP_ShutterMode_Ch1=4", "SHUTTERMODE_CH01 2TIMES"},
        {46, "S_Command=Set_Samplerate SP_Measrate=2.5", "MEASRATE 2.500"},
        {46, "S_Command=Set_MeasurePeak SP_MeasurePeak=1", "MEASPEAK L_SL"},
        {47, "S_Command=Set_MeasurePeak_Ch2 SP_MeasurePeak_Ch2=3", "MEASPEAK_CH02 H_SH"},
        {46, "S_Command=Set_RefractiveCorrection SP_RefractiveCorrection=1", "REFRACCORR ON"},
        {47, "S_Command=Set_RefractiveCorrection_Ch2 SP_RefractiveCorrection_Ch2=0", "REFRACCORR_CH02 OFF"},
        {46, "S_Command=Get_MaterialInfo SP_MaterialIndex=0", "MATERIALINFO"},
        {46, "S_Command=Get_MaterialInfo SP_MaterialIndex=2.0", "MATERIALINFO"},
        {46, "S_Command=Get_MaterialInfo SP_MaterialIndex=3", "MATERIALINFO 3"},
        {63, "S_Command=Get_MaterialInfo_Ch2 SP_MaterialIndex_Ch2=3", "MATERIALINFO_CH02 3"},
        {46,
         "S_Command=Set_SpikeCorrection SP_SpikeCorrection=1 SP_NbrEvaluatedValues=5 SP_ToleranceRange=0.25 "
         "SP_NbrCorrectedValues=2",
         "SPIKECORR ON 5 0.250000 2"},
        {46, "S_Command=Set_SpikeCorrection SP_SpikeCorrection=0", "SPIKECORR OFF"},
        {47,
         "S_Command=Set_SpikeCorrection_Ch2 SP_SpikeCorrection_Ch2=1 SP_NbrEvaluatedValues_Ch2=3 "
         "SP_ToleranceRange_Ch2=1.5 SP_NbrCorrectedValues_Ch2=1",
         "SPIKECORR_CH02 ON 3 1.500000 1"},
        {46,
         "S_Command=Set_DataOutInterface SP_OutputRS422=1 SP_OutputAnalog=0 SP_OutputEthernet=1 "
         "SP_OutputErrorOut=0",
         "OUTPUT RS422 ETHERNET"},
        {62,
         "S_Command=Set_DataOutInterface SP_OutputRS422=0 SP_OutputAnalog=0 SP_OutputEthernet=0 "
         "SP_OutputErrorOut=0",
         "OUTPUT NONE"},
        {46, "S_Command=Set_ResamplingDevice SP_ResampleRS422=0 SP_ResampleAnalog=1 SP_ResampleEthernet=0",
         "OUTREDUCEDEVICE ANALOG"},
        {46, "S_Command=Set_ResamplingDevice SP_ResampleRS422=0 SP_ResampleAnalog=0 SP_ResampleEthernet=0",
         "OUTREDUCEDEVICE NONE"},
        {46, "S_Command=Set_AnalogOutput SP_AnalogOutputSignalIndex=3", "ANALOGOUT 01DIST4"},
        {46, "S_Command=Set_AnalogOutput SP_AnalogOutputSignalName=\"Thick\"", "ANALOGOUT \"Thick\""},
        {46, "S_Command=Set_AnalogRange SP_AnalogRange=5", "ANALOGRANGE 4-20MA"},
        {47, "S_Command=Set_ShutterTime_Ch1 SP_ShutterTime1_Ch1=100.0 SP_ShutterTime2_Ch1=200.5",
         "SHUTTER_CH01 100.000 200.500"},
        {46, "S_Command=Export_Parameters SP_ExportType=0 SP_SettingName=\"Fast\"", "EXPORT MEASSETTINGS \"Fast\""},
        {46, "S_Command=Export_Parameters SP_ExportType=4", "EXPORT MATERIALTABLE"},
        {46, "S_Command=Set_TriggerSource SP_TriggerSource=6", "TRIGGERSOURCE ENCODER3"},
        {47, "S_Command=Set_ROI_Ch1 SP_ROIStart_Ch1=100 SP_ROIEnd_Ch1=400", "ROI_CH01 100 400"},
        {47, "S_Command=Set_ActiveSensor_Ch2 SP_ActiveSensor_Ch2=2", "SENSORHEAD_CH02 2"},
        {47, "S_Command=Set_ActiveMaterial_Ch1 SP_ActiveMaterial_Ch1=\"BK7 glass\"", "MATERIAL_CH01 \"BK7 glass\""},
        {63,
         "S_Command=Set_MaterialMultiPeak_Ch1 SP_MaterialMultiPeak12_Ch1=\"A\" SP_MaterialMultiPeak23_Ch1=\"B\" "
         "SP_MaterialMultiPeak34_Ch1=\"C\" SP_MaterialMultiPeak45_Ch1=\"D\" SP_MaterialMultiPeak56_Ch1=\"E\"",
         "MATERIALMP_CH01 \"A\" \"B\" \"C\" \"D\" \"E\""},
        {46, "S_Command=Set_MinimumThreshold SP_MinimumThreshold=2.5", "MIN_THRESHOLD 2.5"},
        {47, "S_Command=Set_PeakModulation_Ch1 SP_PeakModulation_Ch1=0.5", "PEAK_MODULATION_CH01 0.500"},
        {47, "S_Command=Set_PeakCount_Ch2 SP_NumberOfPeaks_Ch2=3", "PEAKCOUNT_CH02 3"},
        {63, "S_Command=Set_PeakThreshold_Ch2 SP_PeakThreshold_Ch2=12.0", "PEAK_THRESHOLD_CH02 12.0"},
        {47, "S_Command=Set_IntensitySetPoint_Ch1 SP_ControlValue_Ch1=50 SP_Hysteresis_Ch1=5",
         "INTENSITY_SETPOINT_CH01 50 5"},
        {47, "S_Command=Set_LEDControl_Ch2 SP_LEDControl_Ch2=1", "LED_CH02 ON"},
        {46,
         "S_Command=Set_Computation SP_ComputationQueue=2 SP_ComputationID=3 SP_ComputationOperation=4 "
         "SP_ComputationFactor1=1.0 SP_ComputationSignalName1=\"01DIST1\" SP_ComputationFactor2=-1.0 "
         "SP_ComputationSignalIndex2=1 SP_ComputationOffset=0.5 SP_ComputationName=\"Step\"",
         "COMP SYS 3 CALC 1.000 \"01DIST1\" -1.000 01DIST2 0.500 Step"},
        {46,
         "S_Command=Set_Computation SP_ComputationQueue=0 SP_ComputationID=1 SP_ComputationOperation=1 "
         "SP_ComputationSignalIndex=0 SP_ComputationMedianCount=5",
         "COMP CH01 1 MEDIAN 01DIST1 5"},
        {46,
         "S_Command=Set_Computation SP_ComputationQueue=0 SP_ComputationID=2 SP_ComputationOperation=3 "
         "SP_ComputationSignalName=\"Step\" SP_ComputationRecursiveCount=8",
         "COMP CH01 2 RECURSIVE \"Step\" 8"},
        {46,
         "S_Command=Set_Computation SP_ComputationQueue=0 SP_ComputationID=2 SP_ComputationOperation=5 "
         "SP_ComputationSignalIndex1=0 SP_ComputationSignalIndex2=1 SP_ComputationName=\"Thick\"",
         "COMP CH01 2 THICKNESS 01DIST1 01DIST2 Thick"},
        {47,
         "S_Command=Set_Computation SP_ComputationQueue=1 SP_ComputationID=1 SP_ComputationOperation=6 "
         "SP_ComputationSignalIndex=6 SP_ComputationName=\"Copy2\"",
         "COMP CH02 1 COPY 02DIST1 Copy2"},
        {46, "S_Command=Set_Computation SP_ComputationQueue=2 SP_ComputationID=4 SP_ComputationOperation=0",
         "COMP SYS 4 NONE"},
        {46, "S_Command=Get_Computation SP_ComputationQueue=0 SP_ComputationID=4", "COMP CH01 4"},
        {46, "S_Command=Get_Computation SP_ComputationID=4", "COMP"},
        {46, "S_Command=Get_PossibleComputationSignal SP_PossibleQueue=2", "META_COMP SYS"},
        // Commands of the command set's own builder.
        {46, "S_Command=Get_Info", "GETINFO"},
        {63, "S_Command=Get_OutputInfo_ETH", "GETOUTINFO_ETH"},
    };
    for (const Case& c : cases) {
        const QNV898xBuilt built = Build(c.type, c.params);
        // EXPECT lets the loop go on after a failed row, so one run shows every row that differs.
        // The parameter text in the message tells which row it was.
        EXPECT_EQ(built.code, ERR_NOERROR) << c.params << ": " << built.error;
        // Compares the whole line, so an extra blank, a missing quote or a changed number of
        // decimals fails too. Every line must end in CR LF.
        EXPECT_EQ(built.line, std::string(c.line) + "\r\n") << c.type << " " << c.params;
    }
}

// A number can be refused in two ways: outside the range common to the family, or inside it but
// meant for a channel the model lacks. On type 46 master signal 13 fails the range -1..12, while 8
// passes it and is then refused as one of 6..11.
TEST_F(QNV898xBuild, RefusedValuesBuildNothingToSend)
{
    struct Case {
        int32 type;
        const char* params;
        ERR_CODE code;
        // Only a part of the error text: the row passes if the message contains it, whatever
        // stands before or after.
        const char* text;
    };
    // A valid name doesn't rescue a bad number: master signal 8 is refused on type 46 although
    // "Thick" is given with it. The gaps for error outputs differ by model, 3..6 on type 46 and
    // 9..10 on type 62, whereas 11 is out of range on both 46 and 47. Without signal number and
    // name, the name is the one reported missing. Set_WebActiveChannel is unknown to type 46,
    // while type 62 knows it but accepts only 0.
    const Case cases[] = {
        {46, "S_Command=Exec_Master SP_MasterSignal=8 SP_MasterSignalName=\"Thick\" SP_MasterAction=1",
         ERR_WRONG_PARAMETER, "SensorQNV8984::BuildCommand, Parameter 'SP_MasterSignal' (6..11) is invalid!"},
        {62, "S_Command=Reset_StatisticSignal SP_StatisticSignal=6", ERR_WRONG_PARAMETER,
         "SensorQNV8903::BuildCommand, Parameter 'SP_StatisticSignal' (6..11) is invalid!"},
        {46, "S_Command=Get_Master SP_Master=11", ERR_WRONG_PARAMETER, "Parameter 'SP_Master' (6..11) is invalid!"},
        {46, "S_Command=Exec_Master SP_MasterSignal=13 SP_MasterAction=1", ERR_WRONG_PARAMETER,
         "Parameter 'SP_MasterSignal' (13) is out of range (-1 - 12)!"},
        {46, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=4", ERR_WRONG_PARAMETER,
         "SensorQNV8984::BuildCommand, Parameter 'SP_ErrorOutput1' (3..6) is invalid!"},
        {62, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=9", ERR_WRONG_PARAMETER,
         "SensorQNV8903::BuildCommand, Parameter 'SP_ErrorOutput2' (9..10) is invalid!"},
        {47, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=11", ERR_WRONG_PARAMETER,
         "Parameter 'SP_ErrorOutput1' (11) is out of range (0 - 10)!"},
        {46, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=11", ERR_WRONG_PARAMETER,
         "Parameter 'SP_ErrorOutput1' (11) is out of range (0 - 10)!"},
        {46, "S_Command=Set_KeyFunction1 SP_KeyFunction1=5", ERR_WRONG_PARAMETER,
         "Parameter 'SP_KeyFunction1' (5) is out of range (0 - 4)!"},
        {62, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=1", ERR_WRONG_PARAMETER,
         "Parameter 'SP_WebActiveChannel' (1) is out of range (0 - 0)!"},
        {46, "S_Command=Set_AnalogRange SP_AnalogRange=0", ERR_WRONG_PARAMETER,
         "Parameter 'SP_AnalogRange' (0) is invalid!"},
        {46, "S_Command=Set_AnalogRange SP_AnalogRange=3", ERR_WRONG_PARAMETER,
         "Parameter 'SP_AnalogRange' (3) is invalid!"},
        {63, "S_Command=Set_AnalogRange SP_AnalogRange=4", ERR_WRONG_PARAMETER,
         "Parameter 'SP_AnalogRange' (4) is invalid!"},
        {46, "S_Command=Set_ShutterMode SP_ShutterMode=0", ERR_WRONG_PARAMETER,
         "Parameter 'SP_ShutterMode' (0) is invalid!"},
        {46, "S_Command=Set_StatisticSignal SP_StatisticSignal=1", ERR_NOT_FOUND,
         "Parameter 'SP_StatisticDepth' is missing!"},
        {46, "S_Command=Set_StatisticSignal SP_StatisticDepth=4", ERR_NOT_FOUND,
         "Parameter 'SP_StatisticSignalName' is missing!"},
        // The first of several failures is the one held.
        {46, "S_Command=Set_Computation SP_ComputationOperation=1", ERR_NOT_FOUND,
         "Parameter 'SP_ComputationQueue' is missing!"},
        {46, "S_Command=Get_SensorTable_Ch1", ERR_UNKNOWN_SENSOR_COMMAND,
         "SensorVQ::BuildCommand, Get_SensorTable_Ch1"},
        {46, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=0", ERR_UNKNOWN_SENSOR_COMMAND,
         "Set_WebActiveChannel"},
    };
    for (const Case& c : cases) {
        const QNV898xBuilt built = Build(c.type, c.params);
        EXPECT_EQ(built.code, c.code) << c.params;
        EXPECT_NE(built.error.find(c.text), std::string::npos) << c.params << ": " << built.error;
    }

    ParamExchange tab = QNV898xParams("S_Command=Set_KeyMasterSignalSelect SP_MasterDistance1_Ch1=0 "
                                      "SP_MasterDistance2_Ch1=0 SP_MasterDistance3_Ch1=0 SP_MasterDistance4_Ch1=0 "
                                      "SP_MasterDistance5_Ch1=0 SP_MasterDistance6_Ch1=0");
    // A blank between names is accepted, as "Thick Step" in the table of good lines shows, but a
    // tab is not. The six distance flags are all present as 0, so the refusal comes from the names
    // and not from a missing flag.
    tab.SetParameter("SP_MasterSignalSelectNames", XJStringA("Thick\tStep"), true);
    const QNV898xBuilt built = Build(46, tab);
    EXPECT_EQ(built.code, ERR_WRONG_PARAMETER);
    EXPECT_NE(built.error.find("must not contain any delimiter"), std::string::npos) << built.error;
}

// Types 0 and 2 must leave CP_InterfaceParamsChange at 1, types 1 and 3 at 0. The answer time is
// 600 ms for all four.
TEST_F(QNV898xBuild, DefaultTypeDecidesWhetherInterfaceSettingsChange)
{
    for (int32 type : {0, 1, 2, 3}) {
        ParamExchange p = QNV898xParams("S_Command=Set_Default");
        p.SetParameter("SP_DefaultType", type, true);
        // Starts from the opposite of the expected value, 0 for types 0 and 2 and 1 for the
        // others. A builder that left the parameter untouched would fail for every type instead of
        // passing by chance.
        p.SetParameter("CP_InterfaceParamsChange", int32_t(type == 0 || type == 2 ? 0 : 1), true);
        ASSERT_EQ(Build(63, p).code, ERR_NOERROR);
        // -1 is neither expected result, so it can't be mistaken for one if nothing is read.
        int32 change = -1;
        ErrorMsg ignored;
        // Has to read m_Params: p still holds the opposite value set above, since Build worked on
        // a copy.
        m_Params.ExtractParameter("CP_InterfaceParamsChange", change, ignored, true);
        EXPECT_EQ(change, type == 0 || type == 2 ? 1 : 0) << type;
        double answerMs = 0.0;
        m_Params.ExtractParameter("CP_InternalSensorAnswerTimeout", answerMs, 0.0, 1e9, ignored, true);
        EXPECT_EQ(answerMs, 600.0);
    }
}

// Covers which flags are read for each model, what follows them on the line, and the two refusals:
// a flag that is missing and a selection that is empty.
TEST_F(QNV898xBuild, OutputSelectionReadsTheFlagsOfTheModelsList)
{
    // The example line of a one-channel QNV898x.
    QNV898xBuilt built =
        Build(46, OutputFlags(46, true, {"SP_OutputDistance1_Ch1_ETH", "SP_OutputAdditionalCounter_ETH"}));
    EXPECT_EQ(built.code, ERR_NOERROR) << built.error;
    EXPECT_EQ(built.line, "OUT_ETH 01DIST1 COUNTER\r\n");

    // A one-channel QNV890x reads 22 flags: the channel-2 ones are not read.
    ParamExchange p =
        OutputFlags(62, false, {"SP_OutputPeakSymmetry_Ch1_RS422", "SP_OutputAdditionalIntensity_Ch1_RS422"});
    // Set to 1 on purpose although type 62 has no second channel. The expected line has no
    // 02DIST1, which shows that the flag is passed over and not refused.
    p.SetParameter("SP_OutputDistance1_Ch2_RS422", int32_t(1), true);
    // Calculation and statistic names are texts, not flags. They follow the flag outputs on the
    // line, first the calculations, then the statistics, without quotes.
    p.SetParameter("SP_OutputCalculation_RS422", XJStringA("Thick Step"), true);
    p.SetParameter("SP_OutputStatistic_RS422", XJStringA("01DIST1_MIN"), true);
    built = Build(62, p);
    EXPECT_EQ(built.code, ERR_NOERROR) << built.error;
    EXPECT_EQ(built.line, "OUT_RS422 01SYMM 01INTENSITY Thick Step 01DIST1_MIN\r\n");

    // The two-channel QNV890x needs all 38; the QNV898x has no symmetry pair.
    ParamExchange two = OutputFlags(63, true, {"SP_OutputDistance6_Ch2_ETH", "SP_OutputPeakSymmetry_Ch2_ETH"});
    built = Build(63, two);
    EXPECT_EQ(built.line, "OUT_ETH 02DIST6 02SYMM\r\n") << built.error;
    // This flag was 0, so removing it changes nothing in the selection. The build must still fail
    // and name it, because every flag of the model's list is required.
    two.RemoveParameter("SP_OutputVideoLight_Ch2_ETH");
    built = Build(63, two);
    EXPECT_EQ(built.code, ERR_NOT_FOUND);
    EXPECT_NE(built.error.find("SP_OutputVideoLight_Ch2_ETH"), std::string::npos) << built.error;
    ParamExchange plain = OutputFlags(47, true, {"SP_OutputUnlinearizedDistance_Ch2_ETH"});
    // OutputFlags leaves symmetry out for type 47, so the flag is added by hand. It is not in that
    // model's list, and the line must hold 02UNLIN alone.
    plain.SetParameter("SP_OutputPeakSymmetry_Ch1_ETH", int32_t(1), true);
    built = Build(47, plain);
    EXPECT_EQ(built.line, "OUT_ETH 02UNLIN\r\n") << built.error;

    // Nothing selected: refused before a line is made, at the list's level.
    struct Empty {
        int32 type;
        bool ethernet;
        const char* text;
    };
    // The class name in the text follows the list: 46 and 47 report SensorQNV898x, 62 and 63
    // report SensorQNV890x. The refusals of single values name the model's own class instead, such
    // as SensorQNV8984.
    const Empty empties[] = {
        {46, false,
         "SensorQNV898x::BuildCommand, At least one parameter must be specified for command Set_Output_RS422"},
        {47, true, "SensorQNV898x::BuildCommand, At least one parameter must be specified for command Set_Output_ETH"},
        {62, true, "SensorQNV890x::BuildCommand, At least one parameter must be specified for command Set_Output_ETH"},
        {63, false,
         "SensorQNV890x::BuildCommand, At least one parameter must be specified for command Set_Output_RS422"},
    };
    for (const Empty& e : empties) {
        // With no names given, every required flag is present and 0. The refusal is then about the
        // empty selection, ERR_WRONG_PARAMETER, and not about a missing parameter, ERR_NOT_FOUND.
        built = Build(e.type, OutputFlags(e.type, e.ethernet, {}));
        EXPECT_EQ(built.code, ERR_WRONG_PARAMETER) << e.type;
        EXPECT_NE(built.error.find(e.text), std::string::npos) << built.error;
        EXPECT_TRUE(built.line.empty()) << built.line;
    }
}

// The builder leaves the time for a slow command in CP_InternalSensorAnswerTimeout, in
// milliseconds: 75000.0 for DarkCorr_Ch2 is 75 seconds. A time given by the caller and the model
// both affect whether the family's value is set.
TEST_F(QNV898xBuild, AnswerTimesOfTheSlowCommands)
{
    struct Case {
        int32 type;
        const char* params;
        double ms;  // 0: the family sets none
    };
    const Case cases[] = {
        {62, "S_Command=Get_OutputInfo_ETH", 350.0},
        {63, "S_Command=Get_OutputInfo_ETH", 350.0},
        {47, "S_Command=DarkCorr_Ch2", 75000.0},
        {46, "S_Command=Export_Parameters SP_ExportType=3", 100000.0},
        {46, "S_Command=Set_MeasurePeak SP_MeasurePeak=0", 800.0},
        {46, "S_Command=Get_Computation", 2500.0},
        {46, "S_Command=Get_StatisticSignal", 550.0},
        {47, "S_Command=Set_PeakCount_Ch1 SP_NumberOfPeaks_Ch1=2", 600.0},
        {47, "S_Command=Get_SensorTable_Ch2", 600.0},
    };
    for (const Case& c : cases) {
        // Stops the test at a row that doesn't build, since its answer time would say nothing.
        ASSERT_EQ(Build(c.type, c.params).code, ERR_NOERROR) << c.params;
        // Set back to 0 for every row, so the time of the row before can't satisfy this one.
        double ms = 0.0;
        ErrorMsg ignored;
        m_Params.ExtractParameter("CP_InternalSensorAnswerTimeout", ms, 0.0, 1e9, ignored, false);
        EXPECT_EQ(ms, c.ms) << c.type << " " << c.params;
    }
    // A caller's own answer time wins.
    ParamExchange own = QNV898xParams("S_Command=DarkCorr_Ch1 CP_SensorAnswerTimeout=100.0");
    ASSERT_EQ(Build(47, own).code, ERR_NOERROR);
    // With CP_SensorAnswerTimeout given, the internal parameter must not exist at all; a copy of
    // the caller's 100.0 in it would fail as well.
    EXPECT_EQ(m_Params.FindParameter("CP_InternalSensorAnswerTimeout"), nullptr);
    // On the QNV898x models the output information keeps the default.
    ASSERT_EQ(Build(46, "S_Command=Get_OutputInfo_ETH").code, ERR_NOERROR);
    double ms = 0.0;
    ErrorMsg ignored;
    m_Params.ExtractParameter("CP_InternalSensorAnswerTimeout", ms, 0.0, 1e9, ignored, false);
    // Checks only that the 350 ms of types 62 and 63 is not applied to type 46. The default itself
    // is not fixed here, so changing it doesn't break this test unless it becomes 350.
    EXPECT_NE(ms, 350.0);
}

}  // namespace
