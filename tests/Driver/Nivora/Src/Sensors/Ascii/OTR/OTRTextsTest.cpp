// The family's answers without measuring: the video page's signal and its
// commands, the error-value and state texts, the interface properties and
// the stored measurement settings written into a setup record.
#include "OTRSim.h"

#include <algorithm>

namespace {

// Compares whole lines, so a sent command has to be given with its "\r\n", while the state lines,
// split at the line breaks, go without.
bool OtrxHas(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

class OTRTexts : public OTRSim {};

// Opens one model per link and checks that the answer names the parameters and the command of the
// link in use, with pixel count and regions fitting the model.
TEST_F(OTRTexts, VideoSignalOfTheActiveOutputByModelAndVersion)
{
    struct Case {
        const char* model;
        bool tcp;
        const char* activate;
        const char* command;
        int32 pixels;
        bool twoRegions;
        const char* regions;
    } cases[] = {
        {"OTR3066", true, "SP_OutputVideoAbs_Ch1_ETH", "S_Command=Update_Output_ETH", 512, false, "ROIStart ROIEnd"},
        {"OTR3966", false, "SP_OutputVideoAbs_Ch1_RS422", "S_Command=Update_Output_RS422", 2048, true,
         "ROI1Start ROI1End ROI2Start ROI2End"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Both cases share one fixture object, so the sensor and simulator of the previous case
        // are brought down by hand; the first pass finds nothing open.
        TearDown();
        Load(c.model);
        // The chart shows the video page: going there sets it back.
        m_Sim.SetEntry("answer", "CHARTTYPE", "VIDEO");
        ASSERT_EQ(c.tcp ? OpenTcp() : OpenPty(), ERR_NOERROR) << Error();
        // Reading the regions settles m_HasROI2, and the SA_ROIParameter text checked below
        // depends on it: two names for one region, four for two.
        ASSERT_EQ(Run("Get_ROI"), ERR_NOERROR) << Error();
        EXPECT_EQ(Otr().m_HasROI2, c.twoRegions);

        ParamExchange p;
        ASSERT_EQ(Run("Get_PossibleVideoSignals", p), ERR_NOERROR) << Error();
        EXPECT_EQ(OtrSimInt(p, "SA_PossibleVideoSignalsCnt"), 1);
        EXPECT_EQ(OtrText(p, "SA_PossibleVideoSignalName#1"), "Abs_Ch1");
        EXPECT_EQ(OtrText(p, "SA_ActivateSignalParameter#1"), c.activate);
        EXPECT_EQ(OtrText(p, "SA_ActivateSignalCmd"), c.command);
        EXPECT_EQ(OtrText(p, "SA_ReadSignalParameter#1"), "SA_VideoAbs_Ch1");
        EXPECT_EQ(OtrText(p, "SA_ReadSignalCmd"), "S_Command=Get_VideoStreamSignal");
        EXPECT_EQ(OtrSimInt(p, "SA_PixelCount#1"), c.pixels);
        EXPECT_EQ(OtrSimInt(p, "SA_PixelValueMax#1"), 4095);
        EXPECT_EQ(OtrText(p, "SA_ROICmd"), "ROI");
        EXPECT_EQ(OtrText(p, "SA_ROIParameter"), c.regions);
        EXPECT_EQ(OtrSimInt(p, "SA_ROIMin"), 0);
        // The upper limit is the last pixel's index and not the count: 511 for 512 pixels, 2047
        // for 2048.
        EXPECT_EQ(OtrSimInt(p, "SA_ROIMax"), c.pixels - 1);
        EXPECT_EQ(OtrText(p, "SA_ThresholdCmd"), "MinimumThreshold");
        // Exact comparison works because 0.5 and 100.0 have exact binary forms; the 0.05 in the
        // next test has none and is compared with EXPECT_DOUBLE_EQ.
        EXPECT_EQ(OtrDouble(p, "SA_ThresholdMin"), 0.5);
        EXPECT_EQ(OtrDouble(p, "SA_ThresholdMax"), 100.0);
        // The text is not empty here because the simulator reports the chart type VIDEO. It is
        // checked in two fragments, the command and the value 0, which leaves the rest of its
        // wording free.
        EXPECT_NE(OtrText(p, "SA_PrepareVideosite").find("Set_ChartType"), std::string::npos)
            << OtrText(p, "SA_PrepareVideosite");
        EXPECT_NE(OtrText(p, "SA_PrepareVideosite").find("=0"), std::string::npos);
    }
}

// Entries already in the container have to survive the command, while those not given are filled
// in from the model and the regions.
TEST_F(OTRTexts, VideoAnswersKeepWhatTheCallerGaveAndFollowTheModel)
{
    Load("OTR3966");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    ParamExchange p;
    // Neither value is one the command would produce for this sensor, which has four region names
    // and 2048 pixels, so an overwrite would show.
    p.SetParameter("SA_ROIParameter", XJStringA("Mine"), true);
    p.SetParameter("SA_ROIMax", int32_t(77), true);
    // Before the regions are read the sensor is taken to have two; the
    // OTR3986 sees weaker peaks.
    Otr().m_HasROI2 = true;
    // Setting the model number on the open OTR3966 is enough to move the lowest threshold from 0.5
    // to 0.05; no second device is opened.
    Otr().m_SensorModel = 2;
    ASSERT_EQ(Run("Get_PossibleVideoSignals", p), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(p, "SA_ROIParameter"), "Mine");
    EXPECT_EQ(OtrSimInt(p, "SA_ROIMax"), 77);
    EXPECT_DOUBLE_EQ(OtrDouble(p, "SA_ThresholdMin"), 0.05);
    // The entry has to exist and be empty, as an absent one would read "<missing>".
    EXPECT_EQ(OtrText(p, "SA_PrepareVideosite"), "");

    // A fresh container shows what the command fills in when the caller gave nothing, here the
    // four names that follow from m_HasROI2.
    ParamExchange q;
    ASSERT_EQ(Run("Get_PossibleVideoSignals", q), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(q, "SA_ROIParameter"), "ROI1Start ROI1End ROI2Start ROI2End");
}

// Video is switched off on the link of the connection only when the active output is a different
// one. With remote 2 and output 1 the Ethernet video goes; with remote and output equal no command
// is run.
TEST(OTRVideoOff, TheLinkOfTheConnectionLosesItsVideoWhenAnotherOutputIsActive)
{
    struct Case {
        int32 remote;
        int32 output;
        const char* asked;
    } cases[] = {
        {2, 1, "Update_Output_ETH"},
        {1, 2, "Update_Output_RS422"},
        {1, 5, "Update_Output_RS422"},
        {2, 2, nullptr},
        {1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The trace packs both numbers into one: remote 2 with output 1 shows as 21, remote 1 with
        // output 5 as 15.
        SCOPED_TRACE(c.remote * 10 + c.output);
        XJLogFileList logs;
        OTRScriptedSensor s(logs);
        // Declared after the sensor and so destroyed before it, since the capture hangs in the
        // sensor's log list.
        LogCapture log(s.GetSensorLogs());
        s.m_Remote = c.remote;
        s.m_DataOutInterface.store(c.output);
        // Both commands are scripted in each case, so a wrong choice shows up in m_Asked and not
        // as an error from a missing device.
        s.m_Answers["Update_Output_ETH"] = "SA_OutputVideoAbs_Ch1_ETH=0";
        s.m_Answers["Update_Output_RS422"] = "SA_OutputVideoAbs_Ch1_RS422=0";
        ParamExchange p;
        EXPECT_EQ(s.DisableVideoSignalForActiveInterface(p, nullptr), ERR_NOERROR);
        if (c.asked) {
            // Comparing the whole list also proves that the command was asked once and that no
            // other was run.
            EXPECT_EQ(s.m_Asked, std::vector<std::string>{c.asked});
            EXPECT_TRUE(log.Contains(std::string("Call sensor command ") + c.asked));
        } else {
            EXPECT_TRUE(s.m_Asked.empty());
        }
    }
}

// Takes the same combination as the first case above, remote 2 with output 1, and expects the
// error code of the sub-command back unchanged.
TEST(OTRVideoOff, AFailingCommandIsReturned)
{
    XJLogFileList logs;
    OTRScriptedSensor s(logs);
    s.m_Remote = 2;
    s.m_DataOutInterface.store(1);
    // Failures are looked up before answers, so no entry in m_Answers is needed.
    s.m_Failures["Update_Output_ETH"] = ERR_TIMEOUT_READING_FROM_SENSOR;
    ParamExchange p;
    EXPECT_EQ(s.DisableVideoSignalForActiveInterface(p, nullptr), ERR_TIMEOUT_READING_FROM_SENSOR);
}

// The argument -1 asks for the model's video length, whether or not the frame carries video; 0 and
// above ask for a signal within the frame.
TEST(OTRVideoSignal, PixelsAndAnswerNameFollowTheSelectionAndVersion)
{
    XJLogFileList logs;
    SensorOTR3066 s(logs);
    // Before a version is stored the OTR3066 is counted with 2048 pixels, while signal 0 has none
    // because no video is in the frame.
    EXPECT_EQ(s.VideoSignalPixelCount(-1), 2048);
    EXPECT_EQ(s.VideoSignalPixelCount(0), 0);
    EXPECT_EQ(s.VideoSignalAnswerName(0), nullptr);
    // With version 6 the length is 512, and with video in the frame signal 0 gets that length and
    // a name. Signal 1 stays without either.
    s.m_SoftwareVersion.store(6);
    s.m_VideoInFrame.store(true);
    EXPECT_EQ(s.VideoSignalPixelCount(-1), 512);
    EXPECT_EQ(s.VideoSignalPixelCount(0), 512);
    EXPECT_EQ(s.VideoSignalPixelCount(1), 0);
    EXPECT_STREQ(s.VideoSignalAnswerName(0), "SA_VideoAbs_Ch1");
    EXPECT_EQ(s.VideoSignalAnswerName(1), nullptr);
}

TEST_F(OTRTexts, ErrorStateAndPropertyTexts)
{
    Load("OTR3866");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    ParamExchange errors;
    ASSERT_EQ(Run("Get_SensorErrorValueText", errors), ERR_NOERROR) << Error();
    // The whole text is compared, so the order of the lines and the break after the last one count
    // too. The numbers 4 to 8 and 14 are those that ErrorValue keeps in its replacement value.
    EXPECT_EQ(OtrText(errors, "SA_SensorErrorValueText"),
              "0: Unknown sensor error value\r\n-4: No peak detected\r\n"
              "-5: Peak is located in front of the measuring range\r\n"
              "-6: Peak is located after the measuring range\r\n-7: Measuring value cannot be calculated\r\n"
              "-8: Measure value outside presentable area\r\n-14: Hardware error\r\n");

    ParamExchange props;
    // Given by the caller beforehand; the command has to leave the 10.0 as it is.
    props.SetParameter("CA_MaximumDatarate", 10.0, true);
    ASSERT_EQ(Run("Get_SensorProperties", props), ERR_NOERROR) << Error();
    EXPECT_EQ(OtrText(props, "CA_SupportedInterfaces"), "RS422\r\nTCPIP");
    EXPECT_EQ(OtrSimInt(props, "CA_SupportedInterfaceRS422"), 1);
    EXPECT_EQ(OtrSimInt(props, "CA_SupportedInterfaceTCPIP"), 1);
    EXPECT_EQ(OtrSimInt(props, "CA_SupportedInterfaceRS232"), 0);
    EXPECT_EQ(OtrSimInt(props, "CA_SupportedInterfaceUSB"), 0);
    EXPECT_EQ(OtrDouble(props, "CA_MaximumDatarate"), 10.0);
    // The first 15 characters are two rates and the break between them (6 + 2 + 7); the rates
    // after them are left open.
    EXPECT_EQ(OtrText(props, "CA_SupportedBaudrates").substr(0, 15), "115200\r\n4000000");
}

// The models are asked without a connection, since the description depends on the class alone. The
// OTR3866 has 28 lines, no pilot laser entry and no break at the end; the other two have 26 lines
// and both.
TEST(OTRStateTexts, EachModelDescribesItsStateWord)
{
    XJLogFileList logs;
    SensorOTR3866 m3866(logs);
    SensorOTR3966 m3966(logs);
    SensorOTR3066 m3066(logs);
    struct Case {
        SensorOTR* sensor;
        size_t lines;
        bool pilot;
        bool endsInNewLine;
    } cases[] = {{&m3866, 28, false, false}, {&m3966, 26, true, true}, {&m3066, 26, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ParamExchange p;
        // The signal name is overwritten even when the caller gave one, unlike the description,
        // which is kept at the end of this test.
        p.SetParameter("SA_StateSignalName", XJStringA("old"), true);
        ASSERT_EQ(c.sensor->GetSensorStateDescription(p), ERR_NOERROR);
        EXPECT_EQ(OtrText(p, "SA_StateSignalName"), "Additional State");
        const std::string text = OtrText(p, "SA_SensorStateDescription");
        std::vector<std::string> lines;
        // Splits at "\r\n" without adding an empty line for a break at the end: in "a\r\nb\r\n"
        // start goes 0, 3, 6 and stops at the size of 6. A last line without a break runs to the
        // end of the text.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            end = end == std::string::npos ? text.size() : end;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        EXPECT_EQ(lines.size(), c.lines);
        // The size check comes first because size() - 2 would wrap around for a shorter text and
        // compare would throw.
        EXPECT_EQ(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0, c.endsInNewLine);
        EXPECT_EQ(OtrxHas(lines, "0x00C00000: Pilot Laser:off|green|red|yellow"), c.pilot);
        EXPECT_EQ(lines.front(), "0x00000001: Encoder 2 trace N:low|high");
        EXPECT_TRUE(OtrxHas(lines, "0x00008000: Measuring value is triggered:|active"));
    }
    // An answer already there is kept.
    ParamExchange kept;
    kept.SetParameter("SA_SensorStateDescription", XJStringA("mine"), true);
    ASSERT_EQ(m3966.GetSensorStateDescription(kept), ERR_NOERROR);
    EXPECT_EQ(OtrText(kept, "SA_SensorStateDescription"), "mine");
}

TEST_F(OTRTexts, StoredSettingsGoIntoTheSetupRecord)
{
    Load("OTR3066");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    XJStringA text;
    // Settings are numbered from 1, so with two stored the numbers 0 and 3 used below lie just
    // outside the list on either side.
    EXPECT_EQ(Otr().GetStoredSetupCount(text, nullptr), 2);

    // Outside the list nothing is loaded and the header stays.
    const size_t mark = m_Sim.Commands().size();
    for (int32 n : {0, 3}) {
        XJStringA header("unchanged");
        EXPECT_FALSE(Otr().LoadSetup(text, n, header, true, nullptr)) << n;
        EXPECT_STREQ(header.c_str(), "unchanged");
    }
    // The refusal has to come from the driver itself: no READ line may have reached the simulator
    // since mark.
    for (const std::string& line : SentSince(mark)) {
        EXPECT_EQ(line.find("READ"), std::string::npos) << line;
    }

    XJStringA header;
    ASSERT_TRUE(Otr().LoadSetup(text, 2, header, true, nullptr)) << Error();
    EXPECT_STREQ(header.c_str(), "\r\n# Stored Setup Wafer\r\n");
    // The same mark still serves, because the refused calls above sent no READ; the ones found now
    // belong to this load.
    const std::vector<std::string> sent = SentSince(mark);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_TRUE(OtrxHas(sent, "BASICSETTINGS READ\r\n"));
    EXPECT_TRUE(OtrxHas(sent, "MEASSETTINGS READ \"Wafer\"\r\n"));
    // The loaded setting's parameters are read back.
    EXPECT_TRUE(OtrxHas(sent, "PRINT ALL\r\n"));

    // A setting the sensor refuses leaves an error line in the record.
    m_Sim.SetEntry("error", "MEASSETTINGS READ", "E32 setting is not stored");
    XJStringA failing;
    // Setting 1 is in the list, so the command does go out, and the failure comes from the
    // simulator's E32 answer.
    EXPECT_FALSE(Otr().LoadSetup(failing, 1, header, false, nullptr));
    EXPECT_NE(std::string(failing.c_str()).find("# !!ERROR!! Command \"Load_MeasureParameters\" returned:"),
              std::string::npos)
        << failing.c_str();
}
