// The R-Pak over USB (WinUSB) through the driver's exports: the simulated
// box's lines on a fake bulk device (OUT 0x01, IN 0x82 on the interface
// associated with its first), answers handed to
// the host in small pieces. Opening with the scan wait, the hosted sensor's
// commands through the box, and the reconnection that closes the box with
// its hosted objects and opens it again on the same device instance.
#include "RPakUsbBox.h"

namespace rpak_usb {

TEST_F(RPakOverUsb, OpensAfterTheScanAndRelaysTheHostedSensorsCommands)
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
}

TEST_F(RPakOverUsb, AReconnectionClosesTheBoxWithItsSensorsAndOpensTheSameDevice)
{
    ASSERT_EQ(Open(), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << ErrorText(m_Handle);
    const int32_t child = Child();
    ASSERT_GT(child, 0);

    // As the firmware updater sends it.
    SetParameterInt(m_Handle, "CP_CheckAsyncError", 0);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Begin_USBReconnect"), 0) << ErrorText(m_Handle);
    int32_t instance = -1;
    ASSERT_EQ(GetParameterInt(m_Handle, "CA_InstanceNumber", &instance), 0);
    EXPECT_EQ(instance, 0);
    EXPECT_EQ(ExecSCmd(child, "Get_Info"), -24) << "the hosted sensor's handle went with the close";

    // The box restarts; the driver opens it again on that instance.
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
    EXPECT_EQ(Text(m_Handle, "SA_Sensor"), "R-Pak/2A");
}

TEST_F(RPakOverUsb, ReconnectionIsForUsbOnly)
{
    // Not open: the interface is not USB.
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    EXPECT_NE(ExecSCmd(m_Handle, "Begin_USBReconnect"), 0);
}

}  // namespace rpak_usb
