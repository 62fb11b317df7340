// libNivora.so from outside, against the simulated TBV8066 on a pty:
// opening, the scaled end of the range, a measuring program written, and
// option data whose wide settings are cut to their fields and whose new
// rate the port takes once the sensor has answered.
#include "Nivora.h"

#include "PRXSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string T66Error(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

}  // namespace

TEST(TBV8066OverTheApi, OpensMeasuresWritesAProgramAndCutsWideSettings)
{
    NivoraSim::PRXSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("TBV8066", &error)) << error;
    ASSERT_TRUE(sim.Start());
    const int32_t handle = CreateSensorInstance(9);
    ASSERT_GT(handle, 0);
    SetParameterInt(handle, "IP_AutomaticMode", 3);
    SetParameterInt(handle, "IP_ScaleErrorValues", 3);
    ASSERT_EQ(OpenSensorRS232(handle, sim.PortPath().c_str()), 0) << T66Error(handle);

    std::vector<int32_t> raw(64);
    std::vector<double> scaled(raw.size());
    int32_t read = 0;
    for (const WaitDeadline deadline; read == 0 && !deadline.Passed();) {
        double stamp = 0.0;
        ASSERT_EQ(TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp), 0)
            << T66Error(handle);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_GT(read, 0);
    EXPECT_EQ(raw[0], 65519);
    EXPECT_NEAR(scaled[0], 40.4035128, 1e-9);

    for (const char* name : {"SP_UserMeasProgNumber",  "SP_Reserve_3",      "SP_MeasMode",       "SP_Median",
                             "SP_Average_for_reading", "SP_Reserve_4",      "SP_MeasObject",     "SP_NumberOfSegments",
                             "SP_FrontEdge_Seg1",      "SP_FrontEdge_Seg2", "SP_FrontEdge_Seg3", "SP_FrontEdge_Seg4",
                             "SP_Reserve_6",           "SP_Reserve_7",      "SP_RearEdge_Seg1",  "SP_RearEdge_Seg2",
                             "SP_RearEdge_Seg3",       "SP_RearEdge_Seg4",  "SP_Reserve_9",      "SP_Reserve_10"}) {
        SetParameterInt(handle, name, 1);
    }
    for (const char* name : {"SP_AnalogOffset", "SP_AnalogGain", "SP_DisplayOffset", "SP_DisplayGain", "SP_UpperLimit",
                             "SP_LowerLimit", "SP_UpperWarning", "SP_LowerWarning", "SP_MasterValue"}) {
        SetParameterDouble(handle, name, 1.0);
    }
    SetParameterString(handle, "SP_MeasProgName", "USER1");
    ASSERT_EQ(ExecSCmd(handle, "Write_MeasProgData"), 0) << T66Error(handle);
    const std::vector<NivoraSim::PRXSensorSim::Command> sent = sim.Commands();
    bool found = false;
    for (const auto& c : sent) {
        if (c.bytes.size() == 92u && c.bytes.compare(0, 12, std::string("+++\rTBV4\x28\x20\x14\x00", 12)) == 0) {
            found = true;
        }
    }
    EXPECT_TRUE(found);

    for (const char* name : {"SP_MeasProgNumber", "SP_Language", "SP_DispMeasUnit", "SP_ErrorHandler",
                             "SP_SerialOutFormat", "SP_Ext_LaserSwitch", "SP_Contrast", "SP_EdgeDetectThreshold",
                             "SP_Reserve_2", "SP_RS232_Parity", "SP_RS232_TimeoutSend", "SP_RS232_TimeoutRecv",
                             "SP_RS422_Parity", "SP_RS422_StopBits", "SP_RS422_TimeoutSend", "SP_RS422_TimeoutRecv"}) {
        SetParameterInt(handle, name, 0);
    }
    // The program written above stays the active one.
    SetParameterInt(handle, "SP_MeasProgNumber", 1);
    SetParameterInt(handle, "SP_ActiveSerialIf", 1);
    // The simulator runs at the active interface's rate once it has
    // answered: a port that moved before the answer would not hear it.
    SetParameterInt(handle, "SP_RS232_Baudrate", 57600);
    SetParameterInt(handle, "SP_RS232_StopBits", 2);
    SetParameterInt(handle, "SP_RS422_Baudrate", 691200);
    SetParameterInt(handle, "SP_LaserIntensity", 70000);
    SetParameterInt(handle, "SP_Contrast", 300);
    ASSERT_EQ(ExecSCmd(handle, "Write_OptionData"), 0) << T66Error(handle);
    // The sensor set up again after it: the write is not the last command.
    NivoraSim::PRXSensorSim::Command written;
    for (const auto& c : sim.Commands()) {
        if (c.code == 0x27) {
            written = c;
        }
    }
    ASSERT_EQ(written.code, 0x27);
    ASSERT_GE(written.bytes.size(), 12u + 16u);
    const auto byteAt = [&written](size_t offset) { return unsigned(uint8_t(written.bytes[12 + offset])); };
    EXPECT_EQ(byteAt(12) | byteAt(13) << 8, 4464u);
    EXPECT_EQ(byteAt(14), 44u);

    // At the new rate the sensor answers again, with what was written.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Read_OptionData");
    ASSERT_EQ(SensorCommand(handle), 0) << T66Error(handle);
    int32_t value = 0;
    EXPECT_EQ(GetParameterInt(handle, "SA_LaserIntensity", &value), 0);
    EXPECT_EQ(value, 4464);
    EXPECT_EQ(GetParameterInt(handle, "SA_Contrast", &value), 0);
    EXPECT_EQ(value, 44);
    EXPECT_EQ(GetParameterInt(handle, "SA_RS232_Baudrate", &value), 0);
    EXPECT_EQ(value, 57600);

    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
}
