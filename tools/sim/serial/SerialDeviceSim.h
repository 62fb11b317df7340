// A simulated serial sensor on the device side of a pty (or of any terminal
// the caller opened): it collects the bytes the driver sends, and answers a
// complete command line with the answer of the matching rule.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class SerialDeviceSim {
public:
    SerialDeviceSim();
    ~SerialDeviceSim();
    SerialDeviceSim(const SerialDeviceSim&) = delete;
    SerialDeviceSim& operator=(const SerialDeviceSim&) = delete;

    // Commands end with this (default "\r\n").
    void SetTerminator(const std::string& terminator);
    // command includes its terminator: "ID?\r\n" -> "ABC\r\n->".
    void AddAnswer(const std::string& command, const std::string& answer);

    // A new pty pair; the driver opens PortPath().
    bool Start();
    void Stop();
    bool IsRunning() const { return m_Running.load(); }
    const std::string& PortPath() const { return m_Pty.SlavePath(); }
    PtyPair& Pty() { return m_Pty; }

    // Unsolicited bytes from the device.
    bool Send(const std::string& bytes) { return m_Pty.WriteAll(bytes); }

    // Everything the driver sent so far, and the commands answered.
    std::string Received() const;
    int AnsweredCount(const std::string& command) const;
    std::vector<std::string> Commands() const;

    // "\r", "\n", "\t", "\\" and "\xNN" in a command-line argument.
    static std::string Unescape(const std::string& text);

private:
    void Run();

    PtyPair m_Pty;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    mutable std::mutex m_Lock;
    std::string m_Terminator = "\r\n";
    std::map<std::string, std::string> m_Answers;
    std::string m_Received;
    std::string m_Pending;
    std::vector<std::string> m_Commands;
    std::map<std::string, int> m_Answered;
};

}  // namespace NivoraSim
