/*
 * Keeps the open WebSockets in one map from socket to session, which broadcasts, targeted sends
 * and closings all walk. An incoming text is logged, then signalled, and then answered if it is a
 * PING or a SNAPSHOT_SYNC request. Outside the destructor, a socket leaves the map through
 * _onGone, whether the peer hung up or dropAll cut it, so its end is signalled once.
 */
#include "sim_websocket_hub.h"

#include "sim_seed_data.h"

#include <QDateTime>

namespace velta::sim {

namespace {

// This is 1,048,576 bytes, applied to a whole message and to a single frame alike.
constexpr qint64 kMaxIncomingMessage = 1 << 20;
constexpr int kMaxLoggedMessages = 5000;

QString envelope(const char* event, bj::value payload = nullptr) {
    bj::object o{{"event", event}};
    if (!payload.is_null()) {
        o["payload"] = std::move(payload);
    }
    return QString::fromUtf8(toBytes(o));
}

} // namespace

SimWebSocketHub::SimWebSocketHub(QObject* parent)
    : QObject(parent) {
    _pingTimer.setInterval(std::chrono::seconds(30));
    connect(&_pingTimer, &QTimer::timeout, this, &SimWebSocketHub::sendPings);
    _pingTimer.start();
}

// Clearing the map and disconnecting the signals first keeps abort() from calling back into
// _onGone while the hub is being destroyed.
SimWebSocketHub::~SimWebSocketHub() {
    const auto sockets = _sessions.keys();
    _sessions.clear();
    for (QWebSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
}

// Takes ownership of the socket. The session is stored before the signals are connected, so
// _onText and _onGone can find it.
void SimWebSocketHub::adopt(std::unique_ptr<QWebSocket> owned, const SimWsSession& session) {
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
    _sessions.insert(socket, session);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { _onText(socket, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onGone(socket); });
    Q_EMIT connected(session.deviceId);
}

// A second call for the same socket does nothing, which dropAll relies on. Deletion is deferred
// because this can run inside the socket's own signal.
void SimWebSocketHub::_onGone(QWebSocket* socket) {
    const auto it = _sessions.find(socket);
    if (it == _sessions.end()) {
        return;
    }
    const QString deviceId = it->deviceId;
    _sessions.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    Q_EMIT disconnected(deviceId);
}

// The device id is copied first, since a listener may remove the session while the signal runs.
void SimWebSocketHub::_onText(QWebSocket* socket, const QString& text) {
    const QString deviceId = _sessions.value(socket).deviceId;
    if (_messages.size() >= kMaxLoggedMessages) {
        _messages.removeFirst();
    }
    _messages.append({deviceId, text, QDateTime::currentMSecsSinceEpoch()});
    Q_EMIT messageReceived(deviceId, text);
    if (!_sessions.contains(socket)) {
        return; // a listener closed it
    }
    const auto message = parseObject(text.toUtf8());
    if (!message) {
        return; // not an envelope: a real register ignores it and keeps the channel
    }
    const QString event = trimmedString(*message, "event");
    if (event == QLatin1String("PING")) {
        if (_answerPings) {
            socket->sendTextMessage(envelope("PONG"));
        }
    } else if (event == QLatin1String("PONG")) {
        ++_pongs;
    } else if (event == QLatin1String("SNAPSHOT_SYNC") && _snapshot) {
        socket->sendTextMessage(envelope("SNAPSHOT_SYNC", _snapshot()));
    }
}

void SimWebSocketHub::broadcast(const QString& text) {
    for (QWebSocket* s : _sessions.keys()) {
        s->sendTextMessage(text);
    }
}

int SimWebSocketHub::sendTo(const QString& deviceId, const QString& text) {
    int sent = 0;
    for (auto it = _sessions.cbegin(); it != _sessions.cend(); ++it) {
        if (it->deviceId == deviceId) {
            it.key()->sendTextMessage(text);
            ++sent;
        }
    }
    return sent;
}

// A device may hold several sockets, and each is closed. Their sessions leave the map when the
// sockets report their end.
void SimWebSocketHub::closeDevice(const QString& deviceId) {
    for (QWebSocket* s : _sessions.keys()) {
        if (_sessions.value(s).deviceId == deviceId) {
            s->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("revoked"));
        }
    }
}

void SimWebSocketHub::dropAll() {
    // keys() returns a separate list, so _onGone can erase from the map during the loop.
    for (QWebSocket* s : _sessions.keys()) {
        s->abort();
        _onGone(s); // abort() may not report the end of an already-failing socket
    }
}

// A device with two sockets appears twice, in no particular order.
QStringList SimWebSocketHub::deviceIds() const {
    QStringList ids;
    for (const auto& s : _sessions) {
        ids.append(s.deviceId);
    }
    return ids;
}

void SimWebSocketHub::setPingInterval(std::chrono::milliseconds interval) {
    _pingTimer.setInterval(interval);
    _pingTimer.start();
}

void SimWebSocketHub::sendPings() {
    bj::object ping{{"event", "PING"}, {"timestamp", toJson(isoUtc(QDateTime::currentMSecsSinceEpoch()))}};
    broadcast(QString::fromUtf8(toBytes(ping)));
}

} // namespace velta::sim
