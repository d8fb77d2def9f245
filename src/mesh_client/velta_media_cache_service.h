#pragma once

#include "core/models/media_asset_ref.h"
#include "mesh_client/http_exchange.h"
#include "platform/app_folders.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velta {

// Local copies of the store's media files (logos, promotional banners) in "velta_media_cache" below the
// application-support folder, with an index from every known name of an asset to its local file. Has an
// HTTP client of its own, separate from the satellite client's.
class VeltaMediaCacheService : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds downloadTimeout{15000};
    };

    static constexpr int kParallelDownloads = 4;
    static QString cacheFolderName() { return QStringLiteral("velta_media_cache"); }

    explicit VeltaMediaCacheService(std::shared_ptr<AppFolders> folders, QObject* parent = nullptr);
    VeltaMediaCacheService(std::shared_ptr<AppFolders> folders, Timings timings, QObject* parent = nullptr);
    ~VeltaMediaCacheService() override;

    // The cache folder, created (with its parents) when missing and indexed the first time; none when
    // disposed or when it cannot be prepared (a later call tries again).
    QCoro::Task<std::optional<QString>> ensureCacheDirectory();

    // Last piece of a path or URL, without query or fragment; empty for "", ".", ".." or only separators.
    static QString extractBasename(const QString& text);
    // True when `expected`, trimmed, is empty or equals the bytes' SHA-256 in hexadecimal (any case).
    static bool verifySha256(const QByteArray& bytes, const QString& expected);
    // A name that stays a plain file inside the cache folder on every platform: no characters Windows
    // refuses or reads as a drive or stream (":"), no trailing dot or space, no device name ("CON",
    // "com1.png"). Expects a base name (no separators).
    static bool isSafeCacheFileName(const QString& name);

    // Brings every asset of a manifest into the cache, 4 downloads at a time in list order; returns how
    // many are available locally afterwards (found valid or downloaded).
    QCoro::Task<int> syncManifest(QList<MediaAssetRef> refs, HttpHeaders headers, QString baseUrl);
    // The local path of the asset: the cached file when it is still valid (by digest, else by size),
    // else a fresh download (kept only when it matches the digest); none when it cannot be had.
    QCoro::Task<std::optional<QString>> downloadAsset(MediaAssetRef ref, HttpHeaders headers,
                                                      QString baseUrl);

    // Marks the service disposed, aborts its requests and closes its HTTP client; a second call does
    // nothing.
    void dispose();
    bool isDisposed() const { return _disposed; }

    std::optional<QString> cacheDir() const { return _cacheDir; }
    // Asset name, path or URL -> local file path.
    const QHash<QString, QString>& aliases() const { return _aliases; }
    const Timings& timings() const { return _timings; }

private:
    void _indexExistingFiles(const QString& folder);
    void _registerAliases(const MediaAssetRef& ref, const QString& path);

    std::shared_ptr<AppFolders> _folders;
    Timings _timings;
    QNetworkAccessManager* _http = nullptr;
    std::optional<QString> _cacheDir;
    QHash<QString, QString> _aliases;
    bool _disposed = false;
    OutstandingReplies _replies;
};

} // namespace velta
