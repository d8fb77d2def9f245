#pragma once

// Issues and checks the display's leases and holds the pairing code.
//
// A lease is the JSON record the display carries (device, store, master, validity) signed with
// HMAC-SHA256 under a secret drawn when the simulator starts, so leases never outlive the process
// that issued them, unless the simulator keeps its state in a file (development runs): the secret, the
// leases issued and the revocations then come back with it. The token is that JSON, UTF-8, in base64url
// with padding.

#include "sim_json.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velta::sim {

struct SimStoreIdentity {
    QString storeName = QStringLiteral("Bistro Velta (simulateur)");
    QString tenantSlug = QStringLiteral("default");
    QString masterHwid = QStringLiteral("SIM-MASTER-0001");
    QString currencySymbol = QStringLiteral("DH");
    QString version = QStringLiteral("1.1.0");
    QString tier = QStringLiteral("pro");
};

struct SimIssuedLease {
    bj::object lease; // the record, signature included, keys in wire order
    QString token;    // base64url of its JSON
};

enum class SimLeaseCheck { Valid, Missing, Invalid, Revoked };

struct SimLeaseVerdict {
    SimLeaseCheck check = SimLeaseCheck::Missing;
    QString deviceId; // of a lease that decoded and was signed by us
    std::optional<bj::object> lease;
};

class SimLeaseAuthority {
public:
    SimLeaseAuthority();

    void setIdentity(const SimStoreIdentity& identity) { _identity = identity; }
    const SimStoreIdentity& identity() const { return _identity; }
    void setValidity(std::chrono::milliseconds validity) { _validity = validity; }
    std::chrono::milliseconds validity() const { return _validity; }
    // "Now" in milliseconds since the epoch; injectable so tests can expire leases exactly.
    void setClock(std::function<qint64()> nowMs) { _nowMs = std::move(nowMs); }
    qint64 nowMs() const { return _nowMs(); }

    SimIssuedLease issue(const QString& deviceId, const QString& deviceName, const QString& masterIp,
                         int masterPort);
    SimLeaseVerdict verify(const QString& token) const;

    // Pairing: none means no code is asked for.
    void setPairingCode(const std::optional<QString>& code) { _pairingCode = code; }
    const std::optional<QString>& pairingCode() const { return _pairingCode; }
    bool pairingRequired() const { return _pairingCode.has_value(); }
    bool pairingCodeMatches(const QString& candidate) const;
    static QString randomPairingCode();
    static bool isValidPairingCode(const QString& code);

    // Revoking a device kills every lease it was given so far and refuses it until reauthorised.
    void revokeDevice(const QString& deviceId);
    void reauthorizeDevice(const QString& deviceId);
    bool isRevoked(const QString& deviceId) const { return _revokedDevices.contains(deviceId); }

    // Everything a restarted simulator needs to honour the leases it gave: the secret, the signatures
    // issued per device, the dead ones and the revoked devices. Holds the secret: keep it private.
    bj::object state() const;
    // Takes back a state() object; false (and nothing changed) when it is not one.
    bool restoreState(const bj::object& state);
    // Called after every change that state() would show.
    void setOnChange(std::function<void()> onChange) { _onChange = std::move(onChange); }

    static QString encodeToken(const bj::object& lease);
    static std::optional<bj::object> decodeToken(const QString& token);

private:
    QByteArray _sign(const bj::object& lease) const;
    void _changed() const;

    QByteArray _secret;
    SimStoreIdentity _identity;
    std::chrono::milliseconds _validity = std::chrono::hours(12);
    std::function<qint64()> _nowMs;
    std::optional<QString> _pairingCode;
    QSet<QString> _revokedDevices;
    QHash<QString, QSet<QByteArray>> _signaturesByDevice;
    QSet<QByteArray> _deadSignatures;
    std::function<void()> _onChange;
};

} // namespace velta::sim
