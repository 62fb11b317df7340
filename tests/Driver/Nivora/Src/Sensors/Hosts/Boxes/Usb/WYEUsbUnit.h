// The simulated WYE unit on a fake bulk USB device (OUT 0x01, IN 0x82 on the
// interface associated with its first) and a driver instance for it: the
// host's lines go to the unit's script, its answers come back in 5-byte
// chunks. Shared by the WYE's USB tests and its long USB tests.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "FakeUsbDevice.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wye_usb {

using NivoraSim::AsciiSensorSim;

// Any ids: the caller's pair stands for the unit's interface GUID.
constexpr uint16 kVendor = 0x0e1d;
constexpr uint16 kProduct = 0x0468;
constexpr uint8 kIn = 0x82;
constexpr uint8 kOut = 0x01;

inline std::string ErrorText(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

inline std::string Text(int32_t handle, const char* name)
{
    char text[4096] = {};
    uint32_t length = sizeof text;
    GetParameterString(handle, name, text, &length);
    return text;
}

inline double Number(int32_t handle, const char* name)
{
    double value = -1.0;
    GetParameterDouble(handle, name, &value);
    return value;
}

class WYEOverUsb : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("WYE", &error)) << error;
        m_Sim.SetEntry("answer", "OUTPUT", "USB");
        m_Device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
            {0, {{0, {}}}},
            {1, {{0, {{kIn, Platform::kUsbPipeBulk, 512, 0}, {kOut, Platform::kUsbPipeBulk, 512, 0}}}}}});
        ASSERT_TRUE(m_Tree.Ok());
        m_Backend.AddDevice(m_Tree.AddInterface("1-5", kVendor, kProduct, 0, 1, 9), m_Device);
        m_Device->SetWriteObserver([this](uint8 endpoint, const std::string& bytes) {
            if (endpoint == kOut) {
                HostWrote(bytes);
            }
        });
        m_Handle = CreateSensorInstance(68);
        ASSERT_GT(m_Handle, 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Device->SetWriteObserver(nullptr);
    }

    int32_t Open()
    {
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        SetParameterInt(m_Handle, "IP_UsbVendorId", kVendor);
        SetParameterInt(m_Handle, "IP_UsbProductId", kProduct);
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        return OpenSensorWinUSB(m_Handle, 0);
    }

    // Every Get_ command of the unit, without the slow additional ones.
    int32_t AllParameters()
    {
        SetParameterInt(m_Handle, "SP_Additional", 0);
        return ExecSCmd(m_Handle, "Get_AllParameters");
    }

    // Whole lines to the simulated unit, its answers back in 5-byte chunks.
    void HostWrote(const std::string& bytes)
    {
        std::vector<std::string> answers;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Pending += bytes;
            size_t end;
            while ((end = m_Pending.find("\r\n")) != std::string::npos) {
                const std::string line = m_Pending.substr(0, end + 2);
                m_Pending.erase(0, end + 2);
                m_Lines.push_back(line);
                std::string answer;
                if (m_Sim.AnswerLine(line, answer)) {
                    answers.push_back(answer);
                }
            }
        }
        for (const std::string& answer : answers) {
            for (size_t at = 0; at < answer.size(); at += 5) {
                m_Device->SendIn(kIn, answer.substr(at, 5));
            }
        }
    }

    size_t Count(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return size_t(std::count(m_Lines.begin(), m_Lines.end(), line));
    }

    int32_t Child(int32_t channel = 1)
    {
        SetParameterInt(m_Handle, "SP_Sensor", channel);
        int32_t child = 0;
        return ExecSCmdGetInt(m_Handle, "Get_SensorInstance", "SA_InstanceHandle", &child) == 0 ? child : 0;
    }

    AsciiSensorSim m_Sim;
    FakeUsbTree m_Tree;
    FakeUsbBackend m_Backend;
    std::shared_ptr<FakeUsbDevice> m_Device;
    std::mutex m_Lock;
    std::string m_Pending;
    std::vector<std::string> m_Lines;
    int32_t m_Handle = 0;
};

}  // namespace wye_usb
