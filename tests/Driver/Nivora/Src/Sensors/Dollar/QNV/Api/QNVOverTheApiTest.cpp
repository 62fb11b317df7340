// libNivora.so from outside, against the simulated confocal controllers
// QNV8966 and QNV8916: the command lines the device receives, the answers
// the caller reads, the frames, the calibration uploads and the port that
// follows the sensor's baud rate. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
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

// A calibration table of points floats, point i = i * step.
std::string FloatTable(int points, float step)
{
    std::string bytes;
    for (int i = 0; i < points; ++i) {
        const float v = float(i) * step;
        char b[4];
        std::memcpy(b, &v, 4);
        bytes.append(b, 4);
    }
    return bytes;
}

uint32_t LE32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) | (uint32_t(uint8_t(s[at + 2])) << 16) |
           (uint32_t(uint8_t(s[at + 3])) << 24);
}

// One instance of a type with its simulator and a log file.
class QNVInstance {
public:
    // withLog: every line of the sensor log goes to a file the test reads.
    QNVInstance(int32_t type, const char* model, bool withLog = false) : m_Handle(CreateSensorInstance(type))
    {
        std::string error;
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        char dir[] = "/tmp/qnv-e2e-XXXXXX";
        m_Dir = mkdtemp(dir) ? dir : "/tmp";
        m_Log = m_Dir + "/sensor.log";
        if (withLog) {
            EXPECT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 1, 0), 0);
        }
    }
    ~QNVInstance()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        std::remove(m_Log.c_str());
        rmdir(m_Dir.c_str());
    }
    QNVInstance(const QNVInstance&) = delete;
    QNVInstance& operator=(const QNVInstance&) = delete;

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

    // The first count scaled values of whole frames (fewer when the wait limit runs out).
    std::vector<double> Scaled(size_t count, std::vector<int32_t>* rawOut = nullptr)
    {
        std::vector<double> out;
        std::vector<int32_t> raw(240);
        std::vector<double> scaled(raw.size());
        for (const WaitDeadline deadline; out.size() < count && !deadline.Passed();) {
            int32_t read = 0;
            double stamp = 0.0;
            TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            out.insert(out.end(), scaled.begin(), scaled.begin() + read);
            if (rawOut) {
                rawOut->insert(rawOut->end(), raw.begin(), raw.begin() + read);
            }
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

private:
    int32_t m_Handle;
    AsciiSensorSim m_Sim;
    std::string m_Dir;
    std::string m_Log;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(QNVOverTheApi, QNV8966DetectsBuildsItsLinesAndReadsTheStatus)
{
    QNVInstance s(6, "QNV8966");
    ASSERT_GT(s.Handle(), 0);
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    const std::vector<std::string> opened = s.Sent();
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened[0], "$DEB9000,16\r\n");
    EXPECT_EQ(opened[1], "$VER\r\n");

    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Averaging", "SP_Averaging", 5), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$AVR005\r\n");
    SetParameterInt(s.Handle(), "SP_AveragingForDark", 5);
    SetParameterInt(s.Handle(), "SP_Weighting", 100);
    ASSERT_EQ(ExecSCmd(s.Handle(), "FastDark"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$FDK05,100\r\n");
    ASSERT_EQ(SetDoubleExecSCmd(s.Handle(), "Set_RefractIndex", "SP_RefractIndex", 1.5), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$SRI1.500\r\n");

    struct StatusCase {
        const char* body;
        int32_t averaging;
    };
    const StatusCase cases[] = {{"SRA4,AVR100,AVD300,AVS300", 90000}, {"SRA4,AVR100,AVD200,AVS300", 100}};
    for (const StatusCase& c : cases) {
        s.Sim().SetEntry("answer", "STS", c.body);
        ClearAllParameters(s.Handle());
        ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Status"), 0) << ErrorText(s.Handle());
        EXPECT_EQ(s.LastSent(), "$STS\r\n");
        EXPECT_EQ(IntParam(s.Handle(), "SA_SRIndex"), 4) << c.body;
        EXPECT_EQ(IntParam(s.Handle(), "SA_Averaging"), c.averaging) << c.body;
    }

    ASSERT_EQ(ExecSCmd(s.Handle(), "Start_Trigger"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$TRG\r\n");
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());
    const std::vector<std::string> sent = s.Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[sent.size() - 2], "$\r\n") << "the pending trigger ends first";
    EXPECT_EQ(sent.back(), "$VER\r\n");
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sent().size(), sent.size() + 1) << "once";
}

TEST(QNVOverTheApi, QNV8966AnswersOverreadAndRefused)
{
    QNVInstance s(6, "QNV8966", true);
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    s.Sim().SetEntry("noise", "SRA", "12345");
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_SRIndex", "SP_SRIndex", 5), 0) << ErrorText(s.Handle());
    EXPECT_EQ(StringParam(s.Handle(), "SA_CompleteAnswer"), "$SRA5ready\r\n");
    EXPECT_NE(s.Log().find("Overread 6 bytes"), std::string::npos);

    s.Sim().SetEntry("error", "SRA?", "invalid cde");
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_SRIndex"), -16);
    EXPECT_NE(ErrorText(s.Handle()).find("Sensor command (Get_SRIndex) failed at sensor!"), std::string::npos)
        << ErrorText(s.Handle());
    EXPECT_EQ(StringParam(s.Handle(), "SA_ErrorText"), "invalid cde");

    // Signal bytes that spell a closing word do not end the memory read.
    s.Sim().SetEntry("raw", "DEB", std::string("$DEB9000,4,ready\r\nxready\r\n"));
    SetParameterInt(s.Handle(), "SP_Offset", 9000);
    SetParameterInt(s.Handle(), "SP_Length", 16);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Memory"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(StringParam(s.Handle(), "SA_DEB"), "ready\r\nx") << "the echoed 4 words, not the 16 asked for";
}

TEST(QNVOverTheApi, QNV8966DescribesScalesAndStreamsItsFrames)
{
    QNVInstance s(6, "QNV8966", true);
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Range"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_OutputData"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_TransmittedDataInfo"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(IntParam(s.Handle(), "IA_ValuesPerFrame"), 3);
    EXPECT_EQ(StringParam(s.Handle(), "IA_Raw_Name1"), "Distance (raw)");
    EXPECT_EQ(StringParam(s.Handle(), "IA_Scaled_Name2"), "Intensity (scaled)");
    EXPECT_EQ(IntParam(s.Handle(), "IA_Index3"), 6);
    EXPECT_EQ(StringParam(s.Handle(), "IA_Scaled_Unit1"), "\xC2\xB5m");

    s.Sim().SetEntry("value", "0", "32767");
    s.Sim().SetEntry("value", "3", "4095");
    s.Sim().SetEntry("value", "6", "4660");
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    s.Sim().SetStreaming(true);
    std::vector<int32_t> raw;
    std::vector<double> values = s.Scaled(30, &raw);
    ASSERT_GE(values.size(), 30u);
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        ASSERT_EQ(raw[i], 32767);
        ASSERT_EQ(raw[i + 1], 4095);
        ASSERT_EQ(raw[i + 2], 4660);
        ASSERT_DOUBLE_EQ(values[i], 10.0);
        ASSERT_DOUBLE_EQ(values[i + 1], 100.0);
        ASSERT_DOUBLE_EQ(values[i + 2], 4660.0);
    }

    s.Sim().SetStreaming(false);
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_MeasureMode", "SP_MeasureMode", 1), 0) << ErrorText(s.Handle());
    EXPECT_NE(s.Log().find("m_MeasureMode= 1 (from SP_MeasureMode)"), std::string::npos);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    s.Sim().SetStreaming(true);
    values = s.Scaled(9);
    ASSERT_GE(values.size(), 9u);
    EXPECT_DOUBLE_EQ(values[0], 15.0) << "thickness: 10 x 1.5";

    // The same values as text frames ("32767,04095,04660\r\n").
    s.Sim().SetStreaming(false);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Set_Ascii"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    s.Sim().SetStreaming(true);
    raw.clear();
    values = s.Scaled(9, &raw);
    ASSERT_GE(values.size(), 9u);
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        ASSERT_EQ(raw[i], 32767);
        ASSERT_EQ(raw[i + 1], 4095);
        ASSERT_EQ(raw[i + 2], 4660);
        ASSERT_DOUBLE_EQ(values[i], 15.0);
    }
}

TEST(QNVOverTheApi, QNV8966RefusesAMeasureModeOutOfRangeBeforeItsBase)
{
    QNVInstance s(6, "QNV8966", true);
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    const size_t before = s.Log().size();
    EXPECT_EQ(SetIntExecSCmd(s.Handle(), "Set_MeasureMode", "SP_MeasureMode", 3), kWrongParameter);
    EXPECT_NE(ErrorText(s.Handle()).find("Parameter 'SP_MeasureMode' (3) is out of range (0 - 1)!"), std::string::npos)
        << ErrorText(s.Handle());
    const std::string log = s.Log().substr(before);
    EXPECT_EQ(Count(log, "at 'APPLY_INT_PARAM macro'"), 1u) << log;
    EXPECT_EQ(log.find("ZKSensor::ApplySensorParams"), std::string::npos) << "the base is not called";
}

TEST(QNVOverTheApi, QNV8966UploadsItsCalibrationAsOnePacket)
{
    QNVInstance s(6, "QNV8966");
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());

    const std::string shortTable = FloatTable(1023, 1.0f);
    SetParameterBinary(s.Handle(), "SP_CalibTable", shortTable.data(), int32_t(shortTable.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 2000.0);
    const size_t before = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), kWrongParameter);
    EXPECT_NE(ErrorText(s.Handle()).find("Length of parameter SP_CalibTable (4092) is not correct (4096 expected)!"),
              std::string::npos);
    EXPECT_EQ(s.Sent().size(), before);
    const int32_t packetSize = IntParam(s.Handle(), "IO_MaxPacketSize");
    const int32_t packetDelay = IntParam(s.Handle(), "IO_PacketDelay");
    EXPECT_NE(packetSize, -12345);

    // A point beyond the 16 bits of its word is refused, not wrapped.
    ClearAllParameters(s.Handle());
    std::string table = FloatTable(1024, 1.0f);
    float tooFar = 4000.0f;
    std::memcpy(&table[4 * 10], &tooFar, 4);
    SetParameterBinary(s.Handle(), "SP_CalibTable", table.data(), int32_t(table.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 1000.0);
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), kWrongParameter);
    EXPECT_EQ(s.LastSent(), "$SEN?\r\n") << "no packet";
    EXPECT_EQ(IntParam(s.Handle(), "IO_MaxPacketSize"), packetSize);

    ClearAllParameters(s.Handle());
    table = FloatTable(1024, 1.0f);
    SetParameterBinary(s.Handle(), "SP_CalibTable", table.data(), int32_t(table.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 2000.0);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), 0) << ErrorText(s.Handle());
    const std::string packet = s.LastSent();
    ASSERT_EQ(packet.size(), 2057u);
    EXPECT_EQ(packet.substr(0, 4), "$DLT");
    EXPECT_EQ(uint8_t(packet[4]), 0xD8) << "active sensor 3";
    EXPECT_EQ(uint8_t(packet[5]), 0x00);
    EXPECT_EQ((uint8_t(packet[6]) << 8) | uint8_t(packet[7]), 1024);
    EXPECT_EQ((uint8_t(packet[10]) << 8) | uint8_t(packet[11]), 16) << "point 1: 1 / 2000 x 32768, rounded";
    EXPECT_EQ((uint8_t(packet[2054]) << 8) | uint8_t(packet[2055]), 2000) << "the range in place of the last point";
    uint32_t sum = 0;
    for (size_t i = 4; i < 2056; ++i) {
        sum += uint8_t(packet[i]);
    }
    EXPECT_EQ(uint8_t(packet[2056]), uint8_t(~sum));
    EXPECT_EQ(IntParam(s.Handle(), "IO_MaxPacketSize"), packetSize);
    EXPECT_EQ(IntParam(s.Handle(), "IO_PacketDelay"), packetDelay);
}

TEST(QNVOverTheApi, QNV8966SetUpReadOutsAndActiveSensor)
{
    QNVInstance s(6, "QNV8966");
    ASSERT_EQ(s.OpenSerial(115200, 1), 0) << ErrorText(s.Handle());
    const std::vector<std::string> opened = s.Sent();
    ASSERT_GE(opened.size(), 4u);
    EXPECT_EQ(opened[opened.size() - 2], "$STS\r\n") << "the automatic set-up";
    EXPECT_EQ(opened.back(), "$AVS?\r\n");

    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_CCD"), 0) << ErrorText(s.Handle());
    const std::string ccd = StringParam(s.Handle(), "SA_CCD");
    ASSERT_EQ(ccd.size(), 4096u) << "4100 bytes read without a closing word";
    EXPECT_EQ(uint8_t(ccd[4095]), uint8_t((4095 * 7 + 3) & 0xFF));

    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_AnalogOut"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(IntParam(s.Handle(), "SA_0_SOD"), 1);
    EXPECT_EQ(IntParam(s.Handle(), "SA_0_10V"), 32767);
    EXPECT_EQ(IntParam(s.Handle(), "SA_1_10V"), 4095);

    // A new active sensor forgets the range and, with the automatic set-up,
    // reads it at once.
    ClearAllParameters(s.Handle());
    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_ActiveSensor", "SP_Sensor", 2), 0) << ErrorText(s.Handle());
    const std::vector<std::string> sent = s.Sent();
    EXPECT_EQ(sent[sent.size() - 2], "$SEN2\r\n");
    EXPECT_EQ(sent.back(), "$SCA\r\n");
    EXPECT_NE(StringParam(s.Handle(), "SA_AutomaticSetupNivora").find("SA_Range"), std::string::npos)
        << StringParam(s.Handle(), "SA_AutomaticSetupNivora");

    // The driver's own commands never reach the device.
    const size_t before = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_DrvSetting"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(ExecSCmd(s.Handle(), "Use_Defaults"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sent().size(), before);
}

TEST(QNVOverTheApi, QNV8966SwitchesOnItsMainValueAtOpen)
{
    QNVInstance s(6, "QNV8966");
    s.Sim().SetEntry("answer", "SOD?", "0,0,0,1,0,0,1,0");
    // The sensor's own set-up with nothing selected switches the distance on
    // for the serial link, the other outputs as they were.
    ASSERT_EQ(s.OpenSerial(115200, 2), 0) << ErrorText(s.Handle());
    const std::vector<std::string> sent = s.Sent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[sent.size() - 2], "$SOD?\r\n");
    EXPECT_EQ(sent.back(), "$SOD1,0,0,1,0,0,1,0\r\n");
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_TransmittedDataInfo"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(IntParam(s.Handle(), "IA_ValuesPerFrame"), 3);
}

TEST(QNVOverTheApi, QNV8916FreeRateAndDetection)
{
    {
        QNVInstance s(7, "QNV8916");
        ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
        ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_FreeSR", "SP_FreeSR", 2500), 0) << ErrorText(s.Handle());
        EXPECT_EQ(s.LastSent(), "$FRQ02500\r\n");
        EXPECT_EQ(IntParam(s.Handle(), "SA_FreeSR"), 2500) << "behind the five echoed digits";
        ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Averaging", "SP_Averaging", 50), 0) << ErrorText(s.Handle());
        EXPECT_EQ(s.LastSent(), "$AVR0050\r\n");
        ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_SRIndex", "SP_SRIndex", 7), 0) << ErrorText(s.Handle());
        EXPECT_EQ(s.LastSent(), "$SRA07\r\n");
    }
    // Only a device whose version names "VAZ ???" is this model.
    QNVInstance other(7, "QNV8916");
    other.Sim().SetEntry("answer", "VER", "QNV8966 V1.20");
    EXPECT_NE(other.OpenSerial(115200, 0), 0);
}

TEST(QNVOverTheApi, QNV8916UploadsItsCalibrationInBlocks)
{
    QNVInstance s(7, "QNV8916");
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    const std::string longTable = FloatTable(1024, 1.0f) + "x";
    SetParameterBinary(s.Handle(), "SP_CalibTable", longTable.data(), int32_t(longTable.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 3.7);
    const size_t before = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), kWrongParameter);
    EXPECT_NE(ErrorText(s.Handle()).find("Length of parameter SP_CalibTable (4097) is not correct (4096 expected)!"),
              std::string::npos);
    EXPECT_EQ(s.Sent().size(), before);

    ClearAllParameters(s.Handle());
    const std::string table = FloatTable(1024, 0.5f);
    SetParameterBinary(s.Handle(), "SP_CalibTable", table.data(), int32_t(table.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 3.7);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), 0) << ErrorText(s.Handle());
    const std::vector<std::string> sent = s.Sent();
    ASSERT_EQ(sent.size(), before + 17);
    for (int b = 0; b < 16; ++b) {
        const std::string& block = sent[before + size_t(b)];
        char header[16];
        std::snprintf(header, sizeof header, "$LDC %04d,064", b * 64);
        ASSERT_EQ(block.size(), 13u + 256u + 4u);
        ASSERT_EQ(block.substr(0, 13), header);
        ASSERT_EQ(block.substr(13, 256), table.substr(size_t(b) * 256, 256));
        uint32_t sum = 0;
        for (int w = 0; w < 64; ++w) {
            sum += LE32(block, 13 + 4 * size_t(w));
        }
        ASSERT_EQ(LE32(block, 269), ~sum) << "checksum, least significant byte first";
    }
    const std::string& closing = sent.back();
    ASSERT_EQ(closing.size(), 21u);
    EXPECT_EQ(closing.substr(0, 13), "$LDC 9999,001");
    const float range = 3.7f;
    uint32_t bits = 0;
    std::memcpy(&bits, &range, 4);
    EXPECT_EQ(LE32(closing, 13), bits);
    EXPECT_EQ(LE32(closing, 17), ~bits);
    EXPECT_EQ(StringParam(s.Handle(), "SA_CompleteAnswer").size(), 17u * 11u) << "\"$LDCready\\r\\n\" per block";

    // A refused block ends the upload with the device's word.
    s.Sim().SetEntry("error", "LDC", "error");
    SetParameterBinary(s.Handle(), "SP_CalibTable", table.data(), int32_t(table.size()));
    SetParameterDouble(s.Handle(), "SP_FullRange", 3.7);
    const size_t sentBefore = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Upload_CalibTable"), -16);
    EXPECT_EQ(s.Sent().size(), sentBefore + 1);
    EXPECT_EQ(StringParam(s.Handle(), "SA_ErrorText"), "error");
}

TEST(QNVOverTheApi, QNV8916ChecksItsBaudrateAndMovesThePort)
{
    QNVInstance s(7, "QNV8916");
    ASSERT_EQ(s.OpenSerial(19200, 0), 0) << ErrorText(s.Handle());
    size_t before = s.Sent().size();
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_CCD"), -22);
    EXPECT_NE(ErrorText(s.Handle()).find("Baudrate must be at least 38400 Baud"), std::string::npos);
    EXPECT_EQ(s.Sent().size(), before);

    ASSERT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 115200), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$BAU115200\r\n");
    EXPECT_TRUE(WaitUntil([&] { return s.Sim().PortBaudrate() == 115200; }, kWaitLimitMs, 1)) << s.Sim().PortBaudrate();

    before = s.Sent().size();
    EXPECT_EQ(SetIntExecSCmd(s.Handle(), "Set_Baudrate", "SP_SensorBaudrate", 230400), kWrongParameter);
    EXPECT_EQ(s.Sent().size(), before);
    EXPECT_EQ(s.Sim().PortBaudrate(), 115200);

    // At 115200 the signal read-out goes through: 3 bytes, then 2048.
    ClearAllParameters(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_DarkSig"), 0) << ErrorText(s.Handle());
    const std::string dark = StringParam(s.Handle(), "SA_DarkSig");
    ASSERT_EQ(dark.size(), 2048u);
    EXPECT_EQ(uint8_t(dark[1]), 10) << "generated byte 1";
    // Shorter than its block: refused, nothing read past its end.
    s.Sim().SetEntry("raw", "SGW", std::string("$SGW000") + std::string(100, 'w') + "ready\r\n");
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_WhiteRef"), -17);
    EXPECT_NE(ErrorText(s.Handle()).find("Binary data is missing"), std::string::npos) << ErrorText(s.Handle());
    // A refusal in place of the block is read at once and, lacking its
    // block, refused the same way.
    s.Sim().SetEntry("error", "SGN", "error");
    EXPECT_EQ(ExecSCmd(s.Handle(), "Get_NormSig"), -17);
}

TEST(QNVOverTheApi, QNV8916RefusesABadOpenAndAControlByteInTheAddress)
{
    QNVInstance s(7, "QNV8916");
    EXPECT_EQ(s.OpenSerial(230400, 0), kWrongParameter);
    EXPECT_TRUE(s.Sent().empty()) << "no interface opened";
    ASSERT_EQ(s.OpenSerial(38400, 0), 0) << ErrorText(s.Handle());
    const size_t before = s.Sent().size();
    EXPECT_EQ(SetStringExecSCmd(s.Handle(), "Set_IPAddress", "SP_IPAdress", "10.0.0.2\r\n$RST"), kWrongParameter);
    EXPECT_EQ(s.Sent().size(), before);
    ASSERT_EQ(SetStringExecSCmd(s.Handle(), "Set_IPAddress", "SP_IPAdress", "10.0.0.2"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$IPA10.0.0.2\r\n");
}

TEST(QNVOverTheApi, QNV8916OverTcpUsesTwoConnections)
{
    QNVInstance s(7, "QNV8916");
    ASSERT_TRUE(s.Sim().StartTcp());
    ASSERT_NE(s.Sim().DataTcpPort(), 0);
    s.Sim().SetEntry("answer", "SOD?", "9,0,0,9,0,0,9,0");
    SetParameterInt(s.Handle(), "IP_RemotePort", s.Sim().TcpPort());
    SetParameterInt(s.Handle(), "IP_DataPort", s.Sim().DataTcpPort());
    SetParameterDouble(s.Handle(), "CP_SensorAnswerTimeout", 3000.0);
    SetParameterDouble(s.Handle(), "CP_BaseLevelTimeout", 10000.0);
    ASSERT_EQ(OpenSensorTCPIP(s.Handle(), "127.0.0.1"), 0) << ErrorText(s.Handle());
    ClearAllParameters(s.Handle());
    // The device takes the data connection on its own thread.
    WaitUntil([&] { return s.Sim().DataConnectionCount() >= 1; }, kWaitLimitMs, 2);
    EXPECT_EQ(s.Sim().ConnectionCount(), 1);
    EXPECT_EQ(s.Sim().DataConnectionCount(), 1);

    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Range"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_OutputData"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_CCD"), 0) << "no baud-rate check on TCP/IP: " << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    s.Sim().SetEntry("value", "0", "16383");
    s.Sim().SetStreaming(true);
    std::vector<int32_t> raw;
    const std::vector<double> values = s.Scaled(30, &raw);
    ASSERT_GE(values.size(), 30u);
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        ASSERT_EQ(raw[i], 16383);
        ASSERT_NEAR(values[i], 16383.0 * 10.0 / 32767.0, 1e-9);
        ASSERT_EQ(raw[i + 2], (raw[i + 1] - 3 + 6) & 0x7FFF) << "outputs 3 and 6 of one frame";
    }
}

// The controller streams on the link its answers come on: what stood in
// front of an answer went with it, and the next data call tells it once.
TEST(QNVOverTheApi, QNV8966BytesInFrontOfAnAnswerAreToldAsLost)
{
    QNVInstance s(6, "QNV8966");
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_OutputData"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    s.Sim().SetStreaming(true);
    std::vector<int32_t> first;
    ASSERT_GE(s.Scaled(9, &first).size(), 9u);
    s.Sim().SetStreaming(false);
    ASSERT_TRUE(s.Sim().SettleStream());
    std::vector<int32_t> raw(240);
    std::vector<double> scaled(raw.size());
    int32_t read = 0;
    double stamp = 0.0;
    auto transfer = [&] { return TransferDataTS(s.Handle(), raw.data(), scaled.data(), 240, &read, &stamp); };
    // Every frame sent is taken: the last one's first value is its number.
    const int32_t last = int32_t((s.Sim().FramesSent() - 1) & 0x7FFF);
    // The frames taken so far may be all the stream sent.
    int32_t seen = first.size() >= 3 ? first[first.size() / 3 * 3 - 3] : -1;
    int32_t result = 0;
    ASSERT_TRUE(WaitUntil([&] {
        result = transfer();
        if (read >= 3) {
            seen = raw[size_t(read - 3)];
        }
        return result == 0 && read == 0 && seen == last;
    })) << "last taken "
        << seen << " of " << last << ", " << result << ": " << ErrorText(s.Handle());

    // The "$" in front of the echoed keyword is the answer's own: nothing
    // was lost.
    ASSERT_EQ(SetParameterInt(s.Handle(), "IP_ClearRingBuffer", 0), 0);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(transfer(), 0) << ErrorText(s.Handle());

    // Without the clear before the command nothing else tells them.
    s.Sim().SetEntry("noise", "VER", "12345");
    ASSERT_EQ(SetParameterInt(s.Handle(), "IP_ClearRingBuffer", 0), 0);
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_Version"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(transfer(), -26);
    const std::string told = ErrorText(s.Handle());
    EXPECT_NE(told.find("Unread data cleared before command 'Get_Version': 5 bytes, "), std::string::npos) << told;
    EXPECT_EQ(transfer(), 0) << ErrorText(s.Handle());
}

// End_Trigger drops the frames still in front of its "$": on the link of a
// running stream the next data call tells them once.
TEST(QNVOverTheApi, QNV8966FramesInFrontOfEndTriggerAreToldAsLost)
{
    QNVInstance s(6, "QNV8966");
    // Values without a "$" byte in them, so that only the answer has one.
    for (const char* output : {"0", "3", "6"}) {
        s.Sim().SetEntry("value", output, "4369");
    }
    ASSERT_EQ(s.OpenSerial(115200, 0), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_OutputData"), 0) << ErrorText(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Continue"), 0) << ErrorText(s.Handle());
    // Frames come while nobody reads.
    const uint64_t sent = s.Sim().FramesSent();
    s.Sim().SetStreaming(true);
    ASSERT_TRUE(WaitUntil([&] { return s.Sim().FramesSent() >= sent + 20; }));
    s.Sim().SetStreaming(false);
    ASSERT_TRUE(s.Sim().SettleStream());

    std::vector<int32_t> raw(240);
    std::vector<double> scaled(raw.size());
    int32_t read = -1;
    double stamp = 0.0;
    auto transfer = [&] { return TransferDataTS(s.Handle(), raw.data(), scaled.data(), 240, &read, &stamp); };
    ASSERT_EQ(SetParameterInt(s.Handle(), "IP_ClearRingBuffer", 0), 0);
    ASSERT_EQ(ExecSCmd(s.Handle(), "End_Trigger"), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.LastSent(), "$\r\n");
    EXPECT_EQ(transfer(), -26);
    EXPECT_EQ(read, 0);
    const std::string told = ErrorText(s.Handle());
    EXPECT_NE(told.find("Unread data cleared before command 'End_Trigger': "), std::string::npos) << told;
    EXPECT_EQ(transfer(), 0) << ErrorText(s.Handle());
    EXPECT_EQ(read, 0);
}

}  // namespace
