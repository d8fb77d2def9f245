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

// "error_code" wins over "code". Trimming and upper-casing let the result be compared exactly in
// `isAuthRejectionCode`: " invalid_lease " becomes "INVALID_LEASE".
QString writeRejectionCode(const bj::object& answer) {
    const bj::value* code = jr::findFirstPresent(answer, {"error_code", "code"});
    return code != nullptr ? jr::textForm(*code).trimmed().toUpper() : QString();
}

// The match is exact, so the caller passes the code as `writeRejectionCode` returns it. The empty
// code of an answer without one is not in the list and gives false.
bool isAuthRejectionCode(const QString& upperCaseCode) {
    static const QStringList codes = {
        QStringLiteral("MISSING_TOKEN"),    QStringLiteral("INVALID_LEASE"),
        QStringLiteral("LEASE_REQUIRED"),   QStringLiteral("DEVICE_REVOKED"),
        QStringLiteral("PAIRING_REQUIRED"), QStringLiteral("INVALID_PAIRING_CODE")};
    return codes.contains(upperCaseCode);
}

// A missing "success", a null, the number 1 and the text "true" all count as not accepted.
bool isAcceptedWriteResult(const bj::object& result) {
    const bj::value* success = jr::find(result, "success");
    return success != nullptr && success->is_bool() && success->get_bool();
}

QString localIsoText(const QDateTime& time) {
    // The conversion to local time is what keeps the zone out of the text: Qt would end a UTC time
    // with "Z".
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

// The key names must stay those `fromStored` reads. The same map serves as an element of the
// preferences array and as the value of a journal "add" line.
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
    // Without a key the record could not be told from a repeat or removed later, and without a
    // path or an object body there is nothing to send, so the element is dropped whole.
    if (record.idempotencyKey.isEmpty() || record.path.isEmpty() || body == nullptr || !body->is_object()) {
        return std::nullopt;
    }
    record.body = body->as_object();
    record.createdAt = jr::readOptionalText(map, "created_at").value_or(localIsoText(now));
    return record;
}

OfflineOutbox::OfflineOutbox(std::shared_ptr<PreferencesStore> preferences, Clock clock, QString journalPath)
    : _preferences(std::move(preferences))
    , _clock(std::move(clock)) {
    if (!journalPath.isEmpty()) {
        _journal = std::make_unique<OutboxJournal>(std::move(journalPath));
    }
}

namespace {

// Adds a stored element when it is a usable record with a key not seen yet.
void retain(QList<OfflineOutboxRecord>& records, QSet<QString>& keys, const bj::value& element,
            const QDateTime& now) {
    std::optional<OfflineOutboxRecord> record = OfflineOutboxRecord::fromStored(element, now);
    // The first record with a key keeps its place and content. `keys` mirrors the keys in
    // `records`, so both must change together.
    if (!record.has_value() || keys.contains(record->idempotencyKey)) {
        return;
    }
    keys.insert(record->idempotencyKey);
    records.append(std::move(*record));
}

} // namespace

void OfflineOutbox::load() {
    const QDateTime now = _clock();
    // The queue is built aside and moved into `_records` only at the end, so an exception halfway
    // through a read cannot leave a partial queue in memory.
    QList<OfflineOutboxRecord> records;
    QSet<QString> keys;
    bool fromPreferences = false;
    try {
        const bool fromJournal = _journal && _journal->exists();
        if (fromJournal) {
            _loadFromJournal(records, keys, now);
        }
        // Read after the journal into the same lists: journal records stay ahead, and a key found
        // in both places keeps the journal's version. This also makes a move repeated after an
        // interrupted start harmless to records still in the journal.
        fromPreferences = _loadFromPreferences(records, keys, now);
        if (!fromJournal && !fromPreferences) {
            return; // nothing stored: the queue in memory stays
        }
    } catch (const std::exception& error) {
        // A damaged store leaves the queue in memory as it is.
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed loading offline outbox: " << QString::fromStdString(error.what());
        return;
    }
    while (records.size() > _capacity) {
        // More than a full queue can only come from a store written by hand: the newest go.
        _logLost(records.takeLast());
    }
    _records = std::move(records);
    // More lines than records means removals, repeats or unreadable lines have piled up. Five
    // additions and two removals make 7 lines for 3 records, so the file is rewritten with 3.
    // Equal counts leave it untouched.
    if (_journal && (fromPreferences || _journal->lineCount() > _records.size())) {
        save();
        // The preferences copy goes only after the journal has been written, so that a stop
        // between the two steps still finds the queue in the preferences.
        if (fromPreferences) {
            _removeFromPreferences();
        }
    }
}

void OfflineOutbox::_loadFromJournal(QList<OfflineOutboxRecord>& records, QSet<QString>& keys,
                                     const QDateTime& now) {
    int skipped = 0;
    // Replays the lines in file order to rebuild the queue: add A, add B, remove A leaves only B.
    for (const OutboxJournal::Entry& entry : _journal->read(&skipped)) {
        if (entry.added.has_value()) {
            retain(records, keys, *entry.added, now);
            continue;
        }
        // Taking the key out of the set as well lets a later "add" line with the same key queue it
        // again, at the end. A removal for an unknown key does nothing.
        if (keys.remove(entry.removed)) {
            records.removeIf([&](const OfflineOutboxRecord& r) { return r.idempotencyKey == entry.removed; });
        }
    }
    if (skipped > 0) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << QStringLiteral("Offline outbox journal: %1 unreadable line(s) left out").arg(skipped);
    }
}

bool OfflineOutbox::_loadFromPreferences(QList<OfflineOutboxRecord>& records, QSet<QString>& keys,
                                         const QDateTime& now) {
    if (!_preferences) {
        throw PlatformError("no preferences store");
    }
    const std::optional<QString> stored = _preferences->getString(QString::fromLatin1(kOfflineOutboxKey));
    if (!stored.has_value() || stored->trimmed().isEmpty()) {
        return false;
    }
    const std::optional<bj::value> parsed = jr::parseJson(*stored);
    if (!parsed.has_value()) {
        // Throwing rather than returning false makes `load` stop before the preferences entry is
        // removed, so the unreadable text stays stored.
        throw std::runtime_error("the stored outbox is not valid JSON");
    }
    if (!parsed->is_array()) {
        return false;
    }
    for (const bj::value& element : parsed->as_array()) {
        retain(records, keys, element, now);
    }
    return true;
}

void OfflineOutbox::_removeFromPreferences() {
    try {
        if (_preferences) {
            _preferences->remove(QString::fromLatin1(kOfflineOutboxKey));
        }
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed removing the earlier offline outbox: " << QString::fromStdString(error.what());
    }
}

// Exceptions end here in the log, so callers are not told whether the store was written. With a
// journal the preferences are not touched.
void OfflineOutbox::save() {
    try {
        if (_journal) {
            QList<bj::object> maps;
            maps.reserve(_records.size());
            for (const OfflineOutboxRecord& record : std::as_const(_records)) {
                maps.append(record.toMap());
            }
            _journal->rewrite(maps);
            return;
        }
        if (!_preferences) {
            throw PlatformError("no preferences store");
        }
        const QString key = QString::fromLatin1(kOfflineOutboxKey);
        // An empty queue is stored as an absent key, which the next `load` reads as nothing
        // stored.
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

// Counts and names a write dropped by either limit: the newest surplus at load, the oldest when a
// new write needs room. The body is not logged.
void OfflineOutbox::_logLost(const OfflineOutboxRecord& lost) {
    ++_lostCount;
    VELTA_CLIENT_LOG(lcMeshWrites) << (QStringLiteral("Offline outbox full: write ") + lost.idempotencyKey +
                                       QStringLiteral(" to ") + lost.path + QStringLiteral(" of ") +
                                       lost.createdAt + QStringLiteral(" is lost"));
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
    QStringList evicted;
    // The comparison includes equality because one place must be free for the append: at 5000
    // records one leaves, 4999 remain, and the new one makes 5000 again.
    while (_records.size() >= _capacity) {
        const OfflineOutboxRecord lost = _records.takeFirst();
        _logLost(lost);
        evicted.append(lost.idempotencyKey);
    }
    OfflineOutboxRecord record;
    record.idempotencyKey = trimmedKey;
    record.path = std::move(path);
    record.body = std::move(body);
    record.createdAt = localIsoText(_clock());
    _records.append(std::move(record));
    // Rewriting the whole queue covers the evictions and the new record together, so `evicted`
    // matters only to the journal.
    if (!_journal) {
        save();
        return true;
    }
    try {
        // Removals are written before the addition, so reading the file back applies the same
        // steps as memory did and never holds more than the capacity because of this write.
        for (const QString& lost : std::as_const(evicted)) {
            _journal->appendRemove(lost);
        }
        _journal->appendAdd(_records.last().toMap());
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed persisting offline outbox: " << QString::fromStdString(error.what());
    }
    // True says the write is queued in memory. After a failed append it is missing from the file
    // until a later `save` rewrites the journal from `_records`.
    return true;
}

void OfflineOutbox::remove(const QString& key) {
    const auto at = std::find_if(_records.begin(), _records.end(),
                                 [&](const OfflineOutboxRecord& r) { return r.idempotencyKey == key; });
    // The record may already have been evicted while its answer was awaited; the store then needs
    // no change.
    if (at == _records.end()) {
        return;
    }
    // The record leaves memory first, because both `save` and the compaction below write whatever
    // `_records` holds.
    _records.erase(at);
    if (!_journal) {
        save();
        return;
    }
    try {
        _journal->appendRemove(key);
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshWrites)
            << "Failed persisting offline outbox: " << QString::fromStdString(error.what());
    }
    _compactIfWorthIt();
}

// Removals only add lines: the file is rewritten with the live records once they are a small part of it,
// and as soon as the queue is empty.
void OfflineOutbox::_compactIfWorthIt() {
    const int lines = _journal->lineCount();
    // The limit grows with the queue, so a rewrite is paid for by many cheap appends. With 10
    // records left it is 104 lines: the 105th triggers a rewrite down to 10. The constant 64
    // spares short queues frequent rewrites.
    if (_records.isEmpty() || lines > 4 * _records.size() + 64) {
        save();
    }
}

} // namespace velta
