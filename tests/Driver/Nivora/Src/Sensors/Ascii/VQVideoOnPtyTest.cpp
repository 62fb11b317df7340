// Video records in the data ring buffer of an open ASCII sensor: found,
// skipped by read mode, split into their signals by the type's layout.
// Records are put in as the receive path writes them.
#include "VQOnPty.h"

#include <cstring>

namespace {

// Puts hand-built video records into the data ring buffer of an opened sensor and checks what
// Get_VideoStreamSignal makes of them. Record builds the bytes, Put stores them, GetVideo runs the
// command and Words turns the returned bytes into pixels. The sensor answers size questions from
// plain members, so a test can change them after opening and the next call follows. Records read
// or skipped leave the buffer, so the order of Put and GetVideo calls within a test matters.
class VQVideoTestSensor : public VQTestSensor {
public:
    VQVideoTestSensor(XJLogFileList& logs, int32 type, int32 signals, int32 pixels)
        : VQTestSensor(logs, type), m_Signals(signals), m_Pixels(pixels)
    {
    }
    int32 VideoSignalCount() override { return m_Signals; }
    int32 VideoSignalPixelCount(int32) override { return m_Pixels; }
    // From index 2 on there is no name and the result is null, so the tests stay with two signals.
    const char* VideoSignalAnswerName(int32 signal) override
    {
        static const char* const kNames[] = {"SA_VideoRaw", "SA_VideoSecond"};
        return signal < 2 ? kNames[signal] : nullptr;
    }
    // Setting m_Signals to 0 on an open sensor is how a test turns video support off.
    bool VideoSignalsSupported() override { return m_Signals > 0; }
    // Zero by default, so no measured values are expected beside the video.
    // FramesWaitBehindAnUnreadRecord raises it to 1.
    int32 ValsPerFrameForTransferData() override { return m_Values; }
    // As a model does: its values first, then the family's video part.
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override
    {
        params.SetParameter("IA_ValuesPerFrame", int32_t(0), true);
        return SensorVQ::GetTransmittedDataInfo(params);
    }

    int32 m_Signals;
    int32 m_Pixels;
    int32 m_Values = 0;
};

class VQVideoOnPty : public VQOnPty {
protected:
    // The fixture owns the sensor, the returned pointer is only a view. Another OpenVideo replaces
    // the sensor, and a pointer from the earlier call must not be used after that. A failed
    // opening is reported, but the pointer still comes back.
    VQVideoTestSensor* OpenVideo(int32 type, int32 signals, int32 pixels)
    {
        auto* sensor = new VQVideoTestSensor(m_Logs, type, signals, pixels);
        m_Sensor.reset(sensor);
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", 3000.0, true);
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        EXPECT_EQ(m_Sensor->Open(p), ERR_NOERROR) << Error();
        m_Video = sensor;
        return sensor;
    }

    // A record as the receive path stores it: pixel k holds first + k.
    static std::string Record(double timestamp, int32 words, uint16_t first)
    {
        // The explicit length leaves out the terminating zero. The 5 letters and the 8 timestamp
        // bytes make the 13 header bytes that VideoRecordLen counts.
        std::string r("VIDEO", 5);
        r.append(reinterpret_cast<const char*>(&timestamp), 8);
        for (int32 k = 0; k < words; ++k) {
            const uint16_t v = uint16_t(first + k);
            // Low byte first: pixel value 300 is stored as 0x2C, 0x01.
            r += char(v & 0xFF);
            r += char(v >> 8);
        }
        return r;
    }

    void Put(const std::string& bytes)
    {
        // The qualified name calls ZKSensor's own version and bypasses overrides in derived
        // classes. A failing ASSERT leaves only Put, the test itself goes on.
        ASSERT_TRUE(m_Sensor->ZKSensor::ProcessReadDataToRingBuffer(bytes.data(), int32(bytes.size()),
                                                                    m_Sensor->DataHWDev(), 1000.0));
    }

    static std::vector<uint16_t> Words(const std::string& bytes)
    {
        // Two bytes make one pixel, taken in the machine's own byte order. An odd last byte would
        // be dropped.
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

    // Mode 0 reads the next record, 1 skips to the newest, 2 decides by how full the buffer is.
    // The timeout is overwritten here, so a test that needs another one calls Run itself.
    ERR_CODE GetVideo(ParamExchange& p, int32 mode)
    {
        p.SetParameter("SP_ReadMode", mode, true);
        p.SetParameter("SP_WaitVideoTimeout", int32_t(500), true);
        return Run("Get_VideoStreamSignal", p);
    }

    VQVideoTestSensor* m_Video = nullptr;
};

TEST_F(VQVideoOnPty, SizesFollowTheSignals)
{
    VQVideoTestSensor* s = OpenVideo(42, 2, 512);
    // Two signals of 512 pixels with 2 bytes each are 2048 bytes. Without signals only the 13
    // header bytes remain.
    EXPECT_EQ(s->VideoRecordLen(), 13 + 2048);
    EXPECT_EQ(s->VideoSignalBytesPerFrame(), 2048);
    s->m_Signals = 0;
    EXPECT_EQ(s->VideoRecordLen(), 13);
    EXPECT_EQ(s->VideoSignalBytesPerFrame(), 0);
}

TEST_F(VQVideoOnPty, EachModeReadsTheNextRecordAndCountsFrameBytesBeforeIt)
{
    VQVideoTestSensor* s = OpenVideo(42, 1, 512);
    Put(std::string(100, '\x41') + Record(1234.5, 512, 7));
    // Compared as a difference, so bytes already counted before this point do not matter.
    const int32 lostBefore = s->m_SyncLost;
    ParamExchange p;
    ASSERT_EQ(GetVideo(p, 0), ERR_NOERROR) << Error();
    EXPECT_EQ(s->m_SyncLost - lostBefore, 100);
    const std::string raw = VqpText(p, "SA_VideoRaw");
    ASSERT_EQ(raw.size(), 1024u);
    const std::vector<uint16_t> words = Words(raw);
    EXPECT_EQ(words.front(), 7);
    EXPECT_EQ(words.back(), 7 + 511);
    EXPECT_DOUBLE_EQ(VqpDouble(p, "SA_VideoTimestamp"), 1234.5);
    EXPECT_EQ(VqpInt(p, "SA_SkippedVideo"), 0);
    EXPECT_EQ(VqpInt(p, "CA_DataAvailAfterCommand"), 1);
}

TEST_F(VQVideoOnPty, NewestModeSkipsToTheLastRecord)
{
    OpenVideo(42, 1, 512);
    // Different first pixels (100, 200, 300) tell which record was returned, independently of its
    // timestamp.
    Put(Record(1.0, 512, 100) + Record(2.0, 512, 200) + Record(3.0, 512, 300));
    ParamExchange p;
    ASSERT_EQ(GetVideo(p, 1), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(p, "SA_SkippedVideo"), 2);
    EXPECT_EQ(Words(VqpText(p, "SA_VideoRaw")).front(), 300);
    EXPECT_DOUBLE_EQ(VqpDouble(p, "SA_VideoTimestamp"), 3.0);

    // Auto mode skips nothing while the buffer is far from full.
    Put(Record(4.0, 512, 400) + Record(5.0, 512, 500));
    // The newest-mode call has emptied the buffer, so the record starting at 400 is now the oldest
    // one.
    ParamExchange a;
    ASSERT_EQ(GetVideo(a, 2), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(a, "SA_SkippedVideo"), 0);
    EXPECT_EQ(Words(VqpText(a, "SA_VideoRaw")).front(), 400);
}

// The frames in front of the record read, and between those skipped, are
// dropped with them in every mode: the next data call tells them.
TEST_F(VQVideoOnPty, FrameBytesDroppedWithTheRecordsAreCountedInEveryMode)
{
    const std::string frames30(30, '\x41');
    const std::string frames12(12, '\x42');
    // In "newest" the 30 bytes before the first record and the 12 before the second are dropped on
    // the way to the third: 42 lost, 2 skipped. In "each" the 12 bytes lie behind the record that
    // is read, so they stay in the buffer and only 30 count.
    struct Case {
        const char* name;
        int32 mode;
        std::string bytes;
        int32 skipped;
        int32 lost;
        uint16_t first;
    } cases[] = {
        {"each", 0, frames30 + Record(1.0, 512, 100) + frames12 + Record(2.0, 512, 200), 0, 30, 100},
        {"newest", 1, frames30 + Record(1.0, 512, 100) + frames12 + Record(2.0, 512, 200) + Record(3.0, 512, 300), 2,
         42, 300},
        {"auto", 2, frames30 + Record(1.0, 512, 100) + Record(2.0, 512, 200), 0, 30, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sensor for each case, so unread records of the case before cannot be found by the
        // next one.
        VQVideoTestSensor* s = OpenVideo(42, 1, 512);
        Put(c.bytes);
        const int32 lostBefore = s->m_SyncLost;
        ParamExchange p;
        ASSERT_EQ(GetVideo(p, c.mode), ERR_NOERROR) << Error();
        EXPECT_EQ(VqpInt(p, "SA_SkippedVideo"), c.skipped);
        EXPECT_EQ(Words(VqpText(p, "SA_VideoRaw")).front(), c.first);
        EXPECT_EQ(s->m_SyncLost - lostBefore, c.lost);
        m_Sensor->Close();
    }
}

TEST_F(VQVideoOnPty, SignalsAreSplitByTheTypesLayout)
{
    // Interleaved: s0p0 s1p0 s0p1 s1p1 s0p2 s1p2.
    OpenVideo(42, 2, 3);
    // Six words are 2 signals of 3 pixels. They hold 10 to 15 in order, so each value shows the
    // position it was taken from.
    Put(Record(1.0, 6, 10));
    ParamExchange p;
    ASSERT_EQ(GetVideo(p, 0), ERR_NOERROR) << Error();
    EXPECT_EQ(Words(VqpText(p, "SA_VideoRaw")), (std::vector<uint16_t>{10, 12, 14}));
    EXPECT_EQ(Words(VqpText(p, "SA_VideoSecond")), (std::vector<uint16_t>{11, 13, 15}));
    // Closed first, because the next OpenVideo opens the same simulated port.
    m_Sensor->Close();

    // One signal after the other on the types that send them so.
    OpenVideo(46, 2, 3);
    Put(Record(1.0, 6, 10));
    ParamExchange q;
    ASSERT_EQ(GetVideo(q, 0), ERR_NOERROR) << Error();
    EXPECT_EQ(Words(VqpText(q, "SA_VideoRaw")), (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_EQ(Words(VqpText(q, "SA_VideoSecond")), (std::vector<uint16_t>{13, 14, 15}));
}

TEST_F(VQVideoOnPty, MissingOrUnsupportedVideoIsRefused)
{
    VQVideoTestSensor* s = OpenVideo(42, 1, 512);
    ParamExchange p;
    // Run is called directly to keep this short wait: no record is coming, and GetVideo would set
    // 500.
    p.SetParameter("SP_WaitVideoTimeout", 50.0, true);
    EXPECT_EQ(Run("Get_VideoStreamSignal", p), ERR_NO_SENSORDATA_AVAILABLE);
    EXPECT_NE(Error().find("At function GetVideoSignal"), std::string::npos) << Error();

    // A record cut short.
    Put(Record(1.0, 100, 0));
    // The header and 100 pixels are 213 bytes, while this sensor's record needs 13 + 1024 = 1037.
    // The start is found but the rest never comes, which gives a different error from an empty
    // buffer.
    ParamExchange shortRecord;
    EXPECT_EQ(GetVideo(shortRecord, 0), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_NE(Error().find("Video signals are too short"), std::string::npos) << Error();

    s->m_Signals = 0;
    ParamExchange none;
    EXPECT_EQ(GetVideo(none, 0), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_NE(Error().find("Sensor does not support video stream mode or mode is not active!"), std::string::npos);
}

TEST_F(VQVideoOnPty, FramesWaitBehindAnUnreadRecord)
{
    VQVideoTestSensor* s = OpenVideo(42, 1, 512);
    // With a value per frame there is data to convert, and the unread record in front of it must
    // hold the conversion back with a warning.
    s->m_Values = 1;
    Put(Record(1.0, 512, 0));
    EXPECT_EQ(s->CheckDataConvPossible(), ERR_WARNING);
    EXPECT_NE(Error().find("First the video signal must be read (Get_VideoStreamSignal) before sensor data can be "
                           "transfered"),
              std::string::npos)
        << Error();
    // Cleared so that the second check starts without the first one's message.
    s->m_SensorErrorMsg.Clear();
    s->m_Values = 0;
    EXPECT_EQ(s->CheckDataConvPossible(), ERR_NOERROR);
}

TEST_F(VQVideoOnPty, PossibleSignalsAndTransmittedInfoDescribeTheSignals)
{
    OpenVideo(42, 1, 512);
    ParamExchange possible;
    // Prepared as if an answer had named three signals but a pixel count only for the second. The
    // call must fill the gaps with the sensor's own 512 and leave the 1024 alone.
    possible.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(3), true);
    possible.SetParameter("SA_PixelCount#2", int32_t(1024), true);
    ASSERT_EQ(m_Sensor->GetPossibleVideoSignals(possible, nullptr), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(possible, "SA_PixelCount#1"), 512);
    EXPECT_EQ(VqpInt(possible, "SA_PixelCount#2"), 1024);
    EXPECT_EQ(VqpInt(possible, "SA_PixelCount#3"), 512);
    EXPECT_EQ(VqpInt(possible, "SA_PixelByteSize#3"), 2);
    EXPECT_EQ(VqpText(possible, "SA_ROICmd"), "ROI");
    // The highest pixel index, one less than the 512 pixels.
    EXPECT_EQ(VqpInt(possible, "SA_ROIMax"), 511);

    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(info, "IA_VideoSignalsPerFrame"), 1);
    EXPECT_EQ(VqpText(info, "IA_VideoSignalName1"), "SA_VideoRaw");
    EXPECT_EQ(VqpInt(info, "IA_VideoSignalPixelCount1"), 512);
    EXPECT_EQ(VqpInt(info, "IA_VideoSignalPixelByteSize1"), 2);
}

}  // namespace
