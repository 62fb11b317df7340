// The HTTP-to-sensor proxy's socket loop as a browser reaches it: the proxy
// listens on loopback, the input's connections send it their bytes in
// pieces (see FuzzHttpClients.h), and a stand-in sensor answers its
// Get_HTTP, Reverse_Cmd and Cmd_Generic calls. Byte 0:
//   bit 0:    the proxy listens on 127.0.0.2 instead of 127.0.0.1
//   bits 1-2: Reverse_Cmd: unknown command, the command sent (its line
//             rebuilt, a different one), an answer error
//   bit 3:    Cmd_Generic fails (with or without an answer text, bit 4)
//   bit 5:    Get_HTTP fails, bit 6: it gives no header
//   bit 7:    the start's settings take the smallest page and body (512)
// The pages of other sites go first. Those with a foreign Host (a name
// resolved to this address): until they are all answered or closed nothing
// may reach the sensor, and none of them may get the sensor's page or
// answer. Then those sending to the right address from their own Origin:
// they may load pages (the browser keeps the reply from them), but no
// command of theirs may reach the sensor nor its answer come back. Then the
// rest.
#include "Base/ParamExchange.h"
#include "Base/ProxyServer.h"
#include "FuzzHttpClients.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> g_calls{0};
std::atomic<int> g_commands{0};
std::atomic<uint8_t> g_mode{0};
const char kPageMark[] = "sensor-page-7f3a";
const char kAnswerMark[] = "sensor-answer-7f3a";

int32 Exec(int32, ParamExchange& params)
{
    g_calls.fetch_add(1);
    const uint8_t mode = g_mode.load();
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    const XJStringA name = command ? command->m_StringValue : XJStringA();
    if (name != "Get_HTTP") {
        g_commands.fetch_add(1);
    }
    if (name == "Get_HTTP") {
        if (mode & 0x20) {
            return ERR_SEND_CMD_TO_SENSOR;
        }
        if (!(mode & 0x40)) {
            params.SetParameter("SA_HTTPHeader",
                                XJStringA("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 16\r\n\r\n"),
                                true);
        }
        params.SetParameter("SA_HTTPBody", XJStringA(kPageMark), true);
        return 0;
    }
    const ParamExchange::Entry* line = params.FindParameter("SP_CmdStr", ParamExchange::STRING);
    const XJStringA sent = line ? line->m_StringValue : XJStringA();
    if (name == "Reverse_Cmd") {
        switch ((mode >> 1) & 3) {
        case 0:
            return ERR_UNKNOWN_SENSOR_COMMAND;
        case 1:
            params.SetParameter("CP_OriginalCmdStr", sent, true);
            params.SetParameter("SA_CompleteAnswer", XJStringA(kAnswerMark), true);
            return 0;
        case 2:
            params.SetParameter("CP_OriginalCmdStr", XJStringA("OTHER 1.50"), true);
            params.SetParameter("SA_CompleteAnswer", XJStringA(kAnswerMark), true);
            return ERR_SENSOR_ANSWER_WARNING;
        default:
            return ERR_SENSOR_ANSWER_ERROR;
        }
    }
    if (mode & 0x08) {
        if (mode & 0x10) {
            params.SetParameter("SA_CompleteAnswer", XJStringA(kAnswerMark), true);
        }
        return ERR_SEND_CMD_TO_SENSOR;
    }
    params.SetParameter("SA_CompleteAnswer", XJStringA(kAnswerMark), true);
    return 0;
}

int32 GetError(int32, char* text, int32 maxLength)
{
    if (text && maxLength > 0) {
        std::memset(text, 0, size_t(maxLength));
        std::snprintf(text, size_t(maxLength), "-5 (ERR_SEND_CMD_TO_SENSOR): stand-in");
    }
    return ERR_SEND_CMD_TO_SENSOR;
}

const ProxySensorApi kApi = {&Exec, &GetError};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    g_mode.store(data[0]);
    g_calls.store(0);
    g_commands.store(0);
    const char* address = (data[0] & 1) ? "127.0.0.2" : "127.0.0.1";
    XJLogFileList logs;
    ProxyServer proxy(1, logs, &kApi);
    proxy.SetRequestTimeLimits(100.0, 200.0);
    // The settings as "StartHTTP2SensorProxy" hands them on.
    ParamExchange settings;
    settings.SetParameter("CP_RetryCount", int32_t(2), true);
    settings.SetParameter("CP_SensorAnswerTimeout", 50.0, true);
    settings.SetParameter("CP_HTTPMaxLength", int32_t((data[0] & 0x80) ? 512 : 4096), true);
    settings.SetParameter("CP_InactivityTimeout", int32_t(1), true);
    ErrorMsg settingsError;
    proxy.ApplyProxyParams(settings, settingsError);
    if (proxy.Start(0, address) != 0) {
        return 0;
    }
    const std::string port = std::to_string(proxy.GetLocalPort());
    const fuzzhttp::Access own{std::string(address) + ":" + port, "", ""};
    std::vector<fuzzhttp::Connection> connections = fuzzhttp::Connections(data + 1, size - 1);
    // The proxy has no token: a process that knows the port may use it.
    using fuzzhttp::Sender;
    for (int phase : {0, 1, 2}) {
        std::vector<fuzzhttp::Connection*> sent;
        for (size_t i = 0; i < connections.size(); ++i) {
            fuzzhttp::Connection& c = connections[i];
            const int of = c.sender == Sender::ForeignSite ? 0 : (c.sender == Sender::CrossSite ? 1 : 2);
            if (of != phase) {
                continue;
            }
            c.bytes = fuzzhttp::Fill(c.bytes, c.sender, own, port, i);
            c.fd = fuzzhttp::ConnectTo(proxy.GetLocalPort(), address);
            if (c.fd >= 0) {
                fuzzhttp::SendPieces(c);
                sent.push_back(&c);
            }
        }
        fuzzhttp::ReadAll(sent, std::chrono::milliseconds(300), std::chrono::milliseconds(60));
        if (phase == 2) {
            continue;
        }
        bool served = (phase == 0 ? g_calls.load() : g_commands.load()) != 0;
        for (const fuzzhttp::Connection* c : sent) {
            served = served || c->received.find(kAnswerMark) != std::string::npos ||
                     (phase == 0 && c->received.find(kPageMark) != std::string::npos);
        }
        if (served) {
            std::fprintf(stderr, phase == 0 ? "a request for another site's host reached the sensor\n"
                                            : "a command of another site's page reached the sensor\n");
            std::abort();
        }
    }
    proxy.CountOpenConnections();
    proxy.CountClientSockets();
    fuzzhttp::CloseAll(connections);
    proxy.Stop();
    proxy.GetErrorText();
    return 0;
}
