/*
 * Runs the simulated register: an HTTP server and a WebSocket channel on one port, over shared
 * leases, restaurant data, media and an update package. A plain request is recorded, routed to a
 * reply, and then sent at once, delayed or held. A WebSocket request is checked against the leases
 * in the route and again on the finished socket before the hub adopts it. Changes reach the
 * displays as events broadcast through the hub. start() prepares the data before it opens the
 * port, and stopListening() can be followed by startListening() on the same port.
 */
#include "velta_master_simulator.h"

#include "sim_seed_data.h"
#include "sim_state_file.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace velta::sim {

namespace {

constexpr int kMaxLoggedRequests = 5000;

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// A null payload leaves the key out altogether instead of sending it as null.
QString envelopeText(const QString& event, const bj::value& payload) {
    bj::object o{{"event", toJson(event)}};
    if (!payload.is_null()) {
        o["payload"] = payload;
    }
    return QString::fromUtf8(toBytes(o));
}

} // namespace

// The restaurant reads its time from the leases, so both follow one clock. A configured seed makes
// the sequence of random draws repeatable; without one, the system generator supplies it.
VeltaMasterSimulator::VeltaMasterSimulator(MasterSimConfig config, QObject* parent)
    : QObject(parent)
    , _config(std::move(config))
    , _restaurant([this] { return _leases.nowMs(); })
    , _random(_config.seed.value_or(QRandomGenerator::system()->generate())) {
    _leases.setIdentity(_config.identity);
    _leases.setValidity(_config.leaseValidity);
    _leases.setPairingCode(_config.pairingCode);
    _downloadMode = _config.downloadMode;
    _restaurant.reset(_config.identity);
    // This has to follow reset(), because the URL is written into the snapshot that reset()
    // prepares.
    setStandbyUrl(_config.standbyUrl);
    _hub.setPingInterval(_config.wsPingInterval);
    _hub.setSnapshotProvider([this] { return snapshot(); });
    connect(&_hub, &SimWebSocketHub::connected, this, &VeltaMasterSimulator::webSocketConnected);
    connect(&_hub, &SimWebSocketHub::disconnected, this, &VeltaMasterSimulator::webSocketDisconnected);
    connect(&_hub, &SimWebSocketHub::messageReceived, this, &VeltaMasterSimulator::webSocketMessageReceived);
    _announcer.setTarget(_config.announceHost, _config.announcePort);
    _announcer.setInterval(_config.announceInterval);
    _announcer.setPayload([this] { return _announcement(); });
    connect(&_ticketTimer, &QTimer::timeout, this, [this] { serviceTurn(); });
}

VeltaMasterSimulator::~VeltaMasterSimulator() {
    stopListening();
}

// The first step that fails ends the start and leaves its message in error. Listening comes last
// among them, so no display can connect before media, leases and update are ready, and the
// announcer starts only once the port is known.
bool VeltaMasterSimulator::start(QString* error) {
    if (_config.mediaFolder.isEmpty()) {
        _media.loadBuiltIn();
    } else if (!_media.loadFolder(_config.mediaFolder, error)) {
        return false;
    }
    if (!_restoreState(error) || !_update.build(_config.update, error) || !startListening(error)) {
        return false;
    }
    if (_config.announce) {
        _announcer.start();
    }
    // The timer fires at half the configured interval: 10 s gives a turn every 5 s. An interval of
    // 1 ms would halve to 0, so the period is held at 1 ms or more.
    if (_config.ticketInterval && _config.ticketInterval->count() > 0) {
        _ticketTimer.start(std::max(std::chrono::milliseconds(1), *_config.ticketInterval / 2));
    }
    return true;
}

// Without a state file path nothing is restored or saved. A file that does not exist yet is a
// normal first run; one that cannot be read or understood stops the start, since the next save
// would overwrite the pairings in it.
bool VeltaMasterSimulator::_restoreState(QString* error) {
    if (_config.stateFile.isEmpty()) {
        return true;
    }
    const SimStateFileRead read = readStateFile(_config.stateFile);
    const bj::object* leases = read.state ? objectMember(*read.state, "leases") : nullptr;
    if (read.state && !(leases && _leases.restoreState(*leases))) {
        if (error) {
            *error = _config.stateFile + QStringLiteral(" is not a simulator state file; remove it to start "
                                                        "afresh (paired displays will pair again)");
        }
        return false;
    }
    if (!read.problem.isEmpty()) {
        if (error) {
            *error = read.problem;
        }
        return false;
    }
    // Saving is hooked up only after the restore, so it cannot write a half-restored state. The
    // save that follows creates the file on a first run.
    _leases.setOnChange([this] { _saveState(); });
    _saveState();
    return true;
}

// A failed save only logs a warning: the simulator keeps running with its leases in memory, and
// they are lost at the next restart.
void VeltaMasterSimulator::_saveState() {
    QString error;
    if (!writeStateFile(_config.stateFile, bj::object{{"version", 1}, {"leases", _leases.state()}}, &error)) {
        qWarning().noquote() << "velta_master_sim: the pairing state is not kept:" << error;
    }
}

// Calling this while already listening succeeds and changes nothing.
bool VeltaMasterSimulator::startListening(QString* error) {
    if (_http) {
        return true;
    }
    auto tcp = std::make_unique<QTcpServer>();
    // A port used before wins over the configured one. With port 0 the system may pick 50123, and
    // a restart then asks for 50123 again, so displays that know the address can return.
    const quint16 wanted = _port != 0 ? _port : _config.port;
    if (!tcp->listen(_config.host, wanted)) {
        if (error) {
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(_config.host.toString())
                         .arg(wanted)
                         .arg(tcp->errorString());
        }
        return false;
    }
    // The port is read while tcp is still held here, since the next steps hand the socket server
    // over to _http.
    _port = tcp->serverPort();
    _http = std::make_unique<QHttpServer>();
    _http->bind(tcp.release());
    // Upgrading /ws on the same port needs a connected slot and a /ws route that writes nothing.
    connect(_http.get(), &QHttpServer::newWebSocketConnection, this,
            &VeltaMasterSimulator::_acceptWebSockets);
    _http->route(QStringLiteral("/ws"),
                 [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                     _handleUpgradeRoute(request, std::move(responder));
                 });
    // Every other request goes through our own routing, so that unknown paths and wrong methods get
    // a JSON answer and every answer can be delayed or failed on demand.
    _http->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        _handle(request, std::move(responder));
    });
    return true;
}

// The WebSockets are dropped explicitly because the hub owns them and destroying the HTTP server
// would not close them. _port is kept for a later restart.
void VeltaMasterSimulator::stopListening() {
    _hub.dropAll();
    // Their connections go with the server: nothing will answer them.
    _heldAnswers.clear();
    _http.reset();
}

// Empty when listening on all interfaces, as a wildcard is not an address a client can connect to.
// baseUrl() then falls back to loopback, which works only on this machine.
QString VeltaMasterSimulator::_boundHostText() const {
    const bool any = _config.host == QHostAddress::Any || _config.host == QHostAddress::AnyIPv4 ||
                     _config.host == QHostAddress::AnyIPv6;
    return any ? QString() : _config.host.toString();
}

QString VeltaMasterSimulator::baseUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(_boundHostText().isEmpty() ? QStringLiteral("127.0.0.1") : _boundHostText());
    url.setPort(_port);
    return url.toString();
}

// Moves the time of the leases and the restaurant together. Request records keep the real system
// time.
void VeltaMasterSimulator::setClock(std::function<qint64()> nowMs) {
    _leases.setClock(std::move(nowMs));
}

SimRequestRecord VeltaMasterSimulator::_record(const QHttpServerRequest& request) {
    SimRequestRecord r;
    r.method = methodName(request.method());
    r.url = request.url();
    r.path = r.url.path(QUrl::FullyDecoded);
    r.query = r.url.query(QUrl::FullyEncoded);
    r.headers = request.headers();
    r.body = request.body();
    r.atMs = QDateTime::currentMSecsSinceEpoch();
    // The path is split while still encoded and each piece is decoded afterwards, so an escaped
    // slash stays inside its segment: /orders/KO%2F1 gives "orders" and "KO/1", whereas r.path
    // reads /orders/KO/1.
    const QString encodedPath = r.url.path(QUrl::FullyEncoded);
    for (const QString& segment : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        r.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    }
    if (_requests.size() >= kMaxLoggedRequests) {
        _requests.removeFirst();
    }
    _requests.append(r);
    if (_config.verbose) {
        // Never the query: the WebSocket's carries the lease token.
        qDebug().noquote() << "[VeltaMasterSim]" << r.method << r.path;
    }
    Q_EMIT requestReceived(r);
    return r;
}

// Routing runs before any delay or hold, so a request takes effect at once and only its answer is
// late.
void VeltaMasterSimulator::_handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    const SimRequestRecord record = _record(request);
    _answer(record, std::move(responder), _route(record));
}

// A hold takes precedence over a delay. The responder can be moved but not copied, so a shared
// pointer carries it until the answer is due, while the QPointer turns null if the connection is
// destroyed in the meantime.
void VeltaMasterSimulator::_answer(const SimRequestRecord& request, QHttpServerResponder&& responder,
                                   SimReply reply) {
    if (_holdPrefix && request.path.startsWith(*_holdPrefix)) {
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket = held->socket();
        _heldAnswers.push_back({std::move(held), socket, std::move(reply)});
        return;
    }
    const auto delay = _delayFor(request.path);
    if (delay.count() <= 0) {
        _send(responder, reply);
        return;
    }
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    QTimer::singleShot(delay, this, [held, socket, reply = std::move(reply)] {
        if (socket) { // the display may have given up waiting
            _send(*held, reply);
        }
    });
}

// Without a Content-Length the client can find the end of the body only by the connection closing,
// so the header announces that. disconnectFromHost() sends what is still buffered before it
// closes.
void VeltaMasterSimulator::_send(QHttpServerResponder& responder, const SimReply& reply) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    if (!reply.withoutContentLength) {
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    } else {
        responder.writeHeader("Connection", "close");
    }
    for (const auto& [key, value] : reply.headers) {
        responder.writeHeader(key, value);
    }
    responder.writeBody(reply.body);
    if (reply.withoutContentLength && responder.socket()) {
        responder.socket()->disconnectFromHost(); // the end of the body is the end of the connection
    }
}

std::chrono::milliseconds VeltaMasterSimulator::_delayFor(const QString& path) const {
    if (_delay.count() <= 0 || !path.startsWith(_delayPrefix)) {
        return std::chrono::milliseconds(0);
    }
    return _delay;
}

// One delay applies at a time, and a new call replaces it. An empty prefix matches every path, and
// a zero delay turns it off.
void VeltaMasterSimulator::setResponseDelay(std::chrono::milliseconds delay, const QString& pathPrefix) {
    _delay = delay;
    _delayPrefix = pathPrefix;
}

// A new prefix replaces the former one, but answers already held stay held until
// releaseHeldResponses().
void VeltaMasterSimulator::holdResponses(const QString& pathPrefix) {
    _holdPrefix = pathPrefix;
}

void VeltaMasterSimulator::releaseHeldResponses() {
    // The prefix is cleared first so that new requests are no longer held. The waiting answers
    // then go out in order of arrival, without the configured delay.
    _holdPrefix.reset();
    std::vector<HeldAnswer> held;
    held.swap(_heldAnswers);
    for (HeldAnswer& answer : held) {
        if (answer.socket) { // the display may have given up waiting
            _send(*answer.responder, answer.reply);
        }
    }
}

// A negative count becomes the largest int, in practice no limit.
void VeltaMasterSimulator::setWriteFailure(int status, int count) {
    _writeFailureStatus = status;
    _writeFailureCount = count < 0 ? std::numeric_limits<int>::max() : count;
}

// Returns none when the socket may open, otherwise the reply that refuses it. An invalid lease and
// a lease used under another device id both end in the same 401 at the bottom: a lease for A with
// device_id=B is refused, while one without device_id passes.
std::optional<SimReply> VeltaMasterSimulator::_webSocketRefusal(const QUrlQuery& query) const {
    if (_rejectWebSockets) {
        return SimReply::error(503, "WEBSOCKET_UNAVAILABLE",
                               QStringLiteral("Liaison temps réel indisponible sur la caisse principale."));
    }
    const auto verdict = _leases.verify(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded));
    const QString deviceId = query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded);
    switch (verdict.check) {
    case SimLeaseCheck::Missing:
        return SimReply::error(401, "MISSING_TOKEN", QStringLiteral("Jeton de session manquant."));
    case SimLeaseCheck::Revoked:
        return SimReply::error(403, "DEVICE_REVOKED",
                               QStringLiteral("Cet appareil a été révoqué par la caisse principale."));
    case SimLeaseCheck::Invalid:
        break;
    case SimLeaseCheck::Valid:
        // A lease opens the channel only for the display it was issued to.
        if (deviceId.isEmpty() || deviceId == verdict.deviceId) {
            return std::nullopt;
        }
        break;
    }
    return SimReply::error(401, "INVALID_LEASE",
                           QStringLiteral("Session invalide ou expirée. Reconnectez l'appareil."));
}

// Answers here go straight to _send, so delays and holds do not touch the handshake. When the
// lease is accepted nothing is written, which leaves Qt free to complete the upgrade.
void VeltaMasterSimulator::_handleUpgradeRoute(const QHttpServerRequest& request,
                                               QHttpServerResponder&& responder) {
    const SimRequestRecord record = _record(request);
    if (record.header("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
        _send(responder,
              SimReply::error(400, "WEBSOCKET_REQUIRED",
                              QStringLiteral("Cette adresse n'accepte que les connexions WebSocket.")));
        return;
    }
    // Writing an answer refuses the upgrade for the client; Qt still hands us the socket, which
    // _acceptWebSockets closes after the same check.
    if (const auto refusal = _webSocketRefusal(QUrlQuery(record.url))) {
        _send(responder, *refusal);
    }
}

void VeltaMasterSimulator::_acceptWebSockets() {
    // One signal may stand for several waiting sockets, so all are drained. _http is tested each
    // time because adopt() emits a signal whose listener may stop the server.
    while (_http && _http->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = _http->nextPendingWebSocketConnection();
        if (!socket) {
            break;
        }
        const QUrlQuery query(socket->requestUrl());
        if (_webSocketRefusal(query)) {
            socket->abort();
            continue;
        }
        const auto value = [&](const char* key) {
            return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
        };
        // The lease, not the query, says which display this is.
        const QString deviceId = _leases.verify(value("token")).deviceId;
        _hub.adopt(std::move(socket),
                   {deviceId, value("device_name"), value("app_type"), value("station_filter")});
    }
}

void VeltaMasterSimulator::_broadcast(const std::vector<SimEvent>& events) {
    for (const auto& e : events) {
        pushEvent(e.event, e.payload);
    }
}

void VeltaMasterSimulator::pushEvent(const QString& event, bj::value payload) {
    _hub.broadcast(envelopeText(event, payload));
}

// Sends the text as it is, without an envelope, so even malformed messages can be put on the
// channel.
void VeltaMasterSimulator::pushRawText(const QString& text) {
    _hub.broadcast(text);
}

// The host passed on is the one baseUrl() shows, so it is loopback when listening on all
// interfaces.
SimIssuedLease VeltaMasterSimulator::issueLease(const QString& deviceId, const QString& deviceName) {
    return _leases.issue(deviceId, deviceName, QUrl(baseUrl()).host(), _port);
}

// The lease is revoked first, so a display that reconnects at once is refused. The reason is sent
// before the closing, because nothing can follow a close frame.
void VeltaMasterSimulator::revokeDevice(const QString& deviceId, const QString& reason) {
    _leases.revokeDevice(deviceId);
    bj::object payload{{"device_id", toJson(deviceId)}};
    payload["reason"] =
        toJson(reason.isEmpty() ? QStringLiteral("Appareil révoqué depuis Velta POS.") : reason);
    _hub.sendTo(deviceId, envelopeText(QStringLiteral("SESSION_REVOKED"), payload));
    _hub.closeDevice(deviceId);
}

// An unknown device gets the name Terminal. The lease is issued and returned even if no socket of
// that device is open to receive it.
SimIssuedLease VeltaMasterSimulator::refreshLease(const QString& deviceId) {
    const SimDevice device =
        _devices.value(deviceId, SimDevice{deviceId, QStringLiteral("Terminal"), {}, {}, 0});
    SimIssuedLease issued = issueLease(deviceId, device.deviceName);
    const bj::object payload{{"lease", issued.lease}, {"lease_token", toJson(issued.token)}};
    _hub.sendTo(deviceId, envelopeText(QStringLiteral("LEASE_REFRESHED"), payload));
    return issued;
}

// The manifest is added to a copy, and only if the key is absent, so a replaced snapshot can bring
// its own.
bj::object VeltaMasterSimulator::snapshot() const {
    bj::object s = _restaurant.snapshot();
    if (!s.contains("media_manifest")) {
        s["media_manifest"] = _media.manifest();
    }
    return s;
}

// No event is broadcast here; a connected display gets the new data when it next asks for a
// snapshot.
void VeltaMasterSimulator::replaceSnapshot(bj::object snapshot) {
    _restaurant.replaceSnapshot(std::move(snapshot));
}

// Edits the restaurant's own snapshot and not the result of snapshot(), which would store the
// media manifest in it for good.
void VeltaMasterSimulator::setStandbyUrl(std::optional<QString> url) {
    bj::object s = _restaurant.snapshot();
    s["standby_secondary_host_url"] = toJsonOrNull(url);
    _restaurant.replaceSnapshot(std::move(s));
}

// The id is read before the order is moved away. A missing or blank id adds nothing and returns an
// empty string.
QString VeltaMasterSimulator::addKitchenOrder(bj::object order) {
    const QString id = idText(order.if_contains("id"));
    if (id.trimmed().isEmpty()) {
        return {};
    }
    _broadcast(_restaurant.addOrder(std::move(order)));
    return id;
}

QString VeltaMasterSimulator::generateTicket() {
    return addKitchenOrder(_restaurant.randomOrder(_random));
}

// The new package is built on the side, so a failed build leaves the current offer and its archive
// in place.
bool VeltaMasterSimulator::setUpdateOffer(const SimUpdateOffer& offer, QString* error) {
    SimUpdatePackage package;
    if (!package.build(offer, error)) {
        return false;
    }
    _config.update = offer;
    _update = std::move(package);
    return true;
}

// Compares the whole decoded path without the query, and returns copies with the oldest first.
// Requests already pushed out of the log by kMaxLoggedRequests are not found.
QList<SimRequestRecord> VeltaMasterSimulator::requestsTo(const QString& path) const {
    QList<SimRequestRecord> out;
    for (const auto& r : _requests) {
        if (r.path == path) {
            out.append(r);
        }
    }
    return out;
}

} // namespace velta::sim
