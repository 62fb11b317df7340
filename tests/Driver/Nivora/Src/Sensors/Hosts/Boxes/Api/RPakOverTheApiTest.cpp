// libNivora.so from outside, against the simulated R-Pak on a pseudo-
// terminal with a simulated PRX8166 plugged into channel 1: the scan wait
// at opening, the hosted sensor as a child instance and its commands
// through the box's tunnel, and the child handles' lifetime when a scan
// names another sensor. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace rpak_api {

using NivoraSim::AsciiSensorSim;

// Installed as the GETINFO answer in FramesCarryTheHostedSensorsValuesBesideTheBoxsOwn, so that
// the driver identifies an R-Pak Analog there. The fields are parted by CR LF and the last one has
// none.
const char* const kAnalogInfo =
    "Name:            R-Pak Analog\r\nSerial:          1902001\r\nArticle:         2420046\r\n"
    "Option:          000\r\nVersion:         1.2.3\r\nFPGA-Version:    0005\r\nWeb-Version:     12";

// Holds one simulator, one driver instance and one log file per test. Open has to come first: it
// fills m_Handle and m_Log, which the other helpers and TearDown rely on.
class RPakOverTheApi : public ::testing::Test {
protected:
    // GoogleTest calls this after a failed ASSERT too, so it copes with an Open that stopped half
    // way. The instance goes before the simulator does, and the log file is removed last, when
    // nothing is using it any more.
    void TearDown() override
    {
        // Covers both the untouched 0 and the value of a creation that failed, which Open leaves
        // in m_Handle.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        if (!m_Log.empty()) {
            std::remove(m_Log.c_str());
        }
    }

    // The order of the steps matters: prepare changes the loaded model before the port exists,
    // beforeOpen sets parameters on an instance that is not connected yet. A set-up step that
    // fails gives -1; otherwise the result is that of OpenSensorRS232.
    int32_t Open(const std::function<void(AsciiSensorSim&)>& prepare = {},
                 const std::function<void(int32_t)>& beforeOpen = {})
    {
        std::string error;
        // ADD_FAILURE records the error without leaving the function. The ASSERT macros return
        // without a value and so cannot be used in a function that returns int32_t.
        if (!m_Sim.LoadModel("R-Pak", &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        // An empty std::function tests as false, so the default arguments skip both callbacks.
        // Entries set here are in place before the driver sends its first command, which the tests
        // of the scan wait need.
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(38);
        if (m_Handle <= 0) {
            return -1;
        }
        // mkstemp writes the final name over the X's, so this must be a writable array. It also
        // creates the file; the descriptor is closed at once because the log is handed over by
        // path.
        char name[] = "/tmp/rpak-log-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        m_Log = name;
        // Switched on before the port is opened, because the tests look in the log for messages
        // that the opening itself writes.
        EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 1, 0);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        // Runs after the fixture's own settings, so a test can override them, and before the
        // opening, which is what the baud rate and the finder flag are meant to influence.
        if (beforeOpen) {
            beforeOpen(m_Handle);
        }
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    // Reads the file afresh on each call and so gives what has been written up to now. A file that
    // cannot be read gives an empty string.
    std::string LogText() const
    {
        std::ifstream in(m_Log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Compares whole lines including CR LF, counted over all that the simulator has recorded. A
    // command wrapped in TUNNEL1 is therefore not counted as the bare command.
    size_t CountSent(const std::string& line) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return size_t(std::count(all.begin(), all.end(), line));
    }

    // The mark is an earlier m_Sim.Commands().size(). With 7 recorded commands a mark of 5 gives
    // the last two; a mark of 9 is cut to 7 and gives an empty list instead of an iterator past
    // the end.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // The length goes in as the size of the buffer. The result of the call is not looked at: if
    // nothing is written, the zeroed buffer yields an empty string, so a missing parameter and an
    // empty one look alike.
    std::string Text(int32_t handle, const char* name)
    {
        char text[4096] = {};
        uint32_t length = sizeof text;
        GetParameterString(handle, name, text, &length);
        return text;
    }

    // The child handle of the hosted sensor on a channel (0 on failure).
    int32_t Child(int32_t channel)
    {
        // The command takes its channel from this parameter, so it has to be set first.
        SetParameterInt(m_Handle, "SP_Sensor", channel);
        int32_t child = 0;
        // Every error becomes 0 here. A test that wants the reason reads ApiError(m_Handle) right
        // afterwards, before it runs another command on the box's handle.
        if (ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child) != 0) {
            return 0;
        }
        return child;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    // Stays empty until Open has made the file, which tells TearDown whether there is one to
    // remove.
    std::string m_Log;
};

TEST_F(RPakOverTheApi, OpeningWaitsUntilTheBoxHasScannedItsSensors)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Three queries show that the opening polls until the box reports the end of its scan; a
    // single one would mean that it took the first answer as final.
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 3u);
    EXPECT_NE(LogText().find("R-Pak scanning finished"), std::string::npos);
}

TEST_F(RPakOverTheApi, ABoxWithoutScanStatusOpensAfterSayingSo)
{
    // A raw entry stands for the complete answer, so it brings its own "->" prompt. The opening
    // must still succeed.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("raw", "SCANSTATUS", "CERR\r\n->"); }), 0)
        << ApiError(m_Handle);
    // One query only: CERR ends the wait at once and is not polled again.
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 1u);
    EXPECT_NE(LogText().find("Get_ScanStatus not implemented by R-Pak (firmware too old or Bootloader is active)"),
              std::string::npos);
}

TEST_F(RPakOverTheApi, TheFinderOpensWithoutWaitingForTheScan)
{
    // The flag has to be set between creation and opening, hence the second callback and an empty
    // first one.
    ASSERT_EQ(Open({}, [](int32_t h) { SetParameterInt(h, "CP_CallFromSensorFinder", 1); }), 0) << ApiError(m_Handle);
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 0u);
}

TEST_F(RPakOverTheApi, TheHostedSensorIsAChildInstanceCommandedThroughTheTunnel)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor1"), "PRX8166");

    const int32_t child = Child(1);
    ASSERT_GT(child, 0) << ApiError(m_Handle);
    // Taken after Child, so that commands sent while the child instance was made do not count as
    // part of Get_Info.
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ApiError(child);
    EXPECT_EQ(Text(child, "SA_Sensor"), "PRX8166");
    // The child's GETINFO travels as a quoted argument without a line end of its own; the CR LF
    // belongs to the TUNNEL1 command. Comparing the whole list also shows that nothing else was
    // sent.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TUNNEL1 \"GETINFO\"\r\n"}));

    // The hosted sensor's link to the box is its RS-422 output, whatever it says.
    m_Sim.Hosted(1)->SetEntry("answer", "OUTPUT", "NONE");
    // Starts at a value that differs from the expected 1, so a parameter that is never written
    // cannot pass.
    int32_t output = -1;
    ASSERT_EQ(ExecSCmdGetInt(child, "Get_DataOutInterface", "SA_DataOutInterface", &output), 0) << ApiError(child);
    EXPECT_EQ(output, 1);

    // Each request makes another handle of the same sensor.
    const int32_t second = Child(1);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, child);
}

TEST_F(RPakOverTheApi, AChannelWithoutSensorOrOutOfRangeHasNoInstance)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Scanning an empty channel is a success with an empty name. Only the request for its instance
    // fails.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor2"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor2"), "");
    EXPECT_EQ(Child(2), 0);
    const std::string error = ApiError(m_Handle);
    EXPECT_NE(error.find("-3 (ERR_NOT_OPEN)"), std::string::npos) << error;
    EXPECT_NE(error.find("Connection to sensor not established. Scan for sensor first!"), std::string::npos);
    // Asked for directly and not through Child, which would turn the error into 0 and hide that
    // channel 3 is refused with -18, while the empty channel 2 gives -3.
    SetParameterInt(m_Handle, "SP_Sensor", 3);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SensorInstance"), -18);
}

TEST_F(RPakOverTheApi, AScanNamingAnotherSensorReleasesTheOldChildHandles)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    const int32_t child = Child(1);
    ASSERT_GT(child, 0);

    // The same sensor again keeps the instance and its handle.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ApiError(child);

    // Changes only the simulated box. The driver learns of the other sensor with the next scan,
    // and until then the old child stays valid.
    m_Sim.SetEntry("hosted", "1", "PRX3366");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor1"), "PRX3366");
    // The old handle is refused and not redirected to the new sensor, so a caller has to ask for a
    // new one after such a scan.
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24);

    const int32_t fresh = Child(1);
    ASSERT_GT(fresh, 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(fresh, "Get_Info"), 0) << ApiError(fresh);
    EXPECT_EQ(Text(fresh, "SA_Sensor"), "PRX3366");

    // An empty channel removes the instance and creates none.
    m_Sim.SetEntry("hosted", "1", "");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    // The handle made for the PRX3366 ends in the same way, although no other sensor takes its
    // place.
    EXPECT_EQ(ExecSCmd(fresh, "Get_Info"), -24);
    EXPECT_EQ(Child(1), 0);
}

TEST_F(RPakOverTheApi, AHostedSensorThatCannotOpenLeavesItsChannelEmptyUntilTheNextScan)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Every command of the hosted sensor fails inside the box.
    m_Sim.SetEntry("error", "TUNNEL1", "E210 sensor does not answer");
    // The result is left open here; what counts is the state after it, checked in the next lines.
    ExecSCmd(m_Handle, "Scan_Sensor1");
    // To the caller the channel looks like an empty one: no handle, and the same -3
    // (ERR_NOT_OPEN).
    EXPECT_EQ(Child(1), 0);
    EXPECT_NE(ApiError(m_Handle).find("-3 (ERR_NOT_OPEN)"), std::string::npos) << ApiError(m_Handle);

    m_Sim.RemoveEntry("error", "TUNNEL1");
    // One more scan is enough to bring the sensor back; the box itself is not opened again.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ApiError(m_Handle);
    const int32_t child = Child(1);
    ASSERT_GT(child, 0) << ApiError(m_Handle);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), 0) << ApiError(child);
}

TEST_F(RPakOverTheApi, ABoxInItsBootLoaderAnswersCERR)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Set only after Open, so that the opening still talks to a box that answers normally.
    m_Sim.SetEntry("cerr", "on", "");
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), -16);
    const std::string error = ApiError(m_Handle);
    EXPECT_NE(error.find("R-Pak in Bootloader mode returned CERR"), std::string::npos) << error;
    // The parameter holds the box's bare answer, while ApiError gives the driver's own sentence
    // about it.
    EXPECT_EQ(Text(m_Handle, "SA_ErrorText"), "CERR");
}

TEST_F(RPakOverTheApi, TheFirmwareVersionJoinsTheBoxsVersionsAndNamesTheBootLoader)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << ApiError(m_Handle);
    // Three parts padded with zeros: the FPGA version 0005, the software version 1.2.3 as 0123 and
    // the web version 12 as 00012. The short version has the same numbers without the padding: 5,
    // 123 and 12.
    EXPECT_EQ(Text(m_Handle, "CA_FirmwareVersion"), "0005-0123-00012");
    EXPECT_EQ(Text(m_Handle, "CA_ShortVersion"), "FPGA5_FW123_Web12");

    // This answer has neither an FPGA nor a web version to join. The version then stays as it was
    // sent, with its dots, and the short version is "Unknown".
    m_Sim.SetEntry("answer", "GETINFO", "Name:            R-Pak-BL\r\nVersion:         1.2.3");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Text(m_Handle, "CA_FirmwareVersion"), "Bootloader version: 1.2.3");
    EXPECT_EQ(Text(m_Handle, "CA_ShortVersion"), "Unknown");
}

TEST_F(RPakOverTheApi, FactoryDefaultsBringThePortBackTo115200Baud)
{
    // Opening at 921600 makes the later change visible; a port that already ran at 115200 would
    // pass the last check without any switch.
    ASSERT_EQ(Open({}, [](int32_t h) { SetParameterInt(h, "IP_Baudrate", 921600); }), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.PortBaudrate(), 921600);
    SetParameterInt(m_Handle, "SP_JustActualSetup", 0);
    SetParameterInt(m_Handle, "SP_KeepDevice", 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Default"), 0) << ApiError(m_Handle);
    EXPECT_EQ(CountSent("SETDEFAULT ALL\r\n"), 1u);
    // Read on the simulator's side of the port, so it shows the rate the driver really set and not
    // merely a parameter it stored.
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
}

// Frames over RS-422: the hosted PRX8166's distance scaled by its own
// object beside the box's own value scaled by the box's output range. The
// box is an R-Pak Analog: a 2A's serial port is its USB link, which the
// driver holds to the USB output (below).
TEST_F(RPakOverTheApi, FramesCarryTheHostedSensorsValuesBesideTheBoxsOwn)
{
    // The two names in OUT_RS422 fix the frame: the value of sensor 1 first, the box's own second.
    // The count of 2, the numbered parameters and the raw array below all follow that order.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("answer", "GETINFO", kAnalogInfo);
                  sim.SetEntry("answer", "OUTPUT", "RS422");
                  sim.SetEntry("stream", "enable", "OUTPUT RS422");
                  sim.SetEntry("answer", "OUT_RS422", "SENSOR1VALUE R-PAKVALUE");
                  sim.SetEntry("value", "SENSOR1VALUE", "32760");
                  sim.SetEntry("value", "R-PAKVALUE", "65536");
              }),
              0)
        << ApiError(m_Handle);
    // The identification of channel 1 brings its sensor's object.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    int32_t perFrame = 0;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 2);
    int32_t index = -1;
    GetParameterInt(m_Handle, "IA_Index1", &index);
    EXPECT_EQ(index, 0);
    GetParameterInt(m_Handle, "IA_Index2", &index);
    // The indices name the kind of value and not its place in the frame: the box's value is second
    // here but has index 4, the same as in ninth place in EveryValueOfThe2AInTheBoxsFrameOrder.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name2"), "R-Pak Value (raw)");
    // rfind with position 0 can only match at the start, so this is a test for a prefix; the rest
    // of the name is left to the hosted sensor.
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name1").rfind("Sensor1 ", 0), 0u) << Text(m_Handle, "IA_Raw_Name1");
    EXPECT_NE(Text(m_Handle, "IA_AdditionalInfo1").find("SensorName=PRX8166"), std::string::npos);

    std::vector<int32_t> raw(2 * 64);
    std::vector<double> scaled(2 * 64);
    int32_t read = 0;
    // Frames that came before the selection was known are reported once.
    int32_t pending = 0;
    DataAvail(m_Handle, &pending);
    // Ends with a frame or at the deadline, and the ASSERT on read after the loop tells the two
    // apart. Waiting for two values before the transfer means that one call brings a whole frame.
    for (const WaitDeadline end; !end.Passed() && read < 2;) {
        int32_t avail = 0;
        ASSERT_EQ(DataAvail(m_Handle, &avail), 0) << ApiError(m_Handle);
        if (avail >= 2) {
            ASSERT_EQ(TransferData(m_Handle, raw.data(), scaled.data(), 2, &read), 0) << ApiError(m_Handle);
        } else {
            usleep(5000);
        }
    }
    ASSERT_EQ(read, 2);
    // Both raw values lie in the middle of their own scale and give 5.0, although one is about
    // twice the other. If both went through the same scale, they could not both give 5.0.
    EXPECT_EQ(raw[0], 32760);
    EXPECT_NEAR(scaled[0], 5.0, 1e-6);  // the PRX8166's 10 mm range
    EXPECT_EQ(raw[1], 65536);
    EXPECT_NEAR(scaled[1], 5.0, 1e-9);  // 0..10 of the box's RS-422 scale
}

// An R-Pak/2A on a serial port: that port is its USB link, so the layout
// is the USB output's, with or without frames to confirm it, and an answer
// naming the RS-422 output leaves no values on this link.
TEST_F(RPakOverTheApi, A2AOnASerialPortCarriesItsUsbOutput)
{
    // GETINFO is not replaced here, so the box is the 2A of the loaded model. The selection is the
    // same pair of values as in the test above, but under OUT_USB.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("answer", "OUTPUT", "USB");
                  sim.SetEntry("answer", "OUT_USB", "SENSOR1VALUE R-PAKVALUE");
                  sim.SetEntry("value", "SENSOR1VALUE", "32760");
                  sim.SetEntry("value", "R-PAKVALUE", "65536");
                  sim.SetEntry("stream", "enable", "OUTPUT USB");
              }),
              0)
        << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    int32_t perFrame = 0;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 2);

    std::vector<int32_t> raw(2 * 64);
    std::vector<double> scaled(2 * 64);
    int32_t read = 0;
    // Frames that came before the selection was known are reported once.
    int32_t pending = 0;
    DataAvail(m_Handle, &pending);
    for (const WaitDeadline end; !end.Passed() && read < 2;) {
        int32_t avail = 0;
        ASSERT_EQ(DataAvail(m_Handle, &avail), 0) << ApiError(m_Handle);
        if (avail >= 2) {
            ASSERT_EQ(TransferData(m_Handle, raw.data(), scaled.data(), 2, &read), 0) << ApiError(m_Handle);
        } else {
            usleep(5000);
        }
    }
    ASSERT_EQ(read, 2);
    EXPECT_EQ(raw[0], 32760);
    EXPECT_NEAR(scaled[0], 5.0, 1e-6);
    EXPECT_EQ(raw[1], 65536);
    EXPECT_NEAR(scaled[1], 5.0, 1e-9);  // the two-point RS-422/USB scale 0..10

    // Set to RS-422 the box sends its frames elsewhere; none come here.
    m_Sim.SetEntry("answer", "OUTPUT", "RS422");
    ASSERT_TRUE(m_Sim.SettleStream());
    // The driver has to read the changed output before it describes the values again; the
    // description is built on what it knows of the box.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_DataOutInterface"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // perFrame still holds the 2 from above, so the 0 expected next can only come from this call.
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    EXPECT_EQ(perFrame, 0);
}

// Over TCP/IP with every output of the 2A selected: the Ethernet header's
// output word names the values, the hosted PRX8166 reports its temperature
// in the reflectivity slot.
TEST(RPakOverTcp, EveryValueOfThe2AInTheBoxsFrameOrder)
{
    // A plain TEST without the fixture, so the simulator, the handle, the time-out and the
    // clean-up at the end are all handled here.
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("R-Pak", &error)) << error;
    // Twelve names, four for each sensor channel and four for the box itself. Their sequence is
    // the one that the checks by position below rely on.
    const std::string all =
        "SENSOR1VALUE SENSOR1INTENSITY SENSOR1SHUTTER SENSOR1REFLECTIVITY SENSOR2VALUE SENSOR2INTENSITY "
        "SENSOR2SHUTTER SENSOR2REFLECTIVITY R-PAKVALUE R-PAKCOUNTER R-PAKTIMESTAMP R-PAKDIGITAL";
    sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    sim.SetEntry("answer", "OUT_ETH", all);
    sim.SetEntry("value", "SENSOR1VALUE", "32760");
    sim.SetEntry("value", "SENSOR1REFLECTIVITY", "100");
    sim.SetEntry("value", "R-PAKVALUE", "1500000");
    sim.SetEntry("value", "R-PAKDIGITAL", "5");
    sim.SetEntry("stream", "connection", "data");
    ASSERT_TRUE(sim.StartTcp());
    // Only possible after StartTcp, when the simulator has a data port whose number can be put
    // into the answer.
    sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    const int32_t handle = CreateSensorInstance(38);
    ASSERT_GT(handle, 0);
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    SetParameterInt(handle, "IP_RemotePort", sim.TcpPort());
    SetParameterInt(handle, "IP_DataPort", sim.DataTcpPort());
    ASSERT_EQ(OpenSensorTCPIP(handle, "127.0.0.1"), 0) << ApiError(handle);
    ASSERT_EQ(ExecSCmd(handle, "Get_Info1"), 0) << ApiError(handle);

    // Values arrive; the packet header confirms the selection.
    const int32_t per = 12;
    std::vector<int32_t> raw(per * 32);
    std::vector<double> scaled(per * 32);
    int32_t read = 0;
    int32_t pending = 0;
    DataAvail(handle, &pending);
    for (const WaitDeadline end; !end.Passed() && read < per;) {
        int32_t avail = 0;
        ASSERT_EQ(DataAvail(handle, &avail), 0) << ApiError(handle);
        // Waits for all twelve values, so that raw[0] to raw[11] belong to a single frame and can
        // be checked by position.
        if (avail >= per) {
            ASSERT_EQ(TransferData(handle, raw.data(), scaled.data(), per, &read), 0) << ApiError(handle);
        } else {
            usleep(5000);
        }
    }
    ASSERT_EQ(read, per);

    ASSERT_EQ(ExecSCmd(handle, "Get_TransmittedDataInfo"), 0) << ApiError(handle);
    int32_t n = 0;
    GetParameterInt(handle, "IA_ValuesPerFrame", &n);
    ASSERT_EQ(n, per);
    // The expected IA_Index of each position in the frame. The three main values have 0, 2 and 4;
    // the others follow as 6 to 14. Position 5, the value of sensor 2, thus expects 2.
    const int32_t order[per] = {0, 6, 7, 8, 2, 9, 10, 11, 4, 12, 13, 14};
    for (int32_t k = 1; k <= per; ++k) {
        int32_t index = -1;
        // The parameter names count from 1 and the table from 0, hence order[k - 1].
        GetParameterInt(handle, ("IA_Index" + std::to_string(k)).c_str(), &index);
        EXPECT_EQ(index, order[k - 1]) << k;
    }
    auto text = [&](const std::string& name) {
        char buffer[4096] = {};
        uint32_t length = sizeof buffer;
        GetParameterString(handle, name.c_str(), buffer, &length);
        return std::string(buffer);
    };
    // Position 4 is SENSOR1REFLECTIVITY in the selection, yet the name and the unit are those that
    // the hosted sensor gives to this slot.
    EXPECT_EQ(text("IA_Raw_Name4"), "Sensor1 Temperature (raw)");
    // The literal is split because C is a hexadecimal digit: written in one piece, the escape
    // would run on as \xB0C.
    EXPECT_EQ(text("IA_Scaled_Unit4"), "\xC2\xB0"
                                       "C");
    // A channel without a sensor keeps its slots in the frame, so the box's own values still start
    // at position 9.
    EXPECT_EQ(text("IA_Raw_Name5"), "Sensor2 (not connected) Value (raw)");
    EXPECT_EQ(text("IA_Raw_Name9"), "R-Pak Value (raw)");
    EXPECT_EQ(text("IA_Raw_Name12"), "R-Pak digital ports");

    EXPECT_NEAR(scaled[0], 5.0, 1e-6);
    // The raw 100 in the temperature slot becomes 25.0, a quarter of a degree per count. The box's
    // raw 1500000 becomes 1.5, a division by a million, unlike the 0..10 scale of the serial
    // tests.
    EXPECT_DOUBLE_EQ(scaled[3], 25.0);
    EXPECT_DOUBLE_EQ(scaled[8], 1.5);
    EXPECT_EQ(raw[11], 5);
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
}

}  // namespace rpak_api
