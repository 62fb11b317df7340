// Parameters, the client role against socat, keep-alive and the read path.
#include "LoopbackPeer.h"
#include "TcpipRig.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformSocket.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace TcpipTest;

namespace {

// Returns a std::string so that tests can search the text with find and keep it after the error
// object has changed.
std::string Text(const ErrorMsg& err)
{
    return err.GetText().c_str();
}

}  // namespace

TEST(HWTCPIPRoles, RemoteProtocolSelectsTheOppositeLocalRole)
{
    struct Case {
        int32 remote;
        int32 local;
    };
    // Each remote role maps to its counterpart. The last two rows are numbers that name no role
    // and give -1.
    const Case cases[] = {{HWTCPIP::TCP_SERVER, HWTCPIP::kLocalTcpClient},
                          {HWTCPIP::TCP_CLIENT, HWTCPIP::kLocalTcpServer},
                          {HWTCPIP::UDP_SENDER, HWTCPIP::kLocalUdpReceiver},
                          {HWTCPIP::UDP_RECEIVER, HWTCPIP::kLocalUdpSender},
                          {4, -1},
                          {-1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(HWTCPIP::LocalProtocolFor(c.remote), c.local) << c.remote;
    }
    // This Rig is never opened, so the getters show what the constructor sets: port 50, IPv4, TCP
    // client.
    Rig rig;
    EXPECT_STREQ(rig.hw.GetInterfaceName(), "TCP/IP");
    EXPECT_EQ(rig.hw.GetRemotePort(), 50);
    EXPECT_EQ(rig.hw.GetAddressFamily(), 2);
    EXPECT_EQ(rig.hw.GetLocalProtocol(), HWTCPIP::kLocalTcpClient);
}

TEST(HWTCPIPParameters, RefusedValuesReportAndChangeNothing)
{
    struct Case {
        const char* name;
        int32 value;
        const char* textPart;
    };
    // Several rows sit right at a limit: 65536 is one above the largest 16-bit port, and -2 is one
    // below the -1 that IP_ConnectTimeout accepts. Family 10 is Linux's AF_INET6, which is refused
    // in favour of 23.
    const Case cases[] = {
        {"IP_AddressFamily", 5, "Parameter IP_AddressFamily (5) is invalid (AF_INET (2) or AF_INET6 (23))!"},
        {"IP_AddressFamily", 10, "Parameter IP_AddressFamily (10) is invalid (AF_INET (2) or AF_INET6 (23))!"},
        {"IP_AddressFamily", 1, "IP_AddressFamily"},
        {"IP_AddressFamily", 24, "IP_AddressFamily"},
        {"IP_RemoteProtocol", 4, "IP_RemoteProtocol"},
        {"IP_RemotePort", 65536, "IP_RemotePort"},
        {"IP_RemotePort", -1, "IP_RemotePort"},
        {"IP_ConnectTimeout", 100001, "IP_ConnectTimeout"},
        {"IP_ConnectTimeout", -2, "IP_ConnectTimeout"},
    };
    for (const Case& c : cases) {
        // A new Rig for each case, so that the values checked after the refusal are the
        // constructor's and not left over from an earlier case.
        Rig rig;
        // Port 0 needs no connection, so a failing open can only come from the parameter under
        // test.
        ParamExchange p = Rig::Params(0, "127.0.0.1", 0);
        p.SetParameter(c.name, c.value, true);
        EXPECT_EQ(rig.hw.OpenInterface(p), ERR_WRONG_PARAMETER) << c.name << "=" << c.value;
        EXPECT_NE(Text(rig.hw.m_HWErrorMsgMain).find(c.textPart), std::string::npos) << Text(rig.hw.m_HWErrorMsgMain);
        EXPECT_FALSE(rig.hw.IsOpen());
        EXPECT_EQ(rig.hw.GetRemotePort(), 50);
        EXPECT_EQ(rig.hw.GetAddressFamily(), 2);
        // The address in p was valid, yet it has not been taken over. Parameters are applied only
        // after the whole set has passed its checks; a refusal halfway leaves no mixture of old
        // and new values.
        EXPECT_TRUE(rig.hw.GetRemoteAddr().IsEmpty());
    }
}

TEST(HWTCPIPParameters, FamilyFiveGivesTheSpecifiedMessage)
{
    Rig rig;
    ParamExchange p = Rig::Params(0, "127.0.0.1", 0, 5);
    EXPECT_EQ(rig.Open(p), -18);
    // The whole text is compared, including number, error name and method prefix, so a change to
    // any of these breaks this test.
    EXPECT_EQ(rig.OpenError(), "-18 (ERR_WRONG_PARAMETER): HWTCPIP::OpenInterface, Parameter IP_AddressFamily (5) "
                               "is invalid (AF_INET (2) or AF_INET6 (23))!");
}

TEST(HWTCPIPParameters, RemoteAddrIsRequiredAndDefaultsApply)
{
    {
        Rig rig;
        ParamExchange p;
        // Only the ring buffer size is given, so the error has to name the missing address.
        p.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        EXPECT_NE(rig.Open(p), 0);
        EXPECT_NE(rig.OpenError().find("IP_RemoteAddr"), std::string::npos) << rig.OpenError();
    }
    {
        // Port 0 connects nowhere, so the defaults of the rest can be seen.
        Rig rig;
        ParamExchange p;
        p.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        // This name cannot be resolved, and the open still succeeds: with port 0 a failing lookup
        // does not refuse it.
        p.SetParameter("IP_RemoteAddr", XJStringA("sensor.invalid"), true);
        p.SetParameter("IP_RemotePort", int32_t(0), true);
        ASSERT_EQ(rig.Open(p), 0) << rig.OpenError();
        EXPECT_EQ(rig.hw.GetAddressFamily(), 2);
        EXPECT_EQ(rig.hw.GetLocalProtocol(), HWTCPIP::kLocalTcpClient);
        // -1 means that no timeout was given; the socket then uses its own, as the next test
        // shows.
        EXPECT_EQ(rig.hw.GetConnectTimeout(), -1.0);
    }
}

TEST(HWTCPIPParameters, ConnectTimeoutTakesIntOrDoubleAndReachesTheSocket)
{
    const int port = FreePort(false, false);
    // Nothing accepts on this listener. The kernel completes the handshakes from the backlog,
    // which is all the opens below need.
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    struct Case {
        bool asDouble;
        double value;
        int32 socketTimeout;
    };
    // The socket takes whole milliseconds, so 250.4 becomes 250, while the interface's getter
    // still returns 250.4. -1 leaves the socket at 5000, and 0 is passed on as a real 0, not as a
    // request for the default.
    const Case cases[] = {{true, 250.4, 250}, {false, 300, 300}, {false, -1, 5000}, {true, 0.0, 0}};
    Rig rig;
    for (const Case& c : cases) {
        ParamExchange p = Rig::Params(0, "127.0.0.1", port);
        if (c.asDouble) {
            p.SetParameter("IP_ConnectTimeout", c.value, true);
        } else {
            p.SetParameter("IP_ConnectTimeout", int32_t(c.value), true);
        }
        if (c.socketTimeout == 0) {
            // Nothing can connect within 0 ms unless it is done at once; either is fine here.
            rig.hw.OpenInterface(p);
        } else {
            ASSERT_EQ(rig.Open(p), 0) << rig.OpenError();
        }
        // This also holds for the 0 ms case whose open may have failed, so the timeout must reach
        // the socket before the connect is tried.
        EXPECT_EQ(rig.hw.GetSocket().m_ConnectTimeout, c.socketTimeout) << c.value;
        EXPECT_DOUBLE_EQ(rig.hw.GetConnectTimeout(), c.value);
        // The Rig is reused for the next case: it must be closed, and an error left by a failed
        // open must not carry over.
        rig.hw.Close();
        rig.hw.ClearHWError();
    }
}

TEST(HWTCPIPParameters, KeepRecentParametersNeedAnEarlierOpen)
{
    Rig rig;
    ParamExchange p;
    p.SetParameter("CP_KeepRecentParameters", int32_t(1), true);
    // Nothing has been opened yet, so there are no recent parameters to keep, and the open is
    // refused instead of running on defaults.
    EXPECT_EQ(rig.hw.OpenInterface(p), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(rig.hw.IsOpen());
}

TEST(HWTCPIPNoConnection, PortZeroOpensWithoutSocket)
{
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(1, "127.0.0.1", 0)), 0) << rig.OpenError();
    // Open and connected are separate states here: IsOpen() is true while there is no data channel
    // and no socket handle.
    EXPECT_TRUE(rig.hw.IsOpen());
    EXPECT_FALSE(rig.hw.IsDataChannelOpen());
    EXPECT_EQ(rig.hw.GetSocket().GetSocketHandle(), nullptr);
    // Clearing works without a socket as long as the interface is open; after Close() the same
    // call gives ERR_NOT_OPEN.
    EXPECT_EQ(rig.hw.ClearBuffers(true, true), 0);
    EXPECT_EQ(rig.hw.Close(), 0);
    EXPECT_FALSE(rig.hw.IsOpen());
    EXPECT_EQ(rig.hw.ClearBuffers(true, false), ERR_NOT_OPEN);
}

TEST(HWTCPIPClient, EchoThroughSocatArrivesWithReceiveTimesAndKillReportsClosed)
{
    const int port = FreePort(false, false);
    Socat socat("TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat");
    ASSERT_TRUE(socat.Started());
    ASSERT_TRUE(socat.WaitListening(port, false));

    Rig rig;
    ParamExchange p = Rig::Params(0, "127.0.0.1", port);
    p.SetParameter("IP_ConnectTimeout", int32_t(3000), true);
    ASSERT_EQ(rig.Open(p), 0) << rig.OpenError();
    EXPECT_TRUE(rig.hw.IsOpen());
    EXPECT_TRUE(rig.hw.IsDataChannelOpen());

    // Taken before the send and after the read, these two times enclose the arrival, so each
    // block's receive time must lie between them.
    const double before = GetSystemTimeMs(true);
    ASSERT_EQ(rig.Send("hello sensor\r"), 0);
    EXPECT_EQ(rig.ReadRing(13), "hello sensor\r");
    const double after = GetSystemTimeMs(true);
    // The ring gets the bytes slightly before the fake records them. Without this wait Blocks()
    // could miss the last block.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes() == "hello sensor\r"; }));

    const std::vector<FakeSensor::Block> blocks = rig.sensor.Blocks();
    ASSERT_FALSE(blocks.empty());
    // The echo may arrive in one block or several, so the checks apply to each block and none
    // relies on their number.
    for (const FakeSensor::Block& b : blocks) {
        EXPECT_EQ(b.source, &rig.hw);
        EXPECT_GE(b.receiveTime, before);
        EXPECT_LE(b.receiveTime, after);
    }
    XJReadTimestamps marks;
    rig.hw.GetRingBufferTimestamps(marks, 0, 0);

    // A command cut into pieces arrives whole and in order.
    ParamExchange apply;
    // With pieces of at most 3 bytes the ten digits go out as 3, 3, 3 and 1. TCP hides these
    // borders from the echo, so what is checked is that no byte is lost or changes place.
    apply.SetParameter("IP_MaxPacketSize", int32_t(3), true);
    ASSERT_EQ(rig.hw.ApplyHWParams(apply), 0);
    ASSERT_EQ(rig.Send("0123456789"), 0);
    EXPECT_EQ(rig.ReadRing(10), "0123456789");

    socat.Kill();
    // The owner is told before the interface counts as closed.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.InterfaceClosedCount() == 1 && !rig.hw.IsOpen(); }));
    XJStringA text;
    // The owner turns the loss into an error of its own, which tells the caller to close the
    // sensor before opening it again.
    EXPECT_EQ(rig.sensor.GetError(text), ERR_HW_COMMUNICATION);
    EXPECT_NE(std::string(text.c_str())
                  .find("Hardware interface was closed unexpected! Call CloseSensor before reopening the connection."),
              std::string::npos)
        << text.c_str();
    EXPECT_EQ(rig.hw.Close(), 0);
    // Close() after the loss succeeds and must not tell the owner a second time.
    EXPECT_EQ(rig.sensor.InterfaceClosedCount(), 1);
}

TEST(HWTCPIPClient, ReopenWithRecentParametersNeedsNoAddress)
{
    const int port = FreePort(false, false);
    // "fork" makes socat serve each connection in a child process. Without it socat would end with
    // the first connection and the reopen would find nobody listening.
    Socat socat("TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat");
    ASSERT_TRUE(socat.WaitListening(port, false));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    ASSERT_EQ(rig.hw.Close(), 0);
    EXPECT_EQ(rig.sensor.InterfaceClosedCount(), 0) << "an own close is no close by the sensor";

    ParamExchange again;
    again.SetParameter("CP_KeepRecentParameters", int32_t(1), true);
    ASSERT_EQ(rig.hw.OpenInterface(again), 0) << Text(rig.hw.m_HWErrorMsgMain);
    // The port was not in the new parameters, so it can only come from the earlier open.
    EXPECT_EQ(rig.hw.GetRemotePort(), port);
    ASSERT_EQ(rig.Send("again"), 0);
    EXPECT_EQ(rig.ReadRing(5), "again");
}

TEST(HWTCPIPClient, ConnectToClosedPortFailsWithTheSocketText)
{
    // The port is free and nobody listens on it, so loopback refuses the connect at once and the
    // 2000 ms are not used up.
    const int port = FreePort(false, false);
    Rig rig;
    ParamExchange p = Rig::Params(0, "127.0.0.1", port);
    p.SetParameter("IP_ConnectTimeout", int32_t(2000), true);
    EXPECT_EQ(rig.Open(p), ERR_CANNOT_OPEN);
    // Socket errors are reported with Winsock numbers and names, 10061 here, not with Linux's own
    // ECONNREFUSED value.
    EXPECT_NE(rig.OpenError().find("10061 (WSAECONNREFUSED)"), std::string::npos) << rig.OpenError();
    EXPECT_FALSE(rig.hw.IsOpen());
    EXPECT_EQ(rig.hw.GetSocket().GetSocketHandle(), nullptr);
}

// Another thread (an owner's data call) may take the interface's error
// while the failed open still cleans up: the open fails all the same.
TEST(HWTCPIPClient, AFailedConnectFailsTheOpenWhenAnotherThreadTookItsError)
{
    const int port = FreePort(false, false);
    Rig rig;
    ParamExchange p = Rig::Params(0, "127.0.0.1", port);
    p.SetParameter("IP_ConnectTimeout", int32_t(2000), true);
    std::string taken;
    // The hook plays the other thread: it takes the stored error after the connect has failed and
    // before OpenInterface returns. An open that derived its result from the stored error would
    // now find none and report success.
    rig.hw.SetOpenFailedHook([&] {
        ErrorMsg other;
        rig.hw.TakeHWError(other);
        taken = Text(other);
    });
    EXPECT_EQ(rig.hw.OpenInterface(p), ERR_CANNOT_OPEN);
    // The hook refers to "taken", which is destroyed before the Rig, so it is removed while both
    // still exist.
    rig.hw.SetOpenFailedHook(nullptr);
    EXPECT_NE(taken.find("10061 (WSAECONNREFUSED)"), std::string::npos) << taken;
    EXPECT_FALSE(rig.hw.IsOpen());
}

TEST(HWTCPIPClient, IPv6EchoOverLoopback)
{
    const int port = FreePort(true, false);
    Socat socat("TCP6-LISTEN:" + std::to_string(port) + ",bind=[::1],reuseaddr,fork", "EXEC:cat");
    ASSERT_TRUE(socat.WaitListening(port, true));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "::1", port, 23)), 0) << rig.OpenError();
    ASSERT_EQ(rig.Send("six"), 0);
    EXPECT_EQ(rig.ReadRing(3), "six");
}

TEST(HWTCPIPClient, KeepAliveParametersNeedTheirExactNames)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    struct Case {
        const char* timeName;
        const char* intervalName;
        int32 keepAlive;
        bool on;
        int idleSeconds;
        int intervalSeconds;
    };
    // The blanks at the end belong to the names: one after the time, two after the interval.
    // Without them the values go unrecognised and both fall back to 1 s. The kernel counts in
    // whole seconds, so 7000 ms gives 7 and 2500 ms gives 3.
    const Case cases[] = {
        {"IP_TCPKeelAliveTime ", "IP_KeepAliveIntervall  ", 1, true, 7, 3},
        {"IP_TCPKeelAliveTime", "IP_KeepAliveIntervall", 1, true, 1, 1},  // not recognised: defaults
        {"IP_TCPKeelAliveTime ", "IP_KeepAliveIntervall  ", 0, false, 7, 3},
    };
    for (const Case& c : cases) {
        Rig rig;
        ParamExchange p = Rig::Params(0, "127.0.0.1", port);
        p.SetParameter("IP_TCPKeepAlive", c.keepAlive, true);
        p.SetParameter(c.timeName, 7000.0, true);
        p.SetParameter(c.intervalName, 2500.0, true);
        ASSERT_EQ(rig.Open(p), 0) << rig.OpenError();
        bool on = false;
        int idle = 0;
        int interval = 0;
        ASSERT_EQ(Platform::SocketGetKeepAlive(rig.hw.GetSocket().GetSocketHandle(), on, idle, interval), 0u);
        EXPECT_EQ(on, c.on) << c.timeName;
        // With keep-alive off the two times have no effect, so the third row checks only the
        // switch.
        if (c.on) {
            EXPECT_EQ(idle, c.idleSeconds) << c.timeName;
            EXPECT_EQ(interval, c.intervalSeconds) << c.intervalName;
        }
    }
    Rig rig;
    ParamExchange p = Rig::Params(0, "127.0.0.1", port);
    // Half a millisecond is refused at the open, not rounded up to the shortest possible time.
    p.SetParameter("IP_TCPKeelAliveTime ", 0.5, true);
    EXPECT_EQ(rig.Open(p), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(rig.hw.IsOpen());
}

TEST(HWTCPIPReadPath, RefusedDataIsDiscardedNotRetried)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(listener.Accept(sensor));

    rig.sensor.SetRefuseData(true);
    ASSERT_TRUE(sensor.Send("dropped"));
    // The refusal must have happened before the fake accepts data again, or "dropped" could still
    // be stored.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.RefusedCount() > 0; }));
    rig.sensor.SetRefuseData(false);
    ASSERT_TRUE(sensor.Send("kept"));
    // Reading "kept" first shows that the refused bytes were neither left in the ring nor offered
    // again.
    EXPECT_EQ(rig.ReadRing(4), "kept");
    // The fake records a store just after it reached the ring buffer.
    EXPECT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes() == "kept"; })) << rig.sensor.StoredBytes();
}

TEST(HWTCPIPReadPath, ClearBuffersDropsWhatTheSocketHolds)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(listener.Accept(sensor));
    {
        // Holding the read lock keeps the socket thread from reading.
        XJAutoLock readLock(rig.hw.GetReadLock());
        ASSERT_TRUE(sensor.Send("stale bytes"));
        // All 11 bytes of "stale bytes" must be in the socket before the clear; a part arriving
        // later would survive it and stand in front of "fresh".
        ASSERT_TRUE(WaitUntil([&] { return rig.hw.GetSocket().ReadAvail() == 11; }));
        EXPECT_EQ(rig.hw.ClearBuffers(true, true), 0);
        EXPECT_EQ(rig.hw.GetSocket().ReadAvail(), 0);
    }
    EXPECT_GE(rig.sensor.ResetTimestampsCount(), 1);
    // The socket thread may already have been woken for the bytes just dropped. New data must
    // still be read after that, so emptying the socket must not cost a later read event.
    ASSERT_TRUE(sensor.Send("fresh"));
    EXPECT_EQ(rig.ReadRing(5), "fresh") << "error " << rig.hw.GetSocket().PeekError() << " state "
                                        << rig.hw.GetSocket().GetState() << " avail " << rig.hw.GetSocket().ReadAvail();
    // The fake records a store just after it reached the ring buffer.
    EXPECT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes() == "fresh"; })) << rig.sensor.StoredBytes();
}

// A stream of many pieces: every byte in order, each piece stored as it was
// read and none larger than a piece.
TEST(HWTCPIPReadPath, LongStreamArrivesWholeInPiecesStoredAsRead)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(listener.Accept(sensor));

    // A period of 251 never lines up with a piece boundary; the tail after
    // three whole pieces takes a fourth store however the bytes come.
    std::string stream(size_t(HWTCPIP::kMaxStreamPiece) * 3 + 4099, '\0');
    for (size_t i = 0; i < stream.size(); ++i) {
        stream[i] = char(i % 251);
    }
    ASSERT_TRUE(sensor.Send(stream));
    // Waiting for at least the full size lets surplus bytes through to the comparison below, which
    // then fails on them.
    ASSERT_TRUE(WaitUntil([&] { return rig.sensor.StoredBytes().size() >= stream.size(); }))
        << rig.sensor.StoredBytes().size();
    // Compared inside EXPECT_TRUE, so that a mismatch does not print the whole stream.
    EXPECT_TRUE(rig.sensor.StoredBytes() == stream);
    const std::vector<FakeSensor::Block> blocks = rig.sensor.Blocks();
    EXPECT_GT(blocks.size(), stream.size() / size_t(HWTCPIP::kMaxStreamPiece));
    for (const FakeSensor::Block& b : blocks) {
        EXPECT_LE(b.bytes.size(), size_t(HWTCPIP::kMaxStreamPiece));
    }
}

// Bytes keep arriving while another thread holds the process-wide socket
// lock: neither the socket thread's dispatch nor the read path takes it.
// (A UDP sensor's first datagram, which makes it the reply address, may.)
TEST(HWTCPIPReadPath, DataArriveWhileTheGlobalSocketLockIsHeld)
{
    struct Case {
        const char* name;
        bool udp;
    };
    for (const Case& c : {Case{"TCP client", false}, Case{"UDP receiver", true}}) {
        SCOPED_TRACE(c.name);
        const int port = FreePort(false, c.udp);
        PeerSocket listener;
        PeerSocket sensor;
        Rig rig;
        if (c.udp) {
            // A remote UDP_SENDER makes the interface the receiver on this port. The sensor itself
            // binds to port 0, which lets the kernel choose any free one.
            ASSERT_EQ(rig.Open(Rig::Params(HWTCPIP::UDP_SENDER, "127.0.0.1", port)), 0) << rig.OpenError();
            ASSERT_TRUE(sensor.OpenUdp("127.0.0.1", 0));
        } else {
            ASSERT_TRUE(listener.Listen("127.0.0.1", port));
            ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
            ASSERT_TRUE(listener.Accept(sensor));
        }
        auto send = [&](const std::string& bytes) {
            return c.udp ? sensor.SendTo(bytes, "127.0.0.1", port) : sensor.Send(bytes);
        };
        // This first exchange completes the connection, and for UDP the choice of the reply
        // address, before the lock is taken; those steps may need the lock.
        ASSERT_TRUE(send("first"));
        ASSERT_EQ(rig.ReadRing(5), "first");

        // Declared last in the loop body, so it is released before the Rig and the peers are
        // destroyed and their teardown does not run under it.
        XJAutoLock global(XJSocket::GetGlobalLock());
        ASSERT_TRUE(send("while held"));
        EXPECT_EQ(rig.ReadRing(10, 10000.0), "while held");
    }
}

TEST(HWTCPIPReadPath, ReadEventWithNothingAvailableReturnsAtOnce)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    Rig rig;
    LogCapture log(rig.hw.GetLogList());
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    // Calls the read handler directly on the test's thread, with an empty socket. It must leave at
    // once: no wait for data, no block passed to the owner, not even an empty one.
    HWTCPIP::ReadTCPIP(&rig.hw, &rig.hw.GetSocket());
    EXPECT_TRUE(log.Contains("nothing read"));
    EXPECT_FALSE(log.Contains("sleep"));
    EXPECT_TRUE(log.Contains("Leave, completeRead= 0"));
    EXPECT_EQ(rig.sensor.BlockCount(), 0);
}

// A send that finds the sensor gone tells the owner before it returns: the
// socket thread (held here in a read) may post the close only later, and
// the caller's next step must find the loss known. The bytes the sensor
// sent before its reset are stored first, so that none comes after the loss.
TEST(HWTCPIPSend, ASendToAResetPeerTellsTheOwnerAtOnceAfterWhatTheLinkHeld)
{
    const int port = FreePort(false, false);
    PeerSocket listener;
    ASSERT_TRUE(listener.Listen("127.0.0.1", port));
    Rig rig;
    ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
    PeerSocket sensor;
    ASSERT_TRUE(listener.Accept(sensor));
    {
        // While this thread holds the read lock the socket thread cannot finish its read. Whatever
        // is stored inside this block must therefore come from the failing send.
        XJAutoLock readLock(rig.hw.GetReadLock());
        // The socket thread waits in the read of these bytes.
        ASSERT_TRUE(sensor.Send("before the reset"));
        ASSERT_TRUE(WaitUntil([&] { return rig.hw.GetSocket().ReadAvail() == 16; }));
        // Gives the socket thread time to notice the 16 bytes and reach the lock, so that the send
        // meets a read already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sensor.Reset();
        ParamExchange command;
        command.SetParameter("SP_CmdStr", XJBinaryBuffer("PING\r\n", 6), true);
        int sent = 0;
        // A send may still succeed until the reset has been noticed, so it is repeated until it
        // fails or the deadline passes.
        for (const WaitDeadline deadline; !deadline.Passed() && (sent = rig.hw.SendCmdToSensor(command)) == 0;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(sent, ERR_HW_COMMUNICATION);
        EXPECT_GE(rig.sensor.InterfaceClosedCount(), 1);
        // The fake keeps what was stored when it was first told of the close; bytes stored only
        // after the notice would be missing here.
        EXPECT_EQ("before the reset", rig.sensor.StoredAtFirstClose());
        EXPECT_FALSE(rig.hw.IsOpen());
    }
    // Checked again once the lock is free: the socket thread's waiting read must not store the
    // same bytes a second time.
    EXPECT_EQ("before the reset", rig.sensor.StoredBytes());
}

// The socket thread and a failing send both reach for what a reset
// connection still holds (the send's error once stopped every read, and
// the close then dropped the bytes). Whichever reads them, all are stored
// before the owner learns of the loss, once, in order.
TEST(HWTCPIPSend, BytesBeforeAResetReachTheOwnerWhicheverThreadReadsThem)
{
    // The period of 253 makes a lost, doubled or misplaced piece show up as a mismatch, which a
    // constant filling would hide.
    std::string bytes(48 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i % 253);
    }
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const int port = FreePort(false, false);
        PeerSocket listener;
        ASSERT_TRUE(listener.Listen("127.0.0.1", port));
        Rig rig;
        ASSERT_EQ(rig.Open(Rig::Params(0, "127.0.0.1", port)), 0) << rig.OpenError();
        PeerSocket sensor;
        ASSERT_TRUE(listener.Accept(sensor));
        int sent = 0;
        // Declared outside the lock's block because the sender has to run on after the lock is
        // released; that release is what lets the socket thread compete with it.
        std::thread sender;
        {
            XJAutoLock readLock(rig.hw.GetReadLock());
            ASSERT_TRUE(sensor.Send(bytes));
            // All bytes must have arrived before the reset, or the expected content would depend
            // on timing.
            ASSERT_TRUE(WaitUntil([&] { return rig.hw.GetSocket().ReadAvail() == int32(bytes.size()); }));
            sensor.Reset();
            sender = std::thread([&] {
                for (const WaitDeadline deadline; !deadline.Passed() && (sent = rig.Send("PING\r\n")) == 0;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            // Even rounds: the send has failed and left its error before
            // the socket thread reads; odd ones: both start together.
            if (round % 2 == 0) {
                // This must stay an EXPECT: an ASSERT would return while the sender is still
                // joinable, and destroying a joinable std::thread ends the process.
                EXPECT_TRUE(WaitUntil([&] { return rig.hw.GetSocket().PeekError() != 0; }));
            }
        }
        // "sent" is a plain int written by the sender thread, so it may be read only after the
        // join.
        sender.join();
        EXPECT_EQ(sent, ERR_HW_COMMUNICATION);
        ASSERT_TRUE(WaitUntil([&] { return rig.sensor.InterfaceClosedCount() >= 1; }));
        // The first check covers the order, everything stored before the owner is told; the second
        // shows that nothing was added or stored twice afterwards.
        EXPECT_TRUE(rig.sensor.StoredAtFirstClose() == bytes) << rig.sensor.StoredAtFirstClose().size();
        EXPECT_TRUE(rig.sensor.StoredBytes() == bytes) << rig.sensor.StoredBytes().size();
    }
}

TEST(HWTCPIPSend, MissingCommandIsReported)
{
    Rig rig;
    const int port = FreePort(false, true);
    // A UDP sender opens without any peer, so the missing command is the only thing that can make
    // the send fail.
    ASSERT_EQ(rig.Open(Rig::Params(3, "127.0.0.1", port)), 0) << rig.OpenError();
    ParamExchange missing;
    EXPECT_NE(rig.hw.SendCmdToSensor(missing), 0);
    EXPECT_NE(Text(rig.hw.m_HWErrorMsgMain).find("SP_CmdStr"), std::string::npos);
}
