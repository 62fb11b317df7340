// The TCP server role: the sensor connects to the interface.
#include "LoopbackPeer.h"
#include "TcpipRig.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

using namespace TcpipTest;

namespace {

// The bool parameter is the address family, true for IPv6, so each TEST_P body runs once per
// family. Tests take address, family number and port probe from the same parameter, which keeps
// the three in agreement.
class HWTCPIPServer : public ::testing::TestWithParam<bool> {
protected:
    bool Ipv6() const { return GetParam(); }
    // IP_AddressFamily takes the Winsock numbers, 2 for AF_INET and 23 for AF_INET6. Linux's own
    // AF_INET6, 10, is refused by the interface.
    int Family() const { return Ipv6() ? 23 : 2; }
    const char* Ip() const { return Loopback(Ipv6()); }
};

}  // namespace

TEST_P(HWTCPIPServer, ListensTakesDataAnswersAndReportsTheSensorLeaving)
{
    const int port = FreePort(Ipv6(), false);
    Rig rig;
    // The parameter names the role of the remote side: a remote TCP_CLIENT makes the interface the
    // listening server.
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, Ip(), port, Family())), 0) << rig.OpenError();
    EXPECT_EQ(rig.hw.GetLocalProtocol(), HWTCPIP::kLocalTcpServer);
    EXPECT_EQ(rig.hw.GetSocket().GetState(), XJSocket::State::Listening);
    EXPECT_TRUE(rig.hw.IsOpen()) << "open before the sensor connects";

    // Nobody to send to yet.
    EXPECT_EQ(rig.Send("early"), ERR_HW_COMMUNICATION);
    EXPECT_NE(rig.hw.m_HWErrorMsgMain.GetText().Find("10057 (WSAENOTCONN)"), -1)
        << rig.hw.m_HWErrorMsgMain.GetText().c_str();
    // The failed send left its error in the interface; it is cleared so that the steps below start
    // without one.
    rig.hw.ClearHWError();

    PeerSocket sensor;
    ASSERT_TRUE(sensor.Connect(Ip(), port));
    ASSERT_TRUE(sensor.Send("measurement"));
    EXPECT_EQ(rig.ReadRing(11), "measurement");

    // Send is repeated until it returns 0, so the test does not depend on the moment the accepted
    // connection becomes usable for sending.
    ASSERT_TRUE(WaitUntil([&] { return rig.Send("cmd") == 0; }));
    EXPECT_EQ(sensor.Receive(3), "cmd");
    EXPECT_EQ(rig.hw.GetRefusedPeerCount(), 0);

    sensor.Close();
    // The owner is told before the interface counts as closed.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.InterfaceClosedCount() == 1 && !rig.hw.IsOpen(); }));
    // Closing after the sensor has already ended the connection is still a success, not
    // ERR_NOT_OPEN.
    EXPECT_EQ(rig.hw.Close(), 0);
}

TEST_P(HWTCPIPServer, ReopenedAtOnceOnTheSamePort)
{
    const int port = FreePort(Ipv6(), false);
    Rig rig;
    // The second round listens on the port the first has just given up, with the same Rig. The
    // open must succeed although the old connection still occupies that port in TIME_WAIT.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, Ip(), port, Family())), 0) << rig.OpenError();
        PeerSocket sensor;
        ASSERT_TRUE(sensor.Connect(Ip(), port));
        ASSERT_TRUE(sensor.Send("r"));
        EXPECT_EQ(rig.ReadRing(1), "r");
        // Closed from this side: the connection lingers in TIME_WAIT here.
        ASSERT_EQ(rig.hw.Close(), 0);
        EXPECT_TRUE(sensor.WaitForClosed());
    }
    // Only a close by the sensor is counted; the two closes from this side leave the count at 0.
    EXPECT_EQ(rig.sensor.InterfaceClosedCount(), 0);
}

TEST_P(HWTCPIPServer, ResetBySensorIsReportedAsClosed)
{
    const int port = FreePort(Ipv6(), false);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, Ip(), port, Family())), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(sensor.Connect(Ip(), port));
    ASSERT_TRUE(sensor.Send("x"));
    EXPECT_EQ(rig.ReadRing(1), "x");
    // An abortive end instead of the orderly one of Close(): the owner must get the same single
    // notice for both.
    sensor.Reset();
    // The owner is told before the interface counts as closed.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.InterfaceClosedCount() == 1 && !rig.hw.IsOpen(); }));
}

INSTANTIATE_TEST_SUITE_P(Families, HWTCPIPServer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "IPv6" : "IPv4"; });

TEST(HWTCPIPServerPeers, OnlyTheConfiguredSensorIsServed)
{
    // All of 127/8 is loopback: 127.0.0.2 plays the sensor, 127.0.0.1 a stranger.
    const int port = FreePort(false, false);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, "127.0.0.2", port)), 0) << rig.OpenError();

    PeerSocket stranger;
    ASSERT_TRUE(stranger.Connect("127.0.0.1", port, "127.0.0.1"));
    // The result is ignored on purpose, since the interface may shut the connection down before
    // these bytes are sent.
    stranger.Send("intruder");
    EXPECT_TRUE(stranger.WaitForClosed()) << "a stranger's connection is shut down";
    EXPECT_EQ(rig.hw.GetRefusedPeerCount(), 1);

    PeerSocket sensor;
    // The listener must outlive the refusal: the real sensor connects to the same port afterwards,
    // told apart by its source address alone.
    ASSERT_TRUE(sensor.Connect("127.0.0.1", port, "127.0.0.2"));
    ASSERT_TRUE(sensor.Send("sensor data"));
    // Had the stranger's bytes been stored, they would stand first in the ring and this read would
    // return them instead.
    EXPECT_EQ(rig.ReadRing(11), "sensor data");
    // The fake records a store just after it reached the ring buffer.
    EXPECT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes() == "sensor data"; })) << rig.sensor.StoredBytes();

    ASSERT_TRUE(WaitUntil([&] { return rig.Send("cmd") == 0; }));
    EXPECT_EQ(sensor.Receive(3), "cmd");
    EXPECT_EQ(rig.sensor.InterfaceClosedCount(), 0) << "a refused connection ending is not the sensor leaving";
    EXPECT_TRUE(rig.hw.IsOpen());
}

TEST(HWTCPIPServerPeers, WildcardAddressServesEveryPeer)
{
    const int port = FreePort(false, false);
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, "0.0.0.0", port)), 0) << rig.OpenError();
    PeerSocket peer;
    ASSERT_TRUE(peer.Connect("127.0.0.1", port, "127.0.0.3"));
    ASSERT_TRUE(peer.Send("any"));
    EXPECT_EQ(rig.ReadRing(3), "any");
    EXPECT_EQ(rig.hw.GetRefusedPeerCount(), 0);
}

TEST(HWTCPIPServerPeers, UnresolvableSensorAddressRefusesTheOpen)
{
    const int port = FreePort(false, false);
    Rig rig;
    // The top-level domain "invalid" is reserved and never resolves, so the lookup fails on any
    // network.
    EXPECT_EQ(rig.Open(Rig::Params(HWTCPIP::TCP_CLIENT, "no-such-host.invalid", port)), ERR_CANNOT_OPEN);
    EXPECT_NE(rig.OpenError().find("cannot be resolved"), std::string::npos) << rig.OpenError();
    EXPECT_FALSE(rig.hw.IsOpen());
    EXPECT_EQ(rig.hw.GetSocket().GetSocketHandle(), nullptr);
}
