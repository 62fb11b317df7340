#include "Base/ProxyServer.h"

#include "ProxyTestUtil.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace proxytest;

namespace {

const char* const kPageHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: 11\r\n\r\n";

// Serves every page as "hello world" and answers every command "done".
StubSensor::Handler PageSensor()
{
    return [](const std::string& command, ParamExchange& params, StubSensor&) -> int32 {
        if (command == "Get_HTTP") {
            SetPage(params, kPageHeader, "hello world");
            return 0;
        }
        if (command == "Reverse_Cmd") {
            return -14;
        }
        params.SetParameter("SA_CompleteAnswer", XJStringA("done"), true);
        return 0;
    };
}

struct ProxyFixture {
    explicit ProxyFixture(StubSensor::Handler handler)
        : sensor(std::move(handler)), proxy(sensor.Handle(), logFiles, StubSensor::Api())
    {
    }

    uint16_t Start(const char* address = "127.0.0.1")
    {
        const int32 rc = proxy.Start(0, address);
        EXPECT_EQ(rc, 0) << Str(proxy.GetErrorText());
        return proxy.GetLocalPort();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(proxy.GetLocalPort()) + path;
    }

    XJLogFileList logFiles;
    StubSensor sensor;
    ProxyServer proxy;
};

std::string Get(uint16_t port, const std::string& path, const std::string& fields = "")
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + fields + "\r\n";
}

std::string Post(uint16_t port, const std::string& body, const std::string& fields = "")
{
    return "POST /cmd HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + fields +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(ProxyServer, CurlGetsPageWithKeepAliveHeaders)
{
    ProxyFixture f(PageSensor());
    f.Start();
    const ProcessResult r = RunProcess(Curl({"-sv", f.Url("/index.html?x=1")}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hello world");
    EXPECT_NE(r.err.find("< HTTP/1.1 200 OK"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("< Connection: keep-alive"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("< Keep-Alive: timeout=5, max=100"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Connection: close"), std::string::npos) << r.err;

    const std::vector<Call> calls = f.sensor.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "Get_HTTP");
    EXPECT_EQ(calls[0].Get("SP_HTTPPath"), "/index.html");
    EXPECT_EQ(calls[0].GetInt("SP_HTTPMaxLength"), 65535);
    EXPECT_TRUE(calls[0].Has("SP_HTTPeTag"));
    EXPECT_EQ(calls[0].Get("SP_HTTPeTag"), "");
    EXPECT_EQ(f.proxy.Stop(), 0);
}

TEST(ProxyServer, EntityTagAndSettingsReachTheSensor)
{
    ProxyFixture f(PageSensor());
    ParamExchange params;
    params.SetParameter("CP_HTTPMaxLength", int32_t(4096), true);
    params.SetParameter("CP_RetryCount", int32_t(70000), true);  // out of range: left alone
    ErrorMsg err;
    f.proxy.ApplyProxyParams(params, err);
    EXPECT_TRUE(err.HasError());
    EXPECT_EQ(f.proxy.GetHTTPMaxLength(), 4096);
    EXPECT_EQ(f.proxy.GetRequestQueue().GetRetryCount(), 2);
    f.Start();
    const ProcessResult r = RunProcess(Curl({"-s", "-H", "If-None-Match: \"v1\"", f.Url("/a/b.css")}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Call> calls = f.sensor.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Get("SP_HTTPPath"), "/a/b.css");
    EXPECT_EQ(calls[0].Get("SP_HTTPeTag"), "v1");
    EXPECT_EQ(calls[0].GetInt("SP_HTTPMaxLength"), 4096);
}

TEST(ProxyServer, FailingSensorEndsInBadGateway)
{
    ProxyFixture f([](const std::string&, ParamExchange&, StubSensor& self) -> int32 {
        self.SetError(-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): Get_HTTP, <no answer>");
        return -8;
    });
    f.Start();
    const ProcessResult r = RunProcess(Curl({"-si", f.Url("/<x>.html")}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("could not be retrieved from sensor:</p>\r\n"
                         "<p>-8 (ERR_TIMEOUT_READING_FROM_SENSOR): Get_HTTP, &lt;no answer&gt;</p>"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("<no answer>"), std::string::npos);
    // Two retries by default.
    EXPECT_EQ(f.sensor.CallCount(), 3u);
}

TEST(ProxyServer, PageWithoutHeaderIsBadGateway)
{
    ProxyFixture f([](const std::string&, ParamExchange& params, StubSensor&) -> int32 {
        SetPage(params, "", "body");
        return 0;
    });
    f.proxy.SetRetryCount(0);
    const uint16_t port = f.Start();
    Client c(port);
    ASSERT_TRUE(c.Send(Get(port, "/")));
    const std::string response = c.ReadResponse();
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 502 Bad Gateway");
    EXPECT_NE(response.find("without an HTTP header"), std::string::npos);
}

TEST(ProxyServer, CommandsRunAsReverseThenGeneric)
{
    ProxyFixture f([](const std::string& command, ParamExchange& params, StubSensor& self) -> int32 {
        const ParamExchange::Entry* e = params.FindParameter("SP_CmdStr", ParamExchange::STRING);
        const std::string line = e ? Str(e->m_StringValue) : std::string();
        if (command == "Reverse_Cmd") {
            if (line.rfind("GETSET", 0) == 0) {
                const XJStringA original = e->m_StringValue;  // the entry moves as entries are added
                params.SetParameter("CP_OriginalCmdStr", original, true);
                params.SetParameter("SA_CompleteAnswer", XJStringA("GETSET 1.50 OK"), true);
                return 0;
            }
            self.SetError(-14, "-14 (ERR_UNKNOWN_SENSOR_COMMAND): unknown");
            return -14;
        }
        if (line == "BROKEN") {
            self.SetError(-16, "-16 (ERR_SENSOR_ANSWER_ERROR): <E77>");
            return -16;
        }
        params.SetParameter("SA_CompleteAnswer", XJStringA(("answer to " + line).c_str()), true);
        return 0;
    });
    f.proxy.SetAnswerTimeout(250.0);
    const uint16_t port = f.Start();
    Client c(port);

    ASSERT_TRUE(c.Send(Post(port, "GETSET 1.5")));
    std::string response = c.ReadResponse();
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
    EXPECT_EQ(BodyOf(response), "GETSET%201.50%20OK");

    // Unknown to the command table: sent unchanged as a generic command.
    ASSERT_TRUE(c.Send(Post(port, "FOO a=b")));
    response = c.ReadResponse();
    EXPECT_EQ(BodyOf(response), "answer%20to%20FOO%20a%3Db");

    ASSERT_TRUE(c.Send(Post(port, "IMPORT 3\nDATA")));
    response = c.ReadResponse();
    EXPECT_EQ(BodyOf(response), "answer%20to%20IMPORT%203%0Aanswer%20to%20DATA");

    ASSERT_TRUE(c.Send(Post(port, "BROKEN")));
    response = c.ReadResponse();
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 502 Bad Gateway");
    EXPECT_NE(response.find("<p>-16 (ERR_SENSOR_ANSWER_ERROR): &lt;E77&gt;</p>"), std::string::npos) << response;

    std::vector<Call> generic;
    for (const Call& call : f.sensor.Calls()) {
        if (call.command == "Cmd_Generic") {
            generic.push_back(call);
        }
    }
    ASSERT_EQ(generic.size(), 4u);
    EXPECT_EQ(generic[0].Get("SP_CmdStr"), "FOO a=b");
    EXPECT_EQ(generic[0].GetInt("CP_InitAfterSensorCommand"), 1);
    EXPECT_EQ(generic[1].Get("SP_CmdStr"), "IMPORT 3\n");
    EXPECT_EQ(generic[1].GetInt("CP_InitAfterSensorCommand"), 0);
    // The data part of an IMPORT re-reads the settings.
    EXPECT_EQ(generic[2].Get("SP_CmdStr"), "DATA");
    EXPECT_EQ(generic[2].GetInt("CP_InitAfterSensorCommand"), 1);
    const ParamExchange::Entry* timeout =
        generic[0].params.FindParameter("CP_SensorAnswerTimeout", ParamExchange::DOUBLE);
    ASSERT_NE(timeout, nullptr);
    EXPECT_DOUBLE_EQ(timeout->GetDouble(), 250.0);
    // The generic command's failure surfaces as the proxy's error.
    EXPECT_EQ(f.proxy.Stop(), -16);
    EXPECT_NE(Str(f.proxy.GetErrorText()).find("E77"), std::string::npos);
}

TEST(ProxyServer, InitAfterCommandByCommandStart)
{
    struct Case {
        const char* line;
        int32 init;
    } const cases[] = {
        {"EXPORT ALL", 0},
        {"MEASSETTINGS STORE a", 0},
        {"MEASSETTINGS READ a", 1},
        {"COMP 1", 1},
        {"MASTERSIGNAL 1", 0},
        {"MASTER 1", 0},
        {"STATISTICSIGNAL 1", 1},
        {"STATISTIC 1", 0},
        {"ENCRESET 1", 0},
        {"PASSWD a b", 0},
        {"WEBDEBUG", 0},
        {"META_COMP 2", 0},
        {"SOMETHING ELSE", 1},
        {"export lower", 1},
    };
    ProxyFixture f([](const std::string& command, ParamExchange& params, StubSensor&) -> int32 {
        if (command == "Reverse_Cmd") {
            return -14;
        }
        params.SetParameter("SA_CompleteAnswer", XJStringA("ok"), true);
        return 0;
    });
    const uint16_t port = f.Start();
    Client c(port);
    for (const Case& k : cases) {
        ASSERT_TRUE(c.Send(Post(port, k.line)));
        ASSERT_EQ(BodyOf(c.ReadResponse()), "ok") << k.line;
    }
    std::vector<Call> generic;
    for (const Call& call : f.sensor.Calls()) {
        if (call.command == "Cmd_Generic") {
            generic.push_back(call);
        }
    }
    ASSERT_EQ(generic.size(), sizeof(cases) / sizeof(cases[0]));
    for (size_t i = 0; i < generic.size(); ++i) {
        EXPECT_EQ(generic[i].Get("SP_CmdStr"), cases[i].line);
        EXPECT_EQ(generic[i].GetInt("CP_InitAfterSensorCommand"), cases[i].init) << cases[i].line;
        EXPECT_FALSE(generic[i].Has("CP_SensorAnswerTimeout"));
    }
}

TEST(ProxyServer, SplitPipelinedAndZeroByteRequests)
{
    ProxyFixture f([](const std::string& command, ParamExchange& params, StubSensor&) -> int32 {
        if (command == "Get_HTTP") {
            const std::string path = Str(params.FindParameter("SP_HTTPPath")->m_StringValue);
            const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n";
            SetPage(params, header, path);
            return 0;
        }
        // Echo the command line, zero bytes included.
        XJStringA echo = params.FindParameter("SP_CmdStr")->m_StringValue;
        params.SetParameter("CP_OriginalCmdStr", echo, true);
        params.SetParameter("SA_CompleteAnswer", echo, true);
        return 0;
    });
    const uint16_t port = f.Start();
    Client c(port);

    // A head in two pieces.
    const std::string get = Get(port, "/split.html");
    ASSERT_TRUE(c.Send(get.substr(0, 9)));
    EXPECT_FALSE(c.ReadMore(200));
    ASSERT_TRUE(c.Send(get.substr(9)));
    EXPECT_EQ(BodyOf(c.ReadResponse()), "/split.html");

    // Three requests in one piece come back in order.
    ASSERT_TRUE(c.Send(Get(port, "/one") + Post(port, "CMD 1") + Get(port, "/two")));
    EXPECT_EQ(BodyOf(c.ReadResponse()), "/one");
    EXPECT_EQ(BodyOf(c.ReadResponse()), "CMD%201");
    EXPECT_EQ(BodyOf(c.ReadResponse()), "/two");

    // A body with zero bytes, split inside the body.
    const std::string post = Post(port, std::string("SET a\0b", 7));
    ASSERT_TRUE(c.Send(post.substr(0, post.size() - 3)));
    EXPECT_FALSE(c.ReadMore(200));
    ASSERT_TRUE(c.Send(post.substr(post.size() - 3)));
    EXPECT_EQ(BodyOf(c.ReadResponse()), "SET%20a%00b");
    std::string sent;
    for (const Call& call : f.sensor.Calls()) {
        if (call.command == "Reverse_Cmd") {
            sent = call.Get("SP_CmdStr");
        }
    }
    EXPECT_EQ(sent, std::string("SET a\0b", 7));
}

TEST(ProxyServer, TwoConnectionsEachGetTheirAnswer)
{
    ProxyFixture f([](const std::string&, ParamExchange& params, StubSensor&) -> int32 {
        const std::string path = Str(params.FindParameter("SP_HTTPPath")->m_StringValue);
        SetPage(params, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(path.size()) + "\r\n\r\n", path);
        return 0;
    });
    const uint16_t port = f.Start();
    Client a(port), b(port);
    ASSERT_TRUE(a.Send(Get(port, "/a")));
    ASSERT_TRUE(b.Send(Get(port, "/b")));
    EXPECT_EQ(BodyOf(b.ReadResponse()), "/b");
    EXPECT_EQ(BodyOf(a.ReadResponse()), "/a");
    EXPECT_TRUE(WaitFor([&] { return f.proxy.CountOpenConnections() == 2; }));
}

TEST(ProxyServer, RefusedRequests)
{
    ProxyFixture f(PageSensor());
    f.proxy.SetHTTPMaxLength(1024);
    const uint16_t port = f.Start();

    {
        // Larger than allowed: 413 at once, the body is not waited for.
        Client c(port);
        ASSERT_TRUE(c.Send("POST /cmd HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Length: 70000\r\n\r\n"));
        const std::string response = c.ReadResponse();
        EXPECT_EQ(StatusLine(response), "HTTP/1.1 413 Payload Too Large");
        EXPECT_NE(response.find("Connection: close\r\n"), std::string::npos);
        EXPECT_TRUE(c.WaitForClose(5000));
    }
    {
        // A head that never ends.
        Client c(port);
        ASSERT_TRUE(c.Send("GET /" + std::string(20000, 'a')));
        EXPECT_EQ(StatusLine(c.ReadResponse()), "HTTP/1.1 431 Request Header Fields Too Large");
        EXPECT_TRUE(c.WaitForClose(5000));
    }

    struct Case {
        std::vector<std::string> args;
        const char* code;
    } const cases[] = {
        {{"-H", "Host: evil.example:" + std::to_string(port), f.Url("/")}, "421"},
        {{"-H", "Host: 127.0.0.1:1", f.Url("/")}, "421"},
        {{"-H", "Origin: http://evil.example", "--data-binary", "GETX", f.Url("/cmd")}, "403"},
        {{"-H", "Origin: http://localhost:" + std::to_string(port), "--data-binary", "GETX", f.Url("/cmd")}, "200"},
        {{"-H", "Host: localhost:" + std::to_string(port), f.Url("/")}, "200"},
        {{"-X", "DELETE", f.Url("/")}, "405"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-s", "-o", "/dev/null", "-w", "%{http_code}"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = RunProcess(Curl(args));
        EXPECT_EQ(r.out, c.code) << c.args[1];
    }
    // Only the two accepted requests reached the sensor (the POST as commands).
    size_t pages = 0;
    for (const Call& call : f.sensor.Calls()) {
        pages += call.command == "Get_HTTP";
    }
    EXPECT_EQ(pages, 1u);
    // Refusals are reported as the proxy's read errors.
    EXPECT_EQ(f.proxy.Stop(), -9);
    EXPECT_NE(Str(f.proxy.GetErrorText()).find("foreign host"), std::string::npos);
}

TEST(ProxyServer, IdleConnectionIsClosed)
{
    ProxyFixture f(PageSensor());
    f.proxy.SetInactivityTimeout(1);
    const uint16_t port = f.Start();
    // The idle time counts from the connection's last activity, which comes
    // after this however late the test is.
    const auto start = std::chrono::steady_clock::now();
    Client c(port);
    ASSERT_TRUE(c.Send(Get(port, "/")));
    const std::string response = c.ReadResponse();
    EXPECT_NE(response.find("Keep-Alive: timeout=1, max=100\r\n"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return f.proxy.CountOpenConnections() == 1; }));
    ASSERT_TRUE(c.WaitForClose(20000));
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(idle.count(), 900);
    EXPECT_TRUE(WaitFor([&] { return f.proxy.CountOpenConnections() == 0; }));
}

// A client that ends its sending at once after the request still gets the
// answer, and the connection is closed after it.
TEST(ProxyServer, RequestBeforeTheClientsHalfCloseIsAnswered)
{
    ProxyFixture f(PageSensor());
    const uint16_t port = f.Start();
    for (const std::string& requests : {Get(port, "/"), Get(port, "/a") + Get(port, "/b")}) {
        Client c(port);
        ASSERT_TRUE(c.Send(requests));
        c.ShutdownSend();
        EXPECT_EQ(BodyOf(c.ReadResponse()), "hello world");
        if (requests.find("/b") != std::string::npos) {
            EXPECT_EQ(BodyOf(c.ReadResponse()), "hello world");
        }
        EXPECT_TRUE(c.WaitForClose(5000));
    }
    // Nothing sent before the end: closed without an answer.
    Client quiet(port);
    quiet.ShutdownSend();
    EXPECT_TRUE(quiet.WaitForClose(5000));
    EXPECT_TRUE(WaitFor([&] { return f.proxy.CountClientSockets() == 0; }, 10000));
}

// A request whose bytes trickle in holds its connection only for the time a
// header may take, however often a byte comes.
TEST(ProxyServer, TrickledRequestIsClosedOnceItsHeaderIsLate)
{
    ProxyFixture f(PageSensor());
    f.proxy.SetInactivityTimeout(60);
    f.proxy.SetRequestTimeLimits(300, 1000);
    const uint16_t port = f.Start();
    Client c(port);
    const std::string request = Get(port, "/", "X-Pad: " + std::string(200, 'p') + "\r\n");
    bool closed = false;
    for (size_t i = 0; i < request.size() && !closed; ++i) {
        c.Send(request.substr(i, 1));
        closed = c.WaitForClose(40);
    }
    EXPECT_TRUE(closed) << "the whole request went in, byte by byte";

    // A request that comes whole in time is served as before.
    Client d(port);
    ASSERT_TRUE(d.Send(Get(port, "/")));
    EXPECT_EQ(BodyOf(d.ReadResponse()), "hello world");
}

// With no descriptor free, accepting fails; the listener waits a moment
// instead of spinning its socket thread, and accepts once one is free again.
TEST(ProxyServer, ListenerBacksOffWhileNoDescriptorIsFree)
{
    ProxyFixture f(PageSensor());
    const uint16_t port = f.Start();
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(socket(AF_INET, SOCK_STREAM, 0));
        ASSERT_GE(clients.back(), 0);
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : clients) {
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    getrusage(RUSAGE_SELF, &after);
    setrlimit(RLIMIT_NOFILE, &old);
    const auto cpuMs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    // A spinning socket thread would have used the whole 600 ms.
    EXPECT_LT(cpuMs(after) - cpuMs(before), 300.0);

    // The waiting connections are taken once descriptors are free.
    const std::string request = Get(port, "/");
    ASSERT_EQ(send(clients[0], request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string answer;
    char buffer[512];
    pollfd p{clients[0], POLLIN, 0};
    while (answer.find("hello world") == std::string::npos && poll(&p, 1, 5000) == 1) {
        const ssize_t n = recv(clients[0], buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, size_t(n));
    }
    EXPECT_NE(answer.find("hello world"), std::string::npos);
    for (int fd : clients) {
        close(fd);
    }
}

TEST(ProxyServer, ClosedConnectionsAreDeleted)
{
    ProxyFixture f(PageSensor());
    const uint16_t port = f.Start();
    for (int i = 0; i < 5; ++i) {
        Client c(port);
        ASSERT_TRUE(c.Send(Get(port, "/")));
        EXPECT_EQ(BodyOf(c.ReadResponse()), "hello world");
    }
    {
        // Closed with its answer still on the way.
        Client c(port);
        ASSERT_TRUE(c.Send(Get(port, "/")));
    }
    EXPECT_TRUE(WaitFor([&] { return f.proxy.CountClientSockets() == 0; }, 10000));
    Client c(port);
    ASSERT_TRUE(c.Send(Get(port, "/")));
    EXPECT_EQ(BodyOf(c.ReadResponse()), "hello world");
    EXPECT_EQ(f.proxy.Stop(), 0);
}

TEST(ProxyServer, ConnectionWithOpenRequestStaysOpen)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> entered{false};
    ProxyFixture f([&](const std::string&, ParamExchange& params, StubSensor&) -> int32 {
        entered = true;
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        SetPage(params, kPageHeader, "hello world");
        return 0;
    });
    f.proxy.SetInactivityTimeout(0);
    const uint16_t port = f.Start();
    Client c(port);
    ASSERT_TRUE(c.Send(Get(port, "/slow")));
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    // Well past the 100 ms limit while the sensor still works on the page.
    EXPECT_FALSE(c.ReadMore(600));
    EXPECT_FALSE(c.IsClosed());
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_EQ(BodyOf(c.ReadResponse()), "hello world");
    EXPECT_TRUE(c.WaitForClose(5000));
}

TEST(ProxyServer, StartOnUsedPortNamesAddressInUse)
{
    ProxyFixture first(PageSensor());
    const uint16_t port = first.Start();
    ASSERT_NE(port, 0);
    EXPECT_EQ(first.proxy.Start(port, "127.0.0.1"), -11);
    EXPECT_NE(Str(first.proxy.GetErrorText()).find("Proxy is already running"), std::string::npos);

    XJLogFileList logs;
    ProxyServer second(first.sensor.Handle(), logs, StubSensor::Api());
    EXPECT_EQ(second.Start(port, "127.0.0.1"), -2);
    const std::string text = Str(second.GetErrorText());
    EXPECT_NE(text.find("WSAEADDRINUSE"), std::string::npos) << text;
    EXPECT_NE(text.find("ProxyServer::Start"), std::string::npos) << text;

    // Stopped and started again, on the same port.
    EXPECT_EQ(first.proxy.Stop(), 0);
    EXPECT_EQ(first.proxy.Start(port, ""), 0) << Str(first.proxy.GetErrorText());
    const ProcessResult r = RunProcess(Curl({"-s", first.Url("/")}));
    EXPECT_EQ(r.out, "hello world");
}

// The address a listening TCP port is bound to, from the kernel's table.
bool ListeningAddress(uint16_t port, uint32_t& address)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        unsigned slot = 0, local = 0, localPort = 0, remote = 0, remotePort = 0, state = 0;
        if (std::sscanf(line.c_str(), " %u: %x:%x %x:%x %x", &slot, &local, &localPort, &remote, &remotePort, &state) ==
                6 &&
            localPort == port && state == 0x0A) {
            address = local;
            return true;
        }
    }
    return false;
}

TEST(ProxyServer, ListensOnLoopbackByDefault)
{
    ProxyFixture f(PageSensor());
    const uint16_t port = f.Start("");
    EXPECT_EQ(RunProcess(Curl({"-s", f.Url("/")})).out, "hello world");
    uint32_t address = 0;
    ASSERT_TRUE(ListeningAddress(port, address));
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));

    ProxyFixture g(PageSensor());
    const uint16_t other = g.Start("127.0.0.2");
    ASSERT_TRUE(ListeningAddress(other, address));
    EXPECT_EQ(address, htonl(0x7F000002u));
    // Its own address is a valid Host, the other loopback names too.
    const std::string url = "http://127.0.0.2:" + std::to_string(other) + "/";
    EXPECT_EQ(RunProcess(Curl({"-s", url})).out, "hello world");
    EXPECT_EQ(RunProcess(Curl({"-s", "-H", "Host: localhost:" + std::to_string(other), url})).out, "hello world");
}

TEST(ProxyServer, PasswordsAreMaskedInTheLog)
{
    const nivoratest::TempFolder dir("NivoraProxyLog");
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.File("proxy.txt");
    XJLogFileList logs;
    XJLogFile* file = logs.CreateLogFile();
    ASSERT_TRUE(file->Open(0xFFFFFFFFu, 0x7Fu, path.c_str(), false, false, 0));
    StubSensor sensor([](const std::string& command, ParamExchange& params, StubSensor&) -> int32 {
        if (command == "Reverse_Cmd") {
            params.SetParameter("CP_OriginalCmdStr", XJStringA("PASSWD oldSecret newSecret2"), true);
            params.SetParameter("SA_CompleteAnswer", XJStringA("PASSWD OK"), true);
        }
        return 0;
    });
    {
        ProxyServer proxy(sensor.Handle(), logs, StubSensor::Api());
        ASSERT_EQ(proxy.Start(0, "127.0.0.1"), 0);
        const uint16_t port = proxy.GetLocalPort();
        Client c(port);
        ASSERT_TRUE(c.Send(Post(port, "PASSWD%20oldSecret newSecret2", "Authorization: Basic c2VjcmV0\r\n")));
        EXPECT_EQ(BodyOf(c.ReadResponse()), "PASSWD%20OK");
        EXPECT_EQ(proxy.Stop(), 0);
    }
    file->Flush();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("SP_CmdStr= 'PASSWD *** ***'"), std::string::npos);
    EXPECT_NE(log.find("From socket"), std::string::npos);
    EXPECT_EQ(log.find("Secret"), std::string::npos);
    EXPECT_EQ(log.find("c2VjcmV0"), std::string::npos);
    logs.CloseAll(true);
}

TEST(ProxyServer, CompareCommandLines)
{
    struct Case {
        const char* sent;
        const char* rebuilt;
        bool same;
    } const cases[] = {
        {"SET a b", "set b a", true},  // no numbers: order free
        {"SET a b", "SET a", false},
        {"SET a", "SET a b", false},
        {"SET a a", "SET a b", false},
        {"GET", "SET", false},
        {"SET 1.50 x", "SET 1.5 x", true},  // numbers: in order, decimal zeros cut
        {"SET 2.0", "SET 2", true},
        {"SET 10", "SET 1", false},  // zeros of an integer stay
        {"SET 1 x", "SET x 1", false},
        {"SET -3.", "SET -3", true},
        {"SET \"a b\" c", "SET c \"a b\"", true},
        {"SET \"a b\"", "SET a b", false},
        {"", "", true},
        {"", "SET", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProxyServer::CompareCommandLines(c.sent, c.rebuilt), c.same) << c.sent << " / " << c.rebuilt;
    }
}

TEST(ProxyServer, MaskCommandLine)
{
    struct Case {
        const char* line;
        const char* masked;
    } const cases[] = {
        {"PASSWD old new", "PASSWD *** ***"},
        {"passwd x", "passwd ***"},
        {"SETPASSWORD \"a b\"", "SETPASSWORD ***"},
        {"GETSET 1", "GETSET 1"},
        {"IMPORT 2\nPASSWD a b\r\nX 1", "IMPORT 2\nPASSWD *** ***\r\nX 1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(ProxyServer::MaskCommandLine(c.line)), c.masked) << c.line;
    }
    EXPECT_EQ(Str(ProxyServer::MaskReceivedData("abc", 3)), "<3 bytes>");
    const std::string piece = "POST / HTTP/1.1\r\nCookie: s=1\r\nHost: h\r\n\r\nPASSWD a b";
    EXPECT_EQ(Str(ProxyServer::MaskReceivedData(piece.data(), int32(piece.size()))),
              "POST / HTTP/1.1\r\nCookie: (hidden)\r\nHost: h\r\n\r\n<10 bytes more>");
}

TEST(ProxyServer, StandInApiKnowsNoInstance)
{
    ParamExchange params;
    EXPECT_EQ(GetProxySensorApi().ExecSCmdWithParam(1, params), -24);
    char text[16];
    EXPECT_EQ(GetProxySensorApi().GetError(1, text, sizeof(text)), -24);
    EXPECT_EQ(std::string(text), "-24 (ERR_INSTAN");

    // A proxy without its own table uses the installed one.
    StubSensor sensor(PageSensor());
    SetProxySensorApi(StubSensor::Api());
    XJLogFileList logs;
    {
        ProxyServer proxy(sensor.Handle(), logs);
        ASSERT_EQ(proxy.Start(0, "127.0.0.1"), 0);
        const ProcessResult r =
            RunProcess(Curl({"-s", "http://127.0.0.1:" + std::to_string(proxy.GetLocalPort()) + "/"}));
        EXPECT_EQ(r.out, "hello world");
    }
    SetProxySensorApi(nullptr);
    EXPECT_EQ(GetProxySensorApi().ExecSCmdWithParam(sensor.Handle(), params), -24);
}

}  // namespace
