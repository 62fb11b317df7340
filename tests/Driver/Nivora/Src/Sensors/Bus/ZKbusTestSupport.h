// Helpers of the bus-sensor tests: the sensor object as the factory makes
// it, a simulated bus sensor on a pseudo-terminal with a block map, and
// readable answers.
#pragma once

#include "Src/Sensors/Bus/SensorOnZKbus.h"

#include "Support/LogCapture.h"
#include "Support/SimOpen.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ZKbusTest {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

struct SensorDeleter {
    void operator()(ZKbus* sensor) const
    {
        ZKSensor* base = sensor;
        CloseAndDeleteSensor(base);
    }
};
using BusSensorPtr = std::unique_ptr<ZKbus, SensorDeleter>;

// The object of type code 43, made by the factory.
inline BusSensorPtr MakeBusSensor(XJLogFileList* logs = nullptr)
{
    ZKSensor* sensor = ZKSensor::CreateSensor(SensorOnZKbus::kType, logs);
    ZKbus* bus = dynamic_cast<ZKbus*>(sensor);
    EXPECT_NE(bus, nullptr);
    if (!bus) {
        CloseAndDeleteSensor(sensor);
    }
    return BusSensorPtr(bus);
}

template <class Text>
std::string Str(const Text& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

inline std::string ErrorText(const ZKSensor& sensor)
{
    return Str(sensor.m_SensorErrorMsg.GetText());
}

inline int32 IntParam(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline std::string StringParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? Str(e->m_StringValue) : std::string("<missing>");
}

inline ParamExchange Command(const char* name)
{
    return ParamExchange(XJStringA(name));
}

inline void SetBytes(ParamExchange& params, const char* name, const std::vector<uint8>& bytes)
{
    params.SetParameter(name, XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
}

inline std::vector<uint8> Bytes(const std::string& text)
{
    return std::vector<uint8>(text.begin(), text.end());
}

inline std::string HexOf(const std::vector<uint8>& bytes)
{
    std::string text;
    char item[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i ? " %02X" : "%02X", bytes[i]);
        text += item;
    }
    return text;
}

// A request as "<service> <block>:<index>+<length> p<page>" for comparing logs.
inline std::string Describe(const Sim::Request& r)
{
    const char* names[] = {"status",   "ident", "address",   "chain", "read",
                           "readpage", "write", "writepage", "exch",  "ack"};
    std::string text = names[int(r.service)];
    if (r.block >= 0) {
        char item[40];
        std::snprintf(item, sizeof item, " %02x:%d+%d", r.block, r.index, r.length);
        text += item;
    }
    if (r.page >= 0) {
        text += " p" + std::to_string(r.page);
    }
    return text;
}

inline std::vector<std::string> Described(const std::vector<Sim::Request>& requests)
{
    std::vector<std::string> out;
    for (const Sim::Request& r : requests) {
        out.push_back(Describe(r));
    }
    return out;
}

// The simulator's measuring sensor (ZKbusImages::MeasuringSensor).
inline std::vector<img::MapBlock> MeasuringSensor()
{
    return img::MeasuringSensor();
}

// A simulated bus sensor with a block map, and the sensor object.
class BusOnPty : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_Sensor.reset();
        m_Sim.Kill();
    }

    void Start(const std::vector<img::MapBlock>& blocks)
    {
        for (const img::MapBlock& b : blocks) {
            m_Sim.SetBlock(b.index, b.page, b.bytes);
        }
        // Answered at once: these tests time the driver, not the sensor.
        m_Sim.SetPaced(false);
        ASSERT_TRUE(m_Sim.Start());
        m_Sensor = MakeBusSensor(&m_Logs);
        ASSERT_NE(m_Sensor, nullptr);
    }

    // Opened on the simulator's port; automatic set-up reads all blocks.
    ERR_CODE Open(bool readAllBlocks = true)
    {
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        p.SetParameter("IP_AutomaticMode", int32_t(readAllBlocks ? 1 : 0), true);
        return OpenOnSimulator(*m_Sensor, p);
    }

    ERR_CODE Run(ParamExchange& params) { return m_Sensor->SensorCommand(params); }

    // The sensor's interfaces keep their own copy of its log list, so a capture
    // must outlive the sensor, even when an assertion ends the test early.
    LogCapture& CaptureLogs()
    {
        m_Capture = std::make_unique<LogCapture>(m_Logs);
        return *m_Capture;
    }

    Sim m_Sim;
    XJLogFileList m_Logs;
    std::unique_ptr<LogCapture> m_Capture;
    BusSensorPtr m_Sensor;
};

}  // namespace ZKbusTest
