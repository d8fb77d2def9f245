/*
 * Keeps ticket rows in an SQLite table through a named Qt connection that the methods look up
 * again by name on each call. Opening checks the schema version, switches the journal mode and
 * migrates, in that order; writing, loading and removing then require the open flag. Writes are
 * upserts that merge a new report of a ticket into the stored row instead of replacing it. Times
 * are stored as UTC milliseconds since the epoch, with NULL for "not happened". Failures return
 * false or no value and leave their text in the last error.
 */
#include "stats/service_history_store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <array>

namespace velta {

namespace {

// Gives each store its own connection name, as Qt replaces an existing connection when a name is
// added twice. Relaxed ordering is enough since only uniqueness matters.
QAtomicInt connectionCounter;

// Each step takes the file from version (index + 1) - 1 to version index + 1.
const std::array<QStringList, 1> kMigrations = {{
    {
        QStringLiteral("CREATE TABLE service_tickets ("
                       " ticket_id TEXT NOT NULL, station TEXT NOT NULL, service_day TEXT NOT NULL,"
                       " order_number TEXT NOT NULL DEFAULT '', table_name TEXT NOT NULL DEFAULT '',"
                       " channel TEXT NOT NULL DEFAULT '', course_count INTEGER NOT NULL DEFAULT 0,"
                       " line_count INTEGER NOT NULL DEFAULT 0, created_at INTEGER,"
                       " first_seen INTEGER NOT NULL, preparing_at INTEGER, ready_at INTEGER,"
                       " served_at INTEGER, cancelled_at INTEGER, recalled_at INTEGER,"
                       " past_warning INTEGER NOT NULL DEFAULT 0, past_urgent INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (ticket_id, station, service_day))"),
        QStringLiteral("CREATE INDEX service_tickets_first_seen ON service_tickets (first_seen)"),
    },
}};

// Bare column names are the stored values, excluded ones the incoming. When the incoming recall is
// later than the stored one, ready, served and cancelled are taken as they come, even NULL: stored
// ready 500 and no recall, then recall 800 without ready, clears ready. Sending that row again
// compares 800 with 800, so a ready time stored since is kept. An incoming NULL recall makes the
// comparison NULL and falls to ELSE. SQLite evaluates these expressions on the row as it was
// before the update, so assigning recalled_at does not disturb them.
const QString kUpsert = QStringLiteral(
    "INSERT INTO service_tickets (ticket_id, station, service_day, order_number, table_name, channel,"
    " course_count, line_count, created_at, first_seen, preparing_at, ready_at, served_at, cancelled_at,"
    " recalled_at, past_warning, past_urgent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (ticket_id, station, service_day) DO UPDATE SET"
    " order_number = excluded.order_number, table_name = excluded.table_name,"
    " channel = excluded.channel, course_count = excluded.course_count,"
    " line_count = excluded.line_count, created_at = COALESCE(excluded.created_at, created_at),"
    " first_seen = MIN(first_seen, excluded.first_seen),"
    " preparing_at = COALESCE(preparing_at, excluded.preparing_at),"
    " ready_at = CASE WHEN excluded.recalled_at > COALESCE(recalled_at, 0) THEN excluded.ready_at"
    "   ELSE COALESCE(excluded.ready_at, ready_at) END,"
    " served_at = CASE WHEN excluded.recalled_at > COALESCE(recalled_at, 0) THEN excluded.served_at"
    "   ELSE COALESCE(excluded.served_at, served_at) END,"
    " cancelled_at = CASE WHEN excluded.recalled_at > COALESCE(recalled_at, 0) THEN excluded.cancelled_at"
    "   ELSE COALESCE(excluded.cancelled_at, cancelled_at) END,"
    " recalled_at = COALESCE(excluded.recalled_at, recalled_at),"
    " past_warning = MAX(past_warning, excluded.past_warning),"
    " past_urgent = MAX(past_urgent, excluded.past_urgent)");

// The column order is what rowFrom reads by index. The lower bound is included and the upper one
// excluded, so adjoining periods share no row.
const QString kSelect = QStringLiteral(
    "SELECT ticket_id, station, service_day, order_number, table_name, channel, course_count, line_count,"
    " created_at, first_seen, preparing_at, ready_at, served_at, cancelled_at, recalled_at, past_warning,"
    " past_urgent FROM service_tickets WHERE first_seen >= ? AND first_seen < ? ORDER BY first_seen");

// An absent or invalid time becomes a typed NULL rather than 0, which would read back as 1970 and
// defeat the COALESCE rules of the upsert.
QVariant timeValue(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return QVariant(QMetaType::fromType<qlonglong>());
    }
    return QVariant(static_cast<qlonglong>(time->toMSecsSinceEpoch()));
}

std::optional<QDateTime> timeFrom(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    // In UTC: comparing and subtracting local times costs a time-zone lookup each; 100,000 rows feel it.
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

// A null QString would bind as SQL NULL; the text columns hold "" for "none".
QVariant textValue(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Positions follow the column list of kUpsert. A new column has to be added to the table by a
// migration, to both statements, here and in rowFrom, with the same index on each side.
void bindRow(QSqlQuery& query, const ServiceRecord& row) {
    query.bindValue(0, textValue(row.ticketId));
    query.bindValue(1, textValue(row.station));
    query.bindValue(2, textValue(row.serviceDay));
    query.bindValue(3, textValue(row.orderNumber));
    query.bindValue(4, textValue(row.table));
    query.bindValue(5, textValue(row.channel));
    query.bindValue(6, row.courseCount);
    query.bindValue(7, row.lineCount);
    query.bindValue(8, timeValue(row.createdAt));
    // The column is NOT NULL, so a row without a valid first sighting makes its statement fail and
    // write() roll back the whole batch.
    query.bindValue(9, timeValue(row.firstSeen));
    query.bindValue(10, timeValue(row.preparingAt));
    query.bindValue(11, timeValue(row.readyAt));
    query.bindValue(12, timeValue(row.servedAt));
    query.bindValue(13, timeValue(row.cancelledAt));
    query.bindValue(14, timeValue(row.recalledAt));
    query.bindValue(15, row.pastWarning ? 1 : 0);
    query.bindValue(16, row.pastUrgent ? 1 : 0);
}

ServiceRecord rowFrom(const QSqlQuery& query) {
    ServiceRecord row;
    row.ticketId = query.value(0).toString();
    row.station = query.value(1).toString();
    row.serviceDay = query.value(2).toString();
    row.orderNumber = query.value(3).toString();
    row.table = query.value(4).toString();
    row.channel = query.value(5).toString();
    row.courseCount = query.value(6).toInt();
    row.lineCount = query.value(7).toInt();
    row.createdAt = timeFrom(query.value(8));
    // firstSeen is a plain QDateTime, not an optional, so a missing value becomes an invalid date.
    row.firstSeen = timeFrom(query.value(9)).value_or(QDateTime());
    row.preparingAt = timeFrom(query.value(10));
    row.readyAt = timeFrom(query.value(11));
    row.servedAt = timeFrom(query.value(12));
    row.cancelledAt = timeFrom(query.value(13));
    row.recalledAt = timeFrom(query.value(14));
    row.pastWarning = query.value(15).toInt() != 0;
    row.pastUrgent = query.value(16).toInt() != 0;
    return row;
}

} // namespace

ServiceHistoryStore::ServiceHistoryStore()
    : _connectionName(
          QStringLiteral("velta_service_history_%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {}

ServiceHistoryStore::~ServiceHistoryStore() {
    close();
}

// Returns false so that bool methods can return the call directly; methods with an optional result
// ignore it and return nullopt.
bool ServiceHistoryStore::_fail(const QString& what, const QString& detail) {
    _lastError = what + QStringLiteral(": ") + detail;
    return false;
}

bool ServiceHistoryStore::open(const QString& path) {
    // Reopening is allowed: an earlier connection of this store is dropped first, as the new one
    // takes the same name. close() leaves the last error alone, so the failure paths below can
    // call it after recording their message.
    close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return _fail(QStringLiteral("cannot create the folder"), QFileInfo(path).absolutePath());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        db.setDatabaseName(path);
        // A display and a copy of its file opened elsewhere may meet; wait a little instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
        if (!db.open()) {
            _fail(QStringLiteral("cannot open"), db.lastError().text());
            close();
            return false;
        }
    }
    // Set before the checks because _migrate() asks schemaVersion(), which answers -1 while the
    // flag is off. The failure paths reset it through close().
    _open = true;
    // A file that is not a database only shows it at the first statement; a newer schema is refused
    // before anything (even the journal mode) changes the file.
    if (!_checkVersion()) {
        close();
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()) {
        _fail(QStringLiteral("cannot switch to WAL"), query.lastError().text());
        close();
        return false;
    }
    // With WAL, NORMAL syncs at checkpoints instead of at each commit: a power cut may lose the
    // latest writes but does not corrupt the file. The result is not checked, since the store also
    // works with the default setting.
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (!_migrate()) {
        close();
        return false;
    }
    // Cleared only here, not by later successful calls, so the text is meaningful right after a
    // failure.
    _lastError.clear();
    return true;
}

void ServiceHistoryStore::close() {
    if (QSqlDatabase::contains(_connectionName)) {
        {
            // The inner block ends this handle's life before removeDatabase(), because Qt warns
            // about a connection still in use while a handle to it exists. The false argument
            // keeps the lookup from opening the database again.
            QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(_connectionName);
    }
    _open = false;
}

int ServiceHistoryStore::schemaVersion() {
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    if (!_open || !query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        return -1;
    }
    return query.value(0).toInt();
}

QString ServiceHistoryStore::journalMode() {
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    if (!_open || !query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next()) {
        return {};
    }
    return query.value(0).toString().toLower();
}

bool ServiceHistoryStore::_checkVersion() {
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        return _fail(QStringLiteral("not a readable database"), query.lastError().text());
    }
    // A newly created file reports 0 and passes, to be brought up by _migrate().
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        return _fail(QStringLiteral("schema too new"),
                     QStringLiteral("version %1, this build knows %2").arg(version).arg(kSchemaVersion));
    }
    return true;
}

bool ServiceHistoryStore::_migrate() {
    const int version = schemaVersion();
    QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
    // The stored version is the index of the next step: a new file has 0, runs kMigrations[0] and
    // becomes version 1, and a file at kSchemaVersion skips the loop. Raising kSchemaVersion needs
    // a matching entry in kMigrations.
    for (int step = version; step < kSchemaVersion; ++step) {
        db.transaction();
        QSqlQuery query(db);
        for (const QString& statement : kMigrations.at(static_cast<std::size_t>(step))) {
            if (!query.exec(statement)) {
                const QString detail = query.lastError().text();
                db.rollback();
                return _fail(QStringLiteral("migration to version %1 failed").arg(step + 1), detail);
            }
        }
        // PRAGMA takes no bound value; the number is ours, never read from outside.
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(step + 1)) || !db.commit()) {
            const QString detail = db.lastError().text();
            db.rollback();
            return _fail(QStringLiteral("migration to version %1 failed").arg(step + 1), detail);
        }
    }
    return true;
}

bool ServiceHistoryStore::write(const ServiceRecords& rows) {
    if (!_open) {
        return _fail(QStringLiteral("write failed"), QStringLiteral("database not open"));
    }
    // Tested after the open flag, so an empty batch succeeds without a transaction but still fails
    // on a closed store.
    if (rows.isEmpty()) {
        return true;
    }
    QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
    if (!db.transaction()) {
        return _fail(QStringLiteral("write failed"), db.lastError().text());
    }
    QSqlQuery query(db);
    // Prepared once and bound again for each row. Two rows with the same key in one batch are
    // merged in turn, the second into the result of the first.
    if (!query.prepare(kUpsert)) {
        const QString detail = query.lastError().text();
        db.rollback();
        return _fail(QStringLiteral("write failed"), detail);
    }
    for (const ServiceRecord& row : rows) {
        bindRow(query, row);
        if (!query.exec()) {
            // The message is copied first because later calls may overwrite it; finish() then
            // resets the statement so that it is not active during the rollback.
            const QString detail = query.lastError().text();
            query.finish();
            db.rollback();
            return _fail(QStringLiteral("write failed"), detail);
        }
    }
    query.finish();
    if (!db.commit()) {
        const QString detail = db.lastError().text();
        // A commit refused because the file is busy leaves the transaction open in SQLite; without
        // the rollback the next write could not begin its own.
        db.rollback();
        return _fail(QStringLiteral("write failed"), detail);
    }
    return true;
}

// No value means the read could not start, while an empty list means that no row falls in the
// period.
std::optional<ServiceRecords> ServiceHistoryStore::load(const QDateTime& from, const QDateTime& to) {
    if (!_open) {
        _fail(QStringLiteral("read failed"), QStringLiteral("database not open"));
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    // Rows are read once from first to last, so Qt need not cache them for moving backwards.
    query.setForwardOnly(true);
    query.prepare(kSelect);
    query.bindValue(0, static_cast<qlonglong>(from.toMSecsSinceEpoch()));
    query.bindValue(1, static_cast<qlonglong>(to.toMSecsSinceEpoch()));
    if (!query.exec()) {
        _fail(QStringLiteral("read failed"), query.lastError().text());
        return std::nullopt;
    }
    ServiceRecords rows;
    while (query.next()) {
        rows.append(rowFrom(query));
    }
    return rows;
}

// Strictly before the cutoff, so a row first seen exactly then stays and is still found by a load
// starting there. 0 is a success with nothing to remove.
std::optional<int> ServiceHistoryStore::removeOlderThan(const QDateTime& cutoff) {
    if (!_open) {
        _fail(QStringLiteral("clean-up failed"), QStringLiteral("database not open"));
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    query.prepare(QStringLiteral("DELETE FROM service_tickets WHERE first_seen < ?"));
    query.bindValue(0, static_cast<qlonglong>(cutoff.toMSecsSinceEpoch()));
    if (!query.exec()) {
        _fail(QStringLiteral("clean-up failed"), query.lastError().text());
        return std::nullopt;
    }
    return query.numRowsAffected();
}

} // namespace velta
