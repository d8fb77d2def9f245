// Demo mode: the board without any master register. The store is filled with the sample restaurant and
// the client declares itself connected; the kitchen writes then apply locally and send nothing, and the
// snapshot refresh only moves the snapshot time. The stored settings (master address, lease, outbox)
// stay as they were, so leaving demo mode finds them intact.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/session/device_session.h"

#include "mesh_client/writes/kitchen_writes.h"

#include "mesh_client/link/master_link.h"

#include "mesh_client/store/demo_sample.h"

namespace velta {

void VeltaSatelliteClient::enterDemoMode() {
    enterDemoMode(DemoModeOptions{});
}

void VeltaSatelliteClient::enterDemoMode(DemoModeOptions options) {
    if (_disposed) {
        return;
    }
    // Nothing of the live link may come back: a connection attempt still under way stops at its next
    // step, and the channel and discovery are closed without waiting for them.
    _manualDisconnect = true;
    ++_connectGeneration;
    _link->cancelReconnect();
    [[maybe_unused]] QCoro::Task<void> closing = _link->close();
    [[maybe_unused]] QCoro::Task<void> stopping = stopDiscovery();

    const QDateTime at = now();
    _isDemoMode = true;

    _session->setMaster(QString::fromUtf8(demo_sample::kMasterHost), kDefaultMasterPort);
    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _writes->clearLastRpcError();
    _store.loadDemoRestaurant(options.kdsWarningMinutes, options.kdsUrgentMinutes,
                              options.tableAccessConfig.value_or(TableAccessConfig{}),
                              options.waiterPayConfig.value_or(WaiterPayConfig{}), at);
    _connectionState = SatelliteConnectionState::connected;
    _safeNotifyListeners();
}

} // namespace velta
