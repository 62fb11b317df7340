// The family's command lines as the simulated sensor receives them on the
// pty, the commands refused before anything is sent, the model-dependent
// keyword lists, and the answer times and flags some commands raise.
#include "OTRSim.h"

namespace {

struct OtrLineCase {
    const char* command;
    const char* params;
    const char* line;  // without CR LF
};

// The first line the sensor received for one command, and its result.
std::string OtrFirstLine(const std::vector<std::string>& sent)
{
    if (sent.empty()) {
        return "<nothing>";
    }
    std::string line = sent[0];
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

}  // namespace

class OTRCommandsOnPty : public OTRSim {
protected:
    void Open(const char* model)
    {
        Load(model);
        m_Sim.SetStreaming(false);
        ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    }
    // Runs the command from parameter text; the first line sent goes to line.
    ERR_CODE Send(const char* command, const char* params, std::string& line)
    {
        ParamExchange p;
        ErrorMsg err;
        EXPECT_TRUE(p.SetParameters(params, err, true)) << params;
        m_Sensor->m_SensorErrorMsg.Clear();
        const size_t mark = m_Sim.Commands().size();
        const ERR_CODE r = Run(command, p);
        line = OtrFirstLine(SentSince(mark));
        return r;
    }
};

TEST_F(OTRCommandsOnPty, FamilyCommandLines)
{
    Open("OTR3966");
    const OtrLineCase cases[] = {
        {"Set_SyncMode", "SP_SyncMode=3", "SYNC SLAVE_TRIGIN"},
        {"Set_KeyMasterSignalSelect", "CP_MultiParamObligatory=0", "KEYMASTERSIGNALSELECT NONE"},
        {"Set_KeyMasterSignalSelect",
         "CP_MultiParamObligatory=0 SP_MasterPeak2_Ch1=1 SP_MasterPeak16_Ch1=1 SP_MasterSignalSelectNames=\"THICK1 "
         "DIFF\"",
         "KEYMASTERSIGNALSELECT 01PEAK02 01PEAK16 THICK1 DIFF"},
        {"Set_Default", "SP_DefaultType=2", "SETDEFAULT BASICSETTINGS"},
        {"Set_Samplerate", "SP_Measrate=2.5", "MEASRATE 2.500"},
        {"Set_ROI", "SP_ROIStart=10 SP_ROIEnd=500", "ROI 10 500"},
        {"Set_ROI", "SP_ROI1Start=1 SP_ROI1End=2 SP_ROI2Start=3 SP_ROI2End=4 SP_ROIStart=7 SP_ROIEnd=8", "ROI 1 2 3 4"},
        {"Set_ActiveMaterial", "SP_ActiveMaterial=\"  BK7 \"", "MATERIAL BK7"},
        {"Get_ActiveMaterial", "", "MATERIAL"},
        {"Edit_Material", "SP_MaterialName=BK7 SP_GroupIndex=1.53 SP_Description=Glass",
         "MATERIALEDIT \"BK7\" 1.530000 \"Glass\""},
        {"Edit_Material",
         "SP_MaterialName=BK7 SP_GroupIndex=1.53 SP_PhaseIndex=1.5168 SP_PhaseShift=0.0 SP_Description=Glass",
         "MATERIALEDIT \"BK7\" 1.516800 1.530000 0.000000 \"Glass\""},
        {"Add_Material",
         "SP_MaterialName=\"\\\"N-BK7\\\"\" SP_PhaseIndex=1.5168 SP_GroupIndex=1.53 SP_PhaseShift=0.25 "
         "SP_Description=\"Schott, optical\"",
         "MATERIALADD \"N-BK7\" 1.516800 1.530000 0.250000 \"Schott, optical\""},
        {"Set_MaterialMultiPeak",
         "SP_MaterialLayer1=A SP_MaterialLayer2=B SP_MaterialLayer3=C SP_MaterialLayer4=D SP_MaterialLayer5=E "
         "SP_MaterialLayer6=F SP_MaterialLayer7=G SP_MaterialLayer8=H SP_MaterialLayer9=I SP_MaterialLayer10=J "
         "SP_MaterialLayer11=K SP_MaterialLayer12=L SP_MaterialLayer13=M",
         "MATERIALMP \"A\" \"B\" \"C\" \"D\" \"E\" \"F\" \"G\" \"H\" \"I\" \"J\" \"K\" \"L\" \"M\""},
        {"Reset_MasterSignal", "SP_MasterSignalName=THICK1", "MASTERSIGNAL \"THICK1\" NONE"},
        {"Reset_MasterSignal", "SP_MasterSignal=2 SP_MasterSignalName=x", "MASTERSIGNAL 01PEAK03 NONE"},
        {"Set_StatisticSignal", "SP_StatisticSignal=2 SP_StatisticDepth=16385 SP_StatisticSignalName=x",
         "STATISTICSIGNAL 01PEAK03 INFINITE"},
        {"Set_StatisticSignal", "SP_StatisticSignalName=THICK1 SP_StatisticDepth=0", "STATISTICSIGNAL \"THICK1\" NONE"},
        {"Set_StatisticSignal", "SP_StatisticSignal=0 SP_StatisticDepth=100 SP_StatisticSignalName=x",
         "STATISTICSIGNAL 01PEAK01 100"},
        {"Get_StatisticSignal", "", "STATISTICSIGNAL"},
        {"Get_StatisticSignal", "SP_StatisticSignal=1", "STATISTICSIGNAL 01PEAK02"},
        {"Set_MasterSignal", "SP_MasterSignal=0 SP_MasterValue=1.5 SP_MasterSignalName=x",
         "MASTERSIGNAL 01PEAK01 1.500"},
        {"Get_MasterSignal", "SP_MasterSignalName=THICK1", "MASTERSIGNAL \"THICK1\""},
        {"Set_DataOutInterface", "SP_OutputRS422=1 SP_OutputAnalog=1 SP_OutputEthernet=0 SP_OutputErrorOut=1",
         "OUTPUT RS422 ANALOG ERROROUT"},
        {"Set_ResamplingDevice", "SP_ResampleRS422=0 SP_ResampleAnalog=1 SP_ResampleEthernet=1",
         "OUTREDUCEDEVICE ANALOG ETHERNET"},
        {"Set_ResamplingDevice", "SP_ResampleRS422=0 SP_ResampleAnalog=0 SP_ResampleEthernet=0",
         "OUTREDUCEDEVICE NONE"},
        {"Set_ErrorOutput1", "SP_ErrorOutput1=7", "ERROROUT1 ERRORLIMIT"},
        {"Set_AnalogOutput", "SP_AnalogOutputSignalIndex=1 SP_AnalogOutputSignalName=x", "ANALOGOUT 01PEAK02"},
        {"Set_AnalogOutput", "SP_AnalogOutputSignalName=THICK1", "ANALOGOUT \"THICK1\""},
        {"Set_AnalogRange", "SP_AnalogRange=5", "ANALOGRANGE 4-20MA"},
        {"Exec_Master", "SP_MasterSignal=16 SP_MasterAction=1", "MASTER ALL SET"},
        {"Exec_Master", "SP_MasterSignal=-1 SP_MasterSignalName=THICK1 SP_MasterAction=0", "MASTER \"THICK1\" RESET"},
        {"Reset_StatisticSignal", "SP_StatisticSignal=0", "STATISTIC 01PEAK01 RESET"},
        {"Reset_StatisticSignal", "SP_StatisticSignalName=THICK1", "STATISTIC \"THICK1\" RESET"},
        {"Get_Master", "SP_Master=3", "MASTER 01PEAK04"},
        {"Get_Master", "SP_MasterName=THICK1", "MASTER \"THICK1\""},
        {"Get_Master", "SP_MasterName=\"\"", "MASTER"},
        {"Export_Parameters", "SP_ExportType=0 SP_SettingName=Wafer", "EXPORT MEASSETTINGS \"Wafer\""},
        {"Export_Parameters", "SP_ExportType=4", "EXPORT MATERIALTABLE"},
        {"Set_Output_RS422",
         "CP_MultiParamObligatory=0 SP_OutputPeak1_Ch1_RS422=1 SP_OutputPeak3_Ch1_RS422=1 "
         "SP_OutputAdditionalShutterTime_Ch1_RS422=1 SP_OutputAdditionalAmount_Ch1_RS422=1 "
         "SP_OutputAdditionalTimestamp_RS422=1 SP_OutputCalculation_RS422=THICK1 "
         "SP_OutputStatistic_RS422=\"01PEAK01_MIN 01PEAK01_MAX\"",
         "OUT_RS422 01PEAK01 01PEAK03 01SHUTTER 01AMOUNT TIMESTAMP THICK1 01PEAK01_MIN 01PEAK01_MAX"},
        {"Set_Output_ETH",
         "CP_MultiParamObligatory=0 SP_OutputVideoAbs_Ch1_ETH=1 SP_OutputAdditionalEncoder3_Ch1_ETH=1 "
         "SP_OutputAdditionalState_ETH=1",
         "OUT_ETH 01ABS 01ENCODER3 STATE"},
        {"Get_PossibleComputationSignal", "SP_PossibleQueue=0 SP_ComputationID=2", "META_COMP CH01 2"},
        {"Get_PossibleComputationSignal", "SP_PossibleQueue=0 SP_ComputationID=0", "META_COMP CH01"},
        {"Get_PossibleComputationSignal", "SP_ComputationID=2", "META_COMP"},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=2 SP_ComputationOperation=5 SP_ComputationSignalIndex1=0 "
         "SP_ComputationSignalIndex2=2 SP_ComputationName=THICK1",
         "COMP CH01 2 THICKNESS 01PEAK01 01PEAK03 THICK1"},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=3 SP_ComputationOperation=4 SP_ComputationFactor1=1.0 "
         "SP_ComputationSignalIndex1=0 SP_ComputationFactor2=-1.0 SP_ComputationSignalIndex2=1 "
         "SP_ComputationOffset=0.5 SP_ComputationName=DIFF",
         "COMP CH01 3 CALC 1.000 01PEAK01 -1.000 01PEAK02 0.500 DIFF"},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=4 SP_ComputationOperation=1 SP_ComputationSignalIndex=0 "
         "SP_ComputationMedianCount=5",
         "COMP CH01 4 MEDIAN 01PEAK01 5"},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=4 SP_ComputationOperation=3 SP_ComputationSignalIndex=1 "
         "SP_ComputationRecursiveCount=64",
         "COMP CH01 4 RECURSIVE 01PEAK02 64"},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=5 SP_ComputationOperation=6 SP_ComputationSignalName=THICK1 "
         "SP_ComputationName=COPY1",
         "COMP CH01 5 COPY \"THICK1\" COPY1"},
        {"Set_Computation", "SP_ComputationQueue=0 SP_ComputationID=6 SP_ComputationOperation=0", "COMP CH01 6 NONE"},
        {"Get_Computation", "SP_ComputationQueue=0 SP_ComputationID=2", "COMP CH01 2"},
        {"Get_Computation", "", "COMP"},
        {"Set_TriggerSource", "SP_TriggerSource=4", "TRIGGERSOURCE ENCODER1"},
        {"Set_MinimumThreshold", "SP_MinimumThreshold=0.5", "MIN_THRESHOLD 0.5000"},
        {"Set_MeasurePeakSort", "SP_MeasurePeakSort=1", "MEASPEAK_SORT DISTANCE"},
        {"Set_PilotLaser", "SP_PilotLaser=1", "PILOTLASER ON"},
        {"Set_SuperluminescentLED", "SP_SuperluminescentLED=0", "SLED OFF"},
        {"DCLightCorr", "", "DCCORR"},
        {"Set_MaterialInFront", "SP_MaterialInFront=\" Air \"", "MATERIAL_INFRONT \"Air\""},
        {"Set_MeasurePeakPosition", "SP_MeasurePeakPosition=1", "MEASPEAK_POSITION FIRST_LAST"},
        {"Set_CriticalValue", "SP_CriticalValue=-1.0", "CRITVAL DEFAULT"},
        {"Set_CriticalValue", "SP_CriticalValue=12.6", "CRITVAL 13"},
        {"Set_VideoChartScale", "SP_VideoChartScaleMode=1 SP_VideoChartMin=0.0 SP_VideoChartMax=100.0",
         "CHART_SCALE_VIDEO_Y AUTO 0.00 100.00"},
        {"Set_MeasChartScale", "SP_MeasChartScaleMode=0 SP_MeasChartMin=-5 SP_MeasChartMax=5",
         "CHART_SCALE_MEAS_Y MANUAL -5 5"},
        // Built by the command set, or sent as the bare keyword.
        {"Set_PeakCount", "SP_NumberOfPeaks=3", "PEAKCOUNT 3"},
        {"Get_MaterialTable", "", "MATERIALTABLE"},
    };
    for (const OtrLineCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.params);
        std::string line;
        EXPECT_EQ(Send(c.command, c.params, line), ERR_NOERROR) << Error();
        EXPECT_EQ(line, c.line);
    }
}

namespace {

// Thirteen layers, the seventh with a line end in its name.
std::string OtrcLayers()
{
    std::string text;
    for (int i = 1; i <= 13; ++i) {
        text += " SP_MaterialLayer" + std::to_string(i) + (i == 7 ? "=\"A\\rir\"" : "=\"Air\"");
    }
    return text;
}

}  // namespace

TEST_F(OTRCommandsOnPty, RefusedCommandsSendNothing)
{
    Open("OTR3966");
    const std::string layers = OtrcLayers();
    struct Refused {
        const char* command;
        const char* params;
        ERR_CODE code;
        const char* text;
    };
    const Refused cases[] = {
        {"Set_Output_ETH", "CP_MultiParamObligatory=0 SP_OutputCalculation_ETH=\"\" SP_OutputStatistic_ETH=\"\"",
         ERR_WRONG_PARAMETER, "At least one parameter must be specified for command Set_Output_ETH"},
        {"Set_Output_RS422", "CP_MultiParamObligatory=0", ERR_WRONG_PARAMETER,
         "At least one parameter must be specified for command Set_Output_RS422"},
        {"Set_Output_RS422", "CP_MultiParamObligatory=0 SP_OutputCalculation_RS422=\"THICK1\tDIFF\"",
         ERR_WRONG_PARAMETER, "must not contain any delimiter"},
        {"Set_ErrorOutput2", "SP_ErrorOutput2=3", ERR_WRONG_PARAMETER, "Parameter 'SP_ErrorOutput2' (3) is invalid!"},
        {"Set_AnalogRange", "SP_AnalogRange=0", ERR_WRONG_PARAMETER, "Parameter 'SP_AnalogRange' (0) is invalid!"},
        {"Set_StatisticSignal", "SP_StatisticSignal=1", ERR_NOT_FOUND, "SP_StatisticDepth"},
        {"Set_CriticalValue", "", ERR_NOT_FOUND, "SP_CriticalValue"},
        {"Export_Parameters", "", ERR_NOT_FOUND, "SP_ExportType"},
        {"Set_ActiveMaterial", "SP_ActiveMaterial=\"A\\x01B\"", ERR_WRONG_PARAMETER, ""},
        {"Set_MaterialInFront", "SP_MaterialInFront=\"A\\\"B\"", ERR_WRONG_PARAMETER, ""},
        // Texts that would end the line and start another command.
        {"Set_ActiveMaterial", "SP_ActiveMaterial=\"Glass\\r\\nSETDEFAULT ALL\"", ERR_WRONG_PARAMETER, ""},
        {"Set_Computation",
         "SP_ComputationQueue=0 SP_ComputationID=2 SP_ComputationOperation=6 SP_ComputationSignalIndex=0 "
         "SP_ComputationName=\"C\\nRESET\"",
         ERR_WRONG_PARAMETER, ""},
        {"Add_Material",
         "SP_MaterialName=\"Oil\\x00\" SP_PhaseIndex=1.4 SP_GroupIndex=1.5 SP_PhaseShift=0 SP_Description=\"\"",
         ERR_WRONG_PARAMETER, ""},
        {"Edit_Material", "SP_MaterialName=\"Oil\" SP_GroupIndex=1.5 SP_Description=\"a\\\"b\"", ERR_WRONG_PARAMETER,
         ""},
        {"Set_MaterialMultiPeak", layers.c_str(), ERR_WRONG_PARAMETER, ""},
        {"Load_MeasureParameters", "SP_SettingName=\"W\\nSETDEFAULT ALL\"", ERR_WRONG_PARAMETER, ""},
        {"Reset_StatisticSignal", "SP_StatisticSignalName=\"T\\\"1\"", ERR_WRONG_PARAMETER, ""},
        // Not in the family's rows: no keyword handling applies.
        {"Set_ShutterMode", "SP_ShutterMode=1", ERR_UNKNOWN_SENSOR_COMMAND, "Set_ShutterMode"},
        {"Set_MeasureMethod", "SP_MeasureMode=1", ERR_UNKNOWN_SENSOR_COMMAND, "Set_MeasureMethod"},
        {"Set_LEDControl", "SP_LEDControl=1", ERR_UNKNOWN_SENSOR_COMMAND, "Set_LEDControl"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.params);
        std::string line;
        EXPECT_EQ(Send(c.command, c.params, line), c.code);
        EXPECT_EQ(line, "<nothing>");
        EXPECT_NE(Error().find(c.text), std::string::npos) << Error();
    }
}

TEST_F(OTRCommandsOnPty, KeyFunctionsAndLightSourcesByModel)
{
    struct ModelCase {
        const char* model;
        const char* command;
        const char* params;
        const char* line;  // "<nothing>": refused
    };
    const ModelCase cases[] = {
        {"OTR3866", "Set_KeyFunction1", "SP_KeyFunction1=5", "KEYFUNC1 LED"},
        {"OTR3866", "Set_KeyFunction2", "SP_KeyFunction2=2", "KEYFUNC2 MASTERRESET"},
        {"OTR3866", "Set_KeyFunction1", "SP_KeyFunction1=3", "<nothing>"},
        {"OTR3866", "Set_KeyFunction2", "SP_KeyFunction2=4", "<nothing>"},
        {"OTR3866", "Set_MeasureMethod", "SP_MeasureMode=0", "MEASMETHOD STANDARD"},
        {"OTR3866", "Set_PilotLaser", "SP_PilotLaser=1", "<nothing>"},
        {"OTR3966", "Set_KeyFunction1", "SP_KeyFunction1=3", "KEYFUNC1 PILOTLASER"},
        {"OTR3966", "Set_KeyFunction2", "SP_KeyFunction2=4", "KEYFUNC2 SLED"},
        {"OTR3966", "Set_KeyFunction1", "SP_KeyFunction1=5", "<nothing>"},
        {"OTR3066", "Set_KeyFunction1", "SP_KeyFunction1=1", "KEYFUNC1 MASTERSET"},
        {"OTR3066", "Set_KeyFunction2", "SP_KeyFunction2=5", "<nothing>"},
        {"OTR3066", "Set_MeasureMethod", "SP_MeasureMode=1", "MEASMETHOD FINE"},
        {"OTR3066", "Set_SuperluminescentLED", "SP_SuperluminescentLED=1", "SLED ON"},
    };
    std::string opened;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.command + " " + c.params);
        if (opened != c.model) {
            TearDown();
            Open(c.model);
            opened = c.model;
        }
        std::string line;
        const ERR_CODE r = Send(c.command, c.params, line);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(r == ERR_NOERROR, std::string(c.line) != "<nothing>") << Error();
    }
}

// Answer times, the wait after a reset and the interface flag of a default
// set, as the builder leaves them in the command's parameters.
TEST(OTRCommandParameters, AnswerTimesAndFlags)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    struct TimeCase {
        const char* command;
        const char* params;
        double ms;
    };
    const TimeCase cases[] = {
        {"Set_Output_RS422", "CP_MultiParamObligatory=0 SP_OutputPeak1_Ch1_RS422=1", 500.0},
        {"Set_Output_ETH", "CP_MultiParamObligatory=0 SP_OutputPeak1_Ch1_ETH=1", 500.0},
        {"Get_StatisticSignal", "", 500.0},
        {"Add_Material", "SP_MaterialName=A SP_PhaseIndex=1.0 SP_GroupIndex=1.0 SP_PhaseShift=0.0 SP_Description=B",
         500.0},
        {"Get_MaterialMultiPeak", "", 500.0},
        {"Get_ActiveMaterial", "", 400.0},
        {"Set_Default", "SP_DefaultType=0", 600.0},
        {"Get_Computation", "", 700.0},
        {"Set_TriggerSource", "SP_TriggerSource=0", 700.0},
        {"Set_Computation", "SP_ComputationQueue=0 SP_ComputationID=1 SP_ComputationOperation=0", 1300.0},
        {"DCLightCorr", "", 20000.0},
        {"Export_Parameters", "SP_ExportType=3", 100000.0},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.command);
        ParamExchange p;
        ErrorMsg err;
        ASSERT_TRUE(p.SetParameters(c.params, err, true));
        p.SetParameter("S_Command", XJStringA(c.command), true);
        XJBinaryBuffer line;
        s.m_SensorErrorMsg.Clear();
        ASSERT_EQ(s.BuildCommand(p, line), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
        EXPECT_GE(OtrDouble(p, "CP_InternalSensorAnswerTimeout"), c.ms);
    }

    // A caller's own answer time stays.
    ParamExchange own;
    own.SetParameter("S_Command", XJStringA("DCLightCorr"), true);
    own.SetParameter("CP_SensorAnswerTimeout", 50.0, true);
    XJBinaryBuffer line;
    ASSERT_EQ(s.BuildCommand(own, line), ERR_NOERROR);
    EXPECT_EQ(own.FindParameter("CP_InternalSensorAnswerTimeout"), nullptr);

    ParamExchange reset;
    reset.SetParameter("S_Command", XJStringA("Reset_Boot"), true);
    ASSERT_EQ(s.BuildCommand(reset, line), ERR_NOERROR);
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "RESET\r\n");
    EXPECT_EQ(OtrDouble(reset, "CP_SleepBeforeSensorAnswer"), 11000.0);
    reset.SetParameter("CP_SleepBeforeSensorAnswer", 5.0, true);
    ASSERT_EQ(s.BuildCommand(reset, line), ERR_NOERROR);
    EXPECT_EQ(OtrDouble(reset, "CP_SleepBeforeSensorAnswer"), 5.0);

    for (int32 type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        ParamExchange def;
        def.SetParameter("S_Command", XJStringA("Set_Default"), true);
        def.SetParameter("SP_DefaultType", type, true);
        def.SetParameter("CP_InterfaceParamsChange", int32_t(7), true);
        ASSERT_EQ(s.BuildCommand(def, line), ERR_NOERROR);
        EXPECT_EQ(OtrSimInt(def, "CP_InterfaceParamsChange"), type == 0 || type == 2 ? 1 : 0);
    }
    ParamExchange material;
    material.SetParameter("S_Command", XJStringA("Set_Default"), true);
    material.SetParameter("SP_DefaultType", int32_t(3), true);
    ASSERT_EQ(s.BuildCommand(material, line), ERR_NOERROR);
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "SETDEFAULT MATERIAL\r\n");
}
