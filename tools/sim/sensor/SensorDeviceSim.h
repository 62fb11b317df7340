// A simulated sensor device that speaks a line protocol from the device's
// side of a pseudo-terminal (a serial port to the driver) or of a loopback
// TCP port (a network sensor). It collects what the driver sends, cuts it
// into command lines at the terminator and answers each line: first from
// the fixed answers, then through the family handler a sensor's tests put
// in, else not at all. By default it answers the identification command
// "ID?" with its name.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class SensorDeviceSim {
public:
    // Answers one command line (terminator included); false: no answer.
    using Handler = std::function<bool(const std::string& line, std::string& answer)>;
    // The length of a byte-counted command (no terminator) at the start of
    // the pending bytes: 0 when they open an ordinary line, kNeedMore while
    // such a command is not complete.
    using Framer = std::function<size_t(const std::string& pending)>;
    static constexpr size_t kNeedMore = size_t(-1);

    SensorDeviceSim();
    ~SensorDeviceSim();
    SensorDeviceSim(const SensorDeviceSim&) = delete;
    SensorDeviceSim& operator=(const SensorDeviceSim&) = delete;

    // Command lines end with this (default "\r\n"); with a lone CR an LF
    // right behind it belongs to the line.
    void SetTerminator(const std::string& terminator);
    // Bytes that are a command line by themselves wherever they arrive (an
    // escape that stops a device); the bytes before one stay pending.
    void SetSingleByteCommands(const std::string& bytes);
    // The name answered to "ID?" + terminator, followed by "\r\n".
    void SetName(const std::string& name);
    // A fixed answer for an exact command line (terminator included).
    void AddAnswer(const std::string& command, const std::string& answer);
    void SetHandler(Handler handler);
    void SetFramer(Framer framer);

    // A new pty pair; the driver opens PortPath().
    bool StartPty();
    // Listens on 127.0.0.1 (port 0: a free one); the driver connects to TcpPort().
    bool StartTcp(uint16_t port = 0);
    // The device vanishes: its end of the link closes at once.
    void Kill() { Stop(); }
    void Stop();
    bool IsRunning() const { return m_Running.load(); }

    const std::string& PortPath() const { return m_Pty.SlavePath(); }
    uint16_t TcpPort() const { return m_TcpPort; }

    // Unsolicited bytes from the device (to the connected driver).
    bool Send(const std::string& bytes);
    // Whether a driver is connected (always true on a pty).
    bool HasPeer() const { return m_HasPeer.load(); }
    // The rate the driver set on the pty; 0 on TCP or when unknown.
    int PortBaudrate() const;

    std::string Received() const;
    std::vector<std::string> Commands() const;
    int AnsweredCount(const std::string& command) const;
    // Answers the device has written to the link (counted once the write
    // returned): with the answered commands it tells that no answer is
    // still on its way.
    int AnswersWritten() const { return m_AnswersWritten.load(); }
    int AnsweredTotal() const;
    // Connections accepted since the last start.
    int ConnectionCount() const { return m_Connections.load(); }

private:
    void RunPty();
    void RunTcp();
    // The answers for the bytes just received.
    std::vector<std::string> Take(const char* data, size_t count);
    bool WriteTcp(const std::string& bytes);

    PtyPair m_Pty;
    int m_Listen = -1;
    int m_Client = -1;
    uint16_t m_TcpPort = 0;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_HasPeer{false};
    std::atomic<int> m_Connections{0};
    std::atomic<int> m_AnswersWritten{0};
    bool m_IsTcp = false;
    // Guards m_Client for writers outside the device thread.
    std::mutex m_WriteLock;

    mutable std::mutex m_Lock;
    std::string m_Terminator = "\r\n";
    std::string m_SingleBytes;
    std::string m_Name = "TSENSOR";
    std::map<std::string, std::string> m_Answers;
    Handler m_Handler;
    Framer m_Framer;
    std::string m_Received;
    std::string m_Pending;
    std::vector<std::string> m_Commands;
    std::map<std::string, int> m_Answered;
};

}  // namespace NivoraSim
