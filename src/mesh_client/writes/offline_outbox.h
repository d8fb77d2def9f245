#pragma once

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velta {

class PreferencesStore;
struct VeltaSatelliteClientTestPeer;

// One write queued while the master register could not be reached. Stored (as a list, oldest first) in
// the preferences under kOfflineOutboxKey and replayed in order after the next successful connection.
struct OfflineOutboxRecord {
    QString idempotencyKey;   // "idempotency_key": UUID the master register recognises a replay by
    QString path;             // "path": request path, e.g. "/api/kds/orders/42/bump"
    boost::json::object body; // "body": request body, carrying its own "idempotency_key"
    QString createdAt;        // "created_at": local time of queueing, ISO 8601

    boost::json::object toMap() const;

    // A stored element as a record: none unless it is an object with a non-empty key and path (text
    // forms) and an object body. A missing "created_at" becomes `now`.
    static std::optional<OfflineOutboxRecord> fromStored(const boost::json::value& element,
                                                         const QDateTime& now);
};

inline constexpr int kOfflineOutboxCapacity = 200;
inline constexpr char kOfflineOutboxKey[] = "velta_satellite_outbox_v1";

// Local time as the ISO 8601 text the outbox and the live channel use: no zone designator.
QString localIsoText(const QDateTime& time);

// The rules a write's answer is read by, shared by the writes and the outbox replay.
// "error_code", else "code": text form, trimmed, upper-cased; empty when neither is present.
QString writeRejectionCode(const boost::json::object& answer);
// A refusal code that makes a 401/403 an authentication problem ("MISSING_TOKEN", "INVALID_LEASE", ...).
bool isAuthRejectionCode(const QString& upperCaseCode);
// Accepted only when "success" is exactly the boolean true.
bool isAcceptedWriteResult(const boost::json::object& result);

// The queue itself, oldest first, at most kOfflineOutboxCapacity records with distinct keys, kept in the
// preferences. Saving rewrites the whole queue; a store failure is logged and the queue in memory stays.
class OfflineOutbox {
public:
    using Clock = std::function<QDateTime()>;

    OfflineOutbox(std::shared_ptr<PreferencesStore> preferences, Clock clock);

    const QList<OfflineOutboxRecord>& records() const { return _records; }
    bool isEmpty() const { return _records.isEmpty(); }
    // Set while a replay runs: a second replay does not start meanwhile.
    bool& flushing() { return _flushing; }

    // Reads the stored queue: unusable or repeated records are left out, the first ones kept.
    void load();
    void save();
    // Queues a write under its trimmed key and saves, the oldest records making room; false (and
    // nothing changes) for a blank key or one already queued.
    bool enqueue(boost::json::object body, const QString& key, QString path);
    void removeFirst() { _records.removeFirst(); }
    // Records leave by key, never by position: while one is in flight a new write may push the oldest
    // one out of a full queue.
    void remove(const QString& key);

private:
    friend struct VeltaSatelliteClientTestPeer;

    std::shared_ptr<PreferencesStore> _preferences;
    Clock _clock;
    QList<OfflineOutboxRecord> _records;
    bool _flushing = false;
};

} // namespace velta
