// The EZH5666 without a device, and on a simulated port where the data
// lock matters: the mirror kept from answers and packet headers, and the
// header check that waits for a command applying its answer.
#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/EZH5666/SensorEZH5666.h"
#include "Support/LogCapture.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace EZH5666ModelTests {

using S = SensorEZH5666;

class EZH5666Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sensor.reset(new SensorEZH5666(m_Logs));
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
        m_Sensor->ResetOutputState();
    }
    void TearDown() override
    {
        m_Log.reset();
        m_Sensor.reset();
    }
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }
    // A data packet header ("SAEM") with the two output words.
    static std::string Header(uint32_t w0, uint32_t w1) { return NivoraSim::EthernetPacket(2, 1, {}, 1, {w0, w1}); }

    XJLogFileList m_Logs;
    std::unique_ptr<SensorEZH5666> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};

// A colour name the writer refuses stops the command: no line goes out,
// unlike the models that send what was written before the refusal.
TEST_F(EZH5666Model, ColourNamesGoQuotedOrStopTheCommand)
{
    struct Case {
        const char* command;
        const char* colour;
        const char* line;
        ERR_CODE result;
    };
    const Case cases[] = {
        {"Delete_Color", "Red", "COLORDELETE \"Red\"\r\n", 0},
        {"Get_ColorThresholds", " \"Deep Blue\" ", "THRESHOLDS \"Deep Blue\"\r\n", 0},
        {"Delete_Color", "Re\"d", "", -18},
        {"Get_ColorThresholds", "Red\r\nRESET", "", -18},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        p.SetParameter("S_Command", XJStringA(c.command), true);
        p.SetParameter("SP_ColorName", XJStringA(c.colour), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        XJBinaryBuffer line;
        EXPECT_EQ(m_Sensor->BuildCommand(p, line), c.result) << c.command << " " << c.colour;
        EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), c.line) << c.command << " " << c.colour;
    }
}

TEST_F(EZH5666Model, HeaderColourSpacesSetTheMeasureMode)
{
    struct Case {
        uint32_t w0;
        int32 mode;
    };
    // RGB alone (bit 20) means colour measuring; L*a*b* alone (bit 21) does not.
    for (const Case& c : {Case{1u << 20, 0}, Case{1u << 21, 1}}) {
        m_Sensor->ResetOutputState();
        m_Sensor->m_MeasureMode.store(1);
        const std::string h = Header(c.w0, 1u << 24);
        bool skip = false;
        bool fifo = false;
        m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo);
        EXPECT_EQ(m_Sensor->m_MeasureMode.load(), c.mode) << c.w0;
    }
}

TEST_F(EZH5666Model, AllParametersFollowTheDataOutput)
{
    // No frames at all: the modes, no output item.
    ParamExchange none;
    none.SetParameter("SA_DataOutInterface", int32_t(3), true);
    none.SetParameter("SA_MeasureMode", int32_t(1), true);
    none.SetParameter("SA_DeltaMode", int32_t(6), true);
    none.SetParameter("SA_OutputColorLAB_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(none, "Get_AllParameters"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_MeasureMode.load(), 1);
    EXPECT_EQ(m_Sensor->m_DeltaMode.load(), 6);
    EXPECT_FALSE(m_Sensor->HasFlag(S::oColorLAB));

    // RS-422: video and single distances go, the Ethernet names are not read.
    m_Sensor->m_Output.store(S::Bit(S::oVideoRaw) | S::Bit(S::DistanceFlag(3)));
    ParamExchange serial;
    serial.SetParameter("SA_DataOutInterface", int32_t(1), true);
    serial.SetParameter("SA_OutputColorXYZ_ETH", int32_t(1), true);
    serial.SetParameter("SA_OutputColorLAB_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(serial, "Get_AllParameters"), ERR_NOERROR);
    EXPECT_FALSE(m_Sensor->HasFlag(S::oVideoRaw));
    EXPECT_FALSE(m_Sensor->HasFlag(S::DistanceFlag(3)));
    EXPECT_FALSE(m_Sensor->HasFlag(S::oColorXYZ));
    EXPECT_TRUE(m_Sensor->HasFlag(S::oColorLAB));
    EXPECT_EQ(m_Sensor->TransmittedCount(), 3);

    // The cached distance mode sent again still tells the caller the data changed.
    ParamExchange same;
    same.SetParameter("SP_DistanceMode", int32_t(m_Sensor->m_DistanceMode.load() == 1 ? 1 : 0), true);
    ASSERT_EQ(Apply(same, "Set_DistanceMode"), ERR_NOERROR);
    ASSERT_EQ(Apply(same, "Set_DistanceMode"), ERR_NOERROR);
    int32 changed = 0;
    ErrorMsgNoError ignored;
    EXPECT_TRUE(same.ExtractParameter("CP_SensorDataChanged", changed, ignored, false));
    EXPECT_EQ(changed, 1);
}

// The video answers and the clear log come from this model's own flags and
// names, not the micrometer's that share the base.
TEST_F(EZH5666Model, VideoAnswersAndClearedFlagsUseTheModelsNames)
{
    struct Case {
        uint64 flags;
        int32 count;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {0, 0, nullptr, nullptr},
        {S::Bit(S::oVideoDark) | S::Bit(S::oVideoLight), 2, "SA_VideoDark", "SA_VideoLight"},
        {S::Bit(S::oVideoRaw) | S::Bit(S::oVideoLin) | S::Bit(S::oStatPeak2Peak), 2, "SA_VideoRaw", "SA_VideoLin"},
        // Bit 16 is a video flag of the micrometer, a light value here.
        {S::Bit(S::oLightSensorBlue) | S::Bit(S::oVideoLight), 1, "SA_VideoLight", nullptr},
    };
    for (const Case& c : cases) {
        m_Sensor->m_Output.store(c.flags);
        EXPECT_EQ(m_Sensor->VideoSignalCount(), c.count) << c.flags;
        EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(0), c.first) << c.flags;
        EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(1), c.second) << c.flags;
        EXPECT_EQ(m_Sensor->VideoSignalAnswerName(-1), nullptr);
    }

    // RS-422 carries no video: the flag goes, logged by its member name.
    m_Sensor->m_Output.store(S::Bit(S::oVideoDark) | S::Bit(S::oColorRGB));
    ParamExchange serial;
    serial.SetParameter("SA_DataOutInterface", int32_t(1), true);
    serial.SetParameter("SA_OutputColorRGB_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(serial, "Get_AllParameters"), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oColorRGB));
    EXPECT_TRUE(m_Log->Contains("m_Output.oVideoDark= 0, set m_OutputChanged to true")) << m_Log->Text();
}

class EZH5666OnPty : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }
    void Open()
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("EZH5666", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        m_Sensor.reset(new SensorEZH5666(m_Logs));
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, p), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }

    NivoraSim::AsciiSensorSim m_Sim;
    XJLogFileList m_Logs;
    std::unique_ptr<SensorEZH5666> m_Sensor;
};

TEST_F(EZH5666OnPty, TheHeaderCheckWaitsForTheDataLock)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const uint64 before = m_Sensor->OutputFlags();
    HWInterface* data = m_Sensor->DataHWDev();
    ASSERT_NE(data, nullptr);
    std::promise<void> release;
    std::promise<void> held;
    std::thread command([&] {
        data->m_BufferWriteLock.Enter();
        held.set_value();
        release.get_future().wait();
        data->m_BufferWriteLock.Leave();
    });
    held.get_future().wait();
    const std::string h = NivoraSim::EthernetPacket(2, 1, {}, 1, {(1u << 19) | (1u << 17), 1u << 24});
    auto check = std::async(std::launch::async, [&] {
        bool skip = false;
        bool fifo = false;
        return m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo);
    });
    // While a command applies its answer the mirror stays as it is.
    EXPECT_EQ(check.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    EXPECT_EQ(m_Sensor->OutputFlags(), before);
    release.set_value();
    EXPECT_TRUE(check.get());
    command.join();
    EXPECT_TRUE(m_Sensor->HasFlag(S::oColorXYZ));
    EXPECT_TRUE(m_Sensor->HasFlag(S::oStatusCounter));
}

}  // namespace EZH5666ModelTests

namespace EZH5666ModelTests {

TEST_F(EZH5666Model, AHeaderOfBothKindsIsNoChangeTheSecondTime)
{
    // Every colour space, the colour numbers, all single distances and the
    // minimal distance: the modes step one way and back in one header.
    const uint32_t w0 = 0x7Fu << 19 | 1u << 17 | 1u << 27;
    const uint32_t w1 = 0xFFFFu << 4 | 7u | 3u << 24 | 1u << 20 | 1u << 28;
    const std::string h = Header(w0, w1);
    bool skip = false;
    bool fifo = false;
    m_Sensor->m_MeasureMode.store(1);
    m_Sensor->m_DistanceMode.store(0);
    m_Sensor->m_DeltaMode.store(6);
    m_Sensor->m_StatisticSignal.store(25);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_EQ(m_Sensor->m_MeasureMode.load(), 1);
}

}  // namespace EZH5666ModelTests
