/*
 * Gives live-link tests local peers for a client and builds the clients, simulators and leases
 * they use. An HTTP request is recorded first and then passed to the test's handler, whose reply
 * decides whether bytes go out now, later or not at all. "/ws" has its own route that bypasses the
 * handler: the request is recorded, then either refused or left to the server to upgrade. Start
 * must succeed before the port or base URL is read, because the port is 0 until then. The helper
 * functions fix ports and durations so that tests neither collide nor wait long.
 */
#include "support_live_servers.h"

#include "core/models/json_readers.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace velta::testing::live {

using namespace std::chrono_literals;

QByteArray ScriptedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    // Absent and empty look the same here; hasHeader tells them apart.
    return {};
}

bool ScriptedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

ScriptedMaster::ScriptedMaster() {
    handler = [](const ScriptedRequest&) {
        return ScriptedReply::json(404, R"({"error_code":"NOT_FOUND"})");
    };
}

ScriptedMaster::~ScriptedMaster() {
    // The sockets report back to this object, so they are cut while its members still exist, and
    // before the HTTP server goes.
    dropWebSockets();
    _http.reset();
}

bool ScriptedMaster::start() {
    auto tcp = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free port, so the number is known only once listening has
    // succeeded.
    if (!tcp->listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    _port = tcp->serverPort();
    _http = std::make_unique<QHttpServer>();
    // Ownership of the listening server passes to the HTTP server here, which is why the port was
    // read beforehand.
    _http->bind(tcp.release());
    connect(_http.get(), &QHttpServer::newWebSocketConnection, this, [this] {
        // One signal can stand for several upgraded sockets, so the queue is emptied each time.
        while (_http && _http->hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> owned = _http->nextPendingWebSocketConnection();
            if (!owned) {
                break;
            }
            QWebSocket* socket = owned.release();
            // After release nothing owns the socket, so it becomes a child of this object. A
            // disconnect deletes it earlier, and the QPointer in _sockets then turns null instead
            // of dangling.
            socket->setParent(this);
            _sockets.append(socket);
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this](const QString& text) { _messages.append(text); });
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            for (const QString& text : std::as_const(greeting)) {
                socket->sendTextMessage(text);
            }
        }
    });
    _http->route(
        QStringLiteral("/ws"), [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            _record(request);
            if (!acceptWebSockets) {
                responder.write(QByteArrayLiteral(R"({"error_code":"WEBSOCKET_UNAVAILABLE"})"),
                                "application/json", QHttpServerResponder::StatusCode::ServiceUnavailable);
            }
            // Writing nothing lets the server upgrade the connection.
        });
    _http->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        _handle(request, std::move(responder));
    });
    return true;
}

QString ScriptedMaster::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

ScriptedRequest ScriptedMaster::_record(const QHttpServerRequest& request) {
    ScriptedRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        r.method = QStringLiteral("GET");
        break;
    case QHttpServerRequest::Method::Post:
        r.method = QStringLiteral("POST");
        break;
    default:
        r.method = QStringLiteral("OTHER");
        break;
    }
    // The path carries no query, so a request for "/ws?token=x" is found under "/ws".
    r.path = request.url().path();
    r.query = request.url().query(QUrl::FullyEncoded);
    r.headers = request.headers();
    r.body = request.body();
    r.atMs = QDateTime::currentMSecsSinceEpoch();
    _requests.append(r);
    // The signal fires before the handler has picked a reply, so a slot runs while the client is
    // still waiting.
    emit requestSeen(r);
    return r;
}

void ScriptedMaster::_handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const ScriptedRequest recorded = _record(request);
    const ScriptedReply reply = handler(recorded);
    // Shared ownership lets both _held and the delayed send keep the responder. A silent request's
    // responder therefore lives as long as this master, and the request simply stays open.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    _held.push_back(held);
    switch (reply.mode) {
    case ScriptedReply::Mode::silent:
        return;
    case ScriptedReply::Mode::cut:
        if (QTcpSocket* socket = held->socket()) {
            socket->abort();
        }
        return;
    case ScriptedReply::Mode::answer:
        break;
    }
    // The client may give up during the delay. The QPointer is null once the socket is deleted,
    // and the send then does nothing.
    QPointer<QTcpSocket> socket = held->socket();
    const auto send = [held, socket, reply] {
        if (!socket) {
            return;
        }
        held->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        if (!reply.contentType.isEmpty()) {
            held->writeHeader("Content-Type", reply.contentType);
        }
        // The reply is written piece by piece, so its length must be stated by hand: a body of
        // "{}" gives 2.
        held->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        held->writeBody(reply.body);
    };
    if (reply.delay.count() <= 0) {
        send();
    } else {
        // With this object as context, the timer is dropped if the master is destroyed before the
        // delay ends.
        QTimer::singleShot(reply.delay, this, send);
    }
}

QList<ScriptedRequest> ScriptedMaster::requestsTo(const QString& path) const {
    QList<ScriptedRequest> out;
    for (const ScriptedRequest& r : _requests) {
        if (r.path == path) {
            out.append(r);
        }
    }
    return out;
}

int ScriptedMaster::openSocketCount() const {
    int open = 0;
    for (const QPointer<QWebSocket>& s : _sockets) {
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            ++open;
        }
    }
    return open;
}

void ScriptedMaster::dropWebSockets() {
    // The list is emptied before the first abort, so handlers that run during an abort see no old
    // entries and the loop walks its own copy.
    for (const QPointer<QWebSocket>& s : std::exchange(_sockets, {})) {
        if (s) {
            s->abort();
        }
    }
}

bool SilentTcpServer::start() {
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            ++_accepted;
            // Both counters move only when the event loop runs, so a test has to wait for them
            // rather than read them straight after a call.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++_closed;
                socket->deleteLater();
            });
        }
    });
    return _server.listen(QHostAddress::LocalHost, 0);
}

quint16 refusedPort() {
    QTcpServer probe;
    // Listening and closing again yields a number that was free a moment ago and now has no
    // listener behind it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    // The probe gives the port back when it goes out of scope, so the client can bind it
    // afterwards.
    return probe.localPort();
}

std::unique_ptr<sim::VeltaMasterSimulator> startSimulator(sim::MasterSimConfig config) {
    // These four fields replace whatever the caller set; others, such as pairingCode, pass through
    // unchanged.
    config.host = QHostAddress::LocalHost;
    config.port = 0;
    config.announce = false;
    config.wsPingInterval = std::chrono::hours(1);
    auto simulator = std::make_unique<sim::VeltaMasterSimulator>(std::move(config));
    QString error;
    if (!simulator->start(&error)) {
        qWarning("simulator did not start: %s", qPrintable(error));
        return nullptr;
    }
    return simulator;
}

// A request without an answer costs a test two seconds at most, while the hour-long steps keep
// timers from firing in the middle of it.
VeltaSatelliteClient::Timings fastTimings() {
    VeltaSatelliteClient::Timings t;
    t.requestTimeout = 2000ms;
    t.webSocketOpenTimeout = 2000ms;
    t.heartbeatInterval = std::chrono::hours(1); // ticks are driven by hand unless a test shortens it
    t.heartbeatSilenceLimit = 75000ms;
    t.reconnectStep = std::chrono::hours(1); // no reconnection fires unless a test shortens it
    t.failoverProbeTimeout = 1000ms;
    t.subnetProbeTimeout = 200ms;
    return t;
}

std::unique_ptr<VeltaSatelliteClient> makeClient(const FakePlatform& fake,
                                                 VeltaSatelliteClient::Timings timings,
                                                 VeltaSatelliteClient::Clock clock) {
    auto client = std::make_unique<VeltaSatelliteClient>(fake.services, timings, std::move(clock));
    // Set before anything is started, so discovery never opens on the default port.
    client->setDiscoveryPort(freeUdpPort());
    return client;
}

LanLeaseToken sampleLease(const QString& deviceId, qint64 validUntilMs) {
    LanLeaseToken lease;
    lease.deviceId = deviceId;
    lease.deviceName = QStringLiteral("Velta KDS");
    lease.clientName = QStringLiteral("Bistro Atlas");
    lease.masterIp = QStringLiteral("127.0.0.1");
    lease.currencySymbol = QStringLiteral("MAD");
    // The lease lasts one hour: if it ends one hour from now, it was issued now. The signature
    // below is a fixed text that no register computed.
    lease.issuedAtMs = validUntilMs - 3600 * 1000;
    lease.validUntilMs = validUntilMs;
    lease.signature = QStringLiteral("c2lnbmF0dXJl");
    return lease;
}

QStringList jsonKeys(const QByteArray& json) {
    QStringList keys;
    const std::optional<boost::json::value> parsed = json_readers::parseJson(QString::fromUtf8(json));
    if (parsed && parsed->is_object()) {
        // Boost.JSON walks an object in insertion order, so the list follows the order in the
        // text. Anything but an object gives an empty list.
        for (const auto& entry : parsed->as_object()) {
            keys.append(json_readers::toQString(std::string_view(entry.key().data(), entry.key().size())));
        }
    }
    return keys;
}

} // namespace velta::testing::live
