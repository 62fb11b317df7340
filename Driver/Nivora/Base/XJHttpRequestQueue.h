// The HTTP traffic of the HTTP-to-sensor proxy between the browser sockets
// and the sensor: requests parsed from each connection's received bytes,
// kept in order while the proxy's thread works them off, and the complete
// responses waiting to go back on the connection they came from.
//
// A GET asks for a page of the sensor, a POST carries a command line of the
// sensor's ASCII command set in its body. Each connection has its own byte
// buffer: a request may arrive in pieces, several may arrive together, and
// bodies may hold zero bytes. A connection has one request in work at a
// time, so its answers leave in the order its requests came; the next one
// is parsed when the answer before it has been handed out.
//
// Requests that cannot be served (malformed, unknown method, too large, a
// foreign Host or Origin, refused by the owner's filter) are answered at
// once with a short error page and the connection is closed after it.
//
// A connection is any pointer that tells connections apart (the proxy's
// sockets, the program's QTcpSocket); the queue never looks at it.
#pragma once

#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct HTTPRequestHead;

typedef void* HTTPConnection;

// One request, moved from list to list.
struct HTTPRequestRecord {
    XJStringA m_Text;       // GET: the page path; POST: the command line
    XJStringA m_EntityTag;  // If-None-Match of a GET
    XJStringA m_Path;       // request target without query, for error pages
    XJStringA m_AnswerHeader;
    XJBinaryBuffer m_AnswerBody;
    HTTPConnection m_pSocket = nullptr;  // not owned
    int32 m_Attempts = 0;
    int32 m_Part = 0;       // 1 and 2: the halves of a split IMPORT
    bool m_Failed = false;  // command answered without text after a failure
    XJStringA m_FailText;
    bool m_CloseAfterAnswer = false;
};

class HTTPRequestQueue {
public:
    static constexpr int32 kDefaultRetryCount = 2;
    static constexpr int32 kDefaultKeepAliveTimeout = 5;
    static constexpr int32 kDefaultMaxBodyLength = 65535;
    static constexpr int32 kDefaultMaxHeaderLength = 16384;

    HTTPRequestQueue();
    HTTPRequestQueue(const HTTPRequestQueue&) = delete;
    HTTPRequestQueue& operator=(const HTTPRequestQueue&) = delete;

    // Appends received bytes to the connection's buffer and takes every
    // request that is complete. False with the error text when a request was
    // refused ("Unknown HTTP request" for one that is no GET or POST).
    bool AddReceivedData(const void* data, int32 length, HTTPConnection socket);
    // A zero-terminated piece.
    bool AddReceivedData(const char* text, HTTPConnection socket);

    bool IsHTTPRequestInQueue();
    // Oldest waiting page request into work; false when none waits.
    bool GetNextHTTPRequest(XJStringA& path, XJStringA& entityTag);
    bool IsHTTPRequestOpen();
    // Answers the first page request in work (keep-alive headers adjusted).
    bool SetHTTPAnswer(const char* header, const void* body, int32 length);
    // The first page request in work is tried again, or after the retry
    // limit answered with the 502 page.
    bool SetHTTPError(const char* errorText);

    bool IsSensorCommandInQueue();
    bool GetNextSensorCommand(XJStringA& commandLine);
    bool IsSensorCommandOpen();
    // 200 answer with the percent-encoded answer text (whole length).
    bool SetSensorCommandAnswer(const XJStringA& answerText);
    bool SetSensorCommandAnswer(const char* answerText);
    // A command that failed without any answer text: the 502 page.
    bool SetSensorCommandError(const char* errorText);

    // Answers exist and the newest is not the first half of a split IMPORT.
    bool IsAnswerReady();
    // Null buffer: size and socket of the oldest answer. Else copies header
    // and body (at most *length bytes) and removes the answer. closeAfter
    // tells whether the connection is to be closed once it has been sent.
    bool GetAnswer(void* buffer, int32* length, HTTPConnection* socket, bool* closeAfter = nullptr);

    // A request of that connection is being served or answered.
    bool IsRequestOpen(HTTPConnection socket);
    // What waits of a request not received whole: 0 nothing, 1 part of its
    // header, 2 its header and part of its body.
    int32 GetIncompleteRequest(HTTPConnection socket);
    // Forgets the connection: its buffer and every record of it.
    void RemoveConnection(HTTPConnection socket);
    void Clear();

    XJStringA GetErrorText();
    void ClearError();

    void SetRetryCount(int32 count);
    int32 GetRetryCount();
    void SetKeepAliveTimeout(int32 seconds);
    int32 GetKeepAliveTimeout();
    // Largest body a request may announce (larger: 413).
    void SetMaxBodyLength(int32 length);
    // Largest header section (larger: 431).
    void SetMaxHeaderLength(int32 length);
    // Host values accepted (any case); empty accepts every Host. A POST with
    // an Origin must name "http://" and one of them.
    void SetAllowedHosts(const std::vector<XJStringA>& hosts);
    // One more accepted Host for one connection (its own local address).
    void SetConnectionHost(HTTPConnection socket, const XJStringA& host);
    bool HasConnectionHost(HTTPConnection socket);
    // Looks at every request head once it is complete, after the queue's own
    // checks: 0 takes the request, an HTTP status (403, ...) refuses it with
    // that status page. Runs under the queue's lock, so it must not call the
    // queue. Empty: every request is taken.
    typedef std::function<int32(const HTTPRequestHead& head, HTTPConnection socket)> RequestFilter;
    void SetRequestFilter(RequestFilter filter);

private:
    struct Connection {
        std::string m_Pending;   // received, not yet taken
        int32 m_Open = 0;        // requests taken and not yet handed out
        bool m_Refused = false;  // further bytes are dropped
        XJStringA m_Host;        // extra accepted Host
    };

    typedef std::deque<HTTPRequestRecord> RecordList;

    // Takes the complete requests from the buffer; false when one was refused.
    bool ParsePending(HTTPConnection socket, Connection& conn);
    bool Refuse(HTTPConnection socket, Connection& conn, int32 status, const char* reason, const char* text,
                const char* errorText);
    bool IsHostAllowed(const XJStringA& host, const Connection& conn) const;
    void FinishCommand(bool failed, const XJStringA& encodedText, const char* failText);
    void BuildCommandAnswer(HTTPRequestRecord& record);
    void FinishAnswer(HTTPRequestRecord& record);
    static void DropSocket(RecordList& list, HTTPConnection socket);

    // Guards every member below.
    XJCriticalSection m_Lock;
    XJStringA m_ErrorText;
    RecordList m_HTTPRequests;
    RecordList m_HTTPRequestsInWork;
    RecordList m_SensorCommands;
    RecordList m_SensorCommandsInWork;
    RecordList m_Answers;
    std::map<HTTPConnection, Connection> m_Connections;
    int32 m_RetryCount;
    int32 m_KeepAliveTimeout;
    int32 m_MaxBodyLength;
    int32 m_MaxHeaderLength;
    std::vector<XJStringA> m_AllowedHosts;
    RequestFilter m_Filter;
};
