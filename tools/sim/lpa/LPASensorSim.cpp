/*
 * Plays a sensor for a driver over HTTP, WebSocket, UDP and a serial line, answering from loaded
 * data and recording what it receives. Start runs an accept thread that gives each connection a
 * worker; a worker answers requests until an upgrade makes it a WebSocket, which it then only
 * reads while SendWebSocketText writes. SetStreaming and StartSerial each run a further thread
 * that sends loaded samples and frames on a time grid. m_Lock guards the tables, logs and
 * descriptor lists. Where it is needed together with m_SerialGridLock, the grid lock is taken
 * first; the reverse order could deadlock.
 */
#include "LPASensorSim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace NivoraSim {

namespace {

// The members of a JSON object text, in order, each value as its raw text;
// false when the text is no object.
bool LpaSimMembers(const std::string& text, std::vector<std::pair<std::string, std::string>>& members)
{
    // Keys keep their quotes and values stay raw text: {"a": 1, "b": [2,3]} gives "a" with 1 and
    // "b" with [2,3]. On false, members may already hold what was read before the failure.
    members.clear();
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string::npos || text[at] != '{') {
        return false;
    }
    ++at;
    while (true) {
        // Commas are skipped like blanks, so one search finds either the next key or the closing
        // brace.
        at = text.find_first_not_of(" \t\r\n,", at);
        if (at == std::string::npos) {
            return false;
        }
        if (text[at] == '}') {
            return true;
        }
        if (text[at] != '"') {
            return false;
        }
        const size_t keyEnd = text.find('"', at + 1);
        const size_t colon = keyEnd == std::string::npos ? keyEnd : text.find(':', keyEnd);
        if (colon == std::string::npos) {
            return false;
        }
        const std::string key = text.substr(at, keyEnd + 1 - at);
        size_t end = colon + 1;
        // Counts the braces and brackets open inside the value, since only a comma or closing
        // brace at depth 0 ends it. In {"a":{"b":1,"c":2},"d":3} the comma after 1 is at depth 1
        // and passes; the one after the inner brace ends the value of "a".
        int depth = 0;
        bool quoted = false;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (quoted) {
                if (c == '\\') {
                    // Steps over the escaped character, so that an escaped quote does not end the
                    // string.
                    ++end;
                } else if (c == '"') {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) {
                    break;
                }
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        // The text ran out before a comma or brace closed the value, so the object is cut short.
        if (end >= text.size()) {
            return false;
        }
        std::string value = text.substr(colon + 1, end - colon - 1);
        // A value of blanks only becomes empty: the first erase gets npos and removes everything,
        // and in the second npos + 1 wraps to 0.
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        members.emplace_back(key, value);
        // Stays on the delimiter: the next round skips a comma, or sees the brace and returns.
        at = end;
    }
}

// What a PUT leaves: its members replace those of the stored object, the
// others stay (the driver writes only the settings it changes).
std::string LpaSimMerged(const std::string& stored, const std::string& written)
{
    // Stored {"a":1,"b":2} with written {"b":3,"c":4} gives {"a":1,"b":3,"c":4}. The merge is one
    // level deep: a nested object is replaced as a whole, so members it leaves out are lost.
    std::vector<std::pair<std::string, std::string>> old, changed;
    // An array, a number or other text that is no object has no members to merge, so the written
    // text replaces the stored one.
    if (!LpaSimMembers(stored, old) || !LpaSimMembers(written, changed)) {
        return written;
    }
    for (const auto& member : changed) {
        // The search also covers members appended in this loop, so a key written twice ends up
        // once, with its last value.
        const auto same = std::find_if(old.begin(), old.end(), [&](const auto& o) { return o.first == member.first; });
        if (same != old.end()) {
            same->second = member.second;
        } else {
            old.push_back(member);
        }
    }
    std::string out = "{";
    for (size_t i = 0; i < old.size(); ++i) {
        out += (i ? "," : "") + old[i].first + ":" + old[i].second;
    }
    return out + "}";
}

const char* const kWebSocketPath = "/websocket/notifications/websocket";
// Fixed by the WebSocket standard (RFC 6455): client and server both append it to the key before
// hashing, so any other text makes the client refuse the handshake.
const char* const kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// A request head or body larger than this ends the connection.
constexpr size_t kMaxRequest = 16 * 1024 * 1024;

// setns moves only the calling thread, so this must run on the thread that will open the socket;
// threads that already run stay where they are. The descriptor is needed only for the switch and
// is closed either way.
bool LpaSimJoinNamespace(const std::string& name, std::string& error)
{
    int fd = -1;
    for (const char* dir : {"/run/netns/", "/var/run/netns/"}) {
        fd = open((dir + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            break;
        }
    }
    if (fd < 0) {
        error = "network namespace " + name + " not found";
        return false;
    }
    const int rc = setns(fd, CLONE_NEWNET);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    close(fd);
    if (rc != 0) {
        error = std::string("setns: ") + std::strerror(err);
        return false;
    }
    return true;
}

// send may take only part of the bytes, so the loop goes on from what was sent. True means the
// kernel took everything, not that the peer has read it.
bool LpaSimSendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL a peer that has closed would raise SIGPIPE and end the whole
        // process instead of giving an error.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += size_t(n);
    }
    return true;
}

// Waits at most timeoutMs for bytes; false on close, error or while stopping.
bool LpaSimReceive(int fd, std::string& buffer, const std::atomic<bool>& running)
{
    // Polls in steps of 100 ms for as long as running is set, so a quiet peer does not keep Stop
    // waiting much longer than one step. True means that at least one byte was appended, and at
    // most 4096.
    for (;;) {
        if (!running.load()) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        // An interrupted poll is no failure; it falls through to the retry below, as a timeout
        // does.
        if (r < 0 && errno != EINTR) {
            return false;
        }
        if (r <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, size_t(n));
        return true;
    }
}

std::string LpaSimHeader(const std::string& head, const std::string& name)
{
    // Header names compare without case.
    std::string lowerHead = head;
    // The lower-case copies serve the search only. The value is cut from the original head,
    // because the case of a WebSocket key counts in the handshake hash.
    std::string lowerName = name;
    for (char& c : lowerHead) {
        c = char(std::tolower((unsigned char)c));
    }
    for (char& c : lowerName) {
        c = char(std::tolower((unsigned char)c));
    }
    // The leading line break ties the name to the start of a line, so "X-Content-Length" is not
    // taken for "Content-Length" and the request line cannot match.
    const size_t at = lowerHead.find("\r\n" + lowerName + ":");
    if (at == std::string::npos) {
        return std::string();
    }
    // Skips the line break (2), the name and the colon (1). Callers pass the head with its closing
    // blank line, so a line break follows even the last header.
    size_t start = at + 3 + name.size();
    const size_t end = head.find("\r\n", start);
    while (start < end && (head[start] == ' ' || head[start] == '\t')) {
        ++start;
    }
    return head.substr(start, end - start);
}

// SHA-1 of the text (RFC 3174), for the handshake only.
std::string LpaSimSha1(const std::string& text)
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::string m = text;
    const uint64_t bits = uint64_t(text.size()) * 8u;
    m += char(0x80);
    // Pads to 56 bytes modulo 64, so that the 8 length bytes fill the last block. A usual
    // handshake hashes 24 + 36 = 60 bytes: the marker makes 61, zeros fill up to 120, and the
    // length makes 128, two blocks.
    while (m.size() % 64 != 56) {
        m += char(0);
    }
    // The length is counted in bits and goes in high byte first, as SHA-1 requires.
    for (int i = 7; i >= 0; --i) {
        m += char((bits >> (i * 8)) & 0xFF);
    }
    auto rol = [](uint32_t v, int s) { return (v << s) | (v >> (32 - s)); };
    for (size_t chunk = 0; chunk < m.size(); chunk += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            // Words are read high byte first whatever the host's byte order. The casts to unsigned
            // char keep bytes above 0x7F from being sign-extended into the upper bits.
            w[i] = uint32_t((unsigned char)m[chunk + 4 * i]) << 24 |
                   uint32_t((unsigned char)m[chunk + 4 * i + 1]) << 16 |
                   uint32_t((unsigned char)m[chunk + 4 * i + 2]) << 8 | uint32_t((unsigned char)m[chunk + 4 * i + 3]);
        }
        for (int i = 16; i < 80; ++i) {
            w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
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
            const uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = rol(b, 30);
            b = a;
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    // The result is 20 raw bytes, not hex text. It may contain NUL bytes, so it must be handled by
    // its size and not as a C string.
    std::string digest;
    for (uint32_t v : h) {
        for (int i = 3; i >= 0; --i) {
            digest += char((v >> (i * 8)) & 0xFF);
        }
    }
    return digest;
}

std::string LpaSimBase64(const std::string& bytes)
{
    static const char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t((unsigned char)bytes[i]) << 16 | uint32_t((unsigned char)bytes[i + 1]) << 8 |
                           uint32_t((unsigned char)bytes[i + 2]);
        out += kTable[(v >> 18) & 63];
        out += kTable[(v >> 12) & 63];
        out += kTable[(v >> 6) & 63];
        out += kTable[v & 63];
    }
    // One or two bytes are left over: "M" becomes TQ== and "Ma" becomes TWE=. A 20-byte digest
    // makes six full groups and two bytes over, hence 28 characters with one = at the end.
    if (i < bytes.size()) {
        uint32_t v = uint32_t((unsigned char)bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= uint32_t((unsigned char)bytes[i + 1]) << 8;
        }
        out += kTable[(v >> 18) & 63];
        out += kTable[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kTable[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// extraHeaders must be empty or end with a line break, because Content-Length follows it directly.
// That length lets the client find the end of the body while the connection stays open.
std::string LpaSimEnvelope(int status, const std::string& reason, const std::string& body,
                           const std::string& extraHeaders)
{
    std::ostringstream out;
    out << "HTTP/1.1 " << status << ' ' << reason << "\r\n"
        << "Content-Type: application/json\r\n"
        << extraHeaders << "Content-Length: " << body.size() << "\r\n\r\n"
        << body;
    return out.str();
}

}  // namespace

LPASensorSim::LPASensorSim() = default;

// The threads use this object's members, so they are joined before the members go, and destroying
// a std::thread that is still joinable would end the process. Streaming ends first, so that no
// samples are being pushed while Stop takes the connections down.
LPASensorSim::~LPASensorSim()
{
    SetStreaming(false);
    StopSerial();
    Stop();
}

// Touches no member and takes no lock, so AnswerFor can call it while holding m_Lock.
std::string LPASensorSim::WebSocketAccept(const std::string& key)
{
    return LpaSimBase64(LpaSimSha1(key + kWebSocketGuid));
}

// Each line takes effect as it is read, so after a failure the lines before the bad one stay in
// force. Samples and frames are appended, so loading the same text twice doubles them; the other
// keys replace what was set before.
bool LPASensorSim::LoadState(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the CR of a CR LF line ending in place; it would otherwise become part of
        // the value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::istringstream words(line.substr(first));
        std::string key;
        words >> key;
        std::string rest;
        std::getline(words, rest);
        // Only leading blanks go; trailing ones stay in the value. If nothing but blanks is left,
        // the whole rest is erased.
        rest.erase(0, rest.find_first_not_of(" \t") == std::string::npos ? rest.size() : rest.find_first_not_of(" \t"));
        if (key == "sample") {
            // The lock is taken for each entry and not for the whole load, because the setters
            // called in the other branches lock m_Lock themselves and would deadlock.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Samples.push_back(rest);
        } else if (key == "frame") {
            std::istringstream numbers(rest);
            std::vector<uint32_t> values;
            uint32_t v = 0;
            // Reading stops at the first word that is no number, so "1 2 x" gives two values and
            // fails the check below. The fixed ten also lets StampedFrame write its fourth value
            // without checking the size.
            while (numbers >> v) {
                values.push_back(v);
            }
            if (values.size() != 10) {
                error = "line " + std::to_string(number) + ": a frame has 10 values";
                return false;
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Frames.push_back(values);
        } else if (key == "serial") {
            // The first bar with a blank on either side splits the entry: "serial a b | 5" answers
            // the line "a b" with 5. The data may contain further bars.
            const size_t bar = rest.find(" | ");
            if (bar == std::string::npos) {
                error = "line " + std::to_string(number) + ": serial <line> | <data> expected";
                return false;
            }
            SetSerialAnswer(rest.substr(0, bar), rest.substr(bar + 3));
        } else if (key == "getinfo") {
            // An entry is a single line, so a backslash followed by n stands for a line feed here.
            // Other backslashes are kept as they are.
            std::string text;
            for (size_t i = 0; i < rest.size(); ++i) {
                if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += rest[i];
                }
            }
            SetGetInfo(text);
        } else if (key == "abort-answer") {
            SetAbortAnswer(rest);
        } else if (key == "serial-stream") {
            SetSerialStream(rest);
        } else if (key == "stream-rate") {
            char* end = nullptr;
            const double rate = std::strtod(rest.c_str(), &end);
            // The number must fill the whole text, so "50x" is refused while "1e3" is 1000. The
            // negated comparison also refuses NaN, which compares false with everything.
            if (rest.empty() || *end != '\0' || !(rate >= 0.0) || rate > 100000.0) {
                error = "line " + std::to_string(number) + ": stream-rate <samples a second> expected";
                return false;
            }
            SetStreamRate(rate);
        } else if (key == "cookie") {
            SetCookie(rest);
        } else if (key == "close-after-answer") {
            SetCloseAfterAnswer(rest == "on");
        } else if (key == "GET" || key == "PUT" || key == "POST" || key == "DELETE") {
            // Only the first blank splits, so the JSON data may contain blanks itself: in GET
            // /api/x {"a": 1} the path is /api/x and the rest is data.
            const size_t blank = rest.find(' ');
            if (blank == std::string::npos) {
                error = "line " + std::to_string(number) + ": path and data expected";
                return false;
            }
            SetResource(key, rest.substr(0, blank), rest.substr(blank + 1));
        } else {
            error = "line " + std::to_string(number) + ": unknown key '" + key + "'";
            return false;
        }
    }
    return true;
}

bool LPASensorSim::LoadStateFile(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return LoadState(text.str(), error);
}

void LPASensorSim::SetResource(const std::string& method, const std::string& path, const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The key is the method, one blank and the path, which AnswerFor builds the same way. The path
    // may carry a query, and setting the same key again replaces the data.
    m_Resources[method + " " + path] = data;
}

void LPASensorSim::SetCookie(const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Cookie = value;
}

// Queued bytes are sent verbatim, one entry per request in the order queued, ahead of anything
// else AnswerFor would say and whatever the request asks. With closeAfter the connection ends once
// they are sent.
void LPASensorSim::QueueRawAnswer(const std::string& bytes, bool closeAfter)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Crafted.push_back(Answer{bytes, closeAfter});
}

void LPASensorSim::ClearRawAnswers()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Crafted.clear();
}

std::string LPASensorSim::StartError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_StartError;
}

// Ends an earlier run, then blocks until the accept thread is either listening or has failed, so
// on true a client can connect at once. On false the reason is in StartError. An empty netns stays
// in the current namespace.
bool LPASensorSim::Start(const std::string& bindAddress, uint16_t port, const std::string& netns)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_BindAddress = bindAddress;
    }
    std::mutex readyLock;
    std::condition_variable readyCv;
    int state = 0;  // 1 listening, -1 failed
    // Must be set before the thread runs: AcceptLoop would find it false and return at once.
    m_Running.store(true);
    m_AcceptThread = std::thread([this, bindAddress, port, netns, &readyLock, &readyCv, &state] {
        std::string error;
        int fd = -1;
        // The namespace is joined before the socket is made, because a socket belongs to the
        // namespace its thread is in when it is created.
        if (!netns.empty() && !LpaSimJoinNamespace(netns, error)) {
            fd = -1;
        } else {
            // A colon occurs in IPv6 literals but never in IPv4 ones. Host names are not resolved:
            // inet_pton takes only numeric addresses.
            const bool v6 = bindAddress.find(':') != std::string::npos;
            fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int one = 1;
            // Lets a restarted simulator take the same port while connections of the last run
            // still linger in TIME_WAIT.
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
            bool bound = false;
            if (v6) {
                sockaddr_in6 a{};
                a.sin6_family = AF_INET6;
                a.sin6_port = htons(port);
                bound = inet_pton(AF_INET6, bindAddress.c_str(), &a.sin6_addr) == 1 &&
                        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
            } else {
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(port);
                bound = inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) == 1 &&
                        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
            }
            if (!bound || listen(fd, 16) != 0) {
                // The text is built before close, which may change errno.
                error = std::string("bind/listen ") + bindAddress + ": " + std::strerror(errno);
                close(fd);
                fd = -1;
            }
        }
        {
            std::lock_guard<std::mutex> lock(readyLock);
            state = fd >= 0 ? 1 : -1;
            std::lock_guard<std::mutex> own(m_Lock);
            m_StartError = error;
            m_ListenFd = fd;
            // Under the lock: Start returns and destroys readyCv as soon as it sees the state.
            readyCv.notify_all();
        }
        if (fd >= 0) {
            AcceptLoop(fd);
            close(fd);
        }
    });
    std::unique_lock<std::mutex> lock(readyLock);
    readyCv.wait(lock, [&] { return state != 0; });
    if (state < 0) {
        lock.unlock();
        // The failed thread is joined here because a later Start assigns to m_AcceptThread, and
        // assigning over a joinable thread ends the process.
        m_Running.store(false);
        m_AcceptThread.join();
        return false;
    }
    return true;
}

// The order matters: the flag is cleared, then the accept thread is joined so that no worker or
// connection can be added, then the sockets are shut down to wake the workers, and only then are
// these joined.
void LPASensorSim::Stop()
{
    // exchange lets one call do the teardown. Any other finds the flag already false, as the call
    // at the top of Start does on a fresh object.
    if (!m_Running.exchange(false)) {
        if (m_AcceptThread.joinable()) {
            m_AcceptThread.join();
        }
        return;
    }
    if (m_AcceptThread.joinable()) {
        m_AcceptThread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (int fd : m_Connections) {
            // Shut down and not closed: this wakes a worker blocked in send or recv, while the
            // worker stays the one that closes its descriptor.
            shutdown(fd, SHUT_RDWR);
        }
    }
    // m_Lock must not be held here, since each worker takes it on its way out to remove its
    // connection.
    for (Worker& w : m_Workers) {
        w.thread.join();
    }
    m_Workers.clear();
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Connections.clear();
    m_WebSockets.clear();
    m_ListenFd = -1;
}

// m_Workers is used without a lock, because only this thread touches it while running and Stop
// does so after joining this thread. The 100 ms poll bounds how long Stop waits for the loop.
void LPASensorSim::AcceptLoop(int listenFd)
{
    while (m_Running.load()) {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Finished workers are collected when the next connection arrives. The done flag is the
        // last thing a worker sets, so join hardly waits here.
        for (auto it = m_Workers.begin(); it != m_Workers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = m_Workers.erase(it);
            } else {
                ++it;
            }
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        // Listed before its thread exists, so the worker finds the entry when it removes itself,
        // and Stop can shut the socket down from the start.
        m_Connections.push_back(fd);
        // Shared by the thread and the list entry, so the flag lives as long as either of them
        // needs it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_Workers.push_back({std::thread([this, fd, done] {
                                 ServeConnection(fd);
                                 done->store(true);
                             }),
                             done});
    }
}

// Runs on the connection's own thread and answers one request after another. The buffer outlives a
// request, because one read may bring the end of this request together with the start of the next.
void LPASensorSim::ServeConnection(int fd)
{
    std::string buffer;
    bool open = true;
    while (open && m_Running.load()) {
        size_t headEnd = buffer.find("\r\n\r\n");
        while (headEnd == std::string::npos) {
            if (buffer.size() > kMaxRequest || !LpaSimReceive(fd, buffer, m_Running)) {
                open = false;
                break;
            }
            headEnd = buffer.find("\r\n\r\n");
        }
        if (!open) {
            break;
        }
        const std::string head = buffer.substr(0, headEnd + 4);
        const std::string lengthText = LpaSimHeader(head, "Content-Length");
        // Without the header the body counts as empty, and the request ends with its head.
        const size_t length = lengthText.empty() ? 0 : size_t(std::strtoull(lengthText.c_str(), nullptr, 10));
        if (length > kMaxRequest) {
            break;
        }
        // With a head of 120 bytes and a length of 30 this waits for 150 bytes. What came beyond
        // them stays in the buffer for the next round.
        while (buffer.size() < head.size() + length) {
            if (!LpaSimReceive(fd, buffer, m_Running)) {
                open = false;
                break;
            }
        }
        if (!open) {
            break;
        }
        const std::string body = buffer.substr(head.size(), length);
        buffer.erase(0, head.size() + length);
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Logged before the answer is made, so a client that has its answer can rely on
            // finding the request in Requests.
            m_Requests.push_back(head + body);
        }
        bool websocket = false;
        const Answer answer = AnswerFor(head, body, websocket);
        if (websocket) {
            // Counted before the handshake answer leaves, so that a client
            // that saw it also sees the count.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_WebSockets.push_back(fd);
            m_WebSocketCount.fetch_add(1);
        }
        if (!LpaSimSendAll(fd, answer.bytes)) {
            if (websocket) {
                std::lock_guard<std::mutex> lock(m_Lock);
                // The handshake never arrived, so the descriptor is taken off the list before it
                // is closed; SendWebSocketText would otherwise write to a number that may by then
                // belong to another socket.
                m_WebSockets.erase(std::remove(m_WebSockets.begin(), m_WebSockets.end(), fd), m_WebSockets.end());
            }
            break;
        }
        // After the upgrade the connection never goes back to HTTP; when ServeWebSocket returns,
        // it is finished.
        if (websocket) {
            ServeWebSocket(fd);
            break;
        }
        if (answer.close || m_CloseAfterAnswer.load()) {
            break;
        }
    }
    // Removal and close happen under one lock, so Stop, which walks the list under the same lock,
    // never shuts down a number that is already closed and perhaps reused.
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it) {
        if (*it == fd) {
            m_Connections.erase(it);
            break;
        }
    }
    close(fd);
}

// The first match decides: a queued raw answer, the WebSocket handshake, a stored resource, the
// login default, an echo for writes, and 404 for the rest. m_Lock is held to the end, so nothing
// called from here may lock it again.
LPASensorSim::Answer LPASensorSim::AnswerFor(const std::string& head, const std::string& body, bool& websocket)
{
    const size_t lineEnd = head.find("\r\n");
    std::istringstream line(head.substr(0, lineEnd));
    std::string method, target;
    line >> method >> target;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Crafted.empty()) {
        Answer crafted = m_Crafted.front();
        m_Crafted.pop_front();
        return crafted;
    }
    if (method == "GET" && target == kWebSocketPath) {
        const std::string key = LpaSimHeader(head, "Sec-WebSocket-Key");
        if (key.empty()) {
            return Answer{LpaSimEnvelope(400, "Bad Request", "{\"data\":null,\"errors\":[{\"code\":\"no_key\"}]}", ""),
                          false};
        }
        websocket = true;
        return Answer{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " +
                          WebSocketAccept(key) + "\r\n\r\n",
                      false};
    }
    const std::string path = target.substr(0, target.find('?'));
    std::string data;
    bool found = false;
    // The target with its query is tried before the bare path: /api/x?n=1 looks for "GET
    // /api/x?n=1" and then "GET /api/x". A stored entry without a query thus serves every query
    // that has no entry of its own.
    for (const std::string& key : {method + " " + target, method + " " + path}) {
        const auto it = m_Resources.find(key);
        if (it != m_Resources.end()) {
            data = it->second;
            found = true;
            break;
        }
    }
    std::string extra;
    if (method == "POST" && path == "/api/access/login") {
        extra = "Set-Cookie: api-session-authentication=\"" + m_Cookie + "\"; Path=/; HttpOnly\r\n";
        if (!found) {
            data = "{\"logged_in_user\":\"admin\",\"session_timeout\":600}";
            found = true;
        }
    }
    // Later GETs answer what a PUT wrote.
    if (method == "PUT" && !body.empty()) {
        // The entry is created empty for a new path and then takes the body whole; otherwise the
        // body is merged in. Emitter reads the same table, so a PUT to the emitter's resource also
        // redirects the frames. The answer to this PUT uses data looked up before, so it does not
        // change.
        std::string& kept = m_Resources["GET " + path];
        kept = kept.empty() ? body : LpaSimMerged(kept, body);
    }
    // A write with no stored answer succeeds and returns its own body, or null without one. Only a
    // GET, which has nothing to echo, goes on to the 404.
    if (!found && method != "GET") {
        data = body.empty() ? std::string("null") : body;
        found = true;
    }
    if (!found) {
        return Answer{LpaSimEnvelope(404, "Not Found", "{\"data\":null,\"errors\":[{\"code\":\"not_found\"}]}", ""),
                      false};
    }
    return Answer{LpaSimEnvelope(200, "OK", "{\"data\":" + data + ",\"errors\":[]}", extra), false};
}

// Reads only to notice the end: a close, an error or Stop. The caller has already listed the
// descriptor and sent the handshake answer.
void LPASensorSim::ServeWebSocket(int fd)
{
    std::string buffer;
    while (LpaSimReceive(fd, buffer, m_Running)) {
        // Frames from the client (pongs, a close) are read and dropped.
        buffer.clear();
    }
    // Taken off the list before ServeConnection closes the descriptor, so a sender holding the
    // lock finds only open ones.
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_WebSockets.begin(); it != m_WebSockets.end(); ++it) {
        if (*it == fd) {
            m_WebSockets.erase(it);
            break;
        }
    }
}

// Builds one final text frame, unmasked as frames from a server are, and returns how many clients
// it was sent to in full. Lengths below 126 take one byte; 300 is written as 126, 1, 44, and 70000
// as 127 followed by eight bytes, high byte first.
int LPASensorSim::SendWebSocketText(const std::string& text)
{
    std::string frame;
    frame += char(0x81);
    if (text.size() < 126) {
        frame += char(text.size());
    } else if (text.size() < 65536) {
        frame += char(126);
        frame += char((text.size() >> 8) & 0xFF);
        frame += char(text.size() & 0xFF);
    } else {
        frame += char(127);
        for (int i = 7; i >= 0; --i) {
            frame += char((uint64_t(text.size()) >> (i * 8)) & 0xFF);
        }
    }
    frame += text;
    // Held over all the sends, so frames from different threads cannot mix on a socket and no
    // listed descriptor is closed meanwhile.
    std::lock_guard<std::mutex> lock(m_Lock);
    int reached = 0;
    for (int fd : m_WebSockets) {
        if (LpaSimSendAll(fd, frame)) {
            ++reached;
        }
    }
    return reached;
}

// Only shuts the sockets down. Each worker then sees the end, removes its entry and closes its
// descriptor, so the list may still be filled when this returns.
void LPASensorSim::DropWebSockets()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int fd : m_WebSockets) {
        shutdown(fd, SHUT_RDWR);
    }
}

std::vector<std::string> LPASensorSim::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

std::vector<std::string> LPASensorSim::RequestLines() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> lines;
    for (const std::string& request : m_Requests) {
        // Keeps the first two words of the first line: "GET /api/x HTTP/1.1" becomes "GET /api/x".
        std::istringstream line(request.substr(0, request.find("\r\n")));
        std::string method, target;
        line >> method >> target;
        lines.push_back(method + " " + target);
    }
    return lines;
}

void LPASensorSim::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Requests.clear();
}

// ---------------------------------------------------------------------------
// Samples and binary frames.

std::vector<std::string> LPASensorSim::Samples() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Samples;
}

std::vector<std::vector<uint32_t>> LPASensorSim::Frames() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Frames;
}

namespace {

// An array and not a pointer, because SampleTimestamp takes the length from sizeof, less one for
// the NUL. The digits must follow the colon directly; a blank between them counts as no time
// stamp.
const char kTimestampKey[] = "\"timestamp\":";

// The sample's time stamp (-1: none) and where its digits are.
long long SampleTimestamp(const std::string& sample, size_t* at = nullptr, size_t* length = nullptr)
{
    const size_t key = sample.find(kTimestampKey);
    if (key == std::string::npos) {
        return -1;
    }
    // In {"timestamp":1500,"x":1} the key starts at 1 and is 12 long, so the digits begin at 13
    // with length 4. The callers replace just that range.
    const size_t begin = key + sizeof kTimestampKey - 1;
    size_t end = begin;
    while (end < sample.size() && std::isdigit(static_cast<unsigned char>(sample[end]))) {
        ++end;
    }
    if (end == begin) {
        return -1;
    }
    if (at) {
        *at = begin;
    }
    if (length) {
        *length = end - begin;
    }
    return std::atoll(sample.substr(begin, end - begin).c_str());
}

}  // namespace

// Sends every loaded sample once, without pacing. A shift of 1000 turns a stamp of 1500 into 2500,
// while 0 sends the text as loaded. The result counts samples that reached at least one client,
// not deliveries.
int LPASensorSim::PushSamples(long long timestampShift)
{
    int sent = 0;
    // Samples returns a copy, so m_Lock is free again when SendWebSocketText takes it, and the
    // edits below leave the loaded samples alone.
    for (std::string sample : Samples()) {
        size_t at = 0;
        size_t length = 0;
        const long long stamp = SampleTimestamp(sample, &at, &length);
        if (timestampShift != 0 && stamp >= 0) {
            sample.replace(at, length, std::to_string(stamp + timestampShift));
        }
        if (SendWebSocketText("{\"source\":\"samplings\",\"payload\":{\"data\":" + sample + "}}") > 0) {
            ++sent;
        }
    }
    return sent;
}

// The shift to add for each further round of PushSamples. Stamps 1000, 1100 and 1200 span 200, and
// 200 * 3 / 2 = 300, so the next round starts at 1300, one step after the last sample. With fewer
// than two samples, or stamps that do not rise, it is 0.
long long LPASensorSim::SamplePeriod() const
{
    long long first = -1;
    long long last = -1;
    const std::vector<std::string> samples = Samples();
    for (const std::string& sample : samples) {
        const long long stamp = SampleTimestamp(sample);
        if (stamp < 0) {
            continue;
        }
        // The first stamp found replaces the -1, which would otherwise win every minimum.
        first = first < 0 ? stamp : std::min(first, stamp);
        last = std::max(last, stamp);
    }
    if (samples.size() < 2 || last <= first) {
        return 0;
    }
    // The file's span and one more step, so that the next round follows the last sample.
    return (last - first) * static_cast<long long>(samples.size()) / static_cast<long long>(samples.size() - 1);
}

// Counted from the start and not from the previous item, so rounding errors do not add up: at rate
// 100, index 250 is due 2.5 s after the start. Callers make sure that rate is above 0 before they
// ask.
std::chrono::steady_clock::time_point LPASensorSim::Grid::Due() const
{
    return start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(double(index) / rate));
}

long long LPASensorSim::Grid::StampUs() const
{
    // The stamp comes from the grid and not from the clock at sending, so a late wake-up does not
    // show in it. At rate 3, index 2 is stamped 666667 us after the origin.
    return originUs + std::llround(double(index) * 1e6 / rate);
}

// Index 0 is due at once. Counting the origin from the epoch keeps stamps on one time line, so
// they do not fall back to zero when the rate changes.
void LPASensorSim::Grid::Restart(double newRate, std::chrono::steady_clock::time_point now,
                                 std::chrono::steady_clock::time_point epoch)
{
    rate = newRate;
    start = now;
    index = 0;
    originUs = std::chrono::duration_cast<std::chrono::microseconds>(now - epoch).count();
}

void LPASensorSim::SetStreamRate(double rate)
{
    m_StreamRate.store(std::max(0.0, rate));
    // Taken after the store so that no wake-up is lost: StreamLoop either still has to check its
    // condition and sees the new rate, or is already waiting and gets the notification.
    std::lock_guard<std::mutex> lock(m_StreamLock);
    m_StreamWake.notify_all();
}

void LPASensorSim::SetStreaming(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_StreamLock);
        // Asking for the current state does nothing, so a second call cannot assign over a running
        // thread.
        if (m_StreamOn == on) {
            return;
        }
        m_StreamOn = on;
        m_StreamWake.notify_all();
    }
    if (on) {
        m_StreamThread = std::thread([this] { StreamLoop(); });
    } else if (m_StreamThread.joinable()) {
        // Joined outside the lock, because StreamLoop needs m_StreamLock to see the flag and
        // leave.
        m_StreamThread.join();
    }
}

double LPASensorSim::WebSocketRate() const
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    // The rate that is set, not a measured one, and 0 while streaming is off.
    return m_StreamOn ? m_StreamRate.load() : 0.0;
}

double LPASensorSim::EmitterRate() const
{
    {
        // Released before Emitter takes m_Lock, so the two are never held together.
        std::lock_guard<std::mutex> lock(m_StreamLock);
        if (!m_StreamOn) {
            return 0.0;
        }
    }
    const EmitterTarget emitter = Emitter();
    return emitter.udp ? emitter.rate : 0.0;
}

namespace {

std::string LpaSimMember(const std::vector<std::pair<std::string, std::string>>& members, const char* name)
{
    // LpaSimMembers keeps the quotes around keys, so the name is quoted for the comparison. A
    // missing member gives empty text.
    const std::string key = std::string("\"") + name + "\"";
    for (const auto& member : members) {
        if (member.first == key) {
            return member.second;
        }
    }
    return std::string();
}

// Anything but a quoted string, such as a number or null, gives empty text. Escapes inside the
// string are left as they are.
std::string LpaSimUnquoted(const std::string& value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2)
                                                                            : std::string();
}

}  // namespace

// Works out the target afresh from the stored resource on each call, so a PUT by the driver counts
// from the next call on. m_Lock is held only for the copy, and callers must not hold it.
LPASensorSim::EmitterTarget LPASensorSim::Emitter() const
{
    EmitterTarget target;
    std::string resource;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto it = m_Resources.find("GET /api/peripherals/binary-emitter");
        if (it != m_Resources.end()) {
            resource = it->second;
        }
    }
    // The default, kept when the resource is missing, is no object or names no period.
    target.rate = m_StreamRate.load();
    std::vector<std::pair<std::string, std::string>> members;
    if (!LpaSimMembers(resource, members)) {
        return target;
    }
    const std::string period = LpaSimMember(members, "period");
    if (!period.empty()) {
        const double seconds = std::strtod(period.c_str(), nullptr);
        // The period is in seconds: 0.02 gives 50 frames a second. Zero, or text that is no
        // number, gives 0 and stops the frames instead of dividing by zero.
        target.rate = seconds > 0.0 ? 1.0 / seconds : 0.0;
    }
    for (const char* trigger : {"while_trigger_levels_high", "while_trigger_levels_low", "on_trigger_edges_rising",
                                "on_trigger_edges_falling"}) {
        const std::string value = LpaSimMember(members, trigger);
        if (!value.empty() && std::strtod(value.c_str(), nullptr) != 0.0) {
            // Frames on a trigger come when it fires, not on a period.
            target.rate = 0.0;
        }
    }
    std::vector<std::pair<std::string, std::string>> details;
    if (LpaSimUnquoted(LpaSimMember(members, "transport")) == "udp" &&
        LpaSimMembers(LpaSimMember(members, "transport_details"), details)) {
        target.host = LpaSimUnquoted(LpaSimMember(details, "host"));
        const long port = std::strtol(LpaSimMember(details, "port").c_str(), nullptr, 10);
        // A missing or out-of-range port becomes 0, and the next line then leaves udp off, as it
        // does for an empty host.
        target.port = uint16_t(port > 0 && port <= 65535 ? port : 0);
        target.udp = !target.host.empty() && target.port != 0;
    }
    return target;
}

std::string LPASensorSim::SamplingMessage(size_t index, long long stampUs) const
{
    std::string sample;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Samples.empty()) {
            return std::string();
        }
        // The index runs on without end and wraps over the loaded samples: with 3 of them, index 7
        // picks the second.
        sample = m_Samples[index % m_Samples.size()];
    }
    size_t at = 0;
    size_t length = 0;
    if (SampleTimestamp(sample, &at, &length) >= 0) {
        sample.replace(at, length, std::to_string(stampUs));
    }
    return "{\"source\":\"samplings\",\"payload\":{\"data\":" + sample + "}}";
}

std::string LPASensorSim::StampedFrame(size_t index, long long stampMs) const
{
    std::vector<uint32_t> frame;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Frames.empty()) {
            return std::string();
        }
        frame = m_Frames[index % m_Frames.size()];
    }
    // The field holds 18 bits, so the millisecond count wraps every 262144 ms, about 4.4 minutes:
    // 300000 is sent as 37856.
    frame[3] = uint32_t(stampMs & 0x3FFFF);
    return EncodeFrame(frame);
}

// Samples and frames each run on their own grid, so a new rate for one does not disturb the other.
// The index moves on even if nobody received the item, so a client that connects later gets
// current stamps.
void LPASensorSim::StreamLoop()
{
    using Clock = std::chrono::steady_clock;
    Grid samplings;
    Grid frames;
    std::string source;
    {
        std::lock_guard<std::mutex> own(m_Lock);
        // Copied once per run of this thread: an address given to a later Start counts only after
        // streaming is switched off and on again.
        source = m_BindAddress;
    }
    std::unique_lock<std::mutex> lock(m_StreamLock);
    while (m_StreamOn) {
        // Sending happens without m_StreamLock, so SetStreaming and the rate queries need not wait
        // for the network. It is taken again before the flag is checked.
        lock.unlock();
        const auto now = Clock::now();
        const double samplingRate = m_StreamRate.load();
        const EmitterTarget emitter = Emitter();
        const double frameRate = emitter.udp ? emitter.rate : 0.0;
        // A changed rate starts its grid anew from now.
        if (samplings.rate != samplingRate) {
            samplings.Restart(samplingRate, now, m_Epoch);
        }
        if (frames.rate != frameRate) {
            frames.Restart(frameRate, now, m_Epoch);
        }
        // A PUT that changes the emitter does not notify this thread, so the wait is capped at 100
        // ms to pick the change up.
        auto wake = now + std::chrono::milliseconds(100);
        if (samplings.rate > 0.0) {
            // Sends all that is overdue: after waking 5 ms late at rate 1000, about five samples
            // go out, each with its own stamp. now stays fixed during the loop, so slow sending
            // cannot keep it going for ever.
            for (; samplings.Due() <= now; ++samplings.index) {
                const std::string message = SamplingMessage(size_t(samplings.index), samplings.StampUs());
                if (!message.empty() && SendWebSocketText(message) > 0) {
                    m_WebSocketSamplesSent.fetch_add(1);
                }
            }
            wake = std::min(wake, samplings.Due());
        }
        if (frames.rate > 0.0) {
            for (; frames.Due() <= now; ++frames.index) {
                const std::string frame = StampedFrame(size_t(frames.index), frames.StampUs() / 1000);
                if (!frame.empty() && SendUdpFrom(source, emitter.host, emitter.port, frame)) {
                    m_EmitterFramesSent.fetch_add(1);
                }
            }
            wake = std::min(wake, frames.Due());
        }
        lock.lock();
        // The condition is checked before waiting and after each wake-up, so a stop or new rate
        // set while sending is acted on at once.
        m_StreamWake.wait_until(lock, wake, [&] { return !m_StreamOn || m_StreamRate.load() != samplings.rate; });
    }
}

// Packs each value's low 18 bits into three bytes of six bits, low bits first, with the byte's
// place in its top two bits: 00, 01, then 10 for the first value and 11 for the others. So 4095
// becomes 3F 7F 80 as the first value and 3F 7F C0 later, and only a frame's start holds a third
// byte marked 10.
std::string LPASensorSim::EncodeFrame(const std::vector<uint32_t>& values)
{
    std::string frame;
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32_t v = values[i] & 0x3FFFFu;
        frame += char(v & 0x3F);
        frame += char(0x40 | ((v >> 6) & 0x3F));
        frame += char((i == 0 ? 0x80 : 0xC0) | ((v >> 12) & 0x3F));
    }
    return frame;
}

// skip cuts bytes off the front, so that the stream can begin in the middle of a frame. Two frames
// of 30 bytes repeated 3 times make 180 bytes, and a skip of 7 leaves 173. A negative skip counts
// as 0, and one past the end gives empty text, where substr alone would throw.
std::string LPASensorSim::FrameBytes(int repeat, int skip) const
{
    std::string bytes;
    const std::vector<std::vector<uint32_t>> frames = Frames();
    for (int r = 0; r < repeat; ++r) {
        for (const std::vector<uint32_t>& frame : frames) {
            bytes += EncodeFrame(frame);
        }
    }
    return bytes.substr(std::min(bytes.size(), size_t(std::max(skip, 0))));
}

bool LPASensorSim::SendUdp(const std::string& host, uint16_t port, const std::string& bytes)
{
    return SendUdpFrom(std::string(), host, port, bytes);
}

// Opens a socket for each datagram. True means the kernel accepted all the bytes; whether they
// arrived is unknown. host must be a numeric IPv4 address.
bool LPASensorSim::SendUdpFrom(const std::string& source, const std::string& host, uint16_t port,
                               const std::string& bytes)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    if (!source.empty() && source.find(':') == std::string::npos) {
        // From the sensor's own address, as a receiver that knows it expects.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        // The wildcard address names no sender, so the system chooses one then. The port stays 0,
        // which gives a free one, and if bind fails the datagram is still sent from an address the
        // system picks.
        if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) == 1 && from.sin_addr.s_addr != htonl(INADDR_ANY)) {
            bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    bool sent =
        inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1 &&
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == ssize_t(bytes.size());
    close(fd);
    return sent;
}

// ---------------------------------------------------------------------------
// The serial command line.

void LPASensorSim::SetSerialAnswer(const std::string& line, const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SerialAnswers[line] = data;
}

void LPASensorSim::QueueSerialAnswer(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SerialCrafted.push_back(bytes);
}

void LPASensorSim::SetGetInfo(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_GetInfo = text;
}

// "caret" answers an abort with ^C and "crlfcr" with CR LF CR; any other word leaves it
// unanswered.
void LPASensorSim::SetAbortAnswer(const std::string& mode)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_AbortAnswer = mode;
}

void LPASensorSim::SetSerialStream(const std::string& mode)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_SerialStream = mode;
    }
    // Taken only after m_Lock is released, since the serial thread takes the two in the opposite
    // order.
    std::lock_guard<std::mutex> grid(m_SerialGridLock);
    // The binary emitter on the serial line sends from power-up, without end.
    m_SerialLeft = -1;
    m_SerialFrequency = 0.0;
    // A rate of 0 marks the grid as unset, so SerialLoop starts a new one from its next round. In
    // any mode but "binary" nothing flows until a "sample stream" line arrives.
    m_SerialGrid.rate = 0.0;
    m_Streaming.store(mode == "binary");
}

std::string LPASensorSim::SerialReceived() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SerialReceived;
}

void LPASensorSim::ClearSerialReceived()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_SerialReceived.clear();
}

bool LPASensorSim::StartSerial()
{
    StopSerial();
    if (!m_Pty.Open()) {
        return false;
    }
    // Set before the thread starts, which would otherwise leave its loop at once.
    m_SerialRunning.store(true);
    m_SerialSamplesSent.store(0);
    m_SerialStart = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> grid(m_SerialGridLock);
        m_SerialGrid.rate = 0.0;
    }
    m_SerialThread = std::thread([this] { SerialLoop(); });
    return true;
}

void LPASensorSim::StopSerial()
{
    // The thread is joined before the line is closed, so it never reads from or writes to a closed
    // one. The call does no harm when nothing runs, and StartSerial relies on that.
    if (m_SerialRunning.exchange(false) && m_SerialThread.joinable()) {
        m_SerialThread.join();
    }
    m_Pty.Close();
}

void LPASensorSim::SerialWrite(const std::string& bytes)
{
    // Keeps each message whole if several threads write.
    std::lock_guard<std::mutex> lock(m_SerialWriteLock);
    m_Pty.WriteAll(bytes, 2000);
}

// Gives one item in the current mode, a binary frame or a JSON sample, or empty text when none is
// loaded. It locks m_Lock itself, so the caller may hold m_SerialGridLock but not m_Lock.
std::string LPASensorSim::SerialSampleBytes(size_t index, long long elapsedUs) const
{
    // A binary frame carries the clock's 18-bit millisecond counter.
    constexpr long long kFrameClockMask = 0x3FFFF;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_SerialStream == "binary") {
        if (m_Frames.empty()) {
            return std::string();
        }
        std::vector<uint32_t> frame = m_Frames[index % m_Frames.size()];
        if (frame.size() > 3) {
            frame[3] = uint32_t((elapsedUs / 1000) & kFrameClockMask);
        }
        return EncodeFrame(frame);
    }
    if (m_Samples.empty()) {
        return std::string();
    }
    std::string sample = m_Samples[index % m_Samples.size()];
    size_t at = 0;
    size_t length = 0;
    if (SampleTimestamp(sample, &at, &length) >= 0) {
        sample.replace(at, length, std::to_string(elapsedUs));
    }
    // The byte before the NUL closes the sample, as the status byte of an answer.
    return "{\"data\":" + sample + ",\"errors\":[]}" + std::string("\x20\x00", 2);
}

// One thread both answers lines and sends the stream, so an answer falls between two samples and
// never inside one. A line that arrives in pieces is collected in pending across reads.
void LPASensorSim::SerialLoop()
{
    using Clock = std::chrono::steady_clock;
    std::string pending;
    while (m_SerialRunning.load()) {
        // Wait for the driver's bytes until the next sample is due.
        int waitMs = 10;
        {
            std::lock_guard<std::mutex> grid(m_SerialGridLock);
            if (m_Streaming.load() && m_SerialGrid.rate > 0.0) {
                const auto left = m_SerialGrid.Due() - Clock::now();
                // Held between 0 and 10 ms: a sample already overdue must not give a negative
                // wait, and with a distant one the stop flag is still checked often.
                waitMs = int(std::max<long long>(
                    0, std::min<long long>(10, std::chrono::duration_cast<std::chrono::milliseconds>(left).count())));
            }
        }
        const std::string bytes = m_Pty.ReadSome(waitMs);
        if (!bytes.empty()) {
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_SerialReceived += bytes;
            }
            for (char c : bytes) {
                if (c == '\x03') {
                    // Ctrl-C drops the half-typed line, so its characters do not end up in front
                    // of the next command.
                    pending.clear();
                    std::string mode;
                    {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        mode = m_AbortAnswer;
                        // The binary emitter is no stream of the command line.
                        if (m_SerialStream != "binary") {
                            m_Streaming.store(false);
                        }
                    }
                    if (mode == "caret") {
                        SerialWrite("^C");
                    } else if (mode == "crlfcr") {
                        SerialWrite("\r\n\r");
                    }
                } else if (c == '\n') {
                    // A terminal ends its lines with CR LF; the sensor reads to the LF.
                    if (!pending.empty() && pending.back() == '\r') {
                        pending.pop_back();
                    }
                    SerialLine(pending);
                    pending.clear();
                } else {
                    pending += c;
                }
            }
        }
        // Every sample that is due, each stamped with its instant on the grid.
        for (;;) {
            std::string sampleBytes;
            {
                std::lock_guard<std::mutex> grid(m_SerialGridLock);
                if (!m_Streaming.load()) {
                    // Forgetting the rate makes the next stream start a new grid. Otherwise all
                    // the samples that fell due during the pause would go out at once.
                    m_SerialGrid.rate = 0.0;
                    break;
                }
                const auto now = Clock::now();
                const double rate = SerialRateLocked();
                if (rate <= 0.0) {
                    m_SerialGrid.rate = 0.0;
                    break;
                }
                if (m_SerialGrid.rate != rate) {
                    // After a restart index 0 is already due, so the first sample goes out in this
                    // same round.
                    m_SerialGrid.Restart(rate, now, m_Epoch);
                }
                if (m_SerialGrid.Due() > now) {
                    break;
                }
                sampleBytes = SerialSampleBytes(size_t(m_SerialGrid.index), m_SerialGrid.StampUs());
                ++m_SerialGrid.index;
                // A count of 3 goes 2, 1, 0, and the third sample is still written below before
                // the stream ends. Without a count the value is -1 and is never reduced.
                if (m_SerialLeft > 0 && --m_SerialLeft == 0) {
                    // The count is sent: the stream ends by itself.
                    m_Streaming.store(false);
                }
            }
            // With nothing loaded the loop goes back to reading instead of spinning through empty
            // samples.
            if (sampleBytes.empty()) {
                break;
            }
            // Written after the grid lock is released, so a slow reader on the line does not hold
            // up SerialRate.
            SerialWrite(sampleBytes);
            m_SerialSamplesSent.fetch_add(1);
        }
    }
}

// The caller holds m_SerialGridLock, which guards m_SerialFrequency. m_Lock is released before
// Emitter, which takes it again.
double LPASensorSim::SerialRateLocked() const
{
    bool binary = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        binary = m_SerialStream == "binary";
    }
    if (binary) {
        const EmitterTarget emitter = Emitter();
        return emitter.rate;
    }
    // A frequency given with the command goes before the general stream rate.
    return m_SerialFrequency > 0.0 ? m_SerialFrequency : m_StreamRate.load();
}

double LPASensorSim::SerialRate() const
{
    std::lock_guard<std::mutex> grid(m_SerialGridLock);
    return m_SerialRunning.load() && m_Streaming.load() ? SerialRateLocked() : 0.0;
}

// The largest size one item can take on the line in the current mode. It runs to the longer of the
// two lists; the index wraps over the shorter one, so no item of either is missed.
size_t LPASensorSim::SerialSampleSize() const
{
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        count = std::max(m_Samples.size(), m_Frames.size());
    }
    size_t largest = 0;
    for (size_t i = 0; i < count; ++i) {
        // A stamp of a year in us: as many digits as a long run gives.
        largest = std::max(largest, SerialSampleBytes(i, 31536000000000LL).size());
    }
    return largest;
}

// Copies all it needs under m_Lock and writes without it, so a slow line does not block the HTTP
// side. An empty line and GETINFO are handled first, then a queued answer, the stream command, the
// answer table and last the error.
void LPASensorSim::SerialLine(const std::string& line)
{
    // The length is given because the text ends in a NUL, at which a plain literal would be cut.
    const std::string kOk("\x20\x00", 2);
    std::string crafted;
    bool haveCrafted = false;
    std::string data;
    bool known = false;
    std::string info;
    std::vector<uint32_t> firstFrame;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_SerialCrafted.empty()) {
            crafted = m_SerialCrafted.front();
            m_SerialCrafted.pop_front();
            haveCrafted = true;
        }
        const auto it = m_SerialAnswers.find(line);
        if (it != m_SerialAnswers.end()) {
            data = it->second;
            known = true;
        }
        info = m_GetInfo;
        if (!m_Frames.empty()) {
            firstFrame = m_Frames.front();
        }
    }
    if (line.empty()) {
        SerialWrite("\n");
        return;
    }
    if (line == "GETINFO") {
        // Behind the bytes of a frame the emitter was sending, stamped now.
        std::vector<uint32_t> values = firstFrame.empty() ? std::vector<uint32_t>(10, 4095) : firstFrame;
        values[3] =
            uint32_t((std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_Epoch)
                          .count()) &
                     0x3FFFF);
        // Unlike the other answers this one starts without an echo of the line.
        SerialWrite(EncodeFrame(values) + info + kOk);
        if (m_Streaming.load() && !firstFrame.empty()) {
            // One of the emitter's.
            m_SerialSamplesSent.fetch_add(1);
        }
        return;
    }
    if (haveCrafted) {
        // The queued bytes follow the echo exactly as given; a closing status byte and NUL must be
        // part of them if wanted.
        SerialWrite(line + "\n" + crafted);
        return;
    }
    if (line.compare(0, 13, "sample stream") == 0) {
        // "sample stream [count [frequency]]": a new grid from now.
        std::istringstream words(line.substr(13));
        long long count = 0;
        double frequency = 0.0;
        // "sample stream 100 50" sends 100 samples at 50 a second. Without numbers, or with a
        // count of 0, the stream is endless, and without a usable frequency it runs at the general
        // rate.
        if (!(words >> count)) {
            count = 0;
        } else if (!(words >> frequency) || !(frequency > 0.0)) {
            frequency = 0.0;
        }
        {
            // Count, frequency and flag change under one lock, so SerialRate never sees the new
            // stream with the old frequency.
            std::lock_guard<std::mutex> grid(m_SerialGridLock);
            m_SerialLeft = count > 0 ? count : -1;
            m_SerialFrequency = frequency;
            m_SerialGrid.rate = 0.0;
            m_Streaming.store(true);
        }
        SerialWrite(line + "\r\n");
        return;
    }
    if (!known) {
        // An unknown line is answered with an error object and 0x07 in the place where a good
        // answer has 0x20.
        SerialWrite(line + "\n{\"code\":\"E01\"}" + std::string("\x07\x00", 2));
        return;
    }
    SerialWrite(line + "\n{\"data\":" + data + ",\"errors\":[]}" + kOk);
}

}  // namespace NivoraSim
