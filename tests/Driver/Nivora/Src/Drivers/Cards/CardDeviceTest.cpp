// The real card back end: character devices under /dev, and what the
// drivers do when there is no card.
#include "Src/Drivers/CardDevice.h"
#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Drivers/QJ8669Frames.h"
#include "Src/Interfaces/HWQJ8662.h"
#include "Src/Interfaces/HWQJ8669.h"

#include "Base/ParamExchange.h"
#include "Platform/PlatformCardDevice.h"
#include "Platform/PlatformDevices.h"
#include "Platform/PlatformError.h"
#include "Support/FakeSensor.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A fake /dev for one test; the real roots come back afterwards.
class FakeDevRoot {
public:
    // The body hands over a pointer into m_Path, which the member initialisers have already
    // filled. The text lives as long as this object, and the destructor resets the roots before
    // m_Path goes away.
    FakeDevRoot() { Platform::SetDeviceTreeRoots(nullptr, m_Path.c_str()); }
    ~FakeDevRoot()
    {
        Platform::SetDeviceTreeRoots(nullptr, nullptr);
        // Entries go before the folder, because rmdir takes only an empty one. For a link,
        // std::remove deletes the link itself and leaves its target, such as /dev/null, alone.
        for (const std::string& f : m_Files) {
            std::remove(f.c_str());
        }
        rmdir(m_Path.c_str());
    }
    // A symbolic link to a character device under the fake root.
    void LinkDevice(const std::string& name, const char* target)
    {
        const std::string path = m_Path + "/" + name;
        // A failed ASSERT leaves only this helper; the calling test goes on. The path is recorded
        // after the link exists, so the destructor removes just what was created here.
        ASSERT_EQ(symlink(target, path.c_str()), 0);
        m_Files.push_back(path);
    }
    void PlainFile(const std::string& name)
    {
        const std::string path = m_Path + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        m_Files.push_back(path);
    }
    const std::string& Path() const { return m_Path; }

private:
    nivoratest::TempFolder m_Folder{"nivora-cards"};
    // Must stay below m_Folder: members are initialised in the order of declaration, and this one
    // reads the folder's path.
    std::string m_Path = m_Folder.Path();
    std::vector<std::string> m_Files;
};

std::string DeviceText(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

TEST(CardDevice, WithoutDevicesNothingIsFoundAndOpeningFails)
{
    FakeDevRoot root;
    // The name fits the prefix and number of a card, so enumeration has to look at the file type
    // to leave it out.
    root.PlainFile("qj8669-0");  // not a device
    EXPECT_TRUE(CardDevices::ForClass(QJ8669::kDeviceClass, QJ8669::kDevicePrefix).EnumDevices().empty());
    EXPECT_TRUE(CardDevices::ForClass(QJ8662::kDeviceClass, QJ8662::kDevicePrefix).EnumDevices().empty());
    EXPECT_EQ(CardDevices::ForClass(QJ8669::kDeviceClass, QJ8669::kDevicePrefix).Open(0, false), nullptr);
    EXPECT_EQ(Platform::GetLastError(), Platform::kErrorFileNotFound);

    // Both failing opens below share one limit of 5 seconds, so neither may sit in a long wait for
    // a card that is not there.
    const auto start = std::chrono::steady_clock::now();
    {
        FakeSensor sensor(5);
        HWQJ8669 hw(&sensor, sensor.Logs());
        ParamExchange params;
        // The channel and the buffer size are valid, which leaves the absent card as the reason
        // for the refusal.
        params.SetParameter("IP_ChannelNumber", int32_t(0), true);
        params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        EXPECT_EQ(sensor.OpenHWInterface(params, &hw), ERR_CANNOT_OPEN);
        EXPECT_NE(DeviceText(sensor.SensorError())
                      .find("QJ8669Drv::EnumDevices does not found device 0, just 0 devices found"),
                  std::string::npos)
            << DeviceText(sensor.SensorError());
    }
    {
        FakeSensor sensor(22);
        HWQJ8662 hw(&sensor, sensor.Logs());
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", int32_t(-1), true);
        params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        EXPECT_EQ(sensor.OpenHWInterface(params, &hw), ERR_CANNOT_OPEN);
        EXPECT_NE(
            DeviceText(sensor.SensorError()).find("QJ8662Drv::EnumDevices did not find device 0, just 0 devices found"),
            std::string::npos)
            << DeviceText(sensor.SensorError());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A failed open must hand back the driver object it asked for; a count above 0 would mean that
    // one stayed registered with its manager.
    EXPECT_EQ(HWQJ8669::QJ8669DrvManager::Instance().DriverCount(), 0);
    EXPECT_EQ(HWQJ8662::QJ8662DrvManager::Instance().DriverCount(), 0);
}

TEST(CardDevice, CharacterDevicesAreListedInNumberOrder)
{
    FakeDevRoot root;
    // Number 10 is linked before 2 and also sorts before it as text ("1" < "2"), so the expected
    // order 2, 10 comes out only when the suffix is compared as a number. The qj8669 link must be
    // dropped by its prefix.
    root.LinkDevice("qj8662-10", "/dev/null");
    root.LinkDevice("qj8662-2", "/dev/zero");
    root.LinkDevice("qj8669-0", "/dev/null");
    const std::vector<XJStringA> paths =
        CardDevices::ForClass(QJ8662::kDeviceClass, QJ8662::kDevicePrefix).EnumDevices();
    // Stops the test on a wrong count, since the next lines index both elements.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(std::string(paths[0].c_str()), root.Path() + "/qj8662-2");
    EXPECT_EQ(std::string(paths[1].c_str()), root.Path() + "/qj8662-10");
}

TEST(CardDevice, ADeviceWithoutTheKernelDriverFailsItsControlsCleanly)
{
    FakeDevRoot root;
    // /dev/null is a character device, so it passes the type check and opens, but it does not know
    // the card's control codes.
    root.LinkDevice("qj8662-0", "/dev/null");
    {
        // The driver opens, its controls fail and are only logged: no crash, no hang.
        FakeSensor sensor(5);
        HWQJ8662 hw(&sensor, sensor.Logs());
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", int32_t(0), true);
        params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        params.SetParameter("IP_Baudrate", int32_t(9600), true);
        EXPECT_EQ(sensor.OpenHWInterface(params, &hw), 0) << DeviceText(sensor.SensorError());
        hw.ReadFromHW(false);
        // The version query fails on this device, and the driver then reports 0 instead of a
        // leftover value.
        EXPECT_EQ(hw.GetDriver()->GetFPGAVersion(), 0);
        hw.Close();
    }
    EXPECT_EQ(HWQJ8662::QJ8662DrvManager::Instance().DriverCount(), 0);
}

TEST(PlatformCardDevice, OpenControlReadWrite)
{
    const int fd = Platform::CardOpen("/dev/null", true);
    ASSERT_NE(fd, Platform::kInvalidCardHandle);
    uint8 in[12] = {};
    uint8 out[12] = {};
    // The start value 99 cannot come from the calls below, so a 0 afterwards shows that the count
    // was written even though the control failed.
    uint32 returned = 99;
    EXPECT_FALSE(Platform::CardIoControl(fd, 0x80002004, in, sizeof(in), out, sizeof(out), &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_NE(Platform::GetLastError(), 0u);
    uint32 read = 99;
    // Reading /dev/null meets the end of the file at once. That counts as success with 0 bytes,
    // not as an error.
    EXPECT_TRUE(Platform::CardRead(fd, out, sizeof(out), &read));
    EXPECT_EQ(read, 0u);
    uint32 written = 0;
    // /dev/null takes whatever it is given, so the full 12 bytes are reported as written.
    EXPECT_TRUE(Platform::CardWrite(fd, in, sizeof(in), &written));
    EXPECT_EQ(written, 12u);
    // A null buffer with a length of 12 contradicts itself and is refused as a bad parameter, an
    // error of its own beside that of a control the device rejects.
    EXPECT_FALSE(Platform::CardIoControl(fd, 0x80002000, nullptr, 12, nullptr, 0, &returned));
    EXPECT_EQ(Platform::GetLastError(), Platform::kErrorInvalidParameter);
    EXPECT_TRUE(Platform::CardClose(fd));
}

TEST(PlatformCardDevice, OnlyCharacterDevicesOpen)
{
    char path[] = "/tmp/nivora-card-file-XXXXXX";
    // mkstemp replaces the X characters in place, so path has to be a writable array. It creates a
    // regular file, and the descriptor is closed because only the name is needed.
    const int tmp = mkstemp(path);
    ASSERT_GE(tmp, 0);
    close(tmp);
    // An existing regular file gives the same error as a missing path, so callers cannot tell the
    // two apart by the error code.
    EXPECT_EQ(Platform::CardOpen(path, false), Platform::kInvalidCardHandle);
    EXPECT_EQ(Platform::GetLastError(), Platform::kErrorFileNotFound);
    std::remove(path);
    EXPECT_EQ(Platform::CardOpen("/tmp/no-such-card-device", false), Platform::kInvalidCardHandle);
    EXPECT_EQ(Platform::GetLastError(), Platform::kErrorFileNotFound);
    EXPECT_EQ(Platform::CardOpen(nullptr, false), Platform::kInvalidCardHandle);
    uint32 n = 0;
    // Here path merely serves as a 4-byte buffer; the invalid handle is what the call must refuse.
    EXPECT_FALSE(Platform::CardRead(Platform::kInvalidCardHandle, path, 4, &n));
    EXPECT_EQ(Platform::GetLastError(), Platform::kErrorInvalidHandle);
}

}  // namespace
