// The R-Pak's update over its USB link (the simulated box on a fake bulk
// device): into the boot loader and back, the flash images and the FPGA's
// JTAG programming as the box's boot loader takes them, and the failures
// that end an update with their error.
#include "DeviceUpdate.h"
#include "RPakUsbBox.h"
#include "WYEUsbUnit.h"

#include "Api/ApiCall.h"
#include "Api/SensorRecord.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Firmware/UpdateFirmware.h"

namespace devupdate {

// The prepared updater's waits (the box's own restart times are seconds
// long; the simulated box is back at once).
void SetUpdaterWaits(int32_t handle, double bootLoaderStart, double deviceRestart, double jtagState)
{
    SENSOR* record = NivoraApi::Registry().LockInstance(handle);
    ASSERT_NE(record, nullptr);
    ZKSensor* sensor = record->sensor.load();
    UpdateFirmware* updater = sensor ? static_cast<UpdateFirmware*>(sensor->m_FirmwareUpdater) : nullptr;
    if (updater) {
        updater->m_BootLoaderStartTime = bootLoaderStart;
        updater->m_DeviceRestartTime = deviceRestart;
        updater->m_JTAGStateTimeout = jtagState;
    }
    record->lock.Leave();
    ASSERT_NE(updater, nullptr) << "prepared";
}

class BoxUpdate : public rpak_usb::RPakOverUsb {
protected:
    void SetWaits(double bootLoaderStart, double deviceRestart, double jtagState = 60000.0)
    {
        SetUpdaterWaits(m_Handle, bootLoaderStart, deviceRestart, jtagState);
    }

    std::vector<std::string> Starting(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    int LineIndex(const std::string& line)
    {
        const std::vector<std::string> all = Lines();
        const auto it = std::find(all.begin(), all.end(), line);
        return it == all.end() ? -1 : int(it - all.begin());
    }
    // Opened with the box already in its boot loader (which knows none of
    // the settings an automatic setup reads).
    void OpenInBootLoader()
    {
        m_Sim.SetEntry("bootloader", "active", "on");
        SetParameterInt(m_Handle, "IP_AutomaticMode", 0);
        ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    }
};

// Firmware at the top of the flash and an FPGA image: the flash holds the
// S-records and FF elsewhere; the JTAG state machine goes from idle to start,
// is polled while both buffers are full and ends in a CRC failure.
TEST_F(BoxUpdate, FromTheBootLoaderTheFlashIsWrittenAndACrcFailureOfTheFpgaEndsTheUpdate)
{
    OpenInBootLoader();
    m_Sim.SetEntry("bootloader", "jtagbusy", "2");
    m_Sim.SetEntry("bootloader", "jtag", "3010");
    const std::string low = Pattern(600, 1);
    const std::string high = Pattern(40, 2);
    const std::string records = SRecords(0xFFFC0000u, low) + SRecords(0xFFFD0010u, high);
    const std::string fpga = Pattern(600, 3);
    ASSERT_EQ(Prepare(m_Handle,
                      JsonFile({Entry("MOT_FW", records, 0xFFFC0000u, 0xFFFFFFFFu, "0f"), Entry("VME", fpga, 0, 0)})),
              0)
        << ErrorText(m_Handle);
    const UpdateRun run = StartAndPoll(m_Handle);
    EXPECT_EQ(run.result, -16);
    EXPECT_NE(run.error.find("JTAG programming error: 16 - CRC Failure"), std::string::npos) << run.error;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Update failed (at writing VME file)");
    EXPECT_EQ(LineAt(run, "Activating Bootloader"), -1) << "the boot loader already ran";
    EXPECT_GE(LineAt(run, "Bootloader version is 2.0.1"), 0);
    EXPECT_LT(LineAt(run, "Erasing flash for Firmware"), LineAt(run, "Programming Firmware"));
    EXPECT_LT(LineAt(run, "Programming Firmware"), LineAt(run, "Programming FPGA"));
    EXPECT_EQ(Count("RESET\r\n"), 0u) << "no reset after a failure";

    EXPECT_EQ(Count("SMEF 0F\r\n"), 1u);
    // Blocks at FFFC0000, FFFC0100, FFFC0200 and FFFD0000.
    EXPECT_EQ(Starting("SMPF ").size(), 4u);
    std::string image(0x40000, '\xFF');
    image.replace(0, low.size(), low);
    image.replace(0x10010, high.size(), high);
    EXPECT_TRUE(m_Sim.BootLoaderMemory("F", 0xFFFC0000u, image.size()) == image) << "flash = S-records, FF elsewhere";

    // Idle, start, then per block two polls with both buffers full and one
    // with room, and the final status.
    EXPECT_EQ(Count("JTAGP 00000258\r\n"), 1u);
    EXPECT_EQ(Count("JTAGP 00000000\r\n"), 1u);
    EXPECT_EQ(Starting("JTAGD ").size(), 3u);
    EXPECT_EQ(Count("JTAGS\r\n"), 2u + 3u * 3u + 1u);
    EXPECT_LT(LineIndex("JTAGP 00000258\r\n"), LineIndex("JTAGP 00000000\r\n"));
    for (size_t i = 0; i + 1 < run.results.size(); ++i)
        EXPECT_EQ(run.results[i], 1) << i;
    EXPECT_EQ(run.results.back(), 0);
    // The box is still open in its boot loader.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(rpak_usb::Text(m_Handle, "SA_Sensor"), "R-Pak-BL");
}

// From the firmware: into the boot loader (the box restarts and is opened
// again), the system parameters into the data flash, an FPGA image, parts
// the box does not take skipped, the restart and the factory defaults.
TEST_F(BoxUpdate, AWholeUpdateGoesThroughTheBootLoaderAndBackIntoTheFirmware)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    const std::string parameters = "S000 0x1234 ; first\r\nS065 7\r\n";
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("PAR_SYS", parameters, 0x8000, 0x81FF, "ab"),
                                          Entry("MOT_INI", SRecords(0x9000, Pattern(32, 4)), 0x9000, 0x90FF),
                                          Entry("VME", Pattern(300, 5), 0, 0)})),
              0)
        << ErrorText(m_Handle);
    SetWaits(300.0, 300.0);
    const UpdateRun run = StartAndPoll(m_Handle);
    ASSERT_EQ(run.result, 0) << run.error;

    const char* const order[] = {"Starting Update",
                                 "Activating Bootloader",
                                 "Bootloader version is 2.0.1",
                                 "Erasing flash for System parameter",
                                 "Programming System parameter",
                                 "Programming FPGA",
                                 "Restarting R-Pak/WYE",
                                 "Set factory defaults",
                                 "Update successfully finished"};
    int last = -1;
    for (const char* line : order) {
        const int at = LineAt(run, line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_EQ(run.lines.back(), "Update successfully finished");

    EXPECT_EQ(Count("SJFP\r\n"), 1u);
    EXPECT_EQ(Count("SMED AB\r\n"), 1u) << "the erase text goes upper-cased";
    EXPECT_EQ(Starting("SMPD ").size(), 2u);
    EXPECT_TRUE(Starting("SMPF ").empty()) << "the binary ini part is not for the box";
    std::string data(512, '\xFF');
    data.replace(0, 4, std::string("\x34\x12\x00\x00", 4));
    data.replace(256 + 4, 4, std::string("\x07\x00\x00\x00", 4));
    EXPECT_TRUE(m_Sim.BootLoaderMemory("D", 0x8000, 512) == data);
    EXPECT_EQ(Count("RESET\r\n"), 1u);
    EXPECT_GT(LineIndex("SETDEFAULT ALL\r\n"), LineIndex("RESET\r\n"));
    for (int32_t ok : run.results)
        EXPECT_EQ(ok, 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(rpak_usb::Text(m_Handle, "SA_Sensor"), "R-Pak/2A");
}

// The boot loader is not ready for the first reopening: a second one after
// the same wait succeeds, and the first one's error is not kept.
TEST_F(BoxUpdate, AFailedFirstReopeningInTheBootLoaderIsTriedOnceMore)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("VME", Pattern(300, 5), 0, 0)})), 0) << ErrorText(m_Handle);
    SetWaits(1000.0, 100.0);
    const int opened = m_Device->OpenCount();
    m_Device->FailNext(FakeUsbDevice::Op::Open, 2 /* file not found */);
    const auto started = std::chrono::steady_clock::now();
    const UpdateRun run = StartAndPoll(m_Handle);
    ASSERT_EQ(run.result, 0) << run.error;
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000))
        << "the boot loader's wait twice";
    EXPECT_EQ(run.lines.back(), "Update successfully finished");
    EXPECT_GE(LineAt(run, "Bootloader version is 2.0.1"), 0);
    EXPECT_GE(m_Device->OpenCount() - opened, 2) << "the boot loader's and the firmware's reopening";
    for (int32_t ok : run.results)
        EXPECT_EQ(ok, 1);
}

// The box is gone once it has closed for its boot loader: both reopenings
// fail and nothing further is tried.
TEST_F(BoxUpdate, ABoxThatDoesNotComeBackInItsBootLoaderEndsTheUpdate)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("VME", Pattern(300, 5), 0, 0)})), 0) << ErrorText(m_Handle);
    SetWaits(1500.0, 100.0);
    std::thread unplug([this] {
        WaitUntil([this] { return Count("SJFP\r\n") > 0 && m_Device->OpenDeviceHandles() == 0; });
        m_Device->Unplug();
    });
    const UpdateRun run = StartAndPoll(m_Handle);
    unplug.join();
    EXPECT_NE(run.result, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Update failed (connecting to device failed in bootloader mode)");
    EXPECT_EQ(LineAt(run, "Bootloader version is 2.0.1"), -1);
    EXPECT_EQ(run.results.back(), 0);
    EXPECT_TRUE(Starting("JTAG").empty());
}

// Releasing the instance while the box starts its boot loader ends the
// update at once, without reopening the box.
TEST_F(BoxUpdate, ReleasingTheInstanceDuringTheBootLoaderWaitEndsTheUpdate)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("VME", Pattern(300, 5), 0, 0)})), 0) << ErrorText(m_Handle);
    SetWaits(20000.0, 20000.0);
    ClearAllParameters(m_Handle);
    SetParameterString(m_Handle, "S_Command", "Start_UpdateFirmware");
    ASSERT_EQ(SensorCommand(m_Handle), 0) << ErrorText(m_Handle);
    ASSERT_TRUE(WaitUntil([this] { return Count("SJFP\r\n") == 1 && m_Device->OpenDeviceHandles() == 0; }, 10000));
    const int opened = m_Device->OpenCount();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ReleaseSensorInstance(m_Handle), 0);
    m_Handle = 0;
    // Half the boot loader's wait it cuts, for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
    EXPECT_EQ(m_Device->OpenCount(), opened) << "not reopened";
}

TEST_F(BoxUpdate, ABoxThatStaysInItsFirmwareEndsTheUpdateWithAnError)
{
    m_Sim.SetEntry("bootloader", "sjfp", "ignore");
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("VME", Pattern(300, 5), 0, 0)})), 0) << ErrorText(m_Handle);
    SetWaits(100.0, 100.0);
    const UpdateRun run = StartAndPoll(m_Handle);
    EXPECT_EQ(run.result, -16);
    EXPECT_NE(run.error.find("Cannot activate boot loader at controller"), std::string::npos) << run.error;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Cannot activate boot loader at controller");
    EXPECT_EQ(run.results.back(), 0);
    EXPECT_TRUE(Starting("JTAG").empty());
    EXPECT_EQ(Count("RESET\r\n"), 0u);
}

// What the boot loader answers ends the update at the failing step.
TEST_F(BoxUpdate, FailingFlashAndJtagStepsEndTheUpdateWithTheirError)
{
    const struct {
        const char* what;
        const char* key;
        const char* value;
        double jtagState;
        int32_t code;
        const char* error;
        const char* last;
    } cases[] = {
        {"erase error", "SMEF", "7", 60000.0, -16, "Error 7 returned at command SMEF",
         "Update failed (at writing MOT/BIN/PAR file)"},
        {"program error", "SMPF", "3", 60000.0, -16, "Error 3 returned at command SMPF",
         "Update failed (at writing MOT/BIN/PAR file)"},
        {"unknown JTAG error", "jtag", "3011", 60000.0, -16, "Unknown JTAG programming error: 17",
         "Update failed (at writing VME file)"},
        {"JTAG state that never ends", "jtagfinish", "100000000", 400.0, -8, "did not change for 400 ms",
         "Update failed (at writing VME file)"},
    };
    OpenInBootLoader();
    for (const auto& c : cases) {
        m_Sim.SetEntry("bootloader", c.key, c.value);
        ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_BL", SRecords(0x1000, Pattern(300, 6)), 0x1000, 0x1FFF, "1"),
                                              Entry("VME", Pattern(300, 7), 0, 0)})),
                  0)
            << c.what << ": " << ErrorText(m_Handle);
        SetWaits(100.0, 100.0, c.jtagState);
        const size_t programmed = Starting("SMPF ").size();
        const UpdateRun run = StartAndPoll(m_Handle);
        EXPECT_EQ(run.result, c.code) << c.what << ": " << run.error;
        EXPECT_NE(run.error.find(c.error), std::string::npos) << c.what << ": " << run.error;
        ASSERT_FALSE(run.lines.empty()) << c.what;
        EXPECT_EQ(run.lines.back(), c.last) << c.what;
        if (std::string(c.key) == "SMEF") {
            EXPECT_EQ(Starting("SMPF ").size(), programmed) << "nothing is programmed after a failed erase";
        }
        EXPECT_EQ(Count("RESET\r\n"), 0u) << c.what;
        m_Sim.RemoveEntry("bootloader", c.key);
    }
}

// The WYE unit takes its update by the same sequence as the R-Pak.
using WYEUpdate = wye_usb::WYEOverUsb;

TEST_F(WYEUpdate, AWholeUpdateGoesThroughTheBootLoaderAndBackIntoTheFirmware)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    const std::string firmware = Pattern(300, 8);
    // Without an erase text nothing is erased.
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_FW", SRecords(0x40000, firmware), 0x40000, 0x4FFFF),
                                          Entry("VME", Pattern(300, 9), 0, 0)})),
              0)
        << ErrorText(m_Handle);
    SetUpdaterWaits(m_Handle, 300.0, 300.0, 60000.0);
    const UpdateRun run = StartAndPoll(m_Handle);
    ASSERT_EQ(run.result, 0) << run.error;
    EXPECT_EQ(run.lines.back(), "Update successfully finished");
    EXPECT_GE(LineAt(run, "Bootloader version is 3.1.0"), 0);
    EXPECT_LT(LineAt(run, "Programming Firmware"), LineAt(run, "Programming FPGA"));
    EXPECT_LT(LineAt(run, "Programming FPGA"), LineAt(run, "Restarting R-Pak/WYE"));
    EXPECT_EQ(Count("SJFP\r\n"), 1u);
    EXPECT_EQ(LineAt(run, "Erasing flash for Firmware"), -1);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const std::string& line : m_Lines)
            EXPECT_NE(line.compare(0, 4, "SMEF"), 0) << line;
    }
    EXPECT_EQ(Count("RESET\r\n"), 1u);
    std::string image(512, '\xFF');
    image.replace(0, firmware.size(), firmware);
    EXPECT_TRUE(m_Sim.BootLoaderMemory("F", 0x40000, 512) == image);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(wye_usb::Text(m_Handle, "SA_Sensor"), "WYE");
}

}  // namespace devupdate
