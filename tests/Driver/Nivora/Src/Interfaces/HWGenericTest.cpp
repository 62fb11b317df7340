/*
 * Exercises an interface that has no device of its own: commands leave through a function pointer
 * and data is fetched through a poll callback, both given at open time together with the sensor
 * that carries the bytes. CarrierSend records the pieces of a command. CarrierPoll takes scripted
 * chunks and passes them to the hosted interface's owner, which stores them in the ring buffer
 * that the waits and reads look at. The pointers exist between open and Close, so sending outside
 * that span must fail and polling must stop.
 */
#include "Src/Interfaces/HWGeneric.h"

#include "Base/XJExactTime.h"
#include "Support/FakeSensor.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

XJBinaryBuffer Bytes(const char* text)
{
    return XJBinaryBuffer(text, int(std::strlen(text)));
}

// The object that carries the bytes: a relaying sensor with a scripted
// channel to the hosted sensor.
class Carrier : public FakeSensor {
public:
    // Guards the recorded pieces, the pending chunks and pollResult inside the two channel
    // functions. The flags below are atomic instead, because the test thread reads them while a
    // timer thread is polling.
    std::mutex lock;
    std::vector<std::string> pieces;
    // Addresses for an identity check; they are compared while the command set still exists and
    // are not dereferenced.
    std::vector<const ParamExchange*> paramSets;
    // Zero-based index of the piece that fails; -1 matches no piece, so by default all sends
    // succeed.
    int failAtPiece = -1;
    int32 failResult = 1;
    bool failWithText = true;

    std::deque<std::string> pending;
    HWInterface* hosted = nullptr;
    int32 pollResult = 0;
    std::atomic<int> polls{0};
    std::atomic<bool> lastPollWasTimer{false};
    std::atomic<bool> closed{false};
    // Is not reset once raised, so a single late poll is enough to fail the test, however many
    // follow.
    std::atomic<bool> polledAfterClose{false};
};

int32 CarrierSend(HWSensorHooks* virtualInterface, ParamExchange& params, const void* data, int32 length)
{
    Carrier* carrier = static_cast<Carrier*>(virtualInterface);
    std::lock_guard<std::mutex> guard(carrier->lock);
    carrier->pieces.emplace_back(static_cast<const char*>(data), size_t(length));
    carrier->paramSets.push_back(&params);
    // The piece is already stored, so size minus one is its own index. With failAtPiece 1, the
    // second piece is recorded and then refused.
    if (int(carrier->pieces.size()) - 1 != carrier->failAtPiece) {
        return 0;
    }
    if (carrier->failWithText) {
        carrier->SensorError().SetError(ERR_SENSOR_ANSWER_ERROR, "SensorRPak::Relay", "channel busy");
    }
    return carrier->failResult;
}

int32 CarrierPoll(HWSensorHooks* virtualInterface, bool timerCall)
{
    Carrier* carrier = static_cast<Carrier*>(virtualInterface);
    carrier->polls.fetch_add(1);
    carrier->lastPollWasTimer.store(timerCall);
    if (carrier->closed.load()) {
        carrier->polledAfterClose.store(true);
    }
    // Taken out under the lock but delivered after it is released, so the owner and its ring
    // buffer never run while the carrier's lock is held.
    std::string chunk;
    {
        std::lock_guard<std::mutex> guard(carrier->lock);
        // pollResult is not reset here, so polls go on failing and leave the pending chunks alone
        // until a test changes it.
        if (carrier->pollResult != 0) {
            carrier->SensorError().SetError(ERR_TIMEOUT_READING_FROM_SENSOR, "SensorRPak::Poll", "no answer");
            return carrier->pollResult;
        }
        if (carrier->pending.empty()) {
            return 0;
        }
        chunk = carrier->pending.front();
        carrier->pending.pop_front();
    }
    // The hosted sensor's data goes to its owner, which stores it in the
    // hosted interface.
    carrier->hosted->GetOwner()->ProcessReadDataToRingBuffer(chunk.data(), int32(chunk.size()), carrier->hosted,
                                                             GetSystemTimeMs(true));
    return 0;
}

ptr_t AsPtr(HWSensorHooks* sensor)
{
    return reinterpret_cast<ptr_t>(sensor);
}

// The pointers travel as ptr_t because the open checks the parameter type: the same name holding
// an int32 is refused. The ring buffer size is included because opening needs it as well.
ParamExchange PointerParams(HWGenericSendFunction send, HWGenericTimerCallback poll, HWSensorHooks* carrier)
{
    ParamExchange params;
    params.SetParameter("IP_SendFunction", reinterpret_cast<ptr_t>(send), true);
    params.SetParameter("IP_TimerCallback", reinterpret_cast<ptr_t>(poll), true);
    params.SetParameter("IP_VirtualInterface", AsPtr(carrier), true);
    params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    return params;
}

// Taking the error also empties the holder. The holder keeps its first error, so a test must take
// one before it provokes the next.
std::string TakeError(HWInterface& hw)
{
    ErrorMsg out;
    hw.TakeHWError(out);
    return out.m_ErrorText.c_str();
}

ParamExchange Command(const std::string& bytes)
{
    ParamExchange params;
    params.SetParameter("SP_CmdStr", XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
    return params;
}

class HWGenericTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the log capture is in place before the interface
    // joins the owner's logs. On destruction the interface goes first, while its carrier and owner
    // still exist.
    HWGenericTest() : log(owner.Logs()), hw(&owner, owner.Logs())
    {
        owner.SetCommandInterface(&hw);
        carrier.hosted = &hw;
    }

    void Open(HWGenericTimerCallback poll = CarrierPoll)
    {
        // The relaying sensor class puts the pointers in as defaults.
        owner.SetDefaultIfParams(PointerParams(CarrierSend, poll, &carrier));
        // Left empty on purpose: the pointers have to reach the interface through the owner's
        // defaults alone.
        ParamExchange params;
        ASSERT_EQ(owner.OpenHWInterface(params, &hw), 0);
    }

    FakeSensor owner;
    Carrier carrier;
    LogCapture log;
    HWGeneric hw;
};

}  // namespace

TEST_F(HWGenericTest, OpensWithThePointerParameters)
{
    EXPECT_STREQ(hw.GetInterfaceName(), "Generic");
    Open();
    EXPECT_TRUE(hw.IsOpen());
    EXPECT_EQ(hw.GetSendFunction(), &CarrierSend);
    EXPECT_EQ(hw.GetTimerCallback(), &CarrierPoll);
    EXPECT_EQ(hw.GetVirtualInterface(), &carrier);
    EXPECT_TRUE(log.Contains("IP_SendFunction= 0x"));
}

TEST(HWGenericOpen, RefusesMissingOrWronglyTypedPointers)
{
    // A row either removes the named parameter or replaces it with an int32, and gives the exact
    // error text expected.
    struct Case {
        const char* name;
        const char* replaced;
        bool remove;
        const char* text;
    };
    const Case cases[] = {
        {"missing", "IP_TimerCallback", true,
         "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'IP_TimerCallback' is missing!"},
        {"wrong type", "IP_VirtualInterface", false,
         "-18 (ERR_WRONG_PARAMETER): ParamExchange::ExtractParameter, Parameter 'IP_VirtualInterface' is not of "
         "type ptr_t!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSensor owner;
        Carrier carrier;
        HWGeneric hw(&owner, owner.Logs());
        ParamExchange params = PointerParams(CarrierSend, CarrierPoll, &carrier);
        if (c.remove) {
            params.RemoveParameter(c.replaced);
        } else {
            params.SetParameter(c.replaced, int32_t(1), true);
        }
        EXPECT_NE(hw.OpenInterface(params), 0);
        EXPECT_EQ(TakeError(hw), c.text);
        EXPECT_FALSE(hw.IsOpen());
        EXPECT_EQ(hw.GetSendFunction(), nullptr);  // a refused open stores nothing
    }
}

// The limit of 4 splits ten bytes into pieces of 4, 4 and 2. It is applied after the open, so it
// must take effect on an interface already in use.
TEST_F(HWGenericTest, SendsInPiecesWithTheWholeParameterSet)
{
    Open();
    ParamExchange size;
    size.SetParameter("IP_MaxPacketSize", int32_t(4), true);
    ASSERT_EQ(hw.ApplyHWParams(size), 0);

    ParamExchange command = Command("0123456789");
    EXPECT_EQ(hw.SendCmdToSensor(command), 0);
    EXPECT_EQ(carrier.pieces, (std::vector<std::string>{"0123", "4567", "89"}));
    // The same address shows that the send function gets the caller's own set rather than a copy,
    // and so can read further parameters from it.
    for (const ParamExchange* set : carrier.paramSets) {
        EXPECT_EQ(set, &command);
    }
    EXPECT_TRUE(log.Contains("SP_CmdStr <h:10>"));
    EXPECT_EQ(log.Count("WriteFile <h:"), 3);
    EXPECT_TRUE(log.Contains("Leave, returned VerifyNoHWError()"));

    // Six bytes still go out as two pieces, but neither the command nor its pieces may appear in
    // the log, so the WriteFile count stays at 3 from the first command.
    ParamExchange hidden = Command("secret");
    hidden.SetParameter("CP_HideAtLogging", int32_t(1), true);
    EXPECT_EQ(hw.SendCmdToSensor(hidden), 0);
    EXPECT_FALSE(log.Contains("SP_CmdStr <h:6>"));
    EXPECT_EQ(log.Count("WriteFile <h:"), 3);

    ParamExchange none;
    EXPECT_EQ(hw.SendCmdToSensor(none), ERR_NOT_FOUND);
    TakeError(hw);
}

// An error text left in the carrier is moved into the hosted interface, which then returns that
// error's code instead of the send function's raw result.
TEST_F(HWGenericTest, FailingPieceStopsTheCommandWithTheCarriersError)
{
    Open();
    ParamExchange size;
    size.SetParameter("IP_MaxPacketSize", int32_t(4), true);
    ASSERT_EQ(hw.ApplyHWParams(size), 0);

    // Index 1 is "4567": it is recorded and fails, and "89" must not follow.
    carrier.failAtPiece = 1;
    ParamExchange command = Command("0123456789");
    EXPECT_EQ(hw.SendCmdToSensor(command), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(carrier.pieces, (std::vector<std::string>{"0123", "4567"}));
    EXPECT_EQ(TakeError(hw), "-16 (ERR_SENSOR_ANSWER_ERROR): SensorRPak::Relay, channel busy");
    EXPECT_FALSE(carrier.SensorError().HasError());  // reading the text cleared it

    // A carrier that fails without a text still fails.
    carrier.pieces.clear();
    carrier.failAtPiece = 0;
    carrier.failWithText = false;
    carrier.failResult = 5;
    EXPECT_EQ(hw.SendCmdToSensor(command), ERR_HW_COMMUNICATION);
    EXPECT_EQ(TakeError(hw), "-7 (ERR_HW_COMMUNICATION): HWGeneric::SendCmdToSensor, Send function returned 5");
}

// An interface that was never opened and one that was closed give the same error, and nothing
// reaches the carrier in either case.
TEST_F(HWGenericTest, AfterCloseThereIsNoSendFunction)
{
    ParamExchange command = Command("abc");
    const char* const text = "-7 (ERR_HW_COMMUNICATION): HWGeneric::SendCmdToSensor, No send function specified";
    EXPECT_EQ(hw.SendCmdToSensor(command), ERR_HW_COMMUNICATION);  // never opened
    EXPECT_EQ(TakeError(hw), text);

    Open();
    EXPECT_EQ(hw.Close(), 0);
    EXPECT_FALSE(hw.IsOpen());
    EXPECT_EQ(hw.GetSendFunction(), nullptr);
    EXPECT_EQ(hw.GetTimerCallback(), nullptr);
    EXPECT_EQ(hw.GetVirtualInterface(), nullptr);
    EXPECT_EQ(hw.SendCmdToSensor(command), ERR_HW_COMMUNICATION);
    EXPECT_EQ(TakeError(hw), text);
    EXPECT_TRUE(carrier.pieces.empty());
}

TEST_F(HWGenericTest, WaitsPollTheCarrierForData)
{
    Open();
    // The text is split over two chunks, so one poll is not enough. It is found at offset 2, and
    // deleting the two leading dots moves it to 0.
    carrier.pending = {"..O", "K\r\n"};
    double timeout = 5000.0;
    int offset = 0;
    EXPECT_EQ(hw.WaitForData(Bytes("OK\r\n"), &timeout, &offset, true, false, true), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(carrier.lastPollWasTimer.load());
    char answer[4] = {};
    int read = 0;
    EXPECT_EQ(hw.ReadData(answer, 4, &read, &timeout, false), 0);
    EXPECT_EQ(std::string(answer, 4), "OK\r\n");
    // Both chunks went through the owner, one block for each poll that delivered data.
    EXPECT_EQ(owner.Blocks().size(), 2u);
}

// A timer read has no caller to return a result to, so the carrier's error goes to the
// asynchronous holder. A null callback is accepted at open and simply polls nothing.
TEST_F(HWGenericTest, TimerCallbackFailureBecomesAnAsynchronousError)
{
    Open(nullptr);
    hw.ReadFromHW(true);  // no callback: nothing happens
    EXPECT_FALSE(hw.m_HWErrorMsgAsync.HasError());
    hw.Close();

    Open();
    carrier.pollResult = 3;
    hw.ReadFromHW(true);
    EXPECT_TRUE(carrier.lastPollWasTimer.load());
    ErrorMsg out;
    EXPECT_EQ(hw.CheckHWErrorAsync(out), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_EQ(std::string(out.m_ErrorText.c_str()),
              "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): SensorRPak::Poll, no answer");
    EXPECT_EQ(hw.VerifyNoHWError(), 0);  // the synchronous holder is untouched
}

TEST_F(HWGenericTest, NoCarrierCallAfterClose)
{
    Open();
    std::atomic<bool> done{false};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        while (!done.load()) {
            HWInterface::HWTimeProc(&hw);
            ticks.fetch_add(1);
        }
    });
    // Several polls must have happened first, so that Close meets a timer that is really at work.
    ASSERT_TRUE(WaitUntil([&] { return carrier.polls.load() > 5; }));
    hw.Close();
    // Raised after Close has returned, so a poll that Close itself waited for does not count as
    // late.
    carrier.closed.store(true);
    const int ticksNow = ticks.load();
    // More timer cycles have to complete after the close; without them the final check would pass
    // simply because nothing ran.
    ASSERT_TRUE(WaitUntil([&] { return ticks.load() > ticksNow + 5; }));
    done.store(true);
    timer.join();
    EXPECT_FALSE(carrier.polledAfterClose.load());
}
