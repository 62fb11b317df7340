// Frames the sensor sends on the shared serial link in front of a
// command's answer go with the answer: the next data call tells them as
// lost, once, with the command's name, whether the ring buffer was cleared
// before the command or not; bytes in front of an answer while the link
// carries no frames are no loss.
#include "PRX4x86/PRX4x86OnPty.h"

#include "AsciiDataFrames.h"
#include "Support/TempFolder.h"
#include "Support/TestWait.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

class VQAnswerBehindFrames : public PRX4x86OnPty {
protected:
    // One TransferData: its code and the error text; the values read and
    // the counter (the first value) of the last frame.
    ERR_CODE Transfer(int32& read, std::string& text)
    {
        std::vector<int32> raw(4096);
        std::vector<double> scaled(raw.size());
        double ts = 0.0;
        read = 0;
        const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &ts);
        if (read >= 2) {
            m_LastCounter = uint32_t(raw[size_t(read - 2)]) & 0x3FFFFu;
        }
        text = Error();
        m_Sensor->m_SensorErrorMsg.Clear();
        return r;
    }

    // The stream ran (the data arrive continuously), ended, and every
    // frame and loss of it was taken.
    void StreamTakenAndStopped()
    {
        int32 read = 0;
        std::string text;
        ASSERT_TRUE(WaitUntil([&] { return Transfer(read, text), read > 0; })) << text;
        m_Sim.SetStreaming(false);
        ASSERT_TRUE(m_Sim.SettleStream());
        const uint32_t last = uint32_t(m_Sim.FramesSent() - 1) & 0x3FFFFu;
        ASSERT_TRUE(WaitUntil([&] { return Transfer(read, text), m_LastCounter == last; })) << text;
        ASSERT_EQ(Transfer(read, text), ERR_NOERROR) << text;
    }

    uint32_t m_LastCounter = 0;
};

TEST_F(VQAnswerBehindFrames, FramesInFrontOfAnAnswerAreToldOnce)
{
    m_Entries = {{"answer", "OUT_RS422", "DIST1 COUNTER"}};
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();
    StreamTakenAndStopped();

    std::string frames;
    for (uint32_t v = 1; v <= 5; ++v) {
        NivoraSim::Append3ByteValue(frames, v, true);
        NivoraSim::Append3ByteValue(frames, 1000 + v, false);
    }
    m_Sim.SetEntry("noise", "ECHO", frames);
    for (int32 clear : {1, 0}) {
        SCOPED_TRACE(clear ? "ring buffer cleared" : "not cleared");
        ParamExchange p;
        p.SetParameter("IP_ClearRingBuffer", clear, true);
        ASSERT_EQ(Run("Get_Echo", p), ERR_NOERROR) << Error();
        EXPECT_EQ(PrxInt(p, "SA_Echo"), 1);
        int32 read = -1;
        std::string text;
        EXPECT_EQ(Transfer(read, text), ERR_WARNING) << text;
        EXPECT_EQ(read, 0);
        EXPECT_NE(text.find("Unread data cleared before command 'Get_Echo': 30 bytes, complete: 10 values."),
                  std::string::npos)
            << text;
        EXPECT_EQ(Transfer(read, text), ERR_NOERROR) << text;
        EXPECT_EQ(read, 0);
    }

    // Without frames on the link the bytes in front are no lost values.
    m_Sim.SetEntry("answer", "OUTPUT", "ANALOG");
    ParamExchange all;
    all.SetParameter("SP_Additional", int32_t(0), true);
    ASSERT_EQ(Run("Get_AllParameters", all), ERR_NOERROR) << Error();
    ASSERT_EQ(m_Sensor->ValsPerFrameInRingBuffer(), 0);
    ParamExchange p;
    ASSERT_EQ(Run("Get_Echo", p), ERR_NOERROR) << Error();
    EXPECT_EQ(PrxInt(p, "SA_Echo"), 1);
    EXPECT_EQ(m_Sensor->CollectDataLoss(true), ERR_NOERROR) << Error();
}

// The web pages over the link the stream runs on: the frames that come
// between the packets and in front of the closing prompt are told as the
// Get_HTTP's loss, the page comes whole, and the values named are the
// values the stream's counter misses.
TEST_F(VQAnswerBehindFrames, FramesAroundHttpPacketsAreToldAndThePageIsWhole)
{
    std::string page;
    for (size_t i = 0; i < 3000; ++i) {
        page += char('A' + (i * 7) % 26);
    }
    nivoratest::TempFolder pages;
    std::ofstream(pages.Path() + "/big.txt", std::ios::binary) << page;
    m_Entries = {{"answer", "OUT_RS422", "DIST1 COUNTER"},
                 {"answer", "MEASRATE", "1.0"},
                 {"http", "pages", pages.Path()},
                 {"http", "block", "512"},
                 {"http", "packet", "512"}};
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();

    int64_t lost = 0;
    int64_t named = 0;
    bool counting = false;
    uint32_t last = 0;
    std::string texts;
    auto transfer = [&]() {
        std::vector<int32> raw(1 << 16);
        std::vector<double> scaled(raw.size());
        double ts = 0.0;
        int32 read = 0;
        const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &ts);
        if (r == ERR_WARNING) {
            const std::string text = Error();
            static const std::regex kComplete("complete: (at least )?([0-9]+) values");
            for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
                named += std::stoi((*it)[2].str());
            }
            texts += text + "\n";
        } else {
            EXPECT_EQ(r, ERR_NOERROR) << Error();
        }
        m_Sensor->m_SensorErrorMsg.Clear();
        EXPECT_EQ(read % 2, 0);
        for (int32 i = 0; i + 2 <= read; i += 2) {
            const uint32_t counter = uint32_t(raw[size_t(i)]) & 0x3FFFFu;
            if (counting) {
                lost += 2 * int64_t((counter - last - 1) & 0x3FFFFu);
            }
            last = counter;
            counting = true;
        }
        return read;
    };
    ASSERT_TRUE(WaitUntil([&] { return transfer() > 0 && counting; }));
    ASSERT_TRUE(WaitUntil([&] { return transfer(), texts.empty(); })) << texts;
    lost = 0;
    named = 0;
    texts.clear();

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ParamExchange p;
        p.SetParameter("SP_HTTPPath", XJStringA("/big.txt"), true);
        p.SetParameter("SP_HTTPMaxLength", int32_t(65535), true);
        p.SetParameter("SP_HTTPeTag", XJStringA(""), true);
        ASSERT_EQ(Run("Get_HTTP", p), ERR_NOERROR) << Error();
        const ParamExchange::Entry* body = p.FindParameter("SA_HTTPBody");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::string(body->m_StringValue.c_str(), size_t(body->m_StringValue.GetLength())), page);
        transfer();
    }
    // The frames sent up to a settled stream, all taken.
    m_Sim.SetStreaming(false);
    ASSERT_TRUE(m_Sim.SettleStream());
    const uint32_t end = uint32_t(m_Sim.FramesSent() - 1) & 0x3FFFFu;
    ASSERT_TRUE(WaitUntil([&] { return transfer(), last == end; })) << texts;
    EXPECT_GT(lost, 0) << "no frame came while a page was sent";
    EXPECT_EQ(named, lost) << texts;
}
