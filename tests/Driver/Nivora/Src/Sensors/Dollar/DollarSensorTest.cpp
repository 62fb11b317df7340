// The dollar command set against the simulated controller on loopback TCP,
// through a test-only class for type code 15 (the real controllers bring
// their own status answers).
#include "AsciiSensorSim.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"
#include "Support/SimOpen.h"

#include "Src/Core/SensorCommandLog.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Sensors/Dollar/ControllerZK/SensorKH1466.h"
#include "Src/Sensors/Dollar/DollarFrames.h"
#include "Src/Sensors/Dollar/SensorZK.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// The smallest concrete sensor these tests need. It answers the type questions with fixed values,
// and its status handler ignores the answer bytes and returns what VerifyNoSensorError gives.
class DollarTestSensor : public SensorZK {
public:
    explicit DollarTestSensor(XJLogFileList& logs) : SensorZK(logs) {}
    bool IsInterfaceSupported(int32 interfaceType) override
    {
        // An interfaceType of 0 asks about the interface set in m_InterfaceType; other values are
        // looked up as given.
        return SensorTypeSupportsInterface(15, interfaceType == 0 ? m_InterfaceType : interfaceType);
    }
    int32 SensorType() override { return 15; }
    const char* SensorTypeName() override { return "KH0366"; }
    ERR_CODE InterpretGetStatus(const char*, int32, ParamExchange&) override { return VerifyNoSensorError(); }
};

// The sensor of type 28, whose commands carry binary blocks; it has no
// version command, so it takes whatever answers.
class DollarBlockSensor : public SensorZK {
public:
    explicit DollarBlockSensor(XJLogFileList& logs) : SensorZK(logs) {}
    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override { return 28; }
    const char* SensorTypeName() override { return "KH1466"; }
    ERR_CODE DetectSensor(ParamExchange& params, bool, double*) override
    {
        // The empty string stands where a version answer would go, so detection does not depend on
        // a $VER reply.
        return HandleDetectedDevice(params, XJStringA(), false, true);
    }
    ERR_CODE InterpretGetStatus(const char*, int32, ParamExchange&) override { return VerifyNoSensorError(); }
};

// The KH1466 reader keeps whole frames only: whatever the pieces the
// bytes come in, the ring gets the whole frames in order and the damaged
// ones are told as dropped. One value a frame: 3-byte groups 00, 01, 10.
std::string KH1466Frame(int32 v)
{
    // The top two bits mark a byte's place in the frame and the low six carry the value, lowest
    // bits first: 997 becomes 0x25, 0x4F, 0x80. Three groups hold 18 bits, and the largest value
    // used here, 39 * 997 = 38883, fits. No valid byte starts with the bits 11.
    return {char(v & 0x3F), char(0x40 | ((v >> 6) & 0x3F)), char(0x80 | ((v >> 12) & 0x3F))};
}

// The sensor's data interface, as after an open, with a ring of 4 KiB.
FakeHWInterface* AttachRing(SensorKH1466& sensor)
{
    // The ring gets its size from the parameter in InitBuffer, so that call comes before
    // OpenInterface, and the sensor sees the device only once both are done. The tests put bytes
    // in through the returned pointer. They inject 121 bytes at most, so a full ring can't be the
    // cause of a difference.
    FakeHWInterface* dev = new FakeHWInterface(&sensor, sensor.GetSensorLogs());
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    dev->InitBuffer(params);
    dev->OpenInterface(params);
    sensor.m_hwIf[0].store(dev);
    return dev;
}

std::string RingBytes(HWInterface& dev)
{
    // The string is sized to the fill level first because Peek writes straight into it. With an
    // empty ring the size is 0, and &ring[0] is still a valid address, that of the string's
    // terminator.
    std::string ring(size_t(dev.m_RingBuffer.BufferFilled()), '\0');
    int32 copied = 0;
    dev.m_RingBuffer.Peek(reinterpret_cast<uint8*>(&ring[0]), 0, int32(ring.size()), &copied);
    return ring;
}

TEST(DollarReader, WholeFramesReachTheRingWhateverThePieces)
{
    std::string whole;
    for (int32 v = 0; v < 40; ++v) {
        whole += KH1466Frame(v * 997);
    }
    // Damage: a frame's first two bytes lost, then two stray bytes, later one more.
    std::string damaged = whole.substr(0, 30) + whole.substr(32, 1) + std::string(2, char(0xC1)) + whole.substr(33);
    // The 33 bytes before the first undamaged later frame were replaced by 30 + 1 + 2 = 33, so
    // offsets from there on match those in whole. Offset 90 is thus the border between two frames.
    // 0x05 looks like a frame's first byte but is followed by another first byte, so it must be
    // dropped alone, without harm to its neighbour.
    damaged.insert(90, 1, char(0x05));
    // Only the frame at offsets 30 to 32 is lost: 39 of 40 frames remain, 117 bytes. The stray
    // 0x05 costs no frame.
    std::string expected = whole.substr(0, 30) + whole.substr(33);
    struct Case {
        const char* name;
        const std::string* bytes;
        const std::string* ring;
    };
    // For the undamaged case both pointers name the same string; the log check below relies on
    // that.
    const Case cases[] = {{"whole frames", &whole, &whole}, {"damaged frames", &damaged, &expected}};
    for (const Case& c : cases) {
        // Two pieces cut at every offset, and pieces of 1, 2, 5 and 64 bytes.
        std::vector<std::vector<size_t>> cuts;
        // Both ends are included on purpose: cut 0 makes the first piece empty and a cut at the
        // full size makes the last one empty, so the reader also meets a call without data.
        for (size_t cut = 0; cut <= c.bytes->size(); ++cut) {
            cuts.push_back({cut});
        }
        for (size_t step : {1, 2, 5, 64}) {
            std::vector<size_t> every;
            // Both inputs are longer than 64 bytes, so even the largest step gives one cut. The
            // list is never empty, and at[0] in the messages below exists.
            for (size_t at = step; at < c.bytes->size(); at += step) {
                every.push_back(at);
            }
            cuts.push_back(every);
        }
        for (const std::vector<size_t>& at : cuts) {
            // The reader keeps a half frame between calls, so a sensor used for an earlier cutting
            // could carry bytes over into this one.
            XJLogFileList logs;
            SensorKH1466 sensor(logs);
            FakeHWInterface* dev = AttachRing(sensor);
            // The capture has to stand before the first piece goes in, or an early message about
            // dropped frames would be missed.
            LogCapture log(sensor.GetSensorLogs());
            size_t from = 0;
            for (size_t cut : at) {
                dev->Inject(c.bytes->substr(from, cut - from), 1.0);
                from = cut;
            }
            dev->Inject(c.bytes->substr(from), 1.0);
            const std::string ring = RingBytes(*dev);
            ASSERT_EQ(ring, *c.ring) << c.name << ", first cut at " << at[0] << " of " << at.size();
            // This compares pointers, not contents: equal pointers mark the undamaged case, where
            // the message must not appear. A reader that dropped good frames, or dropped damaged
            // ones silently, fails here or in the line above.
            EXPECT_EQ(log.Contains("damaged frames dropped"), c.ring != c.bytes)
                << c.name << ", first cut at " << at[0];
        }
    }
}

// Bytes that come while a command runs go in as they come; the half frame
// held back before it goes in first, so that its rest is not a loss nobody
// tells (a link that carries answers and data, or the last bytes of a gone
// link read by the command's failed send).
TEST(DollarReader, AHalfFrameHeldBackWhenACommandBeginsIsKept)
{
    std::string whole;
    for (int32 v = 0; v < 20; ++v) {
        whole += KH1466Frame(v * 997);
    }
    for (size_t cut = 1; cut < 3; ++cut) {
        SCOPED_TRACE(cut);
        XJLogFileList logs;
        SensorKH1466 sensor(logs);
        FakeHWInterface* dev = AttachRing(sensor);
        // Ten whole frames and 1 or 2 bytes of the eleventh: 31 or 32 bytes go in, and the ring
        // may show only 30 of them.
        const size_t held = 10 * 3 + cut;
        dev->Inject(whole.substr(0, held), 1.0);
        EXPECT_EQ(30, dev->m_RingBuffer.BufferFilled());
        // A depth above zero is what tells the reader that a command is running. It is set by
        // hand, so no real command and no link are needed.
        sensor.m_SensorCommandDepth.store(1);
        dev->Inject(whole.substr(held), 1.0);
        sensor.m_SensorCommandDepth.store(0);
        const std::string ring = RingBytes(*dev);
        // Compared as a bool so that a failure prints the two sizes instead of the binary
        // contents.
        EXPECT_TRUE(ring == whole) << ring.size() << " of " << whole.size();
    }
}

// Bytes a command let in as they came may end inside a frame; its rest,
// the first bytes after the command, joins it in the ring instead of being
// dropped as bytes before the first frame.
TEST(DollarReader, TheRestOfAFrameBegunDuringACommandJoinsIt)
{
    std::string whole;
    for (int32 v = 0; v < 20; ++v) {
        whole += KH1466Frame(v * 997);
    }
    for (size_t cut = 1; cut < 3; ++cut) {
        for (const size_t piece : {size_t(1), size_t(64)}) {
            SCOPED_TRACE(std::to_string(cut) + " bytes of the frame during the command, then pieces of " +
                         std::to_string(piece));
            XJLogFileList logs;
            SensorKH1466 sensor(logs);
            FakeHWInterface* dev = AttachRing(sensor);
            // 15 bytes are five whole frames, so nothing is held back when the command begins. The
            // split frame therefore starts entirely within the command, unlike in the test before.
            dev->Inject(whole.substr(0, 15), 1.0);
            sensor.m_SensorCommandDepth.store(1);
            const size_t during = 10 * 3 + cut;
            dev->Inject(whole.substr(15, during - 15), 1.0);
            sensor.m_SensorCommandDepth.store(0);
            // With pieces of 1 and a cut after one byte, the frame's last two bytes come in two
            // separate calls, so the reader must remember the open frame over more than one call.
            // With 64 the rest comes at once, together with the frames after it; substr stops at
            // the end by itself.
            for (size_t at = during; at < whole.size(); at += piece) {
                dev->Inject(whole.substr(at, piece), 1.0);
            }
            const std::string ring = RingBytes(*dev);
            EXPECT_TRUE(ring == whole) << ring.size() << " of " << whole.size();
        }
    }
}

// A clear before a command drops the half frame held back with the ring's
// bytes: both are unread data it cleared, told as one count, so that no
// part of a frame goes untold.
TEST(DollarReader, AHalfFrameHeldBackCountsWithTheClearedBytes)
{
    std::string whole;
    for (int32 v = 0; v < 20; ++v) {
        whole += KH1466Frame(v * 997);
    }
    for (size_t cut = 1; cut < 3; ++cut) {
        SCOPED_TRACE(cut);
        XJLogFileList logs;
        SensorKH1466 sensor(logs);
        FakeHWInterface* dev = AttachRing(sensor);
        dev->Inject(whole.substr(0, 10 * 3 + cut), 1.0);
        ASSERT_EQ(30, dev->m_RingBuffer.BufferFilled());
        // As the network interface clears: the owner's half frame, then the ring.
        dev->m_LastClearedBytes.store(0);
        // No data and length 0: this call makes the reader give up its half frame. It has to come
        // before ClearBuffers, so that the held bytes are part of the same clear.
        sensor.ProcessReadDataToRingBuffer(nullptr, 0, dev, 0.0);
        EXPECT_EQ(0, dev->ClearBuffers(false, false));
        // The 30 bytes in the ring and the 1 or 2 held back make 31 or 32. The counter was set to
        // 0 first, so the number comes from these two calls alone.
        EXPECT_EQ(int32(30 + cut), dev->m_LastClearedBytes.load());
        EXPECT_EQ(0, dev->m_RingBuffer.BufferFilled());
    }
}

std::string S(const XJStringA& t)
{
    // Built from the length and not from the terminator, so zero bytes inside binary answers
    // survive; the block tests compare such data.
    return std::string(t.c_str(), size_t(t.GetLength()));
}

std::string TextOf(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
    // The marker keeps an absent parameter apart from an empty one: tests that expect "" also
    // prove that the parameter was set.
    return e ? S(e->m_StringValue) : "<missing>";
}

double DoubleOf(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::DOUBLE);
    // -12345.0 marks an absent parameter. A test may expect it, to show that a command set no such
    // value.
    return e ? e->GetDouble() : -12345.0;
}

// Gives a test its own simulator and a sensor already opened on it. The lines the simulator
// records therefore begin with those of the opening, and a test that looks at what it sent reads
// the last line or compares counts.
class DollarOnTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("KH0366", &error)) << error;
        // The command set alone: no value groups between the answers.
        m_Sim.RemoveEntry("stream", "kind");
        // The simulator must be listening before OpenSensor, which reads the port from it.
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Sensor.reset(new DollarTestSensor(m_Logs));
        ASSERT_EQ(OpenSensor(), 0) << S(m_Sensor->m_SensorErrorMsg.GetText());
    }
    ERR_CODE OpenSensor()
    {
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemotePort", int32_t(m_Sim.TcpPort()), true);
        p.SetParameter("IP_AutomaticMode", int32_t(0), true);
        return OpenOnSimulator(*m_Sensor, p);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, for example while loading
        // the model, and then there is no sensor yet. The sensor goes before the simulator stops,
        // so that closing still finds its peer.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    ERR_CODE Run(ParamExchange& p) { return m_Sensor->SensorCommand(p); }
    // The newest line the simulator recorded, with its line end, or an empty string when there is
    // none. After a refused command it still shows the line before, so it can't prove that nothing
    // was sent.
    std::string LastLine() const
    {
        const std::vector<std::string> lines = m_Sim.Commands();
        return lines.empty() ? std::string() : lines.back();
    }
    std::string Error() const { return S(m_Sensor->m_SensorErrorMsg.GetText()); }

    AsciiSensorSim m_Sim;
    // Declared before m_Sensor and so destroyed after it, since the sensor is constructed with a
    // reference to these logs.
    XJLogFileList m_Logs;
    std::unique_ptr<DollarTestSensor> m_Sensor;
};

TEST_F(DollarOnTcp, OpensByItsVersionAndSplitsIt)
{
    ASSERT_FALSE(m_Sim.Commands().empty());
    EXPECT_EQ(m_Sim.Commands().front(), "$VER\r\n");
    m_Sim.SetEntry("answer", "VER", "A;1.2;B\r\n");
    ParamExchange p{XJStringA("Get_Version")};
    ASSERT_EQ(Run(p), 0) << Error();
    EXPECT_EQ(TextOf(p, "SA_Version"), "A;1.2;B");
    EXPECT_EQ(TextOf(p, "SA_Name"), "A");
    EXPECT_EQ(TextOf(p, "SA_Softwareversion"), "1.2");
    EXPECT_EQ(TextOf(p, "SA_ArticleNumber"), "B");

    // Without semicolons there is nothing to split: the whole text stays in SA_Version, and
    // SA_Name is present but empty.
    m_Sim.SetEntry("answer", "VER", "plain");
    ParamExchange plain{XJStringA("Get_Version")};
    ASSERT_EQ(Run(plain), 0) << Error();
    EXPECT_EQ(TextOf(plain, "SA_Version"), "plain");
    EXPECT_EQ(TextOf(plain, "SA_Name"), "");
}

TEST_F(DollarOnTcp, RateIndexAndSampleTimeLinesAndTheirPauses)
{
    ParamExchange sr{XJStringA("Set_SRIndex")};
    sr.SetParameter("SP_SRIndex", int32_t(3), true);
    ASSERT_EQ(Run(sr), 0) << Error();
    EXPECT_EQ(LastLine(), "$SRA3\r\n");
    // Index 3 means a rate of 15.625, and 320 * 15.625 = 5000. The sample time of 1000 below gives
    // the same product, 5 * 1000, so the pause grows as the rate falls.
    EXPECT_DOUBLE_EQ(DoubleOf(sr, "CP_SleepBeforeSensorAnswer"), 320.0);

    ParamExchange own{XJStringA("Set_SRIndex")};
    own.SetParameter("SP_SRIndex", int32_t(9), true);
    own.SetParameter("CP_SleepBeforeSensorAnswer", 5.0, true);
    ASSERT_EQ(Run(own), 0) << Error();
    // A pause the caller brings along is kept and not replaced by the calculated one.
    EXPECT_DOUBLE_EQ(DoubleOf(own, "CP_SleepBeforeSensorAnswer"), 5.0);

    // The set keyword changed the simulator's answer of its get keyword.
    ParamExchange get{XJStringA("Get_SRIndex")};
    ASSERT_EQ(Run(get), 0) << Error();
    EXPECT_EQ(get.FindParameter("SA_SRIndex", ParamExchange::INT32)->GetInt(), 9);
    EXPECT_EQ(m_Sensor->m_SRIndex.load(), -1) << "no apply step keeps the index";

    ParamExchange st{XJStringA("Set_SampleTime")};
    st.SetParameter("SP_SampleTime", 1000.0, true);
    ASSERT_EQ(Run(st), 0) << Error();
    EXPECT_EQ(LastLine(), "$STI1000\r\n");
    EXPECT_DOUBLE_EQ(DoubleOf(st, "CP_SleepBeforeSensorAnswer"), 5.0);
    EXPECT_DOUBLE_EQ(DoubleOf(st, "SA_SampleTime"), 1000.0);
    EXPECT_DOUBLE_EQ(m_Sensor->m_SampleTime.load(), 1000.0);
    EXPECT_DOUBLE_EQ(m_Sensor->CalcSamplerate(), 1000.0);

    ParamExchange longTime{XJStringA("Set_SampleTime")};
    longTime.SetParameter("SP_SampleTime", 500000.0, true);
    m_Sim.SetEntry("answer", "STI", "500000;500000");
    // The caller's own pause spares the test the long calculated one, which the build test below
    // checks without a link.
    longTime.SetParameter("CP_SleepBeforeSensorAnswer", 1.0, true);
    ASSERT_EQ(Run(longTime), 0) << Error();
    EXPECT_EQ(LastLine(), "$STI500000\r\n");
    ParamExchange fraction{XJStringA("Set_SampleTime")};
    fraction.SetParameter("SP_SampleTime", 0.5, true);
    m_Sim.SetEntry("answer", "STI", "0.5;0.5");
    ASSERT_EQ(Run(fraction), 0) << Error();
    EXPECT_EQ(LastLine(), "$STI0.5\r\n");
    // For so short a sample time no pause is added at all: the parameter is absent, not zero.
    EXPECT_DOUBLE_EQ(DoubleOf(fraction, "CP_SleepBeforeSensorAnswer"), -12345.0);
}

TEST(DollarBuild, SleepOfALongSampleTimeIsCapped)
{
    XJLogFileList logs;
    DollarTestSensor sensor(logs);
    ParamExchange p{XJStringA("Set_SampleTime")};
    p.SetParameter("SP_SampleTime", 500000.0, true);
    XJBinaryBuffer line;
    // BuildCommand only fills the line and the parameters, so the long pause is checked without
    // being waited for.
    ASSERT_EQ(sensor.BuildCommand(p, line), 0);
    // In proportion to the 5 for a sample time of 1000, 500000 would give 2500; the cap holds it
    // at 1900.
    EXPECT_DOUBLE_EQ(DoubleOf(p, "CP_SleepBeforeSensorAnswer"), 1900.0);
    EXPECT_DOUBLE_EQ(DollarFrames::SamplerateOfSRIndex(3), 15.625);
}

TEST_F(DollarOnTcp, ErrorRepliesGiveTheirTextAndCode)
{
    struct Case {
        const char* command;
        const char* keyword;
        const char* param;
        const char* reply;
        ERR_CODE code;
    };
    const Case cases[] = {
        {"Set_SRIndex", "SRA", "SP_SRIndex", "WRONG STATE", ERR_SENSOR_ANSWER_ERROR},
        {"Set_SampleTime", "STI", "SP_SampleTime", "ERROR DATARATE TO HIGH", ERR_SENSOR_ANSWER_WARNING},
    };
    for (const Case& c : cases) {
        m_Sim.SetEntry("error", c.keyword, c.reply);
        ParamExchange p{XJStringA(c.command)};
        // The sample time is passed as a double and the rate index as an int32. The index also
        // gets a short pause, since index 3 would otherwise wait 320.
        if (std::string(c.param) == "SP_SampleTime") {
            p.SetParameter(c.param, 10.0, true);
        } else {
            p.SetParameter(c.param, int32_t(3), true);
            p.SetParameter("CP_SleepBeforeSensorAnswer", 1.0, true);
        }
        EXPECT_EQ(Run(p), c.code) << c.command;
        EXPECT_EQ(TextOf(p, "SA_ErrorText"), c.reply) << c.command;
        EXPECT_NE(Error().find(std::string("Sensor command (") + c.command + ") failed at sensor!"), std::string::npos)
            << Error();
        // Entries stay in the simulator until removed.
        m_Sim.RemoveEntry("error", c.keyword);
    }
}

TEST_F(DollarOnTcp, AnOkAmongTheValuesIsNoSuccess)
{
    // Values that hold "OK", then an error reply: the error counts.
    m_Sim.SetEntry("raw", "VER", "$VERBOOK;1;2$WRONG STATE\r\n");
    ParamExchange p{XJStringA("Get_Version")};
    // The OK sits inside BOOK, ahead of the second '$'. A plain search for OK would take this
    // answer for a success.
    EXPECT_EQ(Run(p), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(TextOf(p, "SA_ErrorText"), "WRONG STATE");
    // Bytes in front of the echo are dropped.
    m_Sim.RemoveEntry("raw", "VER");
    // Four bytes of noise: the escape \x02 ends before the x, which is no hex digit.
    m_Sim.SetEntry("noise", "VER", "\x01\x02xx");
    ParamExchange again{XJStringA("Get_Version")};
    EXPECT_EQ(Run(again), 0) << Error();
}

TEST_F(DollarOnTcp, SilentDeviceEndsWaitingForTheEcho)
{
    m_Sim.SetEntry("silent", "VER", "");
    SimAnswerMargin(*m_Sensor, false);
    ParamExchange p{XJStringA("Get_Version")};
    // A timeout given with the command keeps the wait for the silent device short.
    p.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
    EXPECT_EQ(Run(p), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_NE(Error().find("Waiting for '$VER'"), std::string::npos) << Error();
}

TEST_F(DollarOnTcp, AddressFieldsThatWouldChangeTheLineAreRefused)
{
    struct Case {
        const char* name;
        const char* address;
        ERR_CODE code;
    };
    // A comma inside the address would add a field to the line, and a line end would finish it
    // early and let the rest go out as a command of its own.
    const Case cases[] = {
        {"plain address", "169.254.1.2", 0},
        {"field separator", "1.2.3.4,5", ERR_WRONG_PARAMETER},
        {"line end", "1.2.3.4\r\n$FDE", ERR_WRONG_PARAMETER},
    };
    for (const Case& c : cases) {
        // The count is taken before the command because a refusal must leave it unchanged.
        const size_t before = m_Sim.Commands().size();
        ParamExchange p{XJStringA("Set_IPConfiguration")};
        p.SetParameter("SP_DHCPEnabled", int32_t(0), true);
        p.SetParameter("SP_Address", XJStringA(c.address), true);
        p.SetParameter("SP_SubnetMask", XJStringA("255.255.0.0"), true);
        p.SetParameter("SP_Gateway", XJStringA("169.254.1.1"), true);
        EXPECT_EQ(Run(p), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(LastLine(), std::string("$IPS0,") + c.address + ",255.255.0.0,169.254.1.1\r\n");
        } else {
            EXPECT_EQ(m_Sim.Commands().size(), before) << c.name << ": nothing is sent";
        }
    }
    ParamExchange login{XJStringA("Login")};
    // Quotes don't protect the comma: it would still split the login line, so the password is
    // refused. The next login shows that outer blanks and quotes are taken off before sending.
    login.SetParameter("SP_Password", XJStringA("\"se,cret\""), true);
    EXPECT_EQ(Run(login), ERR_WRONG_PARAMETER);
    ParamExchange ok{XJStringA("Login")};
    ok.SetParameter("SP_Password", XJStringA(" \"secret\" "), true);
    EXPECT_EQ(Run(ok), 0) << Error();
    EXPECT_EQ(LastLine(), "$LGIsecret\r\n");
}

TEST_F(DollarOnTcp, BlockReadTakesItsHexFieldsAndOnlyTheBytesReceived)
{
    struct Case {
        const char* name;
        const char* body;
        int32 length;
        std::string data;
    };
    // The first literal is split after \x00 because the b that follows is a hex digit and would
    // otherwise become part of the escape. The '$' and the zero byte are data and must not end the
    // block.
    const Case cases[] = {
        {"whole block",
         "01,10,04,a$\x00"
         "b",
         4, std::string("a$\0b", 4)},
        {"block shorter than its length", "01,10,08,ab", 8, "ab"},
    };
    for (const Case& c : cases) {
        // The length is given because the first body holds a zero byte: nine characters of header
        // plus 4 data bytes are 13, plus 2 are 11.
        m_Sim.SetEntry("answer", "RBL", std::string(c.body, c.name[0] == 'w' ? 13 : 11));
        ParamExchange p{XJStringA("Read_Block")};
        p.SetParameter("SP_BlockNumber", int32_t(1), true);
        p.SetParameter("SP_BlockOffset", int32_t(16), true);
        p.SetParameter("SP_BlockLength", int32_t(c.length), true);
        ASSERT_EQ(Run(p), 0) << c.name << ": " << Error();
        // Numbers go out as two hex digits, so the offset 16 is sent as 10 and must come back as
        // 16.
        EXPECT_EQ(LastLine(), "$RBL01,10," + std::string(c.length == 4 ? "04" : "08") + "\r\n") << c.name;
        EXPECT_EQ(p.FindParameter("SA_BlockOffset", ParamExchange::INT32)->GetInt(), 16) << c.name;
        // This is the length the answer states, not the number of bytes received: the short block
        // reports 8 with only 2 bytes of data. Code that reads the data must go by the data's own
        // size.
        EXPECT_EQ(p.FindParameter("SA_BlockLength", ParamExchange::INT32)->GetInt(), c.length) << c.name;
        EXPECT_EQ(TextOf(p, "SA_BlockData"), c.data) << c.name;
    }
}

TEST_F(DollarOnTcp, FlashAndFirmwareLinesEndByTheirOwnRules)
{
    struct Case {
        const char* name;
        const char* key;
        std::string line;
        std::string reply;
        std::string answer;
    };
    const Case cases[] = {
        {"flash erase: eight bytes", "%EFL", "%EFL\r\n", "ERASEDOKmore", "ERASEDOK"},
        {"flash write: up to its terminator", "%WFL", "%WFL0100\r\n", "xxFLASHOKyy", "xxFLASHOK"},
        {"flash write refused", "%WME", "%WME01\r\n", "WRONG LENGTH\r\n", "WRONG LENGTH\r\n"},
        {"firmware line: as many bytes as its first four characters", ":", ":10AB\r\n", "ACK!?", "ACK!"},
    };
    for (const Case& c : cases) {
        m_Sim.SetEntry("raw", c.key, c.reply);
        ParamExchange p{XJStringA("Cmd_Generic")};
        p.SetParameter("SP_CmdStr", XJBinaryBuffer(c.line.data(), int(c.line.size())), true);
        p.SetParameter("CP_SensorAnswerTimeout", 1000.0, true);
        ASSERT_EQ(Run(p), 0) << c.name << ": " << Error();
        EXPECT_EQ(TextOf(p, "SA_CompleteAnswer"), c.answer) << c.name;
        m_Sim.RemoveEntry("raw", c.key);
        // What the answer left behind is not the next answer's business.
        ParamExchange clear{XJStringA("Clear_Buffers")};
        // Reading stops at the end of the expected answer, so "more", "yy" or "?" can still be
        // waiting in the buffer and would stand in front of the next row's answer.
        Run(clear);
    }
}

TEST(DollarBlocks, ABinaryBlockIsReadWholeAndItsOkIsNoSuccess)
{
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("KH0366", &error)) << error;
    sim.RemoveEntry("stream", "kind");
    // 128 bytes that hold a terminator of their own.
    const std::string block = "OK\r\n" + std::string(124, 'b');
    // The block starts with OK and a line end, so a reader that searched for the terminator from
    // the start would stop after "$RDSOK\r\n". Only by counting the 128 bytes first does it reach
    // the real end, after the 7.
    sim.SetEntry("block", "RDS", block);
    sim.SetEntry("answer", "RDS", "7");
    ASSERT_TRUE(sim.StartTcp());
    XJLogFileList logs;
    DollarBlockSensor sensor(logs);
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    open.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    open.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    ASSERT_EQ(OpenOnSimulator(sensor, open), 0) << S(sensor.m_SensorErrorMsg.GetText());

    ParamExchange read{XJStringA("Read_Sensor")};
    ASSERT_EQ(sensor.SensorCommand(read), 0) << S(sensor.m_SensorErrorMsg.GetText());
    EXPECT_EQ(TextOf(read, "SA_CompleteAnswer"), "$RDS" + block + "7OK\r\n");

    // The same block with an error reply behind it: the OK in the binary part must not hide the
    // error.
    sim.SetEntry("raw", "RDS", "$RDS" + block + "$NO SENSOR\r\n");
    ParamExchange failed{XJStringA("Read_Sensor")};
    EXPECT_EQ(sensor.SensorCommand(failed), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(TextOf(failed, "SA_ErrorText"), "NO SENSOR");
    sensor.Close();
    sim.Stop();
}

TEST(DollarLogs, LoginAndPasswordLinesAreMasked)
{
    // What follows the keyword is replaced as a whole, so neither the length nor the number of
    // passwords shows; the line end stays. $LGO shares its first letters with $LGI but carries no
    // secret and is left as it is.
    EXPECT_EQ(S(MaskLoginLine(XJStringA("$LGIsecret\r\n"))), "$LGI ***\r\n");
    EXPECT_EQ(S(MaskLoginLine(XJStringA("$PWDold,new,new\r\n"))), "$PWD ***\r\n");
    EXPECT_EQ(S(MaskLoginLine(XJStringA("$LGO\r\n"))), "$LGO\r\n");
    EXPECT_EQ(S(MaskLoginLine(XJStringA("$SRA3\r\n"))), "$SRA3\r\n");
}

TEST_F(DollarOnTcp, NoPasswordReachesAnyLogLine)
{
    // A sensor takes up the log files there are when it is made: a new one
    // after the capture, gone again before the capture is.
    m_Sensor->Close();
    m_Sensor.reset();
    LogCapture capture(m_Logs);
    // Locals are destroyed in reverse order, so this guard, declared after the capture, removes
    // the sensor first, even when a failed assertion leaves the test early. It holds a reference
    // to the pointer and so also sees the sensor made after it.
    struct Release {
        std::unique_ptr<DollarTestSensor>& sensor;
        ~Release()
        {
            if (sensor) {
                sensor->Close();
            }
            sensor.reset();
        }
    } release{m_Sensor};
    m_Sensor.reset(new DollarTestSensor(m_Logs));
    ASSERT_EQ(OpenSensor(), 0) << Error();
    ParamExchange login{XJStringA("Login")};
    login.SetParameter("SP_Password", XJStringA("secret12"), true);
    ASSERT_EQ(Run(login), 0) << Error();
    // The device gets the password in clear; masking concerns the logs alone.
    EXPECT_EQ(LastLine(), "$LGIsecret12\r\n");
    ParamExchange change{XJStringA("Set_Password")};
    change.SetParameter("SP_OldPassword", XJStringA("secret12"), true);
    change.SetParameter("SP_NewPassword", XJStringA("fresh345"), true);
    ASSERT_EQ(Run(change), 0) << Error();
    EXPECT_EQ(LastLine(), "$PWDsecret12,fresh345,fresh345\r\n");
    const std::string logged = capture.Text();
    // Without this check an empty log would pass the two searches below.
    EXPECT_NE(logged.find("Login"), std::string::npos) << "the commands are logged";
    EXPECT_EQ(logged.find("secret12"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("fresh345"), std::string::npos) << logged;
}

TEST(DollarBuild, BlockLengthMustMatchItsData)
{
    XJLogFileList logs;
    DollarTestSensor sensor(logs);
    ParamExchange p{XJStringA("Write_Block")};
    p.SetParameter("SP_BlockNumber", int32_t(1), true);
    p.SetParameter("SP_BlockOffset", int32_t(0), true);
    p.SetParameter("SP_BlockLength", int32_t(4), true);
    p.SetParameter("SP_BlockData", XJBinaryBuffer("12345", 5), true);
    XJBinaryBuffer line;
    EXPECT_EQ(sensor.BuildCommand(p, line), ERR_WRONG_PARAMETER);
    EXPECT_NE(
        S(sensor.m_SensorErrorMsg.GetText()).find("Length of parameter SP_BlockData must be equal to SP_BlockLength!"),
        std::string::npos);
    // The line is filled although the command is refused, so a caller has to look at the return
    // code before using it. The data follows the length 04 directly, without a comma.
    EXPECT_EQ(std::string(line.c_str(), size_t(line.GetLength())), "$WBL01,00,0412345\r\n");
}

TEST(DollarAnswers, StructureChecksInOrder)
{
    struct Case {
        const char* name;
        std::string answer;
        ERR_CODE code;
        const char* text;
        const char* reply;
    };
    const Case cases[] = {
        {"three bytes", "$SR", ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 4 byte", ""},
        {"no dollar", "SRA3OK\r\n", ERR_UNKNOWN_SENSOR_ANSWER, "Missing '$' at start", ""},
        {"another keyword", "$STI3OK\r\n", ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, "", ""},
        {"success", "$SRA3OK\r\n", 0, nullptr, ""},
        {"error reply", "$SRA$WRONG STATE\r\n", ERR_SENSOR_ANSWER_ERROR, nullptr, "WRONG STATE"},
        {"warning reply", "$STI$ERROR DATARATE TO HIGH\r\n", ERR_SENSOR_ANSWER_ERROR, nullptr,
         "ERROR DATARATE TO HIGH"},
        {"binary OK then error", std::string("$SRA\x00OK\r\n$NO SENSOR\r\n", 20), ERR_SENSOR_ANSWER_ERROR, nullptr,
         "NO SENSOR"},
    };
    for (const Case& c : cases) {
        const DollarFrames::AnswerCheck r = DollarFrames::CheckAnswer(c.answer.data(), int32(c.answer.size()), "SRA");
        // The loop checks against the keyword SRA throughout, so the $STI row must come out as a
        // mismatch. Its text and reply are not compared; the call after the loop checks that
        // answer with its own keyword.
        const ERR_CODE expected =
            std::string(c.name) == "warning reply" ? ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND : c.code;
        EXPECT_EQ(r.code, expected) << c.name;
        if (expected == c.code) {
            // EXPECT_STREQ tells a null text from an empty one: a mismatch must give "", while a
            // success or an error reply from the device must give null.
            EXPECT_STREQ(r.text, c.text) << c.name;
            EXPECT_EQ(S(r.errorReply), c.reply) << c.name;
        }
    }
    const DollarFrames::AnswerCheck warning = DollarFrames::CheckAnswer("$STI$ERROR DATARATE TO HIGH\r\n", 29, "STI");
    EXPECT_EQ(warning.code, ERR_SENSOR_ANSWER_WARNING);

    ParamExchange info;
    // Fields are a three-letter tag followed directly by the value. Known tags get a full name, as
    // ANO becomes SA_ArticleNumber; the unknown XYZ keeps its letters as SA_XYZ. The blank before
    // SNO and the comma at the end must do no harm.
    const std::string coi = "ANO2984511,NAMKH0366, SNO1234,XYZabc,";
    DollarFrames::ParseControllerInfo(coi.data(), int32(coi.size()), info);
    EXPECT_EQ(TextOf(info, "SA_ArticleNumber"), "2984511");
    EXPECT_EQ(TextOf(info, "SA_ControllerName"), "KH0366");
    EXPECT_EQ(TextOf(info, "SA_SerialNumber"), "1234");
    EXPECT_EQ(TextOf(info, "SA_XYZ"), "abc");
}

TEST_F(DollarOnTcp, NetworkSettingsAndControllerInfoAnswers)
{
    ParamExchange ip{XJStringA("Get_IPConfiguration")};
    ASSERT_EQ(Run(ip), 0) << Error();
    EXPECT_EQ(ip.FindParameter("SA_DHCPEnabled", ParamExchange::INT32)->GetInt(), 0);
    EXPECT_EQ(TextOf(ip, "SA_Address"), "169.254.168.150");
    EXPECT_EQ(TextOf(ip, "SA_SubnetMask"), "255.255.0.0");
    EXPECT_EQ(TextOf(ip, "SA_Gateway"), "169.254.168.1");

    ParamExchange info{XJStringA("Get_ControllerInfo")};
    ASSERT_EQ(Run(info), 0) << Error();
    EXPECT_EQ(TextOf(info, "SA_ControllerName"), "KH0366");
    EXPECT_EQ(TextOf(info, "SA_Softwareversion"), "1.2");

    m_Sim.SetEntry("answer", "IPS?", "x");
    ParamExchange broken{XJStringA("Get_IPConfiguration")};
    // An answer of just "x" yields no value for the first field, so the command fails and names
    // that field instead of returning settings with gaps.
    EXPECT_EQ(Run(broken), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(Error().find("Missing parameter SA_DHCPEnabled in sensor answer"), std::string::npos) << Error();
}

TEST_F(DollarOnTcp, DataRateWaitsForAveragingAndTrigger)
{
    // -1 means not yet known. As long as that holds, the data rate is 0.0 and not an estimate.
    EXPECT_EQ(m_Sensor->m_AvrType.load(), -1);
    EXPECT_EQ(m_Sensor->m_SampleTime.load(), -1.0);
    EXPECT_DOUBLE_EQ(m_Sensor->CalcDatarate(), 0.0);
    for (const char* get : {"Get_AvrType", "Get_Trigger"}) {
        ParamExchange p{XJStringA(get)};
        ASSERT_EQ(Run(p), 0) << get << ": " << Error();
    }
    m_Sensor->m_AvrNbr.store(4);
    m_Sensor->m_SRIndex.store(3);
    // The returned rate is not used; the call is made so that the new index is taken into account
    // before the data rate is asked for.
    m_Sensor->CalcSamplerate();
    // The full rate of index 3 is expected, not 15.625 / 4: with the averaging type and trigger
    // read from the simulator, the averaging number of 4 does not lower it.
    EXPECT_DOUBLE_EQ(m_Sensor->CalcDatarate(), 15.625);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
}

}  // namespace
