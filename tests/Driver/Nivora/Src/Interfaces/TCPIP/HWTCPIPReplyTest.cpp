// A reply the owner sends from inside the read path (an answer to what it
// is storing) that meets the sensor's reset while the link still holds bytes.
#include "LoopbackPeer.h"
#include "TcpipRig.h"

#include "Base/XJAutoLock.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <string>

using namespace TcpipTest;

namespace {

// Stores a block up to its "PING", replies with "PONG", then stores the
// rest: the reply goes out while part of the block is still in hand.
class ReplyingSensor : public FakeSensor {
public:
    HWTCPIP* hw = nullptr;
    std::atomic<int> replyResult{1};
    // The reply's CA_SendMetGoneLink and CA_SendError; the interface's own
    // error right after it.
    std::atomic<int> replyGone{-1};
    std::string replyError;
    std::string interfaceErrorAfterReply;

    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override
    {
        const std::string block(static_cast<const char*>(data ? data : ""), size_t(data ? std::max(length, 0) : 0));
        const size_t ping = block.find("PING");
        if (ping == std::string::npos || replyResult.load() != 1) {
            return FakeSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
        }
        const size_t head = ping + 4;
        const bool stored = FakeSensor::ProcessReadDataToRingBuffer(block.data(), int32(head), source, receiveTime);
        ParamExchange reply;
        reply.SetParameter("SP_CmdStr", XJBinaryBuffer("PONG", 4), true);
        reply.SetParameter("CP_ReplyToReceivedData", int32_t(1), true);
        replyResult.store(hw->SendCmdToSensor(reply));
        ErrorMsgNoError ignored;
        replyGone.store(reply.ExtractParameterInt("CA_SendMetGoneLink", 0, 0, 1, ignored));
        replyError = reply.ExtractParameterStr("CA_SendError", XJStringA(), ignored).c_str();
        // The caller's thread takes this one meanwhile: the reply's failure
        // is never seen there.
        interfaceErrorAfterReply = hw->m_HWErrorMsgMain.GetText().c_str();
        return FakeSensor::ProcessReadDataToRingBuffer(block.data() + head, int32(block.size() - head), source,
                                                       receiveTime) &&
               stored;
    }
};

bool Acknowledged(const PeerSocket& peer)
{
    return WaitUntil([&] {
        int queued = -1;
        return ioctl(peer.Fd(), SIOCOUTQ, &queued) == 0 && queued == 0;
    });
}

// The reply once drained the link on the socket thread, inside the read that
// held the bytes after the ping: the bytes behind them were stored first.
// Now the read in progress takes the rest in order and the close that
// follows tells the loss, once, with no read error beside it.
TEST(HWTCPIPReply, AReplyThatMeetsTheResetLeavesTheRestToTheReadInProgress)
{
    std::string rest(32 * 1024, '\0');
    for (size_t i = 0; i < rest.size(); ++i) {
        rest[i] = char('a' + i % 26);
    }
    const std::string held = "first-PING-second";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const int port = FreePort(false, false);
        PeerSocket listener;
        ASSERT_TRUE(listener.Listen("127.0.0.1", port));
        ReplyingSensor sensor;
        HWTCPIP hw(&sensor, sensor.Logs());
        sensor.hw = &hw;
        ParamExchange params = Rig::Params(0, "127.0.0.1", port);
        ASSERT_EQ(sensor.OpenHWInterface(params, &hw), 0) << sensor.SensorError().GetText().c_str();
        PeerSocket peer;
        ASSERT_TRUE(listener.Accept(peer));
        {
            // The socket thread reads the ping's block and waits here to store it.
            XJAutoLock hold(hw.m_BufferWriteLock);
            ASSERT_TRUE(peer.Send(held));
            ASSERT_TRUE(Acknowledged(peer));
            ASSERT_TRUE(WaitUntil([&] { return hw.GetSocket().ReadAvail() == 0; }));
            ASSERT_TRUE(peer.Send(rest));
            ASSERT_TRUE(Acknowledged(peer));
            ASSERT_EQ(hw.GetSocket().ReadAvail(), int32(rest.size()));
            peer.Reset();
        }
        ASSERT_TRUE(WaitUntil([&] { return sensor.InterfaceClosedCount() >= 1; }));
        EXPECT_EQ(sensor.replyResult.load(), ERR_HW_COMMUNICATION);
        // The reply knows it met the end of the link, and its failure
        // stays its own.
        EXPECT_EQ(sensor.replyGone.load(), 1);
        EXPECT_NE(sensor.replyError.find("WSAECONNRESET"), std::string::npos) << sensor.replyError;
        EXPECT_EQ(sensor.interfaceErrorAfterReply, "");
        EXPECT_TRUE(sensor.StoredAtFirstClose() == held + rest) << sensor.StoredAtFirstClose().substr(0, 64);
        EXPECT_TRUE(sensor.StoredBytes() == held + rest) << sensor.StoredBytes().substr(0, 64);
        EXPECT_EQ(sensor.InterfaceClosedCount(), 1);
        EXPECT_FALSE(hw.IsOpen());
        EXPECT_NE(hw.m_HWErrorMsgAsync.GetErrorCode(), ERR_READING_SENSOR_DATA)
            << hw.m_HWErrorMsgAsync.GetText().c_str();
    }
}

}  // namespace
