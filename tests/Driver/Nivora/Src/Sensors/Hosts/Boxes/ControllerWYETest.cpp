// The WYE unit without a device: the parameter texts of its commands, the
// reading of its answers, the cached settings that commands and answers
// leave, the conversion of its frames' values by the channel objects, and
// the answers it gives without the unit.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"

#include "Support/BulkScalingCheck.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wye_model {

using W = ControllerWYE;

// Every test gets a new unit with no device behind it. The helpers skip the transport: they call
// the unit's build, interpret and apply steps directly, and the tests store settings straight into
// its members. A return code or text therefore comes from the unit's own logic.
class WYEModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Unit.reset(new ControllerWYE(m_Logs));
        // With NegativeError, an error code stays readable in the scaled number: code -3 comes out
        // as -1e10 - 3. The expected values in ValuesOfTheChannelObjects depend on this setting.
        m_Unit->m_ScaleErrorValues = ZKSensor::NegativeError;
        // Without parameters, CheckSensorInst gives each place its default child. Calc() and
        // PlaceObject() are dereferenced unchecked in many tests, so all places must be filled
        // before a test body starts.
        for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
            ASSERT_EQ(m_Unit->CheckSensorInst(place, nullptr), 0);
        }
    }

    // The wire line of a command, or the error code and text.
    std::string Line(const char* command, const std::function<void(ParamExchange&)>& fill, ParamExchange* out = nullptr)
    {
        // A caller passes its own exchange when it wants to see what BuildCommand writes back, as
        // the Set_Default test does with CP_InterfaceParamsChange. Otherwise a local one is
        // enough.
        ParamExchange local;
        ParamExchange& p = out ? *out : local;
        p.SetParameter("S_Command", XJStringA(command), true);
        if (fill) {
            fill(p);
        }
        // Cleared first, so that an error text returned below belongs to this command and not to
        // an earlier one.
        m_Unit->m_SensorErrorMsg.Clear();
        XJBinaryBuffer bytes;
        const ERR_CODE r = m_Unit->BuildCommand(p, bytes);
        // The code appears twice in a failure, once from to_string and once at the start of the
        // unit's text, which is why the expected line begins "-18 -18 (ERR_WRONG_PARAMETER)".
        if (r != 0) {
            return std::to_string(r) + " " + m_Unit->m_SensorErrorMsg.GetText().c_str();
        }
        // The length is passed on explicitly, so the string holds exactly the buffer's bytes and
        // does not rely on a terminating zero.
        return std::string(bytes.c_str(), size_t(bytes.GetLength()));
    }

    // The answer text behind the echo, read for a command.
    ERR_CODE Answer(const char* command, const char* text, ParamExchange& p)
    {
        // S_Command has to be set before FindSensorCmd, which gets nothing but the exchange to
        // find the command's index from.
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Unit->m_SensorErrorMsg.Clear();
        const SCmd_t index = m_Unit->FindSensorCmd(p, nullptr);
        // The interpreter takes the address of the cursor and may move it, so it works on a local
        // copy of the pointer.
        const char* cursor = text;
        return m_Unit->InterpretGenericAnswer(p, &cursor, index);
    }

    // Runs only the step that takes parameters over into the cached settings. The test supplies
    // the SP_ values a command would carry or the SA_ values an answer would have left.
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Unit->m_SensorErrorMsg.Clear();
        return m_Unit->ApplySensorParams(p);
    }

    // Data output and frame selection, the channel objects following.
    void Select(int32 output, uint32 bits)
    {
        // The order matters. The output is stored and the children are brought into line with the
        // channel modes before each place loads its parameters. The frame layout is calculated
        // last, from the new mask and the objects then in place.
        m_Unit->m_DataOutInterface.store(output);
        for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
            m_Unit->CheckSensorInst(place, nullptr);
        }
        if (W::WYECalc* calc = m_Unit->Calc()) {
            calc->m_DataOutInterface.store(output);
        }
        for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
            m_Unit->RetriveSensorParameters(place);
        }
        m_Unit->m_Output.store(bits);
        // The mask is stored directly and not through a command, so the change flag has to be
        // raised by hand before the layout is calculated.
        m_Unit->m_OutputChanged.store(true);
        m_Unit->CalcTransmittedData();
    }

    // Names the class of the object at a place, which is how the tests tell the children apart.
    // The place must be filled, as the pointer is not checked.
    std::string Type(int32 place) const { return m_Unit->PlaceObject(place)->SensorTypeName(); }

    // Members are destroyed in reverse order, so the unit goes first, then the capture, then the
    // log list that both were given. Moving m_Unit above m_Logs would break that.
    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<ControllerWYE> m_Unit;
};

// Builds a fill function for integer parameters. The vector is captured by value, so the function
// may outlive the braced list it came from; the names stay plain pointers and should be string
// literals.
auto Ints(std::vector<std::pair<const char*, int32_t>> values)
{
    return [values](ParamExchange& p) {
        for (const auto& v : values) {
            p.SetParameter(v.first, v.second, true);
        }
    };
}

// Compares complete wire lines, including blanks, number of decimals and the closing CR LF.
TEST_F(WYEModel, CommandTexts)
{
    struct Case {
        const char* command;
        std::function<void(ParamExchange&)> fill;
        // The expected wire line or, for a command that cannot be built, the code and text that
        // Line returns instead.
        const char* line;
    };
    // Special values become words: a trigger start of -1.0 is written NONE, while 250.0 is written
    // as a number without decimals. The two blanks in "SETDEFAULT  NODEVICE" belong to the
    // expected text, and tidying them would make the row fail.
    const Case cases[] = {
        {"Set_TriggerEncoderStart1", [](ParamExchange& p) { p.SetParameter("SP_TriggerEncoderStart1", -1.0, true); },
         "ENCTRIGGERSTART1 NONE\r\n"},
        {"Set_TriggerEncoderStart2", [](ParamExchange& p) { p.SetParameter("SP_TriggerEncoderStart2", 250.0, true); },
         "ENCTRIGGERSTART2 250\r\n"},
        {"Set_Default", Ints({{"SP_JustActualSetup", 1}, {"SP_KeepDevice", 1}}), "SETDEFAULT  NODEVICE\r\n"},
        {"Set_Default", Ints({{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 0}}), "SETDEFAULT ALL\r\n"},
        {"Set_Sensor1Filter1",
         [](ParamExchange& p) {
             // Filter type 6 takes both frequencies, low before high, with four decimals. Type 2
             // takes a count instead, and type 0 stands alone as NONE.
             p.SetParameter("SP_Sensor1Filter1", int32_t(6), true);
             p.SetParameter("SP_Sensor1Filter1LowFrequency", 10.0, true);
             p.SetParameter("SP_Sensor1Filter1HighFrequency", 20.0, true);
         },
         "SENSOR1FILTER1 BANDPASS 10.0000 20.0000\r\n"},
        {"Set_WYEFilter2", Ints({{"SP_WYEFilter2", 2}, {"SP_WYEFilter2RecursiveCount", 16}}),
         "WYEFILTER2 RECURSIVE 16\r\n"},
        {"Set_Sensor2Filter1", Ints({{"SP_Sensor2Filter1", 0}}), "SENSOR2FILTER1 NONE\r\n"},
        {"Reset_Boot", Ints({{"SP_AllDevices", 0}}), "RESET\r\n"},
        {"Reset_Boot", Ints({{"SP_AllDevices", 1}}), "RESET ALL\r\n"},
        {"Set_Resampling",
         Ints({{"SP_Resampling", 10}, {"SP_ResampleAnalog", 0}, {"SP_ResampleUSB", 0}, {"SP_ResampleEthernet", 0}}),
         "OUTREDUCE 10 NONE\r\n"},
        {"Set_Resampling",
         Ints({{"SP_Resampling", 10}, {"SP_ResampleAnalog", 0}, {"SP_ResampleUSB", 1}, {"SP_ResampleEthernet", 1}}),
         "OUTREDUCE 10 USB ETHERNET\r\n"},
        {"Set_IPDataTransferMode", Ints({{"SP_Protocol", 3}, {"SP_Port", 1024}}), "MEASTRANSFER NONE\r\n"},
        {"Set_IPDataTransferMode", Ints({{"SP_Protocol", 0}, {"SP_Port", 1024}}), "MEASTRANSFER SERVER/TCP 1024\r\n"},
        {"Set_IPDataTransferMode",
         [](ParamExchange& p) {
             // Only the client row carries an address, written before the port. Protocol 0, a
             // server, writes just the port, and protocol 3 drops even the port it is given.
             p.SetParameter("SP_Protocol", int32_t(2), true);
             p.SetParameter("SP_RemoteAddress", XJStringA("10.0.0.5"), true);
             p.SetParameter("SP_Port", int32_t(1024), true);
         },
         "MEASTRANSFER CLIENT/UDP 10.0.0.5 1024\r\n"},
        {"Set_Samplerate", [](ParamExchange& p) { p.SetParameter("SP_Measrate", 2500.0, true); },
         "MEASRATE 2500.000\r\n"},
        {"Set_AnalogOutput1",
         [](ParamExchange& p) {
             p.SetParameter("SP_AnalogOutput1", int32_t(0), true);
             p.SetParameter("SP_AnalogValue1", 5.0, true);
         },
         "ANALOGOUT1 FIXED 5.0000\r\n"},
        {"Set_SyncMode", Ints({{"SP_SyncMode", 2}, {"SP_SyncLogic", 1}}), "SYNC EXTERNAL HLL\r\n"},
        {"Set_ChannelMode2", Ints({{"SP_ChannelMode2", 2}}), "CHANNELMODE2 ENCODER\r\n"},
        {"Set_EncoderLatchSource1", Ints({{"SP_EncoderLatchSource1", 8}}), "ENCLATCHSRC1 ENCSTEPSIZE\r\n"},
        {"Set_OutputScale_USB", Ints({{"SP_OutputScaleMode", 0}}), "OUTSCALE_USB STANDARD\r\n"},
        {"Get_EncoderValue1", {}, "ENCGETVALUE1\r\n"},
        {"Get_Sensor2Filter2", {}, "SENSOR2FILTER2\r\n"},
        {"Set_DataOutInterface", Ints({{"SP_DataOutInterface", 1}}),
         "-18 -18 (ERR_WRONG_PARAMETER): ZKSensor::ParameterToString, Parameter 'SP_DataOutInterface' (1) is "
         "invalid!"},
    };
    // The last row is the refused one: 1 is no valid SP_DataOutInterface for this unit, so its
    // text is compared in place of a wire line.
    for (const Case& c : cases) {
        EXPECT_EQ(Line(c.command, c.fill), c.line) << c.command;
    }
    // Nothing is selected: "NONE" alone.
    EXPECT_EQ(Line("Set_Output_USB",
                   [](ParamExchange& p) {
                       // Set to 0 because the exchange names just one of the command's many output
                       // flags, and the flags left out must not stop the command from being built.
                       p.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
                       p.SetParameter("SP_OutputWYEValue_USB", int32_t(0), true);
                   }),
              "OUT_USB NONE\r\n");
    // Only flags set to 1 add a word; the flags not named add nothing and cause no error.
    EXPECT_EQ(Line("Set_Output_ETH",
                   [](ParamExchange& p) {
                       p.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
                       p.SetParameter("SP_OutputChannel2Value_ETH", int32_t(1), true);
                       p.SetParameter("SP_OutputWYEStatisticPeak_ETH", int32_t(1), true);
                   }),
              "OUT_ETH CHANNEL2VALUE WYESTATPEAK\r\n");
}

// CP_InterfaceParamsChange is written into the exchange while the command is built, so both
// exchanges are handed to Line and read afterwards.
TEST_F(WYEModel, SetDefaultSaysWhetherTheInterfaceChangesAndNeedsBothFlags)
{
    ParamExchange keep;
    Line("Set_Default", Ints({{"SP_JustActualSetup", 1}, {"SP_KeepDevice", 1}}), &keep);
    // The NODEVICE form reports 0, the ALL form below reports 1.
    EXPECT_EQ(keep.ExtractParameterInt("CP_InterfaceParamsChange", m_Unit->m_SensorErrorMsg), 0);
    ParamExchange reset;
    Line("Set_Default", Ints({{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 0}}), &reset);
    EXPECT_EQ(reset.ExtractParameterInt("CP_InterfaceParamsChange", m_Unit->m_SensorErrorMsg), 1);
    // Only the leading code is compared, since the error text follows it. Leaving out
    // SP_KeepDevice gives -25, a missing parameter, and not a silent default.
    EXPECT_EQ(Line("Set_Default", Ints({{"SP_JustActualSetup", 0}})).substr(0, 3), "-25");
    // Type 6 is accepted in CommandTexts; 7 is beyond the list and gives -18.
    EXPECT_EQ(Line("Set_Sensor1Filter1", Ints({{"SP_Sensor1Filter1", 7}})).substr(0, 3), "-18");
}

// Reads back what CommandTexts writes: "EXTERNAL HLL" must give mode 2 and logic 1, the same pair
// that produced that text.
TEST_F(WYEModel, AnswersOfItsOwnCommands)
{
    ParamExchange p;
    ErrorMsgNoError ignored;
    ASSERT_EQ(Answer("Get_SyncMode", "EXTERNAL HLL", p), 0);
    EXPECT_EQ(p.ExtractParameterInt("SA_SyncMode", ignored), 2);
    EXPECT_EQ(p.ExtractParameterInt("SA_SyncLogic", ignored), 1);
    // A new exchange is needed here, because the first one already holds SA_SyncLogic. INTERNAL
    // has no logic word, so the parameter must be absent and not filled with a default.
    ParamExchange internal;
    ASSERT_EQ(Answer("Get_SyncMode", "INTERNAL", internal), 0);
    EXPECT_EQ(internal.FindParameter("SA_SyncLogic"), nullptr);

    ParamExchange start;
    ASSERT_EQ(Answer("Get_TriggerEncoderStart1", "NONE", start), 0);
    // NONE comes back as -1.0, the same value that makes Set_TriggerEncoderStart1 write NONE.
    EXPECT_EQ(start.ExtractParameterDbl("SA_TriggerEncoderStart1", ignored), -1.0);

    ParamExchange scale;
    // STANDARD arrives without range ends, and the interpreter reports the first one it misses
    // with -15.
    EXPECT_EQ(Answer("Get_OutputScale_USB", "STANDARD", scale), -15);
    EXPECT_NE(std::string(m_Unit->m_SensorErrorMsg.GetText().c_str())
                  .find("Missing parameter SA_OutputMinValue in sensor answer"),
              std::string::npos)
        << m_Unit->m_SensorErrorMsg.GetText().c_str();

    ParamExchange output;
    // RS422 is no output that this command's answer knows: the call gives -15, and the value reads
    // back as -1.
    EXPECT_EQ(Answer("Get_DataOutInterface", "RS422", output), -15);
    EXPECT_EQ(output.ExtractParameterInt("SA_DataOutInterface", ignored), -1);

    ParamExchange none;
    // Preset to 1 so that the test can show NONE clearing a flag left over from before, not merely
    // leaving out new ones.
    none.SetParameter("SA_OutputWYEValue_USB", int32_t(1), true);
    ASSERT_EQ(Answer("Get_Output_USB", "NONE", none), 0);
    int flags = 0;
    for (int i = 0; i < none.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = none.GetParameterAt(i);
        if (std::strstr(e.m_Name.c_str(), "_USB")) {
            ++flags;
            EXPECT_EQ(e.GetInt(), 0) << e.m_Name.c_str();
        }
    }
    // NONE writes a 0 for every value kind, so the count of _USB names has to equal kKindCount. A
    // flag that was left out would go unnoticed by the check for 0 alone.
    EXPECT_EQ(flags, W::kKindCount);

    ParamExchange filter;
    ASSERT_EQ(Answer("Get_WYEFilter1", "LOWPASS 12.5", filter), 0);
    // LOWPASS is filter type 4, and its single number lands in the LowFrequency parameter.
    EXPECT_EQ(filter.ExtractParameterInt("SA_WYEFilter1", ignored), 4);
    EXPECT_EQ(filter.ExtractParameterDbl("SA_WYEFilter1LowFrequency", ignored), 12.5);
}

// A tunnelled answer: the sensor's own between the two characters that
// enclose it, its prompt added, its output line read as RS422 everywhere
// the first one recurs.
TEST_F(WYEModel, TunnelAnswersGiveTheSensorsAnswerOnItsRS422Link)
{
    struct Case {
        const char* afterKeyword;
        const char* answer;
    };
    // The first OUTPUT line with an argument decides what is replaced. In "OUTPUT NONE, OUTPUT
    // NONE" both lines change; in "OUTPUT NONE, OUTPUT ETHERNET" the second differs from the first
    // and stays as it is. OUTPUTX is another word, and a line break after OUTPUT means it has no
    // argument, so neither changes. With no text or no closing quote the result is just the line
    // end and the prompt.
    const Case cases[] = {
        {"\"OUTPUT NONE\r\n\"", "OUTPUT RS422\r\n\r\n->"},
        {"\"OUTPUT NONE\"", "OUTPUT RS422\r\n->"},
        {"\"OUTPUT ETHERNET\"", "OUTPUT RS422 ETHERNET\r\n->"},
        {"\"OUTPUT RS422 ETHERNET\"", "OUTPUT RS422 ETHERNET\r\n->"},
        {"\"PRINT\r\nOUTPUT NONE\r\nOUTPUT NONE\"", "PRINT\r\nOUTPUT RS422\r\nOUTPUT RS422\r\n->"},
        {"\"PRINT\r\nOUTPUT NONE\r\nOUTPUT ETHERNET\"", "PRINT\r\nOUTPUT RS422\r\nOUTPUT ETHERNET\r\n->"},
        {"\"OUTPUTX NONE\"", "OUTPUTX NONE\r\n->"},
        {"\"OUTPUT\r\nNONE\"", "OUTPUT\r\nNONE\r\n->"},
        {"\"\"", "\r\n->"},
        {"\"", "\r\n->"},
        {"", "\r\n->"},
    };
    ErrorMsgNoError ignored;
    for (const Case& c : cases) {
        ParamExchange p;
        // The digit of the command reappears in the answer's name: SensorCommand2 fills
        // SA_Answer2.
        ASSERT_EQ(Answer("SensorCommand2", c.afterKeyword, p), 0) << c.afterKeyword;
        EXPECT_EQ(std::string(p.ExtractParameterStr("SA_Answer2", XJStringA(), ignored).c_str()), c.answer)
            << c.afterKeyword;
    }
    // The cursor is taken by reference and moved to the end of the text, so a caller does not find
    // unread characters behind the answer.
    const char* cursor = "\"GETINFO\"";
    XJStringA answer;
    W::ExtractTunnelAnswer(cursor, answer);
    EXPECT_EQ(*cursor, '\0') << "the whole text is taken";
    // A null text is accepted and leaves the answer string as it was.
    const char* none = nullptr;
    XJStringA untouched("x");
    W::ExtractTunnelAnswer(none, untouched);
    EXPECT_EQ(untouched, "x");
}

TEST_F(WYEModel, AnswerNamesGetTheChannelSuffixOnce)
{
    ParamExchange p;
    // S_Command lacks the SA_ prefix and must keep its name, since the suffix is for answer
    // parameters only.
    p.SetParameter("S_Command", XJStringA("Get_Info"), true);
    p.SetParameter("SA_Sensor", XJStringA("PRX8166"), true);
    // SA_Image is also the beginning of SA_ImageType. A plain search and replace could give
    // SA_Image2Type or a double suffix; each name must end in exactly one "2".
    p.SetParameter("SA_Image", int32_t(1), true);
    p.SetParameter("SA_ImageType", int32_t(2), true);
    W::AppendAnswerParamSuffix(p, "2");
    std::vector<std::string> names;
    for (int i = 0; i < p.GetParameterCount(); ++i) {
        names.push_back(p.GetParameterAt(i).m_Name.c_str());
    }
    // The vectors are compared in order, so renaming must also leave the sequence of the
    // parameters alone.
    EXPECT_EQ(names, (std::vector<std::string>{"S_Command", "SA_Sensor2", "SA_Image2", "SA_ImageType2"}));
}

// The blocks share one unit and build on each other's state, for example the trigger mode that is
// put back to 0, so their order matters.
TEST_F(WYEModel, CachedSettingsFollowCommandsAndAnswers)
{
    ErrorMsgNoError ignored;
    // Get_AllParameters moving the output from USB to Ethernet takes the
    // Ethernet flags.
    m_Unit->m_DataOutInterface.store(5);
    ParamExchange all;
    all.SetParameter("SP_Additional", int32_t(0), true);
    all.SetParameter("SA_DataOutInterface", int32_t(2), true);
    // A decoy: the answer moves the output from 5 (USB) to 2 (Ethernet), so this flag, which would
    // be bit 8, must not show up in m_Output.
    all.SetParameter("SA_OutputWYEValue_USB", int32_t(1), true);
    all.SetParameter("SA_OutputChannel1Value_ETH", int32_t(1), true);
    all.SetParameter("SA_OutputWYECounter_ETH", int32_t(1), true);
    ASSERT_EQ(Apply(all, "Get_AllParameters"), 0) << m_Unit->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Unit->m_DataOutInterface.load(), 2);
    // Channel 1's value is bit 0 and the WYE counter bit 9, which makes 0x201.
    EXPECT_EQ(m_Unit->m_Output.load(), (1u << 0) | (1u << 9));
    // The second position of the frame holds kind 9: positions count only the selected kinds, in
    // ascending order of their bits.
    EXPECT_EQ(m_Unit->m_SelectedData[1].load(), 9);
    EXPECT_EQ(m_Unit->Calc()->m_DataOutInterface.load(), 2) << "the calculation follows the unit's output";

    // A trigger mode out of range changes nothing: neither the arriving
    // mode (here out of step with trigger mode 2 on purpose) nor anything
    // of the base step runs.
    m_Unit->m_TriggerMode.store(2);
    m_Unit->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    // The log line that the base step leaves is counted before and after the call. An equal count
    // shows that the range check returned before the base step ran.
    const int baseSteps = m_Capture.Count("Leave, returned SensorVQ::ApplySensorParams");
    ParamExchange trigger;
    trigger.SetParameter("SA_TriggerMode", int32_t(4), true);
    EXPECT_EQ(Apply(trigger, "Get_TriggerMode"), -18);
    EXPECT_NE(std::string(m_Unit->m_SensorErrorMsg.GetText().c_str())
                  .find("Parameter 'SA_TriggerMode' (4) is out of range (0 - 3)!"),
              std::string::npos)
        << m_Unit->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Unit->m_TriggerMode.load(), 2);
    EXPECT_EQ(m_Unit->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
    EXPECT_EQ(m_Capture.Count("Leave, returned SensorVQ::ApplySensorParams"), baseSteps);
    // Back to mode 0, so that the next command sets the value that is already there.
    m_Unit->m_TriggerMode.store(0);

    // Set_TriggerMode signals a data change even without one.
    ParamExchange same;
    same.SetParameter("SP_TriggerMode", int32_t(0), true);
    ASSERT_EQ(Apply(same, "Set_TriggerMode"), 0);
    EXPECT_TRUE(same.ExtractParameterBool("CP_SensorDataChanged", false, ignored));

    // The two-point scale reaches the calculation object; STANDARD leaves it.
    ParamExchange scale;
    scale.SetParameter("SP_OutputScaleMode", int32_t(1), true);
    scale.SetParameter("SP_OutputMinValue", -5.0, true);
    scale.SetParameter("SP_OutputMaxValue", 5.0, true);
    ASSERT_EQ(Apply(scale, "Set_OutputScale_USB"), 0);
    ParamExchange standard;
    standard.SetParameter("SP_OutputScaleMode", int32_t(0), true);
    // A minimum is supplied along with STANDARD on purpose. It must be ignored, so the ends stay
    // at -5 and 5 from the command before.
    standard.SetParameter("SP_OutputMinValue", 1.0, true);
    ASSERT_EQ(Apply(standard, "Set_OutputScale_USB"), 0);
    EXPECT_EQ(m_Unit->Calc()->RangeMin(), -5.0);
    EXPECT_EQ(m_Unit->Calc()->RangeMax(), 5.0);

    // An output flag other than 0 or 1 is refused.
    ParamExchange bad;
    bad.SetParameter("SA_OutputWYEValue_ETH", int32_t(2), true);
    EXPECT_EQ(Apply(bad, "Get_Output_ETH"), -18);
}

// A channel's child follows from its mode, or from a sensor name in the parameters. A name that
// cannot be created reports an error yet still leaves an object in the channel.
TEST_F(WYEModel, ChannelObjectsByModeAndName)
{
    EXPECT_EQ(Type(W::ChIdx1), "WYENoSensor");
    EXPECT_EQ(Type(W::ChIdx2), "WYENoSensor");
    EXPECT_EQ(Type(W::ChWYE), "WYECalc");
    for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
        // The children differ in class name but share sensor type 49, so the type number alone
        // cannot tell an encoder from an empty channel.
        EXPECT_EQ(m_Unit->PlaceObject(place)->SensorType(), 49);
    }
    m_Unit->m_ChannelMode[1].store(2);
    // Storing the mode does not replace the child by itself; CheckSensorInst does that when it
    // finds the mode changed.
    ASSERT_EQ(m_Unit->CheckSensorInst(W::ChIdx2, nullptr), 0);
    EXPECT_EQ(Type(W::ChIdx2), "WYEEncoder");

    ParamExchange unknown;
    unknown.SetParameter("SA_Sensor", XJStringA("WYEMagic"), true);
    EXPECT_EQ(m_Unit->CheckSensorInst(W::ChIdx1, &unknown), -15);
    EXPECT_NE(std::string(m_Unit->m_SensorErrorMsg.GetText().c_str())
                  .find("Sensor instance 'WYEMagic' cannot be created by Nivora"),
              std::string::npos);
    EXPECT_EQ(Type(W::ChIdx1), "WYENoSensor") << "the channel keeps a default object";

    ParamExchange instance;
    instance.SetParameter("S_Command", XJStringA("Get_SensorInstance"), true);
    // SP_Sensor counts from 1 while places count from 0, so 2 means the second channel. That
    // channel now holds an encoder child, which is not handed out as a sensor instance: -3.
    instance.SetParameter("SP_Sensor", int32_t(2), true);
    m_Unit->m_SensorErrorMsg.Clear();
    EXPECT_EQ(m_Unit->CheckInternalCommand(instance, XJStringA("Get_SensorInstance"), nullptr), -3);
}

// A known sensor whose open fails (here: no unit behind the relay) leaves
// the channel's default child by its mode, never the unopened object, and
// no child instance for it.
TEST_F(WYEModel, ASensorThatFailsToOpenGivesWayToTheDefaultChild)
{
    struct Case {
        int32 place;
        int32 mode;
        const char* child;
    };
    // One case per channel with different modes, to show that the fallback is chosen by the mode
    // and is not always the empty child.
    for (const Case& c : {Case{W::ChIdx1, 1, "WYENoSensor"}, Case{W::ChIdx2, 2, "WYEEncoder"}}) {
        m_Unit->m_ChannelMode[c.place].store(c.mode);
        ParamExchange named;
        named.SetParameter("SA_Sensor", XJStringA("PRX8166"), true);
        m_Unit->m_SensorErrorMsg.Clear();
        // Only the sign is checked, as the exact code depends on how the open fails. Creating the
        // fallback child must not turn the failure into success.
        EXPECT_LT(m_Unit->CheckSensorInst(c.place, &named), 0) << c.child;
        EXPECT_LT(m_Unit->m_SensorErrorMsg.GetErrorCode(), 0) << "the failure is reported";
        ASSERT_NE(m_Unit->PlaceObject(c.place), nullptr) << c.child;
        EXPECT_EQ(Type(c.place), c.child);

        ParamExchange instance;
        instance.SetParameter("S_Command", XJStringA("Get_SensorInstance"), true);
        instance.SetParameter("SP_Sensor", int32_t(c.place + 1), true);
        m_Unit->m_SensorErrorMsg.Clear();
        EXPECT_EQ(m_Unit->CheckInternalCommand(instance, XJStringA("Get_SensorInstance"), nullptr), -3) << c.child;
        // No pointer may be left in the exchange either, or a caller could take the child for an
        // added sensor.
        EXPECT_EQ(instance.FindParameter("CA_AddSensorPtr"), nullptr);
    }
}

// The relay refuses a carrier that is no WYE unit.
TEST_F(WYEModel, SendFunctionsNeedTheUnitAsCarrier)
{
    // It shares the sensor base class with the unit but is not one itself, so the relay has to
    // check what the carrier really is before using it.
    ControllerWYE::WYENoSensor other(m_Logs);
    ParamExchange p;
    const char line[] = "GETINFO\r\n";
    // 9 is the length of the line without its terminating zero: seven letters plus CR and LF.
    EXPECT_EQ(W::SendFunctionChannel1(&other, p, line, 9), -1);
    EXPECT_EQ(W::SendFunctionChannel2(&other, p, line, 9), -1);
    EXPECT_EQ(W::SendFunctionChannel1(nullptr, p, line, 9), -1);
}

TEST_F(WYEModel, SyncModeFromTheCacheWithoutACommand)
{
    struct Case {
        int32 mode, active, reported;
    };
    // The reported mode is coarser than the cached one: 2, 4 and 5 all count as active and report
    // 3, while 1 reports itself but is not active.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 3}, Case{4, 1, 3}, Case{5, 1, 3}}) {
        m_Unit->m_SyncMode.store(c.mode);
        ParamExchange p;
        ASSERT_EQ(m_Unit->IsSyncModeActive(p, nullptr), 0) << c.mode;
        ErrorMsgNoError ignored;
        EXPECT_EQ(p.ExtractParameterInt("CA_SyncModeActive", ignored), c.active) << c.mode;
        EXPECT_EQ(p.ExtractParameterInt("CA_SyncMode", ignored), c.reported) << c.mode;
    }
}

// One raw value and what it must scale to. The output is 5 for USB or 2 for Ethernet, bits is the
// mask of selected kinds, and valueIndex is the position in the resulting frame, not the kind.
struct ValueCase {
    const char* name;
    int32 output;
    uint32 bits;
    int32 valueIndex;
    int32 raw;
    double scaled;
};

TEST_F(WYEModel, ValuesOfTheChannelObjects)
{
    // The bit number is the value kind, so 1u << 10 selects kind 10, the time stamp.
    const uint32 value = 1u << 8, counter = 1u << 9, stamp = 1u << 10, ch1 = 1u << 0, ch1add = 1u << 1, peak = 1u << 20;
    // On USB a count is a share of 131072: 65536 over 0 to 10 gives 5.0. USB errors count up from
    // 262072, so 262075 is -3; Ethernet errors count down from 0x7FFFFFFF, so 0x7FFFFFF8 is -7.
    // The unit's own codes are kept in the result, but -5 belongs to the sensor and becomes plain
    // -1e10. Ethernet values are scaled by a millionth to mm, whatever the range.
    const ValueCase cases[] = {
        {"USB value, half the span", 5, value, 0, 65536, 5.0},
        {"USB value above 17 bits", 5, value, 0, 131072, -1e10},
        {"USB error -3 keeps its code", 5, value, 0, 262075, -10000000003.0},
        {"USB error -5 is the sensor's", 5, value, 0, 262077, -1e10},
        {"USB statistics like the value", 5, peak, 0, 65536, 5.0},
        {"Ethernet value in mm", 2, value, 0, 1500000, 1.5},
        {"Ethernet error -7", 2, value, 0, 0x7FFFFFF8, -10000000007.0},
        {"Ethernet error -5 is the sensor's", 2, value, 0, 0x7FFFFFFA, -1e10},
        {"USB time stamp in 256 µs", 5, stamp, 0, 1, 0.000256},
        {"Ethernet time stamp in µs", 2, stamp, 0, 1, 0.000001},
        {"Ethernet counter unsigned", 2, counter, 0, int32(0x80000000u), 2147483648.0},
        {"empty channel, its value", 5, ch1 | value, 0, 1000, 1000.0},
        {"empty channel, additional not 0", 5, ch1add, 0, 5, -1e10},
        {"empty channel, additional 0", 5, ch1add, 0, 0, 0.0},
    };
    for (const ValueCase& c : cases) {
        Select(c.output, c.bits);
        // The ends are stored after Select, which reloads the parameters of each place, so that 0
        // and 10 are in force when the value is scaled.
        m_Unit->Calc()->m_RangeMin.store(0.0);
        m_Unit->Calc()->m_RangeMax.store(10.0);
        // Near 1e10 neighbouring doubles lie about 2e-6 apart, so for the error values this
        // tolerance amounts to an exact comparison.
        EXPECT_NEAR(m_Unit->ScaleRawValue(c.raw, c.valueIndex, 0.0), c.scaled, 1e-9) << c.name;
    }
    // Equal ends: the raw count itself.
    Select(5, value);
    // The minimum is still 0 from the loop, so the span is now empty.
    m_Unit->Calc()->m_RangeMax.store(0.0);
    EXPECT_EQ(m_Unit->ScaleRawValue(1234, 0, 0.0), 1234.0);

    // An encoder counts above 2^31 as positive numbers.
    m_Unit->m_ChannelMode[0].store(2);
    // The mode has to be stored first, because Select is what swaps the empty child for the
    // encoder.
    Select(2, ch1);
    EXPECT_EQ(std::string(m_Unit->PlaceObject(W::ChIdx1)->SensorTypeName()), "WYEEncoder");
    EXPECT_EQ(m_Unit->ScaleRawValue(int32(0x80000000u), 0, 0.0), 2147483648.0);
}

// The helper works in milliseconds, whereas ScaleRawValue gives time stamps in seconds.
TEST_F(WYEModel, TimeStampsAndTheirWrap)
{
    Select(5, 1u << 10);
    EXPECT_EQ(m_Unit->SensorTimestampKind(), 1);
    // The wrap follows from the width of the raw value: 2^18 counts of 256 µs on USB make
    // 67108.864 ms. On Ethernet, below, 2^32 counts of 1 µs make 4294967.296 ms.
    EXPECT_NEAR(m_Unit->SensorTimestampPeriod(), 67108.864, 1e-6);
    m_Unit->ExtractSensorTimestamp(0, 1);
    EXPECT_NEAR(m_Unit->m_TimestampHelper.m_FrameSensorTimestamp, 0.256, 1e-9);
    Select(2, 1u << 10);
    EXPECT_NEAR(m_Unit->SensorTimestampPeriod(), 4294967.296, 1e-6);
    // Without the time stamp bit in the mask, both the kind and the period are 0.
    Select(2, 1u << 8);
    EXPECT_EQ(m_Unit->SensorTimestampKind(), 0);
    EXPECT_EQ(m_Unit->SensorTimestampPeriod(), 0.0);
}

// The codes that the scaling reduces to plain -1e10 have no text in the unit's own list, while -7,
// which keeps its number, has one.
TEST_F(WYEModel, ErrorTextsLeaveTheSensorsCodesToTheChannels)
{
    ParamExchange p;
    ASSERT_EQ(m_Unit->ErrorValueText(p), 0);
    ErrorMsgNoError ignored;
    const std::string text = p.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored).c_str();
    for (const char* gone : {"-4:", "-5:", "-6:", "-9:", "-10:"}) {
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    }
    EXPECT_NE(text.find("-7: Measuring value cannot be calculated"), std::string::npos);
    // The default "x" differs from the expected result, so an empty string shows that the
    // parameter exists and is empty, not that it is missing.
    EXPECT_EQ(p.ExtractParameterStr("SA_SensorErrorValueText_Ch1", XJStringA("x"), ignored), "");
    EXPECT_EQ(p.ExtractParameterStr("SA_SensorErrorValueText_Ch2", XJStringA("x"), ignored), "");
}

TEST_F(WYEModel, DataPacketSelectionWord)
{
    struct Case {
        uint32 word;
        bool changed;
        bool overflow;
        uint32 output;
    };
    const uint32 value = 1u << 8;
    // Bit 29 reports an overflow and is no value kind: it sets the overflow flag but must neither
    // count as a changed selection nor reach m_Output. A word of 0 is a real change and clears the
    // selection.
    const Case cases[] = {
        {value, false, false, value},
        {value | (1u << 29), false, true, value},
        {value | 1u | (1u << 20), true, false, value | 1u | (1u << 20)},
        {0, true, false, 0},
    };
    for (const Case& c : cases) {
        // Selected anew for each case, because a changed word overwrites m_Output.
        Select(2, value);
        // The selection word of a kind-2 packet header (bytes 12 to 15).
        uint8 header[28] = {'S', 'A', 'E', 'M'};
        for (int b = 0; b < 4; ++b) {
            // The word is stored with its low byte first: 0x20000100 becomes 00 01 00 20 in bytes
            // 12 to 15.
            header[12 + b] = uint8(c.word >> (8 * b));
        }
        bool skip = false;
        bool overflow = false;
        EXPECT_EQ(m_Unit->CheckDataOutputChanged(header, skip, overflow), c.changed) << std::hex << c.word;
        EXPECT_EQ(overflow, c.overflow) << std::hex << c.word;
        EXPECT_EQ(m_Unit->m_Output.load(), c.output) << std::hex << c.word;
    }
}

// A unit whose channels hold objects a test made.
class HostingUnit : public ControllerWYE {
public:
    using ControllerWYE::ControllerWYE;
    // The unit takes over the sensor, which must come from new. The new pointer goes in before the
    // old object is closed and deleted, so the place never refers to a deleted object.
    void Host(int32 place, ZKSensor* sensor)
    {
        ZKSensor* old = m_SensorInst[place].exchange(sensor);
        CloseAndDeleteSensor(old);
    }
};

// Every output, each way of scaling errors, a PRX8166 in both channels or
// an encoder and an empty channel: converting the frames in bulk gives, bit
// for bit, what scaling each value on its own gives, the unit's own values
// over the ranges its calculation can have (equal ends give the raw count).
TEST(WYEConversion, BulkConversionMatchesScalingEachValueBitForBit)
{
    // Declared first, so that the log list outlives the units and sensors that refer to it.
    XJLogFileList logs;
    // Each round: the calculation's range ends, how errors scale, what
    // the channels hold: hosted sensors (H), hosted sensors that send their
    // distance only, the other values passing through (D), or children: an
    // encoder and an empty channel (C); all 21 values or only the channels'
    // (whose errors then alone decide how a frame converts). The hosted
    // sensors' signals move with the round.
    const int32 L = ZKSensor::LastValid, N = ZKSensor::NegativeError, F = ZKSensor::Fixed;
    enum Channels { H, D, C };
    struct Round {
        double lo, hi;
        int32 errors;
        Channels channels;
        uint32 selected;
    };
    // The first mask has the low 21 bits set. The second has bits 0 to 7 and 12 to 17, the 14
    // kinds that come from the two channels.
    const uint32 all = 0x1FFFFFu, channelKinds = 0x3F0FFu;
    // Besides ordinary ranges there are equal ends at zero and away from it, a reversed range (100
    // down to -0.001) and ends without an exact binary form, where a different order of arithmetic
    // would show in the last bit.
    const Round table[] = {
        {0.0, 10.0, N, H, all},          {0.0, 10.0, L, H, all},          {0.0, 10.0, N, H, all},
        {0.0, 10.0, L, H, all},          {0.0, 10.0, N, D, all},          {0.0, 10.0, L, D, all},
        {0.0, 10.0, N, D, all},          {0.0, 10.0, L, D, all},          {0.0, 0.0, N, C, all},
        {-3.7, 12.25, L, C, all},        {5.0, 5.0, N, C, all},           {100.0, -0.001, L, C, all},
        {-1e-3, 1e3, N, C, all},         {0.0, 131072.0, L, C, all},      {0.0, 10.0, F, H, all},
        {-3.7, 12.25, F, D, all},        {0.0, 0.0, F, C, all},           {2.5, 7.5, F, C, all},
        {0.0, 10.0, N, C, channelKinds}, {0.0, 10.0, L, C, channelKinds}, {0.0, 10.0, F, C, channelKinds},
    };
    const int32 rounds = int32(sizeof table / sizeof table[0]);
    for (int32 output : {2, 5}) {
        // Values on both sides of each limit: the full scale at 131072, the USB error codes from
        // 262073 up, and the largest 18-bit number, 262143.
        std::vector<int32> edges = {0,      1,      1023,   1024,   0x1FFFF, 0x20000, 131070, 131071,
                                    131072, 261895, 262072, 262073, 262074,  262075,  262076, 262077,
                                    262078, 262079, 262080, 262081, 262082,  262083,  262142, 262143};
        // Only Ethernet frames can carry these values. Negative numbers and those above 18 bits do
        // not fit a USB value.
        if (output == 2) {
            edges.insert(edges.end(), {-1, 0x7FFFFF07, 0x7FFFFEFF, 0x7FFFFF00, 2147483391, 2147483392, 0x7FFFFFF4,
                                       0x7FFFFFF5, 0x7FFFFFF8, 0x7FFFFFFA, 0x7FFFFFFB, 0x7FFFFFFC, INT32_MAX, INT32_MIN,
                                       INT32_MIN + 1, -131072});
        }
        for (int32 round = 0; round < rounds; ++round) {
            SCOPED_TRACE("output " + std::to_string(output) + ", round " + std::to_string(round));
            const bool children = table[round].channels == C;
            // Converting changes the objects, for example their last valid values, so one unit
            // cannot serve both ways. The function builds two that are set up alike and start from
            // the same state.
            auto make = [&]() {
                std::unique_ptr<HostingUnit> unit(new HostingUnit(logs));
                unit->m_ScaleErrorValues = table[round].errors;
                // A number with an exact binary form, used by the rounds that scale errors as
                // Fixed.
                unit->m_FixedErrorValue = -7.25;
                unit->m_DataOutInterface.store(output);
                // Only the first channel is made an encoder; the second keeps its default mode and
                // gives the empty child.
                unit->m_ChannelMode[W::ChIdx1].store(children ? 2 : 1);
                for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
                    unit->CheckSensorInst(place, nullptr);
                }
                // The calculation object exists only once CheckSensorInst has run, so its settings
                // have to come after the loop.
                unit->Calc()->m_DataOutInterface.store(output);
                unit->Calc()->m_RangeMin.store(table[round].lo);
                unit->Calc()->m_RangeMax.store(table[round].hi);
                unit->RetriveSensorParameters(W::ChWYE);
                if (children) {
                    unit->RetriveSensorParameters(W::ChIdx1);
                    unit->RetriveSensorParameters(W::ChIdx2);
                } else {
                    for (int32 place = W::ChIdx1; place <= W::ChIdx2; ++place) {
                        SensorPRX8166* s = new SensorPRX8166(logs);
                        // The sensor numbers its outputs differently from the unit: in the USB
                        // rounds it gets 1 and not 5, while Ethernet is 2 for both.
                        s->m_DataOutInterface.store(output == 5 ? 1 : 2);
                        s->m_Range.store(10.0);
                        // Errors of a hosted sensor are scaled by the sensor's own settings, so
                        // these have to match the unit's for the round to test a single mode.
                        s->m_ScaleErrorValues = unit->m_ScaleErrorValues;
                        s->m_FixedErrorValue = unit->m_FixedErrorValue;
                        for (int32 p = 0; p < SensorPRX8166::kSignalCount; ++p) {
                            // The signals shift by 7 each round, wrapping at kSignalCount, so the
                            // same frame position carries different signals over the rounds.
                            s->selectedData[p].store((p + 7 * round) % SensorPRX8166::kSignalCount);
                        }
                        // From here the unit owns the sensor, and the default child made above is
                        // deleted.
                        unit->Host(place, s);
                    }
                    // The channels' kinds at positions 0..13 of their objects.
                    const int32 kinds[] = {0, 1, 2, 3, 12, 13, 14, 4, 5, 6, 7, 15, 16, 17};
                    for (int32 k = 0; k < 14; ++k) {
                        // In the D rounds only positions 0 and 4 of each channel stay with the
                        // sensor, and -1 marks the rest as not belonging to it. For k = 8, kind 5
                        // gets position 1 in an H round but -1 in a D round; for k = 11, kind 15
                        // keeps position 4 in both.
                        unit->m_ValInFrame[kinds[k]].store(
                            table[round].channels == D && k % 7 != 0 && k % 7 != 4 ? -1 : k % 7);
                    }
                }
                unit->m_Output.store(table[round].selected);
                unit->m_OutputChanged.store(true);
                // Comes last, since the layout depends on the mask, the change flag and the
                // objects hosted above.
                unit->CalcTransmittedData();
                return unit;
            };
            std::unique_ptr<HostingUnit> bulk = make();
            std::unique_ptr<HostingUnit> single = make();
            const int32 vpf = bulk->ValsPerFrameInRingBuffer();
            // 21 values per frame with all kinds selected, 14 with the channels' kinds only.
            ASSERT_EQ(vpf, __builtin_popcount(table[round].selected));
            // The unit's own values (and the children's) go by their plans.
            for (int32 j = 0; j < vpf; ++j) {
                // Position and kind differ once bits are left out: with the channels' mask,
                // position 8 holds kind 12.
                const int32 kind = bulk->ValueOutputIndex(j);
                ValueScalePlan plan;
                // With hosted sensors, kinds 0 to 7 are left out of this check: whether they can
                // be planned is up to the sensor, and the comparison below covers them either way.
                if (kind >= 8 || children) {
                    EXPECT_TRUE(bulk->PlanValueScale(j, plan)) << "kind " << kind;
                }
            }
            // Enough for 2000 frames, that is 42000 values when all kinds are selected.
            const std::vector<int32> values =
                BulkScalingCheck::Values(output, edges, size_t(vpf) * 2000, uint32(round + output));
            // One unit converts in bulk while the other scales value by value, and both see the
            // same values in the same order. That order matters because an error may fall back on
            // the valid value before it.
            BulkScalingCheck::ExpectSameAsEachValue(*bulk, *single, output, values, vpf);
            // The children keep the last valid values their errors fall back on.
            for (int32 place = W::ChIdx1; place <= W::ChWYE; ++place) {
                ZKSensor* b = bulk->PlaceObject(place);
                ZKSensor* s = single->PlaceObject(place);
                // Hosted sensors keep their own state, so only the unit's children are compared
                // here.
                if (W::IsHostedSensor(b)) {
                    continue;
                }
                for (int32 kind = 0; kind < W::kKindCount; ++kind) {
                    const double expected = s->LastValidValue(kind);
                    const double got = b->LastValidValue(kind);
                    // Comparing the bytes is stricter than ==: it tells -0.0 from 0.0 and accepts
                    // a NaN that is the same on both sides.
                    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                        << "place " << place << ", kind " << kind << ": " << got << " instead of " << expected;
                }
            }
            // Raw values no frame of the coding carries (negative on USB)
            // scale by the plans as each value does.
            BulkScalingCheck::ExpectPlansMatchScaling(*bulk, vpf,
                                                      {INT32_MIN, INT32_MIN + 1, -262144, -131072, -256, -1, 0, 1,
                                                       131071, 262143, 0x01000000, 2147483391, 2147483392, 0x7FFFFFF5,
                                                       0x7FFFFFFB, INT32_MAX});
        }
    }
}

}  // namespace wye_model
