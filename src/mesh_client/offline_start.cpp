// Starting while the register is away: the last known tickets are kept on disk while connected and,
// when a start's register does not answer in time, shown again (stale) until the first connection.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_log.h"

#include <QTimer>

#include <algorithm>
#include <exception>

namespace velta {

void VeltaSatelliteClient::_onChangedForTicketCache() {
    if (_disposed || _connectionState != SatelliteConnectionState::connected) {
        return;
    }
    // The register's own tickets replace the restored ones.
    _restoredDataAt.reset();
    if (_isDemoMode || !_ticketCache || _ticketCacheTimer->isActive()) {
        return;
    }
    const qint64 sinceLast = _lastTicketCacheSave.has_value() ? _lastTicketCacheSave->msecsTo(now()) : -1;
    const qint64 interval = _timings.ticketCacheInterval.count();
    const qint64 wait = sinceLast < 0 || sinceLast >= interval ? 0 : interval - sinceLast;
    _ticketCacheTimer->start(std::chrono::milliseconds(std::max<qint64>(0, wait)));
}

void VeltaSatelliteClient::_saveTicketCache() {
    if (_disposed || !_ticketCache || _connectionState != SatelliteConnectionState::connected) {
        return;
    }
    _lastTicketCacheSave = now();
    try {
        _ticketCache->save(_store.kitchenOrders(), *_lastTicketCacheSave);
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Failed keeping the tickets on disk: ") + QString::fromUtf8(error.what()));
    }
}

void VeltaSatelliteClient::_startRestoreWatch() {
    if (!_ticketCache || _restoreTimer->isActive()) {
        return;
    }
    _restoreTimer->start(_timings.restoreTicketsAfter);
}

void VeltaSatelliteClient::_restoreTicketsFromDisk() {
    if (_disposed || _isDemoMode || !_ticketCache ||
        _connectionState == SatelliteConnectionState::connected ||
        _connectionState == SatelliteConnectionState::revoked ||
        _connectionState == SatelliteConnectionState::pairingRequired) {
        return;
    }
    QString error;
    std::optional<TicketCache::Loaded> loaded = _ticketCache->load(&error);
    if (!loaded.has_value()) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (error.isEmpty() ? QStringLiteral("No tickets kept on disk to show while the register is away")
                                : QStringLiteral("Tickets kept on disk not used: ") + error);
        return;
    }
    try {
        _store.tickets().replaceFromSnapshot(std::move(loaded->orders));
    } catch (const std::exception& failure) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Tickets kept on disk not used: ") + QString::fromUtf8(failure.what()));
        return;
    }
    _restoredDataAt = loaded->savedAt;
    _safeNotifyListeners();
}

} // namespace velta
