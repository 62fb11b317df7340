// A browser's view of the PRX4986 on its serial link: the proxy started
// through libNivora.so serves the simulator's page folder to curl on
// 127.0.0.1, each request running as "Get_HTTP" on the instance. Only the
// public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads in binary so that the bytes stay as curl will deliver them. A file that can't be opened
// yields an empty string, not an error.
std::string VqProxyFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream all;
    all << file.rdbuf();
    return all.str();
}

// What curl prints for a URL (bounded in time).
std::string VqProxyCurl(const std::string& url)
{
    // The quotes keep the shell from interpreting the URL, which therefore must not contain a
    // single quote itself.
    const std::string command = "curl -s --max-time 30 '" + url + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return "<curl did not start>";
    }
    std::string out;
    char buffer[4096];
    size_t n = 0;
    // Appending by count keeps zero bytes. The exit status of curl is not looked at, so a failed
    // request shows up only as text that differs from the page.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

class PRX4986HttpOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before the simulator starts. TearDown still runs after a skip and finds the
        // handle at 0.
        if (std::system("command -v curl >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "curl is not installed";
        }
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX4986", &error)) << error;
        // Frames would only pass the time.
        m_Sim.SetEntry("answer", "OUTPUT", "NONE");
        ASSERT_TRUE(m_Sim.StartPty());
    }
    void TearDown() override
    {
        // The handle is still 0 when SetUp skipped or failed. The sensor is closed and released
        // before the simulator stops, so the driver lets go of the port while its other end still
        // exists.
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    std::string ErrorText()
    {
        char text[4096] = {};
        GetError(m_Handle, text, int32_t(sizeof text));
        return text;
    }

    // Counts exact matches, line ending included, over everything received since the start, so the
    // counts in the test add up across its steps.
    int Count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& sent : m_Sim.Commands()) {
            n += sent == line ? 1 : 0;
        }
        return n;
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(PRX4986HttpOverTheApi, CurlGetsTheSensorsPageThroughTheProxy)
{
    m_Handle = CreateSensorInstance(42);
    ASSERT_GT(m_Handle, 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ErrorText();

    // Port 0 leaves the choice of the port open; the number really used is read back from
    // CA_HTTPPort after the start.
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_HTTPPort", 0), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "CP_LocalAddress", "127.0.0.1"), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "S_Command", "Start_HTTP2SensorProxy"), 0);
    ASSERT_EQ(SensorCommand(m_Handle), 0) << ErrorText();
    int32_t port = 0;
    ASSERT_EQ(GetParameterInt(m_Handle, "CA_HTTPPort", &port), 0) << ErrorText();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/index.html";
    const std::string page = VqProxyFile(std::string(NIVORA_ASCII_SIM_MODELS) + "/../pages/index.html");
    // Without this check a missing file and a curl that printed nothing would compare as equal.
    ASSERT_FALSE(page.empty());

    EXPECT_EQ(VqProxyCurl(url), page);
    EXPECT_GE(Count("OK\r\n"), 2);

    // A wrong digest is answered NOK and the packet comes again.
    m_Sim.SetEntry("http", "baddigest", "1");
    EXPECT_EQ(VqProxyCurl(url), page);
    // Exactly one NOK: the entry spoils a single digest, which is why it is set again further
    // down.
    EXPECT_EQ(Count("NOK\r\n"), 1);

    ASSERT_EQ(SetParameterInt(m_Handle, "CP_HTTPPort", 0), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "CP_LocalAddress", "127.0.0.1"), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "S_Command", "Start_HTTP2SensorProxy"), 0);
    // The parameters equal those of the first start, so the refusal comes from the running proxy
    // alone.
    EXPECT_EQ(SensorCommand(m_Handle), -11);
    EXPECT_NE(ErrorText().find("Proxy is already running"), std::string::npos);

    // Without retries a wrong digest ends the transfer.
    m_Sim.SetEntry("http", "baddigest", "1");
    ASSERT_EQ(SetParameterString(m_Handle, "SP_HTTPPath", "/index.html"), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_HTTPMaxLength", 65535), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_HTTPeTag", ""), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_HTTPRetryCount", 0), 0);
    // With no retry left, the one spoiled digest is enough for the error, and the transfer ends
    // with ABORT instead of another NOK.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_HTTP"), -15);
    EXPECT_NE(ErrorText().find("Invalid MD5 checksum (including retries)"), std::string::npos);
    EXPECT_EQ(Count("ABORT\r\n"), 1);

    // Also shows that the proxy can still be stopped in order after the failed transfer.
    EXPECT_EQ(ExecSCmd(m_Handle, "Stop_HTTP2SensorProxy"), 0) << ErrorText();
}

}  // namespace
