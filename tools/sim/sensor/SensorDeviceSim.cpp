/*
 * Runs a device thread that reads what a driver sends over a pty or a loopback TCP socket, cuts it
 * into commands and writes the answers back on the same link. Both thread loops pass raw bytes to
 * Take, which does the cutting and the answer lookup, so the two links behave alike. One mutex,
 * m_Lock, guards the configuration and the records. The other, m_WriteLock, guards the client
 * socket and keeps each write in one piece. Starting either link stops the previous one first,
 * while answers, records and pending bytes carry over.
 */
#include "SensorDeviceSim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NivoraSim {

SensorDeviceSim::SensorDeviceSim() = default;

SensorDeviceSim::~SensorDeviceSim()
{
    // Destroying a std::thread that is still joinable ends the process, so the thread has to be
    // joined here.
    Stop();
}

void SensorDeviceSim::SetTerminator(const std::string& terminator)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // An empty terminator would be found at position 0 with length 0, and Take would cut empty
    // lines forever without consuming a byte.
    m_Terminator = terminator.empty() ? "\r\n" : terminator;
}

void SensorDeviceSim::SetSingleByteCommands(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Each character of the string is a command of its own, not the string as a whole.
    m_SingleBytes = bytes;
}

int SensorDeviceSim::PortBaudrate() const
{
    if (m_IsTcp || m_Pty.Master() < 0) {
        return 0;
    }
    Platform::SerialDcb dcb;
    if (!m_Pty.SlaveLine(dcb)) {
        return 0;
    }
    return int(dcb.BaudRate);
}

void SensorDeviceSim::SetName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Name = name;
}

void SensorDeviceSim::AddAnswer(const std::string& command, const std::string& answer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The key must equal the cut line byte for byte. A second call for the same command replaces
    // the first answer.
    m_Answers[command] = answer;
}

void SensorDeviceSim::SetFramer(Framer framer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Framer = std::move(framer);
}

void SensorDeviceSim::SetHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Take calls the handler on the device thread with m_Lock held. A handler must therefore not
    // call methods that take m_Lock, such as AddAnswer or Commands, nor Stop, which would join its
    // own thread. Send takes only m_WriteLock. The framer runs under the same conditions.
    m_Handler = std::move(handler);
}

bool SensorDeviceSim::StartPty()
{
    Stop();
    if (!m_Pty.Open()) {
        return false;
    }
    m_IsTcp = false;
    m_HasPeer.store(true);
    // Set before the thread starts, because the loop ends as soon as it sees false.
    m_Running.store(true);
    m_Thread = std::thread(&SensorDeviceSim::RunPty, this);
    return true;
}

bool SensorDeviceSim::StartTcp(uint16_t port)
{
    Stop();
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listen < 0) {
        return false;
    }
    int on = 1;
    // Lets a fixed port be bound again while connections of an earlier run still linger in
    // TIME_WAIT.
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t length = sizeof(addr);
    // With port 0 the system picks the port, so getsockname reads back the real number for
    // TcpPort.
    if (bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_Listen, 4) != 0 ||
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        close(m_Listen);
        m_Listen = -1;
        return false;
    }
    m_TcpPort = ntohs(addr.sin_port);
    m_IsTcp = true;
    m_Connections.store(0);
    m_Running.store(true);
    m_Thread = std::thread(&SensorDeviceSim::RunTcp, this);
    return true;
}

void SensorDeviceSim::Stop()
{
    // The order matters: the flag ends the loops, whose polls wait at most 20 ms, and the join
    // comes before the descriptors are closed, so the device thread never polls a closed one.
    // Calling this on a stopped device does nothing harmful, which the start methods rely on.
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_WriteLock);
        if (m_Client >= 0) {
            close(m_Client);
            m_Client = -1;
        }
    }
    if (m_Listen >= 0) {
        close(m_Listen);
        m_Listen = -1;
    }
    m_Pty.Close();
    m_HasPeer.store(false);
}

bool SensorDeviceSim::Send(const std::string& bytes)
{
    if (!m_Running.load()) {
        return false;
    }
    // WriteTcp takes m_WriteLock itself. Locking it before this call would deadlock, as std::mutex
    // is not recursive.
    if (m_IsTcp) {
        return WriteTcp(bytes);
    }
    // Whole writes: an answer never lands inside other bytes.
    std::lock_guard<std::mutex> lock(m_WriteLock);
    return m_Pty.WriteAll(bytes, 5000, &m_Running);
}

std::string SensorDeviceSim::Received() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Received;
}

std::vector<std::string> SensorDeviceSim::Commands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Commands;
}

int SensorDeviceSim::AnsweredCount(const std::string& command) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_Answered.find(command);
    // Commands are counted under the whole line, so a name without its terminator gives 0.
    return it == m_Answered.end() ? 0 : it->second;
}

int SensorDeviceSim::AnsweredTotal() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    int total = 0;
    for (const auto& entry : m_Answered) {
        total += entry.second;
    }
    return total;
}

std::vector<std::string> SensorDeviceSim::Take(const char* data, size_t count)
{
    std::vector<std::string> answers;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Received.append(data, count);
    m_Pending.append(data, count);
    for (;;) {
        // The framer goes first so that terminator bytes inside a counted command do not split it.
        // kNeedMore is the largest size_t and must be tested before "counted > 0", or the
        // incomplete bytes would be taken as a command.
        const size_t counted = m_Framer && !m_Pending.empty() ? m_Framer(m_Pending) : 0;
        if (counted == kNeedMore) {
            break;
        }
        const size_t end = counted > 0 ? std::string::npos : m_Pending.find(m_Terminator);
        const size_t single = m_SingleBytes.empty() ? std::string::npos : m_Pending.find_first_of(m_SingleBytes);
        std::string line;
        if (counted > 0) {
            line = m_Pending.substr(0, counted);
            // The earlier of single byte and terminator wins. With ESC as a single byte, "AB",
            // ESC, "CD\r\n" has ESC at 2 and the terminator at 5: ESC is taken first, and the next
            // round finds "ABCD\r\n".
            m_Pending.erase(0, counted);
        } else if (single != std::string::npos && (end == std::string::npos || single < end)) {
            line = m_Pending.substr(single, 1);
            m_Pending.erase(single, 1);
        } else if (end != std::string::npos) {
            size_t length = end + m_Terminator.size();
            // A device whose lines end in CR also takes CR LF lines whole.
            if (m_Terminator == "\r" && length < m_Pending.size() && m_Pending[length] == '\n') {
                ++length;
            }
            line = m_Pending.substr(0, length);
            m_Pending.erase(0, length);
        } else {
            break;
        }
        // Recorded even when nothing answers it. A fixed answer comes before the handler, and
        // either can override the built-in "ID?" reply.
        m_Commands.push_back(line);
        std::string answer;
        auto it = m_Answers.find(line);
        bool answered = false;
        if (it != m_Answers.end()) {
            answer = it->second;
            answered = true;
        } else if (m_Handler && m_Handler(line, answer)) {
            answered = true;
        } else if (line == "ID?" + m_Terminator) {
            answer = m_Name + "\r\n";
            answered = true;
        }
        if (answered) {
            ++m_Answered[line];
            answers.push_back(answer);
        }
    }
    return answers;
}

void SensorDeviceSim::RunPty()
{
    char buf[4096];
    while (m_Running.load()) {
        pollfd pfd = {m_Pty.Master(), POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN)) {
            continue;
        }
        const ssize_t n = read(m_Pty.Master(), buf, sizeof(buf));
        if (n <= 0) {
            continue;
        }
        // Take has released m_Lock before the first write. m_WriteLock is taken per answer, so
        // bytes from Send can fall between two answers but not inside one.
        for (const std::string& answer : Take(buf, size_t(n))) {
            std::lock_guard<std::mutex> lock(m_WriteLock);
            m_Pty.WriteAll(answer, 5000, &m_Running);
            m_AnswersWritten.fetch_add(1);
        }
    }
}

bool SensorDeviceSim::WriteTcp(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_WriteLock);
    size_t done = 0;
    // Never blocked for good: a driver that stops reading does not hold Stop.
    while (m_Client >= 0 && done < bytes.size() && m_Running.load()) {
        const ssize_t n = send(m_Client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // send may accept only part of the bytes, so the loop goes on from there. A full
            // socket buffer waits up to 20 ms and then checks m_Running again.
            done += size_t(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd pfd = {m_Client, POLLOUT, 0};
            poll(&pfd, 1, 20);
        } else {
            return false;
        }
    }
    // Without a client the loop does not run, and the result is false unless there was nothing to
    // send.
    return done == bytes.size();
}

void SensorDeviceSim::RunTcp()
{
    char buf[4096];
    while (m_Running.load()) {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(m_WriteLock);
            fds[1].fd = m_Client;
        }
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, 20) <= 0) {
            continue;
        }
        // The connected driver's end first: a driver that closes and
        // connects again is served on the new connection, not refused
        // because its close and its connect came in one round.
        if (fds[1].fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            // Read without the lock: while the loop runs, only this thread changes m_Client, so
            // the copied descriptor is still the current one.
            const ssize_t n = recv(fds[1].fd, buf, sizeof(buf), 0);
            if (n <= 0) {
                std::lock_guard<std::mutex> lock(m_WriteLock);
                close(m_Client);
                m_Client = -1;
                m_HasPeer.store(false);
            } else {
                for (const std::string& answer : Take(buf, size_t(n))) {
                    WriteTcp(answer);
                    // Counted even if the write failed, so the count still catches up with
                    // AnsweredTotal after a driver hangs up.
                    m_AnswersWritten.fetch_add(1);
                }
            }
        }
        if (fds[0].revents & POLLIN) {
            const int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                std::lock_guard<std::mutex> lock(m_WriteLock);
                if (m_Client >= 0) {
                    // One driver at a time, as the sensors serve it.
                    close(client);
                } else {
                    int on = 1;
                    // Sends short answers at once instead of letting the stack hold them back to
                    // merge with later data.
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
                    m_Client = client;
                    m_HasPeer.store(true);
                    m_Connections.fetch_add(1);
                }
            }
        }
    }
}

}  // namespace NivoraSim
