// The small web server some devices carry beside their command port (the
// QJ4618 interface serves "/data/config_json.js"). Directives (any dialect):
//
//   web port <port>          run by hand: the port it listens on (a device's
//                            is 80); tests start it on a free one
//   web <path> <body>        the file served for "GET <path>"; "{KEY}" in it
//                            is the body of answer KEY, as the set commands
//                            left it
//
// Other paths are answered 404. Each connection gets one answer and is closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace NivoraSim {

class AsciiSensorSim;

class AsciiWebPages {
public:
    explicit AsciiWebPages(const AsciiSensorSim& sim) : m_Sim(sim) {}
    ~AsciiWebPages() { Stop(); }
    AsciiWebPages(const AsciiWebPages&) = delete;
    AsciiWebPages& operator=(const AsciiWebPages&) = delete;

    // Listens on the loopback address (port 0: a free one).
    bool Start(uint16_t port, const std::string& address = "127.0.0.1");
    void Stop();
    uint16_t Port() const { return m_Port; }

    // The answer to one request head (status line, headers and body).
    std::string AnswerFor(const std::string& head) const;

private:
    void Serve();

    const AsciiSensorSim& m_Sim;
    int m_Listen = -1;
    uint16_t m_Port = 0;
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
};

}  // namespace NivoraSim
