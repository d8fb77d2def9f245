#pragma once

// The lease the master register grants a display: who it was issued to, by which master register,
// and until when. Its encoded form (base64url of its JSON) is the bearer credential of every
// authenticated request, so it is never written to a log.

#include "core/models/satellite_app_type.h"

#include <boost/json.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

namespace velta {

struct LanLeaseToken {
    QString deviceId;
    QString deviceName = QStringLiteral("Terminal");
    SatelliteAppType appType = SatelliteAppType::kds;
    QString clientName;
    QString tenantSlug = QStringLiteral("default");
    QString masterHwid;
    QString masterIp;
    qint64 masterPort = 8089;
    // Set by the master register; carried unchanged, never read here.
    QString tier = QStringLiteral("pro");
    QString currencySymbol = QStringLiteral("DH");
    qint64 issuedAtMs = 0;
    qint64 validUntilMs = 0;
    // The master register's signature over the lease; only the master register checks it.
    QString signature;

    // Never fails: missing or null keys take the defaults; texts take the text form of any value; the
    // three integers take a JSON integer as is, else the decimal text of the value, else the default.
    static LanLeaseToken fromJson(const boost::json::object& map);
    // The keys in field order, the app type as its code.
    boost::json::object toJson() const;

    // base64url (with "=" padding) of the UTF-8 JSON text of toJson().
    QString encodeToken() const;
    // Trimmed; padding optional; none on any failure (not base64url, not UTF-8 JSON, not an object).
    static std::optional<LanLeaseToken> decodeToken(const QString& text);

    // True while `time`, in whole milliseconds since the epoch, is before validUntilMs. An invalid
    // time is never within the lease.
    bool isValidAt(const QDateTime& time) const;
    bool isValidNow() const;

    friend bool operator==(const LanLeaseToken&, const LanLeaseToken&) = default;
};

} // namespace velta
