#pragma once

// Loopback peers for the live-link tests: a master register whose every HTTP answer the test scripts
// (status, body, delay, silence, a cut connection) and that accepts WebSocket upgrades on "/ws"; a TCP
// server that accepts and never answers; a port where nobody listens; and the simulator started on a free
// port. Everything listens on 127.0.0.1 only.

#include "mesh_client/velta_satellite_client.h"
#include "support/fake_platform.h"
#include "velta_master_simulator.h"

#include <QHttpServer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velta::testing::live {

struct ScriptedRequest {
    QString method;
    QString path;
    QString query; // percent-encoded, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 atMs = 0;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

struct ScriptedReply {
    enum class Mode {
        answer, // status and body, after `delay`
        silent, // never answers (the client's deadline decides)
        cut,    // closes the connection without an answer
    };
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};
    Mode mode = Mode::answer;

    static ScriptedReply json(int status, const QByteArray& body) { return {status, body}; }
    static ScriptedReply silence() { return {0, {}, {}, {}, Mode::silent}; }
    static ScriptedReply cutConnection() { return {0, {}, {}, {}, Mode::cut}; }
};

class ScriptedMaster : public QObject {
    Q_OBJECT

public:
    ScriptedMaster();
    ~ScriptedMaster() override;

    bool start();
    quint16 port() const { return _port; }
    QString baseUrl() const;

    // Answers every HTTP request; unknown requests get 404 by default.
    std::function<ScriptedReply(const ScriptedRequest&)> handler;
    // When false, "/ws" upgrades are refused with 503.
    bool acceptWebSockets = true;
    // Texts sent on every accepted socket at once, right behind the handshake.
    QStringList greeting;

    QList<ScriptedRequest> requests() const { return _requests; }
    QList<ScriptedRequest> requestsTo(const QString& path) const;
    int openSocketCount() const;
    QStringList webSocketMessages() const { return _messages; }
    // Cuts every accepted socket without a close frame.
    void dropWebSockets();

signals:
    void requestSeen(const velta::testing::live::ScriptedRequest& request);

private:
    void _handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    ScriptedRequest _record(const QHttpServerRequest& request);

    std::unique_ptr<QHttpServer> _http;
    quint16 _port = 0;
    QList<ScriptedRequest> _requests;
    QList<QPointer<QWebSocket>> _sockets;
    QStringList _messages;
    std::vector<std::shared_ptr<QHttpServerResponder>> _held;
};

// Accepts connections and never sends a byte: a WebSocket opening against it never completes.
class SilentTcpServer : public QObject {
    Q_OBJECT

public:
    bool start();
    quint16 port() const { return _server.serverPort(); }
    int acceptedCount() const { return _accepted; }
    // Connections the client has closed (or aborted) by now.
    int closedCount() const { return _closed; }

private:
    QTcpServer _server;
    int _accepted = 0;
    int _closed = 0;
};

// A port on 127.0.0.1 where nobody listens (connections are refused).
quint16 refusedPort();
// A UDP port that is free right now, for the discovery the client starts by itself.
quint16 freeUdpPort();

std::unique_ptr<sim::VeltaMasterSimulator> startSimulator(sim::MasterSimConfig config = {});

// The client's durations scaled down; the reconnection step stays long unless a test shortens it.
VeltaSatelliteClient::Timings fastTimings();

// A client over the given layers (nothing started), its discovery on a free port so that it never
// meets another test's.
std::unique_ptr<VeltaSatelliteClient> makeClient(const FakePlatform& fake,
                                                 VeltaSatelliteClient::Timings timings = fastTimings(),
                                                 VeltaSatelliteClient::Clock clock = {});

// A lease the simulator or a scripted master could have granted.
LanLeaseToken sampleLease(const QString& deviceId, qint64 validUntilMs);

// Body keys of a JSON object, in order.
QStringList jsonKeys(const QByteArray& json);

} // namespace velta::testing::live
