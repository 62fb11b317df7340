// Browser connections on loopback for the harnesses of the local HTTP
// servers (the proxy, the serial tunnel): the input cut into connections,
// each one's bytes with its placeholders filled in, sent in pieces and
// read back until the server closes or the phase's time is up.
//
// Input after the harness's own bytes: connections cut at each 0xFF 0xFD
// pair (at most kMaxConnections); a connection's first byte:
//   bits 0-1: who sends it: 0 the program's own page (right Host, token
//             and cookie), 1 a page of another site sending to the right
//             address (right Host and the cookie the browser adds, its own
//             Origin, no token), 2 a page of another site whose name was
//             resolved to this address (foreign Host), 3 a process that
//             knows the port only (no token, no cookie)
//   bit 2:    the connection ends sending after its bytes (a half close)
//   bits 3-7: the piece size in 8-byte steps (0: all at once)
// and the rest its bytes, in which "@H" stands for the Host field's value,
// "@O" for an Origin, "@T" for the access token and "@C" for the cookie.
// What a browser adds to a page's request whatever the page writes is
// added to every head of the pages of other sites: the foreign Host, the
// page's Origin (any the bytes give is spoilt, so that each head holds one:
// a second one would be refused before the check of its value looks).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace fuzzhttp {

constexpr size_t kMaxConnections = 4;

enum class Sender { Own, CrossSite, ForeignSite, PortOnly };

struct Connection {
    Sender sender = Sender::Own;
    bool halfClose = false;
    size_t piece = 0;
    std::string bytes;
    int fd = -1;
    std::string received;
};

// What a placeholder becomes for the program's own page.
struct Access {
    std::string host;
    std::string token;
    std::string cookie;
};

inline void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty()) {
        return;
    }
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// The Origins of the pages of other sites that send to the right address:
// a page of another local server (same site, other port), a sandboxed frame,
// a page on the web.
inline std::string CrossSiteOrigin(size_t index, const Access& own)
{
    const std::string address = own.host.substr(0, own.host.rfind(':'));
    const std::string origins[] = {"http://" + address + ":1", "null", "http://evil.example"};
    return origins[index % 3];
}

// Lower case ASCII, for the search of field names.
inline std::string Lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

// Every head of the bytes (each one ends at an empty line) gets the field
// before its end.
inline void AddToEveryHead(std::string& bytes, const std::string& field)
{
    ReplaceAll(bytes, "\r\n\r\n", "\r\n" + field + "\r\n\r\n");
}

// The placeholders filled in as the sender knows them. Whatever else of
// the right values a foreign sender's bytes hold (the port, the token) is
// cut, so that the fuzzer cannot hand it the access it lacks; index is the
// connection's place in the input.
inline std::string Fill(std::string bytes, Sender sender, const Access& own, const std::string& port, size_t index = 0)
{
    if (sender == Sender::ForeignSite) {
        ReplaceAll(bytes, ":" + port, ":1");
    }
    if ((sender == Sender::PortOnly || sender == Sender::CrossSite) && !own.token.empty()) {
        ReplaceAll(bytes, own.token, "0");
    }
    const std::string origin = CrossSiteOrigin(index, own);
    if (sender == Sender::CrossSite || sender == Sender::ForeignSite) {
        // The page cannot name a Host (or, from another site, an Origin) of
        // its own choice: the browser sets it.
        const std::string name = sender == Sender::CrossSite ? "origin" : "host";
        const std::string lowered = Lowered(bytes);
        for (size_t at = lowered.find(name); at != std::string::npos; at = lowered.find(name, at + 1)) {
            bytes[at] = '0';
        }
    }
    const bool own_host = sender == Sender::Own || sender == Sender::CrossSite || sender == Sender::PortOnly;
    const bool own_access = sender == Sender::Own || sender == Sender::ForeignSite;
    // The browser sends the site's cookie with the page's requests.
    const bool own_cookie = own_access || sender == Sender::CrossSite;
    ReplaceAll(bytes, "@H", own_host ? own.host : "evil.example:" + port);
    ReplaceAll(bytes, "@O",
               sender == Sender::CrossSite ? origin : (own_host ? "http://" + own.host : "http://evil.example"));
    ReplaceAll(bytes, "@T", own_access ? own.token : "00112233445566778899aabbccddeeff");
    ReplaceAll(bytes, "@C", own_cookie ? own.cookie : "NivoraTunnel" + port + "=0");
    if (sender == Sender::ForeignSite) {
        AddToEveryHead(bytes, "Host: evil.example:" + port);
    } else if (sender == Sender::CrossSite) {
        AddToEveryHead(bytes, "Origin: " + origin);
    }
    return bytes;
}

inline std::vector<Connection> Connections(const uint8_t* data, size_t size)
{
    std::vector<Connection> out;
    size_t start = 0;
    for (size_t i = 0; i <= size && out.size() < kMaxConnections; ++i) {
        const bool cut = i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFD;
        if (!cut && i < size) {
            continue;
        }
        if (i > start) {
            Connection c;
            const uint8_t control = data[start];
            const uint8_t who = control & 3;
            const Sender senders[] = {Sender::Own, Sender::CrossSite, Sender::ForeignSite, Sender::PortOnly};
            c.sender = senders[who];
            c.halfClose = (control & 4) != 0;
            c.piece = size_t(control >> 3) * 8;
            c.bytes.assign(reinterpret_cast<const char*>(data + start + 1), i - start - 1);
            out.push_back(std::move(c));
        }
        start = i + 2;
        ++i;
    }
    return out;
}

inline int ConnectTo(uint16_t port, const char* address = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void SendPieces(Connection& c)
{
    const size_t step = c.piece ? c.piece : c.bytes.size();
    for (size_t at = 0; at < c.bytes.size(); at += step) {
        const size_t n = std::min(step, c.bytes.size() - at);
        if (::send(c.fd, c.bytes.data() + at, n, MSG_NOSIGNAL) < 0) {
            break;
        }
        if (c.piece) {
            // Gives the server's socket thread a chance to read the piece alone.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    if (c.halfClose) {
        ::shutdown(c.fd, SHUT_WR);
    }
}

// Reads every connection until the server closes it, the time is up or
// nothing came for quiet.
inline void ReadAll(std::vector<Connection*>& connections, std::chrono::milliseconds limit,
                    std::chrono::milliseconds quiet)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Connection*> open;
        for (Connection* c : connections) {
            if (c->fd >= 0) {
                fds.push_back({c->fd, POLLIN, 0});
                open.push_back(c);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (open.empty() || left.count() <= 0) {
            return;
        }
        if (::poll(fds.data(), fds.size(), int(std::min(left, quiet).count())) <= 0) {
            return;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                open[i]->received.append(buffer, size_t(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(open[i]->fd);
                open[i]->fd = -1;
            }
        }
    }
}

inline void CloseAll(std::vector<Connection>& connections)
{
    for (Connection& c : connections) {
        if (c.fd >= 0) {
            ::close(c.fd);
            c.fd = -1;
        }
    }
}

}  // namespace fuzzhttp
