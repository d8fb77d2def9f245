#include "mesh_client/velta_media_cache_service.h"

#include "mesh_client/client_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace velta {

namespace {

// The largest picture or sound taken when the manifest gives no size: far above any menu photo.
constexpr qint64 kMaxUnannouncedMediaBytes = 32 * 1024 * 1024;

// Like JavaScript's encodeURIComponent: everything but letters, digits and - _ . ! ~ * ' ( ).
QString uriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!'()*")));
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A cached copy is good when it matches the digest, or without a digest the size (any non-empty file
// when no size is given either). An unreadable file is not good.
bool cachedFileIsValid(const QString& path, const QString& expectedDigest, qint64 sizeBytes) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    if (!expectedDigest.isEmpty()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file)) {
            return false;
        }
        return QString::fromLatin1(hash.result().toHex()) == expectedDigest;
    }
    return sizeBytes > 0 ? file.size() == sizeBytes : file.size() > 0;
}

// Writes next to the final name, then swaps it in: a reader (or a second sync of the same file) never
// sees half a file. Empty on success, else the reason.
QString replaceFile(const QString& path, const QByteArray& bytes) {
    const QString partPath = path + QStringLiteral(".part");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("cannot write ") + partPath + QStringLiteral(": ") + part.errorString();
    }
    if (part.write(bytes) != bytes.size() || !part.flush()) {
        const QString reason = part.errorString();
        part.close();
        QFile::remove(partPath);
        return QStringLiteral("cannot write ") + partPath + QStringLiteral(": ") + reason;
    }
    part.close();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        QFile::remove(partPath);
        return QStringLiteral("cannot replace ") + path;
    }
    if (!QFile::rename(partPath, path)) {
        QFile::remove(partPath);
        return QStringLiteral("cannot rename ") + partPath;
    }
    return {};
}

} // namespace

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
        VELTA_MEDIA_LOG() << "Unable to initialize cache directory: " << QString::fromStdString(error.what());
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

bool VeltaMediaCacheService::verifySha256(const QByteArray& bytes, const QString& expected) {
    const QString wanted = expected.trimmed().toLower();
    if (wanted.isEmpty()) {
        return true;
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) == wanted;
}

bool VeltaMediaCacheService::isSafeCacheFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c)) {
            return false;
        }
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        return false;
    }
    // Windows opens the device for these stems whatever the extension ("nul.png", "COM1 .txt").
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' '))) {
        stem.chop(1);
    }
    stem = stem.toUpper();
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|(COM|LPT)[0-9\u00B9\u00B2\u00B3])$"));
    return !device.match(stem).hasMatch();
}

void VeltaMediaCacheService::_registerAliases(const MediaAssetRef& ref, const QString& path) {
    const QString keys[] = {extractBasename(ref.filename), ref.filename.trimmed(), ref.originalPath.trimmed(),
                            extractBasename(ref.originalPath), ref.relativeUrl.trimmed()};
    for (const QString& key : keys) {
        if (!key.isEmpty()) {
            _aliases.insert(key, path);
        }
    }
}

QCoro::Task<int> VeltaMediaCacheService::syncManifest(QList<MediaAssetRef> refs, HttpHeaders headers,
                                                      QString baseUrl) {
    if (_disposed || refs.isEmpty()) {
        co_return 0;
    }
    co_await ensureCacheDirectory();
    int available = 0;
    for (qsizetype start = 0; start < refs.size() && !_disposed; start += kParallelDownloads) {
        const qsizetype end = std::min<qsizetype>(start + kParallelDownloads, refs.size());
        // Tasks start at once: the whole batch is in flight before the first wait.
        std::vector<QCoro::Task<std::optional<QString>>> batch;
        batch.reserve(static_cast<std::size_t>(end - start));
        for (qsizetype i = start; i < end; ++i) {
            batch.push_back(downloadAsset(refs.at(i), headers, baseUrl));
        }
        for (QCoro::Task<std::optional<QString>>& download : batch) {
            const std::optional<QString> path = co_await download;
            if (path.has_value() && !path->isEmpty()) {
                ++available;
            }
        }
    }
    co_return available;
}

QCoro::Task<std::optional<QString>>
VeltaMediaCacheService::downloadAsset(MediaAssetRef ref, HttpHeaders headers, QString baseUrl) {
    if (_disposed) {
        co_return std::nullopt;
    }
    QString base = baseUrl.trimmed();
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.isEmpty()) {
        co_return std::nullopt;
    }
    const QString name = extractBasename(ref.filename.isEmpty() ? ref.originalPath : ref.filename);
    if (name.isEmpty()) {
        co_return std::nullopt;
    }
    if (!isSafeCacheFileName(name)) {
        // The name comes from the manifest: it must never pick a file outside the cache folder.
        VELTA_MEDIA_LOG() << (QStringLiteral("Unsafe file name skipped: ") + name);
        co_return std::nullopt;
    }
    const std::optional<QString> folder = co_await ensureCacheDirectory();
    if (_disposed || !folder.has_value()) {
        co_return std::nullopt;
    }
    const QString filePath = QDir(*folder).filePath(name);
    const QString expected = ref.sha256.trimmed().toLower();

    if (cachedFileIsValid(filePath, expected, ref.sizeBytes)) {
        _registerAliases(ref, filePath);
        co_return std::optional<QString>(filePath);
    }

    QString url = ref.relativeUrl.trimmed();
    if (url.isEmpty()) {
        url = QStringLiteral("/api/media/") + uriComponent(name);
    }
    const QString lower = url.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        url = base + (url.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + url;
    } else if (!sameOrigin(QUrl(url), QUrl(base))) {
        // The lease is the master register's to see: another host gets the request without it.
        headers.removeIf([](const QPair<QByteArray, QByteArray>& h) {
            return h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
        });
    }

    HttpRequestSpec spec;
    spec.method = "GET";
    spec.url = QUrl(url);
    spec.headers = std::move(headers);
    spec.timeout = _timings.downloadTimeout;
    // A file is never longer than the manifest says; one it says nothing about has a cap of its own.
    spec.maxAnswerBytes = ref.sizeBytes > 0 ? ref.sizeBytes : kMaxUnannouncedMediaBytes;
    QCoro::Task<HttpResponse> exchange = sendHttpRequest(_http, std::move(spec), _replies.tracker());
    const HttpResponse response = co_await std::move(exchange);
    if (_disposed) {
        co_return std::nullopt;
    }
    // A body cut off after the status is a failed download, never a file to keep.
    if (!response.answered() || !response.bodyComplete) {
        VELTA_MEDIA_LOG() << (QStringLiteral("Download failed for ") + name + QStringLiteral(": ") +
                              response.error);
        co_return std::nullopt;
    }
    if (response.status != 200) {
        VELTA_MEDIA_LOG() << (QStringLiteral("HTTP %1 downloading ").arg(response.status) + name +
                              QStringLiteral(" from ") + url);
        co_return std::nullopt;
    }
    if (!expected.isEmpty() && !verifySha256(response.body, expected)) {
        VELTA_MEDIA_LOG() << (QStringLiteral("SHA-256 verification failed for ") + name);
        co_return std::nullopt;
    }
    const QString failure = replaceFile(filePath, response.body);
    if (!failure.isEmpty()) {
        VELTA_MEDIA_LOG() << (QStringLiteral("Download failed for ") + name + QStringLiteral(": ") + failure);
        co_return std::nullopt;
    }
    _registerAliases(ref, filePath);
    co_return std::optional<QString>(filePath);
}

void VeltaMediaCacheService::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // Aborting resumes every waiting download (which then sees `_disposed`); deleting the manager first
    // would leave them suspended for good.
    _replies.abortAll();
    if (_http != nullptr) {
        _http->deleteLater();
        _http = nullptr;
    }
}

} // namespace velta
