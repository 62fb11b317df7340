#include "Src/Interfaces/HWQJ8669_USB.h"

#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"
#include "UsbAdapterSim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32 kAdapterType = HWQJ8669_USB::kAdapterSensorType;

// One sensor object with its interface on the adapter.
struct Station {
    explicit Station(int32 type = 1) : sensor(type), log(sensor.Logs()), hw(&sensor, sensor.Logs())
    {
        sensor.SetCommandInterface(&hw);
    }
    ~Station() { hw.Close(); }

    int32 Open(ParamExchange params) { return sensor.OpenHWInterface(params, &hw); }
    std::string ErrorText()
    {
        XJStringA text;
        sensor.GetError(text);
        return text.c_str();
    }

    FakeSensor sensor;
    LogCapture log;
    HWQJ8669_USB hw;
};

ParamExchange ChannelParams(int32 channel)
{
    ParamExchange p;
    p.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    p.SetParameter("IP_ChannelNumber", int32_t(channel), true);
    return p;
}

// An adapter command buffer: code, arguments, then zeros for the results.
struct CommandBuffer {
    std::vector<uint8> bytes;
    explicit CommandBuffer(int32 code) { Int(code); }
    CommandBuffer& Int(int32 v)
    {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(uint8(uint32(v) >> (8 * i)));
        }
        return *this;
    }
    CommandBuffer& Double(double d)
    {
        uint64 bits = 0;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(uint8(bits >> (8 * i)));
        }
        return *this;
    }
    CommandBuffer& Room(int n)
    {
        bytes.insert(bytes.end(), size_t(n), 0);
        return *this;
    }
    XJBinaryBuffer Buffer() const
    {
        XJBinaryBuffer b;
        b.Append(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        return b;
    }
};

int32 IntAt(const XJBinaryBuffer& b, int offset)
{
    uint32 v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | uint8(b.c_str()[offset + i]);
    }
    return int32(v);
}

double DoubleAt(const XJBinaryBuffer& b, int offset)
{
    double d = 0.0;
    std::memcpy(&d, b.c_str() + offset, 8);
    return d;
}

class HWQJ8669_USBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftdi.Install();
        ftdi.AddDevice("9", "FT232R USB UART", 2);
        sim = ftdi.AddAdapter("1001", 4);
        sim2 = ftdi.AddAdapter("0042", 11);
    }

    void TearDown() override { EXPECT_EQ(HWQJ8669_USB::DriverManager().DriverCount(), 0); }

    // Runs one adapter command on the adapter's own object.
    int32 Command(Station& adapter, const CommandBuffer& cmd, XJBinaryBuffer* answer = nullptr)
    {
        ParamExchange p;
        p.SetParameter("SP_CmdStr", cmd.Buffer(), true);
        int32 result = adapter.hw.SendCmdToSensor(p);
        if (answer) {
            const ParamExchange::Entry* e = p.FindParameter("SA_CompleteAnswer");
            *answer = XJBinaryBuffer();
            if (e) {
                answer->Append(e->m_StringValue.c_str(), e->m_StringValue.GetLength());
            }
        }
        lastParams = p;
        return result;
    }

    FakeFtdiBackend ftdi;
    std::shared_ptr<UsbAdapterSim> sim;
    std::shared_ptr<UsbAdapterSim> sim2;
    ParamExchange lastParams;
};

}  // namespace

TEST_F(HWQJ8669_USBTest, TwoSensorsShareOneDriver)
{
    {
        Station a;
        Station b;
        ASSERT_EQ(a.Open(ChannelParams(0)), 0) << a.ErrorText();
        ASSERT_EQ(b.Open(ChannelParams(1)), 0) << b.ErrorText();
        EXPECT_STREQ(a.hw.GetInterfaceName(), "QJ8669_USB");
        EXPECT_TRUE(a.hw.IsOpen());
        EXPECT_EQ(a.hw.GetDriver(), b.hw.GetDriver());
        EXPECT_TRUE(a.hw.UsesSameDevice(&b.hw));
        EXPECT_EQ(HWQJ8669_USB::DriverManager().DriverCount(), 1);
        EXPECT_EQ(a.hw.GetFTDIDeviceNumber(), 1u);
        // Both streams are on.
        EXPECT_EQ(sim->Register(16) & 0x1F00, 0x0300);
        EXPECT_TRUE(a.log.Contains("Device found, m_FTDIDeviceNumber= 1"));
        EXPECT_TRUE(a.log.Contains("GetFPGAVersion= 5, GetHWRevision= 1, GetOption= 0"));

        Station same;
        EXPECT_EQ(same.Open(ChannelParams(1)), ERR_CANNOT_OPEN);
        EXPECT_NE(same.ErrorText().find("Specified channel/sensor (1) of device already in use!"), std::string::npos);

        a.hw.Close();
        EXPECT_FALSE(a.hw.IsOpen());
        EXPECT_EQ(HWQJ8669_USB::DriverManager().DriverCount(), 1);
        EXPECT_EQ(sim->Register(16) & 0x1F00, 0x0200);
    }
    EXPECT_EQ(HWQJ8669_USB::DriverManager().DriverCount(), 0);
    EXPECT_FALSE(ftdi.DeviceAt(1).open);
}

TEST_F(HWQJ8669_USBTest, DeviceSelection)
{
    struct Case {
        const char* name;
        ParamExchange params;
        int32 result;
        uint32 device;
        const char* error;
    };
    std::vector<Case> cases;
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("CP_FTDIDeviceNumber", int32_t(2), true);
        // Would be refused, were it read.
        p.SetParameter("IP_DeviceInstance", XJStringA("bad"), true);
        p.SetParameter("IP_SerialNumber", XJStringA("nobody"), true);
        cases.push_back({"device number given", p, 0, 2, nullptr});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_SerialNumber", XJStringA("42"), true);
        p.SetParameter("IP_Port", XJStringA("COM99"), true);
        cases.push_back({"serial number before port", p, 0, 2, nullptr});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_Port", XJStringA("COM4"), true);
        cases.push_back({"port", p, 0, 1, nullptr});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_DeviceInstance", int32_t(1), true);
        cases.push_back({"instance", p, 0, 2, nullptr});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_SerialNumber", XJStringA("9"), true);  // the converter, not an adapter
        cases.push_back(
            {"unknown serial", p, ERR_CANNOT_OPEN, 0, "Device with specified serial number was not found!"});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_Port", XJStringA("COM2"), true);
        cases.push_back({"unknown port", p, ERR_CANNOT_OPEN, 0, "Device with specified RS232 port was not found!"});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_DeviceInstance", int32_t(2), true);
        cases.push_back(
            {"instance too high", p, ERR_CANNOT_OPEN, 0, "Device with specified instance number was not found!"});
    }
    {
        ParamExchange p = ChannelParams(0);
        p.SetParameter("IP_DeviceInstance", int32_t(-1), true);
        cases.push_back({"instance out of range", p, ERR_WRONG_PARAMETER, 0, nullptr});
    }
    for (Case& c : cases) {
        Station s;
        EXPECT_EQ(s.Open(c.params), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(s.hw.GetFTDIDeviceNumber(), c.device) << c.name;
            EXPECT_TRUE(s.hw.IsOpen()) << c.name;
        } else {
            const std::string text = s.ErrorText();
            if (c.error) {
                EXPECT_NE(text.find(c.error), std::string::npos) << c.name << ": " << text;
            }
            EXPECT_FALSE(s.hw.IsOpen()) << c.name;
        }
    }
}

TEST_F(HWQJ8669_USBTest, ChannelRules)
{
    {
        Station adapter(kAdapterType);
        EXPECT_EQ(adapter.Open(ChannelParams(2)), ERR_WRONG_PARAMETER);
        EXPECT_NE(adapter.ErrorText().find("Sensor channels not allowed for device USBAdapterQJ8669!"),
                  std::string::npos);
    }
    {
        Station sensor;
        EXPECT_EQ(sensor.Open(ChannelParams(4)), ERR_WRONG_PARAMETER);
        Station none;
        ParamExchange p = ChannelParams(0);
        p.RemoveParameter("IP_ChannelNumber");
        EXPECT_EQ(none.Open(p), ERR_NOT_FOUND);
    }
    {
        Station adapter(kAdapterType);
        ASSERT_EQ(adapter.Open(ChannelParams(-1)), 0) << adapter.ErrorText();
        EXPECT_EQ(adapter.hw.GetChannelNumber(), -1);
        EXPECT_EQ(adapter.hw.GetBaudrate(), 0);
        EXPECT_EQ(adapter.hw.GetBitsPerCharacter(), 0);
    }
}

TEST_F(HWQJ8669_USBTest, OpenParameters)
{
    struct Case {
        const char* name;
        const char* param;
        int32 value;
        const char* param2;
        int32 value2;
        int32 result;
        const char* error;
    };
    const Case cases[] = {
        {"in size alone", "IP_InTransferSize", 4096, nullptr, 0, ERR_WRONG_PARAMETER,
         "IP_InTransferSize and IP_OutTransferSize must either specified none or both."},
        {"out size alone", "IP_OutTransferSize", 4096, nullptr, 0, ERR_WRONG_PARAMETER,
         "IP_InTransferSize and IP_OutTransferSize must either specified none or both."},
        {"odd ring buffer", "IP_RingBufferSize", 1025, nullptr, 0, ERR_WRONG_PARAMETER,
         "IP_RingBufferSize must be a multiple of 2"},
        {"latency 0", "IP_LatencyTimer", 0, nullptr, 0, ERR_WRONG_PARAMETER, nullptr},
        {"transfer too small", "IP_InTransferSize", 32, "IP_OutTransferSize", 64, ERR_WRONG_PARAMETER, nullptr},
        {"sync master with itself", "IP_SyncMasterChannel", 0, nullptr, 0, ERR_WRONG_PARAMETER,
         "This channel cannot be synchronized with itself!"},
        {"both sizes and latency", "IP_InTransferSize", 8192, "IP_OutTransferSize", 1024, 0, nullptr},
        {"latency", "IP_LatencyTimer", 3, nullptr, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        ParamExchange p = ChannelParams(0);
        p.SetParameter(c.param, int32_t(c.value), true);
        if (c.param2) {
            p.SetParameter(c.param2, int32_t(c.value2), true);
        }
        Station s;
        EXPECT_EQ(s.Open(p), c.result) << c.name;
        if (c.error) {
            EXPECT_NE(s.ErrorText().find(c.error), std::string::npos) << c.name;
        }
    }
    EXPECT_EQ(ftdi.LastInTransfer(), 8192u);
    EXPECT_EQ(ftdi.LastOutTransfer(), 1024u);
    EXPECT_EQ(ftdi.LastLatency(), 3);

    ftdi.latencyStatus = Platform::kFtIoError;
    ParamExchange p = ChannelParams(0);
    p.SetParameter("IP_LatencyTimer", int32_t(2), true);
    Station s;
    EXPECT_EQ(s.Open(p), ERR_CANNOT_OPEN);
    EXPECT_NE(s.ErrorText().find("SetLatencyTimer failed with status 4."), std::string::npos);
}

TEST_F(HWQJ8669_USBTest, SensorDataReachesTheRingBufferOnTheTimer)
{
    Station s;
    ASSERT_EQ(s.Open(ChannelParams(2)), 0) << s.ErrorText();
    sim->QueueFrame(2, std::string("hello"));
    sim->QueueFrame(1, std::string("other"));
    EXPECT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "hello"; })) << s.sensor.StoredBytes();
    const std::vector<FakeSensor::Block> blocks = s.sensor.Blocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_GT(blocks[0].receiveTime, 0.0);
    EXPECT_EQ(blocks[0].source, &s.hw);
}

TEST_F(HWQJ8669_USBTest, AdapterObjectReadsWholeWords)
{
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(4)), 0) << adapter.ErrorText();
    sim->QueueFrame(4, std::string("\x11\x22", 2));
    const std::string expected("\x20\x11\x21\x22", 4);  // low byte (tag) first
    EXPECT_TRUE(WaitUntil([&] { return adapter.sensor.StoredBytes() == expected; }));
}

TEST_F(HWQJ8669_USBTest, SensorCommandExchange)
{
    sim->SetSensorResponder([](UsbAdapterSim& adapter, int ch, const std::vector<uint8>& bytes) {
        if (ch == 0 && std::string(bytes.begin(), bytes.end()) == "ID?") {
            adapter.QueueFrame(0, std::string("SENSOR\r\n"));
        }
    });
    Station s;
    ASSERT_EQ(s.Open(ChannelParams(0)), 0) << s.ErrorText();
    ParamExchange cmd;
    cmd.SetParameter("SP_CmdStr", XJStringA("ID?"), true);
    ASSERT_EQ(s.hw.PrepareSending(cmd), 0);
    EXPECT_FALSE(s.hw.IsTimerActive());
    ASSERT_EQ(s.hw.SendCmdToSensor(cmd), 0);
    EXPECT_EQ(sim->SensorBytes(0), "ID?");
    EXPECT_TRUE(s.hw.GetDriver()->IsSensorCommandActive());
    s.hw.SendDone(cmd, 0);
    EXPECT_TRUE(s.hw.IsTimerActive());
    XJBinaryBuffer find;
    find.Append("\r\n", 2);
    double timeout = 10000.0;
    int offset = 0;
    ASSERT_EQ(s.hw.WaitForData(find, &timeout, &offset, false, false, false), 0);
    EXPECT_EQ(s.sensor.StoredBytes(), "SENSOR\r\n");
    EXPECT_EQ(s.hw.ReadAnswerDone(), 0);
    EXPECT_FALSE(s.hw.GetDriver()->IsSensorCommandActive());
}

TEST_F(HWQJ8669_USBTest, CommandOnASynchronisedChannelBreaksTheGroup)
{
    Station master;
    Station slave;
    ASSERT_EQ(master.Open(ChannelParams(0)), 0);
    ParamExchange p = ChannelParams(1);
    p.SetParameter("IP_SyncMasterChannel", int32_t(0), true);
    ASSERT_EQ(slave.Open(p), 0) << slave.ErrorText();
    master.hw.SetDatarate(500.0);
    EXPECT_EQ(slave.hw.GetSynchronizedDatarate(), 500.0);
    EXPECT_EQ(master.hw.GetSynchronizedDatarate(), -1.0);

    ParamExchange cmd;
    cmd.SetParameter("SP_CmdStr", XJStringA("X"), true);
    ASSERT_EQ(slave.hw.SendCmdToSensor(cmd), 0);
    EXPECT_EQ(slave.hw.ReadAnswerDone(), ERR_WARNING);
    ErrorMsg async;
    EXPECT_EQ(slave.hw.CheckHWErrorAsync(async), ERR_WARNING);
    EXPECT_NE(async.GetText().Find("Driver synchronization was lost because of sensor command. Call Clear_Buffer "
                                   "(SP_AllDevices= 1) for new synchronization."),
              -1);

    // Frames of the group are handed over together.
    sim->QueueFrame(0, std::string("m1"));
    sim->QueueFrame(1, std::string("s1"));
    sim->QueueFrame(0, std::string("m2"));
    sim->QueueFrame(1, std::string("s2"));
    EXPECT_TRUE(WaitUntil([&] { return master.sensor.StoredBytes() == "m1" && slave.sensor.StoredBytes() == "s1"; }));
}

TEST_F(HWQJ8669_USBTest, RepeatedFramesAreAWarning)
{
    Station master;
    Station slave;
    ASSERT_EQ(master.Open(ChannelParams(0)), 0);
    ParamExchange p = ChannelParams(1);
    p.SetParameter("IP_SyncMasterChannel", int32_t(0), true);
    ASSERT_EQ(slave.Open(p), 0);
    master.hw.CtrlDAQ(false, false);
    slave.hw.CtrlDAQ(false, false);
    master.hw.WaitWhileReading();
    slave.hw.WaitWhileReading();
    QJ8669_USBDrv* drv = slave.hw.GetDriver();
    for (const char* frame : {"s1", "m1", "m2", "s2", "m3", "m"}) {
        sim->QueueFrame(frame[0] == 'm' ? 0 : 1, std::string(frame));
    }
    drv->ReadFTDIDriver();
    ErrorMsg out;
    EXPECT_EQ(slave.hw.CheckHWErrorAsync(out), ERR_WARNING);
    EXPECT_NE(out.GetText().Find("QJ8669_USB repeated 1 frames of this channel to keep the driver synchronization!"),
              -1)
        << out.GetText().c_str();
    ErrorMsg none;
    EXPECT_EQ(master.hw.CheckHWErrorAsync(none), 0);

    // An error found at the same time keeps its own code.
    for (const char* frame : {"m4", "m"}) {
        sim->QueueFrame(0, std::string(frame));
    }
    sim->QueueStatus(0x0200);
    drv->ReadFTDIDriver();
    drv->ProcessRegisterAnswer(nullptr, 65535);
    ErrorMsg both;
    EXPECT_EQ(slave.hw.CheckHWErrorAsync(both), ERR_HW_COMMUNICATION);
    EXPECT_NE(both.GetText().Find("QJ8669_USB detected a parity error!\r\nQJ8669_USB repeated"), -1)
        << both.GetText().c_str();
}

TEST_F(HWQJ8669_USBTest, StatusNotificationBecomesAnAsynchronousError)
{
    Station s;
    ASSERT_EQ(s.Open(ChannelParams(0)), 0);
    sim->QueueStatus(0x1100);
    ASSERT_TRUE(WaitUntil([&] { return s.hw.m_HWErrorMsgAsync.HasError(); }));
    ErrorMsg out;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(out), ERR_HW_COMMUNICATION);
    EXPECT_NE(out.GetText().Find("FIFO on QJ8669_USB adapter had an overflow!\r\nQJ8669_USB detected a parity error!"),
              -1)
        << out.GetText().c_str();
    EXPECT_TRUE(s.log.Contains("QJ8669_USBDrv::GetOverflow returned error: "));
}

TEST_F(HWQJ8669_USBTest, AsynchronousErrorTexts)
{
    Station s;
    ASSERT_EQ(s.Open(ChannelParams(3)), 0);
    s.hw.CtrlDAQ(false, false);
    ASSERT_TRUE(s.hw.WaitWhileReading());
    QJ8669_USBDrv* drv = s.hw.GetDriver();

    // A stray byte makes an unassignable word: a synchronisation error of
    // every sensor channel, and the stream is read one byte later.
    sim->QueueRawBytes({0xC0});
    sim->QueueFrame(3, std::string("a"));
    drv->ReadFTDIDriver();
    drv->ReadFTDIDriver();
    EXPECT_EQ(drv->GetOutputSize(3), 1u);
    ErrorMsg out;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(out), ERR_HW_COMMUNICATION);
    EXPECT_NE(out.GetText().Find("QJ8669_USB had synchronization error! 1 bytes could not be assigned to a channel."),
              -1);

    // Overflow alone keeps its own code.
    sim->QueueStatus(0x1000);
    drv->ReadFTDIDriver();
    drv->ProcessRegisterAnswer(nullptr, 65535);
    ErrorMsg overflow;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(overflow), ERR_OVERFLOW);

    // Line errors of the USB chip, in their fixed order.
    ftdi.commErrors = Platform::kFtdiCeFrame | Platform::kFtdiCeBreak;
    ErrorMsg line;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(line), ERR_HW_COMMUNICATION);
    EXPECT_NE(line.GetText().Find("CE_BREAK: The hardware detected a break condition.CE_FRAME: The hardware detected "
                                  "a framing error."),
              -1);
    s.hw.SetReportLineErrors(false);
    ftdi.commErrors = Platform::kFtdiCeFrame;
    ErrorMsg quiet;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(quiet), 0);

    ftdi.clearCommOk = false;
    ErrorMsg failed;
    EXPECT_EQ(s.hw.CheckHWErrorAsync(failed), ERR_HW_COMMUNICATION);
    EXPECT_NE(failed.GetText().Find("ClearCommError failed"), -1);
    ftdi.clearCommOk = true;
}

TEST_F(HWQJ8669_USBTest, BaudRateAndParityOfTheSensorLine)
{
    Station s;
    ParamExchange p = ChannelParams(1);
    p.SetParameter("IP_Baudrate", int32_t(691200), true);
    ASSERT_EQ(s.Open(p), 0) << s.ErrorText();
    EXPECT_EQ(sim->Register(2), 68);
    EXPECT_EQ(s.hw.GetBaudrate(), 691200);
    EXPECT_EQ(s.hw.GetBitsPerCharacter(), 10);

    ParamExchange change;
    change.SetParameter("IP_Baudrate", int32_t(691200), true);
    EXPECT_FALSE(s.hw.ParametersChanged(change));
    change.SetParameter("IP_Parity", int32_t(2), true);
    EXPECT_TRUE(s.hw.ParametersChanged(change));
    change.SetParameter("IP_RealSensorBaudrate", int32_t(9600), true);
    ASSERT_EQ(s.hw.ApplyHWParams(change), 0);
    const ParamExchange::Entry* ia = change.FindParameter("IA_Baudrate");
    ASSERT_NE(ia, nullptr);
    EXPECT_EQ(ia->GetInt(), 9600);
    EXPECT_EQ(change.FindParameter("IO_DesiredBaudrate")->GetInt(), 691200);
    EXPECT_EQ(change.FindParameter("IO_RealBaudrate")->GetInt(), 695652);
    EXPECT_EQ(change.FindParameter("IO_ChannelNumber")->GetInt(), 1);
    EXPECT_EQ(s.hw.GetBaudrate(), 9600);
    EXPECT_EQ(s.hw.GetBitsPerCharacter(), 11);
    EXPECT_EQ(sim->Register(18) & 0x2000, 0x2000);

    // Odd parity is refused, and the baud rate stays as it was.
    ParamExchange odd;
    odd.SetParameter("IP_Baudrate", int32_t(19200), true);
    odd.SetParameter("IP_Parity", int32_t(1), true);
    EXPECT_TRUE(s.hw.ParametersChanged(odd));
    EXPECT_EQ(s.hw.ApplyHWParams(odd), ERR_WRONG_PARAMETER);
    XJStringA text = s.hw.m_HWErrorMsgMain.GetText();
    EXPECT_NE(text.Find("QJ8669_USB does only allow none or even parity"), -1);
    EXPECT_EQ(s.hw.GetBaudrate(), 9600);
    s.hw.ClearHWError();

    ParamExchange slow;
    slow.SetParameter("IP_Baudrate", int32_t(1199), true);
    EXPECT_EQ(s.hw.ApplyHWParams(slow), ERR_WRONG_PARAMETER);
}

TEST_F(HWQJ8669_USBTest, CallsOnAClosedInterface)
{
    Station s;
    EXPECT_FALSE(s.hw.IsOpen());
    EXPECT_EQ(s.hw.ClearBuffers(true, true), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    ParamExchange p;
    EXPECT_EQ(s.hw.PrepareSending(p), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.SendCmdToSensor(p), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.ApplyHWParams(p), ERR_NOT_OPEN);
    s.hw.ClearHWError();
    EXPECT_EQ(s.hw.GetSynchronizedDatarate(), -1.0);
    EXPECT_FALSE(s.hw.UsesSameDevice(&s.hw));
    s.hw.ReadFromHW(true);
    EXPECT_EQ(s.hw.Close(), 0);
}

TEST_F(HWQJ8669_USBTest, AdapterCommands)
{
    sim->SetRegister(2, 68);
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(4)), 0) << adapter.ErrorText();

    XJBinaryBuffer answer;
    ASSERT_EQ(Command(adapter, CommandBuffer(35).Room(32), &answer), 0);
    ASSERT_EQ(answer.GetLength(), 36);
    const int32 expected[8] = {115108, 115108, 695652, 695652, 115108, 115108, 115108, 115108};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(IntAt(answer, 4 + 4 * i), expected[i]) << i;
    }
    EXPECT_EQ(lastParams.FindParameter("CA_CompleteSensorAnswerTimeout")->GetDouble(), 300.0);
    EXPECT_EQ(lastParams.FindParameter("CA_RestSensorAnswerTimeout")->GetDouble(), 300.0);
    EXPECT_TRUE(adapter.log.Contains("Get_SensorChannelBaudrate nominalBaudrate= 115108/695652/115108/115108"));

    ASSERT_EQ(Command(adapter, CommandBuffer(17).Int(1).Double(1000.0).Double(0.5).Room(16), &answer), 0);
    EXPECT_DOUBLE_EQ(DoubleAt(answer, 24), 1000.0);
    EXPECT_DOUBLE_EQ(DoubleAt(answer, 32), 0.5);
    EXPECT_EQ(sim->Register(8), 23999);

    ASSERT_EQ(Command(adapter, CommandBuffer(18).Int(1).Room(16), &answer), 0);
    EXPECT_DOUBLE_EQ(DoubleAt(answer, 8), 1000.0);

    ASSERT_EQ(Command(adapter, CommandBuffer(34).Int(2).Int(691200).Room(4), &answer), 0);
    EXPECT_EQ(IntAt(answer, 12), 695652);
    EXPECT_EQ(sim->Register(4), 68);

    ASSERT_EQ(Command(adapter, CommandBuffer(81).Room(4), &answer), 0);
    EXPECT_EQ(IntAt(answer, 4), 1);
    ASSERT_EQ(Command(adapter, CommandBuffer(136).Int(1).Int(2).Int(3).Int(0), &answer), 0);
    ASSERT_EQ(Command(adapter, CommandBuffer(137).Room(16), &answer), 0);
    EXPECT_EQ(IntAt(answer, 4), 1);
    EXPECT_EQ(IntAt(answer, 8), 2);
    EXPECT_EQ(IntAt(answer, 12), 3);
    EXPECT_EQ(IntAt(answer, 16), 0);
    // Room behind the results stays as the caller gave it.
    ASSERT_EQ(Command(adapter, CommandBuffer(80).Room(4).Int(77), &answer), 0);
    EXPECT_EQ(IntAt(answer, 4), 5);
    EXPECT_EQ(IntAt(answer, 8), 77);
}

// Each setting command and its reading command, by row: what the one sets,
// the other reads back, and the log names the command.
TEST_F(HWQJ8669_USBTest, SettingsReadBackThroughTheirOwnRows)
{
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(4)), 0) << adapter.ErrorText();
    struct Pair {
        int32 set;
        int32 get;
        const char* setName;
        const char* getName;
        std::vector<int32> values;
    };
    const Pair pairs[] = {
        {50, 51, "Set_TxDSource", "Get_TxDSource", {1, 0, 1, 1}},
        {52, 53, "Set_TrgSource", "Get_TrgSource", {0, 1, 1, 0}},
        {54, 55, "Set_ExtTriggerOutSource", "Get_ExtTriggerOutSource", {1, 2}},
        {56, 57, "Set_ExtTriggerInDirection", "Get_ExtTriggerInDirection", {1, 0, 0, 1}},
        {32, 33, "Set_ExtTriggerInSource", "Get_ExtTriggerInSource", {2}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.setName);
        CommandBuffer set(pair.set);
        for (int32 v : pair.values) {
            set.Int(v);
        }
        ASSERT_EQ(Command(adapter, set), 0) << adapter.ErrorText();
        XJBinaryBuffer answer;
        ASSERT_EQ(Command(adapter, CommandBuffer(pair.get).Room(int(4 * pair.values.size())), &answer), 0)
            << adapter.ErrorText();
        for (size_t i = 0; i < pair.values.size(); ++i) {
            EXPECT_EQ(IntAt(answer, int(4 + 4 * i)), pair.values[i]) << i;
        }
        EXPECT_TRUE(adapter.log.Contains(pair.setName));
        EXPECT_TRUE(adapter.log.Contains(pair.getName));
    }
}

TEST_F(HWQJ8669_USBTest, AdapterCommandsThatAreRefused)
{
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(4)), 0) << adapter.ErrorText();
    struct Case {
        const char* name;
        CommandBuffer cmd;
        int32 result;
        const char* error;
    };
    const Case cases[] = {
        {"results do not fit", CommandBuffer(35).Room(28), ERR_WRONG_PARAMETER, "holds 32 bytes"},
        {"arguments missing", CommandBuffer(17).Int(1).Double(10.0), ERR_WRONG_PARAMETER, nullptr},
        {"no code", CommandBuffer(0).bytes.size() ? CommandBuffer(0) : CommandBuffer(0), ERR_UNKNOWN_SENSOR_COMMAND,
         nullptr},
        {"unknown code", CommandBuffer(0x41424344), ERR_UNKNOWN_SENSOR_COMMAND, "DCBA"},
        {"option gate", CommandBuffer(24).Int(1), ERR_FUNCTION_NOT_SUPPORTED,
         "This command is only available at special option 1"},
        {"data mode 1 needs the option", CommandBuffer(22).Int(1), ERR_FUNCTION_NOT_SUPPORTED,
         "This parameter value is only valid at special option 1"},
        {"sync with itself", CommandBuffer(19).Int(1).Int(1), ERR_WRONG_PARAMETER,
         "This channel cannot be synchronized with itself!"},
        {"sync of the adapter channel", CommandBuffer(19).Int(4).Int(1), ERR_WRONG_PARAMETER,
         "Synchronization only for sensor channels allowed!"},
        {"baud rate 0", CommandBuffer(34).Int(0).Int(0).Room(4), ERR_WRONG_PARAMETER,
         "Baudrate must be between 1200 and 80000000!"},
        {"channel 5", CommandBuffer(34).Int(5).Int(9600).Room(4), ERR_WRONG_PARAMETER, "Sensor channel must be 0..3!"},
    };
    for (const Case& c : cases) {
        XJBinaryBuffer answer;
        EXPECT_EQ(Command(adapter, c.cmd, &answer), c.result) << c.name;
        EXPECT_EQ(lastParams.FindParameter("SA_CompleteAnswer"), nullptr) << c.name;
        const XJStringA text = adapter.hw.m_HWErrorMsgMain.GetText();
        if (c.error) {
            EXPECT_NE(text.Find(c.error), -1) << c.name << ": " << text.c_str();
        }
        adapter.hw.ClearHWError();
    }
    // Shorter than its code.
    CommandBuffer tiny(0);
    tiny.bytes.resize(2);
    EXPECT_EQ(Command(adapter, tiny), ERR_WRONG_PARAMETER);
    adapter.hw.ClearHWError();
    ParamExchange none;
    EXPECT_EQ(adapter.hw.SendCmdToSensor(none), ERR_NOT_FOUND);
    adapter.hw.ClearHWError();

    // A read that times out is no answer.
    sim->SetAnswerReads(false);
    XJBinaryBuffer answer;
    EXPECT_EQ(Command(adapter, CommandBuffer(80).Room(4), &answer), ERR_HW_COMMUNICATION);
    EXPECT_EQ(lastParams.FindParameter("SA_CompleteAnswer"), nullptr);
    adapter.hw.ClearHWError();
}

TEST_F(HWQJ8669_USBTest, RevisionZeroAdapterRefusesRevisionCommands)
{
    sim->SetHardware(0, 2);
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(-1)), 0);
    sim->ClearWritten();
    EXPECT_EQ(Command(adapter, CommandBuffer(20)), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_NE(adapter.hw.m_HWErrorMsgMain.GetText().Find("This command is only available from hardware revision 1"),
              -1);
    EXPECT_TRUE(sim->RegisterOps().empty());
    adapter.hw.ClearHWError();
    XJBinaryBuffer answer;
    ASSERT_EQ(Command(adapter, CommandBuffer(37).Room(4), &answer), 0);
    EXPECT_EQ(IntAt(answer, 4), 0);
}

TEST_F(HWQJ8669_USBTest, SavingTheAdapterSettings)
{
    Station adapter(kAdapterType);
    ASSERT_EQ(adapter.Open(ChannelParams(-1)), 0);
    EXPECT_EQ(Command(adapter, CommandBuffer(20)), 0);
    EXPECT_EQ(sim->CountOps(0, 24), 1 + 4);  // write enable at open, then the save
    sim->SetFlashBusyReads(-1);
    adapter.hw.GetDriver()->SetFlashTimeout(50.0);
    EXPECT_EQ(Command(adapter, CommandBuffer(21)), ERR_HW_COMMUNICATION);
    EXPECT_NE(adapter.hw.m_HWErrorMsgMain.GetText().Find("Loading the parameters from the flash"), -1);
    adapter.hw.ClearHWError();
}

TEST(HWQJ8669_USBRealBackend, NoAdapterIsFound)
{
    Platform::SetFtdiBackend(nullptr);
    FakeSensor sensor;
    HWQJ8669_USB hw(&sensor, sensor.Logs());
    ParamExchange p = ChannelParams(0);
    EXPECT_EQ(sensor.OpenHWInterface(p, &hw), ERR_CANNOT_OPEN);
    XJStringA text;
    sensor.GetError(text);
    EXPECT_NE(text.Find("Device with specified instance number was not found!"), -1);

    FakeSensor other;
    HWQJ8669_USB direct(&other, other.Logs());
    ParamExchange q = ChannelParams(0);
    q.SetParameter("CP_FTDIDeviceNumber", int32_t(0), true);
    EXPECT_EQ(other.OpenHWInterface(q, &direct), ERR_CANNOT_OPEN);
    other.GetError(text);
    EXPECT_NE(text.Find("FTDIDrv::FT_Open"), -1);
    EXPECT_EQ(HWQJ8669_USB::DriverManager().DriverCount(), 0);
}
