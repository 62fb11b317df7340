// The scanner's enumeration of serial ports from a fake sysfs tree with its
// skip table, and the WinUSB thread's walk over device instances on the
// fake USB back end.
#include "FinderTestUtil.h"

#include "FakeUsbDevice.h"

#include "Base/DriverUtil.h"
#include "Base/XJTextUtil.h"

#include "Platform/PlatformDevices.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Interfaces/HWInterface.h"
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
    FakeTtyTree() { Platform::SetDeviceTreeRoots((m_Root + "/sys").c_str(), (m_Root + "/dev").c_str()); }
    ~FakeTtyTree() { Platform::SetDeviceTreeRoots(nullptr, nullptr); }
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
        const std::string removed =
            c.qj8662Removed
                ? "\r\n\tRemove invalid serial devices (" + tree.Dev("ttyUSB1") + ", " + tree.Dev("ttyUSB2") + ")"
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

// A WinUSB sensor for the search: it opens through the core and the real
// WinUSB interface (on the fake USB back end) and asks the device for its
// serial number over the bulk pipes.
constexpr const char* kProbeGuid = "3f0c6a51-9b2e-4d71-8e05-c7a4b2d19f36";
constexpr uint16 kProbeVendor = 0x4e56;
constexpr uint16 kProbeProduct = 0x0230;

class WinUSBProbeSensor : public ZKSensor {
public:
    explicit WinUSBProbeSensor(XJLogFileList& logs) : ZKSensor(logs) {}
    bool IsInterfaceSupported(int32 kind) override { return (kind == 0 ? m_InterfaceType : kind) == 7; }
    int32 SensorType() override { return 48; }
    const char* SensorTypeName() override { return "layerPROBE"; }
    int32 BytesPerFrameFromSensor() override { return 0; }
    ERR_CODE Open(ParamExchange& params) override
    {
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            s_Probed.push_back(IntParam(params, "IP_DeviceInstance"));
        }
        params.SetParameter("CP_InterfaceGuid", XJStringA(kProbeGuid), true);
        params.SetParameter("CP_InEndpoint", int32_t(0x81), true);
        params.SetParameter("CP_OutEndpoint", int32_t(0x02), true);
        params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
        return ZKSensor::Open(params);
    }
    ERR_CODE DetectSensor(ParamExchange& params, bool, double*) override
    {
        HWInterface* hw = CmdHWDev();
        if (!hw) {
            return ERR_NOT_OPEN;
        }
        ParamExchange ask;
        ask.SetParameter("SP_CmdStr", XJBinaryBuffer("ID?\r", 4), true);
        double rest = 2000.0;
        int offset = 0;
        char serial[7] = {};
        int read = 0;
        if (hw->SendCmdToSensor(ask) != 0 ||
            hw->WaitForData(XJBinaryBuffer("SN", 2), &rest, &offset, true, false, false) != 0 ||
            hw->ReadData(serial, 6, &read, &rest, false) != 0 || read != 6) {
            return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, "WinUSBProbeSensor::DetectSensor",
                                             "no serial number");
        }
        params.SetParameter("SA_Sensor", XJStringA("layerPROBE"), true);
        params.SetParameter("SA_SerialNumber", XJStringA(serial), true);
        return ERR_NOERROR;
    }
    static ZKSensor* Create(XJLogFileList& logs) { return new WinUSBProbeSensor(logs); }
    static std::mutex s_Lock;
    static std::vector<int32> s_Probed;
};
std::mutex WinUSBProbeSensor::s_Lock;
std::vector<int32> WinUSBProbeSensor::s_Probed;

// Answers "ID?\r" with its serial number, once per request.
class SerialAnswerer {
public:
    SerialAnswerer(std::shared_ptr<FakeUsbDevice> device, std::string serial)
        : m_Device(std::move(device)), m_Serial(std::move(serial)), m_Thread([this] { Run(); })
    {
    }
    ~SerialAnswerer()
    {
        m_Stop.store(true);
        m_Thread.join();
    }

private:
    void Run()
    {
        size_t answered = 0;
        while (!m_Stop.load()) {
            const std::string got = m_Device->Received(0x02);
            size_t asked = 0;
            for (size_t at = got.find("ID?\r"); at != std::string::npos; at = got.find("ID?\r", at + 4)) {
                ++asked;
            }
            for (; answered < asked; ++answered) {
                m_Device->SendIn(0x81, m_Serial);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::shared_ptr<FakeUsbDevice> m_Device;
    std::string m_Serial;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

TEST(InterfaceScanner, WinUSBProbesInstancesUntilOneIsNotPresent)
{
    FakeUsbTree tree;
    ASSERT_TRUE(tree.Ok());
    GUID guid{};
    ASSERT_TRUE(StringToGuid(kProbeGuid, guid));
    ASSERT_TRUE(RegisterUsbInterfaceClass(guid, kProbeVendor, kProbeProduct, 0));
    FakeUsbBackend backend;
    const std::shared_ptr<FakeUsbDevice> devices[2] = {FakeUsbDevice::Bulk(), FakeUsbDevice::Bulk()};
    backend.AddDevice(tree.AddInterface("1-1", kProbeVendor, kProbeProduct, 0, 1, 2), devices[0]);
    backend.AddDevice(tree.AddInterface("1-2", kProbeVendor, kProbeProduct, 0, 1, 3), devices[1]);
    // A device of another product is no instance.
    backend.AddDevice(tree.AddInterface("1-3", kProbeVendor, 0x0231, 0, 1, 4), FakeUsbDevice::Bulk());
    SerialAnswerer first(devices[0], "SN0001");
    SerialAnswerer second(devices[1], "SN0002");

    SensorCreateFunction previous = nullptr;
    ASSERT_TRUE(RegisterSensorClass(48, &WinUSBProbeSensor::Create, &previous));
    WinUSBProbeSensor::s_Probed.clear();
    {
        XJLogFileList logs;
        InterfaceScanner scanner(logs);
        ParamExchange start = OnlyKind("IP_ScanHWWinUSB", 48, "layerPROBE");
        ASSERT_EQ(scanner.StartScan(start), 0);
        ParamExchange out;
        EXPECT_GE(WaitDone(scanner, out, 10000), 100.0);
        EXPECT_EQ(IntParam(out, "IA_Found"), 2) << TextParam(out, "IA_ScanStatus");
        EXPECT_EQ(TextParam(out, "IA_ScanStatus").find("-> WinUSB"), std::string::npos) << "ended normally";
        for (int32 index = 0; index < 2; ++index) {
            ParamExchange entry;
            entry.SetParameter("IP_Index", index, true);
            ASSERT_EQ(scanner.GetResult(entry), 0);
            EXPECT_EQ(IntParam(entry, "IP_DeviceInstance"), index);
            EXPECT_EQ(TextParam(entry, "IP_Interface"), "WinUSB");
            EXPECT_EQ(TextParam(entry, "SA_Sensor"), "layerPROBE");
            EXPECT_EQ(TextParam(entry, "SA_SerialNumber"), index == 0 ? "SN0001" : "SN0002");
        }
    }
    RegisterSensorClass(48, previous);
    UnregisterDeviceInterfaceClass(guid);
    EXPECT_EQ(WinUSBProbeSensor::s_Probed, (std::vector<int32>{0, 1, 2}));
    for (const std::shared_ptr<FakeUsbDevice>& device : devices) {
        EXPECT_EQ(device->Received(0x02), "ID?\r") << "asked once";
        EXPECT_EQ(device->OpenCount(), 1);
        EXPECT_EQ(device->OpenDeviceHandles(), 0) << "closed after its probe";
        EXPECT_EQ(device->OpenInterfaceHandles(), 0);
    }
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

// A sensor found again on another path is merged only when that path is new:
// a path is known when it is a whole line of the merged text, not a part of one.
TEST(InterfaceScanner, KnownPathTextsAreWholeLines)
{
    struct Case {
        const char* name;
        const char* merged;
        const char* found;
        bool known;
    };
    const Case cases[] = {
        {"prefix of a longer address", "10.215.9.11", "10.215.9.1", false},
        {"same address", "10.215.9.1", "10.215.9.1", true},
        {"second line", "10.215.9.1\r\n10.215.9.11", "10.215.9.11", true},
        {"first line", "10.215.9.11\r\n10.215.9.1", "10.215.9.1", true},
        {"inside a line", "10.215.9.1\r\n10.215.9.11", "215.9", false},
        {"empty text", "10.215.9.1", "", true},
        {"nothing merged yet", "", "eth0", false},
        {"two lines both known", "eth0\r\neth1\r\neth2", "eth2\r\neth0", true},
        {"two lines one new", "eth0\r\neth1", "eth1\r\neth3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsKnownPathText(XJStringA(c.merged), XJStringA(c.found)), c.known) << c.name;
    }
}
