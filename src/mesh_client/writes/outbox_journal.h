#pragma once

#include <boost/json.hpp>

#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velta {

// The outbox on disk as a journal: one JSON object a line, {"add": record} or {"remove": key}, so that
// queueing or delivering one write costs one short append whatever the queue holds. Every append
// reaches the disk before it returns. A rewrite (compaction) replaces the file atomically with the
// records alone. Every method throws on a file that cannot be read or written.
class OutboxJournal {
public:
    struct Entry {
        std::optional<boost::json::value> added; // the record's stored map, as written
        QString removed;                         // the key of a record that left
    };

    explicit OutboxJournal(QString path);
    ~OutboxJournal();
    OutboxJournal(const OutboxJournal&) = delete;
    OutboxJournal& operator=(const OutboxJournal&) = delete;

    const QString& path() const { return _path; }
    bool exists() const;
    // The entries in order. A line that does not parse (a torn last append after a power cut) is left
    // out and counted in `skipped`.
    QList<Entry> read(int* skipped = nullptr);
    void appendAdd(const boost::json::object& record);
    void appendRemove(const QString& key);
    // Replaces the journal by these records, or removes the file when there are none.
    void rewrite(const QList<boost::json::object>& records);
    // Lines written since the last rewrite (or read): the caller compacts when they far outnumber the
    // records.
    int lineCount() const { return _lines; }

private:
    void _appendLine(const QByteArray& line);

    QString _path;
    std::unique_ptr<QFile> _file; // kept open for appends
    int _lines = 0;
};

} // namespace velta
