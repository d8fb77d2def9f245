// The client's side of the media cache: which manifest entries are worth fetching, and the background
// sync that brings them in with the client's credentials.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/velta_media_cache_service.h"

namespace velta {

namespace bj = boost::json;

void VeltaSatelliteClient::_parseAndSyncMediaManifest(const bj::array& list) {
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
    const std::optional<QString> base = masterBaseUrl();
    if (refs.isEmpty() || !base.has_value() || base->isEmpty()) {
        return;
    }
    // Not awaited: the snapshot or event that carried the manifest is applied without waiting for files.
    [[maybe_unused]] QCoro::Task<void> sync = _syncMediaManifestInBackground(std::move(refs), *base);
}

QCoro::Task<void> VeltaSatelliteClient::_syncMediaManifestInBackground(QList<MediaAssetRef> refs,
                                                                       QString baseUrl) {
    if (_disposed || _mediaCache == nullptr) {
        co_return;
    }
    // Media requests carry the lease but no content type.
    auto sync = _mediaCache->syncManifest(std::move(refs),
                                          _session->authHeaders(/*includeJsonContentType=*/false), baseUrl);
    const int available = co_await std::move(sync);
    if (available > 0 && !_disposed) {
        _safeNotifyListeners();
    }
}

} // namespace velta
