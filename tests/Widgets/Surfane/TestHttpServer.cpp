/*
 * Each accepted socket collects bytes in its own buffer until a request head is complete; the path
 * is then counted, announced by signal, and either answered at once or parked until release().
 * Both ways end in answer(), which looks the route up only then, so a route changed while a
 * request is parked decides its reply.
 */
#include "TestHttpServer.h"

#include <QHostAddress>

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system pick a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection may stand for several waiting connections.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

TestHttpServer::~TestHttpServer()
{
    // The sockets report their end while being destroyed; they must not find
    // the tables gone.
    m_server.close();
    // The accepted sockets are children of m_server, which is destroyed after the tables.
    const auto sockets = m_server.findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TestHttpServer::page(const QByteArray& path, const QByteArray& html, int status)
{
    Route r;
    r.status = status;
    r.body = html;
    route(path, r);
}

void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A head can arrive in pieces; the buffer keeps them until the blank line is in.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    const QByteArray requestLine = lines.value(0).trimmed();
    QByteArray authorization;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("authorization:"))
            authorization = line.mid(line.indexOf(':') + 1).trimmed();
    }
    const QList<QByteArray> parts = requestLine.split(' ');
    QByteArray path = parts.value(1);
    // "GET /a?x=1 HTTP/1.1" counts and routes as "/a".
    path = path.left(path.indexOf('?') >= 0 ? path.indexOf('?') : path.size());
    m_requests[path] += 1;
    emit requestReceived(path);
    // An unknown path gives a default Route, not held, and goes on to the 404.
    if (m_routes.value(path).held) {
        m_held.append({QPointer<QTcpSocket>(socket), path, authorization});
        return;
    }
    answer(socket, path, authorization);
}

void TestHttpServer::answer(QTcpSocket* socket, const QByteArray& path, const QByteArray& authorization)
{
    Route r;
    if (m_routes.contains(path)) {
        r = m_routes.value(path);
        // Compared whole, scheme included: "Basic abc" does not match "abc".
        if (!r.authorization.isEmpty() && r.authorization != authorization) {
            r.status = 401;
            r.body = "<html><head><title>Unauthorized</title></head><body>Unauthorized</body></html>";
            r.headers = {{"WWW-Authenticate", "Basic realm=\"Sensor\""}};
        }
    } else {
        r.status = 404;
        r.body = "<html><head><title>Not found</title></head><body>Not found</body></html>";
    }
    QByteArray response = "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n";
    response += "Content-Type: " + r.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto& header : qAsConst(r.headers))
        response += header.first + ": " + header.second + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += r.body;
    socket->write(response);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

void TestHttpServer::release()
{
    const auto held = m_held;
    m_held.clear();
    for (const auto& entry : held) {
        // Null when the client left and its socket was deleted meanwhile.
        if (entry.socket)
            answer(entry.socket, entry.path, entry.authorization);
    }
}
