/*
 * Serves HTTP requests on a local port by running them as commands on a sensor instance. Read
 * events go through OnReadEvent to ReadTCPIP, which feeds the request queue. The proxy thread runs
 * ThreadBody, which sends a ready answer, runs a sensor command or fetches a page through the
 * ProxySensorApi table, and results go back into the queue for SendHTTPAnswer. Both sides share
 * the queue, the error object and the activity maps, the maps under m_ActivityLock.
 * CheckInactivityTimeout closes idle or slow connections and deletes closed ones after a grace
 * period.
 */
#include "Base/ProxyServer.h"

#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJHttpMessage.h"

#include <cfloat>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// Log type of the proxy's own lines ("Middle type").
constexpr unsigned kProxyLogType = XJLOGTYPE_MIDDLE;
// The longest single read and the longest a socket thread stays with one
// connection per read event.
constexpr int32 kMaxReadChunk = 65536;
constexpr double kMaxReadLoopMs = 50.0;
// A closed connection is deleted only after this long, so that the socket
// thread that reported its close has surely left it.
constexpr double kClosedSocketGraceMs = 2000.0;
constexpr int32 kErrorTextLength = 1024;

// CP_InitAfterSensorCommand by the start of a generic command line, after
// the EXPORT/IMPORT rows.
struct InitRule {
    const char* prefix;
    int32 init;
};
// The first matching row wins. The blank at the end of a prefix makes it a whole word, so "MASTER
// " does not catch "MASTERSIGNAL "; WEBDEBUG has no blank and also matches longer words that begin
// with it.
const InitRule kInitRules[] = {
    {"MEASSETTINGS STORE ", 0},
    {"MEASSETTINGS READ ", 1},
    {"MEASSETTINGS DELETE ", 0},
    {"COMP ", 1},
    {"MASTERSIGNAL ", 0},
    {"MASTER ", 0},
    {"STATISTICSIGNAL ", 1},
    {"STATISTIC ", 0},
    {"MATERIALADD ", 0},
    {"MATERIALEDIT ", 0},
    {"MATERIALDELETE ", 0},
    {"ENCSET ", 0},
    {"ENCRESET ", 0},
    {"PASSWD ", 0},
    {"WEBDEBUG", 0},
    {"OUT_VIDEOCHART ", 0},
    {"OUT_MEASCHART ", 0},
    {"META_COMP ", 0},
    {" \r\n", 0},
};

// Header fields whose values the log never shows.
const char* const kSecretFields[] = {"Authorization", "Proxy-Authorization", "Cookie"};

// Compares with case. The length is tested first, so that memcmp does not read past a short text.
bool ProxyStartsWith(const XJStringA& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size_t(text.GetLength()) >= n && std::memcmp(text.c_str(), prefix, n) == 0;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Words of a command line; a word that begins with a double quote runs to
// the next one, and the quotes are dropped.
std::vector<std::string> SplitWords(const char* line)
{
    std::vector<std::string> words;
    const char* p = line ? line : "";
    while (*p) {
        while (*p && IsSpace(*p)) {
            ++p;
        }
        if (!*p) {
            break;
        }
        std::string word;
        if (*p == '"') {
            ++p;
            // Without a closing quote the word runs to the end of the text.
            while (*p && *p != '"') {
                word += *p++;
            }
            if (*p == '"') {
                ++p;
            }
        } else {
            while (*p && !IsSpace(*p)) {
                word += *p++;
            }
        }
        // An empty pair of quotes yields an empty word. A closing quote ends the word even without
        // a blank after it, so "a"b gives a and b, whereas a quote in the middle of a word is an
        // ordinary character.
        words.push_back(word);
    }
    return words;
}

// Accepts an optional minus, digits and at most one dot, with at least one digit: -1.50, .5 and 5.
// pass, while 1.2.3, +1, 1e3 and a lone minus do not.
bool IsNumberWord(const std::string& w)
{
    size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
    int digits = 0, dots = 0;
    for (; i < w.size(); ++i) {
        if (w[i] >= '0' && w[i] <= '9') {
            ++digits;
        } else if (w[i] == '.' && ++dots <= 1) {
        } else {
            return false;
        }
    }
    return digits > 0;
}

// Cuts zeros only behind a dot: 10.50 becomes 10.5 and 10.00 becomes 10, but 100 stays. The loop
// ends at the dot at the latest, so integer digits are not cut.
std::string CutDecimalZeros(std::string w)
{
    if (w.find('.') == std::string::npos) {
        return w;
    }
    while (!w.empty() && w.back() == '0') {
        w.pop_back();
    }
    if (!w.empty() && w.back() == '.') {
        w.pop_back();
    }
    return w;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return XJStringA(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

bool NamesPassword(const std::string& word)
{
    return XJStringA(word.c_str()).FindNoCase("PASSW") >= 0;
}

}  // namespace

// Sets up logging and error handling only; the listening socket and the thread come with Start.
// The answer timeout of -1 makes TryGenericCommand leave the timeout parameter out.
ProxyServer::ProxyServer(int32 instanceHandle, XJLogFileList& sensorLogFiles, const ProxySensorApi* api)
    : m_LogFiles(),
      m_Listener(),
      m_Error(),
      m_InstanceHandle(instanceHandle),
      m_pApi(api),
      m_HTTPMaxLength(kDefaultHTTPMaxLength),
      m_AnswerTimeout(-1.0),
      m_ImportMark(false),
      m_LocalPort(0),
      m_AnyAddress(false)
{
    m_LogFiles.AddLogFiles(sensorLogFiles);
    m_Listener.AddSocketLogFile(m_LogFiles);
    // Socket threads and the proxy thread both report into m_Error, hence the lock.
    m_Error.m_pOwnerLock = &m_ErrorLock;
    // Each different message once: refused requests must not grow it without end.
    m_Error.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    m_Error.AddErrLogFile(&m_LogFiles);
    m_RequestQueue.SetMaxBodyLength(kDefaultHTTPMaxLength);
    Log(XJLOG_TRACE, "ProxyServer::ProxyServer", "Enter, this= %lpPtr, instanceHandle= %d", this, instanceHandle);
}

ProxyServer::~ProxyServer()
{
    const char* const location = "ProxyServer::~ProxyServer";
    Stop();
    // The worker may still be inside a sensor command; it uses the members.
    for (int i = 0; i < 6 && GetState() != kStateIdle; ++i) {
        Log(XJLOG_CRITICAL, location, "Proxy thread still running, waiting for it");
        // Stop has already waited up to 10000 ms; six more rounds bring the longest wait to about
        // 70 seconds.
        XJThread::Stop(10000);
    }
    // Connections go first: their read handler uses the members below.
    m_Listener.CleanupClients(false);
    m_Listener.SetLogFile(nullptr);
    // m_Error was given the address of m_LogFiles in the constructor, so it is unhooked before the
    // list is emptied.
    m_Error.RemoveErrLogFile(&m_LogFiles);
    m_LogFiles.RemoveAll();
}

// The level is tested before anything is formatted, but the caller's arguments are evaluated in
// any case. Costly ones, such as the masked dump in ReadTCPIP, therefore need a test of their own
// at the call.
void ProxyServer::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!m_LogFiles.IsLogging(kProxyLogType, level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogFiles.LogV(kProxyLogType, level, location, format, args);
    va_end(args);
}

// Opens the listener, asks for the bound port, sets the accepted host names and starts the thread.
// When the listener or the thread fails, the listener is closed again, so that Start can be called
// once more.
int32 ProxyServer::Start(uint16 localPort, const char* localAddress)
{
    const char* const location = "ProxyServer::Start";
    const XJStringA address = (localAddress && *localAddress) ? localAddress : kDefaultLocalAddress;
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr, localPort= %u, localAddress= %s", this, unsigned(localPort),
        address.c_str());
    if (GetState() != kStateIdle) {
        return m_Error.SetError(ERR_ALREADY_OPEN, location, "Proxy is already running");
    }
    m_RequestQueue.Clear();
    // A client that ends sending right after its request still gets the answer.
    m_Listener.SetAnswerAfterPeerClose(true);

    // The chain ends at the first step that fails, and the error text read below belongs to that
    // step. The read handler is set before Listen lets connections in.
    const bool ok = m_Listener.CreateSocket(Platform::kAfInet, Platform::kSockStream, Platform::kIpProtoTcp) &&
                    m_Listener.SetEventHandler(XJSOCKET_ON_READ, &ProxyServer::OnReadEvent, this) &&
                    m_Listener.AllowReuseAddr(true) && m_Listener.Bind(localPort, address.c_str()) &&
                    m_Listener.Listen();
    int32 boundPort = 0;
    if (ok) {
        char ip[64] = {};
        // With localPort 0 the system picks a free port, so the real number is asked for here;
        // m_LocalPort and the host list both need it.
        m_Listener.GetLocalAddress(nullptr, 0, ip, int32(sizeof(ip)), &boundPort);
    }
    if (!ok || boundPort <= 0) {
        const XJStringA text = m_Listener.GetErrorText(-1);
        m_Listener.Close();
        return m_Error.SetError(ERR_CANNOT_OPEN, location, text);
    }
    m_LocalPort.store(uint16(boundPort));

    // Only requests that name this server are served (DNS rebinding).
    const bool anyAddress = address == "0.0.0.0";
    m_AnyAddress.store(anyAddress);
    std::vector<XJStringA> hosts;
    // For the any address the third slot stays null; ReadTCPIP then registers the address each
    // connection really reached.
    const char* const names[] = {"localhost", "127.0.0.1", anyAddress ? nullptr : address.c_str()};
    for (const char* name : names) {
        if (!name) {
            continue;
        }
        hosts.push_back(XJStringA::FormatS("%s:%d", name, boundPort));
        // Clients leave the default port 80 out of the Host field, so the bare name is accepted as
        // well. For port 8080 only the form name:8080 is listed.
        if (boundPort == 80) {
            hosts.push_back(name);
        }
    }
    m_RequestQueue.SetAllowedHosts(hosts);

    if (!XJThread::Start(&ProxyServer::ThreadBody, this, 0)) {
        m_Listener.Close();
        return m_Error.SetError(ERR_CANNOT_OPEN, location, "The proxy thread could not be started");
    }
    SetName("NVLProxy");
    Log(XJLOG_TRACE, location, "Waiting for connection request from sensor");
    return VerifyNoProxyError();
}

int32 ProxyServer::Stop()
{
    const char* const location = "ProxyServer::Stop";
    Log(XJLOG_TRACE, location, "Enter, this= %lpPtr", this);
    // A thread that does not stop in time is reported only after the listener is closed, so no new
    // connections come in either way. The queue is cleared only when both succeeded, since a
    // running thread may still be using it.
    const bool stopped = XJThread::Stop(10000);
    if (!m_Listener.Close()) {
        return m_Error.SetError(ERR_HW_COMMUNICATION, location, m_Listener.GetErrorText(-1));
    }
    if (!stopped) {
        return m_Error.SetError(ERR_HW_COMMUNICATION, location, "The proxy thread did not stop within 10000 ms");
    }
    m_RequestQueue.Clear();
    return VerifyNoProxyError();
}

void ProxyServer::AddSensorLogFile(XJLogFileList& list)
{
    m_LogFiles.AddLogFiles(list);
    m_Listener.AddSocketLogFile(list);
    m_Error.AddErrLogFile(&list);
}

// Takes back the three registrations made by AddSensorLogFile; a list left in one of them would
// still be written to.
void ProxyServer::RemoveSensorLogFile(XJLogFileList& list)
{
    m_Listener.RemoveSocketLogFile(list);
    m_Error.RemoveErrLogFile(&list);
    m_LogFiles.RemoveLogFiles(list);
}

// Counts connected sockets only, whereas CountClientSockets also includes closed ones that wait
// for their deletion.
int32 ProxyServer::CountOpenConnections()
{
    int32 count = 0;
    for (XJSocket* client : m_Listener.GetClientSockets()) {
        if (client->GetState() == XJSocket::State::Connected) {
            ++count;
        }
    }
    return count;
}

int32 ProxyServer::CountClientSockets()
{
    int32 count = 0;
    m_Listener.GetClientSockets(&count);
    return count;
}

// Reading clears the error, so a second call gives an empty text unless something new was reported
// in between.
XJStringA ProxyServer::GetErrorText()
{
    XJStringA text = m_Error.GetText();
    m_Error.Clear();
    return text;
}

// Reads m_Error without clearing it, so an error recorded earlier comes back from later calls of
// Start and Stop until GetErrorText clears it. An error held with code 0 is logged, but the result
// is still 0.
int32 ProxyServer::VerifyNoProxyError()
{
    const int32 code = m_Error.GetErrorCode();
    if (code == 0 && !m_Error.HasError()) {
        return 0;
    }
    Log(XJLOG_CRITICAL, "ProxyServer::VerifyNoProxyError", "Unexpected error occured: %s", m_Error.GetText().c_str());
    return code;
}

// One limit with two uses: ProcessHTTPRequest passes it to the sensor as SP_HTTPMaxLength, and the
// queue applies it to request bodies.
void ProxyServer::SetHTTPMaxLength(int32 length)
{
    m_HTTPMaxLength.store(length);
    m_RequestQueue.SetMaxBodyLength(length);
}

// Each parameter is optional and handled on its own, so a bad one does not keep the others from
// taking effect. A CP_HTTPMaxLength of 100 lies below 512: it is reported into err and the old
// limit stays.
void ProxyServer::ApplyProxyParams(ParamExchange& params, ErrorMsg& err)
{
    int32 value = 0;
    double ms = 0.0;
    if (params.ExtractParameter("CP_RetryCount", value, 0, 65535, err, false)) {
        SetRetryCount(value);
    }
    if (params.ExtractParameter("CP_SensorAnswerTimeout", ms, 0.0, DBL_MAX, err, false)) {
        SetAnswerTimeout(ms);
    }
    if (params.ExtractParameter("CP_HTTPMaxLength", value, 512, 65535, err, false)) {
        SetHTTPMaxLength(value);
    }
    if (params.ExtractParameter("CP_InactivityTimeout", value, -1, 2147483647, err, false)) {
        SetInactivityTimeout(value);
    }
}

int32 ProxyServer::OnReadEvent(XJSocket* socket, int32 errorCode, XJSocketEventParams* params)
{
    if (errorCode != 0) {
        return errorCode;
    }
    // userParam is the server that Start passed to SetEventHandler.
    static_cast<ProxyServer*>(params->userParam)->ReadTCPIP(socket);
    return 0;
}

// Starts the clock at the first read that leaves a request incomplete and does not restart it on
// later reads. If parts arrive at 0 ms and 900 ms, RequestTooSlow still measures from 0. A
// completed request removes the entry.
void ProxyServer::NoteIncompleteRequest(XJSocket* connection, double readTime)
{
    const bool incomplete = m_RequestQueue.GetIncompleteRequest(connection) != 0;
    XJAutoLock lock(m_ActivityLock);
    if (!incomplete) {
        m_RequestStart.erase(connection);
    } else if (!m_RequestStart.count(connection)) {
        m_RequestStart[connection] = readTime;
    }
}

// Closes only when the client has ended its sending side and the queue has no open request for it.
// SendHTTPAnswer calls this after an answer, and CheckInactivityTimeout calls it for connections
// that had nothing left to send.
void ProxyServer::CloseWhenAnswered(XJSocket* connection)
{
    if (!connection->IsPeerClosed() || m_RequestQueue.IsRequestOpen(connection)) {
        return;
    }
    Log(XJLOG_TRACE, "ProxyServer::CloseWhenAnswered",
        "Closing client socket %lpPtr: answered what came before its end", connection);
    connection->Close();
}

// Records the last activity; the entry also puts the connection under the watch of
// CheckInactivityTimeout.
void ProxyServer::Touch(XJSocket* connection)
{
    const double now = GetSystemTimeMs();
    XJAutoLock lock(m_ActivityLock);
    m_Activity[connection] = now;
}

// Moves a queue error into m_Error. The queue's copy is cleared first, so the same error is not
// taken over twice.
void ProxyServer::TakeQueueError(const char* location)
{
    const XJStringA text = m_RequestQueue.GetErrorText();
    if (!text.IsEmpty()) {
        m_RequestQueue.ClearError();
        m_Error.SetError(ERR_READING_SENSOR_DATA, location, text);
    }
}

void ProxyServer::ReadTCPIP(XJSocket* connection)
{
    const char* const location = "ProxyServer::ReadTCPIP";
    int32 completeRead = 0;
    // The socket's own dumps of what it receives would show request bodies
    // (passwords among them) unmasked; the proxy logs the traffic itself.
    connection->SetLogFile(nullptr);
    XJExactTimeDiff watch;
    std::vector<char> buffer;
    while (watch.GetTimeDiff() < kMaxReadLoopMs) {
        const int32 avail = connection->ReadAvail();
        if (avail <= 0) {
            break;
        }
        // ReadData receives the wanted size and returns the size read through the same variable,
        // so length is set anew in each round. With 100000 bytes waiting, the first round asks for
        // 65536 and the next for the remaining 34464.
        int32 length = avail < kMaxReadChunk ? avail : kMaxReadChunk;
        Log(XJLOG_TRACE, location, "avail= %d, should read= %d", avail, length);
        buffer.resize(size_t(length));
        if (!connection->ReadData(buffer.data(), &length, nullptr)) {
            m_Error.SetError(ERR_READING_SENSOR_DATA, location, connection->GetErrorText(-1));
            break;
        }
        if (length <= 0) {
            Log(XJLOG_WARNING, location, "XJSocket::ReadData returned no error but did not read data.");
            break;
        }
        if (m_LogFiles.IsLogging(kProxyLogType, XJLOG_TRACE)) {
            Log(XJLOG_TRACE, location, "From socket %lpPtr with state %d read %d bytes: %s", connection,
                connection->GetState(), length, MaskReceivedData(buffer.data(), length).c_str());
        }
        // Taken before the queue parses the bytes, so that a request's clock starts with its
        // arrival.
        const double readTime = GetSystemTimeMs();
        Touch(connection);
        // On the any address, connections may come in through different local addresses. The one
        // this client reached is registered once per connection, before its first bytes go to the
        // queue.
        if (m_AnyAddress.load() && !m_RequestQueue.HasConnectionHost(connection)) {
            char ip[64] = {};
            int32 port = 0;
            if (connection->GetLocalAddress(nullptr, 0, ip, int32(sizeof(ip)), &port)) {
                m_RequestQueue.SetConnectionHost(connection, XJStringA::FormatS("%s:%d", ip, port));
            } else {
                connection->GetErrorText(-1);
            }
        }
        if (!m_RequestQueue.AddReceivedData(buffer.data(), length, connection)) {
            TakeQueueError(location);
        }
        NoteIncompleteRequest(connection, readTime);
        completeRead += length;
    }
    Log(XJLOG_TRACE, location, "Leave, completeRead= %d", completeRead);
}

// One pass of the proxy thread: at most one piece of work, then the timeout check. The 10 ms
// sleeps keep a paused or idle thread from using up a processor. In any state but running, the
// pass ends without work and without the timeout check.
void ProxyServer::ThreadBody(void* userData, volatile XJThreadState* state)
{
    ProxyServer* self = static_cast<ProxyServer*>(userData);
    const char* const location = "ProxyServer::ThreadBody";
    if (state->load() != kStateRunning) {
        self->Log(XJLOG_TRACE, location, "Sleep 10 ms because mode is not running");
        SleepMs(10);
        return;
    }
    // Answers before commands, commands before pages.
    if (self->m_RequestQueue.IsAnswerReady()) {
        self->SendHTTPAnswer();
    } else if (self->m_RequestQueue.IsSensorCommandInQueue()) {
        self->ProcessSensorCommand();
    } else if (self->m_RequestQueue.IsHTTPRequestInQueue()) {
        self->ProcessHTTPRequest();
    } else {
        self->Log(XJLOG_TRACE, location, "Sleep 10 ms because nothing to do");
        SleepMs(10);
    }
    self->CheckInactivityTimeout();
}

void ProxyServer::SendHTTPAnswer()
{
    const char* const location = "ProxyServer::SendHTTPAnswer";
    int32 length = 0;
    HTTPConnection key = nullptr;
    // The call without a buffer only asks for the length; the second one copies the answer and
    // takes it from the queue.
    if (!m_RequestQueue.GetAnswer(nullptr, &length, &key)) {
        return;
    }
    std::vector<char> buffer(size_t(length) + 1);
    bool closeAfter = false;
    if (!m_RequestQueue.GetAnswer(buffer.data(), &length, &key, &closeAfter) || !key) {
        return;
    }
    // The proxy queues its own sockets only.
    XJSocket* const connection = static_cast<XJSocket*>(key);
    Log(XJLOG_TRACE, location, "Write to socket %lpPtr with state %d", connection, connection->GetState());
    m_LogFiles.LogData(kProxyLogType, XJLOG_DATA, location, "Socket answer <h>", length, buffer.data());
    if (!connection->SendData(buffer.data(), length)) {
        // The browser went away; nothing the proxy can mend.
        Log(XJLOG_WARNING, location, "Answer to socket %lpPtr not sent: %s", connection,
            connection->GetErrorText(-1).c_str());
    }
    // Sending counts as activity, so the idle time begins anew after an answer, however long the
    // sensor took for it.
    Touch(connection);
    if (closeAfter) {
        Log(XJLOG_NOTICE, location, "Closing client socket %lpPtr after a refused request", connection);
        if (!connection->Close()) {
            connection->GetErrorText(-1);
        }
    }
    // Taking the answer may have parsed the connection's next request.
    TakeQueueError(location);
    if (!closeAfter) {
        CloseWhenAnswered(connection);
    }
}

// GetError clears the error it returns, so the text can be fetched only once and callers have to
// keep it.
XJStringA ProxyServer::FetchInstanceError()
{
    char text[kErrorTextLength] = {};
    Api().GetError(m_InstanceHandle, text, kErrorTextLength);
    // Ends the text inside the buffer whatever the installed function wrote there.
    text[kErrorTextLength - 1] = '\0';
    return XJStringA(text);
}

// Runs one queued page request as Get_HTTP. Once a request is taken, each way out hands the queue
// an answer or an error, because the browser would otherwise wait without a reply.
void ProxyServer::ProcessHTTPRequest()
{
    const char* const location = "ProxyServer::ProcessHTTPRequest";
    XJStringA path, entityTag;
    if (!m_RequestQueue.GetNextHTTPRequest(path, entityTag)) {
        return;
    }
    ParamExchange params;
    const int32 maxLength = m_HTTPMaxLength.load();
    params.SetParameter("S_Command", XJStringA("Get_HTTP"), true);
    params.SetParameter("SP_HTTPPath", path, true);
    params.SetParameter("SP_HTTPMaxLength", int32_t(maxLength), true);
    params.SetParameter("SP_HTTPeTag", entityTag, true);
    Log(XJLOG_TRACE, location,
        "IsHTTPRequestInQueue, calling Get_HTTP, SP_HTTPPath= '%s', SP_HTTPMaxLength= %d, SP_HTTPeTag= '%s'",
        path.c_str(), maxLength, entityTag.c_str());

    const int32 result = Api().ExecSCmdWithParam(m_InstanceHandle, params);
    if (result != 0) {
        const XJStringA text = FetchInstanceError();
        Log(XJLOG_TRACE, location, "IsHTTPRequestInQueue returned error '%s'", text.c_str());
        m_RequestQueue.SetHTTPError(text.c_str());
        return;
    }
    const ParamExchange::Entry* header = params.FindParameter("SA_HTTPHeader", ParamExchange::STRING);
    const ParamExchange::Entry* body = params.FindParameter("SA_HTTPBody", ParamExchange::STRING);
    if (!header || header->m_StringValue.IsEmpty()) {
        // Without a status line the browser could not read the answer.
        Log(XJLOG_ERROR, location, "Get_HTTP for '%s' gave no SA_HTTPHeader", path.c_str());
        m_RequestQueue.SetHTTPError("The sensor answered without an HTTP header");
        return;
    }
    // A header without a body is a valid answer, as with status 304, and is passed on with null
    // and length 0. The body's length is given because images and other binary content may hold
    // zeros.
    m_RequestQueue.SetHTTPAnswer(header->m_StringValue.c_str(), body ? body->m_StringValue.c_str() : nullptr,
                                 body ? body->m_StringValue.GetLength() : 0);
}

// Tries Reverse_Cmd first and falls back to Cmd_Generic when that fails. ERR_SENSOR_ANSWER_WARNING
// counts as success, both here and when the reply is chosen.
void ProxyServer::ProcessSensorCommand()
{
    const char* const location = "ProxyServer::ProcessSensorCommand";
    XJStringA commandLine;
    if (!m_RequestQueue.GetNextSensorCommand(commandLine)) {
        return;
    }
    ParamExchange params;
    XJStringA errorText;
    int32 result = TryReverseCommand(params, commandLine);
    if (result != 0 && result != ERR_SENSOR_ANSWER_WARNING) {
        result = TryGenericCommand(params, commandLine, result, errorText);
    }
    XJStringA answer;
    // TryGenericCommand empties params before its own call, so this entry comes from the command
    // that ran last.
    const ParamExchange::Entry* entry = params.FindParameter("SA_CompleteAnswer", ParamExchange::STRING);
    if (entry) {
        answer = entry->m_StringValue;
    }
    if (answer.IsEmpty()) {
        Log(XJLOG_EMERGENCY, location, "Parameter SA_CompleteAnswer is empty after sensor command");
    }
    // A failed command that still brought an answer text goes out as a normal answer, so that the
    // page can show the sensor's own reply.
    if (result != 0 && result != ERR_SENSOR_ANSWER_WARNING && answer.IsEmpty()) {
        // A failure without any answer text gets the 502 page, not an empty 200.
        if (errorText.IsEmpty()) {
            errorText.Format("%d (%s)", result, GetErrorCodeName(result));
        }
        m_RequestQueue.SetSensorCommandError(errorText.c_str());
    } else {
        m_RequestQueue.SetSensorCommandAnswer(answer);
    }
}

// Besides running the command, checks that CP_OriginalCmdStr and SP_CmdStr agree afterwards. A
// mismatch is only logged and does not change the result. The check is left out when the command
// is unknown to Reverse_Cmd.
int32 ProxyServer::TryReverseCommand(ParamExchange& params, const XJStringA& commandLine)
{
    const char* const location = "ProxyServer::TryReverseCommand";
    params.SetParameter("S_Command", XJStringA("Reverse_Cmd"), true);
    params.SetParameter("SP_CmdStr", commandLine, true);
    Log(XJLOG_TRACE, location, "IsSensorCommandInQueue, calling Reverse_Cmd, SP_CmdStr= '%s'",
        MaskCommandLine(commandLine).c_str());
    const int32 result = Api().ExecSCmdWithParam(m_InstanceHandle, params);
    if (result != ERR_UNKNOWN_SENSOR_COMMAND) {
        const ParamExchange::Entry* original = params.FindParameter("CP_OriginalCmdStr", ParamExchange::STRING);
        const ParamExchange::Entry* cmdStr = params.FindParameter("SP_CmdStr", ParamExchange::STRING);
        // A missing entry counts as empty text, and two empty texts match.
        const XJStringA a = original ? original->m_StringValue : XJStringA();
        const XJStringA b = cmdStr ? cmdStr->m_StringValue : XJStringA();
        if (!CompareCommandLines(a.c_str(), b.c_str())) {
            Log(XJLOG_EMERGENCY, location, "IsSensorCommandInQueue, originalCmd '%s' does not match cmdStr '%s'",
                MaskCommandLine(a).c_str(), MaskCommandLine(b).c_str());
        }
    }
    return result;
}

// Chooses CP_InitAfterSensorCommand from the start of the line, then sends the line unchanged as
// Cmd_Generic. A line that matches no rule keeps the value 1.
int32 ProxyServer::TryGenericCommand(ParamExchange& params, const XJStringA& commandLine, int32 reverseResult,
                                     XJStringA& errorText)
{
    const char* const location = "ProxyServer::TryGenericCommand";
    int32 init = 1;
    if (ProxyStartsWith(commandLine, "EXPORT ")) {
        init = 0;
    } else if (ProxyStartsWith(commandLine, "IMPORT ")) {
        init = 0;
        // The next command to reach this method, other than EXPORT or IMPORT, gets 1 whatever the
        // table says. After an IMPORT, a "MASTER " line gets 1 instead of its table value 0; a
        // second one gets 0 again.
        m_ImportMark = true;
    } else if (m_ImportMark) {
        init = 1;
        m_ImportMark = false;
    } else {
        bool matched = false;
        for (const InitRule& rule : kInitRules) {
            if (ProxyStartsWith(commandLine, rule.prefix)) {
                init = rule.init;
                matched = true;
                break;
            }
        }
        // A line without a table row is expected to fail with ERR_SENSOR_ANSWER_ERROR; other codes
        // are logged. FetchInstanceError is an argument here, so it runs and clears the instance's
        // error even when the level is not logged.
        if (!matched && reverseResult != ERR_SENSOR_ANSWER_ERROR) {
            Log(XJLOG_EMERGENCY, location, "Reverse_Cmd returned %d, expectedException is false, error text: %s",
                reverseResult, FetchInstanceError().c_str());
        }
    }

    // Drops what Reverse_Cmd left behind, so that an old SA_CompleteAnswer cannot pass for the
    // answer of Cmd_Generic.
    params.RemoveAll();
    params.SetParameter("S_Command", XJStringA("Cmd_Generic"), true);
    params.SetParameter("SP_CmdStr", commandLine, true);
    const double timeout = m_AnswerTimeout.load();
    // A timeout of 0 or less leaves the parameter out.
    if (timeout > 0) {
        params.SetParameter("CP_SensorAnswerTimeout", timeout, true);
    }
    params.SetParameter("CP_InitAfterSensorCommand", int32_t(init), true);
    Log(XJLOG_TRACE, location, "Reverse_Cmd failed, calling Cmd_Generic, CP_SensorAnswerTimeout= %d, SP_CmdStr= %s",
        int(timeout), MaskCommandLine(commandLine).c_str());
    const int32 result = Api().ExecSCmdWithParam(m_InstanceHandle, params);
    if (result != 0) {
        errorText = FetchInstanceError();
        // The caller uses errorText for the reply to the browser; m_Error keeps the same text for
        // GetErrorText.
        m_Error.Error_SetText(errorText);
    }
    return result;
}

// Measures from the first incomplete read, not from the last activity. A connection without a
// recorded start is not slow.
bool ProxyServer::RequestTooSlow(XJSocket* client, double now)
{
    double start;
    {
        XJAutoLock lock(m_ActivityLock);
        const auto it = m_RequestStart.find(client);
        if (it == m_RequestStart.end()) {
            return false;
        }
        start = it->second;
    }
    // Asked again because a socket thread may have completed the request since the start time was
    // read; 0 then means it is not slow. Part 1 is held to the header limit, other parts to the
    // limit for the whole request.
    const int32 part = m_RequestQueue.GetIncompleteRequest(client);
    const double limit = part == 1 ? m_HeaderTimeLimit.load() : m_RequestTimeLimit.load();
    return part != 0 && now - start > limit;
}

// Registers unknown clients, judges each one on a copy of the activity map, notes the closed ones
// and finally deletes those closed long enough. m_ActivityLock is held only while the maps are
// used, so that closing a socket does not hold up the socket threads in Touch.
void ProxyServer::CheckInactivityTimeout()
{
    const char* const location = "ProxyServer::CheckInactivityTimeout";
    const double now = GetSystemTimeMs();
    const std::vector<XJSocket*> clients = m_Listener.GetClientSockets();
    std::map<XJSocket*, double> snapshot;
    {
        XJAutoLock lock(m_ActivityLock);
        for (XJSocket* client : clients) {
            const int32 state = client->GetState();
            if (state == XJSocket::State::Closed) {
                // A closed socket in neither map has no entry that would lead it through the loop
                // below, so its grace period starts here.
                if (!m_Activity.count(client) && !m_Closed.count(client)) {
                    m_Closed[client] = now;
                }
            } else if (!m_Activity.count(client)) {
                Log(XJLOG_TRACE, location, "Socket %lpPtr with state %d is not monitored. Add it to map", client,
                    state);
                m_Activity[client] = now;
            }
        }
        snapshot = m_Activity;
    }

    // The keep-alive time is in seconds, the idle time in milliseconds. For 5 seconds the limit is
    // (5 + 0.1) * 1000 = 5100 ms, a little more than the keep-alive time itself.
    const double limit = (double(m_RequestQueue.GetKeepAliveTimeout()) + 0.1) * 1000.0;
    std::vector<XJSocket*> removed;
    for (const auto& entry : snapshot) {
        XJSocket* const client = entry.first;
        const double idle = now - entry.second;
        const int32 state = client->GetState();
        if (state == XJSocket::State::Closed) {
            Log(XJLOG_TRACE, location, "Remove closed socket %lpPtr", client);
            removed.push_back(client);
        } else if (state == XJSocket::State::Connected && client->IsPeerClosed()) {
            // Not added to removed here: once the socket is closed, a later pass finds it in the
            // Closed state and takes it out.
            CloseWhenAnswered(client);
        } else if (state == XJSocket::State::Connected && RequestTooSlow(client, now)) {
            // Bytes that trickle in must not hold a connection for ever.
            Log(XJLOG_NOTICE, location, "Closing client socket %lpPtr: its request did not arrive in time", client);
            // Each small read calls Touch and so resets the idle time, which is why the idle test
            // below would not catch such a client.
            client->Close();
            removed.push_back(client);
        } else if (state == XJSocket::State::Connected && idle > limit) {
            // While a slow sensor command runs, its connection carries no traffic; closing it
            // would lose the answer.
            if (m_RequestQueue.IsRequestOpen(client)) {
                Log(XJLOG_TRACE, location,
                    "Client socket %lpPtr %.3f ms inactivity but request already open, do not close it!", client, idle);
                continue;
            }
            Log(XJLOG_TRACE, location, "Closing connected client socket %lpPtr due to %.3f ms inactivity", client,
                idle);
            if (client->Close()) {
                removed.push_back(client);
                continue;
            }
            const XJStringA text = client->GetErrorText(-1);
            // The system no longer knows this socket, so another Close would fail the same way in
            // each pass.
            if (text.Find("WSAENOTSOCK") >= 0) {
                Log(XJLOG_TRACE, location, "Remove connected socket %lpPtr due to error %s", client, text.c_str());
                removed.push_back(client);
            } else {
                // The connection stays in m_Activity, so the next pass tries again to close it.
                m_Error.SetError(ERR_HW_COMMUNICATION, location, text);
            }
        }
    }

    std::vector<XJSocket*> doomed;
    {
        XJAutoLock lock(m_ActivityLock);
        for (XJSocket* client : removed) {
            m_Activity.erase(client);
            m_RequestStart.erase(client);
            // Only a socket that really is closed gets a grace period, and a time already noted
            // stays, so that the period does not start over.
            if (client->GetState() == XJSocket::State::Closed && !m_Closed.count(client)) {
                m_Closed[client] = now;
            }
        }
        for (auto it = m_Closed.begin(); it != m_Closed.end();) {
            // A socket noted as closed at 10000 ms can be deleted from 12000 ms on. Its state is
            // checked again, since only a closed one may go.
            if (now - it->second >= kClosedSocketGraceMs && it->first->GetState() == XJSocket::State::Closed) {
                doomed.push_back(it->first);
                it = m_Closed.erase(it);
            } else {
                ++it;
            }
        }
        // A socket thread that was still reading may have put the connection back through Touch or
        // NoteIncompleteRequest. The entries have to go before the pointer becomes invalid.
        for (XJSocket* client : doomed) {
            m_Activity.erase(client);
            m_RequestStart.erase(client);
        }
    }
    // Closed connections would otherwise pile up until the proxy goes.
    for (XJSocket* client : doomed) {
        // The queue uses the pointer as its key, so it has to forget the connection before
        // CleanupClient deletes the socket.
        m_RequestQueue.RemoveConnection(client);
        m_Listener.CleanupClient(client);
    }
}

// The command word is compared without case, and the word counts must agree. Without any number
// the other words may stand in any order, so SET a b matches set b a. One number on either side
// makes the order count: SET 1 b does not match SET b 1.
bool ProxyServer::CompareCommandLines(const char* sent, const char* rebuilt)
{
    const std::vector<std::string> a = SplitWords(sent);
    const std::vector<std::string> b = SplitWords(rebuilt);
    if (a.empty() || b.empty()) {
        return a.empty() && b.empty();
    }
    if (!EqualNoCase(a[0], b[0]) || a.size() != b.size()) {
        return false;
    }
    bool numbers = false;
    for (const auto* words : {&a, &b}) {
        for (const std::string& w : *words) {
            numbers = numbers || IsNumberWord(w);
        }
    }
    if (!numbers) {
        // Order may differ: every word must find a partner of its own.
        std::vector<std::string> rest(b.begin() + 1, b.end());
        for (size_t i = 1; i < a.size(); ++i) {
            bool found = false;
            for (auto it = rest.begin(); it != rest.end(); ++it) {
                if (*it == a[i]) {
                    // The partner is used up, so that repeated words are counted: a a b does not
                    // match a b b.
                    rest.erase(it);
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
        return rest.empty();
    }
    for (size_t i = 1; i < a.size(); ++i) {
        if (IsNumberWord(a[i]) && IsNumberWord(b[i])) {
            // 1.50 equals 1.5 and 2.0 equals 2. The comparison is still one of text, so 01 and 1
            // differ.
            if (CutDecimalZeros(a[i]) != CutDecimalZeros(b[i])) {
                return false;
            }
        } else if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Works line by line. When the first word of a line names a password, that word stays and each
// further one becomes ***, so PASSWD old new is logged as PASSWD *** ***. Other lines pass
// unchanged.
XJStringA ProxyServer::MaskCommandLine(const XJStringA& commandLine)
{
    const std::string text(commandLine.c_str(), size_t(commandLine.GetLength()));
    std::string out;
    size_t pos = 0;
    // After a final line end pos equals the text size; one more round then adds an empty line
    // without a line end and leaves the loop, so the text keeps its exact ending.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        const std::vector<std::string> words = SplitWords(line.c_str());
        if (!words.empty() && NamesPassword(words[0])) {
            out += words[0];
            for (size_t i = 1; i < words.size(); ++i) {
                out += " ***";
            }
            // SplitWords drops the \r as a blank, so it is put back to keep the line end as it
            // was.
            if (!line.empty() && line.back() == '\r') {
                out += '\r';
            }
        } else {
            out += line;
        }
        if (last) {
            break;
        }
        out += '\n';
        pos = end + 1;
    }
    return XJStringA(out.data(), int(out.size()));
}

XJStringA ProxyServer::MaskReceivedData(const char* data, int32 length)
{
    if (!data || length <= 0) {
        return XJStringA();
    }
    const std::string piece(data, size_t(length));
    // Only the start of a request shows its head; body bytes (and pieces
    // that continue a body) are counted, since they may carry a password.
    size_t methodEnd = 0;
    while (methodEnd < piece.size() && methodEnd < 16 &&
           ((piece[methodEnd] >= 'A' && piece[methodEnd] <= 'Z') ||
            (piece[methodEnd] >= 'a' && piece[methodEnd] <= 'z'))) {
        ++methodEnd;
    }
    // A piece counts as the start of a request when 1 to 16 letters are followed by a blank. GET /
    // passes, while the body piece {"a":1} is logged as <7 bytes>.
    if (methodEnd == 0 || methodEnd >= piece.size() || piece[methodEnd] != ' ') {
        return XJStringA::FormatS("<%d bytes>", length);
    }
    size_t headEnd = piece.find("\r\n\r\n");
    // The 4 covers the blank line that ends the head. Without one, the whole piece is taken as
    // head.
    const size_t headLength = headEnd == std::string::npos ? piece.size() : headEnd + 4;
    std::string out;
    size_t pos = 0;
    while (pos < headLength) {
        size_t end = piece.find('\n', pos);
        end = (end == std::string::npos || end >= headLength) ? headLength : end + 1;
        std::string line = piece.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            for (const char* secret : kSecretFields) {
                if (EqualNoCase(line.substr(0, colon), secret)) {
                    size_t lineEnd = line.find_first_of("\r\n");
                    if (lineEnd == std::string::npos) {
                        lineEnd = line.size();
                    }
                    // Keeps the name as it was sent and the line end, so cookie: x becomes cookie:
                    // (hidden) and the next field still begins on its own line.
                    line = line.substr(0, colon + 1) + " (hidden)" + line.substr(lineEnd);
                    break;
                }
            }
        }
        out += line;
        pos = end;
    }
    if (headLength < piece.size()) {
        out += "<" + std::to_string(piece.size() - headLength) + " bytes more>";
    }
    // The result is logged through %s, which would end at the first zero.
    for (char& c : out) {
        if (c == '\0') {
            c = '.';
        }
    }
    return XJStringA(out.data(), int(out.size()));
}
