// The output selection of the active interface, the name lists of
// calculations and statistic signals, and the frame layout they give.
#include "OTRTestSensor.h"

namespace {

// A sensor on RS-422 with computations dist1 (ID 1) and dist2 (ID 2) and
// the statistic signal dist1 (a computed signal).
void OtrPrepareTables(SensorOTR& s)
{
    s.m_DataOutInterface.store(1);
    // ASSERT_EQ leaves the function with a plain return, so a helper that uses it has to return
    // void.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Computation\" SA_ComputationTable=\"x\" SA_ComputationEntries=2 "
                          "SA_ComputationQueue1=0 SA_ComputationID1=1 SA_ComputationOperation1=4 "
                          "SA_ComputationName1=\"dist1\" SA_ComputationQueue2=0 SA_ComputationID2=2 "
                          "SA_ComputationOperation2=4 SA_ComputationName2=\"dist2\""),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_StatisticSignal\" SA_StatisticSignalTable=\"x\" "
                          "SA_StatisticSignalEntries=1 SA_StatisticSignalName1=\"dist1\" SA_StatisticSignalIndex1=-1"),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
}

}  // namespace

TEST(OTROutputSelection, NamesSelectCalculationsAndStatistics)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    OtrPrepareTables(s);
    // IDs count from 1 and columns from 0, so dist2 with ID 2 sits in column 1.
    EXPECT_TRUE(s.m_CalculationSignal[0][1].m_Used);
    // One statistic signal fills a whole row, its name extended by _MIN, _PEAK and _MAX in columns
    // 0, 1 and 2. An output list selects a single column by the extended name.
    EXPECT_EQ(std::string(s.m_StatisticSignal[0][2].m_Name.c_str()), "dist1_MAX");
    EXPECT_EQ(s.m_StatisticSignal[0][0].m_Queue, 0);
    LogCapture log(s.GetSensorLogs());
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Output_RS422\" SA_OutputCalculation_RS422=\"dist1 dist2\" "
                          "SA_OutputStatistic_RS422=\"dist1_MIN\""),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(s.m_Output.oCalculation[0][0]);
    EXPECT_TRUE(s.m_Output.oCalculation[0][1]);
    EXPECT_TRUE(s.m_Output.oStatistic[0][0]);
    EXPECT_FALSE(s.m_Output.oStatistic[0][1]);
    EXPECT_TRUE(log.Contains("m_Output.oCalculation[0][0]= true, set m_OutputChanged to true"));
    EXPECT_TRUE(log.Contains("m_Output.oStatistic[0][0]= true, set m_OutputChanged to true"));
    // Calculations give 40 plus their column and statistics start at 50: dist1 is 40, dist2 is 41
    // and dist1_MIN is 50.
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{40, 41, 50}));
    // The command has already rebuilt the layout by the time it returns, so no change is left
    // pending.
    EXPECT_FALSE(s.m_OutputChanged.load());

    // An unknown name fails and changes no flag.
    ParamExchange out;
    // The two calculations selected above must survive this command, which shows that a failed
    // list does not clear the earlier selection.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_Output_RS422\" SA_OutputCalculation_RS422=\"xyz\"", &out),
              ERR_APPLYING_PARAMS);
    EXPECT_NE(std::string(s.m_SensorErrorMsg.GetText().c_str())
                  .find("Parameter value xyz is not found in calculation or statistic list"),
              std::string::npos);
    EXPECT_TRUE(s.m_Output.oCalculation[0][0]);
    EXPECT_TRUE(s.m_Output.oCalculation[0][1]);
}

TEST(OTROutputSelection, NameListsAreSplitAtEveryBlank)
{
    struct Case {
        const char* calc;
        const char* stat;
        // The expected bits: the calculations with ID 1 and 2, the one with ID 3, which the tables
        // leave unnamed, and the minimum of the first statistic row. unused3 therefore tells
        // whether an empty name came out of the split.
        bool dist1, dist2, unused3, statMin;
    };
    const Case cases[] = {
        // No empty name from an empty statistic list.
        {"dist1", "", true, false, false, false},
        // Two blanks in a row: the empty name selects every unused entry.
        {"dist1  dist2", "", true, true, true, false},
        {"", "dist1_MIN", false, false, false, true},
        // A blank at the end of the first list meets the joining blank.
        {"dist2 ", "", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.calc + "][" + c.stat + "]");
        // A new sensor for each case, so that no bit selected by an earlier one can meet or spoil
        // the expectations.
        XJLogFileList logs;
        SensorOTR3966 s(logs);
        OtrPrepareTables(s);
        const std::string text = std::string("S_Command=\"Get_Output_RS422\" SA_OutputCalculation_RS422=\"") + c.calc +
                                 "\" SA_OutputStatistic_RS422=\"" + c.stat + "\"";
        ASSERT_EQ(OtrApply(s, text), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
        EXPECT_EQ(s.m_Output.oCalculation[0][0], c.dist1);
        EXPECT_EQ(s.m_Output.oCalculation[0][1], c.dist2);
        EXPECT_EQ(s.m_Output.oCalculation[0][2], c.unused3);
        EXPECT_EQ(s.m_Output.oStatistic[0][0], c.statMin);
    }
}

// The peak bit is applied before the name list is looked up, so it stays set although the command
// fails. The failure also skips the rebuild of the layout, which is why the change flag is still
// up afterwards.
TEST(OTROutputSelection, AnUnknownNameKeepsTheEarlierBitChangesPending)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    OtrPrepareTables(s);
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_Output_RS422\" SA_OutputPeak1_Ch1_RS422=1 "
                          "SA_OutputCalculation_RS422=\"nope\""),
              ERR_APPLYING_PARAMS);
    EXPECT_EQ(s.m_Output.flags & SensorOTR::oPeak01_Ch1, SensorOTR::oPeak01_Ch1);
    // The layout follows the peak with the next rebuild.
    EXPECT_TRUE(s.m_OutputChanged.load());
    // Called directly in place of a further command; the flag that is still up makes it rebuild,
    // and peak 1 of channel 1 has the code 0.
    s.CalcTransmittedData();
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{0}));
}

TEST(OTROutputSelection, OnlyTheActiveInterfaceIsMirrored)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    s.m_DataOutInterface.store(1);
    LogCapture log(s.GetSensorLogs());
    ParamExchange out;
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_Output_ETH\" SP_OutputPeak3_Ch1_ETH=1", &out), ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    // The command itself succeeds, but its names end in _ETH while RS-422 is active, so neither
    // the flags nor the log may show a change.
    EXPECT_EQ(s.m_Output.flags, 0u);
    EXPECT_FALSE(log.Contains("m_Output."));
    EXPECT_EQ(OtrInt(out, "CP_SensorDataChanged"), -12345);

    ASSERT_EQ(OtrApply(s,
                       "S_Command=\"Set_Output_RS422\" SP_OutputPeak3_Ch1_RS422=1 "
                       "SP_OutputAdditionalAmount_Ch1_RS422=1 SP_OutputAdditionalShutterTime_Ch1_RS422=1",
                       &out),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(log.Contains("m_Output.oPeak03_Ch1= 1 (from SP_OutputPeak3_Ch1_RS422), set m_OutputChanged to true"));
    EXPECT_EQ(OtrInt(out, "CP_SensorDataChanged"), 1);
    // The order comes from the frame and not from the command, which names the peak first: shutter
    // time 32, then the amount of peak 3 as 16 + 2, then peak 3 itself as 2.
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{32, 18, 2}));
    // The shutter time in position 0 is already an additional value, so the search stops at the
    // first entry.
    EXPECT_EQ(s.FirstOutputNotOfKind0(), 0);

    // A bit that is not 0 or 1 fails the command.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Set_Output_RS422\" SP_OutputPeak4_Ch1_RS422=2"), -18);
    EXPECT_TRUE(log.Contains("APPLY_BIT_PARAM macro"));
}

// Sixteen flags, one for each peak, feed the single amount bit of the channel. One flag of 1 is
// enough to set it, while clearing it takes all sixteen at 0.
TEST(OTROutputSelection, PerPeakAmountFlagsDecideTheAmount)
{
    XJLogFileList logs;
    OTRScriptedSensor s(logs);
    s.m_DataOutInterface.store(1);
    LogCapture log(s.GetSensorLogs());
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_OutputInfo_RS422\" SA_OutputAmount3_Ch1_RS422=1"), ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(s.m_Output.flags & SensorOTR::oAmount_Ch1);
    // The log counts from 0, so the flag of peak 3 appears as iVal[2].
    EXPECT_TRUE(log.Contains("iVal[2]= 1 (from SA_OutputAmount3_Ch1_RS422)"));

    // Starting from a set amount, one flag of 0 leaves it set.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_OutputInfo_RS422\" SA_OutputAmount1_Ch1_RS422=0"), ERR_NOERROR);
    EXPECT_TRUE(s.m_Output.flags & SensorOTR::oAmount_Ch1);

    std::string all = "S_Command=\"Get_OutputInfo_RS422\"";
    for (int i = 1; i <= 16; ++i) {
        all += " SA_OutputAmount" + std::to_string(i) + "_Ch1_RS422=0";
    }
    ASSERT_EQ(OtrApply(s, all), ERR_NOERROR);
    EXPECT_FALSE(s.m_Output.flags & SensorOTR::oAmount_Ch1);

    // All parameters over Ethernet: the single flag first, then the sixteen decide.
    s.m_Remote = 2;
    std::string eth = "S_Command=\"Get_AllParameters\" SA_OutputEthernet=1 SA_OutputAdditionalAmount_Ch1_ETH=1";
    for (int i = 1; i <= 16; ++i) {
        eth += " SA_OutputAmount" + std::to_string(i) + "_Ch1_ETH=0";
    }
    ASSERT_EQ(OtrApply(s, eth), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
    // The bit was cleared just before, so this entry proves that the single flag did set it for a
    // moment; the sixteen zeros that follow then clear it again.
    EXPECT_TRUE(log.Contains("m_Output.oAmount_Ch1= 1 (from SA_OutputAdditionalAmount_Ch1_ETH)"));
    EXPECT_FALSE(s.m_Output.flags & SensorOTR::oAmount_Ch1);
}

TEST(OTROutputSelection, LayoutFollowsTheFrameOrder)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    // Shutter, amount, time stamp, peaks 1 and 3, calculation 2, statistic 1 minimum.
    s.m_Output.flags = SensorOTR::oAddShutter_Ch1 | SensorOTR::oAmount_Ch1 | SensorOTR::oAddTimestamp |
                       SensorOTR::oPeak01_Ch1 | (SensorOTR::oPeak01_Ch1 << 2);
    s.m_Output.oCalculation[0][1] = true;
    s.m_Output.oStatistic[0][0] = true;
    s.CalcTransmittedData();
    // The fields were written directly, without raising m_OutputChanged, and the rebuild does
    // nothing while that flag is down.
    EXPECT_TRUE(OtrLayout(s).empty()) << "nothing without a change";

    s.m_OutputChanged.store(true);
    s.CalcTransmittedData();
    // Each selected peak brings its own amount: 16 + 0 and 16 + 2 stand between shutter time 32
    // and time stamp 37. Then come peaks 0 and 2, calculation 40 + 1 and statistic 50.
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{32, 16, 18, 37, 0, 2, 41, 50}));
    // Eight values fill positions 0 to 7, and -1 marks the end of the layout behind them.
    EXPECT_EQ(s.m_TransmittedValues[8].load(), -1);
    EXPECT_EQ(s.FirstOutputNotOfKind0(), 0);

    s.m_Output.flags = (SensorOTR::oPeak01_Ch1 << 4) | SensorOTR::oAmount_Ch1;
    s.m_Output.oCalculation[0][1] = false;
    s.m_Output.oStatistic[0][0] = false;
    s.m_OutputChanged.store(true);
    s.CalcTransmittedData();
    // Peak 5 gives the amount 16 + 4 and the value 4. The two entries must replace all eight of
    // the longer layout, with nothing left over behind them.
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{20, 4}));

    // Peaks, calculations and statistics only: no additional value.
    s.m_Output.flags = SensorOTR::oPeak01_Ch1;
    s.m_OutputChanged.store(true);
    s.CalcTransmittedData();
    EXPECT_EQ(s.FirstOutputNotOfKind0(), -1);

    // Clearing logs every set field once and leaves an empty layout.
    LogCapture log(s.GetSensorLogs());
    s.ClearOutputInfo();
    // Peak 1 is the only field still set at this point, hence exactly one entry.
    EXPECT_EQ(log.Count("set m_OutputChanged to true"), 1);
    EXPECT_TRUE(log.Contains("m_Output.oPeak01_Ch1= 0, set m_OutputChanged to true"));
    EXPECT_TRUE(OtrLayout(s).empty());
    // Lowered by hand, so that the second call can show that clearing an already empty selection
    // neither logs nor raises the flag.
    s.m_OutputChanged.store(false);
    s.ClearOutputInfo();
    EXPECT_EQ(log.Count("set m_OutputChanged to true"), 1);
    EXPECT_FALSE(s.m_OutputChanged.load());
}

TEST(OTROutputSelection, ComputationAndStatisticTables)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_Computation\" SP_ComputationQueue=0 SP_ComputationID=3 "
                          "SP_ComputationOperation=5 SP_ComputationName=\"thick1\""),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(s.m_CalculationSignal[0][2].m_Used);
    EXPECT_EQ(std::string(s.m_CalculationSignal[0][2].m_Name.c_str()), "thick1");
    // Operation 5 took the entry into use; operation 2 for the same queue and ID takes it out
    // again, and no name is needed for that.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_Computation\" SP_ComputationQueue=0 SP_ComputationID=3 "
                          "SP_ComputationOperation=2"),
              ERR_NOERROR);
    EXPECT_FALSE(s.m_CalculationSignal[0][2].m_Used);

    // Only queue 0 and IDs 1-10 exist; a query without the table changes nothing.
    for (const char* bad :
         {"SA_ComputationQueue1=1 SA_ComputationID1=1", "SA_ComputationQueue1=0 SA_ComputationID1=11"}) {
        SCOPED_TRACE(bad);
        XJLogFileList l2;
        SensorOTR3966 t(l2);
        EXPECT_EQ(OtrApply(t, std::string("S_Command=\"Get_Computation\" SA_ComputationTable=\"x\" "
                                          "SA_ComputationEntries=1 SA_ComputationOperation1=4 ") +
                                  bad),
                  -18);
    }
    // The entry is complete, but SA_ComputationTable is absent. The command still succeeds, so
    // only the unused flag shows that the entry was passed over.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Computation\" SA_ComputationEntries=1 SA_ComputationQueue1=0 "
                          "SA_ComputationID1=1 SA_ComputationOperation1=4 SA_ComputationName1=\"d\""),
              ERR_NOERROR);
    EXPECT_FALSE(s.m_CalculationSignal[0][0].m_Used);

    // Statistic signals: a peak index is used with queue 0, index 20 keeps its
    // names unused; one signal asked alone leaves the table.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_StatisticSignal\" SA_StatisticSignalTable=\"x\" "
                          "SA_StatisticSignalEntries=2 SA_StatisticSignalName1=\"p1\" SA_StatisticSignalIndex1=0 "
                          "SA_StatisticSignalName2=\"far\" SA_StatisticSignalIndex2=20"),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(s.m_StatisticSignal[0][1].m_Used);
    EXPECT_EQ(std::string(s.m_StatisticSignal[0][1].m_Name.c_str()), "p1_PEAK");
    EXPECT_FALSE(s.m_StatisticSignal[1][0].m_Used);
    EXPECT_EQ(std::string(s.m_StatisticSignal[1][0].m_Name.c_str()), "far_MIN");
    // With zero entries a query for the full table could empty the rows, so row 0 staying in use
    // shows that SP_StatisticSignal keeps the table out of it.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_StatisticSignal\" SP_StatisticSignal=3 SA_StatisticSignalTable=\"x\" "
                          "SA_StatisticSignalEntries=0"),
              ERR_NOERROR);
    EXPECT_TRUE(s.m_StatisticSignal[0][1].m_Used);
    // The name is there but the index is not, and a row needs both.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_StatisticSignal\" SA_StatisticSignalTable=\"x\" "
                          "SA_StatisticSignalEntries=1 SA_StatisticSignalName1=\"p1\""),
              -25);
}

TEST(OTROutputSelection, StatisticSignalsBeyondTheTableAreLogged)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    LogCapture log(s.GetSensorLogs());
    // Two signals more than the table has rows. Their indices run from 0 to 11, so s10 with index
    // 9 is the last one that fits.
    std::string text = "S_Command=\"Get_StatisticSignal\" SA_StatisticSignalTable=\"x\" SA_StatisticSignalEntries=12";
    for (int d = 1; d <= 12; ++d) {
        text += " SA_StatisticSignalName" + std::to_string(d) + "=\"s" + std::to_string(d) + "\"" +
                " SA_StatisticSignalIndex" + std::to_string(d) + "=" + std::to_string(d - 1);
    }
    ASSERT_EQ(OtrApply(s, text), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
    // Row 9 is filled as usual, and the two signals behind it are only logged: the command still
    // returns ERR_NOERROR, and nothing may be written past the last row.
    EXPECT_TRUE(s.m_StatisticSignal[9][2].m_Used);
    EXPECT_EQ(std::string(s.m_StatisticSignal[9][2].m_Name.c_str()), "s10_MAX");
    EXPECT_TRUE(log.Contains("Statistic signal 11 (s11) is beyond the 10 rows of the table and is not used"));
    EXPECT_TRUE(log.Contains("Statistic signal 12 (s12)"));

    // Every row needs its name.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_StatisticSignal\" SA_StatisticSignalTable=\"x\" "
                          "SA_StatisticSignalEntries=1 SA_StatisticSignalIndex1=0"),
              -25);
}
