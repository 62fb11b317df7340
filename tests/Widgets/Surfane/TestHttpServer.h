#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// Minimal HTTP/1.1 server on 127.0.0.1 with an ephemeral port. Answers each
// request from a route table and closes the connection; a held route keeps the
// request open until release() is called.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool held = false;
        // Value of the Authorization header the route demands; 401 otherwise.
        QByteArray authorization;
    };

    TestHttpServer();
    ~TestHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    void route(const QByteArray& path, const Route& route) { m_routes.insert(path, route); }
    void page(const QByteArray& path, const QByteArray& html, int status = 200);

    int requests(const QByteArray& path) const { return m_requests.value(path); }
    // Answers every request held so far.
    void release();

Q_SIGNALS:
    void requestReceived(const QByteArray& path);

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& path, const QByteArray& authorization = QByteArray());

    QTcpServer m_server;
    QMap<QByteArray, Route> m_routes;
    QHash<QByteArray, int> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray path;
        QByteArray authorization;
    };
    QList<Held> m_held;
};
