/*
 * Serves the simulator's web pages over plain TCP from one background thread, one connection at a
 * time. Start binds and listens before it launches the thread, so clients can connect as soon as
 * it returns true. Serve collects a request head, has AnswerFor turn it into a complete response,
 * sends that and closes the connection. Stop clears the running flag, joins the thread and only
 * then closes the listening socket, which both threads use without a lock.
 */
#include "AsciiWebPages.h"

#include "AsciiSensorSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>

namespace NivoraSim {

bool AsciiWebPages::Start(uint16_t port, const std::string& address)
{
    // Assigning to m_Thread while it is still joinable would terminate the program, so an earlier
    // server is ended first.
    Stop();
    m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listen < 0) {
        return false;
    }
    const int yes = 1;
    setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
        bind(m_Listen, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(m_Listen, 8) != 0) {
        close(m_Listen);
        m_Listen = -1;
        return false;
    }
    // For port 0 the kernel picks the port; reading the bound address back is how Port() learns
    // it.
    socklen_t length = sizeof at;
    getsockname(m_Listen, reinterpret_cast<sockaddr*>(&at), &length);
    m_Port = ntohs(at.sin_port);
    m_Running.store(true);
    m_Thread = std::thread([this]() { Serve(); });
    return true;
}

void AsciiWebPages::Stop()
{
    // Serve notices the flag after its 100 ms poll or once the current connection is done.
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    if (m_Listen >= 0) {
        close(m_Listen);
        m_Listen = -1;
    }
}

std::string AsciiWebPages::AnswerFor(const std::string& head) const
{
    // "GET /a.js?x=1 HTTP/1.1" gives the path "/a.js"; an empty head leaves both words empty and
    // ends in the 404.
    std::istringstream line(head.substr(0, head.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    const std::string path = target.substr(0, target.find('?'));
    std::string body;
    bool found = false;
    if (method == "GET" && !path.empty() && path[0] == '/') {
        found = m_Sim.WebPage(path, body);
    }
    if (!found) {
        const std::string text = "not found\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
               "\r\nConnection: close\r\n\r\n" + text;
    }
    return "HTTP/1.1 200 OK\r\nContent-Type: application/javascript\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void AsciiWebPages::Serve()
{
    while (m_Running.load()) {
        pollfd wait{m_Listen, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // The head of one request, read for at most two seconds.
        std::string head;
        for (int rounds = 0; rounds < 20 && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536;
             ++rounds) {
            pollfd in{fd, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            head.append(buffer, size_t(got));
        }
        const std::string answer = AnswerFor(head);
        size_t sent = 0;
        while (sent < answer.size()) {
            // send may take only part of the answer, and without MSG_NOSIGNAL a client that has
            // hung up would raise SIGPIPE.
            const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += size_t(n);
        }
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}

}  // namespace NivoraSim
