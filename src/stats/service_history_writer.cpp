/*
 * Hands every store operation to a worker object on a low-priority thread by queued calls, which
 * run there one at a time and in order. That order is what lets a load see the writes queued
 * before it and lets the destructor finish the last batch. The worker merges incoming rows into a
 * pending map, tries to write the whole map and empties it only on success. Load results come back
 * through a second queued call to the writer object.
 */
#include "stats/service_history_writer.h"

#include "stats/service_history_log.h"
#include "stats/service_history_store.h"

#include <QHash>
#include <QMetaObject>

#include <utility>

namespace velta {

Q_LOGGING_CATEGORY(lcServiceHistory, "velta.stats")

// Lives on the writer's thread; everything here runs there.
class ServiceHistoryWorker : public QObject {
public:
    ServiceHistoryWorker(ServiceHistoryWriter::Settings settings, ServiceHistoryWriter::Clock clock)
        : _settings(std::move(settings))
        , _clock(std::move(clock)) {}

    // An empty list is a valid call: it opens the store if needed and retries whatever is still
    // pending.
    void write(const ServiceRecords& rows) {
        for (const ServiceRecord& row : rows) {
            // Inserting under an existing key replaces the older state, so a row changed three
            // times while writes fail is stored once, with its latest values.
            _pending.insert(row.key(), row);
        }
        if (!_ensureOpen()) {
            _dropOverflow();
            return;
        }
        const ServiceRecords batch = _pending.values();
        if (!_store.write(batch)) {
            _report(_store.lastError());
            _dropOverflow();
            return;
        }
        _pending.clear();
        // Forgetting the last error lets the same failure be logged again if it returns after this
        // success.
        _lastReported.clear();
    }

    // Returns no value when the store cannot be opened or read, which differs from an empty list
    // (no rows in the range). Rows still waiting in _pending are not included.
    std::optional<ServiceRecords> load(const QDateTime& from, const QDateTime& to) {
        if (!_ensureOpen()) {
            return std::nullopt;
        }
        auto rows = _store.load(from, to);
        if (!rows) {
            _report(_store.lastError());
        }
        return rows;
    }

    void shutDown() { _store.close(); }

private:
    bool _ensureOpen() {
        if (_store.isOpen()) {
            return true;
        }
        const QDateTime now = _clock();
        // With the default 30000 ms, an open that failed at 12:00:00 is not repeated for a batch
        // at 12:00:10, but is for one at 12:00:30. No timer drives this: a write or a load has to
        // come along.
        if (_lastOpenAttempt.isValid() && _lastOpenAttempt.msecsTo(now) < _settings.reopenInterval.count()) {
            return false;
        }
        _lastOpenAttempt = now;
        if (!_store.open(_settings.path)) {
            _report(_store.lastError());
            return false;
        }
        // Runs once per successful open. A failed removal is only logged, and the store stays in
        // use.
        const auto removed = _store.removeOlderThan(now.addDays(-_settings.retentionDays));
        if (!removed) {
            _report(_store.lastError());
        } else if (*removed > 0) {
            qCInfo(lcServiceHistory).noquote() << "[VeltaServiceHistory] Removed" << *removed
                                               << "rows older than" << _settings.retentionDays << "days";
        }
        return true;
    }

    void _report(const QString& error) {
        if (error == _lastReported) {
            return;
        }
        _lastReported = error;
        qCWarning(lcServiceHistory).noquote() << "[VeltaServiceHistory]" << error << "-" << _settings.path;
    }

    // While the database refuses writes, keep the newest rows up to the limit and say what was dropped.
    void _dropOverflow() {
        if (_pending.size() <= _settings.maxPendingRows) {
            return;
        }
        int dropped = 0;
        // QHash keeps no order, so each pass scans for the earliest firstSeen: with 20003 rows and
        // a limit of 20000, three passes drop the three oldest.
        while (_pending.size() > _settings.maxPendingRows) {
            auto oldest = _pending.begin();
            for (auto it = _pending.begin(); it != _pending.end(); ++it) {
                if (it->firstSeen < oldest->firstSeen) {
                    oldest = it;
                }
            }
            _pending.erase(oldest);
            ++dropped;
        }
        qCWarning(lcServiceHistory).noquote()
            << "[VeltaServiceHistory] History unavailable; dropped" << dropped << "unwritten rows";
    }

    ServiceHistoryWriter::Settings _settings;
    ServiceHistoryWriter::Clock _clock;
    ServiceHistoryStore _store;
    QHash<QString, ServiceRecord> _pending;
    QDateTime _lastOpenAttempt;
    QString _lastReported;
};

ServiceHistoryWriter::ServiceHistoryWriter(Settings settings, Clock clock, QObject* parent)
    : QObject(parent)
    , _settings(settings)
    , _worker(new ServiceHistoryWorker(std::move(settings), std::move(clock))) {
    _thread.setObjectName(QStringLiteral("velta_service_history"));
    // The worker is created without a parent because Qt refuses to move an object that has one;
    // the destructor therefore deletes it by hand.
    _worker->moveToThread(&_thread);
    _thread.start(QThread::LowPriority);
    // Opens the database and removes old rows now rather than at the first batch.
    QMetaObject::invokeMethod(
        _worker, [worker = _worker] { worker->write({}); }, Qt::QueuedConnection);
}

ServiceHistoryWriter::~ServiceHistoryWriter() {
    QMetaObject::invokeMethod(
        _worker, [worker = _worker] { worker->shutDown(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        _worker, [thread = &_thread] { thread->quit(); }, Qt::QueuedConnection);
    // The close and the quit are queued behind earlier work, so the wait ends only after both.
    // Deleting the worker before that could pull it from under a running call.
    _thread.wait();
    delete _worker;
}

void ServiceHistoryWriter::write(ServiceRecords rows) {
    if (rows.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        _worker, [worker = _worker, rows = std::move(rows)] { worker->write(rows); }, Qt::QueuedConnection);
}

void ServiceHistoryWriter::load(QDateTime from, QDateTime to, QObject* receiver, LoadResult done) {
    QPointer<QObject> guard(receiver);
    QMetaObject::invokeMethod(
        _worker,
        [worker = _worker, from, to, guard, done = std::move(done), self = QPointer<QObject>(this)] {
            auto rows = worker->load(from, to);
            if (!self) {
                return;
            }
            QMetaObject::invokeMethod(
                self.data(),
                [guard, done, rows = std::move(rows)] {
                    // Tested right before the call, because the receiver may be destroyed while
                    // the result is queued.
                    if (guard) {
                        done(rows);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ServiceHistoryWriter::waitForIdle() {
    // The empty call queues behind all earlier work, so its return means that work has run.
    // Calling this from the worker's own thread would deadlock.
    QMetaObject::invokeMethod(
        _worker, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace velta
