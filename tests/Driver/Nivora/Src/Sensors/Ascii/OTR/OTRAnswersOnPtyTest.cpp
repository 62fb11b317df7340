// The family's answers as the simulated sensor gives them on the pty: word
// lists, flag lists with statistic and calculation names, numbers, the
// material and sensor tables, and the driver's own set-up after a new
// statistic signal.
#include "OTRSim.h"

#include <cstring>
#include <memory>

class OTRAnswersOnPty : public OTRSim {
protected:
    void SetUp() override
    {
        Load("OTR3966");
        // Switched off before the open, so no measured values run between the answers on the same
        // line.
        m_Sim.SetStreaming(false);
        ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    }
    // The answer body of keyword, then the command.
    ERR_CODE Ask(const char* keyword, const std::string& body, const char* command, ParamExchange& p)
    {
        // The entry stays in the simulator after this command, so later commands that use the
        // keyword in the same test get the same body until it is replaced.
        m_Sim.SetEntry("answer", keyword, body);
        // Cleared so that a text found by Error() afterwards comes from this command and not from
        // an earlier failure.
        m_Sensor->m_SensorErrorMsg.Clear();
        return Run(command, p);
    }
};

TEST_F(OTRAnswersOnPty, RegionsOfInterestWithOneOrTwoRegions)
{
    ParamExchange one;
    // A single region is reported under names without a number, and neither numbered start may
    // appear beside them.
    ASSERT_EQ(Ask("ROI", "100 1900", "Get_ROI", one), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(one, "SA_ROIStart"), 100);
    EXPECT_EQ(OtrSimInt(one, "SA_ROIEnd"), 1900);
    EXPECT_EQ(one.FindParameter("SA_ROI1Start"), nullptr);
    EXPECT_EQ(one.FindParameter("SA_ROI2Start"), nullptr);
    EXPECT_FALSE(Otr().m_HasROI2);

    ParamExchange two;
    // Four numbers switch to the numbered names for both regions and set m_HasROI2, which the
    // single region above had left false.
    ASSERT_EQ(Ask("ROI", "100 1900 2000 2040", "Get_ROI", two), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(two, "SA_ROI1Start"), 100);
    EXPECT_EQ(OtrSimInt(two, "SA_ROI1End"), 1900);
    EXPECT_EQ(OtrSimInt(two, "SA_ROI2Start"), 2000);
    EXPECT_EQ(OtrSimInt(two, "SA_ROI2End"), 2040);
    EXPECT_TRUE(Otr().m_HasROI2);

    ParamExchange three;
    // Three numbers already count as two regions, so the absent fourth is an error that names
    // SA_ROI2End. What was read before it stays in the parameters, hence the 2000 below.
    EXPECT_EQ(Ask("ROI", "100 1900 2000", "Get_ROI", three), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_ROI2End in sensor answer"), std::string::npos) << Error();
    EXPECT_EQ(OtrSimInt(three, "SA_ROI2Start"), 2000);
}

TEST_F(OTRAnswersOnPty, OutputSelectionWithStatisticAndCalculationNames)
{
    ParamExchange p;
    // THICK1_MIN and THICK1 share a beginning but belong to different lists: the first is a
    // statistic, the second a calculation. Matching by prefix alone would mix them up.
    ASSERT_EQ(Ask("OUT_RS422", "01PEAK01 01PEAK03 01SHUTTER THICK1_MIN THICK1", "Get_Output_RS422", p), ERR_NOERROR)
        << Error();
    // Peaks 1 and 3 were named and must read 1, the other fourteen 0.
    for (int peak = 1; peak <= 16; ++peak) {
        SCOPED_TRACE(peak);
        EXPECT_EQ(OtrSimInt(p, ("SA_OutputPeak" + std::to_string(peak) + "_Ch1_RS422").c_str()),
                  peak == 1 || peak == 3 ? 1 : 0);
    }
    EXPECT_EQ(OtrSimInt(p, "SA_OutputAdditionalShutterTime_Ch1_RS422"), 1);
    EXPECT_EQ(OtrSimInt(p, "SA_OutputAdditionalAmount_Ch1_RS422"), 0);
    EXPECT_EQ(OtrSimInt(p, "SA_OutputVideoAbs_Ch1_RS422"), 0);
    // Names that are present get numbered parameters starting at 1, and the entry counts say how
    // many there are.
    EXPECT_EQ(OtrText(p, "SA_OutputStatistic1_RS422"), "THICK1_MIN");
    EXPECT_EQ(OtrText(p, "SA_OutputCalculation1_RS422"), "THICK1");
    EXPECT_EQ(OtrSimInt(p, "SA_OutputStatisticEntries_RS422"), 1);
    EXPECT_EQ(OtrSimInt(p, "SA_OutputCalculationEntries_RS422"), 1);
    // The active output's selection is the frame: shutter, peaks, calculation, statistic.
    EXPECT_EQ(OtrLayout(Otr()), (std::vector<int32>{32, 0, 2, 41, 53}));

    ParamExchange plain;
    ASSERT_EQ(Ask("OUT_ETH", "01PEAK02 01AMOUNT", "Get_Output_ETH", plain), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(plain, "SA_OutputAdditionalAmount_Ch1_ETH"), 1);
    // Without a statistic or calculation the parameter has no number and holds an empty text, and
    // the count is 0.
    EXPECT_EQ(OtrText(plain, "SA_OutputStatistic_ETH"), "");
    EXPECT_EQ(OtrText(plain, "SA_OutputCalculation_ETH"), "");
    EXPECT_EQ(OtrSimInt(plain, "SA_OutputStatisticEntries_ETH"), 0);
    EXPECT_EQ(OtrSimInt(plain, "SA_OutputCalculationEntries_ETH"), 0);

    // The output information reports the amount of each peak.
    ParamExchange info;
    // Only peak 5 carries an amount in this answer, so the flag of peak 2 stays 0 even though the
    // peak itself is selected.
    ASSERT_EQ(Ask("GETOUTINFO_RS422", "01PEAK02 01PEAK05 01PEAK05AMOUNT 01ABS", "Get_OutputInfo_RS422", info),
              ERR_NOERROR)
        << Error();
    EXPECT_EQ(OtrSimInt(info, "SA_OutputAmount5_Ch1_RS422"), 1);
    EXPECT_EQ(OtrSimInt(info, "SA_OutputAmount2_Ch1_RS422"), 0);
    EXPECT_EQ(OtrSimInt(info, "SA_OutputVideoAbs_Ch1_RS422"), 1);
    // One amount flag: the amounts of all selected peaks are in the frame.
    EXPECT_EQ(OtrLayout(Otr()), (std::vector<int32>{17, 20, 1, 4}));
}

TEST_F(OTRAnswersOnPty, WordListsAndUnknownWords)
{
    // One row is one exchange: the simulator answers keyword with body, command is run, and param
    // must then hold value while the command returns code.
    struct Word {
        const char* keyword;
        const char* body;
        const char* command;
        const char* param;
        int32 value;
        ERR_CODE code;
    };
    // A single word that is not in the list gives the error and leaves -1 in the parameter. In a
    // list of flags the known words still count: "ETHERNET USB" fails because of USB, yet the
    // Ethernet flag is 1. LED and SLED are both here because one contains the other and they must
    // not be confused.
    const Word cases[] = {
        {"SYNC", "SLAVE_SYNCTRIG", "Get_SyncMode", "SA_SyncMode", 2, ERR_NOERROR},
        {"SYNC", "FREE", "Get_SyncMode", "SA_SyncMode", -1, ERR_UNKNOWN_SENSOR_ANSWER},
        {"ANALOGRANGE", "4-20MA", "Get_AnalogRange", "SA_AnalogRange", 5, ERR_NOERROR},
        {"ANALOGRANGE", "-5-5V", "Get_AnalogRange", "SA_AnalogRange", -1, ERR_UNKNOWN_SENSOR_ANSWER},
        {"KEYFUNC1", "LED", "Get_KeyFunction1", "SA_KeyFunction1", 5, ERR_NOERROR},
        {"KEYFUNC2", "SLED", "Get_KeyFunction2", "SA_KeyFunction2", 4, ERR_NOERROR},
        {"ERROROUT1", "ERRORLIMIT", "Get_ErrorOutput1", "SA_ErrorOutput1", 7, ERR_NOERROR},
        {"ERROROUT1", "02ER1", "Get_ErrorOutput1", "SA_ErrorOutput1", -1, ERR_UNKNOWN_SENSOR_ANSWER},
        {"TRIGGERSOURCE", "ENCODER3", "Get_TriggerSource", "SA_TriggerSource", 6, ERR_NOERROR},
        {"MEASPEAK_SORT", "HEIGHT", "Get_MeasurePeakSort", "SA_MeasurePeakSort", 0, ERR_NOERROR},
        {"MEASPEAK_POSITION", "LAST", "Get_MeasurePeakPosition", "SA_MeasurePeakPosition", 2, ERR_NOERROR},
        {"PILOTLASER", "ON", "Get_PilotLaser", "SA_PilotLaser", 1, ERR_NOERROR},
        {"SLED", "OFF", "Get_SuperluminescentLED", "SA_SuperluminescentLED", 0, ERR_NOERROR},
        {"OUTPUT", "RS422 ANALOG", "Get_DataOutInterface", "SA_OutputAnalog", 1, ERR_NOERROR},
        {"OUTPUT", "NONE", "Get_DataOutInterface", "SA_OutputRS422", 0, ERR_NOERROR},
        {"OUTPUT", "ETHERNET USB", "Get_DataOutInterface", "SA_OutputEthernet", 1, ERR_UNKNOWN_SENSOR_ANSWER},
        {"OUTREDUCEDEVICE", "ETHERNET", "Get_ResamplingDevice", "SA_ResampleEthernet", 1, ERR_NOERROR},
        {"KEYMASTERSIGNALSELECT", "01PEAK02 THICK1", "Get_KeyMasterSignalSelect", "SA_MasterPeak2_Ch1", 1, ERR_NOERROR},
    };
    for (const Word& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.body);
        // New parameters for each row, so a value left by one row cannot satisfy the next.
        ParamExchange p;
        EXPECT_EQ(Ask(c.keyword, c.body, c.command, p), c.code) << Error();
        EXPECT_EQ(OtrSimInt(p, c.param), c.value);
    }
    // The same answer as the table's last row, looked at more fully: the peak becomes a flag, with
    // 0 for a peak that was not named, while THICK1 is kept as text.
    ParamExchange master;
    ASSERT_EQ(Ask("KEYMASTERSIGNALSELECT", "01PEAK02 THICK1", "Get_KeyMasterSignalSelect", master), ERR_NOERROR);
    EXPECT_EQ(OtrSimInt(master, "SA_MasterPeak1_Ch1"), 0);
    EXPECT_EQ(OtrText(master, "SA_MasterSignalSelectNames"), "THICK1");
}

TEST_F(OTRAnswersOnPty, NumbersTextsAndLayers)
{
    ParamExchange crit;
    // The answer has no decimal point, but the parameter is a double all the same.
    ASSERT_EQ(Ask("CRITVAL", "42", "Get_CriticalValue", crit), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrDouble(crit, "SA_CriticalValue"), 42.0);
    ParamExchange none;
    // An empty body is an error that names the parameter, not a value of 0.
    EXPECT_EQ(Ask("CRITVAL", "", "Get_CriticalValue", none), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_CriticalValue in sensor answer"), std::string::npos) << Error();

    ParamExchange chart;
    // One word and two numbers: MANUAL gives mode 0, and the numbers become minimum and maximum in
    // that order.
    ASSERT_EQ(Ask("CHART_SCALE_VIDEO_Y", "MANUAL 5.00 95.50", "Get_VideoChartScale", chart), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(chart, "SA_VideoChartScaleMode"), 0);
    EXPECT_EQ(OtrDouble(chart, "SA_VideoChartMin"), 5.0);
    EXPECT_EQ(OtrDouble(chart, "SA_VideoChartMax"), 95.5);
    ParamExchange half;
    // The maximum is missing. The error names it, and the minimum read before it is kept.
    EXPECT_EQ(Ask("CHART_SCALE_MEAS_Y", "AUTO -1", "Get_MeasChartScale", half), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("SA_MeasChartMax"), std::string::npos) << Error();
    EXPECT_EQ(OtrDouble(half, "SA_MeasChartMin"), -1.0);

    ParamExchange front;
    // The quotes are taken off, while the comma and the blanks inside them belong to the name.
    ASSERT_EQ(Ask("MATERIAL_INFRONT", "\"Water, 20 C\"", "Get_MaterialInFront", front), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(front, "SA_MaterialInFront"), "Water, 20 C");
    ParamExchange active;
    // Without quotes the whole body is the name, so the blank does not end it after BK7.
    ASSERT_EQ(Ask("MATERIAL", "BK7 coated", "Get_ActiveMaterial", active), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(active, "SA_ActiveMaterial"), "BK7 coated");

    // Thirteen layers are the family's; five materials the command set's form.
    std::string thirteen;
    // Builds "A" to "M", thirteen quoted names with a blank between them but none in front of the
    // first.
    for (char c = 'A'; c <= 'M'; ++c) {
        thirteen += std::string(thirteen.empty() ? "" : " ") + "\"" + c + "\"";
    }
    ParamExchange layers;
    // The number of names decides which parameters are filled: thirteen go to SA_MaterialLayer1 to
    // SA_MaterialLayer13.
    ASSERT_EQ(Ask("MATERIALMP", thirteen, "Get_MaterialMultiPeak", layers), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(layers, "SA_MaterialLayer1"), "A");
    EXPECT_EQ(OtrText(layers, "SA_MaterialLayer13"), "M");
    ParamExchange five;
    // Five names go to the SA_MaterialMultiPeak parameters instead, and no layer parameter may
    // show up beside them.
    ASSERT_EQ(Ask("MATERIALMP", "\"Air\" \"BK7\" \"Air\" \"Water\" \"Air\"", "Get_MaterialMultiPeak", five),
              ERR_NOERROR)
        << Error();
    EXPECT_EQ(five.FindParameter("SA_MaterialLayer1"), nullptr);
    EXPECT_NE(five.FindParameter("SA_MaterialMultiPeak12"), nullptr);
    ParamExchange short_;
    // Three names fit neither form and are read as layers. The fourth is the first one missing, so
    // the error names it, and the three that were read stay.
    EXPECT_EQ(Ask("MATERIALMP", "\"A\" \"B\" \"C\"", "Get_MaterialMultiPeak", short_), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("SA_MaterialLayer4"), std::string::npos) << Error();
    EXPECT_EQ(OtrText(short_, "SA_MaterialLayer3"), "C");
}

TEST_F(OTRAnswersOnPty, MaterialTablesWithAndWithoutPhaseColumns)
{
    ParamExchange phases;
    // Run without Ask, so this is the table the simulator brings with its model, and it has the
    // phase columns.
    ASSERT_EQ(Run("Get_MaterialTable", phases), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(phases, "SA_MaterialTableCount"), 2);
    EXPECT_EQ(OtrText(phases, "SA_MaterialName2"), "BK7");
    EXPECT_DOUBLE_EQ(OtrDouble(phases, "SA_PhaseIndex2"), 1.5168);
    EXPECT_DOUBLE_EQ(OtrDouble(phases, "SA_GroupIndex2"), 1.53);
    EXPECT_DOUBLE_EQ(OtrDouble(phases, "SA_PhaseShift2"), 0.0);
    EXPECT_EQ(OtrText(phases, "SA_Description2"), "Optical glass, Schott");

    ParamExchange groups;
    // The header says which columns follow; with no phase index named there, none is reported. The
    // empty line between the two materials is skipped and not counted, and a pair of quotes with
    // nothing inside gives an empty description.
    ASSERT_EQ(Ask("MATERIALTABLE",
                  "Name, Group_Index, Description\r\n\"Water\", 1.340000, \"20 C\"\r\n\r\n\"PMMA\", 1.500000, \"\"",
                  "Get_MaterialTable", groups),
              ERR_NOERROR)
        << Error();
    EXPECT_EQ(OtrSimInt(groups, "SA_MaterialTableCount"), 2);
    EXPECT_EQ(groups.FindParameter("SA_PhaseIndex1"), nullptr);
    EXPECT_DOUBLE_EQ(OtrDouble(groups, "SA_GroupIndex1"), 1.34);
    EXPECT_EQ(OtrText(groups, "SA_MaterialName2"), "PMMA");
    EXPECT_EQ(OtrText(groups, "SA_Description2"), "");

    ParamExchange bad;
    // "n/a" is not a number, so the second row fails at its group index. The first row stays in
    // the parameters, but the count is absent because it is only given once the whole table has
    // been read.
    EXPECT_EQ(Ask("MATERIALTABLE", "Name, Group_Index, Description\r\n\"Water\", 1.34, \"\"\r\n\"Oil\", n/a, \"x\"",
                  "Get_MaterialTable", bad),
              ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_GroupIndex2 in sensor answer"), std::string::npos) << Error();
    EXPECT_EQ(OtrText(bad, "SA_MaterialName1"), "Water");
    EXPECT_EQ(bad.FindParameter("SA_MaterialTableCount"), nullptr);

    ParamExchange header;
    // A header with no rows is a valid, empty table: the count is 0 and there is no error.
    ASSERT_EQ(Ask("MATERIALTABLE", "Name, Group_Index, Description", "Get_MaterialTable", header), ERR_NOERROR)
        << Error();
    EXPECT_EQ(OtrSimInt(header, "SA_MaterialTableCount"), 0);

    ParamExchange info;
    // Here the values come line by line, each behind its label. The Remark line has no parameter
    // of its own and must be passed over without an error, and the phase index may be absent.
    ASSERT_EQ(Ask("MATERIALINFO",
                  "Material: \"Water\"\r\nRemark: filtered\r\nGroup_Index: 1.340000\r\nDescription: \"20 C\"",
                  "Get_MaterialInfo", info),
              ERR_NOERROR)
        << Error();
    EXPECT_EQ(OtrText(info, "SA_MaterialName"), "Water");
    EXPECT_DOUBLE_EQ(OtrDouble(info, "SA_GroupIndex"), 1.34);
    EXPECT_EQ(OtrText(info, "SA_Description"), "20 C");
}

TEST_F(OTRAnswersOnPty, SensorTablesWithAndWithoutChannelColumn)
{
    ParamExchange pos;
    // Again the simulator's own table, asked for without a prepared answer.
    ASSERT_EQ(Run("Get_SensorTable", pos), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrSimInt(pos, "SA_SensorTableCount"), 2);
    EXPECT_EQ(OtrSimInt(pos, "SA_Channel1"), 1);
    EXPECT_EQ(OtrSimInt(pos, "SA_Pos2"), 2);
    EXPECT_EQ(OtrText(pos, "SA_Name1"), "OTR-PROBE 3000");
    EXPECT_EQ(OtrText(pos, "SA_Name2"), "OTR-PROBE 600");
    EXPECT_DOUBLE_EQ(OtrDouble(pos, "SA_Range2"), 600.0);
    EXPECT_EQ(OtrText(pos, "SA_Serial1"), "18030042");
    EXPECT_EQ(OtrText(pos, "SA_SensorType2"), "Fine");

    ParamExchange channels;
    // The Channel column is read where the header has one, giving 2 here. The comma inside the
    // quoted name must not split it, or the fields behind it would shift and the range would not
    // be a number.
    ASSERT_EQ(Ask("SENSORTABLE",
                  "Channel, Pos, Name, Range, Unit, Serial, Type\r\n2, 1, \"Probe, long\", 12000.000, um, 77, Long",
                  "Get_SensorTable", channels),
              ERR_NOERROR)
        << Error();
    EXPECT_EQ(OtrSimInt(channels, "SA_Channel1"), 2);
    EXPECT_EQ(OtrText(channels, "SA_Name1"), "Probe, long");
    EXPECT_DOUBLE_EQ(OtrDouble(channels, "SA_Range1"), 12000.0);
    EXPECT_EQ(OtrText(channels, "SA_SensorType1"), "Long");

    ParamExchange bad;
    // The second row's range is a word instead of a number. As with the materials, the error
    // carries the row's number and no count is given.
    EXPECT_EQ(
        Ask("SENSORTABLE", "Pos, Name, Range\r\n1, A, 10.0, um, 1, T\r\n2, B, wide, um, 2, T", "Get_SensorTable", bad),
        ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("SA_Range2"), std::string::npos) << Error();
    EXPECT_EQ(bad.FindParameter("SA_SensorTableCount"), nullptr);
}

TEST_F(OTRAnswersOnPty, StatisticTableAndTheDriversOwnSetUp)
{
    // The open's settings named THICK1 and peak 1 as statistic signals.
    EXPECT_EQ(std::string(Otr().m_StatisticSignal[1][0].m_Name.c_str()), "THICK1_MIN");
    EXPECT_TRUE(Otr().m_StatisticSignal[1][0].m_Used);

    ParamExchange one;
    // With SP_StatisticSignal given, the query is for one signal. Its answer must not replace the
    // cached table, so THICK1 is still in the second row afterwards.
    one.SetParameter("SP_StatisticSignal", int32_t(3), true);
    m_Sim.SetEntry("answer", "STATISTICSIGNAL_LINE", "");
    ASSERT_EQ(Ask("STATISTICSIGNAL", "\r\nSTATISTICSIGNAL 01PEAK02 10", "Get_StatisticSignal", one), ERR_NOERROR)
        << Error();
    EXPECT_EQ(std::string(Otr().m_StatisticSignal[1][0].m_Name.c_str()), "THICK1_MIN");

    ParamExchange whole;
    // The same answer without that parameter is the whole table. Peak 2 now takes the first row,
    // and the second row, for which the answer has no line, is marked unused.
    ASSERT_EQ(Ask("STATISTICSIGNAL", "\r\nSTATISTICSIGNAL 01PEAK02 10", "Get_StatisticSignal", whole), ERR_NOERROR)
        << Error();
    EXPECT_EQ(std::string(Otr().m_StatisticSignal[0][2].m_Name.c_str()), "01PEAK02_MAX");
    EXPECT_FALSE(Otr().m_StatisticSignal[1][0].m_Used);

    // A new statistic signal in the automatic set-up brings the table and the
    // output information along.
    ParamExchange set;
    set.SetParameter("SP_StatisticSignal", int32_t(0), true);
    set.SetParameter("SP_StatisticDepth", int32_t(100), true);
    ASSERT_EQ(Run("Set_StatisticSignal", set), ERR_NOERROR) << Error();
    const std::string setUp = OtrText(set, "SA_AutomaticSetupNivora");
    // The depth in this text is 10 and not the 100 just set, because the simulator still gives the
    // table prepared by the last Ask.
    EXPECT_NE(setUp.find("STATISTICSIGNAL 01PEAK02 10"), std::string::npos) << setUp;
    EXPECT_NE(setUp.find("GETOUTINFO_RS422"), std::string::npos) << setUp;

    // With the automatic mode at 0 the same set command succeeds but does no further queries on
    // its own, so the set-up text is absent.
    m_Sensor->m_AutomaticMode = 0;
    ParamExchange plain;
    plain.SetParameter("SP_StatisticSignal", int32_t(0), true);
    plain.SetParameter("SP_StatisticDepth", int32_t(100), true);
    ASSERT_EQ(Run("Set_StatisticSignal", plain), ERR_NOERROR) << Error();
    EXPECT_EQ(plain.FindParameter("SA_AutomaticSetupNivora"), nullptr);
}

// Every table answer cut after each of its bytes, in a buffer of exactly
// that size: the parsers end with a result, never past the bytes given, and
// what they read before a missing value stays.
TEST(OTRTableAnswers, CutAnswersEndInsideTheirBytes)
{
    // Declared before the sensor, which is built on it, so that it is also destroyed after it.
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    // Chooses which of the parsers a case is fed to. They are called directly on the sensor
    // object, with no connection opened.
    enum Parser { Materials, MaterialInfo, Sensors, Statistic, Computation };
    struct Case {
        Parser parser;
        const char* answer;
    } cases[] = {
        {Materials,
         "Name, Phase_Index, Group_Index, Phase_Shift, Description\r\n\"Vacuum\", 1.000000, 1.000000, 0.000000, "
         "\"Reference\"\r\n\"BK7\", 1.516800, 1.530000, 0.000000, \"Optical glass, Schott\""},
        {Materials, "Name, Group_Index, Description\r\n\"Water\", 1.340000, \"20 C\"\r\n\"PMMA\", 1.5, \"\""},
        {MaterialInfo, "Material: \"BK7\"\r\nPhase_Index: 1.516800\r\nGroup_Index: 1.530000\r\nDescription: \"x\""},
        {Sensors, "Pos, Name, Range, Unit, Serial, Type\r\n1, \"OTR-PROBE 3000\", 3000.000, um, 18030042, Standard"
                  "\r\n2, OTR-PROBE 600, 600.000, um, 19110007, Fine"},
        {Sensors, "Channel, Pos, Name, Range, Unit, Serial, Type\r\n2, 1, \"Probe, long\", 12000.000, um, 77, Long"},
        {Statistic, "\r\nSTATISTICSIGNAL 01PEAK01 INFINITE\r\nSTATISTICSIGNAL THICK1 1000"},
        {Computation, "\r\nCOMP CH01 2 THICKNESS 01PEAK01 01PEAK03 THICK1\r\nCOMP CH01 3 MEDIAN 01PEAK02 5 M"},
    };
    for (const Case& c : cases) {
        const std::string all(c.answer);
        // Runs from 0 to the full length inclusive, so the empty and the complete answer are tried
        // as well.
        for (size_t n = 0; n <= all.size(); ++n) {
            SCOPED_TRACE(all.substr(0, n));
            // The buffer has no terminating zero, and because it ends with the last byte given, a
            // memory checker can notice a read beyond it. For n = 0 one byte is allocated, but the
            // parser is still told the length is 0.
            std::unique_ptr<char[]> bytes(new char[n == 0 ? 1 : n]);
            std::memcpy(bytes.get(), all.data(), n);
            ParamExchange p;
            s.m_SensorErrorMsg.Clear();
            // Only the statistic and computation parsers take the cursor's address and can move
            // it. For the other three it stays at the start, so the last check of the loop matters
            // just for these two.
            const char* cursor = bytes.get();
            ERR_CODE r = ERR_NOERROR;
            switch (c.parser) {
            case Materials:
                r = s.InterpretGetMaterialTable(bytes.get(), int32(n), p);
                break;
            case MaterialInfo:
                r = s.InterpretGetMaterialInfo("", bytes.get(), int32(n), p);
                break;
            case Sensors:
                r = s.InterpretGetSensorTable(bytes.get(), int32(n), p);
                break;
            case Statistic:
                r = s.InterpretGetStatisticSignal(&cursor, int32(n), p);
                break;
            case Computation:
                r = s.InterpretComputation(&cursor, int32(n), p, 7);
                break;
            }
            // Some cuts leave a shorter but complete answer, others a missing value, so both
            // results are allowed and any other code is a failure.
            EXPECT_TRUE(r == ERR_NOERROR || r == ERR_UNKNOWN_SENSOR_ANSWER) << r;
            EXPECT_LE(cursor, bytes.get() + n);
        }
    }
    // The second material's group index is cut off: the first material stays.
    const std::string cut = "Name, Group_Index, Description\r\n\"Water\", 1.34, \"\"\r\n\"Oil\", ";
    ParamExchange p;
    s.m_SensorErrorMsg.Clear();
    EXPECT_EQ(s.InterpretGetMaterialTable(cut.data(), int32(cut.size()), p), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(OtrText(p, "SA_MaterialName1"), "Water");
    // The name is stored before the group index is looked for, so the incomplete second material
    // leaves its name behind too.
    EXPECT_EQ(OtrText(p, "SA_MaterialName2"), "Oil");
}
