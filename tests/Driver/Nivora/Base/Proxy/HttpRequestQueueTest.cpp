#include "Base/XJHttpRequestQueue.h"

#include "Base/XJHttpMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The queue never touches the sockets; any distinct pointers do.
HTTPConnection const kSocketA = reinterpret_cast<HTTPConnection>(0x1000);
HTTPConnection const kSocketB = reinterpret_cast<HTTPConnection>(0x2000);

std::string QueueStr(const XJStringA& s)
{
    return std::string(s.c_str(), size_t(s.GetLength()));
}

bool Add(HTTPRequestQueue& q, const std::string& bytes, HTTPConnection socket)
{
    return q.AddReceivedData(bytes.data(), int32(bytes.size()), socket);
}

std::string Post(const std::string& body, const std::string& fields = "")
{
    return "POST /cmd HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" + fields +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct Answer {
    std::string bytes;
    HTTPConnection socket = nullptr;
    bool close = false;
};

bool TakeAnswer(HTTPRequestQueue& q, Answer& out)
{
    int32 length = 0;
    HTTPConnection socket = nullptr;
    if (!q.GetAnswer(nullptr, &length, &socket)) {
        return false;
    }
    std::vector<char> buffer(size_t(length) + 1);
    if (!q.GetAnswer(buffer.data(), &length, &socket, &out.close)) {
        return false;
    }
    out.bytes.assign(buffer.data(), size_t(length));
    out.socket = socket;
    return true;
}

std::string StatusLine(const std::string& response)
{
    return response.substr(0, response.find("\r\n"));
}

std::string Body(const std::string& response)
{
    const size_t p = response.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : response.substr(p + 4);
}

TEST(HttpRequestQueue, GetRequestGivesPathAndEntityTag)
{
    HTTPRequestQueue q;
    EXPECT_TRUE(Add(q, "GET /index.html?x=1 HTTP/1.1\r\nHost: h\r\nIf-None-Match: \"abc\"\r\n\r\n", kSocketA));
    ASSERT_TRUE(q.IsHTTPRequestInQueue());
    EXPECT_TRUE(q.IsRequestOpen(kSocketA));
    EXPECT_FALSE(q.IsRequestOpen(kSocketB));
    XJStringA path, tag;
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/index.html");
    EXPECT_EQ(QueueStr(tag), "abc");
    EXPECT_TRUE(q.IsHTTPRequestOpen());
    EXPECT_FALSE(q.GetNextHTTPRequest(path, tag));

    const std::string body("pa\0ge", 5);
    ASSERT_TRUE(q.SetHTTPAnswer("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\n", body.data(), 5));
    EXPECT_FALSE(q.IsHTTPRequestOpen());
    ASSERT_TRUE(q.IsAnswerReady());
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(a.socket, kSocketA);
    EXPECT_FALSE(a.close);
    EXPECT_EQ(a.bytes, "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 5\r\n"
                       "Keep-Alive: timeout=5, max=100\r\n\r\n" +
                           body);
    EXPECT_FALSE(q.IsRequestOpen(kSocketA));
    EXPECT_FALSE(q.IsAnswerReady());
}

TEST(HttpRequestQueue, GetAnswerCopiesAtMostTheGivenLength)
{
    HTTPRequestQueue q;
    q.SetKeepAliveTimeout(-1);
    Add(q, "GET / HTTP/1.1\r\n\r\n", kSocketA);
    XJStringA path, tag;
    q.GetNextHTTPRequest(path, tag);
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", "body", 4);
    char buffer[8];
    int32 length = 8;
    HTTPConnection socket = nullptr;
    ASSERT_TRUE(q.GetAnswer(buffer, &length, &socket));
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(buffer, 8), "HTTP/1.1");
    EXPECT_FALSE(q.GetAnswer(buffer, &length, &socket));
}

TEST(HttpRequestQueue, RequestSplitOverPieces)
{
    HTTPRequestQueue q;
    // A GET whose head arrives in two reads.
    EXPECT_TRUE(Add(q, "GET /a.html HT", kSocketA));
    EXPECT_FALSE(q.IsHTTPRequestInQueue());
    EXPECT_FALSE(q.IsRequestOpen(kSocketA));
    EXPECT_TRUE(Add(q, "TP/1.1\r\nHost: h\r\n\r\n", kSocketA));
    EXPECT_TRUE(q.IsHTTPRequestInQueue());

    // A POST announcing 100 bytes: 40 first, then 60.
    const std::string body = std::string(40, 'a') + std::string(60, 'b');
    const std::string request = Post(body);
    const std::string first = request.substr(0, request.size() - 60);
    EXPECT_TRUE(Add(q, first, kSocketB));
    EXPECT_FALSE(q.IsSensorCommandInQueue());
    EXPECT_TRUE(Add(q, request.substr(first.size()), kSocketB));
    XJStringA cmd;
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), body);
}

TEST(HttpRequestQueue, ContinuationFromAnotherSocketIsRefused)
{
    HTTPRequestQueue q;
    const std::string request = Post(std::string(100, 'x'));
    EXPECT_TRUE(Add(q, request.substr(0, request.size() - 60), kSocketA));
    EXPECT_FALSE(Add(q, std::string(60, 'x'), kSocketB));
    EXPECT_EQ(QueueStr(q.GetErrorText()), "Unknown HTTP request");
    q.ClearError();
    EXPECT_EQ(QueueStr(q.GetErrorText()), "");
    // The other socket gets a 400 and is closed; the first one is untouched.
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(a.socket, kSocketB);
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(a.close);
    EXPECT_TRUE(Add(q, std::string(60, 'x'), kSocketA));
    EXPECT_TRUE(q.IsSensorCommandInQueue());
}

TEST(HttpRequestQueue, PipelinedRequestsAreServedInOrder)
{
    HTTPRequestQueue q;
    const std::string get1 = "GET /one HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::string get2 = "GET /two HTTP/1.1\r\nHost: h\r\n\r\n";
    const std::string post = Post("CMD");
    ASSERT_TRUE(Add(q, get1 + post + "\r\n" + get2, kSocketA));

    // One request of a connection at a time keeps its answers in order.
    XJStringA path, tag, cmd;
    EXPECT_FALSE(q.IsSensorCommandInQueue());
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/one");
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", "1", 1);
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(Body(a.bytes), "1");

    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), "CMD");
    EXPECT_FALSE(q.IsHTTPRequestInQueue());
    q.SetSensorCommandAnswer("ok");
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(Body(a.bytes), "ok");

    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/two");
}

TEST(HttpRequestQueue, TwoConnectionsInArrivalOrder)
{
    HTTPRequestQueue q;
    Add(q, "GET /a HTTP/1.1\r\n\r\n", kSocketA);
    Add(q, "GET /b HTTP/1.1\r\n\r\n", kSocketB);
    XJStringA path, tag;
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/a");
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", "A", 1);
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/b");
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", "B", 1);
    Answer a, b;
    ASSERT_TRUE(TakeAnswer(q, a));
    ASSERT_TRUE(TakeAnswer(q, b));
    EXPECT_EQ(a.socket, kSocketA);
    EXPECT_EQ(Body(a.bytes), "A");
    EXPECT_EQ(b.socket, kSocketB);
    EXPECT_EQ(Body(b.bytes), "B");
}

TEST(HttpRequestQueue, BodyKeepsZeroBytesAndIsDecoded)
{
    HTTPRequestQueue q;
    const std::string body("SET a\0b%20c", 11);
    ASSERT_TRUE(Add(q, Post(body), kSocketA));
    XJStringA cmd;
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), std::string("SET a\0b c", 9));

    // The answer is encoded over its whole length.
    ASSERT_TRUE(q.SetSensorCommandAnswer(XJStringA("x\0y", 3)));
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(a.bytes, "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
                       "Keep-Alive: timeout=5, max=100\r\n\r\nx%00y");
}

TEST(HttpRequestQueue, SplitImportGivesOneAnswer)
{
    HTTPRequestQueue q;
    ASSERT_TRUE(Add(q, Post("IMPORT x\ny"), kSocketA));
    XJStringA cmd;
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), "IMPORT x\n");
    q.SetSensorCommandAnswer("first ok");
    // The first half alone is no answer yet.
    EXPECT_FALSE(q.IsAnswerReady());
    int32 length = 0;
    HTTPConnection socket = nullptr;
    EXPECT_FALSE(q.GetAnswer(nullptr, &length, &socket));
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), "y");
    q.SetSensorCommandAnswer("second");
    ASSERT_TRUE(q.IsAnswerReady());
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(a.bytes), "first%20oksecond");
    EXPECT_NE(a.bytes.find("Content-Length: 16\r\n"), std::string::npos);
    EXPECT_FALSE(q.IsAnswerReady());
}

TEST(HttpRequestQueue, ImportWithoutInnerLineBreakIsOneCommand)
{
    const char* const bodies[] = {"IMPORT x", "IMPORT x\n", "EXPORT x\ny"};
    for (const char* body : bodies) {
        HTTPRequestQueue q;
        ASSERT_TRUE(Add(q, Post(body), kSocketA));
        XJStringA cmd;
        ASSERT_TRUE(q.GetNextSensorCommand(cmd));
        EXPECT_EQ(QueueStr(cmd), body);
        EXPECT_FALSE(q.IsSensorCommandInQueue()) << body;
    }
}

TEST(HttpRequestQueue, RetriesThenBadGateway)
{
    struct Case {
        int32 retryCount;
        int attemptsBefore502;
    } const cases[] = {{0, 1}, {2, 3}};
    for (const Case& c : cases) {
        HTTPRequestQueue q;
        q.SetRetryCount(c.retryCount);
        EXPECT_EQ(q.GetRetryCount(), c.retryCount);
        Add(q, "GET /<b>x.html HTTP/1.1\r\n\r\n", kSocketA);
        Add(q, "GET /other HTTP/1.1\r\n\r\n", kSocketB);
        XJStringA path, tag;
        for (int i = 0; i < c.attemptsBefore502; ++i) {
            ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
            // A retried request is served before the others.
            EXPECT_EQ(QueueStr(path), "/<b>x.html");
            EXPECT_FALSE(q.IsAnswerReady());
            ASSERT_TRUE(q.SetHTTPError("-8 (ERR_TIMEOUT_READING_FROM_SENSOR): <timeout>"));
        }
        ASSERT_TRUE(q.IsAnswerReady());
        Answer a;
        ASSERT_TRUE(TakeAnswer(q, a));
        EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 502 Bad Gateway");
        EXPECT_NE(a.bytes.find("Content-Type: text/html\r\n"), std::string::npos);
        EXPECT_NE(a.bytes.find("Keep-Alive: timeout=5, max=100\r\n\r\n"), std::string::npos);
        const std::string body = Body(a.bytes);
        EXPECT_NE(a.bytes.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
        EXPECT_NE(body.find("The requested URL /&lt;b&gt;x.html could not be retrieved from sensor:</p>\r\n"
                            "<p>-8 (ERR_TIMEOUT_READING_FROM_SENSOR): &lt;timeout&gt;</p>"),
                  std::string::npos);
        ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
        EXPECT_EQ(QueueStr(path), "/other");
    }
}

TEST(HttpRequestQueue, FailedCommandWithoutTextIsBadGateway)
{
    HTTPRequestQueue q;
    Add(q, Post("GETX 1"), kSocketA);
    XJStringA cmd;
    q.GetNextSensorCommand(cmd);
    ASSERT_TRUE(q.SetSensorCommandError("-16 (ERR_SENSOR_ANSWER_ERROR): <bad>"));
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 502 Bad Gateway");
    EXPECT_NE(a.bytes.find("The requested URL /cmd could not"), std::string::npos);
    EXPECT_NE(a.bytes.find("&lt;bad&gt;"), std::string::npos);
    EXPECT_FALSE(a.close);

    // Either half of a split IMPORT failing fails the whole answer.
    Add(q, Post("IMPORT x\ny"), kSocketA);
    q.GetNextSensorCommand(cmd);
    q.SetSensorCommandAnswer("ok");
    q.GetNextSensorCommand(cmd);
    q.SetSensorCommandError("data refused");
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 502 Bad Gateway");
    EXPECT_NE(a.bytes.find("data refused"), std::string::npos);
}

TEST(HttpRequestQueue, KeepAliveSwitchedOffLeavesHeaders)
{
    HTTPRequestQueue q;
    q.SetKeepAliveTimeout(-1);
    EXPECT_EQ(q.GetKeepAliveTimeout(), -1);
    Add(q, "GET / HTTP/1.1\r\n\r\n", kSocketA);
    XJStringA path, tag;
    q.GetNextHTTPRequest(path, tag);
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", nullptr, 0);
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(a.bytes, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
}

TEST(HttpRequestQueue, RefusedRequests)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
        const char* error;
    } const cases[] = {
        {"body too large", "POST /cmd HTTP/1.1\r\nHost: localhost:8080\r\nContent-Length: 513\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large", "HTTP request body too large"},
        {"head without end", "GET /" + std::string(2000, 'a'), "HTTP/1.1 431 Request Header Fields Too Large",
         "HTTP request header too long"},
        {"foreign host", "GET / HTTP/1.1\r\nHost: evil.example:8080\r\n\r\n", "HTTP/1.1 421 Misdirected Request",
         "HTTP request for a foreign host refused"},
        {"wrong port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8081\r\n\r\n", "HTTP/1.1 421 Misdirected Request",
         "HTTP request for a foreign host refused"},
        {"no host", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", "HTTP request without Host"},
        {"two hosts", "GET / HTTP/1.1\r\nHost: localhost:8080\r\nHost: localhost:8080\r\n\r\n",
         "HTTP/1.1 400 Bad Request", "HTTP request with several Host fields"},
        {"foreign origin", Post("X", "Origin: http://evil.example\r\n"), "HTTP/1.1 403 Forbidden",
         "HTTP command from a foreign origin refused"},
        {"null origin", Post("X", "Origin: null\r\n"), "HTTP/1.1 403 Forbidden",
         "HTTP command from a foreign origin refused"},
        {"https origin", Post("X", "Origin: https://127.0.0.1:8080\r\n"), "HTTP/1.1 403 Forbidden",
         "HTTP command from a foreign origin refused"},
        {"chunked", "POST / HTTP/1.1\r\nHost: localhost:8080\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 411 Length Required", "HTTP request without Content-Length"},
        {"bad length", "POST / HTTP/1.1\r\nHost: localhost:8080\r\nContent-Length: 1x\r\n\r\n",
         "HTTP/1.1 400 Bad Request", "HTTP request with invalid Content-Length"},
        {"unknown method", "PUT / HTTP/1.1\r\nHost: localhost:8080\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
         "Unknown HTTP request"},
        {"no request", "hello\r\n\r\n", "HTTP/1.1 400 Bad Request", "Unknown HTTP request"},
    };
    for (const Case& c : cases) {
        HTTPRequestQueue q;
        q.SetMaxBodyLength(512);
        q.SetMaxHeaderLength(1024);
        q.SetAllowedHosts({"localhost:8080", "127.0.0.1:8080"});
        EXPECT_FALSE(Add(q, c.bytes, kSocketA)) << c.name;
        EXPECT_EQ(QueueStr(q.GetErrorText()), c.error) << c.name;
        EXPECT_FALSE(q.IsHTTPRequestInQueue()) << c.name;
        EXPECT_FALSE(q.IsSensorCommandInQueue()) << c.name;
        Answer a;
        ASSERT_TRUE(TakeAnswer(q, a)) << c.name;
        EXPECT_EQ(StatusLine(a.bytes), c.status) << c.name;
        EXPECT_NE(a.bytes.find("Connection: close\r\n"), std::string::npos) << c.name;
        EXPECT_TRUE(a.close) << c.name;
        // Nothing more is taken from a refused connection.
        EXPECT_TRUE(Add(q, "GET / HTTP/1.1\r\nHost: localhost:8080\r\n\r\n", kSocketA)) << c.name;
        EXPECT_FALSE(q.IsHTTPRequestInQueue()) << c.name;
    }
}

TEST(HttpRequestQueue, AcceptedHostsAndOrigins)
{
    HTTPRequestQueue q;
    q.SetAllowedHosts({"localhost:8080", "127.0.0.1:8080"});
    q.SetConnectionHost(kSocketB, "10.0.0.5:8080");
    EXPECT_TRUE(q.HasConnectionHost(kSocketB));
    EXPECT_FALSE(q.HasConnectionHost(kSocketA));
    EXPECT_TRUE(Add(q, "GET / HTTP/1.1\r\nHost: LocalHost:8080\r\n\r\n", kSocketA));
    EXPECT_TRUE(Add(q, Post("A", "Origin: http://localhost:8080\r\n"), kSocketB));  // Host 127.0.0.1:8080
    HTTPConnection const c = reinterpret_cast<HTTPConnection>(0x3000);
    EXPECT_TRUE(Add(q, "GET / HTTP/1.0\r\n\r\n", c));  // HTTP/1.0 may leave Host out
    HTTPConnection const d = reinterpret_cast<HTTPConnection>(0x4000);
    EXPECT_FALSE(Add(q, "GET / HTTP/1.1\r\nHost: 10.0.0.5:8080\r\n\r\n", d));
    XJStringA path, tag, cmd;
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    q.SetSensorCommandAnswer("");
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));  // d's refusal
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(a.socket, kSocketB);
    EXPECT_TRUE(Add(q, "GET / HTTP/1.1\r\nHost: 10.0.0.5:8080\r\n\r\n", kSocketB));
    int n = 0;
    while (q.GetNextHTTPRequest(path, tag)) {
        ++n;
    }
    EXPECT_EQ(n, 3);
}

TEST(HttpRequestQueue, DataAheadOfAnOpenRequestIsBounded)
{
    HTTPRequestQueue q;
    q.SetMaxBodyLength(512);
    q.SetMaxHeaderLength(512);
    ASSERT_TRUE(Add(q, "GET /a HTTP/1.1\r\n\r\n", kSocketA));
    EXPECT_TRUE(Add(q, std::string(600, 'x'), kSocketA));
    EXPECT_FALSE(Add(q, std::string(600, 'x'), kSocketA));
    XJStringA path, tag;
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", "", 0);
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 200 OK");
    EXPECT_TRUE(a.close);
    EXPECT_FALSE(q.IsAnswerReady());
}

TEST(HttpRequestQueue, RemoveConnectionAndClear)
{
    HTTPRequestQueue q;
    Add(q, "GET /a HTTP/1.1\r\n\r\n", kSocketA);
    Add(q, Post("X"), kSocketA);  // waits behind the GET
    Add(q, Post("Y"), kSocketB);
    q.RemoveConnection(kSocketA);
    EXPECT_FALSE(q.IsRequestOpen(kSocketA));
    EXPECT_FALSE(q.IsHTTPRequestInQueue());
    XJStringA cmd;
    ASSERT_TRUE(q.GetNextSensorCommand(cmd));
    EXPECT_EQ(QueueStr(cmd), "Y");
    q.Clear();
    EXPECT_FALSE(q.IsSensorCommandOpen());
    EXPECT_FALSE(q.IsRequestOpen(kSocketB));
    EXPECT_FALSE(q.SetSensorCommandAnswer("late"));
    EXPECT_FALSE(q.SetHTTPAnswer("HTTP/1.1 200 OK\r\n\r\n", nullptr, 0));
    EXPECT_FALSE(q.SetHTTPError("x"));
}

TEST(HttpRequestQueue, TheOwnersFilterRefusesWholeRequests)
{
    HTTPRequestQueue q;
    std::vector<std::string> seen;
    q.SetRequestFilter([&](const HTTPRequestHead& head, HTTPConnection socket) -> int32 {
        seen.push_back(QueueStr(head.m_Target));
        return socket == kSocketB ? 403 : 0;
    });
    // A head in two pieces is looked at once, when it is complete.
    EXPECT_TRUE(Add(q, "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n", kSocketA));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(Add(q, "\r\n", kSocketA));
    EXPECT_FALSE(Add(q, Post("SECRET"), kSocketB));
    EXPECT_EQ((std::vector<std::string>{"/a?x=1", "/cmd"}), seen);
    XJStringA command;
    EXPECT_FALSE(q.GetNextSensorCommand(command)) << "a refused post never becomes a command";
    Answer a;
    ASSERT_TRUE(TakeAnswer(q, a));
    EXPECT_EQ(StatusLine(a.bytes), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(a.socket, kSocketB);
    EXPECT_TRUE(a.close);
    XJStringA path, tag;
    ASSERT_TRUE(q.GetNextHTTPRequest(path, tag));
    EXPECT_EQ(QueueStr(path), "/a");
}

}  // namespace
