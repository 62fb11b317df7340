// libNivora.so from outside, against the simulated confocal controllers
// QNV8964 and QNV8914 on pseudo-terminals: the command lines the device
// receives, the automatic set-up, the baud-rate switch, the
// double-frequency rate and the refractive-index file upload. Only the
// public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

constexpr int32_t kWrongParameter = -18;
constexpr int32_t kAnswerError = -16;

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string StringParam(int32_t handle, const char* name)
{
    std::vector<char> text(8192);
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length);
}

int32_t IntParam(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double DoubleParam(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

uint32_t LE32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
           (uint32_t(uint8_t(s[at + 3])) << 24);
}

// One instance of a type with its simulator and a log file.
class QNV89x4Instance {
public:
    QNV89x4Instance(int32_t type, const char* model) : m_Handle(CreateSensorInstance(type))
    {
        std::string error;
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        char dir[] = "/tmp/qnv89x4-e2e-XXXXXX";
        m_Dir = mkdtemp(dir) ? dir : "/tmp";
        m_Log = m_Dir + "/sensor.log";
        EXPECT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 0, 0), 0);
    }
    ~QNV89x4Instance()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        std::remove(m_Log.c_str());
        rmdir(m_Dir.c_str());
    }
    QNV89x4Instance(const QNV89x4Instance&) = delete;
    QNV89x4Instance& operator=(const QNV89x4Instance&) = delete;

    int32_t Handle() const { return m_Handle; }
    AsciiSensorSim& Sim() { return m_Sim; }

    int32_t OpenSerial(int32_t baudrate, int32_t automaticMode)
    {
        EXPECT_TRUE(m_Sim.StartPty());
        SetParameterInt(m_Handle, "IP_Baudrate", baudrate);
        SetParameterInt(m_Handle, "IP_AutomaticMode", automaticMode);
        // Generous answer times: the simulator may be slow to be scheduled,
        // for the open and for every command after it.
        SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 3000.0);
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 10000.0);
        const int32_t r = OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
        ClearAllParameters(m_Handle);
        return r;
    }

    std::vector<std::string> Sent() const { return m_Sim.Commands(); }
    std::string LastSent() const
    {
        const std::vector<std::string> sent = Sent();
        return sent.empty() ? std::string() : sent.back();
    }
    std::string Log() const
    {
        std::ifstream in(m_Log, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    int32_t m_Handle;
    AsciiSensorSim m_Sim;
    std::string m_Dir;
    std::string m_Log;
};

TEST(QNV89x4OverTheApi, QNV8964SetsUpAndBuildsItsLines)
{
    QNV89x4Instance s(12, "QNV8964");
    ASSERT_GT(s.Handle(), 0);
    ASSERT_EQ(s.OpenSerial(115200, 1), 0) << ErrorText(s.Handle());
    const std::vector<std::string> opened = s.Sent();
    ASSERT_GE(opened.size(), 6u);
    EXPECT_EQ(opened[0], "$VER\r\n");
    const std::vector<std::string> setUp(opened.end() - 5, opened.end());
    EXPECT_EQ(setUp, (std::vector<std::string>{"$STS\r\n", "$AVS?\r\n", "$FRQ?\r\n", "$DFA?\r\n", "$DFF?\r\n"}));

    struct LineCase {
        const char* command;
        std::vector<std::pair<const char*, int32_t>> ints;
        const char* doubleName;
        double doubleValue;
        const char* line;
    };
    const LineCase cases[] = {
        {"Set_Averaging", {{"SP_Averaging", 16}}, nullptr, 0.0, "$AVR0016\r\n"},
        {"FastDark", {{"SP_AveragingForDark", 5}, {"SP_Weighting", 50}}, nullptr, 0.0, "$FDK05,050\r\n"},
        {"Set_RefractIndex", {}, "SP_RefractIndex", 1.5, "$SRI1.5000\r\n"},
        {"Set_FreeSR", {{"SP_FreeSR", 1000}}, nullptr, 0.0, "$FRQ01000\r\n"},
        {"Set_Exposure", {{"SP_Exposure", 250}}, nullptr, 0.0, "$TEX00250\r\n"},
        {"Set_LEDIntensity", {{"SP_LEDIntensity", 7}}, nullptr, 0.0, "$LED007\r\n"},
        {"Set_Frequencies", {{"SP_LowFrequency", 100}, {"SP_HighFrequency", 1850}}, nullptr, 0.0, "$DFF100,1850\r\n"},
        {"Set_DoubleFreq", {{"SP_DoubleFrequency", 1}}, nullptr, 0.0, "$DFA1\r\n"},
    };
    for (const LineCase& c : cases) {
        ClearAllParameters(s.Handle());
        for (const auto& v : c.ints) {
            SetParameterInt(s.Handle(), v.first, v.second);
        }
        if (c.doubleName) {
            SetParameterDouble(s.Handle(), c.doubleName, c.doubleValue);
        }
        ASSERT_EQ(ExecSCmd(s.Handle(), c.command), 0) << c.command << ": " << ErrorText(s.Handle());
        EXPECT_EQ(s.LastSent(), c.line) << c.command;
    }
    // Both exposures of the double-frequency mode make one measurement.
    ClearAllParameters(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_DrvSetting"), 0) << ErrorText(s.Handle());
    EXPECT_NEAR(DoubleParam(s.Handle(), "IA_Samplerate"), 1.0 / (1.0 / 1850.0 + 1.0 / 100.0), 1e-9);
    EXPECT_NEAR(DoubleParam(s.Handle(), "IA_Samplerate"), 94.87, 0.005);

    ClearAllParameters(s.Handle());
    SetParameterInt(s.Handle(), "SP_AveragingForDark", 5);
    SetParameterInt(s.Handle(), "SP_Weighting", 101);
    const size_t before = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "FastDark"), kWrongParameter);
    EXPECT_EQ(s.Sent().size(), before) << "nothing sent";

    ClearAllParameters(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_RefIdxFile"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(StringParam(s.Handle(), "SA_RefractIndexFileName"), "IndB1-0.ind");
    EXPECT_DOUBLE_EQ(DoubleParam(s.Handle(), "SA_MaxRefractIndex"), 1.55);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_FreeSR"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(IntParam(s.Handle(), "SA_FreeSR"), 1000);
}

TEST(QNV89x4OverTheApi, QNV8964WithOlderFirmwareStillSetsUp)
{
    QNV89x4Instance s(12, "QNV8964");
    s.Sim().SetEntry("error", "DFA?", "invalid command");
    s.Sim().SetEntry("error", "DFF?", "invalid command");
    ASSERT_EQ(s.OpenSerial(115200, 1), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$DFF?\r\n");
    const std::string log = s.Log();
    EXPECT_NE(log.find("(firmware too old?)"), std::string::npos);
    // A refusal outside the set-up is still an error.
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_DoubleFreq"), kAnswerError);
}

TEST(QNV89x4OverTheApi, QNV8964SwitchesThePortWithTheSensorsBaudrate)
{
    QNV89x4Instance s(12, "QNV8964");
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 230400), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$BAU230400\r\n");
    EXPECT_TRUE(WaitUntil([&] { return s.Sim().PortBaudrate() == 230400; }, kWaitLimitMs, 2)) << s.Sim().PortBaudrate();
    // The sensor still answers on the new rate.
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());

    // A rate the port would not follow is refused before anything is sent.
    const size_t before = s.Sent().size();
    EXPECT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 14400), kWrongParameter);
    EXPECT_EQ(s.Sent().size(), before);
    EXPECT_EQ(s.Sim().PortBaudrate(), 230400);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());
}

// A file of length bytes whose bytes are not all alike.
std::string RefIdxFile(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = char((i * 31 + 7) & 0xFF);
    }
    return bytes;
}

uint32_t BlockChecksum(const std::string& block)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= block.size(); i += 4) {
        sum += LE32(block, i);
    }
    return ~sum;
}

TEST(QNV89x4OverTheApi, RefractiveIndexFileGoesInBlocks)
{
    QNV89x4Instance s(12, "QNV8964");
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    const std::string file = RefIdxFile(1000);
    const size_t before = s.Sent().size();
    SetParameterInt(s.Handle(), "SP_RefractIndexFileIdx", 3);
    SetParameterBinary(s.Handle(), "SP_RefractIndexFile", file.data(), int32_t(file.size()));
    ASSERT_EQ(ExecSCmd(s.Handle(), "Upload_RefIdxFile"), 0) << ErrorText(s.Handle());
    const std::vector<std::string> all = s.Sent();
    ASSERT_EQ(all.size(), before + 4);
    const std::vector<std::string> sent(all.begin() + long(before), all.end());
    EXPECT_EQ(sent[0], "$FTP 0000,021PUT \"IndB1-2.ind\"10000000");
    ASSERT_EQ(sent[1].size(), 13u + 512u + 4u);
    EXPECT_EQ(sent[1].substr(0, 13), "$FTP 0000,512");
    EXPECT_EQ(sent[1].substr(13, 512), file.substr(0, 512));
    EXPECT_EQ(LE32(sent[1], 525), BlockChecksum(file.substr(0, 512)));
    ASSERT_EQ(sent[2].size(), 13u + 488u + 4u);
    EXPECT_EQ(sent[2].substr(0, 13), "$FTP 0001,488");
    EXPECT_EQ(sent[2].substr(13, 488), file.substr(512));
    EXPECT_EQ(LE32(sent[2], 501), BlockChecksum(file.substr(512))) << "over 122 words";
    EXPECT_EQ(sent[3], "$FTP 9999,000");

    // The controller refuses block 0001: its error comes back and the
    // transfer is not closed.
    s.Sim().SetEntry("error", "FTP 0001", "checksum error");
    ClearAllParameters(s.Handle());
    SetParameterInt(s.Handle(), "SP_RefractIndexFileIdx", 3);
    SetParameterBinary(s.Handle(), "SP_RefractIndexFile", file.data(), int32_t(file.size()));
    const size_t again = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_RefIdxFile"), kAnswerError);
    const std::vector<std::string> refused = s.Sent();
    ASSERT_EQ(refused.size(), again + 3);
    EXPECT_EQ(refused.back().substr(0, 13), "$FTP 0001,488");

    // Without the file nothing is sent.
    ClearAllParameters(s.Handle());
    SetParameterInt(s.Handle(), "SP_RefractIndexFileIdx", 3);
    const size_t none = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_RefIdxFile"), -25);
    EXPECT_EQ(s.Sent().size(), none);
}

TEST(QNV89x4OverTheApi, QNV8914DetectsItselfAndReadsItsStatus)
{
    QNV89x4Instance s(13, "QNV8914");
    // Rate index 6: 15.625 kHz, more than the line carries, as a status may say.
    s.Sim().SetEntry("answer", "SRA?", "6");
    ASSERT_EQ(s.OpenSerial(115200, 1), 0) << ErrorText(s.Handle());
    const std::vector<std::string> opened = s.Sent();
    ASSERT_GE(opened.size(), 4u);
    EXPECT_EQ(opened[opened.size() - 3], "$STS\r\n");
    ClearAllParameters(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_DrvSetting"), 0) << ErrorText(s.Handle());
    EXPECT_DOUBLE_EQ(DoubleParam(s.Handle(), "IA_Samplerate"), 15625.0);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Binning", "SP_Binning", 2), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$FBH2\r\n");
    EXPECT_EQ(SetIntExecSCmd(s.Handle(), "Set_Binning", "SP_Binning", 3), kWrongParameter);

    // Only a device whose version names "RUD ORODER" is this model.
    QNV89x4Instance other(13, "QNV8914");
    other.Sim().SetEntry("answer", "VER", "DUZ IZIRU QNV8964 V3.12\r\n");
    EXPECT_NE(other.OpenSerial(115200, 0), 0);
}

}  // namespace
