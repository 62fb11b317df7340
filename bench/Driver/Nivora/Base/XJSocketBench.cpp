// A loopback TCP stream of 100 MB received through XJSocket, beside a plain
// blocking recv loop on a second connection in the same run. A plain
// blocking sender feeds each receiver in 1 MB writes.
//
// XJSocketQueue: the socket thread's built-in read handling fills the
// receive queue, the benchmark thread takes it out into a buffer.
// XJSocketReadHandler: a read handler drains the socket into a buffer on the
// socket thread, as the TCP/IP hardware interface does.
#include "Base/XJAutoLock.h"
#include "Base/XJSocket.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// 104857600 bytes, the length that sender and receivers both count to. No end marker travels on
// the connection, so a receiver knows a stream is over only by reaching this total.
constexpr size_t kStreamBytes = 100u * 1024 * 1024;
constexpr size_t kWriteBytes = 1024 * 1024;

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Returns a connected blocking descriptor that the caller must close, or -1. Both users hand it to
// a Sender, whose destructor closes it.
int ConnectPlain(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends kStreamBytes on request over a blocking socket.
class Sender {
public:
    // The thread starts inside the initializer list and uses the other members at once. This works
    // because m_thread is declared last, so the mutex, the condition variable and the flags are
    // already built when Run begins.
    explicit Sender(int fd) : m_fd(fd), m_data(kWriteBytes, 'x'), m_thread([this] { Run(); }) {}
    // Quit is only looked at between streams, so join waits until a running stream is fully sent
    // or its send fails. The descriptor is closed after the join because Run may use it until
    // then.
    ~Sender()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
        close(m_fd);
    }
    void Start()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Requests are counted, not flagged, so a Start that comes before the thread waits, or
            // during a stream, is kept and served later.
            ++m_requests;
        }
        m_cv.notify_all();
    }
    bool Failed() const { return m_failed.load(); }

private:
    void Run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait(lock, [&] { return m_quit || m_requests > 0; });
                // Quit wins over requests still pending: those streams are not sent.
                if (m_quit) {
                    return;
                }
                // The request is taken under the lock, which is released before sending, so Start
                // and the destructor need not wait for a whole stream to take the mutex.
                --m_requests;
            }
            for (size_t sent = 0; sent < kStreamBytes;) {
                // A blocking send may take less than asked, so the loop advances by n and the min
                // keeps the last write within the stream. With full writes it runs 100 times.
                // MSG_NOSIGNAL turns a closed peer into an error return, where SIGPIPE would end
                // the process.
                const ssize_t n = send(m_fd, m_data.data(), std::min(kWriteBytes, kStreamBytes - sent), MSG_NOSIGNAL);
                if (n <= 0) {
                    // Stays set for the life of the Sender. The XJSocket benchmarks poll it
                    // through Failed() so that they stop waiting for bytes that will not come.
                    m_failed = true;
                    break;
                }
                sent += size_t(n);
            }
        }
    }

    int m_fd;
    std::vector<char> m_data;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_requests = 0;
    bool m_quit = false;
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

// Gives the port the system chose after a bind to port 0. The address text is fetched along with
// it and dropped.
int LocalPort(XJSocket& socket)
{
    char ip[64];
    int32 port = 0;
    socket.GetLocalAddress(nullptr, 0, ip, sizeof ip, &port);
    return port;
}

// A listening XJSocket with one plain client connected to it.
struct XJConnection {
    XJSocket listener;
    XJSocket* accepted = nullptr;
    // Declared after listener and so destroyed before it: the sending thread is joined while the
    // XJSocket side still exists.
    std::unique_ptr<Sender> sender;

    bool Open(XJSocketEventHandler readHandler, void* user)
    {
        if (!listener.CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
            return false;
        }
        // Set before Listen, so it is in place before a client can connect. Nothing is set on the
        // accepted socket itself. With a null handler the built-in read handling stays in use,
        // which the queue benchmark needs.
        if (readHandler) {
            listener.SetEventHandler(XJSOCKET_ON_READ, readHandler, user);
        }
        if (!listener.Bind(0, "127.0.0.1") || !listener.Listen()) {
            return false;
        }
        const int fd = ConnectPlain(LocalPort(listener));
        if (fd < 0) {
            return false;
        }
        sender.reset(new Sender(fd));
        // The connect can succeed before the listener has a client object in the Connected state,
        // so this polls up to 5000 times, 1 ms apart, or at least about 5 s, before giving up.
        for (int i = 0; i < 5000 && !accepted; ++i) {
            std::vector<XJSocket*> clients = listener.GetClientSockets();
            if (!clients.empty() && clients[0]->GetState() == XJSocket::State::Connected) {
                accepted = clients[0];
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return accepted != nullptr;
    }
};

void BM_XJSocketQueue(benchmark::State& state)
{
    XJConnection c;
    if (!c.Open(nullptr, nullptr)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<char> buffer(4 * 1024 * 1024);
    auto stream = [&] {
        c.sender->Start();
        size_t received = 0;
        while (received < kStreamBytes) {
            // Whole chunks only; a stream chunk holds at most 1 MB.
            int32 length = int32(buffer.size());
            // length goes in as the room in the buffer and is set anew on each pass because the
            // call gets a pointer to it. The return value is what counts as received.
            const int32 got = c.accepted->GetInternalData(buffer.data(), &length);
            if (got == 0) {
                // Errors are looked at only when the queue gave nothing, so bytes already queued
                // are taken out before a broken connection ends the stream.
                if (c.accepted->PeekError() || c.sender->Failed()) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            received += size_t(got);
        }
        benchmark::DoNotOptimize(buffer.data());
        return true;
    };
    // The first stream fills the queue's spare chunks; the measured ones reuse them.
    if (!stream()) {
        state.SkipWithError("stream broke off");
        return;
    }
    for (auto _ : state) {
        if (!stream()) {
            state.SkipWithError("stream broke off");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

struct HandlerSink {
    std::vector<char> buffer = std::vector<char>(4 * 1024 * 1024);
    // Written by the read handler and polled by the benchmark thread, hence atomic. It grows over
    // all iterations and is not reset. The buffer belongs to the handler alone.
    std::atomic<size_t> received{0};
};

// Drains the socket under the global lock, as the TCP/IP interface reads.
int32 DrainIntoBuffer(XJSocket* socket, int32 error, XJSocketEventParams* params)
{
    if (error != 0) {
        return error;
    }
    HandlerSink* sink = static_cast<HandlerSink*>(params->userParam);
    XJAutoLock global(XJSocket::GetGlobalLock());
    // Each read overwrites the buffer from its start, since only the byte count matters. The
    // length is capped at the buffer's 4 MB, and the loop goes on until nothing is available. A
    // failed or empty read ends the pass with the total left as it was.
    for (int32 available; (available = socket->ReadAvail()) > 0;) {
        int32 length = std::min<int32>(available, int32(sink->buffer.size()));
        if (!socket->ReadData(sink->buffer.data(), &length, nullptr) || length == 0) {
            break;
        }
        sink->received += size_t(length);
    }
    return 0;
}

void BM_XJSocketReadHandler(benchmark::State& state)
{
    // Declared before the connection so that it outlives it: the handler holds a pointer to the
    // sink until the sockets are gone.
    HandlerSink sink;
    XJConnection c;
    if (!c.Open(&DrainIntoBuffer, &sink)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    for (auto _ : state) {
        // The target must be read before Start. Bytes arriving in between would otherwise be
        // counted into the starting value, and the loop would wait for more than was sent. The
        // first target is 104857600, the second 209715200.
        const size_t target = sink.received.load() + kStreamBytes;
        c.sender->Start();
        while (sink.received.load() < target) {
            if (c.accepted->PeekError() || c.sender->Failed()) {
                state.SkipWithError("stream broke off");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

void BM_PlainBlockingRecv(benchmark::State& state)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // Connecting before accepting works on one thread because the kernel completes the handshake
    // into the listen backlog. The port comes from getsockname, as the bind asked for port 0.
    const int client = ConnectPlain(ntohs(a.sin_port));
    const int server = accept(listener, nullptr, nullptr);
    close(listener);
    if (client < 0 || server < 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    Sender sender(client);
    std::vector<char> buffer(4 * 1024 * 1024);
    for (auto _ : state) {
        sender.Start();
        size_t received = 0;
        while (received < kStreamBytes) {
            const ssize_t n = recv(server, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                state.SkipWithError("stream broke off");
                // Closed before the Sender's destructor runs, so that a send blocked on a full
                // connection fails and the join can return.
                close(server);
                return;
            }
            received += size_t(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
    close(server);
}

}  // namespace

// Real time is used because the sending, and in the handler benchmark the receiving too, happens
// on other threads, whose work the benchmark thread's CPU time would not show.
BENCHMARK(BM_PlainBlockingRecv)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_XJSocketQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_XJSocketReadHandler)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK_MAIN();
