// The TBV8366 against the simulator on a pty: opening, the command frames,
// the answers the sensor may give, the measurement frames and the data rate.
#include "../../ByteFrame/PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Sensors/FramedBinary/TBV/SensorTBV8366.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// Holds only the simulator; the sensor lives in Sensor8366. The tests declare the rig first, so
// the sensor is destroyed while the simulator is still there.
class TBVRig {
public:
    TBVRig()
    {
        std::string error;
        EXPECT_TRUE(sim.LoadModel("TBV8366", &error)) << error;
    }
    ~TBVRig() { sim.Stop(); }

    // Only the automatic mode varies between tests. IP_ScaleErrorValues is fixed at 3, on which
    // the expected values of -1e10 and below depend.
    ParamExchange OpenParams(int32 automaticMode)
    {
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", sim.PortPath());
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        p.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
        return p;
    }
    // A snapshot in hex of the commands received so far, oldest first. Measurement frames from the
    // simulator are not in it.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const PRXSensorSim::Command& c : sim.Commands()) {
            out.push_back(Hex(c.bytes));
        }
        return out;
    }
    std::string LastSent() const
    {
        const std::vector<std::string> all = Sent();
        // An empty string when nothing was sent, so a comparison fails instead of calling back()
        // on an empty vector.
        return all.empty() ? std::string() : all.back();
    }

    PRXSensorSim sim;
};

// Scaled values until count arrived or timeoutMs passed.
std::vector<double> CollectScaled(ZKSensor& sensor, size_t count, int timeoutMs = 20000)
{
    std::vector<double> out;
    std::vector<int32> raw(64);
    std::vector<double> scaled(64);
    const auto start = std::chrono::steady_clock::now();
    // Appends whole reads, so the result may be longer than count, or shorter after the timeout.
    // Callers test the size before they index.
    while (out.size() < count && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        int32 read = 0;
        double stamp = 0.0;
        // Each read must return 0. After a command sent during streaming, TakeClearedFramesReport
        // has to run first, or its warning counts as a failure here.
        EXPECT_EQ(sensor.TransferData(raw.data(), scaled.data(), 64, &read, &stamp), 0) << PRXError(sensor);
        out.insert(out.end(), scaled.begin(), scaled.begin() + read);
        // Waits only when nothing was there; while data comes in, the next read follows at once.
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return out;
}

// Values after the stream switched to the frame values given (the old
// ones still in the buffer are passed over).
std::vector<double> ValuesAfterChange(TBVRig& rig, ZKSensor& sensor, const std::vector<uint32_t>& raw, double first)
{
    rig.sim.SetFrameValues(raw);
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> seen;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        // Slices of at most 100 ms, so the limit of 20 seconds is checked regularly even when no
        // data arrives.
        const std::vector<double> more = CollectScaled(sensor, 2, 100);
        seen.insert(seen.end(), more.begin(), more.end());
        // Looks at even positions only, where two-segment frames begin, and needs four values from
        // there, that is two whole frames. With one segment each value is a frame, and the step of
        // two merely finds the change up to one value later.
        for (size_t i = 0; i + 3 < seen.size(); i += 2) {
            // An exact match, which works because callers compute first with SensorTBV8366::Scale
            // or an equal expression.
            if (seen[i] == first) {
                return std::vector<double>(seen.begin() + long(i), seen.begin() + long(i) + 4);
            }
        }
    }
    // No match in time gives an empty vector, which the callers' check for four values turns into
    // a failure.
    return {};
}

// A command sent while frames stream clears them from the buffer; the next
// read reports them (-26, "Unread data cleared before command") once.
void TakeClearedFramesReport(ZKSensor& sensor)
{
    std::vector<int32> raw(64);
    std::vector<double> scaled(64);
    int32 read = 0;
    double stamp = 0.0;
    // One read, whose values are dropped. A result of 0 is accepted too, since there may have been
    // no frames to clear when the command went out.
    const ERR_CODE r = sensor.TransferData(raw.data(), scaled.data(), 64, &read, &stamp);
    if (r != 0) {
        EXPECT_EQ(r, ERR_WARNING);
        EXPECT_NE(PRXError(sensor).find("Unread data cleared before command"), std::string::npos) << PRXError(sensor);
        // Empties the message so that the expected warning does not linger in the text a later
        // failure prints.
        sensor.m_SensorErrorMsg.Clear();
    }
}

// The sensor object with the pointer the tests use. holder is declared first, so it exists before
// MakePRX is given it in the constructor body, and sensor is valid only as long as holder is.
struct Sensor8366 {
    PRXSensorPtr holder;
    SensorTBV8366* sensor = nullptr;
    Sensor8366() { sensor = MakePRX<SensorTBV8366>(holder, 8); }
};

TEST(TBV8366OnPty, OpensReadsItsProgramAndMeasuresTwoSegments)
{
    TBVRig rig;
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ASSERT_NE(s.sensor, nullptr);
    ParamExchange open = rig.OpenParams(3);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);
    EXPECT_EQ(rig.sim.PortRate(), 115200);
    EXPECT_EQ(rig.sim.PortStopBits(), 2);
    const std::vector<std::string> sent = rig.Sent();
    // Automatic mode 3 sends exactly four commands, in this order: information (11), option data
    // (25), program data (26), and output on (22). Output comes last, so the format and segment
    // count are known before frames arrive.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "2B 2B 2B 0D 54 42 56 34 11 20 00 00");
    EXPECT_EQ(sent[1], "2B 2B 2B 0D 54 42 56 34 25 20 00 00");
    EXPECT_EQ(sent[2], "2B 2B 2B 0D 54 42 56 34 26 20 00 00");
    EXPECT_EQ(sent[3], "2B 2B 2B 0D 54 42 56 34 22 20 00 00");
    // Two segments mean two values per frame, the pairing that ValuesAfterChange relies on below.
    EXPECT_EQ(s.sensor->m_NrOutputSegments.load(), 2);
    EXPECT_EQ(s.sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);

    const std::vector<double> first = CollectScaled(*s.sensor, 4);
    ASSERT_GE(first.size(), 4u);
    EXPECT_NEAR(first[0], 3.05203, 1e-5);
    EXPECT_NEAR(first[1], -0.2221, 1e-9);
    // 65519 is the top of the measuring range, 34.4386 - 0.2221 = 34.2165. The raw values above
    // it, 65520 and 65521, are error values.
    const std::vector<double> ends = ValuesAfterChange(rig, *s.sensor, {65519, 65521}, SensorTBV8366::Scale(65519));
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_NEAR(ends[0], 34.2165, 1e-9);
    // -1e10 with the error number 35 taken off; 65520 below carries no number and gives -1e10
    // alone.
    EXPECT_DOUBLE_EQ(ends[1], -10000000035.0);
    const std::vector<double> bare = ValuesAfterChange(rig, *s.sensor, {6229, 65520}, SensorTBV8366::Scale(6229));
    ASSERT_EQ(bare.size(), 4u);
    EXPECT_DOUBLE_EQ(bare[1], -1e10);
}

TEST(TBV8366OnPty, CommandFramesAndTheirPayloads)
{
    TBVRig rig;
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ParamExchange open = rig.OpenParams(0);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);

    ParamExchange choose = PRXCommand("Choose_MeasProg");
    choose.SetParameter("SP_MeasProgNumber", int32_t(7), true);
    ASSERT_EQ(s.sensor->SensorCommand(choose), 0) << PRXError(*s.sensor);
    // The count 01 00 announces one word; the program number 7 fills it low byte first.
    EXPECT_EQ(rig.LastSent(), "2B 2B 2B 0D 54 42 56 34 23 20 01 00 07 00 00 00");

    ParamExchange flash = PRXCommand("Read_OptionFlash");
    ASSERT_EQ(s.sensor->SensorCommand(flash), 0) << PRXError(*s.sensor);
    // This command has other tag bytes than the rest, and 31 instead of 20 after its code. The
    // answer is still read into named SA_ values.
    EXPECT_EQ(rig.LastSent(), "2B 2B 2B 0D 48 65 45 4F 13 31 00 00");
    EXPECT_EQ(PRXInt(flash, "SA_RS232_Baudrate"), 115200);
    EXPECT_EQ(PRXInt(flash, "SA_Contrast"), 50);

    ParamExchange program = PRXCommand("Write_MeasProgData");
    for (const char* name : {"SP_AnalogOffset", "SP_AnalogGain", "SP_DisplayOffset", "SP_DisplayGain", "SP_UpperLimit",
                             "SP_LowerLimit", "SP_UpperWarning", "SP_LowerWarning", "SP_MasterValue"}) {
        program.SetParameter(name, 0.0, true);
    }
    for (const char* name : {"SP_Target_Distance", "SP_Average_for_reading", "SP_Reserve_4", "SP_FrontEdge_Seg1",
                             "SP_FrontEdge_Seg2", "SP_RearEdge_Seg1", "SP_RearEdge_Seg2"}) {
        program.SetParameter(name, int32_t(0), true);
    }
    program.SetParameter("SP_UserMeasProgNumber", int32_t(6), true);
    program.SetParameter("SP_MeasObject", int32_t(6), true);
    PRXSetText(program, "SP_MeasProgName", "ab c");
    // Copied before the call, because SensorCommand may write its answer into the exchange it is
    // given. The copy is the base for the cases below.
    ParamExchange longName = program;
    ASSERT_EQ(s.sensor->SensorCommand(program), 0) << PRXError(*s.sensor);
    const std::string frame = rig.LastSent();
    // The count 0F 00 is 15 words, or 60 bytes; with the 12 header bytes that is 72, and 72 * 3 -
    // 1 characters in hex.
    EXPECT_EQ(frame.size(), 72u * 3 - 1);
    EXPECT_EQ(frame.substr(0, 35), "2B 2B 2B 0D 54 42 56 34 28 20 0F 00");
    // Character 36 is byte 12, the start of the payload: the program number 6 in two bytes, then
    // the name directly after it.
    EXPECT_EQ(frame.substr(36, 6 * 3 - 1), "06 00 41 42 5F 43");
    EXPECT_EQ(frame.substr(14 * 3, 8 * 3 - 1), "41 42 5F 43 00 00 00 00");
    // Byte 62 is payload offset 50, the place of SP_MeasObject.
    EXPECT_EQ(frame.substr(62 * 3, 2 * 3 - 1), "06 00");

    PRXSetText(longName, "SP_MeasProgName", "abcdefg hijklmn");
    ASSERT_EQ(s.sensor->SensorCommand(longName), 0) << PRXError(*s.sensor);
    // Cut to eight characters: "abcdefg" and the blank, which becomes 5F. A name that fills the
    // field has no closing zero.
    EXPECT_EQ(rig.LastSent().substr(14 * 3, 8 * 3 - 1), "41 42 43 44 45 46 47 5F");

    // Integers are cut to their field; a float that is not finite is
    // refused and nothing is sent.
    struct Cut {
        const char* param;
        int32 value;
        size_t offset;  // in the payload
        const char* bytes;
    };
    // Only the low bytes are sent: 256 leaves 00 in a one-byte field, while -1 gives FF FF and
    // 65537 gives 01 00 in two-byte ones.
    const Cut cut[] = {
        {"SP_FrontEdge_Seg1", 256, 52, "00"},
        {"SP_MeasObject", -1, 50, "FF FF"},
        {"SP_Target_Distance", 65537, 44, "01 00"},
    };
    for (const Cut& c : cut) {
        ParamExchange wide = longName;
        wide.SetParameter(c.param, c.value, true);
        ASSERT_EQ(s.sensor->SensorCommand(wide), 0) << c.param << ": " << PRXError(*s.sensor);
        // The payload begins at byte 12 and each byte takes three characters, so offset 52 is
        // looked up at character 192.
        EXPECT_EQ(rig.LastSent().substr(3 * (12 + c.offset), std::strlen(c.bytes)), c.bytes) << c.param;
    }
    struct Case {
        const char* name;
        const char* param;
        double value;
    };
    // The product overflows a double to infinity. Neither infinity nor NaN is cut like the
    // integers: the command must fail as a whole.
    const Case wrong[] = {
        {"f32 infinite", "SP_AnalogGain", 1e300 * 1e300},
        {"f32 NaN", "SP_MasterValue", std::nan("")},
    };
    for (const Case& c : wrong) {
        ParamExchange bad = longName;
        bad.SetParameter(c.param, c.value, true);
        const size_t before = rig.Sent().size();
        EXPECT_EQ(s.sensor->SensorCommand(bad), ERR_WRONG_PARAMETER) << c.name;
        // Gives a frame that went out after all time to reach the simulator; counting at once
        // could miss it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(rig.Sent().size(), before) << c.name;
    }

    ParamExchange edges = PRXCommand("Switch_Edge");
    edges.SetParameter("SP_FrontEdge_Seg1", int32_t(1), true);
    edges.SetParameter("SP_FrontEdge_Seg2", int32_t(2), true);
    edges.SetParameter("SP_RearEdge_Seg1", int32_t(3), true);
    edges.SetParameter("SP_RearEdge_Seg2", int32_t(4), true);
    ASSERT_EQ(s.sensor->SensorCommand(edges), 0) << PRXError(*s.sensor);
    // Two words of payload, one byte per edge: four front edges, then four rear edges. This model
    // has two segments, so the third and fourth byte of each group are 0.
    EXPECT_EQ(rig.LastSent(), "2B 2B 2B 0D 54 42 56 34 24 20 02 00 01 02 00 00 03 04 00 00");

    ParamExchange minmax = PRXCommand("Read_MinMax");
    ASSERT_EQ(s.sensor->SensorCommand(minmax), 0) << PRXError(*s.sensor);
    // The scaled limits are those of raw 0 and raw 65519, through the same scale as the measured
    // values.
    EXPECT_DOUBLE_EQ(PRXDouble(minmax, "SA_MinScaled"), -0.2221);
    EXPECT_NEAR(PRXDouble(minmax, "SA_MaxScaled"), 34.2165, 1e-9);

    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(s.sensor->SensorCommand(info), 0) << PRXError(*s.sensor);
    EXPECT_EQ(PRXText(info, "SA_SerialNumber"), "12345678");
    EXPECT_EQ(PRXText(info, "SA_SoftArtArm"), "A002");
    EXPECT_DOUBLE_EQ(PRXDouble(info, "SA_Range"), 34.0);

    ParamExchange unknown = PRXCommand("Set_LightRef");
    // A command name this model does not know ends in its own error code.
    EXPECT_EQ(s.sensor->SensorCommand(unknown), ERR_UNKNOWN_SENSOR_COMMAND);
}

TEST(TBV8366OnPty, AnswersOfEveryKindAndTheCommandAfterThem)
{
    TBVRig rig;
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ParamExchange open = rig.OpenParams(0);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);
    auto choose = [&](int32 program) {
        ParamExchange p = PRXCommand("Choose_MeasProg");
        p.SetParameter("SP_MeasProgNumber", program, true);
        return p;
    };

    // Makes the simulator answer code 0x23 with sensor error 12, which is what Choose_MeasProg
    // sends.
    ASSERT_TRUE(rig.sim.AddDirective("error 0x23 12"));
    ParamExchange failed = choose(12);
    EXPECT_EQ(s.sensor->SensorCommand(failed), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_NE(PRXError(*s.sensor).find("Sensor command (Choose_MeasProg) failed at sensor!"), std::string::npos);
    // Although the command fails, the number and its text are delivered in the exchange for the
    // caller.
    EXPECT_EQ(PRXInt(failed, "SA_ErrorNumber"), 12);
    EXPECT_EQ(PRXText(failed, "SA_ErrorText"), "Incorrect measurement program number");

    struct Case {
        const char* name;
        const char* directives;
        ERR_CODE result;
        const char* text;
    };
    // Each directive changes the answer to 0x23 alone. An error answer cut to length 2 is too
    // short to hold its number, so it counts as too short and not as a sensor error. The prefix
    // ends in 54 42, the first half of the tag, so the search must get over a false start and
    // still find the complete tag.
    const Case cases[] = {
        {"status 00h", "status 0x23 0", ERR_UNKNOWN_SENSOR_ANSWER, "Answer bit not set"},
        // The command cycle passes over an answer to another command and
        // waits on for its own.
        {"another echo", "echo 0x23 0x24", ERR_TIMEOUT_READING_FROM_SENSOR, "Waiting for 'TBV4' or similar"},
        {"error answer of 8 bytes", "error 0x23 12\nlength 0x23 2", ERR_SENSOR_ANSWER_TOO_SHORT, ""},
        {"length byte 0", "length 0x23 0", ERR_SENSOR_ANSWER_TOO_SHORT, ""},
        {"length byte 1", "length 0x23 1", ERR_SENSOR_ANSWER_TOO_SHORT, ""},
        {"bytes before the tag", "prefix 0x23 0x15 0x61 0x81 0x54 0x42", 0, ""},
    };
    for (const Case& c : cases) {
        TBVRig fresh;
        // The script answers 0x11 with 34 in the fifth word, which is the range that Get_Info
        // reads back at the end of the loop.
        ASSERT_TRUE(fresh.sim.LoadScriptText(
            std::string("frame tbv4\nbaud 115200\nwords 0x11 0 0 0 0 34 0 0 0 0 0 0 0\n") + c.directives))
            << c.name;
        ASSERT_TRUE(fresh.sim.Start());
        Sensor8366 t;
        ParamExchange o = fresh.OpenParams(0);
        ASSERT_EQ(t.sensor->Open(o), 0) << c.name << ": " << PRXError(*t.sensor);
        ParamExchange p = choose(7);
        EXPECT_EQ(t.sensor->SensorCommand(p), c.result) << c.name;
        if (c.result != 0) {
            // An empty text is found in any message, so for those cases only the result code is
            // checked.
            EXPECT_NE(PRXError(*t.sensor).find(c.text), std::string::npos) << c.name << ": " << PRXError(*t.sensor);
        }
        // Nothing of that answer is left for the next command.
        ParamExchange info = PRXCommand("Get_Info");
        // Get_Info has code 0x11, untouched by the directives. If bytes of the bad answer were
        // still waiting, they would upset this command.
        EXPECT_EQ(t.sensor->SensorCommand(info), 0) << c.name << ": " << PRXError(*t.sensor);
        EXPECT_DOUBLE_EQ(PRXDouble(info, "SA_Range"), 34.0) << c.name;
    }
}

TEST(TBV8366OnPty, ShortPayloadsAreTooShortAndOtherRangesAreNoModel)
{
    TBVRig rig;
    // Option data of 10 words instead of 11; a range of 134 mm.
    ASSERT_TRUE(rig.sim.AddDirective("length 0x25 12"));
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ParamExchange open = rig.OpenParams(0);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);
    ParamExchange options = PRXCommand("Read_OptionData");
    EXPECT_EQ(s.sensor->SensorCommand(options), ERR_SENSOR_ANSWER_TOO_SHORT);
    EXPECT_EQ(PRXInt(options, "SA_MeasProgNumber"), -12345);

    // 134 ends in the digits of 34 but is another range, so detection must fail.
    ASSERT_TRUE(rig.sim.AddDirective("words 0x11 0 0 0 0 134 0 0 0 0 0 0 0"));
    ParamExchange detected;
    EXPECT_NE(s.sensor->DetectSensor(detected, false, nullptr), 0);
}

TEST(TBV8366OnPty, DataRateFollowsLinkFormatAndSegments)
{
    TBVRig rig;
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ParamExchange open = rig.OpenParams(1);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);
    ASSERT_EQ(s.sensor->m_NrOutputSegments.load(), 2);
    // One value rate shared by the segments: 2300 / 2 = 1150 frames per second here, against 2300
    // with one segment in the next test.
    EXPECT_DOUBLE_EQ(s.sensor->CalcDatarate(), 1150.0);

    ParamExchange errors = PRXCommand("Get_SensorErrorValueText");
    // Calls the handler directly, not through SensorCommand; the text comes back in the same
    // exchange.
    ASSERT_EQ(s.sensor->ErrorValueText(errors), 0);
    const std::string text = PRXText(errors, "SA_SensorErrorValueText");
    // rfind with position 0 tests only the start of the text. The 22 characters cut off next are
    // the last entry including its line end.
    EXPECT_EQ(text.rfind("0: Unknown sensor error value\r\n-35: No edge\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 22), "-48: DMA setup error\r\n");
}

TEST(TBV8366OnPty, TextOutputOfOneSegmentAt9600Bd)
{
    TBVRig rig;
    // The user programs measure one edge (object 1), so one segment.
    ASSERT_TRUE(rig.sim.AddDirective("words 0x26 0x53550006 0x00315245 0 0 0x3F800000 0 0x3F800000 0x41F00000 "
                                     "0x3F800000 0x41E80000 0x40000000 0x00010000 0x00010000 0x04030201 0x41200000"));
    // The simulator's frames have to match the program: one value each, as the driver now expects
    // one segment.
    ASSERT_TRUE(rig.sim.AddDirective("segments 1"));
    ASSERT_TRUE(rig.sim.Start());
    Sensor8366 s;
    ParamExchange open = rig.OpenParams(3);
    ASSERT_EQ(s.sensor->Open(open), 0) << PRXError(*s.sensor);
    ASSERT_EQ(s.sensor->m_NrOutputSegments.load(), 1);
    EXPECT_DOUBLE_EQ(s.sensor->CalcDatarate(), 2300.0);

    // Text at 9600 Bd: sensor line, rate and frames follow. The binary
    // frames on their way are taken first.
    ParamExchange off = PRXCommand("Dat_Out_Off");
    // Output is stopped before the format changes, so that no binary frame is read as text.
    ASSERT_EQ(s.sensor->SensorCommand(off), 0) << PRXError(*s.sensor);
    TakeClearedFramesReport(*s.sensor);
    // A count that is out of reach, so this reads for the full 300 ms and discards what was still
    // on its way.
    CollectScaled(*s.sensor, 1000000, 300);
    // Switches the simulator to text frames while output is off. 70 is close to the 69.7 frames
    // per second expected below.
    ASSERT_TRUE(rig.sim.AddDirective("stream tbvtext 70"));
    // Just the two options to be changed are given, and the command succeeds without the others.
    ParamExchange textOutput = PRXCommand("Update_OptionData");
    textOutput.SetParameter("SP_RS232_Baudrate", int32_t(9600), true);
    textOutput.SetParameter("SP_SerialOutFormat", int32_t(1), true);
    ASSERT_EQ(s.sensor->SensorCommand(textOutput), 0) << PRXError(*s.sensor);
    // The port has followed the sensor to the new rate; otherwise the next command would not get
    // through.
    EXPECT_EQ(rig.sim.PortRate(), 9600);
    // Changing the options must not lose the segment count taken from the program.
    EXPECT_EQ(s.sensor->m_NrOutputSegments.load(), 1);
    EXPECT_TRUE(s.sensor->m_Ascii.load());
    // Text at 9600 Bd is slower by the factor 33: 2300 / 33 is about 69.7 values per second.
    EXPECT_DOUBLE_EQ(s.sensor->CalcDatarate(), 2300.0 / 33.0);
    ParamExchange on = PRXCommand("Dat_Out_On");
    ASSERT_EQ(s.sensor->SensorCommand(on), 0) << PRXError(*s.sensor);
    // Output on can leave a cleared-data warning as well; it has to be taken before CollectScaled,
    // which accepts only 0.
    TakeClearedFramesReport(*s.sensor);
    const std::vector<double> values = ValuesAfterChange(rig, *s.sensor, {65519}, SensorTBV8366::Scale(65519));
    // With one segment, four values are four frames in a row, all read as text and all at the
    // range's end.
    ASSERT_EQ(values.size(), 4u) << "text frames at 9600 Bd";
    for (double v : values) {
        EXPECT_NEAR(v, 34.2165, 1e-9);
    }
}

}  // namespace
