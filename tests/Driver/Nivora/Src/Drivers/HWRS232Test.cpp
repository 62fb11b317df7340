/*
 * Checks the RS232 interface end to end against a simulated serial device that gives scripted
 * answers. A fake sensor is paired with the interface, opened through the sensor, and then records
 * the bytes that the read thread delivers. Commands run through one fixed cycle of prepare, send,
 * wait for the terminator, read and finish. Sensors opened on the same port share one driver,
 * which a manager singleton counts, so several tests check that nothing remains after the last
 * sensor has gone. Reading happens on another thread, so results that depend on it are polled with
 * a time limit and not checked at once.
 */
#include "Src/Interfaces/HWRS232.h"

#include "Base/ParamExchange.h"
#include "Platform/PlatformSerial.h"
#include "SerialDeviceSim.h"
#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using NivoraSim::SerialDeviceSim;

namespace {

// The steady clock is unaffected by changes of the system time, so a measured wait cannot come out
// too short or negative.
double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Threads of this process whose name begins with prefix.
int CountThreads(const std::string& prefix)
{
    int count = 0;
    // Linux lists one directory per thread here, and its comm entry holds the thread's name.
    DIR* dir = opendir("/proc/self/task");
    if (!dir) {
        // A failed open gives -1, so it cannot be mistaken for a count of zero.
        return -1;
    }
    while (dirent* e = readdir(dir)) {
        // Skips the "." and ".." entries, which are not threads.
        if (e->d_name[0] == '.') {
            continue;
        }
        // A thread may end between the listing and this open. The name then stays empty and does
        // not match a non-empty prefix, so the thread is simply not counted.
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.compare(0, prefix.size(), prefix) == 0) {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

std::string Text(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

// A sensor with its serial interface, opened the way the sensor core opens it.
struct SerialSensor {
    // The interface takes the sensor's address and its logs, and the sensor is then told about the
    // interface, so each side refers to the other for the life of the struct.
    explicit SerialSensor() : iface(&sensor, sensor.Logs()) { sensor.SetCommandInterface(&iface); }

    // Returns the sensor's result code, 0 on success. The defaults open the port without a sensor
    // address at 115200 baud.
    int Open(const std::string& port, int32 address = HWRS232::kNoSensorAddress, int32 baud = 115200)
    {
        ParamExchange params;
        params.SetParameter("IP_Port", XJStringA(port.c_str()), true);
        params.SetParameter("IP_Baudrate", int32_t(baud), true);
        params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
        // Without an address the parameter is left out altogether; the marker value itself is not
        // passed on.
        if (address != HWRS232::kNoSensorAddress) {
            params.SetParameter("IP_SensorAddress", int32_t(address), true);
        }
        return sensor.OpenHWInterface(params, &iface);
    }

    // One command cycle up to the answer's terminator; the answer or "".
    std::string Command(const std::string& command, const char* terminator = "\r\n->", double timeoutMs = 2000.0)
    {
        sensor.ExchangeSensorCommand(true);
        ParamExchange cmd;
        cmd.SetParameter("SP_CmdStr", XJBinaryBuffer(command.data(), int(command.size())), true);
        std::string answer;
        // Each step runs only if the one before returned 0, so a refused command is never waited
        // for and the answer stays empty.
        if (iface.PrepareSending(cmd) == 0 && iface.SendCmdToSensor(cmd) == 0) {
            XJBinaryBuffer find(terminator, int(std::strlen(terminator)));
            double timeout = timeoutMs;
            int offset = 0;
            // On success offset is the position where the terminator begins, counted from the
            // unread data.
            if (iface.WaitForData(find, &timeout, &offset, false, false, false) == 0) {
                // The terminator belongs to the answer: in "ABC\r\n->" it starts at offset 3 and
                // is 4 bytes long, so 7 bytes are read.
                const int len = offset + find.GetLength();
                std::string buf(size_t(len), '\0');
                int read = 0;
                double t = 0.0;
                iface.ReadData(&buf[0], len, &read, &t, false);
                // Cuts the buffer to the bytes really read, so a short read leaves no trailing
                // zero bytes in the answer.
                answer = buf.substr(0, size_t(read));
                // Reported only once a complete answer was found; in master/slave mode this also
                // stops the reading again.
                iface.AnswerReceived();
            }
        }
        // Runs on the failure paths too, so that a timed-out or refused command still closes its
        // cycle before the exchange flag is taken back.
        iface.ReadAnswerDone();
        sensor.ExchangeSensorCommand(false);
        return answer;
    }

    int Apply(ParamExchange& params) { return iface.ApplyHWParams(params); }

    // Must stay declared before iface: members are built in this order and destroyed in reverse,
    // so the sensor exists for as long as the interface points to it.
    FakeSensor sensor;
    HWRS232 iface;
};

// Gives each test a fresh simulated port that knows one command. If the simulator does not start,
// the fatal assertion in SetUp keeps the test body from running.
class HWRS232Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sim.AddAnswer("ID?\r\n", "ABC\r\n->");
        ASSERT_TRUE(m_Sim.Start());
    }

    SerialDeviceSim m_Sim;
};

}  // namespace

TEST_F(HWRS232Test, AnswerOfTheDeviceReachesTheRingBuffer)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0) << Text(s.sensor.SensorError());
    EXPECT_TRUE(s.iface.IsOpen());
    EXPECT_STREQ(s.iface.GetInterfaceName(), "RS232");
    Platform::SerialDcb line;
    // Reads the settings back from the line itself, so the check does not rest only on what the
    // interface reports about itself.
    ASSERT_TRUE(m_Sim.Pty().SlaveLine(line));
    EXPECT_EQ(line.BaudRate, 115200u);
    EXPECT_EQ(s.iface.GetBaudrate(), 115200);

    EXPECT_EQ(s.Command("ID?\r\n"), "ABC\r\n->");
    EXPECT_EQ(m_Sim.AnsweredCount("ID?\r\n"), 1);
    // The sensor records a block just after it wrote it into the ring.
    EXPECT_TRUE(WaitUntil([&] { return s.sensor.StoredBytes() == "ABC\r\n->"; }));
    // A second cycle shows that finishing the first one leaves the interface ready for another
    // command.
    EXPECT_EQ(s.Command("ID?\r\n"), "ABC\r\n->");
    EXPECT_EQ(s.iface.Close(), 0);
    EXPECT_FALSE(s.iface.IsOpen());
}

TEST_F(HWRS232Test, SensorsOnOneLineShareOneDriverAndOneReadThread)
{
    // Thread counts are compared with this starting value, so the test does not depend on there
    // being no such threads beforehand.
    const int before = CountThreads("NVLRS232");
    // Held by pointer so that each sensor can be destroyed on its own in the middle of the test.
    auto s1 = std::make_unique<SerialSensor>();
    auto s2 = std::make_unique<SerialSensor>();
    ASSERT_EQ(s1->Open(m_Sim.PortPath(), 1), 0) << Text(s1->sensor.SensorError());
    ASSERT_EQ(s2->Open(m_Sim.PortPath(), 2), 0) << Text(s2->sensor.SensorError());
    EXPECT_EQ(s1->iface.GetDriver(), s2->iface.GetDriver());
    EXPECT_TRUE(s1->iface.UsesSameDevice(&s2->iface));
    EXPECT_EQ(CountThreads("NVLRS232"), before + 1);

    SerialSensor s3;
    // Address 1 is already held by s1 on this port. Sharing the line is allowed only with a
    // different address.
    EXPECT_EQ(s3.Open(m_Sim.PortPath(), 1), ERR_CANNOT_OPEN);
    EXPECT_NE(Text(s3.sensor.SensorError()).find("Specified channel/sensor (1) of device already in use!"),
              std::string::npos)
        << Text(s3.sensor.SensorError());
    EXPECT_FALSE(s3.iface.IsOpen());
    EXPECT_FALSE(s3.iface.UsesSameDevice(&s1->iface));

    // Both sensors see every byte of the line.
    EXPECT_EQ(s1->Command("ID?\r\n"), "ABC\r\n->");
    // s2 has sent nothing, so these bytes can only come from the answer to s1's command.
    ASSERT_TRUE(WaitUntil([&] { return s2->sensor.StoredBytes() == "ABC\r\n->"; }));

    // Destroying one user must leave the shared driver and its thread running for s2, which the
    // next command proves.
    s1.reset();
    EXPECT_EQ(CountThreads("NVLRS232"), before + 1);
    EXPECT_EQ(s2->Command("ID?\r\n"), "ABC\r\n->");
    s2.reset();
    // A joined thread leaves the task list a moment after the join returns.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads("NVLRS232") == before; })) << CountThreads("NVLRS232");
    // With the last user gone the manager holds no driver, and the refused open of s3 has left
    // none behind either.
    EXPECT_EQ(HWRS232::RS232DrvManager::Instance().DriverCount(), 0);
}

TEST(HWRS232OpenTest, MissingPortIsTriedTwiceThenCannotOpen)
{
    SerialSensor s;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.Open("/dev/nivora_missing_port"), ERR_CANNOT_OPEN);
    // An open that gave up after the first failure would return almost at once; the lower bound
    // shows that there was a pause before the second try.
    EXPECT_GE(ElapsedMs(start), 190.0);
    EXPECT_NE(Text(s.sensor.SensorError()).find("CreateFile failed"), std::string::npos)
        << Text(s.sensor.SensorError());
    EXPECT_FALSE(s.iface.IsOpen());
    EXPECT_EQ(HWRS232::RS232DrvManager::Instance().DriverCount(), 0);

    // With no port name among the parameters the result is ERR_NOT_FOUND, distinct from
    // ERR_CANNOT_OPEN for a port that is named but missing.
    SerialSensor noPort;
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    EXPECT_EQ(noPort.sensor.OpenHWInterface(params, &noPort.iface), ERR_NOT_FOUND);
}

TEST(HWRS232OpenTest, ClosedInterfaceRefusesWithNotOpen)
{
    SerialSensor s;
    ParamExchange params;
    params.SetParameter("SP_CmdStr", XJBinaryBuffer("x", 1), true);
    // Goes through four entry points that need an open port. The error text is taken after each
    // call, and op in the failure message tells which call it was.
    for (int op = 0; op < 4; ++op) {
        int r = 0;
        switch (op) {
        case 0:
            r = s.iface.ApplyHWParams(params);
            break;
        case 1:
            r = s.iface.PrepareSending(params);
            break;
        case 2:
            r = s.iface.SendCmdToSensor(params);
            break;
        default:
            r = s.iface.ClearBuffers(true, false);
            break;
        }
        EXPECT_EQ(r, ERR_NOT_OPEN) << op;
        ErrorMsg taken;
        s.iface.TakeHWError(taken);
        EXPECT_NE(Text(taken).find("-3 (ERR_NOT_OPEN)"), std::string::npos) << Text(taken);
    }
    // While closed there are no line settings to report, so both getters give 0.
    EXPECT_EQ(s.iface.GetBaudrate(), 0);
    EXPECT_EQ(s.iface.GetBitsPerCharacter(), 0);
}

TEST_F(HWRS232Test, EventCharacterMustBeOneCharacter)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0);
    ParamExchange p1;
    p1.SetParameter("IP_EventChar", XJStringA(">"), true);
    ASSERT_EQ(s.Apply(p1), 0);
    EXPECT_EQ(s.iface.GetDriver()->GetEventChar(), '>');

    ParamExchange p2;
    p2.SetParameter("IP_EventChar", XJStringA("ab"), true);
    // A valid rate travels with the invalid character on purpose: one bad parameter must keep the
    // whole set from being applied.
    p2.SetParameter("IP_Baudrate", int32_t(9600), true);
    EXPECT_EQ(s.Apply(p2), ERR_WRONG_PARAMETER);
    ErrorMsg taken;
    s.iface.TakeHWError(taken);
    EXPECT_NE(Text(taken).find("Parameter 'IP_EventChar' (ab) must be a single character!"), std::string::npos)
        << Text(taken);
    // Refused: nothing changed.
    EXPECT_EQ(s.iface.GetBaudrate(), 115200);
    EXPECT_EQ(s.iface.GetDriver()->GetEventChar(), '>');
    // The output with the current value is filled in even though the set was refused.
    EXPECT_EQ(p2.FindParameter("IO_EventChar")->m_StringValue, XJStringA(">"));

    // Empty text is not an error, unlike two characters: it switches the event character back to
    // 0.
    ParamExchange p3;
    p3.SetParameter("IP_EventChar", XJStringA(""), true);
    ASSERT_EQ(s.Apply(p3), 0);
    EXPECT_EQ(s.iface.GetDriver()->GetEventChar(), 0);
}

TEST_F(HWRS232Test, BaudRateChoiceAndFallback)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0);
    struct Case {
        int32 real;  // -1: not given
        int32 baud;  // -1: not given
        int result;
        uint32 lineRate;
    };
    // The rows run in order on one open port and build on each other: the 230400 set by the third
    // row is what the fourth and fifth rows still find.
    const Case cases[] = {
        {-1, 57600, 0, 57600},
        {691200, 115200, 0, 691200},  // the real rate wins, also a non-standard one
        {0, 230400, 0, 230400},       // refused real rate: IP_Baudrate
        {0, -1, 0, 230400},           // refused, no IP_Baudrate: the rate found so far
        {0, 0, ERR_APPLYING_PARAMS, 230400},
    };
    for (const Case& c : cases) {
        ParamExchange params;
        // Only -1 leaves a parameter out. A 0 is passed on, which is how the rows offer a rate
        // that gets refused.
        if (c.real >= 0) {
            params.SetParameter("IP_RealSensorBaudrate", int32_t(c.real), true);
        }
        if (c.baud >= 0) {
            params.SetParameter("IP_Baudrate", int32_t(c.baud), true);
        }
        EXPECT_EQ(s.Apply(params), c.result) << c.real << "/" << c.baud;
        Platform::SerialDcb line;
        ASSERT_TRUE(m_Sim.Pty().SlaveLine(line));
        EXPECT_EQ(line.BaudRate, c.lineRate) << c.real << "/" << c.baud;
        // Interface and line must agree after a failure as well: the last row returns an error,
        // yet both stay at 230400.
        EXPECT_EQ(s.iface.GetBaudrate(), int(c.lineRate));
        if (c.result != 0) {
            ErrorMsg taken;
            s.iface.TakeHWError(taken);
            EXPECT_NE(Text(taken).find("SetCommState failed"), std::string::npos) << Text(taken);
        }
    }
}

TEST_F(HWRS232Test, AppliedSettingsAndTheirOutputs)
{
    SerialSensor s;
    // Opened with address 3 and 9600 baud, both different from the values applied below, so old
    // and new values cannot be confused in the outputs.
    ASSERT_EQ(s.Open(m_Sim.PortPath(), 3, 9600), 0);
    ParamExchange params;
    params.SetParameter("IP_Baudrate", int32_t(19200), true);
    params.SetParameter("IP_ByteSize", int32_t(7), true);
    params.SetParameter("IP_Parity", int32_t(2), true);
    params.SetParameter("IP_Stopbits", int32_t(2), true);
    params.SetParameter("IP_ReadTimeout", -50.0, true);
    params.SetParameter("IP_EnableToggleDTR", int32_t(1), true);
    params.SetParameter("IP_MasterSlave", int32_t(0), true);
    params.SetParameter("IP_SensorAddress", int32_t(4), true);
    ASSERT_EQ(s.Apply(params), 0) << Text(s.iface.m_HWErrorMsgMain);
    // The outputs hold the values before the change.
    EXPECT_EQ(params.FindParameter("IO_Baudrate")->GetInt(), 9600);
    EXPECT_EQ(params.FindParameter("IO_ByteSize")->GetInt(), 8);
    EXPECT_EQ(params.FindParameter("IO_SensorAddress")->GetInt(), 3);
    EXPECT_EQ(params.FindParameter("IO_ReadTimeout")->GetDouble(), 10.0);
    EXPECT_EQ(params.FindParameter("IO_EnableToggleDTR")->GetInt(), 2);
    // This output appears although no IP_MaxPacketSize was among the parameters.
    ASSERT_NE(params.FindParameter("IO_MaxPacketSize"), nullptr);

    RS232Drv* drv = s.iface.GetDriver();
    EXPECT_EQ(drv->GetBaudrate(), 19200);
    EXPECT_EQ(drv->GetByteSize(), 7);
    EXPECT_EQ(drv->GetParity(), 2);
    EXPECT_EQ(drv->GetStopBits(), 2);
    EXPECT_EQ(drv->GetReadTimeout(), -50.0);
    EXPECT_EQ(drv->GetToggleDTR(), 1);
    // The driver's user entry follows the new address without reopening.
    EXPECT_EQ(s.iface.GetSensorAddress(), 4);
    HWRS232::RS232DrvManager& manager = HWRS232::RS232DrvManager::Instance();
    // One lookup goes by address and the other by sensor pointer; both should arrive at the same
    // entry.
    EXPECT_EQ(manager.FindUser(drv, nullptr, 4), manager.FindUser(drv, &s.sensor, 0));
    EXPECT_EQ(manager.FindUser(drv, nullptr, 3), -1);
    // Address 3 became free when the first sensor moved to 4, so another sensor can take it while
    // the first is still open.
    SerialSensor other;
    EXPECT_EQ(other.Open(m_Sim.PortPath(), 3), 0) << Text(other.sensor.SensorError());

    // An int32 read time-out is taken as well.
    ParamExchange p2;
    p2.SetParameter("IP_ReadTimeout", int32_t(30), true);
    ASSERT_EQ(s.Apply(p2), 0);
    EXPECT_EQ(drv->GetReadTimeout(), 30.0);
}

TEST_F(HWRS232Test, ParametersChangedComparesWithTheCurrentState)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath(), 2), 0);
    struct Case {
        const char* name;
        int kind;  // 0 int32, 1 double, 2 text
        int32 i;
        double d;
        const char* text;
        bool changed;
    };
    // No row is applied, so each is compared with the state after opening: 115200 baud, 8 data
    // bits, stop bits 0, parity 0, address 2, time-out 10. IP_Stopbits 1 therefore counts as a
    // change, while an unknown name does not.
    const Case cases[] = {
        {"IP_Whatever", 0, 1, 0, "", false},
        {"IP_Baudrate", 0, 115200, 0, "", false},
        {"IP_Baudrate", 0, 9600, 0, "", true},
        {"IP_RealSensorBaudrate", 0, 9600, 0, "", true},
        {"IP_ByteSize", 0, 8, 0, "", false},
        {"IP_ByteSize", 0, 7, 0, "", true},
        {"IP_Stopbits", 0, 1, 0, "", true},
        {"IP_Parity", 0, 1, 0, "", true},
        {"IP_SensorAddress", 0, 2, 0, "", false},
        {"IP_SensorAddress", 0, 3, 0, "", true},
        {"IP_ReadTimeout", 0, 10, 0, "", false},
        {"IP_ReadTimeout", 1, 0, 10.0, "", false},
        {"IP_ReadTimeout", 1, 0, 11.0, "", true},
        {"IP_EnableToggleDTR", 0, 2, 0, "", false},
        {"IP_EnableToggleDTR", 0, 0, 0, "", true},
        {"IP_MasterSlave", 0, 1, 0, "", true},
        {"IP_EventChar", 2, 0, 0, "", false},
        {"IP_EventChar", 2, 0, 0, "x", true},
        {"IP_MaxPacketSize", 0, 2147483647, 0, "", false},
        {"IP_MaxPacketSize", 0, 64, 0, "", true},
    };
    for (const Case& c : cases) {
        ParamExchange params;
        if (c.kind == 0) {
            params.SetParameter(c.name, int32_t(c.i), true);
        } else if (c.kind == 1) {
            params.SetParameter(c.name, c.d, true);
        } else {
            params.SetParameter(c.name, XJStringA(c.text), true);
        }
        EXPECT_EQ(s.iface.ParametersChanged(params), c.changed) << c.name << " " << c.i << " " << c.d;
    }
}

TEST_F(HWRS232Test, BitsPerCharacterAndThreadFlag)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0);
    struct Case {
        int32 byteSize, parity, stopBits;
        int bits;
    };
    // Expected bits are one start bit, the data bits, one parity bit if parity is not 0, and the
    // stop bits, where code 0 means 1, code 1 means 1.5 and code 2 means 2. Halves round up: {8,
    // 0, 1} gives 1 + 8 + 1.5 = 10.5, so 11, and {5, 0, 1} gives 7.5, so 8.
    const Case cases[] = {
        {8, 0, 0, 10}, {7, 2, 0, 10}, {8, 1, 2, 12}, {8, 0, 1, 11}, {5, 0, 1, 8}, {6, 4, 2, 10},
    };
    for (const Case& c : cases) {
        ParamExchange params;
        params.SetParameter("IP_ByteSize", int32_t(c.byteSize), true);
        params.SetParameter("IP_Parity", int32_t(c.parity), true);
        params.SetParameter("IP_Stopbits", int32_t(c.stopBits), true);
        ASSERT_EQ(s.Apply(params), 0);
        EXPECT_EQ(s.iface.GetBitsPerCharacter(), c.bits) << c.byteSize << c.parity << c.stopBits;
    }
    EXPECT_TRUE(s.iface.CtrlDAQ(false, false));
    // Reading is done by a thread and not by a timer, hence the opposite results of these two
    // queries.
    EXPECT_TRUE(s.iface.IsThreadActive());
    EXPECT_FALSE(s.iface.IsTimerActive());
}

TEST_F(HWRS232Test, CommandsGoOutInPiecesAndSendBufferCannotBeCleared)
{
    SerialSensor s;
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0);
    ParamExchange params;
    params.SetParameter("IP_MaxPacketSize", int32_t(2), true);
    params.SetParameter("IP_PacketDelay", int32_t(1), true);
    ASSERT_EQ(s.Apply(params), 0);
    // Capturing starts after the settings are applied, so the counts below cover just the one
    // command cycle.
    LogCapture log(s.iface.GetLogList());
    EXPECT_EQ(s.Command("ID?\r\n"), "ABC\r\n->");
    // "ID?\r\n" has 5 bytes, and at 2 bytes per packet it goes out as 2 + 2 + 1, three writes. The
    // command itself is logged once.
    EXPECT_EQ(log.Count("WriteFile <h"), 3);
    EXPECT_EQ(log.Count("SP_CmdStr <h"), 1);

    ParamExchange clearSend;
    clearSend.SetParameter("IP_ClearSendBuffer", int32_t(1), true);
    // The request is refused while preparing, before anything is sent, and the reason is left in
    // the hardware error.
    EXPECT_EQ(s.iface.PrepareSending(clearSend), ERR_CLEARING_BUFFER);
    ErrorMsg taken;
    s.iface.TakeHWError(taken);
    EXPECT_NE(Text(taken).find("clearSendBuf is not possible"), std::string::npos);
}

TEST_F(HWRS232Test, MasterSlaveReadsOnlyForACommand)
{
    SerialSensor s;
    // The reading thread logs the mode each time before it reads (or waits
    // for a command); the driver takes the log files at the open.
    LogCapture log(s.iface.GetLogList());
    ASSERT_EQ(s.Open(m_Sim.PortPath()), 0);
    ParamExchange params;
    params.SetParameter("IP_MasterSlave", int32_t(1), true);
    ASSERT_EQ(s.Apply(params), 0);
    // A read call that began before the switch may still be under way: it
    // has ended once the thread looks at the mode again.
    const std::string masterSlave = "IsMasterSlave()= true";
    ASSERT_TRUE(WaitUntil([&] { return log.Count(masterSlave) > 0; })) << log.Text();
    ASSERT_TRUE(m_Sim.Send("early"));
    // The wait is meant to run out: nothing may be stored within 150 ms while no command is
    // pending.
    EXPECT_FALSE(WaitUntil([&] { return !s.sensor.StoredBytes().empty(); }, 150));
    // The command lets the thread read: the early bytes and the answer arrive.
    EXPECT_EQ(s.Command("ID?\r\n", "\r\n->"), "earlyABC\r\n->");
    // AnswerReceived stopped reading again; a read call already under way
    // has ended once the thread looks at the mode after it.
    const int looked = log.Count(masterSlave);
    ASSERT_TRUE(WaitUntil([&] { return log.Count(masterSlave) > looked; }));
    // The sensor's record still holds the earlier bytes, so the check looks for a change and not
    // for an empty record.
    const std::string before = s.sensor.StoredBytes();
    ASSERT_TRUE(m_Sim.Send("later"));
    EXPECT_FALSE(WaitUntil([&] { return s.sensor.StoredBytes() != before; }, 150));
}

TEST_F(HWRS232Test, CommandExchangesOfSensorsOnOnePortAreSerialised)
{
    SerialSensor a, b;
    ASSERT_EQ(a.Open(m_Sim.PortPath(), 1), 0);
    ASSERT_EQ(b.Open(m_Sim.PortPath(), 2), 0);
    a.iface.LockCommandChannel(true);
    // Atomic because the helper thread writes it while the test thread polls it.
    std::atomic<bool> entered{false};
    // b asks for the lock on a thread of its own, so that the test thread stays free to watch
    // whether it gets through.
    std::thread other([&] {
        b.iface.LockCommandChannel(true);
        entered = true;
        b.iface.LockCommandChannel(false);
    });
    // These checks do not abort the test: an early return would destroy a std::thread that is not
    // yet joined, which ends the program.
    EXPECT_FALSE(WaitUntil([&] { return entered.load(); }, 100));
    a.iface.LockCommandChannel(false);
    EXPECT_TRUE(WaitUntil([&] { return entered.load(); }));
    // Joined before the second part, which uses b and the flag again.
    other.join();

    // A lock still held at close is given back with it.
    a.iface.LockCommandChannel(true);
    a.iface.Close();
    std::thread again([&] {
        b.iface.LockCommandChannel(true);
        // The flag is still true from the first part, so this time false signals that b got the
        // lock.
        entered = false;
        b.iface.LockCommandChannel(false);
    });
    EXPECT_TRUE(WaitUntil([&] { return !entered.load(); }));
    again.join();
}

namespace {

// Written by the test while the read thread reads it.
std::atomic<uint32> g_HwOverruns{0};

// Stands in for the real line counters, whatever port is asked for: all fields are reset and only
// the overrun count follows the test's variable.
int HwFakeLines(int, const char*, Platform::SerialLineCounters& out)
{
    out = Platform::SerialLineCounters();
    out.overrun = g_HwOverruns.load();
    return 0;
}

}  // namespace

TEST_F(HWRS232Test, LineErrorsEndInTheSensorsAsynchronousError)
{
    // The count starts at 0 and the reader is installed before the ports open, so the later step
    // to 1 is seen as a new error.
    g_HwOverruns = 0;
    Platform::SetSerialLineCounterReader(HwFakeLines);
    SerialSensor a, b;
    ASSERT_EQ(a.Open(m_Sim.PortPath(), 1), 0);
    ASSERT_EQ(b.Open(m_Sim.PortPath(), 2), 0);
    g_HwOverruns = 1;
    // No data came with the error: both sensors hear of it.
    for (SerialSensor* s : {&a, &b}) {
        std::string seen;
        EXPECT_TRUE(WaitUntil([&] {
            XJStringA text;
            s->sensor.GetError(text);
            // The text is collected over all polls, so the match does not depend on which call
            // brings the overrun message or on other messages arriving first.
            seen += text.c_str();
            return seen.find("CE_OVERRUN: A character-buffer overrun has occurred.") != std::string::npos;
        })) << seen;
    }
    // The reader is set through a free function and not per sensor, so it is taken out again to
    // keep later tests from reading the fake counters.
    Platform::SetSerialLineCounterReader(nullptr);
}
