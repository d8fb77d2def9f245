// The client's side of the kitchen writes: it owns the outbox's storage and hands every write to
// KitchenWrites, which sends, queues and replays them.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/writes/kitchen_writes.h"

namespace velta {

// Runs last in the constructor, since KitchenWrites is handed `_http` and the session, which must
// exist by then. The state hooks read the client's fields at each call, so a change of connection
// or mode needs no push.
void VeltaSatelliteClient::_createWrites() {
    KitchenWrites::Hooks hooks;
    hooks.isConnected = [this] { return _connectionState == SatelliteConnectionState::connected; };
    // Demo mode also sets the state to connected, so `isConnected` alone cannot tell the sample
    // board from a live link.
    hooks.isDemoMode = [this] { return _isDemoMode; };
    hooks.authRejected = [this](boost::json::object answer, int status) {
        return _handleAuthRejection(std::move(answer), status);
    };
    hooks.notify = [this] { _safeNotifyListeners(); };
    hooks.refreshSnapshot = [this] {
        // Not awaited: the refresh runs on and finishes by itself.
        [[maybe_unused]] QCoro::Task<void> refresh = refreshSnapshot();
    };
    hooks.trackReply = _replies.tracker();
    _writes = std::make_unique<KitchenWrites>(_http, *_session, _store, _outbox, std::move(hooks));
    // Only possible once `_writes` is set, because `_retimeWrites()` dereferences it.
    _retimeWrites();
    connect(_writes.get(), &KitchenWrites::outboxProgress, this, &VeltaSatelliteClient::outboxProgress);
}

// Passes on two of the client's timings. With the defaults a request gets 8 s, and replays wait 4,
// 8, 12 and then 30 s, the last one repeating.
void VeltaSatelliteClient::_retimeWrites() {
    _writes->setTimings(KitchenWrites::Timings{_timings.requestTimeout, _timings.outboxRetryDelays});
}

// `init()` awaits this before it connects to the remembered register, so the writes kept from an
// earlier run are in the queue before that link can come up.
QCoro::Task<void> VeltaSatelliteClient::loadOfflineOutbox() {
    if (_disposed) {
        co_return;
    }
    _outbox.load();
}

// Rewrites the whole queue. Runs even after dispose: skipping it could lose a write already queued.
QCoro::Task<void> VeltaSatelliteClient::_persistOfflineOutbox() {
    // A QCoro task starts at once and nothing suspends before this line, so the save has run when
    // the call returns, even if the caller drops the task.
    _outbox.save();
    co_return;
}

std::optional<QString> VeltaSatelliteClient::lastRpcError() const {
    return _writes->lastRpcError();
}

QSet<QString> VeltaSatelliteClient::ticketsWithPendingWrites() const {
    return _writes->ticketsWithPendingWrites();
}

// Hands back the task of KitchenWrites itself instead of awaiting it, so no coroutine of the
// client has to resume afterwards. The write methods below do the same.
QCoro::Task<int> VeltaSatelliteClient::flushOfflineOutbox() {
    return _writes->flushOfflineOutbox();
}

QCoro::Task<bool> VeltaSatelliteClient::bumpKitchenOrder(QString orderId, KitchenStatus status,
                                                         std::optional<QString> stationCode) {
    return _writes->bumpKitchenOrder(std::move(orderId), status, std::move(stationCode));
}

QCoro::Task<bool> VeltaSatelliteClient::recallKitchenOrder(QString orderId) {
    return _writes->recallKitchenOrder(std::move(orderId));
}

QCoro::Task<bool> VeltaSatelliteClient::toggleKitchenItem(QString orderId, QString itemId,
                                                          KitchenStatus status) {
    return _writes->toggleKitchenItem(std::move(orderId), std::move(itemId), status);
}

QCoro::Task<bool> VeltaSatelliteClient::reprintKitchenOrder(QString orderId,
                                                            std::optional<QString> stationCode) {
    return _writes->reprintKitchenOrder(std::move(orderId), std::move(stationCode));
}

QCoro::Task<bool> VeltaSatelliteClient::toggleProduct86(qint64 productId, bool is86, QString operatorName) {
    return _writes->toggleProduct86(productId, is86, std::move(operatorName));
}

} // namespace velta
