#pragma once

// Small builders for kitchen tickets in board-rule tests: only the fields a rule reads are set, the rest
// keep the record's defaults, so each table row shows exactly what makes its case.

#include "core/models/kitchen_order.h"
#include "support/record_texts.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>

namespace velta::testing {

struct LineFields {
    KitchenStation station = KitchenStation::hotKitchen;
    QString label = QStringLiteral("Plat");
    double quantity = 1;
    KitchenStatus status = KitchenStatus::pending;
    CourseType course = CourseType::main;
    QString id;
};

inline KitchenOrderItem line(const LineFields& fields) {
    KitchenOrderItem item;
    item.id = fields.id;
    item.station = fields.station;
    item.productLabel = fields.label;
    item.quantity = fields.quantity;
    item.status = fields.status;
    item.course = fields.course;
    return item;
}

inline KitchenOrderItem line(KitchenStation station) {
    return line(LineFields{.station = station});
}

inline KitchenOrderItem line(CourseType course, QString id) {
    return line(LineFields{.course = course, .id = std::move(id)});
}

// A fixed local instant, so the ordering tests never depend on the machine's clock.
inline QDateTime at(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(hour, minute, second));
}

inline KitchenOrder ticket(QString id, QList<KitchenOrderItem> items = {},
                           std::optional<KitchenStation> station = std::nullopt) {
    KitchenOrder order;
    order.id = std::move(id);
    order.items = std::move(items);
    order.station = station;
    order.createdAt = at(12, 0);
    return order;
}

inline KitchenOrder voidNotice(QString id, std::optional<KitchenStation> station = std::nullopt) {
    KitchenOrder order = ticket(std::move(id), {}, station);
    order.isVoidNotice = true;
    return order;
}

inline KitchenOrder withStatus(KitchenOrder order, KitchenStatus status) {
    order.status = status;
    return order;
}

inline KitchenOrder createdAt(KitchenOrder order, QDateTime when) {
    order.createdAt = std::move(when);
    return order;
}

inline QStringList idsOf(const QList<KitchenOrder>& orders) {
    return ids(orders);
}

inline QStringList idsOf(const QList<KitchenOrderItem>& items) {
    return ids(items);
}

} // namespace velta::testing

Q_DECLARE_METATYPE(velta::KitchenStation)
Q_DECLARE_METATYPE(velta::KitchenStatus)
Q_DECLARE_METATYPE(velta::CourseType)
Q_DECLARE_METATYPE(velta::KitchenOrderItem)
Q_DECLARE_METATYPE(velta::KitchenOrder)
