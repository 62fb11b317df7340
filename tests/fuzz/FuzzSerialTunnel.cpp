// The program's serial web-interface tunnel as local processes reach it:
// the tunnel listens on loopback, the input's connections send it their
// bytes in pieces (see FuzzHttpClients.h: "@H", "@T", "@C" and "@O" give
// the Host, the token, the cookie and an Origin as the sender knows them),
// and the tests' stand-in driver answers the serial sensor's Get_HTTP and
// Cmd_Generic (IMPORT, SETDEFAULT and BAUDRATE lines re-open the link).
// Byte 0:
//   bit 0: Get_HTTP fails (the tunnel tries again, then 502)
//   bit 1: Cmd_Generic fails
//   bit 2: the serial link was open before the tunnel started
// The connections of pages with a foreign Host and of processes that know
// the port only (no token, no cookie) go first; until they are all answered
// or closed no page or command may reach the sensor, and none of them may
// get its page or answer. Then the pages of other sites sending to the
// right address with the tunnel's cookie (a page of another local server is
// of the same site): they may load pages (the browser keeps the reply from
// them), but no command of theirs may reach the sensor nor its answer come
// back. Then the program's own.
#include "FuzzHttpClients.h"
#include "NivoraQt/RS232Tunnel.h"
#include "NivoraQt/SensorInstance.h"

#include "FakeNivora.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace NivoraQt;

namespace {

std::atomic<int> g_requests{0};
std::atomic<int> g_commands{0};
const char kPageMark[] = "sensor-page-7f3a";
const char kAnswerMark[] = "sensor-answer-7f3a";

void Script(uint8_t mode)
{
    FakeNivora::reset();
    FakeNivora::onCommand("Get_HTTP", [mode](FakeNivora::Instance& in) {
        g_requests.fetch_add(1);
        if (mode & 1) {
            return in.fail(-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): Get_HTTP, no <answer> & such");
        }
        in.setBinary("SA_HTTPHeader", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 16\r\n\r\n");
        in.setBinary("SA_HTTPBody", kPageMark);
        return 0;
    });
    FakeNivora::onCommand("Cmd_Generic", [mode](FakeNivora::Instance& in) {
        g_requests.fetch_add(1);
        g_commands.fetch_add(1);
        if (mode & 2) {
            return in.fail(-16, "-16 (ERR_SENSOR_ANSWER_ERROR): Cmd_Generic, $ERR");
        }
        in.setBinary("SA_CompleteAnswer", kAnswerMark);
        return 0;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static int argc = 1;
    static char name[] = "NivoraFuzzSerialTunnel";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    // The tunnel's log lines are made (the command masked) but not printed.
    static const QtMessageHandler quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;

    Script(data[0]);
    g_requests.store(0);
    g_commands.store(0);
    auto sensor = std::make_unique<SensorInstance>(41, 0);
    sensor->setOpenParameters({{"IP_Interface", "RS232"}, {"IP_Port", "ttyS3"}, {"IP_Baudrate", 9600}});
    if (data[0] & 4) {
        sensor->openSensor();
    }
    auto tunnel = std::make_unique<RS232Tunnel>(sensor.get());
    QUrl url;
    tunnel->startTunnelServer(url);
    const uint16_t port = uint16_t(url.port());
    if (port == 0 || !tunnel->isTunnelServerRunning() || tunnel->url() != url) {
        return 0;
    }
    // The traffic log stays off (it would write files).
    emit tunnel->enableLogging(false);
    const std::string portText = std::to_string(port);
    const std::string token = QUrlQuery(url).queryItemValue(QStringLiteral("tunnelToken")).toStdString();
    const fuzzhttp::Access own{"127.0.0.1:" + portText, token, "NivoraTunnel" + portText + "=" + token};

    std::vector<fuzzhttp::Connection> connections = fuzzhttp::Connections(data + 1, size - 1);
    using fuzzhttp::Sender;
    for (int phase : {0, 1, 2}) {
        std::vector<fuzzhttp::Connection*> sent;
        for (size_t i = 0; i < connections.size(); ++i) {
            fuzzhttp::Connection& c = connections[i];
            const int of = c.sender == Sender::Own ? 2 : (c.sender == Sender::CrossSite ? 1 : 0);
            if (of != phase) {
                continue;
            }
            c.bytes = fuzzhttp::Fill(c.bytes, c.sender, own, portText, i);
            c.fd = fuzzhttp::ConnectTo(port);
            if (c.fd >= 0) {
                fuzzhttp::SendPieces(c);
                sent.push_back(&c);
            }
        }
        fuzzhttp::ReadAll(sent, std::chrono::milliseconds(300), std::chrono::milliseconds(60));
        if (phase == 2) {
            continue;
        }
        bool served = (phase == 0 ? g_requests.load() : g_commands.load()) != 0;
        for (const fuzzhttp::Connection* c : sent) {
            served = served || c->received.find(kAnswerMark) != std::string::npos ||
                     (phase == 0 && c->received.find(kPageMark) != std::string::npos);
        }
        if (served) {
            std::fprintf(stderr, phase == 0 ? "a request without the token or of another site reached the sensor\n"
                                            : "a command of another site's page reached the sensor\n");
            std::abort();
        }
    }
    tunnel->isSerialCommunicationOpen();
    fuzzhttp::CloseAll(connections);
    tunnel->closeTunnel();
    tunnel.reset();
    sensor.reset();
    return 0;
}
