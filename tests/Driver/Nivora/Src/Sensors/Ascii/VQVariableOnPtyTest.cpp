// A model that sends the variable data format, on the simulated sensor's
// pty: the frames are split out of the shared link and converted in order.
#include "AsciiSensorSim.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class VqvSensor : public SensorVQ {
public:
    explicit VqvSensor(XJLogFileList& logs) : SensorVQ(logs) { m_VariableDecoder = new VariableFormatDecoder(); }
    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override { return 51; }
    const char* SensorTypeName() override { return "VQVARTEST"; }
    int32 MaxValuesPerFrame() override { return 3; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return ERR_NOERROR; }
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override
    {
        m_ValsPerFrameFromSensor.store(3);
        CalcTransmittedData();
        return SensorVQ::InitAtOpen(params, specialTimeout);
    }
    // The opening's empty line got no prompt in time: it is still to come.
    bool PromptOutstanding() const { return m_LatePromptPossible.load(); }
};

const char* VqvScript()
{
    return "dialect prompt\n"
           "name VQVARTEST\n"
           "answer ECHO ON\n"
           "answer OUTSEL V1 V2 V3\n"
           "stream order V1 V2 V3\n"
           "stream outputs OUTSEL\n"
           "stream serial variable\n"
           "stream rate 2000\n"
           "stream start off\n";
}

}  // namespace

TEST(VQVariableOnPty, FramesArriveWholeAndInOrder)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadScriptText(VqvScript(), &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    XJLogFileList logs;
    VqvSensor sensor(logs);
    ParamExchange p;
    p.SetParameter("CP_BaseLevelTimeout", 2000.0, true);
    p.SetParameter("IP_Interface", XJStringA("RS232"), true);
    p.SetParameter("IP_Port", XJStringA(sim.PortPath().c_str()), true);
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    ASSERT_EQ(sensor.Open(p), ERR_NOERROR) << sensor.m_SensorErrorMsg.GetText().c_str();
    // A prompt of the opening's resynchronisation that came late (a loaded
    // machine) is no frame data: the device has written every answer, and
    // an outstanding prompt is in the driver's buffer, before the clear.
    // One that came just after the wait gave up went with the opening's
    // own clear and never shows: then the wait runs out, and that is fine.
    ASSERT_TRUE(WaitUntil([&] { return sim.AnswersOut(); }));
    if (sensor.PromptOutstanding()) {
        WaitUntil([&] { return sensor.DataHWDev()->m_RingBuffer.BufferFilled() >= 4; });
    }
    sensor.ClearUnreadErrors("VQVariableOnPty", "", true);
    ASSERT_EQ(sensor.ClearData(false), ERR_NOERROR);
    sim.SetStreamLimit(400);
    sim.SetStreaming(true);

    std::vector<int32> raw(3 * 64);
    std::vector<double> scaled(raw.size());
    std::vector<int32> firsts;
    for (const WaitDeadline end; !end.Passed() && firsts.size() < 300;) {
        int32 read = 0;
        double ts = 0.0;
        sensor.ClearUnreadErrors("VQVariableOnPty", "", true);
        ASSERT_EQ(sensor.TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &ts), ERR_NOERROR)
            << sensor.m_SensorErrorMsg.GetText().c_str();
        for (int32 k = 0; k + 3 <= read; k += 3) {
            // Value c of frame n is (n + 7c) % 60000 + 1.
            EXPECT_EQ(raw[size_t(k + 1)], raw[size_t(k)] + 7);
            EXPECT_EQ(raw[size_t(k + 2)], raw[size_t(k)] + 14);
            firsts.push_back(raw[size_t(k)]);
        }
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_GE(firsts.size(), 300u);
    // Three values of 3 bytes and the flags byte, once the link told the output.
    EXPECT_EQ(sensor.m_VariableDecoder->FrameLen(), 10);
    for (size_t i = 1; i < firsts.size(); ++i) {
        ASSERT_EQ(firsts[i], firsts[i - 1] + 1) << i;
    }
    sensor.Close();
    sim.Stop();
}

// A frame of 60 three-byte values whose bytes all carry the continuation
// bit: each value stops after its five groups, so 60 of them would read
// 120 bytes past a frame that ends the buffer.
TEST(VQVariableFrames, OverlongValuesStopAtTheFrameEnd)
{
    XJLogFileList logs;
    VqvSensor sensor(logs);
    sensor.m_DataOutInterface.store(1);
    const int32 values = 60;
    ASSERT_EQ(sensor.m_VariableDecoder->CalcFrameLen(values, nullptr), 3 * values + 1);
    std::vector<uint8> frame(size_t(3 * values + 1), 0x80);
    frame[frame.size() - 2] = 0x01;
    frame.back() = 0x00;
    const int32 count = int32(frame.size());
    int32 position = 0;
    ASSERT_TRUE(sensor.CheckFrameStart(frame.data(), count, position));
    ASSERT_EQ(position, 0);
    for (int32 j = 0; j < values; ++j) {
        double companion = 0.0;
        sensor.ExtractRawValue(frame.data(), position, j, companion);
        ASSERT_LE(position, count) << "value " << j;
    }
}
