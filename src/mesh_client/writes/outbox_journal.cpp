// The outbox journal file: appends that reach the disk, a tolerant read, an atomic rewrite.

#include "mesh_client/writes/outbox_journal.h"

#include "core/models/json_readers.h"
#include "platform/platform_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

void syncToDisk(QFile& file) {
    // The flush must come first: it hands Qt's own buffer to the system, and the sync below covers
    // only what the system already has.
    if (!file.flush()) {
        throw PlatformError("cannot write the outbox journal: " + file.errorString().toStdString());
    }
#ifdef Q_OS_UNIX
    // Durable means on the disk, not in the page cache: a power cut must not take a queued write.
    if (::fdatasync(file.handle()) != 0) {
        throw PlatformError("cannot sync the outbox journal");
    }
#endif
}

} // namespace

OutboxJournal::OutboxJournal(QString path)
    : _path(std::move(path)) {}

OutboxJournal::~OutboxJournal() = default;

bool OutboxJournal::exists() const {
    return QFileInfo::exists(_path);
}

QList<OutboxJournal::Entry> OutboxJournal::read(int* skipped) {
    QList<Entry> entries;
    int bad = 0;
    _lines = 0;
    QFile file(_path);
    if (!file.exists()) {
        return entries;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlatformError("cannot read the outbox journal: " + file.errorString().toStdString());
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // Unreadable lines count too, blank ones do not. `load` compares this count with the
        // records it kept, so a damaged line is enough to have the file rewritten without it.
        ++_lines;
        const std::optional<bj::value> parsed =
            jr::parseJson(std::string_view(line.constData(), line.size()));
        const bj::object* map = parsed.has_value() ? parsed->if_object() : nullptr;
        Entry entry;
        if (map != nullptr && map->contains("add")) {
            // Any JSON value is taken here; whether it is a usable record is decided later by
            // `OfflineOutboxRecord::fromStored`. A line holding both keys counts as an addition.
            entry.added = map->at("add");
        } else if (map != nullptr && map->contains("remove")) {
            entry.removed = jr::readText(*map, "remove");
        }
        // Reached by a line cut short, by JSON that is not an object, and by a removal without a
        // key. It is skipped so that the other lines still load.
        if (!entry.added.has_value() && entry.removed.isEmpty()) {
            ++bad;
            continue;
        }
        entries.append(std::move(entry));
    }
    if (skipped != nullptr) {
        *skipped = bad;
    }
    return entries;
}

void OutboxJournal::appendAdd(const bj::object& record) {
    // Serialized JSON escapes line breaks inside strings, so a record always fits on one line,
    // which `read` relies on.
    _appendLine(QByteArray::fromStdString(bj::serialize(bj::object{{"add", record}})));
}

void OutboxJournal::appendRemove(const QString& key) {
    _appendLine(QByteArray::fromStdString(bj::serialize(bj::object{{"remove", jr::toJsonString(key)}})));
}

void OutboxJournal::_appendLine(const QByteArray& line) {
    // The file is opened at the first append and kept open for the next ones; `rewrite` closes it.
    if (!_file) {
        QDir().mkpath(QFileInfo(_path).absolutePath());
        auto file = std::make_unique<QFile>(_path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            throw PlatformError("cannot open the outbox journal: " + file->errorString().toStdString());
        }
        _file = std::move(file);
    }
    // The extra byte is the line break, so a line of 40 bytes must report 41 written.
    if (_file->write(line + '\n') != line.size() + 1) {
        const std::string reason = _file->errorString().toStdString();
        _file.reset(); // reopened on the next append
        throw PlatformError("cannot write the outbox journal: " + reason);
    }
    syncToDisk(*_file);
    // Counted only once the line is synced; a failed append throws before this.
    ++_lines;
}

void OutboxJournal::rewrite(const QList<bj::object>& records) {
    // The append handle must go first: the commit puts a new file in place of the old one, and a
    // handle left open would keep appending to the replaced file.
    _file.reset();
    _lines = 0;
    // An empty queue has no file at all, so `exists` is false at the next start.
    if (records.isEmpty()) {
        if (QFile::exists(_path) && !QFile::remove(_path)) {
            throw PlatformError("cannot remove the outbox journal");
        }
        return;
    }
    QDir().mkpath(QFileInfo(_path).absolutePath());
    // The lines go to a temporary file that replaces the journal on commit; until then the
    // previous journal stays whole.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PlatformError("cannot rewrite the outbox journal: " + file.errorString().toStdString());
    }
    for (const bj::object& record : records) {
        file.write(QByteArray::fromStdString(bj::serialize(bj::object{{"add", record}})) + '\n');
    }
    // `QSaveFile` remembers a failed write and refuses the commit, so this one check covers the
    // writes in the loop as well.
    if (!file.commit()) {
        throw PlatformError("cannot rewrite the outbox journal: " + file.errorString().toStdString());
    }
    _lines = int(records.size());
}

} // namespace velta
