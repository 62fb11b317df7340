/*
 * Runs a small WebSocket server on loopback whose behaviour is chosen by the request path, with
 * its own SHA-1, Base64 and framing so that it does not share mistakes with the client under test.
 * Start opens the listener and an acceptor thread, which gives each connection a thread running
 * Serve. Serve reads the request, plays the scene for its path and then holds the socket until the
 * peer leaves, a wait runs out or the server stops. What it observes goes as text lines into a
 * locked queue, from which the test thread takes them in order. Stop raises a shared flag that the
 * waiting loops check about every 20 ms, then joins the threads.
 */
#include "WsLoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// Thrown inside a connection when the peer goes away, a wait runs out or the
// request is malformed; ends that connection only.
struct WsLoopEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kWsLoopGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const char* const kWsLoopAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// How long one wait on a connection may take before it is given up.
constexpr int kWsLoopWaitMs = 10000;

uint32_t wsLoopRotl(uint32_t x, int n)
{
    // n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined. The callers
    // use 1, 5 and 30.
    return (x << n) | (x >> (32 - n));
}

std::string wsLoopSha1(const std::string& text)
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::string data = text;
    // The length in bits is taken from the text before padding is added.
    const uint64_t bits = uint64_t(text.size()) * 8;
    data.push_back(char(0x80));
    // Zeros fill up to 8 bytes before a block end, leaving room for the length. A 24-character key
    // plus the 36-character GUID is 60 bytes: with 0x80 it is 61, so 59 zeros lead to 120 and the
    // length to 128, two blocks. The GUID alone needs 19 zeros and fits one block of 64.
    while (data.size() % 64 != 56) {
        data.push_back('\0');
    }
    for (int i = 7; i >= 0; --i) {
        data.push_back(char((bits >> (8 * i)) & 0xFF));
    }
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            // Read as unsigned bytes, because a signed char above 0x7F would spread its sign over
            // the upper bits of the word.
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + block + 4 * i);
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        }
        // Stretches the 16 words of the block to the 80 that the rounds use, one for each round.
        for (int i = 16; i < 80; ++i) {
            w[i] = wsLoopRotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            const uint32_t t = wsLoopRotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = wsLoopRotl(b, 30);
            b = a;
            a = t;
        }
        // Added to the previous state, not assigned, so each block depends on those before it. The
        // sums wrap modulo 2^32, as SHA-1 requires.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::string digest;
    for (uint32_t word : h) {
        // Highest byte first whatever the machine's byte order, giving 20 raw bytes that may
        // include zeros.
        for (int i = 3; i >= 0; --i) {
            digest.push_back(char((word >> (8 * i)) & 0xFF));
        }
    }
    return digest;
}

std::string wsLoopBase64(const std::string& bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may have one or two bytes, and the missing ones count as zero bits. The
        // single byte 'M' (0x4D) gives the indexes 19 and 16 and so "TQ==". A 20-byte digest
        // leaves two bytes over and ends in one '='.
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (n > 1) {
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        }
        if (n > 2) {
            v |= uint32_t(uint8_t(bytes[i + 2]));
        }
        out.push_back(kWsLoopAlphabet[(v >> 18) & 63]);
        out.push_back(kWsLoopAlphabet[(v >> 12) & 63]);
        out.push_back(n > 1 ? kWsLoopAlphabet[(v >> 6) & 63] : '=');
        out.push_back(n > 2 ? kWsLoopAlphabet[v & 63] : '=');
    }
    return out;
}

// Bytes a padded Base64 text decodes to; throws on anything else.
size_t wsLoopBase64Length(const std::string& text)
{
    if (text.size() % 4 != 0) {
        throw WsLoopEnded("key is no Base64");
    }
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // '=' is accepted only in the last two places, and once one was seen nothing else may
        // follow: "ab=c" throws at the 'c'. The test for '\0' is needed because strchr also finds
        // the terminating zero of the alphabet.
        if (c == '=' && i + 2 >= text.size()) {
            ++pad;
        } else if (pad > 0 || !std::strchr(kWsLoopAlphabet, c) || c == '\0') {
            throw WsLoopEnded("key is no Base64");
        }
    }
    // Four characters stand for three bytes, less one for each '='. A 24-character key ending in
    // "==" gives 24 / 4 * 3 - 2 = 16.
    return text.size() / 4 * 3 - pad;
}

std::string wsLoopTrim(const std::string& s)
{
    // Strips only blanks and tabs. A text made up of nothing else gives an empty string, which
    // also keeps the subtraction below from working on npos.
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

std::string wsLoopFrame(int opcode, const std::string& payload)
{
    // 0x80 marks the frame as final. The mask bit in the length byte stays clear, since a server
    // sends its frames unmasked.
    std::string head(1, char(0x80 | opcode));
    const uint64_t n = payload.size();
    // Up to 125 the length fits into the second byte. 126 there announces two length bytes and 127
    // eight, highest first. The 70000 bytes of "/big" take the last form, ending in 01 11 70.
    if (n < 126) {
        head.push_back(char(n));
    } else if (n < 65536) {
        head.push_back(char(126));
        head.push_back(char(n >> 8));
        head.push_back(char(n & 0xFF));
    } else {
        head.push_back(char(127));
        for (int i = 7; i >= 0; --i) {
            head.push_back(char((n >> (8 * i)) & 0xFF));
        }
    }
    return head + payload;
}

// One accepted connection: blocking-free reads bounded by a deadline and the
// server's stop flag.
class WsLoopConnection {
public:
    WsLoopConnection(int fd, const std::atomic<bool>& stop) : m_Fd(fd), m_Stop(stop) {}

    void SendAll(const std::string& data)
    {
        // Repeats until everything is written, since send may take less than it was offered.
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = send(m_Fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                throw WsLoopEnded(std::string("send: ") + std::strerror(errno));
            }
            done += size_t(n);
        }
    }

    // Up to max bytes; empty when the peer closed.
    std::string RecvSome(size_t max)
    {
        // The deadline counts for this one call, so a peer that keeps sending gets a fresh one
        // with each piece. max must be at least 1: recv with size 0 returns 0, which would look
        // like a closed connection.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWsLoopWaitMs);
        while (!m_Stop.load()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                throw WsLoopEnded("timed out");
            }
            pollfd p{m_Fd, POLLIN, 0};
            // Short waits let the loop look at the stop flag and the deadline. recv is called only
            // after poll reported something, so it does not sit there waiting for data.
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            std::string chunk(max, '\0');
            const ssize_t n = recv(m_Fd, &chunk[0], max, 0);
            if (n < 0) {
                throw WsLoopEnded(std::string("recv: ") + std::strerror(errno));
            }
            chunk.resize(size_t(n));
            return chunk;
        }
        throw WsLoopEnded("server stopped");
    }

    std::string RecvExact(size_t n)
    {
        std::string data;
        while (data.size() < n) {
            const std::string chunk = RecvSome(n - data.size());
            // An empty chunk means the peer is gone, and without the throw the loop would never
            // end. For n = 0 the loop is not entered, so an empty payload reads nothing.
            if (chunk.empty()) {
                throw WsLoopEnded("connection closed");
            }
            data += chunk;
        }
        return data;
    }

    // The request path and its header fields (names in lower case).
    std::string ReadRequest(std::string& key)
    {
        std::string data;
        // The whole text is searched after each chunk because the blank line that ends the header
        // may be split between two of them.
        while (data.find("\r\n\r\n") == std::string::npos) {
            const std::string chunk = RecvSome(4096);
            if (chunk.empty()) {
                throw WsLoopEnded("connection closed in the request");
            }
            data += chunk;
        }
        const std::string head = data.substr(0, data.find("\r\n\r\n"));
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t first = requestLine.find(' ');
        // The line must hold exactly two blanks, around the path. "GET /two HTTP/1.1" has them at
        // 3 and 8, and the final substr returns the 4 characters between.
        const size_t second = first == std::string::npos ? first : requestLine.find(' ', first + 1);
        if (second == std::string::npos || requestLine.find(' ', second + 1) != std::string::npos) {
            throw WsLoopEnded("bad request line");
        }
        // Each round moves from one line break to the next. The last line has none behind it in
        // head, so lineEnd becomes npos, which makes substr take the rest and ends the loop.
        while (lineEnd != std::string::npos) {
            const size_t begin = lineEnd + 2;
            lineEnd = head.find("\r\n", begin);
            const std::string line = head.substr(begin, lineEnd == std::string::npos ? lineEnd : lineEnd - begin);
            const size_t colon = line.find(':');
            std::string name = wsLoopTrim(line.substr(0, colon));
            // Header names are compared without regard to case. The value keeps its case, because
            // the accept value is computed from the exact text.
            for (char& c : name) {
                c = char(std::tolower(uint8_t(c)));
            }
            // key is left untouched when the field does not come, so the caller passes an empty
            // string. If the field is repeated, the last one counts.
            if (name == "sec-websocket-key" && colon != std::string::npos) {
                key = wsLoopTrim(line.substr(colon + 1));
            }
        }
        return requestLine.substr(first + 1, second - first - 1);
    }

    struct Frame {
        int opcode = 0;
        bool masked = false;
        std::string payload;
    };

    Frame ReadFrame()
    {
        const std::string head = RecvExact(2);
        // The reads follow the order on the wire: two head bytes, extra length, mask, payload. 126
        // and 127 are no lengths but announce 2 or 8 further bytes, highest first.
        uint64_t n = uint8_t(head[1]) & 0x7F;
        if (n == 126 || n == 127) {
            const std::string length = RecvExact(n == 126 ? 2 : 8);
            n = 0;
            for (char c : length) {
                n = (n << 8) | uint8_t(c);
            }
        }
        // Checked before the payload is read, since RecvSome allocates as much as it is asked for.
        // The limit is 16777216 bytes.
        if (n > (1u << 24)) {
            throw WsLoopEnded("frame too long");
        }
        Frame frame;
        frame.opcode = uint8_t(head[0]) & 0x0F;
        frame.masked = (uint8_t(head[1]) & 0x80) != 0;
        // Without masking four zero bytes take the mask's place. XOR with zero changes nothing, so
        // the loop below serves both cases.
        const std::string mask = frame.masked ? RecvExact(4) : std::string(4, '\0');
        frame.payload = RecvExact(size_t(n));
        for (size_t i = 0; i < frame.payload.size(); ++i) {
            frame.payload[i] = char(frame.payload[i] ^ mask[i % 4]);
        }
        return frame;
    }

    void Upgrade(const std::string& accept)
    {
        // The caller supplies the accept value, which lets "/badaccept" send a wrong one in an
        // otherwise valid answer.
        SendAll("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                accept + "\r\n\r\n");
    }

private:
    int m_Fd;
    const std::atomic<bool>& m_Stop;
};

}  // namespace

std::string WsLoopbackServer::AcceptValue(const std::string& key)
{
    // The key goes in as the Base64 text received, not decoded, as RFC 6455 defines it.
    return wsLoopBase64(wsLoopSha1(key + kWsLoopGuid));
}

bool WsLoopbackServer::Start()
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free one, so parallel runs do not collide. getsockname then
    // tells which it was, and Port is meaningful only after that.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Listener, 8) != 0 ||
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(m_Listener);
        m_Listener = -1;
        return false;
    }
    m_Port = ntohs(address.sin_port);
    // The flag is cleared before the thread starts, or a restart after Stop would end at once.
    // Clients can connect as soon as listen succeeded, even before the acceptor first polls.
    m_Stop.store(false);
    m_Acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void WsLoopbackServer::Stop()
{
    // The acceptor is joined first, so no connection thread can be added after the list is taken.
    // The listener is closed last because the acceptor polls it. Each step checks its state, so
    // Stop may also follow a failed Start or another Stop.
    m_Stop.store(true);
    if (m_Acceptor.joinable()) {
        m_Acceptor.join();
    }
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_ThreadLock);
        connections.swap(m_Connections);
    }
    for (std::thread& t : connections) {
        t.join();
    }
    if (m_Listener >= 0) {
        close(m_Listener);
        m_Listener = -1;
    }
}

void WsLoopbackServer::AcceptLoop()
{
    while (!m_Stop.load()) {
        pollfd p{m_Listener, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        const int fd = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(m_ThreadLock);
        // From here the new thread owns fd, and Serve closes it.
        m_Connections.emplace_back([this, fd] { Serve(fd); });
    }
}

void WsLoopbackServer::Serve(int fd)
{
    WsLoopConnection conn(fd, m_Stop);
    try {
        std::string key;
        const std::string path = conn.ReadRequest(key);
        // Reported before any answer goes out, so the line is in the queue by the time the
        // client's Open returns. A key that is no Base64 throws here, and the client gets no
        // answer.
        Report("request " + path + " key " + std::to_string(key.empty() ? 0 : wsLoopBase64Length(key)) + " " + key);
        if (path == "/404") {
            conn.SendAll("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (path == "/badaccept") {
            // 20 bytes, the size of a SHA-1 digest, so the value has the usual 28 characters and
            // only its content is wrong.
            conn.Upgrade(wsLoopBase64(std::string(20, 'x')));
            conn.SendAll(wsLoopFrame(0x1, "must not arrive"));
        } else if (path == "/two") {
            conn.Upgrade(AcceptValue(key));
            conn.SendAll(wsLoopFrame(0x1, "first") + wsLoopFrame(0x1, "second"));
        } else if (path == "/big") {
            conn.Upgrade(AcceptValue(key));
            std::string payload(70000, '\0');
            for (size_t i = 0; i < payload.size(); ++i) {
                payload[i] = char(i % 251);
            }
            const std::string data = wsLoopFrame(0x2, payload);
            // 70000 bytes and the 10-byte head make 70010, sent as eight pieces of 8192 and one of
            // 4474. The client has to put the frame together from several blocks.
            for (size_t start = 0; start < data.size(); start += 8192) {
                conn.SendAll(data.substr(start, 8192));
            }
        } else if (path == "/ping") {
            conn.Upgrade(AcceptValue(key));
            conn.SendAll(wsLoopFrame(0x9, "hello-ping"));
            const WsLoopConnection::Frame reply = conn.ReadFrame();
            const bool ok = reply.opcode == 0xA && reply.masked && reply.payload == "hello-ping";
            Report("pong opcode " + std::to_string(reply.opcode) + " masked " + std::to_string(int(reply.masked)) +
                   " payload " + reply.payload);
            // Sent only after the reply was read, so this message tells the test that the pong has
            // been through the server.
            conn.SendAll(wsLoopFrame(0x1, ok ? "pong ok" : "pong bad"));
        } else if (path == "/close") {
            conn.Upgrade(AcceptValue(key));
            // The close code is two bytes, highest first: 0x03E8 is 1000. "bye" is a literal of
            // its own because 'b' is a hex digit and would be read as part of the \xE8 escape.
            conn.SendAll(wsLoopFrame(0x8, std::string("\x03\xE8", 2) + "bye"));
            const WsLoopConnection::Frame reply = conn.ReadFrame();
            const int code =
                reply.payload.size() >= 2 ? (uint8_t(reply.payload[0]) << 8) | uint8_t(reply.payload[1]) : 0;
            Report("close-reply opcode " + std::to_string(reply.opcode) + " masked " +
                   std::to_string(int(reply.masked)) + " code " + std::to_string(code));
        }
        // Hold the connection until the client goes away.
        while (!conn.RecvSome(4096).empty()) {
        }
    } catch (const WsLoopEnded& error) {
        // A timeout, a stop or a lost peer becomes a line in the queue. Control then reaches
        // close(fd) just as after a normal end.
        Report(std::string("connection ended: ") + error.what());
    }
    close(fd);
}

void WsLoopbackServer::Report(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_LineLock);
        m_Lines.push_back(line);
    }
    // Notified after the lock is released, so a woken reader does not run straight into a held
    // mutex.
    m_LineReady.notify_all();
}

std::string WsLoopbackServer::ReadLine(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_LineLock);
    // The condition also covers a line reported before the wait began and wakeups without cause.
    // An empty string means that the time ran out.
    if (!m_LineReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_Lines.empty(); })) {
        return std::string();
    }
    std::string line = m_Lines.front();
    m_Lines.pop_front();
    return line;
}

std::string WsLoopbackServer::ReadLineStartingWith(const std::string& prefix, int timeoutMs)
{
    // One deadline covers the whole search, so unrelated lines do not extend it. Lines that do not
    // match are dropped for good, so a test must ask for lines in the order they are reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::string();
        }
        const std::string line = ReadLine(int(left.count()));
        // rfind from position 0 can match only at the very start, which makes it a prefix test.
        // The empty string of a timed-out ReadLine fails it for a non-empty prefix, and the next
        // round ends at the deadline.
        if (line.rfind(prefix, 0) == 0) {
            return line;
        }
    }
}
