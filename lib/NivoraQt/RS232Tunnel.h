// The serial web-interface tunnel: a small HTTP server on the loopback
// address whose requests become driver commands on a serial sensor's own
// instance ("Get_HTTP" for pages, "Cmd_Generic" for posted command lines).
//
// RS232Tunnel lives in the thread that made it and calls its worker with
// blocking queued calls. RS232TunnelWorker lives in a thread of its own and
// owns the server, the browser sockets and the request queue; everything of
// it runs in that thread, so it needs no lock of its own. It never sleeps
// in its event loop: the pauses between re-opens of the serial link are
// timers, so a blocking call from the GUI waits at most for one exchange
// with the sensor.
//
// Access: the URL carries a random token made at every start; a browser's
// first answer turns it into an HttpOnly, SameSite=Strict cookie. A request
// without token or cookie, for another Host than 127.0.0.1:<port>, or a
// POST from a foreign Origin gets 403 and reaches nothing.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

class QThread;
class QTcpServer;
class QTcpSocket;
class HTTPRequestQueue;
struct HTTPRequestHead;

namespace NivoraQt {

class SensorInstance;

class RS232TunnelWorker : public QObject {
    Q_OBJECT

public:
    explicit RS232TunnelWorker(SensorInstance* instance);
    ~RS232TunnelWorker() override;

signals:
    void tunnelOpened();
    void tunnelClosed();

public slots:
    void startTunnelServer(QUrl& outUrl);
    bool isTunnelServerRunning() const { return m_serverRunning; }
    bool isSerialCommunicationOpen();
    QUrl url() const { return m_url; }
    void closeTunnel();
    void onEnableLogging(bool enable);

private slots:
    void closeTunnelPrivate();
    void closeSerialCommunicationPrivate();
    void shutdownTCPSeverPrivate();

private:
    void handleNewConnection();
    void handleIncomingData();
    void handleDisconnection();
    void handleRequestFromSocket(QTcpSocket& socket);
    bool handleSensorCommandFromProxy();
    void handleWaitingWork();
    ErrorCode openSerialCommunication();
    ErrorCode reopenWithBaudrate(int baudrate);
    void retryReopen();
    void finishCommand();
    void closeSerialCommunication();
    void writeResponses();
    int filterRequest(const HTTPRequestHead& head, void* connection);
    void forgetSocket(QTcpSocket* socket);

    SensorInstance* const m_instance;
    bool m_serverRunning = false;
    bool m_serialWasOpen = false;
    QUrl m_url;
    std::unique_ptr<HTTPRequestQueue> m_queue;
    QTcpServer* m_server = nullptr;
    QMap<QTcpSocket*, bool> m_sockets;
    bool m_trafficLogging = false;

    QByteArray m_token;
    QByteArray m_expectedHost;
    QByteArray m_cookieName;
    QSet<void*> m_needsCookie;

    // A command whose baud-rate change re-opens the serial link: its answer
    // waits until the re-open succeeded or the tries are used up.
    bool m_reopening = false;
    int m_reopenBaudrate = 0;
    int m_reopenTriesLeft = 0;
    ErrorCode m_commandResult = kNoError;
    QByteArray m_commandAnswer;
    QTimer m_reopenTimer{this};
};

class RS232Tunnel : public QObject {
    Q_OBJECT

public:
    RS232Tunnel(SensorInstance* instance, QObject* parent = nullptr);
    // Stops the worker (pending re-open tries included) and waits for it.
    ~RS232Tunnel() override;

signals:
    void forwardTunnelClosed();
    void forwardTunnelOpened();
    void enableLogging(bool enable);

public slots:
    void startTunnelServer(QUrl& outUrl);
    bool isTunnelServerRunning();
    bool isSerialCommunicationOpen();
    QUrl url();
    void closeTunnel();

private:
    template <typename Call>
    void inWorker(Call&& call);

    QThread* m_thread = nullptr;
    RS232TunnelWorker* m_worker = nullptr;
};

// A posted command line as the log shows it: the arguments of a login or
// password line are "***".
QString maskedCommandText(const QString& text);

}  // namespace NivoraQt
