// The micrometers' serial defaults: an FTDI RS-422 adapter behind IP_Port
// runs at the card rate, any other port gets two stop bits.
#include "../../ByteFrame/PRXTestSupport.h"

#include "Platform/PlatformDevices.h"
#include "Src/Drivers/FTDIDrv.h"
#include "Src/Sensors/FramedBinary/TBV/SensorTBV8366.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// One USB serial port in a fake sysfs and /dev tree.
class FakeUsbTty {
public:
    // Builds the links that lead from the port name to its USB device: class/tty/ttyUSB7/device
    // points to the tty folder, whose driver link names the driver, and the product text lies two
    // levels above it. The roots are switched over only when the tree is complete.
    FakeUsbTty(const char* driver, const char* product)
    {
        namespace fs = std::filesystem;
        const std::string usb = Sys("devices/pci0000:00/usb1/1-1");
        const std::string tty = usb + "/1-1:1.0/ttyUSB7";
        fs::create_directories(tty);
        // Vendor and product ids are the same for every case, even the one with another driver, so
        // only the driver name and the product text can make a difference.
        std::ofstream(usb + "/idVendor") << "0403\n";
        std::ofstream(usb + "/idProduct") << "6001\n";
        std::ofstream(usb + "/product") << product << "\n";
        fs::create_directories(Sys("bus/usb-serial/drivers/") + driver);
        fs::create_symlink(Sys("bus/usb-serial/drivers/") + driver, tty + "/driver");
        fs::create_directories(Sys("class/tty/ttyUSB7"));
        fs::create_symlink(tty, Sys("class/tty/ttyUSB7/device"));
        fs::create_directories(m_Root + "/dev");
        fs::create_symlink("/dev/null", PortPath());
        Platform::SetDeviceTreeRoots(Sys("").c_str(), (m_Root + "/dev/").c_str());
    }
    // This body runs before m_Folder is destroyed, so the device roots are given up while the
    // folder still exists.
    ~FakeUsbTty() { Platform::SetDeviceTreeRoots(nullptr, nullptr); }
    std::string Sys(const std::string& rel) const { return m_Root + "/sys/" + rel; }
    std::string PortPath() const { return m_Root + "/dev/ttyUSB7"; }

private:
    nivoratest::TempFolder m_Folder{"nivora-tbv"};
    // Initialised from m_Folder, so it has to stay declared after it.
    std::string m_Root = m_Folder.Path();
};

TEST(TBVSerialDefaults, FtdiProductDecidesRateOrStopBits)
{
    struct Case {
        const char* name;
        const char* driver;
        const char* product;
        bool described;
        int32 baudrate;
        // -12345 marks a case whose stop bits are not compared.
        int32 stopbits;
    };
    // The product text counts only under ftdi_sio: the last case has RS422 in its name too, yet
    // gets 115200 baud and two stop bits like the plain cable.
    const Case cases[] = {
        {"RS-422 adapter", "ftdi_sio", "USB-RS422 Cable", true, 691200, -12345},
        {"card adapter", "ftdi_sio", "QJ8664/USB", true, 691200, -12345},
        {"plain FTDI cable", "ftdi_sio", "FT232R USB UART", true, 115200, 2},
        {"not an FTDI driver", "cp210x", "RS422 bridge", false, 115200, 2},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case gets a fresh tree for the same port name.
        FakeUsbTty tty(c.driver, c.product);
        XJStringA description;
        EXPECT_EQ(FTDIDrv::GetDescriptionOfComPort(description, tty.PortPath().c_str()), c.described) << c.name;
        if (c.described) {
            EXPECT_STREQ(description.c_str(), c.product) << c.name;
        }
        PRXSensorPtr holder;
        SensorTBV8366* sensor = MakePRX<SensorTBV8366>(holder, 8);
        ASSERT_NE(sensor, nullptr);
        // Set by hand because SetHWParam is called directly here, without an Open before it.
        sensor->m_InterfaceType = 1;
        ParamExchange p;
        PRXSetText(p, "IP_Port", tty.PortPath());
        // p works both ways: the port path goes in, and the defaults chosen for it come out.
        sensor->SetHWParam(p, nullptr);
        EXPECT_EQ(PRXInt(p, "IP_Baudrate"), c.baudrate) << c.name;
        if (c.stopbits != -12345) {
            EXPECT_EQ(PRXInt(p, "IP_Stopbits"), c.stopbits) << c.name;
        }
    }
}

}  // namespace
