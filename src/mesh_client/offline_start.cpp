// Starting while the register is away: the client's side of the tickets kept on disk (offline/).

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/offline/ticket_keeper.h"

namespace velta {

void VeltaSatelliteClient::_createTicketKeeper() {
    const QString folder = _services.folders ? _services.folders->applicationSupportDir() : QString();
    TicketKeeper::Hooks hooks;
    hooks.tickets = [this] { return _store.kitchenOrders(); };
    // Keeping needs the connected state and restoring needs its absence, so the two answers are
    // never yes together.
    hooks.mayKeep = [this] {
        return !_disposed && !_isDemoMode && !_manualDisconnect &&
               _connectionState == SatelliteConnectionState::connected;
    };
    // Revoked and pairingRequired also refuse, so kept tickets do not come back on a display the
    // register has turned down; disconnected, discovering and authenticating still allow it.
    hooks.mayRestore = [this] {
        return !_disposed && !_isDemoMode && _connectionState != SatelliteConnectionState::connected &&
               _connectionState != SatelliteConnectionState::revoked &&
               _connectionState != SatelliteConnectionState::pairingRequired;
    };
    hooks.showRestored = [this](QList<KitchenOrder>&& orders) {
        _store.tickets().replaceFromSnapshot(std::move(orders));
    };
    hooks.notify = [this] { _safeNotifyListeners(); };
    // Without a folder the path stays empty instead of becoming a file name at the root of the
    // file system.
    _keeper = new TicketKeeper(
        folder.isEmpty() ? QString() : folder + QStringLiteral("/kds_tickets_cache.json"),
        [this] { return now(); }, std::move(hooks), {}, this);
    // Must follow the assignment above, since it goes through _keeper.
    _retimeTicketKeeper();
    // Without the connected test, a change announced while offline would be reported to the keeper
    // as fresh register data.
    connect(this, &VeltaSatelliteClient::changed, this, [this] {
        if (!_disposed && _connectionState == SatelliteConnectionState::connected) {
            _keeper->registerDataChanged(/*keep=*/!_isDemoMode);
        }
    });
}

void VeltaSatelliteClient::_retimeTicketKeeper() {
    _keeper->setTimings(TicketKeeper::Timings{_timings.restoreTicketsAfter, _timings.ticketCacheInterval});
}

std::optional<QDateTime> VeltaSatelliteClient::restoredDataAt() const {
    return _keeper->restoredDataAt();
}

} // namespace velta
