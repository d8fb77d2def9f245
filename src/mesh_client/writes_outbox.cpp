// The offline outbox: the record format, loading and saving the queue in the preferences, queueing a
// write, and replaying the queue in order once the master register is back.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"
#include "platform/platform_error.h"

#include <QNetworkReply>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <stdexcept>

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

QString writeRejectionCode(const bj::object& answer) {
    const bj::value* code = jr::findFirstPresent(answer, {"error_code", "code"});
    return code != nullptr ? jr::textForm(*code).trimmed().toUpper() : QString();
}

bool isAuthRejectionCode(const QString& upperCaseCode) {
    static const QStringList codes = {
        QStringLiteral("MISSING_TOKEN"),    QStringLiteral("INVALID_LEASE"),
        QStringLiteral("LEASE_REQUIRED"),   QStringLiteral("DEVICE_REVOKED"),
        QStringLiteral("PAIRING_REQUIRED"), QStringLiteral("INVALID_PAIRING_CODE")};
    return codes.contains(upperCaseCode);
}

bool isAcceptedWriteResult(const bj::object& result) {
    const bj::value* success = jr::find(result, "success");
    return success != nullptr && success->is_bool() && success->get_bool();
}

QString localIsoText(const QDateTime& time) {
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

bj::object OfflineOutboxRecord::toMap() const {
    bj::object map;
    map["idempotency_key"] = jr::toJsonString(idempotencyKey);
    map["path"] = jr::toJsonString(path);
    map["body"] = body;
    map["created_at"] = jr::toJsonString(createdAt);
    return map;
}

std::optional<OfflineOutboxRecord> OfflineOutboxRecord::fromStored(const bj::value& element,
                                                                   const QDateTime& now) {
    if (!element.is_object()) {
        return std::nullopt;
    }
    const bj::object& map = element.as_object();
    OfflineOutboxRecord record;
    record.idempotencyKey = jr::readText(map, "idempotency_key");
    record.path = jr::readText(map, "path");
    const bj::value* body = jr::find(map, "body");
    if (record.idempotencyKey.isEmpty() || record.path.isEmpty() || body == nullptr || !body->is_object()) {
        return std::nullopt;
    }
    record.body = body->as_object();
    record.createdAt = jr::readOptionalText(map, "created_at").value_or(localIsoText(now));
    return record;
}

QCoro::Task<void> VeltaSatelliteClient::loadOfflineOutbox() {
    if (_disposed) {
        co_return;
    }
    try {
        if (!_services.preferences) {
            throw PlatformError("no preferences store");
        }
        const std::optional<QString> stored =
            _services.preferences->getString(QString::fromLatin1(kOfflineOutboxKey));
        if (!stored.has_value() || stored->trimmed().isEmpty()) {
            co_return;
        }
        const std::optional<bj::value> parsed = jr::parseJson(*stored);
        if (!parsed.has_value()) {
            throw std::runtime_error("the stored outbox is not valid JSON");
        }
        if (!parsed->is_array()) {
            co_return;
        }
        const QDateTime now = _clock();
        QList<OfflineOutboxRecord> retained;
        QSet<QString> keys;
        for (const bj::value& element : parsed->as_array()) {
            std::optional<OfflineOutboxRecord> record = OfflineOutboxRecord::fromStored(element, now);
            if (!record.has_value() || keys.contains(record->idempotencyKey)) {
                continue;
            }
            keys.insert(record->idempotencyKey);
            retained.append(std::move(*record));
            if (retained.size() == kOfflineOutboxCapacity) {
                break;
            }
        }
        _offlineOutbox = std::move(retained);
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed loading offline outbox: " << QString::fromStdString(error.what());
    }
}

// Rewrites the whole queue. Runs even after dispose: skipping it could lose a write already queued.
QCoro::Task<void> VeltaSatelliteClient::_persistOfflineOutbox() {
    try {
        if (!_services.preferences) {
            throw PlatformError("no preferences store");
        }
        const QString key = QString::fromLatin1(kOfflineOutboxKey);
        if (_offlineOutbox.isEmpty()) {
            _services.preferences->remove(key);
            co_return;
        }
        bj::array list;
        list.reserve(static_cast<std::size_t>(_offlineOutbox.size()));
        for (const OfflineOutboxRecord& record : _offlineOutbox) {
            list.push_back(record.toMap());
        }
        _services.preferences->setString(key, jr::toJsonText(bj::value(std::move(list))));
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed persisting offline outbox: " << QString::fromStdString(error.what());
    }
}

// Queued even after dispose: the write in hand must reach the store before the process goes away.
QCoro::Task<void> VeltaSatelliteClient::_enqueueOfflineWrite(bj::object body, QString key, QString path) {
    const QString trimmedKey = key.trimmed();
    if (trimmedKey.isEmpty()) {
        co_return;
    }
    for (const OfflineOutboxRecord& record : _offlineOutbox) {
        if (record.idempotencyKey == trimmedKey) {
            co_return;
        }
    }
    while (_offlineOutbox.size() >= kOfflineOutboxCapacity) {
        _offlineOutbox.removeFirst();
    }
    OfflineOutboxRecord record;
    record.idempotencyKey = trimmedKey;
    record.path = path;
    record.body = std::move(body);
    record.createdAt = localIsoText(_clock());
    _offlineOutbox.append(std::move(record));
    co_await _persistOfflineOutbox();
    _safeNotifyListeners();
}

QCoro::Task<int> VeltaSatelliteClient::flushOfflineOutbox() {
    if (_disposed || _flushingOutbox || _isDemoMode || _offlineOutbox.isEmpty()) {
        co_return 0;
    }
    const std::optional<QString> base = masterBaseUrl();
    if (!base.has_value() || base->isEmpty()) {
        co_return 0;
    }
    const QString baseUrl = *base;
    FlushingFlag flushing(_flushingOutbox);
    int delivered = 0;

    // Records leave by key, never by position: while a record is in flight a new write may push the
    // oldest one out of a full queue, and the first record is then another one.
    const auto removeRecord = [this](const QString& key) {
        const auto at = std::find_if(_offlineOutbox.begin(), _offlineOutbox.end(),
                                     [&](const OfflineOutboxRecord& r) { return r.idempotencyKey == key; });
        if (at != _offlineOutbox.end()) {
            _offlineOutbox.erase(at);
        }
    };

    while (!_offlineOutbox.isEmpty() && !_disposed) {
        const OfflineOutboxRecord record = _offlineOutbox.first();
        const QString key = record.idempotencyKey;
        const QString path = record.path;
        if (key.isEmpty() || path.isEmpty()) {
            _offlineOutbox.removeFirst();
            co_await _persistOfflineOutbox();
            continue;
        }
        if (!isSafeRequestPath(baseUrl, path)) {
            VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Dropping malformed outbox record ") + key +
                                               QStringLiteral(": path ") + path);
            _offlineOutbox.removeFirst();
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
            removeRecord(key);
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
        removeRecord(key);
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
