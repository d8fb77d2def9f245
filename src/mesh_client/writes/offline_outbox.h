#pragma once

#include "mesh_client/http_exchange.h"
#include "mesh_client/writes/outbox_journal.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QSet>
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

// Sized for a long outage at a rush's write rate: nothing is folded, since the master register may act on
// every intermediate status.
inline constexpr int kOfflineOutboxCapacity = 5000;
// Where earlier versions kept the queue (a JSON array in the preferences): still read at start, moved
// into the journal, then removed.
inline constexpr char kOfflineOutboxKey[] = "velta_satellite_outbox_v1";
// The journal's file name, in the application-support folder.
inline constexpr char kOfflineOutboxJournalName[] = "offline_outbox.jsonl";

// Local time as the ISO 8601 text the outbox and the live channel use: no zone designator.
QString localIsoText(const QDateTime& time);

// The rules a write's answer is read by, shared by the writes and the outbox replay.
// "error_code", else "code": text form, trimmed, upper-cased; empty when neither is present.
QString writeRejectionCode(const boost::json::object& answer);
// A refusal code that makes a 401/403 an authentication problem ("MISSING_TOKEN", "INVALID_LEASE", ...).
bool isAuthRejectionCode(const QString& upperCaseCode);
// Accepted only when "success" is exactly the boolean true.
bool isAcceptedWriteResult(const boost::json::object& result);

// How one attempt at an outbox record ended.
struct OutboxAttempt {
    enum class Result {
        delivered,    // 2xx with its whole body: the record leaves
        retryLater,   // no answer, a 5xx, or a 2xx whose body broke: the record stays first
        refused,      // refused for good (4xx): the record leaves
        authRejected, // 401/403 about the lease: the record stays, the rejection is handled
        malformed,    // the record cannot be sent (its path leaves the master register): it leaves
    };
    Result result = Result::retryLater;
    HttpResponse response;
    boost::json::object request; // the body as sent
    boost::json::object answer;  // the decoded answer, empty when none
};

// The queue itself, oldest first, at most kOfflineOutboxCapacity records with distinct keys. Kept in the
// journal when it has a path (queueing or removing one record appends one line), else in the
// preferences (every change rewrites the whole queue). A store failure is logged and the queue in
// memory stays.
class OfflineOutbox {
public:
    using Clock = std::function<QDateTime()>;

    OfflineOutbox(std::shared_ptr<PreferencesStore> preferences, Clock clock, QString journalPath = {});

    const QList<OfflineOutboxRecord>& records() const { return _records; }
    bool isEmpty() const { return _records.isEmpty(); }
    // Set while a replay runs: a second replay does not start meanwhile.
    bool& flushing() { return _flushing; }

    // Reads the stored queue: unusable or repeated records are left out, the first ones kept. A queue
    // left in the preferences by an earlier version joins the journal and leaves the preferences.
    void load();
    // Rewrites the whole stored queue from memory.
    void save();
    // Queues a write under its trimmed key and stores it, the oldest records making room; false (and
    // nothing changes) for a blank key or one already queued.
    bool enqueue(boost::json::object body, const QString& key, QString path);
    // Records leave by key, never by position: while one is in flight a new write may push the oldest
    // one out of a full queue. The store follows.
    void remove(const QString& key);
    // Writes pushed out of the full queue since the start (each one is named in the log).
    int lostCount() const { return _lostCount; }

private:
    friend struct VeltaSatelliteClientTestPeer;

    void _loadFromJournal(QList<OfflineOutboxRecord>& records, QSet<QString>& keys, const QDateTime& now);
    // The earlier versions' queue; true when one was found.
    bool _loadFromPreferences(QList<OfflineOutboxRecord>& records, QSet<QString>& keys, const QDateTime& now);
    void _removeFromPreferences();
    void _compactIfWorthIt();
    void _logLost(const OfflineOutboxRecord& lost);

    std::shared_ptr<PreferencesStore> _preferences;
    Clock _clock;
    std::unique_ptr<OutboxJournal> _journal;
    QList<OfflineOutboxRecord> _records;
    bool _flushing = false;
    int _lostCount = 0;
    int _capacity = kOfflineOutboxCapacity;
};

// Sets the replay flag for a scope and clears it however the scope ends, an unexpected error included.
struct OutboxFlushingGuard {
    explicit OutboxFlushingGuard(bool& flag)
        : _flag(flag) {
        _flag = true;
    }
    ~OutboxFlushingGuard() { release(); }
    OutboxFlushingGuard(const OutboxFlushingGuard&) = delete;
    OutboxFlushingGuard& operator=(const OutboxFlushingGuard&) = delete;

    // Clears the flag now; the guard then leaves it alone, since a later flush may have set it again.
    void release() {
        if (_armed) {
            _armed = false;
            _flag = false;
        }
    }
    // The flag's owner may be gone (its client deleted while an answer was awaited): leave it alone.
    void abandon() { _armed = false; }

private:
    bool& _flag;
    bool _armed = true;
};

} // namespace velta
