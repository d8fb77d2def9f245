#pragma once

// Small builders for the service history tests: rows at given minutes of a service day, and tickets
// with their lines' stations.

#include "core/models/kitchen_order.h"
#include "stats/service_record.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace velta::testing {

// A fixed service day, so tests never depend on today's date.
inline QDate serviceDate() {
    return QDate(2026, 3, 14);
}

inline QDateTime serviceAt(int hour, int minute, int second = 0) {
    return QDateTime(serviceDate(), QTime(hour, minute, second));
}

// A row first seen at `seen`, ready `readyAfter` seconds later (none: not ready).
inline ServiceRecord row(const QString& id, const QString& station, const QDateTime& seen,
                         std::optional<int> readyAfter, std::optional<int> servedAfter = std::nullopt) {
    ServiceRecord r;
    r.ticketId = id;
    r.station = station;
    r.serviceDay = seen.date().toString(Qt::ISODate);
    r.orderNumber = QStringLiteral("#") + id;
    r.firstSeen = seen;
    r.createdAt = seen;
    if (readyAfter) {
        r.readyAt = seen.addSecs(*readyAfter);
    }
    if (servedAfter) {
        r.servedAt = seen.addSecs(*servedAfter);
    }
    return r;
}

inline ServiceRecord late(ServiceRecord r, bool urgent = false) {
    r.pastWarning = true;
    r.pastUrgent = urgent;
    return r;
}

inline ServiceRecord cancelled(ServiceRecord r, const QDateTime& when) {
    r.cancelledAt = when;
    return r;
}

inline KitchenOrderItem lineAt(const QString& id, KitchenStation station,
                               KitchenStatus status = KitchenStatus::pending) {
    KitchenOrderItem item;
    item.id = id;
    item.productLabel = QStringLiteral("Plat ") + id;
    item.station = station;
    item.status = status;
    return item;
}

inline KitchenOrder order(const QString& id, const QDateTime& created, QList<KitchenOrderItem> items,
                          KitchenStatus status = KitchenStatus::pending) {
    KitchenOrder o;
    o.id = id;
    o.orderNumber = QStringLiteral("#") + id;
    o.tableName = QStringLiteral("T4");
    o.createdAt = created;
    o.items = std::move(items);
    o.status = status;
    return o;
}

} // namespace velta::testing

Q_DECLARE_METATYPE(velta::ServiceRecord)
Q_DECLARE_METATYPE(velta::ServiceRecords)
Q_DECLARE_METATYPE(velta::KitchenStatus)
