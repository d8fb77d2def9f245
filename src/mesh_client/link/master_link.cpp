#include "mesh_client/link/master_link.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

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
// drop a message and stay open, so the cap above is checked here and this one sits above it.
constexpr quint64 kMaxBufferedLiveMessageBytes = 2 * kMaxLiveMessageBytes;

// The message's UTF-8 length is at least its length in UTF-16 units, and at most three times that. In
// between it is counted, not converted: a converted copy would cost as much as the message itself, on
// top of the socket's buffers, at the moment memory is at its highest.
bool isOversizedLiveMessage(const QString& message) {
    if (message.size() > kMaxLiveMessageBytes) {
        return true;
    }
    if (message.size() * 3 <= kMaxLiveMessageBytes) {
        return false;
    }
    qsizetype bytes = 0;
    const qsizetype size = message.size();
    for (qsizetype i = 0; i < size && bytes <= kMaxLiveMessageBytes; ++i) {
        const QChar unit = message.at(i);
        if (unit.unicode() < 0x80) {
            bytes += 1;
        } else if (unit.unicode() < 0x800) {
            bytes += 2;
        } else if (unit.isHighSurrogate() && i + 1 < size && message.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // the rest of the plane, and an unpaired half written as U+FFFD
        }
    }
    return bytes > kMaxLiveMessageBytes;
}

QUrl channelUrl(const MasterLinkTarget& target) {
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(target.host);
    url.setPort(target.port);
    url.setPath(QStringLiteral("/ws"));
    QStringList query{
        formPart("token", target.token.value_or(QString())),
        formPart("app_type", target.appType),
        formPart("device_id", target.deviceId),
        formPart("device_name", target.deviceName),
    };
    if (target.stationFilter.has_value() && !target.stationFilter->isEmpty()) {
        query.append(formPart("station_filter", *target.stationFilter));
    }
    url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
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

MasterLink::MasterLink(Timings timings, Clock clock, QObject* parent)
    : QObject(parent)
    , _timings(timings)
    , _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

MasterLink::~MasterLink() {
    release();
}

QWebSocket* MasterLink::_createSocket() {
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(kMaxBufferedLiveMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxBufferedLiveMessageBytes);
    return socket;
}

// Socket error texts may quote the address they failed on, which carries the lease token.
QString MasterLink::_withoutToken(QString text) const {
    const std::optional<QString>& token = _target.token;
    if (!token.has_value() || token->isEmpty()) {
        return text;
    }
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(*token));
    text.replace(*token, QStringLiteral("***"));
    text.replace(encoded, QStringLiteral("***"));
    return text;
}

void MasterLink::_unsubscribe() {
    for (const QMetaObject::Connection& c : std::exchange(_subscription, {})) {
        QObject::disconnect(c);
    }
}

QCoro::Task<bool> MasterLink::open(MasterLinkTarget target) {
    if (_released) {
        co_return false;
    }
    const QPointer<MasterLink> self(this);
    _target = std::move(target);
    try {
        const QUrl url = channelUrl(_target);
        if (!url.isValid() || url.host().isEmpty()) {
            VELTA_CLIENT_LOG(lcMeshLink)
                << (QStringLiteral("WebSocket connect failed: not a usable address"));
            co_return false;
        }

        // At most one socket: whatever is still there gives way to this one.
        if (_ws != nullptr) {
            _unsubscribe();
            QWebSocket* previous = std::exchange(_ws, nullptr);
            previous->abort();
            previous->deleteLater();
        }
        const quint64 generation = ++_generation;
        QWebSocket* socket = _createSocket();
        _ws = socket;
        // Listening starts with the socket: what the master register sends right after the handshake,
        // before this coroutine runs again, is not lost.
        _subscription = {connect(
            socket, &QWebSocket::textMessageReceived, this, [this, generation](const QString& message) {
                if (_released || generation != _generation) {
                    return;
                }
                if (isOversizedLiveMessage(message)) {
                    VELTA_CLIENT_LOG(lcMeshLink)
                        << "WebSocket message dropped: " << message.size()
                        << " characters, over the limit of " << kMaxLiveMessageBytes << " bytes";
                    return;
                }
                _handOn(message.toUtf8());
            })};
        LiveSocketWatch watch(socket, QAbstractSocket::ConnectedState, _timings.openTimeout);
        socket->open(url);
        co_await waitFor(watch);
        if (!self || _released) {
            // Release has aborted and let go of the socket already.
            co_return false;
        }
        if (generation != _generation || _ws != socket) {
            // A newer opening or a close took the socket out and closed it.
            co_return false;
        }
        // Open, then already closed again before this coroutine resumed, counts as a failure too.
        if (watch.result() != LiveSocketWatch::Result::reached ||
            socket->state() != QAbstractSocket::ConnectedState) {
            _unsubscribe();
            _ws = nullptr;
            ++_generation;
            // A socket whose opening timed out stays "connecting" until it is aborted.
            socket->abort();
            socket->deleteLater();
            const QString reason =
                watch.result() == LiveSocketWatch::Result::timedOut
                    ? QStringLiteral("timed out after %1 ms").arg(_timings.openTimeout.count())
                    : _withoutToken(watch.error().isEmpty() ? QStringLiteral("connection closed")
                                                            : watch.error());
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("WebSocket connect failed: ") + reason);
            co_return false;
        }

        _startHeartbeat();
        _subscription += {
            connect(socket, &QWebSocket::disconnected, this,
                    [this, generation, socket] {
                        if (_released || generation != _generation) {
                            return;
                        }
                        // The socket ends a channel by itself too (a message past its own limits, a
                        // frame it cannot read, data that stopped mid-frame): say which, since
                        // nothing else will.
                        VELTA_CLIENT_LOG(lcMeshLink)
                            << (QStringLiteral("WebSocket closed: code %1").arg(int(socket->closeCode())) +
                                (socket->closeReason().isEmpty()
                                     ? QString()
                                     : QStringLiteral(", ") + _withoutToken(socket->closeReason())));
                        _onSocketEnded(generation);
                    }),
            connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                    [this, generation, socket](QAbstractSocket::SocketError) {
                        if (_released || generation != _generation) {
                            return;
                        }
                        VELTA_CLIENT_LOG(lcMeshLink)
                            << (QStringLiteral("WebSocket error: ") + _withoutToken(socket->errorString()));
                        _onSocketEnded(generation);
                    }),
        };
        co_return true;
    } catch (const std::exception& error) {
        if (self) {
            VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("WebSocket connect failed: ") +
                                             _withoutToken(QString::fromUtf8(error.what())));
        }
        co_return false;
    }
}

// The socket's text is UTF-16, twice the bytes of what came over the wire; the socket drops it once this
// slot returns. Handing the converted bytes on a loop turn later means the reader parses them with the
// text already gone, instead of holding both at the moment memory is at its highest. Every message
// takes the same queue, so they keep their order. A message the current socket delivered is handed on
// even when the socket ends meanwhile: it came before that end (a revocation followed by the close).
void MasterLink::_handOn(QByteArray message) {
    QMetaObject::invokeMethod(
        this,
        [this, message = std::move(message)] {
            if (!_released) {
                emit messageReceived(message);
            }
        },
        Qt::QueuedConnection);
}

void MasterLink::_onSocketEnded(quint64 generation) {
    if (_released || generation != _generation) {
        return;
    }
    emit ended();
}

bool MasterLink::isOpen() const {
    return _ws != nullptr && _ws->state() == QAbstractSocket::ConnectedState;
}

bool MasterLink::send(const QString& text) {
    return isOpen() && _ws->sendTextMessage(text) > 0;
}

void MasterLink::_cancelHeartbeatTimer() {
    if (_heartbeatTimer != nullptr) {
        _heartbeatTimer->stop();
        _heartbeatTimer->deleteLater();
        _heartbeatTimer = nullptr;
    }
}

void MasterLink::_startHeartbeat() {
    _cancelHeartbeatTimer();
    _lastPongAt = _clock();
    auto* timer = new QTimer(this);
    timer->setInterval(_timings.heartbeatInterval);
    connect(timer, &QTimer::timeout, this, &MasterLink::heartbeatTick);
    timer->start();
    _heartbeatTimer = timer;
}

void MasterLink::heartbeatTick() {
    if (_released || _ws == nullptr || (_heartbeatWanted && !_heartbeatWanted())) {
        return;
    }
    const QDateTime current = _clock();
    const bool alive =
        !_lastPongAt.has_value() || _lastPongAt->msecsTo(current) <= _timings.heartbeatSilenceLimit.count();
    if (alive) {
        bj::object ping;
        ping["event"] = "PING";
        ping["device_id"] = jr::toJsonValue(_target.deviceId);
        ping["app_type"] = jr::toJsonValue(_target.appType);
        ping["timestamp"] =
            jr::toJsonValue(current.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        if (!send(jr::toJsonText(ping))) {
            emit ended();
        }
        return;
    }
    VELTA_CLIENT_LOG(lcMeshLink) << (QStringLiteral("Heartbeat timeout — scheduling reconnect"));
    close(); // not waited for: the socket is out once this returns
    emit silenceExceeded();
}

void MasterLink::drop() {
    _cancelHeartbeatTimer();
    _unsubscribe();
    if (QWebSocket* socket = std::exchange(_ws, nullptr)) {
        ++_generation;
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->abort();
        }
        socket->deleteLater();
    }
}

// The subscription goes first, so the socket's end reaches nobody.
QCoro::Task<void> MasterLink::close() {
    _cancelHeartbeatTimer();
    _unsubscribe();
    QWebSocket* socket = std::exchange(_ws, nullptr);
    ++_generation;
    if (socket == nullptr) {
        co_return;
    }
    const QPointer<MasterLink> self(this);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        LiveSocketWatch watch(socket, QAbstractSocket::UnconnectedState,
                              std::min(_timings.openTimeout, kCloseGrace));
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

void MasterLink::release() {
    _released = true;
    _cancelHeartbeatTimer();
    cancelReconnect();
    _unsubscribe();
    if (_ws != nullptr) {
        // An opening socket is aborted so that a wait on its opening ends; an open one is closed
        // politely, without waiting for the master register's answer.
        if (_ws->state() == QAbstractSocket::ConnectingState) {
            _ws->abort();
        } else {
            _ws->close();
        }
        _ws->deleteLater();
        _ws = nullptr;
    }
}

void MasterLink::cancelReconnect() {
    if (_reconnectTimer != nullptr) {
        _reconnectTimer->stop();
        _reconnectTimer->deleteLater();
        _reconnectTimer = nullptr;
    }
}

void MasterLink::scheduleReconnect(const QString& address) {
    if (_released) {
        return;
    }
    cancelReconnect();
    _reconnectAttempt += 1;
    const int factor = std::min(std::max(_reconnectAttempt, 1), std::max(_timings.reconnectAttemptCap, 1));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(_timings.reconnectStep * factor);
    connect(timer, &QTimer::timeout, this, [this, address] {
        if (!_released) {
            emit reconnectDue(address);
        }
    });
    timer->start();
    _reconnectTimer = timer;
}

} // namespace velta

#include "master_link.moc"
