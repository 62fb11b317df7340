// One fake bulk device registered under an interface GUID, and an interface
// owned by a fake sensor whose log lines the test can read.
#pragma once

#include "FakeUsbDevice.h"

#include "Base/DriverUtil.h"
#include "Base/XJTextUtil.h"
#include "Src/Interfaces/HWWinUSB.h"
#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <memory>
#include <string>

constexpr const char* kTestGuidText = "6e1c0a52-3b7d-4f2e-9a41-58c2d0b7e914";
constexpr uint16 kTestVendor = 0x4e56;
constexpr uint16 kTestProduct = 0x0114;
constexpr uint8 kIn = 0x81;
constexpr uint8 kOut = 0x02;

struct WinUsbRig {
    explicit WinUsbRig(int32 sensorType = 1) : sensor(sensorType), log(sensor.Logs()), hw(&sensor, sensor.Logs()) {}

    // The sensor core's open sequence; the error stays in the sensor.
    int32 Open(ParamExchange& params) { return sensor.OpenHWInterface(params, &hw); }
    std::string SensorErrorText() { return sensor.SensorError().GetText().c_str(); }

    FakeSensor sensor;
    LogCapture log;
    HWWinUSB hw;
};

class WinUsbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.Ok());
        ASSERT_TRUE(StringToGuid(kTestGuidText, guid));
        ASSERT_TRUE(RegisterUsbInterfaceClass(guid, kTestVendor, kTestProduct, 0));
        device = FakeUsbDevice::Bulk();
        path = tree.AddInterface("1-1", kTestVendor, kTestProduct, 0, 1, 2);
        backend.AddDevice(path, device);
    }

    void TearDown() override { UnregisterDeviceInterfaceClass(guid); }

    static ParamExchange OpenParams()
    {
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
        params.SetParameter("CP_InterfaceGuid", XJStringA(kTestGuidText), true);
        params.SetParameter("CP_InEndpoint", int32_t(kIn), true);
        params.SetParameter("CP_OutEndpoint", int32_t(kOut), true);
        return params;
    }

    // The four default reads armed on the IN pipe.
    bool ReadsArmed(int count = HWUSBBuffered::kDefaultReadBufCnt)
    {
        return WaitUntil([&] { return device->PendingReads(kIn) == count; });
    }

    FakeUsbTree tree;
    FakeUsbBackend backend;
    std::shared_ptr<FakeUsbDevice> device;
    GUID guid{};
    std::string path;
};

// A thread of this process carries the name.
inline bool ThreadNamed(const std::string& name)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        return false;
    }
    bool found = false;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) {
            found = true;
            break;
        }
    }
    closedir(tasks);
    return found;
}

// Everything unread in the interface's ring buffer.
inline std::string TakeRingBuffer(HWInterface& hw)
{
    const int filled = hw.m_RingBuffer.BufferFilled();
    std::string bytes(size_t(filled), '\0');
    int read = 0;
    double timeout = 0.0;
    hw.ReadData(bytes.data(), filled, &read, &timeout, false);
    bytes.resize(size_t(read));
    return bytes;
}
