// In continuous operation the module streams on the link its answers come
// on: the frames in front of an answer go with it, whichever way the answer
// is looked for, and the next data call tells them as lost, once, with the
// command's name. In single measurement mode the bytes in front are no
// loss.
#include "Nivora.h"
#include "Support/ApiReads.h"
#include "Support/TestWait.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two frames of the stream: 18 bytes, two values.
const char* const kTwoFrames = "   1001\r\n   1002\r\n";

class OptarinAnswerBehindFrames : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // One TransferData: its code, the values read, the error text; the
    // last value read is kept.
    int32_t Transfer(int32_t& read, std::string& text)
    {
        std::vector<int32_t> raw(256);
        std::vector<double> scaled(raw.size());
        double stamp = 0.0;
        read = 0;
        const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        if (read > 0) {
            m_Last = raw[size_t(read - 1)];
        }
        text = r != 0 ? ApiError(m_Handle) : std::string();
        return r;
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    int32_t m_Last = -1;
};

TEST_F(OptarinAnswerBehindFrames, FramesInFrontOfAnAnswerAreToldOnce)
{
    std::string error;
    ASSERT_TRUE(m_Sim.LoadModel("PRK446x_443x", &error)) << error;
    ASSERT_TRUE(m_Sim.StartPty());
    m_Handle = CreateSensorInstance(19);
    ASSERT_GT(m_Handle, 0);
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);

    // The stream ran, ended, and every frame of it was taken (frame n
    // carries n); what the opening lost is told on the way.
    int32_t read = 0;
    std::string text;
    ASSERT_TRUE(WaitUntil([&] { return Transfer(read, text), read > 0; })) << text;
    m_Sim.SetStreaming(false);
    ASSERT_TRUE(m_Sim.SettleStream());
    const int32_t last = int32_t((m_Sim.FramesSent() - 1) % 96000);
    ASSERT_TRUE(WaitUntil([&] { return Transfer(read, text), m_Last == last; })) << text;
    ASSERT_EQ(Transfer(read, text), 0) << text;

    // A wait that drops what precedes the answer's head, the lines of other
    // kinds dropped one by one, the bytes in front of an ACK.
    struct Row {
        const char* command;
        const char* keyword;
        const char* param;
    };
    const Row rows[] = {
        {"Get_Version", "GVE", nullptr},
        {"Get_Temperature", "GTE", nullptr},
        {"Set_Offset", "IDO", "SP_Offset"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        m_Sim.SetEntry("noise", row.keyword, kTwoFrames);
        const int32_t r =
            row.param ? SetIntExecSCmd(m_Handle, row.command, row.param, 7) : ExecSCmd(m_Handle, row.command);
        ASSERT_EQ(r, 0) << ApiError(m_Handle);
        m_Sim.SetEntry("noise", row.keyword, "");
        EXPECT_EQ(Transfer(read, text), -26) << text;
        EXPECT_EQ(read, 0);
        EXPECT_NE(text.find(std::string("Unread data cleared before command '") + row.command +
                            "': 18 bytes, complete: 2 values."),
                  std::string::npos)
            << text;
        EXPECT_EQ(Transfer(read, text), 0) << text;
    }

    // Single measurement mode: no stream, the bytes in front are no loss.
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_ContinousMode", "SP_ContinuousMode", 1), 0) << ApiError(m_Handle);
    m_Sim.SetEntry("noise", "GVE", kTwoFrames);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Version"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Transfer(read, text), 0) << text;
}

}  // namespace
