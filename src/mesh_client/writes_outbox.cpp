// The client's side of the offline outbox: queueing a write and replaying the queue in order, with the
// client's credentials, once the master register is back.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QCoroTimer>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

// A stored path is appended to the master register's address: it must be a path on that host. One
// starting with "//" or without a leading "/" (say "@other.host/x") would send the write, with the
// lease, somewhere else.
bool isSafeRequestPath(const QString& baseUrl, const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//"))) {
        return false;
    }
    const QUrl base(baseUrl);
    const QUrl target(baseUrl + path);
    return target.isValid() && target.scheme() == base.scheme() && target.host() == base.host() &&
           target.port() == base.port() && target.userInfo().isEmpty();
}

} // namespace

QCoro::Task<void> VeltaSatelliteClient::loadOfflineOutbox() {
    if (_disposed) {
        co_return;
    }
    _outbox.load();
}

// Rewrites the whole queue. Runs even after dispose: skipping it could lose a write already queued.
QCoro::Task<void> VeltaSatelliteClient::_persistOfflineOutbox() {
    _outbox.save();
    co_return;
}

// Queued even after dispose: the write in hand must reach the store before the process goes away.
QCoro::Task<void> VeltaSatelliteClient::_enqueueOfflineWrite(bj::object body, QString key, QString path) {
    if (_outbox.enqueue(std::move(body), key, std::move(path))) {
        _safeNotifyListeners();
    }
    co_return;
}

QCoro::Task<OutboxAttempt> VeltaSatelliteClient::_sendOutboxRecord(OfflineOutboxRecord record,
                                                                   QString baseUrl) {
    OutboxAttempt attempt;
    const QString key = record.idempotencyKey;
    if (key.isEmpty() || record.path.isEmpty() || !isSafeRequestPath(baseUrl, record.path)) {
        attempt.result = OutboxAttempt::Result::malformed;
        co_return attempt;
    }
    attempt.request = record.body;
    attempt.request["idempotency_key"] = jr::toJsonString(key);
    HttpHeaders headers = _authHeaders();
    headers.append({QByteArrayLiteral("X-Idempotency-Key"), key.toUtf8()});
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(baseUrl + record.path);
    spec.headers = std::move(headers);
    spec.body = QByteArray::fromStdString(bj::serialize(attempt.request));
    spec.timeout = _timings.requestTimeout;
    QCoro::Task<HttpResponse> exchange =
        sendHttpRequest(_http, std::move(spec), [this](QNetworkReply* r) { _trackReply(r); });
    attempt.response = co_await std::move(exchange);
    const HttpResponse& response = attempt.response;
    if (!response.answered()) {
        attempt.result = OutboxAttempt::Result::retryLater;
        co_return attempt;
    }
    const int status = response.status;
    attempt.answer = _tryDecodeMap(decodeHttpBody(response.body, response.contentType).value_or(QString()));
    if (status >= 200 && status <= 299) {
        // A cut-off body may hide a refusal or the write's result: the record stays, and its key makes
        // the next attempt harmless if the master register did take it.
        attempt.result =
            response.bodyComplete ? OutboxAttempt::Result::delivered : OutboxAttempt::Result::retryLater;
        co_return attempt;
    }
    if (status >= 500) {
        attempt.result = OutboxAttempt::Result::retryLater;
        co_return attempt;
    }
    const QString code = writeRejectionCode(attempt.answer);
    attempt.result = (status == 401 || status == 403) && (code.isEmpty() || isAuthRejectionCode(code))
                         ? OutboxAttempt::Result::authRejected
                         : OutboxAttempt::Result::refused;
    co_return attempt;
}

QCoro::Task<std::optional<OutboxAttempt>> VeltaSatelliteClient::_awaitOutboxTurn(QString key) {
    const QPointer<VeltaSatelliteClient> self(this);
    _awaitedOutboxKeys.insert(key);
    std::optional<OutboxAttempt> settled;
    while (!_disposed) {
        if (const auto at = _settledOutboxAttempts.constFind(key); at != _settledOutboxAttempts.constEnd()) {
            settled = *at;
            break;
        }
        const bool waiting =
            std::any_of(_outbox.records().begin(), _outbox.records().end(),
                        [&](const OfflineOutboxRecord& r) { return r.idempotencyKey == key; });
        if (!_outbox.flushing() || !waiting) {
            break;
        }
        // Looked at again shortly: the replay moves one record per answer, so a short pause costs nothing.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(std::chrono::milliseconds(20));
        co_await pause;
        if (!self) {
            co_return std::nullopt;
        }
    }
    _awaitedOutboxKeys.remove(key);
    _settledOutboxAttempts.remove(key);
    co_return settled;
}

// On the next loop turn: a waiting write never resumes in the middle of the replay that woke it.
void VeltaSatelliteClient::_announceOutboxProgress() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!_disposed) {
                emit outboxProgress();
            }
        },
        Qt::QueuedConnection);
}

void VeltaSatelliteClient::_startOutboxReplay() {
    // Not awaited: the replay runs on and finishes by itself.
    [[maybe_unused]] QCoro::Task<int> replay = flushOfflineOutbox();
}

void VeltaSatelliteClient::_scheduleOutboxRetry() {
    if (_disposed || _outbox.isEmpty() || _timings.outboxRetryDelays.isEmpty() ||
        (_outboxRetryTimer != nullptr && _outboxRetryTimer->isActive())) {
        return;
    }
    if (_outboxRetryTimer == nullptr) {
        _outboxRetryTimer = new QTimer(this);
        _outboxRetryTimer->setSingleShot(true);
        connect(_outboxRetryTimer, &QTimer::timeout, this, [this] {
            // Without the link the next connection replays the queue itself.
            if (!_disposed && _connectionState == SatelliteConnectionState::connected) {
                _startOutboxReplay();
            }
        });
    }
    const QList<std::chrono::milliseconds>& delays = _timings.outboxRetryDelays;
    const int step = std::min(_outboxRetryAttempt, int(delays.size()) - 1);
    ++_outboxRetryAttempt;
    _outboxRetryTimer->start(delays[step]);
}

QSet<QString> VeltaSatelliteClient::ticketsWithPendingWrites() const {
    QSet<QString> ids;
    for (const OfflineOutboxRecord& record : _outbox.records()) {
        const QString id = jr::readText(record.body, "order_id");
        if (!id.isEmpty()) {
            ids.insert(id);
        }
    }
    return ids;
}

QCoro::Task<int> VeltaSatelliteClient::flushOfflineOutbox() {
    if (_disposed || _outbox.flushing() || _isDemoMode || _outbox.isEmpty()) {
        co_return 0;
    }
    const std::optional<QString> base = masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        co_return 0;
    }
    const QString baseUrl = *base;
    OutboxFlushingGuard flushing(_outbox.flushing());
    int delivered = 0;
    bool retry = false;

    while (!_outbox.isEmpty() && !_disposed) {
        const OfflineOutboxRecord record = _outbox.records().first();
        const QString key = record.idempotencyKey;
        const QString path = record.path;
        auto sending = _sendOutboxRecord(record, baseUrl);
        const OutboxAttempt attempt = co_await std::move(sending);
        if (_disposed) {
            break;
        }
        using Result = OutboxAttempt::Result;
        if (_awaitedOutboxKeys.contains(key) && attempt.result != Result::retryLater) {
            _settledOutboxAttempts.insert(key, attempt);
        }
        if (attempt.result == Result::malformed) {
            VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Dropping malformed outbox record ") + key +
                                               QStringLiteral(": path ") + path);
            _outbox.remove(key);
            continue;
        }
        if (attempt.result == Result::retryLater) {
            if (!attempt.response.answered() || !attempt.response.bodyComplete) {
                VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Outbox replay paused on ") + path +
                                                   QStringLiteral(": ") + attempt.response.error);
            }
            retry = true;
            break;
        }
        if (attempt.result == Result::authRejected) {
            auto rejection = _handleAuthRejection(attempt.answer, attempt.response.status);
            co_await std::move(rejection);
            break;
        }
        // Delivered, or refused for good (a ticket that no longer exists, a conflict): replaying a
        // refused one again would only hold up the writes behind it.
        _outbox.remove(key);
        _announceOutboxProgress();
        if (_disposed || attempt.result != Result::delivered) {
            continue;
        }
        ++delivered;
        _outboxRetryAttempt = 0;
        try {
            _store.applyOutboxReplayResult(path, attempt.request, attempt.answer);
        } catch (const std::exception& error) {
            // Delivered all the same; the master register's own event corrects the board.
            VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Failed applying replayed write: ") +
                                               QString::fromStdString(error.what()));
        }
    }

    // Cleared before the listeners hear of the delivery, so that one of them may flush again at once.
    flushing.release();
    if (_disposed) {
        co_return delivered;
    }
    _announceOutboxProgress();
    if (retry && _connectionState == SatelliteConnectionState::connected) {
        _scheduleOutboxRetry();
    }
    _safeNotifyListeners();
    if (delivered > 0 && _connectionState == SatelliteConnectionState::connected) {
        // Not awaited: the refresh runs on and finishes by itself.
        [[maybe_unused]] QCoro::Task<void> refresh = refreshSnapshot();
    }
    co_return delivered;
}

} // namespace velta
