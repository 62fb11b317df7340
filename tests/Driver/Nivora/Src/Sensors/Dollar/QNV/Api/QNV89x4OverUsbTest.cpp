// The QNV8964 and QNV8914 over USB through the driver's exports: the
// simulator's dollar dialect as 16-bit words on a fake bulk device (IN 0x82,
// OUT 0x06), answers handed to the host in 3-byte reads so that words are
// split. The open with its fill word, an answer read back from words, the
// spectrum stream with its three read modes, and the binning rule of the
// QNV8914 that sets the spectrum's length.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "AsciiUsbWordLink.h"
#include "FakeUsbDevice.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;
using NivoraSim::AsciiUsbWordLink;

constexpr uint16 kVendor = 0x4e56;
constexpr uint16 kProduct = 0x8964;
constexpr uint8 kIn = 0x82;
constexpr uint8 kOut = 0x06;
constexpr int32_t kNoData = -13;
constexpr int32_t kNotSupported = -1;

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string BinaryParam(int32_t handle, const char* name)
{
    std::vector<char> bytes(1 << 16);
    uint32_t length = uint32_t(bytes.size());
    if (GetParameterBinary(handle, name, bytes.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(bytes.data(), length);
}

int32_t IntParam(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// The values as Get_Spectrum returns them: low byte first.
std::string LowByteFirst(const std::vector<uint16_t>& values)
{
    std::string out;
    for (uint16_t v : values) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    }
    return out;
}

// A QNV89x4 controller on a fake USB device, its driver instance and log.
class UsbController {
public:
    // product: the id the fake device reports.
    UsbController(int32_t type, const char* model, uint16 product = kProduct) : m_Handle(CreateSensorInstance(type))
    {
        std::string error;
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        m_Device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
            {0, {{0, {{kIn, Platform::kUsbPipeBulk, 512, 0}, {kOut, Platform::kUsbPipeBulk, 512, 0}}}}}});
        EXPECT_TRUE(m_Tree.Ok());
        m_Backend.AddDevice(m_Tree.AddInterface("1-3", kVendor, product, 0, 1, 5), m_Device);
        m_Device->SetWriteObserver([this](uint8 endpoint, const std::string& bytes) {
            if (endpoint == kOut) {
                Deliver(m_Link.HostWrote(bytes));
            }
        });
        char dir[] = "/tmp/qnv89x4-usb-XXXXXX";
        m_Dir = mkdtemp(dir) ? dir : "/tmp";
        m_Log = m_Dir + "/sensor.log";
        EXPECT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 0, 0), 0);
    }
    ~UsbController()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Device->SetWriteObserver(nullptr);
        std::remove(m_Log.c_str());
        rmdir(m_Dir.c_str());
    }
    UsbController(const UsbController&) = delete;
    UsbController& operator=(const UsbController&) = delete;

    int32_t Open(int32_t ringBufferSize = 1 << 20)
    {
        SetParameterInt(m_Handle, "IP_UsbVendorId", kVendor);
        SetParameterInt(m_Handle, "IP_UsbProductId", kProduct);
        SetParameterInt(m_Handle, "IP_AutomaticMode", 0);
        SetParameterInt(m_Handle, "IP_RingBufferSize", ringBufferSize);
        SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 3000.0);
        // The open drops the answer time-out; its answers get this margin.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        const int32_t r = OpenSensorWinUSB(m_Handle, 0);
        ClearAllParameters(m_Handle);
        return r;
    }

    // Words to the host, each piece taken by a read that waits for it; the
    // host has handled them all when every read is armed again.
    void Deliver(const std::string& words, size_t piece = 3)
    {
        for (size_t at = 0; at < words.size(); at += piece) {
            EXPECT_TRUE(WaitUntil([&] { return m_Device->PendingReads(kIn) > 0; }));
            m_Device->SendIn(kIn, words.substr(at, piece));
        }
        EXPECT_TRUE(WaitUntil([&] { return m_Device->PendingReads(kIn) == 4; }));
    }

    int32_t Handle() const { return m_Handle; }
    AsciiSensorSim& Sim() { return m_Sim; }
    AsciiUsbWordLink& Link() { return m_Link; }
    FakeUsbDevice& Device() { return *m_Device; }
    std::string Log() const
    {
        std::ifstream in(m_Log, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int32_t GetSpectrum(int32_t mode, int32_t waitMs)
    {
        ClearAllParameters(m_Handle);
        SetParameterInt(m_Handle, "SP_WaitSpectrumTimeout", waitMs);
        SetParameterInt(m_Handle, "SP_ReadMode", mode);
        return ExecSCmd(m_Handle, "Get_Spectrum");
    }

private:
    int32_t m_Handle;
    AsciiSensorSim m_Sim;
    AsciiUsbWordLink m_Link{m_Sim};
    FakeUsbTree m_Tree;
    FakeUsbBackend m_Backend;
    std::shared_ptr<FakeUsbDevice> m_Device;
    std::string m_Dir;
    std::string m_Log;
};

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    size_t n = 0;
    for (const std::string& l : lines) {
        n += l == line ? 1 : 0;
    }
    return n;
}

TEST(QNV89x4OverUsb, OpenSetsTheFillWordAndAnswersComeBackFromWords)
{
    UsbController c(12, "QNV8964");
    ASSERT_EQ(c.Open(), 0) << ErrorText(c.Handle());
    const std::vector<std::string> opened = c.Link().Commands();
    EXPECT_EQ(Count(opened, "$DBW132,65278\r\n"), 1u);
    EXPECT_NE(c.Device().Received(kOut).find(AsciiUsbWordLink::CommandWords("$DBW132,65278\r\n")), std::string::npos);

    const size_t before = c.Device().Received(kOut).size();
    ASSERT_EQ(ExecSCmd(c.Handle(), "Get_Version"), 0) << ErrorText(c.Handle());
    EXPECT_EQ(Hex(c.Device().Received(kOut).substr(before)), "24 01 56 01 45 01 52 01 0D 01 0A 01 ");
    EXPECT_EQ(BinaryParam(c.Handle(), "SA_Version"), "DUZ IZIRU QNV8964 V3.12");
    ASSERT_EQ(SetIntExecSCmd(c.Handle(), "Set_Averaging", "SP_Averaging", 16), 0) << ErrorText(c.Handle());
    EXPECT_EQ(c.Link().Commands().back(), "$AVR0016\r\n");
}

TEST(QNV89x4OverUsb, ARefusedFillWordIsSentOnceMore)
{
    {
        UsbController c(12, "QNV8964");
        c.Sim().SetEntry("refuse", "DBW", "1 invalid command");
        ASSERT_EQ(c.Open(), 0) << ErrorText(c.Handle());
        EXPECT_EQ(Count(c.Link().Commands(), "$DBW132,65278\r\n"), 2u);
        EXPECT_NE(c.Log().find("(failed first time?)"), std::string::npos);
    }
    UsbController c(12, "QNV8964");
    c.Sim().SetEntry("refuse", "DBW", "2 invalid command");
    EXPECT_NE(c.Open(), 0);
    EXPECT_EQ(Count(c.Link().Commands(), "$DBW132,65278\r\n"), 2u);
}

TEST(QNV89x4OverUsb, WithoutConfiguredIdsTheDeviceIsNotPresent)
{
    // A device whose ids no caller of this process has configured.
    UsbController c(12, "QNV8964", kProduct + 1);
    EXPECT_NE(OpenSensorWinUSB(c.Handle(), 0), 0);
    EXPECT_TRUE(c.Link().Commands().empty());
    // Configured, it opens (in answer times the simulator keeps on a loaded
    // machine: the failed open sent nothing).
    SetParameterDouble(c.Handle(), "CP_SensorAnswerTimeout", 5000.0);
    SetParameterInt(c.Handle(), "IP_UsbVendorId", kVendor);
    SetParameterInt(c.Handle(), "IP_UsbProductId", kProduct + 1);
    EXPECT_EQ(OpenSensorWinUSB(c.Handle(), 0), 0) << ErrorText(c.Handle());
}

TEST(QNV89x4OverUsb, SpectraEachAndNewest)
{
    UsbController c(12, "QNV8964");
    ASSERT_EQ(c.Open(), 0) << ErrorText(c.Handle());
    EXPECT_EQ(c.GetSpectrum(0, 0), kNotSupported);
    EXPECT_NE(ErrorText(c.Handle()).find("Sensor is not in spectrum mode!"), std::string::npos)
        << ErrorText(c.Handle());

    const std::vector<uint16_t> first = AsciiUsbWordLink::SpectrumValues(2048, 0x0100);
    const std::vector<uint16_t> second = AsciiUsbWordLink::SpectrumValues(2048, 0x0200);
    const std::vector<uint16_t> third = AsciiUsbWordLink::SpectrumValues(2048, 0x0300);
    const std::string partial = AsciiUsbWordLink::SpectrumWords(third).substr(0, 1000);
    const std::string stream = AsciiUsbWordLink::TextWords("junk!") + AsciiUsbWordLink::SpectrumWords(first) +
                               AsciiUsbWordLink::SpectrumWords(second) + partial;

    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ClearAllParameters(c.Handle());
        // Start_Spectrum empties the buffers.
        ASSERT_EQ(ExecSCmd(c.Handle(), "Start_Spectrum"), 0) << ErrorText(c.Handle());
        EXPECT_EQ(c.Link().Commands().back(), "$DBW90,1\r\n");
        EXPECT_EQ(c.GetSpectrum(mode, 0), kNoData) << "nothing complete yet, no wait";
        c.Deliver(stream, 509);
        ASSERT_EQ(c.GetSpectrum(mode, 3000), 0) << ErrorText(c.Handle());
        const std::string values = BinaryParam(c.Handle(), "SA_Spectrum");
        ASSERT_EQ(values.size(), 4096u);
        EXPECT_EQ(values, LowByteFirst(mode == 0 ? first : second));
        EXPECT_EQ(IntParam(c.Handle(), "SA_SkippedSpectra"), mode);
        if (mode == 0) {
            EXPECT_NE(c.Log().find("m_SyncLost (0)+= 5"), std::string::npos);
            // The second is next; the partial third stays.
            ASSERT_EQ(c.GetSpectrum(0, 0), 0) << ErrorText(c.Handle());
            EXPECT_EQ(BinaryParam(c.Handle(), "SA_Spectrum"), LowByteFirst(second));
        }
        EXPECT_EQ(c.GetSpectrum(0, 0), kNoData) << "the third is not complete";
        // The controller finishes the spectrum it is sending before it answers.
        c.Deliver(AsciiUsbWordLink::SpectrumWords(third).substr(partial.size()), 509);
        ASSERT_EQ(c.GetSpectrum(0, 0), 0) << ErrorText(c.Handle());
        EXPECT_EQ(BinaryParam(c.Handle(), "SA_Spectrum"), LowByteFirst(third));
    }
    ASSERT_EQ(ExecSCmd(c.Handle(), "End_Spectrum"), 0) << ErrorText(c.Handle());
    EXPECT_EQ(c.Link().Commands().back(), "$DBW90,0\r\n");
    EXPECT_EQ(c.GetSpectrum(0, 0), kNotSupported);
}

TEST(QNV89x4OverUsb, AutomaticModeEmptiesAFullRingAndTakesTheNextSpectrum)
{
    UsbController c(12, "QNV8964");
    ASSERT_EQ(c.Open(65536), 0) << ErrorText(c.Handle());
    ASSERT_EQ(ExecSCmd(c.Handle(), "Start_Spectrum"), 0) << ErrorText(c.Handle());
    // Two spectra, 52000 bytes of text and a spectrum cut off: the two are
    // passed over while the ring stays over 75 % full, then nothing
    // complete is left and the ring is emptied.
    const std::vector<uint16_t> old1 = AsciiUsbWordLink::SpectrumValues(2048, 0x0300);
    const std::vector<uint16_t> old2 = AsciiUsbWordLink::SpectrumValues(2048, 0x0400);
    const std::vector<uint16_t> cut = AsciiUsbWordLink::SpectrumValues(2048, 0x0500);
    c.Deliver(AsciiUsbWordLink::SpectrumWords(old1) + AsciiUsbWordLink::SpectrumWords(old2) +
                  AsciiUsbWordLink::TextWords(std::string(52000, 'x')) +
                  AsciiUsbWordLink::SpectrumWords(cut).substr(0, 2000),
              4096);
    std::future<int32_t> got = std::async(std::launch::async, [&] { return c.GetSpectrum(2, 5000); });
    // The search after the emptying starts afresh and waits.
    ASSERT_TRUE(WaitUntil([&] {
        const std::string log = c.Log();
        const size_t full = log.find("but no complete spectrum found");
        return full != std::string::npos &&
               log.find("Find automatic spectrum, found= false, skipped= 0, offset= 0", full) != std::string::npos;
    }));
    const std::vector<uint16_t> next = AsciiUsbWordLink::SpectrumValues(2048, 0x0600);
    c.Deliver(AsciiUsbWordLink::SpectrumWords(next), 4096);
    ASSERT_EQ(got.get(), 0) << ErrorText(c.Handle());
    EXPECT_EQ(BinaryParam(c.Handle(), "SA_Spectrum"), LowByteFirst(next));
    EXPECT_EQ(IntParam(c.Handle(), "SA_SkippedSpectra"), 0);
}

TEST(QNV89x4OverUsb, QNV8914BinningFollowsTheRateAndSetsTheSpectrumLength)
{
    UsbController c(13, "QNV8914");
    ASSERT_EQ(c.Open(), 0) << ErrorText(c.Handle());
    struct Case {
        int32_t index;
        size_t values;
    };
    for (const Case& k : {Case{7, 512}, Case{5, 1024}}) {
        SCOPED_TRACE(k.index);
        ClearAllParameters(c.Handle());
        const size_t logged = c.Log().size();
        ASSERT_EQ(SetIntExecSCmd(c.Handle(), "Set_SRIndex", "SP_SRIndex", k.index), 0) << ErrorText(c.Handle());
        EXPECT_EQ(c.Link().Commands().back(), "$SRA" + std::to_string(k.index) + "\r\n");
        EXPECT_NE(c.Log().substr(logged).find("m_Binning= " + std::to_string(k.values == 512 ? 2 : 1)),
                  std::string::npos);
        ClearAllParameters(c.Handle());
        ASSERT_EQ(ExecSCmd(c.Handle(), "Start_Spectrum"), 0) << ErrorText(c.Handle());
        const std::vector<uint16_t> values = AsciiUsbWordLink::SpectrumValues(int(k.values), 0x0700);
        c.Deliver(AsciiUsbWordLink::SpectrumWords(values), 500);
        ASSERT_EQ(c.GetSpectrum(0, 3000), 0) << ErrorText(c.Handle());
        EXPECT_EQ(BinaryParam(c.Handle(), "SA_Spectrum"), LowByteFirst(values));
        ClearAllParameters(c.Handle());
        ASSERT_EQ(ExecSCmd(c.Handle(), "End_Spectrum"), 0) << ErrorText(c.Handle());
    }
}

TEST(QNV89x4OverUsb, FramesArriveAsWords)
{
    UsbController c(12, "QNV8964");
    // Over USB the outputs selected with 9 are sent.
    c.Sim().SetEntry("answer", "SOD?", "9,0,0,9,0,0,1,0,0,0,0,0,0,0,0,0");
    c.Sim().SetEntry("stream", "selector", "9");
    ASSERT_EQ(c.Open(), 0) << ErrorText(c.Handle());
    ASSERT_EQ(ExecSCmd(c.Handle(), "Get_OutputData"), 0) << ErrorText(c.Handle());
    ASSERT_EQ(ExecSCmd(c.Handle(), "Get_TransmittedDataInfo"), 0) << ErrorText(c.Handle());
    ASSERT_EQ(IntParam(c.Handle(), "IA_ValuesPerFrame"), 2);
    c.Sim().SetEntry("value", "0", "1234");
    c.Sim().SetEntry("value", "3", "4321");
    // Frames, fill words between them, split inside words.
    std::string words;
    for (int f = 0; f < 50; ++f) {
        words += c.Link().FrameWords(uint64_t(f), 1) + AsciiUsbWordLink::FillWords(f % 3);
    }
    c.Deliver(words, 7);
    std::vector<int32_t> raw(200);
    std::vector<double> scaled(raw.size());
    std::vector<int32_t> all;
    ASSERT_TRUE(WaitUntil([&] {
        int32_t read = 0;
        double stamp = 0.0;
        TransferDataTS(c.Handle(), raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        all.insert(all.end(), raw.begin(), raw.begin() + read);
        return all.size() >= 100;
    }));
    ASSERT_EQ(all.size(), 100u);
    for (size_t i = 0; i < all.size(); i += 2) {
        ASSERT_EQ(all[i], 1234) << i;
        ASSERT_EQ(all[i + 1], 4321) << i;
    }
}

}  // namespace
