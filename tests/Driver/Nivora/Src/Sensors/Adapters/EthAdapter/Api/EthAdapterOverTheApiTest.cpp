// libNivora.so from outside, against the simulated Ethernet interface
// adapter on loopback: the adapter's own device object on an encoder
// channel and on the digital inputs, its commands through the shared
// adapter driver, the FIFO warning of its packet headers, and a sensor on
// a channel reached through the adapter's tunnel. Only the public header is
// used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "EthAdapterSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The preset -12345 shows through when the parameter is missing, since the return code is not
// looked at.
int32_t EthApiInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double EthApiDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

std::string EthApiText(int32_t handle, const char* name)
{
    // Large enough for long answers such as the version description.
    char text[4096] = {};
    uint32_t length = sizeof text;
    // Gives a failed read a text of its own, so it cannot be taken for an answer that is empty.
    if (GetParameterString(handle, name, text, &length) != 0) {
        return "<missing>";
    }
    return text;
}

// Closes, then releases. The tests rely on the reverse order of destruction: a sensor declared
// after the adapter object goes first.
class EthInstance {
public:
    explicit EthInstance(int32_t type) : handle(CreateSensorInstance(type)) {}
    ~EthInstance()
    {
        if (handle > 0) {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
    }
    EthInstance(const EthInstance&) = delete;
    EthInstance& operator=(const EthInstance&) = delete;
    int32_t handle;
};

// Waits for count values and takes them; the codes DataAvail returned on
// the way are collected.
bool EthTake(int32_t handle, int32_t count, std::vector<int32_t>& raw, std::vector<double>& scaled,
             std::vector<int32_t>* codes = nullptr)
{
    const WaitDeadline deadline;
    while (!deadline.Passed()) {
        int32_t avail = 0;
        const int32_t r = DataAvail(handle, &avail);
        // With a codes vector, errors are recorded and the wait goes on. Without one, -26, the
        // FIFO warning, is passed over and any other code ends the wait as a failure.
        if (codes && r != 0) {
            codes->push_back(r);
        } else if (r != 0 && r != -26) {
            return false;
        }
        if (avail >= count) {
            raw.assign(size_t(count), 0);
            scaled.assign(size_t(count), 0.0);
            int32_t read = 0;
            const int32_t t = TransferData(handle, raw.data(), scaled.data(), count, &read);
            if (t != 0 && codes) {
                codes->push_back(t);
            }
            // The warning may come with the transfer itself; the values are delivered all the
            // same, so -26 counts as success if the number is right.
            return (t == 0 || t == -26) && read == count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool EthSent(const NivoraSim::EthAdapterSim& sim, const std::string& line)
{
    // Compares whole lines, line end included, so the tests have to write \r\n. It tells that a
    // line was sent at some time, not when or how often.
    for (const std::string& c : sim.Commands()) {
        if (c == line) {
            return true;
        }
    }
    return false;
}

class EthAdapterOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // The model is loaded and the rate set before Start. If one of the assertions here fails,
        // the test body does not run.
        ASSERT_TRUE(m_Sim.LoadModel("QJ8662ETH", &error)) << error;
        m_Sim.SetRate(500.0);
        ASSERT_TRUE(m_Sim.Start());
    }
    // Runs after the test body, so the instances have closed their connection by then.
    void TearDown() override { m_Sim.Stop(); }

    // The adapter's own object on a channel (-1 .. 8).
    int32_t OpenAdapter(EthInstance& adapter, int32_t channel)
    {
        // The simulator listens on a port of its own, which the driver has to be told before it
        // opens.
        SetParameterInt(adapter.handle, "IP_RemotePort", m_Sim.CommandPort());
        SetParameterDouble(adapter.handle, "CP_SensorAnswerTimeout", 3000.0);
        // The open drops the answer time-out above and waits the row's 300 ms
        // for each answer: the base level gives a loaded machine its margin.
        SetParameterDouble(adapter.handle, "CP_BaseLevelTimeout", 3000.0);
        // Hands the code back instead of asserting, because an ASSERT in a helper would leave just
        // the helper.
        return OpenSensorQJ8662_ETH(adapter.handle, "127.0.0.1", channel);
    }

    NivoraSim::EthAdapterSim m_Sim;
};

TEST_F(EthAdapterOverTheApi, EncoderChannelDeliversScaledCounts)
{
    // Start value 513, step 0: the count stands still, so each value can be checked exactly. 513
    // is 0x0201, two different low bytes, which makes a wrong byte order visible.
    m_Sim.SetEncoder(3, 513, 0);
    m_Sim.StrayWordNext(3);
    EthInstance adapter(52);
    ASSERT_GT(adapter.handle, 0);
    ASSERT_EQ(OpenAdapter(adapter, 3), 0) << ApiError(adapter.handle);
    ASSERT_EQ(SetDoubleExecSCmd(adapter.handle, "Use_Defaults", "IP_EncoderCountFactor", 0.5), 0)
        << ApiError(adapter.handle);
    // Channels count from 0 in the C interface and from 1 in the adapter's commands: channel 3 is
    // CHANNELMODE4, and its data is named Encoder4.
    EXPECT_TRUE(EthSent(m_Sim, "CHANNELMODE4 ENCODER\r\n")) << "the driver puts the channel into encoder mode";
    EXPECT_EQ(m_Sim.CommandConnections(), 1);

    ASSERT_EQ(ExecSCmd(adapter.handle, "Get_TransmittedDataInfo"), 0) << ApiError(adapter.handle);
    EXPECT_EQ(EthApiInt(adapter.handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(EthApiText(adapter.handle, "IA_Raw_Name1"), "Encoder4 (raw)");
    // The factor scales the range as well: half of 2^32 - 1 is 2147483647.5.
    EXPECT_EQ(EthApiDouble(adapter.handle, "IA_Scaled_RangeMax1"), 0.5 * 4294967295.0);

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // The stray word in front costs the search two bytes, no value.
    ASSERT_TRUE(EthTake(adapter.handle, 20, raw, scaled)) << ApiError(adapter.handle);
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(raw[i], 513) << i;
        // 513 * 0.5 = 256.5.
        EXPECT_EQ(scaled[i], 256.5) << i;
    }
}

TEST_F(EthAdapterOverTheApi, FifoOverflowIsReportedAndTheWordsStillArrive)
{
    // Starts at 7 and rises by 1 per value, so a lost value would show as a gap.
    m_Sim.SetEncoder(0, 7, 1);
    EthInstance adapter(52);
    ASSERT_EQ(OpenAdapter(adapter, 0), 0) << ApiError(adapter.handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // The stream has to be running before the overflow is provoked.
    ASSERT_TRUE(EthTake(adapter.handle, 5, raw, scaled)) << ApiError(adapter.handle);

    m_Sim.FifoOverflowNext();
    std::vector<int32_t> codes;
    bool warned = false;
    std::string text;
    const WaitDeadline deadline;
    // Polls DataAvail itself, since EthTake without a codes vector would pass over the warning.
    // Nothing is taken meanwhile, so the values wait for the check below. The text is examined
    // too, not just the code -26.
    while (!warned && !deadline.Passed()) {
        int32_t avail = 0;
        if (DataAvail(adapter.handle, &avail) == -26) {
            text = ApiError(adapter.handle);
            warned = text.find("Internal FIFO overflow at QJ8662/ETH") != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(warned) << text;
    // The count goes on: no frame was dropped by the warning.
    ASSERT_TRUE(EthTake(adapter.handle, 30, raw, scaled, &codes)) << ApiError(adapter.handle);
    for (size_t i = 1; i < raw.size(); ++i) {
        // A dropped frame would break the steps of one, for example 12 followed by 14.
        EXPECT_EQ(raw[i], raw[i - 1] + 1) << i;
    }
}

TEST_F(EthAdapterOverTheApi, DigitalInputsAndAdapterCommands)
{
    // 9 is binary 1001, the first and the last of the four inputs.
    m_Sim.SetInputs(9);
    // The inputs latched by the first timer come at its pulses.
    m_Sim.SetSetting("TIMERFREQUENCY1", "500.000");
    EthInstance adapter(52);
    ASSERT_EQ(OpenAdapter(adapter, 8), 0) << ApiError(adapter.handle);
    // The number 1 in the C interface becomes the word TIMER1 in the adapter's command.
    ASSERT_EQ(SetIntExecSCmd(adapter.handle, "Set_DigitalInLatchSource", "SP_DigitalInLatchSource", 1), 0)
        << ApiError(adapter.handle);
    EXPECT_TRUE(EthSent(m_Sim, "EXTINLATCHSRC TIMER1\r\n"));
    ASSERT_EQ(ExecSCmd(adapter.handle, "Get_TransmittedDataInfo"), 0) << ApiError(adapter.handle);
    EXPECT_EQ(EthApiText(adapter.handle, "IA_Raw_Name1"), "Digital In");
    EXPECT_EQ(EthApiDouble(adapter.handle, "IA_Raw_RangeMax1"), 15.0);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(EthTake(adapter.handle, 10, raw, scaled)) << ApiError(adapter.handle);
    // Checks the newest of the ten values taken.
    EXPECT_EQ(raw.back(), 9);
    EXPECT_EQ(scaled.back(), 9.0);

    ASSERT_EQ(SetDoubleExecSCmd(adapter.handle, "Set_TimerRatio2", "SP_TimerRatio2", 0.5), 0)
        << ApiError(adapter.handle);
    // The driver writes the ratio with three decimals, so 0.5 goes out as 0.500.
    EXPECT_TRUE(EthSent(m_Sim, "TIMERPULSEWIDTH2 0.500\r\n"));
    // Set directly in the simulator, so the 250 must really have been asked from the adapter and
    // cannot be a value the driver remembered.
    m_Sim.SetSetting("TIMERFREQUENCY3", "250.000");
    double frequency = 0.0;
    ASSERT_EQ(ExecSCmdGetDouble(adapter.handle, "Get_TimerFrequency3", "SA_TimerFrequency3", &frequency), 0)
        << ApiError(adapter.handle);
    EXPECT_EQ(frequency, 250.0);

    ASSERT_EQ(ExecSCmd(adapter.handle, "Get_FirmwareVersion"), 0) << ApiError(adapter.handle);
    EXPECT_EQ(EthApiText(adapter.handle, "CA_FirmwareVersion"), "0012-0123-00045");
    // Built from the three groups of the version above: 0012 becomes FPGA12 and 00045 Web45, while
    // 0123 keeps its leading zero.
    EXPECT_EQ(EthApiText(adapter.handle, "CA_ShortVersion"), "FPGA12_FW0123_Web45");
    EXPECT_NE(EthApiText(adapter.handle, "CA_VersionDescription").find("Serial number:           \t1022001"),
              std::string::npos);

    // The log before the refused command; an equal length afterwards proves that the protocol was
    // checked before sending.
    const std::vector<std::string> before = m_Sim.Commands();
    SetParameterInt(adapter.handle, "SP_Protocol", 1);
    SetParameterString(adapter.handle, "SP_RemoteAddress", "10.0.0.1");
    SetParameterInt(adapter.handle, "SP_Port", 1024);
    EXPECT_EQ(ExecSCmd(adapter.handle, "Set_IPDataTransferMode"), -18);
    EXPECT_NE(ApiError(adapter.handle).find("Parameter 'SP_Protocol' (1) is invalid!"), std::string::npos)
        << ApiError(adapter.handle);
    EXPECT_EQ(m_Sim.Commands().size(), before.size()) << "nothing is sent";

    // The answer to the store command: an error number, then a checksum in hex. 17 comes back as
    // SA_ErrorNumber, x1F as SA_CheckSum 31, and the command fails with -16 although the exchange
    // itself worked.
    m_Sim.SetUpload("STORE", "17 x1F");
    EXPECT_EQ(SetIntExecSCmd(adapter.handle, "Save_Parameters", "SP_ParameterSet", 1), -16);
    EXPECT_NE(ApiError(adapter.handle).find("Sensor command (Save_Parameters) failed at sensor!"), std::string::npos)
        << ApiError(adapter.handle);
    EXPECT_EQ(EthApiInt(adapter.handle, "SA_CheckSum"), 31);
    EXPECT_EQ(EthApiInt(adapter.handle, "SA_ErrorNumber"), 17);
    m_Sim.SetUpload("STORE", "");
    EXPECT_EQ(SetIntExecSCmd(adapter.handle, "Save_Parameters", "SP_ParameterSet", 1), 0) << ApiError(adapter.handle);

    // The length is given because the data is binary: 7 letters, CR, LF and the byte 0xE4 make 10.
    const std::string command("GETINFO\r\n\xe4", 10);
    ASSERT_EQ(SetParameterBinary(adapter.handle, "SP_Command3", command.data(), int32_t(command.size())), 0);
    ASSERT_EQ(ExecSCmd(adapter.handle, "SensorCommand3"), 0) << ApiError(adapter.handle);
    // Inside the tunnel line the control characters and the byte 0xE4 travel as escapes written in
    // plain characters, so they cannot end the adapter's own command line early.
    EXPECT_TRUE(EthSent(m_Sim, "TUNNEL3 \"GETINFO\\r\\n\\xe4\"\r\n"));
}

// The firmware updater's pair around a reboot: the object lets go of the
// adapter after RESET and opens again on the same channel afterwards; only
// the adapter's own interface can do it.
TEST_F(EthAdapterOverTheApi, ReconnectionAroundAReboot)
{
    EthInstance adapter(52);
    ASSERT_EQ(OpenAdapter(adapter, 3), 0) << ApiError(adapter.handle);
    // Both parameters are set again before Finish_EthReconnect, so each of the two commands gets
    // them.
    SetParameterInt(adapter.handle, "CP_InsideFirmwareUpdate", 1);
    SetParameterInt(adapter.handle, "CP_CheckAsyncError", 0);
    ASSERT_EQ(ExecSCmd(adapter.handle, "Begin_EthReconnect"), 0) << ApiError(adapter.handle);
    EXPECT_TRUE(EthSent(m_Sim, "RESET\r\n"));
    int32_t avail = 0;
    // After Begin_EthReconnect the object counts as closed; -3 is the answer of an instance that
    // is not open.
    EXPECT_EQ(DataAvail(adapter.handle, &avail), -3) << "closed";

    SetParameterInt(adapter.handle, "CP_InsideFirmwareUpdate", 1);
    SetParameterInt(adapter.handle, "CP_CheckAsyncError", 0);
    // No address or channel is given here: the object has to remember both from its first opening.
    ASSERT_EQ(ExecSCmd(adapter.handle, "Finish_EthReconnect"), 0) << ApiError(adapter.handle);
    ASSERT_EQ(ExecSCmd(adapter.handle, "Get_TransmittedDataInfo"), 0) << ApiError(adapter.handle);
    EXPECT_EQ(EthApiText(adapter.handle, "IA_Raw_Name1"), "Encoder4 (raw)") << "the same channel";
    // A command after the reconnection proves that the new connection works, not just the stored
    // description of the data.
    ASSERT_EQ(SetDoubleExecSCmd(adapter.handle, "Set_TimerRatio1", "SP_TimerRatio1", 0.25), 0)
        << ApiError(adapter.handle);
    EXPECT_TRUE(EthSent(m_Sim, "TIMERPULSEWIDTH1 0.250\r\n"));

    // The link object itself, opened on TCP/IP, cannot (the simulator takes
    // one command connection at a time).
    ASSERT_EQ(CloseSensor(adapter.handle), 0);
    EthInstance link(52);
    // Makes this instance open as the bare connection, without a channel of the adapter.
    SetParameterInt(link.handle, "CP_OpenSensorAsInterface", 1);
    ASSERT_EQ(ExecSCmd(link.handle, "Use_Defaults"), 0) << ApiError(link.handle);
    SetParameterInt(link.handle, "IP_RemotePort", m_Sim.CommandPort());
    SetParameterDouble(link.handle, "CP_SensorAnswerTimeout", 3000.0);
    SetParameterDouble(link.handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(OpenSensorTCPIP(link.handle, "127.0.0.1"), 0) << ApiError(link.handle);
    SetParameterInt(link.handle, "CP_InsideFirmwareUpdate", 1);
    // Refused although CP_InsideFirmwareUpdate is set just as in the successful case, so the kind
    // of interface decides.
    EXPECT_EQ(ExecSCmd(link.handle, "Begin_EthReconnect"), -1);
    EXPECT_NE(ApiError(link.handle).find("Reconnection only implemented for QJ8662/ETH interface"), std::string::npos)
        << ApiError(link.handle);
}

TEST_F(EthAdapterOverTheApi, SensorOnAChannelBesideTheEncoder)
{
    std::string error;
    // Index 2 is sensor channel 3 in the adapter's commands, hence CHANNELMODE3 and TUNNEL3 below.
    ASSERT_TRUE(m_Sim.HostSensor(2, "PRX8166", &error)) << error;
    NivoraSim::AsciiSensorSim* prx = m_Sim.HostedSensor(2);
    ASSERT_NE(prx, nullptr);
    prx->SetEntry("answer", "OUTADD_RS422", "NONE");
    prx->SetEntry("answer", "GETOUTINFO_RS422", "DIST1");
    prx->SetEntry("answer", "MEASRATE", "0.2");
    // Starts at 1000 and rises by 2, a step that cannot be mistaken for a plain frame number.
    m_Sim.SetEncoder(5, 1000, 2);

    EthInstance adapter(52);
    ASSERT_EQ(OpenAdapter(adapter, 5), 0) << ApiError(adapter.handle);
    EthInstance sensor(29);
    ASSERT_GT(sensor.handle, 0);
    // The same port and address as for the adapter object; that is how the two come to share one
    // connection.
    SetParameterInt(sensor.handle, "IP_RemotePort", m_Sim.CommandPort());
    SetParameterDouble(sensor.handle, "CP_SensorAnswerTimeout", 3000.0);
    SetParameterDouble(sensor.handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(OpenSensorQJ8662_ETH(sensor.handle, "127.0.0.1", 2), 0) << ApiError(sensor.handle);
    EXPECT_EQ(m_Sim.CommandConnections(), 1) << "both share one adapter connection";
    EXPECT_TRUE(EthSent(m_Sim, "CHANNELMODE3 SENSOR\r\n"));
    bool tunnelled = false;
    for (const std::string& c : m_Sim.Commands()) {
        // Compares the first eight characters, the blank included, because the tunnelled text
        // behind them varies.
        tunnelled = tunnelled || c.compare(0, 8, "TUNNEL3 ") == 0;
    }
    EXPECT_TRUE(tunnelled) << "the sensor's commands go through the adapter's tunnel";

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(EthTake(sensor.handle, 10, raw, scaled)) << ApiError(sensor.handle);
    std::vector<int32_t> counts;
    std::vector<double> countsScaled;
    // The encoder values have waited while the sensor was read; both channels must deliver side by
    // side without losing a count.
    ASSERT_TRUE(EthTake(adapter.handle, 10, counts, countsScaled)) << ApiError(adapter.handle);
    for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i], counts[i - 1] + 2) << i;
    }
}

}  // namespace

namespace {

// Reads the instance's values into values until done(values) holds
// (bounded); false when it did not.
template <class Done>
bool EthReadUntil(int32_t handle, std::vector<int32_t>& values, Done done)
{
    std::vector<int32_t> raw(1 << 16);
    std::vector<double> scaled(raw.size());
    // The condition is tested before the first read, so values that already satisfy it return true
    // at once. The deadline is looked at once per turn.
    for (const WaitDeadline deadline; !done(values);) {
        if (deadline.Passed()) {
            return false;
        }
        int32_t avail = 0;
        DataAvail(handle, &avail);
        int32_t read = 0;
        if (avail > 0) {
            TransferData(handle, raw.data(), scaled.data(), std::min<int32_t>(avail, int32_t(raw.size())), &read);
        }
        // Appends what was really read, not what was announced. An empty turn sleeps instead of
        // spinning.
        if (read > 0) {
            values.insert(values.end(), raw.begin(), raw.begin() + read);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

// The values from the last run that begins with first on.
std::vector<int32_t> LastRunFrom(const std::vector<int32_t>& values, int32_t first)
{
    // Searches from the back. For 1 2 1 2 3 and first = 1 the last 1 is found and the result is 1
    // 2 3. A reverse iterator's base points one element behind the one found, hence the - 1.
    const auto at = std::find(values.rbegin(), values.rend(), first);
    return at == values.rend() ? std::vector<int32_t>() : std::vector<int32_t>(at.base() - 1, values.end());
}

// Whether values count up by one from first to last.
bool Consecutive(const std::vector<int32_t>& values, int32_t first, int32_t last)
{
    // An empty list fails, and both ends must match; the loop then rules out gaps and repeats. 5 6
    // 7 passes for 5 to 7, while 5 7 does not.
    if (values.empty() || values.front() != first || values.back() != last) {
        return false;
    }
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] != values[i - 1] + 1) {
            return false;
        }
    }
    return true;
}

TEST_F(EthAdapterOverTheApi, EncoderLatchedByTheSensorTicksWithItsFrames)
{
    std::string error;
    ASSERT_TRUE(m_Sim.HostSensor(2, "PRX8166", &error)) << error;
    NivoraSim::AsciiSensorSim* prx = m_Sim.HostedSensor(2);
    ASSERT_NE(prx, nullptr);
    prx->SetEntry("answer", "OUTADD_RS422", "NONE");
    prx->SetEntry("answer", "GETOUTINFO_RS422", "DIST1");
    prx->SetEntry("answer", "MEASRATE", "1.0");
    // From 0 in steps of 1, so the count is also the number of encoder values made so far.
    m_Sim.SetEncoder(5, 0, 1);

    EthInstance adapter(52);
    ASSERT_EQ(OpenAdapter(adapter, 5), 0) << ApiError(adapter.handle);
    EthInstance sensor(29);
    SetParameterInt(sensor.handle, "IP_RemotePort", m_Sim.CommandPort());
    SetParameterDouble(sensor.handle, "CP_SensorAnswerTimeout", 3000.0);
    SetParameterDouble(sensor.handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(OpenSensorQJ8662_ETH(sensor.handle, "127.0.0.1", 2), 0) << ApiError(sensor.handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // The sensor must be streaming before its frames can latch the encoder.
    ASSERT_TRUE(EthTake(sensor.handle, 5, raw, scaled)) << ApiError(sensor.handle);

    // Encoder channel 6 (index 5) latched by sensor channel 3 (index 2),
    // the stream held meanwhile.
    m_Sim.SetHold(true);
    // After the hold, words may still be under way. Settling first makes the count read below the
    // true starting point.
    ASSERT_TRUE(m_Sim.SettleStream());
    // The 6 in the name is the encoder channel, the 6 passed is the source: sensor index 2 plus 4,
    // which the adapter knows as SENSOR3.
    ASSERT_EQ(SetIntExecSCmd(adapter.handle, "Set_EncoderLatchSource6", "SP_EncoderLatchSource6", 6), 0)
        << ApiError(adapter.handle);
    EXPECT_TRUE(EthSent(m_Sim, "ENCLATCHSRC6 SENSOR3\r\n"));
    // The value the encoder will send next, therefore the first one behind the new latch source.
    const int32_t latched = int32_t(m_Sim.EncoderCount(5));

    // More than 50 sensor frames, then held again. What came before is told
    // apart by the values (the command's clear may have taken it, or not
    // yet): the sensor's frames start again from number 0, whose distance
    // is 1, and the encoder's counts go on from the latch.
    m_Sim.SetHold(false);
    // Waits on the simulator's own count, not on received values, so a slow reader does not change
    // how many frames are made.
    ASSERT_TRUE(WaitUntil([&] { return int32_t(m_Sim.EncoderCount(5)) > latched + 50; }));
    m_Sim.SetHold(true);
    ASSERT_TRUE(m_Sim.SettleStream());
    // Read after the stream has settled; earlier, a frame could still be added and the expected
    // last values would be wrong.
    const uint64_t sent = m_Sim.HostedFrames(2);
    const int32_t counted = int32_t(m_Sim.EncoderCount(5));
    ASSERT_LT(sent, 60000u);
    // Frame number 0 carries distance 1, so the last of sent frames carries the distance sent.
    // With 57 frames the distances run from 1 to 57 and the counts from latched to latched + 56.
    const int32_t lastDistance = int32_t(sent);

    // Every frame the sensor sent arrives, and behind each one encoder count.
    std::vector<int32_t> distances;
    // Looks at the run from the last 1 on, since distances from before the restart may still be in
    // front and could contain the same number.
    EXPECT_TRUE(EthReadUntil(sensor.handle, distances, [&](const std::vector<int32_t>& v) {
        const std::vector<int32_t> run = LastRunFrom(v, 1);
        return !run.empty() && run.back() == lastDistance;
    })) << "the sensor's last frame is missing";
    std::vector<int32_t> counts;
    EXPECT_TRUE(EthReadUntil(adapter.handle, counts, [&](const std::vector<int32_t>& v) {
        // EncoderCount names the next value to come, so the last one sent is counted - 1.
        return !v.empty() && v.back() == counted - 1;
    })) << "the last encoder count is missing";
    const std::vector<int32_t> frames = LastRunFrom(distances, 1);
    // Cuts off the counts made at the adapter's own rate before the latch source changed.
    const std::vector<int32_t> latchedCounts = LastRunFrom(counts, latched);
    EXPECT_GT(frames.size(), 50u);
    EXPECT_TRUE(Consecutive(frames, 1, lastDistance)) << "sensor frames lost";
    EXPECT_TRUE(Consecutive(latchedCounts, latched, counted - 1)) << "encoder counts lost";
    // Both runs are free of gaps by now, so equal lengths mean one count per frame.
    EXPECT_EQ(latchedCounts.size(), frames.size())
        << "one encoder value behind every sensor frame, not the adapter's own rate";
}

}  // namespace
