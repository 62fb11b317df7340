// The sensor object against a simulated device on a pseudo-terminal (the
// serial interface) and on a loopback TCP port.
#include "TestSensor.h"

#include "SensorDeviceSim.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWRS232.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Numbers that AcceptInterface takes; each test calls it before Open. RemoteInterfaceType() uses
// another numbering: a sensor opened over TCP/IP reports 2 there, not 3.
constexpr int32 kRS232 = 1;
constexpr int32 kTCPIP = 3;

std::string Text(const ErrorMsg& err)
{
    // The local keeps the characters alive while they are copied. Copying by length means an
    // embedded NUL would show up in a comparison instead of cutting the text short.
    const XJStringA text = err.GetText();
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// With checkMatching 1 a device answering with another name makes Open fail with ERR_NOT_FOUND;
// with 0 the same device is accepted.
ParamExchange SerialParams(const std::string& port, int32 checkMatching)
{
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("RS232"), true);
    p.SetParameter("IP_Port", XJStringA(port.c_str()), true);
    p.SetParameter("CP_CheckMatchingSensor", checkMatching, true);
    p.SetParameter("CP_DetectSensorTimeout", 10000.0, true);
    return p;
}

// CP_CheckMatchingSensor stays unset here, so the network tests run with its default, under which
// a device named OTHER is still refused.
ParamExchange NetworkParams(uint16_t port)
{
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_RemotePort", int32_t(port), true);
    p.SetParameter("IP_RemoteProtocol", int32_t(0), true);
    p.SetParameter("CP_DetectSensorTimeout", 10000.0, true);
    return p;
}

// Polls the error until one is there; the code and text come back.
ERR_CODE WaitForError(ZKSensor& sensor, XJStringA& text)
{
    ERR_CODE code = 0;
    // The loss of a connection shows up some time after the device is gone, hence the polling. The
    // lambda keeps the last code, so if the wait runs out 0 comes back and the caller's comparison
    // fails.
    WaitUntil([&]() { return (code = sensor.GetError(text)) != 0; });
    return code;
}

// The manager is one instance for the whole process. The tests compare with absolute counts, so a
// sensor left open elsewhere in the process would upset them.
int SerialDrivers()
{
    return HWRS232::RS232DrvManager::Instance().DriverCount();
}

}  // namespace

TEST(SensorOnPty, AnotherDeviceFailsTheDetectionAndThePortIsFreeAgain)
{
    // Declared before the logs and the sensor: destruction runs in reverse, so the sensor goes
    // first, while its logs and the device still exist.
    NivoraSim::SensorDeviceSim device;
    device.SetName("QNV9999");
    ASSERT_TRUE(device.StartPty());
    XJLogFileList logs;
    TestSensor sensor(logs);
    sensor.AcceptInterface(kRS232);
    sensor.SetSerialLists({115200});

    ParamExchange p = SerialParams(device.PortPath(), 1);
    EXPECT_EQ(sensor.Open(p), ERR_NOT_FOUND);
    EXPECT_EQ(Text(sensor.m_SensorErrorMsg),
              "-25 (ERR_NOT_FOUND): ZKSensor::HandleDetectedDevice, Error detecting 'TSENSOR': Wrong sensor answer "
              "'QNV9999'");
    // The wrong name ends the detection after a single answered query; the serial list holds just
    // one baud rate.
    EXPECT_EQ(device.AnsweredCount("ID?\r\n"), 1);
    // Closed again: no interface, the port's driver and its read thread gone.
    EXPECT_FALSE(sensor.IsSensorOpen());
    EXPECT_EQ(sensor.CmdHWDev(), nullptr);
    EXPECT_EQ(SerialDrivers(), 0);

    // Same device and port with only the name check off, so success here also shows that the
    // failed Open released the port.
    ParamExchange again = SerialParams(device.PortPath(), 0);
    ASSERT_EQ(sensor.Open(again), 0) << Text(sensor.m_SensorErrorMsg);
    EXPECT_TRUE(sensor.IsSensorOpen());
    EXPECT_EQ(SerialDrivers(), 1);
    // The serial defaults of the class reached the port.
    EXPECT_EQ(sensor.CmdHWDev()->GetBaudrate(), 115200);
    EXPECT_EQ(sensor.Close(), 0);
    EXPECT_EQ(SerialDrivers(), 0);
}

TEST(SensorOnPty, TheRightDeviceOpensAndItsLossIsReported)
{
    NivoraSim::SensorDeviceSim device;
    ASSERT_TRUE(device.StartPty());
    XJLogFileList logs;
    TestSensor sensor(logs);
    sensor.AcceptInterface(kRS232);
    sensor.SetSerialLists({115200});
    ParamExchange p = SerialParams(device.PortPath(), 1);
    // Must be an ASSERT: CmdHWDev() is null after a failed Open and is dereferenced below.
    ASSERT_EQ(sensor.Open(p), 0) << Text(sensor.m_SensorErrorMsg);
    EXPECT_EQ(sensor.DetectedName(), TestSensor::kDefaultName);

    // Data of the running device reach the ring buffer.
    ASSERT_TRUE(device.Send("1234"));
    // The comparison is exact, so bytes left over from the identification answer would make the
    // wait fail as well.
    EXPECT_TRUE(WaitUntil([&]() { return sensor.CmdHWDev()->m_RingBuffer.BufferFilled() == 4; }));

    device.Kill();
    XJStringA text;
    EXPECT_EQ(WaitForError(sensor, text), ERR_HW_COMMUNICATION) << text.c_str();
    EXPECT_EQ(sensor.Close(), 0);
    EXPECT_EQ(SerialDrivers(), 0);
}

TEST(SensorOnPty, APortThatCannotBeOpenedLeavesNothingBehind)
{
    XJLogFileList logs;
    TestSensor sensor(logs);
    sensor.AcceptInterface(kRS232);
    sensor.SetSerialLists({115200});
    // A port that can't be opened gives ERR_CANNOT_OPEN, distinct from the ERR_NOT_FOUND of a
    // wrong device. The same sensor object is then used again to show that it recovers.
    ParamExchange p = SerialParams("/dev/nivora-no-such-port", 0);
    const ERR_CODE code = sensor.Open(p);
    EXPECT_EQ(code, ERR_CANNOT_OPEN) << Text(sensor.m_SensorErrorMsg);
    EXPECT_EQ(sensor.CmdHWDev(), nullptr);
    EXPECT_EQ(SerialDrivers(), 0);

    NivoraSim::SensorDeviceSim device;
    ASSERT_TRUE(device.StartPty());
    ParamExchange good = SerialParams(device.PortPath(), 1);
    EXPECT_EQ(sensor.Open(good), 0) << Text(sensor.m_SensorErrorMsg);
    sensor.Close();
}

TEST(SensorOnTcp, ADeviceThatGoesAwayLeavesTheClosedError)
{
    NivoraSim::SensorDeviceSim device;
    ASSERT_TRUE(device.StartTcp());
    XJLogFileList logs;
    TestSensor sensor(logs);
    sensor.AcceptInterface(kTCPIP);
    ParamExchange p = NetworkParams(device.TcpPort());
    ASSERT_EQ(sensor.Open(p), 0) << Text(sensor.m_SensorErrorMsg);
    EXPECT_EQ(sensor.DetectedName(), TestSensor::kDefaultName);
    EXPECT_EQ(sensor.RemoteInterfaceType(), 2);

    // Read before Kill, because the restarted device has to listen on the same port.
    const uint16_t port = device.TcpPort();
    device.Kill();
    XJStringA text;
    EXPECT_EQ(WaitForError(sensor, text), ERR_HW_COMMUNICATION);
    EXPECT_STREQ(text.c_str(),
                 "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed unexpected! Call "
                 "CloseSensor before reopening the connection.");
    // Still open until the caller closes it; then a new device on the port opens.
    EXPECT_TRUE(sensor.IsSensorOpen());
    EXPECT_EQ(sensor.Close(), 0);
    ASSERT_TRUE(device.StartTcp(port));
    ParamExchange again = NetworkParams(port);
    EXPECT_EQ(sensor.Open(again), 0) << Text(sensor.m_SensorErrorMsg);
    // The connection made before Kill is not included: the count covers the restarted device,
    // which the second Open reaches with one connection.
    EXPECT_EQ(device.ConnectionCount(), 1);
    EXPECT_EQ(sensor.Close(), 0);
    XJStringA none;
    // The earlier ERR_HW_COMMUNICATION must not linger after a successful reopening and closing.
    EXPECT_EQ(sensor.GetError(none), 0) << none.c_str();
}

TEST(SensorOnTcp, AnotherDeviceOnTheNetworkIsRefused)
{
    NivoraSim::SensorDeviceSim device;
    device.SetName("OTHER");
    ASSERT_TRUE(device.StartTcp());
    XJLogFileList logs;
    TestSensor sensor(logs);
    sensor.AcceptInterface(kTCPIP);
    ParamExchange p = NetworkParams(device.TcpPort());
    EXPECT_EQ(sensor.Open(p), ERR_NOT_FOUND);
    EXPECT_FALSE(sensor.IsSensorOpen());
    // The connection was closed again.
    EXPECT_TRUE(WaitUntil([&]() { return !device.HasPeer(); }));
}
