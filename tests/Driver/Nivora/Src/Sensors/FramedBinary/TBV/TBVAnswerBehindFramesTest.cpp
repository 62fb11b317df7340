// The micrometers stream on the link their answers come on: the frames the
// sensor sent before an answer's tag go with the answer (and with the clear
// before the command), and the data calls after the commands name exactly
// the values the stream's counter misses. On a channel of the QJ8669 card
// the frames around an answer come as the sensor's bytes (the card is in
// command mode), and those behind it go with the card's clear after the
// answer.
#include "../../ByteFrame/PRXTestSupport.h"

#include "PRXSensorSim.h"
#include "QJ8669Sim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// Below the error values, so every counter is a plain raw value.
constexpr uint32_t kModulus = 60000;

// The values the "complete: ... values" parts of a -26 text name.
int32 NamedValues(const std::string& text)
{
    static const std::regex kComplete("complete: (at least )?([0-9]+) values");
    int32 sum = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
        sum += std::stoi((*it)[2].str());
    }
    return sum;
}

struct Micrometer {
    const char* model;
    int32 type;
    int32 values;  // per frame; the first is the counter
    const char* command;
    int32 clear;  // IP_ClearRingBuffer of the commands
    bool card;    // on channel 0 of a QJ8669, else on a pty
};

void PrintTo(const Micrometer& m, std::ostream* os)
{
    *os << m.model << (m.clear ? " cleared" : " not cleared") << (m.card ? " on the card" : "");
}

class TBVAnswerBehindFrames : public ::testing::TestWithParam<Micrometer> {
protected:
    void TearDown() override
    {
        m_Holder.reset();
        m_Sim.Stop();
        m_Cards.reset();
    }

    // The values the sensor sent so far.
    uint64_t Sent() const
    {
        return m_Cards ? m_Cards->card(0).PRXFramesSent(0) * uint64_t(GetParam().values) : m_Sim.ValuesSent();
    }

    // One TransferData: the values the counter (the first of each frame)
    // misses and those its -26 text names add up.
    ERR_CODE Transfer(int32& read)
    {
        std::vector<int32> raw(4096);
        std::vector<double> scaled(raw.size());
        double stamp = 0.0;
        read = 0;
        const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp);
        if (r == ERR_WARNING) {
            const std::string text = PRXError(*m_Sensor);
            m_Named += NamedValues(text);
            m_Texts += text + "\n";
        } else if (r != ERR_NOERROR) {
            ADD_FAILURE() << PRXError(*m_Sensor);
        }
        m_Sensor->m_SensorErrorMsg.Clear();
        const int32 n = GetParam().values;
        EXPECT_EQ(read % n, 0);
        for (int32 i = 0; i + n <= read; i += n) {
            const uint32_t counter = uint32_t(raw[size_t(i)]);
            if (m_Counting) {
                m_Lost += n * int32((counter + kModulus - m_Last - 1) % kModulus);
            }
            m_Last = counter;
            m_Counting = true;
        }
        m_Taken += read;
        return r;
    }

    PRXSensorSim m_Sim;
    std::unique_ptr<QJ8669Sim> m_Cards;
    PRXSensorPtr m_Holder;
    ZKSensor* m_Sensor = nullptr;
    bool m_Counting = false;
    uint32_t m_Last = 0;
    int32 m_Named = 0;
    int32 m_Lost = 0;
    int32 m_Taken = 0;
    std::string m_Texts;
};

TEST_P(TBVAnswerBehindFrames, ValuesNamedAreTheValuesLost)
{
    const Micrometer& m = GetParam();
    std::string error;
    ParamExchange open;
    if (m.card) {
        m_Cards.reset(new QJ8669Sim(1));
        ASSERT_TRUE(m_Cards->card(0).HostPRX(0, m.model, &error)) << error;
        PRXSensorSim* device = m_Cards->card(0).HostedPRX(0);
        ASSERT_TRUE(device->AddDirective("count 0 " + std::to_string(kModulus), &error)) << error;
        PRXSetText(open, "IP_Interface", "QJ8669");
        open.SetParameter("IP_CardInstance", int32_t(0), true);
        open.SetParameter("IP_ChannelNumber", int32_t(0), true);
    } else {
        ASSERT_TRUE(m_Sim.LoadModel(m.model, &error)) << error;
        ASSERT_TRUE(m_Sim.AddDirective("count 0 " + std::to_string(kModulus), &error)) << error;
        ASSERT_TRUE(m_Sim.Start());
        PRXSetText(open, "IP_Interface", "RS232");
        PRXSetText(open, "IP_Port", m_Sim.PortPath());
    }
    m_Sensor = MakePRX<ZKSensor>(m_Holder, m.type);
    ASSERT_NE(m_Sensor, nullptr);
    // The settings read back and the data output on.
    open.SetParameter("IP_AutomaticMode", int32_t(3), true);
    ASSERT_EQ(OpenOnSimulator(*m_Sensor, open), 0) << PRXError(*m_Sensor);

    // Caught up: a call that took frames and had nothing to tell.
    int32 read = 0;
    ASSERT_TRUE(WaitUntil([&] { return Transfer(read) == ERR_NOERROR && read > 0 && m_Counting; })) << m_Texts;
    m_Named = 0;
    m_Lost = 0;
    m_Texts.clear();

    // Frames come while nobody reads and on while each command waits; a
    // data call between two commands takes what came after the answer.
    int32 warned = 0;
    for (int i = 0; i < 20; ++i) {
        const uint64_t sent = Sent();
        ASSERT_TRUE(WaitUntil([&] { return Sent() >= sent + 10; }));
        ParamExchange command = PRXCommand(m.command);
        command.SetParameter("IP_ClearRingBuffer", m.clear, true);
        ASSERT_EQ(m_Sensor->SensorCommand(command), 0) << PRXError(*m_Sensor);
        if (Transfer(read) == ERR_WARNING) {
            ++warned;
        }
    }
    EXPECT_EQ(warned, 20) << m_Texts;
    EXPECT_NE(m_Texts.find(std::string("Unread data cleared before command '") + m.command + "'"), std::string::npos)
        << m_Texts;

    // Frames after the last gap close it.
    const int32 taken = m_Taken;
    ASSERT_TRUE(WaitUntil([&] { return Transfer(read), m_Taken >= taken + 20; })) << m_Texts;
    EXPECT_GT(m_Lost, 0);
    EXPECT_EQ(m_Named, m_Lost) << m_Texts;
}

INSTANTIATE_TEST_SUITE_P(, TBVAnswerBehindFrames,
                         ::testing::Values(Micrometer{"TBV8366", 8, 2, "Get_Info", 0, false},
                                           Micrometer{"TBV8366", 8, 2, "Get_Info", 1, false},
                                           Micrometer{"TBV4868", 25, 1, "Get_Version", 0, false},
                                           Micrometer{"TBV4868", 25, 1, "Get_Version", 1, false},
                                           Micrometer{"TBV8366", 8, 2, "Get_Info", 0, true},
                                           Micrometer{"TBV8366", 8, 2, "Get_Info", 1, true}),
                         [](const ::testing::TestParamInfo<Micrometer>& info) {
                             return std::string(info.param.model) + (info.param.clear ? "Cleared" : "NotCleared") +
                                    (info.param.card ? "OnQJ8669" : "");
                         });

}  // namespace
