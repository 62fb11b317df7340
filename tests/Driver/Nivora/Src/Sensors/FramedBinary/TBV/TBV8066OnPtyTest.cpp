// The TBV8066 against the simulator on a pty: detection by the 40 mm range,
// record fields cut to their width, answers too short for their
// record, the measuring mode deciding the data rate, and the scale.
#include "../../ByteFrame/PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Sensors/FramedBinary/TBV/SensorTBV8066.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// The simulator is loaded here but started by the test, before Open(). It is declared ahead of
// holder, so it outlives the sensor object, though the destructor has already stopped it by then.
class TBV8066Rig {
public:
    TBV8066Rig()
    {
        std::string error;
        EXPECT_TRUE(sim.LoadModel("TBV8066", &error)) << error;
    }
    ~TBV8066Rig() { sim.Stop(); }

    // Opens through the sensor class itself, not the public API. A sensor that can't be created
    // gives -1, so the caller's check for 0 fails.
    ERR_CODE Open(int32 automaticMode)
    {
        sensor = MakePRX<SensorTBV8066>(holder, 9);
        EXPECT_NE(sensor, nullptr);
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", sim.PortPath());
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        return sensor ? sensor->Open(p) : -1;
    }

    PRXSensorSim sim;
    PRXSensorPtr holder;
    SensorTBV8066* sensor = nullptr;
};

// Gives each parameter of a measuring program an acceptable value, so that a test can overwrite a
// single one and know that this one decides the outcome. Switch_Edge is filled with the same set,
// although it is a different command.
void FillProgram(ParamExchange& p)
{
    for (const char* name : {"SP_UserMeasProgNumber",  "SP_Reserve_3",      "SP_MeasMode",       "SP_Median",
                             "SP_Average_for_reading", "SP_Reserve_4",      "SP_MeasObject",     "SP_NumberOfSegments",
                             "SP_FrontEdge_Seg1",      "SP_FrontEdge_Seg2", "SP_FrontEdge_Seg3", "SP_FrontEdge_Seg4",
                             "SP_Reserve_6",           "SP_Reserve_7",      "SP_RearEdge_Seg1",  "SP_RearEdge_Seg2",
                             "SP_RearEdge_Seg3",       "SP_RearEdge_Seg4",  "SP_Reserve_9",      "SP_Reserve_10"}) {
        // The type matters: int32_t for the integer fields here, double for the float fields
        // below.
        p.SetParameter(name, int32_t(1), true);
    }
    for (const char* name : {"SP_AnalogOffset", "SP_AnalogGain", "SP_DisplayOffset", "SP_DisplayGain", "SP_UpperLimit",
                             "SP_LowerLimit", "SP_UpperWarning", "SP_LowerWarning", "SP_MasterValue"}) {
        p.SetParameter(name, 1.0, true);
    }
    // Lower case and a blank on purpose: the frame has to show both converted.
    PRXSetText(p, "SP_MeasProgName", "ab c");
}

}  // namespace

TEST(TBV8066OnPty, DetectsTheFortyMillimetreRangeOnly)
{
    TBV8066Rig rig;
    ASSERT_TRUE(rig.sim.Start());
    ASSERT_EQ(rig.Open(0), 0) << PRXError(*rig.sensor);
    ParamExchange found;
    EXPECT_EQ(rig.sensor->DetectSensor(found, false, nullptr), 0) << PRXError(*rig.sensor);
    EXPECT_DOUBLE_EQ(PRXDouble(found, "SA_Range"), 40.0);
    EXPECT_EQ(PRXText(found, "SA_ArticleNumber"), "12345678");

    // The seventh word of the 0x11 answer is the range. 140 ends in the same digits as 40, yet
    // must be refused as 140.0 with -25.
    ASSERT_TRUE(rig.sim.AddDirective("words 0x11 0 0 0 0 0 0 140 0 0 0 0 0 0 0"));
    ParamExchange other;
    EXPECT_EQ(rig.sensor->DetectSensor(other, false, nullptr), -25);
    EXPECT_NE(PRXError(*rig.sensor).find("Error detecting 'TBV8066': Wrong sensor answer '140.0'"), std::string::npos)
        << PRXError(*rig.sensor);
}

TEST(TBV8066OnPty, IntegersAreCutToTheirFieldWidth)
{
    TBV8066Rig rig;
    ASSERT_TRUE(rig.sim.Start());
    ASSERT_EQ(rig.Open(0), 0) << PRXError(*rig.sensor);

    ParamExchange program = PRXCommand("Write_MeasProgData");
    FillProgram(program);
    ASSERT_EQ(rig.sensor->SensorCommand(program), 0) << PRXError(*rig.sensor);
    const std::string sent = Hex(rig.sim.Commands().back().bytes);
    // 35 characters are the 12 header bytes. The count 14 00 is 20 words, or 80 payload bytes,
    // which makes the 92 bytes checked next.
    EXPECT_EQ(sent.substr(0, 35), "2B 2B 2B 0D 54 42 56 34 28 20 14 00");
    EXPECT_EQ(rig.sim.Commands().back().bytes.size(), 92u);
    // The name upper case, blanks as "_", zero padded.
    EXPECT_EQ(sent.substr(3 * 14, 3 * 8 - 1), "41 42 5F 43 00 00 00 00");

    // One value too wide for its field, and the bytes that must remain of it at the given place.
    struct Case {
        const char* command;
        const char* name;
        int32 value;
        size_t offset;  // in the payload
        const char* bytes;
    };
    // The low bytes survive, low byte first: 256 is 100h and leaves 00, 65537 is 10001h and leaves
    // 01 00, -1 leaves FF FF, and 300 is 12Ch and leaves 2C.
    const Case cases[] = {
        {"Write_MeasProgData", "SP_FrontEdge_Seg3", 256, 60, "00"},
        {"Write_MeasProgData", "SP_Median", 65537, 48, "01 00"},
        {"Write_MeasProgData", "SP_UserMeasProgNumber", -1, 0, "FF FF"},
        {"Switch_Edge", "SP_RearEdge_Seg4", 300, 13, "2C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamExchange p = PRXCommand(c.command);
        // Filled anew for each case, so the cut value of one case does not reach the next.
        FillProgram(p);
        p.SetParameter(c.name, c.value, true);
        const size_t before = rig.sim.Commands().size();
        EXPECT_EQ(rig.sensor->SensorCommand(p), 0) << PRXError(*rig.sensor);
        // Exactly one more command, so back() is the frame of this case and not an older one.
        ASSERT_EQ(rig.sim.Commands().size(), before + 1);
        const std::string frame = Hex(rig.sim.Commands().back().bytes);
        // Payload byte to character position: offset 60 is byte 72 of the frame, which starts at
        // character 216.
        const size_t at = 3 * (12 + c.offset);
        EXPECT_EQ(frame.substr(at, std::strlen(c.bytes)), c.bytes) << frame;
    }

    // A float beyond single precision has no value to cut to: refused, and
    // nothing goes out.
    ParamExchange wide = PRXCommand("Write_MeasProgData");
    FillProgram(wide);
    // The largest single-precision value is about 3.4e38, so 1e40 fits a double but not the
    // four-byte field.
    wide.SetParameter("SP_MasterValue", 1e40, true);
    const size_t before = rig.sim.Commands().size();
    EXPECT_EQ(rig.sensor->SensorCommand(wide), -18);
    EXPECT_EQ(rig.sim.Commands().size(), before);
}

TEST(TBV8066OnPty, OptionDataGoesOutAndThePortFollowsOnlyAfterTheAnswer)
{
    TBV8066Rig rig;
    ASSERT_TRUE(rig.sim.Start());
    ASSERT_EQ(rig.Open(0), 0) << PRXError(*rig.sensor);
    ParamExchange options = PRXCommand("Write_OptionData");
    // These options are all set to 0 first; the ones that matter here get their values afterwards,
    // SP_MeasProgNumber for the second time.
    for (const char* name :
         {"SP_MeasProgNumber", "SP_Language", "SP_DispMeasUnit", "SP_ErrorHandler", "SP_SerialOutFormat",
          "SP_Ext_LaserSwitch", "SP_LaserIntensity", "SP_Contrast", "SP_EdgeDetectThreshold", "SP_Reserve_2",
          "SP_RS232_Parity", "SP_RS232_TimeoutSend", "SP_RS232_TimeoutRecv", "SP_RS422_Baudrate", "SP_RS422_Parity",
          "SP_RS422_StopBits", "SP_RS422_TimeoutSend", "SP_RS422_TimeoutRecv"}) {
        options.SetParameter(name, int32_t(0), true);
    }
    options.SetParameter("SP_MeasProgNumber", int32_t(1), true);
    options.SetParameter("SP_ActiveSerialIf", int32_t(1), true);
    options.SetParameter("SP_RS232_StopBits", int32_t(2), true);
    // A rate the port does not take: the sensor has it first, then the
    // carry-over to the port fails.
    options.SetParameter("SP_RS232_Baudrate", int32_t(230400), true);
    // Also the index of the first command this call sends. The size check before the indexing
    // keeps it in bounds if nothing was sent.
    const size_t before = rig.sim.Commands().size();
    EXPECT_EQ(rig.sensor->SensorCommand(options), -18);
    ASSERT_GT(rig.sim.Commands().size(), before);
    // The frame with code 0x27 was sent although the call as a whole returns -18. A caller can't
    // conclude from the error that the sensor kept its old options.
    EXPECT_EQ(rig.sim.Commands()[before].code, 0x27);
    EXPECT_NE(PRXError(*rig.sensor).find("SP_RS232_Baudrate"), std::string::npos) << PRXError(*rig.sensor);
}

// The length in an answer counts words and includes two besides the data. Get_Info with length 15
// thus carries 13 words where the full record has 14, and Read_MeasProgData with 21 carries 19 of
// 20.
TEST(TBV8066OnPty, RecordsShorterThanTheirLayoutAreTooShort)
{
    struct Case {
        const char* command;
        const char* directive;
        const char* param;
    };
    const Case cases[] = {
        {"Get_Info", "length 0x11 15", "SA_Range"},
        {"Read_OptionData", "length 0x25 12", "SA_MeasProgNumber"},
        {"Read_MeasProgData", "length 0x26 21", "SA_MeasMode"},
        {"Read_MinMax", "length 0x33 3", "SA_MinRaw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A rig of its own for each case, so that no directive carries over into the next.
        TBV8066Rig rig;
        ASSERT_TRUE(rig.sim.Start());
        ASSERT_EQ(rig.Open(0), 0) << PRXError(*rig.sensor);
        ASSERT_TRUE(rig.sim.AddDirective(c.directive));
        ParamExchange p = PRXCommand(c.command);
        EXPECT_EQ(rig.sensor->SensorCommand(p), ERR_SENSOR_ANSWER_TOO_SHORT);
        // A short record must leave no value behind: the first field is absent too, even where its
        // bytes did arrive.
        EXPECT_EQ(p.FindParameter(c.param), nullptr);
    }
}

TEST(TBV8066OnPty, MeasuringModeDecidesArrivalAndRate)
{
    TBV8066Rig rig;
    ASSERT_TRUE(rig.sim.Start());
    ASSERT_EQ(rig.Open(0), 0) << PRXError(*rig.sensor);
    ParamExchange drv = PRXCommand("Get_DrvSetting");
    ASSERT_EQ(rig.sensor->SensorCommand(drv), 0) << PRXError(*rig.sensor);
    // Opening with automatic mode 0 has not read a program, so the mode is still -1 and the rate 0
    // rather than a guess.
    EXPECT_EQ(PRXInt(drv, "IA_MeasMode"), -1);
    EXPECT_DOUBLE_EQ(rig.sensor->CalcDatarate(), 0.0);

    ParamExchange program = PRXCommand("Read_MeasProgData");
    ASSERT_EQ(rig.sensor->SensorCommand(program), 0) << PRXError(*rig.sensor);
    // Reading the program sets the mode as a side effect, and with it the way data arrives and the
    // rate: mode 2 is continuous at 2300 values per second.
    EXPECT_EQ(rig.sensor->m_MeasMode.load(), 2);
    EXPECT_EQ(rig.sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
    EXPECT_DOUBLE_EQ(rig.sensor->CalcDatarate(), 2300.0);

    // A program in mode 5: triggered, no rate.
    ParamExchange triggered = PRXCommand("Write_MeasProgData");
    FillProgram(triggered);
    triggered.SetParameter("SP_MeasMode", int32_t(5), true);
    ASSERT_EQ(rig.sensor->SensorCommand(triggered), 0) << PRXError(*rig.sensor);
    // Writing a program changes the driver's mode as well; the test needs no Read_MeasProgData in
    // between.
    EXPECT_EQ(rig.sensor->m_MeasMode.load(), 5);
    EXPECT_EQ(rig.sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::SingleTriggered);
    EXPECT_DOUBLE_EQ(rig.sensor->CalcDatarate(), 0.0);

    // Scale is linear: raw * 40.824 / 65519 - 0.4204872. Raw 0 gives the bare offset, 65519 gives
    // 40.824 - 0.4204872 = 40.4035128, and 32760, just past the middle, gives 19.9918243.
    EXPECT_DOUBLE_EQ(SensorTBV8066::Scale(0), -0.4204872);
    EXPECT_NEAR(SensorTBV8066::Scale(65519), 40.4035128, 1e-12);
    EXPECT_NEAR(SensorTBV8066::Scale(32760), 19.9918243, 1e-7);
}
