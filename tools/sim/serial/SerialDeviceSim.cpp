/*
 * Plays a serial device on a worker thread that polls the pty master, cuts the incoming bytes into
 * commands at the terminator and writes back the answer stored for each known command. One mutex
 * guards the rules and the records, so rules can change and records be read while the thread runs.
 * The pty is opened before the thread starts and closed only after it has been joined.
 */
#include "SerialDeviceSim.h"

#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace NivoraSim {

SerialDeviceSim::SerialDeviceSim() = default;

SerialDeviceSim::~SerialDeviceSim()
{
    Stop();
}

void SerialDeviceSim::SetTerminator(const std::string& terminator)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // An empty terminator would match at position 0 for ever and trap the splitting loop in Run,
    // so it falls back to the default.
    m_Terminator = terminator.empty() ? "\r\n" : terminator;
}

void SerialDeviceSim::AddAnswer(const std::string& command, const std::string& answer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Answers[command] = answer;
}

bool SerialDeviceSim::Start()
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier run
    // is ended first.
    Stop();
    if (!m_Pty.Open()) {
        return false;
    }
    m_Running.store(true);
    m_Thread = std::thread(&SerialDeviceSim::Run, this);
    return true;
}

void SerialDeviceSim::Stop()
{
    // The flag must fall before the join, or Run would never leave its loop; an idle Run sees it
    // after a poll of at most 20 ms.
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Pty.Close();
}

std::string SerialDeviceSim::Received() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Received;
}

int SerialDeviceSim::AnsweredCount(const std::string& command) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_Answered.find(command);
    return it == m_Answered.end() ? 0 : it->second;
}

std::vector<std::string> SerialDeviceSim::Commands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Commands;
}

void SerialDeviceSim::Run()
{
    char buf[4096];
    while (m_Running.load()) {
        struct pollfd pfd = {m_Pty.Master(), POLLIN, 0};
        int r = poll(&pfd, 1, 20);
        if (r <= 0 || !(pfd.revents & POLLIN)) {
            continue;
        }
        ssize_t n = read(m_Pty.Master(), buf, sizeof(buf));
        if (n <= 0) {
            continue;
        }
        // Answers are gathered under the lock but written after it, so a slow reader of the pty
        // does not block the getters and setters.
        std::vector<std::string> answers;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Received.append(buf, size_t(n));
            m_Pending.append(buf, size_t(n));
            size_t end;
            // One read may hold several commands or part of one: "ID?\r\nID" yields the command
            // "ID?\r\n" and leaves "ID" for the next read. A command without a rule is recorded
            // but gets no answer.
            while ((end = m_Pending.find(m_Terminator)) != std::string::npos) {
                std::string command = m_Pending.substr(0, end + m_Terminator.size());
                m_Pending.erase(0, end + m_Terminator.size());
                m_Commands.push_back(command);
                auto it = m_Answers.find(command);
                if (it != m_Answers.end()) {
                    ++m_Answered[command];
                    answers.push_back(it->second);
                }
            }
        }
        for (const std::string& answer : answers) {
            m_Pty.WriteAll(answer);
        }
    }
}

std::string SerialDeviceSim::Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            // Needs two hex digits: \x41 becomes "A" and skips both. In \x4g the digit check
            // fails, so the text "\x" is put out and the loop goes on with "4g".
            if (i + 2 < text.size()) {
                std::string hex = text.substr(i + 1, 2);
                char* end = nullptr;
                long v = std::strtol(hex.c_str(), &end, 16);
                if (end == hex.c_str() + 2) {
                    out += char(v);
                    i += 2;
                    break;
                }
            }
            out += "\\x";
            break;
        default:
            out += '\\';
            out += e;
            break;
        }
    }
    return out;
}

}  // namespace NivoraSim
