// A WebSocket server for the client tests, on a thread of the test itself.
//
// Listens on 127.0.0.1 at a free port and keeps one line per finding. The
// request path picks the behaviour:
//   /two        two text frames in one TCP write
//   /big        one binary frame of 70000 bytes (64-bit length form)
//   /404        refuses the upgrade with 404
//   /badaccept  answers 101 with a wrong Sec-WebSocket-Accept
//   /ping       sends a ping, checks the pong, then a text frame with the verdict
//   /close      sends a close frame and checks the client's answer
// Its own SHA-1 and Base64 work out the accept value, so a fault in the
// client's hashing shows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class WsLoopbackServer {
public:
    WsLoopbackServer() = default;
    WsLoopbackServer(const WsLoopbackServer&) = delete;
    WsLoopbackServer& operator=(const WsLoopbackServer&) = delete;
    ~WsLoopbackServer() { Stop(); }

    bool Start();
    // Ends the connections and the listener; waits for every thread.
    void Stop();
    int Port() const { return m_Port; }

    // The next finding, or empty after the deadline.
    std::string ReadLine(int timeoutMs);
    // The next finding that begins with prefix, skipping others.
    std::string ReadLineStartingWith(const std::string& prefix, int timeoutMs);

    // base64(sha1(key + GUID)), as the server computes it.
    static std::string AcceptValue(const std::string& key);

private:
    void AcceptLoop();
    void Serve(int fd);
    void Report(const std::string& line);

    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Acceptor;
    std::mutex m_ThreadLock;
    std::vector<std::thread> m_Connections;
    std::mutex m_LineLock;
    std::condition_variable m_LineReady;
    std::deque<std::string> m_Lines;
};
