// libNivora.so from outside, against the simulated dollar controllers and
// sensors on loopback TCP: what goes on the wire, what comes back as answer
// and description parameters, and the value groups through TransferDataTS.
// Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/SanitizerSkip.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// On a loaded machine the simulator's thread may not run within the sensor's
// answer time: the open waits longer for each answer (an answering simulator
// is not slowed by it).
int32_t OpenTCPIPOnSimulator(int32_t handle, const char* address)
{
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    return OpenSensorTCPIP(handle, address);
}

using NivoraSim::AsciiSensorSim;
using Clock = std::chrono::steady_clock;

constexpr int32_t kKH1767 = 27;
constexpr int32_t kTEJ9748 = 17;
constexpr int32_t kRVM0126 = 18;
constexpr int32_t kKH1466 = 28;
constexpr int32_t kKH0466 = 16;

double Double(int32_t handle, const char* name)
{
    // The start value shows through when the read stores nothing, and it is a number that no test
    // expects.
    double value = -12345.0;
    GetParameterDouble(handle, name, &value);
    return value;
}

std::string Text(int32_t handle, const char* name)
{
    // A set-up record can be long, so the buffer has 1 MiB. The length goes in as the capacity,
    // and the returned text ends at the first zero byte.
    std::vector<char> text(1 << 20);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data());
}

// Counts matches that do not overlap, since each search starts behind the last match. The part
// must not be empty, or the search would never move on.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

class DollarOverTheApi : public ::testing::Test {
protected:
    void TearDown() override
    {
        // There may be no handle if Open gave up early. The sensor is released before the
        // simulator it is connected to stops.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // The model's simulator on a free port and the driver instance opened
    // on it; the stream runs only when asked for.
    int32_t Open(const char* model, int32_t type, bool stream = false,
                 const std::function<void(AsciiSensorSim&)>& prepare = nullptr)
    {
        std::string error;
        if (!m_Sim.LoadModel(model, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        m_Sim.SetStreaming(stream);
        if (prepare) {
            // Runs before the simulator starts, so the changed answers are already in place for
            // the commands the driver sends while it opens.
            prepare(m_Sim);
        }
        if (!m_Sim.StartTcp()) {
            return -1;
        }
        // The handle is stored before the open is tried, so TearDown releases the instance even if
        // the open fails.
        m_Handle = CreateSensorInstance(type);
        if (m_Handle <= 0) {
            return -1;
        }
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        return OpenTCPIPOnSimulator(m_Handle, "127.0.0.1");
    }

    std::vector<std::string> Lines() const { return m_Sim.Commands(); }
    std::string Last() const
    {
        // The list is taken once, so the check for an empty list and the last line refer to the
        // same state even while the simulator goes on receiving.
        const std::vector<std::string> lines = m_Sim.Commands();
        return lines.empty() ? std::string() : lines.back();
    }

    // Values of TransferDataTS until count frames of frameValues values came
    // in (or 20 s passed); warnings are counted, not fatal.
    std::vector<int32_t> Collect(size_t frames, int32_t frameValues, std::vector<double>* scaled = nullptr,
                                 int* warnings = nullptr)
    {
        std::vector<int32_t> raw;
        std::vector<int32_t> rawBuffer(4096);
        std::vector<double> scaledBuffer(rawBuffer.size());
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        bool first = true;
        // Blocks are added whole, so the result can hold more values than asked for, and after the
        // time limit it can hold fewer. Callers therefore check the size with ASSERT_GE before
        // they index into it.
        while (raw.size() < frames * size_t(frameValues) && Clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            // Rounded down to whole frames: 4096 stays 4096 for two values per frame, while three
            // would give 4095. A frame is thus not cut at the end of the buffer.
            const int32_t capacity = int32_t(rawBuffer.size()) / frameValues * frameValues;
            const int32_t r = TransferDataTS(m_Handle, rawBuffer.data(), scaledBuffer.data(), capacity, &read, &stamp);
            const bool afterCommand = first;
            first = false;
            // A -26 is a warning and its values are still appended below. With a counter every
            // warning is counted and the last text is kept. Without one only the first call may
            // warn, and only about cleared data. Any later warning then ends the collection as a
            // failure.
            if (r == -26 && warnings) {
                ++*warnings;
                m_LastWarning = ApiError(m_Handle);
            } else if (r == -26 && afterCommand) {
                // The first call after a command may report the frames its clear dropped.
                const std::string text = ApiError(m_Handle);
                EXPECT_NE(text.find("Unread data cleared before command"), std::string::npos) << text;
            } else if (r != 0) {
                ADD_FAILURE() << "TransferDataTS returned " << r << ": " << ApiError(m_Handle);
                break;
            }
            raw.insert(raw.end(), rawBuffer.begin(), rawBuffer.begin() + read);
            if (scaled) {
                scaled->insert(scaled->end(), scaledBuffer.begin(), scaledBuffer.begin() + read);
            }
            // Waits only when nothing came in, so a fast stream is drained without pauses.
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return raw;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
    std::string m_LastWarning;
};

TEST_F(DollarOverTheApi, RVM0126OpensByItsStatusAndDescribesTheChannelsItSends)
{
    ASSERT_EQ(0, Open("RVM0126", kRVM0126)) << ApiError(m_Handle);
    const std::vector<std::string> atOpen = Lines();
    // The open must send exactly these two queries. What the test reads next without asking the
    // device for its status again comes from their answers.
    ASSERT_EQ(atOpen.size(), 2u);
    EXPECT_EQ(atOpen[0], "$VER\r\n");
    EXPECT_EQ(atOpen[1], "$STS\r\n");

    // CHS1,1,2,0 and CHT1,0,1,1: channel 1 (a sensor) and channel 3 (a math
    // function) are sent; channel 4 is flagged but has nothing attached.
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    // The indexes count from 0, so channels 1 and 3 appear as 0 and 2, while the names carry the
    // channel number. The raw maximum 16777215 is 2^24 - 1.
    EXPECT_EQ(2, ApiInt(m_Handle, "IA_ValuesPerFrame"));
    EXPECT_EQ(0, ApiInt(m_Handle, "IA_Index1"));
    EXPECT_EQ(2, ApiInt(m_Handle, "IA_Index2"));
    EXPECT_EQ("Distance1 (raw)", Text(m_Handle, "IA_Raw_Name1"));
    EXPECT_EQ("Mathematic3 (scaled)", Text(m_Handle, "IA_Scaled_Name2"));
    EXPECT_DOUBLE_EQ(16777215.0, Double(m_Handle, "IA_Raw_RangeMax1"));
    EXPECT_DOUBLE_EQ(520.0, Double(m_Handle, "IA_Samplerate"));

    // A rate index the model does not have is refused and changes nothing.
    m_Sim.SetEntry("answer", "STS", "SRA5;AVT1;AVN4;CHS1,1,2,0;CHT1,0,1,1;TRG0");
    // The other items in this answer are the same as before. The index 5 alone makes the driver
    // refuse it, and the sample rate read afterwards must still be the old 520.
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Get_Status"));
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SA_SRIndex' (5) is out of range (0 - 3)!"), std::string::npos)
        << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(520.0, Double(m_Handle, "IA_Samplerate"));
}

TEST_F(DollarOverTheApi, RVM0126CommandLinesAndTheirAnswers)
{
    ASSERT_EQ(0, Open("RVM0126", kRVM0126)) << ApiError(m_Handle);
    const int32_t flags[] = {1, 0, 1, 1};
    // The parameter names count channels from 1, the array from 0.
    for (int n = 1; n <= 4; ++n) {
        SetParameterInt(m_Handle, ("SP_ChTransmit" + std::to_string(n)).c_str(), flags[n - 1]);
    }
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_Channel")) << ApiError(m_Handle);
    EXPECT_EQ("$CHT1,0,1,1\r\n", Last());

    SetParameterInt(m_Handle, "SP_Chan", 2);
    SetParameterDouble(m_Handle, "SP_Offset", 16.0);
    SetParameterDouble(m_Handle, "SP_FactorCapa", 1.5);
    SetParameterDouble(m_Handle, "SP_FactorEddy", -0.5);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_MathFunction")) << ApiError(m_Handle);
    // The offset goes out as a sign and six hexadecimal digits, so 16 becomes +000010. The factors
    // are decimal with a sign and one digit behind the point.
    EXPECT_EQ("$SMF2:+000010,+1.5,-0.5\r\n", Last());
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_MathFunction", "SP_Chan", 2)) << ApiError(m_Handle);
    EXPECT_EQ("$GMF2\r\n", Last());
    EXPECT_EQ(2, ApiInt(m_Handle, "SA_Chan"));
    EXPECT_DOUBLE_EQ(16.0, Double(m_Handle, "SA_Offset"));
    EXPECT_DOUBLE_EQ(1.5, Double(m_Handle, "SA_FactorCapa"));
    EXPECT_DOUBLE_EQ(-0.5, Double(m_Handle, "SA_FactorEddy"));

    SetParameterInt(m_Handle, "SP_Chan", 1);
    SetParameterInt(m_Handle, "SP_TempCoeffParam", 2);
    // The fraction is cut off and not rounded: 255.9 is sent as 0000FF, and 255.0 comes back when
    // the coefficient is read.
    ASSERT_EQ(0, SetDoubleExecSCmd(m_Handle, "Set_TempCoeff", "SP_TemperatureCoeffizient", 255.9))
        << ApiError(m_Handle);
    EXPECT_EQ("$STC1:2,0000FF\r\n", Last());
    SetParameterInt(m_Handle, "SP_Chan", 1);
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_TempCoeff", "SP_TempCoeffParam", 2)) << ApiError(m_Handle);
    EXPECT_EQ("$GTC1:2\r\n", Last());
    EXPECT_DOUBLE_EQ(255.0, Double(m_Handle, "SA_TemperatureCoeffizient"));
    // The value is hexadecimal with its own sign and may have a blank in front: -1A is -(16 + 10)
    // = -26.
    m_Sim.SetEntry("answer", "GUE", " -1A");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_UnlinEddyVal")) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(-26.0, Double(m_Handle, "SA_UnlinearizedEddyValue"));

    // A coefficient beyond 32 bits has no wire form: refused, nothing sent.
    const size_t sent = Lines().size();
    // The parameters are set anew so that the refusal can only come from the coefficient. 3e9 is
    // above the largest signed 32-bit value, 2147483647.
    ClearAllParameters(m_Handle);
    SetParameterInt(m_Handle, "SP_Chan", 1);
    SetParameterInt(m_Handle, "SP_TempCoeffParam", 2);
    EXPECT_EQ(-18, SetDoubleExecSCmd(m_Handle, "Set_TempCoeff", "SP_TemperatureCoeffizient", 3e9));
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SP_TemperatureCoeffizient' (3000000000.000000) is out of range "
                                      "(-2147483648.000000 - 2147483647.000000)!"),
              std::string::npos)
        << ApiError(m_Handle);
    // An unchanged number of lines shows that the value was checked before anything was written to
    // the wire.
    EXPECT_EQ(sent, Lines().size());
}

TEST_F(DollarOverTheApi, RVM0126MathFunctionsInTheSetupRecordAndTheStatusAfterClearingOne)
{
    ASSERT_EQ(0, Open("RVM0126", kRVM0126)) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_Chan", 3);
    SetParameterDouble(m_Handle, "SP_Offset", -10.0);
    SetParameterDouble(m_Handle, "SP_FactorCapa", 1.0);
    SetParameterDouble(m_Handle, "SP_FactorEddy", 0.5);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_MathFunction")) << ApiError(m_Handle);
    // The sign is written separately from the digits: -10 becomes -00000A and not a two's
    // complement number.
    EXPECT_EQ("$SMF3:-00000A,+1.0,+0.5\r\n", Last());

    // Channel 3 holds a math function (state 2): the record clears and sets it
    // from the device's own answer, ahead of the paired settings.
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Setup")) << ApiError(m_Handle);
    const std::string record = Text(m_Handle, "SA_SetupRecord");
    const size_t clear = record.find("S_Command=\"Clr_MathFunction\" SP_Chan=3\r\n");
    const size_t set = record.find("S_Command=\"Set_MathFunction\" SP_Chan=3 SP_Offset=-10");
    ASSERT_NE(clear, std::string::npos) << record;
    ASSERT_NE(set, std::string::npos) << record;
    // The order matters when the record is replayed: the old function is cleared first, then the
    // new one is set, and the paired settings follow.
    EXPECT_LT(clear, set);
    // The search starts at the position of the Set_MathFunction line, so a factor that stands
    // earlier in the record does not count.
    EXPECT_NE(record.find("SP_FactorCapa=1", set), std::string::npos) << record;
    EXPECT_NE(record.find("SP_FactorEddy=0.5", set), std::string::npos) << record;
    EXPECT_LT(set, record.find("S_Command=\"Set_SRIndex\""));
    EXPECT_EQ(1u, Count(record, "Clr_MathFunction")) << "only channels with a math function";

    // With the driver's automatic set-up, clearing a math function reads the
    // channel states back.
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Clr_MathFunction", "SP_Chan", 3)) << ApiError(m_Handle);
    const std::vector<std::string> lines = Lines();
    // The size is checked first because the next line reads the last but one entry.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("$CMF3\r\n", lines[lines.size() - 2]);
    EXPECT_EQ("$CHS\r\n", lines.back());
    EXPECT_NE(Text(m_Handle, "SA_AutomaticSetupNivora").find("SA_ChExist3=2"), std::string::npos)
        << Text(m_Handle, "SA_AutomaticSetupNivora");
}

TEST_F(DollarOverTheApi, RVM0126SignedGroupsComeOutAsNegativeValues)
{
    // Channel 1's group 8F 7F 7F 7F: sign and all value bits set.
    ASSERT_EQ(0, Open("RVM0126", kRVM0126, true,
                      [](AsciiSensorSim& sim) {
                          // The key "0" is the index of channel 1. The value is set before the
                          // stream starts, so no frame with another value comes first.
                          sim.SetEntry("value", "0", "-1");
                          sim.SetEntry("stream", "rate", "2000");
                      }))
        << ApiError(m_Handle);
    std::vector<double> scaled;
    // 20 frames of two values give at least 40 numbers, with channel 1 at the even positions and
    // channel 3 at the odd ones.
    const std::vector<int32_t> raw = Collect(20, 2, &scaled);
    ASSERT_GE(raw.size(), 40u);
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        EXPECT_EQ(-1, raw[i]) << i;
        EXPECT_DOUBLE_EQ(-1.0, scaled[i]) << i;
        // The low three bits of the simulated value hold the channel index, which is 2 for channel
        // 3. This catches a frame whose two values were swapped or shifted.
        EXPECT_EQ(2, raw[i + 1] & 7) << "the second value is channel 3's";
    }
}

TEST_F(DollarOverTheApi, TEJ9748FramesArriveWholeAndInOrderAndADamagedOneIsLost)
{
    NIVORA_SKIP_TIMING_UNDER_SANITIZER();
    ASSERT_EQ(0, Open("TEJ9748", kTEJ9748, true,
                      [](AsciiSensorSim& sim) {
                          // Channels 1 to 5 exist, but only 2 and 5 are sent, so a frame has two
                          // values with the indexes 1 and 4.
                          sim.SetEntry("answer", "CHS", "1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0");
                          sim.SetEntry("answer", "CHT?", "0,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0");
                          sim.SetEntry("stream", "rate", "3000");
                      }))
        << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    ASSERT_EQ(2, ApiInt(m_Handle, "IA_ValuesPerFrame"));
    EXPECT_EQ(1, ApiInt(m_Handle, "IA_Index1"));
    EXPECT_EQ(4, ApiInt(m_Handle, "IA_Index2"));

    // Each value carries its frame number and channel: a frame is whole when
    // both values name channels 2 and 5 and the same frame.
    auto frameOf = [](int32_t a, int32_t b) {
        // The low four bits are the channel index and the rest is the frame number: 0x51 and 0x54
        // are both values of frame 5.
        EXPECT_EQ(1, a & 15);
        EXPECT_EQ(4, b & 15);
        EXPECT_EQ(a >> 4, b >> 4);
        return a >> 4;
    };
    int warnings = 0;
    // The counter is passed so that a warning does not stop the collection. It must still be 0
    // here, as nothing has been damaged yet.
    std::vector<int32_t> before = Collect(100, 2, nullptr, &warnings);
    ASSERT_GE(before.size(), 200u);
    EXPECT_EQ(0, warnings) << m_LastWarning;
    // Each frame is compared with the one before it, so the loop starts at the second pair. A lost
    // or repeated frame breaks the step of exactly 1.
    for (size_t i = 2; i + 1 < before.size(); i += 2) {
        EXPECT_EQ(frameOf(before[i - 2], before[i - 1]) + 1, frameOf(before[i], before[i + 1])) << i;
    }

    // The damaged frame lands between whole ones that wait in the buffer.
    auto sentAtLeast = [this](uint64_t frames) {
        // Polls the simulator's count every millisecond and gives up after 20 s, so a stream that
        // has stopped fails the test instead of hanging it.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (m_Sim.FramesSent() < frames && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_Sim.FramesSent() >= frames;
    };
    // The byte is dropped after 20 more frames, and reading starts only once 60 have gone out.
    // Whole frames then wait on both sides of the damaged one.
    const uint64_t mark = m_Sim.FramesSent();
    ASSERT_TRUE(sentAtLeast(mark + 20));
    m_Sim.DropByte();
    ASSERT_TRUE(sentAtLeast(mark + 60));
    const std::vector<int32_t> after = Collect(200, 2, nullptr, &warnings);
    ASSERT_GE(after.size(), 400u);
    EXPECT_EQ(1, warnings);
    // A frame is two values of four bytes. With one byte gone, seven are left, and the driver must
    // throw away just those.
    EXPECT_NE(m_LastWarning.find("Synchronization lost: 7 bytes"), std::string::npos) << m_LastWarning;
    int gaps = 0;
    // Starts from the last frame of the first collection, so a loss between the two collections
    // would be noticed too.
    int32_t previous = frameOf(before[before.size() - 2], before.back());
    for (size_t i = 0; i + 1 < after.size(); i += 2) {
        const int32_t frame = frameOf(after[i], after[i + 1]);
        // The frame number wraps after 65535, so the comparison is made modulo 65536 and the step
        // to 0 does not count as a gap.
        if (frame != ((previous + 1) & 0xFFFF)) {
            ++gaps;
            EXPECT_EQ((previous + 2) & 0xFFFF, frame) << "one frame is lost, no more";
        }
        previous = frame;
    }
    EXPECT_EQ(1, gaps);

    // Channel 2's full raw span maps onto its range.
    SetParameterDouble(m_Handle, "IP_Range2", 2000.0);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Use_Defaults")) << ApiError(m_Handle);
    // The key "1" stands for channel 2. The value changes while the stream is running, so earlier
    // frames still carry the old one. That is why 400 frames are read and only the last is
    // checked.
    m_Sim.SetEntry("value", "1", "16777215");
    std::vector<double> scaled;
    const std::vector<int32_t> full = Collect(400, 2, &scaled);
    ASSERT_GE(full.size(), 800u);
    EXPECT_EQ(16777215, full[full.size() - 2]);
    EXPECT_DOUBLE_EQ(2000.0, scaled[scaled.size() - 2]);
    EXPECT_DOUBLE_EQ(double(full.back()), scaled.back()) << "channel 5 keeps raw = scaled";
}

TEST_F(DollarOverTheApi, TEJ9748SetupRecordListsTheCurrentSettingsInPairOrder)
{
    ASSERT_EQ(0, Open("TEJ9748", kTEJ9748)) << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Setup")) << ApiError(m_Handle);
    const std::string record = Text(m_Handle, "SA_SetupRecord");
    const size_t ram = record.find("# Current Setup (RAM)");
    ASSERT_NE(ram, std::string::npos) << record;
    size_t at = ram;
    for (const char* line : {"S_Command=\"Set_SRIndex\" SP_SRIndex=10", "S_Command=\"Set_Trigger\" SP_TrgMode=0",
                             "S_Command=\"Set_AvrType\" SP_AvrType=0", "S_Command=\"Set_AvrNbr\" SP_AvrNbr=1",
                             "S_Command=\"Set_Channel\" SP_ChTransmit1=1"}) {
        // The search starts at the previous match, so a line that is present but stands too early
        // is not found. This is how the loop checks the order and not just the content.
        const size_t found = record.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << record;
        at = found;
    }
}

TEST_F(DollarOverTheApi, KH1767RegistersRatesChannelsAndSetupSections)
{
    ASSERT_EQ(0, Open("KH1767", kKH1767)) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_RegIndex", 5);
    ASSERT_EQ(0, SetDoubleExecSCmd(m_Handle, "Set_Register", "SP_RegValue", 1.0)) << ApiError(m_Handle);
    // The index is sent with three digits and the value as the bit pattern of a 32-bit float, 1.0
    // being 3F800000.
    EXPECT_EQ("$SRG005,3F800000\r\n", Last());
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_Register", "SP_RegIndex", 5)) << ApiError(m_Handle);
    EXPECT_EQ("$GRG005\r\n", Last());
    EXPECT_DOUBLE_EQ(1.0, Double(m_Handle, "SA_RegValue"));
    m_Sim.SetEntry("answer", "GRG", "005,40490FDB");
    // Register 7 is asked for, but the answer names 5. The index reported must be the one in the
    // answer, not the one in the request.
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_Register", "SP_RegIndex", 7)) << ApiError(m_Handle);
    EXPECT_EQ(5, ApiInt(m_Handle, "SA_RegIndex"));
    // 40490FDB is the float closest to pi. Widened to double it keeps the float's error, hence the
    // digits after 3.1415927.
    EXPECT_DOUBLE_EQ(3.1415927410125732, Double(m_Handle, "SA_RegValue"));

    struct Rate {
        int32_t index;
        double samplerate;
    };
    // The index alone is sent, and the driver has to turn it into a rate, 10 into 1000 and 9 into
    // 520.833. The order is chosen so that the second pass must change the result of the first.
    for (const Rate& r : {Rate{10, 1000.0}, Rate{9, 520.833}}) {
        ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Set_SRIndex", "SP_SRIndex", r.index)) << ApiError(m_Handle);
        ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
        EXPECT_NEAR(r.samplerate, Double(m_Handle, "IA_Samplerate"), 0.001) << r.index;
    }

    // Sixteen channels need sixteen flags; the first one missing is named.
    const size_t sent = Lines().size();
    for (int n = 1; n <= 15; ++n) {
        SetParameterInt(m_Handle, ("SP_ChTransmit" + std::to_string(n)).c_str(), 1);
    }
    // Fifteen flags are not enough, and the command fails as a whole, with no shorter line sent.
    EXPECT_EQ(-25, ExecSCmd(m_Handle, "Set_Channel"));
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SP_ChTransmit16' is missing!"), std::string::npos)
        << ApiError(m_Handle);
    EXPECT_EQ(sent, Lines().size());
    // The fifteen flags are still set after the refusal and would otherwise go into the next
    // command.
    ClearAllParameters(m_Handle);

    // The model has no channel information and no linearisation: the
    // sections hold one error line per query, and none reaches the wire.
    SetParameterInt(m_Handle, "SP_IncludeAdditionalParameters", 1);
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    // The queries that fail inside the record may turn the result into a warning, so both codes
    // are accepted. The record itself has to be there in either case.
    EXPECT_TRUE(r == 0 || r == -26) << r << ": " << ApiError(m_Handle);
    const std::string record = Text(m_Handle, "SA_SetupRecord");
    EXPECT_NE(record.find("\r\n# Measure Ranges\r\n"), std::string::npos) << record;
    EXPECT_EQ(16u, Count(record, "# !!ERROR!! Command \"Get_ChannelInfo\" returned: "));
    EXPECT_EQ(1u, Count(record, "# !!ERROR!! Command \"Get_LinMode\" returned: "));
    EXPECT_NE(record.find("\r\n# Linearisation Points\r\n"), std::string::npos) << record;
    // 176 lines are 11 points for each of the 16 channels.
    EXPECT_EQ(176u, Count(record, "# !!ERROR!! Command \"Get_LinPoint\" returned: "));
    for (const std::string& line : Lines()) {
        // rfind with position 0 finds a match only at the start of the line, so this checks that
        // none of the three queries was sent.
        EXPECT_TRUE(line.rfind("$CHI", 0) != 0 && line.rfind("$LIN", 0) != 0 && line.rfind("$GLP", 0) != 0) << line;
    }
}

TEST_F(DollarOverTheApi, ChannelListsAndStatusItemsThatCannotBeRead)
{
    ASSERT_EQ(0, Open("TEJ9748", kTEJ9748)) << ApiError(m_Handle);
    std::string values = "1";
    // Adds 32 entries to the first one. The list then has 33, one more than the 32 channels
    // allowed.
    for (int n = 2; n <= 33; ++n) {
        values += ",1";
    }
    m_Sim.SetEntry("answer", "CHS", values);
    EXPECT_EQ(-16, ExecSCmd(m_Handle, "ChannelStatus"));
    EXPECT_NE(ApiError(m_Handle).find("Sensor answer contains more than maximum allowed channels"), std::string::npos)
        << ApiError(m_Handle);
    // The parameter must exist and be empty. If it were missing, Text would return its marker
    // instead.
    EXPECT_EQ("", Text(m_Handle, "SA_ErrorText"));

    m_Sim.SetEntry("answer", "CHS", "1,2,1,0");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "ChannelStatus")) << ApiError(m_Handle);
    // The count comes from the length of the list. Channels the answer does not mention are still
    // reported up to 32, as 0, so a caller never reads an old state for them.
    EXPECT_EQ(4, ApiInt(m_Handle, "SA_MaxChannelCnt"));
    EXPECT_EQ(2, ApiInt(m_Handle, "SA_ChExist2"));
    for (int n = 5; n <= 32; ++n) {
        EXPECT_EQ(0, ApiInt(m_Handle, ("SA_ChExist" + std::to_string(n)).c_str())) << n;
    }

    // The item SRA is there but has no number behind it, which counts as a missing parameter and
    // not as index 0.
    m_Sim.SetEntry("answer", "STS", "SRA;TRG0");
    EXPECT_EQ(-15, ExecSCmd(m_Handle, "Get_Status"));
    EXPECT_NE(ApiError(m_Handle).find("Missing parameter SA_SRIndex in sensor answer"), std::string::npos)
        << ApiError(m_Handle);
}

TEST_F(DollarOverTheApi, KH1466CommandLinesInformationAndScaling)
{
    ASSERT_EQ(0, Open("KH1466", kKH1466, true, [](AsciiSensorSim& sim) { sim.SetEntry("value", "0", "65535"); }))
        << ApiError(m_Handle);
    EXPECT_EQ("$IND\r\n", Lines().front());
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Set_MeasureCnt", "SP_MeasureCount", 7)) << ApiError(m_Handle);
    // On this controller the setting commands checked here end with CR alone, while $IND and $SET
    // end with CR LF. The number is filled up to four digits.
    EXPECT_EQ("$VTT0007\r", Last());
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Settings")) << ApiError(m_Handle);
    EXPECT_EQ("$SET\r\n", Last());
    EXPECT_EQ(7, ApiInt(m_Handle, "SA_MeasureCount"));
    // With -1 the command goes out without a number.
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Set_CalibStart", "SP_CalibStart", -1)) << ApiError(m_Handle);
    EXPECT_EQ("$SMR\r", Last());

    // The name comes last and takes the rest of the answer, so the semicolon inside it does not
    // split it.
    m_Sim.SetEntry("answer", "IND", "SN1234;NMKH1466;A");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_ControllerInfo")) << ApiError(m_Handle);
    EXPECT_EQ("1234", Text(m_Handle, "SA_ControllerSerialNumber"));
    EXPECT_EQ("KH1466;A", Text(m_Handle, "SA_ControllerName"));

    // The head's range (SMR 0, EMR 2000, read at open) scales the full raw span.
    std::vector<double> scaled;
    // Frames have one value here, so the last element is a complete frame. The raw value 65535
    // must give the end of the range, 2000.
    const std::vector<int32_t> raw = Collect(50, 1, &scaled);
    ASSERT_GE(raw.size(), 50u);
    EXPECT_EQ(65535, raw.back());
    EXPECT_DOUBLE_EQ(2000.0, scaled.back());
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(10.0, Double(m_Handle, "IA_ViewRange1"));
    // C2 B5 is the UTF-8 form of the micro sign, so the unit does not depend on the encoding of
    // this source file.
    EXPECT_EQ("\xC2\xB5m", Text(m_Handle, "IA_Scaled_Unit1"));

    struct Mux {
        int32_t channel;
        double scaled;
    };
    // The raw value stays 65535, and only the scaling changes with the channel: channel 2 gives
    // -5.0, channel 0 gives 5.0, and channel 7 passes the raw value through.
    for (const Mux& m : {Mux{2, -5.0}, Mux{7, 65535.0}, Mux{0, 5.0}}) {
        ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Set_Multiplexer", "SP_Multiplexer", m.channel)) << ApiError(m_Handle);
        EXPECT_EQ("$MUX" + std::to_string(m.channel) + "\r", Last());
        EXPECT_DOUBLE_EQ(65535.0, Double(m_Handle, "SA_RawValue"));
        EXPECT_DOUBLE_EQ(m.scaled, Double(m_Handle, "SA_ScaledValue")) << m.channel;
    }

    // Averaging type 3 divides the rate by 2 * number + 3, measure mode 1 only.
    m_Sim.SetEntry("answer", "AVT?", "3");
    m_Sim.SetEntry("answer", "AVN?", "0");
    m_Sim.SetEntry("answer", "SRA?", "0");
    struct Mode {
        const char* mode;
        double datarate;
    };
    // With number 0 the divisor is 2 * 0 + 3 = 3, which gives 1200 in mode 1. In mode 2 the rate
    // is reported as 0.
    for (const Mode& m : {Mode{"1", 1200.0}, Mode{"2", 0.0}}) {
        m_Sim.SetEntry("answer", "MMD?", m.mode);
        // The changed answers reach the driver only through this query. The data information after
        // it is worked out from the settings read here.
        ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Settings")) << ApiError(m_Handle);
        ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
        EXPECT_DOUBLE_EQ(m.datarate, Double(m_Handle, "IA_Datarate")) << "MMD" << m.mode;
    }
}

TEST_F(DollarOverTheApi, KH1466SetupRecordHoldsEveryPairedSetting)
{
    ASSERT_EQ(0, Open("KH1466", kKH1466)) << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Setup")) << ApiError(m_Handle);
    const std::string record = Text(m_Handle, "SA_SetupRecord");
    size_t at = record.find("# Current Setup (RAM)");
    ASSERT_NE(at, std::string::npos) << record;
    for (const char* line :
         {"\"Set_SRIndex\" SP_SRIndex=2", "\"Set_AvrType\" SP_AvrType=0", "\"Set_AvrNbr\" SP_AvrNbr=0",
          "\"Set_MeasureCnt\" SP_MeasureCount=1", "\"Set_MeasureMode\" SP_MeasureMode=1",
          "\"Set_ApplYScale\" SP_ApplicationScaleMode=0 SP_ApplicationYMin=0 SP_ApplicationYMax=2000",
          "\"Set_ApplDispMode\" SP_ApplicationDisplayMode=0", "\"Set_ApplLanguage\" SP_ApplicationLanguage=0",
          "\"Set_CalibTarget\" SP_CalibTarget=0", "\"Set_Poti\" SP_NullPoti=100 SP_GainPoti=200 SP_LinPoti=300",
          "\"Set_TextField\" SP_TextField="}) {
        // Each search goes on from the previous match, so the lines must appear in just this order
        // behind the heading.
        const size_t found = record.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << record;
        at = found;
    }
    SetParameterInt(m_Handle, "SP_NullPoti", 1);
    SetParameterInt(m_Handle, "SP_GainPoti", 2);
    // All three values travel in one command, separated by semicolons, so they have to be set
    // together.
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Set_Poti", "SP_LinPoti", 3)) << ApiError(m_Handle);
    EXPECT_EQ("$WPT1;2;3\r", Last());
}

TEST_F(DollarOverTheApi, KH1466RefusesBlocksOfTheWrongLengthAndControlBytesInItsTextField)
{
    ASSERT_EQ(0, Open("KH1466", kKH1466)) << ApiError(m_Handle);
    const size_t sent = Lines().size();
    // One byte short of the 128 the command needs, and it must be refused rather than filled up.
    const std::string data(127, 'x');
    SetParameterBinary(m_Handle, "SP_SensorData", data.data(), uint32_t(data.size()));
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Write_Sensor"));
    EXPECT_NE(ApiError(m_Handle).find("Length of parameter SP_SensorData must be 128 bytes!"), std::string::npos)
        << ApiError(m_Handle);
    ClearAllParameters(m_Handle);
    // A CR ends a command line on this controller, so text behind it would be taken as something
    // new. Line feeds and tabs are refused in the same way.
    for (const char* field : {"a\rSMR", "line\nfeed", "tab\tstop"}) {
        EXPECT_EQ(-18, SetStringExecSCmd(m_Handle, "Set_TextField", "SP_TextField", field)) << field;
        ClearAllParameters(m_Handle);
    }
    // The length 5 is needed because the text contains a zero byte. It is set as a binary
    // parameter, as a C string would end after "ab".
    const std::string withNul("ab\0cd", 5);
    SetParameterBinary(m_Handle, "SP_TextField", withNul.data(), uint32_t(withNul.size()));
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Set_TextField"));
    ClearAllParameters(m_Handle);
    // One comparison covers all five refusals above, because the count was taken before the first
    // of them.
    EXPECT_EQ(sent, Lines().size());

    // Blanks at both ends are removed, but those inside the text and the semicolon are kept.
    ASSERT_EQ(0, SetStringExecSCmd(m_Handle, "Set_TextField", "SP_TextField", "  Line 3; east  "))
        << ApiError(m_Handle);
    EXPECT_EQ("$ETFLine 3; east\r", Last());
    // A settings answer whose text field comes first: the rest is the text.
    m_Sim.SetEntry("answer", "SET", "ETFLine 3;MMD2;AVT1");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Settings")) << ApiError(m_Handle);
    // Once the text field has begun, semicolons no longer separate items, so MMD2 and AVT1 belong
    // to the text and are not read as settings.
    EXPECT_EQ("Line 3;MMD2;AVT1", Text(m_Handle, "SA_TextField"));
}

TEST_F(DollarOverTheApi, KH0466StatusCoefficientsPointsAndValues)
{
    ASSERT_EQ(0, Open("KH0466", kKH0466, true,
                      [](AsciiSensorSim& sim) {
                          sim.SetEntry("value", "0", "-1");
                          sim.SetEntry("stream", "rate", "2000");
                      }))
        << ApiError(m_Handle);
    // The answer changes while the stream is running, so the query also shows that an answer is
    // found among the measured values.
    m_Sim.SetEntry("answer", "STS", "SRA3;AVT1;AVN16;TRG0;LIN1");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Status")) << ApiError(m_Handle);
    EXPECT_EQ(3, ApiInt(m_Handle, "SA_SRIndex"));
    EXPECT_EQ(1, ApiInt(m_Handle, "SA_AvrType"));
    EXPECT_EQ(16, ApiInt(m_Handle, "SA_AvrNbr"));
    EXPECT_EQ(0, ApiInt(m_Handle, "SA_TrgMode"));
    EXPECT_EQ(1, ApiInt(m_Handle, "SA_LinMode"));

    struct Coefficient {
        double value;
        const char* line;
    };
    // 255.9 loses its fraction and becomes 0000FF. -1.0 is sent in two's complement as FFFFFFFF,
    // which takes eight digits instead of six.
    for (const Coefficient& c : {Coefficient{255.9, "$SCO3,0000FF\r\n"}, Coefficient{-1.0, "$SCO3,FFFFFFFF\r\n"}}) {
        SetParameterInt(m_Handle, "SP_CoeffParam", 3);
        ASSERT_EQ(0, SetDoubleExecSCmd(m_Handle, "Set_Coefficient", "SP_Coeffizient", c.value)) << ApiError(m_Handle);
        EXPECT_EQ(c.line, Last());
    }
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_Coefficient", "SP_CoeffParam", 3)) << ApiError(m_Handle);
    // A negative coefficient does not survive the way back: -1 was sent, and the same digits are
    // read as 4294967295.
    EXPECT_DOUBLE_EQ(4294967295.0, Double(m_Handle, "SA_Coeffizient")) << "FFFFFFFF reads unsigned";
    const size_t sent = Lines().size();
    SetParameterInt(m_Handle, "SP_CoeffParam", 3);
    // The value does not fit into 32 bits, so it must be refused by name and nothing may be sent.
    EXPECT_EQ(-18, SetDoubleExecSCmd(m_Handle, "Set_Coefficient", "SP_Coeffizient", -1e12));
    EXPECT_NE(ApiError(m_Handle).find("Parameter 'SP_Coeffizient'"), std::string::npos) << ApiError(m_Handle);
    EXPECT_EQ(sent, Lines().size());
    ClearAllParameters(m_Handle);

    // Unlike the coefficient, a point carries a written sign: -1A is -26. The number before the
    // comma is the position.
    m_Sim.SetEntry("answer", "GLP", "2,-1A");
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_LinPoint", "SP_LinPos", 2)) << ApiError(m_Handle);
    EXPECT_EQ("$GLP2\r\n", Last());
    EXPECT_EQ(2, ApiInt(m_Handle, "SA_LinPos"));
    EXPECT_DOUBLE_EQ(-26.0, Double(m_Handle, "SA_LinPoint"));

    std::vector<double> scaled;
    const std::vector<int32_t> raw = Collect(20, 1, &scaled);
    ASSERT_GE(raw.size(), 20u);
    EXPECT_EQ(-1, raw.back());
    EXPECT_DOUBLE_EQ(-1.0, scaled.back());
}

// A program that sets a locale with a decimal comma still gets the point in
// command lines, parameter text and log lines, and its numbers read back.
TEST_F(DollarOverTheApi, NumbersOnTheWireIgnoreTheCallersLocale)
{
    // The destructor puts the "C" locale back even when an ASSERT leaves the test early, so the
    // tests that run afterwards are not affected.
    struct LocaleScope {
        LocaleScope() : ok(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
        ~LocaleScope() { std::setlocale(LC_ALL, "C"); }
        bool ok;
    } locale;
    ASSERT_TRUE(locale.ok) << "the locale de_DE.UTF-8 is missing: run tools/install-deps.sh";
    char check[16];
    // Makes sure that the locale really writes a comma. Without this the checks below could pass
    // without testing anything.
    std::snprintf(check, sizeof check, "%.1f", 1.5);
    ASSERT_STREQ("1,5", check);

    char logPath[] = "/tmp/nivora-locale-XXXXXX";
    // Only the unique name is needed. The descriptor is closed at once and the driver gets the
    // path.
    const int fd = mkstemp(logPath);
    ASSERT_GE(fd, 0);
    close(fd);

    // The sensor is opened after the locale was changed, so the numbers read during the open go
    // through the same conditions.
    ASSERT_EQ(0, Open("RVM0126", kRVM0126)) << ApiError(m_Handle);
    ASSERT_EQ(0, EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, logPath, 0, 0, 0)) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_Chan", 2);
    SetParameterDouble(m_Handle, "SP_Offset", 16.0);
    SetParameterDouble(m_Handle, "SP_FactorCapa", 1.5);
    SetParameterDouble(m_Handle, "SP_FactorEddy", -0.5);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_MathFunction")) << ApiError(m_Handle);
    // The command must look exactly as it does without the locale. A decimal comma would also be
    // confused with the comma that separates the factors.
    EXPECT_EQ("$SMF2:+000010,+1.5,-0.5\r\n", Last());
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_MathFunction", "SP_Chan", 2)) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(1.5, Double(m_Handle, "SA_FactorCapa"));
    EXPECT_DOUBLE_EQ(-0.5, Double(m_Handle, "SA_FactorEddy"));

    // Parameter text both ways.
    ASSERT_EQ(0, SetParameters(m_Handle, "SP_Ratio=2.25\r\nSP_Small=-1e-3"));
    // Text with points is read into numbers here, and below a number is written back as text. Each
    // direction could go wrong by itself, so both are checked.
    EXPECT_DOUBLE_EQ(2.25, Double(m_Handle, "SP_Ratio"));
    EXPECT_DOUBLE_EQ(-0.001, Double(m_Handle, "SP_Small"));
    ClearAllParameters(m_Handle);
    SetParameterDouble(m_Handle, "SP_Half", 0.5);
    std::vector<char> text(4096);
    uint32_t length = uint32_t(text.size());
    ASSERT_EQ(0, GetParameters(m_Handle, text.data(), &length));
    EXPECT_NE(std::string(text.data()).find("SP_Half=0.5"), std::string::npos) << text.data();
    EXPECT_EQ(std::string(text.data()).find("0,5"), std::string::npos) << text.data();

    // Logging is switched off before the file is read, so the driver is finished with it and the
    // log is complete.
    ASSERT_EQ(0, EnableLogging(m_Handle, 0, 0, 0, "", 0, 0, 0));
    std::ifstream in(logPath);
    std::stringstream log;
    log << in.rdbuf();
    // The content is already in memory, so the file is removed before the last checks, whether
    // they pass or not.
    unlink(logPath);
    EXPECT_NE(log.str().find("paramName= 'SP_FactorCapa', paramValue= 1.500000"), std::string::npos);
    EXPECT_EQ(log.str().find("1,5"), std::string::npos);
}

}  // namespace
