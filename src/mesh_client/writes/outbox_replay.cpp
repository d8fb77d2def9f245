// The outbox replay: records sent oldest first with their keys, what each answer does to its record,
// the writes waiting for their turn, and the retry timer.

#include "mesh_client/writes/outbox_replay.h"

#include "mesh_client/client_log.h"
#include "mesh_client/session/device_session.h"
#include "mesh_client/store/restaurant_store.h"

#include "core/models/json_readers.h"

#include <QCoroTimer>
#include <QNetworkReply>
#include <QPointer>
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

OutboxReplay::OutboxReplay(QNetworkAccessManager* http, DeviceSession& session, RestaurantStore& store,
                           OfflineOutbox& outbox, KitchenWriteHooks hooks, QObject* parent)
    : QObject(parent)
    , _http(http)
    , _session(session)
    , _store(store)
    , _outbox(outbox)
    , _hooks(std::move(hooks)) {}

void OutboxReplay::setTimings(std::chrono::milliseconds requestTimeout,
                              QList<std::chrono::milliseconds> retryDelays) {
    _requestTimeout = requestTimeout;
    _retryDelays = std::move(retryDelays);
}

void OutboxReplay::dispose() {
    _disposed = true;
    if (_retryTimer != nullptr) {
        _retryTimer->stop();
        _retryTimer->deleteLater();
        _retryTimer = nullptr;
    }
}

// Touches nothing of the replay once the answer is in: the caller may be gone by then.
QCoro::Task<OutboxAttempt> OutboxReplay::send(OfflineOutboxRecord record, QString baseUrl) {
    OutboxAttempt attempt;
    const QString key = record.idempotencyKey;
    if (key.isEmpty() || record.path.isEmpty() || !isSafeRequestPath(baseUrl, record.path)) {
        attempt.result = OutboxAttempt::Result::malformed;
        co_return attempt;
    }
    attempt.request = record.body;
    attempt.request["idempotency_key"] = jr::toJsonString(key);
    HttpHeaders headers = _session.authHeaders();
    headers.append({QByteArrayLiteral("X-Idempotency-Key"), key.toUtf8()});
    HttpRequestSpec spec;
    spec.method = "POST";
    spec.url = QUrl(baseUrl + record.path);
    spec.headers = std::move(headers);
    spec.body = QByteArray::fromStdString(bj::serialize(attempt.request));
    spec.timeout = _requestTimeout;
    QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, std::move(spec), _hooks.trackReply);
    attempt.response = co_await std::move(exchange);
    const HttpResponse& response = attempt.response;
    if (!response.answered()) {
        attempt.result = OutboxAttempt::Result::retryLater;
        co_return attempt;
    }
    const int status = response.status;
    attempt.answer = jr::parseObject(decodeHttpBody(response.body, response.contentType).value_or(QString()));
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

QCoro::Task<std::optional<OutboxAttempt>> OutboxReplay::awaitTurn(QString key) {
    const QPointer<OutboxReplay> self(this);
    _awaitedKeys.insert(key);
    std::optional<OutboxAttempt> settled;
    while (!_disposed) {
        if (const auto at = _settledAttempts.constFind(key); at != _settledAttempts.constEnd()) {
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
    _awaitedKeys.remove(key);
    _settledAttempts.remove(key);
    co_return settled;
}

void OutboxReplay::announceProgress() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!_disposed) {
                emit outboxProgress();
            }
        },
        Qt::QueuedConnection);
}

void OutboxReplay::start() {
    // Not awaited: the replay runs on and finishes by itself.
    [[maybe_unused]] QCoro::Task<int> replay = flush();
}

void OutboxReplay::scheduleRetry() {
    if (_disposed || _outbox.isEmpty() || _retryDelays.isEmpty() ||
        (_retryTimer != nullptr && _retryTimer->isActive())) {
        return;
    }
    if (_retryTimer == nullptr) {
        _retryTimer = new QTimer(this);
        _retryTimer->setSingleShot(true);
        connect(_retryTimer, &QTimer::timeout, this, [this] {
            // Without the link the next connection replays the queue itself.
            if (!_disposed && _hooks.isConnected()) {
                start();
            }
        });
    }
    const int step = std::min(_retryAttempt, int(_retryDelays.size()) - 1);
    ++_retryAttempt;
    _retryTimer->start(_retryDelays[step]);
}

QCoro::Task<int> OutboxReplay::flush() {
    if (_disposed || _outbox.flushing() || _hooks.isDemoMode() || _outbox.isEmpty()) {
        co_return 0;
    }
    const std::optional<QString> base = _session.masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        co_return 0;
    }
    const QString baseUrl = *base;
    // The replay may be deleted while an answer is awaited (not only disposed): the flag it clears
    // belongs to the outbox, which the guard must not touch then either.
    const QPointer<OutboxReplay> self(this);
    OutboxFlushingGuard flushing(_outbox.flushing());
    int delivered = 0;
    bool retry = false;

    while (!_outbox.isEmpty() && !_disposed) {
        const OfflineOutboxRecord record = _outbox.records().first();
        const QString key = record.idempotencyKey;
        const QString path = record.path;
        auto sending = send(record, baseUrl);
        const OutboxAttempt attempt = co_await std::move(sending);
        if (!self) {
            flushing.abandon();
            co_return delivered;
        }
        if (_disposed) {
            break;
        }
        using Result = OutboxAttempt::Result;
        if (_awaitedKeys.contains(key) && attempt.result != Result::retryLater) {
            _settledAttempts.insert(key, attempt);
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
            auto rejection = _hooks.authRejected(attempt.answer, attempt.response.status);
            co_await std::move(rejection);
            if (!self) {
                flushing.abandon();
                co_return delivered;
            }
            break;
        }
        // Delivered, or refused for good (a ticket that no longer exists, a conflict): replaying a
        // refused one again would only hold up the writes behind it.
        _outbox.remove(key);
        announceProgress();
        if (_disposed || attempt.result != Result::delivered) {
            continue;
        }
        ++delivered;
        _retryAttempt = 0;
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
    announceProgress();
    if (retry && _hooks.isConnected()) {
        scheduleRetry();
    }
    _hooks.notify();
    if (delivered > 0 && _hooks.isConnected()) {
        _hooks.refreshSnapshot();
    }
    co_return delivered;
}

} // namespace velta
