#pragma once

// Tickets for the view tests: a fixed clock and small builders that set only what a case is about.

#include "core/models/kitchen_order.h"
#include "rules/kds_urgency_level.h"
#include "screens/board/views/kds_ticket_card_view_model.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace velta::testing {

// A colour from its 0xAARRGGBB value, as the palettes write them.
inline QColor rgb(QRgb value) {
    return QColor::fromRgba(value);
}

inline QDateTime serviceTime(int minute, int second = 0) {
    return QDateTime(QDate(2024, 3, 15), QTime(12, 0)).addSecs(minute * 60 + second);
}

struct DishFields {
    QString id = QStringLiteral("l1");
    QString label = QStringLiteral("Entrecôte");
    double quantity = 1;
    KitchenStatus status = KitchenStatus::pending;
    CourseType course = CourseType::main;
    KitchenStation station = KitchenStation::hotKitchen;
    QStringList modifiers;
    std::optional<QString> notes;
};

inline KitchenOrderItem dish(const DishFields& fields) {
    KitchenOrderItem item;
    item.id = fields.id;
    item.productLabel = fields.label;
    item.quantity = fields.quantity;
    item.status = fields.status;
    item.course = fields.course;
    item.station = fields.station;
    item.modifiers = fields.modifiers;
    item.notes = fields.notes;
    return item;
}

// Ticket #12 at table T4, served by Léa, created at 12:00, one pending main course.
inline KitchenOrder sampleTicket(QString id = QStringLiteral("o1")) {
    KitchenOrder order;
    order.id = std::move(id);
    order.orderNumber = QStringLiteral("#12");
    order.orderType = QStringLiteral("dineIn");
    order.tableId = QStringLiteral("t4");
    order.tableName = QStringLiteral("T4");
    order.serverName = QStringLiteral("Léa");
    order.createdAt = serviceTime(0);
    order.items = {dish({})};
    return order;
}

inline KdsTicketCardInputs cardInputs(KitchenOrder order, int minutesWaited = 2) {
    KdsTicketCardInputs inputs;
    inputs.now = order.createdAt.addSecs(minutesWaited * 60);
    inputs.order = std::move(order);
    inputs.warningMinutes = 8;
    inputs.urgentMinutes = 15;
    return inputs;
}

// Every drawn line of a card, section after section.
inline QVariantList linesOf(const KdsTicketCardViewModel& vm) {
    QVariantList lines;
    for (const QVariant& section : vm.sections()) {
        lines.append(section.toMap().value(QStringLiteral("lines")).toList());
    }
    return lines;
}

// The card's one drawn line, or an empty map when it draws another number of lines.
inline QVariantMap onlyLine(const KdsTicketCardViewModel& vm) {
    const QVariantList lines = linesOf(vm);
    return lines.size() == 1 ? lines.first().toMap() : QVariantMap();
}

// The sample ticket with one dish only.
inline KdsTicketCardInputs withLine(DishFields fields, bool light = false) {
    KitchenOrder order = sampleTicket();
    order.items = {dish(fields)};
    KdsTicketCardInputs inputs = cardInputs(order);
    inputs.isLight = light;
    return inputs;
}

// A paid two-line ticket with an allergen note, modifiers and a line note: most of a card at once.
inline KitchenOrder twoLineTicket() {
    KitchenOrder order = sampleTicket();
    order.isPaid = true;
    order.generalNotes = QStringLiteral("Allergie noix");
    order.items = {
        dish({.id = QStringLiteral("a"),
              .label = QStringLiteral("Burger"),
              .quantity = 2,
              .modifiers = {QStringLiteral("Sans gluten"), QStringLiteral("Saignant")},
              .notes = QStringLiteral("allergie arachide")}),
        dish({.id = QStringLiteral("b"), .label = QStringLiteral("Frites"), .course = CourseType::side})};
    return order;
}

} // namespace velta::testing

Q_DECLARE_METATYPE(velta::KitchenStatus)
Q_DECLARE_METATYPE(velta::KitchenStation)
Q_DECLARE_METATYPE(velta::CourseType)
Q_DECLARE_METATYPE(velta::KdsUrgencyLevel)
Q_DECLARE_METATYPE(std::optional<QString>)
