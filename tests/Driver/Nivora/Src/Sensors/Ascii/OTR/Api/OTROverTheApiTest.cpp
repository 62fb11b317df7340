// libNivora.so from outside, against the simulated interferometric sensors:
// the frame the output selection describes on RS-422, a selection changed
// through the library, and Ethernet packets with the video signal. Only the
// public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// len goes in as the buffer's capacity. The buffer starts zeroed, so a call that writes nothing
// gives an empty text; the return code is not looked at.
std::string OtrApiText(int32_t handle, const char* name)
{
    char text[512] = {};
    uint32_t len = sizeof text;
    GetParameterString(handle, name, text, &len);
    return text;
}

}  // namespace

class OTROverTheApi : public AsciiSimOverTheApi<> {
protected:
    void Create(const char* model, int32_t type) { ASSERT_NO_FATAL_FAILURE(CreateOnSim(model, type)); }

    // Frames of perFrame values until at least frames of them are read
    // (up to the wait limit); the report of a selection change is passed once.
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // The counter rises only for code -26, since the && stops at other codes. The first -26
        // makes it 1 and is accepted, a second makes it 2 and is refused. It starts anew with each
        // call of ReadFrames.
        int32_t warnings = 0;
        return ReadApiFrames(
            m_Handle, perFrame, frames, raw, scaled, [&](int32_t code) { return code == -26 && ++warnings <= 1; },
            [](int32_t) { return false; });
    }

    bool WaitForDataPeer()
    {
        return WaitUntil([&] { return m_Sim.DataPeer(); });
    }
};

TEST_F(OTROverTheApi, RS422FrameFollowsTheSelectionSetThroughTheLibrary)
{
    Create("OTR3966", 55);
    // Raw 123456789 must come out as 1.23456789 mm, a factor of 1e-8, and the shutter's 2500 as
    // 250.0 µs, a factor of 0.1.
    m_Sim.SetEntry("value", "01PEAK01", "123456789");
    m_Sim.SetEntry("value", "01PEAK02", "2147483398");  // error number 6
    m_Sim.SetEntry("value", "01SHUTTER", "2500");
    ASSERT_TRUE(m_Sim.StartPty());
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // Shutter, amount of peak 1, time stamp, peak 1.
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{32, 16, 37, 0}));
    EXPECT_EQ(OtrApiText(m_Handle, "IA_Scaled_Unit4"), "mm");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // Four values per frame, matching the four kinds just checked; a wrong count would shift the
    // indices used below.
    ASSERT_TRUE(ReadFrames(4, 5, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[0], 250.0);  // µs
    EXPECT_DOUBLE_EQ(scaled[3], 1.23456789);

    // Peaks 1 and 2 with the counter: the sensor reports the new selection.
    m_Sim.SetEntry("answer", "GETOUTINFO_RS422", "01PEAK01 01PEAK02 COUNTER");
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_MultiParamObligatory", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputPeak1_Ch1_RS422", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputPeak2_Ch1_RS422", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputAdditionalCounter_RS422", 1), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Output_RS422"), 0) << ApiError(m_Handle);
    const std::vector<std::string> sent = m_Sim.Commands();
    // The command must carry exactly the three signals switched on above, in this order and with
    // its line end.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "OUT_RS422 01PEAK01 01PEAK02 COUNTER\r\n"), sent.end());

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // The counter (38) leads the frame although the command names it last, so the layout has its
    // own order.
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{38, 0, 1}));
    ASSERT_TRUE(ReadFrames(3, 5, raw, scaled));
    // Index of the last frame's first value: with 15 values read it is 12, and the frame before it
    // starts at 9.
    const size_t last = raw.size() - 3;
    EXPECT_DOUBLE_EQ(scaled[last + 1], 1.23456789);
    EXPECT_EQ(raw[last + 2], 2147483398);
    // An error value is scaled to -10000000000 minus its error number, here 6.
    EXPECT_EQ(scaled[last + 2], -10000000006.0);
    // Compared as unsigned, so a counter stepping from 4294967295 to 0 still counts as one up.
    EXPECT_EQ(uint32_t(raw[last]), uint32_t(raw[last - 3]) + 1u);
}

TEST_F(OTROverTheApi, EthernetPacketsWithTheVideoSignal)
{
    Create("OTR3866", 73);
    // 01ABS is part of the selection but adds no value to the frame: the kinds below are just the
    // counter and two peaks, and the video signal is fetched by its own command.
    m_Sim.SetEntry("answer", "GETOUTINFO_ETH", "01PEAK01 01PEAK02 COUNTER 01ABS");
    m_Sim.SetEntry("answer", "OUT_ETH", "01PEAK01 01PEAK02 COUNTER 01ABS");
    m_Sim.SetEntry("value", "01PEAK01", "-123456789");
    m_Sim.SetEntry("video", "every", "1");
    ASSERT_TRUE(m_Sim.StartTcp());
    // These answers wait until StartTcp has run, because the data port goes into one of them, and
    // they must stand before the open that relies on them.
    m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort())), 0);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ApiError(m_Handle);
    ASSERT_TRUE(WaitForDataPeer());

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{38, 0, 1}));
    EXPECT_EQ(ApiInt(m_Handle, "IA_VideoSignalsPerFrame"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "IA_VideoSignalPixelCount1"), 2048);

    // Each cycle: the video signal first, then the frame that goes with it.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        int32_t code = -1;
        // The command fails as long as no video signal can be handed out, so it is repeated every
        // 5 ms. Starting code at -1 makes sure it runs at least once.
        for (const WaitDeadline deadline; code != 0 && !deadline.Passed();) {
            code = ExecSCmd(m_Handle, "Get_VideoStreamSignal");
            if (code != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_EQ(code, 0) << ApiError(m_Handle);
        std::vector<char> video(8192);
        // len is the capacity on the way in and the size on the way out: 2048 pixels of two bytes
        // make the 4096 expected, half of the buffer.
        uint32_t len = uint32_t(video.size());
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoAbs_Ch1", video.data(), &len), 0);
        EXPECT_EQ(len, 4096u);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(ReadFrames(3, 1, raw, scaled));
        // Exactly one frame may follow the fetched video signal; six values would mean that the
        // next cycle's frame had come along.
        ASSERT_EQ(raw.size(), 3u);
        // The Ethernet factor is 1e-9, ten times finer than on RS-422: raw -123456789 gives
        // -0.123456789.
        EXPECT_DOUBLE_EQ(scaled[1], -0.123456789);
    }
}
