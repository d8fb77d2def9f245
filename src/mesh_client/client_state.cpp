// Construction and wiring of the client's parts, `init`, the event streams, and disposal.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/writes/kitchen_writes.h"

#include "mesh_client/client_keys.h"
#include "mesh_client/discovery/master_discovery.h"
#include "mesh_client/link/master_link.h"
#include "mesh_client/link/standby_failover.h"
#include "mesh_client/media_manifest_sync.h"
#include "mesh_client/offline/ticket_keeper.h"
#include "mesh_client/session/device_session.h"

#include "mesh_client/client_log.h"

#include "mesh_client/velta_media_cache_service.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velta {

namespace {

// The outbox journal lives with the application's data; without a folder the preferences hold it.
QString outboxJournalPath(const std::shared_ptr<AppFolders>& folders) {
    const QString dir = folders ? folders->applicationSupportDir() : QString();
    return dir.isEmpty() ? QString()
                         : dir + QLatin1Char('/') + QString::fromLatin1(kOfflineOutboxJournalName);
}

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text.value_or(QString()).trimmed();
}

} // namespace

VeltaSatelliteClient::VeltaSatelliteClient(PlatformServices services, QObject* parent)
    : VeltaSatelliteClient(std::move(services), Timings{}, Clock{}, parent) {}

VeltaSatelliteClient::VeltaSatelliteClient(PlatformServices services, Timings timings, Clock clock,
                                           QObject* parent)
    : QObject(parent)
    , _services(std::move(services))
    , _timings(timings)
    , _session(new DeviceSession(_services.preferences, _services.credentials, this))
    , _store(
          kDefaultWarningMinutes, kDefaultUrgentMinutes, [this] { return now(); }, _storeHooks())
    , _outbox(
          _services.preferences, [this] { return now(); }, outboxJournalPath(_services.folders)) {
    setClock(std::move(clock));
    _createTicketKeeper();
    _http = new QNetworkAccessManager(this);
    _mediaCache = new VeltaMediaCacheService(_services.folders, this);
    MediaManifestSync::Hooks media;
    media.baseUrl = [this] { return masterBaseUrl(); };
    // Media requests carry the lease but no content type.
    media.headers = [this] { return _session->authHeaders(/*includeJsonContentType=*/false); };
    media.notify = [this] { _safeNotifyListeners(); };
    _mediaSync = new MediaManifestSync(_mediaCache, std::move(media), this);
    _discovery = new MasterDiscovery(
        _services.networkInterfaces, _http, _replies.tracker(), [this] { return now(); }, this);
    _retimeDiscovery();
    connect(_discovery, &MasterDiscovery::changed, this, [this] { _safeNotifyListeners(); });
    _wireLink();
    _createWrites();
}

RestaurantStore::Hooks VeltaSatelliteClient::_storeHooks() {
    RestaurantStore::Hooks hooks;
    hooks.newKitchenOrder = [this](KitchenOrder&& order) { _publishNewKitchenOrder(std::move(order)); };
    hooks.orderReady = [this](KitchenOrder&& order) { _publishOrderReady(std::move(order)); };
    hooks.standbyUrl = [this](std::optional<QString> url) { _failover->setStandbyUrl(std::move(url)); };
    hooks.mediaManifest = [this](const boost::json::array& list) { _mediaSync->apply(list); };
    hooks.catalogueRefresh = [this] {
        // Runs on by itself and applies the fresh snapshot when it arrives.
        [[maybe_unused]] QCoro::Task<void> refresh = refreshSnapshot();
    };
    return hooks;
}

VeltaSatelliteClient::~VeltaSatelliteClient() {
    dispose();
}

void VeltaSatelliteClient::setClock(Clock clock) {
    _clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

static_assert(VeltaSatelliteClient::kDefaultMasterPort == DeviceSession::kDefaultMasterPort);
static_assert(VeltaSatelliteClient::kDefaultDiscoveryPort == MasterDiscovery::kDefaultDiscoveryPort);

SatelliteAppType VeltaSatelliteClient::appType() const {
    return _session->appType();
}

QString VeltaSatelliteClient::appLabel() const {
    return _session->appLabel();
}

QString VeltaSatelliteClient::deviceId() const {
    return _session->deviceId();
}

QString VeltaSatelliteClient::deviceName() const {
    return _session->deviceName();
}

std::optional<QString> VeltaSatelliteClient::stationFilter() const {
    return _session->stationFilter();
}

std::optional<QString> VeltaSatelliteClient::masterIp() const {
    return _session->masterIp();
}

int VeltaSatelliteClient::masterPort() const {
    return _session->masterPort();
}

const std::optional<LanLeaseToken>& VeltaSatelliteClient::lease() const {
    return _session->lease();
}

std::optional<QString> VeltaSatelliteClient::masterBaseUrl() const {
    return _session->masterBaseUrl();
}

QString VeltaSatelliteClient::storeName() const {
    if (!_store.storeNameField().isEmpty()) {
        return _store.storeNameField();
    }
    if (!_store.visualIdentity().brandName.isEmpty()) {
        return _store.visualIdentity().brandName;
    }
    if (_session->lease().has_value()) {
        return _session->lease()->clientName;
    }
    return QStringLiteral("Velta POS");
}

void VeltaSatelliteClient::setConnectionState(SatelliteConnectionState state) {
    if (_disposed) {
        return;
    }
    _connectionState = state;
    _safeNotifyListeners();
}

void VeltaSatelliteClient::_safeNotifyListeners() {
    if (_disposed) {
        return;
    }
    emit changed();
}

// The event streams: an event goes to whoever listens on the next loop turn; published with nobody
// listening, it is lost; after dispose nothing is delivered, even what was already under way.
void VeltaSatelliteClient::_publishNewKitchenOrder(KitchenOrder&& order) {
    if (_disposed || !isSignalConnected(QMetaMethod::fromSignal(&VeltaSatelliteClient::newKitchenOrder))) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, order = std::move(order)] {
            if (!_disposed) {
                emit newKitchenOrder(order);
            }
        },
        Qt::QueuedConnection);
}

void VeltaSatelliteClient::_publishOrderReady(KitchenOrder&& order) {
    if (_disposed || !isSignalConnected(QMetaMethod::fromSignal(&VeltaSatelliteClient::orderReady))) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, order = std::move(order)] {
            if (!_disposed) {
                emit orderReady(order);
            }
        },
        Qt::QueuedConnection);
}

void VeltaSatelliteClient::_publishSessionRevoked(QString message) {
    if (_disposed || !isSignalConnected(QMetaMethod::fromSignal(&VeltaSatelliteClient::sessionRevoked))) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, message = std::move(message)] {
            if (!_disposed) {
                emit sessionRevoked(message);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> VeltaSatelliteClient::init() {
    if (_disposed) {
        co_return;
    }
    // The credential store's answers can come after the client is gone, not only disposed.
    const QPointer<VeltaSatelliteClient> self(this);
    const auto gone = [&] { return !self || _disposed; };
    co_await _loadPreferences();
    if (gone()) {
        co_return;
    }
    co_await loadOfflineOutbox();
    if (gone()) {
        co_return;
    }
    co_await _mediaCache->ensureCacheDirectory();
    if (gone()) {
        co_return;
    }
    _safeNotifyListeners();

    // Back to the remembered master register while the stored lease holds; otherwise look for one. An
    // attempt that ends in pairing or revocation waits for the user instead.
    const QString rememberedIp = trimmedOrEmpty(_session->masterIp());
    const std::optional<LanLeaseToken>& lease = _session->lease();
    if (lease.has_value() && lease->isValidAt(now()) && !rememberedIp.isEmpty()) {
        _keeper->startRestoreWatch();
        auto connecting = connectToMaster(rememberedIp, _session->masterPort());
        const bool connected = co_await std::move(connecting);
        if (!self || connected || _disposed || _connectionState != SatelliteConnectionState::disconnected) {
            co_return;
        }
        // The register may simply be down for now: keep trying on the reconnection schedule, as after
        // a lost link, while discovery listens for it as well.
        _scheduleReconnect();
    }
    co_await startDiscovery();
}

// A lease read back from the store names the restaurant until the register says otherwise.
QCoro::Task<void> VeltaSatelliteClient::_loadPreferences() {
    const QPointer<VeltaSatelliteClient> self(this);
    auto loading = _session->load();
    const bool storedLease = co_await std::move(loading);
    if (!self || _disposed || !storedLease) {
        co_return;
    }
    const QString clientName = _session->lease()->clientName.trimmed();
    if (!clientName.isEmpty()) {
        _store.setStoreName(clientName);
    }
    const QString symbol = _session->lease()->currencySymbol.trimmed();
    if (!symbol.isEmpty()) {
        _store.setCurrencySymbol(symbol);
    }
}

QCoro::Task<void> VeltaSatelliteClient::setStationFilter(std::optional<QString> code) {
    if (_disposed) {
        co_return;
    }
    _session->setStationFilter(std::move(code));
    _safeNotifyListeners();
}

std::optional<std::chrono::milliseconds> VeltaSatelliteClient::nextReconnectIn() const {
    const QTimer* timer = _link->reconnectTimer();
    if (timer == nullptr || !timer->isActive()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::max(0, timer->remainingTime()));
}

void VeltaSatelliteClient::_releaseTimersAndSockets() {
    _discovery->dispose();
    _link->release();
    _failover->dispose();
    _keeper->dispose();
    _writes->dispose();
}

void VeltaSatelliteClient::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _manualDisconnect = true;
    _session->dispose();
    _releaseTimersAndSockets();
    // The event streams are closed by `_disposed`: queued deliveries test it. Aborting resumes every
    // coroutine waiting on a reply, which then sees `_disposed`.
    _replies.abortAll();
    if (_http != nullptr) {
        _http->deleteLater();
        _http = nullptr;
    }
    _mediaSync->dispose();
    if (_mediaCache != nullptr) {
        _mediaCache->dispose();
    }
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace velta
