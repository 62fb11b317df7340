// The raw video signal of the PRX4986 on its simulated sensor: serial video
// packets between the frames become records that "Get_VideoStreamSignal"
// reads; frames behind an unread record wait for it.
#include "PRX4x86OnPty.h"

#include "AsciiDataFrames.h"
#include "AsciiPromptHttpVideo.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/AsciiSimQuiet.h"
#include "Support/TestWait.h"

#include <cstring>

namespace {

// Sends hand-made packets to an opened sensor and compares what the driver returns with the pixel
// values the simulator computes for the record number.
class PRX4986Video : public PRX4x86OnPty {
protected:
    // The video output is on; nothing streams until the test says so, and
    // the frames streamed while the sensor opened are gone.
    ERR_CODE OpenWithVideo()
    {
        // Has to be added before StartAndOpen, so that the video output is already selected when
        // the sensor opens.
        m_Entries.push_back({"answer", "OUT_RS422", "DIST1 VIDEO_RAW"});
        const ERR_CODE r = StartAndOpen("PRX4986", 42);
        if (r == ERR_NOERROR) {
            QuietAsciiLink(m_Sim, *m_Sensor);
        }
        // A fatal assertion inside a helper ends only that helper. Turning it into an error code
        // lets the ASSERT_EQ of the calling test stop the test as well.
        return HasFatalFailure() ? ERR_TIMEOUT_READING_FROM_SENSOR : r;
    }

    // Waits until the data ring buffer holds at least bytes.
    bool WaitForBytes(int32 bytes)
    {
        HWInterface* data = m_Sensor->DataHWDev();
        // Without a data device the condition stays false and the wait simply runs out.
        return WaitUntil([&] { return data && data->m_RingBuffer.BufferFilled() >= bytes; });
    }

    // Takes the words in the byte order of the host; an odd last byte is dropped.
    static std::vector<uint16_t> Words(const std::string& bytes)
    {
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

    static std::vector<uint16_t> Expected(uint64_t record)
    {
        std::vector<uint16_t> out;
        for (int j = 0; j < 512; ++j) {
            out.push_back(NivoraSim::VideoPixelValue(record, j));
        }
        return out;
    }

    // In the ring buffer a record is 13 bytes of header, which begin with "VIDEO", and 512 pixels
    // of two bytes: 1037 bytes.
    static constexpr int32 kRecordBytes = 13 + 1024;
};

TEST_F(PRX4986Video, NewestOfThreeRecordsIsReadAndTwoAreSkipped)
{
    ASSERT_EQ(OpenWithVideo(), ERR_NOERROR) << Error();
    ASSERT_TRUE(Prx().VideoSignalsSupported());
    ASSERT_TRUE(m_Sim.Send(NivoraSim::SerialVideoPacket(0, 512) + NivoraSim::SerialVideoPacket(1, 512) +
                           NivoraSim::SerialVideoPacket(2, 512)));
    // All 3111 bytes must be there before the command runs. If it ran earlier, the newest record
    // could be record 0 or 1, and the skipped count would be lower.
    ASSERT_TRUE(WaitForBytes(3 * kRecordBytes));

    ParamExchange p;
    // This mode takes the newest record; the two older ones are counted as skipped instead of
    // being returned.
    p.SetParameter("SP_ReadMode", int32_t(1), true);
    p.SetParameter("SP_WaitVideoTimeout", 2000.0, true);
    ASSERT_EQ(Run("Get_VideoStreamSignal", p), ERR_NOERROR) << Error();
    EXPECT_EQ(PrxInt(p, "SA_SkippedVideo"), 2);
    const std::string raw = PrxText(p, "SA_VideoRaw");
    ASSERT_EQ(raw.size(), 1024u);
    // The pixels depend on the record number, so this tells record 2 from the two before it.
    EXPECT_EQ(Words(raw), Expected(2));
    const ParamExchange::Entry* ts = p.FindParameter("SA_VideoTimestamp", ParamExchange::DOUBLE);
    ASSERT_NE(ts, nullptr);
    EXPECT_GT(ts->GetDouble(), 1.0e12);
}

TEST_F(PRX4986Video, FramesBehindAnUnreadRecordWaitForIt)
{
    ASSERT_EQ(OpenWithVideo(), ERR_NOERROR) << Error();
    // The record, then one distance frame.
    std::string frame;
    NivoraSim::Append3ByteValue(frame, 32760, true);
    ASSERT_TRUE(m_Sim.Send(NivoraSim::SerialVideoPacket(5, 512) + frame));
    // 1037 bytes of the record and 3 of the frame: the frame must already stand behind the record
    // when TransferData is called.
    ASSERT_TRUE(WaitForBytes(kRecordBytes + 3));

    int32 raw[16] = {};
    double scaled[16] = {};
    int32 read = 0;
    double timestamp = 0.0;
    // The refusal must not consume anything: the same frame is fetched after the record has been
    // read.
    EXPECT_EQ(m_Sensor->TransferData(raw, scaled, 16, &read, &timestamp), ERR_WARNING);
    EXPECT_NE(Error().find("First the video signal must be read (Get_VideoStreamSignal) before sensor data can be "
                           "transfered"),
              std::string::npos)
        << Error();

    ParamExchange p;
    p.SetParameter("SP_WaitVideoTimeout", int32_t(2000), true);
    ASSERT_EQ(Run("Get_VideoStreamSignal", p), ERR_NOERROR) << Error();
    EXPECT_EQ(Words(PrxText(p, "SA_VideoRaw")), Expected(5));
    EXPECT_EQ(m_Sensor->TransferData(raw, scaled, 16, &read, &timestamp), ERR_NOERROR) << Error();
    // The frame holds one value. VIDEO_RAW in the output selection adds none to it.
    EXPECT_EQ(read, 1);
}

TEST_F(PRX4986Video, StreamCarriesVideoPacketsBetweenFrames)
{
    m_Entries.push_back({"video", "every", "40"});
    ASSERT_EQ(OpenWithVideo(), ERR_NOERROR) << Error();
    // OpenWithVideo leaves the link quiet, so the stream is started here, and the records come
    // from this stream.
    m_Sim.SetStreaming(true);
    // Each mode reads the records in the order they came.
    uint64_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ParamExchange p;
        p.SetParameter("SP_WaitVideoTimeout", int32_t(5000), true);
        ASSERT_EQ(Run("Get_VideoStreamSignal", p), ERR_NOERROR) << Error();
        const std::vector<uint16_t> words = Words(PrxText(p, "SA_VideoRaw"));
        ASSERT_EQ(words.size(), 512u);
        // Record n starts with (n * 257 + 1) & 0xFFFF.
        const uint64_t record = uint64_t((words[0] + 0xFFFFu) & 0xFFFFu) / 257u;
        // Adding 0xFFFF and masking subtracts 1 modulo 65536. For record 3 the first word is 772,
        // which becomes 771, and 771 / 257 = 3. This is unique for records 0 to 255. Comparing all
        // 512 words then shows that no frame bytes slipped into the record.
        EXPECT_EQ(words, Expected(record));
        if (i > 0) {
            // Records may be missing in between but must not repeat or go back. The first pass has
            // no predecessor, and its record may be 0.
            EXPECT_GT(record, previous);
        }
        previous = record;
    }
}

}  // namespace

namespace {

TEST_F(PRX4986Video, VideoSwitchOffIsCollectedOnlyForTheActiveOutput)
{
    ASSERT_EQ(OpenWithVideo(), ERR_NOERROR) << Error();
    // Builds the answers afresh for each call, so nothing from one case reaches the next; only the
    // simulator's entries differ.
    auto collect = [&](XJStringA& text) {
        ParamExchange answers;
        answers.SetParameter("CP_BaseLevelTimeout", 2000.0, true);
        answers.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(1), true);
        // Named for the other interface: the suffix follows the one asked.
        answers.SetParameter("SA_ActivateSignalParameter#1", XJStringA("SP_OutputVideoRaw_ETH"), true);
        return Prx().CollectPossibleVideoSignals(answers, 1, text, nullptr);
    };
    XJStringA text;
    ASSERT_EQ(collect(text), ERR_NOERROR) << Error();
    EXPECT_STREQ(text.c_str(), "S_Command=Update_Output_RS422 SP_OutputVideoRaw_RS422=0\r\n");

    // The active output no longer carries video, so there is nothing to switch off.
    m_Sim.SetEntry("answer", "OUT_RS422", "DIST1");
    // Emptied so that the line of the case before can't be taken for a result of this one.
    text.Empty();
    ASSERT_EQ(collect(text), ERR_NOERROR) << Error();
    EXPECT_STREQ(text.c_str(), "");

    // The selection names the video signal again, but with OUTPUT at NONE the RS-422 output isn't
    // active, and that alone suppresses the line.
    m_Sim.SetEntry("answer", "OUT_RS422", "DIST1 VIDEO_RAW");
    m_Sim.SetEntry("answer", "OUTPUT", "NONE");
    text.Empty();
    ASSERT_EQ(collect(text), ERR_NOERROR) << Error();
    EXPECT_STREQ(text.c_str(), "");
}

}  // namespace

namespace {

TEST_F(PRX4986Video, ChartTypeLineSwitchesTheVideoChartOff)
{
    m_Entries.push_back({"answer", "CHARTTYPE", "VIDEO"});
    ASSERT_EQ(OpenWithVideo(), ERR_NOERROR) << Error();
    ParamExchange answers;
    answers.SetParameter("CP_BaseLevelTimeout", 2000.0, true);
    // Filled beforehand to show that the chart line is appended and the text collected so far is
    // kept.
    XJStringA text("S_Command=Update_Output_RS422 SP_OutputVideoRaw_RS422=0\r\n");
    ASSERT_EQ(Prx().GetChartTypeSetting(answers, text, nullptr), ERR_NOERROR) << Error();
    EXPECT_STREQ(text.c_str(), "S_Command=Update_Output_RS422 SP_OutputVideoRaw_RS422=0\r\n"
                               "S_Command=\"Set_ChartType\" SP_ChartType=0\r\n");

    // A measurement chart stays as it is.
    m_Sim.SetEntry("answer", "CHARTTYPE", "MEAS");
    XJStringA none;
    ASSERT_EQ(Prx().GetChartTypeSetting(answers, none, nullptr), ERR_NOERROR) << Error();
    EXPECT_STREQ(none.c_str(), "");
}

}  // namespace
