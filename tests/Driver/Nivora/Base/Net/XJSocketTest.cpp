/*
 * Runs XJSocket through its whole life over loopback: creating, connecting, streaming, datagrams,
 * options, errors, closing and logging. One side is usually an XJSocket and the other a plain
 * system socket wrapped in Peer, so the peer can end, reset or stall a connection at a chosen
 * moment. Events and queued data come from the socket thread, which is why the tests poll with
 * WaitFor and handlers share their results through atomics or a mutex. Errors are checked by their
 * Windows codes and by the text that names the step that failed. Several tests hold or delay one
 * side on purpose to bring about orders of events that are rare otherwise.
 */
#include "Base/XJSocket.h"
#include "Base/XJAutoLock.h"
#include "Base/XJLogFile.h"

#include "NetTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

using nettest::Peer;
using nettest::WaitFor;

namespace {

std::string Text(const XJStringA& s)
{
    return std::string(s.c_str());
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A listening XJSocket on 127.0.0.1 at an ephemeral port.
struct Server {
    XJSocket socket;
    int port = -1;

    // Goes from creation to listening in one step, so a test that needs handlers in place before
    // Bind has to do the steps itself. On failure the error stays in the socket for the caller to
    // read.
    bool Start(const char* address = "127.0.0.1", int32 family = AF_INET)
    {
        if (!socket.CreateSocket(family, SOCK_STREAM, IPPROTO_TCP) || !socket.Bind(0, address) || !socket.Listen()) {
            return false;
        }
        port = nettest::LocalPort(socket);
        return port > 0;
    }
    // Returns nullptr while there is no such client. The object belongs to the listener and lasts
    // until it is cleaned up there.
    XJSocket* Client(size_t index = 0)
    {
        std::vector<XJSocket*> clients = socket.GetClientSockets();
        return index < clients.size() ? clients[index] : nullptr;
    }
    // The accepted connection once the socket thread has made it Connected.
    XJSocket* WaitForClient(size_t index = 0)
    {
        // Looked up again on each poll, since the client may not exist yet. After a timeout the
        // last result is returned as it is: nullptr, or a client that is not connected.
        XJSocket* client = nullptr;
        WaitFor([&] {
            client = Client(index);
            return client && client->GetState() == XJSocket::State::Connected;
        });
        return client;
    }
};

bool ConnectTo(XJSocket& socket, int port, const char* host = "127.0.0.1", int32 family = AF_INET)
{
    return socket.CreateSocket(family, SOCK_STREAM, IPPROTO_TCP) && socket.Connect(host, uint32(port));
}

// Collects the queue of a socket until count bytes are there.
std::string Collect(XJSocket& socket, size_t count, int timeoutMs = 10000)
{
    // May return more than count, as a queue is taken whole. After a timeout it returns what came,
    // and the caller's comparison then fails.
    std::string all;
    WaitFor(
        [&] {
            all += nettest::TakeQueued(socket);
            return all.size() >= count;
        },
        timeoutMs);
    return all;
}

}  // namespace

TEST(XJSocketLife, FreshObjectDefaultsAndCloseWithoutSocket)
{
    XJSocket socket;
    EXPECT_EQ(socket.GetState(), XJSocket::State::Closed);
    EXPECT_EQ(socket.PeekError(), 0);
    EXPECT_EQ(socket.m_ConnectTimeout, 5000);
    EXPECT_EQ(socket.m_CloseTimeout, 1000);
    EXPECT_EQ(socket.m_SendTimeout, 1000);
    EXPECT_FALSE(socket.m_ReplyToSender.load());
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(socket.GetState(), XJSocket::State::Closed);
    // Event numbers run from 0 to 9, so 10 is the first to be refused. A null handler is accepted
    // for a valid number.
    EXPECT_FALSE(socket.SetEventHandler(10, nullptr, nullptr));
    EXPECT_TRUE(socket.SetEventHandler(9, nullptr, nullptr));
    EXPECT_EQ(std::string(XJSocket::GetStateName(7)), "Connected (7)");
    // A number without a state gives an empty text, not a null pointer.
    EXPECT_EQ(std::string(XJSocket::GetStateName(3)), "");
    EXPECT_EQ(socket.GetInternalDataSize(true), 0);
    // The length goes in as the room in the buffer and comes out as the bytes delivered, here 10
    // and 0.
    int32 length = 10;
    char buf[10];
    EXPECT_EQ(socket.GetInternalData(buf, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(XJSocket::StartupWinSock(), 0);
}

TEST(XJSocketErrors, FirstErrorStaysUntilItsTextIsTaken)
{
    XJSocket socket;
    // SetError returns false, so a failing operation can hand its result straight on.
    EXPECT_FALSE(socket.SetError("XJSocket::Connect", "WSAConnect", 10061));
    socket.SetError("XJSocket::Bind", "bind", 10048);  // only logged
    EXPECT_EQ(socket.PeekError(), 10061);
    // Every bool operation is refused while an error is kept.
    EXPECT_FALSE(socket.Bind(0, nullptr));
    // Without a connection this would give 10057 on a fresh object; the code stays 10061 because
    // the first error is kept.
    EXPECT_FALSE(socket.SendData("x", 1));
    EXPECT_EQ(socket.PeekError(), 10061);
    // Called without a code it formats the kept error and clears it, as the next check shows. With
    // a code, as further down, it describes that number.
    const std::string text = Text(socket.GetErrorText());
    EXPECT_EQ(text, "10061 (WSAECONNREFUSED): XJSocket::Connect, WSAConnect (Connection refused)");
    EXPECT_EQ(socket.PeekError(), 0);

    EXPECT_TRUE(StartsWith(Text(socket.GetErrorText(12345)), "12345 (Unknown error): "));
    EXPECT_TRUE(StartsWith(Text(socket.GetErrorText(10057)), "10057 (WSAENOTCONN): "));
    // A code without system text keeps what was recorded.
    socket.SetError("XJSocket::Connect", "m_ConnectedEvent.WaitForSingleObject returned WAIT_TIMEOUT", 258);
    EXPECT_TRUE(StartsWith(Text(socket.GetErrorText()),
                           "258 (Unknown error): XJSocket::Connect, m_ConnectedEvent.WaitForSingleObject"));
    // Code 0 records nothing, but the return value is still false.
    EXPECT_FALSE(socket.SetError("loc", "nothing", 0));
    EXPECT_EQ(socket.PeekError(), 0);
}

TEST(XJSocketConnect, RefusedOnClosedLoopbackPort)
{
    // A bound socket that does not listen answers with a reset and keeps the port.
    Peer holder(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Peer::Loopback(0);
    ASSERT_EQ(bind(holder.Fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    XJSocket client;
    ASSERT_TRUE(client.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    EXPECT_EQ(client.GetState(), XJSocket::State::Open);
    EXPECT_FALSE(client.Connect("127.0.0.1", uint32(holder.Port())));
    EXPECT_EQ(client.PeekError(), 10061);
    EXPECT_EQ(client.GetState(), XJSocket::State::Error);
    const std::string text = Text(client.GetErrorText());
    EXPECT_TRUE(StartsWith(text, "10061 (WSAECONNREFUSED): ")) << text;
    EXPECT_EQ(client.PeekError(), 0);
    EXPECT_TRUE(client.Close());
    EXPECT_EQ(client.GetState(), XJSocket::State::Closed);

    // The object can be used again.
    Peer listener = Peer::Listener();
    // Creates a new system socket in the same object, which works because Close brought it back to
    // its initial state.
    EXPECT_TRUE(ConnectTo(client, listener.Port()));
    EXPECT_EQ(client.GetState(), XJSocket::State::Connected);
}

TEST(XJSocketConnect, TimeOutRecords258)
{
    // A listener whose accept queue is full drops further connection requests.
    Peer listener = Peer::Listener(0);
    // This connection is completed by the system but never accepted, so it keeps the queue
    // occupied.
    Peer first = Peer::Connect(listener.Port());
    ASSERT_GE(first.Fd(), 0);
    // Non-blocking, because this connect may never complete and the test must not wait for it. Its
    // result does not matter.
    Peer second(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in a = Peer::Loopback(listener.Port());
    connect(second.Fd(), reinterpret_cast<sockaddr*>(&a), sizeof a);

    XJSocket client;
    // Short compared with the default of 5000 ms; there is no answer to wait for.
    client.m_ConnectTimeout = 300;
    ASSERT_TRUE(client.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    EXPECT_FALSE(client.Connect("127.0.0.1", uint32(listener.Port())));
    EXPECT_EQ(client.PeekError(), 258);
    EXPECT_TRUE(StartsWith(Text(client.GetErrorText()),
                           "258 (Unknown error): XJSocket::Connect, m_ConnectedEvent.WaitForSingleObject returned "
                           "WAIT_TIMEOUT"));
    client.Close();
    EXPECT_EQ(client.GetState(), XJSocket::State::Closed);
}

TEST(XJSocketConnect, UnknownHostFailsWithTheResolverCode)
{
    XJSocket client;
    ASSERT_TRUE(client.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // The ending "invalid" is reserved and never resolves. Which of the two codes comes back
    // depends on whether a name server answers at all.
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 80));
    const std::string text = Text(client.GetErrorText());
    EXPECT_TRUE(StartsWith(text, "11001 (WSAHOST_NOT_FOUND): XJSocket::MakeSockAddr, getaddrinfo") ||
                StartsWith(text, "11002 (WSATRY_AGAIN): "))
        << text;
}

TEST(XJSocketStream, BothDirectionsBetweenListenerAndClient)
{
    Server server;
    ASSERT_TRUE(server.Start());
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, server.port));
    EXPECT_EQ(client.GetState(), XJSocket::State::Connected);
    XJSocket* accepted = server.WaitForClient();
    ASSERT_NE(accepted, nullptr);

    // Larger than the socket buffers: sent in pieces under one deadline.
    client.m_SendTimeout = 10000;
    const std::string up = nettest::Pattern(3 * 1024 * 1024, 7);
    std::string received;
    // Collects beside the sending, since 3 MiB do not fit into the socket buffers and SendData
    // returns only when all is handed over or its time is up.
    std::thread reader([&] { received = Collect(*accepted, up.size()); });
    EXPECT_TRUE(client.SendData(up.data(), int32(up.size())));
    reader.join();
    // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
    // data.
    EXPECT_TRUE(received == up) << received.size() << " of " << up.size();

    const std::string down = nettest::Pattern(200000, 3);
    accepted->m_SendTimeout = 20000;
    // Nothing collects during this call: what was sent waits in the client's queue and the
    // system's buffers until Collect starts.
    EXPECT_TRUE(accepted->SendData(down.data(), int32(down.size())));
    EXPECT_TRUE(Collect(client, down.size()) == down);

    char ip[64] = {};
    char name[1025] = {};
    int32 port = 0;
    EXPECT_TRUE(client.GetRemoteAddress(name, sizeof name, ip, sizeof ip, &port));
    EXPECT_EQ(std::string(ip), "127.0.0.1");
    EXPECT_EQ(port, server.port);
    EXPECT_NE(name[0], '\0');
    // The name may be left out by passing a null buffer of size 0. Seen from the accepted side,
    // the remote port is the client's own local port.
    EXPECT_TRUE(accepted->GetRemoteAddress(nullptr, 0, ip, sizeof ip, &port));
    EXPECT_EQ(port, nettest::LocalPort(client));
    int32 count = 0;
    server.socket.GetClientSockets(&count);
    EXPECT_EQ(count, 1);
}

TEST(XJSocketStream, SendWithoutConnectionFails)
{
    // Never had a system socket at all; sending reports "not connected" all the same.
    XJSocket none;
    EXPECT_FALSE(none.SendData("x", 1));
    EXPECT_EQ(none.PeekError(), 10057);
    EXPECT_TRUE(StartsWith(Text(none.GetErrorText()), "10057 (WSAENOTCONN): XJSocket::SendData, WSASend"));

    XJSocket unconnected;
    ASSERT_TRUE(unconnected.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    EXPECT_FALSE(unconnected.SendData("x", 1));
    EXPECT_EQ(unconnected.PeekError(), 10057);
    // Close takes the error along.
    EXPECT_TRUE(unconnected.Close());
    EXPECT_EQ(unconnected.PeekError(), 0);

    // A connection the peer has ended.
    Peer listener = Peer::Listener();
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, listener.Port()));
    listener.Accept().Close();
    // Sending right after the peer's close could still succeed locally, so the client must have
    // noticed the end first.
    ASSERT_TRUE(WaitFor([&] { return client.GetState() == XJSocket::State::Closed; }));
    EXPECT_FALSE(client.SendData("x", 1));
    EXPECT_EQ(client.PeekError(), 10057);
}

TEST(XJSocketStream, SendToPeerThatNeverReadsEndsAtTheDeadline)
{
    Peer listener = Peer::Listener();
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, listener.Port()));
    // Accepted and held open without reading. Were it to go out of scope, the send would end by
    // the closed connection and not by the deadline.
    Peer idle = listener.Accept();
    ASSERT_GE(idle.Fd(), 0);
    client.m_SendTimeout = 300;
    // 64 MiB are more than the buffers of both ends take, so the send has to block.
    const std::string big(64 * 1024 * 1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.SendData(big.data(), int32(big.size())));
    // Allows 20 s for a deadline of 300 ms: the point is that the call ends, not how exactly it
    // does, even on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(client.PeekError(), 10060);
}

TEST(XJSocketStream, DataBeforeThePeersCloseIsQueuedThenTheSocketCloses)
{
    Peer listener = Peer::Listener();
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, listener.Port()));
    Peer peer = listener.Accept();
    const std::string data = nettest::Pattern(2 * 1024 * 1024, 11);
    // Sends from its own thread, because 2 MiB may block until the client's side is read.
    std::thread sender([&] {
        peer.SendAll(data);
        peer.Close();
    });
    std::string all;
    EXPECT_TRUE(WaitFor(
        [&] {
            all += nettest::TakeQueued(client);
            // The state is read before the size. Once it is Closed no more bytes are queued, so an
            // empty queue then means that everything was taken.
            return client.GetState() == XJSocket::State::Closed && client.GetInternalDataSize(true) == 0;
        },
        10000));
    sender.join();
    all += nettest::TakeQueued(client);
    EXPECT_TRUE(all == data) << all.size() << " of " << data.size();
    EXPECT_EQ(client.PeekError(), 0);
    EXPECT_TRUE(client.Close());
}

TEST(XJSocketStream, DataBeforeThePeersResetIsQueuedThenTheResetIsRecorded)
{
    // The reset often lands before the reader woke for the bytes ahead of it;
    // a few rounds make that case certain to occur.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Peer listener = Peer::Listener();
        XJSocket client;
        ASSERT_TRUE(ConnectTo(client, listener.Port()));
        Peer peer = listener.Accept();
        const std::string data = nettest::Pattern(16 * 1024, round);
        peer.SendAll(data);
        peer.Abort();
        std::string all;
        ASSERT_TRUE(WaitFor(
            [&] {
                all += nettest::TakeQueued(client);
                return client.GetState() == XJSocket::State::Closed && client.GetInternalDataSize(true) == 0;
            },
            10000));
        all += nettest::TakeQueued(client);
        EXPECT_TRUE(all == data) << all.size() << " of " << data.size();
        // The reset is recorded although all bytes ahead of it were delivered; the earlier data
        // must not hide it.
        EXPECT_EQ(client.PeekError(), 10054);
    }
}

TEST(XJSocketStream, PeerResetIsRecordedAndCloses)
{
    Peer listener = Peer::Listener();
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, listener.Port()));
    // Resets the connection without any data, so the error is the only thing to report.
    listener.Accept().Abort();
    ASSERT_TRUE(WaitFor([&] { return client.GetState() == XJSocket::State::Closed; }));
    EXPECT_EQ(client.PeekError(), 10054);
    EXPECT_TRUE(StartsWith(Text(client.GetErrorText()), "10054 (WSAECONNRESET): XJSocket::OnDestroySocket"));
}

TEST(XJSocketStream, CloseEndsTheConnectionForThePeer)
{
    Peer listener = Peer::Listener();
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, listener.Port()));
    Peer peer = listener.Accept();
    ASSERT_TRUE(client.SendData("bye", 3));
    EXPECT_TRUE(client.Close());
    EXPECT_EQ(client.GetState(), XJSocket::State::Closed);
    // Close must not cut off bytes that SendData has already accepted: they arrive first, the end
    // after them.
    EXPECT_EQ(peer.Receive(3), "bye");
    EXPECT_TRUE(peer.SeesClose());
}

// A server that answers after the peer ended sending closes the connection
// itself; the peer's end may come while that close is under way, when the
// socket thread leaves the socket and no close event follows. The global
// lock holds both sides at the point where they cross.
TEST(XJSocketStream, CloseThatMeetsThePeersEndDoesNotWaitForTheCloseTime)
{
    Peer listener = Peer::Listener();
    for (int round = 0; round < 10; ++round) {
        XJSocket client;
        // With this set, the peer's end of sending does not close the connection by itself, so the
        // Close below meets a socket that is still open.
        client.SetAnswerAfterPeerClose(true);
        // Set far above the 10 s limit used below, so a Close that waits out its whole time is
        // caught for certain.
        client.m_CloseTimeout = 20000;
        ASSERT_TRUE(ConnectTo(client, listener.Port()));
        Peer peer = listener.Accept();
        ASSERT_TRUE(WaitFor([&] { return client.GetState() == XJSocket::State::Connected; }));
        std::atomic<bool> closed{false};
        bool result = false;
        std::thread closer;
        {
            // Held while the peer ends and Close starts, so both get under way before either can
            // finish. Leaving the block lets them go on together.
            XJAutoLock global(XJSocket::GetGlobalLock());
            ::shutdown(peer.Fd(), SHUT_WR);
            // Time for the socket thread to see the end and the close to
            // start; either one late only makes the round an easy one.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            closer = std::thread([&] {
                result = client.Close();
                closed.store(true);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Well within the close time of 20 s, however loaded the machine.
        const bool inTime = WaitFor([&] { return closed.load(); }, 10000);
        EXPECT_TRUE(inTime) << "round " << round;
        // The plain bool result may be read only after this join. If Close is late, the join waits
        // for it to end.
        closer.join();
        // One slow round proves the failure; each further one would cost up to another 20 s.
        if (!inTime) {
            break;
        }
        EXPECT_TRUE(result);
        EXPECT_EQ(client.GetState(), XJSocket::State::Closed);
        EXPECT_TRUE(peer.SeesClose());
    }
}

TEST(XJSocketStream, CloseWhileThePeerStillStreamsIsNoError)
{
    // A streaming sensor goes on sending while the driver closes its data
    // connection: the system resets a connection closed for reading when
    // data still come. That is the own close, not a failure of it.
    Peer listener = Peer::Listener();
    for (int round = 0; round < 10; ++round) {
        XJSocket client;
        ASSERT_TRUE(ConnectTo(client, listener.Port()));
        Peer peer = listener.Accept();
        std::atomic<bool> streaming{true};
        std::thread sender([&] {
            const std::string frame(64, 'x');
            // Ends by the flag or by the first send that fails, which is likely once the client
            // has closed.
            while (streaming.load() && peer.SendAll(frame)) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        // The first bytes must have arrived, so that Close really meets a running stream.
        ASSERT_TRUE(WaitFor([&] { return client.GetInternalDataSize(true) > 0; })) << round;
        EXPECT_TRUE(client.Close()) << round << ": " << Text(client.GetErrorText());
        EXPECT_EQ(client.PeekError(), 0) << round;
        EXPECT_EQ(client.GetState(), XJSocket::State::Closed);
        streaming.store(false);
        sender.join();
    }
}

namespace {

// The text is guarded by the mutex; the counters are atomic so the test can poll them without it.
// closeCode stays -1 until the close handler has run, which sets it apart from 0, a close without
// error.
struct HandlerLog {
    std::mutex mutex;
    std::string data;
    std::atomic<int> closes{0};
    std::atomic<int> closeCode{-1};
};

// Drains what the socket holds, as an owner's read handler does.
int32 ReadHandler(XJSocket* socket, int32 error, XJSocketEventParams* params)
{
    if (error != 0) {
        return error;
    }
    HandlerLog* log = static_cast<HandlerLog*>(params->userParam);
    // Asks again after each read, because more can arrive meanwhile, and stops when nothing is
    // waiting. A failed or empty read ends the loop as well, otherwise it could spin.
    for (int32 n; (n = socket->ReadAvail()) > 0;) {
        std::string buf(size_t(n), '\0');
        int32 length = n;
        if (!socket->ReadData(&buf[0], &length, nullptr) || length == 0) {
            break;
        }
        std::lock_guard<std::mutex> lock(log->mutex);
        log->data.append(buf.data(), size_t(length));
    }
    return 0;
}

int32 CloseHandler(XJSocket*, int32 error, XJSocketEventParams* params)
{
    HandlerLog* log = static_cast<HandlerLog*>(params->userParam);
    // The code is stored before the counter goes up, so a test that sees the count also sees the
    // code that belongs to it.
    log->closeCode = error;
    ++log->closes;
    return 0;
}

}  // namespace

namespace {

// Takes at most a piece per call, as an owner's handler that stops at a
// time limit; its first call waits until the test lets it go on.
struct PieceReader {
    HandlerLog log;
    std::mutex gateLock;
    std::condition_variable gateOpened;
    bool open = false;
    std::atomic<bool> entered{false};

    // Stays open for good, so only calls before this one are held up. The flag changes under the
    // lock, so a handler about to wait cannot miss the signal.
    void Open()
    {
        std::lock_guard<std::mutex> lock(gateLock);
        open = true;
        gateOpened.notify_all();
    }
};

int32 PieceReadHandler(XJSocket* socket, int32 error, XJSocketEventParams* params)
{
    if (error != 0) {
        return error;
    }
    PieceReader* reader = static_cast<PieceReader*>(params->userParam);
    // Set before the wait, as the test needs to know that the handler is being held.
    reader->entered.store(true);
    {
        std::unique_lock<std::mutex> lock(reader->gateLock);
        // Checks the flag first, so it passes at once when already open. The limit of 20 s keeps
        // the socket thread from hanging if the test ends without opening.
        reader->gateOpened.wait_for(lock, std::chrono::seconds(20), [&] { return reader->open; });
    }
    // At 1000 bytes a call, the 16384 bytes of the test need at least 17 calls.
    std::string buf(1000, '\0');
    int32 length = int32(buf.size());
    if (socket->ReadData(&buf[0], &length, nullptr) && length > 0) {
        std::lock_guard<std::mutex> lock(reader->log.mutex);
        reader->log.data.append(buf.data(), size_t(length));
    }
    return 0;
}

}  // namespace

// The end of a connection comes in the same event as its last bytes: a
// read handler that stops before the end gets the rest before the socket
// goes, whether the peer reset the connection or closed it.
TEST(XJSocketStream, AReadHandlerThatStopsEarlyStillGetsEverythingBeforeTheEnd)
{
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        // Declared ahead of the socket and therefore destroyed after it; the handlers use it until
        // the socket is gone.
        PieceReader reader;
        Peer listener = Peer::Listener();
        XJSocket client;
        ASSERT_TRUE(client.SetEventHandler(XJSOCKET_ON_READ, &PieceReadHandler, &reader));
        // Gets the inner log and not the reader: each handler casts the untyped pointer back to
        // its own type, so the two must not be mixed up.
        ASSERT_TRUE(client.SetEventHandler(XJSOCKET_ON_CLOSE, &CloseHandler, &reader.log));
        ASSERT_TRUE(ConnectTo(client, listener.Port()));
        Peer peer = listener.Accept();
        const std::string data = nettest::Pattern(16 * 1024, 3);
        ASSERT_TRUE(peer.SendAll(data));
        // The handler holds its first call until the end is there as well.
        ASSERT_TRUE(WaitFor([&] { return reader.entered.load(); }));
        if (reset) {
            peer.Abort();
        } else {
            peer.Close();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader.Open();
        // The close handler comes last. Once it has run no more data follows, and the text can be
        // compared.
        ASSERT_TRUE(WaitFor([&] { return reader.log.closes.load() == 1; }));
        std::lock_guard<std::mutex> lock(reader.log.mutex);
        EXPECT_TRUE(reader.log.data == data) << reader.log.data.size() << " of " << data.size();
    }
}

TEST(XJSocketStream, AcceptedConnectionsUseTheListenersHandlers)
{
    HandlerLog log;
    Server server;
    // Server::Start is not used here, because the handlers have to be set before the socket is
    // bound and listens.
    ASSERT_TRUE(server.socket.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(server.socket.SetEventHandler(XJSOCKET_ON_READ, &ReadHandler, &log));
    ASSERT_TRUE(server.socket.SetEventHandler(XJSOCKET_ON_CLOSE, &CloseHandler, &log));
    ASSERT_TRUE(server.socket.Bind(0, "127.0.0.1"));
    ASSERT_TRUE(server.socket.Listen());
    server.port = nettest::LocalPort(server.socket);
    const std::string data = nettest::Pattern(500000, 5);
    {
        // The peer lives only in this block; leaving it closes the connection and brings about the
        // close event awaited below.
        Peer peer = Peer::Connect(server.port);
        ASSERT_TRUE(peer.SendAll(data));
    }
    EXPECT_TRUE(WaitFor([&] { return log.closes.load() == 1; }));
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_TRUE(log.data == data) << log.data.size();
    }
    EXPECT_EQ(log.closeCode.load(), 0);
    // The closed client stays in the listener's list with its state readable until it is cleaned
    // up.
    ASSERT_NE(server.Client(), nullptr);
    EXPECT_EQ(server.Client()->GetState(), XJSocket::State::Closed);
    EXPECT_TRUE(server.socket.CleanupClients(true));
    EXPECT_EQ(server.Client(), nullptr);
}

namespace {

// The test sets result, which the handler returns: 0 accepts the connection, another value refuses
// it with that code. The other fields record what the handler was given.
struct AcceptLog {
    std::atomic<int32> result{0};
    std::atomic<int> calls{0};
    std::atomic<int> peerPort{0};
    std::atomic<bool> sawSocket{false};
};

int32 AcceptHandler(XJSocket*, int32, XJSocketEventParams* params)
{
    AcceptLog* log = static_cast<AcceptLog*>(params->userParam);
    ++log->calls;
    log->sawSocket = params->eventArg1 != nullptr;
    // For an accept event the first argument carries the new socket and the second the peer's
    // address; the address is checked for null before its port is read.
    if (params->eventArg2) {
        log->peerPort = Platform::SockAddrPort(*static_cast<const XJSockAddr*>(params->eventArg2));
    }
    return log->result.load();
}

}  // namespace

TEST(XJSocketAccept, RefusingHandlerLeavesNoClientAndKeepsTheError)
{
    AcceptLog log;
    log.result = 10013;
    Server server;
    ASSERT_TRUE(server.socket.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(server.socket.SetEventHandler(XJSOCKET_ON_ACCEPT, &AcceptHandler, &log));
    ASSERT_TRUE(server.socket.Bind(0, "127.0.0.1"));
    ASSERT_TRUE(server.socket.Listen());
    server.port = nettest::LocalPort(server.socket);

    // Connecting succeeds even though the handler refuses: the system completes the connection
    // before the listener hears of it. The peer sees the refusal as a close.
    Peer refused = Peer::Connect(server.port);
    ASSERT_GE(refused.Fd(), 0);
    EXPECT_TRUE(refused.SeesClose());
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_TRUE(log.sawSocket.load());
    EXPECT_EQ(log.peerPort.load(), refused.Port());
    EXPECT_EQ(server.socket.PeekError(), 10013);
    EXPECT_EQ(server.Client(), nullptr);

    // Kept error: the next request waits until the owner clears it.
    log.result = 0;
    // This one also connects on the system's level, but remains in the accept queue without a call
    // of the handler.
    Peer waiting = Peer::Connect(server.port);
    ASSERT_GE(waiting.Fd(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.calls.load(), 1);
    // Taking the text clears the error, and that alone lets the waiting request through; there is
    // no new connection attempt.
    EXPECT_TRUE(StartsWith(Text(server.socket.GetErrorText()),
                           "10013 (WSAEACCES): XJSocket::ProcessEvent, User defined OnAccept function"));
    XJSocket* client = server.WaitForClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(log.calls.load(), 2);
    ASSERT_TRUE(waiting.SendAll("ok"));
    EXPECT_EQ(Collect(*client, 2), "ok");
}

TEST(XJSocketDatagram, QueuedWithTheirSendersAndAnswered)
{
    XJSocket udp;
    ASSERT_TRUE(udp.CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    ASSERT_TRUE(udp.Bind(0, "127.0.0.1"));
    EXPECT_EQ(udp.GetState(), XJSocket::State::Open);
    const int port = nettest::LocalPort(udp);
    Peer peer = Peer::Udp();
    ASSERT_TRUE(peer.SendTo("hello", port));
    ASSERT_TRUE(peer.SendTo("", port));  // carries nothing; must not stall the socket
    ASSERT_TRUE(peer.SendTo("world!!", port));
    // 5 bytes of "hello", none of the empty datagram and 7 of "world!!" make 12. With false only
    // the first datagram is counted, 5.
    ASSERT_TRUE(WaitFor([&] { return udp.GetInternalDataSize(true) == 12; }));
    EXPECT_EQ(udp.GetInternalDataSize(false), 5);

    char name[1025] = {};
    char ip[64] = {};
    int32 from = 0;
    EXPECT_TRUE(udp.GetInternalDataInfo(name, sizeof name, ip, sizeof ip, &from));
    EXPECT_EQ(std::string(ip), "127.0.0.1");
    EXPECT_EQ(from, peer.Port());
    EXPECT_NE(name[0], '\0');
    // Buffers are filled up to their length.
    char shortIp[5] = {};
    EXPECT_TRUE(udp.GetInternalDataInfo(nullptr, 0, shortIp, sizeof shortIp, nullptr));
    EXPECT_EQ(std::string(shortIp), "127.");

    char buf[64];
    // 4 bytes are too few for the 5 of "hello". Nothing is delivered and nothing is removed, so
    // the total stays at 12.
    int32 length = 4;
    EXPECT_EQ(udp.GetInternalData(buf, &length), 0);  // a datagram is never split
    EXPECT_EQ(length, 0);
    EXPECT_EQ(udp.GetInternalDataSize(true), 12);
    // Enough for "hello" but one short of both datagrams; each call returns a single datagram.
    length = 11;
    EXPECT_EQ(udp.GetInternalData(buf, &length), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    length = sizeof buf;
    EXPECT_EQ(udp.GetInternalData(buf, &length), 7);
    EXPECT_EQ(std::string(buf, 7), "world!!");
    EXPECT_FALSE(udp.GetInternalDataInfo(name, sizeof name, ip, sizeof ip, &from));

    // Replies go to the last sender.
    udp.m_ReplyToSender = true;
    ASSERT_TRUE(peer.SendTo("ping", port));
    ASSERT_TRUE(WaitFor([&] { return udp.GetInternalDataSize(false) == 4; }));
    EXPECT_TRUE(udp.SendDataTo("pong", 4, nullptr, 0));
    EXPECT_EQ(peer.ReceiveFrom(), "pong");

    // Or to the address set before; SendData sends a datagram there too.
    Peer other = Peer::Udp();
    // m_ReplyToSender is still on, yet the address set here is the one used by the next two sends.
    ASSERT_TRUE(udp.SetRemoteAddress("127.0.0.1", uint32(other.Port())));
    EXPECT_TRUE(udp.SendDataTo("to other", 8, nullptr, 0));
    EXPECT_EQ(other.ReceiveFrom(), "to other");
    EXPECT_TRUE(udp.SendData("as datagram", 11));
    int replyPort = 0;
    EXPECT_EQ(other.ReceiveFrom(&replyPort), "as datagram");
    EXPECT_EQ(replyPort, port);
    // An address in the call itself goes ahead of the stored one.
    EXPECT_TRUE(udp.SendDataTo("explicit", 8, "127.0.0.1", uint32(peer.Port())));
    EXPECT_EQ(peer.ReceiveFrom(), "explicit");
    EXPECT_TRUE(udp.Close());
    EXPECT_FALSE(udp.SendDataTo("closed", 6, nullptr, 0));
    EXPECT_EQ(udp.PeekError(), 10057);
}

TEST(XJSocketDatagram, SendDataWithoutDestinationFails)
{
    XJSocket udp;
    ASSERT_TRUE(udp.CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    // The socket exists, but no remote address was set and no datagram was received, so there is
    // nowhere to send to.
    EXPECT_FALSE(udp.SendData("x", 1));
    EXPECT_EQ(udp.PeekError(), 10057);
}

TEST(XJSocketOptions, SetOnTheSystemSocket)
{
    Peer listener = Peer::Listener();
    XJSocket tcp;
    ASSERT_TRUE(ConnectTo(tcp, listener.Port()));
    // Times are given in milliseconds but the system keeps whole seconds: 2500 reads back as 3 and
    // 1500 as 2.
    EXPECT_TRUE(tcp.SetKeepAlive(true, 2500, 1500));
    bool on = false;
    int idle = 0, interval = 0;
    ASSERT_EQ(Platform::SocketGetKeepAlive(tcp.GetSocketHandle(), on, idle, interval), 0u);
    EXPECT_TRUE(on);
    EXPECT_EQ(idle, 3);
    EXPECT_EQ(interval, 2);
    EXPECT_TRUE(tcp.SetKeepAlive(false, 1000, 1000));
    ASSERT_EQ(Platform::SocketGetKeepAlive(tcp.GetSocketHandle(), on, idle, interval), 0u);
    EXPECT_FALSE(on);
    EXPECT_TRUE(tcp.SetupNoDelay(true));
    EXPECT_TRUE(tcp.SetupBuffers(-1, 65536));
    EXPECT_TRUE(tcp.SetupBuffers(65536, -1));
    EXPECT_GT(tcp.GetMaxMsgSize(), 65535);

    XJSocket udp;
    ASSERT_TRUE(udp.CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    EXPECT_TRUE(udp.AllowBroadcast(true));
    EXPECT_TRUE(udp.AllowReuseAddr(true));
    EXPECT_TRUE(udp.SetMulticastTimeToLive(4));
    EXPECT_TRUE(udp.SetErrorOnICMPPortUnreachable(false));
    // The largest IPv4 datagram payload: 65535 less 20 bytes of IP header and 8 of UDP header.
    EXPECT_EQ(udp.GetMaxMsgSize(), 65507);
    EXPECT_FALSE(udp.SetMembership(true, "no group", ""));
    EXPECT_TRUE(StartsWith(Text(udp.GetErrorText()), "11001 (WSAHOST_NOT_FOUND): XJSocket::MakeSockAddr"));

    XJSocket none;
    // Setting an option without a system socket gives 10038, unlike sending, which gives 10057.
    EXPECT_FALSE(none.AllowBroadcast(true));
    EXPECT_TRUE(StartsWith(Text(none.GetErrorText()), "10038 (WSAENOTSOCK): XJSocket::AllowBroadcast, setsockopt"));
}

TEST(XJSocketIPv6, LoopbackStreamWithFamily23)
{
    Server server;
    // Here too 23 stands for IPv6 when a socket is created. A machine without the IPv6 loopback
    // skips the test and shows the reason.
    if (!server.Start("::1", 23)) {
        GTEST_SKIP() << "no IPv6 loopback: " << Text(server.socket.GetErrorText());
    }
    XJSocket client;
    ASSERT_TRUE(ConnectTo(client, server.port, "::1", 23)) << Text(client.GetErrorText());
    XJSocket* accepted = server.WaitForClient();
    ASSERT_NE(accepted, nullptr);
    ASSERT_TRUE(client.SendData("six", 3));
    EXPECT_EQ(Collect(*accepted, 3), "six");
    char ip[64] = {};
    int32 port = 0;
    EXPECT_TRUE(accepted->GetRemoteAddress(nullptr, 0, ip, sizeof ip, &port));
    EXPECT_EQ(std::string(ip), "::1");
}

TEST(XJSocketPeers, SocatSendsAFileAndADatagram)
{
    // An array and not a pointer to a literal, because mkstemp writes the final name into it.
    char path[] = "/tmp/nivora-socat-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string data = nettest::Pattern(1024 * 1024, 9);
    ASSERT_EQ(write(fd, data.data(), data.size()), ssize_t(data.size()));
    close(fd);

    Server server;
    ASSERT_TRUE(server.Start());
    // With -u socat copies one way only, from the file to the connection, and closes at the end of
    // the file.
    const std::string tcp = "socat -u OPEN:" + std::string(path) + " TCP:127.0.0.1:" + std::to_string(server.port);
    // Returns when socat has finished. The test thread reads nothing meanwhile, so what arrived
    // has to be kept for the polling below.
    EXPECT_EQ(std::system(tcp.c_str()), 0);
    std::string all;
    EXPECT_TRUE(WaitFor(
        [&] {
            XJSocket* client = server.Client();
            if (!client) {
                return false;
            }
            all += nettest::TakeQueued(*client);
            // Waits for the close as well as the size, which shows that the end follows the last
            // byte.
            return client->GetState() == XJSocket::State::Closed && all.size() >= data.size();
        },
        10000));
    EXPECT_TRUE(all == data) << all.size();
    unlink(path);

    XJSocket udp;
    ASSERT_TRUE(udp.CreateSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    ASSERT_TRUE(udp.Bind(0, "127.0.0.1"));
    const std::string command =
        "echo datagram | socat -u - UDP-SENDTO:127.0.0.1:" + std::to_string(nettest::LocalPort(udp));
    EXPECT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return udp.GetInternalDataSize(false) > 0; }));
    // The newline comes from echo and is part of the datagram.
    EXPECT_EQ(nettest::TakeQueued(udp), "datagram\n");
}

TEST(XJSocketLogging, StepsAndDataGoToTheSocketsLogFiles)
{
    char dir[] = "/tmp/nivora-socklog-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/socket.log";
    {
        XJLogFile file;
        ASSERT_TRUE(file.Open(0xFFFFFFFFu, 0xFFFFFFFFu, path.c_str(), true, false, 0));
        XJLogFileList owner(&file);
        {
            // The sockets live in an inner block so they are gone before the file is closed. The
            // lines about deleted client sockets and the ended thread are written during that
            // destruction.
            Server server;
            // The listener gets its log file before it starts, so its creation is logged too; the
            // client takes the same list through its constructor.
            server.socket.AddSocketLogFile(owner);
            ASSERT_TRUE(server.Start());
            XJSocket client(owner);
            ASSERT_TRUE(ConnectTo(client, server.port));
            XJSocket* accepted = server.WaitForClient();
            ASSERT_NE(accepted, nullptr);
            ASSERT_TRUE(client.SendData("logged", 6));
            EXPECT_EQ(Collect(*accepted, 6), "logged");
            // A kept error does not stop the close; the result reports it.
            client.SetError("XJSocket::Test", "failure", 10054);
            EXPECT_FALSE(client.Close());
            EXPECT_EQ(client.GetState(), XJSocket::State::Closed);
            EXPECT_EQ(client.GetSocketHandle(), Platform::kInvalidSocket);
        }
        file.Close(false);
    }
    // Read only after the file was closed, when all lines are on disk.
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string log = all.str();
    // Each text stands for one stage: entering a method, connecting, waiting, the thread's start,
    // an event, the recorded error, and finally the clean-up.
    for (const char* expected :
         {"Enter, this= 0x", "WSAConnect returned WSAEWOULDBLOCK", "WSAWaitForMultipleEvents returned",
          "Thread started, set name XJSockThread now", "networkEvents.iErrorCode= 0/0/0/0/0/0/0/0/0/0",
          "XJSocket::Test, failure failed with error 10054", "<h:6>", "Low type", "Client sockets deleted",
          "Delete socket thread 0"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected;
    }
    // Setting this variable keeps the log for a look at it; otherwise the file goes first, as a
    // directory must be empty to be removed.
    if (!std::getenv("KEEP_SOCKET_LOG")) {
        unlink(path.c_str());
        rmdir(dir);
    }
}

TEST(XJSocketErrors, BindToAPortInUseNamesWSAEADDRINUSE)
{
    // Keeps the port in use for the whole test, so the first Bind must fail.
    Peer holder = Peer::Listener();
    XJSocket socket;
    ASSERT_TRUE(socket.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    EXPECT_FALSE(socket.Bind(uint32(holder.Port()), "127.0.0.1"));
    EXPECT_TRUE(StartsWith(Text(socket.GetErrorText()), "10048 (WSAEADDRINUSE): XJSocket::Bind, bind ("));
    // After the text was taken the object works again.
    EXPECT_TRUE(socket.Bind(0, "127.0.0.1"));
    EXPECT_TRUE(socket.Listen());
    EXPECT_EQ(socket.GetState(), XJSocket::State::Listening);
}
