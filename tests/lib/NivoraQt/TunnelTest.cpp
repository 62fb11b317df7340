// The serial web-interface tunnel against the fake driver's pages, reached
// with curl and with raw sockets on 127.0.0.1.
#include "NivoraQtTestSupport.h"

#include "NivoraQt/RS232Tunnel.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>

#include <atomic>
#include <memory>
#include <mutex>

using namespace NivoraQt;

namespace {

// The explicit length is needed because the page holds a zero byte after <html>; built from the
// plain literal, the array would stop at 6 bytes. The 21 bytes are the literal's 20 characters and
// its terminating zero, so the page ends in a zero byte as well.
const QByteArray kPage("<html>\x00\xff page</html>", 21);

// An exit code still at -1 means that curl did not finish; a refused request has exit code 0 and
// its HTTP status in the head.
struct Response {
    int exitCode = -1;
    QByteArray head;
    QByteArray body;
    // Takes the second word of the status line, so "HTTP/1.1 403 Forbidden" gives 403. A head
    // without a second word, such as the empty one of a failed call, gives 0.
    int status() const
    {
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        return words.size() > 1 ? words[1].toInt() : 0;
    }
};

// One curl call; the response split into head and body.
Response curl(const QStringList& arguments)
{
    QProcess process;
    // -i puts the response head into the output, which the split below relies on, and --globoff
    // keeps curl from expanding brackets and braces in a URL. There is no -f, so a 403 or 502
    // still ends with exit code 0.
    process.start(QStringLiteral("curl"), QStringList{"-s", "-i", "--max-time", "10", "--globoff"} + arguments);
    Response response;
    // curl gives up by itself after 10 s, so this longer limit is the fallback. The killed process
    // is waited for as well, because QProcess should not be destroyed while its program runs.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return response;
    }
    response.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    const int end = out.indexOf("\r\n\r\n");
    // The head keeps the line end of its last header (end + 2) and the body starts behind the
    // blank line (end + 4). Without a blank line the whole output counts as head.
    response.head = end < 0 ? out : out.left(end + 2);
    response.body = end < 0 ? QByteArray() : out.mid(end + 4);
    return response;
}

// Log lines of the tunnel, from whatever thread they come.
class TunnelLog {
public:
    TunnelLog()
    {
        // Set before the handler is installed, so that the first message already finds its log.
        s_self = this;
        m_previous = qInstallMessageHandler(&TunnelLog::handle);
    }
    ~TunnelLog()
    {
        // The former handler goes back in before s_self is cleared, the reverse of the
        // constructor's order.
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList lines()
    {
        // Returns a copy made under the lock, so a test can search the lines while other threads
        // go on logging.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        // The category may be null, so it is tested before it is compared. Lines are kept as
        // logged, with any line end they contain.
        if (s_self && context.category && QByteArray(context.category) == "NivoraQt.RS232Tunnel") {
            std::lock_guard<std::mutex> lock(s_self->m_lock);
            s_self->m_lines << text;
        }
    }
    static TunnelLog* s_self;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_lock;
    QStringList m_lines;
};

TunnelLog* TunnelLog::s_self = nullptr;

// Each test gets a fake sensor that serves three pages and echoes commands. The sensor is
// configured but not opened, so a test sees whether the tunnel opens the link itself. at(),
// cookie() and post() depend on the port and token that start() stores.
class TunnelTest : public FakeDriverTest {
protected:
    void SetUp() override
    {
        FakeDriverTest::SetUp();
        FakeNivora::onCommand("Get_HTTP", [this](FakeNivora::Instance& in) {
            const std::string path = in.value("SP_HTTPPath").bytes;
            // Counted before the path is checked, so failed reads count too; the test of the six
            // tries relies on it.
            ++m_gets;
            // The error text contains <, > and & on purpose: the 502 page quotes it and has to
            // escape them.
            if (path != "/" && path != "/a" && path != "/b")
                return in.fail(-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): Get_HTTP, no <answer> & such");
            in.setBinary("SA_HTTPHeader", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                              std::to_string(kPage.size()) + "\r\n\r\n");
            // Passing the size keeps the zero byte inside the page; a string built from the
            // pointer alone would end there.
            in.setBinary("SA_HTTPBody", std::string(kPage.constData(), size_t(kPage.size())));
            return 0;
        });
        FakeNivora::onCommand("Cmd_Generic", [](FakeNivora::Instance& in) {
            // The answer repeats the command, so a test can tell from the response which text
            // reached the sensor.
            in.setBinary("SA_CompleteAnswer", "ok " + in.value("SP_CmdStr").bytes);
            return 0;
        });
        m_sensor = std::make_unique<SensorInstance>(41, 0);
        // 9600 differs from the rates the posted commands ask for, so a changed rate is visible in
        // the open parameters.
        m_sensor->setOpenParameters({{"IP_Interface", "RS232"}, {"IP_Port", "ttyS3"}, {"IP_Baudrate", 9600}});
    }
    void TearDown() override
    {
        // The tunnel was given a raw pointer to the sensor, so it has to be destroyed first. Both
        // go before the base class cleans up.
        m_tunnel.reset();
        m_sensor.reset();
        FakeDriverTest::TearDown();
    }

    // Has to run before at(), cookie() or post(), which build their addresses from the port and
    // token taken out of the URL here.
    QUrl start()
    {
        m_tunnel = std::make_unique<RS232Tunnel>(m_sensor.get());
        QUrl url;
        m_tunnel->startTunnelServer(url);
        m_port = url.port();
        m_token = QUrlQuery(url).queryItemValue("tunnelToken");
        return url;
    }
    QString at(const QString& path) const
    {
        // The path and token go in with one arg() call, which fills both places in a single pass.
        // With separate calls, a percent sign and digit in the path could be taken for a
        // placeholder.
        return QStringLiteral("http://127.0.0.1:%1%2?tunnelToken=%3").arg(m_port).arg(path, m_token);
    }
    QString cookie() const { return QStringLiteral("NivoraTunnel%1=%2").arg(m_port).arg(m_token); }
    // Proves itself by the cookie alone, with no token in the URL. --data-binary keeps the line
    // ends of the text as they are, but curl would read a text starting with @ as a file name.
    Response post(const QString& text, const QStringList& extra = {})
    {
        return curl(QStringList{"-X", "POST", "--data-binary", text, "-b", cookie(), "-H", "Content-Type: text/plain",
                                QStringLiteral("http://127.0.0.1:%1/cmd").arg(m_port)} +
                    extra);
    }

    std::unique_ptr<SensorInstance> m_sensor;
    std::unique_ptr<RS232Tunnel> m_tunnel;
    int m_port = 0;
    QString m_token;
    // Atomic because curl() blocks the test's thread until the answer is there, so the handler
    // that counts must run on another one.
    std::atomic<int> m_gets{0};
};

TEST_F(TunnelTest, OnlyTheProgramsOwnAddressReachesTheSensor)
{
    const QUrl url = start();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/\\?tunnelToken=[0-9a-f]{32}$"))
                    .match(url.toString())
                    .hasMatch())
        << url.toString().toStdString();
    EXPECT_TRUE(m_tunnel->isTunnelServerRunning());
    EXPECT_EQ(url, m_tunnel->url());

    struct Row {
        const char* name;
        QStringList arguments;
    } refused[] = {
        {"no token", {QStringLiteral("http://127.0.0.1:%1/").arg(m_port)}},
        {"wrong token", {QStringLiteral("http://127.0.0.1:%1/?tunnelToken=00").arg(m_port)}},
        {"foreign host", {"-H", "Host: evil.example", at("/")}},
        {"foreign origin", {"-X", "POST", "--data-binary", "SET X 1", "-H", "Origin: http://evil.example", at("/cmd")}},
        {"no cookie",
         {"-X", "POST", "--data-binary", "SET X 1", QStringLiteral("http://127.0.0.1:%1/cmd").arg(m_port)}},
    };
    for (const Row& row : refused) {
        const Response response = curl(row.arguments);
        EXPECT_EQ(0, response.exitCode) << row.name;
        EXPECT_EQ(403, response.status()) << row.name << "\n" << response.head.toStdString();
    }
    // A 403 alone is not enough: neither a page read nor a command may have reached the sensor
    // before the refusal.
    EXPECT_EQ(0, m_gets.load());
    EXPECT_FALSE(contains(FakeNivora::commandNames(), "Cmd_Generic"));
}

TEST_F(TunnelTest, PagesComeBackByteForByteAndTheTokenBecomesACookie)
{
    start();
    const Response first = curl({at("/")});
    ASSERT_EQ(200, first.status()) << first.head.toStdString();
    EXPECT_EQ(kPage, first.body);
    EXPECT_TRUE(first.head.contains(("Set-Cookie: " + cookie() + "; HttpOnly; SameSite=Strict; Path=/").toUtf8()))
        << first.head.toStdString();
    EXPECT_FALSE(first.head.contains("Keep-Alive")) << "the sensor's header is sent as built";

    // Sent with the cookie and without a token, as a page's own links would be. The cookie is
    // accepted and not set a second time.
    const Response second = curl({"-b", cookie(), QStringLiteral("http://127.0.0.1:%1/a").arg(m_port)});
    ASSERT_EQ(200, second.status());
    EXPECT_EQ(kPage, second.body);
    EXPECT_FALSE(second.head.contains("Set-Cookie"));
    bool setUpBySensor = false;
    // One matching call is enough, wherever it stands among the recorded ones; the values are
    // recorded as text, hence "0".
    for (const FakeNivora::Call& call : FakeNivora::calls("SetParameterInt"))
        setUpBySensor = setUpBySensor || (call.name == "IP_AutomaticMode" && call.value == "0");
    EXPECT_TRUE(setUpBySensor) << "opened without the driver's automatic set-up";
}

TEST_F(TunnelTest, AFailingPageIsTriedSixTimesThenAnEscaped502)
{
    start();
    // /<x> is not one of the fake's three pages, so each try fails. The path itself needs escaping
    // when the error page shows it.
    const Response response = curl({at("/<x>")});
    EXPECT_EQ(6, m_gets.load());
    // Fixes the status line and the order of the headers, but leaves the length open, as it
    // depends on the error text.
    EXPECT_TRUE(response.head.startsWith(
        "HTTP/1.1 502 Bad Gateway\r\nConnection: keep-alive\r\nContent-Type: text/html\r\nContent-Length: "))
        << response.head.toStdString();
    EXPECT_TRUE(response.body.contains("/&lt;x&gt;")) << response.body.toStdString();
    EXPECT_TRUE(response.body.contains("no &lt;answer&gt; &amp; such")) << response.body.toStdString();
    EXPECT_FALSE(response.body.contains("<x>"));
}

TEST_F(TunnelTest, RequestsInPiecesOrTogetherAreAnsweredOnceEach)
{
    start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Ends after the Host line, without the blank line that completes a request; the later "\r\n"
    // supplies it.
    const QByteArray head =
        QStringLiteral("GET /a?tunnelToken=%1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\n").arg(m_token).arg(m_port).toLatin1();
    socket.write(head);
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    EXPECT_FALSE(socket.waitForReadyRead(200)) << "half a request gets no answer";
    socket.write("\r\n");
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        socket.waitForReadyRead(10);
        received += socket.readAll();
        // A socket may deliver the answer in pieces, so they are collected until the page's last
        // bytes are there.
        return received.size() >= kPage.size() && received.endsWith(kPage);
    }));
    EXPECT_EQ(1, received.count("HTTP/1.1 200 OK"));
    EXPECT_EQ(1, m_gets.load());

    // Two requests in one piece: two answers, in order.
    const QByteArray two = QStringLiteral("GET /a HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nCookie: %2\r\n\r\n"
                                          "GET /b HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nCookie: %2\r\n\r\n")
                               .arg(m_port)
                               .arg(cookie())
                               .toLatin1();
    socket.write(two);
    // Nothing has been read since the write, so clearing the buffer here drops the first answer
    // and none of the new ones.
    received.clear();
    ASSERT_TRUE(waitUntil([&] {
        socket.waitForReadyRead(10);
        received += socket.readAll();
        // The first of the two answers ends with the page as well, so the count of status lines is
        // needed to know that both are in.
        return received.count("HTTP/1.1 200 OK") >= 2 && received.endsWith(kPage);
    }));
    EXPECT_EQ(2, received.count("HTTP/1.1 200 OK"));
    // One read from the request in pieces and two from the pair.
    EXPECT_EQ(3, m_gets.load());
}

TEST_F(TunnelTest, OversizedRequestsAreRefused)
{
    start();
    // The token is valid here, and post() sends a valid cookie, so it is the size that gets each
    // request refused: 431 for the head, 413 for the body.
    const Response longHead = curl({"-H", "X-Long: " + QString(20000, QLatin1Char('a')), at("/")});
    EXPECT_EQ(431, longHead.status()) << longHead.head.toStdString();
    const Response bigBody = post(QString(70000, QLatin1Char('b')));
    EXPECT_EQ(413, bigBody.status()) << bigBody.head.toStdString();
    EXPECT_EQ(0, m_gets.load());
    EXPECT_FALSE(contains(FakeNivora::commandNames(), "Cmd_Generic"));
}

TEST_F(TunnelTest, PostedLinesChooseReinitialisationAndBaudRate)
{
    // reinitialise is the CP_InitAfterSensorCommand value expected with the command. The rows show
    // that BAUDRATE and SETDEFAULT count in capitals only, while import is found in any case.
    // "BAUDRATE 05" is not taken as a rate, and SETDEFAULT with an argument causes neither a
    // re-open nor a re-initialisation.
    struct Row {
        const char* text;
        int reinitialise;
        int reopenedAt;  // 0: no re-open
    } rows[] = {
        {"BAUDRATE 115200\r\n", 0, 115200},
        {"baudrate 115200\r\n", 1, 0},
        {"BAUDRATE 05\r\n", 1, 0},
        {"SET BAUDRATE 38400\r\n", 0, 38400},
        {"SETDEFAULT\r\n", 0, 921600},
        {"setdefault\r\n", 1, 0},
        {"SETDEFAULT MEASSETTINGS\r\n", 0, 0},
        {"SETDEFAULT MATERIAL\r\n", 0, 0},
        {"ImPoRt A=1\r\nB=2\r\n", 0, 0},
        {"GETINFO\r\n", 1, 0},
    };
    start();
    curl({at("/")});  // opens the serial link and sets the cookie
    for (const Row& row : rows) {
        const size_t opens = FakeNivora::calls("OpenSensor").size();
        const Response response = post(QString::fromUtf8(row.text));
        EXPECT_EQ(200, response.status()) << row.text;
        // Command answers travel percent-encoded.
        EXPECT_TRUE(QByteArray::fromPercentEncoding(response.body).startsWith(QByteArray("ok ") + row.text))
            << row.text << response.body.toStdString();
        // The loop runs to the end and keeps the last match, which is the command just posted;
        // earlier rows are still in the record.
        FakeNivora::Command sent;
        for (const FakeNivora::Command& command : FakeNivora::commands()) {
            if (command.name == "Cmd_Generic")
                sent = command;
        }
        EXPECT_EQ(row.reinitialise, sent.intOf("CP_InitAfterSensorCommand")) << row.text;
        // Each curl call is a connection of its own: it opens the link once.
        const size_t reopened = FakeNivora::calls("OpenSensor").size() - opens - 1;
        EXPECT_EQ(row.reopenedAt ? 1u : 0u, reopened) << row.text;
        if (row.reopenedAt) {
            // The new rate has to be stored in the open parameters and also reach the driver,
            // whose last IP_Baudrate call is looked up below.
            EXPECT_EQ(row.reopenedAt, m_sensor->openParameters().value("IP_Baudrate").toInt()) << row.text;
            std::string sentRate;
            for (const FakeNivora::Call& call : FakeNivora::calls("SetParameterInt")) {
                if (call.name == "IP_Baudrate")
                    sentRate = call.value;
            }
            EXPECT_EQ(std::to_string(row.reopenedAt), sentRate) << row.text;
        }
    }
}

TEST_F(TunnelTest, PasswordsStayOutOfTheLog)
{
    // Created before the tunnel starts, so that its first lines are caught too.
    TunnelLog log;
    start();
    curl({at("/")});
    post("LOGIN secret\r\n");
    post("SETPASSWORD old new\r\n");
    const QStringList lines = log.lines();
    // Compares whole log lines, line end included. Each word after the command is masked on its
    // own, so two passwords show as two groups of stars.
    EXPECT_TRUE(lines.contains("Generic command (from sensor website via RS232Tunnel): LOGIN ***\r\n"))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("Generic command (from sensor website via RS232Tunnel): SETPASSWORD *** ***\r\n"));
    EXPECT_FALSE(lines.join(' ').contains("secret"));
}

TEST_F(TunnelTest, TheLastConnectionClosingClosesTheLinkTheTunnelOpened)
{
    start();
    // The spies are in place before the first connection, which is what opens the link.
    QSignalSpy opened(m_tunnel.get(), &RS232Tunnel::forwardTunnelOpened);
    QSignalSpy closed(m_tunnel.get(), &RS232Tunnel::forwardTunnelClosed);
    QTcpSocket one;
    QTcpSocket two;
    one.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    two.connectToHost(QHostAddress::LocalHost, quint16(m_port));
    ASSERT_TRUE(one.waitForConnected(5000) && two.waitForConnected(5000));
    // Two connections, but one open and one signal. The state and the signal are waited for
    // together, as they need not show up at the same moment.
    ASSERT_TRUE(waitUntil([&] { return m_sensor->isOpen() && opened.count() == 1; }));
    one.disconnectFromHost();
    // This wait is meant to run out: 300 ms without a close signal.
    EXPECT_FALSE(waitUntil([&] { return closed.count() > 0; }, 300)) << "another connection still uses the link";
    EXPECT_TRUE(m_sensor->isOpen());
    two.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    EXPECT_FALSE(m_sensor->isOpen());
}

TEST_F(TunnelTest, ALinkOpenBeforeTheStartStaysOpen)
{
    ASSERT_EQ(0, m_sensor->openSensor());
    m_tunnel = std::make_unique<RS232Tunnel>(m_sensor.get());
    // start() is not used here, because the spy has to exist before the server starts. The signal
    // is expected without any connection, as the link is already open.
    QSignalSpy opened(m_tunnel.get(), &RS232Tunnel::forwardTunnelOpened);
    QUrl url;
    m_tunnel->startTunnelServer(url);
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    m_tunnel->closeTunnel();
    EXPECT_FALSE(m_tunnel->isTunnelServerRunning());
    // The tunnel did not open this link, so closing the tunnel must leave it alone.
    EXPECT_TRUE(m_sensor->isOpen());
}

TEST_F(TunnelTest, ReopenTriesNeverBlockTheCallsAndEndWithTheTunnel)
{
    start();
    curl({at("/")});
    std::atomic<int> opens{0};
    // Set after the first request, so that one still opens normally and the later opens fail. The
    // handler refers to the local counter, so the tunnel has to be destroyed before the test
    // returns.
    FakeNivora::onOpen([&](FakeNivora::Instance& in) {
        ++opens;
        return in.fail(-2, "-2 (ERR_CANNOT_OPEN): RS232, busy");
    });
    // curl() would block until the answer came; a process of its own lets the test look at the
    // tunnel while the request is pending.
    QProcess poster;
    poster.start("curl", {"-s", "--max-time", "10", "-X", "POST", "--data-binary", "BAUDRATE 115200\r\n", "-b",
                          cookie(), QStringLiteral("http://127.0.0.1:%1/cmd").arg(m_port)});
    // The connection's open fails, then the re-open's first try; the next
    // try comes from the worker's timer, a second later.
    ASSERT_TRUE(waitUntil([&] { return opens.load() >= 3; }, 10000));
    // The worker waits for its next try in its event loop: calls go through.
    EXPECT_TRUE(m_tunnel->isTunnelServerRunning());
    EXPECT_LT(opens.load(), 6);
    // Destroys the tunnel in the middle of the tries. The count is read afterwards, so a try that
    // was already running is still included.
    m_tunnel.reset();
    const int atEnd = opens.load();
    EXPECT_LT(atEnd, 6) << "the tunnel's end drops the tries still to come";
    // Waiting for curl to end also leaves time in which a leftover try would raise the count.
    poster.waitForFinished(15000);
    EXPECT_EQ(atEnd, opens.load());
}

}  // namespace
