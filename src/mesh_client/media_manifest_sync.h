#pragma once

#include "core/models/media_asset_ref.h"
#include "mesh_client/http_exchange.h"

#include <boost/json.hpp>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velta {

class VeltaMediaCacheService;

// The client's side of the media cache: which entries of a manifest are worth fetching, and the
// background sync that brings them in with the client's credentials.
class MediaManifestSync : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The master register's address; none while no register is known.
        std::function<std::optional<QString>()> baseUrl;
        // The lease's headers, without a content type.
        std::function<HttpHeaders()> headers;
        // Files became available.
        std::function<void()> notify;
    };

    MediaManifestSync(VeltaMediaCacheService* cache, Hooks hooks, QObject* parent = nullptr);

    // Keeps the usable entries of a manifest and syncs them in the background when a master is known.
    void apply(const boost::json::array& list);
    QCoro::Task<void> syncInBackground(QList<MediaAssetRef> refs, QString baseUrl);
    // Nothing is synced or announced afterwards.
    void dispose() { _disposed = true; }

private:
    VeltaMediaCacheService* _cache = nullptr;
    Hooks _hooks;
    bool _disposed = false;
};

} // namespace velta
