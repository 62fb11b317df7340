// The bytes of the rangefinders' setting commands: the keyword, each value
// in its form, CR; the longer answer time-out of the slow settings.
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"
#include "VeltraneTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// One setting command for one model: the parameters handed in and the exact bytes BuildCommand
// must produce from them. Whole numbers and doubles sit in separate lists because each list is
// passed to SetParameter with its own value type; the loop merges both into one ParamExchange.
struct BuildCase {
    int32 type;
    const char* command;
    std::vector<std::pair<const char*, int32>> ints;
    std::vector<std::pair<const char*, double>> doubles;
    const char* bytes;  // null: refused
    double timeout;     // CP_InternalSensorAnswerTimeout, 0: none set
};

TEST(VeltraneCommandBuild, SettingsByModel)
{
    // The order of the values in the bytes belongs to the command, not to these lists. The window
    // of type 69 sends the whole number SP_OutputBehaviour after both doubles, and "RM5 0.5 2"
    // puts the double between two whole numbers. A Set command without its value is refused,
    // whereas Get_Gain needs none and sends the bare keyword and CR.
    const BuildCase cases[] = {
        // PRK4454
        {69, "Set_TriggerInput", {{"SP_TriggerInEdge", 1}, {"SP_TriggerInDelay", 25}}, {}, "TI1 25\r", 0},
        {69, "Set_TriggerOutput", {{"SP_TriggerOutEdge", 1}}, {}, "TO1\r", 0},
        {69, "Set_UnitBinary", {}, {{"SP_UnitBinary", 0.5}}, "UB0.500000\r", 0},
        {69,
         "Set_MeasureWindow",
         {{"SP_OutputBehaviour", 1}},
         {{"SP_WindowMin", 0.5}, {"SP_WindowMax", 100.0}},
         "MW0.500000 100.000000 1\r",
         500.0},
        {69, "Set_Gain", {{"SP_Gain", 3}}, {}, "GN3\r", 0},
        {69, "Set_Gain", {}, {}, nullptr, 0},
        {69, "Set_TimeCalibration", {{"SP_TimeCalibration", 7}}, {}, "TC7\r", 0},
        {69, "Set_SelectedTarget", {{"SP_SelectedTarget", 1}}, {}, "ST1\r", 0},
        {69, "Set_Offset", {}, {{"SP_Offset", -0.5}}, "OF-0.500000\r", 0},
        {69,
         "Set_Out1Parameters",
         {{"SP_Q1Negation", 0}},
         {{"SP_Q1Start", 1.0}, {"SP_Q1Width", 2.0}, {"SP_Q1Hysteresis", 0.1}},
         "Q11.000000 2.000000 0.100000 0\r",
         500.0},
        {69,
         "Set_Out2Parameters",
         {{"SP_Q2Negation", 1}},
         {{"SP_Q2Start", 3.0}, {"SP_Q2Width", 4.0}, {"SP_Q2Hysteresis", 0.2}},
         "Q23.000000 4.000000 0.200000 1\r",
         500.0},
        {69, "Set_MeasFreq", {{"SP_MeasFrequency", 2000}}, {}, "MF2000\r", 0},
        {69, "Set_Baudrate", {{"SP_SensorBaudrate", 115200}}, {}, "BR115200\r", 0},
        {69, "Set_TerminatingChar", {{"SP_TerminationChar", 2}}, {}, "TE2\r", 0},
        {69, "Get_Gain", {}, {}, "GN\r", 0},
        // PRK4474
        {21, "Set_FormatSSI", {{"SP_SSIFormat", 2}}, {}, "SC2\r", 0},
        {21, "Set_MeasureWindow", {}, {{"SP_WindowMin", 1.0}, {"SP_WindowMax", 50.0}}, "MW1.000000 50.000000\r", 0},
        {21, "Set_PilotLaser", {{"SP_PilotLaser", 1}}, {}, "PL1\r", 0},
        {21,
         "Set_HeaterThreshold",
         {{"SP_HeaterThresholdValueX", 10}, {"SP_HeaterThresholdValueY", 20}},
         {},
         "HE10 20\r",
         0},
        {21,
         "Set_AnalogOutLimits",
         {},
         {{"SP_RangeBegin", -1.0}, {"SP_RangeEnd", 9.0}},
         "QA-1.000000 9.000000\r",
         500.0},
        {21,
         "Set_TriggerDelay",
         {{"SP_TriggerEdge", 1}, {"SP_TriggerMode", 0}},
         {{"SP_TriggerDelay", 2.5}},
         "TD2.500000 1 0\r",
         0},
        {21, "Set_ScaleFactor", {}, {{"SP_ScaleFactor", 2.0}}, "SF2.000000\r", 0},
        // PRK442x
        {20, "Set_AlarmStart", {}, {{"SP_AlarmStart", 1.5}}, "AC1.5\r", 0},
        {20, "Set_AlarmHysteresis", {}, {{"SP_AlarmHysteresis", 0.1}}, "AH0.1\r", 0},
        {20, "Set_AlarmWidth", {}, {{"SP_AlarmWidth", 0.5}}, "AW0.5\r", 0},
        {20, "Set_RangeBegin4mA", {}, {{"SP_RangeBegin", 2.0}}, "RB2\r", 0},
        {20, "Set_RangeEnd20mA", {}, {{"SP_RangeEnd", 20.0}}, "RE20\r", 0},
        {20, "Set_MeasureTime", {{"SP_MeasureTime", 12}}, {}, "ST12\r", 0},
        {20, "Set_TriggerMode", {{"SP_AutostartTrigger", 1}, {"SP_AutostartEdge", 0}}, {}, "TM1 0\r", 0},
        {20,
         "Set_RemovalMeasVal",
         {{"SP_PrecedingValues", 5}, {"SP_InvalidValues", 2}},
         {{"SP_ValidRange", 0.5}},
         "RM5 0.5 2\r",
         0},
        {20, "Set_ErrorMode", {{"SP_ErrorMode", 1}}, {}, "SE1\r", 0},
        {20, "Set_AverageValue", {{"SP_Average", 8}}, {}, "SA8\r", 0},
        {20, "Set_AlarmStart", {}, {}, nullptr, 0},
    };
    // Each case gets a new sensor and a new ParamExchange, so neither a time-out nor an error text
    // can carry over into the next row.
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.command);
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(c.type));
        // A missing sensor ends the whole test here, because the lines below dereference the
        // holder.
        ASSERT_NE(holder, nullptr);
        ParamExchange params{XJStringA(c.command)};
        for (const auto& v : c.ints) {
            params.SetParameter(v.first, int32_t(v.second), true);
        }
        for (const auto& v : c.doubles) {
            params.SetParameter(v.first, v.second, true);
        }
        XJBinaryBuffer command;
        const ERR_CODE r = holder->BuildCommand(params, command);
        // For a refused command only the nonzero code counts. The loop must move on here, since
        // the null bytes cannot take part in the text comparison below.
        if (!c.bytes) {
            EXPECT_NE(r, 0);
            continue;
        }
        EXPECT_EQ(r, 0) << VStr(holder->m_SensorErrorMsg.GetText());
        EXPECT_EQ(VStr(command), c.bytes);
        // BuildCommand reports the time-out through the same ParamExchange that brought the values
        // in. The default 0.0 stands for a missing entry, so rows with 0 match commands that set
        // no time-out.
        EXPECT_DOUBLE_EQ(VDouble(params, "CP_InternalSensorAnswerTimeout", 0.0), c.timeout);
    }
}

}  // namespace
