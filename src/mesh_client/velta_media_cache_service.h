#pragma once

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
    void _trackReply(QNetworkReply* reply);

    std::shared_ptr<AppFolders> _folders;
    Timings _timings;
    QNetworkAccessManager* _http = nullptr;
    std::optional<QString> _cacheDir;
    QHash<QString, QString> _aliases;
    bool _disposed = false;
    QList<QPointer<QNetworkReply>> _outstandingReplies;
};

} // namespace velta
