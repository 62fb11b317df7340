// Samples of an LPA that the application has not taken yet when the sensor
// drops the WebSocket: the driver reopens the connection on its own, and
// every sample received before the loss still comes out, in order, before
// those of the new connection; a -26 that names a count names exactly what
// went (none here). The parent test runs the child tests of this binary in
// a network namespace of its own, where the simulated sensor serves
// 127.0.0.1:80.
#include "LPANetnsRun.h"
#include "LPASensorSim.h"
#include "Nivora.h"

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lpareopen {

constexpr int32_t kLPA = 53;
const char* const kChildMark = "NIVORA_LPA_REOPEN_CHILD";

std::string ModelState()
{
    std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, sizeof text);
    return text;
}

// The values a loss text counts: "Lost (F frames, V values)", "complete: V
// values." or "complete: at least V values."; atLeast is set by the last
// form. A text of another loss (a time) counts none.
int64_t NamedValues(const std::string& text, bool& atLeast)
{
    int64_t named = 0;
    for (const char* form : {" frames, ", "complete: at least ", "complete: "}) {
        const std::string marker(form);
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            if (marker == "complete: " && text.compare(at, 19, "complete: at least ") == 0) {
                continue;
            }
            const size_t digits = at + marker.size();
            size_t end = digits;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            if (end > digits && text.compare(end, 7, " values") == 0) {
                named += std::stoll(text.substr(digits, end - digits));
                atLeast = atLeast || marker == "complete: at least ";
            }
        }
    }
    return named;
}

// A "samplings" message whose corrected X and time stamp (in us) carry its
// number.
std::string SampleMessage(int number)
{
    const std::string n = std::to_string(number);
    return "{\"source\":\"samplings\",\"payload\":{\"data\":{\"uuid\":\"s" + n +
           "\",\"detection\":{\"chosen_matcher_id\":null,\"output_pattern\":{\"states\":[false,false,false,false]}},"
           "\"inputs\":{},\"timestamp\":" +
           std::to_string(number * 1000) + ",\"transformed_color\":{\"values\":[1.0,2.0,3.0]}," +
           "\"representations\":{\"RGB\":[0.5,0.5,0.5]},\"corrected_color\":{\"values\":[" + n + ",0.0,0.0]}}}}";
}

TEST(LPAReopenKeeps, InNamespace)
{
    lpanetns::RunChildren(kChildMark, "nvlpr", "'*LPAReopenKeepsNetnsChild.*'");
}

class LPAReopenKeepsNetnsChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv(kChildMark)) {
            GTEST_SKIP() << "run inside the namespace by LPAReopenKeeps";
        }
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(ModelState(), error)) << error;
        ASSERT_TRUE(m_Sim.Start("127.0.0.1", 80)) << m_Sim.StartError();
        m_Handle = CreateSensorInstance(kLPA);
        ASSERT_GT(m_Handle, 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    int32_t Avail()
    {
        int32_t avail = 0;
        const int32_t result = DataAvail(m_Handle, &avail);
        if (result != 0) {
            m_Codes.push_back(result);
            m_Texts.push_back(ErrorText(m_Handle));
        }
        return avail;
    }

    // Takes every value there is; the sample numbers go to numbers.
    void TakeAll(int32_t perFrame, std::vector<int>& numbers)
    {
        for (;;) {
            std::vector<double> values(size_t(perFrame) * 64);
            int32_t read = 0;
            const int32_t result = TransferData(m_Handle, nullptr, values.data(), int32_t(values.size()), &read);
            if (result != 0) {
                m_Codes.push_back(result);
                m_Texts.push_back(ErrorText(m_Handle));
            }
            ASSERT_EQ(read % perFrame, 0);
            for (int32_t at = 0; at < read; at += perFrame) {
                const int number = int(std::lround(values[size_t(at)]));
                // The stamp tells the same number.
                EXPECT_EQ(std::lround(values[size_t(at) + 11] * 1000.0), number);
                numbers.push_back(number);
            }
            if (read == 0 || (result < 0 && result != -26)) {
                return;
            }
        }
    }

    NivoraSim::LPASensorSim m_Sim;
    int32_t m_Handle = 0;
    std::vector<int32_t> m_Codes;
    std::vector<std::string> m_Texts;
};

TEST_F(LPAReopenKeepsNetnsChild, SamplesUnreadAtTheLossComeOutAfterTheReopen)
{
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(m_Sim.WebSocketConnections(), 1);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
    int32_t perFrame = 0;
    ASSERT_EQ(GetParameterInt(m_Handle, "IA_ValuesPerFrame", &perFrame), 0);
    ASSERT_GT(perFrame, 11);
    char name[64] = {};
    uint32_t length = sizeof name;
    ASSERT_EQ(GetParameterString(m_Handle, "IA_Scaled_Name12", name, &length), 0);
    ASSERT_STREQ(name, "Timestamp");

    constexpr int kBefore = 25;
    for (int n = 1; n <= kBefore; ++n) {
        ASSERT_EQ(m_Sim.SendWebSocketText(SampleMessage(n)), 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return Avail() >= kBefore * perFrame; })) << Avail();
    ASSERT_TRUE(m_Codes.empty()) << m_Texts.front();

    m_Sim.DropWebSockets();
    ASSERT_TRUE(WaitUntil([&] { return m_Sim.WebSocketConnections() == 2; })) << "the WebSocket was not reopened";

    // Samples of the new connection, until one comes through.
    std::vector<int> numbers;
    std::vector<int> sent;
    for (int n = 1; n <= kBefore; ++n) {
        sent.push_back(n);
    }
    int next = kBefore + 1;
    for (const WaitDeadline end; !end.Passed() && (numbers.empty() || numbers.back() <= kBefore);) {
        if (m_Sim.SendWebSocketText(SampleMessage(next)) == 1) {
            sent.push_back(next);
        }
        ++next;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TakeAll(perFrame, numbers);
        if (HasFatalFailure()) {
            return;
        }
    }
    ASSERT_FALSE(numbers.empty()) << "no sample after the reopen";
    ASSERT_GT(numbers.back(), kBefore) << "no sample after the reopen";

    std::string told;
    for (size_t i = 0; i < m_Codes.size(); ++i) {
        told += std::to_string(m_Codes[i]) + " " + m_Texts[i] + "\n";
    }
    for (size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_LT(numbers[i - 1], numbers[i]) << "out of order at " << i << "\n" << told;
    }
    // Every sample sent up to the last one taken, before the loss and on the
    // new connection, came out.
    int missing = 0;
    for (const int n : sent) {
        if (n <= numbers.back()) {
            missing += std::find(numbers.begin(), numbers.end(), n) == numbers.end() ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0) << missing << " samples sent before the last one taken are gone; told:\n" << told;
    // The program moves its time grid by the counts the -26 texts name: a
    // count of values that did not go (or too few) puts every later sample
    // at the wrong time.
    int64_t named = 0;
    bool atLeast = false;
    for (size_t i = 0; i < m_Codes.size(); ++i) {
        if (m_Codes[i] == -26) {
            named += NamedValues(m_Texts[i], atLeast);
        }
    }
    const int64_t lost = int64_t(missing) * perFrame;
    if (atLeast) {
        EXPECT_LE(named, lost) << "told more values lost than went:\n" << told;
    } else {
        EXPECT_EQ(named, lost) << "the -26 texts name " << named << " values, " << lost << " went; told:\n" << told;
    }
    // What the caller was told across the reopen.
    RecordProperty("told", told);
    std::cout << "codes across the reopen: " << (told.empty() ? "none\n" : told);
}

}  // namespace lpareopen
