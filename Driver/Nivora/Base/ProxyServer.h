// HTTP-to-sensor proxy: a local HTTP server that serves a browser over the
// driver's own connection to a sensor. A GET becomes the sensor command
// "Get_HTTP" and gets the sensor's page back; a POST carries a command line
// of the sensor's ASCII command set, which runs as a sensor command and is
// answered with the sensor's answer text. Idle browser connections are
// closed after the keep-alive time.
//
// Threads: the socket threads read the connections (ReadTCPIP) and fill the
// request queue; the proxy's own worker ("NVLProxy") runs the sensor
// commands, sends the answers and closes idle connections, one job per pass.
// Lock order: the request queue's lock and the activity lock are never held
// together; neither is held while a socket is closed or a command runs.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ProxyApi.h"
#include "Base/XJHttpRequestQueue.h"
#include "Base/XJLogFile.h"
#include "Base/XJSocket.h"
#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"

#include <atomic>
#include <map>

class ParamExchange;

class ProxyServer : public XJThread {
public:
    static constexpr int32 kDefaultHTTPMaxLength = 65535;
    // Address bound when the caller names none.
    static constexpr const char* kDefaultLocalAddress = "127.0.0.1";

    // api: the sensor calls to use; null takes the process-wide table.
    ProxyServer(int32 instanceHandle, XJLogFileList& sensorLogFiles, const ProxySensorApi* api = nullptr);
    ~ProxyServer() override;
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // Listens on localAddress (empty: loopback) and starts the worker.
    // Port 0 picks a free port (GetLocalPort).
    int32 Start(uint16 localPort, const char* localAddress);
    // Stops the worker and closes the listening socket; open browser
    // connections stay until they close or go idle.
    int32 Stop();

    void AddSensorLogFile(XJLogFileList& list);
    void RemoveSensorLogFile(XJLogFileList& list);

    // Browser connections in state Connected.
    int32 CountOpenConnections();
    // Connection objects held, closed ones not yet deleted included.
    int32 CountClientSockets();
    // The held error text; the error is cleared.
    XJStringA GetErrorText();
    // 0, or the held error's code (logged).
    int32 VerifyNoProxyError();

    // The settings of "StartHTTP2SensorProxy".
    void SetRetryCount(int32 count) { m_RequestQueue.SetRetryCount(count); }
    void SetInactivityTimeout(int32 seconds) { m_RequestQueue.SetKeepAliveTimeout(seconds); }
    // A request's header must be whole within headerMs of its first byte and
    // the whole request within requestMs, however slowly its bytes come;
    // else the connection is closed.
    void SetRequestTimeLimits(double headerMs, double requestMs)
    {
        m_HeaderTimeLimit.store(headerMs);
        m_RequestTimeLimit.store(requestMs);
    }
    static constexpr double kHeaderTimeLimitMs = 10000.0;
    static constexpr double kRequestTimeLimitMs = 60000.0;
    void SetAnswerTimeout(double ms) { m_AnswerTimeout.store(ms); }
    double GetAnswerTimeout() const { return m_AnswerTimeout.load(); }
    // Largest page asked from the sensor and largest request body taken.
    void SetHTTPMaxLength(int32 length);
    int32 GetHTTPMaxLength() const { return m_HTTPMaxLength.load(); }
    // The optional CP_RetryCount, CP_SensorAnswerTimeout, CP_HTTPMaxLength
    // and CP_InactivityTimeout of params; bad values are reported into err
    // and leave their setting alone.
    void ApplyProxyParams(ParamExchange& params, ErrorMsg& err);

    // Port and address listened on since the last successful Start.
    uint16 GetLocalPort() const { return m_LocalPort.load(); }
    HTTPRequestQueue& GetRequestQueue() { return m_RequestQueue; }

    // Whether the command line a sensor rebuilt from its parsed arguments
    // says the same as the one sent (words, quoted words, numbers with
    // trailing decimal zeros cut).
    static bool CompareCommandLines(const char* sent, const char* rebuilt);
    // Lines whose command word names a password keep only that word; each
    // argument shows as "***".
    static XJStringA MaskCommandLine(const XJStringA& commandLine);
    // A received piece as the log shows it: request heads with credentials
    // masked, body bytes only counted.
    static XJStringA MaskReceivedData(const char* data, int32 length);

private:
    static void ThreadBody(void* userData, volatile XJThreadState* state);
    static int32 OnReadEvent(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);

    void ReadTCPIP(XJSocket* connection);
    void SendHTTPAnswer();
    void ProcessHTTPRequest();
    void ProcessSensorCommand();
    int32 TryReverseCommand(ParamExchange& params, const XJStringA& commandLine);
    int32 TryGenericCommand(ParamExchange& params, const XJStringA& commandLine, int32 reverseResult,
                            XJStringA& errorText);
    void CheckInactivityTimeout();
    bool RequestTooSlow(XJSocket* client, double now);

    const ProxySensorApi& Api() const { return m_pApi ? *m_pApi : GetProxySensorApi(); }
    XJStringA FetchInstanceError();
    void Touch(XJSocket* connection);
    // Notes when an incomplete request began; after every read.
    void NoteIncompleteRequest(XJSocket* connection, double readTime);
    // Closes a connection whose peer has ended sending once nothing of it is left to answer.
    void CloseWhenAnswered(XJSocket* connection);
    void TakeQueueError(const char* location);
    void Log(unsigned level, const char* location, const char* format, ...);

    // Declared first: the socket and the error message write into them.
    XJLogFileList m_LogFiles;
    XJSocket m_Listener;
    // Last read, answer or first sighting of each connection (wall-clock ms).
    std::map<XJSocket*, double> m_Activity;
    XJCriticalSection m_ActivityLock;
    // Closed connections and when they were first seen closed; deleted a
    // while later, once the socket thread is surely done with them.
    std::map<XJSocket*, double> m_Closed;
    // When the first byte of each connection's incomplete request came (m_ActivityLock).
    std::map<XJSocket*, double> m_RequestStart;
    std::atomic<double> m_HeaderTimeLimit{kHeaderTimeLimitMs};
    std::atomic<double> m_RequestTimeLimit{kRequestTimeLimitMs};
    HTTPRequestQueue m_RequestQueue;
    // Written by the socket threads and the worker alike.
    XJCriticalSection m_ErrorLock;
    ErrorMsg m_Error;
    const int32 m_InstanceHandle;
    const ProxySensorApi* m_pApi;
    std::atomic<int32> m_HTTPMaxLength;
    std::atomic<double> m_AnswerTimeout;
    // Worker only: the next generic command is the data part of an IMPORT.
    bool m_ImportMark;
    std::atomic<uint16> m_LocalPort;
    // Bound to every address: Host may also name the connection's own address.
    std::atomic<bool> m_AnyAddress;
};
