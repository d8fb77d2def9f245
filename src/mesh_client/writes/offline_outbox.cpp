// The offline outbox: the record format, the rules a write's answer is read by, and the queue kept in
// the preferences.

#include "mesh_client/writes/offline_outbox.h"

#include "core/models/json_readers.h"
#include "mesh_client/client_log.h"
#include "platform/platform_error.h"
#include "platform/preferences_store.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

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

OfflineOutbox::OfflineOutbox(std::shared_ptr<PreferencesStore> preferences, Clock clock)
    : _preferences(std::move(preferences))
    , _clock(std::move(clock)) {}

void OfflineOutbox::load() {
    try {
        if (!_preferences) {
            throw PlatformError("no preferences store");
        }
        const std::optional<QString> stored = _preferences->getString(QString::fromLatin1(kOfflineOutboxKey));
        if (!stored.has_value() || stored->trimmed().isEmpty()) {
            return;
        }
        const std::optional<bj::value> parsed = jr::parseJson(*stored);
        if (!parsed.has_value()) {
            throw std::runtime_error("the stored outbox is not valid JSON");
        }
        if (!parsed->is_array()) {
            return;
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
        _records = std::move(retained);
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed loading offline outbox: " << QString::fromStdString(error.what());
    }
}

void OfflineOutbox::save() {
    try {
        if (!_preferences) {
            throw PlatformError("no preferences store");
        }
        const QString key = QString::fromLatin1(kOfflineOutboxKey);
        if (_records.isEmpty()) {
            _preferences->remove(key);
            return;
        }
        bj::array list;
        list.reserve(static_cast<std::size_t>(_records.size()));
        for (const OfflineOutboxRecord& record : std::as_const(_records)) {
            list.push_back(record.toMap());
        }
        _preferences->setString(key, jr::toJsonText(bj::value(std::move(list))));
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed persisting offline outbox: " << QString::fromStdString(error.what());
    }
}

bool OfflineOutbox::enqueue(bj::object body, const QString& key, QString path) {
    const QString trimmedKey = key.trimmed();
    if (trimmedKey.isEmpty()) {
        return false;
    }
    for (const OfflineOutboxRecord& record : std::as_const(_records)) {
        if (record.idempotencyKey == trimmedKey) {
            return false;
        }
    }
    while (_records.size() >= kOfflineOutboxCapacity) {
        _records.removeFirst();
    }
    OfflineOutboxRecord record;
    record.idempotencyKey = trimmedKey;
    record.path = std::move(path);
    record.body = std::move(body);
    record.createdAt = localIsoText(_clock());
    _records.append(std::move(record));
    save();
    return true;
}

void OfflineOutbox::remove(const QString& key) {
    const auto at = std::find_if(_records.begin(), _records.end(),
                                 [&](const OfflineOutboxRecord& r) { return r.idempotencyKey == key; });
    if (at != _records.end()) {
        _records.erase(at);
    }
}

} // namespace velta
