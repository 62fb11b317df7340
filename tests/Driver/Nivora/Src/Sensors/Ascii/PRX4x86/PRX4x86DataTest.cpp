// Frames of the family on the shared serial link: video packets between
// 3-byte frames become ring-buffer video records, and the values of each
// kind scale as the family defines them.
#include "PRX4x86OnPty.h"

#include "AsciiDataFrames.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/TestWait.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

// Follows the bytes from the link into the ring buffer and compares them there, before any command
// or transfer takes them out.
TEST_F(PRX4x86OnPty, VideoPacketBetweenFramesBecomesAVideoRecord)
{
    m_Entries = {{"answer", "OUT_RS422", "DIST1"}, {"print", "PRINT", "ECHO TRIGGER MEASRATE OUTPUT OUT_RS422"}};
    ASSERT_EQ(StartAndOpen("PRX4986", 42, 0), ERR_NOERROR) << Error();
    // Stopped before the settings are read and the buffer is cleared, so that no simulator frame
    // mixes with the bytes sent below.
    m_Sim.SetStreaming(false);
    ParamExchange all;
    all.SetParameter("SP_Additional", int32_t(0), true);
    // Makes the driver take over the output selection, here a frame of one 3-byte value.
    ASSERT_EQ(Run("Get_AllParameters", all), ERR_NOERROR) << Error();
    HWInterface* data = m_Sensor->DataHWDev();
    ASSERT_TRUE(data);
    // Drops the frames that arrived during opening; the byte count below has to start from zero.
    m_Sensor->ClearData(false);

    std::string frames;
    NivoraSim::Append3ByteValue(frames, 1000, true);
    std::string after;
    NivoraSim::Append3ByteValue(after, 2000, true);
    const std::string pixels(1024, '\x11');
    // The packet in two pieces, as a reader may hand it over.
    const std::string packet = NivoraSim::SerialVideoPacket(pixels);
    ASSERT_TRUE(m_Sim.Send(frames + packet.substr(0, 500)));
    // Gives the reader time to take the first 500 bytes alone, so the packet has to be put
    // together across two reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(m_Sim.Send(packet.substr(500) + after));
    // Frame, record header, pixels, frame: 1043 bytes.
    const int32 expected = 3 + 13 + 1024 + 3;
    for (const WaitDeadline end; !end.Passed() && data->m_RingBuffer.BufferFilled() < expected;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached after a timeout as well, and then reports the count that was there. Too many bytes
    // fail just like too few.
    ASSERT_EQ(data->m_RingBuffer.BufferFilled(), expected);
    std::string ring(size_t(expected), '\0');
    int32 copied = 0;
    // No assertion stands between Lock and Unlock, so a failing check can't leave the buffer
    // locked.
    data->m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    data->m_RingBuffer.Peek(&ring[0], 0, expected, &copied);
    data->m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    EXPECT_EQ(ring.substr(0, 3), frames);
    EXPECT_EQ(ring.substr(3, 5), "VIDEO");
    // The record starts at 3 behind the first frame, and its 13 header bytes put the pixels at 16.
    // The second frame follows directly at 1040.
    EXPECT_EQ(ring.substr(16, 1024), pixels);
    EXPECT_EQ(ring.substr(16 + 1024), after);
}

TEST_F(PRX4x86OnPty, ValuesOfEachKind)
{
    m_Entries = {{"answer", "OUT_RS422", "DIST1 SHUTTER COUNTER TIMESTAMP INTENSITY STATE TEMPERATURE DIST_RAW"},
                 {"print", "PRINT", "ECHO TRIGGER MEASRATE OUTPUT OUT_RS422"}};
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();
    m_Sim.SetStreaming(false);
    SensorPRX4x86& s = Prx();
    // j: the frame position of each kind.
    const int32 shutter = 0, tsLow = 2, tsHigh = 3, temperature = 4, intensity = 5, raw = 6, distance = 7;
    // An exposure time of 0 is not a valid value. The counter at position 1 and the state at
    // position 8 are not examined here.
    EXPECT_FALSE(s.IsValidValue(0, shutter, 0.0));
    // The raw shutter value counts tenths of a microsecond: 1000 gives 100.0.
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(1000, shutter), 100.0);
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(8738, temperature), 73.0);
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(16368, intensity), 25.0);
    // 262143 is 2^18 - 1, the largest 18-bit value, and stands for the full 100.0. Scaling doesn't
    // judge validity: 262001 is smaller and yet invalid for this kind.
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(262143, raw), 100.0);
    EXPECT_FALSE(s.IsValidValue(262001, raw, 0.0));
    EXPECT_TRUE(s.IsRawErrorValue(262074, distance));
    // Whether a number is an error code depends on the kind: 262074 is one for the distance but
    // not for the raw distance.
    EXPECT_FALSE(s.IsRawErrorValue(262074, raw));
    EXPECT_DOUBLE_EQ(s.ErrorValue(262075, distance, 1), -1e10 - 3);
    // 262075 has its own offset from -1e10, while 262079 gives the plain base value.
    EXPECT_DOUBLE_EQ(s.ErrorValue(262079, distance, 1), -1e10);
    EXPECT_EQ(s.SensorTimestampKind(), 2);
    // In milliseconds: 2^32 ticks of 0.01 ms, a little under twelve hours, after which the time
    // stamp starts over.
    EXPECT_DOUBLE_EQ(s.SensorTimestampPeriod(), 42949672.96);
    // Scaled time is in seconds with 100000 ticks each. The high part counts steps of 65536 ticks,
    // hence 0.65536 for 1.
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(1, tsHigh), 0.65536);
    EXPECT_DOUBLE_EQ(s.ScaleOutputValue(100000, tsLow), 1.0);
    EXPECT_EQ(s.FirstOutputOfKind0(), distance);
    // Position 0 is the shutter time, so this and the search for kind 2 end at the same place,
    // while the only value of kind 0 is the distance at 7.
    EXPECT_EQ(s.FirstOutputNotOfKind0(), 0);
    EXPECT_EQ(s.FirstOutputOfKind2(), shutter);

    // The description: units in UTF-8.
    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    EXPECT_EQ(PrxText(info, "IA_Scaled_Unit1"), "\xC2\xB5s");
    // The literal is split because a C directly behind \xB0 would be read as another hexadecimal
    // digit.
    EXPECT_EQ(PrxText(info, "IA_Scaled_Unit5"), "\xC2\xB0"
                                                "C");
    EXPECT_EQ(PrxText(info, "IA_Raw_Name8"), "Distance1 (raw)");

    // An analog output leaves no RS-422 values.
    m_Sim.SetEntry("answer", "OUTPUT", "ANALOG");
    ParamExchange all;
    all.SetParameter("SP_Additional", int32_t(0), true);
    // The output change takes effect in the driver only with this reading of the settings.
    ASSERT_EQ(Run("Get_AllParameters", all), ERR_NOERROR) << Error();
    EXPECT_EQ(s.OutputFlags(), 0u);
    ParamExchange none;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", none), ERR_NOERROR) << Error();
    // A frame without values is described as such; the command itself still succeeds.
    EXPECT_EQ(PrxInt(none, "IA_ValuesPerFrame"), 0);
}

TEST_F(PRX4x86OnPty, FamilyCommandLinesAndAnswers)
{
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();
    m_Sim.SetStreaming(false);
    struct Case {
        const char* command;
        std::vector<std::pair<const char*, int32>> params;
        const char* line;
    };
    // The count has two special values: 16383 is sent as INFINITE and 0 as NONE, while a number
    // such as 500 goes out unchanged.
    const Case cases[] = {
        {"Set_TriggerCount", {{"SP_TriggerCount", 16383}}, "TRIGGERCOUNT INFINITE\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 0}}, "TRIGGERCOUNT NONE\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 500}}, "TRIGGERCOUNT 500\r\n"},
        {"Set_TriggerMode", {{"SP_TriggerMode", 3}}, "TRIGGER SOFTWARE\r\n"},
        // Without the temperature flag: accepted on this model.
        {"Set_OutputAdditional_RS422",
         {{"SP_OutputAdditionalShutterTime_RS422", 1},
          {"SP_OutputAdditionalCounter_RS422", 0},
          {"SP_OutputAdditionalTimestamp_RS422", 0},
          {"SP_OutputAdditionalIntensity_RS422", 0},
          {"SP_OutputAdditionalState_RS422", 0},
          {"SP_OutputAdditionalDistanceRaw_RS422", 1}},
         "OUTADD_RS422 SHUTTER DIST_RAW\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t mark = m_Sim.Commands().size();
        ParamExchange p;
        for (const auto& kv : c.params) {
            p.SetParameter(kv.first, kv.second, true);
        }
        // The return code is left aside: the case is judged by the first line sent.
        Run(c.command, p);
        const std::vector<std::string> sent = SentSince(mark);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), c.line);
    }
    // A laser reported off is switched on by the automatic set-up.
    m_Sim.SetEntry("answer", "LASERPOW", "OFF");
    // Taken after the entry was changed and before the set-up, so that a LASERPOW line sent while
    // opening isn't counted.
    const size_t mark = m_Sim.Commands().size();
    XJStringA answer;
    ParamExchange setup;
    Prx().AutomaticSetup(setup, AUTO_SETUP_SENSOR, answer, nullptr);
    const std::vector<std::string> sent = SentSince(mark);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "LASERPOW FULL\r\n"), sent.end()) << ::testing::PrintToString(sent);
}

TEST_F(PRX4x86OnPty, PRX4886ReadsMoreOutputKeywordsThanItSends)
{
    m_Entries = {{"answer", "OUT_RS422", "DIST1 SHUTTER"}};
    ASSERT_EQ(StartAndOpen("PRX4886", 56), ERR_NOERROR) << Error();
    ParamExchange p;
    ASSERT_EQ(Run("Get_Output_RS422", p), ERR_NOERROR) << Error();
    // Keywords missing from the answer are reported as 0, so the caller gets a value for each flag
    // and not only for those switched on.
    EXPECT_EQ(PrxInt(p, "SA_OutputDistance1_RS422"), 1);
    EXPECT_EQ(PrxInt(p, "SA_OutputAdditionalShutterTime_RS422"), 1);
    EXPECT_EQ(PrxInt(p, "SA_OutputAdditionalCounter_RS422"), 0);
    EXPECT_EQ(PrxInt(p, "SA_OutputAdditionalDistanceRaw_RS422"), 0);
    // The trigger modes of this model stop at PULSE.
    ParamExchange t;
    t.SetParameter("SP_TriggerMode", int32_t(3), true);
    // Mode 3 is the software trigger that the PRX4986 accepts; here it lies beyond the last mode.
    EXPECT_EQ(Run("Set_TriggerMode", t), ERR_WRONG_PARAMETER);
    // Its data rate is its sample rate, whatever the resampling held.
    SensorPRX4x86& s = Prx();
    // The members are set directly to create a state in which resampling would show: applied to
    // 1000.0, the count of 4 would give 250.0. The measuring rate is in kHz, so 1.0 stands for
    // 1000 values a second.
    s.m_ResamplingCount.store(4);
    s.m_ResamplingDevice.store(SensorVQ::kResampleBits[0]);
    s.m_TriggerMode.store(0);
    s.m_MeasRate.store(1.0);
    s.CalcSamplerate();
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 1000.0);
    // With the trigger mode at -1 no sample rate can be given, and the result is 0.0, not the rate
    // from before.
    s.m_TriggerMode.store(-1);
    EXPECT_DOUBLE_EQ(s.CalcSamplerate(), 0.0);
}

// Unlike the PRX3366's, the family's state description ends every line,
// the last one too, and names the two region-of-interest bits.
TEST(PRX4x86State, EveryBitOnALineEndedByCrLf)
{
    // Declared before the sensors that get its address, so it is destroyed after them. No link is
    // opened; the description comes from the sensor object alone.
    XJLogFileList logs;
    for (int32 type : {56, 41, 42}) {
        std::unique_ptr<ZKSensor> sensor(ZKSensor::CreateSensor(type, &logs));
        ASSERT_TRUE(sensor) << type;
        ParamExchange state;
        ASSERT_EQ(sensor->GetSensorStateDescription(state), 0) << type;
        const std::string text = PrxText(state, "SA_SensorStateDescription");
        // 32 bits but 31 lines, since the LED status at 0x00030000 takes two bits on one line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 31) << type;
        EXPECT_EQ(
            text.find("0x00000001: Peak starts before ROI:|active\r\n0x00000002: Peak ends after ROI:|active\r\n"), 0u)
            << type;
        EXPECT_NE(text.find("0x00008000: Measuring value is triggered:|active\r\n0x00030000: LED "
                            "Status:off|green|red|yellow\r\n0x00040000: Reserved\r\n"),
                  std::string::npos)
            << type;
        // The last line with its CR LF is 22 characters long; the number has to follow any change
        // of the text.
        EXPECT_EQ(text.substr(text.size() - 22), "0x80000000: Reserved\r\n") << type;
        EXPECT_EQ(PrxText(state, "SA_StateSignalName"), "Additional State") << type;
    }
}

// The top data rate each model reports, and which of them offer their video
// signals with the family's region of interest (the PRX4986 only).
TEST(PRX4x86State, EachModelsRateAndVideoRegion)
{
    struct Case {
        int32 type;
        int32 maximumDatarate;
        const char* roiCommand;
        int32 roiMax;
    };
    // An empty command and a maximum of 0 mean that the model offers no region. 511 is the index
    // of the last of 512 pixels.
    const Case cases[] = {{56, 2000, "", 0}, {41, 4000, "", 0}, {42, 8000, "ROI", 511}};
    XJLogFileList logs;
    for (const Case& c : cases) {
        std::unique_ptr<ZKSensor> sensor(ZKSensor::CreateSensor(c.type, &logs));
        ASSERT_TRUE(sensor) << c.type;
        ParamExchange properties;
        ASSERT_EQ(sensor->GetSensorProperties(properties), 0) << c.type;
        EXPECT_EQ(PrxInt(properties, "CA_MaximumDatarate"), c.maximumDatarate) << c.type;
        ParamExchange video;
        // Works on a sensor that was never opened, so the answer depends only on the model.
        ASSERT_EQ(sensor->GetPossibleVideoSignals(video, nullptr), 0) << c.type;
        EXPECT_EQ(PrxText(video, "SA_ROICmd"), c.roiCommand) << c.type;
        EXPECT_EQ(PrxInt(video, "SA_ROIMax"), c.roiMax) << c.type;
    }
}
