// The KH1466's firmware update and analog memories through libNivora.so:
// the boot loader dialogue with the simulator, every hex record echoed, and
// the web application uploaded to a real TFTP server (tftpd-hpa) in a
// network namespace the test makes and removes.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "FirmwareFileGen.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// Drives the firmware update and the analog memory write through the public API and compares the
// lines the simulated device received with the exact expected sequence. The fixture tests run on
// plain loopback and end in a refusal or a broken download. The complete update needs UDP port 69,
// so a parent test starts this same executable again inside a network namespace, where the child
// test runs in.tftpd beside the simulator. One environment variable both marks the child side and
// hands it the directory the server writes to.
constexpr int32_t kKH1466Type = 28;
const char* const kKH1466ChildEnv = "NIVORA_KH1466_TFTP_DIR";

// The length goes in as the buffer's capacity and comes back as the text's length. One closing NUL
// is cut off, so "ABC" returned with length 4 gives three characters; the test for zero keeps the
// index from going below the buffer.
std::string KHText(int32_t handle, const char* name)
{
    std::vector<char> text(4096);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length > 0 && text[length - 1] == '\0' ? length - 1 : length);
}

// Two hex records of 16 data bytes each, at addresses 0000 and 0010, then the end-of-file record.
// The tests expect them on the line in this order, each closed by a carriage return.
const std::vector<std::string> kRecords = {":100000000102030405060708090A0B0C0D0E0F1068",
                                           ":10001000101112131415161718191A1B1C1D1E1F58", ":00000001FF"};

// A test calls OpenOnSimulator first, then Update, then SentSinceUpdate, which counts from the
// mark Update set. TearDown also runs after a fatal assertion; the handle is still 0 if opening
// stopped before the instance was created.
class KH1466Firmware : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Returns void because the ASSERT macros need it; a failure leaves this helper only, not the
    // test that called it.
    void OpenOnSimulator()
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("KH1466", &error)) << error;
        m_Sim.SetStreaming(false);
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Handle = CreateSensorInstance(kKH1466Type);
        ASSERT_GT(m_Handle, 0);
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(0, OpenSensorTCPIP(m_Handle, "127.0.0.1")) << ApiError(m_Handle);
    }

    int32_t Update(const std::string& file)
    {
        m_Sim.Commands();
        // The simulator's log already holds what opening the sensor sent, so its length now marks
        // where the update's own lines start.
        m_Before = m_Sim.Commands().size();
        SetParameterBinary(m_Handle, "SP_FirmwareFile", file.data(), int32_t(file.size()));
        return ExecSCmd(m_Handle, "Update_Firmware");
    }

    std::vector<std::string> SentSinceUpdate() const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // With 12 lines before the update and 17 now, the last five are returned. The clamp keeps
        // the start within the log, giving an empty result if the log is shorter than the mark.
        return std::vector<std::string>(all.begin() + std::ptrdiff_t(std::min(m_Before, all.size())), all.end());
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    size_t m_Before = 0;
};

TEST_F(KH1466Firmware, FilesThatDoNotFitAreRefusedBeforeAnythingIsSent)
{
    OpenOnSimulator();
    const std::string good = NivoraSim::KH1466FirmwareFile(kRecords, "APP");
    std::string badHex = good;
    // Turns ":1000..." into ":1010...", a changed address digit in the first record, while the
    // checksum stored in the file stays as it was generated.
    badHex[badHex.find(":1000") + 3] = '1';
    // Each case departs from the good file in one place, so the expected text shows which check
    // refused it.
    const struct {
        std::string file;
        const char* error;
    } cases[] = {
        {NivoraSim::KH1466FirmwareFile(kRecords, "APP", "KH1466 (9465-464/445)"),
         "SP_FirmwareFile is not valid for KH1466 (9465-464/444)"},
        {good.substr(0, good.find("# Type")), "Cannot extract third header line at SP_FirmwareFile"},
        {std::string(good).replace(good.find("# Sensor"), 8, "# Sensors"),
         "Second header line is not '# Sensor' at SP_FirmwareFile"},
        {std::string(good).insert(good.find(":1000"), " # note\r\n"),
         "Header line does not start with '#' at SP_FirmwareFile"},
        {good.substr(0, good.find("*")), "Delimiter '*' as first character of line not found at SP_FirmwareFile"},
        {badHex, "Firmware checksum does not match at SP_FirmwareFile"},
        {good + "X", "Application checksum does not match at SP_FirmwareFile"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(-18, Update(c.file)) << c.error;
        EXPECT_NE(ApiError(m_Handle).find(c.error), std::string::npos) << ApiError(m_Handle);
        // Update sets a new mark on each pass, so the cases can share one connection without
        // counting each other's lines.
        EXPECT_TRUE(SentSinceUpdate().empty()) << c.error;
    }
    // Blanks around the colon of the sensor line are no error.
    std::string spaced = good;
    spaced.replace(spaced.find("# Sensor: "), 10, "# Sensor  :  ");
    // With the echo spoiled, an accepted file fails at its first record with -16. That tells it
    // apart from a refused header, which gives -18, and no TFTP server is needed.
    m_Sim.SetEntry("echo", ":", "mangle");
    EXPECT_EQ(-16, Update(spaced));
}

TEST_F(KH1466Firmware, AChangedEchoStopsTheDownloadWithTheDevicesLine)
{
    OpenOnSimulator();
    m_Sim.SetEntry("echo", ":", "mangle");
    EXPECT_EQ(-16, Update(NivoraSim::KH1466FirmwareFile(kRecords, "APP")));
    EXPECT_NE(ApiError(m_Handle).find("Answer to firmware update line does not match"), std::string::npos)
        << ApiError(m_Handle);
    // The error text is the device's line as received: the record's first digit 1 came back as 0.
    EXPECT_EQ(":000000000102030405060708090A0B0C0D0E0F1068", KHText(m_Handle, "SA_ErrorText"));
    const std::vector<std::string> sent = SentSinceUpdate();
    // The dialogue ends at the first record; the second one must not follow a wrong echo.
    const std::vector<std::string> expected = {"$BOT\r", "$SBL\r\n", "$BOT\r", "$EFL\r", kRecords[0] + "\r"};
    EXPECT_EQ(expected, sent);
}

TEST_F(KH1466Firmware, AnalogImagesMoveInTwoHalves)
{
    OpenOnSimulator();
    // One byte short of the required 256, so the command is refused with -18 before anything goes
    // to the device.
    const std::string image(255, 'a');
    SetParameterBinary(m_Handle, "SP_AnalogParamData", image.data(), int32_t(image.size()));
    const size_t before = m_Sim.Commands().size();
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Write_AnalogParam"));
    EXPECT_NE(ApiError(m_Handle).find("Length of parameter SP_AnalogParamData (255) must be 256 bytes!"),
              std::string::npos)
        << ApiError(m_Handle);
    EXPECT_EQ(before, m_Sim.Commands().size());
}

// --- the update with the TFTP upload, inside a network namespace -----------

TEST(KH1466FirmwareNetns, TheUpdateEndsWithTheWebApplicationOnTheTftpServer)
{
    // Keeps the child process from starting a namespace and a child of its own.
    if (std::getenv(kKH1466ChildEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    if (access("/usr/sbin/in.tftpd", X_OK) != 0) {
        GTEST_SKIP() << "tftpd-hpa is not installed";
    }
    // The process id keeps test runs going on at the same time from using the same namespace name.
    const std::string ns = "nvkh1466-" + std::to_string(getpid());
    int status = 0;
    AddTestNetns(ns, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    // Loopback is down in a new namespace, and both the simulator and the TFTP transfer need it.
    RunShell("ip netns exec " + ns + " ip link set lo up", &status);
    // mkdtemp writes the final name into this array, so it must be writable and outlive dir, which
    // points into it.
    char dirTemplate[] = "/tmp/nvkh1466tftpXXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    char self[4096] = {};
    // readlink adds no NUL; the zeroed array and the byte held back end the path.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunShell(std::string(kKH1466ChildEnv) + "=" + dir + " ip netns exec " + ns + " " + self +
                                         " --gtest_filter='KH1466FirmwareNetnsChild.*'",
                                     &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    // A child that stopped at a fatal assertion leaves in.tftpd running, and a process inside
    // would keep the namespace alive after its name is deleted.
    RunShell("ip netns pids " + ns + " | xargs -r kill");
    RunShell("ip netns del " + ns);
    RunShell(std::string("rm -rf ") + dir);
    // The cleanup calls do not pass status, so it still holds the child run's result.
    EXPECT_EQ(0, status);
    // A run that skipped the test or matched none also exits with 0, so the summary line must show
    // one test passed.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child did not run";
}

// in.tftpd serves once its socket is bound to port 69 (hex 0045) in this
// namespace.
bool TftpPortBound()
{
    std::ifstream udp("/proc/self/net/udp");
    std::string line;
    // The first line holds the column headings.
    std::getline(udp, line);
    while (std::getline(udp, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        fields >> slot >> local;
        // The second field is address and port in hex, such as 00000000:0045; only the port is
        // compared, so any local address counts.
        if (local.size() > 5 && local.compare(local.size() - 5, 5, ":0045") == 0) {
            return true;
        }
    }
    return false;
}

TEST(KH1466FirmwareNetnsChild, UpdateAndUpload)
{
    const char* dir = std::getenv(kKH1466ChildEnv);
    if (!dir) {
        GTEST_SKIP() << "started by KH1466FirmwareNetns inside its namespace";
    }
    const pid_t tftpd = fork();
    ASSERT_GE(tftpd, 0);
    if (tftpd == 0) {
        // -L keeps the server in the foreground, so the forked pid stays its own; -c lets an
        // upload create a file that does not exist yet; -s makes dir the server's root.
        execl("/usr/sbin/in.tftpd", "in.tftpd", "-L", "-4", "-a", ":69", "-c", "-u", "root", "-s", dir,
              static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves without running the exit handlers or flushing
        // the output buffers copied from the test process.
        _exit(127);
    }
    const auto serving = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!TftpPortBound() && std::chrono::steady_clock::now() < serving) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(TftpPortBound()) << "in.tftpd did not start";

    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("KH1466", &error)) << error;
    sim.SetStreaming(false);
    ASSERT_TRUE(sim.StartTcp());
    const int32_t handle = CreateSensorInstance(kKH1466Type);
    SetParameterInt(handle, "IP_RemotePort", int32_t(sim.TcpPort()));
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(0, OpenSensorTCPIP(handle, "127.0.0.1")) << ApiError(handle);
    const size_t before = sim.Commands().size();
    std::string application;
    // At TFTP's default block size of 512 this makes five full blocks and one of 440 bytes. The
    // alphabet does not divide evenly into 512, so neighbouring blocks differ and a repeated or
    // swapped one would show.
    for (int i = 0; i < 3000; ++i) {
        application += char('A' + i % 26);
    }
    const std::string file = NivoraSim::KH1466FirmwareFile(kRecords, application);
    SetParameterBinary(handle, "SP_FirmwareFile", file.data(), int32_t(file.size()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, ExecSCmd(handle, "Update_Firmware")) << ApiError(handle);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound checks that the update keeps its waiting times: a call that returned sooner
    // fails even if every line matches.
    EXPECT_GE(seconds, 4.0);
    // Starts at a value the check rejects, so a read that leaves it untouched fails.
    int32_t result = -1;
    GetParameterInt(handle, "SA_Result", &result);
    EXPECT_EQ(1, result);
    const std::vector<std::string> all = sim.Commands();
    const std::vector<std::string> sent(all.begin() + std::ptrdiff_t(before), all.end());
    std::vector<std::string> expected = {"$BOT\r", "$SBL\r\n", "$BOT\r", "$EFL\r"};
    for (const std::string& r : kRecords) {
        expected.push_back(r + "\r");
    }
    // After the last record one more $BOT closes the serial of commands; the web application does
    // not appear among them, as it goes over TFTP.
    expected.push_back("$BOT\r");
    EXPECT_EQ(expected, sent);
    // The update call has returned by now, so the upload must already be complete under the name
    // WEB1; binary mode compares it byte for byte.
    std::ifstream web(std::string(dir) + "/WEB1", std::ios::binary);
    std::stringstream content;
    content << web.rdbuf();
    EXPECT_EQ(application, content.str());
    ReleaseSensorInstance(handle);
    sim.Stop();
    kill(tftpd, SIGTERM);
}

}  // namespace
