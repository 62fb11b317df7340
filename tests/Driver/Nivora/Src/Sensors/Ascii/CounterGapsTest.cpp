// The families whose Ethernet packets carry a frame counter, each opened on
// its simulator over loopback: two equal gaps in the counter before one
// data call are two losses, and that call names the frames and values of
// both ("Lost (F frames, V values)", as the program's worker reads it).
#include "VQEthTestSensor.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/SimOpen.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

std::vector<int32_t> GapValues(int count)
{
    std::vector<int32_t> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(1000 + i);
    }
    return v;
}

std::string GapLE32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += char((v >> (8 * i)) & 0xFF);
    }
    return out;
}

// The frames and values the "Lost (...)" parts of a text name.
void NamedLoss(const std::string& text, int64_t& frames, int64_t& values)
{
    static const std::regex kLost("Lost \\(([0-9]+) frames, ([0-9]+) values\\)");
    frames = 0;
    values = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kLost), end; it != end; ++it) {
        frames += std::stoll((*it)[1].str());
        values += std::stoll((*it)[2].str());
    }
}

struct CounterFamily {
    const char* name;
    // Loads the script and starts the simulator.
    std::function<bool(AsciiSensorSim&, std::string&)> start;
    // Makes and opens the sensor on the simulator.
    std::function<ERR_CODE(AsciiSensorSim&, XJLogFileList&, std::unique_ptr<ZKSensor>&)> open;
    // A packet of frames frames whose first has the number counter.
    std::function<std::string(uint32_t counter, int frames)> packet;
    int valuesPerFrame;
};

ERR_CODE OpenVQ(AsciiSensorSim& sim, XJLogFileList& logs, std::unique_ptr<ZKSensor>& sensor, int32 headerKind)
{
    auto* vq = new VQEthTestSensor(logs, 71);
    sensor.reset(vq);
    vq->m_HeaderKind.store(headerKind);
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
    p.SetParameter("IP_DataPort", int32_t(sim.DataTcpPort()), true);
    return OpenOnSimulator(*sensor, p);
}

// The test's packets alone reach the driver: the simulator's own stream is off.
bool StartModel(AsciiSensorSim& sim, const char* model, std::string& error)
{
    if (!sim.LoadModel(model, &error)) {
        return false;
    }
    sim.SetStreaming(false);
    return sim.StartTcp();
}

bool StartVQ(AsciiSensorSim& sim, std::string& error)
{
    if (!sim.LoadScriptText(VQEthTestScript(), &error)) {
        return false;
    }
    sim.SetStreaming(false);
    if (!sim.StartTcp()) {
        return false;
    }
    sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    return true;
}

const std::vector<CounterFamily>& CounterFamilies()
{
    static const std::vector<CounterFamily> families = {
        {"VQ measurement packets", StartVQ,
         [](AsciiSensorSim& sim, XJLogFileList& logs, std::unique_ptr<ZKSensor>& sensor) {
             return OpenVQ(sim, logs, sensor, 2);
         },
         [](uint32_t counter, int frames) { return NivoraSim::EthernetPacket(2, counter, GapValues(3 * frames), 3); },
         3},
        {"VQ data packets", StartVQ,
         [](AsciiSensorSim& sim, XJLogFileList& logs, std::unique_ptr<ZKSensor>& sensor) {
             return OpenVQ(sim, logs, sensor, 0);
         },
         [](uint32_t counter, int frames) { return NivoraSim::EthernetPacket(0, counter, GapValues(3 * frames), 3); },
         3},
        {"HMQ8662", [](AsciiSensorSim& sim, std::string& error) { return StartModel(sim, "HMQ8662", error); },
         [](AsciiSensorSim& sim, XJLogFileList& logs, std::unique_ptr<ZKSensor>& sensor) {
             sensor.reset(ZKSensor::CreateSensor(32, &logs));
             ParamExchange p;
             p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
             p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
             p.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
             p.SetParameter("IP_DataPort", int32_t(sim.DataTcpPort()), true);
             p.SetParameter("CP_CheckMatchingSensor", int32_t(1), true);
             return sensor ? OpenOnSimulator(*sensor, p) : ERR_FUNCTION_NOT_SUPPORTED;
         },
         [](uint32_t counter, int frames) {
             // Three measurements and the time stamp: ten values a frame.
             std::string bytes;
             for (int f = 0; f < frames; ++f) {
                 bytes += NivoraSim::HMQ8662Frame(1000 + f, {{0, 0, 100 + f}, {0, 0, 200}, {0, 0, 300}});
             }
             return NivoraSim::HMQ8662Packet(32, uint16_t(frames), counter, bytes);
         },
         10},
        {"QJ4618 controller KH0310",
         [](AsciiSensorSim& sim, std::string& error) { return StartModel(sim, "KH0310", error); },
         [](AsciiSensorSim& sim, XJLogFileList& logs, std::unique_ptr<ZKSensor>& sensor) {
             sensor.reset(ZKSensor::CreateSensor(54, &logs));
             ParamExchange p;
             p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
             p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
             p.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
             return sensor ? OpenOnSimulator(*sensor, p) : ERR_FUNCTION_NOT_SUPPORTED;
         },
         [](uint32_t counter, int frames) {
             std::string bytes;
             for (int f = 0; f < frames; ++f) {
                 bytes += GapLE32(uint32_t(100 + f)) + GapLE32(uint32_t(1100 + f));
             }
             return AsciiSensorSim::QJ4618Packet({1, 1}, 0x11223344u, 8, uint16_t(frames), counter, bytes);
         },
         2},
    };
    return families;
}

class CounterGaps : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        if (m_Sim) {
            m_Sim->Stop();
        }
        m_Sim.reset();
    }

    std::string Error() const { return m_Sensor ? m_Sensor->m_SensorErrorMsg.GetText().c_str() : ""; }

    XJLogFileList m_Logs;
    std::unique_ptr<AsciiSensorSim> m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
};

TEST_F(CounterGaps, TwoEqualGapsBeforeOneDataCallAreBothNamed)
{
    for (const CounterFamily& family : CounterFamilies()) {
        SCOPED_TRACE(family.name);
        TearDown();
        m_Sim.reset(new AsciiSensorSim());
        std::string error;
        ASSERT_TRUE(family.start(*m_Sim, error)) << error;
        ASSERT_EQ(family.open(*m_Sim, m_Logs, m_Sensor), ERR_NOERROR) << Error();
        ASSERT_TRUE(WaitUntil([&] { return m_Sim->DataPeer(); }));

        // The counter's start, taken whole; an output learnt from the first
        // packet may be told on the way.
        const int vpf = family.valuesPerFrame;
        ASSERT_TRUE(m_Sim->SendData(family.packet(100, 10)));
        int32 values = 0;
        ASSERT_TRUE(WaitUntil([&] { return m_Sensor->DataAvail(values), values >= 10 * vpf; })) << Error();
        std::vector<int32> raw(static_cast<size_t>(values));
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        m_Sensor->TransferData(raw.data(), scaled.data(), values, &read, &stamp);
        ASSERT_EQ(read, values) << Error();
        m_Sensor->m_SensorErrorMsg.Clear();

        // 110 expected, 115 came; 117 expected, 122 came.
        ASSERT_TRUE(m_Sim->SendData(family.packet(115, 1) + family.packet(116, 1) + family.packet(122, 1)));
        HWInterface* data = m_Sensor->DataHWDev();
        ASSERT_NE(data, nullptr);
        const int32 wanted = 3 * m_Sensor->BytesPerFrameInRingBuffer();
        ASSERT_TRUE(WaitUntil([&] { return data->m_RingBuffer.BufferFilled() >= wanted; }));
        EXPECT_EQ(m_Sensor->DataAvail(values), ERR_WARNING) << Error();
        EXPECT_EQ(values, 3 * vpf);
        int64_t frames = 0;
        int64_t named = 0;
        NamedLoss(Error(), frames, named);
        EXPECT_EQ(frames, 10) << Error();
        EXPECT_EQ(named, 10 * vpf) << Error();
    }
}

}  // namespace
