#pragma once

// Keeps the service history store on a thread of its own, so that SQLite's disk work never runs on the
// frame path. Rows are handed over by value; a failed write keeps its rows and tries them again with
// the next batch, a database that does not open is retried now and then; every failure is one log line
// (repeats of the same failure are not logged again until a write succeeds).

#include "stats/service_record.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>

namespace velta {

class ServiceHistoryWorker;

class ServiceHistoryWriter : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QString path;
        // Rows first seen longer ago than this are removed when the database opens.
        int retentionDays = 90;
        // How often a database that failed to open is tried again.
        std::chrono::milliseconds reopenInterval{30000};
        // Rows kept for a later try while the database refuses writes (the newest state of each wins).
        int maxPendingRows = 20000;
    };
    using Clock = std::function<QDateTime()>;
    using LoadResult = std::function<void(std::optional<ServiceRecords>)>;

    ServiceHistoryWriter(Settings settings, Clock clock, QObject* parent = nullptr);
    // Finishes the queued work (the last batch is written), then stops the thread.
    ~ServiceHistoryWriter() override;

    const Settings& settings() const { return _settings; }

    void write(ServiceRecords rows);
    // Rows first seen in [from, to); `done` runs on this object's thread, after every write queued
    // before, and not at all once `receiver` is gone.
    void load(QDateTime from, QDateTime to, QObject* receiver, LoadResult done);
    // Blocks until the work queued so far is done (tests, benchmarks).
    void waitForIdle();

private:
    Settings _settings;
    QThread _thread;
    ServiceHistoryWorker* _worker = nullptr;
};

} // namespace velta
