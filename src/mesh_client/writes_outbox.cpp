// The offline outbox: the record format, and loading and saving the queue in the preferences.

#include "mesh_client/velta_satellite_client.h"

#include "core/models/json_readers.h"
#include "platform/platform_error.h"

#include <QDebug>
#include <QSet>

#include <exception>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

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
        if (!parsed.has_value() || !parsed->is_array()) {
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
        qDebug().noquote() << QStringLiteral("[VeltaSatelliteClient] Failed loading offline outbox: ") +
                                  QString::fromStdString(error.what());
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
        qDebug().noquote() << QStringLiteral("[VeltaSatelliteClient] Failed persisting offline outbox: ") +
                                  QString::fromStdString(error.what());
    }
}

} // namespace velta

namespace velta {

// Replaying needs the write requests themselves, which come with the kitchen writes; until then the
// queue is kept as it is and nothing is delivered.
QCoro::Task<int> VeltaSatelliteClient::flushOfflineOutbox() {
    co_return 0;
}

} // namespace velta
