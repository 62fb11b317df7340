// How the answers and set commands keep the family's cached settings.
#include "OTRTestSensor.h"

TEST(OTRApplyParams, SyncModeIsLoggedOnceAndRangeErrorsStopTheCommand)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    LogCapture log(s.GetSensorLogs());
    // -1 stands for a mode that has not been learned yet, so the first value applied is a change.
    ASSERT_EQ(s.m_SyncMode.load(), -1);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_SyncMode\" SP_SyncMode=2"), ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(s.m_SyncMode.load(), 2);
    EXPECT_TRUE(s.m_SettingsChanged.load());
    EXPECT_TRUE(log.Contains("SensorOTR::ApplySensorParams (Set_SyncMode (SYNC))"));
    EXPECT_EQ(log.Count("m_SyncMode= 2 (from SP_SyncMode)"), 1);
    // Reset by hand, so that the second, equal value can show that it does not set the flag again.
    s.m_SettingsChanged.store(false);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_SyncMode\" SP_SyncMode=2"), ERR_NOERROR);
    // The searched text has no number in it, so a second line with whatever value would raise the
    // count above 1.
    EXPECT_EQ(log.Count("m_SyncMode= "), 1);
    EXPECT_FALSE(s.m_SettingsChanged.load());

    // Out of range: the member keeps its value, the common handling (which
    // would take SA_Softwareversion) does not run.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_SyncMode\" SA_SyncMode=4 SA_Softwareversion=\"9.9\""), -18);
    EXPECT_EQ(s.m_SyncMode.load(), 2);
    EXPECT_TRUE(s.m_FirmwareVersion.IsEmpty());
    EXPECT_TRUE(log.Contains("APPLY_INT_PARAM macro"));
}

TEST(OTRApplyParams, AllParametersStopsAtABadShutterModeAfterTheEarlierSteps)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    // Sync mode and trigger source are applied before the shutter mode, whose 0 is refused with
    // -18. The two earlier values are not rolled back, and the range, which would come later,
    // stays 0.0.
    EXPECT_EQ(OtrApply(s, "S_Command=\"Get_AllParameters\" SA_SyncMode=1 SA_TriggerSource=2 SA_ShutterMode=0 "
                          "SA_Range=3.5"),
              -18);
    EXPECT_EQ(s.m_SyncMode.load(), 1);
    EXPECT_EQ(s.m_TriggerMode.load(), 2);
    EXPECT_EQ(s.m_ShutterMode.load(), -1);
    EXPECT_DOUBLE_EQ(s.m_SensorInfo[SensorOTR::Ch1].m_Range[SensorOTR::UPPER], 0.0);
}

TEST(OTRApplyParams, ModelAndVersionFollowTheInfoAnswer)
{
    struct Case {
        const char* sensor;
        const char* version;
        int32 model;
        int32 softwareVersion;
    };
    // Each row starts from the defaults (model 1, version 7).
    const Case cases[] = {
        {"OTR3986", "006.1", 2, 6},
        {"otr3986", "V7", 1, 0},
        {"OTR39xx", "", 1, 7},
        {"OTR3066", " 12abc", 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensor);
        XJLogFileList logs;
        // A new sensor for each row, as a row that changes nothing is only recognised by the
        // defaults still being there.
        SensorOTR3866 s(logs);
        EXPECT_EQ(s.m_SensorModel, 1);
        EXPECT_EQ(s.m_SoftwareVersion.load(), 7);
        EXPECT_TRUE(s.m_HasROI2);
        const std::string text = std::string("S_Command=\"Get_Info\" SA_Sensor=\"") + c.sensor +
                                 "\" SA_Softwareversion=\"" + c.version + "\"";
        ASSERT_EQ(OtrApply(s, text), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
        EXPECT_EQ(s.m_SensorModel, c.model);
        EXPECT_EQ(s.m_SoftwareVersion.load(), c.softwareVersion);
    }
}

TEST(OTRApplyParams, TriggerSourceSetsTheDataArrivingMode)
{
    XJLogFileList logs;
    SensorOTR3066 s(logs);
    LogCapture log(s.GetSensorLogs());
    ParamExchange out;
    // Trigger source 2 makes the time stamp helper expect single triggered values; source 0
    // further down puts it back to continuous.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_TriggerSource\" SP_TriggerSource=2", &out), ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(s.m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    EXPECT_TRUE(log.Contains("m_DataArrivingMode= Single Triggered"));
    EXPECT_EQ(OtrInt(out, "CP_SensorDataChanged"), 1);
    // The same value again still tells the caller the format may have changed.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Set_TriggerSource\" SP_TriggerSource=2", &out), ERR_NOERROR);
    EXPECT_EQ(OtrInt(out, "CP_SensorDataChanged"), 1);

    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_TriggerSource\" SA_TriggerSource=0", &out), ERR_NOERROR);
    EXPECT_EQ(s.m_TriggerMode.load(), 0);
    EXPECT_TRUE(log.Contains("m_TriggerMode= 0 (from SA_TriggerSource)"));
    EXPECT_TRUE(log.Contains("m_DataArrivingMode= Continuous"));
    // The get command changes the arriving mode as well but does not report changed data to its
    // caller; only the set command does.
    EXPECT_EQ(OtrInt(out, "CP_SensorDataChanged"), -12345);
}

TEST(OTRApplyParams, SensorInformationAndRegionsOfInterest)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    LogCapture log(s.GetSensorLogs());
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_SensorInfo\" SA_Range=2.5 SA_Name=\"Probe\" SA_Serial=\"1234\" "
                          "SA_SensorType=\"P3\""),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    const SensorOTR::SensorInfo& info = s.m_SensorInfo[SensorOTR::Ch1];
    // The answer carries a single range, which becomes the upper limit while the lower one stays
    // 0.
    EXPECT_DOUBLE_EQ(info.m_Range[SensorOTR::UPPER], 2.5);
    EXPECT_DOUBLE_EQ(info.m_Range[SensorOTR::LOWER], 0.0);
    EXPECT_EQ(std::string(info.m_SensorName.c_str()), "Probe");
    EXPECT_EQ(std::string(info.m_SerialNumber.c_str()), "1234");
    EXPECT_EQ(std::string(info.m_SensorType.c_str()), "P3");
    EXPECT_TRUE(log.Contains("m_SensorInfo[Ch1].m_Range[UPPER]= 2.500 (from SA_Range)"));

    // The start of a second region alone decides m_HasROI2: an answer with only the first region's
    // start leaves it false, and one with SA_ROI2Start makes it true.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_ROI\" SA_ROI1Start=1"), ERR_NOERROR);
    EXPECT_FALSE(s.m_HasROI2);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_ROI\" SA_ROI2Start=4"), ERR_NOERROR);
    EXPECT_TRUE(s.m_HasROI2);
}

TEST(OTRApplyParams, AllParametersWithoutAnOutputClearsTheSelection)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    // With 0 no output is active. The selection is then filled by hand, so that there is something
    // to clear.
    s.m_DataOutInterface.store(0);
    s.m_Output.flags = SensorOTR::oPeak01_Ch1 | SensorOTR::oAddState;
    s.m_Output.oCalculation[0][2] = true;
    LogCapture log(s.GetSensorLogs());
    // Peak 2 is reported as selected for RS-422, yet it must not enter the selection, because that
    // output is not the active one.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_AllParameters\" SA_OutputPeak2_Ch1_RS422=1"), ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(s.m_Output.flags, 0u);
    EXPECT_FALSE(s.m_Output.oCalculation[0][2]);
    EXPECT_TRUE(log.Contains("m_Output.oPeak01_Ch1= 0, set m_OutputChanged to true"));
    // The brackets are literal log text; the line does not give the indices 0 and 2 that were
    // cleared.
    EXPECT_TRUE(log.Contains("m_Output.oCalculation[queue][id]= 0, set m_OutputChanged to true"));
    EXPECT_TRUE(OtrLayout(s).empty());
}

TEST(OTRApplyParams, CommandsWithoutARowGoToTheCommonHandling)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    LogCapture log(s.GetSensorLogs());
    // The command succeeds but has no step that takes SA_SyncMode, so the value passed along is
    // ignored and the mode stays -1.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_PeakCount\" SA_SyncMode=3"), ERR_NOERROR);
    EXPECT_EQ(s.m_SyncMode.load(), -1);
    // A name that is no command at all is treated the same way: no error and no change.
    ASSERT_EQ(OtrApply(s, "S_Command=\"No_Such_Command\" SA_SyncMode=3"), ERR_NOERROR);
    EXPECT_EQ(s.m_SyncMode.load(), -1);
}
