// Demo mode: the board without any master register. The store is filled with the sample restaurant and
// the client declares itself connected; the kitchen writes then apply locally and send nothing, and the
// snapshot refresh only moves the snapshot time. The stored settings (master address, lease, outbox)
// stay as they were, so leaving demo mode finds them intact.

#include "mesh_client/velta_satellite_client.h"

#include "core/utils/velta_currency.h"
#include "mesh_client/demo_sample.h"

#include <algorithm>

namespace velta {

namespace {

constexpr int kWarningMinutesCap = 120;
constexpr int kUrgentMinutesCap = 240;

} // namespace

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
    _cancelReconnectTimer();
    [[maybe_unused]] QCoro::Task<void> closing = _closeWebSocketOnly();
    [[maybe_unused]] QCoro::Task<void> stopping = stopDiscovery();

    const QDateTime at = now();
    _isDemoMode = true;

    _kdsWarningMinutes = std::clamp(options.kdsWarningMinutes, 1, kWarningMinutesCap);
    _kdsUrgentMinutes = std::clamp(options.kdsUrgentMinutes, _kdsWarningMinutes, kUrgentMinutesCap);
    _tableAccessConfig = options.tableAccessConfig.value_or(TableAccessConfig{});
    _waiterPayConfig = options.waiterPayConfig.value_or(WaiterPayConfig{});

    _openTableVersions.clear();
    _masterIp = QString::fromUtf8(demo_sample::kMasterHost);
    _masterPort = kDefaultMasterPort;

    _storeName = QString::fromUtf8(demo_sample::kStoreName);
    _currencySymbol = QString::fromUtf8(demo_sample::kCurrencySymbol);
    VeltaCurrency::setCurrentSymbol(_currencySymbol);

    _lastErrorCode.reset();
    _lastErrorMessage.reset();
    _lastRpcError.reset();
    _lastSnapshotAt = at;

    _categories = demo_sample::categories();
    QStringList names;
    for (const PosCategory& category : std::as_const(_categories)) {
        names.append(category.name);
    }
    _categoryNames = std::move(names);
    _products = demo_sample::products();
    _tables = demo_sample::tables(at);

    _clearOpenTabs();
    for (demo_sample::OpenTab& tab : demo_sample::openTabs(_products)) {
        _openTabItems[tab.tableId] = std::move(tab.lines);
        _openTabs[tab.tableId] = std::move(tab.header);
        _openTabOrder.append(tab.tableId);
    }

    BilliardSession session;
    session.id = QStringLiteral("demo_billiard_1");
    _billiardSessions = {session};

    _kitchenOrders = demo_sample::kitchenOrders(at);

    RestaurantVisualIdentity identity;
    identity.promoBanners = demo_sample::promoBanners();
    _visualIdentity = std::move(identity);

    _readyTableIds.clear();
    _connectionState = SatelliteConnectionState::connected;
    _safeNotifyListeners();
}

} // namespace velta
