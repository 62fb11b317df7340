#include "Base/XJHttpMessage.h"

#include "Base/XJTextUtil.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const size_t npos = std::string::npos;

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Case-insensitive search of what in text[from, end).
size_t FindNoCase(const std::string& text, const char* what, size_t from, size_t end)
{
    const size_t n = std::strlen(what);
    if (end > text.size()) {
        end = text.size();
    }
    for (size_t i = from; i + n <= end; ++i) {
        size_t k = 0;
        while (k < n && LowerAscii(text[i + k]) == LowerAscii(what[k])) {
            ++k;
        }
        if (k == n) {
            return i;
        }
    }
    return npos;
}

size_t LineEnd(const std::string& text, size_t from)
{
    const size_t e = text.find_first_of("\r\n", from);
    return e == npos ? text.size() : e;
}

// The blank line of a response header, else the end of the text.
size_t ResponseHeaderEnd(const std::string& h)
{
    size_t p = h.find("\r\n\r\n");
    if (p != npos) {
        return p;
    }
    p = h.find("\n\n");
    return p != npos ? p : h.size();
}

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

XJStringA Trimmed(const char* p, size_t n)
{
    while (n > 0 && IsBlank(*p)) {
        ++p;
        --n;
    }
    while (n > 0 && IsBlank(p[n - 1])) {
        --n;
    }
    return XJStringA(p, int(n));
}

}  // namespace

int32 FindHTTPHeaderEnd(const char* data, int32 length)
{
    if (!data) {
        return -1;
    }
    for (int32 i = 0; i + 4 <= length; ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n') {
            return i;
        }
    }
    return -1;
}

const XJStringA* HTTPRequestHead::FindField(const char* name) const
{
    for (const auto& field : m_Fields) {
        if (field.first.CompareNoCase(name) == 0) {
            return &field.second;
        }
    }
    return nullptr;
}

int32 HTTPRequestHead::CountFields(const char* name) const
{
    int32 n = 0;
    for (const auto& field : m_Fields) {
        if (field.first.CompareNoCase(name) == 0) {
            ++n;
        }
    }
    return n;
}

bool ParseHTTPRequestHead(const char* data, int32 length, HTTPRequestHead& head)
{
    head = HTTPRequestHead();
    if (!data || length <= 0) {
        return false;
    }
    const std::string text(data, size_t(length));
    size_t pos = 0;
    bool first = true;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == npos) {
            end = text.size();
        }
        size_t lineLength = end - pos;
        if (lineLength > 0 && text[pos + lineLength - 1] == '\r') {
            --lineLength;
        }
        const std::string line = text.substr(pos, lineLength);
        if (line.find('\0') != npos) {
            return false;
        }
        if (first) {
            // method SP target SP version; runs of blanks are tolerated.
            std::vector<std::string> words;
            size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && IsBlank(line[i])) {
                    ++i;
                }
                const size_t start = i;
                while (i < line.size() && !IsBlank(line[i])) {
                    ++i;
                }
                if (i > start) {
                    words.emplace_back(line, start, i - start);
                }
            }
            if (words.size() != 3 || words[2].compare(0, 5, "HTTP/") != 0) {
                return false;
            }
            for (char c : words[0]) {
                if (!IsTokenChar(c)) {
                    return false;
                }
            }
            head.m_Method = words[0].c_str();
            head.m_Target = words[1].c_str();
            head.m_Version = words[2].c_str();
            first = false;
        } else {
            const size_t colon = line.find(':');
            // No folded lines, no blank between name and colon.
            if (colon == npos || colon == 0 || IsBlank(line[0])) {
                return false;
            }
            for (size_t k = 0; k < colon; ++k) {
                if (!IsTokenChar(line[k])) {
                    return false;
                }
            }
            head.m_Fields.emplace_back(XJStringA(line.data(), int(colon)),
                                       Trimmed(line.data() + colon + 1, line.size() - colon - 1));
        }
        if (end >= text.size()) {
            break;
        }
        pos = end + 1;
    }
    return !first;
}

int64 GetHTTPContentLength(const HTTPRequestHead& head)
{
    int64 result = 0;
    bool seen = false;
    for (const auto& field : head.m_Fields) {
        if (field.first.CompareNoCase("Content-Length") != 0) {
            continue;
        }
        const XJStringA& v = field.second;
        if (v.IsEmpty()) {
            return -1;
        }
        int64 value = 0;
        for (int i = 0; i < v.GetLength(); ++i) {
            const char c = v.GetAt(i);
            if (c < '0' || c > '9') {
                return -1;
            }
            if (value < INT32_MAX) {
                value = value * 10 + (c - '0');
            }
        }
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
        if (seen && value != result) {
            return -1;
        }
        result = value;
        seen = true;
    }
    return result;
}

XJStringA GetHTTPPagePath(const XJStringA& target)
{
    XJStringA path(target);
    path.TrimLeft();
    const int cut = path.FindOneOf(" ?");
    if (cut >= 0) {
        path = path.Left(cut);
    }
    return path;
}

XJStringA GetHTTPEntityTag(const XJStringA& value)
{
    const char* p = value.c_str();
    while (*p == ' ' || *p == '"') {
        ++p;
    }
    const char* quote = std::strchr(p, '"');
    if (!quote) {
        return XJStringA();
    }
    return XJStringA(p, int(quote - p));
}

void AdjustKeepAliveHeader(XJStringA& header, int32 timeoutSec)
{
    if (timeoutSec == -1) {
        return;
    }
    std::string h(header.c_str(), size_t(header.GetLength()));

    size_t end = ResponseHeaderEnd(h);
    const size_t connection = FindNoCase(h, "Connection:", 0, end);
    if (connection == npos) {
        h.insert(end, "\r\nConnection: keep-alive");
    } else {
        const size_t lineEnd = LineEnd(h, connection);
        if (FindNoCase(h, "keep-alive", connection + 11, lineEnd) == npos) {
            h.replace(connection, lineEnd - connection, "Connection: keep-alive");
        }
    }

    char value[64];
    std::snprintf(value, sizeof(value), "\r\nKeep-Alive: timeout=%d, max=100", timeoutSec);
    end = ResponseHeaderEnd(h);
    const size_t keepAlive = FindNoCase(h, "Keep-Alive:", 0, end);
    if (keepAlive == npos) {
        h.insert(end, value);
    } else {
        const size_t lineEnd = LineEnd(h, keepAlive);
        bool matches = false;
        const size_t colon = h.find(':', keepAlive);
        const size_t timeout = FindNoCase(h, "timeout", keepAlive, lineEnd);
        if (colon < lineEnd && timeout != npos) {
            const size_t equals = h.find('=', timeout);
            if (equals < lineEnd) {
                size_t k = equals + 1;
                while (k < lineEnd && IsBlank(h[k])) {
                    ++k;
                }
                const size_t digits = k;
                long long number = 0;
                while (k < lineEnd && h[k] >= '0' && h[k] <= '9' && number <= INT32_MAX) {
                    number = number * 10 + (h[k] - '0');
                    ++k;
                }
                matches = k > digits && number == timeoutSec;
            }
        }
        if (!matches) {
            h.replace(keepAlive, lineEnd - keepAlive, value + 2);
        }
    }
    header.Assign(h.data(), int(h.size()));
}

void TerminateHTTPHeader(XJStringA& header)
{
    if (header.Find("\r\n\r\n") >= 0 || header.Find("\n\n") >= 0) {
        return;
    }
    int n = header.GetLength();
    while (n > 0 && (header.GetAt(n - 1) == '\r' || header.GetAt(n - 1) == '\n')) {
        --n;
    }
    header.SetLength(n);
    header += "\r\n\r\n";
}

XJStringA HtmlEscape(const char* text, int32 length)
{
    std::string out;
    if (text) {
        const size_t n = length < 0 ? std::strlen(text) : size_t(length);
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            switch (text[i]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += text[i];
                break;
            }
        }
    }
    return XJStringA(out.data(), int(out.size()));
}

XJStringA BuildBadGatewayBody(const char* path, const char* errorText)
{
    XJStringA body;
    body.Format("<!doctype HTML public \"-//W3C//DTD HTML 4.0 Frameset//EN\">"
                "<html><head>\r\n<title>502 Bad Gateway</title>\r\n</head><body>\r\n<h1>Bad Gateway</h1>\r\n"
                "<p>The requested URL %s could not be retrieved from sensor:</p>\r\n<p>%s</p>\r\n</body></html>\r\n",
                HtmlEscape(path).c_str(), HtmlEscape(errorText).c_str());
    return body;
}

XJStringA BuildStatusPageBody(int32 status, const char* reason, const char* text)
{
    const XJStringA r = HtmlEscape(reason);
    XJStringA body;
    body.Format("<!doctype html><html><head>\r\n<title>%d %s</title>\r\n</head><body>\r\n<h1>%s</h1>\r\n"
                "<p>%s</p>\r\n</body></html>\r\n",
                status, r.c_str(), r.c_str(), HtmlEscape(text).c_str());
    return body;
}

XJStringA BuildStatusHeader(int32 status, const char* reason, int32 contentLength, bool keepAlive)
{
    XJStringA header;
    header.Format("HTTP/1.1 %d %s\r\nConnection: %s\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n", status,
                  reason, keepAlive ? "keep-alive" : "close", contentLength);
    return header;
}

XJStringA& UrlEncodeBytes(XJStringA& out, const char* data, int32 count)
{
    std::string s;
    XJStringA piece;
    int32 start = 0;
    for (int32 i = 0; data && i <= count; ++i) {
        if (i == count || data[i] == '\0') {
            const std::string text(data + start, size_t(i - start));
            UrlEncode(piece, text.c_str());
            s.append(piece.c_str(), size_t(piece.GetLength()));
            if (i < count) {
                s += "%00";
            }
            start = i + 1;
        }
    }
    out.Assign(s.data(), int(s.size()));
    return out;
}

XJStringA& UrlDecodeBytes(XJStringA& out, const char* data, int32 count)
{
    std::string s;
    XJStringA piece;
    int32 start = 0;
    for (int32 i = 0; data && i <= count; ++i) {
        if (i == count || data[i] == '\0') {
            const std::string text(data + start, size_t(i - start));
            UrlDecode(piece, text.c_str());
            s.append(piece.c_str(), size_t(piece.GetLength()));
            if (i < count) {
                s += '\0';
            }
            start = i + 1;
        }
    }
    out.Assign(s.data(), int(s.size()));
    return out;
}
