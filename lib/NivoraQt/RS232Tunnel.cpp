#include "NivoraQt/RS232Tunnel.h"

#include "NivoraQt/NivoraQtLogging.h"
#include "NivoraQt/SensorInstance.h"

#include "Base/XJHttpMessage.h"
#include "Base/XJHttpRequestQueue.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

#include <vector>

Q_LOGGING_CATEGORY(lcNivoraQtRS232Tunnel, "NivoraQt.RS232Tunnel")

namespace NivoraQt {

namespace {

constexpr int kTunnelRetryLimit = 5;
constexpr int kTunnelReopenTries = 5;
constexpr int kTunnelReopenPauseMs = 1000;
constexpr int kTunnelCloseAttempts = 6;
constexpr int kTunnelHttpMaxLength = 16383;
const char kTunnelTokenKey[] = "tunnelToken";

QByteArray tunnelText(const XJStringA& text)
{
    return QByteArray(text.c_str(), text.GetLength());
}

bool namesSecret(const QString& word)
{
    return word.compare(QLatin1String("LOGIN"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("$LOGIN"), Qt::CaseInsensitive) == 0 ||
           word.contains(QLatin1String("PASSW"), Qt::CaseInsensitive);
}

}  // namespace

QString maskedCommandText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const bool carriageReturn = line.endsWith(QLatin1Char('\r'));
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty() || !namesSecret(words.first()))
            continue;
        line = words.first();
        for (int i = 1; i < words.size(); ++i)
            line += QStringLiteral(" ***");
        if (carriageReturn)
            line += QLatin1Char('\r');
    }
    return lines.join(QLatin1Char('\n'));
}

// Worker ----------------------------------------------------------------

RS232TunnelWorker::RS232TunnelWorker(SensorInstance* instance) : m_instance(instance)
{
    m_reopenTimer.setSingleShot(true);
    m_reopenTimer.setInterval(kTunnelReopenPauseMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &RS232TunnelWorker::retryReopen);
}

RS232TunnelWorker::~RS232TunnelWorker()
{
    closeTunnel();
}

bool RS232TunnelWorker::isSerialCommunicationOpen()
{
    return m_instance && m_instance->isOpen();
}

void RS232TunnelWorker::startTunnelServer(QUrl& outUrl)
{
    m_serialWasOpen = isSerialCommunicationOpen();
    if (!m_server)
        m_server = new QTcpServer(this);
    if (!m_queue) {
        m_queue = std::make_unique<HTTPRequestQueue>();
        m_queue->SetRetryCount(kTunnelRetryLimit);
        // The sensor's own headers go to the browser as they were built.
        m_queue->SetKeepAliveTimeout(-1);
        m_queue->SetRequestFilter(
            [this](const HTTPRequestHead& head, HTTPConnection connection) { return filterRequest(head, connection); });
    }
    m_server->close();
    m_queue->Clear();
    m_reopenTimer.stop();
    m_reopening = false;
    // Connections of an earlier start are of no use to the new address.
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_sockets.clear();
    m_needsCookie.clear();
    connect(m_server, &QTcpServer::newConnection, this, &RS232TunnelWorker::handleNewConnection, Qt::UniqueConnection);
    m_serverRunning = m_server->listen(QHostAddress::LocalHost, 0);

    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    m_token = QByteArray(reinterpret_cast<const char*>(random), int(sizeof random)).toHex();
    const QString address = m_server->serverAddress().toString();
    const quint16 port = m_server->serverPort();
    m_expectedHost = QStringLiteral("%1:%2").arg(address).arg(port).toLatin1();
    m_cookieName = QByteArray("NivoraTunnel") + QByteArray::number(port);

    if (m_serialWasOpen)
        emit tunnelOpened();
    m_url = m_serverRunning ? QUrl(QStringLiteral("http://%1:%2/?%3=%4")
                                       .arg(address)
                                       .arg(port)
                                       .arg(QLatin1String(kTunnelTokenKey), QString::fromLatin1(m_token)))
                            : QUrl();
    outUrl = m_url;
    qCInfo(lcNivoraQtRS232Tunnel) << "RS232Tunnel listening:" << m_serverRunning << "port" << port;
}

int RS232TunnelWorker::filterRequest(const HTTPRequestHead& head, void* connection)
{
    const XJStringA* host = head.FindField("Host");
    if (!host || QByteArray(host->c_str()).compare(m_expectedHost, Qt::CaseInsensitive) != 0)
        return 403;
    if (head.IsMethod("POST")) {
        const XJStringA* origin = head.FindField("Origin");
        if (origin && QByteArray(origin->c_str()).compare("http://" + m_expectedHost, Qt::CaseInsensitive) != 0)
            return 403;
    }
    const QByteArray target = tunnelText(head.m_Target);
    const int query = target.indexOf('?');
    bool byUrl = false;
    if (query >= 0) {
        const QUrlQuery items(QString::fromLatin1(target.mid(query + 1)));
        byUrl = items.queryItemValue(QLatin1String(kTunnelTokenKey)).toLatin1() == m_token;
    }
    bool byCookie = false;
    for (const auto& field : head.m_Fields) {
        if (field.first.CompareNoCase("Cookie") != 0)
            continue;
        for (const QByteArray& item : tunnelText(field.second).split(';')) {
            if (item.trimmed() == m_cookieName + '=' + m_token)
                byCookie = true;
        }
    }
    if (!byUrl && !byCookie)
        return 403;
    if (!byCookie)
        m_needsCookie.insert(connection);
    return 0;
}

void RS232TunnelWorker::handleNewConnection()
{
    if (!m_server)
        return;
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            continue;
        if (!isSerialCommunicationOpen() && openSerialCommunication() == kNoError && !m_serialWasOpen)
            emit tunnelOpened();
        m_sockets[socket] = true;
        connect(socket, &QTcpSocket::readyRead, this, &RS232TunnelWorker::handleIncomingData, Qt::UniqueConnection);
        connect(socket, &QTcpSocket::disconnected, this, &RS232TunnelWorker::handleDisconnection, Qt::UniqueConnection);
    }
}

void RS232TunnelWorker::handleIncomingData()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        handleRequestFromSocket(*socket);
    handleSensorCommandFromProxy();
}

void RS232TunnelWorker::handleRequestFromSocket(QTcpSocket& socket)
{
    if (!m_queue)
        return;
    const QByteArray data = socket.readAll();
    if (!m_queue->AddReceivedData(data.constData(), int32(data.size()), &socket))
        qCInfo(lcNivoraQtRS232Tunnel).noquote()
            << "RS232Tunnel refused a request:" << QString::fromLatin1(tunnelText(m_queue->GetErrorText()));
    // While the serial link re-opens, requests wait in the queue.
    if (m_reopening) {
        writeResponses();
        return;
    }
    XJStringA path;
    XJStringA entityTag;
    while (m_queue && m_queue->GetNextHTTPRequest(path, entityTag)) {
        QByteArray header;
        QByteArray body;
        QString errorText;
        const ErrorCode result = m_instance->sendCommandWithParameters(
            QStringLiteral("Get_HTTP"),
            {{QStringLiteral("SP_HTTPMaxLength"), kTunnelHttpMaxLength},
             {QStringLiteral("SP_HTTPPath"), QString::fromUtf8(path.c_str())},
             {QStringLiteral("SP_HTTPeTag"), QString::fromUtf8(entityTag.c_str())}},
            {{QStringLiteral("SA_HTTPHeader"), QVariant::fromValue(&header)},
             {QStringLiteral("SA_HTTPBody"), QVariant::fromValue(&body)}},
            &errorText);
        if (result == kNoError) {
            header.append('\0');
            m_queue->SetHTTPAnswer(header.constData(), body.constData(), int32(body.size()));
        } else {
            qCInfo(lcNivoraQtRS232Tunnel).noquote()
                << "RS232TunnelWorker::handleRequestFromSocket SP_HTTPPath: " + QString::fromUtf8(path.c_str()) +
                       " SP_HTTPeTag: " + QString::fromUtf8(entityTag.c_str());
            m_queue->SetHTTPError(errorText.toUtf8().constData());
        }
        writeResponses();
    }
    writeResponses();
}

bool RS232TunnelWorker::handleSensorCommandFromProxy()
{
    if (!m_queue || m_reopening || !m_queue->IsSensorCommandInQueue())
        return false;
    static const QRegularExpression baudrateCommand(QStringLiteral(R"(BAUDRATE\s([1-9][0-9]+))"));
    XJStringA command;
    while (!m_reopening && m_queue && m_queue->GetNextSensorCommand(command)) {
        const QByteArray bytes = tunnelText(command);
        const QString text = QString::fromUtf8(bytes);
        bool reinitialise = true;
        int baudrate = 0;
        const QRegularExpressionMatch baudrateMatch = baudrateCommand.match(text);
        if (text.startsWith(QLatin1String("IMPORT"), Qt::CaseInsensitive)) {
            reinitialise = false;
        } else if (text.startsWith(QLatin1String("SETDEFAULT"))) {
            reinitialise = false;
            // These two keep the interface settings, and with them the rate.
            const bool keepsInterface = text.startsWith(QLatin1String("SETDEFAULT MEASSETTINGS")) ||
                                        text.startsWith(QLatin1String("SETDEFAULT MATERIAL"));
            if (!keepsInterface)
                baudrate = 921600;
        } else if (baudrateMatch.hasMatch()) {
            reinitialise = false;
            baudrate = baudrateMatch.captured(1).toInt();
        }
        qCInfo(lcNivoraQtRS232Tunnel).noquote()
            << "Generic command (from sensor website via RS232Tunnel): " + maskedCommandText(text);
        m_commandAnswer.clear();
        QString errorText;
        m_commandResult = m_instance->sendCommandWithParameters(
            QStringLiteral("Cmd_Generic"),
            {{QStringLiteral("SP_CmdStr"), bytes}, {QStringLiteral("CP_InitAfterSensorCommand"), reinitialise}},
            {{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue(&m_commandAnswer)}}, &errorText);
        if (m_commandResult != kNoError)
            m_commandAnswer.clear();
        if (baudrate > 0) {
            m_reopenBaudrate = baudrate;
            m_reopenTriesLeft = kTunnelReopenTries - 1;
            m_commandResult = reopenWithBaudrate(baudrate);
            if (m_commandResult != kNoError && m_reopenTriesLeft > 0) {
                // The answer waits for the next tries; the event loop goes on.
                m_reopening = true;
                m_reopenTimer.start();
                return true;
            }
        }
        finishCommand();
    }
    return true;
}

void RS232TunnelWorker::retryReopen()
{
    if (!m_reopening)
        return;
    --m_reopenTriesLeft;
    m_commandResult = reopenWithBaudrate(m_reopenBaudrate);
    if (m_commandResult != kNoError && m_reopenTriesLeft > 0) {
        m_reopenTimer.start();
        return;
    }
    m_reopening = false;
    finishCommand();
    handleWaitingWork();
}

void RS232TunnelWorker::finishCommand()
{
    // Every command taken gets exactly one answer, whatever happened.
    if (!m_queue)
        return;
    m_queue->SetSensorCommandAnswer(XJStringA(m_commandAnswer.constData(), m_commandAnswer.size()));
    writeResponses();
}

void RS232TunnelWorker::handleWaitingWork()
{
    const QList<QTcpSocket*> sockets = m_sockets.keys();
    for (QTcpSocket* socket : sockets) {
        if (m_sockets.contains(socket))
            handleRequestFromSocket(*socket);
    }
    handleSensorCommandFromProxy();
}

ErrorCode RS232TunnelWorker::reopenWithBaudrate(int baudrate)
{
    const ErrorCode closed = m_instance->close();
    if (closed != kNoError)
        return closed;
    QVariantMap parameters = m_instance->openParameters();
    parameters.insert(QStringLiteral("IP_Baudrate"), baudrate);
    m_instance->setOpenParameters(parameters);
    return m_instance->openSensor(parameters);
}

ErrorCode RS232TunnelWorker::openSerialCommunication()
{
    if (m_serialWasOpen)
        return kNoError;
    if (m_trafficLogging || m_instance->loggingEnabled()) {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrana"),
                           QStringLiteral("Sorvex"));
        QString folder = settings.value(QStringLiteral("logFileDir")).toString();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        const QString path =
            folder +
            QStringLiteral("/WebInterface_%1_")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"))) +
            QStringLiteral("%[10].log");
        m_instance->enableLogging(path, 100000);
    } else {
        m_instance->disableLogging();
    }
    QVariantMap parameters = m_instance->openParameters();
    parameters.insert(QStringLiteral("IP_AutomaticMode"), 0);
    return m_instance->openSensor(parameters);
}

void RS232TunnelWorker::closeSerialCommunication()
{
    for (int attempt = 0; attempt < kTunnelCloseAttempts && m_instance->isOpen(); ++attempt)
        m_instance->close();
}

void RS232TunnelWorker::writeResponses()
{
    while (m_queue && m_queue->IsAnswerReady()) {
        int32 length = 0;
        HTTPConnection key = nullptr;
        if (!m_queue->GetAnswer(nullptr, &length, &key))
            return;
        QByteArray bytes(length, '\0');
        bool closeAfter = false;
        if (!m_queue->GetAnswer(bytes.data(), &length, &key, &closeAfter))
            return;
        bytes.truncate(length);
        auto* socket = static_cast<QTcpSocket*>(key);
        if (!m_sockets.contains(socket))
            continue;
        if (m_needsCookie.remove(key)) {
            // Last field of the header, so the status and the sensor's own
            // fields keep their places.
            const int headerEnd = bytes.indexOf("\r\n\r\n");
            if (headerEnd >= 0) {
                bytes.insert(headerEnd,
                             "\r\nSet-Cookie: " + m_cookieName + '=' + m_token + "; HttpOnly; SameSite=Strict; Path=/");
            }
        }
        socket->write(bytes);
        if (closeAfter)
            socket->disconnectFromHost();
    }
}

void RS232TunnelWorker::forgetSocket(QTcpSocket* socket)
{
    m_sockets.remove(socket);
    m_needsCookie.remove(socket);
    if (m_queue)
        m_queue->RemoveConnection(socket);
    socket->disconnect(this);
    socket->deleteLater();
}

void RS232TunnelWorker::handleDisconnection()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket || !m_sockets.contains(socket))
        return;
    // A closed connection is forgotten at once, so connections do not pile up.
    forgetSocket(socket);
    for (bool connected : m_sockets) {
        if (connected)
            return;
    }
    if (!m_serialWasOpen) {
        closeSerialCommunication();
        emit tunnelClosed();
    }
}

void RS232TunnelWorker::shutdownTCPSeverPrivate()
{
    m_reopenTimer.stop();
    m_reopening = false;
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.key();
    }
    m_sockets.clear();
    m_needsCookie.clear();
    delete m_server;
    m_server = nullptr;
    m_queue.reset();
    m_serverRunning = false;
    emit tunnelClosed();
}

void RS232TunnelWorker::closeTunnel()
{
    closeTunnelPrivate();
}

void RS232TunnelWorker::closeTunnelPrivate()
{
    shutdownTCPSeverPrivate();
    if (!m_serialWasOpen) {
        closeSerialCommunication();
        emit tunnelClosed();
    }
}

void RS232TunnelWorker::closeSerialCommunicationPrivate()
{
    closeSerialCommunication();
    emit tunnelClosed();
}

void RS232TunnelWorker::onEnableLogging(bool enable)
{
    if (enable) {
        m_trafficLogging = true;
        return;
    }
    m_instance->disableLogging();
    m_trafficLogging = false;
}

// Tunnel ----------------------------------------------------------------

RS232Tunnel::RS232Tunnel(SensorInstance* instance, QObject* parent) : QObject(parent)
{
    m_thread = new QThread(this);
    m_worker = new RS232TunnelWorker(instance);
    m_thread->start(QThread::InheritPriority);
    m_thread->setObjectName(QStringLiteral("RS232TunnelWorker"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &RS232TunnelWorker::tunnelOpened, this, &RS232Tunnel::forwardTunnelOpened);
    connect(m_worker, &RS232TunnelWorker::tunnelClosed, this, &RS232Tunnel::forwardTunnelClosed);
    connect(this, &RS232Tunnel::enableLogging, m_worker, &RS232TunnelWorker::onEnableLogging);
}

RS232Tunnel::~RS232Tunnel()
{
    // The worker shuts down in its thread as the thread ends; pending
    // re-open tries are dropped with the event loop.
    m_thread->quit();
    if (!m_thread->wait(2000)) {
        qCWarning(lcNivoraQtRS232Tunnel) << "RS232Tunnel: the worker takes longer than 2 s to shut down";
        m_thread->wait();
    }
}

template <typename Call>
void RS232Tunnel::inWorker(Call&& call)
{
    if (QThread::currentThread() == m_thread)
        call();
    else
        QMetaObject::invokeMethod(m_worker, std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

void RS232Tunnel::startTunnelServer(QUrl& outUrl)
{
    inWorker([&] { m_worker->startTunnelServer(outUrl); });
}

bool RS232Tunnel::isTunnelServerRunning()
{
    bool running = false;
    inWorker([&] { running = m_worker->isTunnelServerRunning(); });
    return running;
}

bool RS232Tunnel::isSerialCommunicationOpen()
{
    bool open = false;
    inWorker([&] { open = m_worker->isSerialCommunicationOpen(); });
    return open;
}

QUrl RS232Tunnel::url()
{
    QUrl address;
    inWorker([&] { address = m_worker->url(); });
    return address;
}

void RS232Tunnel::closeTunnel()
{
    inWorker([&] { m_worker->closeTunnel(); });
}

}  // namespace NivoraQt
