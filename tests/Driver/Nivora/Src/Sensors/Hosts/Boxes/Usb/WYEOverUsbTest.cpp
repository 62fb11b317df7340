// The WYE unit over USB (WinUSB) through the driver's exports: the simulated
// unit's lines on a fake bulk device, answers handed to the host in small
// chunks. Opening with the scan wait, the hosted sensor's commands through
// the unit, the description of the USB output (its scale, an encoder
// channel), the USB frames and the reconnection that closes the unit with
// its hosted objects and opens it again on the same device instance.
#include "WYEUsbUnit.h"

namespace wye_usb {

TEST_F(WYEOverUsb, OpensAfterTheScanAndRelaysTheHostedSensorsCommands)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Count("SCANSTATUS\r\n"), 3u);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0) << ErrorText(m_Handle);
    const size_t tunnels = Count("TUNNEL1 \"GETINFO\"\r\n");
    ASSERT_EQ(ExecSCmd(child, "Get_Info"), 0) << ErrorText(child);
    EXPECT_EQ(Text(child, "SA_Sensor"), "PRX8166");
    EXPECT_EQ(Count("TUNNEL1 \"GETINFO\"\r\n"), tunnels + 1);
    // Channel 2 holds nothing.
    EXPECT_EQ(Child(2), 0);
}

// A scale without a span leaves the unit's value unscaled: its view range is
// a twentieth of the raw span. An encoder channel's value is two 16-bit
// halves on USB.
TEST_F(WYEOverUsb, TheDescriptionFollowsTheUsbScaleAndTheChannelMode)
{
    m_Sim.SetEntry("answer", "OUTSCALE_USB", "STANDARD 0.0000 0.0000");
    m_Sim.SetEntry("answer", "OUT_USB", "CHANNEL1VALUE CHANNEL1ADDITIONAL WYEVALUE");
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(AllParameters(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
    int32_t perFrame = 0;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 3);
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name3"), "WYE Value (raw)");
    EXPECT_NEAR(Number(m_Handle, "IA_ViewRange3"), 6553.55, 1e-9);

    m_Sim.SetEntry("answer", "CHANNELMODE1", "ENCODER");
    ASSERT_EQ(AllParameters(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 3);
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name1"), "Encoder1 (Low)");
    EXPECT_EQ(Text(m_Handle, "IA_Raw_Name2"), "Encoder1 (High)");
    EXPECT_EQ(Child(1), 0) << "an encoder channel hands out no sensor";
}

// Frames on the USB output: the hosted PRX8166's distance beside the unit's
// value scaled by its two-point USB scale (0..10).
TEST_F(WYEOverUsb, FramesCarryTheHostedSensorsValueBesideTheUnits)
{
    m_Sim.SetEntry("value", "CHANNEL1VALUE", "32760");
    m_Sim.SetEntry("value", "WYEVALUE", "65536");
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(AllParameters(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
    int32_t perFrame = 0;
    GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame);
    ASSERT_EQ(perFrame, 2);

    m_Device->SendIn(kIn, m_Sim.StreamBytes(0, 10));
    std::vector<int32_t> raw(20);
    std::vector<double> scaled(20);
    int32_t read = 0;
    ASSERT_TRUE(WaitUntil([&] {
        int32_t avail = 0;
        DataAvail(m_Handle, &avail);
        return avail >= 20;
    }));
    ASSERT_EQ(TransferData(m_Handle, raw.data(), scaled.data(), 20, &read), 0) << ErrorText(m_Handle);
    ASSERT_EQ(read, 20);
    for (int32_t f = 0; f < 20; f += 2) {
        EXPECT_EQ(raw[size_t(f)], 32760);
        EXPECT_NEAR(scaled[size_t(f)], 5.0, 1e-6);
        EXPECT_EQ(raw[size_t(f + 1)], 65536);
        EXPECT_NEAR(scaled[size_t(f + 1)], 5.0, 1e-9);
    }
}

TEST_F(WYEOverUsb, AReconnectionClosesTheUnitWithItsSensorsAndOpensTheSameDevice)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0);

    SetParameterInt(m_Handle, "CP_CheckAsyncError", 0);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Begin_USBReconnect"), 0) << ErrorText(m_Handle);
    int32_t instance = -1;
    ASSERT_EQ(GetParameterInt(m_Handle, "CA_InstanceNumber", &instance), 0);
    EXPECT_EQ(instance, 0);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24) << "the hosted sensor's handle went with the close";

    m_Device->Unplug();
    m_Device->Replug();
    const size_t scans = Count("SCANSTATUS\r\n");
    // Outside a firmware update it opens nothing.
    SetParameterInt(m_Handle, "CP_InstanceNumber", instance);
    EXPECT_NE(ExecSCmd(m_Handle, "Finish_USBReconnect"), 0);
    EXPECT_EQ(Count("SCANSTATUS\r\n"), scans);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    SetParameterInt(m_Handle, "CP_InstanceNumber", instance);
    ASSERT_EQ(ExecSCmd(m_Handle, "Finish_USBReconnect"), 0) << ErrorText(m_Handle);
    EXPECT_GT(Count("SCANSTATUS\r\n"), scans);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(Text(m_Handle, "SA_Sensor"), "WYE");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t again = Child();
    ASSERT_GT(again, 0) << ErrorText(m_Handle);
    EXPECT_EQ(ExecSCmd(again, "Get_Info"), 0) << ErrorText(again);
}

}  // namespace wye_usb
