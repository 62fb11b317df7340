// The channel table of the dollar controllers: status items and lists as
// answer parameters, how each answer changes the channel flags, the value
// list of a frame and per-channel scaling. The objects are driven directly,
// without a device; the major-signal step runs against the simulator.
#include "AsciiSensorSim.h"

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerKH1767.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerRVM0126.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerTEJ9748.h"
#include "Src/Sensors/Dollar/ControllerZK/SensorKH0466.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A controller whose type code chooses no transmitted channels (every
// existing channel is sent), as the Ethernet models do.
class AllChannelsController : public ControllerZK {
public:
    explicit AllChannelsController(XJLogFileList& logs) : ControllerZK(logs) {}
    int32 SensorType() override { return 33; }
    const char* SensorTypeName() override { return "KH0866"; }
    int32 GetMaxChannelCnt() override { return 4; }
};

// Takes the length from the string object instead of stopping at the first null byte, and gives a
// type that gtest can stream into its failure messages.
std::string S(const XJStringA& t)
{
    return std::string(t.c_str(), size_t(t.GetLength()));
}

// A parameter that is missing, or not held as INT32, comes back as -12345. No expected value in
// this file equals that number, so a missing answer fails the comparison instead of passing as 0.
int32 IntOf(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

// The answer parameters of one command, applied.
ERR_CODE Apply(ZKSensor& sensor, const char* command, const std::vector<std::pair<std::string, int>>& values)
{
    // The exchange is local, so whatever the sensor writes into it is gone on return and callers
    // see only the code and the sensor's own state. A test that reads answer parameters builds its
    // own exchange, as the range test does.
    ParamExchange p{XJStringA(command)};
    for (const auto& v : values) {
        p.SetParameter(v.first.c_str(), int32_t(v.second), true);
    }
    return sensor.ApplySensorParams(p);
}

// Numbers the names from 1: Codes("SA_ChExist", {1, 0}) gives SA_ChExist1 = 1 and SA_ChExist2 = 0.
// Parameter names therefore count channels from 1, while m_Channels and the value list count from
// 0.
std::vector<std::pair<std::string, int>> Codes(const char* stem, std::initializer_list<int> codes)
{
    std::vector<std::pair<std::string, int>> values;
    int n = 1;
    for (int c : codes) {
        values.emplace_back(std::string(stem) + std::to_string(n++), c);
    }
    return values;
}

// Only the first m_TransmittedDataCnt entries of m_SelectedData count; a count of 0 gives an empty
// list. The result is a copy, so it can be compared with the list after a later recalculation.
std::vector<int32> ValueList(ControllerZK& c)
{
    return std::vector<int32>(c.m_SelectedData, c.m_SelectedData + c.m_TransmittedDataCnt);
}

TEST(ControllerChannelTable, StatusItemsBecomeAnswersAndUnknownItemsArePassedOverWhole)
{
    // Declared before the objects that take it by reference, so that it is destroyed after them.
    XJLogFileList logs;
    ControllerRVM0126 rvm(logs);
    SensorKH0466 kh0466(logs);
    struct Case {
        const char* name;
        ZKSensor* sensor;
        const char* text;
        std::vector<std::pair<std::string, int>> expected;
        // Names that must not appear in the answer at all; they are looked up without asking for a
        // type.
        std::vector<std::string> absent;
    };
    // Lists are spread over numbered parameters: CHS1,1,2,0 makes SA_ChExist3 = 2. Channels past
    // the end of a list are still answered, with 0, as SA_ChExist5 after four states and
    // SA_LinMode4 after the three values of LIN1,0,1 show.
    const Case cases[] = {
        {"controller status",
         &rvm,
         "TMP25;SRA2;AVT1;AVN4;CHS1,1,2,0;CHT1,0,1,1;TRG0",
         {{"SA_SRIndex", 2},
          {"SA_AvrType", 1},
          {"SA_AvrNbr", 4},
          {"SA_ChExist3", 2},
          {"SA_ChExist5", 0},
          {"SA_MaxChannelCnt", 4},
          {"SA_ChTransmit2", 0},
          {"SA_ChTransmit4", 1},
          {"SA_TrgMode", 0}},
         {}},
        // The value of an unknown item is never read as a key of its own.
        {"controller unknown item", &rvm, "ZZZ0SRA9;TRG1", {{"SA_TrgMode", 1}}, {"SA_SRIndex"}},
        {"display and linearisation",
         &rvm,
         "DIS1,0;LIN1,0,1",
         {{"SA_ShowChannels", 1}, {"SA_ShowLinearized", 0}, {"SA_LinMode3", 1}, {"SA_LinMode4", 0}},
         {}},
        {"sensor status",
         &kh0466,
         "SRA3;AVT1;AVN16;TRG0;LIN1",
         {{"SA_SRIndex", 3}, {"SA_AvrType", 1}, {"SA_AvrNbr", 16}, {"SA_TrgMode", 0}, {"SA_LinMode", 1}},
         {}},
        {"sensor unknown item", &kh0466, "ABC9SRA7;LIN1", {{"SA_LinMode", 1}}, {"SA_SRIndex"}},
    };
    for (const Case& c : cases) {
        // A new exchange for each case: an SA_SRIndex left by the first one would break the
        // absence check of the unknown item cases.
        ParamExchange p{XJStringA("Get_Status")};
        ZKSensor& s = *c.sensor;
        const std::string text(c.text);
        // The call is made on the concrete objects, and every sensor other than rvm is taken to be
        // kh0466. A case with a third object needs a branch of its own here.
        ERR_CODE r = c.sensor == &rvm ? rvm.InterpretGetStatus(text.c_str(), int32(text.size()), p)
                                      : kh0466.InterpretGetStatus(text.c_str(), int32(text.size()), p);
        EXPECT_EQ(r, 0) << c.name << ": " << S(s.m_SensorErrorMsg.GetText());
        for (const auto& e : c.expected) {
            EXPECT_EQ(IntOf(p, e.first.c_str()), e.second) << c.name << " " << e.first;
        }
        for (const std::string& name : c.absent) {
            EXPECT_EQ(p.FindParameter(name.c_str()), nullptr) << c.name << " " << name;
        }
    }
    ParamExchange empty{XJStringA("Get_Status")};
    EXPECT_EQ(rvm.InterpretGetStatus("", 0, empty), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(rvm.m_SensorErrorMsg.HasError()) << "no text for an empty status";
}

// Each case resets its controller's channels, applies its steps in order and then compares the
// flags and the value list. State 1 stands for an attached sensor, 2 for a math function and 0 for
// neither; the commands differ in which flags they leave alone.
TEST(ControllerChannelTable, EachAnswerChangesTheFlagsByItsOwnRule)
{
    XJLogFileList logs;
    ControllerTEJ9748 tej(logs);
    AllChannelsController all(logs);
    struct Step {
        const char* command;
        std::vector<std::pair<std::string, int>> values;
    };
    // The flags are independent: after ChannelStatus reports state 2 on a channel that had a
    // sensor, avail and math are both true.
    struct Flags {
        bool avail;
        bool math;
        bool transmitted;
    };
    struct Case {
        const char* name;
        ControllerZK* controller;
        std::vector<Step> steps;
        std::vector<Flags> flags;  // channels 1 to 4 afterwards
        // Indexes from 0 of the channels sent, in frame order: {0, 2} means channels 1 and 3.
        std::vector<int32> list;
    };
    // In "transmit flags" channel 4 ends with its transmit flag set but state 0, so the list is
    // {0, 2} without index 3. The first two cases have existing channels but no transmit flag,
    // which leaves the list empty on a controller that chooses its channels.
    const Case cases[] = {
        // A math function reported by ChannelStatus leaves the sensor flag.
        {"ChannelStatus keeps the sensor",
         &tej,
         {{"Get_Status", Codes("SA_ChExist", {1, 1, 0, 0})}, {"ChannelStatus", Codes("SA_ChExist", {2, 1, 0, 0})}},
         {{true, true, false}, {true, false, false}, {false, false, false}, {false, false, false}},
         {}},
        {"Get_Status states both flags",
         &tej,
         {{"Get_Status", Codes("SA_ChExist", {1, 1, 0, 0})}, {"Get_Status", Codes("SA_ChExist", {2, 1, 0, 0})}},
         {{false, true, false}, {true, false, false}, {false, false, false}, {false, false, false}},
         {}},
        // Chosen channels: only flagged ones with something attached are sent.
        {"transmit flags",
         &tej,
         {{"Get_Status", Codes("SA_ChExist", {1, 1, 2, 0})}, {"Set_Channel", Codes("SP_ChTransmit", {1, 0, 1, 1})}},
         {{true, false, true}, {true, false, false}, {false, true, true}, {false, false, true}},
         {0, 2}},
        // Without the channel choice every existing channel is sent.
        {"all channels",
         &all,
         {{"Get_Status", Codes("SA_ChExist", {1, 0, 2, 0})}, {"ChannelStatus", Codes("SA_ChExist", {1, 1, 0, 0})}},
         {{true, false, true}, {true, false, true}, {false, false, false}, {false, false, false}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        // The controllers are shared between cases, so flags of the previous case have to go
        // first.
        for (ControllerChannel& ch : c.controller->m_Channels) {
            ch = ControllerChannel();
        }
        // Without this mark CalcTransmittedData would keep the list of the previous case, since it
        // rebuilds only after a change.
        c.controller->m_OutputChanged.store(true);
        c.controller->CalcTransmittedData();
        for (const Step& s : c.steps) {
            // Stops the test on a failed step, because the next step and the expected flags build
            // on its result.
            ASSERT_EQ(Apply(*c.controller, s.command, s.values), 0)
                << c.name << " " << s.command << ": " << S(c.controller->m_SensorErrorMsg.GetText());
        }
        for (size_t i = 0; i < c.flags.size(); ++i) {
            const ControllerChannel& ch = c.controller->m_Channels[i];
            EXPECT_EQ(ch.m_Avail, c.flags[i].avail) << c.name << " channel " << i + 1;
            EXPECT_EQ(ch.m_MathematicChannel, c.flags[i].math) << c.name << " channel " << i + 1;
            EXPECT_EQ(ch.m_Transmitted, c.flags[i].transmitted) << c.name << " channel " << i + 1;
        }
        EXPECT_EQ(ValueList(*c.controller), c.list) << c.name;
    }

    // A state out of range stops the walk there: the channels before it changed.
    EXPECT_EQ(Apply(tej, "ChannelStatus", Codes("SA_ChExist", {0, 3})), ERR_WRONG_PARAMETER);
    // The last case on tej left channels 1 and 2 both available. State 0 has now cleared channel
    // 1, while state 3 was refused before it could touch channel 2.
    EXPECT_FALSE(tej.m_Channels[0].m_Avail);
    EXPECT_TRUE(tej.m_Channels[1].m_Avail);
    tej.m_SensorErrorMsg.Clear();

    // The value list is rebuilt only when the output changed.
    tej.CalcTransmittedData();
    // The call above uses up a change that may still be pending. The flags written directly below
    // do not set m_OutputChanged, so index 5 must stay out of the list although it is available
    // and transmitted.
    const std::vector<int32> settled = ValueList(tej);
    tej.m_Channels[5].m_Avail = true;
    tej.m_Channels[5].m_Transmitted = true;
    tej.CalcTransmittedData();
    EXPECT_EQ(ValueList(tej), settled);
}

TEST(ControllerChannelTable, MathFunctionsRangesAndScalingPerChannel)
{
    XJLogFileList logs;
    ControllerRVM0126 rvm(logs);
    // What an open leaves: every channel scales a raw value to itself.
    for (ControllerChannel& ch : rvm.m_Channels) {
        // Equal range and raw maximum make the scale factor 1. They are set by hand because this
        // test never opens the controller.
        ch.m_Range = ControllerZK::kRawFullScale;
        ch.m_RawRangeMax = ControllerZK::kRawFullScale;
    }
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(-1, 0), -1.0);
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(4711, 3), 4711.0);
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(4711, 4), 0.0) << "the model has four channels";
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(4711, -1), 0.0);

    // IP_Range3 is given as a double and IP_Range1 as an integer; both forms must be taken. They
    // land on indexes 2 and 0.
    ParamExchange ranges{XJStringA("Use_Defaults")};
    ranges.SetParameter("IP_Range3", 2000.0, true);
    ranges.SetParameter("IP_Range1", int32_t(500), true);
    // Cleared first, so that the check after the command shows whether the command itself set it.
    rvm.m_OutputChanged.store(false);
    ASSERT_EQ(rvm.ApplySensorParams(ranges), 0) << S(rvm.m_SensorErrorMsg.GetText());
    EXPECT_EQ(IntOf(ranges, "CP_SensorDataChanged"), 1);
    EXPECT_FALSE(rvm.m_OutputChanged.load()) << "a range shapes no frame";
    // The raw full scale must come out as the range itself: 2000 on index 2 and 500 on index 0.
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(16777215, 2), 2000.0);
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(rvm.RawToScaled(16777215, 0), 500.0);

    // A math function on channel 2 puts it into the frame as a described value.
    ASSERT_EQ(Apply(rvm, "Get_Status", Codes("SA_ChExist", {1, 0, 0, 0})), 0);
    // Channel 2 is flagged for transmission but has state 0, so only index 0 is in the list until
    // a math function gives it something to send.
    ASSERT_EQ(Apply(rvm, "Set_Channel", Codes("SP_ChTransmit", {1, 1, 0, 0})), 0);
    EXPECT_EQ(ValueList(rvm), (std::vector<int32>{0}));
    ASSERT_EQ(Apply(rvm, "Set_MathFunction", {{"SP_Chan", 2}}), 0);
    EXPECT_EQ(ValueList(rvm), (std::vector<int32>{0, 1}));
    EXPECT_EQ(rvm.m_Channels[1].m_DataType, 1);
    // Translates a position in the value list into a channel index. With the list {0, 1}, position
    // 1 is channel index 1; positions outside the list give 0.
    EXPECT_EQ(rvm.GetChannelOfValue(1), 1);
    EXPECT_EQ(rvm.GetChannelOfValue(5), 0);
    EXPECT_EQ(rvm.GetChannelOfValue(-1), 0);
    EXPECT_EQ(Apply(rvm, "Set_MathFunction", {{"SP_Chan", 4}}), ERR_WRONG_PARAMETER) << "three math channels";
    rvm.m_SensorErrorMsg.Clear();
    ASSERT_EQ(Apply(rvm, "Clr_MathFunction", {{"SP_Chan", 2}}), 0);
    EXPECT_EQ(ValueList(rvm), (std::vector<int32>{0}));

    // Here the command fills the exchange: the range set as IP_Range3 is read back as IA_Range3,
    // and there is no fifth entry on a model with four channels.
    ParamExchange settings{XJStringA("Get_DrvSetting")};
    ASSERT_EQ(rvm.ApplySensorParams(settings), 0);
    const ParamExchange::Entry* range3 = settings.FindParameter("IA_Range3", ParamExchange::DOUBLE);
    ASSERT_NE(range3, nullptr);
    EXPECT_DOUBLE_EQ(range3->GetDouble(), 2000.0);
    EXPECT_EQ(settings.FindParameter("IA_Range5"), nullptr);
}

TEST(ControllerChannelTable, MajorSignalAddsTheFirstChannelToThoseTransmitted)
{
    // Declared before the sensor, so the simulator is still there when the sensor is destroyed.
    NivoraSim::AsciiSensorSim sim;
    ASSERT_TRUE(sim.LoadModel("KH1767"));
    sim.SetStreaming(false);
    // Channels 2 and 3 are reported as transmitted and channel 1 is not, so the command has a flag
    // to add and two to preserve.
    sim.SetEntry("answer", "CHT?", "0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0");
    ASSERT_TRUE(sim.StartTcp());
    XJLogFileList logs;
    std::unique_ptr<ZKSensor> sensor(ZKSensor::CreateSensor(27, &logs));
    ControllerKH1767* kh1767 = dynamic_cast<ControllerKH1767*>(sensor.get());
    ASSERT_NE(kh1767, nullptr);
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    open.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    open.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    ASSERT_EQ(kh1767->Open(open), 0) << S(kh1767->m_SensorErrorMsg.GetText());
    ParamExchange params;
    XJStringA answer;
    ASSERT_EQ(kh1767->EnableMajorSignal(params, answer, nullptr), 0) << S(kh1767->m_SensorErrorMsg.GetText());
    // The list also holds what Open sent, so only the last two commands are compared. The size
    // check keeps the index size() - 2 from wrapping round.
    const std::vector<std::string> lines = sim.Commands();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "$CHT?\r\n");
    // The answer 0,1,1 goes back as 1,1,1: the current flags are read first so that channels 2 and
    // 3 stay on, and all 16 fields are written.
    EXPECT_EQ(lines.back(), "$CHT1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
    kh1767->Close();
}

}  // namespace
