/*
 * Runs the driver against a simulated FTDI back end and checks both directions: bytes and register
 * operations that reach the adapter, and words, times, error counts and log lines that come back.
 * Input is queued in the simulator, taken in by ReadFTDIDriver and then fetched per channel with
 * GetChannelData, or through ProcessRegisterAnswer for register words. Opening the device already
 * causes register traffic, so OpenClean drops the recorded bytes before a test looks at its own.
 * In a word the payload is the high byte and the tag the low one.
 */
#include "Src/Drivers/QJ8669_USBDrv.h"

#include "Support/LogCapture.h"
#include "UsbAdapterSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using QJ8669_USBFrames::MakeTag;
using QJ8669_USBFrames::MakeWord;

namespace {

typedef std::vector<uint8> Bytes;

// Keeps the payloads and drops the tags, so 0x6100 gives 'a'; a test that cares about positions
// has to look at the words themselves.
std::string Payloads(const std::vector<uint16>& words)
{
    std::string s;
    for (uint16 w : words) {
        s += char(w >> 8);
    }
    return s;
}

// The setup goes from back end to adapter to driver to log capture, because each step uses the one
// before it. The adapter added first is device 0, the number that Open() passes.
class UsbDrvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftdi.Install();
        sim = ftdi.AddAdapter("1001", 4);
        drv.reset(new QJ8669_USBDrv(logs));
        log.reset(new LogCapture(drv->m_LogList));
    }

    // The capture was built on the driver's m_LogList, so it has to go first; in the other order
    // it would outlive the list it refers to.
    void TearDown() override
    {
        log.reset();
        drv.reset();
    }

    bool Open()
    {
        ParamExchange p;
        p.SetParameter("CP_DeviceNumber", int32_t(0), true);
        return drv->OpenDevice(p);
    }

    // A new driver object on the same adapter.
    void Recreate()
    {
        log.reset();
        // reset() destroys the old driver after the new one is constructed, so both exist for a
        // moment. The new one is not opened before the caller does it.
        drv.reset(new QJ8669_USBDrv(logs));
        log.reset(new LogCapture(drv->m_LogList));
    }

    void OpenClean()
    {
        ASSERT_TRUE(Open());
        sim->ClearWritten();
    }

    std::vector<uint16> TakeChannel(int ch, double* time = nullptr)
    {
        std::vector<uint16> words;
        double t = 0.0;
        drv->GetChannelData(ch, words, t);
        if (time) {
            *time = t;
        }
        return words;
    }

    FakeFtdiBackend ftdi;
    std::shared_ptr<UsbAdapterSim> sim;
    XJLogFileList logs;
    std::unique_ptr<QJ8669_USBDrv> drv;
    std::unique_ptr<LogCapture> log;
};

}  // namespace

// Opening is a fixed sequence, and the indexes below depend on it: entry 0 writes the enable code,
// entries 1 to 7 read registers, entry 8 is the masked update of the streams. Operation types are
// 0 for write, 1 for read and 2 for update.
TEST_F(UsbDrvTest, OpenReadsRevisionOptionAndBaudRates)
{
    sim->SetHardware(1, 7, 1);
    // Register 2 belongs to channel 1 and holds the divider minus one: 68 means 69, and 48,000,000
    // / 69 gives 695652 baud.
    sim->SetRegister(2, 68);
    ASSERT_TRUE(Open());
    const std::vector<UsbAdapterSim::RegisterOp> ops = sim->RegisterOps();
    ASSERT_GE(ops.size(), 9u);
    EXPECT_EQ(ops[0].type, 0);
    EXPECT_EQ(ops[0].address, 24);
    EXPECT_EQ(ops[0].value, QJ8669_USBDrv::kWriteEnableCode);
    const uint16 reads[] = {28, 34, 0, 2, 4, 6, 32};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(ops[1 + i].type, 1) << i;
        EXPECT_EQ(ops[1 + i].address, reads[i]) << i;
    }
    // All streams off: no channel is in use yet.
    EXPECT_EQ(ops[8].type, 2);
    EXPECT_EQ(ops[8].address, 16);
    EXPECT_EQ(ops[8].mask, 0x1F00);
    EXPECT_EQ(ops[8].value & 0x1F00, 0);

    EXPECT_EQ(drv->GetStoredHWRevision(), 1);
    EXPECT_EQ(drv->GetStoredOption(), 1);
    EXPECT_TRUE(drv->CheckHWRevision(QJ8669_USBDrv::HW_REF1));
    EXPECT_TRUE(drv->CheckOption(1));
    uint32 real = 0;
    // No rate has been requested yet, so the return value and real both come from the divider;
    // after a Set call the two can differ.
    EXPECT_EQ(drv->GetBaudrate(1, &real), 695652u);
    EXPECT_EQ(real, 695652u);
    EXPECT_EQ(drv->GetBaudrate(0, &real), 115108u);
    EXPECT_EQ(drv->GetRS422Baudrate(&real), 115108u);
    EXPECT_TRUE(log->Contains("QJ8669_USBDrv::GetHWRevision"));
}

TEST_F(UsbDrvTest, AdapterThatDoesNotAnswerIsNotOpened)
{
    sim->SetAnswerReads(false);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(drv->IsDeviceOpen());
    EXPECT_FALSE(ftdi.DeviceAt(0).open);
    EXPECT_EQ(drv->m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
    EXPECT_NE(drv->m_ErrorMsg.GetText().Find("QJ8669_USB adapter does not answer register reads!"), -1);
    EXPECT_TRUE(log->Contains("Timeout reading register"));
    // Revision 0 exists, so a revision that could not be read must not pass for it.
    EXPECT_FALSE(drv->CheckHWRevision(0));
}

// Two failures are told apart: a device number with no adapter behind it, and a missing
// CP_DeviceNumber. The second uses its own driver, so the first error cannot be mistaken for its
// result.
TEST_F(UsbDrvTest, OpenOfAMissingDeviceFails)
{
    ParamExchange p;
    p.SetParameter("CP_DeviceNumber", int32_t(3), true);
    EXPECT_FALSE(drv->OpenDevice(p));
    EXPECT_EQ(drv->m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
    ParamExchange none;
    QJ8669_USBDrv other(logs);
    EXPECT_FALSE(other.OpenDevice(none));
    EXPECT_EQ(other.m_ErrorMsg.GetErrorCode(), ERR_NOT_FOUND);
}

// The simulated adapter has option 1, yet the driver reports 0: on revision 0 it does not read
// register 34, neither while opening nor in GetOption. ok is still true, because 0 is the answer
// there and not a failed read.
TEST_F(UsbDrvTest, RevisionZeroHasNoOption)
{
    sim->SetHardware(0, 3, 1);
    ASSERT_TRUE(Open());
    EXPECT_EQ(drv->GetStoredHWRevision(), 0);
    EXPECT_EQ(drv->GetStoredOption(), 0);
    EXPECT_EQ(sim->CountOps(1, 34), 0);
    EXPECT_TRUE(log->Contains("Leave, CheckHWRevision (HW_REF1) returned false, so return 0"));
    bool ok = false;
    EXPECT_EQ(drv->GetOption(&ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sim->CountOps(1, 34), 0);
    EXPECT_FALSE(drv->CheckHWRevision(QJ8669_USBDrv::HW_REF1));
    EXPECT_FALSE(drv->CheckOption(1));
}

// Each payload byte goes out behind its own tag. A register write uses tags 0x40 to 0x43 for
// address low, address high, value low and value high, so RequestBuffer writes 0x0008 to register
// 26.
TEST_F(UsbDrvTest, BytesOnTheWire)
{
    OpenClean();
    drv->RequestBuffer();
    EXPECT_EQ(sim->Written(), (Bytes{0x40, 0x1A, 0x41, 0x00, 0x42, 0x08, 0x43, 0x00}));

    sim->ClearWritten();
    EXPECT_EQ(drv->SetBaudrate(0, 691200), 695652u);
    EXPECT_EQ(sim->Written(), (Bytes{0x40, 0x00, 0x41, 0x00, 0x42, 0x44, 0x43, 0x00}));
    EXPECT_EQ(drv->GetWriteMirror(0), 68);

    sim->ClearWritten();
    EXPECT_EQ(drv->WriteCmd(1, reinterpret_cast<const uint8*>("AB"), 2, false), 1);
    EXPECT_EQ(sim->Written(), (Bytes{0x08, 0x41, 0x09, 0x42}));
    EXPECT_TRUE(log->Contains("Leave, returned 1"));

    // A status clear in between does not make later requests clear again.
    sim->QueueStatus(0x0100);
    drv->ReadFTDIDriver();
    drv->ProcessRegisterAnswer(nullptr, 65535);
    sim->ClearWritten();
    // The status clear wrote 0x0002 to the same register 26. A request built on the last value
    // written would send 0x0A here instead of 0x08.
    drv->RequestBuffer();
    EXPECT_EQ(sim->Written(), (Bytes{0x40, 0x1A, 0x41, 0x00, 0x42, 0x08, 0x43, 0x00}));
}

// Accepted rates run from 1200 to 80000000. A refused call returns 0, writes nothing and leaves
// the earlier rate in force.
TEST_F(UsbDrvTest, BaudRatesOutsideTheRangeAreRefused)
{
    OpenClean();
    for (uint32 bad : {0u, 1199u, 80000001u}) {
        EXPECT_EQ(drv->SetBaudrate(0, bad), 0u) << bad;
        EXPECT_EQ(drv->SetRS422Baudrate(bad), 0u) << bad;
    }
    EXPECT_TRUE(sim->Written().empty());
    uint32 real = 0;
    EXPECT_EQ(drv->GetBaudrate(0, &real), 115108u);
    // A channel outside 0..3 gives the rate but changes nothing.
    EXPECT_EQ(drv->SetBaudrate(4, 9600), 9600u);
    EXPECT_TRUE(sim->Written().empty());
    // From here on the getter returns the rate asked for, 691200, and puts the one that divider 69
    // yields, 695652, into real.
    EXPECT_EQ(drv->SetRS422Baudrate(691200), 695652u);
    EXPECT_EQ(sim->Register(32), 68);
    EXPECT_EQ(drv->GetRS422Baudrate(&real), 691200u);
    EXPECT_EQ(real, 695652u);
}

// 600 bytes go out as 255 + 255 + 90. Within a piece the position counts from 0 to 7 and then
// stays at 7; the next piece starts from 0 again.
TEST_F(UsbDrvTest, SensorCommandsGoInPiecesOf255)
{
    OpenClean();
    const int dumps = log->Count("Write <h");
    std::string cmd(600, 'x');
    for (size_t i = 0; i < cmd.size(); ++i) {
        // 26 does not divide 255, so the pieces begin with 'a', 'v' and 'q', and a lost or swapped
        // piece changes the text.
        cmd[i] = char('a' + i % 26);
    }
    EXPECT_EQ(drv->WriteCmd(2, reinterpret_cast<const uint8*>(cmd.data()), int(cmd.size()), true), 1);
    EXPECT_EQ(sim->SensorBytes(2), cmd);
    const std::vector<uint8> pos = sim->SensorPositions(2);
    ASSERT_EQ(pos.size(), 600u);
    for (size_t start : {size_t(0), size_t(255), size_t(510)}) {
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(pos[start + i], i < 7 ? i : 7) << start + i;
        }
    }
    EXPECT_EQ(log->Count("Write <h"), dumps);  // hidden

    // Unusable arguments return 0 and send nothing to the sensor; a write that fails on the way
    // returns -1.
    EXPECT_EQ(drv->WriteCmd(4, reinterpret_cast<const uint8*>("A"), 1, false), 0);
    EXPECT_EQ(drv->WriteCmd(-1, reinterpret_cast<const uint8*>("A"), 1, false), 0);
    EXPECT_EQ(drv->WriteCmd(0, nullptr, 1, false), 0);
    EXPECT_EQ(drv->WriteCmd(0, reinterpret_cast<const uint8*>("A"), 0, false), 0);

    ftdi.writeStatus = Platform::kFtIoError;
    EXPECT_EQ(drv->WriteCmd(0, reinterpret_cast<const uint8*>("A"), 1, false), -1);
    EXPECT_TRUE(log->Contains("Write failed with error 4"));
    ftdi.writeStatus = 0;
    // Two command bytes are four on the wire with their tags, so one byte short means 3 of 4, a
    // failure although the status is good.
    ftdi.writeShortBy = 1;
    EXPECT_EQ(drv->WriteCmd(0, reinterpret_cast<const uint8*>("AB"), 2, false), -1);
    EXPECT_TRUE(log->Contains("Write wrote 3 bytes, but 4 expected"));
}

// With no carried byte the driver reads an even count: it takes six of the seven bytes and leaves
// the tag of 'd' in the queue. A single waiting byte rounds down to 0, so nothing is read.
TEST_F(UsbDrvTest, ReadOfSevenBytesHandlesThreeWords)
{
    OpenClean();
    Bytes stream = DataWordBytes(0, "abcd");
    stream.resize(7);
    sim->QueueRawBytes(stream);
    EXPECT_EQ(drv->ReadFTDIDriver(), 3u);
    EXPECT_EQ(sim->OutputSize(), 1u);  // the seventh byte waits in the queue
    EXPECT_EQ(Payloads(TakeChannel(0)), "abc");
    EXPECT_EQ(drv->ReadFTDIDriver(), 0u);
    EXPECT_TRUE(log->Contains("Leave, readCnt reduced to 0 because it must be odd, returned 0"));
    EXPECT_EQ(drv->ReadFTDIDriver(), 0u);
}

// 'A' is 0x41, which as a tag means a register write, a type that does not come back from the
// adapter. The first word is therefore unassignable and the parser moves on by one byte: 09 'B',
// 0A 'C', 0B 'D', with 0C left over. The count includes the bad word: 1 + 3 = 4.
TEST_F(UsbDrvTest, StreamOneByteOffIsRealignedAndKeepsTheLastByte)
{
    OpenClean();
    // Words of channel 1 "ABCDEF"; the first byte (the tag of 'A') is lost.
    Bytes stream = DataWordBytes(1, "ABCDEF");
    Bytes first(stream.begin() + 1, stream.begin() + 9);  // 'A' 09 'B' 0A 'C' 0B 'D' 0C
    sim->QueueRawBytes(first);
    EXPECT_EQ(drv->ReadFTDIDriver(), 4u);
    EXPECT_EQ(log->Count("Synchronization error! Data cannot be assigned to valid channel at index 0"), 1);
    EXPECT_EQ(log->Count("Synchronization error!"), 1);
    EXPECT_EQ(Payloads(TakeChannel(1)), "BCD");

    // The carried tag 0C goes in front of the next read, which takes the
    // odd count whole: the last word does not wait for more data.
    sim->QueueRawBytes(Bytes(stream.begin() + 9, stream.end()));  // 'E' 0D 'F'
    EXPECT_EQ(drv->ReadFTDIDriver(), 2u);
    EXPECT_EQ(sim->OutputSize(), 0u);
    const std::vector<uint16> words = TakeChannel(1);
    EXPECT_EQ(Payloads(words), "EF");
    ASSERT_EQ(words.size(), 2u);
    // Position 4 comes from the low bits of 0C, which proves that the carried byte was put in
    // front of 'E'.
    EXPECT_EQ(words[0] & 7, 4);
    EXPECT_EQ(log->Count("Synchronization error!"), 1);

    // The unassignable word counts on every sensor channel.
    for (int ch = 0; ch < 4; ++ch) {
        // Preset to true to show that GetOverflow writes both flags. It also resets the error
        // count, hence 0 from the second call.
        bool fifo = true;
        bool parity = true;
        int32 errors = 0;
        drv->GetOverflow(ch, fifo, errors, parity);
        EXPECT_EQ(errors, 1) << ch;
        EXPECT_FALSE(fifo);
        EXPECT_FALSE(parity);
        drv->GetOverflow(ch, fifo, errors, parity);
        EXPECT_EQ(errors, 0) << ch;
    }
}

// Bit 8 of the status is the parity error of channel 0. Bit 12 is the overflow, which is marked on
// all five channels. GetOverflow hands each mark out once.
TEST_F(UsbDrvTest, StatusNotificationMarksParityAndOverflowAndClearsTheAdapter)
{
    OpenClean();
    sim->QueueStatus(0x1100);  // bits 8 and 12
    drv->ReadFTDIDriver();
    // 65535 is no register address, so no read answer is asked for and the status alone is worked
    // off.
    drv->ProcessRegisterAnswer(nullptr, 65535);
    EXPECT_EQ(sim->StatusClearCount(), 1);
    const std::vector<UsbAdapterSim::RegisterOp> ops = sim->RegisterOps();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().type, 0);
    EXPECT_EQ(ops.back().address, 26);
    EXPECT_EQ(ops.back().value, 0x0002);
    EXPECT_TRUE(log->Contains("Clearing parity (1/0/0/0) and overflow (1) bits"));
    EXPECT_EQ(drv->GetReadMirror(26), 0x1100);

    struct Expect {
        int ch;
        bool fifo;
        bool parity;
    };
    const Expect expect[] = {{0, true, true}, {1, true, false}, {2, true, false}, {3, true, false}, {4, true, false}};
    for (const Expect& e : expect) {
        bool fifo = false;
        bool parity = false;
        int32 errors = 0;
        drv->GetOverflow(e.ch, fifo, errors, parity);
        EXPECT_EQ(fifo, e.fifo) << e.ch;
        EXPECT_EQ(parity, e.parity) << e.ch;
        drv->GetOverflow(e.ch, fifo, errors, parity);
        EXPECT_FALSE(fifo) << e.ch;
        EXPECT_FALSE(parity) << e.ch;
    }

    sim->QueueStatus(0x0100, 24);
    drv->ReadFTDIDriver();
    drv->ProcessRegisterAnswer(nullptr, 65535);
    EXPECT_TRUE(log->Contains("Unexpected register status read (0x0018)"));
    EXPECT_EQ(sim->StatusClearCount(), 1);
}

// The value of register 20 arrives first; it goes to the log and the read mirror, and the driver
// carries on to the answer for 28. There 0x0109 is revision 1 in the high byte and version 9 in
// the low one.
TEST_F(UsbDrvTest, RegisterAnswersForOtherAddressesAreSkipped)
{
    sim->SetHardware(1, 9, 0);
    OpenClean();
    sim->InjectAnswerBeforeNextRead(20, 0x1234);
    bool ok = false;
    EXPECT_EQ(drv->ReadRegister(28, &ok), 0x0109);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(log->Contains("Wrong register answer read (expected:0x001c, received: 0x0014"));
    EXPECT_EQ(drv->GetReadMirror(20), 0x1234);

    // A group that is no answer is dropped; the next group is examined.
    for (uint8 i = 0; i < 4; ++i) {
        // Positions run 3, 2, 1, 0 here, so the four words form no answer although each has a
        // valid tag of its own.
        sim->QueueWord(MakeWord(0x11, MakeTag(1, 1, uint8(3 - i))));
    }
    sim->QueueReadAnswer(22, 0x0300);
    drv->ReadFTDIDriver();
    uint16 value = 0;
    EXPECT_TRUE(drv->ProcessRegisterAnswer(&value, 22));
    EXPECT_EQ(value, 0x0300);
    EXPECT_TRUE(log->Contains("Invalid register answer, read <h"));
}

// A timed-out read returns 0, which can also be a real value, so callers need ok to tell them
// apart. It is preset to the opposite of the expected result each time.
TEST_F(UsbDrvTest, RegisterReadTimeOutIsAnError)
{
    OpenClean();
    sim->SetAnswerReads(false);
    bool ok = true;
    EXPECT_EQ(drv->ReadRegister(28, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log->Contains("Timeout reading register"));
    // Getters say so too.
    ok = true;
    EXPECT_EQ(drv->GetFPGAVersion(&ok), 0u);
    EXPECT_FALSE(ok);
    double f = 1.0;
    double r = 1.0;
    ok = true;
    drv->GetTimerFrequency(1, f, r, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f, 0.0);
    sim->SetAnswerReads(true);
    ok = false;
    EXPECT_EQ(drv->GetFPGAVersion(&ok), 5u);
    EXPECT_TRUE(ok);
}

// Links are one level deep: a channel with a master cannot be a master, and the reverse.
// IsSynchronized is true at both ends of a link, so channel 0 loses the state when its one slave
// leaves.
TEST_F(UsbDrvTest, SynchronisationWiring)
{
    OpenClean();
    EXPECT_TRUE(drv->SetSyncMasterChannel(1, 0));
    EXPECT_FALSE(drv->SetSyncMasterChannel(2, 1));  // channel 1 has a master
    EXPECT_FALSE(drv->SetSyncMasterChannel(0, 3));  // channel 0 is a master
    EXPECT_TRUE(drv->SetSyncMasterChannel(3, 4));
    EXPECT_TRUE(drv->IsSynchronized(0));
    EXPECT_TRUE(drv->IsSynchronized(1));
    EXPECT_FALSE(drv->IsSynchronized(2));
    EXPECT_TRUE(drv->IsSynchronized(3));
    struct Bad {
        int ch;
        int master;
    };
    // A channel out of range is refused even with master -1, which for a valid channel removes the
    // link. {2, 2} would make a channel its own master.
    for (const Bad& b : {Bad{4, 0}, Bad{-1, 0}, Bad{0, 5}, Bad{2, 2}, Bad{5, -1}, Bad{-2, -1}}) {
        EXPECT_FALSE(drv->SetSyncMasterChannel(b.ch, b.master)) << b.ch << "/" << b.master;
    }
    drv->SetupChannel(1, false);  // also leaves its master
    EXPECT_FALSE(drv->IsSynchronized(1));
    EXPECT_FALSE(drv->IsSynchronized(0));
    EXPECT_TRUE(drv->SetSyncMasterChannel(3, -1));
    EXPECT_FALSE(drv->IsSynchronized(3));

    drv->SetChannelIndependent(2, true);
    EXPECT_TRUE(drv->IsSensorCommandActive());
    drv->SetChannelIndependent(2, false);
    EXPECT_FALSE(drv->IsSensorCommandActive());
}

// A frame is complete when the first word of the next one arrives, so "c" and "z" are there to
// close "ab" and "xy". The finished master frame waits for a finished slave frame; then both go
// out with one common time.
TEST_F(UsbDrvTest, SynchronisedChannelsAreHandedOverTogether)
{
    OpenClean();
    ASSERT_TRUE(drv->SetSyncMasterChannel(1, 0));
    sim->QueueFrame(0, std::string("ab"));
    sim->QueueFrame(0, std::string("c"));  // completes master frame "ab"
    drv->ReadFTDIDriver();
    EXPECT_TRUE(TakeChannel(0).empty());  // held back for the slave
    sim->QueueFrame(1, std::string("xy"));
    sim->QueueFrame(1, std::string("z"));
    drv->ReadFTDIDriver();
    double t0 = 0.0;
    double t1 = 0.0;
    EXPECT_EQ(Payloads(TakeChannel(0, &t0)), "ab");
    EXPECT_EQ(Payloads(TakeChannel(1, &t1)), "xy");
    EXPECT_GT(t0, 0.0);
    EXPECT_EQ(t0, t1);
}

TEST_F(UsbDrvTest, RepeatedFramesOfASlaveAreCounted)
{
    OpenClean();
    ASSERT_TRUE(drv->SetSyncMasterChannel(1, 0));
    // One frame of each, handed over together.
    sim->QueueFrame(1, std::string("s1"));
    sim->QueueFrame(0, std::string("m1"));
    sim->QueueFrame(0, std::string("m2"));
    sim->QueueFrame(1, std::string("s2"));
    drv->ReadFTDIDriver();
    EXPECT_EQ(Payloads(TakeChannel(0)), "m1");
    EXPECT_EQ(Payloads(TakeChannel(1)), "s1");
    // The slave misses a frame while the master runs two ahead: the slave's
    // last frame goes out once more, and that is counted.
    sim->QueueFrame(0, std::string("m3"));
    sim->QueueFrame(0, std::string("m"));
    // "m2" and "m3" are complete now while "s2" is still open, so "m2" is paired with "s1" again
    // to keep both outputs in step.
    drv->ReadFTDIDriver();
    EXPECT_EQ(Payloads(TakeChannel(0)), "m2");
    EXPECT_EQ(Payloads(TakeChannel(1)), "s1");
    bool fifo = false;
    bool parity = false;
    int32 errors = 0;
    int32 repeated = 0;
    drv->GetOverflow(1, fifo, errors, parity, &repeated);
    EXPECT_EQ(repeated, 1);
    drv->GetOverflow(1, fifo, errors, parity, &repeated);
    EXPECT_EQ(repeated, 0);
    drv->GetOverflow(0, fifo, errors, parity, &repeated);
    EXPECT_EQ(repeated, 0);
}

// The limit is 65536 words, and a block goes in whole or not at all: 65530 + 10 is refused without
// storing a part, 65530 + 6 fits exactly.
TEST_F(UsbDrvTest, ChannelOutputIsBounded)
{
    QJ8669_USBDrv::Channel c;
    std::vector<uint16> many(65530, 0x0100);
    ASSERT_TRUE(c.AddValues(many.data(), many.size()));
    std::vector<uint16> ten(10, 0x0200);
    EXPECT_FALSE(c.AddValues(ten.data(), ten.size()));
    EXPECT_EQ(c.m_OutputData.size(), 65530u);
    EXPECT_TRUE(c.AddValues(ten.data(), 6));
    EXPECT_EQ(c.m_OutputData.size(), 65536u);
    c.m_SyncErrors = 3;
    c.m_Overflow = true;
    c.Reset();
    EXPECT_TRUE(c.m_OutputData.empty());
    EXPECT_EQ(c.m_SyncErrors, 0);
    EXPECT_FALSE(c.m_Overflow);
    EXPECT_TRUE(c.IsFrameStart(0x4100));
    EXPECT_FALSE(c.IsFrameStart(0x4101));
}

TEST_F(UsbDrvTest, OverflowOfAChannelIsLogged)
{
    OpenClean();
    std::string big(65536, 'q');
    sim->QueueFrame(3, big);
    drv->ReadFTDIDriver();
    EXPECT_EQ(drv->GetOutputSize(3), 65536u);
    sim->QueueFrame(3, std::string("r"));
    drv->ReadFTDIDriver();
    EXPECT_EQ(drv->GetOutputSize(3), 65536u);
    EXPECT_TRUE(log->Contains("Driver overflow! Data cannot be added to buffer"));
}

TEST_F(UsbDrvTest, ChannelDataAndItsTime)
{
    OpenClean();
    double t = -1.0;
    std::vector<uint16> words;
    EXPECT_EQ(drv->GetChannelData(4, words, t), 0u);
    EXPECT_EQ(t, 0.0);
    sim->QueueFrame(4, std::string("\x01\x02\x03", 3));
    drv->ReadFTDIDriver();
    EXPECT_EQ(drv->GetChannelData(4, words, t), 3u);
    const double received = t;
    EXPECT_GT(received, 0.0);
    EXPECT_EQ(drv->GetChannelData(4, words, t), 0u);
    EXPECT_EQ(t, received);  // the time of the last words handed over
    drv->ClearData(4);
    EXPECT_EQ(drv->GetChannelData(4, words, t), 0u);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(drv->GetChannelData(5, words, t), 0u);
    EXPECT_EQ(drv->GetChannelData(-1, words, t), 0u);
}

// A channel in use sets bit 8 + channel of register 16, so channels 0 and 4 give 0x0100 + 0x1000 =
// 0x1100.
TEST_F(UsbDrvTest, StreamEnableFollowsTheChannelsInUse)
{
    OpenClean();
    drv->SetupChannel(0, true);
    drv->SetupChannel(4, true);
    drv->CtrlDAQ();
    ASSERT_FALSE(sim->RegisterOps().empty());
    EXPECT_EQ(sim->Register(16) & 0x1F00, 0x1100);
    drv->SetupChannel(0, false);
    drv->CtrlDAQ();
    EXPECT_EQ(sim->Register(16) & 0x1F00, 0x1000);
    drv->EnableWriteRegister(false);
    EXPECT_EQ(sim->Register(24), 0);
}

// -1 means no synchronized rate. A slave takes its master's rate; channel 4 follows bits 8 and 9
// of register 22 instead: 0 gives the rate of channel 0, 1 that of channel 2, 2 timer 1 and 3
// timer 2.
TEST_F(UsbDrvTest, SynchronizedDatarate)
{
    OpenClean();
    EXPECT_EQ(drv->GetSynchronizedDatarate(1), -1.0);
    ASSERT_TRUE(drv->SetSyncMasterChannel(1, 0));
    drv->SetDatarate(0, 250.0);
    drv->SetDatarate(2, 80.0);
    EXPECT_EQ(drv->GetSynchronizedDatarate(1), 250.0);
    EXPECT_EQ(drv->GetSynchronizedDatarate(5), -1.0);

    struct Case {
        uint16 reg22;
        double rate;
    };
    // Timer 1 at 1 kHz (clock 23999, exponent 0), timer 2 stopped.
    sim->SetRegister(8, 23999);
    sim->SetRegister(16, 0);
    const Case cases[] = {{0x0000, 250.0}, {0x0100, 80.0}, {0x0200, 1000.0}, {0x0300, 0.0}};
    for (const Case& c : cases) {
        // The trigger source is read once and then kept.
        sim->SetRegister(22, c.reg22);
        // The former driver would keep the source of the previous case. The data rates belong to
        // the driver object, so they are set again after each change.
        Recreate();
        ASSERT_TRUE(Open());
        drv->SetDatarate(0, 250.0);
        drv->SetDatarate(2, 80.0);
        EXPECT_EQ(drv->GetSynchronizedDatarate(4), c.rate) << c.reg22;
        const int reads = sim->CountOps(1, 22);
        drv->GetSynchronizedDatarate(4);
        EXPECT_EQ(sim->CountOps(1, 22), reads);
    }
}
