#pragma once

// A bare HTTP/1.1 server on 127.0.0.1 for tests that need answers the simulator never gives: any status,
// body or content type, or no answer at all until the test releases it. One request per connection.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace velta::testing {

struct CannedRequest {
    QByteArray method;
    QByteArray target; // the request line's target, exactly as sent (still percent-encoded)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header of that name (case-insensitive); none when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

struct CannedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
};

class CannedHttpServer {
public:
    // Decides each answer; none holds the request open until `releaseHeld` (or the client gives up).
    using Handler = std::function<std::optional<CannedReply>(const CannedRequest&)>;

    CannedHttpServer();
    ~CannedHttpServer();
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    bool listen();
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const;

    // Answers every held request with `reply`.
    void releaseHeld(const CannedReply& reply = {});
    // Requests still waiting for their answer on an open connection.
    int heldCount() const;

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

    Handler handler;
    QList<CannedRequest> requests;
    int peakHeld = 0;

private:
    void _accept();
    void _read(QTcpSocket* socket);
    static void _send(QTcpSocket* socket, const CannedReply& reply);

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<QPointer<QTcpSocket>> _held;
};

} // namespace velta::testing
