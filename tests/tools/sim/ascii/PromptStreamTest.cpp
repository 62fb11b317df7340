// The prompt dialect's measurement stream: which outputs a frame carries,
// when the sensor sends, and the frames' wire forms.
#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
