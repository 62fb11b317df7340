// libNivora.so from outside, against simulated ASCII sensors on a pty with
// a small ring buffer: values overwritten while the caller did not read are
// told by the data calls that follow, also when a command comes between,
// with its clear of the ring buffer or without, and each lost value once.
// The frames carry the device's frame counter, so the test knows which
// values never came. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/ApiReads.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kRingBufferSize = 2048;
constexpr int32_t kWarning = -26;
// The counter's 18 bits, as a 3-byte value carries them.
constexpr uint32_t kCounterMask = 0x3FFFF;

struct Model {
    const char* name;
    int32_t type;
    int32_t baudrate;  // 0: the type's default
    // Script answers that select the counter and one measurement value,
    // the counter first in the frame.
    std::vector<std::pair<std::string, std::string>> answers;
    bool startStream;  // the simulator's stream is off until the test starts it
};

const Model kModels[] = {
    {"PRX4986", 42, 0, {{"OUT_RS422", "DIST1 COUNTER"}}, false},
    {"TBV8386", 37, 0, {{"OUTADD_RS422", "COUNTER"}, {"OUTDIA_RS422", "DA"}}, false},
    {"QNV8904", 44, 115200, {{"OUTADD_RS422", "COUNTER"}, {"OUTDIST_RS422", "DIST1"}}, true},
};
constexpr int32_t kValuesPerFrame = 2;

// The values the "complete: ... values" parts of a -26 text name.
int32_t NamedValues(const std::string& text)
{
    static const std::regex kComplete("complete: (at least )?([0-9]+) values");
    int32_t sum = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
        sum += std::stoi((*it)[2].str());
    }
    return sum;
}

// The frames the caller took, by their counters: the values lost between
// them and the -26 texts that told losses.
class Reader {
public:
    explicit Reader(int32_t handle) : m_Handle(handle), m_Raw(4096) {}

    // One TransferData; its code. The values named and the values lost up
    // to the end of this call count from the frame the counting began at.
    int32_t Transfer(int32_t& frames)
    {
        int32_t read = 0;
        const int32_t code = TransferData(m_Handle, m_Raw.data(), nullptr, int32_t(m_Raw.size()), &read);
        frames = read / kValuesPerFrame;
        EXPECT_EQ(read % kValuesPerFrame, 0);
        if (code == kWarning) {
            const std::string text = ApiError(m_Handle);
            EXPECT_NE(text.find("ZKSensor::CollectErrors"), std::string::npos) << text;
            m_Named += NamedValues(text);
            m_Texts += text + "\n";
        } else if (code != 0) {
            ADD_FAILURE() << ApiError(m_Handle);
        }
        for (int32_t f = 0; f < frames; ++f) {
            const uint32_t counter = uint32_t(m_Raw[size_t(f * kValuesPerFrame)]) & kCounterMask;
            if (m_Counting) {
                m_Lost += int32_t((counter - m_Last - 1) & kCounterMask) * kValuesPerFrame;
            }
            m_Last = counter;
            m_Counting = true;
        }
        return code;
    }

    // From the last frame taken on: losses before it are forgotten.
    void StartCounting()
    {
        m_Named = 0;
        m_Lost = 0;
        m_Texts.clear();
    }
    bool Counting() const { return m_Counting; }
    uint32_t Last() const { return m_Last; }
    int32_t Named() const { return m_Named; }
    int32_t Lost() const { return m_Lost; }
    const std::string& Texts() const { return m_Texts; }

private:
    int32_t m_Handle;
    std::vector<int32_t> m_Raw;
    bool m_Counting = false;
    uint32_t m_Last = 0;
    int32_t m_Named = 0;
    int32_t m_Lost = 0;
    std::string m_Texts;
};

class RingOverflowOverTheApi : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
protected:
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

}  // namespace

TEST_P(RingOverflowOverTheApi, ValuesOverwrittenBeforeACommandAreToldAfterIt)
{
    const Model& model = kModels[std::get<0>(GetParam())];
    const bool clear = std::get<1>(GetParam());
    std::string error;
    ASSERT_TRUE(m_Sim.LoadModel(model.name, &error)) << error;
    for (const auto& a : model.answers) {
        m_Sim.SetEntry("answer", a.first, a.second);
    }
    ASSERT_TRUE(m_Sim.StartPty());
    m_Handle = CreateSensorInstance(model.type);
    ASSERT_GT(m_Handle, 0);
    // The answer times of a loaded machine.
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_RingBufferSize", kRingBufferSize), 0);
    if (model.baudrate > 0) {
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_Baudrate", model.baudrate), 0);
    }
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);
    if (model.startStream) {
        m_Sim.SetStreaming(true);
    }

    // Caught up: a call that took frames and had nothing to tell. The
    // open's own clears may be told before.
    Reader reader(m_Handle);
    bool caughtUp = false;
    for (const WaitDeadline deadline; !caughtUp && !deadline.Passed();) {
        int32_t frames = 0;
        caughtUp = reader.Transfer(frames) == 0 && frames > 0 && reader.Counting();
        if (frames == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(caughtUp) << reader.Texts();
    reader.StartCounting();

    // Not read while the device sends four ring buffers' worth.
    const uint64_t sent = m_Sim.FramesSent();
    const uint64_t gap = uint64_t(4 * kRingBufferSize / (3 * kValuesPerFrame));
    ASSERT_TRUE(WaitUntil([&] { return m_Sim.FramesSent() >= sent + gap; }));

    if (!clear) {
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ClearRingBuffer", 0), 0);
    }
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info"), 0) << ApiError(m_Handle);

    // The first data call after the command tells the loss, whether it
    // brings values or not.
    int32_t frames = 0;
    EXPECT_EQ(reader.Transfer(frames), kWarning);
    EXPECT_NE(reader.Texts().find("Ringbuffer overflow: "), std::string::npos) << reader.Texts();
    // The frames the clear took, or without it those the answer came
    // behind (the ring buffer's worth), are named with the command.
    EXPECT_NE(reader.Texts().find("Unread data cleared before command 'Get_Info'"), std::string::npos)
        << reader.Texts();
    // Then the stream ends and every frame sent is taken (later overflows
    // of a slow reader are told too).
    for (const WaitDeadline deadline; frames < 10 && !deadline.Passed();) {
        if (reader.Transfer(frames) == 0 && frames == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_Sim.SetStreaming(false);
    ASSERT_TRUE(m_Sim.SettleStream());
    const uint32_t last = uint32_t(m_Sim.FramesSent() - 1) & kCounterMask;
    for (const WaitDeadline deadline; reader.Last() != last && !deadline.Passed();) {
        if (reader.Transfer(frames) == 0 && frames == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(reader.Last(), last);
    // Each lost value is named, and once: also the frames the command's
    // answer came behind, which went with it.
    const int32_t ringValues = (kRingBufferSize / (3 * kValuesPerFrame) + 1) * kValuesPerFrame;
    EXPECT_EQ(reader.Named(), reader.Lost()) << reader.Texts();
    EXPECT_GT(reader.Lost(), 2 * ringValues);
}

INSTANTIATE_TEST_SUITE_P(, RingOverflowOverTheApi,
                         ::testing::Combine(::testing::Range<size_t>(0, sizeof kModels / sizeof kModels[0]),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                             return std::string(kModels[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "_Cleared" : "_NotCleared");
                         });
