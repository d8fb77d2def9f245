/*
 * Keeps key and text pairs as one JSON object on disk. Each operation loads the object afresh, so
 * nothing is cached between calls; a write or a remove changes it in memory and then saves it
 * whole. Saving makes sure the folder exists and puts the new content in place through a temporary
 * file, in one way on Windows and in another elsewhere.
 */
#include "platform/credential_fallback_file.h"

#include "core/models/json_readers.h"
#include "platform/platform_error.h"

#include <boost/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velta {

namespace bj = boost::json;
namespace jr = json_readers;

namespace {

// The branch without Windows reads errno, so call this before close() or unlink() can overwrite
// it.
std::string systemError(const char* what, const QString& path) {
#ifdef Q_OS_WIN
    return std::string(what) + " " + path.toStdString();
#else
    return std::string(what) + " " + path.toStdString() + ": " + std::strerror(errno);
#endif
}

// The stored entries; a missing, unreadable-as-JSON or non-object file reads as no entries.
bj::object readEntries(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    // A file that exists but cannot be opened throws instead of reading as empty; otherwise the
    // next save would replace entries that were never loaded.
    if (!file.open(QIODevice::ReadOnly)) {
        throw PlatformError("cannot read " + path.toStdString());
    }
    const QByteArray bytes = file.readAll();
    const std::optional<bj::value> parsed = jr::parseJson(std::string_view(bytes.constData(), bytes.size()));
    if (!parsed.has_value() || !parsed->is_object()) {
        return {};
    }
    return parsed->as_object();
}

#ifdef Q_OS_WIN
// QSaveFile writes to a temporary file and moves it over the target in commit(), so a failure in
// any of the three steps leaves the old file in place.
void replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw PlatformError("cannot write " + path.toStdString());
    }
}
#else
void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call may take only part of the buffer: with 100 bytes left and a result of 60, data
        // moves on by 60 and left drops to 40 for the next round.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw PlatformError(systemError("cannot write", path));
        }
        data += n;
        left -= n;
    }
}

// Write to a sibling created with 0600 (O_EXCL: never an existing file or a planted link), flush it to
// disk, then rename over the target.
void replaceFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // Kept beside the target so that the rename stays within one folder. A leftover from an
    // interrupted run is unlinked first, because O_EXCL would fail on it.
    const QByteArray temporary = target + ".tmp";
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw PlatformError(systemError("cannot create", path));
    }
    try {
        // The umask can take bits away from the mode given to open(); this sets exactly 0600.
        if (::fchmod(fd, 0600) != 0) {
            throw PlatformError(systemError("cannot restrict", path));
        }
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0) {
            throw PlatformError(systemError("cannot flush", path));
        }
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    // If close() fails the rename is skipped, so the target keeps its old content.
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        // Built before the unlink, which could change errno.
        const std::string message = systemError("cannot replace", path);
        ::unlink(temporary.constData());
        throw PlatformError(message);
    }
}
#endif

void saveEntries(const QString& path, const bj::object& entries) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        throw PlatformError("cannot create folder " + folder.toStdString());
    }
    replaceFile(path, jr::toJsonText(entries).toUtf8());
}

} // namespace

CredentialFallbackFile::CredentialFallbackFile(QString path)
    : _path(std::move(path)) {}

std::optional<QString> CredentialFallbackFile::read(const QString& key) const {
    const bj::object entries = readEntries(_path);
    const bj::value* found = jr::find(entries, key.toStdString());
    // A value of another JSON type reads as none, like a missing key.
    if (found == nullptr || !found->is_string()) {
        return std::nullopt;
    }
    return jr::toQString(found->as_string());
}

void CredentialFallbackFile::write(const QString& key, const QString& value) {
    bj::object entries = readEntries(_path);
    // Adds the key or overwrites its old value; the other entries are saved again unchanged.
    entries[jr::toJsonString(key)] = jr::toJsonString(value);
    saveEntries(_path, entries);
}

void CredentialFallbackFile::remove(const QString& key) {
    // Without this check a missing file would read as empty, and deleting it below would fail and
    // throw.
    if (!QFile::exists(_path)) {
        return;
    }
    bj::object entries = readEntries(_path);
    entries.erase(key.toStdString());
    // Also true for content that did not parse as an object, so such a file is deleted as well.
    if (entries.empty()) {
        if (!QFile::remove(_path)) {
            throw PlatformError("cannot remove " + _path.toStdString());
        }
        return;
    }
    saveEntries(_path, entries);
}

} // namespace velta
