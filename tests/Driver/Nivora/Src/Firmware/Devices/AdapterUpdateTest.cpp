// The Ethernet interface adapter's update on the simulated adapter: the
// parts uploaded over its command connection, its restart (the port closed
// for a while), its reopening and factory defaults; what ends an update
// early and what is refused before anything is sent.
#include "AdapterFixture.h"

#include "Src/Firmware/UpdateFirmware.h"
#include "Support/TestWait.h"

namespace devupdate {

TEST(AdapterUploadNames, FollowThePartTypeAndTheIniFilesAddress)
{
    const struct {
        FirmwarePart::Type type;
        int32 start;
        const char* name;
    } cases[] = {
        {FirmwarePart::MOT_BL, 0, "BL"},
        {FirmwarePart::MOT_FW, 0, "FW"},
        {FirmwarePart::PAR_SYS, 0, "SP"},
        {FirmwarePart::VME, 0, "FPGA"},
        {FirmwarePart::BIN, 0, "WEB"},
        {FirmwarePart::MOT_INI, 0, "INI"},
        {FirmwarePart::PAR_INI, 0x101000, "INI1"},
        {FirmwarePart::PAR_INI, 0x102000, "INI3"},
        {FirmwarePart::PAR_INI, 0x106800, "INI12"},
        {FirmwarePart::PAR_INI, 0x101400, ""},
        {FirmwarePart::PAR_INI, 0x107000, ""},
        {FirmwarePart::XMODEM, 1024, ""},
    };
    for (const auto& c : cases) {
        ParamExchange p;
        p.SetParameter("FP_StartAddress", c.start, true);
        EXPECT_EQ(std::string(UpdateFirmware::UploadName(FirmwarePart(52, c.type, p)).c_str()), c.name)
            << int(c.type) << " at " << std::hex << c.start;
    }
}

// The port stays closed longer than the restart wait: the first reopening
// fails without an error, the next one a second later succeeds.
TEST_F(AdapterUpdate, AnIniFileIsUploadedAndTheAdapterReopenedAfterItsRestart)
{
    m_Sim.SetRestartTime(4500.0);
    const std::string ini = Pattern(600, 3);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("PAR_INI", ini, 0x102000, 0x1027FF)})), 0) << ErrorText(m_Handle);
    const UpdateRun run = StartAndPoll(m_Handle);
    ASSERT_EQ(run.result, 0) << run.error;

    EXPECT_EQ(Count("UPLOAD START INI3 2048\r\n"), 1u);
    // Three blocks of data and five of FF up to the end of the range.
    EXPECT_EQ(Starting("UPLOAD DATA ").size(), 8u);
    EXPECT_EQ(Starting("UPLOAD DATA ")[1].substr(0, 21), "UPLOAD DATA 00000100 ");
    const auto images = m_Sim.UploadedImages();
    ASSERT_EQ(images.count("INI3"), 1u) << "the checksum of the end line matched the image";
    EXPECT_EQ(images.at("INI3"), ini + std::string(2048 - 600, '\xFF'));

    ASSERT_EQ(Count("RESET\r\n"), 1u);
    const double reopened = m_Sim.ResetToReconnectMs();
    EXPECT_GE(reopened, 4500.0);
    EXPECT_LT(reopened, 3600.0 + 15000.0);
    EXPECT_GT(CommandAt("SETDEFAULT ALL NODEVICE\r\n"), CommandAt("RESET\r\n")) << "factory defaults after the restart";

    const int programming = LineAt(run, "Programming 1: Sensor Ini files");
    const int restarting = LineAt(run, "Restarting adapter");
    const int defaults = LineAt(run, "Set factory defaults");
    EXPECT_GE(programming, 0);
    EXPECT_LT(programming, restarting);
    EXPECT_LT(restarting, defaults);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Update successfully finished");
    for (size_t i = 0; i < run.results.size(); ++i)
        EXPECT_EQ(run.results[i], 1) << "the refused first reopening left no error (poll " << i << ")";
    for (size_t i = 1; i < run.progress.size(); ++i)
        EXPECT_GE(run.progress[i], run.progress[i - 1]);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
}

TEST_F(AdapterUpdate, ARefusedUploadEndsTheUpdateWithoutARestart)
{
    m_Sim.SetUpload("UPLOAD", "17 x1F");
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_BL", SRecords(0x1000, Pattern(100, 1)), 0x1000, 0x1FFF)})), 0)
        << ErrorText(m_Handle);
    const UpdateRun run = StartAndPoll(m_Handle);
    EXPECT_EQ(run.result, -16) << run.error;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "UpdateEthStart (1) failed");
    EXPECT_EQ(LineAt(run, "Restarting adapter"), -1);
    EXPECT_EQ(Count("RESET\r\n"), 0u);
    EXPECT_TRUE(Starting("UPLOAD DATA").empty());
    EXPECT_EQ(run.results.back(), 0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
}

TEST_F(AdapterUpdate, APartWithoutAnUploadNameIsRefusedAtPrepare)
{
    const struct {
        const char* what;
        std::string entry;
    } cases[] = {
        {"ini file between two places", Entry("PAR_INI", Pattern(100, 2), 0x101400, 0x101BFF)},
        {"XMODEM image", Entry("XMODEM", Pattern(100, 2), 0x400, 0x400)},
    };
    for (const auto& c : cases) {
        const std::string file = JsonFile({Entry("MOT_BL", SRecords(0x1000, Pattern(64, 1)), 0x1000, 0x1FFF), c.entry});
        EXPECT_EQ(Prepare(m_Handle, file), -18) << c.what;
        EXPECT_NE(ErrorText(m_Handle).find("cannot be uploaded to the adapter"), std::string::npos)
            << c.what << ": " << ErrorText(m_Handle);
        EXPECT_TRUE(Starting("UPLOAD").empty()) << c.what;
        // No updater is left behind to refuse the next command.
        EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << c.what << ": " << ErrorText(m_Handle);
    }
}

// Releasing the instance during the restart wait ends the update at once,
// without reopening the adapter.
TEST_F(AdapterUpdate, ReleasingTheInstanceDuringTheRestartEndsTheUpdate)
{
    // Back after 300 ms, long before the driver's wait is over: its port
    // then counts the connections from none.
    m_Sim.SetRestartTime(300.0);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_BL", SRecords(0x1000, Pattern(100, 1)), 0x1000, 0x1FFF)})), 0)
        << ErrorText(m_Handle);
    ClearAllParameters(m_Handle);
    SetParameterString(m_Handle, "S_Command", "Start_UpdateFirmware");
    ASSERT_EQ(SensorCommand(m_Handle), 0) << ErrorText(m_Handle);
    ASSERT_TRUE(WaitUntil([this] { return Count("RESET\r\n") == 1 && m_Sim.CommandConnections() == 0; }, 10000));
    const int connections = m_Sim.CommandConnections();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ReleaseSensorInstance(m_Handle), 0);
    m_Handle = 0;
    // Still short of the 3600 ms restart wait it cuts.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
    EXPECT_EQ(m_Sim.CommandConnections(), connections) << "not reopened";
    EXPECT_EQ(m_Sim.ResetToReconnectMs(), -1.0);
}

}  // namespace devupdate
