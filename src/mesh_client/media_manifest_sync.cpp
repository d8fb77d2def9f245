#include "mesh_client/media_manifest_sync.h"

#include "mesh_client/velta_media_cache_service.h"

#include <QPointer>

namespace velta {

namespace bj = boost::json;

MediaManifestSync::MediaManifestSync(VeltaMediaCacheService* cache, Hooks hooks, QObject* parent)
    : QObject(parent)
    , _cache(cache)
    , _hooks(std::move(hooks)) {}

void MediaManifestSync::apply(const bj::array& list) {
    if (_disposed) {
        return;
    }
    QList<MediaAssetRef> refs;
    for (const bj::value& element : list) {
        if (!element.is_object()) {
            continue;
        }
        MediaAssetRef ref = MediaAssetRef::fromJson(element.as_object());
        if (ref.filename.trimmed().isEmpty() && ref.originalPath.trimmed().isEmpty()) {
            continue;
        }
        refs.append(std::move(ref));
    }
    const std::optional<QString> base = _hooks.baseUrl();
    if (refs.isEmpty() || !base.has_value() || base->isEmpty()) {
        return;
    }
    // Not awaited: the snapshot or event that carried the manifest is applied without waiting for files.
    [[maybe_unused]] QCoro::Task<void> sync = syncInBackground(std::move(refs), *base);
}

QCoro::Task<void> MediaManifestSync::syncInBackground(QList<MediaAssetRef> refs, QString baseUrl) {
    if (_disposed || _cache == nullptr) {
        co_return;
    }
    // Downloads can outlast the client: the sync must not read a deleted one when they end.
    const QPointer<MediaManifestSync> self(this);
    auto sync = _cache->syncManifest(std::move(refs), _hooks.headers(), baseUrl);
    const int available = co_await std::move(sync);
    if (self && available > 0 && !_disposed) {
        _hooks.notify();
    }
}

} // namespace velta
