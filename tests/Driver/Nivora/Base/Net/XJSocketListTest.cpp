/*
 * Checks how the global socket list spreads sockets over its threads, when those threads start and
 * end, and what removal and destruction promise while a socket is in use. The tests compare the
 * list's own count with the named threads that the system shows, and send real datagrams and
 * streams over loopback. Thread counts are compared as absolute numbers, so a socket left over
 * from another test would upset the first one. The stress test at the end runs accepting,
 * receiving, creating and destroying at the same time and compares the byte totals.
 */
#include "Base/XJSocketList.h"
#include "Base/XJSocket.h"

#include "NetTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using nettest::Peer;
using nettest::WaitFor;

namespace {

// Port 0 lets the system choose a free port. On failure the half-made socket is destroyed and the
// caller gets nullptr, which each use has to check.
std::unique_ptr<XJSocket> NewUdpSocket()
{
    std::unique_ptr<XJSocket> s(new XJSocket());
    if (!s->CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) || !s->Bind(0, "127.0.0.1")) {
        return nullptr;
    }
    return s;
}

// Counts threads as the system sees them. Callers poll it with WaitFor, because a thread takes its
// name, or disappears, a little after the list's own count has changed.
int SockThreads()
{
    return nettest::CountThreadsNamed("XJSockThread");
}

}  // namespace

TEST(XJSocketList, SixtyFifthSocketStartsASecondThreadAndEmptyThreadsEnd)
{
    ASSERT_EQ(GetSocketList().GetThreadCount(), 0) << "no socket may be left from other tests";
    std::vector<std::unique_ptr<XJSocket>> sockets;
    // 64 sockets are the most that one thread takes, so the count must still be 1 after this loop.
    for (int i = 0; i < 64; ++i) {
        sockets.push_back(NewUdpSocket());
        ASSERT_NE(sockets.back(), nullptr);
    }
    EXPECT_EQ(GetSocketList().GetThreadCount(), 1);
    EXPECT_TRUE(WaitFor([] { return SockThreads() == 1; })) << SockThreads();

    sockets.push_back(NewUdpSocket());
    ASSERT_NE(sockets.back(), nullptr);
    EXPECT_EQ(GetSocketList().GetThreadCount(), 2);
    EXPECT_TRUE(WaitFor([] { return SockThreads() == 2; })) << SockThreads();

    // Both threads serve their sockets.
    Peer peer = Peer::Udp();
    // The first and last socket of the full thread, and the only one of the second.
    for (size_t i : {size_t(0), size_t(63), size_t(64)}) {
        ASSERT_TRUE(peer.SendTo("n" + std::to_string(i), nettest::LocalPort(*sockets[i])));
        EXPECT_TRUE(WaitFor([&] { return sockets[i]->GetInternalDataSize(false) > 0; })) << i;
    }

    // Destroying the 65th socket ends the thread it left empty.
    sockets.pop_back();
    EXPECT_EQ(GetSocketList().GetThreadCount(), 1);
    EXPECT_TRUE(WaitFor([] { return SockThreads() == 1; })) << SockThreads();

    // A thread emptied by Close stays until the next destruction.
    for (auto& s : sockets) {
        ASSERT_TRUE(s->Close());
    }
    EXPECT_EQ(GetSocketList().GetThreadCount(), 1);
    // 63 closed objects are still alive at this point; the destruction of a single one is enough
    // to end the empty thread.
    sockets.pop_back();
    EXPECT_EQ(GetSocketList().GetThreadCount(), 0);
    EXPECT_TRUE(WaitFor([] { return SockThreads() == 0; })) << SockThreads();
    sockets.clear();

    // A new socket starts a thread again.
    std::unique_ptr<XJSocket> again = NewUdpSocket();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(WaitFor([] { return SockThreads() == 1; }));
}

namespace {

// Written on the socket thread and read by the test, hence atomic.
struct SlowHandler {
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};
};

// Takes no data; it only stays inside the handler for 300 ms, long enough for the test to start
// destroying the socket meanwhile.
int32 SlowRead(XJSocket*, int32, XJSocketEventParams* params)
{
    SlowHandler* h = static_cast<SlowHandler*>(params->userParam);
    h->entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    h->left = true;
    return 0;
}

}  // namespace

TEST(XJSocketList, DeletingASocketWaitsForItsRunningHandler)
{
    SlowHandler handler;
    std::unique_ptr<XJSocket> socket(new XJSocket());
    ASSERT_TRUE(socket->CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    ASSERT_TRUE(socket->SetEventHandler(XJSOCKET_ON_READ, &SlowRead, &handler));
    ASSERT_TRUE(socket->Bind(0, "127.0.0.1"));
    Peer peer = Peer::Udp();
    ASSERT_TRUE(peer.SendTo("wake", nettest::LocalPort(*socket)));
    // Destroying the socket before the handler has begun would prove nothing about waiting for it.
    ASSERT_TRUE(WaitFor([&] { return handler.entered.load(); }));
    // Must not return while the handler runs, since the handler still writes to its parameter
    // object afterwards; the flag checked next is set as its last step.
    socket.reset();
    EXPECT_TRUE(handler.left.load());
}

TEST(XJSocketList, RemovedSocketIsNoLongerServed)
{
    std::unique_ptr<XJSocket> socket = NewUdpSocket();
    ASSERT_NE(socket, nullptr);
    const int port = nettest::LocalPort(*socket);
    Platform::NetEventHandle event = socket->GetNetworkEvent();
    ASSERT_NE(event, nullptr);
    GetSocketList().RemoveSocket(socket.get(), true);
    Peer peer = Peer::Udp();
    ASSERT_TRUE(peer.SendTo("unseen", port));
    // That nothing happens can only be shown by giving it time. The datagram stays in the system's
    // buffer meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(socket->GetInternalDataSize(true), 0);
    // Put back, it is served again.
    GetSocketList().AddSocket(socket.get());
    // The 6 bytes of "unseen", sent while the socket was out of the list, are picked up now and
    // not lost.
    EXPECT_TRUE(WaitFor([&] { return socket->GetInternalDataSize(true) == 6; }));
}

// Many connections come and go across several socket threads while data
// flows; every byte sent must arrive exactly once.
TEST(XJSocketStress, SocketsComeAndGoWhileDataFlows)
{
    XJSocket listener;
    ASSERT_TRUE(listener.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(listener.Bind(0, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen());
    const int port = nettest::LocalPort(listener);

    // Idle sockets so that the connections spread over more than one thread.
    std::vector<std::unique_ptr<XJSocket>> idle;
    // 90 sockets exceed the 64 of one thread, so at least two threads run before the first
    // connection comes in.
    for (int i = 0; i < 90; ++i) {
        idle.push_back(NewUdpSocket());
        ASSERT_NE(idle.back(), nullptr);
    }
    EXPECT_GE(GetSocketList().GetThreadCount(), 2);

    constexpr int kSenders = 6;
    constexpr int kConnections = 20;
    constexpr size_t kBytes = 48 * 1024;
    std::atomic<int> failures{0};
    std::atomic<size_t> sent{0};
    std::atomic<bool> running{true};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        // The sender number is captured by value because the loop goes on changing it; everything
        // else is shared by reference.
        senders.emplace_back([&, t] {
            const std::string data = nettest::Pattern(kBytes, uint32_t(t + 1));
            for (int i = 0; i < kConnections; ++i) {
                XJSocket client;
                // The receiving side is emptied by the test's own polling loop, so a send may have
                // to wait far longer than the default time.
                client.m_SendTimeout = 20000;
                if (!client.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP) ||
                    !client.Connect("127.0.0.1", uint32(port)) || !client.SendData(data.data(), int32(data.size()))) {
                    ++failures;
                    continue;
                }
                // Only complete sends count. Without failures the total is 6 * 20 * 49152 =
                // 5898240 bytes.
                sent += data.size();
            }
            ++finished;
        });
    }
    // Datagram sockets churn beside them.
    std::thread churn([&] {
        // A fixed seed picks the same order of slots in every run.
        std::mt19937 random(42);
        Peer peer = Peer::Udp();
        while (running.load()) {
            const size_t victim = random() % idle.size();
            std::unique_ptr<XJSocket> fresh = NewUdpSocket();
            if (!fresh) {
                ++failures;
                break;
            }
            peer.SendTo("churn", nettest::LocalPort(*fresh));
            // Replacing the entry destroys the old socket while the threads are busy, and the
            // number of idle sockets stays at 90.
            idle[victim] = std::move(fresh);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    size_t received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto drain = [&] {
        for (XJSocket* client : listener.GetClientSockets()) {
            received += nettest::TakeQueued(*client).size();
            // A client may go only when it is closed and its queue is empty. Bytes can arrive
            // between taking the queue and reading the state, so the size is asked once more;
            // otherwise they would be lost with the client.
            if (client->GetState() == XJSocket::State::Closed && client->GetInternalDataSize(true) == 0) {
                listener.CleanupClient(client);
            }
        }
    };
    while (finished.load() < kSenders && std::chrono::steady_clock::now() < deadline) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& s : senders) {
        s.join();
    }
    // The senders being done does not mean that everything has arrived. Draining goes on until the
    // totals meet and the last client is cleaned up, or 20 s pass.
    WaitFor(
        [&] {
            drain();
            return received >= sent.load() && listener.GetClientSockets().empty();
        },
        20000);
    // Churning stops only after the draining, so it covers the whole transfer; the join comes
    // before the failure count is read.
    running = false;
    churn.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(sent.load(), size_t(kSenders) * kConnections * kBytes);
    EXPECT_EQ(received, sent.load());
    EXPECT_TRUE(listener.GetClientSockets().empty());
    EXPECT_EQ(listener.PeekError(), 0);
}
