// The live WebSocket channel: opening, heartbeat, reconnection, failover and disconnection.
//
// One socket at a time lives in `_ws`, from the moment it starts opening. Each socket has a generation
// number: taking a socket out of `_ws` moves the generation on, so an opening that was cut short knows it
// lost its place, and signals of a socket that was replaced reach nothing.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Socket error texts may quote the address they failed on, which carries the lease token.
QString withoutToken(QString text, const std::optional<QString>& token) {
    if (!token.has_value() || token->isEmpty()) {
        return text;
    }
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(*token));
    text.replace(*token, QStringLiteral("***"));
    text.replace(encoded, QStringLiteral("***"));
    return text;
}

QString formPart(const char* key, const QString& value) {
    return QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// How long a polite close may wait for the master register's answer before the socket is cut.
constexpr std::chrono::milliseconds kCloseGrace = 1000ms;

// The largest envelope the display reads. A large restaurant's snapshot (2,000 products, 300 tickets) is
// about 1.7 MB: this leaves ten times that, and anything longer is dropped unread, the channel kept.
constexpr qsizetype kMaxLiveMessageBytes = 16 * 1024 * 1024;
// What the socket itself may gather for one message before it gives up on the channel (close code 1009,
// then the usual reconnection): past this, holding the message is itself the danger. The socket cannot
// drop a message and stay open, so the cap above is checked by the client and this one sits above it.
constexpr quint64 kMaxBufferedLiveMessageBytes = 2 * kMaxLiveMessageBytes;

// The message's UTF-8 length is at least its length in UTF-16 units, and at most three times that.
bool isOversizedLiveMessage(const QString& message) {
    if (message.size() > kMaxLiveMessageBytes) {
        return true;
    }
    if (message.size() * 3 <= kMaxLiveMessageBytes) {
        return false;
    }
    return QStringView(message).toUtf8().size() > kMaxLiveMessageBytes;
}

} // namespace

// Waits until a socket reaches the wanted state (open, or closed), fails, disappears, or the deadline
// passes. `done` is delivered on a later loop turn, so the waiting coroutine never resumes inside the
// socket's own signal emission.
class LiveSocketWatch : public QObject {
    Q_OBJECT

public:
    enum class Result { pending, reached, failed, timedOut };

    LiveSocketWatch(QWebSocket* socket, QAbstractSocket::SocketState wanted,
                    std::chrono::milliseconds deadline)
        : _wanted(wanted) {
        connect(socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if (state == _wanted) {
                _finish(Result::reached);
            } else if (state == QAbstractSocket::UnconnectedState) {
                _finish(Result::failed);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this] {
            _finish(_wanted == QAbstractSocket::UnconnectedState ? Result::reached : Result::failed);
        });
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                [this, socket](QAbstractSocket::SocketError) {
                    if (_wanted != QAbstractSocket::UnconnectedState) {
                        _error = socket->errorString();
                        _finish(Result::failed);
                    }
                });
        connect(socket, &QObject::destroyed, this, [this] {
            _finish(_wanted == QAbstractSocket::UnconnectedState ? Result::reached : Result::failed);
        });
        _deadline.setSingleShot(true);
        connect(&_deadline, &QTimer::timeout, this, [this] { _finish(Result::timedOut); });
        _deadline.start(deadline);
    }

    Result result() const { return _result; }
    bool isFinished() const { return _result != Result::pending; }
    QString error() const { return _error; }

signals:
    void done();

private:
    void _finish(Result result) {
        if (_result != Result::pending) {
            return;
        }
        _result = result;
        _deadline.stop();
        QMetaObject::invokeMethod(this, &LiveSocketWatch::done, Qt::QueuedConnection);
    }

    QAbstractSocket::SocketState _wanted;
    Result _result = Result::pending;
    QString _error;
    QTimer _deadline;
};

namespace {

QCoro::Task<void> waitFor(LiveSocketWatch& watch) {
    if (!watch.isFinished()) {
        co_await qCoro(&watch, &LiveSocketWatch::done);
    }
}

} // namespace

QCoro::Task<bool> VeltaSatelliteClient::_openWebSocket(QString host, int port) {
    if (_disposed) {
        co_return false;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    try {
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(host);
        url.setPort(port);
        url.setPath(QStringLiteral("/ws"));
        QStringList query{
            formPart("token", _leaseToken.value_or(QString())),
            formPart("app_type", code(_appType)),
            formPart("device_id", _deviceId),
            formPart("device_name", _deviceName),
        };
        if (_stationFilter.has_value() && !_stationFilter->isEmpty()) {
            query.append(formPart("station_filter", *_stationFilter));
        }
        url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            VELTA_CLIENT_LOG(lcMeshLink)
                << (QStringLiteral("WebSocket connect failed: not a usable address"));
            co_return false;
        }

        // At most one socket: whatever is still there gives way to this one.
        if (_ws != nullptr) {
            for (const QMetaObject::Connection& c : std::exchange(_wsSubscription, {})) {
                QObject::disconnect(c);
            }
            QWebSocket* previous = std::exchange(_ws, nullptr);
            previous->abort();
            previous->deleteLater();
        }
        const quint64 generation = ++_wsGeneration;
        auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        socket->setMaxAllowedIncomingMessageSize(kMaxBufferedLiveMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxBufferedLiveMessageBytes);
        _ws = socket;
        // Listening starts with the socket: what the master register sends right after the handshake,
        // before this coroutine runs again, is not lost.
        _wsSubscription = {connect(
            socket, &QWebSocket::textMessageReceived, this, [this, generation](const QString& message) {
                if (_disposed || generation != _wsGeneration) {
                    return;
                }
                if (isOversizedLiveMessage(message)) {
                    VELTA_CLIENT_LOG(lcMeshLink)
                        << "WebSocket message dropped: " << message.size()
                        << " characters, over the limit of " << kMaxLiveMessageBytes << " bytes";
                    return;
                }
                _handleWsMessage(message);
            })};
        LiveSocketWatch watch(socket, QAbstractSocket::ConnectedState, _timings.webSocketOpenTimeout);
        socket->open(url);
        co_await waitFor(watch);
        if (!self || _disposed) {
            // Dispose has aborted and released the socket already.
            co_return false;
        }
        if (generation != _wsGeneration || _ws != socket) {
            // A newer attempt or a disconnection took the socket out and closed it.
            co_return false;
        }
        // Open, then already closed again before this coroutine resumed, counts as a failure too.
        if (watch.result() != LiveSocketWatch::Result::reached ||
            socket->state() != QAbstractSocket::ConnectedState) {
            for (const QMetaObject::Connection& c : std::exchange(_wsSubscription, {})) {
                QObject::disconnect(c);
            }
            _ws = nullptr;
            ++_wsGeneration;
            // A socket whose opening timed out stays "connecting" until it is aborted.
            socket->abort();
            socket->deleteLater();
            const QString reason =
                watch.result() == LiveSocketWatch::Result::timedOut
                    ? QStringLiteral("timed out after %1 ms").arg(_timings.webSocketOpenTimeout.count())
                    : withoutToken(watch.error().isEmpty() ? QStringLiteral("connection closed")
                                                           : watch.error(),
                                   _leaseToken);
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("WebSocket connect failed: ") + reason);
            co_return false;
        }

        _lastPongAt = now();
        _startHeartbeat();
        _wsSubscription += {
            connect(socket, &QWebSocket::disconnected, this, [this, generation] { _onWsEnded(generation); }),
            connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                    [this, generation, socket](QAbstractSocket::SocketError) {
                        if (_disposed || generation != _wsGeneration) {
                            return;
                        }
                        VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("WebSocket error: ") +
                                                         withoutToken(socket->errorString(), _leaseToken));
                        _onWsEnded(generation);
                    }),
        };
        co_return true;
    } catch (const std::exception& error) {
        if (self) {
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("WebSocket connect failed: ") +
                                             withoutToken(QString::fromUtf8(error.what()), _leaseToken));
        }
        co_return false;
    }
}

void VeltaSatelliteClient::_onWsEnded(quint64 generation) {
    if (_disposed || generation != _wsGeneration) {
        return;
    }
    _handleWsClosed();
}

void VeltaSatelliteClient::_cancelHeartbeatTimer() {
    if (_heartbeatTimer != nullptr) {
        _heartbeatTimer->stop();
        _heartbeatTimer->deleteLater();
        _heartbeatTimer = nullptr;
    }
}

void VeltaSatelliteClient::_cancelReconnectTimer() {
    if (_reconnectTimer != nullptr) {
        _reconnectTimer->stop();
        _reconnectTimer->deleteLater();
        _reconnectTimer = nullptr;
    }
}

void VeltaSatelliteClient::_startHeartbeat() {
    _cancelHeartbeatTimer();
    _lastPongAt = now();
    auto* timer = new QTimer(this);
    timer->setInterval(_timings.heartbeatInterval);
    connect(timer, &QTimer::timeout, this, &VeltaSatelliteClient::_heartbeatTick);
    timer->start();
    _heartbeatTimer = timer;
}

void VeltaSatelliteClient::_heartbeatTick() {
    if (_disposed || _ws == nullptr || _connectionState != SatelliteConnectionState::connected) {
        return;
    }
    const QDateTime current = now();
    const bool alive =
        !_lastPongAt.has_value() || _lastPongAt->msecsTo(current) <= _timings.heartbeatSilenceLimit.count();
    if (alive) {
        bj::object ping;
        ping["event"] = "PING";
        ping["device_id"] = jr::toJsonValue(_deviceId);
        ping["app_type"] = jr::toJsonValue(code(_appType));
        ping["timestamp"] =
            jr::toJsonValue(current.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        const QString text = jr::toJsonText(ping);
        if (_ws->state() != QAbstractSocket::ConnectedState || _ws->sendTextMessage(text) <= 0) {
            _handleWsClosed();
        }
        return;
    }
    VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("Heartbeat timeout — scheduling reconnect"));
    _closeWebSocketOnly(); // not waited for: the socket is out of `_ws` once this returns
    _connectionState = SatelliteConnectionState::disconnected;
    _safeNotifyListeners();
    _scheduleReconnect();
}

void VeltaSatelliteClient::_handleWsClosed() {
    if (_disposed) {
        return;
    }
    _cancelHeartbeatTimer();
    for (const QMetaObject::Connection& c : std::exchange(_wsSubscription, {})) {
        QObject::disconnect(c);
    }
    if (QWebSocket* socket = std::exchange(_ws, nullptr)) {
        ++_wsGeneration;
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->abort();
        }
        socket->deleteLater();
    }
    if (_manualDisconnect || _connectionState == SatelliteConnectionState::revoked ||
        _connectionState == SatelliteConnectionState::pairingRequired) {
        return;
    }
    _connectionState = SatelliteConnectionState::disconnected;
    _safeNotifyListeners();
    _scheduleReconnect();
}

// The subscription goes first, so the socket's end reaches nobody.
QCoro::Task<void> VeltaSatelliteClient::_closeWebSocketOnly() {
    _cancelHeartbeatTimer();
    for (const QMetaObject::Connection& c : std::exchange(_wsSubscription, {})) {
        QObject::disconnect(c);
    }
    QWebSocket* socket = std::exchange(_ws, nullptr);
    ++_wsGeneration;
    if (socket == nullptr) {
        co_return;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        LiveSocketWatch watch(socket, QAbstractSocket::UnconnectedState,
                              std::min(_timings.webSocketOpenTimeout, kCloseGrace));
        socket->close();
        co_await waitFor(watch);
        if (!self) {
            co_return; // the socket went with its owner
        }
    }
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        socket->abort();
    }
    socket->deleteLater();
}

void VeltaSatelliteClient::_scheduleReconnect() {
    if (_disposed || _manualDisconnect) {
        return;
    }
    if (_connectionState == SatelliteConnectionState::revoked ||
        _connectionState == SatelliteConnectionState::pairingRequired) {
        return;
    }
    const QString address = _masterIp.value_or(QString()).trimmed();
    if (address.isEmpty()) {
        return;
    }
    _cancelReconnectTimer();
    _reconnectAttempt += 1;
    const int factor = std::min(std::max(_reconnectAttempt, 1), std::max(_timings.reconnectAttemptCap, 1));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(_timings.reconnectStep * factor);
    connect(timer, &QTimer::timeout, this, [this, address] {
        if (_disposed || _manualDisconnect || _connectionState == SatelliteConnectionState::connected) {
            return;
        }
        _reconnectFromTimer(address); // runs on by itself; it checks the client after every wait
    });
    timer->start();
    _reconnectTimer = timer;
}

QCoro::Task<void> VeltaSatelliteClient::_reconnectFromTimer(QString address) {
    const QPointer<VeltaSatelliteClient> self(this);
    const auto finished = [&] {
        return !self || _disposed || _manualDisconnect ||
               _connectionState == SatelliteConnectionState::connected;
    };
    const quint64 attempt = _connectGeneration + 1;
    auto connecting = connectToMaster(address, _masterPort);
    const bool connected = co_await std::move(connecting);
    if (connected || finished()) {
        co_return;
    }
    if (!_isCurrentConnectAttempt(attempt)) {
        co_return; // a newer attempt (the user's, or a disconnection) decides from here
    }
    if (_reconnectAttempt > 1 && !_failoverUrls.isEmpty()) {
        bool movedToStandby = false;
        QString failure;
        try {
            movedToStandby = co_await tryFailoverToStandby();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (finished()) {
            co_return;
        }
        if (!failure.isEmpty()) {
            // The chain goes on: a failover that broke must not leave the display disconnected for good.
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("Failover to standby failed: ") + failure);
        }
        if (movedToStandby) {
            co_return;
        }
    }
    if (_connectionState == SatelliteConnectionState::disconnected) {
        _scheduleReconnect();
    }
}

QCoro::Task<bool> VeltaSatelliteClient::tryFailoverToStandby() {
    if (_disposed || _failoverUrls.isEmpty() || _failoverInProgress) {
        co_return false;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    _failoverInProgress = true;
    const auto stop = [&](bool result) {
        if (self) {
            _failoverInProgress = false;
        }
        return result;
    };
    const auto gone = [&] { return !self || _disposed; };
    const std::optional<QString> previousIp = _masterIp;
    const int previousPort = _masterPort;
    const QString current = masterBaseUrl().value_or(QString()).toLower();
    const QStringList urls = _failoverUrls;
    // A connection attempt that someone else starts meanwhile (the user's) takes precedence.
    quint64 ownAttempt = _connectGeneration;

    const auto probe = [this](QString url) -> QCoro::Task<std::pair<HttpResponse, bj::object>> {
        HttpRequestSpec request;
        request.url = QUrl(url);
        request.headers = _authHeaders();
        request.timeout = _timings.failoverProbeTimeout;
        QCoro::Task<HttpResponse> exchange =
            sendHttpRequest(_http, request, [this](QNetworkReply* r) { _trackReply(r); });
        HttpResponse response = co_await std::move(exchange);
        bj::object body;
        if (response.answered()) {
            body = _tryDecodeMap(decodeHttpBody(response.body, response.contentType).value_or(QString()));
        }
        co_return std::pair<HttpResponse, bj::object>(std::move(response), std::move(body));
    };
    const auto errorCodeIn = [](const bj::object& body, std::initializer_list<const char*> codes) {
        const QString errorCode = jr::readText(body, "error_code").trimmed().toUpper();
        return std::any_of(codes.begin(), codes.end(),
                           [&](const char* c) { return errorCode == QLatin1String(c); });
    };

    try {
        for (const QString& url : urls) {
            if (gone()) {
                co_return stop(false);
            }
            if (!current.isEmpty() && url.toLower() == current) {
                continue;
            }
            const QUrl parsed(url);
            const QString host = parsed.host().trimmed();
            if (!parsed.isValid() || host.isEmpty()) {
                continue;
            }
            const int port = parsed.port(kDefaultMasterPort);

            bool alive = false;
            bool answered = false;
            std::optional<bj::object> standbySnapshot;
            auto snapshotProbe = probe(url + QStringLiteral("/api/snapshot"));
            const auto [snapshotAnswer, snapshotBody] = co_await std::move(snapshotProbe);
            if (gone()) {
                co_return stop(false);
            }
            if (snapshotAnswer.answered() && snapshotAnswer.status == 200) {
                alive = answered = true;
                if (const bj::value* s = jr::find(snapshotBody, "snapshot"); s && s->is_object()) {
                    standbySnapshot = s->as_object();
                }
            } else if (snapshotAnswer.answered() && snapshotAnswer.status == 401 &&
                       errorCodeIn(snapshotBody, {"INVALID_LEASE", "MISSING_TOKEN"})) {
                alive = true;
            }
            if (!answered) {
                auto boardProbe = probe(url + QStringLiteral("/api/tv/board"));
                const auto [boardAnswer, boardBody] = co_await std::move(boardProbe);
                if (gone()) {
                    co_return stop(false);
                }
                if (boardAnswer.answered() && boardAnswer.status == 200) {
                    alive = answered = true;
                } else if (boardAnswer.answered() && boardAnswer.status == 401 &&
                           errorCodeIn(boardBody, {"TV_TOKEN_REQUIRED", "INVALID_LEASE", "MISSING_TOKEN"})) {
                    alive = true;
                }
            }
            if (!alive) {
                continue;
            }
            if (!_isCurrentConnectAttempt(ownAttempt)) {
                co_return stop(false);
            }

            if (standbySnapshot.has_value()) {
                _store.applySnapshot(*standbySnapshot);
            }
            _masterIp = host;
            _masterPort = port;
            co_await _persistConnectionState();
            if (gone()) {
                co_return stop(false);
            }
            if (!_isCurrentConnectAttempt(ownAttempt)) {
                co_return stop(false);
            }
            ownAttempt = _connectGeneration + 1;
            auto connecting = connectToMaster(host, port);
            const bool connected = co_await std::move(connecting);
            if (gone()) {
                co_return stop(false);
            }
            if (connected) {
                co_return stop(true);
            }
            if (!_isCurrentConnectAttempt(ownAttempt)) {
                co_return stop(false);
            }
            const QString lastCode = _lastErrorCode.value_or(QString());
            if (answered && lastCode != QLatin1String("NETWORK_ERROR") &&
                lastCode != QLatin1String("TIMEOUT")) {
                // The standby is the master register now, even though it refused this display for now.
                _masterIp = host;
                _masterPort = port;
                co_await _persistConnectionState();
                if (gone()) {
                    co_return stop(false);
                }
                _safeNotifyListeners();
                co_return stop(true);
            }
            _masterIp = previousIp;
            _masterPort = previousPort;
        }
    } catch (...) {
        stop(false);
        throw;
    }
    co_return stop(false);
}

std::optional<QString> VeltaSatelliteClient::_normalizeFailoverUrl(std::optional<QString> value) {
    QString text = value.value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) {
        text.prepend(QStringLiteral("http://"));
    }
    const QUrl url(text);
    const QString host = url.host().trimmed();
    if (!url.isValid() || host.isEmpty()) {
        return std::nullopt;
    }
    const int port = url.port(kDefaultMasterPort);
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    // An IPv6 address keeps its brackets, or the port could not be told from it.
    const QString hostPart =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return url.scheme() + QStringLiteral("://") + hostPart + QLatin1Char(':') + QString::number(port);
}

// The restaurant data and the offline outbox stay; only the link and the remembered master register go.
QCoro::Task<void> VeltaSatelliteClient::disconnect() {
    if (_disposed) {
        co_return;
    }
    const QPointer<VeltaSatelliteClient> self(this);
    const auto gone = [&] { return !self || _disposed; };
    // An attempt still under way must not connect (and store the master register again) afterwards.
    ++_connectGeneration;
    _isDemoMode = false;
    _lastRpcError.reset();
    _manualDisconnect = true;
    _cancelReconnectTimer();
    // A display closed right after "disconnect" must still forget the master register: only the
    // object's end stops the forgetting, disposal only the final state change.
    co_await _closeWebSocketOnly();
    if (!self) {
        co_return;
    }
    co_await stopDiscovery();
    if (!self) {
        co_return;
    }
    _masterIp.reset();
    _masterPort = kDefaultMasterPort;
    _lease.reset();
    _leaseToken.reset();
    _store.clearOpenTableVersions();
    co_await _clearPersistedMasterAndLease();
    if (gone()) {
        co_return;
    }
    _connectionState = SatelliteConnectionState::disconnected;
    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _safeNotifyListeners();
}

QCoro::Task<void> VeltaSatelliteClient::_clearPersistedMasterAndLease() {
    if (_services.preferences) {
        for (const char* key : {client_keys::kMasterIp, client_keys::kMasterPort}) {
            try {
                _services.preferences->remove(QString::fromLatin1(key));
            } catch (const std::exception&) {
                // A key left behind is overwritten by the next successful connection.
            }
        }
    }
    co_await _clearPersistedLease();
}

} // namespace velta

#include "live_channel.moc"
