/*
 * Answers HTTP requests on the loopback address with replies chosen by the test, one request per
 * connection. Each accepted socket collects bytes in its own buffer until the headers and the
 * announced body are complete; the request is then recorded and passed to the handler. A reply is
 * sent at once and ends the connection, while no reply parks the socket until releaseHeld(). All
 * of this runs from Qt signals, so an event loop must be running.
 */
#include "support_canned_http_server.h"

#include <QHostAddress>

#include <algorithm>
#include <utility>

namespace velta::testing {

std::optional<QByteArray> CannedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

CannedHttpServer::CannedHttpServer() {
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { _accept(); });
}

CannedHttpServer::~CannedHttpServer() {
    _server.close();
    // Sockets go before the members their slots use: a socket closing in its destructor still signals.
    for (QTcpSocket* socket : _server.findChildren<QTcpSocket*>()) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        delete socket;
    }
}

bool CannedHttpServer::listen() {
    return _server.listen(QHostAddress::LocalHost, 0);
}

QString CannedHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 CannedHttpServer::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A client that gave up leaves a null or disconnected entry in the list, which is not counted.
int CannedHttpServer::heldCount() const {
    int open = 0;
    for (const QPointer<QTcpSocket>& socket : _held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            ++open;
        }
    }
    return open;
}

void CannedHttpServer::releaseHeld(const CannedReply& reply) {
    // The list is emptied before anything is sent, so no socket is answered twice and a request
    // held meanwhile goes into a new list.
    const QList<QPointer<QTcpSocket>> held = std::exchange(_held, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            _send(socket, reply);
        }
    }
}

void CannedHttpServer::_accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        socket->setParent(&_server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { _read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CannedHttpServer::_read(QTcpSocket* socket) {
    QByteArray& buffer = _buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    CannedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            contentLength = value.toLongLong();
        }
    }
    // The 4 is the blank line that ends the headers. With headerEnd at 100 and a body of 20,
    // nothing happens until 124 bytes are there; the buffer keeps them for the next readyRead.
    if (buffer.size() < headerEnd + 4 + contentLength) {
        return;
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    requests.append(request);

    // Without a handler the default reply is sent; a handler returning nullopt holds the request.
    const std::optional<CannedReply> reply =
        handler ? handler(request) : std::optional<CannedReply>(CannedReply{});
    if (!reply.has_value()) {
        _held.append(socket);
        peakHeld = std::max(peakHeld, heldCount());
        return;
    }
    _send(socket, *reply);
}

void CannedHttpServer::_send(QTcpSocket* socket, const CannedReply& reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
    if (!reply.contentType.isEmpty()) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + reply.body);
    // Qt closes the socket only after the pending bytes are written, so the reply is not cut
    // short.
    socket->disconnectFromHost();
}

} // namespace velta::testing
