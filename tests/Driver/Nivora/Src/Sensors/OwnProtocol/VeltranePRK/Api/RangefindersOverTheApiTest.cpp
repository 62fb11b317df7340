// libNivora.so from outside, against the simulated PRK4454 and PRK442x on
// pseudo-terminals: what goes on the wire, the answers, and the streamed
// distances through TransferDataTS. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// The values the "complete: ... values" parts of a -26 text name.
int32_t NamedValues(const std::string& text)
{
    // Group 2 is the number, with or without "at least" in front. A text with "complete: 3 values"
    // and "complete: at least 12 values" adds up to 15, and one without such a part gives 0. The
    // static keeps the pattern from being compiled again on each call.
    static const std::regex kComplete("complete: (at least )?([0-9]+) values");
    int32_t sum = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
        sum += std::stoi((*it)[2].str());
    }
    return sum;
}

class RangefinderOverTheApi : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Leaves m_Handle as it is, so a test that calls this between two openings sets the handle
        // to 0 itself; otherwise the old handle would be released a second time.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Returns -1 when the simulator or the instance cannot be set up, otherwise the result of
    // OpenSensorRS232. The type has to fit the model; the tests here use 69 for PRK4454, 20 for
    // PRK442x and 21 for PRK4474.
    int32_t Open(const char* model, int32_t type, int32_t scaleErrorValues = 2)
    {
        std::string error;
        if (!m_Sim.LoadModel(model, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        // Runs before the pty starts, so its entries already apply to the opening commands.
        if (m_Prepare) {
            m_Prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(type);
        if (m_Handle <= 0) {
            return -1;
        }
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", scaleErrorValues);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    // The mark is a count of commands taken earlier; one beyond the end of the log gives an empty
    // list.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Raw and scaled values until count arrived (or 20 s passed).
    void Collect(size_t count, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // Reads in blocks of up to 64 and appends them whole, so more than count values can come
        // back. A failed ASSERT leaves just this helper, so the tests check the sizes afterwards.
        std::vector<int32_t> r(64);
        std::vector<double> s(64);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (raw.size() < count && std::chrono::steady_clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t result = TransferDataTS(m_Handle, r.data(), s.data(), 64, &read, &stamp);
            // A warning (text skipped by the frame search) still delivers the values.
            ASSERT_TRUE(result == 0 || result == -26) << ApiError(m_Handle);
            raw.insert(raw.end(), r.begin(), r.begin() + read);
            scaled.insert(scaled.end(), s.begin(), s.begin() + read);
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    AsciiSensorSim m_Sim;
    // Set by a test before Open. It stays in place for later openings in the same test until it is
    // replaced.
    std::function<void(AsciiSensorSim&)> m_Prepare;
    int32_t m_Handle = 0;
};

TEST_F(RangefinderOverTheApi, PRK4454BinaryFramesAsDistances)
{
    // Two frames of two bytes with 7 bits each. 0x81 0x00 is 1 * 128 = 128, so 0.128. 0xC0 0x00 is
    // 64 * 128 = 8192 with the top bit of the 14 as sign, 8192 - 16384 = -8192, so -8.192.
    m_Prepare = [](AsciiSensorSim& sim) { sim.SetEntry("raw", "DT", std::string("\x81\x00\xC0\x00", 4)); };
    ASSERT_EQ(Open("PRK4454", 69), 0) << ApiError(m_Handle);
    const std::vector<std::string> opened = m_Sim.Commands();
    ASSERT_GE(opened.size(), 2u);
    EXPECT_EQ(opened.front(), "\x1B");
    EXPECT_EQ(opened.back(), "PA\r");

    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
    // The module may not have read it yet.
    WaitUntil([&] { return !SentSince(mark).empty(); });
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"DT\r"}));
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(2, raw, scaled);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_EQ(raw, (std::vector<int32_t>{0, 0}));
    // The expected value is a float widened to double. The double 0.128 differs from it by far
    // more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(scaled[0], double(0.128f));
    EXPECT_DOUBLE_EQ(scaled[1], double(-8.192f));

    mark = m_Sim.Commands().size();
    double temperature = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(m_Handle, "Get_Temperature", "SA_Temperature", &temperature), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(temperature, 21.5);
    // The module was still tracking, so the driver puts the stop character in front of the
    // temperature command.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "TP\r"}));

    mark = m_Sim.Commands().size();
    // This model has no speed tracking as far as the driver is concerned: the command is refused
    // with -14 and nothing goes on the wire.
    EXPECT_EQ(ExecSCmd(m_Handle, "SpeedTracking"), -14);
    EXPECT_TRUE(SentSince(mark).empty());
}

TEST_F(RangefinderOverTheApi, PRK4454AsciiLinesAndTheirErrorValue)
{
    // The raw value keeps error code 2 in both modes. The scaled value becomes -10000000004 in
    // mode 3 and repeats the last good distance, 1.234, in mode 1.
    for (int32_t mode : {3, 1}) {
        m_Prepare = [](AsciiSensorSim& sim) {
            sim.SetEntry("answer", "SD", "0 0");
            sim.SetEntry("raw", "DT", "D    1.234\r\nDE02\r\n");
        };
        ASSERT_EQ(Open("PRK4454", 69, mode), 0) << ApiError(m_Handle);
        ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        Collect(2, raw, scaled);
        ASSERT_EQ(scaled.size(), 2u);
        EXPECT_EQ(raw[1], 2);
        EXPECT_NEAR(scaled[0], 1.234, 1e-6);
        EXPECT_NEAR(scaled[1], mode == 3 ? -10000000004.0 : 1.234, 1e-6) << "IP_ScaleErrorValues " << mode;
        TearDown();
        // TearDown has released this handle; the reset keeps the next TearDown from releasing it
        // again.
        m_Handle = 0;
    }
}

TEST_F(RangefinderOverTheApi, PRK442xLinesAndOffset)
{
    m_Prepare = [](AsciiSensorSim& sim) { sim.SetEntry("value", "distance", "2.5"); };
    ASSERT_EQ(Open("PRK442x", 20), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking50Hz"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(3, raw, scaled);
    ASSERT_GE(scaled.size(), 3u);
    EXPECT_DOUBLE_EQ(scaled.back(), 2.5);
    double offset = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(m_Handle, "CurrentDistAsOffset", "SA_Offset", &offset), 0) << ApiError(m_Handle);
    // The offset is the negated distance, so the two add up to zero at the present position.
    EXPECT_DOUBLE_EQ(offset, -2.5);
}

// A command while the module tracks stops the stream first; the frames it
// sent that nobody read go with the command's clear and answer, and the
// data calls name every one of them.
TEST_F(RangefinderOverTheApi, FramesOfTheStreamACommandStopsAreAllTold)
{
    struct Case {
        const char* model;
        int32_t type;
        const char* tracking;
        const char* command;
        // Frames the module sends in front of the command's echo, and one
        // of them.
        const char* keyword;
        // How many frames go in front of the answer in each round; 0 in the cases without a
        // keyword.
        int frames;
        std::string frame;
        // The error answer instead of the echo, and the command's result.
        const char* error;
        int32_t result;
    };
    // Binary distance frames, two bytes each.
    const std::string kBinary("\x81\x00", 2);
    // The first three cases test the stop alone on three models. The others add frames in front of
    // the command's reply, once together with the error E61, which must come back as -16.
    const Case cases[] = {
        {"PRK4454", 69, "DistanceTracking", "Get_Temperature", nullptr, 0, kBinary, nullptr, 0},
        {"PRK442x", 20, "DistanceTracking50Hz", "Get_Temperature", nullptr, 0, kBinary, nullptr, 0},
        {"PRK4474", 21, "DistanceTracking", "Get_Temperature", nullptr, 0, kBinary, nullptr, 0},
        {"PRK4454", 69, "DistanceTracking", "Get_Gain", "GN", 2, kBinary, nullptr, 0},
        {"PRK4454", 69, "DistanceTracking", "Get_Gain", "GN", 2, kBinary, "E61", -16},
        // Lines that came while the command ran stay text: one frame each,
        // whatever their length.
        {"PRK442x", 20, "DistanceTracking50Hz", "Get_AverageValue", "SA", 5, "1.234\r\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.command);
        TearDown();
        m_Handle = 0;
        m_Prepare = [&c](AsciiSensorSim& sim) {
            std::string frames;
            for (int i = 0; i < c.frames; ++i) {
                frames += c.frame;
            }
            if (c.keyword) {
                sim.SetEntry("noise", c.keyword, frames);
            }
            // Files the error under the same keyword, so a case with an error needs a keyword too.
            if (c.error) {
                sim.SetEntry("error", c.keyword, c.error);
            }
        };
        ASSERT_EQ(Open(c.model, c.type), 0) << ApiError(m_Handle);
        // Frames here carry one value each, so values handed over and values named in warnings can
        // be added and compared with the number of frames sent. The totals run across all three
        // rounds.
        int64_t delivered = 0;
        int32_t named = 0;
        std::string texts;
        auto transfer = [&] {
            std::vector<int32_t> raw(4096);
            std::vector<double> scaled(raw.size());
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            if (r == -26) {
                const std::string text = ApiError(m_Handle);
                named += NamedValues(text);
                texts += text + "\n";
            } else {
                EXPECT_EQ(r, 0) << ApiError(m_Handle);
            }
            // Counted for -26 as well, because such a call can deliver values and name dropped
            // ones at once.
            delivered += read;
        };
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(ExecSCmd(m_Handle, c.tracking), 0) << ApiError(m_Handle);
            uint64_t mark = m_Sim.FramesSent();
            ASSERT_TRUE(WaitUntil([&] { return m_Sim.FramesSent() > mark + 10; }));
            transfer();
            // A second mark after the read lets at least 11 new frames go out unread, so the
            // command that follows has something to clear.
            mark = m_Sim.FramesSent();
            ASSERT_TRUE(WaitUntil([&] { return m_Sim.FramesSent() > mark + 10; }));
            ASSERT_EQ(ExecSCmd(m_Handle, c.command), c.result) << ApiError(m_Handle);
            transfer();
        }
        // Stopped: whatever is still on its way arrives.
        ASSERT_TRUE(m_Sim.SettleStream());
        // Read after the stream has settled, so the number no longer grows. The frames put in
        // front of the answers are added by hand: with 5 per command, three rounds make 15.
        const int64_t sent = int64_t(m_Sim.FramesSent()) + 3 * c.frames;
        // The comma runs a transfer before each test of the sum, so late frames and warnings are
        // still fetched. Reaching the number ends the wait, and the equality below also catches
        // frames counted twice.
        ASSERT_TRUE(WaitUntil([&] { return transfer(), delivered + named >= sent; })) << texts;
        // Keeps the sum from being met by warnings alone.
        EXPECT_GT(delivered, 0);
        EXPECT_EQ(delivered + named, sent) << texts;
    }
}

}  // namespace
