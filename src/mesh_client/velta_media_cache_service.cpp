#include "mesh_client/velta_media_cache_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <exception>
#include <utility>

namespace velta {

VeltaMediaCacheService::VeltaMediaCacheService(std::shared_ptr<AppFolders> folders, QObject* parent)
    : VeltaMediaCacheService(std::move(folders), Timings{}, parent) {}

VeltaMediaCacheService::VeltaMediaCacheService(std::shared_ptr<AppFolders> folders, Timings timings,
                                               QObject* parent)
    : QObject(parent)
    , _folders(std::move(folders))
    , _timings(timings)
    , _http(new QNetworkAccessManager(this)) {}

VeltaMediaCacheService::~VeltaMediaCacheService() {
    dispose();
}

QCoro::Task<std::optional<QString>> VeltaMediaCacheService::ensureCacheDirectory() {
    if (_disposed) {
        co_return std::nullopt;
    }
    if (_cacheDir.has_value()) {
        // Someone may have wiped the folder while the display ran.
        QDir().mkpath(*_cacheDir);
        // A copy: QCoro moves from an lvalue given to co_return, which would empty the member.
        co_return std::optional<QString>(_cacheDir);
    }
    try {
        if (!_folders) {
            throw std::runtime_error("no application folders");
        }
        const QString support = _folders->applicationSupportDir();
        if (support.trimmed().isEmpty()) {
            throw std::runtime_error("no application-support folder");
        }
        const QString folder = QDir(support).filePath(cacheFolderName());
        if (!QDir().mkpath(folder)) {
            throw std::runtime_error("cannot create " + folder.toStdString());
        }
        _cacheDir = folder;
        _indexExistingFiles(folder);
        co_return std::optional<QString>(folder);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[VeltaMediaCache] Unable to initialize cache directory: " +
                                  QString::fromStdString(error.what());
        co_return std::nullopt;
    }
}

void VeltaMediaCacheService::_indexExistingFiles(const QString& folder) {
    // Plain files only, not following links; a ".part" file is a download that never finished.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile()) {
            continue;
        }
        // The name alone: a "?" or "#" in a foreign file's name must not make the folder's own name
        // stand for the file.
        const QString name = extractBasename(entry.fileName());
        if (name.isEmpty() || name.endsWith(QLatin1String(".part"))) {
            continue;
        }
        _aliases.insert(name, entry.filePath());
    }
}

QString VeltaMediaCacheService::extractBasename(const QString& text) {
    QString rest = text.trimmed();
    if (rest.isEmpty()) {
        return {};
    }
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        rest.truncate(query);
    }
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0) {
        rest.truncate(fragment);
    }
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QStringList pieces = rest.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return {};
    }
    const QString& last = pieces.last();
    if (last == QLatin1String(".") || last == QLatin1String("..")) {
        return {};
    }
    return last;
}

void VeltaMediaCacheService::_trackReply(QNetworkReply* reply) {
    _outstandingReplies.removeIf(
        [](const QPointer<QNetworkReply>& r) { return r.isNull() || r->isFinished(); });
    _outstandingReplies.append(reply);
}

void VeltaMediaCacheService::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // Aborting resumes every waiting download (which then sees `_disposed`); deleting the manager first
    // would leave them suspended for good.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(_outstandingReplies, {});
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    }
    if (_http != nullptr) {
        _http->deleteLater();
        _http = nullptr;
    }
}

} // namespace velta
