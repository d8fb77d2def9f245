// The client's side of the offline outbox: queueing a write and replaying the queue in order, with the
// client's credentials, once the master register is back.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"

#include <QNetworkReply>
#include <QUrl>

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

// Clears the replay flag however the replay ends, an unexpected error included.
struct FlushingFlag {
    explicit FlushingFlag(bool& flag)
        : _flag(flag) {
        _flag = true;
    }
    ~FlushingFlag() { release(); }
    FlushingFlag(const FlushingFlag&) = delete;
    FlushingFlag& operator=(const FlushingFlag&) = delete;

    // Clears the flag now; the guard then leaves it alone, since a later flush may have set it again.
    void release() {
        if (_armed) {
            _armed = false;
            _flag = false;
        }
    }

private:
    bool& _flag;
    bool _armed = true;
};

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

QCoro::Task<int> VeltaSatelliteClient::flushOfflineOutbox() {
    if (_disposed || _outbox.flushing() || _isDemoMode || _outbox.isEmpty()) {
        co_return 0;
    }
    const std::optional<QString> base = masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        co_return 0;
    }
    const QString baseUrl = *base;
    FlushingFlag flushing(_outbox.flushing());
    int delivered = 0;

    while (!_outbox.isEmpty() && !_disposed) {
        const OfflineOutboxRecord record = _outbox.records().first();
        const QString key = record.idempotencyKey;
        const QString path = record.path;
        if (key.isEmpty() || path.isEmpty()) {
            _outbox.removeFirst();
            co_await _persistOfflineOutbox();
            continue;
        }
        if (!isSafeRequestPath(baseUrl, path)) {
            VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Dropping malformed outbox record ") + key +
                                               QStringLiteral(": path ") + path);
            _outbox.removeFirst();
            co_await _persistOfflineOutbox();
            continue;
        }

        bj::object request = record.body;
        request["idempotency_key"] = jr::toJsonString(key);
        HttpHeaders headers = _authHeaders();
        headers.append({QByteArrayLiteral("X-Idempotency-Key"), key.toUtf8()});
        HttpRequestSpec spec;
        spec.method = "POST";
        spec.url = QUrl(baseUrl + path);
        spec.headers = std::move(headers);
        spec.body = QByteArray::fromStdString(bj::serialize(request));
        spec.timeout = _timings.requestTimeout;
        QCoro::Task<HttpResponse> exchange =
            sendHttpRequest(_http, std::move(spec), [this](QNetworkReply* r) { _trackReply(r); });
        const HttpResponse response = co_await std::move(exchange);
        if (_disposed) {
            break;
        }
        if (!response.answered()) {
            VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Outbox replay paused on ") + path +
                                               QStringLiteral(": ") + response.error);
            break;
        }
        const int status = response.status;
        const bj::object answer =
            _tryDecodeMap(decodeHttpBody(response.body, response.contentType).value_or(QString()));

        if (status >= 200 && status <= 299) {
            _outbox.remove(key);
            ++delivered;
            co_await _persistOfflineOutbox();
            if (_disposed) {
                break;
            }
            try {
                _store.applyOutboxReplayResult(path, request, answer);
            } catch (const std::exception& error) {
                // Delivered all the same; the master register's own event corrects the board.
                VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Failed applying replayed write: ") +
                                                   QString::fromStdString(error.what()));
            }
            continue;
        }
        if (status >= 500) {
            break;
        }
        const QString code = writeRejectionCode(answer);
        if ((status == 401 || status == 403) && (code.isEmpty() || isAuthRejectionCode(code))) {
            auto rejection = _handleAuthRejection(answer, status);
            co_await std::move(rejection);
            break;
        }
        // Refused for good (a ticket that no longer exists, a conflict): replaying it again would only
        // hold up the writes behind it.
        _outbox.remove(key);
        co_await _persistOfflineOutbox();
    }

    // Cleared before the listeners hear of the delivery, so that one of them may flush again at once.
    flushing.release();
    if (delivered > 0 && !_disposed) {
        _safeNotifyListeners();
        if (_connectionState == SatelliteConnectionState::connected) {
            // Not awaited: the refresh runs on and finishes by itself.
            [[maybe_unused]] QCoro::Task<void> refresh = refreshSnapshot();
        }
    }
    co_return delivered;
}

} // namespace velta
