// The simulator's page packets and video packets, checked on their own: a
// digest fault or a wrong packet layout here would make the driver's tests
// agree with a broken device.
#include "AsciiPromptHttpVideo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Feeds hand-built scripts to the simulator's MD5 helper, HTTP transfer and video packet builders
// and compares the results with bytes written out here. The page test keeps one transfer object
// over a whole conversation, so an answer depends on the lines sent before it. The video tests
// check the single-packet builder against literal bytes first, then use it as the measure for the
// streaming functions.
TEST(AsciiPromptHttpVideo, DigestMatchesTheKnownValues)
{
    EXPECT_EQ(NivoraSim::SimMd5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(NivoraSim::SimMd5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // 1000 bytes are fifteen full 64-byte MD5 blocks and 40 bytes over, so this value also covers
    // carrying the state from block to block, which a short text in one block can't show.
    EXPECT_EQ(NivoraSim::SimMd5Hex(std::string(1000, 'a')), "cabe45dcc9ae5b66ba86600cca6b8ba8");
}

TEST(AsciiPromptHttpVideo, PageGoesOutInPacketsConfirmedOneByOne)
{
    NivoraSim::AsciiScript script;
    script.entries["http"]["pages"] = "../pages";
    script.entries["http"]["packet"] = "100";
    NivoraSim::PromptHttpTransfer http;
    std::string answer;
    ASSERT_TRUE(http.Answer(script, "GETHTTP /nothing.html 65535", answer));
    // rfind with position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(answer.rfind("GETHTTP\r\n->Size: ", 0), 0u) << answer;
    EXPECT_NE(answer.find("HTTP/1.1 404 Not Found"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Last: 1\r\n"), std::string::npos) << answer;
    // Even the packet marked as last needs its OK; only then does the prompt come and the transfer
    // stop being active.
    ASSERT_TRUE(http.Answer(script, "OK", answer));
    EXPECT_EQ(answer, "\r\n->");
    EXPECT_FALSE(http.Active());

    ASSERT_TRUE(http.Answer(script, "GETHTTP /../models/PRX4886.txt 65535", answer));
    EXPECT_NE(answer.find("404"), std::string::npos) << "a path out of the folder is no page";
    ASSERT_TRUE(http.Answer(script, "ABORT", answer));
    EXPECT_EQ(answer, "\r\n->");

    ASSERT_TRUE(http.Answer(script, "GETHTTP / 65535", answer));
    EXPECT_NE(answer.find("200 OK"), std::string::npos);
    ASSERT_TRUE(http.Answer(script, "OK", answer));
    EXPECT_EQ(answer.rfind("Size: 100\r\nData:\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Last: 0\r\n"), std::string::npos) << answer;
    std::string again;
    // NOK repeats the packet just sent without moving on, so both answers must be equal byte for
    // byte.
    ASSERT_TRUE(http.Answer(script, "NOK", again));
    EXPECT_EQ(again, answer);
    // Lines of no transfer are left to the dialect.
    ASSERT_TRUE(http.Answer(script, "ABORT", answer));
    EXPECT_FALSE(http.Answer(script, "OK", answer));
}

TEST(AsciiPromptHttpVideo, VideoPacketsFollowTheirPeriodWhileEnabled)
{
    const std::string packet = NivoraSim::SerialVideoPacket(3, 512);
    // Eight bytes of preamble, four of length, two for each of the 512 pixels, four of trailer. It
    // is an assert because the offsets used below rely on this size.
    ASSERT_EQ(packet.size(), 8u + 4u + 1024u + 4u);
    EXPECT_EQ(packet.substr(0, 8), std::string("\xFF\xFF\x00\xFF\xFF\x00\x00\x00", 8));
    // The length counts pixel bytes, low byte first: 1024 is 0x0400, hence 00 04 00 00. The
    // explicit 4 keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(packet.substr(8, 4), std::string("\x00\x04\x00\x00", 4));
    EXPECT_EQ(packet.substr(12 + 1024), std::string("\xFE\xFE\x00\x00", 4));
    const uint16_t first = NivoraSim::VideoPixelValue(3, 0);
    EXPECT_EQ(uint8_t(packet[12]), first & 0xFF);
    EXPECT_EQ(uint8_t(packet[13]), first >> 8);

    NivoraSim::AsciiScript script;
    script.entries["video"]["every"] = "4";
    script.entries["video"]["pixels"] = "8";
    script.entries["video"]["enable"] = "OUTVIDEO_RS422 VIDEO_RAW";
    script.entries["answer"]["OUTVIDEO_RS422"] = "NONE";
    std::string out;
    for (uint64_t f = 0; f < 8; ++f) {
        NivoraSim::AppendStreamVideo(script, f, out);
    }
    EXPECT_TRUE(out.empty());
    script.entries["answer"]["OUTVIDEO_RS422"] = "VIDEO_RAW";
    for (uint64_t f = 0; f < 8; ++f) {
        NivoraSim::AppendStreamVideo(script, f, out);
    }
    EXPECT_EQ(out, NivoraSim::SerialVideoPacket(0, 8) + NivoraSim::SerialVideoPacket(1, 8));

    // A pace in lines a second: at 40 frames a second, 10 lines are one
    // every 4 frames; before the stream runs, none.
    script.entries["video"].erase("every");
    script.entries["video"]["persecond"] = "10";
    // The function appends, so a later comparison needs the earlier packets gone.
    out.clear();
    for (uint64_t f = 0; f < 8; ++f) {
        NivoraSim::AppendStreamVideo(script, f, out);
    }
    EXPECT_TRUE(out.empty());
    script.streamRate = 40.0;
    for (uint64_t f = 0; f < 8; ++f) {
        NivoraSim::AppendStreamVideo(script, f, out);
    }
    EXPECT_EQ(out, NivoraSim::SerialVideoPacket(0, 8) + NivoraSim::SerialVideoPacket(1, 8));

    // Video in network packets only: none on the serial line, unless asked.
    NivoraSim::AsciiScript net;
    net.entries["video"]["every"] = "1";
    net.entries["video"]["netsignals"] = "OUTVID_ETH RAW";
    std::string serial;
    NivoraSim::AppendStreamVideo(net, 0, serial);
    EXPECT_TRUE(serial.empty());
    net.entries["video"]["enable"] = "OUTVIDEO_RS422 VIDEO_RAW";
    net.entries["answer"]["OUTVIDEO_RS422"] = "VIDEO_RAW";
    NivoraSim::AppendStreamVideo(net, 0, serial);
    EXPECT_EQ(serial, NivoraSim::SerialVideoPacket(0, 512));
}

TEST(AsciiPromptHttpVideo, StreamedPixelsStayWithinTheSensorsRange)
{
    NivoraSim::AsciiScript script;
    script.entries["video"]["every"] = "1";
    script.entries["video"]["pixels"] = "2048";
    script.entries["video"]["enable"] = "GETOUTINFO_RS422 01ABS";
    script.entries["answer"]["GETOUTINFO_RS422"] = "01ABS";
    std::string wide;
    // Taken before a max entry exists, to show that the limit set next really has something to
    // cut.
    NivoraSim::StreamVideoPixels(script, 20, wide);
    ASSERT_EQ(wide.size(), 4096u);
    script.entries["video"]["max"] = "4095";
    std::string out;
    NivoraSim::StreamVideoPixels(script, 20, out);
    ASSERT_EQ(out.size(), 4096u);
    unsigned highest = 0;
    unsigned wideHighest = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        // Low byte first, and the shift binds tighter than the or: bytes FF 0F give 255 | 15 << 8
        // = 4095.
        highest = std::max(highest, unsigned(uint8_t(out[i])) | unsigned(uint8_t(out[i + 1])) << 8);
        wideHighest = std::max(wideHighest, unsigned(uint8_t(wide[i])) | unsigned(uint8_t(wide[i + 1])) << 8);
    }
    EXPECT_GT(wideHighest, 4095u);
    EXPECT_LE(highest, 4095u);
    EXPECT_GT(highest, 3000u) << "the line still spans the range";

    // The serial line's packets as well.
    std::string serial;
    NivoraSim::AppendStreamVideo(script, 20, serial);
    EXPECT_EQ(serial, NivoraSim::SerialVideoPacket(20, 2048, 4095));
    const std::string packet = NivoraSim::SerialVideoPacket(20, 2048, 4095);
    EXPECT_EQ(packet.substr(12, 4096), out);
}

}  // namespace
