// Fields, defaults, identity and settings of the client: construction, getters, the settings load of
// `init`, persistence of the connection settings, and disposal.

#include "mesh_client/velta_satellite_client.h"

#include "mesh_client/client_keys.h"
#include "mesh_client/link/master_link.h"
#include "mesh_client/link/standby_failover.h"

#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"
#include "mesh_client/velta_media_cache_service.h"
#include "platform/platform_error.h"

#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace velta {

namespace jr = json_readers;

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

// The stored identity goes into the live channel's address: a value longer than any real id, name or
// station code is a damaged store and counts as no value (so a fresh id or the default takes its place)
// rather than producing an address servers refuse.
constexpr qsizetype kLongestStoredIdentityText = 256;

QString storedIdentityText(const std::optional<QString>& text) {
    QString trimmed = trimmedOrEmpty(text);
    return trimmed.size() > kLongestStoredIdentityText ? QString() : trimmed;
}

} // namespace

VeltaSatelliteClient::VeltaSatelliteClient(PlatformServices services, QObject* parent)
    : VeltaSatelliteClient(std::move(services), Timings{}, Clock{}, parent) {}

VeltaSatelliteClient::VeltaSatelliteClient(PlatformServices services, Timings timings, Clock clock,
                                           QObject* parent)
    : QObject(parent)
    , _services(std::move(services))
    , _timings(timings)
    , _store(
          kDefaultWarningMinutes, kDefaultUrgentMinutes, [this] { return now(); }, _storeHooks())
    , _outbox(
          _services.preferences, [this] { return now(); }, outboxJournalPath(_services.folders)) {
    setClock(std::move(clock));
    if (_services.folders && !_services.folders->applicationSupportDir().isEmpty()) {
        _ticketCache = std::make_unique<TicketCache>(_services.folders->applicationSupportDir() +
                                                     QStringLiteral("/kds_tickets_cache.json"));
    }
    _ticketCacheTimer = new QTimer(this);
    _ticketCacheTimer->setSingleShot(true);
    connect(_ticketCacheTimer, &QTimer::timeout, this, &VeltaSatelliteClient::_saveTicketCache);
    _restoreTimer = new QTimer(this);
    _restoreTimer->setSingleShot(true);
    connect(_restoreTimer, &QTimer::timeout, this, &VeltaSatelliteClient::_restoreTicketsFromDisk);
    connect(this, &VeltaSatelliteClient::changed, this, &VeltaSatelliteClient::_onChangedForTicketCache);
    _http = new QNetworkAccessManager(this);
    _mediaCache = new VeltaMediaCacheService(_services.folders, this);
    _discovery = new MasterDiscovery(
        _services.networkInterfaces, _http, [this](QNetworkReply* r) { _trackReply(r); },
        [this] { return now(); }, this);
    _discovery->setTimings(_discoveryTimings());
    connect(_discovery, &MasterDiscovery::changed, this, [this] { _safeNotifyListeners(); });
    _wireLink();
    _deviceId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _deviceName = _defaultDeviceName();
}

RestaurantStore::Hooks VeltaSatelliteClient::_storeHooks() {
    RestaurantStore::Hooks hooks;
    hooks.newKitchenOrder = [this](KitchenOrder&& order) { _publishNewKitchenOrder(std::move(order)); };
    hooks.orderReady = [this](KitchenOrder&& order) { _publishOrderReady(std::move(order)); };
    hooks.standbyUrl = [this](std::optional<QString> url) { _failover->setStandbyUrl(std::move(url)); };
    hooks.mediaManifest = [this](const boost::json::array& list) { _parseAndSyncMediaManifest(list); };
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

QString VeltaSatelliteClient::_defaultDeviceName() const {
    const QString label = _appLabel.trimmed();
    if (!label.isEmpty()) {
        return label;
    }
    return QStringLiteral("KDS-") + _deviceId.left(4).toUpper();
}

std::optional<QString> VeltaSatelliteClient::masterBaseUrl() const {
    const QString ip = trimmedOrEmpty(_masterIp);
    if (ip.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("http://") + ip + QLatin1Char(':') + QString::number(_masterPort);
}

QString VeltaSatelliteClient::storeName() const {
    if (!_store.storeNameField().isEmpty()) {
        return _store.storeNameField();
    }
    if (!_store.visualIdentity().brandName.isEmpty()) {
        return _store.visualIdentity().brandName;
    }
    if (_lease.has_value()) {
        return _lease->clientName;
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
    const QString rememberedIp = trimmedOrEmpty(_masterIp);
    if (_lease.has_value() && _lease->isValidAt(now()) && !rememberedIp.isEmpty()) {
        _startRestoreWatch();
        auto connecting = connectToMaster(rememberedIp, _masterPort);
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

// Identity, settings and lease, in that order. A store failure ends the load; what was read stays.
QCoro::Task<void> VeltaSatelliteClient::_loadPreferences() {
    try {
        const std::shared_ptr<PreferencesStore> prefs = _services.preferences;
        const std::shared_ptr<CredentialStore> credentials = _services.credentials;
        if (!prefs || !credentials) {
            throw PlatformError("no preferences or credential store");
        }

        const QString storedId = storedIdentityText(prefs->getString(client_keys::kDeviceId));
        if (!storedId.isEmpty()) {
            _deviceId = storedId;
        } else {
            prefs->setString(client_keys::kDeviceId, _deviceId);
        }

        const QString storedName = storedIdentityText(prefs->getString(client_keys::kDeviceName));
        if (!storedName.isEmpty()) {
            _deviceName = storedName;
        } else {
            _deviceName = _defaultDeviceName();
            prefs->setString(client_keys::kDeviceName, _deviceName);
        }

        const QString storedFilter = storedIdentityText(prefs->getString(client_keys::kStationFilter));
        if (!storedFilter.isEmpty()) {
            _stationFilter = storedFilter;
        } else if (!trimmedOrEmpty(_stationFilter).isEmpty()) {
            prefs->setString(client_keys::kStationFilter, trimmedOrEmpty(_stationFilter));
        }

        const QString storedIp = trimmedOrEmpty(prefs->getString(client_keys::kMasterIp));
        if (!storedIp.isEmpty()) {
            _masterIp = storedIp;
        }

        const std::optional<qint64> storedPort = prefs->getInt(client_keys::kMasterPort);
        const bool portFits = storedPort.has_value() && *storedPort >= std::numeric_limits<int>::min() &&
                              *storedPort <= std::numeric_limits<int>::max();
        _masterPort = portFits ? static_cast<int>(*storedPort) : kDefaultMasterPort;

        const QPointer<VeltaSatelliteClient> self(this);
        auto reading = credentials->readSecret(client_keys::kLeaseToken);
        const std::optional<QString> token = co_await std::move(reading);
        if (!self || _disposed) {
            co_return;
        }
        _applyStoredLease(trimmedOrEmpty(token));
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Failed loading preferences: ") + QString::fromStdString(error.what()));
    }
}

// A stored token that does not decode is left alone (it stays stored, but is not used).
void VeltaSatelliteClient::_applyStoredLease(const QString& token) {
    if (token.isEmpty()) {
        return;
    }
    const std::optional<LanLeaseToken> decoded = LanLeaseToken::decodeToken(token);
    if (!decoded.has_value()) {
        return;
    }
    _lease = decoded;
    _leaseToken = token;
    const QString clientName = decoded->clientName.trimmed();
    if (!clientName.isEmpty()) {
        _store.setStoreName(clientName);
    }
    const QString symbol = decoded->currencySymbol.trimmed();
    if (!symbol.isEmpty()) {
        _store.setCurrencySymbol(symbol);
    }
}

QCoro::Task<void> VeltaSatelliteClient::setStationFilter(std::optional<QString> code) {
    if (_disposed) {
        co_return;
    }
    const QString trimmed = trimmedOrEmpty(code);
    _stationFilter = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    try {
        if (_services.preferences) {
            if (_stationFilter.has_value()) {
                _services.preferences->setString(client_keys::kStationFilter, *_stationFilter);
            } else {
                _services.preferences->remove(client_keys::kStationFilter);
            }
        }
    } catch (const std::exception&) {
        // The filter still applies for this run; the next change writes it again.
    }
    _safeNotifyListeners();
}

// Writes what a later start needs to reconnect by itself. Never removes a key; the token goes to the
// credential store only.
QCoro::Task<void> VeltaSatelliteClient::_persistConnectionState() {
    try {
        const std::shared_ptr<PreferencesStore> prefs = _services.preferences;
        if (!prefs || !_services.credentials) {
            throw PlatformError("no preferences or credential store");
        }
        prefs->setString(client_keys::kDeviceId, _deviceId);
        prefs->setString(client_keys::kDeviceName, _deviceName);
        if (_masterIp.has_value() && !_masterIp->isEmpty()) {
            prefs->setString(client_keys::kMasterIp, *_masterIp);
            prefs->setInt(client_keys::kMasterPort, _masterPort);
        }
        if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
            const QPointer<VeltaSatelliteClient> self(this);
            // Held here: the store must outlive its own answer even when the client does not.
            const std::shared_ptr<CredentialStore> credentials = _services.credentials;
            auto writing = credentials->writeSecret(client_keys::kLeaseToken, *_leaseToken);
            co_await std::move(writing);
            if (!self || _disposed) {
                co_return;
            }
        }
        if (_stationFilter.has_value() && !_stationFilter->isEmpty()) {
            prefs->setString(client_keys::kStationFilter, *_stationFilter);
        }
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Failed persisting lease: ") + QString::fromStdString(error.what()));
    }
}

boost::json::object VeltaSatelliteClient::_tryDecodeMap(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    std::optional<boost::json::value> parsed = jr::parseJson(trimmed);
    if (!parsed.has_value() || !parsed->is_object()) {
        return {};
    }
    return std::move(parsed->as_object());
}

boost::json::object VeltaSatelliteClient::_tryDecodeMap(const QByteArray& utf8) {
    return _tryDecodeMap(QString::fromUtf8(utf8));
}

void VeltaSatelliteClient::_trackReply(QNetworkReply* reply) {
    _outstandingReplies.removeIf(
        [](const QPointer<QNetworkReply>& r) { return r.isNull() || r->isFinished(); });
    _outstandingReplies.append(reply);
}

void VeltaSatelliteClient::_abortOutstandingReplies() {
    // Aborting finishes each reply with an error, which resumes the coroutine waiting on it (and that
    // coroutine then sees `_disposed`). A reply deleted with its manager would never resume it.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(_outstandingReplies, {});
    abortPendingReplies(replies);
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
    for (QTimer* timer : {_ticketCacheTimer, _restoreTimer}) {
        timer->stop();
    }
    if (_outboxRetryTimer != nullptr) {
        _outboxRetryTimer->stop();
        _outboxRetryTimer->deleteLater();
        _outboxRetryTimer = nullptr;
    }
}

void VeltaSatelliteClient::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _manualDisconnect = true;
    _releaseTimersAndSockets();
    // The event streams are closed by `_disposed`: queued deliveries test it.
    _abortOutstandingReplies();
    if (_http != nullptr) {
        _http->deleteLater();
        _http = nullptr;
    }
    if (_mediaCache != nullptr) {
        _mediaCache->dispose();
    }
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace velta
