// libNivora.so from outside, against the simulated R-Pak on a pseudo-
// terminal with a simulated PRX8166 plugged into channel 1: the scan wait
// at opening, the hosted sensor as a child instance and its commands
// through the box's tunnel, and the child handles' lifetime when a scan
// names another sensor. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"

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

// Drives the library through its exported functions and checks return codes, parameters, the log
// file and the commands that reached the simulator. Open prepares the simulated box, creates the
// instance and opens it, with one hook before the pseudo-terminal starts and one between creating
// and opening. Child then asks the box for a handle of the sensor on a channel, and commands on
// that handle travel through the box's tunnel. Later scans on the box decide whether such a handle
// stays valid, so the order of scans and child calls matters. This helper fetches the last error
// text of a handle.
std::string ErrorText(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

class RPakOverTheApi : public ::testing::Test {
protected:
    // The instance is released while the simulator still runs, so closing the link has a partner.
    // Handles from Child are not released here. The log file goes last, after the library has
    // finished with the instance.
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        if (!m_Log.empty()) {
            std::remove(m_Log.c_str());
        }
    }

    // Gives -1 when the preparation fails, otherwise the result of the opening, where 0 is
    // success.
    int32_t Open(const std::function<void(AsciiSensorSim&)>& prepare = {},
                 const std::function<void(int32_t)>& beforeOpen = {})
    {
        std::string error;
        if (!m_Sim.LoadModel("R-Pak", &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        // Stored in the member at once, so TearDown releases the instance even if the opening
        // fails later.
        m_Handle = CreateSensorInstance(38);
        if (m_Handle <= 0) {
            return -1;
        }
        char name[] = "/tmp/rpak-log-XXXXXX";
        // Creates the file and replaces the X characters in name. The descriptor is closed again
        // because logging is given the path, not the open file.
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
        }
        m_Log = name;
        // Switched on before the opening, since the tests look for messages written during it.
        EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 1, 0);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 600.0);
        if (beforeOpen) {
            // The handle exists but the port is still closed: the place for parameters that the
            // opening itself must see.
            beforeOpen(m_Handle);
        }
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    std::string LogText() const
    {
        std::ifstream in(m_Log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Compares whole lines, so the text must include the closing CR LF.
    size_t CountSent(const std::string& line) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return size_t(std::count(all.begin(), all.end(), line));
    }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // A mark beyond the end is cut to the size and gives an empty list instead of an invalid
        // range.
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    std::string Text(int32_t handle, const char* name)
    {
        // The return code is not looked at. The buffer starts zeroed, so the result is empty if
        // nothing gets written.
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
        if (ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child) != 0) {
            return 0;
        }
        return child;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    std::string m_Log;
};

TEST_F(RPakOverTheApi, OpeningWaitsUntilTheBoxHasScannedItsSensors)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    // The loaded model needs three queries: the opening must keep asking until the scan is
    // reported as finished.
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 3u);
    EXPECT_NE(LogText().find("R-Pak scanning finished"), std::string::npos);
}

TEST_F(RPakOverTheApi, ABoxWithoutScanStatusOpensAfterSayingSo)
{
    // CERR in place of a status means the command is unknown. The opening must then stop asking
    // after one query and still succeed.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("raw", "SCANSTATUS", "CERR\r\n->"); }), 0)
        << ErrorText(m_Handle);
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 1u);
    EXPECT_NE(LogText().find("Get_ScanStatus not implemented by R-Pak (firmware too old or Bootloader is active)"),
              std::string::npos);
}

TEST_F(RPakOverTheApi, TheFinderOpensWithoutWaitingForTheScan)
{
    // Set through the second hook, because after the opening it would come too late to prevent the
    // wait.
    ASSERT_EQ(Open({}, [](int32_t h) { SetParameterInt(h, "CP_CallFromSensorFinder", 1); }), 0)
        << ErrorText(m_Handle);
    EXPECT_EQ(CountSent("SCANSTATUS\r\n"), 0u);
}

TEST_F(RPakOverTheApi, TheHostedSensorIsAChildInstanceCommandedThroughTheTunnel)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor1"), "PRX8166");

    const int32_t child = Child(1);
    ASSERT_GT(child, 0) << ErrorText(m_Handle);
    // Taken after the child exists, so commands sent while creating it are not counted.
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);
    EXPECT_EQ(Text(child, "SA_Sensor"), "PRX8166");
    // Exactly one line is allowed: the child's GETINFO, quoted and wrapped in the box's tunnel
    // command for channel 1.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TUNNEL1 \"GETINFO\"\r\n"}));

    // The hosted sensor's link to the box is its RS-422 output, whatever it says.
    m_Sim.Hosted(1)->SetEntry("answer", "OUTPUT", "NONE");
    // Starts at a value that differs from the expected 1, so a result that was never written fails
    // the check.
    int32_t output = -1;
    ASSERT_EQ(ExecSCmdGetInt(child, "Get_DataOutInterface", "SA_DataOutInterface", &output), 0) << ErrorText(child);
    EXPECT_EQ(output, 1);

    // Each request makes another handle of the same sensor.
    const int32_t second = Child(1);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, child);
}

TEST_F(RPakOverTheApi, AChannelWithoutSensorOrOutOfRangeHasNoInstance)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    // Scanning an empty channel succeeds and yields an empty name. The failure comes only when an
    // instance is requested.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor2"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor2"), "");
    EXPECT_EQ(Child(2), 0);
    const std::string error = ErrorText(m_Handle);
    EXPECT_NE(error.find("-3 (ERR_NOT_OPEN)"), std::string::npos) << error;
    EXPECT_NE(error.find("Connection to sensor not established. Scan for sensor first!"), std::string::npos);
    SetParameterInt(m_Handle, "SP_Sensor", 3);
    // Channel 3 is refused with -18, unlike the empty channel 2, which reports -3.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SensorInstance"), -18);
}

TEST_F(RPakOverTheApi, AScanNamingAnotherSensorReleasesTheOldChildHandles)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child(1);
    ASSERT_GT(child, 0);

    // The same sensor again keeps the instance and its handle.
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);

    // This changes only the simulated box. The library notices the exchange with the next scan, so
    // the old handle is checked after it.
    m_Sim.SetEntry("hosted", "1", "PRX3366");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor1"), "PRX3366");
    // The old handle must not be redirected to the new sensor: it is refused with -24, and the
    // caller has to ask for a fresh one.
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24);

    const int32_t fresh = Child(1);
    ASSERT_GT(fresh, 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(fresh, "Get_Info"), 0) << ErrorText(fresh);
    EXPECT_EQ(Text(fresh, "SA_Sensor"), "PRX3366");

    // An empty channel removes the instance and creates none.
    m_Sim.SetEntry("hosted", "1", "");
    ASSERT_EQ(ExecSCmd(m_Handle, "Scan_Sensor1"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(ExecSCmd(fresh, "Get_Info"), -24);
    // The old handle is refused, and asking again brings no new one until a scan finds a sensor.
    EXPECT_EQ(Child(1), 0);
}

TEST_F(RPakOverTheApi, ABoxInItsBootLoaderAnswersCERR)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    // Switched on after the opening, so the box opens normally and only the following command
    // meets the boot loader.
    m_Sim.SetEntry("cerr", "on", "");
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), -16);
    const std::string error = ErrorText(m_Handle);
    EXPECT_NE(error.find("R-Pak in Bootloader mode returned CERR"), std::string::npos) << error;
    // The command failed with -16, yet the box's raw answer can still be read as a parameter.
    EXPECT_EQ(Text(m_Handle, "SA_ErrorText"), "CERR");
}

}  // namespace rpak_api
