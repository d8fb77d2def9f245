#pragma once

#include <boost/json.hpp>

#include <QDateTime>
#include <QString>

namespace velta {

// One master register found on the LAN, by announcement or by the subnet scan.
struct DiscoveredMasterPos {
    QString ip;
    qint64 port = 8089;
    QString storeName = QStringLiteral("Velta POS (Caisse Principale)");
    QString masterHwid;
    QString tenantSlug = QStringLiteral("default");
    bool pairingCodeRequired = false;
    QString currencySymbol = QStringLiteral("DH");
    QString version = QStringLiteral("1.1.0");
    QDateTime discoveredAt;

    // `fallbackAddress` is used when "ip" is blank (the datagram's sender or the probed address);
    // `now` becomes `discoveredAt` (the JSON value is never read).
    static DiscoveredMasterPos fromJson(const boost::json::object& map, const QString& fallbackAddress,
                                        const QDateTime& now);
    boost::json::object toJson() const;
    // Key of the found-masters map: address + ":" + port.
    QString key() const { return ip + QLatin1Char(':') + QString::number(port); }

    bool operator==(const DiscoveredMasterPos&) const = default;
};

} // namespace velta
