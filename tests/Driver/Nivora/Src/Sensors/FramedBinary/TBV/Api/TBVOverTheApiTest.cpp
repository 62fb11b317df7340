// libNivora.so from outside, against the simulated micrometers on a
// pseudo-terminal: opening with the automatic setup, the frames sent and the
// scaled values. Only the public header is used.
#include "Nivora.h"

#include "PRXSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// Two upper-case digits for each byte with a blank between, so n bytes give 3n - 1 characters and
// byte i starts at character 3i. The tests cut frames by that rule.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that c >> 4 stays within 0 to 15. With a signed char a byte from 80h up
    // would index before digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string ErrorText(int32_t handle)
{
    // Zero filled, so the result is an empty string if GetError writes nothing.
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// Owns one sensor handle and one simulator for the length of a test. A copy would release the same
// handle twice, hence no copying.
class Instance {
public:
    Instance(int32_t type, const char* model) : m_Handle(CreateSensorInstance(type))
    {
        std::string error;
        // EXPECT rather than ASSERT: the fatal kind returns from the function and can't be used in
        // a constructor. The tests check Handle() themselves.
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        EXPECT_TRUE(m_Sim.Start());
    }
    ~Instance()
    {
        // The handle goes first, while the simulator still serves the other end of the port. Only
        // positive handles are released.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int32_t Handle() const { return m_Handle; }
    PRXSensorSim& Sim() { return m_Sim; }
    std::string Sent(size_t i) const
    {
        const std::vector<PRXSensorSim::Command> all = m_Sim.Commands();
        // An index past the last command gives an empty string, so a missing frame fails the
        // comparison instead of reading out of bounds.
        return i < all.size() ? Hex(all[i].bytes) : std::string();
    }
    std::vector<double> Scaled(size_t count)
    {
        std::vector<double> out;
        std::vector<int32_t> raw(256);
        std::vector<double> scaled(raw.size());
        // Each read is appended whole, so more than count values may come back, and fewer once the
        // deadline has passed. Callers check the size first.
        for (const WaitDeadline deadline; out.size() < count && !deadline.Passed();) {
            int32_t read = 0;
            double stamp = 0.0;
            // A command sent while the sensor streams tells the frames it dropped.
            const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            if (r != 0) {
                const std::string text = ErrorText(m_Handle);
                EXPECT_TRUE(r == -26 && text.find("Unread data cleared before command") != std::string::npos) << text;
            }
            out.insert(out.end(), scaled.begin(), scaled.begin() + read);
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

    // The first frame of two values that begins with first, after the
    // simulator switched to the given frame values.
    std::vector<double> FrameAfterChange(const std::vector<uint32_t>& raw, double first)
    {
        m_Sim.SetFrameValues(raw);
        std::vector<double> seen;
        for (const WaitDeadline deadline; !deadline.Passed();) {
            const std::vector<double> more = Scaled(2);
            seen.insert(seen.end(), more.begin(), more.end());
            // Steps by two because the stream is pairs. A pair split between two reads is
            // completed by the next round, as seen keeps growing.
            for (size_t i = 0; i + 1 < seen.size(); i += 2) {
                // Exact comparison: first has to come from the same arithmetic as the driver's, or
                // from a value it delivered earlier.
                if (seen[i] == first) {
                    return {seen[i], seen[i + 1]};
                }
            }
        }
        return {};
    }

private:
    int32_t m_Handle;
    PRXSensorSim m_Sim;
};

TEST(TBVOverTheApi, TBV8366OpensAtTwoStopBitsAndDeliversTwoSegments)
{
    Instance s(8, "TBV8366");
    ASSERT_GT(s.Handle(), 0);
    SetParameterInt(s.Handle(), "IP_AutomaticMode", 3);
    SetParameterInt(s.Handle(), "IP_ScaleErrorValues", 3);
    ASSERT_EQ(OpenSensorRS232(s.Handle(), s.Sim().PortPath().c_str()), 0) << ErrorText(s.Handle());
    EXPECT_EQ(s.Sim().PortRate(), 115200);
    EXPECT_EQ(s.Sim().PortStopBits(), 2);
    // Twelve bytes of header: 2B 2B 2B 0D, the tag "TBV4", the command code 11 20, then the
    // payload's word count, low byte first, here 0.
    EXPECT_EQ(s.Sent(0), "2B 2B 2B 0D 54 42 56 34 11 20 00 00");
    EXPECT_EQ(s.Sent(1), "2B 2B 2B 0D 54 42 56 34 25 20 00 00");  // Read_OptionData
    EXPECT_EQ(s.Sent(2), "2B 2B 2B 0D 54 42 56 34 26 20 00 00");  // Read_MeasProgData
    EXPECT_EQ(s.Sent(3), "2B 2B 2B 0D 54 42 56 34 22 20 00 00");  // Dat_Out_On
    const std::vector<double> values = s.Scaled(6);
    ASSERT_GE(values.size(), 6u);
    // Raw 6229 scales to 6229 * 34.4386 / 65519 - 0.2221 = 3.05203; raw 0 leaves the offset
    // -0.2221.
    EXPECT_NEAR(values[0], 3.05203, 1e-5);
    EXPECT_NEAR(values[1], -0.2221, 1e-9);

    // The range's end and the error values, with IP_ScaleErrorValues 3.
    const double top = 65519 * 34.4386 / 65519 - 0.2221;
    const std::vector<double> ends = s.FrameAfterChange({65519, 65521}, top);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0], 34.2165, 1e-9);
    // 65521 is reported as -1e10 - 35, where -35 is "No edge" in the text list below; 65520 gives
    // -1e10 with no number added.
    EXPECT_DOUBLE_EQ(ends[1], -10000000035.0);
    // The stream before this one began its frames with 65519, so finding values[0] again marks the
    // new frames.
    const std::vector<double> bare = s.FrameAfterChange({6229, 65520}, values[0]);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_DOUBLE_EQ(bare[1], -1e10);

    char text[4096] = {};
    uint32_t length = sizeof text;
    ASSERT_EQ(ExecSCmdGetString(s.Handle(), "Get_SensorErrorValueText", "SA_SensorErrorValueText", text, &length), 0)
        << ErrorText(s.Handle());
    const std::string lines = text;
    EXPECT_EQ(lines.rfind("0: Unknown sensor error value\r\n-35: No edge\r\n", 0), 0u) << lines;
    // Keeps size() - 22 from wrapping around; 22 is the length of the last entry with its line
    // end.
    ASSERT_GE(lines.size(), 22u);
    EXPECT_EQ(lines.substr(lines.size() - 22), "-48: DMA setup error\r\n");
}

TEST(TBVOverTheApi, TBV4868OpensReadsItsVersionAndMeasures)
{
    Instance s(25, "TBV4868");
    ASSERT_GT(s.Handle(), 0);
    SetParameterInt(s.Handle(), "IP_AutomaticMode", 3);
    ASSERT_EQ(OpenSensorRS232(s.Handle(), s.Sim().PortPath().c_str()), 0) << ErrorText(s.Handle());
    // 17 characters are the first six bytes (6 * 3 - 1). This model's frames do not start with the
    // 2B 2B 2B 0D of the TBV8366.
    EXPECT_EQ(s.Sent(0).substr(0, 17), "00 55 00 07 00 00");
    char name[64] = {};
    uint32_t length = sizeof name;
    ASSERT_EQ(ExecSCmdGetString(s.Handle(), "Get_Version", "SA_Sensor", name, &length), 0) << ErrorText(s.Handle());
    EXPECT_STREQ(name, "TBV4868");
    const std::vector<double> values = s.Scaled(3);
    ASSERT_GE(values.size(), 3u);
    EXPECT_DOUBLE_EQ(values.back(), 2.06375);
}

}  // namespace
