/*
 * Keeps the display's identity, its master register and its lease in memory, and moves them to and
 * from two stores: plain settings go to the preferences, the lease token to the credential store.
 * A start calls load() first, which may replace the id generated at construction. An
 * authentication then sends authRequestBody(), and its answer goes to acceptAuthAnswer() or
 * readRejection(). Accepting changes memory only, so persist() has to follow for a later start to
 * find the lease. Loading and persisting can suspend at the credential store, and both check that
 * the session still exists before they touch it again.
 */
#include "mesh_client/session/device_session.h"

#include "mesh_client/client_keys.h"
#include "mesh_client/client_log.h"

#include "core/models/json_readers.h"
#include "platform/credential_store.h"
#include "platform/platform_error.h"
#include "platform/preferences_store.h"

#include <QPointer>
#include <QUuid>

#include <exception>
#include <limits>
#include <utility>

namespace velta {

namespace jr = json_readers;
namespace bj = boost::json;

namespace {

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text.value_or(QString()).trimmed();
}

// The stored identity goes into the live channel's address: a value longer than any real id, name or
// station code is a damaged store and counts as no value (so a fresh id or the default takes its place)
// rather than producing an address servers refuse.
constexpr qsizetype kLongestStoredIdentityText = 256;

// Length is measured after trimming: 256 characters are kept, 257 give an empty text.
QString storedIdentityText(const std::optional<QString>& text) {
    QString trimmed = trimmedOrEmpty(text);
    return trimmed.size() > kLongestStoredIdentityText ? QString() : trimmed;
}

std::optional<QString> noneWhenEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Text form of the first present key, trimmed; empty when none is present.
QString firstPresentText(const bj::object& map, std::initializer_list<std::string_view> keys) {
    const bj::value* value = jr::findFirstPresent(map, keys);
    return value == nullptr ? QString() : jr::textForm(*value).trimmed();
}

// These three texts are fallbacks, used when the register's rejection carries no message of its
// own.
const QString kPairingRequiredMessage =
    QStringLiteral("Code d'appairage requis par la caisse principale. Saisissez le code à 6 chiffres "
                   "affiché dans Velta POS.");
const QString kInvalidPairingCodeMessage = QStringLiteral(
    "Code d'appairage incorrect ou expiré. Vérifiez le code affiché sur la caisse principale.");
const QString kDeviceRevokedMessage = QStringLiteral(
    "Cet appareil a été révoqué par la caisse principale. Demandez une réautorisation dans Velta POS.");

} // namespace

// The random id is provisional: load() either replaces it with the stored one or stores it for
// later starts.
DeviceSession::DeviceSession(std::shared_ptr<PreferencesStore> preferences,
                             std::shared_ptr<CredentialStore> credentials, QObject* parent)
    : QObject(parent)
    , _preferences(std::move(preferences))
    , _credentials(std::move(credentials))
    , _deviceId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    _deviceName = defaultDeviceName();
}

QString DeviceSession::defaultDeviceName() const {
    const QString label = _appLabel.trimmed();
    if (!label.isEmpty()) {
        return label;
    }
    // An id starting with "3f9a" gives "KDS-3F9A". This branch is taken only when the app label is
    // blank.
    return QStringLiteral("KDS-") + _deviceId.left(4).toUpper();
}

// An address of blanks counts as none, so callers get no URL rather than one without a host.
std::optional<QString> DeviceSession::masterBaseUrl() const {
    const QString ip = trimmedOrEmpty(_masterIp);
    if (ip.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("http://") + ip + QLatin1Char(':') + QString::number(_masterPort);
}

QCoro::Task<bool> DeviceSession::load() {
    try {
        // Held here: the stores must outlive their own answers even when the session does not.
        const std::shared_ptr<PreferencesStore> prefs = _preferences;
        const std::shared_ptr<CredentialStore> credentials = _credentials;
        // Thrown to reach the handler below, so a missing store is logged and answered like a
        // failing one.
        if (!prefs || !credentials) {
            throw PlatformError("no preferences or credential store");
        }

        // A missing, blank or overlong id leaves the generated one in force and writes it back, so
        // the next start presents the same device to the register.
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
            // Worked out again because the id may have been replaced just above, after the
            // constructor had derived its default name.
            _deviceName = defaultDeviceName();
            prefs->setString(client_keys::kDeviceName, _deviceName);
        }

        const QString storedFilter = storedIdentityText(prefs->getString(client_keys::kStationFilter));
        if (!storedFilter.isEmpty()) {
            _stationFilter = storedFilter;
        } else if (!trimmedOrEmpty(_stationFilter).isEmpty()) {
            // A filter set before loading survives when nothing usable is stored, and is written
            // down here. A stored one wins over it.
            prefs->setString(client_keys::kStationFilter, trimmedOrEmpty(_stationFilter));
        }

        const QString storedIp = trimmedOrEmpty(prefs->getString(client_keys::kMasterIp));
        if (!storedIp.isEmpty()) {
            _masterIp = storedIp;
        }

        const std::optional<qint64> storedPort = prefs->getInt(client_keys::kMasterPort);
        // The range is tested before the cast because narrowing would turn a damaged value into a
        // plausible port: 4294967376 would become 80. Such a value gives the default port instead.
        const bool portFits = storedPort.has_value() && *storedPort >= std::numeric_limits<int>::min() &&
                              *storedPort <= std::numeric_limits<int>::max();
        _masterPort = portFits ? static_cast<int>(*storedPort) : kDefaultMasterPort;

        const QPointer<DeviceSession> self(this);
        auto reading = credentials->readSecret(client_keys::kLeaseToken);
        const std::optional<QString> token = co_await std::move(reading);
        // The session can be destroyed or disposed while the secret is being read. The pointer is
        // tested first, since _disposed cannot be read on a destroyed object.
        if (!self || _disposed) {
            co_return false;
        }
        co_return applyStoredLease(trimmedOrEmpty(token));
    } catch (const std::exception& error) {
        VELTA_CLIENT_LOG(lcMeshSession)
            << (QStringLiteral("Failed loading preferences: ") + QString::fromStdString(error.what()));
    }
    co_return false;
}

bool DeviceSession::applyStoredLease(const QString& token) {
    if (token.isEmpty()) {
        return false;
    }
    std::optional<LanLeaseToken> decoded = LanLeaseToken::decodeToken(token);
    // Both members are set only after decoding succeeds, so a bad token leaves the lease and token
    // in memory as they were.
    if (!decoded.has_value()) {
        return false;
    }
    _lease = std::move(decoded);
    _leaseToken = token;
    return true;
}

void DeviceSession::setStationFilter(std::optional<QString> code) {
    const QString trimmed = trimmedOrEmpty(code);
    // Set before the store is touched, so a store that throws cannot lose the choice. A text of
    // blanks becomes none and takes the removal branch below.
    _stationFilter = noneWhenEmpty(trimmed);
    try {
        if (_preferences) {
            if (_stationFilter.has_value()) {
                _preferences->setString(client_keys::kStationFilter, *_stationFilter);
            } else {
                _preferences->remove(client_keys::kStationFilter);
            }
        }
    } catch (const std::exception&) {
        // The filter still applies for this run; the next change writes it again.
    }
}

QCoro::Task<void> DeviceSession::persist() {
    try {
        const std::shared_ptr<PreferencesStore> prefs = _preferences;
        // Checked before the first write: if either store is missing, nothing is written at all.
        if (!prefs || !_credentials) {
            throw PlatformError("no preferences or credential store");
        }
        prefs->setString(client_keys::kDeviceId, _deviceId);
        prefs->setString(client_keys::kDeviceName, _deviceName);
        // The port is written only along with an address, so a session without a master does not
        // overwrite a remembered port with the default.
        if (_masterIp.has_value() && !_masterIp->isEmpty()) {
            prefs->setString(client_keys::kMasterIp, *_masterIp);
            prefs->setInt(client_keys::kMasterPort, _masterPort);
        }
        if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
            const QPointer<DeviceSession> self(this);
            const std::shared_ptr<CredentialStore> credentials = _credentials;
            auto writing = credentials->writeSecret(client_keys::kLeaseToken, *_leaseToken);
            co_await std::move(writing);
            // The wait above may outlast the session. This test has to come before _stationFilter
            // is read below, with the pointer checked ahead of _disposed.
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

QCoro::Task<void> DeviceSession::clearStoredLease() {
    // The local copy keeps the store alive until the removal has finished, even if the session
    // goes first.
    const std::shared_ptr<CredentialStore> credentials = _credentials;
    if (!credentials) {
        co_return;
    }
    try {
        auto removal = credentials->removeSecret(client_keys::kLeaseToken);
        // No member is used after this wait, so no check that the session still exists is needed
        // here, unlike in load() and persist().
        co_await std::move(removal);
    } catch (const std::exception&) {
        // A token that cannot be removed is replaced by the next lease.
    }
}

QCoro::Task<void> DeviceSession::clearStoredMasterAndLease() {
    // Only the stored copies go; forgetMaster() and forgetLease() clear the ones in memory.
    if (_preferences) {
        for (const char* key : {client_keys::kMasterIp, client_keys::kMasterPort}) {
            // Each key has its own try, so failing to remove the address does not leave the port
            // behind too.
            try {
                _preferences->remove(QString::fromLatin1(key));
            } catch (const std::exception&) {
                // A key left behind is overwritten by the next successful connection.
            }
        }
    }
    // Runs even when there are no preferences or their removal failed.
    auto clearing = clearStoredLease();
    co_await std::move(clearing);
}

// The address is kept as given. It is trimmed where it is used, in masterBaseUrl(), and when
// load() reads it back.
void DeviceSession::setMaster(std::optional<QString> ip, int port) {
    _masterIp = std::move(ip);
    _masterPort = port;
}

void DeviceSession::forgetMaster() {
    _masterIp.reset();
    _masterPort = kDefaultMasterPort;
}

// Pass the lease and its token as a pair: nothing here checks that they match, and the request
// headers look at the token alone.
void DeviceSession::setLease(std::optional<LanLeaseToken> lease, std::optional<QString> token) {
    _lease = std::move(lease);
    _leaseToken = std::move(token);
}

void DeviceSession::forgetLease() {
    _lease.reset();
    _leaseToken.reset();
}

HttpHeaders DeviceSession::authHeaders(bool includeJsonContentType) const {
    HttpHeaders headers;
    if (includeJsonContentType) {
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    headers.append({QByteArrayLiteral("X-Velta-Device-Id"), _deviceId.toUtf8()});
    headers.append({QByteArrayLiteral("X-Velta-App-Type"), code(_appType).toUtf8()});
    // An empty token counts as none, so no bearer header without a value is sent.
    if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
        headers.append(
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + _leaseToken->toUtf8()});
    }
    return headers;
}

bj::object DeviceSession::authRequestBody(const std::optional<QString>& pairingCode) const {
    bj::object body;
    body["device_id"] = jr::toJsonValue(_deviceId);
    body["device_name"] = jr::toJsonValue(_deviceName);
    body["app_type"] = jr::toJsonValue(code(_appType));
    // A blank code becomes none first, so the key is present with null rather than an empty
    // string.
    body["pairing_code"] = jr::toJsonValue(noneWhenEmpty(trimmedOrEmpty(pairingCode)));
    body["station_filter"] = jr::toJsonValue(_stationFilter);
    // Unlike the pairing code, this key is left out entirely when there is no token.
    if (_leaseToken.has_value() && !_leaseToken->isEmpty()) {
        body["existing_lease_token"] = jr::toJsonValue(*_leaseToken);
    }
    return body;
}

DeviceSession::Grant DeviceSession::acceptAuthAnswer(const bj::object& answer) {
    const QString tokenText = jr::readOptionalText(answer, "lease_token").value_or(QString()).trimmed();
    std::optional<LanLeaseToken> lease;
    // A lease object in the answer takes precedence; the token is decoded only when there is none.
    if (const bj::value* leaseValue = jr::find(answer, "lease"); leaseValue && leaseValue->is_object()) {
        lease = LanLeaseToken::fromJson(leaseValue->as_object());
    } else if (!tokenText.isEmpty()) {
        lease = LanLeaseToken::decodeToken(tokenText);
    }
    // Nothing is assigned before this point, so an exception from reading the lease leaves the
    // previous lease and token in place.
    _lease = lease;
    // The register's own token text is kept unchanged, even if it did not decode. A lease without
    // a token is encoded into one, and an answer with neither clears both members.
    if (!tokenText.isEmpty()) {
        _leaseToken = tokenText;
    } else if (lease.has_value()) {
        _leaseToken = lease->encodeToken();
    } else {
        _leaseToken.reset();
    }

    Grant grant;
    grant.storeName = jr::readOptionalText(answer, "store_name").value_or(QString()).trimmed();
    // The answer's own name wins; the lease fills in only when that is missing or blank. The
    // currency symbol follows the same rule.
    if (grant.storeName.isEmpty() && lease.has_value()) {
        grant.storeName = lease->clientName.trimmed();
    }
    grant.currencySymbol = jr::readOptionalText(answer, "currency_symbol").value_or(QString()).trimmed();
    if (grant.currencySymbol.isEmpty() && lease.has_value()) {
        grant.currencySymbol = lease->currencySymbol.trimmed();
    }
    return grant;
}

DeviceSession::Rejection DeviceSession::readRejection(const bj::object& body, int status) {
    // Upper case makes the comparisons below ignore case: "pairing_required" is recognised too.
    const QString errorCode = firstPresentText(body, {"error_code", "code", "error"}).toUpper();
    const QString message = firstPresentText(body, {"message", "error_message"});
    const QString statusText = QString::number(status);

    Rejection rejection;
    // A body without a code and status 403 gives "HTTP_403". The branches below test the
    // register's own code, so such an answer ends as disconnected.
    rejection.errorCode = errorCode.isEmpty() ? QStringLiteral("HTTP_") + statusText : errorCode;
    QString fallback;
    if (errorCode == QLatin1String("PAIRING_REQUIRED")) {
        rejection.state = SatelliteConnectionState::pairingRequired;
        fallback = kPairingRequiredMessage;
    } else if (errorCode == QLatin1String("INVALID_PAIRING_CODE")) {
        // A wrong code leaves the same state as a missing one, so the display goes on asking for a
        // code; only the message differs.
        rejection.state = SatelliteConnectionState::pairingRequired;
        fallback = kInvalidPairingCodeMessage;
    } else if (errorCode == QLatin1String("DEVICE_REVOKED")) {
        rejection.state = SatelliteConnectionState::revoked;
        // The only branch that sets this flag. A bare 401 or 403 is not taken as a revocation, so
        // it does not mark the stored lease for removal.
        rejection.revoked = true;
        fallback = kDeviceRevokedMessage;
    } else {
        rejection.state = SatelliteConnectionState::disconnected;
        fallback = QStringLiteral("Accès refusé par la caisse principale (HTTP ") + statusText +
                   QStringLiteral(").");
    }
    // The register's own wording takes precedence over the fallback chosen above.
    rejection.message = message.isEmpty() ? fallback : message;
    return rejection;
}

} // namespace velta
