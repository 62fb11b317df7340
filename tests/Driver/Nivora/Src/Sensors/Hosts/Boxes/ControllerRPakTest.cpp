// The R-Pak without a device: the parameter texts of its own commands, the
// frame order of its output record, the scaling of its own values and the
// cached settings that commands and answers leave.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace rpak_model {

using R = ControllerRPak;

// Each test gets a new box that is never opened, so commands are only built and parameters only
// applied to its cached settings. Tests set the members they depend on directly.
class RPakModel : public ::testing::Test {
protected:
    void SetUp() override { m_Box.reset(new ControllerRPak(m_Logs)); }

    // The wire line of a command, or the error code as text.
    std::string Line(const char* command, const std::function<void(ParamExchange&)>& fill)
    {
        ParamExchange p;
        p.SetParameter("S_Command", XJStringA(command), true);
        if (fill) {
            fill(p);
        }
        // An error text left by an earlier command would otherwise show up in this result.
        m_Box->m_SensorErrorMsg.Clear();
        XJBinaryBuffer out;
        const ERR_CODE r = m_Box->BuildCommand(p, out);
        if (r != 0) {
            // The message text begins with the code as well, which is why expected errors read
            // "-18 -18 (ERR_WRONG_PARAMETER)".
            return std::to_string(r) + " " + m_Box->m_SensorErrorMsg.GetText().c_str();
        }
        return std::string(out.c_str(), size_t(out.GetLength()));
    }

    // Puts the command name into the caller's own p, where the box also leaves marks such as
    // CP_SensorDataChanged for the test to look at.
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Box->m_SensorErrorMsg.Clear();
        return m_Box->ApplySensorParams(p);
    }

    // Stores the selection and marks it as changed, then has CalcTransmittedData rebuild the frame
    // layout. Storing m_Output alone would leave Frame with the old layout.
    void Select(uint32 bits)
    {
        m_Box->m_Output.store(bits);
        m_Box->m_OutputChanged.store(true);
        m_Box->CalcTransmittedData();
    }

    std::vector<int32> Frame() const
    {
        std::vector<int32> ids;
        // Entries of m_SelectedData from the frame's value count on are not part of the frame and
        // are not read.
        for (int32 j = 0; j < m_Box->m_ValsPerFrameFromSensor.load(); ++j) {
            ids.push_back(m_Box->m_SelectedData[j].load());
        }
        return ids;
    }

    XJLogFileList m_Logs;
    // Declared after m_Logs, from which the box is made, so that the box is destroyed first.
    std::unique_ptr<ControllerRPak> m_Box;
};

TEST_F(RPakModel, CommandTextsOfTheBox)
{
    // The variant has to be known first, as the refusal of Set_Resampling for RPak_Unknown further
    // down shows.
    m_Box->m_RPakType.store(R::RPak_2A);
    auto outputUsb = [](int32 value, int32 timestamp) {
        // Captures by value, because the returned function runs after the outer one has ended and
        // its arguments are gone.
        return [=](ParamExchange& p) {
            // These ten flags and the two below make up the twelve outputs of this variant. The
            // ten stay 0, so the line can name no more than the two under test.
            for (const char* n :
                 {"SP_OutputSensor1Intensity_USB", "SP_OutputSensor1Shutter_USB", "SP_OutputSensor1Reflectivity_USB",
                  "SP_OutputSensor2Value_USB", "SP_OutputSensor2Intensity_USB", "SP_OutputSensor2Shutter_USB",
                  "SP_OutputSensor2Reflectivity_USB", "SP_OutputR-PakValue_USB", "SP_OutputR-PakCounter_USB",
                  "SP_OutputR-PakDigital_USB"}) {
                p.SetParameter(n, int32_t(0), true);
            }
            p.SetParameter("SP_OutputSensor1Value_USB", value, true);
            p.SetParameter("SP_OutputR-PakTimestamp_USB", timestamp, true);
        };
    };
    EXPECT_EQ(Line("Set_Output_USB", outputUsb(1, 1)), "OUT_USB SENSOR1VALUE R-PAKTIMESTAMP\r\n");
    // With no flag set the line says NONE instead of ending after the command word.
    EXPECT_EQ(Line("Set_Output_USB", outputUsb(0, 0)), "OUT_USB NONE\r\n");
    auto transfer = [](int32 protocol) {
        return [=](ParamExchange& p) {
            p.SetParameter("SP_Protocol", protocol, true);
            p.SetParameter("SP_Port", int32_t(1024), true);
        };
    };
    EXPECT_EQ(Line("Set_IPDataTransferMode", transfer(0)), "MEASTRANSFER SERVER/TCP 1024\r\n");
    // Protocol 3 switches the transfer off, and the port is left out although it was given.
    EXPECT_EQ(Line("Set_IPDataTransferMode", transfer(3)), "MEASTRANSFER NONE\r\n");
    EXPECT_EQ(Line("Set_IPDataTransferMode", transfer(1)),
              "-18 -18 (ERR_WRONG_PARAMETER): ZKSensor::ParameterToString, Parameter 'SP_Protocol' (1) is invalid!");
    auto defaults = [](int32 justActual, int32 keep) {
        return [=](ParamExchange& p) {
            p.SetParameter("SP_JustActualSetup", justActual, true);
            p.SetParameter("SP_KeepDevice", keep, true);
        };
    };
    // SP_JustActualSetup=1 leaves out the word ALL but not the space in front of it, hence the two
    // spaces before NODEVICE.
    EXPECT_EQ(Line("Set_Default", defaults(1, 1)), "SETDEFAULT  NODEVICE\r\n");
    EXPECT_EQ(Line("Set_Default", defaults(0, 0)), "SETDEFAULT ALL\r\n");
    EXPECT_EQ(Line("Set_MultiFunctionInputMode",
                   [](ParamExchange& p) {
                       p.SetParameter("SP_MultiFunctionInputMode", int32_t(4), true);
                       p.SetParameter("SP_MultiFunctionInputLogic", int32_t(1), true);
                   }),
              "MFIFUNC SENSOR12 HLL\r\n");
    // The rate is written with three decimals, so 2.5 becomes 2.500.
    EXPECT_EQ(Line("Set_Samplerate", [](ParamExchange& p) { p.SetParameter("SP_Measrate", 2.5, true); }),
              "MEASRATE 2.500\r\n");
    EXPECT_EQ(
        Line("SensorCommand1", [](ParamExchange& p) { p.SetParameter("SP_Command1", XJStringA("GETINFO"), true); }),
        "TUNNEL1 \"GETINFO\"\r\n");
    // The blanks around the quoted text are trimmed before the quotes are looked for.
    EXPECT_EQ(Line("SensorCommand2",
                   [](ParamExchange& p) { p.SetParameter("SP_Command2", XJStringA(" \"MEASRATE\" "), true); }),
              "TUNNEL2 \"MEASRATE\"\r\n")
        << "a quoted text is not quoted twice";

    m_Box->m_RPakType.store(R::RPak_Unknown);
    EXPECT_EQ(Line("Set_Resampling", [](ParamExchange& p) { p.SetParameter("SP_Resampling", int32_t(2), true); }),
              "-18 -18 (ERR_WRONG_PARAMETER): ControllerRPak::BuildCommand, Command Set_Resampling is not allowed for "
              "unknown R-Pak type! Call Get_Info first.");
    // Compares the error code alone; the empty function adds no parameters to the command.
    EXPECT_EQ(Line("Set_Output_ETH", {}).substr(0, 3), "-18");
}

TEST_F(RPakModel, AllOutputsGiveTheFrameOrderOfTheBox)
{
    Select(0x7FFF);
    // The bits 0 to 14 are all set, but the frame does not follow their numbers: 6, 7 and 8 come
    // before 2 and 3. Code that took the ids in ascending order would give values to the wrong
    // outputs.
    EXPECT_EQ(Frame(), (std::vector<int32>{0, 1, 6, 7, 8, 2, 3, 9, 10, 11, 4, 5, 12, 13, 14}));
    Select(0);
    EXPECT_TRUE(Frame().empty());
}

struct ValueCase {
    const char* name;
    int32 type;
    // The data output: 1 is RS422, 2 Ethernet and 5 USB.
    int32 output;
    // The limits the raw span is mapped to; 0 and 0 mean that no scale is set and the raw value
    // passes through.
    double rangeMin, rangeMax;
    uint32 bits;  // m_Output
    int32 raw;
    double scaled;
};

// The additional output of the analog variant carries a time stamp when the field above
// kAddTypeShift is 1, and a counter when it is 0.
const uint32 kAddTimestamp = 1u << R::kAddTypeShift;

// On RS422 and USB, raw 0 gives the lower limit and 65536, half of 131072, the middle, so 5.0 on
// 0..10. Ethernet values are divided by a million: 1500000 gives 1.5. An error gives -1e10 minus
// its number, but 262076, which the box itself does not send, stays at plain -1e10.
const ValueCase kValueCases[] = {
    {"R-Pak value RS422 scaled 0..10", R::RPak_2A, 1, 0.0, 10.0, R::oRPakValue, 65536, 5.0},
    {"R-Pak value RS422 without scale", R::RPak_2A, 1, 0.0, 0.0, R::oRPakValue, 65536, 65536.0},
    {"R-Pak value USB scaled", R::RPak_2A, 5, -5.0, 5.0, R::oRPakValue, 0, -5.0},
    {"R-Pak value Ethernet in mm", R::RPak_2A, 2, 0.0, 0.0, R::oRPakValue, 1500000, 1.5},
    {"R-Pak value error 8", R::RPak_2A, 1, 0.0, 10.0, R::oRPakValue, 262080, -1e10 - 8},
    {"R-Pak value error 4 only from sensors", R::RPak_2A, 1, 0.0, 10.0, R::oRPakValue, 262076, -1e10},
    {"R-Pak value Ethernet error 8", R::RPak_2A, 2, 0.0, 0.0, R::oRPakValue, 2147483639, -1e10 - 8},
    {"Analog time stamp in s", R::RPak_Analog, 1, 0.0, 0.0, R::oRPakAdditional | kAddTimestamp, 1000, 0.256},
    {"Analog counter", R::RPak_Analog, 1, 0.0, 0.0, R::oRPakAdditional, 1000, 1000.0},
    {"2A time stamp on Ethernet", R::RPak_2A, 2, 0.0, 0.0, R::oRPakTimestamp, 2500000, 2.5},
    {"2A digital ports", R::RPak_2A, 5, 0.0, 0.0, R::oRPakDigital, 8191, 8191.0},
    {"main value without sensor on Ethernet", R::RPak_2A, 2, 0.0, 0.0, R::oSen1Value, 262080, -1e10 - 8},
    {"reflectivity without PRX8166", R::RPak_2A, 1, 0.0, 0.0, R::oSen1Reflectivity, 100, 100.0},
};

TEST_F(RPakModel, OwnValuesScaleByOutputAndVariant)
{
    for (const ValueCase& c : kValueCases) {
        // In this mode errors come out as negative numbers that can be told apart, which the
        // expected values rely on.
        m_Box->m_ScaleErrorValues = R::NegativeError;
        m_Box->m_RPakType.store(c.type);
        m_Box->m_DataOutInterface.store(c.output);
        m_Box->m_RPakRangeMin.store(c.rangeMin);
        m_Box->m_RPakRangeMax.store(c.rangeMax);
        Select(c.bits);
        // One value per frame makes position 0 the value under test in the call below.
        ASSERT_EQ(m_Box->m_ValsPerFrameFromSensor.load(), 1) << c.name;
        EXPECT_DOUBLE_EQ(m_Box->ScaleRawValue(c.raw, 0, 0.0), c.scaled) << c.name;
    }
}

TEST_F(RPakModel, TimeStampsOfBothVariants)
{
    m_Box->m_RPakType.store(R::RPak_Analog);
    m_Box->m_DataOutInterface.store(1);
    Select(R::oRPakAdditional | kAddTimestamp);
    EXPECT_EQ(m_Box->SensorTimestampKind(), 1);
    // The period and the frame's time are in milliseconds: 262144 steps of 0.256 ms give 67108.864
    // before the 18-bit value starts again. ScaleRawValue gives the same raw 1000 in seconds, as
    // 0.256.
    EXPECT_DOUBLE_EQ(m_Box->SensorTimestampPeriod(), 67108.864);
    m_Box->ExtractSensorTimestamp(0, 1000);
    EXPECT_DOUBLE_EQ(m_Box->m_TimestampHelper.m_FrameSensorTimestamp, 256.0);

    Select(R::oRPakAdditional);
    EXPECT_EQ(m_Box->SensorTimestampKind(), 0) << "a counter is no time stamp";

    m_Box->m_RPakType.store(R::RPak_2A);
    m_Box->m_DataOutInterface.store(2);
    Select(R::oRPakValue | R::oRPakTimestamp);
    EXPECT_EQ(m_Box->SensorTimestampKind(), 1);
    // 2^32 steps of one microsecond, again in milliseconds.
    EXPECT_DOUBLE_EQ(m_Box->SensorTimestampPeriod(), 4294967.296);
}

TEST_F(RPakModel, SetOutputClearsWhatTheVariantLacks)
{
    m_Box->m_DataOutInterface.store(2);
    m_Box->m_RPakType.store(R::RPak_Analog);
    // A flag the analog variant does not have is already set, and the command below asks for it
    // once more. Neither may survive, so oRPakValue alone is left.
    m_Box->m_Output.store(R::oSen1Intensity);
    ParamExchange p;
    for (const char* n :
         {"SP_OutputSensor1Value_ETH", "SP_OutputSensor1Additional_ETH", "SP_OutputSensor2Value_ETH",
          "SP_OutputSensor2Additional_ETH", "SP_OutputR-PakValue_ETH", "SP_OutputR-PakAdditional_ETH"}) {
        p.SetParameter(n, int32_t(0), true);
    }
    p.SetParameter("SP_OutputR-PakValue_ETH", int32_t(1), true);
    p.SetParameter("SP_OutputSensor1Intensity_ETH", int32_t(1), true);
    // Reset, so that a true afterwards comes from this command.
    m_Box->m_SettingsChanged.store(false);
    ASSERT_EQ(Apply(p, "Set_Output_ETH"), 0) << m_Box->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Box->m_Output.load(), uint32(R::oRPakValue));
    EXPECT_TRUE(m_Box->m_SettingsChanged.load());
    EXPECT_EQ(Frame(), (std::vector<int32>{4}));
    EXPECT_NE(p.FindParameter("CP_SensorDataChanged"), nullptr);

    // On another data output the ETH selection changes nothing and marks nothing.
    m_Box->m_DataOutInterface.store(1);
    ParamExchange q(p);
    // The copy brings along the mark from the first command, which would hide whether the second
    // one sets it.
    q.RemoveParameter("CP_SensorDataChanged");
    q.SetParameter("SP_OutputSensor1Value_ETH", int32_t(1), true);
    ASSERT_EQ(Apply(q, "Set_Output_ETH"), 0);
    EXPECT_EQ(m_Box->m_Output.load(), uint32(R::oRPakValue));
    EXPECT_EQ(q.FindParameter("CP_SensorDataChanged"), nullptr);
}

TEST_F(RPakModel, AllParametersApplyInOrderAndStopAtTheFirstBadValue)
{
    // Two flags are set beforehand, so that the 0 expected below shows a real change.
    m_Box->m_Output.store(R::oRPakValue | R::oSen1Value);
    ParamExchange none;
    none.SetParameter("SA_DataOutInterface", int32_t(0), true);
    ASSERT_EQ(Apply(none, "Get_AllParameters"), 0) << m_Box->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Box->m_Output.load(), 0u) << "no data output: every flag cleared";

    m_Box->m_TriggerMode.store(0);
    m_Box->m_DataOutInterface.store(1);
    ParamExchange bad;
    // Sync mode 3 is refused, and the trigger mode and data output given with it, 2 and 5, are
    // then not applied. Both keep the values stored above, 0 and 1.
    bad.SetParameter("SA_SyncMode", int32_t(3), true);
    bad.SetParameter("SA_TriggerMode", int32_t(2), true);
    bad.SetParameter("SA_DataOutInterface", int32_t(5), true);
    EXPECT_EQ(Apply(bad, "Get_AllParameters"), -18);
    EXPECT_EQ(m_Box->m_TriggerMode.load(), 0);
    EXPECT_EQ(m_Box->m_DataOutInterface.load(), 1);
}

TEST_F(RPakModel, TriggerModeDecidesHowFramesArrive)
{
    m_Box->m_TriggerMode.store(0);
    // Starts from the opposite mode, so that SingleTriggered below has to come from the command.
    m_Box->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    ParamExchange p;
    p.SetParameter("SP_TriggerMode", int32_t(2), true);
    ASSERT_EQ(Apply(p, "Set_TriggerMode"), 0);
    EXPECT_EQ(m_Box->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    EXPECT_NE(p.FindParameter("CP_SensorDataChanged"), nullptr);
    // A new exchange without the earlier mark, carrying the mode the box already has.
    ParamExchange again;
    again.SetParameter("SP_TriggerMode", int32_t(2), true);
    ASSERT_EQ(Apply(again, "Set_TriggerMode"), 0);
    EXPECT_NE(again.FindParameter("CP_SensorDataChanged"), nullptr) << "marked even without a change";

    // Right after opening (trigger mode unknown) an answer without one is triggered.
    m_Box->m_TriggerMode.store(-1);
    m_Box->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    ParamExchange all;
    ASSERT_EQ(Apply(all, "Get_AllParameters"), 0);
    EXPECT_EQ(m_Box->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
}

TEST_F(RPakModel, OutputScaleOnlyInTwoPointMode)
{
    ParamExchange standard;
    // In mode 0 the limits 1.0 and 2.0 are sent along but not taken over, so the range stays 0 and
    // values remain unscaled.
    standard.SetParameter("SP_OutputScaleMode", int32_t(0), true);
    standard.SetParameter("SP_OutputMinValue", 1.0, true);
    standard.SetParameter("SP_OutputMaxValue", 2.0, true);
    ASSERT_EQ(Apply(standard, "Set_OutputScale_RS422_USB"), 0);
    EXPECT_EQ(m_Box->m_RPakRangeMax.load(), 0.0);
    // The same limits with just the mode changed, which shows that the mode decides whether they
    // count.
    ParamExchange twoPoint(standard);
    twoPoint.SetParameter("SP_OutputScaleMode", int32_t(1), true);
    ASSERT_EQ(Apply(twoPoint, "Set_OutputScale_RS422_USB"), 0);
    EXPECT_EQ(m_Box->m_RPakRangeMin.load(), 1.0);
    EXPECT_EQ(m_Box->m_RPakRangeMax.load(), 2.0);
}

}  // namespace rpak_model
