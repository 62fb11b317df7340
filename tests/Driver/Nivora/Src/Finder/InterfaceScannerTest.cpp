// The scanner's enumeration of serial ports from a fake sysfs tree with its
// skip table, and the WinUSB thread's walk over device instances.
#include "FinderTestUtil.h"

#include "Platform/PlatformDevices.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using findertest::IntParam;
using findertest::TextParam;

double Progress(InterfaceScanner& scanner, ParamExchange& out)
{
    out.RemoveAll();
    EXPECT_EQ(scanner.GetProgress(out), 0);
    const ParamExchange::Entry* p = out.FindParameter("IA_Progress", ParamExchange::DOUBLE);
    return p ? p->GetDouble() : -1.0;
}

double WaitDone(InterfaceScanner& scanner, ParamExchange& out, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    double p = 0.0;
    while ((p = Progress(scanner, out)) < 100.0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return p;
}

ParamExchange OnlyKind(const char* kind, int32 type, const char* typeName)
{
    ParamExchange start;
    start.SetParameter("IP_SensorType", type, true);
    start.SetParameter("IP_SensorTypeName", XJStringA(typeName), true);
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWTCPIP", "IP_ScanHWQJ8662",
                             "IP_ScanHWQJ8662_ETH", "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        start.SetParameter(name, int32_t(std::string(name) == kind ? 1 : 0), true);
    }
    return start;
}

// A sysfs and /dev tree of USB serial converters, by product name.
class FakeTtyTree {
public:
    FakeTtyTree()
    {
        Platform::SetDeviceTreeRoots((m_Root + "/sys").c_str(), (m_Root + "/dev").c_str());
    }
    ~FakeTtyTree()
    {
        Platform::SetDeviceTreeRoots(nullptr, nullptr);
    }
    void Converter(const std::string& name, int n, const std::string& product)
    {
        const std::string device = m_Root + "/sys/devices/usb1/1-" + std::to_string(n);
        Write(device + "/idVendor", "0403\n");
        Write(device + "/idProduct", "6001\n");
        Write(device + "/product", product + "\n");
        Write(device + "/1-" + std::to_string(n) + ":1.0/bInterfaceNumber", "00\n");
        const std::string tty = device + "/1-" + std::to_string(n) + ":1.0/" + name;
        std::filesystem::create_directories(tty);
        std::filesystem::create_directories(m_Root + "/sys/class/tty/" + name);
        std::filesystem::create_symlink(tty, m_Root + "/sys/class/tty/" + name + "/device");
        std::filesystem::create_directories(m_Root + "/dev");
        // A character device that is no serial port: its open fails.
        std::filesystem::create_symlink("/dev/null", m_Root + "/dev/" + name);
    }
    std::string Dev(const std::string& name) const { return m_Root + "/dev/" + name; }
    bool Ok() const { return !m_Root.empty(); }

private:
    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }
    nivoratest::TempFolder m_Folder{"nivora-scan"};
    std::string m_Root = m_Folder.Path();
};

TEST(InterfaceScanner, EnumeratedPortsSkipByDescription)
{
    FakeTtyTree tree;
    ASSERT_TRUE(tree.Ok());
    tree.Converter("ttyUSB0", 1, "USB Serial");
    tree.Converter("ttyUSB1", 2, "Bluetooth Serial");
    tree.Converter("ttyUSB2", 3, "QJ8662 Port");
    struct Case {
        int32 scanQJ8662;
        size_t threads;
        bool qj8662Removed;
    };
    for (const Case& c : {Case{1, 1, true}, Case{0, 2, false}}) {
        SCOPED_TRACE(c.scanQJ8662);
        XJLogFileList logs;
        InterfaceScanner scanner(logs);
        ParamExchange start = OnlyKind("IP_ScanHWRS232", 24, "PRX4168");
        start.SetParameter("IP_ScanHWQJ8662", c.scanQJ8662, true);
        ASSERT_EQ(scanner.StartScan(start), 0) << scanner.m_ScannerErrorMsg.GetText().c_str();
        EXPECT_EQ(scanner.ThreadCount(), c.threads);
        const std::string status = scanner.ScanStatus().c_str();
        EXPECT_NE(status.find("Found 3 serial ports:"), std::string::npos) << status;
        const std::string removed = c.qj8662Removed ? "\r\n\tRemove invalid serial devices (" + tree.Dev("ttyUSB1") +
                                                          ", " + tree.Dev("ttyUSB2") + ")"
                                                    : "\r\n\tRemove invalid serial devices (" + tree.Dev("ttyUSB1") + ")";
        EXPECT_NE(status.find(removed), std::string::npos) << status;
        ParamExchange out;
        EXPECT_GE(WaitDone(scanner, out, 10000), 100.0);
        EXPECT_NE(TextParam(out, "IA_ScanStatus").find("Failed to open: "), std::string::npos)
            << "a port that cannot be opened shows why";
    }

    // The same port given by the caller, with blanks around it, is scanned.
    XJLogFileList logs;
    InterfaceScanner scanner(logs);
    ParamExchange start = OnlyKind("IP_ScanHWRS232", 24, "PRX4168");
    start.SetParameter("IP_RS232Ports", XJStringA((" " + tree.Dev("ttyUSB1") + " ").c_str()), true);
    ASSERT_EQ(scanner.StartScan(start), 0);
    EXPECT_EQ(scanner.ThreadCount(), 1u);
    ParamExchange out;
    WaitDone(scanner, out, 10000);
}

// Stands in for a WinUSB sensor: devices 0 and 1 are present.
class WinUSBStandIn : public ZKSensor {
public:
    explicit WinUSBStandIn(XJLogFileList& logs) : ZKSensor(logs) {}
    bool IsInterfaceSupported(int32 kind) override { return kind == 7; }
    int32 SensorType() override { return 48; }
    const char* SensorTypeName() override { return "layerPROBE"; }
    int32 BytesPerFrameFromSensor() override { return 0; }
    ERR_CODE Open(ParamExchange& params) override
    {
        const int32 instance = IntParam(params, "IP_DeviceInstance");
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            s_Probed.push_back(instance);
        }
        if (instance >= 2) {
            return m_SensorErrorMsg.SetError(
                ERR_CANNOT_OPEN, "WinUSBStandIn::Open",
                "Specified instance of this device not present or driver not installed");
        }
        return ERR_NOERROR;
    }
    ERR_CODE DetectSensor(ParamExchange& params, bool, double*) override
    {
        params.SetParameter("SA_Sensor", XJStringA("layerPROBE"), true);
        return ERR_NOERROR;
    }
    static ZKSensor* Create(XJLogFileList& logs) { return new WinUSBStandIn(logs); }
    static std::mutex s_Lock;
    static std::vector<int32> s_Probed;
};
std::mutex WinUSBStandIn::s_Lock;
std::vector<int32> WinUSBStandIn::s_Probed;

TEST(InterfaceScanner, WinUSBProbesInstancesUntilOneIsNotPresent)
{
    SensorCreateFunction previous = nullptr;
    ASSERT_TRUE(RegisterSensorClass(48, &WinUSBStandIn::Create, &previous));
    WinUSBStandIn::s_Probed.clear();
    {
        XJLogFileList logs;
        InterfaceScanner scanner(logs);
        ParamExchange start = OnlyKind("IP_ScanHWWinUSB", 48, "layerPROBE");
        ASSERT_EQ(scanner.StartScan(start), 0);
        ParamExchange out;
        EXPECT_GE(WaitDone(scanner, out, 10000), 100.0);
        EXPECT_EQ(IntParam(out, "IA_Found"), 2);
        EXPECT_EQ(TextParam(out, "IA_ScanStatus").find("-> WinUSB"), std::string::npos) << "ended normally";
        for (int32 index = 0; index < 2; ++index) {
            ParamExchange entry;
            entry.SetParameter("IP_Index", index, true);
            ASSERT_EQ(scanner.GetResult(entry), 0);
            EXPECT_EQ(IntParam(entry, "IP_DeviceInstance"), index);
            EXPECT_EQ(TextParam(entry, "IP_Interface"), "WinUSB");
            EXPECT_EQ(TextParam(entry, "SA_Sensor"), "layerPROBE");
        }
    }
    RegisterSensorClass(48, previous);
    EXPECT_EQ(WinUSBStandIn::s_Probed, (std::vector<int32>{0, 1, 2}));
}

TEST(InterfaceScanner, RefusalsAndAnEmptySearch)
{
    XJLogFileList logs;
    InterfaceScanner scanner(logs);
    ParamExchange multi = OnlyKind("", 57, "MultiSensor");
    EXPECT_EQ(scanner.StartScan(multi), ERR_CANNOT_OPEN);
    EXPECT_NE(scanner.m_ScannerErrorMsg.GetText().Find("SensorFinder for MultiSensor is not allowed"), -1);
    scanner.m_ScannerErrorMsg.Clear();
    ParamExchange range = OnlyKind("", 76, "none");
    EXPECT_EQ(scanner.StartScan(range), ERR_WRONG_PARAMETER);
    scanner.m_ScannerErrorMsg.Clear();

    ParamExchange nothing = OnlyKind("", 24, "PRX4168");
    ASSERT_EQ(scanner.StartScan(nothing), 0);
    EXPECT_EQ(scanner.ThreadCount(), 0u);
    ParamExchange out;
    EXPECT_EQ(Progress(scanner, out), 100.0);
    EXPECT_EQ(IntParam(out, "IA_Found"), 0);
    ParamExchange entry;
    entry.SetParameter("IP_Index", int32_t(0), true);
    EXPECT_EQ(scanner.GetResult(entry), ERR_WRONG_PARAMETER) << "no entry at all";
}

}  // namespace
