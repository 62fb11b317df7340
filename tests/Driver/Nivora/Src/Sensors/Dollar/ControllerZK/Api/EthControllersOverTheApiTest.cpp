// libNivora.so from outside, against the simulated Ethernet controllers on
// loopback TCP: the command connection, the data socket the device names,
// the measurement packets and what the intake makes of damaged ones, the
// interface's commands and the firmware update. Only the public header is
// used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;
using Clock = std::chrono::steady_clock;

// These numbers go to CreateSensorInstance, while the simulator is told the model by text. Open
// checks neither against the other, so a test has to pass a matching pair.
constexpr int32_t kQJ4618 = 34;
constexpr int32_t kKH0866 = 33;
constexpr int32_t kKH0366 = 15;
constexpr int32_t kKH0310 = 54;
constexpr int32_t kRVM09xx = 45;
constexpr int32_t kKH1606 = 50;

// The result code is dropped. The value is preset to -12345, so a read that writes nothing shows
// up as that number in the caller's comparison.
double EthDouble(int32_t handle, const char* name)
{
    double value = -12345.0;
    GetParameterDouble(handle, name, &value);
    return value;
}

// Keeps two cases apart that tests rely on: a parameter that cannot be read gives "<missing>", one
// that exists but is empty gives "". The text ends at the first zero byte, because it is built
// from a char pointer.
std::string EthText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data());
}

// Writes the least significant byte first by shifting, so the result does not depend on the host's
// byte order: 0x11223344 becomes the bytes 44 33 22 11.
std::string LE32(uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += char((v >> (8 * i)) & 0xFF);
    }
    return out;
}

// frames frames of the given channel values (one 4-byte value each).
std::string Frames(int frames, const std::vector<int32_t>& values)
{
    std::string out;
    for (int f = 0; f < frames; ++f) {
        for (int32_t v : values) {
            // Adding the frame index makes the frames distinguishable: 3 frames of {100, 1100}
            // become 100, 1100, 101, 1101, 102, 1102, which is 24 bytes.
            out += LE32(uint32_t(v + f));
        }
    }
    return out;
}

// Two entries go with the two 4-byte values per frame that Packet writes, hence its frame size of
// 8. Changing one means changing the other.
const std::vector<int> kTwoChannels = {1, 1};

class EthOverTheApi : public ::testing::Test {
protected:
    // Runs after each test, also after a failed ASSERT. A test that releases its instance itself
    // must set m_Handle to 0 or replace it, otherwise the same handle is released twice. Stop is
    // reached even when the test has already stopped the simulator.
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Returns the result of OpenSensorTCPIP, or -1 when the simulator or the instance could not be
    // set up. The prepare callback runs after the model is loaded, so that its entries change the
    // loaded model, and before the server starts, so that the first connection already meets them.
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
            prepare(m_Sim);
        }
        if (!m_Sim.StartTcp()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(type);
        if (m_Handle <= 0) {
            return -1;
        }
        // The port can be read only once StartTcp has run, and the instance needs it before
        // OpenSensorTCPIP, which is given just the address.
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        // A loaded machine may not run the simulator within the answer time.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorTCPIP(m_Handle, "127.0.0.1");
    }

    // Waits until the simulator's data connection stands.
    bool WaitForDataPeer()
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (!m_Sim.DataPeer() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_Sim.DataPeer();
    }

    // Values until count values came in or timeoutMs passed; the first
    // result other than 0 ends the collection and is returned.
    int32_t Collect(size_t count, std::vector<int32_t>& raw, std::vector<double>* scaled = nullptr,
                    int timeoutMs = 20000)
    {
        std::vector<int32_t> rawBuffer(4096);
        std::vector<double> scaledBuffer(rawBuffer.size());
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The count is compared with everything in raw, including values from earlier calls. A
        // second call with the same vector therefore continues the first, and returns at once if
        // enough is there. More than count values can arrive, since a transfer takes what fits in
        // the buffer.
        while (raw.size() < count && Clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            // The limit is rounded down to a multiple of three, 4096 / 3 * 3 = 4095, so a full
            // buffer ends on a frame boundary when two channels and the state word are
            // transferred.
            const int32_t r = TransferDataTS(m_Handle, rawBuffer.data(), scaledBuffer.data(),
                                             int32_t(rawBuffer.size()) / 3 * 3, &read, &stamp);
            // Values are stored before the result is looked at, so those delivered together with
            // an error code are kept.
            raw.insert(raw.end(), rawBuffer.begin(), rawBuffer.begin() + read);
            if (scaled) {
                scaled->insert(scaled->end(), scaledBuffer.begin(), scaledBuffer.begin() + read);
            }
            if (r != 0) {
                return r;
            }
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // A timeout also ends here with 0, so callers have to check the size of raw to know
        // whether the values came.
        return 0;
    }

    // DataAvail until it reports something other than 0 or 20 s passed.
    int32_t NextDataAvailResult()
    {
        // Only the result matters here, the available count is discarded and no value is taken
        // out. After a timeout the function returns 0, which fails a test that expects an error
        // code.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        int32_t r = 0;
        while (r == 0 && Clock::now() < deadline) {
            int32_t avail = 0;
            r = DataAvail(m_Handle, &avail);
            if (r == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return r;
    }

    // The last line sent that begins with head.
    std::string Sent(const std::string& head) const
    {
        const std::vector<std::string> lines = m_Sim.Commands();
        // Searches from the newest line backwards, because the open may already have sent a line
        // with the same beginning. A line shorter than head simply compares unequal, and without a
        // match the result is empty.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->compare(0, head.size(), head) == 0) {
                return *it;
            }
        }
        return std::string();
    }

    // Stricter than Sent: the comparison holds only if nothing was sent after the expected line.
    // The check for an empty list is needed because back() on an empty vector is undefined.
    std::string Last() const
    {
        const std::vector<std::string> lines = m_Sim.Commands();
        return lines.empty() ? std::string() : lines.back();
    }

    AsciiSensorSim m_Sim;
    // 0 stands for no instance; TearDown releases only positive handles.
    int32_t m_Handle = 0;
};

TEST_F(EthOverTheApi, KH0310AsksForTheDataPortFirstAndScalesByTheChannelInformation)
{
    // Channel 0 is fixed at raw 1000000 before the server starts. The checks below expect that as
    // 1.0 with the unit mm, so the scaling has to come out as one millionth per raw count.
    ASSERT_EQ(0, Open("KH0310", kKH0310, true, [](AsciiSensorSim& sim) { sim.SetEntry("value", "0", "1000000"); }))
        << ApiError(m_Handle);
    const std::vector<std::string> lines = m_Sim.Commands();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("$GDP\r\n", lines[0]);
    ASSERT_TRUE(WaitForDataPeer());
    EXPECT_EQ(1, m_Sim.DataConnectionCount());

    // The automatic setup of the open leaves the state word out of the
    // transfer; with every value selected it is the third of a frame.
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    EXPECT_EQ(2, ApiInt(m_Handle, "IA_ValuesPerFrame"));
    // Transfer mode 0 selects every value. The frame description is fetched again afterwards, so
    // that the IA_ parameters describe the new selection of three values and not the earlier two.
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Reset_TransferredData", "IP_TransferMode", 0)) << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    EXPECT_EQ(3, ApiInt(m_Handle, "IA_ValuesPerFrame"));
    EXPECT_EQ(0, ApiInt(m_Handle, "IA_Index1"));
    EXPECT_EQ(1, ApiInt(m_Handle, "IA_Index2"));
    EXPECT_EQ(32, ApiInt(m_Handle, "IA_Index3"));
    EXPECT_EQ("mm", EthText(m_Handle, "IA_Scaled_Unit1"));

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_EQ(0, Collect(30, raw, &scaled)) << ApiError(m_Handle);
    ASSERT_GE(raw.size(), 30u);
    // The bound i + 3 <= size skips an incomplete frame at the end, because Collect does not
    // promise whole frames.
    for (size_t i = 0; i + 3 <= raw.size(); i += 3) {
        EXPECT_EQ(1000000, raw[i]);
        EXPECT_DOUBLE_EQ(1.0, scaled[i]);
        // Channel 2 carries frame number and channel.
        EXPECT_EQ(1, raw[i + 1] & 31);
        EXPECT_EQ(0, raw[i + 2]);
    }
}

// The intake on packets the test writes itself (the stream is off).
class EthPacketIntake : public EthOverTheApi {
protected:
    void SetUp() override
    {
        // An ASSERT that fails in SetUp keeps the test body from running, so each test here can
        // rely on an open instance with a standing data connection, which SendData needs.
        ASSERT_EQ(0, Open("KH0310", kKH0310)) << ApiError(m_Handle);
        ASSERT_TRUE(WaitForDataPeer());
        // The state word too.
        ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Reset_TransferredData", "IP_TransferMode", 0)) << ApiError(m_Handle);
    }

    // The counter is the number of the packet's first frame, so an unbroken sequence continues at
    // counter + frames: Packet(1, 3) is followed by counter 4. The second channel is 1000 above
    // the first, which makes swapped or shifted values visible.
    std::string Packet(uint32_t counter, int frames, int32_t first = 100)
    {
        return AsciiSensorSim::QJ4618Packet(kTwoChannels, 0x11223344u, 8, uint16_t(frames), counter,
                                            Frames(frames, {first, first + 1000}));
    }
};

TEST_F(EthPacketIntake, APacketSplitAtEveryByteGivesTheSameFrames)
{
    // The counters join up, 1 + 3 = 4, so no loss may be reported and Collect has to return 0.
    const std::string bytes = Packet(1, 3) + Packet(4, 2, 500);
    for (char c : bytes) {
        ASSERT_TRUE(m_Sim.SendData(std::string(1, c)));
        // The pause keeps the bytes from being gathered into one read, so the intake has to carry
        // a partly received header or frame over from one read to the next.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::vector<int32_t> raw;
    ASSERT_EQ(0, Collect(15, raw)) << ApiError(m_Handle);
    // The state word is given once per packet but expected behind each frame's two channel values:
    // 5 frames of 3 values make the 15 collected.
    const std::vector<int32_t> expected = {100,        1100, 0x11223344, 101,        1101, 0x11223344, 102,       1102,
                                           0x11223344, 500,  1500,       0x11223344, 501,  1501,       0x11223344};
    EXPECT_EQ(expected, raw);
}

TEST_F(EthPacketIntake, CounterGapGarbageAndOversizedHeadersAreReportedAndLeaveTheNextPacketIntact)
{
    // 100 with 5 frames leaves 105 expected: 108 lost three frames of two values.
    ASSERT_TRUE(m_Sim.SendData(Packet(100, 5) + Packet(108, 1)));
    // The code for a counter gap is -26. The text below counts 3 x 2 = 6 lost values, the channel
    // values alone, although the state word makes three values per frame in the transfer.
    EXPECT_EQ(-26, NextDataAvailResult());
    EXPECT_NE(ApiError(m_Handle).find("Packet counter does not match. Lost (3 frames, 6 values)"), std::string::npos)
        << ApiError(m_Handle);

    // 40 bytes without a magic behind a good packet.
    ASSERT_TRUE(m_Sim.SendData(Packet(109, 1) + std::string(40, '\x55')));
    EXPECT_EQ(-9, NextDataAvailResult());
    EXPECT_NE(ApiError(m_Handle).find("No packet header found in TCP/IP packet. Discard packet, (40 bytes, 10 values)"),
              std::string::npos)
        << ApiError(m_Handle);

    // A header announcing 65535 x 65535 bytes, then a good packet.
    // What the packets above left, for two seconds.
    std::vector<int32_t> raw;
    // Empties the buffer of the frames sent so far, so that the exact counts below are not
    // disturbed. The count of 1000 is out of reach; the call ends by its time limit or by a
    // pending error, and the result is not checked.
    Collect(1000, raw, nullptr, 2000);
    ASSERT_TRUE(m_Sim.SendData(Packet(110, 1)));
    raw.clear();
    Collect(3, raw);
    // The announced size, 65535 x 65535 = 4294836225 bytes, lies just under 2^32 and does not fit
    // a signed 32-bit number, while 64 bytes follow. An intake that waited for the announced
    // amount would swallow the good packet behind it.
    ASSERT_TRUE(m_Sim.SendData(AsciiSensorSim::QJ4618Packet(kTwoChannels, 0, 65535, 65535, 111, std::string(64, 'x')) +
                               Packet(112, 2, 7000)));
    raw.clear();
    const int32_t r = Collect(6, raw);
    EXPECT_TRUE(r == 0 || r == -9) << r << ApiError(m_Handle);
    // The report of the discarded packet can end the first collection before the good values are
    // in. The second call appends to the same vector until six values are there.
    if (r == -9) {
        Collect(6, raw);
    }
    ASSERT_EQ(6u, raw.size());
    EXPECT_EQ(7000, raw[0]);
    // Index 4 is the second channel of the second frame: 7000 + 1000 + 1 = 8001.
    EXPECT_EQ(8001, raw[4]);
}

TEST_F(EthPacketIntake, PacketsThatCannotBeFramedAreDroppedWhole)
{
    std::vector<int32_t> raw;
    // All channel types 0, a frame size that does not divide the data, and
    // 0 bytes per frame: nothing is stored, nothing of them read as header.
    const std::vector<int> none(32, 0);
    // The counters do not run on cleanly: the second packet starts at 3 and claims 4 frames, yet
    // the third starts at 4. The result may therefore be a counter gap, -26, as well as 0.
    ASSERT_TRUE(m_Sim.SendData(AsciiSensorSim::QJ4618Packet(none, 0, 8, 2, 1, std::string(16, '\x01')) +
                               AsciiSensorSim::QJ4618Packet(kTwoChannels, 0, 0, 4, 3, std::string()) +
                               AsciiSensorSim::QJ4618Packet(kTwoChannels, 0, 12, 1, 4, std::string(12, '\x02')) +
                               Packet(5, 1, 42)));
    const int32_t r = Collect(3, raw);
    EXPECT_TRUE(r == 0 || r == -26) << r << ApiError(m_Handle);
    // Continues after a reported gap. If the three values are already there, it returns without a
    // transfer.
    Collect(3, raw);
    // The exact count matters: a fourth value would mean that something of the three dropped
    // packets was stored.
    ASSERT_EQ(3u, raw.size());
    EXPECT_EQ(42, raw[0]);
    EXPECT_EQ(1042, raw[1]);
}

TEST_F(EthPacketIntake, TenMegabytesWithoutAMagicKeepMemoryBounded)
{
    const std::string garbage(1 << 20, '\x55');
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(m_Sim.SendData(garbage));
    }
    ASSERT_TRUE(m_Sim.SendData(Packet(1, 2, 9)));
    std::vector<int32_t> raw;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // The discarded megabytes can be reported in several portions, each ending a collection with
    // -9. The loop goes on over these reports until both frames of the good packet are in.
    while (raw.size() < 6 && Clock::now() < deadline) {
        const int32_t r = Collect(6, raw);
        EXPECT_TRUE(r == 0 || r == -9) << r << ApiError(m_Handle);
    }
    ASSERT_EQ(6u, raw.size());
    EXPECT_EQ(9, raw[0]);
    // Index 3 is the first channel of the second frame, 9 + 1 = 10. The right value here shows
    // that the packet was found at its true start behind the garbage.
    EXPECT_EQ(10, raw[3]);
}

TEST_F(EthOverTheApi, InterfaceCommandLinesAndChannelQueries)
{
    ASSERT_EQ(0, Open("QJ4618", kQJ4618)) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_AnalogChannel", 2);
    SetParameterDouble(m_Handle, "SP_AnalogRange", 10.0);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_AnalogRange")) << ApiError(m_Handle);
    // The range set as 10.0 goes out as 10, while the offset below keeps its fraction as 10.5:
    // numbers are written without trailing zeros.
    EXPECT_EQ("$ARA2:10\r\n", Sent("$ARA"));
    SetParameterInt(m_Handle, "SP_AnalogChannel", 1);
    SetParameterDouble(m_Handle, "SP_AnalogOffset", 10.5);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_AnalogOffset")) << ApiError(m_Handle);
    EXPECT_EQ("$AOF1:10.5\r\n", Sent("$AOF"));
    SetParameterInt(m_Handle, "SP_AnalogMathFunctionEnable", 0);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_AnalogMathFunction")) << ApiError(m_Handle);
    EXPECT_EQ("$AMF0\r\n", Sent("$AMF"));
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_AnalogMathFunction")) << ApiError(m_Handle);
    EXPECT_EQ(0, ApiInt(m_Handle, "SA_AnalogMathFunctionEnable"));
    // With the math function off, the answer carries no offset, and the parameter has to be absent
    // instead of holding a default or the 10.5 set above.
    EXPECT_EQ("<missing>", EthText(m_Handle, "SA_AnalogOffset"));

    // Control bytes would end the line early and start another command.
    for (const char* value : {"1\r\n$RFB", "a\nb", "x\x01"}) {
        // The unchanged number of lines shows that the value is refused with -18 before anything
        // reaches the device; the result code alone would not show that.
        const size_t before = m_Sim.Commands().size();
        SetParameterInt(m_Handle, "SP_ParameterID", 7);
        SetParameterString(m_Handle, "SP_Value", value);
        EXPECT_EQ(-18, ExecSCmd(m_Handle, "Set_ConfigParameter")) << value;
        EXPECT_EQ(before, m_Sim.Commands().size()) << value;
    }
    SetParameterInt(m_Handle, "SP_ParameterID", 7);
    SetParameterString(m_Handle, "SP_Value", "abc def");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Set_ConfigParameter")) << ApiError(m_Handle);
    EXPECT_EQ("$PID7:abc def\r\n", Sent("$PID"));

    // An unknown channel-info tag becomes a text parameter of its own.
    m_Sim.SetEntry("answer", "CHI", "{}:NAMProbe,XYZfoo,RNG5,DTY2");
    ASSERT_EQ(0, SetIntExecSCmd(m_Handle, "Get_ChannelInfo", "SP_Chan", 3)) << ApiError(m_Handle);
    EXPECT_EQ("$CHI3\r\n", Last());
    EXPECT_EQ("Probe", EthText(m_Handle, "SA_SensorName"));
    EXPECT_EQ("foo", EthText(m_Handle, "SA_XYZ"));
    EXPECT_DOUBLE_EQ(5.0, EthDouble(m_Handle, "SA_Range"));
    EXPECT_EQ(2, ApiInt(m_Handle, "SA_DataType"));

    // The interface skips channels it has no sensor on.
    m_Sim.SetEntry("error", "CHI", "WRONG PARAMETER");
    SetParameterInt(m_Handle, "SP_Complete", 1);
    // Each channel query is refused here and the command still returns 0. The controller model
    // KH0310 ends with -16 under the same simulator setting, so the two behaviours must stay
    // separate.
    EXPECT_EQ(0, ExecSCmd(m_Handle, "Get_ChannelInfos")) << ApiError(m_Handle);
}

// The interface as it ships, with its one sensor streaming: every value has
// a name of its own (a plot or a recording's header tells them apart), and
// the sensor's channel is there once.
TEST_F(EthOverTheApi, TheShippedInterfaceNamesEachChannelOnce)
{
    ASSERT_EQ(0, Open("QJ4618", kQJ4618, true)) << ApiError(m_Handle);
    ASSERT_TRUE(WaitForDataPeer());
    std::vector<int32_t> raw;
    ASSERT_EQ(0, Collect(10, raw)) << ApiError(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_TransmittedDataInfo")) << ApiError(m_Handle);
    const int32_t count = ApiInt(m_Handle, "IA_ValuesPerFrame");
    ASSERT_GE(count, 1);
    std::vector<std::string> names;
    int sensorChannels = 0;
    // The parameter names are numbered from 1 up to and including the number of values per frame.
    for (int32_t n = 1; n <= count; ++n) {
        const std::string name = EthText(m_Handle, ("IA_Scaled_Name" + std::to_string(n)).c_str());
        // Compares each name with those before it. Two unreadable names would also fail here,
        // since both would come back as "<missing>".
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name << " twice";
        names.push_back(name);
        if (name.find("GJP5964") != std::string::npos) {
            ++sensorChannels;
            EXPECT_EQ(0, ApiInt(m_Handle, ("IA_Index" + std::to_string(n)).c_str()));
            EXPECT_EQ("mm", EthText(m_Handle, ("IA_Scaled_Unit" + std::to_string(n)).c_str()));
        }
    }
    // The loop checks index and unit just for names containing the sensor's name; this count makes
    // sure that there was such a channel, and not more than one.
    EXPECT_EQ(1, sensorChannels);
}

TEST_F(EthOverTheApi, ControllerModelEndsChannelQueriesAtTheFirstRefusal)
{
    ASSERT_EQ(0, Open("KH0310", kKH0310)) << ApiError(m_Handle);
    m_Sim.SetEntry("error", "CHI", "WRONG PARAMETER");
    SetParameterInt(m_Handle, "SP_Complete", 1);
    EXPECT_EQ(-16, ExecSCmd(m_Handle, "Get_ChannelInfos")) << ApiError(m_Handle);
    // No query for channel 2 may follow the refused first one, so the refused line has to be the
    // last one sent.
    EXPECT_EQ("$CHI1\r\n", Last());
}

TEST_F(EthOverTheApi, ModelCommandLines)
{
    struct Case {
        const char* model;
        int32_t type;
        const char* command;
        std::vector<std::pair<std::string, double>> params;
        const char* line;
    };
    // The enable flag decides the form of the thickness line: with 1 the three values are sent and
    // the flag itself does not appear, with 0 the line shrinks to $THM0 and needs no further
    // parameter.
    const std::vector<Case> cases = {
        {"RVM09xx",
         kRVM09xx,
         "Set_ThicknessMeasure",
         {{"SP_ThicknessMeasureEnable", 1},
          {"SP_RelativePermittivity", 2.5},
          {"SP_OffsetCorrection", 0},
          {"SP_Range", 1000}},
         "$THM2.5,0,1000\r\n"},
        {"RVM09xx", kRVM09xx, "Set_ThicknessMeasure", {{"SP_ThicknessMeasureEnable", 0}}, "$THM0\r\n"},
        {"KH0866", kKH0866, "Set_AnalogLowPass", {{"SP_LowPass", 3}}, "$ALP3\r\n"},
        {"KH1606", kKH1606, "Get_Parameter", {{"SP_Block", 2}, {"SP_Page", 1}, {"SP_Offset", 16}}, "$PAR2,1,16?\r\n"},
        {"KH0310", kKH0310, "Set_Range", {{"SP_Chan", 2}, {"SP_Range", 2.5}}, "$MRA2:2.5\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, Open(c.model, c.type)) << c.model << ApiError(m_Handle);
        for (const auto& p : c.params) {
            // The numbers of counts, flags and places are integers.
            static const std::vector<std::string> kInts = {
                "SP_ThicknessMeasureEnable", "SP_LowPass", "SP_Block", "SP_Page", "SP_Offset", "SP_Chan"};
            // The table holds each number as a double; this list decides which setter is used. A
            // new case with an integer parameter has to add its name here, otherwise it is set as
            // a double.
            if (std::find(kInts.begin(), kInts.end(), p.first) != kInts.end()) {
                SetParameterInt(m_Handle, p.first.c_str(), int32_t(p.second));
            } else {
                SetParameterDouble(m_Handle, p.first.c_str(), p.second);
            }
        }
        EXPECT_EQ(0, ExecSCmd(m_Handle, c.command)) << c.command << ApiError(m_Handle);
        // The first four characters, such as $THM, pick the line out of those sent during the
        // open; the whole line is then compared.
        EXPECT_EQ(c.line, Sent(std::string(c.line).substr(0, 4))) << c.command;
        // Each case gets a new instance and a newly started simulator, because the next Open loads
        // a model and overwrites m_Handle. Setting it to 0 keeps TearDown from releasing the last
        // one again.
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Sim.Stop();
    }
}

TEST_F(EthOverTheApi, ModelAnswers)
{
    ASSERT_EQ(0, Open("RVM09xx", kRVM09xx)) << ApiError(m_Handle);
    m_Sim.SetEntry("answer", "THM?", "2.5");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_ThicknessMeasure")) << ApiError(m_Handle);
    // A single value in the answer means disabled, even though it is 2.5 and not 0. Three values,
    // as in the next answer, mean enabled.
    EXPECT_EQ(0, ApiInt(m_Handle, "SA_ThicknessMeasureEnable"));
    EXPECT_EQ("<missing>", EthText(m_Handle, "SA_RelativePermittivity"));
    m_Sim.SetEntry("answer", "THM?", "2.5,0.5,1000");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_ThicknessMeasure")) << ApiError(m_Handle);
    EXPECT_EQ(1, ApiInt(m_Handle, "SA_ThicknessMeasureEnable"));
    EXPECT_DOUBLE_EQ(0.5, EthDouble(m_Handle, "SA_OffsetCorrection"));
    EXPECT_DOUBLE_EQ(1000.0, EthDouble(m_Handle, "SA_Range"));
    // Two values of three: the answer error, no read past the answer's end.
    m_Sim.SetEntry("answer", "THM?", "0,1");
    EXPECT_EQ(-15, ExecSCmd(m_Handle, "Get_ThicknessMeasure"));
    // The text has to name the first parameter that found no value: "0,1" fills two places and
    // leaves the third, SA_Range, empty.
    EXPECT_NE(ApiError(m_Handle).find("SA_Range"), std::string::npos) << ApiError(m_Handle);
    ReleaseSensorInstance(m_Handle);
    m_Handle = 0;
    m_Sim.Stop();

    ASSERT_EQ(0, Open("KH1606", kKH1606)) << ApiError(m_Handle);
    m_Sim.SetEntry("answer", "PAR", "2,1,16:a,b:c");
    SetParameterInt(m_Handle, "SP_Block", 2);
    SetParameterInt(m_Handle, "SP_Page", 1);
    SetParameterInt(m_Handle, "SP_Offset", 16);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Parameter")) << ApiError(m_Handle);
    // The echoed address "2,1,16" ends at the first colon. Later commas and colons belong to the
    // value, so it must not be split any further.
    EXPECT_EQ("a,b:c", EthText(m_Handle, "SA_Value"));
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_Measure2")) << ApiError(m_Handle);
    // No answer is set for this command in the test, so 1.5 and 30.25 come from the loaded model
    // and have to match it.
    EXPECT_DOUBLE_EQ(1.5, EthDouble(m_Handle, "SA_MeasureValue"));
    EXPECT_DOUBLE_EQ(30.25, EthDouble(m_Handle, "SA_ControllerTemperature"));
    // An empty field counts as a missing number: the command fails with -15 instead of storing 0.
    m_Sim.SetEntry("answer", "GMD1", ",0");
    EXPECT_EQ(-15, ExecSCmd(m_Handle, "Get_Measure1"));
    EXPECT_NE(ApiError(m_Handle).find("SA_SensorTemperature"), std::string::npos) << ApiError(m_Handle);
    SetParameterInt(m_Handle, "SP_Block", 2);
    SetParameterInt(m_Handle, "SP_Page", 1);
    SetParameterInt(m_Handle, "SP_Offset", 16);
    // The carriage return would end the line and let the rest pass as a command of its own, so
    // this command has to refuse it just as Set_ConfigParameter does on the interface.
    SetParameterString(m_Handle, "SP_Value", "1\r$RST");
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Set_Parameter"));
}

TEST_F(EthOverTheApi, KH0866VersionsAndIPConfigurationProtocol)
{
    ASSERT_EQ(0, Open("KH0866", kKH0866)) << ApiError(m_Handle);
    m_Sim.SetEntry("answer", "VER", "KH0866;V1.2.3;4711");
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_FirmwareVersion")) << ApiError(m_Handle);
    // The parameter is expected to exist and be empty; EthText would return "<missing>" if it were
    // absent.
    EXPECT_EQ("", EthText(m_Handle, "CA_FirmwareVersion"));
    // The leading V of the middle field is replaced: V1.2.3 becomes SW1.2.3, while the description
    // below keeps the field as it was sent.
    EXPECT_EQ("SW1.2.3", EthText(m_Handle, "CA_ShortVersion"));
    EXPECT_EQ("KH0866", EthText(m_Handle, "SA_Sensor"));
    EXPECT_EQ("KH0866", EthText(m_Handle, "SA_Name"));
    EXPECT_NE(EthText(m_Handle, "CA_VersionDescription").find("Software version:        \tV1.2.3\r\n"),
              std::string::npos);
    ReleaseSensorInstance(m_Handle);

    // This instance is not opened, so the protocol name is checked without any connection. It
    // takes the place of the released handle, and TearDown releases it.
    m_Handle = CreateSensorInstance(kKH0866);
    SetParameterString(m_Handle, "IP_SearchProtocol", "ssdp");
    EXPECT_EQ(-18, ExecSCmd(m_Handle, "Set_IPConfig"));
    EXPECT_NE(ApiError(m_Handle).find("Invalid protocol specified at IP_SearchProtocol: ssdp"), std::string::npos)
        << ApiError(m_Handle);
}

TEST_F(EthOverTheApi, KH0366OnOneConnectionRefusesADataSocketAndScalesMathChannelsByEight)
{
    std::string error;
    ASSERT_TRUE(m_Sim.LoadModel("KH0366", &error)) << error;
    // The combined STS answer repeats the lists given separately for CHS and CHT?. The three
    // entries have to agree, or the instance would see different channel setups depending on which
    // query it used.
    m_Sim.SetEntry("answer", "STS", "SRA3;CHS1,2,0,0,0,0,0,0;CHT1,1,0,0,0,0,0,0;TRG0");
    m_Sim.SetEntry("answer", "CHS", "1,2,0,0,0,0,0,0");
    m_Sim.SetEntry("answer", "CHT?", "1,1,0,0,0,0,0,0");
    m_Sim.SetEntry("stream", "kind", "group4signed");
    m_Sim.SetEntry("stream", "rate", "500");
    m_Sim.SetEntry("stream", "channels", "CHT?");
    m_Sim.SetEntry("stream", "status", "CHS");
    m_Sim.SetEntry("value", "1", "1000");
    ASSERT_TRUE(m_Sim.StartTcp());
    m_Handle = CreateSensorInstance(kKH0366);
    SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
    // With detection off and the data port equal to the command port, commands and measurement
    // values share one connection. That is the condition under which Open_DataSocket has to be
    // refused with -10.
    SetParameterInt(m_Handle, "IP_PortDetection", 0);
    SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.TcpPort()));
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(0, OpenSensorTCPIP(m_Handle, "127.0.0.1")) << ApiError(m_Handle);
    EXPECT_EQ(-10, ExecSCmd(m_Handle, "Open_DataSocket"));
    EXPECT_NE(
        ApiError(m_Handle).find("Open_DataSocket only allowed at controller with different data and command port"),
        std::string::npos)
        << ApiError(m_Handle);

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    const int32_t r = Collect(20, raw, &scaled);
    EXPECT_TRUE(r == 0 || r == -26) << r << ApiError(m_Handle);
    // A counter gap, -26, may end the first collection early. This call adds the rest to the same
    // vectors, and the size is checked only afterwards.
    const int32_t r2 = Collect(20, raw, &scaled);
    ASSERT_GE(raw.size(), 20u) << r2 << ApiError(m_Handle) << " frames sent " << m_Sim.FramesSent() << " lines "
                               << m_Sim.Commands().size() << " " << Last();
    for (size_t i = 0; i + 2 <= raw.size(); i += 2) {
        // Two values make a frame, so the odd positions are the second channel. Its raw 1000 has
        // to come out as 8000, the factor of eight.
        ASSERT_EQ(1000, raw[i + 1]);
        EXPECT_DOUBLE_EQ(8000.0, scaled[i + 1]);
    }
}

// KH0366 on its one connection, two channels streaming; a frame's values
// carry its number (bits 18-3) and their channel (bits 2-0).
class KH0366Loss : public EthOverTheApi {
protected:
    // Returns void because the ASSERT_ macros need that. A failing one is recorded as a test
    // failure but leaves just this function.
    void OpenStreaming()
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("KH0366", &error)) << error;
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Handle = CreateSensorInstance(kKH0366);
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        SetParameterInt(m_Handle, "IP_PortDetection", 0);
        SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.TcpPort()));
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(0, OpenSensorTCPIP(m_Handle, "127.0.0.1")) << ApiError(m_Handle);
    }

    // Until the instance knows of the loss; polling takes no frame.
    bool WaitForTheLoss()
    {
        int32_t newest[2] = {};
        return WaitUntil([&] { return Poll(m_Handle, newest, nullptr, 2) == -7; });
    }

    // Tests compare this text as a whole, with code, location and advice, so any change of the
    // library's wording has to be made here too.
    static constexpr const char* kClosedText = "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware "
                                               "interface was closed unexpected! Call CloseSensor before reopening "
                                               "the connection.";
};

TEST_F(KH0366Loss, AKilledDeviceLeavesEveryBufferedFrameBeforeTheLoss)
{
    OpenStreaming();
    int32_t buffered = 0;
    // 400 values are 200 frames of two channels. The transfer starts only after the loss, so a
    // driver that cleared its buffer on losing the connection would fail the size check.
    ASSERT_TRUE(WaitUntil([&] { return DataAvail(m_Handle, &buffered) == 0 && buffered >= 400; }))
        << buffered << " " << ApiError(m_Handle);
    m_Sim.Stop();
    ASSERT_TRUE(WaitForTheLoss()) << ApiError(m_Handle);

    std::vector<int32_t> raw;
    // A count of 2^30 is out of reach, so the collection ends with the loss or, after its time
    // limit, with 0, which fails the comparison.
    EXPECT_EQ(-7, Collect(size_t(1) << 30, raw));
    EXPECT_EQ(kClosedText, ApiError(m_Handle));
    // More frames can arrive between the last count and the stop, so the count is a lower bound.
    EXPECT_GE(raw.size(), size_t(buffered));
    ASSERT_EQ(0u, raw.size() % 2);
    int gaps = 0;
    for (size_t i = 0; i < raw.size(); i += 2) {
        const int32_t frame = (raw[i] >> 3) & 0xFFFF;
        ASSERT_EQ(0, raw[i] & 7) << i;
        // The channel sits in the low three bits, so both values of a frame differ in bit 0 alone:
        // frame 5 gives 5 x 8 = 40 in these bits for the first channel and 41 for the second.
        ASSERT_EQ(raw[i] | 1, raw[i + 1]) << i;
        // The frame number has 16 bits and wraps, so 0 after 65535 is a proper successor and no
        // gap.
        if (i > 0 && frame != (((raw[i - 2] >> 3) + 1) & 0xFFFF)) {
            ++gaps;
        }
    }
    EXPECT_EQ(0, gaps);
    int32_t avail = 0;
    // The loss stays reported after the buffer has been emptied, and closing the lost connection
    // still has to succeed.
    EXPECT_EQ(-7, DataAvail(m_Handle, &avail));

    EXPECT_EQ(0, CloseSensor(m_Handle)) << ApiError(m_Handle);
    EXPECT_EQ(0, ReleaseSensorInstance(m_Handle));
    m_Handle = 0;
}

// A caller that takes whole blocks of 400 values, woken by the data event's
// descriptor; the device dies between two blocks, with fewer than a block
// waiting: the loss wakes the caller, DataAvail tells it with the count,
// and every value the driver held is taken, in order.
TEST_F(KH0366Loss, ABlockWiseWaiterLearnsOfAKillAndTakesTheValuesWaiting)
{
    constexpr int32_t kBlock = 400;
    OpenStreaming();
    // The threshold is set before DataAvail_Event is run, so that the event is set up for whole
    // blocks.
    SetParameterInt(m_Handle, "IP_EventOnAvailableValues", kBlock);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "DataAvail_Event")) << ApiError(m_Handle);
    uintptr_t descriptor = 0;
    ASSERT_EQ(0, GetParameterDWORD_PTR(m_Handle, "IA_DataAvailEvent", &descriptor));
    ASSERT_GT(descriptor, 0u);

    std::vector<int32_t> raw;
    std::vector<int32_t> block(kBlock);
    int blocks = 0;
    bool killed = false;
    bool told = false;
    size_t heldAtKill = 0;
    int32_t code = 0;
    for (const WaitDeadline deadline; !deadline.Passed();) {
        pollfd p{int(descriptor), POLLIN, 0};
        // Leaves on a timeout (0) as well as on an error (-1). A caller that is not woken by the
        // loss then fails the checks after the loop instead of hanging.
        if (poll(&p, 1, kWaitLimitMs) != 1) {
            break;
        }
        int32_t avail = 0;
        code = DataAvail(m_Handle, &avail);
        told = told || code == -7;
        if (code != 0 && code != -7) {
            break;
        }
        // A wake-up with less than a block is passed over only while the connection stands. After
        // the loss no further values will fill the block, so the remainder is taken as it is.
        if (code == 0 && avail < kBlock) {
            continue;
        }
        int32_t read = 0;
        const int32_t t = TransferData(m_Handle, block.data(), nullptr, std::min(avail, kBlock), &read);
        raw.insert(raw.end(), block.begin(), block.begin() + read);
        // After the loss the loop ends when the transfer reports -7 itself or has nothing more to
        // give. Leaving at the first -7 from DataAvail would lose the values still waiting.
        if (code == -7 && (t == -7 || read == 0)) {
            break;
        }
        // The kill waits for three full blocks and for a moment with some values waiting, but
        // fewer than 400. At that point the block threshold is not met, so the loss itself has to
        // wake the caller. If a whole block is already waiting, the next round tries again.
        if (code == 0 && ++blocks >= 3 && !killed &&
            WaitUntil([&] { return DataAvail(m_Handle, &avail) == 0 && avail > 0; }) && avail < kBlock) {
            m_Sim.Stop();
            killed = true;
            // Values already taken plus those counted just before the stop; frames arriving in
            // between can only raise the final number.
            heldAtKill = raw.size() + size_t(avail);
        }
    }
    ASSERT_TRUE(killed);
    EXPECT_TRUE(told);
    EXPECT_EQ(-7, code) << ApiError(m_Handle);
    EXPECT_GE(raw.size(), heldAtKill);
    ASSERT_EQ(0u, raw.size() % 2);
    int gaps = 0;
    for (size_t i = 0; i < raw.size(); i += 2) {
        ASSERT_EQ(raw[i] | 1, raw[i + 1]) << i;
        if (i > 0 && ((raw[i] >> 3) & 0xFFFF) != (((raw[i - 2] >> 3) + 1) & 0xFFFF)) {
            ++gaps;
        }
    }
    EXPECT_EQ(0, gaps);
    EXPECT_EQ(0, CloseSensor(m_Handle)) << ApiError(m_Handle);
}

// A command that pauses before it reads its answer (as a controller given
// a new sample rate settles first): a kill meanwhile ends it at once.
TEST_F(KH0366Loss, ACommandSleepingBeforeItsAnswerEndsWhenTheDeviceGoes)
{
    OpenStreaming();
    // The answer never comes: only the loss ends the pause and the wait.
    m_Sim.SetEntry("silent", "VER", "");
    const size_t before = m_Sim.Commands().size();
    SetParameterDouble(m_Handle, "CP_SleepBeforeSensorAnswer", 60000.0);
    int32_t result = 0;
    std::thread command([&] { result = ExecSCmd(m_Handle, "Get_Version"); });
    // The kill must come after the line has reached the simulator, otherwise it would hit the
    // sending and not the pause. The outcome is asserted only after join, because leaving the test
    // with a joinable thread would terminate the program.
    const bool sent = WaitUntil([&] { return m_Sim.Commands().size() > before; });
    m_Sim.Stop();
    const Clock::time_point stopped = Clock::now();
    command.join();
    ASSERT_TRUE(sent);
    EXPECT_EQ(-7, result);
    // Not the minute of its pause.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
    // Half of the 60 s pause is the limit, which leaves room for a slow machine and still tells an
    // early end from a pause run to its end.
    EXPECT_LT(ms, 30000.0);
    EXPECT_EQ(kClosedText, ApiError(m_Handle));
}

TEST_F(KH0366Loss, ACommandWaitingForItsAnswerEndsWhenTheDeviceGoes)
{
    OpenStreaming();
    m_Sim.SetEntry("silent", "VER", "");
    const size_t before = m_Sim.Commands().size();
    // Here the long time is the wait for the answer itself, with no pause set before it, so the
    // loss has to break off a different wait than in the test above.
    SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 60000.0);
    int32_t result = 0;
    std::thread command([&] { result = ExecSCmd(m_Handle, "Get_Version"); });
    const bool sent = WaitUntil([&] { return m_Sim.Commands().size() > before; });
    m_Sim.Stop();
    const Clock::time_point stopped = Clock::now();
    command.join();
    ASSERT_TRUE(sent);
    EXPECT_EQ(-7, result);
    // Not the minute of its answer time.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stopped).count();
    EXPECT_LT(ms, 30000.0);
    EXPECT_EQ(kClosedText, ApiError(m_Handle));
    // A further command on the lost connection has to report the loss again, although the silent
    // answer would otherwise cost it the full minute.
    EXPECT_EQ(-7, ExecSCmd(m_Handle, "Get_Version"));
}

// One KH0366 on loopback TCP for a run of its own.
struct KH0366Device {
    AsciiSensorSim sim;
    int32_t handle = 0;

    bool Start()
    {
        std::string error;
        return sim.LoadModel("KH0366", &error) && sim.StartTcp();
    }
    int32_t Open()
    {
        // The handle is stored before the open is tried, so after a refusal ApiError can still
        // read the reason and the destructor can release the instance.
        handle = CreateSensorInstance(kKH0366);
        SetParameterInt(handle, "IP_RemotePort", int32_t(sim.TcpPort()));
        SetParameterInt(handle, "IP_PortDetection", 0);
        SetParameterInt(handle, "IP_DataPort", int32_t(sim.TcpPort()));
        SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorTCPIP(handle, "127.0.0.1");
    }
    // Closes before it releases, and does so after a lost connection or a failed open as well; the
    // results are not looked at. Each run declares its own device, so nothing carries over from
    // one kill to the next.
    ~KH0366Device()
    {
        if (handle > 0) {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
        sim.Stop();
    }
};

// Asks for both the code and the text, but only for the middle part of the text, so the location
// in front of it may differ between a command and an open.
bool IsLoss(int32_t result, const std::string& text)
{
    return result == -7 && text.find("Hardware interface was closed unexpected!") != std::string::npos;
}

// Kills spread over a command that changes the data (a new sample rate,
// with the controller's 480 ms to settle before its answer) and over an
// open: each ends with the loss and its text, or for an open with the
// refusal and its reason; never with a closed port's bare -3.
TEST(KH0366Kills, AKillDuringACommandOrAnOpenIsReportedAsTheLoss)
{
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        KH0366Device device;
        ASSERT_TRUE(device.Start());
        ASSERT_EQ(0, device.Open()) << ApiError(device.handle);
        int32_t result = 0;
        std::thread command([&] { result = SetIntExecSCmd(device.handle, "Set_SRIndex", "SP_SRIndex", 2); });
        // The kills fall 0 to 450 ms after the thread starts, in steps of 90 ms, and so spread
        // over the settling time of 480 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(run * 90));
        device.sim.Stop();
        command.join();
        const std::string text = ApiError(device.handle);
        EXPECT_TRUE(result == 0 || IsLoss(result, text)) << result << ": " << text;
    }
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        KH0366Device device;
        ASSERT_TRUE(device.Start());
        int32_t result = 0;
        std::thread open([&] { result = device.Open(); });
        // An open is much shorter than the settling command, so the steps are 1.5 ms here and
        // reach from 0 to 10.5 ms.
        std::this_thread::sleep_for(std::chrono::microseconds(run * 1500));
        device.sim.Stop();
        open.join();
        const std::string text = ApiError(device.handle);
        if (result == 0) {
            // Open before the kill: the next calls tell the loss.
            int32_t avail = 0;
            EXPECT_TRUE(WaitUntil([&] { return DataAvail(device.handle, &avail) == -7; }));
            // The code is given as a constant because the line above has already seen it; this
            // line checks the text.
            EXPECT_TRUE(IsLoss(-7, ApiError(device.handle)));
        } else if (result != -7) {
            // Refused before the connection stood: the reason follows the location.
            EXPECT_NE(-3, result) << text;
            const size_t comma = text.find(", ");
            // Text must follow the separator: comma + 2 is the position of the reason's first
            // character, so an error ending in ", " fails.
            EXPECT_TRUE(comma != std::string::npos && comma + 2 < text.size()) << result << ": " << text;
        } else {
            EXPECT_TRUE(IsLoss(result, text)) << text;
        }
    }
}

}  // namespace

namespace {

TEST(RVJ0916OverTheApi, OnlyTheFinderFunctionsAreThere)
{
    const int32_t handle = CreateSensorInstance(75);
    ASSERT_GT(handle, 0);
    // No simulator is running in this test; the expected -2 and its text come from the model
    // itself being refused, not from a failed connection.
    EXPECT_EQ(-2, OpenSensorTCPIP(handle, "127.0.0.1"));
    EXPECT_NE(ApiError(handle).find("CONTROLLER_RVJ0916 cannot be opened, only SensorFinder functionality is "
                                    "supported."),
              std::string::npos)
        << ApiError(handle);
    // IP_SearchProtocol is not set in this test, so the SSDP in the message is the value the
    // instance starts with, and this model refuses it.
    EXPECT_EQ(-18, ExecSCmd(handle, "Set_IPConfig"));
    EXPECT_NE(ApiError(handle).find("Invalid protocol specified at IP_SearchProtocol: SSDP"), std::string::npos)
        << ApiError(handle);
    // There is no fixture here, so the test releases the instance itself.
    ReleaseSensorInstance(handle);
}

}  // namespace
