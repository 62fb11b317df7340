// The prompt dialect's measurement stream: which outputs a frame carries,
// when the sensor sends, and the frames' wire forms.
#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using NivoraSim::AsciiScript;

AsciiScript PromptStreamScript()
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["OUTPUT"] = "RS422";
    script.entries["answer"]["OUT_RS422"] = "DIST1 COUNTER";
    script.entries["answer"]["MEASRATE"] = "2.500";
    script.entries["stream"]["order"] = "COUNTER TIMESTAMP:2 DIST1";
    script.entries["stream"]["outputs"] = "OUT_RS422";
    script.entries["stream"]["enable"] = "OUTPUT RS422";
    script.entries["stream"]["ratekey"] = "MEASRATE 1000";
    script.entries["value"]["DIST1"] = "32760";
    return script;
}

TEST(PromptStream, RateFollowsOutputAndSelection)
{
    AsciiScript script = PromptStreamScript();
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    EXPECT_DOUBLE_EQ(dialect->StreamRate(script), 2500.0);
    script.entries["answer"]["OUTPUT"] = "NONE";
    EXPECT_DOUBLE_EQ(dialect->StreamRate(script), 0.0);
    script.entries["answer"]["OUTPUT"] = "RS422";
    script.entries["answer"]["OUT_RS422"] = "NONE";
    EXPECT_DOUBLE_EQ(dialect->StreamRate(script), 0.0);
    script.entries["stream"]["rate"] = "100";
    script.entries["answer"]["OUT_RS422"] = "DIST1";
    EXPECT_DOUBLE_EQ(dialect->StreamRate(script), 100.0);
}

TEST(PromptStream, SerialAndEthernetFrames)
{
    AsciiScript script = PromptStreamScript();
    script.entries["answer"]["OUT_RS422"] = "DIST1 COUNTER TIMESTAMP";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    // 3-byte groups in the order of the script; the counter numbers the frames.
    std::string serial;
    dialect->StreamFrames(script, 5, 2, serial);
    std::string expected;
    for (uint32_t frame : {5u, 6u}) {
        NivoraSim::Append3ByteValue(expected, frame, true);
        NivoraSim::Append3ByteValue(expected, uint32_t((frame + 7) % 60000 + 1), false);
        NivoraSim::Append3ByteValue(expected, uint32_t((frame + 14) % 60000 + 1), false);
        NivoraSim::Append3ByteValue(expected, 32760, false);
    }
    EXPECT_EQ(serial, expected);

    // Over the network: packets from the counter start, the gap added.
    dialect->SetLink(true);
    script.entries["stream"]["perpacket"] = "3";
    script.entries["stream"]["counter"] = "100";
    script.entries["stream"]["gap"] = "4";
    script.entries["stream"]["packet"] = "3";
    std::string net;
    dialect->StreamFrames(script, 0, 5, net);
    // Two packets: 3 and 2 frames of four values, 32-byte headers.
    ASSERT_EQ(net.size(), size_t(32 + 3 * 16 + 32 + 2 * 16));
    EXPECT_EQ(net.substr(0, 4), "3AEM");
    const uint8_t* second = reinterpret_cast<const uint8_t*>(net.data()) + 32 + 48;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 4), "3AEM");
    const uint32_t counter = uint32_t(second[28]) | uint32_t(second[29]) << 8;
    EXPECT_EQ(counter, 100u + 3u + 4u);
}

// A ramp puts the running number n of a slot on the device's own scale
// (base + n * step, rounded), on one link or both; the most special entry
// wins, and a fixed value and the counter keep theirs.
TEST(PromptStream, RampsPutRunningNumbersOnTheDevicesScale)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> ramps;
        bool fixedDist;
        bool network;
        std::vector<uint32_t> expected;  // COUNTER, TIMESTAMP, TIMESTAMP#2, DIST1 of frame 5
    };
    const Case cases[] = {
        {"no ramp", {}, false, false, {5, 13, 20, 27}},
        {"every slot on the pty", {{"*@pty", "131000 0.75"}}, false, false, {5, 131010, 131015, 131020}},
        {"a pty ramp over TCP", {{"*@pty", "131000 0.75"}}, false, true, {5, 13, 20, 27}},
        {"a keyword before every slot",
         {{"*@pty", "131000 0.75"}, {"TIMESTAMP", "0 1"}},
         false,
         false,
         {5, 13, 131015, 131020}},
        {"the keyword on its link before the keyword",
         {{"DIST1@tcp", "2000000 100"}, {"DIST1", "5 2"}},
         false,
         true,
         {5, 13, 20, 2002700}},
        {"the keyword on the other link",
         {{"DIST1@tcp", "2000000 100"}, {"DIST1", "5 2"}},
         false,
         false,
         {5, 13, 20, 59}},
        {"a fixed value", {{"*", "7 1000"}}, true, false, {5, 13007, 20007, 32760}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsciiScript script = PromptStreamScript();
        script.entries["answer"]["OUT_RS422"] = "DIST1 COUNTER TIMESTAMP";
        script.entries["answer"]["OUTPUT"] = c.network ? "ETHERNET" : "RS422";
        script.entries["stream"]["enable"] = c.network ? "OUTPUT ETHERNET" : "OUTPUT RS422";
        script.entries["stream"]["packet"] = "3";
        script.entries["stream"]["perpacket"] = "1";
        if (!c.fixedDist) {
            script.entries["value"].erase("DIST1");
        }
        for (const auto& ramp : c.ramps) {
            script.entries["ramp"][ramp.first] = ramp.second;
        }
        const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
        dialect->SetLink(c.network);
        std::string out;
        dialect->StreamFrames(script, 5, 1, out);
        std::string expected;
        if (c.network) {
            ASSERT_EQ(out.size(), size_t(32 + 4 * 4));
            expected = out.substr(0, 32);
            for (uint32_t v : c.expected) {
                for (int i = 0; i < 4; ++i) {
                    expected += char((v >> (8 * i)) & 0xFF);
                }
            }
        } else {
            for (size_t i = 0; i < c.expected.size(); ++i) {
                NivoraSim::Append3ByteValue(expected, c.expected[i], i == 0);
            }
        }
        EXPECT_EQ(out, expected);
    }
}

}  // namespace
