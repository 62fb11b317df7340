#include "Base/XJHttpMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const XJStringA& s)
{
    return std::string(s.c_str(), size_t(s.GetLength()));
}

TEST(HttpMessage, ParsesRequestLineAndFields)
{
    const std::string text =
        "get  /index.html?x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\nIf-None-Match:   \"abc\"  \r\nX-Empty:";
    HTTPRequestHead head;
    ASSERT_TRUE(ParseHTTPRequestHead(text.data(), int32(text.size()), head));
    EXPECT_TRUE(head.IsMethod("GET"));
    EXPECT_EQ(S(head.m_Target), "/index.html?x=1");
    EXPECT_EQ(S(head.m_Version), "HTTP/1.1");
    ASSERT_NE(head.FindField("host"), nullptr);
    EXPECT_EQ(S(*head.FindField("HOST")), "127.0.0.1:80");
    EXPECT_EQ(S(*head.FindField("If-None-Match")), "\"abc\"");
    EXPECT_EQ(S(*head.FindField("X-Empty")), "");
    EXPECT_EQ(head.FindField("Origin"), nullptr);
}

TEST(HttpMessage, RefusesMalformedHeads)
{
    const char* const bad[] = {
        "",
        "GET /index.html",                     // no version
        "GET /a /b HTTP/1.1",                  // four words
        "GET /a FTP/1.0",                      // not HTTP
        "G(T /a HTTP/1.1",                     // method not a token
        "GET /a HTTP/1.1\r\nNoColon",          // field without colon
        "GET /a HTTP/1.1\r\nName : value",     // blank before colon
        "GET /a HTTP/1.1\r\nA: b\r\n folded",  // obsolete line folding
        "IMPORT x\ny",                         // a command line, no request
    };
    for (const char* text : bad) {
        HTTPRequestHead head;
        EXPECT_FALSE(ParseHTTPRequestHead(text, int32(strlen(text)), head)) << text;
    }
    const std::string withZero("GET /a\0b HTTP/1.1", 17);
    HTTPRequestHead head;
    EXPECT_FALSE(ParseHTTPRequestHead(withZero.data(), int32(withZero.size()), head));
}

TEST(HttpMessage, ContentLength)
{
    struct Case {
        const char* fields;
        int64 expected;
    } const cases[] = {
        {"", 0},
        {"\r\nContent-Length: 100", 100},
        {"\r\ncontent-length: 0", 0},
        {"\r\nContent-Length: 12\r\nContent-Length: 12", 12},
        {"\r\nContent-Length: 12\r\nContent-Length: 13", -1},
        {"\r\nContent-Length: -5", -1},
        {"\r\nContent-Length: 5x", -1},
        {"\r\nContent-Length: ", -1},
        {"\r\nContent-Length: 99999999999999999999", INT32_MAX},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("POST / HTTP/1.1") + c.fields;
        HTTPRequestHead head;
        ASSERT_TRUE(ParseHTTPRequestHead(text.data(), int32(text.size()), head)) << c.fields;
        EXPECT_EQ(GetHTTPContentLength(head), c.expected) << c.fields;
    }
}

TEST(HttpMessage, PagePathAndEntityTag)
{
    EXPECT_EQ(S(GetHTTPPagePath("/index.html?x=1")), "/index.html");
    EXPECT_EQ(S(GetHTTPPagePath("  /a b")), "/a");
    EXPECT_EQ(S(GetHTTPPagePath("/")), "/");

    struct Case {
        const char* value;
        const char* tag;
    } const cases[] = {
        {"\"abc\"", "abc"}, {"  \"abc\"", "abc"}, {"\"\"", ""}, {"abc", ""},  // no closing quote: no tag
        {"\"abc", ""},      {"W/\"abc\"", "W/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(GetHTTPEntityTag(c.value)), c.tag) << c.value;
    }
}

TEST(HttpMessage, FindsHeaderEnd)
{
    const std::string t = "GET / HTTP/1.1\r\nA: b\r\n\r\nbody";
    EXPECT_EQ(FindHTTPHeaderEnd(t.data(), int32(t.size())), 20);
    EXPECT_EQ(FindHTTPHeaderEnd(t.data(), 22), -1);
    EXPECT_EQ(FindHTTPHeaderEnd(nullptr, 10), -1);
}

TEST(HttpMessage, KeepAliveAdjustment)
{
    struct Case {
        const char* header;
        int32 timeout;
        const char* expected;
    } const cases[] = {
        // Nothing there: both lines go in before the blank line.
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", 5,
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5, max=100\r\n\r\n"},
        // Connection: close is replaced in place.
        {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\n\r\n", 5,
         "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 3\r\nKeep-Alive: timeout=5, max=100\r\n\r\n"},
        // Already right: unchanged.
        {"HTTP/1.1 304 Not Modified\r\nconnection: Keep-Alive\r\nKeep-Alive: timeout=5, max=7\r\n\r\n", 5,
         "HTTP/1.1 304 Not Modified\r\nconnection: Keep-Alive\r\nKeep-Alive: timeout=5, max=7\r\n\r\n"},
        // A different time-out is rewritten.
        {"HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=15\r\n\r\n", 5,
         "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5, max=100\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nKeep-Alive: max=3\r\n\r\n", 2,
         "HTTP/1.1 200 OK\r\nKeep-Alive: timeout=2, max=100\r\nConnection: keep-alive\r\n\r\n"},
        // Bare line feeds.
        {"HTTP/1.1 200 OK\nA: b\n\n", 1,
         "HTTP/1.1 200 OK\nA: b\r\nConnection: keep-alive\r\nKeep-Alive: timeout=1, max=100\n\n"},
        // Switched off.
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", -1, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        XJStringA h(c.header);
        AdjustKeepAliveHeader(h, c.timeout);
        EXPECT_EQ(S(h), c.expected) << c.header;
    }
}

TEST(HttpMessage, UnterminatedHeaderGetsBlankLine)
{
    struct Case {
        const char* header;
        const char* expected;
    } const cases[] = {
        {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"},
        {"HTTP/1.1 200 OK\n\n", "HTTP/1.1 200 OK\n\n"},
    };
    for (const Case& c : cases) {
        XJStringA h(c.header);
        TerminateHTTPHeader(h);
        EXPECT_EQ(S(h), c.expected) << c.header;
    }
}

TEST(HttpMessage, PagesEscapeTheirInserts)
{
    EXPECT_EQ(S(HtmlEscape("<a href=\"x\">&'</a>")), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
    EXPECT_EQ(S(HtmlEscape(nullptr)), "");

    const std::string page = S(BuildBadGatewayBody("/<script>", "-8 (ERR_X): a & b"));
    EXPECT_EQ(page.rfind("<!doctype HTML public \"-//W3C//DTD HTML 4.0 Frameset//EN\"><html><head>\r\n"
                         "<title>502 Bad Gateway</title>",
                         0),
              0u);
    EXPECT_NE(page.find("<p>The requested URL /&lt;script&gt; could not be retrieved from sensor:</p>\r\n"
                        "<p>-8 (ERR_X): a &amp; b</p>"),
              std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);

    const std::string status = S(BuildStatusPageBody(413, "Payload Too Large", "x<y"));
    EXPECT_NE(status.find("<title>413 Payload Too Large</title>"), std::string::npos);
    EXPECT_NE(status.find("x&lt;y"), std::string::npos);
    EXPECT_EQ(
        S(BuildStatusHeader(502, "Bad Gateway", 12, true)),
        "HTTP/1.1 502 Bad Gateway\r\nConnection: keep-alive\r\nContent-Type: text/html\r\nContent-Length: 12\r\n\r\n");
    EXPECT_EQ(
        S(BuildStatusHeader(413, "Payload Too Large", 1, false)),
        "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 1\r\n\r\n");
}

TEST(HttpMessage, PercentCodingKeepsZeroBytes)
{
    const std::string raw("a b\0c%\0", 7);
    XJStringA encoded;
    UrlEncodeBytes(encoded, raw.data(), int32(raw.size()));
    EXPECT_EQ(S(encoded), "a%20b%00c%25%00");
    XJStringA decoded;
    UrlDecodeBytes(decoded, encoded.c_str(), encoded.GetLength());
    EXPECT_EQ(S(decoded), raw);

    const std::string body("X%4\0%41+", 8);
    UrlDecodeBytes(decoded, body.data(), int32(body.size()));
    EXPECT_EQ(S(decoded), std::string("X%4\0A+", 6));
    UrlEncodeBytes(encoded, nullptr, 0);
    EXPECT_EQ(S(encoded), "");
}

}  // namespace
