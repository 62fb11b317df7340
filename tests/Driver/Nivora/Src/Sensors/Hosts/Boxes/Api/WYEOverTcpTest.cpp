// libNivora.so from outside against the simulated WYE unit over TCP/IP with
// a simulated PRX8166 in channel 1: the scan wait at opening, the hosted
// sensors as child instances commanded through the unit's tunnel, the
// channel objects that a channel-mode change replaces, the description of
// the transmitted values, the version answers and the frames' values.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wye_api {

using NivoraSim::AsciiSensorSim;

// One simulated unit, one driver instance and one log file. Some tests open the unit several times
// within one fixture; they have to end the instance and reset m_Handle and m_Log themselves
// between two calls of Open.
class WYEOverTcp : public ::testing::Test {
protected:
    // Also called by hand from a test that runs several cases. It does not reset m_Handle or
    // m_Log, so such a caller has to do that, or the automatic call at the end would release the
    // same handle again.
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        if (!m_Log.empty()) {
            std::remove(m_Log.c_str());
        }
    }

    // Returns -1 when a step before the opening fails, otherwise the result of OpenSensorTCPIP.
    // The callback changes the model before the simulator listens; parameters of the instance go
    // through m_BeforeOpen instead.
    int32_t Open(const std::function<void(AsciiSensorSim&)>& prepare = {})
    {
        std::string error;
        if (!m_Sim.LoadModel("WYE", &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartTcp()) {
            return -1;
        }
        // The simulator's data port is known only once StartTcp has run, so this answer cannot be
        // set together with the callback's entries.
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
        m_Handle = CreateSensorInstance(68);
        if (m_Handle <= 0) {
            return -1;
        }
        // mkstemp fills in the X's in place and creates the file, so the array must be writable.
        // The log is passed on by its path and the descriptor is not needed.
        char name[] = "/tmp/wye-log-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        m_Log = name;
        EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 1, 0);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        // Commands and measured values use two connections with ports of their own, both taken
        // from the running simulator.
        SetParameterInt(m_Handle, "IP_RemotePort", m_Sim.TcpPort());
        SetParameterInt(m_Handle, "IP_DataPort", m_Sim.DataTcpPort());
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        // Comes last, so a test can override any of the settings above, and still before the
        // connection is made.
        if (m_BeforeOpen) {
            m_BeforeOpen(m_Handle);
        }
        return OpenSensorTCPIP(m_Handle, "127.0.0.1");
    }

    // Works for the unit's handle and for a child's. Each instance is asked for its own error, so
    // the handle has to be the one whose command failed.
    std::string Error(int32_t handle) const
    {
        char text[4096] = {};
        GetError(handle, text, int32_t(sizeof text));
        return text;
    }

    std::string LogText() const
    {
        std::ifstream in(m_Log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The zeroed buffer makes the result an empty string if the call writes nothing; its return
    // code is not looked at.
    std::string Text(int32_t handle, const std::string& name) const
    {
        char text[4096] = {};
        uint32_t length = sizeof text;
        GetParameterString(handle, name.c_str(), text, &length);
        return text;
    }

    // The start value is one that no test expects. Several checks compare with 0.0, and a
    // parameter that does not exist would pass them if value began at 0.
    double Number(const std::string& name) const
    {
        double value = -12345.0;
        GetParameterDouble(m_Handle, name.c_str(), &value);
        return value;
    }

    // The mark is a former count of commands; 0 gives the whole record. It is limited to the
    // present size, so a mark that is too large yields an empty list.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // The tests run this before Get_TransmittedDataInfo, so that the driver has read the unit's
    // present output and selection when it describes the values.
    int32_t AllParameters()
    {
        SetParameterInt(m_Handle, "SP_Additional", 0);
        return ExecSCmd(m_Handle, "Get_AllParameters");
    }

    // Any failure becomes 0, and the reason can then be read with Error(m_Handle). A result above
    // 0 is a handle that takes commands like the unit's own.
    int32_t Child(int32_t channel)
    {
        SetParameterInt(m_Handle, "SP_Sensor", channel);
        int32_t child = 0;
        return ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child) == 0 ? child : 0;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    std::string m_Log;
    // The instance's own parameters, set just before it opens.
    std::function<void(int32_t)> m_BeforeOpen;
};

TEST_F(WYEOverTcp, WithNothingConnectedItOpensAndHandsOutNoSensor)
{
    // The loaded model has a PRX8166 in channel 1; the empty entry takes it out, so both channels
    // are without a sensor.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("hosted", "1", ""); }), 0) << Error(m_Handle);
    EXPECT_NE(LogText().find("WYE scanning finished"), std::string::npos);
    for (int32_t channel : {1, 2}) {
        EXPECT_EQ(Child(channel), 0) << channel;
        const std::string error = Error(m_Handle);
        EXPECT_NE(error.find("-3 (ERR_NOT_OPEN)"), std::string::npos) << error;
        EXPECT_NE(error.find("Connection to sensor not established. Scan for sensor first!"), std::string::npos);
    }
    SetParameterInt(m_Handle, "SP_Sensor", 3);
    // A channel number outside 1 and 2 has an error of its own, apart from the -3 of a channel
    // that merely has no sensor.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SensorInstance"), -18);
}

// A failing answer to SCANSTATUS and what the opening makes of it. The entry says how the answer
// is given: "raw" is the complete reply with its prompt, "error" only an error text.
struct ScanCase {
    const char* entry;
    const char* answer;
    int32_t opened;
    const char* logLine;
};

TEST_F(WYEOverTcp, TheScanWaitAcceptsTheBootLoaderButNoOtherFailure)
{
    // CERR lets the opening succeed with 0 and a note in the log, while E232 makes it fail with
    // -16. The driver thus forgives only the answer of a boot loader.
    const ScanCase cases[] = {
        {"raw", "CERR\r\n->", 0, "Get_ScanStatus not implemented by WYE (Bootloader is active)"},
        {"error", "E232 Busy", -16, "Unexpected error while waiting for finish scanning at WYE"},
    };
    for (const ScanCase& c : cases) {
        const int32_t r = Open([&](AsciiSensorSim& sim) { sim.SetEntry(c.entry, "SCANSTATUS", c.answer); });
        EXPECT_EQ(r, c.opened) << c.answer << ": " << Error(m_Handle);
        // Has to come before TearDown, which deletes the log.
        EXPECT_NE(LogText().find(c.logLine), std::string::npos) << c.answer;
        TearDown();
        // Both are cleared so that the fixture's own TearDown finds nothing left to release or
        // remove after the last case.
        m_Handle = 0;
        m_Log.clear();
    }
}

TEST_F(WYEOverTcp, ScannedSensorsAreChildInstancesCommandedThroughTheTunnel)
{
    // Both channels hold a PRX8166, and the scan answer is followed by a second "Name:" line with
    // PRX3366. If the driver read on past the end of the answer, SA_Sensor1 would show the wrong
    // name.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("hosted", "2", "PRX8166");
                  sim.SetEntry("scantail", "text", "Name: PRX3366");
              }),
              0)
        << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << Error(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor1"), "PRX8166");
    // Channel 2's scan answer ends at the same place: what follows is not
    // taken for the sensor's identity.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor2"), 0) << Error(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor2"), "PRX8166");
    const int32_t first = Child(1);
    const int32_t second = Child(2);
    ASSERT_GT(first, 0) << Error(m_Handle);
    ASSERT_GT(second, 0) << Error(m_Handle);

    // Taken after both children exist, so the list below holds only what Get_Info on the first one
    // sends.
    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(first, "Get_Info"), 0) << Error(first);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TUNNEL1 \"GETINFO\"\r\n"}));
    EXPECT_EQ(Text(first, "SA_Sensor"), "PRX8166");

    // The hosted sensor's link to the unit is its RS-422 output, whatever it says.
    m_Sim.Hosted(1)->SetEntry("answer", "OUTPUT", "NONE");
    // The start value -1 makes sure that the 1 checked below was really delivered.
    int32_t output = -1;
    ASSERT_EQ(ExecSCmdGetInt(first, "Get_DataOutInterface", "SA_DataOutInterface", &output), 0) << Error(first);
    EXPECT_EQ(output, 1);

    // The channels' error texts are their sensors' own.
    ASSERT_EQ(ExecSCmd(first, "Get_SensorErrorValueText"), 0) << Error(first);
    const std::string sensorText = Text(first, "SA_SensorErrorValueText");
    // Makes sure the marker "-4:" is there at all. Without this, the check further down that the
    // unit's own text lacks it would prove nothing.
    ASSERT_NE(sensorText.find("-4:"), std::string::npos) << sensorText;
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << Error(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_SensorErrorValueText_Ch1"), sensorText);
    EXPECT_EQ(Text(m_Handle, "SA_SensorErrorValueText_Ch2"), sensorText);
    // The unit's own text is kept apart from those of the channels, which have the suffixes _Ch1
    // and _Ch2.
    EXPECT_EQ(Text(m_Handle, "SA_SensorErrorValueText").find("-4:"), std::string::npos);

    // Channel 1 becomes an encoder: no scan wait, no identity query; the
    // sensor's handle goes and the channel has no sensor any more.
    mark = m_Sim.Commands().size();
    // The value 2 is sent as ENCODER. Comparing the complete list also shows that neither
    // SCANSTATUS nor GETINFO1 follows.
    SetParameterInt(m_Handle, "SP_ChannelMode1", 2);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_ChannelMode1"), 0) << Error(m_Handle);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"CHANNELMODE1 ENCODER\r\n"}));
    EXPECT_EQ(ExecSCmd(first, "Get_Info"), -24);
    EXPECT_EQ(Child(1), 0);
    EXPECT_NE(Error(m_Handle).find("-3 (ERR_NOT_OPEN)"), std::string::npos) << Error(m_Handle);
    EXPECT_EQ(ExecSCmd(second, "Get_Info"), 0) << "channel 2 is left alone";

    // Back to a sensor: the scan wait, then its identity.
    mark = m_Sim.Commands().size();
    SetParameterInt(m_Handle, "SP_ChannelMode1", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_ChannelMode1"), 0) << Error(m_Handle);
    // Searched and not compared as a whole, because the number of SCANSTATUS queries depends on
    // how long the simulated scan takes.
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SCANSTATUS\r\n"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "GETINFO1\r\n"), sent.end());
    EXPECT_GT(Child(1), 0) << Error(m_Handle);
}

TEST_F(WYEOverTcp, AScanReplacesTheSensorAndReleasesItsHandles)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    const int32_t child = Child(1);
    ASSERT_GT(child, 0);
    // The same sensor again keeps the object and its handle.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    // The handle obtained before the second Get_Info1 still works, so identifying the same sensor
    // again does not replace its object.
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << Error(child);
    // A scan starts the channel afresh.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << Error(m_Handle);
    // The handle is gone although the channel still holds the same PRX8166. This differs from the
    // R-Pak, where a scan that finds the same sensor keeps the handle.
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24);
    const int32_t fresh = Child(1);
    ASSERT_GT(fresh, 0);
    EXPECT_EQ(ExecSCmd(fresh, "Get_Info"), 0) << Error(fresh);
    // A sensor that goes leaves no sensor.
    m_Sim.SetEntry("hosted", "1", "");
    // The query itself succeeds on an empty channel, and so an identification alone, without a
    // scan, is enough to end the handle.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    EXPECT_EQ(ExecSCmd(fresh, "Get_Info"), -24);
    EXPECT_EQ(Child(1), 0);
}

// A channel switched to sensor mode while it already holds one: the unit's
// identity query inside that command finds another sensor, and the old
// one's handle goes with the outer command's answer.
TEST_F(WYEOverTcp, AModeChangeThatFindsAnotherSensorReleasesTheOldHandle)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    const int32_t first = Child(1);
    ASSERT_GT(first, 0) << Error(m_Handle);

    m_Sim.SetEntry("hosted", "1", "PRX3366");
    // The channel was not switched to another mode before, so the command meets an object that is
    // still in use.
    SetParameterInt(m_Handle, "SP_ChannelMode1", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_ChannelMode1"), 0) << Error(m_Handle);
    EXPECT_EQ(ExecSCmd(first, "Get_Info"), -24);
    const int32_t second = Child(1);
    // The new sensor is available at once; no separate scan or Get_Info1 is needed after the mode
    // change.
    ASSERT_GT(second, 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(second, "Get_Info"), 0) << Error(second);
    EXPECT_EQ(Text(second, "SA_Sensor"), "PRX3366");
}

TEST_F(WYEOverTcp, ASensorThatCannotBeOpenedLeavesTheChannelEmptyForTheNextScan)
{
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("hosted", "1", ""); }), 0) << Error(m_Handle);
    // A name the driver has no class for.
    m_Sim.SetEntry("raw", "GETINFO1", "GETINFO1 Name:            XYZ9999\r\n->");
    // An unsupported name is an error of the identification, -15, and leaves no half-made object:
    // Child then reports the same -3 as for an empty channel.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info1"), -15);
    EXPECT_NE(Error(m_Handle).find("Sensor with name 'XYZ9999' is not supported by Nivora"), std::string::npos)
        << Error(m_Handle);
    EXPECT_EQ(Child(1), 0);
    EXPECT_NE(Error(m_Handle).find("-3 (ERR_NOT_OPEN)"), std::string::npos) << Error(m_Handle);

    // Clears the raw answer, so that the identity comes from the hosted sensor again.
    m_Sim.SetEntry("raw", "GETINFO1", "");
    m_Sim.SetEntry("hosted", "1", "PRX8166");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << Error(m_Handle);
    EXPECT_GT(Child(1), 0) << Error(m_Handle);
}

// What opening sends beside the scan wait: the finder opens without it;
// automatic mode 2 switches on the lasers that are off, in sensor channels
// only; mode 1 leaves them alone.
TEST_F(WYEOverTcp, OpeningOptionsDecideOnScanWaitAndLasers)
{
    // One way of opening: the two settings made on the instance, whether SCANSTATUS must appear,
    // and the exact LASERPOW commands expected.
    struct Case {
        const char* name;
        int32_t automaticMode;
        bool fromFinder;
        bool scanWait;
        std::vector<std::string> lasers;
    };
    // In the last row the driver asks for the laser's state first and sends ON only because the
    // answer is OFF. In the second row it does not even ask.
    const Case cases[] = {
        {"sensor finder", 0, true, false, {}},
        {"parameters only", 1, false, true, {}},
        {"lasers on", 3, false, true, {"LASERPOW1\r\n", "LASERPOW1 ON\r\n"}},
    };
    for (const Case& c : cases) {
        // Capturing c by reference is sound because the callback runs inside the Open of the same
        // pass, and the next pass replaces it.
        m_BeforeOpen = [&c](int32_t h) {
            SetParameterInt(h, "IP_AutomaticMode", c.automaticMode);
            if (c.fromFinder) {
                SetParameterInt(h, "CP_CallFromSensorFinder", 1);
            }
        };
        // Laser 1 is off, so there is something to switch on. Channel 2 is an encoder, so any
        // LASERPOW2 command in the list would be wrong.
        ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                      sim.SetEntry("answer", "LASERPOW1", "OFF");
                      sim.SetEntry("answer", "CHANNELMODE2", "ENCODER");
                  }),
                  0)
            << c.name << ": " << Error(m_Handle);
        const std::vector<std::string> sent = SentSince(0);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "SCANSTATUS\r\n") > 0, c.scanWait) << c.name;
        // Filters the laser commands out of everything sent. Comparing the whole list checks their
        // order and number, and that no other channel appears.
        std::vector<std::string> lasers;
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(lasers),
                     [](const std::string& line) { return line.rfind("LASERPOW", 0) == 0; });
        EXPECT_EQ(lasers, c.lasers) << c.name;
        // The clean-up of TearDown by hand, in the same order: connection, instance, simulator,
        // log. With m_Handle at 0 and m_Log empty the fixture later does nothing twice.
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Sim.Stop();
        std::remove(m_Log.c_str());
        m_Log.clear();
    }
}

// A known sensor that fails while it is opened through the tunnel: the scan
// reports its error, the old handle goes, the channel hands out nothing until
// a scan opens the sensor.
TEST_F(WYEOverTcp, ASensorWhoseOpenFailsGivesWayToTheEmptyChannel)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    const int32_t first = Child(1);
    ASSERT_GT(first, 0) << Error(m_Handle);

    // The error is set in the hosted sensor and not on TUNNEL1: the unit still passes commands on,
    // and it is the sensor that refuses one of them during its opening.
    m_Sim.Hosted(1)->SetEntry("error", "PRINT", "E100 Unknown command");
    EXPECT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), -16);
    EXPECT_NE(Error(m_Handle).find("100 Unknown command"), std::string::npos) << Error(m_Handle);
    // The scan had already given up the old object, so a failed opening does not fall back to it.
    EXPECT_EQ(ExecSCmd(first, "Get_Info"), -24);
    EXPECT_EQ(Child(1), 0);
    EXPECT_NE(Error(m_Handle).find("Connection to sensor not established. Scan for sensor first!"), std::string::npos)
        << Error(m_Handle);

    // The empty text takes the error away again, and the scan after it opens the sensor under a
    // new handle.
    m_Sim.Hosted(1)->SetEntry("error", "PRINT", "");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << Error(m_Handle);
    const int32_t again = Child(1);
    ASSERT_GT(again, 0) << Error(m_Handle);
    EXPECT_EQ(ExecSCmd(again, "Get_Info"), 0) << Error(again);
}

TEST_F(WYEOverTcp, TheDescriptionNamesChannelAndUnitValues)
{
    // Starts without a sensor, so that the first half sees the description of an empty channel and
    // the second half how it changes with a PRX8166.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("hosted", "1", ""); }), 0) << Error(m_Handle);
    ASSERT_EQ(AllParameters(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
    int32_t perFrame = -1;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 2);
    // An empty channel still has its slot in the frame, with "(not connected)" in the name and all
    // its ranges at 0.
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name1"), "Sensor1 (not connected) Value (raw)");
    EXPECT_EQ(Text(m_Handle, "IA_Scaled_Name1"), "Sensor1 (not connected) Value (scaled)");
    for (const char* range :
         {"IA_Raw_RangeMin1", "IA_Raw_RangeMax1", "IA_Scaled_RangeMin1", "IA_Scaled_RangeMax1", "IA_ViewRange1"}) {
        EXPECT_EQ(Number(range), 0.0) << range;
    }
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name2"), "WYE Value (raw)");
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Unit2"), "nm");
    EXPECT_EQ(Text(m_Handle, "IA_Scaled_Unit2"), "mm");
    EXPECT_EQ(Number("IA_ViewRange2"), 0.0);
    // The largest 32-bit value, 2147483647, read as nanometres and given in millimetres: divided
    // by a million it is 2147.483647.
    EXPECT_EQ(Number("IA_Scaled_RangeMax2"), 2147.483647);

    // A PRX8166 on channel 1: the unit's value takes the sensor's view range.
    m_Sim.SetEntry("hosted", "1", "PRX8166");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
    // Only the beginning is compared, because the sensor's further details may follow the name.
    EXPECT_EQ(Text(m_Handle, "IA_AdditionalInfo1").rfind("SensorName=PRX8166\r\n", 0), 0u)
        << Text(m_Handle, "IA_AdditionalInfo1");
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name1").rfind("Sensor1 ", 0), 0u) << Text(m_Handle, "IA_Raw_Name1");
    EXPECT_GT(Number("IA_ViewRange1"), 0.0);
    // Without a sensor this view range was 0; it is taken over from channel 1 and therefore
    // changes with the sensor there.
    EXPECT_EQ(Number("IA_ViewRange2"), Number("IA_ViewRange1"));

    // The USB output reaches nobody over TCP/IP.
    m_Sim.SetEntry("answer", "OUTPUT", "USB");
    // The new output has to be read first. The description then has no values, since the frames do
    // not come over this connection.
    ASSERT_EQ(AllParameters(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    EXPECT_EQ(perFrame, 0);
}

TEST_F(WYEOverTcp, VersionAnswersOfFirmwareAndBootLoaderAndNoReconnection)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << Error(m_Handle);
    // The parts are padded to 4, 4 and 5 digits: FPGA 0007, software 1.2.3 as 0123, web 12 as
    // 00012. The short version drops the zeros.
    EXPECT_EQ(Text(m_Handle, "CA_FirmwareVersion"), "0007-0123-00012");
    EXPECT_EQ(Text(m_Handle, "CA_ShortVersion"), "FPGA7_FW123_Web12");
    EXPECT_NE(Text(m_Handle, "CA_VersionDescription").find("Firmware version :       \tV123\r\n"), std::string::npos);

    // Of a longer software version the last four digits.
    m_Sim.SetEntry("answer", "GETINFO",
                   "Name:            WYE\r\nVersion:         12.34.5\r\nFPGA-Version:    0007\r\nWeb-Version:     12");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << Error(m_Handle);
    // Without its dots 12.34.5 is 12345; the field takes four digits, so the leading 1 is lost and
    // 2345 remains.
    EXPECT_EQ(Text(m_Handle, "CA_FirmwareVersion"), "0007-2345-00012");

    // With the name of the boot loader only the version is there, and it is passed on unchanged,
    // dots included.
    m_Sim.SetEntry("answer", "GETINFO", "Name:            WYE-BL\r\nVersion:         1.2.3");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_FirmwareVersion"), 0) << Error(m_Handle);
    EXPECT_EQ(Text(m_Handle, "CA_FirmwareVersion"), "Bootloader version: 1.2.3");
    EXPECT_EQ(Text(m_Handle, "CA_ShortVersion"), "Unknown");

    // A reconnection is for USB only.
    for (const char* command : {"Begin_USBReconnect", "Finish_USBReconnect"}) {
        // Set anew for each of the two commands, so that both start from the same conditions and
        // fail for the interface alone.
        SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
        SetParameterInt(m_Handle, "CP_InstanceNumber", 0);
        EXPECT_EQ(ExecSCmd(m_Handle, command), -1) << command;
        EXPECT_NE(Error(m_Handle).find("Reconnection only implemented for USB interface"), std::string::npos)
            << Error(m_Handle);
    }

    // Only the answer to SYNC is replaced. A single CERR is enough for the driver to report the
    // boot loader, with the unit's name in the message.
    m_Sim.SetEntry("raw", "SYNC", "CERR\r\n->");
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SyncMode"), -16);
    EXPECT_NE(Error(m_Handle).find("WYE in Bootloader mode returned CERR"), std::string::npos) << Error(m_Handle);
}

// The JTAG status has no prompt: exactly its 15 bytes are read, and a short
// one ends at the time-out.
TEST_F(WYEOverTcp, TheJtagStatusIsReadByItsLength)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    // The string is given with its CR LF, as the complete command line.
    SetParameterString(m_Handle, "SP_CmdStr", "JTAGS\r\n");
    ASSERT_EQ(ExecSCmd(m_Handle, "Cmd_Generic"), 0) << Error(m_Handle);
    // "JTAGS " has 6 characters and the digits are 9, together the 15 that are read.
    EXPECT_EQ(Text(m_Handle, "SA_CompleteAnswer"), "JTAGS 012345678");

    // One digit fewer makes 14 bytes, so the read keeps waiting for the fifteenth until the
    // time-out.
    m_Sim.SetEntry("raw", "JTAGS", "JTAGS 01234567");
    SetParameterString(m_Handle, "SP_CmdStr", "JTAGS\r\n");
    // This value is added to every answer time-out, so it goes to 0 here; otherwise the expected
    // time-out would come 3000 later than the 300 set below.
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 0.0);
    SetParameterDouble(m_Handle, "CP_InternalSensorAnswerTimeout", 300.0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Cmd_Generic"), -8);
    EXPECT_NE(Error(m_Handle).find("Reading sensor answer"), std::string::npos) << Error(m_Handle);
    // Nothing of it is left for the next answer.
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SyncMode"), 0) << Error(m_Handle);
}

// The unit as it ships, over Ethernet: its own value arrives in its own slot
// as the millimetres of a measurement, changing from frame to frame, not as
// a few nanometres beside the channel's value.
TEST_F(WYEOverTcp, TheShippedUnitsOwnValueReadsAsMillimetres)
{
    ASSERT_EQ(Open(), 0) << Error(m_Handle);
    ASSERT_EQ(AllParameters(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
    int32_t perFrame = -1;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 2);
    ASSERT_EQ(Text(m_Handle, "IA_Raw_Name2"), "WYE Value (raw)");
    constexpr int32_t kFrames = 10;
    std::vector<int32_t> raw(2 * kFrames);
    std::vector<double> scaled(2 * kFrames);
    int32_t read = 0;
    // Collects ten frames in pieces of any size: each call writes behind what is already there and
    // asks only for the rest. After 14 of 20 values, for example, it starts at position 14 and
    // asks for 6.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         read < 2 * kFrames && std::chrono::steady_clock::now() < deadline;) {
        int32_t got = 0;
        const int32_t r = TransferData(m_Handle, raw.data() + read, scaled.data() + read, 2 * kFrames - read, &got);
        ASSERT_EQ(r, 0) << Error(m_Handle);
        read += got;
        if (got == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Tells a complete set from a loop that ended at the deadline; the checks below would
    // otherwise run over zeros.
    ASSERT_EQ(read, 2 * kFrames);
    for (int32_t f = 0; f < kFrames; ++f) {
        // The unit's value is the second of each pair, so frame 0 has it at 1 and frame 9 at 19.
        const double mm = scaled[size_t(2 * f + 1)];
        EXPECT_GE(mm, 1.0) << f;
        EXPECT_LE(mm, 100.0) << f;
        if (f > 0) {
            // 2 * f - 1 is the same slot one frame earlier: frame 3 compares position 7 with
            // position 5.
            EXPECT_NE(mm, scaled[size_t(2 * f - 1)]) << f;
        }
    }
}

TEST_F(WYEOverTcp, FramesGiveTheUnitsValueAndFollowTheSelectionWord)
{
    // Only two values of the unit itself are selected and none of a channel, so position 0 is its
    // value and position 1 its counter.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("hosted", "1", "");
                  sim.SetEntry("answer", "OUT_ETH", "WYEVALUE WYECOUNTER");
                  sim.SetEntry("value", "WYEVALUE", "1500000");
              }),
              0)
        << Error(m_Handle);
    ASSERT_EQ(AllParameters(), 0) << Error(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
    std::vector<int32_t> raw(64);
    std::vector<double> scaled(64);
    int32_t read = 0;
    // One deadline for the whole test: the later loops share these 20 seconds and do not start
    // their own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read < 4 && std::chrono::steady_clock::now() < deadline) {
        int32_t got = 0;
        const int32_t r = TransferData(m_Handle, raw.data() + read, scaled.data() + read, 4 - read, &got);
        // -26 is let through because it is a warning that can come along with values, as the FIFO
        // overflow at the end of this test does.
        ASSERT_TRUE(r == 0 || r == -26) << Error(m_Handle);
        read += got;
        if (got == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_EQ(read, 4);
    EXPECT_EQ(raw[0], 1500000);
    // 1500000 nanometres are 1.5 millimetres. The counter beside it is not scaled: its scaled
    // value equals the raw one.
    EXPECT_DOUBLE_EQ(scaled[0], 1.5);
    EXPECT_DOUBLE_EQ(scaled[1], double(raw[1]));

    // The unit drops the counter: its packets' selection word tells the
    // driver, which describes and delivers one value a frame from then on.
    m_Sim.SetEntry("answer", "OUT_ETH", "WYEVALUE");
    int32_t perFrame = 2;
    bool warned = false;
    // Fetches whatever is there, up to 64 values, over the start of the arrays and returns how
    // many came. An overflow warning is remembered in warned and never reset, so no later call can
    // hide it.
    auto drain = [&] {
        int32_t got = 0;
        const int32_t r = TransferData(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &got);
        warned = warned || (r == -26 && Error(m_Handle).find("FIFO overflow") != std::string::npos);
        return got;
    };
    // Reading and describing alternate because the driver learns of the smaller selection from the
    // packets. The description has to be requested each time, or perFrame would keep its old
    // value.
    while (perFrame != 1 && std::chrono::steady_clock::now() < deadline) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << Error(m_Handle);
        GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    }
    ASSERT_EQ(perFrame, 1);
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name1"), "WYE Value (raw)");
    // Discards values that may still be waiting from before; the loop below then fetches those
    // that are checked.
    drain();
    int32_t got = 0;
    while ((got = drain()) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(got, 0);
    for (int32_t i = 0; i < got; ++i) {
        // With one value per frame each entry is the unit's value. A counter left in the stream
        // would show up here as a different number.
        EXPECT_EQ(raw[size_t(i)], 1500000) << i;
    }
    // Makes sure that no overflow was reported so far, so that the warning checked below comes
    // from the flag that is set next.
    EXPECT_FALSE(warned);

    // A FIFO overflow flagged in the header is a warning.
    m_Sim.SetEntry("stream", "outwords", "20000000");
    while (!warned && std::chrono::steady_clock::now() < deadline) {
        // Pauses only when nothing came. While values keep arriving they are read without a break,
        // so the queue does not fill up.
        if (drain() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(warned) << Error(m_Handle);
}

}  // namespace wye_api
