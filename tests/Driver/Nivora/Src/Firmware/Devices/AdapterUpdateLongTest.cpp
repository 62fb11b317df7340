// The adapter's update of its firmware and web pages: the two uploads
// reassembled by the simulated adapter, and the restart wait that grows
// with the parts' write times (3600 + 1100 + 12000 ms).
#include "AdapterFixture.h"

namespace devupdate {

TEST_F(AdapterUpdate, FirmwareAndWebPagesAreUploadedAndTheRestartWaitsForBoth)
{
    m_Sim.SetRestartTime(2000.0);
    // Two runs of S-records with a gap; the rest of the range stays FF.
    const std::string first = Pattern(1000, 5);
    const std::string second = Pattern(300, 6);
    const std::string records = SRecords(0x20000, first) + SRecords(0x20800, second);
    const std::string web = Pattern(3000, 7);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_FW", records, 0x20000, 0x2FFFF), Entry("BIN", web, 0, 0)})), 0)
        << ErrorText(m_Handle);
    const UpdateRun run = StartAndPoll(m_Handle, std::chrono::seconds(120));
    ASSERT_EQ(run.result, 0) << run.error;

    EXPECT_EQ(Count("UPLOAD START FW 65536\r\n"), 1u);
    EXPECT_EQ(Count("UPLOAD START WEB 3000\r\n"), 1u);
    std::string hex;
    for (size_t i = 256; i < 512; ++i)
        hex += [](uint8_t b) {
            char t[3];
            std::snprintf(t, sizeof t, "%02X", unsigned(b));
            return std::string(t);
        }(uint8_t(first[i]));
    EXPECT_EQ(Count("UPLOAD DATA 00000100 " + hex + "\r\n"), 1u) << "the block at start + 100h";

    std::string image(0x10000, '\xFF');
    image.replace(0, first.size(), first);
    image.replace(0x800, second.size(), second);
    const auto images = m_Sim.UploadedImages();
    ASSERT_EQ(images.count("FW"), 1u);
    ASSERT_EQ(images.count("WEB"), 1u);
    EXPECT_EQ(images.at("FW"), image);
    EXPECT_EQ(images.at("WEB"), web);

    // The wait, less a little for the timer; a loaded machine only adds.
    const double reopened = m_Sim.ResetToReconnectMs();
    EXPECT_GE(reopened, 16700.0 * 0.95);
    EXPECT_LT(reopened, 16700.0 + 10000.0);
    const int fw = LineAt(run, "Programming 1: Firmware");
    const int pages = LineAt(run, "Programming 2: Web pages");
    EXPECT_GE(fw, 0);
    EXPECT_LT(fw, pages);
    EXPECT_LT(pages, LineAt(run, "Restarting adapter"));
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Update successfully finished");
    for (size_t i = 1; i < run.progress.size(); ++i)
        EXPECT_GE(run.progress[i], run.progress[i - 1]);
    for (size_t i = 0; i + 1 < run.progress.size(); ++i)
        EXPECT_LE(run.progress[i], 0.99);
}

}  // namespace devupdate

namespace devupdate {

// An adapter that does not come back within the fifteen reopenings: the
// factory defaults are still tried, and their failure ends the update.
TEST_F(AdapterUpdate, AnAdapterThatStaysAwayStillGetsItsFactoryDefaultsTried)
{
    m_Sim.SetRestartTime(60000.0);
    ASSERT_EQ(Prepare(m_Handle, JsonFile({Entry("MOT_BL", SRecords(0x1000, Pattern(100, 1)), 0x1000, 0x1FFF)})), 0)
        << ErrorText(m_Handle);
    const auto started = std::chrono::steady_clock::now();
    const UpdateRun run = StartAndPoll(m_Handle, std::chrono::seconds(120));
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    EXPECT_NE(run.result, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Update failed (at setting factory defaults)");
    EXPECT_EQ(LineAt(run, "Update failed (at reconnecting to adapter)"), -1) << "a refused reopening is no failure";
    EXPECT_GE(LineAt(run, "Set factory defaults"), 0);
    // The restart wait and fifteen reopenings a second apart.
    EXPECT_GE(elapsed, 3600.0 + 15000.0 - 1000.0);
    EXPECT_EQ(m_Sim.ResetToReconnectMs(), -1.0);
}

}  // namespace devupdate
