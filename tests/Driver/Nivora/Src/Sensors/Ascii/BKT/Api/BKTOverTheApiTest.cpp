// libNivora.so from outside, against the simulated BKT: the command lines
// it builds, the per-channel answer lines, the frame layout and the values,
// the error texts and the setup record. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string BktText(int32_t handle, const char* name)
{
    std::vector<char> text(65536);
    uint32_t len = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &len) != 0) {
        return "<absent>";
    }
    return text.data();
}

bool BktHas(int32_t handle, const char* name)
{
    double v = 0.0;
    return GetParameterDouble(handle, name, &v) == 0;
}

}  // namespace

class BKTOverTheApi : public AsciiSimOverTheApi<> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(CreateOnSim("BKT", 61)); }
    void SetOutputFlags(std::initializer_list<const char*> on)
    {
        for (int c = 1; c <= 28; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "SP_OutputCh%02d", c);
            ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
        }
        for (const char* n : {"SP_OutputTemperature", "SP_OutputWavelength", "SP_OutputTimestamp"}) {
            ASSERT_EQ(SetParameterInt(m_Handle, n, 0), 0);
        }
        for (const char* n : on) {
            ASSERT_EQ(SetParameterInt(m_Handle, n, 1), 0);
        }
    }
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        int32_t warnings = 0;
        const auto passes = [&](int32_t code) { return code == -26 && ++warnings <= 4; };
        return ReadApiFrames(m_Handle, perFrame, frames, raw, scaled, passes, passes, 64);
    }
};

TEST_F(BKTOverTheApi, CommandLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 5), 0);
    EXPECT_EQ(Exec("Get_Measure"), std::vector<std::string>{"GETMEASURE CH05\r\n"});

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Gain", 3), 0);
    EXPECT_EQ(Exec("Set_Gain"), std::vector<std::string>{"GAIN ALL 3\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 29), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Gain", 3), 0);
    EXPECT_TRUE(Exec("Set_Gain", -18).empty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 6), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor1", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor2", 0.25), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor3", 1.0), 0);
    EXPECT_EQ(Exec("Set_WhiteCorrFactor"),
              std::vector<std::string>{"WHITECORR_FACTOR CH06 1.500000e+00 2.500000e-01 1.000000e+00\r\n"});
    // A channel the 7-channel controller lacks is refused by it.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 12), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor1", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor2", 0.25), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor3", 1.0), 0);
    EXPECT_EQ(Exec("Set_WhiteCorrFactor", -16),
              std::vector<std::string>{"WHITECORR_FACTOR CH12 1.500000e+00 2.500000e-01 1.000000e+00\r\n"});

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 2), 0);
    std::vector<std::string> sent = Exec("Set_Default");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT BASICSETTINGS\r\n");

    SetOutputFlags({"SP_OutputCh01", "SP_OutputCh02", "SP_OutputTimestamp"});
    EXPECT_EQ(Exec("Set_Output"), std::vector<std::string>{"OUT CH01 CH02 TIMESTAMP\r\n"});
    SetOutputFlags({});
    EXPECT_TRUE(Exec("Set_Output", -18).empty());
    EXPECT_NE(ApiError(m_Handle).find("At least one parameter must be specified for command Set_Output"),
              std::string::npos)
        << ApiError(m_Handle);

    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Measrate", 250.0), 0);
    EXPECT_EQ(Exec("Set_Samplerate"), std::vector<std::string>{"DATARATE 250.0\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ColorSpace", 3), 0);
    EXPECT_EQ(Exec("Set_ColorSpace"), std::vector<std::string>{"COLORSPACE uvL\r\n"});
}

TEST_F(BKTOverTheApi, ChannelAnswerLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    m_Sim.SetEntry("answer", "GETMEASURE",
                   "\r\nGETMEASURE CH01 1.5 2.5 3.5 6500 550 1500\r\nGETMEASURE CH03 4 5 6 7000 600 inf");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Exec("Get_Measure").size(), 1u);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_Color1_01"), 1.5);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_Wavelength01"), 550.0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_Timestamp01"), 1500.0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_Color3_03"), 6.0);
    EXPECT_TRUE(std::isinf(ApiDouble(m_Handle, "SA_Timestamp03")));
    EXPECT_FALSE(BktHas(m_Handle, "SA_Color1_02"));

    // A line that is one number short.
    m_Sim.SetEntry("answer", "GETMEASURE", "\r\nGETMEASURE CH05 1 2 3 4 5");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 5), 0);
    Exec("Get_Measure", -15);
    EXPECT_NE(ApiError(m_Handle).find("Missing parameter SA_Timestamp05 in sensor answer"), std::string::npos)
        << ApiError(m_Handle);

    m_Sim.SetEntry("answer", "STATUS", "\r\nSTATUS ALL ERROR");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Exec("Get_Status").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Status00"), 0);

    m_Sim.SetEntry("answer", "DARKCORR_OFFSET", "\r\nDARKCORR_OFFSET CH01 1 2 3\r\nDARKCORR_OFFSET CH03 30.0 31.0");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Exec("Get_DarkCorrOffset", -15).size(), 1u);
    EXPECT_NE(ApiError(m_Handle).find("SA_DarkCorrOffset3_03"), std::string::npos) << ApiError(m_Handle);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Exec("Get_Gain").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Gain07"), 7);

    m_Sim.SetEntry("answer", "GETOUTINFO", "CH05_TEMPERATURE CH02_COLOR1");
    ASSERT_EQ(Exec("Get_OutputInfo").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputCh05Temperature"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputCh01Color1"), 0);
}

TEST_F(BKTOverTheApi, FrameLayoutValuesAndErrorTexts)
{
    m_Sim.SetEntry("answer", "OUT", "CH02 TIMESTAMP");
    m_Sim.SetEntry("value", "CH02", "1310");
    m_Sim.SetEntry("value", "CH02#2", "262075");
    m_Sim.SetEntry("value", "CH02#3", "262076");
    m_Sim.SetEntry("value", "CH02&TIMESTAMP", "1500");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{6, 7, 8, 11}));
    EXPECT_EQ(BktText(m_Handle, "IA_Scaled_Name1"), "Ch02 Color 1 (X) (scaled)");
    EXPECT_EQ(BktText(m_Handle, "IA_Raw_Name4"), "Ch02 Timestamp (raw)");
    EXPECT_EQ(BktText(m_Handle, "IA_Scaled_Unit4"), "s");

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(4, 2, raw, scaled));
    const size_t last = raw.size() - 4;
    EXPECT_DOUBLE_EQ(scaled[last], 1.0);
    EXPECT_EQ(scaled[last + 1], -10000000003.0);
    EXPECT_EQ(scaled[last + 2], -1e10);
    EXPECT_DOUBLE_EQ(scaled[last + 3], 1.5);

    // The colour space changes the scaling and the names, not the layout.
    m_Sim.SetEntry("answer", "COLORSPACE", "xyY");
    ASSERT_EQ(Exec("Get_ColorSpace").size(), 1u);
    ASSERT_TRUE(ReadFrames(4, 2, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[raw.size() - 4], (1310.0 - 21800.0) / 218000.0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{6, 7, 8, 11}));
    EXPECT_EQ(BktText(m_Handle, "IA_Scaled_Name3"), "Ch02 Color 3 (Y) (scaled)");

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << ApiError(m_Handle);
    EXPECT_EQ(BktText(m_Handle, "SA_SensorErrorValueText"),
              "0: Unknown sensor error value\r\n-3: Too much data for selected baudrate\r\n"
              "-5: The calculated value is too low\r\n-6: The calculated value is too high\r\n"
              "-7: Measuring value cannot be calculated\r\n");
}

TEST_F(BKTOverTheApi, SetupRecordOfSevenChannels)
{
    // A controller that answers an eighth gain line.
    m_Sim.SetEntry("answer", "GAIN", m_Sim.Body("GAIN") + "\r\nGAIN CH08 8");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_IncludeSavedSetups", 1), 0);
    const size_t mark = m_Sim.Commands().size();
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    ASSERT_TRUE(r == 0 || r == -26) << ApiError(m_Handle);
    const std::string record = BktText(m_Handle, "SA_SetupRecord");
    EXPECT_EQ(record.find("__REMOVE_AFTER_RESTORESETUP__"), std::string::npos) << record;
    EXPECT_EQ(record.find("Set_DarkCorrOffset"), std::string::npos) << record;
    EXPECT_EQ(record.find("Set_WhiteCorrFactor"), std::string::npos) << record;
    // Channels 1..7 only, though the sensor answers an eighth.
    EXPECT_NE(record.find("S_Command=\"Set_Gain\" SP_Channel=7 SP_Gain=7"), std::string::npos) << record;
    EXPECT_EQ(record.find("SP_Channel=8"), std::string::npos) << record;
    const size_t stored = record.find("\r\n# Stored Setup\r\n");
    ASSERT_NE(stored, std::string::npos) << record;
    const size_t ram = record.find("\r\n# Current Setup (RAM)\r\n");
    ASSERT_NE(ram, std::string::npos) << record;
    ASSERT_LT(stored, ram);
    const std::string section = record.substr(stored, ram - stored);
    const size_t save = section.find("S_Command=\"Save_MeasureParameters\"");
    ASSERT_NE(save, std::string::npos) << record;
    EXPECT_EQ(section.find("S_Command=", save + 1), std::string::npos) << section;
    // The sensor got its correction values back after the stored setup
    // was loaded; the marker never reaches it.
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "DARKCORR_OFFSET CH07 7.000000e+01 7.100000e+01 7.200000e+01\r\n"),
              sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "WHITECORR_FACTOR CH02 1.100000e+00 1.200000e+00 1.300000e+00\r\n"),
              sent.end());
    EXPECT_NE(section.find("S_Command=\"Set_IntegrationTime\" SP_Channel=1 SP_IntegrationTime=4"), std::string::npos)
        << section;
}

TEST_F(BKTOverTheApi, FirmwareVersionAndBootLoader)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << ApiError(m_Handle);
    EXPECT_EQ(BktText(m_Handle, "CA_ShortVersion"), "FW1.040");
    EXPECT_EQ(BktText(m_Handle, "CA_VersionDescription"),
              "Sensor type:             \tBKT\r\nFirmware version :       \tV1.040\r\n"
              "Hardware revision:       \t03\r\nArticle number:          \t2211002\r\n"
              "Serial number:           \t2410007\r\nOption:                  \t000");
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_FactoryDefaults"), 0) << ApiError(m_Handle);
    const std::vector<std::string> sent = SentSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT ALL\r\n");
}
