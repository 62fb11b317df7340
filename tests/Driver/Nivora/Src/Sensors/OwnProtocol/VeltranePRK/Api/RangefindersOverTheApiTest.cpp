// libNivora.so from outside, against the simulated PRK4454 and PRK442x on
// pseudo-terminals: what goes on the wire, the answers, and the streamed
// distances through TransferDataTS. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

class RangefinderOverTheApi : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    int32_t Open(const char* model, int32_t type, int32_t scaleErrorValues = 2)
    {
        std::string error;
        if (!m_Sim.LoadModel(model, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (m_Prepare) {
            m_Prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(type);
        if (m_Handle <= 0) {
            return -1;
        }
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", scaleErrorValues);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Raw and scaled values until count arrived (or 20 s passed).
    void Collect(size_t count, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        std::vector<int32_t> r(64);
        std::vector<double> s(64);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (raw.size() < count && std::chrono::steady_clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t result = TransferDataTS(m_Handle, r.data(), s.data(), 64, &read, &stamp);
            // A warning (text skipped by the frame search) still delivers the values.
            ASSERT_TRUE(result == 0 || result == -26) << ApiError(m_Handle);
            raw.insert(raw.end(), r.begin(), r.begin() + read);
            scaled.insert(scaled.end(), s.begin(), s.begin() + read);
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    AsciiSensorSim m_Sim;
    std::function<void(AsciiSensorSim&)> m_Prepare;
    int32_t m_Handle = 0;
};

TEST_F(RangefinderOverTheApi, PRK4454BinaryFramesAsDistances)
{
    m_Prepare = [](AsciiSensorSim& sim) { sim.SetEntry("raw", "DT", std::string("\x81\x00\xC0\x00", 4)); };
    ASSERT_EQ(Open("PRK4454", 69), 0) << ApiError(m_Handle);
    const std::vector<std::string> opened = m_Sim.Commands();
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened.front(), "\x1B");
    EXPECT_EQ(opened.back(), "PA\r");

    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
    // The module may not have read it yet.
    WaitUntil([&] { return !SentSince(mark).empty(); });
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"DT\r"}));
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(2, raw, scaled);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_EQ(raw, (std::vector<int32_t>{0, 0}));
    EXPECT_DOUBLE_EQ(scaled[0], double(0.128f));
    EXPECT_DOUBLE_EQ(scaled[1], double(-8.192f));

    mark = m_Sim.Commands().size();
    double temperature = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(m_Handle, "Get_Temperature", "SA_Temperature", &temperature), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(temperature, 21.5);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "TP\r"}));

    mark = m_Sim.Commands().size();
    EXPECT_EQ(ExecSCmd(m_Handle, "SpeedTracking"), -14);
    EXPECT_TRUE(SentSince(mark).empty());
}

TEST_F(RangefinderOverTheApi, PRK4454AsciiLinesAndTheirErrorValue)
{
    for (int32_t mode : {3, 1}) {
        m_Prepare = [](AsciiSensorSim& sim) {
            sim.SetEntry("answer", "SD", "0 0");
            sim.SetEntry("raw", "DT", "D    1.234\r\nDE02\r\n");
        };
        ASSERT_EQ(Open("PRK4454", 69, mode), 0) << ApiError(m_Handle);
        ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        Collect(2, raw, scaled);
        ASSERT_EQ(scaled.size(), 2u);
        EXPECT_EQ(raw[1], 2);
        EXPECT_NEAR(scaled[0], 1.234, 1e-6);
        EXPECT_NEAR(scaled[1], mode == 3 ? -10000000004.0 : 1.234, 1e-6) << "IP_ScaleErrorValues " << mode;
        TearDown();
        m_Handle = 0;
    }
}

TEST_F(RangefinderOverTheApi, PRK442xLinesAndOffset)
{
    m_Prepare = [](AsciiSensorSim& sim) { sim.SetEntry("value", "distance", "2.5"); };
    ASSERT_EQ(Open("PRK442x", 20), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking50Hz"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(3, raw, scaled);
    ASSERT_GE(scaled.size(), 3u);
    EXPECT_DOUBLE_EQ(scaled.back(), 2.5);
    double offset = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(m_Handle, "CurrentDistAsOffset", "SA_Offset", &offset), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(offset, -2.5);
}

}  // namespace
