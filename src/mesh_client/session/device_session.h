#pragma once

#include "core/models/lan_lease_token.h"
#include "core/models/satellite_app_type.h"
#include "mesh_client/http_exchange.h"
#include "mesh_client/satellite_connection_state.h"

#include <boost/json.hpp>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velta {

class CredentialStore;
class PreferencesStore;

// Who this display is and which register it belongs to: its identity (id, name, station), the
// remembered master register, and the lease that register granted. Loads and stores all of it, builds
// the headers and the authentication request that carry it, and reads the register's answers about it.
// Knows nothing of sockets or tickets; the client decides when to connect and what follows.
class DeviceSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultMasterPort = 8089;

    // What an accepted authentication brings besides the lease: the names the store shows.
    struct Grant {
        QString storeName;
        QString currencySymbol;
    };
    // How the register turned the display down: the state it leaves, the code and the French message.
    struct Rejection {
        SatelliteConnectionState state = SatelliteConnectionState::disconnected;
        QString errorCode;
        QString message;
        // The device was revoked: its stored lease goes.
        bool revoked = false;
    };

    DeviceSession(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<CredentialStore> credentials,
                  QObject* parent = nullptr);

    SatelliteAppType appType() const { return _appType; }
    QString appLabel() const { return _appLabel; }
    QString deviceId() const { return _deviceId; }
    QString deviceName() const { return _deviceName; }
    std::optional<QString> stationFilter() const { return _stationFilter; }
    std::optional<QString> masterIp() const { return _masterIp; }
    int masterPort() const { return _masterPort; }
    const std::optional<LanLeaseToken>& lease() const { return _lease; }
    const std::optional<QString>& leaseToken() const { return _leaseToken; }
    // "http://" + trimmed address + ":" + port; none without an address.
    std::optional<QString> masterBaseUrl() const;

    // Identity, settings and lease, in that order. A store failure ends the load (one log line); what
    // was read stays. A stored token that does not decode stays stored but is not used. True when a
    // stored lease was taken (its names are then the store's until the register says otherwise).
    QCoro::Task<bool> load();
    // Blank means all stations: the stored key is removed. A store that fails keeps the filter for this
    // run.
    void setStationFilter(std::optional<QString> code);
    // Writes what a later start needs to reconnect by itself. Never removes a key; the token goes to the
    // credential store only.
    QCoro::Task<void> persist();
    // Removes the stored token; the lease in memory stays as it is (callers decide about it).
    QCoro::Task<void> clearStoredLease();

    void setMaster(std::optional<QString> ip, int port);
    void forgetMaster();
    // Forgets the remembered master register in the preferences, then removes the stored token.
    QCoro::Task<void> clearStoredMasterAndLease();
    void setLease(std::optional<LanLeaseToken> lease, std::optional<QString> token);
    void forgetLease();

    // The identity headers of every request, with the lease as a bearer token when there is one.
    HttpHeaders authHeaders(bool includeJsonContentType = true) const;
    // The body of POST /api/mesh/auth; a blank pairing code is sent as null.
    boost::json::object authRequestBody(const std::optional<QString>& pairingCode) const;
    // Takes the lease (and its token) from an accepted authentication answer; throws on a lease that
    // does not read. The grant's names are empty when neither the answer nor the lease has one.
    Grant acceptAuthAnswer(const boost::json::object& answer);
    static Rejection readRejection(const boost::json::object& body, int status);

    // After this, no load or store call changes anything any more.
    void dispose() { _disposed = true; }

private:
    friend struct VeltaSatelliteClientTestPeer;

    // Default name: the trimmed app label, or "KDS-" + the first four characters of the device id.
    QString defaultDeviceName() const;
    bool applyStoredLease(const QString& token);

    std::shared_ptr<PreferencesStore> _preferences;
    std::shared_ptr<CredentialStore> _credentials;
    bool _disposed = false;

    SatelliteAppType _appType = SatelliteAppType::kds;
    QString _appLabel = QStringLiteral("Velta KDS");
    QString _deviceId;
    QString _deviceName;
    std::optional<QString> _stationFilter;
    std::optional<QString> _masterIp;
    int _masterPort = kDefaultMasterPort;
    std::optional<LanLeaseToken> _lease;
    std::optional<QString> _leaseToken;
};

} // namespace velta
