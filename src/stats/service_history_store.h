#pragma once

// The service history in one SQLite file: one row per ticket, station and service day. Synchronous and
// bound to the thread that opened it (a Qt SQL connection is); the application uses it only from the
// history writer's own thread, tests call it directly.

#include "stats/service_record.h"

#include <QDateTime>
#include <QString>

namespace velta {

class ServiceHistoryStore {
public:
    // The schema this build writes; files from 1 up to it are migrated in place.
    static constexpr int kSchemaVersion = 1;

    ServiceHistoryStore();
    ~ServiceHistoryStore();
    ServiceHistoryStore(const ServiceHistoryStore&) = delete;
    ServiceHistoryStore& operator=(const ServiceHistoryStore&) = delete;

    // Opens (creating it and its folder when missing), switches to WAL and migrates. False, with
    // lastError(), for a file that is not a database, is locked, or has a newer schema than this build
    // knows (left untouched, so a rolled-back update does not damage a newer display's history).
    bool open(const QString& path);
    bool isOpen() const { return _open; }
    void close();
    QString lastError() const { return _lastError; }

    // PRAGMA user_version of the open file.
    int schemaVersion();
    // "wal" once open.
    QString journalMode();

    // One transaction: all rows or none. A row already stored keeps its earliest first sighting, its
    // late flags once raised and its status times unless the row brings newer ones; a newer recall
    // clears the ready, served and cancelled times it undid.
    bool write(const ServiceRecords& rows);
    // Rows first seen in [from, to), oldest first.
    std::optional<ServiceRecords> load(const QDateTime& from, const QDateTime& to);
    // Removes the rows first seen before `cutoff`; the number removed, or none on failure.
    std::optional<int> removeOlderThan(const QDateTime& cutoff);

private:
    bool _checkVersion();
    bool _migrate();
    bool _fail(const QString& what, const QString& detail);

    QString _connectionName;
    QString _lastError;
    bool _open = false;
};

} // namespace velta
