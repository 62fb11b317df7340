// The UDP roles: receiving the sensor's datagrams, sending it datagrams.
#include "LoopbackPeer.h"
#include "TcpipRig.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

using namespace TcpipTest;

namespace {

// The bool parameter chooses the address family, so the whole suite runs once over IPv4 and once
// over IPv6 with the same test bodies.
class HWTCPIPUdp : public ::testing::TestWithParam<bool> {
protected:
    bool Ipv6() const { return GetParam(); }
    // Goes into IP_AddressFamily, where 23 selects IPv6 and 2 IPv4. These are the interface's own
    // parameter values, not the host's AF_ constants, so AF_INET6 must not be put here.
    int Family() const { return Ipv6() ? 23 : 2; }
    const char* Ip() const { return Loopback(Ipv6()); }
};

}  // namespace

TEST_P(HWTCPIPUdp, ReceiverTakesDatagramsAndRepliesToTheSensor)
{
    const int port = FreePort(Ipv6(), true);
    Rig rig;
    // Params names the protocol of the remote side. A remote UDP_SENDER therefore makes the
    // interface under test the receiver, bound to port.
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_SENDER, Ip(), port, Family())), 0) << rig.OpenError();
    EXPECT_EQ(rig.hw.GetLocalProtocol(), HWTCPIP::kLocalUdpReceiver);
    EXPECT_TRUE(rig.hw.IsDataChannelOpen());

    PeerSocket sensor;
    ASSERT_TRUE(sensor.OpenUdp(Ip(), 0));
    ASSERT_TRUE(sensor.SendTo("frame-1", Ip(), port));
    ASSERT_TRUE(sensor.SendTo("frame-2", Ip(), port));
    // Two datagrams of 7 bytes give 14 bytes in the ring buffer, joined without a boundary. The
    // block count below shows that they were still stored separately.
    EXPECT_EQ(rig.ReadRing(14), "frame-1frame-2");
    EXPECT_TRUE(WaitUntil([&] { return rig.sensor.BlockCount() == 2; })) << "one store per datagram";

    // The sensor's socket has a port picked by the kernel that no parameter mentions, so the reply
    // can reach it only through the source address of the datagrams received above.
    ASSERT_EQ(rig.Send("reply"), 0);
    EXPECT_EQ(sensor.Receive(5), "reply");
}

TEST_P(HWTCPIPUdp, SenderSendsToTheSensorAndTakesItsAnswers)
{
    PeerSocket sensor;
    ASSERT_TRUE(sensor.OpenUdp(Ip(), 0));
    Rig rig;
    // Here the interface sends first and must know where to, so the sensor's socket is opened
    // before it and supplies its port.
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_RECEIVER, Ip(), sensor.LocalPort(), Family())), 0) << rig.OpenError();
    EXPECT_EQ(rig.hw.GetLocalProtocol(), HWTCPIP::kLocalUdpSender);
    ASSERT_EQ(rig.Send("Get_Info"), 0);
    std::string fromIp;
    int fromPort = 0;
    EXPECT_EQ(sensor.Receive(8, 5000, &fromIp, &fromPort), "Get_Info");
    // fromPort stays 0 if no datagram came, and then there is no address to answer to.
    ASSERT_GT(fromPort, 0);
    ASSERT_TRUE(sensor.SendTo("answer", fromIp.c_str(), fromPort));
    EXPECT_EQ(rig.ReadRing(6), "answer");
}

TEST_P(HWTCPIPUdp, EmptyDatagramDoesNotHoldBackTheNextOne)
{
    const int port = FreePort(Ipv6(), true);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_SENDER, Ip(), port, Family())), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(sensor.OpenUdp(Ip(), 0));
    // An empty datagram is a real one: sendto returns 0, which equals the size, so SendTo reports
    // success.
    ASSERT_TRUE(sensor.SendTo("", Ip(), port));
    ASSERT_TRUE(sensor.SendTo("after", Ip(), port));
    EXPECT_EQ(rig.ReadRing(5), "after");
}

INSTANTIATE_TEST_SUITE_P(Families, HWTCPIPUdp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IPv6" : "IPv4"; });

TEST(HWTCPIPUdpPeers, DatagramsOfOtherHostsAreDroppedAndCannotTakeTheReplies)
{
    const int port = FreePort(false, true);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_SENDER, "127.0.0.2", port)), 0) << rig.OpenError();

    PeerSocket sensor;
    ASSERT_TRUE(sensor.OpenUdp("127.0.0.2", 0));
    PeerSocket stranger;
    ASSERT_TRUE(stranger.OpenUdp("127.0.0.1", 0));

    ASSERT_TRUE(sensor.SendTo("good", "127.0.0.1", port));
    EXPECT_EQ(rig.ReadRing(4), "good");
    ASSERT_TRUE(stranger.SendTo("evil", "127.0.0.1", port));
    // Waiting for the count proves that the foreign datagram was handled before "more" is sent, so
    // its bytes would show up in the next read if they were stored.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.GetRefusedPeerCount() == 1; }));
    ASSERT_TRUE(sensor.SendTo("more", "127.0.0.1", port));
    EXPECT_EQ(rig.ReadRing(4), "more");
    // The fake records a store just after it reached the ring buffer.
    EXPECT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes() == "goodmore"; })) << rig.sensor.StoredBytes();

    ASSERT_TRUE(stranger.SendTo("evil", "127.0.0.1", port));
    // The stranger is now the last host that was heard, so a reply sent to the latest source
    // address would go to it.
    ASSERT_TRUE(WaitUntil([&] { return rig.hw.GetRefusedPeerCount() == 2; }));
    ASSERT_EQ(rig.Send("cmd"), 0);
    EXPECT_EQ(sensor.Receive(3), "cmd");
    // Silence is the expected result, so the wait is cut to 200 ms instead of the 20 s default.
    EXPECT_EQ(stranger.Receive(1, 200), "") << "replies never go to another host";
}

TEST(HWTCPIPUdpPeers, ReceiverWithoutDatagramHasNobodyToSendTo)
{
    const int port = FreePort(false, true);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_SENDER, "127.0.0.1", port)), 0) << rig.OpenError();
    // The receiver learns its reply address from incoming datagrams, and none has arrived.
    EXPECT_EQ(rig.Send("cmd"), ERR_HW_COMMUNICATION);
}
