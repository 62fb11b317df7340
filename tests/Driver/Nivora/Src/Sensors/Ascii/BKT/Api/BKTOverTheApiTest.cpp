// libNivora.so from outside, against the simulated BKT: the command lines
// it builds, the per-channel answer lines, the frame layout and the values,
// the error texts and the setup record. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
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

std::string BktError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

int32_t BktInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double BktDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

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

std::vector<int32_t> BktKinds(int32_t handle)
{
    std::vector<int32_t> kinds;
    const int32_t n = BktInt(handle, "IA_ValuesPerFrame");
    for (int32_t i = 1; i <= n; ++i) {
        kinds.push_back(BktInt(handle, ("IA_Index" + std::to_string(i)).c_str()));
    }
    return kinds;
}

}  // namespace

class BKTOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("BKT", &error)) << error;
        m_Handle = CreateSensorInstance(61);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }
    void OpenPty()
    {
        ASSERT_TRUE(m_Sim.StartPty());
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << BktError(m_Handle);
    }
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
    }
    std::vector<std::string> Run(const char* command, int32_t expected = 0)
    {
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(ExecSCmd(m_Handle, command), expected) << command << ": " << BktError(m_Handle);
        return SentSince(mark);
    }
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
        raw.clear();
        scaled.clear();
        std::vector<int32_t> r(size_t(perFrame) * 64);
        std::vector<double> s(r.size());
        int32_t warnings = 0;
        for (const WaitDeadline deadline; !deadline.Passed() && int32_t(raw.size()) < perFrame * frames;) {
            int32_t avail = 0;
            const int32_t a = DataAvail(m_Handle, &avail);
            if (a != 0 && (a != -26 || ++warnings > 4)) {
                ADD_FAILURE() << BktError(m_Handle);
                return false;
            }
            if (avail >= perFrame) {
                int32_t read = 0;
                double ts = 0.0;
                const int32_t want = std::min<int32_t>(avail - avail % perFrame, int32_t(r.size()));
                const int32_t t = TransferDataTS(m_Handle, r.data(), s.data(), want, &read, &ts);
                if (t != 0 && (t != -26 || ++warnings > 4)) {
                    ADD_FAILURE() << BktError(m_Handle);
                    return false;
                }
                raw.insert(raw.end(), r.begin(), r.begin() + read);
                scaled.insert(scaled.end(), s.begin(), s.begin() + read);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return int32_t(raw.size()) >= perFrame * frames;
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(BKTOverTheApi, CommandLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 5), 0);
    EXPECT_EQ(Run("Get_Measure"), std::vector<std::string>{"GETMEASURE CH05\r\n"});

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Gain", 3), 0);
    EXPECT_EQ(Run("Set_Gain"), std::vector<std::string>{"GAIN ALL 3\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 29), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Gain", 3), 0);
    EXPECT_TRUE(Run("Set_Gain", -18).empty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 6), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor1", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor2", 0.25), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor3", 1.0), 0);
    EXPECT_EQ(Run("Set_WhiteCorrFactor"),
              std::vector<std::string>{"WHITECORR_FACTOR CH06 1.500000e+00 2.500000e-01 1.000000e+00\r\n"});
    // A channel the 7-channel controller lacks is refused by it.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 12), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor1", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor2", 0.25), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_WhiteCorrFactor3", 1.0), 0);
    EXPECT_EQ(Run("Set_WhiteCorrFactor", -16),
              std::vector<std::string>{"WHITECORR_FACTOR CH12 1.500000e+00 2.500000e-01 1.000000e+00\r\n"});

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 2), 0);
    std::vector<std::string> sent = Run("Set_Default");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT BASICSETTINGS\r\n");

    SetOutputFlags({"SP_OutputCh01", "SP_OutputCh02", "SP_OutputTimestamp"});
    EXPECT_EQ(Run("Set_Output"), std::vector<std::string>{"OUT CH01 CH02 TIMESTAMP\r\n"});
    SetOutputFlags({});
    EXPECT_TRUE(Run("Set_Output", -18).empty());
    EXPECT_NE(BktError(m_Handle).find("At least one parameter must be specified for command Set_Output"),
              std::string::npos)
        << BktError(m_Handle);

    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Measrate", 250.0), 0);
    EXPECT_EQ(Run("Set_Samplerate"), std::vector<std::string>{"DATARATE 250.0\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ColorSpace", 3), 0);
    EXPECT_EQ(Run("Set_ColorSpace"), std::vector<std::string>{"COLORSPACE uvL\r\n"});
}

TEST_F(BKTOverTheApi, ChannelAnswerLines)
{
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    m_Sim.SetEntry("answer", "GETMEASURE",
                   "\r\nGETMEASURE CH01 1.5 2.5 3.5 6500 550 1500\r\nGETMEASURE CH03 4 5 6 7000 600 inf");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Run("Get_Measure").size(), 1u);
    EXPECT_DOUBLE_EQ(BktDouble(m_Handle, "SA_Color1_01"), 1.5);
    EXPECT_DOUBLE_EQ(BktDouble(m_Handle, "SA_Wavelength01"), 550.0);
    EXPECT_DOUBLE_EQ(BktDouble(m_Handle, "SA_Timestamp01"), 1500.0);
    EXPECT_DOUBLE_EQ(BktDouble(m_Handle, "SA_Color3_03"), 6.0);
    EXPECT_TRUE(std::isinf(BktDouble(m_Handle, "SA_Timestamp03")));
    EXPECT_FALSE(BktHas(m_Handle, "SA_Color1_02"));

    // A line that is one number short.
    m_Sim.SetEntry("answer", "GETMEASURE", "\r\nGETMEASURE CH05 1 2 3 4 5");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 5), 0);
    Run("Get_Measure", -15);
    EXPECT_NE(BktError(m_Handle).find("Missing parameter SA_Timestamp05 in sensor answer"), std::string::npos)
        << BktError(m_Handle);

    m_Sim.SetEntry("answer", "STATUS", "\r\nSTATUS ALL ERROR");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Run("Get_Status").size(), 1u);
    EXPECT_EQ(BktInt(m_Handle, "SA_Status00"), 0);

    m_Sim.SetEntry("answer", "DARKCORR_OFFSET", "\r\nDARKCORR_OFFSET CH01 1 2 3\r\nDARKCORR_OFFSET CH03 30.0 31.0");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Run("Get_DarkCorrOffset", -15).size(), 1u);
    EXPECT_NE(BktError(m_Handle).find("SA_DarkCorrOffset3_03"), std::string::npos) << BktError(m_Handle);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Channel", 0), 0);
    ASSERT_EQ(Run("Get_Gain").size(), 1u);
    EXPECT_EQ(BktInt(m_Handle, "SA_Gain07"), 7);

    m_Sim.SetEntry("answer", "GETOUTINFO", "CH05_TEMPERATURE CH02_COLOR1");
    ASSERT_EQ(Run("Get_OutputInfo").size(), 1u);
    EXPECT_EQ(BktInt(m_Handle, "SA_OutputCh05Temperature"), 1);
    EXPECT_EQ(BktInt(m_Handle, "SA_OutputCh01Color1"), 0);
}

TEST_F(BKTOverTheApi, FrameLayoutValuesAndErrorTexts)
{
    m_Sim.SetEntry("answer", "OUT", "CH02 TIMESTAMP");
    m_Sim.SetEntry("value", "CH02", "1310");
    m_Sim.SetEntry("value", "CH02#2", "262075");
    m_Sim.SetEntry("value", "CH02#3", "262076");
    m_Sim.SetEntry("value", "CH02&TIMESTAMP", "1500");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << BktError(m_Handle);
    EXPECT_EQ(BktKinds(m_Handle), (std::vector<int32_t>{6, 7, 8, 11}));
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
    ASSERT_EQ(Run("Get_ColorSpace").size(), 1u);
    ASSERT_TRUE(ReadFrames(4, 2, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[raw.size() - 4], (1310.0 - 21800.0) / 218000.0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << BktError(m_Handle);
    EXPECT_EQ(BktKinds(m_Handle), (std::vector<int32_t>{6, 7, 8, 11}));
    EXPECT_EQ(BktText(m_Handle, "IA_Scaled_Name3"), "Ch02 Color 3 (Y) (scaled)");

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << BktError(m_Handle);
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
    ASSERT_TRUE(r == 0 || r == -26) << BktError(m_Handle);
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
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << BktError(m_Handle);
    EXPECT_EQ(BktText(m_Handle, "CA_ShortVersion"), "FW1.040");
    EXPECT_EQ(BktText(m_Handle, "CA_VersionDescription"),
              "Sensor type:             \tBKT\r\nFirmware version :       \tV1.040\r\n"
              "Hardware revision:       \t03\r\nArticle number:          \t2211002\r\n"
              "Serial number:           \t2410007\r\nOption:                  \t000");
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_FactoryDefaults"), 0) << BktError(m_Handle);
    const std::vector<std::string> sent = SentSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT ALL\r\n");
}
