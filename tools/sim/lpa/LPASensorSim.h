// A simulated LPA colour sensor on the network: an HTTP/1.1 server of the
// sensor's REST resources, answering every request with the envelope
// {"data": ..., "errors": []}, and the WebSocket endpoint
// "/websocket/notifications/websocket" (RFC 6455 handshake; text messages
// pushed by the test).
//
// The resources come from a state file, one line each ("#" comments):
//   GET /api/device {"id":"SN1","model_name":"LPA866","model_key":"lpa866"}
//   cookie <value>            value of the session cookie Login sets
//   close-after-answer on     the server closes each connection after an answer
// A request whose method and path (with its query, else without it) have no
// line is answered 404, except PUT/POST/DELETE, which echo their JSON body as
// data. "POST /api/access/login" answers with Set-Cookie. Every request is kept
// raw, in arrival order; crafted raw answers can be queued to replace the next
// answers. Request loops end with Stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class LPASensorSim {
public:
    LPASensorSim();
    ~LPASensorSim();
    LPASensorSim(const LPASensorSim&) = delete;
    LPASensorSim& operator=(const LPASensorSim&) = delete;

    // Lines of the state file form; false (and error) on a line it cannot read.
    bool LoadState(const std::string& text, std::string& error);
    bool LoadStateFile(const std::string& path, std::string& error);
    // data: JSON text of the envelope's data member.
    void SetResource(const std::string& method, const std::string& path, const std::string& data);
    void SetCookie(const std::string& value);
    void SetCloseAfterAnswer(bool close) { m_CloseAfterAnswer.store(close); }
    // The next answer is these bytes, sent as they are (then the connection
    // stays, unless closeAfter).
    void QueueRawAnswer(const std::string& bytes, bool closeAfter = false);

    // Binds bindAddress:port (inside the named network namespace when given).
    bool Start(const std::string& bindAddress, uint16_t port = 80, const std::string& netns = "");
    void Stop();
    std::string StartError() const;

    // Raw requests as received (head and body), in arrival order.
    std::vector<std::string> Requests() const;
    // "METHOD path" of each request.
    std::vector<std::string> RequestLines() const;
    void ClearRequests();
    // Connections that completed the WebSocket handshake.
    int WebSocketConnections() const { return m_WebSocketCount.load(); }
    // Sends a text message to every open WebSocket; the number reached.
    int SendWebSocketText(const std::string& text);
    // Closes the open WebSocket connections (TCP close, no close frame).
    void DropWebSockets();

    // The Sec-WebSocket-Accept value of a key.
    static std::string WebSocketAccept(const std::string& key);

private:
    struct Answer {
        std::string bytes;
        bool close = false;
    };

    void AcceptLoop(int listenFd);
    void ServeConnection(int fd);
    // The answer of one request; websocket set for an upgrade.
    Answer AnswerFor(const std::string& head, const std::string& body, bool& websocket);
    void ServeWebSocket(int fd);

    mutable std::mutex m_Lock;
    std::map<std::string, std::string> m_Resources;
    std::string m_Cookie = "abc123";
    std::deque<Answer> m_Crafted;
    std::vector<std::string> m_Requests;
    std::vector<int> m_WebSockets;
    std::vector<int> m_Connections;
    std::string m_StartError;

    std::atomic<bool> m_CloseAfterAnswer{false};
    std::atomic<bool> m_Running{false};
    std::atomic<int> m_WebSocketCount{0};
    int m_ListenFd = -1;
    std::thread m_AcceptThread;
    std::vector<std::thread> m_Workers;
};

}  // namespace NivoraSim
