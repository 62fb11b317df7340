// libNivora.so from outside: a bus sensor measures on request and as a
// continuous stream, into TransferDataTS. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// On a loaded machine the simulator's thread may not run within the sensor's
// answer time: the open waits longer for each answer (an answering simulator
// is not slowed by it).
int32_t MeasuringOpenOnSimulator(int32_t handle, const char* port)
{
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    return OpenSensorRS232(handle, port);
}

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

double ApiDouble(int32_t handle, const char* name)
{
    double value = -12345.0;
    GetParameterDouble(handle, name, &value);
    return value;
}

class MeasuringOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const img::MapBlock& b : img::MeasuringSensor()) {
            m_Sim.SetBlock(b.index, b.page, b.bytes);
        }
        m_Sim.SetMeasureValue(0, 12345);
        m_Sim.SetMeasureValue(1, 500);
        m_Sim.SetMeasureValue(2, 3000000000u);
        m_Sim.SetState(0x0102);
        // Answered at once: these tests time the driver, not the sensor.
        m_Sim.SetPaced(false);
        ASSERT_TRUE(m_Sim.Start());
        m_Handle = CreateSensorInstance(43);
        ASSERT_GT(m_Handle, 0);
    }

    void TearDown() override
    {
        ReleaseSensorInstance(m_Handle);
        m_Sim.Kill();
    }

    Sim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(MeasuringOverTheApi, AMeasureRequestGivesScaledFramesWithStateAndCounter)
{
    // No rate and no address given: 115200 baud, address 126.
    ASSERT_EQ(0, MeasuringOpenOnSimulator(m_Handle, m_Sim.PortPath().c_str())) << ApiError(m_Handle);
    EXPECT_EQ(115200, m_Sim.DriverLineRate());
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_DrvSetting"));
    EXPECT_EQ(126, ApiInt(m_Handle, "IA_SensorAddress"));

    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    EXPECT_EQ(5, ApiInt(m_Handle, "IA_ValuesPerFrame"));
    const int32_t indexes[] = {0, 1, 2, 32, 33};
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(indexes[n - 1], ApiInt(m_Handle, ("IA_Index" + std::to_string(n)).c_str())) << n;
    }
    EXPECT_EQ(-5.0, ApiDouble(m_Handle, "IA_Scaled_RangeMin2"));
    EXPECT_EQ(5.0, ApiDouble(m_Handle, "IA_Scaled_RangeMax2"));

    m_Sim.ClearRequests();
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Measure")) << ApiError(m_Handle);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    char item[4];
    std::string sent;
    const std::vector<uint8_t> request = m_Sim.Requests()[0].raw;
    for (uint8_t b : request) {
        std::snprintf(item, sizeof item, sent.empty() ? "%02X" : " %02X", b);
        sent += item;
    }
    EXPECT_EQ("10 7E 01 4C CB 16", sent);

    std::vector<int32_t> raw(100);
    std::vector<double> scaled(100);
    int32_t read = 0;
    double stamp = 0.0;
    ASSERT_EQ(0, TransferDataTS(m_Handle, raw.data(), scaled.data(), 100, &read, &stamp)) << ApiError(m_Handle);
    ASSERT_EQ(10, read);
    for (int frame = 0; frame < 2; ++frame) {
        const double* v = scaled.data() + 5 * frame;
        EXPECT_NEAR(12.345, v[0], 1e-9);
        EXPECT_EQ(12345, raw[size_t(5 * frame)]);
        EXPECT_EQ(0.0, v[1]);
        EXPECT_EQ(500, raw[size_t(5 * frame + 1)]);
        EXPECT_EQ(3000000000.0, v[2]);
        EXPECT_EQ(258.0, v[3]);
    }
    EXPECT_EQ(scaled[4] + 1.0, scaled[9]) << "the counter of the second frame";
    EXPECT_EQ(0, CloseSensor(m_Handle));
}

TEST_F(MeasuringOverTheApi, AContinuousStreamReachesTheTransferInOrder)
{
    m_Sim.SetStreamPeriod(1.0);
    m_Sim.SetStrayByteEvery(7);
    m_Sim.SetBusyTelegramEvery(5);
    ASSERT_EQ(0, MeasuringOpenOnSimulator(m_Handle, m_Sim.PortPath().c_str())) << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_ContinuousMode")) << ApiError(m_Handle);
    EXPECT_EQ(2, ApiInt(m_Handle, "SA_ContinuousSendMode"));

    int64_t frames = 0;
    int64_t gaps = 0;
    int next = -1;
    // At least 800 ms and 101 frames; a loaded machine may need longer for them.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(20);
    std::vector<int32_t> raw(2000);
    std::vector<double> scaled(2000);
    while (std::chrono::steady_clock::now() < deadline &&
           (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(800) || frames <= 100)) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), 2000, &read, &stamp);
        // A stray byte is reported as a warning; the values came all the same.
        ASSERT_TRUE(r == 0 || r == -26) << r << ": " << ApiError(m_Handle);
        for (int32_t at = 0; at + 5 <= read; at += 5) {
            const int counter = raw[size_t(at + 4)];
            if (next >= 0 && counter != next) {
                ++gaps;
            }
            next = (counter + 1) & 0xFF;
            ++frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(frames, 100);
    EXPECT_EQ(0, gaps);
    // A command ends the stream; the sensor answers it.
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_ControllerInfo")) << ApiError(m_Handle);
    EXPECT_FALSE(m_Sim.IsStreaming());
}

}  // namespace
