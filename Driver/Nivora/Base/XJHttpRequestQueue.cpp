/*
 * Received bytes are turned into request records here, and each record moves through a chain of
 * lists until its response is copied out. AddReceivedData fills a per-connection buffer, and
 * ParsePending cuts a request from it into the page list or the command list. A GetNext call moves
 * the oldest record to the matching in-work list, and a Set call finishes the front record there,
 * so results must be given in the order the requests were fetched. GetAnswer removes the finished
 * response and parses what the connection sent meanwhile. The private helpers take no lock
 * themselves and rely on their caller holding m_Lock.
 */
#include "Base/XJHttpRequestQueue.h"

#include "Base/XJAutoLock.h"
#include "Base/XJHttpMessage.h"

#include <algorithm>
#include <cstring>

namespace {

// Error text shared by the 400 and 405 refusals; the page sent to the client tells the two cases
// apart.
const char* const kUnknownRequest = "Unknown HTTP request";

// What the first bytes of a request say about its method.
constexpr int32 kUndecided = 0;
// ParsePending goes on with this result and with kUndecided; the two results below end in a
// refusal.
constexpr int32 kGetOrPost = 1;
constexpr int32 kOtherMethod = 2;
constexpr int32 kNoRequest = 3;
// Longer than any method name in use.
constexpr size_t kMaxMethodLength = 16;

// Lower case counts too, because the method is later compared without regard to case. Digits and
// control bytes do not, so binary data fails at its first such byte.
bool IsMethodChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// Judges a request by its leading bytes, before the head is complete. "GE" is undecided because
// more letters may follow, "GET /" gives kGetOrPost, "PUT /" gives kOtherMethod, and a 17th method
// character gives kNoRequest.
int32 MethodPrefix(const std::string& bytes)
{
    size_t n = 0;
    while (n < bytes.size() && IsMethodChar(bytes[n])) {
        ++n;
        if (n > kMaxMethodLength) {
            return kNoRequest;
        }
    }
    // Only method characters so far: the name may continue in the next piece, so nothing can be
    // decided yet.
    if (n == bytes.size()) {
        return kUndecided;
    }
    // A method must have at least one character and be followed by exactly a blank; a tab or a
    // line end here is no request line.
    if (n == 0 || bytes[n] != ' ') {
        return kNoRequest;
    }
    const XJStringA method(bytes.data(), int(n));
    const bool getOrPost = method.CompareNoCase("GET") == 0 || method.CompareNoCase("POST") == 0;
    return getOrPost ? kGetOrPost : kOtherMethod;
}

}  // namespace

// The host list and the filter start empty, so every Host is accepted and no request is filtered
// until the owner sets them.
HTTPRequestQueue::HTTPRequestQueue()
    : m_RetryCount(kDefaultRetryCount),
      m_KeepAliveTimeout(kDefaultKeepAliveTimeout),
      m_MaxBodyLength(kDefaultMaxBodyLength),
      m_MaxHeaderLength(kDefaultMaxHeaderLength)
{
}

// Takes no lock of its own; the overload it calls does. A null text counts as zero bytes, and a
// piece holding zero bytes needs the overload with a length.
bool HTTPRequestQueue::AddReceivedData(const char* text, HTTPConnection socket)
{
    return AddReceivedData(text, text ? int32(std::strlen(text)) : 0, socket);
}

bool HTTPRequestQueue::AddReceivedData(const void* data, int32 length, HTTPConnection socket)
{
    XJAutoLock lock(m_Lock);
    // Creates the entry on the first call for a socket. It lives until RemoveConnection or Clear,
    // so a pointer value used again for a new connection would otherwise inherit the old buffer
    // and refusal state.
    Connection& conn = m_Connections[socket];
    // The refusal was reported when it happened; later bytes are dropped without a second error.
    if (conn.m_Refused) {
        return true;
    }
    if (data && length > 0) {
        // While a request of this connection is open nothing is taken, so
        // what waits behind it is bounded by one request of the largest size.
        const size_t limit = size_t(m_MaxHeaderLength) + 4 + size_t(m_MaxBodyLength);
        // With the default limits this allows 16384 + 4 + 65535 = 81923 waiting bytes. With no
        // request open the check is skipped, since ParsePending judges the bytes right away.
        if (conn.m_Open > 0 && conn.m_Pending.size() + size_t(length) > limit) {
            // No error page is queued here, because the open request still has to get its own
            // answer. GetAnswer reports the close once that answer is handed out.
            conn.m_Refused = true;
            conn.m_Pending.clear();
            conn.m_Pending.shrink_to_fit();
            m_ErrorText = "Too much data received while a request of the connection is open";
            return false;
        }
        conn.m_Pending.append(static_cast<const char*>(data), size_t(length));
    }
    return ParsePending(socket, conn);
}

// Ends the connection's input and queues the error page as a finished answer, bypassing the work
// lists. It always returns false, so ParsePending can pass its result straight on.
bool HTTPRequestQueue::Refuse(HTTPConnection socket, Connection& conn, int32 status, const char* reason,
                              const char* text, const char* errorText)
{
    conn.m_Refused = true;
    conn.m_Pending.clear();
    conn.m_Pending.shrink_to_fit();
    // The error page counts as an open request like any other, which balances the decrement in
    // GetAnswer.
    ++conn.m_Open;

    HTTPRequestRecord record;
    record.m_pSocket = socket;
    record.m_CloseAfterAnswer = true;
    const XJStringA body = BuildStatusPageBody(status, reason, text);
    record.m_AnswerBody.Assign(body.c_str(), body.GetLength());
    record.m_AnswerHeader = BuildStatusHeader(status, reason, body.GetLength(), false);
    m_Answers.push_back(std::move(record));

    m_ErrorText = errorText;
    return false;
}

// Compares the whole value, port included: "sensor:8080" does not match an entry "sensor". An
// empty list accepts everything, so the connection's own host matters only once a list is set.
bool HTTPRequestQueue::IsHostAllowed(const XJStringA& host, const Connection& conn) const
{
    if (m_AllowedHosts.empty()) {
        return true;
    }
    if (!conn.m_Host.IsEmpty() && host.CompareNoCase(conn.m_Host) == 0) {
        return true;
    }
    for (const XJStringA& allowed : m_AllowedHosts) {
        if (host.CompareNoCase(allowed) == 0) {
            return true;
        }
    }
    return false;
}

// Takes at most one request per call: a taken request raises m_Open, which ends the loop. An
// incomplete request stays in the buffer and is examined from its start again when more bytes
// arrive. True means that nothing was refused, not that a request was taken.
bool HTTPRequestQueue::ParsePending(HTTPConnection socket, Connection& conn)
{
    while (!conn.m_Refused && conn.m_Open == 0) {
        std::string& pending = conn.m_Pending;
        // Line ends between requests are tolerated.
        size_t skip = 0;
        while (skip < pending.size() && (pending[skip] == '\r' || pending[skip] == '\n')) {
            ++skip;
        }
        pending.erase(0, skip);
        if (pending.empty()) {
            break;
        }

        // Bytes that cannot begin a request line are refused at once, not
        // kept until the head would be complete.
        const int32 method = MethodPrefix(pending);
        if (method == kNoRequest) {
            return Refuse(socket, conn, 400, "Bad Request", "The request could not be read.", kUnknownRequest);
        }
        if (method == kOtherMethod) {
            return Refuse(socket, conn, 405, "Method Not Allowed", "Only GET and POST requests are served.",
                          kUnknownRequest);
        }

        const size_t headerEnd = pending.find("\r\n\r\n");
        if (headerEnd == std::string::npos) {
            // Without this limit a client that never sends the blank line could make the buffer
            // grow without end, as no request is open yet and AddReceivedData does not bound it.
            if (pending.size() > size_t(m_MaxHeaderLength)) {
                return Refuse(socket, conn, 431, "Request Header Fields Too Large", "The request header is too long.",
                              "HTTP request header too long");
            }
            break;
        }
        // The length is tested again because an oversized head may arrive together with its blank
        // line, in which case the test above is not reached.
        if (headerEnd > size_t(m_MaxHeaderLength)) {
            return Refuse(socket, conn, 431, "Request Header Fields Too Large", "The request header is too long.",
                          "HTTP request header too long");
        }

        HTTPRequestHead head;
        // The header limit is an int32 and has been checked, so the offset fits the cast.
        if (!ParseHTTPRequestHead(pending.data(), int32(headerEnd), head)) {
            return Refuse(socket, conn, 400, "Bad Request", "The request could not be read.", kUnknownRequest);
        }
        const bool isGet = head.IsMethod("GET");
        const bool isPost = head.IsMethod("POST");
        if (!isGet && !isPost) {
            return Refuse(socket, conn, 405, "Method Not Allowed", "Only GET and POST requests are served.",
                          kUnknownRequest);
        }

        // The guard against DNS rebinding: a page of another site that has
        // its name resolved to this address still sends its own Host.
        const XJStringA* host = head.FindField("Host");
        // FindField returns only the first field, so a second Host would go unnoticed by the check
        // below. Several are refused even when no host list is set.
        if (head.CountFields("Host") > 1) {
            return Refuse(socket, conn, 400, "Bad Request", "The request names more than one host.",
                          "HTTP request with several Host fields");
        }
        if (!m_AllowedHosts.empty()) {
            if (!host) {
                // Host became mandatory with HTTP/1.1, so a 1.0 request may come without one.
                if (head.m_Version.CompareNoCase("HTTP/1.0") != 0) {
                    return Refuse(socket, conn, 400, "Bad Request", "The request names no host.",
                                  "HTTP request without Host");
                }
            } else if (!IsHostAllowed(*host, conn)) {
                return Refuse(socket, conn, 421, "Misdirected Request", "This server does not serve that host.",
                              "HTTP request for a foreign host refused");
            }
            // Browsers add Origin to a POST sent from a page; a POST without the field passes. GET
            // requests are not tested for it.
            if (isPost) {
                const XJStringA* origin = head.FindField("Origin");
                if (origin) {
                    const bool plain = origin->Left(7).CompareNoCase("http://") == 0;
                    if (!plain || !IsHostAllowed(origin->Mid(7), conn)) {
                        return Refuse(socket, conn, 403, "Forbidden",
                                      "Commands are only taken from this server's pages.",
                                      "HTTP command from a foreign origin refused");
                    }
                }
            }
        }

        // The head is parsed anew with every piece of a body that arrives slowly, so the filter
        // can be called several times for one request. It also runs before the length checks, so
        // Content-Length may still be invalid.
        if (m_Filter) {
            const int32 status = m_Filter(head, socket);
            if (status != 0) {
                return Refuse(socket, conn, status, status == 403 ? "Forbidden" : "Refused",
                              "This server does not serve that request.", "HTTP request refused");
            }
        }

        // Only Content-Length is used to find the end of a body. Chunked data taken without it
        // would be read as the start of the next request.
        if (head.FindField("Transfer-Encoding")) {
            return Refuse(socket, conn, 411, "Length Required", "The request must give its Content-Length.",
                          "HTTP request without Content-Length");
        }
        const int64 contentLength = GetHTTPContentLength(head);
        if (contentLength < 0) {
            return Refuse(socket, conn, 400, "Bad Request", "The Content-Length of the request is invalid.",
                          "HTTP request with invalid Content-Length");
        }
        // After this test the length lies between 0 and m_MaxBodyLength, which makes the casts to
        // size_t and int32 below lossless.
        if (contentLength > m_MaxBodyLength) {
            return Refuse(socket, conn, 413, "Payload Too Large", "The request body is too large.",
                          "HTTP request body too large");
        }
        // The 4 skips the blank line. A head of 100 bytes with Content-Length 20 has its body at
        // 104 and is complete at 124 bytes; with 123 it keeps waiting.
        const size_t bodyStart = headerEnd + 4;
        const size_t total = bodyStart + size_t(contentLength);
        if (pending.size() < total) {
            break;
        }

        HTTPRequestRecord record;
        record.m_pSocket = socket;
        record.m_Path = GetHTTPPagePath(head.m_Target);
        // The body of a GET, if it announces one, is not looked at, but the final erase removes it
        // with the rest.
        if (isGet) {
            record.m_Text = record.m_Path;
            const XJStringA* tag = head.FindField("If-None-Match");
            if (tag) {
                record.m_EntityTag = GetHTTPEntityTag(*tag);
            }
            m_HTTPRequests.push_back(std::move(record));
        } else {
            XJStringA body;
            // The body is decoded before it is split, so a line break sent as "%0A" splits an
            // IMPORT too.
            UrlDecodeBytes(body, pending.data() + bodyStart, int32(contentLength));
            const int lineBreak = body.Find('\n');
            // "IMPORT x\ndata" becomes the commands "IMPORT x\n" and "data". When nothing follows
            // the line break there is no second half, and the text stays one command.
            if (body.Left(7) == "IMPORT " && lineBreak >= 0 && lineBreak < body.GetLength() - 1) {
                // Copied before text and part are set, so both halves carry the same socket and
                // path.
                HTTPRequestRecord second = record;
                record.m_Text = body.Left(lineBreak + 1);
                record.m_Part = 1;
                second.m_Text = body.Mid(lineBreak + 1);
                second.m_Part = 2;
                // Both halves are queued back to back under one lock, so no other command gets
                // between them in this list.
                m_SensorCommands.push_back(std::move(record));
                m_SensorCommands.push_back(std::move(second));
            } else {
                record.m_Text = body;
                m_SensorCommands.push_back(std::move(record));
            }
        }
        // Raised once even for a split IMPORT, because its two halves end in one response.
        ++conn.m_Open;
        // Bytes behind this request stay in the buffer until GetAnswer parses them.
        pending.erase(0, total);
    }
    return true;
}

bool HTTPRequestQueue::IsHTTPRequestInQueue()
{
    XJAutoLock lock(m_Lock);
    return !m_HTTPRequests.empty();
}

// The record stays in the in-work list until SetHTTPAnswer or SetHTTPError finishes it. Both
// outputs are left untouched when the result is false.
bool HTTPRequestQueue::GetNextHTTPRequest(XJStringA& path, XJStringA& entityTag)
{
    XJAutoLock lock(m_Lock);
    if (m_HTTPRequests.empty()) {
        return false;
    }
    m_HTTPRequestsInWork.push_back(std::move(m_HTTPRequests.front()));
    m_HTTPRequests.pop_front();
    path = m_HTTPRequestsInWork.back().m_Text;
    entityTag = m_HTTPRequestsInWork.back().m_EntityTag;
    return true;
}

bool HTTPRequestQueue::IsHTTPRequestOpen()
{
    XJAutoLock lock(m_Lock);
    return !m_HTTPRequestsInWork.empty();
}

// Finishes the oldest request in work; false when none is. A null or empty body gives an answer
// that consists of the header alone.
bool HTTPRequestQueue::SetHTTPAnswer(const char* header, const void* body, int32 length)
{
    XJAutoLock lock(m_Lock);
    if (m_HTTPRequestsInWork.empty()) {
        return false;
    }
    HTTPRequestRecord record = std::move(m_HTTPRequestsInWork.front());
    m_HTTPRequestsInWork.pop_front();
    record.m_AnswerHeader = header;
    TerminateHTTPHeader(record.m_AnswerHeader);
    AdjustKeepAliveHeader(record.m_AnswerHeader, m_KeepAliveTimeout);
    if (body && length > 0) {
        record.m_AnswerBody.Assign(static_cast<const char*>(body), length);
    } else {
        record.m_AnswerBody.Empty();
    }
    m_Answers.push_back(std::move(record));
    return true;
}

// True means that a request in work was dealt with, whether it was queued again or answered with
// the error page.
bool HTTPRequestQueue::SetHTTPError(const char* errorText)
{
    XJAutoLock lock(m_Lock);
    if (m_HTTPRequestsInWork.empty()) {
        return false;
    }
    HTTPRequestRecord record = std::move(m_HTTPRequestsInWork.front());
    m_HTTPRequestsInWork.pop_front();
    // With a retry count of 2 the first two errors find 0 and 1 here and queue the request again;
    // the third finds 2 and produces the 502 page, after three attempts in all.
    const int32 before = record.m_Attempts++;
    if (before < m_RetryCount) {
        // Goes to the front so that the retry comes before requests that arrived later.
        m_HTTPRequests.push_front(std::move(record));
        return true;
    }
    const XJStringA body = BuildBadGatewayBody(record.m_Text.c_str(), errorText);
    record.m_AnswerBody.Assign(body.c_str(), body.GetLength());
    record.m_AnswerHeader = BuildStatusHeader(502, "Bad Gateway", body.GetLength(), true);
    AdjustKeepAliveHeader(record.m_AnswerHeader, m_KeepAliveTimeout);
    m_Answers.push_back(std::move(record));
    return true;
}

bool HTTPRequestQueue::IsSensorCommandInQueue()
{
    XJAutoLock lock(m_Lock);
    return !m_SensorCommands.empty();
}

bool HTTPRequestQueue::GetNextSensorCommand(XJStringA& commandLine)
{
    XJAutoLock lock(m_Lock);
    if (m_SensorCommands.empty()) {
        return false;
    }
    m_SensorCommandsInWork.push_back(std::move(m_SensorCommands.front()));
    m_SensorCommands.pop_front();
    commandLine = m_SensorCommandsInWork.back().m_Text;
    return true;
}

bool HTTPRequestQueue::IsSensorCommandOpen()
{
    XJAutoLock lock(m_Lock);
    return !m_SensorCommandsInWork.empty();
}

bool HTTPRequestQueue::SetSensorCommandAnswer(const char* answerText)
{
    return SetSensorCommandAnswer(XJStringA(answerText));
}

bool HTTPRequestQueue::SetSensorCommandAnswer(const XJStringA& answerText)
{
    // Encoding uses no member, so it is done before the lock is taken.
    XJStringA encoded;
    UrlEncodeBytes(encoded, answerText.c_str(), answerText.GetLength());
    XJAutoLock lock(m_Lock);
    if (m_SensorCommandsInWork.empty()) {
        return false;
    }
    FinishCommand(false, encoded, nullptr);
    return true;
}

bool HTTPRequestQueue::SetSensorCommandError(const char* errorText)
{
    XJAutoLock lock(m_Lock);
    if (m_SensorCommandsInWork.empty()) {
        return false;
    }
    FinishCommand(true, XJStringA(), errorText);
    return true;
}

// Needs a record in the in-work list, which both callers check first. The answer is built at once,
// but that of a first half keeps m_Part 1 and is held back until the second half joins it.
void HTTPRequestQueue::FinishCommand(bool failed, const XJStringA& encodedText, const char* failText)
{
    HTTPRequestRecord record = std::move(m_SensorCommandsInWork.front());
    m_SensorCommandsInWork.pop_front();
    // The halves are joined only if the first one is the newest answer and belongs to the same
    // connection.
    if (record.m_Part == 2 && !m_Answers.empty() && m_Answers.back().m_Part == 1 &&
        m_Answers.back().m_pSocket == record.m_pSocket) {
        // Both halves of a split IMPORT go back in one response.
        HTTPRequestRecord& first = m_Answers.back();
        // Clearing the part releases the answer to IsAnswerReady and GetAnswer.
        first.m_Part = 0;
        first.m_Text += encodedText;
        if (failed) {
            // The line break is added only between two error texts. If one half failed, m_Failed
            // stays set and the joined answer is a 502, whatever the other half returned.
            if (first.m_Failed) {
                first.m_FailText += "\r\n";
            }
            first.m_Failed = true;
            first.m_FailText += failText;
        }
        // Header and body are built again, since Content-Length must cover the joined text.
        BuildCommandAnswer(first);
        return;
    }
    if (record.m_Part == 2) {
        record.m_Part = 0;
    }
    // From here on m_Text holds the encoded answer instead of the command line, so that a second
    // half can be appended to it.
    record.m_Text = encodedText;
    record.m_Failed = failed;
    record.m_FailText = failText;
    BuildCommandAnswer(record);
    m_Answers.push_back(std::move(record));
}

// Overwrites header and body completely, so it can run twice on one record, as it does for a split
// IMPORT. A failed command still keeps the connection alive; the 502 does not close it.
void HTTPRequestQueue::BuildCommandAnswer(HTTPRequestRecord& record)
{
    if (record.m_Failed) {
        const XJStringA body = BuildBadGatewayBody(record.m_Path.c_str(), record.m_FailText.c_str());
        record.m_AnswerBody.Assign(body.c_str(), body.GetLength());
        record.m_AnswerHeader = BuildStatusHeader(502, "Bad Gateway", body.GetLength(), true);
    } else {
        record.m_AnswerBody.Assign(record.m_Text.c_str(), record.m_Text.GetLength());
        record.m_AnswerHeader = BuildStatusHeader(200, "OK", record.m_Text.GetLength(), true);
    }
    AdjustKeepAliveHeader(record.m_AnswerHeader, m_KeepAliveTimeout);
}

// A first half at the end of the list holds back the older answers as well, until its second half
// is finished.
bool HTTPRequestQueue::IsAnswerReady()
{
    XJAutoLock lock(m_Lock);
    return !m_Answers.empty() && m_Answers.back().m_Part != 1;
}

// Meant to be called twice: with a null buffer to learn the size, then with a buffer of that size.
// The second call removes the answer even if *length was too small, and the part that did not fit
// is lost.
bool HTTPRequestQueue::GetAnswer(void* buffer, int32* length, HTTPConnection* socket, bool* closeAfter)
{
    XJAutoLock lock(m_Lock);
    if (m_Answers.empty() || m_Answers.back().m_Part == 1 || !length) {
        return false;
    }
    HTTPRequestRecord& answer = m_Answers.front();
    const int32 headerLength = answer.m_AnswerHeader.GetLength();
    const int32 total = headerLength + answer.m_AnswerBody.GetLength();
    if (socket) {
        *socket = answer.m_pSocket;
    }
    auto it = m_Connections.find(answer.m_pSocket);
    if (!buffer) {
        *length = total;
        // The answer has not been removed yet, so m_Open still counts it: 1 here corresponds to
        // the 0 tested after the decrement below.
        if (closeAfter) {
            *closeAfter = answer.m_CloseAfterAnswer ||
                          (it != m_Connections.end() && it->second.m_Refused && it->second.m_Open <= 1);
        }
        return true;
    }
    // A negative *length is treated as 0.
    const int32 copied = std::max(0, std::min(*length, total));
    const int32 fromHeader = std::min(copied, headerLength);
    std::memcpy(buffer, answer.m_AnswerHeader.c_str(), size_t(fromHeader));
    if (copied > fromHeader) {
        std::memcpy(static_cast<char*>(buffer) + fromHeader, answer.m_AnswerBody.c_str(), size_t(copied - fromHeader));
    }
    *length = copied;
    // Read before pop_front, which destroys the record that answer refers to.
    bool close = answer.m_CloseAfterAnswer;
    m_Answers.pop_front();
    if (it != m_Connections.end()) {
        Connection& conn = it->second;
        if (conn.m_Open > 0) {
            --conn.m_Open;
        }
        // Worked out before the next request is parsed: if that one is refused, its own error page
        // carries the close, and this answer must not end the connection early.
        close = close || (conn.m_Refused && conn.m_Open == 0);
        // The next request of the connection may already wait in its buffer.
        ParsePending(it->first, conn);
    }
    if (closeAfter) {
        *closeAfter = close;
    }
    return true;
}

// Covers the whole time from taking a request until GetAnswer removes its answer, including the
// wait in any list.
bool HTTPRequestQueue::IsRequestOpen(HTTPConnection socket)
{
    XJAutoLock lock(m_Lock);
    auto it = m_Connections.find(socket);
    return it != m_Connections.end() && it->second.m_Open > 0;
}

// remove_if keeps the order of the remaining records, on which the oldest-first handling of every
// list depends.
void HTTPRequestQueue::DropSocket(RecordList& list, HTTPConnection socket)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [socket](const HTTPRequestRecord& r) { return r.m_pSocket == socket; }),
               list.end());
}

// Looks only at the buffer, so bytes held behind an open request count as well. A refused
// connection gives 0, since nothing more is expected from it.
int32 HTTPRequestQueue::GetIncompleteRequest(HTTPConnection socket)
{
    XJAutoLock lock(m_Lock);
    auto it = m_Connections.find(socket);
    if (it == m_Connections.end() || it->second.m_Pending.empty() || it->second.m_Refused)
        return 0;
    return it->second.m_Pending.find("\r\n\r\n") == std::string::npos ? 1 : 2;
}

// Every list has to be searched, as the connection's record may be at any stage. Erasing the entry
// also forgets the refusal and the connection's own host.
void HTTPRequestQueue::RemoveConnection(HTTPConnection socket)
{
    XJAutoLock lock(m_Lock);
    DropSocket(m_HTTPRequests, socket);
    DropSocket(m_HTTPRequestsInWork, socket);
    DropSocket(m_SensorCommands, socket);
    DropSocket(m_SensorCommandsInWork, socket);
    DropSocket(m_Answers, socket);
    m_Connections.erase(socket);
}

// Limits, retry count, keep-alive time, host list, filter and error text stay; the hosts set for
// single connections go with their entries.
void HTTPRequestQueue::Clear()
{
    XJAutoLock lock(m_Lock);
    m_HTTPRequests.clear();
    m_HTTPRequestsInWork.clear();
    m_SensorCommands.clear();
    m_SensorCommandsInWork.clear();
    m_Answers.clear();
    m_Connections.clear();
}

// Returns the text of the latest refusal. Later successful calls do not clear it; it stays until
// ClearError or the next refusal.
XJStringA HTTPRequestQueue::GetErrorText()
{
    XJAutoLock lock(m_Lock);
    return m_ErrorText;
}

void HTTPRequestQueue::ClearError()
{
    XJAutoLock lock(m_Lock);
    m_ErrorText.Empty();
}

// Compared when an error is reported, so a change also affects requests already queued. With 0 or
// less the first error yields the 502 page.
void HTTPRequestQueue::SetRetryCount(int32 count)
{
    XJAutoLock lock(m_Lock);
    m_RetryCount = count;
}

int32 HTTPRequestQueue::GetRetryCount()
{
    XJAutoLock lock(m_Lock);
    return m_RetryCount;
}

// Used when an answer is built; answers already waiting keep their old headers. -1 leaves the
// headers as they are.
void HTTPRequestQueue::SetKeepAliveTimeout(int32 seconds)
{
    XJAutoLock lock(m_Lock);
    m_KeepAliveTimeout = seconds;
}

int32 HTTPRequestQueue::GetKeepAliveTimeout()
{
    XJAutoLock lock(m_Lock);
    return m_KeepAliveTimeout;
}

void HTTPRequestQueue::SetMaxBodyLength(int32 length)
{
    XJAutoLock lock(m_Lock);
    // Must not be negative: the limit is cast to size_t when the buffer is bounded, where a
    // negative value would become huge. 0 still admits requests without a body.
    m_MaxBodyLength = std::max(0, length);
}

void HTTPRequestQueue::SetMaxHeaderLength(int32 length)
{
    XJAutoLock lock(m_Lock);
    // The floor of 64 also keeps the value positive for the casts to size_t in AddReceivedData and
    // ParsePending.
    m_MaxHeaderLength = std::max(64, length);
}

// Replaces the whole list. Hosts are checked when a request is parsed, so bytes still waiting in a
// buffer are judged by the new list.
void HTTPRequestQueue::SetAllowedHosts(const std::vector<XJStringA>& hosts)
{
    XJAutoLock lock(m_Lock);
    m_AllowedHosts = hosts;
}

void HTTPRequestQueue::SetRequestFilter(RequestFilter filter)
{
    XJAutoLock lock(m_Lock);
    m_Filter = std::move(filter);
}

void HTTPRequestQueue::SetConnectionHost(HTTPConnection socket, const XJStringA& host)
{
    XJAutoLock lock(m_Lock);
    // Creates the entry if needed, so the host can be set before the first bytes arrive.
    m_Connections[socket].m_Host = host;
}

bool HTTPRequestQueue::HasConnectionHost(HTTPConnection socket)
{
    XJAutoLock lock(m_Lock);
    // Uses find rather than the index operator, so asking about an unknown socket leaves no entry
    // behind.
    auto it = m_Connections.find(socket);
    return it != m_Connections.end() && !it->second.m_Host.IsEmpty();
}
